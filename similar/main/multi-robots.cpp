/*
 * Robots in network games with robots: the control slots, claims and
 * releases, the robots' positions and shots, their deaths and dropped
 * contents, robots from robot makers and the bosses' actions.
 */
#include "multi-robots.h"

#include "ai.h"
#include "cargs.h"
#include "cntrlcen.h"
#include "console.h"
#include "digi.h"
#include "effects.h"
#include "fireball.h"
#include "fuelcen.h"
#include "game.h"
#include "gameseg.h"
#include "frametime.h"
#include "laser.h"
#include "morph.h"
#include "multi-local.h"
#include "multi.h"
#include "net_udp.h"
#include "physics.h"
#include "player.h"
#include "powerup.h"
#include "robot.h"
#include "gauges.h"
#include "segment.h"
#include "timer.h"
#include "vclip.h"
#include "weapon.h"

#if VK_GAME == 2
#include "thief.h"
#endif // VK_GAME == 2

#include <algorithm>
#include <climits>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace vks
{

using namespace multi_wire;
using vkc::F1_0;
using vkc::fix64;

// The slots are parallel arrays: index i describes one robot that this machine moves and reports
// to the others. A held robot points back through its own AI flags, with this player's number as
// controller and i as control slot, and the two sides have to be changed together.
// multi_can_move_robot fills a slot, multi_send_robot_position and multi_send_robot_fire queue
// work in it, multi_send_robot_frame sends that work, and release_slot or
// multi_delete_controlled_robot empties it.
std::array<objnum_t, MAX_ROBOTS_CONTROLLED> robot_controlled{{object_none, object_none, object_none, object_none, object_none}};
// The agitation last given to multi_can_move_robot for the held robot; the lowest value marks the
// slot that a more agitated robot may take over.
std::array<int, MAX_ROBOTS_CONTROLLED> robot_agitation;
// Three clocks per slot, in GameTime64: when the robot was claimed (eviction age), when a position
// was last queued (time-out), and when the robot was last allowed to move (idle test). A claim
// sets them together, so a new slot is neither idle nor timed out.
std::array<fix64, MAX_ROBOTS_CONTROLLED> robot_controlled_time, robot_last_send_time, robot_last_message_time;
// The pending value is 0 for nothing, 1 for an ordinary position and 2 for an urgent one. The
// fired value is 0 or 1, as a slot keeps a single unsent shot.
std::array<int, MAX_ROBOTS_CONTROLLED> robot_send_pending, robot_fired;
// A finished fire message waits here until multi_send_robot_frame sends it, because the buffer it
// was built in serves other messages meanwhile.
std::array<std::array<uint8_t, 21>, MAX_ROBOTS_CONTROLLED> robot_fire_buf;

namespace
{

// The slot handled last by the batch sender, and the last time-out check.
unsigned last_sent;
fix64 lastcheck;
// The second of the program's clock of the last line of robot positions.
fix64 last_logged_second = -1;

#if VK_GAME == 2
// An idle robot's slot is taken after this long; a robot must have been
// held this long before a more agitated one evicts it; a robot whose
// positions stop for this long is released.
constexpr fix64 idle_time = 2 * F1_0, evict_age = F1_0, timeout = 2 * F1_0;
#else
constexpr fix64 idle_time = 3 * F1_0, evict_age = 2 * F1_0, timeout = 3 * F1_0;
#endif // VK_GAME == 2

// The gate animation of bosses.
constexpr int BOSS_GATE_EFFECT = 53;

// Gives null for a number past the end of the object list and for an object that is not a robot,
// so numbers read from messages or left in old slots can be looked up directly.
object *robot_at(objnum_t n)
{
	if (n >= Objects.get_count())
		return nullptr;
	object &o = Objects.data()[n];
	return o.type == OBJ_ROBOT ? &o : nullptr;
}

// Null means that the robot's id lies outside the loaded types or the table; callers have to test
// it before reading type data.
const robot_info *info_of(const object &robot)
{
	return robot.id < std::min<std::size_t>(N_robot_types, MAX_ROBOT_TYPES) ? &Robot_info[robot.id] : nullptr;
}

bool is_boss(const object &robot)
{
	const robot_info *ri = info_of(robot);
	return ri && ri->boss_flag;
}

// Holds the number of the player who moves the robot, or -1 when nobody does.
int8_t &controller(object &robot)
{
	return robot.ctype.ai_info.flags[AI_FLAG_CONTROLLER];
}

// Its meaning depends on the controller. With the local player it is an index into the slot
// arrays. With nobody it is a counter: multi_can_move_robot counts it down before a local claim,
// and multi_do_robot_position counts it up towards handing the robot to the sender. With a remote
// player it is set to 0 and names no local slot.
int8_t &control_slot(object &robot)
{
	return robot.ctype.ai_info.flags[AI_FLAG_CONTROL_SLOT];
}

// The difference of pointers is an object number only for an element of Objects itself, not for a
// copy.
objnum_t index_of(const object &o)
{
	return static_cast<objnum_t>(&o - Objects.data());
}

bool slot_free(unsigned slot)
{
	return robot_controlled[slot] == object_none;
}

// Clears the slot side only. The robot's controller and control slot stay as they are, so a caller
// that still has the robot resets those itself. Agitation and times stay too, and the next claim
// overwrites them.
void free_slot(unsigned slot)
{
	robot_controlled[slot] = object_none;
	robot_send_pending[slot] = 0;
	robot_fired[slot] = 0;
}

// The local player's number and a known player's count, for the rotated
// comparisons of claims; never zero.
unsigned player_count()
{
	return N_players ? N_players : 1;
}

// The robot's position, at once.
void send_robot_position_now(const object &robot, int priority)
{
	auto &buf = fresh_multibuf();
	buf[0] = MULTI_ROBOT_POSITION;
	put8(&buf[1], Player_num);
	put_object(&buf[2], &buf[4], index_of(robot));
	quaternionpos q;
	create_quaternionpos(&q, robot, 0);
	put_quaternionpos(&buf[5], q);
	_multi_send_data(buf.data(), message_length[MULTI_ROBOT_POSITION], priority);
}

// Give up the robot of a slot: a queued position leaves first, urgently.
void release_slot(unsigned slot)
{
	// Kept in a local because multi_send_release_robot empties the slot on its way.
	const objnum_t held = robot_controlled[slot];
	if (object *r = robot_at(held))
	{
		if (robot_send_pending[slot])
		{
			// The position has to leave before the release: receivers mark the robot as unowned on
			// a release, and a position arriving after it would count towards a new takeover in
			// multi_do_robot_position.
			robot_send_pending[slot] = 0;
			send_robot_position_now(*r, MULTI_PRIO_NOW);
		}
		multi_send_release_robot(held);
	}
	// Also covers the cases in which the release left the slot filled: the object is no longer a
	// robot, or its control slot names a different index.
	free_slot(slot);
}

// The boss number of a boss message: a robot of a boss type.
object *boss_at(std::span<const uint8_t> m)
{
	// The number is used as it arrives, with no owner byte to translate it, so the machines have
	// to number the boss alike.
	object *boss = robot_at(get16(&m[1]));
	return boss && is_boss(*boss) ? boss : nullptr;
}

void send_boss_message(multiplayer_command_t type, objnum_t boss)
{
	auto &buf = fresh_multibuf();
	buf[0] = type;
	put16(&buf[1], boss);
	_multi_send_data(buf.data(), message_length[type], MULTI_PRIO_ACKED);
}

} // namespace

// Touches the slot arrays only; the controller flags in the robots are left alone.
void multi_reset_robot_slots()
{
	for (unsigned i = 0; i < MAX_ROBOTS_CONTROLLED; ++i)
	{
		free_slot(i);
		robot_agitation[i] = 0;
	}
}

// Asks whether this machine may move the robot now, and claims it if that is possible. A robot
// already held is refreshed; an unowned one needs enough agitation and a slot, which may be free,
// idle or taken from a calmer robot. True after a claim means that the slot, the robot's flags and
// the claim message are all in place.
bool multi_can_move_robot(vcobjptridx_t robotp, int agitation)
{
	object &robot = Objects.data()[robotp.get_unchecked_index()];
	if (Player_dead_state == 2)
		return false;
	const bool boss = is_boss(robot);
	if (boss && Boss_dying == 1)
		return false;
	const fix64 now = GameTime64;
	if (controller(robot) == static_cast<int>(Player_num))
	{
		const int slot = control_slot(robot);
		// A shot still waiting in the slot holds the robot back until multi_send_robot_frame has
		// sent it, so a second shot cannot overtake the first. The range test protects the array
		// index.
		if (slot < 0 || slot >= static_cast<int>(MAX_ROBOTS_CONTROLLED) || robot_fired[slot])
			return false;
		robot_agitation[slot] = agitation;
		// Being asked about counts as activity: a held robot for which these calls stop becomes
		// idle and loses its slot to the next claim.
		robot_last_message_time[slot] = now;
		return true;
	}
	// Reached for a robot that another player controls, or for an unowned one that is too calm to
	// claim. The override value lets it move all the same, but without a claim or a slot.
	if (controller(robot) != -1 || agitation < MULTI_ROBOT_CLAIM_AGITATION)
		return agitation == MULTI_ROBOT_OVERRIDE_AGITATION;
#if VK_GAME == 2
	// Raises a boss above ordinary robots in the eviction test below, and separates equal
	// agitations by player: agitation 80 for player 2 becomes 80 * 3 + 2 = 242.
	if (boss)
		agitation = agitation * 3 + static_cast<int>(Player_num);
#endif // VK_GAME == 2
	// An unowned robot with a positive counter is in its waiting time. Each call takes one off and
	// refuses, so a counter of 3 costs three refusals before a claim is tried.
	if (control_slot(robot) > 0)
	{
		--control_slot(robot);
		return false;
	}
	int taken = -1, pick = -1, lowest = INT_MAX;
	for (unsigned i = 0; i < MAX_ROBOTS_CONTROLLED; ++i)
	{
		// The first slot that is empty, or whose object is no longer a robot, ends the search. The
		// eviction candidate gathered so far then goes unused.
		if (slot_free(i) || !robot_at(robot_controlled[i]))
		{
			taken = static_cast<int>(i);
			break;
		}
		// With an idle time of two seconds, a robot last moved at 7.5 s is given up at 10 s, since
		// 9.5 < 10; at 9 s it would be kept.
		if (robot_last_message_time[i] + idle_time < now)
		{
			release_slot(i);
			taken = static_cast<int>(i);
			break;
		}
		// The minimum age stops robots from pushing each other out in quick turns. Among equal
		// agitations the lowest slot number stays the candidate, because the comparison is strict.
		if (robot_agitation[i] < lowest && robot_controlled_time[i] + evict_age < now)
		{
			lowest = robot_agitation[i];
			pick = static_cast<int>(i);
		}
	}
	if (taken < 0)
	{
#if VK_GAME == 2
		// The newcomer has to be strictly more agitated than the calmest candidate; a tie leaves
		// the holder in place. No candidate at all means that the held robots are too newly
		// claimed.
		if (pick < 0 || lowest >= agitation)
			return false;
#else
		// Here a candidate with agitation 68 or more keeps its slot, however agitated the newcomer
		// is.
		if (pick < 0 || lowest >= agitation || lowest > 67)
			return false;
#endif // VK_GAME == 2
		release_slot(static_cast<unsigned>(pick));
		taken = pick;
	}
	const unsigned slot = static_cast<unsigned>(taken);
	// Throws when the object is not a robot. Coming first, it leaves the robot's flags and the
	// slot unset in that case.
	multi_send_claim_robot(index_of(robot));
	robot_controlled_time[slot] = robot_last_message_time[slot] = robot_last_send_time[slot] = now;
	controller(robot) = static_cast<int8_t>(Player_num);
	control_slot(robot) = static_cast<int8_t>(slot);
	robot_controlled[slot] = index_of(robot);
	robot_agitation[slot] = agitation;
	robot_send_pending[slot] = robot_fired[slot] = 0;
	return true;
}

// Only tells the other machines; the caller sets the slot and the robot's flags itself.
void multi_send_claim_robot(objnum_t robot)
{
	if (!robot_at(robot))
		throw std::logic_error("claiming non-robot");
	auto &buf = fresh_multibuf();
	buf[0] = MULTI_ROBOT_CLAIM;
	put8(&buf[1], Player_num);
	// The owner byte comes before the object number here, the reverse of the release, position and
	// fire messages. multi_do_claim_robot reads the same order.
	put_object(&buf[3], &buf[2], robot);
	_multi_send_data(buf.data(), message_length[MULTI_ROBOT_CLAIM], MULTI_PRIO_ACKED);
}

void multi_send_release_robot(objnum_t robot)
{
	if (!robot_at(robot))
		return;
	// Done before the message is built, so the local side is already unowned when the others hear
	// of it. The message is sent even if no slot held the robot.
	multi_delete_controlled_robot(robot);
	auto &buf = fresh_multibuf();
	buf[0] = MULTI_ROBOT_RELEASE;
	put8(&buf[1], Player_num);
	put_object(&buf[2], &buf[4], robot);
	_multi_send_data(buf.data(), message_length[MULTI_ROBOT_RELEASE], MULTI_PRIO_ACKED);
}

// Gives up a robot on this machine without telling anyone. Callers either send a message
// themselves or act on one that the other machines receive too.
void multi_delete_controlled_robot(objnum_t robot)
{
	object *r = robot_at(robot);
	if (!r)
		return;
	for (unsigned i = 0; i < MAX_ROBOTS_CONTROLLED; ++i)
		if (robot_controlled[i] == robot)
		{
			// When the robot's own flag names another slot, neither side is changed.
			if (control_slot(*r) != static_cast<int>(i))
				return;
			free_slot(i);
			controller(*r) = -1;
			control_slot(*r) = 0;
			return;
		}
}

// Settles rival claims without further messages: each receiver applies the same rule to the same
// numbers from the message.
void multi_do_claim_robot(unsigned pnum, std::span<const uint8_t> m)
{
	if (pnum >= N_players)
		return;
	const uint16_t remote = get16(&m[3]);
	object *robot = robot_at(get_object(remote, static_cast<int8_t>(m[2])));
	if (!robot)
		return;
	// Taken from the number in the message rather than the local one, so that receivers with
	// different local numbers for the object compute the same shift.
	const unsigned k = remote & 3, n = player_count();
	const int c = controller(*robot);
	if (c >= 0)
	{
		// The higher shifted number wins, and the present controller also wins a tie. With 4
		// players and robot number 6 the shift is 2: controller 1 gives 3 and claimant 3 gives 1,
		// so the claim fails; with the roles swapped it succeeds. The shift lets different players
		// win for different robots.
		if ((static_cast<unsigned>(c) + k) % n >= (pnum + k) % n)
			return;
		// The slot has to be freed before the flags below change, as multi_delete_controlled_robot
		// checks the control slot and resets the controller to -1.
		if (c == static_cast<int>(Player_num))
			multi_delete_controlled_robot(index_of(*robot));
	}
	controller(*robot) = static_cast<int8_t>(pnum);
	control_slot(*robot) = 0;
}

void multi_do_release_robot(unsigned pnum, std::span<const uint8_t> m)
{
	object *robot = robot_at(get_object(get16(&m[2]), static_cast<int8_t>(m[4])));
	// Only the present controller can release. A late release from a player who has lost the robot
	// to a claim therefore does not take it from the new one.
	if (!robot || pnum >= N_players || controller(*robot) != static_cast<int>(pnum))
		return;
	controller(*robot) = -1;
	control_slot(*robot) = 0;
}

// Queues a position without sending it; multi_send_robot_frame reads the robot's place when it
// sends, so several calls before that cost one message with the newest position.
void multi_send_robot_position(vcobjptridx_t robotp, int force)
{
	if (!(Game_mode & GM_NETWORK))
		return;
	object &robot = Objects.data()[robotp.get_unchecked_index()];
	if (robot.type != OBJ_ROBOT || controller(robot) != static_cast<int>(Player_num))
		return;
	const int slot = control_slot(robot);
	// The robot and the slot have to agree on each other, otherwise the request would mark another
	// robot's slot.
	if (slot < 0 || slot >= static_cast<int>(MAX_ROBOTS_CONTROLLED) || robot_controlled[slot] != index_of(robot))
		return;
	// Force 0 is stored as 1, an ordinary position, and force 1 as 2, which is sent at the urgent
	// priority.
	robot_send_pending[slot] = force + 1;
	// Noted when the position is queued, not when it leaves; multi_check_robot_timeout measures
	// from here.
	robot_last_send_time[slot] = GameTime64;
}

// Sends the queued work of the slots and returns how many slots it handled. The argument is a
// threshold: 0 lets through anything queued, while 1 lets through urgent positions only, as a shot
// counts 1.
int multi_send_robot_frame(int sent)
{
	int handled = 0;
	for (unsigned j = 0; j < MAX_ROBOTS_CONTROLLED; ++j)
	{
		// The scan starts behind the slot handled last, so that low slot numbers are not favoured
		// in every call.
		const unsigned i = (last_sent + 1 + j) % MAX_ROBOTS_CONTROLLED;
		if (slot_free(i) || (robot_send_pending[i] <= sent && robot_fired[i] <= sent))
			continue;
		const object *robot = robot_at(robot_controlled[i]);
		if (robot && robot_send_pending[i] > 0)
		{
			const bool urgent = robot_send_pending[i] > 1;
			robot_send_pending[i] = 0;
			send_robot_position_now(*robot, urgent ? MULTI_PRIO_NOW : MULTI_PRIO_LATER);
		}
		// Drops a position queued for an object that is no longer a robot; a finished shot is
		// still sent below.
		robot_send_pending[i] = 0;
		if (robot_fired[i])
		{
			robot_fire_buf[i][0] = MULTI_ROBOT_FIRE;
			robot_fired[i] = 0;
			// The shot follows its robot's queued position, so receivers have moved the robot
			// before they place the shot at its gun.
			_multi_send_data(robot_fire_buf[i].data(), message_length[MULTI_ROBOT_FIRE], MULTI_PRIO_NOW);
		}
		last_sent = i;
		++handled;
		// Outside network games each handled slot raises the threshold. Starting from 0, the first
		// slot may hold anything, the second needs an urgent position (2), and a third cannot
		// pass.
		if (!(Game_mode & GM_NETWORK))
			++sent;
	}
	return handled;
}

// Sends the thief's position outside the slot queue. The scan ends at the first thief in the
// object list.
void multi_send_thief_frame()
{
#if VK_GAME == 2
	if (!(Game_mode & GM_MULTI_ROBOTS))
		return;
	for (unsigned i = 0; i < Objects.get_count(); ++i)
	{
		object &o = Objects.data()[i];
		const robot_info *ri = o.type == OBJ_ROBOT ? info_of(o) : nullptr;
		if (!ri || !ri->thief)
			continue;
		// An unowned thief is reported by player 0, so that it has one sender even when nobody
		// controls it.
		if (controller(o) == static_cast<int>(Player_num) || (controller(o) == -1 && Player_num == 0))
			send_robot_position_now(o, MULTI_PRIO_NOW);
		return;
	}
#endif // VK_GAME == 2
}

void multi_do_robot_position(unsigned pnum, std::span<const uint8_t> m)
{
	object *robot = robot_at(get_object(get16(&m[2]), static_cast<int8_t>(m[4])));
	if (!robot || (robot->flags & OF_EXPLODING) || pnum >= N_players)
		return;
	const quaternionpos q = get_quaternionpos(&m[5]);
	// An invalid segment is refused before anything about the robot changes.
	if (q.segment < 0 || static_cast<unsigned>(q.segment) >= Segments.get_count())
		return;
	if (controller(*robot) != static_cast<int>(pnum))
	{
		if (controller(*robot) != -1)
			return;
		// An unowned robot is not handed over at the first position: each one raises the counter,
		// and once it stands at the hands-off value the next sender becomes the controller. This
		// lets ownership recover without a claim. The position is applied in either case.
		if (control_slot(*robot) < MULTI_ROBOT_HANDS_OFF)
			++control_slot(*robot);
		else
		{
			controller(*robot) = static_cast<int8_t>(pnum);
			control_slot(*robot) = 0;
		}
	}
	// Works on the velocity that the robot has before the next line unpacks the new state.
	set_thrust_from_velocity(*robot);
	extract_quaternionpos(*robot, &q, 0);
}

// A shot of a robot this player controls is stored in its slot and leaves with its position; for
// other robots it is sent at once, as they have no slot here.
void multi_send_robot_fire(vcobjptridx_t robotp, int gun, const vkc::vms_vector &direction)
{
	object &robot = Objects.data()[robotp.get_unchecked_index()];
	auto &buf = fresh_multibuf();
	buf[0] = MULTI_ROBOT_FIRE;
	put8(&buf[1], Player_num);
	put_object(&buf[2], &buf[4], index_of(robot));
	put8(&buf[5], static_cast<unsigned>(gun));
	put_vec(&buf[6], direction);
	if (controller(robot) != static_cast<int>(Player_num))
	{
		_multi_send_data(buf.data(), message_length[MULTI_ROBOT_FIRE], MULTI_PRIO_NOW);
		return;
	}
	const int slot = control_slot(robot);
	// A slot already holding a shot drops the new one.
	if (slot < 0 || slot >= static_cast<int>(MAX_ROBOTS_CONTROLLED) || robot_fired[slot])
		return;
	std::copy_n(buf.begin(), robot_fire_buf[slot].size(), robot_fire_buf[slot].begin());
	robot_fired[slot] = 1;
}

void multi_do_robot_fire(unsigned, std::span<const uint8_t> m)
{
	object *robot = robot_at(get_object(get16(&m[2]), static_cast<int8_t>(m[4])));
	if (!robot || (robot->flags & OF_EXPLODING))
		return;
	const robot_info *ri = info_of(*robot);
	if (!ri)
		return;
	const unsigned gun = m[5];
	const vkc::vms_vector direction = get_vec(&m[6]);
	vkc::vms_vector point;
	weapon_id_type weapon;
#if VK_GAME == 2
	// These gun numbers stand for dropped mines rather than guns, so they have to be sorted out
	// before the gun count is checked.
	const bool mine = gun == 255 || gun == 254;
#else
	const bool mine = gun == 255;
#endif // VK_GAME == 2
	if (mine)
	{
		// For a mine the direction doubles as the offset from the robot's centre to the place
		// where the mine appears.
		vkc::vm_vec_add(point, robot->pos, direction);
#if VK_GAME == 2
		weapon = gun == 254 ? weapon_id_type::SUPERPROX_ID : weapon_id_type::PROXIMITY_ID;
#else
		weapon = weapon_id_type::PROXIMITY_ID;
#endif // VK_GAME == 2
	}
	else
	{
		// The gun number comes from the message and would index the robot's gun positions, so it
		// has to lie below the type's gun count.
		if (gun >= static_cast<unsigned>(ri->n_guns))
			return;
		calc_gun_point(point, *robot, gun);
		weapon = get_robot_weapon(*ri, 1);
	}
	Laser_create_new_easy(direction, point, vmobjptridx(index_of(*robot)), weapon, 1);
}

// Starts the death of a robot on this machine. Returns 1 if an explosion or death sequence was
// started, and 0 if the object is no robot, is exploding already, or is a boss while one is dying.
int multi_explode_robot_sub(uint16_t robotnum)
{
	object *robotp = robot_at(robotnum);
	if (!robotp || (robotp->flags & OF_EXPLODING))
		return 0;
	// A joining player already sent this robot would keep it alive: the
	// object transfer starts over.
	if (Network_send_objects && multi_objnum_is_past(robotnum))
		Network_send_objnum = -1;
	object &robot = *robotp;
	const robot_info *ri = info_of(robot);
	// In cooperative games each machine creates a key from its own copy of the robot, with no
	// message. Other contents are dropped by one machine, the controller's or player 0's for an
	// unowned robot, which tells the rest.
	if (robot.contains_count > 0 && robot.contains_type == OBJ_POWERUP && (Game_mode & GM_MULTI_COOP) && (robot.contains_id == POW_KEY_BLUE || robot.contains_id == POW_KEY_RED || robot.contains_id == POW_KEY_GOLD))
		object_create_robot_egg(robot);
	else if (controller(robot) == static_cast<int>(Player_num))
	{
		// Contents come first: multi_drop_robot_powerups rolls no random contents for a robot
		// whose controller is -1, which the next line makes it.
		multi_drop_robot_powerups(robotnum);
		multi_delete_controlled_robot(robotnum);
	}
	else if (controller(robot) == -1 && Player_num == 0)
		multi_drop_robot_powerups(robotnum);
#if VK_GAME == 2
	if (ri && ri->thief)
		drop_stolen_items(robot);
#endif // VK_GAME == 2
	if (ri && ri->boss_flag)
	{
		if (Boss_dying)
			return 0;
		start_boss_death_sequence(vmobjptridx(robotnum));
		return 1;
	}
#if VK_GAME == 2
	if (ri && ri->death_roll)
	{
		start_robot_death_sequence(vmobjptridx(robotnum));
		return 1;
	}
	if (robot.id == 65)
		special_reactor_stuff();
	explode_object(vmobjptridx(robotnum), ri && ri->kamikaze ? 1 : F1_0 / 4);
#else
	explode_object(vmobjptridx(robotnum), F1_0 / 4);
#endif // VK_GAME == 2
	return 1;
}

// Frees the local slot without a release message, since the explosion already tells the others
// that the robot is finished.
void multi_send_robot_explode(uint16_t robot, uint16_t killer)
{
	auto &buf = fresh_multibuf();
	buf[0] = MULTI_ROBOT_EXPLODE;
	put_object(&buf[1], &buf[5], killer);
	put_object(&buf[3], &buf[6], robot);
	_multi_send_data(buf.data(), message_length[MULTI_ROBOT_EXPLODE], MULTI_PRIO_ACKED);
	multi_delete_controlled_robot(robot);
}

void multi_do_robot_explode(unsigned, std::span<const uint8_t> m)
{
	const objnum_t killer = get_object(get16(&m[1]), static_cast<int8_t>(m[5]));
	const objnum_t robotnum = get_object(get16(&m[3]), static_cast<int8_t>(m[6]));
	const object *robot = robot_at(robotnum);
	if (!robot)
		return;
	const robot_info *ri = info_of(*robot);
	// Read before the explosion, while the object is still known to be the robot.
	const unsigned score = ri ? ri->score_value : 0;
	// Points go only to the player whose ship is the killer, and only if the death was started
	// here; a repeated message for a robot already exploding adds nothing.
	if (multi_explode_robot_sub(robotnum) && killer != object_none && killer == Players[Player_num].objnum)
		add_points_to_score(static_cast<int>(score));
}

// Settles what the robot contains, creates it here and sends the result, including the object
// numbers, so that the others create the same things. Meant to run on one machine per robot.
void multi_drop_robot_powerups(objnum_t robotnum)
{
	object *robotp = robot_at(robotnum);
	if (!robotp)
		return;
	object &robot = *robotp;
	// The counter is reset so that Net_create_objnums afterwards lists only the objects made for
	// this robot.
	Net_create_loc = 0;
	const robot_info *ri = info_of(robot);
	if (robot.contains_count <= 0)
	{
		if (controller(robot) == -1 || !ri || ri->contains_count <= 0)
			return;
		vkc::d_srand(static_cast<unsigned>(vkc::timer_query()));
		// The random value is reduced to 0 to 15, making the probability a count of sixteenths.
		// With a probability of 4, a value of 8000 gives 3 and passes, while 10000 gives 4 and
		// drops nothing.
		if (vkc::d_rand() * 16 / 32768 >= ri->contains_prob)
			return;
		// Yields 1 up to the type's count: for a count of 3, a random value of 20000 gives 60000
		// >> 15 = 1, plus 1 is 2.
		robot.contains_count = static_cast<int8_t>(((vkc::d_rand() * ri->contains_count) >> 15) + 1);
		robot.contains_type = ri->contains_type;
		robot.contains_id = ri->contains_id;
		if (robot.contains_type == OBJ_POWERUP)
			maybe_replace_powerup_with_energy(robot);
	}
	else if (robot.contains_type == OBJ_POWERUP)
	{
		maybe_replace_powerup_with_energy(robot);
		// Keys count only in cooperative games; elsewhere the robot drops nothing instead.
		if (!(Game_mode & GM_MULTI_COOP) && (robot.contains_id == POW_KEY_BLUE || robot.contains_id == POW_KEY_RED || robot.contains_id == POW_KEY_GOLD))
			robot.contains_count = 0;
	}
	// The receiver uses the same fixed seed before creating its objects, so both sides draw the
	// same random numbers there. The roll above was seeded from the timer and must not carry over.
	vkc::d_srand(1245);
	if (robot.contains_count <= 0)
		return;
	// Nothing is sent when nothing could be created.
	if (object_create_robot_egg(robot) == object_none)
		return;
	auto &buf = fresh_multibuf();
	buf[0] = MULTI_CREATE_ROBOT_POWERUPS;
	put8(&buf[1], Player_num);
	put8(&buf[2], static_cast<uint8_t>(robot.contains_count));
	put8(&buf[3], static_cast<uint8_t>(robot.contains_type));
	put8(&buf[4], static_cast<uint8_t>(robot.contains_id));
	put16(&buf[5], robot.segnum);
	put_vec(&buf[7], robot.pos);
	// The message has a fixed room of four numbers; unused places hold 0xffff, which the receiver
	// takes as an object the sender did not make.
	for (unsigned i = 0; i < 4; ++i)
		put16(&buf[19 + 2 * i], i < Net_create_loc ? Net_create_objnums[i] : 0xffff);
	// The new objects are registered as this player's own before the message naming them leaves.
	for (unsigned i = 0; i < Net_create_loc; ++i)
		map_objnum_local_to_local(Net_create_objnums[i]);
	_multi_send_data(buf.data(), message_length[MULTI_CREATE_ROBOT_POWERUPS], MULTI_PRIO_ACKED);
	Net_create_loc = 0;
}

void multi_do_create_robot_powerups(unsigned pnum, std::span<const uint8_t> m)
{
	const unsigned count = m[2], type = m[3], id = m[4];
	const segnum_t segnum = get16(&m[5]);
	if (pnum >= N_players || count == 0 || segnum >= Segments.get_count())
		return;
	// The id is checked against the table that belongs to its type; types other than powerup and
	// robot are refused.
	if (type == OBJ_POWERUP ? id >= std::min<std::size_t>(N_powerup_types, MAX_POWERUP_TYPES) : type != OBJ_ROBOT || id >= std::min<std::size_t>(N_robot_types, MAX_ROBOT_TYPES))
		return;
	Net_create_loc = 0;
	// Has to match the seed in multi_drop_robot_powerups, or the objects would differ from the
	// sender's.
	vkc::d_srand(1245);
	if (object_create_robot_egg(static_cast<uint8_t>(type), static_cast<uint8_t>(id), static_cast<int>(count), {}, get_vec(&m[7]), segnum) == object_none)
		return;
	// The sender names the first four objects it made: those go by its
	// numbers, one it did not make is deleted; the others stay this
	// machine's own.
	for (unsigned i = 0; i < Net_create_loc && i < 4; ++i)
	{
		const uint16_t remote = get16(&m[19 + 2 * i]);
		if (Net_create_objnums[i] >= Objects.get_count())
			continue;
		if (remote == 0xffff)
			Objects.data()[Net_create_objnums[i]].flags |= OF_SHOULD_BE_DEAD;
		else
			map_objnum_local_to_remote(Net_create_objnums[i], remote, static_cast<int>(pnum));
	}
	Net_create_loc = 0;
}

void multi_send_create_robot(int station, uint16_t objnum, int type)
{
	auto &buf = fresh_multibuf();
	buf[0] = MULTI_CREATE_ROBOT;
	put8(&buf[1], Player_num);
	put8(&buf[2], static_cast<unsigned>(station));
	put16(&buf[3], objnum);
	put8(&buf[5], static_cast<unsigned>(type));
	// Registers the robot under this machine's own number, which the receivers map to the robot
	// they create.
	map_objnum_local_to_local(objnum);
	_multi_send_data(buf.data(), message_length[MULTI_CREATE_ROBOT], MULTI_PRIO_ACKED);
}

// Repeats a robot maker's work from the message: effect, sound, the station's energy and the robot
// itself, which is then tied to the sender's object number.
void multi_do_create_robot(unsigned pnum, std::span<const uint8_t> m)
{
	const unsigned station = m[2], type = m[5];
	if (station >= Num_fuelcenters || station >= Station.size() || pnum >= N_players || type >= std::min<std::size_t>(N_robot_types, MAX_ROBOT_TYPES))
		return;
	FuelCenter &robotcen = Station[station];
	if (robotcen.segnum >= Segments.get_count())
		return;
	vkc::vms_vector centre;
	compute_segment_center(centre, Segments.data()[robotcen.segnum]);
	if (object *flash = object_create_explosion(robotcen.segnum, centre, 10 * F1_0, VCLIP_MORPHING_ROBOT).get_unchecked_pointer())
		extract_orient_from_segment(&flash->orient, Segments.data()[robotcen.segnum]);
	if (Vclip[VCLIP_MORPHING_ROBOT].sound_num > -1)
		digi_link_sound_to_pos(Vclip[VCLIP_MORPHING_ROBOT].sound_num, robotcen.segnum, 0, centre, 0, F1_0);
	// Keeps the station's stock and timer in step with the sender's. It is charged even if no
	// robot can be created below.
	robotcen.Capacity -= EnergyToCreateOneRobot;
	robotcen.Timer = 0;
	robotcen.Flag = 0;
	object *robot = create_morph_robot(robotcen.segnum, centre, type);
	if (!robot)
		return;
	// Records which station made the robot, with the flag bit keeping station 0 apart from no
	// station.
	robot->matcen_creator = static_cast<int8_t>(MATCEN_CREATOR_FLAG | station);
	map_objnum_local_to_remote(static_cast<unsigned>(robot - Objects.data()), get16(&m[3]), static_cast<int>(pnum));
	if (const object *ship = ConsoleObject)
	{
		vkc::vms_vector direction;
		vkc::vm_vec_sub(direction, ship->pos, robot->pos);
		// A copy, because the orientation it comes from is overwritten by the call below.
		const vkc::vms_vector up = robot->orient.uvec;
		// A zero vector has no direction, so the robot then keeps its orientation. The ship is
		// this machine's own, so the facing may differ between players.
		if (direction.x || direction.y || direction.z)
			vkc::vm_vector_2_matrix(robot->orient, direction, &up, nullptr);
	}
	morph_start(*robot);
}

void multi_send_boss_teleport(vcobjptridx_t boss, segnum_t segnum)
{
	// No release message is needed, as multi_do_boss_teleport makes the boss unowned on the
	// receivers.
	multi_delete_controlled_robot(boss.get_unchecked_index());
	auto &buf = fresh_multibuf();
	buf[0] = MULTI_BOSS_TELEPORT;
	put16(&buf[1], boss.get_unchecked_index());
	put16(&buf[3], segnum);
	_multi_send_data(buf.data(), message_length[MULTI_BOSS_TELEPORT], MULTI_PRIO_ACKED);
}

void multi_do_boss_teleport(unsigned pnum, std::span<const uint8_t> m)
{
	object *bossp = boss_at(m);
	const segnum_t segnum = get16(&m[3]);
	if (!bossp || segnum >= Segments.get_count())
		return;
	object &boss = *bossp;
	const objnum_t n = index_of(boss);
	compute_segment_center(boss.pos, Segments.data()[segnum]);
	obj_relink(n, segnum);
	Last_teleport_time = GameTime64;
	// The boss turns towards the sender's ship, if that player and object exist; otherwise it
	// keeps its orientation.
	if (pnum < N_players && Players[pnum].objnum < Objects.get_count())
	{
		vkc::vms_vector to_player;
		vkc::vm_vec_sub(to_player, Objects.data()[Players[pnum].objnum].pos, boss.pos);
		if (to_player.x || to_player.y || to_player.z)
			vkc::vm_vector_2_matrix(boss.orient, to_player, nullptr, nullptr);
	}
	digi_link_sound_to_pos(Vclip[VCLIP_MORPHING_ROBOT].sound_num, segnum, 0, boss.pos, 0, F1_0);
	// Comes before the new sound is linked to the boss, as it would otherwise end that one too.
	digi_kill_sound_linked_to_object(vcobjptridx(n));
	digi_link_sound_to_object2(183, vcobjptridx(n), 1, F1_0, vkc::vm_distance{F1_0 * 512});
	boss.ctype.ai_info.ail.next_fire = 0;
	// The slot is released while the boss's flags still name it; after the two lines below, the
	// slot and the robot would no longer match.
	if (controller(boss) == static_cast<int>(Player_num))
		multi_delete_controlled_robot(n);
	controller(boss) = -1;
	control_slot(boss) = 0;
}

void multi_send_boss_cloak(vcobjptridx_t boss)
{
	send_boss_message(MULTI_BOSS_CLOAK, boss.get_unchecked_index());
}

void multi_do_boss_cloak(unsigned, std::span<const uint8_t> m)
{
	object *boss = boss_at(m);
	if (!boss)
		return;
	// Counted from this machine's clock; the message carries no time.
	Boss_cloak_start_time = GameTime64;
	Boss_hit_this_frame = 0;
#if VK_GAME == 2
	// A time before the game's start, so that no recent hit is assumed.
	Boss_hit_time = -10 * F1_0;
#endif // VK_GAME == 2
	boss->ctype.ai_info.flags[AI_FLAG_BOSS_CLOAKED] = 1;
}

void multi_send_boss_start_gate(vcobjptridx_t boss)
{
	send_boss_message(MULTI_BOSS_START_GATE, boss.get_unchecked_index());
}

void multi_send_boss_stop_gate(vcobjptridx_t boss)
{
	send_boss_message(MULTI_BOSS_STOP_GATE, boss.get_unchecked_index());
}

void multi_do_boss_start_gate(unsigned, std::span<const uint8_t> m)
{
	if (boss_at(m))
		restart_effect(BOSS_GATE_EFFECT);
}

void multi_do_boss_stop_gate(unsigned, std::span<const uint8_t> m)
{
	if (boss_at(m))
		stop_effect(BOSS_GATE_EFFECT);
}

// Carries the sender's object number for the new robot together with its segment and type, which
// is what the receiver needs to gate in a matching one.
void multi_send_boss_create_robot(vcobjptridx_t boss, int robot_type, vcobjptridx_t robot)
{
	auto &buf = fresh_multibuf();
	buf[0] = MULTI_BOSS_CREATE_ROBOT;
	put16(&buf[1], boss.get_unchecked_index());
	put16(&buf[3], robot.get_unchecked_index());
	put16(&buf[5], robot->segnum);
	put8(&buf[7], static_cast<unsigned>(robot_type));
	_multi_send_data(buf.data(), message_length[MULTI_BOSS_CREATE_ROBOT], MULTI_PRIO_ACKED);
}

void multi_do_boss_create_robot(unsigned pnum, std::span<const uint8_t> m)
{
	const uint16_t robotnum = get16(&m[3]);
	const segnum_t segnum = get16(&m[5]);
	const unsigned type = m[7];
	if (!boss_at(m) || robotnum >= MAX_OBJECTS || segnum >= Segments.get_count() || type >= std::min<std::size_t>(N_robot_types, MAX_ROBOT_TYPES))
		return;
	const imobjptridx_t robot = gate_in_robot(static_cast<uint8_t>(type), segnum);
	// Mapped only when the robot could be gated in; otherwise there is no local object for the
	// sender's number.
	if (robot != object_none)
		map_objnum_local_to_remote(robot.get_unchecked_index(), robotnum, static_cast<int>(pnum));
}

// Lets go of a robot that another player should have, unless the local player has reason to keep
// it.
void multi_robot_request_change(uint16_t robotnum, unsigned pnum)
{
	if (!(Game_mode & GM_MULTI_ROBOTS))
		return;
	object *robotp = robot_at(robotnum);
	if (!robotp)
		return;
	object &robot = *robotp;
	const int slot = control_slot(robot);
	// The robot has been given up already and is in its waiting time.
	if (slot == MULTI_ROBOT_HANDS_OFF)
	{
		con_printf(CON_DEBUG, "Suppressing debugger trap for hands off robot %hu with player %i", robotnum, static_cast<int>(pnum));
		return;
	}
	if (slot < 0 || slot >= static_cast<int>(MAX_ROBOTS_CONTROLLED) || slot_free(static_cast<unsigned>(slot)))
		return;
#if VK_GAME == 1
	if (controller(robot) != static_cast<int>(Player_num))
		return;
#endif // VK_GAME == 1
	const unsigned r = robotnum & 3, n = player_count();
	// A very agitated robot is kept in about 53 percent of the cases, 0x4400 being 17408 of 32768,
	// if the shifted comparison also favours the local player. With 3 players and robot number 5
	// the shift is 1: local player 1 gives 2 and player 2 gives 0, so the draw takes place.
	if (robot_agitation[slot] > 69 && (r + Player_num) % n >= (pnum + r) % n && vkc::d_rand() <= 0x4400)
		return;
	const objnum_t held = robot_controlled[slot];
	if (robot_at(held))
	{
		// The queued position is given up with the robot.
		robot_send_pending[slot] = 0;
		multi_send_release_robot(held);
	}
	// Has to follow the release, which sets the value to 0. It makes multi_can_move_robot refuse
	// for a while, and the next position received for the unowned robot makes its sender the
	// controller.
	control_slot(robot) = MULTI_ROBOT_HANDS_OFF;
}

// Takes the robots away from one player. For the local player the slots are emptied first; the
// loop then resets any robot that still carries the number.
void multi_strip_robots(unsigned pnum)
{
	if (!(Game_mode & GM_MULTI_ROBOTS))
		return;
	if (pnum == Player_num)
		for (unsigned i = 0; i < MAX_ROBOTS_CONTROLLED; ++i)
			if (!slot_free(i))
				multi_delete_controlled_robot(robot_controlled[i]);
	for (unsigned i = 0; i < Objects.get_count(); ++i)
	{
		object &o = Objects.data()[i];
		if (o.type == OBJ_ROBOT && controller(o) == static_cast<int>(pnum))
		{
			controller(o) = -1;
			control_slot(o) = pnum == Player_num ? MULTI_ROBOT_HANDS_OFF : 0;
		}
	}
}

void multi_log_robot_positions()
{
	// Nothing to build when the debug log does not show the line.
	if (!(Game_mode & GM_MULTI_ROBOTS) || CON_DEBUG > CGameArg.DbgVerbose)
		return;
	// Uses the program's timer rather than the game time, and writes at most one line per second
	// of it.
	const fix64 second = vkc::timer_query() / F1_0;
	if (second == last_logged_second)
		return;
	last_logged_second = second;
	std::string line;
	for (unsigned i = 0; i < Objects.get_count(); ++i)
	{
		const object &o = Objects.data()[i];
		if (o.type != OBJ_ROBOT)
			continue;
		char place[64];
		// Whole units only, rounded towards zero, so half a unit either side of zero is written as
		// 0.
		std::snprintf(place, sizeof(place), " %u:%d,%d,%d", i, o.pos.x / F1_0, o.pos.y / F1_0, o.pos.z / F1_0);
		line += place;
	}
	if (!line.empty())
		con_printf(CON_DEBUG, "Robots at %lld s:%s", static_cast<long long>(second), line.c_str());
}

void multi_check_robot_timeout()
{
	const fix64 now = GameTime64;
	// Runs about once a second. The second test catches a game time that was set back, which would
	// otherwise stop the checks until it had caught up.
	if (!(now > lastcheck + F1_0 || now < lastcheck))
		return;
	lastcheck = now;
	for (unsigned i = 0; i < MAX_ROBOTS_CONTROLLED; ++i)
	{
		// With a time-out of two seconds, a position last queued at 5 s expires at 7.5 s, since 7
		// < 7.5. Robots that still move but no longer report are caught here, unlike in the idle
		// test of multi_can_move_robot.
		if (slot_free(i) || robot_last_send_time[i] + timeout >= now)
			continue;
		object *robot = robot_at(robot_controlled[i]);
		if (!robot || controller(*robot) != static_cast<int>(Player_num))
		{
			// The robot is gone or has another controller, so only the slot is cleared and no
			// release is sent. The pass ends here, and the remaining slots wait for the next
			// check.
			free_slot(i);
			return;
		}
		release_slot(i);
	}
}

} // namespace vks
