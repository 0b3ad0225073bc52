/*
 * Songs and music.
 */
#pragma once

#include "vkconfig.h"

namespace vks {

// Stop the music and forget the song list.
void songs_uninit();

} // namespace vks
