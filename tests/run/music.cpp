// The title song of the sample data is heard at start-up: the programs run
// their title sequence with SDL's disk audio driver, whose file must then
// hold sound.
#include "midi-data.h"
#include "process.h"
#include "sample-data.h"
#include "vkgen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace
{

using namespace std::chrono_literals;

// Loud frames of 16-bit stereo, left channel.
int loud_frames(const std::string &out)
{
	int loud = 0;
	for (std::size_t i = 0; i + 3 < out.size(); i += 4)
	{
		const int16_t v = static_cast<int16_t>(static_cast<uint8_t>(out[i]) | static_cast<uint8_t>(out[i + 1]) << 8);
		loud += v > 300 || v < -300;
	}
	return loud;
}

class TitleSong : public testing::TestWithParam<int>
{
      protected:
	static vktest::xvfb *display;
	static void SetUpTestSuite() { display = new vktest::xvfb; }
	static void TearDownTestSuite()
	{
		delete display;
		display = nullptr;
	}
};

vktest::xvfb *TitleSong::display;

TEST_P(TitleSong, IsHeardAtStartUp)
{
	const int game = GetParam();
	if (display->display().empty())
		VKTEST_MISSING() << "no Xvfb";
	const std::string font = vktest::midi_synthesiser_file(false);
	if (font.empty())
		VKTEST_MISSING() << "no General MIDI SoundFont for the synthesiser";
	vktest::temp_dir data, home;
	vktest::sample_data_write(data.path(), game == 1 ? vkgen::game::vk1 : vkgen::game::vk2);
	const std::string out = home / "out.raw";
	vktest::run_options o;
	// The title pictures show (without the intro movie's own sound), then
	// -norun ends the program.
	o.argv = {game == 1 ? VK1_EXE : VK2_EXE, "-window", "-norun", "-hogdir", data.path()};
	if (game == 2)
		o.argv.push_back("-nomovies");
	o.env = {{game == 1 ? "VK1_SORVALE_HOME" : "VK2_SORVALE_HOME", home.path()},
	         {"SDL_AUDIODRIVER", "disk"},
	         {"SDL_DISKAUDIOFILE", out},
	         {"SDL_DISKAUDIODELAY", "5"},
	         {"SDL_SOUNDFONTS", font},
	         {"DISPLAY", display->display()}};
	o.unset_env = {"SORVALE_HOME"};
	auto r = vktest::run_program(o);
	for (int attempt = 1; attempt < 5 && r.out.find("Couldn't open X11 display") != std::string::npos; ++attempt)
	{
		std::this_thread::sleep_for(200ms);
		r = vktest::run_program(o);
	}
	EXPECT_EQ(r.term_signal, 0) << r.out << r.err;
	EXPECT_FALSE(r.timed_out);
	EXPECT_EQ(r.out.find("could not be loaded"), std::string::npos) << r.out;
	ASSERT_TRUE(vktest::file_exists(out)) << r.out << r.err;
	// A second of the song is enough to tell it from silence.
	EXPECT_GT(loud_frames(vktest::read_file(out)), 44100) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Games, TitleSong, testing::Values(2, 1));

} // namespace
