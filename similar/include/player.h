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

// Number of player records: MAX_PLAYER_RECORDS (vkconfig.h).

namespace vks {

struct player
{
	callsign_t callsign;
};

extern std::array<player, MAX_PLAYER_RECORDS> Players;
// The local player's record in Players.
extern unsigned Player_num;

} // namespace vks
