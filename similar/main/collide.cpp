/*
 * Collisions of objects with walls and with each other, and the damage
 * they do: the table of object pairs with a handler per pair, bumps, wall
 * hits (lava, water, force fields, shot-out monitors and lights), damage
 * to ships, robots and the reactor, and what a destroyed ship leaves
 * behind.
 */
#include "collide.h"

#include "ai.h"
#include "automap.h"
#include "bm.h"
#include "cheats.h"
#include "console.h"
#include "digi.h"
#include "effects.h"
#include "endlevel.h"
#include "errors.h"
#include "fireball.h"
#include "frametime.h"
#include "fvi.h"
#include "game.h"
#include "gamepal.h"
#include "gameseg.h"
#include "gameseq.h"
#include "gauges.h"
#include "hostage.h"
#include "hudmsg.h"
#include "laser.h"
#include "mission.h"
#include "multi-world.h"
#include "multi.h"
#include "newdemo.h"
#include "physics.h"
#include "piggy.h"
#include "player.h"
#include "playsave.h"
#include "polyobj.h"
#include "powerup.h"
#include "rle.h"
#include "robot.h"
#include "text.h"
#include "trigger.h"
#include "vclip.h"
#include "wall.h"
#include "weapon.h"
#if VK_GAME == 2
#include "escort.h"
#include "thief.h"
#endif // VK_GAME == 2

#include <algorithm>
#include <stdexcept>
#include <string>

