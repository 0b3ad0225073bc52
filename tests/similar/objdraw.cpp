// Drawing objects: the light, engine glow, headlight state and textures a
// polygon-model object is drawn with, the phases of a cloak, the notice to
// robots in the line of the player's shot, the alpha mode of a marker, and
// pictures of a robot, a powerup, a cloaked robot and a morphing robot from
// the sample data, read back from a private X server.
#include "object.h"

#include "3d.h"
#include "ai.h"
#include "bm.h"
#include "endlevel.h"
#include "errors.h"
#include "frametime.h"
#include "gen-ham.h"
#include "gen-palette.h"
#include "gen-pig.h"
#include "gen-pof.h"
#include "gen-sounds.h"
#include "gl-screen.h"
#include "gr.h"
#include "laser.h"
#include "lighting.h"
#include "mine-fixture.h"
#include "morph.h"
#include "multi.h"
#include "ogl_init.h"
#include "palette.h"
#include "physfs-fixture.h"
#include "piggy.h"
#include "playership.h"
#include "playsave.h"
#include "polyobj.h"
#include "powerup.h"
#include "robot.h"
#include "vclip.h"
#include "weapon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <ostream>
#include <vector>

namespace vkc
{

// Prints each channel as a fraction of full light: 65536 is 1.0, so 0x3333 shows as about 0.2 in a
// failure message.
std::ostream &operator<<(std::ostream &os, const g3s_lrgb &l)
{
	return os << "(" << l.r / 65536.0 << ", " << l.g / 65536.0 << ", " << l.b / 65536.0 << ")";
}

// Compares exactly, with no tolerance: the expected lights are worked out in the same fixed-point
// arithmetic, so a difference of one unit fails a test.
bool operator==(const g3s_lrgb &a, const g3s_lrgb &b)
{
	return a.r == b.r && a.g == b.g && a.b == b.b;
}

} // namespace vkc

using namespace vks;
using vkgen::vec3;

