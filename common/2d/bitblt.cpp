/*
 * Bitmap blits: at a position, to the canvas origin, full-screen pictures
 * and nearest-neighbour scaling into another bitmap.
 */
#include "gr-draw.h"
#include "ogl-draw.h"
#include "rle.h"

#include <algorithm>
#include <cstring>

namespace vkc
{

namespace
{

// Copy bm to (x, y) of a memory canvas, clipped to it: RLE rows through
// their line-size table, linear rows by their row sizes, anything else
// pixel by pixel.
void blit_to_linear(int x, int y, const grs_bitmap &bm, grs_bitmap &dest)
{
	const int x0 = std::max(0, -x), y0 = std::max(0, -y);
	const int x1 = std::min<int>(bm.bm_w, dest.bm_w - x), y1 = std::min<int>(bm.bm_h, dest.bm_h - y);
	if (x0 >= x1 || y0 >= y1)
		return;
	const auto dest_row = [&dest, x, y](int row)
	{ return dest.bm_mdata + static_cast<std::ptrdiff_t>(row + y) * dest.bm_rowsize + x; };
	switch (bm.get_type())
	{
	case bm_mode::linear:
		if (bm.get_flag_mask(BM_FLAG_RLE))
		{
			const uint8_t *src = gr_rle_first_row(bm);
			for (int row = 0; row < bm.bm_h; ++row)
			{
				const unsigned size = gr_rle_line_size(bm, row);
				if (row >= y0 && row < y1)
					gr_rle_expand_scanline(dest_row(row) + x0, src, x0, x1 - 1, src + size);
				src += size;
			}
		}
		else
			for (int row = y0; row < y1; ++row)
				std::memcpy(dest_row(row) + x0, bm.bm_data + static_cast<std::ptrdiff_t>(row) * bm.bm_rowsize + x0, x1 - x0);
		break;
	default:
		for (int row = y0; row < y1; ++row)
			for (int col = x0; col < x1; ++col)
				dest_row(row)[col] = gr_gpixel(bm, col, row);
		break;
	}
}

} // namespace

void gr_bitmap(int x, int y, grs_bitmap &bm)
{
	auto &cv = grd_curcanv->cv_bitmap;
	if (x >= cv.bm_w || x + bm.bm_w - 1 < 0 || y >= cv.bm_h || y + bm.bm_h - 1 < 0)
		return;
	switch (cv.get_type())
	{
	case bm_mode::ogl:
		ogl_ubitmapm_cs(x, y, 0, 0, bm, ogl_colors::white, F1_0);
		break;
	case bm_mode::linear:
		// A memory canvas gets the pixels itself, not the screen.
		blit_to_linear(x, y, bm, cv);
		break;
	default:
		break;
	}
}

void gr_ubitmap(grs_bitmap &bm)
{
	auto &cv = grd_curcanv->cv_bitmap;
	switch (cv.get_type())
	{
	case bm_mode::ogl:
		ogl_ubitmapm_cs(0, 0, -1, -1, bm, ogl_colors::white, F1_0);
		break;
	case bm_mode::linear:
		blit_to_linear(0, 0, bm, cv);
		break;
	default:
		break;
	}
}

void gr_bitmap_scale_to(const grs_bitmap &src, grs_bitmap &dst)
{
	const unsigned sw = src.bm_w, sh = src.bm_h, dw = dst.bm_w, dh = dst.bm_h;
	if (!sw || !sh || !dw || !dh)
		return;
	const unsigned row_whole = dh / sh, row_frac = dh % sh;
	const unsigned col_whole = dw / sw, col_frac = dw % sw;
	unsigned row_acc = 0, dy = 0;
	for (unsigned sy = 0; sy < sh; ++sy)
	{
		unsigned repeat = row_whole;
		row_acc += row_frac;
		if (row_acc >= sh)
		{
			row_acc -= sh;
			++repeat;
		}
		if (!repeat)
			continue;
		const uint8_t *const s = src.bm_data + static_cast<std::ptrdiff_t>(sy) * src.bm_rowsize;
		uint8_t *const first = dst.bm_mdata + static_cast<std::ptrdiff_t>(dy) * dst.bm_rowsize;
		unsigned col_acc = 0;
		uint8_t *d = first;
		for (unsigned sx = 0; sx < sw; ++sx)
		{
			unsigned n = col_whole;
			col_acc += col_frac;
			if (col_acc >= sw)
			{
				col_acc -= sw;
				++n;
			}
			std::memset(d, s[sx], n);
			d += n;
		}
		++dy;
		for (unsigned r = 1; r < repeat; ++r, ++dy)
			std::memcpy(dst.bm_mdata + static_cast<std::ptrdiff_t>(dy) * dst.bm_rowsize, first, dw);
	}
}

void show_fullscr(grs_bitmap &bm)
{
	auto &cv = grd_curcanv->cv_bitmap;
	if (bm.get_type() == bm_mode::linear && cv.get_type() == bm_mode::ogl && grd_curscreen &&
	    grd_curscreen->sc_mode.width >= bm.bm_w && grd_curscreen->sc_mode.height >= bm.bm_h)
	{
		ogl_ubitmapm_cs(0, 0, -1, -1, bm, ogl_colors::white, F1_0);
		return;
	}
	// The scaler reads linear pixels: an RLE picture is scaled from its
	// expanded copy.
	const grs_bitmap &src = bm.get_flag_mask(BM_FLAG_RLE) ? _rle_expand_texture(bm) : bm;
	if (cv.get_type() == bm_mode::linear)
	{
		gr_bitmap_scale_to(src, cv);
		return;
	}
	auto copy = gr_create_bitmap(cv.bm_w, cv.bm_h);
	gr_bitmap_scale_to(src, *copy);
	gr_bitmap(0, 0, *copy);
}

} // namespace vkc
