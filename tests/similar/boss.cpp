// Bosses, the thief and the AI block of saved games, in a row of cubes of
// the generator: the boss's teleport and gating rules, its death through a
// save, the block's layout and the restores it refuses.
#include "ai.h"
#include "cntrlcen.h"
#include "collide.h"
#include "frametime.h"
#include "game.h"
#include "gameseq.h"
#include "gametime.h"
#include "mine-fixture.h"
#include "object.h"
#include "physfs-fixture.h"
#include "player.h"
#include "powerup.h"
#include "robot-fixture.h"
#include "robot.h"
#include "weapon.h"
#if VK_GAME == 2
#include "escort.h"
#include "thief.h"
#endif // VK_GAME == 2

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <ostream>

using namespace vks;
using mine_fixture::at;

namespace
{

// One in 16.16 fixed point, 65536. Fractions are written with the multiplication first: F1 * 5 / 2
// is 163840, or 2.5 s.
constexpr fix F1 = F1_0;
using robot_fixture::in_cube;

// The tests work on the game's global state. SetUp builds a known scene: six cubes in a row, the
// ship in cube 5 and one boss of type 0 in cube 1, with type 1 as a plain robot. TearDown puts the
// robot table and the type counts back, so tests that run later see what was there before.
class boss : public vktest::physfs_test
{
      protected:
	// Full copy of the table, because SetUp strips types 0 and 1 and some tests change them
	// further.
	std::array<robot_info, MAX_ROBOT_TYPES> saved_robots;
	unsigned saved_powerup_types = 0, saved_robot_types = 0;
	// Index of the boss in Objects and also of its record in the saved block. It must be set again
	// whenever a test rebuilds the mine.
	objnum_t boss_num = object_none;
	void SetUp() override
	{
		vktest::physfs_test::SetUp();
		saved_robots = Robot_info;
		saved_powerup_types = N_powerup_types;
		saved_robot_types = N_robot_types;
		N_powerup_types = MAX_POWERUP_TYPES;
		// Only types 0 and 1 count as loaded, so type 2 is the first one that gating has to
		// refuse.
		N_robot_types = 2;
		ControlCenterTriggers.num_links = 0;
		Control_center_destroyed = 0;
		// The mine and the ship come first: the robot made below needs a cube to stand in.
		robot_fixture::row_with_ship(mine_fixture::cube_row(6), 5);
		Game_mode = 0;
		Difficulty_level = 2;
		Current_level_num = 1;
		// Well above zero, so that tests can put events seconds or more into the past, while the
		// zeroed times below count as 100 s ago.
		GameTime64 = 100 * F1;
		FrameTime = F1 / 32;
		// A fixed seed gives the same run each time for the tests that depend on chance, such as
		// the thefts.
		vkc::d_srand(1);
		for (unsigned t : {0u, 1u})
			robot_fixture::bare_type(Robot_info[t]);
		// Set before the robot is made and before init_ai_objects, which fills the segment lists
		// for a robot whose type is a boss.
		Robot_info[0].boss_flag = 1;
		boss_num = make_robot(0, 1);
		// The offset BOSS_RECORD is fixed to slot 1, so another number would make the block tests
		// change the wrong record.
		ASSERT_EQ(boss_num, 1);
		init_robots_for_level();
		init_ai_objects();
		Boss_dying_start_time = 0;
		Boss_hit_this_frame = 0;
		Last_gate_time = Last_teleport_time = Boss_cloak_start_time = 0;
		Boss_hit_time = -10 * F1;
		Overall_agitation = 0;
#if VK_GAME == 2
		init_thief_for_level();
		// The guide robot's state goes into the block too. These values give the bytes for "no
		// object, no goals" that the layout test expects.
		Escort_kill_object = object_none;
		Escort_goal_object = Escort_special_goal = ESCORT_GOAL_UNSPECIFIED;
		Escort_goal_index = 0xffff;
		Escort_last_path_created = 0;
#endif // VK_GAME == 2
	}
	void TearDown() override
	{
		Robot_info = saved_robots;
		N_powerup_types = saved_powerup_types;
		N_robot_types = saved_robot_types;
		Control_center_destroyed = 0;
		Boss_dying = 0;
		Boss_dying_start_time = 0;
		Game_mode = GM_GAME_OVER;
		FrameTime = 0;
		vktest::physfs_test::TearDown();
	}
	static objnum_t make_robot(uint8_t type, int k)
	{
		return robot_fixture::number_of(robot_fixture::make_robot(type, k));
	}
	// Looked up anew on each call, so it follows boss_num when a test replaces the boss.
	object &the_boss()
	{
		return Objects.data()[boss_num];
	}
	vmobjptridx_t boss_handle()
	{
		return vmobjptridx(boss_num);
	}
	// Writes the AI block alone to a file through PhysFS, then reads the raw bytes back with a
	// plain stream, so layout checks don't depend on the game's own reader.
	std::vector<uint8_t> save()
	{
		{
			PHYSFS_File *f = PHYSFS_openWrite("ai.sav");
			EXPECT_NE(f, nullptr);
			EXPECT_EQ(ai_save_state(f), 1);
			// The file has to be closed before it is opened again below, so that the bytes read
			// are the finished block.
			PHYSFS_close(f);
		}
		std::ifstream in(dir() + "/ai.sav", std::ios::binary);
		return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
	}
	// Feeds a block, possibly altered, to ai_restore_state and returns its verdict: 1 for taken, 0
	// for refused. The default version is one that has all parts of the block.
	int restore(const std::vector<uint8_t> &b, int version = 22, int swap = 0)
	{
		put("in.sav", vkgen::bytes(b.begin(), b.end()));
		PHYSFS_File *f = PHYSFS_openRead("in.sav");
		EXPECT_NE(f, nullptr);
		const int r = ai_restore_state(f, version, swap);
		PHYSFS_close(f);
		return r;
	}
};

// Offsets in the block.
constexpr std::size_t RECORDS = 8;
// The first 8 bytes are two 32-bit values, the second of them Overall_agitation. Then comes one
// record per object slot, used or not, so slot n starts at RECORDS + n * AI_LOCAL_RECORD_SIZE.
constexpr std::size_t POOL = RECORDS + MAX_OBJECTS * AI_LOCAL_RECORD_SIZE;
#if VK_GAME == 2
// Four bytes longer than in game 1; here the value at offset 4 of the record is a segment number,
// which a refused case below puts beyond the mine.
constexpr std::size_t CLOAK_RECORD = 20;
#else
constexpr std::size_t CLOAK_RECORD = 16;
#endif // VK_GAME == 2
// The pool takes 16 bytes a point and is stored whole, whatever its fill, so this offset is
// constant. Boss field i is at BOSS_FIELDS + 4 * i.
constexpr std::size_t BOSS_FIELDS = POOL + MAX_POINT_SEGS * 16 + MAX_AI_CLOAK_INFO * CLOAK_RECORD;

// Reads four bytes, low byte first: 00 00 b0 b9 gives 0xb9b00000. The top byte is made unsigned
// before its shift, since a value of 128 or more would overflow an int. A block that is too short
// throws through at() instead of being read past its end.
int32_t le32(const std::vector<uint8_t> &b, std::size_t at)
{
	return static_cast<int32_t>(b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | static_cast<uint32_t>(b.at(at + 3)) << 24);
}

// The inverse of le32. Going through unsigned makes the shifts plain for negative values: -1
// writes four 0xff bytes.
void put32(std::vector<uint8_t> &b, std::size_t at, int32_t v)
{
	for (int i = 0; i < 4; ++i)
		b.at(at + static_cast<std::size_t>(i)) = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

TEST_F(boss, LevelStartFindsTheBossesSegmentsAndIntervals)
{
	// The gate list holds every segment reachable from the boss's, the
	// teleport list those the boss fits in: all of the open row.
	EXPECT_EQ(Boss_gate_segs.size(), 6u);
	EXPECT_EQ(Boss_teleport_segs.size(), 6u);
	// The search starts at the boss's own segment, which therefore comes first.
	EXPECT_EQ(Boss_gate_segs[0], 1);
#if VK_GAME == 2
	// At difficulty 2 this is 262144 - 87381 = 174763, about 2.67 s.
	EXPECT_EQ(Gate_interval, F1 * 4 - 2 * F1 * 2 / 3);
	EXPECT_EQ(Boss_teleport_interval, 7 * F1);
	EXPECT_EQ(Boss_cloak_interval, 10 * F1);
	// The final boss of the last level is alive when a level starts.
	Final_boss_is_dead = 1;
	init_robots_for_level();
	EXPECT_EQ(Final_boss_is_dead, 0);
#else
	EXPECT_EQ(Gate_interval, F1 * 4);
	EXPECT_EQ(Boss_teleport_interval, 8 * F1);
#endif // VK_GAME == 2
}

TEST_F(boss, ABossBoxedInTeleportsThroughOneWall)
{
	// Closed walls on both open sides of the boss's cube 1.
	auto d = mine_fixture::cube_row(6);
	for (const unsigned side : {4u, 5u})
	{
		vkgen::lvl_wall w;
		w.segnum = 1;
		w.sidenum = static_cast<int8_t>(side);
		w.type = WALL_CLOSED;
		// The number is taken before the wall is appended, so it is the index the wall is about to
		// get. In the other order it would name one wall too many.
		d.segments[1].sides[side].wall = static_cast<uint8_t>(d.walls.size());
		d.walls.push_back(w);
	}
	// Loading the changed mine replaces the scene of SetUp, so the boss must be made again, and
	// init_ai_objects must run after that to fill both lists from the new walls.
	robot_fixture::row_with_ship(d, 5);
	boss_num = make_robot(0, 1);
	init_ai_objects();
	EXPECT_EQ(Boss_gate_segs.size(), 1u) << "the gate list stays in the box";
	// Built once more: the first side followed (side 4, to cube 2) passes
	// its wall, and the row beyond it is open; cube 0 stays out.
	ASSERT_EQ(Boss_teleport_segs.size(), 5u);
	// Order matters as well as content: the list runs 1 to 5 from the boss's cube outward.
	for (unsigned i = 0; i < 5; ++i)
		EXPECT_EQ(Boss_teleport_segs[i], i + 1);
	EXPECT_EQ(the_boss().segnum, 1) << "the boss is put back";
}

// One row of the teleport rules; both times are fixed-point seconds counted back from the current
// game time.
struct teleport_case
{
	fix since_cloak; // how long the boss has been cloaked
	fix since_teleport;
	bool teleports;
};

std::ostream &operator<<(std::ostream &o, const teleport_case &c)
{
	return o << "cloaked " << c.since_cloak / 65536.0 << " s, last teleport " << c.since_teleport / 65536.0 << " s ago";
}

class boss_teleport : public boss, public testing::WithParamInterface<teleport_case>
{
};

// A teleport is recognised by its time stamp: Last_teleport_time starts at least 6 s in the past
// and equals GameTime64 afterwards only if the boss jumped.
TEST_P(boss_teleport, OnlyInTheMiddleThirdOfItsCloak)
{
	const teleport_case &c = GetParam();
	Boss_cloak_start_time = GameTime64 - c.since_cloak;
	Last_teleport_time = GameTime64 - c.since_teleport;
	// A hit would start a cloak or shift the teleport time, which would hide the rule tested here.
	Boss_hit_this_frame = 0;
	the_boss().ctype.ai_info.flags[AI_FLAG_BOSS_CLOAKED] = 1;
	do_boss_stuff(boss_handle(), 0);
	EXPECT_EQ(Last_teleport_time == GameTime64, c.teleports) << c;
	// The cloak lasts 7 s.
	EXPECT_EQ(the_boss().ctype.ai_info.flags[AI_FLAG_BOSS_CLOAKED] == 0, c.since_cloak > BOSS_CLOAK_DURATION) << c;
}

// A third of the 7 s cloak is 2.33 s, so the window runs from about 2.33 to 4.67 s: 2 and 5 fail,
// 2.5 and 4.5 pass. The last two rows are inside it and test the interval alone, which is 7 s in
// game 2 and 8 s in game 1: 6 s is too soon, 9 s is enough.
INSTANTIATE_TEST_SUITE_P(Rules, boss_teleport,
                         testing::ValuesIn(std::vector<teleport_case>{
                             {F1 * 2, F1 * 20, false},
                             {F1 * 5 / 2, F1 * 20, true},
                             {F1 * 9 / 2, F1 * 20, true},
                             {F1 * 5, F1 * 20, false},
                             {F1 * 8, F1 * 20, false},
                             {F1 * 3, F1 * 6, false},
                             {F1 * 3, F1 * 9, true},
                         }));

TEST_F(boss, HitBossCloaksAtOnceAndTeleportsSooner)
{
	// The last cloak began only 1 s ago, far less than the cloak interval, so a cloak now can only
	// come from the hit.
	Boss_cloak_start_time = GameTime64 - F1;
	the_boss().ctype.ai_info.flags[AI_FLAG_BOSS_CLOAKED] = 0;
	Boss_hit_this_frame = 1;
	do_boss_stuff(boss_handle(), 0);
	EXPECT_EQ(the_boss().ctype.ai_info.flags[AI_FLAG_BOSS_CLOAKED], 1);
	EXPECT_EQ(Boss_cloak_start_time, GameTime64);
	// Hit again early in the cloak: the next teleport comes sooner.
	Last_teleport_time = GameTime64;
	Boss_hit_this_frame = 1;
	do_boss_stuff(boss_handle(), 0);
#if VK_GAME == 2
	// The last teleport is dated back by a quarter of 7 s, 1.75 s, which leaves 5.25 s of the
	// interval to wait.
	EXPECT_EQ(Last_teleport_time, GameTime64 - Boss_teleport_interval / 4);
#else
	EXPECT_EQ(Last_teleport_time, GameTime64 - 2 * F1);
#endif // VK_GAME == 2
}

TEST_F(boss, GatedRobotsAreLimitedAndWaitForTheInterval)
{
	Last_gate_time = GameTime64;
#if VK_GAME == 2
	// With Difficulty_level 2 this is 10 here and 7 in game 1.
	const unsigned limit = 2 * (2 + 3);
#else
	const unsigned limit = 2 * 2 + 3;
#endif // VK_GAME == 2
	unsigned made = 0;
	// Three attempts past the limit: one still succeeds and the last two are refused, so both
	// branches below run.
	for (unsigned attempt = 0; attempt < limit + 3; ++attempt)
	{
		const segnum_t seg = static_cast<segnum_t>(attempt % 4);
		// Attempts go round cubes 0 to 3, moving to a new x after four and a new y after twelve.
		// No two share a spot, so an earlier gated robot isn't standing exactly where the next
		// should come.
		const vms_vector p = at(3 + 5 * (attempt / 4 % 3), 3 + 7 * (attempt / 12), 20 * seg + 10);
		// Within the interval nothing comes.
		EXPECT_EQ(create_gated_robot(seg, 1, &p), object_none);
		// Makes a whole interval pass without moving the clock. After a refusal three quarters had
		// already passed, so the next attempt then has 1.75 intervals behind it.
		Last_gate_time -= Gate_interval;
		const imobjptridx_t r = create_gated_robot(seg, 1, &p);
		if (r != object_none)
		{
			++made;
			EXPECT_EQ(r.get_unchecked_pointer()->matcen_creator, -1);
			EXPECT_EQ(Last_gate_time, GameTime64);
		}
		else
			EXPECT_EQ(Last_gate_time, GameTime64 - 3 * Gate_interval / 4) << attempt;
	}
	// The count is checked before each robot: one more than the limit.
	EXPECT_EQ(made, limit + 1);
}

TEST_F(boss, GatingIntoAnOccupiedSpotWaitsAQuarterInterval)
{
	// Far more than an interval ago, so the refusal can't be put down to timing.
	Last_gate_time = GameTime64 - 10 * F1;
	const vms_vector p = the_boss().pos;
	EXPECT_EQ(create_gated_robot(the_boss().segnum, 1, &p), object_none);
	// Three quarters of the interval count as passed, so the next try is due after a quarter:
	// about 0.67 s in game 2, 1 s in game 1.
	EXPECT_EQ(Last_gate_time, GameTime64 - 3 * Gate_interval / 4);
}

TEST_F(boss, ATypeTheTablesDoNotHoldIsNotGatedAndWaitsAQuarterInterval)
{
	Last_gate_time = GameTime64 - 10 * F1;
	const vms_vector p = at(10, 10, 50);
	// The number of objects shows that the refusal leaves no half-made robot behind.
	const unsigned before = Objects.get_count();
	EXPECT_EQ(create_gated_robot(2, 2, &p), object_none) << "2 types loaded";
	EXPECT_EQ(Last_gate_time, GameTime64 - 3 * Gate_interval / 4);
	EXPECT_EQ(Objects.get_count(), before);
	// The refusal moved the time, so it is set back again. A loaded type then succeeds at the same
	// point, which shows that the type was the reason and not the place.
	Last_gate_time = GameTime64 - 10 * F1;
	EXPECT_NE(create_gated_robot(2, 1, &p), object_none);
}

TEST_F(boss, DeathRollEndsInTheSelfDestruct)
{
	start_boss_death_sequence(boss_handle());
	EXPECT_EQ(Boss_dying, 1);
	EXPECT_EQ(Boss_dying_start_time, GameTime64);
	// One second past the length of the death roll, so a single call to do_boss_stuff is enough to
	// end it.
	GameTime64 += BOSS_DEATH_DURATION + F1;
	do_boss_stuff(boss_handle(), 0);
	EXPECT_TRUE(the_boss().flags & OF_EXPLODING);
	EXPECT_TRUE(Control_center_destroyed);
	Control_center_destroyed = 0;
	// A robot that is no boss has no boss death.
	Boss_dying = 0;
	start_boss_death_sequence(vmobjptridx(make_robot(1, 3)));
	EXPECT_EQ(Boss_dying, 0);
}

#if VK_GAME == 2
TEST_F(boss, StolenItemsAtLevelStart)
{
	// Values that a level start doesn't produce, so the test sees both the loot and its index
	// being reset.
	Stolen_items.fill(7);
	Stolen_item_index = 4;
	init_thief_for_level();
	EXPECT_EQ(Stolen_items, (std::array<uint8_t, MAX_STOLEN_ITEMS>{2, 1, 2, 1, 2, 1, 255, 255, 255, 255}));
	EXPECT_EQ(Stolen_item_index, 0);
	// In a network game the thief starts with nothing: all ten slots hold 255, the mark of an
	// empty slot.
	Game_mode = GM_NETWORK;
	init_thief_for_level();
	EXPECT_EQ(Stolen_items, (std::array<uint8_t, MAX_STOLEN_ITEMS>{255, 255, 255, 255, 255, 255, 255, 255, 255, 255}));
}

TEST_F(boss, AThiefKilledEmptyHandedDropsShieldsAndEnergy)
{
	object &t = Objects.data()[make_robot(1, 2)];
	// SetUp ran init_thief_for_level, so the loot here is the six starting items, which come out
	// as three of each kind.
	drop_stolen_items(t);
	unsigned shields = 0, energy = 0;
	for (unsigned i = 0; i < Objects.get_count(); ++i)
	{
		const object &o = Objects.data()[i];
		if (o.type == OBJ_POWERUP)
		{
			shields += o.id == POW_SHIELD_BOOST;
			energy += o.id == POW_ENERGY;
		}
	}
	EXPECT_EQ(shields, 3u);
	EXPECT_EQ(energy, 3u);
	EXPECT_EQ(Stolen_items, (std::array<uint8_t, MAX_STOLEN_ITEMS>{255, 255, 255, 255, 255, 255, 255, 255, 255, 255}));
}

// One item the ship may lose. The lambdas in the table capture nothing, so they convert to these
// plain function pointers.
struct theft_case
{
	const char *what;
	void (*give)(player_info &);
	// Whether, over many touches, the item goes and which id the loot
	// then holds (255: nothing carried).
	bool (*gone)(const player_info &);
	// 0 marks a row whose item must stay, and then all loot slots have to remain 255. Otherwise
	// this id must be found somewhere in the loot.
	uint8_t carried;
};

std::ostream &operator<<(std::ostream &o, const theft_case &c)
{
	return o << c.what;
}

class thief_theft : public boss, public testing::WithParamInterface<theft_case>
{
};

TEST_P(thief_theft, OnlyWhatTheShipHasAndTheThiefFlees)
{
	const theft_case &c = GetParam();
	object &ship = *ConsoleObject;
	ship.type = OBJ_PLAYER;
	Robot_info[1].thief = 1;
	const objnum_t tn = make_robot(1, 4);
	object &t = Objects.data()[tn];
	player_info &pl = ship.ctype.player_info;
	// Everything is cleared so that the laser and what the row gives are all there is to take.
	pl = {};
	pl.primary_weapon_flags = 1; // the laser
	// Clearing left 0 here, which would select the first missile; -1 selects none. The missile row
	// sets 0 itself.
	pl.Secondary_weapon = -1;
	c.give(pl);
	Stolen_items.fill(255);
	Stolen_item_index = 0;
	bool gone = false;
	// A touch steals only by chance, so it is repeated up to 40 times and stops once the item has
	// gone. A row where the item stays runs through all 40.
	for (int touch = 0; touch < 40 && !gone; ++touch)
	{
		// The touch before left the thief in retreat. Setting the attack again lets the check
		// after the call see the change each time, whether or not something was taken.
		t.ctype.ai_info.ail.mode = ai_mode::AIM_THIEF_ATTACK;
		attempt_to_steal_item(vmobjptridx(tn), ship);
		EXPECT_EQ(t.ctype.ai_info.ail.mode, ai_mode::AIM_THIEF_RETREAT) << c;
		gone = c.gone(pl);
	}
	EXPECT_EQ(gone, c.carried != 0) << c;
	const bool carried = std::find(Stolen_items.begin(), Stolen_items.end(), c.carried) != Stolen_items.end();
	EXPECT_TRUE(c.carried == 0 ? std::count(Stolen_items.begin(), Stolen_items.end(), 255) == MAX_STOLEN_ITEMS : carried) << c;
	// A thief that is dying steals nothing.
	c.give(pl);
	// A nonzero start time marks the robot as dying; the ship has just been given the item again,
	// so there is something to refuse.
	t.ctype.ai_info.dying_start_time = GameTime64;
	t.ctype.ai_info.ail.mode = ai_mode::AIM_THIEF_ATTACK;
	EXPECT_EQ(attempt_to_steal_item(vmobjptridx(tn), ship), 0) << c;
}

INSTANTIATE_TEST_SUITE_P(Items, thief_theft,
                         testing::ValuesIn(std::vector<theft_case>{
                             {"the last laser level stays", [](player_info &) {}, [](const player_info &p)
                              { return p.laser_level != 0 || !(p.primary_weapon_flags & 1); },
                              0},
                             {"a laser level goes", [](player_info &p)
                              { p.laser_level = 2; },
                              [](const player_info &p)
                              { return p.laser_level < 2; },
                              POW_LASER},
                             {"quad lasers go", [](player_info &p)
                              { p.powerup_flags |= PLAYER_FLAGS_QUAD_LASERS; },
                              [](const player_info &p)
                              { return !(p.powerup_flags & PLAYER_FLAGS_QUAD_LASERS); },
                              POW_QUAD_FIRE},
                             {"a cloak goes", [](player_info &p)
                              { p.powerup_flags |= PLAYER_FLAGS_CLOAKED; },
                              [](const player_info &p)
                              { return !(p.powerup_flags & PLAYER_FLAGS_CLOAKED); },
                              POW_CLOAK},
                             {"a missile goes", [](player_info &p)
                              { p.secondary_ammo[0] = 2; p.Secondary_weapon = 0; },
                              [](const player_info &p)
                              { return p.secondary_ammo[0] < 2; },
                              POW_MISSILE_1},
                         }),
                         [](const testing::TestParamInfo<theft_case> &i)
                         {
	                         // Test names may hold only letters, digits and underscores, so "a
	                         // cloak goes" becomes "a_cloak_goes". Two rows that differ only in
	                         // other characters would clash.
	                         std::string n;
	                         // The cast inside matters because isalnum is undefined for a negative
	                         // char.
	                         for (const char *p = i.param.what; *p; ++p)
		                         n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
	                         return n;
                         });

TEST_F(boss, ProximityBombsTakenAreNotCarried)
{
	object &ship = *ConsoleObject;
	ship.type = OBJ_PLAYER;
	Robot_info[1].thief = 1;
	const objnum_t tn = make_robot(1, 4);
	player_info &pl = ship.ctype.player_info;
	pl = {};
	pl.primary_weapon_flags = 1;
	pl.Secondary_weapon = PROXIMITY_INDEX;
	pl.secondary_ammo[PROXIMITY_INDEX] = 50;
	Stolen_items.fill(255);
	for (int touch = 0; touch < 40; ++touch)
	{
		Objects.data()[tn].ctype.ai_info.ail.mode = ai_mode::AIM_THIEF_ATTACK;
		attempt_to_steal_item(vmobjptridx(tn), ship);
	}
	// Bombs do leave the ship, so the empty loot checked next isn't simply the result of 40 failed
	// thefts.
	EXPECT_LT(pl.secondary_ammo[PROXIMITY_INDEX], 50);
	EXPECT_EQ(std::count(Stolen_items.begin(), Stolen_items.end(), 255), static_cast<long>(MAX_STOLEN_ITEMS));
}
#endif // VK_GAME == 2

TEST_F(boss, BlockSizeAndBossFields)
{
	// Short lists of known content, so that the end of the block can be written out byte by byte
	// below.
	Boss_gate_segs.clear();
	Boss_gate_segs.push_back(1);
	Boss_gate_segs.push_back(2);
	Boss_teleport_segs.clear();
	Boss_teleport_segs.push_back(3);
	Overall_agitation = 12;
	// Times are stored as differences from GameTime64, so this one becomes -10 s in the block.
	Boss_cloak_start_time = GameTime64 - 10 * F1;
	// Five hours are 18000 s, and -18000 * 65536 is -1179648000, or 0xb9b00000 as unsigned. That
	// is the lowest difference stored.
	Last_teleport_time = GameTime64 - 5 * F1 * 3600; // far back: the floor
	Last_gate_time = GameTime64 - F1 / 2;
	Boss_hit_time = GameTime64 - 2 * F1;
	Boss_dying = 0;
	Boss_dying_start_time = 0;
	object &b = the_boss();
	b.ctype.ai_info.ail.goal_segment = segment_none;
	b.ctype.ai_info.ail.time_player_seen = GameTime64 - 5 * F1 * 3600;
	b.ctype.ai_info.ail.mode = ai_mode::AIM_CHASE_OBJECT;
#if VK_GAME == 2
	// Six hours back, beyond the floor: the block holds the same 0xb9b00000 as for five hours.
	Escort_last_path_created = GameTime64 - 6 * F1 * 3600;
#endif // VK_GAME == 2
	const std::vector<uint8_t> blk = save();
#if VK_GAME == 2
	// A listed segment takes two bytes, so the two gate segments and one teleport segment add 6 to
	// the fixed size.
	ASSERT_EQ(blk.size(), 110258u + 2 * 3);
#else
	ASSERT_EQ(blk.size(), 104588u);
#endif // VK_GAME == 2
	EXPECT_EQ(le32(blk, 0), 0);
	EXPECT_EQ(le32(blk, 4), 12);
	// The player's slot is no robot: zeros.
	EXPECT_EQ(std::vector<uint8_t>(blk.begin() + RECORDS, blk.begin() + RECORDS + AI_LOCAL_RECORD_SIZE), std::vector<uint8_t>(AI_LOCAL_RECORD_SIZE, 0));
	const std::size_t rec = RECORDS + boss_num * AI_LOCAL_RECORD_SIZE;
#if VK_GAME == 2
	EXPECT_EQ(le32(blk, rec + 12), 3);      // mode
	EXPECT_EQ(le32(blk, rec + 24), 0xffff); // no goal segment, widened
	EXPECT_EQ(static_cast<uint32_t>(le32(blk, rec + 44)), 0xb9b00000u);
#else
	// Game 1 packs the mode into one byte and the goal segment into two, hence the mask on the
	// next line.
	EXPECT_EQ(blk[rec + 3], 3);
	EXPECT_EQ(le32(blk, rec + 6) & 0xffff, 0xffff);
	EXPECT_EQ(static_cast<uint32_t>(le32(blk, rec + 28)), 0xb9b00000u);
#endif // VK_GAME == 2
	// The segment number of the first pool point takes two bytes and these two follow it. They are
	// a fixed filler, so equal states give equal blocks and whole blocks can be compared.
	EXPECT_EQ(blk[POOL + 2], 0xcc);
	EXPECT_EQ(blk[POOL + 3], 0xcc);
	// In stored order. The second value is the end of the cloak: it began 10 s ago and lasts 7 s,
	// so it ended 3 s ago. Two of the zeros after Gate_interval are the start of dying and the
	// dying flag, at offsets 32 and 36.
	const std::vector<int32_t> boss_fields
	{
		-10 * F1,
		    -3 * F1,
		    static_cast<int32_t>(0xb9b00000u),
		    Boss_teleport_interval,
		    Boss_cloak_interval,
		    7 * F1,
		    -F1 / 2,
		    Gate_interval,
		    0,
		    0,
		    0,
#if VK_GAME == 2
		    -2 * F1,
#endif // VK_GAME == 2
	};
	for (std::size_t i = 0; i < boss_fields.size(); ++i)
		EXPECT_EQ(le32(blk, BOSS_FIELDS + 4 * i), boss_fields[i]) << "boss field " << i;
	const std::size_t tail = BOSS_FIELDS + 4 * boss_fields.size();
#if VK_GAME == 2
	const std::vector<uint8_t> expected_tail{
	    0xff, 0xff, 0xff, 0xff,                         // no object to kill
	    0x00, 0x00, 0xb0, 0xb9,                         // no path made: far back
	    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, // no goals
	    0xff, 0xff, 0x00, 0x00,                         // no goal object
	    2, 1, 2, 1, 2, 1, 255, 255, 255, 255,           // the loot of a level start
	    0x00, 0x00, 0x00, 0x00,                         // the pool is empty
	    0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, // one teleport, two gate segments
	    0x01, 0x00, 0x02, 0x00, 0x03, 0x00,             // gate, then teleport segments
	};
	EXPECT_EQ(std::vector<uint8_t>(blk.begin() + static_cast<std::ptrdiff_t>(tail), blk.end()), expected_tail);
	// Read back, then written again: the same bytes.
	Boss_gate_segs.clear();
	// A wrong fill, to show that the restore replaces it with the saved one.
	Point_segs_free_ptr = 7;
	ASSERT_EQ(restore(blk), 1);
	EXPECT_EQ(Point_segs_free_ptr, 0u);
	EXPECT_EQ(Boss_gate_segs.size(), 2u);
	// Restored times stay relative to the moment of saving and GameTime64 isn't added. The clock
	// must therefore stand at 0 afterwards for the second save to give the same differences.
	EXPECT_EQ(Boss_cloak_start_time, -10 * F1);
	GameTime64 = 0;
	EXPECT_EQ(save(), blk);
#else
	EXPECT_EQ(le32(blk, tail), 0);
	EXPECT_EQ(tail + 8, blk.size());
	ASSERT_EQ(restore(blk), 1);
	GameTime64 = 0;
	EXPECT_EQ(save(), blk);
#endif // VK_GAME == 2
}

TEST_F(boss, BossDyingAtTheMomentOfSavingStillDiesAfterRestore)
{
	start_boss_death_sequence(boss_handle());
	const std::vector<uint8_t> blk = save();
	// The roll began at the very moment of saving, so the plain difference would be 0, the same as
	// for a boss that isn't dying. It is stored as -1 to keep the two apart.
	EXPECT_EQ(le32(blk, BOSS_FIELDS + 4 * 8), -1);
	Boss_dying = 0;
	Boss_dying_start_time = 0;
	GameTime64 = 0;
	ASSERT_EQ(restore(blk), 1);
	EXPECT_EQ(Boss_dying, 1);
	EXPECT_EQ(Boss_dying_start_time, -1);
	// Measured from the restored start time of -1, the whole roll has passed by now.
	GameTime64 = BOSS_DEATH_DURATION + F1;
	do_boss_stuff(boss_handle(), 0);
	EXPECT_TRUE(the_boss().flags & OF_EXPLODING);
	Control_center_destroyed = 0;
}

struct refused_case
{
	const char *what;
	// Changes the block; an offset past the end cuts it there.
	std::size_t offset;
	int32_t value;
	// When set, value is ignored and the block is shortened to offset bytes; otherwise value
	// overwrites the four bytes at offset.
	bool cut;
};

std::ostream &operator<<(std::ostream &o, const refused_case &c)
{
	return o << c.what;
}

class boss_refused : public boss, public testing::WithParamInterface<refused_case>
{
};

constexpr std::size_t BOSS_RECORD = RECORDS + AI_LOCAL_RECORD_SIZE; // slot 1
#if VK_GAME == 2
// The twelve boss fields of game 2 take 48 bytes.
constexpr std::size_t ESCORT = BOSS_FIELDS + 48;
// Before the pool fill come the kill object (4), the path time (4), two goals (8), the goal index
// (4) and ten loot slots (10), 30 bytes in all. The teleport count follows at FILL + 4, the gate
// count at FILL + 8 and the lists at FILL + 12.
constexpr std::size_t FILL = ESCORT + 30;
#endif // VK_GAME == 2

TEST_P(boss_refused, NothingChanges)
{
	const refused_case &c = GetParam();
	// One segment in each list fixes the tail: the gate segment is at FILL + 12 and the teleport
	// segment at FILL + 14, where the block ends two bytes later.
	Boss_gate_segs.clear();
	Boss_gate_segs.push_back(1);
	Boss_teleport_segs.clear();
	Boss_teleport_segs.push_back(1);
	std::vector<uint8_t> blk = save();
	if (c.cut)
		blk.resize(c.offset);
	else
		put32(blk, c.offset, c.value);
	// Changed after saving, so the block and the running game differ. A restore that applied the
	// early parts before it met the bad one would overwrite these two values.
	Overall_agitation = 77;
	the_boss().ctype.ai_info.ail.mode = ai_mode::AIM_STILL;
	EXPECT_EQ(restore(blk), 0) << c;
	EXPECT_EQ(Overall_agitation, 77) << c;
	EXPECT_EQ(the_boss().ctype.ai_info.ail.mode, ai_mode::AIM_STILL) << c;
}

// The bad values are mostly the first ones out of range: the mine has segments 0 to 5, so 6 fails.
// Values are written four bytes wide: 0x60006 puts 6 into both list entries, 0xfefefe fills three
// loot slots with 254, and 8 << 24 changes only the fourth byte of a game 1 record, the mode.
INSTANTIATE_TEST_SUITE_P(Blocks, boss_refused,
                         testing::ValuesIn(std::vector<refused_case> {
	                         {"empty", 0, 0, true},
	                             {"cut in a record", RECORDS + 100, 0, true},
	                             {"cut in the pool", POOL + 1000, 0, true},
	                             {"cut in the boss fields", BOSS_FIELDS + 10, 0, true},
#if VK_GAME == 2
	                             {"goal segment beyond the mine", BOSS_RECORD + 24, 6, false},
	                             {"mode beyond the last", BOSS_RECORD + 12, 18, false},
	                             {"awareness beyond the last", BOSS_RECORD, 5, false},
	                             {"state beyond the last", BOSS_RECORD + 180, 8, false},
	                             {"cloak sighting beyond the mine", POOL + MAX_POINT_SEGS * 16 + 4, 9, false},
	                             {"kill object beyond the objects", ESCORT, 350, false},
	                             {"guide goal beyond the last", ESCORT + 8, 25, false},
	                             {"stolen item no powerup", ESCORT + 20, 0xfefefe, false},
	                             {"path pool fill beyond the pool", FILL, 2501, false},
	                             {"negative pool fill", FILL, -1, false},
	                             {"101 teleport segments", FILL + 4, 101, false},
	                             {"negative gate count", FILL + 8, -1, false},
	                             {"gate segment beyond the mine", FILL + 12, 0x60006, false},
	                             {"cut in the segment lists", FILL + 13, 0, true},
#else
	            {"goal segment beyond the mine", BOSS_RECORD + 6, 6, false},
	            {"mode beyond the last", BOSS_RECORD, 8 << 24, false},
	            {"cut at the end", BOSS_FIELDS + 46, 0, true},
#endif // VK_GAME == 2
	                             {"boss dying neither 0 nor 1", BOSS_FIELDS + 36, 2, false},
                         }),
                         [](const testing::TestParamInfo<refused_case> &i)
                         {
	                         std::string n;
	                         for (const char *p = i.param.what; *p; ++p)
		                         n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
	                         return n;
                         });

#if VK_GAME == 1
// Game 1's block has one layout: whatever version the saved game gives, the
// block is read whole, and bad data is refused all the same.
TEST_F(boss, TheBlockIsReadAlikeForEveryVersion)
{
	Overall_agitation = 12;
	Boss_cloak_start_time = GameTime64 - 3 * F1;
	the_boss().ctype.ai_info.ail.mode = ai_mode::AIM_CHASE_OBJECT;
	const std::vector<uint8_t> blk = save();
	std::vector<uint8_t> bad = blk;
	put32(bad, BOSS_FIELDS + 36, 2); // dying neither 0 nor 1
	for (const int version : {0, 7, 14, 20, 22, 1000})
	{
		// Reset in each round, otherwise the values restored in the round before would pass for
		// the result of this one.
		Overall_agitation = 77;
		the_boss().ctype.ai_info.ail.mode = ai_mode::AIM_STILL;
		// The bad block goes first: 77 must survive it, and then the good block has to bring back
		// 12.
		EXPECT_EQ(restore(bad, version), 0) << version;
		EXPECT_EQ(Overall_agitation, 77) << version;
		ASSERT_EQ(restore(blk, version), 1) << version;
		EXPECT_EQ(Overall_agitation, 12) << version;
		EXPECT_EQ(the_boss().ctype.ai_info.ail.mode, ai_mode::AIM_CHASE_OBJECT) << version;
		EXPECT_EQ(Boss_cloak_start_time, -3 * F1) << version;
		GameTime64 = 0;
		EXPECT_EQ(save(), blk) << version;
	}
}
#endif // VK_GAME == 1

#if VK_GAME == 2
TEST_F(boss, OldVersionsKeepTheLevelsLists)
{
	// The block is shortened step by step from one full save, so each older version gets exactly
	// the parts it knows.
	std::vector<uint8_t> blk = save();
	// Version 20 has no lists; version 14 no pool fill; version 7 no guide
	// robot or loot.
	blk.resize(FILL + 4);
	Boss_gate_segs.clear();
	// A list unlike the one in the saved block; that it survives shows that version 20 keeps what
	// the level start built.
	Boss_gate_segs.push_back(4);
	ASSERT_EQ(restore(blk, 20), 1);
	ASSERT_EQ(Boss_gate_segs.size(), 1u);
	EXPECT_EQ(Boss_gate_segs[0], 4);
	object &b = the_boss();
	// A path into the pool, set on the object itself. Without a saved fill the pool can't be
	// relied on, so the restore for version 14 has to drop the path.
	b.ctype.ai_info.path_length = 3;
	b.ctype.ai_info.hide_index = 0;
	blk.resize(FILL);
	ASSERT_EQ(restore(blk, 14), 1);
	EXPECT_EQ(b.ctype.ai_info.path_length, 0);
	blk.resize(ESCORT);
	// Not the empty mark, so the 255 checked below must come from the restore, which clears the
	// loot when the block has none.
	Stolen_items.fill(3);
	ASSERT_EQ(restore(blk, 7), 1);
	EXPECT_EQ(Stolen_items[0], 255);
	EXPECT_EQ(Escort_goal_index, 0xffff);
}

TEST_F(boss, RobotPathBeyondThePoolFillIsRefused)
{
	object &b = the_boss();
	b.ctype.ai_info.hide_index = 0;
	// The path covers pool points 0 and 1, so the fill must be at least 2. With the fill of 1
	// written below, 0 + 2 is beyond it.
	b.ctype.ai_info.path_length = 2;
	Point_segs[0].segnum = Point_segs[1].segnum = 1;
	Point_segs_free_ptr = 2;
	std::vector<uint8_t> blk = save();
	// The unchanged block is accepted, so the later refusals come from the changed bytes alone.
	ASSERT_EQ(restore(blk), 1);
	put32(blk, FILL, 1);
	EXPECT_EQ(restore(blk), 0);
	// A point of the pool in a segment the mine lacks.
	put32(blk, FILL, 2);
	// Low byte of the second point's segment number, as points are 16 bytes apart. The fill is
	// valid again by now, which leaves segment 9 in a mine of six as the one reason to refuse.
	blk[POOL + 16] = 9;
	EXPECT_EQ(restore(blk), 0);
	b.ctype.ai_info.path_length = 0;
}
#endif // VK_GAME == 2

} // namespace
