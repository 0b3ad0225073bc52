// The intro movie at start-up: game 2 plays it from its movie library in a
// window of its own before the title pictures (in place of the logo
// pictures), Escape skips it, -nomovies leaves it out; the screenshot key
// taken while it plays writes the frame as the screen shows it; a new
// game's first level begins with its own movie. Every run is scripted:
// its clock is the script's and its keys come at given frames, so that the
// movie plays the same way however busy the machine is.
#include "gen-mve.h"
#include "gen-palette.h"
#include "process.h"
#include "sample-data.h"
#include "sample-run.h"
#include "script-run.h"
#include "vkgen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

struct intro_case
{
	const char *what;
	bool nomovies;
};

std::ostream &operator<<(std::ostream &o, const intro_case &c)
{
	return o << c.what;
}

class IntroRun : public vktest::x_server_suite<testing::TestWithParam<intro_case>>
{
      protected:
	void SetUp() override
	{
		if (display().empty())
			VKTEST_MISSING() << "no Xvfb";
		vktest::sample_data_write(m_data.path(), vkgen::game::vk2);
		vkgen::write_file(m_home / "vornask.cfg", std::string_view("MovieSubtitles=1\n"));
	}
	vktest::temp_dir m_home, m_data;
};

TEST_P(IntroRun, PlaysTheIntroBeforeTheTitlePicturesUnlessLeftOut)
{
	const auto &c = GetParam();
	vktest::run_options o;
	o.argv = {VK2_EXE, "-window", "-nosound", "-debug", "-norun", "-hogdir", m_data.path()};
	if (c.nomovies)
		o.argv.push_back("-nomovies");
	o.env = {{"VK2_SORVALE_HOME", m_home.path()}, {"SDL_AUDIODRIVER", "dummy"}, {"DISPLAY", display()}};
	o.unset_env = {"SORVALE_HOME"};
	// The movie and the title pictures end on their time.
	vktest::run_scripted(o, vktest::script{}, m_data / "run.script");
	const auto r = vktest::run_on_display(o);
	EXPECT_EQ(r.exit_status, 0) << c << "\n"
	                            << r.out << r.err;
	const std::string log = vktest::read_file(m_home / "gamelog.txt");
	const std::size_t movie = log.find("Playing movie <intro.mve>");
	const std::size_t logos = log.find("Showing logo screens...");
	const std::size_t last_picture = log.find("Showing logo screen...");
	ASSERT_NE(last_picture, std::string::npos) << c << "\n"
	                                           << log;
	if (c.nomovies)
	{
		EXPECT_EQ(movie, std::string::npos) << c << "\n"
		                                    << log;
		EXPECT_NE(logos, std::string::npos) << c << ": the logo pictures stand in for the intro\n"
		                                    << log;
		EXPECT_EQ(log.find("movielib"), std::string::npos) << c << ": no library is opened\n"
		                                                   << log;
	}
	else
	{
		ASSERT_NE(movie, std::string::npos) << c << "\n"
		                                    << log;
		EXPECT_LT(movie, last_picture) << c;
		EXPECT_EQ(logos, std::string::npos) << c << ": the intro takes the logo pictures' place\n"
		                                    << log;
		EXPECT_EQ(log.find("Can't open movielib"), std::string::npos) << log;
		EXPECT_EQ(log.find("Movie: "), std::string::npos) << c << ": the movie played without a fault\n"
		                                                  << log;
	}
}

INSTANTIATE_TEST_SUITE_P(Options, IntroRun, testing::ValuesIn(std::vector<intro_case>{{"played", false}, {"nomovies", true}}),
                         [](const testing::TestParamInfo<intro_case> &i)
                         { return std::string(i.param.what); });

