// The menus on scripted runs of both programs, from a fresh user
// directory: as the play command starts a program, the titles show first
// (game 2: its intro movie, then its title picture), then the new-pilot
// question, which takes "alpha"; "New game" on the main menu lists the
// missions, asks the difficulty and starts the built-in sample mission,
// whose briefing types its text over its picture before level 1 starts.
#include "sample-run.h"
#include "vk-renderer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

struct menu_case : vktest::sample_program
{
	// The frame by which the titles have ended and the pilot question
	// shows, on the script's clock.
	unsigned titles_end;
};

class MenuRun : public vktest::sample_run_suite<menu_case>
{
      protected:
	// Run the program on the sample data and the fresh user directory,
	// without the titles unless asked; extra words go before the data
	// directory.
	vktest::run_result run(const vktest::script &s, const std::vector<std::string> &extra = {}, bool titles = false)
	{
		std::vector<std::string> words;
		if (!titles)
			words.push_back("-notitles");
		words.insert(words.end(), extra.begin(), extra.end());
		std::string log;
		return sample_run_suite::run(s, log, words);
	}
};

using vktest::new_game;
using vktest::new_pilot;

// Press key at each of the frames from frame on.
unsigned keys(vktest::script &s, unsigned frame, const std::string &key, unsigned count, unsigned char c = 0)
{
	for (unsigned i = 0; i < count; ++i)
		s.key(frame + i, key, c);
	return frame + count;
}

std::size_t lit_pixels(const vktest::rgb_picture &p)
{
	std::size_t n = 0;
	for (std::size_t i = 0; i + 2 < p.rgb.size(); i += 3)
		n += p.rgb[i] > 8 || p.rgb[i + 1] > 8 || p.rgb[i + 2] > 8;
	return n;
}

TEST_P(MenuRun, ShowsTheTitlesThenCreatesAPilotAndStartsANewGameWithItsBriefing)
{
	const auto &c = GetParam();
	// Every frame after the titles counts from their end.
	const unsigned t = c.titles_end - 10;
	vktest::script s;
	s.shot(100, m_data / "title.ppm");
	s.shot(t + 8, m_data / "pilot.ppm");
	new_pilot(s, t + 10, "alpha");
	s.shot(t + 35, m_data / "menu.ppm");
	new_game(s, t + 40);
	s.shot(t + 84, m_data / "typing.ppm").shot(t + 130, m_data / "typed.ppm");
	unsigned last = t + 130;
	for (const unsigned f : c.briefing_keys)
		s.key(t + f, "return", 13), last = t + f;
	s.key(last + 60, "escape", 27);
	s.shot(last + 100, m_data / "game.ppm");
	// Quitting asks whether to leave the game: Return takes "yes".
	s.quit(last + 120).key(last + 130, "return", 13);

	const auto r = run(s, {"-debug"}, true);
	const std::string log = vktest::read_file(m_home / "gamelog.txt");
	EXPECT_FALSE(r.timed_out);
	ASSERT_EQ(r.exit_status, 0) << r.out << r.err << log;

	EXPECT_TRUE(vktest::file_exists(m_home / "alpha.plr")) << log;
	EXPECT_NE(vktest::read_file(m_home / "vornask.cfg").find("LastPlayer=alpha\n"), std::string::npos);
	vktest::rgb_picture title, pilot, menu, typing, typed, game;
	ASSERT_TRUE(vktest::read_ppm(m_data / "title.ppm", title));
	ASSERT_TRUE(vktest::read_ppm(m_data / "pilot.ppm", pilot));
	ASSERT_TRUE(vktest::read_ppm(m_data / "menu.ppm", menu));
	ASSERT_TRUE(vktest::read_ppm(m_data / "typing.ppm", typing));
	ASSERT_TRUE(vktest::read_ppm(m_data / "typed.ppm", typed));
	ASSERT_TRUE(vktest::read_ppm(m_data / "game.ppm", game));
	// A title picture fills the screen, then the pilot question shows
	// over the main menu, which shows its picture with its palette once
	// the question is answered.
	EXPECT_GT(lit_pixels(title), title.rgb.size() / 3 / 2) << c;
	EXPECT_GT(vktest::pixels_differing(title, pilot, 8), title.rgb.size() / 3 / 4) << c << ": the titles did not end";
	EXPECT_GT(vktest::pixels_differing(pilot, menu, 8), 1000u) << c << ": the pilot question stayed";
	EXPECT_GT(lit_pixels(menu), menu.rgb.size() / 3 / 4) << c;
	// The briefing's picture, and more of its text a moment later.
	EXPECT_GT(lit_pixels(typing), typing.rgb.size() / 3 / 4) << c;
	EXPECT_GT(vktest::pixels_differing(typing, typed, 8), 0u) << c << ": the text was not typed on";
	EXPECT_GT(vktest::pixels_differing(typed, game, 8), 0u) << c;
	// The titles come before the game data, level 1 after them.
	const std::size_t titles = log.find("Showing logo screen..."), data = log.find("Doing gamedata_init..."), level = log.find("Loading level 1 from");
	ASSERT_NE(titles, std::string::npos) << log;
	EXPECT_LT(titles, data) << log;
	ASSERT_NE(level, std::string::npos) << log;
	EXPECT_LT(data, level) << log;
}

