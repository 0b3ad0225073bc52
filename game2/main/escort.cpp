/*
 * The guide robot.
 */
#include "escort.h"

#include "object.h"
#include "robot.h"

namespace vks
{

void detect_escort_goal_fuelcen_accomplished()
{
	// The guide robot's goals come with the guide robot.
}

object *find_escort()
{
	for (unsigned i = 0; i < Objects.get_count(); ++i)
	{
		object &o = Objects.data()[i];
		if (o.type == OBJ_ROBOT && o.id < Robot_info.size() && Robot_info[o.id].companion)
			return &o;
	}
	return nullptr;
}

void detect_escort_goal_accomplished(const object &)
{
	// The guide robot's goals come with the guide robot.
}

void invalidate_escort_goal()
{
}

} // namespace vks
