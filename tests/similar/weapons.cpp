// Weapons in the sample corridor: what each weapon costs and makes when
// fired, the fusion multiplier, the omega chain, shot relations, the homing
// clock and a homing missile turning on a robot, selection by the pilot's
// orders, pickups with their caps and messages, and drops.
#include "laser.h"
#include "weapon.h"

#include "cheats.h"
#include "hudmsg.h"
#include "digi.h"
#include "endlevel.h"
#include "frametime.h"
#include "game.h"
#include "gamepal.h"
#include "gameseq.h"
#include "kconfig.h"
#include "mine-fixture.h"
#include "multi.h"
#include "newdemo.h"
#include "object.h"
#include "physics.h"
#include "playership.h"
#include "playsave.h"
#include "powerup.h"
#include "text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

using namespace vks;
using mine_fixture::at;

namespace
{

constexpr fix F1 = F1_0;

// Texts the messages below are made of.
struct named_text
{
	unsigned n;
	const char *text;
};
#if VK_GAME == 1
const named_text test_texts[] = {{104, "Laser"}, {105, "Vulcan"}, {106, "Spread"}, {107, "Plasma"}, {108, "Fusion"}, {109, "Concussion"}, {110, "Homing"}, {111, "Proxbomb"}, {112, "Smart"}, {113, "Mega"}, {23, "Already"}, {129, "s"}, {124, "selected"}, {130, "No primary"}, {131, "Already have"}};
#else
// The same words sit at other numbers in the two games: "selected" is 124 in game 1 and 144 in
// game 2. Each number may appear once only, since SetUp would otherwise save its own replacement
// as the original text.
const named_text test_texts[] = {{104, "Laser"}, {105, "Vulcan"}, {106, "Spread"}, {107, "Plasma"}, {108, "Fusion"}, {109, "Super"}, {110, "Gauss"}, {111, "Helix"}, {112, "Phoenix"}, {113, "Omega"}, {114, "Concussion"}, {115, "Homing"}, {116, "Proxbomb"}, {117, "Smart"}, {118, "Mega"}, {119, "Flash"}, {120, "Guided"}, {121, "Smartmine"}, {122, "Mercury"}, {123, "Shaker"}, {23, "Already"}, {149, "s"}, {144, "selected"}, {145, "No"}, {150, "No primary"}, {151, "Already have"}};
#endif // VK_GAME == 1

// The newest HUD message.
std::string last_message()
{
	// The size is tested first because n is unsigned: with an empty queue n - 1 would wrap round
	// to a huge index.
	const std::size_t n = HUD_messages.size();
	return n ? HUD_messages[n - 1].message.data() : "";
}

// Whether a queued HUD message is this one.
bool said(const std::string &text)
{
	for (const hudmsg &m : HUD_messages)
		if (text == m.message.data())
			return true;
	return false;
}

class weapons : public testing::Test
{
      protected:
	// Indexed by text number, not by position in test_texts. Only the entries that test_texts
	// replaces are filled and restored.
	std::array<const char *, N_TEXT_STRINGS> saved_texts{};
	std::array<weapon_info, MAX_WEAPON_TYPES> saved_weapons;
	player_ship saved_ship;
	player_config saved_cfg;
	// Every weapon gets the same plain values, so a test sets only the one or two fields it is
	// about and its expected numbers can be worked out by hand.
	void SetUp() override
	{
		saved_weapons = Weapon_info;
		saved_ship = only_player_ship;
		saved_cfg = PlayerCfg;
		// The mine and the object pool are set up before ConsoleObject is used, as the lines below
		// move that object and link it into segment 0.
		mine_fixture::install(vkgen::sample_level(1, VK_GAME == 1 ? vkgen::game::vk1 : vkgen::game::vk2));
		init_objects();
		object &ship = *ConsoleObject;
		ship.pos = ship.last_pos = at(10, 10, 10);
		obj_relink(0, 0);
		ship.orient = vms_matrix{{F1, 0, 0}, {0, F1, 0}, {0, 0, F1}};
		ship.size = 2 * F1;
		ship.ctype.player_info = {};
		ship.ctype.player_info.energy = 100 * F1;
		// Bit 0 is the laser. The other tests add their weapon with 1u << slot and keep this bit.
		ship.ctype.player_info.primary_weapon_flags = 1;
		Players[0].objnum = 0;
		Player_num = 0;
		Viewer = ConsoleObject;
		Game_mode = 0;
		// The difficulty picks the entry of the per-difficulty arrays. A test that changes only
		// strength[2] relies on this 2.
		Difficulty_level = 2;
		// A start well above 0 leaves room to set fire times in the past, and makes a
		// Last_omega_fire_time of 0 lie long ago.
		GameTime64 = 100 * F1;
		// 65536 / 32 is 2048 without remainder, so sums of frame times in the tests come out
		// exact.
		FrameTime = F1 / 32;
		Player_dead_state = 0;
		// Outside the exit flight, which spares the ship all damage.
		Endlevel_sequence = 0;
		Newdemo_state = ND_STATE_NORMAL;
		cheats = {};
		Controls = {};
		Fusion_charge = 0;
		Last_omega_fire_time = 0;
		Delayed_secondary = 0;
		Guided_missile = {};
		Missile_viewer = nullptr;
		InitWeaponOrdering();
		HUD_clear_messages();
		PlayerCfg.NoFireAutoselect = FiringAutoselectMode::Immediate;
		PlayerCfg.CycleAutoselectOnly = 0;
		// A fixed seed, so that scatter and random lifetimes repeat from run to run.
		vkc::d_srand(1);
		for (unsigned i = 0; i < MAX_WEAPON_TYPES; ++i)
		{
			weapon_info &w = Weapon_info[i];
			w = {};
			w.render_type = 1;
			w.flash_vclip = w.robot_hit_vclip = w.wall_hit_vclip = w.weapon_vclip = -1;
			w.flash_sound = w.robot_hit_sound = w.wall_hit_sound = -1;
			w.fire_count = 1;
			w.speedvar = 128;
			w.children = weapon_id_type::unspecified;
			// With the ship's 100.0 of energy, a pull that costs one full share leaves 99.0. The
			// wait of 1/4 s below is what the tests add to GameTime64 for the next fire time.
			w.energy_usage = F1;
			w.fire_wait = F1 / 4;
			w.blob_size = F1;
			w.mass = F1;
			w.lifetime = 12 * F1;
			w.strength.fill(10 * F1);
			w.speed.fill(100 * F1);
		}
		// Even guns sit on the right and odd ones on the left, guns 0 to 3 at the height of the
		// ship's centre and the others 1 lower. Gun 7 points are behind the ship at z -3. Tests
		// tell guns apart by the side a shot starts on.
		for (std::size_t g = 0; g < N_PLAYER_GUNS; ++g)
			only_player_ship.gun_points[g] = at(g % 2 ? -2 : 2, g < 4 ? 0 : -1, g == 7 ? -3 : 3);
		for (const auto &t : test_texts)
		{
			saved_texts[t.n] = Text_string[t.n];
			Text_string[t.n] = t.text;
		}
	}
	void TearDown() override
	{
		// Walks the same table as SetUp, so exactly the replaced texts get their old pointers
		// back.
		for (const auto &t : test_texts)
			Text_string[t.n] = saved_texts[t.n];
		Weapon_info = saved_weapons;
		only_player_ship = saved_ship;
		PlayerCfg = saved_cfg;
		Controls = {};
		HUD_clear_messages();
		Game_mode = GM_GAME_OVER;
		FrameTime = 0;
	}
	static player_info &pi() { return ConsoleObject->ctype.player_info; }
	// Live weapon objects of one id.
	static std::vector<object *> weapons_of(unsigned id)
	{
		// The result follows the order of the pool. Tests that fire several shots read it as the
		// order of firing, which holds while new shots take higher slots. Shots already marked
		// dead are left out.
		std::vector<object *> r;
		for (unsigned i = 0; i < Objects.get_count(); ++i)
		{
			object &o = Objects.data()[i];
			if (o.type == OBJ_WEAPON && o.id == id && !(o.flags & OF_SHOULD_BE_DEAD))
				r.push_back(&o);
		}
		return r;
	}
	// The caller must name the segment that holds the position; along the corridor that is z / 20,
	// so z 110 goes with segment 5. The robot has radius 4 and no control or movement type, so it
	// stays where it is put.
	static object &make_robot(const vms_vector &pos, segnum_t seg)
	{
		const imobjptridx_t r = obj_create(OBJ_ROBOT, 0, seg, pos, nullptr, 4 * F1, CT_NONE, MT_NONE, RT_NONE);
		EXPECT_NE(r, object_none);
		return *static_cast<object *>(r);
	}
	// An omega shot: its carrier is gone at once.
	static void fire_omega()
	{
		EXPECT_EQ(Laser_create_new({0, 0, F1}, at(10, 10, 14), 0, vmobjptridx(ConsoleObject), OMEGA_ID, 0), object_none);
	}
	static object &fire(weapon_id_type id, const vms_vector &dir = {0, 0, F1})
	{
		// Creates the shot directly, 4 in front of the ship, without the trigger code. No fire
		// time is looked at, so tests about cost and timing use do_laser_firing_player or
		// do_missile_firing instead.
		const imobjptridx_t w = Laser_create_new(dir, at(10, 10, 14), 0, vmobjptridx(ConsoleObject), id, 0);
		EXPECT_NE(w, object_none);
		return *static_cast<object *>(w);
	}
};

// The damage multiplier of a fusion shot by its charge.
struct fusion_case
{
	fix charge;
	fix multiplier;
	friend std::ostream &operator<<(std::ostream &os, const fusion_case &c) { return os << "charge " << c.charge; }
};

class fusion_multiplier : public weapons, public testing::WithParamInterface<fusion_case>
{
};

// The charge is read when the shot is created, so it has to be set before fire().
TEST_P(fusion_multiplier, FollowsTheCharge)
{
	Fusion_charge = GetParam().charge;
	EXPECT_EQ(fire(FUSION_ID).ctype.laser_info.multiplier, GetParam().multiplier);
}

// Up to a charge of 4.0 the factor is 1 + charge / 2: 1.0 gives 1.5, 2.0 gives 2.0 and 4.0 gives
// 3.0. One unit above 4.0 it jumps to 4.0 and stays there. A charge of zero or less counts as an
// uncharged shot.
const fusion_case fusion_cases[] = {{0, F1}, {-F1, F1}, {F1, 3 * F1 / 2}, {2 * F1, 2 * F1}, {4 * F1, 3 * F1}, {4 * F1 + 1, 4 * F1}, {9 * F1, 4 * F1}};
INSTANTIATE_TEST_SUITE_P(Table, fusion_multiplier, testing::ValuesIn(fusion_cases));

TEST_F(weapons, CreatedShotCarriesItsShooterLifeAndSpeed)
{
	Weapon_info[PLASMA_ID].speed.fill(60 * F1);
	// Only the entry for difficulty 2 is changed; the shot's shields must then be 7.0 and not the
	// common 10.0.
	Weapon_info[PLASMA_ID].strength[2] = 7 * F1;
	object &w = fire(PLASMA_ID);
	EXPECT_EQ(w.ctype.laser_info.parent_num, 0);
	EXPECT_EQ(w.ctype.laser_info.parent_type, OBJ_PLAYER);
	EXPECT_EQ(w.ctype.laser_info.parent_signature, ConsoleObject->signature);
	EXPECT_EQ(w.shields, 7 * F1);
	EXPECT_EQ(w.lifeleft, 12 * F1);
	EXPECT_EQ(w.mtype.phys_info.velocity.z, 60 * F1);
	EXPECT_EQ(w.render_type, RT_LASER);
	// The quad lasers weaken each laser bolt.
	pi().powerup_flags |= PLAYER_FLAGS_QUAD_LASERS;
	// 0xC000 is 0.75 of 0x10000. The next line checks that the quad flag leaves a plasma shot at
	// 1.0.
	EXPECT_EQ(fire(LASER_ID_L2).ctype.laser_info.multiplier, 0xC000);
	EXPECT_EQ(fire(PLASMA_ID).ctype.laser_info.multiplier, F1);
	// A shot fired by a shot belongs to the first shooter.
	object &child = *static_cast<object *>(Laser_create_new({0, 0, F1}, w.pos, w.segnum, vmobjptridx(&w), LASER_ID, 0));
	// The parent is the ship in slot 0, not the slot of the shot that was passed as the shooter.
	EXPECT_EQ(child.ctype.laser_info.parent_num, 0);
	EXPECT_EQ(child.ctype.laser_info.parent_type, OBJ_PLAYER);
}

TEST_F(weapons, EasyShotNeedsAClearLineFromTheShootersCentre)
{
	// From the corridor into the solid side: nothing.
	EXPECT_EQ(Laser_create_new_easy({0, 0, F1}, at(-1, 10, 10), vmobjptridx(ConsoleObject), LASER_ID, 0), object_none);
	// The same call from a point inside the corridor succeeds, so the refusal above comes from the
	// blocked line and not from the weapon.
	EXPECT_NE(Laser_create_new_easy({0, 0, F1}, at(10, 10, 14), vmobjptridx(ConsoleObject), LASER_ID, 0), object_none);
}

// One trigger pull of each primary: energy and ammunition afterwards and
// the shots made.
struct primary_case
{
	const char *what;
	unsigned slot;
	unsigned laser_level;
	uint32_t powerup_flags;
	fix energy_usage;
	// The shots one pull is spread over: the energy cost is divided by it, as the plasma row
	// shows.
	int8_t fire_count;
	int8_t ammo_usage;
	unsigned weapon_id;
	unsigned shots;
	fix energy_after;
	unsigned vulcan_after;
	friend std::ostream &operator<<(std::ostream &os, const primary_case &c) { return os << c.what; }
};

class primary_firing : public weapons, public testing::WithParamInterface<primary_case>
{
};

// Runs the whole trigger path for one weapon: cost, guns, shots and the next fire time, with all
// inputs set on the ship and in the weapon's entry first.
TEST_P(primary_firing, CostsAndShots)
{
	const auto &c = GetParam();
	weapon_info &w = Weapon_info[Primary_weapon_to_weapon_info[c.slot]];
	w.energy_usage = c.energy_usage;
	w.fire_count = c.fire_count;
	w.ammo_usage = c.ammo_usage;
	// The laser bit is kept beside the tested weapon. The last check then shows that a pull the
	// ship can pay for does not change the selection.
	pi().primary_weapon_flags = static_cast<uint16_t>(1 | 1u << c.slot);
	pi().Primary_weapon = static_cast<uint8_t>(c.slot);
	pi().laser_level = static_cast<uint8_t>(c.laser_level);
	pi().powerup_flags = c.powerup_flags;
	pi().vulcan_ammo = 1000;
	pi().Omega_charge = F1;
	// Due exactly now, with no time left over from before, so one call makes one salvo. An earlier
	// time could add a second one.
	pi().Next_laser_fire_time = GameTime64;
	EXPECT_EQ(do_laser_firing_player(), 1);
	EXPECT_EQ(pi().energy, c.energy_after);
	EXPECT_EQ(pi().vulcan_ammo, c.vulcan_after);
	EXPECT_EQ(weapons_of(c.weapon_id).size(), c.shots);
	EXPECT_EQ(pi().Next_laser_fire_time, GameTime64 + F1 / 4);
	EXPECT_EQ(pi().Primary_weapon, c.slot);
}

// Each row can be worked out from its own fields. Vulcan uses 13 rounds, 1000 - 13 = 987, and no
// energy. Plasma costs 1.0 with a fire count of 2, so a salvo takes 0.5. Fusion costs 2.0 and
// leaves 98.0. The shot count is per salvo: two for the lasers, four with the quad flag, five for
// helix.
const primary_case primary_cases[] = {
    {"laser", LASER_INDEX, 0, 0, F1, 1, 0, LASER_ID_L1, 2, 99 * F1, 1000},
    {"laser level 4", LASER_INDEX, 3, 0, F1, 1, 0, LASER_ID_L4, 2, 99 * F1, 1000},
    {"quad lasers", LASER_INDEX, 0, PLAYER_FLAGS_QUAD_LASERS, F1, 1, 0, LASER_ID_L1, 4, 99 * F1, 1000},
    {"vulcan", VULCAN_INDEX, 0, 0, 0, 1, 13, VULCAN_ID, 1, 100 * F1, 987},
#if VK_GAME == 1
    {"spreadfire", SPREADFIRE_INDEX, 0, 0, F1 / 2, 1, 0, VN1_SPREADFIRE_ID, 3, 100 * F1 - F1 / 2, 1000},
#else
    {"spreadfire", SPREADFIRE_INDEX, 0, 0, F1 / 2, 1, 0, SPREADFIRE_ID, 3, 100 * F1 - F1 / 2, 1000},
#endif // VK_GAME == 1
    {"plasma, half the cost a salvo", PLASMA_INDEX, 0, 0, F1, 2, 0, PLASMA_ID, 2, 100 * F1 - F1 / 2, 1000},
    {"fusion", FUSION_INDEX, 0, 0, 2 * F1, 1, 0, FUSION_ID, 2, 98 * F1, 1000},
#if VK_GAME == 2
    {"super laser", LASER_INDEX, 4, 0, F1, 1, 0, LASER_ID_L5, 2, 99 * F1, 1000},
    {"laser level 6", LASER_INDEX, 5, 0, F1, 1, 0, LASER_ID_L6, 2, 99 * F1, 1000},
    {"gauss", GAUSS_INDEX, 0, 0, 0, 1, 13, GAUSS_ID, 1, 100 * F1, 987},
    {"helix", HELIX_INDEX, 0, 0, F1, 1, 0, HELIX_ID, 5, 99 * F1, 1000},
    {"phoenix", PHOENIX_INDEX, 0, 0, F1, 1, 0, PHOENIX_ID, 2, 99 * F1, 1000},
    {"a fire count of 0 counts as 1", PHOENIX_INDEX, 0, 0, F1, 0, 0, PHOENIX_ID, 2, 99 * F1, 1000},
#endif // VK_GAME == 2
};
INSTANTIATE_TEST_SUITE_P(Table, primary_firing, testing::ValuesIn(primary_cases));

TEST_F(weapons, ShortOfEnergyTheTriggerFiresNothingAndAutoselects)
{
	// A plasma salvo costs 5.0 and the ship has 4.0, enough for the laser at 1.0. Only that
	// difference lets game 2 fall back to the laser.
	Weapon_info[PLASMA_ID].energy_usage = 5 * F1;
	pi().primary_weapon_flags = 1 | 1u << PLASMA_INDEX;
	pi().Primary_weapon = PLASMA_INDEX;
	pi().energy = 4 * F1;
	Weapon_info[LASER_ID].energy_usage = F1;
	pi().Next_laser_fire_time = GameTime64 - F1 / 64;
	EXPECT_EQ(do_laser_firing_player(), 0);
	EXPECT_TRUE(weapons_of(PLASMA_ID).empty());
#if VK_GAME == 2
	EXPECT_EQ(pi().Primary_weapon, LASER_INDEX);
	// The new weapon is not ready at once: the switch puts the next shot 1.0 s ahead.
	EXPECT_EQ(pi().Next_laser_fire_time, GameTime64 + F1);
#else
	// Game 1 leaves the choice to the player.
	EXPECT_EQ(pi().Primary_weapon, PLASMA_INDEX);
#endif // VK_GAME == 2
}

TEST_F(weapons, ShortOfEnergyForTheLaserTheFireTimeIsNow)
{
	// Half of what a laser salvo costs, with no other weapon to turn to.
	pi().energy = F1 / 2;
	pi().Next_laser_fire_time = GameTime64 - F1 / 64;
	EXPECT_EQ(do_laser_firing_player(), 0);
	EXPECT_TRUE(weapons_of(LASER_ID).empty());
#if VK_GAME == 2
	// The fire time is pulled up to the present. Left in the past, it would pile up lateness and
	// let several salvos go as soon as there is energy again.
	EXPECT_EQ(pi().Next_laser_fire_time, GameTime64);
	EXPECT_EQ(last_message(), "No primary");
#endif // VK_GAME == 2
}

TEST_F(weapons, ALongFrameFiresTwoSalvosAndChargesEachItsShare)
{
	// Four salvos' worth of fire time have passed, but the carry is limited
	// to one frame: two salvos, the second charging the running count.
	pi().Next_laser_fire_time = GameTime64 - F1 / 4;
	FrameTime = F1 / 2;
	EXPECT_EQ(do_laser_firing_player(), 2);
	// The first salvo costs 1.0 and the second 2.0, as the charge is multiplied by the running
	// count, so 97.0 is left. Two bolts for each salvo make the four below.
	EXPECT_EQ(pi().energy, 100 * F1 - F1 - 2 * F1);
	EXPECT_EQ(weapons_of(LASER_ID).size(), 4u);
}

// One secondary trigger pull: the missile made, the ammunition left and the
// gun that fired.
struct secondary_case
{
	unsigned slot;
	unsigned weapon_id;
	friend std::ostream &operator<<(std::ostream &os, const secondary_case &c) { return os << "slot " << c.slot; }
};

class secondary_firing : public weapons, public testing::WithParamInterface<secondary_case>
{
};

// Each row fires the same way; only the slot and the weapon it must produce change. The energy
// check at the end shows that missiles are paid for with ammunition alone, although every weapon
// entry here has an energy cost.
TEST_P(secondary_firing, UsesOneMissile)
{
	const auto &c = GetParam();
	pi().Secondary_weapon = static_cast<int8_t>(c.slot);
	pi().secondary_ammo[c.slot] = 3;
	pi().Next_missile_fire_time = GameTime64;
	do_missile_firing(0);
	EXPECT_EQ(pi().secondary_ammo[c.slot], 2);
	EXPECT_EQ(weapons_of(c.weapon_id).size(), 1u);
	EXPECT_EQ(pi().Next_missile_fire_time, GameTime64 + F1 / 4);
	EXPECT_EQ(pi().energy, 100 * F1);
}

const secondary_case secondary_cases[] = {
    {CONCUSSION_INDEX, CONCUSSION_ID},
    {HOMING_INDEX, HOMING_ID},
    {PROXIMITY_INDEX, PROXIMITY_ID},
    {SMART_INDEX, SMART_ID},
    {MEGA_INDEX, MEGA_ID},
#if VK_GAME == 2
    {SMISSILE1_INDEX, FLASH_ID},
    {GUIDED_INDEX, GUIDEDMISS_ID},
    {SMART_MINE_INDEX, SUPERPROX_ID},
    {SMISSILE4_INDEX, MERCURY_ID},
    {SMISSILE5_INDEX, EARTHSHAKER_ID},
#endif // VK_GAME == 2
};
INSTANTIATE_TEST_SUITE_P(Table, secondary_firing, testing::ValuesIn(secondary_cases));

TEST_F(weapons, MissilesAlternateBetweenTheTwoMissileGuns)
{
	pi().Secondary_weapon = CONCUSSION_INDEX;
	pi().secondary_ammo[CONCUSSION_INDEX] = 2;
	do_missile_firing(0);
	// The clock is not moved between the shots. Setting the fire time to now is what makes the
	// second missile due.
	pi().Next_missile_fire_time = GameTime64;
	do_missile_firing(0);
	const auto shots = weapons_of(CONCUSSION_ID);
	ASSERT_EQ(shots.size(), 2u);
	// Gun 4 on the right, gun 5 on the left.
	EXPECT_GT(shots[0]->pos.x, 10 * F1);
	// The shots are compared with the ship's own x of 10, so the gun positions from SetUp decide
	// the sides.
	EXPECT_LT(shots[1]->pos.x, 10 * F1);
	// Out of missiles: nothing, and the selection moves on.
	pi().Next_missile_fire_time = GameTime64;
	do_missile_firing(0);
	EXPECT_EQ(weapons_of(CONCUSSION_ID).size(), 2u);
}

TEST_F(weapons, FlareCostsEnergyAndSticks)
{
	Weapon_info[FLARE_ID].energy_usage = 2 * F1;
	Flare_create(vmobjptridx(ConsoleObject));
	const auto flares = weapons_of(FLARE_ID);
	ASSERT_EQ(flares.size(), 1u);
	EXPECT_EQ(pi().energy, 98 * F1);
	EXPECT_TRUE(flares[0]->mtype.phys_info.flags & PF_STICK);
	// A flare's life is varied by chance around the 12.0 s of its entry, so the test accepts one
	// second either way.
	EXPECT_GE(flares[0]->lifeleft, 11 * F1);
	EXPECT_LE(flares[0]->lifeleft, 13 * F1);
}

TEST_F(weapons, ProximityBombsAndShotsByAge)
{
	object &bomb = fire(PROXIMITY_ID);
	// laser_are_related takes slot numbers, and the slot is the object's distance from the start
	// of the pool.
	const objnum_t b = static_cast<objnum_t>(&bomb - Objects.data());
	// The bomb's age is moved through the game clock. Game 2 still protects the layer at 1.5 s and
	// 3.0 s and no longer at 5.0 s; in game 1 the protection has ended by 2.5 s.
	GameTime64 += 3 * F1 / 2;
	EXPECT_TRUE(laser_are_related(b, 0));
#if VK_GAME == 2
	GameTime64 += 3 * F1 / 2;
	EXPECT_TRUE(laser_are_related(b, 0)) << "3 s old";
	GameTime64 += 2 * F1;
#else
	GameTime64 += F1;
#endif // VK_GAME == 2
	EXPECT_FALSE(laser_are_related(b, 0)) << "old enough to hit its layer";
	// Two shots of one shooter pass through each other.
	object &l1 = fire(LASER_ID), &l2 = fire(LASER_ID);
	EXPECT_TRUE(laser_are_related(static_cast<objnum_t>(&l1 - Objects.data()), static_cast<objnum_t>(&l2 - Objects.data())));
	// A shot of another shooter hits the bomb; in game 2 shots of two
	// shooters pass through each other.
	object &robot = make_robot(at(10, 10, 50), 2);
	object &enemy = *static_cast<object *>(Laser_create_new({0, 0, -F1}, at(10, 10, 45), 2, vmobjptridx(&robot), LASER_ID, 0));
	const objnum_t e = static_cast<objnum_t>(&enemy - Objects.data());
	// Not related means the two can hit each other: another shooter's shot can set off the bomb.
	EXPECT_FALSE(laser_are_related(e, b));
	EXPECT_EQ(laser_are_related(e, static_cast<objnum_t>(&l1 - Objects.data())), VK_GAME == 2 ? 1 : 0);
	// The robot's shot is related to the robot that fired it, but not to the ship, so it can hit
	// the one and not the other.
	EXPECT_FALSE(laser_are_related(e, 0));
	EXPECT_TRUE(laser_are_related(e, static_cast<objnum_t>(&robot - Objects.data())));
}

// The homing clock: ticks counted over frames of the given lengths, from
// a clock with nothing carried.
struct homer_case
{
	const char *what;
	std::vector<fix> frames;
	int ticks;
	friend std::ostream &operator<<(std::ostream &os, const homer_case &c) { return os << c.what; }
};

// Needs no mine and no ship, as only the frame time goes into the clock.
class homer_tick : public testing::TestWithParam<homer_case>
{
};

TEST_P(homer_tick, CountsTicks)
{
	// A long frame leaves the most carry, three empty frames use it up.
	FrameTime = F1;
	calc_d_homer_tick();
	FrameTime = 0;
	// The carry lives inside the clock and cannot be reset from here, so it is filled to its limit
	// and then drained. The fourth empty frame must give no tick; if it did, the counts below
	// would start from an unknown remainder.
	for (int i = 0; i < 3; ++i)
	{
		calc_d_homer_tick();
		ASSERT_TRUE(d_homer_tick_step);
	}
	calc_d_homer_tick();
	ASSERT_FALSE(d_homer_tick_step);
	int ticks = 0;
	// The counter is never set to 0, so only its difference over the test means anything. It must
	// agree with the number of frames that reported a tick.
	const int before = d_homer_tick_count;
	for (const fix t : GetParam().frames)
	{
		FrameTime = t;
		calc_d_homer_tick();
		ticks += d_homer_tick_step;
	}
	EXPECT_EQ(ticks, GetParam().ticks);
	EXPECT_EQ(d_homer_tick_count - before, ticks);
	FrameTime = 0;
}

// A tick lasts 0x888 = 2184 units. A frame of 1/60 s is 1092, so two make one tick and 60 frames
// make 30. 200 frames of 327 add up to 65400, which holds 29 whole ticks. The 0.2 s frame is worth
// six, but gives one at once and three more from the limited carry, and the rest is lost.
const homer_case homer_cases[] = {
    {"one tick's time", {0x888}, 1},
    {"just short of a tick", {0x887}, 0},
    {"two halves", {0x444, 0x444}, 1},
    {"a 0.2 s frame carries at most three more ticks", {0x3333, 0, 0, 0, 0, 0}, 4},
    {"60 frames a second", std::vector<fix>(60, F1 / 60), 30},
    {"200 frames of 1/200 s, each 327 units", std::vector<fix>(200, F1 / 200), 29},
};
INSTANTIATE_TEST_SUITE_P(Table, homer_tick, testing::ValuesIn(homer_cases));

// Follows one missile from the trigger to its target. The target is chosen at launch, steering
// starts a little later, and each pass of the loop then stands for one frame of the game.
TEST_F(weapons, HomingMissileTurnsOnARobot)
{
	Weapon_info[HOMING_ID].homing_flag = 1;
	Weapon_info[HOMING_ID].speed.fill(40 * F1);
	Weapon_info[HOMING_ID].lifetime = 20 * F1;
	// A robot ahead and to the right, inside the search cone.
	object &robot = make_robot(at(15, 10, 110), 5);
	const objnum_t r = static_cast<objnum_t>(&robot - Objects.data());
	pi().Secondary_weapon = HOMING_INDEX;
	pi().secondary_ammo[HOMING_INDEX] = 1;
	do_missile_firing(0);
	const auto shots = weapons_of(HOMING_ID);
	ASSERT_EQ(shots.size(), 1u);
	object &m = *shots[0];
	EXPECT_EQ(m.ctype.laser_info.track_goal, r);
	EXPECT_EQ(Network_laser_track, r);
	// Young, it flies straight.
	const vms_vector v0 = m.mtype.phys_info.velocity;
	// 65536 / 30 is 2184, exactly one homing tick, so every frame from here on may steer.
	FrameTime = F1 / 30;
	calc_d_homer_tick();
	Laser_do_weapon_sequence(vmobjptridx(&m));
	EXPECT_EQ(m.mtype.phys_info.velocity, v0);
	// Then it turns towards the robot and reaches it.
	fix closest = vm_vec_dist(m.pos, robot.pos);
	fix most_right = 0;
	// 120 frames are 4 s, and at speed 40 that is 160 units of flight, well over the roughly 100
	// to the robot. The type check ends the loop early if the missile's object is gone.
	for (int frame = 0; frame < 120 && m.type == OBJ_WEAPON; ++frame)
	{
		// The clocks move first, because the weapon step reads the tick flags they set. Steering
		// then changes the velocity, and the physics step moves the missile with it.
		GameTime64 += FrameTime;
		calc_d_tick();
		calc_d_homer_tick();
		Laser_do_weapon_sequence(vmobjptridx(&m));
		do_physics_sim(m);
		closest = std::min<fix>(closest, vm_vec_dist(m.pos, robot.pos));
		most_right = std::max(most_right, m.mtype.phys_info.velocity.x);
	}
	// Measured between centres, so a distance below the sum of the two radii means that they
	// touched.
	EXPECT_LT(closest, robot.size + m.size) << "the missile reaches the robot";
	EXPECT_GT(most_right, F1) << "it turned to the right";
}

TEST_F(weapons, TargetSearchSeesOnlyThroughOpenings)
{
	Weapon_info[HOMING_ID].homing_flag = 1;
	object &w = fire(HOMING_ID, {0, 0, F1});
	// A robot behind the closed door on the right of cube 4 is not seen,
	// one down the corridor is.
	make_robot(at(30, 10, 90), 10);
	// Only the robot in segment 10 exists at this point, so object_none means it was looked at and
	// refused. The second robot is made afterwards for the opposite case.
	EXPECT_EQ(call_find_homing_object_complete(w.pos, w), object_none);
	object &seen = make_robot(at(10, 10, 130), 6);
	EXPECT_EQ(call_find_homing_object_complete(w.pos, w).get_unchecked_index(), static_cast<objnum_t>(&seen - Objects.data()));
#if VK_GAME == 2
	Weapon_info[PLASMA_ID].homing_flag = 0;
	object &p = fire(PLASMA_ID);
	// In game 2, asking for a target on behalf of a weapon that does not home is an error in the
	// caller and throws.
	EXPECT_THROW(call_find_homing_object_complete(p.pos, p), std::logic_error);
#endif // VK_GAME == 2
}

TEST_F(weapons, SmartMissileReleasesSixChildrenAndOnlyTheLastSounds)
{
	Weapon_info[SMART_ID].children = PLAYER_SMART_HOMING_ID;
	object &smart = fire(SMART_ID);
	// Called directly, so the missile itself stays in the pool and can release a second set
	// further down.
	create_weapon_smart_children(vmobjptridx(&smart));
	const auto children = weapons_of(PLAYER_SMART_HOMING_ID);
	ASSERT_EQ(children.size(), 6u);
	for (const object *c : children)
	{
		EXPECT_EQ(c->ctype.laser_info.parent_num, 0) << "the children belong to the ship";
		// With nobody in sight the children still fly, each without a target.
		EXPECT_EQ(c->ctype.laser_info.track_goal, object_none);
	}
	// With a robot in sight every child targets it.
	object &robot = make_robot(at(10, 10, 50), 2);
	create_weapon_smart_children(vmobjptridx(&smart));
	const auto more = weapons_of(PLAYER_SMART_HOMING_ID);
	ASSERT_EQ(more.size(), 12u);
	// The first six are the children from the earlier call, released before there was a robot. The
	// new ones follow them in the pool, so the check starts at index 6.
	for (std::size_t i = 6; i < more.size(); ++i)
		EXPECT_EQ(more[i]->ctype.laser_info.track_goal, static_cast<objnum_t>(&robot - Objects.data()));
}

#if VK_GAME == 2
// The omega chain: blobs made by the distance to a target placed ahead.
struct omega_case
{
	double target_z; // the robot's place down the corridor
	unsigned blobs;
	friend std::ostream &operator<<(std::ostream &os, const omega_case &c) { return os << "target at z " << c.target_z; }
};

class omega_chain : public weapons, public testing::WithParamInterface<omega_case>
{
};

TEST_P(omega_chain, BlobCountByDistance)
{
	// The segment follows from the position: 22.9 / 20 gives segment 1 and 64 / 20 gives segment
	// 3.
	make_robot(at(10, 10, GetParam().target_z), static_cast<segnum_t>(GetParam().target_z / 20));
	pi().Omega_charge = F1;
	fire_omega();
	EXPECT_EQ(weapons_of(OMEGA_ID).size(), GetParam().blobs);
}

// Shots start 4.0 ahead of the ship, at z 14.
const omega_case omega_cases[] = {{22.9, 2}, {20, 2}, {29, 3}, {44, 6}, {64, 10}};
// The distance counts from z 14. Targets at 29, 44 and 64 are 15, 30 and 50 away and get 3, 6 and
// 10 blobs, one for every 5 units. The nearer ones, at 6 and 8.9, still get two.
INSTANTIATE_TEST_SUITE_P(Table, omega_chain, testing::ValuesIn(omega_cases));

TEST_F(weapons, OmegaWithoutTargetReachesEightyAhead)
{
	pi().Omega_charge = F1;
	fire_omega();
	const auto blobs = weapons_of(OMEGA_ID);
	// Sixteen blobs, less those the scatter put outside the corridor.
	ASSERT_GE(blobs.size(), 12u);
	ASSERT_LE(blobs.size(), 16u);
	// A shot costs the same charge whether or not it finds a target.
	EXPECT_EQ(pi().Omega_charge, F1 - OMEGA_CHARGE_PER_SHOT);
	EXPECT_EQ(blobs.back()->movement_type, MT_PHYSICS) << "the tip flies on";
	EXPECT_EQ(blobs.front()->movement_type, MT_NONE);
}

TEST_F(weapons, OmegaFiresOnLowChargeOnlyWithoutEnergy)
{
	// A tenth of a full charge. While the ship has energy to recharge from, such a weak shot is
	// refused; with the energy gone the same charge is allowed to fire.
	pi().Omega_charge = F1 / 10;
	pi().energy = 10 * F1;
	fire_omega();
	EXPECT_TRUE(weapons_of(OMEGA_ID).empty());
	pi().energy = 0;
	fire_omega();
	EXPECT_FALSE(weapons_of(OMEGA_ID).empty());
}

TEST_F(weapons, OmegaRechargesFromEnergyAfterAPause)
{
	pi().primary_weapon_flags |= 1u << OMEGA_INDEX;
	pi().Omega_charge = 0;
	// The last shot is set to this very moment, so the first call falls into the pause and must
	// change nothing. Half a second later the pause is over.
	Last_omega_fire_time = GameTime64;
	FrameTime = F1 / 4;
	omega_charge_frame();
	EXPECT_EQ(pi().Omega_charge, 0) << "within the pause";
	GameTime64 += F1 / 2;
	omega_charge_frame();
	// A frame of 1/4 s restores 1/16, so an empty cannon takes 4 s to fill. Energy is taken in
	// proportion to the charge gained, not to the time passed.
	EXPECT_EQ(pi().Omega_charge, F1 / 16);
	EXPECT_EQ(pi().energy, 100 * F1 - fixmul(OMEGA_ENERGY_RATE, F1 / 16));
}

TEST_F(weapons, SmartMineGoesOffNearARobotOnceArmed)
{
	object &mine = fire(SUPERPROX_ID);
	make_robot(at(10, 10, 18), 0);
	// The mine's age is not stored but follows from its remaining life. 12.0 - 1.9 leaves 10.1 s
	// and stands for an age of 1.9 s; the second setting below stands for 2.1 s. The arming time
	// lies between them.
	mine.lifeleft = Weapon_info[SUPERPROX_ID].lifetime - 19 * F1 / 10;
	Super_mines_yes = 1;
	process_super_mines_frame();
	EXPECT_NE(mine.lifeleft, 1) << "1.9 s old";
	mine.lifeleft = Weapon_info[SUPERPROX_ID].lifetime - 21 * F1 / 10;
	// Raised again so that the second sweep does not depend on what the first one left in the
	// flag.
	Super_mines_yes = 1;
	process_super_mines_frame();
	// One unit of time is the smallest life there is, so the mine ends in its next step.
	EXPECT_EQ(mine.lifeleft, 1);
}

TEST_F(weapons, EarthshakerRocksForTwoSecondsWithFallingLoudness)
{
	init_smega_detonates();
	init_seismic_disturbances();
	// Switches off the level's own tremors, so that any loudness seen below comes from the
	// missile.
	Level_shake_frequency = 0;
	smega_rock_stuff();
	std::vector<int> volumes;
	FrameTime = F1 / 4;
	for (int i = 0; i < 10; ++i)
	{
		// The loudness is noted before the clock moves on, so entry i belongs to i / 4 seconds.
		// Entry 7 is at 1.75 s and still audible; entry 8 is at 2.0 s and must be silent.
		do_seismic_stuff();
		volumes.push_back(Seismic_tremor_volume);
		GameTime64 += FrameTime;
	}
	EXPECT_EQ(volumes[0], 16);
	for (std::size_t i = 1; i < 8; ++i)
		EXPECT_LE(volumes[i], volumes[i - 1]);
	EXPECT_GT(volumes[7], 0);
	EXPECT_EQ(volumes[8], 0);
	EXPECT_FALSE(Seismic_sound_playing);
}
#endif // VK_GAME == 2

// Selection by the pilot's orders.

TEST_F(weapons, AutoselectTakesTheBestUsableAboveTheMarker)
{
	pi().primary_weapon_flags = 1 | 1u << VULCAN_INDEX | 1u << PLASMA_INDEX;
	pi().Primary_weapon = PLASMA_INDEX;
	// Without energy the plasma cannon and the laser are both out, as each costs 1.0. The vulcan
	// stays usable because its energy cost is set to 0.
	pi().energy = 0;
	pi().vulcan_ammo = 100;
	Weapon_info[VULCAN_ID].energy_usage = 0;
	auto_select_primary_weapon();
	EXPECT_EQ(pi().Primary_weapon, VULCAN_INDEX);
	EXPECT_EQ(last_message(), "Vulcan selected");
	// Put the vulcan below the marker: nothing usable above it.
	pi().Primary_weapon = PLASMA_INDEX;
	// The statement below closes the gap that vulcan leaves in the order and writes it into the
	// freed last place, behind the marker. The order keeps its length and each weapon still
	// appears once.
	auto &order = PlayerCfg.PrimaryOrder;
	*std::remove(order.begin(), order.end(), VULCAN_INDEX) = VULCAN_INDEX;
	auto_select_primary_weapon();
	// The selection falls to the laser although it cannot be fired, and the message says so.
	EXPECT_EQ(pi().Primary_weapon, LASER_INDEX);
	EXPECT_EQ(last_message(), "No primary");
}

TEST_F(weapons, PickupAutoselectsByOrderAndMarker)
{
	EXPECT_EQ(pick_up_primary(PLASMA_INDEX), 1);
	EXPECT_EQ(pi().Primary_weapon, PLASMA_INDEX);
	EXPECT_EQ(last_message(), "Plasma!");
	// Below plasma in the order: taken, not selected.
	EXPECT_EQ(pick_up_primary(VULCAN_INDEX), 1);
	EXPECT_EQ(pi().Primary_weapon, PLASMA_INDEX);
	// A result of 0 means that the weapon was not taken, so its powerup can stay where it is.
	EXPECT_EQ(pick_up_primary(VULCAN_INDEX), 0);
	EXPECT_EQ(last_message(), "Already have Vulcan!");
	// With the trigger held and the delayed mode, once it is let go.
	PlayerCfg.NoFireAutoselect = FiringAutoselectMode::Delayed;
	Controls.state.fire_primary = 1;
	EXPECT_EQ(pick_up_primary(FUSION_INDEX), 1);
	EXPECT_EQ(pi().Primary_weapon, PLASMA_INDEX);
	delayed_autoselect();
	// The waiting selection must outlast frames in which the trigger is still held. It takes
	// effect in the first call after the release.
	EXPECT_EQ(pi().Primary_weapon, PLASMA_INDEX);
	Controls.state.fire_primary = 0;
	delayed_autoselect();
	EXPECT_EQ(pi().Primary_weapon, FUSION_INDEX);
}

TEST_F(weapons, CyclingFollowsTheOrderAndSkipsUnusable)
{
	pi().primary_weapon_flags = 1 | 1u << VULCAN_INDEX | 1u << FUSION_INDEX;
	// The vulcan is owned but empty. With an ammunition use of 1 it counts as unusable, and
	// cycling has to step over it.
	pi().vulcan_ammo = 0;
	Weapon_info[VULCAN_ID].ammo_usage = 1;
	pi().Primary_weapon = FUSION_INDEX;
	// Fusion, then (vulcan has no ammunition) the laser, then fusion again.
	CyclePrimary();
	EXPECT_EQ(pi().Primary_weapon, LASER_INDEX);
	CyclePrimary();
	EXPECT_EQ(pi().Primary_weapon, FUSION_INDEX);
	std::replace(PlayerCfg.PrimaryOrder.begin(), PlayerCfg.PrimaryOrder.end(), ORDER_NEVER_AUTOSELECT, uint8_t{77});
	// The order now holds an unknown 77 and no marker. Cycling reports such a damaged order
	// instead of searching on.
	EXPECT_THROW(CyclePrimary(), std::runtime_error);
}

TEST_F(weapons, WeaponKeysSelectOwnedSlots)
{
	do_primary_weapon_select(PLASMA_INDEX);
	// A weapon the ship does not own is refused and the old selection stays.
	EXPECT_EQ(pi().Primary_weapon, LASER_INDEX);
	pi().primary_weapon_flags |= 1u << PLASMA_INDEX;
	do_primary_weapon_select(PLASMA_INDEX);
	EXPECT_EQ(pi().Primary_weapon, PLASMA_INDEX);
	EXPECT_EQ(pi().Next_laser_fire_time, GameTime64 + F1);
#if VK_GAME == 2
	// The laser key toggles to the super laser only when it is owned.
	do_primary_weapon_select(LASER_INDEX);
	EXPECT_EQ(pi().Primary_weapon, LASER_INDEX);
	do_primary_weapon_select(LASER_INDEX);
	EXPECT_EQ(pi().Primary_weapon, LASER_INDEX);
	// With the laser already selected, its key asks for the super laser, which this ship lacks.
	// The selection stays and the reason appears as a message.
	EXPECT_EQ(last_message(), "No Super!");
#endif // VK_GAME == 2
}

// Pickups with their caps and messages.
struct secondary_pickup_case
{
	const char *what;
	unsigned slot;
	unsigned held;
	int count;
	bool ammo_rack;
	// 1 when at least one missile was taken, 0 when there was no room at all.
	int result;
	unsigned held_after;
	const char *message;
	friend std::ostream &operator<<(std::ostream &os, const secondary_pickup_case &c) { return os << c.what; }
};

class secondary_pickup : public weapons, public testing::WithParamInterface<secondary_pickup_case>
{
};

TEST_P(secondary_pickup, CapAndMessage)
{
	const auto &c = GetParam();
	pi().secondary_ammo[c.slot] = static_cast<uint8_t>(c.held);
	if (c.ammo_rack)
		pi().powerup_flags |= PLAYER_FLAGS_AMMO_RACK;
	EXPECT_EQ(pick_up_secondary(c.slot, c.count), c.result);
	EXPECT_EQ(pi().secondary_ammo[c.slot], c.held_after);
	EXPECT_EQ(last_message(), c.message);
}

// The caps are 20 concussion and 10 homing missiles. From 18 held and 4 offered only 2 fit, and
// the message names those 2. When a single missile goes in, even out of four offered, the singular
// form is used. The rack lifts the homing cap to 20, so all four fit on top of 10.
const secondary_pickup_case secondary_pickup_cases[] = {
    {"four into two free places", CONCUSSION_INDEX, 18, 4, false, 1, 20, "2 Concussions"},
    {"at the cap", CONCUSSION_INDEX, 20, 4, false, 0, 20, "Already 20 Concussions!"},
    {"one missile", HOMING_INDEX, 3, 1, false, 1, 4, "Homing!"},
    {"the last place", HOMING_INDEX, 9, 4, false, 1, 10, "Homing!"},
#if VK_GAME == 2
    {"the ammo rack doubles the cap", HOMING_INDEX, 10, 4, true, 1, 14, "4 Homings"},
#endif // VK_GAME == 2
};
INSTANTIATE_TEST_SUITE_P(Table, secondary_pickup, testing::ValuesIn(secondary_pickup_cases));

TEST_F(weapons, VulcanAmmoCapAndAutoselect)
{
	pi().primary_weapon_flags |= 1u << VULCAN_INDEX;
	Weapon_info[VULCAN_ID].energy_usage = 0;
	// The result is the number of rounds taken, not a yes or no, so that the caller can leave the
	// rest in the powerup.
	EXPECT_EQ(pick_up_vulcan_ammo(500, true), 500);
	EXPECT_EQ(pi().Primary_weapon, VULCAN_INDEX) << "ammunition for an empty vulcan selects it";
	// Only the room up to the cap is filled: 1568 - 500 = 1068 in game 2 and 784 - 500 = 284 in
	// game 1. The next pickup then finds no room.
	EXPECT_EQ(pick_up_vulcan_ammo(5000, true), static_cast<int>(VULCAN_AMMO_MAX) - 500);
	EXPECT_EQ(pick_up_vulcan_ammo(1000, true), 0);
#if VK_GAME == 2
	EXPECT_EQ(VULCAN_AMMO_MAX, 1568u);
	pi().powerup_flags |= PLAYER_FLAGS_AMMO_RACK;
	// The rack doubles the cap to 3136, and with 1568 held there is room for exactly as many
	// again.
	EXPECT_EQ(pick_up_vulcan_ammo(5000, true), 1568);
	EXPECT_EQ(pi().vulcan_ammo, 3136);
#else
	EXPECT_EQ(VULCAN_AMMO_MAX, 784u);
#endif // VK_GAME == 2
}

TEST_F(weapons, FirstMissilesOfAKindAutoselect)
{
	pi().Secondary_weapon = CONCUSSION_INDEX;
	pi().secondary_ammo[CONCUSSION_INDEX] = 5;
	EXPECT_EQ(pick_up_secondary(SMART_INDEX, 1), 1);
	// None of this kind was held before, and smart missiles rank above concussion missiles in the
	// default order, so they are selected.
	EXPECT_EQ(pi().Secondary_weapon, SMART_INDEX);
	// Proximity bombs rank below the marker.
	EXPECT_EQ(pick_up_secondary(PROXIMITY_INDEX, 4), 1);
	EXPECT_EQ(pi().Secondary_weapon, SMART_INDEX);
}

TEST_F(weapons, DroppingVulcanSharesTheAmmunitionWithGauss)
{
	pi().primary_weapon_flags |= 1u << VULCAN_INDEX;
	pi().Primary_weapon = VULCAN_INDEX;
	// An odd number, to show where the leftover round goes: 1001 / 2 gives 500 to the dropped
	// weapon, and the ship keeps 501 for its gauss cannon. In game 1 no other weapon uses the
	// rounds, so all of them go.
	pi().vulcan_ammo = 1001;
#if VK_GAME == 2
	pi().primary_weapon_flags |= 1u << GAUSS_INDEX;
	const unsigned thrown = 500, kept = 501;
#else
	const unsigned thrown = 1001, kept = 0;
#endif // VK_GAME == 2
	DropCurrentWeapon();
	// The whole queue is searched, as dropping the weapon in hand also selects another one, which
	// can add a message after this one.
	EXPECT_TRUE(said("Vulcan dropped!"));
	EXPECT_EQ(pi().vulcan_ammo, kept);
	EXPECT_FALSE(pi().primary_weapon_flags & (1u << VULCAN_INDEX));
	const imobjptridx_t p = obj_find_first_of_type(OBJ_POWERUP);
	ASSERT_NE(p, object_none);
	EXPECT_EQ(static_cast<object *>(p)->id, Primary_weapon_to_powerup[VULCAN_INDEX]);
	// The dropped powerup carries the rounds it was given, so together with those kept none are
	// lost.
	EXPECT_EQ(static_cast<object *>(p)->ctype.powerup_info.count, static_cast<int>(thrown));
	// The base laser stays.
	pi().Primary_weapon = LASER_INDEX;
	DropCurrentWeapon();
	EXPECT_EQ(last_message(), "You cannot drop your base weapon!");
}

TEST_F(weapons, WhatANetworkGameGrantsAtSpawnIsNotDropped)
{
	Game_mode = GM_NETWORK;
#if VK_GAME == 2
	Netgame.SpawnGrantedItems = 2 | 1u << 3 | 1u << 4;
#else
	// The low bits hold a granted laser level of 2; the two bits above them grant the quad lasers
	// and the vulcan. Game 2 uses one more bit for the level, so the others sit one place higher.
	Netgame.SpawnGrantedItems = 2 | 1u << 2 | 1u << 3;
#endif // VK_GAME == 2
	pi().primary_weapon_flags |= 1u << VULCAN_INDEX;
	pi().Primary_weapon = VULCAN_INDEX;
	DropCurrentWeapon();
	EXPECT_EQ(last_message(), "You cannot drop granted Vulcan!");
	// Granted quad lasers count as none: the granted laser level stays.
	pi().powerup_flags |= PLAYER_FLAGS_QUAD_LASERS;
	pi().laser_level = 2;
	pi().Primary_weapon = LASER_INDEX;
	DropCurrentWeapon();
	EXPECT_EQ(last_message(), "You cannot drop granted lasers!");
	// Checked after both attempts: a refused drop must not leave a powerup in the mine either.
	EXPECT_EQ(obj_find_first_of_type(OBJ_POWERUP), object_none);
	// TearDown does not touch the network settings, so the test clears them itself.
	Netgame = {};
}

struct secondary_drop_case
{
	unsigned held;
	unsigned powerup;
	unsigned held_after;
	friend std::ostream &operator<<(std::ostream &os, const secondary_drop_case &c) { return os << c.held << " held"; }
};

class secondary_drop : public weapons, public testing::WithParamInterface<secondary_drop_case>
{
};

TEST_P(secondary_drop, HomingMissilesByFourWhenTheCountAllows)
{
	pi().Secondary_weapon = HOMING_INDEX;
	pi().secondary_ammo[HOMING_INDEX] = static_cast<uint8_t>(GetParam().held);
	DropSecondaryWeapon();
	EXPECT_EQ(pi().secondary_ammo[HOMING_INDEX], GetParam().held_after);
	const imobjptridx_t p = obj_find_first_of_type(OBJ_POWERUP);
	ASSERT_NE(p, object_none);
	EXPECT_EQ(static_cast<object *>(p)->id, GetParam().powerup);
}

// A drop takes four missiles as one pack when the count is a multiple of four, otherwise a single
// one. From 7 one goes and leaves 6; from 8 a pack goes, under another powerup id, and leaves 4.
// The last missile can be dropped as well.
const secondary_drop_case secondary_drop_cases[] = {{7, 18, 6}, {8, 19, 4}, {1, 18, 0}};
INSTANTIATE_TEST_SUITE_P(Table, secondary_drop, testing::ValuesIn(secondary_drop_cases));

TEST_F(weapons, ProximityBombsDropOnlyByFour)
{
	pi().Secondary_weapon = PROXIMITY_INDEX;
	pi().secondary_ammo[PROXIMITY_INDEX] = 3;
	DropSecondaryWeapon();
	// There is no single-bomb powerup to fall back on, so three bombs stay on board.
	EXPECT_EQ(last_message(), "You need at least 4 to drop!");
	EXPECT_EQ(pi().secondary_ammo[PROXIMITY_INDEX], 3);
}

// The frame's primary fire control: the held control fires when the
// weapon's time has come, never while dying; the fusion cannon charges
// while it is held and fires once let go.
class fire_control : public weapons
{
      protected:
	// The charging of the fusion cannon spans several frames and keeps its state in globals, so
	// all of them are put at rest before each test.
	void SetUp() override
	{
		weapons::SetUp();
		Global_laser_firing_count = Global_missile_firing_count = 0;
		Auto_fire_fusion_cannon_time = 0;
		d_tick_step = 0;
		PaletteRedAdd = PaletteGreenAdd = PaletteBlueAdd = 0;
		ConsoleObject->shields = 100 * F1;
		ConsoleObject->mtype.phys_info = {};
		ConsoleObject->mtype.phys_info.mass = F1;
		pi().Next_laser_fire_time = GameTime64;
		// The shot itself is free here. Whatever energy a fusion test sees disappear was taken by
		// the charging.
		Weapon_info[FUSION_ID].energy_usage = 0;
	}
	void TearDown() override
	{
		Auto_fire_fusion_cannon_time = 0;
		Fusion_charge = 0;
		Global_laser_firing_count = Global_missile_firing_count = 0;
		PaletteRedAdd = PaletteGreenAdd = PaletteBlueAdd = 0;
		Player_dead_state = 0;
		d_tick_step = 0;
		weapons::TearDown();
	}
	// Writes the selection directly. The game's own selection would also push the next fire time
	// 1.0 s ahead, and the tests could not fire in the same frame.
	static void select(uint8_t slot)
	{
		pi().primary_weapon_flags = static_cast<uint16_t>(pi().primary_weapon_flags | 1u << slot);
		pi().Primary_weapon = slot;
	}
	// One frame of the fire control, then the clock moves on.
	static void frame(bool held)
	{
		// The control is set before FireLaser reads it, and the clock moves afterwards. Weapons
		// due at the current GameTime64 can therefore go off in the first call.
		Controls.state.fire_primary = held;
		FireLaser();
		GameTime64 += FrameTime;
	}
};

struct trigger_case
{
	const char *what;
	bool held;
	fix ready_in;
	uint8_t dead_state;
	std::size_t lasers;
	// Missiles still waiting to be fired. Two are put in before the frame to see that the laser
	// trigger leaves them alone, while dying cancels them.
	int missiles_after; // of 2 asked for
	friend std::ostream &operator<<(std::ostream &os, const trigger_case &c) { return os << c.what; }
};

class trigger : public fire_control, public testing::WithParamInterface<trigger_case>
{
};

TEST_P(trigger, FiresTheHeldControlWhenItsTimeHasCome)
{
	const auto &c = GetParam();
	pi().Next_laser_fire_time = GameTime64 + c.ready_in;
	Player_dead_state = c.dead_state;
	Global_missile_firing_count = 2;
	frame(c.held);
	EXPECT_EQ(weapons_of(LASER_ID).size(), c.lasers);
	// Laser shots asked for in a frame are also fired in it, so nothing may be left over for the
	// next.
	EXPECT_EQ(Global_laser_firing_count, 0);
	EXPECT_EQ(Global_missile_firing_count, c.missiles_after);
}

// A ready laser makes one salvo of two bolts. A wait of 1/8 s is four frames long, so one frame
// with the control held is too early.
const trigger_case trigger_cases[] = {
    {"held and ready", true, 0, 0, 2, 2},
    {"let go", false, 0, 0, 0, 2},
    {"held before its time", true, F1 / 8, 0, 0, 2},
    {"held while dying", true, 0, 1, 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Frame, trigger, testing::ValuesIn(trigger_cases));

TEST_F(fire_control, FusionChargesWhileHeldAndFiresOnceLetGo)
{
	select(FUSION_INDEX);
	for (int f = 0; f < 8; ++f)
	{
		// The shake is tied to the game tick and not to the frame. Only the last of the eight
		// frames is marked as one, which is enough to see it.
		d_tick_step = f == 7;
		frame(true);
	}
	EXPECT_TRUE(weapons_of(FUSION_ID).empty()) << "nothing goes off while held";
	// Eight frames of 1/32 s give a charge of 0.25, and the energy falls from 100.0 to 97.75.
	EXPECT_EQ(Fusion_charge, 8 * FrameTime);
	EXPECT_EQ(pi().energy, 100 * F1 - 2 * F1 - 8 * FrameTime) << "2.0 to begin, then the frame time each frame";
	EXPECT_GT(PaletteRedAdd, 0);
	EXPECT_EQ(PaletteGreenAdd, 0);
	EXPECT_EQ(PaletteBlueAdd, PaletteRedAdd) << "a charge below 2.0 tints purple";
	const physics_info &phys = ConsoleObject->mtype.phys_info;
	EXPECT_TRUE(phys.rotvel.x || phys.rotvel.z) << "the ship shakes on a tick";
	EXPECT_NE(Auto_fire_fusion_cannon_time, 0);
	// The release sends off the charged salvo of two bolts and clears the automatic fire time.
	// Without that, the next idle frame would fire again.
	frame(false);
	EXPECT_EQ(weapons_of(FUSION_ID).size(), 2u) << "one salvo when let go";
	EXPECT_EQ(Auto_fire_fusion_cannon_time, 0);
	frame(false);
	EXPECT_EQ(weapons_of(FUSION_ID).size(), 2u) << "and only one";
}

TEST_F(fire_control, AFusionChargeThatEmptiesTheEnergyFiresAtOnce)
{
	select(FUSION_INDEX);
	// After the 2.0 to begin, only half a frame's worth of charging is left. The energy must stop
	// at 0 and not go below it, and the shot goes off in this same frame though the control is
	// still held.
	pi().energy = 2 * F1 + FrameTime / 2;
	frame(true);
	EXPECT_EQ(pi().energy, 0);
	EXPECT_EQ(weapons_of(FUSION_ID).size(), 2u);
	EXPECT_EQ(Auto_fire_fusion_cannon_time, 0);
}

TEST_F(fire_control, FusionShortOfTwoUnitsOfEnergyDoesNotBegin)
{
	select(FUSION_INDEX);
	// One unit short of the price to begin. Neither the energy nor the charge may move, and no
	// shot may be left waiting.
	pi().energy = 2 * F1 - 1;
	frame(true);
	EXPECT_EQ(pi().energy, 2 * F1 - 1);
	EXPECT_EQ(Fusion_charge, 0);
	EXPECT_TRUE(weapons_of(FUSION_ID).empty());
	EXPECT_EQ(Global_laser_firing_count, 0);
}

TEST_F(fire_control, AnOverchargedFusionCannonBurnsTheShip)
{
	// Far from any earlier sound, so that the next one is due now: later
	// each time, as a run of this test plans the next sound after its own
	// time (the tests may be repeated in one process).
	static fix64 far_from_earlier_sounds = 12345 * F1;
	// The static keeps its value between repeated runs in one process, so each run starts 1000 s
	// after the last one.
	far_from_earlier_sounds += 1000 * F1;
	GameTime64 = far_from_earlier_sounds;
	pi().Next_laser_fire_time = GameTime64;
	select(FUSION_INDEX);
	// Above 2.0 the cannon counts as overcharged and harms the ship while it is held. As the
	// charge is not zero, the frame takes its own share of energy but not the 2.0 for a new start.
	Fusion_charge = 3 * F1;
	frame(true);
	EXPECT_EQ(pi().energy, 100 * F1 - FrameTime) << "no cost to begin: the charge runs";
	EXPECT_LT(ConsoleObject->shields, 100 * F1);
	EXPECT_TRUE(weapons_of(FUSION_ID).empty());
}

TEST_F(fire_control, ChoosingAnotherWeaponDropsTheChargedShot)
{
	select(FUSION_INDEX);
	frame(true);
	frame(true);
	ASSERT_NE(Auto_fire_fusion_cannon_time, 0);
	select(LASER_INDEX);
	// The release comes with the laser in hand. The waiting fusion shot must be dropped, and it
	// must not come out as a laser salvo either.
	frame(false);
	EXPECT_EQ(Auto_fire_fusion_cannon_time, 0);
	EXPECT_TRUE(weapons_of(FUSION_ID).empty());
	EXPECT_TRUE(weapons_of(LASER_ID).empty());
}

} // namespace
