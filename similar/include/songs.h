/*
 * Songs and music.
 */
#pragma once

#include "vkconfig.h"

namespace vks {

// Song numbers of the song list.
constexpr int SONG_TITLE = 0;
constexpr int SONG_BRIEFING = 1;
constexpr int SONG_ENDLEVEL = 2;
constexpr int SONG_ENDGAME = 3;
constexpr int SONG_CREDITS = 4;

// Stop the music and forget the song list.
void songs_uninit();
// Play song songnum of the song list, looping when repeat is set. Returns
// the number of the song playing afterwards, -1 for none.
int songs_play_song(int songnum, int repeat);
// The number of the song playing, -1 for none.
int songs_is_playing();

} // namespace vks
