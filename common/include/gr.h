/*
 * Bitmaps, canvases and the screen: the header types every picture and
 * every drawing call shares. Pixels are 8-bit palette indices.
 *
 * The operations on these types live in common/2d/bitmap.cpp and
 * common/2d/canvas.cpp; the display calls that every game shares in
 * common/arch/ogl/gr.cpp (the game-switched ones are in display.h).
 *
 * A pixel block that a bitmap owns comes from std::malloc (or realloc) and
 * is released with std::free: a reader that fills a block of its own and
 * hands it to a bitmap with gr_init_bitmap allocates it the same way.
 */
#pragma once

#include "fwd-gr.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace vkc
{

struct ogl_texture;
struct grs_font;

// Storage kinds of grs_bitmap::bm_type.
enum class bm_mode : uint8_t
{
	linear = 0, // bytes in memory
	rgb15 = 3,
	ogl = 5, // an OpenGL target: the screen
};

// Flag bits of grs_bitmap::bm_flags.
constexpr int8_t BM_FLAG_TRANSPARENT = 0x01;       // colour 255 is not drawn
constexpr int8_t BM_FLAG_SUPER_TRANSPARENT = 0x02; // colour 254 is see-through
constexpr int8_t BM_FLAG_NO_LIGHTING = 0x04;       // drawn at full brightness
constexpr int8_t BM_FLAG_RLE = 0x08;               // bm_data holds the RLE encoding
constexpr int8_t BM_FLAG_PAGED_OUT = 0x10;         // pixels must be paged in before use
constexpr int8_t BM_FLAG_RLE_BIG = 0x20;           // with BM_FLAG_RLE: 16-bit line sizes

struct grs_bitmap
{
	uint16_t bm_x, bm_y; // origin inside the parent (0 for a stand-alone bitmap)
	uint16_t bm_w, bm_h; // width and height in pixels
	bm_mode bm_type;
	int8_t bm_flags;
	int16_t bm_rowsize; // bytes from one row to the next
	std::array<int32_t, 3> avg_color_rgb;
	union
	{
		const uint8_t *bm_data;
		uint8_t *bm_mdata;
	};
	grs_bitmap *bm_parent;  // the bitmap whose pixels a sub-bitmap views, else null
	ogl_texture *gltexture; // the OpenGL texture made from this bitmap, else null
	uint8_t avg_color;      // average colour as a palette index
	bm_mode get_type() const { return bm_type; }
	void set_type(bm_mode t) { bm_type = t; }
	int8_t get_flags() const { return bm_flags; }
	void set_flags(int8_t f) { bm_flags = f; }
	void add_flags(int8_t f) { bm_flags |= f; }
	void clear_flags(int8_t f) { bm_flags &= ~f; }
	bool get_flag_mask(int8_t m) const { return (bm_flags & m) != 0; }
};

// A bitmap that owns its pixel block; the destructor frees the block and the
// texture.
struct grs_main_bitmap : grs_bitmap
{
	grs_main_bitmap();
	grs_main_bitmap(const grs_main_bitmap &) = delete;
	grs_main_bitmap &operator=(const grs_main_bitmap &) = delete;
	grs_main_bitmap(grs_main_bitmap &&);
	grs_main_bitmap &operator=(grs_main_bitmap &&);
	~grs_main_bitmap();
};

// A bitmap viewing a rectangle of its parent's block; owns nothing.
struct grs_subbitmap : grs_bitmap
{
};

using grs_bitmap_ptr = std::unique_ptr<grs_main_bitmap>;
using grs_subbitmap_ptr = std::unique_ptr<grs_subbitmap>;

struct grs_canvas
{
	grs_bitmap cv_bitmap;
	const grs_font *cv_font;  // the current font, null at first
	int16_t cv_font_fg_color; // -1 means transparent
	int16_t cv_font_bg_color; // -1 means transparent
	uint32_t cv_fade_level;   // 0 to 33 darken through the fade table, 34 (GR_FADE_OFF) no fade
};

constexpr uint32_t GR_FADE_LEVELS = 34;
constexpr uint32_t GR_FADE_OFF = GR_FADE_LEVELS;

// A canvas that owns its bitmap's block.
struct grs_main_canvas : grs_canvas
{
	grs_main_canvas()
	    : grs_canvas{} {}
	grs_main_canvas(const grs_main_canvas &) = delete;
	grs_main_canvas &operator=(const grs_main_canvas &) = delete;
	~grs_main_canvas();
};

// A window into a parent canvas.
struct grs_subcanvas : grs_canvas
{
};

using grs_canvas_ptr = std::unique_ptr<grs_main_canvas>;
using grs_subcanvas_ptr = std::unique_ptr<grs_subcanvas>;

struct screen_mode
{
	uint16_t width, height;
	constexpr bool operator==(const screen_mode &) const = default;
};

struct grs_screen
{
	screen_mode sc_mode;
	grs_main_canvas sc_canvas; // the screen canvas, type ogl
	int32_t sc_aspect;         // fix: the pixel aspect of the mode
	uint16_t get_screen_width() const { return sc_mode.width; }
	uint16_t get_screen_height() const { return sc_mode.height; }
};

// 6-bit colour components (0 to 63).
struct rgb_t
{
	uint8_t r, g, b;
	constexpr bool operator==(const rgb_t &) const = default;
};
using palette_array_t = std::array<rgb_t, 256>;

// The one screen, made at graphics start-up.
extern std::unique_ptr<grs_screen> grd_curscreen;
// The current canvas: the target of every 2D drawing call.
extern grs_canvas *grd_curcanv;

// Bytes of a pixel block for a w x h bitmap: h x (w + 2) + 4.
constexpr std::size_t gr_bitmap_block_size(unsigned w, unsigned h)
{
	return static_cast<std::size_t>(h) * (w + 2) + 4;
}

// Bitmaps (common/2d/bitmap.cpp).

// Set every header field, clear flags, average colours and the data, parent
// and texture pointers, then attach data as gr_set_bitmap_data does.
void gr_init_bitmap(grs_bitmap &bm, bm_mode mode, uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t bytesperline, const uint8_t *data);
// The same with a new zeroed block of gr_bitmap_block_size(w, h) bytes, owned
// by the bitmap (freed by gr_free_bitmap_data).
void gr_init_bitmap_alloc(grs_bitmap &bm, bm_mode mode, uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t bytesperline);
// Null the data, parent and texture pointers without freeing anything.
void gr_init_bitmap_data(grs_bitmap &bm);
// Free the bitmap's GL texture and point it at data; the old block is kept.
void gr_set_bitmap_data(grs_bitmap &bm, const uint8_t *data);
// Free the GL texture, then the block if there is one.
void gr_free_bitmap_data(grs_bitmap &bm);
// A new linear w x h bitmap with row size w and a new block.
grs_bitmap_ptr gr_create_bitmap(uint16_t w, uint16_t h);
// Make sub a view of the rectangle (x, y, w, h) of parent. Throws
// std::overflow_error "offset overflow" when the absolute position does not
// fit in 16 bits. The size is not clipped to the parent.
void gr_init_sub_bitmap(grs_bitmap &sub, grs_bitmap &parent, uint16_t x, uint16_t y, uint16_t w, uint16_t h);
grs_subbitmap_ptr gr_create_sub_bitmap(grs_bitmap &parent, uint16_t x, uint16_t y, uint16_t w, uint16_t h);

using gr_colormap_t = std::array<uint8_t, 256>;
using gr_color_counts_t = std::array<unsigned, 256>;
// For each entry of palette, the nearest colour of the current palette
// (gr_find_closest_color); the counts are cleared.
void build_colormap_good(const palette_array_t &palette, gr_colormap_t &colormap, gr_color_counts_t &counts);
// Replace each of n bytes by its colormap entry, counting the old values.
void decode_data(uint8_t *data, std::size_t n, const gr_colormap_t &colormap, gr_color_counts_t &counts);
// Convert a linear bitmap whose pixels index palette into indices of the
// current palette. transparent and super_transparent name the bitmap's
// see-through colours; values above 255 mean none.
void gr_remap_bitmap_good(grs_bitmap &bm, const palette_array_t &palette, unsigned transparent, unsigned super_transparent);
// Bounding box of the colour-255 pixels of a transparent bitmap. Without
// flag 0x01 the outputs are untouched; without such a pixel minx > maxx and
// miny > maxy.
void gr_bitblt_find_transparent_area(const grs_bitmap &bm, int &minx, int &miny, int &maxx, int &maxy);

// Canvases (common/2d/canvas.cpp).

grs_canvas_ptr gr_create_canvas(uint16_t w, uint16_t h);
grs_subcanvas_ptr gr_create_sub_canvas(grs_canvas &parent, uint16_t x, uint16_t y, uint16_t w, uint16_t h);
// Fade level 34, no font, colours 0, a bitmap at 0, 0 with row size w over
// pixels.
void gr_init_canvas(grs_canvas &canvas, uint8_t *pixels, bm_mode mode, uint16_t w, uint16_t h);
void gr_init_sub_canvas(grs_canvas &sub, grs_canvas &parent, uint16_t x, uint16_t y, uint16_t w, uint16_t h);
// The screen canvas becomes current.
void gr_set_default_canvas();
void gr_set_current_canvas(grs_canvas &canvas);
// The canvas pointed at, or the screen canvas for null.
void _gr_set_current_canvas(grs_canvas *canvas);
// Fill the current canvas with color.
void gr_clear_canvas(int color);
// Set the current canvas's fade level and the GL blending mode.
void gr_settransblend(int fade_level, uint8_t blend);

// The display (common/arch/ogl/gr.cpp).

// Capacity of the mode list of gr_list_modes.
constexpr std::size_t GR_MAX_MODES = 50;
using gr_mode_list_t = std::array<screen_mode, GR_MAX_MODES>;

// The mode that menus and the game ask for; 640 x 480 at first.
extern screen_mode Game_screen_mode;

// Non-zero when the display is (to be) full screen.
int gr_check_fullscreen();
// Switch between full screen and a window.
void gr_toggle_fullscreen();
// Fill modes with the full-screen modes SDL offers; returns how many.
int gr_list_modes(gr_mode_list_t &modes);
// Present the finished frame and clear the back buffer.
void gr_flip();
// Tear the display down (from the exit handler).
void gr_close();

} // namespace vkc
