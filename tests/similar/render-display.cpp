// The sample level drawn by the mine renderer under a private X server,
// from the player's start and from inside a side room, compared with
// reference pictures made by this build (tests/similar/render-ref,
// written again with VK_UPDATE_REFERENCES=1) with a tolerance; and the
// game screen of each cockpit mode drawn by the game window's frame.
#include "3d.h"
#include "bm.h"
#include "cntrlcen.h"
#include "endlevel.h"
#include "frametime.h"
#include "cgamecfg.h"
#include "gamerend.h"
#include "gamesave.h"
#include "gameseg.h"
#include "gen-level.h"
#include "gl-screen.h"
#include "laser.h"
#include "newdemo.h"
#include "object.h"
#include "ogl_init.h"
#include "palette.h"
#include "piggy.h"
#include "polyobj.h"
#include "powerup.h"
#include "robot.h"
#include "vclip.h"
#include "wall.h"
#include "effects.h"
#include "weapon.h"
#include "playsave.h"
#include "process.h"
#include "render.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace vks;
using vkc::F1_0;

namespace
{

constexpr unsigned W = 640, H = 480;
// Pictures are kept at an eighth of the screen's size, each pixel the mean
// of its 8 x 8 block.
constexpr unsigned RW = W / 8, RH = H / 8;
constexpr vkgen::game this_game = VK_GAME == 1 ? vkgen::game::vk1 : vkgen::game::vk2;
constexpr unsigned N_TEX = 8;

struct picture
{
	std::vector<uint8_t> rgb; // RW x RH, rows from the top
	std::array<int, 3> at(unsigned x, unsigned y) const
	{
		const std::size_t i = (y * RW + x) * 3;
		return {rgb[i], rgb[i + 1], rgb[i + 2]};
	}
};

picture read_back()
{
	std::vector<uint8_t> full(W * H * 4);
	glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, full.data());
	picture p;
	p.rgb.resize(RW * RH * 3);
	for (unsigned y = 0; y < RH; ++y)
		for (unsigned x = 0; x < RW; ++x)
			for (unsigned c = 0; c < 3; ++c)
			{
				unsigned sum = 0;
				for (unsigned dy = 0; dy < 8; ++dy)
					for (unsigned dx = 0; dx < 8; ++dx)
						sum += full[((H - 1 - (y * 8 + dy)) * W + x * 8 + dx) * 4 + c];
				p.rgb[(y * RW + x) * 3 + c] = static_cast<uint8_t>(sum / 64);
			}
	return p;
}

std::string reference_path(const std::string &name)
{
	return std::string(VK_SOURCE_DIR) + "/tests/similar/render-ref/vk" + std::to_string(VK_GAME) + "-" + name + ".ppm";
}

void write_ppm(const std::string &path, const picture &p)
{
	std::ofstream f(path, std::ios::binary);
	f << "P6\n"
	  << RW << " " << RH << "\n255\n";
	f.write(reinterpret_cast<const char *>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size()));
}

bool read_ppm(const std::string &path, picture &p)
{
	std::ifstream f(path, std::ios::binary);
	std::string magic;
	unsigned w = 0, h = 0, max = 0;
	if (!(f >> magic >> w >> h >> max) || magic != "P6" || w != RW || h != RH || max != 255)
		return false;
	f.get();
	p.rgb.resize(RW * RH * 3);
	return static_cast<bool>(f.read(reinterpret_cast<char *>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size())));
}

// At most 2% of the pixels may differ by more than 24 levels on a channel.
testing::AssertionResult matches_reference(const std::string &name, const picture &got)
{
	const std::string path = reference_path(name);
	if (std::getenv("VK_UPDATE_REFERENCES"))
	{
		write_ppm(path, got);
		return testing::AssertionSuccess();
	}
	picture want;
	if (!read_ppm(path, want))
		return testing::AssertionFailure() << "no reference picture " << path;
	unsigned off = 0;
	for (std::size_t i = 0; i < got.rgb.size(); i += 3)
		for (unsigned c = 0; c < 3; ++c)
			if (std::abs(got.rgb[i + c] - want.rgb[i + c]) > 24)
			{
				++off;
				break;
			}
	if (off * 50 > RW * RH)
	{
		write_ppm(std::string(VK_BINARY_DIR) + "/render-" + name + ".ppm", got);
		return testing::AssertionFailure() << off << " of " << RW * RH << " pixels differ from " << path << " (this run's picture: " << VK_BINARY_DIR << "/render-" << name << ".ppm)";
	}
	return testing::AssertionSuccess();
}

