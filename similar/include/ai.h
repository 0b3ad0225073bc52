/*
 * Robot AI: the robots' records and tables, awareness of the player and
 * the noise queue, the behaviour of each robot per frame, its movement,
 * turning, joint animation and death roll, its firing, and the paths it
 * follows through the mine.
 */
#pragma once

#include "vkconfig.h"
#include "fvi.h"
#include "object.h"
#include "robot.h"
#include "segment.h"
#include "vecmat.h"
#include "countarray.h"
#include "serial.h"

#include <physfs.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vks
{

// AI states of the body and of each gun.
constexpr int8_t AI_STATE_NONE = 0;
constexpr int8_t AI_STATE_IDLE = 1;
constexpr int8_t AI_STATE_SEARCH = 2;
constexpr int8_t AI_STATE_LOCK = 3;
constexpr int8_t AI_STATE_FLINCH = 4;
constexpr int8_t AI_STATE_FIRE = 5;
constexpr int8_t AI_STATE_RECOIL = 6;
constexpr int8_t AI_STATE_ERROR = 7;

// Animation states: the second index of robot_info::anim_states.
constexpr int8_t ANIM_STATE_IDLE = 0;
constexpr int8_t ANIM_STATE_ALERT = 1;
constexpr int8_t ANIM_STATE_FIRE = 2;
constexpr int8_t ANIM_STATE_RECOIL = 3;
constexpr int8_t ANIM_STATE_FLINCH = 4;

// Indices of ai_static::flags.
constexpr unsigned AI_FLAG_ACTIVE_GUN = 0;
constexpr unsigned AI_FLAG_STATE_NOW = 1;
constexpr unsigned AI_FLAG_STATE_GOAL = 2;
constexpr unsigned AI_FLAG_PATH_STEP = 3;
constexpr unsigned AI_FLAG_BITS = 4;
constexpr unsigned AI_FLAG_DOOR_SIDE = 5;
constexpr unsigned AI_FLAG_BOSS_CLOAKED = 6;
constexpr unsigned AI_FLAG_SKIP_FRAMES = 7;
constexpr unsigned AI_FLAG_CONTROLLER = 8;
constexpr unsigned AI_FLAG_CONTROL_SLOT = 9;
// Bits of flags[AI_FLAG_BITS].
constexpr int8_t AI_BIT_GUN_ELSEWHERE = 0x01;
constexpr int8_t AI_BIT_SUPER_MINES = 0x02;
constexpr int8_t AI_BIT_CAMERA_WOKE = 0x04;

// The robot type that opens doors.
constexpr uint8_t ROBOT_ID_OPENER = 7;

// The animation state each AI state plays.
extern const std::array<int8_t, 8> Renfold_xlate;
// [awareness - 1][current state][goal state]: the new goal state.
extern const std::array<std::array<std::array<int8_t, 7>, 7>, 4> Ai_transition_table;

// How stirred up the level's robots are, 0 to 100.
extern int Overall_agitation;
// Where robots believe the player is this frame.
extern vms_vector Believed_player_pos;
extern segnum_t Believed_player_seg;
// When the boss last cloaked.
extern fix64 Boss_cloak_start_time;

// Where robot n believes a cloaked player is: record n & 7.
struct ai_cloak_info
{
	fix64 last_time;
#if VK_GAME == 2
	segnum_t last_segment;
#endif // VK_GAME == 2
	vms_vector last_position;
};
constexpr std::size_t MAX_AI_CLOAK_INFO = 8;
extern std::array<ai_cloak_info, MAX_AI_CLOAK_INFO> Ai_cloak_info;

// Where robots last aimed, and its distance from the believed player.
extern vms_vector Last_fired_upon_player_pos;
extern fix Dist_to_last_fired_upon_player_pos;

// The frame's noise queue.
struct awareness_event
{
	segnum_t segnum;
	player_awareness_type_t type;
	vms_vector pos;
};
constexpr std::size_t MAX_AWARENESS_EVENTS = 64;
extern std::array<awareness_event, MAX_AWARENESS_EVENTS> Awareness_events;
extern unsigned Num_awareness_events;

// The guided missile through whose camera robots were last seen.
extern objnum_t Ai_last_missile_camera;
// Set when a robot dodged a weapon; cleared by its reader.
extern int ai_evaded;
// The last visibility ray.
extern fvi_info Hit_data;
extern int Hit_type;
extern vms_vector Hit_pos;

// Bosses: robots whose type has a boss_flag. Kind 1 teleports and cloaks,
// kind 2 also gates robots in; game 2's level bosses 21..28 look up their
// properties in the tables below at boss_flag - BOSS_D2.
constexpr int BOSS_D2 = 21;
constexpr std::size_t NUM_D2_BOSSES = 8;
constexpr fix BOSS_CLOAK_DURATION = F1_0 * 7;
constexpr fix BOSS_DEATH_DURATION = F1_0 * 6;
constexpr std::size_t MAX_BOSS_TELEPORT_SEGS = 100;
// A counted list of segments a boss may teleport to or gate robots into.
using boss_special_segment_array_t = vkc::count_array_t<segnum_t, MAX_BOSS_TELEPORT_SEGS>;
extern boss_special_segment_array_t Boss_teleport_segs;
extern boss_special_segment_array_t Boss_gate_segs;
extern int8_t Boss_dying;
extern int8_t Boss_dying_sound_playing;
extern fix64 Boss_dying_start_time;
extern fix64 Last_teleport_time;
extern fix64 Last_gate_time;
extern fix Gate_interval;
extern fix Boss_teleport_interval;
extern fix Boss_cloak_interval;
#if VK_GAME == 2
// The robot types a boss of boss_flag 2 can bring into the mine (each once).
extern const std::array<uint8_t, 13> super_boss_gate_type_list;
#endif // VK_GAME == 2
// The robot types a super boss gates in, picked uniformly.
extern const std::array<uint8_t, 21> Super_boss_gate_list;
#if VK_GAME == 2
extern const std::array<int8_t, NUM_D2_BOSSES> Boss_teleports;
extern const std::array<int8_t, NUM_D2_BOSSES> Boss_spew_more;
extern const std::array<int8_t, NUM_D2_BOSSES> Boss_spews_bots_energy;
extern const std::array<int8_t, NUM_D2_BOSSES> Boss_spews_bots_matter;
extern const std::array<int8_t, NUM_D2_BOSSES> Boss_invulnerable_energy;
extern const std::array<int8_t, NUM_D2_BOSSES> Boss_invulnerable_matter;
extern const std::array<int8_t, NUM_D2_BOSSES> Boss_invulnerable_spot;
extern const std::array<int, NUM_D2_BOSSES> Max_spew_bots;
extern const std::array<std::array<int, 3>, NUM_D2_BOSSES> Spew_bots;
#endif // VK_GAME == 2
// Fill list with the segments reachable from the first boss's segment
// (with size_check only those the boss fits in); one_wall_hack lets that
// many followed sides pass through walls.
void init_boss_segments(boss_special_segment_array_t &list, int size_check, int one_wall_hack);
// The level's boss lists and intervals (from init_ai_objects).
void init_boss_for_level();
void do_boss_dying_frame(vmobjptridx_t obj);
void do_boss_stuff(vmobjptridx_t obj, int player_visibility);
void do_super_boss_stuff(vmobjptridx_t obj, fix dist_to_player, int player_visibility);
#if VK_GAME == 2
// The step of a level boss (boss_flag 21..28).
void do_level_boss_stuff(vmobjptridx_t obj, int player_visibility);
// A level boss releases a robot at pos; the new robot or none.
imobjptridx_t boss_spew_robot(const object &boss, const vms_vector &pos);
#endif // VK_GAME == 2
void teleport_boss(vmobjptridx_t obj);
// A robot of type object_id for a boss, at pos (null: a random point of
// the segment); the new robot or none.
imobjptridx_t create_gated_robot(segnum_t segnum, uint8_t object_id, const vms_vector *pos);
imobjptridx_t gate_in_robot(uint8_t type, segnum_t segnum);

// The type of a robot object (an id outside the table throws).
const robot_info &robot_info_of(const object &o);
// The weapon a gun of the type fires.
weapon_id_type get_robot_weapon(const robot_info &ri, unsigned gun);
// The mode a behaviour starts in.
ai_mode ai_behavior_to_mode(ai_behavior behavior);
// Whether either of the robot's weapons may fire now.
bool ready_to_fire_any_weapon(const robot_info &ri, const ai_local &ail);

// Give a robot its initial AI state for the behaviour (0: normal;
// hide_segment segment_none: none).
void init_ai_object(object &obj, ai_behavior behavior, segnum_t hide_segment);
// Every robot of a freshly loaded level.
void init_ai_objects();
// Per-level robot state.
void init_robots_for_level();
// A new ship: robots know where it is.
void init_ai_for_ship();
// A level starts.
void ai_init_boss_for_ship();
// Before objects move.
void init_ai_frame();
// Robots know where the player really is.
void ai_do_cloak_stuff();
// Robots near the object notice it.
void create_awareness_event(const object &objp, player_awareness_type_t type);
// After objects moved: the noises of the frame reach the robots.
void do_ai_frame_all();
// A still robot that was bumped or shot may start moving.
void do_ai_robot_hit(vmobjptridx_t robot, player_awareness_type_t type);
// Whether this machine may act for the robot now.
bool ai_multiplayer_awareness(vmobjptridx_t robot, int level);
// A boss, a robot that rolls before it dies: their death.
void start_boss_death_sequence(vmobjptridx_t robot);
void start_robot_death_sequence(vmobjptridx_t robot);
// When a boss was last hit; set each frame a boss was hit.
extern fix64 Boss_hit_time;
extern int8_t Boss_hit_this_frame;
// The AI block of a saved game: its robot records, one per object slot.
#if VK_GAME == 2
constexpr std::size_t AI_LOCAL_RECORD_SIZE = 200;
#else
constexpr std::size_t AI_LOCAL_RECORD_SIZE = 184;
#endif // VK_GAME == 2
// Write the block at the file's position (a short write throws
// PHYSFSX_short_write); 1.
int ai_save_state(PHYSFS_File *fp);
// Append the same block.
int ai_save_state(std::vector<uint8_t> &out);
// Read a block written by a saved game of that version, byte-swapping its
// values when swap is set; 1 when it was read and taken, 0 when it was
// short or does not fit the level (then nothing was changed).
int ai_restore_state(PHYSFS_File *fp, int version, int swap);
// The same from the bytes a cursor holds; the cursor steps over the block
// (a block cut short is refused).
int ai_restore_state(serial::byte_reader &in, int version, int swap);
// A unit vector in a random direction, never zero.
void make_random_vector(vms_vector &v);

// One frame of a robot's thinking: where it goes, what it fires.
void do_ai_frame(vmobjptridx_t obj);
// 0 when the player cannot be seen from pos, 1 when seen outside the
// field of view, 2 in view, along the normalised vec_to_player.
int player_is_visible_from_object(object &obj, const vms_vector &pos, fix field_of_view, const vms_vector &vec_to_player);
// The first side of the segment with a door a robot may open, else -1.
int openable_doors_in_segment(segnum_t segnum);
// Whether an openable door is in the robot's segment or one or two path
// points ahead.
bool openable_door_on_near_path(const object &obj, const ai_static &aip);

// Movement: accelerate toward a unit direction.
void move_towards_vector(object &obj, const vms_vector &vec_goal, int dot_based);
void move_towards_player(object &obj, const vms_vector &vec_to_player);
void move_towards_segment_center(object &obj);
void move_away_from_player(vcobjptridx_t obj, object &o, const vms_vector &vec_to_player, int attack_type);
void move_around_player(vcobjptridx_t obj, object &o, const vms_vector &vec_to_player, int fast_flag);
void ai_move_relative_to_player(vmobjptridx_t obj, ai_local &ailp, fix dist_to_player, const vms_vector &vec_to_player, fix circle_distance, int evade_only, int player_visibility);
// Turn the forward vector toward goal_vector; rate is the time of a full
// turn.
void ai_turn_towards_vector(const vms_vector &goal_vector, object &obj, fix rate);
// Joint animation of one angle (a: 0 pitch, 1 bank, 2 heading).
int silly_animation_angle(unsigned a, const vms_angvec &target, const vms_angvec &current, int flinch_attack_scale, vms_angvec &goal_angles, vms_angvec &delta_angles);
void frame_animation_angle(unsigned a, fix frametime, const vms_angvec &deltaang, const vms_angvec &goalang, vms_angvec &curang);
// Animate the robot's joints toward the pose of its goal state; false when
// it has nothing to animate.
bool do_silly_animation(object &obj);
void ai_frame_animation(object &obj);
// One frame of a death roll; true when it is over.
bool do_robot_dying_frame(vmobjptridx_t obj, fix64 start_time, fix roll_duration, int8_t &dying_sound_playing, int death_sound, fix expl_scale, fix sound_scale);

// Firing.
void do_firing_stuff(object &obj, int player_visibility, const vms_vector &vec_to_player);
void ai_do_actual_firing_stuff(vmobjptridx_t obj, ai_static &aip, ai_local &ailp, const robot_info &robptr, const vms_vector &vec_to_player, fix dist_to_player, const vms_vector &gun_point, int player_visibility, int object_animates, unsigned gun_num);
void ai_fire_laser_at_player(vmobjptridx_t obj, const vms_vector &fire_point, unsigned gun_num, const vms_vector &believed_player_pos);
void set_next_fire_time(object &obj, ai_local &ailp, const robot_info &robptr, unsigned gun_num);
void do_ai_robot_hit_attack(vmobjptridx_t robot, vmobjptridx_t playerobj, const vms_vector &collision_point);

// The shared pool of path points.
struct point_seg
{
	segnum_t segnum;
	vms_vector point;
};
constexpr std::size_t MAX_POINT_SEGS = 2500;
extern std::array<point_seg, MAX_POINT_SEGS> Point_segs;
// Index of the pool's first free point.
extern unsigned Point_segs_free_ptr;
extern int Last_tick_garbage_collected;
// End segment of a search that goes as deep as it may.
constexpr segnum_t segment_any = 0xfffe;

// Find a path from start_seg to end_seg and write its points from
// psegs on (room: how many fit there); 0 on success, -1 on failure.
int create_path_points(const object *objp, segnum_t start_seg, segnum_t end_seg, point_seg *psegs, unsigned room, int16_t &num_points, int max_depth, int random_flag, int safety_flag, segnum_t avoid_seg);
void create_path_to_player(object &obj, int max_length, int safety_flag);
void create_path_to_segment(object &obj, segnum_t goalseg, int max_length, int safety_flag);
void create_path_to_station(object &obj, int max_length);
// Give the robot a random path of path_length segments avoiding avoid_seg.
void create_n_segment_path(object &obj, int path_length, segnum_t avoid_seg);
void create_n_segment_path_to_door(object &obj, int path_length, segnum_t avoid_seg);
// One frame of path following; vec_to_player may be null.
void ai_follow_path(vmobjptridx_t obj, int player_visibility, const vms_vector *vec_to_player);
void attempt_to_resume_path(object &obj);
// Whether the wall on the side counts as passable for the object.
bool ai_door_is_openable(const object *objp, const segment &seg, unsigned sidenum);
void ai_reset_all_paths();
void ai_path_garbage_collect();
// Drop leading points the robot reaches in a straight line.
int polish_path(const object &obj, point_seg *psegs, int num_points);

// A robot was hit (by a weapon or a ship touching it).
void do_ai_robot_hit(vmobjptridx_t robot, player_awareness_type_t type);
// A robot touched the player: a claw attack when it has one.
void do_ai_robot_hit_attack(vmobjptridx_t robot, vmobjptridx_t player, const vms_vector &collision_point);
// The player did something that reveals a cloaked ship.
void ai_do_cloak_stuff();

} // namespace vks
