/*
 * What the title module's shared part gives the title sequences of the
 * games (game1/main, game2/main).
 */
#pragma once

#include "vkconfig.h"

namespace vks
{

// A screen of at least 640 x 480 (in game 2 without -lowresgraphics)
// shows the high-resolution pictures.
bool title_high_resolution();
// Whether a picture of that name exists (false for a null name).
bool title_exists(const char *name);

} // namespace vks
