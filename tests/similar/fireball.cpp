// Explosions under a fixed clock: area damage by distance, delayed deaths
// with the contents robots drop, the thinning of those contents, and the
// shower of fireballs of an exploding wall.
#include "fireball.h"

#include "collide-fixture.h"
#include "gameseg.h"
#include "vecmat.h"
#include "serial.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <vector>

using namespace vks;
using namespace collide_fixture;
using mine_fixture::at;

namespace
{

// One explosion at a given distance from the ship. All amounts are fixed-point, so a bare 2 in
// expected_loss means two of the smallest units, not 2.0.
struct area_case
{
	const char *what;
	int level;
	fix distance;
	fix expected_loss;
	friend std::ostream &operator<<(std::ostream &os, const area_case &c) { return os << c.what; }
};

class area_damage : public collide_test, public testing::WithParamInterface<area_case>
{
};

TEST_P(area_damage, FallsOffLinearlyToTheEdge)
{
	const auto &c = GetParam();
	Difficulty_level = c.level;
	vms_vector centre = ConsoleObject->pos;
	centre.z += c.distance;
	// The strength is 40.0 and the range 20.0, so the loss is 40.0 times (1 - distance / 20.0). At
	// 5.0 that leaves 30.0.
	object_create_badass_explosion(nullptr, 0, centre, F1_0, 2, 40 * F1_0, 20 * F1_0, 0, nullptr);
	// The loss is counted from 100.0, so the ship has to come out of the fixture with exactly that
	// much.
	EXPECT_EQ(100 * F1_0 - ConsoleObject->shields, c.expected_loss);
}

// The edge row stands one unit inside the range: 1 / 20.0 of 40.0 is two units. Only the level 0
// row depends on the game, with a quarter of the damage in game 2.
const area_case area_cases[] = {
    {"at the centre", 2, 0, 40 * F1_0},
    {"a quarter out", 2, 5 * F1_0, 30 * F1_0},
    {"at the edge", 2, 20 * F1_0 - 1, 2},
    {"beyond it", 2, 21 * F1_0, 0},
#if VK_GAME == 2
    {"a quarter on the easiest level", 0, 5 * F1_0, 30 * F1_0 / 4},
#else
    {"the easiest level takes it whole", 0, 5 * F1_0, 30 * F1_0},
#endif // VK_GAME == 2
};
INSTANTIATE_TEST_SUITE_P(Distances, area_damage, testing::ValuesIn(area_cases));

TEST_F(collide_test, RobotsAreHurtOnlyByExplosionsSomeoneElseCaused)
{
	// Every blast is centred on this robot, so one that counts costs it the full 10.0. Shields
	// carry over from step to step: 50.0, 50.0, 40.0, 30.0.
	object &robot = make(OBJ_ROBOT, 1, 1, CT_AI);
	robot.shields = 50 * F1_0;
	object &kin = make(OBJ_ROBOT, 1, 2, CT_AI);
	object &other = make(OBJ_ROBOT, 2, 2, CT_AI);
	object_create_badass_explosion(nullptr, 1, robot.pos, F1_0, 2, 10 * F1_0, 20 * F1_0, 0, nullptr);
	EXPECT_EQ(robot.shields, 50 * F1_0) << "no parent";
	object_create_badass_explosion(nullptr, 1, robot.pos, F1_0, 2, 10 * F1_0, 20 * F1_0, 0, &kin);
	EXPECT_EQ(robot.shields, 50 * F1_0) << "a robot of its own type";
	object_create_badass_explosion(nullptr, 1, robot.pos, F1_0, 2, 10 * F1_0, 20 * F1_0, 0, &other);
	EXPECT_EQ(robot.shields, 40 * F1_0) << "another robot type";
	object_create_badass_explosion(nullptr, 1, robot.pos, F1_0, 2, 10 * F1_0, 20 * F1_0, 0, ConsoleObject);
	EXPECT_EQ(robot.shields, 30 * F1_0) << "the player";
}

// Run the delayed explosion of obj to its end.
void run_explosions(int frames)
{
	// The object count is read again on each pass, so objects created by a step are reached too.
	// Dead fireballs stay in the pool here and have to be skipped.
	for (int f = 0; f < frames; ++f)
		for (unsigned i = 0; i < Objects.get_count(); ++i)
		{
			object &o = Objects.data()[i];
			if (o.type != OBJ_FIREBALL || (o.flags & OF_SHOULD_BE_DEAD))
				continue;
			// Nothing else ages the fireballs in these tests. The life is reduced before the
			// sequence step, so that the step sees the time left after this frame.
			o.lifeleft -= FrameTime;
			do_explosion_sequence(o);
		}
}

TEST_F(collide_test, ADestroyedRobotDropsWhatItCarries)
{
	object &robot = make(OBJ_ROBOT, 1, 1, CT_AI);
	robot.contains_type = OBJ_POWERUP;
	robot.contains_id = POW_MISSILE_4;
	robot.contains_count = 2;
	robot.matcen_creator = -1;
	// The quarter-second delay marks the robot as exploding at once but leaves it in the pool. The
	// 40 frames below must cover that delay and the first half of the explosion.
	explode_object(vmobjptridx(num(robot)), F1_0 / 4);
	EXPECT_TRUE(robot.flags & OF_EXPLODING);
	EXPECT_EQ(count_of(OBJ_POWERUP), 0u) << "contents come when the delay is over";
	run_explosions(40);
	EXPECT_EQ(count_of(OBJ_POWERUP, POW_MISSILE_4), 2u);
	EXPECT_TRUE(robot.flags & OF_SHOULD_BE_DEAD) << "the corpse goes halfway through the explosion";
}

TEST_F(collide_test, ALevelRobotsEnergyIsNotDropped)
{
	object &robot = make(OBJ_ROBOT, 1, 1, CT_AI);
	robot.contains_type = OBJ_POWERUP;
	robot.contains_id = POW_ENERGY;
	robot.contains_count = 1;
	robot.matcen_creator = -1;
	// The powerup is withheld by setting the count to 0. The count must therefore be restored
	// before the second call, which differs only in matcen_creator.
	maybe_replace_powerup_with_energy(robot);
	EXPECT_EQ(robot.contains_count, 0);
	robot.contains_count = 1;
	robot.matcen_creator = 0;
	maybe_replace_powerup_with_energy(robot);
	EXPECT_EQ(robot.contains_count, 1) << "made by a robot maker";
}

TEST_F(collide_test, AnOwnedCannonIsNeverDroppedAgain)
{
	// Bit value 2 stands for the cannon that POW_VULCAN_WEAPON would give, so the ship already
	// owns it.
	ConsoleObject->ctype.player_info.primary_weapon_flags = 1 | 2;
	// Either of two replacements is accepted, so several rounds are run. Each robot is deleted at
	// the end of its round to keep the pool from filling up.
	for (int i = 0; i < 20; ++i)
	{
		object &robot = make(OBJ_ROBOT, 1, 1, CT_AI);
		robot.contains_type = OBJ_POWERUP;
		robot.contains_id = POW_VULCAN_WEAPON;
		robot.contains_count = 1;
		robot.matcen_creator = 0;
		maybe_replace_powerup_with_energy(robot);
		EXPECT_TRUE(robot.contains_id == POW_SHIELD_BOOST || robot.contains_id == POW_VULCAN_AMMO) << int(robot.contains_id);
		obj_delete(vmobjptridx(num(robot)));
	}
}

// Small fireballs on an object (reactor fireworks, a dying robot or ship):
// within half its size of its centre, attached to it, sized by the scale.
TEST_F(collide_test, SmallFireballsSitOnTheirObjectScaledAndAttached)
{
	object &robot = make(OBJ_ROBOT, 1, 1, CT_AI, MT_PHYSICS, 4 * F1_0);
	for (const fix scale : {F1_0 / 4, F1_0, 2 * F1_0})
		for (int i = 0; i < 6; ++i)
		{
			// Clearing the link first makes the check below prove that this call attached a
			// fireball. Otherwise the one from the previous round would satisfy it.
			robot.attached_obj = object_none;
			create_small_fireball_on_object(vmobjptridx(num(robot)), scale, 1);
			ASSERT_NE(robot.attached_obj, object_none) << "scale " << scale;
			const object &f = Objects.data()[robot.attached_obj];
			EXPECT_EQ(f.type, OBJ_FIREBALL);
			EXPECT_EQ(f.ctype.expl_info.attach_parent, num(robot));
			// The random direction is only roughly of unit length.
			EXPECT_LE(vm_vec_dist(f.pos, robot.pos), 2 * F1_0 * 9 / 8) << "half the size out at most";
			// The size lies from half to one and a half times the scale: for a scale of 0.25, from
			// 0.125 up to but not including 0.375.
			EXPECT_GE(f.size, fixmul(scale, F1_0 / 2));
			EXPECT_LT(f.size, fixmul(scale, 3 * F1_0 / 2));
		}
}

TEST_F(collide_test, ASmallFireballOutsideTheMineIsNotMade)
{
	// Half the size is far beyond the three cubes, whatever the direction.
	object &robot = make(OBJ_ROBOT, 1, 1, CT_AI, MT_PHYSICS, 2000 * F1_0);
	for (int i = 0; i < 6; ++i)
		create_small_fireball_on_object(vmobjptridx(num(robot)), F1_0, 1);
	EXPECT_EQ(count_of(OBJ_FIREBALL), 0u);
	EXPECT_EQ(robot.attached_obj, object_none);
}

// Puts a blastable wall on both faces of the opening between segments 0 and 1. Each face has its
// own wall record, and side_ and cside_ name the sides that hold them.
class exploding_wall : public collide_test
{
      protected:
	unsigned side_ = 0, cside_ = 0;
	void SetUp() override
	{
		// The base set-up has to come first, because the search below reads the segments'
		// connections.
		collide_test::SetUp();
		for (unsigned s = 0; s < MAX_SIDES_PER_SEGMENT; ++s)
			if (Segments.data()[0].children[s] == 1)
				side_ = s;
		cside_ = find_connect_side(0, Segments.data()[1]);
		Walls.set_count(2);
		for (unsigned i = 0; i < 2; ++i)
		{
			wall &w = Walls.data()[i];
			w = {};
			w.segnum = static_cast<segnum_t>(i);
			w.sidenum = static_cast<int8_t>(i ? cside_ : side_);
			w.type = WALL_BLASTABLE;
			w.clip_num = 0;
			w.trigger = trigger_none;
			w.linked_wall = wall_none;
		}
		Segments.data()[0].sides[side_].wall_num = 0;
		Segments.data()[1].sides[cside_].wall_num = 1;
		// The clip's three textures are 10, 11 and 12, so a fully blasted side must end up showing
		// 12.
		WallAnims = {};
		WallAnims[0].num_frames = 3;
		WallAnims[0].frames = {{10, 11, 12}};
		Num_wall_anims = 1;
	}
	void TearDown() override
	{
		// The walls are removed before the base class tears down the rest, so none are left for
		// the next test.
		Walls.set_count(0);
		collide_test::TearDown();
	}
};

TEST_F(exploding_wall, OneSecondMakesAllFireballsAndBlastsBothSides)
{
	object &robot = make(OBJ_ROBOT, 1, 0, CT_AI);
	robot.shields = 50 * F1_0;
	// This call only enters the wall in the list. Fireballs appear when do_exploding_wall_frame
	// runs, hence the count of 0 just below.
	explode_wall(0, side_);
	EXPECT_EQ(count_of(OBJ_FIREBALL), 0u);
	// One frame as long as the whole explosion has to make up for all the skipped steps: 32
	// fireballs, the blasting of both faces and the release of the slot.
	FrameTime = F1_0;
	do_exploding_wall_frame();
	EXPECT_EQ(count_of(OBJ_FIREBALL), 32u);
	EXPECT_TRUE(Walls.data()[0].flags & WALL_BLASTED);
	EXPECT_TRUE(Walls.data()[1].flags & WALL_BLASTED);
	EXPECT_EQ(Segments.data()[0].sides[side_].tmap_num2 & TMAP_NUM2_TEXTURE_MASK, 12);
	EXPECT_EQ(expl_wall_list[0].segnum, segment_none) << "the slot is free again";
	EXPECT_LT(ConsoleObject->shields, 100 * F1_0) << "the area fireballs hurt a ship near the wall";
	EXPECT_EQ(robot.shields, 50 * F1_0) << "but no robot: they credit nobody";
}

TEST_F(exploding_wall, TheShowerThickensOverTheSecond)
{
	explode_wall(0, side_);
	// In fixed point this is 65536 / 30 = 2184, rounded down. Thirty frames add up to 65520, just
	// short of a second, which is why 31 are needed.
	FrameTime = F1_0 / 30;
	std::vector<unsigned> made;
	unsigned frames = 0, blasted_at = 0;
	// The limit of 40 frames ends the loop if the slot is never released. No fireball is aged in
	// here, so the growth of the count is the number made.
	while (expl_wall_list[0].segnum != segment_none && frames < 40)
	{
		const unsigned before = count_of(OBJ_FIREBALL);
		do_exploding_wall_frame();
		made.push_back(count_of(OBJ_FIREBALL) - before);
		++frames;
		if (!blasted_at && (Walls.data()[0].flags & WALL_BLASTED))
			blasted_at = frames;
	}
	ASSERT_EQ(frames, 31u);
	// 32 t^2 reaches 1 after about 0.18 s: the sixth frame.
	for (unsigned f = 0; f < 5; ++f)
		EXPECT_EQ(made[f], 0u) << "frame " << f;
	// After six frames t is 13104 / 65536, about 0.2, and 32 t^2 is about 1.28, so one is due.
	// After five it is about 0.89, so none is.
	EXPECT_EQ(made[5], 1u);
	EXPECT_GE(made[29], 2u) << "the last frames make about two each";
	unsigned total = 0;
	for (unsigned m : made)
		total += m;
	EXPECT_EQ(total, 32u);
	// 23 frames come to 50232 units, past the 49152 of three quarters of a second, while 22 come
	// to only 48048.
	EXPECT_EQ(blasted_at, 23u) << "past three quarters of a second";
}

TEST_F(exploding_wall, AnEleventhWallIsIgnored)
{
	// The same wall may fill every slot. The extra call then uses segment 1, so overwriting any
	// entry would show up as a changed segnum.
	for (unsigned i = 0; i < MAX_EXPLODING_WALLS; ++i)
		explode_wall(0, side_);
	for (const expl_wall &e : expl_wall_list)
		EXPECT_EQ(e.segnum, 0);
	explode_wall(1, cside_);
	for (const expl_wall &e : expl_wall_list)
		EXPECT_EQ(e.segnum, 0);
}

#if VK_GAME == 2
TEST(expl_wall_records, AreReadInEitherByteOrderAndChecked)
{
	// Three cubes give segments 0 to 2, so segment 1 is valid and segment 9 in the bad record is
	// not.
	mine_fixture::install(mine_fixture::cube_row(3));
	init_exploding_walls();
	// Slot 0: segment 1, side 2, half a second; slot 1 the same swapped;
	// slot 2 names a segment the mine lacks; slot 3 a free slot.
	const std::vector<uint8_t> plain = {1, 0, 0, 0, 2, 0, 0, 0, 0, 0x80, 0, 0};
	const std::vector<uint8_t> swapped = {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0x80, 0};
	const std::vector<uint8_t> bad = {9, 0, 0, 0, 2, 0, 0, 0, 0, 0x80, 0, 0};
	const std::vector<uint8_t> free_slot = {0xff, 0xff, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
	serial::byte_reader r0(plain), r1(swapped), r2(bad), r3(free_slot);
	// The second argument asks for byte swapping. The last two are the first slot and the one
	// after the last, so each call fills a single slot.
	expl_wall_read_n_swap(r0, 0, 0, 1);
	expl_wall_read_n_swap(r1, 1, 1, 2);
	expl_wall_read_n_swap(r2, 0, 2, 3);
	expl_wall_read_n_swap(r3, 0, 3, 4);
	for (unsigned i = 0; i < 2; ++i)
	{
		EXPECT_EQ(expl_wall_list[i].segnum, 1);
		EXPECT_EQ(expl_wall_list[i].sidenum, 2);
		EXPECT_EQ(expl_wall_list[i].time, F1_0 / 2);
	}
	EXPECT_EQ(expl_wall_list[2].segnum, segment_none);
	EXPECT_EQ(expl_wall_list[3].segnum, segment_none);
	serial::byte_reader r4(plain);
	// The range 9 to 11 runs past the end of the list and must throw. It needs a fresh reader
	// because r0 has already been read to its end.
	EXPECT_THROW(expl_wall_read_n_swap(r4, 0, 9, 11), std::out_of_range);
	init_exploding_walls();
}
#endif // VK_GAME == 2

} // namespace
