// The game window on the sample level under a private X server: opened
// over the whole screen, it advances the world by one frame on each draw
// event on a clock of the test's own; another window in front stops world
// time and pauses the sounds, and closing it starts it again, but never ends a pause that someone
// else holds; closing the game window ends the game.
#include "args.h"
#include "bm.h"
#include "cargs.h"
#include "cgamecfg.h"
#include "display.h"
#include "endlevel.h"
#include "event.h"
#include "fake-clock.h"
#include "frametime.h"
#include "cntrlcen.h"
#include "digi.h"
#include "game.h"
#include "gamepal.h"
#include "gamesave.h"
#include "gameseg.h"
#include "gametime.h"
#include "gen-level.h"
#include "gl-screen.h"
#include "gr.h"
#include "kconfig.h"
#include "key.h"
#include "menu.h"
#include "object.h"
#include "physfs-fixture.h"
#include "piggy.h"
#include "playership.h"
#include "playsave.h"
#include "robot.h"
#include "segment.h"
#include "window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace vks;
using vkc::F1_0;
using vkc::fix;

namespace
{

constexpr unsigned W = 640, H = 480;
#if VK_GAME == 1
constexpr vkgen::game this_game = vkgen::game::vk1;
#else
constexpr vkgen::game this_game = vkgen::game::vk2;
#endif // VK_GAME == 1

// A window that only counts its draw events.
vkc::window_event_result counting_handler(vkc::window *, const vkc::d_event &event, void *data)
{
	if (event.type == vkc::EVENT_WINDOW_DRAW)
		++*static_cast<unsigned *>(data);
	return vkc::window_event_result::ignored;
}

class GameWindow : public testing::Test
{
      protected:
	static void SetUpTestSuite()
	{
		if (!s_screen.start())
			return;
		// Closing the game plays the title song: an empty search path has
		// none.
		s_files.open();
		// No waiting on a GL fence, which sleeps on the test's clock for as
		// long as the software renderer takes: the frames wait only for
		// their 20 ms (whatever an earlier test left in the options; the
		// screen puts them back when it closes).
		CGameArg.OglSyncMethod = SYNC_GL_NONE;
		gr_init();
		Game_screen_mode = {W, H};
		gr_set_mode(Game_screen_mode);
		s_ready = true;
	}
	static void TearDownTestSuite()
	{
		s_screen.close();
		s_files.close();
		s_ready = false;
	}
	void SetUp() override
	{
		if (!s_ready)
			VKTEST_MISSING() << "no X server or SDL video: " << s_screen.error;
		m_args = CGameArg;
		m_game_args = GameArg;
		// 50 frames a second: each frame waits 20 ms on the test's clock.
		CGameArg.SysMaxFPS = 50;
		// The input is only what the test sends: no pointer grab, whose
		// warps reach the window as mouse motion whenever the X server
		// gets to them, and no mouse.
		CGameArg.CtlNoMouse = true;
		m_grab = CGameCfg.Grabinput;
		CGameCfg.Grabinput = false;
		CGameArg.SysAutoRecordDemo = false;
		// The frame draws the level's sides with no bitmaps, as without
		// game data: none is left from the tests before.
		GameBitmaps = {};
		// Robots of no type, whatever tables a test before loaded: the
		// level's robots stay where they are.
		m_robots = Robot_info;
		Robot_info = {};
		ASSERT_EQ(load_level_bytes("sample.rl2", vkgen::level_file(vkgen::sample_level(1, this_game), this_game)), LEVEL_LOADED) << Level_load_error;
		GameTime64 = 0;
		d_tick_count = 0;
		d_tick_carry = 0;
		Game_world_time_paused = {};
		PlayerCfg.CockpitMode = {CM_FULL_COCKPIT, CM_FULL_COCKPIT};
		// The frame runs the death sequence and the reactor's countdown:
		// none is left from before.
		Control_center_destroyed = 0;
		Player_dead_state = 0;
		Dead_player_camera = Viewer_save = nullptr;
		Death_sequence_aborted = Player_eggs_dropped = 0;
		dead_player_frame();
		// Nor a reactor countdown, whose end would end the level.
		Control_center_destroyed = 0;
		// A reactor that never fires: no level start readied this one, and a
		// reactor an earlier test woke would shoot at the ship.
		Control_center_present = 0;
		Control_center_been_hit = Control_center_player_been_seen = 0;
		m_clock.emplace(1000);
	}
	void TearDown() override
	{
		while (vkc::window *const w = vkc::window_get_first())
			if (!vkc::window_close(w))
				break;
		Game_wind = nullptr;
		Game_world_time_paused = {};
		m_clock.reset();
		CGameArg = m_args;
		GameArg = m_game_args;
		CGameCfg.Grabinput = m_grab;
		TmapInfo = {};
		Robot_info = m_robots;
#if VK_GAME == 2
		Num_flickering_lights = 0;
#endif // VK_GAME == 2
	}
	// n passes of the event loop; the game time after each.
	static std::vector<vkc::fix64> frames(unsigned n)
	{
		std::vector<vkc::fix64> t;
		for (unsigned i = 0; i < n; ++i)
		{
			vkc::event_process();
			t.push_back(GameTime64);
		}
		return t;
	}
	static inline vktest::gl_screen s_screen;
	static inline vktest::physfs_suite_dir s_files;
	static inline bool s_ready = false;
	std::optional<vktest::fake_clock> m_clock;
	decltype(CGameArg) m_args = CGameArg;
	decltype(GameArg) m_game_args = GameArg;
	bool m_grab = true;
	std::array<robot_info, MAX_ROBOT_TYPES> m_robots;
};

TEST_F(GameWindow, EachDrawAdvancesTheWorldByOneFrame)
{
	game();
	ASSERT_NE(Game_wind, nullptr);
	EXPECT_EQ(vkc::window_get_front(), Game_wind);
	EXPECT_EQ(Screen_mode, SCREEN_KIND_GAME);
	const grs_canvas &c = vkc::window_get_canvas(*Game_wind);
	EXPECT_EQ(c.cv_bitmap.bm_w, W);
	EXPECT_EQ(c.cv_bitmap.bm_h, H);
	// The full cockpit: the 3D view is the top two thirds.
	EXPECT_EQ(Screen_3d_window->cv_bitmap.bm_w, W);
	EXPECT_EQ(Screen_3d_window->cv_bitmap.bm_h, H * 2 / 3);
	const auto t = frames(30);
	// 20 ms a frame (1310 or 1311 in fix); one 30 Hz tick in most frames.
	vkc::fix64 before = 0;
	for (unsigned i = 0; i < t.size(); ++i)
	{
		EXPECT_GE(t[i] - before, 1310) << "frame " << i;
		EXPECT_LE(t[i] - before, 1311) << "frame " << i;
		before = t[i];
	}
	EXPECT_EQ(d_tick_count, static_cast<int>(t.back() / D_TICK_TIME)) << "game time " << t.back();
}

#if VK_GAME == 2
// The mine changes with the world: a sliding texture moves and a light
// blinks, each by the game time that passed.
TEST_F(GameWindow, SlidingTexturesAndBlinkingLightsFollowTheGameTime)
{
	segment &s = Segments.data()[0];
	unsigned solid = 6;
	for (unsigned sn = 0; sn < 6 && solid == 6; ++sn)
		if (s.children[sn] == segment_none)
			solid = sn;
	ASSERT_LT(solid, 6u);
	side &sd = s.sides[solid];
	const unsigned t = static_cast<uint16_t>(sd.tmap_num);
	TmapInfo[t].slide_u = 256;
	TmapInfo[t].lighting = F1_0;
	compute_slide_segs();
	Num_flickering_lights = 1;
	Flickering_lights[0] = {0, static_cast<int16_t>(solid), 0xAAAAAAAA, 0, F1_0 / 2};
	const fix u0 = sd.uvls[0].u;
	game();
	ASSERT_NE(Game_wind, nullptr);
	// During the flight out of the mine the world's time runs on, but of
	// the mine only the effects move.
	Endlevel_sequence = ENDSEQ_TUNNEL;
	frames(5);
	EXPECT_GT(GameTime64, 0);
	EXPECT_EQ(sd.uvls[0].u, u0);
	EXPECT_EQ(Flickering_lights[0].mask, 0xAAAAAAAAu);
	Endlevel_sequence = ENDSEQ_OFF;
	GameTime64 = 0;
	// 25 frames of 20 ms: half a second.
	frames(25);
	const vkc::fix64 passed = GameTime64;
	EXPECT_NEAR(sd.uvls[0].u - u0, passed, 4) << "a slide of 256 moves u by 1.0 a second (corners may wrap by whole units)";
	// The first step (at the first frame) turned the light on; the second
	// (half a second later) has not come yet, or turned it off.
	EXPECT_EQ(Flickering_lights[0].mask, passed < F1_0 / 2 + 1310 ? 0x55555555u : 0xAAAAAAAAu) << "game time " << passed;
}
#endif // VK_GAME == 2

// The screen kinds: the menu and game screens at the chosen resolution,
// switched only when it differs (the default canvas is chosen each time);
// game 2's movie screen at least 640 x 480 unless high-resolution movies
// are skipped.
TEST_F(GameWindow, EachScreenKindHasItsResolution)
{
	const auto screen = []
	{ return std::pair<unsigned, unsigned>{grd_curscreen->get_screen_width(), grd_curscreen->get_screen_height()}; };
	grs_canvas other = grd_curscreen->sc_canvas;
	gr_set_current_canvas(other);
	ASSERT_EQ(set_screen_mode(SCREEN_KIND_GAME), 1);
	ASSERT_EQ(set_screen_mode(SCREEN_KIND_GAME), 1);
	EXPECT_EQ(grd_curcanv, &grd_curscreen->sc_canvas);
	EXPECT_EQ(screen(), std::pair(W, H));
	Game_screen_mode = {320, 200};
	set_screen_mode(SCREEN_KIND_MENU);
	EXPECT_EQ(screen(), std::pair(320u, 200u));
#if VK_GAME == 2
	GameArg.GfxSkipHiresMovie = true;
	set_screen_mode(SCREEN_KIND_MOVIE);
	EXPECT_EQ(screen(), std::pair(320u, 200u));
	set_screen_mode(SCREEN_KIND_MENU);
	GameArg.GfxSkipHiresMovie = false;
	set_screen_mode(SCREEN_KIND_MOVIE);
	EXPECT_EQ(screen(), std::pair(W, H));
	EXPECT_EQ(Screen_mode, SCREEN_KIND_MOVIE);
#endif // VK_GAME == 2
	Game_screen_mode = {W, H};
	set_screen_mode(SCREEN_KIND_GAME);
	EXPECT_EQ(screen(), std::pair(W, H));
}

TEST_F(GameWindow, AWindowInFrontStopsTheWorldUntilItCloses)
{
	game();
	ASSERT_NE(Game_wind, nullptr);
	frames(3);
	// Two sounds playing on channels: one that ends when silenced, one
	// that plays for as long as its place exists.
	const auto saved_sounds = SoundObjects;
	const int saved_active = N_active_sound_objects;
	SoundObjects = {};
	SoundObjects[0].flags = SOF_USED | SOF_LINK_TO_POS;
	SoundObjects[0].channel = 3;
	SoundObjects[1].flags = SOF_USED | SOF_LINK_TO_POS | SOF_PLAY_FOREVER;
	SoundObjects[1].channel = 4;
	N_active_sound_objects = 2;
	unsigned draws = 0;
	vkc::window *const menu = vkc::window_create(&grd_curscreen->sc_canvas, 0, 0, W, H, counting_handler, &draws);
	ASSERT_NE(menu, nullptr);
	EXPECT_EQ(Game_world_time_paused.time_paused, 1u);
	// Losing the front paused the sounds: the ending one is gone, the
	// lasting one waits without a channel.
	EXPECT_EQ(SoundObjects[0].flags, 0);
	EXPECT_EQ(SoundObjects[1].channel, -1);
	EXPECT_NE(SoundObjects[1].flags & SOF_USED, 0);
	EXPECT_EQ(N_active_sound_objects, 0);
	SoundObjects = saved_sounds;
	N_active_sound_objects = saved_active;
	const vkc::fix64 stopped = GameTime64;
	frames(10);
	vktest::fake_clock::advance(5000);
	EXPECT_EQ(GameTime64, stopped) << "the world moved behind a menu";
	EXPECT_EQ(draws, 10u);
	ASSERT_TRUE(vkc::window_close(menu));
	EXPECT_EQ(Game_world_time_paused.time_paused, 0u);
	// The next frame holds none of the time the menu was open.
	frames(1);
	EXPECT_GE(GameTime64 - stopped, 1310);
	EXPECT_LE(GameTime64 - stopped, 1311);
}

// In a network game the world runs on behind a menu; a pause taken
// meanwhile (blocking work) is not the game window's to end when it comes
// back to the front.
TEST_F(GameWindow, ComingBackToTheFrontLeavesAPauseHeldElsewhere)
{
	game();
	ASSERT_NE(Game_wind, nullptr);
	Game_mode = GM_NETWORK;
	unsigned draws = 0;
	vkc::window *const menu = vkc::window_create(&grd_curscreen->sc_canvas, 0, 0, W, H, counting_handler, &draws);
	ASSERT_NE(menu, nullptr);
	EXPECT_EQ(Game_world_time_paused.time_paused, 0u);
	const vkc::fix64 behind = GameTime64;
	frames(2);
	EXPECT_GT(GameTime64, behind) << "a network game stopped behind a menu";
	{
		const pause_game_world_time held;
		ASSERT_TRUE(vkc::window_close(menu));
		EXPECT_EQ(Game_world_time_paused.time_paused, 1u);
		const vkc::fix64 stopped = GameTime64;
		frames(3);
		EXPECT_EQ(GameTime64, stopped);
	}
	EXPECT_EQ(Game_world_time_paused.time_paused, 0u);
	Game_mode = 0;
}

// The default key bindings fly the ship: a key held through frames that
// reach the game window thrusts or turns it by the frame step, and the
// ship moves by physics; released, the ship keeps only its drift.
struct flight_key_case
{
	const char *what;
	int key;
	int forward; // sign of the distance flown along the ship's nose
	int turned;  // sign of the nose's turn towards the ship's right
	friend std::ostream &operator<<(std::ostream &os, const flight_key_case &c) { return os << c.what; }
};

class FlightKeys : public GameWindow, public testing::WithParamInterface<flight_key_case>
{
      protected:
	void SetUp() override
	{
		GameWindow::SetUp();
		m_ship = only_player_ship;
		// The generator's ship, without its bobbing.
		only_player_ship.mass = 4 * F1_0;
		only_player_ship.drag = F1_0 / 2;
		only_player_ship.max_thrust = 0x78000;
		only_player_ship.max_rotthrust = F1_0 / 2;
		only_player_ship.wiggle = 0;
		reset_player_object();
		new_player_config();
		// No cruise speed left from before, and a ship of its own size,
		// whatever model an earlier test loaded.
		reset_cruise();
		ConsoleObject->size = 2 * F1_0;
	}
	void TearDown() override
	{
		only_player_ship = m_ship;
		Controls = {};
		GameWindow::TearDown();
	}
	player_ship m_ship{};
};

TEST_P(FlightKeys, TheBindingsDriveTheShip)
{
	const auto &c = GetParam();
	game();
	ASSERT_NE(Game_wind, nullptr);
	object &ship = *ConsoleObject;
	ASSERT_EQ(ship.control_type, CT_FLYING);
	frames(2);
	const vms_vector start = ship.pos;
	const vms_matrix facing = ship.orient;
	ASSERT_EQ(vkc::window_send_event(*Game_wind, vkc::d_event_keycommand(vkc::EVENT_KEY_COMMAND, c.key)), vkc::window_event_result::ignored);
	frames(25);
	ASSERT_EQ(vkc::window_send_event(*Game_wind, vkc::d_event_keycommand(vkc::EVENT_KEY_RELEASE, c.key)), vkc::window_event_result::ignored);
	frames(2);
	vms_vector flown;
	vm_vec_sub(flown, ship.pos, start);
	const fix along = vm_vec_dot(flown, facing.fvec);
	const fix turn = vm_vec_dot(ship.orient.fvec, facing.rvec);
	const auto sign = [](fix v, fix threshold)
	{ return v > threshold ? 1 : v < -threshold ? -1
		                                    : 0; };
	EXPECT_EQ(sign(along, F1_0 / 2), c.forward) << c << ": flew " << along;
	EXPECT_EQ(sign(turn, F1_0 / 512), c.turned) << c << ": turned " << turn;
	EXPECT_NE(find_point_seg(ship.pos, ship.segnum), segment_none) << c;
	// No key: the controls are still.
	EXPECT_EQ(Controls.forward_thrust_time, 0) << c;
	EXPECT_EQ(Controls.heading_time, 0) << c;
}

INSTANTIATE_TEST_SUITE_P(Defaults, FlightKeys,
                         testing::ValuesIn(std::vector<flight_key_case>{
                             {"accelerate", vkc::KEY_A, 1, 0},
                             {"reverse", vkc::KEY_Z, -1, 0},
                             {"turn left", vkc::KEY_LEFT, 0, -1},
                             {"turn right", vkc::KEY_RIGHT, 0, 1},
                         }),
                         [](const testing::TestParamInfo<flight_key_case> &i)
                         {
	                         std::string s = i.param.what;
	                         std::replace(s.begin(), s.end(), ' ', '_');
	                         return s;
                         });

TEST_F(GameWindow, ClosingItEndsTheGame)
{
	game();
	ASSERT_NE(Game_wind, nullptr);
	frames(2);
	Game_mode = 0;
	ASSERT_TRUE(vkc::window_close(Game_wind));
	EXPECT_EQ(Game_wind, nullptr);
	EXPECT_EQ(Game_mode, GM_GAME_OVER);
	EXPECT_EQ(vkc::window_get_front(), nullptr);
}

} // namespace
