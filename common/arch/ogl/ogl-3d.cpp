/*
 * OpenGL drawing of the 3D pipeline: the per-frame 3D state and its return
 * to 2D, and the primitives drawn from rotated points (lines, spheres, flat
 * and textured polygons, overlays, sprites).
 *
 * A view-space point (x, y, z in fix) goes to GL as (x, y, -z) / 65536: the
 * square 90-degree frustum of the frame then matches the view pyramid
 * |x| <= z, |y| <= z of the clip codes, and GL clips what lies outside it.
 * Polygons that face the viewer run clockwise on the screen; the frame
 * culls the front (counter-clockwise) faces, that is the ones turned away.
 */
#include "3d.h"
#include "ogl-arrays.h"
#include "ogl-colours.h"
#include "ogl-backend.h"
#include "ogl-draw.h"
#include "ogl_init.h"
#include "palette.h"

#include <array>
#include <cmath>
#include <memory>
#include <numbers>

namespace vkc
{

namespace
{

// Vertices of the sphere's unit circle.
constexpr unsigned SPHERE_POINTS = 20;

float fix_to_float(fix f)
{
	return static_cast<float>(f) / 65536.0f;
}

// The fade alpha of the current canvas.
float fade_alpha()
{
	return ogl_fade_alpha(*grd_curcanv);
}

// Palette entry c as 0..1 components.
void palette_colour(const palette_array_t &pal, uint8_t c, float &r, float &g, float &b)
{
	r = ogl_palette_component(pal[c].r);
	g = ogl_palette_component(pal[c].g);
	b = ogl_palette_component(pal[c].b);
}

// One attribute array of a primitive, k floats a corner: the corners of
// a polygon of the mine or of a model fit in place, larger ones go to the
// heap.
template <unsigned k>
class corner_array
{
	static constexpr unsigned in_place = 32;
	std::array<GLfloat, in_place * k> m_place;
	std::unique_ptr<GLfloat[]> m_heap;

