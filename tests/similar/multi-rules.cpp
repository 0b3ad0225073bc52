// The rules of network games: the bytes of each kill, score, rank, bounty,
// mode and chat message and what receiving one does, the messages a
// receiver ignores, the kill accounting of each mode, the kill goal, the
// kill list and the chat line's cutting.
#include "collide-fixture.h"

#include "cargs.h"
#include "collide.h"

#include "gamecntl.h"
#include "key.h"
#include "net_udp.h"
#include "palette.h"
#include "physfs-fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace collide_fixture;
using bytes = std::vector<uint8_t>;

// Each pair is a Text_string index, written as digits, and the text put there. SetUp turns the
// first string into a number with std::stoi, which throws on anything that does not start with
// one.
const char *const texts[][2] = {{"68", "killed"}, {"69", "killed himself"}, {"70", "You"}, {"71", "yourself"}, {"73", "Sending"}};

// Four players in a network game, each ship in its own cube; the local
// player is given by each test.
class MultiRules : public collide_test
{
      protected:
	// Holds the palette as SetUp found it. SetUp overwrites the global gr_palette, and TearDown
	// copies this back.
	palette_array_t palette;
	// SetUp makes the ship of player p in segment p, so four players need segments 0 to 3.
	int cubes() const override { return 4; }
	void SetUp() override
	{
		// The base set-up goes first, because the loop below already uses ConsoleObject and puts
		// ships into the level.
		collide_test::SetUp();
		Game_mode = GM_NETWORK;
		N_players = 4;
		Player_num = 0;
		multi_new_game();
		// Cleared so that a test does not begin with a new game pending. ANetworkLevelStarts sets
		// it to 1 itself to see multi_prep_level_player act on it.
		imulti_new_game = 0;
		// An empty Netgame means no bits in team_vector, so the players are on team 0, no kill
		// goal is set and nothing is granted. A test sets just the settings its case depends on.
		Netgame = {};
		// The rank message case adds 3000 kills to these counts and expects rank 9, which holds
		// only when both start at zero.
		PlayerCfg.NetlifeKills = PlayerCfg.NetlifeKilled = 0;
		PlayerCfg.NoRankings = 0;
		Bounty_target = 0;
#if VK_GAME == 2
		// No hoard record stands yet, and -1 is no player's number. The orb cases rely on this: a
		// first bonus of 10 must become the record and name its player.
		PhallicLimit = 0;
		PhallicMan = -1;
#endif // VK_GAME == 2
		Show_kill_list = 1;
		// -1 stands for no receiver. The tests of typed commands tell a line that is to be sent
		// (100) from one that was dropped (-1) by this value.
		Network_message_reciever = -1;
		Network_message.fill(0);
		multi_message_index = 0;
		MultiLevelInv = {};
		// Several receivers behave differently before the level runs. A quit leaves a ghost ship
		// while playing, but not with NET_STATUS_WAITING, which the cases set for themselves.
		Network_status = NET_STATUS_PLAYING;
		for (unsigned p = 0; p < 4; ++p)
		{
			// Player 0 flies the console object that is already there, and the other three get
			// objects made for them. Type and id are then set for all four, as the console object
			// did not come from make with these arguments.
			object &ship = p == 0 ? *ConsoleObject : make(OBJ_PLAYER, static_cast<uint8_t>(p), static_cast<int>(p), CT_NONE);
			ship.type = OBJ_PLAYER;
			ship.id = static_cast<uint8_t>(p);
			// With no killer recorded, a death is sent with 0xff in each killer byte. The case
			// "client's death, no killer" depends on this.
			ship.ctype.player_info.killer_objnum = object_none;
			Players[p].objnum = num(ship);
			// The kill messages below name each ship by its player's number.
			ASSERT_EQ(Players[p].objnum, p);
			Players[p].connected = CONN_STATE_PLAYING;
			// The tests address players by the start of these names, such as "BOB" and "car", so
			// each name must begin differently from the others.
			std::snprintf(Players[p].callsign.data(), Players[p].callsign.size(), "%s", std::array{"alice", "bobby", "carol", "dave"}[p]);
		}
		// Team 0 is Blue and team 1 is Red. AddressedLines reaches Blue by the start of its name
		// and Red by its number, written as 2.
		std::snprintf(Netgame.team_name[0].data(), Netgame.team_name[0].size(), "Blue");
		std::snprintf(Netgame.team_name[1].data(), Netgame.team_name[1].size(), "Red");
		for (const auto &t : texts)
			Text_string[static_cast<unsigned>(std::stoi(t[0]))] = t[1];
		// A palette of every colour, so that no colour code of a chat
		// line is the index 0 that would end it.
		palette = gr_palette;
		// The index is split into 3 bits of red, 3 of green and 2 of blue, scaled to 0 to 63 by 9,
		// 9 and 21. Index 28 is binary 000 111 00 and gives 0, 63, 0, the entry nearest to the 0,
		// 62, 0 that the chat line case looks up.
		for (unsigned i = 0; i < gr_palette.size(); ++i)
			gr_palette[i] = {static_cast<uint8_t>((i >> 5) * 9), static_cast<uint8_t>((i >> 2 & 7) * 9), static_cast<uint8_t>((i & 3) * 21)};
		// The computed colours come from the palette, so they are worked out again after it
		// changes, here and once more in TearDown when the old one is back.
		init_computed_colors();
	}
	void TearDown() override
	{
		// These are globals that outlive the fixture, so a test's players, settings and typing
		// states would otherwise reach the next suite. The base class is torn down last, as it was
		// set up first.
		Netgame = {};
		N_players = 1;
		Player_num = 0;
		Bounty_target = 0;
		multi_sending_message.fill(msgsend_none);
		multi_defining_message = 0;
		Network_message_reciever = -1;
		MultiLevelInv = {};
		Network_status = NET_STATUS_MENU;
		gr_palette = palette;
		init_computed_colors();
		collide_test::TearDown();
	}
	// Finds the ship through Players[p].objnum at each call, so it must not be used for a player
	// whose objnum a case has set to object_none. It returns a const object, so tests that change
	// a ship write to Objects.data() instead.
	static const object &ship(unsigned p)
	{
		return Objects.data()[Players[p].objnum];
	}
	// Copies the front of multibuf. The type gives only the length to copy and is not compared
	// with the first byte, so a caller can ask what now lies where a longer message was written
	// before.
	static bytes sent(uint8_t type)
	{
		return bytes(multibuf.begin(), multibuf.begin() + message_length[type]);
	}
};

// The bytes a sender leaves in multibuf, which are the bytes it sent.
struct send_case
{
	const char *name;
	// Runs after SetUp, so player 0 is the local player unless the function sets Player_num
	// itself.
	std::function<void()> send;
	// The first byte must be the message type, since the test uses it to look up the length in
	// message_length.
	bytes expected;
};

// GoogleTest prints a parameter with this operator. Without it a failing case would be listed as a
// dump of the struct's bytes.
std::ostream &operator<<(std::ostream &os, const send_case &c)
{
	return os << c.name;
}

class MultiSent : public MultiRules, public testing::WithParamInterface<send_case>
{
};