// Options, then Controls, then the keyboard's bindings: the binding screen
// opens over the controls menu; Escape leads back, and the options menu
// writes the pilot file as it closes.
TEST_P(MenuRun, TheControlsMenuOpensTheBindingScreen)
{
	const auto &c = GetParam();
	vktest::script s;
	new_pilot(s, 10, "beta");
	// The fourth entry of the main menu, the second of the options.
	s.key(keys(s, 30, "down", 3), "return", 13);
	s.key(40, "down").key(41, "return", 13);
	s.shot(50, m_data / "controls.ppm");
	s.key(51, "return", 13);
	s.shot(60, m_data / "bindings.ppm");
	s.key(61, "escape", 27).shot(70, m_data / "back.ppm");
	s.key(71, "escape", 27).key(72, "escape", 27);
	s.quit(90);

	const auto r = run(s);
	EXPECT_FALSE(r.timed_out);
	ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
	vktest::rgb_picture controls, bindings, back;
	ASSERT_TRUE(vktest::read_ppm(m_data / "controls.ppm", controls));
	ASSERT_TRUE(vktest::read_ppm(m_data / "bindings.ppm", bindings));
	ASSERT_TRUE(vktest::read_ppm(m_data / "back.ppm", back));
	EXPECT_GT(vktest::pixels_differing(controls, bindings, 8), 1000u) << c << ": no binding screen";
	EXPECT_EQ(vktest::pixels_differing(controls, back, 8), 0u) << c << ": Escape did not lead back to the controls menu";
	EXPECT_TRUE(vktest::file_exists(m_home / "beta.plr"));
}

// The controls menu's last three entries open the help screens of the
// game, of network games and of demo playback over the menu; Escape leads
// back to the menu each time.
TEST_P(MenuRun, TheControlsMenuOpensTheHelpScreens)
{
	const auto &c = GetParam();
	vktest::script s;
	new_pilot(s, 10, "kappa");
	s.key(keys(s, 30, "down", 3), "return", 13);
	s.key(40, "down").key(41, "return", 13);
	// End: the last entry, demo keys; each Up the entry before it.
	s.key(45, "end");
	const char *const screens[] = {"demo", "netgame", "game"};
	unsigned f = 50;
	for (const char *name : screens)
	{
		s.shot(f, m_data / (std::string(name) + "-entry.ppm")).key(f + 1, "return", 13);
		s.shot(f + 10, m_data / (std::string(name) + "-help.ppm")).key(f + 11, "escape", 27);
		s.shot(f + 20, m_data / (std::string(name) + "-back.ppm")).key(f + 21, "up");
		f += 30;
	}
	s.key(f, "escape", 27).key(f + 1, "escape", 27);
	s.quit(f + 20);

	const auto r = run(s);
	EXPECT_FALSE(r.timed_out);
	ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
	std::vector<vktest::rgb_picture> helps;
	for (const char *name : screens)
	{
		vktest::rgb_picture entry, help, back;
		ASSERT_TRUE(vktest::read_ppm(m_data / (std::string(name) + "-entry.ppm"), entry)) << name;
		ASSERT_TRUE(vktest::read_ppm(m_data / (std::string(name) + "-help.ppm"), help)) << name;
		ASSERT_TRUE(vktest::read_ppm(m_data / (std::string(name) + "-back.ppm"), back)) << name;
		EXPECT_GT(vktest::pixels_differing(entry, help, 8), 1000u) << c << ": no " << name << " help screen";
		EXPECT_EQ(vktest::pixels_differing(entry, back, 8), 0u) << c << ": Escape did not lead back from the " << name << " help screen";
		helps.push_back(std::move(help));
	}
	for (std::size_t i = 0; i < helps.size(); ++i)
		for (std::size_t j = i + 1; j < helps.size(); ++j)
			EXPECT_GT(vktest::pixels_differing(helps[i], helps[j], 8), 1000u) << c << ": " << screens[i] << " and " << screens[j] << " show the same screen";
}

