/*
 * OpenGL drawing of the 3D pipeline's polygons.
 *
 * Least forms for now: the frame calls and the polygon calls accept their
 * input and draw nothing yet.
 */
#include "3d.h"

namespace vkc
{

void ogl_start_frame()
{
}

void ogl_end_frame()
{
}

void _g3_draw_poly(unsigned, const g3s_point *const *, uint8_t)
{
}

void _g3_draw_tmap(unsigned, const g3s_point *const *, const g3s_uvl *, const g3s_lrgb *, grs_bitmap &)
{
}

} // namespace vkc
