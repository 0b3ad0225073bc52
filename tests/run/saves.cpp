// Saved games on scripted runs of the sample mission: a game saved in the
// middle of level 1 with the in-game key, the program quit, started again
// and the game loaded from the main menu's "Load game": the state the log
// tells at loading is the one at saving, and the first frames after
// loading show the view of the frames before saving.
#include "sample-run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using SaveRun = vktest::sample_run_suite<vktest::sample_program>;

// The hash the log gives after "state " on the line that starts with
// `what`; empty when there is none.
std::string logged_state(const std::string &log, const std::string &what)
{
	const std::size_t at = log.find(what);
	if (at == std::string::npos)
		return {};
	const std::size_t s = log.find("state ", at);
	return s == std::string::npos ? std::string() : log.substr(s + 6, 16);
}

TEST_P(SaveRun, AGameSavedInLevelOneLoadsFromTheMainMenuAsItWas)
{
	const std::string before = m_data / "before.ppm", after = m_data / "after.ppm";
	std::string saved_state;
	{
		vktest::script s;
		const unsigned level = start_game(s, "alpha");
		// Forward for a moment, so that the ship is away from its start.
		s.down(level + 40, "up").up(level + 70, "up");
		const unsigned save = level + 120;
		s.shot(save - 1, before);
		// Alt+F2, the first slot: Return to type on it, a description,
		// Return to save.
		s.down(save, "left_alt").key(save + 1, "f2").up(save + 2, "left_alt");
		s.key(save + 30, "return", 13);
		s.key(save + 40, "a", 'a').key(save + 41, "b", 'b');
		s.key(save + 50, "return", 13);
		const std::string log = run_and_quit(s, save + 100, debug_words());
		saved_state = logged_state(log, "Saved alpha.sg0");
		ASSERT_EQ(saved_state.size(), 16u) << log;
	}
	{
		std::filesystem::remove(m_home / "gamelog.txt");
		vktest::script s;
		// The pilot, then "Load game" and the first slot.
		s.key(10, "return", 13);
		s.key(30, "down").key(31, "return", 13);
		s.key(50, "return", 13);
		s.shot(80, after);
		const std::string log = run_and_quit(s, 120, debug_words());
		EXPECT_EQ(logged_state(log, "Restored alpha.sg0"), saved_state) << log;
		EXPECT_EQ(log.find("Cannot restore"), std::string::npos) << log;
	}
	vktest::rgb_picture a, b;
	ASSERT_TRUE(vktest::read_ppm(before, a));
	ASSERT_TRUE(vktest::read_ppm(after, b));
	ASSERT_EQ(a.width, b.width);
	// The times start again at loading: a little of the view may differ.
	EXPECT_LT(vktest::pixels_differing(a, b, 24), a.rgb.size() / 3 / 20);
}

INSTANTIATE_TEST_SUITE_P(Programs, SaveRun, testing::ValuesIn(std::vector<vktest::sample_program>{vktest::game2_sample(), vktest::game1_sample()}), vktest::sample_case_name());

} // namespace
