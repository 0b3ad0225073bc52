/*
 * The object pool: slots, free list, signatures, segment lists, creation
 * and deletion; and the two sprite primitives.
 */
#include "object.h"

#include "3d.h"
#include "ai.h"
#include "bm.h"
#include "collide.h"
#include "console.h"
#include "controls.h"
#include "digi.h"
#include "errors.h"
#include "fireball.h"
#include "frametime.h"
#include "fuelcen.h"
#include "fvi.h"
#include "game.h"
#include "game-seams.h"
#include "gameseg.h"
#include "gamepal.h"
#include "gameseq.h"
#include "endlevel.h"
#include "gr.h"
#include "hostage.h"
#include "hudmsg.h"
#include "laser.h"
#include "lighting.h"
#include "morph.h"
#include "multi.h"
#include "newdemo.h"
#include "physics.h"
#include "piggy.h"
#include "player.h"
#include "playership.h"
#include "playsave.h"
#include "polyobj.h"
#include "powerup.h"
#include "render.h"
#include "robot.h"
#include "slew.h"
#include "text.h"
#include "timer.h"
#include "trigger.h"
#include "vclip.h"
#include "wall.h"
#include "weapon.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace vks
{

// The objects live in a fixed array of slots, and a slot number is an object's name throughout the
// pool, the segment lists and the explosion attachments. obj_create takes a slot from the free
// list, fills it and links it into its segment's list; obj_delete undoes those steps. A frame runs
// in two halves: object_move_all first removes what was marked OF_SHOULD_BE_DEAD, then gives each
// live object its control step and movement. The death of the local ship is a small state machine
// on top, and the drawing functions at the end choose light, glow and blending by render type.
object_array Objects;
// Entries from index num_objects upward are the free slots. Entries below that index are leftovers
// from earlier allocations and mean nothing.
std::array<objnum_t, MAX_OBJECTS> free_obj_list;
// Serves both as the number of slots in use and as the index in free_obj_list of the next slot to
// hand out, so it has to change together with that list.
unsigned num_objects;
unsigned Debris_object_count;
// ConsoleObject and Viewer are plain addresses into the pool. Code that moves an object to another
// slot has to correct them, as object_renumbered does; obj_delete moves Viewer off a slot that is
// being freed.
object *ConsoleObject;
object *Viewer;

namespace
{

constexpr char src[] = "similar/main/object";
// After this value the numbering starts again at 1. Zero is left out because init_player_object
// gives it to the player's object.
constexpr object_signature_t MAX_SIGNATURE = 0x7fff;
// The small explosion clip and the sound of a small fireball.
constexpr int small_fireball_vclip = 2;
constexpr int small_fireball_sound = 31;
// The last signature given.
object_signature_t Last_signature;

// Lower the count past the free slots at the top (at least 1).
void lower_count()
{
	// With a count of 10, slots 7 to 9 free and slot 6 live, the count becomes 7. The walk stops
	// at 1, so slot 0 stays inside the count even when its type is OBJ_NONE.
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

// Takes the next free slot and raises the pool's count when the slot lies past it. The slot's
// contents are not touched: the caller must fill it in, and must make its own checks first,
// because a slot taken and then abandoned would stay counted as used.
imobjptridx_t obj_allocate()
{
	if (num_objects >= MAX_OBJECTS)
		return imobjptridx_t{};
	// With num_objects at 5 this reads entry 5 and leaves 6. obj_delete writes to the entry just
	// below the count, so the slot freed last is the first to be used again.
	const objnum_t slot = free_obj_list[num_objects++];
	if (slot >= Objects.get_count())
		Objects.set_count(slot + 1u);
	return imobjptridx_t(slot);
}

// Steps through the numbers until one is found that no live object holds. The signature tells an
// object apart from a later one in the same slot. The loop ends as long as the live objects do not
// hold every number from 1 to 0x7fff between them.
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
			// The signature left in a free slot does not count as taken.
			taken = o.type != OBJ_NONE && o.signature == Last_signature;
		}
		if (!taken)
			return Last_signature;
	}
}

// The refusals (debris limit, position outside the level) come before obj_allocate, so a failed
// call has no slot to give back. The caller gets object_none on failure and must test for it. Only
// a few of the type-specific fields are set here; a polygon object's model number, for one, is
// left to the caller, as drop_marker_object shows.
imobjptridx_t obj_create(uint8_t type, uint8_t id, segnum_t segnum, const vms_vector &pos, const vms_matrix *orient, fix size, uint8_t ctype, uint8_t mtype, uint8_t rtype)
{
	// The debris limit is lifted for a player who chose persistent debris, but not in a network
	// game.
	if (type == OBJ_DEBRIS && Debris_object_count >= MAX_DEBRIS_OBJECTS && !(PlayerCfg.PersistentDebris && !(Game_mode & GM_NETWORK)))
		return imobjptridx_t{};
	const segment &seg = segment_at(segnum);
	// A nonzero centermask says the position is on the outer side of at least one side of the
	// given segment, so the segment that really holds it is searched for, starting from the given
	// one.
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
	// Wipes what the slot's former object left, including the parts whose meaning depends on type,
	// control type and movement type. Every field set below relies on this having run first.
	obj = {};
	obj.signature = obj_get_signature();
	obj.type = type;
	obj.id = id;
	obj.last_pos = obj.pos = pos;
	obj.flags = 0;
	// A null orient gives the identity matrix, so the object faces along the level's axes.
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
	// The object is in no list until obj_link runs below, and these three values say so.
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
	// When the search finds no segment, the object is linked to the one already settled on above,
	// so it still ends up in a list.
	const segnum_t holder = find_point_seg(pos, segnum);
	obj_link(slot, holder == segment_none ? segnum : holder);
	if (type == OBJ_WEAPON)
	{
		laser_info &l = obj.ctype.laser_info;
		l.creation_time = GameTime64;
		if (id < MAX_WEAPON_TYPES && Weapon_info[id].persistent)
			obj.mtype.phys_info.flags |= static_cast<uint16_t>(Weapon_info[id].persistent << 5);
		// A new weapon has hit nothing yet, so both the last hit and the list of hits start empty.
		l.last_hitobj = object_none;
		l.hitobj_list.reset();
		l.multiplier = F1_0;
		l.last_afterburner_time = 0;
	}
	if (ctype == CT_EXPLOSION)
	{
		explosion_info &e = obj.ctype.expl_info;
		// obj_attach fills in next_attach and attach_parent but not prev_attach, so it depends on
		// the links being cleared here.
		e.attach_parent = e.prev_attach = e.next_attach = object_none;
	}
	// Counted at the very end, when nothing can fail any more, so that each count here is matched
	// by one decrement in obj_delete.
	if (type == OBJ_DEBRIS)
		++Debris_object_count;
	return slot;
}

// Cuts every tie to the object before its slot is offered again: the guided missile table, the
// viewer, the attachment chains and the segment list. Explosions attached to it are set loose, not
// deleted. Dead_player_camera is not looked at, so dead_player_end clears that pointer itself.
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
			// Another player's table entry is cleared here, or it would point at whatever takes
			// the slot next. For the local player's own missile the entry stays and a running demo
			// notes the end; check_guided_missile_exit compares the signature as well as the
			// address.
			if (pnum != Player_num && pnum < Guided_missile.size())
				Guided_missile[pnum] = nullptr;
			else if (pnum == Player_num && Newdemo_state == ND_STATE_RECORDING)
				newdemo_record_guided_end();
		}
	}
	// The view falls back to the player's object, or it would be drawn from a freed slot.
	if (&obj == Viewer)
		Viewer = ConsoleObject;
	// The object must leave its parent's chain while its own links are still intact; otherwise
	// that chain would lead into a free slot.
	if (obj.flags & OF_ATTACHED)
		obj_detach_one(objp);
	while (obj.attached_obj != object_none)
	{
		// Detaching the first of the chain makes attached_obj name the next one, so each round
		// handles the new head until none is left.
		const objnum_t a = obj.attached_obj;
		obj_detach_one(vmobjptridx(a));
		// A broken chain would never end: drop it.
		if (obj.attached_obj == a)
			obj.attached_obj = object_none;
	}
	// reset_objects sets the count to zero even when the slots it keeps hold debris. Without the
	// test for zero, the unsigned count would wrap to a huge value and obj_create would refuse
	// further debris.
	if (obj.type == OBJ_DEBRIS && Debris_object_count)
		--Debris_object_count;
	// Has to precede the release of the slot, since it needs the object's segment and its
	// neighbours in the list.
	obj_unlink(objnum);
	obj.type = OBJ_NONE;
	if (num_objects)
		free_obj_list[--num_objects] = objnum;
	// Freeing a slot in the middle leaves the count alone; only the loss of the topmost slot can
	// lower it, and then any free slots just below go with it.
	if (objnum + 1u == Objects.get_count())
		lower_count();
}

