// Death and restart on a scripted run of the sample mission: a new pilot's
// new game at level 1, the ship left to sit at its start until the level's
// robots have worn its shields down (the corridor's robot, and in game 2
// the guide robot's flares); the death sequence plays, a key restarts, and
// the ship is back at the level's start with one life fewer, told by the
// log.
#include "sample-run.h"
#include "gen-text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

struct death_case : vktest::sample_program
{
	// The text the explosion of a ship without hostages shows.
	unsigned no_hostages_text;
};

using DeathRun = vktest::sample_run_suite<death_case>;

TEST_P(DeathRun, TheShipDiesAndRestartsAtTheLevelStartWithALifeFewer)
{
	const auto &c = GetParam();
	vktest::script s;
	const unsigned level = start_game(s, "alpha");
	// The script waits while the ship sits until it has blown up; then
	// Return every second ends its death sequence, and the run ends a
	// second after the lost ship is counted.
	const std::string gamelog = m_home / "gamelog.txt";
	s.wait(level + 1, gamelog, "Ship destroyed: the death sequence starts");
	for (unsigned f = level + 50; f <= level + 600; f += 50)
		s.key(f, "return", 13);
	s.wait(level + 601, gamelog, "Ship lost on level 1");
	const std::string log = run_and_quit(s, level + 651, debug_words());

	const std::vector<std::string> lines = {
	    "Loading level 1 from <level01.",
	    "Ship at start 0 of level 1, segment 0, 3 lives",
	    "Ship destroyed: the death sequence starts",
	    vkgen::sample_texts(c.game).at(c.no_hostages_text),
	    "Ship lost on level 1, 2 left",
	    "Ship at start 0 of level 1, segment 0, 2 lives",
	};
	ASSERT_TRUE(vktest::lines_in_order(log, lines)) << c;
	EXPECT_EQ(log.find("Game over"), std::string::npos) << log;
	const std::size_t loaded = log.find("Loading level 1 from");
	EXPECT_EQ(log.find("Loading level 1 from", loaded + 1), std::string::npos) << "the restart loaded the level again\n"
	                                                                           << log;
}

INSTANTIATE_TEST_SUITE_P(Programs, DeathRun, testing::ValuesIn(std::vector<death_case>{{vktest::game2_sample(), 522}, {vktest::game1_sample(), 502}}), vktest::sample_case_name());

} // namespace
