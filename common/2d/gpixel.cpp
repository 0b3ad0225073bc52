/*
 * Reading single pixels of a bitmap.
 */
#include "gr-draw.h"
#include "ogl-draw.h"

namespace vkc
{

// Only linear bitmaps are read from memory here; ogl ones go to the renderer, and other types read
// as 0.
uint8_t gr_ugpixel(const grs_bitmap &bm, int x, int y)
{
	switch (bm.get_type())
	{
	case bm_mode::ogl:
		return ogl_ugpixel(bm, x, y);
	case bm_mode::linear:
		// As unsigned, a negative coordinate becomes huge and fails too.
		if (static_cast<unsigned>(x) >= bm.bm_w || static_cast<unsigned>(y) >= bm.bm_h)
			return 0;
		return bm.bm_data[static_cast<std::ptrdiff_t>(y) * bm.bm_rowsize + x];
	default:
		return 0;
	}
}

uint8_t gr_gpixel(const grs_bitmap &bm, int x, int y)
{
	if (x < 0 || y < 0 || x >= bm.bm_w || y >= bm.bm_h)
		return 0;
	return gr_ugpixel(bm, x, y);
}

} // namespace vkc
