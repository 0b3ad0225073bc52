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
#include <limits>
#include <sstream>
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
	// From the main menu at frame f: the demo list and its first demo,
	// from the first choice of each whichever was chosen before.
	static unsigned play_first_demo(vktest::script &s, unsigned f)
	{
		s.key(f, "home");
		for (int i = 0; i < 5; ++i)
			s.key(f + 5 + 5 * static_cast<unsigned>(i), "down");
		s.key(f + 30, "return", 13);
		s.key(f + 45, "home");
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

// The lines of the log that start with `what`, between the first
// `from` and the `to` after it, in their order.
std::vector<std::string> lines_between(const std::string &log, const std::string &from, const std::string &to, const std::string &what)
{
	std::vector<std::string> out;
	const std::size_t begin = log.find(from);
	if (begin == std::string::npos)
		return out;
	const std::size_t end = log.find(to, begin);
	std::istringstream in(log.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
	for (std::string line; std::getline(in, line);)
	{
		// Each line starts with the time of day, "hh:mm:ss ".
		const std::size_t text = line.find(' ');
		if (text != std::string::npos && line.compare(text + 1, what.size(), what) == 0)
			out.push_back(line.substr(text + 1));
	}
	return out;
}

// The live view nearest to a playback picture: the least number of
// pixels differing by more than a few levels among the candidates.
std::size_t nearest_difference(const vktest::rgb_picture &p, const std::vector<vktest::rgb_picture> &candidates)
{
	std::size_t best = std::numeric_limits<std::size_t>::max();
	for (const auto &c : candidates)
		best = std::min(best, vktest::pixels_differing(p, c, 24));
	return best;
}

// Level 1 recorded with the record key from its start while the ship
// turns to the blastable wall on its right and shoots it down (the
// fleeing robot behind it opens the door of its room), turns back and
// creeps up the corridor firing: its shots destroy the robots ahead, and
// it takes the shield on the way. The demo, named at the prompt, is then
// played twice from the demo list. Each playback logs the sounds the
// recording started and the score changes it made, in the same order;
// its pictures at the recorded times agree with the live views of the
// recording within a tolerance, and the second playback's are the
// first's.
TEST_P(DemoRun, APlaybackShowsWhatTheRecordingSaw)
{
	vktest::script s;
	const unsigned f = start_game(s, "alpha") + 40;
	s.key(f, "f5");
	s.down(f + 40, "right").up(f + 61, "right");
	s.down(f + 150, "left_ctrl").up(f + 235, "left_ctrl");
	const unsigned t = f + 300;
	s.down(t, "left").up(t + 21, "left");
	s.down(t + 40, "left_ctrl").down(t + 50, "a").up(t + 340, "a").up(t + 540, "left_ctrl");
	// The views compared, as frames after the record key: turned to the
	// wall, turned back, creeping up the corridor (away from the flash of
	// the shield taken, whose fade the recorded frames sample coarsely).
	const std::vector<unsigned> at = {100, 330, 700};
	// Live frames either side of each: frames are recorded at most 20
	// times a second, and the playback blends toward the next.
	constexpr unsigned near = 10;
	for (const unsigned a : at)
		for (unsigned k = a - near; k <= a + near; ++k)
			s.shot(f + k, m_data / ("live-" + std::to_string(k) + ".ppm"));
	unsigned g = t + 580;
	s.key(g, "f5");
	g += 20;
	for (const char ch : std::string("flight"))
		s.key(g++, std::string(1, ch), static_cast<unsigned char>(ch));
	s.key(g + 10, "return", 13);
	s.key(g + 40, "escape", 27).key(g + 60, "return", 13);
	// Twice: the demo list's first demo, played to its end, after which
	// the list is back; the playback starts with the frame after the
	// Return that chooses the demo.
	unsigned p = g + 100;
	for (int run = 0; run < 2; ++run)
	{
		unsigned chosen = p + 5;
		if (run == 0)
			chosen = play_first_demo(s, p) - 10;
		else
			s.key(p, "home").key(chosen, "return", 13);
		// Both playbacks start at one point of the clock, so that their
		// frames take the same times.
		s.align(chosen - 2, 1000);
		if (run == 0)
			for (const unsigned a : at)
				s.shot(chosen + 1 + a, m_data / ("play-" + std::to_string(a) + ".ppm"));
		for (unsigned a = 5; a < g - f; a += 30)
			s.shot(chosen + 1 + a, m_data / ("again" + std::to_string(run) + "-" + std::to_string(a) + ".ppm"));
		p = chosen + (g - f) + 100;
	}
	const std::string log = run_and_quit(s, p, debug_words());
	ASSERT_TRUE(std::filesystem::exists(m_home / "demos/flight.dem")) << log;
	EXPECT_EQ(log.find("Bad demo"), std::string::npos) << log;
	// What the recording saw.
	const auto recorded = lines_between(log, "Demo recording starts", "Demo recording stops", "");
	const auto seen = [&](const std::string &what)
	{
		return std::any_of(recorded.begin(), recorded.end(), [&](const std::string &l)
		                   { return l.compare(0, what.size(), what) == 0; });
	};
	EXPECT_TRUE(seen("Door opens on side")) << log;
	EXPECT_TRUE(seen("Shield boosted to")) << log;
	const auto exploded = std::count_if(recorded.begin(), recorded.end(), [](const std::string &l)
	                                    { return l.find(" explodes") != std::string::npos; });
	EXPECT_GE(exploded, 1) << log;
	const auto sounds = lines_between(log, "Demo recording starts", "Demo recording stops", "Sound ");
	const auto scores = lines_between(log, "Demo recording starts", "Demo recording stops", "Score ");
	EXPECT_GE(sounds.size(), 10u) << log;
	EXPECT_FALSE(scores.empty()) << log;
	// Each playback, from its start to its end.
	std::size_t from = 0;
	for (int run = 0; run < 2; ++run)
	{
		const std::size_t begin = log.find("Playing demo flight.dem", from);
		ASSERT_NE(begin, std::string::npos) << run << log;
		const std::size_t end = log.find("Demo playback stops", begin);
		ASSERT_NE(end, std::string::npos) << run << log;
		const std::string played = log.substr(begin, end - begin);
		EXPECT_EQ(lines_between(played, "Playing demo", "\n\n\n", "Sound "), sounds) << run;
		EXPECT_EQ(lines_between(played, "Playing demo", "\n\n\n", "Score "), scores) << run;
		from = end + 1;
	}
	for (const unsigned a : at)
	{
		std::vector<vktest::rgb_picture> live;
		for (unsigned k = a - near; k <= a + near; ++k)
		{
			vktest::rgb_picture pic;
			ASSERT_TRUE(vktest::read_ppm(m_data / ("live-" + std::to_string(k) + ".ppm"), pic)) << k;
			live.push_back(std::move(pic));
		}
		vktest::rgb_picture first;
		ASSERT_TRUE(vktest::read_ppm(m_data / ("play-" + std::to_string(a) + ".ppm"), first)) << a;
		// A share of the picture may differ: blended positions and
		// lights, explosions' frames; another view differs nearly whole.
		EXPECT_LT(nearest_difference(first, live), first.width * first.height / 4) << "frame " << a;
	}
	// The second playback shows the first's pictures exactly, the flash of
	// the shield taken and its fade too: nothing the first left behind
	// changes it.
	for (unsigned a = 5; a < g - f; a += 30)
	{
		vktest::rgb_picture first, second;
		ASSERT_TRUE(vktest::read_ppm(m_data / ("again0-" + std::to_string(a) + ".ppm"), first)) << a;
		ASSERT_TRUE(vktest::read_ppm(m_data / ("again1-" + std::to_string(a) + ".ppm"), second)) << a;
		EXPECT_EQ(vktest::pixels_differing(first, second, 0), 0u) << "frame " << a;
	}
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
	EXPECT_TRUE(vktest::lines_in_order(log, {"Playing demo ", "Demo playback stops", "Playing demo ", "Demo playback stops"}));
	// Game 1's sample has its older demo as well; either may come.
	const auto played = lines_between(log, "", "\n\n\n", "Playing demo ");
	for (const std::string &p : played)
		EXPECT_TRUE(p == "Playing demo sample.dem" || (GetParam().game == vkgen::game::vk1 && p == "Playing demo version5.dem")) << p;
	EXPECT_EQ(log.find("Bad demo"), std::string::npos) << log;
}

// Game 1's sample holds a demo of the older version-5 layout as well
// (second in the demo list): it plays on the loaded mission, its first
// frame's HUD message shows and the ship flies on until the demo ends.
TEST_P(DemoRun, Game1PlaysTheOlderLayout)
{
	if (GetParam().game != vkgen::game::vk1)
		GTEST_SKIP() << "the version-5 layout is game 1's";
	vktest::script s;
	const unsigned f = play_first_demo(s, vktest::new_pilot(s, 30, "alpha") + 30) - 10;
	s.key(f - 5, "down").key(f, "return", 13);
	s.shot(f + 5, m_data / "start.ppm").shot(f + 40, m_data / "later.ppm");
	const std::string log = run_and_quit(s, f + 200, debug_words());
	EXPECT_EQ(log.find("Bad demo"), std::string::npos) << log;
	EXPECT_TRUE(vktest::lines_in_order(log, {"Playing demo version5.dem", "Version five", "Demo playback stops"})) << log;
	vktest::rgb_picture start, later;
	ASSERT_TRUE(vktest::read_ppm(m_data / "start.ppm", start));
	ASSERT_TRUE(vktest::read_ppm(m_data / "later.ppm", later));
	EXPECT_GT(vktest::pixels_differing(start, later, 8), 640u * 480u / 50);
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