      public:
	explicit corner_array(unsigned nv)
	{
		if (nv > in_place)
			m_heap = std::make_unique<GLfloat[]>(std::size_t{nv} * k);
	}
	corner_array(const corner_array &) = delete;
	corner_array &operator=(const corner_array &) = delete;
	GLfloat *data() { return m_heap ? m_heap.get() : m_place.data(); }
	const GLfloat *data() const { return m_heap ? m_heap.get() : m_place.data(); }
};

using positions = corner_array<3>;
using colours = corner_array<4>;
using tex_coords = corner_array<2>;

// The fill functions write through the array's pointer, taken once, so
// that the loops do not ask at every float where the corners live.

// Positions of nv rotated points by the 3D convention.
void vertex_positions(positions &a, unsigned nv, const g3s_point *const *pointlist)
{
	GLfloat *const v = a.data();
	for (unsigned i = 0; i < nv; ++i)
	{
		const vms_vector &p = pointlist[i]->p3_vec;
		v[i * 3 + 0] = fix_to_float(p.x);
		v[i * 3 + 1] = fix_to_float(p.y);
		v[i * 3 + 2] = -fix_to_float(p.z);
	}
}

// nv copies of one RGBA colour.
void uniform_colours(colours &array, unsigned nv, float r, float g, float b, float a)
{
	GLfloat *const c = array.data();
	for (unsigned i = 0; i < nv; ++i)
	{
		c[i * 4 + 0] = r;
		c[i * 4 + 1] = g;
		c[i * 4 + 2] = b;
		c[i * 4 + 3] = a;
	}
}

// The corner colours of a textured pass: white for a bitmap drawn at full
// brightness, else each corner's coloured light; the given alpha.
void lit_colours(colours &array, unsigned nv, const g3s_lrgb *light_rgb, const grs_bitmap &bm, float alpha)
{
	if (bm.bm_flags & BM_FLAG_NO_LIGHTING)
	{
		uniform_colours(array, nv, 1, 1, 1, alpha);
		return;
	}
	GLfloat *const c = array.data();
	for (unsigned i = 0; i < nv; ++i)
	{
		c[i * 4 + 0] = fix_to_float(light_rgb[i].r);
		c[i * 4 + 1] = fix_to_float(light_rgb[i].g);
		c[i * 4 + 2] = fix_to_float(light_rgb[i].b);
		c[i * 4 + 3] = alpha;
	}
}

// Texture coordinates of nv corners turned by orient quarter turns.
void texture_coords(tex_coords &array, unsigned nv, const g3s_uvl *uvl_list, int orient)
{
	GLfloat *const t = array.data();
	for (unsigned i = 0; i < nv; ++i)
	{
		const float u = fix_to_float(uvl_list[i].u);
		const float v = fix_to_float(uvl_list[i].v);
		float s = u, r = v;
		switch (orient)
		{
		case 1:
			s = 1.0f - v;
			r = u;
			break;
		case 2:
			s = 1.0f - u;
			r = 1.0f - v;
			break;
		case 3:
			s = v;
			r = 1.0f - u;
			break;
		default:
			break;
		}
		t[i * 2 + 0] = s;
		t[i * 2 + 1] = r;
	}
}

// Bind bm's texture (uploading it on first use) with texturing on and the
// given wrap mode.
void bind_texture(grs_bitmap &bm, bool edgepad, int wrap)
{
	ogl_texture_2d_enable();
	ogl_bindbmtex(bm, edgepad);
	if (ogl_texture *const t = ogl_bitmap_texture(bm))
		ogl_texwrap(*t, wrap);
}

// The sphere's unit circle, built on first use.
const ogl_vertex_array &sphere_circle()
{
	if (!sphere_va.points || sphere_va.count != SPHERE_POINTS)
	{
		sphere_va.points = std::make_unique<float[]>(SPHERE_POINTS * 2);
		for (unsigned i = 0; i < SPHERE_POINTS; ++i)
		{
			const double a = 2.0 * std::numbers::pi * i / SPHERE_POINTS;
			sphere_va.points[i * 2 + 0] = static_cast<float>(std::cos(a));
			sphere_va.points[i * 2 + 1] = static_cast<float>(std::sin(a));
		}
		sphere_va.count = SPHERE_POINTS;
	}
	return sphere_va;
}

} // namespace

void ogl_start_frame()
{
	r_polyc = r_tpolyc = r_bitmapc = r_ubitbltc = 0;
	const grs_canvas &canvas = *grd_curcanv;
	if (static_cast<unsigned>(Canvas_width) != last_width || static_cast<unsigned>(Canvas_height) != last_height)
	{
		last_width = static_cast<unsigned>(Canvas_width);
		last_height = static_cast<unsigned>(Canvas_height);
		const int screen_h = grd_curscreen ? grd_curscreen->get_screen_height() : Canvas_height;
		glViewport(canvas.cv_bitmap.bm_x, screen_h - canvas.cv_bitmap.bm_y - Canvas_height, Canvas_width, Canvas_height);
	}
	glClearColor(0, 0, 0, 0);
	glLineWidth(static_cast<GLfloat>(linedotscale));
	glEnable(GL_BLEND);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	glEnable(GL_ALPHA_TEST);
	glAlphaFunc(GL_GEQUAL, 0.02f);
	glEnable(GL_DEPTH_TEST);
	glDepthFunc(GL_LEQUAL);
	glClear(GL_DEPTH_BUFFER_BIT);
	glEnable(GL_CULL_FACE);
	glCullFace(GL_FRONT);
	glShadeModel(GL_SMOOTH);
	glMatrixMode(GL_PROJECTION);
	glLoadIdentity();
	ogl_backend_perspective();
}

void ogl_end_frame()
{
	if (grd_curscreen)
	{
		const unsigned w = grd_curscreen->get_screen_width();
		const unsigned h = grd_curscreen->get_screen_height();
		if (w != last_width || h != last_height)
		{
			last_width = w;
			last_height = h;
			glViewport(0, grd_curscreen->sc_canvas.cv_bitmap.bm_h - static_cast<int>(h), static_cast<GLsizei>(w), static_cast<GLsizei>(h));
		}
	}
	glMatrixMode(GL_PROJECTION);
	glLoadIdentity();
	ogl_backend_ortho();
	glMatrixMode(GL_MODELVIEW);
	glLoadIdentity();
	glDisable(GL_CULL_FACE);
	glDisable(GL_DEPTH_TEST);
}

void g3_draw_line(const g3s_point &p0, const g3s_point &p1, uint8_t c)
{
	ogl_texture_2d_disable();
	const g3s_point *const points[2] = {&p0, &p1};
	positions v(2);
	vertex_positions(v, 2, points);
	float r, g, b;
	palette_colour(*ogl_pal, c, r, g, b);
	colours col(2);
	uniform_colours(col, 2, r, g, b, 1.0f);
	const ogl_client_states cs(GL_VERTEX_ARRAY, GL_COLOR_ARRAY);
	glVertexPointer(3, GL_FLOAT, 0, v.data());
	glColorPointer(4, GL_FLOAT, 0, col.data());
	glDrawArrays(GL_LINES, 0, 2);
}

void g3_draw_sphere(g3s_point &pnt, fix rad, uint8_t c)
{
	const ogl_vertex_array &circle = sphere_circle();
	float r, g, b;
	palette_colour(gr_current_pal, c, r, g, b);
	colours col(SPHERE_POINTS);
	uniform_colours(col, SPHERE_POINTS, r, g, b, 1.0f);
	ogl_texture_2d_disable();
	glDisable(GL_CULL_FACE);
	glPushMatrix();
	glTranslatef(fix_to_float(pnt.p3_vec.x), fix_to_float(pnt.p3_vec.y), -fix_to_float(pnt.p3_vec.z));
	const double a = static_cast<double>(grd_curcanv->cv_bitmap.bm_w) / grd_curcanv->cv_bitmap.bm_h;
	if (a >= 1)
	{
		const double sx = std::trunc(rad / a);
		const double sy = std::trunc(a * sx);
		glScalef(static_cast<float>(sx / 65536), static_cast<float>(sy / 65536), static_cast<float>(sx / 65536));
	}
	else
	{
		const double t = std::trunc(rad * a);
		const double sx = std::trunc(t / a);
		glScalef(static_cast<float>(sx / 65536), static_cast<float>(t / 65536), static_cast<float>(t / 65536));
	}
	{
		const ogl_client_states cs(GL_VERTEX_ARRAY, GL_COLOR_ARRAY);
		glVertexPointer(2, GL_FLOAT, 0, circle.points.get());
		glColorPointer(4, GL_FLOAT, 0, col.data());
		glDrawArrays(GL_TRIANGLE_FAN, 0, SPHERE_POINTS);
	}
	glPopMatrix();
}

void _g3_draw_poly(unsigned nv, const g3s_point *const *pointlist, uint8_t c)
{
	++r_polyc;
	ogl_texture_2d_disable();
	positions v(nv);
	vertex_positions(v, nv, pointlist);
	float r, g, b;
	palette_colour(*ogl_pal, c, r, g, b);
	colours col(nv);
	uniform_colours(col, nv, r, g, b, fade_alpha());
	const ogl_client_states cs(GL_VERTEX_ARRAY, GL_COLOR_ARRAY);
	glVertexPointer(3, GL_FLOAT, 0, v.data());
	glColorPointer(4, GL_FLOAT, 0, col.data());
	glDrawArrays(GL_TRIANGLE_FAN, 0, static_cast<GLsizei>(nv));
}

void _g3_draw_tmap(unsigned nv, const g3s_point *const *pointlist, const g3s_uvl *uvl_list, const g3s_lrgb *light_rgb, grs_bitmap &bm)
{
	positions v(nv);
	vertex_positions(v, nv, pointlist);
	switch (tmap_drawer_ptr.kind)
	{
	case tmap_drawer_constant::polygon:
	{
		tex_coords tc(nv);
		texture_coords(tc, nv, uvl_list, 0);
		bind_texture(bm, false, GL_REPEAT);
		++r_tpolyc;
		colours col(nv);
		lit_colours(col, nv, light_rgb, bm, fade_alpha());
		const ogl_client_states cs(GL_VERTEX_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY);
		glVertexPointer(3, GL_FLOAT, 0, v.data());
		glColorPointer(4, GL_FLOAT, 0, col.data());
		glTexCoordPointer(2, GL_FLOAT, 0, tc.data());
		glDrawArrays(GL_TRIANGLE_FAN, 0, static_cast<GLsizei>(nv));
		break;
	}
	case tmap_drawer_constant::flat:
	{
		// Cloaked objects: black, with the fade level (0 to 28) over 32
		// as the transparency.
		ogl_texture_2d_disable();
		const float alpha = 1.0f - static_cast<float>(grd_curcanv->cv_fade_level) / 32.0f;
		colours col(nv);
		uniform_colours(col, nv, 0, 0, 0, alpha);
		const ogl_client_states cs(GL_VERTEX_ARRAY, GL_COLOR_ARRAY);
		glVertexPointer(3, GL_FLOAT, 0, v.data());
		glColorPointer(4, GL_FLOAT, 0, col.data());
		glDrawArrays(GL_TRIANGLE_FAN, 0, static_cast<GLsizei>(nv));
		break;
	}
	default:
		break;
	}
}

void _g3_draw_tmap_2(unsigned nv, const g3s_point *const *pointlist, const g3s_uvl *uvl_list, const g3s_lrgb *light_rgb, grs_bitmap *bmbot, grs_bitmap *bm, int orient)
{
	if (bmbot)
		_g3_draw_tmap(nv, pointlist, uvl_list, light_rgb, *bmbot);
	if (!bm)
		return;
	++r_tpolyc;
	positions v(nv);
	vertex_positions(v, nv, pointlist);
	tex_coords tc(nv);
	texture_coords(tc, nv, uvl_list, orient);
	bind_texture(*bm, true, GL_REPEAT);
	colours col(nv);
	lit_colours(col, nv, light_rgb, *bm, fade_alpha());
	const ogl_client_states cs(GL_VERTEX_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY);
	glVertexPointer(3, GL_FLOAT, 0, v.data());
	glColorPointer(4, GL_FLOAT, 0, col.data());
	glTexCoordPointer(2, GL_FLOAT, 0, tc.data());
	glDrawArrays(GL_TRIANGLE_FAN, 0, static_cast<GLsizei>(nv));
}

void g3_draw_bitmap(const vms_vector &pos, fix width, fix height, grs_bitmap &bm)
{
	++r_bitmapc;
	bind_texture(bm, false, GL_CLAMP_TO_EDGE);
	const ogl_texture *const t = ogl_bitmap_texture(bm);
	const float u = t ? t->u : 1.0f;
	const float tv = t ? t->v : 1.0f;
	const fix w = static_cast<fix>(fixmul64(width, Matrix_scale.x));
	const fix h = static_cast<fix>(fixmul64(height, Matrix_scale.y));
	vms_vector d, p;
	vm_vec_sub(d, pos, View_position);
	vm_vec_rotate(p, d, View_matrix);
	const float x0 = fix_to_float(p.x - w), x1 = fix_to_float(p.x + w);
	const float y0 = fix_to_float(p.y + h), y1 = fix_to_float(p.y - h);
	const float z = -fix_to_float(p.z);
	const GLfloat vertices[] = {x0, y0, z, x1, y0, z, x1, y1, z, x0, y1, z};
	const GLfloat texcoords[] = {0, 0, u, 0, u, tv, 0, tv};
	colours col(4);
	uniform_colours(col, 4, 1, 1, 1, fade_alpha());
	const ogl_client_states cs(GL_VERTEX_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY);
	glVertexPointer(3, GL_FLOAT, 0, vertices);
	glColorPointer(4, GL_FLOAT, 0, col.data());
	glTexCoordPointer(2, GL_FLOAT, 0, texcoords);
	glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
}

} // namespace vkc
