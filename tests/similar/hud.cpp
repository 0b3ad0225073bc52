// The HUD message queue: display times of new and repeated messages, the
// class filter, the length rules, ageing; the score with its extra lives;
// the homing-warning beep interval.
#include "cheats.h"
#include "gr.h"
#include "console.h"
#include "frametime.h"
#include "game-seams.h"
#include "gauges.h"
#include "hudmsg.h"
#include "multi.h"
#include "player.h"
#include "playsave.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

using namespace vks;
using vkc::F1_0;
using vkc::fix;

namespace
{

struct queued
{
	std::string text;
	int seconds;
	bool operator==(const queued &) const = default;
};

std::ostream &operator<<(std::ostream &o, const queued &q)
{
	return o << '"' << q.text << "\" " << q.seconds << "s";
}

// Snapshot of the queue, oldest message first. Times are cut to whole seconds, so a fraction would
// not show in a comparison.
std::vector<queued> queue()
{
	std::vector<queued> v;
	for (const auto &m : HUD_messages)
		v.push_back({m.message.data(), m.time / F1_0});
	return v;
}

class hud_test : public testing::Test
{
      protected:
	// Resets what the messages and the score depend on, all of it global. TearDown runs it again,
	// so nothing queued or scored here reaches other tests.
	void SetUp() override
	{
		HUD_clear_messages();
		PlayerCfg.NoRedundancy = 0;
		PlayerCfg.MultiMessages = 0;
		Game_mode = GM_GAME_OVER;
		cheats = {};
		Players[Player_num] = {};
		score_display = 0;
		score_time = 0;
	}
	void TearDown() override { SetUp(); }
};

struct post
{
	int cls;
	const char *text;
	int result;
};

struct queue_case
{
	const char *name;
	std::vector<post> posts;
	std::vector<queued> want;
};

std::ostream &operator<<(std::ostream &o, const queue_case &c)
{
	return o << c.name;
}

class hud_queue : public hud_test, public testing::WithParamInterface<queue_case>
{
};

TEST_P(hud_queue, times_and_duplicates)
{
	const auto &c = GetParam();
	for (const auto &p : c.posts)
		EXPECT_EQ(HUD_init_message_literal(p.cls, p.text), p.result) << p.text;
	EXPECT_EQ(queue(), c.want);
}

constexpr int pickup = HUD_MSG_DEFAULT | HUD_MSG_REDUNDANT | HUD_MSG_MAY_DUPLICATE;

// A fourth message gives the three before it 2, 4 and 6 s and itself 10 s. A repeat of the newest
// is not queued but re-times the newest four as 2, 4, 6 and 8 s: with a to e queued, a second e
// leaves a at 2 and sets b to e so. "A" repeats "a", so letter case does not count. Without the
// may-duplicate flag only the newest message is compared.
const queue_case queue_cases[] = {
    {"one message stays 3 s", {{1, "a", 1}}, {{"a", 3}}},
    {"three messages 3 s each", {{1, "a", 1}, {1, "b", 1}, {1, "c", 1}}, {{"a", 3}, {"b", 3}, {"c", 3}}},
    {"the fourth re-times the three before it", {{1, "a", 1}, {1, "b", 1}, {1, "c", 1}, {1, "d", 1}}, {{"a", 2}, {"b", 4}, {"c", 6}, {"d", 10}}},
    {"a repeat of the newest is shown once", {{1, "a", 1}, {1, "A", 0}}, {{"a", 2}}},
    {"a repeat re-times the newest four", {{1, "a", 1}, {1, "b", 1}, {1, "c", 1}, {1, "d", 1}, {1, "e", 1}, {1, "e", 0}}, {{"a", 2}, {"b", 2}, {"c", 4}, {"d", 6}, {"e", 8}}},
    {"an older equal message is shown again", {{1, "a", 1}, {1, "b", 1}, {1, "a", 1}}, {{"a", 3}, {"b", 3}, {"a", 3}}},
    {"with may-duplicate an older one is a repeat", {{pickup, "a", 1}, {pickup, "b", 1}, {pickup, "a", 0}}, {{"a", 2}, {"b", 4}}},
    {"a repeat beyond the newest three only resets its own time",
     {{pickup, "a", 1}, {pickup, "b", 1}, {pickup, "c", 1}, {pickup, "d", 1}, {pickup, "e", 1}, {pickup, "a", 0}},
     {{"a", 2}, {"b", 2}, {"c", 4}, {"d", 6}, {"e", 10}}},
    {"an empty text is queued empty", {{1, "", 1}}, {{"", 3}}},
};

INSTANTIATE_TEST_SUITE_P(hud, hud_queue, testing::ValuesIn(queue_cases));

// A literal of exactly HUD_MESSAGE_LENGTH characters is kept whole. One character more is still
// accepted with result 1 but leaves an empty text, while the formatting call cuts the same text to
// one character less than the length, the last byte being the terminating null.
TEST_F(hud_test, length_rules)
{
	const std::string fits(HUD_MESSAGE_LENGTH, 'x');
	const std::string too_long(HUD_MESSAGE_LENGTH + 1, 'y');
	EXPECT_EQ(HUD_init_message_literal(1, fits.c_str()), 1);
	EXPECT_EQ(HUD_init_message_literal(1, too_long.c_str()), 1);
	EXPECT_EQ(HUD_init_message(1, "%s", too_long.c_str()), 1);
	ASSERT_EQ(HUD_messages.size(), 3u);
	EXPECT_EQ(HUD_messages[0].message.data(), fits);
	EXPECT_STREQ(HUD_messages[1].message.data(), "");
	// A formatted text is cut to the 150-byte buffer.
	EXPECT_EQ(HUD_messages[2].message.data(), too_long.substr(0, HUD_MESSAGE_LENGTH - 1));
}

// Messages m0 to m24 are posted and m5 is the oldest left, so the queue holds the last 20 and the
// first five are dropped.
TEST_F(hud_test, full_queue_drops_the_oldest)
{
	for (int i = 0; i < 25; ++i)
		HUD_init_message(1, "m%d", i);
	ASSERT_EQ(HUD_messages.size(), HUD_MAX_NUM_STOR);
	EXPECT_STREQ(HUD_messages[0].message.data(), "m5");
	EXPECT_STREQ(HUD_messages[HUD_MAX_NUM_STOR - 1].message.data(), "m24");
}

struct filter_case
{
	const char *name;
	uint8_t no_redundancy, multi_messages;
	int game_mode, cls;
	bool shown;
};

std::ostream &operator<<(std::ostream &o, const filter_case &c)
{
	return o << c.name;
}

class hud_filter : public hud_test, public testing::WithParamInterface<filter_case>
{
};

TEST_P(hud_filter, shown_echoed_or_dropped)
{
	const auto &c = GetParam();
	PlayerCfg.NoRedundancy = c.no_redundancy;
	PlayerCfg.MultiMessages = c.multi_messages;
	Game_mode = c.game_mode;
	// Blanks the newest console line, so that a match below cannot come from the text an earlier
	// case echoed.
	con_buffer.back().line[0] = 0;
	EXPECT_EQ(HUD_init_message(c.cls, "filtered %d", 7), c.shown);
	EXPECT_EQ(HUD_messages.size(), c.shown ? 1u : 0u);
	EXPECT_EQ(std::strstr(con_buffer.back().line.data(), "filtered 7") != nullptr, c.shown);
}

// NoRedundancy drops a message with the redundant flag. MultiMessages drops the pickup class and
// lets HUD_MSG_MULTI through, but only in a network game. A dropped message returns 0, leaves the
// queue empty and is not echoed to the console.
const filter_case filter_cases[] = {
    {"plain", 0, 0, 0, HUD_MSG_DEFAULT, true},
    {"redundant while wanted", 0, 0, 0, pickup, true},
    {"redundant while not wanted", 1, 0, 0, pickup, false},
    {"pickup while only network messages are wanted", 0, 1, GM_NETWORK, pickup, false},
    {"network message while only network messages are wanted", 0, 1, GM_NETWORK, HUD_MSG_MULTI, true},
    {"only-network setting outside a network game", 0, 1, 0, pickup, true},
};

INSTANTIATE_TEST_SUITE_P(hud, hud_filter, testing::ValuesIn(filter_cases));

TEST_F(hud_test, messages_age_only_on_drawn_frames)
{
	HUD_init_message_literal(1, "a");
	HUD_init_message_literal(1, "b");
	HUD_init_message_literal(1, "c");
	HUD_init_message_literal(1, "d"); // 2, 4, 6, 10 s
	// The first message runs out at 2 - 2 = 0 and leaves; b, c and d drop from 4, 6 and 10 to 2, 4
	// and 8. The second frame of 5 s removes b and c and leaves d with 3.
	FrameTime = 2 * F1_0;
	HUD_render_message_frame();
	EXPECT_EQ(queue(), (std::vector<queued>{{"b", 2}, {"c", 4}, {"d", 8}}));
	FrameTime = 5 * F1_0;
	HUD_render_message_frame();
	EXPECT_EQ(queue(), (std::vector<queued>{{"d", 3}}));
	HUD_clear_messages();
	EXPECT_TRUE(HUD_messages.empty());
	EXPECT_EQ(HUD_color, -1);
	// SetUp does not reset the frame time, so the long frame is taken back here.
	FrameTime = F1_0 / 30;
}

struct score_case
{
	const char *name;
	int game_mode;
	bool cheating;
	int start, points;
	int want_score, want_lives;
	bool bonus;
};

std::ostream &operator<<(std::ostream &o, const score_case &c)
{
	return o << c.name;
}

class hud_score : public hud_test, public testing::WithParamInterface<score_case>
{
};

TEST_P(hud_score, points_and_extra_lives)
{
	const auto &c = GetParam();
	Game_mode = c.game_mode;
	cheats.enabled = c.cheating;
	auto &plr = Players[Player_num];
	plr.score = c.start;
	plr.lives = 3;
	if (c.bonus)
		add_bonus_points_to_score(c.points);
	else
		add_points_to_score(c.points);
	EXPECT_EQ(plr.score, c.want_score);
	EXPECT_EQ(plr.lives, c.want_lives);
	// The extra-life message comes with the added points only.
	EXPECT_EQ(HUD_messages.size(), !c.bonus && c.want_lives > 3 ? 1u : 0u);
	// score_display collects the points passed in, not the change in score: the cheating row keeps
	// its 100 points and still expects 400 here.
	EXPECT_EQ(score_display, c.bonus ? 0 : c.points);
	// The extra-life message adds its own zero points: 2 s more.
	EXPECT_EQ(score_time, c.bonus ? 0 : (c.want_lives > 3 ? 4 : 2) * F1_0);
}

// A life comes with each multiple of 50,000 passed: 49,900 + 50,200 = 100,100 passes two and gives
// 3 + 2 = 5 lives. Co-operative games add the points but no life; anarchy and cheating add
// neither.
const score_case score_cases[] = {
    {"below the first award", 0, false, 0, 400, 400, 3, false},
    {"crossing 50,000", 0, false, 49900, 200, 50100, 4, false},
    {"crossing 50,000 and 100,000 at once", 0, false, 49900, 50200, 100100, 5, false},
    {"bonus crossing 50,000", 0, false, 49900, 200, 50100, 4, true},
    {"cheating scores nothing", 0, true, 100, 400, 100, 3, false},
    {"anarchy scores nothing", GM_NETWORK, false, 100, 60000, 100, 3, false},
    {"co-operative scores without lives", GM_NETWORK | GM_MULTI_COOP, false, 49900, 200, 50100, 3, false},
};

INSTANTIATE_TEST_SUITE_P(hud, hud_score, testing::ValuesIn(score_cases));

// Each call adds 2 s of display time, which would make 6 s for three, but 4 s is the limit; the
// points themselves add up to 30.
TEST_F(hud_test, added_points_time_is_capped)
{
	add_points_to_score(10);
	add_points_to_score(10);
	add_points_to_score(10);
	EXPECT_EQ(score_time, 4 * F1_0);
	EXPECT_EQ(score_display, 30);
}

struct beep_case
{
	int units;
	fix interval;
};

class homing_beep : public testing::TestWithParam<beep_case>
{
};

TEST_P(homing_beep, nearer_beeps_faster)
{
	EXPECT_EQ(homing_warning_interval(GetParam().units * F1_0), GetParam().interval) << GetParam().units << " units";
}

// The values fit a 256th of the distance in seconds, held between 1/16 and 1/2: 64 units give 64 /
// 256 = 1/4 s, 10 units would give less than 1/16 and 200 more than 1/2.
INSTANTIATE_TEST_SUITE_P(hud, homing_beep, testing::Values(beep_case{200, F1_0 / 2}, beep_case{64, F1_0 / 4}, beep_case{10, F1_0 / 16}, beep_case{0, F1_0 / 16}, beep_case{1000, F1_0 / 2}));

// The sizes fit the canvas height divided by 32 - 4 x setting: 480 / 32 = 15, 480 / 16 = 30 and
// 480 / 4 = 120. Setting 8 would make the divisor 0.
struct reticle_case
{
	int canvas_h, setting, size;
};

class reticle_sizes : public testing::TestWithParam<reticle_case>
{
};

TEST_P(reticle_sizes, ClampedToTheSettingsRange)
{
	const auto &c = GetParam();
	EXPECT_EQ(reticle_size(c.canvas_h, c.setting), c.size) << "height " << c.canvas_h << ", setting " << c.setting;
}

// Setting 7 is a quarter of the canvas height; beyond it (and below 0) the
// setting is held to the range instead of dividing by zero or less.
INSTANTIATE_TEST_SUITE_P(hud, reticle_sizes, testing::Values(reticle_case{480, 0, 15}, reticle_case{480, 4, 30}, reticle_case{480, 7, 120}, reticle_case{480, 8, 120}, reticle_case{480, 100, 120}, reticle_case{480, -5, 15}));

#if VK_GAME == 2
struct overlay_case
{
	const char *what;
	unsigned w, h;
	bool hires, decoded;
};

std::ostream &operator<<(std::ostream &o, const overlay_case &c)
{
	return o << c.what;
}

class cockpit_overlay : public testing::TestWithParam<overlay_case>
{
};

TEST_P(cockpit_overlay, DecodedOnlyWhenItFitsTheBufferAndTheOutlines)
{
	const auto &c = GetParam();
	// Every source pixel is 7 and the buffer starts as 1, so the checks can tell three things
	// apart: 7 was copied, 255 was put inside a window, and 1 was not written at all.
	std::vector<uint8_t> pixels(static_cast<std::size_t>(c.w) * c.h, 7);
	vkc::grs_bitmap bm{};
	vkc::gr_init_bitmap(bm, vkc::bm_mode::linear, 0, 0, static_cast<uint16_t>(c.w), static_cast<uint16_t>(c.h), static_cast<uint16_t>(c.w), pixels.data());
	// The largest case, 1280 x 1024, needs 1,310,720 bytes and does not fit these 1,048,576; 640 x
	// 480 takes 307,200.
	constexpr std::size_t size = 1024 * 1024;
	std::vector<uint8_t> buffer(size, 1);
	ASSERT_EQ(cockpit_decode_alpha(bm, c.hires, buffer.data(), size), c.decoded);
	if (!c.decoded)
		return;
	// Inside the left window's first outline row, and outside the windows.
	const std::size_t row = c.hires ? 364 : 151;
	const std::size_t inside = c.hires ? 180 : 90;
	EXPECT_EQ(buffer[row * c.w + inside], 255);
	EXPECT_EQ(buffer[10 * c.w + 10], 7);
	EXPECT_EQ(buffer[row * c.w + (c.hires ? 300 : 150)], 7) << "between the windows";
}

INSTANTIATE_TEST_SUITE_P(hud, cockpit_overlay,
                         testing::Values(overlay_case{"low resolution", 320, 200, false, true}, overlay_case{"high resolution", 640, 480, true, true}, overlay_case{"shorter than the outlines", 320, 180, false, false},
                                         overlay_case{"narrower than the outlines", 250, 200, false, false}, overlay_case{"larger than the buffer", 1280, 1024, true, false}));
#endif // VK_GAME == 2

// A pilot's network rank from the lifetime kills and deaths: a kill in
// 375 per rank, less one for each full ten points of efficiency below 59.
struct rank_case
{
	int kills, deaths;
	int rank;
	friend std::ostream &operator<<(std::ostream &os, const rank_case &c) { return os << c.kills << "/" << c.deaths; }
};

class net_rank : public testing::TestWithParam<rank_case>
{
      protected:
	void SetUp() override { m_cfg = PlayerCfg; }
	void TearDown() override { PlayerCfg = m_cfg; }
	player_config m_cfg{};
};

TEST_P(net_rank, FollowsTheLifetimeCounts)
{
	const auto &c = GetParam();
	PlayerCfg.NetlifeKills = c.kills;
	PlayerCfg.NetlifeKilled = c.deaths;
	EXPECT_EQ(GetMyNetRanking(), c.rank);
}

// 3000 / 375 + 1 = 9 is the top rank, which 90000 kills do not exceed. 3000 against 7000 is 30%
// efficiency, 29 below 59, so two full tens come off: 9 - 2 = 7. 375 against 625 is 37%, again two
// off, and 2 - 2 = 0 is raised to 1. No kills and no deaths give rank 1.
INSTANTIATE_TEST_SUITE_P(Ranks, net_rank,
                         testing::ValuesIn(std::vector<rank_case>{
                             {0, 0, 1},
                             {0, 5, 1},
                             {375, 0, 2},
                             {2999, 1, 8},
                             {3000, 0, 9},
                             {90000, 0, 9},
                             {3000, 3000, 9},
                             {3000, 7000, 7},
                             {3000, 2000, 9},
                             {375, 625, 1},
                         }));

} // namespace