// The seventh entry of the main menu shows the high scores (the default
// table while there is no file) over the menu; Escape closes them.
TEST_P(MenuRun, TheHighScoresShowOverTheMenu)
{
	const auto &c = GetParam();
	vktest::script s;
	new_pilot(s, 10, "gamma");
	s.shot(30, m_data / "menu.ppm");
	keys(s, 31, "down", 6);
	s.shot(40, m_data / "before.ppm").key(41, "return", 13);
	s.shot(50, m_data / "scores.ppm").key(51, "escape", 27).shot(60, m_data / "after.ppm");
	s.quit(70);

	const auto r = run(s);
	EXPECT_FALSE(r.timed_out);
	ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
	vktest::rgb_picture before, scores, after;
	ASSERT_TRUE(vktest::read_ppm(m_data / "before.ppm", before));
	ASSERT_TRUE(vktest::read_ppm(m_data / "scores.ppm", scores));
	ASSERT_TRUE(vktest::read_ppm(m_data / "after.ppm", after));
	EXPECT_GT(vktest::pixels_differing(before, scores, 8), 1000u) << c << ": no table";
	EXPECT_EQ(vktest::pixels_differing(before, after, 8), 0u) << c << ": Escape did not close the table";
	EXPECT_FALSE(vktest::file_exists(m_home / "vornask.hi")) << "viewing writes nothing";
}

// The pilot list opens on the remembered pilot; Ctrl+D and "yes" delete
// its pilot file with its saved games and option files, and leave the
// other pilots alone.
TEST_P(MenuRun, DeletingAPilotRemovesItsFiles)
{
	const auto &c = GetParam();
	const char *const gone[] = {"one.plr", "one.sg0", "one.sg9", "one.mg3", "one.plx", "one.ngp"};
	for (const char *f : gone)
		vkgen::write_file(m_home / f, std::string_view("x"));
	vkgen::write_file(m_home / "two.plr", std::string_view("x"));
	vkgen::write_file(m_home / "two.sg0", std::string_view("x"));
	vkgen::write_file(m_home / "vornask.cfg", std::string_view("LastPlayer=one\n"));
	vktest::script s;
	s.down(10, "left_ctrl").key(11, "d", 4).up(12, "left_ctrl");
	s.key(20, "return", 13);
	s.quit(40);

	const auto r = run(s);
	EXPECT_FALSE(r.timed_out);
	ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
	for (const char *f : gone)
		EXPECT_FALSE(vktest::file_exists(m_home / f)) << c << ": " << f;
	EXPECT_TRUE(vktest::file_exists(m_home / "two.plr")) << c;
	EXPECT_TRUE(vktest::file_exists(m_home / "two.sg0")) << c;
}

// Each option menu changes one setting, and leaving the options menu
// keeps it: the effects volume slider and the gamma slider in the
// configuration file, the reticle type, a HUD box and a gameplay box in
// the pilot's options file.
TEST_P(MenuRun, TheOptionMenusKeepWhatTheyChange)
{
	const auto &c = GetParam();
	vktest::script s;
	new_pilot(s, 10, "delta");
	// Options; its first entry, sound: the effects volume one step down.
	s.key(keys(s, 30, "down", 3), "return", 13);
	s.key(40, "return", 13).key(42, "left").key(44, "escape", 27);
	// Graphics: gamma one step up, then the HUD options.
	keys(s, 50, "down", 2);
	s.key(52, "return", 13);
	keys(s, 54, "down", 2);
	s.key(56, "right").key(57, "up").key(58, "return", 13);
	// Reticle customization: the second type.
	s.key(60, "return", 13).key(62, "down").key(63, "space", ' ').key(65, "escape", 27);
	// Back in the HUD options: screenshots without the HUD.
	s.key(67, "down").key(68, "space", ' ').key(70, "escape", 27).key(72, "escape", 27);
	// Gameplay: persistent debris.
	s.key(80, "down").key(81, "return", 13);
	s.key(83, "down").key(84, "space", ' ').key(86, "escape", 27);
	s.key(90, "escape", 27);
	s.quit(100);

	const auto r = run(s);
	EXPECT_FALSE(r.timed_out);
	ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
	const std::string cfg = vktest::read_file(m_home / "vornask.cfg");
	const std::string plx = vktest::read_file(m_home / "delta.plx");
	for (const char *line : {"DigiVolume=7\n", "GammaLevel=1\n"})
		EXPECT_NE(cfg.find(line), std::string::npos) << c << ": " << line << cfg;
	for (const char *line : {"rettype=1\n", "prshot=1\n", "persistentdebris=1\n"})
		EXPECT_NE(plx.find(line), std::string::npos) << c << ": " << line << plx;
}