void create_small_fireball_on_object(vmobjptridx_t obj, fix size_scale, int sound_flag)
{
	// Somewhere within half the object's size of its centre.
	vms_vector pos;
	make_random_vector(pos);
	vm_vec_scale(pos, obj->size / 2);
	vm_vec_add2(pos, obj->pos);
	// The random factor runs upward from one half: a d_rand() result of 0 gives 0x8000, half of
	// size_scale, and 0x4000 gives 0x10000, exactly size_scale.
	const fix size = fixmul(size_scale, (d_rand() + 0x4000) * 2);
	const segnum_t segnum = find_point_seg(pos, obj->segnum);
	// Near a wall the random point can fall outside the level, and then there is simply no
	// fireball this time.
	if (segnum == segment_none)
		return;
	const imobjptridx_t expl = object_create_explosion(segnum, pos, size, small_fireball_vclip);
	if (expl == object_none)
		return;
	obj_attach(obj, vmobjptridx(expl.get_unchecked_index()));
	// d_rand() stands first in the test, so a number is drawn whether or not sound_flag is set. A
	// robot's sound plays at full volume, any other object's at half.
	if (d_rand() < 8192 && sound_flag)
		digi_link_sound_to_object(small_fireball_sound, obj, 0, obj->type == OBJ_ROBOT ? F1_0 : F1_0 / 2);
}

// Puts the object at the head of the segment's doubly linked list. It must not be in a list
// already: its old next and prev are overwritten here, and the former neighbours would go on
// pointing at it.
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

// An object without a valid segment counts as unlinked and is left alone. Since the function ends
// by setting segment_none, a second call on the same object does nothing.
void obj_unlink(objnum_t objnum)
{
	object &o = Objects.data()[objnum];
	if (o.segnum >= MAX_SEGMENTS)
		return;
	segment &seg = Segments.data()[o.segnum];
	// No predecessor means the object is the head of the list, so the segment itself has to point
	// to the successor.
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
	// The result is not used. The lookup stands first so that whatever it does about a bad number
	// happens while the object is still in its old list.
	segment_at(newsegnum);
	obj_unlink(objnum);
	obj_link(objnum, newsegnum);
}

// Builds the segment lists anew from each object's segnum and ignores the links stored so far,
// which may be stale. The heads are emptied first, since obj_link would otherwise chain new
// entries onto old ones.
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
		// A segment number past the level's end sends the object to segment 0: with 10 segments, a
		// segnum of 12 becomes 0.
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

// Returns false when no segment holds the object's position, and then leaves both its segment and
// its list as they were. fix_object_segs uses that answer to pull such objects back into the
// level.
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
		// An object whose segnum is out of range has no segment centre to be moved to, so it is
		// passed over.
		if (o.type == OBJ_NONE || o.segnum >= Segments.get_count())
			continue;
		if (update_object_seg(vmobjptridx(i)))
			continue;
		const vms_vector old = o.pos;
		compute_segment_center(o.pos, Segments.data()[o.segnum]);
		con_printf(CON_URGENT, "Object %hu claims segment %u, but has position {%i,%i,%i}; moving to {%i,%i,%i}", static_cast<unsigned short>(i), static_cast<unsigned>(o.segnum), old.x, old.y, old.z, o.pos.x, o.pos.y, o.pos.z);
	}
}

// Puts sub at the head of the parent's chain of explosions. The links are kept in sub's expl_info,
// so sub must be an explosion, while the parent can be of any kind because attached_obj belongs to
// every object. sub must not be attached already.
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
	// The parent is gone or has no chain, so there is nothing to unhook. The flag alone is
	// cleared, and the caller's loop in obj_delete copes with a head that did not change.
	if (parent >= MAX_OBJECTS || Objects.data()[parent].type == OBJ_NONE || Objects.data()[parent].attached_obj == object_none)
	{
		sub->flags &= ~OF_ATTACHED;
		return;
	}
	object &p = Objects.data()[parent];
	if (e.next_attach != object_none)
		Objects.data()[e.next_attach].ctype.expl_info.prev_attach = e.prev_attach;
	// Without a predecessor sub was the head, and the parent itself must point to the next one.
	// attach_parent keeps its old value afterwards; whether an object is attached is told by
	// OF_ATTACHED.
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

// Changes what a powerup is together with its look. An id past the table is still stored, but size
// and clip then stay as they were, and the frame time is taken only from a clip number inside
// Vclip.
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
	// The size is the radius of the ship's model, or 0 while the model number is not a valid one.
	obj.size = m >= 0 && static_cast<std::size_t>(m) < MAX_POLYGON_MODELS ? Polygon_models[m].rad : 0;
	// In this mode object_move_one leaves the ship's controls alone unless it is slew_obj, so it
	// does not answer the flying controls until the control type is changed.
	obj.control_type = CT_SLEW;
	obj.movement_type = MT_PHYSICS;
	obj.lifeleft = IMMORTAL_TIME;
	obj.attached_obj = object_none;
	reset_player_object();
}

// Brings the player's object to rest and gives it the ship's physics and model. It does not change
// the type, position, segment or shields. Clearing the object flags also takes away
// OF_SHOULD_BE_DEAD, which would otherwise start a death sequence on the next frame.
void reset_player_object()
{
	object &obj = *ConsoleObject;
	physics_info &p = obj.mtype.phys_info;
	p.velocity = p.thrust = p.rotvel = p.rotthrust = {};
	p.turnroll = 0;
	p.mass = only_player_ship.mass;
	p.drag = only_player_ship.drag;
	// The flags are added to those already there, unlike the object flags below, which are
	// overwritten.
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

// Empties the whole pool, then makes slot 0 the player's object and links it to segment 0. The
// segment heads are cleared before that link, as they may still name objects of the earlier pool.
// num_objects ends at 1, so the first object created gets slot 1.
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

// Keeps slots 0 to n - 1 and empties the rest. The live objects must already be packed into those
// slots, because a hole below n would be counted as used. Wiped slots are not taken out of their
// segment lists here, so they must be unlinked already or the lists must be rebuilt afterwards.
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

// Works out the free list, num_objects and the pool's count from the object types alone, for use
// when the slots were filled without obj_allocate. Unlike reset_objects it accepts holes between
// live objects.
void special_reset_objects()
{
	unsigned entry = MAX_OBJECTS;
	unsigned highest = 0;
	num_objects = MAX_OBJECTS;
	for (unsigned i = MAX_OBJECTS; i-- > 0;)
	{
		if (Objects.data()[i].type == OBJ_NONE)
		{
			// The walk goes downward and the list is filled from its end, so the lowest free slot
			// comes up first. In a pool of 8 with slots 2, 5 and 6 free, entries 7, 6 and 5
			// receive 6, 5 and 2; num_objects ends at 5 and the next allocation reads entry 5,
			// slot 2.
			free_obj_list[--entry] = static_cast<objnum_t>(i);
			--num_objects;
		}
		else if (!highest)
			highest = i;
	}
	Objects.set_count(highest + 1);
}

namespace
{

// An object moved from slot `from` to slot `to`: what names it by its
// slot (the explosions attached to it and the one it is attached to, the
// players' ships) and by its address follows it.
void object_renumbered(objnum_t from, objnum_t to)
{
	object &moved = Objects.data()[to];
	// At most one link per slot, so that a broken chain still ends.
	objnum_t a = moved.attached_obj;
	for (unsigned n = 0; a < MAX_OBJECTS && n < MAX_OBJECTS; ++n, a = Objects.data()[a].ctype.expl_info.next_attach)
		Objects.data()[a].ctype.expl_info.attach_parent = to;
	if (moved.flags & OF_ATTACHED)
	{
		// The moved explosion's neighbours still name its old slot. Without a predecessor it is
		// the head of the chain, so the parent's attached_obj is corrected instead.
		explosion_info &e = moved.ctype.expl_info;
		if (e.prev_attach < MAX_OBJECTS)
			Objects.data()[e.prev_attach].ctype.expl_info.next_attach = to;
		else if (e.attach_parent < MAX_OBJECTS)
			Objects.data()[e.attach_parent].attached_obj = to;
		if (e.next_attach < MAX_OBJECTS)
			Objects.data()[e.next_attach].ctype.expl_info.prev_attach = to;
	}
	for (player &p : Players)
		if (p.objnum == from)
			p.objnum = to;
	// Used for comparison only. The slot behind it has been emptied by the time this runs.
	object *const old_address = &Objects.data()[from];
	for (object **const p : {&ConsoleObject, &Viewer, &Viewer_save, &Dead_player_camera, &slew_obj})
		if (*p == old_address)
			*p = &moved;
	for (object *&m : Guided_missile)
		if (m == old_address)
			m = &moved;
}

} // namespace

// Closes the holes by moving the topmost live object into the lowest free slot until none remain.
// With slots 0, 3 and 4 live, 4 moves to 1 and 3 moves to 2, which leaves 0 to 2 and a count of 3.
// Slot numbers or addresses kept anywhere that object_renumbered does not correct are out of date
// afterwards.
void compress_objects()
{
	for (unsigned low = 0; low < Objects.get_count(); ++low)
	{
		if (Objects.data()[low].type != OBJ_NONE)
			continue;
		// The highest live object above the free slot moves down into it.
		unsigned high = Objects.get_count() - 1;
		while (high > low && Objects.data()[high].type == OBJ_NONE)
			--high;
		if (high <= low)
			break;
		object &from = Objects.data()[high];
		// The segment is remembered because obj_unlink erases it. The object has to leave the list
		// under its old number before the copy, since its neighbours point to that number, and it
		// is linked again under the new one.
		const segnum_t segnum = from.segnum;
		if (segnum < MAX_SEGMENTS)
			obj_unlink(static_cast<objnum_t>(high));
		Objects.data()[low] = from;
		Objects.data()[low].next = Objects.data()[low].prev = object_none;
		Objects.data()[low].segnum = segment_none;
		if (segnum < MAX_SEGMENTS)
			obj_link(static_cast<objnum_t>(low), segnum);
		from = {};
		from.type = OBJ_NONE;
		from.segnum = segment_none;
		from.next = from.prev = from.attached_obj = object_none;
		object_renumbered(static_cast<objnum_t>(high), static_cast<objnum_t>(low));
		// Every slot from high upward is empty now, so the next search can start just below it.
		Objects.set_count(high);
	}
	// num_objects has not changed, as nothing was created or deleted, and the live objects now
	// fill exactly the slots below it. That is what reset_objects requires to rebuild the free
	// list.
	reset_objects(num_objects);
}

// Removes weapons, fireballs, debris and anything already exploding. Mines survive unless
// clear_all is set; in game 2 a weapon flagged as placable is spared even then, unless it is
// exploding.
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
		// The OBJ_NONE test matters: deleting a free slot again would enter it in the free list
		// twice, and two objects could then share it.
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
	// One less than IMMORTAL_TIME fails the equality test in object_move_one, so a marker's
	// lifeleft runs down frame by frame while still lasting practically for ever.
	o.lifeleft = IMMORTAL_TIME - 1;
	return obj;
}
#endif // VK_GAME == 2

