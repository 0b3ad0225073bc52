/*
 * Robot AI.
 *
 * Only what the mine's stations and the reactor call is here so far; the
 * robots' behaviour comes with the AI.
 */
#pragma once

#include "vkconfig.h"
#include "object.h"
#include "robot.h"
#include "segment.h"
#include "vecmat.h"

namespace vks
{

// Where robots believe a cloaked player is.
extern vms_vector Believed_player_pos;
// When the boss last cloaked.
extern fix64 Boss_cloak_start_time;
#if VK_GAME == 2
// The robot types a boss of boss_flag 2 can bring into the mine.
extern const std::array<uint8_t, 13> super_boss_gate_type_list;
#endif // VK_GAME == 2

// Give a robot its initial AI state for the behaviour (hide_segment
// segment_none: none).
void init_ai_object(object &obj, ai_behavior behavior, segnum_t hide_segment);
// Give the robot a random path of path_length segments avoiding avoid_seg.
void create_n_segment_path(object &obj, int path_length, segnum_t avoid_seg);
// Non-zero when the player can be seen from pos in the object's segment
// along the normalised vec_to_player.
int player_is_visible_from_object(const object &obj, const vms_vector &pos, fix field_of_view, const vms_vector &vec_to_player);
// A unit vector in a random direction, never zero.
void make_random_vector(vms_vector &v);
// What robots may notice a player by.
enum class player_awareness_type_t : uint8_t
{
	PA_NONE = 0,
	PA_NEARBY_ROBOT_FIRED = 1,
	PA_WEAPON_WALL_COLLISION = 2,
	PA_PLAYER_COLLISION = 3,
	PA_WEAPON_ROBOT_COLLISION = 4,
};
// Robots near the object notice it.
void create_awareness_event(const object &objp, player_awareness_type_t type);

// One frame of a robot's thinking: where it goes, what it fires.
void do_ai_frame(vmobjptridx_t obj);

// A robot was hit (by a weapon or a ship touching it).
void do_ai_robot_hit(vmobjptridx_t robot, player_awareness_type_t type);
// A robot touched the player: a claw attack when it has one.
void do_ai_robot_hit_attack(vmobjptridx_t robot, vmobjptridx_t player, const vms_vector &collision_point);
// The player did something that reveals a cloaked ship.
void ai_do_cloak_stuff();
// A boss, a robot that rolls before it dies: their death.
void start_boss_death_sequence(vmobjptridx_t robot);
void start_robot_death_sequence(vmobjptridx_t robot);
// When a boss was last hit; set each frame a boss was hit.
extern fix64 Boss_hit_time;
extern int Boss_hit_this_frame;

} // namespace vks
