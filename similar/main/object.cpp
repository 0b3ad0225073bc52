/*
 * The object pool: slots, free list, signatures, segment lists, creation
 * and deletion; and the two sprite primitives.
 */
#include "object.h"

#include "3d.h"
#include "bm.h"
#include "console.h"
#include "frametime.h"
#include "game-seams.h"
#include "gameseg.h"
#include "gr.h"
#include "laser.h"
#include "lighting.h"
#include "newdemo.h"
#include "piggy.h"
#include "player.h"
#include "playership.h"
#include "playsave.h"
#include "polyobj.h"
#include "powerup.h"
#include "vclip.h"
#include "weapon.h"

namespace vks
{

object_array Objects;
std::array<objnum_t, MAX_OBJECTS> free_obj_list;
unsigned num_objects;
unsigned Debris_object_count;
object *ConsoleObject;
object *Viewer;

namespace
{

constexpr char src[] = "similar/main/object";
constexpr object_signature_t MAX_SIGNATURE = 0x7fff;
// The last signature given.
object_signature_t Last_signature;

// Lower the count past the free slots at the top (at least 1).
void lower_count()
{
	unsigned c = Objects.get_count();
	while (c > 1 && Objects.data()[c - 1].type == OBJ_NONE)
		--c;
	Objects.set_count(c < 1 ? 1 : c);
}

} // namespace

object_array &get_array(const object *)
{
	return Objects;
}

imobjptridx_t obj_allocate()
{
	if (num_objects >= MAX_OBJECTS)
		return imobjptridx_t{};
	const objnum_t slot = free_obj_list[num_objects++];
	if (slot >= Objects.get_count())
		Objects.set_count(slot + 1u);
	return imobjptridx_t(slot);
}

object_signature_t obj_get_signature()
{
	const unsigned count = Objects.get_count();
	for (;;)
	{
		Last_signature = Last_signature >= MAX_SIGNATURE ? 1 : static_cast<object_signature_t>(Last_signature + 1);
		bool taken = false;
		for (unsigned i = 0; i < count && !taken; ++i)
		{
			const object &o = Objects.data()[i];
			taken = o.type != OBJ_NONE && o.signature == Last_signature;
		}
		if (!taken)
			return Last_signature;
	}
}

imobjptridx_t obj_create(uint8_t type, uint8_t id, segnum_t segnum, const vms_vector &pos, const vms_matrix *orient, fix size, uint8_t ctype, uint8_t mtype, uint8_t rtype)
{
	if (type == OBJ_DEBRIS && Debris_object_count >= MAX_DEBRIS_OBJECTS && !(PlayerCfg.PersistentDebris && !(Game_mode & GM_NETWORK)))
		return imobjptridx_t{};
	const segment &seg = segment_at(segnum);
	if (get_seg_masks(pos, seg, 0).centermask != 0)
	{
		segnum = find_point_seg(pos, segnum);
		if (segnum == segment_none)
			return imobjptridx_t{};
	}
	const imobjptridx_t slot = obj_allocate();
	if (slot == object_none)
		return slot;
	object &obj = *static_cast<object *>(slot);
	obj = {};
	obj.signature = obj_get_signature();
	obj.type = type;
	obj.id = id;
	obj.last_pos = obj.pos = pos;
	obj.flags = 0;
	obj.orient = orient ? *orient : vms_matrix{{F1_0, 0, 0}, {0, F1_0, 0}, {0, 0, F1_0}};
	obj.size = size;
	obj.contains_count = 0;
	obj.matcen_creator = 0;
	obj.contains_type = obj.contains_id = -1;
	obj.control_type = ctype;
	obj.movement_type = mtype;
	obj.render_type = rtype;
	obj.attached_obj = object_none;
	obj.next = obj.prev = object_none;
	obj.segnum = segment_none;
	obj.lifeleft = IMMORTAL_TIME;
	obj.shields = 20 * F1_0;
	if (ctype == CT_POWERUP)
	{
		obj.ctype.powerup_info.count = 1;
		obj.ctype.powerup_info.flags = 0;
		obj.ctype.powerup_info.creation_time = GameTime64;
	}
	if (rtype == RT_POLYOBJ)
	{
		obj.rtype.pobj_info.subobj_flags = 0;
		obj.rtype.pobj_info.alt_textures = 0;
		obj.rtype.pobj_info.tmap_override = -1;
	}
	const segnum_t holder = find_point_seg(pos, segnum);
	obj_link(slot, holder == segment_none ? segnum : holder);
	if (type == OBJ_WEAPON)
	{
		laser_info &l = obj.ctype.laser_info;
		l.creation_time = GameTime64;
		if (id < MAX_WEAPON_TYPES && Weapon_info[id].persistent)
			obj.mtype.phys_info.flags |= static_cast<uint16_t>(Weapon_info[id].persistent << 5);
		l.last_hitobj = object_none;
		l.hitobj_list.reset();
		l.multiplier = F1_0;
		l.last_afterburner_time = 0;
	}
	if (ctype == CT_EXPLOSION)
	{
		explosion_info &e = obj.ctype.expl_info;
		e.attach_parent = e.prev_attach = e.next_attach = object_none;
	}
	if (type == OBJ_DEBRIS)
		++Debris_object_count;
	return slot;
}

void obj_delete(vmobjptridx_t objp)
{
	object &obj = *objp;
	const objnum_t objnum = objp;
#if VK_GAME == 2
	if (obj.type == OBJ_WEAPON && obj.id == GUIDEDMISS_ID && obj.ctype.laser_info.parent_type == OBJ_PLAYER)
#else
	if (false)
#endif // VK_GAME == 2
	{
		const objnum_t parent = obj.ctype.laser_info.parent_num;
		if (parent < MAX_OBJECTS)
		{
			const unsigned pnum = Objects.data()[parent].id;
			if (pnum != Player_num && pnum < Guided_missile.size())
				Guided_missile[pnum] = nullptr;
			else if (pnum == Player_num && Newdemo_state == ND_STATE_RECORDING)
				newdemo_record_guided_end();
		}
	}
	if (&obj == Viewer)
		Viewer = ConsoleObject;
	if (obj.flags & OF_ATTACHED)
		obj_detach_one(objp);
	while (obj.attached_obj != object_none)
	{
		const objnum_t a = obj.attached_obj;
		obj_detach_one(vmobjptridx(a));
		// A broken chain would never end: drop it.
		if (obj.attached_obj == a)
			obj.attached_obj = object_none;
	}
	if (obj.type == OBJ_DEBRIS && Debris_object_count)
		--Debris_object_count;
	obj_unlink(objnum);
	obj.type = OBJ_NONE;
	if (num_objects)
		free_obj_list[--num_objects] = objnum;
	if (objnum + 1u == Objects.get_count())
		lower_count();
}

void create_small_fireball_on_object(vmobjptridx_t, fix, int)
{
	// Explosions come with the explosions module; none is made yet.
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
	// Object 0 never links to itself.
	object &o0 = Objects.data()[0];
	if (o0.next == 0)
		o0.next = object_none;
	if (o0.prev == 0)
		o0.prev = object_none;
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

void obj_relink_all()
{
	const unsigned nsegs = Segments.get_count();
	for (unsigned s = 0; s < nsegs; ++s)
		Segments.data()[s].objects = object_none;
	for (unsigned i = 0; i < Objects.get_count(); ++i)
	{
		object &o = Objects.data()[i];
		if (o.type == OBJ_NONE)
			continue;
		const segnum_t s = o.segnum >= nsegs ? 0 : o.segnum;
		o.next = o.prev = object_none;
		o.segnum = segment_none;
		obj_link(static_cast<objnum_t>(i), s);
	}
}

segnum_t find_object_seg(const object &obj)
{
	return find_point_seg(obj.pos, obj.segnum);
}

bool update_object_seg(vmobjptridx_t obj)
{
	const segnum_t s = find_object_seg(*obj);
	if (s == segment_none)
		return false;
	if (s != obj->segnum)
		obj_relink(obj, s);
	return true;
}

void fix_object_segs()
{
	for (unsigned i = 0; i < Objects.get_count(); ++i)
	{
		object &o = Objects.data()[i];
		if (o.type == OBJ_NONE || o.segnum >= Segments.get_count())
			continue;
		if (update_object_seg(vmobjptridx(i)))
			continue;
		const vms_vector old = o.pos;
		compute_segment_center(o.pos, Segments.data()[o.segnum]);
		con_printf(CON_URGENT, "Object %hu claims segment %u, but has position {%i,%i,%i}; moving to {%i,%i,%i}", static_cast<unsigned short>(i), static_cast<unsigned>(o.segnum), old.x, old.y, old.z, o.pos.x, o.pos.y, o.pos.z);
	}
}

void obj_attach(vmobjptridx_t parent, vmobjptridx_t sub)
{
	explosion_info &e = sub->ctype.expl_info;
	e.next_attach = parent->attached_obj;
	if (e.next_attach != object_none)
		Objects.data()[e.next_attach].ctype.expl_info.prev_attach = sub;
	parent->attached_obj = sub;
	sub->flags |= OF_ATTACHED;
	e.attach_parent = parent;
}

void obj_detach_one(vmobjptridx_t sub)
{
	explosion_info &e = sub->ctype.expl_info;
	const objnum_t parent = e.attach_parent;
	if (parent >= MAX_OBJECTS || Objects.data()[parent].type == OBJ_NONE || Objects.data()[parent].attached_obj == object_none)
	{
		sub->flags &= ~OF_ATTACHED;
		return;
	}
	object &p = Objects.data()[parent];
	if (e.next_attach != object_none)
		Objects.data()[e.next_attach].ctype.expl_info.prev_attach = e.prev_attach;
	if (e.prev_attach != object_none)
		Objects.data()[e.prev_attach].ctype.expl_info.next_attach = e.next_attach;
	else
		p.attached_obj = e.next_attach;
	e.next_attach = e.prev_attach = object_none;
	sub->flags &= ~OF_ATTACHED;
}

imobjptridx_t obj_find_first_of_type(uint8_t type)
{
	for (unsigned i = 0; i < Objects.get_count(); ++i)
		if (Objects.data()[i].type == type)
			return imobjptridx_t(i);
	return imobjptridx_t{};
}

void set_powerup_id(object &obj, uint8_t id)
{
	obj.id = id;
	if (id >= MAX_POWERUP_TYPES)
		return;
	const powerup_type_info &p = Powerup_info[id];
	obj.size = p.size;
	obj.rtype.vclip_info.vclip_num = p.vclip_num;
	if (p.vclip_num >= 0 && static_cast<std::size_t>(p.vclip_num) < VCLIP_MAXNUM)
		obj.rtype.vclip_info.frametime = Vclip[p.vclip_num].frame_time;
}

void init_player_object()
{
	object &obj = *ConsoleObject;
	obj.type = OBJ_PLAYER;
	obj.id = 0;
	obj.signature = 0;
	const int m = only_player_ship.model_num;
	obj.size = m >= 0 && static_cast<std::size_t>(m) < MAX_POLYGON_MODELS ? Polygon_models[m].rad : 0;
	obj.control_type = CT_SLEW;
	obj.movement_type = MT_PHYSICS;
	obj.lifeleft = IMMORTAL_TIME;
	obj.attached_obj = object_none;
	reset_player_object();
}

void reset_player_object()
{
	object &obj = *ConsoleObject;
	physics_info &p = obj.mtype.phys_info;
	p.velocity = p.thrust = p.rotvel = p.rotthrust = {};
	p.turnroll = 0;
	p.mass = only_player_ship.mass;
	p.drag = only_player_ship.drag;
	p.flags |= PF_TURNROLL | PF_LEVELLING | PF_WIGGLE | PF_USES_THRUST;
	obj.render_type = RT_POLYOBJ;
	polyobj_info &pi = obj.rtype.pobj_info;
	pi.model_num = only_player_ship.model_num;
	pi.subobj_flags = 0;
	pi.tmap_override = -1;
	for (auto &a : pi.anim_angles)
		a = {};
	obj.flags = 0;
	obj.matcen_creator = 0;
}

void init_objects()
{
	for (unsigned i = 0; i < MAX_OBJECTS; ++i)
	{
		free_obj_list[i] = static_cast<objnum_t>(i);
		object &o = Objects.data()[i];
		o = {};
		o.type = OBJ_NONE;
		o.segnum = segment_none;
		o.next = o.prev = o.attached_obj = object_none;
	}
	for (auto &s : Segments)
		s.objects = object_none;
	Viewer = ConsoleObject = &Objects.data()[0];
	init_player_object();
	obj_link(0, 0);
	num_objects = 1;
	Objects.set_count(1);
	Debris_object_count = 0;
}

void reset_objects(unsigned n)
{
	if (n > MAX_OBJECTS)
		n = MAX_OBJECTS;
	for (unsigned i = n; i < MAX_OBJECTS; ++i)
	{
		free_obj_list[i] = static_cast<objnum_t>(i);
		object &o = Objects.data()[i];
		o = {};
		o.type = OBJ_NONE;
		o.segnum = segment_none;
		o.next = o.prev = o.attached_obj = object_none;
	}
	num_objects = n;
	Objects.set_count(n < 1 ? 1 : n);
	Debris_object_count = 0;
}

void special_reset_objects()
{
	unsigned entry = MAX_OBJECTS;
	unsigned highest = 0;
	num_objects = MAX_OBJECTS;
	for (unsigned i = MAX_OBJECTS; i-- > 0;)
	{
		if (Objects.data()[i].type == OBJ_NONE)
		{
			free_obj_list[--entry] = static_cast<objnum_t>(i);
			--num_objects;
		}
		else if (!highest)
			highest = i;
	}
	Objects.set_count(highest + 1);
}

void clear_transient_objects(int clear_all)
{
	for (unsigned i = 0; i < Objects.get_count(); ++i)
	{
		object &o = Objects.data()[i];
		bool remove = false;
		if (o.type == OBJ_WEAPON)
		{
#if VK_GAME == 2
			const bool placed = o.id < MAX_WEAPON_TYPES && (Weapon_info[o.id].flags & WIF_PLACABLE);
			const bool mine = o.id == PROXIMITY_ID || o.id == SUPERPROX_ID;
#else
			const bool placed = false;
			const bool mine = o.id == PROXIMITY_ID;
#endif // VK_GAME == 2
			remove = !placed && (clear_all || !mine);
		}
		else if (o.type == OBJ_FIREBALL || o.type == OBJ_DEBRIS)
			remove = true;
		if (o.type != OBJ_NONE && (remove || (o.flags & OF_EXPLODING)))
			obj_delete(vmobjptridx(i));
	}
}

#if VK_GAME == 2
imobjptridx_t drop_marker_object(const vms_vector &pos, segnum_t segnum, const vms_matrix &orient, uint8_t marker_num)
{
	const int m = Marker_model_num;
	const fix size = m >= 0 && static_cast<std::size_t>(m) < MAX_POLYGON_MODELS ? Polygon_models[m].rad : 0;
	const imobjptridx_t obj = obj_create(OBJ_MARKER, marker_num, segnum, pos, &orient, size, CT_NONE, MT_NONE, RT_POLYOBJ);
	if (obj == object_none)
		return obj;
	object &o = *static_cast<object *>(obj);
	o.rtype.pobj_info.model_num = m;
	vm_vec_copy_scale(o.mtype.spin_rate, o.orient.uvec, F1_0 / 2);
	o.lifeleft = IMMORTAL_TIME - 1;
	return obj;
}
#endif // VK_GAME == 2

void check_warn_object_type(const object &obj, uint8_t expected, const char *file, unsigned line)
{
	if (obj.type != expected)
		con_printf(CON_URGENT, "%s:%u: BUG: object %p has type %u, expected %u", file, line, static_cast<const void *>(&obj), unsigned{obj.type}, unsigned{expected});
}

uint8_t Player_dead_state;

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
