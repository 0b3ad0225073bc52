// The mine model and its geometry queries on hand-built cube mines.
#include "frametime.h"
#include "game.h"
#include "gameseg.h"
#include "mine-fixture.h"
#include "segment.h"
#include "wall.h"

#include <gtest/gtest.h>

#include "bm.h"
#include "object.h"

#include <ostream>
#include <string>

using namespace vks;
using mine_fixture::at;


namespace
{

// One row of the point table: a position in map units, the segment expected to hold it, and the
// side bits expected when it is tested against segment 0, wherever it lies. The stream operator
// names a failed case by its coordinates.
struct point_case
{
	double x, y, z;
	segnum_t seg; // expected find_point_seg answer (hint 0)
	// Bit n stands for side n and is set where the point lies beyond that side: (-5, 25, 10) is
	// past the left (bit 0) and the top (bit 1), so 0x03. A point exactly on side 4, as (10, 10,
	// 20), sets nothing.
	int centermask_of_seg0;
	friend std::ostream &operator<<(std::ostream &os, const point_case &c)
	{
		return os << "(" << c.x << ", " << c.y << ", " << c.z << ")";
	}
};

class point_seg : public testing::TestWithParam<point_case>
{
protected:
	// Four cubes of 20.0 lie along z, so segment n covers z from 20n to 20n + 20, and z 75 falls
	// in segment 3.
	void SetUp() override { mine_fixture::install(mine_fixture::cube_row(4)); }
};

TEST_P(point_seg, FindsTheSegmentAndSeg0Masks)
{
	const auto &c = GetParam();
	const vms_vector p = at(c.x, c.y, c.z);
	// The search must give one answer with or without a starting segment, and segment_none when no
	// cube holds the point.
	EXPECT_EQ(find_point_seg(p, 0), c.seg);
	EXPECT_EQ(find_point_seg(p, segment_none), c.seg) << "without a hint";
	EXPECT_EQ(get_seg_masks(p, Segments.data()[0], 0).centermask, c.centermask_of_seg0);
}

// Sides: 0 left (x 0), 1 top (y 20), 2 right (x 20), 3 bottom (y 0),
// 4 back (z 20), 5 front (z 0).
const point_case point_cases[] = {
    {10, 10, 10, 0, 0},
    {10, 10, 30, 1, 0x10},
    {10, 10, 75, 3, 0x10},
    {1, 19, 41, 2, 0x10},
    {10, 10, 20, 0, 0},        // on the plane between 0 and 1: inside 0
    {10, 10, -5, segment_none, 0x20},
    {25, 10, 10, segment_none, 0x04},
    {-5, 25, 10, segment_none, 0x03},
    {10, 10, 85, segment_none, 0x10},
};
INSTANTIATE_TEST_SUITE_P(CubeRow, point_seg, testing::ValuesIn(point_cases));

TEST(seg_masks, RadiusSetsSideBitsButNotCentreBits)
{
	mine_fixture::install(mine_fixture::cube_row(1));
	// The point is 2.0 above the bottom and at least 10.0 from the other sides, so a radius of 5.0
	// reaches past side 3 alone: side bit 1 << 3. Each side owns two face bits, side 3 bits 6 and
	// 7. The centre mask ignores the radius.
	const segmasks m = get_seg_masks(at(10, 2, 10), Segments.data()[0], 5 * F1_0);
	EXPECT_EQ(m.centermask, 0);
	EXPECT_EQ(m.sidemask, 0x08) << "the sphere pokes through the bottom only";
	EXPECT_EQ(m.facemask, 1 << 6) << "a quad sets the first of its two face bits";
}

// The answer is a side of the segment passed second: segment 1 meets 0 at its front (5) and 2 at
// its back (4). Segments 0 and 2 do not touch, which gives 6, one past the last side number.
TEST(connect_side, AnswersTheJoiningSideOr6)
{
	mine_fixture::install(mine_fixture::cube_row(3));
	EXPECT_EQ(find_connect_side(0, Segments.data()[1]), 5u);
	EXPECT_EQ(find_connect_side(2, Segments.data()[1]), 4u);
	EXPECT_EQ(find_connect_side(2, Segments.data()[0]), 6u);
}

// The start segment has depth 1, so 0 is left to mean "not reached". From segment 1 the neighbours
// 0 and 2 get 2, and 3, behind 2, gets 3.
TEST(segment_depths, BreadthFirstFromOne)
{
	mine_fixture::install(mine_fixture::cube_row(4));
	segment_depth_array_t depth{};
	EXPECT_EQ(set_segment_depths(1, nullptr, depth), 4u);
	EXPECT_EQ(depth[0], 2);
	EXPECT_EQ(depth[1], 1);
	EXPECT_EQ(depth[2], 2);
	EXPECT_EQ(depth[3], 3);
	segment_depth_array_t limit{};
	// A zero entry in the limit shuts a segment out, so only 0 and 1 are admitted here.
	limit[0] = limit[1] = 1;
	// Without this, depth[2] would go into the second run still holding the 2 of the first.
	depth = {};
	set_segment_depths(1, &limit, depth);
	EXPECT_EQ(depth[2], 0) << "a segment the limit excludes is not reached";
}

struct distance_case
{
	const char *what;
	segnum_t seg0, seg1;
	// -1 sets no limit. Otherwise the limit has to be at least the segment count of the path: 0 to
	// 3 passes through four segments, so 3 fails and 4 succeeds.
	int max_depth;
	// With WID_FLY_FLAG a closed door blocks the way. With 0 the door is ignored, but neighbours
	// are searched for as well: 0 to 1 then gives 40.0 and 2 instead of 20.0 and 1.
	WALL_IS_DOORWAY_mask_t wid;
	bool closed_door_between_0_and_1;
	fix expected;
	// What the call leaves in the global Connected_segment_distance: 0 for the same segment, 1 for
	// neighbours answered directly, the number of segments on a searched path, 1000 when there is
	// none.
	int expected_csd;
	friend std::ostream &operator<<(std::ostream &os, const distance_case &c) { return os << c.what; }
};

class connected_distance : public testing::TestWithParam<distance_case>
{
protected:
	void SetUp() override
	{
		// A row of four and a loop round segment 1: 0 (0,0,0), 1 (0,0,1),
		// 2 (0,0,2), 3 (0,0,3), and 4 (1,0,0), 5 (1,0,1), 6 (1,0,2).
		vkgen::cube_mine m;
		for (int z = 0; z < 4; ++z)
			m.add(0, 0, z);
		for (int z = 0; z < 3; ++z)
			m.add(1, 0, z);
		vkgen::level_desc d;
		m.into(d);
		// A door takes two walls, one for each face of the opening. The wall numbers put in the
		// sides are indices into d.walls, so they must follow the order of that list. All of it
		// has to be in d before install builds the mine from it.
		if (GetParam().closed_door_between_0_and_1)
		{
			vkgen::lvl_wall a, b;
			a.segnum = 0, a.sidenum = 4, a.type = 2; // a closed door
			b.segnum = 1, b.sidenum = 5, b.type = 2;
			d.walls = {a, b};
			d.segments[0].sides[4].wall = 0;
			d.segments[1].sides[5].wall = 1;
		}
		mine_fixture::install(d);
#if VK_GAME == 2
		// Distances cached by an earlier case must not answer this one: the same pair recurs with
		// other limits and doors, as 0 to 3 is not found at depth 3 but is found at 4.
		GameTime64 = 0;
		Last_fcd_flush_time = 0;
		flush_fcd_cache();
#endif // VK_GAME == 2
	}
};

TEST_P(connected_distance, MatchesTheTable)
{
	const auto &c = GetParam();
	vms_vector p0, p1;
	compute_segment_center(p0, Segments.data()[c.seg0]);
	compute_segment_center(p1, Segments.data()[c.seg1]);
	EXPECT_EQ(find_connected_distance(p0, c.seg0, p1, c.seg1, c.max_depth, c.wid), c.expected);
	EXPECT_EQ(Connected_segment_distance, c.expected_csd);
}

// The largest signed 32-bit value, so a missing path never compares as shorter than a real one.
constexpr fix not_found = 0x7fffffff;
const distance_case distance_cases[] = {
    {"same segment", 2, 2, -1, WID_FLY_FLAG, false, 0, 0},
    {"adjacent, passable", 0, 1, -1, WID_FLY_FLAG, false, 20 * F1_0, 1},
    {"adjacent, wid 0 searches", 0, 1, -1, 0, false, 40 * F1_0, 2},
    {"three steps", 0, 3, -1, WID_FLY_FLAG, false, 60 * F1_0, 4},
    {"target at max depth", 0, 3, 3, WID_FLY_FLAG, false, not_found, 1000},
    {"target within max depth", 0, 3, 4, WID_FLY_FLAG, false, 60 * F1_0, 4},
    {"closed door: round it", 0, 1, -1, WID_FLY_FLAG, true, 60 * F1_0, 4},
    {"closed door, wid 0 passes", 0, 1, -1, 0, true, 40 * F1_0, 2},
};
INSTANTIATE_TEST_SUITE_P(Mine, connected_distance, testing::ValuesIn(distance_cases));

#if VK_GAME == 2
// The threshold is 80.0, which is 80 * 65536 = 0x500000, and a distance must exceed it to be
// stored. One unit more fills entry 0 and moves the index to 1. A later short distance for the
// same pair empties that entry, so the old long one cannot be found again.
TEST(fcd_cache, KeepsOnlyLongDistances)
{
	flush_fcd_cache();
	add_to_fcd_cache(1, 2, 3, 0x500000);
	EXPECT_EQ(Fcd_cache[0].seg0, segment_none) << "exactly 80.0 is not cached";
	add_to_fcd_cache(1, 2, 3, 0x500001);
	EXPECT_EQ(Fcd_cache[0].seg0, 1);
	EXPECT_EQ(Fcd_index, 1u);
	add_to_fcd_cache(1, 2, 3, 10);
	EXPECT_EQ(Fcd_cache[0].seg0, segment_none) << "a short distance drops the cached one";
}
#endif // VK_GAME == 2

// Only m_type changes between the calls, so it alone decides the cut. Type 02 cuts from a to c,
// type 13 from b to d, and both triangles share that edge. The return value counts the faces; a
// quad leaves its last two entries 0.
TEST(side_lists, QuadAndTriangleVertexLists)
{
	mine_fixture::install(mine_fixture::cube_row(1));
	segment &seg = Segments.data()[0];
	side &s = seg.sides[WBACK];
	side_vertnum_list_t v;
	get_side_verts(v, seg, WBACK);
	const int a = v[0], b = v[1], c = v[2], d = v[3];
	vertex_array_list_t l;
	s.m_type = SIDE_IS_QUAD;
	EXPECT_EQ(create_abs_vertex_lists(l, seg, s, WBACK), 1u);
	EXPECT_EQ(l, (vertex_array_list_t{a, b, c, d, 0, 0}));
	s.m_type = SIDE_IS_TRI_02;
	EXPECT_EQ(create_abs_vertex_lists(l, seg, s, WBACK), 2u);
	EXPECT_EQ(l, (vertex_array_list_t{a, b, c, c, d, a}));
	s.m_type = SIDE_IS_TRI_13;
	EXPECT_EQ(create_abs_vertex_lists(l, seg, s, WBACK), 2u);
	EXPECT_EQ(l, (vertex_array_list_t{d, a, b, b, c, d}));
	vertex_vertnum_array_list pairs;
	// Each entry pairs the mine's vertex number with the corner's number on the side. The side is
	// still cut as type 13, so the list starts and ends at d, corner 3.
	create_all_vertnum_lists(pairs, seg, s, WBACK);
	EXPECT_EQ(pairs[0].vertex, d);
	EXPECT_EQ(pairs[0].vertnum, 3);
	EXPECT_EQ(pairs[5].vertnum, 3);
}

TEST(side_lists, IllegalTypeThrowsWithTheSide)
{
	mine_fixture::install(mine_fixture::cube_row(1));
	segment &seg = Segments.data()[0];
	for (const uint8_t t : {0, 4})
	{
		seg.sides[2].m_type = static_cast<side_type>(t);
		vertex_array_list_t l;
		// Caught by hand because the checks need the exception object: it must point at the very
		// segment and side passed in, not at copies. The failure line is reached only if nothing
		// was thrown.
		try
		{
			create_abs_vertex_lists(l, seg, seg.sides[2], 2);
			ADD_FAILURE() << "type " << int{t} << " accepted";
		}
		catch (const side::illegal_type &e)
		{
			EXPECT_STREQ(e.what(), "illegal side type");
			EXPECT_EQ(e.m_segment, &seg);
			EXPECT_EQ(e.m_side, &seg.sides[2]);
		}
		EXPECT_THROW(get_num_faces(seg.sides[2]), side::illegal_type) << "type " << int{t};
	}
}

TEST(side_split, ABentSideIsTriangulatedAndAFlatOneIsAQuad)
{
	auto d = mine_fixture::cube_row(1);
	mine_fixture::install(d);
	for (unsigned sn = 0; sn < 6; ++sn)
		EXPECT_EQ(Segments.data()[0].sides[sn].m_type, SIDE_IS_QUAD) << "side " << sn;
	// Push the back side's corner 4 (right, top, back) outwards by 5.0.
	d.vertices[d.segments[0].verts[4]].z += 5 * F1_0;
	// Side types are worked out while the mine is installed, so the moved vertex counts only after
	// a second install. The move along z stays within the planes of the top and right sides, so
	// the back alone bends; its two triangles then need separate normals.
	mine_fixture::install(d);
	const side &back = Segments.data()[0].sides[WBACK];
	EXPECT_NE(back.m_type, SIDE_IS_QUAD);
	EXPECT_EQ(get_num_faces(back), 2u);
	EXPECT_NE(back.normals[0], back.normals[1]);
	// The centre still lies inside, the old corner position just outside
	// the flat part.
	vms_vector c;
	compute_segment_center(c, Segments.data()[0]);
	EXPECT_EQ(get_seg_masks(c, Segments.data()[0], 0).centermask, 0);
}

// The extracted vectors keep the cube's size, 20.0 from side to opposite side, while the
// orientation matrix holds the same directions scaled to length 1.
TEST(segment_geometry, CentresAndDirections)
{
	mine_fixture::install(mine_fixture::cube_row(2));
	const segment &seg = Segments.data()[1];
	vms_vector v;
	compute_segment_center(v, seg);
	EXPECT_EQ(v, at(10, 10, 30));
	compute_center_point_on_side(v, seg, WRIGHT);
	EXPECT_EQ(v, at(20, 10, 30));
	extract_forward_vector_from_segment(seg, v);
	EXPECT_EQ(v, at(0, 0, 20));
	extract_right_vector_from_segment(seg, v);
	EXPECT_EQ(v, at(20, 0, 0));
	extract_up_vector_from_segment(seg, v);
	EXPECT_EQ(v, at(0, 20, 0));
	vms_matrix m;
	extract_orient_from_segment(&m, seg);
	EXPECT_EQ(m.fvec, at(0, 0, 1));
	EXPECT_EQ(m.uvec, at(0, 1, 0));
	// The points are random, so several are drawn; each must be found in segment 1, the segment it
	// was picked from.
	for (int i = 0; i < 20; ++i)
	{
		pick_random_point_in_seg(v, seg);
		EXPECT_EQ(find_point_seg(v, 1), 1) << "random point " << i;
	}
}

TEST(mine_model, ChildrenAndOverlayBits)
{
	EXPECT_FALSE(IS_CHILD(segment_none));
	EXPECT_FALSE(IS_CHILD(segment_exit));
	EXPECT_TRUE(IS_CHILD(0xfffd));
	// The overlay number keeps its rotation in the bits above the texture number: 0x4000 has no
	// texture bits, and shifted down by 14 it is rotation 1.
	const int16_t overlay = 0x4000;
	EXPECT_EQ(overlay & TMAP_NUM2_TEXTURE_MASK, 0);
	EXPECT_EQ((overlay & TMAP_NUM2_ROTATION_MASK) >> 14, 1);
}

// The four vertices come back in ascending order however they were passed, and negate keeps the
// winding that sorting loses: 0 for 0, 1, 2, 3 and 1 for the reverse.
TEST(verts_for_normal, SortsAndTellsTheWinding)
{
	int v0, v1, v2, v3, negate;
	get_verts_for_normal(3, 1, 2, 0, v0, v1, v2, v3, negate);
	EXPECT_EQ((std::array{v0, v1, v2, v3}), (std::array{0, 1, 2, 3}));
	get_verts_for_normal(0, 1, 2, 3, v0, v1, v2, v3, negate);
	EXPECT_EQ(negate, 0);
	get_verts_for_normal(3, 2, 1, 0, v0, v1, v2, v3, negate);
	EXPECT_EQ(negate, 1);
}

#if VK_GAME == 2
// Light deltas on a row of three cubes: the ceiling of cube 1 is a light
// whose deltas change the ceilings of cubes 0 and 1.
class light_deltas : public testing::Test
{
protected:
	// An index entry reads segment, side, number of deltas, first delta. Side 1 of segment 1 thus
	// owns deltas 0 and 1, and side 3 owns delta 2, which must stay untouched when side 1 is
	// switched.
	void SetUp() override
	{
		mine_fixture::install(mine_fixture::cube_row(3));
		TmapInfo = {};
		TmapInfo[1].lighting = F1_0 / 2;
		Dl_indices[0] = {1, 1, 2, 0};
		Dl_indices[1] = {1, 3, 1, 2};
		Num_static_lights = 2;
		Delta_lights[0] = {0, 1, {4, 4, 4, 4}};
		Delta_lights[1] = {1, 1, {8, 0, 8, 0}};
		Delta_lights[2] = {2, 3, {1, 1, 1, 1}};
		Num_delta_lights = 3;
		for (unsigned s = 0; s < 3; ++s)
			Segments.data()[s].static_light = F1_0;
	}
	static fix corner(segnum_t s, unsigned side, unsigned c) { return Segments.data()[s].sides[side].uvls[c].l; }
};

TEST_F(light_deltas, SubtractOnceAddBack)
{
	const fix before0 = corner(0, 1, 0), before1 = corner(1, 1, 1);
	// Each call returns whether it changed anything. A light already off, or already back on, is
	// left alone, so repeated calls cannot drive the corners further.
	EXPECT_TRUE(subtract_light(1, 1));
	EXPECT_EQ(corner(0, 1, 0), before0 - 4 * DL_SCALE);
	EXPECT_EQ(corner(1, 1, 0), before0 - 8 * DL_SCALE);
	EXPECT_EQ(corner(1, 1, 1), before1) << "a zero delta leaves the corner";
	EXPECT_EQ(corner(2, 3, 0), 0x8000) << "side 3's deltas are not applied";
	EXPECT_FALSE(subtract_light(1, 1)) << "subtracting twice changes the light once";
	EXPECT_EQ(corner(0, 1, 0), before0 - 4 * DL_SCALE);
	EXPECT_TRUE(add_light(1, 1));
	EXPECT_EQ(corner(0, 1, 0), before0);
	EXPECT_FALSE(add_light(1, 1));
}

// 3 steps minus 8 stops at 0 rather than going negative, and adding 8 back gives 8. Subtracting
// and adding therefore cancel only where nothing was cut off.
TEST_F(light_deltas, CornerLightStopsAtZero)
{
	Segments.data()[1].sides[1].uvls[0].l = 3 * DL_SCALE;
	subtract_light(1, 1);
	EXPECT_EQ(corner(1, 1, 0), 0);
	add_light(1, 1);
	EXPECT_EQ(corner(1, 1, 0), 8 * DL_SCALE) << "the loss below 0 is not remembered";
}

TEST_F(light_deltas, SegmentLightSpreadsByDistance)
{
	// The ceiling's texture (1) gives 0.5; cube 1 itself gets 16.0 * 0.5,
	// its neighbours (20.0 away) 16.0 / 20.0 * 0.5.
	subtract_light(1, 1);
	EXPECT_EQ(Segments.data()[1].static_light, 0) << "stops at 0";
	// 16 / 20 * 0.5 is 0.4, so each neighbour drops from 1.0 to about 0.6. Computing it with the
	// same fixed-point calls lets the check ask for exact equality. Cube 1 would lose 8.0 and has
	// only 1.0.
	const fix spread = fixmul(fixdiv(16 * F1_0, 20 * F1_0), F1_0 / 2);
	EXPECT_EQ(Segments.data()[0].static_light, F1_0 - spread);
	EXPECT_EQ(Segments.data()[2].static_light, F1_0 - spread);
}

// Segment light scales with the texture's lighting, so 0 leaves it alone, while the corner deltas
// apply regardless.
TEST_F(light_deltas, UnlitTexturesChangeOnlyCorners)
{
	TmapInfo[1].lighting = 0;
	subtract_light(1, 1);
	EXPECT_EQ(Segments.data()[1].static_light, F1_0);
	EXPECT_EQ(corner(1, 1, 0), 0x8000 - 8 * DL_SCALE);
	clear_light_subtracted();
	EXPECT_EQ(Segments.data()[1].light_subtracted, 0);
}
#endif // VK_GAME == 2

// Packed positions of an object in segment 1 of a cube row.
class packed_position : public testing::Test
{
protected:
	object *obj = nullptr;
	void SetUp() override
	{
		mine_fixture::install(mine_fixture::cube_row(3));
		reset_objects(1);
		obj = &Objects.data()[0];
		*obj = {};
		obj->type = OBJ_ROBOT;
		// Object 0 is a real object, so an unlinked one needs object_none here, not 0, before
		// obj_link puts it in segment 1's list.
		obj->next = obj->prev = object_none;
		obj_link(0, 1);
	}
};

struct orient_case
{
	fix entry;
	int8_t encoded;
	fix decoded;
};

TEST_F(packed_position, ShortposRoundTripsWithinItsPrecision)
{
	static constexpr orient_case cases[] = {{F1_0, 127, 65024}, {-F1_0, -127, -65024}, {65470, 127, 65024}, {F1_0 / 2, 64, 32768}, {0, 0, 0}};
	for (const auto &c : cases)
	{
		obj->orient = {};
		obj->orient.rvec.x = c.entry;
		// Offsets count from the segment's corner at z 20 in steps of 1/64, so 32.0 packs to 2048.
		// That point lies beyond segment 1, yet the object stays linked there. Velocity steps are
		// 1/16, so -1.0 packs to -16.
		obj->pos = at(10, 10, 20 + 32);
		obj->mtype.phys_info.velocity = at(-1, 2.5, 0);
		shortpos sp;
		create_shortpos_little(&sp, *obj);
		EXPECT_EQ(sp.bytemat[0], c.encoded) << "entry " << c.entry;
		EXPECT_EQ(sp.zo, 2048) << "32.0 from the corner";
		EXPECT_EQ(sp.velx, -16);
		// Unpacking overwrites the object, so this copy restores the input for the next case.
		object back = *obj;
		Objects.data()[0] = back;
		Objects.data()[0].pos = {};
		extract_shortpos_little(Objects.data()[0], &sp);
		const object &o = Objects.data()[0];
		EXPECT_EQ(o.orient.rvec.x, c.decoded) << "entry " << c.entry;
		EXPECT_EQ(o.pos, at(10, 10, 52));
		EXPECT_EQ(o.mtype.phys_info.velocity, at(-1, 2.5, 0));
		EXPECT_EQ(o.segnum, 1);
		*obj = back;
	}
	static_assert(sizeof(shortpos) == SHORTPOS_SIZE + 1 || sizeof(shortpos) >= SHORTPOS_SIZE);
}

// Unpacking a position also moves the object between segment lists: object 0 becomes the head of
// segment 2's list and segment 1's list is left empty. A segment number outside the mine throws.
TEST_F(packed_position, ShortposRelinksIntoTheEncodedSegment)
{
	obj->pos = at(10, 10, 50);
	shortpos sp;
	create_shortpos_native(&sp, *obj);
	sp.segment = 2;
	sp.zo = 5 << 6; // 5.0 into segment 2
	extract_shortpos_little(*obj, &sp);
	EXPECT_EQ(obj->segnum, 2);
	EXPECT_EQ(Segments.data()[2].objects, 0);
	EXPECT_EQ(Segments.data()[1].objects, object_none);
	sp.segment = 9000;
	EXPECT_THROW(extract_shortpos_little(*obj, &sp), std::out_of_range);
}

TEST_F(packed_position, QuaternionposRoundTrips)
{
	vms_angvec a{0x1000, 0x800, 0x2000};
	vm_angles_2_matrix(obj->orient, a);
	obj->pos = at(5, 6, 30);
	obj->mtype.phys_info.velocity = at(1, 2, 3);
	obj->mtype.phys_info.rotvel = at(0, 0.5, 0);
	quaternionpos q;
	create_quaternionpos(&q, *obj, 0);
	EXPECT_EQ(q.segment, 1);
	const vms_matrix orig = obj->orient;
	// Orientation and position are wiped so that the values checked below can only come from the
	// packed form.
	obj->orient = {};
	obj->pos = {};
	extract_quaternionpos(*obj, &q, 0);
	EXPECT_EQ(obj->pos, at(5, 6, 30));
	EXPECT_EQ(obj->mtype.phys_info.rotvel, at(0, 0.5, 0));
	// Position and spin must return exactly, but the matrix is rebuilt from a rounded quaternion,
	// so each entry may differ by up to 128 / 65536, or 1/512.
	for (const auto &[got, want] : {std::pair{obj->orient.rvec, orig.rvec}, {obj->orient.uvec, orig.uvec}, {obj->orient.fvec, orig.fvec}})
	{
		EXPECT_NEAR(got.x, want.x, 128) << "a quaternion keeps about 1/500";
		EXPECT_NEAR(got.y, want.y, 128) << "a quaternion keeps about 1/500";
		EXPECT_NEAR(got.z, want.z, 128) << "a quaternion keeps about 1/500";
	}
}

} // namespace
