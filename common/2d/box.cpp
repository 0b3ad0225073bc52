/*
 * Rectangle outlines.
 */
#include "gr-draw.h"

namespace vkc
{

namespace
{

// Draws rectangle outlines on the current canvas, both corners included. GL canvases get four
// lines in 16.16 fixed point (3 becomes 0x30000), linear ones are plotted pixel by pixel, and
// other types draw nothing.
constexpr fix i2f(int v)
{
	return static_cast<fix>(static_cast<uint32_t>(v) << 16);
}

} // namespace

void gr_ubox(int left, int top, int right, int bot, int color)
{
	switch (grd_curcanv->cv_bitmap.get_type())
	{
	case bm_mode::ogl:
		gr_uline(i2f(left), i2f(top), i2f(right), i2f(top), color);
		gr_uline(i2f(right), i2f(top), i2f(right), i2f(bot), color);
		gr_uline(i2f(left), i2f(bot), i2f(right), i2f(bot), color);
		gr_uline(i2f(left), i2f(top), i2f(left), i2f(bot), color);
		break;
	case bm_mode::linear:
		// Both ends are left out here because the vertical loop plots the corners.
		for (int x = left + 1; x < right; ++x)
			gr_upixel(x, top, color);
		for (int y = top; y <= bot; ++y)
		{
			gr_upixel(left, y, color);
			gr_upixel(right, y, color);
		}
		for (int x = left + 1; x < right; ++x)
			gr_upixel(x, bot, color);
		break;
	default:
		break;
	}
}

} // namespace vkc
