/*
 * PCX pictures: 8-bit, one plane, run-length encoded (version 5), with a
 * 256-colour palette of 8-bit components after the marker byte 12.
 */
#pragma once

#include "gen-palette.h"
#include "vkgen.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vkgen
{

struct pcx_options
{
	uint8_t manufacturer = 10;
	uint8_t version = 5;
	uint8_t encoding = 1;
	uint8_t bits_per_pixel = 8;
	uint8_t planes = 1;
	int16_t xmin = 0, ymin = 0; // Xmax and Ymax are xmin + w - 1 and ymin + h - 1
	unsigned max_run = 63;      // longest run written (1 to 63)
	// The byte after the pixels: 12 announces the palette; none leaves the
	// file ending after the pixels.
	std::optional<uint8_t> palette_marker = 12;
};

// The header of a w x h picture (128 bytes).
bytes pcx_header(unsigned w, unsigned h, const pcx_options &o = {});

// One row encoded: runs of equal pixels up to max_run; a single pixel below
// 0xC0 as itself, everything else as 0xC0 | count and the pixel.
bytes pcx_encode_row(const uint8_t *row, unsigned n, unsigned max_run = 63);

// A whole file: header, w x h pixels (row by row) and, after the marker,
// the 6-bit palette written as 8-bit (times 4).
bytes pcx_file(unsigned w, unsigned h, const std::vector<uint8_t> &pixels, const palette6 &palette, const pcx_options &o = {});

// The sample data's palette file ("default.256" for game 2, "PALETTE.256"
// for game 1) and its title and menu pictures at 320 x 200 and at 640 x 480
// (high-resolution names end in "b" for game 2, "h" for game 1), and the
// menu box picture "scores.pcx" and "scoresb.pcx".
std::vector<hog_entry> sample_picture_files(game g);

// A w x h sample picture for the sample palette: a frame, colour bands and
// a diagonal, recognisable at any scale.
std::vector<uint8_t> sample_picture(unsigned w, unsigned h, unsigned seed);

} // namespace vkgen
