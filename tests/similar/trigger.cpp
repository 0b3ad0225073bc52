// Triggers on the sample corridor: each kind acts on the sample's walls,
// robot maker, lights and exits; one-shot triggers, messages and who may
// fire a trigger.
#include "console.h"
#include "sample-level.h"
#include "trigger.h"

#include <cstring>
#include <ostream>
#include <string>

using namespace vks;
using namespace sample_level;

namespace
{

// A spare trigger slot for a test's own trigger.
trgnum_t spare_trigger()
{
	// The new trigger's number is the old count, so it does not take the slot of one of the
	// level's own. The slot is zeroed, which make_trigger relies on when it appends links from
	// num_links 0.
	const trgnum_t n = static_cast<trgnum_t>(Triggers.get_count());
	Triggers.set_count(n + 1u);
	Triggers.data()[n] = {};
	return n;
}

#if VK_GAME == 2
wall &wall_at(segnum_t seg, unsigned side)
{
	return Walls.data()[Segments.data()[seg].sides[side].wall_num];
}

// The wall on the far side of a side.
wall &facing_wall(segnum_t seg, unsigned side)
{
	// find_connect_side gives the side of the neighbour that leads back to seg; its number may
	// differ from the side passed in.
	const segnum_t child = Segments.data()[seg].children[side];
	return wall_at(child, find_connect_side(seg, Segments.data()[child]));
}

// Some tests first overwrite this line with "before", so that a new message can be told from none
// even if an earlier one had the same text.
std::string last_log_line()
{
	return con_buffer.back().line.data();
}

trgnum_t make_trigger(trigger_kind_t kind, std::initializer_list<std::pair<segnum_t, int16_t>> links, uint8_t flags = 0)
{
	const trgnum_t n = spare_trigger();
	trigger &t = Triggers.data()[n];
	t.type = kind;
	t.flags = flags;
	for (const auto &[seg, side] : links)
	{
		t.seg[t.num_links] = seg;
		t.side[t.num_links] = side;
		++t.num_links;
	}
	return n;
}

class TriggerKind : public sample_level_test
{
};

// What a kind does to the sample's walls, with its message.
struct wall_kind_case
{
	const char *what;
	trigger_kind_t kind;
	segnum_t seg;
	unsigned side;
	uint8_t type_before; // the wall's type is set to this first
	uint8_t type_after;
	const char *message; // nullptr: none
};

std::ostream &operator<<(std::ostream &os, const wall_kind_case &c)
{
	return os << c.what;
}

// The last row expects a message although the type stays WALL_CLOSED: the cloak has merely begun,
// so the type alone would not show that the trigger acted. An already open wall gets neither a
// change nor a message.
const wall_kind_case wall_kind_cases[] = {
    {"open wall drops the force field", TRG_OPEN_WALL, reactor_seg, WBACK, WALL_CLOSED, WALL_OPEN, "Force field deactivated!"},
    {"close wall raises the force field", TRG_CLOSE_WALL, reactor_seg, WBACK, WALL_OPEN, WALL_CLOSED, "Force field activated!"},
    {"illusory wall on the force-field side", TRG_ILLUSORY_WALL, reactor_seg, WBACK, WALL_CLOSED, WALL_ILLUSION, nullptr},
    {"open wall on a wall already open", TRG_OPEN_WALL, reactor_seg, WBACK, WALL_OPEN, WALL_OPEN, nullptr},
    {"open wall on a plain wall starts its cloak", TRG_OPEN_WALL, illusion_seg, WRIGHT, WALL_CLOSED, WALL_CLOSED, "Wall opened!"},
};

class WallChangingTrigger : public sample_level_test, public testing::WithParamInterface<wall_kind_case>
{
};

TEST_P(WallChangingTrigger, ChangesBothHalvesAndSaysSo)
{
	const auto &c = GetParam();
	// Both halves get the same starting type, so a trigger that changed just one of them would be
	// caught by the checks below.
	wall_at(c.seg, c.side).type = facing_wall(c.seg, c.side).type = c.type_before;
	const trgnum_t t = make_trigger(c.kind, {{c.seg, static_cast<int16_t>(c.side)}});
	std::strcpy(con_buffer.back().line.data(), "before");
	// In these tests 1 comes back for a level's end, a spent one-shot trigger and a player number
	// that is invalid or not playing. A 0 does not prove that anything happened, hence the checks
	// on the walls.
	EXPECT_EQ(check_trigger_sub(t, Player_num, 1), 0);
	EXPECT_EQ(wall_at(c.seg, c.side).type, c.type_after);
	EXPECT_EQ(facing_wall(c.seg, c.side).type, c.type_after) << "the far half";
	EXPECT_EQ(last_log_line(), c.message ? c.message : "before");
}

INSTANTIATE_TEST_SUITE_P(Kinds, WallChangingTrigger, testing::ValuesIn(wall_kind_cases));

// The steps depend on each other: unlocking also drops the blue door's key, and the lock flag it
// cleared is what shows that the second trigger locked the door again.
TEST_F(TriggerKind, UnlockAndLockTheBlueDoor)
{
	const trgnum_t unlock = make_trigger(TRG_UNLOCK_DOOR, {{blue_door_seg, blue_door_side}});
	EXPECT_EQ(check_trigger_sub(unlock, Player_num, 1), 0);
	EXPECT_FALSE(wall_at(blue_door_seg, blue_door_side).flags & WALL_DOOR_LOCKED);
	EXPECT_EQ(wall_at(blue_door_seg, blue_door_side).keys, KEY_NONE);
	EXPECT_EQ(last_log_line(), "Door unlocked!");
	const trgnum_t lock = make_trigger(TRG_LOCK_DOOR, {{plain_door_seg, WRIGHT}, {blue_door_seg, blue_door_side}});
	EXPECT_EQ(check_trigger_sub(lock, Player_num, 1), 0);
	EXPECT_TRUE(wall_at(plain_door_seg, WRIGHT).flags & WALL_DOOR_LOCKED);
	EXPECT_TRUE(wall_at(blue_door_seg, blue_door_side).flags & WALL_DOOR_LOCKED);
	EXPECT_EQ(last_log_line(), "Doors locked!") << "two links: the plural";
}

// The link without a wall comes first, so the locked door behind it shows that the loop goes on
// after skipping.
TEST_F(TriggerKind, ALinkToASideWithoutAWallIsSkipped)
{
	const trgnum_t t = make_trigger(TRG_LOCK_DOOR, {{0, WTOP}, {plain_door_seg, WRIGHT}});
	EXPECT_EQ(check_trigger_sub(t, Player_num, 1), 0);
	EXPECT_TRUE(wall_at(plain_door_seg, WRIGHT).flags & WALL_DOOR_LOCKED);
}

// The light sits on the ceiling of segment 3, but the test reads the ceiling of segment 2, which
// it also lights. Firing twice takes the light away once; switching on then restores exactly the
// old value.
TEST_F(TriggerKind, TheSampleLightTriggerSwitchesTheCeilingLightOffOnce)
{
	const fix before = Segments.data()[2].sides[WTOP].uvls[0].l;
	const trgnum_t sample_light = Walls.data()[2].trigger;
	ASSERT_EQ(Triggers.data()[sample_light].type, TRG_LIGHT_OFF);
	EXPECT_EQ(check_trigger_sub(sample_light, Player_num, 1), 0);
	EXPECT_LT(Segments.data()[2].sides[WTOP].uvls[0].l, before);
	EXPECT_EQ(last_log_line(), "Light off!");
	std::strcpy(con_buffer.back().line.data(), "before");
	EXPECT_EQ(check_trigger_sub(sample_light, Player_num, 1), 0);
	EXPECT_EQ(last_log_line(), "before") << "nothing changed the second time: no message";
	const trgnum_t on = make_trigger(TRG_LIGHT_ON, {{3, WTOP}});
	EXPECT_EQ(check_trigger_sub(on, Player_num, 1), 0);
	EXPECT_EQ(Segments.data()[2].sides[WTOP].uvls[0].l, before);
	EXPECT_EQ(last_log_line(), "Light on!");
}

// An overlay number of 0 leaves no lamp to switch, so the neighbour's light must stay as it was.
TEST_F(TriggerKind, ALightTriggerLeavesASideWhoseOverlayGivesNoLight)
{
	Segments.data()[3].sides[WTOP].tmap_num2 = 0;
	const fix before = Segments.data()[2].sides[WTOP].uvls[0].l;
	EXPECT_EQ(check_trigger_sub(Walls.data()[2].trigger, Player_num, 1), 0);
	EXPECT_EQ(Segments.data()[2].sides[WTOP].uvls[0].l, before);
}

// The flags are cleared by hand between the firings, so a second run would show as a lock. The
// second call returns 1 and the door stays unlocked.
TEST_F(TriggerKind, OneShotFiresOnce)
{
	const trgnum_t t = make_trigger(TRG_LOCK_DOOR, {{plain_door_seg, WRIGHT}}, TRGF_ONE_SHOT);
	EXPECT_EQ(check_trigger_sub(t, Player_num, 1), 0);
	wall_at(plain_door_seg, WRIGHT).flags = 0;
	EXPECT_EQ(check_trigger_sub(t, Player_num, 1), 1);
	EXPECT_FALSE(wall_at(plain_door_seg, WRIGHT).flags & WALL_DOOR_LOCKED);
}

// The local player is number 0 here; a message needs the local player, a nonzero shot and no
// TRGF_NO_MESSAGE. The third row fails the first two conditions together, the fourth fails shot
// alone.
struct message_case
{
	const char *what;
	uint8_t flags;
	unsigned pnum;
	int shot;
	bool shown;
};

std::ostream &operator<<(std::ostream &os, const message_case &c)
{
	return os << c.what;
}

const message_case message_cases[] = {
    {"the local player's own crossing", 0, 0, 1, true},
    {"no-message trigger", TRGF_NO_MESSAGE, 0, 1, false},
    {"replayed for another player", 0, 1, 0, false},
    {"the local player, not shot", 0, 0, 0, false},
};

class TriggerMessage : public sample_level_test, public testing::WithParamInterface<message_case>
{
};

TEST_P(TriggerMessage, ShowsOnlyForThePlayersOwnCrossing)
{
	const auto &c = GetParam();
	const trgnum_t t = make_trigger(TRG_LOCK_DOOR, {{plain_door_seg, WRIGHT}}, c.flags);
	std::strcpy(con_buffer.back().line.data(), "before");
	EXPECT_EQ(check_trigger_sub(t, c.pnum, c.shot), 0);
	EXPECT_EQ(last_log_line(), c.shown ? "Door locked!" : "before");
}

INSTANTIATE_TEST_SUITE_P(Cases, TriggerMessage, testing::ValuesIn(message_cases));

TEST_F(TriggerKind, ThePlainDoorsTriggersAreReadFromTheLevel)
{
	EXPECT_EQ(Triggers.data()[Walls.data()[0].trigger].type, TRG_MATCEN) << "the blue door starts the robot maker";
	EXPECT_EQ(Triggers.data()[wall_at(exit_seg, WBACK).trigger].type, TRG_EXIT);
}

struct exit_case
{
	const char *what;
	int level;
	fix shields;
	unsigned pnum;
	int result;
};

std::ostream &operator<<(std::ostream &os, const exit_case &c)
{
	return os << c.what;
}

// Shields of -1 are just below zero and stand for a dead ship. That blocks leaving a secret level,
// whose number is negative, while the row above it shows that the same level is left with 100
// shields.
const exit_case exit_cases[] = {
    {"a normal level ends", 1, 100 * F1_0, 0, 1},
    {"level 0", 0, 100 * F1_0, 0, 1},
    {"a secret level is left", -1, 100 * F1_0, 0, 1},
    {"not from a secret level with a dead ship", -1, -1, 0, 0},
    {"another player's exit", 1, 100 * F1_0, 1, 0},
};

class ExitTrigger : public sample_level_test, public testing::WithParamInterface<exit_case>
{
};

TEST_P(ExitTrigger, EndsTheLevelForTheLocalPlayer)
{
	const auto &c = GetParam();
	Current_level_num = c.level;
	ConsoleObject->shields = c.shields;
	EXPECT_EQ(check_trigger_sub(wall_at(exit_seg, WBACK).trigger, c.pnum, 1), c.result);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExitTrigger, testing::ValuesIn(exit_cases));

// Control_center_destroyed is set to 1 before the second call, so the 0 at the end shows that the
// secret exit cleared it. The refusal in a network game returns 0 and says why.
TEST_F(TriggerKind, SecretExitIsRefusedInMultiplayer)
{
	const trgnum_t t = make_trigger(TRG_SECRET_EXIT, {});
	Game_mode = GM_NETWORK;
	EXPECT_EQ(check_trigger_sub(t, Player_num, 1), 0);
	EXPECT_EQ(last_log_line(), "Secret Level Teleporter disabled in multiplayer!");
	Game_mode = 0;
	Control_center_destroyed = 1;
	EXPECT_EQ(check_trigger_sub(t, Player_num, 1), 1);
	EXPECT_EQ(Control_center_destroyed, 0);
}
#endif // VK_GAME == 2

class TriggerFiring : public sample_level_test
{
};

// The sample's robot-maker trigger sits on the blue door.
trgnum_t maker_trigger()
{
	return Walls.data()[Segments.data()[blue_door_seg].sides[blue_door_side].wall_num].trigger;
}

// Returns a reference to the live station, so a call after firing sees its current state. The
// station is reached through the first robot maker's fuelcen_num.
const FuelCenter &maker_station()
{
	return Station[RobotCenters[0].fuelcen_num];
}

TEST_F(TriggerFiring, CrossingTheBlueDoorStartsTheRobotMaker)
{
	check_trigger(blue_door_seg, blue_door_side, vcobjptridx_t(ConsoleObject), 1);
	EXPECT_EQ(maker_station().Enabled, 1);
	EXPECT_EQ(maker_station().Lives, 2);
}

TEST_F(TriggerFiring, ARobotCrossingFiresNothing)
{
	object &robot = Objects.data()[4];
	// If slot 4 held anything but a robot, the test would prove nothing, so it stops here.
	ASSERT_EQ(robot.type, OBJ_ROBOT);
	check_trigger(blue_door_seg, blue_door_side, vcobjptridx_t(&robot), 1);
	EXPECT_EQ(maker_station().Enabled, 0);
}

TEST_F(TriggerFiring, APlayerNumberOfEightOrMoreIsNoPlayer)
{
	for (unsigned pnum : {MAX_PLAYERS, MAX_PLAYERS + 1, 255u})
	{
		EXPECT_EQ(check_trigger_sub(maker_trigger(), pnum, 1), 1) << "player " << pnum;
		EXPECT_EQ(maker_station().Enabled, 0) << "player " << pnum;
	}
}

// Both calls return 0, so the station alone tells them apart. The refused mode is tried first,
// while Enabled is still 0; the other way round it would already be 1.
TEST_F(TriggerFiring, AMakerTriggerInANetworkGameWithoutRobotsDoesNothing)
{
	Game_mode = GM_NETWORK;
	EXPECT_EQ(check_trigger_sub(maker_trigger(), Player_num, 1), 0);
	EXPECT_EQ(maker_station().Enabled, 0);
	Game_mode = GM_NETWORK | GM_MULTI_ROBOTS;
	EXPECT_EQ(check_trigger_sub(maker_trigger(), Player_num, 1), 0);
	EXPECT_EQ(maker_station().Enabled, 1);
}

// Robots are allowed in this mode, so the lost connection is the reason left for refusing.
TEST_F(TriggerFiring, AnotherPlayerWhoIsNotPlayingFiresNothing)
{
	Game_mode = GM_NETWORK | GM_MULTI_ROBOTS;
	Players[1].connected = CONNECT_DISCONNECTED;
	EXPECT_EQ(check_trigger_sub(maker_trigger(), 1, 0), 1);
	EXPECT_EQ(maker_station().Enabled, 0);
}

TEST_F(TriggerFiring, ATriggerNumberPastTheTableThrows)
{
	EXPECT_THROW(check_trigger_sub(MAX_TRIGGERS, Player_num, 1), std::out_of_range);
}

TEST_F(TriggerFiring, TheExitTriggerEndsTheLevel)
{
	const trgnum_t exit = Walls.data()[Segments.data()[exit_seg].sides[WBACK].wall_num].trigger;
	EXPECT_EQ(check_trigger_sub(exit, Player_num, 1), 1);
}

#if VK_GAME == 1
// Game 1 keeps the action as flag bits, each acting in turn.
TEST_F(TriggerFiring, ShieldDamageAndEnergyDrainTakeTheTriggersValue)
{
	// Shields and energy each lose the whole value: 100 - 10 = 90. The second firing comes from
	// player 1 and must not lower the local player's shields again to 80.
	const trgnum_t t = spare_trigger();
	Triggers.data()[t].flags = TRIGGER_SHIELD_DAMAGE | TRIGGER_ENERGY_DRAIN;
	Triggers.data()[t].value = 10 * F1_0;
	EXPECT_EQ(check_trigger_sub(t, Player_num, 1), 0);
	EXPECT_EQ(ConsoleObject->shields, 90 * F1_0);
	EXPECT_EQ(ConsoleObject->ctype.player_info.energy, 90 * F1_0);
	EXPECT_EQ(check_trigger_sub(t, 1, 0), 0);
	EXPECT_EQ(ConsoleObject->shields, 90 * F1_0) << "only the local player's trigger hurts";
}

TEST_F(TriggerFiring, AOneShotTriggerLosesItsOnBitAfterFiring)
{
	trigger &t = Triggers.data()[maker_trigger()];
	// The bits are added to the sample's flags, not put in their place, so the trigger still
	// starts the robot maker. t is a reference into the table and so shows the bit cleared by the
	// firing.
	t.flags |= TRIGGER_ONE_SHOT | TRIGGER_ON;
	check_trigger(blue_door_seg, blue_door_side, vcobjptridx_t(ConsoleObject), 1);
	EXPECT_EQ(maker_station().Enabled, 1);
	EXPECT_FALSE(t.flags & TRIGGER_ON);
}

TEST_F(TriggerFiring, TheSecretExitEndsTheLevel)
{
	const trgnum_t t = spare_trigger();
	Triggers.data()[t].flags = TRIGGER_SECRET_EXIT;
	Control_center_destroyed = 1;
	EXPECT_EQ(check_trigger_sub(t, Player_num, 1), 1);
	EXPECT_EQ(Control_center_destroyed, 0);
}
#endif // VK_GAME == 1

} // namespace
