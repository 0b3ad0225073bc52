// The mine renderer without a screen: the render list of small cube mines
// seen from fixed eyes (order, windows, the cut at the depth limit), the
// assignment of objects that stick into nearer segments, the drawing order
// of close objects, the edge tables, the corner light and the flash.
#include "3d.h"
#include "cntrlcen.h"
#include "controls.h"
#include "endlevel.h"
#include "frametime.h"
#include "game.h"
#include "gamerend.h"
#include "gamepal.h"
#include "gameseq.h"
#include "gen-level.h"
#include "mine-fixture.h"
#include "object.h"
#include "player.h"
#include "playsave.h"
#include "render.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace vks;
using vkc::F1_0;
using vkc::fix;

namespace
{

constexpr int W = 200, H = 200;
constexpr vms_matrix looking_z{{F1_0, 0, 0}, {0, F1_0, 0}, {0, 0, F1_0}};
constexpr vms_matrix looking_back{{-F1_0, 0, 0}, {0, F1_0, 0}, {0, 0, -F1_0}};
// Looking along +x: right is -z.
constexpr vms_matrix looking_x{{0, 0, -F1_0}, {0, F1_0, 0}, {F1_0, 0, 0}};

// The view of a square canvas from eye, as g3_start_frame and
// render_frame set it up.
void set_view(const vms_vector &eye, const vms_matrix &orient)
{
	vkc::Canvas_width = W;
	vkc::Canvas_height = H;
	vkc::Canv_w2 = W * 32768;
	vkc::Canv_h2 = H * 32768;
	vkc::Window_scale = {F1_0, F1_0, F1_0};
	Viewer_eye = eye;
	vkc::g3_set_view_matrix(eye, orient, Render_zoom);
}

struct list_case
{
	const char *name;
	std::vector<std::array<int, 3>> cells; // cube k at grid cell cells[k]
	std::array<double, 3> eye;             // in units of 20 (one cube)
	vms_matrix orient;
	int depth;
	std::vector<segnum_t> list;
	unsigned first_terminal;
};

std::ostream &operator<<(std::ostream &os, const list_case &c)
{
	return os << c.name;
}

class RenderList : public testing::TestWithParam<list_case>
{
      protected:
	void TearDown() override { Render_depth = 500; }
};

TEST_P(RenderList, OrderAndCut)
{
	const list_case &c = GetParam();
	vkgen::cube_mine m;
	for (const auto &cell : c.cells)
		m.add(cell[0], cell[1], cell[2]);
	vkgen::level_desc d;
	m.into(d);
	mine_fixture::install(d);
	Render_depth = c.depth;
	set_view(mine_fixture::at(c.eye[0] * 20, c.eye[1] * 20, c.eye[2] * 20), c.orient);
	render_start_frame();
	auto rs = std::make_unique<render_state_t>();
	rs->reset();
	build_segment_list(*rs, 0, W, H);
	const std::vector<segnum_t> got(rs->Render_list.begin(), rs->Render_list.begin() + rs->N_render_segs);
	EXPECT_EQ(got, c.list);
	EXPECT_EQ(rs->first_terminal_seg, c.first_terminal);
	// Each listed segment is listed once, at its position.
	for (unsigned i = 0; i < rs->N_render_segs; ++i)
		EXPECT_EQ(rs->render_pos[rs->Render_list[i]], static_cast<int16_t>(i));
	// The start sees the whole canvas.
	EXPECT_EQ(rs->render_seg_map[0].render_window, (render_rect{0, 0, W - 1, H - 1}));
}

const std::vector<list_case> list_cases{
    {"a row ahead, every level", {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}}, {0.5, 0.5, 0.5}, looking_z, 500, {0, 1, 2, 3}, 4},
    {"a row ahead, two levels: the last one listed is not followed", {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}}, {0.5, 0.5, 0.5}, looking_z, 2, {0, 1, 2}, 2},
    {"a row behind the eye is not listed", {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}}, {0.5, 0.5, 0.1}, looking_back, 500, {0}, 1},
    // The side cubes' portals have corners behind the eye: they get the
    // whole window; the row ahead is sorted before neither.
    {"a cross around the eye", {{0, 0, 0}, {-1, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0.5, 0.5, 0.5}, looking_z, 500, {0, 1, 2, 3}, 4},
    // Looking along +x from the left end of an L: the far arm is reached
    // through the corner cube.
    {"an L seen along its long arm", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 0, 1}}, {0.5, 0.5, 0.5}, looking_x, 500, {0, 1, 2, 3}, 4},
};

INSTANTIATE_TEST_SUITE_P(Mines, RenderList, testing::ValuesIn(list_cases));

