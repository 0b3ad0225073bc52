// Scripted runs of demos on the sample mission, in both programs: level 1
// recorded with the record key while the ship flies and fires and a cheat
// shows its HUD message, the recording named at the prompt, then played
// back from the main menu's demo list: the playback shows the recorded
// message again, and the demo keys pause, jump to the beginning and the
// end and step back without leaving the playback before Escape does.
#include "sample-run.h"

#include "gen-demo.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Damaged and foreign demos, each chosen from the demo list: each is
// refused (the header) or stops with the bad-read message (a frame),
// and the list takes the next; a HUD message longer than playback holds
// is cut and the demo plays on.
TEST_P(DemoRun, BadDemosAreRefusedCleanly)
{
	const auto &c = GetParam();
	const bool g2 = c.game == vkgen::game::vk2;
	const vkgen::bytes good = vkgen::demo_file(c.game);
	struct bad
	{
		const char *name;
		vkgen::bytes bytes;
		bool plays; // the header is taken and frames are read
	};
	std::vector<bad> cases;
	cases.push_back({"a-short.dem", vkgen::bytes(good.begin(), good.begin() + 10), false});
	vkgen::bytes foreign = good;
	foreign[2] = 1;
	cases.push_back({"b-foreign.dem", foreign, false});
	vkgen::bytes old = good;
	old[1] = static_cast<uint8_t>(old[1] - 1);
	cases.push_back({"c-old.dem", old, false});
	vkgen::bytes mission = good;
	const std::string name = g2 ? "vn2" : "vornask";
	const auto at = std::search(mission.begin(), mission.end(), name.begin(), name.end());
	ASSERT_NE(at, mission.end());
	*at = 'q';
	cases.push_back({"d-mission.dem", mission, false});
	// The first viewer record's segment, far outside the level.
	vkgen::bytes segment = good;
	const std::vector<uint8_t> viewer = g2 ? std::vector<uint8_t>{3, 0, 1, 4, 0, 0, 1, 0} : std::vector<uint8_t>{3, 1, 4, 0, 0, 1, 0};
	const auto v = std::search(segment.begin(), segment.end(), viewer.begin(), viewer.end());
	ASSERT_NE(v, segment.end());
	const std::size_t seg = static_cast<std::size_t>(v - segment.begin()) + viewer.size() + 9 + 6;
	segment[seg] = 0x0f;
	segment[seg + 1] = 0x27;
	cases.push_back({"e-segment.dem", segment, true});
	// Cut inside the third frame.
	cases.push_back({"f-cut.dem", vkgen::bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(seg + 200)), true});
	vkgen::demo_flight longer;
	longer.hud = std::string(100, 'h');
	longer.frames = 4;
	cases.push_back({"g-long.dem", vkgen::demo_file(c.game, longer), true});
	// One run each, the demo first in the list (before the sample's).
	for (const bad &b : cases)
	{
		const std::string name = b.name;
		std::filesystem::remove_all(m_home.path());
		std::filesystem::create_directories(m_home / "demos");
		vkgen::write_file(m_home / ("demos/" + name), b.bytes);
		vktest::script s;
		const unsigned f = play_first_demo(s, vktest::new_pilot(s, 30, "alpha") + 30);
		s.key(f + 40, "return", 13).key(f + 80, "return", 13);
		const std::string log = run_and_quit(s, f + 200, debug_words());
		if (name == "g-long.dem")
			EXPECT_TRUE(vktest::lines_in_order(log, {"Playing demo " + name, std::string(59, 'h') + "\n", "Demo playback stops"}));
		else if (b.plays)
			EXPECT_TRUE(vktest::lines_in_order(log, {"Playing demo " + name, "Bad demo", "Demo playback stops"})) << name;
		else
			EXPECT_NE(log.find("Cannot play demo " + name), std::string::npos) << name << log;
		EXPECT_EQ(log.find("Playing demo sample.dem"), std::string::npos) << name << log;
	}
}

INSTANTIATE_TEST_SUITE_P(Programs, DemoRun, testing::ValuesIn(std::vector<demo_case>{
                                                {vktest::game2_sample(), "gronpecu", "Rapid fire ON!"},
                                                {vktest::game1_sample(), "plinkorattuvmkwedul", "Rapid fire ON!"},
                                            }),
                         vktest::sample_case_name());

} // namespace
