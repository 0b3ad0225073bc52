/*
 * HMP music files: the "HMIMIDIP" header with the track count at 48 and the
 * tempo at 56, then from offset 776 the tracks, each a 12-byte header (track
 * number, chunk length counting the header, a spare value) and its events.
 */
#pragma once

#include "vkgen.h"

#include <span>
#include <string>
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

// A song of quarter notes at 120 beats a minute on channel 0, in the form
// of the sample song.
bytes hmp_song(std::span<const uint8_t> notes);

// The song list of the sample data, one file name a line, and its songs:
// the title, briefing, end-of-level, end-of-game and credits songs and two
// level songs, each a few notes of its own.
std::string sample_song_list();
std::vector<hog_entry> sample_song_files();

} // namespace vkgen
