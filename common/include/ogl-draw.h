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
#include "ogl-gl.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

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

// The unit circle of n points, point i at (cos(2 pi i / n), sin(2 pi i / n)),
// into va (rebuilt only when the count differs).
void circle_array_init(ogl_vertex_array &va, unsigned n);
// The 16-point circle of radius 2 around (cx, cy), for the reticle.
void circle_array_init_2(ogl_vertex_array &va, float cx, float cy);
// Draw n 2D points of an array in the given GL mode, with the vertex array
// enabled for the draw only.
void ogl_drawcircle(unsigned n, GLenum mode, const float *points);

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
// Quads of ogl_ubitmapm_cs in palette colour c (white for -1) gathered
// while they share one texture and drawn in one call when the texture
// changes and at flush: the text of a string in one draw.
class ogl_quad_batch
{
      public:
	ogl_quad_batch() = default;
	ogl_quad_batch(const ogl_quad_batch &) = delete;
	ogl_quad_batch &operator=(const ogl_quad_batch &) = delete;
	~ogl_quad_batch() { flush(); }
	void add(int x, int y, int dw, int dh, grs_bitmap &bm, int c, fix scale);
	void flush();

      private:
	ogl_texture *m_texture = nullptr;
	std::vector<GLfloat> m_vertices, m_colours, m_texcoords;
};
// The texture coordinates (s0, t0, s1, t1) that ogl_ubitmapm_cs draws bm
// with: a sub-bitmap gets its part of its root's texture. Needs the root's
// texture record (after ogl_bindbmtex).
std::array<float, 4> ogl_bitmap_texcoords(const grs_bitmap &bm);

// Circle outline and filled disk of the current canvas, centre and radius
// in fix pixels. Return 0.
int gr_ucircle(fix xc, fix yc, fix r, uint8_t c);
int gr_disk(fix xc, fix yc, fix r, uint8_t c);
// The point count of a circle or disk of radius r' pixels:
// 2 x (trunc(r' x pi / 19) + 5).
unsigned ogl_circle_points(fix r);

// Scale the sw x sh rectangle at (sx, sy) of src to dw x dh at (dx, dy) of
// the screen bitmap dest through a temporary texture; texfilt as the
// configured texture filtering. A source rectangle reaching beyond src is
// cut to it. Return 0; each call counts r_ubitbltc.
int ogl_ubitblt_i(unsigned dw, unsigned dh, unsigned dx, unsigned dy, unsigned sw, unsigned sh, unsigned sx, unsigned sy, const grs_bitmap &src, grs_bitmap &dest, unsigned texfilt);
// The unscaled form, without filtering.
int ogl_ubitblt(unsigned w, unsigned h, unsigned dx, unsigned dy, unsigned sx, unsigned sy, const grs_bitmap &src, grs_bitmap &dest);

// The targeting reticle at the centre of the current canvas, in palette
// colour color of ogl_pal with alpha 1 - alpha / 34: cross lit when cross
// is non-zero, primary indicators 0 to 2, secondary 0 to 4, size 270 + 20 x
// size_offs.
void ogl_draw_vertex_reticle(int cross, int primary, int secondary, int color, int alpha, int size_offs);

// Depth test on or off.
void ogl_toggle_depth_test(int enable);

} // namespace vkc
