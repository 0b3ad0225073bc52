/*
 * The flight controls of the local player's ship: once per frame the
 * object mover hands the flying ship to read_flying_controls, which turns
 * the movement times of Controls (kconfig.h) into its thrust and rotation.
 */
#pragma once

#include "vkconfig.h"
#include "object.h"

namespace vks
{

// Turn this frame's control readings into the ship's thrust and rotation.
void read_flying_controls(object &obj);

#if VK_GAME == 2
// The local ship's afterburner charge, 0 to 1.0: drained while the
// afterburner is held, refilled from energy otherwise.
extern fix Afterburner_charge;
#endif // VK_GAME == 2
// The strength of the current seismic shaking; it shakes a guided
// missile's course.
extern fix Seismic_tremor_magnitude;

} // namespace vks
