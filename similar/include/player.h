/*
 * The players of a game: one record per player in Players, the local one at
 * Player_num.
 */
#pragma once

#include "vkconfig.h"

#include <array>

// A pilot's name: up to CALLSIGN_LEN characters and a terminating zero.
constexpr unsigned CALLSIGN_LEN = 8;
using callsign_t = std::array<char, CALLSIGN_LEN + 1>;

// Number of player records.
#if VK_GAME == 1
constexpr unsigned MAX_PLAYER_RECORDS = 8;
#else
constexpr unsigned MAX_PLAYER_RECORDS = 12;
#endif // VK_GAME == 1

namespace vks {

struct player
{
	callsign_t callsign;
};

extern std::array<player, MAX_PLAYER_RECORDS> Players;
// The local player's record in Players.
extern unsigned Player_num;

} // namespace vks
