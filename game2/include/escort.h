/*
 * The guide robot.
 *
 * Only the notices other modules give it are here so far.
 */
#pragma once

#include "vkconfig.h"
#include "object.h"
#include "segment.h"

namespace vks
{

// The player took energy at an energy centre.
void detect_escort_goal_fuelcen_accomplished();
struct object;
// The first guide robot among the objects; null when there is none.
object *find_escort();
// The player reached or took obj (a key, a powerup, a rescued hostage).
void detect_escort_goal_accomplished(const object &obj);
// A key was taken: the guide robot picks a new goal.
void invalidate_escort_goal();
// The guide robot's object, object_none when there is none.
extern objnum_t Buddy_objnum;
// Whether the guide robot may speak.
extern int Buddy_allowed_to_talk;
// The object the guide robot leads to for killing, object_none: none.
extern objnum_t Escort_kill_object;
// What the guide robot pursues.
enum escort_goal_t : int
{
	ESCORT_GOAL_UNSPECIFIED = -1,
	ESCORT_GOAL_SCRAM = 13,
};
extern escort_goal_t Escort_goal_object;
extern escort_goal_t Escort_special_goal;
// The goal's object (or exit segment) number; 0xffff: none.
extern uint16_t Escort_goal_index;
// When the guide robot last made a path.
extern fix64 Escort_last_path_created;
// A level starts: find the level's guide robot.
void init_buddy_for_level();
// The segments within max_segs steps of start_seg that a robot may pass,
// breadth first; returns how many were written to bfs_list.
unsigned create_bfs_list(segnum_t start_seg, segnum_t *bfs_list, unsigned max_segs);
// The guide robot's keys: a goal by its hot key (Shift+1 to Shift+0), the
// command menu, and a new name.
void set_escort_special_goal(int key);
void do_escort_menu();
void change_guidebot_name();
// One frame of the guide robot's own behaviour.
void do_escort_frame(vmobjptridx_t objp, fix dist_to_player, int player_visibility);

} // namespace vks
