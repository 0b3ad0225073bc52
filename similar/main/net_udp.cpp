/*
 * The UDP network game. Not written yet: hosting, finding and joining open
 * nothing.
 */
#include "net_udp.h"

namespace vks
{

int WaitForRefuseAnswer, RefuseThisPlayer, RefuseTeam;

int net_udp_setup_game()
{
	return 0;
}

void net_udp_manual_join_game()
{
}

void net_udp_list_join_game()
{
}

} // namespace vks
