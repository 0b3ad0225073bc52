/*
 * Explosions, exploding walls, debris and dropped contents: fireball
 * objects, area explosions with their damage, the death of objects (now
 * or after a delay, breaking into debris), what dying robots drop and the
 * shower of fireballs of a blasted wall.
 */
#include "fireball.h"

#include "ai.h"
#include "bm.h"
#include "collide.h"
#include "console.h"
#include "digi.h"
#include "frametime.h"
#include "game.h"
#include "gamepal.h"
#include "gameseg.h"
#include "gameseq.h"
#include "gauges.h"
#include "laser.h"
#include "multi.h"
#include "multi-world.h"
#include "net_udp.h"
#include "timer.h"
#include "physfs-serial.h"
#include "physics.h"
#include "player.h"
#include "playership.h"
#include "playsave.h"
#include "polyobj.h"
#include "powerup.h"
#include "robot.h"
#include "vclip.h"
#include "wall.h"
#include "weapon.h"
#if VK_GAME == 2
#include "thief.h"
#endif // VK_GAME == 2

#include "errors.h"

#include <algorithm>

namespace vks
{

// Every slot starts free, before any level set them free.
std::array<expl_wall, MAX_EXPLODING_WALLS> expl_wall_list = []
{
	std::array<expl_wall, MAX_EXPLODING_WALLS> l;
	// A zeroed entry would name segment 0, side 0, and do_exploding_wall_frame would run it as a
	// live explosion. Only segment_none in segnum marks a slot as free; the other two fields do
	// not matter then.
	l.fill({segment_none, 0, 0});
	return l;
}();

namespace
{

constexpr char src[] = "similar/main/fireball";

// Drops the 16 fraction bits and rounds down, so 2.75 gives 2 and -0.5 gives -1.
constexpr int f2i(fix f)
{
	return f >> 16;
}

constexpr fix i2f(int i)
{
	return i * F1_0;
}

constexpr int SOUND_BADASS_EXPLOSION = 11;
constexpr int SOUND_EXPLODING_WALL = 31;
constexpr int VCLIP_SMALL_EXPLOSION = 2;
constexpr int VCLIP_POWERUP_DISAPPEARANCE = 62;
constexpr int VCLIP_AFTERBURNER_BLOB = 95;
constexpr fix EXPL_WALL_TIME = F1_0;
constexpr unsigned EXPL_WALL_TOTAL_FIREBALLS = 32;
#if VK_GAME == 2
constexpr fix EXPL_WALL_FIREBALL_SIZE = 0x2b333;
#endif // VK_GAME == 2

// The slot number comes from pointer arithmetic, so the argument must be an element of Objects
// itself. A reference to a copied object would give a meaningless number.
objnum_t objnum_of(const object &o)
{
	return static_cast<objnum_t>(&o - Objects.data());
}

vmobjptridx_t handle(object &o)
{
	return vmobjptridx(objnum_of(o));
}

// Null stands both for an object that is no robot and for a robot id beyond the table, so callers
// use one test for the two cases.
const robot_info *robinfo(const object &o)
{
	return o.type == OBJ_ROBOT && o.id < MAX_ROBOT_TYPES ? &Robot_info[o.id] : nullptr;
}

const weapon_info *winfo(const object &o)
{
	return o.type == OBJ_WEAPON && o.id < MAX_WEAPON_TYPES ? &Weapon_info[o.id] : nullptr;
}

const vclip *clip(int n)
{
	return n >= 0 && static_cast<std::size_t>(n) < Vclip.size() ? &Vclip[static_cast<std::size_t>(n)] : nullptr;
}

// Declared ahead of its body because the public wrappers below share it. They pass zeros for
// damage, distance and force when the explosion is only for show.
imobjptridx_t object_create_explosion_sub(object *objp, segnum_t segnum, const vms_vector &position, fix size, int vclip_type, fix maxdamage, fix maxdistance, fix maxforce, object *parent);

} // namespace

imobjptridx_t object_create_explosion(segnum_t segnum, const vms_vector &position, fix size, int vclip_type)
{
	return object_create_explosion_sub(nullptr, segnum, position, size, vclip_type, 0, 0, 0, nullptr);
}

void object_create_muzzle_flash(segnum_t segnum, const vms_vector &position, fix size, int vclip_type)
{
	object_create_explosion_sub(nullptr, segnum, position, size, vclip_type, 0, 0, 0, nullptr);
}

// The exploding object goes in as objp, which exempts it from its own blast, while parent is the
// one who gets the credit. Smart children come from weapons alone, and are made even when no
// fireball could be created, since the result is not tested first.
imobjptridx_t object_create_badass_explosion(object *objp, segnum_t segnum, const vms_vector &position, fix size, int vclip_type, fix maxdamage, fix maxdistance, fix maxforce, object *parent)
{
	const imobjptridx_t r = object_create_explosion_sub(objp, segnum, position, size, vclip_type, maxdamage, maxdistance, maxforce, parent);
	if (objp && objp->type == OBJ_WEAPON)
		create_weapon_smart_children(handle(*objp));
	return r;
}

namespace
{

// The area effect on one object of an explosion at the fireball.
void blast_object(object &fireball, object &obj, object *objp, fix maxdamage, fix maxdistance, fix maxforce, object *parent)
{
	// At the edge of the radius and beyond nothing happens, which also keeps the damage and force
	// worked out below above zero or at zero, never negative.
	const fix dist = vm_vec_dist_quick(obj.pos, fireball.pos);
	if (dist >= maxdistance)
		return;
	if (!object_to_object_visibility(fireball, obj, 2))
		return;
	// Both fall off in a straight line from the centre to the radius. With the values of
	// explode_badass_player, damage 50, radius 40 and force 150, an object 10 units away takes 50
	// - 12.5 = 37.5 damage and a force of 112.5.
	const fix damage = maxdamage - fixmuldiv(dist, maxdamage, maxdistance);
	const fix force = maxforce - fixmuldiv(dist, maxforce, maxdistance);
	vms_vector vforce;
	// The direction runs from the fireball to the object, so the scaled vector pushes outwards.
	vm_vec_normalized_dir_quick(vforce, obj.pos, fireball.pos);
	vm_vec_scale(vforce, force);
	[[maybe_unused]] const weapon_info *wi = objp ? winfo(*objp) : nullptr;
	switch (obj.type)
	{
	case OBJ_WEAPON:
		phys_apply_force(obj, vforce);
#if VK_GAME == 2
		// The test takes distance times force, not force alone. Because force shrinks with
		// distance, the product is zero at the centre and at the rim, and peaks half way out at a
		// quarter of maxforce * maxdistance.
		if ((obj.id == PROXIMITY_ID || obj.id == SUPERPROX_ID) && fixmul(dist, force) > i2f(8000))
		{
			// The flag must be set before the mine goes off. Its explosion runs the object loop
			// again and may set off further mines; the loop skips flagged objects, so two mines
			// close together cannot set each other off without end.
			obj.flags |= OF_SHOULD_BE_DEAD;
			explode_badass_weapon(handle(obj), obj.pos);
		}
#endif // VK_GAME == 2
		break;
	case OBJ_ROBOT:
	{
		phys_apply_force(obj, vforce);
		const robot_info *ri = robinfo(obj);
#if VK_GAME == 2
		// A weapon with a flash value makes a robot tumble, bosses excepted. The count in flags[7]
		// holds how many frames' worth of this the robot has built up.
		if (wi && ri && !ri->boss_flag && wi->flash)
		{
			int8_t &skip = obj.ctype.ai_info.flags[7];
			if (FrameTime > 0)
			{
				// Dividing by FrameTime is why a zero frame is ruled out above. A push of 10 with
				// flash 4 at 1/64 second per frame gives 40 * 64 = 2560, then 2560 / 128 + 2 = 22
				// for n.
				const fix g = fixdiv(fixmul(vm_vec_mag_quick(vforce), wi->flash * F1_0), FrameTime);
				const int n = f2i(g / 128) + 2;
				// The count grows only while it stands for less than one second: at 1/64 second
				// per frame, while it is below 64. Past that, further blasts bring it down by one
				// each and leave the thrust as it is.
				if (static_cast<int64_t>(skip) * FrameTime < F1_0)
				{
					skip = static_cast<int8_t>(skip + n);
					physics_info &pi = obj.mtype.phys_info;
					pi.rotthrust.x = (d_rand() - 0x4000) * n / 16;
					pi.rotthrust.y = (d_rand() - 0x4000) * n / 16;
					pi.rotthrust.z = (d_rand() - 0x4000) * n / 16;
					pi.flags |= PF_USES_THRUST;
				}
				else
					--skip;
			}
		}
#endif // VK_GAME == 2
		// The factor is negative, so the spin runs against the push, and it is larger on easier
		// levels: difficulty 0 gives -14 / 8 = -1.75 times the force, difficulty 4 gives -6 / 8 =
		// -0.75 times.
		const int k = -2 * (7 - Difficulty_level);
		const vms_vector rot{vforce.x * k / 8, vforce.y * k / 8, vforce.z * k / 8};
		phys_apply_rot(obj, rot);
		// Robots whose shields are already below zero take no further damage, so a second blast
		// cannot score the same kill again. Points need a true result from the damage call, an
		// object that caused the blast, and the local player as its parent.
		if (obj.shields >= 0 && ri)
		{
			// The bosses' resistance to matter weapons comes with the
			// bosses.
			if (apply_damage_to_robot(handle(obj), damage, parent ? objnum_of(*parent) : object_none) && objp && parent && parent == ConsoleObject)
				add_points_to_score(ri->score_value);
		}
		break;
	}
	case OBJ_CNTRLCEN:
		// The parent is passed by reference, so a blast nobody is answerable for leaves the
		// reactor unharmed.
		if (parent && obj.shields >= 0)
			apply_damage_to_controlcen(handle(obj), damage, *parent);
		break;
	case OBJ_PLAYER:
	{
		object *killer = nullptr;
		// A copy, because the push uses the whole force and the spin only part of it: half, or a
		// quarter when the parent is someone other than the local player. A force of 100 thus
		// spins by 50 or by 25.
		vms_vector spin = vforce;
#if VK_GAME == 2
		// Only the local player's view is affected. A force of 8 with flash 4 gives 32 / 32 = 1
		// for Flash_effect and 65 for each palette colour. For the player's own shot both factors
		// are halved, which leaves 4 * 2 / 32 = 0.25 and 33.
		if (wi && wi->flash && &obj == ConsoleObject)
		{
			fix f = force, flash = wi->flash * F1_0;
			if (parent == ConsoleObject)
			{
				f /= 2;
				flash /= 2;
			}
			const fix amount = std::min(fixmul(f, flash) / 32, 4 * F1_0);
			if (f > F1_0)
			{
				Flash_effect = amount;
				const int c = f2i(f * 8) + 1;
				PALETTE_FLASH_ADD(c, c, c);
			}
		}
		// An exploding ship counts as the killer only while no parent is given, since a parent
		// replaces it just below.
		if ((Game_mode & GM_NETWORK) && objp && objp->type == OBJ_PLAYER)
			killer = objp;
#endif // VK_GAME == 2
		vm_vec_scale(spin, F1_0 / 2);
		if (parent)
		{
			killer = parent;
			if (parent != ConsoleObject)
				vm_vec_scale(spin, F1_0 / 2);
		}
		phys_apply_force(obj, vforce);
		phys_apply_rot(obj, spin);
		if (obj.shields >= 0)
		{
			fix d = damage;
#if VK_GAME == 2
			// On the lowest difficulty only a quarter of the damage reaches the ship; push and
			// spin stay as they are.
			if (Difficulty_level == 0)
				d /= 4;
#endif // VK_GAME == 2
			apply_damage_to_player(obj, killer, d, 1);
		}
		break;
	}
	default:
		break;
	}
}

// Whether an area explosion reaches objects of that kind.
bool blast_reaches(const object &obj, const object *parent)
{
	switch (obj.type)
	{
#if VK_GAME == 2
	case OBJ_WEAPON:
		return obj.id == PROXIMITY_ID || obj.id == SUPERPROX_ID || obj.id == PMINE_ID;
#endif // VK_GAME == 2
	case OBJ_PLAYER:
	case OBJ_CNTRLCEN:
		return true;
	case OBJ_ROBOT:
		// Robots are hit only when the blast has a parent, and a robot's blast spares robots of
		// its own id. Explosions made with a null parent, such as those of exploding walls,
		// therefore never hurt robots.
		return parent && !(parent->type == OBJ_ROBOT && parent->id == obj.id);
	default:
		return false;
	}
}

imobjptridx_t object_create_explosion_sub(object *objp, segnum_t segnum, const vms_vector &position, fix size, int vclip_type, fix maxdamage, fix maxdistance, fix maxforce, object *parent)
{
	const vclip *vc = clip(vclip_type);
	// The clip number is stored as the object's 8-bit id, so a number above 0xff would be cut down
	// to a different clip.
	if (!vc || vclip_type > 0xff)
		return imobjptridx_t{};
	const imobjptridx_t made = obj_create(OBJ_FIREBALL, static_cast<uint8_t>(vclip_type), segnum, position, nullptr, size, CT_EXPLOSION, MT_NONE, RT_FIREBALL);
	if (made == object_none)
		return made;
	object &f = *made.get_unchecked_pointer();
	f.lifeleft = vc->play_time;
	// With -1 in both times the fireball is just an animation: do_explosion_sequence compares them
	// with a life it never lets fall below 0, so neither stage can trigger. explode_object and the
	// sequence itself fill these fields in afterwards when there is an object to finish off.
	f.ctype.expl_info.spawn_time = -1;
	f.ctype.expl_info.delete_time = -1;
	f.ctype.expl_info.delete_objnum = object_none;
	// Both values must be above zero, and the distance in particular because blast_object divides
	// by it.
	if (maxdamage > 0 && maxdistance > 0)
	{
		const objnum_t self = objnum_of(f);
		// The count is read anew on each pass, as a mine set off inside the loop creates objects
		// of its own while the loop is running.
		for (objnum_t i = 0; i < Objects.get_count(); ++i)
		{
			object &o = Objects.data()[i];
			if (i == self || o.type == OBJ_NONE || &o == objp || (o.flags & OF_SHOULD_BE_DEAD))
				continue;
			if (!blast_reaches(o, parent))
				continue;
			blast_object(f, o, objp, maxdamage, maxdistance, maxforce, parent);
		}
	}
	return made;
}

} // namespace

void explode_badass_weapon(vmobjptridx_t obj, const vms_vector &pos)
{
	object &w = *obj;
	const weapon_info *wi = winfo(w);
	if (!wi)
		return;
#if VK_GAME == 2
	if (w.id == EARTHSHAKER_ID || w.id == ROBOT_EARTHSHAKER_ID)
		smega_rock_stuff();
#endif // VK_GAME == 2
	digi_link_sound_to_object3(SOUND_BADASS_EXPLOSION, obj, 0, F1_0, vm_distance{256 * F1_0}, -1, -1);
	object *parent = nullptr;
	const laser_info &li = w.ctype.laser_info;
	// The owner may be gone by the time the weapon explodes, so the number is checked against the
	// table and an empty slot counts as no parent.
	if (li.parent_num < MAX_OBJECTS && Objects.data()[li.parent_num].type != OBJ_NONE)
		parent = &Objects.data()[li.parent_num];
	// The difficulty is clamped so that it cannot index outside the strength table. The one value
	// then serves as both the damage and the force of the blast.
	const fix strength = wi->strength[static_cast<std::size_t>(std::clamp(Difficulty_level, 0, static_cast<int>(NDL) - 1))];
	object_create_badass_explosion(&w, w.segnum, pos, wi->impact_size, wi->robot_hit_vclip, strength, wi->damage_radius, strength, parent);
}

void explode_badass_player(object &obj)
{
	// The ship is passed both as the exploding object and as the parent: it is left out of its own
	// blast, and the harm done to others is credited to it. Having a parent also lets the blast
	// reach robots and the reactor.
	const imobjptridx_t f = object_create_badass_explosion(&obj, obj.segnum, obj.pos, obj.size, get_explosion_vclip(obj, 0), 50 * F1_0, 40 * F1_0, 150 * F1_0, &obj);
	if (f != object_none)
		digi_link_sound_to_object3(SOUND_BADASS_EXPLOSION, vcobjptridx(f.get_unchecked_index()), 0, F1_0, vm_distance{256 * F1_0}, -1, -1);
}

// Stage 0 is the first burst, made by explode_object; any other stage is the second one, made by
// do_explosion_sequence. Objects that are neither robots nor players, and entries holding a
// negative clip, fall back to the small explosion.
int get_explosion_vclip(const object &obj, int stage)
{
	int v = -1;
	if (const robot_info *ri = robinfo(obj))
		v = stage == 0 ? ri->exp1_vclip_num : ri->exp2_vclip_num;
	else if (obj.type == OBJ_PLAYER)
		v = only_player_ship.expl_vclip_num;
	return v >= 0 ? v : VCLIP_SMALL_EXPLOSION;
}

namespace
{

// Reads the polygon part of the render data, so the caller must know that the object is drawn as a
// model. Null means the model number is outside the loaded range.
polymodel *model_of(const object &o)
{
	const int m = o.rtype.pobj_info.model_num;
	return m >= 0 && static_cast<unsigned>(m) < N_polygon_models ? &Polygon_models[static_cast<unsigned>(m)] : nullptr;
}

void object_create_debris(object &parent, unsigned subobj)
{
	polymodel *pm = model_of(parent);
	if (!pm || subobj >= pm->n_models)
		return;
	const imobjptridx_t made = obj_create(OBJ_DEBRIS, 0, parent.segnum, parent.pos, &parent.orient, pm->submodel_rads[subobj], CT_DEBRIS, MT_PHYSICS, RT_POLYOBJ);
	if (made == object_none)
		return;
	object &d = *made.get_unchecked_pointer();
	d.rtype.pobj_info = parent.rtype.pobj_info;
	// Each bit stands for one submodel, so the piece keeps the parent's model but shows only its
	// own part of it.
	d.rtype.pobj_info.subobj_flags = 1 << subobj;
	physics_info &pi = d.mtype.phys_info;
	vms_vector dir{0x3fff - d_rand(), 0x3fff - d_rand(), 0x3fff - d_rand()};
	vm_vec_normalize_quick(dir);
	// The random direction is brought to unit length first, then given a speed of 10 to 40 units.
	// The parent's velocity is added after that, so pieces of a moving robot carry on with it.
	vm_vec_scale(dir, i2f(10 + (30 * d_rand() / 32767)));
	pi.velocity = dir;
	if (parent.movement_type == MT_PHYSICS)
		vm_vec_add2(pi.velocity, parent.mtype.phys_info.velocity);
	pi.rotvel = {d_rand() + 0x1000, (d_rand() + 0x2000) * 2, d_rand() * 3 + 0x2000};
	pi.rotthrust = {};
	pi.thrust = {};
	// Pieces live from 1.5 to just under 2.5 seconds.
	d.lifeleft = 3 * F1_0 / 2 + fixmul(d_rand(), 2 * F1_0);
	if (PlayerCfg.PersistentDebris && !(Game_mode & GM_NETWORK))
	{
		// Persistent debris, which network games do not have, lasts 45 to about 75 seconds, since
		// d_rand stays below one half in fixed point. Drag slows it and the bounce flag governs
		// how it meets walls during that longer life.
		d.lifeleft = 45 * F1_0 + fixmul(d_rand(), 60 * F1_0);
		pi.drag = 128;
		pi.flags = PF_BOUNCE;
	}
	else
	{
		pi.drag = 0;
		pi.flags = 0;
	}
	const fix pmass = parent.movement_type == MT_PHYSICS ? parent.mtype.phys_info.mass : F1_0;
	// The piece gets the share of the mass that its radius has of the parent's: radius 2 of 10
	// with mass 5 gives 1. A parent of size zero would mean dividing by zero, so its mass is taken
	// whole.
	pi.mass = parent.size ? fixmuldiv(pmass, d.size, parent.size) : pmass;
}

void explode_model(object &obj)
{
	if (obj.render_type != RT_POLYOBJ)
		return;
	// The dying model is put in before the pieces are made, so that both the debris and the
	// remaining body come from it.
	const int m = obj.rtype.pobj_info.model_num;
	if (m >= 0 && static_cast<std::size_t>(m) < Dying_modelnums.size() && Dying_modelnums[static_cast<std::size_t>(m)] != -1)
		obj.rtype.pobj_info.model_num = Dying_modelnums[static_cast<std::size_t>(m)];
	const polymodel *pm = model_of(obj);
	if (!pm || pm->n_models <= 1)
		return;
	// Submodel 0 is the body and stays with the object, so pieces start at 1.
	for (unsigned i = 1; i < pm->n_models && i < MAX_SUBMODELS; ++i)
	{
#if VK_GAME == 2
		if (obj.type == OBJ_ROBOT && obj.id == 44 && i == 5)
			continue;
#endif // VK_GAME == 2
		object_create_debris(obj, i);
	}
	// Only bit 0 is left, so the parts that have just flown off as debris are not shown on the
	// body too. Models with a single part return earlier and keep their flags.
	obj.rtype.pobj_info.subobj_flags = 1;
}

// What is left of an object once its explosion passed.
void maybe_delete_object(object &obj)
{
	// There are three outcomes. An object with a dead model stays in the level as a wreck marked
	// destroyed, a player object stays but is no longer drawn, and the rest are flagged for
	// removal.
	const int m = obj.rtype.pobj_info.model_num;
	if (obj.render_type == RT_POLYOBJ && m >= 0 && static_cast<std::size_t>(m) < Dead_modelnums.size() && Dead_modelnums[static_cast<std::size_t>(m)] != -1)
	{
		obj.rtype.pobj_info.model_num = Dead_modelnums[static_cast<std::size_t>(m)];
		obj.flags |= OF_DESTROYED;
	}
	else if (obj.type == OBJ_PLAYER)
		obj.render_type = RT_NONE;
	else
		obj.flags |= OF_SHOULD_BE_DEAD;
}

} // namespace

void explode_object(vmobjptridx_t hitobj, fix delay_time)
{
	object &obj = *hitobj;
	// An object may be hit again while it waits for its delayed explosion; without this test each
	// hit would start another one.
	if (obj.flags & OF_EXPLODING)
		return;
	if (obj.type == OBJ_ROBOT)
		con_printf(CON_VERBOSE, "Robot %u explodes", static_cast<unsigned>(hitobj.get_unchecked_index()));
	if (delay_time)
	{
		// The delay is kept by an invisible fireball whose life is the waiting time. A spawn_time
		// of 0 makes do_explosion_sequence act when that life has run out, and delete_objnum tells
		// it which object to blow up.
		const imobjptridx_t made = obj_create(OBJ_FIREBALL, 0xff, obj.segnum, obj.pos, nullptr, 0, CT_EXPLOSION, MT_NONE, RT_NONE);
		if (made == object_none)
		{
			// With no free slot for the fireball nothing would ever finish the object off, so it
			// is dealt with at once and without an explosion.
			maybe_delete_object(obj);
			return;
		}
		object &f = *made.get_unchecked_pointer();
		f.lifeleft = delay_time;
		f.ctype.expl_info.spawn_time = 0;
		f.ctype.expl_info.delete_objnum = objnum_of(obj);
		f.ctype.expl_info.delete_time = -1;
	}
	else
	{
		// The fireball is 2.5 times the object's size (0x28000 in fixed point), so an object of
		// size 4 gets one of size 10.
		const imobjptridx_t made = object_create_explosion(obj.segnum, obj.pos, fixmul(obj.size, 0x28000), get_explosion_vclip(obj, 0));
		if (made == object_none)
		{
			maybe_delete_object(obj);
			return;
		}
		object &f = *made.get_unchecked_pointer();
		if (obj.type != OBJ_DEBRIS)
		{
			if (obj.movement_type == MT_PHYSICS)
			{
				// The fireball takes over the object's motion, so it travels along instead of
				// hanging where the hit took place. Debris is left out, and its fireball stays
				// put.
				f.movement_type = MT_PHYSICS;
				f.mtype.phys_info = obj.mtype.phys_info;
			}
			if (obj.render_type == RT_POLYOBJ)
				explode_model(obj);
		}
		maybe_delete_object(obj);
	}
	// Without a control type the object no longer steers itself while it waits to blow up.
	obj.control_type = CT_NONE;
	obj.flags |= OF_EXPLODING;
}

void draw_fireball(const object &obj)
{
	if (obj.lifeleft > 0)
		draw_vclip_object(obj, obj.lifeleft, 0, obj.id);
}

void do_debris_frame(vmobjptridx_t obj)
{
	if (obj->lifeleft < 0)
		explode_object(obj, 0);
}

void do_explosion_sequence(object &obj)
{
	explosion_info &e = obj.ctype.expl_info;
	// Life is clamped to 0 before the tests below because the delayed fireball has a spawn_time of
	// 0: a life that had gone negative and one that ended exactly at zero are then alike.
	if (obj.lifeleft <= 0)
	{
		obj.flags |= OF_SHOULD_BE_DEAD;
		obj.lifeleft = 0;
	}
	if (e.spawn_time >= obj.lifeleft && e.delete_objnum < MAX_OBJECTS && Objects.data()[e.delete_objnum].type != OBJ_NONE)
	{
		object &d = Objects.data()[e.delete_objnum];
		const vms_vector pos = d.pos;
		const fix size = fixmul(d.size, 0x28000);
		const int vc = get_explosion_vclip(d, 1);
		const robot_info *ri = robinfo(d);
		imobjptridx_t made;
		// A badass value of 10 gives damage 10, radius 40 and force 350. With no parent given,
		// blast_reaches turns robots away and blast_object leaves the reactor alone, so the harm
		// falls mainly on players.
		if (ri && ri->badass > 0)
			made = object_create_badass_explosion(nullptr, d.segnum, pos, size, vc, ri->badass * F1_0, ri->badass * 4 * F1_0, ri->badass * 0x230000, nullptr);
		else
			made = object_create_explosion(d.segnum, pos, size, vc);
		if (!(Game_mode & GM_NETWORK))
		{
			// Contents set on the robot itself take precedence; its type's contents are rolled
			// only when it has none. The roll gives 0 to 15, so a contains_prob of 4 means 4
			// chances in 16, and the number dropped runs from 1 to contains_count.
			if (d.contains_count <= 0 && ri && ri->contains_count && ((d_rand() * 16) >> 15) < ri->contains_prob)
			{
				d.contains_count = static_cast<int8_t>(1 + ((d_rand() * ri->contains_count) >> 15));
				d.contains_type = ri->contains_type;
				d.contains_id = ri->contains_id;
				// Must come between setting the contents and dropping them: it may change the id,
				// or set the count to 0, upon which object_create_robot_egg drops nothing.
				maybe_replace_powerup_with_energy(d);
				object_create_robot_egg(d);
			}
			else if (d.contains_count > 0)
			{
				if (d.contains_type == OBJ_POWERUP)
					maybe_replace_powerup_with_energy(d);
				object_create_robot_egg(d);
			}
#if VK_GAME == 2
			if (ri && ri->thief)
				drop_stolen_items(d);
#endif // VK_GAME == 2
       // The guide robot's marker comes with the guide robot.
		}
		if (ri && ri->exp2_sound_num >= 0)
			digi_link_sound_to_pos(ri->exp2_sound_num, d.segnum, 0, pos, 0, F1_0);
		// Cleared so that this stage happens once, should the fireball be processed again.
		e.spawn_time = -1;
		if (d.render_type == RT_POLYOBJ)
			explode_model(d);
		// Normally the object is taken away half way through the new fireball's life, when the
		// explosion covers it; the new fireball carries the object number and that time. If there
		// is no usable fireball, the object has to go now.
		if (made == object_none || (made.get_unchecked_pointer()->flags & OF_SHOULD_BE_DEAD))
			maybe_delete_object(d);
		else
		{
			object &f = *made.get_unchecked_pointer();
			if (d.movement_type == MT_PHYSICS)
			{
				f.movement_type = MT_PHYSICS;
				f.mtype.phys_info = d.mtype.phys_info;
			}
			f.ctype.expl_info.delete_objnum = objnum_of(d);
			f.ctype.expl_info.delete_time = f.lifeleft / 2;
		}
	}
	if (e.delete_time >= obj.lifeleft && e.delete_time != -1)
	{
		// Reset first so that the object is removed only once; the slot is then checked because
		// the object may have vanished in the meantime.
		e.delete_time = -1;
		if (e.delete_objnum < MAX_OBJECTS && Objects.data()[e.delete_objnum].type != OBJ_NONE)
			maybe_delete_object(Objects.data()[e.delete_objnum]);
	}
}

// Contents.

imobjptridx_t drop_powerup(uint8_t type, uint8_t id, unsigned num, const vms_vector &init_vel, const vms_vector &pos, segnum_t segnum, [[maybe_unused]] bool player)
{
	// Holds the last object made, and is what every early return gives back. A drop that stops
	// half way therefore reports the last success, and the empty value means nothing was made.
	imobjptridx_t last{};
	const bool network = Game_mode & GM_NETWORK;
	switch (type)
	{
	case OBJ_POWERUP:
		for (unsigned count = 0; count < num; ++count)
		{
			// The extra 32 units let contents of a motionless object scatter too. With scale 2
			// each axis gets up to half of this speed either way, 16 units for an object at rest;
			// with scale 4 it gets up to all of it.
			const fix speed = vm_vec_mag(init_vel) + 32 * F1_0;
			int scale = 2;
			if ((Game_mode & (GM_NETWORK | GM_MULTI_ROBOTS)) == GM_NETWORK)
			{
				scale = 4;
				if (id == POW_EXTRA_LIFE)
					id = POW_INVULNERABILITY;
			}
			vms_vector vel = init_vel;
			vel.x += fixmul(speed, scale * (d_rand() - 0x4000));
			vel.y += fixmul(speed, scale * (d_rand() - 0x4000));
			vel.z += fixmul(speed, scale * (d_rand() - 0x4000));
			if (network)
			{
				// Keys are not thrown in a network game but stay where they are dropped.
				if (id >= POW_KEY_BLUE && id <= POW_KEY_GOLD)
					vel = {};
#if VK_GAME == 1
				// The drop ends while Net_create_objnums still has room, so no network powerup is
				// made without its number being recorded. Callers reset Net_create_loc, as
				// maybe_drop_net_powerup does.
				if (Net_create_loc >= MAX_NET_CREATE_OBJECTS / 2)
#else
				if (Net_create_loc >= MAX_NET_CREATE_OBJECTS)
#endif // VK_GAME == 1
					return last;
			}
			// Contents from level or robot data name only loaded kinds.
			if (id >= std::min<std::size_t>(N_powerup_types, MAX_POWERUP_TYPES))
				return last;
			const imobjptridx_t made = obj_create(OBJ_POWERUP, id, segnum, pos, nullptr, Powerup_info[id].size, CT_POWERUP, MT_PHYSICS, RT_POWERUP);
			if (made == object_none)
				return last;
			last = made;
			if (network && Net_create_loc < MAX_NET_CREATE_OBJECTS)
				Net_create_objnums[Net_create_loc++] = made.get_unchecked_index();
			object &o = *made.get_unchecked_pointer();
			o.mtype.phys_info.velocity = vel;
			o.mtype.phys_info.drag = 512;
			o.mtype.phys_info.mass = F1_0;
			o.mtype.phys_info.flags = PF_BOUNCE;
			set_powerup_id(o, id);
			o.rtype.vclip_info.framenum = 0;
			// These common kinds expire: (3 to 3.5) * 64 is 192 to 224 seconds, and half of that
			// in a network game.
			if (id == POW_ENERGY || id == POW_SHIELD_BOOST || id == POW_MISSILE_1 || id == POW_MISSILE_4)
			{
				o.lifeleft = (d_rand() + F1_0 * 3) * 64;
				if (network)
					o.lifeleft /= 2;
			}
		}
		break;
	case OBJ_ROBOT:
		for (unsigned count = 0; count < num; ++count)
		{
			if (id >= std::min<std::size_t>(N_robot_types, MAX_ROBOT_TYPES))
				return last;
			const robot_info &ri = Robot_info[id];
			vms_vector vel = init_vel;
			const fix speed = vm_vec_mag(init_vel) + 32 * F1_0;
			vm_vec_normalize_quick(vel);
			// Each axis of the unit direction is shifted by up to one half, so several robots
			// spread out. After the second normalizing they all leave at the same speed, 64 units
			// if the container was at rest.
			vel.x += (d_rand() - 0x4000) * 2;
			vel.y += (d_rand() - 0x4000) * 2;
			vel.z += (d_rand() - 0x4000) * 2;
			vm_vec_normalize_quick(vel);
			vm_vec_scale(vel, speed * 2);
			const fix size = ri.model_num >= 0 && static_cast<unsigned>(ri.model_num) < N_polygon_models ? Polygon_models[static_cast<unsigned>(ri.model_num)].rad : F1_0;
			const imobjptridx_t made = obj_create(OBJ_ROBOT, id, segnum, pos, nullptr, size, CT_AI, MT_PHYSICS, RT_POLYOBJ);
			if (made == object_none)
				return last;
			last = made;
			if (network && Net_create_loc < MAX_NET_CREATE_OBJECTS)
				Net_create_objnums[Net_create_loc++] = made.get_unchecked_index();
			object &o = *made.get_unchecked_pointer();
#if VK_GAME == 2
			if (player)
				o.flags |= OF_PLAYER_DROPPED;
#endif // VK_GAME == 2
			o.rtype.pobj_info.model_num = ri.model_num;
			o.rtype.pobj_info.subobj_flags = 0;
			o.mtype.phys_info.velocity = vel;
			o.mtype.phys_info.mass = ri.mass;
			o.mtype.phys_info.drag = ri.drag;
			o.mtype.phys_info.flags |= PF_LEVELLING;
			o.shields = ri.strength;
			init_ai_object(o, ai_behavior::AIB_NORMAL, segment_none);
			// Set after init_ai_object, so that its setup cannot overwrite these values.
			o.ctype.ai_info.flags[1] = 3;
			o.ctype.ai_info.flags[2] = 3;
			o.ctype.ai_info.flags[8] = -1;
		}
#if VK_GAME == 2
		// In about half the cases one shield boost comes along for the whole group, not for each
		// robot. An early return above skips it.
		if (d_rand() > 0x4000)
			drop_powerup(OBJ_POWERUP, POW_SHIELD_BOOST, 1, init_vel, pos, segnum, false);
#endif // VK_GAME == 2
		break;
	default:
		Error(src, __LINE__, __func__, "Error: Illegal type (%i) in object spawning.\n", type);
	}
	return last;
}

#if VK_GAME == 2
namespace
{

bool skip_create_egg_powerup(uint8_t id)
{
	if (Game_mode & GM_NETWORK || !ConsoleObject)
		return false;
	fix current;
	if (id == POW_ENERGY)
		current = ConsoleObject->ctype.player_info.energy;
	else if (id == POW_SHIELD_BOOST)
		current = ConsoleObject->shields;
	else
		return false;
	// With 150 or more of the energy or shields offered, about three drops in four are left out;
	// from 100 up, about half; below that none. The decision covers the whole drop, not single
	// powerups.
	const int r = d_rand();
	if (current >= 150 * F1_0)
		return r > 8192;
	if (current >= 100 * F1_0)
		return r > 16384;
	return false;
}

} // namespace
#endif // VK_GAME == 2

imobjptridx_t object_create_robot_egg(uint8_t type, uint8_t id, int num, const vms_vector &init_vel, const vms_vector &pos, segnum_t segnum)
{
	if (num <= 0)
		return imobjptridx_t{};
#if VK_GAME == 2
	if (type == OBJ_POWERUP && skip_create_egg_powerup(id))
		return imobjptridx_t{};
	const imobjptridx_t last = drop_powerup(type, id, static_cast<unsigned>(num), init_vel, pos, segnum, false);
	if (last != object_none && type == OBJ_POWERUP)
	{
		object &o = *last.get_unchecked_pointer();
		if (id == POW_VULCAN_WEAPON || id == POW_GAUSS_WEAPON)
			o.ctype.powerup_info.count = 196;
		else if (id == POW_OMEGA_WEAPON)
			o.ctype.powerup_info.count = F1_0;
	}
	return last;
#else
	return drop_powerup(type, id, static_cast<unsigned>(num), init_vel, pos, segnum, false);
#endif // VK_GAME == 2
}

imobjptridx_t object_create_robot_egg(object &objp)
{
	// Other types end here quietly, since drop_powerup treats them as an error. An object without
	// contents may hold anything in this field.
	if (objp.contains_type != OBJ_POWERUP && objp.contains_type != OBJ_ROBOT)
		return imobjptridx_t{};
	// The velocity is read only for objects moved by physics, as the movement data has no such
	// meaning for others.
	const vms_vector vel = objp.movement_type == MT_PHYSICS ? objp.mtype.phys_info.velocity : vms_vector{};
	return object_create_robot_egg(static_cast<uint8_t>(objp.contains_type), static_cast<uint8_t>(objp.contains_id), objp.contains_count, vel, objp.pos, objp.segnum);
}

imobjptridx_t call_object_create_egg(object &objp, unsigned count, uint8_t type, uint8_t id)
{
	if (count == 0)
		return imobjptridx_t{};
	const vms_vector vel = objp.movement_type == MT_PHYSICS ? objp.mtype.phys_info.velocity : vms_vector{};
	// Unlike the robot's route, this skips the thinning of energy and shields, and the last
	// argument marks dropped robots as coming from a player in the second game.
	return drop_powerup(type, id, count, vel, objp.pos, objp.segnum, true);
}

namespace
{

// Objects of a powerup kind in the segment and its direct neighbours.
unsigned powerup_nearby(segnum_t segnum, uint8_t id, int depth)
{
	if (!IS_CHILD(segnum) || segnum >= Segments.get_count())
		return 0;
	const segment &seg = segment_at(segnum);
	unsigned n = 0;
	unsigned steps = 0;
	// The step count ends the walk even if the segment's object list were to loop back on itself.
	for (objnum_t o = seg.objects; o != object_none && o < MAX_OBJECTS && steps < MAX_OBJECTS; o = Objects.data()[o].next, ++steps)
		if (Objects.data()[o].type == OBJ_POWERUP && Objects.data()[o].id == id)
			++n;
	// No segment is remembered as visited, so at greater depths one may be counted more than once.
	// The caller here asks only whether the sum is zero.
	if (depth > 0)
		for (const segnum_t c : seg.children)
			if (IS_CHILD(c))
				n += powerup_nearby(c, id, depth - 1);
	return n;
}

bool weapon_nearby(const object &del_obj, uint8_t id)
{
	return powerup_nearby(del_obj.segnum, id, 1) != 0;
}

} // namespace

// Works on the contents fields alone and judges by the local player's equipment. A count of 0 is
// how it says that nothing shall drop.
void maybe_replace_powerup_with_energy(object &del_obj)
{
	if (del_obj.contains_type != OBJ_POWERUP || !ConsoleObject)
		return;
	const player_info &pl = ConsoleObject->ctype.player_info;
	const uint8_t id = static_cast<uint8_t>(del_obj.contains_id);
#if VK_GAME == 2
	if (id == POW_CLOAK && weapon_nearby(del_obj, POW_CLOAK))
	{
		del_obj.contains_count = 0;
		return;
	}
	const unsigned vulcan_max = 1568;
#else
	const unsigned vulcan_max = 784;
#endif // VK_GAME == 2
	if ((id == POW_VULCAN_WEAPON || id == POW_VULCAN_AMMO
#if VK_GAME == 2
	     || id == POW_GAUSS_WEAPON
#endif // VK_GAME == 2
	     ) &&
	    pl.vulcan_ammo >= vulcan_max)
	{
		del_obj.contains_count = 0;
		return;
	}
	int slot = -1;
	// Slot 0, the laser, and the super laser are left out of the search, so finding either id here
	// never counts as a primary weapon already owned.
	for (unsigned i = 1; i < MAX_PRIMARY_WEAPONS; ++i)
		if (i != SUPER_LASER_INDEX && Primary_weapon_to_powerup[i] == id)
			slot = static_cast<int>(i);
	// A gun the player owns, or one of its kind already lying in this or a neighbouring segment,
	// is swapped: half the time for a shield boost, else for ammo if it is one of the vulcan guns
	// and energy if not.
	if (slot >= 0 && ((pl.primary_weapon_flags & (1u << slot)) || weapon_nearby(del_obj, id)))
	{
		if (d_rand() <= 16384)
			del_obj.contains_id = POW_SHIELD_BOOST;
		else if (id == POW_VULCAN_WEAPON
#if VK_GAME == 2
		         || id == POW_GAUSS_WEAPON
#endif // VK_GAME == 2
		)
			del_obj.contains_id = POW_VULCAN_AMMO;
		else
			del_obj.contains_id = POW_ENERGY;
	}
	else if (id == POW_QUAD_FIRE && ((pl.powerup_flags & PLAYER_FLAGS_QUAD_LASERS) || weapon_nearby(del_obj, id)))
		del_obj.contains_id = d_rand() <= 16384 ? POW_SHIELD_BOOST : POW_ENERGY;
	// Tests the field again instead of the id read at the start, so energy put in by the swaps
	// above is caught as well as energy that was there before.
	if (del_obj.contains_id == POW_ENERGY && del_obj.matcen_creator == -1)
		del_obj.contains_count = 0;
	if ((Game_mode & GM_NETWORK) && del_obj.contains_id == POW_EXTRA_LIFE)
		del_obj.contains_id = POW_INVULNERABILITY;
}

// A breadth-first search through open sides. Segments leave the queue in order of depth, so the
// first one at max_depth is that many steps away by the shortest open route. It gives segment_none
// if the reachable area ends sooner. The object's segment must be valid, as it is used as an index
// unchecked.
segnum_t pick_connected_segment(const object &objp, int max_depth)
{
	const segnum_t start = objp.segnum;
	if (max_depth <= 0)
		return start;
	constexpr unsigned QUEUE_SIZE = 64;
	std::array<segnum_t, QUEUE_SIZE> queue;
	std::vector<uint8_t> visited(MAX_SEGMENTS), depth(MAX_SEGMENTS);
	std::array<unsigned, MAX_SIDES_PER_SEGMENT> order{{0, 1, 2, 3, 4, 5}};
	// Shuffling the side order, here and again for each segment, is what makes the choice random;
	// a fixed order would tend to lead to the same segment each time.
	for (int i = 0; i < 4; ++i)
		std::swap(order[static_cast<unsigned>(d_rand() * 6 >> 15)], order[static_cast<unsigned>(d_rand() * 6 >> 15)]);
	unsigned head = 0, tail = 0;
	queue[tail++] = start;
	visited[start] = 1;
	depth[start] = 0;
	while (head != tail)
	{
		const segnum_t s = queue[head];
		head = (head + 1) % QUEUE_SIZE;
		if (depth[s] >= max_depth)
			return s;
		std::swap(order[static_cast<unsigned>(d_rand() * 6 >> 15)], order[static_cast<unsigned>(d_rand() * 6 >> 15)]);
		const unsigned first = static_cast<unsigned>(d_rand() * 6 >> 15);
		const segment &seg = segment_at(s);
		for (unsigned k = 0; k < MAX_SIDES_PER_SEGMENT; ++k)
		{
			const unsigned side = order[(first + k) % MAX_SIDES_PER_SEGMENT];
			const segnum_t c = seg.children[side];
			if (!IS_CHILD(c) || c >= MAX_SEGMENTS || visited[c])
				continue;
			const wallnum_t wn = seg.sides[side].wall_num;
			if (wn != wall_none && wn < Walls.get_count())
			{
				const wall &w = Walls.data()[wn];
				// Locked doors and closed walls count as solid, so the search does not lead
				// through them.
				if ((w.type == WALL_DOOR && (w.flags & WALL_DOOR_LOCKED)) || w.type == WALL_CLOSED)
					continue;
			}
			// One place in the ring stays empty so that full and empty can be told apart, leaving
			// 63 usable. When it is full the remaining sides are passed over without being marked,
			// so another segment may still lead to them.
			if ((tail + 1) % QUEUE_SIZE == head)
				break;
			visited[c] = 1;
			depth[c] = static_cast<uint8_t>(std::min(depth[s] + 1, 255));
			queue[tail] = c;
			tail = (tail + 1) % QUEUE_SIZE;
		}
	}
	return segment_none;
}

#if VK_GAME == 2
namespace
{

bool reactor_segment(segnum_t s)
{
	// The range test comes first, so this can be run over a segment's children, including sides
	// that lead nowhere.
	return s < Segments.get_count() && segment_at(s).special == SEGMENT_IS_CONTROLCEN;
}

// Where a put-back powerup goes: away from the other side's ships, out
// of the reactor's room, else near the local ship, else anywhere.
segnum_t choose_drop_segment()
{
	const object *const local = Players[Player_num].objnum < Objects.get_count() ? &Objects.data()[Players[Player_num].objnum] : nullptr;
	const bool sides = Game_mode & (GM_TEAM | GM_CAPTURE);
	// Starts 8 to 23 segments away and comes closer by one each round down to 5, picking a player
	// afresh every time. If no other player fits, chosen stays the local one.
	for (int depth = 8 + (d_rand() * 16 >> 15); depth >= 5; --depth)
	{
		unsigned p = static_cast<unsigned>(static_cast<int>(N_players) * d_rand() >> 15);
		unsigned chosen = Player_num;
		for (unsigned tries = 0; tries < N_players; ++tries, p = (p + 1) % N_players)
			if (p < MAX_PLAYERS && Players[p].connected != CONN_STATE_DISCONNECTED && p != Player_num && (!sides || get_team(p) != get_team(Player_num)))
			{
				chosen = p;
				break;
			}
		if (Players[chosen].objnum >= Objects.get_count())
			continue;
		const object &near = Objects.data()[Players[chosen].objnum];
		const segnum_t s = pick_connected_segment(near, depth);
		if (s >= Segments.get_count() || reactor_segment(s))
			continue;
		const segment &seg = segment_at(s);
		if (std::any_of(seg.children.begin(), seg.children.end(), reactor_segment))
			continue;
		vms_vector centre;
		compute_segment_center(centre, seg);
		// Steps alone can be short in small segments, so the travelled distance must also reach 20
		// units per step: at depth 10, at least 200.
		if (find_connected_distance(near.pos, near.segnum, centre, s, -1, WID_FLY_FLAG) >= depth * 20 * F1_0)
			return s;
	}
	if (local)
		for (int depth = 7; depth >= 0; --depth)
		{
			const segnum_t s = pick_connected_segment(*local, depth);
			if (s < Segments.get_count() && !reactor_segment(s))
				return s;
		}
	return static_cast<segnum_t>((static_cast<int>(Segments.get_count()) - 1) * d_rand() >> 15);
}

} // namespace

void maybe_drop_net_powerup(uint8_t powerup_type, bool adjust_cap, bool random_player)
{
	if (!(Game_mode & GM_NETWORK) || (Game_mode & GM_MULTI_COOP))
		return;
	if (adjust_cap)
	{
		// The recount must come before the question, so that the cap is checked against what is in
		// the level now.
		MultiLevelInv_Recount();
		if (!MultiLevelInv_AllowSpawn(powerup_type))
			return;
	}
	if (Control_center_destroyed || Network_status == NET_STATUS_ENDLEVEL)
		return;
	unsigned pnum = Player_num;
	if (random_player)
		for (int tries = 0; tries < 33; ++tries)
		{
			// Random slots may be empty or disconnected, so the search gives up after 33 tries and
			// keeps the local player.
			const unsigned p = static_cast<unsigned>(d_rand() % MAX_PLAYERS);
			if (p < N_players && Players[p].connected != CONN_STATE_DISCONNECTED)
			{
				pnum = p;
				break;
			}
		}
	if (Players[pnum].objnum >= Objects.get_count())
		return;
	// Emptied first because drop_powerup refuses to make anything once this list is full.
	Net_create_loc = 0;
	const imobjptridx_t made = call_object_create_egg(Objects.data()[Players[pnum].objnum], 1, OBJ_POWERUP, powerup_type);
	if (made == object_none)
		return;
	d_srand(static_cast<unsigned>(timer_query()));
	const segnum_t segnum = choose_drop_segment();
	if (segnum >= Segments.get_count())
		return;
	vms_vector point;
	pick_random_point_in_seg(point, segment_at(segnum));
	object &obj = *static_cast<object *>(made);
	const objnum_t objnum = made;
	// The others are given the final segment and point, not the ship's position where the powerup
	// was first made.
	multi_send_create_powerup(powerup_type, segnum, objnum, point);
	obj.pos = point;
	// Cancels the random throw that drop_powerup gave it, so it stays at the chosen point.
	obj.mtype.phys_info.velocity = {};
	// The object was created in the ship's segment and is still on that segment's object list, so
	// moving its position alone is not enough.
	obj_relink(objnum, segnum);
	object_create_explosion(segnum, point, F1_0 * 5, VCLIP_POWERUP_DISAPPEARANCE);
}
#endif // VK_GAME == 2

void drop_afterburner_blobs(object &obj, int count, fix size_scale, fix lifetime)
{
	vms_vector back, left, right;
	// For a ship of size 8 the points lie 8 units behind the centre and 2 to either side. A single
	// blob uses the midpoint of the two.
	vm_vec_scale_add(back, obj.pos, obj.orient.fvec, -obj.size);
	vm_vec_scale_add(left, back, obj.orient.rvec, -obj.size / 4);
	vm_vec_scale_add(right, left, obj.orient.rvec, obj.size / 2);
	if (count == 1)
	{
		vm_vec_add(left, left, right);
		vm_vec_scale(left, F1_0 / 2);
	}
	const segnum_t lseg = find_point_seg(left, obj.segnum);
	// Close to a wall a point may lie outside the mine; that blob is then left out.
	if (lseg != segment_none)
		object_create_explosion(lseg, left, size_scale, VCLIP_AFTERBURNER_BLOB);
	if (count > 1)
	{
		const segnum_t rseg = find_point_seg(right, obj.segnum);
		if (rseg != segment_none)
		{
			const imobjptridx_t blob = object_create_explosion(rseg, right, size_scale, VCLIP_AFTERBURNER_BLOB);
			if (lifetime != -1 && blob != object_none)
				blob.get_unchecked_pointer()->lifeleft = lifetime;
		}
	}
}

// Exploding walls.

void init_exploding_walls()
{
	for (expl_wall &e : expl_wall_list)
		e = {segment_none, 0, 0};
}

void explode_wall(segnum_t segnum, unsigned sidenum)
{
	if (sidenum >= MAX_SIDES_PER_SEGMENT)
		return;
	// Takes the first free slot. When all are busy the call does nothing, not even play the sound.
	// The segment must exist, since it is looked up without a check.
	for (expl_wall &e : expl_wall_list)
	{
		if (e.segnum != segment_none)
			continue;
		e.segnum = segnum;
		e.sidenum = static_cast<uint8_t>(sidenum);
		e.time = 0;
		vms_vector centre;
		compute_center_point_on_side(centre, segment_at(segnum), sidenum);
		digi_link_sound_to_pos(SOUND_EXPLODING_WALL, segnum, sidenum, centre, 0, F1_0);
		return;
	}
}

namespace
{

// Both faces of the wall show the last frame of its animation, blasted.
void finish_blasted_wall(segnum_t segnum, unsigned sidenum)
{
	const segment &seg = segment_at(segnum);
	const wallnum_t wn = seg.sides[sidenum].wall_num;
	if (wn == wall_none || wn >= Walls.get_count())
		return;
	wall &w = Walls.data()[wn];
	// Stays at segment_none for a wall with nothing behind it, and the other face is then left
	// alone.
	segnum_t csegnum = segment_none;
	unsigned csidenum = 0;
	const segnum_t child = seg.children[sidenum];
	if (IS_CHILD(child))
	{
		csidenum = find_connect_side(segnum, segment_at(child));
		if (csidenum < MAX_SIDES_PER_SEGMENT)
			csegnum = child;
	}
	if (w.clip_num >= 0 && static_cast<unsigned>(w.clip_num) < Num_wall_anims && WallAnims[static_cast<unsigned>(w.clip_num)].num_frames > 0)
		wall_set_tmap_num(segnum, sidenum, csegnum, csidenum, w.clip_num, WallAnims[static_cast<unsigned>(w.clip_num)].num_frames - 1);
	// Runs on every frame of the last quarter of the explosion; setting the same frame and flag
	// again changes nothing.
	w.flags |= WALL_BLASTED;
	if (csegnum != segment_none)
	{
		const wallnum_t cw = segment_at(csegnum).sides[csidenum].wall_num;
		if (cw != wall_none && cw < Walls.get_count())
			Walls.data()[cw].flags |= WALL_BLASTED;
	}
}

} // namespace

void do_exploding_wall_frame()
{
	for (expl_wall &e : expl_wall_list)
	{
		if (e.segnum == segment_none)
			continue;
		const segnum_t segnum = e.segnum;
		const unsigned sidenum = e.sidenum;
		if (segnum >= Segments.get_count() || sidenum >= MAX_SIDES_PER_SEGMENT)
		{
			e.segnum = segment_none;
			continue;
		}
		const fix oldfrac = e.time;
		// Capped at exactly one second, so the last frame reaches the full count of 32 fireballs
		// however long it was.
		e.time = std::min(e.time + FrameTime, EXPL_WALL_TIME);
		// The change to the blasted picture waits until three quarters of the time have passed,
		// when fireballs already cover the wall.
		if (e.time > EXPL_WALL_TIME * 3 / 4)
			finish_blasted_wall(segnum, sidenum);
		// The total grows with the square of the time, so the fireballs come ever faster: 8 after
		// half a second, 18 after three quarters, 32 at the end. A frame makes the difference
		// between its two counts, so a step from 0.5 to 0.75 makes numbers 8 to 17.
		const unsigned old_count = static_cast<unsigned>(f2i(EXPL_WALL_TOTAL_FIREBALLS * fixmul(oldfrac, oldfrac)));
		const unsigned new_count = static_cast<unsigned>(f2i(EXPL_WALL_TOTAL_FIREBALLS * fixmul(e.time, e.time)));
		const segment &seg = segment_at(segnum);
		side_vertnum_list_t verts;
		get_side_verts(verts, seg, sidenum);
		const vms_vector &p0 = Vertices.at(static_cast<std::size_t>(verts[0])), &p1 = Vertices.at(static_cast<std::size_t>(verts[1])), &p2 = Vertices.at(static_cast<std::size_t>(verts[2]));
		const vms_vector &normal = seg.sides[sidenum].normals[0];
		for (unsigned n = old_count; n < new_count; ++n)
		{
			vms_vector v0, v1, pos;
			// Two edges leaving the same corner, each taken at a random length from 0 to just
			// under 1, give a point on the wall.
			vm_vec_sub(v0, p0, p1);
			vm_vec_sub(v1, p2, p1);
			vm_vec_scale_add(pos, p1, v0, d_rand() * 2);
			vm_vec_scale_add2(pos, v1, d_rand() * 2);
#if VK_GAME == 2
			// Grows from 2.7 units for the first fireball to almost three times that for the last.
			const fix size = EXPL_WALL_FIREBALL_SIZE + (2 * EXPL_WALL_FIREBALL_SIZE * static_cast<fix>(n) / EXPL_WALL_TOTAL_FIREBALLS);
#else
			const fix size = 0x48000 + static_cast<fix>(n) * 0x4800;
#endif // VK_GAME == 2
			// Fireballs start out in front of the wall and close in on it: number 0 sits its whole
			// size away, number 16 half of it, number 31 only 1/32.
			vm_vec_scale_add2(pos, normal, size * static_cast<fix>(EXPL_WALL_TOTAL_FIREBALLS - n) / EXPL_WALL_TOTAL_FIREBALLS);
			// Numbers divisible by four, 8 of the 32, do area damage of 4 within 20 units; the
			// rest are only seen.
			if (n % 4)
				object_create_explosion(segnum, pos, size, VCLIP_SMALL_EXPLOSION);
			else
				object_create_badass_explosion(nullptr, segnum, pos, size, VCLIP_SMALL_EXPLOSION, 4 * F1_0, 20 * F1_0, 50 * F1_0, nullptr);
		}
		if (e.time >= EXPL_WALL_TIME)
			e.segnum = segment_none;
	}
}

#if VK_GAME == 2
void expl_wall_read_n_swap(serial::byte_reader &f, int swap, std::size_t first, std::size_t last)
{
	if (first > last || last > expl_wall_list.size())
		throw std::out_of_range("expl_wall_list");
	for (std::size_t i = first; i < last; ++i)
	{
		// A record is three 32-bit words in this order. All three are read before any check, so a
		// rejected record still moves the reader on to the next one.
		uint32_t seg = f.le_u32(), side = f.le_u32(), time = f.le_u32();
		if (swap)
		{
			seg = __builtin_bswap32(seg);
			side = __builtin_bswap32(side);
			time = __builtin_bswap32(time);
		}
		expl_wall &e = expl_wall_list[i];
		// The segment count is used to check each record below, so the level's segments must be
		// loaded before this is called.
		e.segnum = static_cast<segnum_t>(seg & 0xffff);
		e.sidenum = static_cast<uint8_t>(side & 0xff);
		e.time = static_cast<fix>(time);
		// A record naming no real side, or a time outside the second an
		// explosion lasts, leaves the slot free.
		if (e.segnum >= Segments.get_count() || e.sidenum >= MAX_SIDES_PER_SEGMENT || e.time < 0 || e.time > EXPL_WALL_TIME)
			e = {segment_none, 0, 0};
	}
}

void expl_wall_read_n_swap(PHYSFS_File *fp, int swap, std::size_t first, std::size_t last)
{
	// Checked here as well because last - first would wrap to a huge size if the two were the
	// wrong way round.
	if (first > last || last > expl_wall_list.size())
		throw std::out_of_range("expl_wall_list");
	PHYSFSX_read_through(fp, DISK_EXPL_WALL_RECORD_SIZE * (last - first), [&](serial::byte_reader &f)
	                     { expl_wall_read_n_swap(f, swap, first, last); });
}
#endif // VK_GAME == 2

} // namespace vks