// With sound the movie's own sound reaches the audio device: the intro's
// sound is made at the mixer's rate, so that the device gets its bytes
// unchanged (the disk driver writes them to a file, faster than they
// play, so only the start is sure to come in one piece).
class IntroSound : public vktest::x_server_suite<>
{
      protected:
	void SetUp() override
	{
		if (display().empty())
			VKTEST_MISSING() << "no Xvfb";
		vktest::sample_data_write(m_data.path(), vkgen::game::vk2);
		vkgen::mve_options o;
		o.sample_rate = 44100;
		const auto movie = vkgen::mve_build(vkgen::mve_sample_frames(o.width, o.height, 10), vkgen::sample_palette(), o);
		m_audio = movie.audio;
		vkgen::write_file(m_data / "intro-h.mvl", vkgen::mvl_build({{"intro.mve", movie.file}}));
	}
	vktest::temp_dir m_home, m_data;
	std::vector<int16_t> m_audio;
};

TEST_F(IntroSound, TheMoviesSoundReachesTheDevice)
{
	const std::string out = m_home / "out.raw";
	vktest::run_options o;
	o.argv = {VK2_EXE, "-window", "-debug", "-norun", "-hogdir", m_data.path()};
	o.env = {{"VK2_SORVALE_HOME", m_home.path()}, {"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", out}, {"SDL_DISKAUDIODELAY", "5"}, {"DISPLAY", display()}};
	o.unset_env = {"SORVALE_HOME"};
	vktest::run_scripted(o, vktest::script{}, m_data / "run.script");
	const auto r = vktest::run_on_display(o);
	EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
	const std::string log = vktest::read_file(m_home / "gamelog.txt");
	EXPECT_NE(log.find("Playing movie <intro.mve>"), std::string::npos) << log;
	// The first 1024 sample pairs, as the device takes them.
	std::string want;
	for (std::size_t i = 0; i < 2048 && i < m_audio.size(); ++i)
	{
		want.push_back(static_cast<char>(m_audio[i] & 0xff));
		want.push_back(static_cast<char>(static_cast<uint16_t>(m_audio[i]) >> 8));
	}
	ASSERT_EQ(want.size(), 4096u);
	ASSERT_TRUE(vktest::file_exists(out)) << r.out << r.err;
	EXPECT_NE(vktest::read_file(out).find(want), std::string::npos) << "the movie's sound is not in what the device got\n"
	                                                                << log;
}

class IntroScreenshot : public vktest::x_server_suite<>
{
      protected:
	static constexpr unsigned FW = 320, FH = 200, FRAMES = 900;
	void SetUp() override
	{
		if (display().empty())
			VKTEST_MISSING() << "no Xvfb";
		vktest::sample_data_write(m_data.path(), vkgen::game::vk2);
		// An intro of a minute, so that it is still playing when the
		// keys come; Escape ends it.
		vkgen::mve_options o;
		o.audio = false;
		m_frames = vkgen::mve_sample_frames(FW, FH, FRAMES);
		m_movie = vkgen::mve_build(m_frames, vkgen::sample_palette(), o).file;
		vkgen::write_file(m_data / "intro-h.mvl", vkgen::mvl_build({{"intro.mve", m_movie}}));
	}
	vktest::temp_dir m_home, m_data;
	std::vector<vkgen::mve_frame> m_frames;
	vkgen::bytes m_movie;
};

// The frames of the scripted runs: by frame 30 the movie shows (its first
// frame waits for its palette), the keys come then, and a minute of movie
// would last some 900 frames more.
constexpr unsigned MOVIE_SHOWN = 30, AFTER_ESCAPE = 60;

