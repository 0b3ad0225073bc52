/*
 * Robot AI: the records and tables, awareness and the noise queue, the
 * frame driver, movement, turning, joint animation and the death roll.
 */
#include "ai.h"

#include "args.h"
#include "cheats.h"
#include "collide.h"
#include "console.h"
#include "controls.h"
#include "kconfig.h"
#include "digi.h"
#if VK_GAME == 2
#include "escort.h"
#include "thief.h"
#endif // VK_GAME == 2
#include "fireball.h"
#include "frametime.h"
#include "fvi.h"
#include "game.h"
#include "gameseg.h"
#include "gameseq.h"
#include "gametime.h"
#include "interp.h"
#include "laser.h"
#include "multi.h"
#include "physics.h"
#include "piggy.h"
#include "player.h"
#include "polyobj.h"
#include "wall.h"
#include "weapon.h"
#include "fuelcen.h"
#include "segment.h"

#include <algorithm>
#include <cstdlib>

namespace vks
{

// Maps an AI goal state, masked to 0-7, to the joint animation state that do_silly_animation looks
// up. Several goals share one animation: 0, 1 and 7 give 0, while 2 and 3 give 1. All eight
// entries are needed because the mask lets each of those numbers through.
const std::array<int8_t, 8> Renfold_xlate = {{0, 0, 1, 1, 4, 2, 3, 0}};

namespace
{
using row = std::array<int8_t, 7>;
} // namespace

// Picks a robot's next goal state. ai_frame indexes it by awareness type less one, then the
// current state, then the goal state, so the rows depend on the numeric order of those constants.
// Example: a robot fired nearby (block 0) with current state 4 and goal 4 gives 3. In the last
// block goals 1-6 all give 4, whatever the current state.
const std::array<std::array<std::array<int8_t, 7>, 7>, 4> Ai_transition_table = {{
    // Another robot fired nearby.
    {{row{7, 3, 3, 3, 4, 5, 6}, row{7, 3, 3, 3, 4, 5, 6}, row{7, 3, 3, 3, 4, 5, 6}, row{7, 3, 3, 3, 4, 5, 6}, row{7, 1, 3, 3, 3, 5, 6}, row{7, 5, 5, 5, 4, 5, 6}, row{7, 3, 3, 3, 4, 5, 5}}},
    // A weapon struck a wall.
    {{row{7, 3, 3, 3, 4, 5, 6}, row{7, 3, 3, 3, 4, 5, 6}, row{7, 3, 3, 3, 4, 5, 6}, row{7, 3, 3, 3, 4, 5, 6}, row{7, 3, 3, 3, 3, 4, 4}, row{7, 1, 3, 3, 3, 5, 6}, row{7, 3, 3, 3, 4, 5, 5}}},
    // The player bumped into something.
    {{row{7, 3, 3, 3, 4, 5, 6}, row{7, 3, 3, 3, 4, 5, 6}, row{7, 3, 3, 3, 4, 5, 6}, row{7, 3, 3, 3, 4, 5, 6}, row{7, 4, 4, 4, 3, 4, 4}, row{7, 1, 3, 3, 3, 5, 6}, row{7, 3, 3, 3, 4, 5, 5}}},
    // A weapon struck the robot: it flinches.
    {{row{7, 4, 4, 4, 4, 4, 4}, row{7, 4, 4, 4, 4, 4, 4}, row{7, 4, 4, 4, 4, 4, 4}, row{7, 4, 4, 4, 4, 4, 4}, row{7, 4, 4, 4, 4, 4, 4}, row{7, 4, 4, 4, 4, 4, 4}, row{7, 4, 4, 4, 4, 4, 4}}},
}};

// Grows by ones to at most 100 as create_awareness_event reports noise, and starts each level at
// 0. It widens the robots' view, lengthens their paths to the player and, above 70, sends game-2
// robots out looking.
int Overall_agitation;
// Where the robot being processed thinks its target is. ai_frame rewrites it for each robot (the
// ship, a cloak guess, a missile camera or another robot), so a value read outside that robot's
// frame may belong to the robot handled last.
vms_vector Believed_player_pos;
segnum_t Believed_player_seg = segment_none;
fix64 Boss_hit_time;
int8_t Boss_hit_this_frame;
fix64 Boss_cloak_start_time;
#if VK_GAME == 2
const std::array<uint8_t, 13> super_boss_gate_type_list{{0, 1, 8, 9, 10, 11, 12, 15, 16, 18, 19, 20, 22}};
#endif // VK_GAME == 2
// Guesses of where a cloaked player is. A robot uses the slot of its object number & 7, so robots
// 3 and 11 share one guess, and the table needs at least eight slots.
std::array<ai_cloak_info, MAX_AI_CLOAK_INFO> Ai_cloak_info;
vms_vector Last_fired_upon_player_pos;
// Computed once by init_ai_frame, not per robot. Below 40 units it lets game-2 robots go on
// shooting at the last place they fired at, without seeing the player.
fix Dist_to_last_fired_upon_player_pos;
std::array<awareness_event, MAX_AWARENESS_EVENTS> Awareness_events;
unsigned Num_awareness_events;
objnum_t Ai_last_missile_camera = object_none;
// Set by ai_move_relative_to_player when a robot dodges. Callers clear it before the move, pass it
// to send_position as the force flag and clear it again, so that one robot's dodge does not force
// an update for the next.
int ai_evaded;
fvi_info Hit_data;
int Hit_type;
// End of the latest sight ray, written by player_is_visible_from_object. The homing branch of
// ai_do_actual_firing_stuff reads it, so the sight test must have run for the same robot first.
vms_vector Hit_pos;

namespace
{

objnum_t objnum_of(const object &o)
{
	// Works by pointer distance, so o must be an element of Objects itself; a copy would give a
	// meaningless number.
	return static_cast<objnum_t>(&o - Objects.data());
}

bool network_without_robots()
{
	return (Game_mode & GM_NETWORK) && !(Game_mode & GM_MULTI_ROBOTS);
}

// The speed cap: a quarter of the speed off once per call.
void cap_speed(object &o, fix max_speed)
{
	vms_vector &v = o.mtype.phys_info.velocity;
	// The cut is gradual, so speed can stand above the cap for some calls: 100 against a cap of 50
	// goes to 75, then 56, then 42.
	if (vm_vec_mag_quick(v) > max_speed)
	{
		v.x = v.x * 3 / 4;
		v.y = v.y * 3 / 4;
		v.z = v.z * 3 / 4;
	}
}

// The sideways direction of a robot's dodging and circling, changing about
// once a second and different between robots.
unsigned sideways_choice(objnum_t n)
{
	// The shifted tick count steps every 32 ticks, and the exclusive-or gives neighbouring slots
	// different directions. At tick 0 robot 1 gets 1 and robot 2 gets 2; at tick 32 robot 1 gets
	// (35 >> 5) ^ 1 = 0.
	return ((static_cast<unsigned>(d_tick_count + 3 * n) >> 5) & 3) ^ (n & 3);
}

} // namespace

const robot_info &robot_info_of(const object &o)
{
	return Robot_info.at(o.id);
}

// In game 2 gun 0 fires the second weapon when the type has one (255 means none), and the other
// guns fire the first. Game 1 ignores the gun number.
weapon_id_type get_robot_weapon(const robot_info &ri, unsigned gun)
{
#if VK_GAME == 2
	if (gun == 0 && static_cast<uint8_t>(ri.weapon_type2) != 255)
		return ri.weapon_type2;
#else
	(void)gun;
#endif // VK_GAME == 2
	return ri.weapon_type;
}

// Gives the mode a robot starts in. Behaviours without a case of their own, station and still
// among them, start standing still and are set moving later by ai_frame.
ai_mode ai_behavior_to_mode(ai_behavior behavior)
{
	switch (behavior)
	{
	case ai_behavior::AIB_NORMAL:
		return ai_mode::AIM_CHASE_OBJECT;
#if VK_GAME == 1
	case ai_behavior::AIB_HIDE:
		return ai_mode::AIM_HIDE;
	case ai_behavior::AIB_RUN_FROM:
		return ai_mode::AIM_RUN_FROM_OBJECT;
	case ai_behavior::AIB_FOLLOW_PATH:
		return ai_mode::AIM_FOLLOW_PATH;
#else
	case ai_behavior::AIB_BEHIND:
		return ai_mode::AIM_BEHIND;
	case ai_behavior::AIB_RUN_FROM:
		return ai_mode::AIM_RUN_FROM_OBJECT;
	case ai_behavior::AIB_FOLLOW:
		return ai_mode::AIM_FOLLOW_PATH;
#endif // VK_GAME == 1
	default:
		return ai_mode::AIM_STILL;
	}
}

// A weapon is ready once its timer has run down to zero or below; ai_frame lets the timers go
// negative so that the time spent waiting can be read from them too.
bool ready_to_fire_any_weapon(const robot_info &ri, const ai_local &ail)
{
	if (ail.next_fire <= 0)
		return true;
#if VK_GAME == 2
	if (static_cast<uint8_t>(ri.weapon_type2) != 255 && ail.next_fire2 <= 0)
		return true;
#else
	(void)ri;
#endif // VK_GAME == 2
	return false;
}

// Rebuilds a robot's AI record for the given behaviour: the local part is wiped, mode and
// behaviour are chosen, then game-2 robot types override them. The path length becomes 0, so a
// path the robot was on is forgotten. hide_segment is used only by behaviours that have a home.
void init_ai_object(object &obj, ai_behavior behavior, segnum_t hide_segment)
{
	ai_static &aip = obj.ctype.ai_info;
	ai_local &ail = aip.ail;
	ail = {};
	// The switch further down tests the behaviour as the caller gave it, not the one stored in the
	// record. A thief turned into a sniper here therefore does not take the hide segment unless it
	// came in with a behaviour that does.
	const ai_behavior passed = behavior;
	if (static_cast<uint8_t>(behavior) == 0)
	{
		aip.behavior = static_cast<uint8_t>(ai_behavior::AIB_NORMAL);
		ail.mode = ai_mode::AIM_CHASE_OBJECT;
	}
	else
	{
		aip.behavior = static_cast<uint8_t>(behavior);
		ail.mode = ai_behavior_to_mode(behavior);
	}
	ail.previous_visibility = 0;
#if VK_GAME == 2
	if (obj.id < Robot_info.size())
	{
		const robot_info &ri = Robot_info[obj.id];
		// These tests run in order and later ones win: a type with attack_type set ends up normal
		// and chasing even if it is also a thief or companion.
		if (ri.companion)
		{
			ail.mode = ai_mode::AIM_GOTO_PLAYER;
			Escort_kill_object = object_none;
		}
		if (ri.thief)
		{
			ail.mode = ai_mode::AIM_THIEF_WAIT;
			aip.behavior = static_cast<uint8_t>(ai_behavior::AIB_SNIPE);
		}
		if (ri.attack_type)
		{
			aip.behavior = static_cast<uint8_t>(ai_behavior::AIB_NORMAL);
			ail.mode = ai_mode::AIM_CHASE_OBJECT;
		}
	}
#endif // VK_GAME == 2
	obj.mtype.phys_info.velocity = {};
	ail.player_awareness_time = 0;
	ail.player_awareness_type = player_awareness_type_t::PA_NONE;
	aip.flags = {};
	aip.flags[AI_FLAG_STATE_GOAL] = AI_STATE_SEARCH;
	aip.flags[AI_FLAG_STATE_NOW] = AI_STATE_IDLE;
	// Stamping the times with the present keeps a fresh robot from playing its sight and attack
	// sounds at once, and from counting as one that has not seen the player for eight seconds.
	ail.time_player_seen = GameTime64;
	ail.time_player_sound_attacked = GameTime64;
	ail.next_misc_sound_time = GameTime64;
	aip.path_length = 0;
	// Only the behaviours that keep a home take the segment passed in; the
	// others keep the hide segment and path place they had.
	switch (passed)
	{
#if VK_GAME == 1
	case ai_behavior::AIB_HIDE:
	case ai_behavior::AIB_FOLLOW_PATH:
#else
	case ai_behavior::AIB_SNIPE:
	case ai_behavior::AIB_FOLLOW:
#endif // VK_GAME == 1
	case ai_behavior::AIB_RUN_FROM:
	case ai_behavior::AIB_STATION:
		aip.hide_segment = hide_segment;
		ail.goal_segment = hide_segment;
		aip.cur_path_index = 0;
		aip.hide_index = -1;
		break;
	default:
		break;
	}
	aip.flags[AI_FLAG_SKIP_FRAMES] = 0;
#if VK_GAME == 2
	aip.flags[AI_FLAG_BOSS_CLOAKED] = obj.id < Robot_info.size() && Robot_info[obj.id].cloak_type == 1 ? 1 : 0;
#endif // VK_GAME == 2
	aip.dying_sound_playing = 0;
	obj.mtype.phys_info.flags |= PF_TURNROLL | PF_BOUNCE;
	aip.flags[AI_FLAG_CONTROLLER] = -1;
	aip.dying_start_time = 0;
	aip.danger_laser_num = object_none;
	aip.danger_laser_signature = 0;
}

// Restarts all robots under AI control from the behaviour and hide segment already in their
// records, then the boss state. In game 2 the cloak guesses and the guide robot follow.
void init_ai_objects()
{
	// Gives back the whole pool of path points. That holds together because init_ai_object then
	// sets each of these robots' path length to 0, so they do not go on reading points that may be
	// handed out again.
	Point_segs_free_ptr = 0;
	for (object &o : Objects)
		if (o.type == OBJ_ROBOT && o.control_type == CT_AI)
			init_ai_object(o, static_cast<ai_behavior>(o.ctype.ai_info.behavior), o.ctype.ai_info.hide_segment);
	Boss_dying_sound_playing = 0;
	Boss_dying = 0;
	init_boss_for_level();
#if VK_GAME == 2
	ai_do_cloak_stuff();
	init_buddy_for_level();
#endif // VK_GAME == 2
}

void init_robots_for_level()
{
	Overall_agitation = 0;
#if VK_GAME == 2
	Ai_last_missile_camera = object_none;
	Buddy_allowed_to_talk = 0;
	Buddy_objnum = object_none;
	Boss_dying_start_time = 0;
	Final_boss_is_dead = 0;
#endif // VK_GAME == 2
}

// Tells the robots where the ship really is: all cloak guesses and the believed position are set
// to it. Called whenever the cloak does not hide the player or a collision gives the ship away.
// Without a ship nothing changes.
void ai_do_cloak_stuff()
{
	const object *ship = ConsoleObject;
	if (!ship)
		return;
	init_ai_for_ship();
	Believed_player_pos = ship->pos;
#if VK_GAME == 2
	Believed_player_seg = ship->segnum;
#endif // VK_GAME == 2
}

// Besides the positions, the slot times restart. That delays both the drift of the guess in
// compute_vis_and_vec and the hesitation to shoot at a cloaked player in ai_fire_laser_at_player.
void init_ai_for_ship()
{
	const object *ship = ConsoleObject;
	if (!ship)
		return;
	for (ai_cloak_info &c : Ai_cloak_info)
	{
		c.last_time = GameTime64;
#if VK_GAME == 2
		c.last_segment = ship->segnum;
#endif // VK_GAME == 2
		c.last_position = ship->pos;
	}
}

void ai_init_boss_for_ship()
{
#if VK_GAME == 2
	// Ten seconds before time zero, so that even at the very start of a game the last hit lies in
	// the past.
	Boss_hit_time = -F1_0 * 10;
#endif // VK_GAME == 2
}

// Prepares the values the robots of a frame share. A cloak hides the ship only while the headlight
// is off and, in game 2, no charged afterburner is burning; otherwise the true position is passed
// on.
void init_ai_frame()
{
	// Taken before the refresh below, so it measures from the believed position as it was left
	// earlier.
	Dist_to_last_fired_upon_player_pos = vm_vec_dist_quick(Last_fired_upon_player_pos, Believed_player_pos);
	const object *ship = ConsoleObject;
	if (!ship)
		return;
	const uint32_t flags = ship->ctype.player_info.powerup_flags;
#if VK_GAME == 2
	if (!(flags & PLAYER_FLAGS_CLOAKED) || (flags & PLAYER_FLAGS_HEADLIGHT_ON) || ((flags & PLAYER_FLAGS_AFTERBURNER) && Afterburner_charge && Controls.state.afterburner))
		ai_do_cloak_stuff();
#else
	if (!(flags & PLAYER_FLAGS_CLOAKED) || (flags & PLAYER_FLAGS_HEADLIGHT_ON))
		ai_do_cloak_stuff();
#endif // VK_GAME == 2
}

// Queues a noise for set_player_awareness_all, which spreads it to robots nearby, and may raise
// the agitation. When the queue is full the event is dropped, but it can still agitate.
void create_awareness_event(const object &objp, player_awareness_type_t type)
{
#if VK_GAME == 2
	if (network_without_robots())
		return;
#endif // VK_GAME == 2
	// These collisions betray the ship's true position even under a cloak. A robot firing does
	// not, or robots shooting at a guess would uncloak the player for each other.
	if (type == player_awareness_type_t::PA_WEAPON_WALL_COLLISION || type == player_awareness_type_t::PA_PLAYER_COLLISION || type == player_awareness_type_t::PA_WEAPON_ROBOT_COLLISION)
		ai_do_cloak_stuff();
	if (Num_awareness_events < MAX_AWARENESS_EVENTS)
	{
		// Keeps rapid vulcan hits from flooding the queue: with d_rand() running to 0x7fff about
		// one in ten passes. The return also skips the agitation step below.
		if ((type == player_awareness_type_t::PA_WEAPON_WALL_COLLISION || type == player_awareness_type_t::PA_WEAPON_ROBOT_COLLISION) && objp.type == OBJ_WEAPON && objp.id == VULCAN_ID)
			if (d_rand() > 3276)
				return;
		Awareness_events[Num_awareness_events++] = {objp.segnum, type, objp.pos};
	}
	// Stronger events agitate more often. With d_rand() at most 0x7fff, type 1 reaches 5 * 32767 =
	// 163835, just short of 0x27fff (163839), and never counts; type 4 counts when d_rand() is
	// above 20479, roughly three times in eight.
	if (d_rand() * (static_cast<int>(type) + 4) > 0x27fff)
		Overall_agitation = std::min(Overall_agitation + 1, 100);
}

namespace
{

using awareness_array = std::array<player_awareness_type_t, MAX_SEGMENTS>;

// Marks a segment and its neighbours with an event's type, keeping the stronger type where events
// overlap. Segments may be visited more than once; the depth limit alone ends the recursion.
void pae_aux(awareness_array &awareness, segnum_t segnum, player_awareness_type_t type, int depth)
{
	player_awareness_type_t &a = awareness.at(segnum);
	if (a < type)
		a = type;
	// The segment is marked before this test. Starting from depth 1, marks therefore reach
	// segments up to three sides away from the event.
	if (depth > 3)
		return;
	// Only the segment of the hit keeps the strongest type, the one that makes a robot flinch.
	// Neighbours get the next weaker one.
	const player_awareness_type_t next = type == player_awareness_type_t::PA_WEAPON_ROBOT_COLLISION ? player_awareness_type_t::PA_PLAYER_COLLISION : type;
	for (const segnum_t child : segment_at(segnum).children)
		if (IS_CHILD(child))
			pae_aux(awareness, child, next, depth + 1);
}

// Turns the queued noises into a level per segment, empties the queue and then alerts the robots
// by the segment they are in.
void set_player_awareness_all()
{
	if (network_without_robots())
		return;
	// Static to keep an array of MAX_SEGMENTS entries off the stack; it is refilled on each call,
	// so nothing carries over.
	static awareness_array awareness;
	awareness.fill(player_awareness_type_t::PA_NONE);
	for (unsigned i = 0; i < Num_awareness_events; ++i)
		pae_aux(awareness, Awareness_events[i].segnum, Awareness_events[i].type, 1);
	Num_awareness_events = 0;
	for (object &o : Objects)
	{
		if (o.type == OBJ_NONE || o.control_type != CT_AI || o.segnum >= awareness.size())
			continue;
		ai_local &ail = o.ctype.ai_info.ail;
		// Awareness is only ever raised here. A noise of equal or lower type leaves both the type
		// and its remaining time alone.
		if (awareness[o.segnum] > ail.player_awareness_type)
		{
			if (ail.player_awareness_type == player_awareness_type_t::PA_NONE)
				con_printf(CON_VERBOSE, "Robot %u hears the player", static_cast<unsigned>(&o - Objects.data()));
			ail.player_awareness_type = awareness[o.segnum];
			ail.player_awareness_time = F1_0 * 3;
		}
	}
}

} // namespace

// Work done once per frame for all robots together: spreading the noises and, in game 2, letting
// go of the missile camera and running the death roll of bosses.
void do_ai_frame_all()
{
	set_player_awareness_all();
#if VK_GAME == 2
	if (Ai_last_missile_camera != object_none)
	{
		const object &cam = *vcobjptr(Ai_last_missile_camera);
		// The camera is dropped on each 16th tick and also when its slot no longer holds a weapon.
		// The robots' camera marks go with it, so that ai_frame does not take an unrelated object
		// for the player.
		if ((d_tick_count % 16) == 0 || cam.type != OBJ_WEAPON)
		{
			Ai_last_missile_camera = object_none;
			for (object &o : Objects)
				if (o.type == OBJ_ROBOT)
					o.ctype.ai_info.flags[AI_FLAG_BITS] &= ~AI_BIT_CAMERA_WOKE;
		}
	}
	if (Boss_dying)
		for (unsigned i = 0; i < Objects.size(); ++i)
		{
			object &o = Objects.data()[i];
			if (o.type == OBJ_ROBOT && o.id < Robot_info.size() && Robot_info[o.id].boss_flag)
				do_boss_dying_frame(vmobjptridx(static_cast<objnum_t>(i)));
		}
#endif // VK_GAME == 2
}

// How being touched or shot changes a robot's plans. Game 1 clears the flag bits of hiding robots;
// game 2 may rouse a robot whose behaviour is to stand still.
void do_ai_robot_hit(vmobjptridx_t robot, player_awareness_type_t type)
{
	object &o = *robot;
	if (o.control_type != CT_AI)
		return;
	ai_static &aip = o.ctype.ai_info;
#if VK_GAME == 1
	if (aip.behavior == static_cast<uint8_t>(ai_behavior::AIB_HIDE) && (type == player_awareness_type_t::PA_PLAYER_COLLISION || type == player_awareness_type_t::PA_WEAPON_ROBOT_COLLISION))
		aip.flags[AI_FLAG_BITS] = 0;
#else
	if (aip.behavior != static_cast<uint8_t>(ai_behavior::AIB_STILL))
		return;
	if (type != player_awareness_type_t::PA_PLAYER_COLLISION && type != player_awareness_type_t::PA_WEAPON_ROBOT_COLLISION)
		return;
	// With d_rand() running from 0 to 0x7fff, one time in eight the robot goes for the player and
	// takes its present segment as its station; one time in four it wanders off along a path of 2
	// to 5; otherwise it stays.
	const int r = d_rand();
	if (r < 4096)
	{
		create_path_to_player(o, 10, 1);
		aip.hide_segment = o.segnum;
		aip.behavior = static_cast<uint8_t>(ai_behavior::AIB_STATION);
		aip.ail.mode = ai_mode::AIM_CHASE_OBJECT;
	}
	else if (r < 0x3000)
	{
		create_n_segment_path(o, d_rand() / 8192 + 2, segment_none);
		aip.ail.mode = ai_mode::AIM_FOLLOW_PATH;
	}
#endif // VK_GAME == 1
}

// Asks whether this machine may act for the robot now; level is the weight of the request and 0 is
// refused in a network game. Outside one the answer is yes. After a refusal callers must not move
// or turn the robot.
bool ai_multiplayer_awareness(vmobjptridx_t robot, int level)
{
	if (!(Game_mode & GM_NETWORK))
		return true;
	if (level == 0)
		return false;
	return multi_can_move_robot(robot, level);
}

// Marks the boss as dying and notes the time; the explosion comes later. Objects that are not boss
// robots are ignored.
void start_boss_death_sequence(vmobjptridx_t robot)
{
	const object &o = *robot;
	if (o.type != OBJ_ROBOT || o.id >= Robot_info.size() || !Robot_info[o.id].boss_flag)
		return;
	Boss_dying = 1;
	Boss_dying_start_time = GameTime64;
	con_printf(CON_VERBOSE, "Boss %hu starts its death roll", static_cast<unsigned short>(robot.get_unchecked_index()));
}

// In game 2 this only stamps the start time. A nonzero dying_start_time is what makes ai_frame
// play the roll and explode the robot at its end. Game 1 has no roll and blows the robot up after
// a quarter second.
void start_robot_death_sequence(vmobjptridx_t robot)
{
#if VK_GAME == 2
	ai_static &aip = robot->ctype.ai_info;
	con_printf(CON_VERBOSE, "Robot %u starts its death roll", static_cast<unsigned>(robot.get_unchecked_index()));
	aip.dying_start_time = GameTime64;
	aip.dying_sound_playing = 0;
	// ai_frame handles stunned frames before the death roll, so leftover ones would hold the roll
	// up.
	aip.flags[AI_FLAG_SKIP_FRAMES] = 0;
#else
	explode_object(robot, F1_0 / 4);
#endif // VK_GAME == 2
}

void make_random_vector(vms_vector &v)
{
	// Setting the lowest bit keeps x from being zero, so the vector always has a direction when it
	// is normalized.
	v.x = (d_rand() - 0x4000) | 1;
	v.y = d_rand() - 0x4000;
	v.z = d_rand() - 0x4000;
	vm_vec_normalize_quick(v);
}

// Casts a ray from pos_in to the believed player position. Returns 0 when something blocks it, 1
// when the line is clear but outside the robot's view, and 2 when the player is in view.
// vec_to_player must be a unit vector. The ray's result stays in Hit_type, Hit_data and Hit_pos.
int player_is_visible_from_object(object &obj, const vms_vector &pos_in, fix field_of_view, const vms_vector &vec_to_player)
{
	vms_vector pos = pos_in;
	segnum_t startseg = obj.segnum;
	if (obj.control_type == CT_AI)
		obj.ctype.ai_info.flags[AI_FLAG_BITS] &= ~AI_BIT_GUN_ELSEWHERE;
	// A gun can poke out of the robot's own segment. If the point lies in no segment, the ray
	// starts from the robot's centre and the robot is steered inwards. If it lies in another
	// segment, the robot is marked so that ai_fire_laser_at_player checks the way to the gun.
	if (pos != obj.pos)
	{
		const segnum_t s = find_point_seg(pos, obj.segnum);
		if (s == segment_none)
		{
			pos = obj.pos;
			move_towards_segment_center(obj);
		}
		else
		{
			startseg = s;
			if (s != obj.segnum && obj.control_type == CT_AI)
				obj.ctype.ai_info.flags[AI_FLAG_BITS] |= AI_BIT_GUN_ELSEWHERE;
		}
	}
	const objnum_t self = objnum_of(obj);
	fvi_query fq{};
	fq.p0 = &pos;
	fq.p1 = &Believed_player_pos;
	fq.startseg = startseg;
	fq.thisobjnum = self;
	fq.rad = F1_0 / 4;
	fq.ignore_obj_list = {&self, &self + 1};
#if VK_GAME == 1
	fq.flags = FVI_SEE_THROUGH_WALLS | FVI_CHECK_OBJECTS;
#else
	fq.flags = FVI_SEE_THROUGH_WALLS;
#endif // VK_GAME == 1
	Hit_type = find_vector_intersection(fq, Hit_data);
	Hit_pos = Hit_data.hit_pnt;
#if VK_GAME == 1
	// Game 1's ray meets objects: reaching the player's ship counts as seen.
	if (Hit_type == FVI_HIT_OBJECT && ConsoleObject && Hit_data.hit_object == objnum_of(*ConsoleObject))
		Hit_type = FVI_HIT_NONE;
#endif // VK_GAME == 1
	if (Hit_type != FVI_HIT_NONE)
		return 0;
	// Each point of agitation takes 512 off the needed dot product. A robot whose field_of_view is
	// F1_0 / 2 sees its whole front half at agitation 64, as 64 * 512 = 32768.
	return vm_vec_dot(vec_to_player, obj.orient.fvec) > field_of_view - Overall_agitation * 512 ? 2 : 1;
}

// Movement.

void move_towards_vector(object &obj, const vms_vector &vec_goal, int dot_based)
{
	const robot_info &ri = robot_info_of(obj);
	vms_vector &v = obj.mtype.phys_info.velocity;
	vms_vector vel = v;
	vm_vec_normalize_quick(vel);
	// How well the present motion agrees with the way the robot faces: F1_0 when it flies straight
	// ahead, negative when it drifts backwards.
	fix d = vm_vec_dot(vel, obj.orient.fvec);
#if VK_GAME == 2
	// Halves the thief's distance from full agreement, so it brakes only when d was below one
	// half: (0.5 + 1) / 2 is exactly the 3/4 limit below.
	if (ri.thief)
		d = (d + F1_0) / 2;
#else
	dot_based = 1;
#endif // VK_GAME == 2
	// When drifting off its facing, the robot loses half its old velocity per call before the push
	// is added, so it swings round instead of sliding on. Callers that pass 0 for dot_based in
	// game 2 skip this braking.
	if (dot_based && d < 3 * F1_0 / 4)
	{
		v.x = v.x / 2 + fixmul(vec_goal.x, FrameTime * 32);
		v.y = v.y / 2 + fixmul(vec_goal.y, FrameTime * 32);
		v.z = v.z / 2 + fixmul(vec_goal.z, FrameTime * 32);
	}
	else
	{
		// Integer division makes this 1 for difficulty 0-2 and 2 for 3 and 4, so the two hardest
		// levels double the push.
		const int k = (Difficulty_level + 5) / 4;
		v.x += fixmul(vec_goal.x, FrameTime * 64) * k;
		v.y += fixmul(vec_goal.y, FrameTime * 64) * k;
		v.z += fixmul(vec_goal.z, FrameTime * 64) * k;
	}
	fix max_speed = ri.max_speed[Difficulty_level];
#if VK_GAME == 2
	if (ri.attack_type == 1 || ri.thief || ri.kamikaze)
		max_speed *= 2;
#else
	if (ri.attack_type == 1)
		max_speed *= 2;
#endif // VK_GAME == 2
	cap_speed(obj, max_speed);
}

void move_towards_player(object &obj, const vms_vector &vec_to_player)
{
	move_towards_vector(obj, vec_to_player, 1);
}

// Frees a robot that is stuck or pressed against a wall by steering it towards the middle of its
// segment. It only adds velocity; the robot's position is not set.
void move_towards_segment_center(object &obj)
{
	vms_vector center, goal;
	compute_segment_center(center, segment_at(obj.segnum));
	vm_vec_normalized_dir_quick(goal, center, obj.pos);
	move_towards_vector(obj, goal, 1);
}

// Pushes the robot away from the player at half the strength of the circling push, then caps its
// speed. The facing does not change, so it backs off while still looking at the player.
void move_away_from_player(vcobjptridx_t objp, object &obj, const vms_vector &vec_to_player, int attack_type)
{
	vms_vector &v = obj.mtype.phys_info.velocity;
	const fix ft = FrameTime * 16;
	v.x -= fixmul(vec_to_player.x, ft);
	v.y -= fixmul(vec_to_player.y, ft);
	v.z -= fixmul(vec_to_player.z, ft);
	// Attacking robots also slip sideways along their own up or right axis, so that they do not
	// retreat in a straight line.
	if (attack_type)
	{
		const objnum_t n = objp.get_unchecked_index();
		switch (sideways_choice(n))
		{
		case 0:
			vm_vec_scale_add2(v, obj.orient.uvec, FrameTime * 32);
			break;
		case 1:
			vm_vec_scale_add2(v, obj.orient.uvec, -FrameTime * 32);
			break;
		case 2:
			vm_vec_scale_add2(v, obj.orient.rvec, FrameTime * 32);
			break;
		default:
			vm_vec_scale_add2(v, obj.orient.rvec, -FrameTime * 32);
			break;
		}
	}
	cap_speed(obj, robot_info_of(obj).max_speed[Difficulty_level]);
}

// Pushes a robot sideways to the player. fast_flag 0 does nothing, a negative value gives plain
// circling, and a positive one is the evasion speed, which also takes the robot's damage into
// account.
void move_around_player(vcobjptridx_t objp, object &obj, const vms_vector &vec_to_player, int fast_flag)
{
	if (fast_flag == 0)
		return;
	const robot_info &ri = robot_info_of(obj);
	const vms_vector &v = vec_to_player;
	const fix ft = FrameTime * 32;
	vms_vector push;
	// Each case swaps two components of the direction and negates one, which turns it a quarter
	// circle in that plane, and keeps the third. With v = (1, 0, 0) case 0 pushes along -z and
	// case 2 along +y. The kept component still draws the robot towards the player.
	switch (sideways_choice(objp.get_unchecked_index()))
	{
	case 0:
		push = {fixmul(v.z, ft), fixmul(v.y, ft), fixmul(-v.x, ft)};
		break;
	case 1:
		push = {fixmul(-v.z, ft), fixmul(v.y, ft), fixmul(v.x, ft)};
		break;
	case 2:
		push = {fixmul(-v.y, ft), fixmul(v.x, ft), fixmul(v.z, ft)};
		break;
	default:
		push = {fixmul(v.y, ft), fixmul(-v.x, ft), fixmul(v.z, ft)};
		break;
	}
	if (fast_flag > 0)
	{
		const bool cloaked = ConsoleObject && (ConsoleObject->ctype.player_info.powerup_flags & PLAYER_FLAGS_CLOAKED);
		if (vm_vec_dot(v, obj.orient.fvec) > ri.field_of_view[Difficulty_level] && !cloaked)
		{
			fix damage_scale = F1_0;
			// A damaged robot dodges more weakly: at half its shields the scale starts from one
			// half. The test avoids dividing by a strength of zero.
			if (ri.strength)
				damage_scale = std::clamp(fixdiv(obj.shields, ri.strength), 0, F1_0);
			const fix scale = damage_scale + fast_flag;
			push.x = fixmul(push.x, scale);
			push.y = fixmul(push.y, scale);
			push.z = fixmul(push.z, scale);
		}
	}
	vm_vec_add2(obj.mtype.phys_info.velocity, push);
	cap_speed(obj, ri.max_speed[Difficulty_level]);
}

// Decides one movement step. A tracked weapon comes first; then melee robots charge or back off,
// and others hold a ring around circle_distance. With evade_only set, robots other than melee ones
// and the thief do nothing but dodge.
void ai_move_relative_to_player(vmobjptridx_t objp, ai_local &ailp, fix dist_to_player, const vms_vector &vec_to_player, fix circle_distance, int evade_only, int player_visibility)
{
	object &obj = *objp;
	ai_static &aip = obj.ctype.ai_info;
	const robot_info &ri = robot_info_of(obj);
	// The signature must match as well, because the object slot may hold a different weapon by
	// now. While the tracked weapon lives, the function returns inside this block, dodge or not,
	// and no ordinary movement follows.
	if (aip.danger_laser_num != object_none)
	{
		const object &dobj = *vcobjptr(aip.danger_laser_num);
		if (dobj.type == OBJ_WEAPON && dobj.signature == aip.danger_laser_signature)
		{
			vms_vector to_laser;
			const fix dist = vm_vec_normalized_dir_quick(to_laser, dobj.pos, obj.pos);
			bool seen = vm_vec_dot(to_laser, obj.orient.fvec) > ri.field_of_view[Difficulty_level];
#if VK_GAME == 2
			if (ri.companion)
				seen = true;
#endif // VK_GAME == 2
			(void)player_visibility;
			if (!seen)
				return;
			vms_vector laser_dir;
			// A weapon drawn as a model points along its flight, so its orientation is used.
			// Others need not face where they go, so their velocity gives the direction.
			if (dobj.render_type == RT_POLYOBJ)
				laser_dir = dobj.orient.fvec;
			else
				vm_vec_copy_normalize_quick(laser_dir, dobj.mtype.phys_info.velocity);
			vms_vector laser_to_robot;
			vm_vec_normalized_dir_quick(laser_to_robot, obj.pos, dobj.pos);
			// Only a weapon within 80 units whose course points at the robot, within about 29
			// degrees, is worth dodging.
			if (vm_vec_dot(laser_to_robot, laser_dir) > 0xe000 && dist < F1_0 * 80)
			{
				ai_evaded = 1;
				move_around_player(objp, obj, vec_to_player, ri.evade_speed[Difficulty_level]);
			}
			return;
		}
	}
#if VK_GAME == 2
	if (!ri.attack_type && !ri.thief && evade_only)
		return;
#else
	if (!ri.attack_type && evade_only)
		return;
#endif // VK_GAME == 2
	aip.danger_laser_num = object_none;
	if (ri.attack_type == 1)
	{
		// Just after a strike, while more than a quarter of the wait is left, a close attacker
		// makes room: mostly backing off, about one time in four circling. It does the same when
		// the player is dead. Otherwise it charges.
		if ((dist_to_player < F1_0 * 30 && ailp.next_fire > ri.firing_wait[Difficulty_level] / 4) || Player_dead_state)
		{
			if (d_rand() < 0x2000)
				move_around_player(objp, obj, vec_to_player, -1);
			else
				move_away_from_player(objp, obj, vec_to_player, 1);
		}
		else
			move_towards_vector(obj, vec_to_player, 1);
		return;
	}
#if VK_GAME == 2
	if (ri.thief || ri.kamikaze)
	{
		move_towards_vector(obj, vec_to_player, 1);
		return;
	}
	// A number from 0 to 15 that differs between neighbouring robots, so they keep different
	// rings. Robot 10 gets 0 and circles out to 1.5 times circle_distance; robot 0 gets 10 and
	// circles out to 6.5 times. It also varies how long each waits without firing before it moves
	// about.
	const int a = (objp.get_unchecked_index() & 15) ^ 10;
	if (dist_to_player < circle_distance)
		move_away_from_player(objp, obj, vec_to_player, 0);
	else if (dist_to_player < fixmul(circle_distance, (a + 3) * F1_0 / 2) && ailp.next_fire > -F1_0)
		move_around_player(objp, obj, vec_to_player, -1);
	else if (ailp.next_fire <= -F1_0 - a * F1_0 / 16 && player_visibility)
	{
		// The shifted time advances every four seconds. In 5 of 16 such spans the robot circles,
		// and in the others it backs away.
		if ((((GameTime64 >> 18) & 15) ^ a) < 5)
			move_around_player(objp, obj, vec_to_player, -1);
		else
			move_away_from_player(objp, obj, vec_to_player, 0);
	}
	else
		move_towards_vector(obj, vec_to_player, 1);
#else
	if (dist_to_player < circle_distance)
		move_away_from_player(objp, obj, vec_to_player, 0);
	else if (dist_to_player < circle_distance * 2)
		move_around_player(objp, obj, vec_to_player, -1);
	else
		move_towards_vector(obj, vec_to_player, 1);
#endif // VK_GAME == 2
}

// Turns the robot by setting its orientation directly, with rate as the turning time; a rate of 0
// means it does not turn. goal_vector should be a unit vector.
void ai_turn_towards_vector(const vms_vector &goal_vector, object &obj, fix rate)
{
	if (rate == 0)
		return;
#if VK_GAME == 2
	if (obj.id == 14)
	{
		physics_turn_towards_vector(goal_vector, obj, rate);
		return;
	}
#endif // VK_GAME == 2
	vms_vector new_fvec = goal_vector;
	const fix dot = vm_vec_dot(goal_vector, obj.orient.fvec);
	// Almost aligned, the robot simply takes the goal direction. Otherwise a share of the goal is
	// added to its facing: a frame of 1/32 second at a rate of one second adds 1/32 of it.
	if (dot <= F1_0 - FrameTime / 2)
	{
		const fix scale = fixdiv(FrameTime, rate);
		vm_vec_scale_add2(new_fvec = obj.orient.fvec, goal_vector, scale);
		// Facing and goal can cancel out when they are opposite and the share is near one. The
		// remainder then has no usable direction, so the goal is taken instead.
		if (vm_vec_normalize_quick(new_fvec) < F1_0 / 256)
			new_fvec = goal_vector;
	}
#if VK_GAME == 2
	if (Seismic_tremor_magnitude)
	{
		vms_vector rand_vec;
		make_random_vector(rand_vec);
		// Shakes the aim while the ground trembles. Dividing by the mass makes heavy robots waver
		// less.
		const fix scale = fixdiv(2 * Seismic_tremor_magnitude, robot_info_of(obj).mass);
		vm_vec_scale_add2(new_fvec, rand_vec, scale);
	}
#endif // VK_GAME == 2
	// Copied first because the next call overwrites the orientation. Passing the old right vector
	// keeps the robot from rolling as it turns.
	const vms_vector rvec = obj.orient.rvec;
	vm_vector_2_matrix(obj.orient, new_fvec, nullptr, &rvec);
}

// Joint animation.

namespace
{

// Axis numbers 0, 1 and 2 mean p, b and h. The const overload below must keep the same order,
// since goals, speeds and current angles are matched by these numbers.
fixang &angle_of(vms_angvec &v, unsigned a)
{
	return a == 0 ? v.p : a == 1 ? v.b
	                             : v.h;
}

fixang angle_of(const vms_angvec &v, unsigned a)
{
	return a == 0 ? v.p : a == 1 ? v.b
	                             : v.h;
}

} // namespace

// Sets the goal and turning speed for one axis of a joint. Returns 0, writing nothing, when the
// joint already stands at the target, and 1 while it has to move.
int silly_animation_angle(unsigned a, const vms_angvec &target, const vms_angvec &current, int flinch_attack_scale, vms_angvec &goal_angles, vms_angvec &delta_angles)
{
	const int delta = static_cast<int16_t>(angle_of(target, a)) - static_cast<int16_t>(angle_of(current, a));
	if (delta == 0)
		return 0;
	angle_of(goal_angles, a) = angle_of(target, a);
	// Chooses the shorter way round the 16-bit circle. From -0x7000 to 0x7000 the difference is
	// 0xe000, more than half a turn, so the rate is negative and the angle wraps past the bottom.
	int rate = (delta > 0 && delta <= 0x7fff) || delta < -0x8000 ? 4096 : -4096;
	if (flinch_attack_scale != 1)
		rate *= flinch_attack_scale;
	// Stored at a sixteenth so that it fits a fixang: a scale of 24 gives 98304, too large for 16
	// bits, but 6144 after the division. frame_animation_angle multiplies by 16 again.
	angle_of(delta_angles, a) = static_cast<fixang>(rate / 16);
	return 1;
}

// Moves one joint angle by a frame's worth towards its goal, using the speed that
// silly_animation_angle stored.
void frame_animation_angle(unsigned a, fix frametime, const vms_angvec &deltaang, const vms_angvec &goalang, vms_angvec &curang)
{
	// The difference of two 16-bit angles can exceed half a turn. Folding it back gives the true
	// distance left, which the overshoot test below depends on.
	int delta = static_cast<int16_t>(angle_of(goalang, a)) - static_cast<int16_t>(angle_of(curang, a));
	if (delta >= 0x8000)
		delta -= 0x10000;
	else if (delta <= -0x8000)
		delta += 0x10000;
	if (delta == 0)
		return;
	const fix step = fixmul(static_cast<int16_t>(angle_of(deltaang, a)), frametime) * 16;
	fixang &cur = angle_of(curang, a);
	// When less is left than one step, the joint is put exactly on its goal. Otherwise it would
	// swing around the goal and the animation would never count as finished.
	if (std::abs(delta) < std::abs(step))
		cur = angle_of(goalang, a);
	else
		cur = static_cast<fixang>(cur + step);
}

// Aims the joints at the pose for the current goal state and moves the state on once that pose is
// reached. Returns false for robots without guns; ai_frame then sets the current state to the goal
// directly.
bool do_silly_animation(object &obj)
{
	const robot_info &ri = robot_info_of(obj);
	if (ri.n_guns == 0)
		return false;
	ai_static &aip = obj.ctype.ai_info;
	ai_local &ail = aip.ail;
	const int8_t goal = aip.flags[AI_FLAG_STATE_GOAL];
	const int robot_state = Renfold_xlate.at(static_cast<uint8_t>(goal) & 7);
	// Multiplies the joints' speed: 24 for melee robots, so that a blow looks quick, 4 for recoil
	// and flinch, 1 otherwise.
	int flinch_attack_scale = 1;
	if (ri.attack_type)
		flinch_attack_scale = 24;
	else if (robot_state == ANIM_STATE_RECOIL || robot_state == ANIM_STATE_FLINCH)
		flinch_attack_scale = 4;
	const unsigned n_models = obj.rtype.pobj_info.model_num >= 0 && static_cast<unsigned>(obj.rtype.pobj_info.model_num) < Polygon_models.size() ? Polygon_models[obj.rtype.pobj_info.model_num].n_models : 0;
	bool at_goal = true;
	// Runs once more than there are guns. Only the joints of group 0 decide whether the pose is
	// reached; the joints of later groups are set moving but not waited for.
	for (unsigned g = 0; g <= ri.n_guns; ++g)
	{
		const jointpos *jp;
		const int n = robot_get_anim_state(jp, obj.id, g, static_cast<unsigned>(robot_state));
		for (int j = 0; j < n; ++j)
		{
			// Joint numbers come from the animation tables and are checked against both the model
			// and the size of the angle arrays.
			const unsigned jointnum = static_cast<unsigned>(jp[j].jointnum);
			if (jointnum >= n_models || jointnum >= MAX_SUBMODELS)
				continue;
			const vms_angvec &cur = obj.rtype.pobj_info.anim_angles[jointnum];
			int moving = 0;
			for (unsigned a = 0; a < 3; ++a)
				moving |= silly_animation_angle(a, jp[j].angles, cur, flinch_attack_scale, ail.goal_angles[jointnum], ail.delta_angles[jointnum]);
			if (g == 0 && moving)
				at_goal = false;
		}
		if (at_goal && g < MAX_SUBMODELS)
		{
			// The achieved states matter to homing shots without sight, which wait for
			// AI_STATE_FIRE here. A finished recoil asks for the firing pose again, and a finished
			// flinch for the locked one.
			ail.achieved_state[g] = ail.goal_state[g];
			if (ail.achieved_state[g] == AI_STATE_RECOIL)
				ail.goal_state[g] = AI_STATE_FIRE;
			if (ail.achieved_state[g] == AI_STATE_FLINCH)
				ail.goal_state[g] = AI_STATE_LOCK;
		}
	}
	if (at_goal)
		aip.flags[AI_FLAG_STATE_NOW] = aip.flags[AI_FLAG_STATE_GOAL];
	return true;
}

// Must run after do_silly_animation, which sets the goals and speeds used here. Submodel 0 is left
// out, so it never turns.
void ai_frame_animation(object &obj)
{
	const int model = obj.rtype.pobj_info.model_num;
	if (model < 0 || static_cast<unsigned>(model) >= Polygon_models.size())
		return;
	const unsigned n = std::min<unsigned>(Polygon_models[model].n_models, MAX_SUBMODELS);
	ai_local &ail = obj.ctype.ai_info.ail;
	for (unsigned j = 1; j < n; ++j)
		for (unsigned a = 0; a < 3; ++a)
			frame_animation_angle(a, FrameTime, ail.delta_angles[j], ail.goal_angles[j], obj.rtype.pobj_info.anim_angles[j]);
}

// One frame of a death roll. Returns true when it is time to explode; the caller does the
// exploding. dying_sound_playing belongs to the robot and makes the sound start only once.
bool do_robot_dying_frame(vmobjptridx_t objp, fix64 start_time, fix roll_duration, int8_t &dying_sound_playing, int death_sound, fix expl_scale, fix sound_scale)
{
	object &obj = *objp;
	if (!roll_duration)
		roll_duration = F1_0 / 4;
	const fix64 e = GameTime64 - start_time;
	// The spin grows with the time elapsed, and the different divisors make the axes speed up
	// unevenly, so the robot tumbles.
	obj.mtype.phys_info.rotvel = {static_cast<fix>(e / 9), static_cast<fix>(e / 5), static_cast<fix>(e / 7)};
	fix sound_duration = F1_0;
#if VK_GAME == 2
	const int rate = GameArg.SndDigiSampleRate;
#else
	const int rate = digi_sample_rate();
#endif // VK_GAME == 2
	if (rate)
	{
		const int xlat = digi_xlat_sound(death_sound);
		if (xlat >= 0 && static_cast<unsigned>(xlat) < GameSounds.size())
			sound_duration = fixdiv(static_cast<fix>(GameSounds[xlat].length), rate);
	}
	// The death sound is timed to end with the roll. With a roll of 3 seconds and a sound of 1
	// second, the first 2 seconds bring only small fireballs and the sound starts after them. A
	// sound of unknown length counts as one second.
	if (start_time + roll_duration - sound_duration > GameTime64)
	{
		// Scaling the chance by the frame time keeps the number of fireballs per second about the
		// same at any frame rate. The later part of the roll uses twice this chance.
		if (d_rand() < FrameTime * 8)
			create_small_fireball_on_object(objp, (d_rand() + F1_0 / 2) * (expl_scale / 4096) / 8, 1);
	}
	else
	{
		if (!dying_sound_playing)
		{
			dying_sound_playing = 1;
			digi_link_sound_to_object2(death_sound, objp, 0, sound_scale, vm_distance{sound_scale * 256});
		}
		else if (d_rand() < FrameTime * 16)
			create_small_fireball_on_object(objp, (d_rand() + F1_0) * (expl_scale / 4096) / 8, 0);
	}
	// The second test ends the roll when the start time lies more than two seconds in the future,
	// as after the clock was set back; otherwise the robot would go on rolling until the clock
	// caught up.
	return start_time + roll_duration < GameTime64 || start_time > GameTime64 + 2 * F1_0;
}

} // namespace vks
namespace vks
{

// Firing.

namespace
{

// The active gun as an index of the per-gun states (a record from outside
// may hold anything there).
unsigned active_gun(const ai_static &aip)
{
	return static_cast<uint8_t>(aip.flags[AI_FLAG_ACTIVE_GUN]) % MAX_SUBMODELS;
}

bool player_is_cloaked()
{
	return ConsoleObject && (ConsoleObject->ctype.player_info.powerup_flags & PLAYER_FLAGS_CLOAKED);
}

void send_position(vcobjptridx_t robot, int force)
{
	if (Game_mode & GM_NETWORK)
		multi_send_robot_position(robot, force);
}

#if VK_GAME == 2
// After a shot the active gun advances; gun 0 belongs to the second
// weapon of a type that has one and more than one gun.
void advance_gun(ai_static &aip, const robot_info &ri)
{
	int8_t &gun = aip.flags[AI_FLAG_ACTIVE_GUN];
	++gun;
	if (gun >= ri.n_guns)
	{
#if VK_GAME == 2
		gun = static_cast<uint8_t>(ri.weapon_type2) != 255 && ri.n_guns > 1 ? 1 : 0;
#else
		gun = 0;
#endif // VK_GAME == 2
	}
}

bool has_second_weapon(const robot_info &ri)
{
	return static_cast<uint8_t>(ri.weapon_type2) != 255;
}

#endif // VK_GAME == 2

// Whether a robot's weapon homes; a robot type may name no weapon (255).
bool weapon_homes(weapon_id_type w)
{
	const unsigned n = static_cast<unsigned>(w);
	return n < N_weapon_types && n < Weapon_info.size() && Weapon_info[n].homing_flag == 1;
}

} // namespace

#if VK_GAME == 2
// Sets the wait after a shot. Gun 0 of a type with a second weapon uses the second timer alone;
// the other guns share next_fire and the burst counter.
void set_next_fire_time(object &obj, ai_local &ailp, const robot_info &robptr, unsigned gun_num)
{
	if (gun_num == 0 && has_second_weapon(robptr))
	{
		ailp.next_fire2 = robptr.firing_wait2[Difficulty_level];
		return;
	}
	// Snipers count only about half their shots, so their bursts last longer on average.
	if (obj.ctype.ai_info.behavior != static_cast<uint8_t>(ai_behavior::AIB_SNIPE) || d_rand() > 0x4000)
		++ailp.rapidfire_count;
	// With a burst of 3, shots one and two are followed by a wait of at most 1/8 second; the third
	// brings the counter to 3, which clears it and sets the full wait.
	if (ailp.rapidfire_count < robptr.rapidfire_count[Difficulty_level])
		ailp.next_fire = std::min<fix>(F1_0 / 8, robptr.firing_wait[Difficulty_level] / 2);
	else
	{
		ailp.rapidfire_count = 0;
		ailp.next_fire = robptr.firing_wait[Difficulty_level];
	}
}
#else
void set_next_fire_time(object &, ai_local &ailp, const robot_info &robptr, unsigned)
{
	++ailp.rapidfire_count;
	if (ailp.rapidfire_count < robptr.rapidfire_count[Difficulty_level])
		ailp.next_fire = std::min<fix>(F1_0 / 8, robptr.firing_wait[Difficulty_level] / 2);
	else
	{
		ailp.rapidfire_count = 0;
		ailp.next_fire = robptr.firing_wait[Difficulty_level];
	}
}
#endif // VK_GAME == 2

// Does not shoot; it raises the goal state when the robot points near enough at the player. The
// state switch at the end of ai_frame and ai_do_actual_firing_stuff then lead to the shot.
void do_firing_stuff(object &obj, int player_visibility, const vms_vector &vec_to_player)
{
#if VK_GAME == 2
	if (!(player_visibility || Dist_to_last_fired_upon_player_pos < F1_0 * 40))
		return;
#else
	if (!player_visibility)
		return;
#endif // VK_GAME == 2
	ai_static &aip = obj.ctype.ai_info;
	ai_local &ail = aip.ail;
	const fix dot = vm_vec_dot(obj.orient.fvec, vec_to_player);
	// Within about 29 degrees the robot wants to fire, and within 60 only to lock on. Against a
	// cloaked player the angle is ignored.
	if (dot >= 7 * F1_0 / 8 || player_is_cloaked())
	{
		// Goals above lock are left alone, so a recoil or flinch under way is not cut short.
		if (aip.flags[AI_FLAG_STATE_GOAL] <= AI_STATE_LOCK)
		{
			aip.flags[AI_FLAG_STATE_GOAL] = AI_STATE_FIRE;
			// A robot about to fire must be aware of the player, or ai_frame would set its goal
			// back to idle next frame. Stronger awareness is kept.
			if (ail.player_awareness_type < player_awareness_type_t::PA_WEAPON_WALL_COLLISION)
			{
				ail.player_awareness_type = player_awareness_type_t::PA_NEARBY_ROBOT_FIRED;
				ail.player_awareness_time = F1_0 * 3;
			}
		}
	}
	else if (dot >= F1_0 / 2)
	{
		if (aip.flags[AI_FLAG_STATE_GOAL] < AI_STATE_LOCK)
			aip.flags[AI_FLAG_STATE_GOAL] = AI_STATE_LOCK;
	}
}

// Fires one gun at the believed position, tells other machines and nearby robots, and sets the
// timer for that gun. It may return without a shot: when firing is suspended, the robot is
// morphing or dying, it hesitates before a cloaked player, or in game 2 the gun is cut off from
// its body.
void ai_fire_laser_at_player(vmobjptridx_t objp, const vms_vector &fire_point, unsigned gun_num, const vms_vector &believed_player_pos)
{
	object &obj = *objp;
	ai_static &aip = obj.ctype.ai_info;
	ai_local &ail = aip.ail;
	const robot_info &ri = robot_info_of(obj);
	if (cheats.robotfiringsuspended || obj.control_type == CT_MORPH || Player_dead_state == 2)
		return;
#if VK_GAME == 2
	if ((aip.flags[AI_FLAG_BITS] & AI_BIT_CAMERA_WOKE) || aip.dying_start_time || (ri.boss_flag && Boss_dying))
		return;
#endif // VK_GAME == 2
	if (player_is_cloaked())
	{
		const fix64 elapsed = GameTime64 - Ai_cloak_info[objp.get_unchecked_index() & 7].last_time;
		// The longer ago the robot's cloak slot was refreshed, the likelier it shoots at the
		// guess. At 7.5 seconds e / 2 is 8192, so about three tries in four are held back; at 30
		// seconds none is. A held shot still costs the full wait.
		if (elapsed > F1_0 * 15 / 2)
		{
			const fix e = fixdiv(static_cast<fix>(elapsed), F1_0 * 30);
			if (d_rand() > e / 2)
			{
				set_next_fire_time(obj, ail, ri, gun_num);
				return;
			}
		}
	}
	vms_vector fire_vec;
#if VK_GAME == 2
	// The gun reaches into another segment, so a shot could start beyond a wall. If the segments
	// touch, the side between them must let objects through. If not, the line from body to gun
	// must be clear, or the robot moves inwards instead of firing.
	if (aip.flags[AI_FLAG_BITS] & AI_BIT_GUN_ELSEWHERE)
	{
		const segnum_t gun_seg = find_point_seg(fire_point, obj.segnum);
		const unsigned side = gun_seg == segment_none ? MAX_SIDES_PER_SEGMENT : find_connect_side(gun_seg, segment_at(obj.segnum));
		if (side >= MAX_SIDES_PER_SEGMENT)
		{
			const objnum_t self = objp.get_unchecked_index();
			fvi_query fq{};
			fq.p0 = &obj.pos;
			fq.p1 = &fire_point;
			fq.startseg = obj.segnum;
			fq.thisobjnum = self;
			fq.rad = 0;
			fq.ignore_obj_list = {&self, &self + 1};
			fq.flags = FVI_SEE_THROUGH_WALLS;
			fvi_info hit;
			if (find_vector_intersection(fq, hit) != FVI_HIT_NONE)
			{
				move_towards_segment_center(obj);
				return;
			}
		}
		else
		{
			const segment &gs = segment_at(gun_seg);
			if (!IS_CHILD(gs.children[side]) || !(WALL_IS_DOORWAY(gs, side) & WID_FLY_FLAG))
				return;
		}
	}
	// Error scale for aimed shots: 8.0 for a type whose aim is 0, about 5.3 for an aim of 100, so
	// a higher aim means less scatter.
	fix aim = F1_0 * 8 - (ri.aim * 1792);
	if (Seismic_tremor_magnitude)
		aim = fixmul(aim, std::max<fix>(F1_0 - std::abs(Seismic_tremor_magnitude), F1_0 / 2));
	bool aimed = false;
	if (d_rand() < 0x4000 && !player_is_cloaked() && ConsoleObject)
	{
		const vms_vector &v = ConsoleObject->mtype.phys_info.velocity;
		vms_vector to_target;
		const fix dist = vm_vec_normalized_dir_quick(to_target, believed_player_pos, fire_point);
		vms_vector vunit;
		// Leading is tried only for a target that is moving at 4 units or more, is within 200
		// units and flies mostly across the line of fire, at least 60 degrees off it.
		if (vm_vec_copy_normalize_quick(vunit, v) >= F1_0 * 4 && dist <= F1_0 * 200 && std::abs(vm_vec_dot(vunit, to_target)) <= F1_0 / 2)
		{
			const weapon_id_type w = get_robot_weapon(ri, gun_num);
			const weapon_info &wi = Weapon_info.at(static_cast<unsigned>(w));
			fix speed = wi.speed[Difficulty_level];
			// Matter weapons do not lead below difficulty 2. Above that their speed is overstated,
			// three times at level 2 and twice at level 3, so the robot leads too little; level 4
			// uses the true speed.
			if (wi.matter)
				speed = Difficulty_level >= 2 ? speed * (NDL - Difficulty_level) : 0;
			if (speed >= F1_0)
			{
				// t is the weapon's flight time, and lead the velocity it would need to meet the
				// target; only its direction is kept. A target 100 units ahead moving 10 sideways,
				// against a weapon speed of 50, gives t = 2 and a direction of 50 ahead to 10
				// sideways.
				const fix t = fixdiv(dist, speed);
				vms_vector lead;
				lead.x = v.x + fixdiv(believed_player_pos.x - fire_point.x, t);
				lead.y = v.y + fixdiv(believed_player_pos.y - fire_point.y, t);
				lead.z = v.z + fixdiv(believed_player_pos.z - fire_point.z, t);
				vm_vec_normalize_quick(lead);
				// A lead more than 60 degrees off the robot's facing is not used. The mean of the
				// lead and the straight line gets a second chance; failing that, the scattered
				// shot below is fired.
				if (vm_vec_dot(lead, obj.orient.fvec) > F1_0 / 2)
				{
					fire_vec = lead;
					aimed = true;
				}
				else
				{
					vms_vector avg;
					vm_vec_add(avg, lead, to_target);
					vm_vec_scale(avg, F1_0 / 2);
					if (vm_vec_dot(avg, obj.orient.fvec) > F1_0 / 2)
					{
						fire_vec = avg;
						aimed = true;
					}
				}
			}
		}
	}
	if (!aimed)
	{
		// Draws a new error until the shot lies roughly in front of the robot. After four tries
		// the last direction is used even if it does not.
		for (int tries = 0; tries < 4; ++tries)
		{
			vms_vector target = believed_player_pos;
			// At difficulty 4 this is 0 and the shot is exact. At difficulty 0 it is 16, so the
			// random part reaches about 4 units on each axis before the aim scale, 32 units with a
			// scale of 8.
			const int err = (NDL - 1 - Difficulty_level) * 4;
			target.x += fixmul(err * (d_rand() - 0x4000), aim);
			target.y += fixmul(err * (d_rand() - 0x4000), aim);
			target.z += fixmul(err * (d_rand() - 0x4000), aim);
			vm_vec_normalized_dir_quick(fire_vec, target, fire_point);
			if (vm_vec_dot(fire_vec, obj.orient.fvec) >= F1_0 / 4)
				break;
		}
	}
#else
	{
		vms_vector target = believed_player_pos;
		// Scatter of up to about 4 units on each axis at difficulty 0, falling to none at 4. In
		// game 1 the robot's aim value and the player's motion play no part.
		const int err = (NDL - 1 - Difficulty_level) * 4;
		target.x += err * (d_rand() - 16384);
		target.y += err * (d_rand() - 16384);
		target.z += err * (d_rand() - 16384);
		vm_vec_normalized_dir_quick(fire_vec, target, fire_point);
	}
#endif // VK_GAME == 2
	Laser_create_new_easy(fire_vec, fire_point, objp, get_robot_weapon(ri, gun_num), 1);
	con_printf(CON_VERBOSE, "Robot %u fires", static_cast<unsigned>(objp.get_unchecked_index()));
	if (Game_mode & GM_NETWORK)
	{
		multi_send_robot_position(objp, 0);
		multi_send_robot_fire(objp, aip.flags[AI_FLAG_ACTIVE_GUN], fire_vec);
	}
	// The shot itself is a noise that can wake robots in segments nearby.
	create_awareness_event(obj, player_awareness_type_t::PA_NEARBY_ROBOT_FIRED);
	set_next_fire_time(obj, ail, ri, gun_num);
	// A boss that fires teleports sooner.
	if (ri.boss_flag == 1 || ri.boss_flag == 2)
#if VK_GAME == 2
		Last_teleport_time -= Boss_teleport_interval / 2;
#else
		Last_teleport_time -= 4 * F1_0;
#endif // VK_GAME == 2
}

// A melee robot's blow. The timer must have run out, so touching the player in several frames
// hurts only once per wait. A ghost cannot be struck.
void do_ai_robot_hit_attack(vmobjptridx_t robot, vmobjptridx_t playerobj, const vms_vector &collision_point)
{
	object &r = *robot;
	object &p = *playerobj;
	ai_static &aip = r.ctype.ai_info;
	ai_local &ail = aip.ail;
	const robot_info &ri = robot_info_of(r);
	if (cheats.robotfiringsuspended || p.type == OBJ_GHOST || ri.attack_type != 1 || ail.next_fire > 0)
		return;
	if (!player_is_cloaked() && vm_vec_dist_quick(p.pos, r.pos) < r.size + p.size + F1_0 * 2)
	{
		{
			vms_vector point = collision_point;
			collide_player_and_nasty_robot(p, r, point);
		}
#if VK_GAME == 2
		if (ri.energy_drain && p.type == OBJ_PLAYER)
		{
			fix &energy = p.ctype.player_info.energy;
			energy = std::max<fix>(energy - ri.energy_drain * F1_0, 0);
		}
#endif // VK_GAME == 2
	}
	aip.flags[AI_FLAG_STATE_GOAL] = AI_STATE_RECOIL;
	// Runs even when the player was out of reach, so a miss also costs the wait. Gun 1 is passed
	// to select next_fire, as gun 0 could mean the second weapon's timer.
	set_next_fire_time(r, ail, ri, 1);
}

// Takes the final decision to shoot, with either a target to aim at or, failing that, a homing
// weapon fired blind. A zero gun_point means compute_gun_point found no gun for this frame, and no
// shot is made from it.
void ai_do_actual_firing_stuff(vmobjptridx_t objp, ai_static &aip, ai_local &ailp, const robot_info &robptr, const vms_vector &vec_to_player, fix dist_to_player, const vms_vector &gun_point, int player_visibility, int object_animates, unsigned gun_num)
{
	object &obj = *objp;
	const bool melee = robptr.attack_type == 1;
	const vms_vector zero{};
#if VK_GAME == 2
	const vms_vector *target = nullptr;
	// With the player in view the believed position is the target. Out of view, robots keep firing
	// at the last place fired at while it is within 40 units of the believed position. Without a
	// target only homing weapons may go on.
	if (player_visibility == 2)
		target = &Believed_player_pos;
	else if (Dist_to_last_fired_upon_player_pos < F1_0 * 40)
		target = melee ? &Believed_player_pos : &Last_fired_upon_player_pos;
	if (target)
	{
		if (object_animates && !ready_to_fire_any_weapon(robptr, ailp))
			return;
		// Most robots must point within about 29 degrees of the player; bosses may fire up to
		// about 75 degrees off.
		const fix dot = vm_vec_dot(obj.orient.fvec, vec_to_player);
		if (!(dot >= 7 * F1_0 / 8 || (robptr.boss_flag && dot > F1_0 / 4)))
			return;
		if (gun_num < robptr.n_guns)
		{
			if (melee)
			{
				if (Player_dead_state == 2 || !ConsoleObject || dist_to_player >= obj.size + ConsoleObject->size + F1_0 * 2 || !ai_multiplayer_awareness(objp, 92))
					return;
				do_ai_robot_hit_attack(objp, vmobjptridx(objnum_of(*ConsoleObject)), obj.pos);
			}
			else
			{
				if (gun_point == zero || !ai_multiplayer_awareness(objp, 94))
					return;
				// Taken as a copy because target may point to Last_fired_upon_player_pos, which is
				// written after the shot.
				const vms_vector aim = *target;
				// A nonzero gun fires the first weapon if ready, and gun 0 may add a shot of the
				// second weapon in the same frame with a gun point of its own.
				if (gun_num != 0)
				{
					if (ailp.next_fire <= 0)
					{
						ai_fire_laser_at_player(objp, gun_point, gun_num, aim);
						Last_fired_upon_player_pos = aim;
					}
					if (has_second_weapon(robptr) && ailp.next_fire2 <= 0)
					{
						vms_vector gun0;
						calc_gun_point(gun0, obj, 0);
						ai_fire_laser_at_player(objp, gun0, 0, aim);
						Last_fired_upon_player_pos = aim;
					}
				}
				else if (ailp.next_fire <= 0)
				{
					ai_fire_laser_at_player(objp, gun_point, 0, aim);
					Last_fired_upon_player_pos = aim;
				}
			}
			// A robot that was standing or following a path starts to chase once it has attacked,
			// unless its behaviour ties it to its place or path.
			const uint8_t b = aip.behavior;
			if (b != static_cast<uint8_t>(ai_behavior::AIB_FOLLOW) && b != static_cast<uint8_t>(ai_behavior::AIB_STILL) && b != static_cast<uint8_t>(ai_behavior::AIB_RUN_FROM) && b != static_cast<uint8_t>(ai_behavior::AIB_SNIPE) && !melee && (ailp.mode == ai_mode::AIM_STILL || ailp.mode == ai_mode::AIM_FOLLOW_PATH))
				ailp.mode = ai_mode::AIM_CHASE_OBJECT;
		}
		aip.flags[AI_FLAG_STATE_GOAL] = AI_STATE_RECOIL;
		ailp.goal_state[active_gun(aip)] = AI_STATE_RECOIL;
		advance_gun(aip, robptr);
		return;
	}
	const bool homing = (!melee && weapon_homes(robptr.weapon_type)) || (has_second_weapon(robptr) && weapon_homes(robptr.weapon_type2));
	if (!homing)
		return;
	const unsigned gun = active_gun(aip);
	// Blind fire waits for the gun to reach its firing pose, unless the robot does not animate.
	if (!object_animates || ailp.achieved_state[gun] == AI_STATE_FIRE)
	{
		const bool ready = (gun != 0 && ailp.next_fire <= 0) || (gun == 0 && has_second_weapon(robptr) && ailp.next_fire2 <= 0);
		// The sight ray must have run more than 40 units before it hit something; this leaves a
		// homing weapon room to turn.
		if (ready && gun_point != zero && vm_vec_dist_quick(Hit_pos, obj.pos) > F1_0 * 40)
		{
			if (!ai_multiplayer_awareness(objp, 94))
				return;
			ai_fire_laser_at_player(objp, gun_point, gun, Believed_player_pos);
			aip.flags[AI_FLAG_STATE_GOAL] = AI_STATE_RECOIL;
			ailp.goal_state[gun] = AI_STATE_RECOIL;
		}
	}
	if (++aip.flags[AI_FLAG_ACTIVE_GUN] >= robptr.n_guns)
		aip.flags[AI_FLAG_ACTIVE_GUN] = 0;
#else
	(void)gun_num;
	if (player_visibility == 2)
	{
		if (object_animates && ailp.next_fire > 0)
			return;
		if (vm_vec_dot(obj.orient.fvec, vec_to_player) < 7 * F1_0 / 8)
			return;
		if (aip.flags[AI_FLAG_ACTIVE_GUN] < robptr.n_guns)
		{
			if (melee)
			{
				if (Player_dead_state == 2 || !ConsoleObject || dist_to_player >= obj.size + ConsoleObject->size + F1_0 * 2)
					return;
				if (!ai_multiplayer_awareness(objp, 92))
					return;
				do_ai_robot_hit_attack(objp, vmobjptridx(objnum_of(*ConsoleObject)), obj.pos);
			}
			else
			{
				if (gun_point == zero || !ai_multiplayer_awareness(objp, 94))
					return;
				ai_fire_laser_at_player(objp, gun_point, 0, Believed_player_pos);
			}
			const uint8_t b = aip.behavior;
			if (b != static_cast<uint8_t>(ai_behavior::AIB_RUN_FROM) && b != static_cast<uint8_t>(ai_behavior::AIB_STILL) && b != static_cast<uint8_t>(ai_behavior::AIB_FOLLOW_PATH) && (ailp.mode == ai_mode::AIM_FOLLOW_PATH || ailp.mode == ai_mode::AIM_STILL))
				ailp.mode = ai_mode::AIM_CHASE_OBJECT;
		}
		aip.flags[AI_FLAG_STATE_GOAL] = AI_STATE_RECOIL;
		ailp.goal_state[active_gun(aip)] = AI_STATE_RECOIL;
		if (++aip.flags[AI_FLAG_ACTIVE_GUN] >= robptr.n_guns)
			aip.flags[AI_FLAG_ACTIVE_GUN] = 0;
		return;
	}
	if (!weapon_homes(robptr.weapon_type))
		return;
	const unsigned gun = active_gun(aip);
	// Game 1's blind shot for homing weapons: the timer is down, the gun is in its firing pose and
	// the sight ray ran more than 40 units before it was stopped.
	if ((!object_animates || ailp.achieved_state[gun] == AI_STATE_FIRE) && ailp.next_fire <= 0 && gun_point != zero && vm_vec_dist_quick(Hit_pos, obj.pos) > F1_0 * 40)
	{
		if (!ai_multiplayer_awareness(objp, 94))
			return;
		ai_fire_laser_at_player(objp, gun_point, 0, Believed_player_pos);
		aip.flags[AI_FLAG_STATE_GOAL] = AI_STATE_RECOIL;
		ailp.goal_state[gun] = AI_STATE_RECOIL;
	}
	if (++aip.flags[AI_FLAG_ACTIVE_GUN] >= robptr.n_guns)
		aip.flags[AI_FLAG_ACTIVE_GUN] = 0;
#endif // VK_GAME == 2
}

} // namespace vks
namespace vks
{

// The behaviour of a robot per frame.

namespace
{

// What one call of do_ai_frame has found out so far.
struct ai_frame_state
{
	fix dist_to_player = 0;
	vms_vector vec_to_player{};
	// Zero means no gun is to fire this frame.
	vms_vector gun_point{};
	// Start of the sight ray, the gun point or the robot's centre. It must be set before the first
	// sight test of the frame.
	vms_vector vis_vec_pos{};
	// -1 not tested yet, 0 hidden, 1 a clear line but outside the view, 2 in view.
	int player_visibility = -1;
	bool visibility_computed = false;
	int object_animates = 0;
};

bool is_beh(const ai_static &aip, ai_behavior b)
{
	return aip.behavior == static_cast<uint8_t>(b);
}

// Finds the direction to the player and whether it is seen, with the sounds and state changes of a
// first sighting. The result is kept for the frame, so the steps of ai_frame can ask as often as
// they need; the ray is cast and the sounds play only once.
void compute_vis_and_vec(vmobjptridx_t objp, ai_frame_state &st, ai_local &ail, const robot_info &ri)
{
	if (st.visibility_computed)
		return;
	object &obj = *objp;
	const vms_vector &pos = st.vis_vec_pos;
	if (player_is_cloaked())
	{
		ai_cloak_info &c = Ai_cloak_info[objp.get_unchecked_index() & 7];
		const fix64 delta = GameTime64 - c.last_time;
		// Every two seconds or more the guess wanders by 8 units per second elapsed, so 16 units
		// after 2 seconds. The drift changes the slot only; the ray still goes to the position
		// ai_frame read from it earlier in the frame.
		if (delta > F1_0 * 2)
		{
			c.last_time = GameTime64;
			vms_vector randvec;
			make_random_vector(randvec);
			vm_vec_scale_add2(c.last_position, randvec, static_cast<fix>(8 * delta));
		}
		const fix d = vm_vec_normalized_dir_quick(st.vec_to_player, c.last_position, pos);
		st.player_visibility = player_is_visible_from_object(obj, pos, ri.field_of_view[Difficulty_level], st.vec_to_player);
#if VK_GAME == 2
		const bool soon = ail.next_fire <= F1_0 || (has_second_weapon(ri) && ail.next_fire2 <= F1_0);
#else
		const bool soon = ail.next_fire <= F1_0;
#endif // VK_GAME == 2
		// Even a cloaked player hears robots that are about to fire within 20 units. The pause
		// until the next sound is 7 to about 10.5 seconds at difficulty 0 and shorter on harder
		// levels.
		if (ail.next_misc_sound_time < GameTime64 && soon && d < F1_0 * 20)
		{
			ail.next_misc_sound_time = GameTime64 + (d_rand() + F1_0) * (7 - Difficulty_level);
			digi_link_sound_to_pos(ri.see_sound, obj.segnum, 0, pos, 0, F1_0);
		}
	}
	else
	{
		vm_vec_sub(st.vec_to_player, Believed_player_pos, pos);
		// Robot and player at the same point have no direction between them; a fixed unit vector
		// keeps later dot products meaningful.
		if (vm_vec_normalize_quick(st.vec_to_player) == 0)
			st.vec_to_player = {F1_0, 0, 0};
		st.player_visibility = player_is_visible_from_object(obj, pos, ri.field_of_view[Difficulty_level], st.vec_to_player);
		if (st.player_visibility == 2)
		{
			// The player has just come into view. An idle robot goes straight to the firing state.
			// Coming from a clear line outside its view it plays the attack sound, and from not
			// seeing the player at all the sight sound.
			if (ail.previous_visibility != 2)
			{
				ai_static &aip = obj.ctype.ai_info;
				if (aip.flags[AI_FLAG_STATE_NOW] == AI_STATE_IDLE || aip.flags[AI_FLAG_STATE_GOAL] == AI_STATE_IDLE)
				{
					aip.flags[AI_FLAG_STATE_NOW] = AI_STATE_FIRE;
					aip.flags[AI_FLAG_STATE_GOAL] = AI_STATE_FIRE;
				}
				if (ail.previous_visibility == 1)
				{
					if (GameTime64 - ail.time_player_sound_attacked > F1_0 / 4)
					{
						digi_link_sound_to_pos(ri.attack_sound, obj.segnum, 0, pos, 0, F1_0);
						ail.time_player_sound_attacked = GameTime64;
					}
				}
				else if (GameTime64 - ail.time_player_seen > F1_0 / 2)
				{
					digi_link_sound_to_pos(ri.see_sound, obj.segnum, 0, pos, 0, F1_0);
					ail.time_player_sound_attacked = GameTime64;
					ail.next_misc_sound_time = GameTime64 + F1_0 + d_rand() * 4;
				}
			}
			if (ail.next_misc_sound_time < GameTime64)
			{
				ail.next_misc_sound_time = GameTime64 + (d_rand() + F1_0) * (7 - Difficulty_level) / 2;
				digi_link_sound_to_pos(ri.attack_sound, obj.segnum, 0, pos, 0, F1_0);
			}
		}
		// Stored before the change below, so the record holds what the ray found, not what
		// awareness made of it. It is not updated while the player is cloaked.
		ail.previous_visibility = static_cast<uint8_t>(st.player_visibility);
	}
	st.visibility_computed = true;
#if VK_GAME == 2
	// An aware robot treats a clear line as full sight, even with the player outside its field of
	// view.
	if (ail.player_awareness_type != player_awareness_type_t::PA_NONE && st.player_visibility == 1)
		st.player_visibility = 2;
#endif // VK_GAME == 2
	if (st.player_visibility)
		ail.time_player_seen = GameTime64;
}

// The goal state becomes lock unless the robot is starting to flinch.
void ai_state_rule(ai_static &aip)
{
	if (aip.flags[AI_FLAG_STATE_GOAL] != AI_STATE_FLINCH || aip.flags[AI_FLAG_STATE_NOW] == AI_STATE_FLINCH)
		aip.flags[AI_FLAG_STATE_GOAL] = AI_STATE_LOCK;
}

bool maybe_ai_do_actual_firing_stuff(const object &obj, const ai_static &aip)
{
	// Whether a robot may still shoot in a network game although it was refused the right to move:
	// it must be in the firing state and not about to flinch.
	return (Game_mode & GM_NETWORK) && obj.id != ROBOT_ID_OPENER && aip.flags[AI_FLAG_STATE_GOAL] != AI_STATE_FLINCH && aip.flags[AI_FLAG_STATE_NOW] == AI_STATE_FIRE;
}

#if VK_GAME == 1
void ai_turn_randomly(const vms_vector &vec_to_player, object &obj, fix rate, int previous_visibility)
{
	// A robot that saw the player before turns towards it now and then, about one call in eleven;
	// otherwise it tumbles on.
	if (previous_visibility && d_rand() > 0x7400)
	{
		ai_turn_towards_vector(vec_to_player, obj, rate);
		return;
	}
	vms_vector &r = obj.mtype.phys_info.rotvel;
	// Each axis feeds the next, so the turning never settles into a plain spin. An axis faster
	// than F1_0 / 8 is cut to a quarter, which keeps the motion slow.
	r.y += F1_0 / 64;
	r.x += r.y / 6;
	r.y += r.z / 4;
	r.z += r.x / 10;
	for (fix *c : {&r.x, &r.y, &r.z})
		if (std::abs(*c) > F1_0 / 8)
			*c /= 4;
}
#endif // VK_GAME == 1

// Visibility point and gun point of this frame.
void compute_gun_point(object &obj, ai_frame_state &st, const robot_info &ri, objnum_t n)
{
	const ai_static &aip = obj.ctype.ai_info;
	const ai_local &ail = aip.ail;
#if VK_GAME == 2
	// Finding a gun point costs work, so robots that did not see the player last time do it only
	// on one tick in four, each on its own tick.
	const bool tick = ail.previous_visibility || !((static_cast<unsigned>(n) ^ static_cast<unsigned>(d_tick_count)) & 3);
	if (tick && ready_to_fire_any_weapon(ri, ail) && st.dist_to_player < F1_0 * 200 && ri.n_guns && !ri.attack_type)
	{
		// The active gun when the first weapon is ready; otherwise only the second weapon can be,
		// and that one fires from gun 0.
		const unsigned gun = ail.next_fire <= 0 ? static_cast<unsigned>(aip.flags[AI_FLAG_ACTIVE_GUN]) : 0;
		calc_gun_point(st.gun_point, obj, gun);
		st.vis_vec_pos = st.gun_point;
		return;
	}
#else
	(void)n;
	if (ail.next_fire <= 0 && st.dist_to_player < F1_0 * 200 && ri.n_guns && !ri.attack_type)
	{
		calc_gun_point(st.gun_point, obj, static_cast<unsigned>(aip.flags[AI_FLAG_ACTIVE_GUN]));
		st.vis_vec_pos = st.gun_point;
		return;
	}
#endif // VK_GAME == 2
	st.vis_vec_pos = obj.pos;
	st.gun_point = {};
}

// The frame's work; do_ai_frame below wraps it to log what changed.
void ai_frame(vmobjptridx_t objp)
{
	// Runs in a fixed order: timers, the believed position, the gun point, then sight, mode and
	// state. Later steps use what earlier ones left in st. Many steps return early, and whatever
	// follows then waits for another frame, while the timers at the top have already run.
	object &obj = *objp;
	const objnum_t objnum = objp.get_unchecked_index();
	ai_static &aip = obj.ctype.ai_info;
	ai_local &ail = aip.ail;
	if (obj.id >= Robot_info.size())
		return;
	const robot_info &ri = Robot_info[obj.id];
	ai_frame_state st;
	const auto compute_vis = [&]
	{ compute_vis_and_vec(objp, st, ail, ri); };
	// Spreads costly work over the ticks by object number. Robot 5 gets its quarter tick when the
	// lowest two bits of the tick count are 01: at ticks 1, 5, 9 and so on.
	const auto tick_slot = static_cast<unsigned>(objnum) ^ static_cast<unsigned>(d_tick_count);
	const bool quarter_tick = !(tick_slot & 3);
	ail.next_action_time -= FrameTime;
	// Stunned.
	if (aip.flags[AI_FLAG_SKIP_FRAMES] > 0)
	{
		--aip.flags[AI_FLAG_SKIP_FRAMES];
#if VK_GAME == 2
		physics_info &pi = obj.mtype.phys_info;
		// The spin given by the stun loses a sixteenth per frame, and thrust is switched off with
		// the last stunned frame so that it does not go on turning.
		if (pi.flags & PF_USES_THRUST)
		{
			pi.rotthrust.x = pi.rotthrust.x * 15 / 16;
			pi.rotthrust.y = pi.rotthrust.y * 15 / 16;
			pi.rotthrust.z = pi.rotthrust.z * 15 / 16;
			if (!aip.flags[AI_FLAG_SKIP_FRAMES])
				pi.flags &= ~PF_USES_THRUST;
		}
#endif // VK_GAME == 2
		return;
	}
#if VK_GAME == 2
	// Death roll.
	if (aip.dying_start_time)
	{
		// A death_roll of 4 rolls for 3 seconds; values from 10 up reach the limit of 6 seconds.
		const fix roll = std::min(ri.death_roll / 2 + 1, 6) * F1_0;
		if (do_robot_dying_frame(objp, aip.dying_start_time, roll, aip.dying_sound_playing, ri.deathroll_sound, ri.death_roll * F1_0 / 8, ri.death_roll * F1_0 / 2))
		{
			// The explosion is asked for with a delay of a quarter second, so the robot may live a
			// few more frames. Restarting the roll keeps it from exploding again in each of them.
			aip.dying_start_time = GameTime64;
			explode_object(objp, F1_0 / 4);
			digi_link_sound_to_object2(11, objp, 0, F1_0 * 2, vm_distance{F1_0 * 512});
			if (Current_level_num < 0 && ri.thief)
				recreate_thief(obj.id);
		}
		return;
	}
#endif // VK_GAME == 2
       // Upkeep.
	if (aip.flags[AI_FLAG_STATE_GOAL] == AI_STATE_FLINCH && ready_to_fire_any_weapon(ri, ail))
		aip.flags[AI_FLAG_STATE_GOAL] = AI_STATE_FIRE;
#if VK_GAME == 2
	// A record may hold a behaviour outside the known range. It becomes normal, since the rest of
	// the frame compares against the known values; the test relies on their order.
	if (aip.behavior < static_cast<uint8_t>(ai_behavior::AIB_STILL) || aip.behavior > static_cast<uint8_t>(ai_behavior::AIB_FOLLOW))
#else
	if (aip.behavior < static_cast<uint8_t>(ai_behavior::AIB_STILL) || aip.behavior > static_cast<uint8_t>(ai_behavior::AIB_STATION))
#endif // VK_GAME == 2
		aip.behavior = static_cast<uint8_t>(ai_behavior::AIB_NORMAL);
	// Timers run on below zero, and the movement code reads how long a robot has gone without
	// firing, down to about -2 seconds. Stopping at -8 keeps them from running down without end.
	if (ail.next_fire > -F1_0 * 8)
		ail.next_fire -= FrameTime;
#if VK_GAME == 2
	// Kept above zero for types without a second weapon, so this timer never looks ready.
	if (!has_second_weapon(ri))
		ail.next_fire2 = F1_0 * 8;
	else if (ail.next_fire2 > -F1_0 * 8)
		ail.next_fire2 -= FrameTime;
#endif // VK_GAME == 2
	if (ail.time_since_processed < F1_0 * 256)
		ail.time_since_processed += FrameTime;
	// Believed player position.
	const object *ship = ConsoleObject;
	if (!ship)
		return;
#if VK_GAME == 2
	if ((aip.flags[AI_FLAG_BITS] & AI_BIT_CAMERA_WOKE) && Ai_last_missile_camera != object_none)
	{
		Believed_player_pos = vcobjptr(Ai_last_missile_camera)->pos;
	}
	else if (cheats.robotskillrobots)
	{
		// The gun point is not worked out yet, so the ray has to start from the robot's centre.
		// The result counts for the whole frame: later sight tests are skipped, and the direction
		// set in the loop stays on the chosen robot.
		st.vis_vec_pos = obj.pos;
		compute_vis();
		if (st.player_visibility)
		{
			// Takes the nearest visible robot closer than 100 units. best shrinks with each find,
			// and the distance is tested first so that rays are cast only for nearer candidates.
			fix best = F1_0 * 100;
			for (unsigned i = 0; i < Objects.size(); ++i)
			{
				const object &o = Objects.data()[i];
				if (o.type != OBJ_ROBOT || i == objnum)
					continue;
				const fix d = vm_vec_dist_quick(o.pos, obj.pos);
				if (d < best && object_to_object_visibility(obj, o, FVI_SEE_THROUGH_WALLS))
				{
					best = d;
					Believed_player_pos = o.pos;
					Believed_player_seg = o.segnum;
					vm_vec_normalized_dir_quick(st.vec_to_player, o.pos, obj.pos);
				}
			}
		}
	}
	else
#endif // VK_GAME == 2
	{
		st.visibility_computed = false;
		st.player_visibility = -1;
		if (player_is_cloaked())
			Believed_player_pos = Ai_cloak_info[objnum & 7].last_position;
		else
			Believed_player_pos = ship->pos;
	}
	// Must follow the choice of target above, since range tests from here on use this distance.
	st.dist_to_player = vm_vec_dist_quick(Believed_player_pos, obj.pos);
	compute_gun_point(obj, st, ri, objnum);
	const bool network = Game_mode & GM_NETWORK;
	// Agitated robots come looking.
#if VK_GAME == 2
	if (!network && !is_beh(aip, ai_behavior::AIB_STILL) && !is_beh(aip, ai_behavior::AIB_RUN_FROM) && !is_beh(aip, ai_behavior::AIB_SNIPE) && !ri.companion && !ri.thief)
#else
	if (false)
#endif // VK_GAME == 2
	{
		// Above agitation 70, robots within 200 units set out now and then. The frame time scales
		// the chance, and more agitation raises it. Agitation 80 at difficulty 2 asks for a path
		// length of 10 + 2 + 4 = 16. The rest of the frame is skipped.
		if (Overall_agitation > 70 && st.dist_to_player < F1_0 * 200 && d_rand() < FrameTime / 4 && d_rand() * (Overall_agitation - 40) > F1_0 * 5)
		{
			create_path_to_player(obj, Overall_agitation / 8 + Difficulty_level + 4, 1);
			return;
		}
	}
	// Failed moves.
	if (ail.retry_count && !network)
	{
		// Failed moves add up, and past 3 the robot does something suited to its mode, such as
		// making a new path or heading for the middle of its segment. Frames without a failure
		// halve the count (3, 1, 0), so single bumps are soon forgotten.
		ail.consecutive_retries += ail.retry_count;
		ail.retry_count = 0;
		if (ail.consecutive_retries > 3)
		{
			switch (ail.mode)
			{
			case ai_mode::AIM_STILL:
#if VK_GAME == 2
				if (ri.attack_type)
					move_towards_segment_center(obj);
				else if (!is_beh(aip, ai_behavior::AIB_STILL) && !is_beh(aip, ai_behavior::AIB_STATION) && !is_beh(aip, ai_behavior::AIB_FOLLOW))
					attempt_to_resume_path(obj);
#else
				if (!is_beh(aip, ai_behavior::AIB_STILL) && !is_beh(aip, ai_behavior::AIB_STATION))
					attempt_to_resume_path(obj);
#endif // VK_GAME == 2
				break;
			case ai_mode::AIM_FOLLOW_PATH:
				attempt_to_resume_path(obj);
				break;
			case ai_mode::AIM_CHASE_OBJECT:
				create_path_to_player(obj, Overall_agitation / 8 + Difficulty_level + 4, 1);
				break;
			case ai_mode::AIM_RUN_FROM_OBJECT:
				move_towards_segment_center(obj);
				obj.mtype.phys_info.velocity = {};
				create_n_segment_path(obj, 5, segment_none);
				ail.mode = ai_mode::AIM_RUN_FROM_OBJECT;
				break;
#if VK_GAME == 2
			case ai_mode::AIM_BEHIND:
				move_towards_segment_center(obj);
				obj.mtype.phys_info.velocity = {};
				break;
			case ai_mode::AIM_GOTO_PLAYER:
				move_towards_segment_center(obj);
				create_path_to_player(obj, 100, 1);
				break;
			case ai_mode::AIM_GOTO_OBJECT:
				Escort_goal_object = ESCORT_GOAL_UNSPECIFIED;
				break;
#else
			case ai_mode::AIM_HIDE:
				move_towards_segment_center(obj);
				obj.mtype.phys_info.velocity = {};
				if (Overall_agitation > 50 - 4 * Difficulty_level)
					create_path_to_player(obj, Overall_agitation / 8 + 4, 1);
				else
					create_n_segment_path(obj, 5, segment_none);
				break;
#endif // VK_GAME == 2
			case ai_mode::AIM_OPEN_DOOR:
				create_n_segment_path_to_door(obj, 5, segment_none);
				break;
			default:
				break;
			}
			ail.consecutive_retries = 0;
		}
	}
	else
		ail.consecutive_retries /= 2;
	// Robot makers.
	{
		// A robot inside a robot maker only follows its path out; it neither looks nor fires until
		// it has left. In game 2 this holds while the maker's station is enabled.
		const segment &seg = segment_at(obj.segnum);
#if VK_GAME == 2
		if (!network && seg.special == SEGMENT_IS_ROBOTMAKER && seg.matcen_num >= 0 && static_cast<unsigned>(seg.matcen_num) < Station.size() && Station[static_cast<unsigned>(seg.matcen_num)].Enabled)
#else
		if (!network && seg.special == SEGMENT_IS_ROBOTMAKER)
#endif // VK_GAME == 2
		{
			ai_follow_path(objp, 1, nullptr);
			return;
		}
	}
	// Awareness decays.
	if (ail.player_awareness_type != player_awareness_type_t::PA_NONE)
	{
		// Awareness fades one type at a time, each lower type lasting 2 seconds. Type 3 set for 3
		// seconds falls to 2, then 1, and is gone after 7 seconds unless something renews it.
		ail.player_awareness_time -= FrameTime;
		if (ail.player_awareness_time <= 0)
		{
			ail.player_awareness_time = F1_0 * 2;
			ail.player_awareness_type = static_cast<player_awareness_type_t>(static_cast<uint8_t>(ail.player_awareness_type) - 1);
		}
	}
	else
		aip.flags[AI_FLAG_STATE_GOAL] = AI_STATE_IDLE;
	// With the player dead, unaware robots within 200 units move off now and then: those nearer
	// than 30 units leave, the others come to the spot. The empty branches keep robots on a path,
	// and snipers, from being given a new one.
	if (Player_dead_state && ail.player_awareness_type == player_awareness_type_t::PA_NONE)
		if (st.dist_to_player < F1_0 * 200 && d_rand() < FrameTime / 8 && !is_beh(aip, ai_behavior::AIB_RUN_FROM) && !is_beh(aip, ai_behavior::AIB_STILL))
		{
			if (!ai_multiplayer_awareness(objp, 30))
				return;
			send_position(objp, 0);
			if (ail.mode == ai_mode::AIM_FOLLOW_PATH && aip.cur_path_index < aip.path_length - 1)
			{
			}
#if VK_GAME == 2
			else if (is_beh(aip, ai_behavior::AIB_SNIPE))
			{
			}
#endif // VK_GAME == 2
			else if (st.dist_to_player < F1_0 * 30)
				create_n_segment_path(obj, 5, segment_none);
			else
				create_path_to_player(obj, 20, 1);
		}
	// Noticing.
	if (ail.player_awareness_type > player_awareness_type_t::PA_WEAPON_WALL_COLLISION)
	{
		// Strongly aware robots test their sight each frame, and a clear line is enough to count
		// as seeing.
		compute_vis();
		if (st.player_visibility == 1)
			st.player_visibility = 2;
	}
	else if (!ail.previous_visibility && quarter_tick && st.dist_to_player < F1_0 * 100)
	{
		const fix rval = d_rand();
		// The chance to notice falls with distance: at 64 units and difficulty 0 sval is 1.0, so
		// the random value must lie below the frame time. The headlight draws attention without
		// any luck.
		const fix sval = (st.dist_to_player * (Difficulty_level + 1)) / 64;
		if (fixmul(rval, sval) < FrameTime || (ship->ctype.player_info.powerup_flags & PLAYER_FLAGS_HEADLIGHT_ON))
		{
			ail.player_awareness_type = player_awareness_type_t::PA_PLAYER_COLLISION;
			ail.player_awareness_time = F1_0 * 3;
			compute_vis();
			if (st.player_visibility == 1)
				st.player_visibility = 2;
		}
	}
	// Once the flinch pose has been reached the robot goes back to lock; without this it would
	// stay in it.
	if (aip.flags[AI_FLAG_STATE_GOAL] == AI_STATE_FLINCH && aip.flags[AI_FLAG_STATE_NOW] == AI_STATE_FLINCH)
		aip.flags[AI_FLAG_STATE_GOAL] = AI_STATE_LOCK;
	// Joint animation.
	if (st.dist_to_player < F1_0 * 100)
	{
		// Animation is limited to 100 units. Farther robots, whose joints could not be seen to
		// move anyway, take on the goal state at once.
		st.object_animates = do_silly_animation(obj);
		if (st.object_animates)
			ai_frame_animation(obj);
	}
	else
		aip.flags[AI_FLAG_STATE_NOW] = aip.flags[AI_FLAG_STATE_GOAL];
	// Bosses.
	if (ri.boss_flag)
	{
		// Bosses do not flinch: either state is turned into firing, so hits cannot hold up their
		// attack.
		if (aip.flags[AI_FLAG_STATE_GOAL] == AI_STATE_FLINCH)
			aip.flags[AI_FLAG_STATE_GOAL] = AI_STATE_FIRE;
		if (aip.flags[AI_FLAG_STATE_NOW] == AI_STATE_FLINCH)
			aip.flags[AI_FLAG_STATE_NOW] = AI_STATE_FIRE;
		if (ri.boss_flag == 1)
			do_boss_stuff(objp, st.player_visibility);
		else if (ri.boss_flag == 2)
		{
			compute_vis();
			do_super_boss_stuff(objp, st.dist_to_player, st.player_visibility);
		}
#if VK_GAME == 2
		else
		{
			compute_vis();
			do_level_boss_stuff(objp, st.player_visibility);
		}
#endif // VK_GAME == 2
	}
	// Time slicing of distant, unaware robots.
#if VK_GAME == 2
	if (!ri.companion && !ri.thief && ail.player_awareness_type <= player_awareness_type_t::PA_WEAPON_WALL_COLLISION && (!is_beh(aip, ai_behavior::AIB_SNIPE) || ail.mode == ai_mode::AIM_SNIPE_WAIT))
	{
		// Stations on their way home are handled each frame up to 250 units away. Other unaware
		// robots that do not see the player wait distance / 128 seconds between turns, half a
		// second at 64 units.
		if (is_beh(aip, ai_behavior::AIB_STATION) && ail.mode == ai_mode::AIM_FOLLOW_PATH && aip.hide_segment != obj.segnum)
		{
			if (st.dist_to_player > F1_0 * 250)
				return;
		}
		else if (!ail.previous_visibility && ail.time_since_processed < st.dist_to_player / 128)
			return;
	}
	// Starting 0 to 1.5 frames below zero, by object number, keeps robots at like distances from
	// all falling due in the same frame.
	ail.time_since_processed = -(FrameTime * static_cast<fix>(objnum & 3)) / 2;
#else
	if (ail.player_awareness_type <= player_awareness_type_t::PA_WEAPON_WALL_COLLISION)
	{
		const bool walking_home = is_beh(aip, ai_behavior::AIB_STATION) && ail.mode == ai_mode::AIM_FOLLOW_PATH && aip.hide_segment != obj.segnum;
		// Game 1 slices by distance: beyond 250 units a robot acts every 2 seconds, beyond 150
		// every second and beyond 100 every half second. A station walking home is held back only
		// by the first limit.
		if (st.dist_to_player > F1_0 * 250 && ail.time_since_processed <= F1_0 * 2)
			return;
		if (!walking_home)
		{
			if (st.dist_to_player > F1_0 * 150 && ail.time_since_processed <= F1_0)
				return;
			if (st.dist_to_player > F1_0 * 100 && ail.time_since_processed <= F1_0 / 2)
				return;
		}
	}
	ail.time_since_processed = 0;
#endif // VK_GAME == 2
       // The door opener.
	bool skip_to_waking = false;
	if (obj.id == ROBOT_ID_OPENER)
	{
		// The opener keeps out of the player's way. After backing off it skips its mode step,
		// which could push it back, and goes on with the waking step.
		if (obj.segnum == ship->segnum)
		{
			if (!ai_multiplayer_awareness(objp, 97))
				return;
			compute_vis();
			move_away_from_player(objp, obj, st.vec_to_player, 0);
			send_position(objp, 0);
			skip_to_waking = true;
		}
		else if (ail.mode != ai_mode::AIM_STILL)
		{
			const int door = openable_doors_in_segment(obj.segnum);
			if (door != -1)
			{
				ail.mode = ai_mode::AIM_OPEN_DOOR;
				aip.flags[AI_FLAG_DOOR_SIDE] = static_cast<int8_t>(door);
			}
			else if (ail.mode != ai_mode::AIM_FOLLOW_PATH)
			{
				if (!ai_multiplayer_awareness(objp, 50))
					return;
				create_n_segment_path_to_door(obj, Difficulty_level + 8, segment_none);
				send_position(objp, 0);
			}
#if VK_GAME == 2
			if (ail.next_action_time < 0)
			{
				compute_vis();
				if (st.player_visibility)
				{
					static std::array<segnum_t, MAX_SEGMENTS> bfs;
					// The list starts from the ship's segment, so the robots nearest the player
					// are reached first.
					const unsigned n = create_bfs_list(ship->segnum, bfs.data(), 70);
					bool done = false;
					for (unsigned i = 0; i < n && !done; ++i)
						for (objnum_t k = segment_at(bfs[i]).objects; k != object_none && !done; k = vcobjptr(k)->next)
						{
							object &o = *vmobjptr(k);
							if (o.type != OBJ_ROBOT || o.id == ROBOT_ID_OPENER || o.id >= Robot_info.size())
								continue;
							ai_static &oa = o.ctype.ai_info;
							const robot_info &ori = Robot_info[o.id];
							if (is_beh(oa, ai_behavior::AIB_RUN_FROM) || is_beh(oa, ai_behavior::AIB_SNIPE) || ori.boss_flag || ori.companion)
								continue;
							// An opener that sees the player sends one other robot to attack as a
							// sniper, then waits 10 seconds at difficulty 0 down to 2 at
							// difficulty 4 before the next. Fleeing robots, snipers, bosses and
							// the guide robot are passed over.
							oa.behavior = static_cast<uint8_t>(ai_behavior::AIB_SNIPE);
							oa.ail.mode = ai_mode::AIM_SNIPE_ATTACK;
							done = true;
						}
					ail.next_action_time = (NDL - Difficulty_level) * F1_0 * 2;
				}
			}
#endif // VK_GAME == 2
		}
		else
		{
			compute_vis();
			if (st.player_visibility)
			{
				if (!ai_multiplayer_awareness(objp, 50))
					return;
				create_n_segment_path_to_door(obj, Difficulty_level + 8, segment_none);
				send_position(objp, 0);
			}
		}
	}
#if VK_GAME == 2
	// Snipers.
	if (!skip_to_waking && is_beh(aip, ai_behavior::AIB_SNIPE))
	{
		// In network games snipers other than the thief are turned into ordinary chasing robots.
		if (network && !ri.thief)
		{
			aip.behavior = static_cast<uint8_t>(ai_behavior::AIB_NORMAL);
			ail.mode = ai_mode::AIM_CHASE_OBJECT;
			return;
		}
		// A sniper that did not see the player acts only on its quarter tick and leaves the frame
		// here on the others. A standing one begins its attack when it sees the player or is shot.
		if (ail.previous_visibility || quarter_tick)
		{
			compute_vis();
			bool go_on = true;
			if (ail.mode == ai_mode::AIM_STILL)
			{
				if (st.player_visibility || ail.player_awareness_type == player_awareness_type_t::PA_WEAPON_ROBOT_COLLISION)
					ail.mode = ai_mode::AIM_SNIPE_ATTACK;
				else
					go_on = false;
			}
			if (go_on && !ri.thief && ail.mode != ai_mode::AIM_STILL)
				do_snipe_frame(objp, st.dist_to_player, st.player_visibility, st.vec_to_player);
		}
		else if (!ri.thief && !ri.companion)
			return;
	}
	// The guide robot.
	if (!skip_to_waking && ri.companion)
	{
		compute_vis();
		do_escort_frame(objp, st.dist_to_player, st.player_visibility);
		if (aip.danger_laser_num != object_none)
		{
			const object &d = *vcobjptr(aip.danger_laser_num);
			if (d.type == OBJ_WEAPON && d.signature == aip.danger_laser_signature)
				ai_move_relative_to_player(objp, ail, st.dist_to_player, st.vec_to_player, ship->size + ri.circle_distance[Difficulty_level], 1, st.player_visibility);
		}
		// The guide robot fires flares at doors in its way, or when it comes to the player and is
		// within 60 units. The dot product keeps it from flaring while it is well in front of the
		// ship.
		if (ready_to_fire_any_weapon(ri, ail) && (openable_door_on_near_path(obj, aip) || (ail.mode == ai_mode::AIM_GOTO_PLAYER && st.dist_to_player < F1_0 * 60 && vm_vec_dot(ship->orient.fvec, st.vec_to_player) > -F1_0 / 4)))
		{
			Laser_create_new_easy(obj.orient.fvec, obj.pos, objp, FLARE_ID, 1);
			ail.next_fire = F1_0 / 2;
			if (!Buddy_allowed_to_talk)
				ail.next_fire += d_rand() * 4;
		}
	}
	// The thief.
	if (!skip_to_waking && ri.thief)
	{
		compute_vis();
		do_thief_frame(objp, st.dist_to_player, st.player_visibility, st.vec_to_player);
		if (ready_to_fire_any_weapon(ri, ail) && openable_door_on_near_path(obj, aip))
		{
			Laser_create_new_easy(obj.orient.fvec, obj.pos, objp, FLARE_ID, 1);
			ail.next_fire = F1_0 / 2;
			if (Stolen_item_index == 0)
				ail.next_fire += d_rand() * 4;
		}
	}
#endif // VK_GAME == 2
       // The mode step.
	if (!skip_to_waking)
	{
		// Used when the right to move was refused: a robot already in the firing state may still
		// shoot, from where it stands.
		const auto refused = [&]
		{
			if (maybe_ai_do_actual_firing_stuff(obj, aip))
				ai_do_actual_firing_stuff(objp, aip, ail, ri, st.vec_to_player, st.dist_to_player, st.gun_point, st.player_visibility, st.object_animates, static_cast<unsigned>(aip.flags[AI_FLAG_ACTIVE_GUN]));
		};
		switch (ail.mode)
		{
		case ai_mode::AIM_CHASE_OBJECT:
		{
			fix circle_distance = ri.circle_distance[Difficulty_level] + ship->size;
#if VK_GAME == 2
			// Adds 0 to 7.5 units by object number, so that robots chasing together do not crowd
			// onto one ring.
			if (!ri.attack_type)
				circle_distance += (objnum & 15) * F1_0 / 2;
#endif // VK_GAME == 2
			compute_vis();
			bool end_step = false;
			if (st.player_visibility < 2)
			{
#if VK_GAME == 2
				if (ail.previous_visibility == 2)
				{
					if (!ai_multiplayer_awareness(objp, 53))
					{
						refused();
						return;
					}
					create_path_to_player(obj, 8, 1);
					send_position(objp, 0);
				}
				else
#endif // VK_GAME == 2
					if (!st.player_visibility && st.dist_to_player > F1_0 * 80 && !network)
					{
						if (is_beh(aip, ai_behavior::AIB_STATION))
						{
							ail.goal_segment = aip.hide_segment;
							create_path_to_station(obj, 15);
						}
#if VK_GAME == 1
						else
							create_n_segment_path(obj, 5, segment_none);
#endif // VK_GAME == 1
						end_step = true;
					}
			}
			if (end_step)
				break;
			// An idle robot that sees the player starts to search, more readily with full sight.
			// With d_rand() at most 0x7fff the second test cannot pass from 128 units on at
			// visibility 1, or from 256 at visibility 2.
			if (aip.flags[AI_FLAG_STATE_NOW] == AI_STATE_IDLE && aip.flags[AI_FLAG_STATE_GOAL] == AI_STATE_IDLE && st.player_visibility > 0)
				if (d_rand() < FrameTime * st.player_visibility && d_rand() * st.player_visibility > st.dist_to_player / 256)
				{
					aip.flags[AI_FLAG_STATE_GOAL] = AI_STATE_SEARCH;
					aip.flags[AI_FLAG_STATE_NOW] = AI_STATE_SEARCH;
				}
			// After 8 seconds without seeing the player the robot stops circling. Game 1 lays a
			// path to the player; in a game-2 network game a distant robot stands still.
			if (GameTime64 - ail.time_player_seen > F1_0 * 8)
			{
#if VK_GAME == 2
				if (network && !st.player_visibility && st.dist_to_player > F1_0 * 70)
				{
					ail.mode = ai_mode::AIM_STILL;
					return;
				}
				if (!ai_multiplayer_awareness(objp, 64))
				{
					refused();
					return;
				}
#else
				if (!ai_multiplayer_awareness(objp, 64))
				{
					refused();
					return;
				}
				create_path_to_player(obj, 10, 1);
#endif // VK_GAME == 2
				break;
			}
			if (aip.flags[AI_FLAG_STATE_NOW] == AI_STATE_IDLE || aip.flags[AI_FLAG_STATE_GOAL] == AI_STATE_IDLE)
				break;
			if (!ai_multiplayer_awareness(objp, 70))
			{
				refused();
				return;
			}
			ai_evaded = 0;
			ai_move_relative_to_player(objp, ail, st.dist_to_player, st.vec_to_player, circle_distance, 0, st.player_visibility);
			// Turns on every other tick only, so turning here is half as frequent as moving.
			if ((tick_slot & 1) && (aip.flags[AI_FLAG_STATE_GOAL] == AI_STATE_SEARCH || aip.flags[AI_FLAG_STATE_GOAL] == AI_STATE_LOCK))
			{
				if (st.player_visibility)
					ai_turn_towards_vector(st.vec_to_player, obj, ri.turn_time[Difficulty_level]);
#if VK_GAME == 1
				else if (!network)
					ai_turn_randomly(st.vec_to_player, obj, ri.turn_time[Difficulty_level], ail.previous_visibility);
#endif // VK_GAME == 1
			}
			send_position(objp, ai_evaded);
			ai_evaded = 0;
			do_firing_stuff(obj, st.player_visibility, st.vec_to_player);
			break;
		}
		case ai_mode::AIM_RUN_FROM_OBJECT:
			compute_vis();
			if (st.player_visibility && ail.player_awareness_type == player_awareness_type_t::PA_NONE)
				ail.player_awareness_type = player_awareness_type_t::PA_WEAPON_ROBOT_COLLISION;
			if (!(network && !st.player_visibility) && ai_multiplayer_awareness(objp, 75))
			{
				ai_follow_path(objp, st.player_visibility, &st.vec_to_player);
				send_position(objp, 0);
			}
			ai_state_rule(aip);
#if VK_GAME == 2
			if (ail.next_fire <= 0 && st.player_visibility)
#else
			if (ail.next_fire <= 0)
#endif // VK_GAME == 2
			{
				if (!ai_multiplayer_awareness(objp, 75))
				{
					refused();
					return;
				}
				// Fleeing robots drop mines behind themselves: both the direction and the starting
				// point, one unit from the centre, are opposite to the facing. In game 2 the next
				// one comes after 5 seconds at difficulty 0 and 3 at difficulty 4.
				vms_vector fire_vec = obj.orient.fvec;
				vm_vec_negate(fire_vec);
				vms_vector fire_pos;
				vm_vec_add(fire_pos, obj.pos, fire_vec);
#if VK_GAME == 2
				const bool super_mine = aip.flags[AI_FLAG_BITS] & AI_BIT_SUPER_MINES;
				Laser_create_new_easy(fire_vec, fire_pos, objp, super_mine ? ROBOT_SUPERPROX_ID : PROXIMITY_ID, 1);
				ail.next_fire = (10 - Difficulty_level) * F1_0 / 2;
				if (network)
				{
					send_position(objp, 1);
					// Mines have no gun, so negative numbers are sent instead: -1 for a proximity
					// bomb and -2 for a super mine.
					multi_send_robot_fire(objp, super_mine ? -2 : -1, fire_vec);
				}
#else
				Laser_create_new_easy(fire_vec, fire_pos, objp, PROXIMITY_ID, 1);
				ail.next_fire = F1_0 * 5;
				if (network)
				{
					send_position(objp, 1);
					multi_send_robot_fire(objp, -1, fire_vec);
				}
#endif // VK_GAME == 2
			}
			break;
		case ai_mode::AIM_FOLLOW_PATH:
		{
			int weight = 65;
			// Weight 64 instead of 65 for a station whose path ends at its home segment. The
			// length and index are checked first because the last path point is read from
			// Point_segs.
			if (is_beh(aip, ai_behavior::AIB_STATION) && aip.path_length > 0 && aip.hide_index >= 0 && aip.hide_index + aip.path_length <= static_cast<int>(MAX_POINT_SEGS) && Point_segs[static_cast<unsigned>(aip.hide_index + aip.path_length - 1)].segnum == aip.hide_segment)
				weight = 64;
			compute_vis();
			if (!ai_multiplayer_awareness(objp, weight))
			{
				refused();
				return;
			}
			ai_follow_path(objp, st.player_visibility, &st.vec_to_player);
			ai_state_rule(aip);
#if VK_GAME == 2
			if (!is_beh(aip, ai_behavior::AIB_RUN_FROM))
			{
				do_firing_stuff(obj, st.player_visibility, st.vec_to_player);
				if (st.player_visibility == 2 && !is_beh(aip, ai_behavior::AIB_FOLLOW) && !is_beh(aip, ai_behavior::AIB_RUN_FROM) && !is_beh(aip, ai_behavior::AIB_SNIPE) && obj.id != ROBOT_ID_OPENER && !ri.companion && !ri.thief && !ri.attack_type)
					ail.mode = ai_mode::AIM_CHASE_OBJECT;
			}
			// Gives the pursuit up when the player is both far and long unseen. With a pursuit of
			// 2 at difficulty 1 that is beyond 80 units and after 1.5 seconds. The path is cleared
			// along with the mode.
			if (is_beh(aip, ai_behavior::AIB_NORMAL) && ail.mode == ai_mode::AIM_FOLLOW_PATH && !st.player_visibility && st.dist_to_player > F1_0 * 20 * (ri.pursuit + 2 * Difficulty_level) && GameTime64 - ail.time_player_seen > (Difficulty_level + ri.pursuit) * F1_0 / 2)
			{
				ail.mode = ai_mode::AIM_STILL;
				aip.hide_index = -1;
				aip.path_length = 0;
			}
#else
			if (!is_beh(aip, ai_behavior::AIB_RUN_FROM) && !is_beh(aip, ai_behavior::AIB_FOLLOW_PATH) && obj.id != ROBOT_ID_OPENER)
			{
				do_firing_stuff(obj, st.player_visibility, st.vec_to_player);
				if (st.player_visibility && !ri.attack_type)
					ail.mode = ai_mode::AIM_CHASE_OBJECT;
			}
			if (is_beh(aip, ai_behavior::AIB_NORMAL) && ail.mode == ai_mode::AIM_FOLLOW_PATH && !st.player_visibility)
			{
				ail.mode = ai_mode::AIM_STILL;
				aip.hide_index = -1;
				aip.path_length = 0;
			}
#endif // VK_GAME == 2
			send_position(objp, 0);
			break;
		}
#if VK_GAME == 1
		case ai_mode::AIM_HIDE:
			compute_vis();
			if (!ai_multiplayer_awareness(objp, 71))
			{
				refused();
				return;
			}
			ai_follow_path(objp, st.player_visibility, nullptr);
			ai_state_rule(aip);
			send_position(objp, 0);
			break;
#else
		case ai_mode::AIM_BEHIND:
			if (!ai_multiplayer_awareness(objp, 71))
			{
				refused();
				return;
			}
			compute_vis();
			if (st.player_visibility == 2)
			{
				vms_vector goal;
				// A positive dot product means the robot is already behind the ship, and the goal
				// lies straight behind. Otherwise it first makes for the ship's side it is on, so
				// it goes round rather than through.
				if (vm_vec_dot(ship->orient.fvec, st.vec_to_player) > 0)
				{
					goal = ship->orient.fvec;
					vm_vec_negate(goal);
				}
				else
				{
					goal = ship->orient.rvec;
					if (vm_vec_dot(ship->orient.rvec, st.vec_to_player) > 0)
						vm_vec_negate(goal);
				}
				// The distance swings by up to about 8 units over 64 ticks, out of step between
				// robots. With the random 8 units below, it makes the goal hard to predict.
				vm_vec_scale(goal, 2 * (obj.size + ship->size + (((d_tick_count + 4 * objnum) & 63) << 12)));
				vms_vector goal_point;
				vm_vec_add(goal_point, ship->pos, goal);
				vms_vector rand_vec;
				make_random_vector(rand_vec);
				vm_vec_scale_add2(goal_point, rand_vec, F1_0 * 8);
				vms_vector to_goal;
				vm_vec_normalized_dir_quick(to_goal, goal_point, obj.pos);
				move_towards_vector(obj, to_goal, 0);
				ai_turn_towards_vector(st.vec_to_player, obj, ri.turn_time[Difficulty_level]);
				ai_do_actual_firing_stuff(objp, aip, ail, ri, st.vec_to_player, st.dist_to_player, st.gun_point, st.player_visibility, st.object_animates, static_cast<unsigned>(aip.flags[AI_FLAG_ACTIVE_GUN]));
			}
			ai_state_rule(aip);
			send_position(objp, 0);
			break;
#endif // VK_GAME == 1
		case ai_mode::AIM_STILL:
			// A standing robot takes notice within 120 units at difficulty 0 and 200 at difficulty
			// 4, or at any distance when strongly aware.
			if (st.dist_to_player < F1_0 * 120 + Difficulty_level * F1_0 * 20 || ail.player_awareness_type >= player_awareness_type_t::PA_PLAYER_COLLISION)
			{
				compute_vis();
#if VK_GAME == 2
				if (st.player_visibility == 2 || ail.previous_visibility == 2)
#else
				if (st.player_visibility || ail.previous_visibility || (!network && d_rand() > 0x4000))
#endif // VK_GAME == 2
				{
					if (!ai_multiplayer_awareness(objp, 71))
					{
						refused();
						return;
					}
					ai_turn_towards_vector(st.vec_to_player, obj, ri.turn_time[Difficulty_level]);
					send_position(objp, 0);
				}
				do_firing_stuff(obj, st.player_visibility, st.vec_to_player);
				if (st.player_visibility == 2)
				{
					if (ri.attack_type == 1)
					{
						// A melee robot cannot fight from its place, so seeing the player makes it
						// an ordinary robot for good and it closes in.
						aip.behavior = static_cast<uint8_t>(ai_behavior::AIB_NORMAL);
						if (!ai_multiplayer_awareness(objp, 80))
						{
							refused();
							return;
						}
						ai_evaded = 0;
						ai_move_relative_to_player(objp, ail, st.dist_to_player, st.vec_to_player, 0, 0, st.player_visibility);
						send_position(objp, ai_evaded);
						ai_evaded = 0;
					}
					else
					{
						if (!ai_multiplayer_awareness(objp, 81))
						{
							refused();
							return;
						}
						// Other standing robots keep their post; evade_only lets them dodge a
						// weapon and nothing more.
						ai_move_relative_to_player(objp, ail, st.dist_to_player, st.vec_to_player, 0, 1, st.player_visibility);
						send_position(objp, 0);
					}
				}
				else if (is_beh(aip, ai_behavior::AIB_STATION) && obj.segnum != aip.hide_segment && st.dist_to_player > F1_0 * 80 && !network)
				{
					ail.goal_segment = aip.hide_segment;
					create_path_to_station(obj, 15);
				}
			}
			break;
		case ai_mode::AIM_OPEN_DOOR:
		{
			if (!ai_multiplayer_awareness(objp, 62))
				return;
			// The stored side may be any byte; the remainder keeps it a valid side number.
			const unsigned side = static_cast<unsigned>(aip.flags[AI_FLAG_DOOR_SIDE]) % MAX_SIDES_PER_SEGMENT;
			vms_vector center, goal_vector;
			compute_center_point_on_side(center, segment_at(obj.segnum), side);
			vm_vec_normalized_dir_quick(goal_vector, center, obj.pos);
			ai_turn_towards_vector(goal_vector, obj, ri.turn_time[Difficulty_level]);
			move_towards_vector(obj, goal_vector, 0);
			send_position(objp, 0);
			break;
		}
#if VK_GAME == 2
		case ai_mode::AIM_GOTO_PLAYER:
		case ai_mode::AIM_GOTO_OBJECT:
			ai_follow_path(objp, 2, &st.vec_to_player);
			send_position(objp, 0);
			break;
		case ai_mode::AIM_SNIPE_ATTACK:
		case ai_mode::AIM_SNIPE_FIRE:
		case ai_mode::AIM_SNIPE_RETREAT_BACKWARDS:
			if (ai_multiplayer_awareness(objp, 53))
			{
				ai_do_actual_firing_stuff(objp, aip, ail, ri, st.vec_to_player, st.dist_to_player, st.gun_point, st.player_visibility, st.object_animates, static_cast<unsigned>(aip.flags[AI_FLAG_ACTIVE_GUN]));
				if (ri.thief)
					ai_move_relative_to_player(objp, ail, st.dist_to_player, st.vec_to_player, 0, 0, st.player_visibility);
			}
			break;
		// Nothing left to do here: the snipe and thief modes were already handled by
		// do_snipe_frame and do_thief_frame above.
		case ai_mode::AIM_WANDER:
		case ai_mode::AIM_SNIPE_RETREAT:
		case ai_mode::AIM_SNIPE_WAIT:
		case ai_mode::AIM_THIEF_ATTACK:
		case ai_mode::AIM_THIEF_RETREAT:
		case ai_mode::AIM_THIEF_WAIT:
			break;
#endif // VK_GAME == 2
		default:
			// A mode that has no step in this game falls back to chasing.
			ail.mode = ai_mode::AIM_CHASE_OBJECT;
			break;
		}
	}
	// Waking by sight.
	compute_vis();
#if VK_GAME == 2
	if (st.player_visibility == 2 && !is_beh(aip, ai_behavior::AIB_FOLLOW) && !ri.thief && ail.player_awareness_type == player_awareness_type_t::PA_NONE)
	{
		// A robot woken by a missile camera saw the missile, not the player. Its mark is used up
		// once instead of making it aware.
		if (aip.flags[AI_FLAG_BITS] & AI_BIT_CAMERA_WOKE)
			aip.flags[AI_FLAG_BITS] &= ~AI_BIT_CAMERA_WOKE;
		else
			ail.player_awareness_type = player_awareness_type_t::PA_PLAYER_COLLISION;
	}
#else
	if (st.player_visibility == 2 && !is_beh(aip, ai_behavior::AIB_FOLLOW_PATH) && ail.player_awareness_type == player_awareness_type_t::PA_NONE)
		ail.player_awareness_type = player_awareness_type_t::PA_PLAYER_COLLISION;
#endif // VK_GAME == 2
	if (!st.object_animates)
		aip.flags[AI_FLAG_STATE_NOW] = aip.flags[AI_FLAG_STATE_GOAL];
	// State transition.
	if (ail.player_awareness_type != player_awareness_type_t::PA_NONE)
	{
		// Types start at 1 and the table's blocks at 0. The remainders and the limit of 3 keep odd
		// values from a record inside the table.
		const unsigned a = static_cast<unsigned>(ail.player_awareness_type) - 1;
		const unsigned cur = static_cast<unsigned>(aip.flags[AI_FLAG_STATE_NOW]) % 7;
		const unsigned goal = static_cast<unsigned>(aip.flags[AI_FLAG_STATE_GOAL]) % 7;
		int8_t new_goal = Ai_transition_table[std::min(a, 3u)][cur][goal];
		// Lowered right after the lookup, so that one hit makes the robot flinch once and not in
		// each frame while it stays aware.
		if (ail.player_awareness_type == player_awareness_type_t::PA_WEAPON_ROBOT_COLLISION)
		{
			ail.player_awareness_type = player_awareness_type_t::PA_PLAYER_COLLISION;
			ail.player_awareness_time = F1_0 * 3;
		}
		if (aip.flags[AI_FLAG_STATE_NOW] == AI_STATE_NONE)
			aip.flags[AI_FLAG_STATE_NOW] = AI_STATE_IDLE;
		if (new_goal == AI_STATE_ERROR)
			new_goal = AI_STATE_IDLE;
		aip.flags[AI_FLAG_STATE_GOAL] = new_goal;
	}
	// Firing state.
	if (aip.flags[AI_FLAG_STATE_GOAL] == AI_STATE_FIRE)
	{
		for (unsigned g = 0; g < ri.n_guns && g < MAX_SUBMODELS; ++g)
			ail.goal_state[g] = AI_STATE_FIRE;
		// Goes to the firing state without waiting for the joints to finish, as soon as a weapon
		// is ready.
		if (ready_to_fire_any_weapon(ri, ail))
			aip.flags[AI_FLAG_STATE_NOW] = AI_STATE_FIRE;
	}
	if (aip.flags[AI_FLAG_STATE_GOAL] != AI_STATE_FLINCH && obj.id != ROBOT_ID_OPENER)
	{
		switch (aip.flags[AI_FLAG_STATE_NOW])
		{
		case AI_STATE_NONE:
			compute_vis();
			if (vm_vec_dot(obj.orient.fvec, st.vec_to_player) >= F1_0 / 2 && aip.flags[AI_FLAG_STATE_GOAL] == AI_STATE_IDLE)
				aip.flags[AI_FLAG_STATE_GOAL] = AI_STATE_SEARCH;
			break;
		case AI_STATE_IDLE:
			if (aip.flags[AI_FLAG_STATE_GOAL] == AI_STATE_IDLE)
			{
				compute_vis();
				// An idle robot that sees the player with a weapon ready only sets its goal here;
				// the shot follows in a later frame.
				if (ready_to_fire_any_weapon(ri, ail) && st.player_visibility)
				{
					aip.flags[AI_FLAG_STATE_GOAL] = AI_STATE_FIRE;
					return;
				}
			}
			break;
		case AI_STATE_SEARCH:
			if (!ai_multiplayer_awareness(objp, 60))
				return;
			compute_vis();
			if (st.player_visibility == 2)
			{
				ai_turn_towards_vector(st.vec_to_player, obj, ri.turn_time[Difficulty_level]);
				send_position(objp, 0);
			}
#if VK_GAME == 1
			else if (!network)
				ai_turn_randomly(st.vec_to_player, obj, ri.turn_time[Difficulty_level], ail.previous_visibility);
#endif // VK_GAME == 1
			break;
		case AI_STATE_LOCK:
			compute_vis();
			// In a network game a robot that cannot see the player does not ask for the right to
			// move, which leaves that right to robots that need it.
			if (!(network && !st.player_visibility))
			{
				if (!ai_multiplayer_awareness(objp, 68))
					return;
				if (st.player_visibility == 2)
				{
					ai_turn_towards_vector(st.vec_to_player, obj, ri.turn_time[Difficulty_level]);
					send_position(objp, 0);
				}
#if VK_GAME == 1
				else if (!network)
					ai_turn_randomly(st.vec_to_player, obj, ri.turn_time[Difficulty_level], ail.previous_visibility);
#endif // VK_GAME == 1
			}
			break;
		case AI_STATE_FIRE:
			compute_vis();
			if (st.player_visibility == 2)
			{
				// Refused the right to turn, the robot still tries to shoot in the direction it
				// already faces.
				if (!ai_multiplayer_awareness(objp, 93))
				{
					if (network)
					{
						ai_do_actual_firing_stuff(objp, aip, ail, ri, st.vec_to_player, st.dist_to_player, st.gun_point, st.player_visibility, st.object_animates, static_cast<unsigned>(aip.flags[AI_FLAG_ACTIVE_GUN]));
						return;
					}
				}
				ai_turn_towards_vector(st.vec_to_player, obj, ri.turn_time[Difficulty_level]);
				send_position(objp, 0);
			}
#if VK_GAME == 1
			else if (!network)
				ai_turn_randomly(st.vec_to_player, obj, ri.turn_time[Difficulty_level], ail.previous_visibility);
#endif // VK_GAME == 1
			ai_do_actual_firing_stuff(objp, aip, ail, ri, st.vec_to_player, st.dist_to_player, st.gun_point, st.player_visibility, st.object_animates, static_cast<unsigned>(aip.flags[AI_FLAG_ACTIVE_GUN]));
			break;
		case AI_STATE_RECOIL:
			if (quarter_tick)
			{
				compute_vis();
				if (st.player_visibility == 2)
				{
					if (!ai_multiplayer_awareness(objp, 69))
						return;
					ai_turn_towards_vector(st.vec_to_player, obj, ri.turn_time[Difficulty_level]);
					send_position(objp, 0);
				}
			}
			break;
		case AI_STATE_FLINCH:
			break;
		default:
			aip.flags[AI_FLAG_STATE_GOAL] = AI_STATE_IDLE;
			aip.flags[AI_FLAG_STATE_NOW] = AI_STATE_IDLE;
			break;
		}
	}
	// Gun rotation while the player is out of sight.
	if (st.player_visibility > 0)
		return;
	if (ri.n_guns == 0)
		return;
	// Tries another gun each frame while the player is hidden. The sight ray starts at the active
	// gun when it is ready, so a gun with a clear line can find the player where another cannot.
	if (++aip.flags[AI_FLAG_ACTIVE_GUN] >= ri.n_guns)
	{
#if VK_GAME == 2
		// Gun 0 is left out of the rotation when it belongs to the second weapon, unless it is the
		// only gun.
		aip.flags[AI_FLAG_ACTIVE_GUN] = ri.n_guns == 1 || !has_second_weapon(ri) ? 0 : 1;
#else
		aip.flags[AI_FLAG_ACTIVE_GUN] = 0;
#endif // VK_GAME == 2
	}
}

// Names of the modes for the log.
const char *mode_name(ai_mode m)
{
	switch (m)
	{
	case ai_mode::AIM_STILL:
		return "still";
	case ai_mode::AIM_WANDER:
		return "wander";
	case ai_mode::AIM_FOLLOW_PATH:
		return "follow path";
	case ai_mode::AIM_CHASE_OBJECT:
		return "chase";
	case ai_mode::AIM_RUN_FROM_OBJECT:
		return "flee";
#if VK_GAME == 1
	case ai_mode::AIM_HIDE:
		return "hide";
#else
	case ai_mode::AIM_BEHIND:
		return "behind";
#endif // VK_GAME == 1
	case ai_mode::AIM_FOLLOW_PATH_2:
		return "follow path 2";
	case ai_mode::AIM_OPEN_DOOR:
		return "open door";
#if VK_GAME == 2
	case ai_mode::AIM_GOTO_PLAYER:
		return "go to player";
	case ai_mode::AIM_GOTO_OBJECT:
		return "go to object";
	case ai_mode::AIM_SNIPE_ATTACK:
	case ai_mode::AIM_SNIPE_FIRE:
	case ai_mode::AIM_SNIPE_RETREAT:
	case ai_mode::AIM_SNIPE_RETREAT_BACKWARDS:
	case ai_mode::AIM_SNIPE_WAIT:
		return "snipe";
	case ai_mode::AIM_THIEF_ATTACK:
	case ai_mode::AIM_THIEF_RETREAT:
	case ai_mode::AIM_THIEF_WAIT:
		return "thief";
#endif // VK_GAME == 2
	}
	return "unknown";
}

} // namespace

// Runs the robot's frame and logs what came of it, comparing the mode and awareness noted before
// with those after.
void do_ai_frame(vmobjptridx_t objp)
{
	const ai_local &ail = objp->ctype.ai_info.ail;
	const ai_mode mode = ail.mode;
	const bool aware = ail.player_awareness_type != player_awareness_type_t::PA_NONE;
	ai_frame(objp);
	// The robot may have exploded and its slot been reused: only robots
	// still under AI control are told about.
	if (objp->type != OBJ_ROBOT || objp->control_type != CT_AI)
		return;
	const unsigned n = objp.get_unchecked_index();
	if (!aware && ail.player_awareness_type != player_awareness_type_t::PA_NONE)
		con_printf(CON_VERBOSE, "Robot %u notices the player", n);
		// The guide robot tells its goals itself; its modes change with them.
#if VK_GAME == 2
	if (objp->id < Robot_info.size() && Robot_info[objp->id].companion)
		return;
#endif // VK_GAME == 2
	// Compares the text pointers. Modes that share one return statement share one text, so going
	// from one snipe mode to another is not logged.
	if (mode_name(ail.mode) != mode_name(mode))
		con_printf(CON_VERBOSE, "Robot %u: %s", n, mode_name(ail.mode));
}

// Returns the first side with a door a robot can simply fly up to and open: closed, unlocked,
// needing no key and not hidden. Returns -1 when there is none.
int openable_doors_in_segment(segnum_t segnum)
{
	const segment &seg = segment_at(segnum);
	for (unsigned i = 0; i < MAX_SIDES_PER_SEGMENT; ++i)
	{
		const wallnum_t wn = seg.sides[i].wall_num;
		// Also catches wall_none, which is larger than any wall number.
		if (wn >= MAX_WALLS)
			continue;
		const wall &w = Walls.data()[wn];
		if (w.type == WALL_DOOR && w.keys == KEY_NONE && w.state == WALL_DOOR_CLOSED && !(w.flags & WALL_DOOR_LOCKED) && !(w.clip_num >= 0 && static_cast<unsigned>(w.clip_num) < WallAnims.size() && (WallAnims[static_cast<unsigned>(w.clip_num)].flags & WCF_HIDDEN)))
			return static_cast<int>(i);
	}
	return -1;
}

// Looks for such a door in the robot's own segment and in the next two points of its path. The
// guide robot and the thief use it to decide on a flare.
bool openable_door_on_near_path(const object &obj, const ai_static &aip)
{
	if (aip.path_length < 1)
		return false;
	if (openable_doors_in_segment(obj.segnum) != -1)
		return true;
	const int step = aip.flags[AI_FLAG_PATH_STEP];
	for (int k = 1; k <= 2; ++k)
	{
		if (aip.path_length < k + 1)
			return false;
		// The path step gives the direction of travel. With hide_index 100, cur_path_index 3 and a
		// step of 1, points 104 and 105 are looked at. Indexes outside the pool are skipped.
		const int idx = aip.hide_index + aip.cur_path_index + k * step;
		if (idx < 0 || idx >= static_cast<int>(MAX_POINT_SEGS))
			continue;
		const segnum_t s = Point_segs[static_cast<unsigned>(idx)].segnum;
		if (s < Segments.get_count() && openable_doors_in_segment(s) != -1)
			return true;
	}
	return false;
}

} // namespace vks
