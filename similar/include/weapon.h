/*
 * Weapon types: the weapon_info records of the game tables.
 */
#pragma once

#include "vkconfig.h"
#include "maths.h"
#include "bitmap_index.h"
#include "serial.h"
#include "object.h"

#include <physfs.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace vks {

// The capacity MAX_WEAPON_TYPES and the record sizes WEAPON_INFO_RECORD_SIZE
// and (game 2) WEAPON_INFO_V2_RECORD_SIZE differ by game (vkconfig.h).
constexpr std::size_t NDL = 5; // difficulty levels
// Primary weapon slots (game 1 has the first five).
constexpr uint8_t LASER_INDEX = 0;
constexpr uint8_t VULCAN_INDEX = 1;
constexpr uint8_t SPREADFIRE_INDEX = 2;
constexpr uint8_t PLASMA_INDEX = 3;
constexpr uint8_t FUSION_INDEX = 4;
constexpr uint8_t SUPER_LASER_INDEX = 5;
constexpr uint8_t GAUSS_INDEX = 6;
constexpr uint8_t HELIX_INDEX = 7;
constexpr uint8_t PHOENIX_INDEX = 8;
constexpr uint8_t OMEGA_INDEX = 9;
// Secondary weapon slots (game 1 has the first five).
constexpr uint8_t CONCUSSION_INDEX = 0;
constexpr uint8_t HOMING_INDEX = 1;
// The secondary-ammunition slot of proximity bombs (hoard orbs in hoard
// games).
constexpr std::size_t PROXIMITY_INDEX = 2;
constexpr uint8_t SMART_INDEX = 3;
constexpr uint8_t MEGA_INDEX = 4;
constexpr uint8_t SMISSILE1_INDEX = 5; // flash missile
constexpr uint8_t GUIDED_INDEX = 6;
constexpr uint8_t SMART_MINE_INDEX = 7;
constexpr uint8_t SMISSILE4_INDEX = 8; // mercury missile
constexpr uint8_t SMISSILE5_INDEX = 9; // earthshaker
#if VK_GAME == 1
constexpr std::size_t MAX_PRIMARY_WEAPONS = 5;
constexpr std::size_t N_SECONDARY_SLOTS = 5;
#else
constexpr std::size_t MAX_PRIMARY_WEAPONS = 10;
constexpr std::size_t N_SECONDARY_SLOTS = 10;
#endif // VK_GAME == 1

