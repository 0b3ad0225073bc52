/*
 * Bitmaps, canvases and the screen: the header types every picture and
 * every drawing call shares. Pixels are 8-bit palette indices.
 *
 * The operations on these types live in common/2d/bitmap.cpp and
 * common/2d/canvas.cpp.
 */
#pragma once

#include "fwd-gr.h"

#include <array>
#include <cstdint>
#include <memory>

namespace vkc {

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
	grs_bitmap *bm_parent; // the bitmap whose pixels a sub-bitmap views, else null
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
	const grs_font *cv_font;     // the current font, null at first
	int16_t cv_font_fg_color;    // -1 means transparent
	int16_t cv_font_bg_color;    // -1 means transparent
	uint32_t cv_fade_level;      // 0 to 33 darken through the fade table, 34 (GR_FADE_OFF) no fade
};

constexpr uint32_t GR_FADE_LEVELS = 34;
constexpr uint32_t GR_FADE_OFF = GR_FADE_LEVELS;

// A canvas that owns its bitmap's block.
struct grs_main_canvas : grs_canvas
{
	grs_main_canvas() = default;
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

} // namespace vkc
