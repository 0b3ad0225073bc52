/*
 * Text drawing: glyph quads through the font's atlas on GL canvases and for
 * coloured fonts, and a software renderer for mono fonts on memory
 * canvases.
 *
 * Both walk the string's control codes the same way; a code whose extra
 * byte is missing ends the string.
 */
#include "gr-font.h"
#include "font-local.h"
#include "gr-draw.h"
#include "ogl-draw.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace vkc
{

namespace
{

constexpr char CC_NOP_5 = 5, CC_NOP_6 = 6;

int canvas_width()
{
	return grd_curcanv->cv_bitmap.bm_w;
}

// The glyphs of one string, gathered into one draw; the quads' arrays are
// kept from string to string.
struct glyph_batch
{
	const grs_font &font;
	ogl_quad_batch &quads;
};

void ogl_draw_op(void *context, const text_draw_op &op)
{
	glyph_batch &batch = *static_cast<glyph_batch *>(context);
	const grs_font &font = batch.font;
	if (op.glyph < 0)
	{
		if (op.color >= 0)
		{
			// The underline goes over the glyphs before it.
			batch.quads.flush();
			gr_rect(op.x, op.y, op.x + op.w, op.y + op.h, op.color);
		}
		return;
	}
	if (!font.ft_bitmaps)
		return;
	// Coloured glyphs keep their own colours; mono glyphs take the
	// foreground colour (white for a transparent one).
	const int colour = (font.ft_flags & FT_COLOR) ? -1 : op.color;
	batch.quads.add(op.x, op.y, op.w, op.h, font.ft_bitmaps[op.glyph], colour, F1_0);
}

using pixel_fn = void (*)(int x, int y, int color);

// The software renderer for mono fonts: set bits in the foreground colour,
// clear bits in the background colour unless it is transparent (-1).
// Positions and widths are the integer ones of get_char_width.
void gr_mono_string(int x, int y, const char *s, pixel_fn pixel)
{
	const grs_canvas &cv = *grd_curcanv;
	const grs_font &font = *cv.cv_font;
	const int start_fg = cv.cv_font_fg_color;
	const int bg = cv.cv_font_bg_color;
	int fg = start_fg;
	const bool centred = x == GR_CENTER_X;
	const int advance = gr_line_advance(font);
	int pen = centred ? get_centered_x(font, s, canvas_width()) : x;
	int extra_rows = 0;
	bool underline = false;
	for (const char *p = s; *p; ++p)
	{
		const char c = *p;
		if (c == '\n')
		{
			y += advance + extra_rows;
			extra_rows = 0;
			underline = false;
			pen = centred ? get_centered_x(font, p + 1, canvas_width()) : x;
			continue;
		}
		if (c == CC_COLOR || c == CC_LSPACING)
		{
			if (!*++p)
				return;
			if (c == CC_COLOR)
				fg = static_cast<uint8_t>(*p);
			else
				extra_rows = std::max(0, *p - '0');
			continue;
		}
		if (c == CC_UNDERLINE)
		{
			underline = true;
			continue;
		}
		if (c == CC_RESTORE)
		{
			fg = start_fg;
			continue;
		}
		if (c == CC_NOP_5 || c == CC_NOP_6)
			continue;
		const uint8_t uc = static_cast<uint8_t>(c);
		int width, spacing;
		get_char_width(font, uc, static_cast<uint8_t>(p[1]), width, spacing);
		if (in_font(font, uc))
		{
			const unsigned g = uc - font.ft_minchar;
			const int gw = glyph_width(font, g);
			const int row_bytes = (gw + 7) / 8;
			const uint8_t *src = (font.ft_flags & FT_PROPORTIONAL) ? font.ft_chars[g] : font.ft_data + static_cast<std::size_t>(g) * row_bytes * font.ft_h;
			for (int row = 0; row < font.ft_h; ++row, src += row_bytes)
				for (int col = 0; col < gw; ++col)
				{
					const bool set = src[col / 8] & (0x80 >> (col % 8));
					const int colour = set ? fg : bg;
					if (colour >= 0)
						pixel(pen + col, y + row, colour);
				}
		}
		if (underline)
		{
			underline = false;
			if (fg >= 0)
				for (int row = font.ft_baseline + 2; row <= font.ft_baseline + 3; ++row)
					for (int col = 0; col < spacing; ++col)
						pixel(pen + col, y + row, fg);
		}
		pen += spacing;
	}
}

// Mono text that lies inside the canvas.
void gr_ustring_mono(int x, int y, const char *s)
{
	gr_mono_string(x, y, s, gr_upixel);
}

bool gl_text(const grs_canvas &cv)
{
	return cv.cv_bitmap.get_type() == bm_mode::ogl || (cv.cv_font->ft_flags & FT_COLOR);
}

void gr_vprint(bool clip, int x, int y, const char *fmt, va_list ap)
{
	char buf[GR_PRINT_BUFFER_SIZE];
	std::vsnprintf(buf, sizeof(buf), fmt, ap);
	if (clip)
		gr_string(x, y, buf);
	else
		gr_ustring(x, y, buf);
}

} // namespace

int gr_line_advance(const grs_font &font)
{
	const int small = Gamefonts[4] ? Gamefonts[4]->ft_h : 0;
	return static_cast<int>((small / 5) * FNTScaleY + FNTScaleY * font.ft_h);
}

void ogl_string_layout(const grs_font &font, int x, int y, const char *s, int canvas_w, int fg, text_draw_sink sink, void *context)
{
	const int start_fg = fg;
	const bool centred = x == GR_CENTER_X;
	const int advance = gr_line_advance(font);
	const int glyph_h = static_cast<int>(FNTScaleY * font.ft_h);
	float pen = static_cast<float>(centred ? get_centered_x(font, s, canvas_w) : x);
	for (const char *p = s; *p; ++p)
	{
		const char c = *p;
		if (c == '\n')
		{
			y += advance;
			pen = static_cast<float>(centred ? get_centered_x(font, p + 1, canvas_w) : x);
			continue;
		}
		if (c == CC_COLOR || c == CC_LSPACING)
		{
			if (!*++p)
				return;
			if (c == CC_COLOR)
				fg = static_cast<uint8_t>(*p);
			continue;
		}
		if (c == CC_UNDERLINE)
		{
			// The bar, then the next byte as usual.
			sink(context, text_draw_op{static_cast<int>(pen), y + font.ft_baseline + 2, font.ft_w, 1, -1, fg});
			continue;
		}
		if (c == CC_RESTORE)
		{
			fg = start_fg;
			continue;
		}
		if (c == CC_NOP_5 || c == CC_NOP_6)
			continue;
		const uint8_t uc = static_cast<uint8_t>(c);
		float width, spacing;
		get_char_width(font, uc, static_cast<uint8_t>(p[1]), width, spacing);
		if (in_font(font, uc))
		{
			const unsigned g = uc - font.ft_minchar;
			const int gw = glyph_width(font, g);
			if (glyph_drawable(gw))
				sink(context, text_draw_op{static_cast<int>(pen), y, std::max(1, static_cast<int>(FNTScaleX * gw)), glyph_h, static_cast<int>(g), fg});
		}
		pen += spacing;
	}
}

void ogl_internal_string(int x, int y, const char *s)
{
	const grs_canvas &cv = *grd_curcanv;
	if (!cv.cv_font || !s)
		return;
	static ogl_quad_batch quads;
	glyph_batch batch{*cv.cv_font, quads};
	ogl_string_layout(*cv.cv_font, x, y, s, cv.cv_bitmap.bm_w, cv.cv_font_fg_color, ogl_draw_op, &batch);
	batch.quads.flush();
}

void gr_string(int x, int y, const char *s)
{
	int w, h;
	gr_get_string_size(s, &w, &h, nullptr);
	gr_string(x, y, s, w, h);
}

void gr_string(int x, int y, const char *s, int w, int h)
{
	const grs_canvas &cv = *grd_curcanv;
	if (!cv.cv_font || !s)
		return;
	const int cw = cv.cv_bitmap.bm_w, ch = cv.cv_bitmap.bm_h;
	if (y + h < 0 || y > ch)
		return;
	const bool centred = x == GR_CENTER_X;
	if (!centred && (x > cw || x + w < 0))
		return;
	if (gl_text(cv))
	{
		ogl_internal_string(x, y, s);
		return;
	}
	if (cv.cv_bitmap.get_type() != bm_mode::linear)
		return;
	const bool inside = y >= 0 && y + h <= ch && (centred ? w <= cw : x >= 0 && x + w <= cw);
	if (inside)
		gr_ustring_mono(x, y, s);
	else
		gr_mono_string(x, y, s, gr_pixel);
}

void gr_ustring(int x, int y, const char *s)
{
	const grs_canvas &cv = *grd_curcanv;
	if (!cv.cv_font || !s)
		return;
	if (gl_text(cv))
		ogl_internal_string(x, y, s);
	else if (cv.cv_bitmap.get_type() == bm_mode::linear)
		gr_ustring_mono(x, y, s);
}

void gr_printt(int x, int y, const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	gr_vprint(true, x, y, fmt, ap);
	va_end(ap);
}

void gr_uprintt(int x, int y, const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	gr_vprint(false, x, y, fmt, ap);
	va_end(ap);
}

void gr_printf(int x, int y, const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	gr_vprint(true, x, y, fmt, ap);
	va_end(ap);
}

void gr_uprintf(int x, int y, const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	gr_vprint(false, x, y, fmt, ap);
	va_end(ap);
}

} // namespace vkc
