// The vector-intersection search through the sample level's corridor and
// rooms: what a moving point or sphere hits, where, in which segment and
// side, the segments it passes, objects in its way and see-through texels.
#include "fvi.h"
#include "gameseg.h"
#include "mine-fixture.h"
#include "object.h"
#include "piggy.h"
#include "wall.h"

#include "bm.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <vector>

using namespace vks;
using mine_fixture::at;

namespace
{

// 1.0 in 16.16 fixed point, the unit of all positions and sizes below.
constexpr fix F1 = 0x10000;

// The sample level: corridor cubes 0 to 7 along z (20.0 each), a door on
// the left of 2 (to 8), a door on the right of 4 (to 10, then 11), a
// blastable wall on top of 5 (to 12), an illusion on the right of 6 (to
// 13), the blue-key door on the back of 7 into the reactor room 14 to 16
// across the end, and a closed wall on the back of 14 before the tunnel 17
// to 19.
void install_sample()
{
	// Reinstalling the level undoes whatever an earlier test did to its walls and sides, and
	// emptying the object pool keeps old objects out of the searches.
	mine_fixture::install(vkgen::sample_level(1, VK_GAME == 1 ? vkgen::game::vk1 : vkgen::game::vk2));
	reset_objects(0);
}

// The two faces of an opening have separate walls, so the result depends on which segment the side
// is seen from.
wallnum_t wall_of(segnum_t seg, unsigned side)
{
	return Segments.data()[seg].sides[side].wall_num;
}

// Runs one search and returns its result. The query only points at the end points and the ignore
// list, which is enough because it is used up before this function returns.
fvi_info trace(const vms_vector &p0, segnum_t seg, const vms_vector &p1, fix rad, int flags, objnum_t thisobj = object_none, const std::vector<objnum_t> &ignore = {})
{
	const fvi_query fq{&p0, &p1, seg, thisobj, rad, {ignore.data(), ignore.data() + ignore.size()}, flags};
	fvi_info hit{};
	const int r = find_vector_intersection(fq, hit);
	// The search reports its outcome twice, as return value and in hit_type. Checking here that
	// they agree covers every test that goes through trace.
	EXPECT_EQ(r, hit.hit_type);
	return hit;
}

::testing::AssertionResult near(const vms_vector &a, const vms_vector &b, fix tol = F1 / 256)
{
	if (std::abs(a.x - b.x) <= tol && std::abs(a.y - b.y) <= tol && std::abs(a.z - b.z) <= tol)
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << "(" << a.x / 65536.0 << ", " << a.y / 65536.0 << ", " << a.z / 65536.0 << ") is not near (" << b.x / 65536.0 << ", " << b.y / 65536.0 << ", " << b.z / 65536.0 << ")";
}

// When nothing is hit, hit_pnt is the end point, hit_seg the segment holding it and hit_side -1.
// For a bad start, hit_pnt is the start point and hit_side 0.
struct trace_case
{
	const char *what;
	vms_vector p0;
	segnum_t startseg;
	vms_vector p1;
	fix rad;
	bool open_door; // the door on the right of cube 4 stands open
	int hit_type;
	vms_vector hit_pnt;
	segnum_t hit_seg;
	int hit_side;
	segnum_t hit_side_seg;
	friend std::ostream &operator<<(std::ostream &os, const trace_case &c) { return os << c.what; }
};

class sample_trace : public testing::TestWithParam<trace_case>
{
      protected:
	void SetUp() override { install_sample(); }
};

TEST_P(sample_trace, HitPointSegmentAndSide)
{
	const auto &c = GetParam();
	if (c.open_door)
	{
		// The door has a wall on each of its two faces, in cubes 4 and 10, and both are marked
		// open to keep them consistent.
		Walls.data()[wall_of(4, WRIGHT)].flags |= WALL_DOOR_OPENED;
		Walls.data()[wall_of(10, WLEFT)].flags |= WALL_DOOR_OPENED;
	}
	const fvi_info hit = trace(c.p0, c.startseg, c.p1, c.rad, 0);
	EXPECT_EQ(hit.hit_type, c.hit_type);
	EXPECT_TRUE(near(hit.hit_pnt, c.hit_pnt));
	EXPECT_EQ(hit.hit_seg, c.hit_seg);
	// hit_side_seg is compared for wall hits only, so the 0 in the other rows is just a filler.
	if (c.hit_type == FVI_HIT_WALL)
	{
		EXPECT_EQ(hit.hit_side, c.hit_side);
		EXPECT_EQ(hit.hit_side_seg, c.hit_side_seg);
	}
	else
		EXPECT_EQ(hit.hit_side, c.hit_side);
}

// In the slanted row y rises 20.0 while z advances 40.0, so the ceiling at y 20 is met halfway, at
// z 30 in cube 1. The sphere of radius 2.0 stops with its centre at z 2. The first bad start has z
// 30, which lies in cube 1 and not in the given cube 0.
const trace_case trace_cases[] = {
    {"along the corridor", at(10, 10, 10), 0, at(10, 10, 150), 0, false, FVI_HIT_NONE, at(10, 10, 150), 7, -1, 0},
    {"into the blue-key door at the corridor's end", at(10, 10, 10), 0, at(10, 10, 200), 0, false, FVI_HIT_WALL, at(10, 10, 160), 7, WBACK, 7},
    {"into the closed wall behind the reactor", at(10, 10, 170), 14, at(10, 10, 200), 0, false, FVI_HIT_WALL, at(10, 10, 180), 14, WBACK, 14},
    {"into a solid side", at(10, 10, 10), 0, at(-10, 10, 10), 0, false, FVI_HIT_WALL, at(0, 10, 10), 0, WLEFT, 0},
    {"a sphere stops its radius short", at(10, 10, 10), 0, at(10, 10, -10), 2 * F1, false, FVI_HIT_WALL, at(10, 10, 2), 0, WFRONT, 0},
    {"a slanted line into the ceiling", at(10, 10, 10), 0, at(10, 30, 50), 0, false, FVI_HIT_WALL, at(10, 20, 30), 1, WTOP, 1},
    {"at a closed door", at(10, 10, 90), 4, at(50, 10, 90), 0, false, FVI_HIT_WALL, at(20, 10, 90), 4, WRIGHT, 4},
    {"through an open door", at(10, 10, 90), 4, at(50, 10, 90), 0, true, FVI_HIT_NONE, at(50, 10, 90), 11, -1, 0},
    {"through an illusion", at(10, 10, 130), 6, at(30, 10, 130), 0, false, FVI_HIT_NONE, at(30, 10, 130), 13, -1, 0},
    {"at a blastable wall", at(10, 10, 110), 5, at(10, 30, 110), 0, false, FVI_HIT_WALL, at(10, 20, 110), 5, WTOP, 5},
    {"a start point outside its segment", at(10, 10, 30), 0, at(10, 10, 50), 0, false, FVI_HIT_BAD_START, at(10, 10, 30), 0, 0, 0},
    {"a start segment the mine does not have", at(10, 10, 10), 500, at(10, 10, 50), 0, false, FVI_HIT_BAD_START, at(10, 10, 10), segment_none, 0, 0},
    {"a start segment beyond every segment number", at(10, 10, 10), segment_none, at(10, 10, 50), 0, false, FVI_HIT_BAD_START, at(10, 10, 10), segment_none, 0, 0},
};
INSTANTIATE_TEST_SUITE_P(SampleLevel, sample_trace, testing::ValuesIn(trace_cases));

TEST(fvi_seglist, EndsAtTheSegmentHoldingTheHitPoint)
{
	install_sample();
	// The cubes are 20.0 long, so z 130 lies in cube 6 and the list ends there. The next search is
	// stopped at z 160, the far face of cube 7.
	const fvi_info along = trace(at(10, 10, 10), 0, at(10, 10, 130), 0, FVI_GET_SEGLIST);
	EXPECT_EQ(std::vector<segnum_t>(along.seglist.begin(), along.seglist.end()), (std::vector<segnum_t>{0, 1, 2, 3, 4, 5, 6}));
	const fvi_info wall = trace(at(10, 10, 10), 0, at(10, 10, 200), 0, FVI_GET_SEGLIST);
	EXPECT_EQ(std::vector<segnum_t>(wall.seglist.begin(), wall.seglist.end()), (std::vector<segnum_t>{0, 1, 2, 3, 4, 5, 6, 7}));
	const fvi_info none = trace(at(10, 10, 10), 0, at(10, 10, 150), 0, 0);
	EXPECT_TRUE(none.seglist.empty()) << "no list unless asked";
}

TEST(fvi_seglist, ALongWalkStopsQuietlyWhenTheListIsFull)
{
	// 120 cubes in a row: the walk gives up after 100 segments instead of
	// overflowing its list.
	mine_fixture::install(mine_fixture::cube_row(120));
	reset_objects(0);
	// The target is the centre of the last cube, 119, at z 2390, so the full path would need 120
	// entries.
	const fvi_info hit = trace(at(10, 10, 10), 0, at(10, 10, 20 * 119 + 10), 0, FVI_GET_SEGLIST);
	EXPECT_LE(hit.seglist.size(), MAX_FVI_SEGS);
	EXPECT_EQ(hit.seglist[0], 0);
}

// An object placed in the pool and linked into its segment.
objnum_t place(objnum_t n, uint8_t type, const vms_vector &pos, fix size)
{
	// The pool only ever grows here, so objects placed earlier stay in it whatever the order of
	// the slots.
	if (Objects.get_count() <= n)
		Objects.set_count(n + 1u);
	object &o = Objects.data()[n];
	o = {};
	o.type = type;
	o.pos = pos;
	o.size = size;
	// The object is marked as belonging to no segment and no list before obj_link enters it into
	// the segment that find_point_seg finds for its position.
	o.segnum = segment_none;
	o.next = o.prev = object_none;
	obj_link(n, find_point_seg(pos, 0));
	return n;
}

TEST(fvi_objects, TheNearestObjectOnTheLineIsHit)
{
	install_sample();
	// The farther robot takes the lower slot, so that pool order cannot pass for nearness.
	place(0, OBJ_ROBOT, at(10, 10, 70), 5 * F1);
	place(1, OBJ_ROBOT, at(10, 10, 50), 5 * F1);
	// The centre is 4.0 above the line and the size is 2.0, so a bare line misses it. With a
	// sphere of 3.0 the reach is 5.0, and it is hit first.
	place(2, OBJ_POWERUP, at(10, 14, 30), 2 * F1);
	const fvi_info hit = trace(at(10, 10, 10), 0, at(10, 10, 150), 0, FVI_CHECK_OBJECTS);
	EXPECT_EQ(hit.hit_type, FVI_HIT_OBJECT);
	EXPECT_EQ(hit.hit_object, 1);
	// The line enters the robot at its near surface, 50 - 5 = 45, which lies in cube 2.
	EXPECT_TRUE(near(hit.hit_pnt, at(10, 10, 45)));
	EXPECT_EQ(hit.hit_seg, 2);
	const fvi_info sphere = trace(at(10, 10, 10), 0, at(10, 10, 150), 3 * F1, FVI_CHECK_OBJECTS);
	EXPECT_EQ(sphere.hit_object, 2) << "a sphere of 3.0 touches the powerup the line misses";
	const fvi_info ignoring = trace(at(10, 10, 10), 0, at(10, 10, 150), 0, FVI_CHECK_OBJECTS, object_none, {1});
	EXPECT_EQ(ignoring.hit_object, 0) << "the ignore list passes object 1";
	const fvi_info blind = trace(at(10, 10, 10), 0, at(10, 10, 150), 0, 0);
	EXPECT_EQ(blind.hit_type, FVI_HIT_NONE) << "objects are hit only when asked";
}

TEST(fvi_objects, AZeroLengthQueryInsideASphereHitsItAtTheStart)
{
	install_sample();
	// The centre is 2.0 from the start point and the size is 5.0, so the query begins inside the
	// sphere and the hit point cannot move from the start.
	place(0, OBJ_ROBOT, at(12, 10, 10), 5 * F1);
	const fvi_info hit = trace(at(10, 10, 10), 0, at(10, 10, 10), 0, FVI_CHECK_OBJECTS);
	EXPECT_EQ(hit.hit_type, FVI_HIT_OBJECT);
	EXPECT_EQ(hit.hit_pnt, at(10, 10, 10));
}

// A pair of object types and how far apart they pass. An offset of 0 with no hit shows that the
// types decide, since the two would otherwise meet head on.
struct pair_case
{
	const char *what;
	uint8_t mover, other;
	fix line_offset; // how far beside the other's centre the line passes
	bool hit;
	friend std::ostream &operator<<(std::ostream &os, const pair_case &c) { return os << c.what; }
};

class fvi_pairs : public testing::TestWithParam<pair_case>
{
      protected:
	void SetUp() override { install_sample(); }
};

// The mover (size 2.0) flies past the other (size 4.0) at line_offset.
TEST_P(fvi_pairs, WhoCollidesAndAtWhatSize)
{
	const auto &c = GetParam();
	const objnum_t mover = place(0, c.mover, at(10, 10, 10), 2 * F1);
	const objnum_t other = place(1, c.other, {10 * F1 + c.line_offset, 10 * F1, 50 * F1}, 4 * F1);
	// The search radius equals the mover's size of 2.0. Passing the mover as thisobj lets its type
	// take part in the decision and keeps it from being hit itself.
	const fvi_info hit = trace(at(10, 10, 10), 0, at(10, 10, 90), 2 * F1, FVI_CHECK_OBJECTS, mover);
	EXPECT_EQ(hit.hit_type == FVI_HIT_OBJECT && hit.hit_object == other, c.hit);
}

// A player and a robot meet within 2.0 + 4.0 = 6.0, so 5.0 is a hit. Two players count half of
// each size, 1.0 + 2.0 = 3.0, so 3.5 misses and 2.0 hits.
const pair_case pair_cases[] = {
    {"a player meets a robot", OBJ_PLAYER, OBJ_ROBOT, 5 * F1, true},
    {"a robot never meets a robot", OBJ_ROBOT, OBJ_ROBOT, 0, false},
    {"a player meets a player at half size each", OBJ_PLAYER, OBJ_PLAYER, 3 * F1 + F1 / 2, false},
    {"a player meets a player head on", OBJ_PLAYER, OBJ_PLAYER, 2 * F1, true},
    {"a powerup does not collide with a robot", OBJ_POWERUP, OBJ_ROBOT, 0, false},
    {"a weapon meets a robot", OBJ_WEAPON, OBJ_ROBOT, 5 * F1, true},
    {"a weapon passes a powerup", OBJ_WEAPON, OBJ_POWERUP, 0, false},
};
INSTANTIATE_TEST_SUITE_P(SampleLevel, fvi_pairs, testing::ValuesIn(pair_cases));

TEST(fvi_objects, AShotPassesItsShooter)
{
	install_sample();
	const objnum_t ship = place(0, OBJ_PLAYER, at(10, 10, 50), 4 * F1);
	Objects.data()[ship].signature = 7;
	const objnum_t shot = place(1, OBJ_WEAPON, at(10, 10, 10), F1);
	Objects.data()[shot].ctype.laser_info.parent_type = OBJ_PLAYER;
	Objects.data()[shot].ctype.laser_info.parent_num = ship;
	// The shooter is recognised by slot number and signature together. With signature 8 the same
	// slot counts as a different object, and the shot hits it.
	Objects.data()[shot].ctype.laser_info.parent_signature = 7;
	EXPECT_EQ(trace(at(10, 10, 10), 0, at(10, 10, 90), F1, FVI_CHECK_OBJECTS, shot).hit_type, FVI_HIT_NONE);
	Objects.data()[shot].ctype.laser_info.parent_signature = 8;
	EXPECT_EQ(trace(at(10, 10, 10), 0, at(10, 10, 90), F1, FVI_CHECK_OBJECTS, shot).hit_object, ship) << "another shooter's shot";
}

// A 2 x 2 texture on the closed wall behind the reactor. The generator's
// texture coordinates run v from 0 at x 20 to 1.0 at x 0 on that side, so
// the texture's transparent top row (v below 0.5) covers x 10 to 20.
class fvi_texels : public testing::Test
{
      protected:
	static constexpr unsigned tmap = 700, bitmap = 2000;
	// Two rows of two texels: 255 marks the transparent top row and 0 the solid bottom row.
	uint8_t pixels[4] = {255, 255, 0, 0};
	grs_bitmap saved_bitmap;
	bitmap_index saved_texture;
	void SetUp() override
	{
		install_sample();
		// The bitmap and texture tables are shared with other tests, so the two entries are saved
		// here and put back in TearDown.
		saved_bitmap = GameBitmaps[bitmap];
		saved_texture = Textures[tmap];
		grs_bitmap &bm = GameBitmaps[bitmap];
		bm = {};
		bm.bm_w = bm.bm_h = 2;
		bm.bm_rowsize = 2;
		bm.bm_flags = BM_FLAG_TRANSPARENT;
		// The bitmap borrows this fixture's own array. TearDown must replace the entry before the
		// fixture is destroyed, or the table would keep a dangling pointer.
		bm.bm_data = pixels;
		Textures[tmap].index = bitmap;
		Segments.data()[14].sides[WBACK].tmap_num = tmap;
	}
	void TearDown() override
	{
		GameBitmaps[bitmap] = saved_bitmap;
		Textures[tmap] = saved_texture;
	}
};

TEST_F(fvi_texels, ATransparentTexelLetsTheSearchPast)
{
	// At x 15 v is (20 - 15) / 20 = 0.25, in the transparent row. At x 5 it is 0.75, in the solid
	// one.
	const fix clear_x = 15 * F1, solid_x = 5 * F1;
	const vms_vector clear0{clear_x, 10 * F1, 170 * F1}, clear1{clear_x, 10 * F1, 190 * F1};
	const vms_vector solid0{solid_x, 10 * F1, 170 * F1}, solid1{solid_x, 10 * F1, 190 * F1};
	const fvi_info through = trace(clear0, 14, clear1, 0, FVI_TRANSPARENT_TEXELS);
	EXPECT_EQ(through.hit_type, FVI_HIT_NONE);
	// The wall stands at z 180, so a search that ends at z 190 has passed it and finishes in the
	// tunnel's first cube, 17.
	EXPECT_EQ(through.hit_seg, 17);
	const fvi_info stopped = trace(solid0, 14, solid1, 0, FVI_TRANSPARENT_TEXELS);
	EXPECT_EQ(stopped.hit_type, FVI_HIT_WALL);
	EXPECT_EQ(stopped.hit_side, WBACK);
	EXPECT_EQ(trace(solid0, 14, solid1, 0, FVI_SEE_THROUGH_WALLS).hit_type, FVI_HIT_NONE) << "see-through walls pass whatever the texel";
	EXPECT_EQ(trace(clear0, 14, clear1, 0, 0).hit_type, FVI_HIT_WALL) << "without either flag the wall stops the search";
}

TEST(fvi_hitpoint_uv, CornersGiveTheirOwnCoordinates)
{
	install_sample();
	const segment &seg = Segments.data()[3];
	for (unsigned sn = 0; sn < MAX_SIDES_PER_SEGMENT; ++sn)
	{
		vertex_vertnum_array_list vn;
		create_all_vertnum_lists(vn, seg, seg.sides[sn], sn);
		// The first three entries are the corners of the side's first triangle, face 0 in the call
		// below. In each entry vertex indexes the mine's vertices, while vertnum indexes the
		// side's own uvls.
		for (unsigned k = 0; k < 3; ++k)
		{
			const fvi_hitpoint hp = find_hitpoint_uv(Vertices[vn[k].vertex], seg, sn, 0);
			const uvl &want = seg.sides[sn].uvls[vn[k].vertnum];
			// The tolerance is 4 of the smallest fixed-point units, room for rounding only.
			EXPECT_NEAR(hp.u, want.u, 4) << "side " << sn << " corner " << k;
			EXPECT_NEAR(hp.v, want.v, 4) << "side " << sn << " corner " << k;
		}
	}
}

// A sphere at rest in a segment. The wall fields are compared only when touches is true, so the
// zeros in the other rows mean nothing.
struct touch_case
{
	const char *what;
	vms_vector pos;
	segnum_t seg;
	fix size;
	bool touches;
	segnum_t wall_seg;
	unsigned wall_side;
	friend std::ostream &operator<<(std::ostream &os, const touch_case &c) { return os << c.what; }
};

class wall_touch : public testing::TestWithParam<touch_case>
{
      protected:
	void SetUp() override { install_sample(); }
};

TEST_P(wall_touch, TheFirstSolidSideTheSphereTouches)
{
	const auto &c = GetParam();
	// The object is not linked into its segment; the test fills in only its type, position,
	// segment and size.
	Objects.set_count(1);
	object &o = Objects.data()[0];
	o = {};
	o.type = OBJ_ROBOT;
	o.pos = c.pos;
	o.segnum = c.seg;
	o.size = c.size;
	object_intersects_wall_result_t r{};
	// The two forms of the test must give the same answer; only this one also reports the segment
	// and side.
	EXPECT_EQ(object_intersects_wall_d(o, r), c.touches);
	EXPECT_EQ(object_intersects_wall(o), c.touches);
	if (c.touches)
	{
		EXPECT_EQ(r.seg, c.wall_seg);
		EXPECT_EQ(r.side, c.wall_side);
	}
}

// Cube 1 spans z 20 to 40. At z 21 a sphere of 2.0 reaches into cube 0, which alone is no touch,
// but at x 1 it also meets the left wall. At z 39 it reaches cube 2, yet at y 10 it stays clear of
// that floor.
const touch_case touch_cases[] = {
    {"clear of every side", at(10, 10, 30), 1, 5 * F1, false, 0, 0},
    {"against the floor", at(10, 1, 30), 1, 2 * F1, true, 1, WBOTTOM},
    {"against an open side only", at(10, 10, 21), 1, 2 * F1, false, 0, 0},
    {"across an open side into the next cube's wall", at(1, 10, 21), 1, 2 * F1, true, 1, WLEFT},
    {"reaching the next cube's floor", at(10, 10, 39), 1, 2 * F1, false, 0, 0},
};
INSTANTIATE_TEST_SUITE_P(SampleLevel, wall_touch, testing::ValuesIn(touch_cases));

// The order of the two indices matters, so changing one entry does not change its mirror. Player
// and powerup are checked both ways round, the other pairs in one order only.
TEST(collision_result, TheTableIsOneWayWhereTheGameSaysSo)
{
	EXPECT_EQ(CollisionResult[OBJ_PLAYER][OBJ_POWERUP], 1);
	EXPECT_EQ(CollisionResult[OBJ_POWERUP][OBJ_PLAYER], 1);
	EXPECT_EQ(CollisionResult[OBJ_ROBOT][OBJ_POWERUP], 0);
	EXPECT_EQ(CollisionResult[OBJ_WEAPON][OBJ_POWERUP], 0);
	EXPECT_EQ(CollisionResult[OBJ_WALL][OBJ_POWERUP], 1);
	EXPECT_EQ(CollisionResult[OBJ_FIREBALL][OBJ_WALL], 0) << "fireballs go through walls";
	EXPECT_EQ(CollisionResult[OBJ_CAMERA][OBJ_PLAYER], 0);
}

} // namespace