namespace vks
{

// Nonzero once do_final_boss_hacks has run. do_final_boss_frame polls it together with
// Control_center_destroyed to end the game.
int Final_boss_is_dead;
// Time left before the end sequence starts. Zero means the countdown has not begun, so
// do_final_boss_frame takes zero as its cue to load two seconds.
fix Final_boss_countdown_time;

using enum player_awareness_type_t;

namespace
{

constexpr char src[] = "similar/main/collide";

constexpr int f2i(fix f)
{
	return f >> 16;
}

constexpr int SOUND_WEAPON_HIT_BLASTABLE = 11;
constexpr int SOUND_ROBOT_HIT_PLAYER = 17;
constexpr int SOUND_ROBOT_HIT = 20;
constexpr int SOUND_VOLATILE_WALL_HIT = 21;
constexpr int SOUND_WEAPON_HIT_DOOR = 27;
constexpr int SOUND_CONTROL_CENTER_HIT = 30;
constexpr int SOUND_CONTROL_CENTER_DESTROYED = 31;
constexpr int SOUND_PLAYER_HIT_WALL = 70;
constexpr int SOUND_PLAYER_GOT_HIT = 71;
constexpr int SOUND_VOLATILE_WALL_HISS = 151;
constexpr int SOUND_LIGHT_BLOWNUP = 157;
#if VK_GAME == 2
constexpr int SOUND_FORCEFIELD_BOUNCE_PLAYER = 40;
constexpr int SOUND_FORCEFIELD_BOUNCE_WEAPON = 41;
constexpr int SOUND_MARKER_HIT = 50;
constexpr int SOUND_SHIP_IN_WATER = 152;
constexpr int SOUND_LASER_HIT_WATER = 232;
constexpr int SOUND_MISSILE_HIT_WATER = 233;
#endif // VK_GAME == 2

// The clip of a player's hit and of the robot makers' sparks.
constexpr int VCLIP_PLAYER_HIT = 1;
constexpr int VCLIP_SMALL_EXPLOSION = 2;
constexpr int VCLIP_LIGHT_BLOWN = 3;
constexpr int VCLIP_VOLATILE_WALL_HIT = 5;
#if VK_GAME == 2
constexpr int VCLIP_WATER_HIT = 84;
#endif // VK_GAME == 2

// About one third of F1_0. apply_force_damage and collide_player_and_wall both drop damage under
// this value, so slow contacts cost no shields.
constexpr int STRENGTH_INVULNERABLE_HIT = 0x5555; // damage below which a bump does nothing

#if VK_GAME == 2
// Weapons whose hit makes a robot with energy blobs release them.
constexpr std::array<uint8_t, MAX_WEAPON_TYPES> Weapon_is_energy = []
{
	// The table starts zeroed and the listed weapon ids are set to 1. It is built at compile time,
	// so an id past MAX_WEAPON_TYPES would stop the build instead of writing out of bounds.
	std::array<uint8_t, MAX_WEAPON_TYPES> t{};
	for (unsigned i : {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 12, 13, 14, 16, 19, 20, 23, 24, 25, 26, 27, 29, 30, 31, 33, 34, 35})
		t[i] = 1;
	return t;
}();
#endif // VK_GAME == 2

// Shared by the ship bump handlers that call check_collision_delayfunc_exec, so a sound played for
// a robot bump also holds back the one for a reactor or clutter bump right after it.
fix64 last_play_time;
fix64 Last_volatile_scrape_sound_time;

objnum_t objnum_of(const object &o)
{
	// The index comes from pointer distance, so the object must be an element of Objects itself. A
	// local copy of an object would give a meaningless number.
	return static_cast<objnum_t>(&o - Objects.data());
}

vmobjptridx_t handle(object &o)
{
	return vmobjptridx(objnum_of(o));
}

bool is_local_ship(const object &o)
{
	// Compares addresses, not ids or signatures. While ConsoleObject is null the answer is false
	// for every object.
	return &o == ConsoleObject;
}

const robot_info *robinfo(const object &robot)
{
	// Null for an id beyond the robot table, so callers have to test the result before they read
	// from it.
	return robot.id < MAX_ROBOT_TYPES ? &Robot_info[robot.id] : nullptr;
}

const weapon_info &winfo(const object &weapon)
{
	// A weapon id outside the table gets this zeroed entry instead of null. Callers can therefore
	// read fields without a test and see a weapon with no blast radius, no strength and no matter
	// flag.
	static const weapon_info none{};
	return weapon.id < MAX_WEAPON_TYPES ? Weapon_info[weapon.id] : none;
}

const tmap_info *tmap_of(int t)
{
	// Negative texture numbers are rejected before the cast; otherwise they would turn into huge
	// unsigned indexes. Callers get null for both ends of the range.
	return t >= 0 && static_cast<std::size_t>(t) < TmapInfo.size() ? &TmapInfo[static_cast<std::size_t>(t)] : nullptr;
}

uint8_t tmap_flags(int t)
{
	const tmap_info *ti = tmap_of(t);
	return ti ? ti->flags : 0;
}

// The object a weapon's parent fields name, when it still lives.
object *weapon_parent(const object &weapon)
{
	const laser_info &li = weapon.ctype.laser_info;
	// Range check first, because the number is used as an index on the next step.
	if (li.parent_num >= MAX_OBJECTS)
		return nullptr;
	object &p = Objects.data()[li.parent_num];
	// Object slots are reused, so the number alone could name a newcomer. The signature stored at
	// firing time must still match, or the shooter counts as gone and null is returned.
	if (p.type == OBJ_NONE || p.signature != li.parent_signature)
		return nullptr;
	return &p;
}

void link_sound(int sound, segnum_t segnum, const vms_vector &pos, fix volume = F1_0)
{
	digi_link_sound_to_pos(sound, segnum, 0, pos, 0, volume);
}

void multi_link_sound(int sound, segnum_t segnum, const vms_vector &pos, fix volume = F1_0)
{
	multi_digi_link_sound_to_pos(sound, segnum, 0, pos, 0, volume);
}

[[maybe_unused]] void sound_on_object(int sound, object &o)
{
	digi_link_sound_to_object3(sound, handle(o), 0, F1_0, vm_distance{256 * F1_0}, -1, -1);
}

void make_explosion(segnum_t segnum, const vms_vector &pos, fix size, int vclip)
{
	object_create_explosion(segnum, pos, size, vclip);
}

void bump_this_object(object &obj, object &other, const vms_vector &force, int damage_flag);

} // namespace

void apply_force_damage(object &obj, fix force, object &other);

bool check_collision_delayfunc_exec()
{
	// Due when a third of a second has passed since the stored time. The first test covers a clock
	// that now reads earlier than the stored time, which would otherwise keep the sounds silent
	// until it caught up.
	if (GameTime64 < last_play_time || GameTime64 > last_play_time + F1_0 / 3)
	{
		// The stored time is set back by a random amount of up to a quarter second, so the next
		// sound comes between about 1/12 and 1/3 of a second later and repeated bumps do not tick
		// evenly.
		last_play_time = GameTime64 - d_rand() / 2;
		return true;
	}
	return false;
}

void bump_one_object(object &obj, const vms_vector &dir, fix amount)
{
	// Works on a copy, so the caller's direction keeps its length.
	vms_vector force = dir;
	vm_vec_scale(force, amount);
	phys_apply_force(obj, force);
}

void bump_two_objects(object &a, object &b, int damage_flag)
{
	// When one of the two has no physics movement, t is the one that can move. It gets a force
	// equal to its own momentum reversed, and the function ends there, so damage_flag has no
	// effect on this path.
	object *t = nullptr;
	if (a.movement_type != MT_PHYSICS)
		t = &b;
	else if (b.movement_type != MT_PHYSICS)
		t = &a;
	if (t)
	{
		// If the first object is immobile the second was picked without a look at its movement
		// type, so it is tested here. Reading phys_info of an object that does not use it would
		// read other data.
		if (t->movement_type != MT_PHYSICS)
			return;
		vms_vector force = t->mtype.phys_info.velocity;
		vm_vec_scale(force, -t->mtype.phys_info.mass);
		phys_apply_force(*t, force);
		return;
	}
	vms_vector force;
	vm_vec_sub(force, a.mtype.phys_info.velocity, b.mtype.phys_info.velocity);
	const fix ma = a.mtype.phys_info.mass, mb = b.mtype.phys_info.mass;
	// Both masses zero would make the division in the scaling below fail, so such a pair is left
	// alone.
	if (ma + mb == 0)
		return;
	// The impulse of an elastic collision: relative velocity times 2*ma*mb/(ma+mb). With masses 4
	// and 1 the factor is 8/5 = 1.6; with two masses of 1 it is 1, which makes the two swap their
	// velocities.
	vm_vec_scale2(force, 2 * fixmul(ma, mb), ma + mb);
	// The force was taken as a's velocity minus b's, so b receives it as it stands and a receives
	// the opposite. Swapping the calls without moving the negation would pull the objects into
	// each other.
	bump_this_object(b, a, force, damage_flag);
	vm_vec_negate(force);
	bump_this_object(a, b, force, damage_flag);
}

namespace
{

bool is_guide_robot(const object &o)
{
#if VK_GAME == 2
	// The type is tested before the id is used, because the id of a weapon or ship would index the
	// robot table with an unrelated number.
	const robot_info *ri = o.type == OBJ_ROBOT ? robinfo(o) : nullptr;
	return ri && ri->companion;
#else
	(void)o;
	return false;
#endif // VK_GAME == 2
}

void bump_this_object(object &obj, object &other, const vms_vector &force, int damage_flag)
{
	// Objects with the persistent flag pass through what they hit, so a bump must not deflect
	// them.
	if (obj.movement_type == MT_PHYSICS && (obj.mtype.phys_info.flags & PF_PERSISTENT))
		return;
	if (obj.type == OBJ_PLAYER)
	{
		// A ship takes a quarter of the force, and its damage is computed from that same quarter.
		// A bump by the guide robot still pushes the ship but costs no shields.
		const vms_vector force2{force.x / 4, force.y / 4, force.z / 4};
		phys_apply_force(obj, force2);
		if (damage_flag && !is_guide_robot(other))
			apply_force_damage(obj, vm_vec_mag_quick(force2), other);
	}
	else if (obj.type == OBJ_ROBOT || obj.type == OBJ_CLUTTER || obj.type == OBJ_CNTRLCEN)
	{
		const robot_info *ri = obj.type == OBJ_ROBOT ? robinfo(obj) : nullptr;
		// Bosses are neither pushed, spun nor hurt by bumps.
		if (ri && ri->boss_flag)
			return;
		phys_apply_force(obj, force);
		// The spin weakens as difficulty rises: the force is divided by 4 at level 0 and by 8 at
		// level 4. The push itself is applied in full.
		const int d = 4 + Difficulty_level;
		const vms_vector rot{force.x / d, force.y / d, force.z / d};
		phys_apply_rot(obj, rot);
		if (damage_flag)
			apply_force_damage(obj, vm_vec_mag_quick(force), other);
	}
}

void apply_damage_to_clutter(object &clutter, fix damage)
{
	if (clutter.flags & OF_EXPLODING)
		return;
	// Shields already below zero mean an earlier hit has set off the explosion. Returning here
	// keeps a second hit from starting another one.
	if (clutter.shields < 0)
		return;
	clutter.shields -= damage;
	if (clutter.shields < 0)
		explode_object(handle(clutter), 0);
}

} // namespace

void apply_force_damage(object &obj, fix force, object &other)
{
	// Objects that are on their way out take no more damage, which also prevents a second kill and
	// a second score.
	if (obj.flags & (OF_EXPLODING | OF_SHOULD_BE_DEAD))
		return;
	// A zero mass would break the division below.
	if (obj.movement_type != MT_PHYSICS || obj.mtype.phys_info.mass == 0)
		return;
	// Damage is the change of speed divided by 8. A force of 24 on a mass of 4 is a change of 6
	// and gives 0.75, above the threshold; a force of 8 gives 0.25 and is ignored.
	fix damage = fixdiv(force, obj.mtype.phys_info.mass) / 8;
	// With the cheat on, the touch of a ship replaces the computed damage with the largest value.
	// This comes before the threshold test, so even the lightest contact counts.
	if (cheats.monsterdamage && other.type == OBJ_PLAYER)
		damage = INT32_MAX;
	if (damage < STRENGTH_INVULNERABLE_HIT)
		return;
	switch (obj.type)
	{
	case OBJ_ROBOT:
	{
		const robot_info *ri = robinfo(obj);
		// Robots take half of the bump damage, and those with attack type 1 a quarter, since they
		// have to touch the ship to attack it.
		damage = ri && ri->attack_type == 1 ? damage / 4 : damage / 2;
		// For a weapon the killer is the object that fired it, not the weapon. The score below is
		// likewise tied to a weapon of the local ship, so ramming a robot to death earns no points
		// here.
		const objnum_t killer = other.type == OBJ_WEAPON ? other.ctype.laser_info.parent_num : objnum_of(other);
		if (apply_damage_to_robot(handle(obj), damage, killer) && other.type == OBJ_WEAPON && ConsoleObject && other.ctype.laser_info.parent_signature == ConsoleObject->signature && ri)
			add_points_to_score(ri->score_value);
		break;
	}
	case OBJ_PLAYER:
		if (other.type == OBJ_ROBOT)
		{
			const robot_info *ri = robinfo(other);
			// A robot that attacks by touch stays in contact over many frames, so its bump damage
			// is scaled by frame time. At 1/32 s per frame the factor is 1/16; without it the loss
			// would grow with the frame rate.
			if (ri && ri->attack_type)
				damage = fixmul(damage, FrameTime * 2);
		}
		if (Difficulty_level == 0)
			damage /= 2;
		// The ship's own checks, such as invulnerability and the end sequence, are made in
		// apply_damage_to_player. The last argument is 0, so the friendly fire rule is not
		// consulted for bumps.
		apply_damage_to_player(obj, &other, damage, 0);
		break;
	case OBJ_CLUTTER:
		apply_damage_to_clutter(obj, damage);
		break;
	case OBJ_CNTRLCEN:
		apply_damage_to_controlcen(handle(obj), damage, other);
		break;
	default:
		break;
	}
}

void find_exit_direction(vms_vector &result, const object &obj, segnum_t segnum)
{
	const segment &seg = segment_at(segnum);
	// Sides are tried from the highest number down and the first open one wins. The unit vector
	// towards its centre is added to result, so the caller must initialise result; if no side is
	// open it stays as it was.
	for (int side = MAX_SIDES_PER_SEGMENT - 1; side >= 0; --side)
	{
		const segnum_t child = seg.children[static_cast<unsigned>(side)];
		if (!IS_CHILD(child))
			continue;
		const vks::side &s = seg.sides[static_cast<unsigned>(side)];
		// A side that leads to another segment can still be closed by a wall. It counts as an exit
		// when it has no wall or the wall can be flown through.
		if (s.wall_num != wall_none && !(wall_is_doorway(s) & WID_FLY_FLAG))
			continue;
		vms_vector centre, dir;
		compute_center_point_on_side(centre, seg, static_cast<unsigned>(side));
		vm_vec_sub(dir, centre, obj.pos);
		vm_vec_normalize_quick(dir);
		vm_vec_add2(result, dir);
		return;
	}
}

void collide_robot_and_materialization_center(vmobjptridx_t robot)
{
	object &r = *robot;
	link_sound(SOUND_ROBOT_HIT, r.segnum, r.pos);
	const robot_info *ri = robinfo(r);
	// The explosion is three eighths of the robot's size: a size of 8 gives 3. Halving before
	// multiplying keeps the intermediate value small.
	if (ri && ri->exp1_vclip_num >= 0)
		make_explosion(r.segnum, r.pos, (r.size / 2 * 3) / 4, ri->exp1_vclip_num);
	// Must start at zero because find_exit_direction adds to it. With no open side it stays zero
	// and the bump has no effect, but the damage below is still dealt.
	vms_vector dir{};
	find_exit_direction(dir, r, r.segnum);
	bump_one_object(r, dir, 8 * F1_0);
	apply_damage_to_robot(robot, F1_0, object_none);
}

void collide_player_and_materialization_center(vmobjptridx_t player)
{
	object &p = *player;
	link_sound(SOUND_PLAYER_GOT_HIT, p.segnum, p.pos);
	make_explosion(p.segnum, p.pos, 5 * F1_0, VCLIP_PLAYER_HIT);
	// Sound and explosion appear for every ship, while push and damage are left to the machine
	// that controls the ship.
	if (!is_local_ship(p))
		return;
	vms_vector dir;
	make_random_vector(dir);
	// A quarter-length random vector is mixed into the exit direction so that the ship is not
	// thrown out along exactly the same line. The sum is normalised again afterwards, so the push
	// has the same strength whatever the random part was.
	vm_vec_scale(dir, F1_0 / 4);
	find_exit_direction(dir, p, p.segnum);
	vm_vec_normalize_quick(dir);
	bump_one_object(p, dir, 64 * F1_0);
	apply_damage_to_player(p, &p, 4 * F1_0, 0);
}

void collide_player_and_nasty_robot(object &player, object &robot, const vms_vector &collision_point)
{
	const robot_info *ri = robinfo(robot);
	if (ri)
		link_sound(ri->claw_sound, player.segnum, collision_point);
	make_explosion(player.segnum, collision_point, 5 * F1_0, VCLIP_PLAYER_HIT);
	// The flag is 0, so the bump only pushes. The damage is the fixed amount below, which grows
	// from 1 at difficulty 0 to 5 at difficulty 4.
	bump_two_objects(player, robot, 0);
	apply_damage_to_player(player, &robot, (Difficulty_level + 1) * F1_0, 0);
}

namespace
{

// A weapon that hit something dies, unless it goes through things.
void maybe_kill_weapon(object &weapon)
{
	// These mines are removed by a hit even when they carry the persistent flag, which spares
	// other weapons in the test further down. The object is merely marked here, so callers can go
	// on using it.
	if (weapon.id == PROXIMITY_ID || weapon.id == SUPERPROX_ID
#if VK_GAME == 2
	    || weapon.id == PMINE_ID
#endif // VK_GAME == 2
	)
	{
		weapon.flags |= OF_SHOULD_BE_DEAD;
		return;
	}
	if (!(weapon.mtype.phys_info.flags & PF_PERSISTENT))
		weapon.flags |= OF_SHOULD_BE_DEAD;
}

#if VK_GAME == 2
// The guide robot tells the player now and then how to get past a boss's
// front: five times in all, 20 s apart at the least.
void buddy_boss_hint()
{
	// Nothing to say without a guide robot in the level.
	if (Buddy_objnum == object_none)
		return;
	// Zero means no hint has been given yet. The start value lies between 16 and 32 seconds of
	// game time, so with the 20 second gap below the first hint comes no earlier than 36 to 52
	// seconds into the game clock.
	if (!Last_time_buddy_gave_hint)
		Last_time_buddy_gave_hint = static_cast<fix64>(d_rand() + 0x8000) * 32;
	if (Buddy_gave_hint_count <= 0 || GameTime64 - Last_time_buddy_gave_hint <= 20 * F1_0)
		return;
	--Buddy_gave_hint_count;
	Last_time_buddy_gave_hint = GameTime64;
	static const char *const hints[] = {"Hit him in the back!", "He's invulnerable there!", "Get behind him and fire!", "Hit the glowing spot!"};
	// d_rand yields 15 bits, so times 4 and shifted by 15 gives 0 to 3: 0x6000 * 4 = 0x18000,
	// which becomes 3. A change in the number of hints needs the same change to the factor.
	buddy_message_str(hints[(d_rand() * 4) >> 15]);
}

} // namespace

// A level boss hit by a weapon may spew robots and may be invulnerable to
// the weapon's kind or at its front: whether the hit does damage.
bool do_boss_weapon_collision(object &robot, object &weapon, const vms_vector &point)
{
	// Dereferenced without a test: collide_robot_and_weapon has already returned for a robot with
	// no table entry. A new caller must make the same check.
	const robot_info &ri = *robinfo(robot);
	// The subtraction is unsigned on purpose: a flag below BOSS_D2 wraps to a huge number and
	// fails the range test, which lets the hit do normal damage.
	const unsigned i = static_cast<unsigned>(ri.boss_flag - BOSS_D2);
	if (i >= NUM_D2_BOSSES || weapon.id >= MAX_WEAPON_TYPES)
		return true;
	const weapon_info &wi = Weapon_info[weapon.id];
	const bool matter = wi.matter != 0;
	// Shots from a ship can make the boss release robots, and separate tables decide this for
	// matter and energy weapons. It happens even when the hit itself is refused below.
	if (weapon.ctype.laser_info.parent_type == OBJ_PLAYER && (matter ? Boss_spews_bots_matter[i] : Boss_spews_bots_energy[i]))
	{
		// Bosses marked for more get an extra robot about half of the time, in addition to the one
		// that follows. Setting the gate time back makes the gate interval count as already over.
		if (Boss_spew_more[i] && d_rand() > 0x4000 && boss_spew_robot(robot, point) != object_none)
			Last_gate_time = GameTime64 - Gate_interval - 1;
		boss_spew_robot(robot, point);
	}
	const bool invulnerable_kind = matter ? Boss_invulnerable_matter[i] : Boss_invulnerable_energy[i];
	const auto refused_sound = [&]
	{
		// The hit point may lie outside the robot's own segment, so its segment is searched for;
		// if none contains the point there is no sound.
		const segnum_t seg = find_point_seg(point, robot.segnum);
		if (seg != segment_none)
			digi_link_sound_to_pos(SOUND_WEAPON_HIT_DOOR, seg, 0, point, 0, F1_0);
	};
	// A boss without a weak spot accepts or refuses by weapon kind alone. For one with a spot the
	// kind is not consulted, and the direction of the hit decides.
	if (!Boss_invulnerable_spot[i])
	{
		if (!invulnerable_kind)
			return true;
		refused_sound();
		return false;
	}
	vms_vector dir;
	vm_vec_normalized_dir_quick(dir, point, robot.pos);
	// The limit for the cosine between the boss's forward axis and the hit: 0.25 at difficulty 0,
	// 0 at 2 and -0.25 at 4. Damage is allowed at or below it, so on higher levels the shot has to
	// land further towards the back.
	const fix boss_invulnerable_dot = F1_0 / 4 - Difficulty_level * F1_0 / 8;
	if (vm_vec_dot(dir, robot.orient.fvec) <= boss_invulnerable_dot)
		return true;
	refused_sound();
	buddy_boss_hint();
	if (matter)
	{
		// A matter weapon is stopped dead so that it does not glance off. The caller then removes
		// it as it would after other hits.
		weapon.mtype.phys_info.velocity = {};
		return false;
	}
	// Energy bounces off the front of the boss.
	vms_vector back;
	vm_vec_copy_normalize_quick(back, weapon.mtype.phys_info.velocity);
	// The bounce direction is the outward direction minus twice the flight direction. In a head-on
	// hit flight is the reverse of outward, so the sum is three times outward; with a quarter of
	// the weapon's speed below, the shot flies back at three quarters speed.
	vms_vector vel{dir.x - 2 * back.x, dir.y - 2 * back.y, dir.z - 2 * back.z};
	vm_vec_scale(vel, wi.speed[static_cast<unsigned>(Difficulty_level) % NDL] / 4);
	// The bounce is a new object because the caller marks the original as dead after the hit. If
	// no object can be created the shot is simply lost.
	const imobjptridx_t made = obj_create(OBJ_WEAPON, weapon.id, weapon.segnum, weapon.pos, &weapon.orient, weapon.size, weapon.control_type, weapon.movement_type, weapon.render_type);
	if (made != object_none)
	{
		object &w = *made.get_unchecked_pointer();
		if (w.render_type == RT_POLYOBJ && wi.model_num >= 0 && static_cast<unsigned>(wi.model_num) < MAX_POLYGON_MODELS)
		{
			w.rtype.pobj_info.model_num = wi.model_num;
			// The size follows from the model's radius and its length to width ratio, as a zero
			// ratio would divide by zero.
			if (wi.po_len_to_width_ratio)
				w.size = fixdiv(Polygon_models[static_cast<unsigned>(wi.model_num)].rad, wi.po_len_to_width_ratio);
		}
		w.mtype.phys_info.mass = wi.mass;
		w.mtype.phys_info.drag = wi.drag;
		w.mtype.phys_info.thrust = {};
		w.mtype.phys_info.velocity = vel;
		// Copies the parent fields, so the bounced shot still belongs to whoever fired it, both
		// for scoring and for friendly fire.
		w.ctype.laser_info = weapon.ctype.laser_info;
		w.lifeleft = weapon.lifeleft;
		w.shields = weapon.shields;
	}
	return false;
}

namespace
{
#endif // VK_GAME == 2

// The robot, ship, reactor and wall handlers ask this before anything else, so a hit that may do
// no damage leaves no sound, explosion or hit record either.
bool omega_harmless(const object &weapon)
{
#if VK_GAME == 2
	return weapon.id == OMEGA_ID && !ok_to_do_omega_damage(weapon);
#else
	(void)weapon;
	return false;
#endif // VK_GAME == 2
}

// A weapon with a blast radius moves to the target's surface when it is
// inside it.
void move_to_surface(object &weapon, const object &target, vms_vector &point)
{
	vms_vector v;
	vm_vec_sub(v, point, target.pos);
	const fix d = vm_vec_mag(v);
	// Pushes the point outwards along its own line from the centre. With a target size of 5 and a
	// point 2 away, the factor is 2.5 and the point ends up at distance 5. At distance zero there
	// is no direction, so point and weapon stay put.
	if (d > 0 && d < target.size)
	{
		vm_vec_scale_add(point, target.pos, v, fixdiv(target.size, d));
		weapon.pos = point;
	}
}

void collide_robot_and_player(object &robot, object &player, const vms_vector &point)
{
#if VK_GAME == 2
	if (robot.flags & OF_EXPLODING)
		return;
#endif // VK_GAME == 2
	// A contact with another player's ship is resolved on that player's machine; here it merely
	// leads to a request about who controls the robot.
	if (!is_local_ship(player))
	{
		multi_robot_request_change(objnum_of(robot), player.id);
		return;
	}
	bool quiet = false;
#if VK_GAME == 2
	if (is_guide_robot(robot))
		return;
	const robot_info *ri = robinfo(robot);
	if (ri && ri->kamikaze)
	{
		// One more than its remaining shields brings the robot to -1, below the zero at which it
		// still survives, so the contact is sure to finish it unless apply_damage_to_robot refuses
		// the hit.
		if (apply_damage_to_robot(handle(robot), robot.shields + F1_0, objnum_of(player)) && is_local_ship(player))
			add_points_to_score(ri->score_value);
	}
	if (ri && ri->thief)
	{
		// Kept between calls and shared by all thieves. While a thief is not attacking, contacts
		// within two seconds of the last one are ignored, so it does not keep bumping the ship on
		// its way past.
		static fix64 Last_thief_hit_time;
		if (robot.ctype.ai_info.ail.mode == ai_mode::AIM_THIEF_ATTACK)
		{
			Last_thief_hit_time = GameTime64;
			// A successful theft sets quiet, which suppresses the ordinary bump sound below.
			quiet = attempt_to_steal_item(handle(robot), player) != 0;
		}
		else if (GameTime64 - Last_thief_hit_time < F1_0 * 2)
			return;
		else
			Last_thief_hit_time = GameTime64;
	}
	quiet = quiet || (ri && ri->energy_drain);
#endif // VK_GAME == 2
	create_awareness_event(player, PA_PLAYER_COLLISION);
	do_ai_robot_hit_attack(handle(robot), handle(player), point);
	do_ai_robot_hit(handle(robot), PA_WEAPON_ROBOT_COLLISION);
	// Sound and flash are rationed, while the bump after this block is applied on every contact.
	// The flash borrows impact size and clip from weapon 0.
	if (check_collision_delayfunc_exec())
	{
		if (!quiet)
			link_sound(SOUND_ROBOT_HIT_PLAYER, player.segnum, point);
		const segnum_t seg = find_point_seg(point, player.segnum);
		if (seg != segment_none)
			make_explosion(seg, point, Weapon_info[0].impact_size, Weapon_info[0].wall_hit_vclip);
	}
	// The flag is 1, so both the robot and the ship can lose shields through apply_force_damage.
	bump_two_objects(robot, player, 1);
}

void collide_robot_and_weapon(object &robot, object &weapon, vms_vector &point)
{
	if (omega_harmless(weapon))
		return;
	const robot_info *ri = robinfo(robot);
	if (!ri)
		return;
	const weapon_info &wi = winfo(weapon);
	[[maybe_unused]] object *parent = weapon_parent(weapon);
	const bool boss = ri->boss_flag != 0;
	bool damage_allowed = true;
	if (boss)
	{
		// Recorded before the checks below, so a boss notices hits that do no damage too.
		Boss_hit_time = GameTime64;
		Boss_hit_this_frame = 1;
#if VK_GAME == 2
		if (ri->boss_flag >= BOSS_D2)
			damage_allowed = do_boss_weapon_collision(robot, weapon, point);
#endif // VK_GAME == 2
	}
#if VK_GAME == 2
	// Shots not fired by robots leave the guide robot alone. The early return also skips
	// maybe_kill_weapon, so the shot is not used up and flies on.
	if (is_guide_robot(robot) && weapon.ctype.laser_info.parent_type != OBJ_ROBOT && !cheats.robotskillrobots)
		return;
	if (weapon.id == EARTHSHAKER_ID)
		smega_rock_stuff();
#endif // VK_GAME == 2
	laser_info &li = weapon.ctype.laser_info;
	const objnum_t robotnum = objnum_of(robot);
	if (weapon.mtype.phys_info.flags & PF_PERSISTENT)
	{
		// A persistent weapon overlaps the robot for several frames. The list lets it strike the
		// same object once; without it the damage would repeat in each of those frames.
		if (li.hitobj_list.test(robotnum))
			return;
		li.hitobj_list.set(robotnum);
		li.last_hitobj = robotnum;
	}
	// A robot's own shot must not hit it on the way out.
	if (li.parent_signature == robot.signature)
		return;
#if VK_GAME == 2
	if (li.parent_type == OBJ_PLAYER && ri->energy_blobs && robot.shields > 0 && weapon.id < MAX_WEAPON_TYPES && Weapon_is_energy[weapon.id])
	{
		// Example with 8 blobs, the smaller shields at 12.5 and difficulty 2: 100 * 4 / 160 = 2.5
		// children. The whole part is certain, and the fraction is the chance of one more, here
		// one half.
		const fix amount = fixmul(ri->energy_blobs * F1_0, std::min(weapon.shields, robot.shields)) * (Difficulty_level + 2) / 160;
		unsigned count = static_cast<unsigned>(f2i(amount));
		if (d_rand() * 2 < (amount & 0xffff))
			++count;
		if (count > 0)
			create_robot_smart_children(handle(robot), count);
	}
#endif // VK_GAME == 2
	if (wi.damage_radius)
	{
		// The centre of the blast is moved out to the robot's surface before it goes off. The
		// direct damage further down comes on top of the blast.
		move_to_surface(weapon, robot, point);
		explode_badass_weapon(handle(weapon), point);
	}
	const bool player_parent = li.parent_type == OBJ_PLAYER;
	// Shots from other robots end here without direct damage unless the cheat allows it, yet the
	// weapon is still used up at the end.
	if ((player_parent || cheats.robotskillrobots) && !(robot.flags & OF_EXPLODING))
	{
#if VK_GAME == 2
		if (parent && is_local_ship(*parent))
		{
			create_awareness_event(weapon, PA_WEAPON_ROBOT_COLLISION);
			do_ai_robot_hit(handle(robot), PA_WEAPON_ROBOT_COLLISION);
		}
		else if (player_parent && parent)
			multi_robot_request_change(robotnum, parent->id);
		imobjptridx_t expl{};
		// The robot's own hit clip takes precedence; the weapon's clip is the fallback for robots
		// that have none.
		if (ri->exp1_vclip_num >= 0)
			expl = object_create_explosion(weapon.segnum, point, (robot.size / 2 * 3) / 4, ri->exp1_vclip_num);
		else if (wi.robot_hit_vclip >= 0)
			expl = object_create_explosion(weapon.segnum, point, wi.impact_size, wi.robot_hit_vclip);
#else
		create_awareness_event(weapon, PA_WEAPON_ROBOT_COLLISION);
		do_ai_robot_hit(handle(robot), PA_WEAPON_ROBOT_COLLISION);
		imobjptridx_t expl{};
		if (ri->exp1_vclip_num >= 0)
			expl = object_create_explosion(weapon.segnum, point, (robot.size / 2 * 3) / 4, ri->exp1_vclip_num);
#endif // VK_GAME == 2
		// Attached so that the flash travels with the robot. No explosion may have been created,
		// either for want of a clip or because creation failed.
		if (expl != object_none)
			obj_attach(handle(robot), vmobjptridx(expl.get_unchecked_index()));
		// Stays zero when a boss refuses the hit. apply_damage_to_robot is still called with it
		// and returns false, so the boss goes through the same path as a robot that survived.
		fix damage = 0;
		if (damage_allowed)
		{
			if (ri->exp1_sound_num >= 0)
				link_sound(ri->exp1_sound_num, robot.segnum, point);
			damage = fixmul(weapon.shields, li.multiplier);
#if VK_GAME == 2
			// A boss takes less from this weapon as difficulty rises: the full damage at level 0
			// and 60 percent at level 4.
			if (weapon.id == GAUSS_ID && boss)
				damage = damage * (10 - Difficulty_level) / 10;
#endif // VK_GAME == 2
		}
		// True is returned for the hit that destroys the robot, so the points are added once. A
		// survivor is bumped instead, without bump damage.
		if (!apply_damage_to_robot(handle(robot), damage, li.parent_num))
			bump_two_objects(robot, weapon, 0);
		else if (ConsoleObject && li.parent_signature == ConsoleObject->signature)
		{
			add_points_to_score(ri->score_value);
#if VK_GAME == 2
			detect_escort_goal_accomplished(robot);
#endif // VK_GAME == 2
		}
#if VK_GAME == 2
		if (weapon.id == GAUSS_ID && !is_guide_robot(robot) && !boss)
		{
			int8_t &count = robot.ctype.ai_info.flags[7];
			// The counter grows with each hit until counter times frame time reaches one second:
			// at 1/32 s per frame that is 32 hits. This bounds the random spin, whose strength is
			// proportional to the same product.
			if (static_cast<int64_t>(count) * FrameTime < F1_0)
			{
				++count;
				physics_info &pi = robot.mtype.phys_info;
				const fix scale = FrameTime * count;
				pi.rotthrust.x = fixmul(d_rand() - 0x4000, scale);
				pi.rotthrust.y = fixmul(d_rand() - 0x4000, scale);
				pi.rotthrust.z = fixmul(d_rand() - 0x4000, scale);
				pi.flags |= PF_USES_THRUST;
			}
		}
#endif // VK_GAME == 2
	}
	maybe_kill_weapon(weapon);
}

void collide_hostage_and_player(object &hostage, object &player, const vms_vector &)
{
	// Each machine counts rescues by its own ship and tells the others to remove the object, so
	// the hostage is not scored twice.
	if (!is_local_ship(player))
		return;
#if VK_GAME == 2
	detect_escort_goal_accomplished(hostage);
#endif // VK_GAME == 2
	add_points_to_score(1000);
	hostage_rescue();
	hostage.flags |= OF_SHOULD_BE_DEAD;
	if (Game_mode & GM_NETWORK)
		multi_send_remobj(objnum_of(hostage));
}

void collide_player_and_player(object &a, object &b, const vms_vector &point)
{
	if (check_collision_delayfunc_exec())
		link_sound(SOUND_ROBOT_HIT_PLAYER, a.segnum, point);
	if (!(Game_mode & GM_NETWORK))
	{
		// Outside network games a bump between ships may do damage.
		bump_two_objects(a, b, 1);
		return;
	}
	// Network bumps hurt at most once per packet interval of the other
	// player; the interval comes with the network game's settings, so
	// until then such a bump does no damage.
	if (!is_local_ship(a) && !is_local_ship(b))
		return;
	bump_two_objects(a, b, 0);
}

void collide_player_and_weapon(object &player, object &weapon, vms_vector &point)
{
	if (omega_harmless(weapon))
		return;
	const weapon_info &wi = winfo(weapon);
	laser_info &li = weapon.ctype.laser_info;
#if VK_GAME == 2
	// The ship that laid this mine sets it off only when the hit point lies within the ship's own
	// radius.
	if (weapon.id == SUPERPROX_ID && li.parent_signature == player.signature)
	{
		if (vm_vec_dist_quick(point, player.pos) > player.size)
			return;
	}
	if (weapon.id == EARTHSHAKER_ID)
		smega_rock_stuff();
#endif // VK_GAME == 2
	// A weapon's shields double as its damage. The multiplier is applied first and the network
	// scale after it.
	fix damage = fixmul(weapon.shields, li.multiplier);
	if (Game_mode & GM_NETWORK)
		damage = fixmul(damage, wi.multi_damage_scale);
	const objnum_t playernum = objnum_of(player);
	if (weapon.mtype.phys_info.flags & PF_PERSISTENT)
	{
		if (li.hitobj_list.test(playernum))
			return;
		li.hitobj_list.set(playernum);
		li.last_hitobj = playernum;
	}
	if (is_local_ship(player))
	{
		// The sound tells the shooter whether the hit counted. It is also sent to the other
		// players, and only the machine of the ship that was hit sends it.
		const int sound = (player.ctype.player_info.powerup_flags & PLAYER_FLAGS_INVULNERABLE) ? SOUND_WEAPON_HIT_DOOR : SOUND_PLAYER_GOT_HIT;
		multi_link_sound(sound, player.segnum, point);
	}
	make_explosion(player.segnum, point, 5 * F1_0, VCLIP_PLAYER_HIT);
	if (!wi.damage_radius)
	{
		// Without a blast radius the damage is dealt directly. The last argument 1 makes
		// apply_damage_to_player consult the friendly fire rule with the weapon's parent, which
		// may be null if the shooter is gone.
		maybe_kill_weapon(weapon);
		bump_two_objects(player, weapon, 0);
		apply_damage_to_player(player, weapon_parent(weapon), damage, 1);
	}
	else
	{
		vms_vector v;
		vm_vec_sub(v, point, player.pos);
		// Unlike move_to_surface, this also pulls in a point that lies outside the ship: it ends
		// up exactly one ship radius from the centre. No direct damage follows, since the blast is
		// what hurts the ship.
		const fix d = vm_vec_mag(v);
		if (d > 0)
		{
			vm_vec_scale_add(point, player.pos, v, fixdiv(player.size, d));
			weapon.pos = point;
		}
		explode_badass_weapon(handle(weapon), point);
		maybe_kill_weapon(weapon);
		bump_two_objects(player, weapon, 0);
	}
	ai_do_cloak_stuff();
}

void collide_player_and_controlcen(object &reactor, object &player, const vms_vector &point)
{
	if (is_local_ship(player))
	{
		// Touching the reactor counts as hitting it, which puts it on alert even though no shot
		// was fired.
		Control_center_been_hit = 1;
		ai_do_cloak_stuff();
	}
	if (check_collision_delayfunc_exec())
		link_sound(SOUND_ROBOT_HIT_PLAYER, player.segnum, point);
	bump_two_objects(reactor, player, 1);
}

void collide_player_and_clutter(object &clutter, object &player, const vms_vector &point)
{
	if (check_collision_delayfunc_exec())
		link_sound(SOUND_ROBOT_HIT_PLAYER, player.segnum, point);
	bump_two_objects(clutter, player, 1);
}

#if VK_GAME == 2
void collide_player_and_marker(object &marker, object &player, const vms_vector &)
{
	if (!is_local_ship(player))
		return;
	const unsigned id = marker.id;
	const char *msg = id < MarkerMessage.size() ? MarkerMessage[id].data() : "";
	int shown;
	// In network games two consecutive marker ids belong to one player, so ids 0 and 1 name player
	// 0 and ids 2 and 3 player 1. The remainder keeps the index inside the table.
	if (Game_mode & GM_NETWORK)
		shown = HUD_init_message(HUD_MSG_DEFAULT | HUD_MSG_MAY_DUPLICATE, "MARKER %s: %s", Players[(id / 2) % Players.size()].callsign.data(), msg);
	else if (msg[0])
		shown = HUD_init_message(HUD_MSG_DEFAULT | HUD_MSG_MAY_DUPLICATE, "MARKER %u: %s", id + 1, msg);
	else
		shown = HUD_init_message(HUD_MSG_DEFAULT | HUD_MSG_MAY_DUPLICATE, "MARKER %u", id + 1);
	// The sound goes with the message: when the call reports that nothing was shown, it stays
	// quiet.
	if (shown)
		digi_play_sample(SOUND_MARKER_HIT, F1_0);
	detect_escort_goal_accomplished(marker);
}
#endif // VK_GAME == 2

// A blast weapon near another weapon: detonate it, or shorten its life.
bool maybe_detonate_weapon(object &w1, object &w2, const vms_vector &point)
{
	const weapon_info &wi = winfo(w1);
	// The result says whether w1 is a blast weapon, not whether it went off.
	// collide_weapon_and_weapon uses it to decide if the other weapon is affected as well.
	if (!wi.damage_radius)
		return false;
	const fix dist = vm_vec_dist_quick(w1.pos, w2.pos);
	if (dist < 5 * F1_0)
	{
		maybe_kill_weapon(w1);
		// A persistent weapon is spared by maybe_kill_weapon and then must not explode either, so
		// the flag is read back before the blast.
		if (w1.flags & OF_SHOULD_BE_DEAD)
		{
			explode_badass_weapon(handle(w1), point);
			link_sound(wi.robot_hit_sound, w1.segnum, point);
		}
	}
	else
		w1.lifeleft = dist > 0x3fffff ? F1_0 : dist / 64;
	return true;
}

void collide_weapon_and_weapon(object &a, object &b, const vms_vector &point)
{
#if VK_GAME == 2
	if (a.id == PMINE_ID && b.id == PMINE_ID)
		return;
	if (omega_harmless(a) || omega_harmless(b))
		return;
#endif // VK_GAME == 2
	const weapon_info &wa = winfo(a), &wb = winfo(b);
	// At least one of the two must be destroyable, otherwise shots pass through each other.
	if (!wa.destroyable && !wb.destroyable)
		return;
	const laser_info &la = a.ctype.laser_info, &lb = b.ctype.laser_info;
	// Shots of one salvo start close together, so two from the same parent ignore each other while
	// both are younger than 0.2 seconds.
	if (GameTime64 < la.creation_time + 0x3333 && GameTime64 < lb.creation_time + 0x3333 && la.parent_signature == lb.parent_signature)
		return;
	// Two weapons of the same kind from the same parent do not collide at any age.
	if (a.id == b.id && la.parent_signature == lb.parent_signature)
		return;
#if VK_GAME == 2
	// Once a destroyable blast weapon is affected, the other one gets the same treatment, which
	// also returns without effect if it has no blast radius.
	if (wa.destroyable && maybe_detonate_weapon(a, b, point))
		maybe_detonate_weapon(b, a, point);
	if (wb.destroyable && maybe_detonate_weapon(b, a, point))
		maybe_detonate_weapon(a, b, point);
#else
	// Here the other weapon is simply used up, and this happens even when the first has merely had
	// its life shortened.
	if (wa.destroyable && maybe_detonate_weapon(a, b, point))
		maybe_kill_weapon(b);
	if (wb.destroyable && maybe_detonate_weapon(b, a, point))
		maybe_kill_weapon(a);
#endif // VK_GAME == 2
}

void collide_weapon_and_debris(object &weapon, object &debris, const vms_vector &point)
{
	// For their first half second mines ignore debris, so that they do not go off beside the ship
	// that has just dropped them.
	if ((weapon.id == PROXIMITY_ID || weapon.id == SUPERPROX_ID) && GameTime64 < weapon.ctype.laser_info.creation_time + F1_0 / 2)
		return;
	if (weapon.ctype.laser_info.parent_type != OBJ_PLAYER)
		return;
	if (debris.flags & OF_EXPLODING)
		return;
	link_sound(SOUND_ROBOT_HIT, weapon.segnum, point);
	explode_object(handle(debris), 0);
	if (winfo(weapon).damage_radius)
		explode_badass_weapon(handle(weapon), point);
	maybe_kill_weapon(weapon);
	if (!(weapon.mtype.phys_info.flags & PF_PERSISTENT))
		weapon.flags |= OF_SHOULD_BE_DEAD;
}

void collide_weapon_and_controlcen(object &weapon, object &reactor, vms_vector &point)
{
	if (omega_harmless(weapon))
		return;
	// Fifteen percent of the reactor's size: a size of 20 gives a flash of 3.
	const fix size = reactor.size * 3 / 20;
	laser_info &li = weapon.ctype.laser_info;
	// Shots not fired by a player make a flash on the reactor and are used up, but do it no harm.
	if (li.parent_type != OBJ_PLAYER)
	{
		make_explosion(reactor.segnum, point, size, VCLIP_SMALL_EXPLOSION);
		maybe_kill_weapon(weapon);
		return;
	}
	fix damage = weapon.shields;
	const objnum_t reactornum = objnum_of(reactor);
	if (weapon.mtype.phys_info.flags & PF_PERSISTENT)
	{
		if (li.hitobj_list.test(reactornum))
			return;
		li.hitobj_list.set(reactornum);
		li.last_hitobj = reactornum;
		// A persistent weapon strikes the reactor once on its way through, and that single strike
		// counts double.
		damage *= 2;
	}
	object *parent = weapon_parent(weapon);
	if (parent && is_local_ship(*parent))
		Control_center_been_hit = 1;
	if (winfo(weapon).damage_radius)
	{
		move_to_surface(weapon, reactor, point);
		explode_badass_weapon(handle(weapon), point);
	}
	else
		make_explosion(reactor.segnum, point, size, VCLIP_SMALL_EXPLOSION);
	link_sound(SOUND_CONTROL_CENTER_HIT, reactor.segnum, point);
	// The damage call needs the object that did it, so a shot whose shooter no longer exists does
	// no direct damage.
	if (parent)
		apply_damage_to_controlcen(handle(reactor), fixmul(damage, li.multiplier), *parent);
	maybe_kill_weapon(weapon);
}

void collide_weapon_and_clutter(object &weapon, object &clutter, const vms_vector &point)
{
	// Clutter loses the weapon's raw shields, without the multiplier. Once its shields are
	// negative they are not lowered further.
	if (clutter.shields >= 0)
		clutter.shields -= weapon.shields;
	link_sound(SOUND_CONTROL_CENTER_HIT, clutter.segnum, point);
	make_explosion(clutter.segnum, point, (clutter.size / 3 * 3) / 4, VCLIP_SMALL_EXPLOSION);
	// The flags keep a wreck that is already exploding from being set off again by the next shot.
	if (clutter.shields < 0 && !(clutter.flags & (OF_EXPLODING | OF_DESTROYED)))
		explode_object(handle(clutter), F1_0 / 4);
	maybe_kill_weapon(weapon);
}

} // namespace

void collide_player_and_powerup(object &player, object &powerup, const vms_vector &)
{
	if (!Endlevel_sequence && !Player_dead_state && is_local_ship(player))
	{
		// A pickup the ship cannot use is refused and stays in the mine. One that was taken is
		// removed here and, in network games, on the other machines as well.
		if (do_powerup(handle(powerup)))
		{
			powerup.flags |= OF_SHOULD_BE_DEAD;
			if (Game_mode & GM_NETWORK)
				multi_send_remobj(objnum_of(powerup));
		}
	}
	else if ((Game_mode & GM_MULTI_COOP) && !is_local_ship(player))
	{
		// In cooperative games the keys other ships fly over are noted on their copies here. Other
		// powerups leave the value at zero, so the flags do not change.
		uint32_t key = 0;
		if (powerup.id == POW_KEY_BLUE)
			key = PLAYER_FLAGS_BLUE_KEY;
		else if (powerup.id == POW_KEY_RED)
			key = PLAYER_FLAGS_RED_KEY;
		else if (powerup.id == POW_KEY_GOLD)
			key = PLAYER_FLAGS_GOLD_KEY;
		player.ctype.player_info.powerup_flags |= key;
	}
}

void collide_two_objects(object &a, object &b, vms_vector &collision_point)
{
	object *pa = &a, *pb = &b;
	// Puts the lower type number first, so a pair needs one case label whichever way round it
	// arrives. The caller's references are untouched, as only the pointers are swapped.
	if (b.type < a.type)
		std::swap(pa, pb);
	if (pa->type >= MAX_OBJECT_TYPES)
		throw std::runtime_error("illegal object type A");
	if (pb->type >= MAX_OBJECT_TYPES)
		throw std::runtime_error("illegal object type B");
	object &A = *pa, &B = *pb;
	vms_vector &pt = collision_point;
	// Both types are packed into one number, which stays unique while type values are below 16. A
	// new label must name the lower type first or it will not match.
	switch (A.type * 16 + B.type)
	{
	case OBJ_ROBOT * 16 + OBJ_ROBOT:
		bump_two_objects(A, B, 1);
		break;
	case OBJ_ROBOT * 16 + OBJ_PLAYER:
		collide_robot_and_player(A, B, pt);
		break;
	case OBJ_ROBOT * 16 + OBJ_WEAPON:
		collide_robot_and_weapon(A, B, pt);
		break;
	case OBJ_HOSTAGE * 16 + OBJ_PLAYER:
		collide_hostage_and_player(A, B, pt);
		break;
	case OBJ_PLAYER * 16 + OBJ_PLAYER:
		collide_player_and_player(A, B, pt);
		break;
	case OBJ_PLAYER * 16 + OBJ_WEAPON:
		collide_player_and_weapon(A, B, pt);
		break;
	case OBJ_PLAYER * 16 + OBJ_POWERUP:
		collide_player_and_powerup(A, B, pt);
		break;
	case OBJ_PLAYER * 16 + OBJ_CNTRLCEN:
		// The reactor, clutter and marker handlers take the ship second, so the arguments are
		// reversed here.
		collide_player_and_controlcen(B, A, pt);
		break;
	case OBJ_PLAYER * 16 + OBJ_CLUTTER:
		collide_player_and_clutter(B, A, pt);
		break;
#if VK_GAME == 2
	case OBJ_PLAYER * 16 + OBJ_MARKER:
		collide_player_and_marker(B, A, pt);
		break;
#endif // VK_GAME == 2
	case OBJ_WEAPON * 16 + OBJ_WEAPON:
		collide_weapon_and_weapon(A, B, pt);
		break;
	case OBJ_WEAPON * 16 + OBJ_DEBRIS:
		collide_weapon_and_debris(A, B, pt);
		break;
	case OBJ_WEAPON * 16 + OBJ_CNTRLCEN:
		collide_weapon_and_controlcen(A, B, pt);
		break;
	case OBJ_WEAPON * 16 + OBJ_CLUTTER:
		collide_weapon_and_clutter(A, B, pt);
		break;
	default:
		// Robot and reactor meet without effect, as does every other pair.
		break;
	}
}

// Damage.

void apply_damage_to_player(object &player, const object *killer, fix damage, uint8_t possibly_friendly)
{
	// These guards hold for every source of damage. Ships of other players lose shields on their
	// own machines, so for them the call does nothing.
	if (Player_dead_state)
		return;
	if (!is_local_ship(player))
		return;
	if (player.ctype.player_info.powerup_flags & PLAYER_FLAGS_INVULNERABLE)
		return;
	if (possibly_friendly && multi_maybe_disable_friendly_fire(killer))
		return;
	if (Endlevel_sequence)
		return;
	// The screen flashes red in proportion to the damage: 8 units add 32 to red and take 4 each
	// from green and blue.
	PALETTE_FLASH_ADD(f2i(damage) * 4, -f2i(damage / 2), -f2i(damage / 2));
	player.shields -= damage;
	// Exactly zero shields still means alive. The killer is stored before the ship is marked dead,
	// and the ship itself may be named when it died from a wall or lava.
	if (player.shields < 0)
	{
		player.ctype.player_info.killer_objnum = killer ? objnum_of(*killer) : object_none;
		player.flags |= OF_SHOULD_BE_DEAD;
#if VK_GAME == 2
		// Killed by the guide robot: it will say it is sorry.
		if (Buddy_objnum != object_none && killer && killer->type == OBJ_ROBOT)
			if (const robot_info *const ri = robinfo(*killer); ri && ri->companion)
				Buddy_sorry_time = GameTime64;
#endif // VK_GAME == 2
	}
}

namespace
{

[[maybe_unused]] bool on_final_level()
{
	// False when no mission is loaded or when the mission has no built-in size set, whatever the
	// level number.
	return Current_mission && Current_mission->builtin_hogsize && Current_level_num == Current_mission->last_level;
}

} // namespace

// Returns true exactly when this call destroys the robot, and callers award points on that answer.
// A robot that is exploding, already below zero or without a table entry yields false.
bool apply_damage_to_robot(vmobjptridx_t robot, fix damage, objnum_t killer_objnum)
{
	object &r = *robot;
	if (r.flags & OF_EXPLODING)
		return false;
	if (r.shields < 0)
		return false;
	const robot_info *ri = robinfo(r);
	if (!ri)
		return false;
#if VK_GAME == 2
	if (ri->boss_flag)
		Boss_hit_time = GameTime64;
	const bool final_level = on_final_level();
	// The guide robot cannot be hurt on the final level, where it would otherwise be caught in the
	// boss fight.
	if (ri->companion && final_level)
		return false;
#endif // VK_GAME == 2
	r.shields -= damage;
#if VK_GAME == 2
	if (ri->boss_flag && final_level && r.shields < 0)
	{
		if (Game_mode & GM_NETWORK)
		{
			// The last boss may not die while a player is dead. It is kept alive with the smallest
			// positive shields, so the next hit asks again.
			if (!multi_all_players_alive())
			{
				r.shields = 1;
				return false;
			}
			multi_send_finish_game();
		}
		else if ((ConsoleObject && ConsoleObject->shields < 0) || Player_dead_state)
		{
			r.shields = 1;
			return false;
		}
		// Must come before the death sequence below, because it makes the ship invulnerable and so
		// protects the victory from the last shots still in flight.
		do_final_boss_hacks();
	}
#endif // VK_GAME == 2
	if (r.shields >= 0)
		return false;
	if (!(Game_mode & GM_NETWORK))
	{
		// Kills are counted here in games without network; the network path below leaves them to
		// the explosion code.
		++Players[Player_num].num_kills_level;
		++Players[Player_num].num_kills_total;
		if (ri->boss_flag)
			start_boss_death_sequence(robot);
#if VK_GAME == 2
		else if (ri->death_roll)
			start_robot_death_sequence(robot);
		else
		{
			if (r.id == 65)
				special_reactor_stuff();
			// A kamikaze robot goes off on the next frame: one raw unit of delay.
			explode_object(robot, ri->kamikaze ? 1 : F1_0 / 4);
		}
#else
		else
			explode_object(robot, F1_0 / 4);
#endif // VK_GAME == 2
		return true;
	}
#if VK_GAME == 2
	if (ri->thief)
	{
		// The others drop the loot with the thief: it goes from here.
		const std::array<uint8_t, MAX_STOLEN_ITEMS> loot = Stolen_items;
		if (!multi_explode_robot_sub(objnum_of(r)))
			return false;
		Stolen_items = loot;
		multi_send_robot_explode(objnum_of(r), killer_objnum);
		Stolen_items.fill(255);
		return true;
	}
#endif // VK_GAME == 2
	// If the robot was not exploded here, nothing is sent and no kill is reported, so the other
	// players are told once.
	if (!multi_explode_robot_sub(objnum_of(r)))
		return false;
	multi_send_robot_explode(objnum_of(r), killer_objnum);
	return true;
}

void apply_damage_to_controlcen(vmobjptridx_t reactor, fix damage, const object &who)
{
	object &c = *reactor;
	// Damage by anything but a player's ship is ignored, so callers pass the shooter and not the
	// weapon.
	if (who.type != OBJ_PLAYER)
		return;
	// The invulnerable start of a network game comes with the network
	// game's settings.
	if (is_local_ship(who))
	{
		Control_center_been_hit = 1;
		ai_do_cloak_stuff();
	}
	if (c.shields >= 0)
		c.shields -= damage;
	if (c.shields >= 0)
		return;
	// Guards the steps below, which must run once: the countdown, the score, the message and the
	// explosion.
	if (c.flags & (OF_EXPLODING | OF_DESTROYED))
		return;
	do_controlcen_destroyed_stuff(&c);
	if (Game_mode & GM_NETWORK)
	{
		// In a network game the player who destroyed the reactor gets the points on their own
		// machine; the others handle just the explosion.
		if (is_local_ship(who))
			add_points_to_score(5000);
		multi_send_destroy_controlcen(objnum_of(c), who.id);
	}
	else
		add_points_to_score(5000);
	link_sound(SOUND_CONTROL_CENTER_DESTROYED, c.segnum, c.pos);
	explode_object(reactor, 0);
}

void net_destroy_controlcen(object *reactor)
{
	// The message may come when this machine has already dealt with the destruction. The reactor
	// may be null, in which case the level still enters its destroyed state but there is no sound
	// or explosion.
	if (Control_center_destroyed != 1)
	{
		do_controlcen_destroyed_stuff(reactor);
		if (reactor && !(reactor->flags & (OF_EXPLODING | OF_DESTROYED)))
		{
			link_sound(SOUND_CONTROL_CENTER_DESTROYED, reactor->segnum, reactor->pos);
			explode_object(handle(*reactor), 0);
		}
	}
}

#if VK_GAME == 2
void do_final_boss_hacks()
{
	// Undoes a death that is under way, lifts shields to at least one raw unit and makes the ship
	// invulnerable. The start time is set just when invulnerability is new, so one already running
	// is not prolonged.
	Player_dead_state = 0;
	if (ConsoleObject)
	{
		object &ship = *ConsoleObject;
		if (ship.shields <= 0)
			ship.shields = 1;
		player_info &pl = ship.ctype.player_info;
		if (!(pl.powerup_flags & PLAYER_FLAGS_INVULNERABLE))
		{
			pl.powerup_flags |= PLAYER_FLAGS_INVULNERABLE;
			pl.invulnerable_time = GameTime64;
		}
	}
	// The guide robot's congratulations come with the guide robot.
	Final_boss_is_dead = 1;
}

void do_final_boss_frame()
{
	// Both must have happened: the boss is dead and the destruction of the reactor has been
	// registered.
	if (!Final_boss_is_dead || !Control_center_destroyed)
		return;
	if (Final_boss_countdown_time == 0)
		Final_boss_countdown_time = 2 * F1_0;
	// The first frame already counts. At 1/16 s per frame the end sequence starts in the 32nd
	// frame after the boss's death.
	Final_boss_countdown_time -= FrameTime;
	if (Final_boss_countdown_time > 0)
		return;
	start_endlevel_sequence();
}
#endif // VK_GAME == 2

// Death drops.

namespace
{

void drop_count(object &player, int count, uint8_t id)
{
	// A zero or negative count is dropped here, because the cast to unsigned would turn a negative
	// one into an enormous number of eggs.
	if (count > 0)
		call_object_create_egg(player, static_cast<unsigned>(count), OBJ_POWERUP, id);
}

[[maybe_unused]] void maybe_drop_primary_weapon_egg(object &player, unsigned slot)
{
	if (slot < MAX_PRIMARY_WEAPONS && (player.ctype.player_info.primary_weapon_flags & (1u << slot)))
		drop_count(player, 1, Primary_weapon_to_powerup[slot]);
}

void maybe_drop_secondary_weapon_egg(object &player, unsigned slot, int count)
{
	// No more than three are left behind, however many the ship carried.
	if (slot < N_SECONDARY_SLOTS)
		drop_count(player, std::min(count, 3), Secondary_weapon_to_powerup[slot]);
}

void drop_missile_1_or_4(object &player, unsigned slot)
{
	if (slot >= N_SECONDARY_SLOTS)
		return;
	// Up to ten missiles are dropped, packed in fours: 11 become 10, which makes two packs of four
	// and two singles. The pack's id is taken as the single's id plus one, so those ids must stay
	// adjacent.
	const int n = std::min<int>(player.ctype.player_info.secondary_ammo[slot], 10);
	const uint8_t pow = Secondary_weapon_to_powerup[slot];
	drop_count(player, n / 4, static_cast<uint8_t>(pow + 1));
	drop_count(player, n % 4, pow);
}

// Live mines thrown out of a dying ship.
[[maybe_unused]] void drop_live_mines(object &player, unsigned slot, weapon_id_type id)
{
	// The remainder after division by four: of 7 mines, 3 may go live, while the division by four
	// in drop_player_eggs turns the other 4 into one pack.
	int n = player.ctype.player_info.secondary_ammo[slot] & 3;
	int threshold = 30000;
	while (n > 0 && d_rand() < threshold)
	{
		vms_vector dir, pos;
		make_random_vector(dir);
		vm_vec_add(pos, player.pos, dir);
		const segnum_t seg = find_point_seg(pos, player.segnum);
		if (seg != segment_none)
		{
			Laser_create_new(dir, pos, seg, handle(player), id, 0);
			--n;
		}
		// The chance falls with every try, from about 92 percent to 46 and 23. It is also halved
		// when the spot lies outside the mine, so the loop ends even if no place is found.
		threshold /= 2;
	}
}

} // namespace

namespace
{

// What every ship gets at spawn is not left in the mine when it dies: the
// granted laser levels, flags, weapons and vulcan rounds are taken from
// what the ship drops.
void drop_no_granted_items(player_info &pl)
{
	const unsigned granted = multi_spawn_granted_items();
	if (!granted)
		return;
	// With level 2 granted, a ship at level 3 is left with 1, while one at level 5 keeps 5 because
	// it has super lasers. drop_player_eggs turns what is left into powerups.
	const unsigned g = map_granted_flags_to_laser_level(granted);
	const unsigned l = pl.laser_level;
	if (g)
	{
#if VK_GAME == 2
		// Granted levels up to 4 come off the ordinary levels only; the
		// super laser levels stay.
		if (g >= l)
			pl.laser_level = 0;
		else if (g >= 4)
			pl.laser_level = static_cast<uint8_t>(l - 1);
		else if (l < 4)
			pl.laser_level = static_cast<uint8_t>(l - g);
#else
		pl.laser_level = static_cast<uint8_t>(g < l ? l - g : 0);
#endif // VK_GAME == 2
	}
	const unsigned rounds = map_granted_flags_to_vulcan_ammo(granted);
	// The comparison comes first because subtracting more rounds than the ship has would wrap
	// round to a huge unsigned count.
	pl.vulcan_ammo = static_cast<uint16_t>(pl.vulcan_ammo > rounds ? pl.vulcan_ammo - rounds : 0);
	pl.powerup_flags &= ~map_granted_flags_to_player_flags(granted);
	pl.primary_weapon_flags &= static_cast<uint16_t>(~map_granted_flags_to_primary_weapon_flags(granted));
}

} // namespace

void drop_player_eggs(object &player)
{
	// A dead ship may already have become a ghost, so both types are accepted.
	if (player.type != OBJ_PLAYER && player.type != OBJ_GHOST)
		return;
	player_info &pl = player.ctype.player_info;
	if (Game_mode & GM_NETWORK)
	{
		Net_create_loc = 0;
		// A fixed seed makes the random draws below come out the same each time, so machines that
		// run these steps agree on the drops. The order of the calls that follow is part of that
		// agreement.
		d_srand(5483);
		drop_no_granted_items(pl);
	}
#if VK_GAME == 2
	drop_live_mines(player, SMART_MINE_INDEX, SUPERPROX_ID);
	if ((Game_mode & GM_NETWORK) && !(Game_mode & GM_HOARD))
		drop_live_mines(player, PROXIMITY_INDEX, PROXIMITY_ID);
	const int level = pl.laser_level;
	// Super laser levels replace the ordinary ones in the drop: level 5 leaves two super lasers
	// and no plain laser, level 3 leaves three plain ones.
	if (level >= 4)
		drop_count(player, level - 3, POW_SUPER_LASER);
	else if (level >= 1)
		drop_count(player, level, POW_LASER);
	static constexpr std::array<std::pair<uint32_t, uint8_t>, 7> flag_drops{{
	    {PLAYER_FLAGS_QUAD_LASERS, POW_QUAD_FIRE},
	    {PLAYER_FLAGS_CLOAKED, POW_CLOAK},
	    {PLAYER_FLAGS_MAP_ALL, POW_FULL_MAP},
	    {PLAYER_FLAGS_AFTERBURNER, POW_AFTERBURNER},
	    {PLAYER_FLAGS_AMMO_RACK, POW_AMMO_RACK},
	    {PLAYER_FLAGS_CONVERTER, POW_CONVERTER},
	    {PLAYER_FLAGS_HEADLIGHT, POW_HEADLIGHT},
	}};
	for (const auto &[flag, id] : flag_drops)
		if (pl.powerup_flags & flag)
			drop_count(player, 1, id);
	// The flag a ship carries belongs to the other side, so a ship of team 1 drops the blue one.
	if ((Game_mode & GM_CAPTURE) && (pl.powerup_flags & PLAYER_FLAGS_HAS_TEAM_FLAG))
		drop_count(player, 1, get_team(player.id) == 1 ? POW_FLAG_BLUE : POW_FLAG_RED);
	// In this mode the proximity slot holds orbs instead of mines, which is why mine drops are
	// skipped for it above and below.
	if (Game_mode & GM_HOARD)
		drop_count(player, std::min<int>(pl.secondary_ammo[PROXIMITY_INDEX], 12), POW_HOARD_ORB);
	// The vulcan and gauss cannons carry the ship's ammunition.
	const bool both = (pl.primary_weapon_flags & 0x42) == 0x42;
	// With both cannons aboard each takes half: 600 rounds make 300 in each. The minimum of 98
	// applies per cannon, so a nearly empty ship still leaves usable guns.
	int vulcan_count = both ? pl.vulcan_ammo / 2 : pl.vulcan_ammo;
	vulcan_count = std::max(vulcan_count, 98);
	for (const unsigned slot : {VULCAN_INDEX, GAUSS_INDEX, SPREADFIRE_INDEX, PLASMA_INDEX, FUSION_INDEX, HELIX_INDEX, PHOENIX_INDEX, OMEGA_INDEX})
	{
		if (!(pl.primary_weapon_flags & (1u << slot)))
			continue;
		const imobjptridx_t egg = call_object_create_egg(player, 1, OBJ_POWERUP, Primary_weapon_to_powerup[slot]);
		if (egg == object_none)
			continue;
		object &e = *egg.get_unchecked_pointer();
		if (slot == VULCAN_INDEX || slot == GAUSS_INDEX)
			e.ctype.powerup_info.count = vulcan_count;
		else if (slot == OMEGA_INDEX)
			e.ctype.powerup_info.count = is_local_ship(player) ? pl.Omega_charge : F1_0;
	}
	if (!(Game_mode & GM_HOARD))
		maybe_drop_secondary_weapon_egg(player, PROXIMITY_INDEX, pl.secondary_ammo[PROXIMITY_INDEX] / 4);
	maybe_drop_secondary_weapon_egg(player, SMART_INDEX, pl.secondary_ammo[SMART_INDEX]);
	maybe_drop_secondary_weapon_egg(player, MEGA_INDEX, pl.secondary_ammo[MEGA_INDEX]);
	maybe_drop_secondary_weapon_egg(player, SMART_MINE_INDEX, pl.secondary_ammo[SMART_MINE_INDEX] / 4);
	maybe_drop_secondary_weapon_egg(player, SMISSILE5_INDEX, pl.secondary_ammo[SMISSILE5_INDEX]);
	for (const unsigned slot : {HOMING_INDEX, GUIDED_INDEX, CONCUSSION_INDEX, SMISSILE1_INDEX, SMISSILE4_INDEX})
		drop_missile_1_or_4(player, slot);
	// Loose ammunition is dropped in the block below when no cannon is there to carry it. That
	// block is shared by both games, and each branch of the preprocessor supplies its own
	// condition for it.
	if (!(pl.primary_weapon_flags & ((1u << VULCAN_INDEX) | (1u << GAUSS_INDEX))))
#else
	const int level = pl.laser_level;
	drop_count(player, level, POW_LASER);
	if (pl.powerup_flags & PLAYER_FLAGS_QUAD_LASERS)
		drop_count(player, 1, POW_QUAD_FIRE);
	if (pl.powerup_flags & PLAYER_FLAGS_CLOAKED)
		drop_count(player, 1, POW_CLOAK);
	if (pl.primary_weapon_flags & (1u << VULCAN_INDEX))
	{
		const imobjptridx_t egg = call_object_create_egg(player, 1, OBJ_POWERUP, POW_VULCAN_WEAPON);
		if (egg != object_none)
			egg.get_unchecked_pointer()->ctype.powerup_info.count = std::max<int>(pl.vulcan_ammo, 98);
	}
	maybe_drop_primary_weapon_egg(player, SPREADFIRE_INDEX);
	maybe_drop_primary_weapon_egg(player, PLASMA_INDEX);
	maybe_drop_primary_weapon_egg(player, FUSION_INDEX);
	maybe_drop_secondary_weapon_egg(player, PROXIMITY_INDEX, pl.secondary_ammo[PROXIMITY_INDEX] / 4);
	maybe_drop_secondary_weapon_egg(player, SMART_INDEX, pl.secondary_ammo[SMART_INDEX]);
	maybe_drop_secondary_weapon_egg(player, MEGA_INDEX, pl.secondary_ammo[MEGA_INDEX]);
	drop_missile_1_or_4(player, HOMING_INDEX);
	drop_missile_1_or_4(player, CONCUSSION_INDEX);
	if (!(pl.primary_weapon_flags & (1u << VULCAN_INDEX)))
#endif // VK_GAME == 2
	{
		// At most 200 rounds count, one box for each 98 begun: 200 gives three boxes, 98 gives
		// one.
		int a = std::min<int>(pl.vulcan_ammo, 200);
		if (a > 0)
		{
			int n = 1;
			while (a > 98)
			{
				a -= 98;
				++n;
			}
			drop_count(player, n, POW_VULCAN_AMMO);
		}
	}
	if (Game_mode & GM_NETWORK)
	{
		drop_count(player, 1, POW_SHIELD_BOOST);
		drop_count(player, 1, POW_ENERGY);
	}
}

// Wall collisions.

#if VK_GAME == 2
bool effect_parent_is_guidebot(const laser_parent &parent)
{
	// The number and signature are checked as in weapon_parent, since the robot may have gone and
	// its slot been reused.
	if (parent.parent_type != OBJ_ROBOT || parent.parent_num >= MAX_OBJECTS)
		return false;
	const object &p = Objects.data()[parent.parent_num];
	return p.type == OBJ_ROBOT && p.signature == parent.parent_signature && is_guide_robot(p);
}
#endif // VK_GAME == 2

namespace
{

// The texel of the overlay at a point of the side, by the overlay's
// rotation; false when the overlay's bitmap has no pixels there.
bool overlay_texel(const vms_vector &pnt, segnum_t segnum, unsigned sidenum, unsigned tex, unsigned rot, uint8_t &texel)
{
	if (tex >= Textures.size())
		return false;
	const bitmap_index bi = Textures[tex];
	if (bi.index >= GameBitmaps.size())
		return false;
	const grs_bitmap *bm = &GameBitmaps[bi.index];
	// The bitmap may not be in memory yet. Paging in comes before size and data are read, as they
	// are not valid until then.
	if (bm->bm_flags & BM_FLAG_PAGED_OUT)
		piggy_bitmap_page_in(bi);
	const unsigned w = bm->bm_w, h = bm->bm_h;
	if (w == 0 || h == 0 || !bm->bm_data)
		return false;
	const fvi_hitpoint uv = find_hitpoint_uv(pnt, segment_at(segnum), sidenum, 0);
	// Coordinates wrap onto the bitmap, so a texel is always inside it.
	const unsigned x = static_cast<unsigned>(static_cast<uint64_t>(static_cast<uint32_t>(fixmul(uv.u, static_cast<fix>(w) << 16) >> 16)) % w);
	// The whole part of coordinate times size, wrapped: at 1.25 on a 64 pixel bitmap that is 80,
	// which wraps to 16. A negative value becomes a large unsigned one, so -1 lands on 63.
	const unsigned y = static_cast<unsigned>(static_cast<uint64_t>(static_cast<uint32_t>(fixmul(uv.v, static_cast<fix>(h) << 16) >> 16)) % h);
	unsigned row, col;
	// Each quarter turn swaps or mirrors the axes. On a 64 by 64 bitmap x 10 and y 3 read row 3,
	// column 10 unrotated, but row 10, column 60 after the first turn.
	switch (rot)
	{
	case 0x0000:
		row = y, col = x;
		break;
	case 0x4000:
		row = x, col = w - 1 - y;
		break;
	case 0x8000:
		row = h - 1 - y, col = w - 1 - x;
		break;
	default:
		row = h - 1 - x, col = y;
		break;
	}
	// A square bitmap is the rule; a rotated one that is not keeps inside.
	row %= h;
	col %= w;
	// Compressed pixels cannot be addressed by row and column, so the bitmap is expanded first.
	if (bm->bm_flags & BM_FLAG_RLE)
		bm = &_rle_expand_texture(*bm);
	texel = bm->bm_data[row * w + col];
	return true;
}

// The overlay changes to what a blown-up effect leaves.
bool blow_up_overlay(segnum_t segnum, unsigned sidenum, const vms_vector &pnt, side &s, unsigned tex, uint16_t rot, int ec)
{
	// No effect runs on this texture: the light is replaced by its destroyed texture. The rotation
	// bits are put back so that the new overlay sits the same way round.
	if (ec == -1)
	{
		make_explosion(segnum, pnt, 20 * F1_0, VCLIP_LIGHT_BLOWN);
		s.tmap_num2 = static_cast<uint16_t>(rot | static_cast<uint16_t>(TmapInfo[tex].destroyed));
		link_sound(SOUND_LIGHT_BLOWNUP, segnum, pnt);
		return true;
	}
	// Indexed without a test because blowable_overlay has checked the range; both callers ask it
	// first.
	eclip &e = Effects[static_cast<unsigned>(ec)];
	make_explosion(segnum, pnt, e.dest_size, e.dest_vclip);
	if (e.dest_vclip >= 0 && static_cast<std::size_t>(e.dest_vclip) < Vclip.size() && Vclip[static_cast<unsigned>(e.dest_vclip)].sound_num != -1)
		link_sound(Vclip[static_cast<unsigned>(e.dest_vclip)].sound_num, segnum, pnt);
	// The running effect's looping sound would otherwise go on after the effect is gone.
	if (e.sound_num != -1)
		digi_kill_sound_linked_to_segment(segnum, static_cast<int>(sidenum), e.sound_num);
	// An effect entry can play on one side at a time. If the breaking animation is busy elsewhere,
	// the side goes straight to its final bitmap.
	if (e.dest_eclip != -1 && e.dest_eclip >= 0 && static_cast<unsigned>(e.dest_eclip) < Num_effects && Effects[static_cast<unsigned>(e.dest_eclip)].segnum == segment_none)
	{
		eclip &n = Effects[static_cast<unsigned>(e.dest_eclip)];
		n.time_left = n.vc.frame_time;
		n.frame_count = 0;
		n.segnum = segnum;
		n.sidenum = static_cast<int32_t>(sidenum);
		// Plays the animation once. Segment, side and final bitmap are stored with it so that the
		// overlay can be replaced when it has run out.
		n.flags |= EF_ONE_SHOT;
		n.dest_bm_num = e.dest_bm_num;
		s.tmap_num2 = static_cast<uint16_t>(rot | static_cast<uint16_t>(n.changing_wall_texture));
	}
	else
		s.tmap_num2 = static_cast<uint16_t>(rot | static_cast<uint16_t>(e.dest_bm_num));
	return true;
}

// The overlay's effect (-1 none) when it can be blown up; false when not.
bool blowable_overlay(const side &s, unsigned &tex, uint16_t &rot, int &ec, bool need_effect)
{
	tex = s.tmap_num2 & TMAP_NUM2_TEXTURE_MASK;
	// Texture 0 means the side has no overlay. On a false return rot and ec may not have been set,
	// so callers must not use them.
	if (tex == 0 || tex >= TmapInfo.size())
		return false;
	rot = s.tmap_num2 & TMAP_NUM2_ROTATION_MASK;
	ec = TmapInfo[tex].eclip_num;
	if (ec == -1)
		return !need_effect && TmapInfo[tex].destroyed != -1;
	if (ec < 0 || static_cast<unsigned>(ec) >= Num_effects)
		return false;
	const eclip &e = Effects[static_cast<unsigned>(ec)];
	// An effect marked one-shot is already breaking, so it cannot be blown up again.
	return e.dest_bm_num != -1 && !(e.flags & EF_ONE_SHOT);
}

} // namespace

#if VK_GAME == 2
bool check_effect_blowup(segnum_t segnum, unsigned sidenum, const vms_vector &pnt, const laser_parent &blower, int force_blowup_flag, int remote)
{
	if (sidenum >= MAX_SIDES_PER_SEGMENT)
		return false;
	segment &seg = segment_at(segnum);
	side &s = seg.sides[sidenum];
	bool trigger_blowup = false;
	if (s.wall_num != wall_none && s.wall_num < Walls.get_count() && Walls.data()[s.wall_num].trigger != trigger_none)
	{
		bool blocked;
		const bool network = Game_mode & GM_NETWORK;
		if (blower.parent_type == OBJ_PLAYER)
			blocked = !network || (!remote && !(ConsoleObject && blower.parent_num == objnum_of(*ConsoleObject)));
		else if (blower.parent_type == OBJ_ROBOT)
			blocked = network || !effect_parent_is_guidebot(blower);
		else
			blocked = true;
		if (blocked)
			return false;
		trigger_blowup = true;
	}
	unsigned tex;
	uint16_t rot;
	int ec;
	if (!blowable_overlay(s, tex, rot, ec, false))
		return false;
	if (!force_blowup_flag)
	{
		uint8_t texel;
		// Texel 255 is the transparent colour: a shot through a clear part of the overlay misses
		// the light. A forced blow-up skips this test.
		if (!overlay_texel(pnt, segnum, sidenum, tex, rot, texel) || texel == 255)
			return false;
	}
	// Always-on lighting of network games keeps plain lights whole; it
	// comes with the network game's settings.
	subtract_light(segnum, sidenum);
#if VK_GAME == 2
	// The local player's shot blows it up for everyone.
	if ((Game_mode & GM_NETWORK) && !remote && blower.parent_type == OBJ_PLAYER && ConsoleObject && blower.parent_num == objnum_of(*ConsoleObject))
		multi_send_effect_blowup(segnum, sidenum, pnt);
#endif // VK_GAME == 2
	(void)trigger_blowup;
	// Recorded before the overlay is replaced, with the hit point, so that playback can repeat the
	// same blow-up.
	if (Newdemo_state == ND_STATE_RECORDING)
		newdemo_record_effect_blowup(segnum, static_cast<int>(sidenum), pnt);
	return blow_up_overlay(segnum, sidenum, pnt, s, tex, rot, ec);
}
#else
bool check_effect_blowup(segnum_t segnum, unsigned sidenum, const vms_vector &pnt)
{
	if (sidenum >= MAX_SIDES_PER_SEGMENT)
		return false;
	side &s = segment_at(segnum).sides[sidenum];
	unsigned tex;
	uint16_t rot;
	int ec;
	// true asks for an overlay with an effect, so plain textures are refused.
	if (!blowable_overlay(s, tex, rot, ec, true))
		return false;
	uint8_t texel;
	if (!overlay_texel(pnt, segnum, sidenum, tex, rot, texel) || texel == 255)
		return false;
	if (Newdemo_state == ND_STATE_RECORDING)
		newdemo_record_effect_blowup(segnum, static_cast<int>(sidenum), pnt);
	return blow_up_overlay(segnum, sidenum, pnt, s, tex, rot, ec);
}
#endif // VK_GAME == 2

namespace
{

void collide_weapon_and_wall(object &weapon, segnum_t hitseg, unsigned hitwall, const vms_vector &hitpt)
{
	if (omega_harmless(weapon))
		return;
	const weapon_info &wi = winfo(weapon);
	const side &s = segment_at(hitseg).sides.at(hitwall);
	const uint8_t base_flags = tmap_flags(s.tmap_num);
	// The mask strips the rotation bits, which would otherwise make the texture number far too
	// large.
	const uint8_t overlay_flags = tmap_flags(s.tmap_num2 & TMAP_NUM2_TEXTURE_MASK);
	laser_info &li = weapon.ctype.laser_info;
	object *parent = weapon_parent(weapon);
	const bool silent = weapon.flags & OF_SILENT;
	const bool bounces = weapon.mtype.phys_info.flags & PF_BOUNCE;
#if VK_GAME == 2
	// The dot product with the wall normal is below about -1/6 when the missile flies into the
	// wall rather than along it. It then loses its bounce and explodes below; a shallow graze
	// keeps it.
	if (weapon.id == GUIDEDMISS_ID && vm_vec_dot(weapon.orient.fvec, s.normals[0]) < -0x2aaa)
		weapon.mtype.phys_info.flags &= ~PF_BOUNCE;
	// Weapons that use energy are turned back by a force field, with a sound and no other effect
	// on the wall or weapon here. Others go on as against a normal wall.
	if ((base_flags & TMI_FORCE_FIELD) && wi.energy_usage != 0)
	{
		multi_link_sound(SOUND_FORCEFIELD_BOUNCE_WEAPON, hitseg, hitpt);
		return;
	}
#endif // VK_GAME == 2
	// A weapon at rest has already dealt with its wall and must not hit it again in each frame.
	if (weapon.mtype.phys_info.velocity == vms_vector{})
		return;
#if VK_GAME == 2
	const bool blew = check_effect_blowup(hitseg, hitwall, hitpt, li, 0, 0);
	const bool guide_parent = li.parent_type == OBJ_ROBOT && effect_parent_is_guidebot(li);
	unsigned playernum;
	if (guide_parent)
	{
		if (Game_mode & GM_NETWORK)
			return;
		// Shots of the guide robot act for the local player, so walls that ask who hit them treat
		// them as the player's own.
		playernum = Player_num;
	}
	else
		playernum = parent && parent->type == OBJ_PLAYER ? parent->id : ~0u;
	const bool player_or_guide = guide_parent || li.parent_type == OBJ_PLAYER;
#else
	const bool blew = check_effect_blowup(hitseg, hitwall, hitpt);
	const unsigned playernum = parent && parent->type == OBJ_PLAYER ? parent->id : ~0u;
	const bool player_or_guide = li.parent_type == OBJ_PLAYER;
#endif // VK_GAME == 2
	// Blowing up an overlay sets off the wall's trigger, with the shooter as the one who did it.
	// If the shooter is gone there is nobody to credit and the trigger stays.
	if (blew && parent)
		check_trigger(hitseg, hitwall, vcobjptridx(objnum_of(*parent)), 1);
#if VK_GAME == 2
	if (weapon.id == EARTHSHAKER_ID)
		smega_rock_stuff();
#endif // VK_GAME == 2
	// Runs after the overlay check. The weapon's shields are passed as the damage, and the answer
	// selects the sounds further down.
	const wall_hit_process_t wt = wall_hit_process(hitseg, hitwall, weapon.shields, playernum, weapon);
	const int diff = Difficulty_level;
	if ((base_flags | overlay_flags) & TMI_VOLATILE)
	{
		link_sound(SOUND_VOLATILE_WALL_HIT, hitseg, hitpt);
#if VK_GAME == 2
		const int clip = weapon.id == MEGA_ID ? wi.robot_hit_vclip : VCLIP_VOLATILE_WALL_HIT;
		// A weapon with a wide blast of its own uses that; smaller ones get the boosted explosion
		// below.
		if (wi.damage_radius >= 15 * F1_0)
			explode_badass_weapon(handle(weapon), hitpt);
		else
#else
		const int clip = VCLIP_VOLATILE_WALL_HIT;
#endif // VK_GAME == 2
			// Lava strengthens the shot. With strength 20 and no blast radius the explosion gets
			// 20/4 + 10 = 15 damage, a reach of 30 and a force of 20/2 + 5 = 15.
			object_create_badass_explosion(&weapon, hitseg, hitpt, wi.impact_size + 3 * F1_0, clip, wi.strength[diff] / 4 + 10 * F1_0, wi.damage_radius + 30 * F1_0, wi.strength[diff] / 2 + 5 * F1_0, parent);
		weapon.flags |= OF_SHOULD_BE_DEAD;
	}
#if VK_GAME == 2
	else if ((base_flags | overlay_flags) & TMI_WATER)
	{
		if (!wi.matter)
		{
			link_sound(SOUND_LASER_HIT_WATER, hitseg, hitpt);
			make_explosion(weapon.segnum, weapon.pos, wi.impact_size, VCLIP_WATER_HIT);
		}
		else
		{
			link_sound(SOUND_MISSILE_HIT_WATER, hitseg, hitpt);
			if (!wi.damage_radius)
				make_explosion(weapon.segnum, weapon.pos, wi.impact_size, wi.wall_hit_vclip);
			else
			{
				sound_on_object(SOUND_WEAPON_HIT_BLASTABLE, weapon);
				// Water weakens the shot instead: a quarter of the strength as damage, half as
				// force, and no extra reach.
				object_create_badass_explosion(&weapon, hitseg, hitpt, wi.impact_size / 2, wi.robot_hit_vclip, wi.strength[diff] / 4, wi.damage_radius, wi.strength[diff] / 2, parent);
			}
		}
		weapon.flags |= OF_SHOULD_BE_DEAD;
	}
#endif // VK_GAME == 2
	else
	{
		if (bounces)
		{
#if VK_GAME == 2
			if (!player_or_guide)
				return;
			// A bouncing weapon makes no impact on a normal wall. For the player's or guide
			// robot's shots the steps after the label still apply, such as alerting robots and the
			// door sounds.
			goto own_weapon;
#else
			return;
#endif // VK_GAME == 2
		}
		// A player's shot at a special wall is left out here, since that wall makes its own sound
		// below and both would play at once.
		if ((li.parent_type != OBJ_PLAYER || s.wall_num == wall_none || (wt == WHP_NOT_SPECIAL && !blew)) && wi.wall_hit_sound >= 0 && !silent)
			link_sound(wi.wall_hit_sound, weapon.segnum, weapon.pos);
		if (wi.wall_hit_vclip >= 0)
		{
			if (wi.damage_radius)
#if VK_GAME == 2
				explode_badass_weapon(handle(weapon), hitpt);
#else
				explode_badass_weapon(handle(weapon), weapon.pos);
#endif // VK_GAME == 2
			else
				make_explosion(weapon.segnum, weapon.pos, wi.impact_size, wi.wall_hit_vclip);
		}
	}
	if (!player_or_guide)
	{
		if (!bounces)
			weapon.flags |= OF_SHOULD_BE_DEAD;
		return;
	}
#if VK_GAME == 2
own_weapon:
#endif // VK_GAME == 2
	// Robots are alerted on the shooter's machine, so one hit does not raise the alarm several
	// times over.
	if (!silent && parent && is_local_ship(*parent))
		create_awareness_event(weapon, PA_WEAPON_WALL_COLLISION);
#if VK_GAME == 2
	// The player's flares survive so that they can stick to the wall and give light.
	if (!bounces && !(weapon.id == FLARE_ID && li.parent_type == OBJ_PLAYER))
		weapon.flags |= OF_SHOULD_BE_DEAD;
	if (weapon.id == FLARE_ID && (base_flags & TMI_FORCE_FIELD))
		weapon.flags |= OF_SHOULD_BE_DEAD;
#else
	if (weapon.id != FLARE_ID)
		weapon.flags |= OF_SHOULD_BE_DEAD;
#endif // VK_GAME == 2
	if (silent)
		return;
	if (wt == WHP_NO_KEY)
		multi_link_sound(SOUND_WEAPON_HIT_DOOR, weapon.segnum, weapon.pos);
#if VK_GAME == 2
	else if (wt == WHP_BLASTABLE && wi.wall_hit_sound >= 0)
#else
	else if (wt == WHP_BLASTABLE)
#endif // VK_GAME == 2
		multi_link_sound(SOUND_WEAPON_HIT_BLASTABLE, weapon.segnum, weapon.pos);
}

void collide_robot_and_wall(object &robot, segnum_t hitseg, unsigned hitwall)
{
	const robot_info *ri = robinfo(robot);
	if (!ri)
		return;
	const uint8_t behavior = robot.ctype.ai_info.behavior;
	const bool runs = behavior == static_cast<uint8_t>(ai_behavior::AIB_RUN_FROM);
#if VK_GAME == 2
	// Most robots leave doors alone. Those that run away or snipe, the guide robot and robot id 7
	// go on.
	const bool reacts = robot.id == 7 || runs || behavior == static_cast<uint8_t>(ai_behavior::AIB_SNIPE) || ri->companion;
#else
	const bool reacts = robot.id == 7 || runs;
#endif // VK_GAME == 2
	if (!reacts)
		return;
	const side &s = segment_at(hitseg).sides.at(hitwall);
	if (s.wall_num == wall_none || s.wall_num >= Walls.get_count())
		return;
	const wall &w = Walls.data()[s.wall_num];
	const auto open = [&]
	{
		con_printf(CON_VERBOSE, "Robot %u opens the door on side %u of segment %hu", static_cast<unsigned>(objnum_of(robot)), hitwall, static_cast<unsigned short>(hitseg));
		wall_open_door(hitseg, hitwall);
	};
	// Any of them may open a door that is closed, not locked and needs no key. State 0 keeps a
	// door that is already moving from being started again.
	if (w.type == WALL_DOOR && w.keys == KEY_NONE && w.state == 0 && !(w.flags & WALL_DOOR_LOCKED))
	{
		open();
		return;
	}
#if VK_GAME == 2
	const uint32_t keys_held = ConsoleObject ? ConsoleObject->ctype.player_info.powerup_flags : 0;
	if (ri->companion)
	{
		// The guide robot opens doors only on its way to the player; its
		// modes come with the guide robot, so it opens none yet.
		return;
	}
	// A thief gets through keyed doors whose key the local ship holds. The test works because a
	// wall's key bits are compared directly with the ship's powerup flags.
	if (ri->thief && w.keys != KEY_NONE && (keys_held & w.keys))
		open();
#endif // VK_GAME == 2
}

void collide_player_and_wall(object &player, fix hitspeed, segnum_t hitseg, unsigned hitwall, const vms_vector &hitpt)
{
	if (!is_local_ship(player))
		return;
	const side &s = segment_at(hitseg).sides.at(hitwall);
	const tmap_info *ti = tmap_of(s.tmap_num);
	// Walls that hurt by touch are handled in scrape_player_on_wall; charging for the impact too
	// would count the contact twice.
	if (ti && ti->damage > 0)
		return;
	const uint8_t base_flags = ti ? ti->flags : 0;
	int scale = 1;
	bool forcefield = false;
#if VK_GAME == 2
	if (base_flags & TMI_FORCE_FIELD)
	{
		forcefield = true;
		PALETTE_FLASH_ADD(0, 0, 60);
		// A random spin of up to about 10 units either way on each axis.
		const vms_vector rot{(d_rand() - 0x4000) * 40, (d_rand() - 0x4000) * 40, (d_rand() - 0x4000) * 40};
		phys_apply_rot(player, rot);
		multi_link_sound(SOUND_FORCEFIELD_BOUNCE_PLAYER, hitseg, hitpt);
		scale = 9;
	}
	else
#endif // VK_GAME == 2
		wall_hit_process(hitseg, hitwall, 20, player.id, player);
#if VK_GAME == 2
	if ((base_flags | tmap_flags(s.tmap_num2 & TMAP_NUM2_TEXTURE_MASK)) & (TMI_VOLATILE | TMI_WATER))
		return;
#else
	(void)base_flags;
#endif // VK_GAME == 2
	// A speed of 64 gives 0.5, or 4.5 at a force field, where scale is 9. On a plain wall the
	// threshold is reached at a speed of about 42.7.
	const fix damage = scale * (hitspeed / 128);
	if (damage < STRENGTH_INVULNERABLE_HIT)
		return;
	// 0x2aaa80 is the threshold times 128, the speed at which plain wall damage begins. The sound
	// therefore starts from silence there and is at full volume 20 units faster.
	fix volume = (hitspeed - 0x2aaa80) / 20;
	if (volume > F1_0)
		volume = F1_0;
	create_awareness_event(player, PA_WEAPON_WALL_COLLISION);
	if (volume > 0 && !forcefield)
		multi_link_sound(SOUND_PLAYER_HIT_WALL, hitseg, hitpt, volume);
	if (player.ctype.player_info.powerup_flags & PLAYER_FLAGS_INVULNERABLE)
		return;
	// Ordinary walls stop hurting a ship once its shields are down to 10, so flying badly does not
	// kill. A force field has no such mercy.
	if (player.shields > 10 * F1_0 || forcefield)
		apply_damage_to_player(player, &player, damage, 0);
}

void collide_debris_and_wall(object &debris, segnum_t hitseg, unsigned hitwall)
{
	const side &s = segment_at(hitseg).sides.at(hitwall);
	const tmap_info *ti = tmap_of(s.tmap_num);
	// Kept debris applies outside network games and not on walls that do damage, where it still
	// explodes.
	if (PlayerCfg.PersistentDebris && !(Game_mode & GM_NETWORK) && !(ti && ti->damage > 0))
		return;
	explode_object(handle(debris), 0);
}

} // namespace

void collide_object_with_wall(object &obj, fix hitspeed, segnum_t hitseg, unsigned hitwall, const vms_vector &hitpt)
{
	// Types that fly through or rest against walls without effect are listed and ignored. A type
	// without a case is reported but does not stop the game.
	switch (obj.type)
	{
	case OBJ_NONE:
		Error_puts(src, __LINE__, __func__, "A object of type NONE hit a wall!\n");
		break;
	case OBJ_PLAYER:
		collide_player_and_wall(obj, hitspeed, hitseg, hitwall, hitpt);
		break;
	case OBJ_WEAPON:
		collide_weapon_and_wall(obj, hitseg, hitwall, hitpt);
		break;
	case OBJ_DEBRIS:
		collide_debris_and_wall(obj, hitseg, hitwall);
		break;
	case OBJ_ROBOT:
		collide_robot_and_wall(obj, hitseg, hitwall);
		break;
	case OBJ_FIREBALL:
	case OBJ_HOSTAGE:
	case OBJ_CAMERA:
	case OBJ_POWERUP:
	case OBJ_GHOST:
		break;
	default:
		Error_puts(src, __LINE__, __func__, "Unhandled object type hit wall in collide\n");
		break;
	}
}

#if VK_GAME == 2
volatile_wall_result check_volatile_wall(vmobjptridx_t obj, segnum_t seg, unsigned sidenum)
{
	if (sidenum >= MAX_SIDES_PER_SEGMENT)
		return volatile_wall_result::none;
	object &o = *obj;
	const side &s = segment_at(seg).sides[sidenum];
	const tmap_info *ti = tmap_of(s.tmap_num);
	if (!ti)
		return volatile_wall_result::none;
	// Damage is tested before water, so a texture with both counts as lava. The result is returned
	// for any object, while harm and spin go to the local ship.
	if (ti->damage > 0)
	{
		if (is_local_ship(o))
		{
			// The texture's damage is per second: 16 at 1/32 s per frame costs 0.5, and half of
			// that at difficulty 0.
			fix d = fixmul(ti->damage, FrameTime);
			if (Difficulty_level == 0)
				d /= 2;
			if (!(o.ctype.player_info.powerup_flags & PLAYER_FLAGS_INVULNERABLE))
				apply_damage_to_player(o, &o, d, 0);
			// The flash comes even when the ship is invulnerable, as a sign that the wall would
			// burn it.
			PALETTE_FLASH_ADD(f2i(d * 4), 0, 0);
			o.mtype.phys_info.rotvel.x = (d_rand() - 0x4000) / 2;
			o.mtype.phys_info.rotvel.z = (d_rand() - 0x4000) / 2;
		}
		return volatile_wall_result::lava;
	}
	if (ti->flags & TMI_WATER)
	{
		if (is_local_ship(o))
		{
			o.mtype.phys_info.rotvel.x = (d_rand() - 0x4000) / 2;
			o.mtype.phys_info.rotvel.z = (d_rand() - 0x4000) / 2;
		}
		return volatile_wall_result::water;
	}
	return volatile_wall_result::none;
}
#endif // VK_GAME == 2

void scrape_player_on_wall(object &obj, segnum_t hitseg, unsigned hitside, const vms_vector &hitpt)
{
	if (!is_local_ship(obj) || hitside >= MAX_SIDES_PER_SEGMENT)
		return;
	// The hiss repeats at most four times a second, and it is also due when the clock reads
	// earlier than the stored time. Damage is not held back by this and applies in each frame of
	// contact.
	const bool sound_due = GameTime64 < Last_volatile_scrape_sound_time || GameTime64 > Last_volatile_scrape_sound_time + F1_0 / 4;
#if VK_GAME == 2
	// Does the damage and spin as well as naming the wall, so it must be called once per contact,
	// whether or not a sound is due.
	const volatile_wall_result r = check_volatile_wall(handle(obj), hitseg, hitside);
	if (r == volatile_wall_result::none)
		return;
	if (sound_due)
	{
		Last_volatile_scrape_sound_time = GameTime64;
		multi_link_sound(r == volatile_wall_result::lava ? SOUND_VOLATILE_WALL_HISS : SOUND_SHIP_IN_WATER, hitseg, hitpt);
	}
#else
	const tmap_info *ti = tmap_of(segment_at(hitseg).sides[hitside].tmap_num);
	if (!ti || ti->damage <= 0)
		return;
	const fix d = fixmul(ti->damage, FrameTime);
	if (!(obj.ctype.player_info.powerup_flags & PLAYER_FLAGS_INVULNERABLE))
		apply_damage_to_player(obj, &obj, d, 0);
	PALETTE_FLASH_ADD(f2i(d * 4), 0, 0);
	if (sound_due)
	{
		Last_volatile_scrape_sound_time = GameTime64;
		multi_link_sound(SOUND_VOLATILE_WALL_HISS, hitseg, hitpt);
	}
#endif // VK_GAME == 2
	// The ship is pushed off along the wall's normal, with a random vector of one eighth mixed in
	// so that it does not settle into the same path. Normalising keeps the push at 8.
	vms_vector dir = segment_at(hitseg).sides[hitside].normals[0], r8;
	make_random_vector(r8);
	vm_vec_scale_add2(dir, r8, F1_0 / 8);
	vm_vec_normalize_quick(dir);
	bump_one_object(obj, dir, 8 * F1_0);
#if VK_GAME == 1
	obj.mtype.phys_info.rotvel.x = (d_rand() - 0x4000) / 2;
	obj.mtype.phys_info.rotvel.z = (d_rand() - 0x4000) / 2;
#endif // VK_GAME == 1
}

} // namespace vks
