/*
 * IFF pictures: single pictures in the ILBM (bit-planar) or PBM (one byte
 * per pixel) form, and ANIM animations whose first frame is a picture and
 * whose later frames are byte deltas against the frame before. Pictures
 * become linear 8-bit bitmaps with 6-bit palettes.
 */
#pragma once

#include "vkconfig.h"
#include "gr.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vks
{

// Result codes.
constexpr int IFF_NO_ERROR = 0;
constexpr int IFF_NO_MEM = 1;
constexpr int IFF_UNKNOWN_FORM = 2;
constexpr int IFF_NOT_IFF = 3;
constexpr int IFF_NO_FILE = 4;
constexpr int IFF_BAD_BM_TYPE = 5;
constexpr int IFF_CORRUPT = 6;
constexpr int IFF_FORM_ANIM = 7;
constexpr int IFF_FORM_BITMAP = 8;
constexpr int IFF_TOO_MANY_BMS = 9;
constexpr int IFF_UNKNOWN_MASK = 10;
constexpr int IFF_READ_ERROR = 11;
constexpr int IFF_BM_MISMATCH = 12;

// Frames an animation brush holds at most.
constexpr std::size_t MAX_BITMAPS_PER_BRUSH = 30;

// Picture kinds of iff_bitmap_header::type.
constexpr int16_t TYPE_PBM = 0;  // one byte per pixel
constexpr int16_t TYPE_ILBM = 1; // bit planes

// Masking kinds of a BMHD.
constexpr int8_t mskNone = 0;
constexpr int8_t mskHasMask = 1;             // an extra mask plane per row
constexpr int8_t mskHasTransparentColor = 2; // transparentcolor is see-through

// The picture being decoded.
struct iff_bitmap_header
{
	int16_t w, h;
	int16_t x, y; // read, not used
	int16_t type;
	int16_t transparentcolor;
	int16_t pagewidth, pageheight; // not used
	int8_t nplanes, masking, compression, xaspect, yaspect;
	palette_array_t palette;
	int16_t row_size;              // not used
	std::vector<uint8_t> raw_data; // w * h pixels, or the planar data
};

// After a successful load: whether the last BMHD named a transparent
// colour, and which.
extern int iff_has_transparency;
extern int iff_transparent_color;

using iff_bitmap_list = std::array<grs_bitmap_ptr, MAX_BITMAPS_PER_BRUSH>;

// Read a PBM or ILBM picture into bm; on success bm owns a new w * h
// linear block. palette, when not null, receives the picture's palette.
int iff_read_bitmap(const char *ifilename, grs_bitmap &bm, palette_array_t *palette);
// The same from the bytes of a file; filename is used in messages.
int iff_read_bitmap(std::span<const uint8_t> file, const char *filename, grs_bitmap &bm, palette_array_t *palette);

// Read up to MAX_BITMAPS_PER_BRUSH frames of an ANIM file into new bitmaps
// of bm_list; *n_bitmaps counts the frames read. The palette is the first
// frame's.
int iff_read_animbrush(const char *ifilename, iff_bitmap_list &bm_list, unsigned *n_bitmaps, palette_array_t &palette);
int iff_read_animbrush(std::span<const uint8_t> file, const char *filename, iff_bitmap_list &bm_list, unsigned *n_bitmaps, palette_array_t &palette);

// The text of a result code 0 to 12 (code 12's is empty); null for any
// other.
const char *iff_errormsg(int error_number);

} // namespace vks
