/*
 * Pilot files.
 */
#pragma once

#include "vkconfig.h"

#include <array>
#include <string_view>

namespace vks {

// The current pilot's settings; only those the game reads so far.
struct player_config
{
	int AutoLeveling = 1;             // the ship levels itself
	int PersistentDebris = 0;         // debris stays (single player)
	std::array<int, 2> CockpitMode{}; // the chosen cockpit and the current one
};
extern player_config PlayerCfg;

// Whether name can be a pilot's name: 1 to 8 letters, digits, '_' or '-'.
// Pilot names become file names, so nothing else may be used.
bool pilot_name_is_valid(std::string_view name);

// Read the pilot file of the local player's callsign into the pilot
// configuration: 0 after reading it, 2 when there is no such file.
int read_player_file();

} // namespace vks
