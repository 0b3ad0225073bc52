/*
 * The targeting reticle, drawn from vertex tables in reticle units (y grows
 * upward) scaled around the centre of the current canvas: a cross, the
 * primary weapon indicators as triangle strips and the secondary weapon
 * indicators as small circles. What is ready is drawn in the full colour,
 * the rest in the dim colour (the full colour halved).
 */
#include "ogl-arrays.h"
#include "ogl-colours.h"
#include "ogl-draw.h"
#include "ogl_init.h"

#include <cmath>

namespace vkc
{

namespace
{

// Four line segments.
constexpr GLfloat cross_lva[16] = {
    -4,
    2,
    -2,
    0,
    -3,
    -4,
    -2,
    -3,
    4,
    2,
    2,
    0,
    3,
    -4,
    2,
    -3,
};
// The primary indicators, four strips of four points: inner left, outer
// left, inner right, outer right.
constexpr GLfloat primary_lva0[8] = {-5.5f, -5, -6.5f, -7.5f, -10, -7, -10, -8.7f};
constexpr GLfloat primary_lva1[8] = {-10, -7, -10, -8.7f, -15, -8.5f, -15, -9.5f};
constexpr GLfloat primary_lva2[8] = {5.5f, -5, 6.5f, -7.5f, 10, -7, 10, -8.7f};
constexpr GLfloat primary_lva3[8] = {10, -7, 10, -8.7f, 15, -8.5f, 15, -9.5f};
// Centres of the secondary indicators: left, right and lower.
constexpr GLfloat secondary_centres[3][2] = {{-10, -2}, {10, -2}, {0, -8}};

using rgba = std::array<GLfloat, 4>;

// Per-vertex colours of n vertices, each taken from the pattern.
template <std::size_t N>
std::array<GLfloat, N * 4> vertex_colours(const std::array<rgba, N> &pattern)
{
	std::array<GLfloat, N * 4> out;
	for (std::size_t i = 0; i < N; ++i)
		for (std::size_t k = 0; k < 4; ++k)
			out[i * 4 + k] = pattern[i][k];
	return out;
}

void draw_coloured(GLenum mode, const GLfloat *vertices, const GLfloat *colours, GLsizei n)
{
	const ogl_client_states arrays(GL_VERTEX_ARRAY, GL_COLOR_ARRAY);
	glVertexPointer(2, GL_FLOAT, 0, vertices);
	glColorPointer(4, GL_FLOAT, 0, colours);
	glDrawArrays(mode, 0, n);
}

void draw_secondary(unsigned which, const rgba &colour)
{
	auto &va = secondary_lva[which];
	if (!va.points)
		circle_array_init_2(va, secondary_centres[which][0], secondary_centres[which][1]);
	glColor4f(colour[0], colour[1], colour[2], colour[3]);
	ogl_drawcircle(va.count, GL_LINE_LOOP, va.points.get());
}

} // namespace

void ogl_draw_vertex_reticle(int cross, int primary, int secondary, int color, int alpha, int size_offs)
{
	const auto &pal_entry = (*ogl_pal)[static_cast<uint8_t>(color)];
	const rgba full = {
	    ogl_palette_component(pal_entry.r),
	    ogl_palette_component(pal_entry.g),
	    ogl_palette_component(pal_entry.b),
	    static_cast<GLfloat>(1.0 - alpha / 34.0),
	};
	const rgba dim = {full[0] * 0.5f, full[1] * 0.5f, full[2] * 0.5f, full[3] * 0.5f};

	const grs_canvas &cv = *grd_curcanv;
	glPushMatrix();
	glTranslatef((cv.cv_bitmap.bm_x + cv.cv_bitmap.bm_w / 2) / static_cast<float>(last_width), 1.0f - (cv.cv_bitmap.bm_y + cv.cv_bitmap.bm_h / 2) / static_cast<float>(last_height), 0);

	const double size = 270 + 20 * size_offs;
	const double aspect = grd_curscreen ? static_cast<double>(grd_curscreen->get_screen_width()) / grd_curscreen->get_screen_height() : 1.0;
	if (aspect >= 1)
	{
		const double sx = std::trunc(size / aspect);
		const GLfloat x = static_cast<GLfloat>(sx / 65536);
		glScalef(x, static_cast<GLfloat>(std::trunc(sx * aspect) / 65536), x);
	}
	else
	{
		const double t = std::trunc(size * aspect);
		const GLfloat yz = static_cast<GLfloat>(t / 65536);
		glScalef(static_cast<GLfloat>(std::trunc(t / aspect) / 65536), yz, yz);
	}

	glLineWidth(static_cast<GLfloat>(2 * linedotscale));
	ogl_texture_2d_disable();
	glDisable(GL_CULL_FACE);

	// Each segment of a lit cross runs from the dim colour to the full one.
	const rgba cross_end = cross ? full : dim;
	const auto cross_colours = vertex_colours<8>({dim, cross_end, dim, cross_end, dim, cross_end, dim, cross_end});
	draw_coloured(GL_LINES, cross_lva, cross_colours.data(), 8);

	const auto all_dim = vertex_colours<4>({dim, dim, dim, dim});
	const auto inner = primary >= 1 ? vertex_colours<4>({full, full, dim, dim}) : all_dim;
	const auto outer = primary == 2 ? vertex_colours<4>({dim, dim, full, full}) : all_dim;
	draw_coloured(GL_TRIANGLE_STRIP, primary_lva0, inner.data(), 4);
	draw_coloured(GL_TRIANGLE_STRIP, primary_lva1, outer.data(), 4);
	draw_coloured(GL_TRIANGLE_STRIP, primary_lva2, inner.data(), 4);
	draw_coloured(GL_TRIANGLE_STRIP, primary_lva3, outer.data(), 4);

	if (secondary <= 2)
	{
		draw_secondary(0, secondary == 1 ? full : dim);
		draw_secondary(1, secondary == 2 ? full : dim);
	}
	else
		draw_secondary(2, secondary == 4 ? full : dim);

	glPopMatrix();
	glLineWidth(static_cast<GLfloat>(linedotscale));
}

} // namespace vkc