namespace
{

// The multi-byte fields of a record part, as offsets and widths.
struct rw_field
{
	std::size_t offset;
	unsigned width;
};

void swap_field(uint8_t *base, const rw_field f)
{
	// Reversing the bytes turns 01 02 03 04 into 04 03 02 01, and doing it twice restores the
	// field. Working on bytes avoids reading a wide value at an odd address.
	std::reverse(base + f.offset, base + f.offset + f.width);
}

// A run of n fields of one width from offset on.
void swap_run(uint8_t *base, std::size_t offset, unsigned width, unsigned n)
{
	for (unsigned i = 0; i < n; ++i)
		swap_field(base, {offset + i * width, width});
}

template <std::size_t N>
void swap_fields(uint8_t *base, const rw_field (&fields)[N])
{
	for (const rw_field f : fields)
		swap_field(base, f);
}

} // namespace

// The record is packed: its fields are swapped at whatever alignment the
// record's bytes have.
__attribute__((no_sanitize("alignment"))) void object_rw_swap(object_rw &obj, int swap)
{
	if (!swap)
		return;
	uint8_t *const b = reinterpret_cast<uint8_t *>(&obj);
	// Fields of a single byte need no swap and are not listed. The movement, control and render
	// types are not swapped either, so the switches below can read them whichever byte order the
	// record is in.
	swap_fields(b, {{offsetof(object_rw, signature), 4}, {offsetof(object_rw, next), 2}, {offsetof(object_rw, prev), 2}, {offsetof(object_rw, segnum), 2}, {offsetof(object_rw, attached_obj), 2}, {offsetof(object_rw, size), 4}, {offsetof(object_rw, shields), 4}, {offsetof(object_rw, lifeleft), 4}});
	swap_run(b, offsetof(object_rw, pos), 4, 3);
	swap_run(b, offsetof(object_rw, orient), 4, 9);
	swap_run(b, offsetof(object_rw, last_pos), 4, 3);
	uint8_t *const m = b + offsetof(object_rw, mtype);
	switch (obj.movement_type)
	{
	case MT_PHYSICS:
		// Velocity, thrust, mass, drag, brakes, rotational velocity and
		// thrust: 15 words; then turnroll and flags.
		swap_run(m, 0, 4, 15);
		swap_run(m, offsetof(physics_info_rw, turnroll), 2, 2);
		break;
	case MT_SPINNING:
		// The three words of the spin rate.
		swap_run(m, 0, 4, 3);
		break;
	}
	uint8_t *const c = b + offsetof(object_rw, ctype);
	switch (obj.control_type)
	{
	case CT_WEAPON:
		swap_fields(c, {{offsetof(laser_info_rw, parent_type), 2}, {offsetof(laser_info_rw, parent_num), 2}, {offsetof(laser_info_rw, parent_signature), 4}, {offsetof(laser_info_rw, creation_time), 4}, {offsetof(laser_info_rw, last_hitobj), 2}, {offsetof(laser_info_rw, track_goal), 2}, {offsetof(laser_info_rw, multiplier), 4}});
		break;
	case CT_EXPLOSION:
		swap_fields(c, {{offsetof(explosion_info_rw, spawn_time), 4}, {offsetof(explosion_info_rw, delete_time), 4}, {offsetof(explosion_info_rw, delete_objnum), 2}, {offsetof(explosion_info_rw, attach_parent), 2}, {offsetof(explosion_info_rw, prev_attach), 2}, {offsetof(explosion_info_rw, next_attach), 2}});
		break;
	case CT_AI:
		swap_fields(c, {{offsetof(ai_static_rw, hide_segment), 2}, {offsetof(ai_static_rw, hide_index), 2}, {offsetof(ai_static_rw, path_length), 2}, {offsetof(ai_static_rw, danger_laser_num), 2}, {offsetof(ai_static_rw, danger_laser_signature), 4}, {offsetof(ai_static_rw, dying_start_time), 4}});
		break;
#if VK_GAME == 2
	case CT_LIGHT:
		swap_field(c, {offsetof(light_info_rw, intensity), 4});
		break;
#else
	case CT_LIGHT:
		// Game 1 swaps a light's data as a powerup's.
#endif // VK_GAME == 2
	case CT_POWERUP:
		swap_fields(c, {{offsetof(powerup_info_rw, count), 4}, {offsetof(powerup_info_rw, creation_time), 4}, {offsetof(powerup_info_rw, flags), 4}});
		break;
	}
	uint8_t *const r = b + offsetof(object_rw, rtype);
	switch (obj.render_type)
	{
	case RT_NONE:
		// A dead player's ship is a ghost with RT_NONE but keeps its model data, as
		// dead_player_frame changes just its types. That data therefore still has to be swapped.
		if (obj.type != OBJ_GHOST)
			break;
		[[fallthrough]];
	case RT_POLYOBJ:
	case RT_MORPH:
		swap_field(r, {offsetof(polyobj_info_rw, model_num), 4});
		// Three 16-bit angles for each submodel.
		swap_run(r, offsetof(polyobj_info_rw, anim_angles), 2, 3 * MAX_SUBMODELS);
		swap_run(r, offsetof(polyobj_info_rw, subobj_flags), 4, 3);
		break;
	case RT_FIREBALL:
	case RT_HOSTAGE:
	case RT_POWERUP:
	case RT_WEAPON_VCLIP:
		swap_run(r, offsetof(vclip_info_rw, vclip_num), 4, 2);
		break;
	}
}

// Reports a wrong type on the console and lets the program carry on; it does not repair or reject
// the object.
void check_warn_object_type(const object &obj, uint8_t expected, const char *file, unsigned line)
{
	if (obj.type != expected)
		con_printf(CON_URGENT, "%s:%u: BUG: object %p has type %u, expected %u", file, line, static_cast<const void *>(&obj), unsigned{obj.type}, unsigned{expected});
}

uint8_t Player_dead_state;
// Null outside a death sequence, and object_move_all insists on that before it starts a new one.
// During the sequence it is either a real camera object or, when none could be created, the old
// viewer.
object *Dead_player_camera;
object *Viewer_save;
int Player_flags_save;
uint8_t Control_type_save, Render_type_save;
// Set once the ship's contents have been scattered, so that an aborted death sequence does not
// scatter them again. dead_player_end clears it for the next life.
int Player_eggs_dropped;
int Death_sequence_aborted;
fix Camera_to_player_dist_goal;
// Cleared before an object's control step and looked at after its movement, so a request raised
// during either one belongs to that object.
int Drop_afterburner_blob_flag;

