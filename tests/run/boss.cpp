// The boss of the sample mission's last level, fought on scripted runs of
// both programs: a pilot who reached level 3 starts there, a cheat stops
// the robots' firing, and the ship's lasers, fired with the fire key, open
// the door of the boss's room straight ahead and strike the boss; it
// cloaks, teleports (game 2's also gates in robots) and dies in its death
// roll, which starts the mine's self-destruct; game 2's, the final boss of
// the mission's last level, then ends the mission. The log tells it in
// that order.
#include "sample-run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

struct boss_case : vktest::sample_program
{
	// The built-in mission's level record in the pilot file, at level 1.
	std::string level_record;
	// What is typed to stop the robots' firing.
	const char *cheat;
	// The boss gates in robots (a super boss): into its room only.
	bool gates;
	// What the log tells, in order.
	std::vector<std::string> lines;
};

class BossRun : public vktest::sample_run_suite<boss_case>
{
      protected:
	// A pilot "alpha" whose highest level of the built-in mission is 3, so
	// that "New game" asks for the level to start at: a first run makes
	// the pilot and starts level 1, which records level 1 in the pilot
	// file; the record is then raised.
	void pilot_reached_level_3()
	{
		vktest::script s;
		run_and_quit(s, start_game(s, "alpha") + 20, debug_words());
		raise_level_record("alpha", GetParam().level_record, 3);
	}
};

TEST_P(BossRun, TheShipShootsTheBossWhichCloaksTeleportsAndDies)
{
	const auto &c = GetParam();
	pilot_reached_level_3();
	vktest::script s;
	// The pilot, "New game", the built-in mission, level 3, the default
	// difficulty, then the level's briefing left.
	s.key(10, "return", 13);
	s.key(30, "return", 13).key(50, "return", 13);
	s.key(70, "backspace", 8).key(71, "3", '3').key(72, "return", 13);
	s.key(90, "return", 13);
	s.key(150, "escape", 27);
	unsigned f = 180;
	for (const char ch : std::string(c.cheat))
		s.key(f++, std::string(1, ch), static_cast<unsigned char>(ch));
	// The boss waits in its room straight ahead, beyond the second exit
	// and a door that the first shots open. The fire key is held until the
	// boss starts its death roll, however long its cloaks, its teleports
	// and the robots it gates in into the line of fire make that take: the
	// first hits make the boss cloak, and further hits in its cloak bring
	// its teleport nearer; it then stands in one of the two cubes of its
	// room, both in the line of fire.
	s.down(220, "left_ctrl");
	s.wait(221, m_home / "gamelog.txt", "starts its death roll");
	s.up(222, "left_ctrl");
	// The death roll lasts 6 s.
	const std::string log = run_and_quit(s, 222 + 450, debug_words());
	EXPECT_TRUE(vktest::lines_in_order(log, c.lines));
	// One death roll.
	const std::size_t roll = log.find("starts its death roll");
	EXPECT_EQ(log.find("starts its death roll", roll + 1), std::string::npos) << log;
	// The robots come into the two cubes of the boss's room, which the door
	// closed off when the level started.
	unsigned gated = 0;
	for (std::size_t g = log.find("Boss gates in robot "); g != std::string::npos; g = log.find("Boss gates in robot ", g + 1), ++gated)
	{
		const std::string line = log.substr(g, log.find('\n', g) - g);
		EXPECT_TRUE(line.ends_with(" in segment 8") || line.ends_with(" in segment 9")) << line;
	}
	EXPECT_EQ(gated > 0, c.gates) << log;
}

INSTANTIATE_TEST_SUITE_P(Programs, BossRun, testing::ValuesIn(std::vector<boss_case>{
                                                {vktest::game2_sample(), std::string("\1\0", 2) + std::string(9, '\0') + '\1', "corbylunet", true, {"Loading level 3 from <level03.rl2>", "Robot firing OFF!", "Boss 3 cloaks", "Boss 3 teleports from segment 9 to segment ", "Boss 3 starts its death roll", "Boss 3 explodes at the end of its death roll", "Reactor destroyed: ", "You have escaped the mine!", "End of the mission after level 3"}},
                                                {vktest::game1_sample(), std::string("vornask\0\0\1", 10), "plinkorattuvmtropen", false, {"Loading level 3 from <level03.rdl>", "Robot firing OFF!", "Boss 4 cloaks", "Boss 4 teleports from segment 9 to segment ", "Boss 4 starts its death roll", "Boss 4 explodes at the end of its death roll", "Reactor destroyed: ", "Leave the current game?"}},
                                            }),
                         vktest::sample_case_name{});

} // namespace
