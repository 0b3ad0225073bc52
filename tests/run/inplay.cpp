// Scripted runs of play on the sample mission, from a fresh user
// directory: a cheat code typed during play shows its HUD message, which
// the log keeps, and in game 2 the guide robot of level 1 sets off toward
// the blue key and says so.
#include "new-game.h"
#include "process.h"
#include "script-run.h"
#include "vkgen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

struct play_case
{
	const char *what;
	vkgen::game game;
	const char *exe;
	const char *home_variable;
	// Frames at which Return goes on to the next briefing screen.
	std::vector<unsigned> briefing_keys;
	// The code typed in play, and the message it gives.
	std::string code, message;
};

std::ostream &operator<<(std::ostream &o, const play_case &c)
{
	return o << c.what;
}

class CheatGuideRun : public vktest::x_server_suite<testing::TestWithParam<play_case>>
{
      protected:
	void SetUp() override
	{
		if (display().empty())
			VKTEST_MISSING() << "no Xvfb";
		vkgen::sample_write(m_data / "data", GetParam().game);
	}
	// A new pilot, a new game of the sample mission past its briefing;
	// the first frame of play is returned.
	unsigned start_game(vktest::script &s)
	{
		return vktest::start_sample_game(s, "alpha", GetParam().briefing_keys) + 40;
	}
	// Run the script to its end and answer the log.
	std::string run(vktest::script &s, unsigned end)
	{
		const auto &c = GetParam();
		// Quitting asks whether to leave the game: Return takes "yes".
		s.quit(end).key(end + 10, "return", 13);
		auto o = vktest::sample_run_options(c.exe, c.home_variable, m_home.path(), m_data / "data", display());
		vktest::run_scripted(o, s, m_data / "run.script");
		const auto r = vktest::run_on_display(o);
		const std::string log = vktest::read_file(m_home / "gamelog.txt");
		EXPECT_FALSE(r.timed_out);
		EXPECT_EQ(r.exit_status, 0) << r.out << r.err << log;
		return log;
	}
	vktest::temp_dir m_data, m_home;
};

TEST_P(CheatGuideRun, ACheatCodeTypedInPlayShowsItsMessage)
{
	const auto &c = GetParam();
	vktest::script s;
	unsigned f = start_game(s) + 20;
	for (const char ch : c.code)
		s.key(f++, std::string(1, ch), static_cast<unsigned char>(ch));
	const std::string log = run(s, f + 20);
	EXPECT_NE(log.find(c.message), std::string::npos) << log;
}

// Level 1's guide robot waits free in a side room down the corridor;
// within the first seconds of play it comes to the ship and takes the
// blue key as its goal.
TEST_P(CheatGuideRun, TheGuideRobotSetsOffTowardTheBlueKey)
{
	const auto &c = GetParam();
	vktest::script s;
	const unsigned f = start_game(s);
	const std::string log = run(s, f + 800);
	if (c.game == vkgen::game::vk2)
		EXPECT_NE(log.find("GUIDE-BOT: Finding BLUE KEY"), std::string::npos) << log;
	else
		EXPECT_EQ(log.find("GUIDE-BOT"), std::string::npos) << "game 1 has no guide robot\n"
		                                                    << log;
}

INSTANTIATE_TEST_SUITE_P(Programs, CheatGuideRun, testing::ValuesIn(std::vector<play_case>{
                                                      {"game2", vkgen::game::vk2, VK2_EXE, "VK2_SORVALE_HOME", {}, "gronpecu", "Rapid fire ON!"},
                                                      {"game1", vkgen::game::vk1, VK1_EXE, "VK1_SORVALE_HOME", {140, 180, 220, 260}, "plinkorattuvmkwedul", "Rapid fire ON!"},
                                                  }),
                         [](const testing::TestParamInfo<play_case> &i)
                         { return std::string(i.param.what); });

} // namespace
