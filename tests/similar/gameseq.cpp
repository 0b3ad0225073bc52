// Level sequencing: the score screen's bonuses, the secret level a secret
// exit leads to, game 1's next level, times of any length, the mine
// checksum, and a death on the sample corridor.
#include "cheats.h"
#include "gameseg.h"
#include "mission.h"
#include "multi.h"
#include "sample-level.h"
#include "state.h"

#include <climits>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

using namespace vks;
using namespace sample_level;

namespace
{

// One score-screen case: its name, the state at the end of the level, and the expected points in
// the order skill, shield, energy, hostage, all hostages, ship.
struct bonus_case
{
	const char *what;
	level_bonus_input in;
	level_bonus expected;
};

std::ostream &operator<<(std::ostream &o, const bonus_case &c)
{
	return o << c.what;
}

// The base every case starts from: 27 levels, three secret ones, one life, and zero for score,
// shields, energy and hostages carried. With nothing changed, no bonus is due, so a case's points
// come only from what it sets.
level_bonus_input bonus_input(int level, int difficulty)
{
	level_bonus_input in{};
	in.level = level;
	in.last_level = 27;
	in.n_secret_levels = 3;
	in.difficulty = difficulty;
	in.lives = 1;
	// One hostage more than carried: no full-rescue bonus by default.
	in.hostages_level = 1;
	return in;
}

// Takes the input by value, lets f edit that copy and returns it, so a table row can state its
// differences from the base inside one expression.
template <typename F>
level_bonus_input with(level_bonus_input in, F &&f)
{
	f(in);
	return in;
}

class LevelBonus : public testing::TestWithParam<bonus_case>
{
};

// Every part of the bonus is compared in every case, so a row also proves that the other parts
// stay 0.
TEST_P(LevelBonus, IsThePointsOfTheEndedLevel)
{
	const auto &c = GetParam();
	const level_bonus b = compute_level_bonus(c.in);
	EXPECT_EQ(b.skill, c.expected.skill) << c;
	EXPECT_EQ(b.shield, c.expected.shield) << c;
	EXPECT_EQ(b.energy, c.expected.energy) << c;
	EXPECT_EQ(b.hostage, c.expected.hostage) << c;
	EXPECT_EQ(b.all_hostages, c.expected.all_hostages) << c;
	EXPECT_EQ(b.ship, c.expected.ship) << c;
}

#if VK_GAME == 2
// Shields pay 5 a unit times the level: 100 * 5 * 3 = 1500. Energy pays 2: 57 * 2 = 114, cut to
// 100. Secret level -2 of three in 27 levels counts as 2 * 27 / 3 = 18, so 10 * 5 * 18 = 900. Four
// hostages at difficulty 2 pay 4 * 500 * 3 = 6000, and twice that again for a full rescue. Skill
// points are cut to whole hundreds, and two ships at the end pay 10000 each.
INSTANTIATE_TEST_SUITE_P(Game2, LevelBonus, testing::ValuesIn(std::vector<bonus_case>{
                                                {"shields on level 3", with(bonus_input(2, 0), [](auto &i)
                                                                            { i.level = 3, i.shields = 100 * F1_0 + F1_0 * 4 / 10; }),
                                                 {0, 1500, 0, 0, 0, 0}},
                                                {"energy rounded down to 50", with(bonus_input(1, 0), [](auto &i)
                                                                                   { i.energy = 57 * F1_0; }),
                                                 {0, 0, 100, 0, 0, 0}},
                                                {"all four hostages at difficulty 2", with(bonus_input(3, 2), [](auto &i)
                                                                                           { i.hostages_on_board = i.hostages_level = 4; }),
                                                 {0, 0, 0, 6000, 12000, 0}},
                                                {"skill at difficulty 4", with(bonus_input(1, 4), [](auto &i)
                                                                               { i.score = 12345; }),
                                                 {12300, 0, 0, 0, 0, 0}},
                                                {"no skill below difficulty 2", with(bonus_input(1, 1), [](auto &i)
                                                                                     { i.score = 12345; }),
                                                 {0, 0, 0, 0, 0, 0}},
                                                {"ships left after the last level", with(bonus_input(27, 0), [](auto &i)
                                                                                         { i.lives = 2; }),
                                                 {0, 0, 0, 0, 0, 20000}},
                                                {"no ship bonus in a network game", with(bonus_input(27, 0), [](auto &i)
                                                                                         { i.lives = 2, i.network = true; }),
                                                 {0, 0, 0, 0, 0, 0}},
                                                {"a secret level counts as the levels of its group", with(bonus_input(-2, 0), [](auto &i)
                                                                                                          { i.shields = 10 * F1_0; }),
                                                 {0, 900, 0, 0, 0, 0}},
                                                {"a mission without secret levels divides by nothing", with(bonus_input(-1, 0), [](auto &i)
                                                                                                            { i.n_secret_levels = 0, i.shields = 10 * F1_0; }),
                                                 {0, 0, 0, 0, 0, 0}},
                                                {"nothing with cheats", with(bonus_input(3, 4), [](auto &i)
                                                                             { i.cheats = true, i.score = 9999, i.shields = i.energy = 100 * F1_0, i.hostages_on_board = i.hostages_level = 2, i.lives = 3; }),
                                                 {0, 0, 0, 0, 0, 0}},
                                            }));
#else
// Here shields and energy grow with difficulty instead of level, and are not cut to 50: 57 * 10 *
// (1 + 1) = 1140 and 57 * 5 * (2 + 1) = 855. Skill at difficulty 4 pays one and a half times the
// score, cut to hundreds: 12345 gives 18517, so 18500.
INSTANTIATE_TEST_SUITE_P(Game1, LevelBonus, testing::ValuesIn(std::vector<bonus_case>{
                                                {"shields by difficulty", with(bonus_input(3, 1), [](auto &i)
                                                                               { i.shields = 57 * F1_0; }),
                                                 {0, 1140, 0, 0, 0, 0}},
                                                {"energy by difficulty", with(bonus_input(1, 2), [](auto &i)
                                                                              { i.energy = 57 * F1_0; }),
                                                 {0, 0, 855, 0, 0, 0}},
                                                {"all four hostages at difficulty 2", with(bonus_input(3, 2), [](auto &i)
                                                                                           { i.hostages_on_board = i.hostages_level = 4; }),
                                                 {0, 0, 0, 6000, 12000, 0}},
                                                {"skill at difficulty 4", with(bonus_input(1, 4), [](auto &i)
                                                                               { i.score = 12345; }),
                                                 {18500, 0, 0, 0, 0, 0}},
                                                {"ships left after the last level", with(bonus_input(27, 0), [](auto &i)
                                                                                         { i.lives = 2; }),
                                                 {0, 0, 0, 0, 0, 20000}},
                                                {"nothing with cheats", with(bonus_input(3, 4), [](auto &i)
                                                                             { i.cheats = true, i.score = 9999, i.shields = 100 * F1_0, i.lives = 3; }),
                                                 {0, 0, 0, 0, 0, 0}},
                                            }));
#endif // VK_GAME == 2

struct secret_case
{
	int level;
	int target;
};

// The table lists the levels where each secret level's group begins, and the last entry not above
// the current level decides: 15 is past 10 but short of 21, so -1. Level 5 comes before both
// entries and gets 0, meaning none.
TEST(SecretLevelTarget, IsTheSecretLevelOfTheLevelsGroup)
{
	const uint8_t table[] = {10, 21};
	for (const secret_case c : {secret_case{10, -1}, {21, -2}, {15, -1}, {25, -2}, {5, 0}})
		EXPECT_EQ(secret_level_target(table, -2, c.level), c.target) << "level " << c.level;
	// A count beyond the table reads only the table.
	EXPECT_EQ(secret_level_target(table, -5, 25), -2);
	// An empty table yields 0 even when the count claims three secret levels.
	EXPECT_EQ(secret_level_target({}, -3, 4), 0);
}

// Game 1's next level from each kind of level and exit; a secret exit on
// a secret level leads on as its plain exit does.
TEST(Vn1NextLevel, FollowsTheSecretLevelTable)
{
	struct next_case
	{
		int level;
		bool secret_exit;
		int next;
	};
	// Secret exits lead off at levels 2 and 5 only; on level 3 one acts as a plain exit and leads
	// to 4. Coming back, a secret level continues after the level that led to it: -1 goes to 2 + 1
	// = 3, -2 to 6. Level -3 has no table entry and goes to 1.
	const uint8_t table[] = {2, 5};
	for (const next_case c : {next_case{1, false, 2}, {2, false, 3}, {2, true, -1}, {5, true, -2}, {3, true, 4}, {-1, false, 3}, {-2, false, 6}, {-1, true, 3}, {-2, true, 6}, {-3, false, 1}})
		EXPECT_EQ(vn1_next_level(table, c.level, c.secret_exit), c.next) << "level " << c.level << (c.secret_exit ? ", secret exit" : "");
	EXPECT_EQ(vn1_next_level({}, 4, true), 5);
}

TEST(MineChecksum, SumsBytesInTwoRunningSums)
{
	struct sum_case
	{
		std::vector<uint8_t> bytes;
		uint16_t sum;
	};
	// The first sum adds the bytes, the second adds up the first sum after each byte, both modulo
	// 255, and the first goes in the high byte. For 200, 100 the first runs 200, 45 and the second
	// 200, 245. The lone 255 shows that the modulus is 255, as it counts as 0.
	for (const auto &c : {sum_case{{}, 0}, {{1, 2, 3}, 6 * 256 + 10}, {{255}, 0}, {{200, 100}, 45 * 256 + 245}})
		EXPECT_EQ(checksum_of_bytes(c.bytes), c.sum) << c.bytes.size() << " bytes";
}

using LevelSequence = sample_level_test;

TEST_F(LevelSequence, TwoLoadsOfALevelHaveOneChecksumAndATextureChangesIt)
{
	// The fixture has already loaded the level, so this is the checksum of the first load; the
	// same level is then built and read again. A failed load stops the test there, since comparing
	// checksums would then say nothing.
	const uint16_t first = netmisc_calc_checksum();
	const auto d = vkgen::sample_level(1, this_game);
	ASSERT_EQ(load_level_bytes("sample.lvl", vkgen::level_file(d, this_game)), LEVEL_LOADED);
	EXPECT_EQ(netmisc_calc_checksum(), first);
	Segments.data()[3].sides[0].tmap_num += 1;
	EXPECT_NE(netmisc_calc_checksum(), first);
}

// Tables made from the segments' corners and children (the segment list's
// edges) are made again for each level read.
TEST_F(LevelSequence, ReadingALevelMovesTheMineGenerationOn)
{
	// Only a change of the number is asked for, not the size of the step.
	const unsigned before = mine_generation();
	const auto d = vkgen::sample_level(1, this_game);
	ASSERT_EQ(load_level_bytes("sample.lvl", vkgen::level_file(d, this_game)), LEVEL_LOADED);
	EXPECT_NE(mine_generation(), before);
}

// The ship as a level start leaves it: at start 0, the others deleted.
class Death : public sample_level_test
{
      protected:
	// The base fixture has to run first, because it supplies the ship whose position, orientation
	// and segment are saved here as the start. Three lives and two hostages give the deaths
	// something to take away.
	void SetUp() override
	{
		sample_level_test::SetUp();
		Game_wind = nullptr;
		Current_mission.reset();
		cheats = {};
		NumNetPlayerPositions = 1;
		Player_init[0] = {ConsoleObject->pos, ConsoleObject->orient, ConsoleObject->segnum};
		StartingShields = 100 * F1_0;
		Players[0].lives = 3;
		Players[0].hostages_on_board = 2;
	}
};

TEST_F(Death, TakesOneLifeAndStartsANewShipAtTheLevelStart)
{
	object &ship = *ConsoleObject;
	const vms_vector start = ship.pos;
	// Position, shields, energy and flags are all moved away from what a new ship has, so each
	// check below can pass only if the restart really reset them.
	ship.pos.z += 10 * F1_0;
	ship.shields = 0;
	ship.ctype.player_info.energy = 3 * F1_0;
	ship.ctype.player_info.powerup_flags = PLAYER_FLAGS_QUAD_LASERS | PLAYER_FLAGS_BLUE_KEY;
	// The restart happens in place: the checks go on reading through the same ship reference and
	// expect the new ship's values there.
	DoPlayerDead();
	EXPECT_EQ(Players[0].lives, 2);
	EXPECT_EQ(ship.pos.z, start.z);
	EXPECT_EQ(ship.shields, StartingShields);
	EXPECT_EQ(ship.ctype.player_info.energy, 100 * F1_0);
	EXPECT_EQ(ship.ctype.player_info.powerup_flags, PLAYER_FLAGS_BLUE_KEY) << "a new ship keeps the keys, not the quad lasers";
	// The starting stock shrinks as difficulty rises: at difficulty 2 it is 7 - 2 = 5.
	EXPECT_EQ(ship.ctype.player_info.secondary_ammo[0], 7 - Difficulty_level);
	EXPECT_EQ(Players[0].hostages_on_board, 0);
	EXPECT_EQ(Player_dead_state, 0);
	EXPECT_EQ(Do_appearance_effect, 1);
}

TEST_F(Death, OfTheLastShipEndsTheGameWithoutARestart)
{
	Players[0].lives = 1;
	object &ship = *ConsoleObject;
	ship.pos.z += 10 * F1_0;
	// Remembered after the move away from the start, so an unchanged z proves that no restart took
	// place.
	const vms_vector dead_at = ship.pos;
	DoPlayerDead();
	EXPECT_EQ(Players[0].lives, 0);
	EXPECT_EQ(ship.pos.z, dead_at.z);
	// Nothing is left to take.
	DoPlayerDead();
	// The count stays at 0 instead of falling to -1 when a dead player dies again.
	EXPECT_EQ(Players[0].lives, 0);
}

// A death in a network game takes no life; in anarchy the new ship carries
// every key (the doors stay open to all), in a co-operative game only the
// keys it had.
struct network_death_case
{
	const char *name;
	int mode;
	int keys;
};

std::ostream &operator<<(std::ostream &o, const network_death_case &c)
{
	return o << c.name;
}

// Death already derives from a test class, so the parameter comes in through WithParamInterface,
// which adds no second test base. Death's SetUp still runs before each case.
class NetworkDeath : public Death, public testing::WithParamInterface<network_death_case>
{
};

TEST_P(NetworkDeath, KeepsTheLivesAndRestartsTheShip)
{
	const auto &c = GetParam();
	// Set after SetUp, so the level is loaded and the start saved while the mode is still the
	// fixture's.
	Game_mode = c.mode;
	object &ship = *ConsoleObject;
	ship.shields = 0;
	ship.ctype.player_info.powerup_flags = PLAYER_FLAGS_BLUE_KEY;
	DoPlayerDead();
	// Put back before the checks, so later tests do not inherit a network mode.
	Game_mode = 0;
	EXPECT_EQ(Players[0].lives, 3);
	EXPECT_EQ(ship.shields, StartingShields);
	// The mask keeps just the three key bits, so other flags a new ship may carry do not affect
	// the comparison.
	EXPECT_EQ(ship.ctype.player_info.powerup_flags & (PLAYER_FLAGS_BLUE_KEY | PLAYER_FLAGS_RED_KEY | PLAYER_FLAGS_GOLD_KEY), c.keys);
	EXPECT_EQ(Players[0].connected, CONNECT_PLAYING);
}

const network_death_case network_deaths[] = {
    {"anarchy", GM_NETWORK, PLAYER_FLAGS_BLUE_KEY | PLAYER_FLAGS_RED_KEY | PLAYER_FLAGS_GOLD_KEY},
    {"cooperative", GM_NETWORK | GM_MULTI_COOP, PLAYER_FLAGS_BLUE_KEY},
};

// The last argument turns each case's name into the test's name suffix. Google Test requires such
// names to be unique and made of letters, digits and underscores, so new rows need names without
// spaces.
INSTANTIATE_TEST_SUITE_P(Modes, NetworkDeath, testing::ValuesIn(network_deaths), [](const testing::TestParamInfo<network_death_case> &i)
                         { return std::string(i.param.name); });

} // namespace
