/*
 * Pilot files.
 */
#pragma once

#include "vkconfig.h"

#include <string_view>

namespace vks {

// Whether name can be a pilot's name: 1 to 8 letters, digits, '_' or '-'.
// Pilot names become file names, so nothing else may be used.
bool pilot_name_is_valid(std::string_view name);

// Read the pilot file of the local player's callsign into the pilot
// configuration: 0 after reading it, 2 when there is no such file.
int read_player_file();

} // namespace vks
