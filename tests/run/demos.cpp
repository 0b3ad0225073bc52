// Scripted runs of demos on the sample mission, in both programs: level 1
// recorded with the record key while the ship flies and fires and a cheat
// shows its HUD message, the recording named at the prompt, then played
// back from the main menu's demo list: the playback shows the recorded
// message again, and the demo keys pause, jump to the beginning and the
// end and step back without leaving the playback before Escape does.
#include "sample-run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

struct demo_case : vktest::sample_program
{
	std::string code, message; // a cheat typed while recording, and its message
};

class DemoRun : public vktest::sample_run_suite<demo_case>
{
      protected:
	// Records level 1 from a new game: answers the frame at which the
	// main menu is back after the recording was named "flight".
	unsigned record_flight(vktest::script &s) const
	{
		const auto &c = GetParam();
		unsigned f = start_game(s, "alpha") + 40;
		s.key(f, "f5");
		f += 10;
		for (const char ch : c.code)
			s.key(f++, std::string(1, ch), static_cast<unsigned char>(ch));
		s.down(f + 5, "a").down(f + 10, "left_ctrl").down(f + 20, "left");
		s.up(f + 35, "left").up(f + 50, "left_ctrl").up(f + 70, "a");
		f += 90;
		// The record key stops the recording and asks for its name.
		s.key(f, "f5");
		f += 20;
		for (const char ch : std::string("flight"))
			s.key(f++, std::string(1, ch), static_cast<unsigned char>(ch));
		s.key(f + 10, "return", 13);
		// The game menu's first choice leaves the game.
		s.key(f + 40, "escape", 27).key(f + 60, "return", 13);
		return f + 100;
	}
	// From the main menu at frame f: the demo list and its first demo.
	static unsigned play_first_demo(vktest::script &s, unsigned f)
	{
		for (int i = 0; i < 5; ++i)
			s.key(f + 5 * static_cast<unsigned>(i), "down");
		s.key(f + 30, "return", 13);
		s.key(f + 50, "return", 13);
		return f + 60;
	}
};

std::size_t count_of(const std::string &log, const std::string &what)
{
	std::size_t n = 0;
	for (std::size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
		++n;
	return n;
}

TEST_P(DemoRun, RecordsALevelAndPlaysItBackFromTheDemoList)
{
	const auto &c = GetParam();
	vktest::script s;
	unsigned f = record_flight(s);
	f = play_first_demo(s, f);
	const std::string log = run_and_quit(s, f + 300, debug_words());
	EXPECT_TRUE(std::filesystem::exists(m_home / "demos/flight.dem")) << log;
	EXPECT_FALSE(std::filesystem::exists(m_home / "demos/tmpdemo.dem"));
	// The message shown while recording shows again in the playback.
	EXPECT_EQ(count_of(log, c.message), 2u) << log;
	EXPECT_EQ(log.find("Bad demo"), std::string::npos) << log;
	EXPECT_TRUE(vktest::lines_in_order(log, {"Playing demo flight.dem", c.message, "Demo playback stops"}));
}

TEST_P(DemoRun, TheDemoKeysSeekAndStepInAPlayback)
{
	vktest::script s;
	unsigned f = record_flight(s);
	f = play_first_demo(s, f);
	// Pause, jump to the end, step back, jump to the beginning, step
	// forward, play on, fast forward to the end: still playing until
	// Escape leaves the playback for the demo list.
	s.key(f + 30, "down").key(f + 40, "right", 0);
	s.down(f + 50, "left_ctrl").key(f + 55, "right").up(f + 60, "left_ctrl");
	s.shot(f + 65, m_data / "end.ppm");
	s.key(f + 70, "left");
	s.down(f + 80, "left_ctrl").key(f + 85, "left").up(f + 90, "left_ctrl");
	s.shot(f + 95, m_data / "beginning.ppm");
	s.key(f + 100, "right").key(f + 110, "up");
	s.down(f + 120, "left_shift").down(f + 125, "right").up(f + 180, "right").up(f + 185, "left_shift");
	s.key(f + 200, "escape", 27);
	const std::string log = run_and_quit(s, f + 260, debug_words());
	EXPECT_EQ(log.find("Bad demo"), std::string::npos) << log;
	// One playback, left by Escape only.
	EXPECT_EQ(count_of(log, "Demo playback stops"), 1u) << log;
	vktest::rgb_picture end, beginning;
	ASSERT_TRUE(vktest::read_ppm(m_data / "end.ppm", end));
	ASSERT_TRUE(vktest::read_ppm(m_data / "beginning.ppm", beginning));
	// The ship flew: the last frame's view is not the first's.
	EXPECT_GT(vktest::pixels_differing(end, beginning, 8), 640u * 480u / 50);
	EXPECT_TRUE(std::filesystem::exists(m_home / "demos/flight.dem")) << log;
}

// With -autodemo the main menu plays the sample's demo, and again when it
// ends; Escape during a playback asks whether to leave the demo mode.
TEST_P(DemoRun, TheMainMenuPlaysTheSampleDemo)
{
	vktest::script s;
	const unsigned f = vktest::new_pilot(s, 30, "alpha");
	auto words = debug_words();
	words.push_back("-autodemo");
	s.key(f + 400, "escape", 27).key(f + 420, "return", 13);
	const std::string log = run_and_quit(s, f + 480, words);
	EXPECT_TRUE(vktest::lines_in_order(log, {"Playing demo sample.dem", "Demo playback stops", "Playing demo sample.dem", "Demo playback stops"}));
	EXPECT_EQ(log.find("Bad demo"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Programs, DemoRun, testing::ValuesIn(std::vector<demo_case>{
                                                {vktest::game2_sample(), "gronpecu", "Rapid fire ON!"},
                                                {vktest::game1_sample(), "plinkorattuvmkwedul", "Rapid fire ON!"},
                                            }),
                         vktest::sample_case_name());

} // namespace
