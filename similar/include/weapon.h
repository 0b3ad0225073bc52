/*
 * Weapon types: the weapon_info records of the game tables.
 */
#pragma once

#include "vkconfig.h"
#include "maths.h"
#include "bitmap_index.h"
#include "serial.h"

#include <physfs.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace vks {

// The capacity MAX_WEAPON_TYPES and the record sizes WEAPON_INFO_RECORD_SIZE
// and (game 2) WEAPON_INFO_V2_RECORD_SIZE differ by game (vkconfig.h).
constexpr std::size_t NDL = 5; // difficulty levels
// The secondary-ammunition slot of proximity bombs (hoard orbs in hoard
// games).
constexpr std::size_t PROXIMITY_INDEX = 2;

// A weapon object's id and the index into Weapon_info; 255 unspecified.
enum weapon_id_type : uint8_t
{
	LASER_ID = 0,
	CONCUSSION_ID = 8,
	FLARE_ID = 9,
	VULCAN_ID = 11,
	SPREADFIRE_ID = 12,
	PLASMA_ID = 13,
	FUSION_ID = 14,
	HOMING_ID = 15,
	PROXIMITY_ID = 16,
	SMART_ID = 17,
	MEGA_ID = 18,
	PLAYER_SMART_HOMING_ID = 19,
	GUIDEDMISS_ID = 37,
	SUPERPROX_ID = 38,
	SMART_MINE_HOMING_ID = 47,
	unspecified = 255,
};

// Bits of weapon_info::flags.
constexpr uint8_t WIF_PLACABLE = 0x01; // a mine laid in place

struct weapon_info
{
	int8_t render_type; // -1 none, 0 laser, 1 blob, 2 polygon model, 3 clip
	int8_t persistent;
	int16_t model_num, model_num_inner;
	int8_t flash_vclip;
	int8_t robot_hit_vclip;
	int16_t flash_sound;
	int8_t wall_hit_vclip;
	int8_t fire_count;
	int16_t robot_hit_sound;
	int8_t ammo_usage;
	int8_t weapon_vclip;
	int16_t wall_hit_sound;
	int8_t destroyable;
	int8_t matter;
	int8_t bounce;
	int8_t homing_flag;
	uint8_t speedvar;
	uint8_t flags;
	int8_t flash;
	int8_t afterburner_size;
	weapon_id_type children;
	fix energy_usage;
	fix fire_wait;
	fix multi_damage_scale;
	bitmap_index bitmap;
	fix blob_size, flash_size, impact_size;
	std::array<fix, NDL> strength, speed;
	fix mass, drag, thrust, po_len_to_width_ratio, light, lifetime, damage_radius;
	bitmap_index picture, hires_picture;
};

extern std::array<weapon_info, MAX_WEAPON_TYPES> Weapon_info;
extern unsigned N_weapon_types;

// Read the records offset to count - 1 of wi in the layout of
// file_version. offset and count must not exceed the table and offset must
// not exceed count, else a range error is thrown. A short read throws
// PHYSFSX_short_read; running off the end of a cursor throws
// serial::end_of_data.
void weapon_info_read_n(std::array<weapon_info, MAX_WEAPON_TYPES> &wi, std::size_t count, PHYSFS_File *fp, int file_version, std::size_t offset);
void weapon_info_read_n(std::array<weapon_info, MAX_WEAPON_TYPES> &wi, std::size_t count, serial::byte_reader &f, int file_version, std::size_t offset);

} // namespace vks
