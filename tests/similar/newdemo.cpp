// What the recorder and the player work out on their own: the name a
// -record-demo-format template gives, and playback's blend of an object
// between two recorded frames; the events of other players that a
// recording of a network game writes; and what a recording cut short by
// a failed write keeps.
#include "newdemo.h"

#include "cargs.h"
#include "frametime.h"
#include "gametime.h"
#include "physfs-fixture.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

using namespace vks;
using vkc::fix;

namespace
{

struct template_case
{
	std::string tmpl;
	bool clock; // whether the UTC time can be read
	std::string name;
	bool complete;
};

std::ostream &operator<<(std::ostream &o, const template_case &c)
{
	if (c.tmpl.size() > 40)
		o << '"' << c.tmpl.substr(0, 4) << "..." << c.tmpl.substr(c.tmpl.size() - 4) << "\" (" << c.tmpl.size() << " characters)";
	else
		o << '"' << c.tmpl << '"';
	return o << (c.clock ? "" : " without a clock");
}

class DemoNameTemplate : public testing::TestWithParam<template_case>
{
};

TEST_P(DemoNameTemplate, Expands)
{
	const auto &c = GetParam();
	std::tm t{};
	t.tm_year = 2026 - 1900;
	t.tm_mon = 11;
	t.tm_mday = 28;
	t.tm_hour = 1;
	t.tm_min = 2;
	t.tm_sec = 3;
	t.tm_wday = 1;
	t.tm_yday = 361;
	std::string name = "left over";
	EXPECT_EQ(newdemo_expand_name_template(c.tmpl, c.clock ? &t : nullptr, "alpha", "vn2", name), c.complete) << c;
	EXPECT_TRUE(name == c.name) << c << " gives \"" << name.substr(0, 40) << "\" (" << name.size() << " characters)";
}

INSTANTIATE_TEST_SUITE_P(Cases, DemoNameTemplate, testing::ValuesIn(std::vector<template_case>{
                                                      {"flight", true, "flight", true},
                                                      {".", true, "20261228.010203-alpha-vn2", true},
                                                      {"$p on $m", true, "alpha on vn2", true},
                                                      {"%H%M-%Ey-%Od", true, "0102-26-28", true},
                                                      {"%Y-x", false, "Y-x", true},
                                                      // Stopped: another "$" conversion, a "%" or "$" at the end.
                                                      {"a$xb", true, "a", false},
                                                      {"ab%", true, "ab", false},
                                                      {"ab$", true, "ab", false},
                                                      // At most 4094 characters.
                                                      {std::string(4094, 'n'), true, std::string(4094, 'n'), true},
                                                      {std::string(5000, 'n'), true, std::string(4094, 'n'), false},
                                                      {std::string(4090, 'n') + "$p", true, std::string(4090, 'n') + "alph", true},
                                                  }));

struct blend_case
{
	uint8_t render_type;
	fix factor;
	bool turns; // the orientation blends too
};

std::ostream &operator<<(std::ostream &o, const blend_case &c)
{
	return o << "render type " << int{c.render_type} << " factor " << c.factor;
}

class DemoBlend : public testing::TestWithParam<blend_case>
{
};

// From the origin facing z to (40, -20, 8) facing x, turned a quarter
// about the up vector.
TEST_P(DemoBlend, MovesAndTurnsPartWay)
{
	const auto &c = GetParam();
	object from{}, to{};
	from.render_type = to.render_type = c.render_type;
	from.orient = {{F1_0, 0, 0}, {0, F1_0, 0}, {0, 0, F1_0}};
	to.orient = {{0, 0, -F1_0}, {0, F1_0, 0}, {F1_0, 0, 0}};
	to.pos = {40 * F1_0, -20 * F1_0, 8 * F1_0};
	newdemo_blend_object(from, to, c.factor);
	const auto part = [&](fix v)
	{ return static_cast<fix>(static_cast<int64_t>(v) * c.factor >> 16); };
	EXPECT_EQ(from.pos.x, part(to.pos.x)) << c;
	EXPECT_EQ(from.pos.y, part(to.pos.y)) << c;
	EXPECT_EQ(from.pos.z, part(to.pos.z)) << c;
	// The forward vector leans toward x by the factor's share of the
	// quarter turn (within the quick normalisation's error).
	const double lean = std::atan2(from.orient.fvec.x / 65536.0, from.orient.fvec.z / 65536.0);
	const double want = c.turns ? std::atan2(c.factor / 65536.0, 1 - c.factor / 65536.0) : 0;
	EXPECT_NEAR(lean, want, 0.03) << c;
	EXPECT_NEAR(from.orient.uvec.y / 65536.0, 1.0, 0.03) << c;
	if (!c.turns)
	{
		EXPECT_EQ(from.orient.fvec.z, F1_0) << c;
	}
}

INSTANTIATE_TEST_SUITE_P(Cases, DemoBlend, testing::ValuesIn(std::vector<blend_case>{
                                               {RT_POLYOBJ, 0, true},
                                               {RT_POLYOBJ, F1_0 / 4, true},
                                               {RT_POLYOBJ, F1_0 / 2, true},
                                               {RT_POLYOBJ, F1_0, true},
                                               {RT_MORPH, F1_0 / 2, true},
                                               {RT_NONE, F1_0 / 2, true},
                                               // Powerups, lasers and fireballs keep their orientation.
                                               {RT_POWERUP, F1_0 / 2, false},
                                               {RT_LASER, F1_0 / 2, false},
                                               {RT_FIREBALL, F1_0 * 3 / 4, false},
                                           }));

// A recording started on an empty level and named by a template.
class DemoRecorder : public vktest::physfs_test
{
      protected:
	std::array<player, 8> m_players;
	object m_viewer{};
	void SetUp() override
	{
		physfs_test::SetUp();
		std::copy_n(Players.begin(), m_players.size(), m_players.begin());
		// The viewer records its segment: object 0 is put in segment 0,
		// whatever an earlier test left there.
		m_viewer = *Objects.data();
		Objects.data()->segnum = 0;
		ConsoleObject = Objects.data();
	}
	void TearDown() override
	{
		if (Newdemo_state == ND_STATE_RECORDING)
			stop();
		std::copy_n(m_players.begin(), m_players.size(), Players.begin());
		*Objects.data() = m_viewer;
		ConsoleObject = nullptr;
		physfs_test::TearDown();
	}
	void stop()
	{
		CGameArg.SysRecordDemoNameTemplate = "multi";
		newdemo_stop_recording();
		CGameArg.SysRecordDemoNameTemplate.clear();
	}
};

struct multi_case
{
	const char *what;
	void (*record)();
	std::vector<uint8_t> bytes;
};

std::ostream &operator<<(std::ostream &o, const multi_case &c)
{
	return o << c.what;
}

class DemoMultiEvents : public DemoRecorder, public testing::WithParamInterface<multi_case>
{
};

TEST_P(DemoMultiEvents, AreWrittenInTheRecording)
{
	const auto &c = GetParam();
	std::snprintf(Players[5].callsign.data(), Players[5].callsign.size(), "%s", "old");
	Players[5].net_killed_total = 2;
	Players[5].net_kills_total = 7;
	Players[1].score = 200;
	newdemo_start_recording();
	ASSERT_EQ(Newdemo_state, ND_STATE_RECORDING);
	c.record();
	stop();
	const std::string file = vktest::read_file(dir() + "/demos/multi.dem");
	ASSERT_FALSE(file.empty());
	const std::string want(c.bytes.begin(), c.bytes.end());
	EXPECT_NE(file.find(want), std::string::npos) << c;
}

INSTANTIATE_TEST_SUITE_P(Cases, DemoMultiEvents, testing::ValuesIn(std::vector<multi_case>{
                                                     {"cloak", []
                                                      { newdemo_record_multi_cloak(2); },
                                                      {DEMO_EV_MULTI_CLOAK, 2}},
                                                     {"decloak", []
                                                      { newdemo_record_multi_decloak(2); },
                                                      {DEMO_EV_MULTI_DECLOAK, 2}},
                                                     {"death", []
                                                      { newdemo_record_multi_death(3); },
                                                      {DEMO_EV_MULTI_DEATH, 3}},
                                                     {"kill", []
                                                      { newdemo_record_multi_kill(3, -1); },
                                                      {DEMO_EV_MULTI_KILL, 3, 0xff}},
                                                     {"new player", []
                                                      { newdemo_record_multi_connect(5, 1, "new"); },
                                                      {DEMO_EV_MULTI_CONNECT, 5, 1, 4, 'n', 'e', 'w', 0}},
                                                     {"player back", []
                                                      { newdemo_record_multi_connect(5, 0, "new"); },
                                                      {DEMO_EV_MULTI_CONNECT, 5, 0, 4, 'o', 'l', 'd', 0, 2, 0, 0, 0, 7, 0, 0, 0, 4, 'n', 'e', 'w', 0}},
                                                     {"reconnect", []
                                                      { newdemo_record_multi_reconnect(4); },
                                                      {DEMO_EV_MULTI_RECONNECT, 4}},
                                                     {"disconnect", []
                                                      { newdemo_record_multi_disconnect(4); },
                                                      {DEMO_EV_MULTI_DISCONNECT, 4}},
                                                     // The change from the score the player had.
                                                     {"score", []
                                                      { newdemo_record_multi_score(1, 500); },
                                                      {DEMO_EV_MULTI_SCORE, 1, 0x2c, 1, 0, 0}},
                                                 }));

} // namespace

