/*
 * Palette files (".256"): 256 colours of three 6-bit components, then the
 * fade table of 34 light levels by 256 palette indices.
 */
#pragma once

#include "vkgen.h"

#include <array>
#include <cstdint>

namespace vkgen
{

struct rgb6
{
	uint8_t r, g, b; // 0 to 63
	bool operator==(const rgb6 &) const = default;
};
using palette6 = std::array<rgb6, 256>;

constexpr unsigned fade_levels = 34;
using fade_table = std::array<uint8_t, fade_levels * 256>;

// The palette file of colors and fade.
bytes palette_file(const palette6 &colors, const fade_table &fade);

// The index 0 to 253 of the colour of p nearest to (r, g, b), the first of
// equally near ones.
uint8_t palette_nearest(const palette6 &p, int r, int g, int b);

// A fade table for p: level l shows each colour scaled by min(l, 31) / 31,
// as the nearest colour of p.
fade_table palette_fade_table(const palette6 &p);

// The sample palette: black at 0, a 6 x 6 x 6 colour cube, a ramp of
// greys, and two marker colours at 254 and 255.
palette6 sample_palette();

// The sample palette file: sample_palette with its fade table.
bytes sample_palette_file();

} // namespace vkgen
