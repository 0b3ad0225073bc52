/*
 * WAV files (RIFF "WAVE", PCM): the simplest music file the mixer plays,
 * for the jukebox.
 */
#pragma once

#include "vkgen.h"

namespace vkgen
{

// A mono, unsigned 8-bit WAV file at 44100 Hz of `samples` samples: a
// square wave of the given amplitude that changes sign every half_period
// samples; amplitude 0 is silence.
bytes wav_file(uint32_t samples, uint8_t amplitude = 0, uint32_t half_period = 50);

} // namespace vkgen