namespace
{

// States of Player_dead_state.
constexpr uint8_t PLAYER_ALIVE = 0;
constexpr uint8_t PLAYER_DYING = 1;
constexpr uint8_t PLAYER_EXPLODED = 2;

// How long the local ship has been dead.
fix time_dead;

// The death sequence's times: the ship spins for 2 s and then blows up;
// the camera follows it for 4 s and then drifts.
constexpr fix DEATH_SPIN_TIME = 2 * F1_0;
constexpr fix DEATH_CAMERA_TIME = 4 * F1_0;
constexpr fix DEATH_CAMERA_MAX_DIST = 20 * F1_0;

#if VK_GAME == 2
// The orbs a hoard player can carry.
constexpr unsigned MAX_HOARD_ORBS = 12;
#endif // VK_GAME == 2

// Above this highest slot the clean-up frees room: 20 slots stay free for
// the weapons and explosions of heavy fights.
constexpr unsigned MAX_USED_OBJECTS = MAX_OBJECTS - 20;

// Sounds of a ship touching lava and water.
constexpr int SOUND_LAVAFALL_HISS = 150;
constexpr int SOUND_SHIP_IN_WATERFALL = 158;

bool is_local_ship(const object &obj)
{
	return obj.type == OBJ_PLAYER && obj.id == Player_num;
}

// The camera that shows the dead ship from outside; the viewer stands in
// while none can be made.
void create_death_camera(const object &player)
{
	// When this fails, Dead_player_camera equals Viewer_save, and dead_player_frame takes that as
	// its cue to try again each frame.
	const imobjptridx_t camera = obj_create(OBJ_CAMERA, 0, player.segnum, player.pos, &player.orient, 0, CT_NONE, MT_NONE, RT_NONE);
	if (camera != object_none)
		Viewer = Dead_player_camera = camera;
	else
		Dead_player_camera = Viewer;
}

// Whether the death sequence has a camera of its own (not the viewer that
// stood in when none could be made).
bool has_death_camera()
{
	return Dead_player_camera && Dead_player_camera != Viewer_save && Dead_player_camera->type == OBJ_CAMERA;
}

// The local ship was found dead: the death sequence starts and a camera
// shows it from outside.
void start_player_death_sequence(vmobjptridx_t playerp)
{
	object &player = *playerp;
	reset_rear_view();
	if (!(Game_mode & GM_NETWORK))
		HUD_clear_messages();
	Death_sequence_aborted = 0;
	if (Game_mode & GM_NETWORK)
	{
#if VK_GAME == 2
		// A hoard player killed by a player of the other side carries one
		// more orb into the drop.
		player_info &pl = player.ctype.player_info;
		const objnum_t killer = pl.killer_objnum;
		// Orbs are counted in the ammunition slot of the proximity bombs. The killer has to be
		// another player's ship, and in a team game one from a different team. The extra orb is
		// added before multi_send_kill is called with the ship below.
		if ((Game_mode & GM_HOARD) && pl.secondary_ammo[PROXIMITY_INDEX] < MAX_HOARD_ORBS && killer != object_none && killer != playerp && killer < MAX_OBJECTS)
		{
			const object &k = Objects.data()[killer];
			if (k.type == OBJ_PLAYER && (!(Game_mode & GM_TEAM) || get_team(k.id) != get_team(Player_num)))
				++pl.secondary_ammo[PROXIMITY_INDEX];
		}
#endif // VK_GAME == 2
		multi_send_kill(player);
	}
	Player_dead_state = PLAYER_DYING;
	con_printf(CON_DEBUG, "Ship destroyed: the death sequence starts");
	physics_info &pi = player.mtype.phys_info;
	pi.thrust = pi.rotthrust = {};
	// Must be saved before create_death_camera, which may point Viewer at the new camera.
	Viewer_save = Viewer;
	create_death_camera(player);
	select_cockpit(CM_LETTERBOX);
	if (Newdemo_state == ND_STATE_RECORDING)
		newdemo_record_letterbox();
	// The saved copy still contains OF_SHOULD_BE_DEAD. Clearing the mark on the ship lets
	// object_move_one process it again, so that it can drift and spin while dying; dead_player_end
	// masks the mark out when it restores the flags.
	Player_flags_save = player.flags;
	player.flags &= ~OF_SHOULD_BE_DEAD;
	Control_type_save = player.control_type;
	Render_type_save = player.render_type;
	player.control_type = CT_NONE;
	PaletteRedAdd = PaletteGreenAdd = PaletteBlueAdd = 0;
}

// Put the camera Camera_to_player_dist_goal from the ship, in its own
// direction from it when the line there is clear, else in a random clear
// direction (six tries); it stays where it is when none is clear.
void set_camera_pos(vmobjptridx_t camera, const object &ship, objnum_t shipnum)
{
	vms_vector v;
	vm_vec_sub(v, camera->pos, ship.pos);
	// Camera and ship are at the same point, which gives no direction to normalize, so a tiny step
	// along x stands in.
	if (!v.x && !v.y && !v.z)
		v.x = F1_0 / 16;
	for (unsigned attempt = 0; attempt < 6; ++attempt)
	{
		vm_vec_normalize_quick(v);
		vm_vec_scale(v, Camera_to_player_dist_goal);
		vms_vector candidate, far;
		vm_vec_add(candidate, ship.pos, v);
		// The first try checks the line just as far as the camera will go. The random directions
		// must be clear for one and a half times that distance, which keeps the camera off a wall
		// behind it.
		vm_vec_scale_add(far, ship.pos, v, attempt ? 3 * F1_0 / 2 : F1_0);
		fvi_query fq{&ship.pos, &far, ship.segnum, shipnum, 0, {}, 0};
		fvi_info hit{};
		if (find_vector_intersection(fq, hit) == FVI_HIT_NONE)
		{
			camera->pos = candidate;
			update_object_seg(camera);
			return;
		}
		make_random_vector(v);
	}
}

// A text of the text file with its count: the first %d, %i or %u gives n
// and %% a percent sign; any other conversion is shown as it stands, so
// that a text from the data never reads arguments that are not there.
std::string text_with_count(const char *text, unsigned n)
{
	std::string out;
	bool counted = false;
	for (const char *p = text; *p; ++p)
	{
		// A percent sign at the very end is followed by the terminating zero, matches neither case
		// and is copied as it is. For n = 3, "%d of 100%%" becomes "3 of 100%".
		if (*p == '%' && p[1] == '%')
		{
			out += '%';
			++p;
		}
		else if (*p == '%' && !counted && (p[1] == 'd' || p[1] == 'i' || p[1] == 'u'))
		{
			out += std::to_string(n);
			counted = true;
			++p;
		}
		else
			out += *p;
	}
	return out;
}

// The hostages on board die with the ship.
void lose_hostages()
{
	uint8_t &on_board = Players[Player_num].hostages_on_board;
	const unsigned n = on_board;
	on_board = 0;
	// Three texts follow each other: none, one, and several. Five hostages lead to the third, at
	// offset 2.
	const unsigned text = TXT_HOSTAGES_LOST_NONE + (n > 1 ? 2 : n);
	const char *const s = Text_string[text];
	if (!s)
		return;
	if (n > 1)
		HUD_init_message_literal(HUD_MSG_DEFAULT, text_with_count(s, n).c_str());
	else
		HUD_init_message_literal(HUD_MSG_DEFAULT, s);
}

// The dead ship's contents are scattered, once.
void drop_dead_player_eggs(vmobjptridx_t ship)
{
	drop_player_eggs(*ship);
	Player_eggs_dropped = 1;
	if (Game_mode & GM_NETWORK)
		multi_send_player_deres(deres_type_t::explode);
}

// Constant rotation by spin_rate, in turns per second.
void spin_object(object &obj)
{
	const vms_vector &r = obj.mtype.spin_rate;
	// The angles are in the order pitch, bank, heading, hence x, z, y. A rate of one half over a
	// frame of a quarter second gives 0x2000, an eighth of a turn.
	const vms_angvec rot{static_cast<fixang>(fixmul(r.x, FrameTime)), static_cast<fixang>(fixmul(r.z, FrameTime)), static_cast<fixang>(fixmul(r.y, FrameTime))};
	obj.orient = vm_matrix_x_matrix(obj.orient, vm_angles_2_matrix(rot));
	// Repeated fixed-point products slowly pull the matrix out of square, so it is put right each
	// time.
	check_and_fix_matrix(obj.orient);
}

// The triggers of the sides the ship crossed in this frame's step, in
// order; false when one of them changed the level.
bool check_crossed_triggers(vcobjptridx_t obj)
{
	const int level = Current_level_num;
	// A path of n segments has n - 1 crossings. Writing the test as i + 1 keeps an empty list from
	// wrapping the unsigned bound.
	for (unsigned i = 0; i + 1 < n_phys_segs; ++i)
	{
		const segnum_t from = phys_seglist[i];
		const unsigned side = find_connect_side(phys_seglist[i + 1], segment_at(from));
		if (side < MAX_SIDES_PER_SEGMENT)
			check_trigger(from, side, obj, 0);
#if VK_GAME == 2
		// After a change of level the remaining segment numbers belong to a level that is no
		// longer loaded, so the walk must end and the caller must stop with this object.
		if (Current_level_num != level)
			return false;
#else
		(void)level;
#endif // VK_GAME == 2
	}
	return true;
}

#if VK_GAME == 2
// Lava and water in the illusory walls the ship touches: a hiss while it
// is in them.
void check_volatile_walls(vmobjptridx_t obj)
{
	object &o = *obj;
	const segment &seg = segment_at(o.segnum);
	// Has one bit for each side that a sphere of the ship's size reaches across, so walls are
	// noticed when the hull touches them and not only the centre.
	const int sidemask = get_seg_masks(o.pos, seg, o.size).sidemask;
	player_info &pl = o.ctype.player_info;
	bool under = false;
	for (unsigned side = 0; side < MAX_SIDES_PER_SEGMENT; ++side)
	{
		if (!(sidemask & (1 << side)))
			continue;
		const wallnum_t w = seg.sides[side].wall_num;
		if (w == wall_none || w >= Walls.get_count() || Walls.data()[w].type != WALL_ILLUSION)
			continue;
		const volatile_wall_result r = check_volatile_wall(obj, o.segnum, side);
		if (r == volatile_wall_result::none)
			continue;
		under = true;
		// The flag keeps the sound from being started again every frame; it stops below once no
		// such wall is touched.
		if (!pl.lavafall_hiss_playing)
		{
			pl.lavafall_hiss_playing = true;
			digi_link_sound_to_object3(r == volatile_wall_result::lava ? SOUND_LAVAFALL_HISS : SOUND_SHIP_IN_WATERFALL, obj, 1, F1_0, vm_distance{256 * F1_0}, -1, -1);
			break;
		}
	}
	if (!under && pl.lavafall_hiss_playing)
	{
		pl.lavafall_hiss_playing = false;
		digi_kill_sound_linked_to_object(obj);
	}
}

// The local player's guided missile dies as it flies into the exit.
void check_guided_missile_exit(const object &obj, segnum_t previous_segment)
{
	// The signature is checked too, because the slot may have been given to another object since
	// the missile was fired.
	if (&obj != Guided_missile[Player_num] || obj.signature != Guided_missile_sig[Player_num] || obj.segnum == previous_segment)
		return;
	const segment &old = segment_at(previous_segment);
	const unsigned side = find_connect_side(obj.segnum, old);
	if (side >= MAX_SIDES_PER_SEGMENT)
		return;
	const wallnum_t w = old.sides[side].wall_num;
	if (w == wall_none || w >= Walls.get_count())
		return;
	const trgnum_t t = Walls.data()[w].trigger;
	// A lifetime of 0 is not yet below zero. The next frame's subtraction takes it there, and
	// object_move_one then ends the missile.
	if (t != trigger_none && t < Triggers.get_count() && Triggers.data()[t].type == TRG_EXIT)
		Guided_missile[Player_num]->lifeleft = 0;
}

// A weapon with a trail leaves blobs behind, more often the faster it
// flies.
void drop_weapon_trail(vmobjptridx_t obj)
{
	object &o = *obj;
	const int size = Weapon_info[o.id].afterburner_size;
	if (!size)
		return;
	const fix speed = vm_vec_mag_quick(o.mtype.phys_info.velocity);
	fix delay, lifetime;
	if (speed > 200 * F1_0)
	{
		delay = F1_0 / 16;
		lifetime = 3 * F1_0 / 32;
	}
	else if (speed <= 40 * F1_0)
	{
		delay = F1_0 / 4;
		lifetime = 3 * F1_0 / 8;
	}
	else
	{
		// The spacing shrinks as speed grows: at 100 units per second it is 0.13 s with a lifetime
		// of 0.195 s. Outside a network game these become 0.065 s and 0.39 s below, giving a
		// denser and longer trail.
		delay = fixdiv(13 * F1_0, speed);
		lifetime = delay * 3 / 2;
	}
	if (!(Game_mode & GM_NETWORK))
	{
		delay /= 2;
		lifetime *= 2;
	}
	fix64 &last = o.ctype.laser_info.last_afterburner_time;
	// The first test covers a game clock that stands before the stored time, which would otherwise
	// hold the trail back until the clock caught up.
	if (GameTime64 < last || GameTime64 > last + delay)
	{
		drop_afterburner_blobs(o, 1, size * F1_0 / 16, lifetime);
		last = GameTime64;
	}
}
#endif // VK_GAME == 2

// Whether the clean-up's pass frees this short-lived object.
bool freed_in_pass(const object &o, unsigned pass)
{
	switch (pass)
	{
	case 0:
		return o.type == OBJ_DEBRIS;
	// A fireball that still has an object to delete matches no pass and is left to finish its
	// work.
	case 1:
		return o.type == OBJ_FIREBALL && o.ctype.expl_info.delete_objnum == object_none;
	case 2:
		return o.type == OBJ_WEAPON && o.id == FLARE_ID;
	default:
		return o.type == OBJ_WEAPON && o.id != FLARE_ID;
	}
}

// One object's frame: its control step, its lifetime, its movement, and
// what the local ship meets on the way.
void object_move_one(vmobjptridx_t obj)
{
	object &o = *obj;
	const segnum_t previous_segment = o.segnum;
	// Has to be stored before anything below moves the object.
	o.last_pos = o.pos;
	if (is_local_ship(o))
	{
		player_info &pl = o.ctype.player_info;
#if VK_GAME == 2
		if (Game_mode & GM_CAPTURE)
			fuelcen_check_for_goal(o.segnum);
		else if (Game_mode & GM_HOARD)
			fuelcen_check_for_hoard_goal(o.segnum);
#endif // VK_GAME == 2
		// The second argument is the room left up to 100: a ship with 90 energy can take 10. Above
		// 100 it is negative, so the gain is added only when it is positive.
		const fix fuel = fuelcen_give_fuel(o.segnum, 100 * F1_0 - pl.energy);
		if (fuel > 0)
			pl.energy += fuel;
#if VK_GAME == 2
		const fix shields = repaircen_give_shields(o.segnum, 100 * F1_0 - o.shields);
		if (shields > 0)
			o.shields += shields;
#endif // VK_GAME == 2
	}
	if (o.lifeleft != IMMORTAL_TIME)
		o.lifeleft -= FrameTime;
	Drop_afterburner_blob_flag = 0;
	switch (o.control_type)
	{
	case CT_NONE:
	case CT_LIGHT:
	case CT_REMOTE:
		break;
	case CT_SLEW:
		// The one object in slew mode moves straight by the controls;
		// any other object of this kind stands still.
		if (&o == slew_obj)
			slew_frame(0);
		break;
	case CT_FLYING:
		read_flying_controls(o);
		break;
	case CT_REPAIRCEN:
	case CT_POWERUP:
		do_powerup_frame(obj);
		break;
	case CT_EXPLOSION:
		do_explosion_sequence(o);
		break;
	case CT_AI:
		// Suspended robots leave the function here, so their expiry check and movement are skipped
		// as well, not just their thinking.
		if (Game_suspended & SUSP_ROBOTS)
			return;
		do_ai_frame(obj);
		break;
	case CT_MORPH:
		if (Game_suspended & SUSP_ROBOTS)
			return;
		do_morph_frame(o);
		do_ai_frame(obj);
		break;
	case CT_WEAPON:
		Laser_do_weapon_sequence(obj);
		break;
	case CT_DEBRIS:
		do_debris_frame(obj);
		break;
	case CT_CNTRLCEN:
		do_controlcen_frame(o);
		break;
	default:
		Error(src, __LINE__, __func__, "Unknown control type %d in object %hu, sig/type/id = %i/%i/%i", o.control_type, static_cast<unsigned short>(obj.get_unchecked_index()), o.signature, o.type, o.id);
	}
	// An expired weapon with a damage radius goes off in a blast instead of just vanishing, and in
	// game 2 an expired robot explodes. The object itself is removed at the start of the next
	// object_move_all.
	if (o.lifeleft < 0)
	{
		o.flags |= OF_SHOULD_BE_DEAD;
		if (o.type == OBJ_WEAPON && o.id < MAX_WEAPON_TYPES && Weapon_info[o.id].damage_radius)
			explode_badass_weapon(obj, o.pos);
#if VK_GAME == 2
		else if (o.type == OBJ_ROBOT)
			explode_object(obj, 0);
#endif // VK_GAME == 2
	}
	// The control step may have deleted or killed the object, and then it must not be moved: its
	// slot may already be free.
	if (o.type == OBJ_NONE || (o.flags & OF_SHOULD_BE_DEAD))
		return;
	if (o.movement_type == MT_PHYSICS)
		do_physics_sim(o);
	else if (o.movement_type == MT_SPINNING)
		spin_object(o);
	if (o.movement_type == MT_PHYSICS && o.type == OBJ_PLAYER)
	{
		// More than one entry in the physics path means that a side was crossed. When a trigger
		// changed the level, nothing more may be done with this object.
		if (previous_segment != o.segnum && n_phys_segs > 1 && !check_crossed_triggers(obj))
			return;
#if VK_GAME == 2
		check_volatile_walls(obj);
#endif // VK_GAME == 2
	}
#if VK_GAME == 2
	check_guided_missile_exit(o, previous_segment);
	if (Drop_afterburner_blob_flag)
	{
		drop_afterburner_blobs(o, 2, 5 * F1_0 / 2, -1);
		if (Game_mode & GM_NETWORK)
			multi_send_drop_blobs(Player_num);
		Drop_afterburner_blob_flag = 0;
	}
	if (o.type == OBJ_WEAPON && o.id < MAX_WEAPON_TYPES)
		drop_weapon_trail(obj);
#endif // VK_GAME == 2
}

} // namespace

