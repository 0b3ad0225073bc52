// Death and restart on a scripted run of the sample mission: a new pilot's
// new game at level 1, the ship left to sit at its start until the level's
// robots have worn its shields down (the corridor's robot, and in game 2
// the guide robot's flares); the death sequence plays, a key restarts, and
// the ship is back at the level's start with one life fewer, told by the
// log.
#include "new-game.h"
#include "process.h"
#include "script-run.h"
#include "gen-text.h"
#include "vkgen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

struct death_case
{
	const char *what;
	vkgen::game game;
	const char *exe;
	const char *home_variable;
	// Frames at which Return goes on to the next briefing screen.
	std::vector<unsigned> briefing_keys;
	// The text the explosion of a ship without hostages shows.
	unsigned no_hostages_text;
};

std::ostream &operator<<(std::ostream &o, const death_case &c)
{
	return o << c.what;
}

class DeathRun : public vktest::x_server_suite<testing::TestWithParam<death_case>>
{
      protected:
	void SetUp() override
	{
		if (display().empty())
			VKTEST_MISSING() << "no Xvfb";
		vkgen::sample_write(m_data / "data", GetParam().game);
	}
	vktest::temp_dir m_data, m_home;
};

TEST_P(DeathRun, TheShipDiesAndRestartsAtTheLevelStartWithALifeFewer)
{
	const auto &c = GetParam();
	vktest::script s;
	const unsigned level = vktest::start_sample_game(s, "alpha", c.briefing_keys);
	// Return every second while the ship sits: once it has blown up, a key
	// ends its death sequence.
	for (unsigned f = level + 400; f < level + 2600; f += 50)
		s.key(f, "return", 13);
	const unsigned end = level + 2800;
	// Quitting asks whether to leave the game: Return takes "yes".
	s.quit(end).key(end + 10, "return", 13);

	std::vector<std::string> extra = {"-notitles", "-debug"};
	if (c.game == vkgen::game::vk2)
		extra.push_back("-nomovies");
	auto o = vktest::sample_run_options(c.exe, c.home_variable, m_home.path(), m_data / "data", display(), extra);
	vktest::run_scripted(o, s, m_data / "run.script");
	const auto r = vktest::run_on_display(o);
	const std::string log = vktest::read_file(m_home / "gamelog.txt");
	EXPECT_FALSE(r.timed_out);
	ASSERT_EQ(r.exit_status, 0) << r.out << r.err << log;

	const std::vector<std::string> lines = {
	    "Loading level 1 from <level01.",
	    "Ship at start 0 of level 1, segment 0, 3 lives",
	    "Ship destroyed: the death sequence starts",
	    vkgen::sample_texts(c.game).at(c.no_hostages_text),
	    "Ship lost on level 1, 2 left",
	    "Ship at start 0 of level 1, segment 0, 2 lives",
	};
	std::size_t at = 0;
	for (const std::string &line : lines)
	{
		const std::size_t next = log.find(line, at);
		ASSERT_NE(next, std::string::npos) << c << ": no \"" << line << "\" after the lines before it\n"
		                                   << log;
		at = next + line.size();
	}
	EXPECT_EQ(log.find("Game over"), std::string::npos) << log;
	const std::size_t loaded = log.find("Loading level 1 from");
	EXPECT_EQ(log.find("Loading level 1 from", loaded + 1), std::string::npos) << "the restart loaded the level again\n"
	                                                                           << log;
}

INSTANTIATE_TEST_SUITE_P(Programs, DeathRun, testing::ValuesIn(std::vector<death_case>{
                                                 {"game2", vkgen::game::vk2, VK2_EXE, "VK2_SORVALE_HOME", {}, 522},
                                                 {"game1", vkgen::game::vk1, VK1_EXE, "VK1_SORVALE_HOME", {140, 180, 220, 260}, 502},
                                             }),
                         [](const testing::TestParamInfo<death_case> &i)
                         { return std::string(i.param.what); });

} // namespace
