/*
 * Bitmap headers: making, re-pointing, freeing and colour-remapping
 * bitmaps, and the owning bitmap type.
 */
#include "gr.h"
#include "ogl_init.h"
#include "palette.h"
#include "rle.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace vkc
{

// Sets up bitmap headers over owned or shared pixels and converts pixels from one palette to
// another. An owning bitmap releases its block and texture when destroyed, while a sub-bitmap
// points into its parent's block and must not outlive it. For a remap, build_colormap_good makes
// the table and decode_data rewrites the pixels in place, counting the old indices as it goes. The
// transparent-area search then relies on index 255, which the remap gives to transparent pixels.
grs_main_bitmap::grs_main_bitmap()
    : grs_bitmap{}
{
}

grs_main_bitmap::grs_main_bitmap(grs_main_bitmap &&other)
    : grs_bitmap(static_cast<const grs_bitmap &>(other))
{
	// The copied header holds the same pixel and texture pointers as the source. Clearing them
	// there leaves one owner, so the two destructors do not free one block twice.
	gr_init_bitmap_data(other);
}

grs_main_bitmap &grs_main_bitmap::operator=(grs_main_bitmap &&other)
{
	// Without this test a self-move would free the pixels and then lose the header's pointers.
	if (this != &other)
	{
		gr_free_bitmap_data(*this);
		static_cast<grs_bitmap &>(*this) = static_cast<const grs_bitmap &>(other);
		gr_init_bitmap_data(other);
	}
	return *this;
}

grs_main_bitmap::~grs_main_bitmap()
{
	gr_free_bitmap_data(*this);
}

void gr_init_bitmap(grs_bitmap &bm, bm_mode mode, uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t bytesperline, const uint8_t *data)
{
	bm.bm_x = x;
	bm.bm_y = y;
	bm.bm_w = w;
	bm.bm_h = h;
	bm.bm_type = mode;
	bm.bm_flags = 0;
	bm.bm_rowsize = static_cast<int16_t>(bytesperline);
	bm.avg_color_rgb = {};
	bm.avg_color = 0;
	// The pointers are cleared first because gr_set_bitmap_data releases the header's texture, and
	// a fresh header may hold garbage there. Old pixels are not freed, so an owning header must be
	// emptied before it is set up again.
	gr_init_bitmap_data(bm);
	gr_set_bitmap_data(bm, data);
}

void gr_init_bitmap_alloc(grs_bitmap &bm, bm_mode mode, uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t bytesperline)
{
	// calloc makes all pixels start as index 0 and matches the std::free in gr_free_bitmap_data.
	auto *const block = static_cast<uint8_t *>(std::calloc(gr_bitmap_block_size(w, h), 1));
	gr_init_bitmap(bm, mode, x, y, w, h, bytesperline, block);
}

void gr_init_bitmap_data(grs_bitmap &bm)
{
	bm.bm_data = nullptr;
	bm.bm_parent = nullptr;
	bm.gltexture = nullptr;
}

void gr_set_bitmap_data(grs_bitmap &bm, const uint8_t *data)
{
	ogl_freebmtexture(bm);
	bm.bm_data = data;
}

void gr_free_bitmap_data(grs_bitmap &bm)
{
	ogl_freebmtexture(bm);
	if (bm.bm_mdata)
	{
		// The pointer must be the start of a malloc or calloc block, so this is not for
		// sub-bitmaps, which can point into the middle of one.
		std::free(bm.bm_mdata);
		bm.bm_data = nullptr;
	}
}

grs_bitmap_ptr gr_create_bitmap(uint16_t w, uint16_t h)
{
	auto bm = std::make_unique<grs_main_bitmap>();
	gr_init_bitmap_alloc(*bm, bm_mode::linear, 0, 0, w, h, w);
	return bm;
}

void gr_init_sub_bitmap(grs_bitmap &sub, grs_bitmap &parent, uint16_t x, uint16_t y, uint16_t w, uint16_t h)
{
	const unsigned subx = parent.bm_x + x;
	const unsigned suby = parent.bm_y + y;
	// Positions add up through nested sub-bitmaps, so the sum is made in a wider type: 65000 +
	// 1000 gives 66000, which throws instead of wrapping to 464.
	if (subx > UINT16_MAX || suby > UINT16_MAX)
		throw std::overflow_error("offset overflow");
	sub.bm_x = static_cast<uint16_t>(subx);
	sub.bm_y = static_cast<uint16_t>(suby);
	sub.bm_w = w;
	sub.bm_h = h;
	sub.bm_type = parent.bm_type;
	sub.bm_flags = parent.bm_flags;
	sub.bm_rowsize = parent.bm_rowsize;
	sub.gltexture = parent.gltexture;
	sub.bm_parent = &parent;
	// A parent without pixels (a screen not yet sized) gives a sub-bitmap
	// without pixels rather than an address computed from null.
	sub.bm_data = parent.bm_data ? parent.bm_data + x + static_cast<std::ptrdiff_t>(y) * parent.bm_rowsize : nullptr;
}

grs_subbitmap_ptr gr_create_sub_bitmap(grs_bitmap &parent, uint16_t x, uint16_t y, uint16_t w, uint16_t h)
{
	auto sub = std::make_unique<grs_subbitmap>();
	gr_init_sub_bitmap(*sub, parent, x, y, w, h);
	return sub;
}

void build_colormap_good(const palette_array_t &palette, gr_colormap_t &colormap, gr_color_counts_t &counts)
{
	for (std::size_t i = 0; i < palette.size(); ++i)
		colormap[i] = static_cast<uint8_t>(gr_find_closest_color(palette[i].r, palette[i].g, palette[i].b));
	counts.fill(0);
}

void decode_data(uint8_t *data, std::size_t n, const gr_colormap_t &colormap, gr_color_counts_t &counts)
{
	for (std::size_t i = 0; i < n; ++i)
	{
		// Counted before the byte is replaced, so counts stay indexed by the old palette: a 7
		// mapped to 42 raises counts[7].
		++counts[data[i]];
		data[i] = colormap[data[i]];
	}
}

void gr_remap_bitmap_good(grs_bitmap &bm, const palette_array_t &palette, unsigned transparent, unsigned super_transparent)
{
	gr_colormap_t colormap;
	gr_color_counts_t counts;
	build_colormap_good(palette, colormap, counts);
	// Values above 255 mean that there is no such index. If both indices are the same, the later
	// assignment wins and it maps to 255.
	if (super_transparent <= 255)
		colormap[super_transparent] = 254;
	if (transparent <= 255)
		colormap[transparent] = 255;
	if (bm.bm_mdata)
	{
		// Packed rows are converted in one run. Otherwise each row is done apart, so that bytes
		// between the rows, which may belong to a parent bitmap, stay as they are.
		if (bm.bm_rowsize == bm.bm_w)
			decode_data(bm.bm_mdata, static_cast<std::size_t>(bm.bm_w) * bm.bm_h, colormap, counts);
		else
			for (unsigned y = 0; y < bm.bm_h; ++y)
				decode_data(bm.bm_mdata + static_cast<std::ptrdiff_t>(y) * bm.bm_rowsize, bm.bm_w, colormap, counts);
	}
	if (transparent <= 255 && counts[transparent])
		bm.add_flags(BM_FLAG_TRANSPARENT);
	if (super_transparent <= 255 && counts[super_transparent])
		bm.clear_flags(BM_FLAG_SUPER_TRANSPARENT);
}

void gr_bitblt_find_transparent_area(const grs_bitmap &bm, int &minx, int &miny, int &maxx, int &maxy)
{
	if (!bm.get_flag_mask(BM_FLAG_TRANSPARENT))
		return;
	// The box starts inside out, so the first match sets all four sides. With no match a 64 pixel
	// wide bitmap keeps minx 63 and maxx 0.
	minx = bm.bm_w - 1;
	miny = bm.bm_h - 1;
	maxx = 0;
	maxy = 0;
	if (!bm.bm_data)
		return;
	const auto widen = [&](const uint8_t *row, unsigned n, int y)
	{
		for (unsigned x = 0; x < n; ++x)
			if (row[x] == 255)
			{
				minx = std::min(minx, static_cast<int>(x));
				maxx = std::max(maxx, static_cast<int>(x));
				miny = std::min(miny, y);
				maxy = std::max(maxy, y);
			}
	};
	if (bm.get_flag_mask(BM_FLAG_RLE))
	{
		constexpr unsigned row_buffer_size = 4096;
		uint8_t row[row_buffer_size];
		const unsigned n = std::min<unsigned>(bm.bm_w, row_buffer_size);
		const uint8_t *const block_end = bm.bm_data + gr_rle_block_size(bm);
		const uint8_t *src = gr_rle_first_row(bm);
		for (unsigned y = 0; y < bm.bm_h && src < block_end; ++y)
		{
			// Pixels the decoder does not write must not keep a 255 from the row before, which
			// would widen the box.
			std::memset(row, 0, n);
			gr_rle_decode({src, row}, {block_end, row + n});
			widen(row, n, static_cast<int>(y));
			src += gr_rle_line_size(bm, y);
		}
		return;
	}
	// Rows are read at the bitmap's own row size, so that a sub-bitmap's
	// rows are its own (for a packed bitmap this is the width).
	for (unsigned y = 0; y < bm.bm_h; ++y)
		widen(bm.bm_data + static_cast<std::ptrdiff_t>(y) * bm.bm_rowsize, bm.bm_w, static_cast<int>(y));
}

} // namespace vkc
