/*
 * Scaled drawing of a bitmap into a rectangle of a memory canvas, with
 * clipping, mirroring and the run-length slice stretch for magnified rows.
 */
#include "gr-draw.h"
#include "rle.h"

#include <algorithm>
#include <vector>

namespace vkc
{

namespace
{

// The run-length slice set-up of the last rls_stretch_scanline_setup.
int scale_whole_step;
// Added to the error term for each inner source pixel; a sum above zero gives that pixel one extra
// column and takes scale_adj_down off.
int scale_adj_up;
int scale_adj_down;
int scale_error_term;
int scale_initial_pixel_count;
int scale_final_pixel_count;
// Holds s itself, the index of the last source pixel, so a slice reads s + 1 of them.
int scale_ydelta_minus_1;

constexpr uint8_t TRANSPARENT_PIXEL = 255;

// Source rows of a linear or RLE bitmap; an RLE row is decoded into a row
// buffer only when another row is asked for.
struct source_rows
{
	const grs_bitmap &bm;
	std::vector<uint8_t> row_buffer;
	std::vector<const uint8_t *> rle_row_start;
	int decoded_row = -1;

	explicit source_rows(const grs_bitmap &b)
	    : bm(b)
	{
		if (!bm.get_flag_mask(BM_FLAG_RLE))
			return;
		row_buffer.assign(bm.bm_w, TRANSPARENT_PIXEL);
		const uint8_t *p = gr_rle_first_row(bm);
		rle_row_start.reserve(bm.bm_h + 1);
		for (unsigned y = 0; y < bm.bm_h; ++y)
		{
			rle_row_start.push_back(p);
			p += gr_rle_line_size(bm, y);
		}
		// The closing entry lets row y end where entry y + 1 begins, for the last row too.
		rle_row_start.push_back(p);
	}
	// For an RLE bitmap the result points into the shared row buffer, so it holds its row only
	// until a different one is requested.
	const uint8_t *row(int y)
	{
		if (!bm.get_flag_mask(BM_FLAG_RLE))
			return bm.bm_data + static_cast<std::ptrdiff_t>(y) * bm.bm_rowsize;
		if (y != decoded_row)
		{
			// A row whose code ends early gets a transparent tail instead of pixels from the row
			// decoded before.
			std::fill(row_buffer.begin(), row_buffer.end(), TRANSPARENT_PIXEL);
			gr_rle_decode({rle_row_start[y], row_buffer.data()}, {rle_row_start[y + 1], row_buffer.data() + row_buffer.size()});
			decoded_row = y;
		}
		return row_buffer.data();
	}
};

} // namespace

// Spreads s + 1 source pixels over d + 1 columns, with about half a step at each end. For d = 10
// and s = 4 the step is 2, the error starts at -6 and the runs are 2, 2, 3, 2, 2, which makes 11
// columns. Must run before rls_stretch_scanline, which takes the results from the shared
// variables.
void rls_stretch_scanline_setup(int d, int s)
{
	scale_ydelta_minus_1 = s;
	if (s <= 0)
		return;
	scale_whole_step = d / s;
	scale_adj_up = (d % s) * 2;
	scale_adj_down = s * 2;
	scale_error_term = (d % s) - s * 2;
	scale_initial_pixel_count = scale_whole_step / 2 + 1;
	scale_final_pixel_count = scale_initial_pixel_count;
	// With an exact, even step two equal end runs would give one column too many: d = 4 and s = 2
	// needs 1, 2, 2.
	if (scale_adj_up == 0 && (scale_whole_step & 1) == 0)
		scale_initial_pixel_count--;
	if (scale_whole_step & 1)
		scale_error_term += s;
}

void rls_stretch_scanline(const uint8_t *source, uint8_t *dest)
{
	const int s = scale_ydelta_minus_1;
	if (s <= 1)
		return;
	const auto fill = [&dest](uint8_t c, int n)
	{
		// Transparent runs advance dest without writing, so the canvas shows through.
		if (c != TRANSPARENT_PIXEL)
			std::fill(dest, dest + n, c);
		dest += n;
	};
	int error = scale_error_term;
	fill(source[0], scale_initial_pixel_count);
	for (int i = 1; i < s; ++i)
	{
		int n = scale_whole_step;
		error += scale_adj_up;
		if (error > 0)
		{
			++n;
			error -= scale_adj_down;
		}
		fill(source[i], n);
	}
	fill(source[s], scale_final_pixel_count);
}

void scale_bitmap(const grs_bitmap &bm, const std::array<grs_point, 3> &corners, int orientation)
{
	auto &dest = grd_curcanv->cv_bitmap;
	if (dest.get_type() != bm_mode::linear || !bm.bm_w || !bm.bm_h)
		return;
	fix64 x0 = corners[0].x, y0 = corners[0].y, x1 = corners[2].x, y1 = corners[2].y;
	if (!(x0 < x1 && y0 < y1))
		return;
	// Half a pixel inside the canvas.
	const fix64 xmax = static_cast<fix64>(dest.bm_w) * 65536 - 0x8000;
	const fix64 ymax = static_cast<fix64>(dest.bm_h) * 65536 - 0x8000;
	if (x0 >= xmax || x1 < 0 || y0 >= ymax || y1 < 0)
		return;
	fix64 ua = 0, ub = static_cast<fix64>(bm.bm_w - 1) << 16;
	fix64 va = 0, vb = static_cast<fix64>(bm.bm_h - 1) << 16;
	int dx0, dy0;
	const auto muldiv = [](fix64 a, fix64 b, fix64 c) -> fix64
	{ return c ? a * b / c : 1; };
	if (x0 < 0)
	{
		// ua is taken before ub changes, and x0 stays unclipped, because both cuts are proportions
		// of the full width. With x0 at -2, x1 at 6 and ub at 8, ua becomes 2.
		ua = muldiv(-x0, ub, x1 - x0);
		dx0 = 0;
	}
	else
		dx0 = static_cast<int>(x0 >> 16);
	if (x1 > xmax)
	{
		ub = muldiv(xmax - x0, ub, x1 - x0);
		x1 = xmax;
	}
	if (y0 < 0)
	{
		va = muldiv(-y0, vb, y1 - y0);
		dy0 = 0;
	}
	else
		dy0 = static_cast<int>(y0 >> 16);
	if (y1 > ymax)
	{
		vb = muldiv(ymax - y0, vb, y1 - y0);
		y1 = ymax;
	}
	const int dx1 = static_cast<int>(x1 >> 16), dy1 = static_cast<int>(y1 >> 16);
	// The spans are divisors below, so a target within one column or row draws nothing.
	if (!(dx0 < dx1 && dy0 < dy1))
		return;
	source_rows rows(bm);
	const bool flip_x = orientation & 1, flip_y = orientation & 2;
	const int d = dx1 - dx0;
	const int s = static_cast<int>((ub >> 16) - (ua >> 16));
	const fix64 dv = (vb - va) / (dy1 - dy0);
	fix64 v = flip_y ? vb : va;
	const fix64 vstep = flip_y ? -dv : dv;
	const auto source_row = [&rows, &bm](fix64 vv)
	{ return rows.row(std::clamp<int>(static_cast<int>(vv >> 16), 0, bm.bm_h - 1)); };
	const auto dest_row = [&dest](int y)
	{ return dest.bm_mdata + static_cast<std::ptrdiff_t>(y) * dest.bm_rowsize; };
	if (0 < s && s < d)
	{
		// Magnified: every row is stretched.
		rls_stretch_scanline_setup(d, s);
		const int first = static_cast<int>(ua >> 16);
		std::vector<uint8_t> stretched(d + 1);
		for (int y = dy0; y <= dy1; ++y, v += vstep)
		{
			const uint8_t *const src = source_row(v) + first;
			uint8_t *const out = dest_row(y) + dx0;
			if (!flip_x)
				rls_stretch_scanline(src, out);
			else
			{
				// The stretch skips transparent runs, so without this fill the previous row would
				// remain in the gaps.
				std::fill(stretched.begin(), stretched.end(), TRANSPARENT_PIXEL);
				rls_stretch_scanline(src, stretched.data());
				for (int k = 0; k <= d; ++k)
					if (stretched[d - k] != TRANSPARENT_PIXEL)
						out[k] = stretched[d - k];
			}
		}
		return;
	}
	// Without magnification, or when s is 0, each column picks its source pixel by a 16.16 step.
	const fix64 du = (ub - ua) / d;
	for (int y = dy0; y <= dy1; ++y, v += vstep)
	{
		const uint8_t *const src = source_row(v);
		uint8_t *const out = dest_row(y);
		fix64 u = flip_x ? ub : ua;
		const fix64 ustep = flip_x ? -du : du;
		for (int x = dx0; x <= dx1; ++x, u += ustep)
		{
			const uint8_t c = src[std::clamp<int>(static_cast<int>(u >> 16), 0, bm.bm_w - 1)];
			if (c != TRANSPARENT_PIXEL)
				out[x] = c;
		}
	}
}

} // namespace vkc