// Only marks objects with OF_SHOULD_BE_DEAD; the slots become free when object_move_all deletes
// them. Objects already marked count as free, and the function returns early once enough of them
// are found.
void free_object_slots(unsigned num_used)
{
	const unsigned keep_free = MAX_OBJECTS - num_used;
	const unsigned count = Objects.get_count();
	unsigned free = MAX_OBJECTS - count;
	std::array<objnum_t, MAX_OBJECTS> candidates;
	unsigned n = 0;
	for (unsigned i = 0; i < count; ++i)
	{
		const object &o = Objects.data()[i];
		if (o.type == OBJ_NONE || (o.flags & OF_SHOULD_BE_DEAD))
		{
			if (free >= keep_free)
				return;
			++free;
		}
		else if (o.type == OBJ_FIREBALL || o.type == OBJ_WEAPON || o.type == OBJ_DEBRIS)
			candidates[n++] = static_cast<objnum_t>(i);
	}
	// For a limit 20 below the pool's size with 3 slots free and 50 candidates, to_free is 17. The
	// comparison comes before the subtraction because these values are unsigned.
	const unsigned to_free = std::min(keep_free > free ? keep_free - free : 0u, n);
	unsigned marked = 0;
	// Debris first, then fireballs that delete nothing, then flares, then
	// the other weapons.
	for (unsigned pass = 0; pass < 4 && marked < to_free; ++pass)
		for (unsigned i = 0; i < to_free && marked < to_free; ++i)
		{
			object &o = Objects.data()[candidates[i]];
			if (!(o.flags & OF_SHOULD_BE_DEAD) && freed_in_pass(o, pass))
			{
				o.flags |= OF_SHOULD_BE_DEAD;
				++marked;
			}
		}
}