// A write that fails part-way (files may not grow past a limit) stops
// the recording; what reached the file stays a demo of its whole frames,
// with the end event and the tail, named as any recording is.
struct cut_case
{
	const char *what;
	int frames_before; // frames recorded before the limit
	std::size_t room;  // bytes the file may grow by from there
	int kept;          // whole frames in the demo kept
};

std::ostream &operator<<(std::ostream &o, const cut_case &c)
{
	return o << c.what;
}

// Recording frames of a tenth of a second.
class DemoCutShort : public DemoRecorder
{
      protected:
	vkc::fix64 m_time = GameTime64;
	void TearDown() override
	{
		CGameArg.SysRecordDemoNameTemplate.clear();
		GameTime64 = m_time;
		DemoRecorder::TearDown();
	}
	// One frame of a tenth of a second: the viewer and a HUD message.
	static void record_frame()
	{
		GameTime64 += F1_0 / 10;
		newdemo_record_start_frame(F1_0 / 10);
		newdemo_record_viewer_object(*ConsoleObject);
		newdemo_record_hud_message(std::string(100, 'm').c_str());
	}
};

class DemoRecordingCut : public DemoCutShort, public testing::WithParamInterface<cut_case>
{
};

TEST_P(DemoRecordingCut, KeepsTheWholeFramesWritten)
{
	const auto &c = GetParam();
	newdemo_start_recording();
	ASSERT_EQ(Newdemo_state, ND_STATE_RECORDING);
	for (int i = 0; i < c.frames_before; ++i)
		record_frame();
	const std::size_t size = std::filesystem::file_size(dir() + "/demos/tmpdemo.dem.tmp");
	CGameArg.SysRecordDemoNameTemplate = "cut";
	{
		rlimit old_limit;
		ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
		rlimit small = old_limit;
		small.rlim_cur = size + c.room;
		const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
		ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
		for (int i = 0; i < 5 && Newdemo_state == ND_STATE_RECORDING; ++i)
			record_frame();
		setrlimit(RLIMIT_FSIZE, &old_limit);
		std::signal(SIGXFSZ, old_handler);
	}
	ASSERT_EQ(Newdemo_state, ND_STATE_NORMAL) << c << ": the write did not fail";
	EXPECT_FALSE(std::filesystem::exists(dir() + "/demos/tmpdemo.dem.tmp")) << c;
	EXPECT_FALSE(std::filesystem::exists(dir() + "/demos/tmpdemo.dem")) << c;
	const std::string file = vktest::read_file(dir() + "/demos/cut.dem");
	ASSERT_FALSE(file.empty()) << c;
	const std::vector<uint8_t> bytes(file.begin(), file.end());
	demo_reader r(bytes);
	ASSERT_EQ(r.u8(), DEMO_EV_START_DEMO);
	demo_header h;
	demo_read_header(r, h);
	// Every event up to the end, each frame whole.
	const demo_event_context ctx{demo_live_tables(), nullptr, VK_GAME == 2};
	int frames = 0;
	std::size_t frame_at = 0;
	for (;;)
	{
		const std::size_t at = r.tell();
		const uint8_t code = r.u8();
		if (code == DEMO_EV_EOF)
		{
			demo_tail t;
			demo_read_tail(r, t, 0);
			EXPECT_EQ(static_cast<std::size_t>(t.last_frame_length), at - frame_at) << c;
			// The tail's own length, by which playback finds it from the end.
			const std::size_t tail_length = r.tell() - (at + 1);
			EXPECT_EQ(static_cast<std::size_t>(r.s16()), tail_length) << c;
			r.u8();
			r.u8();
			break;
		}
		if (code == DEMO_EV_START_FRAME)
		{
			r.s16();
			EXPECT_EQ(r.s32(), frames) << c;
			r.s32();
			frame_at = at;
			++frames;
			continue;
		}
		demo_event e;
		e.code = code;
		demo_read_event(r, e, ctx);
	}
	EXPECT_EQ(r.tell(), r.size()) << c;
	EXPECT_EQ(frames, c.kept) << c;
}

