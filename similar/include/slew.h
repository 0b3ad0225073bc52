/*
 * Slew mode: one object flies free of physics, turned and moved straight
 * from the control inputs.
 */
#pragma once

#include "vkconfig.h"
#include "object.h"

namespace vks
{

// The object in slew mode, or null; it is in slew mode while its control
// kind is CT_SLEW.
extern object *slew_obj;

// Put obj in slew mode, at rest and without physics movement.
void slew_init(object &obj);
// Stop the slewing object: 1 when there is one, else 0.
int slew_stop();
// Turn the slewing object back to the identity orientation.
void slew_reset_orient();
// One frame: turn and move the slewing object by the control state (with
// check_keys nonzero, only by its present velocity, without turning) and
// relink it to the segment it reached. Whether it moved or turned.
int slew_frame(int check_keys);

} // namespace vks