void object_move_all()
{
	// Has to run before the loop below, which then deletes the newly marked objects in the same
	// frame.
	if (Objects.get_count() - 1 > MAX_USED_OBJECTS)
		free_object_slots(MAX_USED_OBJECTS);
	bool local_ship_seen = false;
	for (unsigned i = 0; i < Objects.get_count(); ++i)
	{
		object &o = Objects.data()[i];
		if (o.type == OBJ_NONE || !(o.flags & OF_SHOULD_BE_DEAD))
			continue;
		// Player objects are not deleted here. The local ship goes into its death sequence
		// instead, and a marked ship of another player is left as it is.
		if (o.type != OBJ_PLAYER)
		{
			obj_delete(vmobjptridx(i));
			continue;
		}
		if (o.id != Player_num || local_ship_seen)
			continue;
		local_ship_seen = true;
		if (Player_dead_state == PLAYER_ALIVE && !Dead_player_camera && (!(Game_mode & GM_NETWORK) || Players[Player_num].connected == CONNECT_PLAYING))
			start_player_death_sequence(vmobjptridx(i));
	}
	if (ConsoleObject)
	{
		uint16_t &flags = ConsoleObject->mtype.phys_info.flags;
		if (PlayerCfg.AutoLeveling)
			flags |= PF_LEVELLING;
		else
			flags &= ~PF_LEVELLING;
	}
	// The count is read afresh on each round, so an object created during the loop in a higher
	// slot gets its first step in this same frame.
	for (unsigned i = 0; i < Objects.get_count(); ++i)
	{
		object &o = Objects.data()[i];
		if (o.type != OBJ_NONE && !(o.flags & OF_SHOULD_BE_DEAD))
			object_move_one(vmobjptridx(i));
	}
}

void dead_player_frame()
{
	if (Player_dead_state == PLAYER_ALIVE)
	{
		// Held at zero during life, so that each death starts its clock from the beginning.
		time_dead = 0;
		return;
	}
	if (!ConsoleObject)
		return;
	object &ship = *ConsoleObject;
	const objnum_t shipnum = static_cast<objnum_t>(ConsoleObject - Objects.data());
	time_dead += FrameTime;
	if (Dead_player_camera == Viewer_save)
		create_death_camera(ship);
	// The ship spins down over two seconds.
	physics_info &pi = ship.mtype.phys_info;
	// The rates fall in step with the time left: half a second in, r is 1.5 s and the rotation is
	// 0.375, 0.75 and 0.5 about x, y and z.
	const fix r = DEATH_SPIN_TIME - time_dead;
	if (r > 0)
		pi.rotvel = {r / 4, r / 2, r / 3};
	else
		pi.rotvel = {};
	// The camera draws back by 8 units a second, up to 20 units beyond the ship's size, a limit it
	// reaches after 2.5 s.
	Camera_to_player_dist_goal = ship.size + std::min(static_cast<fix>(fixmul64(time_dead, 8 * F1_0)), DEATH_CAMERA_MAX_DIST);
	// Without a camera of its own the old viewer only stands in: it is
	// neither moved nor turned.
	if (has_death_camera())
	{
		const vmobjptridx_t camera = vmobjptridx(static_cast<objnum_t>(Dead_player_camera - Objects.data()));
		if (vm_vec_dist_quick(camera->pos, ship.pos) < Camera_to_player_dist_goal)
			set_camera_pos(camera, ship, shipnum);
		// For the first four seconds the camera is turned towards the ship and keeps a copy of its
		// motion. After that it becomes a physics object itself and drifts on with the motion
		// copied last.
		if (time_dead < DEATH_CAMERA_TIME)
		{
			vms_vector to_ship;
			vm_vec_sub(to_ship, ship.pos, camera->pos);
			vm_vector_2_matrix(camera->orient, to_ship, nullptr, nullptr);
			camera->mtype.phys_info = pi;
			camera->mtype.phys_info.flags &= ~PF_WIGGLE;
		}
		else
			camera->movement_type = MT_PHYSICS;
	}
	// The chance is in proportion to the frame time, so the fireballs come at about the same rate
	// whatever the frame rate.
	if (time_dead <= DEATH_SPIN_TIME && d_rand() < 4 * FrameTime)
	{
		if (Game_mode & GM_NETWORK)
			multi_send_create_explosion(Player_num);
		create_small_fireball_on_object(vmobjptridx(shipnum), F1_0, 1);
	}
	// Happens once per death, because the state changes inside. The contents are dropped while the
	// ship is still a player object; afterwards it becomes an undrawn ghost that keeps its slot,
	// since ConsoleObject still points there.
	if (time_dead > DEATH_SPIN_TIME && Player_dead_state != PLAYER_EXPLODED)
	{
		lose_hostages();
		Player_dead_state = PLAYER_EXPLODED;
		drop_dead_player_eggs(vmobjptridx(shipnum));
		explode_badass_player(ship);
		explode_object(vmobjptridx(shipnum), 0);
		ship.type = OBJ_GHOST;
		ship.render_type = RT_NONE;
		// With the type now OBJ_GHOST, a remaining mark would make object_move_all delete the
		// player's own slot.
		ship.flags &= ~OF_SHOULD_BE_DEAD;
		ship.ctype.player_info.powerup_flags &= ~PLAYER_FLAGS_HEADLIGHT_ON;
	}
	if (Death_sequence_aborted)
	{
		// An abort during the spin comes before the regular drop, so the contents are scattered
		// here.
		if (!Player_eggs_dropped)
			drop_dead_player_eggs(vmobjptridx(shipnum));
		DoPlayerDead();
	}
}

void dead_player_end()
{
	if (Player_dead_state == PLAYER_ALIVE)
		return;
	if (Newdemo_state == ND_STATE_RECORDING)
		newdemo_record_restore_cockpit();
	Player_dead_state = PLAYER_ALIVE;
	// Only a camera made for the death goes: the viewer that stood in for
	// a camera that could not be made (the ship, as a rule) stays.
	if (has_death_camera())
		obj_delete(vmobjptridx(static_cast<objnum_t>(Dead_player_camera - Objects.data())));
	Dead_player_camera = nullptr;
	select_cockpit(static_cast<cockpit_mode_t>(PlayerCfg.CockpitMode[0]));
	// Follows the deletion on purpose: obj_delete sets Viewer to ConsoleObject when the camera was
	// the viewer, and the saved viewer has to win.
	Viewer = Viewer_save;
	if (ConsoleObject)
	{
		object &ship = *ConsoleObject;
		ship.type = OBJ_PLAYER;
		// Without the mark that started the death, or the next frame would
		// start it again.
		ship.flags = static_cast<uint8_t>(Player_flags_save & ~OF_SHOULD_BE_DEAD);
		ship.control_type = Control_type_save;
		ship.render_type = Render_type_save;
		ship.ctype.player_info.powerup_flags &= ~PLAYER_FLAGS_INVULNERABLE;
	}
	Player_eggs_dropped = 0;
}

