// Powerups picked up by the local ship: each kind's effect within its caps
// per difficulty level, its message and whether it is used up, and the
// turning of powerup clips.
#include "powerup.h"

#include "collide-fixture.h"
#include "collide.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace vks;
using namespace collide_fixture;

namespace
{

// What a pickup may change on the ship, with the values of an untouched ship as defaults. The case
// table fills it by position and leaves off trailing fields, so `{}` is the default ship and a
// reordered field would silently change the meaning of the rows.
struct ship_state
{
	fix shields = 100 * F1_0;
	fix energy = 100 * F1_0;
	// Counted from 0, while the HUD counts from 1: a stored 1 is reported as "Laser boosted to 2".
	uint8_t laser_level = 0;
	// One bit per primary weapon, the first already owned: adding the plasma cannon turns 1 into 9
	// (1 | 8).
	uint16_t primaries = 1;
	uint16_t vulcan_ammo = 0;
	uint8_t concussion = 0;
	uint32_t flags = 0;
	bool operator==(const ship_state &) const = default;
};

struct pickup_case
{
	const char *what;
	uint8_t id;
	int level;
	bool network;
	ship_state before;
	// The value do_powerup must return: 1 when the powerup is used up, 0 when it stays in the
	// mine.
	int used;
	ship_state after;
	const char *message; // the last HUD line; null: not checked
	// Makes a failing case print its description instead of its raw bytes.
	friend std::ostream &operator<<(std::ostream &os, const pickup_case &c) { return os << c.what; }
};

class pickup : public collide_test, public testing::WithParamInterface<pickup_case>
{
      protected:
	void SetUp() override
	{
		// The override replaces the fixture's setup, so without this call the fixture would not be
		// prepared.
		collide_test::SetUp();
		// The words from which the expected messages are put together: entry 21 with entry 19 in
		// place of %s gives "Maximum Shield!".
		Text_string[10] = "Extra life!";
		Text_string[16] = "key";
		Text_string[12] = "Blue";
		Text_string[17] = "boosted to";
		Text_string[18] = "Energy";
		Text_string[19] = "Shield";
		Text_string[20] = "Laser";
		Text_string[21] = "Maximum %s!";
		Text_string[22] = "Quad lasers";
		Text_string[23] = "You already have";
		Text_string[24] = "Vulcan ammo";
		Text_string[25] = "rounds";
		Text_string[28] = "Cloaking device";
	}
	// Shields live in the object itself, the rest in its player_info. get() reads the same places
	// back, so a new field has to be added to both, and to the comparisons in the test.
	static void set(const ship_state &s)
	{
		object &ship = *ConsoleObject;
		player_info &pl = ship.ctype.player_info;
		ship.shields = s.shields;
		pl.energy = s.energy;
		pl.laser_level = s.laser_level;
		pl.primary_weapon_flags = s.primaries;
		pl.vulcan_ammo = s.vulcan_ammo;
		pl.secondary_ammo[CONCUSSION_INDEX] = s.concussion;
		pl.powerup_flags = s.flags;
	}
	static ship_state get()
	{
		const object &ship = *ConsoleObject;
		const player_info &pl = ship.ctype.player_info;
		ship_state s;
		s.shields = ship.shields;
		s.energy = pl.energy;
		s.laser_level = pl.laser_level;
		s.primaries = pl.primary_weapon_flags;
		s.vulcan_ammo = pl.vulcan_ammo;
		s.concussion = pl.secondary_ammo[CONCUSSION_INDEX];
		s.flags = pl.powerup_flags;
		return s;
	}
};

TEST_P(pickup, EffectMessageAndUse)
{
	const auto &c = GetParam();
	Difficulty_level = c.level;
	// Written for single-player cases too, so that a network case run before does not carry over.
	Game_mode = c.network ? GM_NETWORK : 0;
	set(c.before);
	object &p = make(OBJ_POWERUP, c.id, 0, CT_POWERUP, MT_NONE);
	// Emptied just before the pickup, so that a line left from earlier cannot pass for this
	// powerup's message.
	con_buffer = {};
	EXPECT_EQ(do_powerup(vmobjptridx(num(p))), c.used);
	const ship_state s = get();
	// Compared field by field so that a failure names the value that is wrong, including those the
	// powerup should have left alone.
	EXPECT_EQ(s.shields, c.after.shields);
	EXPECT_EQ(s.energy, c.after.energy);
	EXPECT_EQ(s.laser_level, c.after.laser_level);
	EXPECT_EQ(s.primaries, c.after.primaries);
	EXPECT_EQ(s.vulcan_ammo, c.after.vulcan_ammo);
	EXPECT_EQ(s.concussion, c.after.concussion);
	EXPECT_EQ(s.flags, c.after.flags);
	if (c.message)
	{
		EXPECT_EQ(last_message(), c.message);
	}
}

// One whole unit in fixed point, to keep the rows below short.
constexpr fix U = F1_0;
#if VK_GAME == 2
// In stored units, not the rounds shown to the player: a full 1568 reads as 20000 rounds on the
// HUD, and the other game's 784 as 10000.
constexpr int VULCAN_CAP = 1568;
#else
constexpr int VULCAN_CAP = 784;
#endif // VK_GAME == 2

// Energy gained falls as the level rises: 18 at level 0 (27 in game 2), 12 at level 2, 6 at level
// 4. The rows at level 2 that end with 112 energy are therefore pickups turned into energy. A
// partly useful pickup is still used up: 18 missiles and 4 more stop at 20, and the other 2 are
// lost.
const pickup_case pickup_cases[] = {
    {"a shield boost stops at 200", POW_SHIELD_BOOST, 2, false, {199 * U}, 1, {200 * U}, "Shield boosted to 200"},
    {"at 200 a shield boost is left", POW_SHIELD_BOOST, 2, false, {200 * U}, 0, {200 * U}, "Maximum Shield!"},
    {"energy on the hardest level", POW_ENERGY, 4, false, {}, 1, {100 * U, 106 * U}, "Energy boosted to 106"},
#if VK_GAME == 2
    {"energy on the easiest level adds 27", POW_ENERGY, 0, false, {}, 1, {100 * U, 127 * U}, "Energy boosted to 127"},
#else
    {"energy on the easiest level adds 18", POW_ENERGY, 0, false, {}, 1, {100 * U, 118 * U}, "Energy boosted to 118"},
#endif // VK_GAME == 2
    {"a laser boost", POW_LASER, 2, false, {}, 1, {100 * U, 100 * U, 1}, "Laser boosted to 2"},
    {"a laser at the top gives energy", POW_LASER, 2, false, {100 * U, 100 * U, 3}, 1, {100 * U, 112 * U, 3}, nullptr},
    {"an owned cannon gives energy", POW_SPREADFIRE_WEAPON, 2, false, {100 * U, 100 * U, 0, 5}, 1, {100 * U, 112 * U, 0, 5}, nullptr},
    {"an owned cannon is left in network games", POW_SPREADFIRE_WEAPON, 2, true, {100 * U, 100 * U, 0, 5}, 0, {100 * U, 100 * U, 0, 5}, nullptr},
    {"a new cannon", POW_PLASMA_WEAPON, 2, false, {}, 1, {100 * U, 100 * U, 0, 9}, nullptr},
    {"vulcan ammunition", POW_VULCAN_AMMO, 2, false, {}, 1, {100 * U, 100 * U, 0, 1, 98}, "Vulcan ammo!"},
    {"vulcan ammunition stops at the cap", POW_VULCAN_AMMO, 2, false, {100 * U, 100 * U, 0, 1, VULCAN_CAP - 10}, 1, {100 * U, 100 * U, 0, 1, VULCAN_CAP}, nullptr},
#if VK_GAME == 2
    {"no vulcan ammunition beyond the cap", POW_VULCAN_AMMO, 2, false, {100 * U, 100 * U, 0, 1, VULCAN_CAP}, 0, {100 * U, 100 * U, 0, 1, VULCAN_CAP}, "You already have 20000 rounds!"},
#else
    {"no vulcan ammunition beyond the cap", POW_VULCAN_AMMO, 2, false, {100 * U, 100 * U, 0, 1, VULCAN_CAP}, 0, {100 * U, 100 * U, 0, 1, VULCAN_CAP}, "You already have 10000 rounds!"},
#endif // VK_GAME == 2
    {"four concussion missiles up to the cap", POW_MISSILE_4, 2, false, {100 * U, 100 * U, 0, 1, 0, 18}, 1, {100 * U, 100 * U, 0, 1, 0, 20}, nullptr},
    {"no missiles beyond the cap", POW_MISSILE_1, 2, false, {100 * U, 100 * U, 0, 1, 0, 20}, 0, {100 * U, 100 * U, 0, 1, 0, 20}, nullptr},
    {"the blue key", POW_KEY_BLUE, 2, false, {}, 1, {100 * U, 100 * U, 0, 1, 0, 0, PLAYER_FLAGS_BLUE_KEY}, "Blue key"},
    {"keys stay for everyone in network games", POW_KEY_BLUE, 2, true, {}, 0, {100 * U, 100 * U, 0, 1, 0, 0, PLAYER_FLAGS_BLUE_KEY}, nullptr},
    {"quad lasers", POW_QUAD_FIRE, 2, false, {}, 1, {100 * U, 100 * U, 0, 1, 0, 0, PLAYER_FLAGS_QUAD_LASERS}, "Quad lasers!"},
    {"the cloak", POW_CLOAK, 2, false, {}, 1, {100 * U, 100 * U, 0, 1, 0, 0, PLAYER_FLAGS_CLOAKED}, "Cloaking device!"},
    {"an extra life", POW_EXTRA_LIFE, 2, false, {}, 1, {}, "Extra life!"},
    {"a dead ship takes nothing", POW_SHIELD_BOOST, 2, false, {-1}, 0, {-1}, nullptr},
#if VK_GAME == 2
    {"the super laser raises level 2 to level 5", POW_SUPER_LASER, 2, false, {100 * U, 100 * U, 1}, 1, {100 * U, 100 * U, 4}, "Super Boost to Laser level 5"},
    {"the super laser at level 6", POW_SUPER_LASER, 2, false, {100 * U, 100 * U, 5}, 1, {100 * U, 112 * U, 5}, nullptr},
    {"the afterburner", POW_AFTERBURNER, 2, false, {}, 1, {100 * U, 100 * U, 0, 1, 0, 0, PLAYER_FLAGS_AFTERBURNER}, "AFTERBURNER!"},
    {"a second full map gives energy", POW_FULL_MAP, 2, false, {100 * U, 100 * U, 0, 1, 0, 0, PLAYER_FLAGS_MAP_ALL}, 1, {100 * U, 112 * U, 0, 1, 0, 0, PLAYER_FLAGS_MAP_ALL}, nullptr},
#endif // VK_GAME == 2
};
// Cases are numbered by their place in the table, so a row inserted in the middle renumbers the
// tests after it.
INSTANTIATE_TEST_SUITE_P(Kinds, pickup, testing::ValuesIn(pickup_cases));

// Lives are not part of ship_state, so they are checked here. Going through collide_two_objects
// also covers the step after do_powerup, where a used powerup is marked for removal.
TEST_F(collide_test, AnExtraLifeAddsALife)
{
	object &p = make(OBJ_POWERUP, POW_EXTRA_LIFE, 0, CT_POWERUP, MT_NONE);
	vms_vector point = p.pos;
	collide_two_objects(*ConsoleObject, p, point);
	EXPECT_EQ(Players[0].lives, 1);
	EXPECT_TRUE(p.flags & OF_SHOULD_BE_DEAD) << "used up";
}

TEST_F(collide_test, APowerupJustThrownCannotBeTakenBack)
{
	object &p = make(OBJ_POWERUP, POW_SHIELD_BOOST, 0, CT_POWERUP, MT_NONE);
	// With this flag set, the powerup's age decides: at 1 unit of game time it is refused, and at
	// 3, after the clock moves on by 2, the same object is taken.
	p.ctype.powerup_info.flags = 1;
	p.ctype.powerup_info.creation_time = GameTime64 - F1_0;
	EXPECT_EQ(do_powerup(vmobjptridx(num(p))), 0);
	GameTime64 += 2 * F1_0;
	EXPECT_EQ(do_powerup(vmobjptridx(num(p))), 1);
}

#if VK_GAME == 2
TEST_F(collide_test, AGaussCannonAlreadyOwnedGivesItsAmmunition)
{
	ConsoleObject->ctype.player_info.primary_weapon_flags = 1 | (1 << GAUSS_INDEX);
	// Room for 50 of the 196 in the cannon: the ship fills to the cap, 146 stay behind, and the
	// powerup is not used up.
	ConsoleObject->ctype.player_info.vulcan_ammo = VULCAN_CAP - 50;
	object &p = make(OBJ_POWERUP, POW_GAUSS_WEAPON, 0, CT_POWERUP, MT_NONE);
	p.ctype.powerup_info.count = 196;
	EXPECT_EQ(do_powerup(vmobjptridx(num(p))), 0) << "ammunition is left in it";
	EXPECT_EQ(p.ctype.powerup_info.count, 146);
	EXPECT_EQ(ConsoleObject->ctype.player_info.vulcan_ammo, VULCAN_CAP);
}
#endif // VK_GAME == 2

TEST_F(collide_test, PowerupClipsTurnEvenOnesForwardOddOnesBack)
{
	Vclip[3].num_frames = 4;
	Vclip[3].frame_time = F1_0 / 8;
	FrameTime = F1_0 / 8;
	object &even = make(OBJ_POWERUP, POW_ENERGY, 0, CT_POWERUP, MT_NONE);
	object &odd = make(OBJ_POWERUP, POW_ENERGY, 0, CT_POWERUP, MT_NONE);
	// The direction depends on the object number's parity, so the two must differ. Which one is
	// even depends on the numbers handed out, hence the sorting into fwd and back.
	ASSERT_EQ(num(even) % 2, 1u - num(odd) % 2);
	object &fwd = num(even) % 2 ? odd : even;
	object &back = num(even) % 2 ? even : odd;
	for (object *o : {&fwd, &back})
	{
		// Frame 0 with half a frame's time left. The 1/8 that passes overruns it by 1/16, less
		// than a whole frame, so exactly one step is due.
		o->rtype.vclip_info = {3, F1_0 / 16, 0};
		o->lifeleft = IMMORTAL_TIME;
	}
	do_powerup_frame(vmobjptridx(num(fwd)));
	do_powerup_frame(vmobjptridx(num(back)));
	EXPECT_EQ(fwd.rtype.vclip_info.framenum, 1);
	// One step back from frame 0 wraps to the last of the 4 frames.
	EXPECT_EQ(back.rtype.vclip_info.framenum, 3);
}

} // namespace
