/*
 * Powerup types: the powerup_type_info records of the game tables.
 */
#pragma once

#include "vkconfig.h"
#include "maths.h"
#include "object.h"
#include "serial.h"

#include <physfs.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace vks {

// The capacity MAX_POWERUP_TYPES differs by game (vkconfig.h).
// Bytes of one powerup type in the game tables.
constexpr std::size_t POWERUP_TYPE_INFO_RECORD_SIZE = 16;

struct powerup_type_info
{
	int32_t vclip_num; // the animation clip
	int32_t hit_sound; // played on pickup, negative none
	fix size;
	fix light;
};
DEFINE_SERIAL_UDT_TO_MESSAGE(powerup_type_info, p, (p.vclip_num, p.hit_sound, p.size, p.light));

// Powerup kinds (an object's id).
enum powerup_type_t : uint8_t
{
	POW_EXTRA_LIFE = 0,
	POW_ENERGY = 1,
	POW_SHIELD_BOOST = 2,
	POW_LASER = 3,
	POW_KEY_BLUE = 4,
	POW_KEY_RED = 5,
	POW_KEY_GOLD = 6,
#if VK_GAME == 2
	POW_HOARD_ORB = 7,
#endif // VK_GAME == 2
	POW_MISSILE_1 = 10,
	POW_MISSILE_4 = 11,
	POW_QUAD_FIRE = 12,
	POW_VULCAN_WEAPON = 13,
	POW_SPREADFIRE_WEAPON = 14,
	POW_PLASMA_WEAPON = 15,
	POW_FUSION_WEAPON = 16,
	POW_PROXIMITY_WEAPON = 17,
	POW_HOMING_AMMO_1 = 18,
	POW_HOMING_AMMO_4 = 19,
	POW_SMARTBOMB_WEAPON = 20,
	POW_MEGA_WEAPON = 21,
	POW_VULCAN_AMMO = 22,
	POW_CLOAK = 23,
	POW_TURBO = 24,
	POW_INVULNERABILITY = 25,
#if VK_GAME == 2
	POW_MEGAWOW = 27,
	POW_GAUSS_WEAPON = 28,
	POW_HELIX_WEAPON = 29,
	POW_PHOENIX_WEAPON = 30,
	POW_OMEGA_WEAPON = 31,
	POW_SUPER_LASER = 32,
	POW_FULL_MAP = 33,
	POW_CONVERTER = 34,
	POW_AMMO_RACK = 35,
	POW_AFTERBURNER = 36,
	POW_HEADLIGHT = 37,
	POW_SMISSILE1_1 = 38,
	POW_SMISSILE1_4 = 39,
	POW_GUIDED_MISSILE_1 = 40,
	POW_GUIDED_MISSILE_4 = 41,
	POW_SMART_MINE = 42,
	POW_MERCURY_MISSILE_1 = 43,
	POW_MERCURY_MISSILE_4 = 44,
	POW_EARTHSHAKER_MISSILE = 45,
	// The team flags of capture-the-flag games.
	POW_FLAG_BLUE = 46,
	POW_FLAG_RED = 47,
#endif // VK_GAME == 2
};

extern std::array<powerup_type_info, MAX_POWERUP_TYPES> Powerup_info;
extern unsigned N_powerup_types;

// One 16-byte record; a short transfer throws PHYSFSX_short_read or
// PHYSFSX_short_write.
void powerup_type_info_read(PHYSFS_File *fp, powerup_type_info &pti);
void powerup_type_info_write(PHYSFS_File *fp, const powerup_type_info &pti);

// A powerup taken: a palette flash of (red, green, blue), the HUD message
// text and score points.
void powerup_basic_str(int redadd, int greenadd, int blueadd, int score, const char *text);

// One frame of a powerup: its clip turns and, for some, its life runs out.
void do_powerup_frame(vmobjptridx_t obj);
// Draw a powerup: the current frame of its clip as a blob.
void draw_powerup(const object &obj);
// The local player touched obj: non-zero when it was used up.
int do_powerup(vmobjptridx_t obj);
// The same with a formatted message.
void powerup_basic(int redadd, int greenadd, int blueadd, int score, const char *format, ...) __attribute__((format(printf, 5, 6)));
// Energy for the local ship up to the cap; non-zero when some was taken.
int pick_up_energy();
// Everything, quantity of each missile (the cheat).
void do_megawow_powerup(int quantity);
// Energy and shields are held at most at this.
constexpr fix MAX_ENERGY = 200 * F1_0;
constexpr fix MAX_SHIELDS = 200 * F1_0;

} // namespace vks