namespace
{

// The fireball clip drawn in front of what it sits on.
constexpr uint8_t VCLIP_NEAR_FIREBALL = 5;

} // namespace

// The shimmer of cloaked objects: one state for the whole program, which
// every cloaked object drawn advances.
fix cloak_timer;
// Swings between 0 and 4, with cloak_dir giving the direction, so the shimmer's fade level moves
// between 28 and 24.
int cloak_delta;
int cloak_dir = 1;

namespace
{

constexpr fix ENGINE_GLOW_IDLE = 0x3333; // 0.2
constexpr fix SNIPER_ABOUT_TO_FIRE = 0x2000;
// Beyond this distance from the viewer the inner model of a polygon
// weapon is not drawn.
constexpr fix INNER_MODEL_DISTANCE = 100 * F1_0;
// Robots within this of the view axis (in x and y) are in the line of the
// player's shot.
constexpr fix LINE_OF_FIRE = 0x3ffff;

g3s_lrgb scale_light(g3s_lrgb l, fix k)
{
	return {fixmul(l.r, k), fixmul(l.g, k), fixmul(l.b, k)};
}

// The ship colours of a network player's ship, else none.
alternate_textures alternate_of(const object &obj)
{
	// Stored one higher than the table index: 1 picks entry 0, and 0 means the model's own
	// textures.
	const int a = obj.rtype.pobj_info.alt_textures;
	if (a > 0 && static_cast<std::size_t>(a) <= multi_player_textures.size())
		return multi_player_textures[static_cast<std::size_t>(a - 1)];
	return {};
}

// The model number is passed apart from the object so that a weapon's inner model can be drawn
// with the same position, orientation and joint angles.
void draw_model_of(const object &obj, int model_num, g3s_lrgb light, const glow_values_t &glow, alternate_textures alt)
{
	const polyobj_info &p = obj.rtype.pobj_info;
	draw_polygon_model(obj.pos, &obj.orient, p.anim_angles, model_num, p.subobj_flags, light, &glow, alt);
}

// A fade scale of the cloak's darkening and brightening phases, at most
// normal light: past its end (or before its start) an object is drawn
// normally, never brighter.
fix cloak_scale(fix64 num, fix f)
{
	if (num <= 0)
		return 0;
#if VK_GAME == 1
	// The time itself is the scale: half the range for robots.
	(void)f;
	return num >= F1_0 ? F1_0 : static_cast<fix>(num);
#else
	// With num at 0.25 s and f at 0.5 s the result is one half here, but a quarter in game 1.
	return num >= f ? F1_0 : fixdiv(static_cast<fix>(num), f);
#endif // VK_GAME == 1
}

// Fade level 0 to 27 of a translucent phase, time t into it.
int cloak_fade_level(fix64 t, fix f)
{
	if (t < 0)
		t = 0;
	if (t > f)
		t = f;
#if VK_GAME == 1
	return static_cast<int>((t * 28) >> 16);
#else
	// With t at 0.25 s and f at 0.5 s this gives level 14, while game 1's formula gives 7 because
	// it leaves f out.
	return static_cast<int>((static_cast<fix64>(fixdiv(static_cast<fix>(t), f)) * 28) >> 16);
#endif // VK_GAME == 1
}

// Draw a cloaked ship or robot: it darkens for fade time f, turns into a
// translucent silhouette over the next f, shimmers, and comes back in the
// mirror order over the last 2f of the total time.
void draw_cloaked_object(const object &obj, g3s_lrgb light, glow_values_t glow, fix64 start, fix total, fix f)
{
	// For a ship the total is 30 s and f is 1 s: it darkens until 1 s, fades to a silhouette until
	// 2 s, shimmers until 28 s, becomes denser until 29 s and brightens until 30 s.
	const fix64 d = GameTime64 - start;
	const alternate_textures alt = alternate_of(obj);
	int fade_level;
	bool translucent = false;
	fix scale = F1_0;
	if (d < f)
		scale = cloak_scale(f - d, f);
	else if (d < 2 * f)
	{
		translucent = true;
		fade_level = cloak_fade_level(d - f, f);
	}
	else if (GameTime64 < start + total - 2 * f)
	{
		translucent = true;
		cloak_timer -= FrameTime;
		// A step lasts a sixth of f, and the loop makes up several steps after a long frame. The
		// direction turns at both ends of the swing.
		while (cloak_timer < 0)
		{
			cloak_delta += cloak_dir;
			cloak_timer += 2 * f / 12;
			if (cloak_delta == 0 || cloak_delta == 4)
				cloak_dir = -cloak_dir;
		}
		fade_level = 28 - cloak_delta;
	}
	else if (GameTime64 < start + total - f)
	{
		translucent = true;
		fade_level = cloak_fade_level(total - f - d, f);
	}
	else
		scale = cloak_scale(d + f - total, f);
	if (!translucent)
	{
		glow[0] = fixmul(glow[0], scale);
		draw_model_of(obj, obj.rtype.pobj_info.model_num, scale_light(light, scale), glow, alt);
		return;
	}
	gr_settransblend(fade_level, 0);
	g3_set_special_render(tmap_drawer_constant::flat);
#if VK_GAME == 1
	draw_model_of(obj, obj.rtype.pobj_info.model_num, light, glow, alt);
#else
	draw_model_of(obj, obj.rtype.pobj_info.model_num, light, glow, {});
#endif // VK_GAME == 1
	// Both settings hold for whatever is drawn next, so they must be put back or later models
	// would come out flat and see-through.
	g3_set_special_render(tmap_drawer_constant::polygon);
	gr_settransblend(GR_FADE_OFF, 0);
}

// Works out light and engine glow first, then takes the first case that fits: a texture override,
// a cloaked ship, a cloaked robot, a weapon with an inner model, or the plain model. The order
// matters, as an overridden object is drawn solid even when it is cloaked.
void draw_polygon_object(const object &obj)
{
	g3s_lrgb light;
#if VK_GAME == 2
	if ((Game_mode & GM_NETWORK) && Netgame.BrightPlayers && obj.type == OBJ_PLAYER)
		light = {2 * F1_0, 2 * F1_0, 2 * F1_0};
	else
#endif // VK_GAME == 2
	{
		light = compute_object_light(obj);
#if VK_GAME == 2
		fix add = 0;
		// The shift makes a table value of 16 equal to F1_0, that is, one full unit of added
		// light.
		if (obj.type == OBJ_ROBOT && obj.id < N_robot_types && obj.id < MAX_ROBOT_TYPES)
			add = fix{Robot_info[obj.id].glow} << 12;
		else if ((obj.type == OBJ_WEAPON && obj.id == FLARE_ID) || obj.type == OBJ_MARKER)
			add = 2 * F1_0;
		light.r += add;
		light.g += add;
		light.b += add;
#endif // VK_GAME == 2
	}

	glow_values_t glow{};
	glow[0] = ENGINE_GLOW_IDLE;
	if (obj.movement_type == MT_PHYSICS)
	{
		const physics_info &pi = obj.mtype.phys_info;
#if VK_GAME == 1
		constexpr fix share_num = 4;
#else
		constexpr fix share_num = 3;
#endif // VK_GAME == 1
		// The local ship glows by its thrust: 0.2 at rest and 1.0 at full thrust. Other objects
		// glow by their speed, and at 50 units per second reach 1.0 in game 1 and 0.8 in game 2.
		if (is_local_ship(obj) && (pi.flags & PF_USES_THRUST))
			glow[0] += fixdiv(vm_vec_mag_quick(pi.thrust), only_player_ship.max_thrust) * 4 / 5;
		else
			glow[0] += fixdiv(vm_vec_mag_quick(pi.velocity), 50 * F1_0) * share_num / 5;
	}
#if VK_GAME == 2
	glow[1] = -1;
	if (obj.type == OBJ_PLAYER)
	{
		const uint32_t flags = obj.ctype.player_info.powerup_flags;
		if (!(flags & PLAYER_FLAGS_HEADLIGHT) || Endlevel_sequence)
			glow[1] = -3;
		else
			glow[1] = flags & PLAYER_FLAGS_HEADLIGHT_ON ? -2 : -1;
	}
#endif // VK_GAME == 2

	const polyobj_info &p = obj.rtype.pobj_info;
	if (p.tmap_override != -1)
	{
		// The one texture fills every entry, so whichever of the twelve the model asks for, it
		// gets the override. A number outside the table gives an empty bitmap index.
		std::array<bitmap_index, 12> bm_ptrs;
		const bitmap_index t = p.tmap_override >= 0 && static_cast<std::size_t>(p.tmap_override) < MAX_TEXTURES ? Textures[static_cast<std::size_t>(p.tmap_override)] : bitmap_index{};
		bm_ptrs.fill(t);
		draw_model_of(obj, p.model_num, light, glow, bm_ptrs);
		return;
	}
	if (obj.type == OBJ_PLAYER && (obj.ctype.player_info.powerup_flags & PLAYER_FLAGS_CLOAKED))
	{
		draw_cloaked_object(obj, light, glow, obj.ctype.player_info.cloak_time, 30 * F1_0, F1_0);
		return;
	}
	if (obj.type == OBJ_ROBOT && obj.ctype.ai_info.flags[AI_FLAG_CLOAKED])
	{
		// A boss follows its real cloak time. An ordinary robot is given a start 10 s ago in a
		// span of 20 s, which keeps it in the middle, shimmering phase for as long as its flag is
		// set.
		if (obj.id < MAX_ROBOT_TYPES && Robot_info[obj.id].boss_flag)
			draw_cloaked_object(obj, light, glow, Boss_cloak_start_time, 7 * F1_0, F1_0 / 2);
		else
			draw_cloaked_object(obj, light, glow, GameTime64 - 10 * F1_0, 20 * F1_0, F1_0 / 2);
		return;
	}
	const alternate_textures alt = alternate_of(obj);
#if VK_GAME == 2
	// A sniper about to fire is lit up: a light of 0.25 becomes 1.5.
	if (obj.type == OBJ_ROBOT && obj.ctype.ai_info.behavior == static_cast<uint8_t>(ai_behavior::AIB_SNIPE) && obj.ctype.ai_info.ail.next_fire < SNIPER_ABOUT_TO_FIRE)
		light = {2 * (light.r + F1_0 / 2), 2 * (light.g + F1_0 / 2), 2 * (light.b + F1_0 / 2)};
#endif // VK_GAME == 2
	if (obj.type == OBJ_WEAPON && obj.id < MAX_WEAPON_TYPES && Weapon_info[obj.id].model_num_inner >= 0)
	{
		gr_settransblend(GR_FADE_OFF, 1);
		if (Viewer && vm_vec_dist_quick(obj.pos, Viewer->pos) < INNER_MODEL_DISTANCE)
			draw_model_of(obj, Weapon_info[obj.id].model_num_inner, light, glow, alt);
		draw_model_of(obj, p.model_num, light, glow, alt);
		gr_settransblend(GR_FADE_OFF, 0);
		return;
	}
	draw_model_of(obj, p.model_num, light, glow, alt);
}

// Tell a robot in the line of the player's shot that it is coming.
void set_robot_location_info(object &obj)
{
	if (Player_fired_laser_this_frame == object_none || Player_fired_laser_this_frame >= MAX_OBJECTS)
		return;
	g3s_point temp{};
	// Turns the position into view coordinates, where x and y measure the distance from the middle
	// of the view.
	g3_rotate_point(temp, obj.pos);
	if (temp.p3_codes & CC_BEHIND)
		return;
	if (temp.p3_vec.x < LINE_OF_FIRE && temp.p3_vec.x > -LINE_OF_FIRE && temp.p3_vec.y < LINE_OF_FIRE && temp.p3_vec.y > -LINE_OF_FIRE)
	{
		obj.ctype.ai_info.danger_laser_num = Player_fired_laser_this_frame;
		// Kept beside the slot number so that the laser can be told from a later object in the
		// same slot.
		obj.ctype.ai_info.danger_laser_signature = Objects.data()[Player_fired_laser_this_frame].signature;
	}
}

// Powerups drawn additively: extra life, energy, shield, hoard orb, cloak
// and invulnerability.
#if VK_GAME == 1
constexpr uint32_t ALPHA_POWERUPS = 0x2800007;
#else
constexpr uint32_t ALPHA_POWERUPS = 0x2800087;
#endif // VK_GAME == 1

} // namespace

