// Robot gun points carried up the sample robot's sub-objects to the world,
// and the joint lists of its guns and body in each animation state.
#include "robot.h"

#include "gen-pof.h"
#include "object.h"
#include "polyobj.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace vks;

namespace
{

constexpr fix F1 = F1_0;

// The sample robot (a body, an arm on each side, a gun at the front of
// each arm) as model 0 and robot type 0.
class Robot : public testing::Test
{
      protected:
	void SetUp() override
	{
		N_robot_joints = 0;
		Robot_info[0] = {};
		read_model_file(&Polygon_models[0], vkgen::pof_file(vkgen::sample_robot_model()), "robot.pof", &Robot_info[0]);
		Robot_info[0].model_num = 0;
		robot = {};
		robot.type = OBJ_ROBOT;
		robot.id = 0;
		robot.orient = {{F1, 0, 0}, {0, F1, 0}, {0, 0, F1}};
		robot.pos = {10 * F1, 20 * F1, 30 * F1};
		robot.rtype.pobj_info.model_num = 0;
	}
	void TearDown() override
	{
		free_model(&Polygon_models[0]);
		Robot_info[0] = {};
		N_robot_joints = 0;
	}
	object robot;
};

struct gun_case
{
	const char *what;
	unsigned gun;
	vms_angvec arm_angles; // of the arm that holds gun 0
	vms_angvec orient;     // of the robot
	int n_guns;            // -1: the model's 2
	bool gun_on_body;      // gun 0 moved to (0, 0, 3) on sub-object 0
	vms_vector offset;     // expected, from the robot's position
};

std::ostream &operator<<(std::ostream &os, const gun_case &c)
{
	return os << c.what;
}

class RobotGunPoint : public Robot, public testing::WithParamInterface<gun_case>
{
};

TEST_P(RobotGunPoint, IsTheGunCarriedUpItsSubObjectsIntoTheWorld)
{
	const gun_case &c = GetParam();
	if (c.n_guns >= 0)
		Robot_info[0].n_guns = static_cast<uint8_t>(c.n_guns);
	if (c.gun_on_body)
	{
		Robot_info[0].gun_submodels[0] = 0;
		Robot_info[0].gun_points[0] = {0, 0, 3 * F1};
	}
	robot.rtype.pobj_info.anim_angles[1] = c.arm_angles;
	vm_angles_2_matrix(robot.orient, c.orient);
	vms_vector p;
	calc_gun_point(p, robot, c.gun);
	// The sines of the table are a unit or two short of 1.0 at right angles.
	EXPECT_NEAR(p.x, robot.pos.x + c.offset.x, 2);
	EXPECT_NEAR(p.y, robot.pos.y + c.offset.y, 2);
	EXPECT_NEAR(p.z, robot.pos.z + c.offset.z, 2);
}

// The arms hang 2.0 to each side of the body and hold their guns 1.0
// forward of their centres.
const gun_case gun_cases[] = {
    {"gun 0 on the left arm", 0, {}, {}, -1, false, {-2 * F1, 0, F1}},
    {"gun 1 on the right arm", 1, {}, {}, -1, false, {2 * F1, 0, F1}},
    {"gun 8 is gun 0", 8, {}, {}, -1, false, {-2 * F1, 0, F1}},
    {"a gun beyond n_guns is gun 0", 1, {}, {}, 1, false, {-2 * F1, 0, F1}},
    {"a type without guns asked for gun 0 uses gun 0's point", 0, {}, {}, 0, false, {-2 * F1, 0, F1}},
    {"the arm pitched a quarter turn points its gun down", 0, {0x4000, 0, 0}, {}, -1, false, {-2 * F1, -F1, 0}},
    {"the arm's bank does not move a gun on its axis", 0, {0, 0x4000, 0}, {}, -1, false, {-2 * F1, 0, F1}},
    {"the robot turned a quarter to the right", 0, {}, {0, 0, 0x4000}, -1, false, {F1, 0, 2 * F1}},
    {"a gun on the body follows only the robot", 0, {0x4000, 0, 0}, {0, 0, 0x4000}, -1, true, {3 * F1, 0, 0}},
};
INSTANTIATE_TEST_SUITE_P(Guns, RobotGunPoint, testing::ValuesIn(gun_cases));

TEST_F(Robot, GunOfAnUnknownRobotTypeIsItsCentre)
{
	robot.id = static_cast<uint8_t>(MAX_ROBOT_TYPES);
	vms_vector p;
	calc_gun_point(p, robot, 0);
	EXPECT_EQ(p, robot.pos);
}

TEST_F(Robot, EachGunsJointsInEachStateAreItsArmWithThatStatesAngles)
{
	for (unsigned state = 0; state < N_ANIM_STATES; ++state)
	{
		SCOPED_TRACE(state);
		const fixang swing = static_cast<fixang>(state * 0x800);
		for (unsigned gun = 0; gun < 2; ++gun)
		{
			const jointpos *list = nullptr;
			ASSERT_EQ(robot_get_anim_state(list, 0, gun, state), 1) << "gun " << gun;
			EXPECT_EQ(list->jointnum, static_cast<int16_t>(gun + 1));
			EXPECT_EQ(list->angles, (vms_angvec{gun ? static_cast<fixang>(-swing) : swing, 0, 0}));
		}
		const jointpos *body = nullptr;
		EXPECT_EQ(robot_get_anim_state(body, 0, 2, state), 0) << "every moving sub-object carries a gun";
	}
}

TEST_F(Robot, AnimStateOutsideTheTablesHasNoJoints)
{
	const struct
	{
		unsigned type, gun, state;
	} cases[] = {{static_cast<unsigned>(MAX_ROBOT_TYPES), 0, 0}, {0, static_cast<unsigned>(MAX_GUNS + 1), 0}, {0, 0, static_cast<unsigned>(N_ANIM_STATES)}};
	for (const auto &c : cases)
	{
		const jointpos *list = nullptr;
		EXPECT_EQ(robot_get_anim_state(list, c.type, c.gun, c.state), 0) << c.type << " " << c.gun << " " << c.state;
		EXPECT_EQ(list, Robot_joints.data());
	}
}

} // namespace
