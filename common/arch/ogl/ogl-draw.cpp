/*
 * OpenGL drawing of the 2D primitives on the screen canvas: pixels, their
 * read-back, filled rectangles, lines, circles and disks, bitmap quads and
 * scaled blits through a temporary texture.
 *
 * Positions are mapped into the orthographic 0..1 box of the 2D drawing
 * model: a pixel (x, y) of a canvas goes to ((bm_x + x) / last_width,
 * 1 - (bm_y + y) / last_height). Every primitive is one glDrawArrays call
 * on small client arrays that are enabled for that call only.
 */
#include "ogl-draw.h"
#include "cgamecfg.h"
#include "ogl-arrays.h"
#include "ogl-colours.h"
#include "ogl-backend.h"
#include "ogl_init.h"
#include "palette.h"
#include "rle.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vkc
{

const ogl_colors::array_type ogl_colors::white = {
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
};

int GL_TEXTURE_2D_enabled = -1;
int r_polyc, r_tpolyc, r_bitmapc, r_ubitbltc;
ogl_vertex_array sphere_va, circle_va, disk_va;
std::array<ogl_vertex_array, 3> secondary_lva;

namespace
{

// The four components of colour c of pal with the given alpha, n times.
template <std::size_t N>
std::array<float, N * 4> repeated_colour(const palette_array_t &pal, unsigned c, float alpha)
{
	const auto &rgb = pal[static_cast<uint8_t>(c)];
	std::array<float, N * 4> out;
	for (std::size_t i = 0; i < N; ++i)
	{
		out[i * 4 + 0] = ogl_palette_component(rgb.r);
		out[i * 4 + 1] = ogl_palette_component(rgb.g);
		out[i * 4 + 2] = ogl_palette_component(rgb.b);
		out[i * 4 + 3] = alpha;
	}
	return out;
}

float screen_x(const grs_canvas &cv, float x)
{
	return (cv.cv_bitmap.bm_x + x) / static_cast<float>(last_width);
}

float screen_y(const grs_canvas &cv, float y)
{
	return 1.0f - (cv.cv_bitmap.bm_y + y) / static_cast<float>(last_height);
}

void draw_circle_or_disk(fix xc, fix yc, fix r, uint8_t c, ogl_vertex_array &va, GLenum mode)
{
	const grs_canvas &cv = *grd_curcanv;
	ogl_texture_2d_disable();
	const auto &rgb = gr_current_pal[c];
	glColor4f(ogl_palette_component(rgb.r), ogl_palette_component(rgb.g), ogl_palette_component(rgb.b), ogl_fade_alpha(cv));
	glPushMatrix();
	const float rs = static_cast<float>(r / 65536.0);
	glTranslatef(screen_x(cv, static_cast<float>(xc / 65536.0 + 0.5)), screen_y(cv, static_cast<float>(yc / 65536.0 + 0.5)), 0);
	glScalef(rs / static_cast<float>(last_width), rs / static_cast<float>(last_height), 1);
	circle_array_init(va, ogl_circle_points(r));
	ogl_drawcircle(va.count, mode, va.points.get());
	glPopMatrix();
}

} // namespace

void ogl_free_cached_vertex_arrays()
{
	for (auto *va : {&sphere_va, &circle_va, &disk_va, &secondary_lva[0], &secondary_lva[1], &secondary_lva[2]})
	{
		va->points.reset();
		va->count = 0;
	}
}

void ogl_texture_2d_enable()
{
	if (GL_TEXTURE_2D_enabled != 1)
	{
		glEnable(GL_TEXTURE_2D);
		GL_TEXTURE_2D_enabled = 1;
	}
}

void ogl_texture_2d_disable()
{
	if (GL_TEXTURE_2D_enabled != 0)
	{
		glDisable(GL_TEXTURE_2D);
		GL_TEXTURE_2D_enabled = 0;
	}
}

void circle_array_init(ogl_vertex_array &va, unsigned n)
{
	if (va.points && va.count == n)
		return;
	va.points = std::make_unique<float[]>(static_cast<std::size_t>(n) * 2);
	va.count = n;
	for (unsigned i = 0; i < n; ++i)
	{
		const double a = 2 * std::numbers::pi * i / n;
		va.points[i * 2] = static_cast<float>(std::cos(a));
		va.points[i * 2 + 1] = static_cast<float>(std::sin(a));
	}
}

void circle_array_init_2(ogl_vertex_array &va, float cx, float cy)
{
	constexpr unsigned n = 16;
	va.points = std::make_unique<float[]>(n * 2);
	va.count = n;
	for (unsigned i = 0; i < n; ++i)
	{
		const double a = 2 * std::numbers::pi * i / n;
		va.points[i * 2] = static_cast<float>(2 * std::cos(a) + cx);
		va.points[i * 2 + 1] = static_cast<float>(2 * std::sin(a) + cy);
	}
}

void ogl_drawcircle(unsigned n, GLenum mode, const float *points)
{
	const ogl_client_states arrays(GL_VERTEX_ARRAY);
	glVertexPointer(2, GL_FLOAT, 0, points);
	glDrawArrays(mode, 0, static_cast<GLsizei>(n));
}

void ogl_upixelc(const grs_canvas &canvas, unsigned x, unsigned y, unsigned c)
{
	// The point sits on the pixel's centre: on its corner it would fall on
	// a pixel boundary, and which of four pixels it lit would be left to
	// the rasteriser.
	const GLfloat vertex[2] = {screen_x(canvas, x + 0.5f), screen_y(canvas, y + 0.5f)};
	const auto colour = repeated_colour<1>(gr_current_pal, c, 1.0f);
	ogl_texture_2d_disable();
	glPointSize(static_cast<GLfloat>(linedotscale));
	const ogl_client_states arrays(GL_VERTEX_ARRAY, GL_COLOR_ARRAY);
	glVertexPointer(2, GL_FLOAT, 0, vertex);
	glColorPointer(4, GL_FLOAT, 0, colour.data());
	glDrawArrays(GL_POINTS, 0, 1);
}

uint8_t ogl_ugpixel(const grs_bitmap &bitmap, unsigned x, unsigned y)
{
	if (!grd_curscreen)
		return 0;
	const unsigned sw = grd_curscreen->get_screen_width(), sh = grd_curscreen->get_screen_height();
	const unsigned px = x + bitmap.bm_x, py = y + bitmap.bm_y;
	// A pixel outside the screen is not read: it has no colour to find.
	if (px >= sw || py >= sh)
		return 0;
	ogl_backend_select_read_buffer();
	GLubyte rgba[4] = {};
	// GL counts rows from the bottom: the top row y is row height - 1 - y.
	glReadPixels(static_cast<GLint>(px), static_cast<GLint>(sh - 1 - py), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
	return static_cast<uint8_t>(gr_find_closest_color(rgba[0] >> 2, rgba[1] >> 2, rgba[2] >> 2));
}

void ogl_urect(int left, int top, int right, int bot, int c)
{
	const grs_canvas &cv = *grd_curcanv;
	const float x0 = screen_x(cv, static_cast<float>(left)), y0 = screen_y(cv, static_cast<float>(top));
	const float x1 = screen_x(cv, static_cast<float>(right + 1)), y1 = screen_y(cv, static_cast<float>(bot + 1));
	const GLfloat vertices[8] = {x0, y0, x0, y1, x1, y1, x1, y0};
	const auto colours = repeated_colour<4>(gr_current_pal, static_cast<unsigned>(c), ogl_fade_alpha(cv));
	ogl_texture_2d_disable();
	const ogl_client_states arrays(GL_VERTEX_ARRAY, GL_COLOR_ARRAY);
	glVertexPointer(2, GL_FLOAT, 0, vertices);
	glColorPointer(4, GL_FLOAT, 0, colours.data());
	glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
}

void ogl_ulinec(int left, int top, int right, int bot, int c)
{
	const grs_canvas &cv = *grd_curcanv;
	const GLfloat vertices[4] = {
	    screen_x(cv, static_cast<float>(left)),
	    screen_y(cv, top + 0.5f),
	    screen_x(cv, static_cast<float>(right)),
	    screen_y(cv, bot + 0.5f),
	};
	const auto colours = repeated_colour<2>(gr_current_pal, static_cast<unsigned>(c), ogl_fade_alpha(cv));
	ogl_texture_2d_disable();
	const ogl_client_states arrays(GL_VERTEX_ARRAY, GL_COLOR_ARRAY);
	glVertexPointer(2, GL_FLOAT, 0, vertices);
	glColorPointer(4, GL_FLOAT, 0, colours.data());
	glDrawArrays(GL_LINES, 0, 2);
}

unsigned ogl_circle_points(fix r)
{
	const double rs = r / 65536.0;
	return 2 * (static_cast<unsigned>(std::trunc(rs * std::numbers::pi / 19)) + 5);
}

int gr_ucircle(fix xc, fix yc, fix r, uint8_t c)
{
	draw_circle_or_disk(xc, yc, r, c, circle_va, GL_LINE_LOOP);
	return 0;
}

int gr_disk(fix xc, fix yc, fix r, uint8_t c)
{
	draw_circle_or_disk(xc, yc, r, c, disk_va, GL_TRIANGLE_FAN);
	return 0;
}

std::array<float, 4> ogl_bitmap_texcoords(const grs_bitmap &bm)
{
	const ogl_texture *const t = ogl_bitmap_texture(bm);
	if (!t || !t->tw || !t->th)
		return {0, 0, 0, 0};
	const auto span = [](unsigned pos, unsigned size, int image, int texture, float whole)
	{
		if (pos == 0)
			return std::array<float, 2>{0.0f, static_cast<int>(size) != image ? static_cast<float>(size) / static_cast<float>(texture) : whole};
		return std::array<float, 2>{static_cast<float>(pos) / static_cast<float>(texture), static_cast<float>(pos + size) / static_cast<float>(texture)};
	};
	const auto s = span(bm.bm_x, bm.bm_w, t->w, t->tw, t->u);
	const auto v = span(bm.bm_y, bm.bm_h, t->h, t->th, t->v);
	return {s[0], v[0], s[1], v[1]};
}

namespace
{

// The corners of the quad ogl_ubitmapm_cs draws: positions (x, y) and
// texture coordinates (s, t) from the top left clockwise.
struct bitmap_quad
{
	std::array<GLfloat, 8> vertices, texcoords;
};

bitmap_quad quad_of(int x, int y, int dw, int dh, const grs_bitmap &bm, fix scale)
{
	const grs_canvas &cv = *grd_curcanv;
	if (dw < 0)
		dw = cv.cv_bitmap.bm_w;
	else if (dw == 0)
		dw = bm.bm_w;
	if (dh < 0)
		dh = cv.cv_bitmap.bm_h;
	else if (dh == 0)
		dh = bm.bm_h;
	const int x0 = cv.cv_bitmap.bm_x + x, y0 = cv.cv_bitmap.bm_y + y;
	const int x1 = x0 + dw, y1 = y0 + dh;
	const float s = static_cast<float>(scale) / 65536.0f;
	const float w = static_cast<float>(last_width) * s, h = static_cast<float>(last_height) * s;
	const float X0 = x0 / w, X1 = x1 / w, Y0 = 1.0f - y0 / h, Y1 = 1.0f - y1 / h;
	const auto tc = ogl_bitmap_texcoords(bm);
	return {{X0, Y0, X1, Y0, X1, Y1, X0, Y1}, {tc[0], tc[1], tc[2], tc[1], tc[2], tc[3], tc[0], tc[3]}};
}

// Bind bm's texture for a quad, clamped at its edges; its record.
ogl_texture &bind_quad_texture(grs_bitmap &bm)
{
	ogl_texture_2d_enable();
	ogl_bindbmtex(bm, false);
	ogl_texture &t = *ogl_bitmap_texture(bm);
	ogl_texwrap(t, GL_CLAMP_TO_EDGE);
	return t;
}

} // namespace

int ogl_ubitmapm_cs(int x, int y, int dw, int dh, grs_bitmap &bm, const ogl_colors::array_type &colours, fix scale)
{
	const ogl_texture &t = bind_quad_texture(bm);
	const bitmap_quad q = quad_of(x, y, dw, dh, bm, scale);
	// A texture without alpha (every texel opaque) drawn in white: blending
	// and the colour array change none of its pixels, so it goes without
	// them.
	if (&colours == &ogl_colors::white && t.handle && t.format == GL_RGB)
	{
		const bool blend = glIsEnabled(GL_BLEND);
		if (blend)
			glDisable(GL_BLEND);
		glColor4f(1, 1, 1, 1);
		{
			const ogl_client_states arrays(GL_VERTEX_ARRAY, GL_TEXTURE_COORD_ARRAY);
			glVertexPointer(2, GL_FLOAT, 0, q.vertices.data());
			glTexCoordPointer(2, GL_FLOAT, 0, q.texcoords.data());
			glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
		}
		if (blend)
			glEnable(GL_BLEND);
		return 0;
	}
	const ogl_client_states arrays(GL_VERTEX_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY);
	glVertexPointer(2, GL_FLOAT, 0, q.vertices.data());
	glColorPointer(4, GL_FLOAT, 0, colours.data());
	glTexCoordPointer(2, GL_FLOAT, 0, q.texcoords.data());
	glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
	return 0;
}

void ogl_quad_batch::add(int x, int y, int dw, int dh, grs_bitmap &bm, int c, fix scale)
{
	ogl_loadbmtexture_f(bm, CGameCfg.TexFilt, CGameCfg.TexAnisotropy, false);
	ogl_texture *const t = ogl_bitmap_texture(bm);
	if (t != m_texture || !m_texture)
	{
		flush();
		bind_quad_texture(bm);
		m_texture = t;
	}
	else
		++t->numrend;
	const bitmap_quad q = quad_of(x, y, dw, dh, bm, scale);
	const auto colour = c < 0 ? ogl_colors::white : repeated_colour<4>(gr_current_pal, static_cast<unsigned>(c), 1.0f);
	// The fan's two triangles (0, 1, 2) and (0, 2, 3).
	for (const unsigned k : {0u, 1u, 2u, 0u, 2u, 3u})
	{
		m_vertices.insert(m_vertices.end(), {q.vertices[2 * k], q.vertices[2 * k + 1]});
		m_texcoords.insert(m_texcoords.end(), {q.texcoords[2 * k], q.texcoords[2 * k + 1]});
		m_colours.insert(m_colours.end(), colour.begin() + 4 * k, colour.begin() + 4 * k + 4);
	}
}

void ogl_quad_batch::flush()
{
	if (!m_vertices.empty())
	{
		const ogl_client_states arrays(GL_VERTEX_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY);
		glVertexPointer(2, GL_FLOAT, 0, m_vertices.data());
		glColorPointer(4, GL_FLOAT, 0, m_colours.data());
		glTexCoordPointer(2, GL_FLOAT, 0, m_texcoords.data());
		glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(m_vertices.size() / 2));
	}
	m_vertices.clear();
	m_colours.clear();
	m_texcoords.clear();
	m_texture = nullptr;
}

int ogl_ubitmapm_cs(int x, int y, int dw, int dh, grs_bitmap &bm, int c, fix scale)
{
	if (c < 0)
		return ogl_ubitmapm_cs(x, y, dw, dh, bm, ogl_colors::white, scale);
	return ogl_ubitmapm_cs(x, y, dw, dh, bm, repeated_colour<4>(gr_current_pal, static_cast<unsigned>(c), 1.0f), scale);
}

int ogl_ubitblt_i(unsigned dw, unsigned dh, unsigned dx, unsigned dy, unsigned sw, unsigned sh, unsigned sx, unsigned sy, const grs_bitmap &src, grs_bitmap &dest, unsigned texfilt)
{
	++r_ubitbltc;
	// The texture is read from the source rectangle only: a rectangle that
	// reaches beyond the source is cut to it, so that the upload never
	// reads outside the pixel block.
	if (sx >= src.bm_w || sy >= src.bm_h || !src.bm_data)
		return 0;
	sw = std::min<unsigned>(sw, src.bm_w - sx);
	sh = std::min<unsigned>(sh, src.bm_h - sy);
	if (!sw || !sh || !dw || !dh)
		return 0;
	// The upload converts palette indices: an RLE source is read from its
	// expanded copy.
	const grs_bitmap &pixels = src.get_flag_mask(BM_FLAG_RLE) ? _rle_expand_texture(src) : src;
	ogl_texture_2d_enable();

	ogl_texture tex;
	// An RGBA texture in either renderer.
	ogl_init_texture(tex, static_cast<int>(sw), static_cast<int>(sh), OGL_FLAG_ALPHA);
	tex.lw = pixels.bm_rowsize;
	tex.prio = 0;

	ogl_pal = &gr_current_pal;
	ogl_loadtexture(pixels.bm_data, static_cast<int>(sx), static_cast<int>(sy), tex, pixels.bm_flags, 0, static_cast<int>(texfilt), false, false);
	ogl_pal = &gr_palette;

	glBindTexture(GL_TEXTURE_2D, tex.handle);
	ogl_texwrap(tex, GL_CLAMP_TO_EDGE);
	const float X0 = (dx + dest.bm_x) / static_cast<float>(last_width);
	const float X1 = X0 + dw / static_cast<float>(last_width);
	const float Y0 = 1.0f - (dy + dest.bm_y) / static_cast<float>(last_height);
	const float Y1 = Y0 - dh / static_cast<float>(last_height);
	const GLfloat vertices[8] = {X0, Y0, X1, Y0, X1, Y1, X0, Y1};
	const GLfloat texcoords[8] = {0, 0, tex.u, 0, tex.u, tex.v, 0, tex.v};
	{
		const ogl_client_states arrays(GL_VERTEX_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY);
		glVertexPointer(2, GL_FLOAT, 0, vertices);
		glColorPointer(4, GL_FLOAT, 0, ogl_colors::white.data());
		glTexCoordPointer(2, GL_FLOAT, 0, texcoords);
		glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
	}
	if (tex.handle)
		ogl_freetexture(tex);
	return 0;
}

int ogl_ubitblt(unsigned w, unsigned h, unsigned dx, unsigned dy, unsigned sx, unsigned sy, const grs_bitmap &src, grs_bitmap &dest)
{
	return ogl_ubitblt_i(w, h, dx, dy, w, h, sx, sy, src, dest, 0);
}

void ogl_toggle_depth_test(int enable)
{
	if (enable)
		glEnable(GL_DEPTH_TEST);
	else
		glDisable(GL_DEPTH_TEST);
}

} // namespace vkc
