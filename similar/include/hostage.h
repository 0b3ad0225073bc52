/*
 * Hostages: objects drawn from an animation clip that the local player
 * takes on board by touching them.
 */
#pragma once

#include "vkconfig.h"
#include "object.h"

namespace vks
{

// The local player takes a hostage on board: a blue flash, the count, the
// rescue sound (not while a demo plays back) and the HUD message.
void hostage_rescue();
// Draw a hostage: the current frame of its clip on an upright rod, lit
// like the object. A clip or frame outside the tables draws nothing.
void draw_hostage(const object &obj);

} // namespace vks
