// A level started from the menu, played on scripted runs of both programs:
// the default key bindings fly the ship (its view turns and moves while a
// key is held, and stands still without one), the cockpit, the status bar
// and the full-screen HUD show the ship's state, a weapon key the ship
// cannot use answers with a HUD message that reaches the log, the map key
// opens the automap over the game and closes it again, and the pause,
// help, screenshot and game-menu keys do their work.
#include "sample-run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

class PlayRun : public vktest::sample_run_suite<vktest::sample_program>
{
      protected:
	// A new pilot, "New game" on the menu and through the briefing: the
	// frame at which the level is playing.
	unsigned start_level(vktest::script &s) const
	{
		return start_game(s, "pilot") + 40;
	}
	vktest::rgb_picture shot(const std::string &name) const
	{
		vktest::rgb_picture p;
		EXPECT_TRUE(vktest::read_ppm(m_data / name, p)) << name;
		return p;
	}
	std::string path(const std::string &name) const { return m_data / name; }
};

// The horizontal shift (within ±limit pixels) that best lays the middle
// of rows [top, bottom) of b over a: positive when b's scene lies further
// right. Only the middle half of the width counts, away from the
// cockpit's frame.
int best_shift(const vktest::rgb_picture &a, const vktest::rgb_picture &b, unsigned top, unsigned bottom, int limit)
{
	int best = 0;
	long best_cost = -1;
	const int left = static_cast<int>(a.width) / 4, right = static_cast<int>(a.width) * 3 / 4;
	for (int dx = -limit; dx <= limit; ++dx)
	{
		long cost = 0;
		for (unsigned y = top; y < bottom; ++y)
			for (int x = left; x < right; ++x)
			{
				const std::size_t i = (static_cast<std::size_t>(y) * a.width + x) * 3;
				const std::size_t j = (static_cast<std::size_t>(y) * b.width + (x + dx)) * 3;
				for (unsigned k = 0; k < 3; ++k)
					cost += std::abs(static_cast<int>(a.rgb[i + k]) - static_cast<int>(b.rgb[j + k]));
			}
		if (best_cost < 0 || cost < best_cost)
			best_cost = cost, best = dx;
	}
	return best;
}

// Held keys fly the ship; without one it stays where it is. Turning left
// moves the scene to the right on the screen, turning right to the left;
// thrust changes the view without turning it.
TEST_P(PlayRun, TheKeyBindingsFlyTheShip)
{
	const auto &c = GetParam();
	vktest::script s;
	const unsigned f = start_level(s);
	s.shot(f, path("still1.ppm")).shot(f + 20, path("still2.ppm"));
	// Each turn is a short tap, and the ship comes to rest before the shot;
	// the scene moves by well under the width that the search for the
	// shift covers, which the walls' repeating textures would confuse.
	s.down(f + 21, "left").up(f + 25, "left").shot(f + 60, path("left.ppm"));
	s.down(f + 61, "right").up(f + 65, "right").shot(f + 100, path("right.ppm"));
	s.down(f + 101, "a").up(f + 131, "a").shot(f + 170, path("ahead.ppm"));
	s.quit(f + 180).key(f + 190, "return", 13);
	std::string log;
	const auto r = run(s, log);
	EXPECT_FALSE(r.timed_out);
	ASSERT_EQ(r.exit_status, 0) << r.out << r.err << log;
	EXPECT_EQ(log.find("Can't open movie"), std::string::npos) << c << ": a movie the data lacks is skipped quietly\n"
	                                                           << log;
	const auto still1 = shot("still1.ppm"), still2 = shot("still2.ppm"), left = shot("left.ppm"), right = shot("right.ppm"), ahead = shot("ahead.ppm");
	ASSERT_EQ(still1.width, left.width);
	// The 3D view of the full cockpit: the top two thirds.
	const unsigned top = still1.height / 4, bottom = still1.height / 2;
	// The ship only bobs up and down by itself.
	EXPECT_EQ(best_shift(still1, still2, top, bottom, 150), 0) << c << ": the view turned without a key";
	EXPECT_GT(vktest::rows_differing(still2, left, top, bottom), 1000u) << c;
	EXPECT_GE(best_shift(still2, left, top, bottom, 150), 20) << c << ": turning left did not move the scene right";
	EXPECT_LE(best_shift(left, right, top, bottom, 150), -20) << c << ": turning right did not move the scene left";
	EXPECT_GT(vktest::rows_differing(right, ahead, top, bottom), 1000u) << c << ": thrust did not move the ship";
}

