// Saving and restoring a co-operative network game on the sample level:
// the game id, the host's keys refused in the cases that forbid them, each
// machine's own file written when the host asks, what a receiver ignores,
// a restore refused with the rejoin message and the level left as it was,
// and every player's record and the game's settings brought back.
#include "ai.h"
#include "automap.h"
#include "cargs.h"
#include "console.h"
#include "multi.h"
#include "net_udp.h"
#include "physfs-fixture.h"
#include "polyobj.h"
#include "sample-level.h"
#include "state.h"
#include "weapon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace vks;
using vkc::F1_0;

namespace
{

// Texts of the message boxes raised during a test, in order. note_message() appends to it, SetUp()
// empties it, and the tests compare the whole list, so a box shown twice fails a test that expects
// one.
std::vector<std::string> shown;

void note_message(const char *text)
{
	shown.emplace_back(text);
}

// Compared letter for letter with what the box receives, so the line breaks count too.
const char rejoin[] = "A multi-save game was restored\nthat you are missing or does not\nmatch that of the others.\nYou must rejoin if you wish to\ncontinue.";

// Two players in a co-operative game on the sample level, alice (the host)
// in the first start and bobby in the second; the local player is alice
// unless a test says otherwise.
class coop_save : public sample_level::sample_level_test
{
      protected:
	// The fixture object is built anew for each test and these initialisers run before SetUp()
	// raises the same globals, so they hold the values from before the test. TearDown() puts them
	// back.
	unsigned saved_robot_types = N_robot_types, saved_models = N_polygon_models, saved_powerup_types = N_powerup_types, saved_weapon_types = N_weapon_types, saved_wall_anims = Num_wall_anims;
	vktest::physfs_suite_dir dir;
	void SetUp() override
	{
		// With the counts at the table sizes, no type number that fits in a table counts as out of
		// range when a level is written and read back.
		N_robot_types = MAX_ROBOT_TYPES;
		N_polygon_models = MAX_POLYGON_MODELS;
		N_powerup_types = MAX_POWERUP_TYPES;
		N_weapon_types = MAX_WEAPON_TYPES;
		start();
		dir.open(true);
		shown.clear();
		net_udp_set_messagebox(note_message);
		// Whatever an earlier test left queued goes to nobody.
		multi_do_protocol_frame(1, 0);
	}
	// A fresh start of the level with both players in it.
	void start()
	{
		// Called by its qualified name, so this builds the sample level without running
		// coop_save::SetUp() again. Tests call start() a second time between writing a save and
		// reading it, to wipe what they changed; the directory and the list of shown messages are
		// left alone then.
		sample_level_test::SetUp();
		Num_wall_anims = MAX_WALL_ANIMS;
		init_ai_objects();
		automap_clear_visited();
		Game_mode = GM_NETWORK | GM_MULTI_COOP;
		Network_status = NET_STATUS_PLAYING;
		N_players = 2;
		Player_num = 0;
		Netgame = {};
		std::snprintf(Netgame.mission_title.data(), Netgame.mission_title.size(), "The sample");
		std::snprintf(Netgame.mission_name.data(), Netgame.mission_name.size(), "sample");
		Netgame.levelnum = 1;
		Netgame.difficulty = 2;
		Netgame.numplayers = Netgame.numconnected = 2;
		Netgame.max_numplayers = 4;
		for (unsigned p = 0; p < 2; ++p)
		{
			Players[p] = {};
			Players[p].connected = CONN_STATE_PLAYING;
			// Player p flies object p, which is why the tests reach bobby's ship as
			// Objects.data()[1].
			Players[p].objnum = static_cast<uint16_t>(p);
			std::snprintf(Players[p].callsign.data(), Players[p].callsign.size(), "%s", p ? "bobby" : "alice");
			object &ship = Objects.data()[p];
			// The sample level must hold player ships in its first two object slots; shields and
			// player_info are written only once that is confirmed.
			ASSERT_EQ(ship.type, OBJ_PLAYER);
			ship.shields = 100 * F1_0;
			ship.ctype.player_info = {};
			ship.ctype.player_info.energy = 100 * F1_0;
		}
		// The other starts stay empty.
		for (unsigned p = 2; p < MAX_PLAYERS; ++p)
			Players[p] = {};
	}
	void TearDown() override
	{
		net_udp_set_messagebox(nullptr);
		// Whatever this test queued is flushed here, before the game mode and the player count are
		// reset, so that it does not wait for the next test.
		multi_do_protocol_frame(1, 0);
		dir.close();
		CGameArg.SysUsePlayersDir = 0;
		Game_mode = 0;
		Network_status = NET_STATUS_MENU;
		N_players = 1;
		Player_num = 0;
		Netgame = {};
		for (unsigned p = 1; p < MAX_PLAYERS; ++p)
			Players[p] = {};
		N_robot_types = saved_robot_types;
		N_polygon_models = saved_models;
		N_powerup_types = saved_powerup_types;
		N_weapon_types = saved_weapon_types;
		Num_wall_anims = saved_wall_anims;
		Objects.set_count(1);
		init_objects();
	}
	static bool exists(const std::string &name) { return PHYSFS_exists(name.c_str()) != 0; }
	// The newest console line. Refusals and save notices end up there, so a test can check what
	// the player was told, or that nothing was said when the line is unchanged.
	static std::string last_line() { return con_buffer.back().line.data(); }
};

// The id is the low 32 bits of the timer XORed with each callsign's first four bytes and with
// 0x20, which is 2 << 4 for two players: 0x23456789 ^ 0x20 ^ 0x63696c61 ^ 0x62626f62 = 0x224e64aa.
TEST_F(coop_save, TheGameIdMixesTheTimerAndThePlayersAndIsNeverZero)
{
	// "alic" and "bobb" read as little-endian numbers, two players.
	EXPECT_EQ(multi_new_save_game_id(0x123456789ull), 0x224e64aau);
	// This timer makes the mix cancel: 0x010b0323 ^ 0x20 is 0x010b0303, exactly the XOR of the two
	// callsigns. The result would be 0, which receivers ignore as a game id, so 1 is returned.
	EXPECT_EQ(multi_new_save_game_id(0x10b0323ull), 1u);
	Players[1].callsign[0] = 'c';
	// Turning the 'b' (0x62) into 'c' (0x63) flips the lowest bit, so the id becomes 0x224e64ab.
	EXPECT_NE(multi_new_save_game_id(0x123456789ull), 0x224e64aau);
}

// A key the host or a client presses while something forbids it.
struct refused_case
{
	const char *name;
	// True presses the save key, false the load key.
	bool save;
	// Run in the test body, after SetUp(), so it spoils one condition of a game that is already in
	// progress.
	std::function<void()> setup;
	const char *message; // null: nothing at all is said
};

// Lets the test framework print a case by its name instead of dumping the bytes of the struct.
std::ostream &operator<<(std::ostream &os, const refused_case &c)
{
	return os << c.name;
}

class refused : public coop_save, public testing::WithParamInterface<refused_case>
{
};

TEST_P(refused, NothingIsAskedSentOrWritten)
{
	const refused_case &c = GetParam();
	c.setup();
	HUD_clear_messages();
	const std::string before = last_line();
	// A filler to detect writes: a message starts with its type at byte 0, so if 0xee is still
	// there afterwards, none was built.
	multibuf.fill(0xee);
	// Both calls return 0 when they refuse. The slot or file dialog must not open either, since
	// nobody is there to answer it.
	if (c.save)
		EXPECT_EQ(state_save_all(secret_save::none, blind_save::no), 0) << c.name;
	else
		EXPECT_EQ(state_restore_all(1, secret_restore::none, nullptr, blind_save::no), 0) << c.name;
	if (c.message)
		EXPECT_EQ(last_line(), c.message) << c.name;
	else
		EXPECT_EQ(last_line(), before) << c.name;
	EXPECT_EQ(multibuf[0], 0xee) << c.name << ": a message was built";
	EXPECT_TRUE(shown.empty()) << c.name;
	for (unsigned slot = 0; slot < STATE_SLOT_COUNT; ++slot)
		EXPECT_FALSE(exists(multi_save_file_name(slot))) << c.name << ": slot " << slot;
}

// Only the ship's type changes and bobby stays connected as playing, so the refusal has to come
// from looking at the object as well as at the connection state.
const auto ghost_bobby = []
{
	Objects.data()[1].type = OBJ_GHOST;
};
// Save files are named after the callsign and checked against it, so two players called alice
// could not be told apart.
const auto twin_callsigns = []
{
	std::snprintf(Players[1].callsign.data(), Players[1].callsign.size(), "alice");
};
// The host is player 0, so making the local player number 1 is enough to turn this machine into a
// client.
const auto be_client = []
{
	Player_num = 1;
};

// A client, a dead or absent player and a shared callsign are refused with a reason. A destroyed
// reactor, the end of the level and a game without the co-operative flag are refused in silence,
// hence the null messages.
INSTANTIATE_TEST_SUITE_P(Keys, refused,
                         testing::ValuesIn(std::vector<refused_case>{
                             {"save by a client", true, be_client, "Only host is allowed to save a game!"},
                             {"load by a client", false, be_client, "Only host is allowed to load a game!"},
                             {"save with a dead player", true, ghost_bobby, "Can't save! All players must be alive and playing!"},
                             {"load with a dead player", false, ghost_bobby, "Can't load! All players must be alive and playing!"},
                             {"save with a player leaving the level", true, []
                              { Players[1].connected = CONN_STATE_ESCAPED; },
                              "Can't save! All players must be alive and playing!"},
                             {"load with a player waiting", false, []
                              { Players[1].connected = CONN_STATE_WAITING; },
                              "Can't load! All players must be alive and playing!"},
                             {"save with two players named alice", true, twin_callsigns, "Can't save! Multiple players with same callsign!"},
                             {"load with two players named alice", false, twin_callsigns, "Can't load! Multiple players with same callsign!"},
                             {"save after the reactor blew", true, []
                              { Control_center_destroyed = 1; },
                              nullptr},
                             {"load after the reactor blew", false, []
                              { Control_center_destroyed = 1; },
                              nullptr},
                             {"save at the level's end", true, []
                              { Network_status = NET_STATUS_ENDLEVEL; },
                              nullptr},
                             {"save in an anarchy game", true, []
                              { Game_mode = GM_NETWORK; },
                              nullptr},
                             {"load in an anarchy game", false, []
                              { Game_mode = GM_NETWORK; },
                              nullptr},
                         }));

TEST_F(coop_save, TheHostsMessagesAsLaidOut)
{
	multi_send_save_game(2, 0x01020304, "level one");
	// Cut to the length in the message table, so the comparison with the 26 expected bytes checks
	// that table entry as well as the contents.
	const std::vector<uint8_t> save(multibuf.begin(), multibuf.begin() + message_length[MULTI_SAVE_GAME]);
	// The type, the slot, the game id with its lowest byte first, then the description. The header
	// takes 6 bytes and the description field 20, padded with zeros.
	std::vector<uint8_t> expected{MULTI_SAVE_GAME, 2, 4, 3, 2, 1, 'l', 'e', 'v', 'e', 'l', ' ', 'o', 'n', 'e'};
	expected.resize(26, 0);
	EXPECT_EQ(save, expected);
	multi_send_restore_game(9, 0xa0b0c0d0);
	EXPECT_EQ(std::vector<uint8_t>(multibuf.begin(), multibuf.begin() + message_length[MULTI_RESTORE_GAME]), (std::vector<uint8_t>{MULTI_RESTORE_GAME, 9, 0xd0, 0xc0, 0xb0, 0xa0}));
	// A description that fills its field keeps its last byte zero.
	multi_send_save_game(0, 1, "0123456789abcdefghijklmn");
	// The text has 24 characters for a field of 20. Index 18 still holds its own character, 'i',
	// while index 19, where 'j' would go, holds the terminator.
	EXPECT_EQ(multibuf[6 + 18], 'i');
	EXPECT_EQ(multibuf[6 + 19], 0);
}

TEST_F(coop_save, EachMachineWritesItsOwnFileOfTheSlotTheHostNamed)
{
	// bobby's machine hears the host ask for slot 3 of the menu (2 in the
	// message and in the file's name).
	Player_num = 1;
	Players[1].score = 4321;
	// The last four bytes are game id 0x12345678, lowest byte first.
	std::vector<uint8_t> m{MULTI_SAVE_GAME, 2, 0x78, 0x56, 0x34, 0x12};
	const char desc[] = "before the door";
	m.insert(m.end(), desc, desc + sizeof(desc));
	// The text and its zero take 16 bytes after the 6 of the header, so four 'x' follow. They must
	// not show up in the description, which ends at the zero.
	m.resize(message_length[MULTI_SAVE_GAME], 'x');
	multi_process_data(0, m);
	EXPECT_EQ(multi_save_file_name(2), "bobby.mg2");
	ASSERT_TRUE(exists("bobby.mg2"));
	EXPECT_EQ(last_line(), "Saving game #2, 'before the door'");
	EXPECT_EQ(state_get_game_id("bobby.mg2"), 0x12345678);
	// The file is his: the game id and his callsign lead it.
	Player_num = 0;
	// The same file read as alice gives 0, the answer for a file that is not the local player's. A
	// restore relies on this to reject another player's save.
	EXPECT_EQ(state_get_game_id("bobby.mg2"), 0);
	// With the pilots' directory the files lie there.
	CGameArg.SysUsePlayersDir = -PLAYERS_DIR_PREFIX_LENGTH;
	// PhysicsFS does not create missing parent directories when it opens a file for writing, so
	// the directory has to exist before the save.
	ASSERT_NE(PHYSFS_mkdir("Players"), 0);
	multi_save_game(0, 7, "x");
	EXPECT_TRUE(exists("Players/alice.mg0"));
}

// A save or restore message a machine does not act on.
struct ignored_case
{
	const char *name;
	unsigned sender;
	std::vector<uint8_t> message;
};

std::ostream &operator<<(std::ostream &os, const ignored_case &c)
{
	return os << c.name;
}

class ignored : public coop_save, public testing::WithParamInterface<ignored_case>
{
};

TEST_P(ignored, NothingHappens)
{
	const ignored_case &c = GetParam();
	// The local machine is bobby's, so sender 0 is the host and a request from another number has
	// no authority.
	Player_num = 1;
	std::vector<uint8_t> m = c.message;
	m.resize(message_length[m[0]], 0);
	const std::string before = last_line();
	multi_process_data(c.sender, m);
	// A save announces itself on the console, so an unchanged line also rules out a save in a slot
	// number that the loop over the files does not visit.
	EXPECT_EQ(last_line(), before) << c.name;
	EXPECT_TRUE(shown.empty()) << c.name;
	EXPECT_EQ(Players[0].connected, CONN_STATE_PLAYING) << c.name;
	for (unsigned slot = 0; slot < STATE_SLOT_COUNT; ++slot)
		EXPECT_FALSE(exists(multi_save_file_name(slot))) << c.name;
}

// Each case breaks one rule of an otherwise proper request: it must come from the host, name an
// existing slot and carry a game id other than 0.
INSTANTIATE_TEST_SUITE_P(Messages, ignored,
                         testing::ValuesIn(std::vector<ignored_case>{
                             {"a save asked by a client", 1, {MULTI_SAVE_GAME, 0, 1, 0, 0, 0, 'a'}},
                             {"a save of slot 10", 0, {MULTI_SAVE_GAME, 10, 1, 0, 0, 0, 'a'}},
                             {"a save of slot 255", 0, {MULTI_SAVE_GAME, 255, 1, 0, 0, 0, 'a'}},
                             {"a save under game id 0", 0, {MULTI_SAVE_GAME, 0, 0, 0, 0, 0, 'a'}},
                             {"a restore asked by a client", 3, {MULTI_RESTORE_GAME, 0, 1, 0, 0, 0}},
                             {"a restore of slot 10", 0, {MULTI_RESTORE_GAME, 10, 1, 0, 0, 0}},
                             {"a restore under game id 0", 0, {MULTI_RESTORE_GAME, 0, 0, 0, 0, 0}},
                         }));

// A restore whose file does not belong to the group's save.
struct mismatch_case
{
	const char *name;
	// Called while bobby is the local player; a case that changes the player or the game mode has
	// to set it back before it returns.
	std::function<void()> make_file; // writes bobby's file of slot 1, or not
};

std::ostream &operator<<(std::ostream &os, const mismatch_case &c)
{
	return os << c.name;
}

class mismatched : public coop_save, public testing::WithParamInterface<mismatch_case>
{
};

TEST_P(mismatched, ShowsTheRejoinMessageAndTheLevelStaysAsItWas)
{
	const mismatch_case &c = GetParam();
	Player_num = 1;
	c.make_file();
	// Set after the file is written, so a save made by make_file() holds a score of 0. If any of
	// it were applied before the refusal, 55 would be lost.
	Players[1].score = 55;
	const unsigned count = Objects.get_count();
	const vms_vector pos = Objects.data()[1].pos;
	// Slot 1 under game id 0x11223344, so bobby's machine looks for bobby.mg1 with that id.
	multi_process_data(0, std::vector<uint8_t>{MULTI_RESTORE_GAME, 1, 0x44, 0x33, 0x22, 0x11});
	EXPECT_EQ(shown, std::vector<std::string>{rejoin}) << c.name;
	EXPECT_EQ(Players[1].score, 55) << c.name;
	EXPECT_EQ(Objects.get_count(), count) << c.name;
	EXPECT_EQ(Objects.data()[1].pos, pos) << c.name;
	EXPECT_EQ(Game_mode, GM_NETWORK | GM_MULTI_COOP) << c.name;
	EXPECT_EQ(Players[0].connected, CONN_STATE_PLAYING) << c.name;
}

// The files fail for different reasons: missing, an id one too high (0x11223345), the right id
// under alice's callsign, a game that is not co-operative, and contents that are no save at all.
// All must end in the same message.
INSTANTIATE_TEST_SUITE_P(Files, mismatched,
                         testing::ValuesIn(std::vector<mismatch_case>{
                             {"no file: he joined after the save", [] {}},
                             {"a save of another game", []
                              { multi_save_game(1, 0x11223345, "other"); }},
                             {"another player's file under his name",
                              []
                              {
	                              // multi_save_game() names the file after the local player and
	                              // writes his callsign into it, so alice has to be the local
	                              // player while it is made.
	                              Player_num = 0;
	                              multi_save_game(1, 0x11223344, "alice's");
	                              Player_num = 1;
	                              ASSERT_NE(PHYSFS_exists("alice.mg1"), 0);
	                              // Renamed on disk, so the name now says bobby while the callsign
	                              // inside still says alice.
	                              std::filesystem::rename(std::filesystem::path(PHYSFS_getWriteDir()) / "alice.mg1", std::filesystem::path(PHYSFS_getWriteDir()) / "bobby.mg1");
                              }},
                             {"a single-player save in the slot's place",
                              []
                              {
	                              // The mode at the time of writing decides what kind of save this
	                              // is; the co-operative mode has to be back before the restore is
	                              // tried.
	                              Game_mode = 0;
	                              ASSERT_TRUE(state_save_all_sub("bobby.mg1", "solo"));
	                              Game_mode = GM_NETWORK | GM_MULTI_COOP;
                              }},
                             {"a file that is not a saved game",
                              []
                              {
	                              PHYSFS_File *const f = PHYSFS_openWrite("bobby.mg1");
	                              // Four bytes and nothing after them, so the reader runs out of
	                              // file early.
	                              PHYSFS_writeBytes(f, "VGSS", 4);
	                              PHYSFS_close(f);
                              }},
                         }));

TEST_F(coop_save, TheHostHoldsTheOthersUntilTheyRestoreToo)
{
	// The host's own part of a restore its file does not fit: the others
	// wait for the level to start again, and every robot is released.
	Players[2].connected = CONN_STATE_DISCONNECTED;
	// The directory is new and holds no file for slot 4, so the host's own restore fails and
	// returns false, yet bobby is still set to waiting.
	EXPECT_FALSE(multi_restore_game(4, 99));
	EXPECT_EQ(Players[1].connected, CONN_STATE_WAITING);
	// Only players who take part are made to wait; an empty start stays disconnected.
	EXPECT_EQ(Players[2].connected, CONN_STATE_DISCONNECTED);
	EXPECT_EQ(Players[0].connected, CONN_STATE_PLAYING);
	EXPECT_EQ(shown, std::vector<std::string>{rejoin});
}

// What a co-operative file brings back of each player.
TEST_F(coop_save, EveryPlayersRecordAndShipAndTheGameSettingsComeBack)
{
	object &bob = Objects.data()[1];
	Players[0].score = 100;
	Players[1].score = 2500;
	Players[1].net_killed_total = 3;
	Players[1].lives = 2;
	bob.shields = 40 * F1_0;
	bob.ctype.player_info.energy = 60 * F1_0;
	bob.ctype.player_info.laser_level = 3;
	bob.ctype.player_info.powerup_flags = PLAYER_FLAGS_RED_KEY;
	ConsoleObject->ctype.player_info.energy = 90 * F1_0;
	ConsoleObject->ctype.player_info.Primary_weapon = 1;
	const vms_vector bob_pos = bob.pos;
	Netgame.level_time = 77 * F1_0;
	Netgame.game_status = 2;
	const std::vector<uint8_t> file = state_write_game("coop", {});
	// Puts scores, ships and energy back to their starting values, so the values checked below
	// have to come from the file.
	start();
	// start() fills in the same mission, level and player counts that were saved. Without clearing
	// them again, those checks would pass even if the settings were never read.
	Netgame = {};
	// An empty string means success; otherwise the result is the reason for the refusal.
	ASSERT_EQ(state_restore_level(file, secret_restore::none), "");
	EXPECT_EQ(Players[0].score, 100);
	EXPECT_EQ(Players[1].score, 2500);
	EXPECT_EQ(Players[1].net_killed_total, 3);
	EXPECT_EQ(Players[1].lives, 2);
	EXPECT_STREQ(Players[1].callsign.data(), "bobby");
	EXPECT_EQ(Players[1].objnum, 1);
	const object &bob_now = Objects.data()[1];
	EXPECT_EQ(bob_now.type, OBJ_PLAYER);
	EXPECT_EQ(bob_now.id, 1);
	EXPECT_EQ(bob_now.shields, 40 * F1_0);
	EXPECT_EQ(bob_now.ctype.player_info.energy, 60 * F1_0);
	EXPECT_EQ(bob_now.ctype.player_info.laser_level, 3);
	EXPECT_EQ(bob_now.pos, bob_pos);
	// The local player's ship pointer must lead into the restored object table, at the slot of
	// player 0.
	EXPECT_EQ(ConsoleObject, &Objects.data()[0]);
	EXPECT_EQ(ConsoleObject->ctype.player_info.energy, 90 * F1_0);
	EXPECT_EQ(ConsoleObject->ctype.player_info.Primary_weapon, 1);
	EXPECT_STREQ(Netgame.mission_title.data(), "The sample");
	EXPECT_STREQ(Netgame.mission_name.data(), "sample");
	EXPECT_EQ(Netgame.levelnum, 1);
	EXPECT_EQ(Netgame.difficulty, 2);
	EXPECT_EQ(Netgame.game_status, 2);
	EXPECT_EQ(Netgame.numplayers, 2);
	EXPECT_EQ(Netgame.max_numplayers, 4);
	EXPECT_EQ(Netgame.numconnected, 2);
	EXPECT_EQ(Netgame.level_time, 77 * F1_0);
	// The test never sets these three Netgame arrays. They are filled from bobby's score, his
	// deaths and his ship's flags.
	EXPECT_EQ(Netgame.player_score[1], 2500);
	EXPECT_EQ(Netgame.killed[1], 3);
	EXPECT_EQ(Netgame.net_player_flags[1], static_cast<uint32_t>(PLAYER_FLAGS_RED_KEY));
}

TEST_F(coop_save, APlayerWhoLeftStaysAGhostAndANewcomerLeaves)
{
	const std::vector<uint8_t> file = state_write_game("coop", {});
	// Now carol plays in the third start and bobby has gone.
	start();
	// Set after start(), which would otherwise make bobby a playing member again and empty the
	// third start.
	Players[1].connected = CONN_STATE_DISCONNECTED;
	Players[2].connected = CONN_STATE_PLAYING;
	Players[2].objnum = 2;
	std::snprintf(Players[2].callsign.data(), Players[2].callsign.size(), "carol");
	N_players = 3;
	ASSERT_EQ(state_restore_level(file, secret_restore::none), "");
	EXPECT_EQ(Objects.data()[1].type, OBJ_GHOST);
	// The file was written before carol joined and has no record of her, so the restore drops her
	// from the game.
	EXPECT_EQ(Players[2].connected, CONN_STATE_DISCONNECTED);
	EXPECT_EQ(Players[0].connected, CONN_STATE_PLAYING);
	EXPECT_EQ(Objects.data()[0].type, OBJ_PLAYER);
}

// A co-operative file's game settings are outside input too.
TEST_F(coop_save, SettingsPastTheTablesAreRefused)
{
	const std::vector<uint8_t> file = state_write_game("coop", {});
	// From the end: level time, five settings, level, mission name.
	const std::size_t settings = file.size() - 4 - 5;
	for (const auto &[at, value] : std::vector<std::pair<std::size_t, uint8_t>>{{settings, NDL}, {settings + 2, MAX_PLAYERS + 1}, {settings + 4, 200}})
	{
		// A new copy each time, so that a single byte is wrong and the refusal can only be due to
		// that one.
		std::vector<uint8_t> bad = file;
		bad[at] = value;
		start();
		EXPECT_NE(state_restore_level(bad, secret_restore::none), "") << "byte " << at << " = " << int{value};
	}
	std::vector<uint8_t> bad = file;
	// Bobby's record says he plays, in an object past the file's.
	const std::size_t bob_objnum = file.size() - 4 - 5 - 4 - 9 - 26 - 7 * PLAYER_RW_RECORD_SIZE + 16;
	// Lowest byte first, this makes the object number 0x7fff, or 32767.
	bad[bob_objnum] = 0xff;
	bad[bob_objnum + 1] = 0x7f;
	start();
	// The exact reason is compared, so a refusal caused by a wrong offset hitting some other field
	// would not pass.
	EXPECT_EQ(state_restore_level(bad, secret_restore::none), "a player of its game has no object");
}

} // namespace
