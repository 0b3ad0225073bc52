/*
 * Rods: textured bands between two points that always face the viewer.
 */
#include "3d.h"

namespace vkc
{

// Builds a four-cornered textured band around the line between two already rotated points and
// draws it. The widening direction is the cross product of the rod's axis and the line of sight to
// its top, which turns the band's flat side to the viewer. Returns false, drawing nothing, when
// the corners all lie off one side.
bool g3_draw_rod_tmap(grs_bitmap &bitmap, const g3s_point &bot_point, fix bot_width, const g3s_point &top_point, fix top_width, g3s_lrgb light)
{
	vms_vector delta;
	vm_vec_sub(delta, bot_point.p3_vec, top_point.p3_vec);
	delta.x = fixdiv(delta.x, Matrix_scale.x);
	delta.y = fixdiv(delta.y, Matrix_scale.y);
	vm_vec_normalize(delta);
	vms_vector top;
	vm_vec_copy_normalize(top, top_point.p3_vec);
	vms_vector rod_norm;
	vm_vec_cross(rod_norm, delta, top);
	vm_vec_normalize(rod_norm);
	rod_norm.x = fixmul(rod_norm.x, Matrix_scale.x);
	rod_norm.y = fixmul(rod_norm.y, Matrix_scale.y);

	std::array<g3s_point, 4> corners{};
	vms_vector w;
	vm_vec_copy_scale(w, rod_norm, top_width);
	// Zero depth offset keeps both corners of an end at that end's own z.
	w.z = 0;
	vm_vec_add(corners[0].p3_vec, top_point.p3_vec, w);
	vm_vec_sub(corners[1].p3_vec, top_point.p3_vec, w);
	vm_vec_copy_scale(w, rod_norm, bot_width);
	w.z = 0;
	vm_vec_sub(corners[2].p3_vec, bot_point.p3_vec, w);
	vm_vec_add(corners[3].p3_vec, bot_point.p3_vec, w);

	uint8_t codes_and = 0xff;
	for (auto &c : corners)
	{
		codes_and &= g3_code_point(c);
		c.p3_flags = 0;
	}
	// A bit survives only if all four corners have it.
	if (codes_and)
		return false;

	const fix l = (light.r + light.g + light.b) / 3;
	const std::array<g3s_uvl, 4> uvls{{
	    {0x200, 0x200, l},
	    {0xfe00, 0x200, l},
	    {0xfe00, 0xfe00, l},
	    {0x200, 0xfe00, l},
	}};
	const std::array<g3s_lrgb, 4> lights{{light, light, light, light}};
	const std::array<const g3s_point *, 4> list{{&corners[0], &corners[1], &corners[2], &corners[3]}};
	_g3_draw_tmap(4, list.data(), uvls.data(), lights.data(), bitmap);
	return true;
}

} // namespace vkc
