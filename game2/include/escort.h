/*
 * The guide robot.
 *
 * Only the notices other modules give it are here so far.
 */
#pragma once

#include "vkconfig.h"

namespace vks
{

// The player took energy at an energy centre.
void detect_escort_goal_fuelcen_accomplished();
struct object;
// The first guide robot among the objects; null when there is none.
object *find_escort();
// The player reached or took obj (a key, a powerup, a rescued hostage).
void detect_escort_goal_accomplished(const object &obj);
// A key was taken: the guide robot picks a new goal.
void invalidate_escort_goal();

} // namespace vks
