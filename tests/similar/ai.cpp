// Robot AI: noise and awareness, movement and turning, joint animation,
// visibility, firing and paths, in small mines of the generator.
#include "ai.h"
#include "cheats.h"
#include "frametime.h"
#include "game.h"
#include "gameseq.h"
#include "gametime.h"
#include "gen-level.h"
#include "maths.h"
#include "mine-fixture.h"
#include "object.h"
#include "player.h"
#include "robot-fixture.h"
#include "robot.h"
#include "weapon.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace vks;
using mine_fixture::at;

namespace
{

// The tests here build a small mine, place the ship and one or more robots in it, and call the
// AI's functions directly instead of running the whole game loop. The fixture puts the shared
// global state (tables, clock, difficulty, random seed, noise list) into a known condition first,
// because nearly every result depends on it. A test then sets the robot's awareness, timers or
// path by hand, runs one or more AI calls, and reads the outcome from the robot's AI data, the
// path pool or the object table. Where a test needs time or movement to pass, it advances the
// clock or the position itself.
constexpr fix F1 = F1_0;
using robot_fixture::in_cube;

// The parameterised suites below derive from this class as well, so whatever SetUp establishes
// holds for their cases too. The standard scene is a row of eight cubes along z with the ship in
// cube 5, and robot type 0 and the laser set to plain round values that the expected numbers are
// worked out from.
class ai : public testing::Test
{
      protected:
	std::array<robot_info, MAX_ROBOT_TYPES> saved_robots;
	std::array<weapon_info, MAX_WEAPON_TYPES> saved_weapons;
	void SetUp() override
	{
		// The copies must be taken before the lines below overwrite rows of the two global tables,
		// since TearDown puts them back for whatever test runs next in the same program.
		saved_robots = Robot_info;
		saved_weapons = Weapon_info;
		robot_fixture::row_with_ship(mine_fixture::cube_row(8), 5);
		Game_mode = 0;
		Game_suspended = 0;
		Difficulty_level = 2;
		GameTime64 = 100 * F1;
		// A frame of 1/32 second is exact in fixed point, so frame counts turn into seconds
		// without rounding: 128 frames are four seconds.
		FrameTime = F1 / 32;
		d_tick_count = 0;
		Player_dead_state = 0;
		cheats = {};
		// A fixed seed makes the random draws repeat from run to run; tests that study the draws
		// seed again themselves.
		vkc::d_srand(1);
		robot_info &r = Robot_info[0];
		robot_fixture::plain_type(r);
		r.firing_wait2.fill(F1);
		weapon_info &w = Weapon_info[static_cast<unsigned>(weapon_id_type::LASER_ID)];
		w = {};
		w.render_type = 1;
		w.flash_vclip = w.robot_hit_vclip = w.wall_hit_vclip = w.weapon_vclip = -1;
		w.flash_sound = w.robot_hit_sound = w.wall_hit_sound = -1;
		w.fire_count = 1;
		w.children = weapon_id_type::unspecified;
		w.mass = F1;
		w.lifetime = 12 * F1;
		w.strength.fill(10 * F1);
		w.speed.fill(100 * F1);
		init_robots_for_level();
		init_ai_objects();
		// Tests compare this count with exact numbers, such as 64 for a full list or 1 after a
		// single shot, so it has to start from zero.
		Num_awareness_events = 0;
	}
	void TearDown() override
	{
		Robot_info = saved_robots;
		Weapon_info = saved_weapons;
		Num_awareness_events = 0;
		Game_mode = GM_GAME_OVER;
		FrameTime = 0;
	}
	// A robot of type 0 in cube k facing +z.
	static object &make_robot(int k, ai_behavior b = ai_behavior::AIB_NORMAL)
	{
		// Type 0 is the row of Robot_info that SetUp fills in. Tests that need another type, or a
		// place that is not on the row, call robot_fixture::make_robot themselves.
		object &o = robot_fixture::make_robot(0, k, b);
		o.mtype.phys_info.mass = 4 * F1;
		return o;
	}
	// The object number comes from the distance to the start of Objects, so the reference must be
	// to an element of that table; a local object, like the noises built in some tests, has no
	// number.
	static vmobjptridx_t handle(object &o) { return vmobjptridx(static_cast<objnum_t>(&o - Objects.data())); }
	// Counts the weapon objects that name the robot as their parent. A dropped mine is a weapon
	// too and counts as a shot.
	static unsigned shots_of(const object &robot)
	{
		unsigned n = 0;
		const objnum_t rn = static_cast<objnum_t>(&robot - Objects.data());
		for (unsigned i = 0; i < Objects.get_count(); ++i)
		{
			const object &o = Objects.data()[i];
			if (o.type == OBJ_WEAPON && o.ctype.laser_info.parent_num == rn)
				++n;
		}
		return n;
	}
};

// Sixty-four noises in cube 0 fill the list. The next one is made in cube 7, right beside the far
// robot and out of the others' reach, so if it had been stored that robot would have heard it. The
// near robot shows that the stored noises still work: it gets their type and three seconds of
// awareness, and do_ai_frame_all leaves the list empty.
TEST_F(ai, SixtyFifthNoiseOfAFrameIsDropped)
{
	object &near = make_robot(0);
	object &far = make_robot(7);
	// The noise is a local object outside the object table; the cube in its segnum is where the
	// sound comes from.
	object noise{};
	noise.type = OBJ_WEAPON;
	noise.segnum = 0;
	for (int i = 0; i < 64; ++i)
		create_awareness_event(noise, player_awareness_type_t::PA_NEARBY_ROBOT_FIRED);
	EXPECT_EQ(Num_awareness_events, 64u);
	noise.segnum = 7;
	create_awareness_event(noise, player_awareness_type_t::PA_WEAPON_ROBOT_COLLISION);
	EXPECT_EQ(Num_awareness_events, 64u);
	do_ai_frame_all();
	EXPECT_EQ(Num_awareness_events, 0u);
	EXPECT_EQ(near.ctype.ai_info.ail.player_awareness_type, player_awareness_type_t::PA_NEARBY_ROBOT_FIRED);
	EXPECT_EQ(near.ctype.ai_info.ail.player_awareness_time, 3 * F1);
	EXPECT_EQ(far.ctype.ai_info.ail.player_awareness_type, player_awareness_type_t::PA_NONE);
}

// A noise in cube 0 reaches robots up to three cubes away; a hit on a
// robot is that strong only in its own cube.
struct spread_case
{
	// The noise is made with this type in cube 0, the robot waits in the given cube, and heard is
	// the awareness it must end up with, PA_NONE if the noise does not reach it.
	player_awareness_type_t type;
	int cube;
	player_awareness_type_t heard;
	friend std::ostream &operator<<(std::ostream &os, const spread_case &c) { return os << "type " << int(c.type) << " cube " << c.cube; }
};

class noise_spread : public ai, public testing::WithParamInterface<spread_case>
{
};

TEST_P(noise_spread, ReachesThreeCubes)
{
	const auto &c = GetParam();
	object &r = make_robot(c.cube);
	object noise{};
	noise.type = OBJ_PLAYER;
	noise.segnum = 0;
	create_awareness_event(noise, c.type);
	do_ai_frame_all();
	EXPECT_EQ(r.ctype.ai_info.ail.player_awareness_type, c.heard);
}

// Cubes 3 and 4 lie on either side of the limit of the reach. Cubes 0 and 1 do the same for the
// strength of a hit on a robot, which arrives one cube away as the weaker PA_PLAYER_COLLISION.
INSTANTIATE_TEST_SUITE_P(ai, noise_spread,
                         testing::Values(spread_case{player_awareness_type_t::PA_WEAPON_WALL_COLLISION, 3, player_awareness_type_t::PA_WEAPON_WALL_COLLISION},
                                         spread_case{player_awareness_type_t::PA_WEAPON_WALL_COLLISION, 4, player_awareness_type_t::PA_NONE},
                                         spread_case{player_awareness_type_t::PA_WEAPON_ROBOT_COLLISION, 0, player_awareness_type_t::PA_WEAPON_ROBOT_COLLISION},
                                         spread_case{player_awareness_type_t::PA_WEAPON_ROBOT_COLLISION, 1, player_awareness_type_t::PA_PLAYER_COLLISION},
                                         spread_case{player_awareness_type_t::PA_WEAPON_ROBOT_COLLISION, 3, player_awareness_type_t::PA_PLAYER_COLLISION},
                                         spread_case{player_awareness_type_t::PA_WEAPON_ROBOT_COLLISION, 4, player_awareness_type_t::PA_NONE}));

// The robot shares the noise's cube, so it certainly hears it. The weaker noise would bring three
// seconds with it, as in the test of the full list, so both fields are checked: taking over either
// the type or the time alone would show.
TEST_F(ai, StrongerAwarenessKeepsItsLevelAndCountdown)
{
	object &r = make_robot(1);
	ai_local &ail = r.ctype.ai_info.ail;
	ail.player_awareness_type = player_awareness_type_t::PA_WEAPON_ROBOT_COLLISION;
	ail.player_awareness_time = F1 / 2;
	object noise{};
	noise.segnum = 1;
	create_awareness_event(noise, player_awareness_type_t::PA_NEARBY_ROBOT_FIRED);
	do_ai_frame_all();
	EXPECT_EQ(ail.player_awareness_type, player_awareness_type_t::PA_WEAPON_ROBOT_COLLISION);
	EXPECT_EQ(ail.player_awareness_time, F1 / 2);
}

TEST_F(ai, AgitationNeverPassesOneHundredAndStartsAtZero)
{
	object noise{};
	noise.segnum = 0;
	for (int i = 0; i < 5000; ++i)
	{
		create_awareness_event(noise, player_awareness_type_t::PA_WEAPON_ROBOT_COLLISION);
		// The list is emptied by hand because it holds 64 entries; left to fill, it would turn
		// away the calls after the 64th, and the 5000 would not all be noises that are taken.
		Num_awareness_events = 0;
	}
	EXPECT_EQ(Overall_agitation, 100);
	init_robots_for_level();
	EXPECT_EQ(Overall_agitation, 0);
}

TEST_F(ai, InitialModesByBehaviour)
{
	struct mode_case
	{
		uint8_t behavior;
		ai_mode mode;
		uint8_t stored;
	};
	// The behaviours are given as raw numbers because the same number can lead to different modes
	// in the two games, as 130 and 132 do. Behaviour 0 is the one that is not kept: it is stored
	// as AIB_NORMAL.
	const mode_case cases[] = {
		{0, ai_mode::AIM_CHASE_OBJECT, static_cast<uint8_t>(ai_behavior::AIB_NORMAL)},
		{128, ai_mode::AIM_STILL, 128},
		{129, ai_mode::AIM_CHASE_OBJECT, 129},
#if VK_GAME == 1
		{130, ai_mode::AIM_HIDE, 130},
		{132, ai_mode::AIM_FOLLOW_PATH, 132},
#else
		{130, ai_mode::AIM_BEHIND, 130},
		{132, ai_mode::AIM_STILL, 132},
		{134, ai_mode::AIM_FOLLOW_PATH, 134},
#endif // VK_GAME == 1
		{131, ai_mode::AIM_RUN_FROM_OBJECT, 131},
		{133, ai_mode::AIM_STILL, 133},
	};
	for (const auto &c : cases)
	{
		object &r = make_robot(1, static_cast<ai_behavior>(c.behavior));
		EXPECT_EQ(r.ctype.ai_info.ail.mode, c.mode) << int(c.behavior);
		EXPECT_EQ(r.ctype.ai_info.behavior, c.stored) << int(c.behavior);
		EXPECT_EQ(r.ctype.ai_info.flags[AI_FLAG_STATE_GOAL], AI_STATE_SEARCH);
		EXPECT_EQ(r.ctype.ai_info.flags[AI_FLAG_STATE_NOW], AI_STATE_IDLE);
		EXPECT_EQ(r.ctype.ai_info.path_length, 0) << "no path yet";
	}
}

TEST_F(ai, SpeedAboveTheCapLosesAQuarterPerFrame)
{
	object &r = make_robot(1);
	r.mtype.phys_info.velocity = {0, 0, 100 * F1};
	move_towards_vector(r, {0, 0, F1}, 1);
	// 100 * 3/4 plus nothing: the cap is applied after the push.
	const fix after_one = r.mtype.phys_info.velocity.z;
	EXPECT_GT(after_one, 10 * F1);
	// The push is 64 times the frame time, 2.0 here, so 100.0 becomes 102.0 and losing a quarter
	// leaves 76.5. Cutting before pushing would give 77.0 instead. The margin of 2 is in raw
	// fixed-point units and covers rounding.
	EXPECT_NEAR(after_one, (100 * F1 + fixmul(F1, FrameTime * 64)) * 3 / 4, 2);
}

// The robot is pushed for 200 frames, a little over six seconds. At difficulty 2 the factor (2 +
// 5) / 4 is 1 in whole numbers, so the highest speed allowed is the cap plus one push of 2.0.
TEST_F(ai, ChasingRobotClosesInAtNoMoreThanItsCappedSpeed)
{
	object &r = make_robot(1);
	const fix cap = Robot_info[0].max_speed[Difficulty_level];
	fix fastest = 0;
	for (int frame = 0; frame < 200; ++frame)
	{
		move_towards_player(r, {0, 0, F1});
		fastest = std::max<fix>(fastest, vm_vec_mag_quick(r.mtype.phys_info.velocity));
	}
	// One frame's push at most above the cap before it is cut.
	EXPECT_LE(fastest, cap + fixmul(F1, FrameTime * 64) * ((Difficulty_level + 5) / 4));
	// A robot that never moved would also stay under the cap; this bound shows that it really
	// gathers speed.
	EXPECT_GT(fastest, cap * 3 / 4);
}

// The factor (Difficulty_level + 5) / 4 from the bound above is 1 at difficulty 2, which SetUp
// chooses, and 2 at difficulty 4: whole-number division makes the step a doubling. Facing,
// velocity and goal all point along +z, and the speed starts again at 1.0 for the second push, so
// the two gains can be compared.
TEST_F(ai, HarderRobotsAccelerateTwiceAsFast)
{
	object &r = make_robot(1);
	r.orient.fvec = {0, 0, F1};
	r.mtype.phys_info.velocity = {0, 0, F1};
	move_towards_vector(r, {0, 0, F1}, 0);
	const fix easy = r.mtype.phys_info.velocity.z - F1;
	Difficulty_level = 4;
	r.mtype.phys_info.velocity = {0, 0, F1};
	move_towards_vector(r, {0, 0, F1}, 0);
	EXPECT_EQ(r.mtype.phys_info.velocity.z - F1, 2 * easy);
}

// The robot starts facing +z. One call toward +x must turn it part of the way: x becomes positive,
// but z stays the larger, so the turn is under 45 degrees.
TEST_F(ai, TurningMovesTheForwardVectorTowardTheGoal)
{
	object &r = make_robot(1);
	ai_turn_towards_vector({F1, 0, 0}, r, F1);
	EXPECT_GT(r.orient.fvec.x, 0);
	EXPECT_GT(r.orient.fvec.z, r.orient.fvec.x);
	// Almost aligned: the new forward vector is the goal.
	ai_turn_towards_vector({0, 0, F1}, r, F1);
	ai_turn_towards_vector({0, 0, F1}, r, 0);
	EXPECT_NEAR(r.orient.fvec.z, F1, 64);
}

TEST_F(ai, JointAnglesHalfATurnApartTurnTheNegativeWay)
{
	const vms_angvec current{0, 0, 0};
	vms_angvec goal{}, delta{};
	// An angle fills 16 bits for a whole turn, so half a turn, 0x8000, reads as -32768 when
	// signed. That makes the shorter way round negative, and the step for p comes out as -4096 /
	// 16 = -256. The fourth argument scales the step: with 4, the next call gives 4096 * 4 / 16 =
	// 1024 for b.
	EXPECT_EQ(silly_animation_angle(0, vms_angvec{static_cast<fixang>(0x8000), 0, 0}, current, 1, goal, delta), 1);
	EXPECT_EQ(static_cast<int16_t>(delta.p), -4096 / 16);
	EXPECT_EQ(silly_animation_angle(1, vms_angvec{0, 0x1000, 0}, current, 4, goal, delta), 1);
	EXPECT_EQ(static_cast<int16_t>(delta.b), 4096 * 4 / 16);
	// The answer is 0 when the joint already stands at its goal. This call works on another axis,
	// so the goal and step for b that the call before stored are still there for the stepping
	// below.
	EXPECT_EQ(silly_animation_angle(2, current, current, 1, goal, delta), 0);
	// Stepping reaches the goal and stops there.
	vms_angvec cur{};
	// There are a hundred steps of an eighth of a second so that a joint that ran past its goal,
	// or swung around it, would not end on exactly 0x1000.
	for (int i = 0; i < 100; ++i)
		frame_animation_angle(1, F1 / 8, delta, goal, cur);
	EXPECT_EQ(cur.b, 0x1000);
}

struct sight_case
{
	const char *what;
	int robot_cube, player_cube;
	vms_vector facing;
	// 2 means that the line to the player is clear and he is within the field of view, 1 that the
	// line is clear but the robot looks elsewhere, and 0 that nothing connects the two.
	int seen;
	friend std::ostream &operator<<(std::ostream &os, const sight_case &c) { return os << c.what; }
};

class sight : public ai, public testing::WithParamInterface<sight_case>
{
};

TEST_P(sight, AlongTheRowThePlayerIsSeen)
{
	const auto &c = GetParam();
	object &r = make_robot(c.robot_cube);
	r.orient.fvec = c.facing;
	// The ship off the line of sight: game 1's ray would stop at it.
	ConsoleObject->pos = at(3, 3, 110);
	// The robot looks for the believed position, not for the ship itself. Cube 12 is past the end
	// of the eight-cube row, so for that case the point lies outside the mine and the line to it
	// cannot be clear.
	Believed_player_pos = in_cube(c.player_cube);
	vms_vector v;
	vm_vec_normalized_dir_quick(v, Believed_player_pos, r.pos);
	EXPECT_EQ(player_is_visible_from_object(r, r.pos, Robot_info[0].field_of_view[2], v), c.seen);
}

INSTANTIATE_TEST_SUITE_P(ai, sight,
                         testing::Values(sight_case{"ahead", 1, 5, {0, 0, F1}, 2},
                                         sight_case{"behind", 1, 5, {0, 0, -F1}, 1},
                                         sight_case{"outside the mine", 1, 12, {0, 0, F1}, 0}));

TEST_F(ai, RobotWithThePlayerInViewFiresAtItsRate)
{
	object &r = make_robot(3);
	ConsoleObject->pos = in_cube(6);
	// The position and the cube an object belongs to are stored separately, so moving the ship
	// takes this relink as well as the new pos.
	obj_relink(0, 6);
	r.ctype.ai_info.ail.player_awareness_type = player_awareness_type_t::PA_WEAPON_ROBOT_COLLISION;
	r.ctype.ai_info.ail.player_awareness_time = 100 * F1;
	// Four seconds at a firing wait of one second.
	for (int frame = 0; frame < 4 * 32; ++frame)
	{
		// The robot is put back before each frame: fully aware, at rest, in the centre of cube 3
		// and facing the ship. Without this it would chase and turn, and its shots would no longer
		// depend on the firing wait alone.
		r.ctype.ai_info.ail.player_awareness_time = 100 * F1;
		r.mtype.phys_info.velocity = {};
		r.pos = in_cube(3);
		r.orient = vms_matrix{{F1, 0, 0}, {0, F1, 0}, {0, 0, F1}};
		do_ai_frame(handle(r));
		// No game loop runs here, so the test moves the clock and the tick count on itself.
		GameTime64 += FrameTime;
		++d_tick_count;
	}
	// Four seconds at one shot a second make about four shots; one either way is allowed for where
	// the first and the last fall.
	const unsigned shots = shots_of(r);
	EXPECT_GE(shots, 3u);
	EXPECT_LE(shots, 5u);
}

// With three shots to a burst, the first two are each followed by an eighth of a second and the
// third by the full second. The third also sets the count back to 0, so the next burst starts
// anew.
TEST_F(ai, BurstFollowsTheRapidFireCount)
{
	object &r = make_robot(1);
	Robot_info[0].rapidfire_count.fill(3);
	ai_local &ail = r.ctype.ai_info.ail;
	const fix waits[] = {F1 / 8, F1 / 8, F1};
	for (fix w : waits)
	{
		set_next_fire_time(r, ail, Robot_info[0], 1);
		EXPECT_EQ(ail.next_fire, w);
	}
	EXPECT_EQ(ail.rapidfire_count, 0);
}

TEST_F(ai, RobotsDoNotFireWhileFiringIsSuspended)
{
	object &r = make_robot(1);
	cheats.robotfiringsuspended = 1;
	ai_fire_laser_at_player(handle(r), r.pos, 0, in_cube(5));
	EXPECT_EQ(shots_of(r), 0u);
	cheats.robotfiringsuspended = 0;
	ai_fire_laser_at_player(handle(r), r.pos, 0, in_cube(5));
	EXPECT_EQ(shots_of(r), 1u);
	// There were two calls but one noise: a shot that is really fired makes itself heard, and a
	// suppressed one does not. The second call also proves that the robot could have fired in the
	// first place.
	EXPECT_EQ(Num_awareness_events, 1u);
}

// A boss of the teleporting kinds that fires brings its next teleport
// nearer; other robots leave the boss's timer alone.
TEST_F(ai, AFiringBossTeleportsSooner)
{
#if VK_GAME == 2
	const fix sooner = 7 * F1 / 2; // half the teleport interval
	// The interval has to be set before firing, because game 2 takes half of it: 7.0 gives 3.5.
	Boss_teleport_interval = 7 * F1;
#else
	const fix sooner = 4 * F1;
#endif // VK_GAME == 2
	Boss_dying = 0;
	for (const auto &[boss_flag, shift] : std::vector<std::pair<int8_t, fix>>{{0, 0}, {1, sooner}, {2, sooner}})
	{
		Robot_info[0].boss_flag = boss_flag;
		// A new robot in each pass has an object number of its own, so shots_of does not count the
		// shots of the passes before.
		object &r = make_robot(1);
		Last_teleport_time = GameTime64;
		ai_fire_laser_at_player(handle(r), r.pos, 0, in_cube(5));
		EXPECT_EQ(shots_of(r), 1u) << int{boss_flag};
		// The timer runs from the last teleport, so putting that moment further back brings the
		// next one nearer. With the clock at 100.0 a firing boss leaves it at 96.5 in game 2 and
		// 96.0 in game 1; an ordinary robot leaves it at 100.0.
		EXPECT_EQ(Last_teleport_time, GameTime64 - shift) << int{boss_flag};
	}
	// No shot, no sooner teleport.
	Robot_info[0].boss_flag = 1;
	object &r = make_robot(1);
	cheats.robotfiringsuspended = 1;
	Last_teleport_time = GameTime64;
	ai_fire_laser_at_player(handle(r), r.pos, 0, in_cube(5));
	EXPECT_EQ(Last_teleport_time, GameTime64);
	cheats.robotfiringsuspended = 0;
}

// The count of 3 must cost exactly three calls of do_ai_frame, in which the fire timer stands
// still; the fourth call runs the timer again. In game 2 the robot goes on spinning meanwhile, and
// its thrust flag goes when the count reaches 0.
TEST_F(ai, StunnedRobotDoesNothingForItsSkipFrames)
{
	object &r = make_robot(1);
	r.ctype.ai_info.flags[AI_FLAG_SKIP_FRAMES] = 3;
	r.mtype.phys_info.flags |= PF_USES_THRUST;
	r.mtype.phys_info.rotthrust = {16 * F1, 0, 0};
	r.ctype.ai_info.ail.next_fire = F1;
	for (int frame = 1; frame <= 3; ++frame)
	{
		do_ai_frame(handle(r));
		EXPECT_EQ(r.ctype.ai_info.flags[AI_FLAG_SKIP_FRAMES], 3 - frame);
		// Its fire timer does not run while stunned.
		EXPECT_EQ(r.ctype.ai_info.ail.next_fire, F1);
#if VK_GAME == 2
		EXPECT_EQ((r.mtype.phys_info.flags & PF_USES_THRUST) != 0, frame < 3);
#endif // VK_GAME == 2
	}
#if VK_GAME == 2
	// The spin loses a sixteenth in each stunned frame: 16.0, 15.0, 14.0625, and about 13.18 after
	// the third. The divisions come out even in fixed point, so the comparison can be exact.
	EXPECT_EQ(r.mtype.phys_info.rotthrust.x, 16 * F1 * 15 / 16 * 15 / 16 * 15 / 16);
#endif // VK_GAME == 2
	do_ai_frame(handle(r));
	EXPECT_LT(r.ctype.ai_info.ail.next_fire, F1);
}

#if VK_GAME == 2
// The length passed in is 0, and the answer tells whether the roll is over. The clock is set one
// raw unit before and one after a quarter second from the start, so any other minimum length would
// fail one of the two checks.
TEST_F(ai, DeathRollOfNoDurationLastsAQuarterSecond)
{
	object &r = make_robot(1);
	int8_t sound = 0;
	const fix64 start = GameTime64;
	GameTime64 = start + F1 / 4 - 1;
	EXPECT_FALSE(do_robot_dying_frame(handle(r), start, 0, sound, 0, 0, 0));
	GameTime64 = start + F1 / 4 + 1;
	EXPECT_TRUE(do_robot_dying_frame(handle(r), start, 0, sound, 0, 0, 0));
	// A start far in the future counts as over.
	EXPECT_TRUE(do_robot_dying_frame(handle(r), GameTime64 + 3 * F1, F1, sound, 0, 0, 0));
}
#endif // VK_GAME == 2

// The direction of the robot's last shot.
vms_vector last_shot_direction(const object &robot)
{
	const objnum_t rn = static_cast<objnum_t>(&robot - Objects.data());
	// A robot without a shot gives the zero vector. Later matches overwrite earlier ones, so the
	// answer is the shot with the highest object number, which is the newest as long as new
	// objects take higher numbers.
	vms_vector d{};
	for (unsigned i = 0; i < Objects.get_count(); ++i)
	{
		const object &o = Objects.data()[i];
		if (o.type == OBJ_WEAPON && o.ctype.laser_info.parent_num == rn)
			d = o.orient.fvec;
	}
	return d;
}

TEST_F(ai, AimIsExactAtTheHardestLevelAndWithinTheErrorOtherwise)
{
	object &r = make_robot(1);
	const vms_vector target = in_cube(5);
	Difficulty_level = NDL - 1;
	ai_fire_laser_at_player(handle(r), r.pos, 0, target);
	EXPECT_NEAR(last_shot_direction(r).z, F1, 8);
	EXPECT_NEAR(last_shot_direction(r).x, 0, 8);
	Difficulty_level = 0;
#if VK_GAME == 1
	// Up to 4.0 off per component, 80.0 away.
	const fix off = fixdiv(4 * F1, 80 * F1);
#else
	// Up to four times the aim scale (8.0 for aim 0), 80.0 away.
	const fix off = fixdiv(32 * F1, 80 * F1);
#endif // VK_GAME == 1
	for (int i = 0; i < 20; ++i)
	{
		r.ctype.ai_info.ail.next_fire = 0;
		ai_fire_laser_at_player(handle(r), r.pos, 0, target);
		const vms_vector d = last_shot_direction(r);
		// The target lies straight along +z, so an error shows in x and y. The bound is 4 / 80 =
		// 0.05 in game 1 and 32 / 80 = 0.4 in game 2, and 64 raw units, about 0.001, are added for
		// rounding.
		EXPECT_LE(std::abs(d.x), off + 64);
		EXPECT_LE(std::abs(d.y), off + 64);
	}
}

// Whether each point of a path lies in a segment next to or the same as
// the one before.
bool connected(const point_seg *p, int n)
{
	for (int i = 1; i < n; ++i)
	{
		// Two points in one cube are a valid step, since a path may hold points beside the
		// centres. A path of no points or a single one passes without any check.
		if (p[i].segnum == p[i - 1].segnum)
			continue;
		const auto &ch = segment_at(p[i - 1].segnum).children;
		if (std::find(ch.begin(), ch.end(), p[i].segnum) == ch.end())
			return false;
	}
	return true;
}

// The path counts both ends, so cube 0 to cube 4 gives five points, each at its cube's centre. The
// answer 0 means success, and n starts at -1 so that a call that left it unwritten would be
// noticed.
TEST_F(ai, PathFollowsConnectedSidesAndFitsThePool)
{
	object &r = make_robot(0);
	int16_t n = -1;
	ASSERT_EQ(create_path_points(&r, 0, 4, Point_segs.data(), MAX_POINT_SEGS, n, -1, 0, 0, segment_none), 0);
	ASSERT_EQ(n, 5);
	EXPECT_TRUE(connected(Point_segs.data(), n));
	EXPECT_EQ(Point_segs[0].segnum, 0);
	EXPECT_EQ(Point_segs[4].segnum, 4);
	EXPECT_EQ(Point_segs[2].point, in_cube(2));
	// To itself: one point, the centre.
	ASSERT_EQ(create_path_points(&r, 3, 3, Point_segs.data(), MAX_POINT_SEGS, n, -1, 0, 0, segment_none), 0);
	EXPECT_EQ(n, 1);
	EXPECT_EQ(Point_segs[0].point, in_cube(3));
}

TEST_F(ai, PathThatDoesNotFitIsNotWritten)
{
	object &r = make_robot(0);
	// The call is told that it has room for three points, although the way from cube 0 to cube 6
	// needs seven. Index 3 is the first entry past that room; the mark placed there shows whether
	// anything was written beyond it.
	Point_segs[3].segnum = 0xabc;
	int16_t n = -1;
	EXPECT_EQ(create_path_points(&r, 0, 6, Point_segs.data(), 3, n, -1, 0, 0, segment_none), -1);
	EXPECT_EQ(n, 0);
	EXPECT_EQ(Point_segs[3].segnum, 0xabc);
}

TEST_F(ai, SafePathsInsertSidePoints)
{
	object &r = make_robot(0);
	int16_t n = -1;
	ASSERT_EQ(create_path_points(&r, 0, 3, Point_segs.data(), MAX_POINT_SEGS, n, -1, 0, 1, segment_none), 0);
	EXPECT_TRUE(connected(Point_segs.data(), n));
	EXPECT_EQ(Point_segs[n - 1].segnum, 3);
#if VK_GAME == 1
	// Four centres and the three pushed side points between them.
	ASSERT_EQ(n, 7);
	// Index 1 is the first inserted point, between the centres at 10.0 and 30.0. The side the two
	// cubes share lies at 20.0, and the point is pushed 10 / 16 = 0.625 beyond it.
	EXPECT_EQ(Point_segs[1].point.z, 20 * F1 + 10 * F1 / 16);
#else
	// A straight row: every inserted point is dropped again.
	EXPECT_EQ(n, 4);
#endif // VK_GAME == 1
}

// With segment_any there is no goal to find, so the depth of 1 ends the search one cube from the
// start. The robot in cube 3 has a neighbour on either side, and either is a right answer.
TEST_F(ai, DepthLimitEndsInTheLastNeighbourQueued)
{
	object &r = make_robot(3);
	int16_t n = -1;
	ASSERT_EQ(create_path_points(&r, 3, segment_any, Point_segs.data(), MAX_POINT_SEGS, n, 1, 0, 0, segment_none), 0);
	ASSERT_EQ(n, 2);
	EXPECT_EQ(Point_segs[0].segnum, 3);
	EXPECT_TRUE(Point_segs[1].segnum == 2 || Point_segs[1].segnum == 4);
}

// A path of depth 3 has four points, so a takes entries 0 to 3 of the pool and b takes 4 to 7. The
// new path of a, three points, goes to 8 to 10 and leaves its old ones unused. Collection moves
// the paths in use down in pool order: b to 0 and a to 4, seven entries in all. Each robot's
// hide_index has to follow its points, or it would read another robot's path.
TEST_F(ai, NSegmentPathsGrowThePoolAndCollectionCompactsIt)
{
	object &a = make_robot(0);
	object &b = make_robot(7);
	create_n_segment_path(a, 3, segment_none);
	create_n_segment_path(b, 3, segment_none);
	EXPECT_EQ(a.ctype.ai_info.ail.mode, ai_mode::AIM_FOLLOW_PATH);
	EXPECT_EQ(a.ctype.ai_info.path_length, 4);
	EXPECT_EQ(b.ctype.ai_info.hide_index, 4);
	EXPECT_EQ(Point_segs_free_ptr, 8u);
	// a's path becomes garbage.
	create_n_segment_path(a, 2, segment_none);
	EXPECT_EQ(Point_segs_free_ptr, 11u);
	ai_path_garbage_collect();
	EXPECT_EQ(Point_segs_free_ptr, 7u);
	EXPECT_EQ(b.ctype.ai_info.hide_index, 0);
	EXPECT_EQ(a.ctype.ai_info.hide_index, 4);
	EXPECT_TRUE(connected(Point_segs.data() + a.ctype.ai_info.hide_index, a.ctype.ai_info.path_length));
	ai_reset_all_paths();
	EXPECT_EQ(Point_segs_free_ptr, 0u);
	EXPECT_EQ(a.ctype.ai_info.hide_index, -1);
}

TEST_F(ai, FollowingAPathMovesAlongIt)
{
	object &r = make_robot(0);
	create_path_to_segment(r, 4, -1, 0);
	ASSERT_EQ(r.ctype.ai_info.path_length, 5);
	r.ctype.ai_info.ail.mode = ai_mode::AIM_FOLLOW_PATH;
	for (int frame = 0; frame < 10; ++frame)
	{
		ai_follow_path(handle(r), 0, nullptr);
		// The test carries the robot along by the velocity that ai_follow_path has set; without
		// this it would never get near enough to a point to go on to the next.
		vm_vec_scale_add2(r.pos, r.mtype.phys_info.velocity, FrameTime);
	}
	EXPECT_GT(r.mtype.phys_info.velocity.z, 0);
	EXPECT_GE(r.ctype.ai_info.cur_path_index, 1);
	EXPECT_LE(vm_vec_mag_quick(r.mtype.phys_info.velocity), Robot_info[0].max_speed[Difficulty_level] + 1);
}

// What a hit does to a robot, against the draw it is decided by.
TEST_F(ai, StillRobotHitByThePlayerReactsByTheDraw)
{
	Believed_player_seg = 5;
	const player_awareness_type_t hits[] = {player_awareness_type_t::PA_PLAYER_COLLISION, player_awareness_type_t::PA_WEAPON_ROBOT_COLLISION};
	[[maybe_unused]] unsigned chased = 0, wandered = 0;
	unsigned ignored = 0;
	for (unsigned seed = 1; seed <= 64; ++seed)
	{
		// Each seed gets a fresh scene. Clearing the objects removes the ship as well, so it is
		// placed again, and the path pool is emptied so that no points of the last round are left.
		init_objects();
		robot_fixture::place_ship(5, in_cube(5));
		ai_reset_all_paths();
		object &r = make_robot(1, ai_behavior::AIB_STILL);
		const ai_static &aip = r.ctype.ai_info;
		// The first number of the seed is read ahead, then the same seed is set again, so that the
		// hit below is decided by that very number and the test knows which reaction to expect.
		vkc::d_srand(seed);
		const int draw = vkc::d_rand();
		vkc::d_srand(seed);
		// Odd seeds use the weapon hit and even ones the collision with the player, so both kinds
		// meet many different draws.
		do_ai_robot_hit(handle(r), hits[seed & 1]);
#if VK_GAME == 1
		(void)draw;
		// Game 1 leaves a still robot alone.
		EXPECT_EQ(aip.behavior, static_cast<uint8_t>(ai_behavior::AIB_STILL));
		EXPECT_EQ(aip.ail.mode, ai_mode::AIM_STILL);
		EXPECT_EQ(aip.path_length, 0);
		++ignored;
#else
		// The draws run from 0 to 32767. Those below 4096 are one eighth of them, those from 4096
		// up to 0x3000 (12288) two eighths, and the remaining five eighths leave the robot as it
		// was.
		if (draw < 4096)
		{
			// One in eight: after the player, then back to its post.
			++chased;
			EXPECT_EQ(aip.behavior, static_cast<uint8_t>(ai_behavior::AIB_STATION)) << seed;
			EXPECT_EQ(aip.ail.mode, ai_mode::AIM_CHASE_OBJECT) << seed;
			EXPECT_EQ(aip.hide_segment, 1) << seed;
			ASSERT_GT(aip.path_length, 0) << seed;
			EXPECT_EQ(Point_segs[aip.hide_index + aip.path_length - 1].segnum, 5) << seed;
		}
		else if (draw < 0x3000)
		{
			// Two in eight: a short path of two to five cubes.
			++wandered;
			EXPECT_EQ(aip.behavior, static_cast<uint8_t>(ai_behavior::AIB_STILL)) << seed;
			EXPECT_EQ(aip.ail.mode, ai_mode::AIM_FOLLOW_PATH) << seed;
			EXPECT_GE(aip.path_length, 2) << seed;
			EXPECT_LE(aip.path_length, 6) << seed;
			EXPECT_TRUE(connected(Point_segs.data() + aip.hide_index, aip.path_length)) << seed;
		}
		else
		{
			++ignored;
			EXPECT_EQ(aip.behavior, static_cast<uint8_t>(ai_behavior::AIB_STILL)) << seed;
			EXPECT_EQ(aip.ail.mode, ai_mode::AIM_STILL) << seed;
			EXPECT_EQ(aip.path_length, 0) << seed;
		}
#endif // VK_GAME == 1
	}
#if VK_GAME == 2
	// The checks above stand inside branches, so a reaction that none of the 64 seeds led to would
	// pass unchecked; these counts rule that out.
	EXPECT_GT(chased, 0u);
	EXPECT_GT(wandered, 0u);
#endif // VK_GAME == 2
	EXPECT_GT(ignored, 0u);
}

// Robots that do not react to a hit, whatever the draw: other behaviours,
// other collisions, robots not run by the AI.
TEST_F(ai, OnlyStillRobotsHitByThePlayerReact)
{
	struct case_
	{
		ai_behavior behavior;
		player_awareness_type_t type;
		bool ai;
	};
	const case_ cases[] = {
	    {ai_behavior::AIB_NORMAL, player_awareness_type_t::PA_WEAPON_ROBOT_COLLISION, true},
	    {ai_behavior::AIB_STATION, player_awareness_type_t::PA_PLAYER_COLLISION, true},
	    {ai_behavior::AIB_RUN_FROM, player_awareness_type_t::PA_WEAPON_ROBOT_COLLISION, true},
	    {ai_behavior::AIB_STILL, player_awareness_type_t::PA_WEAPON_WALL_COLLISION, true},
	    {ai_behavior::AIB_STILL, player_awareness_type_t::PA_NEARBY_ROBOT_FIRED, true},
	    {ai_behavior::AIB_STILL, player_awareness_type_t::PA_WEAPON_ROBOT_COLLISION, false},
	};
	for (const case_ &c : cases)
		for (unsigned seed = 1; seed <= 16; ++seed)
		{
			init_objects();
			robot_fixture::place_ship(5, in_cube(5));
			ai_reset_all_paths();
			object &r = make_robot(1, c.behavior);
			if (!c.ai)
				r.control_type = CT_NONE;
			// This is a copy and not a reference: it must keep the state from before the hit to
			// compare with afterwards.
			const ai_static before = r.ctype.ai_info;
			vkc::d_srand(seed);
			do_ai_robot_hit(handle(r), c.type);
			const ai_static &aip = r.ctype.ai_info;
			EXPECT_EQ(aip.behavior, before.behavior) << int(c.behavior) << " " << int(c.type);
			EXPECT_EQ(aip.ail.mode, before.ail.mode) << int(c.behavior) << " " << int(c.type);
			EXPECT_EQ(aip.hide_index, before.hide_index) << int(c.behavior) << " " << int(c.type);
			EXPECT_EQ(aip.path_length, before.path_length) << int(c.behavior) << " " << int(c.type);
			// No path was planned at all, not even one that was then given up, since its points
			// would have stayed in the pool.
			EXPECT_EQ(Point_segs_free_ptr, 0u);
		}
}

#if VK_GAME == 1
// Game 1: a hit by the player or his shot only wakes a hiding robot.
TEST_F(ai, HitClearsTheFlagsOfAHidingRobot)
{
	struct case_
	{
		ai_behavior behavior;
		player_awareness_type_t type;
		bool cleared;
	};
	const case_ cases[] = {
	    {ai_behavior::AIB_HIDE, player_awareness_type_t::PA_PLAYER_COLLISION, true},
	    {ai_behavior::AIB_HIDE, player_awareness_type_t::PA_WEAPON_ROBOT_COLLISION, true},
	    {ai_behavior::AIB_HIDE, player_awareness_type_t::PA_WEAPON_WALL_COLLISION, false},
	    {ai_behavior::AIB_NORMAL, player_awareness_type_t::PA_WEAPON_ROBOT_COLLISION, false},
	};
	for (const case_ &c : cases)
	{
		object &r = make_robot(1, c.behavior);
		// The field is set to a value other than 0 first, so that clearing it can be seen.
		r.ctype.ai_info.flags[AI_FLAG_BITS] = 1;
		do_ai_robot_hit(handle(r), c.type);
		EXPECT_EQ(r.ctype.ai_info.flags[AI_FLAG_BITS], c.cleared ? 0 : 1) << int(c.behavior) << " " << int(c.type);
	}
}
#endif // VK_GAME == 1

// A block of 3 by 3 cubes in one layer; answers the segment of each cell,
// the centre one in [1][1].
std::array<std::array<segnum_t, 3>, 3> install_square()
{
	vkgen::cube_mine m;
	std::array<std::array<segnum_t, 3>, 3> at{};
	// The first index runs along x and the second along z. The centre cube has neighbours on four
	// sides, and the eight cubes around it form a ring, so there is always a way past it.
	for (int x = 0; x < 3; ++x)
		for (int z = 0; z < 3; ++z)
			at[x][z] = m.add(x, 0, z);
	vkgen::level_desc d;
	m.into(d);
	mine_fixture::install(d);
	return at;
}

// Reads the robot's points from the shared pool, path_length of them from hide_index on. An empty
// path enters nothing, so callers first check that there is a path.
bool path_enters(const ai_static &aip, segnum_t s)
{
	for (int i = 0; i < aip.path_length; ++i)
		if (Point_segs[aip.hide_index + i].segnum == s)
			return true;
	return false;
}

TEST_F(ai, FleeingRobotPlansAroundThePlayer)
{
	const auto sq = install_square();
	init_objects();
	const segnum_t player = sq[1][1];
	robot_fixture::place_ship(player, robot_fixture::centre_of(player));
	ai_reset_all_paths();
	object &r = robot_fixture::make_robot(0, sq[0][0], robot_fixture::centre_of(sq[0][0]), ai_behavior::AIB_RUN_FROM);
	ai_static &aip = r.ctype.ai_info;
	// Every random route goes round the ship's cube.
	for (unsigned seed = 1; seed <= 20; ++seed)
	{
		vkc::d_srand(seed);
		create_n_segment_path(r, 7, segment_none);
		ASSERT_GT(aip.path_length, 1) << seed;
		EXPECT_TRUE(connected(Point_segs.data() + aip.hide_index, aip.path_length)) << seed;
		EXPECT_FALSE(path_enters(aip, player)) << seed;
		ai_reset_all_paths();
	}
	// A path that runs through the ship's cube is planned again on the
	// robot's tick.
	const segnum_t through[] = {sq[0][0], sq[0][1], sq[1][1], sq[2][1]};
	// The path is written by hand at the end of the pool, the way a planned one would lie there:
	// hide_index is its first entry, and the free pointer moves on past its four points. Its third
	// cube is the one with the ship.
	aip.hide_index = static_cast<int16_t>(Point_segs_free_ptr);
	for (segnum_t s : through)
		Point_segs[Point_segs_free_ptr++] = {s, robot_fixture::centre_of(s)};
	aip.path_length = 4;
	aip.cur_path_index = 0;
	aip.flags[AI_FLAG_PATH_STEP] = 1;
	aip.ail.mode = ai_mode::AIM_RUN_FROM_OBJECT;
	// The tick is set to the low three bits of the robot's number, the turn on which this robot
	// looks at its path again: a robot with number 9 would get tick 1. On another tick the path
	// might be left as it is.
	d_tick_count = static_cast<int>(robot_fixture::number_of(r) & 7);
	const vms_vector to_player{F1, 0, 0};
	ai_follow_path(handle(r), 1, &to_player);
	EXPECT_EQ(aip.ail.mode, ai_mode::AIM_RUN_FROM_OBJECT);
	ASSERT_GT(aip.path_length, 1);
	EXPECT_FALSE(path_enters(aip, player));
}

// A row of eight cubes with a door between cubes 2 and 3.
vkgen::level_desc row_with_door(uint8_t flags, uint8_t keys)
{
	vkgen::level_desc d = mine_fixture::cube_row(8);
	// A door is two walls, one on each of the two sides that meet: cube 2's side toward cube 3,
	// and cube 3's side toward cube 2. The side is found by its neighbour, so the order of the
	// sides in a cube does not matter.
	for (int from : {2, 3})
	{
		const int to = from == 2 ? 3 : 2;
		for (unsigned s = 0; s < 6; ++s)
			if (d.segments[static_cast<unsigned>(from)].children[s] == to)
			{
				vkgen::lvl_wall w;
				w.segnum = static_cast<uint16_t>(from);
				w.sidenum = static_cast<int8_t>(s);
				w.type = WALL_DOOR;
				w.flags = flags;
				w.keys = keys;
				// The size of the list before the wall is added is the number the wall will have,
				// so this line has to come before push_back.
				d.segments[static_cast<unsigned>(from)].sides[s].wall = static_cast<uint8_t>(d.walls.size());
				d.walls.push_back(w);
			}
	}
	return d;
}

TEST_F(ai, FleeingRobotDropsAMineBehindItAtItsFireTime)
{
	weapon_info &mine = Weapon_info[static_cast<unsigned>(weapon_id_type::PROXIMITY_ID)];
	// The mine takes over the laser's plain values but has no speed, so it stays where it is
	// dropped and its place can be compared with the robot's.
	mine = Weapon_info[static_cast<unsigned>(weapon_id_type::LASER_ID)];
	mine.speed.fill(0);
	object &r = make_robot(3, ai_behavior::AIB_RUN_FROM);
	ai_local &ail = r.ctype.ai_info.ail;
	ASSERT_EQ(ail.mode, ai_mode::AIM_RUN_FROM_OBJECT);
	ail.player_awareness_type = player_awareness_type_t::PA_WEAPON_ROBOT_COLLISION;
	ail.player_awareness_time = 100 * F1;
	ail.next_fire = 0;
	do_ai_frame(handle(r));
	// Stopping here unless there is exactly one shot also makes sure that the search below finds a
	// weapon, so dropped is not null when it is read.
	ASSERT_EQ(shots_of(r), 1u);
	const object *dropped = nullptr;
	for (unsigned i = 0; i < Objects.get_count(); ++i)
		if (Objects.data()[i].type == OBJ_WEAPON)
			dropped = &Objects.data()[i];
	EXPECT_EQ(dropped->id, weapon_id_type::PROXIMITY_ID);
	// One unit behind the robot.
	vms_vector behind = r.pos;
	vm_vec_sub2(behind, r.orient.fvec);
	EXPECT_LE(vm_vec_dist_quick(dropped->pos, behind), F1 / 2);
#if VK_GAME == 1
	EXPECT_EQ(ail.next_fire, 5 * F1);
#else
	// At difficulty 2 this is (10 - 2) / 2 = 4 seconds. The eight frames that follow are a quarter
	// of a second, far less than the wait in either game.
	EXPECT_EQ(ail.next_fire, (10 - Difficulty_level) * F1 / 2);
#endif // VK_GAME == 1

	// No second mine before the timer runs out.
	for (int frame = 0; frame < 8; ++frame)
	{
		ail.player_awareness_time = 100 * F1;
		do_ai_frame(handle(r));
	}
	EXPECT_EQ(shots_of(r), 1u);
}

// A fleeing robot that cannot see the ship, too far off to notice it, waits
// where it is; a hit on it sets it off along its path.
TEST_F(ai, FleeingRobotOutOfSightWaitsUntilItIsHit)
{
	// The ship in cube 0, the robot 140.0 away in cube 7, a closed door
	// between them.
	robot_fixture::row_with_ship(row_with_door(0, KEY_NONE), 0);
	init_ai_objects();
	object &r = make_robot(7, ai_behavior::AIB_RUN_FROM);
	ai_static &aip = r.ctype.ai_info;
	for (int frame = 0; frame < 96; ++frame)
	{
		do_ai_frame(handle(r));
		do_ai_frame_all();
		ASSERT_EQ(aip.ail.player_awareness_type, player_awareness_type_t::PA_NONE) << frame;
		ASSERT_LT(vm_vec_mag(r.mtype.phys_info.velocity), F1 / 64) << frame;
	}
	EXPECT_EQ(aip.ail.mode, ai_mode::AIM_RUN_FROM_OBJECT);
	ASSERT_GT(aip.path_length, 1) << "its way out is planned";
	// The noise comes from the robot itself, so it is made in the robot's own cube, where a hit
	// counts at full strength. It has to be handed out by do_ai_frame_all before do_ai_frame lets
	// the robot act on it.
	create_awareness_event(r, player_awareness_type_t::PA_WEAPON_ROBOT_COLLISION);
	do_ai_frame_all();
	do_ai_frame(handle(r));
	EXPECT_EQ(aip.ail.mode, ai_mode::AIM_RUN_FROM_OBJECT);
	ASSERT_GE(aip.hide_index, 0);
	vms_vector to_goal;
	vm_vec_sub(to_goal, Point_segs[static_cast<unsigned>(aip.hide_index + aip.cur_path_index)].point, r.pos);
	EXPECT_GT(vm_vec_mag(r.mtype.phys_info.velocity), F1);
	EXPECT_GT(vm_vec_dot(r.mtype.phys_info.velocity, to_goal), 0) << "toward its path's next point";
}

#if VK_GAME == 2
TEST_F(ai, FleeingRobotDropsNoMineWhileThePlayerIsOutOfSight)
{
	// A closed door between the robot and the ship.
	robot_fixture::row_with_ship(row_with_door(0, KEY_NONE), 0);
	init_ai_objects();
	object &r = make_robot(5, ai_behavior::AIB_RUN_FROM);
	ai_local &ail = r.ctype.ai_info.ail;
	ail.player_awareness_type = player_awareness_type_t::PA_WEAPON_ROBOT_COLLISION;
	ail.player_awareness_time = 100 * F1;
	ail.next_fire = 0;
	do_ai_frame(handle(r));
	EXPECT_EQ(shots_of(r), 0u);
	// The timer stays run out; a higher value would mean that the robot had taken its turn to drop
	// a mine although none appeared.
	EXPECT_LE(ail.next_fire, 0);
}
#endif // VK_GAME == 2

// A robot that may not open doors flies along its path through an open one.
TEST_F(ai, RobotFliesThroughAnOpenDoorOnItsPath)
{
	robot_fixture::row_with_ship(row_with_door(WALL_DOOR_OPENED, KEY_NONE), 7);
	// A wall keeps its flags and its state separately, and the level description above sets the
	// flags, so the state is set to open here for both halves of the door.
	for (unsigned i = 0; i < Walls.get_count(); ++i)
		Walls.data()[i].state = WALL_DOOR_OPEN;
	init_ai_objects();
	object &r = make_robot(0);
	create_path_to_segment(r, 5, -1, 0);
	ASSERT_EQ(r.ctype.ai_info.path_length, 6);
	r.ctype.ai_info.ail.mode = ai_mode::AIM_FOLLOW_PATH;
	const objnum_t n = robot_fixture::number_of(r);
	for (int frame = 0; frame < 20 * 32 && r.segnum < 4; ++frame)
	{
		ai_follow_path(handle(r), 0, nullptr);
		vms_vector next = r.pos;
		vm_vec_scale_add2(next, r.mtype.phys_info.velocity, FrameTime);
		// Nothing but this loop moves the robot, so it must also find the cube of the new position
		// and relink the robot when that changes. A position outside the mine gives segment_none
		// and ends the test. The loop gives up after 20 seconds.
		const segnum_t s = find_point_seg(next, r.segnum);
		ASSERT_NE(s, segment_none) << frame;
		r.pos = next;
		if (s != r.segnum)
			obj_relink(n, s);
	}
	EXPECT_EQ(r.segnum, 4);
}

// The opener robot heads for a door of its cube it may open; a locked one
// it leaves shut.
TEST_F(ai, OpenerMakesForTheDoorOfItsCube)
{
	for (const uint8_t flags : {uint8_t{0}, WALL_DOOR_LOCKED})
	{
		robot_fixture::row_with_ship(row_with_door(flags, KEY_NONE), 7);
		robot_fixture::plain_type(Robot_info[ROBOT_ID_OPENER]);
		init_ai_objects();
		object &r = robot_fixture::make_robot(ROBOT_ID_OPENER, 2);
		ai_static &aip = r.ctype.ai_info;
		aip.ail.player_awareness_type = player_awareness_type_t::PA_WEAPON_ROBOT_COLLISION;
		aip.ail.player_awareness_time = 100 * F1;
		do_ai_frame(handle(r));
		const segment &seg = segment_at(2);
		if (flags & WALL_DOOR_LOCKED)
		{
			EXPECT_NE(aip.ail.mode, ai_mode::AIM_OPEN_DOOR);
			continue;
		}
		EXPECT_EQ(aip.ail.mode, ai_mode::AIM_OPEN_DOOR);
		// The side is used as an index below. A negative value becomes a very large number by the
		// cast, so the one comparison rejects it along with values that are too high.
		ASSERT_LT(static_cast<unsigned>(aip.flags[AI_FLAG_DOOR_SIDE]), 6u);
		EXPECT_EQ(seg.children[static_cast<unsigned>(aip.flags[AI_FLAG_DOOR_SIDE])], 3);
		// Toward the door at the cube's far end.
		EXPECT_GT(r.mtype.phys_info.velocity.z, 0);
		EXPECT_EQ(r.mtype.phys_info.velocity.x, 0);
	}
}

enum class door_robot
{
	normal,
	opener,
	run_from,
};

struct door_case
{
	const char *what;
	uint8_t flags, keys;
	uint32_t player_keys;
	// Whether the opener (and the fleeing robot) may pass it; normal
	// robots never open a door.
	bool opens;
	// The two games differ in the case of a key that the player holds: in game 2 it lets the
	// opener and the fleeing robot through as well, in game 1 it does not.
	bool opens_in_game_1;
	friend std::ostream &operator<<(std::ostream &os, const door_case &c) { return os << c.what; }
};

class door_rule : public ai, public testing::WithParamInterface<door_case>
{
};

TEST_P(door_rule, OpenerAndFleeingRobotsOpenDoorsOthersOnlyPassOpenOnes)
{
	const door_case &c = GetParam();
	robot_fixture::row_with_ship(row_with_door(c.flags, c.keys), 7);
	if (c.flags & WALL_DOOR_OPENED)
		for (unsigned i = 0; i < Walls.get_count(); ++i)
			Walls.data()[i].state = WALL_DOOR_OPEN;
	ConsoleObject->ctype.player_info.powerup_flags = c.player_keys;
	robot_fixture::plain_type(Robot_info[ROBOT_ID_OPENER]);
	init_ai_objects();
	const segment &seg = segment_at(2);
	// 6 is one past the last side and stands for not found; the check after the loop stops the
	// test if the two cubes are not joined.
	unsigned side = 6;
	for (unsigned s = 0; s < 6; ++s)
		if (seg.children[s] == 3)
			side = s;
	ASSERT_LT(side, 6u);
#if VK_GAME == 1
	const bool opens = c.opens_in_game_1;
#else
	const bool opens = c.opens;
#endif // VK_GAME == 1
	const bool open = c.flags & WALL_DOOR_OPENED;
	// The door the opener heads for: closed, without key or lock.
	const bool for_opener = !open && c.keys == KEY_NONE && !(c.flags & WALL_DOOR_LOCKED);
	EXPECT_EQ(openable_doors_in_segment(2), for_opener ? static_cast<int>(side) : -1);
	for (door_robot who : {door_robot::normal, door_robot::opener, door_robot::run_from})
	{
		// Clearing the objects for each kind of robot removes the ship too, and the player's keys
		// are stored on it, so both have to be set again before the door is tried.
		init_objects();
		robot_fixture::place_ship(7, in_cube(7));
		ConsoleObject->ctype.player_info.powerup_flags = c.player_keys;
		ai_reset_all_paths();
		object &r = who == door_robot::opener ? robot_fixture::make_robot(ROBOT_ID_OPENER, 0)
		                                      : make_robot(0, who == door_robot::run_from ? ai_behavior::AIB_RUN_FROM : ai_behavior::AIB_NORMAL);
		// The normal robot must be refused even at an open door: the question is whether it may
		// open one, and its path below still passes because the door already stands open.
		const bool may = who != door_robot::normal && opens;
		EXPECT_EQ(ai_door_is_openable(&r, seg, side), may) << int(who);
		// A path to the far end gets through when the door is open or
		// the robot may open it, and stops before the door otherwise.
		int16_t n = -1;
		ASSERT_EQ(create_path_points(&r, 0, 6, Point_segs.data(), MAX_POINT_SEGS, n, -1, 0, 0, segment_none), 0) << int(who);
		ASSERT_GT(n, 0);
		EXPECT_TRUE(connected(Point_segs.data(), n));
		// A goal that cannot be reached is no failure: the call still answers 0, and the path ends
		// in cube 2, the last one before the door.
		EXPECT_EQ(Point_segs[n - 1].segnum, open || may ? 6 : 2) << int(who);
	}
}

INSTANTIATE_TEST_SUITE_P(ai, door_rule,
                         testing::Values(door_case{"unlocked", 0, KEY_NONE, 0, true, true},
                                         door_case{"locked", WALL_DOOR_LOCKED, KEY_NONE, 0, false, false},
                                         door_case{"red key, held", 0, KEY_RED, PLAYER_FLAGS_RED_KEY, true, false},
                                         door_case{"red key, not held", 0, KEY_RED, PLAYER_FLAGS_BLUE_KEY, false, false},
                                         door_case{"open", WALL_DOOR_OPENED, KEY_NONE, 0, true, true}));

// The behaviours that keep a home take the segment passed in and start their
// path afresh; every other behaviour keeps the hide segment and path place
// the robot had.
struct home_case
{
	const char *what;
	ai_behavior behavior;
	bool takes_home;
	friend std::ostream &operator<<(std::ostream &os, const home_case &c) { return os << c.what; }
};

class ai_home : public ai, public testing::WithParamInterface<home_case>
{
};

// The robot is first made as a normal one and then set up again with another behaviour and cube 7
// as its home, so that fields which are kept can be told from fields which are written.
TEST_P(ai_home, OnlyHomeKeepingBehavioursTakeTheSegment)
{
	const home_case &c = GetParam();
	object &r = make_robot(2);
	ai_static &aip = r.ctype.ai_info;
	// The three marks differ from the values that a home-keeping behaviour writes (7, -1 and 0),
	// so each field shows by itself whether it was touched.
	aip.hide_segment = 5;
	aip.hide_index = 3;
	aip.cur_path_index = 2;
	init_ai_object(r, c.behavior, 7);
	if (c.takes_home)
	{
		EXPECT_EQ(aip.hide_segment, 7);
		EXPECT_EQ(aip.ail.goal_segment, 7);
		EXPECT_EQ(aip.cur_path_index, 0);
		EXPECT_EQ(aip.hide_index, -1);
	}
	else
	{
		EXPECT_EQ(aip.hide_segment, 5);
		EXPECT_EQ(aip.ail.goal_segment, 0) << "the working state starts cleared";
		EXPECT_EQ(aip.cur_path_index, 2);
		EXPECT_EQ(aip.hide_index, 3);
	}
}

// Two behaviours depend on the game: behind takes the home in game 1 alone, and follow in game 2
// alone.
INSTANTIATE_TEST_SUITE_P(ai, ai_home,
                         testing::Values(home_case{"still", ai_behavior::AIB_STILL, false},
                                         home_case{"normal", ai_behavior::AIB_NORMAL, false},
                                         home_case{"behind", ai_behavior::AIB_BEHIND, VK_GAME == 1},
                                         home_case{"run from", ai_behavior::AIB_RUN_FROM, true},
                                         home_case{"snipe", ai_behavior::AIB_SNIPE, true},
                                         home_case{"station", ai_behavior::AIB_STATION, true},
                                         home_case{"follow", ai_behavior::AIB_FOLLOW, VK_GAME == 2}));

} // namespace
