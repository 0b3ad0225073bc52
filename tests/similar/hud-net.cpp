// The HUD of network games as values: the kill list's rows (columns,
// places, colours, names and values of each list kind), the time limit's
// line, what shows over another player's ship and which ships get it, and
// the flag and orb counts the HUD draws.
#include "collide-fixture.h"

#include "3d.h"
#include "bm.h"
#include "gamecntl.h"
#include "gameseq.h"
#include "gauges.h"
#include "render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace vks
{
std::ostream &operator<<(std::ostream &o, const hud_item &t)
{
	return o << "{" << t.x << ", " << t.y << ", (" << t.rgb[0] << ", " << t.rgb[1] << ", " << t.rgb[2] << "), \"" << t.text << "\"}";
}
std::ostream &operator<<(std::ostream &o, const hud_player_tag &t)
{
	return o << "\"" << t.text << "\" (" << t.rgb[0] << ", " << t.rgb[1] << ", " << t.rgb[2] << ") marker " << t.marker << " (" << t.marker_rgb[0] << ", " << t.marker_rgb[1] << ", " << t.marker_rgb[2] << ")";
}
} // namespace vks

namespace
{

using namespace collide_fixture;
using rgb = std::array<int, 3>;

// A font of 6 pixels a character; x unit 2, y unit 3, lines 10 apart on
// a 400 x 300 view.
int six_wide(const char *text)
{
	return 6 * static_cast<int>(std::strlen(text));
}
// The expected places in the tables are worked out from these numbers, so changing one means
// working them out again. As the units differ, a result tells which one scaled it: 18 x units are
// 36 pixels, 18 y units would be 54.
constexpr hud_metrics metrics{2.f, 3.f, 10, 400, 300, six_wide};

// The HUD's colour components are twice those of the player table: 12 there is 24 here. The case
// tables call this while the program's static objects are being initialised, so player_rgb_normal
// must have its values by then.
rgb colour_of(unsigned c)
{
	const auto &p = player_rgb_normal[c];
	return {p[0] * 2, p[1] * 2, p[2] * 2};
}

// Six players of a network game (four unless a test says more), each ship
// in its own cube, with their kills, deaths and scores; the local player
// is alice (0).
class HudNet : public collide_test
{
      protected:
	int cubes() const override { return 6; }
	void SetUp() override
	{
		collide_test::SetUp();
		Game_mode = GM_NETWORK;
		N_players = 4;
		Player_num = 0;
		// Clearing the whole structure turns off the kill goal, the time limit, the enemy names
		// and the team assignment, so a case sets only what it is about.
		Netgame = {};
		PlayerCfg.CockpitMode = {CM_FULL_SCREEN, CM_FULL_SCREEN};
		PlayerCfg.MultiPingHud = 0;
		Show_kill_list = 1;
		Show_reticle_name = 1;
		Bounty_target = 0;
		team_kills = {};
		multi_sending_message.fill(msgsend_none);
		// The list order an earlier game left.
		sorted_kills = {{0, 1, 2, 3, 4, 5, 6, 7}};
		// No two kill totals are equal, so the sorted order has one right answer. Among the first
		// four players the scores (1200, 500, 80, 0) rank bobby, alice, dave and carol as the
		// kills do, so co-operative cases find the names in the same rows.
		static const char *const names[] = {"alice", "bobby", "carol", "dave", "eve", "frank"};
		static const int kills[] = {3, 5, 0, 1, 4, 2}, deaths[] = {1, 0, 0, 3, 4, 2}, scores[] = {500, 1200, 0, 80, 300, 40};
		for (unsigned p = 0; p < 6; ++p)
		{
			object &ship = p == 0 ? *ConsoleObject : make(OBJ_PLAYER, static_cast<uint8_t>(p), static_cast<int>(p));
			ship.type = OBJ_PLAYER;
			ship.id = static_cast<uint8_t>(p);
			Players[p].objnum = num(ship);
			Players[p].connected = CONNECT_PLAYING;
			std::snprintf(Players[p].callsign.data(), Players[p].callsign.size(), "%s", names[p]);
			Players[p].net_kills_total = static_cast<int16_t>(kills[p]);
			Players[p].KillGoalCount = static_cast<int16_t>(kills[p]);
			Players[p].net_killed_total = static_cast<int16_t>(deaths[p]);
			Players[p].score = scores[p];
			Netgame.players[p].ping = 40 + static_cast<int>(p);
		}
		std::snprintf(Netgame.team_name[0].data(), Netgame.team_name[0].size(), "Blue");
		std::snprintf(Netgame.team_name[1].data(), Netgame.team_name[1].size(), "Red");
	}
	void TearDown() override
	{
		// These globals outlive the fixture, so they are put back here to keep a network game's
		// settings out of later tests.
		Netgame = {};
		N_players = 1;
		Show_kill_list = 1;
		Show_reticle_name = 1;
		Bounty_target = 0;
		team_kills = {};
		multi_sending_message.fill(msgsend_none);
		collide_test::TearDown();
	}
	static player_info &info(unsigned p)
	{
		return Objects.data()[Players[p].objnum].ctype.player_info;
	}
};

// One kill list to lay out. The count covers names, values and pings, so four players give 8 texts
// without pings and 12 with them; it catches surplus texts, while the listed items need only be
// among the rows.
struct kill_list_case
{
	const char *what;
	std::function<void()> prepare;
	// 1 lists the players with kills or scores, 2 their efficiency, 3 the teams.
	int list;
	bool blink;
	std::size_t count;         // texts drawn
	std::vector<hud_item> has; // among them
};

std::ostream &operator<<(std::ostream &o, const kill_list_case &c)
{
	return o << c.what;
}

class HudKillList : public HudNet, public testing::WithParamInterface<kill_list_case>
{
};

// The wanted items are searched for as whole values, so place, colour and text must agree in one
// entry, but the order of the returned vector does not matter.
TEST_P(HudKillList, RowsWhereTheLayoutPutsThem)
{
	const auto &c = GetParam();
	c.prepare();
	Show_kill_list = c.list;
	// Must follow prepare(), as the ranking has to reflect the mode and player count set there;
	// until then sorted_kills holds the plain order 0 to 7 from SetUp.
	multi_sort_kill_list();
	const std::vector<hud_item> rows = hud_kill_list_rows(metrics, c.list, c.blink);
	EXPECT_EQ(rows.size(), c.count) << c;
	for (const hud_item &want : c.has)
		EXPECT_NE(std::find(rows.begin(), rows.end(), want), rows.end()) << c << ": no " << want << " in " << testing::PrintToString(rows);
}

// Kills sort bobby 5, alice 3, dave 1, carol 0 (with eve 4 and frank 2:
// bobby, eve, alice, frank, dave, carol).
const kill_list_case kill_list_cases[] = {
    {"four players in one column ending at the bottom", [] {}, 1, false, 8, {{2, 260, colour_of(1), "bobby"}, {86, 260, colour_of(1), "  5"}, {2, 290, colour_of(2), "carol"}, {86, 290, colour_of(2), "  0"}}},
    {"six players in two columns of three", []
     { N_players = 6; },
     1,
     false,
     12,
     {{2, 270, colour_of(1), "bobby"}, {2, 280, colour_of(4), "eve"}, {280, 270, colour_of(5), "frank"}, {370, 270, colour_of(5), "  2"}, {280, 290, colour_of(2), "carol"}}},
    {"five players: three rows, then two", []
     { N_players = 5; },
     1,
     false,
     10,
     {{2, 290, colour_of(0), "alice"}, {280, 270, colour_of(3), "dave"}, {280, 280, colour_of(2), "carol"}}},
    {"co-operative scores", []
     { Game_mode = GM_NETWORK | GM_MULTI_COOP; },
     1,
     false,
     8,
     {{2, 260, colour_of(1), "bobby"}, {62, 260, colour_of(1), "1200  "}, {62, 290, colour_of(2), "0     "}}},
    {"co-operative scores in the cockpit, 6 x units higher", []
     {
	     // The first row goes from y 260 to 248. These 12 pixels are 6 x units of 2, although the
	     // shift is vertical; the y unit would give 18.
	     Game_mode = GM_NETWORK | GM_MULTI_COOP;
	     PlayerCfg.CockpitMode[1] = CM_FULL_COCKPIT;
     },
     1,
     false,
     8,
     {{2, 248, colour_of(1), "bobby"}, {66, 248, colour_of(1), "1200  "}}},
    {"a kill goal: kills and goal count, the value 18 x units left, a long name cut", []
     {
	     // The value's column moves from 86 to 50, which is 18 x units of 2. The goal itself is
	     // not printed: the brackets hold each player's own count, 5 and 3.
	     Netgame.KillGoal = 2;
	     // Eight characters take 48 pixels and from x 2 would end at 50, right where the value
	     // begins; the seven that remain end at 44.
	     std::snprintf(Players[1].callsign.data(), Players[1].callsign.size(), "abcdefgh");
     },
     1,
     false,
     8,
     {{2, 260, colour_of(1), "abcdefg"}, {50, 260, colour_of(1), "  5(5)"}, {50, 270, colour_of(0), "  3(3)"}}},
    {"a time limit moves the value as a kill goal does", []
     { Netgame.PlayTimeAllowed = 1; },
     1,
     false,
     8,
     {{50, 290, colour_of(2), "  0(0)"}}},
    {"efficiency", [] {}, 2, false, 8, {{86, 260, colour_of(1), "100%"}, {86, 270, colour_of(0), "75%"}, {86, 280, colour_of(3), "25%"}, {86, 290, colour_of(2), "0%"}}},
    {"team scores: two rows of team names in the teams' colours", []
     {
	     Game_mode = GM_NETWORK | GM_TEAM;
	     // Bit p is the team of player p: 0x0c is binary 1100, so alice and bobby are in the first
	     // team, carol and dave in the second.
	     Netgame.team_vector = 0x0c;
	     // These totals are not the sums of the members' kills (3 + 5 = 8 and 0 + 1 = 1), so the
	     // rows can match only if the team totals themselves are drawn.
	     team_kills = {7, 4};
     },
     3,
     false,
     4,
     {{2, 280, colour_of(0), "Blue"}, {86, 280, colour_of(0), "  7"}, {2, 290, colour_of(1), "Red"}, {86, 290, colour_of(1), "  4"}}},
    {"a team game's players in their team's colour", []
     {
	     Game_mode = GM_NETWORK | GM_TEAM;
	     Netgame.team_vector = 0x0c;
     },
     1,
     false,
     8,
     {{2, 260, colour_of(0), "bobby"}, {2, 280, colour_of(1), "dave"}}},
    {"a disconnected player in grey", []
     { Players[3].connected = CONNECT_DISCONNECTED; },
     1,
     false,
     8,
     {{2, 280, {24, 24, 24}, "dave"}, {86, 280, {24, 24, 24}, "  1"}}},
    {"the bounty target while it blinks on", []
     {
	     Game_mode = GM_NETWORK | GM_BOUNTY;
	     Bounty_target = 1;
     },
     1,
     true,
     8,
     {{2, 260, colour_of(1), "[TARGET]"}, {2, 270, colour_of(0), "alice"}}},
    {"the bounty target while it blinks off", []
     {
	     Game_mode = GM_NETWORK | GM_BOUNTY;
	     Bounty_target = 1;
     },
     1,
     false,
     8,
     {{2, 260, colour_of(1), "bobby"}}},
    {"the target shows only in bounty games", []
     { Bounty_target = 1; },
     1,
     true,
     8,
     {{2, 260, colour_of(1), "bobby"}}},
    {"pings 64 x units right of the names, the second column 35 x units left", []
     {
	     // Six players with name, value and ping make 18 texts. A ping is at 2 + 64 x 2 = 130; the
	     // second column starts at 280 - 35 x 2 = 210, with its ping at 210 + 128 = 338.
	     N_players = 6;
	     PlayerCfg.MultiPingHud = 1;
     },
     1,
     false,
     18,
     {{130, 270, colour_of(1), "  41ms"}, {210, 270, colour_of(5), "frank"}, {300, 270, colour_of(5), "  2"}, {338, 270, colour_of(5), "  45ms"}}},
    {"co-operative pings centred 32 x units from the right edge", []
     {
	     Game_mode = GM_NETWORK | GM_MULTI_COOP;
	     // The centre is at 400 - 32 x 2 = 336 and "  41ms" is 36 pixels wide, so it starts at 336
	     // - 18 = 318.
	     PlayerCfg.MultiPingHud = 1;
     },
     1,
     false,
     12,
     {{318, 260, colour_of(1), "  41ms"}}},
    {"no pings in the team list", []
     {
	     Game_mode = GM_NETWORK | GM_TEAM;
	     PlayerCfg.MultiPingHud = 1;
     },
     3,
     false,
     4,
     {}},
};

INSTANTIATE_TEST_SUITE_P(Hud, HudKillList, testing::ValuesIn(kill_list_cases));

struct time_case
{
	// The limit is set in steps of five minutes: 1 allows 300 s, 2 allows 600 s.
	int mode, allowed;
	vkc::fix level_time;
	int reactor_destroyed;
	const char *text;
};

std::ostream &operator<<(std::ostream &o, const time_case &c)
{
	return o << "mode " << c.mode << ", " << c.allowed << " x 5 min, at " << c.level_time / 65536.0 << " s, reactor " << c.reactor_destroyed;
}

class HudTimeLeft : public HudNet, public testing::WithParamInterface<time_case>
{
};

TEST_P(HudTimeLeft, SecondsLeft)
{
	const auto &c = GetParam();
	Game_mode = c.mode;
	Netgame.PlayTimeAllowed = c.allowed;
	ThisLevelTime = c.level_time;
	Control_center_destroyed = c.reactor_destroyed;
	EXPECT_EQ(hud_time_left_text(), c.text) << c;
	ThisLevelTime = 0;
}

// The rows fit the seconds left, rounded down, plus one, with nothing drawn once that is negative:
// at 0 s it is 300 + 1 = 301, at 299.5 s 0 + 1 = 1, at 300.5 s -1 + 1 = 0, and at 302 s -2 + 1 =
// -1. No limit, a destroyed reactor or a game outside the network also give an empty text.
const time_case time_cases[] = {
    {GM_NETWORK, 1, 0, 0, "T -   301"},
    {GM_NETWORK, 2, 0, 0, "T -   601"},
    {GM_NETWORK, 1, 299 * F1_0 + F1_0 / 2, 0, "T -     1"},
    {GM_NETWORK, 1, 300 * F1_0, 0, "T -     1"},
    {GM_NETWORK, 1, 300 * F1_0 + F1_0 / 2, 0, "T -     0"},
    {GM_NETWORK, 1, 302 * F1_0, 0, ""},
    {GM_NETWORK, 0, 0, 0, ""},
    {GM_NETWORK, 1, 0, 1, ""},
    {0, 1, 0, 0, ""},
};

INSTANTIATE_TEST_SUITE_P(Hud, HudTimeLeft, testing::ValuesIn(time_cases));

struct tag_case
{
	const char *what;
	std::function<void()> prepare;
	hud_player_tag want; // over bobby (1)
};

std::ostream &operator<<(std::ostream &o, const tag_case &c)
{
	return o << c.what;
}

class HudPlayerTag : public HudNet, public testing::WithParamInterface<tag_case>
{
};

TEST_P(HudPlayerTag, TextColourAndMarker)
{
	const auto &c = GetParam();
	c.prepare();
	EXPECT_EQ(hud_player_tag_of(1), c.want) << c;
}

// Builds an expected tag. Without a marker the marker colour is expected to equal the text colour,
// and the last argument is not used.
hud_player_tag tag(const char *text, rgb colour, bool marker = false, rgb marker_colour = {})
{
	return {text, colour, marker, marker ? marker_colour : colour};
}

void enemy_names()
{
	Netgame.ShowEnemyNames = 1;
}

void cloaked()
{
	Objects.data()[Players[1].objnum].ctype.player_info.powerup_flags |= PLAYER_FLAGS_CLOAKED;
}

void typing()
{
	multi_sending_message[1] = msgsend_typing;
}

const tag_case tag_cases[] = {
    {"an enemy's name with enemy names on", enemy_names, tag("bobby", colour_of(1))},
    {"no enemy name with enemy names off", [] {}, tag("", colour_of(1))},
    {"no names with the reticle names off", []
     {
	     enemy_names();
	     Show_reticle_name = 0;
     },
     tag("", colour_of(1))},
    {"an enemy's status without the name", typing, tag("Typing", colour_of(1))},
    {"name and status", []
     {
	     enemy_names();
	     typing();
     },
     tag("bobby, Typing", colour_of(1))},
    {"in the map", []
     {
	     enemy_names();
	     multi_sending_message[1] = msgsend_automap;
     },
     tag("bobby, Map", colour_of(1))},
    {"a cloaked enemy shows nothing", []
     {
	     enemy_names();
	     typing();
	     cloaked();
     },
     tag("", colour_of(1))},
    {"a cloaked team-mate in the team's colour", []
     {
	     Game_mode = GM_NETWORK | GM_TEAM;
	     // The bits of alice and bobby are both clear, so they are team-mates: his name needs no
	     // enemy names, and the cloak hides neither it nor the status from her.
	     Netgame.team_vector = 0x0c;
	     typing();
	     cloaked();
     },
     tag("bobby, Typing", colour_of(0))},
    {"an enemy of the other team", []
     {
	     Game_mode = GM_NETWORK | GM_TEAM;
	     Netgame.team_vector = 0x02;
     },
     tag("", colour_of(1))},
    {"a co-operative friend", []
     { Game_mode = GM_NETWORK | GM_MULTI_COOP; },
     tag("bobby", colour_of(1))},
    {"the bounty target is marked and named Target", []
     {
	     Game_mode = GM_NETWORK | GM_BOUNTY;
	     Bounty_target = 1;
	     enemy_names();
     },
     tag("Target", colour_of(1), true, colour_of(1))},
    {"the bounty target without enemy names: the marker only", []
     {
	     Game_mode = GM_NETWORK | GM_BOUNTY;
	     Bounty_target = 1;
     },
     tag("", colour_of(1), true, colour_of(1))},
    {"a cloaked bounty target: no marker nor status", []
     {
	     Game_mode = GM_NETWORK | GM_BOUNTY;
	     Bounty_target = 1;
	     typing();
	     cloaked();
     },
     tag("", colour_of(1))},
#if VK_GAME == 2
    {"a flag carrier of the first team, red", []
     {
	     Game_mode = GM_NETWORK | GM_TEAM | GM_CAPTURE;
	     // Alice's bit is the one set, which puts bobby in the first team as her enemy, so no name
	     // is expected beside the marker.
	     Netgame.team_vector = 0x01;
	     Objects.data()[Players[1].objnum].ctype.player_info.powerup_flags |= PLAYER_FLAGS_HAS_TEAM_FLAG;
     },
     tag("", colour_of(0), true, {62, 0, 0})},
    {"a flag carrier of the second team, blue", []
     {
	     Game_mode = GM_NETWORK | GM_TEAM | GM_CAPTURE;
	     Netgame.team_vector = 0x02;
	     Objects.data()[Players[1].objnum].ctype.player_info.powerup_flags |= PLAYER_FLAGS_HAS_TEAM_FLAG;
     },
     tag("", colour_of(1), true, {0, 0, 62})},
    {"an orb carrier of a hoard game, green", []
     {
	     Game_mode = GM_NETWORK | GM_HOARD;
	     // Hoard games use the team flag's bit for a player who carries orbs.
	     Objects.data()[Players[1].objnum].ctype.player_info.powerup_flags |= PLAYER_FLAGS_HAS_TEAM_FLAG;
     },
     tag("", colour_of(1), true, {0, 62, 0})},
    {"an orb carrier of the first team of a team hoard game, blue", []
     {
	     Game_mode = GM_NETWORK | GM_TEAM | GM_HOARD;
	     // The first team's carrier is blue here, while in capture the flag carrier of the first
	     // team is red.
	     Netgame.team_vector = 0x01;
	     Objects.data()[Players[1].objnum].ctype.player_info.powerup_flags |= PLAYER_FLAGS_HAS_TEAM_FLAG;
     },
     tag("", colour_of(0), true, {0, 0, 62})},
    {"the carrier's flag marks nothing in anarchy", []
     { Objects.data()[Players[1].objnum].ctype.player_info.powerup_flags |= PLAYER_FLAGS_HAS_TEAM_FLAG; },
     tag("", colour_of(1))},
#endif // VK_GAME == 2
};

INSTANTIATE_TEST_SUITE_P(Hud, HudPlayerTag, testing::ValuesIn(tag_cases));

// The viewer in the first cube looks along the row on a 200 x 200 view:
// bobby straight ahead gets his name under his box; carol right behind
// him is hidden by his ship, dave behind the viewer and eve beside it out
// of the view show nothing; frank, disconnected, neither.
TEST_F(HudNet, NamesOverTheShipsTheViewerSees)
{
	// With all six counted, frank can be left out only for being disconnected, not for lying
	// beyond the player count.
	N_players = 6;
	enemy_names();
	// Position and segment have to change together: obj_relink moves the ship to the cube that
	// contains the new position.
	const auto place = [](unsigned p, vms_vector pos, segnum_t seg)
	{
		Objects.data()[Players[p].objnum].pos = pos;
		obj_relink(Players[p].objnum, seg);
	};
	place(1, in_cube(1), 1);
	place(2, in_cube(2), 2);
	place(3, mine_fixture::at(10, 10, 5), 0);
	place(4, mine_fixture::at(19, 10, 11), 0);
	place(5, mine_fixture::at(15, 10, 30), 1);
	Players[5].connected = CONNECT_DISCONNECTED;
	Viewer = ConsoleObject;
	vkc::Canvas_width = vkc::Canvas_height = 200;
	vkc::Canv_w2 = vkc::Canv_h2 = 100 * F1_0;
	vkc::Window_scale = {F1_0, F1_0, F1_0};
	// The identity matrix makes the viewer look along +z, the direction in which the cubes are
	// lined up. The call must come before the layout, and Matrix_scale in the radius check below
	// is read after it.
	vkc::g3_set_view_matrix(ConsoleObject->pos, {{F1_0, 0, 0}, {0, F1_0, 0}, {0, 0, F1_0}}, Render_zoom);
	const std::vector<hud_name_place> places = hud_names_layout();
	ASSERT_EQ(places.size(), 1u);
	const hud_name_place &p = places[0];
	EXPECT_EQ(p.pnum, 1u);
	EXPECT_EQ(p.tag.text, "bobby");
	EXPECT_NEAR(p.x / 65536.0, 100, 0.5);
	EXPECT_NEAR(p.y / 65536.0, 100, 0.5);
	// A ship of size 1 at 20 units, a depth of 20 x the view's depth scale,
	// on a view 100 pixels from centre to edge.
	EXPECT_NEAR(p.r / 65536.0, 100.0 * vkc::Matrix_scale.y / (20.0 * vkc::Matrix_scale.z), 0.1);
	// The radius above is checked against Matrix_scale itself, so a vertical scale of 0 would pass
	// with a radius of 0.
	EXPECT_GT(p.r, 0);
	EXPECT_EQ(p.text_y, (p.y + p.r) >> 16);
	Game_mode = 0;
	EXPECT_TRUE(hud_names_layout().empty()) << "no names outside a network game";
	Viewer = nullptr;
}

#if VK_GAME == 2
struct carried_case
{
	const char *what;
	// The team goes straight into team_vector, where bit 0 is the local player's, so 0 puts alice
	// in the first team and 1 in the second.
	int mode, cockpit, team;
	uint32_t flags;
	unsigned orbs;
	hud_carried want;
};

std::ostream &operator<<(std::ostream &o, const carried_case &c)
{
	return o << c.what;
}

class HudCarried : public HudNet, public testing::WithParamInterface<carried_case>
{
      protected:
	// Copied when the fixture is constructed, which is before SetUp empties the originals;
	// TearDown puts them back.
	decltype(Gauges) gauges = Gauges, gauges_hires = Gauges_hires;
	void SetUp() override
	{
		HudNet::SetUp();
		Gauges = {};
		Gauges_hires = {};
	}
	void TearDown() override
	{
		Gauges = gauges;
		Gauges_hires = gauges_hires;
		HudNet::TearDown();
	}
};

// Without the gauge pictures the icons are 0 high: what is left is the
// layout's own units.
TEST_P(HudCarried, FlagAndOrbs)
{
	const auto &c = GetParam();
	Game_mode = c.mode;
	PlayerCfg.CockpitMode[1] = c.cockpit;
	Netgame.team_vector = static_cast<uint8_t>(c.team);
	ConsoleObject->ctype.player_info.powerup_flags = c.flags;
	ConsoleObject->ctype.player_info.secondary_ammo[PROXIMITY_INDEX] = static_cast<uint8_t>(c.orbs);
	const hud_carried got = hud_carried_layout(metrics);
	EXPECT_EQ(got.flag_gauge, c.want.flag_gauge) << c;
	// Places are compared only where something is to be drawn; the zeros in the other rows stand
	// for no expectation.
	if (c.want.flag_gauge)
	{
		EXPECT_EQ(got.flag_x, c.want.flag_x) << c;
		EXPECT_EQ(got.flag_y, c.want.flag_y) << c;
	}
	EXPECT_EQ(got.orb_text, c.want.orb_text) << c;
	if (!c.want.orb_text.empty())
	{
		EXPECT_EQ(got.orb_x, c.want.orb_x) << c;
		EXPECT_EQ(got.orb_y, c.want.orb_y) << c;
		EXPECT_EQ(got.orb_text_x, c.want.orb_x) << c << ": no orb icon without the hoard data";
	}
}

constexpr int capture = GM_NETWORK | GM_TEAM | GM_CAPTURE;
// With the x unit of 2 the flag is at x 4, in the cockpit at 400 / 10 = 40; the orbs are there at
// 400 / 18 = 22. The orb count needs only the hoard mode and appears as " x 0" even without the
// flag bit. The orb_text_x of 0 in the rows is not compared: the test expects it to equal orb_x.
const carried_case carried_cases[] = {
    {"the first team's carrier: the red flag", capture, CM_FULL_SCREEN, 0, PLAYER_FLAGS_HAS_TEAM_FLAG, 0, {4, 3 + 2 + 2, FLAG_ICON_RED, 0, 0, 0, ""}},
    {"the second team's carrier: the blue flag", capture, CM_STATUS_BAR, 1, PLAYER_FLAGS_HAS_TEAM_FLAG, 0, {4, 3 + 2, FLAG_ICON_BLUE, 0, 0, 0, ""}},
    {"in the cockpit a tenth of the width in", capture, CM_FULL_COCKPIT, 0, PLAYER_FLAGS_HAS_TEAM_FLAG, 0, {40, 3 + 2, FLAG_ICON_RED, 0, 0, 0, ""}},
    {"no flag carried", capture, CM_FULL_SCREEN, 0, 0, 0, {0, 0, 0, 0, 0, 0, ""}},
    {"no flag in the letterbox", capture, CM_LETTERBOX, 0, PLAYER_FLAGS_HAS_TEAM_FLAG, 0, {0, 0, 0, 0, 0, 0, ""}},
    {"hoard: the orbs carried", GM_NETWORK | GM_HOARD, CM_STATUS_BAR, 0, PLAYER_FLAGS_HAS_TEAM_FLAG, 3, {0, 0, 0, 4, 3 + 10, 0, " x 3"}},
    {"hoard in the cockpit", GM_NETWORK | GM_HOARD, CM_FULL_COCKPIT, 0, 0, 0, {0, 0, 0, 400 / 18, 3 + 10, 0, " x 0"}},
    {"no orbs outside hoard games", GM_NETWORK, CM_STATUS_BAR, 0, PLAYER_FLAGS_HAS_TEAM_FLAG, 3, {0, 0, 0, 0, 0, 0, ""}},
};

INSTANTIATE_TEST_SUITE_P(Hud, HudCarried, testing::ValuesIn(carried_cases));

// With the hoard data the orb count follows the orb icon of the HUD's
// resolution.
TEST_F(HudCarried, TheOrbCountFollowsTheOrbIcon)
{
	Game_mode = GM_NETWORK | GM_HOARD;
	PlayerCfg.CockpitMode[1] = CM_STATUS_BAR;
	const hud_carried without = hud_carried_layout(metrics);
	std::array<uint8_t, 16 * 16> pixels{};
	for (grs_bitmap &icon : Orb_icons)
		gr_init_bitmap(icon, bm_mode::linear, 0, 0, 16, 16, 16, pixels.data());
	const hud_carried with = hud_carried_layout(metrics);
	// Orb_icons are globals while the pixels are local to this test, so the icons are reset before
	// the pixels go away.
	for (grs_bitmap &icon : Orb_icons)
		gr_init_bitmap_data(icon);
	EXPECT_EQ(with.orb_x, without.orb_x);
	EXPECT_EQ(without.orb_text_x, without.orb_x);
	EXPECT_GT(with.orb_text_x, with.orb_x) << "the count stands after the icon";
}
#endif // VK_GAME == 2

} // namespace
