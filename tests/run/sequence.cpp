// The sample mission played on scripted runs of both programs: a new game
// from the main menu, the ship flown along the sample levels by held keys
// on the virtual clock, the levels' exits, the score screen, death and
// restart, the secret level and the end of the game, told by the log.
#include "new-game.h"
#include "process.h"
#include "script-run.h"
#include "gen-pilot.h"
#include "vkgen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

struct sequence_case
{
	const char *what;
	vkgen::game game;
	const char *exe;
	const char *home_variable;
	// Frames at which Return goes on to the next briefing screen (game 1
	// walks the four opening screens of its table before level 1's).
	std::vector<unsigned> briefing_keys;
	// The sample holds every level of the built-in mission.
	bool whole_mission;
	// What the log tells, in order.
	std::vector<std::string> log_lines;
};

std::ostream &operator<<(std::ostream &o, const sequence_case &c)
{
	return o << c.what;
}

class SequenceRun : public vktest::x_server_suite<testing::TestWithParam<sequence_case>>
{
      protected:
	void SetUp() override
	{
		if (display().empty())
			VKTEST_MISSING() << "no Xvfb";
		vkgen::sample_write(m_data / "data", GetParam().game);
	}
	// A new pilot, "New game" with the built-in mission at the default
	// difficulty, and level 1's briefing passed: answers the frame from
	// which level 1 plays.
	unsigned new_game(vktest::script &s) const
	{
		return vktest::start_sample_game(s, "alpha", GetParam().briefing_keys) + 20;
	}
	// Run the script; answers the log.
	std::string run(const vktest::script &s, vktest::run_result &r)
	{
		const auto &c = GetParam();
		std::vector<std::string> extra = {"-notitles", "-debug"};
		if (c.game == vkgen::game::vk2)
			extra.push_back("-nomovies");
		auto o = vktest::sample_run_options(c.exe, c.home_variable, m_home.path(), m_data / "data", display(), extra);
		o.timeout = std::chrono::milliseconds(120000);
		vktest::run_scripted(o, s, m_data / "run.script");
		r = vktest::run_on_display(o);
		return vktest::read_file(m_home / "gamelog.txt");
	}
	// A pilot "alpha" whose highest level of the built-in mission is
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
		std::string plr = vktest::read_file(m_home / "alpha.plr");
		// The built-in mission's record at level 1: game 2's the only one,
		// without a name; game 1's named after the mission.
		const bool game2 = GetParam().game == vkgen::game::vk2;
		const std::string record = game2 ? std::string("\1\0", 2) + std::string(9, '\0') + '\1' : std::string("vornask\0\0\1", 10);
		const std::size_t at = plr.find(record);
		ASSERT_NE(at, std::string::npos) << "no level record of the mission";
		plr[at + record.size() - 1] = static_cast<char>(level);
		vkgen::write_file(m_home / "alpha.plr", std::string_view(plr));
		std::filesystem::remove(m_home / "gamelog.txt");
	}
	vktest::temp_dir m_data, m_home;
};

// From level 2 (a pilot who reached level 3 starts there): held thrust
// flies the ship straight into the secret exit. Game 2 enters the secret
// level and its exit leads back; the base level was not saved, so the
// game goes on at level 3, whose exit ends the mission: the score screen,
// the high scores and the menus. Game 1 shows the secret exit's message,
// the score screen and goes on at level 3 (its built-in mission lists more
// levels than the sample holds, so the run ends there).
TEST_P(SequenceRun, TheSecretExitAndTheLevelsAfterIt)
{
	const auto &c = GetParam();
	pilot_reached(3);
	vktest::script s;
	s.key(10, "return", 13);
	// New game, the built-in mission, level 2, the default difficulty,
	// then level 2's briefing left.
	s.key(30, "return", 13).key(50, "return", 13);
	s.key(70, "backspace", 8).key(71, "2", '2').key(72, "return", 13);
	s.key(90, "return", 13);
	s.key(150, "escape", 27);
	s.down(200, "a").up(600, "a");
	s.key(620, "return", 13);
	s.down(660, "a").up(1000, "a");
	s.key(1100, "return", 13);
	if (c.whole_mission)
	{
		s.down(1150, "a").up(1500, "a");
		s.shot(1550, m_data / "end.ppm");
		s.key(1600, "return", 13).key(1650, "return", 13);
		s.quit(1750).key(1760, "return", 13);
	}
	else
		s.quit(1200).key(1210, "return", 13);
	vktest::run_result r;
	const std::string log = run(s, r);
	EXPECT_FALSE(r.timed_out);
	ASSERT_EQ(r.exit_status, 0) << r.out << r.err << log;
	std::size_t at = 0;
	for (const std::string &line : c.log_lines)
	{
		const std::size_t next = log.find(line, at);
		EXPECT_NE(next, std::string::npos) << c << ": no \"" << line << "\" after the lines before it\n"
		                                   << log;
		if (next != std::string::npos)
			at = next + line.size();
	}
	EXPECT_EQ(log.find("Loading level -1") != std::string::npos, c.whole_mission) << log;
	if (c.whole_mission)
	{
		EXPECT_EQ(log.find("Loading level 4"), std::string::npos) << log;
	}
}

INSTANTIATE_TEST_SUITE_P(Programs, SequenceRun, testing::ValuesIn(std::vector<sequence_case>{
                                                    {"game2", vkgen::game::vk2, VK2_EXE, "VK2_SORVALE_HOME", {}, true, {"Loading level 2 from <level02.rl2>", "Screen message: You have entered the secret level!", "Loading level -1 from <secret01.rl2>", "Screen message: Base level destroyed.\nAdvancing to level 3", "Loading level 3 from <level03.rl2>", "End of the mission after level 3", "Score screen: bonus "}},
                                                    {"game1", vkgen::game::vk1, VK1_EXE, "VK1_SORVALE_HOME", {140, 180, 220, 260}, false, {"Loading level 2 from <level02.rdl>", "Screen message: You found the secret exit!", "Score screen: bonus ", "Loading level 3 from <level03.rdl>"}},
                                                }),
                         [](const testing::TestParamInfo<sequence_case> &i)
                         { return std::string(i.param.what); });

} // namespace
