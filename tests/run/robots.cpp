// The robots of the sample's first level on scripted runs of both
// programs, told by the log (-debug): the robot at the corridor's end
// notices the ship, chases it and fires at it, and the ship's lasers
// destroy it; the fleeing robot of the side passage flees from the ship
// through the door of its room.
#include "gen-level.h"
#include "sample-run.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace
{

using RobotRun = vktest::sample_run_suite<vktest::sample_program>;

// The ship stays at its start, facing down the corridor. A first burst of
// its lasers reaches the robot at the far end, which notices the ship, fires
// back and, having fired, leaves its post to chase it. The ship turns a
// little toward where the robot has gone and a second burst destroys it.
TEST_P(RobotRun, ARobotNoticesChasesFiresAndIsDestroyed)
{
	vktest::script s;
	const unsigned f = start_game(s, "pilot") + 40;
	s.down(f + 20, "left_ctrl").up(f + 170, "left_ctrl");
	s.down(f + 380, "right").up(f + 383, "right");
	s.down(f + 400, "left_ctrl").up(f + 650, "left_ctrl");
	const std::string log = run_and_quit(s, f + 700, debug_words());
	std::smatch m;
	ASSERT_TRUE(std::regex_search(log, m, std::regex("Robot ([0-9]+): chase"))) << "no robot chased the ship\n"
	                                                                            << log;
	const std::string robot = "Robot " + m[1].str();
	const std::size_t chase = static_cast<std::size_t>(m.position(0));
	const std::size_t noticed = log.find(robot + " notices the player");
	EXPECT_LT(noticed, chase) << robot << " chased without noticing the ship\n"
	                          << log;
	const std::size_t fired = log.find(robot + " fires", chase);
	EXPECT_NE(fired, std::string::npos) << robot << " did not fire while chasing\n"
	                                    << log;
	const std::size_t exploded = log.find(robot + " explodes", chase);
	EXPECT_NE(exploded, std::string::npos) << robot << " was not destroyed\n"
	                                       << log;
	// Destroyed, it neither fires nor changes its mode again.
	if (exploded != std::string::npos)
	{
		EXPECT_EQ(log.find(robot + " fires", exploded), std::string::npos) << log;
		EXPECT_EQ(log.find(robot + ": ", exploded), std::string::npos) << log;
	}
}

// The fleeing robot of the passage right of the start, and the side of its
// room with the door it flees through.
struct fleeing_robot
{
	unsigned objnum = 0, room = 0, door_side = 0;
};

fleeing_robot find_fleeing_robot(vkgen::game g)
{
	const vkgen::level_desc d = vkgen::sample_level(1, g);
	fleeing_robot f;
	for (unsigned i = 0; i < d.objects.size(); ++i)
		if (d.objects[i].type == 2 && d.objects[i].behavior == 0x83)
		{
			f.objnum = i;
			f.room = static_cast<unsigned>(d.objects[i].segnum);
		}
	for (unsigned sn = 0; sn < 6; ++sn)
	{
		const uint8_t w = d.segments.at(f.room).sides[sn].wall;
		if (w != vkgen::lvl_no_wall && d.walls.at(w).type == 2)
			f.door_side = sn;
	}
	return f;
}

// The ship turns right at its start, to the blastable wall that closes the
// side passage there, and fires until the wall is gone and a few shots more.
// At the passage's end the fleeing robot sees the ship and flees: it makes
// for the door in the side of its room, opens it, and, hit by the shots that
// follow while the door opens, goes on through it. Before the shots it
// waited unaware, and the few hits do not destroy it.
TEST_P(RobotRun, AFleeingRobotHitInItsRoomLeavesThroughItsDoor)
{
	const fleeing_robot fr = find_fleeing_robot(GetParam().game);
	ASSERT_NE(fr.objnum, 0u);
	vktest::script s;
	const unsigned f = start_game(s, "pilot") + 40;
	s.down(f + 40, "right").up(f + 61, "right");
	s.down(f + 150, "left_ctrl").up(f + 235, "left_ctrl");
	const std::string log = run_and_quit(s, f + 500, debug_words());
	const std::string robot = "Robot " + std::to_string(fr.objnum);
	const std::size_t fire = log.find("LCTRL");
	ASSERT_NE(fire, std::string::npos) << log;
	const std::regex told(robot + "[ :]");
	std::smatch m;
	ASSERT_TRUE(std::regex_search(log, m, told)) << robot << " did nothing\n"
	                                             << log;
	EXPECT_GT(static_cast<std::size_t>(m.position(0)), fire) << robot << " woke before the ship fired\n"
	                                                         << log;
	const std::size_t noticed = log.find(robot + " notices the player");
	ASSERT_NE(noticed, std::string::npos) << log;
	const std::string door = robot + " opens the door on side " + std::to_string(fr.door_side) + " of segment " + std::to_string(fr.room);
	EXPECT_NE(log.find(door, noticed), std::string::npos) << "no \"" << door << "\" after it noticed the ship\n"
	                                                      << log;
	EXPECT_EQ(log.find(robot + " explodes"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Programs, RobotRun, testing::Values(vktest::game2_sample(), vktest::game1_sample()), vktest::sample_case_name());

} // namespace
