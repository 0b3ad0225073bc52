/*
 * The UDP network game: setting up, finding and joining games.
 */
#pragma once

#include "vkconfig.h"

namespace vks
{

// A player asks to join a game whose host decides: the host's answer is
// awaited, given (1) and the team chosen for the player (team games).
extern int WaitForRefuseAnswer, RefuseThisPlayer, RefuseTeam;
// The mission list's callback for a hosted game: whether a game started.
int net_udp_setup_game();
// Join a game by its address.
void net_udp_manual_join_game();
// The list of games on the LAN and at the tracker.
void net_udp_list_join_game();

} // namespace vks