// The player's state on the screen: the cockpit's gauges, the status bar
// and the full-screen HUD with its reticle each draw the ship's state over
// the view (F3 goes from one to the next); Alt+F7 changes the HUD with a
// message and the last of its modes hides the reticle and the texts; the
// Vulcan cannon's key, without the cannon, says so on the HUD
// and in the log; Tab opens the automap and closes it again.
TEST_P(PlayRun, TheHudGaugesAndAutomapShowTheShip)
{
	const auto &c = GetParam();
	vktest::script s;
	const unsigned f = start_level(s);
	s.shot(f, path("cockpit.ppm"));
	s.key(f + 1, "f3").shot(f + 10, path("statusbar.ppm"));
	s.key(f + 11, "f3").shot(f + 20, path("fullscreen.ppm"));
	s.key(f + 21, "2", '2').shot(f + 23, path("message.ppm"));
	// Three steps of the HUD mode: "No HUD".
	s.down(f + 30, "left_alt").key(f + 31, "f7").key(f + 33, "f7").key(f + 35, "f7").up(f + 36, "left_alt");
	s.shot(f + 38, path("nohud.ppm"));
	s.key(f + 40, "tab").shot(f + 50, path("automap.ppm"));
	s.key(f + 51, "tab").shot(f + 60, path("back.ppm"));
	s.quit(f + 70).key(f + 80, "return", 13);
	std::string log;
	const auto r = run(s, log);
	EXPECT_FALSE(r.timed_out);
	ASSERT_EQ(r.exit_status, 0) << r.out << r.err << log;
	const auto cockpit = shot("cockpit.ppm"), statusbar = shot("statusbar.ppm"), fullscreen = shot("fullscreen.ppm"), message = shot("message.ppm"), automap = shot("automap.ppm"), back = shot("back.ppm"), nohud = shot("nohud.ppm");
	ASSERT_EQ(cockpit.width, fullscreen.width);
	const unsigned h = cockpit.height;
	// The cockpit's gauges fill the bottom third; the status bar is lower
	// and the full screen leaves the view clear down to the HUD's texts.
	EXPECT_GT(vktest::rows_differing(cockpit, statusbar, h * 2 / 3, h), 1000u) << c;
	EXPECT_GT(vktest::rows_differing(statusbar, fullscreen, h * 4 / 5, h), 1000u) << c;
	// The message shows at the top of the view.
	EXPECT_GT(vktest::rows_differing(fullscreen, message, 0, h / 8), 0u) << c;
	// The key of the Vulcan cannon (game 2: or the Gauss cannon).
	EXPECT_NE(log.find("You do not have the "), std::string::npos) << log;
	EXPECT_NE(log.find("Alternative HUD #1"), std::string::npos) << log;
	EXPECT_NE(log.find("No HUD"), std::string::npos) << log;
	// Without the HUD the reticle leaves the middle of the view, and the
	// texts its bottom.
	const unsigned w = cockpit.width;
	EXPECT_GT(vktest::pixels_differing_in(fullscreen, nohud, w / 2 - w / 16, h / 2 - h / 16, w / 2 + w / 16, h / 2 + h / 16), 20u) << c << ": no reticle";
	EXPECT_GT(vktest::rows_differing(fullscreen, nohud, h * 7 / 8, h), 100u) << c << ": no HUD texts";
	EXPECT_GT(vktest::pixels_differing(fullscreen, automap, 8), automap.rgb.size() / 3 / 4) << c << ": no automap";
	// Closed, the view comes back (the ship has bobbed a little meanwhile).
	EXPECT_LT(vktest::pixels_differing(back, fullscreen, 8), vktest::pixels_differing(back, automap, 8) / 2) << c << ": the automap did not close";
}

