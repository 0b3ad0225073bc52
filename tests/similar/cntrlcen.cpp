// The sample corridor's reactor: its shields per level, its firing pace,
// and the countdown its destruction starts, by difficulty, under a fixed
// frame time.
#include "mission.h"
#include "robot.h"
#include "sample-level.h"

#include <memory>
#include <ostream>

using namespace vks;
using namespace sample_level;

namespace
{

// Returns the first object of the reactor type and throws when there is none. Since it searches by
// type, a test that turns the reactor into a ghost must take the reference beforehand.
object &reactor_object()
{
	for (unsigned i = 0; i < Objects.get_count(); ++i)
		if (Objects.data()[i].type == OBJ_CNTRLCEN)
			return Objects.data()[i];
	throw std::logic_error("the sample has no reactor");
}

// Puts the sample corridor and the reactor tables into a known state but leaves
// init_controlcen_for_level to each test, because level, strength and difficulty have to be set
// before it runs.
class Reactor : public sample_level_test
{
      protected:
	void SetUp() override
	{
		// The base class builds the level first; the lines after it replace parts of what it set
		// up.
		sample_level_test::SetUp();
		// One gun pointing back along the corridor, towards the ship.
		Reactors[0] = {};
		Reactors[0].n_guns = 1;
		Reactors[0].gun_dirs[0] = {0, 0, -F1_0};
		Num_reactors = 1;
		// The silence after a death counts from this test's first frame,
		// not from what an earlier test's dead player left.
		controlcen_death_silence = 0;
		// With the table cleared no robot type is a boss, so the level keeps its reactor unless a
		// test sets boss_flag.
		Robot_info = {};
#if VK_GAME == 2
		// -1 asks for shields computed from the level number, and 30 is the base of the countdown
		// rows that do not name another.
		Reactor_strength = -1;
		Base_control_center_explosion_time = 30;
#endif // VK_GAME == 2
		// Without a mission the game-1 countdown times stay out of play in game 2 until a test
		// installs such a mission.
		Current_mission.reset();
	}
};

struct shields_case
{
	int level;
	int strength; // from the level header, -1: computed (game 2)
	fix shields;
};

std::ostream &operator<<(std::ostream &os, const shields_case &c)
{
	return os << "level " << c.level << ", strength " << c.strength;
}

// Levels 1 and 3 fit 200 plus 50 a level: 250 and 350. A negative level follows another rule,
// which differs between the games. A strength from the header replaces the sum, so level 3 with
// strength 500 has 500 and not 350.
const shields_case shields_cases[] = {
    {1, -1, 250 * F1_0},
    {3, -1, 350 * F1_0},
#if VK_GAME == 2
    {-1, -1, 350 * F1_0},
    {3, 500, 500 * F1_0},
#else
    {-1, -1, 300 * F1_0},
#endif // VK_GAME == 2
};

class ReactorShields : public Reactor, public testing::WithParamInterface<shields_case>
{
};

TEST_P(ReactorShields, FollowTheLevel)
{
	const auto &c = GetParam();
	// Level and strength are inputs of the initialisation below and have no effect on the shields
	// if set after it.
	Current_level_num = c.level;
#if VK_GAME == 2
	Reactor_strength = c.strength;
#endif // VK_GAME == 2
	init_controlcen_for_level();
	EXPECT_EQ(Control_center_present, 1);
	EXPECT_EQ(reactor_object().shields, c.shields);
}

INSTANTIATE_TEST_SUITE_P(Levels, ReactorShields, testing::ValuesIn(shields_cases));

TEST_F(Reactor, ALevelWithABossHasNoReactor)
{
	// Whatever robot type the level's robot became on loading (the table in
	// force may have fewer types than the level names) is a boss.
	for (unsigned i = 0; i < Objects.get_count(); ++i)
		if (Objects.data()[i].type == OBJ_ROBOT)
			Robot_info[Objects.data()[i].id].boss_flag = 1;
	// Taken before the initialisation, which changes the type that reactor_object searches for.
	// The object keeps its slot as an invisible ghost, so the reference stays good.
	object &r = reactor_object();
	init_controlcen_for_level();
	EXPECT_EQ(Control_center_present, 0);
	EXPECT_EQ(r.type, OBJ_GHOST);
	EXPECT_EQ(r.render_type, RT_NONE);
}

TEST_F(Reactor, GunsTurnWithTheReactor)
{
	Reactors[0].gun_points[0] = {F1_0, 2 * F1_0, 3 * F1_0};
	object &r = reactor_object();
	// The rows are the right, up and forward vectors. The gun point 1, 2, 3 becomes 1 * (0, 0, -1)
	// + 2 * (0, 1, 0) + 3 * (1, 0, 0) = (3, 2, -1), added to the position. The direction has no
	// position added: -1 times forward is (-1, 0, 0).
	r.orient = {{0, 0, -F1_0}, {0, F1_0, 0}, {F1_0, 0, 0}}; // turned a quarter about up
	calc_controlcen_gun_point(r);
	const vms_vector expected_pos{r.pos.x + 3 * F1_0, r.pos.y + 2 * F1_0, r.pos.z - F1_0};
	EXPECT_EQ(r.ctype.reactor_info.gun_pos[0], expected_pos);
	const vms_vector expected_dir{-F1_0, 0, 0};
	EXPECT_EQ(r.ctype.reactor_info.gun_dir[0], expected_dir);
}

struct pace_case
{
	int difficulty;
	int mode;
	fix wait;
};

std::ostream &operator<<(std::ostream &os, const pace_case &c)
{
	return os << "difficulty " << c.difficulty << ", game mode " << c.mode;
}

// From difficulty 2 to 4 the wait falls by a quarter of a second per level, 3/4 to 1/4. That line
// would give 5/4 at difficulty 0, but the row has half a second more. A network game doubles the
// wait, 7/4 to 7/2.
const pace_case pace_cases[] = {
    {0, 0, F1_0 * 7 / 4},
    {0, GM_NETWORK, F1_0 * 7 / 2},
    {2, 0, F1_0 * 3 / 4},
    {4, 0, F1_0 / 4},
};

class ReactorPace : public Reactor, public testing::WithParamInterface<pace_case>
{
};

TEST_P(ReactorPace, AHitReactorFiresAndWaitsByDifficulty)
{
	const auto &c = GetParam();
	Difficulty_level = c.difficulty;
	Game_mode = c.mode;
	init_controlcen_for_level();
	object &r = reactor_object();
	// The hit wakes the reactor, the visibility check counts as just made, and a negative timer
	// means a volley is due. The first frame therefore fires and sets the wait, and the second
	// only takes FrameTime off it.
	Control_center_been_hit = 1;
	Last_time_cc_vis_check = GameTime64;
	Control_center_next_fire_time = -1;
	do_controlcen_frame(r);
	EXPECT_EQ(Control_center_next_fire_time, c.wait);
	do_controlcen_frame(r);
	EXPECT_EQ(Control_center_next_fire_time, c.wait - FrameTime) << "counts down until the next volley";
}

INSTANTIATE_TEST_SUITE_P(Difficulties, ReactorPace, testing::ValuesIn(pace_cases));

TEST_F(Reactor, APlayerOutOfRangeIsForgotten)
{
	init_controlcen_for_level();
	object &r = reactor_object();
	Control_center_been_hit = 1;
	Last_time_cc_vis_check = GameTime64;
	Control_center_next_fire_time = -1;
	// The ship is moved 301 units away along the corridor. A volley would have replaced the -1 in
	// the timer with a positive wait.
	ConsoleObject->pos.z = r.pos.z - 301 * F1_0;
	do_controlcen_frame(r);
	EXPECT_EQ(Control_center_been_hit, 0);
	EXPECT_EQ(Control_center_next_fire_time, -1) << "no volley";
}

TEST_F(Reactor, StopsFiringTwoSecondsAfterThePlayerDied)
{
	init_controlcen_for_level();
	object &r = reactor_object();
	Control_center_been_hit = 1;
	Player_dead_state = 1;
	FrameTime = F1_0 / 2;
	int volleys = 0;
	for (int i = 0; i < 20; ++i)
	{
		// Renewed on every pass, so each frame is due to fire and only the silence after the death
		// can stop it. A positive timer afterwards counts as a volley. With frames of half a
		// second the fifth pass reaches 2.5 seconds and stays quiet.
		Last_time_cc_vis_check = GameTime64;
		Control_center_next_fire_time = -1;
		do_controlcen_frame(r);
		volleys += Control_center_next_fire_time > 0;
		step_frame();
	}
	EXPECT_EQ(volleys, 4) << "silence of 0.5, 1.0, 1.5 and 2.0";
}

struct countdown_case
{
	const char *what;
	int difficulty;
	int base;         // from the level header (game 2)
	bool vn1_mission; // game 2 playing a game-1 mission
	int seconds;
};

std::ostream &operator<<(std::ostream &os, const countdown_case &c)
{
	return os << c.what;
}

// Bases 40 and 25 fit base + base * (4 - difficulty) / 2 in whole seconds: 40 + 60 = 100, and 25 +
// 12 = 37. Base 30 does not: difficulty 2 gives 45, where the sum would be 60. The game-1 times
// are 50 less 5 per difficulty level and ignore the base.
const countdown_case countdown_cases[] = {
#if VK_GAME == 2
    {"difficulty 0", 0, 30, false, 90},
    {"difficulty 2", 2, 30, false, 45},
    {"difficulty 4", 4, 30, false, 30},
    {"difficulty 2, game-1 mission", 2, 30, true, 40},
    {"difficulty 0, game-1 mission", 0, 30, true, 50},
    {"base 40, difficulty 1", 1, 40, false, 100},
    {"base 40, difficulty 4", 4, 40, false, 40},
    {"base 25, difficulty 3", 3, 25, false, 37},
#else
    {"difficulty 0", 0, 30, true, 50},
    {"difficulty 1", 1, 30, true, 45},
    {"difficulty 2", 2, 30, true, 40},
    {"difficulty 3", 3, 30, true, 35},
    {"difficulty 4", 4, 30, true, 30},
#endif // VK_GAME == 2
};

class Countdown : public Reactor, public testing::WithParamInterface<countdown_case>
{
};

TEST_P(Countdown, StartsWhenTheReactorDiesAndRunsToTheFlash)
{
	const auto &c = GetParam();
	Difficulty_level = c.difficulty;
#if VK_GAME == 2
	Base_control_center_explosion_time = c.base;
	if (c.vn1_mission)
	{
		// Only the version matters here: it makes game 2 use the game-1 times.
		mle m;
		m.vornask_version = Mission_path::vornask_version_type::vornask1;
		Current_mission = std::make_unique<Mission>(m);
	}
#endif // VK_GAME == 2
	init_controlcen_for_level();
	object &r = reactor_object();
	do_controlcen_destroyed_stuff(&r);
	EXPECT_EQ(Control_center_destroyed, 1);
	// The difference of the two pointers is the reactor's index in the object table.
	EXPECT_EQ(Dead_controlcen_object_num, &r - Objects.data());
	EXPECT_EQ(Total_countdown_time, c.seconds);
	EXPECT_EQ(Countdown_timer, c.seconds * F1_0);
	// Frames of 1/8: the whole seconds shown count down, and once the
	// time is out the screen flashes until the player dies in it.
	int frames = 0;
	int seconds_after_one_second = -1;
	int flash_at_minus_two = -1;
	// The limit on frames ends the test if the timer ever stops falling.
	while (Countdown_timer > -5 * F1_0 && frames < 10000)
	{
		do_controlcen_dead_frame();
		step_frame();
		if (++frames == 8)
			seconds_after_one_second = Countdown_seconds_left;
		// Sampled once, in the first frame at or below -2 seconds: 2 * 16 = 32.
		if (flash_at_minus_two < 0 && Countdown_timer <= -2 * F1_0)
			flash_at_minus_two = PaletteRedAdd;
	}
	EXPECT_EQ(seconds_after_one_second, c.seconds - 1);
	// An eighth is exact in fixed point, so the count has no rounding: 90 seconds and 5 more take
	// 95 * 8 = 760 frames.
	EXPECT_EQ(frames, (c.seconds + 5) * 8);
	EXPECT_EQ(flash_at_minus_two, 32) << "the flash grows by 16 a second";
	EXPECT_EQ(PaletteRedAdd, 0) << "past 64 the flash ends in the explosion";
	Current_mission.reset();
}

INSTANTIATE_TEST_SUITE_P(Difficulties, Countdown, testing::ValuesIn(countdown_cases));

TEST_F(Reactor, TheCountdownWaitsForTheEndOfLevelSequence)
{
	init_controlcen_for_level();
	// A null reactor still starts the countdown; only the object number stays at none.
	do_controlcen_destroyed_stuff(nullptr);
	Endlevel_sequence = 1;
	const fix t = Countdown_timer;
	do_controlcen_dead_frame();
	EXPECT_EQ(Countdown_timer, t);
	EXPECT_EQ(Dead_controlcen_object_num, object_none) << "no reactor object given";
}

// While the countdown runs, small fireballs burn on the dead reactor; a
// reactor whose model has no dead form went with its explosion, and
// nothing burns where it stood.
TEST_F(Reactor, FireballsBurnOnWhatIsLeftOfTheReactor)
{
	for (const bool gone : {false, true})
	{
		// gtest has run SetUp once already; running it again gives each pass a fresh level with
		// its reactor in place.
		SetUp();
		init_controlcen_for_level();
		object &r = reactor_object();
		do_controlcen_destroyed_stuff(&r);
		if (gone)
			obj_delete(vmobjptridx(&r - Objects.data()));
		unsigned fireballs = 0;
		// At 1/8 second a frame this is 10 seconds, well inside the shortest countdown of 30, so
		// the final explosion does not interfere.
		for (int frame = 0; frame < 80; ++frame)
		{
			do_controlcen_dead_frame();
			step_frame();
		}
		for (unsigned i = 0; i < Objects.get_count(); ++i)
			fireballs += Objects.data()[i].type == OBJ_FIREBALL;
		EXPECT_EQ(fireballs == 0, gone) << (gone ? "the reactor gone" : "the reactor standing");
	}
}

TEST_F(Reactor, TheSampleReactorTriggersAreTheForceField)
{
	// Stops the test if the count is wrong, before the first link is read.
	ASSERT_EQ(ControlCenterTriggers.num_links, 2);
	EXPECT_EQ(ControlCenterTriggers.seg[0], reactor_seg);
	EXPECT_EQ(ControlCenterTriggers.side[0], WBACK);
}

#if VK_GAME == 2
TEST_F(Reactor, ADestroyedReactorInAGameWithNetworkRobotsIsDestroyedOnce)
{
	Game_mode = GM_NETWORK | GM_MULTI_ROBOTS;
	do_controlcen_destroyed_stuff(nullptr);
	// A value unlike the full time, so a second start would show by overwriting it.
	Countdown_timer = 10 * F1_0;
	do_controlcen_destroyed_stuff(nullptr);
	EXPECT_EQ(Countdown_timer, 10 * F1_0);
}

TEST_F(Reactor, ExtendingTheCountdown)
{
	Difficulty_level = 2;
	Countdown_timer = 0;
	special_reactor_stuff();
	EXPECT_EQ(Countdown_timer, 0) << "nothing while the reactor stands";
	do_controlcen_destroyed_stuff(nullptr);
	// Replaces the full time so the sum starts from a known 10: 10 + 30 + 15 = 55 seconds. The
	// total shown below is 2 more, 57.
	Countdown_timer = 10 * F1_0;
	special_reactor_stuff();
	EXPECT_EQ(Countdown_timer, (10 + 30 + 30 * 2 / 4) * F1_0);
	EXPECT_EQ(Total_countdown_time, 10 + 30 + 15 + 2);
}
#endif // VK_GAME == 2

} // namespace
