/*
 * Explosions and exploding walls.
 */
#pragma once

#include "vkconfig.h"
#include "segment.h"

namespace vks
{

// Start the explosion of a blasted wall's side; the wall ends blasted,
// showing the last frame of its animation on both faces.
void explode_wall(segnum_t segnum, unsigned sidenum);

} // namespace vks
