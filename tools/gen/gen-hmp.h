/*
 * HMP music files: the "HMIMIDIP" header with the track count at 48 and the
 * tempo at 56, then from offset 776 the tracks, each a 12-byte header (track
 * number, chunk length counting the header, a spare value) and its events.
 */
#pragma once

#include "vkgen.h"

#include <vector>

namespace vkgen
{

// An HMP delta time: least significant 7-bit group first, bit 7 set on the
// last byte.
bytes hmp_delta(uint32_t ticks);

// A whole HMP file from the tracks' raw event data (track 0 first).
bytes hmp_file(int32_t tempo, const std::vector<bytes> &tracks);

// A short song of the sample data: an empty track 0 and one melody track.
bytes hmp_sample_song();

} // namespace vkgen
