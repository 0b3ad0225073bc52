/*
 * Objects and the two sprite primitives.
 */
#include "object.h"

#include "3d.h"
#include "gr.h"
#include "lighting.h"
#include "piggy.h"

namespace vks
{

const object *Viewer;

namespace
{

// The fireball clip drawn in front of what it sits on.
constexpr uint8_t VCLIP_NEAR_FIREBALL = 5;

} // namespace

void draw_object_blob(const object &obj, bitmap_index bitmap)
{
	grs_bitmap *const bm = piggy_paged_in(bitmap);
	if (!bm)
		return;
	vms_vector pos = obj.pos;
	if (obj.type == OBJ_FIREBALL && obj.id == VCLIP_NEAR_FIREBALL && Viewer)
	{
		vms_vector to_viewer;
		vm_vec_normalized_dir(to_viewer, Viewer->pos, obj.pos);
		vm_vec_scale_add2(pos, to_viewer, F1_0);
	}
	// The longer side of the bitmap gets the object's size.
	fix width, height;
	if (bm->bm_w > bm->bm_h)
	{
		width = obj.size;
		height = fixmuldiv(obj.size, bm->bm_h, bm->bm_w);
	}
	else
	{
		height = obj.size;
		width = fixmuldiv(obj.size, bm->bm_w, bm->bm_h);
	}
	g3_draw_bitmap(pos, width, height, *bm);
}

void draw_object_tmap_rod(const object &obj, bitmap_index bitmap, int lighted)
{
	grs_bitmap *const bm = piggy_paged_in(bitmap);
	if (!bm)
		return;
	vms_vector delta, top_v, bot_v;
	vm_vec_copy_scale(delta, obj.orient.uvec, obj.size);
	vm_vec_add(top_v, obj.pos, delta);
	vm_vec_sub(bot_v, obj.pos, delta);
	g3s_point top_p{}, bot_p{};
	g3_rotate_point(top_p, top_v);
	g3_rotate_point(bot_p, bot_v);
	const g3s_lrgb light = lighted ? compute_object_light(obj) : g3s_lrgb{F1_0, F1_0, F1_0};
	g3_draw_rod_tmap(*bm, bot_p, obj.size, top_p, obj.size, light);
}

} // namespace vks
