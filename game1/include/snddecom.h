/*
 * The sound compression of the game-1 shareware archive: IMA ADPCM, one
 * mono channel without a header, two 4-bit codes a byte (the low one
 * first), decoded to unsigned 8-bit samples.
 */
#pragma once

#include "vkconfig.h"

#include <cstdint>
#include <span>

namespace vks {

// Decode data into out: two samples a byte, as many as out has room for
// (2 * data.size() when it is large enough).
void sound_decompress(std::span<const uint8_t> data, std::span<uint8_t> out);

} // namespace vks
