/*
 * Lines: the symmetric double-step line of Wu and Rokne on memory
 * canvases, and clipping of fix end points to the canvas.
 */
#include "gr-draw.h"
#include "ogl-draw.h"

#include <cstdlib>
#include <utility>

namespace vkc
{

namespace
{

constexpr int f2i(fix v)
{
	return v >> 16;
}

// The symmetric double-step line from (a1, b1) to (a2, b2): both end pixels
// first, then two pixels from each end per step, with the pattern chosen by
// a decision variable, and the pixels left in the middle one by one.
void symmetric_double_step_line(int a1, int b1, int a2, int b2, int color)
{
	int dx = std::abs(a2 - a1);
	int dy = std::abs(b2 - b1);
	const int sign_x = a2 - a1 < 0 ? -1 : 1;
	const int sign_y = b2 - b1 < 0 ? -1 : 1;
	const int step = sign_x == sign_y ? 1 : -1;
	const bool reverse = dy > dx;
	if (reverse)
	{
		// The major axis becomes x.
		std::swap(a1, b1);
		std::swap(a2, b2);
		std::swap(dx, dy);
	}
	const auto plot = [reverse, color](int x, int y)
	{
		if (reverse)
			gr_upixel(y, x, color);
		else
			gr_upixel(x, y, color);
	};
	int x, y, x1, y1;
	if (a1 > a2)
	{
		x = a2;
		y = b2;
		x1 = a1;
		y1 = b1;
	}
	else
	{
		x = a1;
		y = b1;
		x1 = a2;
		y1 = b2;
	}
	// dx + 1 pixels: the two ends now, then (dx - 1) / 4 steps of four and
	// (dx - 1) % 4 single pixels.
	const int xend = (dx - 1) / 4;
	const int pixels_left = (dx - 1) % 4;
	plot(x, y);
	if (pixels_left < 0)
		return; // a single pixel
	plot(x1, y1);
	const int incr2 = 4 * dy - 2 * dx;
	if (incr2 < 0)
	{
		// slope below 1/2
		const int c = 2 * dy;
		const int incr1 = 2 * c;
		int D = incr1 - dx;
		for (int i = 0; i < xend; ++i)
		{
			++x;
			--x1;
			if (D < 0)
			{
				plot(x, y);
				plot(++x, y);
				plot(x1, y1);
				plot(--x1, y1);
				D += incr1;
			}
			else
			{
				if (D < c)
				{
					plot(x, y);
					plot(++x, y += step);
					plot(x1, y1);
					plot(--x1, y1 -= step);
				}
				else
				{
					plot(x, y += step);
					plot(++x, y);
					plot(x1, y1 -= step);
					plot(--x1, y1);
				}
				D += incr2;
			}
		}
		if (pixels_left)
		{
			if (D < 0)
			{
				plot(++x, y);
				if (pixels_left > 1)
					plot(++x, y);
				if (pixels_left > 2)
					plot(--x1, y1);
			}
			else if (D < c)
			{
				plot(++x, y);
				if (pixels_left > 1)
					plot(++x, y += step);
				if (pixels_left > 2)
					plot(--x1, y1);
			}
			else
			{
				plot(++x, y += step);
				if (pixels_left > 1)
					plot(++x, y);
				if (pixels_left > 2)
					plot(--x1, y1 -= step);
			}
		}
	}
	else
	{
		// slope of 1/2 or more
		const int c = 2 * (dy - dx);
		const int incr1 = 2 * c;
		int D = incr1 + dx;
		for (int i = 0; i < xend; ++i)
		{
			++x;
			--x1;
			if (D > 0)
			{
				plot(x, y += step);
				plot(++x, y += step);
				plot(x1, y1 -= step);
				plot(--x1, y1 -= step);
				D += incr1;
			}
			else
			{
				if (D < c)
				{
					plot(x, y);
					plot(++x, y += step);
					plot(x1, y1);
					plot(--x1, y1 -= step);
				}
				else
				{
					plot(x, y += step);
					plot(++x, y);
					plot(x1, y1 -= step);
					plot(--x1, y1);
				}
				D += incr2;
			}
		}
		if (pixels_left)
		{
			if (D > 0)
			{
				plot(++x, y += step);
				if (pixels_left > 1)
					plot(++x, y += step);
				if (pixels_left > 2)
					plot(--x1, y1 -= step);
			}
			else if (D < c)
			{
				plot(++x, y);
				if (pixels_left > 1)
					plot(++x, y += step);
				if (pixels_left > 2)
					plot(--x1, y1);
			}
			else
			{
				plot(++x, y += step);
				if (pixels_left > 1)
					plot(++x, y);
				if (pixels_left > 2)
				{
					if (D > c)
						plot(--x1, y1 -= step);
					else
						plot(--x1, y1);
				}
			}
		}
	}
}

// (a * b) / c rounded toward zero, as fixmuldiv; a zero divisor gives 1.
fix64 muldiv(fix64 a, fix64 b, fix64 c)
{
	if (c == 0)
		return 1;
	return static_cast<fix64>((static_cast<__int128>(a) * b) / c);
}

} // namespace

void gr_uline(fix a1, fix b1, fix a2, fix b2, int color)
{
	switch (grd_curcanv->cv_bitmap.get_type())
	{
	case bm_mode::ogl:
		ogl_ulinec(f2i(a1), f2i(b1), f2i(a2), f2i(b2), color);
		return;
	case bm_mode::linear:
		break;
	default:
		return;
	}
	int x1 = f2i(a1), y1 = f2i(b1), x2 = f2i(a2), y2 = f2i(b2);
	if (x1 == x2)
	{
		if (y1 > y2)
			std::swap(y1, y2);
		for (int y = y1; y <= y2; ++y)
			gr_upixel(x1, y, color);
	}
	else if (y1 == y2)
	{
		if (x1 > x2)
			std::swap(x1, x2);
		for (int x = x1; x <= x2; ++x)
			gr_upixel(x, y1, color);
	}
	else
		symmetric_double_step_line(x1, y1, x2, y2, color);
}

void gr_line(fix ax1, fix ay1, fix ax2, fix ay2, int color)
{
	// The differences of far-apart end points do not fit a fix: the
	// clipping is done in 64 bits, with the rounding of fixmuldiv.
	fix64 x1 = ax1, y1 = ay1, x2 = ax2, y2 = ay2;
	const auto &bm = grd_curcanv->cv_bitmap;
	const fix64 xmax = static_cast<fix>(static_cast<uint32_t>(bm.bm_w - 1) << 16);
	const fix64 ymax = static_cast<fix>(static_cast<uint32_t>(bm.bm_h - 1) << 16);
	if (y1 > y2)
	{
		std::swap(x1, x2);
		std::swap(y1, y2);
	}
	if (y1 > ymax || y2 < 0)
		return;
	if (x1 < x2)
	{
		if (x1 > xmax || x2 < 0)
			return;
		if (x1 < 0)
		{
			y1 += muldiv(y2 - y1, -x1, x2 - x1);
			if (y1 > ymax)
				return;
			x1 = 0;
		}
		if (x2 > xmax)
		{
			y2 -= muldiv(y2 - y1, x2 - xmax, x2 - x1);
			if (y2 < 0)
				return;
			x2 = xmax;
		}
		if (y1 < 0)
		{
			x1 += muldiv(x2 - x1, -y1, y2 - y1);
			y1 = 0;
		}
		if (y2 > ymax)
		{
			x2 -= muldiv(x2 - x1, y2 - ymax, y2 - y1);
			y2 = ymax;
		}
	}
	else
	{
		if (x2 > xmax || x1 < 0)
			return;
		if (x1 > xmax)
		{
			y1 += muldiv(y2 - y1, x1 - xmax, x1 - x2);
			if (y1 > ymax)
				return;
			x1 = xmax;
		}
		if (x2 < 0)
		{
			y2 -= muldiv(y2 - y1, -x2, x1 - x2);
			if (y2 < 0)
				return;
			x2 = 0;
		}
		if (y1 < 0)
		{
			x1 -= muldiv(x1 - x2, -y1, y2 - y1);
			y1 = 0;
		}
		if (y2 > ymax)
		{
			x2 += muldiv(x1 - x2, y2 - ymax, y2 - y1);
			y2 = ymax;
		}
	}
	gr_uline(static_cast<fix>(x1), static_cast<fix>(y1), static_cast<fix>(x2), static_cast<fix>(y2), color);
}

} // namespace vkc
