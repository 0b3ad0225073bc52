// The gauges under a private X server on the sample's pictures: each
// gauge of the full cockpit and the status bar where the layout puts it
// for the player's state, the energy bar cut down as energy falls, the key
// icons of the full-screen HUD, the dot reticle in its colour, the
// automap of the sample level with its walls and (game 2) a marker, and
// the lines the frame writes on its view (chat, macro and marker input, a
// demo's state) and the network game's player list.
#include "automap.h"
#include "bm.h"
#include "cheats.h"
#include "controls.h"
#include "cargs.h"
#include "display.h"
#include "game.h"
#include "gamefont.h"
#include "gauges.h"
#include "3d.h"
#include "event.h"
#include "fake-clock.h"
#include "gen-font.h"
#include "gen-level.h"
#include "gen-pcx.h"
#include "gen-ham.h"
#include "gen-palette.h"
#include "gen-pig.h"
#include "gen-sounds.h"
#include "gen-vn1.h"
#include "gl-screen.h"
#include "gr-draw.h"
#include "gr.h"
#include "frametime.h"
#include "gamesave.h"
#include "gameseq.h"
#include "hudmsg.h"
#include "laser.h"
#include "config.h"
#include "endlevel.h"
#include "cntrlcen.h"
#include "gr-font.h"
#include "newdemo.h"
#include "multi.h"
#include "gamecntl.h"
#include "gamerend.h"
#include "key.h"
#include "kconfig.h"
#include "object.h"
#include "palette.h"
#include "physfs-fixture.h"
#include "piggy.h"
#include "player.h"
#include "playsave.h"
#include "vkgen.h"
#include "window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

using namespace vks;
using vkc::F1_0;

