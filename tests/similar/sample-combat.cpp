// The sample level under the per-frame step: a shot meets the ship, a
// robot dies and drops what it carries, the blastable wall bursts, and each
// powerup the level holds gives its effect.
#include "collide.h"
#include "fireball.h"
#include "gamepal.h"
#include "powerup.h"
#include "robot.h"
#include "sample-level.h"
#include "weapon.h"

#include <gtest/gtest.h>

#include <map>

using namespace vks;

namespace
{

// The fixture swaps the global weapon, robot, powerup and wall-clip tables for plain entries, so
// that outcomes hang on the values a test sets itself. A combat test puts a shot straight into the
// object list with fire, lets run advance the world a fixed number of frames, then reads the
// objects, walls and player left behind. The powerup test skips the frames and calls the collision
// directly. The last test stands outside the fixture and checks only what loading does to a
// changed level.
class sample_combat : public sample_level::sample_level_test
{
      protected:
	// Member initialisers run before SetUp, so these copies hold the tables as they were before
	// the base class clears some of them.
	decltype(Weapon_info) saved_weapons = Weapon_info;
	decltype(Robot_info) saved_robots = Robot_info;
	decltype(Powerup_info) saved_powerups = Powerup_info;
	unsigned saved_n_powerups = N_powerup_types;
	unsigned saved_n_wall_anims = Num_wall_anims;
	void SetUp() override
	{
		// Must come before the base SetUp, which loads the level and its powerups under this
		// count.
		N_powerup_types = MAX_POWERUP_TYPES;
		sample_level_test::SetUp();
		Weapon_info = {};
		for (auto &w : Weapon_info)
		{
			w.robot_hit_vclip = w.wall_hit_vclip = 0;
			// A cleared entry would hold 0, which is a sound index of its own; -1 stands for no
			// sound.
			w.wall_hit_sound = w.robot_hit_sound = -1;
			w.impact_size = F1_0;
			w.multi_damage_scale = F1_0;
		}
		Robot_info = {};
		for (auto &r : Robot_info)
		{
			r.exp1_vclip_num = r.exp2_vclip_num = 0;
			r.exp1_sound_num = r.exp2_sound_num = -1;
			r.model_num = -1;
		}
		for (auto &p : Powerup_info)
			p = {0, -1, F1_0, 0};
		// The wall test reads slot 0 of the list, so it has to start empty.
		init_exploding_walls();
	}
	void TearDown() override
	{
		Weapon_info = saved_weapons;
		Robot_info = saved_robots;
		Powerup_info = saved_powerups;
		N_powerup_types = saved_n_powerups;
		Num_wall_anims = saved_n_wall_anims;
		// Pickups and hits can tint the palette, and a tint left behind would carry over into
		// later tests.
		PaletteRedAdd = PaletteGreenAdd = PaletteBlueAdd = 0;
		Flash_effect = 0;
		WallAnims = {};
		init_exploding_walls();
	}
	// Works only for an object inside the Objects array, since the index is the distance from its
	// start.
	static objnum_t num(const object &o) { return static_cast<objnum_t>(&o - Objects.data()); }
	// A shot of strength shields from shooter at pos in seg flying along v.
	static object &fire(const object &shooter, segnum_t seg, const vms_vector &pos, const vms_vector &v, fix shields)
	{
		const imobjptridx_t made = obj_create(OBJ_WEAPON, LASER_ID, seg, pos, nullptr, F1_0 / 2, CT_WEAPON, MT_PHYSICS, RT_NONE);
		EXPECT_NE(made, object_none);
		object &w = *static_cast<object *>(made);
		// The shot's shields are the damage it does: 5.0 takes the ship from 100.0 to 95.0.
		w.shields = shields;
		w.lifeleft = 10 * F1_0;
		w.mtype.phys_info.velocity = v;
		w.mtype.phys_info.mass = F1_0 / 8;
		laser_info &li = w.ctype.laser_info;
		li.parent_type = shooter.type;
		li.parent_num = num(shooter);
		// Slots are reused, so the number alone does not identify the shooter; the signature does.
		li.parent_signature = shooter.signature;
		li.multiplier = F1_0;
		li.creation_time = GameTime64;
		li.last_hitobj = object_none;
		li.hitobj_list.reset();
		return w;
	}
	// A frame lasts 1/8 second, so 8 frames are one second of game time. The clock moves on after
	// the walls and objects have been handled.
	static void run(int frames)
	{
		for (int i = 0; i < frames; ++i)
		{
			do_exploding_wall_frame();
			object_move_all();
			step_frame();
		}
	}
	// Returns the lowest matching slot, or null if there is none; a negative id matches any id.
	static object *first(uint8_t type, int id = -1)
	{
		for (unsigned i = 0; i < Objects.get_count(); ++i)
			if (Objects.data()[i].type == type && (id < 0 || Objects.data()[i].id == id))
				return &Objects.data()[i];
		return nullptr;
	}
	static unsigned count(uint8_t type, int id)
	{
		unsigned n = 0;
		// An object marked dead keeps its slot and type until it is removed, so the flag has to be
		// tested too.
		for (unsigned i = 0; i < Objects.get_count(); ++i)
			n += Objects.data()[i].type == type && Objects.data()[i].id == id && !(Objects.data()[i].flags & OF_SHOULD_BE_DEAD);
		return n;
	}
};

TEST_F(sample_combat, ARobotsShotHurtsTheShip)
{
	object *robot = first(OBJ_ROBOT);
	ASSERT_TRUE(robot);
	object &ship = *ConsoleObject;
	ship.mtype.phys_info.velocity = {};
	vms_vector from = ship.pos;
	// At 40.0 a second the shot covers 5.0 a frame, enough to cross this 4.0 gap in one frame of
	// flight.
	from.z += 4 * F1_0;
	fire(*robot, ship.segnum, from, {0, 0, -40 * F1_0}, 5 * F1_0);
	run(8);
	EXPECT_EQ(ship.shields, 95 * F1_0);
}

TEST_F(sample_combat, ADestroyedRobotDropsItsMissiles)
{
	object *robot = first(OBJ_ROBOT, 0);
	ASSERT_TRUE(robot);
	ASSERT_EQ(robot->contains_count, 2);
	robot->mtype.phys_info.velocity = {};
	// Without a controller and with no velocity the robot stays in the line of fire.
	robot->control_type = CT_NONE;
	vms_vector from = robot->pos;
	from.x -= 4 * F1_0;
	fire(*ConsoleObject, robot->segnum, from, {40 * F1_0, 0, 0}, 200 * F1_0);
	const auto signature = robot->signature;
	run(16);
	// Exploding, or already gone and its slot given to another object
	// (how soon depends on the explosion's clip and debris).
	EXPECT_TRUE((robot->flags & OF_EXPLODING) || robot->signature != signature || robot->type != OBJ_ROBOT);
	EXPECT_EQ(Players[0].num_kills_level, 1);
	EXPECT_EQ(count(OBJ_POWERUP, POW_MISSILE_1), 2u);
}

TEST_F(sample_combat, TheBlastableWallBurstsAndOpens)
{
	constexpr segnum_t blast_seg = 5;
	const side &s = Segments.data()[blast_seg].sides[WTOP];
	ASSERT_NE(s.wall_num, wall_none);
	wall &w = Walls.data()[s.wall_num];
	ASSERT_EQ(w.type, WALL_BLASTABLE);
	// Its animation, as the sample tables have it.
	ASSERT_GE(w.clip_num, 0);
	// The base SetUp cleared this table, so the wall's clip has to be filled in before the shot
	// lands.
	wclip &anim = WallAnims[static_cast<unsigned>(w.clip_num)];
	anim.num_frames = 3;
	anim.frames = {{4, 4, 4}};
	anim.flags = WCF_BLASTABLE | WCF_EXPLODES;
	// The count must reach past the clip's index: clip 0 needs a count of 1.
	Num_wall_anims = static_cast<unsigned>(w.clip_num) + 1;
	vms_vector centre;
	compute_segment_center(centre, Segments.data()[blast_seg]);
	fire(*ConsoleObject, blast_seg, centre, {0, 40 * F1_0, 0}, 200 * F1_0);
	// Half a second: long enough for the hit to enter the wall in the list, too short for the
	// burst to finish.
	run(4);
	EXPECT_NE(expl_wall_list[0].segnum, segment_none) << "the wall explodes";
	EXPECT_FALSE(w.flags & WALL_BLASTED) << "not at once";
	unsigned fireballs = 0;
	// Looks after each frame because fireballs are short-lived. One that lasts several frames is
	// counted several times, so the sum only shows that some appeared.
	for (int i = 0; i < 32; ++i)
	{
		run(1);
		for (unsigned k = 0; k < Objects.get_count(); ++k)
			fireballs += Objects.data()[k].type == OBJ_FIREBALL;
	}
	EXPECT_TRUE(w.flags & WALL_BLASTED);
	EXPECT_GT(fireballs, 0u);
	EXPECT_EQ(expl_wall_list[0].segnum, segment_none);
}

TEST_F(sample_combat, EveryPowerupOfTheLevelGivesItsEffect)
{
	object &ship = *ConsoleObject;
	player_info &pl = ship.ctype.player_info;
	std::map<int, unsigned> taken;
	for (unsigned i = 0; i < Objects.get_count(); ++i)
	{
		object &p = Objects.data()[i];
		if (p.type != OBJ_POWERUP)
			continue;
		// A copy, because pl refers to the live data the collision changes. Shields are kept in
		// the object itself and are saved separately.
		const player_info before = pl;
		const fix shields = ship.shields;
		vms_vector point = p.pos;
		collide_two_objects(ship, p, point);
		EXPECT_TRUE(p.flags & OF_SHOULD_BE_DEAD) << "powerup " << int(p.id) << " is used up";
		++taken[p.id];
		switch (p.id)
		{
		case POW_ENERGY:
			EXPECT_EQ(pl.energy, before.energy + 12 * F1_0);
			break;
		case POW_SHIELD_BOOST:
			// The starting 100.0 is no ceiling: the two boosts bring the shields to 112.0 and then
			// 124.0.
			EXPECT_EQ(ship.shields, shields + 12 * F1_0);
			break;
		case POW_KEY_BLUE:
			EXPECT_TRUE(pl.powerup_flags & PLAYER_FLAGS_BLUE_KEY);
			break;
		case POW_LASER:
			EXPECT_EQ(pl.laser_level, before.laser_level + 1);
			break;
		case POW_MISSILE_4:
			EXPECT_EQ(pl.secondary_ammo[CONCUSSION_INDEX], before.secondary_ammo[CONCUSSION_INDEX] + 4);
			break;
		case POW_VULCAN_AMMO:
			EXPECT_EQ(pl.vulcan_ammo, before.vulcan_ammo + 98);
			break;
		default:
			ADD_FAILURE() << "a powerup the test does not know: " << int(p.id);
		}
	}
	// Also catches a loop that met no powerups, which would otherwise pass without checking
	// anything.
	const std::map<int, unsigned> expected{{POW_ENERGY, 2}, {POW_SHIELD_BOOST, 2}, {POW_KEY_BLUE, 1}};
	EXPECT_EQ(taken, expected);
}

TEST(level_contents, ContentsOfAnIllegalTypeAreDropped)
{
	auto d = vkgen::sample_level(1, sample_level::this_game);
	unsigned robot = 0;
	while (robot < d.objects.size() && d.objects[robot].type != OBJ_ROBOT)
		++robot;
	// Stops here if the search ran off the end, before the index is used.
	ASSERT_LT(robot, d.objects.size());
	d.objects[robot].contains_type = OBJ_HOSTAGE;
	d.objects[robot].contains_count = 2;
	// The bad contents do not make the load fail; only the count is set to zero. The robot is
	// found again by the same index, as objects keep their order from the description.
	ASSERT_EQ(load_level_bytes("odd.lvl", vkgen::level_file(d, sample_level::this_game)), LEVEL_LOADED) << Level_load_error;
	EXPECT_EQ(Objects.data()[robot].contains_count, 0);
}

} // namespace