INSTANTIATE_TEST_SUITE_P(Cases, DemoRecordingCut, testing::ValuesIn(std::vector<cut_case>{
                                                      {"four frames, then room for part of the next", 4, 100, 3},
                                                      {"two frames, then room for part of the next", 2, 100, 1},
                                                      {"seven frames, then room for the end only", 7, 60, 6},
                                                  }));

// A write that fails before any whole frame reached the file, or whose
// whole frames cannot be written again either, keeps nothing: the game
// goes on without a recording, and no demo of the chosen name is
// replaced.
struct lost_case
{
	const char *what;
	int frames_before;
	std::size_t room;
};

std::ostream &operator<<(std::ostream &o, const lost_case &c)
{
	return o << c.what;
}

std::vector<std::string> g_messages;
void note_message(const char *text)
{
	g_messages.emplace_back(text);
}

class DemoRecordingLost : public DemoCutShort, public testing::WithParamInterface<lost_case>
{
      protected:
	void SetUp() override
	{
		DemoCutShort::SetUp();
		g_messages.clear();
		newdemo_set_messagebox(note_message);
	}
	void TearDown() override
	{
		newdemo_set_messagebox(nullptr);
		DemoCutShort::TearDown();
	}
};

TEST_P(DemoRecordingLost, KeepsNothingAndReplacesNoDemo)
{
	const auto &c = GetParam();
	const std::string earlier = "an earlier demo of the same name";
	std::filesystem::create_directories(dir() + "/demos");
	put("demos/cut.dem", earlier);
	newdemo_start_recording();
	ASSERT_EQ(Newdemo_state, ND_STATE_RECORDING);
	for (int i = 0; i < c.frames_before; ++i)
		record_frame();
	const std::size_t size = std::filesystem::file_size(dir() + "/demos/tmpdemo.dem.tmp");
	CGameArg.SysRecordDemoNameTemplate = "cut";
	{
		rlimit old_limit;
		ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
		rlimit small = old_limit;
		small.rlim_cur = size + c.room;
		const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
		ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
		for (int i = 0; i < 5 && Newdemo_state == ND_STATE_RECORDING; ++i)
			record_frame();
		setrlimit(RLIMIT_FSIZE, &old_limit);
		std::signal(SIGXFSZ, old_handler);
	}
	ASSERT_EQ(Newdemo_state, ND_STATE_NORMAL) << c << ": the write did not fail";
	EXPECT_EQ(g_messages, std::vector<std::string>{"Cannot write the demo file"}) << c;
	// The game goes on: what it records now writes nothing.
	record_frame();
	newdemo_record_sound(3);
	EXPECT_EQ(Newdemo_state, ND_STATE_NORMAL) << c;
	EXPECT_EQ(vktest::read_file(dir() + "/demos/cut.dem"), earlier) << c;
	EXPECT_FALSE(std::filesystem::exists(dir() + "/demos/tmpdemo.dem.tmp")) << c;
	EXPECT_FALSE(std::filesystem::exists(dir() + "/demos/tmpdemo.dem")) << c;
	std::vector<std::string> names;
	for (const auto &e : std::filesystem::directory_iterator(dir() + "/demos"))
		names.push_back(e.path().filename().string());
	EXPECT_EQ(names, std::vector<std::string>{"cut.dem"}) << c;
}

INSTANTIATE_TEST_SUITE_P(Cases, DemoRecordingLost, testing::ValuesIn(std::vector<lost_case>{
                                                       {"the first frame cut short", 1, 100},
                                                       // The whole frames and a tail need more room than the
                                                       // failed file had.
                                                       {"no room for the tail after the whole frames", 4, 20},
                                                   }));
