/*
 * Objects and the two sprite primitives.
 */
#include "object.h"

#include "3d.h"
#include "gameseg.h"
#include "gr.h"
#include "lighting.h"
#include "piggy.h"

namespace vks
{

const object *Viewer;
object_array Objects;

namespace
{
object_signature_t Object_next_signature = 1;
} // namespace

object_array &get_array(const object *)
{
	return Objects;
}

object_signature_t obj_get_signature()
{
	return Object_next_signature++;
}

void reset_objects(unsigned n)
{
	for (unsigned i = n; i < MAX_OBJECTS; ++i)
	{
		object &o = Objects.data()[i];
		o.type = OBJ_NONE;
		o.segnum = segment_none;
		o.next = o.prev = object_none;
	}
	Objects.set_count(n);
	Object_next_signature = 1;
}

void obj_link(objnum_t objnum, segnum_t segnum)
{
	object &o = Objects.data()[objnum];
	segment &seg = segment_at(segnum);
	o.segnum = segnum;
	o.prev = object_none;
	o.next = seg.objects;
	if (o.next != object_none)
		Objects.data()[o.next].prev = objnum;
	seg.objects = objnum;
}

void obj_unlink(objnum_t objnum)
{
	object &o = Objects.data()[objnum];
	if (o.segnum >= MAX_SEGMENTS)
		return;
	segment &seg = Segments.data()[o.segnum];
	if (o.prev == object_none)
		seg.objects = o.next;
	else
		Objects.data()[o.prev].next = o.next;
	if (o.next != object_none)
		Objects.data()[o.next].prev = o.prev;
	o.next = o.prev = object_none;
	o.segnum = segment_none;
}

void obj_relink(objnum_t objnum, segnum_t newsegnum)
{
	segment_at(newsegnum);
	obj_unlink(objnum);
	obj_link(objnum, newsegnum);
}

void clear_transient_objects(int clear_all)
{
	for (unsigned i = 0; i < Objects.get_count(); ++i)
	{
		object &o = Objects.data()[i];
		if (o.type == OBJ_WEAPON || o.type == OBJ_DEBRIS || (clear_all && o.type == OBJ_FIREBALL))
		{
			obj_unlink(static_cast<objnum_t>(i));
			o.type = OBJ_NONE;
		}
	}
}

void fix_object_segs()
{
	for (unsigned i = 0; i < Objects.get_count(); ++i)
	{
		object &o = Objects.data()[i];
		if (o.type == OBJ_NONE || o.segnum >= MAX_SEGMENTS)
			continue;
		const segnum_t s = find_point_seg(o.pos, o.segnum);
		if (s != segment_none && s != o.segnum)
			obj_relink(static_cast<objnum_t>(i), s);
	}
}

void init_player_object(object &obj)
{
	obj.type = OBJ_PLAYER;
	obj.control_type = CT_FLYING;
	obj.movement_type = MT_PHYSICS;
}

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
