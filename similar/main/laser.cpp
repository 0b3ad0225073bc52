/*
 * Weapons fired and in flight: weapon objects for every shooter, the local
 * player's triggers, flares, the omega cannon, guided missiles and the
 * relations that keep a shot off its shooter; each frame the flight of
 * every weapon with its homing, the children of smart weapons, smart mines
 * and the shaking of the mine.
 */
#include "laser.h"

#include "ai.h"
#include "cheats.h"
#include "console.h"
#include "controls.h"
#include "digi.h"
#include "errors.h"
#include "fireball.h"
#include "frametime.h"
#include "fvi.h"
#include "game.h"
#include "gameseg.h"
#include "gameseq.h"
#include "kconfig.h"
#include "multi.h"
#include "newdemo.h"
#include "physics.h"
#include "player.h"
#include "playership.h"
#include "playsave.h"
#include "polyobj.h"
#include "robot.h"
#include "timer.h"
#include "wall.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace vks
{

// The object pool reuses its slots, so a pointer alone does not prove that the missile is still
// there. The signature stored beside it must also match.
std::array<object *, MAX_PLAYER_RECORDS> Guided_missile;
std::array<object_signature_t, MAX_PLAYER_RECORDS> Guided_missile_sig;
// Pointer and signature belong together here too and are written as a pair.
object *Missile_viewer;
object_signature_t Missile_viewer_sig;
// Carries a homing target across the network. For the local ship the firing code stores the goal
// it found and do_missile_firing sends it on; for other ships the value is read as the goal of
// their shot.
objnum_t Network_laser_track = object_none;
objnum_t Player_fired_laser_this_frame = object_none;
// Set for one shot: the firing routine registers a guided missile for its ship when this is set
// and clears it after every shot, of whatever kind.
int Multi_is_guided;
// Laser_create_new turns this into the power of a fusion shot, so it may be cleared only after
// both shots of the pair exist.
fix Fusion_charge;
fix64 Auto_fire_fusion_cannon_time;
fix64 Last_omega_fire_time;
// Both carry the firing pattern from shot to shot: the first switches between two layouts, the
// second steps through eight.
int Spreadfire_toggle, Helix_orientation;
std::array<muzzle_info, MUZZLE_QUEUE_MAX> Muzzle_data;
unsigned Muzzle_queue_index;
// True only in frames in which homing advances, so that missiles turn at the same rate at any
// frame rate.
bool d_homer_tick_step;
int d_homer_tick_count;
#if VK_GAME == 2
// Set when a scan meets a smart mine, which makes the next frame look through every slot instead
// of one in eight.
int Super_mines_yes;
// An entry of 0 is free.
std::array<fix64, MAX_ESHAKER_DETONATES> Smega_detonate_times;
fix64 Seismic_disturbance_end_time;
int Seismic_tremor_volume;
bool Seismic_sound_playing;
fix64 Next_seismic_sound_time;
fix Level_shake_frequency, Level_shake_duration;
#endif // VK_GAME == 2

namespace
{

constexpr char src[] = "similar/main/laser";
constexpr fix HOMER_TICK = 0x888;          // 1/30 s
constexpr fix HOMER_MAX_CARRY = 0x1998;    // at most three ticks behind
constexpr fix HOMING_START_DELAY = 0x2000; // 0.125 s after firing
constexpr fix HOMING_SPEEDUP = 0x444;      // 1/60 of the top speed a tick
constexpr fix HOMING_TURN_COST = 0x888;    // life per unit of turn
constexpr fix MAX_TRACKABLE_DIST = 250 * F1_0;
#if VK_GAME == 1
// The dot limits are cosines: 0xF000 is 0.9375, about 20 degrees off the nose, and 0xC000 is 0.75,
// about 41 degrees. A held goal must meet the narrower one, a new goal the wider.
constexpr fix HOMING_TRACKABLE_DOT = 0xF000;
constexpr fix HOMING_MIN_DOT = 0xC000;
constexpr fix HOMING_NOSE_BLEND = 0x4440;
#else
// Narrower than in the first game: 0xF800 is about 14 degrees off the nose for a held goal, 0xE000
// about 29 degrees for a new one.
constexpr fix HOMING_TRACKABLE_DOT = 0xF800;
constexpr fix HOMING_EXACT_DOT = 0xE667;
constexpr fix HOMING_MIN_DOT = 0xE000;
constexpr fix HOMING_NOSE_BLEND = 0x8880;
constexpr fix OMEGA_MIN_DOT = 0xF000;
// A third of a second after the last shot before the charge grows again.
constexpr fix OMEGA_RECHARGE_PAUSE = 0x5555;
// About 1.6 in fixed point, multiplied by the weapon's strength for each blob.
constexpr fix OMEGA_BLOB_DAMAGE = 0x19980;
#endif // VK_GAME == 2
constexpr fix MAX_SMART_DISTANCE = 150 * F1_0;
constexpr unsigned MAX_OBJDISTS = 30;
constexpr unsigned NUM_SMART_CHILDREN = 6;
// 0.04 s, or 25 shots a second.
constexpr fix RAPID_FIRE_WAIT = 2621;

// An id outside the table reads the first record, so callers can pass an object's id without a
// check.
const weapon_info &info(unsigned id)
{
	return Weapon_info[id < MAX_WEAPON_TYPES ? id : 0];
}

// There is no range check here, so callers compare the number with MAX_OBJECTS or the slot count
// first.
object &obj_at(objnum_t n)
{
	return Objects.data()[n];
}

// The comparison relies on the first four lasers having the lowest ids. The two super lasers have
// ids elsewhere and are named one by one.
bool is_laser(unsigned id)
{
	return id <= LASER_ID_L4
#if VK_GAME == 2
	       || id == LASER_ID_L5 || id == LASER_ID_L6
#endif // VK_GAME == 2
	    ;
}

[[maybe_unused]] bool is_smart_child(unsigned id)
{
#if VK_GAME == 2
	return id == PLAYER_SMART_HOMING_ID || id == SMART_MINE_HOMING_ID || id == ROBOT_SMART_HOMING_ID || id == ROBOT_SMART_MINE_HOMING_ID;
#else
	return id == PLAYER_SMART_HOMING_ID || id == ROBOT_SMART_HOMING_ID;
#endif // VK_GAME == 2
}

bool is_proximity(unsigned id)
{
#if VK_GAME == 2
	return id == PROXIMITY_ID || id == SUPERPROX_ID;
#else
	return id == PROXIMITY_ID;
#endif // VK_GAME == 2
}

bool is_team_game()
{
#if VK_GAME == 2
	return (Game_mode & GM_TEAM) != 0;
#else
	return false;
#endif // VK_GAME == 2
}

// The id of a player object is its player number, so it means a team only once both types are
// checked.
bool same_team(const object &a, const object &b)
{
#if VK_GAME == 2
	return a.type == OBJ_PLAYER && b.type == OBJ_PLAYER && get_team(a.id) == get_team(b.id);
#else
	(void)a;
	(void)b;
	return false;
#endif // VK_GAME == 2
}

bool robot_cloaked(const object &o)
{
	return o.type == OBJ_ROBOT && o.ctype.ai_info.flags[6] != 0;
}

bool robot_companion(const object &o)
{
#if VK_GAME == 2
	return o.type == OBJ_ROBOT && o.id < MAX_ROBOT_TYPES && Robot_info[o.id].companion;
#else
	(void)o;
	return false;
#endif // VK_GAME == 2
}

bool player_cloaked(const object &o)
{
	return o.type == OBJ_PLAYER && (o.ctype.player_info.powerup_flags & PLAYER_FLAGS_CLOAKED);
}

// Energy of a shot by difficulty: half on the easiest level, three
// quarters on the next.
fix difficulty_energy(fix e)
{
	if (Difficulty_level < 2)
		return fixmul(e, (Difficulty_level + 2) * F1_0 / 4);
	return e;
}

fix weapon_speed(const weapon_info &w)
{
	return w.speed[static_cast<std::size_t>(Difficulty_level)];
}

// The recorded shooter of a weapon if it still exists, else null.
[[maybe_unused]] object *living_parent(const object &weapon)
{
	// The slot may have been given to another object since the shot, so the number alone is not
	// enough: the slot must be in use and carry the signature noted at firing.
	const laser_parent &lp = weapon.ctype.laser_info;
	if (lp.parent_num >= MAX_OBJECTS)
		return nullptr;
	object &p = obj_at(lp.parent_num);
	if (p.type == OBJ_NONE || p.signature != lp.parent_signature)
		return nullptr;
	return &p;
}

void do_muzzle_stuff(segnum_t segnum, const vms_vector &pos)
{
	// On the game's clock, so that a flash stays as it is while the game
	// is paused; 0 marks a free record.
	Muzzle_data[Muzzle_queue_index] = {GameTime64 > 0 ? GameTime64 : 1, segnum, pos};
	// The records form a ring, so once all are used the oldest flash is overwritten.
	Muzzle_queue_index = (Muzzle_queue_index + 1) % MUZZLE_QUEUE_MAX;
}

// Chooses drawing and size from the weapon's data, then sets what physics needs. Orientation,
// strength, life and velocity are left to Laser_create_new. The result is none when no object
// could be made, and callers must check for it.
imobjptridx_t create_weapon_object(weapon_id_type weapon_type, segnum_t segnum, const vms_vector &position)
{
	const weapon_info &w = info(weapon_type);
	uint8_t rtype;
	fix size;
	switch (w.render_type)
	{
	case -1:
		rtype = RT_NONE;
		size = F1_0;
		break;
	case 0:
		rtype = RT_WEAPON_NOT_DRAWN;
		size = -1;
		break;
	case 1:
		rtype = RT_LASER;
		size = w.blob_size;
		break;
	case 2:
		rtype = RT_POLYOBJ;
		size = F1_0; // from the model below
		break;
	case 3:
		rtype = RT_WEAPON_VCLIP;
		size = w.blob_size;
		break;
	default:
		Error(src, __LINE__, __func__, "Invalid weapon render type in Laser_create_new\n");
	}
	const imobjptridx_t obj = obj_create(OBJ_WEAPON, weapon_type, segnum, position, nullptr, size, CT_WEAPON, MT_PHYSICS, rtype);
	if (obj == object_none)
		return obj;
	object &o = *static_cast<object *>(obj);
	if (w.render_type == 2)
	{
		// A model number outside the table becomes 0, so that the radius below is read from a
		// valid entry.
		const int model = w.model_num >= 0 && static_cast<std::size_t>(w.model_num) < MAX_POLYGON_MODELS ? w.model_num : 0;
		o.rtype.pobj_info.model_num = model;
		// Long models get a collision size nearer their width: a radius of 4 with a ratio of 2
		// gives 2. A ratio of 0 keeps the full radius and avoids dividing by zero.
		o.size = w.po_len_to_width_ratio ? fixdiv(Polygon_models[static_cast<std::size_t>(model)].rad, w.po_len_to_width_ratio) : Polygon_models[static_cast<std::size_t>(model)].rad;
	}
	o.mtype.phys_info.mass = w.mass;
	o.mtype.phys_info.drag = w.drag;
	vm_vec_zero(o.mtype.phys_info.thrust);
#if VK_GAME == 2
	if (w.bounce == 1)
		o.mtype.phys_info.flags |= PF_BOUNCE;
	if (w.bounce == 2 || cheats.bouncyfire)
		o.mtype.phys_info.flags |= PF_BOUNCE | PF_BOUNCES_TWICE;
#else
	if (w.bounce == 1)
		o.mtype.phys_info.flags |= PF_BOUNCE;
#endif // VK_GAME == 2
	return obj;
}

#if VK_GAME == 2
bool guided_missile_of(const object &missile, unsigned pnum)
{
	return pnum < Guided_missile.size() && Guided_missile[pnum] == &missile && Guided_missile_sig[pnum] == missile.signature;
}
#endif // VK_GAME == 2

// Declared early because the omega code below needs it for its lock; the body comes with the rest
// of the homing.
imobjptridx_t find_homing_object_complete(const vms_vector &curpos, const object &tracker, int track_obj_type1, int track_obj_type2);

#if VK_GAME == 2
// The chain of omega blobs from fire_pos towards goal_pos.
void create_omega_blobs(segnum_t firing_segnum, const vms_vector &fire_pos, const vms_vector &goal_pos, vmobjptridx_t parent)
{
	const weapon_info &w = info(OMEGA_ID);
	vms_vector vec_to_goal;
	const fix dist_to_goal = vm_vec_normalized_dir_quick(vec_to_goal, goal_pos, fire_pos);
	unsigned num_omega_blobs;
	fix omega_blob_dist;
	if (dist_to_goal < 9 * F1_0)
	{
		// Close goals get blobs 3 units apart: 7 units give 2 blobs, and anything under 3 units
		// still gives 1.
		num_omega_blobs = std::max(1, dist_to_goal / (3 * F1_0));
		omega_blob_dist = 3 * F1_0;
	}
	else
	{
		// Farther goals aim at 5 units between blobs, with 3 to 16 of them. 40 units give 8 blobs,
		// 10 units give 3 at about 3.3 apart, and 100 units give 16 at 6.25 apart. The upper limit
		// also matches the size of perturb_array.
		omega_blob_dist = 5 * F1_0;
		num_omega_blobs = static_cast<unsigned>(dist_to_goal / omega_blob_dist);
		if (num_omega_blobs > 16)
		{
			num_omega_blobs = 16;
			omega_blob_dist = dist_to_goal / 16;
		}
		else if (num_omega_blobs < 3)
		{
			num_omega_blobs = 3;
			omega_blob_dist = dist_to_goal / 3;
		}
	}
	vms_vector omega_delta_vector = vec_to_goal;
	vm_vec_scale(omega_delta_vector, omega_blob_dist);
	vms_vector blob_pos = fire_pos;
	std::array<fix, 16> perturb_array{};
	// Longer chains bulge sideways in the middle and stay near the line at both ends. For 8 blobs
	// the offsets are 0.25, 1.25, 2.25, 3.25, 3, 2, 1 and 0. Shorter chains keep offsets of 0 and
	// run straight.
	if (dist_to_goal >= 12 * F1_0)
	{
		vm_vec_scale_add2(blob_pos, omega_delta_vector, F1_0 / 2);
		for (unsigned i = 0; i < num_omega_blobs / 2; ++i)
		{
			perturb_array[i] = static_cast<fix>(i) * F1_0 + F1_0 / 4;
			perturb_array[num_omega_blobs - 1 - i] = static_cast<fix>(i) * F1_0;
		}
	}
	vms_vector perturb_vec;
	make_random_vector(perturb_vec);
	vm_vec_scale_add2(perturb_vec, parent->orient.uvec, -F1_0 / 2);
	// Stays set while the blobs are created and is cleared at the end, which is why a failed
	// creation breaks out of the loop instead of returning.
	Doing_lighting_hack_flag = 1;
	segnum_t last_segnum = firing_segnum;
	imobjptridx_t last_created = imobjptridx_t{};
	for (unsigned i = 0; i < num_omega_blobs; ++i)
	{
		if (i == num_omega_blobs - 1)
			vm_vec_scale_add2(blob_pos, omega_delta_vector, 0x7800);
		// On every fourth blob the sideways direction is changed a little, so that a long chain
		// does not lie in one plane.
		if (i % 4 == 3)
		{
			vms_vector temp;
			make_random_vector(temp);
			vm_vec_scale_add2(perturb_vec, temp, F1_0 / 4);
		}
		vms_vector temp_pos;
		vm_vec_scale_add(temp_pos, blob_pos, perturb_vec, perturb_array[i]);
		// The search starts from the last segment found, since neighbouring blobs are close
		// together. A blob that would lie outside the mine is left out and the chain goes on.
		const segnum_t segnum = find_point_seg(temp_pos, last_segnum);
		if (segnum != segment_none)
		{
			last_segnum = segnum;
			const imobjptridx_t blob = obj_create(OBJ_WEAPON, OMEGA_ID, segnum, temp_pos, nullptr, 0, CT_WEAPON, MT_PHYSICS, RT_WEAPON_VCLIP);
			if (blob == object_none)
				break;
			last_created = blob;
			object &b = *static_cast<object *>(blob);
			// The random part adds up to about 1/16 s, so that the blobs do not all vanish at
			// once.
			b.lifeleft = OMEGA_CHARGE_PER_SHOT + d_rand() / 8;
			b.mtype.phys_info.velocity = vec_to_goal;
			vm_vec_scale(b.mtype.phys_info.velocity, 4 * F1_0);
			b.size = w.blob_size;
			b.shields = fixmul(OMEGA_BLOB_DAMAGE, w.strength[static_cast<std::size_t>(Difficulty_level)]);
			b.ctype.laser_info.parent_type = parent->type;
			b.ctype.laser_info.parent_signature = parent->signature;
			b.ctype.laser_info.parent_num = parent.get_unchecked_index();
			// The blobs hang in place. Only the last one made is set moving again after the loop.
			b.movement_type = MT_NONE;
		}
		vm_vec_add2(blob_pos, omega_delta_vector);
	}
	if (last_created != object_none)
	{
		object &b = *static_cast<object *>(last_created);
		// The velocity already has length 4, so scaling by a quarter of the weapon's speed gives
		// the full speed.
		vm_vec_scale(b.mtype.phys_info.velocity, weapon_speed(w) / 4);
		b.movement_type = MT_PHYSICS;
	}
	Doing_lighting_hack_flag = 0;
}

// The omega carrier only carries the shot: it is deleted here and the
// chain of blobs is made in its place.
void do_omega_stuff(vmobjptridx_t parent, const vms_vector &firing_pos, vmobjptridx_t weapon)
{
	const weapon_info &w = info(OMEGA_ID);
	if (parent->type != OBJ_PLAYER)
	{
		obj_delete(weapon);
		return;
	}
	const objnum_t parent_num = parent.get_unchecked_index();
	// Charge and firing time are kept here only for the local player; shots of other players go
	// straight to making the chain.
	if (parent_num == Players[Player_num].objnum)
	{
		player_info &pi = parent->ctype.player_info;
		const fix charge = pi.Omega_charge;
		// Too little charge normally means no shot. The exception is a remainder above 0 when the
		// energy is gone: it cannot be topped up, so it may still be used.
		if (charge < MIN_OMEGA_CHARGE && (charge == 0 || pi.energy > 0))
		{
			obj_delete(weapon);
			return;
		}
		pi.Omega_charge = std::max(0, charge - OMEGA_CHARGE_PER_SHOT);
		const fix64 delta = GameTime64 - Last_omega_fire_time + OMEGA_CHARGE_PER_SHOT;
		if (delta <= FrameTime)
			pi.Next_laser_fire_time = GameTime64 + OMEGA_CHARGE_PER_SHOT - delta;
		else
			pi.Next_laser_fire_time = GameTime64 + OMEGA_CHARGE_PER_SHOT;
		Last_omega_fire_time = GameTime64;
	}
	object &carrier = *weapon;
	// The lock search reads the shooter from the carrier so as not to lock on to them, so these
	// fields must be filled before it runs.
	carrier.ctype.laser_info.parent_type = OBJ_PLAYER;
	carrier.ctype.laser_info.parent_num = parent_num;
	carrier.ctype.laser_info.parent_signature = parent->signature;
	// Players can be locked on to only in network games that are not cooperative. The -1 matches
	// no object type.
	const imobjptridx_t lock = find_homing_object_complete(firing_pos, carrier, OBJ_ROBOT, (Game_mode & GM_NETWORK) && !(Game_mode & GM_MULTI_COOP) ? OBJ_PLAYER : -1);
	const segnum_t firing_segnum = find_point_seg(firing_pos, parent->segnum);
	if (parent == Viewer)
		digi_play_sample(w.flash_sound, F1_0);
	else
		digi_link_sound_to_pos(w.flash_sound, carrier.segnum, 0, carrier.pos, 0, F1_0);
	// The carrier can go only now: the lock needed its heading and the sound its position.
	obj_delete(weapon);
	vms_vector goal_pos;
	if (lock != object_none)
		goal_pos = static_cast<const object *>(lock)->pos;
	else
	{
		if (firing_segnum == segment_none)
			return;
		vms_vector perturb;
		make_random_vector(perturb);
		vms_vector end;
		// Without a lock the beam runs straight ahead to its full range with a slight random
		// wobble, and ends at whatever the trace hits first. The shooter is left out of the trace,
		// or it could end at once.
		vm_vec_scale_add(end, firing_pos, parent->orient.fvec, MAX_OMEGA_DIST);
		vm_vec_scale_add2(end, perturb, F1_0 / 16);
		const std::array<objnum_t, 1> ignore{parent_num};
		fvi_query fq{&firing_pos, &end, firing_segnum, parent_num, 0, {ignore.data(), ignore.data() + 1}, FVI_CHECK_OBJECTS | FVI_TRANSPARENT_TEXELS | FVI_IGNORE_POWERUPS};
		fvi_info hit{};
		const int fate = find_vector_intersection(fq, hit);
		goal_pos = fate == FVI_HIT_NONE ? end : hit.hit_pnt;
	}
	if (firing_segnum != segment_none)
		create_omega_blobs(firing_segnum, firing_pos, goal_pos, parent);
}
#endif // VK_GAME == 2

// Push a player's shot forward by half its length.
void push_forward(object &o, const vms_vector &direction, segnum_t segnum)
{
	const weapon_info &w = info(o.id);
	// Only models have a length here, twice their radius, so the shift below equals the radius.
	// Other weapons get a length of 0 and stay where they are.
	const fix length = w.render_type == 2 ? Polygon_models[static_cast<std::size_t>(o.rtype.pobj_info.model_num)].rad * 2 : 0;
	vms_vector end;
	vm_vec_scale_add(end, o.pos, direction, length / 2);
	const segnum_t end_seg = find_point_seg(end, o.segnum);
	// The object must be linked to the segment it lies in, so crossing into another one needs a
	// relink. If the new point is outside the mine, the shot keeps its place.
	if (end_seg == o.segnum)
		o.pos = end;
	else if (end_seg != segment_none)
	{
		o.pos = end;
		obj_relink(static_cast<objnum_t>(&o - Objects.data()), end_seg);
	}
	(void)segnum;
}

} // namespace

// Every new weapon passes through here: the object is made, then gets its power, shooter, heading,
// effects, place and velocity, in that order where one depends on another. The omega returns none
// even when it fires, because its carrier is replaced by blobs; otherwise none means that nothing
// was created.
imobjptridx_t Laser_create_new(const vms_vector &direction, const vms_vector &position, segnum_t segnum, vmobjptridx_t parent, weapon_id_type weapon_type, int make_sound)
{
	const weapon_info &w = info(weapon_type);
	if (parent->type == OBJ_ROBOT)
		do_muzzle_stuff(segnum, position);
	const imobjptridx_t created = create_weapon_object(weapon_type, segnum, position);
	if (created == object_none)
		return created;
	const vmobjptridx_t obj = vmobjptridx(static_cast<object *>(created));
	object &o = *obj;
#if VK_GAME == 2
	if (weapon_type == OMEGA_ID)
	{
		// The heading is set before the omega code runs, because the lock is measured against the
		// carrier's nose.
		vm_vector_2_matrix(o.orient, direction, &parent->orient.uvec, nullptr);
		if (parent != Viewer && parent->type != OBJ_WEAPON && w.flash_vclip > -1)
			object_create_muzzle_flash(o.segnum, o.pos, w.flash_size, w.flash_vclip);
		do_omega_stuff(parent, position, obj);
		return imobjptridx_t{};
	}
#endif // VK_GAME == 2
	laser_info &li = o.ctype.laser_info;
	if (parent->type == OBJ_PLAYER)
	{
		// A fusion shot grows with its charge: none gives 1, a charge of 2 gives 2, a charge of 4
		// gives 3, and anything above gives 4. Lasers of a ship with quad lasers count 0.75 each.
		if (weapon_type == FUSION_ID)
		{
			const fix c = Fusion_charge;
			fix m = 4 * F1_0;
			if (c <= 0)
				m = F1_0;
			else if (c <= 4 * F1_0)
				m = F1_0 + c / 2;
#if VK_GAME == 1
			// Between rival players the first game holds the power to the range from 0.5 to 1.
			if ((Game_mode & GM_NETWORK) && !(Game_mode & GM_MULTI_COOP))
				m = std::min(m, 2 * F1_0) / 2;
#endif // VK_GAME == 1
			li.multiplier = m;
		}
		else if (is_laser(weapon_type) && (parent->ctype.player_info.powerup_flags & PLAYER_FLAGS_QUAD_LASERS))
			li.multiplier = 0xC000;
#if VK_GAME == 2
		else if (weapon_type == GUIDEDMISS_ID && parent.get_unchecked_index() == Players[Player_num].objnum)
		{
			// From here on the missile counts as guided, which switches off its own homing and
			// makes the next press of the missile trigger release it.
			Guided_missile[Player_num] = &o;
			Guided_missile_sig[Player_num] = o.signature;
			if (Newdemo_state == ND_STATE_RECORDING)
				newdemo_record_guided_start();
		}
#endif // VK_GAME == 2
	}
#if VK_GAME == 2
	// These bounce only at first: Laser_do_weapon_sequence takes the flag away once their homing
	// may begin.
	if (is_smart_child(weapon_type) || weapon_type == EARTHSHAKER_MEGA_ID)
		o.mtype.phys_info.flags |= PF_BOUNCE;
	if (weapon_type == FLARE_ID)
		o.mtype.phys_info.flags |= PF_STICK;
#else
	if (weapon_type == FLARE_ID)
		o.mtype.phys_info.flags |= PF_STICK;
#endif // VK_GAME == 2
	o.shields = w.strength[static_cast<std::size_t>(Difficulty_level)];
	o.lifeleft = w.lifetime;
	li.parent_type = parent->type;
	li.parent_signature = parent->signature;
	li.parent_num = parent.get_unchecked_index();
	// Callers that know a goal, such as the smart weapons, must write it after this call.
	li.track_goal = 0;
	if (parent->type == OBJ_WEAPON)
	{
		// Children of children belong to the first shooter.
		const object *cur = &*parent;
		// A smart child starts with the missile as its parent and ends with the player who fired
		// it. The climb stops at the first object that is not a weapon, or keeps the last valid
		// ancestor if the next one is gone. The limit of 10 guards against a ring of parents.
		for (unsigned count = 0; count < 10; ++count)
		{
			const laser_parent &lp = cur->ctype.laser_info;
			if (lp.parent_num >= MAX_OBJECTS)
				break;
			const object &next = obj_at(lp.parent_num);
			if (&next == cur || next.type == OBJ_NONE || next.signature != lp.parent_signature)
				break;
			li.parent_type = next.type;
			li.parent_num = lp.parent_num;
			li.parent_signature = next.signature;
			if (next.type != OBJ_WEAPON)
				break;
			cur = &next;
		}
	}
	// Homing measures angles from the weapon's nose, so homing weapons need a heading even when
	// they are drawn as flat pictures.
	if (o.render_type == RT_POLYOBJ || w.homing_flag)
		vm_vector_2_matrix(o.orient, direction, &parent->orient.uvec, nullptr);
	// No flash object is made for shots from the viewer's own ship.
	if (&*parent != Viewer)
	{
		if (parent->type != OBJ_WEAPON && w.flash_vclip > -1)
			object_create_muzzle_flash(o.segnum, o.pos, w.flash_size, w.flash_vclip);
	}
	if (make_sound && w.flash_sound > -1)
	{
		// The viewer hears their own shots as a plain sample, others from the place of firing. The
		// viewer's own vulcan plays at half volume.
		if (&*parent == Viewer)
			digi_play_sample(w.flash_sound, weapon_type == VULCAN_ID ? F1_0 / 2 : F1_0);
		else
			digi_link_sound_to_pos(w.flash_sound, o.segnum, 0, o.pos, 0, F1_0);
	}
#if VK_GAME == 2
	if (parent->type == OBJ_PLAYER && weapon_type != FLARE_ID && w.render_type != -1)
#else
	if (parent->type != OBJ_WEAPON && w.render_type != -1)
#endif // VK_GAME == 2
		push_forward(o, direction, segnum);
	fix parent_speed = 0;
#if VK_GAME == 2
	if (weapon_type == PROXIMITY_ID || weapon_type == SUPERPROX_ID)
#else
	if (weapon_type == PROXIMITY_ID)
#endif // VK_GAME == 2
	{
		if (parent->movement_type == MT_PHYSICS)
		{
			// A mine takes on the speed of whoever drops it. Flying backwards counts as negative,
			// so the sum below can carry the mine backwards with the ship.
			parent_speed = vm_vec_mag_quick(parent->mtype.phys_info.velocity);
			if (vm_vec_dot(parent->mtype.phys_info.velocity, parent->orient.fvec) < 0)
				parent_speed = -parent_speed;
		}
	}
	fix speed = weapon_speed(w);
#if VK_GAME == 2
	// 128 means no variation. Otherwise the speed is cut by a random share: a value of 64 leaves
	// between half and all of it.
	if (w.speedvar != 128)
		speed = fixmul(speed, F1_0 - ((d_rand() * w.speedvar) >> 6));
	// These start at a quarter of their speed and gain the rest while homing.
	if (is_smart_child(weapon_type) || weapon_type == EARTHSHAKER_MEGA_ID)
		speed /= 4;
#endif // VK_GAME == 2
	// A weapon with an engine leaves at half speed and is brought up by its thrust.
	const fix total = w.thrust ? parent_speed + speed / 2 : parent_speed + speed;
	vm_vec_copy_scale(o.mtype.phys_info.velocity, direction, total);
	// Scaling the velocity by thrust over total gives a vector along the course with the length of
	// the weapon's thrust. A total of 0 has no course and would divide by zero, so it is skipped.
	if (w.thrust && total)
		vm_vec_copy_scale(o.mtype.phys_info.thrust, o.mtype.phys_info.velocity, fixdiv(w.thrust, total));
	// Flares burn up to a second longer or shorter than their data says.
	if (weapon_type == FLARE_ID)
		o.lifeleft += d_rand() * 4 - F1_0;
	return created;
}

// For shooters that know only a point: a trace from the parent finds the segment there. If
// anything blocks the way, or the point lies in no segment, no weapon is made.
imobjptridx_t Laser_create_new_easy(const vms_vector &direction, const vms_vector &position, vmobjptridx_t parent, weapon_id_type weapon_type, int make_sound)
{
	const objnum_t pnum = parent.get_unchecked_index();
	const std::array<objnum_t, 1> ignore{pnum};
	fvi_query fq{&parent->pos, &position, parent->segnum, pnum, 0, {ignore.data(), ignore.data() + 1}, FVI_CHECK_OBJECTS | FVI_SEE_THROUGH_WALLS};
	fvi_info hit{};
	const int fate = find_vector_intersection(fq, hit);
	if (fate != FVI_HIT_NONE || hit.hit_seg == segment_none)
		return imobjptridx_t{};
	return Laser_create_new(direction, hit.hit_pnt, hit.hit_seg, parent, weapon_type, make_sound);
}

namespace
{

// The common path of every shot from a ship: it finds the muzzle, refuses it when it lies behind a
// wall, applies the spread, creates the weapon and then settles the missile view and the homing
// goal. None is a normal result that callers must expect.
imobjptridx_t Laser_player_fire_spread_delay(vmobjptridx_t obj, weapon_id_type laser_type, unsigned gun_num, fix spreadr, fix spreadu, fix delay_time, int make_sound, const vms_vector &shot_orientation)
{
	object &ship = *obj;
	create_awareness_event(ship, player_awareness_type_t::PA_WEAPON_WALL_COLLISION);
	// Gun points are stored in the ship's own axes, and the transposed matrix turns them into the
	// mine's.
	const vms_vector gun = vm_vec_rotate(only_player_ship.gun_points[gun_num % N_PLAYER_GUNS], vm_transposed_matrix(ship.orient));
	vms_vector laser_pos;
	vm_vec_add(laser_pos, ship.pos, gun);
	// A delayed shot starts farther back by the distance it would have missed: 0.02 s at a speed
	// of 100 puts it 2 units behind.
	if (delay_time)
		vm_vec_scale_add2(laser_pos, shot_orientation, -fixmul(delay_time, weapon_speed(info(laser_type))));
	const objnum_t shipnum = obj.get_unchecked_index();
#if VK_GAME == 2
	constexpr int query_flags = FVI_CHECK_OBJECTS | FVI_IGNORE_POWERUPS;
#else
	constexpr int query_flags = FVI_CHECK_OBJECTS;
#endif // VK_GAME == 2
	// The trace from the ship's centre gives the segment of the muzzle and shows whether a wall
	// lies in between. Without it a ship pressed against a wall could fire through it.
	fvi_query fq{&ship.pos, &laser_pos, ship.segnum, shipnum, 0x10, {}, query_flags};
	fvi_info hit{};
	const int fate = find_vector_intersection(fq, hit);
	if (hit.hit_seg == segment_none)
		return imobjptridx_t{};
	if (vm_vec_dist_quick(laser_pos, ship.pos) > 5 * F1_0)
		return imobjptridx_t{};
	if (fate == FVI_HIT_WALL)
		return imobjptridx_t{};
	// The spreads are shares of the ship's right and up vectors; 1/16 turns the shot by about 3.6
	// degrees.
	vms_vector direction = shot_orientation;
	if (spreadr)
		vm_vec_scale_add2(direction, ship.orient.rvec, spreadr);
	if (spreadu)
		vm_vec_scale_add2(direction, ship.orient.uvec, spreadu);
	const imobjptridx_t created = Laser_create_new(direction, laser_pos, hit.hit_seg, obj, laser_type, make_sound);
	if (created == object_none)
		return created;
	object &weapon = *static_cast<object *>(created);
	const objnum_t weaponnum = created.get_unchecked_index();
#if VK_GAME == 2
	if (laser_type == GUIDEDMISS_ID && Multi_is_guided && ship.id < Guided_missile.size())
	{
		Guided_missile[ship.id] = &weapon;
		Guided_missile_sig[ship.id] = weapon.signature;
	}
	// Cleared after any shot, so that a later missile is not taken for a guided one.
	Multi_is_guided = 0;
	if (laser_type == CONCUSSION_ID || laser_type == HOMING_ID || laser_type == SMART_ID || laser_type == MEGA_ID || laser_type == FLASH_ID || laser_type == MERCURY_ID || laser_type == EARTHSHAKER_ID)
	{
		const bool local = &ship == ConsoleObject;
		const bool view_live = Missile_viewer && Missile_viewer->type == OBJ_WEAPON && Missile_viewer->signature == Missile_viewer_sig;
		// A missile being watched stays in view until it is gone, with one exception: the local
		// player's own missile replaces a view of someone else's.
		const bool keep = view_live && !(local && Missile_viewer->ctype.laser_info.parent_num != Players[Player_num].objnum);
		if (!keep)
		{
			// Missiles of others are shown only if the setting asks for allies and the shooter is
			// one, by cooperative play or by team.
			const bool friendly = PlayerCfg.MissileViewEnabled == MissileViewMode::EnabledSelfAndAllies && ((Game_mode & GM_MULTI_COOP) || (is_team_game() && ConsoleObject && same_team(ship, *ConsoleObject)));
			if (local || friendly)
			{
				Missile_viewer = &weapon;
				Missile_viewer_sig = weapon.signature;
			}
		}
	}
#endif // VK_GAME == 2
	if (!make_sound)
		weapon.flags |= OF_SILENT;
	const weapon_info &w = info(laser_type);
	// The goal of another ship's missile is the one received with the shot. Searching here again
	// could give a different goal on each machine.
	if (&ship != ConsoleObject)
	{
		if (w.homing_flag)
			weapon.ctype.laser_info.track_goal = Network_laser_track;
	}
	else
	{
#if VK_GAME == 2
		if (laser_type != PROXIMITY_ID && laser_type != SUPERPROX_ID)
			Player_fired_laser_this_frame = weaponnum;
#else
		Player_fired_laser_this_frame = weaponnum;
#endif // VK_GAME == 2
		if (w.homing_flag)
		{
			// The search needs the weapon's heading and shooter, so it can run only once the
			// weapon exists. The goal is also kept for the network message that follows.
			const imobjptridx_t goal = call_find_homing_object_complete(laser_pos, weapon);
			const objnum_t g = goal == object_none ? object_none : goal.get_unchecked_index();
			weapon.ctype.laser_info.track_goal = g;
			Network_laser_track = g;
		}
	}
	return created;
}

// The recoil of a heavy shot.
void heavy_recoil(object &ship)
{
	vms_vector force;
	// The push is 128 times the forward vector, turned backwards.
	force.x = -(ship.orient.fvec.x << 7);
	force.y = -(ship.orient.fvec.y << 7);
	force.z = -(ship.orient.fvec.z << 7);
	phys_apply_force(ship, force);
	vms_vector rand_vec;
	// The turn has a sixteenth of the recoil plus a random part of up to 1/8 either way on each
	// axis, so that repeated shots do not jolt the ship alike.
	rand_vec.x = force.x / 16 + (d_rand() - 16384) / 2;
	rand_vec.y = force.y / 16 + (d_rand() - 16384) / 2;
	rand_vec.z = force.z / 16 + (d_rand() - 16384) / 2;
	phys_apply_rot(ship, rand_vec);
}

// The pattern spread of a vulcan-like shot.
fix vulcan_spread()
{
	// Gives about -1/32 to 1/32, or under 2 degrees either way.
	return d_rand() / 8 - 2047;
}

} // namespace

imobjptridx_t Laser_player_fire(vmobjptridx_t obj, weapon_id_type laser_type, unsigned gun_num, int make_sound, const vms_vector &shot_orientation)
{
	return Laser_player_fire_spread_delay(obj, laser_type, gun_num, 0, 0, 0, make_sound, shot_orientation);
}

// Lays out the shots of one trigger pull for any ship and does not touch energy or ammunition,
// which the local player's routine handles. The pull is passed on to the network only when the
// ship is the local one, so that shots of other players are not sent back.
int do_laser_firing(vmobjptridx_t objp, unsigned weapon_num, unsigned level, int flags, int nfires, const vms_vector &shot_orientation)
{
	const auto fire = [&](weapon_id_type t, unsigned gun, int sound, fix r = 0, fix u = 0, fix delay = 0)
	{ Laser_player_fire_spread_delay(objp, t, gun, r, u, delay, sound, shot_orientation); };
	switch (weapon_num)
	{
#if VK_GAME == 2
	// The super laser slot fires the lasers at their (super) level.
	case SUPER_LASER_INDEX:
#endif // VK_GAME == 2
	case LASER_INDEX:
	{
		weapon_id_type t;
		if (level <= 3)
			t = static_cast<weapon_id_type>(LASER_ID_L1 + level);
#if VK_GAME == 2
		else if (level == 4)
			t = LASER_ID_L5;
		else if (level == 5)
			t = LASER_ID_L6;
#endif // VK_GAME == 2
		else
			break;
		// One shot of the group carries the sound, or the same sample would play several times at
		// once.
		fire(t, 0, 1);
		fire(t, 1, 0);
		if (flags & 1)
		{
			fire(t, 2, 0);
			fire(t, 3, 0);
		}
		break;
	}
	case VULCAN_INDEX:
		fire(VULCAN_ID, 6, 1, vulcan_spread(), vulcan_spread());
		// The first bullet has been fired above, so this adds at most two more.
		for (int i = 1; i < nfires && i < 3; ++i)
			fire(VULCAN_ID, 6, 0, vulcan_spread(), vulcan_spread());
		break;
	case SPREADFIRE_INDEX:
	{
#if VK_GAME == 2
		const weapon_id_type t = SPREADFIRE_ID;
#else
		const weapon_id_type t = VN1_SPREADFIRE_ID;
#endif // VK_GAME == 2
		// The outer pair lies side by side or one above the other, depending on the flag. The
		// centre shot comes last and carries the sound.
		if (flags & 2)
		{
			fire(t, 6, 0, F1_0 / 16, 0);
			fire(t, 6, 0, -F1_0 / 16, 0);
		}
		else
		{
			fire(t, 6, 0, 0, F1_0 / 16);
			fire(t, 6, 0, 0, -F1_0 / 16);
		}
		fire(t, 6, 1);
		break;
	}
	case PLASMA_INDEX:
		fire(PLASMA_ID, 0, 1);
		fire(PLASMA_ID, 1, 0);
		if (nfires > 1)
		{
			// The second pair starts half a frame's flight behind the first, so that two volleys
			// in one frame do not lie on top of each other.
			fire(PLASMA_ID, 0, 1, 0, 0, FrameTime / 2);
			fire(PLASMA_ID, 1, 0, 0, 0, FrameTime / 2);
		}
		break;
	case FUSION_INDEX:
	{
		fire(FUSION_ID, 0, 1);
		fire(FUSION_ID, 1, 1);
		// The charge is packed into the flags for the network message below, where 2.0 becomes 32.
		// This must come before it is cleared.
		flags = static_cast<int8_t>(Fusion_charge >> 12);
		Fusion_charge = 0;
		heavy_recoil(*objp);
		break;
	}
#if VK_GAME == 2
	case GAUSS_INDEX:
		fire(GAUSS_ID, 6, 1, vulcan_spread() / 5, vulcan_spread() / 5);
		for (int i = 1; i < nfires && i < 3; ++i)
			fire(GAUSS_ID, 6, 0, vulcan_spread() / 5, vulcan_spread() / 5);
		break;
	case HELIX_INDEX:
	{
		// Each pair is a direction around half a circle, in steps of about 22.5 degrees and
		// roughly 1/16 long. The shots on the other side come from negating it, and the outer ones
		// from doubling it.
		static constexpr std::array<std::array<fix, 2>, 8> helix{{{4096, 0}, {3855, 1560}, {2978, 2978}, {1560, 3855}, {0, 4096}, {-1560, 3855}, {-2978, 2978}, {-3855, 1560}}};
		const auto &s = helix[static_cast<std::size_t>(flags & 7)];
		fire(HELIX_ID, 6, 1);
		fire(HELIX_ID, 6, 0, s[0], s[1]);
		fire(HELIX_ID, 6, 0, -s[0], -s[1]);
		fire(HELIX_ID, 6, 0, s[0] * 2, s[1] * 2);
		fire(HELIX_ID, 6, 0, -s[0] * 2, -s[1] * 2);
		break;
	}
	case PHOENIX_INDEX:
		fire(PHOENIX_ID, 0, 1);
		fire(PHOENIX_ID, 1, 0);
		if (nfires > 1)
		{
			fire(PHOENIX_ID, 0, 1, 0, 0, FrameTime / 2);
			fire(PHOENIX_ID, 1, 0, 0, 0, FrameTime / 2);
		}
		break;
	case OMEGA_INDEX:
		fire(OMEGA_ID, 1, 1);
		break;
#endif // VK_GAME == 2
	default:
		break;
	}
	// Any changes to flags above are sent too, so this has to stay after the switch.
	if ((Game_mode & GM_NETWORK) && &*objp == ConsoleObject)
		multi_send_fire(static_cast<int>(weapon_num), static_cast<int>(level), flags, nfires, object_none, object_none);
	return nfires;
}

// Fires every shot the local ship is due in this frame and pays for it in energy or ammunition.
// The result is the number fired, 0 when the player is dead.
int do_laser_firing_player()
{
	if (Player_dead_state || !ConsoleObject)
	{
		Global_laser_firing_count = 0;
		return 0;
	}
	player_info &pi = ConsoleObject->ctype.player_info;
	const unsigned slot = pi.Primary_weapon < MAX_PRIMARY_WEAPONS ? pi.Primary_weapon : 0;
	const weapon_id_type weapon_index = Primary_weapon_to_weapon_info[slot];
	const weapon_info &w = info(weapon_index);
	fix energy_used = difficulty_energy(w.energy_usage);
#if VK_GAME == 2
	if (slot == OMEGA_INDEX)
		energy_used = 0;
	if (slot == HELIX_INDEX && (Game_mode & GM_NETWORK))
		energy_used *= 2;
	const bool uses_vulcan_ammo = slot == VULCAN_INDEX || slot == GAUSS_INDEX;
#else
	const bool uses_vulcan_ammo = slot == VULCAN_INDEX;
#endif // VK_GAME == 2
	const unsigned ammo_used = uses_vulcan_ammo ? static_cast<unsigned>(std::max<int>(0, w.ammo_usage)) : 0;
	// A fire count of 0 in the data counts as 1.
	const int fire_count = std::max<int>(1, w.fire_count);
	int nfired = 0;
	// A weapon that uses no energy is not short of it, even at 0.
	const auto energy_short = [&]
	{ return energy_used > 0 && pi.energy < energy_used; };
	const auto ammo_short = [&]
	{ return uses_vulcan_ammo && pi.vulcan_ammo < ammo_used; };
#if VK_GAME == 2
	if (energy_short() || (ammo_used && ammo_short()))
		auto_select_primary_weapon();
#endif // VK_GAME == 2
	bool stopped_short = false;
	// More than one shot can fall due in a long frame. Each pass moves the next firing time on,
	// and the loop ends when that lies in the future or the supplies run out.
	while (pi.Next_laser_fire_time <= GameTime64)
	{
		if (energy_short() || ammo_short())
		{
			stopped_short = true;
			break;
		}
		// The time by which the shot is late is taken off the next wait, which keeps the rate
		// steady: with a wait of 0.1 s, a shot 0.03 s late is followed by the next in 0.07 s.
		// Being late by more than a frame means the trigger was idle, and nothing is carried over.
		fix64 carry = GameTime64 - pi.Next_laser_fire_time;
		if (carry > FrameTime)
			carry = 0;
		pi.Next_laser_fire_time = GameTime64 + (cheats.rapidfire ? RAPID_FIRE_WAIT : w.fire_wait) - carry;
		int flags = 0;
		if (slot == SPREADFIRE_INDEX)
		{
			// The toggle switches between 0 and 2, so the flags alternate between 2 and 0 from
			// shot to shot.
			flags = (Spreadfire_toggle & 2) ^ 2;
			Spreadfire_toggle ^= 2;
		}
#if VK_GAME == 2
		else if (slot == HELIX_INDEX)
		{
			flags = Helix_orientation & 7;
			++Helix_orientation;
		}
#endif // VK_GAME == 2
		else if (slot == LASER_INDEX && (pi.powerup_flags & PLAYER_FLAGS_QUAD_LASERS))
			flags = 1;
		nfired += do_laser_firing(vmobjptridx(ConsoleObject), slot, pi.laser_level, flags, 1, ConsoleObject->orient.fvec);
		// The product is taken in 64 bits because energy is fixed point, and the result is held at
		// 0.
		pi.energy = std::max(0, pi.energy - static_cast<fix>(static_cast<int64_t>(energy_used) * nfired / fire_count));
		if (uses_vulcan_ammo)
		{
			// The count is unsigned, so it is compared first; a plain subtraction could wrap round
			// to a huge stock.
			pi.vulcan_ammo = static_cast<uint16_t>(pi.vulcan_ammo > ammo_used ? pi.vulcan_ammo - ammo_used : 0);
#if VK_GAME == 2
			maybe_drop_net_powerup(22, true, false);
#endif // VK_GAME == 2
		}
#if VK_GAME == 2
		auto_select_primary_weapon();
#endif // VK_GAME == 2
	}
#if VK_GAME == 2
	if (stopped_short)
	{
		auto_select_primary_weapon();
		// A weapon chosen because the last one ran dry may fire from now on and does not inherit a
		// backlog of late shots.
		pi.Next_laser_fire_time = GameTime64;
	}
#else
	(void)stopped_short;
#endif // VK_GAME == 2
	Global_laser_firing_count = 0;
	return nfired;
}

// Fires one secondary weapon for the local ship, or a bomb when drop_bomb is set. While a guided
// missile is in flight, the call lets go of it instead and uses no ammunition.
void do_missile_firing(int drop_bomb)
{
	if (!ConsoleObject)
		return;
	player_info &pi = ConsoleObject->ctype.player_info;
	// Cleared first, so that a weapon without homing does not send the goal of an earlier missile.
	Network_laser_track = object_none;
	const unsigned slot = drop_bomb ? which_bomb() : static_cast<unsigned>(pi.Secondary_weapon);
	if (slot >= N_SECONDARY_SLOTS)
		return;
	const weapon_id_type weapon = Secondary_weapon_to_weapon_info[slot];
	fix64 carry = GameTime64 - pi.Next_missile_fire_time;
	if (carry > FrameTime)
		carry = 0;
#if VK_GAME == 2
	// Pointer, type and signature are all tested, since the missile may have blown up and its slot
	// been used again.
	if (Guided_missile[Player_num] && Guided_missile[Player_num]->type == OBJ_WEAPON && Guided_missile_sig[Player_num] == Guided_missile[Player_num]->signature)
	{
		release_guided_missile(Player_num);
		pi.Next_missile_fire_time = GameTime64 + info(weapon).fire_wait - carry;
		return;
	}
#endif // VK_GAME == 2
	if (Player_dead_state || pi.secondary_ammo[slot] == 0)
		return;
	--pi.secondary_ammo[slot];
	pi.Next_missile_fire_time = GameTime64 + (cheats.rapidfire ? RAPID_FIRE_WAIT : info(weapon).fire_wait) - carry;
	unsigned gun = Secondary_weapon_to_gun_num[slot];
	int gun_flag = 0;
	// Weapons on gun 4 alternate between guns 4 and 5 by the lowest bit of the counter. The same
	// bit goes out with the network message, so that other machines can use the same side.
	if (gun == 4)
	{
		gun_flag = pi.missile_gun & 1;
		gun += static_cast<unsigned>(gun_flag);
		++pi.missile_gun;
	}
	const imobjptridx_t created = Laser_player_fire(vmobjptridx(ConsoleObject), weapon, gun, 1, ConsoleObject->orient.fvec);
#if VK_GAME == 2
	if (slot != CONCUSSION_INDEX)
		maybe_drop_net_powerup(Secondary_weapon_to_powerup[slot], true, false);
	if (slot == MEGA_INDEX || slot == SMISSILE5_INDEX)
		heavy_recoil(*ConsoleObject);
	const bool sends_bomb = slot == PROXIMITY_INDEX || slot == SMART_MINE_INDEX;
#else
	if (slot == MEGA_INDEX)
		heavy_recoil(*ConsoleObject);
	const bool sends_bomb = slot == PROXIMITY_INDEX;
#endif // VK_GAME == 2
	// Secondary slots are sent with 100 added, which keeps them apart from the primary ones. Bombs
	// also send their object number, so that a particular mine can be named later.
	if (Game_mode & GM_NETWORK)
		multi_send_fire(100 + static_cast<int>(slot), 0, gun_flag, 1, Network_laser_track, sends_bomb && created != object_none ? created.get_unchecked_index() : object_none);
	// A bomb of another kind than the selected secondary leaves the
	// selection alone.
	if (!drop_bomb || slot == static_cast<unsigned>(pi.Secondary_weapon))
		auto_select_secondary_weapon();
}

void Flare_create(vmobjptridx_t obj)
{
	player_info &pi = obj->ctype.player_info;
	// The first game refuses a flare without energy; in the second the flare is lit even at 0,
	// since the energy is only held from going below it.
	const fix cost = difficulty_energy(info(FLARE_ID).energy_usage);
#if VK_GAME == 1
	if (pi.energy <= 0)
		return;
#endif // VK_GAME == 1
	pi.energy = std::max(0, pi.energy - cost);
#if VK_GAME == 1
	if (pi.energy < 1)
	{
		pi.energy = 0;
		auto_select_primary_weapon();
	}
#endif // VK_GAME == 1
	Laser_player_fire(obj, FLARE_ID, 6, 1, ConsoleObject ? ConsoleObject->orient.fvec : obj->orient.fvec);
	// A flare has no weapon slot and is sent under the number 127.
	if (Game_mode & GM_NETWORK)
		multi_send_fire(127, 0, 0, 1, object_none, object_none);
}

#if VK_GAME == 2
void release_guided_missile(unsigned player_num)
{
	if (player_num >= Guided_missile.size())
		return;
	// For the local player the view moves on to the released missile and the network and demo are
	// told. For others only the record is cleared. Without the record the missile counts as an
	// ordinary homing one.
	if (player_num == Player_num && Guided_missile[player_num])
	{
		object *const miss = Guided_missile[player_num];
		Missile_viewer = miss;
		Missile_viewer_sig = miss->signature;
		if (Game_mode & GM_NETWORK)
			multi_send_guided_info(*miss, 1);
		if (Newdemo_state == ND_STATE_RECORDING)
			newdemo_record_guided_end();
	}
	Guided_missile[player_num] = nullptr;
}

// The shooter's object gives the player number, and that player's record must name this very
// missile. A released missile therefore gives false.
bool is_any_guided_missile(const object &obj)
{
	if (obj.type != OBJ_WEAPON || obj.id != GUIDEDMISS_ID || obj.ctype.laser_info.parent_type != OBJ_PLAYER)
		return false;
	const objnum_t p = obj.ctype.laser_info.parent_num;
	if (p >= MAX_OBJECTS)
		return false;
	return guided_missile_of(obj, obj_at(p).id);
}

// Refills the omega from the ship's energy, once a frame. Nothing happens while it is full,
// missing or resting after a shot, or while the player is dead or without energy.
void omega_charge_frame()
{
	if (!ConsoleObject)
		return;
	player_info &pi = ConsoleObject->ctype.player_info;
	if (pi.Omega_charge == MAX_OMEGA_CHARGE)
		return;
	if (!(player_has_primary_weapon(OMEGA_INDEX) & has_weapon_flag) || Player_dead_state)
		return;
	// A stored time ahead of the clock would hold up the recharge until the clock caught up, so it
	// is pulled back.
	if (Last_omega_fire_time > GameTime64)
		Last_omega_fire_time = GameTime64;
	if (Last_omega_fire_time + OMEGA_RECHARGE_PAUSE > GameTime64 || pi.energy <= 0)
		return;
	const fix old = pi.Omega_charge;
	pi.Omega_charge = std::min(MAX_OMEGA_CHARGE, old + FrameTime / 4);
	// Only the charge really added is paid for, so the last step up to the maximum costs less than
	// a full one.
	const fix used = difficulty_energy(fixmul(OMEGA_ENERGY_RATE, pi.Omega_charge - old));
	pi.energy = std::max(0, pi.energy - used);
}
#endif // VK_GAME == 2

// Limits the omega's reach in network games: beyond MAX_OMEGA_DIST from the shooter it does no
// damage. All other weapons pass, as does a blob whose shooter is gone. The distance is squared in
// 64 bits because the square does not fit a fix.
int ok_to_do_omega_damage(const object &weapon)
{
#if VK_GAME == 2
	if (weapon.type != OBJ_WEAPON || weapon.id != OMEGA_ID || !(Game_mode & GM_NETWORK))
		return 1;
	const object *const parent = living_parent(weapon);
	if (!parent)
		return 1;
	return vm_vec_dist2(parent->pos, weapon.pos) <= static_cast<fix64>(MAX_OMEGA_DIST) * MAX_OMEGA_DIST;
#else
	(void)weapon;
	return 1;
#endif // VK_GAME == 2
}

namespace
{

// Whether weapon o1 was fired by o2 and must not hit it.
bool shot_spares_shooter(const object &o1, objnum_t n2, const object &o2)
{
	// The shooter is spared for as long as the shot belongs to them, except by weapons that can
	// come back to them after a time.
	if (o1.type != OBJ_WEAPON)
		return false;
	const laser_parent &lp = o1.ctype.laser_info;
	if (lp.parent_num != n2 || lp.parent_signature != o2.signature)
		return false;
	const fix64 born = o1.ctype.laser_info.creation_time;
#if VK_GAME == 2
	// A mine can hit its owner after 4 s, a guided missile after 2 s and a phoenix shot after a
	// quarter of a second, time enough to get clear.
	if ((o1.id == PROXIMITY_ID || o1.id == SUPERPROX_ID) && born + 4 * F1_0 < GameTime64)
		return false;
	if (o1.id == GUIDEDMISS_ID && born + 2 * F1_0 < GameTime64)
		return false;
	if (o1.id == PHOENIX_ID && born + F1_0 / 4 < GameTime64)
		return false;
#else
	if (o1.id == PROXIMITY_ID && born + 2 * F1_0 < GameTime64)
		return false;
#endif // VK_GAME == 2
	return true;
}

} // namespace

// A result of 1 means that the two pass through each other. Shooter and shot are tried both ways
// round first, then two weapons of one shooter, then two of different shooters.
int laser_are_related(objnum_t n1, objnum_t n2)
{
	if (n1 >= MAX_OBJECTS || n2 >= MAX_OBJECTS)
		return 0;
	const object &o1 = obj_at(n1), &o2 = obj_at(n2);
	if (o1.type == OBJ_WEAPON && o1.ctype.laser_info.parent_num == n2 && o1.ctype.laser_info.parent_signature == o2.signature)
		return shot_spares_shooter(o1, n2, o2);
	if (o2.type == OBJ_WEAPON && o2.ctype.laser_info.parent_num == n1 && o2.ctype.laser_info.parent_signature == o1.signature)
		return shot_spares_shooter(o2, n1, o1);
	if (o1.type != OBJ_WEAPON || o2.type != OBJ_WEAPON)
		return 0;
	if (o1.ctype.laser_info.parent_signature == o2.ctype.laser_info.parent_signature)
	{
		// Other shots of one shooter ignore each other, but mines can be hit by them. In the
		// second game a mine and a shot are spared while both are under half a second old, so that
		// laying mines quickly does not set them off.
		if (is_proximity(o1.id) || is_proximity(o2.id))
		{
#if VK_GAME == 2
			return o1.ctype.laser_info.creation_time + F1_0 / 2 >= GameTime64 && o2.ctype.laser_info.creation_time + F1_0 / 2 >= GameTime64;
#else
			return 0;
#endif // VK_GAME == 2
		}
		return 1;
	}
#if VK_GAME == 2
	const auto shootable = [](unsigned id)
	{ return id == ROBOT_SUPERPROX_ID || id == PROXIMITY_ID || id == SUPERPROX_ID || id == PMINE_ID; };
	// Weapons of different shooters pass through each other unless one is a mine that can be shot.
	return !(shootable(o1.id) || shootable(o2.id));
#else
	return 0;
#endif // VK_GAME == 2
}

// Only blobs are drawn here. Kinds 0 and 2 are accepted without drawing anything, and any other
// kind is an error, so callers must not bring them here.
void Laser_render(const object &obj)
{
	const weapon_info &w = info(obj.id);
	switch (w.render_type)
	{
	case 1:
		draw_object_blob(obj, w.bitmap);
		break;
	case 0:
	case 2:
		break;
	default:
		Error(src, __LINE__, __func__, "Invalid weapon render type in Laser_render\n");
	}
}

// Homing.

void calc_d_homer_tick()
{
	// Time left over from earlier frames. At 20 ms a frame, the second frame reaches 40 ms, makes
	// one step and keeps about 6.7 ms.
	static fix timer;
	d_homer_tick_step = false;
	timer += FrameTime;
	if (timer >= HOMER_TICK)
	{
		d_homer_tick_step = true;
		d_homer_tick_count = d_homer_tick_count + 1 > 65536 ? 0 : d_homer_tick_count + 1;
		timer -= HOMER_TICK;
		// At most one step is made a frame, so at low frame rates the rest would grow without end.
		// The limit lets homing catch up only a little after a slow stretch.
		timer = std::min(timer, HOMER_MAX_CARRY);
		// Starts the search for the nearest homing missile afresh. The weapons' frame fills the
		// distance in on the same tick, so this function must run before it.
		if (ConsoleObject)
			ConsoleObject->ctype.player_info.homing_object_dist = -1;
	}
}

// Gives 1 only when the trace reaches the second object freely. Any result other than a clear line
// or a wall is logged and counts as not visible.
int object_to_object_visibility(const object &obj1, const object &obj2, int trans_type)
{
	const objnum_t n1 = static_cast<objnum_t>(&obj1 - Objects.data());
	fvi_query fq{&obj1.pos, &obj2.pos, obj1.segnum, n1, 0x10, {}, trans_type};
	fvi_info hit{};
	const int fate = find_vector_intersection(fq, hit);
	if (fate == FVI_HIT_NONE)
		return 1;
	if (fate == FVI_HIT_WALL)
		return 0;
	con_printf(CON_VERBOSE, "object_to_object_visibility: fate=%u for object %hu{%hu/%i,%i,%i} to {%i,%i,%i}", static_cast<unsigned>(fate), static_cast<unsigned short>(n1), static_cast<unsigned short>(obj1.segnum), obj1.pos.x, obj1.pos.y, obj1.pos.z, obj2.pos.x, obj2.pos.y, obj2.pos.z);
	return 0;
}

namespace
{

// Picks the object closest to the tracker's nose, not the nearest one: the highest cosine wins
// among those in range and in sight. Either type may be -1 to match nothing.
imobjptridx_t find_homing_object_complete(const vms_vector &curpos, const object &tracker, int track_obj_type1, int track_obj_type2)
{
	const weapon_info &tw = info(tracker.id);
	fix max_trackable_dist = MAX_TRACKABLE_DIST;
	fix min_trackable_dot = HOMING_MIN_DOT;
#if VK_GAME == 2
	if (tracker.type == OBJ_WEAPON && tracker.id == OMEGA_ID)
	{
		max_trackable_dist = MAX_OMEGA_DIST;
		min_trackable_dot = OMEGA_MIN_DOT;
	}
	else if (!tw.homing_flag)
		throw std::logic_error("tracking without homing_flag");
#else
	if (!tw.homing_flag)
		return imobjptridx_t{};
#endif // VK_GAME == 2
	const laser_parent &tl = tracker.ctype.laser_info;
	const objnum_t shooter = tl.parent_num;
	const object *const shooter_obj = shooter < MAX_OBJECTS ? &obj_at(shooter) : nullptr;
	const bool shooter_is_player = tl.parent_type == OBJ_PLAYER;
	// Lower than any cosine, so the first object that passes the tests is taken.
	fix best_dot = -2 * F1_0;
	objnum_t best = object_none;
	const fix64 max_dist2 = static_cast<fix64>(max_trackable_dist) * max_trackable_dist;
	// Every slot in use, the highest included.
	const unsigned count = Objects.get_count();
	for (objnum_t i = 0; i < count; ++i)
	{
		const object &o = obj_at(i);
		if (o.type == OBJ_NONE)
			continue;
		bool is_proximity_bomb = false;
		if (o.type != track_obj_type1 && o.type != track_obj_type2)
		{
#if VK_GAME == 2
			// Enemy mines also draw missiles in the second game, whatever types were asked for, so
			// a mine can serve as a decoy. Those of the same shooter are left out.
			if (o.type == OBJ_WEAPON && (o.id == PROXIMITY_ID || o.id == SUPERPROX_ID) && o.ctype.laser_info.parent_signature != tl.parent_signature && i != shooter)
				is_proximity_bomb = true;
			else
#endif // VK_GAME == 2
				continue;
		}
		else
		{
			// The shooter, cloaked ships and robots, team mates and, for a player's shot, the
			// companion robot are not to be aimed at.
			if (i == shooter)
				continue;
			if (player_cloaked(o))
				continue;
			if (is_team_game() && shooter_obj && shooter_obj->type == OBJ_PLAYER && same_team(o, *shooter_obj))
				continue;
			if (robot_cloaked(o))
				continue;
			if (shooter_is_player && robot_companion(o))
				continue;
		}
		if (vm_vec_dist2(o.pos, curpos) > max_dist2)
			continue;
		vms_vector vec_to_curobj;
		vm_vec_normalized_dir(vec_to_curobj, o.pos, curpos);
		fix dot = vm_vec_dot(vec_to_curobj, tracker.orient.fvec);
		// A mine counts an eighth more than its angle deserves: at a cosine of 0.85 it scores
		// about 0.956 and beats a ship at 0.95.
		if (is_proximity_bomb)
			dot = static_cast<fix>(static_cast<int64_t>(dot) * 9 / 8);
		// The trace is the costly part, so it comes last and runs only for an object that would
		// become the new best.
		if (dot > min_trackable_dot && dot > best_dot && object_to_object_visibility(tracker, o, FVI_SEE_THROUGH_WALLS))
		{
			best_dot = dot;
			best = i;
		}
	}
	if (best == object_none)
		return imobjptridx_t{};
	return vmobjptridx(best);
}

// The trackability test of a held goal; dot gets the cosine.
bool object_is_trackable(objnum_t goal, const object &tracker, fix &dot)
{
	// The cosine is set before the early exits, so that the caller has a usable value even when
	// there is no goal to measure.
	dot = F1_0;
	if (goal == object_none || goal >= MAX_OBJECTS)
		return false;
	// No goal is held in cooperative games, so the missile depends on a new search each time.
	if (Game_mode & GM_MULTI_COOP)
		return false;
	const object &g = obj_at(goal);
	if (g.type == OBJ_NONE)
		return false;
	if (&g == ConsoleObject && player_cloaked(g))
		return false;
	if (robot_cloaked(g))
		return false;
	if (tracker.ctype.laser_info.parent_type == OBJ_PLAYER && robot_companion(g))
		return false;
	vms_vector dir;
	vm_vec_sub(dir, g.pos, tracker.pos);
	vm_vec_normalize_quick(dir);
	dot = vm_vec_dot(dir, tracker.orient.fvec);
#if VK_GAME == 2
	// The quick normalisation is only approximate. Between 0.9 and the limit the error could
	// decide the outcome, so the cosine is worked out exactly there and the slower step is saved
	// elsewhere.
	if (dot >= HOMING_EXACT_DOT && dot < HOMING_TRACKABLE_DOT)
	{
		vm_vec_normalize(dir);
		dot = vm_vec_dot(dir, tracker.orient.fvec);
	}
#endif // VK_GAME == 2
	return dot >= HOMING_TRACKABLE_DOT && object_to_object_visibility(tracker, g, FVI_SEE_THROUGH_WALLS);
}

// Chooses which types to look for, then leaves the search to find_homing_object_complete. A goal
// already held narrows it to the same type, so that a missile that loses a robot looks for a
// robot.
objnum_t find_homing_object(const vms_vector &curpos, const object &tracker, objnum_t held)
{
	const objnum_t shooter = tracker.ctype.laser_info.parent_num;
	const object *const s = shooter < MAX_OBJECTS ? &obj_at(shooter) : nullptr;
	const object *const g = held != object_none && held < MAX_OBJECTS ? &obj_at(held) : nullptr;
	int t1, t2 = -1;
	if (s && s->type == OBJ_PLAYER)
	{
		if (!g)
		{
			if (!(Game_mode & GM_NETWORK))
			{
				t1 = OBJ_PLAYER;
				t2 = OBJ_ROBOT;
			}
			else if (Game_mode & GM_MULTI_COOP)
				t1 = OBJ_ROBOT;
			else
			{
				t1 = OBJ_PLAYER;
				t2 = (Game_mode & GM_MULTI_ROBOTS) ? OBJ_ROBOT : -1;
			}
		}
		else if (g->type == OBJ_ROBOT || g->type == OBJ_PLAYER)
			t1 = g->type;
		else
			return object_none;
	}
	else
	{
		t1 = OBJ_PLAYER;
		// A dead player's object turns into a ghost in network games, so such a goal is looked for
		// as a player.
		if (g)
			t1 = g->type == OBJ_GHOST && (Game_mode & GM_NETWORK) ? int{OBJ_PLAYER} : int{g->type};
#if VK_GAME == 2
		t2 = cheats.robotskillrobots ? OBJ_ROBOT : -1;
#endif // VK_GAME == 2
	}
	const imobjptridx_t r = find_homing_object_complete(curpos, tracker, t1, t2);
	return r == object_none ? object_none : r.get_unchecked_index();
}

objnum_t track_track_goal(objnum_t track_goal, const object &tracker, fix &dot, int tick_count)
{
	const objnum_t n = static_cast<objnum_t>(&tracker - Objects.data());
#if VK_GAME == 2
	const bool trackable = object_is_trackable(track_goal, tracker, dot);
	// Mixing in the object number makes different missiles search on different ticks, which
	// spreads the costly searches over time.
	const unsigned phase = static_cast<unsigned>(tick_count ^ n);
	// A goal in sight is kept, except on every eighth phase, when a better one is looked for. A
	// lost goal is searched for on every fourth phase only, and in between the missile flies
	// straight on.
	if (trackable && phase % 8 != 0)
		return track_goal;
	if (phase % 4 == 0)
		return find_homing_object(tracker.pos, tracker, track_goal);
	return object_none;
#else
	(void)tick_count;
	(void)n;
	if (object_is_trackable(track_goal, tracker, dot))
		return track_goal;
	return find_homing_object(tracker.pos, tracker, track_goal);
#endif // VK_GAME == 2
}

// The nose is drawn part of the way towards the course on each tick, so a model swings round
// smoothly instead of snapping to it.
void homing_missile_turn_towards_velocity(object &tracker, const vms_vector &norm_vel)
{
	vms_vector new_fvec = norm_vel;
	vm_vec_scale(new_fvec, HOMING_NOSE_BLEND);
	vm_vec_add2(new_fvec, tracker.orient.fvec);
	vm_vec_normalize_quick(new_fvec);
	vm_vector_2_matrix(tracker.orient, new_fvec, nullptr, nullptr);
}

// One homing step: the speed rises, the course bends towards the goal and the turn costs life. It
// must run on homing ticks only, since its amounts are per tick.
void steer(object &o, objnum_t goal, fix dot)
{
	const weapon_info &w = info(o.id);
	const fix max_speed = weapon_speed(w);
	vms_vector to_goal;
	vm_vec_sub(to_goal, obj_at(goal).pos, o.pos);
	vm_vec_normalize_quick(to_goal);
	vms_vector temp_vec = o.mtype.phys_info.velocity;
	fix speed = vm_vec_normalize_quick(temp_vec);
#if VK_GAME == 1
	// The life cost follows the turn from the old course.
	const fix course_dot = vm_vec_dot(temp_vec, to_goal);
	(void)dot;
#endif // VK_GAME == 1
	// A child that starts at a quarter of its top speed needs about 45 ticks, or 1.5 s, to reach
	// it.
	if (speed + F1_0 < max_speed)
		speed = std::min(speed + fixmul(max_speed, HOMING_SPEEDUP), max_speed);
	// Adding two unit vectors turns the course halfway to the goal. Weapons that are not models
	// add the goal twice and turn harder: for a goal at a right angle, about 63 degrees instead of
	// 45.
	vm_vec_add2(temp_vec, to_goal);
	if (w.render_type != 2)
		vm_vec_add2(temp_vec, to_goal);
	vm_vec_normalize_quick(temp_vec);
	vm_vec_copy_scale(o.mtype.phys_info.velocity, temp_vec, speed);
#if VK_GAME == 2
	// The farther the goal lies off the nose, the more life the turn costs. A cosine of 0.97 takes
	// about 0.03 s, so a missile that keeps circling burns out sooner.
	o.lifeleft -= fixmul(std::abs(F1_0 - dot) << 5, HOMING_TURN_COST);
#else
	// Small turns are free in the first game. Above 1/8 the cost grows up to a turn of 1/4, which
	// takes about 0.13 s.
	const fix turn = F1_0 - course_dot;
	if (turn > 0x2000)
		o.lifeleft -= fixmul(std::min(turn, 0x4000) << 4, HOMING_TURN_COST);
#endif // VK_GAME == 2
	if (w.render_type == 2)
		homing_missile_turn_towards_velocity(o, temp_vec);
}

} // namespace

// Chooses the targets of a weapon just fired. Without rivals, a player's shot looks only for
// robots and a robot's only for players; between rival players, both ships and robots are fair
// targets for a player.
imobjptridx_t call_find_homing_object_complete(const vms_vector &curpos, const object &tracker)
{
	int t1, t2 = -1;
	if (!(Game_mode & GM_NETWORK) || (Game_mode & GM_MULTI_COOP))
	{
		if (tracker.ctype.laser_info.parent_type == OBJ_PLAYER)
			t1 = OBJ_ROBOT;
		else
			t1 = OBJ_PLAYER;
	}
	else if (tracker.ctype.laser_info.parent_type == OBJ_PLAYER)
	{
		t1 = OBJ_PLAYER;
		t2 = OBJ_ROBOT;
	}
	else
	{
		t1 = OBJ_PLAYER;
		t2 = cheats.robotskillrobots ? OBJ_ROBOT : -1;
	}
	return find_homing_object_complete(curpos, tracker, t1, t2);
}

// One frame of one weapon. Expired, stray and stalled weapons go first, then come homing and the
// speed limit, which is last because homing changes the velocity.
void Laser_do_weapon_sequence(vmobjptridx_t obj)
{
	object &o = *obj;
	// Weapons that must go are marked dead and leave at the next frame's
	// start, so that no handle to them dies within this frame. An expired
	// weapon's area blast comes from the pool's lifetime step that follows,
	// once.
	if (o.lifeleft < 0)
	{
		o.flags |= OF_SHOULD_BE_DEAD;
		return;
	}
	const weapon_info &w = info(o.id);
#if VK_GAME == 2
	if (o.id == OMEGA_ID)
	{
		// A blob whose shooter is gone has nothing to be measured against and simply lives out its
		// time.
		const object *const parent = living_parent(o);
		if (parent && vm_vec_dist_quick(parent->pos, o.pos) > MAX_OMEGA_DIST)
		{
			o.flags |= OF_SHOULD_BE_DEAD;
			return;
		}
	}
#endif // VK_GAME == 2
	const fix max_speed = weapon_speed(w);
	// A weapon that has almost stopped, below 2 units, is removed. Flares are exempt because they
	// stick to walls, and so are weapons whose speed is 0 by design. The signature spreads the
	// check so that each weapon is tested on every fourth tick.
	if (((static_cast<unsigned>(d_tick_count) ^ o.signature) & 3) == 0 && o.id != FLARE_ID && max_speed > 0 && vm_vec_mag_quick(o.mtype.phys_info.velocity) < 2 * F1_0)
	{
		o.flags |= OF_SHOULD_BE_DEAD;
		return;
	}
	if (o.id == FUSION_ID)
	{
		// Fusion shots are put back to full speed each frame, whatever slowed them.
		vm_vec_normalize_quick(o.mtype.phys_info.velocity);
		vm_vec_scale(o.mtype.phys_info.velocity, max_speed);
	}
	bool steering = w.homing_flag != 0;
#if VK_GAME == 2
	// A missile being guided follows its player, and homing would pull against that.
	if (steering && is_any_guided_missile(o))
		steering = false;
#endif // VK_GAME == 2
	// For the first eighth of a second the weapon flies straight, which lets it clear the ship and
	// lets smart children bounce off the walls near the blast.
	if (steering && o.ctype.laser_info.creation_time + HOMING_START_DELAY < GameTime64)
	{
#if VK_GAME == 2
		if (is_smart_child(o.id) || o.id == EARTHSHAKER_MEGA_ID)
#else
		if (o.id == PLAYER_SMART_HOMING_ID || o.id == ROBOT_SMART_HOMING_ID)
#endif // VK_GAME == 2
			o.mtype.phys_info.flags &= ~PF_BOUNCE;
		if (d_homer_tick_step)
		{
			fix dot = F1_0;
			const objnum_t goal = track_track_goal(o.ctype.laser_info.track_goal, o, dot, d_homer_tick_count);
			if (goal != object_none)
			{
				// The shortest distance among all missiles after the local player is kept. A
				// negative value means that none has been seen yet on this tick.
				if (ConsoleObject && &obj_at(goal) == ConsoleObject)
				{
					fix &hd = ConsoleObject->ctype.player_info.homing_object_dist;
					const fix dist = vm_vec_dist_quick(o.pos, ConsoleObject->pos);
					if (dist < hd || hd < 0)
						hd = dist;
				}
				steer(o, goal, dot);
			}
		}
	}
#if VK_GAME == 2
	if (max_speed)
#else
	if (max_speed && w.thrust)
#endif // VK_GAME == 2
	{
		// Scaling both sides alike keeps the course: 150 against a limit of 120 is multiplied by
		// 0.8.
		const fix speed = vm_vec_mag_quick(o.mtype.phys_info.velocity);
		if (speed > max_speed)
			vm_vec_scale(o.mtype.phys_info.velocity, fixdiv(max_speed, speed));
	}
}

// Smart weapons.

namespace
{

// Gathers the targets in range and in sight, then throws out the children, each at a target picked
// by chance. With no target they fly off in random directions.
void create_smart_children(vmobjptridx_t objp, unsigned num_smart_children, int parent_type, objnum_t parent_num)
{
	object &o = *objp;
	weapon_id_type blob_id;
	if (o.type == OBJ_WEAPON)
		blob_id = info(o.id).children;
	else
		blob_id = ROBOT_SMART_HOMING_ID;
#if VK_GAME == 1
	if (o.type == OBJ_WEAPON)
		blob_id = parent_type == OBJ_PLAYER ? PLAYER_SMART_HOMING_ID : (N_weapon_types >= 29 ? ROBOT_SMART_HOMING_ID : PLAYER_SMART_HOMING_ID);
#endif // VK_GAME == 1
	if (blob_id >= MAX_WEAPON_TYPES)
		return;
	// A fixed seed gives every machine the same random numbers, so that the children fly alike on
	// all of them.
	if (Game_mode & GM_NETWORK)
		d_srand(8321);
	std::array<objnum_t, MAX_OBJDISTS> objlist;
	unsigned numobjs = 0;
	const object *const shooter = parent_num < MAX_OBJECTS ? &obj_at(parent_num) : nullptr;
	const unsigned count = Objects.get_count();
	// The list holds 30 targets at most, and the lowest slots are taken first when there are more.
	for (objnum_t i = 0; i < count && numobjs < MAX_OBJDISTS; ++i)
	{
		const object &c = obj_at(i);
		if (i == parent_num)
			continue;
		if (c.type == OBJ_ROBOT)
		{
			// Children of a robot go for players only.
			if (robot_cloaked(c) || parent_type == OBJ_ROBOT)
				continue;
			if (parent_type == OBJ_PLAYER && robot_companion(c))
				continue;
		}
		else if (c.type == OBJ_PLAYER)
		{
			if (player_cloaked(c))
				continue;
			if (parent_type == OBJ_PLAYER && (Game_mode & GM_MULTI_COOP))
				continue;
			if (is_team_game() && shooter && parent_type == OBJ_PLAYER && same_team(c, *shooter))
				continue;
		}
		else
			continue;
		if (vm_vec_dist2(o.pos, c.pos) >= static_cast<fix64>(MAX_SMART_DISTANCE) * MAX_SMART_DISTANCE)
			continue;
		if (object_to_object_visibility(o, c, FVI_SEE_THROUGH_WALLS))
			objlist[numobjs++] = i;
	}
	int last_sel = -1;
	for (unsigned n = 0; n < num_smart_children; ++n)
	{
		objnum_t target = object_none;
		vms_vector dir;
		if (numobjs == 0)
			make_random_vector(dir);
		else
		{
			int sel;
			// A single target gets all the children. With more, a draw equal to the last one is
			// repeated, so two children in a row do not share a target; with at least two choices
			// the loop comes to an end. A draw of 16384 among 4 targets picks number 2.
			if (numobjs == 1)
				sel = 0;
			else
				do
					sel = static_cast<int>(numobjs * static_cast<unsigned>(d_rand()) / 32768);
				while (sel == last_sel);
			last_sel = sel;
			target = objlist[static_cast<unsigned>(sel)];
			vm_vec_sub(dir, obj_at(target).pos, o.pos);
			vm_vec_normalize_quick(dir);
			// A quarter of random direction spreads out children that share a target.
			vms_vector r;
			make_random_vector(r);
			vm_vec_scale_add2(dir, r, F1_0 / 4);
			vm_vec_normalize_quick(dir);
		}
		// Only the last child makes a sound. Its goal is written afterwards because
		// Laser_create_new resets it.
		const imobjptridx_t child = Laser_create_new(dir, o.pos, o.segnum, objp, blob_id, n == num_smart_children - 1);
		if (child != object_none)
			static_cast<object *>(child)->ctype.laser_info.track_goal = target;
	}
}

} // namespace

// Children belong to the weapon's recorded shooter, so that they spare that shooter and count as
// theirs. Weapons without children return at once.
void create_weapon_smart_children(vmobjptridx_t objp)
{
	object &o = *objp;
	const weapon_info &w = info(o.id);
#if VK_GAME == 2
	if (w.children == weapon_id_type::unspecified)
		return;
	if (o.id == EARTHSHAKER_ID)
		blast_nearby_glass(o, w.strength[static_cast<std::size_t>(Difficulty_level)]);
#else
	(void)w;
	if (o.id != SMART_ID)
		return;
#endif // VK_GAME == 2
	create_smart_children(objp, NUM_SMART_CHILDREN, o.ctype.laser_info.parent_type, o.ctype.laser_info.parent_num);
}

void create_robot_smart_children(vmobjptridx_t objp, unsigned num_smart_children)
{
	// The robot is passed as its own shooter, which also keeps it off the list of targets.
	create_smart_children(objp, num_smart_children, OBJ_ROBOT, objp.get_unchecked_index());
}

#if VK_GAME == 2
namespace
{

bool immediate_detonate_smart_mine(const object &mine, objnum_t minenum, const object &target, objnum_t targetnum)
{
	// A target in the mine's own segment needs no trace. For others the trace is made on one tick
	// in four, chosen by both object numbers, so that many mines and ships do not all trace at
	// once.
	if (mine.segnum == target.segnum)
		return true;
	if ((d_tick_count & 3) != ((minenum + targetnum) & 3))
		return false;
	const std::array<objnum_t, 1> ignore{minenum};
	fvi_query fq{&mine.pos, &target.pos, mine.segnum, minenum, 0, {ignore.data(), ignore.data() + 1}, 0};
	fvi_info hit{};
	return find_vector_intersection(fq, hit) != FVI_HIT_WALL;
}

void check_smart_mine(object &mine, objnum_t minenum)
{
	Super_mines_yes = 1;
	// The mine is not armed during its first 2 s, which gives the one who dropped it time to get
	// away.
	if (mine.lifeleft + 2 * F1_0 >= info(SUPERPROX_ID).lifetime)
		return;
	const objnum_t parent = mine.ctype.laser_info.parent_num;
	const unsigned count = Objects.get_count();
	for (objnum_t j = 0; j < count; ++j)
	{
		const object &t = obj_at(j);
		if ((t.type != OBJ_ROBOT && t.type != OBJ_PLAYER) || j == parent)
			continue;
		const fix64 d2 = vm_vec_dist2(mine.pos, t.pos);
		constexpr fix64 r2 = static_cast<fix64>(20 * F1_0) * (20 * F1_0);
		if (d2 > r2 || d2 - static_cast<fix64>(t.size) * t.size >= r2)
			continue;
		if (immediate_detonate_smart_mine(mine, minenum, t, j))
		{
			// The mine is not blown up here: with its life almost gone it expires by itself, and
			// the blast comes from the usual lifetime step.
			mine.lifeleft = 1;
			return;
		}
	}
}

} // namespace

void process_super_mines_frame()
{
	const unsigned count = Objects.get_count();
	unsigned start = 0, step = 1;
	// If the last scan met a mine, all slots are looked at. Otherwise one slot in eight is tested,
	// a different set on each tick, so a new mine is noticed within eight ticks at little cost.
	if (Super_mines_yes)
		Super_mines_yes = 0;
	else
	{
		start = static_cast<unsigned>(d_tick_count & 7);
		step = 8;
	}
	for (unsigned i = start; i < count; i += step)
	{
		object &o = obj_at(static_cast<objnum_t>(i));
		if (o.type == OBJ_WEAPON && o.id == SUPERPROX_ID)
			check_smart_mine(o, static_cast<objnum_t>(i));
	}
}

void smega_rock_stuff()
{
	// Old entries are cleared first. As free entries are 0, the smallest value is then a free one
	// if there is any, and the oldest shock otherwise.
	for (auto &t : Smega_detonate_times)
		if (t && t + 2 * F1_0 < GameTime64)
			t = 0;
	auto oldest = std::min_element(Smega_detonate_times.begin(), Smega_detonate_times.end());
	*oldest = GameTime64;
}

namespace
{

void start_seismic_sound()
{
	Seismic_sound_playing = true;
	Next_seismic_sound_time = GameTime64 + d_rand() / 2;
	digi_play_sample_looping(251, F1_0, -1, -1);
}

// Kicks to the local ship's turn (and, with the guide robot, to its).
void seismic_kick(int f)
{
	// The kicks come once a tick rather than once a frame, so the shaking does not grow with the
	// frame rate.
	if (!d_tick_step || !ConsoleObject)
		return;
	// With f held between 1 and 16 the factor stays positive, from 43008 down to 12288.
	const fix amplitude = (22 - f) * 2048;
	const fix kx = fixmul(d_rand() - 0x4000, amplitude);
	const fix kz = fixmul(d_rand() - 0x4000, amplitude);
	ConsoleObject->mtype.phys_info.rotvel.x += kx;
	ConsoleObject->mtype.phys_info.rotvel.z += kz;
	Seismic_tremor_magnitude += kx;
}

void rock_the_mine_frame()
{
	for (auto &t : Smega_detonate_times)
	{
		if (!t)
			continue;
		if (!Seismic_sound_playing)
			start_seismic_sound();
		// Both times are cut to 32 bits before the subtraction, which still gives the right
		// difference when the lower half has wrapped in between.
		const fix delta = static_cast<fix>(static_cast<uint32_t>(GameTime64) - static_cast<uint32_t>(t));
		if (delta >= 2 * F1_0)
		{
			t = 0;
			continue;
		}
		const fix r = (static_cast<fix>(t + 2 * F1_0 - GameTime64)) / 2;
		// The shock fades over its 2 s: it starts at 16, is 8 after one second and ends at 1.
		// Several shocks at once add up in the volume.
		const int f = std::clamp(r / 4096, 1, 16);
		Seismic_tremor_volume += f;
		seismic_kick(f);
	}
}

// A running disturbance from its start to its stored end; its strength
// rises to the middle and falls again.
void seismic_disturbance_frame()
{
	// A level without a frequency or a duration has no tremors of its own.
	if (!Level_shake_frequency || Level_shake_duration < 1)
		return;
	const bool running = Seismic_disturbance_end_time && Seismic_disturbance_end_time >= GameTime64;
	if (!running)
	{
		// A longer frame makes a start more likely, so the average gap does not depend on the
		// frame rate. With a frequency of 30 s and 60 frames a second, about one frame in 1800
		// starts a tremor.
		if (2 * fixmul(d_rand(), Level_shake_frequency) >= FrameTime)
			return;
		Seismic_disturbance_end_time = GameTime64 + Level_shake_duration;
		if (!Seismic_sound_playing)
			start_seismic_sound();
		if (Game_mode & GM_NETWORK)
			multi_send_seismic(Level_shake_duration);
	}
	const fix64 left = Seismic_disturbance_end_time - GameTime64;
	const fix64 from_middle = left - Level_shake_duration / 2;
	// The strength grows with the distance from the nearer end, up to 16. A tremor of 4 s starts
	// at 1, is full after 1 s, stays there to the third second and then fades.
	const int f = std::clamp(static_cast<int>((Level_shake_duration / 2 - std::llabs(from_middle)) >> 12), 1, 16);
	Seismic_tremor_volume += f;
	seismic_kick(f);
}

} // namespace

// Adds up this frame's shaking from both sources, then adjusts the rumble. The totals must be
// cleared before the two calls, which only add to them.
void do_seismic_stuff()
{
	const int stv_save = Seismic_tremor_volume;
	Seismic_tremor_magnitude = 0;
	Seismic_tremor_volume = 0;
	rock_the_mine_frame();
	seismic_disturbance_frame();
	// The volume of the last frame decides: if there was none, the sound has just been started or
	// is not playing, and there is nothing to change or stop.
	if (!stv_save)
		return;
	if (Seismic_tremor_volume == 0)
	{
		digi_stop_looping_sound();
		Seismic_sound_playing = false;
	}
	else if (GameTime64 > Next_seismic_sound_time)
	{
		// A strength of 16 gives half volume and 32 or more gives full.
		digi_change_looping_volume(std::min(Seismic_tremor_volume * 2048, F1_0));
		// The next change follows in 1/8 to 1/4 s, so that the rumble wavers irregularly.
		Next_seismic_sound_time = GameTime64 + d_rand() / 4 + 0x2000;
	}
}

void init_smega_detonates()
{
	Smega_detonate_times = {};
}

void init_seismic_disturbances()
{
	Seismic_disturbance_end_time = 0;
}
#endif // VK_GAME == 2

} // namespace vks
