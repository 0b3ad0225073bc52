// Slew mode in a row of cubes: the ship turned and moved straight by the
// control state, relinked to the cube it reaches, and the calls that do
// nothing without a slewing object.
#include "slew.h"

#include "frametime.h"
#include "kconfig.h"
#include "mine-fixture.h"
#include "object.h"

#include <gtest/gtest.h>

using namespace vks;
using mine_fixture::at;

namespace
{

constexpr vms_matrix identity{{F1_0, 0, 0}, {0, F1_0, 0}, {0, 0, F1_0}};

class Slew : public testing::Test
{
      protected:
	void SetUp() override
	{
		mine_fixture::install(mine_fixture::cube_row(3));
		init_objects();
		ship().pos = at(10, 10, 10);
		ship().orient = identity;
		Controls = {};
		saved_frame_time = FrameTime;
		FrameTime = F1_0;
		slew_obj = nullptr;
	}
	void TearDown() override
	{
		Controls = {};
		FrameTime = saved_frame_time;
		slew_obj = nullptr;
	}
	static object &ship() { return Objects.data()[0]; }
	fix saved_frame_time;
};

TEST_F(Slew, ForwardThrustMovesAlongTheShipsNoseIntoTheNextCube)
{
	slew_init(ship());
	EXPECT_EQ(ship().control_type, CT_SLEW);
	EXPECT_EQ(ship().movement_type, MT_NONE);
	// 1311 thrust is 1311000 a second forward: 20.0045 in this 1 s frame.
	Controls.forward_thrust_time = 1311;
	EXPECT_EQ(slew_frame(0), 1);
	EXPECT_EQ(ship().mtype.phys_info.velocity, (vms_vector{0, 0, 1311000}));
	EXPECT_EQ(ship().pos, (vms_vector{10 * F1_0, 10 * F1_0, 10 * F1_0 + 1311000}));
	EXPECT_EQ(ship().segnum, 1);
	EXPECT_EQ(ship().orient, identity);
}

TEST_F(Slew, HeadingTurnsTheShipFirstAndItMovesAlongItsNewNose)
{
	slew_init(ship());
	// Half the heading time is the turn: a quarter to the right.
	Controls.heading_time = 0x8000;
	Controls.forward_thrust_time = 200;  // 200000 a second
	Controls.sideways_thrust_time = 100; // 70000 a second
	EXPECT_EQ(slew_frame(0), 1);
	EXPECT_NEAR(ship().orient.fvec.x, F1_0, 2);
	EXPECT_NEAR(ship().orient.rvec.z, -F1_0, 2);
	// Forward is now +x, the ship's right -z.
	EXPECT_NEAR(ship().pos.x, 10 * F1_0 + 200000, 4);
	EXPECT_NEAR(ship().pos.z, 10 * F1_0 - 70000, 4);
	EXPECT_EQ(ship().pos.y, 10 * F1_0);
	EXPECT_EQ(ship().segnum, 0);
}

TEST_F(Slew, CheckingKeysKeepsTheVelocityAndDoesNotTurn)
{
	slew_init(ship());
	Controls.heading_time = 0x8000;
	Controls.forward_thrust_time = 1000;
	EXPECT_EQ(slew_frame(1), 0) << "at rest, keys ignored";
	EXPECT_EQ(ship().pos, at(10, 10, 10));
	EXPECT_EQ(ship().orient, identity);
	ship().mtype.phys_info.velocity = {F1_0, 0, 0};
	EXPECT_EQ(slew_frame(1), 1);
	EXPECT_EQ(ship().pos, at(11, 10, 10));
	EXPECT_EQ(ship().orient, identity);
}

TEST_F(Slew, StopAndResetActOnlyOnAnObjectInSlewMode)
{
	EXPECT_EQ(slew_stop(), 0) << "nothing in slew mode";
	slew_reset_orient();
	EXPECT_EQ(slew_frame(0), 0);
	slew_init(ship());
	ship().mtype.phys_info.velocity = {F1_0, 0, 0};
	vm_angles_2_matrix(ship().orient, {0, 0, 0x2000});
	EXPECT_EQ(slew_stop(), 1);
	EXPECT_EQ(ship().mtype.phys_info.velocity, vms_vector{});
	slew_reset_orient();
	EXPECT_EQ(ship().orient, identity);
	// The ship leaves slew mode: nothing acts on it any more.
	ship().control_type = CT_FLYING;
	ship().mtype.phys_info.velocity = {F1_0, 0, 0};
	vm_angles_2_matrix(ship().orient, {0, 0, 0x2000});
	const vms_matrix turned = ship().orient;
	EXPECT_EQ(slew_stop(), 0);
	slew_reset_orient();
	Controls.forward_thrust_time = 1000;
	EXPECT_EQ(slew_frame(0), 0);
	EXPECT_EQ(ship().mtype.phys_info.velocity, (vms_vector{F1_0, 0, 0}));
	EXPECT_EQ(ship().orient, turned);
}

} // namespace
