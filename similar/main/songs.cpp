/*
 * Songs and music. No music is played yet.
 */
#include "songs.h"

namespace vks {

void songs_uninit()
{
}

// No song list is read and no music is played yet: nothing starts.
int songs_play_song(int, int)
{
	return -1;
}

int songs_is_playing()
{
	return -1;
}

} // namespace vks