namespace
{

constexpr fix F1 = F1_0;

// What reached the model drawer, with the alpha mode and drawer it met.
struct drawn
{
	// 'p' is a flat polygon, 't' a textured one and 'r' a rod.
	char kind;
	g3s_lrgb light;
	// Null for a flat polygon. The tests compare this address with an entry of GameBitmaps to
	// learn which texture was chosen.
	const grs_bitmap *bm;
	uint8_t colour;
	uint32_t fade;
	// The destination blend factor during the call: GL_ONE means additive drawing,
	// GL_ONE_MINUS_SRC_ALPHA the normal mode.
	GLint blend_dst;
	tmap_drawer_constant drawer;
};
// Grows in drawing order through the three record functions. use_probe empties it; a test that
// draws repeatedly and looks at one drawing at a time has to clear it itself.
std::vector<drawn> calls;

// Samples the GL blend factor, the canvas fade level and the current drawer while the model is
// being drawn. It has to happen inside the callback, because the tests expect these to be back to
// normal once render_object returns.
drawn state(char kind)
{
	GLint dst = 0;
	glGetIntegerv(GL_BLEND_DST, &dst);
	return {kind, {}, nullptr, 0, grd_curcanv->cv_fade_level, dst, tmap_drawer_ptr.kind};
}

void record_poly(unsigned, const g3s_point *const *, uint8_t c)
{
	drawn d = state('p');
	d.colour = c;
	calls.push_back(d);
}

void record_tmap(unsigned, const g3s_point *const *, const g3s_uvl *, const g3s_lrgb *l, grs_bitmap &bm)
{
	drawn d = state('t');
	// The first vertex stands for the whole polygon; the tests compare one light per copy.
	d.light = l[0];
	d.bm = &bm;
	calls.push_back(d);
}

bool record_rod(grs_bitmap &bm, const g3s_point &, fix, const g3s_point &, fix, g3s_lrgb light)
{
	drawn d = state('r');
	d.light = light;
	d.bm = &bm;
	calls.push_back(d);
	return true;
}

constexpr uint16_t RED15 = vkgen::rgb15(31, 0, 0);

// A square of half-size 1 facing the viewer: a textured copy lit by glow
// value 0 (the engine glow), a textured copy lit by the model's light and
// (game 2) a flat copy after glow value 1 (the headlight state).
vkgen::bytes probe_model()
{
	// The corners run clockwise from the upper left for a viewer who looks along +z, and the
	// normal below points back at that viewer along -z.
	const std::vector<vec3> sq{{-F1, F1, 0}, {F1, F1, 0}, {F1, -F1, 0}, {-F1, -F1, 0}};
	const std::vector<std::array<int32_t, 3>> uvls{{0, 0, F1}, {F1, 0, F1}, {F1, F1, F1}, {0, F1, F1}};
	const vec3 norm{0, 0, -F1};
	// A glow op reaches only the polygon that follows it. That is why two identical textured
	// polygons come after op_glow(0): the first takes the engine glow, the second falls back to
	// the model's light. Changing the order changes what textured()[0] and [1] mean.
	return vkgen::op_program({ vkgen::op_defpoints(sq), vkgen::op_glow(0), vkgen::op_tmappoly({}, norm, 0, {0, 1, 2, 3}, uvls), vkgen::op_tmappoly({}, norm, 0, {0, 1, 2, 3}, uvls),
#if VK_GAME == 2
		                       vkgen::op_glow(1),
#endif // VK_GAME == 2
		                       vkgen::op_flatpoly({}, norm, RED15, {0, 1, 2, 3}) });
}

// The screen and the sample tables, once for the suite; a row of three
// cubes, fully lit, with a fresh object pool for each test, seen from
// (10, 10, 0) along +z.
class ObjDraw : public vktest::physfs_test
{
      protected:
	// If no display opens, s_ready stays false and TearDown leaves out its GL calls.
	static void SetUpTestSuite() { s_ready = s_screen.open(640, 480); }
	static void TearDownTestSuite()
	{
		s_screen.close();
		s_ready = false;
	}
	void SetUp() override
	{
		physfs_test::SetUp();
		if (!s_ready)
			VKTEST_MISSING() << "no display: " << s_screen.error;
		mine_fixture::install(mine_fixture::cube_row(3));
		for (unsigned i = 0; i < 3; ++i)
			Segments.data()[i].static_light = F1;
		init_objects();
		Game_mode = 0;
		// Outside the exit flight, which hides a ship's headlight.
		Endlevel_sequence = 0;
		// The tests change these globals freely; the members keep the earlier values until
		// TearDown puts them back.
		m_game_time = GameTime64;
		m_frame_time = FrameTime;
		// Far enough from zero that a cloak begun 40 seconds ago still has a positive start time.
		GameTime64 = 1000 * F1;
		FrameTime = F1 / 30;
		// Every test starts the cloak shimmer at its first step.
		cloak_timer = 0;
		cloak_delta = 0;
		cloak_dir = 1;
		m_cfg = PlayerCfg;
		m_ship = only_player_ship;
		// The tests start with alpha effects on. Those that need them off change the setting
		// themselves, and TearDown restores the whole configuration.
		PlayerCfg.AlphaEffects = 1;
		Viewer = nullptr;
		Player_fired_laser_this_frame = object_none;
		gr_set_default_canvas();
		glClearColor(0, 0, 0, 0);
		glClear(GL_COLOR_BUFFER_BIT);
		g3_start_frame();
		g3_set_view_matrix({10 * F1, 10 * F1, 0}, identity, F1);
		// Objects take the segments' light as it is: no dynamic light, and a
		// new viewer, so that no smoothing is left from before.
		Dynamic_light.fill({});
		Num_headlights = 0;
		// The objects are static so that their addresses stay the same from test to test. The last
		// test ended with viewers[1], so the call with viewers[0] is a change of viewer here, and
		// the second call is another.
		static const object viewers[2]{};
		start_lighting_frame(viewers[0]);
		start_lighting_frame(viewers[1]);
	}
	void TearDown() override
	{
		// The recorders must not outlive the test that installed them, or later drawing would be
		// logged instead of shown.
		g3_model_drawer = g3_model_drawer_default;
		if (s_ready)
		{
			// Closes the frame opened in SetUp or by the last clear() of a picture test. The error
			// check then covers the GL calls of the whole test.
			g3_end_frame();
			ogl_end_frame();
			EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
		}
		// use_sample fills whole tables, which gamedata_close releases. Otherwise the probe model,
		// its bitmap entry and robot type 0 are cleared by hand.
		if (m_tables)
			gamedata_close();
		else
		{
			free_model(&Polygon_models[0]);
			N_polygon_models = 0;
			ObjBitmaps[0] = {};
			Robot_info[0] = {};
		}
		init_morphs();
		GameTime64 = m_game_time;
		FrameTime = m_frame_time;
		PlayerCfg = m_cfg;
		only_player_ship = m_ship;
		Netgame = {};
		Boss_cloak_start_time = 0;
		Game_mode = GM_GAME_OVER;
		Viewer = nullptr;
		Player_fired_laser_this_frame = object_none;
		physfs_test::TearDown();
	}
	// The probe model as model 0 with its texture in object bitmap 0, and
	// robot type 0 on it; drawing is recorded.
	void use_probe()
	{
		const auto code = probe_model();
		polymodel &pm = Polygon_models[0];
		pm = {};
		pm.n_models = 1;
		pm.rad = F1;
		pm.n_textures = 1;
		pm.model_data_size = static_cast<int32_t>(code.size());
		// Allocated with the game's own macro because TearDown hands the model to free_model.
		MALLOC(pm.model_data, code.size());
		std::copy(code.begin(), code.end(), pm.model_data.get());
		N_polygon_models = 1;
		// The model's texture 0 goes through this entry to ObjBitmaps[0], which names
		// GameBitmaps[1]. The index shows where a recorded texture came from: 1 is the model's
		// own, 7 the ship colours and 33 the overriding texture.
		ObjBitmapPtrs[0] = 0;
		ObjBitmaps[0] = {1};
		Robot_info[0] = {};
		N_robot_types = 1;
		g3_model_drawer = {record_poly, record_tmap, record_rod};
		calls.clear();
	}
	// The sample tables and bitmaps, drawn for real.
	void use_sample()
	{
		// The files have to be written before gamedata_init and piggy_init_pigfile look for them.
		// m_tables is set at the end so that TearDown picks the matching cleanup.
		put("vornask2.ham", vkgen::sample_ham_file());
		put("vornask2.s11", vkgen::sound_file(vkgen::sample_sounds()));
		put("vornask2.s22", vkgen::sound_file(vkgen::sample_sounds()));
		put("groupa.pig", vkgen::sample_pig_file());
		gamedata_init();
		piggy_init_pigfile("groupa.pig");
		gr_read_palette_bytes(vkgen::sample_palette_file(), true);
		m_tables = true;
	}
	// An object 30 ahead of the viewer in cube 1.
	static object &make(uint8_t type, uint8_t id, uint8_t rtype, fix size = F1)
	{
		// The object starts without control or movement, so nothing but the test itself changes
		// its state.
		const imobjptridx_t o = obj_create(type, id, 1, {10 * F1, 10 * F1, 30 * F1}, nullptr, size, CT_NONE, MT_NONE, rtype);
		EXPECT_TRUE(o);
		object &obj = *o;
		// Filled as for a polygon model whatever the render type, so the sprite tests set up
		// vclip_info after calling make. An override of -1 means none, and alt_textures 0 means
		// the model's own textures.
		obj.rtype.pobj_info.model_num = 0;
		obj.rtype.pobj_info.tmap_override = -1;
		obj.rtype.pobj_info.alt_textures = 0;
		obj.rtype.pobj_info.subobj_flags = 0;
		return obj;
	}
	static void draw(object &obj)
	{
		render_object(obj);
	}
	// The recorded textured copies: [0] lit by the engine glow, [1] by the
	// model's light.
	static std::vector<drawn> textured()
	{
		// Returns copies, so the result stays valid after calls is cleared for the next drawing.
		std::vector<drawn> t;
		for (const auto &c : calls)
			if (c.kind == 't')
				t.push_back(c);
		return t;
	}
	static inline vktest::gl_screen s_screen;
	static inline bool s_ready;
	fix64 m_game_time = 0;
	fix m_frame_time = 0;
	player_config m_cfg{};
	player_ship m_ship{};
	bool m_tables = false;
	static constexpr vms_matrix identity{{F1_0, 0, 0}, {0, F1_0, 0}, {0, 0, F1_0}};
};

// Light and glow of one polygon-model object.
struct light_case
{
	const char *name;
	std::function<void(object &)> setup;
	fix light; // each channel
	fix glow;  // engine glow
	int flat;  // the flat copy: -1 hidden, else its colour is 255 (1) or its own (0)
};

std::ostream &operator<<(std::ostream &os, const light_case &c)
{
	return os << c.name;
}

class ObjDrawLight : public ObjDraw, public testing::WithParamInterface<light_case>
{
};

TEST_P(ObjDrawLight, PolygonObjectsGetTheirLightAndGlow)
{
	const light_case &c = GetParam();
	use_probe();
	Robot_info[0].glow = 4;
	// With a maximum of 2, the thrust of 1 used in the cases is one half, 0x8000.
	only_player_ship.max_thrust = 2 * F1;
	object &o = make(OBJ_ROBOT, 0, RT_POLYOBJ);
	// Cleared before setup runs, because the sniper cases write into ai_info and the ship cases
	// replace it with player_info.
	o.ctype.ai_info = {};
	c.setup(o);
	draw(o);
	const auto t = textured();
	// Must stop the test here, since both elements are indexed next.
	ASSERT_EQ(t.size(), 2u);
	EXPECT_EQ(t[0].light, (g3s_lrgb{c.glow, c.glow, c.glow})) << "engine glow";
	EXPECT_EQ(t[1].light, (g3s_lrgb{c.light, c.light, c.light})) << "model light";
	const auto flat = std::find_if(calls.begin(), calls.end(), [](const drawn &d)
	                               { return d.kind == 'p'; });
	if (c.flat < 0)
		EXPECT_EQ(flat, calls.end()) << "hidden";
	else
	{
		ASSERT_NE(flat, calls.end());
		EXPECT_EQ(flat->colour == 255, c.flat == 1);
	}
}

// Turns the robot into the local player's ship while keeping its probe model. player_info is
// cleared first, so the given flags are the only ones set.
void as_ship(object &o, uint32_t flags)
{
	o.type = OBJ_PLAYER;
	o.id = static_cast<uint8_t>(Player_num);
	o.ctype.player_info = {};
	o.ctype.player_info.powerup_flags = flags;
}

// Clears phys_info before setting the velocity, so flags and thrust have to be set after this
// call, as the thrusting ship cases do.
void moving(object &o, vms_vector v)
{
	o.movement_type = MT_PHYSICS;
	o.mtype.phys_info = {};
	o.mtype.phys_info.velocity = v;
}

// 13107 of 65536, about 0.2: the engine glow of an object at rest, to which speed or thrust adds.
constexpr fix IDLE_GLOW = 0x3333;
#if VK_GAME == 2
// A robot of glow 4: 1.0 + 4/16.
constexpr fix ROBOT_LIGHT = F1 + F1 / 4;
#else
constexpr fix ROBOT_LIGHT = F1;
#endif // VK_GAME == 2

#if VK_GAME == 2
// Speed 25 of 50 is 0x8000; 3/5 of that is 19660, and with the idle 13107 the glow is 32767, about
// 0.5. The thrusting ship moves just as fast, yet its glow is 13107 + 26214 = 39321, about 0.6:
// thrust replaces speed and is not added to it. The sniper's light is 1.25 + 0.5, doubled to 3.5,
// and next_fire 0x1fff and 0x2000 lie on the two sides of the bound.
const std::vector<light_case> light_cases{
    {"robot at rest glows by its type", [](object &) {}, ROBOT_LIGHT, IDLE_GLOW, 0},
    {"moving robot: glow from speed / 50 times 3/5", [](object &o)
     { moving(o, {25 * F1, 0, 0}); },
     ROBOT_LIGHT, IDLE_GLOW + 0x8000 * 3 / 5, 0},
    {"thrusting ship: glow from thrust / max times 4/5", [](object &o)
     { as_ship(o, PLAYER_FLAGS_HEADLIGHT); moving(o, {25 * F1, 0, 0}); o.mtype.phys_info.flags = PF_USES_THRUST; o.mtype.phys_info.thrust = {0, 0, F1}; },
     F1, IDLE_GLOW + 0x8000 * 4 / 5, 0},
    {"ship without headlight hides its headlight", [](object &o)
     { as_ship(o, 0); },
     F1, IDLE_GLOW, -1},
    {"ship with headlight on", [](object &o)
     { as_ship(o, PLAYER_FLAGS_HEADLIGHT | PLAYER_FLAGS_HEADLIGHT_ON); },
     F1, IDLE_GLOW, 1},
    {"bright players in a network game", [](object &o)
     { as_ship(o, PLAYER_FLAGS_HEADLIGHT); Game_mode = GM_NETWORK; Netgame.BrightPlayers = 1; moving(o, {25 * F1, 0, 0}); },
     2 * F1, IDLE_GLOW + 0x8000 * 3 / 5, 0},
    {"bright players outside network games", [](object &o)
     { as_ship(o, PLAYER_FLAGS_HEADLIGHT); Netgame.BrightPlayers = 1; },
     F1, IDLE_GLOW, 0},
    {"flare", [](object &o)
     { o.type = OBJ_WEAPON; o.id = FLARE_ID; },
     3 * F1, IDLE_GLOW, 0},
    {"marker", [](object &o)
     { o.type = OBJ_MARKER; },
     3 * F1, IDLE_GLOW, 0},
    {"sniper about to fire", [](object &o)
     { o.ctype.ai_info.behavior = static_cast<uint8_t>(ai_behavior::AIB_SNIPE); o.ctype.ai_info.ail.next_fire = 0x1fff; },
     2 * (ROBOT_LIGHT + F1 / 2), IDLE_GLOW, 0},
    {"sniper still waiting", [](object &o)
     { o.ctype.ai_info.behavior = static_cast<uint8_t>(ai_behavior::AIB_SNIPE); o.ctype.ai_info.ail.next_fire = 0x2000; },
     ROBOT_LIGHT, IDLE_GLOW, 0},
};
#else
// Here speed and thrust share the factor 4/5, so both moving cases expect 13107 + 26214 = 39321.
// The flat copy keeps its own colour in every case, as the probe model has no second glow op in
// this game.
const std::vector<light_case> light_cases{
    {"robot: no glow of its type", [](object &) {}, F1, IDLE_GLOW, 0},
    {"moving robot: glow from speed / 50 times 4/5", [](object &o)
     { moving(o, {25 * F1, 0, 0}); },
     F1, IDLE_GLOW + 0x8000 * 4 / 5, 0},
    {"thrusting ship: glow from thrust / max times 4/5", [](object &o)
     { as_ship(o, 0); moving(o, {25 * F1, 0, 0}); o.mtype.phys_info.flags = PF_USES_THRUST; o.mtype.phys_info.thrust = {0, 0, F1}; },
     F1, IDLE_GLOW + 0x8000 * 4 / 5, 0},
    {"flare is not brightened", [](object &o)
     { o.type = OBJ_WEAPON; o.id = FLARE_ID; },
     F1, IDLE_GLOW, 0},
};
#endif // VK_GAME == 2

INSTANTIATE_TEST_SUITE_P(Kinds, ObjDrawLight, testing::ValuesIn(light_cases));

// The phases of a cloak, d seconds after it began.
struct cloak_case
{
	const char *name;
	bool robot;
	bool boss;
	fix d;
	fix scale;     // opaque phases: the light's scale
	int fade_low;  // translucent phases: the fade level's range
	int fade_high; // (0 for an opaque phase)
};

std::ostream &operator<<(std::ostream &os, const cloak_case &c)
{
	return os << c.name;
}

class ObjDrawCloak : public ObjDraw, public testing::WithParamInterface<cloak_case>
{
};

TEST_P(ObjDrawCloak, CloakedObjectsDarkenFadeShimmerAndComeBack)
{
	const cloak_case &c = GetParam();
	use_probe();
	object &o = make(OBJ_ROBOT, 0, RT_POLYOBJ);
	o.ctype.ai_info = {};
	if (c.robot)
	{
		// The start time is set for an ordinary robot too, but only a boss is expected to go
		// through timed phases; the ordinary one shimmers even at 0 seconds.
		o.ctype.ai_info.flags[AI_FLAG_CLOAKED] = 1;
		Robot_info[0].boss_flag = c.boss ? 1 : 0;
		Boss_cloak_start_time = GameTime64 - c.d;
	}
	else
	{
		as_ship(o, PLAYER_FLAGS_CLOAKED);
		o.ctype.player_info.cloak_time = GameTime64 - c.d;
	}
	// alt_textures counts from 1, so 1 selects multi_player_textures[0]. Its entries point to
	// bitmap 7, which cannot be confused with the model's own bitmap 1.
	o.rtype.pobj_info.alt_textures = 1;
	multi_player_textures[0].fill({7});
	draw(o);
	const auto t = textured();
	ASSERT_EQ(t.size(), 2u);
	// A fade_high of 0 marks an opaque phase, where the light is scaled and no fade is set. In the
	// other phases the light stays full and only the fade level changes.
	if (!c.fade_high)
	{
		EXPECT_EQ(t[1].drawer, tmap_drawer_constant::polygon);
		EXPECT_EQ(t[1].fade, GR_FADE_OFF);
		EXPECT_EQ(t[1].light.r, fixmul(F1, c.scale));
		EXPECT_EQ(t[0].light.r, fixmul(IDLE_GLOW, c.scale)) << "the engine glow fades too";
		EXPECT_EQ(t[1].bm, &GameBitmaps[7]) << "with the ship colours";
	}
	else
	{
		EXPECT_EQ(t[1].drawer, tmap_drawer_constant::flat);
		EXPECT_GE(static_cast<int>(t[1].fade), c.fade_low);
		EXPECT_LE(static_cast<int>(t[1].fade), c.fade_high);
		EXPECT_EQ(t[1].light.r, F1);
#if VK_GAME == 2
		EXPECT_EQ(t[1].bm, &GameBitmaps[1]) << "without the ship colours";
#else
		EXPECT_EQ(t[1].bm, &GameBitmaps[7]) << "with the ship colours";
#endif // VK_GAME == 2
	}
	EXPECT_EQ(grd_curcanv->cv_fade_level, GR_FADE_OFF) << "put back after drawing";
	EXPECT_EQ(tmap_drawer_ptr.kind, tmap_drawer_constant::polygon);
	multi_player_textures[0].fill({});
}

// A ship's light falls as 1 - d in the first second, so 1/4 s leaves 3/4. Halfway through the next
// second the fade is 14, half of 28. The end mirrors this: 28.5 s gives 14 again and 29.25 s gives
// a scale of 1/4. At 40 s the scale is held at 1. In game 2 a boss darkens in half a second, so
// 1/4 s leaves 1/2.
const std::vector<cloak_case> cloak_cases
{
	{"ship darkening", false, false, F1 / 4, 3 * F1 / 4, 0, 0},
	    {"ship fading out", false, false, 3 * F1 / 2, 0, 14, 14},
	    {"ship shimmering", false, false, 10 * F1, 0, 24, 28},
	    {"ship fading in", false, false, 28 * F1 + F1 / 2, 0, 14, 14},
	    {"ship brightening", false, false, 29 * F1 + F1 / 4, F1 / 4, 0, 0},
	    {"ship after its cloak: never brighter than normal", false, false, 40 * F1, F1, 0, 0},
	    {"ordinary robot always shimmers", true, false, 0, 0, 24, 28},
#if VK_GAME == 2
	    {"boss darkening", true, true, F1 / 4, F1 / 2, 0, 0},
	    {"boss fading out", true, true, 3 * F1 / 4, 0, 14, 14},
#else
	    {"boss darkening: the time is the scale", true, true, F1 / 4, F1 / 4, 0, 0},
	    {"boss fading out: the time is the fade", true, true, 3 * F1 / 4, 0, 7, 7},
#endif // VK_GAME == 2
};

INSTANTIATE_TEST_SUITE_P(Phases, ObjDrawCloak, testing::ValuesIn(cloak_cases));

TEST_F(ObjDraw, ShimmerRunsBetweenFadeLevels24And28)
{
	use_probe();
	object &o = make(OBJ_ROBOT, 0, RT_POLYOBJ);
	o.ctype.ai_info = {};
	o.ctype.ai_info.flags[AI_FLAG_CLOAKED] = 1;
	std::vector<int> seen;
	// 1/12 s a step at 1/30 s a frame: two and a half frames a step.
	for (int frame = 0; frame < 60; ++frame)
	{
		calls.clear();
		// The game time stands still in this loop; each drawing moves the shimmer on by FrameTime.
		// The 60 frames make 2 seconds or 24 steps, while a run from 24 to 28 and back takes 8, so
		// both ends are reached.
		draw(o);
		ASSERT_FALSE(calls.empty());
		seen.push_back(static_cast<int>(calls.back().fade));
	}
	EXPECT_EQ(*std::min_element(seen.begin(), seen.end()), 24);
	EXPECT_EQ(*std::max_element(seen.begin(), seen.end()), 28);
	for (std::size_t i = 1; i < seen.size(); ++i)
		EXPECT_LE(std::abs(seen[i] - seen[i - 1]), 1) << "one step at most per frame";
}

TEST_F(ObjDraw, OverridingTextureIsDrawnWholeEvenWhileCloaked)
{
	use_probe();
	// The override is an index into Textures, which leads on to GameBitmaps[33], a bitmap no other
	// setup here uses.
	Textures[5] = {33};
	object &o = make(OBJ_ROBOT, 0, RT_POLYOBJ);
	o.ctype.ai_info = {};
	o.ctype.ai_info.flags[AI_FLAG_CLOAKED] = 1;
	o.rtype.pobj_info.tmap_override = 5;
	draw(o);
	const auto t = textured();
	ASSERT_EQ(t.size(), 2u);
	for (const auto &d : t)
	{
		EXPECT_EQ(d.bm, &GameBitmaps[33]);
		EXPECT_EQ(d.drawer, tmap_drawer_constant::polygon);
		EXPECT_EQ(d.fade, GR_FADE_OFF);
	}
	Textures[5] = {};
}

#if VK_GAME == 2
TEST_F(ObjDraw, MarkerIsDrawnAdditivelyWithAlphaEffectsOnly)
{
	use_probe();
	// Alpha effects come first, so an additive mode left behind by the first marker would show up
	// in the second.
	for (const int alpha : {1, 0})
	{
		PlayerCfg.AlphaEffects = alpha;
		calls.clear();
		object &o = make(OBJ_MARKER, 0, RT_POLYOBJ);
		draw(o);
		ASSERT_FALSE(calls.empty());
		EXPECT_EQ(calls[0].fade, alpha ? 10u : GR_FADE_OFF);
		EXPECT_EQ(calls[0].blend_dst, alpha ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
		EXPECT_EQ(grd_curcanv->cv_fade_level, GR_FADE_OFF);
		// Asked again here because the records only tell the mode during the drawing.
		GLint dst = 0;
		glGetIntegerv(GL_BLEND_DST, &dst);
		EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA) << "normal blending after drawing";
	}
}
#endif // VK_GAME == 2

TEST_F(ObjDraw, PolygonWeaponDrawsItsInnerModelOnlyNearTheViewer)
{
	use_probe();
	Weapon_info[FLARE_ID + 1] = {};
	// The inner model is the same probe as the outer one. Each gives two textured copies, so four
	// mean that both were drawn and two that only the outer one was.
	Weapon_info[FLARE_ID + 1].model_num_inner = 0;
	object &viewer = make(OBJ_CAMERA, 0, RT_NONE);
	Viewer = &viewer;
	// The bound is exclusive: at 99 units the inner model is drawn, at 100 it no longer is. The
	// weapon is moved along z only, so dist is the whole distance from the viewer.
	for (const auto &[dist, copies] : {std::pair{99 * F1, 4u}, std::pair{100 * F1, 2u}})
	{
		calls.clear();
		object &w = make(OBJ_WEAPON, FLARE_ID + 1, RT_POLYOBJ);
		w.pos.z = viewer.pos.z + dist;
		draw(w);
		const auto t = textured();
		EXPECT_EQ(t.size(), copies) << "at " << dist / 65536.0;
		for (const auto &d : t)
			EXPECT_EQ(d.blend_dst, GL_ONE) << "additive";
	}
	Weapon_info[FLARE_ID + 1] = {};
}

// A robot where the player's shot flies: at x, y from the view axis and z
// ahead.
struct fire_case
{
	fix x, y, z;
	bool told;
};

std::ostream &operator<<(std::ostream &os, const fire_case &c)
{
	return os << "(" << c.x / 65536.0 << ", " << c.y / 65536.0 << ", " << c.z / 65536.0 << ")";
}

class ObjDrawLineOfFire : public ObjDraw, public testing::WithParamInterface<fire_case>
{
};

TEST_P(ObjDrawLineOfFire, RobotsInTheLineOfTheShotAreTold)
{
	const fire_case &c = GetParam();
	use_probe();
	object &shot = make(OBJ_WEAPON, LASER_ID, RT_NONE);
	shot.signature = 77;
	// The shot is known by its index in the object array, here taken from the pointer difference.
	Player_fired_laser_this_frame = static_cast<objnum_t>(&shot - Objects.data());
	object &r = make(OBJ_ROBOT, 0, RT_POLYOBJ);
	r.ctype.ai_info = {};
	r.ctype.ai_info.danger_laser_num = object_none;
	r.pos = {10 * F1 + c.x, 10 * F1 + c.y, c.z};
	// The notice is a side effect of drawing: render_object itself stores the shot's number and
	// signature in the robot.
	draw(r);
	EXPECT_EQ(r.ctype.ai_info.danger_laser_num, c.told ? Player_fired_laser_this_frame : object_none);
	EXPECT_EQ(r.ctype.ai_info.danger_laser_signature, c.told ? 77 : 0);
	Player_fired_laser_this_frame = object_none;
	r.ctype.ai_info.danger_laser_num = object_none;
	draw(r);
	EXPECT_EQ(r.ctype.ai_info.danger_laser_num, object_none) << "no shot this frame";
}

// Four units are 0x40000. Sideways offsets of 0x3fffe are still in line, while 0x3ffff up or down
// is just outside, as is 6 units to the side. A robot behind the viewer is not told even when it
// is on the axis.
INSTANTIATE_TEST_SUITE_P(Places, ObjDrawLineOfFire,
                         testing::ValuesIn(std::vector<fire_case>{
                             {0, 0, 20 * F1, true},
                             {0x3fffe, -0x3fffe, 20 * F1, true},
                             {0x60000, 0, 20 * F1, false},
                             {0, 0x3ffff, 20 * F1, false},
                             {0, -0x3ffff, 20 * F1, false},
                             {0, 0, -20 * F1, false},
                         }));

TEST_F(ObjDraw, TheViewerAndFreeSlotsAreNotDrawn)
{
	use_probe();
	object &o = make(OBJ_ROBOT, 0, RT_POLYOBJ);
	o.ctype.ai_info = {};
	Viewer = &o;
	draw(o);
	EXPECT_TRUE(calls.empty());
	Viewer = nullptr;
	// Only the type is changed; the render type still says polygon model, so it must be the type
	// that stops the drawing.
	o.type = OBJ_NONE;
	draw(o);
	EXPECT_TRUE(calls.empty());
}

// A weapon whose table entry has the laser kind flies undrawn; it does not
// end the program as an unknown render kind would.
TEST_F(ObjDraw, AnUndrawnWeaponIsNotDrawn)
{
	use_probe();
	object &o = make(OBJ_WEAPON, 0, RT_WEAPON_NOT_DRAWN);
	draw(o);
	EXPECT_TRUE(calls.empty());
}

TEST_F(ObjDraw, UnknownRenderKindEndsTheProgram)
{
	use_probe();
	object &o = make(OBJ_ROBOT, 0, 9);
	// The block runs in a child process, so neither the end of the program nor the changed error
	// handler reaches this one. The message has to go to stderr, because that is where the death
	// test looks for it.
	EXPECT_DEATH(
	    {
		    error_init(vktest::error_to_stderr);
		    draw(o);
	    },
	    "Unknown render_type <9>");
}

#if VK_GAME == 2
// Pictures of the sample data: the screen's pixels, and how many of them
// are lit.
std::vector<vktest::rgb> screen()
{
	// Takes every second pixel both ways, 320 x 240 samples in rows, so the first is the pixel at
	// (0, 0). Counts in the tests below are samples, each standing for four pixels.
	std::vector<vktest::rgb> px;
	for (int y = 0; y < 480; y += 2)
		for (int x = 0; x < 640; x += 2)
			px.push_back(vktest::read_pixel(x, y));
	return px;
}

// Meaningful only for a picture on black, where a sample is lit if any channel is above zero.
std::size_t lit(const std::vector<vktest::rgb> &px)
{
	return static_cast<std::size_t>(std::count_if(px.begin(), px.end(), [](const vktest::rgb &c)
	                                              { return c[0] + c[1] + c[2] > 0; }));
}

class ObjDrawPicture : public ObjDraw
{
      protected:
	void SetUp() override
	{
		ObjDraw::SetUp();
		// A skip in the base SetUp only returns from that function, so it has to be checked before
		// the sample data is loaded.
		if (IsSkipped())
			return;
		use_sample();
	}
	// A new frame on a screen cleared to grey level g.
	void clear(float g = 0)
	{
		// The open frame must end before a new one starts, and the view is set again for the new
		// frame.
		g3_end_frame();
		glClearColor(g, g, g, 1);
		glClear(GL_COLOR_BUFFER_BIT);
		g3_start_frame();
		g3_set_view_matrix({10 * F1, 10 * F1, 0}, identity, F1);
	}
	// The sample robot (type 0, model 1) 10 ahead, turned a little.
	object &sample_robot()
	{
		object &r = make(OBJ_ROBOT, 0, RT_POLYOBJ, 3 * F1);
		// Moved from 30 to 10 ahead, so that it covers three times the width on the screen.
		r.pos.z = 10 * F1;
		r.ctype.ai_info = {};
		r.rtype.pobj_info.model_num = Robot_info[0].model_num;
		r.orient = vm_angles_2_matrix({0x800, 0, 0x1000});
		return r;
	}
};

TEST_F(ObjDrawPicture, RobotLooksLikeItsModelDrawnWithItsLight)
{
	object &r = sample_robot();
	draw(r);
	const auto got = screen();
	clear();
	// The shift by 12 is glow / 16 in fixed point: a glow of 4 adds 0x4000, a quarter of full
	// light.
	const fix l = F1 + (fix{Robot_info[0].glow} << 12);
	const glow_values_t glow{IDLE_GLOW, -1};
	draw_polygon_model(r.pos, &r.orient, r.rtype.pobj_info.anim_angles, r.rtype.pobj_info.model_num, 0, {l, l, l}, &glow, {});
	const auto want = screen();
	// Guards the comparison below: two empty pictures would also be equal.
	EXPECT_GT(lit(want), 200u) << "the robot covers the middle of the screen";
	std::size_t differ = 0;
	for (std::size_t i = 0; i < got.size(); ++i)
		for (unsigned k = 0; k < 3; ++k)
			if (std::abs(got[i][k] - want[i][k]) > 2 * s_screen.step)
				++differ;
	EXPECT_EQ(differ, 0u);
}

TEST_F(ObjDrawPicture, CloakedRobotIsAFaintSilhouette)
{
	// On a grey background: the robot drawn solid, then cloaked.
	clear(0.5f);
	object &r = sample_robot();
	draw(r);
	const auto solid = screen();
	clear(0.5f);
	r.ctype.ai_info.flags[AI_FLAG_CLOAKED] = 1;
	draw(r);
	const auto cloaked = screen();
	// The first sample lies in a corner of the screen, which the robot does not reach, so it gives
	// the background as it is read back.
	const vktest::rgb grey = solid.front();
	std::size_t inside = 0, shaded = 0;
	for (std::size_t i = 0; i < solid.size(); ++i)
	{
		if (solid[i] == grey)
		{
			ASSERT_EQ(cloaked[i], grey) << "nothing drawn outside the robot";
			continue;
		}
		++inside;
		// The background is about 128, so a channel of the robot differs from it by at most about
		// 128. A quarter of that is 32, and 40 leaves some room.
		for (unsigned k = 0; k < 3; ++k)
			ASSERT_LE(std::abs(cloaked[i][k] - grey[k]), 40) << "at most a quarter of the robot shows through";
		if (cloaked[i] != grey)
			++shaded;
	}
	EXPECT_GT(inside, 200u);
	EXPECT_GT(shaded, inside * 9 / 10) << "the silhouette has the robot's shape";
}

TEST_F(ObjDrawPicture, MorphingRobotGrowsIntoItsShape)
{
	object &r = sample_robot();
	draw(r);
	const auto whole = screen();
	clear();
	morph_start(r);
	ASSERT_EQ(r.render_type, RT_MORPH);
	draw(r);
	const auto start = screen();
	EXPECT_GT(lit(start), 0u);
	std::size_t differ = 0;
	for (std::size_t i = 0; i < start.size(); ++i)
		if (start[i] != whole[i])
			++differ;
	EXPECT_GT(differ, lit(whole) / 4) << "it starts in another shape";
	// 3000 frames of 1/30 s are 100 seconds. The bound makes a morph that never ends fail the
	// check below instead of hanging the test.
	for (int i = 0; i < 3000 && r.render_type == RT_MORPH; ++i)
		do_morph_frame(r);
	EXPECT_EQ(r.render_type, RT_POLYOBJ) << "the morph ends";
	clear();
	draw(r);
	// An exact match: after the morph the robot must have the same place, pose and light as
	// before.
	EXPECT_EQ(screen(), whole);
}

TEST_F(ObjDrawPicture, PowerupIsASpriteOfItsSizeAndClipFrame)
{
	// Powerup 3 shows the plain powerup clip, a blue square.
	object &p = make(OBJ_POWERUP, 3, RT_POWERUP, 2 * F1);
	p.pos.z = 10 * F1;
	p.rtype.vclip_info = {};
	p.rtype.vclip_info.vclip_num = Powerup_info[3].vclip_num;
	PlayerCfg.AlphaEffects = 0;
	draw(p);
	// At depth 10 one unit is 24 pixels: the sprite spans 48 pixels each
	// way from the middle (x scaled by 0.75 for the 4:3 screen).
	const auto c = vktest::read_pixel(320, 240);
	EXPECT_GT(c[2], 200) << "the blue middle of the sprite";
	EXPECT_LT(c[0] + c[1], 40);
	// The middle of the screen is 240 pixels from its edge, so at depth 10 a unit is 24 pixels and
	// size 2 reaches 48 down and 36 across. A point 60 away is outside both ways.
	const auto out = vktest::read_pixel(320, 240 + 60);
	EXPECT_EQ(out[0] + out[1] + out[2], 0) << "below it";
	const auto out2 = vktest::read_pixel(320 + 60, 240);
	EXPECT_EQ(out2[0] + out2[1] + out2[2], 0) << "right of it";
}

TEST_F(ObjDrawPicture, HostageIsAnUprightRodOfItsClipFrame)
{
	// The powerup clip's blue frame on a rod of half-height 2, 10 ahead.
	object &h = make(OBJ_HOSTAGE, 0, RT_HOSTAGE, 2 * F1);
	h.pos.z = 10 * F1;
	h.rtype.vclip_info = {};
	h.rtype.vclip_info.vclip_num = 2;
	draw(h);
	const auto c = vktest::read_pixel(320, 240);
	EXPECT_GT(c[2], 200) << "the blue middle of the frame";
	EXPECT_LT(c[0] + c[1], 40);
	for (const auto &[x, y] : {std::pair{320, 240 + 60}, std::pair{320 + 60, 240}})
	{
		const auto o = vktest::read_pixel(x, y);
		EXPECT_EQ(o[0] + o[1] + o[2], 0) << "outside the rod at " << x << ", " << y;
	}
	// Without a cleared screen the blue of the first drawing would still be in the middle.
	clear();
	// Frames count from 0, so num_frames is the first number past the end of the clip.
	h.rtype.vclip_info.framenum = static_cast<uint8_t>(Vclip[2].num_frames);
	draw(h);
	const auto past = vktest::read_pixel(320, 240);
	EXPECT_EQ(past[0] + past[1] + past[2], 0) << "a frame past the clip draws nothing";
}
#endif // VK_GAME == 2

} // namespace
