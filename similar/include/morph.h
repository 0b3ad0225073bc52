/*
 * Morphing: a new robot growing into its shape.
 *
 * Only the call that starts a morph is here so far.
 */
#pragma once

#include "vkconfig.h"
#include "object.h"

namespace vks
{

// Start the robot growing from its centre into its model.
void morph_start(object &obj);

} // namespace vks
