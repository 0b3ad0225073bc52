/*
 * Font files: "BSFN", the data size, a 28-byte header, the data block
 * (glyph pixels, then the width table and kerning triplets) and, for
 * coloured fonts, a 768-byte palette.
 */
#pragma once

#include "gen-palette.h"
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

// A font rasterised from an outline font file: one glyph per character
// from minchar to maxchar, each of h rows, its width the glyph's advance.
struct raster_glyph
{
	int width = 0;
	// Coverage 0 (clear) to 255 (set), width x h, rows from the top.
	std::vector<uint8_t> coverage;
};
struct raster_font
{
	unsigned h = 0, baseline = 0;
	// The height of the capitals above the baseline.
	unsigned ascent = 0;
	uint8_t minchar = 32, maxchar = 255;
	std::vector<raster_glyph> glyphs;
	// (first glyph index, second glyph index, spacing) of the pairs whose
	// spacing differs from the first glyph's width.
	std::vector<std::array<uint8_t, 3>> kerning;
};

enum class raster_mode
{
	mono, // every pixel set or clear
	grey, // smoothed edges
};

// The characters 32 to 255 of the outline font file `path` at the largest
// size whose letters and digits fit h rows, the character codes read as
// Latin-1. The menus' own signs (the check boxes 127 and 128, the radio
// buttons 129 and 130, the slider's left end, right end, cell and knob 131
// to 134, the scroll arrows 135 and 136) are drawn to fit. Throws
// std::runtime_error when the file cannot be read.
raster_font font_rasterise(const std::string &path, unsigned h, raster_mode mode);

// A coloured font's shading: the colour at the top of the capitals and
// at the bottom of the descenders.
struct font_shade
{
	rgb6 top, bottom;
};

// The font file of r, proportional and kerned where r has pairs: mono
// when shade is null (set where the coverage reaches a third), else
// coloured in a palette of its own (a ramp from blue through grey to
// yellow), shaded from top to bottom, darkened where the coverage is
// partial and with the ramp's darkest colour as a shadow one pixel below
// and right.
// Its nominal width is nominal_width (the small font's sets the menus'
// horizontal unit: a seventh of it, as a fifth of its height sets the
// vertical one).
bytes font_from_raster(const raster_font &r, const font_shade *shade, int16_t nominal_width);

// The outline fonts the sample's fonts are made from (of the Debian
// package fonts-dejavu-core).
std::string sample_outline_font(bool bold);

// One game font of the sample: its file names, height and nominal width
// in the low-resolution file (twice those in the high-resolution one),
// whether it is bold and its shading (null: mono).
struct sample_font_kind
{
	const char *low, *high;
	unsigned h, w;
	bool bold;
	const font_shade *shade;
};
const std::vector<sample_font_kind> &sample_font_kinds();

// The game fonts of the sample data: each of the five in its low- and
// high-resolution file, covering the characters 32 to 255.
std::vector<hog_entry> sample_font_files();

} // namespace vkgen
