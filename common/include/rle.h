/*
 * Run-length encoded bitmaps (flag BM_FLAG_RLE).
 *
 * The block at bm_data: a 32-bit little-endian total size (these 4 bytes
 * included), a line-size table of one entry per row (8-bit, or 16-bit
 * little-endian with BM_FLAG_RLE_BIG) giving each row's encoded length with
 * its end code, then the rows. In a row a byte below 0xE0 is one pixel, a
 * byte 0xE1 to 0xFF is a run of (byte & 0x1F) copies of the next byte, and
 * 0xE0 ends the row.
 *
 * Whole-bitmap expansion goes through a cache of RLE_CACHE_SIZE linear
 * copies.
 */
#pragma once

#include "gr.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace vkc
{

constexpr uint8_t RLE_CODE = 0xE0;     // the code bytes are 0xE0 and above
constexpr uint8_t NOT_RLE_CODE = 0x1F; // count bits of a run byte
constexpr unsigned RLE_MAX_RUN = 31;

// Capacity of the expansion cache.
constexpr std::size_t RLE_CACHE_SIZE = 32;

using rle_colormap_t = std::array<uint8_t, 256>;

// A decoding position: where the next encoded byte is read and where the
// next pixel is written.
struct rle_position_t
{
	const uint8_t *src;
	uint8_t *dst;
};

struct rle_cache_element
{
	const grs_bitmap *rle_bitmap; // compared by address; null when free
	grs_bitmap_ptr expanded_bitmap;
	int32_t last_used;
};

extern std::array<rle_cache_element, RLE_CACHE_SIZE> rle_cache;
extern int32_t rle_counter;
extern unsigned rle_next;

// Compress a linear bitmap in place; 1 when done, 0 when the encoding would
// not be smaller or a row would not fit its line-size entry (the bitmap is
// then unchanged). The block must be the bitmap's own, of at least w * h
// bytes.
int gr_bitmap_rle_compress(grs_bitmap &bm);

// Encoded size of a row of n pixels, end code included.
unsigned gr_rle_getsize(unsigned n, const uint8_t *pixels);

// Encode a row of n pixels into dest, end code included; returns the bytes
// written (gr_rle_getsize of the row).
unsigned gr_rle_encode(unsigned n, const uint8_t *pixels, uint8_t *dest);

// Decode from begin until an end code, the source bound end.src or the
// destination bound end.dst; returns where decoding stopped.
rle_position_t gr_rle_decode(rle_position_t begin, rle_position_t end);

// Pixels x1 to x2 (inclusive) of an encoded row into dest, pixel x1 first;
// nothing when x2 < x1. Reading stops at the row's end code, or at src_end
// when one is given.
void gr_rle_expand_scanline(uint8_t *dest, const uint8_t *src, int x1, int x2, const uint8_t *src_end = nullptr);
// The same, but pixels of colour 255 leave dest as it is.
void gr_rle_expand_scanline_masked(uint8_t *dest, const uint8_t *src, int x1, int x2, const uint8_t *src_end = nullptr);
// The same span stored with gr_bm_pixel at (dx + k, dy) of dest.
void gr_rle_expand_scanline_generic(grs_bitmap &dest, int dx, int dy, const uint8_t *src, int x1, int x2, const uint8_t *src_end = nullptr);

// The line-size table of an RLE bitmap: the entry of row y, and where the
// encoded rows begin.
unsigned gr_rle_line_size(const grs_bitmap &bm, unsigned y);
const uint8_t *gr_rle_first_row(const grs_bitmap &bm);
// The total size of the block from its first 4 bytes.
uint32_t gr_rle_block_size(const grs_bitmap &bm);

// The linear copy of an RLE bitmap from the cache, decoded on a miss. The
// copy stays valid until its entry is reused or the cache is closed.
grs_bitmap &_rle_expand_texture(const grs_bitmap &bm);

void rle_cache_init();
// Forget every entry's bitmap and stamp; the copies are kept for reuse.
void rle_cache_flush();
// Free every copy.
void rle_cache_close();

// Exchange colours 0 and 255 of an RLE bitmap, or replace every colour c
// by colormap[c], re-encoding in place. Both can make the encoding longer (a literal can become a run of
// one): the block must have room for it. A row that outgrows an 8-bit
// line-size entry switches the table to 16-bit entries.
void rle_swap_0_255(grs_bitmap &bm);
void rle_remap(grs_bitmap &bm, const rle_colormap_t &colormap);

} // namespace vkc