// A segment seen through two portals is listed once.
TEST(RenderListWindows, TwoPortalsListOnce)
{
	// A 2 x 1 x 2 block: the far corner cube is seen through both near
	// neighbours.
	vkgen::cube_mine m;
	m.add(0, 0, 0);
	m.add(1, 0, 0);
	m.add(0, 0, 1);
	const segnum_t far = m.add(1, 0, 1);
	vkgen::level_desc d;
	m.into(d);
	mine_fixture::install(d);
	set_view(mine_fixture::at(4, 10, 2), looking_z);
	render_start_frame();
	auto rs = std::make_unique<render_state_t>();
	rs->reset();
	build_segment_list(*rs, 0, W, H);
	ASSERT_EQ(rs->N_render_segs, 4u);
	const int16_t pos = rs->render_pos[far];
	ASSERT_GT(pos, 0);
	const render_rect far_w = rs->render_seg_map[static_cast<unsigned>(pos)].render_window;
	// Listed once, last, with a window on the right half of the canvas.
	EXPECT_EQ(pos, 3);
	EXPECT_GE(far_w.left, W / 2);
	EXPECT_LE(far_w.right, W - 1);
	EXPECT_LE(far_w.left, far_w.right);
}

// A full list stops building at once: the segment being examined is the
// first terminal one, and the list holds 500.
TEST(RenderListWindows, AFullListStopsAtOnce)
{
	vkgen::cube_mine m;
	for (int z = 0; z < 8; ++z)
		for (int y = 0; y < 8; ++y)
			for (int x = 0; x < 12; ++x)
				m.add(x, y, z);
	vkgen::level_desc d;
	m.into(d);
	mine_fixture::install(d);
	vms_matrix diagonal;
	vkc::vm_vector_2_matrix(diagonal, vms_vector{F1_0, F1_0 / 2, F1_0}, nullptr, nullptr);
	set_view(mine_fixture::at(2, 2, 2), diagonal);
	render_start_frame();
	auto rs = std::make_unique<render_state_t>();
	rs->reset();
	build_segment_list(*rs, 0, W, H);
	EXPECT_EQ(rs->N_render_segs, MAX_RENDER_SEGS);
	EXPECT_LT(rs->first_terminal_seg, MAX_RENDER_SEGS);
	EXPECT_GT(rs->first_terminal_seg, 0u);
	// The last one listed was never examined.
	EXPECT_FALSE(rs->render_seg_map[MAX_RENDER_SEGS - 1].processed);
}

TEST(RenderTables, EdgesAndSidesAgree)
{
	for (unsigned a = 0; a < 6; ++a)
		for (unsigned b = 0; b < 6; ++b)
		{
			const auto e = Two_sides_to_edge[a][b];
			SCOPED_TRACE(testing::Message() << "sides " << a << ", " << b);
			if (a == b || Side_opposite[a] == b)
			{
				EXPECT_EQ(e[0], -1);
				continue;
			}
			ASSERT_GE(e[0], 0);
			EXPECT_LT(e[0], e[1]);
			const auto s = Edge_to_sides[static_cast<unsigned>(e[0])][static_cast<unsigned>(e[1])];
			EXPECT_EQ(s[0], std::min(a, b));
			EXPECT_EQ(s[1], std::max(a, b));
		}
	// Opposite corners of a cube share no edge.
	EXPECT_EQ(Edge_to_sides[0][6], (std::array<uint8_t, 2>{6, 6}));
	vkgen::level_desc d = mine_fixture::cube_row(1);
	mine_fixture::install(d);
	EXPECT_THROW(find_seg_side(Segments.data()[0], {0, 1}, 6), std::logic_error);
	EXPECT_EQ(find_seg_side(Segments.data()[0], {0, 9999}, 0), 6u);
}

// Objects: close objects and the weapon rule.
struct compare_case
{
	const char *name;
	uint8_t type_a, id_a;
	fix64 dist_a;
	uint8_t type_b, id_b;
	fix64 dist_b;
	fix size;
	bool a_before_b;
};

std::ostream &operator<<(std::ostream &os, const compare_case &c)
{
	return os << c.name;
}

class RenderCompare : public testing::TestWithParam<compare_case>
{
};

TEST_P(RenderCompare, Order)
{
	const compare_case &c = GetParam();
	object a{}, b{};
	a.type = c.type_a;
	a.id = c.id_a;
	a.size = c.size;
	b.type = c.type_b;
	b.id = c.id_b;
	b.size = c.size;
	EXPECT_EQ(render_compare({c.dist_a, &a}, {c.dist_b, &b}), c.a_before_b);
}

