/*
 * The thumbnail of a saved game: the current view drawn into the top-left
 * 100 x 50 pixels of the back buffer, read back with glReadPixels (the same
 * call in the desktop and the ES renderer) and mapped to the palette.
 */
#include "state-local.h"

#include "cargs.h"
#include "gr.h"
#include "object.h"
#include "ogl-gl.h"
#include "palette.h"
#include "render.h"

#include <vector>

namespace vks
{

void state_read_thumbnail(std::span<uint8_t> out)
{
	constexpr unsigned w = STATE_THUMBNAIL_W, h = STATE_THUMBNAIL_H;
	if (out.size() != w * h || !grd_curscreen || !Viewer || !CGameArg.DbgGlReadPixelsOk)
		return;
	const unsigned sh = grd_curscreen->get_screen_height();
	if (grd_curscreen->get_screen_width() < w || sh < h)
		return;
	grs_canvas *const previous = grd_curcanv;
	{
		const grs_subcanvas_ptr thumb = gr_create_sub_canvas(grd_curscreen->sc_canvas, 0, 0, w, h);
		gr_set_current_canvas(*thumb);
		window_rendered_data window;
		render_frame(0, window);
	}
	std::vector<uint8_t> rgba(w * h * 4);
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glReadPixels(0, static_cast<GLint>(sh - h), w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
	// The rows read run from the bottom.
	for (unsigned i = 0; i < w * h; ++i)
		out[(h - 1 - i / w) * w + i % w] = static_cast<uint8_t>(gr_find_closest_color(rgba[4 * i] >> 2, rgba[4 * i + 1] >> 2, rgba[4 * i + 2] >> 2));
	if (previous)
		gr_set_current_canvas(*previous);
	else
		gr_set_default_canvas();
}

} // namespace vks