// The pause key shows the pause screen over the game and stops the world
// until Escape; F1 shows the help screen; Print Screen writes a screenshot;
// Escape opens the game menu, whose first choice ends the game.
TEST_P(PlayRun, PauseHelpScreenshotAndTheGameMenu)
{
	const auto &c = GetParam();
	vktest::script s;
	const unsigned f = start_level(s);
	s.shot(f, path("playing.ppm"));
	s.key(f + 1, "pause").shot(f + 5, path("paused1.ppm")).shot(f + 25, path("paused2.ppm"));
	s.key(f + 26, "escape", 27).shot(f + 30, path("resumed.ppm"));
	s.key(f + 31, "f1").shot(f + 40, path("help.ppm")).key(f + 41, "escape", 27);
	s.key(f + 50, "print_screen");
	s.key(f + 60, "escape", 27).shot(f + 70, path("menu.ppm"));
	s.key(f + 71, "return", 13).shot(f + 90, path("ended.ppm"));
	// No game asks any more.
	s.quit(f + 100);
	std::string log;
	const auto r = run(s, log);
	EXPECT_FALSE(r.timed_out);
	ASSERT_EQ(r.exit_status, 0) << r.out << r.err << log;
	const auto playing = shot("playing.ppm"), paused1 = shot("paused1.ppm"), paused2 = shot("paused2.ppm"), resumed = shot("resumed.ppm"), help = shot("help.ppm"), menu = shot("menu.ppm"), ended = shot("ended.ppm");
	EXPECT_GT(vktest::pixels_differing(playing, paused1, 8), 1000u) << c << ": no pause screen";
	EXPECT_EQ(vktest::pixels_differing(paused1, paused2, 0), 0u) << c << ": the world moved while paused";
	EXPECT_GT(vktest::pixels_differing(paused2, resumed, 8), 1000u) << c << ": the pause screen stayed";
	EXPECT_GT(vktest::pixels_differing(resumed, help, 8), 1000u) << c << ": no help screen";
	EXPECT_GT(vktest::pixels_differing(help, menu, 8), 1000u) << c << ": no game menu";
	EXPECT_GT(vktest::pixels_differing(menu, ended, 8), 1000u) << c << ": the game did not end";
	EXPECT_TRUE(std::filesystem::exists(m_home / "screenshots")) << c << ": no screenshot";
	EXPECT_FALSE(std::filesystem::is_empty(m_home / "screenshots")) << c;
}

// A second quit while "Leave the current game?" is up (a terminate signal,
// or the window closed again) quits as the first does when no game runs.
TEST_P(PlayRun, ASecondQuitWhileAskingEndsTheProgram)
{
	const auto &c = GetParam();
	for (const bool by_signal : {false, true})
	{
		vktest::script s;
		const unsigned f = start_level(s);
		s.quit(f + 5);
		if (by_signal)
			s.signal(f + 15, SIGTERM);
		else
			s.quit(f + 15);
		std::string log;
		const auto r = run(s, log);
		EXPECT_FALSE(r.timed_out) << c << (by_signal ? ", terminated" : ", closed twice");
		EXPECT_EQ(r.exit_status, 0) << c << r.out << r.err << log;
	}
}

// A program killed at the menu or in play leaves its log whole up to the
// last line it logged.
TEST_P(PlayRun, AKilledProgramLeavesItsLogToTheLastLine)
{
	const auto &c = GetParam();
	for (const bool in_play : {false, true})
	{
		vktest::script s;
		const unsigned f = in_play ? start_level(s) : 10;
		s.signal(f + 5, SIGKILL);
		std::string log;
		const auto r = run(s, log, {"-notitles", "-verbose"});
		const std::string where = in_play ? ", in play" : ", at the menu";
		EXPECT_EQ(r.term_signal, SIGKILL) << c << where << r.out << r.err;
		ASSERT_FALSE(log.empty()) << c << where;
		EXPECT_EQ(log.back(), '\n') << c << where;
		EXPECT_NE(log.find("Going into graphics mode..."), std::string::npos) << c << where << "\n"
		                                                                      << log;
		// The last line, without its time stamp, is the last the program
		// printed of its log.
		const std::size_t start = log.rfind('\n', log.size() - 2);
		const std::string last = log.substr(start == std::string::npos ? 0 : start + 1).substr(9);
		EXPECT_NE(r.out.find(last), std::string::npos) << c << where << ": " << last;
	}
}

INSTANTIATE_TEST_SUITE_P(Programs, PlayRun, testing::Values(vktest::game2_sample(), vktest::game1_sample()), vktest::sample_case_name());

} // namespace
