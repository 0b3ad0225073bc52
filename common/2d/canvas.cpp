/*
 * Canvases: making them, the current canvas, clearing and the blending
 * mode.
 */
#include "gr-draw.h"
#include "gr.h"
#include "ogl_init.h"

namespace vkc
{

// Makes canvases and tracks the current one, which clearing and blending act on. A canvas joins a
// bitmap with text state: a new one has no font and no fading, while a sub-canvas shares its
// parent's pixels. grd_curcanv owns nothing, so it must be pointed elsewhere before its canvas is
// destroyed.
std::unique_ptr<grs_screen> grd_curscreen;
grs_canvas *grd_curcanv;

grs_main_canvas::~grs_main_canvas()
{
	gr_free_bitmap_data(cv_bitmap);
}

static void gr_reset_canvas_text(grs_canvas &canvas)
{
	canvas.cv_fade_level = GR_FADE_OFF;
	canvas.cv_font = nullptr;
	canvas.cv_font_fg_color = 0;
	canvas.cv_font_bg_color = 0;
}

grs_canvas_ptr gr_create_canvas(uint16_t w, uint16_t h)
{
	auto canvas = std::make_unique<grs_main_canvas>();
	gr_reset_canvas_text(*canvas);
	gr_init_bitmap_alloc(canvas->cv_bitmap, bm_mode::linear, 0, 0, w, h, w);
	return canvas;
}

void gr_init_sub_canvas(grs_canvas &sub, grs_canvas &parent, uint16_t x, uint16_t y, uint16_t w, uint16_t h)
{
	// The text state is copied once; later font or colour changes in the parent do not reach the
	// sub-canvas.
	sub.cv_font = parent.cv_font;
	sub.cv_font_fg_color = parent.cv_font_fg_color;
	sub.cv_font_bg_color = parent.cv_font_bg_color;
	sub.cv_fade_level = parent.cv_fade_level;
	gr_init_sub_bitmap(sub.cv_bitmap, parent.cv_bitmap, x, y, w, h);
}

grs_subcanvas_ptr gr_create_sub_canvas(grs_canvas &parent, uint16_t x, uint16_t y, uint16_t w, uint16_t h)
{
	auto sub = std::make_unique<grs_subcanvas>();
	gr_init_sub_canvas(*sub, parent, x, y, w, h);
	return sub;
}

void gr_init_canvas(grs_canvas &canvas, uint8_t *pixels, bm_mode mode, uint16_t w, uint16_t h)
{
	gr_reset_canvas_text(canvas);
	gr_init_bitmap(canvas.cv_bitmap, mode, 0, 0, w, h, w, pixels);
}

void gr_set_default_canvas()
{
	// Before a screen exists this leaves no current canvas, and gr_clear_canvas and
	// gr_settransblend need one.
	grd_curcanv = grd_curscreen ? &grd_curscreen->sc_canvas : nullptr;
}

void gr_set_current_canvas(grs_canvas &canvas)
{
	grd_curcanv = &canvas;
}

void _gr_set_current_canvas(grs_canvas *canvas)
{
	if (canvas)
		gr_set_current_canvas(*canvas);
	else
		gr_set_default_canvas();
}

void gr_clear_canvas(int color)
{
	const auto &bm = grd_curcanv->cv_bitmap;
	// The far corner is the last pixel: a width of 320 gives 319.
	gr_rect(0, 0, bm.bm_w - 1, bm.bm_h - 1, color);
}

void gr_settransblend(int fade_level, uint8_t blend)
{
	grd_curcanv->cv_fade_level = static_cast<uint32_t>(fade_level);
	ogl_set_blending(blend);
}

} // namespace vkc
