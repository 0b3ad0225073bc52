/*
 * IFF pictures: PBM (one byte per pixel) and ILBM (bit planes) pictures,
 * raw or byte-run compressed, and ANIM animations whose later frames are
 * byte deltas. All integers big-endian; every chunk is padded to an even
 * length (the pad byte is not counted in its length).
 */
#pragma once

#include "gen-palette.h"
#include "vkgen.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace vkgen
{

// A chunk: 4-character identifier, length, data and a pad byte after odd
// data.
bytes iff_chunk(std::string_view id, const bytes &data);
// A FORM of type ("ILBM", "PBM " or "ANIM") around already built chunks.
bytes iff_form(std::string_view type, const bytes &chunks);

struct iff_bmhd
{
	uint16_t w = 0, h = 0;
	int16_t x = 0, y = 0;
	uint8_t nplanes = 8;
	uint8_t masking = 0;     // 0 none, 1 mask plane, 2 transparent colour
	uint8_t compression = 1; // 0 none, 1 byte-run
	uint16_t transparentcolor = 0;
	uint8_t xaspect = 1, yaspect = 1;
	int16_t pagewidth = 320, pageheight = 200;
};

// The 20 bytes of a BMHD chunk.
bytes iff_bmhd_data(const iff_bmhd &h);
// The CMAP data of the first ncolors colours, components written as 8-bit
// (times 4).
bytes iff_cmap_data(const palette6 &p, unsigned ncolors);
// Byte-run compression: literal runs (control 0 to 127, then 1 to 128
// bytes) and fill runs of 3 to 128 equal bytes (control -2 to -127, then
// the byte).
bytes iff_byterun1(const uint8_t *data, size_t n);

struct iff_image
{
	iff_bmhd header;
	std::vector<uint8_t> pixels; // w x h palette indices
	palette6 palette{};
	unsigned ncolors = 256;
};

// The BODY data. PBM: each row of w bytes, with a pad byte after an odd
// width. ILBM: each row holds nplanes plane rows of (w + 7) / 8 bytes (bit
// 7 - x % 8 of byte x / 8 of plane k is bit k of pixel x), and a mask plane
// row (all bits set) with masking 1. Compressed, every (plane) row is
// compressed on its own and an odd one carries a pad byte that repeats its
// last byte, so that the pad ends the row's last run; raw, a whole row
// carries a zero pad byte after an odd width.
bytes iff_body_data(const iff_image &img, bool ilbm);

// A picture FORM: BMHD, CMAP and BODY.
bytes iff_picture_file(const iff_image &img, bool ilbm);

// DLTA data turning prev into next (both w x h): 4 bytes, then per row an
// operation count and the operations: 0 n v (n copies of v), 0x80 + n (skip
// n pixels), 1 to 0x80 (that many literal bytes). A pad byte is added
// inside the data to keep its length even.
bytes iff_delta_data(const std::vector<uint8_t> &prev, const std::vector<uint8_t> &next, unsigned w, unsigned h);

// An ANIM FORM: the first frame as a picture, then for each later frame a
// FORM with an ANHD and the DLTA against the frame before it. A compressed
// first BODY of odd length starts with a no-op control byte (-128), so that
// the frame after it follows without a pad byte.
bytes iff_anim_file(const iff_image &first, const std::vector<std::vector<uint8_t>> &later_frames, bool ilbm);

} // namespace vkgen
