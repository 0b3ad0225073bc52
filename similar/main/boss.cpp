/*
 * Bosses: the segments a boss may teleport to and gate robots into, its
 * cloaking and teleporting, the robots it gates in or spews when hit, and
 * its death roll, which starts the mine's self-destruct.
 */
#include "ai.h"

#include "cntrlcen.h"
#include "console.h"
#include "digi.h"
#include "effects.h"
#include "fireball.h"
#include "fvi.h"
#include "gameseg.h"
#include "gameseq.h"
#include "gametime.h"
#include "frametime.h"
#include "mission.h"
#include "morph.h"
#include "multi.h"
#include "player.h"
#include "polyobj.h"
#include "robot.h"
#include "segment.h"
#include "vclip.h"
#include "wall.h"

#include <algorithm>

namespace vks
{

// Runs the bosses' special behaviour from lists and timers prepared at level start.
// init_boss_for_level must run first: it sets the three intervals and searches the mine for the
// segments that teleporting and gating later draw from. During play, do_boss_stuff and, in game 2,
// do_level_boss_stuff switch the cloak on and off and teleport the boss midway through it by
// comparing GameTime64 with shared start times. do_super_boss_stuff adds gating on top. Gated and
// spewed robots both pass through create_gated_robot, so they share one timer and one head count.
boss_special_segment_array_t Boss_teleport_segs;
boss_special_segment_array_t Boss_gate_segs;
int8_t Boss_dying;
int8_t Boss_dying_sound_playing;
fix64 Boss_dying_start_time;
fix64 Last_teleport_time;
fix64 Last_gate_time;
fix Gate_interval;
fix Boss_teleport_interval;
fix Boss_cloak_interval;

// Repeated types are drawn more often: type 8 fills 4 of the 21 places and type 20 fills 3, while
// type 1 has a single place.
const std::array<uint8_t, 21> Super_boss_gate_list{{0, 1, 8, 9, 10, 11, 12, 15, 16, 18, 19, 20, 22, 0, 8, 11, 19, 20, 8, 20, 8}};

#if VK_GAME == 2
// The tables of this block are indexed by boss_flag - BOSS_D2, so callers first check that the
// difference is below NUM_D2_BOSSES.
const std::array<int8_t, NUM_D2_BOSSES> Boss_teleports{{1, 1, 1, 1, 1, 1, 1, 1}};
const std::array<int8_t, NUM_D2_BOSSES> Boss_spew_more{{0, 1, 0, 0, 0, 0, 0, 0}};
const std::array<int8_t, NUM_D2_BOSSES> Boss_spews_bots_energy{{1, 1, 0, 1, 0, 1, 1, 1}};
const std::array<int8_t, NUM_D2_BOSSES> Boss_spews_bots_matter{{0, 0, 1, 1, 1, 1, 0, 1}};
const std::array<int8_t, NUM_D2_BOSSES> Boss_invulnerable_energy{{0, 0, 1, 1, 0, 0, 0, 0}};
const std::array<int8_t, NUM_D2_BOSSES> Boss_invulnerable_matter{{0, 0, 0, 0, 1, 1, 1, 0}};
const std::array<int8_t, NUM_D2_BOSSES> Boss_invulnerable_spot{{0, 0, 0, 0, 0, 1, 0, 1}};
// How many leading entries of the boss's Spew_bots row may be drawn. The count must stop before
// the -1 fillers: index 1 has a count of 1, so it can give nothing but type 37.
const std::array<int, NUM_D2_BOSSES> Max_spew_bots{{2, 1, 2, 3, 3, 3, 3, 3}};
const std::array<std::array<int, 3>, NUM_D2_BOSSES> Spew_bots{{
    {{38, 40, -1}},
    {{37, -1, -1}},
    {{43, 57, -1}},
    {{26, 27, 58}},
    {{59, 58, 54}},
    {{60, 61, 54}},
    {{69, 29, 24}},
    {{72, 60, 73}},
}};
#endif // VK_GAME == 2

namespace
{

// Segments that may wait in the search's ring buffer. Being a power of two, it keeps the modulo
// indexing right even if the unsigned counters wrap.
constexpr unsigned QUEUE_SIZE = 256;
// The animation clip of a gating, its explosion and its sound.
constexpr int VCLIP_GATE = 10;
// The wall effect that runs while a super boss may gate.
constexpr int BOSS_GATE_EFFECT = 53;

objnum_t objnum_of(const object &o)
{
	// The subtraction needs a reference into Objects itself; a copy of an object would give a
	// meaningless number.
	return static_cast<objnum_t>(&o - Objects.data());
}

const robot_info *boss_type(const object &o)
{
	// The id is checked against the table before boss_flag is read, so an object with an unknown
	// robot type counts as no boss.
	if (o.type != OBJ_ROBOT || o.id >= Robot_info.size() || !Robot_info[o.id].boss_flag)
		return nullptr;
	return &Robot_info[o.id];
}

// A random element of a list; segment_none from an empty one.
segnum_t pick_from(const boss_special_segment_array_t &list)
{
	if (list.empty())
		return segment_none;
	// d_rand gives 0 to 32767, so the shift by 15 scales it to 0 to size - 1: with 10 entries,
	// 16384 * 10 >> 15 picks index 5.
	return list[(static_cast<unsigned>(d_rand()) * list.size()) >> 15];
}

// Whether the boss, moved into segnum, touches no wall at the segment's
// centre or halfway to one of its corners. The boss stays there.
bool boss_fits_in_segment(object &boss, segnum_t segnum)
{
	const segment &seg = segment_at(segnum);
	vms_vector centre;
	compute_segment_center(centre, seg);
	// The wall test takes nothing but the object, so the boss really has to be moved and relinked
	// before it; init_boss_segments puts it back once its search is over.
	boss.pos = centre;
	obj_relink(objnum_of(boss), segnum);
	if (!object_intersects_wall(boss))
		return true;
	for (const int v : seg.verts)
	{
		if (v < 0 || static_cast<unsigned>(v) >= Vertices.size())
			continue;
		const vms_vector &corner = Vertices[static_cast<unsigned>(v)];
		boss.pos = {(centre.x + corner.x) / 2, (centre.y + corner.y) / 2, (centre.z + corner.z) / 2};
		if (!object_intersects_wall(boss))
			return true;
	}
	return false;
}

[[maybe_unused]] bool is_final_level()
{
	return Current_mission && Current_level_num == Current_mission->last_level;
}

// The boss cloaks now.
void boss_start_cloak(vmobjptridx_t objp)
{
	Boss_cloak_start_time = GameTime64;
	// The hit that set off the cloak is used up here; left set, do_boss_stuff would count it again
	// as a hit on the cloaked boss and bring the teleport forward.
	Boss_hit_this_frame = 0;
	objp->ctype.ai_info.flags[AI_FLAG_BOSS_CLOAKED] = 1;
	con_printf(CON_VERBOSE, "Boss %hu cloaks", static_cast<unsigned short>(objp.get_unchecked_index()));
	if (Game_mode & GM_NETWORK)
		multi_send_boss_cloak(objp);
}

// Teleports happen only in the middle third of a cloak, and no sooner than
// the interval after the last one.
bool boss_may_teleport()
{
	return GameTime64 - Boss_cloak_start_time > BOSS_CLOAK_DURATION / 3 && Boss_cloak_start_time + BOSS_CLOAK_DURATION - GameTime64 > BOSS_CLOAK_DURATION / 3 && GameTime64 - Last_teleport_time > Boss_teleport_interval;
}

} // namespace

// Fills the list by a breadth-first search from the first boss found in Objects, passing sides
// that have no wall or can be flown through, until the list is full or nothing is left to visit.
// Without a boss in a valid segment the list stays empty.
void init_boss_segments(boss_special_segment_array_t &list, int size_check, int one_wall_hack)
{
	list.clear();
	object *boss = nullptr;
	for (object &o : Objects)
		if (o.type == OBJ_ROBOT && boss_type(o))
		{
			boss = &o;
			break;
		}
	if (!boss || boss->segnum >= Segments.get_count())
		return;
	const vms_vector original_pos = boss->pos;
	const segnum_t original_seg = boss->segnum;
	static std::array<uint8_t, MAX_SEGMENTS> visited;
	// The array is static and keeps the marks of the previous search, so it must be cleared on
	// each call.
	visited.fill(0);
	std::array<segnum_t, QUEUE_SIZE> queue;
	unsigned head = 0, tail = 0;
	// The boss's own segment goes in without a size test, so a list of size 1 means that no other
	// place was found.
	list.push_back(original_seg);
	visited[original_seg] = 1;
	queue[tail++ % QUEUE_SIZE] = original_seg;
	while (head != tail && list.size() < MAX_BOSS_TELEPORT_SEGS)
	{
		const segment &seg = segment_at(queue[head++ % QUEUE_SIZE]);
		for (unsigned side = 0; side < MAX_SIDES_PER_SEGMENT && list.size() < MAX_BOSS_TELEPORT_SEGS; ++side)
		{
			const segnum_t child = seg.children[side];
			if (!IS_CHILD(child) || child >= Segments.get_count())
				continue;
			// While one_wall_hack is above 0, a side is passed whatever its wall.
			if (!(seg.sides[side].wall_num == wall_none || (WALL_IS_DOORWAY(seg, side) & WID_FLY_FLAG) || one_wall_hack > 0))
				continue;
			if (one_wall_hack > 0)
				--one_wall_hack;
			// A full queue leaves the segment for another way in.
			if (visited[child] || tail - head >= QUEUE_SIZE)
				continue;
			visited[child] = 1;
			queue[tail++ % QUEUE_SIZE] = child;
			// A segment too tight for the boss is left off the list but stays in the queue, so the
			// search can still reach larger rooms behind it.
			if (!size_check || boss_fits_in_segment(*boss, child))
				list.push_back(child);
		}
	}
	// The size tests have moved the boss about, so its position and segment link are restored;
	// without size tests it never left and needs no relinking.
	boss->pos = original_pos;
	if (boss->segnum != original_seg)
		obj_relink(objnum_of(*boss), original_seg);
}

void init_boss_for_level()
{
#if VK_GAME == 2
	// Higher difficulty gates faster: 4 seconds at difficulty 0, and 4 - 3 * 2 / 3 = 2 seconds at
	// difficulty 3.
	Gate_interval = F1_0 * 4 - Difficulty_level * F1_0 * 2 / 3;
	if (is_final_level())
	{
		Boss_teleport_interval = F1_0 * 10;
		Boss_cloak_interval = F1_0 * 15;
	}
	else
	{
		Boss_teleport_interval = F1_0 * 7;
		Boss_cloak_interval = F1_0 * 10;
	}
#else
	// Half of 10 - difficulty in seconds: 5 at difficulty 0 and 3 at difficulty 4.
	Gate_interval = F1_0 * (10 - Difficulty_level) / 2;
	Boss_teleport_interval = F1_0 * 8;
	Boss_cloak_interval = F1_0 * 10;
#endif // VK_GAME == 2
	// Gating needs no size check, since other robots appear in these segments and not the boss;
	// teleporting does need it.
	init_boss_segments(Boss_gate_segs, 0, 0);
	init_boss_segments(Boss_teleport_segs, 1, 0);
	// A boss boxed into its own segment may teleport through one wall.
	if (Boss_teleport_segs.size() == 1)
		init_boss_segments(Boss_teleport_segs, 1, 1);
}

void teleport_boss(vmobjptridx_t objp)
{
	const segnum_t segnum = pick_from(Boss_teleport_segs);
	if (segnum == segment_none || segnum >= Segments.get_count())
		return;
	object &boss = *objp;
	if (Game_mode & GM_NETWORK)
		multi_send_boss_teleport(objp, segnum);
	con_printf(CON_VERBOSE, "Boss %hu teleports from segment %hu to segment %hu", static_cast<unsigned short>(objp.get_unchecked_index()), static_cast<unsigned short>(boss.segnum), static_cast<unsigned short>(segnum));
	compute_segment_center(boss.pos, segment_at(segnum));
	obj_relink(objp.get_unchecked_index(), segnum);
	Last_teleport_time = GameTime64;
	if (ConsoleObject)
	{
		vms_vector to_player;
		vm_vec_sub(to_player, ConsoleObject->pos, boss.pos);
		// A zero vector gives no direction to turn to, so a boss that lands exactly on the player
		// keeps its orientation.
		if (to_player.x || to_player.y || to_player.z)
			vm_vector_2_matrix(boss.orient, to_player, nullptr, nullptr);
	}
	digi_link_sound_to_pos(Vclip[VCLIP_GATE].sound_num, segnum, 0, boss.pos, 0, F1_0);
	// This must come before the boss's sound is linked again below, or it would silence the new
	// sound too.
	digi_kill_sound_linked_to_object(objp);
	ai_local &ail = boss.ctype.ai_info.ail;
	ail.next_fire = 0;
#if VK_GAME == 2
	ail.next_fire2 = 0;
	if (const robot_info *ri = boss_type(boss))
		digi_link_sound_to_object2(ri->see_sound, objp, 1, F1_0, vm_distance{F1_0 * 512});
#else
	digi_link_sound_to_object2(183, objp, 1, F1_0, vm_distance{F1_0 * 512});
#endif // VK_GAME == 2
}

// Makes one robot at pos, or at a random point of the segment when pos is null, and returns an
// empty pointer on failure. A call made too early or with a bad segment leaves the timer alone;
// the later failures set it so that a quarter of the interval remains.
imobjptridx_t create_gated_robot(segnum_t segnum, uint8_t object_id, const vms_vector *pos)
{
	if (GameTime64 - Last_gate_time < Gate_interval)
		return imobjptridx_t{};
	if (segnum >= Segments.get_count())
		return imobjptridx_t{};
	// A type the tables do not hold (the gate list names types 0 to 22)
	// makes no robot: the attempt fails as an occupied spot does.
	if (object_id >= N_robot_types || object_id >= Robot_info.size())
	{
		// With an interval of 2 seconds this looks like a gating 1.5 seconds ago, so the next
		// attempt may come in half a second instead of two.
		Last_gate_time = GameTime64 - 3 * Gate_interval / 4;
		return imobjptridx_t{};
	}
	unsigned boss_made = 0;
	for (const object &o : Objects)
		if (o.type == OBJ_ROBOT && o.matcen_creator == -1)
			++boss_made;
#if VK_GAME == 2
	// The test below is "more than", so one robot above this number can exist: at difficulty 2 the
	// limit is 10 and an eleventh is still made.
	const unsigned limit = 2 * (Difficulty_level + 3);
#else
	const unsigned limit = 2 * Difficulty_level + 3;
#endif // VK_GAME == 2
	if (boss_made > limit)
	{
		Last_gate_time = GameTime64 - 3 * Gate_interval / 4;
		return imobjptridx_t{};
	}
	const segment &seg = segment_at(segnum);
	vms_vector where;
	if (pos)
		where = *pos;
	else
		pick_random_point_in_seg(where, seg);
	const robot_info &ri = Robot_info[object_id];
	const unsigned model = static_cast<unsigned>(ri.model_num);
	const fix size = model < MAX_POLYGON_MODELS ? Polygon_models[model].rad : 0;
	for (objnum_t n = seg.objects; n != object_none && n < Objects.size();)
	{
		const object &o = Objects.data()[n];
		// The spot is taken when the centres are closer than the two radii together: radii of 5
		// and 4 collide at distance 8 but not at 9. Objects linked to neighbouring segments are
		// not looked at.
		if ((o.type == OBJ_ROBOT || o.type == OBJ_PLAYER || o.type == OBJ_CNTRLCEN) && vm_vec_dist_quick(where, o.pos) < size + o.size)
		{
			Last_gate_time = GameTime64 - 3 * Gate_interval / 4;
			return imobjptridx_t{};
		}
		// An object linked to itself would otherwise keep this walk going forever.
		if (o.next == n)
			break;
		n = o.next;
	}
	const vms_matrix identity{{F1_0, 0, 0}, {0, F1_0, 0}, {0, 0, F1_0}};
	const imobjptridx_t made = obj_create(OBJ_ROBOT, object_id, segnum, where, &identity, size, CT_AI, MT_PHYSICS, RT_POLYOBJ);
	if (made == object_none)
	{
		Last_gate_time = GameTime64 - 3 * Gate_interval / 4;
		return imobjptridx_t{};
	}
	object &robot = *made.get_unchecked_pointer();
	robot.rtype.pobj_info.model_num = ri.model_num;
	robot.rtype.pobj_info.subobj_flags = 0;
	robot.mtype.phys_info.flags |= PF_LEVELLING;
	robot.mtype.phys_info.mass = ri.mass;
	robot.mtype.phys_info.drag = ri.drag;
	// This mark is what the head count above looks for, so robots without it would not count
	// towards the limit.
	robot.matcen_creator = -1;
	robot.shields = ri.strength;
#if VK_GAME == 2
	robot.lifeleft = F1_0 * 30;
#endif // VK_GAME == 2
	init_ai_object(robot, ri.behavior, segment_none);
	Net_create_objnums[0] = made.get_unchecked_index();
	object_create_explosion(segnum, where, F1_0 * 10, VCLIP_GATE);
	digi_link_sound_to_pos(Vclip[VCLIP_GATE].sound_num, segnum, 0, where, 0, F1_0);
	morph_start(robot);
	Last_gate_time = GameTime64;
	con_printf(CON_VERBOSE, "Boss gates in robot %hu of type %u in segment %hu", static_cast<unsigned short>(made.get_unchecked_index()), static_cast<unsigned>(object_id), static_cast<unsigned short>(segnum));
	++Players[Player_num].num_robots_level;
	++Players[Player_num].num_robots_total;
	return made;
}

imobjptridx_t gate_in_robot(uint8_t type, segnum_t segnum)
{
	if (segnum >= Segments.get_count())
		return imobjptridx_t{};
	return create_gated_robot(segnum, type, nullptr);
}

void do_boss_dying_frame(vmobjptridx_t objp)
{
	const robot_info *ri = boss_type(*objp);
	if (!ri)
		return;
#if VK_GAME == 2
	const int sound = ri->deathroll_sound;
#else
	const int sound = 185;
#endif // VK_GAME == 2
	if (!do_robot_dying_frame(objp, Boss_dying_start_time, BOSS_DEATH_DURATION, Boss_dying_sound_playing, sound, F1_0 * 4, F1_0 * 4))
		return;
	// The exploding boss stays in the mine for a quarter of a second; restarting the roll's clock
	// keeps the next frames from finding the roll finished again and repeating the explosion.
	Boss_dying_start_time = GameTime64;
	con_printf(CON_VERBOSE, "Boss %hu explodes at the end of its death roll", static_cast<unsigned short>(objp.get_unchecked_index()));
	do_controlcen_destroyed_stuff(nullptr);
	explode_object(objp, F1_0 / 4);
	digi_link_sound_to_object2(11, objp, 0, F1_0 * 2, vm_distance{F1_0 * 512});
}

// Moves the boss between two states. Uncloaked, it cloaks when hit or when the cloak interval has
// passed since the last cloak ended; cloaked, it may teleport in the middle third and uncloaks
// when the duration is over. Once Boss_dying is set, the death roll replaces all of this.
void do_boss_stuff(vmobjptridx_t objp, int)
{
	if (Boss_dying)
	{
		do_boss_dying_frame(objp);
		return;
	}
	ai_static &aip = objp->ctype.ai_info;
	if (aip.flags[AI_FLAG_BOSS_CLOAKED])
	{
		if (boss_may_teleport())
		{
			if (ai_multiplayer_awareness(objp, 98))
				teleport_boss(objp);
		}
		else if (Boss_hit_this_frame)
		{
			// A hit on a cloaked boss that may not teleport yet moves the last teleport back in
			// time, which shortens the wait: by 1.75 seconds when the interval is 7.
			Boss_hit_this_frame = 0;
#if VK_GAME == 2
			Last_teleport_time -= Boss_teleport_interval / 4;
#else
			Last_teleport_time -= F1_0 * 2;
#endif // VK_GAME == 2
		}
		if (GameTime64 > Boss_cloak_start_time + BOSS_CLOAK_DURATION)
			aip.flags[AI_FLAG_BOSS_CLOAKED] = 0;
	}
	else if (Boss_hit_this_frame || GameTime64 - (Boss_cloak_start_time + BOSS_CLOAK_DURATION) > Boss_cloak_interval)
	{
		if (ai_multiplayer_awareness(objp, 95))
			boss_start_cloak(objp);
	}
}

void do_super_boss_stuff(vmobjptridx_t objp, fix dist_to_player, int player_visibility)
{
	// Remembers the effect's last state, so that network players are told when it changes and not
	// on each frame.
	static bool gate_effect_running;
	// A cloaked player counts as unseen, so outside network games the measured distance alone
	// decides below whether the boss gates.
	if (ConsoleObject && (ConsoleObject->ctype.player_info.powerup_flags & PLAYER_FLAGS_CLOAKED))
	{
		dist_to_player = vm_vec_dist_quick(objp->pos, ConsoleObject->pos);
		player_visibility = 0;
	}
	do_boss_stuff(objp, player_visibility);
	// In a network game player 0 alone goes on to gate, at whatever distance; the cloaking and
	// teleporting above have already run for the other players too.
	if (Game_mode & GM_NETWORK)
	{
		if (Player_num != 0)
			return;
	}
	else if (!(dist_to_player < F1_0 * 600 || player_visibility))
		return;
	// The effect announces a gating during the second half of the interval. A failed attempt
	// leaves three quarters of the interval elapsed, so the effect simply keeps running.
	const bool run = GameTime64 - Last_gate_time > Gate_interval / 2;
	if (run)
		restart_effect(BOSS_GATE_EFFECT);
	else
		stop_effect(BOSS_GATE_EFFECT);
	if (run != gate_effect_running)
	{
		gate_effect_running = run;
		if (Game_mode & GM_NETWORK)
		{
			if (run)
				multi_send_boss_start_gate(objp);
			else
				multi_send_boss_stop_gate(objp);
		}
	}
	if (GameTime64 - Last_gate_time > Gate_interval && ai_multiplayer_awareness(objp, 99))
	{
		const uint8_t type = Super_boss_gate_list[(static_cast<unsigned>(d_rand()) * Super_boss_gate_list.size()) >> 15];
		const segnum_t segnum = pick_from(Boss_gate_segs);
		if (segnum == segment_none)
			return;
		const imobjptridx_t robot = gate_in_robot(type, segnum);
		if (robot != object_none && (Game_mode & GM_NETWORK))
		{
			multi_send_boss_create_robot(objp, type, robot);
			map_objnum_local_to_local(robot.get_unchecked_index());
		}
	}
}

#if VK_GAME == 2
void do_level_boss_stuff(vmobjptridx_t objp, int player_visibility)
{
	const robot_info *ri = boss_type(*objp);
	if (!ri || ri->boss_flag < BOSS_D2 || static_cast<unsigned>(ri->boss_flag - BOSS_D2) >= NUM_D2_BOSSES)
		return;
	// An unseen or cloaked player leaves the boss idle unless it was hit within the last 2
	// seconds.
	if ((player_visibility == 0 || (ConsoleObject && (ConsoleObject->ctype.player_info.powerup_flags & PLAYER_FLAGS_CLOAKED))) && GameTime64 - Boss_hit_time > F1_0 * 2)
		return;
	if (Boss_dying || !Boss_teleports[static_cast<unsigned>(ri->boss_flag - BOSS_D2)])
		return;
	ai_static &aip = objp->ctype.ai_info;
	if (aip.flags[AI_FLAG_BOSS_CLOAKED])
	{
		// Refreshing the hit time keeps the check above open, so a cloak that has begun runs to
		// its end even if the player goes out of sight.
		Boss_hit_time = GameTime64;
		if (boss_may_teleport() && ai_multiplayer_awareness(objp, 98))
			teleport_boss(objp);
		// A clock that stands before the cloak's start, as after a jump back in game time, ends
		// the cloak instead of leaving it on until that time comes round again.
		if (GameTime64 > Boss_cloak_start_time + BOSS_CLOAK_DURATION || GameTime64 < Boss_cloak_start_time)
			aip.flags[AI_FLAG_BOSS_CLOAKED] = 0;
	}
	else if (GameTime64 - (Boss_cloak_start_time + BOSS_CLOAK_DURATION) > Boss_cloak_interval || GameTime64 < Boss_cloak_start_time)
	{
		if (ai_multiplayer_awareness(objp, 95))
			boss_start_cloak(objp);
	}
}

// Throws a robot out of the boss at pos. It is subject to the gating interval and head count of
// create_gated_robot, so many calls give an empty pointer.
imobjptridx_t boss_spew_robot(const object &boss, const vms_vector &pos)
{
	const robot_info *ri = boss_type(boss);
	if (!ri || ri->boss_flag < BOSS_D2 || static_cast<unsigned>(ri->boss_flag - BOSS_D2) >= NUM_D2_BOSSES)
		return imobjptridx_t{};
	const unsigned index = static_cast<unsigned>(ri->boss_flag - BOSS_D2);
	const segnum_t segnum = find_point_seg(pos, boss.segnum);
	if (segnum == segment_none)
		return imobjptridx_t{};
	const int type = Spew_bots[index][(static_cast<unsigned>(d_rand()) * static_cast<unsigned>(Max_spew_bots[index])) >> 15];
	if (type < 0)
		return imobjptridx_t{};
	const imobjptridx_t made = create_gated_robot(segnum, static_cast<uint8_t>(type), &pos);
	if (made == object_none || !FrameTime)
		return made;
	// The frames in one second at the current rate: 30 when a frame takes a thirtieth of a second.
	// A frame longer than a second gives 0, and the robot then keeps its plain start.
	const fix n = F1_0 / FrameTime;
	if (!n)
		return made;
	object &robot = *made.get_unchecked_pointer();
	int8_t &skip = robot.ctype.ai_info.flags[AI_FLAG_SKIP_FRAMES];
	// The sum is capped at 127, the largest value the int8_t flag holds; at 200 frames per second
	// it would otherwise turn negative.
	skip = static_cast<int8_t>(std::min<int>(skip + n, 127));
	physics_info &pi = robot.mtype.phys_info;
	// Subtracting 0x4000 centres the random number on zero, so the robot tumbles either way about
	// each axis; at 30 frames per second the thrust reaches about 30720.
	pi.rotthrust = {n * (d_rand() - 0x4000) / 16, n * (d_rand() - 0x4000) / 16, n * (d_rand() - 0x4000) / 16};
	pi.flags |= PF_USES_THRUST;
	vms_vector dir;
	// The direction runs from the boss's centre through pos, so the robot flies outwards at 128
	// units per second.
	vm_vec_normalized_dir_quick(dir, pos, boss.pos);
	vm_vec_copy_scale(pi.velocity, dir, F1_0 * 128);
	return made;
}
#endif // VK_GAME == 2

} // namespace vks
