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

constexpr fix F1 = F1_0;
using robot_fixture::in_cube;

class ai : public testing::Test
{
      protected:
	std::array<robot_info, MAX_ROBOT_TYPES> saved_robots;
	std::array<weapon_info, MAX_WEAPON_TYPES> saved_weapons;
	void SetUp() override
	{
		saved_robots = Robot_info;
		saved_weapons = Weapon_info;
		robot_fixture::row_with_ship(mine_fixture::cube_row(8), 5);
		Game_mode = 0;
		Game_suspended = 0;
		Difficulty_level = 2;
		GameTime64 = 100 * F1;
		FrameTime = F1 / 32;
		d_tick_count = 0;
		Player_dead_state = 0;
		cheats = {};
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
		object &o = robot_fixture::make_robot(0, k, b);
		o.mtype.phys_info.mass = 4 * F1;
		return o;
	}
	static vmobjptridx_t handle(object &o) { return vmobjptridx(static_cast<objnum_t>(&o - Objects.data())); }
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

TEST_F(ai, SixtyFifthNoiseOfAFrameIsDropped)
{
	object &near = make_robot(0);
	object &far = make_robot(7);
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

INSTANTIATE_TEST_SUITE_P(ai, noise_spread,
                         testing::Values(spread_case{player_awareness_type_t::PA_WEAPON_WALL_COLLISION, 3, player_awareness_type_t::PA_WEAPON_WALL_COLLISION},
                                         spread_case{player_awareness_type_t::PA_WEAPON_WALL_COLLISION, 4, player_awareness_type_t::PA_NONE},
                                         spread_case{player_awareness_type_t::PA_WEAPON_ROBOT_COLLISION, 0, player_awareness_type_t::PA_WEAPON_ROBOT_COLLISION},
                                         spread_case{player_awareness_type_t::PA_WEAPON_ROBOT_COLLISION, 1, player_awareness_type_t::PA_PLAYER_COLLISION},
                                         spread_case{player_awareness_type_t::PA_WEAPON_ROBOT_COLLISION, 3, player_awareness_type_t::PA_PLAYER_COLLISION},
                                         spread_case{player_awareness_type_t::PA_WEAPON_ROBOT_COLLISION, 4, player_awareness_type_t::PA_NONE}));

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
		EXPECT_EQ(r.ctype.ai_info.hide_index, -1);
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
	EXPECT_NEAR(after_one, (100 * F1 + fixmul(F1, FrameTime * 64)) * 3 / 4, 2);
}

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
	EXPECT_GT(fastest, cap * 3 / 4);
}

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
	EXPECT_EQ(silly_animation_angle(0, vms_angvec{static_cast<fixang>(0x8000), 0, 0}, current, 1, goal, delta), 1);
	EXPECT_EQ(static_cast<int16_t>(delta.p), -4096 / 16);
	EXPECT_EQ(silly_animation_angle(1, vms_angvec{0, 0x1000, 0}, current, 4, goal, delta), 1);
	EXPECT_EQ(static_cast<int16_t>(delta.b), 4096 * 4 / 16);
	EXPECT_EQ(silly_animation_angle(2, current, current, 1, goal, delta), 0);
	// Stepping reaches the goal and stops there.
	vms_angvec cur{};
	for (int i = 0; i < 100; ++i)
		frame_animation_angle(1, F1 / 8, delta, goal, cur);
	EXPECT_EQ(cur.b, 0x1000);
}

struct sight_case
{
	const char *what;
	int robot_cube, player_cube;
	vms_vector facing;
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
	obj_relink(0, 6);
	r.ctype.ai_info.ail.player_awareness_type = player_awareness_type_t::PA_WEAPON_ROBOT_COLLISION;
	r.ctype.ai_info.ail.player_awareness_time = 100 * F1;
	// Four seconds at a firing wait of one second.
	for (int frame = 0; frame < 4 * 32; ++frame)
	{
		r.ctype.ai_info.ail.player_awareness_time = 100 * F1;
		r.mtype.phys_info.velocity = {};
		r.pos = in_cube(3);
		r.orient = vms_matrix{{F1, 0, 0}, {0, F1, 0}, {0, 0, F1}};
		do_ai_frame(handle(r));
		GameTime64 += FrameTime;
		++d_tick_count;
	}
	const unsigned shots = shots_of(r);
	EXPECT_GE(shots, 3u);
	EXPECT_LE(shots, 5u);
}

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
	EXPECT_EQ(Num_awareness_events, 1u);
}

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
	EXPECT_EQ(r.mtype.phys_info.rotthrust.x, 16 * F1 * 15 / 16 * 15 / 16 * 15 / 16);
#endif // VK_GAME == 2
	do_ai_frame(handle(r));
	EXPECT_LT(r.ctype.ai_info.ail.next_fire, F1);
}

#if VK_GAME == 2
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
		if (p[i].segnum == p[i - 1].segnum)
			continue;
		const auto &ch = segment_at(p[i - 1].segnum).children;
		if (std::find(ch.begin(), ch.end(), p[i].segnum) == ch.end())
			return false;
	}
	return true;
}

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
	EXPECT_EQ(Point_segs[1].point.z, 20 * F1 + 10 * F1 / 16);
#else
	// A straight row: every inserted point is dropped again.
	EXPECT_EQ(n, 4);
#endif // VK_GAME == 1
}

TEST_F(ai, DepthLimitEndsInTheLastNeighbourQueued)
{
	object &r = make_robot(3);
	int16_t n = -1;
	ASSERT_EQ(create_path_points(&r, 3, segment_any, Point_segs.data(), MAX_POINT_SEGS, n, 1, 0, 0, segment_none), 0);
	ASSERT_EQ(n, 2);
	EXPECT_EQ(Point_segs[0].segnum, 3);
	EXPECT_TRUE(Point_segs[1].segnum == 2 || Point_segs[1].segnum == 4);
}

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
		vm_vec_scale_add2(r.pos, r.mtype.phys_info.velocity, FrameTime);
	}
	EXPECT_GT(r.mtype.phys_info.velocity.z, 0);
	EXPECT_GE(r.ctype.ai_info.cur_path_index, 1);
	EXPECT_LE(vm_vec_mag_quick(r.mtype.phys_info.velocity), Robot_info[0].max_speed[Difficulty_level] + 1);
}

} // namespace
