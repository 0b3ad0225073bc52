/*
 * The guide robot.
 */
#include "escort.h"

#include "object.h"
#include "robot.h"
#include "ai.h"
#include "wall.h"

#include <bitset>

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

objnum_t Buddy_objnum = object_none;
int Buddy_allowed_to_talk;
objnum_t Escort_kill_object = object_none;

escort_goal_t Escort_goal_object = ESCORT_GOAL_UNSPECIFIED;
escort_goal_t Escort_special_goal = ESCORT_GOAL_UNSPECIFIED;
uint16_t Escort_goal_index = 0xffff;
fix64 Escort_last_path_created;

void do_escort_frame(vmobjptridx_t, fix, int)
{
	// The guide robot's goals come with the guide robot.
}

unsigned create_bfs_list(segnum_t start_seg, segnum_t *bfs_list, unsigned max_segs)
{
	if (!max_segs)
		return 0;
	std::bitset<MAX_SEGMENTS> listed;
	bfs_list[0] = start_seg;
	listed.set(start_seg);
	unsigned count = 1;
	for (unsigned head = 0; head < count && count < max_segs; ++head)
	{
		const segment &seg = segment_at(bfs_list[head]);
		for (unsigned side = 0; side < MAX_SIDES_PER_SEGMENT && count < max_segs; ++side)
		{
			const segnum_t child = seg.children[side];
			if (!IS_CHILD(child) || listed.test(child))
				continue;
			if (seg.sides[side].wall_num != wall_none && !ai_door_is_openable(nullptr, seg, side))
				continue;
			listed.set(child);
			bfs_list[count++] = child;
		}
	}
	return count;
}

void init_buddy_for_level()
{
	// The guide robot comes with the guide robot.
}

void set_escort_special_goal(int)
{
	// The guide robot's goals come with the guide robot.
}

void do_escort_menu()
{
}

void change_guidebot_name()
{
}

} // namespace vks
