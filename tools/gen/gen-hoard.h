/*
 * The hoard data file ("hoard.ham"), little-endian: the orb's animation
 * (i16 frame count, i16 width, i16 height, a 768-byte palette of 6-bit
 * components, the frames' pixels row by row), the goal's animation (i16
 * frame count, a palette, 64 x 64 frames), two HUD orb icons (i16 width,
 * i16 height, a palette, the pixels each) and four sounds (i32 length and
 * the 11 kHz samples, i32 length and the 22 kHz samples each). Colour 255
 * of every picture is see-through.
 */
#pragma once

#include "vkgen.h"
#include "gen-palette.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vkgen
{

struct hoard_picture
{
	int16_t w = 0, h = 0;
	palette6 palette{};
	bytes pixels; // w x h
};

struct hoard_sound
{
	bytes samples11, samples22;
};

struct hoard_contents
{
	int16_t orb_w = 0, orb_h = 0;
	palette6 orb_palette{};
	std::vector<bytes> orb_frames; // orb_w x orb_h each
	palette6 goal_palette{};
	std::vector<bytes> goal_frames; // 64 x 64 each
	std::array<hoard_picture, 2> icons;
	std::array<hoard_sound, 4> sounds;
};

// The file of c; the frame counts written are the sizes of its frame
// lists.
bytes hoard_file(const hoard_contents &c);

// The sample's hoard data: a glowing orb of four frames, a goal of two
// frames with a ring that pulses, a small and a large icon of the orb,
// and four tones (orb taken, taken by the other side, taken by one's own
// side, a score by an opponent).
hoard_contents sample_hoard();

// The sample's "hoard.ham".
bytes sample_hoard_file();

} // namespace vkgen