// Options, Graphics, then the resolution menu: custom values of 800 by
// 600 with an aspect of 16 by 10 resize the screen at once, and the
// configuration file keeps the resolution and the reduced aspect.
TEST_P(MenuRun, TheResolutionMenuResizesTheScreen)
{
	const auto &c = GetParam();
	vktest::script s;
	new_pilot(s, 10, "lambda");
	s.shot(29, m_data / "before.ppm");
	s.key(keys(s, 30, "down", 3), "return", 13);
	s.key(keys(s, 40, "down", 2), "return", 13);
	// "Screen resolution..." is the graphics menu's first entry.
	s.key(45, "return", 13);
	// From the last entry (full screen) up past the aspect and the
	// resolution to "use custom values", whatever modes the display lists.
	s.key(50, "end");
	keys(s, 51, "up", 3);
	s.key(54, "space", ' ').key(55, "down");
	unsigned f = 56;
	for (const char ch : std::string("800x600"))
		s.key(f++, std::string(1, ch), static_cast<unsigned char>(ch));
	s.key(f++, "down");
	for (const char ch : std::string("16x10"))
		s.key(f++, std::string(1, ch), static_cast<unsigned char>(ch));
	s.key(f + 1, "return", 13);
	s.shot(f + 10, m_data / "graphics.ppm");
	s.key(f + 11, "escape", 27).key(f + 13, "escape", 27);
	s.shot(f + 20, m_data / "after.ppm");
	s.quit(f + 30);

	const auto r = run(s);
	EXPECT_FALSE(r.timed_out);
	ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
	vktest::rgb_picture before, graphics, after;
	ASSERT_TRUE(vktest::read_ppm(m_data / "before.ppm", before));
	ASSERT_TRUE(vktest::read_ppm(m_data / "graphics.ppm", graphics));
	ASSERT_TRUE(vktest::read_ppm(m_data / "after.ppm", after));
	EXPECT_EQ(before.width, 640u) << c;
	EXPECT_EQ(before.height, 480u) << c;
	for (const auto *p : {&graphics, &after})
	{
		EXPECT_EQ(p->width, 800u) << c;
		EXPECT_EQ(p->height, 600u) << c;
	}
	// The main menu's picture fills the new screen.
	EXPECT_GT(lit_pixels(after), after.rgb.size() / 3 / 4) << c;
	const std::string cfg = vktest::read_file(m_home / "vornask.cfg");
	for (const char *line : {"ResolutionX=800\n", "ResolutionY=600\n", "AspectX=5\n", "AspectY=8\n"})
		EXPECT_NE(cfg.find(line), std::string::npos) << c << ": " << line << cfg;
}

// "Load game" without saved games says so in a message box, which Return
// closes; "Multiplayer", "HOST GAME" lists the missions, whose first opens
// the game setup, which Escape closes; the menus go on.
TEST_P(MenuRun, LoadGameWithoutSavesSaysSoAndHostGameOpensTheGameSetup)
{
	const auto &c = GetParam();
	vktest::script s;
	unsigned f = new_pilot(s, 10, "kappa") + 20;
	// "Load game", the second entry.
	s.key(f, "down").key(f + 1, "return", 13);
	s.shot(f + 10, m_data / "box.ppm").key(f + 11, "return", 13);
	// "Multiplayer", the next entry, then "HOST GAME".
	s.key(f + 20, "down").key(f + 21, "return", 13).key(f + 31, "return", 13);
	s.key(f + 41, "return", 13).key(f + 45, "escape", 27);
	s.shot(f + 60, m_data / "menu.ppm").quit(f + 70);
	std::string log;
	const auto r = sample_run_suite::run(s, log);
	EXPECT_FALSE(r.timed_out);
	ASSERT_EQ(r.exit_status, 0) << r.out << r.err << log;
	EXPECT_TRUE(vktest::lines_in_order(log, {"No saved games were found!", "UDP: setting up a game of the mission"})) << c;
	vktest::rgb_picture box, menu;
	ASSERT_TRUE(vktest::read_ppm(m_data / "box.ppm", box));
	ASSERT_TRUE(vktest::read_ppm(m_data / "menu.ppm", menu));
	EXPECT_GT(vktest::pixels_differing(box, menu, 8), 1000u) << c << ": no message box";
}

