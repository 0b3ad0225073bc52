/*
 * The guide robot: once freed from behind its blastable wall it talks,
 * leads the player to the next useful goal (the keys in order, then the
 * reactor, the boss or the exit) or to a goal the player picks from its
 * menu or with hot keys, comes back when it has lost the player and keeps
 * away on request.
 */
#pragma once

#include "vkconfig.h"
#include "object.h"
#include "segment.h"

#include <array>
#include <cstdint>

namespace vks
{

// What the guide robot pursues.
enum escort_goal_t : int
{
	ESCORT_GOAL_UNSPECIFIED = -1,
	ESCORT_GOAL_BLUE_KEY = 1,
	ESCORT_GOAL_GOLD_KEY = 2,
	ESCORT_GOAL_RED_KEY = 3,
	ESCORT_GOAL_CONTROLCEN = 4,
	ESCORT_GOAL_EXIT = 5,
	ESCORT_GOAL_ENERGY = 6,
	ESCORT_GOAL_ENERGYCEN = 7,
	ESCORT_GOAL_SHIELD = 8,
	ESCORT_GOAL_POWERUP = 9,
	ESCORT_GOAL_ROBOT = 10,
	ESCORT_GOAL_HOSTAGE = 11,
	ESCORT_GOAL_PLAYER_SPEW = 12,
	ESCORT_GOAL_SCRAM = 13,
	ESCORT_GOAL_BOSS = 15,
	ESCORT_GOAL_MARKER1 = 16,
	ESCORT_GOAL_MARKER9 = 24,
};
constexpr unsigned MAX_ESCORT_GOALS = 24;
// The goal names of "No %s in mine." and "Can't reach %s.", by goal - 1.
extern const std::array<char[12], MAX_ESCORT_GOALS> Escort_goal_text;

// Values of Escort_goal_index that name no object.
constexpr uint16_t ESCORT_GOAL_MISSING = 0xffff;     // not in the mine
constexpr uint16_t ESCORT_GOAL_UNREACHABLE = 0xfffe; // in the mine, out of reach
constexpr uint16_t ESCORT_GOAL_NO_OBJECT = 0xfffd;   // keeping away

// The guide robot's object, object_none when there is none.
extern objnum_t Buddy_objnum;
// Set once the robot has been freed.
extern int Buddy_allowed_to_talk;
// Set while the player has silenced it.
extern int Buddy_messages_suppressed;
extern escort_goal_t Escort_goal_object;  // ESCORT_GOAL_UNSPECIFIED: choose anew
extern escort_goal_t Escort_special_goal; // the player's choice, or none
// The goal object (the exit segment for the exit goal), or one of the
// ESCORT_GOAL_* values above.
extern uint16_t Escort_goal_index;
// The object the guide robot leads to for killing, object_none: none.
extern objnum_t Escort_kill_object;
// The marker sought (0 to 8), -1 none; the last goal key pressed, -1 none.
extern int Looking_for_marker;
extern int Last_buddy_key;
extern fix64 Last_buddy_message_time;
// Set by the damage code when the guide robot kills the player: its next
// frame says it is sorry.
extern fix64 Buddy_sorry_time;
// The hints it has left to give when the player hits a boss's front, and
// when it gave the last (0: none yet).
extern int Buddy_gave_hint_count;
extern fix64 Last_time_buddy_gave_hint;
extern fix64 Buddy_last_seen_player, Buddy_last_missile_time;
extern fix64 Escort_last_path_created, Buddy_last_player_path_created, Last_come_back_message_time;

// The first guide robot among the objects; null when there is none.
object *find_escort();
// A level starts: no goals, silent until freed.
void init_buddy_for_level();
// One frame of the guide robot's own behaviour (from the AI frame).
void do_escort_frame(vmobjptridx_t objp, fix dist_to_player, int player_visibility);
// A guide robot morphs in at the player's segment (the cheat).
void create_buddy_bot();
// A goal chosen by key code (KEY_1 .. KEY_0, the Shift bit ignored).
void set_escort_special_goal(int key);
// The command menu (Shift+F4) and the renaming menu (Alt+Shift+F4).
void do_escort_menu();
void change_guidebot_name();

// The player reached or took obj (a key, a powerup, a rescued hostage).
void detect_escort_goal_accomplished(const object &obj);
// The player took energy at an energy centre.
void detect_escort_goal_fuelcen_accomplished();
// A key was taken: the guide robot picks a new goal.
void invalidate_escort_goal();

// A HUD message in the guide robot's name, when it may talk now.
void buddy_message(const char *format, ...) __attribute__((format(printf, 1, 2)));
void buddy_message_str(const char *text);
// Whether the guide robot exists and has been freed.
bool ok_for_buddy_to_talk();

// The segments a guide robot may pass from start_seg on, breadth first;
// returns how many (at most max_segs) were written to bfs_list.
unsigned create_bfs_list(segnum_t start_seg, segnum_t *bfs_list, unsigned max_segs);
// The first object of the kind reachable from start_seg (objid -1: any;
// special ESCORT_GOAL_PLAYER_SPEW: a powerup a player dropped), else
// ESCORT_GOAL_UNREACHABLE or ESCORT_GOAL_MISSING.
uint16_t exists_in_mine(segnum_t start_seg, int objtype, int objid, int special);
// The first energy centre reachable from start_seg, the same way.
uint16_t exists_fuelcen_in_mine(segnum_t start_seg);
// The next standard goal; ESCORT_GOAL_UNSPECIFIED while the player chose one.
escort_goal_t escort_set_goal_object();
void escort_create_path_to_goal(vmobjptridx_t objp);
// Find the goal object from the robot's segment (into Escort_goal_index)
// and answer its segment, segment_none when there is none.
segnum_t escort_get_goal_segment(const object &objp, int objtype, int objid);
void say_escort_goal(escort_goal_t goal);

} // namespace vks