// How much of the shown picture has the movie's unmoving part (below its band;
// the 320 x 200 frame doubled to 640 x 400 and centred, so that frame pixel
// (x, y) shows at (2x, 40 + 2y)) within a palette step, at every sampled
// point: the number of points that match.
unsigned still_points_shown(const vktest::rgb_picture &shown, const vkgen::mve_frame &still, unsigned fw, unsigned fh)
{
	const auto palette = vkgen::sample_palette();
	unsigned shows = 0;
	for (unsigned fy = 70; fy < fh; fy += 13)
		for (unsigned fx = 3; fx < fw; fx += 29)
		{
			const vkgen::rgb6 want = palette[still[fy * fw + fx]];
			const std::size_t at = (static_cast<std::size_t>(40 + 2 * fy) * shown.width + 2 * fx) * 3;
			if (at + 2 >= shown.rgb.size())
				continue;
			const int expected[3] = {want.r * 255 / 63, want.g * 255 / 63, want.b * 255 / 63};
			bool same = true;
			for (int k = 0; k < 3; ++k)
				same = same && std::abs(shown.rgb[at + k] - expected[k]) <= 4;
			shows += same;
		}
	return shows;
}

TEST_F(IntroScreenshot, TheScreenshotKeyWritesTheFrameAndEscapeSkipsTheMovie)
{
	vktest::run_options o;
	o.argv = {VK2_EXE, "-window", "-nosound", "-debug", "-safelog", "-norun", "-hogdir", m_data.path()};
	o.env = {{"VK2_SORVALE_HOME", m_home.path()}, {"SDL_AUDIODRIVER", "dummy"}, {"DISPLAY", display()}};
	o.unset_env = {"SORVALE_HOME"};
	// Print Screen while the movie plays, Escape a few frames later; the
	// title pictures then close on their time and -norun ends the program.
	vktest::script s;
	s.key(MOVIE_SHOWN, "print_screen").key(MOVIE_SHOWN + 5, "escape", 27).shot(AFTER_ESCAPE, m_data / "after.ppm");
	vktest::run_scripted(o, s, m_data / "run.script");
	const auto r = vktest::run_on_display(o);
	EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
	const std::string log = vktest::read_file(m_home / "gamelog.txt");
	const std::size_t movie = log.find("Playing movie <intro.mve>");
	ASSERT_NE(movie, std::string::npos) << log;
	EXPECT_NE(log.find("Showing logo screen...", movie), std::string::npos) << log;
	// Skipped well before its minute was over: a title picture shows.
	vktest::rgb_picture after;
	ASSERT_TRUE(vktest::read_ppm(m_data / "after.ppm", after)) << r.out << r.err;
	EXPECT_EQ(still_points_shown(after, m_frames[0], FW, FH), 0u) << "Escape did not end the movie";

	const std::string shot = m_home / "screenshots/scrn0000.tga";
	ASSERT_TRUE(vktest::file_exists(shot)) << r.out << r.err;
	const std::string tga = vktest::read_file(shot);
	const unsigned w = 640, h = 480;
	ASSERT_EQ(tga.size(), 18 + w * h * 3);
	const auto byte = [&](std::size_t i)
	{ return static_cast<uint8_t>(tga[i]); };
	// The screenshot as a picture from the top: the part below the moving
	// band is the same in every frame.
	vktest::rgb_picture taken;
	taken.width = w;
	taken.height = h;
	taken.rgb.resize(static_cast<std::size_t>(w) * h * 3);
	for (unsigned y = 0; y < h; ++y)
		for (unsigned x = 0; x < w; ++x)
			for (unsigned k = 0; k < 3; ++k)
				taken.rgb[(static_cast<std::size_t>(y) * w + x) * 3 + k] = byte(18 + (static_cast<std::size_t>(h - 1 - y) * w + x) * 3 + 2 - k);
	unsigned points = 0;
	for (unsigned fy = 70; fy < FH; fy += 13)
		for (unsigned fx = 3; fx < FW; fx += 29)
			++points;
	EXPECT_GT(points, 50u);
	EXPECT_EQ(still_points_shown(taken, m_frames[0], FW, FH), points) << "the screenshot is not the movie's frame";
	// Above and below the frame the screen is black.
	for (const unsigned sy : {0u, 20u, 39u, 441u})
	{
		const std::size_t at = (static_cast<std::size_t>(sy) * w + 320) * 3;
		EXPECT_EQ(taken.rgb[at] | taken.rgb[at + 1] | taken.rgb[at + 2], 0) << "row " << sy;
	}
}

