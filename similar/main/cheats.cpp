/*
 * Cheats. Cheat codes are not read yet, so cheats are never enabled.
 */
#include "cheats.h"

namespace vks
{

game_cheats cheats;

} // namespace vks

bool cheats_enabled()
{
	return false;
}
