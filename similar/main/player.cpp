/*
 * The player records.
 */
#include "player.h"

namespace vks {

std::array<player, MAX_PLAYER_RECORDS> Players;
unsigned Player_num;

} // namespace vks