unsigned lit_pixels(const picture &p)
{
	unsigned n = 0;
	for (std::size_t i = 0; i < p.rgb.size(); i += 3)
		if (p.rgb[i] + p.rgb[i + 1] + p.rgb[i + 2] > 30)
			++n;
	return n;
}

// The game tables that other tests in the same program may have loaded:
// their robots, powerups and clips light the mine and their models and
// animations draw in it. The references were made with none, so each test
// empties them and puts them back after.
struct saved_tables
{
	template <typename A>
	static void empty(A &a)
	{
		for (auto &e : a)
			e = {};
	}
	std::array<robot_info, MAX_ROBOT_TYPES> robots = Robot_info;
	std::array<powerup_type_info, MAX_POWERUP_TYPES> powerups = Powerup_info;
	std::array<weapon_info, MAX_WEAPON_TYPES> weapons = Weapon_info;
	std::array<vclip, VCLIP_MAXNUM> clips = Vclip;
	std::array<eclip, MAX_EFFECTS> effects = Effects;
	std::array<wclip, MAX_WALL_ANIMS> wall_anims = WallAnims;
	std::array<polymodel, MAX_POLYGON_MODELS> models = std::move(Polygon_models);
	unsigned n_robots = N_robot_types, n_powerups = N_powerup_types, n_weapons = N_weapon_types, n_clips = Num_vclips, n_effects = Num_effects, n_wall_anims = Num_wall_anims, n_models = N_polygon_models;
	saved_tables()
	{
		empty(Robot_info);
		empty(Powerup_info);
		empty(Weapon_info);
		empty(Vclip);
		empty(Effects);
		empty(WallAnims);
		empty(Polygon_models);
		N_robot_types = N_powerup_types = N_weapon_types = Num_vclips = Num_effects = Num_wall_anims = N_polygon_models = 0;
	}
	~saved_tables()
	{
		Robot_info = robots;
		Powerup_info = powerups;
		Weapon_info = weapons;
		Vclip = clips;
		Effects = effects;
		WallAnims = wall_anims;
		Polygon_models = std::move(models);
		N_robot_types = n_robots;
		N_powerup_types = n_powerups;
		N_weapon_types = n_weapons;
		Num_vclips = n_clips;
		Num_effects = n_effects;
		Num_wall_anims = n_wall_anims;
		N_polygon_models = n_models;
	}
};