// A weapon object's id and the index into Weapon_info; 255 unspecified.
enum weapon_id_type : uint8_t
{
	LASER_ID = 0,
	LASER_ID_L1 = LASER_ID,
	LASER_ID_L2 = 1,
	LASER_ID_L3 = 2,
	LASER_ID_L4 = 3,
	CLS1_DRONE_FIRE = 5,
	CONCUSSION_ID = 8,
	FLARE_ID = 9,
	CLS2_DRONE_LASER = 10,
	VULCAN_ID = 11,
	SPREADFIRE_ID = 12,
	PLASMA_ID = 13,
	FUSION_ID = 14,
	HOMING_ID = 15,
	PROXIMITY_ID = 16,
	SMART_ID = 17,
	MEGA_ID = 18,
	PLAYER_SMART_HOMING_ID = 19,
#if VK_GAME == 1
	// Game 1's spreadfire.
	VN1_SPREADFIRE_ID = 20,
#endif // VK_GAME == 1
	SUPER_MECH_MISS = 21,
	REGULAR_MECH_MISS = 22,
	SILENT_SPREADFIRE_ID = 23,
	MEDIUM_LIFTER_LASER = 24,
	SMALL_HULK_FIRE = 25,
	HEAVY_DRILLER_PLASMA = 26,
	SPIDER_ROBOT_FIRE = 27,
	ROBOT_MEGA_ID = 28,
	ROBOT_SMART_HOMING_ID = 29,
	LASER_ID_L5 = 30,
	SUPER_LASER_ID = LASER_ID_L5,
	LASER_ID_L6 = 31,
	GAUSS_ID = 32,
	HELIX_ID = 33,
	PHOENIX_ID = 34,
	OMEGA_ID = 35,
	FLASH_ID = 36,
	GUIDEDMISS_ID = 37,
	SUPERPROX_ID = 38,
	MERCURY_ID = 39,
	EARTHSHAKER_ID = 40,
	SMELTER_PHOENIX_ID = 44,
	SMART_MINE_HOMING_ID = 47,
	BPER_PHASE_ENERGY_ID = 48,
	ROBOT_SMART_MINE_HOMING_ID = 49,
	PMINE_ID = 51,
	ROBOT_SUPERPROX_ID = 53,
	EARTHSHAKER_MEGA_ID = 54,
	ROBOT_EARTHSHAKER_ID = 58,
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

// The slot tables: the weapon type, powerup and gun of each slot, and the
// most missiles of each kind a ship carries (twice that with the ammo
// rack).
extern const std::array<weapon_id_type, MAX_PRIMARY_WEAPONS> Primary_weapon_to_weapon_info;
extern const std::array<uint8_t, MAX_PRIMARY_WEAPONS> Primary_weapon_to_powerup;
extern const std::array<weapon_id_type, N_SECONDARY_SLOTS> Secondary_weapon_to_weapon_info;
extern const std::array<uint8_t, N_SECONDARY_SLOTS> Secondary_weapon_to_powerup;
extern const std::array<uint8_t, N_SECONDARY_SLOTS> Secondary_weapon_to_gun_num;
extern const std::array<uint8_t, N_SECONDARY_SLOTS> Secondary_ammo_max;
// Vulcan ammunition a ship carries (twice that with the ammo rack).
#if VK_GAME == 1
constexpr unsigned VULCAN_AMMO_MAX = 784;
#else
constexpr unsigned VULCAN_AMMO_MAX = 1568;
#endif // VK_GAME == 1

// Bits of has_weapon_result; usable is all three.
using has_weapon_result = uint8_t;
constexpr has_weapon_result has_weapon_flag = 1;
constexpr has_weapon_result has_energy_flag = 2;
constexpr has_weapon_result has_ammo_flag = 4;
constexpr has_weapon_result has_all = 7;

// The secondary slot wanted once the trigger is let go.
extern uint8_t Delayed_secondary;
// What the local player has of a slot.
has_weapon_result player_has_primary_weapon(unsigned weapon_num);
has_weapon_result player_has_secondary_weapon(unsigned weapon_num);
// Make a slot current; a null name shows no message; with wait_for_rearm
// the selection sound plays and the weapon fires a second later.
void select_primary_weapon(const char *weapon_name, unsigned weapon_num, int wait_for_rearm);
void select_secondary_weapon(const char *weapon_name, unsigned weapon_num, int wait_for_rearm);
// The next usable slot in the pilot's order.
void CyclePrimary();
void CycleSecondary();
// Weapon key 0-4 (its slot or the super version).
void do_primary_weapon_select(unsigned weapon_num);
void do_secondary_weapon_select(unsigned weapon_num);
// Fall back to the best usable slot when the current one is not usable.
void auto_select_primary_weapon();
void auto_select_secondary_weapon();
// Apply a selection delayed while a trigger was held, once it is let go.
void delayed_autoselect();
// The reorder menus of the weapon orders.
void ReorderPrimary();
void ReorderSecondary();
// Pickups: 1 (or the ammunition taken) when something was taken.
int pick_up_primary(unsigned weapon_index);
int pick_up_secondary(unsigned weapon_index, int count);
int pick_up_vulcan_ammo(unsigned ammo_count, bool change_weapon);
#if VK_GAME == 1
// A vulcan ammunition powerup: 98 rounds and the message; 1 when some
// were taken.
int pick_up_vulcan_ammo();
#endif // VK_GAME == 1
// The laser reached a super level: select it when the order wants it.
void check_to_use_primary_super_laser();
// The bomb slot a bomb drop uses (proximity bomb or smart mine).
unsigned which_bomb();
struct object;
// A powerup thrown forward from the spitter; none when none was made.
imobjptridx_t spit_powerup(const object &spitter, unsigned id, unsigned seed);
// The eject keys.
void DropCurrentWeapon();
void DropSecondaryWeapon();

} // namespace vks
