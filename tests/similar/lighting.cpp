// Dynamic lighting: how often it is recomputed, the light of one object at
// a vertex by distance, dim lights in their own segment, muzzle flashes,
// headlights, coloured light; and the light objects are drawn with, from
// their segment, smoothed, with the dynamic light of its corners.
#include "lighting.h"

#include "frametime.h"
#include "game-seams.h"
#include "laser.h"
#include "mine-fixture.h"
#include "object.h"
#include "piggy.h"
#include "player.h"
#include "playsave.h"
#include "powerup.h"
#include "robot.h"
#include "segment.h"
#include "timer.h"
#include "vclip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <vector>

using namespace vks;
using mine_fixture::at;

namespace
{

constexpr fix F1 = F1_0;

uint32_t fixed_ticks = 10000;
const vkc::timer_ticks_source still_clock{[]
                                          { return fixed_ticks; },
                                          [](uint32_t) {}};

// A row of three cubes of 20 along z; segment 0 spans (0..20)^3. Vertex
// numbers of the corners at (0, 0, 0) and (0, 0, 60).
class Lighting : public testing::Test
{
      protected:
	void SetUp() override
	{
		mine_fixture::install(mine_fixture::cube_row(3));
		init_objects();
		// The local ship stays out of the way.
		Objects.data()[0].type = OBJ_NONE;
		Game_mode = 0;
		m_frame_time = FrameTime;
		m_cfg = PlayerCfg;
		PlayerCfg.DynLightColor = 0;
		Muzzle_data = {};
		vkc::timer_set_ticks_source(&still_clock);
		for (unsigned i = 0; i <= static_cast<unsigned>(Highest_vertex_index); ++i)
		{
			if (Vertices[i].x == 0 && Vertices[i].y == 0 && Vertices[i].z == 0)
				near_v = static_cast<int>(i);
			if (Vertices[i].x == 0 && Vertices[i].y == 0 && Vertices[i].z == 60 * F1)
				far_v = static_cast<int>(i);
		}
		sync();
	}
	void TearDown() override
	{
		vkc::timer_set_ticks_source(nullptr);
		FrameTime = m_frame_time;
		PlayerCfg = m_cfg;
		Muzzle_data = {};
		Num_headlights = 0;
		Game_mode = GM_GAME_OVER;
		Dynamic_light.fill({});
	}
	static constexpr std::array<segnum_t, 3> all{{0, 1, 2}};
	// Whether this call recomputed: a vertex of the list is reset by it.
	static bool recomputes(fix frame)
	{
		FrameTime = frame;
		Dynamic_light[0] = {1, 1, 1};
		set_dynamic_light(all);
		return Dynamic_light[0].r != 1;
	}
	// Bring the recomputation clock to 0: drain what is due, then step a
	// unit at a time to the next recomputation.
	static void sync()
	{
		while (recomputes(0))
		{
		}
		for (int i = 0; i < 1092 && !recomputes(1); ++i)
		{
		}
	}
	// Recompute now (the clock at 0 stays at 0).
	static void relight()
	{
		FrameTime = 1092;
		set_dynamic_light(all);
	}
	static object &make(uint8_t type, uint8_t id, const vms_vector &pos, segnum_t seg = 0)
	{
		const imobjptridx_t o = obj_create(type, id, seg, pos, nullptr, F1, CT_NONE, MT_NONE, RT_NONE);
		EXPECT_TRUE(o);
		return *o;
	}
	static fix dist(int v, const vms_vector &p) { return vm_vec_dist_quick(p, Vertices[static_cast<std::size_t>(v)]); }
	int near_v = -1, far_v = -1;
	fix m_frame_time = 0;
	player_config m_cfg{};
};

TEST_F(Lighting, RecomputedAtMostSixtyTimesASecond)
{
	make(OBJ_LIGHT, 0, at(10, 10, 10)).ctype.light_info.intensity = F1;
	EXPECT_FALSE(recomputes(F1 / 120)) << "the first 1/120 s keeps the old light";
	EXPECT_TRUE(recomputes(F1 / 120)) << "the second recomputes";
	EXPECT_GT(Dynamic_light[static_cast<std::size_t>(near_v)].r, 0);
	EXPECT_FALSE(recomputes(F1 / 120));
}

// A light object of intensity i at p; what the corners at the near and
// the far end of the row get.
struct distance_case
{
	fix intensity;
	vms_vector p;
	bool near_lit, far_lit;
	fix near_divisor; // the near corner gets intensity / this (0: by its distance)
};

std::ostream &operator<<(std::ostream &os, const distance_case &c)
{
	return os << "intensity " << c.intensity / 65536.0 << " at (" << c.p.x / 65536.0 << ", " << c.p.y / 65536.0 << ", " << c.p.z / 65536.0 << ")";
}

class LightingDistance : public Lighting, public testing::WithParamInterface<distance_case>
{
};

TEST_P(LightingDistance, OneObjectLightsVerticesByDistance)
{
	const distance_case &c = GetParam();
	make(OBJ_LIGHT, 0, c.p).ctype.light_info.intensity = c.intensity;
	relight();
	const g3s_lrgb n = Dynamic_light[static_cast<std::size_t>(near_v)], f = Dynamic_light[static_cast<std::size_t>(far_v)];
	if (c.near_lit)
	{
		const fix want = fixdiv(c.intensity, c.near_divisor ? c.near_divisor : dist(near_v, c.p));
		EXPECT_EQ(n.r, want);
		EXPECT_EQ(n.g, want);
		EXPECT_EQ(n.b, want);
	}
	else
		EXPECT_EQ(n.r, 0);
	if (c.far_lit)
		EXPECT_EQ(f.r, fixdiv(c.intensity, dist(far_v, c.p)));
	else
		EXPECT_EQ(f.r, 0);
}

INSTANTIATE_TEST_SUITE_P(Distances, LightingDistance,
                         testing::ValuesIn(std::vector<distance_case>{
                             // Reach: 64 times the intensity.
                             {F1, at(10, 10, 10), true, true, 0},
                             {F1 / 2, at(10, 10, 10), true, false, 0},
                             // Nearer than 4.0 counts as 4.0.
                             {F1, at(1, 1, 1), true, true, 4 * F1},
                             // Dim lights (reach at most 8.0) light only their own segment's
                             // corners, by the square of a quarter of the distance.
                             {F1 / 10, at(1, 1, 1), true, false, 4 * F1},
                             {F1 / 10, at(10, 10, 10), false, false, 0},
                         }));

// Several lights, near and far, strong and weak: every drawn corner gets
// the sum of what each light within its reach gives it, however the lights
// narrow down the corners they look at.
TEST_F(Lighting, ManyLightsAddUpAtEveryCorner)
{
	struct light
	{
		fix intensity;
		vms_vector p;
		segnum_t seg;
	};
	const std::array<light, 7> lights{{
	    {F1, at(10, 10, 10), 0},
	    {F1 / 2, at(2, 18, 3), 0},
	    {2 * F1, at(15, 5, 30), 1},
	    {F1 / 4, at(10, 10, 50), 2},
	    {F1 / 3, at(19, 1, 59), 2},
	    {3 * F1 / 4, at(5, 15, 25), 1},
	    {F1 / 2, at(10, 10, 40), 2},
	}};
	for (const light &l : lights)
		make(OBJ_LIGHT, 0, l.p, l.seg).ctype.light_info.intensity = l.intensity;
	relight();
	for (unsigned v = 0; v <= static_cast<unsigned>(Highest_vertex_index); ++v)
	{
		fix want = 0;
		for (const light &l : lights)
		{
			const fix d = dist(static_cast<int>(v), l.p);
			if (fix64{d} < fix64{l.intensity} * 64)
				want += fixdiv(l.intensity, std::max(d, 4 * F1));
		}
		EXPECT_EQ(Dynamic_light[v].r, want) << "corner " << v << " at (" << Vertices[v].x / 65536.0 << ", " << Vertices[v].y / 65536.0 << ", " << Vertices[v].z / 65536.0 << ")";
	}
}

TEST_F(Lighting, DimLightLeavesCornersThatAreNotDrawn)
{
	make(OBJ_LIGHT, 0, at(1, 1, 1)).ctype.light_info.intensity = F1 / 10;
	Dynamic_light[static_cast<std::size_t>(near_v)] = {5, 5, 5};
	FrameTime = 1092;
	const std::array<segnum_t, 2> far_ones{{1, 2}};
	set_dynamic_light(far_ones);
	EXPECT_EQ(Dynamic_light[static_cast<std::size_t>(near_v)].r, 5) << "segment 0 is not drawn: its corner keeps what it had";
}

TEST_F(Lighting, RobotWithoutLightcastCastsNoLight)
{
	Robot_info[0] = {};
	object &r = make(OBJ_ROBOT, 0, at(1, 1, 1));
	relight();
	EXPECT_EQ(Dynamic_light[static_cast<std::size_t>(near_v)].r, 0);
	Robot_info[0].lightcast = 1;
	relight();
	EXPECT_EQ(Dynamic_light[static_cast<std::size_t>(near_v)].r, F1 / 4);
	Robot_info[0] = {};
	(void)r;
}

TEST_F(Lighting, MuzzleFlashFadesOverAThirdOfASecond)
{
	GameTime64 = 100 * F1;
	const fix64 now = GameTime64;
	Muzzle_data[3] = {now - 13107, 0, at(1, 1, 1)};
	relight();
	const fix l = (21845 - 13107) * 9;
	EXPECT_EQ(Dynamic_light[static_cast<std::size_t>(near_v)].g, fixdiv(l, 4 * F1)) << "0.2 s old";
	EXPECT_NE(Muzzle_data[3].create_time, 0);
	Muzzle_data[3].create_time = now - 22282;
	relight();
	EXPECT_EQ(Dynamic_light[static_cast<std::size_t>(near_v)].g, 0);
	EXPECT_EQ(Muzzle_data[3].create_time, 0) << "0.34 s old: freed";
	// Far older records are freed too, not taken for young ones.
	Muzzle_data[3].create_time = now - 65536 - 100;
	relight();
	EXPECT_EQ(Dynamic_light[static_cast<std::size_t>(near_v)].g, 0);
	EXPECT_EQ(Muzzle_data[3].create_time, 0);
}

#if VK_GAME == 2
TEST_F(Lighting, HeadlightLightsAheadByItsBeamAndBehindFaintly)
{
	// A ship at the middle of segment 1 looking along +z, its headlight on.
	object &ship = make(OBJ_PLAYER, 0, at(10, 10, 30), 1);
	ship.ctype.player_info.powerup_flags = PLAYER_FLAGS_HEADLIGHT | PLAYER_FLAGS_HEADLIGHT_ON;
	Players[Player_num].objnum = static_cast<uint16_t>(&ship - Objects.data());
	relight();
	ASSERT_EQ(Num_headlights, 1u);
	EXPECT_EQ(Headlights[0], &ship);
	const fix l = 10 * F1;
	const fix behind = dist(near_v, ship.pos);
	EXPECT_EQ(Dynamic_light[static_cast<std::size_t>(near_v)].r, fixdiv(l, fixmul(10 * F1, behind))) << "behind the ship";
	vms_vector u;
	vm_vec_normalized_dir_quick(u, Vertices[static_cast<std::size_t>(far_v)], ship.pos);
	const fix dot = vm_vec_dot(u, ship.orient.fvec);
	ASSERT_GE(dot, F1 / 2);
	EXPECT_EQ(Dynamic_light[static_cast<std::size_t>(far_v)].r, fixmul(fixmul(dot, dot), l) / 8) << "in the beam";
	// A robot ahead takes the headlight; a frame that skips the
	// recomputation has no headlights.
	Robot_info[0] = {};
	object &r = make(OBJ_ROBOT, 0, at(10, 10, 50), 2);
	const fix base = compute_object_light(r).r;
	Num_headlights = 0;
	const fix without = compute_object_light(r).r;
	EXPECT_EQ(base - without, fixmul(F1, 10 * F1) / 8) << "straight ahead: the whole beam";
	EXPECT_FALSE(recomputes(1));
	EXPECT_EQ(Num_headlights, 0u);
	Players[Player_num].objnum = 0;
}

TEST_F(Lighting, ColouredLightTakesTheColoursOfWhatTheObjectShows)
{
	// A powerup (energy, id 1) whose clip frame is all red.
	PlayerCfg.DynLightColor = 1;
	Powerup_info[1] = {};
	Powerup_info[1].light = F1;
	Vclip[5] = {};
	Vclip[5].num_frames = 1;
	Vclip[5].frames[0] = {40};
	piggy_avg_color_rgb({40});
	GameBitmaps[40].avg_color_rgb = {300 * F1, 0, 0};
	object &p = make(OBJ_POWERUP, 1, at(1, 1, 1));
	p.render_type = RT_POWERUP;
	p.rtype.vclip_info = {};
	p.rtype.vclip_info.vclip_num = 5;
	relight();
	const g3s_lrgb n = Dynamic_light[static_cast<std::size_t>(near_v)];
	EXPECT_EQ(n.r, fixdiv(3 * F1, 4 * F1)) << "three times the light, all of it red";
	EXPECT_EQ(n.g, 0);
	EXPECT_EQ(n.b, 0);
	PlayerCfg.DynLightColor = 0;
	relight();
	EXPECT_EQ(Dynamic_light[static_cast<std::size_t>(near_v)].g, fixdiv(F1, 4 * F1)) << "white without coloured light";
	Powerup_info[1] = {};
	Vclip[5] = {};
	GameBitmaps[40].avg_color_rgb = {};
}
#endif // VK_GAME == 2

TEST_F(Lighting, ObjectLightComesFromItsSegmentSmoothedAndItsCorners)
{
	Segments.data()[0].static_light = F1;
	Segments.data()[1].static_light = 0;
	object &o = make(OBJ_ROBOT, 0, at(10, 10, 10));
	static const object viewers[2]{};
	start_lighting_frame(viewers[0]);
	start_lighting_frame(viewers[1]);
	FrameTime = F1 / 10;
	EXPECT_EQ(compute_object_light(o).r, F1) << "a new viewer takes the light as it is";
	start_lighting_frame(viewers[1]);
	// Into the dark segment: at most 4.0 a second darker.
	o.segnum = 1;
	const fix step = fixmul(4 * F1, F1 / 10);
	EXPECT_EQ(compute_object_light(o).g, F1 - step);
	EXPECT_EQ(compute_object_light(o).g, F1 - 2 * step);
	EXPECT_EQ(compute_object_light(o).g, 0) << "the last step lands on the target";
	// A new object in the slot starts from its own segment's light.
	o.segnum = 0;
	++o.signature;
	EXPECT_EQ(compute_object_light(o).b, F1);
	// One eighth of its segment's corners' dynamic light.
	for (const int v : Segments.data()[0].verts)
		Dynamic_light[static_cast<std::size_t>(v)] = {F1, 2 * F1, 0};
	EXPECT_EQ(compute_object_light(o).r, 2 * F1);
	EXPECT_EQ(compute_object_light(o).g, 3 * F1);
	EXPECT_EQ(compute_object_light(o).b, F1);
}

} // namespace
