// The sample level drawn by the mine renderer under a private X server,
// from the player's start, from inside a side room and before the force
// field, compared with reference pictures made by this build
// (tests/similar/render-ref, written again with VK_UPDATE_REFERENCES=1)
// with a tolerance; its objects where they are, its transparent wall
// showing what lies behind, its lights changing their part of the view;
// and the game screen of each cockpit mode drawn by the game window's
// frame.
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

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <ostream>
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
// Textures 0 to 13: the sample's, up to the sides of its stations and exit.
constexpr unsigned N_TEX = 14;
// The bitmap of the objects' sprite: a square of the blue of texture 5,
// which no side of the sample shows.
constexpr unsigned SPRITE = N_TEX + 1;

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

// The box of the pixels where two pictures differ by more than 24 levels
// on a channel, and how many do.
struct difference
{
	unsigned left = RW, top = RH, right = 0, bottom = 0, n = 0;
};

difference differing(const picture &a, const picture &b)
{
	difference d;
	for (unsigned y = 0; y < RH; ++y)
		for (unsigned x = 0; x < RW; ++x)
		{
			const auto p = a.at(x, y), q = b.at(x, y);
			if (std::abs(p[0] - q[0]) > 24 || std::abs(p[1] - q[1]) > 24 || std::abs(p[2] - q[2]) > 24)
			{
				d.left = std::min(d.left, x);
				d.top = std::min(d.top, y);
				d.right = std::max(d.right, x);
				d.bottom = std::max(d.bottom, y);
				++d.n;
			}
		}
	return d;
}

