/*
 * Storing single pixels into the current canvas or a bitmap.
 */
#include "gr-draw.h"
#include "ogl-draw.h"

namespace vkc
{

namespace
{

// A pixel of a memory bitmap; positions outside it are dropped so that no
// caller can write beyond the pixel block.
void store_linear(grs_bitmap &bm, int x, int y, int color)
{
	if (static_cast<unsigned>(x) >= bm.bm_w || static_cast<unsigned>(y) >= bm.bm_h)
		return;
	bm.bm_mdata[static_cast<std::ptrdiff_t>(y) * bm.bm_rowsize + x] = static_cast<uint8_t>(color);
}

} // namespace

void gr_upixel(int x, int y, int color)
{
	auto &cv = *grd_curcanv;
	switch (cv.cv_bitmap.get_type())
	{
	case bm_mode::ogl:
		ogl_upixelc(cv, x, y, color);
		break;
	case bm_mode::linear:
		store_linear(cv.cv_bitmap, x, y, color);
		break;
	default:
		break;
	}
}

void gr_pixel(int x, int y, int color)
{
	const auto &bm = grd_curcanv->cv_bitmap;
	if (static_cast<unsigned>(x) >= bm.bm_w || static_cast<unsigned>(y) >= bm.bm_h)
		return;
	gr_upixel(x, y, color);
}

void gr_bm_pixel(grs_bitmap &bm, int x, int y, int color)
{
	if (static_cast<unsigned>(x) >= bm.bm_w || static_cast<unsigned>(y) >= bm.bm_h)
		return;
	switch (bm.get_type())
	{
	case bm_mode::ogl:
		ogl_upixelc(*grd_curcanv, x + bm.bm_x, y + bm.bm_y, color);
		break;
	case bm_mode::linear:
		store_linear(bm, x, y, color);
		break;
	default:
		break;
	}
}

} // namespace vkc
