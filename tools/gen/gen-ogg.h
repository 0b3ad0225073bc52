/*
 * Ogg Vorbis files, encoded with the Vorbis reference encoder (the library
 * the mixer's own Ogg support comes with), for the jukebox.
 */
#pragma once

#include "vkgen.h"

namespace vkgen
{

// A mono Ogg Vorbis file at 44100 Hz of `samples` samples: a square wave of
// the given amplitude (0 to 1) that changes sign every half_period samples.
bytes ogg_file(uint32_t samples, float amplitude = 0.5f, uint32_t half_period = 50);

} // namespace vkgen