constexpr fix64 far_d = fix64{400} * F1_0 * F1_0;
const std::vector<compare_case> compare_cases
{
	{"apart: the farther first", OBJ_ROBOT, 0, far_d, OBJ_ROBOT, 0, 10, F1_0, true},
	    {"apart: the nearer not first", OBJ_ROBOT, 0, 10, OBJ_ROBOT, 0, far_d, F1_0, false},
	    {"equal distances do not order", OBJ_ROBOT, 0, 100, OBJ_ROBOT, 0, 100, F1_0, false},
#if VK_GAME == 2
	    {"close: a nearer weapon goes before a robot", OBJ_WEAPON, 0, 10, OBJ_ROBOT, 0, 1000, F1_0, true},
	    {"close: a robot does not go before a weapon", OBJ_ROBOT, 0, 1000, OBJ_WEAPON, 0, 10, F1_0, false},
	    {"close: weapon and afterburner blob by distance", OBJ_WEAPON, 0, 10, OBJ_FIREBALL, 95, 1000, F1_0, false},
	    {"close: an afterburner blob never goes before a weapon", OBJ_FIREBALL, 95, 1000, OBJ_WEAPON, 0, 10, F1_0, false},
	    {"sizes whose 32-bit sum wraps are not close: by distance", OBJ_WEAPON, 0, 10, OBJ_ROBOT, 0, 1000, 0x7fffffff, false},
#else
	    {"game 1: a nearer weapon stays behind", OBJ_WEAPON, 0, 10, OBJ_ROBOT, 0, 1000, F1_0, false},
#endif // VK_GAME == 2
};

INSTANTIATE_TEST_SUITE_P(Objects, RenderCompare, testing::ValuesIn(compare_cases));

class RenderObjects : public testing::Test
{
      protected:
	void SetUp() override
	{
		for (auto &o : Objects)
			o = {};
		for (unsigned i = 0; i < MAX_OBJECTS; ++i)
		{
			Objects.data()[i].type = OBJ_NONE;
			Objects.data()[i].next = Objects.data()[i].prev = object_none;
		}
		Objects.set_count(8);
		Viewer = nullptr;
		mine_fixture::install(mine_fixture::cube_row(3));
	}
	void TearDown() override
	{
		for (auto &s : Segments)
			s.objects = object_none;
		for (unsigned i = 0; i < MAX_OBJECTS; ++i)
			Objects.data()[i].type = OBJ_NONE;
		Objects.set_count(0);
	}
	// Object n in segment seg at pos, first in the segment's list.
	static void place(objnum_t n, uint8_t type, segnum_t seg, const vms_vector &pos, fix size)
	{
		object &o = Objects.data()[n];
		o.type = type;
		o.segnum = seg;
		o.pos = pos;
		o.size = size;
		o.attached_obj = object_none;
		o.next = Segments.data()[seg].objects;
		Segments.data()[seg].objects = n;
	}
};

// A missile poking back into a nearer listed segment is drawn with it; a
// robot far inside its segment stays there; objects of one segment are
// drawn farthest first; a self-linked list ends.
TEST_F(RenderObjects, AssignedToTheEarliestListedSegment)
{
	set_view(mine_fixture::at(10, 10, 5), looking_z);
	place(1, OBJ_WEAPON, 1, mine_fixture::at(10, 10, 21), 2 * F1_0);
	place(2, OBJ_ROBOT, 1, mine_fixture::at(10, 10, 30), 2 * F1_0);
	place(3, OBJ_ROBOT, 2, mine_fixture::at(10, 10, 45), F1_0);
	place(4, OBJ_ROBOT, 2, mine_fixture::at(10, 10, 55), F1_0);
	Objects.data()[5].type = OBJ_POWERUP;
	Objects.data()[5].segnum = 0;
	Objects.data()[5].pos = mine_fixture::at(10, 10, 10);
	Objects.data()[5].next = 5; // a list that loops on itself
	Segments.data()[0].objects = 5;
	render_start_frame();
	auto rs = std::make_unique<render_state_t>();
	rs->reset();
	build_segment_list(*rs, 0, W, H);
	ASSERT_EQ(rs->N_render_segs, 3u);
	build_object_lists(*rs);
	const auto objs = [&](unsigned pos)
	{
		std::vector<objnum_t> v;
		for (const auto &o : rs->render_seg_map[pos].objects)
			v.push_back(o.objnum);
		return v;
	};
	EXPECT_EQ(objs(0), (std::vector<objnum_t>{1, 5}));
	EXPECT_EQ(objs(1), (std::vector<objnum_t>{2}));
	EXPECT_EQ(objs(2), (std::vector<objnum_t>{4, 3}));
}

// Light of one corner: static plus dynamic light saturates at 1.0, and at
// 0.93 of it with alpha effects; the flash darkens it.
struct light_case
{
	const char *name;
	fix l;
	g3s_lrgb dynamic;
	int alpha_effects;
	int reactor_destroyed;
	fix flash;
	fix want_l;
	fix want_r;
};

