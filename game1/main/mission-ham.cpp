/*
 * The game-1 mission tables: a game-1 mission brings no tables of its own.
 */
#include "mission.h"

namespace vks
{

bool load_mission_ham()
{
	return false;
}

} // namespace vks
