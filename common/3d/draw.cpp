/*
 * The polygon entry points of the mine and object renderers.
 *
 * GL clips every primitive against the view frustum in clip space, before
 * the perspective division, so points behind the viewer or beyond the
 * screen edges need no clipping here: the rotated points go to the back
 * end as they are.
 */
#include "3d.h"

namespace vkc
{

void g3_draw_poly(unsigned nv, const g3s_point *const *pointlist, uint8_t color)
{
	_g3_draw_poly(nv, pointlist, color);
}

void g3_draw_tmap(unsigned nv, const g3s_point *const *pointlist, const g3s_uvl *uvl_list, const g3s_lrgb *light_rgb, grs_bitmap &bm)
{
	_g3_draw_tmap(nv, pointlist, uvl_list, light_rgb, bm);
}

void g3_draw_tmap_2(unsigned nv, const g3s_point *const *pointlist, const g3s_uvl *uvl_list, const g3s_lrgb *light_rgb, grs_bitmap &bmbot, grs_bitmap &bm, int orient)
{
	_g3_draw_tmap_2(nv, pointlist, uvl_list, light_rgb, &bmbot, &bm, orient);
}

} // namespace vkc
