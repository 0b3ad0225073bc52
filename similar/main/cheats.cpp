/*
 * Cheats. Cheat codes are not read yet, so cheats are never enabled.
 */
#include "cmd.h"

bool cheats_enabled()
{
	return false;
}
