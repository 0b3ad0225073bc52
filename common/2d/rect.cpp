/*
 * Filled rectangles.
 */
#include "gr-draw.h"
#include "ogl-draw.h"

namespace vkc
{

namespace
{

void fill_linear(int left, int top, int right, int bot, int color)
{
	for (int y = top; y <= bot; ++y)
		gr_scanline(left, right, y, color);
}

} // namespace

void gr_urect(int left, int top, int right, int bot, int color)
{
	// The same fill as gr_rect: on a memory canvas the spans keep it inside
	// the canvas.
	gr_rect(left, top, right, bot, color);
}

void gr_rect(int left, int top, int right, int bot, int color)
{
	switch (grd_curcanv->cv_bitmap.get_type())
	{
	case bm_mode::ogl:
		ogl_urect(left, top, right, bot, color);
		break;
	case bm_mode::linear:
		fill_linear(left, top, right, bot, color);
		break;
	default:
		break;
	}
}

} // namespace vkc
