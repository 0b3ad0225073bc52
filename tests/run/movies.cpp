// The intro movie at start-up: game 2 plays it from its movie library in a
// window of its own before the title pictures (in place of the logo
// pictures), Escape skips it, -nomovies leaves it out; the screenshot key
// taken while it plays writes the frame as the screen shows it.
#include "gen-mve.h"
#include "gen-palette.h"
#include "process.h"
#include "vkgen.h"
#include "x-keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

using namespace std::chrono_literals;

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
		vkgen::sample_write(m_data.path(), vkgen::game::vk2);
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
		vkgen::sample_write(m_data.path(), vkgen::game::vk2);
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
		vkgen::sample_write(m_data.path(), vkgen::game::vk2);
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

TEST_F(IntroScreenshot, TheScreenshotKeyWritesTheFrameAndEscapeSkipsTheMovie)
{
	vktest::x_keys keys(display());
	vktest::run_options o;
	o.argv = {VK2_EXE, "-window", "-nosound", "-debug", "-safelog", "-norun", "-hogdir", m_data.path()};
	o.env = {{"VK2_SORVALE_HOME", m_home.path()}, {"SDL_AUDIODRIVER", "dummy"}, {"DISPLAY", display()}};
	o.unset_env = {"SORVALE_HOME"};
	std::string error;
	const auto program = vktest::start_with_window(o, keys, 60s, error);
	ASSERT_TRUE(program) << error;

	// The first frame waits for its palette; once the screen shows
	// something the movie is playing.
	vktest::screen_picture shown;
	const auto lit = [&]
	{
		return keys.capture(shown) && std::any_of(shown.rgb.begin(), shown.rgb.end(), [](uint8_t c)
		                                          { return c != 0; });
	};
	ASSERT_TRUE(vktest::wait_until(lit, 60s)) << "no movie frame showed";
	ASSERT_TRUE(keys.tap("Print"));
	const std::string shot = m_home / "screenshots/scrn0000.tga";
	EXPECT_TRUE(vktest::wait_until([&]
	                               { return vktest::file_exists(shot); },
	                               30s));
	ASSERT_TRUE(keys.tap("Escape"));
	const std::string log_path = m_home / "gamelog.txt";
	EXPECT_TRUE(vktest::wait_until([&]
	                               { return vktest::read_file(log_path).find("Showing logo screen...") != std::string::npos; },
	                               30s))
	    << "Escape did not end the movie";
	const auto closed = [&]
	{
		keys.tap("space");
		return !program->running();
	};
	EXPECT_TRUE(vktest::wait_until(closed, 60s)) << "the title pictures did not close on a key";
	const auto r = program->wait(60s);
	EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
	// Skipped well before its minute was over.
	const std::string log = vktest::read_file(log_path);
	EXPECT_NE(log.find("Playing movie <intro.mve>"), std::string::npos) << log;

	const std::string tga = vktest::read_file(shot);
	const unsigned w = 640, h = 480;
	ASSERT_EQ(tga.size(), 18 + w * h * 3);
	const auto byte = [&](std::size_t i)
	{ return static_cast<uint8_t>(tga[i]); };
	// The 320 x 200 frame is doubled to 640 x 400 and centred: frame pixel
	// (x, y) shows at (2x, 40 + 2y). The part below the moving band is the
	// same in every frame.
	const auto palette = vkgen::sample_palette();
	const auto &still = m_frames[0];
	unsigned checked = 0;
	for (unsigned fy = 70; fy < FH; fy += 13)
		for (unsigned fx = 3; fx < FW; fx += 29)
		{
			const vkgen::rgb6 want = palette[still[fy * FW + fx]];
			const unsigned sx = 2 * fx, sy = 40 + 2 * fy;
			const std::size_t at = 18 + (static_cast<std::size_t>(h - 1 - sy) * w + sx) * 3;
			const int got[3] = {byte(at + 2), byte(at + 1), byte(at)};
			const int expected[3] = {want.r * 255 / 63, want.g * 255 / 63, want.b * 255 / 63};
			for (int k = 0; k < 3; ++k)
				EXPECT_LE(std::abs(got[k] - expected[k]), 4)
				    << "frame pixel (" << fx << ", " << fy << ") component "
				    << "rgb"[k] << ": " << got[k] << ", want " << expected[k];
			++checked;
		}
	EXPECT_GT(checked, 50u);
	// Above and below the frame the screen is black.
	for (const unsigned sy : {0u, 20u, 39u, 441u})
	{
		const std::size_t at = 18 + (static_cast<std::size_t>(h - 1 - sy) * w + 320) * 3;
		EXPECT_EQ(byte(at) | byte(at + 1) | byte(at + 2), 0) << "row " << sy;
	}
}

// The subtitles of the movie's library show over the lower part of the
// frame while it plays, and nowhere else.
TEST_F(IntroScreenshot, SubtitlesShowOverTheLowerPartOfTheFrame)
{
	const std::string subtitles = "; all through the movie\n0 5000 A subtitle over the frame\n";
	vkgen::write_file(m_data / "intro-h.mvl", vkgen::mvl_build({{"intro.mve", m_movie}, {"intro.tex", vkgen::bytes(subtitles.begin(), subtitles.end())}}));
	vkgen::write_file(m_home / "vornask.cfg", std::string_view("MovieSubtitles=1\n"));
	vktest::x_keys keys(display());
	vktest::run_options o;
	o.argv = {VK2_EXE, "-window", "-nosound", "-norun", "-hogdir", m_data.path()};
	o.env = {{"VK2_SORVALE_HOME", m_home.path()}, {"SDL_AUDIODRIVER", "dummy"}, {"DISPLAY", display()}};
	o.unset_env = {"SORVALE_HOME"};
	std::string error;
	const auto program = vktest::start_with_window(o, keys, 60s, error);
	ASSERT_TRUE(program) << error;

	// The rows of the screen where the frame's unmoving part (below its
	// band, doubled and centred: frame row y at screen row 40 + 2y) is not
	// as the frame has it.
	const auto palette = vkgen::sample_palette();
	const auto &still = m_frames[0];
	vktest::screen_picture shown;
	std::vector<unsigned> changed_rows;
	const auto subtitled = [&]
	{
		if (!keys.capture(shown) || shown.width != 640 || shown.height != 480)
			return false;
		changed_rows.clear();
		for (unsigned sy = 40 + 2 * 70; sy < 440; ++sy)
			for (unsigned sx = 0; sx < 640; ++sx)
			{
				const vkgen::rgb6 want = palette[still[(sy - 40) / 2 * FW + sx / 2]];
				const uint8_t *const got = shown.pixel(sx, sy);
				if (std::abs(got[0] - want.r * 255 / 63) > 4 || std::abs(got[1] - want.g * 255 / 63) > 4 || std::abs(got[2] - want.b * 255 / 63) > 4)
				{
					changed_rows.push_back(sy);
					break;
				}
			}
		// The frame shows above the text, the text in the lower half of
		// the screen.
		return !changed_rows.empty() && changed_rows.front() >= 240;
	};
	ASSERT_TRUE(vktest::wait_until(subtitled, 60s)) << "no subtitle showed over the frame";
	EXPECT_GE(changed_rows.size(), 4u);
	ASSERT_TRUE(keys.tap("Escape"));
	const auto closed = [&]
	{
		keys.tap("space");
		return !program->running();
	};
	EXPECT_TRUE(vktest::wait_until(closed, 60s)) << "the title pictures did not close on a key";
	const auto r = program->wait(60s);
	EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
}

} // namespace
