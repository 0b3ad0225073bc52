/*
 * OpenGL drawing of the 2D primitives on the screen canvas: the GL forms
 * that the bitmap and canvas layer (gr-draw.h) hands its work to when the
 * current canvas is the screen.
 *
 * Colours are palette indices of gr_current_pal; the current canvas's fade
 * level gives the alpha (1 - level / 33 below 34, else 1).
 */
#pragma once

#include "gr.h"
#include "maths.h"

#include <array>
#include <cstdint>
#include <memory>

namespace vkc
{

// Four RGBA corner colours, in vertex order, for 2D bitmap quads.
struct ogl_colors
{
	using array_type = std::array<float, 16>;
	static const array_type white;
};

// Whether GL_TEXTURE_2D is enabled: 1, 0, or -1 before the first change.
// Texturing is switched only through these two calls, which call GL only
// when the record says the state differs.
extern int GL_TEXTURE_2D_enabled;
void ogl_texture_2d_enable();
void ogl_texture_2d_disable();

// Render counters, reset by ogl_start_frame: flat polygons, textured
// polygons, sprites and scaled blits.
extern int r_polyc, r_tpolyc, r_bitmapc, r_ubitbltc;

// Unit-circle vertex arrays (x, y pairs), built on first use and freed with
// the texture list (ogl_smash_texture_list_internal): the sphere's 20
// points, the circle outline's and the disk's (with the point count of the
// call that built them) and the reticle's three secondary circles.
struct ogl_vertex_array
{
	std::unique_ptr<float[]> points;
	unsigned count = 0;
};
extern ogl_vertex_array sphere_va, circle_va, disk_va;
extern std::array<ogl_vertex_array, 3> secondary_lva;
void ogl_free_cached_vertex_arrays();

// One pixel of canvas at (x, y) in colour c.
void ogl_upixelc(const grs_canvas &canvas, unsigned x, unsigned y, unsigned c);
// The palette index closest to the screen pixel (x, y) of bitmap.
uint8_t ogl_ugpixel(const grs_bitmap &bitmap, unsigned x, unsigned y);
// Filled rectangle, both corners inclusive.
void ogl_urect(int left, int top, int right, int bot, int c);
// Line from (left, top) to (right, bot).
void ogl_ulinec(int left, int top, int right, int bot, int c);
// Textured quad of bm at (x, y) of the current canvas; dw or dh negative
// means the canvas's width or height, 0 the bitmap's own.
int ogl_ubitmapm_cs(int x, int y, int dw, int dh, grs_bitmap &bm, const ogl_colors::array_type &colours, fix scale);
// The same with every corner in palette colour c, or white for c = -1.
int ogl_ubitmapm_cs(int x, int y, int dw, int dh, grs_bitmap &bm, int c, fix scale);

} // namespace vkc