// A resolution in the configuration file that the display refuses gives
// way to the default mode with a warning naming the file and the keys; the
// program goes on and the file keeps the default afterwards.
TEST_P(MenuRun, ARefusedResolutionFallsBackToTheDefaultMode)
{
	const auto &c = GetParam();
#if defined(VK_USE_OGLES)
	// The OpenGL ES back end draws on the device's own display element and
	// goes on past a refused window mode, so there is nothing to fall back
	// from there.
	GTEST_SKIP() << "the OpenGL ES build goes on past a refused window mode";
#endif // defined(VK_USE_OGLES)
	vkgen::write_file(m_home / "vornask.cfg", std::string_view("ResolutionX=30000\nResolutionY=30000\n"));
	vktest::script s;
	s.shot(20, m_data / "menu.ppm").quit(30);
	std::string log;
	const auto r = sample_run_suite::run(s, log);
	EXPECT_FALSE(r.timed_out);
	ASSERT_EQ(r.exit_status, 0) << r.out << r.err << log;
	EXPECT_NE(log.find("the display refuses 30000x30000, ResolutionX and ResolutionY of \"vornask.cfg\": using 640x480"), std::string::npos) << c << "\n"
	                                                                                                                                         << log;
	vktest::rgb_picture menu;
	ASSERT_TRUE(vktest::read_ppm(m_data / "menu.ppm", menu));
	EXPECT_EQ(menu.width, 640u) << c;
	EXPECT_EQ(menu.height, 480u) << c;
	const std::string cfg = vktest::read_file(m_home / "vornask.cfg");
	EXPECT_NE(cfg.find("ResolutionX=640\n"), std::string::npos) << c << cfg;
}

// Game 1's briefing robot ("$R" of the sample's level-1 screen) turns in
// its window beside the text.
class GameOneBriefing : public vktest::sample_run_base<testing::Test>
{
      protected:
	const vktest::sample_program &program() const override { return m_program; }

      private:
	vktest::sample_program m_program = vktest::game1_sample();
};

TEST_F(GameOneBriefing, TheRobotWindowDrawsItsRobot)
{
	vktest::script s;
	new_game(s, new_pilot(s, 10, "omega") + 20);
	// The four opening screens, then level 1's screen with its robot.
	for (const unsigned f : program().briefing_keys)
		s.key(f, "return", 13);
	const unsigned robot = program().briefing_keys.back() + 50;
	s.shot(robot, m_data / "robot.ppm");
	s.quit(robot + 10).key(robot + 20, "return", 13);
	std::string log;
	const auto r = run(s, log);
	EXPECT_FALSE(r.timed_out);
	ASSERT_EQ(r.exit_status, 0) << r.out << r.err << log;
	vktest::rgb_picture p;
	ASSERT_TRUE(vktest::read_ppm(m_data / "robot.ppm", p));
	ASSERT_EQ(p.width, 640u);
	// The window: 166 x 138 at (138, 55) of the 320 x 200 layout.
	const unsigned left = 138 * 2, top = 55 * 480 / 200, right = left + 166 * 2, bottom = top + 138 * 480 / 200;
	std::size_t lit = 0, corner = 0;
	for (unsigned y = top + 2; y + 2 < bottom; ++y)
		for (unsigned x = left + 2; x + 2 < right; ++x)
		{
			const uint8_t *const px = &p.rgb[(static_cast<std::size_t>(y) * p.width + x) * 3];
			const bool on = px[0] > 16 || px[1] > 16 || px[2] > 16;
			lit += on;
			if (y < top + 20 && x < left + 20)
				corner += on;
		}
	EXPECT_EQ(corner, 0u) << "the window's corner is its black background";
	EXPECT_GT(lit, 2000u) << "the robot window is empty";
}

INSTANTIATE_TEST_SUITE_P(Programs, MenuRun, testing::ValuesIn(std::vector<menu_case>{{vktest::game2_sample(), 200}, {vktest::game1_sample(), 320}}), vktest::sample_case_name());

} // namespace
