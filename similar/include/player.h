/*
 * The players of a game: one record per player in Players, the local one at
 * Player_num.
 */
#pragma once

#include "vkconfig.h"
#include "maths.h"

#include <array>
#include <cstddef>
#include <cstdint>

// A pilot's name: up to CALLSIGN_LEN characters and a terminating zero.
constexpr unsigned CALLSIGN_LEN = 8;
using callsign_t = std::array<char, CALLSIGN_LEN + 1>;

// Number of player records: MAX_PLAYER_RECORDS (vkconfig.h).

namespace vks {

// Players a game can hold; Players has room for more records.
constexpr unsigned MAX_PLAYERS = 8;

// Player states of `connected'.
constexpr int8_t CONNECT_DISCONNECTED = 0;
constexpr int8_t CONNECT_PLAYING = 1;

struct player
{
	callsign_t callsign;
	int8_t connected;          // CONNECT_*
	uint16_t objnum;           // the ship's object
	uint8_t hostages_on_board; // rescued hostages carried
	int num_robots_level;      // robots the level has held, made ones included
	int num_robots_total;
	int num_kills_level;
};

// Bits of player_info::powerup_flags.
constexpr uint32_t PLAYER_FLAGS_INVULNERABLE = 1;
constexpr uint32_t PLAYER_FLAGS_BLUE_KEY = 2;
constexpr uint32_t PLAYER_FLAGS_RED_KEY = 4;
constexpr uint32_t PLAYER_FLAGS_GOLD_KEY = 8;
constexpr uint32_t PLAYER_FLAGS_HAS_TEAM_FLAG = 16;
constexpr uint32_t PLAYER_FLAGS_MAP_ALL = 64;
constexpr uint32_t PLAYER_FLAGS_AMMO_RACK = 128;
constexpr uint32_t PLAYER_FLAGS_CONVERTER = 256;
constexpr uint32_t PLAYER_FLAGS_QUAD_LASERS = 1024;
constexpr uint32_t PLAYER_FLAGS_CLOAKED = 2048;
constexpr uint32_t PLAYER_FLAGS_AFTERBURNER = 4096;
constexpr uint32_t PLAYER_FLAGS_HEADLIGHT = 8192;
constexpr uint32_t PLAYER_FLAGS_HEADLIGHT_ON = 16384;

constexpr std::size_t MAX_SECONDARY_WEAPONS = 10;

// The inventory and weapon state of a ship, held by its object.
struct player_info
{
	vkc::fix energy;
	vkc::fix homing_object_dist; // negative: no homing weapon tracks the ship
	vkc::fix Omega_charge;
	uint32_t powerup_flags; // PLAYER_FLAGS_*
	uint16_t killer_objnum;
	uint16_t vulcan_ammo;
	uint16_t primary_weapon_flags;
	bool FakingInvul;
	bool lavafall_hiss_playing;
	uint8_t missile_gun;
	uint8_t Primary_weapon, Delayed_primary;
	int8_t Secondary_weapon;
	uint8_t laser_level;
	std::array<uint8_t, MAX_SECONDARY_WEAPONS> secondary_ammo;
	std::array<uint8_t, 5> Primary_last_was_super, Secondary_last_was_super;
	vkc::fix64 cloak_time, invulnerable_time;
	vkc::fix64 Next_flare_fire_time, Next_laser_fire_time, Next_missile_fire_time;
	vkc::fix64 Last_bumped_local_player;
};

extern std::array<player, MAX_PLAYER_RECORDS> Players;
// The local player's record in Players.
extern unsigned Player_num;

} // namespace vks