std::ostream &operator<<(std::ostream &os, const light_case &c)
{
	return os << c.name;
}

class CornerLight : public testing::TestWithParam<light_case>
{
      protected:
	void TearDown() override
	{
		PlayerCfg.AlphaEffects = 0;
		PlayerCfg.DynLightColor = 0;
		Control_center_destroyed = 0;
		flash_scale = F1_0;
	}
};

TEST_P(CornerLight, Values)
{
	const light_case &c = GetParam();
	PlayerCfg.AlphaEffects = c.alpha_effects;
	PlayerCfg.DynLightColor = 0;
	Control_center_destroyed = c.reactor_destroyed;
	flash_scale = c.flash;
	fix l = c.l;
	const g3s_lrgb col = render_corner_light(l, c.dynamic);
	EXPECT_EQ(l, c.want_l);
	EXPECT_EQ(col.r, c.want_r);
}

const std::vector<light_case> light_cases{
    {"static light alone", F1_0 / 2, {0, 0, 0}, 0, 0, F1_0, F1_0 / 2, F1_0 / 2},
    {"dynamic light adds its mean", F1_0 / 2, {F1_0 / 4, F1_0 / 4, F1_0 / 4}, 0, 0, F1_0, F1_0 * 3 / 4, F1_0 * 3 / 4},
    {"saturates at 1.0", F1_0, {F1_0, F1_0, F1_0}, 0, 0, F1_0, F1_0, F1_0},
    {"alpha effects: 0.93 of it", F1_0, {F1_0, F1_0, F1_0}, 1, 0, F1_0, F1_0, static_cast<fix>(F1_0 * .93)},
    {"the flash at half", F1_0, {0, 0, 0}, 0, 1, F1_0 / 2, F1_0 / 2, F1_0 / 4},
};

INSTANTIATE_TEST_SUITE_P(Sides, CornerLight, testing::ValuesIn(light_cases));

// The flash swings through a full turn a second; at the lowest difficulty
// (game 2) it never darkens below 0.75.
TEST(FlashFrame, SwingsAndStaysBrightAtTheLowestDifficulty)
{
	Control_center_destroyed = 1;
	FrameTime = F1_0 / 16;
	// No exit flight, blue palette tint or tremor of an earlier test holds
	// the flash back.
	Endlevel_sequence = 0;
	PaletteRedAdd = PaletteGreenAdd = PaletteBlueAdd = 0;
#if VK_GAME == 2
	Seismic_tremor_magnitude = 0;
#endif // VK_GAME == 2
	for (const int difficulty : {0, 2})
	{
		Difficulty_level = difficulty;
		flash_ang = 0;
		fix lo = F1_0, hi = 0;
		for (int i = 0; i < 32; ++i)
		{
			flash_frame();
			lo = std::min(lo, flash_scale);
			hi = std::max(hi, flash_scale);
		}
		SCOPED_TRACE(difficulty);
		EXPECT_GT(hi, F1_0 * 95 / 100);
#if VK_GAME == 2
		if (difficulty == 0)
			EXPECT_GE(lo, F1_0 * 3 / 4);
		else
#endif // VK_GAME == 2
			EXPECT_LT(lo, F1_0 / 20);
	}
	// Nothing moves while the reactor stands.
	Control_center_destroyed = 0;
	const fixang a = flash_ang;
	flash_frame();
	EXPECT_EQ(flash_ang, a);
	flash_scale = F1_0;
	Difficulty_level = 0;
}

// The cockpit key cycles full cockpit, status bar and full screen, and
// keeps the choice; other modes go to full screen; it does nothing while
// the rear view is on.
TEST(ToggleCockpit, Cycles)
{
	// No pilot: the pilot file is not written.
	Players[Player_num].callsign = {};
	Player_dead_state = 0;
	Rear_view = 0;
	const std::vector<std::pair<int, int>> steps{{CM_FULL_COCKPIT, CM_STATUS_BAR}, {CM_STATUS_BAR, CM_FULL_SCREEN}, {CM_FULL_SCREEN, CM_FULL_COCKPIT}, {CM_LETTERBOX, CM_FULL_SCREEN}};
	for (const auto &[from, to] : steps)
	{
		PlayerCfg.CockpitMode = {CM_REAR_VIEW, from};
		toggle_cockpit();
		EXPECT_EQ(PlayerCfg.CockpitMode[1], to) << "from " << from;
		EXPECT_EQ(PlayerCfg.CockpitMode[0], to) << "from " << from;
	}
	Rear_view = 1;
	PlayerCfg.CockpitMode = {CM_FULL_COCKPIT, CM_FULL_COCKPIT};
	toggle_cockpit();
	EXPECT_EQ(PlayerCfg.CockpitMode[1], CM_FULL_COCKPIT);
	Rear_view = 0;
}

} // namespace
