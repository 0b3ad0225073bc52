/*
 * The object record of network object transfers and saved games: an object
 * in memory to its 264-byte packed record and back. Times in the record are
 * relative to the game time of writing; the record's unused bytes are left
 * as the caller prepared them.
 */
#include "multi.h"

#include "cntrlcen.h"
#include "frametime.h"

#include <algorithm>

namespace vks
{

namespace
{

// The oldest time a record holds: 18000 s before the time of writing.
constexpr fix RECORD_TIME_FLOOR = static_cast<fix>(0xb9b00000u);

// The result is a signed 16.16 count of seconds: something made 20 s ago gives -20 s, or -1310720.
// The difference is taken in 64 bits and raised to the floor before the cast, since a fix reaches
// back only 32768 s and an older time would wrap round to a wrong value.
fix relative_creation_time(fix64 t)
{
	const fix64 d = t - GameTime64;
	return static_cast<fix>(std::max<fix64>(d, RECORD_TIME_FLOOR));
}

// Decides whether the record carries the model part of rtype. Both directions ask this same
// question, so writer and reader agree on what those bytes mean. A ghost counts although it is not
// drawn: it keeps its model number and textures for the time it becomes a ship again.
bool has_model_data(const object_base &obj)
{
	switch (obj.render_type)
	{
	case RT_POLYOBJ:
	case RT_MORPH:
		return true;
	case RT_NONE:
		return obj.type == OBJ_GHOST;
	default:
		return false;
	}
}

// The four render types that play a clip. The callers ask this only after has_model_data has said
// no, so an object gets one of the two layouts or neither.
bool has_clip_data(uint8_t render_type)
{
	return render_type == RT_FIREBALL || render_type == RT_HOSTAGE || render_type == RT_POWERUP || render_type == RT_WEAPON_VCLIP;
}

} // namespace

// The record is packed: its vectors are copied at whatever alignment the
// record's bytes have.
__attribute__((no_sanitize("alignment"))) void multi_object_to_object_rw(const object &obj, object_rw &rw)
{
	rw.signature = obj.signature;
	rw.type = obj.type;
	rw.id = obj.id;
	// Object and segment numbers go into signed 16-bit fields with their bits unchanged. A segment
	// number of 65535 is stored as -1, and the cast on reading turns it back into 65535.
	rw.next = static_cast<int16_t>(obj.next);
	rw.prev = static_cast<int16_t>(obj.prev);
	rw.control_type = obj.control_type;
	rw.movement_type = obj.movement_type;
	rw.render_type = obj.render_type;
	rw.flags = obj.flags;
	rw.segnum = static_cast<int16_t>(obj.segnum);
	rw.attached_obj = static_cast<int16_t>(obj.attached_obj);
	rw.pos = obj.pos;
	rw.orient = obj.orient;
	rw.size = obj.size;
	rw.shields = obj.shields;
	rw.last_pos = obj.last_pos;
	rw.contains_type = obj.contains_type;
	rw.contains_id = obj.contains_id;
	rw.contains_count = obj.contains_count;
	rw.matcen_creator = obj.matcen_creator;
	rw.lifeleft = obj.lifeleft;
	// One movement block at most is written, chosen by the object's movement type. For the other
	// types nothing is put into mtype, so a caller that wants defined bytes there must clear the
	// record first.
	switch (obj.movement_type)
	{
	case MT_PHYSICS:
	{
		const physics_info &p = obj.mtype.phys_info;
		physics_info_rw &q = rw.mtype.phys_info;
		q.velocity = p.velocity;
		q.thrust = p.thrust;
		q.mass = p.mass;
		q.drag = p.drag;
		q.rotvel = p.rotvel;
		q.rotthrust = p.rotthrust;
		q.turnroll = p.turnroll;
		q.flags = p.flags;
		break;
	}
	case MT_SPINNING:
		rw.mtype.spin_rate = obj.mtype.spin_rate;
		break;
	}
	switch (obj.control_type)
	{
	case CT_AI:
	{
		const ai_static &a = obj.ctype.ai_info;
		ai_static_rw &q = rw.ctype.ai_info;
		q.behavior = a.behavior;
		std::copy(a.flags.begin(), a.flags.end(), q.flags);
		q.hide_segment = static_cast<int16_t>(a.hide_segment);
		q.hide_index = a.hide_index;
		q.path_length = a.path_length;
		q.cur_path_index = static_cast<int8_t>(a.cur_path_index);
		q.dying_sound_playing = a.dying_sound_playing;
		q.danger_laser_num = static_cast<int16_t>(a.danger_laser_num);
		q.danger_laser_signature = a.danger_laser_signature;
		// Zero means that the robot is not dying, so it must stay zero. Subtracting the game time
		// from it would make a healthy robot look as if its death had begun. A death begun 2 s ago
		// is stored as -131072.
		q.dying_start_time = a.dying_start_time ? static_cast<fix>(a.dying_start_time - GameTime64) : 0;
		break;
	}
	case CT_EXPLOSION:
	{
		const explosion_info &e = obj.ctype.expl_info;
		explosion_info_rw &q = rw.ctype.expl_info;
		// Unlike the creation times, these two are copied as they stand, with no shift by the game
		// time, and reading takes them back unchanged.
		q.spawn_time = e.spawn_time;
		q.delete_time = e.delete_time;
		q.delete_objnum = static_cast<int16_t>(e.delete_objnum);
		q.attach_parent = static_cast<int16_t>(e.attach_parent);
		q.prev_attach = static_cast<int16_t>(e.prev_attach);
		q.next_attach = static_cast<int16_t>(e.next_attach);
		break;
	}
	case CT_WEAPON:
	{
		const laser_info &l = obj.ctype.laser_info;
		laser_info_rw &q = rw.ctype.laser_info;
		q.parent_type = l.parent_type;
		q.parent_num = static_cast<int16_t>(l.parent_num);
		q.parent_signature = l.parent_signature;
		// The list of objects already hit has no place in the record; of the hits only last_hitobj
		// is kept.
		q.creation_time = relative_creation_time(l.creation_time);
		q.last_hitobj = static_cast<int16_t>(l.last_hitobj);
		q.track_goal = static_cast<int16_t>(l.track_goal);
		q.multiplier = l.multiplier;
		break;
	}
	case CT_POWERUP:
	{
		const powerup_info &p = obj.ctype.powerup_info;
		powerup_info_rw &q = rw.ctype.powerup_info;
		q.count = p.count;
		q.creation_time = relative_creation_time(p.creation_time);
		q.flags = p.flags;
		break;
	}
	case CT_LIGHT:
		rw.ctype.light_info.intensity = obj.ctype.light_info.intensity;
		break;
	}
	if (has_model_data(obj))
	{
		const polyobj_info &p = obj.rtype.pobj_info;
		polyobj_info_rw &q = rw.rtype.pobj_info;
		q.model_num = p.model_num;
		std::copy(std::begin(p.anim_angles), std::end(p.anim_angles), q.anim_angles);
		q.subobj_flags = p.subobj_flags;
		q.tmap_override = p.tmap_override;
		q.alt_textures = p.alt_textures;
	}
	else if (has_clip_data(obj.render_type))
	{
		const vclip_info &v = obj.rtype.vclip_info;
		vclip_info_rw &q = rw.rtype.vclip_info;
		q.vclip_num = v.vclip_num;
		q.frametime = v.frametime;
		// Frames above 127 become negative here and are restored by the unsigned cast on reading:
		// frame 200 is stored as -56 and comes back as 200.
		q.framenum = static_cast<int8_t>(v.framenum);
	}
}

// Fills the object field by field in the order of the writer. The game time is not added back, so
// a creation or dying time read here is still counted from the moment of writing: -20 s for
// something that was then 20 s old. A caller whose clock does not stand at zero has to allow for
// that.
__attribute__((no_sanitize("alignment"))) void multi_object_rw_to_object(const object_rw &rw, object &obj)
{
	obj.signature = static_cast<object_signature_t>(rw.signature);
	// The type and the control, movement and render types must be set before the switches below,
	// because those look at the object and not at the record.
	obj.type = rw.type;
	obj.id = rw.id;
	// These are links in the writer's object list, taken over as plain numbers. Nothing in this
	// function links the object into a segment.
	obj.next = static_cast<objnum_t>(rw.next);
	obj.prev = static_cast<objnum_t>(rw.prev);
	obj.control_type = rw.control_type;
	obj.movement_type = rw.movement_type;
	obj.render_type = rw.render_type;
	obj.flags = rw.flags;
	obj.segnum = static_cast<uint16_t>(rw.segnum);
	obj.attached_obj = static_cast<objnum_t>(rw.attached_obj);
	obj.pos = rw.pos;
	obj.orient = rw.orient;
	obj.size = rw.size;
	obj.shields = rw.shields;
	obj.last_pos = rw.last_pos;
	obj.contains_type = rw.contains_type;
	obj.contains_id = rw.contains_id;
	obj.contains_count = rw.contains_count;
	obj.matcen_creator = rw.matcen_creator;
	obj.lifeleft = rw.lifeleft;
	// Only the member that belongs to the movement type is filled; for other types mtype keeps
	// what the object held before.
	switch (obj.movement_type)
	{
	case MT_PHYSICS:
	{
		const physics_info_rw &q = rw.mtype.phys_info;
		physics_info &p = obj.mtype.phys_info;
		p.velocity = q.velocity;
		p.thrust = q.thrust;
		p.mass = q.mass;
		p.drag = q.drag;
		p.rotvel = q.rotvel;
		p.rotthrust = q.rotthrust;
		p.turnroll = q.turnroll;
		p.flags = q.flags;
		break;
	}
	case MT_SPINNING:
		obj.mtype.spin_rate = rw.mtype.spin_rate;
		break;
	}
	switch (obj.control_type)
	{
	case CT_AI:
	{
		const ai_static_rw &q = rw.ctype.ai_info;
		ai_static &a = obj.ctype.ai_info;
		a.behavior = q.behavior;
		std::copy(std::begin(q.flags), std::end(q.flags), a.flags.begin());
		a.hide_segment = static_cast<segnum_t>(q.hide_segment);
		a.hide_index = q.hide_index;
		a.path_length = q.path_length;
		a.cur_path_index = q.cur_path_index;
		a.dying_sound_playing = q.dying_sound_playing;
		a.danger_laser_num = static_cast<objnum_t>(q.danger_laser_num);
		a.danger_laser_signature = static_cast<object_signature_t>(q.danger_laser_signature);
		a.dying_start_time = q.dying_start_time;
		break;
	}
	case CT_EXPLOSION:
	{
		const explosion_info_rw &q = rw.ctype.expl_info;
		explosion_info &e = obj.ctype.expl_info;
		e.spawn_time = q.spawn_time;
		e.delete_time = q.delete_time;
		e.delete_objnum = static_cast<objnum_t>(q.delete_objnum);
		e.attach_parent = static_cast<objnum_t>(q.attach_parent);
		e.prev_attach = static_cast<objnum_t>(q.prev_attach);
		e.next_attach = static_cast<objnum_t>(q.next_attach);
		break;
	}
	case CT_WEAPON:
	{
		const laser_info_rw &q = rw.ctype.laser_info;
		laser_info &l = obj.ctype.laser_info;
		l.parent_type = q.parent_type;
		l.parent_num = static_cast<objnum_t>(q.parent_num);
		l.parent_signature = static_cast<object_signature_t>(q.parent_signature);
		l.creation_time = q.creation_time;
		// What the record does not hold gets a fresh start: the hit list is emptied before the
		// last hit object is restored, and the afterburner time goes to zero.
		l.hitobj_list.reset();
		l.last_hitobj = static_cast<objnum_t>(q.last_hitobj);
		l.track_goal = static_cast<objnum_t>(q.track_goal);
		l.multiplier = q.multiplier;
		l.last_afterburner_time = 0;
		break;
	}
	case CT_POWERUP:
	{
		const powerup_info_rw &q = rw.ctype.powerup_info;
		powerup_info &p = obj.ctype.powerup_info;
		p.count = q.count;
		p.creation_time = q.creation_time;
		p.flags = q.flags;
		break;
	}
	case CT_LIGHT:
		obj.ctype.light_info.intensity = rw.ctype.light_info.intensity;
		break;
	}
	// This test reads the type and render type set above, and so picks the same layout that the
	// writer picked for the object.
	if (has_model_data(obj))
	{
		const polyobj_info_rw &q = rw.rtype.pobj_info;
		polyobj_info &p = obj.rtype.pobj_info;
		p.model_num = q.model_num;
		std::copy(std::begin(q.anim_angles), std::end(q.anim_angles), p.anim_angles);
		p.subobj_flags = q.subobj_flags;
		p.tmap_override = q.tmap_override;
		p.alt_textures = q.alt_textures;
	}
	else if (has_clip_data(obj.render_type))
	{
		const vclip_info_rw &q = rw.rtype.vclip_info;
		vclip_info &v = obj.rtype.vclip_info;
		v.vclip_num = q.vclip_num;
		v.frametime = q.frametime;
		v.framenum = static_cast<uint8_t>(q.framenum);
	}
	// The record has no gun points, so they are worked out anew. This stays at the end because the
	// position, orientation and model have to be in place first.
	if (obj.control_type == CT_CNTRLCEN)
		calc_controlcen_gun_point(obj);
}

} // namespace vks
