/*
 * Cockpit and status-bar gauges and the HUD colours they share.
 */
#pragma once

#include "vkconfig.h"

namespace vks
{

// Palette index of the HUD green, gr_find_closest_color(0, 62, 0), looked
// up again while it holds -1 (every palette change sets it to -1).
extern int Color_0_31_0;

} // namespace vks