void render_object(object &obj)
{
	// The viewer is not drawn, or the view would be from inside its own model.
	if (&obj == Viewer || obj.type == OBJ_NONE)
		return;
	const bool alpha = PlayerCfg.AlphaEffects;
	bool mode_set = false;
	// Does nothing when alpha effects are off. It notes a change of mode so that the end of the
	// function resets the blending only when it was altered.
	const auto set_mode = [&](int fade_level, uint8_t blend)
	{
		if (!alpha)
			return;
		gr_settransblend(fade_level, blend);
		mode_set = true;
	};
	switch (obj.render_type)
	{
	case RT_NONE:
		break;
	case RT_WEAPON_NOT_DRAWN:
		// Returns at once, so an object of this kind is not recorded in a demo either.
		return;
	case RT_POLYOBJ:
#if VK_GAME == 2
		if (obj.type == OBJ_MARKER)
			set_mode(10, 1);
#endif // VK_GAME == 2
		draw_polygon_object(obj);
		if (obj.type == OBJ_ROBOT)
			set_robot_location_info(obj);
		break;
	case RT_FIREBALL:
		set_mode(GR_FADE_OFF, 2);
		draw_fireball(obj);
		break;
	case RT_LASER:
		set_mode(7, 1);
		Laser_render(obj);
		break;
	case RT_HOSTAGE:
		draw_hostage(obj);
		break;
	case RT_POWERUP:
		// The mask has one bit per powerup id. The range test comes first because shifting a
		// 32-bit value by 32 or more is undefined.
		if (obj.id < 32 && (ALPHA_POWERUPS >> obj.id & 1))
			set_mode(7, 1);
		draw_powerup(obj);
		break;
	case RT_MORPH:
		draw_morph_object(obj);
		break;
	case RT_WEAPON_VCLIP:
#if VK_GAME == 1
		if (obj.id != PROXIMITY_ID)
#else
		if (obj.id != PROXIMITY_ID && obj.id != SUPERPROX_ID)
#endif // VK_GAME == 1
			set_mode(7, 1);
		draw_weapon_vclip(obj);
		break;
	default:
		Error(src, __LINE__, __func__, "Unknown render_type <%d>", obj.render_type);
	}
	if (mode_set)
		gr_settransblend(GR_FADE_OFF, 0);
	if (obj.render_type != RT_NONE && Newdemo_state == ND_STATE_RECORDING)
		newdemo_record_render_object(obj);
}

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
		// One unit towards the viewer is enough to bring the fireball in front of the object it
		// sits on. Only the local copy of the position is moved.
		vm_vec_scale_add2(pos, to_viewer, F1_0);
	}
	// The longer side of the bitmap gets the object's size.
	fix width, height;
	if (bm->bm_w > bm->bm_h)
	{
		width = obj.size;
		// Keeps the bitmap's proportions: a 64 by 32 bitmap on an object of size 10 is drawn with
		// a width of 10 and a height of 5.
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
	// The rod's ends lie one size above and one size below the centre along the object's up
	// vector, so the rod is twice as long as the object's size.
	vm_vec_copy_scale(delta, obj.orient.uvec, obj.size);
	vm_vec_add(top_v, obj.pos, delta);
	vm_vec_sub(bot_v, obj.pos, delta);
	g3s_point top_p{}, bot_p{};
	g3_rotate_point(top_p, top_v);
	g3_rotate_point(bot_p, bot_v);
	const g3s_lrgb light = lighted ? compute_object_light(obj) : g3s_lrgb{F1_0, F1_0, F1_0};
	g3_draw_rod_tmap(*bm, bot_p, obj.size, top_p, obj.size, light);
}

#if VK_GAME == 2
void wake_up_rendered_objects(const object &viewer, window_rendered_data &window)
{
	// Only what this very render saw.
	if (window.time != timer_query())
		return;
	Ai_last_missile_camera = static_cast<objnum_t>(&viewer - Objects.data());
	for (const objnum_t objnum : window.rendered_robots)
	{
		// A quarter of the robots per tick.
		if ((objnum & 3) != (d_tick_count & 3))
			continue;
		object &robot = Objects.data()[objnum];
		// The list holds slot numbers, so the slot is checked to be a robot still. Robots 100
		// units away or more stay asleep.
		if (robot.type != OBJ_ROBOT || vm_vec_dist_quick(viewer.pos, robot.pos) >= F1_0 * 100)
			continue;
		ai_static &aip = robot.ctype.ai_info;
		// A robot that is already aware keeps its present state and timer.
		if (aip.ail.player_awareness_type != player_awareness_type_t::PA_NONE)
			continue;
		aip.flags[AI_FLAG_BITS] |= AI_BIT_CAMERA_WOKE;
		aip.ail.player_awareness_type = player_awareness_type_t::PA_WEAPON_ROBOT_COLLISION;
		aip.ail.player_awareness_time = F1_0 * 3;
		aip.ail.previous_visibility = 2;
	}
}
#endif // VK_GAME == 2

} // namespace vks
