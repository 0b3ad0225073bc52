/*
 * Songs and music. No music is played yet.
 */
#include "songs.h"

namespace vks {

void songs_uninit()
{
}

} // namespace vks