class RenderDisplay : public testing::Test
{
      protected:
	static void SetUpTestSuite() { s_ready = s_screen.open(W, H); }
	static void TearDownTestSuite()
	{
		s_screen.close();
		s_ready = false;
	}
	void SetUp() override
	{
		if (!s_ready)
			VKTEST_MISSING() << "no display: " << s_screen.error;
		m_tables = std::make_unique<saved_tables>();
		m_palette = gr_palette;
		m_current = gr_current_pal;
		// Entry 0 black; then eight pairs of colours, one pair a texture.
		std::fill(gr_palette.begin(), gr_palette.end(), rgb_t{8, 8, 8});
		gr_palette[0] = {0, 0, 0};
		const std::array<rgb_t, 2 * N_TEX> colours{{{50, 40, 30}, {30, 20, 15}, {40, 40, 48}, {20, 20, 28}, {20, 50, 20}, {10, 25, 10}, {63, 63, 0}, {40, 40, 0}, {50, 10, 10}, {25, 5, 5}, {8, 8, 60}, {4, 4, 30}, {63, 30, 0}, {40, 15, 0}, {0, 50, 63}, {0, 25, 40}}};
		std::copy(colours.begin(), colours.end(), gr_palette.begin() + 1);
		gr_current_pal = gr_palette;
		vkc::init_computed_colors();
		m_texfilt = CGameCfg.TexFilt;
		CGameCfg.TexFilt = 0;
		// Texture t: a checker of its two colours; the sign overlay (3) and
		// the force field (7) are see-through in their top halves.
		TmapInfo = {};
		for (unsigned t = 0; t < N_TEX; ++t)
		{
			m_pixels[t].resize(16 * 16);
			for (unsigned y = 0; y < 16; ++y)
				for (unsigned x = 0; x < 16; ++x)
					m_pixels[t][y * 16 + x] = (t == 3 || t == 7) && y < 8 ? 255 : static_cast<uint8_t>(1 + 2 * t + ((x / 4 + y / 4) & 1));
			grs_bitmap &bm = GameBitmaps[t + 1];
			gr_init_bitmap(bm, vkc::bm_mode::linear, 0, 0, 16, 16, 16, m_pixels[t].data());
			bm.set_flags(t == 3 || t == 7 ? vkc::BM_FLAG_TRANSPARENT : 0);
			Textures[t] = bitmap_index{static_cast<uint16_t>(t + 1)};
			TmapInfo[t].eclip_num = -1;
		}
		m_num_textures = NumTextures;
		NumTextures = N_TEX;
		// Muzzle flashes of shots fired before would light the walls.
		for (muzzle_info &m : Muzzle_data)
			m = {};
		ASSERT_EQ(load_level_bytes("sample.rl2", vkgen::level_file(vkgen::sample_level(1, this_game), this_game)), LEVEL_LOADED) << Level_load_error;
		ConsoleObject = Viewer = &Objects.data()[0];
		ASSERT_EQ(Viewer->type, OBJ_PLAYER);
		Rear_view = 0;
		Clear_window = 2;
		// What the frame composition reads: no exit flight, demo, reactor
		// countdown, missile views or cockpit pictures (the mine's view
		// alone).
		Endlevel_sequence = 0;
		// A long frame: the dynamic light is worked out afresh for every view.
		FrameTime = F1_0;
		Newdemo_state = ND_STATE_NORMAL;
		Control_center_destroyed = 0;
		m_num_cockpits = Num_cockpits;
		Num_cockpits = 0;
#if VK_GAME == 2
		PlayerCfg.GuidedInBigWindow = 0;
		PlayerCfg.MissileViewEnabled = MissileViewMode::None;
		PlayerCfg.Cockpit3DView = {CV_NONE, CV_NONE};
		BigWindowSwitch = 0;
		Guided_missile.fill(nullptr);
#endif // VK_GAME == 2
	}
	void TearDown() override
	{
		if (!s_ready)
			return;
		for (unsigned t = 0; t < N_TEX; ++t)
		{
			vkc::ogl_freebmtexture(GameBitmaps[t + 1]);
			GameBitmaps[t + 1] = {};
			Textures[t] = {};
		}
		NumTextures = m_num_textures;
		Num_cockpits = m_num_cockpits;
		TmapInfo = {};
		m_tables.reset();
		CGameCfg.TexFilt = m_texfilt;
		gr_palette = m_palette;
		gr_current_pal = m_current;
		vkc::init_computed_colors();
		gr_set_default_canvas();
		EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
	}
	// The view of Viewer on the whole screen.
	static picture render()
	{
		gr_set_default_canvas();
		glClearColor(0, 0, 0, 0);
		glClear(GL_COLOR_BUFFER_BIT);
		window_rendered_data window;
		render_frame(0, window);
		return read_back();
	}
	static inline vktest::gl_screen s_screen;
	static inline bool s_ready;
	palette_array_t m_palette, m_current;
	int m_texfilt = 0;
	unsigned m_num_textures = 0, m_num_cockpits = 0;
	std::array<std::vector<uint8_t>, N_TEX> m_pixels;
	std::unique_ptr<saved_tables> m_tables;
};

TEST_F(RenderDisplay, FromThePlayersStart)
{
	const picture p = render();
	// The corridor fills most of the view.
	EXPECT_GT(lit_pixels(p), RW * RH / 2);
	EXPECT_TRUE(matches_reference("start", p));
}

TEST_F(RenderDisplay, FromInsideASideRoom)
{
	// The middle of the first room right of the corridor's cube 4, looking
	// on into the second (the lava room).
	const segnum_t room = find_point_seg(vkc::vms_vector{30 * F1_0, 10 * F1_0, 90 * F1_0}, segment_none);
	ASSERT_NE(room, segment_none);
	Viewer->pos = {30 * F1_0, 10 * F1_0, 90 * F1_0};
	Viewer->segnum = room;
	Viewer->orient = {{0, 0, -F1_0}, {0, F1_0, 0}, {F1_0, 0, 0}};
	const picture p = render();
	EXPECT_GT(lit_pixels(p), RW * RH / 2);
	EXPECT_TRUE(matches_reference("room", p));
	// Turned round, it sees the plain door back into the corridor.
	Viewer->pos.x = 38 * F1_0;
	Viewer->orient = {{0, 0, F1_0}, {0, F1_0, 0}, {-F1_0, 0, 0}};
	const picture back = render();
	EXPECT_GT(lit_pixels(back), RW * RH / 2);
	EXPECT_TRUE(matches_reference("room-back", back));
}