TEST_P(MultiSent, AsLaidOut)
{
	GetParam().send();
	const bytes expected = GetParam().expected;
	// multibuf may hold older bytes behind the message, so just as many bytes as expected are
	// compared. The next check ties that count to message_length, the length a receiver works
	// with.
	EXPECT_EQ(bytes(multibuf.begin(), multibuf.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected) << GetParam().name;
	EXPECT_EQ(expected.size(), message_length[expected[0]]) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Multi, MultiSent,
                         testing::ValuesIn(std::vector<send_case>{
                             {"score",
                              []
                              {
	                              Game_mode |= GM_MULTI_COOP;
	                              Player_num = 2;
	                              // Four different bytes show the order on the wire: 0x01020304
	                              // leaves lowest byte first, as 4, 3, 2, 1.
	                              Players[2].score = 0x01020304;
	                              multi_send_score();
                              },
                              {MULTI_SCORE, 2, 4, 3, 2, 1}},
                             {"rank",
                              []
                              {
	                              Player_num = 3;
	                              // SetUp cleared the lifetime counts, so this makes 3000 kills
	                              // and no deaths, the same pair for which MultiRank expects rank
	                              // 9.
	                              multi_adjust_lifetime_ranking(PlayerCfg.NetlifeKills, 3000);
                              },
                              {MULTI_RANK, 3, 9}},
                             {"kill goals",
                              []
                              {
	                              for (unsigned p = 0; p < MAX_PLAYERS; ++p)
		                              Players[p].KillGoalCount = static_cast<int16_t>(p * 3);
	                              // The message has one byte for each player. The loop gives 0, 3,
	                              // 6 up to 18 for players 0 to 6, which fit, while 300 is cut to
	                              // its low byte, 44.
	                              Players[7].KillGoalCount = 300;
	                              multi_send_kill_goal_counts();
                              },
                              {MULTI_KILLGOALS, 0, 3, 6, 9, 12, 15, 18, 300 & 0xff}},
                             {"bounty",
                              []
                              {
	                              Game_mode |= GM_BOUNTY;
	                              Bounty_target = 2;
	                              multi_send_bounty();
                              },
                              {MULTI_DO_BOUNTY, 2}},
                             {"mode update",
                              []
                              {
	                              Game_mode |= GM_TEAM;
	                              // 0x0a has bits 1 and 3 set, which puts players 1 and 3 on team
	                              // 1. The vector is sent as it is, followed by the bounty target.
	                              Netgame.team_vector = 0x0a;
	                              Bounty_target = 1;
	                              multi_send_gmode_update();
                              },
                              {MULTI_GMODE_UPDATE, 0x0a, 1}},
                             {"typing",
                              []
                              {
	                              Player_num = 1;
	                              // The state goes out as its number, and msgsend_automap is 2.
	                              multi_send_msgsend_state(msgsend_automap);
                              },
                              {MULTI_TYPING_STATE, 1, 2}},
                             {"chat line",
                              []
                              {
	                              Player_num = 2;
	                              // The text field is sent at its full length. The zeros behind
	                              // "hi" come from SetUp, which filled Network_message with 0.
	                              std::snprintf(Network_message.data(), Network_message.size(), "hi");
	                              multi_send_message();
                              },
                              {MULTI_MESSAGE, 2, 'h', 'i', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
                             {"host's death",
                              []
                              {
	                              Netgame.team_vector = 0x04;
	                              Bounty_target = 3;
	                              // The killer is sent as an object number in two bytes, low byte
	                              // first, then one byte for its owner, here 0xff. Object 2
	                              // therefore becomes 2, 0, 0xff. The host's message goes on with
	                              // the team vector and the bounty target, which a client's lacks.
	                              ConsoleObject->ctype.player_info.killer_objnum = Players[2].objnum;
	                              multi_send_kill(*ConsoleObject);
                              },
                              {MULTI_KILL_HOST, 0, 2, 0, 0xff, 0x04, 3}},
                             {"client's death, no killer",
                              []
                              {
	                              Player_num = 1;
	                              // SetUp left killer_objnum at object_none, so the three killer
	                              // bytes are 0xff.
	                              multi_send_kill(Objects.data()[Players[1].objnum]);
                              },
                              {MULTI_KILL_CLIENT, 1, 0xff, 0xff, 0xff}},
                         }));

// A message and what receiving it from a player changes.
struct receive_case
{
	const char *name;
	// The local player and the slot the message arrives from. The message names a player of its
	// own in its second byte, and the two may differ: in "a client reporting another's death" slot
	// 2 sends the death of player 3.
	unsigned local, from;
	bytes message;
	// Changes the game before the message arrives. It may be nullptr when the state SetUp leaves
	// is enough.
	std::function<void()> prepare;
	// Tells whether the outcome is the expected one. In the MultiIgnored cases that means the
	// message changed nothing.
	std::function<bool()> applied;
};

std::ostream &operator<<(std::ostream &os, const receive_case &c)
{
	return os << c.name;
}

class MultiReceived : public MultiRules, public testing::WithParamInterface<receive_case>
{
};

TEST_P(MultiReceived, Applied)
{
	const auto &c = GetParam();
	// Player_num is set before prepare runs, so that prepare sees the case's own local player and
	// could still replace it.
	Player_num = c.local;
	if (c.prepare)
		c.prepare();
	// The message goes in by the entry that takes raw data and its length, so the splitting into
	// messages is covered along with the handling of each type.
	multi_process_bigdata(c.from, c.message.data(), static_cast<unsigned>(c.message.size()));
	EXPECT_TRUE(c.applied()) << c.name;
}

// Messages that must take effect. Numbers arrive lowest byte first: the score bytes 0x10, 0x27, 0,
// 0 are 0x2710, or 10000, and the kill list is sorted again with player 2 on top. The chat line
// case also expects the sender's typing state to end, since a line that has arrived is no longer
// being typed.
INSTANTIATE_TEST_SUITE_P(Multi, MultiReceived,
                         testing::ValuesIn(std::vector<receive_case>{
                             // A player who quits leaves a ghost that
                             // neither flies on nor is hit.
                             {"quit", 0, 2, {MULTI_QUIT, 2}, nullptr, []
                              { return Players[2].connected == CONN_STATE_DISCONNECTED && Objects.data()[2].type == OBJ_GHOST && Objects.data()[2].movement_type == MT_NONE && last_message() == "carol has left the game"; }},
                             {"quit of the last other player", 0, 2, {MULTI_QUIT, 2}, []
                              { Players[1].connected = Players[3].connected = CONN_STATE_DISCONNECTED; },
                              []
                              { return last_message() == "You are the only person remaining in this netgame"; }},
                             // Before the level runs there is no ship to
                             // leave behind.
                             {"quit at the level start", 1, 2, {MULTI_QUIT, 2}, []
                              { Network_status = NET_STATUS_WAITING; },
                              []
                              { return Players[2].connected == CONN_STATE_DISCONNECTED && Objects.data()[2].type == OBJ_PLAYER; }},
                             {"score", 0, 2, {MULTI_SCORE, 2, 0x10, 0x27, 0, 0}, []
                              { Game_mode |= GM_MULTI_COOP; },
                              []
                              { return Players[2].score == 10000 && sorted_kills[0] == 2; }},
                             {"rank", 0, 1, {MULTI_RANK, 1, 5}, nullptr, []
                              { return Netgame.players[1].rank == 5 && last_message() == "bobby has been promoted to Commander!"; }},
                             {"kill goals", 1, 0, {MULTI_KILLGOALS, 1, 2, 3, 4, 5, 6, 7, 250}, nullptr, []
                              { return Players[0].KillGoalCount == 1 && Players[7].KillGoalCount == 250; }},
                             {"bounty", 1, 0, {MULTI_DO_BOUNTY, 3}, []
                              { Game_mode |= GM_BOUNTY; },
                              []
                              { return Bounty_target == 3; }},
                             // The ships take their new teams' colours.
                             {"mode update", 2, 0, {MULTI_GMODE_UPDATE, 0x06, 1}, []
                              {
	                              // 5 is neither team's colour, so a ship that the update passed
	                              // over would still show it.
	                              Game_mode |= GM_TEAM;
	                              for (unsigned p = 0; p < 4; ++p)
		                              Objects.data()[Players[p].objnum].rtype.pobj_info.alt_textures = 5; },
                              []
                              {
	                              const auto colour = [](unsigned p)
	                              { return Objects.data()[Players[p].objnum].rtype.pobj_info.alt_textures; };
	                              // 0x06 has bits 1 and 2 set, so players 1 and 2 belong to team 1
	                              // and players 0 and 3 to team 0. Each ship's alt_textures is its
	                              // team's number.
	                              return Netgame.team_vector == 0x06 && get_team(2) == 1 && get_team(3) == 0 && colour(0) == 0 && colour(1) == 1 && colour(2) == 1 && colour(3) == 0;
                              }},
                             {"typing", 0, 3, {MULTI_TYPING_STATE, 3, 1}, nullptr, []
                              { return multi_sending_message[3] == msgsend_typing; }},
                             {"chat line", 0, 1, {MULTI_MESSAGE, 1, 'h', 'e', 'y', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, []
                              { multi_sending_message[1] = msgsend_typing; },
                              []
                              { return last_message().ends_with("bobby:\x01" + std::string(1, static_cast<char>(gr_find_closest_color(0, 62, 0))) + " hey") && multi_sending_message[1] == msgsend_none; }},
                             {"host's account of a kill", 1, 0, {MULTI_KILL_HOST, 3, 2, 0, 0xff, 0x08, 2}, [] {}, []
                              { return Players[2].net_kills_total == 1 && Players[3].net_killed_total == 1 && kill_matrix[2][3] == 1 && Netgame.team_vector == 0x08 && Bounty_target == 2; }},
                             {"a client's own death on the host", 0, 3, {MULTI_KILL_CLIENT, 3, 1, 0, 0xff}, [] {}, []
                              { return Players[1].net_kills_total == 1 && Players[3].net_killed_total == 1 && kill_matrix[1][3] == 1; }},
                         }));

// The same test body with messages that must be dropped. They fail in different ways: a player or
// target outside the four in the game, a value just outside its range such as rank 10, a sender
// other than the host, or a receiver in the wrong role. Killer bytes 0x5e, 0x01 make object 0x15e,
// or 350, which lies beyond the objects.
INSTANTIATE_TEST_SUITE_P(MultiIgnored, MultiReceived,
                         testing::ValuesIn(std::vector<receive_case>{
                             {"score of a player not in the game", 0, 5, {MULTI_SCORE, 5, 1, 0, 0, 0}, []
                              { Game_mode |= GM_MULTI_COOP; },
                              []
                              { return Players[5].score == 0; }},
                             {"rank 0", 0, 1, {MULTI_RANK, 1, 0}, nullptr, []
                              { return Netgame.players[1].rank == 0; }},
                             {"rank 10", 0, 1, {MULTI_RANK, 1, 10}, nullptr, []
                              { return Netgame.players[1].rank == 0; }},
                             {"rank of a player not in the game", 0, 6, {MULTI_RANK, 6, 3}, nullptr, []
                              { return Netgame.players[6].rank == 0; }},
                             {"bounty target not in the game", 1, 0, {MULTI_DO_BOUNTY, 4}, []
                              { Game_mode |= GM_BOUNTY; },
                              []
                              { return Bounty_target == 0; }},
                             {"bounty target 255", 1, 0, {MULTI_DO_BOUNTY, 255}, []
                              { Game_mode |= GM_BOUNTY; },
                              []
                              { return Bounty_target == 0; }},
                             {"bounty from a client", 1, 2, {MULTI_DO_BOUNTY, 3}, []
                              { Game_mode |= GM_BOUNTY; },
                              []
                              { return Bounty_target == 0; }},
                             {"bounty to the host", 0, 1, {MULTI_DO_BOUNTY, 3}, []
                              { Game_mode |= GM_BOUNTY; },
                              []
                              { return Bounty_target == 0; }},
                             {"mode update from a client", 2, 1, {MULTI_GMODE_UPDATE, 0x06, 1}, []
                              { Game_mode |= GM_TEAM; },
                              []
                              { return Netgame.team_vector == 0; }},
                             {"mode update with target 9", 2, 0, {MULTI_GMODE_UPDATE, 0, 9}, []
                              { Game_mode |= GM_BOUNTY; },
                              []
                              { return Bounty_target == 0; }},
                             {"typing of player 8", 0, 1, {MULTI_TYPING_STATE, 8, 1}, nullptr, []
                              { return std::all_of(multi_sending_message.begin(), multi_sending_message.end(), [](msgsend_state_t s)
	                                           { return s == msgsend_none; }); }},
                             {"typing state 3", 0, 1, {MULTI_TYPING_STATE, 1, 3}, nullptr, []
                              { return multi_sending_message[1] == msgsend_none; }},
                             {"chat line of player 200", 0, 1, {MULTI_MESSAGE, 200, 'h', 'e', 'y', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, []
                              { con_buffer = {}; },
                              []
                              { return last_message().find("hey") == std::string::npos; }},
                             {"kill message of type 5", 0, 1, {MULTI_KILL, 1, 2, 0, 0xff}, nullptr, []
                              { return Players[1].net_killed_total == 0 && kill_matrix[2][1] == 0; }},
                             {"host's account from a client", 1, 2, {MULTI_KILL_HOST, 3, 2, 0, 0xff, 0, 0}, nullptr, []
                              { return Players[3].net_killed_total == 0; }},
                             {"host's account on the host", 0, 0, {MULTI_KILL_HOST, 3, 2, 0, 0xff, 0, 0}, nullptr, []
                              { return Players[3].net_killed_total == 0; }},
                             {"client's report on a client", 1, 2, {MULTI_KILL_CLIENT, 2, 3, 0, 0xff}, nullptr, []
                              { return Players[2].net_killed_total == 0; }},
                             {"killed player not in the game", 1, 0, {MULTI_KILL_HOST, 4, 2, 0, 0xff, 0, 0}, nullptr, []
                              { return Players[4].net_killed_total == 0 && Players[2].net_kills_total == 0; }},
                             {"a client reporting another's death", 0, 2, {MULTI_KILL_CLIENT, 3, 2, 0, 0xff}, nullptr, []
                              { return Players[3].net_killed_total == 0 && Players[2].net_kills_total == 0; }},
                             {"killer beyond the objects", 1, 0, {MULTI_KILL_HOST, 3, 0x5e, 0x01, 0xff, 0, 0}, nullptr, []
                              { return Players[3].net_killed_total == 0 && kill_matrix[2][3] == 0; }},
                             {"killer of an unknown owner", 1, 0, {MULTI_KILL_HOST, 3, 2, 0, 9, 0, 0}, nullptr, []
                              { return Players[3].net_killed_total == 0; }},
                         }));

// A client whose host goes, by its quit message or by its silence: one
// message, the game left while it was being played, the menus ahead.
struct host_left_case
{
	const char *name;
	// The Network_status at the moment the host goes. It decides whether there is a running game
	// to leave.
	int status;
	std::function<void()> lose_host;
	// True when the client must end up in the menus with the game over. False when the status must
	// stay as it was and only the message and the quit flag follow.
	bool leaves;
};

std::ostream &operator<<(std::ostream &os, const host_left_case &c)
{
	return os << c.name;
}

// The message box hook is a plain function pointer and cannot carry a list with it, so the texts
// are gathered in this global. The test clears it before use.
std::vector<std::string> g_boxes;
void note_box(const char *text)
{
	g_boxes.emplace_back(text);
}

class HostLeft : public MultiRules, public testing::WithParamInterface<host_left_case>
{
      protected:
	// Leaving writes the pilot's files.
	vktest::physfs_suite_dir files;
	void SetUp() override
	{
		MultiRules::SetUp();
		// Opened once the game state is ready and closed in TearDown before the base class is
		// taken down, in reverse order.
		files.open(true);
	}
	void TearDown() override
	{
		// Takes note_box out of the network code, so that later tests do not add to g_boxes.
		net_udp_set_messagebox(nullptr);
		// Each case leaves this flag at 1, and a later test would start with a game already told
		// to quit.
		multi_quit_game = 0;
		files.close();
		MultiRules::TearDown();
	}
};

TEST_P(HostLeft, TheClientGoesBackToTheMenus)
{
	const auto &c = GetParam();
	Player_num = 1;
	Network_status = c.status;
	g_boxes.clear();
	net_udp_set_messagebox(note_box);
	c.lose_host();
	// What the host still says belongs to a game already left.
	const bytes quit{MULTI_QUIT, 0};
	// The quit is sent once more after the host has been lost. g_boxes must still hold a single
	// text, so a client that has already dealt with the loss must not report it twice.
	multi_process_bigdata(0, quit.data(), static_cast<unsigned>(quit.size()));
	EXPECT_EQ(g_boxes, std::vector<std::string>{"Host left the game!"}) << c.name;
	EXPECT_EQ(multi_quit_game, 1) << c.name;
	EXPECT_EQ(Players[0].connected, CONN_STATE_DISCONNECTED) << c.name;
	// In both outcomes the box is shown, multi_quit_game is set and the host counts as
	// disconnected. What differs is whether the client's own connection, mode and status are wound
	// up too.
	if (c.leaves)
	{
		EXPECT_EQ(Network_status, NET_STATUS_MENU) << c.name;
		EXPECT_EQ(Game_mode, GM_GAME_OVER) << c.name;
		EXPECT_EQ(Players[1].connected, CONN_STATE_DISCONNECTED) << c.name;
	}
	else
		EXPECT_EQ(Network_status, c.status) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Multi, HostLeft,
                         testing::ValuesIn(std::vector<host_left_case>{
                             {"the host quits", NET_STATUS_PLAYING, []
                              {
	                              const bytes quit{MULTI_QUIT, 0};
	                              multi_process_bigdata(0, quit.data(), static_cast<unsigned>(quit.size()));
                              },
                              true},
                             {"the host times out", NET_STATUS_PLAYING, []
                              {
	                              constexpr vkc::fix64 now = 0x100000;
	                              // Times are 16.16 fixed-point seconds. The host was last heard
	                              // 0x50001 ago, one unit more than 5 seconds, while the other
	                              // players were heard just now. The timeout found must therefore
	                              // be the host's.
	                              for (unsigned p = 0; p < 4; ++p)
		                              Netgame.players[p].LastPacketTime = p == 0 ? now - 0x50001 : now;
	                              net_udp_timeout_check(now);
                              },
                              true},
                             // Before the level is played there is no
                             // game to leave, only the message.
                             {"the host quits at the level start", NET_STATUS_WAITING, []
                              {
	                              const bytes quit{MULTI_QUIT, 0};
	                              multi_process_bigdata(0, quit.data(), static_cast<unsigned>(quit.size()));
                              },
                              false},
                         }));

// One kill in a mode and what it counts.
struct kill_case
{
	const char *name;
	// Added to GM_NETWORK from SetUp, so 0 is plain anarchy.
	int mode;
	unsigned killer, killed;
	uint8_t team_vector;
	int bounty_target;
	// The expected counts after one kill, first the killer's and then the killed player's. In a
	// suicide both are the same player, so the two pairs must hold equal numbers.
	int killer_goal, killer_kills, killed_goal, killed_kills, killed_deaths;
	std::array<int16_t, 2> teams;
	// The entry kill_matrix[killer][killed]. It becomes 1 in each case of the table, including
	// those that give no point.
	int matrix;
};

std::ostream &operator<<(std::ostream &os, const kill_case &c)
{
	return os << c.name;
}

class MultiKillAccount : public MultiRules, public testing::WithParamInterface<kill_case>
{
};

TEST_P(MultiKillAccount, Counted)
{
	const auto &c = GetParam();
	Game_mode |= c.mode;
	Netgame.team_vector = c.team_vector;
	Bounty_target = c.bounty_target;
	// Takes the ships as objects, as the killer can also be something other than a player. SetUp's
	// cleared counts make the expected values the change made by this one call.
	multi_compute_kill(&ship(c.killer), ship(c.killed));
	const player &kr = Players[c.killer], &kd = Players[c.killed];
	EXPECT_EQ(kr.KillGoalCount, c.killer_goal) << c.name;
	EXPECT_EQ(kr.net_kills_total, c.killer_kills) << c.name;
	EXPECT_EQ(kd.KillGoalCount, c.killed_goal) << c.name;
	EXPECT_EQ(kd.net_kills_total, c.killed_kills) << c.name;
	EXPECT_EQ(kd.net_killed_total, c.killed_deaths) << c.name;
	EXPECT_EQ(team_kills, c.teams) << c.name;
	EXPECT_EQ(kill_matrix[c.killer][c.killed], c.matrix) << c.name;
}

// Team 0x04 puts player 2 on team 1, so a kill by player 1 is a point for team 0; with 0x00 both
// share team 0 and the same kill costs a point. In bounty a kill scores when the target makes it
// or suffers it, but the death is counted either way. In hoard a kill gives no point, and a
// suicide is not even counted as a death.
INSTANTIATE_TEST_SUITE_P(Multi, MultiKillAccount,
                         testing::ValuesIn(std::vector<kill_case> {
	                         {"anarchy", 0, 1, 2, 0, 0, 1, 1, 0, 0, 1, {0, 0}, 1},
	                             {"suicide", 0, 2, 2, 0, 0, -1, -1, -1, -1, 1, {0, 0}, 1},
	                             {"team, other team", GM_TEAM, 1, 2, 0x04, 0, 1, 1, 0, 0, 1, {1, 0}, 1},
	                             {"team, own team", GM_TEAM, 1, 2, 0x00, 0, -1, -1, 0, 0, 1, {-1, 0}, 1},
	                             {"team suicide", GM_TEAM, 3, 3, 0x08, 0, -1, -1, -1, -1, 1, {0, -1}, 1},
	                             {"bounty, neither the target", GM_BOUNTY, 1, 2, 0, 3, 0, 0, 0, 0, 1, {0, 0}, 1},
	                             {"bounty, the target killed", GM_BOUNTY, 1, 2, 0, 2, 1, 1, 0, 0, 1, {0, 0}, 1},
	                             {"bounty, by the target", GM_BOUNTY, 1, 2, 0, 1, 1, 1, 0, 0, 1, {0, 0}, 1},
	                             {"co-operative", GM_MULTI_COOP, 1, 2, 0, 0, 1, 1, 0, 0, 1, {0, 0}, 1},
#if VK_GAME == 2
	                             {"hoard", GM_HOARD, 1, 2, 0, 0, 0, 0, 0, 0, 1, {0, 0}, 1},
	                             {"hoard suicide", GM_HOARD, 2, 2, 0, 0, 0, 0, 0, 0, 0, {0, 0}, 1},
#endif // VK_GAME == 2
                         }));

TEST_F(MultiRules, KilledByTheReactorOrARobot)
{
	Game_mode |= GM_TEAM;
	Netgame.team_vector = 0x04;
	object &reactor = make(OBJ_CNTRLCEN, 0, 1);
	// The reactor is no player, so its victim pays as for a suicide: one off the kill goal count
	// and the kills. Carol is on team 1 by 0x04, and that team loses a point too.
	multi_compute_kill(&reactor, ship(2));
	EXPECT_EQ(Players[2].KillGoalCount, -1);
	EXPECT_EQ(Players[2].net_kills_total, -1);
	EXPECT_EQ(Players[2].net_killed_total, 1);
	EXPECT_EQ(team_kills[1], -1);
	object &robot = make(OBJ_ROBOT, 0, 1);
	// A robot's victim gets a death but keeps the kill goal count, unlike the reactor's.
	multi_compute_kill(&robot, ship(3));
	EXPECT_EQ(Players[3].KillGoalCount, 0);
	EXPECT_EQ(Players[3].net_killed_total, 1);
	multi_compute_kill(nullptr, ship(1));
	EXPECT_EQ(Players[1].net_killed_total, 0) << "a death without a known killer is not counted";
}

// A recording of a network game holds what the messages and the kill
// accounting changed, in the order it happened: deaths, kill counts,
// scores, cloaks, players leaving and joining.
class MultiRecorded : public MultiRules
{
      protected:
	vktest::physfs_suite_dir files;
	void SetUp() override
	{
		MultiRules::SetUp();
		files.open(true);
	}
	void TearDown() override
	{
		// An ASSERT that ends a test early leaves the recording running. It is stopped here while
		// the directory that receives the demo is still open.
		if (Newdemo_state == ND_STATE_RECORDING)
			newdemo_stop_recording();
		CGameArg.SysRecordDemoNameTemplate.clear();
		files.close();
		MultiRules::TearDown();
	}
	// The other players' events of the demo, each as its code and the
	// values it carries.
	static std::vector<std::vector<int32_t>> multi_events(const std::string &file)
	{
		// Reads the demo from its start event to the end event and keeps the events about other
		// players. The bytes have no index, so each event in between must be read completely for
		// the next code to be found.
		const std::vector<uint8_t> b(file.begin(), file.end());
		demo_reader r(b);
		EXPECT_EQ(r.u8(), DEMO_EV_START_DEMO);
		demo_header h;
		demo_read_header(r, h);
		std::vector<std::vector<int32_t>> events;
		// Passed to demo_read_event for each event. It starts true in the VK_GAME 2 build and must
		// become false only after the first new level event has been read, because that event is
		// still read with it.
		bool walls = VK_GAME == 2;
		for (;;)
		{
			demo_event e;
			e.code = r.u8();
			if (e.code == DEMO_EV_EOF)
				break;
			// A frame start is read by hand: one 16-bit and two 32-bit values, passed over so that
			// the reader stands at the next event code.
			if (e.code == DEMO_EV_START_FRAME)
			{
				demo_frame_start f;
				f.previous_length = r.s16();
				r.s32();
				r.s32();
				continue;
			}
			demo_read_event(r, e, {demo_live_tables(), nullptr, walls});
			if (e.code == DEMO_EV_NEW_LEVEL)
				walls = false;
			// The codes wanted lie between these two, but DEMO_EV_RESTORE_REAR_VIEW falls into the
			// same range and is left out by name.
			if (e.code < DEMO_EV_MULTI_CLOAK || e.code > DEMO_EV_MULTI_SCORE || e.code == DEMO_EV_RESTORE_REAR_VIEW)
				continue;
			std::vector<int32_t> v{e.code, e.v[0], e.v[1]};
			// A joining event carries names as well as numbers, and the lists compared hold only
			// numbers. Each name therefore becomes 1 or 0 for whether it is the expected one. A
			// non-zero e.v[1] marks a new slot, which is eve's; otherwise frank took over an old
			// one.
			if (e.code == DEMO_EV_MULTI_CONNECT)
			{
				v.insert(v.end(), {e.v[2], e.v[3]});
				v.push_back(e.old_text == "carol");
				v.push_back(e.text == (e.v[1] ? "eve" : "frank"));
			}
			events.push_back(v);
		}
		return events;
	}
};

TEST_F(MultiRecorded, TheDemoHoldsWhatOtherPlayersDid)
{
	Player_num = 1;
	newdemo_start_recording();
	ASSERT_EQ(Newdemo_state, ND_STATE_RECORDING);
	const std::vector<std::pair<unsigned, bytes>> messages = {
	    {0, {MULTI_KILL_HOST, 3, 2, 0, 0xff, 0x00, 0}}, // carol kills dave
	    {2, {MULTI_SCORE, 2, 0x10, 0x27, 0, 0}},        // carol's score 10000
	    {3, {MULTI_CLOAK, 3}},
	    {3, {MULTI_DECLOAK, 3}},
	    {2, {MULTI_QUIT, 2}},
	};
	for (const auto &[from, m] : messages)
		multi_process_bigdata(from, m.data(), static_cast<unsigned>(m.size()));
	object &reactor = make(OBJ_CNTRLCEN, 0, 1);
	// The reactor's victim is recorded as two events, the death of player 0 and then his kill
	// count, now -1.
	multi_compute_kill(&reactor, ship(0));
	// A new slot, then carol's slot given to another player.
	upk_sequence joining{};
	std::snprintf(joining.callsign.data(), joining.callsign.size(), "eve");
	// Here connected carries the slot to join. Slots 0 to 3 are in use, so 4 is a new one, while 2
	// below is the slot carol left by quitting.
	joining.connected = 4;
	net_udp_new_player(joining);
	std::snprintf(joining.callsign.data(), joining.callsign.size(), "frank");
	joining.connected = 2;
	net_udp_new_player(joining);
	// Set before the recording stops, as the demo gets its name then. The file is read back as
	// net.dem.
	CGameArg.SysRecordDemoNameTemplate = "net";
	newdemo_stop_recording();
	const std::string file = vktest::read_file(files.dir().path() + "/demos/net.dem");
	ASSERT_FALSE(file.empty());
	// A kill gives two events, the death first and then the killer's new count. The last number of
	// each joining event says that the new name was right, and the one before it whether the slot
	// had been carol's.
	const std::vector<std::vector<int32_t>> want = {
	    {DEMO_EV_MULTI_DEATH, 3, 0},
	    {DEMO_EV_MULTI_KILL, 2, 1},
	    {DEMO_EV_MULTI_SCORE, 2, 10000},
	    {DEMO_EV_MULTI_CLOAK, 3, 0},
	    {DEMO_EV_MULTI_DECLOAK, 3, 0},
	    {DEMO_EV_MULTI_DISCONNECT, 2, 0},
	    {DEMO_EV_MULTI_DEATH, 0, 0},
	    {DEMO_EV_MULTI_KILL, 0, -1},
	    {DEMO_EV_MULTI_CONNECT, 4, 1, 0, 0, 0, 1},
	    // Carol's name and totals (no death, one kill) go first.
	    {DEMO_EV_MULTI_CONNECT, 2, 0, 0, 1, 1, 1},
	};
	EXPECT_EQ(multi_events(file), want);
}

TEST_F(MultiRules, CoOperativeKillerLosesAtMostAThousand)
{
	Game_mode |= GM_MULTI_COOP;
	// The killer of a team mate loses 1000, or the whole score if it is less: 5000 becomes 4000,
	// and 250 becomes 0 rather than -750.
	for (const auto &[score, after] : {std::pair{250, 0}, std::pair{5000, 4000}})
	{
		Players[0].score = score;
		multi_compute_kill(&ship(0), ship(1));
		EXPECT_EQ(Players[0].score, after) << score;
	}
}

TEST_F(MultiRules, TheTeamKillGoalEndsTheLevel)
{
	Game_mode |= GM_TEAM;
	// The goal is kept in steps of five kills, so 2 means 10.
	Netgame.KillGoal = 2;
	Netgame.team_vector = 0x0c; // players 2 and 3 on team 1
	// Nine kills, one short of the goal of ten. Player 1 makes the five with an even i against
	// ship 2, and player 0 the four with an odd i against ship 3.
	for (int i = 0; i < 9; ++i)
		multi_compute_kill(&ship(i % 2 ? 0 : 1), ship(2 + i % 2));
	EXPECT_EQ(team_kills[0], 9);
	EXPECT_EQ(Control_center_destroyed, 0);
	// The tenth kill brings player 1 to six and leaves player 0 at four. Neither is near ten
	// alone, so it is the team's sum that ends the level.
	multi_compute_kill(&ship(1), ship(3));
	EXPECT_EQ(team_kills[0], 10);
	EXPECT_LT(Players[0].KillGoalCount, 10);
	EXPECT_LT(Players[1].KillGoalCount, 10);
	EXPECT_EQ(Control_center_destroyed, 1);
}

TEST_F(MultiRules, ThePersonalKillGoalGivesShields)
{
	// One step of five kills, which the loop makes exactly, with ships 1, 2, 3, 1 and 2 as
	// victims.
	Netgame.KillGoal = 1;
	ConsoleObject->shields = F1_0 * 30;
	for (int i = 0; i < 5; ++i)
		multi_compute_kill(&ship(0), ship(1 + i % 3));
	EXPECT_EQ(Control_center_destroyed, 1);
	// The winner's shields go from 30 to 200, so the blast that follows the goal does not kill him
	// at once.
	EXPECT_EQ(ConsoleObject->shields, F1_0 * 200);
}

TEST_F(MultiRules, TheTimeLimitGoesToTheBestScore)
{
	Players[2].KillGoalCount = 4;
	Players[3].KillGoalCount = 4;
	// Called directly, with no kill goal set in Netgame, as at the end of the time. Players 2 and
	// 3 are level at 4 kills, and carol, who has the lower number, is named.
	multi_check_for_killgoal_winner();
	EXPECT_EQ(Control_center_destroyed, 1);
	bool named = false;
	// The whole console buffer is searched, since other lines may follow the one that names the
	// winner.
	for (const auto &l : con_buffer)
		named = named || std::string(l.line.data()) == "carol has the best score with 4 kills!";
	EXPECT_TRUE(named);
}

TEST_F(MultiRules, KillListOrder)
{
	Players[0].net_kills_total = 1;
	Players[1].net_kills_total = 5;
	Players[2].net_kills_total = 3;
	multi_sort_kill_list();
	std::array<uint8_t, MAX_PLAYERS> list{};
	// The count must be the four players in the game, although the array has room for MAX_PLAYERS.
	ASSERT_EQ(multi_get_kill_list(list), 4u);
	EXPECT_EQ(list[0], 1);
	EXPECT_EQ(list[1], 2);
	EXPECT_EQ(list[2], 0);
#if VK_GAME == 2
	// By efficiency a player with neither kills nor deaths (-1) comes
	// below one with a death and no kills (0).
	for (unsigned p = 0; p < 4; ++p)
		Players[p].net_kills_total = Players[p].net_killed_total = 0;
	Players[3].net_killed_total = 1;
	Players[2].net_kills_total = 1;
	// A value of 2 orders the list by efficiency. It has to be set before sorting, as the order is
	// made by multi_sort_kill_list and only copied out by multi_get_kill_list.
	Show_kill_list = 2;
	multi_sort_kill_list();
	multi_get_kill_list(list);
	EXPECT_EQ(list[0], 2);
	EXPECT_EQ(list[1], 3);
#endif // VK_GAME == 2
}

struct rank_case
{
	int kills, killed, rank;
};

// Needs no players or level, so it does not build on MultiRules. The test saves and restores the
// two lifetime counts itself.
class MultiRank : public testing::TestWithParam<rank_case>
{
};

TEST_P(MultiRank, FromTheLifetimeCounts)
{
	const int k = PlayerCfg.NetlifeKills, d = PlayerCfg.NetlifeKilled;
	PlayerCfg.NetlifeKills = GetParam().kills;
	PlayerCfg.NetlifeKilled = GetParam().killed;
	EXPECT_EQ(GetMyNetRanking(), GetParam().rank) << GetParam().kills << " kills, " << GetParam().killed << " deaths";
	PlayerCfg.NetlifeKills = k;
	PlayerCfg.NetlifeKilled = d;
}

// No kills at all is rank 1, the lowest, and 3000 without a death is rank 9, the highest. Deaths
// pull the rank down: 100 kills against 300 deaths stay at 1, and 1500 against 500 reach 5.
INSTANTIATE_TEST_SUITE_P(Multi, MultiRank, testing::ValuesIn(std::vector<rank_case>{{0, 0, 1}, {3000, 0, 9}, {100, 300, 1}, {1500, 500, 5}}));

TEST_F(MultiRules, AddressedLines)
{
	Game_mode |= GM_TEAM;
	Netgame.team_vector = 0x02; // bobby on team 1
	const auto receive = [](const char *line)
	{
		// The HUD and the console are emptied for each line. Otherwise an ignored line would leave
		// the previous one to be found by last_message.
		HUD_clear_messages();
		con_buffer = {};
		bytes m(message_length[MULTI_MESSAGE], 0);
		m[0] = MULTI_MESSAGE;
		m[1] = 2;
		// At most MAX_MESSAGE_LEN - 1 characters are copied into a field of zeros, so the text
		// keeps a zero at its end.
		std::strncpy(reinterpret_cast<char *>(&m[2]), line, MAX_MESSAGE_LEN - 1);
		multi_process_data(2, m);
		const std::string shown = last_message();
		const auto at = shown.rfind(' ');
		// A shown line is the sender's name with a colon, a colour code, a space and the text. The
		// text is what follows the first space, so "to the reds" keeps its own spaces. A line that
		// was not shown gives an empty string.
		return shown.empty() || at == std::string::npos ? std::string() : shown.substr(shown.find(' ') + 1);
	};
	// The start of a name is enough and its case does not matter: "BOB" reaches bobby and "blu"
	// the team Blue. Teams are numbered from 1 in a line, so "2" is team 1, where bobby is. The
	// address is taken off before the line is shown. A prefix that names nobody stays part of the
	// text.
	struct line_case
	{
		unsigned local;
		const char *line, *shown;
	} cases[] = {
	    {1, "BOB: hi", "hi"},
	    {0, "BOB: hi", ""},
	    {1, "2: to the reds", "to the reds"},
	    {0, "2: to the reds", ""},
	    {0, "blu: blues", "blues"},
	    {0, "twelve chars: all", "twelve chars: all"},
	};
	for (const auto &c : cases)
	{
		Player_num = c.local;
		EXPECT_EQ(receive(c.line), c.shown) << c.line << " at player " << c.local;
	}
}

TEST_F(MultiRules, AReceivedLineIsCutAtItsEnd)
{
	// The text field is filled with x to its last byte and has no zero at its end. The receiver
	// has to cut it after MAX_MESSAGE_LEN - 1 characters instead of reading on.
	bytes m(message_length[MULTI_MESSAGE], 'x');
	m[0] = MULTI_MESSAGE;
	m[1] = 1;
	multi_process_data(1, m);
	const std::string shown = last_message();
	EXPECT_TRUE(shown.ends_with(" " + std::string(MAX_MESSAGE_LEN - 1, 'x'))) << shown;
}

TEST_F(MultiRules, Handicap)
{
	const fix shields = StartingShields;
	// The value is held between 10 and 100: 5 is raised to 10, and 150 is lowered to 100 and
	// reported as cheating. The command's case does not matter. In each case the typed command is
	// replaced by the announcement, addressed to 100, which is everybody.
	for (const auto &[line, value, told] : {std::tuple{"/Handicap: 5", 10, "alice handicap is now 10"}, std::tuple{"/handicap: 150", 100, "alice has tried to cheat!"}, std::tuple{"/Handicap: 50", 50, "alice handicap is now 50"}})
	{
		std::snprintf(Network_message.data(), Network_message.size(), "%s", line);
		multi_send_message_end();
		EXPECT_EQ(StartingShields, value * F1_0) << line;
		EXPECT_STREQ(Network_message.data(), told) << line;
		EXPECT_EQ(Network_message_reciever, 100) << line;
	}
	// StartingShields is not reset by the fixture, so the value from before the commands is put
	// back here.
	StartingShields = shields;
}

TEST_F(MultiRules, KickByAnInvalidListPosition)
{
	// List positions count from 1, so #0 names nobody. The command ends with a message on the
	// local screen, and the receiver stays -1, so nothing goes out.
	std::snprintf(Network_message.data(), Network_message.size(), "/kick: #0");
	multi_send_message_end();
	EXPECT_EQ(last_message(), "Invalid player number for kick.");
	EXPECT_EQ(Network_message_reciever, -1);
}

// The host moves carol to the other team: her team bit flips, every
// ship takes its team's colour and the others are told.
TEST_F(MultiRules, TheHostMovesAPlayerToTheOtherTeam)
{
	Game_mode |= GM_TEAM;
	Netgame.team_vector = 0x02;
	for (unsigned p = 0; p < 4; ++p)
		Objects.data()[Players[p].objnum].rtype.pobj_info.alt_textures = 5;
	// The start of the name, "car", is enough to find carol.
	std::snprintf(Network_message.data(), Network_message.size(), "/move: car");
	multi_send_message_end();
	// Carol is player 2, whose bit is 0x04. Flipping it turns 0x02 into 0x06, and bobby's bit
	// stays as it was.
	EXPECT_EQ(Netgame.team_vector, 0x06);
	for (unsigned p = 0; p < 4; ++p)
		EXPECT_EQ(Objects.data()[Players[p].objnum].rtype.pobj_info.alt_textures, p == 1 || p == 2 ? 1 : 0) << "player " << p;
	EXPECT_STREQ(Network_message.data(), "carol has changed teams!");
	EXPECT_EQ(Network_message_reciever, 100);
}

// Typing a line key by key, as the game window passes the keys on.
class MultiTyping : public MultiRules
{
      protected:
	void SetUp() override
	{
		MultiRules::SetUp();
		vkc::key_init();
	}
	// Types one character by both ways it takes in the game: key_handler queues the event with its
	// character, and multi_message_input_sub is given the key code. Anything but a space is passed
	// as the A key, so the letter that ends up in the line can come only from the unicode field.
	static void type(char c)
	{
		SDL_KeyboardEvent e{};
		e.type = SDL_KEYDOWN;
		e.state = SDL_PRESSED;
		e.keysym.sym = c == ' ' ? SDLK_SPACE : SDLK_a;
		e.keysym.unicode = static_cast<Uint16>(c);
		vkc::key_handler(&e);
		multi_message_input_sub(c == ' ' ? vkc::KEY_SPACEBAR : vkc::KEY_A);
		// The key is released again, so that the next call is a new press and not a key held down.
		e.type = SDL_KEYUP;
		e.state = SDL_RELEASED;
		vkc::key_handler(&e);
	}
};

TEST_F(MultiTyping, AFullLineLeavesUpToItsLastSpace)
{
	multi_send_message_start();
	// 33 characters: the longest line typing appends to.
	const std::string line = "bob: " + std::string(19, 'a') + " " + std::string(8, 'b');
	for (const char c : line)
		type(c);
	EXPECT_EQ(std::string(Network_message.data()), line);
	// One character more than fits. The line is sent up to its last space, and the eight b after
	// it begin the next line together with the new c. The address is repeated so that the rest
	// reaches the same player: "bob:" and nine letters make the 13 expected below.
	type('c');
	// The length asked for is the chat message's, but the typing state was written to multibuf
	// after it, so the first byte is already the later message's type.
	EXPECT_EQ(sent(MULTI_MESSAGE)[0], MULTI_TYPING_STATE) << "the typing state follows the line";
	EXPECT_EQ(std::string(Network_message.data()), "bob:" + std::string(8, 'b') + "c");
	EXPECT_EQ(multi_message_index, 13);
	EXPECT_LT(std::strlen(Network_message.data()), MAX_MESSAGE_LEN);
}

TEST_F(MultiTyping, EscapeCancelsTheLine)
{
	multi_send_message_start();
	EXPECT_EQ(multi_sending_message[0], msgsend_typing);
	type('x');
	// F8 drops the line and returns 1, for a key that was used. The last message in multibuf then
	// tells the others that player 0 has stopped typing.
	EXPECT_EQ(multi_message_input_sub(vkc::KEY_F8), 1);
	EXPECT_EQ(multi_sending_message[0], msgsend_none);
	EXPECT_EQ(sent(MULTI_TYPING_STATE), (bytes{MULTI_TYPING_STATE, 0, msgsend_none}));
}

} // namespace

namespace
{

struct allowed_case
{
	const char *name;
	int mode;
	unsigned id;
	// The item bits the host allows. They are passed as an argument, while the granted items are
	// read from Netgame.
	uint32_t allowed;
	// The lowest bits hold a laser level as a number, three bits in the VK_GAME 2 build and two
	// otherwise. The bits above them stand for one item each, so the vulcan is bit 4 in one build
	// and bit 3 in the other.
	uint16_t granted;
	bool expected;
};

std::ostream &operator<<(std::ostream &os, const allowed_case &c)
{
	return os << c.name;
}

class MultiAllowed : public MultiRules, public testing::WithParamInterface<allowed_case>
{
};

TEST_P(MultiAllowed, ByTheSettings)
{
	const auto &c = GetParam();
	Game_mode |= c.mode;
	Netgame.SpawnGrantedItems = c.granted;
	EXPECT_EQ(multi_powerup_is_allowed(c.id, c.allowed), c.expected) << c.name;
}

// The 26 lowest bits, so each item that has a bit is allowed. The cases take single bits out of
// it.
constexpr uint32_t all_items = 0x3ffffff;

// An item that ships are granted at spawn is not allowed as a powerup, but its ammunition is.
// Laser powerups stay useful below the highest level of their kind: with level 2 granted an
// upgrade is allowed, with level 3 it is not. Vulcan ammunition needs either gun, bit 2 or 13, so
// it is refused only when both are missing.
INSTANTIATE_TEST_SUITE_P(Multi, MultiAllowed,
                         testing::ValuesIn(std::vector<allowed_case> {
	                         {"fusion allowed", 0, 16, all_items, 0, true},
	                             {"fusion not allowed", 0, 16, all_items & ~(1u << 5), 0, false},
	                             {"homing four-pack follows homing", 0, 19, all_items & ~(1u << 6), 0, false},
	                             {"shield boost needs nothing", 0, 2, 0, 0, true},
	                             {"keys outside co-operative games", 0, 4, all_items, 0, false},
	                             {"keys in co-operative games", GM_MULTI_COOP, 5, all_items, 0, true},
	                             {"laser upgrade with a granted level 2", 0, 3, all_items, 2, true},
#if VK_GAME == 2
	                             {"laser upgrade with a granted level 3", 0, 3, all_items, 3, false},
	                             {"super laser with a granted level 5", 0, 32, all_items, 5, false},
	                             {"granted vulcan cannon", 0, 13, all_items, 1u << 4, false},
	                             {"vulcan ammunition with the vulcan granted", 0, 22, all_items, 1u << 4, true},
	                             {"vulcan ammunition with only the gauss allowed", 0, 22, 1u << 13, 0, true},
	                             {"granted headlight", 0, 37, all_items, 1u << 15, false},
	                             {"proximity bombs in hoard", GM_HOARD, 17, all_items, 0, false},
	                             {"flags outside capture the flag", 0, 46, all_items, 0, false},
	                             {"flags in capture the flag", GM_CAPTURE, 47, all_items, 0, true},
#else
	                                 {"laser upgrade with a granted level 3", 0, 3, all_items, 3, false},
	                                 {"granted vulcan cannon", 0, 13, all_items, 1u << 3, false},
	                                 {"vulcan ammunition with the vulcan granted", 0, 22, all_items, 1u << 3, true},
#endif // VK_GAME == 2
	                             {"vulcan ammunition without vulcan", 0, 22, all_items & ~(1u << 2 | 1u << 13), 0, false},
                         }));

TEST_F(MultiRules, TheInventoryPutsBackWhatShipsNoLongerHold)
{
	// The inventory reports a repopulation only in the console and only when verbose. The test
	// counts those lines, so the level is raised here and reset at the end.
	CGameArg.DbgVerbose = CON_VERBOSE;
	// Only this test's lines are counted.
	con_buffer = {};
	make(OBJ_POWERUP, POW_VULCAN_WEAPON, 1).ctype.powerup_info.count = 0;
	make(OBJ_POWERUP, POW_VULCAN_WEAPON, 2).ctype.powerup_info.count = 0;
	// Counts what the level holds now, two vulcan cannons, as the number to keep. It must run
	// before they are picked up.
	MultiLevelInv_InitializeCount();
	EXPECT_EQ(MultiLevelInv.Initial[POW_VULCAN_WEAPON], 2u);
	// Both cannons are picked up by playing ships.
	for (unsigned i = 0; i < Objects.get_count(); ++i)
		if (Objects.data()[i].type == OBJ_POWERUP)
			obj_delete(vmobjptridx(static_cast<objnum_t>(i)));
	// Bit 1 of primary_weapon_flags is the vulcan. Two ships hold one each, so the two cannons
	// deleted from the level are still in the game.
	Objects.data()[Players[1].objnum].ctype.player_info.primary_weapon_flags = 1u << 1;
	Objects.data()[Players[2].objnum].ctype.player_info.primary_weapon_flags = 1u << 1;
	// Counts the repopulation lines for type 13, the vulcan cannon. The space behind the number
	// keeps longer numbers that begin with 13 from matching.
	const auto repopulated = []
	{
		unsigned n = 0;
		for (const auto &l : con_buffer)
			n += std::string(l.line.data()).starts_with("MultiLevelInv_Repopulate type: 13 ");
		return n;
	};
	// Eight steps of half a second make 4 seconds, twice the delay, so that a shortage wrongly
	// seen would have had time to show.
	for (int i = 0; i < 8; ++i)
		MultiLevelInv_Repopulate(F1_0 / 2);
	EXPECT_EQ(repopulated(), 0u);
	EXPECT_FALSE(MultiLevelInv_AllowSpawn(POW_VULCAN_WEAPON));
	// One of them leaves: his cannon is missing from then on.
	Objects.data()[Players[2].objnum].type = OBJ_GHOST;
	for (int i = 0; i < 3; ++i)
		MultiLevelInv_Repopulate(F1_0 / 2);
	EXPECT_TRUE(MultiLevelInv_AllowSpawn(POW_VULCAN_WEAPON));
	EXPECT_EQ(repopulated(), 0u) << "not before the shortage lasted 2 s";
	// The fourth half second completes the 2 seconds of shortage: one cannon is put back and the
	// timer starts again from 0.
	MultiLevelInv_Repopulate(F1_0 / 2);
	EXPECT_EQ(repopulated(), 1u);
	EXPECT_EQ(MultiLevelInv.RespawnTimer[POW_VULCAN_WEAPON], 0);
	CGameArg.DbgVerbose = 0;
}

TEST_F(MultiRules, VulcanAmmunitionComesBackByWholePacks)
{
	make(OBJ_POWERUP, POW_VULCAN_AMMO, 1);
	MultiLevelInv_InitializeCount();
	// One ammunition powerup counts as 98 rounds, not as one item, so the shortage is measured in
	// rounds.
	EXPECT_EQ(MultiLevelInv.Initial[POW_VULCAN_AMMO], 98u);
	ConsoleObject->ctype.player_info.vulcan_ammo = 1;
	// Current is set by hand. With 1 round in the game 98 - 1 = 97 are missing, less than a pack,
	// so none may spawn. With 0 a whole pack is missing and one may.
	MultiLevelInv.Current[POW_VULCAN_AMMO] = 1;
	EXPECT_FALSE(MultiLevelInv_AllowSpawn(POW_VULCAN_AMMO)) << "97 rounds short";
	MultiLevelInv.Current[POW_VULCAN_AMMO] = 0;
	EXPECT_TRUE(MultiLevelInv_AllowSpawn(POW_VULCAN_AMMO));
	Game_mode |= GM_MULTI_COOP;
	EXPECT_FALSE(MultiLevelInv_AllowSpawn(POW_VULCAN_AMMO)) << "co-operative games";
}

TEST_F(MultiRules, AllPlayersAlive)
{
	EXPECT_TRUE(multi_all_players_alive());
	Players[3].connected = CONN_STATE_DISCONNECTED;
	Objects.data()[Players[3].objnum].type = OBJ_GHOST;
	EXPECT_TRUE(multi_all_players_alive()) << "a player who left does not matter";
	Objects.data()[Players[2].objnum].type = OBJ_GHOST;
	EXPECT_FALSE(multi_all_players_alive()) << "a dead player";
	// Carol is made alive again, so that the next check can fail only because of the player who
	// escaped.
	Objects.data()[Players[2].objnum].type = OBJ_PLAYER;
	Players[1].connected = CONN_STATE_ESCAPED;
	EXPECT_FALSE(multi_all_players_alive()) << "a player leaving the level";
}

} // namespace

namespace
{

// The level's robots stay only in the modes that play with them.
struct robots_case
{
	const char *name;
	int mode;
	// Out of the two robots the test places.
	unsigned robots_left;
};

std::ostream &operator<<(std::ostream &os, const robots_case &c)
{
	return os << c.name;
}

class MultiLevelRobots : public MultiRules, public testing::WithParamInterface<robots_case>
{
};

TEST_P(MultiLevelRobots, KeptOnlyWhereThePlayersFightThem)
{
	const auto &c = GetParam();
	Game_mode |= c.mode;
	make(OBJ_ROBOT, 0, 1, CT_AI);
	make(OBJ_ROBOT, 0, 3, CT_AI);
	// Takes out what the mode does not use. The four ships must survive it in each mode, which the
	// second count checks.
	multi_prep_level_objects();
	EXPECT_EQ(count_of(OBJ_ROBOT), c.robots_left) << c.name;
	EXPECT_EQ(count_of(OBJ_PLAYER), 4u) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Modes, MultiLevelRobots,
                         testing::ValuesIn(std::vector<robots_case>{
                             {"anarchy", 0, 0},
                             {"robo-anarchy", GM_MULTI_ROBOTS, 2},
                             {"co-operative", GM_MULTI_COOP | GM_MULTI_ROBOTS, 2},
                         }));

TEST_F(MultiRules, ALevelPreparedForTheGame)
{
	Netgame.AllowedItems = all_items & ~(1u << 11); // no invulnerability
	Netgame.DuplicatePowerups = 2;                  // two more of each primary
	// Five cloaks are more than the three a level may keep. The other two become shield boosts and
	// are not simply lost.
	for (int i = 0; i < 5; ++i)
		make(OBJ_POWERUP, POW_CLOAK, 1);
	make(OBJ_POWERUP, POW_EXTRA_LIFE, 2);
	const object &fusion = make(OBJ_POWERUP, POW_FUSION_WEAPON, 3);
	// Copied before the level is prepared, so that the original can later be told from its copies
	// by its position.
	const vms_vector at = fusion.pos;
	make(OBJ_HOSTAGE, 0, 2, CT_NONE, MT_NONE);
	multi_prep_level_objects();
	EXPECT_EQ(count_of(OBJ_POWERUP, POW_CLOAK), 3u);
	EXPECT_EQ(count_of(OBJ_POWERUP, POW_INVULNERABILITY), 0u);
	EXPECT_EQ(count_of(OBJ_POWERUP, POW_EXTRA_LIFE), 0u);
	EXPECT_EQ(count_of(OBJ_POWERUP, POW_SHIELD_BOOST), 4u) << "2 cloaks, the extra life and the hostage";
	EXPECT_EQ(count_of(OBJ_HOSTAGE), 0u);
	// One fusion cannon and the two copies from DuplicatePowerups. An ASSERT, as the search for
	// the copies below means nothing without them.
	ASSERT_EQ(count_of(OBJ_POWERUP, POW_FUSION_WEAPON), 3u);
	const segment &seg = segment_at(3);
	unsigned halfway = 0;
	for (unsigned i = 0; i < Objects.get_count(); ++i)
	{
		const object &o = Objects.data()[i];
		if (o.type != OBJ_POWERUP || o.id != POW_FUSION_WEAPON || o.pos == at)
			continue;
		for (unsigned v = 1; v <= 2; ++v)
		{
			const vms_vector &corner = Vertices[static_cast<std::size_t>(seg.verts[v])];
			// Each coordinate is halved before adding, since the positions are compared exactly
			// and must be rounded in the same way. For 5 and 7 this gives 2 + 3 = 5, where halving
			// the sum would give 6.
			halfway += o.pos == vms_vector{at.x / 2 + corner.x / 2, at.y / 2 + corner.y / 2, at.z / 2 + corner.z / 2};
		}
	}
	EXPECT_EQ(halfway, 2u) << "the copies lie halfway towards vertices 1 and 2";
	// The inventory is counted after the changes, so it holds the three fusion cannons with the
	// copies and the three cloaks that stayed.
	EXPECT_EQ(MultiLevelInv.Initial[POW_FUSION_WEAPON], 3u);
	EXPECT_EQ(MultiLevelInv.Initial[POW_CLOAK], 3u);
}

} // namespace

#if VK_GAME == 2
namespace
{

// A second set of cases for the same test, kept apart because these messages exist only in the
// VK_GAME 2 build. The prefix has to differ from the first set's.
INSTANTIATE_TEST_SUITE_P(MultiFlags, MultiSent,
                         testing::ValuesIn(std::vector<send_case>{
                             // The ship's flags follow a pickup; without a
                             // ship the pickup is the last message sent.
                             {"got flag", []
                              { Player_num = 2; Players[2].objnum = object_none; multi_send_got_flag(2); },
                              {MULTI_GOT_FLAG, 2}},
                             {"got orb", []
                              { Player_num = 1; Players[1].objnum = object_none; multi_send_got_orb(1); },
                              {MULTI_GOT_ORB, 1}},
                             {"capture bonus", []
                              { Player_num = 3; multi_send_capture_bonus(3); },
                              {MULTI_CAPTURE_BONUS, 3}},
                             {"orb bonus",
                              []
                              {
	                              Player_num = 1;
	                              // Orbs are counted in the ammunition slot of the proximity
	                              // bombs, and the bonus message carries that count behind the
	                              // player.
	                              Objects.data()[Players[1].objnum].ctype.player_info.secondary_ammo[PROXIMITY_INDEX] = 4;
	                              multi_send_orb_bonus(1);
                              },
                              {MULTI_ORB_BONUS, 1, 4}},
                         }));

// Orbs are worth more together: one scores 1, and four score 1 + 2 + 3 + 4 = 10. The record,
// PhallicLimit, rises only when a bonus beats it. A captured flag gives 5 to the player's count,
// his kills and his team, and takes the flag from his ship.
INSTANTIATE_TEST_SUITE_P(MultiFlags, MultiReceived,
                         testing::ValuesIn(std::vector<receive_case>{
                             {"got flag", 0, 2, {MULTI_GOT_FLAG, 2}, []
                              { Game_mode |= GM_CAPTURE; },
                              []
                              { return (Objects.data()[Players[2].objnum].ctype.player_info.powerup_flags & PLAYER_FLAGS_HAS_TEAM_FLAG) && last_message() == "carol picked up a flag!"; }},
                             {"got orb", 0, 3, {MULTI_GOT_ORB, 3}, []
                              { Game_mode |= GM_HOARD; },
                              []
                              { return (Objects.data()[Players[3].objnum].ctype.player_info.powerup_flags & PLAYER_FLAGS_HAS_TEAM_FLAG) != 0; }},
                             {"got flag of a player not in the game", 0, 2, {MULTI_GOT_FLAG, 6}, []
                              { Game_mode |= GM_CAPTURE; },
                              []
                              { return !(Objects.data()[Players[6].objnum].ctype.player_info.powerup_flags & PLAYER_FLAGS_HAS_TEAM_FLAG); }},
                             {"captured flag",
                              0,
                              1,
                              {MULTI_CAPTURE_BONUS, 1},
                              []
                              {
	                              Game_mode |= GM_CAPTURE | GM_TEAM;
	                              Netgame.team_vector = 0x02;
	                              Objects.data()[Players[1].objnum].ctype.player_info.powerup_flags = PLAYER_FLAGS_HAS_TEAM_FLAG;
                              },
                              []
                              { return team_kills[1] == 5 && Players[1].KillGoalCount == 5 && Players[1].net_kills_total == 5 && !(Objects.data()[Players[1].objnum].ctype.player_info.powerup_flags & PLAYER_FLAGS_HAS_TEAM_FLAG); }},
                             {"four orbs score 10", 0, 2, {MULTI_ORB_BONUS, 2, 4}, []
                              { Game_mode |= GM_HOARD; },
                              []
                              { return Players[2].KillGoalCount == 10 && PhallicLimit == 10 && PhallicMan == 2; }},
                             {"one orb scores 1", 0, 2, {MULTI_ORB_BONUS, 2, 1}, []
                              { Game_mode |= GM_HOARD; },
                              []
                              { return Players[2].net_kills_total == 1; }},
                             {"scores wrap at 1000",
                              0,
                              2,
                              {MULTI_ORB_BONUS, 2, 4},
                              []
                              {
	                              Game_mode |= GM_HOARD;
	                              // 995 + 10 is 1005, which wraps to 5. The bonus of 10 does not
	                              // beat the record of 20 set below, so that must stay.
	                              Players[2].KillGoalCount = 995;
	                              PhallicLimit = 20;
                              },
                              []
                              { return Players[2].KillGoalCount == 5 && PhallicLimit == 20; }},
                             {"orbs from a player not in the game", 0, 5, {MULTI_ORB_BONUS, 5, 4}, []
                              { Game_mode |= GM_HOARD; },
                              []
                              { return Players[5].KillGoalCount == 0; }},
                         }));

TEST_F(MultiRules, DroppingOrbs)
{
	Game_mode |= GM_HOARD;
	player_info &pl = ConsoleObject->ctype.player_info;
	pl.secondary_ammo[PROXIMITY_INDEX] = 2;
	// In hoard this flag means that at least one orb is carried, so it has to be kept in step with
	// the count.
	pl.powerup_flags |= PLAYER_FLAGS_HAS_TEAM_FLAG;
	DropFlag();
	EXPECT_EQ(pl.secondary_ammo[PROXIMITY_INDEX], 1);
	EXPECT_TRUE(pl.powerup_flags & PLAYER_FLAGS_HAS_TEAM_FLAG) << "one orb still carried";
	EXPECT_EQ(multibuf[0], MULTI_DROP_FLAG);
	EXPECT_EQ(multibuf[1], POW_HOARD_ORB);
	DropFlag();
	EXPECT_EQ(pl.secondary_ammo[PROXIMITY_INDEX], 0);
	EXPECT_FALSE(pl.powerup_flags & PLAYER_FLAGS_HAS_TEAM_FLAG);
	EXPECT_EQ(count_of(OBJ_POWERUP, POW_HOARD_ORB), 2u);
	// With nothing left to drop, the player is told so and the count stays at 0.
	DropFlag();
	EXPECT_EQ(last_message(), "No orbs to drop!");
}

TEST_F(MultiRules, ATeamOnePlayerDropsTheBlueFlag)
{
	Game_mode |= GM_CAPTURE | GM_TEAM;
	// Bit 0 puts the local player on team 1, so the flag he carries is that of team 0, the blue
	// one.
	Netgame.team_vector = 0x01;
	ConsoleObject->ctype.player_info.powerup_flags |= PLAYER_FLAGS_HAS_TEAM_FLAG;
	DropFlag();
	EXPECT_EQ(count_of(OBJ_POWERUP, POW_FLAG_BLUE), 1u);
	EXPECT_FALSE(ConsoleObject->ctype.player_info.powerup_flags & PLAYER_FLAGS_HAS_TEAM_FLAG);
	// The others spit the same flag out of the dropper's ship.
	const bytes message = sent(MULTI_DROP_FLAG);
	Player_num = 1;
	// ConsoleObject is still player 0's ship, although player 1 is now the local player. It gets
	// the flag again so that the message can be seen to take it away. The second blue flag joins
	// the one dropped before.
	ConsoleObject->ctype.player_info.powerup_flags |= PLAYER_FLAGS_HAS_TEAM_FLAG;
	multi_process_data(0, message);
	EXPECT_EQ(count_of(OBJ_POWERUP, POW_FLAG_BLUE), 2u);
	EXPECT_FALSE(ship(0).ctype.player_info.powerup_flags & PLAYER_FLAGS_HAS_TEAM_FLAG);
}

} // namespace
#endif // VK_GAME == 2

namespace
{

TEST(MultiInfo, RowsOfTheGame)
{
	netgame_info g{};
	std::snprintf(g.game_name.data(), g.game_name.size(), "fray");
	g.levelnum = -2;
	g.gamemode = 9;
	// 90 seconds are shown as whole minutes, cut to 1.
	g.control_invul_time = 90 * F1_0;
	// Shown as 10, since the goal counts in steps of five kills.
	g.KillGoal = 2;
	// Counted in half seconds, so 3 is shown as 1.5 sec.
	g.InvulAppear = 3;
	g.AllowedItems = 1u << 5;
	g.PacketsPerSec = 12;
	const auto text = Text_string;
	// Emptied but for Yes and No, so that the rows do not depend on which texts are loaded.
	Text_string = {};
	Text_string[32] = "Yes";
	Text_string[33] = "No";
	const auto rows = netgame_info_rows(g);
	// Put back before the first ASSERT, which would leave the test and with it the emptied texts.
	Text_string = text;
#if VK_GAME == 2
	ASSERT_EQ(rows.size(), 75u);
#else
	ASSERT_EQ(rows.size(), 50u);
#endif // VK_GAME == 2
	// A row is a label, a tab, two spaces and the value. Level -2 is shown as the secret level S2,
	// and a mode number without a name as INVALID.
	EXPECT_EQ(rows[0], "Game Name\t  fray");
	EXPECT_EQ(rows[2], "Level\t  S2");
	EXPECT_EQ(rows[3], "Game Mode\t  INVALID");
	EXPECT_EQ(rows[8], "Reactor Life\t  1 ");
	EXPECT_EQ(rows[10], "Kill Goal\t  10");
	EXPECT_EQ(rows.back(), "Packets Per Second\t  12");
	EXPECT_NE(std::find(rows.begin(), rows.end(), "Fusion Cannon\t  Yes"), rows.end());
	EXPECT_NE(std::find(rows.begin(), rows.end(), "Plasma Cannon\t  No"), rows.end());
	EXPECT_NE(std::find(rows.begin(), rows.end(), "Invulnerable Time\t  1.5 sec"), rows.end());
	EXPECT_EQ(rows[rows.size() - 4], "Friendly Fire (Team, Coop)\t  Yes");
	for (const auto &row : rows)
		EXPECT_LT(row.size(), 50u) << row;
}

} // namespace

namespace
{

TEST_F(MultiRules, ANetworkLevelStarts)
{
	const unsigned positions = NumNetPlayerPositions;
	NumNetPlayerPositions = 4;
	// This and the next lines give each state a value unlike the one a fresh level must have, so
	// that its reset can be seen.
	imulti_new_game = 1;
	multi_sending_message[2] = msgsend_typing;
	Bounty_target = 3;
	Show_kill_list = 0;
	Players[2].net_kills_total = 4;
	multi_prep_level_player();
	EXPECT_EQ(imulti_new_game, 0);
	EXPECT_EQ(Bounty_target, 0);
	EXPECT_EQ(multi_sending_message[2], msgsend_none);
	// The local ship is flown here, and the other three are moved by what their players send.
	EXPECT_EQ(ship(0).control_type, CT_FLYING);
	for (unsigned p = 1; p < 4; ++p)
		EXPECT_EQ(ship(p).control_type, CT_REMOTE) << p;
	EXPECT_EQ(ConsoleObject, &ship(0));
	// The kills are kept and the list is sorted by them, so player 2 with four kills leads.
	EXPECT_EQ(sorted_kills[0], 2);
	EXPECT_EQ(Show_kill_list, 1) << "the kill list shows";
	// The fixture does not reset this count, so the old value is put back by hand.
	NumNetPlayerPositions = positions;
}

} // namespace

namespace
{

// A ship's inventory: fusion and the laser at level 2, 3 homing missiles
// and 1 proximity bomb, 500 vulcan rounds, quad lasers.
void give_inventory(object &ship)
{
	player_info &pl = ship.ctype.player_info;
	// Bits 0 and 4 make 0x11, the value seen in inventory_bytes.
	pl.primary_weapon_flags = 1u << 0 | 1u << 4;
	pl.laser_level = 2;
	pl.secondary_ammo = {};
	pl.secondary_ammo[1] = 3;
	pl.secondary_ammo[2] = 1;
	pl.vulcan_ammo = 500;
	pl.powerup_flags = PLAYER_FLAGS_QUAD_LASERS;
}

#if VK_GAME == 2
// Type, player, two bytes of weapons (0x11, 0), laser level 2, ten missile counts, the vulcan
// rounds and four bytes of flags. The missiles are not in index order: homing comes first and
// proximity fifth. 500 is 0x01f4, sent as 0xf4, 1, and the quad laser flag 0x400 as 0, 4, 0, 0.
const bytes inventory_bytes{MULTI_PLAYER_INV, 1, 0x11, 0, 2, 3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0xf4, 1, 0, 4, 0, 0};
#else
// The same inventory in the shorter layout: one byte of weapons and five missile counts, so the
// laser level is at offset 3 instead of 4.
const bytes inventory_bytes{MULTI_PLAYER_INV, 1, 0x11, 2, 3, 0, 0, 0, 1, 0xf4, 1, 0, 4, 0, 0};
#endif // VK_GAME == 2

INSTANTIATE_TEST_SUITE_P(MultiInventory, MultiSent,
                         testing::ValuesIn(std::vector<send_case> {
	                         {"inventory",
	                          []
	                          {
		                          Player_num = 1;
		                          give_inventory(Objects.data()[Players[1].objnum]);
		                          multi_send_player_inventory(0);
	                          },
	                          inventory_bytes},
#if VK_GAME == 2
	                             {"flags",
	                              []
	                              {
		                              // The two flags are 0x10 and 0x2000. Together they make
		                              // 0x2010, sent lowest byte first as 16, 0x20, 0, 0.
		                              Objects.data()[Players[3].objnum].ctype.player_info.powerup_flags = PLAYER_FLAGS_HAS_TEAM_FLAG | PLAYER_FLAGS_HEADLIGHT;
		                              multi_send_flags(3u);
	                              },
	                              {MULTI_FLAGS, 3, 16, 0x20, 0, 0}},
#endif // VK_GAME == 2
                         }));

// True only if each field given by give_inventory has arrived. The cases that must be ignored use
// its opposite.
bool took_inventory(unsigned p)
{
	const player_info &pl = Objects.data()[Players[p].objnum].ctype.player_info;
	return pl.primary_weapon_flags == 0x11 && pl.laser_level == 2 && pl.secondary_ammo[1] == 3 && pl.secondary_ammo[2] == 1 && pl.vulcan_ammo == 500 && pl.powerup_flags == PLAYER_FLAGS_QUAD_LASERS;
}

// Takes the message by value, so the shared inventory_bytes stays unchanged.
bytes with(bytes m, std::size_t at, uint8_t v)
{
	m[at] = v;
	return m;
}

// A laser level one above the highest, 6 or 4 by build, must have the whole message dropped and
// leave the ship's level at 0. A message about the local player is ignored too, since the player's
// own game knows better what the ship holds.
INSTANTIATE_TEST_SUITE_P(MultiInventory, MultiReceived,
                         testing::ValuesIn(std::vector<receive_case> {
	                         {"inventory", 0, 1, inventory_bytes, nullptr, []
	                          { return took_inventory(1); }},
	                             {"inventory of the local player", 1, 1, inventory_bytes, nullptr, []
	                              { return !took_inventory(1); }},
	                             {"inventory from a player not in the game", 0, 5, inventory_bytes, nullptr, []
	                              { return !took_inventory(5); }},
#if VK_GAME == 2
	                             {"inventory with laser level 6", 0, 1, with(inventory_bytes, 4, 6), nullptr, []
	                              { return !took_inventory(1) && Objects.data()[Players[1].objnum].ctype.player_info.laser_level == 0; }},
	                             {"flags", 0, 2, {MULTI_FLAGS, 2, 16, 0, 0, 0}, nullptr, []
	                              { return Objects.data()[Players[2].objnum].ctype.player_info.powerup_flags == PLAYER_FLAGS_HAS_TEAM_FLAG; }},
	                             {"flags of the local player", 2, 2, {MULTI_FLAGS, 2, 16, 0, 0, 0}, nullptr, []
	                              { return Objects.data()[Players[2].objnum].ctype.player_info.powerup_flags == 0; }},
#else
	                                 {"inventory with laser level 4", 0, 1, with(inventory_bytes, 3, 4), nullptr, []
	                                  { return !took_inventory(1) && Objects.data()[Players[1].objnum].ctype.player_info.laser_level == 0; }},
#endif // VK_GAME == 2
                         }));

} // namespace

#if VK_GAME == 2
namespace
{

TEST_F(MultiRules, APowerupPutBackIsAnnounced)
{
	// Without the inventory's say the powerup is made at once and announced with its id in the
	// third byte.
	maybe_drop_net_powerup(POW_VULCAN_WEAPON, false, false);
	ASSERT_EQ(count_of(OBJ_POWERUP, POW_VULCAN_WEAPON), 1u);
	EXPECT_EQ(multibuf[0], MULTI_CREATE_POWERUP);
	EXPECT_EQ(multibuf[2], POW_VULCAN_WEAPON);
	// Only what the level ran short of comes back by the inventory.
	maybe_drop_net_powerup(POW_FUSION_WEAPON, true, false);
	EXPECT_EQ(count_of(OBJ_POWERUP, POW_FUSION_WEAPON), 0u);
	// The count stays at the one cannon made above.
	Game_mode |= GM_MULTI_COOP;
	maybe_drop_net_powerup(POW_VULCAN_WEAPON, false, false);
	EXPECT_EQ(count_of(OBJ_POWERUP, POW_VULCAN_WEAPON), 1u) << "co-operative games put nothing back";
}

} // namespace
#endif // VK_GAME == 2

namespace
{

// The end of a network level: the carried keys go in a co-operative game
// only, a carried flag in every game, and nobody keeps kill-goal counts.
TEST_F(MultiRules, TheEndOfALevelTakesTheKeysAndTheFlagAndClearsTheKillGoals)
{
	constexpr uint32_t keys = PLAYER_FLAGS_BLUE_KEY | PLAYER_FLAGS_RED_KEY | PLAYER_FLAGS_GOLD_KEY;
	for (const int mode : {GM_NETWORK, GM_NETWORK | GM_MULTI_COOP})
	{
		// Replaces the mode completely, so that the second pass differs from the first only in the
		// co-operative bit.
		Game_mode = mode;
		Netgame.max_numplayers = 4;
		// The first pass leaves NET_STATUS_ENDLEVEL behind, so the status is set again for the
		// second.
		Network_status = NET_STATUS_PLAYING;
		Players[0].connected = CONN_STATE_ESCAPED;
		for (unsigned p = 0; p < 4; ++p)
		{
			// The map flag is neither a key nor a team flag. It must survive, which shows that
			// single bits are cleared and not the whole field.
			Objects.data()[Players[p].objnum].ctype.player_info.powerup_flags = keys | PLAYER_FLAGS_HAS_TEAM_FLAG | PLAYER_FLAGS_MAP_ALL;
			Players[p].KillGoalCount = 3;
		}
		EXPECT_EQ(multi_endlevel_score(), 1) << "mode " << mode;
		EXPECT_EQ(Network_status, NET_STATUS_ENDLEVEL);
		EXPECT_EQ(Players[0].connected, CONN_STATE_ESCAPED) << "the local state comes back after the screen";
		for (unsigned p = 0; p < 4; ++p)
		{
			const uint32_t flags = ship(p).ctype.player_info.powerup_flags;
			EXPECT_EQ(flags & keys, mode & GM_MULTI_COOP ? 0u : keys) << "mode " << mode << ", player " << p;
#if VK_GAME == 2
			EXPECT_EQ(flags & PLAYER_FLAGS_HAS_TEAM_FLAG, 0u) << "mode " << mode << ", player " << p;
#endif // VK_GAME == 2
			EXPECT_NE(flags & PLAYER_FLAGS_MAP_ALL, 0u);
			EXPECT_EQ(Players[p].KillGoalCount, 0);
		}
	}
}

} // namespace

namespace
{

// What a new ship gets from the items the host grants at spawn.
struct spawn_case
{
	const char *name;
	int mode;
	// Laser level in the lowest bits and one bit for each other item, as in
	// Netgame.SpawnGrantedItems.
	uint16_t granted;
	unsigned laser;
	uint32_t flags;   // of the grantable flags
	uint16_t weapons; // primary weapons, a bit per slot
	uint16_t vulcan;
};

std::ostream &operator<<(std::ostream &os, const spawn_case &c)
{
	return os << c.name;
}

class MultiSpawnGrants : public MultiRules, public testing::WithParamInterface<spawn_case>
{
};

TEST_P(MultiSpawnGrants, ANewShipGetsTheGrantedItems)
{
	const auto &c = GetParam();
	// Set and not added, so that a mode of 0 is no network game and must give nothing.
	Game_mode = c.mode;
	Netgame.SpawnGrantedItems = c.granted;
	player_info &pi = Objects.data()[Players[1].objnum].ctype.player_info;
	// Cleared first, so that the flags found afterwards come from the grants.
	pi.powerup_flags = 0;
	init_player_stats_new_ship(1);
#if VK_GAME == 2
	// Limits the comparison to flags that can be granted, as the ship may carry others.
	const uint32_t grantable = PLAYER_FLAGS_QUAD_LASERS | PLAYER_FLAGS_AFTERBURNER | PLAYER_FLAGS_AMMO_RACK | PLAYER_FLAGS_CONVERTER | PLAYER_FLAGS_HEADLIGHT;
#else
	const uint32_t grantable = PLAYER_FLAGS_QUAD_LASERS;
#endif // VK_GAME == 2
	EXPECT_EQ(pi.laser_level, c.laser);
	EXPECT_EQ(pi.powerup_flags & grantable, c.flags);
	EXPECT_EQ(pi.primary_weapon_flags, c.weapons);
	EXPECT_EQ(pi.vulcan_ammo, c.vulcan);
}

// Grant bits and weapon slots are numbered differently: in the VK_GAME 2 build bits 4, 7, 8 and 11
// give slots 1, 4, 6 and 9. Slot 0, the laser, is there without a grant. Vulcan and gauss bring
// 196 rounds each, so both together make 392.
INSTANTIATE_TEST_SUITE_P(Multi, MultiSpawnGrants,
                         testing::ValuesIn(std::vector<spawn_case> {
	                         {"nothing granted", GM_NETWORK, 0, 0, 0, 1, 0},
#if VK_GAME == 2
	                             {"lasers, quad, vulcan, gauss, afterburner and headlight", GM_NETWORK, 3 | 1u << 3 | 1u << 4 | 1u << 8 | 1u << 12 | 1u << 15, 3, PLAYER_FLAGS_QUAD_LASERS | PLAYER_FLAGS_AFTERBURNER | PLAYER_FLAGS_HEADLIGHT, 1 | 1u << 1 | 1u << 6, 392},
	                             {"fusion, omega, ammo rack and converter", GM_NETWORK, 1u << 7 | 1u << 11 | 1u << 13 | 1u << 14, 0, PLAYER_FLAGS_AMMO_RACK | PLAYER_FLAGS_CONVERTER, 1 | 1u << 4 | 1u << 9, 0},
	                             {"no grants outside a network game", 0, 3 | 1u << 3 | 1u << 4, 0, 0, 1, 0},
#else
	                                 {"lasers, quad, vulcan and fusion", GM_NETWORK, 2 | 1u << 2 | 1u << 3 | 1u << 6, 2, PLAYER_FLAGS_QUAD_LASERS, 1 | 1u << 1 | 1u << 4, 196},
	                                 {"no grants outside a network game", 0, 2 | 1u << 2 | 1u << 3, 0, 0, 1, 0},
#endif // VK_GAME == 2
                         }));

// What a dying ship leaves in the mine: its own items, not the granted ones.
struct granted_drop_case
{
	const char *name;
	uint16_t granted;
	// The ship's level at its death, and what drop_player_eggs leaves in player_info after taking
	// the granted part off.
	unsigned laser, laser_left;
	uint16_t vulcan, vulcan_left;
	uint16_t weapons, weapons_left;
};

std::ostream &operator<<(std::ostream &os, const granted_drop_case &c)
{
	return os << c.name;
}

class MultiGrantedDrops : public MultiRules, public testing::WithParamInterface<granted_drop_case>
{
};

TEST_P(MultiGrantedDrops, ADyingShipKeepsTheGrantedItemsOutOfTheMine)
{
	const auto &c = GetParam();
	Netgame.SpawnGrantedItems = c.granted;
	object &ship = Objects.data()[Players[1].objnum];
	player_info &pi = ship.ctype.player_info;
	pi.laser_level = static_cast<uint8_t>(c.laser);
	pi.vulcan_ammo = c.vulcan;
	pi.primary_weapon_flags = c.weapons;
	// Each case carries quad lasers. The last check expects them to remain exactly when the case
	// does not grant them.
	pi.powerup_flags = PLAYER_FLAGS_QUAD_LASERS;
	drop_player_eggs(ship);
	EXPECT_EQ(pi.laser_level, c.laser_left);
	EXPECT_EQ(pi.vulcan_ammo, c.vulcan_left);
	EXPECT_EQ(pi.primary_weapon_flags, c.weapons_left);
	EXPECT_EQ((pi.powerup_flags & PLAYER_FLAGS_QUAD_LASERS) != 0, (map_granted_flags_to_player_flags(c.granted) & PLAYER_FLAGS_QUAD_LASERS) == 0);
}

// The grant is subtracted and never goes below zero: laser 3 less 2 leaves 1, and 2 less 3 leaves
// 0. Super lasers are not reduced by a grant of ordinary levels, so 5 stays 5. A granted vulcan
// takes its 196 rounds along, so 250 leaves 54; with the gauss it is 392, more than the 300
// carried, and 0 remain.
INSTANTIATE_TEST_SUITE_P(Multi, MultiGrantedDrops,
                         testing::ValuesIn(std::vector<granted_drop_case> {
	                         {"nothing granted", 0, 3, 3, 250, 250, 3, 3},
#if VK_GAME == 2
	                             {"granted level 3 of 2", 3, 2, 0, 0, 0, 1, 1},
	                             {"granted level 2 of 3", 2, 3, 1, 0, 0, 1, 1},
	                             {"granted level 2 keeps the super lasers", 2, 5, 5, 0, 0, 1, 1},
	                             {"granted level 4 of 5", 4, 5, 4, 0, 0, 1, 1},
	                             {"granted vulcan and quad", 1u << 3 | 1u << 4, 0, 0, 250, 54, 1 | 1u << 1 | 1u << 3, 1 | 1u << 3},
	                             {"granted vulcan and gauss of fewer rounds", 1u << 4 | 1u << 8, 0, 0, 300, 0, 1 | 1u << 1 | 1u << 6, 1},
#else
	                                 {"granted level 2 of 3", 2, 3, 1, 0, 0, 1, 1},
	                                 {"granted level 3 of 2", 3, 2, 0, 0, 0, 1, 1},
	                                 {"granted vulcan and quad", 1u << 2 | 1u << 3, 0, 0, 250, 54, 1 | 1u << 1 | 1u << 3, 1 | 1u << 3},
#endif // VK_GAME == 2
                         }));

} // namespace
