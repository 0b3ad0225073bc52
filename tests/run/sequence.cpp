// The sample mission played on scripted runs of both programs: a new game
// from the main menu, the ship flown along the sample levels by held keys
// on the virtual clock, its laser fired at what stands in the way and at
// the reactor, the flight out of the mine, the levels' exits, the score
// screen, the secret level and the end of the game, told by the log.
#include "sample-run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

struct sequence_case : vktest::sample_program
{
	// Down presses in the mission list from its first entry to the
	// sample's mission: game 2's built-in mission; game 1's "Sample Run",
	// which lists the sample's levels (game 1's built-in mission lists more
	// levels than the sample holds).
	unsigned mission_downs;
	// The pilot file's record of that mission at level 1.
	std::string record;
	// The level files' extension.
	const char *ext;
	// What the log tells from level 2 on, in order.
	std::vector<std::string> log_lines;
	// The code that gives the ship every key (game 1's also stops the
	// robots' firing, whose hits push the ship off its line out of the
	// mine by chance).
	std::string all_keys;
};

class SequenceRun : public vktest::sample_run_suite<sequence_case>
{
      protected:
	// A fresh user directory's pilot "alpha", "New game" with the sample's
	// mission at the default difficulty, and level 1's briefing passed:
	// answers the frame from which level 1 plays.
	unsigned new_game(vktest::script &s) const
	{
		const unsigned level1 = start_game(s, "alpha");
		// The mission list opens at the first Return of "New game" (frame
		// 40); the second (frame 60) takes the mission.
		for (unsigned i = 0; i < GetParam().mission_downs; ++i)
			s.key(50 + i, "down");
		return level1;
	}
	// Run the script, for up to two minutes; answers the log.
	std::string run(const vktest::script &s, vktest::run_result &r)
	{
		std::string log;
		r = sample_run_suite::run(s, log, debug_words(), std::chrono::minutes(2));
		return log;
	}
	// A pilot "alpha" whose highest level of the sample's mission is
	// `level', so that "New game" asks for the level to start at: a first
	// run makes the pilot and starts level 1, which records level 1 in
	// the pilot file; the record is then raised.
	void pilot_reached(uint8_t level)
	{
		vktest::script s;
		new_game(s);
		s.quit(200).key(210, "return", 13).quit(230);
		vktest::run_result r;
		const std::string log = run(s, r);
		ASSERT_EQ(r.exit_status, 0) << log;
		raise_level_record("alpha", GetParam().record, level);
	}
	// From the frame at which Escape leaves level 2's briefing: held
	// thrust flies the ship straight into the secret exit, which leads
	// into the secret level; held thrust flies it into the secret level's
	// exit. Game 1 goes on to level 3, whose exit ends the mission: its
	// own credits, the score screen, the menus, and the program ends; it
	// shows the secret exit's message and the score screen before the
	// secret level, and the score screen and level 3's briefing after it. Game 2 shows the secret
	// level's message before it and after it the base level's, which comes
	// back as it was left, with the ship at the secret exit (the base
	// level's own exit lies beyond its reactor, which this run does not
	// destroy).
	void from_level_2(vktest::script &s, unsigned escape) const
	{
		const unsigned e = escape;
		s.down(e + 50, "a").up(e + 450, "a");
		s.key(e + 470, "return", 13);
		if (GetParam().game == vkgen::game::vk1)
		{
			s.key(e + 520, "return", 13);
			s.down(e + 570, "a").up(e + 800, "a");
			s.key(e + 950, "return", 13).key(e + 1010, "escape", 27);
			s.down(e + 1060, "a").up(e + 1400, "a");
			s.key(e + 1500, "return", 13);
			s.quit(e + 1600).key(e + 1610, "return", 13);
			return;
		}
		s.down(e + 510, "a").up(e + 850, "a");
		// The base level's message, over the star picture until Return.
		s.key(e + 950, "return", 13);
		s.down(e + 1000, "a").up(e + 1350, "a");
		s.key(e + 1450, "return", 13).key(e + 1500, "return", 13);
		s.quit(e + 1600).key(e + 1610, "return", 13);
	}
};

