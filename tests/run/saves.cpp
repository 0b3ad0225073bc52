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

// The hashes of the level's state and of the ship the log gives on the
// first line from `from` on that starts with `what`; empty when there is
// none.
std::string logged_state(const std::string &log, const std::string &what, std::size_t from = 0)
{
	const std::size_t at = log.find(what, from);
	if (at == std::string::npos)
		return {};
	const std::size_t end = log.find('\n', at);
	const std::size_t s = log.find("level state ", at);
	return s == std::string::npos || s > end ? std::string() : log.substr(s + 12, end - s - 12);
}

TEST_P(SaveRun, AGameSavedInLevelOneLoadsFromTheMainMenuAsItWas)
{
	const std::string before = m_data / "before.ppm", after = m_data / "after.ppm";
	std::string saved_state;
	{
		vktest::script s;
		const unsigned level = start_game(s, "alpha");
		// Forward for a moment, so that the ship is away from its start,
		// then at rest again.
		s.down(level + 40, "a").up(level + 60, "a");
		const unsigned save = level + 300;
		s.shot(save - 1, before);
		// Alt+F2, the first slot: Return to type on it, a description,
		// Return to save.
		s.down(save, "left_alt").key(save + 1, "f2").up(save + 2, "left_alt");
		s.key(save + 30, "return", 13);
		s.key(save + 40, "a", 'a').key(save + 41, "b", 'b');
		s.key(save + 50, "return", 13);
		const std::string log = run_and_quit(s, save + 100, debug_words());
		saved_state = logged_state(log, "Saved alpha.sg0");
		ASSERT_FALSE(saved_state.empty()) << log;
	}
	{
		std::filesystem::remove(m_home / "gamelog.txt");
		vktest::script s;
		// The pilot, then "Load game" and the first slot.
		s.key(10, "return", 13);
		s.key(30, "down").key(31, "return", 13);
		s.key(50, "return", 13);
		s.shot(60, after);
		const std::string log = run_and_quit(s, 120, debug_words());
		EXPECT_EQ(logged_state(log, "Restored alpha.sg0"), saved_state) << log;
		EXPECT_EQ(log.find("Cannot restore"), std::string::npos) << log;
	}
	vktest::rgb_picture a, b;
	ASSERT_TRUE(vktest::read_ppm(before, a));
	ASSERT_TRUE(vktest::read_ppm(after, b));
	ASSERT_EQ(a.width, b.width);
	// The times start again at loading, so animated textures and lights
	// stand at other frames: an eighth of the view may differ (a view from
	// a point a ship's length away differs in a third, the menu in all).
	EXPECT_LT(vktest::pixels_differing(a, b, 24), a.rgb.size() / 3 / 8);
}

// Quick save with the pilots' files under "Players/": the first
// Alt+Shift+F2 asks for a slot, the next saves straight into it, and
// Alt+Shift+F3 loads it without a menu or a question.
TEST_P(SaveRun, QuickSaveAsksForASlotOnceThenSavesIntoItUnderPlayers)
{
	std::vector<std::string> words = debug_words();
	words.push_back("-use_players_dir");
	vktest::script s;
	const unsigned level = start_game(s, "alpha");
	const auto chord = [&s](unsigned at, const char *key)
	{
		s.down(at, "left_alt").down(at + 1, "left_shift").key(at + 2, key).up(at + 3, "left_shift").up(at + 4, "left_alt");
	};
	const unsigned first = level + 60;
	chord(first, "f2");
	// The second slot: Return to type on it, a description, Return.
	s.key(first + 30, "down").key(first + 40, "return", 13);
	s.key(first + 50, "q", 'q').key(first + 60, "return", 13);
	const unsigned again = first + 150;
	chord(again, "f2");
	const unsigned load = again + 100;
	chord(load, "f3");
	const std::string log = run_and_quit(s, load + 100, words);
	EXPECT_TRUE(vktest::lines_in_order(log, {"Saved Players/alpha.sg1, ", "Saved Players/alpha.sg1, ", "Restored Players/alpha.sg1, "}));
	EXPECT_EQ(log.find("Restore Game?"), std::string::npos) << log;
	EXPECT_TRUE(std::filesystem::exists(m_home / "Players/alpha.sg1"));
	EXPECT_FALSE(std::filesystem::exists(m_home / "alpha.sg1"));
}

INSTANTIATE_TEST_SUITE_P(Programs, SaveRun, testing::ValuesIn(std::vector<vktest::sample_program>{vktest::game2_sample(), vktest::game1_sample()}), vktest::sample_case_name());

} // namespace

namespace
{

// Game 2's secret-level chain: level 2's secret exit saves the base level
// and leads into the secret level; its exit saves the secret level and
// brings back the base level as it was left; the secret exit again leads
// into the secret level as it was left.
class SecretChainRun : public vktest::game2_sample_suite
{
};

TEST_F(SecretChainRun, TheBaseLevelAndTheSecretLevelComeBackAsTheyWereLeft)
{
	{
		vktest::script s;
		start_game(s, "alpha");
		s.quit(200).key(210, "return", 13).quit(230);
		std::string log;
		const vktest::run_result r = run(s, log, debug_words());
		ASSERT_EQ(r.exit_status, 0) << log;
		raise_level_record("alpha", std::string("\1\0", 2) + std::string(9, '\0') + '\1', 3);
	}
	vktest::script s;
	s.key(10, "return", 13);
	// New game, the mission, level 2, the default difficulty, then level
	// 2's briefing left.
	s.key(30, "return", 13).key(50, "return", 13);
	s.key(70, "backspace", 8).key(71, "2", '2').key(72, "return", 13);
	s.key(90, "return", 13);
	const unsigned e = 150;
	s.key(e, "escape", 27);
	// Thrust into the secret exit, then through the secret level into its
	// exit; back in level 2 at the start of the corridor, whose secret
	// exit lies above the ship as the level's return orientation turns it,
	// slide up into it again.
	s.down(e + 50, "a").up(e + 450, "a");
	s.key(e + 470, "return", 13);
	s.down(e + 510, "a").up(e + 850, "a");
	s.key(e + 950, "return", 13);
	s.down(e + 1000, "[-]").up(e + 1400, "[-]");
	s.key(e + 1420, "return", 13);
	const std::string log = run_and_quit(s, e + 1500, debug_words());
	ASSERT_TRUE(vktest::lines_in_order(log, {"Loading level 2 from <level02.rl2>", "Saved secret.sgb, ", "Loading level -1 from <secret01.rl2>", "Saved secret.sgc, ", "Screen message: Returning to level 2", "Restored secret.sgb, ", "Loading level -1 from <secret01.rl2>", "Restored secret.sgc, "}));
	// The base level's objects, walls, triggers, reactor and robots as
	// they were saved; the ship comes back at the secret exit.
	const std::string base = logged_state(log, "Saved secret.sgb");
	EXPECT_EQ(logged_state(log, "Restored secret.sgb").substr(0, 16), base.substr(0, 16)) << log;
	const std::string secret = logged_state(log, "Saved secret.sgc");
	EXPECT_EQ(logged_state(log, "Restored secret.sgc").substr(0, 16), secret.substr(0, 16)) << log;
}

} // namespace
