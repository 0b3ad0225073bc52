/*
 * Cheats. Cheat codes are not read yet, so nothing turns cheats on.
 */
#include "cheats.h"

namespace vks
{

game_cheats cheats;

void game_disable_cheats()
{
	cheats = {};
}

int FinalCheats()
{
	return 0;
}

} // namespace vks

bool cheats_enabled()
{
	return vks::cheats.enabled != 0;
}
