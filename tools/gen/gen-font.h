/*
 * Font files: "BSFN", the data size, a 28-byte header, the data block
 * (glyph pixels, then the width table and kerning triplets) and, for
 * coloured fonts, a 768-byte palette.
 */
#pragma once

#include "vkgen.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vkgen
{

struct font_spec
{
	int16_t w = 8, h = 8;
	int16_t flags = 0; // 1 coloured, 2 proportional, 4 kerned
	int16_t baseline = 6;
	uint8_t minchar = 32, maxchar = 32;
	// Proportional fonts: one width per character.
	std::vector<int16_t> widths;
	// The glyph bytes in file layout, glyph after glyph.
	bytes glyph_data;
	// (first glyph index, second glyph index, spacing); the 255 end marker
	// is added.
	std::vector<std::array<uint8_t, 3>> kerning;
	// Coloured fonts: 6-bit red, green and blue per entry.
	bytes palette;
	// Written in place of the real glyph data offset when set.
	std::optional<uint32_t> data_offset;
};

// Rows of '#' (set) and other characters (clear), each row packed into
// (width + 7) / 8 bytes, most significant bit leftmost.
bytes font_mono_glyph(const std::vector<std::string> &rows);

bytes font_file(const font_spec &spec);

// The game fonts of the sample data: each of the five in its low- and
// high-resolution file, covering the characters 32 to 255.
std::vector<hog_entry> sample_font_files();

} // namespace vkgen
