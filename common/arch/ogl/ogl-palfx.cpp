/*
 * The screen tint: palette flashes and gamma shown as an additive quad over
 * the finished frame.
 */
#include "ogl-arrays.h"
#include "ogl-draw.h"
#include "ogl-gl.h"
#include "palette.h"

#include <array>

namespace vkc
{

void ogl_do_palfx()
{
	if (!do_pal_step)
		return;
	ogl_texture_2d_disable();
	glEnable(GL_BLEND);
	glBlendFunc(GL_ONE, GL_ONE);
	// The whole screen in the 0..1 space of the 2D view.
	static const std::array<GLfloat, 8> vertices = {0, 0, 0, 1, 1, 1, 1, 0};
	std::array<GLfloat, 16> colors;
	for (unsigned i = 0; i < 4; ++i)
	{
		colors[i * 4 + 0] = last_r;
		colors[i * 4 + 1] = last_g;
		colors[i * 4 + 2] = last_b;
		colors[i * 4 + 3] = 1.0f;
	}
	{
		const ogl_client_states arrays(GL_VERTEX_ARRAY, GL_COLOR_ARRAY);
		glVertexPointer(2, GL_FLOAT, 0, vertices.data());
		glColorPointer(4, GL_FLOAT, 0, colors.data());
		glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
	}
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

} // namespace vkc
