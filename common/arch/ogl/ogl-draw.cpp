/*
 * OpenGL drawing of the 2D primitives on the screen canvas.
 *
 * The texturing record is complete; the primitives are the least forms the
 * 2D layer needs so far: the screen-canvas paths of the 2D calls reach
 * them, and they draw nothing yet.
 */
#include "ogl-draw.h"
#include "ogl-gl.h"
#include "palette.h"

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

void ogl_upixelc(const grs_canvas &, unsigned, unsigned, unsigned)
{
}

uint8_t ogl_ugpixel(const grs_bitmap &, unsigned, unsigned)
{
	return 0;
}

void ogl_urect(int, int, int, int, int)
{
}

void ogl_ulinec(int, int, int, int, int)
{
}

int ogl_ubitmapm_cs(int, int, int, int, grs_bitmap &, const ogl_colors::array_type &, fix)
{
	return 0;
}

int ogl_ubitmapm_cs(int x, int y, int dw, int dh, grs_bitmap &bm, int c, fix scale)
{
	if (c < 0)
		return ogl_ubitmapm_cs(x, y, dw, dh, bm, ogl_colors::white, scale);
	ogl_colors::array_type colours;
	const auto &rgb = gr_current_pal[static_cast<uint8_t>(c)];
	for (unsigned corner = 0; corner < 4; ++corner)
	{
		colours[corner * 4 + 0] = static_cast<float>(rgb.r / 63.0);
		colours[corner * 4 + 1] = static_cast<float>(rgb.g / 63.0);
		colours[corner * 4 + 2] = static_cast<float>(rgb.b / 63.0);
		colours[corner * 4 + 3] = 1.0f;
	}
	return ogl_ubitmapm_cs(x, y, dw, dh, bm, colours, scale);
}

} // namespace vkc
