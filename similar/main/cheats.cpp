/*
 * Cheats. Cheat codes are not read yet, so cheats are never enabled.
 */
#include "game-seams.h"

bool cheats_enabled()
{
	return false;
}
