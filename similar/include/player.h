/*
 * The players of a game: one record per player in Players, the local one at
 * Player_num.
 */
#pragma once

#include "vkconfig.h"
#include "maths.h"
#include "serial.h"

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
// Players in the game being played (1 outside network games).
extern unsigned N_players;

// Player states of `connected'.
constexpr int8_t CONNECT_DISCONNECTED = 0;
constexpr int8_t CONNECT_PLAYING = 1;

struct player
{
	callsign_t callsign;
	int8_t connected;          // CONNECT_*
	uint16_t objnum;           // the ship's object
	uint8_t hostages_on_board; // rescued hostages carried
	uint8_t hostages_level;    // hostages the level holds
	int16_t KillGoalCount;     // kills towards a network game's goal
	vkc::fix time_level;       // time on the level, below an hour
	int hours_level;           // whole hours of it
	int num_robots_level;      // robots the level has held, made ones included
	int num_robots_total;
	int num_kills_level;
	int score;                // points this game
	int last_score;           // points at the start of the level
	uint8_t lives;            // ships left, this one included
	int16_t net_killed_total; // deaths in a network game
	int16_t net_kills_total;  // kills in a network game
	// The rest of the game's result as the high scores take it.
	int8_t starting_level, level; // negative: secret levels
	int num_kills_total;
	int hostages_rescued_total, hostages_total;
	vkc::fix time_total; // below an hour; whole hours in hours_total
	int hours_total;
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

// A player as saved games hold it: 142 bytes (game 1: 116), packed.
#if VK_GAME == 1
constexpr std::size_t PLAYER_RW_SECONDARY = 5;
constexpr std::size_t PLAYER_RW_RECORD_SIZE = 116;
#else
constexpr std::size_t PLAYER_RW_SECONDARY = 10;
constexpr std::size_t PLAYER_RW_RECORD_SIZE = 142;
#endif // VK_GAME == 1
struct player_rw
{
	callsign_t callsign;
	std::array<uint8_t, 6> net_address;
	int8_t connected;
	int32_t objnum;
	int32_t n_packets_got;
	int32_t n_packets_sent;
	uint32_t flags;
	vkc::fix energy;
	vkc::fix shields;
	uint8_t lives;
	int8_t level;
	uint8_t laser_level;
	int8_t starting_level;
	int16_t killer_objnum;
#if VK_GAME == 1
	uint8_t primary_weapon_flags;
	uint8_t secondary_weapon_flags;
#else
	uint16_t primary_weapon_flags;
	uint16_t secondary_weapon_flags;
#endif // VK_GAME == 1
	uint16_t laser_ammo;
	uint16_t vulcan_ammo;
	uint16_t spreadfire_ammo;
	uint16_t plasma_ammo;
	uint16_t fusion_ammo;
#if VK_GAME == 2
	std::array<uint16_t, 5> obsolete_primary_ammo;
#endif // VK_GAME == 2
	std::array<uint16_t, PLAYER_RW_SECONDARY> secondary_ammo;
#if VK_GAME == 2
	uint16_t pad;
#endif // VK_GAME == 2
	int32_t last_score;
	int32_t score;
	vkc::fix time_level;
	vkc::fix time_total;
	vkc::fix cloak_time;
	vkc::fix invulnerable_time;
#if VK_GAME == 2
	int16_t KillGoalCount;
#endif // VK_GAME == 2
	int16_t net_killed_total;
	int16_t net_kills_total;
	int16_t num_kills_level;
	int16_t num_kills_total;
	int16_t num_robots_level;
	int16_t num_robots_total;
	uint16_t hostages_rescued_total;
	uint16_t hostages_total;
	uint8_t hostages_on_board;
	uint8_t hostages_level;
	vkc::fix homing_object_dist;
	int8_t hours_level;
	int8_t hours_total;
};

#if VK_GAME == 1
DEFINE_SERIAL_UDT_TO_MESSAGE(player_rw, p, (p.callsign, p.net_address, p.connected, p.objnum, p.n_packets_got, p.n_packets_sent, p.flags, p.energy, p.shields, p.lives, p.level, p.laser_level, p.starting_level, p.killer_objnum, p.primary_weapon_flags, p.secondary_weapon_flags, p.laser_ammo, p.vulcan_ammo, p.spreadfire_ammo, p.plasma_ammo, p.fusion_ammo, p.secondary_ammo, p.last_score, p.score, p.time_level, p.time_total, p.cloak_time, p.invulnerable_time, p.net_killed_total, p.net_kills_total, p.num_kills_level, p.num_kills_total, p.num_robots_level, p.num_robots_total, p.hostages_rescued_total, p.hostages_total, p.hostages_on_board, p.hostages_level, p.homing_object_dist, p.hours_level, p.hours_total));
#else
DEFINE_SERIAL_UDT_TO_MESSAGE(player_rw, p, (p.callsign, p.net_address, p.connected, p.objnum, p.n_packets_got, p.n_packets_sent, p.flags, p.energy, p.shields, p.lives, p.level, p.laser_level, p.starting_level, p.killer_objnum, p.primary_weapon_flags, p.secondary_weapon_flags, p.laser_ammo, p.vulcan_ammo, p.spreadfire_ammo, p.plasma_ammo, p.fusion_ammo, p.obsolete_primary_ammo, p.secondary_ammo, p.pad, p.last_score, p.score, p.time_level, p.time_total, p.cloak_time, p.invulnerable_time, p.KillGoalCount, p.net_killed_total, p.net_kills_total, p.num_kills_level, p.num_kills_total, p.num_robots_level, p.num_robots_total, p.hostages_rescued_total, p.hostages_total, p.hostages_on_board, p.hostages_level, p.homing_object_dist, p.hours_level, p.hours_total));
#endif // VK_GAME == 1
static_assert(serial::message_type<player_rw>::maximum_size == PLAYER_RW_RECORD_SIZE);

// When swap is nonzero, reverse the byte order of the record's counters,
// scores, times and ship values (those a saved game written on a machine of
// the other byte order carries reversed), in place; with 0 nothing.
void player_rw_swap(player_rw &p, int swap);

extern std::array<player, MAX_PLAYER_RECORDS> Players;
// The local player's record in Players.
extern unsigned Player_num;

} // namespace vks
