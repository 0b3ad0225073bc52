// Stations on the sample corridor under a fixed frame time: the energy
// centre's refill per second, and the robot maker's production after its
// trigger, by difficulty; (game 2) the goals of team games.
#include "sample-level.h"
#include "trigger.h"
#include "weapon.h"

#include <ostream>
#include <vector>

using namespace vks;
using namespace sample_level;

namespace
{

struct refill_case
{
	fix frame_time;
	fix max;       // what the ship can take
	fix per_frame; // what it gets
};

std::ostream &operator<<(std::ostream &os, const refill_case &c)
{
	return os << "frame " << c.frame_time << ", room for " << c.max;
}

const refill_case refill_cases[] = {
    {F1_0 / 8, 100 * F1_0, 25 * F1_0 / 8},
    {F1_0 / 10, 100 * F1_0, fixmul(F1_0 / 10, 25 * F1_0)},
    {F1_0 / 10, 2 * F1_0, 2 * F1_0}, // a ship with 98.0 of 100.0
    {F1_0 / 30, 100 * F1_0, fixmul(F1_0 / 30, 25 * F1_0)},
    {F1_0, 100 * F1_0, 25 * F1_0},
    {F1_0 / 10, 0, 0}, // full
};

class FuelCentreRefill : public sample_level_test, public testing::WithParamInterface<refill_case>
{
};

TEST_P(FuelCentreRefill, GivesTwentyFivePerSecondUpToWhatTheShipTakes)
{
	const auto &c = GetParam();
	FrameTime = c.frame_time;
	EXPECT_EQ(fuelcen_give_fuel(fuel_seg, c.max), c.per_frame);
	EXPECT_EQ(fuelcen_give_fuel(corridor_end_seg, c.max), 0) << "not an energy centre";
#if VK_GAME == 2
	EXPECT_EQ(repaircen_give_shields(fuel_seg, c.max), 0) << "not a repair centre";
	Segments.data()[corridor_end_seg].special = SEGMENT_IS_REPAIRCEN;
	EXPECT_EQ(repaircen_give_shields(corridor_end_seg, c.max), c.per_frame);
#endif // VK_GAME == 2
}

INSTANTIATE_TEST_SUITE_P(Frames, FuelCentreRefill, testing::ValuesIn(refill_cases));

TEST_F(sample_level_test, AShipFillsFromHalfInTwoSeconds)
{
	fix energy = 50 * F1_0;
	int frames = 0;
	for (; energy < Fuelcen_max_amount && frames < 1000; ++frames)
	{
		energy += fuelcen_give_fuel(fuel_seg, Fuelcen_max_amount - energy);
		step_frame();
	}
	EXPECT_EQ(energy, Fuelcen_max_amount);
	EXPECT_EQ(frames, 16) << "3.125 per frame of 1/8";
}

// Robots the sample maker has made.
std::vector<object *> made_robots()
{
	std::vector<object *> v;
	const int8_t creator = static_cast<int8_t>(MATCEN_CREATOR_FLAG | RobotCenters[0].fuelcen_num);
	for (unsigned i = 0; i < Objects.get_count(); ++i)
		if (Objects.data()[i].type == OBJ_ROBOT && Objects.data()[i].matcen_creator == creator)
			v.push_back(&Objects.data()[i]);
	return v;
}

FuelCenter &maker()
{
	return Station[RobotCenters[0].fuelcen_num];
}

void start_maker()
{
	trigger_matcen(maker_seg);
}

// One frame; robots made so far fly out of the maker's segment.
void frame()
{
	fuelcen_update_all();
	for (object *r : made_robots())
		if (r->segnum == maker_seg)
			obj_relink(static_cast<objnum_t>(r - Objects.data()), corridor_end_seg);
	GameTime64 += FrameTime;
}

struct difficulty_case
{
	int difficulty;
	int robots;       // capacity
	fix disable_time; // how long the maker runs
	int lives_after_trigger;
};

std::ostream &operator<<(std::ostream &os, const difficulty_case &c)
{
	return os << "difficulty " << c.difficulty;
}

const difficulty_case difficulty_cases[] = {
    {0, 3, 30 * F1_0, 2},
    {2, 5, 26 * F1_0, 2},
#if VK_GAME == 2
    {4, 7, 22 * F1_0, 3}, // the hardest level never uses up its lives
#else
    {4, 7, 22 * F1_0, 2},
#endif // VK_GAME == 2
};

class RobotMaker : public sample_level_test, public testing::WithParamInterface<difficulty_case>
{
};

TEST_P(RobotMaker, TriggeredItRunsForItsTimeAndBuildsItsCapacity)
{
	const auto &c = GetParam();
	Difficulty_level = c.difficulty;
	start_maker();
	EXPECT_EQ(maker().Enabled, 1);
	EXPECT_EQ(maker().Lives, c.lives_after_trigger);
	EXPECT_EQ(maker().Capacity, c.robots * F1_0);
	EXPECT_EQ(maker().Disable_time, c.disable_time);
	// The first robot's flash starts in the first frame, and the robot
	// appears once half the clip's play time has passed.
	frame();
	EXPECT_EQ(maker().Flag, 1) << "materialising";
	int frames = 1;
	while (made_robots().empty() && frames < 100)
	{
		frame();
		++frames;
	}
	EXPECT_EQ(frames, 6) << "more than 0.5 s of the 1.0 s clip, in frames of 1/8, after the flash's frame";
	ASSERT_EQ(made_robots().size(), 1u);
	const object &robot = *made_robots()[0];
	EXPECT_LE(robot.id, 1) << "a type the maker allows";
	EXPECT_EQ(robot.control_type, CT_AI);
	// It switches itself off after its time, having used one capacity unit
	// per robot and never more than it held.
	while (maker().Enabled && frames < 1000)
	{
		frame();
		++frames;
	}
	EXPECT_EQ(frames, (c.disable_time + FrameTime - 1) / FrameTime);
	const int made = static_cast<int>(made_robots().size());
	EXPECT_GE(made, 3);
	EXPECT_LE(made, c.robots);
	EXPECT_EQ(maker().Capacity, (c.robots - made) * F1_0);
	for (int i = 0; i < 100; ++i)
		frame();
	EXPECT_EQ(static_cast<int>(made_robots().size()), made) << "nothing after it switched off";
}

INSTANTIATE_TEST_SUITE_P(Difficulties, RobotMaker, testing::ValuesIn(difficulty_cases));

TEST_F(sample_level_test, ATriggerOnARunningMakerDoesNotUseALife)
{
	start_maker();
	start_maker();
	EXPECT_EQ(maker().Lives, 2);
	maker().Enabled = 0;
	start_maker();
	start_maker();
	maker().Enabled = 0;
	start_maker();
	EXPECT_EQ(maker().Lives, 0);
	maker().Enabled = 0;
	start_maker();
	EXPECT_EQ(maker().Enabled, 0) << "no lives left";
}

TEST_F(sample_level_test, APlayerInTheMakerDelaysTheRobot)
{
	start_maker();
	obj_relink(0, maker_seg);
	fuelcen_update_all();
	EXPECT_EQ(maker().Flag, 0) << "no flash while the player is in the way";
	EXPECT_LE(maker().Timer, 3 * F1_0) << "waits half its time";
	EXPECT_TRUE(made_robots().empty());
}

TEST_F(sample_level_test, FrozenRobotsStopTheMaker)
{
	start_maker();
	Game_suspended = SUSP_ROBOTS;
	const fix disable = maker().Disable_time;
	fuelcen_update_all();
	EXPECT_EQ(maker().Disable_time, disable);
	EXPECT_EQ(maker().Flag, 0);
}

TEST_F(sample_level_test, DisablingStopsEveryMaker)
{
	start_maker();
	disable_matcens();
	EXPECT_EQ(maker().Enabled, 0);
	EXPECT_EQ(maker().Disable_time, 0);
	for (int i = 0; i < 20; ++i)
		frame();
	EXPECT_TRUE(made_robots().empty());
}

#if VK_GAME == 2
struct goal_case
{
	const char *what;
	uint8_t special;
	bool dead;
	bool flag_scores; // capture the flag
	bool orbs_score;  // hoard
};

std::ostream &operator<<(std::ostream &os, const goal_case &c)
{
	return os << c.what;
}

// With no network game every player is on team 0, whose goal is the blue one.
const goal_case goal_cases[] = {
    {"own team's goal", SEGMENT_IS_GOAL_BLUE, false, true, true},
    {"the other team's goal", SEGMENT_IS_GOAL_RED, false, false, true},
    {"not a goal", SEGMENT_IS_FUELCEN, false, false, false},
    {"own goal while dead", SEGMENT_IS_GOAL_BLUE, true, true, false},
};

class Goal : public sample_level_test, public testing::WithParamInterface<goal_case>
{
};

TEST_P(Goal, ACarriedFlagScoresAtItsTeamsGoal)
{
	const auto &c = GetParam();
	Segments.data()[corridor_end_seg].special = c.special;
	Player_dead_state = c.dead;
	auto &info = ConsoleObject->ctype.player_info;
	info.powerup_flags = PLAYER_FLAGS_HAS_TEAM_FLAG;
	fuelcen_check_for_goal(corridor_end_seg);
	EXPECT_EQ(!(info.powerup_flags & PLAYER_FLAGS_HAS_TEAM_FLAG), c.flag_scores);
}

TEST_P(Goal, CarriedOrbsScoreAtAnyGoalWhileAlive)
{
	const auto &c = GetParam();
	Segments.data()[corridor_end_seg].special = c.special;
	Player_dead_state = c.dead;
	auto &info = ConsoleObject->ctype.player_info;
	info.powerup_flags = PLAYER_FLAGS_HAS_TEAM_FLAG;
	info.secondary_ammo[PROXIMITY_INDEX] = 3;
	fuelcen_check_for_hoard_goal(corridor_end_seg);
	EXPECT_EQ(info.secondary_ammo[PROXIMITY_INDEX], c.orbs_score ? 0 : 3);
	EXPECT_EQ(!(info.powerup_flags & PLAYER_FLAGS_HAS_TEAM_FLAG), c.orbs_score);
}

INSTANTIATE_TEST_SUITE_P(Segments, Goal, testing::ValuesIn(goal_cases));
#endif // VK_GAME == 2

} // namespace
