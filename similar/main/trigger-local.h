/*
 * What the two games' trigger firing (gameN/main/trigger-fire.cpp) shares
 * with the records in similar/main/trigger.cpp.
 */
#pragma once

#include "trigger.h"

#include "partial_range.h"
#include "segment.h"
#include "wall.h"

namespace vks
{

// Whether player pnum may fire a trigger: a player number, and in a
// network game a player who is playing.
bool trigger_player_may_fire(unsigned pnum);
// Whether the crossing object fires triggers: the local player's ship, or
// (game 2) the guide robot.
bool trigger_fired_by(const object &obj);
// The wall of a linked side, null when the side has none (or is no side).
wall *trigger_link_wall(segnum_t segnum, int sidenum);

// f(segnum, sidenum) for each linked side of t; more links than the record
// holds is a range violation, a segment past the mine's capacity a
// checked-index one.
template <typename F>
void trigger_for_each_link(const trigger &t, F &&f)
{
	const auto sides = partial_const_range(t.side, t.num_links);
	auto side = sides.begin();
	for (const segnum_t segnum : partial_const_range(t.seg, t.num_links))
	{
		segment_at(segnum);
		f(segnum, static_cast<int>(*side));
		++side;
	}
}

} // namespace vks
