/*
 * Movies: MVE files of 8-bit frames with compressed stereo audio, MVL
 * movie libraries and subtitle files.
 *
 * The encoder gives each 8 x 8 block the first encoding that reproduces it
 * exactly, cheapest first, so that a decoded frame equals its source
 * frame; the sample frames are made so that a short movie uses most
 * encodings.
 */
#pragma once

#include "gen-palette.h"
#include "vkgen.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vkgen
{

struct mve_options
{
	unsigned width = 320, height = 200; // multiples of 16 and 8
	uint32_t timer_rate = 8341;         // frame period: rate x subdivision microseconds
	int16_t timer_subdivision = 8;
	bool audio = true;
	unsigned sample_rate = 22050; // 16-bit stereo, compressed
	bool swap = true;             // swap the frame buffers before each frame
};

struct mve_movie
{
	bytes file;
	// How many blocks took each encoding.
	std::array<unsigned, 16> code_counts{};
	// The audio as the movie holds it: interleaved left and right samples.
	std::vector<int16_t> audio;
};

// Frames of width x height palette indices.
using mve_frame = std::vector<uint8_t>;

// The sample movie's frames: still patterns of every kind, a band that
// scrolls left by 4 pixels a frame, and two squares that move by small and
// large steps over a plain area.
std::vector<mve_frame> mve_sample_frames(unsigned width, unsigned height, unsigned count);

// A movie of frames (width x height each) in palette.
mve_movie mve_build(const std::vector<mve_frame> &frames, const palette6 &palette, const mve_options &options = {});

// The audio delta table of compressed movie audio.
const std::array<int32_t, 256> &mve_audio_deltas();
// One compressed audio segment's data for the interleaved stereo samples
// (an even count of at least 2): stream mask 1, the decoded length, the
// first two samples, one delta byte for each later sample. The samples the
// segment decodes to are stored in decoded.
bytes mve_audio_segment(const std::vector<int16_t> &samples, std::vector<int16_t> &decoded);

// An MVL movie library: "DMVL", the member count, per member a 13-byte
// zero-padded name and its 32-bit size, then the members' bytes.
bytes mvl_build(const std::vector<hog_entry> &entries);

// The sample intro's subtitle file.
std::string mve_sample_subtitles();

// The sample data's movie libraries: "intro-h.mvl" with "intro.mve" and
// the first level's "pla.mve", "other-h.mvl" with "end.mve",
// "robots-h.mvl" with "robot1.mve".
std::vector<hog_entry> sample_movie_libraries();

} // namespace vkgen
