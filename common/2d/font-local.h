/*
 * What the font reader and the text drawing share: glyph lookup and the
 * row-by-row packing of glyphs into the GL atlas.
 */
#pragma once

#include "gr-font.h"

#include <cstdint>

namespace vkc
{

inline bool in_font(const grs_font &font, uint8_t c)
{
	return c >= font.ft_minchar && c <= font.ft_maxchar;
}

inline int glyph_width(const grs_font &font, unsigned g)
{
	return (font.ft_flags & FT_PROPORTIONAL) ? font.ft_widths[g] : font.ft_w;
}

// A glyph of width 0 or above 256 has no place in the atlas.
inline bool glyph_drawable(int w)
{
	return w > 0 && w <= 256;
}

// Where the next glyph goes in a w x h atlas: glyphs of the font's height
// side by side, one pixel apart, a new row when one does not fit.
struct font_atlas_cursor
{
	int w, h, fh;
	int x = 0, y = 0;
	// Moves to the place of a glyph gw wide; false when it is wider than
	// the atlas or past its bottom.
	bool place(int gw)
	{
		if (gw > w)
			return false;
		if (x + gw >= w)
		{
			x = 0;
			y += fh + 1;
		}
		return y + fh <= h;
	}
	void advance(int gw)
	{
		x += gw + 1;
	}
};

} // namespace vkc