// The sum of the channels over the rows [top, bottom) of a picture.
unsigned brightness(const picture &p, unsigned top, unsigned bottom)
{
	unsigned sum = 0;
	for (unsigned y = top; y < bottom; ++y)
		for (unsigned x = 0; x < RW; ++x)
		{
			const auto c = p.at(x, y);
			sum += static_cast<unsigned>(c[0] + c[1] + c[2]);
		}
	return sum;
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
		// Entry 0 black; then a pair of colours for each texture.
		std::fill(gr_palette.begin(), gr_palette.end(), rgb_t{8, 8, 8});
		gr_palette[0] = {0, 0, 0};
		const std::array<rgb_t, 2 * N_TEX> colours{{{50, 40, 30}, {30, 20, 15}, {40, 40, 48}, {20, 20, 28}, {20, 50, 20}, {10, 25, 10}, {63, 63, 0}, {40, 40, 0}, {50, 10, 10}, {25, 5, 5}, {8, 8, 60}, {4, 4, 30}, {63, 30, 0}, {40, 15, 0}, {0, 50, 63}, {0, 25, 40}, {63, 63, 0}, {40, 40, 0}, {63, 63, 0}, {40, 40, 0}, {30, 50, 30}, {15, 30, 15}, {50, 30, 30}, {30, 15, 15}, {40, 20, 45}, {20, 10, 25}, {45, 45, 20}, {25, 25, 10}}};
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
		m_sprite.assign(16 * 16, 11);
		gr_init_bitmap(GameBitmaps[SPRITE], vkc::bm_mode::linear, 0, 0, 16, 16, 16, m_sprite.data());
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
		vkc::ogl_freebmtexture(GameBitmaps[SPRITE]);
		GameBitmaps[SPRITE] = {};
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
	std::vector<uint8_t> m_sprite;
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

// The sample's objects are drawn where they are in the mine. Given one
// picture for every clip they show, its powerups and hostage show as
// sprites: from the start only the
// shield powerup down the corridor shows, a small blue square a little
// right of the middle (60 ahead of the eye and 4 to its right); the blue
// key, the energy and the hostage, with the same clip and in the view's
// field too, sit behind the corridor's walls and are not drawn.
TEST_F(RenderDisplay, ObjectsShowWhereTheyAreAndNotBehindWalls)
{
	// The loader gives powerups the size of their table entry, which the
	// test empties: they get the sample's size back.
	for (unsigned i = 0; i < Objects.get_count(); ++i)
		if (object &o = Objects.data()[i]; o.render_type == RT_POWERUP || o.render_type == RT_HOSTAGE)
			o.size = 3 * F1_0;
	// The blue of the sprite, where the view without it shows none (the
	// doors' panels are blue too).
	const picture before = render();
	const auto blue = [](const picture &p, unsigned x, unsigned y)
	{
		const auto c = p.at(x, y);
		return c[2] > 180 && c[0] < 80 && c[1] < 80;
	};
	const auto sprite_box = [&](const picture &p)
	{
		difference d;
		for (unsigned y = 0; y < RH; ++y)
			for (unsigned x = 0; x < RW; ++x)
				if (blue(p, x, y) && !blue(before, x, y))
				{
					d.left = std::min(d.left, x);
					d.top = std::min(d.top, y);
					d.right = std::max(d.right, x);
					d.bottom = std::max(d.bottom, y);
					++d.n;
				}
		return d;
	};
	EXPECT_EQ(sprite_box(render()).n, 0u) << "the same view drawn again is the same";
	for (unsigned i = 0; i < Objects.get_count(); ++i)
		if (const object &o = Objects.data()[i]; o.render_type == RT_POWERUP || o.render_type == RT_HOSTAGE)
		{
			vclip &clip = Vclip[o.rtype.vclip_info.vclip_num];
			clip.num_frames = 1;
			clip.play_time = clip.frame_time = F1_0;
			clip.frames[0] = bitmap_index{static_cast<uint16_t>(SPRITE)};
		}
	const difference d = sprite_box(render());
	ASSERT_GE(d.n, 16u) << "the shield powerup was not drawn";
	// 3 units each way at 60: 6 of the picture's pixels across.
	EXPECT_GE(d.left, 40u);
	EXPECT_LE(d.right, 47u);
	EXPECT_GE(d.top, 26u);
	EXPECT_LE(d.bottom, 33u);
	EXPECT_LE(d.n, 64u);
}

// The force field across the reactor room's far side is see-through in
// half of it: close before it, the left half of the view is the field and
// the right half shows the exit tunnel beyond.
TEST_F(RenderDisplay, TheForceFieldShowsTheTunnelBeyond)
{
	Viewer->pos = {10 * F1_0, 10 * F1_0, 174 * F1_0};
	Viewer->segnum = find_point_seg(Viewer->pos, segment_none);
	ASSERT_NE(Viewer->segnum, segment_none);
	Viewer->orient = {{F1_0, 0, 0}, {0, F1_0, 0}, {0, 0, F1_0}};
	const picture p = render();
	unsigned field_left = 0, field_right = 0, lit_right = 0;
	for (unsigned y = 0; y < RH; ++y)
		for (unsigned x = 0; x < RW; ++x)
		{
			const auto c = p.at(x, y);
			const bool right = x >= RW / 2;
			if (c[1] > c[0] + 40 && c[2] > c[0] + 40)
				++(right ? field_right : field_left);
			else if (right && c[0] + c[1] + c[2] > 30)
				++lit_right;
		}
	EXPECT_EQ(field_left, RW * RH / 2);
	EXPECT_EQ(field_right, 0u);
	EXPECT_GT(lit_right, RW * RH / 4) << "the tunnel behind the field";
	EXPECT_TRUE(matches_reference("forcefield", p));
}

// The sample's lights in the view from the start: each change of light
// changes the picture only in its part of the view, the way it goes.
struct light_case
{
	const char *what;
	void (*change)();
	// The part of the view that changes, [left, right) x [top, bottom),
	// and whether it gets brighter.
	unsigned left, top, right, bottom;
	bool brighter;
};

std::ostream &operator<<(std::ostream &o, const light_case &c)
{
	return o << c.what;
}

class RenderLight : public RenderDisplay, public testing::WithParamInterface<light_case>
{
};

TEST_P(RenderLight, ChangesItsPartOfTheView)
{
	const auto &c = GetParam();
	const picture before = render();
	c.change();
	const picture after = render();
	const difference d = differing(after, before);
	ASSERT_GE(d.n, RW * RH / 50) << c << ": the light changed nothing";
	EXPECT_GE(d.left, c.left) << c;
	EXPECT_LT(d.right, c.right) << c;
	EXPECT_GE(d.top, c.top) << c;
	EXPECT_LT(d.bottom, c.bottom) << c;
	const unsigned was = brightness(before, c.top, c.bottom), is = brightness(after, c.top, c.bottom);
	if (c.brighter)
		EXPECT_GT(is, was) << c;
	else
		EXPECT_LT(is, was) << c;
}

const light_case light_cases[] = {
    // The loader makes every powerup of the sample a shield powerup (the
    // test's table is empty): the shield, key and energy light the walls
    // down the corridor, not the near ones at the view's edges.
    {"powerups giving off light", []
     { Powerup_info[POW_SHIELD_BOOST].light = 8 * F1_0; },
     RW / 4, RH / 8, RW - RW / 8, RH - RH / 8, true},
#if VK_GAME == 2
    // The switchable light on cube 3's ceiling, switched off, darkens the
    // ceilings of cubes 2 to 4; the floor stays as it was.
    {"the ceiling light switched off", []
     { subtract_light(3, 1); },
     0, 0, RW, RH / 2, false},
#endif // VK_GAME == 2
};

INSTANTIATE_TEST_SUITE_P(Sample, RenderLight, testing::ValuesIn(light_cases), [](const testing::TestParamInfo<light_case> &i)
                         {
	                         std::string s = i.param.what;
	                         for (char &ch : s)
		                         if (!std::isalnum(static_cast<unsigned char>(ch)))
			                         ch = '_';
	                         return s; });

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
