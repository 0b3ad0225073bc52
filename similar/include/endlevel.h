/*
 * The end-of-level sequence and its data.
 */
#pragma once

#include "vkconfig.h"

namespace vks {

// Set up the end-of-level state (once, at game-data initialisation).
void init_endlevel();
// Free the end-of-level data of the current level.
void free_endlevel_data();

} // namespace vks
