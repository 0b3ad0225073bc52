/*
 * Robot types and their joints, read from the game tables.
 */
#pragma once

#include "vkconfig.h"
#include "interp.h"
#include "maths.h"
#include "serial.h"
#include "vecmat.h"
#include "weapon.h"

#include <physfs.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace vks {

// The capacity MAX_ROBOT_TYPES differs by game (vkconfig.h).
constexpr std::size_t MAX_ROBOT_JOINTS = 1600;
constexpr std::size_t MAX_GUNS = 8;
constexpr std::size_t N_ANIM_STATES = 5;
// Bytes of one robot type and of one joint in the game tables.
#if VK_GAME == 1
constexpr std::size_t ROBOT_INFO_RECORD_SIZE = 486;
#else
constexpr std::size_t ROBOT_INFO_RECORD_SIZE = 480;
#endif // VK_GAME == 1
constexpr std::size_t JOINTPOS_RECORD_SIZE = 8;
// Bytes of the game-2 robot record, which game 1 reads from a level's
// robot data.
constexpr std::size_t VN2_ROBOT_INFO_RECORD_SIZE = 480;

// Initial behaviours.
enum class ai_behavior : uint8_t
{
	AIB_STILL = 128,
	AIB_NORMAL = 129,
	AIB_BEHIND = 130,
	AIB_RUN_FROM = 131,
	AIB_SNIPE = 132,
	AIB_STATION = 133,
	AIB_FOLLOW = 134,
#if VK_GAME == 1
	// Game 1 reads 130 and 132 as hiding and following a path.
	AIB_HIDE = 130,
	AIB_FOLLOW_PATH = 132,
#endif // VK_GAME == 1
};

// The joints of one gun (or the body) in one animation state.
struct jointlist
{
	int16_t n_joints;
	int16_t offset; // first one in Robot_joints
};

struct jointpos
{
	int16_t jointnum; // sub-object
	vms_angvec angles;
};

struct robot_info
{
	int32_t model_num;
	std::array<vms_vector, MAX_GUNS> gun_points; // in the frame of the gun's sub-object
	std::array<uint8_t, MAX_GUNS> gun_submodels;
	uint16_t score_value;
	int16_t exp1_vclip_num, exp1_sound_num;
	int16_t exp2_vclip_num, exp2_sound_num;
	weapon_id_type weapon_type;
	uint8_t n_guns; // at most MAX_GUNS
	int8_t contains_id, contains_count, contains_prob, contains_type;
	int8_t kamikaze;
	int8_t badass;
	int8_t energy_drain;
	weapon_id_type weapon_type2;
	fix lighting;
	fix strength;
	fix mass, drag;
	std::array<fix, NDL> field_of_view, firing_wait, firing_wait2, turn_time, max_speed, circle_distance;
	std::array<int8_t, NDL> rapidfire_count, evade_speed;
	int8_t cloak_type, attack_type;
	uint8_t see_sound, attack_sound, claw_sound;
	int8_t boss_flag;
	uint8_t taunt_sound;
	int8_t companion, smart_blobs, energy_blobs, thief, pursuit, lightcast, death_roll;
	uint8_t flags;
	uint8_t deathroll_sound, glow;
	ai_behavior behavior;
	uint8_t aim;
	// [gun, or n_guns for the body][state]
	std::array<std::array<jointlist, N_ANIM_STATES>, MAX_GUNS + 1> anim_states;
	int32_t always_0xabcd;
};

extern std::array<robot_info, MAX_ROBOT_TYPES> Robot_info;
extern unsigned N_robot_types;
extern std::array<jointpos, MAX_ROBOT_JOINTS> Robot_joints;
extern unsigned N_robot_joints;

// Read one robot type (480 bytes; game 1: 486) from a file (a short read throws
// PHYSFSX_short_read) or from a cursor (running off its end throws
// serial::end_of_data).
void robot_info_read(PHYSFS_File *fp, robot_info &r);
void robot_info_read(serial::byte_reader &f, robot_info &r);
// Read one game-2 robot record (480 bytes) from a cursor in either game.
// Game 1 drops the fields it has no use for and turns a weapon past
// N_weapon_types into weapon 0.
void robot_info_read_vn2(serial::byte_reader &f, robot_info &r);
// Read one 8-byte joint, the same way.
void jointpos_read(PHYSFS_File *fp, jointpos &jp);
void jointpos_read(serial::byte_reader &f, jointpos &jp);

struct object;
// The world position of gun gun_num of a robot object: the gun's point
// carried up its sub-object chain by each sub-object's animation angles and
// offset, then by the object's orientation and position. A gun number not
// below the type's n_guns is gun 0; a robot type outside the table is a gun
// at the object's centre.
void calc_gun_point(vms_vector &gun_point, const object &obj, unsigned gun_num);
// Set list to the first joint of the type's joints of gun gun_num (n_guns:
// the body) in an animation state and return how many there are; 0 (list
// at the start of Robot_joints) for a type, gun or state outside the
// tables.
int robot_get_anim_state(const jointpos *&list, unsigned robot_type, unsigned gun_num, unsigned state);

struct polymodel;
// A model's animation angles: per state, one entry per sub-object.
using robot_anim_angles = std::array<polygon_model_angles, N_ANIM_STATES>;
// Build the joint lists of robot type r with model pm from its animation
// angles, appending to Robot_joints. A model of more than MAX_SUBMODELS
// sub-objects, or joints past the end of Robot_joints, is a range
// violation.
void robot_set_angles(robot_info *r, const polymodel *pm, const robot_anim_angles &angs);

} // namespace vks
