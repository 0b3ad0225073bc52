/*
 * The texture-merge cache.
 *
 * Each entry keeps the bitmap it merged last; a lookup that matches base,
 * overlay and rotation returns it, a miss rebuilds the least recently used
 * entry (empty entries first).
 */
#include "texmerge.h"

#include "bm.h"
#include "errors.h"
#include "gamesave.h"
#include "ogl_init.h"
#include "piggy.h"
#include "rle.h"
#include "timer.h"

#include <array>

namespace vks
{

// Combines a base texture and a rotated overlay into one bitmap and keeps the results for reuse.
// texmerge_init must set the number of usable entries before the first lookup, since a lookup with
// none ends in Error. A lookup compares table slots first, so a hit neither pages in nor expands
// anything. A miss pages both textures in, checks their sizes, expands run-length data and merges
// pixel by pixel into a new bitmap owned by the entry.
unsigned cache_hits, cache_misses;

namespace
{

constexpr char src[] = "similar/main/texmerge";

struct TEXTURE_CACHE
{
	grs_bitmap_ptr bitmap;
	// Both pointers are slots in GameBitmaps, used as keys for comparison and not read through.
	const grs_bitmap *bottom_bmp = nullptr;
	const grs_bitmap *top_bmp = nullptr;
	int orient = -1;
	// -1 marks an empty entry; being below real times, it also makes the entry first choice for
	// rebuilding.
	fix64 last_time_used = -1;
};

std::array<TEXTURE_CACHE, MAX_NUM_CACHE_BITMAPS> Cache;
unsigned num_cache_entries;

// The bitmap stays allocated; only the key and time are reset, so the entry can no longer match.
void empty_entry(TEXTURE_CACHE &c)
{
	c.bottom_bmp = c.top_bmp = nullptr;
	c.orient = -1;
	c.last_time_used = -1;
}

// The overlay pixel shown at output row y, column x of a w x w merge.
uint8_t overlay_pixel(const grs_bitmap &top, int orient, unsigned w, unsigned x, unsigned y)
{
	// With w = 64, output x = 0, y = 0 reads row 0, column 63 for orient 1, and row 63, column 0
	// for orient 3.
	unsigned row, col;
	switch (orient)
	{
	default:
		row = y, col = x;
		break;
	case 1:
		row = x, col = w - 1 - y;
		break;
	case 2:
		row = w - 1 - y, col = w - 1 - x;
		break;
	case 3:
		row = w - 1 - x, col = y;
		break;
	}
	return top.bm_data[row * static_cast<unsigned>(top.bm_rowsize) + col];
}

// Needs both sources expanded and at least as large as the square dest, because its width alone
// bounds both loops.
void merge_textures(int orient, const grs_bitmap &bottom, const grs_bitmap &top, grs_bitmap &dest)
{
	const unsigned w = dest.bm_w;
	const bool super = top.get_flag_mask(BM_FLAG_SUPER_TRANSPARENT);
	for (unsigned y = 0; y < w; ++y)
		for (unsigned x = 0; x < w; ++x)
		{
			const uint8_t t = overlay_pixel(top, orient, w, x, y);
			uint8_t out;
			// Overlay value 255 lets the base show through; in a super-transparent overlay, 254
			// punches a hole through both by writing 255.
			if (t == 255)
				out = bottom.bm_data[y * static_cast<unsigned>(bottom.bm_rowsize) + x];
			else if (super && t == 254)
				out = 255;
			else
				out = t;
			dest.bm_mdata[y * static_cast<unsigned>(dest.bm_rowsize) + x] = out;
		}
	if (super)
	{
		dest.set_flags(BM_FLAG_TRANSPARENT);
		dest.avg_color = top.avg_color;
	}
	else
	{
		// The merged pixels are stored plain, so the run-length flag of the base must not carry
		// over.
		dest.set_flags(bottom.get_flags() & ~BM_FLAG_RLE);
		dest.avg_color = bottom.avg_color;
	}
}

// An index outside the table shows the bogus bitmap.
const grs_bitmap &paged_in(bitmap_index bi)
{
	grs_bitmap *const bm = piggy_paged_in(bi);
	return bm ? *bm : GameBitmaps[0];
}

} // namespace

int texmerge_init(int n)
{
	num_cache_entries = n < 0 ? 0 : std::min<unsigned>(static_cast<unsigned>(n), MAX_NUM_CACHE_BITMAPS);
	for (auto &c : Cache)
	{
		c.bitmap.reset();
		empty_entry(c);
	}
	return 1;
}

void texmerge_flush()
{
	for (auto &c : Cache)
		empty_entry(c);
}

void texmerge_close()
{
	for (auto &c : Cache)
	{
		c.bitmap.reset();
		empty_entry(c);
	}
}

// The cache keeps ownership of the result, which a later miss may replace once its entry is the
// oldest.
grs_bitmap *texmerge_get_cached_bitmap(unsigned tmap_bottom, unsigned tmap_top)
{
	// The low 14 bits are the texture number and the next two the rotation: 0x8005 gives texture 5
	// with orient 2.
	const unsigned top_index = tmap_top & 0x3fff;
	if (tmap_bottom >= Textures.size() || top_index >= Textures.size() || !num_cache_entries)
		Error(src, __LINE__, __func__, "Bad texture merge: bottom tmap = %u; top tmap = %u (level <%s>)", tmap_bottom, tmap_top, Gamesave_current_filename.data());
	const bitmap_index bottom_bi = Textures[tmap_bottom], top_bi = Textures[top_index];
	const grs_bitmap *const bitmap_bottom = &GameBitmaps[bottom_bi.index < GameBitmaps.size() ? bottom_bi.index : 0];
	const grs_bitmap *const bitmap_top = &GameBitmaps[top_bi.index < GameBitmaps.size() ? top_bi.index : 0];
	const int orient = static_cast<int>((tmap_top >> 14) & 3);

	unsigned lowest = 0;
	for (unsigned i = 0; i < num_cache_entries; ++i)
	{
		TEXTURE_CACHE &c = Cache[i];
		if (c.last_time_used > -1 && c.top_bmp == bitmap_top && c.bottom_bmp == bitmap_bottom && c.orient == orient)
		{
			++cache_hits;
			c.last_time_used = timer_query();
			return c.bitmap.get();
		}
		// The strict comparison keeps the lowest index among equal times.
		if (c.last_time_used < Cache[lowest].last_time_used)
			lowest = i;
	}
	++cache_misses;

	const grs_bitmap *top = &paged_in(top_bi);
	const grs_bitmap *bottom = &paged_in(bottom_bi);
	if (top->bm_w != top->bm_h || bottom->bm_w != bottom->bm_h)
		Error(src, __LINE__, __func__, "Texture width != texture height!\nbottom tmap = %u; bottom bitmap = %u; bottom width = %u; bottom height = %u\ntop tmap = %u; top bitmap = %u; top width=%u; top height=%u\nbitmaps of <%s>, level <%s>", tmap_bottom, bottom_bi.index, bottom->bm_w, bottom->bm_h, top_index, top_bi.index, top->bm_w, top->bm_h, Current_pigfile.data(), Gamesave_current_filename.data());
	if (top->bm_w != bottom->bm_w)
		Error(src, __LINE__, __func__, "Top and Bottom textures have different size!\nbottom tmap = %u; bottom bitmap = %u; bottom width = %u; bottom height = %u\ntop tmap = %u; top bitmap = %u; top width=%u; top height=%u\nbitmaps of <%s>, level <%s>", tmap_bottom, bottom_bi.index, bottom->bm_w, bottom->bm_h, top_index, top_bi.index, top->bm_w, top->bm_h, Current_pigfile.data(), Gamesave_current_filename.data());

	TEXTURE_CACHE &c = Cache[lowest];
	// The GL texture is released while its bitmap still exists, before the assignment below
	// destroys it.
	if (c.bitmap)
		ogl_freebmtexture(*c.bitmap);
	c.bitmap = gr_create_bitmap(top->bm_w, top->bm_w);
	if (top->get_flag_mask(BM_FLAG_RLE))
		top = &_rle_expand_texture(*top);
	if (bottom->get_flag_mask(BM_FLAG_RLE))
		bottom = &_rle_expand_texture(*bottom);
	if (!top->bm_data || !bottom->bm_data)
		Error(src, __LINE__, __func__, "Texture without pixels: bottom tmap = %u; top tmap = %u (bitmaps of <%s>, level <%s>)", tmap_bottom, top_index, Current_pigfile.data(), Gamesave_current_filename.data());
	merge_textures(orient, *bottom, *top, *c.bitmap);
	// The key takes the table slots, not the expanded copies, so that the next lookup can match.
	c.bottom_bmp = bitmap_bottom;
	c.top_bmp = bitmap_top;
	c.orient = orient;
	c.last_time_used = timer_query();
	return c.bitmap.get();
}

} // namespace vks
