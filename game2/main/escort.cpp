/*
 * The guide robot.
 */
#include "escort.h"

namespace vks
{

void detect_escort_goal_fuelcen_accomplished()
{
	// The guide robot's goals come with the guide robot.
}

} // namespace vks
