/*
 * Cockpit and status-bar gauges. Only the shared HUD colour exists yet.
 */
#include "gauges.h"

namespace vks
{

int Color_0_31_0 = -1;

} // namespace vks
