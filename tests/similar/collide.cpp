// Collisions under a fixed clock: wall bumps, force fields and lava,
// weapons against ships, robots, the reactor and each other, shot-out
// overlays, and what a destroyed ship drops.
#include "collide.h"

#include "collide-fixture.h"
#include "mission.h"
#include "piggy.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <ostream>
#include <vector>

using namespace vks;
using namespace collide_fixture;

namespace
{

// An outer side of segment 0 (one without a neighbour).
unsigned outer_side()
{
	// Returns the first side of cube 0 that has no neighbour. The tests texture that side, so the
	// wall they hit belongs to the cube the ship is in.
	for (unsigned s = 0; s < MAX_SIDES_PER_SEGMENT; ++s)
		if (!IS_CHILD(Segments.data()[0].children[s]))
			return s;
	// Reached only if each side had a neighbour, which the end cube of a row does not.
	return 0;
}

struct bump_case
{
	const char *what;
	bool forcefield;
	fix shields;
	fix hitspeed;
	// Shields before minus shields after, in fixed point. A speed of 40.0 gives 40 / 128 = 0.3125,
	// under 1/3, so 0 is expected; 64.0 gives 0.5, and a force field makes that 4.5.
	fix expected_loss;
	friend std::ostream &operator<<(std::ostream &os, const bump_case &c) { return os << c.what; }
};

// Each row runs as its own test, so SetUp builds a new mine and ship for it and no damage carries
// over.
class wall_bump : public collide_test, public testing::WithParamInterface<bump_case>
{
};

TEST_P(wall_bump, DamageByHitSpeed)
{
	const auto &c = GetParam();
	const unsigned side = outer_side();
	if (c.forcefield)
	{
		// The field belongs to the texture, not to the side: the side names entry 7 and the flag
		// goes into that entry. SetUp cleared TmapInfo, so the number is free to use, and TearDown
		// puts the real table back.
		Segments.data()[0].sides[side].tmap_num = 7;
		TmapInfo[7].flags = TMI_FORCE_FIELD;
	}
	ConsoleObject->shields = c.shields;
	collide_object_with_wall(*ConsoleObject, c.hitspeed, 0, side, in_cube(0));
	EXPECT_EQ(c.shields - ConsoleObject->shields, c.expected_loss);
}

// Damage is the hit speed / 128, nothing below 1/3; a ship at 10.0 or less
// is not hurt by a plain wall; a force field hurts nine times as much.
const bump_case bump_cases[] = {
    {"a graze does nothing", false, 100 * F1_0, 40 * F1_0, 0},
    {"a hard bump hurts", false, 100 * F1_0, 64 * F1_0, F1_0 / 2},
    {"a ship at 10.0 is spared", false, 10 * F1_0, 64 * F1_0, 0},
#if VK_GAME == 2
    {"a force field hurts nine times", true, 100 * F1_0, 64 * F1_0, 9 * F1_0 / 2},
    {"a force field hurts a weak ship too", true, 10 * F1_0, 64 * F1_0, 9 * F1_0 / 2},
#endif // VK_GAME == 2
};
INSTANTIATE_TEST_SUITE_P(Walls, wall_bump, testing::ValuesIn(bump_cases));

TEST_F(collide_test, LavaHurtsTheShipEachFrameByDifficulty)
{
	const unsigned side = outer_side();
	Segments.data()[0].sides[side].tmap_num = 9;
	TmapInfo[9].damage = 8 * F1_0;
	TmapInfo[9].flags = TMI_VOLATILE;
	// 0 is the easiest level and 2 the one SetUp chooses. The shields are refilled on each pass,
	// so each loss is measured from 100.0.
	for (const int level : {0, 2})
	{
		Difficulty_level = level;
		ConsoleObject->shields = 100 * F1_0;
		scrape_player_on_wall(*ConsoleObject, 0, side, in_cube(0));
		// 8.0 a second over 1/32 s; game 2 halves it on the easiest level.
		const fix expected = VK_GAME == 2 && level == 0 ? F1_0 / 8 : F1_0 / 4;
		EXPECT_EQ(100 * F1_0 - ConsoleObject->shields, expected) << "level " << level;
		EXPECT_NE(ConsoleObject->mtype.phys_info.velocity, (vms_vector{})) << "the ship is pushed off";
	}
}

TEST_F(collide_test, AShipHitByAWeaponLosesItsStrength)
{
	// The robot is there to own the shots: shot() copies its type, number and signature into the
	// weapon. It stands in cube 1, away from the ship in cube 0.
	object &robot = make(OBJ_ROBOT, 0, 1, CT_AI);
	object &w = shot(LASER_ID, robot, 5 * F1_0, 0);
	vms_vector point = ConsoleObject->pos;
	collide_two_objects(w, *ConsoleObject, point);
	EXPECT_EQ(ConsoleObject->shields, 95 * F1_0);
	EXPECT_TRUE(w.flags & OF_SHOULD_BE_DEAD);
	// SetUp zeroed the palette flash, so a positive red part comes from this hit.
	EXPECT_GT(PaletteRedAdd, 0);

	// The first shot is already marked dead, so a second one is made. This call also passes the
	// ship first, which covers the other order of the arguments.
	ConsoleObject->ctype.player_info.powerup_flags |= PLAYER_FLAGS_INVULNERABLE;
	object &w2 = shot(LASER_ID, robot, 5 * F1_0, 0);
	collide_two_objects(*ConsoleObject, w2, point);
	EXPECT_EQ(ConsoleObject->shields, 95 * F1_0) << "invulnerable";
}

TEST_F(collide_test, ARobotsShotPassesThroughItsShooter)
{
	object &robot = make(OBJ_ROBOT, 0, 1, CT_AI);
	robot.shields = 10 * F1_0;
	// The parent number and signature in the shot are those of the robot it now touches, so the
	// collision must change neither of the two.
	object &w = shot(LASER_ID, robot, 5 * F1_0, 1);
	vms_vector point = robot.pos;
	collide_two_objects(robot, w, point);
	EXPECT_EQ(robot.shields, 10 * F1_0);
	EXPECT_FALSE(w.flags & OF_SHOULD_BE_DEAD);
}

TEST_F(collide_test, APlayersShotKillsARobotForItsScore)
{
	// The robot made below has id 1 and so reads this entry. SetUp zeroed Players[0], which lets
	// the score and the kill count be compared exactly.
	Robot_info[1].score_value = 300;
	object &robot = make(OBJ_ROBOT, 1, 1, CT_AI);
	robot.shields = 3 * F1_0;
	object &w = shot(LASER_ID, *ConsoleObject, 5 * F1_0, 1);
	vms_vector point = robot.pos;
	collide_two_objects(w, robot, point);
	// 5.0 of damage exceeds the 3.0 of shields. The robot is flagged as exploding, while the spent
	// shot is flagged for removal.
	EXPECT_TRUE(robot.flags & OF_EXPLODING);
	EXPECT_EQ(Players[0].num_kills_level, 1);
	EXPECT_EQ(Players[0].score, 300);
	EXPECT_TRUE(w.flags & OF_SHOULD_BE_DEAD);
	// The delayed death: a fireball that spawns the real explosion.
	EXPECT_GE(count_of(OBJ_FIREBALL), 1u);
}

TEST_F(collide_test, APersistentWeaponHitsEachRobotOnce)
{
	object &robot = make(OBJ_ROBOT, 0, 1, CT_AI);
	robot.shields = 50 * F1_0;
	// shot() starts the weapon with an empty hitobj_list and no last_hitobj, so the first pass
	// counts as a new hit.
	object &w = shot(FUSION_ID, *ConsoleObject, 5 * F1_0, 1);
	w.mtype.phys_info.flags |= PF_PERSISTENT;
	for (int i = 0; i < 3; ++i)
	{
		vms_vector point = robot.pos;
		collide_two_objects(robot, w, point);
	}
	// One hit of 5.0 is taken from 50.0; three would have left 35.0. Being persistent, the weapon
	// also outlives the hit.
	EXPECT_EQ(robot.shields, 45 * F1_0);
	EXPECT_FALSE(w.flags & OF_SHOULD_BE_DEAD);
}

TEST_F(collide_test, WeaponsAgainstWeapons)
{
	// SetUp cleared Weapon_info, so weapons cannot be shot down unless a test says so. The laser
	// is made destroyable too, so that the two bolts below survive because of their common shooter
	// and not for lack of this flag.
	Weapon_info[HOMING_ID].destroyable = 1;
	Weapon_info[HOMING_ID].damage_radius = 10 * F1_0;
	Weapon_info[LASER_ID].destroyable = 1;
	// Serves as the parent of the second missile and stays in cube 2, out of the cube where the
	// weapons meet.
	object &robot = make(OBJ_ROBOT, 0, 2, CT_AI);
	// Two bolts of the same kind from one shooter never meet.
	object &a = shot(LASER_ID, *ConsoleObject, F1_0, 1);
	object &b = shot(LASER_ID, *ConsoleObject, F1_0, 1);
	vms_vector point = a.pos;
	collide_two_objects(a, b, point);
	EXPECT_FALSE(a.flags & OF_SHOULD_BE_DEAD);
	EXPECT_FALSE(b.flags & OF_SHOULD_BE_DEAD);
	// A player's homing missile meets a robot's: both go off.
	object &h1 = shot(HOMING_ID, *ConsoleObject, F1_0, 1);
	object &h2 = shot(HOMING_ID, robot, F1_0, 1);
	collide_two_objects(h1, h2, point);
	EXPECT_TRUE(h1.flags & OF_SHOULD_BE_DEAD);
	EXPECT_TRUE(h2.flags & OF_SHOULD_BE_DEAD);
}

TEST_F(collide_test, ThePlayerDestroysTheReactor)
{
	// The reactor does not move, hence MT_NONE. SetUp's level number and empty trigger list matter
	// here, since destroying it runs the reactor's end.
	object &reactor = make(OBJ_CNTRLCEN, 0, 2, CT_CNTRLCEN, MT_NONE, 4 * F1_0);
	reactor.shields = 4 * F1_0;
	object &w = shot(LASER_ID, *ConsoleObject, 3 * F1_0, 2);
	vms_vector point = reactor.pos;
	collide_two_objects(w, reactor, point);
	// 4.0 - 3.0 leaves 1.0: hit, but standing. The second shot of 3.0 takes more than is left and
	// destroys it.
	EXPECT_EQ(reactor.shields, F1_0);
	EXPECT_EQ(Control_center_been_hit, 1);
	EXPECT_EQ(Control_center_destroyed, 0);
	object &w2 = shot(LASER_ID, *ConsoleObject, 3 * F1_0, 2);
	collide_two_objects(reactor, w2, point);
	EXPECT_EQ(Control_center_destroyed, 1);
	EXPECT_TRUE(reactor.flags & OF_EXPLODING);
	EXPECT_EQ(Players[0].score, 5000);
}

TEST_F(collide_test, BumpingARobotPushesBoth)
{
	object &robot = make(OBJ_ROBOT, 0, 0, CT_AI);
	// The ship is at z 10 and the robot at z 12, each of radius 1.0, so they touch at z 11, the
	// point passed below. The robot stays inside cube 0, so its segment remains right.
	robot.pos = at(10, 10, 12);
	ConsoleObject->mtype.phys_info.velocity = {0, 0, 20 * F1_0};
	vms_vector point = at(10, 10, 11);
	collide_two_objects(*ConsoleObject, robot, point);
	EXPECT_LT(ConsoleObject->mtype.phys_info.velocity.z, 20 * F1_0);
	EXPECT_GT(robot.mtype.phys_info.velocity.z, 0);
}

#if VK_GAME == 2
class overlay_blowup : public collide_test
{
      protected:
	// The texels of the overlay. The bitmap holds a bare pointer to this array, and each test
	// fills it with one value, so the texel hit does not depend on the point or the rotation.
	std::array<uint8_t, 16> pixels;
	void SetUp() override
	{
		// The base goes first: it installs the mine and clears TmapInfo, which would undo the
		// lines below.
		collide_test::SetUp();
		side_ = outer_side();
		// -1 means no effect clip; the cleared table would leave 0, a valid clip number. With no
		// clip, the texture in destroyed takes the overlay's place.
		TmapInfo[3].eclip_num = -1;
		TmapInfo[3].destroyed = 4;
		// Overlay 3 leads to bitmap 1, the 4 x 4 image over the 16 bytes of pixels.
		Textures[3] = {1};
		grs_bitmap &bm = GameBitmaps[1];
		bm = {};
		bm.bm_w = bm.bm_h = 4;
		bm.bm_rowsize = 4;
		bm.bm_data = pixels.data();
		// The high bits hold the rotation and the low ones the texture, so being shot out must
		// turn 0x4003 into 0x4004.
		Segments.data()[0].sides[side_].tmap_num2 = 0x4000 | 3;
	}
	void TearDown() override
	{
		// saved_globals does not cover GameBitmaps, and the entry would point into a fixture
		// object that is gone.
		GameBitmaps[1] = {};
		collide_test::TearDown();
	}
	unsigned side_ = 0;
	vms_vector point() const
	{
		vms_vector c;
		compute_center_point_on_side(c, Segments.data()[0], side_);
		return c;
	}
};

TEST_F(overlay_blowup, ATransparentTexelLeavesTheLightWhole)
{
	pixels.fill(255);
	const laser_parent by{OBJ_PLAYER, 0, ConsoleObject->signature};
	EXPECT_FALSE(check_effect_blowup(0, side_, point(), by, 0, 0));
	EXPECT_EQ(Segments.data()[0].sides[side_].tmap_num2, 0x4000 | 3);
}

TEST_F(overlay_blowup, AnOpaqueTexelShootsItOutKeepingTheRotation)
{
	// Any index other than the transparent 255 would do.
	pixels.fill(7);
	const laser_parent by{OBJ_PLAYER, 0, ConsoleObject->signature};
	EXPECT_TRUE(check_effect_blowup(0, side_, point(), by, 0, 0));
	EXPECT_EQ(Segments.data()[0].sides[side_].tmap_num2, 0x4000 | 4);
	EXPECT_EQ(count_of(OBJ_FIREBALL), 1u);
}
#endif // VK_GAME == 2

#if VK_GAME == 2
TEST_F(collide_test, TheFinalBossHoldsOnWhileTheShipIsDeadThenEndsTheLevel)
{
	mle m;
	m.builtin_hogsize = 1;
	Current_mission = std::make_unique<Mission>(m);
	// The current level equals the mission's last one, which together with boss_flag makes this
	// robot the final boss.
	Current_mission->last_level = 3;
	Current_level_num = 3;
	Robot_info[1].boss_flag = 1;
	object &boss = make(OBJ_ROBOT, 1, 1, CT_AI);
	boss.shields = F1_0;
	Player_dead_state = 1;
	EXPECT_FALSE(apply_damage_to_robot(vmobjptridx(num(boss)), 5 * F1_0, 0));
	// One raw fixed-point unit, 1/65536, not 1.0. The next damage with the ship alive therefore
	// kills it.
	EXPECT_EQ(boss.shields, 1) << "it keeps one unit";
	Player_dead_state = 0;
	Final_boss_is_dead = 0;
	EXPECT_TRUE(apply_damage_to_robot(vmobjptridx(num(boss)), 5 * F1_0, 0));
	EXPECT_EQ(Final_boss_is_dead, 1);
	EXPECT_TRUE(ConsoleObject->ctype.player_info.powerup_flags & PLAYER_FLAGS_INVULNERABLE);
	// The level ends 2.0 s after both the boss and the reactor are gone.
	Control_center_destroyed = 1;
	// Zero stands for a countdown not yet started. The first frame sets 2.0 and takes off its half
	// second, so three frames leave 1.5, 1.0 and 0.5, and the fourth reaches 0.
	Final_boss_countdown_time = 0;
	FrameTime = F1_0 / 2;
	for (int i = 0; i < 3; ++i)
		do_final_boss_frame();
	EXPECT_EQ(Final_boss_countdown_time, F1_0 / 2);
	do_final_boss_frame();
	EXPECT_EQ(Final_boss_countdown_time, 0);
	// These globals and the mission are not in saved_globals, so they are put back by hand for
	// later tests.
	Final_boss_is_dead = 0;
	Final_boss_countdown_time = 0;
	Current_mission.reset();
	Current_level_num = 0;
}
#endif // VK_GAME == 2

#if VK_GAME == 2
// A killed robot leaves a delayed-explosion marker whose life is the delay:
// a kamikaze goes off one raw unit later, any other robot a quarter second.
struct death_delay_case
{
	const char *what;
	int8_t kamikaze;
	// A raw fixed-point time: 1 is 1/65536 s and F1_0 / 4 is a quarter second.
	fix delay;
	friend std::ostream &operator<<(std::ostream &os, const death_delay_case &c) { return os << c.what; }
};

class robot_death_delay : public collide_test, public testing::WithParamInterface<death_delay_case>
{
};

TEST_P(robot_death_delay, TheMarkerLivesForTheDelay)
{
	const death_delay_case &c = GetParam();
	Robot_info[1].kamikaze = c.kamikaze;
	// A boss or a robot with a death roll dies in another way, so both are ruled out.
	Robot_info[1].boss_flag = 0;
	Robot_info[1].death_roll = 0;
	object &robot = make(OBJ_ROBOT, 1, 1, CT_AI);
	robot.shields = F1_0;
	EXPECT_TRUE(apply_damage_to_robot(vmobjptridx(num(robot)), 5 * F1_0, 0));
	const object *marker = nullptr;
	for (unsigned i = 0; i < Objects.get_count(); ++i)
	{
		const object &o = Objects.data()[i];
		// Other fireballs may be in the pool; the marker is the one that names this robot as the
		// object to delete.
		if (o.type == OBJ_FIREBALL && o.ctype.expl_info.delete_objnum == num(robot))
			marker = &o;
	}
	ASSERT_NE(marker, nullptr);
	// No frame runs after the kill, so the life is still the full delay.
	EXPECT_EQ(marker->lifeleft, c.delay);
}

INSTANTIATE_TEST_SUITE_P(collide, robot_death_delay,
                         testing::ValuesIn(std::vector<death_delay_case>{
                             {"kamikaze", 1, 1},
                             {"other", 0, F1_0 / 4},
                         }));
#endif // VK_GAME == 2

// What a destroyed ship leaves, by powerup id.
struct egg_case
{
	const char *what;
	// One bit per weapon: 1 is the laser, 3 adds the vulcan cannon and 0x43 the gauss as well.
	uint16_t primaries;
	uint16_t vulcan_ammo;
	// Indexed by weapon slot: {9} fills the concussion slot, and {0, 0, 0, 5, 3} means 5 smart and
	// 3 mega missiles.
	std::array<uint8_t, MAX_SECONDARY_WEAPONS> secondaries;
	// Counted from 0, so 2 is laser level 3 and 5 is level 6.
	uint8_t laser_level;
	std::map<int, unsigned> drops;
	int vulcan_count; // count carried by the vulcan cannon, -1 none
	friend std::ostream &operator<<(std::ostream &os, const egg_case &c) { return os << c.what; }
};

class egg_drop : public collide_test, public testing::WithParamInterface<egg_case>
{
};

TEST_P(egg_drop, PowerupsByInventory)
{
	const auto &c = GetParam();
	player_info &pl = ConsoleObject->ctype.player_info;
	pl.primary_weapon_flags = c.primaries;
	pl.vulcan_ammo = c.vulcan_ammo;
	pl.secondary_ammo = c.secondaries;
	pl.laser_level = c.laser_level;
	drop_player_eggs(*ConsoleObject);
	std::map<int, unsigned> got;
	int vulcan_count = -1;
	for (unsigned i = 0; i < Objects.get_count(); ++i)
	{
		const object &o = Objects.data()[i];
		if (o.type != OBJ_POWERUP)
			continue;
		++got[o.id];
		if (o.id == POW_VULCAN_WEAPON)
			vulcan_count = o.ctype.powerup_info.count;
	}
	// The whole maps are compared, so a powerup that is not in the row fails the test just as a
	// missing one does.
	EXPECT_EQ(got, c.drops);
	EXPECT_EQ(vulcan_count, c.vulcan_count);
}

// Nine concussion missiles split into two packs of four and one single. Of five smart missiles
// three are dropped. A cannon holds at least 98 rounds: 50 is raised to 98, and so is the half
// share of 75 when vulcan and gauss split 150.
const egg_case egg_cases[] = {
    {"100 vulcan rounds without a cannon", 1, 100, {}, 0, {{POW_VULCAN_AMMO, 2}}, -1},
    {"200 vulcan rounds without a cannon", 1, 200, {}, 0, {{POW_VULCAN_AMMO, 3}}, -1},
    {"9 concussion missiles", 1, 0, {9}, 0, {{POW_MISSILE_4, 2}, {POW_MISSILE_1, 1}}, -1},
    {"3 mega and 5 smart missiles", 1, 0, {0, 0, 0, 5, 3}, 0, {{POW_SMARTBOMB_WEAPON, 3}, {POW_MEGA_WEAPON, 3}}, -1},
    {"laser level 3", 1, 0, {}, 2, {{POW_LASER, 2}}, -1},
    {"a vulcan cannon with 50 rounds holds 98", 3, 50, {}, 0, {{POW_VULCAN_WEAPON, 1}}, 98},
#if VK_GAME == 2
    {"vulcan and gauss share 150 rounds", 0x43, 150, {}, 0, {{POW_VULCAN_WEAPON, 1}, {POW_GAUSS_WEAPON, 1}}, 98},
    {"super laser level 6", 1, 0, {}, 5, {{POW_SUPER_LASER, 2}}, -1},
#endif // VK_GAME == 2
};
INSTANTIATE_TEST_SUITE_P(Ships, egg_drop, testing::ValuesIn(egg_cases));

} // namespace