namespace
{

constexpr unsigned W = 640, H = 480;

class GaugeDisplay : public testing::Test
{
      protected:
	static void SetUpTestSuite()
	{
		if (!s_screen.start())
			return;
		s_files.open();
		s_files.put_all(vkgen::sample_font_files());
		s_files.put_all(vkgen::sample_picture_files(VK_GAME == 1 ? vkgen::game::vk1 : vkgen::game::vk2));
#if VK_GAME == 1
		s_files.put_all(vkgen::vn1_sample_data_files(vkgen::vn1_form::table_block));
#else
		s_files.put_all(std::vector<vkgen::hog_entry>{
		    {"vornask2.ham", vkgen::sample_ham_file()},
		    {"vornask2.s11", vkgen::sound_file(vkgen::sample_sounds())},
		    {"vornask2.s22", vkgen::sound_file(vkgen::sample_sounds())},
		    {"groupa.pig", vkgen::sample_pig_file()},
		});
#endif // VK_GAME == 1
		CGameArg.DbgGlReadPixelsOk = true;
		gr_init();
		gr_set_mode({W, H});
		// The palette before the fonts: their textures take its colours.
		const auto pal = vkgen::sample_palette_file();
		vkc::gr_read_palette_bytes(pal, true);
		vkc::gr_palette_load(vkc::gr_palette);
		gamefont_init();
		gamedata_init();
#if VK_GAME == 2
		piggy_init_pigfile("groupa.pig");
#endif // VK_GAME == 2
		s_ready = true;
	}
	static void TearDownTestSuite()
	{
		if (s_ready)
		{
			close_gauges();
			gamedata_close();
			gamefont_close();
		}
		s_screen.close();
		s_files.close();
		s_ready = false;
	}
	void SetUp() override
	{
		if (!s_ready)
			VKTEST_MISSING() << "no X server or SDL video: " << s_screen.error;
		m_console = ConsoleObject;
		m_cfg = PlayerCfg;
		// A pilot's settings from an earlier test would change what is
		// drawn: with the mouse on, the automap turns with its motion.
		new_player_config();
		kc_set_controls();
		m_ship = {};
		m_ship.shields = 100 * F1_0;
		auto &pi = m_ship.ctype.player_info;
		pi.energy = 100 * F1_0;
		pi.homing_object_dist = -F1_0;
#if VK_GAME == 2
		Afterburner_charge = F1_0;
#endif // VK_GAME == 2
		ConsoleObject = &m_ship;
		Viewer = &m_ship;
		Players[Player_num] = {};
		Players[Player_num].lives = 3;
		PlayerCfg.HudMode = HudType::Standard;
		HUD_clear_messages();
		init_gauges();
		vkc::gr_set_default_canvas();
		vkc::gr_clear_canvas(0);
	}
	void TearDown() override
	{
		ConsoleObject = m_console;
		Viewer = nullptr;
		PlayerCfg = m_cfg;
		kc_set_controls();
	}
	// The colour of gauge g drawn at layout position (x, y): a pixel left
	// of its middle on the screen against the picture's own.
	static void expect_gauge_at(unsigned g, int x, int y, const char *what)
	{
		const bool hires = hud_hires();
		const bitmap_index bi = hires ? Gauges_hires[g] : Gauges[g];
		ASSERT_NE(bi.index, 0) << what;
		const vkc::grs_bitmap &bm = *piggy_paged_in(bi);
		const int cx = bm.bm_w / 8 + 1, cy = bm.bm_h / 2;
		const uint8_t c = bm.bm_data[cy * bm.bm_rowsize + cx];
		const auto got = vktest::read_pixel(hud_scale_x(x + cx, hires), hud_scale_y(y + cy, hires));
		const auto &p = vkc::gr_palette[c];
		expect_near(got, {p.r * 4, p.g * 4, p.b * 4}, what);
	}
	static void expect_near(const vktest::rgb &got, const vktest::rgb &want, const char *what)
	{
		for (int k = 0; k < 3; ++k)
			EXPECT_LE(std::abs(got[k] - want[k]), 8 + s_screen.step) << what << ": channel " << k << " is " << got[k] << ", wants " << want[k];
	}
	static inline vktest::gl_screen s_screen;
	static inline vktest::physfs_suite_dir s_files;
	static inline bool s_ready = false;
	object *m_console = nullptr;
	player_config m_cfg{};
	object m_ship{};
};

struct gauge_case
{
	const char *what;
	int mode;
	int shields;
	uint32_t flags;
	unsigned gauge;
	int lo_x, lo_y, hi_x, hi_y;
};

std::ostream &operator<<(std::ostream &o, const gauge_case &c)
{
	return o << c.what;
}

class GaugeAtPlace : public GaugeDisplay, public testing::WithParamInterface<gauge_case>
{
};

TEST_P(GaugeAtPlace, DrawnWhereTheLayoutSays)
{
	const auto &c = GetParam();
	PlayerCfg.CockpitMode = {c.mode, c.mode};
	m_ship.shields = c.shields * F1_0;
	m_ship.ctype.player_info.powerup_flags = c.flags;
	render_gauges();
	const bool hires = hud_hires();
	expect_gauge_at(c.gauge, hires ? c.hi_x : c.lo_x, hires ? c.hi_y : c.lo_y, c.what);
}

const gauge_case gauge_cases[] = {
    {"cockpit shield bar, full", CM_FULL_COCKPIT, 100, 0, GAUGE_SHIELDS, 146, 155, 292, 375},
    {"cockpit shield bar at 45", CM_FULL_COCKPIT, 45, 0, GAUGE_SHIELDS + 5, 146, 155, 292, 375},
    {"cockpit homing light off", CM_FULL_COCKPIT, 100, 0, GAUGE_HOMING_WARNING_OFF, 7, 171, 13, 416},
#if VK_GAME == 1
    {"cockpit blue key held", CM_FULL_COCKPIT, 100, PLAYER_FLAGS_BLUE_KEY, GAUGE_BLUE_KEY, 45, 152, 91, 374},
    {"cockpit red key absent", CM_FULL_COCKPIT, 100, 0, GAUGE_BLUE_KEY_OFF + 2, 43, 172, 87, 417},
#else
    {"cockpit blue key held", CM_FULL_COCKPIT, 100, PLAYER_FLAGS_BLUE_KEY, GAUGE_BLUE_KEY, 272, 152, 535, 374},
    {"cockpit red key absent", CM_FULL_COCKPIT, 100, 0, GAUGE_BLUE_KEY_OFF + 2, 274, 172, 539, 416},
    {"status-bar afterburner", CM_STATUS_BAR, 100, 0, SB_GAUGE_AFTERBURNER, 98, 184, 196, 445},
#endif // VK_GAME == 1
    {"status-bar shield bar at 5", CM_STATUS_BAR, 5, 0, GAUGE_SHIELDS + 9, 123, 163, 247, 395},
    {"status-bar gold key held", CM_STATUS_BAR, 100, PLAYER_FLAGS_GOLD_KEY, SB_GAUGE_BLUE_KEY + 1, 11, 169, 26, 422},
    {"status-bar ship icon", CM_STATUS_BAR, 100, 0, GAUGE_SHIPS, 128, 168, 258, 405},
};

INSTANTIATE_TEST_SUITE_P(Gauges, GaugeAtPlace, testing::ValuesIn(gauge_cases));

TEST_F(GaugeDisplay, StatusBarEnergyIsCutFromTheTop)
{
	PlayerCfg.CockpitMode = {CM_STATUS_BAR, CM_STATUS_BAR};
	const bool hires = hud_hires();
#if VK_GAME == 1
	const int gy = hires ? 390 : 155;
#else
	const int gy = hires ? 381 : 153;
#endif // VK_GAME == 1
	const int gx = hires ? 196 : 98;
	render_gauges();
	expect_gauge_at(SB_GAUGE_ENERGY, gx, gy, "full energy");
	// At half energy the top half of the gauge is black, the bottom shows.
	vkc::gr_clear_canvas(0);
	m_ship.ctype.player_info.energy = 50 * F1_0;
	render_gauges();
	const auto &black = vkc::gr_palette[0];
	expect_near(vktest::read_pixel(hud_scale_x(gx + 6, hires), hud_scale_y(gy + 3, hires)), {black.r * 4, black.g * 4, black.b * 4}, "top at half energy");
	const int bottom = hires ? 55 : 26;
	const bitmap_index bi = hires ? Gauges_hires[SB_GAUGE_ENERGY] : Gauges[SB_GAUGE_ENERGY];
	const vkc::grs_bitmap &bm = *piggy_paged_in(bi);
	const auto &p = vkc::gr_palette[bm.bm_data[bottom * bm.bm_rowsize + bm.bm_w / 2]];
	expect_near(vktest::read_pixel(hud_scale_x(gx + bm.bm_w / 2, hires), hud_scale_y(gy + bottom, hires)), {p.r * 4, p.g * 4, p.b * 4}, "bottom at half energy");
}

TEST_F(GaugeDisplay, FullScreenHudShowsTheKeysHeld)
{
	PlayerCfg.CockpitMode = {CM_FULL_SCREEN, CM_FULL_SCREEN};
	m_ship.ctype.player_info.powerup_flags = PLAYER_FLAGS_BLUE_KEY;
	PlayerCfg.ReticleType = 2;
	vkc::gr_set_default_canvas();
	draw_hud();
	const bool hires = hud_hires();
	const vkc::grs_bitmap &key = *piggy_paged_in(hires ? Gauges_hires[KEY_ICON_BLUE] : Gauges[KEY_ICON_BLUE]);
	const vkc::grs_bitmap &lives = *piggy_paged_in(hires ? Gauges_hires[GAUGE_LIVES] : Gauges[GAUGE_LIVES]);
	const int x = static_cast<int>(FSPACX(2)) + hud_scale_y(key.bm_w / 2, hires);
	const int y = static_cast<int>(FSPACY(1)) + hud_scale_y(lives.bm_h, hires) + hud_scale_y(key.bm_h / 2, hires);
	const auto &p = vkc::gr_palette[key.bm_data[(key.bm_h / 2) * key.bm_rowsize + key.bm_w / 2]];
	expect_near(vktest::read_pixel(x, y), {p.r * 4, p.g * 4, p.b * 4}, "blue key icon");
}

// In a team game the status bar's ship is drawn in the team's colour.
TEST_F(GaugeDisplay, ATeamGamesShipIconIsInTheTeamsColour)
{
	PlayerCfg.CockpitMode = {CM_STATUS_BAR, CM_STATUS_BAR};
	Game_mode = GM_NETWORK | GM_TEAM;
	Netgame = {};
	Netgame.team_vector = static_cast<uint8_t>(1u << Player_num);
	render_gauges();
	expect_gauge_at(GAUGE_SHIPS + 1, hud_hires() ? 258 : 128, hud_hires() ? 405 : 168, "the second team's ship");
	Game_mode = GM_GAME_OVER;
	Netgame = {};
}

#if VK_GAME == 2
// A capture-the-flag carrier sees the flag of its team's colour under the
// keys of the full-screen HUD.
TEST_F(GaugeDisplay, TheCarriedFlagShowsInItsTeamsColour)
{
	PlayerCfg.CockpitMode = {CM_FULL_SCREEN, CM_FULL_SCREEN};
	PlayerCfg.ReticleType = 2;
	Game_mode = GM_NETWORK | GM_TEAM | GM_CAPTURE;
	Netgame = {};
	Show_kill_list = 0;
	for (const unsigned team : {0u, 1u})
	{
		Netgame.team_vector = static_cast<uint8_t>(team << Player_num);
		m_ship.ctype.player_info.powerup_flags = PLAYER_FLAGS_HAS_TEAM_FLAG;
		vkc::gr_set_default_canvas();
		vkc::gr_clear_canvas(0);
		draw_hud();
		const bool hires = hud_hires();
		const unsigned gauge = team ? FLAG_ICON_BLUE : FLAG_ICON_RED;
		const hud_carried c = hud_carried_layout({FSPACX(1), FSPACY(1), 0, static_cast<int>(W), static_cast<int>(H), nullptr});
		ASSERT_EQ(c.flag_gauge, gauge);
		const vkc::grs_bitmap &flag = *piggy_paged_in(hires ? Gauges_hires[gauge] : Gauges[gauge]);
		const auto &p = vkc::gr_palette[flag.bm_data[(flag.bm_h / 2) * flag.bm_rowsize + flag.bm_w / 2]];
		const int x = c.flag_x + hud_scale_y(flag.bm_w / 2, hires), y = c.flag_y + hud_scale_y(flag.bm_h / 2, hires);
		expect_near(vktest::read_pixel(x, y), {p.r * 4, p.g * 4, p.b * 4}, team ? "blue flag" : "red flag");
	}
	Game_mode = GM_GAME_OVER;
	Netgame = {};
	Show_kill_list = 1;
}
#endif // VK_GAME == 2

TEST_F(GaugeDisplay, DotReticleInItsColour)
{
	PlayerCfg.ReticleType = 4;
	PlayerCfg.ReticleRGBA = {0, 31, 0, 0};
	PlayerCfg.ReticleSize = 0;
	vkc::gr_set_default_canvas();
	show_reticle(PlayerCfg.ReticleType, 1);
	const auto &p = vkc::gr_palette[vkc::gr_find_closest_color(0, 62, 0)];
	expect_near(vktest::read_pixel(W / 2, H / 2), {p.r * 4, p.g * 4, p.b * 4}, "reticle centre");
	// Outside the dot nothing is drawn.
	const auto &black = vkc::gr_palette[0];
	expect_near(vktest::read_pixel(W / 2 + reticle_size(H, 0), H / 2), {black.r * 4, black.g * 4, black.b * 4}, "beside the dot");
}

TEST_F(GaugeDisplay, AutomapShowsTheSeenWallsAndAMarker)
{
	constexpr vkgen::game g = VK_GAME == 1 ? vkgen::game::vk1 : vkgen::game::vk2;
	ASSERT_EQ(load_level_bytes("sample.lvl", vkgen::level_file(vkgen::sample_level(1, g), g)), LEVEL_LOADED) << Level_load_error;
	object &ship = Objects.data()[0];
	ConsoleObject = &ship;
	Viewer = &ship;
	automap_clear_visited();
	// A single-player game without the full-map cheat.
	Game_mode = 0;
	cheats = {};
	// The first corridor cubes are seen; the reactor room is not.
	for (segnum_t s = 0; s < 4; ++s)
		Automap_visited[s] = 1;
	vktest::fake_clock clock(1000);
#if VK_GAME == 2
	vkc::vms_vector at;
	vkc::vm_vec_scale_add(at, ship.pos, ship.orient.fvec, 10 * F1_0);
	const auto m = drop_marker_object(at, ship.segnum, ship.orient, 0);
	ASSERT_NE(m, object_none);
	MarkerObject[0] = static_cast<uint16_t>(static_cast<objnum_t>(m));
#endif // VK_GAME == 2
	do_automap();
	ASSERT_EQ(Automap_active, 1);
	vkc::event_process();
	const auto frame = vktest::last_frame();
	ASSERT_EQ(frame.w, W);
	// The map's wire frame: plain walls in light grey inside the view.
	const auto &grey = vkc::gr_palette[vkc::gr_find_closest_color(58, 58, 58)];
	unsigned wall_pixels = 0, marker_pixels = 0;
	for (unsigned y = H / 6; y < H / 6 + static_cast<unsigned>(H / 1.45); ++y)
		for (unsigned x = W / 23; x < W / 23 + static_cast<unsigned>(W / 1.1); ++x)
		{
			const auto c = frame.at(x, y);
			wall_pixels += std::abs(c[0] - grey.r * 4) <= 8 && std::abs(c[1] - grey.g * 4) <= 8 && std::abs(c[2] - grey.b * 4) <= 8;
			marker_pixels += c[0] >= 40 && c[1] <= 16 && c[2] <= 16;
		}
	EXPECT_GT(wall_pixels, 50u);
#if VK_GAME == 2
	EXPECT_GT(marker_pixels, 20u) << "the marker's red spheres";
#else
	EXPECT_EQ(marker_pixels, 0u) << "game 1 has no markers";
#endif // VK_GAME == 2
	while (vkc::window *const w = vkc::window_get_front())
		if (!vkc::window_close(w))
			break;
	EXPECT_EQ(Automap_active, 0);
	automap_clear_visited();
	Segments.set_count(0);
}

// The lines typed or shown on the 3D view of the frame: a chat message or
// a macro of a network game, (game 2) a marker's text, and a demo's
// recording or playback state. Each shows only in the band of its line:
// the frame with it differs from the frame without it nowhere else.
struct hud_line_case
{
	const char *what;
	void (*prepare)(); // the state both frames share
	void (*show)();    // what makes the line appear
	int line;          // its line: -1 the demo line near the bottom, -2 none
};

std::ostream &operator<<(std::ostream &o, const hud_line_case &c)
{
	return o << c.what;
}

class HudLine : public GaugeDisplay, public testing::WithParamInterface<hud_line_case>
{
      protected:
	void SetUp() override
	{
		GaugeDisplay::SetUp();
		if (!s_ready)
			return;
		constexpr vkgen::game g = VK_GAME == 1 ? vkgen::game::vk1 : vkgen::game::vk2;
		ASSERT_EQ(load_level_bytes("sample.lvl", vkgen::level_file(vkgen::sample_level(1, g), g)), LEVEL_LOADED) << Level_load_error;
		ConsoleObject = Viewer = &Objects.data()[0];
		Players[Player_num].objnum = 0;
		object &ship = *ConsoleObject;
		ship.shields = 100 * F1_0;
		ship.ctype.player_info = m_ship.ctype.player_info;
		Player_dead_state = 0;
		GameTime64 = 100 * F1_0;
		FrameTime = F1_0 / 30;
		// The mine's sides draw nothing: the lines are what is compared.
		m_num_textures = NumTextures;
		NumTextures = 0;
		clear_lines();
		// Nothing else on the view: no cockpit windows, frame rate, reactor
		// countdown or exit flight.
#if VK_GAME == 2
		PlayerCfg.Cockpit3DView = {CV_NONE, CV_NONE};
		PlayerCfg.MissileViewEnabled = MissileViewMode::None;
		PlayerCfg.GuidedInBigWindow = 0;
		Guided_missile.fill(nullptr);
		Missile_viewer = nullptr;
		BigWindowSwitch = 0;
#endif // VK_GAME == 2
		m_fps = GameCfg.FPSIndicator;
		GameCfg.FPSIndicator = 0;
		Control_center_destroyed = 0;
		Endlevel_sequence = 0;
		// The level has just begun: a time limit has its time left. No
		// message left by an earlier test (a long one moves the lines
		// aside) and no colour found in another palette.
		ThisLevelTime = 0;
		HUD_clear_messages();
		Color_0_31_0 = -1;
		// No network game's names nor pilot's lifetime kills left by an
		// earlier test: the player list centres its lines of them, and a
		// long one would run past its box.
		Netgame = {};
		PlayerCfg.NetlifeKills = PlayerCfg.NetlifeKilled = 0;
		PlayerCfg.CockpitMode = {CM_FULL_SCREEN, CM_FULL_SCREEN};
		Game_screen_mode = {W, H};
		Screen_mode = -1;
		set_screen_mode(SCREEN_KIND_GAME);
		init_cockpit();
	}
	void TearDown() override
	{
		if (s_ready)
		{
			clear_lines();
			GameCfg.FPSIndicator = m_fps;
			NumTextures = m_num_textures;
			Screen_3d_window.reset();
			Segments.set_count(0);
		}
		GaugeDisplay::TearDown();
	}
	static void clear_lines()
	{
		Game_mode = 0;
		multi_sending_message.fill(msgsend_none);
		multi_defining_message = 0;
		Network_message = {};
		Newdemo_state = ND_STATE_NORMAL;
		Newdemo_num_written = 0;
		Newdemo_show_percentage = 1;
		netplayerinfo_on = 0;
		Rear_view = 0;
		// The kill list as a new game starts it, with no time left from
		// the list an earlier game showed for a while.
		Show_kill_list = 1;
		Show_kill_list_timer = 0;
#if VK_GAME == 2
		DefiningMarkerMessage = 0;
		Marker_input = {};
#endif // VK_GAME == 2
	}
	// The frame's picture, rows from the bottom.
	static std::vector<uint8_t> frame()
	{
		glClearColor(0, 0, 0, 0);
		glClear(GL_COLOR_BUFFER_BIT);
		game_render_frame();
		std::vector<uint8_t> rgba(W * H * 4);
		glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
		return rgba;
	}
	unsigned m_num_textures = 0;
	bool m_fps = false;
	// The rows and columns at which two frames differ: {left, top, right,
	// bottom}, right -1 when none.
	static std::array<int, 4> differing(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b)
	{
		std::array<int, 4> box{static_cast<int>(W), static_cast<int>(H), -1, -1};
		for (unsigned y = 0; y < H; ++y)
			for (unsigned x = 0; x < W; ++x)
			{
				const std::size_t i = (static_cast<std::size_t>(H - 1 - y) * W + x) * 4;
				if (std::memcmp(&a[i], &b[i], 3))
				{
					box[0] = std::min(box[0], static_cast<int>(x));
					box[1] = std::min(box[1], static_cast<int>(y));
					box[2] = std::max(box[2], static_cast<int>(x));
					box[3] = std::max(box[3], static_cast<int>(y));
				}
			}
		return box;
	}
};

TEST_P(HudLine, ShowsInTheBandOfItsLine)
{
	const auto &c = GetParam();
	// Both frames at the same moment: nothing that blinks by the clock
	// differs between them.
	vktest::fake_clock clock(1000);
	c.prepare();
	const std::vector<uint8_t> without = frame();
	c.show();
	const std::vector<uint8_t> with = frame();
	const auto box = differing(with, without);
	const int top = box[1], bottom = box[3];
	if (c.line == -2)
	{
		EXPECT_EQ(bottom, -1) << c << ": nothing is shown";
		return;
	}
	ASSERT_GE(bottom, 0) << c << ": nothing was drawn";
	const vkc::grs_font &font = *Gamefonts[4];
	const float spacing = static_cast<float>(vkc::gr_line_advance(font));
	const int y = c.line == -1 ? static_cast<int>(H - 2 * spacing) : static_cast<int>(static_cast<float>(font.ft_h / 5) * vkc::FNTScaleY + c.line * spacing);
	EXPECT_GE(top, y) << c;
	EXPECT_LE(bottom, y + font.ft_h * vkc::FNTScaleY + 1) << c;
}

const hud_line_case hud_line_cases[] = {
    {"a chat message", []
     { Game_mode = GM_NETWORK; },
     []
     {
	     multi_sending_message[Player_num] = msgsend_typing;
	     std::strcpy(Network_message.data(), "hello");
     },
     5},
    {"a macro being defined", []
     { Game_mode = GM_NETWORK; },
     []
     {
	     multi_defining_message = 2;
	     std::strcpy(Network_message.data(), "go");
     },
     5},
    {"a time limit's seconds left", []
     {
	     Game_mode = GM_NETWORK;
	     Show_kill_list = 0; },
     []
     { Netgame.PlayTimeAllowed = 1; },
     1},
    {"chat outside a network game", [] {},
     []
     {
	     multi_sending_message[Player_num] = msgsend_typing;
	     std::strcpy(Network_message.data(), "hello");
     },
     -2},
#if VK_GAME == 2
    {"a marker's text", [] {},
     []
     {
	     DefiningMarkerMessage = 1;
	     std::strcpy(Marker_input.data(), "exit");
     },
     5},
#endif // VK_GAME == 2
    {"a demo being recorded", [] {},
     []
     {
	     Newdemo_state = ND_STATE_RECORDING;
	     Newdemo_num_written = 5000;
     },
     -1},
    {"a demo played back", []
     {
	     Newdemo_state = ND_STATE_PLAYBACK;
	     Newdemo_show_percentage = 0; },
     []
     { Newdemo_show_percentage = 1; },
     -1},
    {"a demo played back without its percentage", []
     { Newdemo_show_percentage = 0; },
     []
     { Newdemo_state = ND_STATE_PLAYBACK; },
     -2},
};

INSTANTIATE_TEST_SUITE_P(Lines, HudLine, testing::ValuesIn(hud_line_cases), [](const testing::TestParamInfo<hud_line_case> &i)
                         {
	                         std::string s = i.param.what;
	                         for (char &ch : s)
		                         if (!std::isalnum(static_cast<unsigned char>(ch)))
			                         ch = '_';
	                         return s; });

// In a network game the player-information overlay lists the players in
// its box over the middle of the screen; outside one it shows nothing.
TEST_F(HudLine, ThePlayerListShowsInItsBoxInANetworkGame)
{
	vktest::fake_clock clock(1000);
	Players[Player_num].connected = CONNECT_PLAYING;
	std::strcpy(Players[Player_num].callsign.data(), "alpha");
	const unsigned players = N_players;
	N_players = 1;
	Game_mode = GM_NETWORK;
	const std::vector<uint8_t> without = frame();
	netplayerinfo_on = 1;
	const auto box = differing(frame(), without);
	const vkc::grs_font &font = *Gamefonts[4];
	const float xu = static_cast<float>(font.ft_w / 7) * vkc::FNTScaleX, yu = static_cast<float>(font.ft_h / 5) * vkc::FNTScaleY;
	ASSERT_GE(box[2], 0) << "nothing was drawn";
	EXPECT_GE(box[0], static_cast<int>(W / 2 - 120 * xu));
	// The last column's heading may run past the box's right edge.
	EXPECT_LT(box[2], static_cast<int>(W));
	EXPECT_GE(box[1], static_cast<int>(H / 2 - 84 * yu));
	EXPECT_LE(box[3], static_cast<int>(H / 2 + 84 * yu) + 1);
	EXPECT_GT(box[2] - box[0], static_cast<int>(100 * xu)) << "its columns";
	Game_mode = 0;
	const std::vector<uint8_t> solo = frame();
	netplayerinfo_on = 0;
	EXPECT_EQ(differing(solo, frame())[2], -1) << "no overlay outside a network game";
	N_players = players;
}

// A network game's kill list shows its rows at the bottom of the view,
// and a list shown for a while ends when its time runs out.
TEST_F(HudLine, TheKillListShowsAtTheBottomUntilItsTimeRunsOut)
{
	vktest::fake_clock clock(1000);
	Players[Player_num].connected = CONNECT_PLAYING;
	std::strcpy(Players[Player_num].callsign.data(), "alpha");
	const unsigned players = N_players;
	N_players = 1;
	Game_mode = GM_NETWORK;
	Show_kill_list = 0;
	const std::vector<uint8_t> without = frame();
	Show_kill_list = 1;
	const auto box = differing(frame(), without);
	const vkc::grs_font &font = *Gamefonts[4];
	const float spacing = static_cast<float>(vkc::gr_line_advance(font));
	ASSERT_GE(box[2], 0) << "nothing was drawn";
	EXPECT_GE(box[1], static_cast<int>(H - spacing)) << "one row above the bottom";
	EXPECT_LT(box[3], static_cast<int>(H));
	EXPECT_LT(box[2], static_cast<int>(W / 4)) << "in the left column";
	// Less than a frame left: this frame ends the list.
	Show_kill_list_timer = FrameTime / 2;
	EXPECT_EQ(differing(frame(), without)[2], -1) << "the list ended";
	EXPECT_EQ(Show_kill_list, 0);
	N_players = players;
}

// A co-operative player's ship ahead of the viewer gets its name under
// the ship's middle, in the player's colour.
TEST_F(HudLine, AFriendsNameShowsUnderItsShip)
{
	vktest::fake_clock clock(1000);
	const object &me = *ConsoleObject;
	vms_vector ahead;
	vkc::vm_vec_scale_add(ahead, me.pos, me.orient.fvec, 5 * F1_0);
	const auto friend_ship = obj_create(OBJ_PLAYER, 1, me.segnum, ahead, &me.orient, F1_0, CT_NONE, MT_NONE, RT_NONE);
	ASSERT_NE(friend_ship, object_none);
	const unsigned players = N_players;
	N_players = 2;
	Players[Player_num].connected = Players[1].connected = CONNECT_PLAYING;
	Players[1].objnum = static_cast<objnum_t>(friend_ship);
	std::strcpy(Players[1].callsign.data(), "bravo");
	Game_mode = GM_NETWORK | GM_MULTI_COOP;
	Show_kill_list = 0;
	PlayerCfg.ReticleType = 2;
	Show_reticle_name = 0;
	const std::vector<uint8_t> without = frame();
	Show_reticle_name = 1;
	const auto box = differing(frame(), without);
	ASSERT_GE(box[2], 0) << "nothing was drawn";
	// Where the layout puts it on the view just drawn: centred on the ship,
	// its top under the ship's box.
	const std::vector<hud_name_place> places = hud_names_layout();
	ASSERT_EQ(places.size(), 1u);
	const int cx = places[0].x >> 16;
	EXPECT_GT(places[0].text_y, static_cast<int>(H / 2)) << "under the ship's middle";
	EXPECT_NEAR((box[0] + box[2]) / 2, cx, 3) << "centred on the ship";
	EXPECT_GE(box[1], places[0].text_y);
	EXPECT_LE(box[1], places[0].text_y + 3);
	// The text's pixels take the player's colour.
	const auto &c = player_rgb_normal[1];
	const auto &want = vkc::gr_palette[vkc::gr_find_closest_color(c[0] * 2, c[1] * 2, c[2] * 2)];
	const std::vector<uint8_t> with = frame();
	bool coloured = false;
	for (int y = box[1]; y <= box[3] && !coloured; ++y)
		for (int x = box[0]; x <= box[2] && !coloured; ++x)
		{
			const std::size_t i = (static_cast<std::size_t>(H - 1 - y) * W + static_cast<unsigned>(x)) * 4;
			coloured = std::abs(with[i] - want.r * 4) <= 8 && std::abs(with[i + 1] - want.g * 4) <= 8 && std::abs(with[i + 2] - want.b * 4) <= 8;
		}
	EXPECT_TRUE(coloured) << "no pixel of the player's colour";
	obj_delete(friend_ship);
	Players[1] = {};
	N_players = players;
	Show_reticle_name = 1;
}

// A played-back demo's gauges and HUD see the recorded game's mode; the
// frame leaves Game_mode at 0 afterwards.
TEST_F(HudLine, APlayedBackDemoLeavesNoGameModeBehind)
{
	const int recorded = Newdemo_game_mode;
	Newdemo_state = ND_STATE_PLAYBACK;
	Newdemo_game_mode = GM_NETWORK;
	Game_mode = GM_NETWORK;
	frame();
	EXPECT_EQ(Game_mode, 0);
	Newdemo_game_mode = recorded;
}
#if VK_GAME == 1
// Alt+F in the open automap shows the whole mine, and then again only what
// was seen, but only once a cheat was typed.
TEST_F(GaugeDisplay, AltFInTheAutomapTogglesTheWholeMineWithCheatsOn)
{
	ASSERT_EQ(load_level_bytes("sample.lvl", vkgen::level_file(vkgen::sample_level(1, vkgen::game::vk1), vkgen::game::vk1)), LEVEL_LOADED) << Level_load_error;
	object &ship = Objects.data()[0];
	ConsoleObject = &ship;
	Viewer = &ship;
	// The map's view, drawn once more.
	const auto view = []
	{
		vkc::event_process();
		const auto frame = vktest::last_frame();
		std::vector<vktest::rgb> v;
		for (unsigned y = H / 6; y < H / 6 + static_cast<unsigned>(H / 1.45); ++y)
			for (unsigned x = W / 23; x < W / 23 + static_cast<unsigned>(W / 1.1); ++x)
				v.push_back(frame.at(x, y));
		return v;
	};
	const auto differing = [](const std::vector<vktest::rgb> &a, const std::vector<vktest::rgb> &b)
	{
		std::size_t n = 0;
		for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
			n += a[i] != b[i];
		return n;
	};
	const auto alt_f = []
	{
		vkc::window *const w = vkc::window_get_front();
		return w ? vkc::window_send_event(*w, vkc::d_event_keycommand(vkc::EVENT_KEY_COMMAND, vkc::KEY_ALTED + vkc::KEY_F)) : vkc::window_event_result::ignored;
	};
	vktest::fake_clock clock(1000);
	for (const int enabled : {0, 1})
	{
		cheats = {};
		cheats.enabled = enabled;
		automap_clear_visited();
		Automap_visited[0] = 1;
		do_automap();
		ASSERT_EQ(Automap_active, 1);
		const auto seen = view();
		EXPECT_EQ(alt_f(), vkc::window_event_result::handled);
		EXPECT_EQ(cheats.fullautomap, enabled);
		const auto all = view();
		if (enabled)
			EXPECT_GT(differing(seen, all), 200u) << "the unseen segments drawn";
		else
			EXPECT_EQ(differing(seen, all), 0u);
		alt_f();
		EXPECT_EQ(cheats.fullautomap, 0);
		EXPECT_EQ(differing(seen, view()), 0u) << "cheats " << enabled;
		while (vkc::window *const w = vkc::window_get_front())
			if (!vkc::window_close(w))
				break;
		EXPECT_EQ(Automap_active, 0);
	}
	cheats = {};
	automap_clear_visited();
	Segments.set_count(0);
}
#endif // VK_GAME == 1

} // namespace
