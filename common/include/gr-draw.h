/*
 * 2D drawing into the current canvas grd_curcanv: pixels, lines, filled
 * and outlined rectangles, bitmap blits, full-screen and scaled pictures.
 *
 * On the screen canvas (bm_mode::ogl) the work goes to the OpenGL drawing
 * calls (ogl-draw.h); on memory canvases (bm_mode::linear) palette indices
 * are written into the canvas's pixel block. Other bitmap types are neither
 * drawn nor read (reads give 0).
 *
 * Coordinates are canvas pixels from the top left. gr_uline, gr_line and
 * scale_bitmap take fix coordinates. The u-prefixed calls trust their
 * coordinates; the others clip to the canvas.
 */
#pragma once

#include "gr.h"
#include "maths.h"

#include <array>
#include <cstdint>

namespace vkc
{

struct grs_point
{
	fix x, y;
};

// Pixels.
void gr_upixel(int x, int y, int color);
// Draws only when x and y, compared as unsigned, lie inside the canvas.
void gr_pixel(int x, int y, int color);
// Store a pixel in bm (on the screen canvas when bm is an OpenGL bitmap),
// only inside it.
void gr_bm_pixel(grs_bitmap &bm, int x, int y, int color);
uint8_t gr_ugpixel(const grs_bitmap &bm, int x, int y);
// 0 outside the bitmap.
uint8_t gr_gpixel(const grs_bitmap &bm, int x, int y);

// Lines between fix end points, both end points drawn.
void gr_uline(fix x1, fix y1, fix x2, fix y2, int color);
void gr_line(fix x1, fix y1, fix x2, fix y2, int color);

// A clipped horizontal span of a memory canvas; below the canvas's no-fade
// level it darkens what is there through the fade table instead.
void gr_scanline(int x1, int x2, int y, int color);

// Filled rectangles and outlines, corners inclusive.
void gr_rect(int left, int top, int right, int bot, int color);
void gr_urect(int left, int top, int right, int bot, int color);
void gr_ubox(int left, int top, int right, int bot, int color);

// Blits.
void gr_bitmap(int x, int y, grs_bitmap &bm);
void gr_ubitmap(grs_bitmap &bm);
// A picture covering the whole current canvas.
void show_fullscr(grs_bitmap &bm);
// Nearest-neighbour scaling of a linear bitmap into another's pixel block.
void gr_bitmap_scale_to(const grs_bitmap &src, grs_bitmap &dst);

// Draw bm (linear or RLE) scaled into the rectangle from the first to the
// third corner of the current memory canvas (the second is not used);
// orientation bit 0 mirrors left-right, bit 1 top-bottom. Colour 255 is
// transparent.
void scale_bitmap(const grs_bitmap &bm, const std::array<grs_point, 3> &corners, int orientation);

// Run-length slice stretch of s + 1 source pixels over d + 1 destination
// pixels; colour 255 leaves the destination pixel as it is. With s of 1 or
// less nothing is stretched.
void rls_stretch_scanline_setup(int d, int s);
void rls_stretch_scanline(const uint8_t *source, uint8_t *dest);

} // namespace vkc
