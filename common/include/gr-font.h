/*
 * Bitmap fonts and text drawing.
 */
#pragma once

#include "gr.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace vkc
{

// ft_flags bits.
constexpr int16_t FT_COLOR = 0x1;
constexpr int16_t FT_PROPORTIONAL = 0x2;
constexpr int16_t FT_KERNED = 0x4;

// Size of the font file's header fields after the signature and size, and
// the file name length with its zero.
constexpr unsigned GRS_FONT_HEADER_SIZE = 28;
constexpr unsigned FONT_FILENAME_LENGTH = 13;

// Characters 1 to 6 inside strings are control codes, never glyphs.
constexpr char CC_COLOR = 1;     // next byte: foreground colour
constexpr char CC_LSPACING = 2;  // next byte: extra line spacing digit
constexpr char CC_UNDERLINE = 3; // underline the next character
constexpr char CC_RESTORE = 4;   // back to the string's starting colour

struct grs_font
{
	int16_t ft_w = 0, ft_h = 0;
	int16_t ft_flags = 0;
	int16_t ft_baseline = 0;
	uint8_t ft_minchar = 0, ft_maxchar = 0;
	std::array<char, FONT_FILENAME_LENGTH> ft_filename{};
	// Pointers into ft_allocdata.
	const uint8_t *ft_data = nullptr;
	// Proportional fonts: start and width of each glyph.
	std::unique_ptr<const uint8_t *[]> ft_chars;
	std::unique_ptr<int16_t[]> ft_widths;
	// Kerned fonts: (first glyph, second glyph, spacing) triplets ended by a
	// first byte of 255.
	const uint8_t *ft_kerndata = nullptr;
	std::unique_ptr<uint8_t[]> ft_allocdata;
	std::size_t ft_datasize = 0; // bytes in ft_allocdata
	std::unique_ptr<grs_bitmap[]> ft_bitmaps;
	grs_bitmap ft_parent_bitmap{};
	std::unique_ptr<uint8_t[]> ft_parent_pixels; // the atlas pixels
	unsigned glyph_count() const { return ft_maxchar - ft_minchar + 1u; }
};

using grs_font_ptr = std::unique_ptr<grs_font>;

// The text scale factors (initially 1.0).
extern float FNTScaleX, FNTScaleY;

// The game fonts; font 4 also sets the extra spacing between text lines.
constexpr unsigned MAX_FONTS = 5;
extern std::array<grs_font_ptr, MAX_FONTS> Gamefonts;

// Read a font from the bytes of a font file; fontname names it in the log.
// Null, with the reason logged, when the file is not a usable font file.
grs_font_ptr gr_internal_init_font(const char *fontname, std::span<const uint8_t> file);
// Read the font file fontname; null when it cannot be read.
grs_font_ptr gr_internal_init_font(const char *fontname);

// The loaded coloured fonts, rebuilt when the palette changes.
constexpr unsigned MAX_OPEN_FONTS = 50;
extern std::array<grs_font *, MAX_OPEN_FONTS> open_font;

// Read a font file, make it the current canvas's font (colours 0), register
// a coloured font in open_font and build its atlas. Null when the file
// cannot be read. Throws std::logic_error "too many open fonts".
grs_font_ptr gr_init_font(const char *fontname);
// Free the atlas and its texture, take a coloured font out of open_font
// (std::logic_error "closing non-open font" if it is not there) and free
// the font.
void gr_close_font(grs_font_ptr font);
void gr_set_curfont(const grs_font *font);
void gr_set_fontcolor(int fg, int bg);

// Atlas size for the font: false when no size up to 256 rows fits.
// Throws std::underflow_error "negative width" for a negative glyph width.
bool ogl_font_choose_size(const grs_font &font, int &rw, int &rh);

// Lay the glyphs out in a w x h atlas (ft_parent_bitmap, all 255 where no
// glyph is) and make each placed glyph's sub-bitmap in ft_bitmaps. Returns
// the number of glyphs handled before the atlas ran out of rows.
unsigned ogl_font_pack(grs_font &font, int w, int h);
// Choose the atlas size, pack and upload the atlas; fatal when the glyphs
// do not fit.
void ogl_init_font(grs_font &font);

// Width of character c and the pen advance to c2 after it.
void get_char_width(const grs_font &font, uint8_t c, uint8_t c2, int &width, int &spacing);
void get_char_width(const grs_font &font, uint8_t c, uint8_t c2, float &width, float &spacing);
// Left edge that centres the first line of s on a canvas canvas_w wide.
int get_centered_x(const grs_font &font, const char *s, int canvas_w);
// Size of s in the current canvas's font; any pointer may be null.
void gr_get_string_size(const char *s, int *width, int *height, int *average_width);
// The first character of s that would make the width reach limit (or the
// end), and the width before it.
struct string_wrap
{
	const char *end;
	unsigned width;
};
string_wrap gr_get_string_wrap(const char *s, unsigned limit);

// Reload every registered coloured font from its file in place and rebuild
// its atlas (after palette loads, mode changes and attribute changes).
void gr_remap_color_fonts();

// Text drawing into the current canvas (common/2d/font-draw.cpp), in its
// font and colours. Strings carry the control codes above; a string that
// ends inside a code stops at its end.

// An x coordinate that centres every line of a string on the canvas.
constexpr int GR_CENTER_X = 0x8000;
// Longest text that gr_printt and its forms draw (with its zero).
constexpr unsigned GR_PRINT_BUFFER_SIZE = 1000;

// One thing that GL text drawing puts on the canvas: a glyph quad of
// font.ft_bitmaps[glyph] scaled to w x h, or (glyph -1) the underline bar,
// a filled rectangle from (x, y) to (x + w, y + h), corners inclusive.
struct text_draw_op
{
	int x, y;
	int w, h;
	int glyph;
	int color; // the foreground colour in force (-1 transparent)
};
using text_draw_sink = void (*)(void *context, const text_draw_op &op);
// Lay s out as GL drawing does, from (x, y) in colour fg, on a canvas
// canvas_w wide (for GR_CENTER_X), and hand every glyph and bar to sink.
void ogl_string_layout(const grs_font &font, int x, int y, const char *s, int canvas_w, int fg, text_draw_sink sink, void *context);
// Pixels from one text line to the next: the font's height plus a fifth of
// the small font's (Gamefonts[4]), both scaled by FNTScaleY.
int gr_line_advance(const grs_font &font);
// GL drawing of s at (x, y): glyph quads through the font's atlas.
void ogl_internal_string(int x, int y, const char *s);
// Draw s; nothing when it lies entirely outside the canvas. The first form
// measures s, the second takes its size as measured already.
void gr_string(int x, int y, const char *s);
void gr_string(int x, int y, const char *s, int w, int h);
// Draw s without clipping: the caller knows it lies inside the canvas.
void gr_ustring(int x, int y, const char *s);
// Format into GR_PRINT_BUFFER_SIZE characters (longer results are cut) and
// draw with gr_string (gr_printt, gr_printf) or gr_ustring (gr_uprintt,
// gr_uprintf). The format is the caller's own, never outside text.
void gr_printt(int x, int y, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
void gr_uprintt(int x, int y, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
void gr_printf(int x, int y, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
void gr_uprintf(int x, int y, const char *fmt, ...) __attribute__((format(printf, 3, 4)));

} // namespace vkc