// The whole mission from "New game": in level 1 the ship takes every key
// by a cheat code, then creeps up the corridor firing its laser, whose
// shots break the clutter and the robots in the way, open the blue door at
// the corridor's end and then destroy the reactor behind it; the reactor's destruction opens
// the exit tunnel's force field and starts the countdown, and held thrust
// flies the ship through it into the exit, before the countdown ends (the
// game is played at the lowest difficulty, whose countdown shakes the ship
// least). The flight out plays (the tunnel, then outside the mine, where
// the exit blows up), the score screen shows, and level 2 starts after its
// briefing; from there on as in the run below. The ship is never lost.
TEST_P(SequenceRun, TheWholeMissionFromNewGame)
{
	const auto &c = GetParam();
	vktest::script s;
	unsigned level1 = new_game(s) + 30;
	// The lowest difficulty: the countdown after the reactor shakes the
	// ship by random turns, a quarter as strong there, so that the held
	// thrust flies it out of the mine whatever the random sequence (which
	// anything else in the run can move) happens to be. The difficulty
	// menu opens at the mission's Return (frame 60) and takes its choice
	// at frame 80.
	s.key(70, "home");
	for (const char ch : c.all_keys)
		s.key(level1++, std::string(1, ch), static_cast<unsigned char>(ch));
	level1 += 10;
	s.down(level1, "left_ctrl").down(level1 + 10, "a").up(level1 + 80, "a");
	s.up(level1 + 380, "left_ctrl");
	s.down(level1 + 400, "a").up(level1 + 1000, "a");
	// The score screen, then level 2's briefing.
	const unsigned score = level1 + 1250;
	s.key(score, "return", 13).key(score + 60, "escape", 27);
	from_level_2(s, score + 60);
	vktest::run_result r;
	const std::string log = run(s, r);
	EXPECT_FALSE(r.timed_out);
	ASSERT_EQ(r.exit_status, 0) << r.out << r.err << log;
	std::vector<std::string> lines = {"Loading level 1 from <level01" + std::string(c.ext) + ">", "Reactor destroyed: ", "You have escaped the mine!", "Out of the mine: the exit blows up", "Score screen: bonus "};
	lines.insert(lines.end(), c.log_lines.begin(), c.log_lines.end());
	EXPECT_TRUE(vktest::lines_in_order(log, lines)) << c;
	EXPECT_EQ(log.find("Ship lost"), std::string::npos) << log;
	EXPECT_EQ(log.find("Loading level 4"), std::string::npos) << log;
}

// From level 2 (a pilot who reached level 3 starts there), as in the run
// above: the secret exit, the secret level, and its exit (game 1: on to
// level 3, and level 3's exit ending the mission; game 2: back to level 2).
TEST_P(SequenceRun, TheSecretExitAndTheLevelsAfterIt)
{
	const auto &c = GetParam();
	pilot_reached(3);
	vktest::script s;
	s.key(10, "return", 13);
	// New game, the sample's mission (the list opens at the mission last
	// played), level 2, the default difficulty, then level 2's briefing
	// left.
	s.key(30, "return", 13).key(50, "return", 13);
	s.key(70, "backspace", 8).key(71, "2", '2').key(72, "return", 13);
	s.key(90, "return", 13);
	s.key(150, "escape", 27);
	from_level_2(s, 150);
	vktest::run_result r;
	const std::string log = run(s, r);
	EXPECT_FALSE(r.timed_out);
	ASSERT_EQ(r.exit_status, 0) << r.out << r.err << log;
	EXPECT_TRUE(vktest::lines_in_order(log, c.log_lines)) << c;
	EXPECT_EQ(log.find("Loading level 4"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Programs, SequenceRun, testing::ValuesIn(std::vector<sequence_case>{
                                                    {vktest::game2_sample(), 0, std::string("\1\0", 2) + std::string(9, '\0') + '\1', ".rl2", {"Loading level 2 from <level02.rl2>", "Screen message: You have entered the secret level!", "Loading level -1 from <secret01.rl2>", "Screen message: Returning to level 2", "Loading level 2 from <level02.rl2>"}, "snupteki"},
                                                    {vktest::game1_sample(), 1, std::string("sample\0\0\0\1", 10), ".rdl", {"Loading level 2 from <level02.rdl>", "Screen message: You found the secret exit!", "Score screen: bonus ", "Loading level -1 from <levels1.rdl>", "Score screen: bonus ", "Loading level 3 from <level03.rdl>", "End of the mission after level 3", "Credits shown", "Credits closed", "Score screen: bonus "}, "plinkorattuvmpravutropen"},
                                                }),
                         vktest::sample_case_name());

} // namespace