// The subtitles of the movie's library show over the lower part of the
// frame while it plays, and nowhere else.
TEST_F(IntroScreenshot, SubtitlesShowOverTheLowerPartOfTheFrame)
{
	const std::string subtitles = "; all through the movie\n0 5000 A subtitle over the frame\n";
	vkgen::write_file(m_data / "intro-h.mvl", vkgen::mvl_build({{"intro.mve", m_movie}, {"intro.tex", vkgen::bytes(subtitles.begin(), subtitles.end())}}));
	vkgen::write_file(m_home / "vornask.cfg", std::string_view("MovieSubtitles=1\n"));
	vktest::run_options o;
	o.argv = {VK2_EXE, "-window", "-nosound", "-norun", "-hogdir", m_data.path()};
	o.env = {{"VK2_SORVALE_HOME", m_home.path()}, {"SDL_AUDIODRIVER", "dummy"}, {"DISPLAY", display()}};
	o.unset_env = {"SORVALE_HOME"};
	vktest::script s;
	s.shot(MOVIE_SHOWN, m_data / "subtitled.ppm").key(MOVIE_SHOWN + 1, "escape", 27);
	vktest::run_scripted(o, s, m_data / "run.script");
	const auto r = vktest::run_on_display(o);
	EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
	vktest::rgb_picture shown;
	ASSERT_TRUE(vktest::read_ppm(m_data / "subtitled.ppm", shown)) << r.out << r.err;
	ASSERT_EQ(shown.width, 640u);
	ASSERT_EQ(shown.height, 480u);

	// The rows of the screen where the frame's unmoving part (below its
	// band, doubled and centred: frame row y at screen row 40 + 2y) is not
	// as the frame has it.
	const auto palette = vkgen::sample_palette();
	const auto &still = m_frames[0];
	std::vector<unsigned> changed_rows;
	for (unsigned sy = 40 + 2 * 70; sy < 440; ++sy)
		for (unsigned sx = 0; sx < 640; ++sx)
		{
			const vkgen::rgb6 want = palette[still[(sy - 40) / 2 * FW + sx / 2]];
			const uint8_t *const got = &shown.rgb[(static_cast<std::size_t>(sy) * 640 + sx) * 3];
			if (std::abs(got[0] - want.r * 255 / 63) > 4 || std::abs(got[1] - want.g * 255 / 63) > 4 || std::abs(got[2] - want.b * 255 / 63) > 4)
			{
				changed_rows.push_back(sy);
				break;
			}
		}
	// The frame shows above the text, the text in the lower half of the
	// screen.
	ASSERT_FALSE(changed_rows.empty()) << "no subtitle showed over the frame";
	EXPECT_GE(changed_rows.front(), 240u);
	EXPECT_GE(changed_rows.size(), 4u);
}

} // namespace

namespace
{

// A new game of the built-in mission: its first level's movie plays from
// the movie library, then the level loads after its briefing.
using LevelMovieRun = vktest::game2_sample_suite;

TEST_F(LevelMovieRun, TheFirstLevelsMoviePlaysAsTheGameBegins)
{
	vktest::script s;
	const unsigned f = start_game(s, "alpha");
	const std::string log = run_and_quit(s, f + 20, {"-notitles", "-debug"});
	EXPECT_TRUE(vktest::lines_in_order(log, {"Playing movie <pla.mve>", "Loading level 1 from <level01.rl2>"}));
	EXPECT_EQ(log.find("Can't open movie"), std::string::npos) << log;
	EXPECT_EQ(log.find("Movie: "), std::string::npos) << "the movie played without a fault\n"
	                                                  << log;
}

} // namespace
