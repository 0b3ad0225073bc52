// The polygon-model interpreter: record sizes, the traversal of the
// drawing and morphing visitors (which points are rotated, which polygons
// go to the back end in what order, with what colour and light), the
// texture scan, the colour probe, the refusal of bad byte code, and a
// generated model drawn under a private X server and read back.
//
// The traversal tests watch the polygons through the interpreter's drawer
// hooks; the view is at the origin looking along +z unless a test moves it.
#include "interp.h"

#include "polyobj.h"

#include "3d.h"
#include "cargs.h"
#include "cgamecfg.h"
#include "gen-palette.h"
#include "gen-pof.h"
#include "gl-screen.h"
#include "gr.h"
#include "ogl-draw.h"
#include "ogl_init.h"
#include "palette.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vks;
using vkgen::bytes;
using vkgen::vec3;

namespace
{

constexpr int32_t F1 = 0x10000;
constexpr vms_matrix identity{{F1_0, 0, 0}, {0, F1_0, 0}, {0, 0, F1_0}};

// The unit square at depth z, clockwise as seen from the origin, and its
// normal towards the origin.
std::vector<vec3> square(int32_t z, int32_t h = F1)
{
	return {{-h, h, z}, {h, h, z}, {h, -h, z}, {-h, -h, z}};
}
constexpr vec3 towards_viewer{0, 0, -F1};
constexpr vec3 away_from_viewer{0, 0, F1};
const std::vector<uint16_t> quad{0, 1, 2, 3};
const std::vector<std::array<int32_t, 3>> quad_uvls{{0, 0, 0x1000}, {F1, 0, 0x2000}, {F1, F1, 0x3000}, {0, F1, 0x4000}};

bytes flat(uint16_t colour, vec3 norm = towards_viewer, int32_t z = 10 * F1, std::vector<uint16_t> slots = quad)
{
	return vkgen::op_flatpoly({0, 0, z}, norm, colour, slots);
}

bytes tmap(uint16_t slot, vec3 norm = towards_viewer, vec3 pnt = {0, 0, 10 * F1})
{
	return vkgen::op_tmappoly(pnt, norm, slot, quad, quad_uvls);
}

// What reached the back end.
struct draw_call
{
	char kind; // 'p' flat polygon, 't' textured polygon, 'r' rod
	unsigned nv;
	uint8_t colour;
	std::vector<vms_vector> points;
	std::vector<g3s_uvl> uvls;
	std::vector<g3s_lrgb> lights;
	const grs_bitmap *bm;
	fix bot_width, top_width;
};
std::vector<draw_call> calls;

void record_poly(unsigned nv, const g3s_point *const *pl, uint8_t c)
{
	draw_call d{'p', nv, c, {}, {}, {}, nullptr, 0, 0};
	for (unsigned i = 0; i < nv; ++i)
		d.points.push_back(pl[i]->p3_vec);
	calls.push_back(d);
}

void record_tmap(unsigned nv, const g3s_point *const *pl, const g3s_uvl *uvl, const g3s_lrgb *light, grs_bitmap &bm)
{
	draw_call d{'t', nv, 0, {}, {}, {}, &bm, 0, 0};
	for (unsigned i = 0; i < nv; ++i)
	{
		d.points.push_back(pl[i]->p3_vec);
		d.uvls.push_back(uvl[i]);
		d.lights.push_back(light[i]);
	}
	calls.push_back(d);
}

bool record_rod(grs_bitmap &bm, const g3s_point &bot, fix bw, const g3s_point &top, fix tw, g3s_lrgb light)
{
	calls.push_back({'r', 2, 0, {bot.p3_vec, top.p3_vec}, {}, {light}, &bm, bw, tw});
	return true;
}

uint8_t expected_flat(uint16_t field)
{
#if VK_GAME == 1
	return static_cast<uint8_t>(field);
#else
	return static_cast<uint8_t>(gr_find_closest_color_15bpp(field));
#endif // VK_GAME == 1
}

constexpr uint16_t RED15 = vkgen::rgb15(31, 0, 0), BLUE15 = vkgen::rgb15(0, 0, 31), GREEN15 = vkgen::rgb15(0, 31, 0);

class Interp : public testing::Test
{
      protected:
	void SetUp() override
	{
		calls.clear();
		g3_model_drawer = {record_poly, record_tmap, record_rod};
		instance_depth = 0;
		Window_scale = {F1_0, F1_0, F1_0};
		g3_set_view_matrix({0, 0, 0}, identity, F1_0);
		gr_read_palette_bytes(vkgen::sample_palette_file(), true);
	}
	void TearDown() override
	{
		g3_model_drawer = g3_model_drawer_default;
		EXPECT_EQ(instance_depth, 0u) << "every sub-model instance is closed";
		instance_depth = 0;
	}
	void draw(const bytes &code, const glow_values_t *glow = nullptr, submodel_angles angles = {}, g3s_lrgb light = {F1_0, F1_0, F1_0})
	{
		g3_draw_polygon_model(code, 0, bitmaps, angles, light, glow, points);
	}
	std::array<grs_bitmap, 2> bms{};
	std::array<grs_bitmap *, 2> bitmaps{{&bms[0], &bms[1]}};
	polygon_model_points points{};
};

// Sizes of the records as the chunk scanner walks them, and the branch
// fields it collects.
struct size_case
{
	const char *name;
	bytes record;
	std::size_t size;
	std::vector<int16_t> branch_fields;
};

std::ostream &operator<<(std::ostream &os, const size_case &c)
{
	return os << c.name;
}

class InterpRecordSize : public testing::TestWithParam<size_case>
{
};

TEST_P(InterpRecordSize, ChunkScannerStepsOverIt)
{
	const auto &c = GetParam();
	const bytes code = vkgen::op_program({c.record});
	chunk_list list;
	unsigned no = 0;
	EXPECT_EQ(get_chunks(code, 0, 100, list, no), c.size + 2) << "the program with its end opcode";
	ASSERT_EQ(no, c.branch_fields.size());
	for (unsigned i = 0; i < no; ++i)
	{
		EXPECT_EQ(list[i].old_base, 0u);
		EXPECT_EQ(list[i].new_base, 100u);
		EXPECT_EQ(list[i].offset, c.branch_fields[i]);
		EXPECT_EQ(list[i].correction, 0);
	}
}

const std::vector<std::array<int32_t, 3>> tri_uvls{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
INSTANTIATE_TEST_SUITE_P(Records, InterpRecordSize,
                         testing::ValuesIn(std::vector<size_case>{
                             {"flat triangle", vkgen::op_flatpoly({}, {}, 0, {0, 1, 2}), 36, {}},
                             {"flat quadrilateral", vkgen::op_flatpoly({}, {}, 0, quad), 40, {}},
                             {"textured triangle", vkgen::op_tmappoly({}, {}, 0, {0, 1, 2}, tri_uvls), 72, {}},
                             {"textured quadrilateral", vkgen::op_tmappoly({}, {}, 0, quad, quad_uvls), 88, {}},
                             {"two points", vkgen::op_defpoints({{}, {}}), 28, {}},
                             {"two points from slot 5", vkgen::op_defp_start(5, {{}, {}}), 32, {}},
                             {"sort plane", vkgen::op_sortnorm({}, {}, 32, 32), 32, {28, 30}},
                             {"rod", vkgen::op_rodbm(0, {}, 0, {}, 0), 36, {}},
                             {"sub-model call", vkgen::op_subcall(0, {}, 20), 20, {16}},
                             {"glow", vkgen::op_glow(0), 4, {}},
                         }));

TEST_F(Interp, DrawsFacingPolygonsInOrderFromTheRotatedPoints)
{
	// The viewer steps back 5 units: every point is 5 further away.
	g3_set_view_matrix({0, 0, -5 * F1}, identity, F1_0);
	const g3s_lrgb light{F1 / 2, F1, 2 * F1};
	draw(vkgen::op_program({vkgen::op_defpoints(square(10 * F1)), flat(RED15), flat(BLUE15, away_from_viewer), tmap(1)}), nullptr, {}, light);
	for (unsigned i = 0; i < 4; ++i)
		EXPECT_EQ(points[i].p3_vec.z, 15 * F1) << "point " << i;
	EXPECT_EQ(points[1].p3_vec.x, F1);
	EXPECT_EQ(points[3].p3_vec.y, -F1);
	ASSERT_EQ(calls.size(), 2u) << "the polygon facing away is not drawn";
	EXPECT_EQ(calls[0].kind, 'p');
	EXPECT_EQ(calls[0].nv, 4u);
	EXPECT_EQ(calls[0].colour, expected_flat(RED15));
	EXPECT_EQ(calls[0].points[2].x, F1);
	EXPECT_EQ(calls[0].points[2].y, -F1);
	const draw_call &t = calls[1];
	EXPECT_EQ(t.kind, 't');
	EXPECT_EQ(t.bm, &bms[1]);
	// Face on: the model light itself; l is the channels' mean, whatever
	// the record's l.
	const fix l = (light.r + light.g + light.b) / 3;
	for (unsigned i = 0; i < 4; ++i)
	{
		EXPECT_EQ(t.uvls[i].u, quad_uvls[i][0]) << "corner " << i;
		EXPECT_EQ(t.uvls[i].v, quad_uvls[i][1]) << "corner " << i;
		EXPECT_EQ(t.uvls[i].l, l) << "corner " << i;
		EXPECT_EQ(t.lights[i].r, light.r);
		EXPECT_EQ(t.lights[i].b, light.b);
	}
}

// Light of a textured polygon by how it faces the viewer.
struct light_case
{
	const char *name;
	vec3 norm, pnt;
	fix k; // the share of the model light
};

std::ostream &operator<<(std::ostream &os, const light_case &c)
{
	return os << c.name;
}

class InterpLight : public Interp, public testing::WithParamInterface<light_case>
{
};

TEST_P(InterpLight, FollowsTheAngleToTheViewDirection)
{
	const auto &c = GetParam();
	const g3s_lrgb light{F1, F1 / 2, 4 * F1};
	draw(vkgen::op_program({vkgen::op_defpoints(square(10 * F1)), tmap(0, c.norm, c.pnt)}), nullptr, {}, light);
	ASSERT_EQ(calls.size(), 1u);
	EXPECT_EQ(calls[0].lights[0].r, fixmul(c.k, light.r));
	EXPECT_EQ(calls[0].lights[0].g, fixmul(c.k, light.g));
	EXPECT_EQ(calls[0].lights[0].b, fixmul(c.k, light.b));
}

INSTANTIATE_TEST_SUITE_P(Facing, InterpLight,
                         testing::ValuesIn(std::vector<light_case>{
                             {"face on", towards_viewer, {0, 0, 10 * F1}, F1},
                             // Seen edge on from a point off to the side.
                             {"edge on", {F1, 0, 0}, {-5 * F1, 0, 5 * F1}, 0x4000},
                             // fvec . normal = -0.5: 0.25 + 0.375.
                             {"at sixty degrees", {0xddb4, 0, -0x8000}, {0, 0, 10 * F1}, 0x4000 + 3 * 0x8000 / 4},
                         }));

// A sorting plane at z = 10 facing the origin; rods stand for the two
// halves (rods are drawn whatever their facing).
struct sort_case
{
	const char *name;
	vms_vector viewer;
	std::vector<int> halves; // in drawing order: 0 front, 1 back
};

std::ostream &operator<<(std::ostream &os, const sort_case &c)
{
	return os << c.name;
}

class InterpSort : public Interp, public testing::WithParamInterface<sort_case>
{
};

TEST_P(InterpSort, DrawsTheFarHalfFirst)
{
	const auto &c = GetParam();
	g3_set_view_matrix(c.viewer, identity, F1_0);
	const bytes front = vkgen::op_program({vkgen::op_rodbm(0, {0, 0, 5 * F1}, 0x1000, {0, F1, 5 * F1}, 0x1000)});
	const bytes back = vkgen::op_program({vkgen::op_rodbm(1, {0, 0, 15 * F1}, 0x1000, {0, F1, 15 * F1}, 0x1000)});
	draw(vkgen::op_program({vkgen::sortnorm_block(towards_viewer, {0, 0, 10 * F1}, front, back)}));
	ASSERT_EQ(calls.size(), 2u);
	for (unsigned i = 0; i < 2; ++i)
		EXPECT_EQ(calls[i].bm, &bms[static_cast<unsigned>(c.halves[i])]) << "draw " << i;
}

INSTANTIATE_TEST_SUITE_P(Viewers, InterpSort,
                         testing::ValuesIn(std::vector<sort_case>{
                             {"viewer on the front side", {0, 0, 0}, {1, 0}},
                             {"viewer on the back side", {0, 0, 20 * F1}, {0, 1}},
                         }));

TEST_F(Interp, RodsTakeTheirPointsWidthsAndFullLight)
{
	draw(vkgen::op_program({vkgen::op_rodbm(1, {0, 0, 10 * F1}, 0x2000, {0, 5 * F1, 10 * F1}, -0x1000)}));
	ASSERT_EQ(calls.size(), 1u);
	EXPECT_EQ(calls[0].bm, &bms[1]);
	EXPECT_EQ(calls[0].points[0].z, 10 * F1);
	EXPECT_EQ(calls[0].points[1].y, 5 * F1);
	EXPECT_EQ(calls[0].bot_width, 0x2000);
	EXPECT_EQ(calls[0].top_width, -0x1000) << "the width field is a signed 16-bit fix";
	EXPECT_EQ(calls[0].lights[0].r, F1_0);
	EXPECT_EQ(calls[0].lights[0].g, F1_0);
	EXPECT_EQ(calls[0].lights[0].b, F1_0);
}

TEST_F(Interp, SubModelsAreDrawnInTheirOwnFrameWithTheirAngles)
{
	// Sub-model 2 sits 10 ahead; its point is one unit to its right.
	const bytes sub = vkgen::op_program({vkgen::op_defp_start(7, {{F1, 0, 0}}), vkgen::op_rodbm(0, {F1, 0, 0}, 0x1000, {F1, F1, 0}, 0x1000)});
	const bytes code = vkgen::concat({vkgen::op_program({vkgen::op_subcall(2, {0, 0, 10 * F1}, 24)}), sub});
	draw(code);
	EXPECT_EQ(points[7].p3_vec.x, F1);
	EXPECT_EQ(points[7].p3_vec.z, 10 * F1);
	// Heading a quarter turn: the sub-model's x axis turns onto the view's
	// z axis (one way or the other).
	polygon_model_angles angles{};
	angles[2].h = 0x4000;
	draw(code, nullptr, angles);
	EXPECT_NEAR(points[7].p3_vec.x, 0, F1 / 256);
	EXPECT_NEAR(std::abs(points[7].p3_vec.z - 10 * F1), F1, F1 / 256);
	EXPECT_EQ(instance_depth, 0u);
}

// Points are rotated afresh in every draw, in the frame of the record that
// defines them, whichever program's polygons use them.
TEST_F(Interp, PolygonsTakeTheirPointsAsTheirDrawAndTheDefiningFrameRotateThem)
{
	const bytes two = vkgen::op_program({vkgen::op_defpoints(square(10 * F1)), flat(RED15), flat(BLUE15)});
	draw(two);
	ASSERT_EQ(calls.size(), 2u);
	EXPECT_EQ(calls[0].points, calls[1].points) << "the polygons share their corners";
	EXPECT_EQ(calls[1].points[0].z, 10 * F1);
	// The viewer steps back: the next draw sees every corner further away.
	g3_set_view_matrix({0, 0, -5 * F1}, identity, F1_0);
	calls.clear();
	draw(two);
	ASSERT_EQ(calls.size(), 2u);
	for (const draw_call &c : calls)
		for (const vms_vector &v : c.points)
			EXPECT_EQ(v.z, 15 * F1);

	// The parent defines the corners; sub-model 2, 10 further ahead and
	// turned, draws a polygon on them: they stay where the parent put them.
	g3_set_view_matrix({0, 0, 0}, identity, F1_0);
	const bytes parent = vkgen::op_program({vkgen::op_defpoints(square(10 * F1)), vkgen::op_subcall(2, {0, 0, 10 * F1}, 24)});
	ASSERT_EQ(parent.size(), 76u);
	polygon_model_angles angles{};
	angles[2].h = 0x2000;
	calls.clear();
	draw(vkgen::concat({parent, vkgen::op_program({flat(RED15)})}), nullptr, angles);
	ASSERT_EQ(calls.size(), 1u);
	for (unsigned i = 0; i < 4; ++i)
	{
		EXPECT_EQ(calls[0].points[i].z, 10 * F1) << "corner " << i;
		EXPECT_EQ(std::abs(calls[0].points[i].x), F1) << "corner " << i;
	}
}

#if VK_GAME == 2
// A flat polygon's colour is the nearest of the palette in use, found
// again when the palette changes between draws.
TEST_F(Interp, FlatColoursFollowThePaletteInUse)
{
	const bytes code = vkgen::op_program({vkgen::op_defpoints(square(10 * F1)), flat(RED15)});
	draw(code);
	draw(code);
	ASSERT_EQ(calls.size(), 2u);
	EXPECT_EQ(calls[0].colour, expected_flat(RED15));
	EXPECT_EQ(calls[1].colour, calls[0].colour);
	ASSERT_NE(calls[0].colour, 7) << "the sample palette's red is elsewhere";
	// A palette whose only red is entry 7.
	std::fill(gr_palette.begin(), gr_palette.end(), rgb_t{8, 8, 8});
	gr_palette[7] = {63, 0, 0};
	init_computed_colors();
	calls.clear();
	draw(code);
	ASSERT_EQ(calls.size(), 1u);
	EXPECT_EQ(calls[0].colour, 7);
	gr_read_palette_bytes(vkgen::sample_palette_file(), true);
}

// Glow values, set by an OP_GLOW record before a polygon.
TEST_F(Interp, GlowValuesHideRecolourOrLightThePolygonsAfterAGlowRecord)
{
	const bytes points4 = vkgen::op_defpoints(square(10 * F1));
	glow_values_t glow{-3, 0};
	draw(vkgen::op_program({points4, vkgen::op_glow(0), flat(RED15)}), &glow);
	EXPECT_TRUE(calls.empty()) << "a glow of -3 hides a flat polygon";

	calls.clear();
	glow = {-2, 0};
	draw(vkgen::op_program({points4, vkgen::op_glow(0), flat(RED15), flat(RED15)}), &glow);
	ASSERT_EQ(calls.size(), 2u);
	EXPECT_EQ(calls[0].colour, 255) << "a glow of -2 draws in colour 255";
	EXPECT_EQ(calls[1].colour, 255) << "a flat polygon leaves the glow index set";

	calls.clear();
	glow = {-3, 0x3000};
	draw(vkgen::op_program({points4, vkgen::op_glow(1), tmap(0), tmap(0)}), &glow);
	ASSERT_EQ(calls.size(), 2u);
	EXPECT_EQ(calls[0].lights[0].r, 0x3000) << "the second glow value lights the textured polygon";
	EXPECT_EQ(calls[0].uvls[0].l, 0x3000);
	EXPECT_EQ(calls[1].lights[0].r, F1_0) << "the next one is lit normally";

	// A glow value from a model's object is any fix; the corner light is
	// its mean without overflow.
	calls.clear();
	glow = {-3, 0x7fff0000};
	draw(vkgen::op_program({points4, vkgen::op_glow(1), tmap(0)}), &glow);
	ASSERT_EQ(calls.size(), 1u);
	EXPECT_EQ(calls[0].uvls[0].l, 0x7fff0000);

	// A sub-model's program starts without the caller's glow.
	calls.clear();
	glow = {-3, 0};
	const bytes sub = vkgen::op_program({points4, flat(RED15)});
	draw(vkgen::concat({vkgen::op_program({vkgen::op_glow(0), vkgen::op_subcall(0, {}, 24)}), sub}), &glow);
	EXPECT_EQ(calls.size(), 1u);

	// Without glow values a glow record changes nothing.
	calls.clear();
	draw(vkgen::op_program({points4, vkgen::op_glow(0), flat(RED15)}));
	ASSERT_EQ(calls.size(), 1u);
	EXPECT_EQ(calls[0].colour, expected_flat(RED15));
}
#else
TEST_F(Interp, TheOneGlowValueLightsTexturedPolygonsOnly)
{
	const bytes points4 = vkgen::op_defpoints(square(10 * F1));
	glow_values_t glow{-3};
	draw(vkgen::op_program({points4, vkgen::op_glow(0), flat(7), tmap(0), vkgen::op_glow(1), tmap(0)}), &glow);
	ASSERT_EQ(calls.size(), 3u);
	EXPECT_EQ(calls[0].colour, 7) << "flat polygons take no glow; the colour is a palette index";
	EXPECT_EQ(calls[1].lights[0].r, -3);
	EXPECT_EQ(calls[2].lights[0].r, F1_0) << "game 1 has no second glow value";
}
#endif // VK_GAME == 2

TEST_F(Interp, MorphingDrawsFansOfTheMovingPointsAndWholeSubModels)
{
	// The record's points are far away; the moving points are the square.
	const auto moving = square(10 * F1);
	std::vector<vms_vector> new_points;
	for (const auto &p : moving)
		new_points.push_back({p.x, p.y, p.z});
	const bytes sub = vkgen::op_program({vkgen::op_defp_start(20, {{0, 0, 30 * F1}}), vkgen::op_rodbm(0, {0, 0, 30 * F1}, 0x1000, {0, F1, 30 * F1}, 0x1000)});
	const bytes code = vkgen::concat({vkgen::op_program({vkgen::op_defpoints(square(100 * F1)), flat(0x1234), tmap(1), vkgen::op_subcall(0, {}, 24)}), sub});
	g3_draw_morphing_model(code, 0, bitmaps, {}, {F1_0, F1_0, F1_0}, new_points, points);
	EXPECT_EQ(points[0].p3_vec.z, 10 * F1) << "points come from the morph";
	EXPECT_EQ(points[20].p3_vec.z, 30 * F1) << "the sub-model's own points";
	ASSERT_EQ(calls.size(), 5u) << "two triangles each for the flat and the textured square, then the rod";
#if VK_GAME == 1
	const uint8_t morph_colour = 55;
#else
	const uint8_t morph_colour = 0x34;
#endif // VK_GAME == 1
	for (unsigned i = 0; i < 2; ++i)
	{
		EXPECT_EQ(calls[i].kind, 'p');
		EXPECT_EQ(calls[i].nv, 3u);
		EXPECT_EQ(calls[i].colour, morph_colour);
	}
	EXPECT_EQ(calls[1].points[1].x, F1) << "the second triangle is corners 0, 2, 3";
	EXPECT_EQ(calls[1].points[1].y, -F1);
	EXPECT_EQ(calls[1].points[2].x, -F1);
	// Each textured triangle carries its corners' u, v and l.
	EXPECT_EQ(calls[3].kind, 't');
	EXPECT_EQ(calls[3].uvls[0].l, quad_uvls[0][2]);
	EXPECT_EQ(calls[3].uvls[1].l, quad_uvls[2][2]);
	EXPECT_EQ(calls[3].uvls[2].l, quad_uvls[3][2]);
	EXPECT_EQ(calls[4].kind, 'r');
}

TEST_F(Interp, MorphingNeedsAMovingPointForEveryPoint)
{
	const std::vector<vms_vector> new_points(3);
	EXPECT_THROW(g3_draw_morphing_model(vkgen::op_program({vkgen::op_defpoints(square(10 * F1))}), 0, bitmaps, {}, {}, new_points, points), std::runtime_error);
}

TEST_F(Interp, HighestTextureSlotFollowsEveryBranchAndSubModel)
{
	const bytes points4 = vkgen::op_defpoints(square(10 * F1));
	EXPECT_EQ(g3_init_polygon_model(vkgen::op_program({points4, flat(RED15)})), -1) << "no textured polygon";
	const bytes front = vkgen::op_program({tmap(2)});
	const bytes back = vkgen::op_program({tmap(5)});
	const bytes sub = vkgen::op_program({tmap(7), tmap(0xffff)});
	EXPECT_EQ(g3_init_polygon_model(vkgen::op_program({points4, tmap(1), vkgen::sortnorm_block(towards_viewer, {}, front, back)})), 5) << "both halves";
	// Sub-model 1 follows the whole top program (points, a polygon, the
	// call, the plane with its halves and the end).
	const std::size_t top = 4 + 12 * 4 + 88 + 20 + 36 + front.size() + back.size() + 4;
	const bytes with_sub = vkgen::concat({vkgen::op_program({points4, tmap(1), vkgen::op_subcall(1, {}, static_cast<int16_t>(top - (4 + 12 * 4 + 88))), vkgen::sortnorm_block(towards_viewer, {}, front, back)}), sub});
	EXPECT_EQ(g3_init_polygon_model(with_sub), 7) << "slot 0xffff counts as -1";
}

TEST_F(Interp, ColourProbeTakesTheLastFacingFlatPolygonOfTheSideInView)
{
	const bytes points4 = vkgen::op_defpoints(square(10 * F1));
	EXPECT_EQ(g3_poly_get_color(vkgen::op_program({points4})), 0);
	const bytes front = vkgen::op_program({flat(RED15)});
	const bytes back = vkgen::op_program({flat(BLUE15)});
	const bytes code = vkgen::op_program({points4, flat(GREEN15), flat(BLUE15, away_from_viewer), vkgen::sortnorm_block(towards_viewer, {0, 0, 10 * F1}, front, back)});
#if VK_GAME == 1
	const int red = RED15;
#else
	const int red = gr_find_closest_color_15bpp(RED15);
#endif // VK_GAME == 1
	EXPECT_EQ(g3_poly_get_color(code), red) << "the plane faces the viewer: only the front half";
	g3_set_view_matrix({0, 0, 20 * F1}, identity, F1_0);
	EXPECT_EQ(g3_poly_get_color(code), 0) << "from behind only the back half, whose polygon faces away";
}

// Byte code the interpreter refuses.
struct bad_case
{
	const char *name;
	bytes code;
	bool drawing_only; // a fault of the bitmap list or the instance stack
};

std::ostream &operator<<(std::ostream &os, const bad_case &c)
{
	return os << c.name;
}

class InterpRefuses : public Interp, public testing::WithParamInterface<bad_case>
{
};

TEST_P(InterpRefuses, WithInvalidPolygonModel)
{
	const auto &c = GetParam();
	auto message_of = [](auto &&f) -> std::string
	{
		try
		{
			f();
		}
		catch (const std::runtime_error &e)
		{
			return e.what();
		}
		return "no error";
	};
	EXPECT_EQ(message_of([&]
	                     { draw(c.code); }),
	          "invalid polygon model")
	    << "drawing";
	EXPECT_EQ(instance_depth, 0u) << "the instances opened are closed again";
	if (!c.drawing_only)
	{
		EXPECT_EQ(message_of([&]
		                     { g3_init_polygon_model(c.code); }),
		          "invalid polygon model")
		    << "the texture scan";
	}
}

// Sub-model calls nested n deep, each call right before its sub-model.
bytes nested_calls(unsigned n)
{
	bytes b;
	for (unsigned i = 0; i < n; ++i)
		b = vkgen::concat({vkgen::op_program({vkgen::op_subcall(0, {}, 24)}), b.empty() ? vkgen::op_program({}) : b});
	return b;
}

// n sorting planes in a chain, each with both halves on the next: the
// halves share, so a walk would visit 2^n programs.
bytes shared_halves(unsigned n)
{
	bytes b = vkgen::op_program({});
	for (unsigned i = 0; i < n; ++i)
		b = vkgen::concat({vkgen::op_sortnorm({}, {}, 36, 36), vkgen::op_eof(), b});
	return b;
}

bytes truncated(bytes b, std::size_t n)
{
	b.resize(n);
	return b;
}

bytes with_opcode(uint16_t op)
{
	return {static_cast<uint8_t>(op), static_cast<uint8_t>(op >> 8), 0, 0};
}

INSTANTIATE_TEST_SUITE_P(BadByteCode, InterpRefuses,
                         testing::ValuesIn(std::vector<bad_case>{
                             {"opcode 9", vkgen::op_program({with_opcode(9)}), false},
                             {"opcode 9 in the back half of a plane", vkgen::op_program({vkgen::sortnorm_block({}, {}, vkgen::op_program({}), vkgen::op_program({with_opcode(9)}))}), false},
                             {"opcode 9 in a sub-model", vkgen::concat({vkgen::op_program({vkgen::op_subcall(0, {}, 24)}), vkgen::op_program({with_opcode(9)})}), false},
                             {"point slot 1000", vkgen::op_program({flat(RED15, towards_viewer, 10 * F1, {0, 1, 1000})}), false},
                             {"1001 points", vkgen::op_program({vkgen::op_defpoints(std::vector<vec3>(1001))}), false},
                             {"points past slot 999", vkgen::op_program({vkgen::op_defp_start(990, std::vector<vec3>(11))}), false},
                             {"a polygon of two corners", vkgen::op_program({flat(RED15, towards_viewer, 10 * F1, {0, 1})}), false},
                             {"a polygon of 26 corners", vkgen::op_program({flat(RED15, towards_viewer, 10 * F1, std::vector<uint16_t>(26))}), false},
                             {"a record cut short", truncated(flat(RED15), 34), false},
                             {"no end record", vkgen::op_defpoints({{}}), false},
                             {"a branch before the data", vkgen::op_program({vkgen::op_sortnorm({}, {}, -100, 32)}), false},
                             {"a branch past the data", vkgen::op_program({vkgen::op_subcall(0, {}, 400)}), false},
                             {"a plane whose halves are itself", vkgen::op_program({vkgen::op_sortnorm({}, {}, 0, 0)}), false},
                             {"sub-model number 10", vkgen::concat({vkgen::op_program({vkgen::op_subcall(10, {}, 24)}), vkgen::op_program({})}), false},
                             {"sub-models nested 6 deep", nested_calls(6), false},
                             {"halves shared 40 times over", shared_halves(40), false},
                             {"texture slot past the bitmaps", vkgen::op_program({vkgen::op_defpoints(square(10 * F1)), tmap(2)}), true},
                             {"rod bitmap past the bitmaps", vkgen::op_program({vkgen::op_rodbm(2, {}, 0, {}, 0)}), true},
                         }));

TEST_F(Interp, SubModelsNestInsideTheObjectsInstance)
{
	// Four calls deep fit inside the object's instance as
	// draw_polygon_model opens it; a fifth does not.
	EXPECT_EQ(g3_init_polygon_model(nested_calls(4)), -1);
	EXPECT_THROW(g3_init_polygon_model(nested_calls(5)), std::runtime_error);
	ASSERT_TRUE(g3_start_instance_matrix({}, nullptr));
	draw(nested_calls(4));
	EXPECT_THROW(draw(nested_calls(5)), std::runtime_error);
	EXPECT_EQ(instance_depth, 1u);
	g3_done_instance();
}

// A generated model drawn under a private X server: seen from the origin
// along +z on a 640 x 480 screen of square pixels, a world point (X, Y, Z)
// lands on the pixel (320 + 240 X / Z, 240 - 240 Y / Z) from the top left.
class InterpGl : public testing::Test
{
      protected:
	static void SetUpTestSuite() { s_ready = s_screen.open(640, 480); }
	static void TearDownTestSuite()
	{
		s_screen.close();
		s_ready = false;
	}
	void SetUp() override
	{
		if (!s_ready)
			VKTEST_MISSING() << "no display: " << s_screen.error;
		m_palette = gr_palette;
		m_current = gr_current_pal;
		// 0 black, 1 red, 2 green, 3 blue, 4 white; the rest dark grey.
		std::fill(gr_palette.begin(), gr_palette.end(), rgb_t{8, 8, 8});
		const std::array<rgb_t, 5> entries{{{0, 0, 0}, {63, 0, 0}, {0, 63, 0}, {0, 0, 63}, {63, 63, 63}}};
		std::copy(entries.begin(), entries.end(), gr_palette.begin());
		gr_current_pal = gr_palette;
		init_computed_colors();
		m_texfilt = CGameCfg.TexFilt;
		CGameCfg.TexFilt = 0;
		instance_depth = 0;
		gr_set_default_canvas();
		glClearColor(0, 0, 0, 0);
		glClear(GL_COLOR_BUFFER_BIT);
		g3_start_frame();
		g3_set_view_matrix({}, identity, F1_0);
	}
	void TearDown() override
	{
		if (!s_ready)
			return;
		ogl_end_frame();
		gr_set_default_canvas();
		CGameCfg.TexFilt = m_texfilt;
		gr_palette = m_palette;
		gr_current_pal = m_current;
		init_computed_colors();
		EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
	}
	static testing::AssertionResult shows(int x, int y, const vktest::rgb &want)
	{
		const vktest::rgb got = vktest::read_pixel(x, y);
		for (unsigned i = 0; i < 3; ++i)
			if (std::abs(got[i] - want[i]) > s_screen.step)
				return testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is (" << got[0] << ", " << got[1] << ", " << got[2] << "), want (" << want[0] << ", " << want[1] << ", " << want[2] << ")";
		return testing::AssertionSuccess();
	}
	static inline vktest::gl_screen s_screen;
	static inline bool s_ready;
	palette_array_t m_palette, m_current;
	int m_texfilt = 0;
};

#if VK_GAME == 1
constexpr uint16_t MODEL_RED = 1, MODEL_BLUE = 3;
#else
constexpr uint16_t MODEL_RED = vkgen::rgb15(31, 0, 0), MODEL_BLUE = vkgen::rgb15(0, 0, 31);
#endif // VK_GAME == 1

TEST_F(InterpGl, GeneratedModelShowsItsFacingPolygonsAndItsTexture)
{
	// At depth 10 a unit is 24 pixels. A red square of half-size 2 on the
	// left, a blue one facing away on the right (culled), and a textured
	// square below a sorting plane, its texture green with a white
	// quarter at the top left.
	auto at = [](int32_t x, int32_t y, int32_t h)
	{
		std::vector<vec3> v;
		for (const auto &p : square(10 * F1, h))
			v.push_back({p.x + x, p.y + y, p.z});
		return v;
	};
	std::vector<vec3> pts = at(-4 * F1, 3 * F1, 2 * F1);
	for (const auto &p : at(4 * F1, 3 * F1, 2 * F1))
		pts.push_back(p);
	for (const auto &p : at(0, -4 * F1, 3 * F1))
		pts.push_back(p);
	const bytes front = vkgen::op_program({vkgen::op_tmappoly({0, -4 * F1, 10 * F1}, towards_viewer, 0, {8, 9, 10, 11}, {{0, 0, F1}, {F1, 0, F1}, {F1, F1, F1}, {0, F1, F1}})});
	const bytes code = vkgen::op_program({vkgen::op_defpoints(pts), flat(MODEL_RED, towards_viewer, 10 * F1, {0, 1, 2, 3}), flat(MODEL_BLUE, away_from_viewer, 10 * F1, {4, 5, 6, 7}), vkgen::sortnorm_block(towards_viewer, {0, 0, 10 * F1}, front, vkgen::op_program({}))});
	auto texture = gr_create_bitmap(8, 8);
	for (unsigned y = 0; y < 8; ++y)
		for (unsigned x = 0; x < 8; ++x)
			texture->bm_mdata[y * 8 + x] = x < 4 && y < 4 ? 4 : 2;
	grs_bitmap *const list[1] = {texture.get()};
	polygon_model_points points{};
	g3_draw_polygon_model(code, 0, list, {}, {F1_0, F1_0, F1_0}, nullptr, points);
	// The red square spans x 176..272, y 120..216.
	EXPECT_TRUE(shows(224, 168, {255, 0, 0}));
	EXPECT_TRUE(shows(180, 124, {255, 0, 0}));
	EXPECT_TRUE(shows(150, 168, {0, 0, 0})) << "left of the red square";
	EXPECT_TRUE(shows(416, 168, {0, 0, 0})) << "the blue square faces away";
	// The textured square spans x 248..392, y 264..408; lit face on (1.0).
	EXPECT_TRUE(shows(290, 300, {252, 252, 252})) << "the white quarter at the top left";
	EXPECT_TRUE(shows(360, 380, {0, 252, 0})) << "green elsewhere";
	EXPECT_TRUE(shows(320, 430, {0, 0, 0})) << "below it";
	ogl_freebmtexture(*texture);
}

TEST_F(InterpGl, ModelPictureShowsTheModelAloneOnAClearedScreen)
{
	// A red square of half-size 1 facing the viewer; with radius 2.5 the
	// picture places it 6 ahead, at zoom 0.5625 (about 71 pixels across).
	polymodel &pm = Polygon_models[0];
	pm = {};
	pm.n_models = 1;
	pm.rad = 0x28000;
	const bytes code = vkgen::op_program({vkgen::op_defpoints(square(0)), flat(MODEL_RED, towards_viewer, 0)});
	pm.model_data_size = static_cast<int32_t>(code.size());
	MALLOC(pm.model_data, code.size());
	std::copy(code.begin(), code.end(), pm.model_data.get());
	N_polygon_models = 1;
	// Something drawn before is cleared away; menus draw the picture from
	// the 2D state.
	glClearColor(0, 1, 0, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	ogl_end_frame();
	draw_model_picture(0, nullptr);
	EXPECT_TRUE(shows(320, 240, {255, 0, 0}));
	EXPECT_TRUE(shows(340, 260, {255, 0, 0}));
	EXPECT_TRUE(shows(20, 20, {0, 0, 0})) << "the cleared screen";
	EXPECT_TRUE(shows(420, 240, {0, 0, 0})) << "beside the square";
	pm.model_data.reset();
	N_polygon_models = 0;
}

// Which pixels of the back buffer a model covers, every other pixel of a
// window about the centre of the screen; printed as rows of '#' and '.'.
struct coverage
{
	static constexpr int w = 160, h = 120;
	std::vector<bool> on = std::vector<bool>(w * h);
	int x0 = w, x1 = -1, y0 = h, y1 = -1;
	static coverage of_screen()
	{
		coverage c;
		std::vector<uint8_t> p(640 * 480 * 4);
		glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
		for (int y = 0; y < h; ++y)
			for (int x = 0; x < w; ++x)
			{
				const int sx = 160 + 2 * x, sy = 479 - (120 + 2 * y);
				const uint8_t *q = &p[(static_cast<std::size_t>(sy) * 640 + static_cast<std::size_t>(sx)) * 4];
				if (q[0] + q[1] + q[2] > 40)
				{
					c.on[static_cast<std::size_t>(y * w + x)] = true;
					c.x0 = std::min(c.x0, x), c.x1 = std::max(c.x1, x), c.y0 = std::min(c.y0, y), c.y1 = std::max(c.y1, y);
				}
			}
		return c;
	}
	int width() const { return x1 - x0 + 1; }
	int height() const { return y1 - y0 + 1; }
	friend std::ostream &operator<<(std::ostream &o, const coverage &c)
	{
		for (int y = 0; y < h; y += 2)
		{
			o << '\n';
			for (int x = 0; x < w; x += 2)
				o << (c.on[static_cast<std::size_t>(y * w + x)] ? '#' : '.');
		}
		return o;
	}
};

TEST_F(InterpGl, SampleModelsShowTheirOwnOutlines)
{
	// Each model drawn alone 12 ahead with a white texture (a unit is
	// about 20 pixels there, 10 in the window). The ship, seen from above,
	// is a dart longer than its wings are wide; the heavy robot, from
	// behind, is much wider than tall, its arms reaching past its body;
	// the reactor is a column about as wide as it is tall, taller than the
	// robot; the scout is narrower than the robot.
	auto texture = gr_create_bitmap(8, 8);
	std::fill_n(texture->bm_mdata, 64, uint8_t{4});
	grs_bitmap *const list[1] = {texture.get()};
	const auto draw = [&list](const vkgen::pof_model &m, const vms_matrix &orient)
	{
		glClearColor(0, 0, 0, 0);
		glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
		const vkgen::ham_model h = vkgen::ham_model_of(m, 1, 0);
		polygon_model_points points{};
		g3_start_instance_matrix({0, 0, 12 * F1_0}, &orient);
		g3_draw_polygon_model(h.data, 0, list, {}, {F1_0, F1_0, F1_0}, nullptr, points);
		g3_done_instance();
		return coverage::of_screen();
	};
	// Top towards the viewer, nose up the screen.
	constexpr vms_matrix from_above{{F1_0, 0, 0}, {0, 0, -F1_0}, {0, F1_0, 0}};
	const coverage ship = draw(vkgen::sample_ship_model(VK_GAME), from_above);
	EXPECT_NEAR(ship.width(), 44, 6) << ship;
	EXPECT_GT(ship.height(), ship.width() * 13 / 10) << ship;
	const coverage robot = draw(vkgen::sample_robot_model(VK_GAME), identity);
	EXPECT_GT(robot.width(), robot.height() * 14 / 10) << robot;
	const coverage reactor = draw(vkgen::sample_reactor_model(VK_GAME), identity);
	EXPECT_GT(reactor.height(), reactor.width() * 8 / 10) << reactor;
	EXPECT_LT(reactor.height(), reactor.width() * 14 / 10) << reactor;
	EXPECT_GT(reactor.height(), robot.height() * 3 / 2) << reactor;
	const coverage scout = draw(vkgen::sample_robot2_model(VK_GAME), identity);
	EXPECT_LT(scout.width(), robot.width()) << scout;
	EXPECT_GT(scout.width(), 0) << scout;
	ogl_freebmtexture(*texture);
}

} // namespace
