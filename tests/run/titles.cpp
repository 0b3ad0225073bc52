// The title pictures at start-up: without -notitles each program shows the
// sample data's logo and title pictures, each in a full-screen window that
// closes by itself once its time has passed on the script's virtual clock,
// before it goes on to its game data. (What the windows
// draw is read back in tests/similar/titles.cpp.) The screenshot key,
// pressed while the first picture shows, writes the picture as the screen
// shows it.
#include "gen-palette.h"
#include "gen-pcx.h"
#include "process.h"
#include "sample-data.h"
#include "script-run.h"
#include "vkgen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

struct title_run_case
{
	const char *what;
	vkgen::game game;
	const char *exe;
	const char *home_variable;
};

std::ostream &operator<<(std::ostream &o, const title_run_case &c)
{
	return o << c.what;
}

class TitleRun : public vktest::x_server_suite<testing::TestWithParam<title_run_case>>
{
      protected:
	void SetUp() override
	{
		if (display().empty())
			VKTEST_MISSING() << "no Xvfb";
		vktest::sample_data_write(m_data.path(), GetParam().game);
	}
	vktest::temp_dir m_home, m_data;
};

// The positions of the texts in s, each searched after the one before.
void expect_in_order(const std::string &s, const std::vector<std::string> &texts, const title_run_case &c)
{
	std::size_t from = 0;
	for (const auto &t : texts)
	{
		const std::size_t at = s.find(t, from);
		ASSERT_NE(at, std::string::npos) << c << ": \"" << t << "\" missing after position " << from << "\n"
		                                 << s;
		from = at + t.size();
	}
}

TEST_P(TitleRun, ShowsEachTitlePictureFullScreenBeforeTheGameData)
{
	const auto &c = GetParam();
	vktest::run_options o;
	o.argv = {c.exe, "-window", "-nosound", "-debug", "-norun", "-hogdir", m_data.path()};
	// Without game 2's intro movie, which takes the place of the logo
	// pictures (game 1 has no movies, nor the option).
	if (c.game == vkgen::game::vk2)
		o.argv.push_back("-nomovies");
	o.env = {{c.home_variable, m_home.path()}, {"SDL_AUDIODRIVER", "dummy"}, {"DISPLAY", display()}};
	o.unset_env = {"SORVALE_HOME"};
	vktest::run_scripted(o, vktest::script{}, m_data / "run.script");
	const auto r = vktest::run_on_display(o);
	EXPECT_EQ(r.exit_status, 0) << c << "\n"
	                            << r.out << r.err;
	const std::string log = vktest::read_file(m_home / "gamelog.txt");
	// Each picture: a window over the whole 640 x 480 screen, closed
	// without any input once its time is over.
	const std::vector<std::string> picture = {
	    "sending event EVENT_WINDOW_CREATED to window of dimensions 640x480",
	    "sending event EVENT_WINDOW_CLOSE to window of dimensions 640x480",
	};
	std::vector<std::string> want = {"Showing logo screens..."};
	want.insert(want.end(), picture.begin(), picture.end());
	want.push_back("Showing logo screen...");
	want.insert(want.end(), picture.begin(), picture.end());
	want.push_back("Doing gamedata_init...");
	expect_in_order(log, want, c);
	EXPECT_EQ(log.find("Error loading briefing screen"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Programs, TitleRun, testing::ValuesIn(std::vector<title_run_case>{
                                                 {"game2", vkgen::game::vk2, VK2_EXE, "VK2_SORVALE_HOME"},
                                                 {"game1", vkgen::game::vk1, VK1_EXE, "VK1_SORVALE_HOME"},
                                             }),
                         [](const testing::TestParamInfo<title_run_case> &i)
                         { return std::string(i.param.what); });

class TitleScreenshot : public vktest::x_server_suite<>
{
      protected:
	void SetUp() override
	{
		if (display().empty())
			VKTEST_MISSING() << "no Xvfb";
		vktest::sample_data_write(m_data.path(), vkgen::game::vk2);
	}
	vktest::temp_dir m_home, m_data;
};

// Points of the 640 x 480 picture, in screen coordinates from the top left:
// the white frame in each corner, colour bands near each edge (which tell
// top from bottom and left from right), and the diagonals' crossing.
struct picture_point
{
	unsigned x, y;
};

TEST_F(TitleScreenshot, TheScreenshotKeyWritesTheFirstTitlePictureAsShown)
{
	vktest::run_options o;
	o.argv = {VK2_EXE, "-window", "-nosound", "-norun", "-nomovies", "-hogdir", m_data.path()};
	o.env = {{"VK2_SORVALE_HOME", m_home.path()}, {"SDL_AUDIODRIVER", "dummy"}, {"DISPLAY", display()}};
	o.unset_env = {"SORVALE_HOME"};
	// The first picture ("logob.pcx") shows from the first frame on for
	// three seconds of the script's clock; the screenshot key at frame 5.
	// The pictures then close on their time, and -norun ends the program
	// after its game data.
	vktest::script s;
	s.key(5, "print_screen");
	vktest::run_scripted(o, s, m_data / "run.script");
	const auto r = vktest::run_on_display(o);
	EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
	// The file is written under another name and renamed when complete.
	const std::string shot = m_home / "screenshots/scrn0000.tga";
	ASSERT_TRUE(vktest::file_exists(shot)) << r.out << r.err;

	const std::string tga = vktest::read_file(shot);
	const unsigned w = 640, h = 480;
	ASSERT_EQ(tga.size(), 18 + w * h * 3);
	const auto byte = [&](std::size_t i)
	{ return static_cast<uint8_t>(tga[i]); };
	EXPECT_EQ(byte(2), 2) << "uncompressed true colour";
	EXPECT_EQ(byte(12) | byte(13) << 8, w);
	EXPECT_EQ(byte(14) | byte(15) << 8, h);
	EXPECT_EQ(byte(16), 24);
	EXPECT_EQ(byte(17), 0) << "rows from the bottom up, no alpha";

	// Each point within one palette step of the generator's colour (the
	// screen shows 6-bit components scaled to 8 bits).
	const auto picture = vkgen::sample_picture(w, h, 0);
	const auto palette = vkgen::sample_palette();
	for (const picture_point p : std::vector<picture_point>{
	         {0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}, {53, 40}, {586, 40}, {53, 440}, {586, 440}, {320, 240}, {200, 300}})
	{
		const vkgen::rgb6 want = palette[picture[p.y * w + p.x]];
		const std::size_t at = 18 + (static_cast<std::size_t>(h - 1 - p.y) * w + p.x) * 3;
		const int got[3] = {byte(at + 2), byte(at + 1), byte(at)};
		const int expected[3] = {want.r * 255 / 63, want.g * 255 / 63, want.b * 255 / 63};
		for (int c = 0; c < 3; ++c)
			EXPECT_LE(std::abs(got[c] - expected[c]), 4)
			    << "pixel (" << p.x << ", " << p.y << ") component "
			    << "rgb"[c] << ": " << got[c] << ", want " << expected[c];
	}
}

} // namespace
