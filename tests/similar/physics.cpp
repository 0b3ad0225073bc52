// Physics steps of single objects in cube mines at fixed frame times:
// drag and thrust, rotation, and what the sweep does at walls.
#include "bm.h"
#include "frametime.h"
#include "fvi.h"
#include "gameseg.h"
#include "mine-fixture.h"
#include "object.h"
#include "physics.h"
#include "weapon.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

using namespace vks;
using mine_fixture::at;

namespace
{

constexpr fix F1 = 0x10000;

// A fresh pool holding one object of the given type in segment seg.
object &lone_object(uint8_t type, const vms_vector &pos, segnum_t seg)
{
	reset_objects(0);
	Objects.set_count(1);
	object &o = Objects.data()[0];
	o = {};
	o.type = type;
	o.control_type = CT_NONE;
	o.movement_type = MT_PHYSICS;
	o.render_type = RT_NONE;
	o.pos = pos;
	o.last_pos = pos;
	o.orient = {{F1, 0, 0}, {0, F1, 0}, {0, 0, F1}};
	o.size = F1;
	o.mtype.phys_info.mass = F1;
	o.segnum = segment_none;
	o.next = o.prev = object_none;
	obj_link(0, seg);
	return o;
}

struct drag_case
{
	const char *what;
	fix frame_time;
	fix drag;
	uint16_t flags;
	fix thrust; // along z
	fix v0;     // along z
	fix v1;     // expected velocity after the step
	fix dz;     // expected distance moved
	friend std::ostream &operator<<(std::ostream &os, const drag_case &c)
	{
		return os << c.what << " (frame " << c.frame_time << ", drag " << c.drag << ")";
	}
};

class drag_step : public testing::TestWithParam<drag_case>
{
      protected:
	void SetUp() override { mine_fixture::install(mine_fixture::cube_row(4)); }
	void TearDown() override { FrameTime = 0; }
};

TEST_P(drag_step, VelocityAndPositionAfterOneStep)
{
	const auto &c = GetParam();
	FrameTime = c.frame_time;
	object &o = lone_object(OBJ_ROBOT, at(10, 10, 10), 0);
	o.mtype.phys_info.drag = c.drag;
	o.mtype.phys_info.flags = c.flags;
	o.mtype.phys_info.thrust = {0, 0, c.thrust};
	o.mtype.phys_info.velocity = {0, 0, c.v0};
	do_physics_sim(o);
	EXPECT_EQ(o.mtype.phys_info.velocity, (vms_vector{0, 0, c.v1}));
	EXPECT_EQ(o.pos, (vms_vector{10 * F1, 10 * F1, 10 * F1 + c.dz}));
	EXPECT_EQ(o.segnum, 0);
}

// Drag 1/16 takes 1/16 of the speed per 1/64 s; a fraction of a step takes
// that share of it.
const drag_case drag_cases[] = {
    {"no drag", 4096, 0, 0, 0, 64 * F1, 64 * F1, 4 * F1},
    {"one whole step", 1024, F1 / 16, 0, 0, 64 * F1, 60 * F1, 61440},
    {"two whole steps", 2048, F1 / 16, 0, 0, 64 * F1, 3686400, 115200},
    {"half a step", 512, F1 / 16, 0, 0, 64 * F1, 62 * F1, 31744},
    {"a step and a half", 1536, F1 / 16, 0, 0, 64 * F1, 3809280, 89280},
    {"thrust from rest", 1024, F1 / 16, PF_USES_THRUST, F1, 0, 61440, 960},
    {"thrust against drag holds the speed", 1024, F1 / 16, PF_USES_THRUST, 4 * F1, 60 * F1, 60 * F1, 61440},
};
INSTANTIATE_TEST_SUITE_P(Cubes, drag_step, testing::ValuesIn(drag_cases));

TEST(physics_step, AnObjectAtRestDoesNotMove)
{
	mine_fixture::install(mine_fixture::cube_row(1));
	FrameTime = F1 / 30;
	object &o = lone_object(OBJ_ROBOT, at(10, 10, 10), 0);
	o.mtype.phys_info.drag = F1 / 16;
	do_physics_sim(o);
	EXPECT_EQ(o.pos, at(10, 10, 10));
	FrameTime = 0;
}

TEST(physics_step, AnObjectCrossingIntoTheNextSegmentIsRelinkedThere)
{
	mine_fixture::install(mine_fixture::cube_row(3));
	FrameTime = F1 / 2;
	object &o = lone_object(OBJ_ROBOT, at(10, 10, 18), 0);
	o.mtype.phys_info.velocity = {0, 0, 8 * F1};
	do_physics_sim(o);
	EXPECT_EQ(o.pos, at(10, 10, 22));
	EXPECT_EQ(o.segnum, 1);
	EXPECT_EQ(Segments.data()[1].objects, 0);
	EXPECT_EQ(Segments.data()[0].objects, object_none);
	FrameTime = 0;
}

// One step of a quarter second from the middle of a single cube (z 0 to
// 20) towards its far wall, radius 1.0: the wall is reached after 9.0.
struct wall_case
{
	const char *what;
	uint8_t type;
	uint16_t flags;
	bool force_field; // the far wall's texture
	fix vx, vz;       // velocity before
	vms_vector v1;    // velocity after
	vms_vector pos;   // position after
	uint16_t flags1;  // physics flags after
	friend std::ostream &operator<<(std::ostream &os, const wall_case &c) { return os << c.what; }
};

bool near(const vms_vector &a, const vms_vector &b)
{
	return std::abs(a.x - b.x) <= 256 && std::abs(a.y - b.y) <= 256 && std::abs(a.z - b.z) <= 256;
}

class wall_step : public testing::TestWithParam<wall_case>
{
      protected:
	void SetUp() override { mine_fixture::install(mine_fixture::cube_row(1)); }
	void TearDown() override
	{
		FrameTime = 0;
		TmapInfo[1].flags = 0;
	}
};

TEST_P(wall_step, BouncesSlidesAndSticks)
{
	const auto &c = GetParam();
	FrameTime = F1 / 4;
	// The far wall: its normal points back along z.
	for (auto &sd : Segments.data()[0].sides)
		if (sd.normals[0].z < 0)
			sd.tmap_num = 1;
	TmapInfo[1].flags = c.force_field ? TMI_FORCE_FIELD : 0;
	object &o = lone_object(c.type, at(10, 10, 10), 0);
	o.mtype.phys_info.flags = c.flags;
	o.mtype.phys_info.velocity = {c.vx, 0, c.vz};
	o.shields = 100 * F1;
	const weapon_info flare = Weapon_info[FLARE_ID];
	if (c.type == OBJ_WEAPON && (c.flags & PF_STICK))
	{
		// A player's flare sticks where it hits (making no explosion); one
		// using energy bounces off a force field.
		o.id = FLARE_ID;
		o.ctype.laser_info.parent_type = OBJ_PLAYER;
		o.ctype.laser_info.parent_num = object_none;
		Weapon_info[FLARE_ID].energy_usage = F1;
		Weapon_info[FLARE_ID].wall_hit_vclip = -1;
		Weapon_info[FLARE_ID].wall_hit_sound = -1;
	}
	do_physics_sim(o);
	Weapon_info[FLARE_ID] = flare;
	// Within 1/256 of the exact figures: the hit points and the speed cap
	// round.
	EXPECT_PRED2(near, o.mtype.phys_info.velocity, c.v1);
	EXPECT_PRED2(near, o.pos, c.pos);
	EXPECT_EQ(o.mtype.phys_info.flags, c.flags1);
	EXPECT_EQ(o.segnum, 0);
}

const wall_case wall_cases[] = {
    {"a robot slides along the wall", OBJ_ROBOT, 0, false, 4 * F1, 40 * F1, {4 * F1, 0, 0}, at(11, 10, 19), 0},
    {"a bouncing robot flies back", OBJ_ROBOT, PF_BOUNCE, false, 0, 40 * F1, {0, 0, -40 * F1}, at(10, 10, 18), PF_BOUNCE},
    {"a sticky weapon stops at the wall", OBJ_WEAPON, PF_STICK, false, 0, 40 * F1, {}, at(10, 10, 19), PF_STICK},
#if VK_GAME == 2
    {"a weapon bouncing twice stops bouncing", OBJ_WEAPON, PF_BOUNCE | PF_BOUNCES_TWICE, false, 0, 160 * F1, {0, 0, 160 * F1}, at(10, 10, 14), 0},
    {"a ship leaves a force field at four times its speed into it, at most 100.0", OBJ_PLAYER, 0, true, 0, 40 * F1, {0, 0, -100 * F1}, at(10, 10, 16.5), 0},
    {"a weapon bounces off a force field instead of sticking", OBJ_WEAPON, PF_STICK, true, 0, 40 * F1, {0, 0, -40 * F1}, at(10, 10, 18), PF_STICK},
#endif // VK_GAME == 2
};
INSTANTIATE_TEST_SUITE_P(Cube, wall_step, testing::ValuesIn(wall_cases));

} // namespace
