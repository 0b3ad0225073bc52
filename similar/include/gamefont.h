/*
 * The game's fonts.
 */
#pragma once

#include "vkconfig.h"

namespace vks {

// Set by gamefont_init, cleared by gamefont_close.
extern int Gamefont_installed;

// Register and load the game fonts (once).
void gamefont_init();
// Free the game fonts.
void gamefont_close();

} // namespace vks
