/*
 * Horizontal spans of a memory canvas, filled or darkened through the fade
 * table.
 */
#include "gr-draw.h"
#include "palette.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vkc
{

void gr_scanline(int x1, int x2, int y, int color)
{
	auto &cv = *grd_curcanv;
	auto &bm = cv.cv_bitmap;
	if (bm.get_type() != bm_mode::linear)
		return;
	if (y < 0 || y >= bm.bm_h)
		return;
	if (x1 > x2)
		std::swap(x1, x2);
	if (x1 >= bm.bm_w || x2 < 0)
		return;
	x1 = std::max(x1, 0);
	x2 = std::min(x2, bm.bm_w - 1);
	uint8_t *const row = bm.bm_mdata + static_cast<std::ptrdiff_t>(y) * bm.bm_rowsize;
	if (cv.cv_fade_level >= GR_FADE_OFF)
		std::memset(row + x1, static_cast<uint8_t>(color), x2 - x1 + 1);
	else
	{
		// Darken what is there; the colour is not used.
		const uint8_t *const fade = &gr_fade_table[cv.cv_fade_level * 256];
		for (int x = x1; x <= x2; ++x)
			row[x] = fade[row[x]];
	}
}

} // namespace vkc
