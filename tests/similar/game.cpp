// The game window's clock and layout: the frame-time bound with and
// without VSync on a fake clock, the 30 Hz tick and its carry, the pause
// count of world time, the 3D view of each cockpit mode, the rear-view
// control; and (game 2) the flickering lights and sliding textures.
#include "bm.h"
#include "cargs.h"
#include "cgamecfg.h"
#include "fake-clock.h"
#include "frametime.h"
#include "game.h"
#include "gamesave.h"
#include "gameseq.h"
#include "gametime.h"
#include "kconfig.h"
#include "mine-fixture.h"
#include "object.h"
#include "player.h"
#include "playsave.h"
#include "segment.h"
#include "weapon.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

using namespace vks;
using vkc::F1_0;
using vkc::fix;

namespace
{

// The options and settings the clock reads, put back after each test.
class frame_clock : public testing::Test
{
      protected:
	// The fixture starts each test from a known state: no game time, no carried tick time, no
	// pause held. The options are saved first because the test bodies overwrite them, and TearDown
	// puts them back.
	void SetUp() override
	{
		m_args = CGameArg;
		m_cfg = CGameCfg;
		FrameTime = 4096;
		GameTime64 = 0;
		d_tick_carry = 0;
		Game_world_time_paused = {};
		// Makes the fake clock's present moment the start of the frame. Without it the first
		// calc_frame_time would measure from a mark set before this test.
		reset_time();
	}
	void TearDown() override
	{
		CGameArg = m_args;
		CGameCfg = m_cfg;
		Game_world_time_paused = {};
	}
	// As a member it is built before SetUp runs and destroyed after TearDown, so reset_time and
	// everything the test body measures already go by the fake clock.
	vktest::fake_clock m_clock;
	decltype(CGameArg) m_args = CGameArg;
	decltype(CGameCfg) m_cfg = CGameCfg;
};

struct bound_case
{
	bool vsync, no_nice;
	int max_fps;
	// At or above the bound this time is kept as it is; below it the frame is filled up by
	// sleeping.
	uint32_t before_ms; // time already passed when the frame ends
	fix frame_time;     // FrameTime measured
	unsigned sleeps;    // 1 ms sleeps of the wait
};

// GoogleTest also uses this operator to print the parameter of a failing case; without one it
// would fall back to a dump of the bytes.
std::ostream &operator<<(std::ostream &o, const bound_case &c)
{
	return o << (c.vsync ? "VSync" : "no VSync") << (c.no_nice ? ", -nonicefps" : "") << ", max fps " << c.max_fps << ", " << c.before_ms << " ms passed";
}

class frame_bound : public frame_clock, public testing::WithParamInterface<bound_case>
{
};

// The clock is moved on by before_ms, then calc_frame_time adds whatever wait is still needed to
// reach the bound. GameTime64 starts at 0, so after one frame it must equal FrameTime.
TEST_P(frame_bound, TheFrameLastsAtLeastTheBound)
{
	const auto &c = GetParam();
	CGameCfg.VSync = c.vsync;
	CGameArg.SysNoNiceFPS = c.no_nice;
	CGameArg.SysMaxFPS = c.max_fps;
	vktest::fake_clock::advance(c.before_ms);
	// The count of sleeps runs on from earlier use of the clock, so only the difference over the
	// call is compared.
	const unsigned sleeps = vktest::fake_clock::sleeps();
	calc_frame_time();
	EXPECT_EQ(FrameTime, c.frame_time) << c;
	EXPECT_EQ(vktest::fake_clock::sleeps() - sleeps, c.sleeps) << c;
	EXPECT_EQ(GameTime64, c.frame_time) << c;
	EXPECT_GE(FrameTime, frame_time_bound()) << c;
}

// The wait goes in whole milliseconds, so a frame can overshoot its bound. At 30 frames a second
// the bound is 2184: 33 ms make 2162, still short, and 34 ms make 2228, hence 34 sleeps. At 200
// the bound is 327, which 5 ms reach exactly.
INSTANTIATE_TEST_SUITE_P(Bounds, frame_bound,
                         testing::ValuesIn(std::vector<bound_case>{
                             // 30 frames a second: 2184 units, 34 ms on a millisecond clock.
                             {false, false, 30, 0, 34 * F1_0 / 1000, 34},
                             {false, false, 200, 0, 5 * F1_0 / 1000, 5},
                             {false, false, 30, 40, 40 * F1_0 / 1000, 0},
                             // VSync bounds at 1/200 s whatever the limit, and never sleeps.
                             {true, false, 30, 10, 10 * F1_0 / 1000, 0},
                             {true, false, 30, 5, 5 * F1_0 / 1000, 0},
                             {false, true, 200, 6, 6 * F1_0 / 1000, 0},
                         }));

// The bound is one second, 65536, divided by the limit and rounded down: 65536 / 60 = 1092. A
// limit of 0 gives the bound of one frame a second instead of a division by zero, and with VSync
// on the limit of 30 is passed over for 65536 / 200 = 327.
TEST_F(frame_clock, TheBoundFollowsTheLimitUnlessVSyncIsOn)
{
	for (const auto &[vsync, fps, bound] : std::vector<std::tuple<bool, int, fix>>{{false, 30, 2184}, {false, 200, 327}, {false, 60, 1092}, {true, 30, 327}, {false, 0, 65536}})
	{
		CGameCfg.VSync = vsync;
		CGameArg.SysMaxFPS = fps;
		EXPECT_EQ(frame_time_bound(), bound) << "VSync " << vsync << ", max fps " << fps;
	}
}

// Here one tick is 65536 / 30 = 2184 units. The carry and the frame time are added, and a tick
// falls due when the sum reaches 2184.
struct tick_case
{
	fix carry, frame_time;
	int step;
	fix carry_after;
};

class tick : public testing::TestWithParam<tick_case>
{
};

// A tick takes 2184 from the sum of carry and frame time, and the rest stays for later frames. 100
// + 2083 = 2183 gives no tick and is carried whole. A frame of 6553 gives one tick and carries
// 4369, which the following frames pay out one tick at a time.
TEST_P(tick, AtMostOneTickAFrameTheRestCarried)
{
	const auto &c = GetParam();
	d_tick_carry = c.carry;
	FrameTime = c.frame_time;
	// Starting at 10 rather than 0 shows that the step is added to the count and does not replace
	// it.
	d_tick_count = 10;
	calc_d_tick();
	EXPECT_EQ(d_tick_step, c.step) << "carry " << c.carry << ", frame " << c.frame_time;
	EXPECT_EQ(d_tick_count, 10 + c.step) << "carry " << c.carry << ", frame " << c.frame_time;
	EXPECT_EQ(d_tick_carry, c.carry_after) << "carry " << c.carry << ", frame " << c.frame_time;
	// The carry is a global that outlives the test, so it is emptied for whatever runs next.
	d_tick_carry = 0;
}

INSTANTIATE_TEST_SUITE_P(Ticks, tick,
                         testing::ValuesIn(std::vector<tick_case>{
                             {0, 2184, 1, 0},
                             {0, 2183, 0, 2183},
                             {2183, 1, 1, 0},
                             {100, 2083, 0, 2183},
                             // Three ticks' time: one tick, two carried.
                             {0, 3 * 65536 / 30, 1, 3 * 65536 / 30 - 2184},
                             {0, 0, 0, 0},
                         }));

// The fire gates of the local ship at game time 10.0.
struct fire_case
{
	const char *what;
	// Goes into Player_dead_state; any value but 0 means the ship is dying or dead.
	int dead;
	vkc::fix64 next_laser, next_missile, next_flare;
	fix energy;
	bool laser, missile, flare;
	// Asking whether a flare may be fired also moves its next time when the answer is yes, so the
	// time is checked as well as the answer.
	vkc::fix64 flare_after; // the next flare time afterwards
};

std::ostream &operator<<(std::ostream &o, const fire_case &c)
{
	return o << c.what;
}

// The gates read the local ship through ConsoleObject, so the fixture points that at an object of
// its own and sets the times and energy there. No mine or object list is needed.
class fire_gate : public testing::TestWithParam<fire_case>
{
      protected:
	void SetUp() override
	{
		m_console = ConsoleObject;
		m_dead = Player_dead_state;
		m_flare = Weapon_info[FLARE_ID];
		ConsoleObject = &m_ship;
	}
	void TearDown() override
	{
		// m_ship goes away with the fixture; without this line ConsoleObject would be left
		// pointing at a destroyed object.
		ConsoleObject = m_console;
		Player_dead_state = m_dead;
		Weapon_info[FLARE_ID] = m_flare;
		GameTime64 = 0;
	}
	object m_ship{};
	object *m_console = nullptr;
	uint8_t m_dead = 0;
	weapon_info m_flare{};
};

// A gate opens when its time is at or before now: 10.0 passes and one unit later does not. The
// laser is asked first because its gate also clears Global_missile_firing_count for a dead player,
// which the next line checks. Death closes only the laser's gate, not those of the missile and the
// flare.
TEST_P(fire_gate, FiresOnlyOnceItsTimeHasCome)
{
	const auto &c = GetParam();
	constexpr vkc::fix64 now = 10 * F1_0;
	GameTime64 = now;
	Player_dead_state = static_cast<uint8_t>(c.dead);
	// With a flare costing 1.0, the cases can stand one unit to either side of enough energy.
	Weapon_info[FLARE_ID].energy_usage = F1_0;
	player_info &pi = m_ship.ctype.player_info;
	pi.Next_laser_fire_time = c.next_laser;
	pi.Next_missile_fire_time = c.next_missile;
	pi.Next_flare_fire_time = c.next_flare;
	pi.energy = c.energy;
	// Any count but 0 would do: it must survive the laser's gate while the player lives and be
	// cleared when the player is dead.
	Global_missile_firing_count = 3;
	EXPECT_EQ(allowed_to_fire_laser(), c.laser) << c;
	EXPECT_EQ(Global_missile_firing_count, c.dead ? 0 : 3) << c;
	EXPECT_EQ(allowed_to_fire_missile(), c.missile) << c;
	EXPECT_EQ(allowed_to_fire_flare(), c.flare) << c;
	EXPECT_EQ(pi.Next_flare_fire_time, c.flare_after) << c;
}

// A flare that may fire sets its next time to a quarter second from now, 10.25, if the energy
// covers it. With too little energy the gate still says yes, but the next time is two seconds off,
// 12.0. A flare not yet due leaves its time alone.
INSTANTIATE_TEST_SUITE_P(Gates, fire_gate,
                         testing::ValuesIn(std::vector<fire_case>{
                             {"all due now", 0, 10 * F1_0, 10 * F1_0, 10 * F1_0, 100 * F1_0, true, true, true, 10 * F1_0 + F1_0 / 4},
                             {"none due yet", 0, 10 * F1_0 + 1, 11 * F1_0, 10 * F1_0 + 1, 100 * F1_0, false, false, false, 10 * F1_0 + 1},
                             {"a flare short of energy", 0, 0, 0, 0, F1_0 - 1, true, true, true, 12 * F1_0},
                             {"a flare with just enough", 0, 0, 0, 0, F1_0, true, true, true, 10 * F1_0 + F1_0 / 4},
                             {"dying", 1, 0, 0, 0, 100 * F1_0, false, true, true, 10 * F1_0 + F1_0 / 4},
                         }));

// The count may stand at 1000000 itself and goes to 0 only on the tick after it. A frame time of
// 2184 with no carry is exactly one tick, so each call adds one and leaves nothing over.
TEST(tick_count, WrapsToZeroAfterAMillion)
{
	d_tick_carry = 0;
	FrameTime = 2184;
	d_tick_count = 999999;
	calc_d_tick();
	EXPECT_EQ(d_tick_count, 1000000);
	calc_d_tick();
	EXPECT_EQ(d_tick_count, 0);
}

// Pauses nest: of two stops, the first start ends only one, so the 5 s that follow it are still
// paused time. The limit of 200 keeps the bound at 327, below the 655 units of the 10 ms that
// count, so no wait is added to the frame.
TEST_F(frame_clock, PausedTimeNeverEntersAFrame)
{
	CGameArg.SysMaxFPS = 200;
	vktest::fake_clock::advance(10);
	stop_time();
	stop_time();
	vktest::fake_clock::advance(5000);
	start_time();
	EXPECT_EQ(Game_world_time_paused.time_paused, 1u) << "stopped twice, started once";
	vktest::fake_clock::advance(5000);
	start_time();
	EXPECT_EQ(Game_world_time_paused.time_paused, 0u);
	calc_frame_time();
	// The 10 ms before the pause, none of the 10 s paused.
	EXPECT_EQ(FrameTime, 10 * F1_0 / 1000);
}

// The count stops at 0, so a stray start cannot cancel a later stop: the next stop still brings it
// to 1.
TEST_F(frame_clock, AStartWithoutAStopLeavesTheCountAtZero)
{
	start_time();
	EXPECT_EQ(Game_world_time_paused.time_paused, 0u);
	stop_time();
	EXPECT_EQ(Game_world_time_paused.time_paused, 1u);
	{
		// The guard adds one pause when it is made and gives back that one alone when the block
		// ends, so the pause taken by stop_time before it still holds afterwards.
		const pause_game_world_time hold;
		EXPECT_EQ(Game_world_time_paused.time_paused, 2u);
	}
	start_time();
	EXPECT_EQ(Game_world_time_paused.time_paused, 0u);
}

struct cockpit_case
{
	int mode, w, h;
	// Changes the height of the status bar's view only: 369 lines of 480 with it, 352 without.
	bool hires;
	view_rect view;
};

std::ostream &operator<<(std::ostream &o, const cockpit_case &c)
{
	return o << "mode " << c.mode << " at " << c.w << "x" << c.h << (c.hires ? " (high resolution)" : "");
}

class cockpit_view : public testing::TestWithParam<cockpit_case>
{
};

TEST_P(cockpit_view, TheThreeDViewOfEachCockpitMode)
{
	const auto &c = GetParam();
	const view_rect r = cockpit_view_rect(c.mode, c.w, c.h, c.hires);
	EXPECT_EQ(r, c.view) << c << ": got (" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}

// The full cockpit leaves two thirds of the height, rounded down: 200 * 2 / 3 = 133. The letterbox
// leaves three quarters, centred: 360 lines of 480 start at (480 - 360) / 2 = 60. A mode that is
// none of these gets an empty rectangle.
INSTANTIATE_TEST_SUITE_P(Modes, cockpit_view,
                         testing::ValuesIn(std::vector<cockpit_case>{
                             {CM_FULL_COCKPIT, 640, 480, true, {0, 0, 640, 320}},
                             {CM_FULL_COCKPIT, 320, 200, false, {0, 0, 320, 133}},
                             {CM_STATUS_BAR, 640, 480, true, {0, 0, 640, 369}},
                             {CM_STATUS_BAR, 640, 480, false, {0, 0, 640, 352}},
                             {CM_STATUS_BAR, 320, 200, false, {0, 0, 320, 147}},
                             {CM_FULL_SCREEN, 640, 480, true, {0, 0, 640, 480}},
                             {CM_FULL_SCREEN, 320, 200, false, {0, 0, 320, 200}},
                             {CM_LETTERBOX, 640, 480, true, {0, 60, 640, 360}},
                             {CM_LETTERBOX, 320, 200, false, {0, 25, 320, 150}},
                             {7, 640, 480, true, {}},
                         }));

// The corners are inclusive: columns 10 to 309 are 300 wide, which doubles to 600. The height
// comes out as 101 lines, one more than rows 20 to 119, and scales to 101 * 480 / 200 = 242. Each
// axis has its own scale, here 2 and 2.4, and fractions are dropped.
TEST(rear_view_layout, TheTransparentAreaScaledToTheScreen)
{
	// A 320 x 200 picture whose window spans (10, 20) to (309, 119).
	EXPECT_EQ(rear_view_rect(10, 20, 309, 119, 320, 200, 640, 480), (view_rect{20, 48, 600, 242}));
	EXPECT_EQ(rear_view_rect(10, 20, 309, 119, 320, 200, 320, 200), (view_rect{10, 20, 300, 101}));
}

// The rear-view control: each step sets the control and lets time pass.
struct rear_step
{
	uint8_t control;
	// This time passes after the control has been checked, so it is the next step's check that
	// sees it.
	uint32_t after_ms;
	int rear_view;
	int cockpit; // the mode in force after the step
};

struct rear_case
{
	const char *what;
	// The player's own cockpit mode, which must be back in force once the rear view ends.
	int chosen;
	std::vector<rear_step> steps;
};

std::ostream &operator<<(std::ostream &o, const rear_case &c)
{
	return o << c.what;
}

class rear_view_control : public testing::TestWithParam<rear_case>
{
};

// Pressing the control shows the rear view at once; how long it stays down decides what the
// release does. After 100 ms the release leaves the view on until the next press, and after 300 ms
// the release ends it. From the full cockpit the mode changes to CM_REAR_VIEW meanwhile, while the
// status bar stays and only Rear_view changes.
TEST_P(rear_view_control, TapToggleHoldShows)
{
	const auto &c = GetParam();
	const vktest::fake_clock clock;
	PlayerCfg.CockpitMode = {c.chosen, c.chosen};
	unsigned i = 0;
	for (const auto &s : c.steps)
	{
		Controls.state.rear_view = s.control;
		check_rear_view();
		vktest::fake_clock::advance(s.after_ms);
		// Lets the game's timer take up the moved clock; without it the next check would not see
		// the time that passed.
		vkc::timer_update();
		EXPECT_EQ(Rear_view, s.rear_view) << c << ", step " << i;
		EXPECT_EQ(PlayerCfg.CockpitMode[1], s.cockpit) << c << ", step " << i;
		++i;
	}
	// The control and the rear view are globals: a case that ends with the view on would change
	// the first press of the next one.
	Controls = {};
	reset_rear_view();
}

INSTANTIATE_TEST_SUITE_P(Controls, rear_view_control,
                         testing::ValuesIn(std::vector<rear_case>{
                             {"a tap in the full cockpit", CM_FULL_COCKPIT, {{1, 100, 1, CM_REAR_VIEW}, {0, 1000, 1, CM_REAR_VIEW}, {0, 0, 1, CM_REAR_VIEW}, {1, 0, 0, CM_FULL_COCKPIT}, {0, 0, 0, CM_FULL_COCKPIT}}},
                             {"held in the full cockpit", CM_FULL_COCKPIT, {{1, 300, 1, CM_REAR_VIEW}, {1, 0, 1, CM_REAR_VIEW}, {0, 0, 0, CM_FULL_COCKPIT}}},
                             {"a tap on the status bar", CM_STATUS_BAR, {{1, 10, 1, CM_STATUS_BAR}, {0, 10, 1, CM_STATUS_BAR}, {1, 0, 0, CM_STATUS_BAR}}},
                         }),
                         [](const testing::TestParamInfo<rear_case> &i)
                         {
	                         // GoogleTest accepts only letters, digits and underscores in a
	                         // parameter's name, so the spaces are replaced. The cast matters
	                         // because isalnum is undefined for a negative char.
	                         std::string n = i.param.what;
	                         for (char &ch : n)
		                         if (!std::isalnum(static_cast<unsigned char>(ch)))
			                         ch = '_';
	                         return n;
                         });

#if VK_GAME == 2
// A two-cube mine with one blinking light; the first side of segment 0
// that has no neighbour, and the side that joins the two cubes.
class flicker : public testing::Test
{
      protected:
	void SetUp() override
	{
		mine_fixture::install(mine_fixture::cube_row(2));
		TmapInfo = {};
		segment &s = Segments.data()[0];
		// Each side overwrites the index of its kind, so m_solid ends up as the last side without
		// a neighbour and m_open as the last one with a neighbour.
		for (unsigned sn = 0; sn < 6; ++sn)
		{
			(s.children[sn] == segment_none ? m_solid : m_open) = sn;
			s.sides[sn].tmap_num = 1;
			s.sides[sn].tmap_num2 = 0;
		}
		// The texture has to cast some light for the side to blink.
		TmapInfo[1].lighting = F1_0 / 2;
		Num_flickering_lights = 1;
		// In order: segment, side, mask, timer and delay. With the timer at 0 the first step comes
		// on the first frame that passes, not after a full delay of half a second.
		Flickering_lights[0] = {0, static_cast<int16_t>(m_solid), 0xAAAAAAAA, 0, F1_0 / 2};
	}
	void TearDown() override
	{
		Num_flickering_lights = 0;
		TmapInfo = {};
	}
	// Whether the light's side is lit: add_light clears its bit.
	bool lit() const { return !(Segments.data()[0].light_subtracted & 1u << Flickering_lights[0].sidenum); }
	// Runs n frames of t each through the lights alone; no clock is involved, since flicker_lights
	// goes by FrameTime.
	void frames(unsigned n, fix t)
	{
		FrameTime = t;
		for (unsigned i = 0; i < n; ++i)
			flicker_lights();
	}
	unsigned m_solid = 0, m_open = 0;
};

// Each step moves the mask round by one bit, so alternate bits turn the light on and off in turn.
// The timer starts at 0, and the first quarter second takes it below that: a step, and the
// half-second delay is added, leaving 1/4. The second frame brings it to 0 exactly, which is no
// step yet; the third goes below again and turns the light off.
TEST_F(flicker, APatternOfAlternateBitsBlinksEveryDelay)
{
	// Quarter-second frames: the first step turns the light on, then it
	// changes every second frame.
	const std::vector<bool> want = {true, true, false, false, true, true, false, false};
	for (unsigned i = 0; i < want.size(); ++i)
	{
		frames(1, F1_0 / 4);
		EXPECT_EQ(lit(), want[i]) << "after frame " << i + 1 << ", mask " << std::hex << Flickering_lights[0].mask;
	}
}

TEST_F(flicker, ADisabledLightWaitsForEnable)
{
	disable_flicker(0, m_solid);
	frames(8, F1_0 / 4);
	EXPECT_EQ(Flickering_lights[0].mask, 0xAAAAAAAAu);
	// Once enabled, the light steps on the very next frame without first waiting out its delay:
	// one step turns 0xAAAAAAAA into 0x55555555 and lights the side.
	enable_flicker(0, m_solid);
	frames(1, F1_0 / 4);
	EXPECT_EQ(Flickering_lights[0].mask, 0x55555555u);
	EXPECT_TRUE(lit());
}

TEST_F(flicker, ALightOnASideIntoAnotherSegmentWithoutAWallNeverBlinks)
{
	Flickering_lights[0].sidenum = static_cast<int16_t>(m_open);
	frames(8, F1_0 / 4);
	EXPECT_EQ(Flickering_lights[0].mask, 0xAAAAAAAAu);
}

TEST_F(flicker, ALightOnASideThatCastsNoLightNeverBlinks)
{
	TmapInfo[1].lighting = 0;
	frames(8, F1_0 / 4);
	EXPECT_EQ(Flickering_lights[0].mask, 0xAAAAAAAAu);
}

// Level files: a light outside the mine or with a delay of 0 or less
// loads disabled; a good one keeps its timer.
TEST(flicker_load, BadLightsLoadDisabled)
{
	auto d = vkgen::sample_level(2, vkgen::game::vk2);
	// One good light, then one fault each: a segment beyond the mine, a side above 5, a delay of 0
	// and a negative delay. Bad lights keep their place in the list, so the count stays at five
	// and the indices still match.
	d.flickering_lights = {{0, 0, 0xff, 5, F1_0}, {2000, 0, 0xff, 5, F1_0}, {0, 7, 0xff, 5, F1_0}, {0, 1, 0xff, 5, 0}, {0, 2, 0xff, 5, -F1_0}};
	ASSERT_EQ(load_level_bytes("lights.rl2", vkgen::level_file(d, vkgen::game::vk2)), LEVEL_LOADED) << Level_load_error;
	ASSERT_EQ(Num_flickering_lights, 5u);
	EXPECT_EQ(Flickering_lights[0].timer, 5);
	for (unsigned i = 1; i < 5; ++i)
		EXPECT_EQ(Flickering_lights[i].timer, FLICKER_DISABLED) << "light " << i;
	Num_flickering_lights = 0;
}

TEST_F(flicker, ASlideOf256MovesOneUnitASecondAndWrapsPastTwo)
{
	segment &s = Segments.data()[0];
	TmapInfo[1].slide_u = 256;
	// Turns the texture's slide into one bit for each sliding side of the segment, so it has to
	// run after slide_u is set.
	compute_slide_segs();
	ASSERT_TRUE(s.slide_textures & 1u << m_solid);
	side &sd = s.sides[m_solid];
	// The corners start one unit apart, so two of them reach 2.0 while the others are at 1.0.
	const fix u0[4] = {0, F1_0, F1_0, 0};
	for (unsigned c = 0; c < 4; ++c)
		sd.uvls[c].u = u0[c];
	FrameTime = F1_0 / 4;
	for (int i = 0; i < 4; ++i)
		slide_textures();
	// Four quarter seconds add 1.0. Corners at exactly 2.0 are not pulled back yet; the next frame
	// takes them to 2.25, all four drop by 1.0, and three more frames bring them to the same
	// values again.
	EXPECT_EQ(sd.uvls[0].u, F1_0);
	EXPECT_EQ(sd.uvls[1].u, 2 * F1_0);
	for (int i = 0; i < 4; ++i)
		slide_textures();
	// The corner that passed 2.0 pulled all four back by 1.0.
	EXPECT_EQ(sd.uvls[0].u, F1_0);
	EXPECT_EQ(sd.uvls[1].u, 2 * F1_0);
	EXPECT_EQ(sd.uvls[2].u, 2 * F1_0);
	EXPECT_EQ(sd.uvls[3].u, F1_0);
	EXPECT_FALSE(s.slide_textures & 1u << m_open) << "an open side without a wall does not slide";
}
#endif // VK_GAME == 2

// The timed effects of the frame: a cloak and invulnerability end once
// 30 s have passed since they began (not at 30 s exactly); a faked
// invulnerability only ends its pretence.
struct timed_effect_case
{
	const char *what;
	uint32_t flag;
	bool faking;
	vkc::fix64 now; // the effect began at 10.0
	// The converter flag is left out here, as the test adds it on both sides.
	uint32_t flags_after;
	bool faking_after;
	friend std::ostream &operator<<(std::ostream &os, const timed_effect_case &c) { return os << c.what; }
};

// The local ship alone in a cube.
class local_ship : public testing::Test
{
      protected:
	// Leaves player 0 as the only player, with object 0 as the ship. The timed effects and the
	// headlight are tested through ConsoleObject, the player's times through Players[Player_num].
	void SetUp() override
	{
		mine_fixture::install(mine_fixture::cube_row(1));
		init_objects();
		Player_num = 0;
		N_players = 1;
		Players[0].objnum = 0;
	}
	void TearDown() override
	{
		GameTime64 = 0;
		FrameTime = 0;
	}
};

class timed_effect : public local_ship, public testing::WithParamInterface<timed_effect_case>
{
};

// Both effects get the same start and both functions run in each case, so the one whose flag is
// not set must do nothing. The limit is 10.0 + 30.0: at 40.0 the effect still holds, and one unit
// later it is gone.
TEST_P(timed_effect, EndsThirtySecondsAfterItBegan)
{
	const auto &c = GetParam();
	player_info &pl = ConsoleObject->ctype.player_info;
	// The converter is a bystander: it must survive, which shows that only the effect's own flag
	// is cleared.
	pl.powerup_flags = c.flag | PLAYER_FLAGS_CONVERTER;
	pl.FakingInvul = c.faking;
	pl.cloak_time = pl.invulnerable_time = 10 * F1_0;
	GameTime64 = c.now;
	do_cloak_stuff();
	do_invulnerable_stuff();
	EXPECT_EQ(pl.powerup_flags, c.flags_after | PLAYER_FLAGS_CONVERTER) << c;
	EXPECT_EQ(pl.FakingInvul, c.faking_after) << c;
}

INSTANTIATE_TEST_SUITE_P(Frame, timed_effect,
                         testing::ValuesIn(std::vector<timed_effect_case>{
                             {"cloak at 30 s", PLAYER_FLAGS_CLOAKED, false, 40 * F1_0, PLAYER_FLAGS_CLOAKED, false},
                             {"cloak past 30 s", PLAYER_FLAGS_CLOAKED, false, 40 * F1_0 + 1, 0, false},
                             {"invulnerable at 30 s", PLAYER_FLAGS_INVULNERABLE, false, 40 * F1_0, PLAYER_FLAGS_INVULNERABLE, false},
                             {"invulnerable past 30 s", PLAYER_FLAGS_INVULNERABLE, false, 40 * F1_0 + 1, 0, false},
                             {"faked invulnerability past 30 s", PLAYER_FLAGS_INVULNERABLE, true, 41 * F1_0, 0, false},
                             {"faked invulnerability at 30 s", PLAYER_FLAGS_INVULNERABLE, true, 40 * F1_0, PLAYER_FLAGS_INVULNERABLE, true},
                         }));

// The player's times grow by the frame time and carry whole hours once
// they pass an hour (not at an hour exactly).
struct stats_case
{
	const char *what;
	fix before, frame;
	// What is left of the seconds once a whole hour has moved to the hours.
	fix after;
	int hours_after; // from 2
	friend std::ostream &operator<<(std::ostream &os, const stats_case &c) { return os << c.what; }
};

class player_stats : public local_ship, public testing::WithParamInterface<stats_case>
{
};

// The level's and the game's times start out equal and grow by the same frame, so one expected
// pair serves for both. From 3599.5 a frame of 1.0 reaches 3600.5, which becomes 0.5 and one more
// hour; 3600.0 exactly stays as seconds.
TEST_P(player_stats, CountTheTimeOnTheLevelAndInTheGame)
{
	const auto &c = GetParam();
	player &p = Players[Player_num];
	p.time_level = p.time_total = c.before;
	p.hours_level = p.hours_total = 2;
	FrameTime = c.frame;
	update_player_stats();
	EXPECT_EQ(p.time_level, c.after) << c;
	EXPECT_EQ(p.time_total, c.after) << c;
	EXPECT_EQ(p.hours_level, c.hours_after) << c;
	EXPECT_EQ(p.hours_total, c.hours_after) << c;
}

INSTANTIATE_TEST_SUITE_P(Frame, player_stats,
                         testing::ValuesIn(std::vector<stats_case>{
                             {"a frame", 10 * F1_0, F1_0 / 30, 10 * F1_0 + F1_0 / 30, 2},
                             {"to an hour exactly", 3600 * F1_0 - F1_0 / 2, F1_0 / 2, 3600 * F1_0, 2},
                             {"past an hour", 3600 * F1_0 - F1_0 / 2, F1_0, F1_0 / 2, 3},
                         }));

#if VK_GAME == 2
// The headlight burns 3/8 of the frame time in energy; short of 10.0 it
// goes out once, and one switched on again burns until the energy is
// gone.
struct headlight_case
{
	const char *what;
	fix energy;
	// Chooses the path on which the energy running low no longer puts the light out.
	bool on_again; // switched on again after it went out for want of energy
	fix energy_after;
	bool on_after;
	friend std::ostream &operator<<(std::ostream &os, const headlight_case &c) { return os << c.what; }
};

class headlight : public local_ship, public testing::WithParamInterface<headlight_case>
{
      protected:
	void SetUp() override
	{
		local_ship::SetUp();
		// Frames of a whole second make each drain 3/8 of a unit. It follows the base SetUp, which
		// readies the ship.
		FrameTime = F1_0;
	}
};

// The drain remembers between calls that the light has already gone out for want of energy, so the
// order of the calls matters: a drain at 50.0 clears that memory, and for on_again one at 10.0,
// which leaves 9.625, sets it. Only then is the case itself run.
TEST_P(headlight, DrainsEnergyAndGoesOutWhenShort)
{
	const auto &c = GetParam();
	player_info &pl = ConsoleObject->ctype.player_info;
	// A drain with energy to spare first, so that nothing is left of a
	// case before.
	pl.energy = 50 * F1_0;
	pl.powerup_flags = PLAYER_FLAGS_HEADLIGHT | PLAYER_FLAGS_HEADLIGHT_ON;
	do_headlight_drain();
	if (c.on_again)
	{
		// It goes out for want of energy.
		pl.energy = 10 * F1_0;
		do_headlight_drain();
		ASSERT_FALSE(pl.powerup_flags & PLAYER_FLAGS_HEADLIGHT_ON);
	}
	pl.energy = c.energy;
	// Setting the flag again stands for the player switching the light back on.
	pl.powerup_flags = PLAYER_FLAGS_HEADLIGHT | PLAYER_FLAGS_HEADLIGHT_ON;
	do_headlight_drain();
	EXPECT_EQ(pl.energy, c.energy_after) << c;
	EXPECT_EQ((pl.powerup_flags & PLAYER_FLAGS_HEADLIGHT_ON) != 0, c.on_after) << c;
	// Going out clears only the flag for being on; the ship still has its headlight.
	EXPECT_TRUE(pl.powerup_flags & PLAYER_FLAGS_HEADLIGHT) << c;
}

// 10.125 less 0.375 is 9.75, below 10.0, so the light goes out. Switched on again at 5.0 it burns
// on at 4.625, and at 0.25 the drain stops at 0 instead of going negative and the light goes out.
INSTANTIATE_TEST_SUITE_P(Frame, headlight,
                         testing::ValuesIn(std::vector<headlight_case>{
                             {"plenty of energy", 20 * F1_0, false, 20 * F1_0 - 3 * F1_0 / 8, true},
                             {"running short", 10 * F1_0 + F1_0 / 8, false, 10 * F1_0 - F1_0 / 4, false},
                             {"on again while short", 5 * F1_0, true, 5 * F1_0 - 3 * F1_0 / 8, true},
                             {"on again until empty", F1_0 / 4, true, 0, false},
                         }));
#endif // VK_GAME == 2

} // namespace
