// Scripted runs of the programs: on the virtual clock of the script
// library, with input only from the script, a run plays the same way each
// time: the same log and the same pictures. The script's keys reach the
// program as key presses with their characters, and its screenshots show
// the frame asked for. A flight through the sample mission's first level
// ends the same way twice.
#include "sample-run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

class ScriptedRun : public vktest::sample_run_suite<vktest::sample_program>
{
      protected:
	// One run in a fresh user directory of the same name each time (the
	// log names it), the script's files beside it.
	vktest::run_result run(const vktest::script &s, std::string &log, const std::vector<std::string> &more_args = {})
	{
		const auto &c = GetParam();
		const std::string home = m_data / "home";
		std::filesystem::remove_all(home);
		std::filesystem::create_directory(home);
		std::vector<std::string> extra = {"-debug"};
		// Without game 2's intro movie (game 1 has no movies, nor the
		// option): the first frames show the title pictures.
		if (c.game == vkgen::game::vk2)
			extra.push_back("-nomovies");
		extra.insert(extra.end(), more_args.begin(), more_args.end());
		auto o = vktest::sample_run_options(c.exe, c.home_variable, home, m_data / "data", display(), extra);
		vktest::run_scripted(o, s, m_data / "run.script");
		const auto r = vktest::run_on_display(o);
		log = vktest::comparable_log(vktest::read_file(home + "/gamelog.txt"));
		return r;
	}
};

// The title pictures, each shown for its time on the virtual clock, then
// the main menu with the new-pilot question of a fresh user directory; a
// screenshot of a title picture and of the menu; Escape with its character
// reaches the question (which cannot be cancelled), and a quit ends the
// program.
TEST_P(ScriptedRun, PlaysTheSameWayTwice)
{
	const auto &c = GetParam();
	vktest::script s;
	s.step(25).shot(10, m_data / "title.ppm").shot(400, m_data / "menu.ppm").key(401, "escape", 27).quit(420);
	std::string log[2];
	vktest::rgb_picture title[2], menu[2];
	for (int i = 0; i < 2; ++i)
	{
		std::filesystem::remove(m_data / "title.ppm");
		std::filesystem::remove(m_data / "menu.ppm");
		const auto r = run(s, log[i]);
		ASSERT_EQ(r.exit_status, 0) << c << " run " << i << "\n"
		                            << r.out << r.err << log[i];
		ASSERT_TRUE(vktest::read_ppm(m_data / "title.ppm", title[i])) << c << " run " << i;
		ASSERT_TRUE(vktest::read_ppm(m_data / "menu.ppm", menu[i])) << c << " run " << i;
	}
	EXPECT_EQ(log[0], log[1]) << c;
	EXPECT_EQ(title[0].width, 640u);
	EXPECT_EQ(title[0].height, 480u);
	EXPECT_EQ(vktest::pixels_differing(title[0], title[1], 0), 0u) << c;
	EXPECT_EQ(vktest::pixels_differing(menu[0], menu[1], 0), 0u) << c;
	// The title picture and the main menu's picture differ.
	EXPECT_GT(vktest::pixels_differing(title[0], menu[0], 8), 640u * 480u / 2) << c;
	EXPECT_NE(log[0].find("Sending event EVENT_KEY_COMMAND:      ESC"), std::string::npos) << log[0];
}

// A new pilot starts the sample mission and, in level 1, flies forward
// while turning and firing: both runs end in the same state, the same log
// and the same picture of the level, and the flight has changed the view.
TEST_P(ScriptedRun, FliesALevelTheSameWayTwice)
{
	const auto &c = GetParam();
	vktest::script s;
	// The pilot, New game, and Escape ends the briefing: the level starts.
	const unsigned level = start_game(s, "alpha");
	s.shot(level + 40, m_data / "start.ppm");
	s.down(level + 45, "a").down(level + 50, "left_ctrl").down(level + 60, "left");
	s.up(level + 75, "left").up(level + 90, "left_ctrl").up(level + 110, "a");
	s.shot(level + 130, m_data / "flown.ppm");
	// Quitting asks whether to leave the game: Return takes "yes".
	s.quit(level + 140).key(level + 150, "return", 13);
	std::string log[2];
	vktest::rgb_picture start[2], flown[2];
	for (int i = 0; i < 2; ++i)
	{
		std::filesystem::remove(m_data / "start.ppm");
		std::filesystem::remove(m_data / "flown.ppm");
		const auto r = run(s, log[i], {"-notitles"});
		ASSERT_EQ(r.exit_status, 0) << c << " run " << i << "\n"
		                            << r.out << r.err << log[i];
		ASSERT_TRUE(vktest::read_ppm(m_data / "start.ppm", start[i])) << c << " run " << i;
		ASSERT_TRUE(vktest::read_ppm(m_data / "flown.ppm", flown[i])) << c << " run " << i;
	}
	EXPECT_NE(log[0].find("Loading level"), std::string::npos) << log[0];
	EXPECT_EQ(log[0], log[1]) << c;
	EXPECT_EQ(vktest::pixels_differing(start[0], start[1], 0), 0u) << c;
	EXPECT_EQ(vktest::pixels_differing(flown[0], flown[1], 0), 0u) << c;
	EXPECT_GT(vktest::pixels_differing(start[0], flown[0], 8), 640u * 480u / 20) << c << ": the ship did not move";
}

INSTANTIATE_TEST_SUITE_P(Programs, ScriptedRun, testing::Values(vktest::game2_sample(), vktest::game1_sample()), vktest::sample_case_name());

} // namespace