// An eye outside every segment sees from the viewer's own segment.
TEST_F(RenderDisplay, AnEyeOutsideTheMineSeesFromItsSegment)
{
	Viewer->pos = {10 * F1_0, 10 * F1_0, -5 * F1_0};
	Viewer->segnum = 0;
	Viewer->orient = {{F1_0, 0, 0}, {0, F1_0, 0}, {0, 0, F1_0}};
	ASSERT_EQ(find_point_seg(Viewer->pos, 0), segment_none);
	EXPECT_GT(lit_pixels(render()), RW * RH / 4);
}

// Texture numbers past the table draw nothing (the view stays black).
TEST_F(RenderDisplay, TexturesPastTheTableDrawNothing)
{
	NumTextures = 0;
	EXPECT_EQ(lit_pixels(render()), 0u);
}

// Every cockpit mode composes a frame with the mine in its 3D view.
TEST_F(RenderDisplay, EveryCockpitMode)
{
	Game_screen_mode = {W, H};
	for (const int mode : {CM_FULL_COCKPIT, CM_REAR_VIEW, CM_STATUS_BAR, CM_FULL_SCREEN, CM_LETTERBOX})
	{
		SCOPED_TRACE(mode);
		PlayerCfg.CockpitMode = {mode, mode};
		Screen_mode = -1;
		set_screen_mode(SCREEN_KIND_GAME);
		init_cockpit();
		ASSERT_TRUE(Screen_3d_window);
		glClearColor(0, 0, 0, 0);
		glClear(GL_COLOR_BUFFER_BIT);
		game_render_frame();
		const picture p = read_back();
		const view_rect r = cockpit_view_rect(mode == CM_REAR_VIEW ? CM_FULL_COCKPIT : mode, W, H, true);
		// The middle of the 3D view shows the mine, not the black of the
		// cleared screen (how bright depends on the light the mine was
		// given, which is not what is checked here).
		const auto c = p.at(static_cast<unsigned>(r.x + r.w / 2) / 8, static_cast<unsigned>(r.y + r.h / 2) / 8);
		EXPECT_GT(c[0] + c[1] + c[2], 12);
		if (mode == CM_LETTERBOX)
		{
			const auto top = p.at(RW / 2, 0);
			EXPECT_EQ(top[0] + top[1] + top[2], 0) << "the letterbox's bar";
		}
	}
	PlayerCfg.CockpitMode = {CM_FULL_COCKPIT, CM_FULL_COCKPIT};
	Screen_3d_window.reset();
}

// The windows of the cockpit modes as values.
struct window_case
{
	int mode;
	unsigned win;
	bool hires;
	view_rect want;
};

std::ostream &operator<<(std::ostream &os, const window_case &c)
{
	return os << "mode " << c.mode << " window " << c.win << (c.hires ? " high" : " low") << " resolution";
}

class CockpitWindowRect : public testing::TestWithParam<window_case>
{
};

TEST_P(CockpitWindowRect, OnA640x480Screen)
{
	const window_case &c = GetParam();
	EXPECT_EQ(cockpit_window_rect(c.mode, c.win, 640, 480, c.hires), c.want);
}

const std::vector<window_case> window_cases{
    // Box 4 (121, 364)-(242, 470) at scale 1.
    {CM_FULL_COCKPIT, 0, true, {121, 364, 122, 107}},
    {CM_FULL_COCKPIT, 1, true, {404, 363, 126, 107}},
    {CM_STATUS_BAR, 0, true, {68, 381, 112, 93}},
    // Box 1 (202, 151)-(263, 193) at 2 x 2.4.
    {CM_FULL_COCKPIT, 1, false, {404, 362, 124, 103}},
    // A square of 0.5 + 106 (scale 1) beside the middle, 480/15 above the
    // bottom.
    {CM_FULL_SCREEN, 0, true, {320 - 10 - 106, 480 - 106 - 32, 106, 106}},
    {CM_FULL_SCREEN, 1, true, {320 + 10, 480 - 106 - 32, 106, 106}},
    {CM_REAR_VIEW, 0, true, {}},
    {CM_LETTERBOX, 1, true, {}},
};

INSTANTIATE_TEST_SUITE_P(Cockpit, CockpitWindowRect, testing::ValuesIn(window_cases));

} // namespace
