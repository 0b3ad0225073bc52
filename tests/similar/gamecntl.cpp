// The keys of play on the sample level: the system keys alive and dying,
// the death sequence's input under both respawn choices, the control
// state's weapon, bomb and energy actions, the cockpit windows' views, the
// automap request near a network game's end, and the time format of the
// pause screen.
#include "gamecntl.h"

#include "automap.h"
#include "cntrlcen.h"
#include "endlevel.h"
#include "event.h"
#include "frametime.h"
#include "game.h"
#include "gamerend.h"
#include "gameseg.h"
#include "gameseq.h"
#include "hudmsg.h"
#include "kconfig.h"
#include "key.h"
#include "mine-fixture.h"
#include "multi.h"
#include "newdemo.h"
#include "object.h"
#include "player.h"
#include "playsave.h"
#include "powerup.h"
#include "wall.h"
#include "weapon.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace vks;
using mine_fixture::at;

namespace
{

constexpr fix F1 = F1_0;

bool said(const std::string &text)
{
	for (const hudmsg &m : HUD_messages)
		if (text == m.message.data())
			return true;
	return false;
}

vkc::d_event_keycommand press(int key)
{
	return vkc::d_event_keycommand(vkc::EVENT_KEY_COMMAND, key);
}

class gamecntl : public testing::Test
{
      protected:
	player_config saved_cfg;
	callsign_t saved_callsign{};
	void SetUp() override
	{
		saved_cfg = PlayerCfg;
		saved_callsign = Players[0].callsign;
		mine_fixture::install(vkgen::sample_level(1, VK_GAME == 1 ? vkgen::game::vk1 : vkgen::game::vk2));
		init_objects();
		object &ship = *ConsoleObject;
		ship.pos = ship.last_pos = at(10, 10, 10);
		obj_relink(0, 0);
		ship.flags = 0;
		ship.shields = 100 * F1;
		ship.ctype.player_info = {};
		ship.ctype.player_info.energy = 100 * F1;
		ship.ctype.player_info.primary_weapon_flags = 1;
		Players[0].objnum = 0;
		// No pilot: the keys that keep a choice write no file.
		Players[0].callsign = {};
		Player_num = 0;
		Viewer = ConsoleObject;
		Game_mode = 0;
		GameTime64 = 100 * F1;
		FrameTime = F1 / 30;
		Player_dead_state = 0;
		Death_sequence_aborted = 0;
		Newdemo_state = ND_STATE_NORMAL;
		Endlevel_sequence = 0;
		Control_center_destroyed = 0;
		Countdown_seconds_left = 0;
		Automap_active = 0;
		Global_missile_firing_count = 0;
		multi_sending_message = {};
		multi_defining_message = 0;
		Show_kill_list = 1;
		Show_reticle_name = 1;
		new_player_config();
		kc_set_controls();
		Controls = {};
		HUD_clear_messages();
#if VK_GAME == 2
		DefiningMarkerMessage = 0;
		Coop_view_player = {-1, -1};
		Marker_viewer_num = {-1, -1};
#endif // VK_GAME == 2
	}
	void TearDown() override
	{
		PlayerCfg = saved_cfg;
		Players[0].callsign = saved_callsign;
		Controls = {};
		HUD_clear_messages();
		Game_mode = GM_GAME_OVER;
		Player_dead_state = 0;
		Death_sequence_aborted = 0;
		FrameTime = 0;
		// Tests that run later expect no mine.
		Segments.set_count(0);
		Walls.set_count(0);
	}
	static object &ship()
	{
		return *ConsoleObject;
	}
	static player_info &pi()
	{
		return ConsoleObject->ctype.player_info;
	}
};

// Any number of hours fits.
TEST(format_time, HoursMinutesAndSeconds)
{
	struct c
	{
		unsigned secs, extra;
		const char *want;
	};
	for (const c &t : {c{3725, 1, "2:02:05"}, c{0, 0, "0:00:00"}, c{59, 0, "0:00:59"}, c{3599, 3, "3:59:59"}, c{0, 100, "100:00:00"}, c{360000, 0, "100:00:00"}, c{0xffffffff, 0xffffffff, "4296160341:28:15"}})
	{
		char s[FORMAT_TIME_SIZE];
		format_time(s, t.secs, t.extra);
		EXPECT_STREQ(s, t.want) << t.secs << " s + " << t.extra << " h";
	}
}

// The system keys that need no screen: what each answers alive and dying,
// and what it changed.
struct system_key_case
{
	const char *what;
	int key;
	bool dying;
	int answer;
	int reticle_names; // Show_reticle_name afterwards
	int kill_list;     // Show_kill_list afterwards
	int game_mode;
	friend std::ostream &operator<<(std::ostream &o, const system_key_case &c) { return o << c.what; }
};

class system_keys : public gamecntl, public testing::WithParamInterface<system_key_case>
{
};

TEST_P(system_keys, AnswerAndEffect)
{
	const auto &c = GetParam();
	Game_mode = c.game_mode;
	Player_dead_state = c.dying ? 1 : 0;
	EXPECT_EQ(HandleSystemKey(c.key), c.answer) << c;
	EXPECT_EQ(Show_reticle_name, c.reticle_names) << c;
	EXPECT_EQ(Show_kill_list, c.kill_list) << c;
}

INSTANTIATE_TEST_SUITE_P(Keys, system_keys,
                         testing::ValuesIn(std::vector<system_key_case>{
                             {"alt_f4_toggles_names", vkc::KEY_ALTED + vkc::KEY_F4, false, 1, 0, 1, 0},
                             {"alt_f4_dying", vkc::KEY_ALTED + vkc::KEY_F4, true, 1, 0, 1, 0},
                             {"f7_three_forms", vkc::KEY_F7, false, 1, 1, 2, 0},
                             {"f7_team_four_forms", vkc::KEY_F7, false, 1, 1, 2, GM_TEAM},
                             {"alt_f2_dying_swallowed", vkc::KEY_ALTED + vkc::KEY_F2, true, 1, 1, 1, 0},
                             {"alt_f2_alive", vkc::KEY_ALTED + vkc::KEY_F2, false, 1, 1, 1, 0},
                             {"esc_dying_not_taken", vkc::KEY_ESC, true, 0, 1, 1, 0},
                             {"shift_f1_dying_not_taken", vkc::KEY_SHIFTED + vkc::KEY_F1, true, 0, 1, 1, 0},
                             {"f3_dying_swallowed", vkc::KEY_F3, true, 1, 1, 1, 0},
                             {"plain_letter", vkc::KEY_Q, false, 0, 1, 1, 0},
                             {"alt_f5_unknown", vkc::KEY_ALTED + vkc::KEY_F5, false, 0, 1, 1, 0},
                         }),
                         [](const testing::TestParamInfo<system_key_case> &i)
                         { return std::string(i.param.what); });

TEST_F(gamecntl, TheKillListHasFourFormsInTeamGamesAndThreeOtherwise)
{
	for (const int mode : {0, GM_TEAM})
	{
		Game_mode = mode;
		Show_kill_list = 0;
		std::vector<int> seen;
		for (int i = 0; i < 5; ++i)
		{
			HandleSystemKey(vkc::KEY_F7);
			seen.push_back(Show_kill_list);
		}
		EXPECT_EQ(seen, mode ? std::vector<int>({1, 2, 3, 0, 1}) : std::vector<int>({1, 2, 0, 1, 2})) << "mode " << mode;
	}
}

// The death sequence's input once the ship has blown up: under "any key"
// a key other than a function key or Pause ends it, and so does a released
// button; under "fire" only a held fire control does.
struct death_case
{
	const char *what;
	RespawnPress mode;
	vkc::event_type type;
	int key; // of a key command
	uint8_t fire_primary;
	int ends;
	friend std::ostream &operator<<(std::ostream &o, const death_case &c) { return o << c.what; }
};

class death_input : public gamecntl, public testing::WithParamInterface<death_case>
{
};

TEST_P(death_input, EndsTheSequenceOrNot)
{
	const auto &c = GetParam();
	PlayerCfg.RespawnMode = c.mode;
	Player_dead_state = 2;
	Controls.state.fire_primary = c.fire_primary;
	const vkc::d_event_keycommand event(c.type, c.key);
	EXPECT_EQ(HandleDeathInput(event), c.ends) << c;
	EXPECT_EQ(Death_sequence_aborted, c.ends) << c;
	if (c.ends)
	{
		EXPECT_EQ(Controls.state.fire_primary, 0) << c << ": the fire controls are flushed";
	}
}

INSTANTIATE_TEST_SUITE_P(Respawn, death_input,
                         testing::ValuesIn(std::vector<death_case>{
                             {"any_space", RespawnPress::Any, vkc::EVENT_KEY_COMMAND, vkc::KEY_SPACEBAR, 0, 1},
                             {"any_f5", RespawnPress::Any, vkc::EVENT_KEY_COMMAND, vkc::KEY_F5, 0, 0},
                             {"any_f12", RespawnPress::Any, vkc::EVENT_KEY_COMMAND, vkc::KEY_F12, 0, 0},
                             {"any_pause", RespawnPress::Any, vkc::EVENT_KEY_COMMAND, vkc::KEY_PAUSE, 0, 0},
                             {"any_mouse_release", RespawnPress::Any, vkc::EVENT_MOUSE_BUTTON_UP, 0, 0, 1},
                             {"any_mouse_press", RespawnPress::Any, vkc::EVENT_MOUSE_BUTTON_DOWN, 0, 0, 0},
                             {"fire_space_without_fire", RespawnPress::Fire, vkc::EVENT_KEY_COMMAND, vkc::KEY_SPACEBAR, 0, 0},
                             {"fire_with_fire", RespawnPress::Fire, vkc::EVENT_IDLE, 0, 1, 1},
                         }),
                         [](const testing::TestParamInfo<death_case> &i)
                         { return std::string(i.param.what); });

// Escape while the ship is still exploding skips the rest at once; before
// that, and alive, the death input takes nothing.
TEST_F(gamecntl, EscapeDuringTheExplosionEndsTheDeathSequence)
{
	Player_dead_state = 1;
	EXPECT_EQ(HandleDeathInput(press(vkc::KEY_SPACEBAR)), 0);
	EXPECT_EQ(HandleDeathInput(press(vkc::KEY_ESC)), 0) << "the ship is not exploding yet";
	ship().flags |= OF_EXPLODING;
	EXPECT_EQ(ReadControls(press(vkc::KEY_ESC)), vkc::window_event_result::handled);
	EXPECT_EQ(Death_sequence_aborted, 1);
}

// While dying, Alt+F2 saves nothing and goes to no other handler.
TEST_F(gamecntl, ReadControlsWhileDyingTakesTheSaveKey)
{
	Player_dead_state = 1;
	EXPECT_EQ(ReadControls(press(vkc::KEY_ALTED + vkc::KEY_F2)), vkc::window_event_result::handled);
	EXPECT_EQ(Death_sequence_aborted, 0);
}

// The weapon keys select through the bindings: a primary the ship lacks is
// refused with a message; the laser, which it has, is selected.
TEST_F(gamecntl, TheWeaponKeysSelectWeapons)
{
	pi().Primary_weapon = 0;
	EXPECT_EQ(ReadControls(press(vkc::KEY_2)), vkc::window_event_result::ignored);
	EXPECT_EQ(pi().Primary_weapon, 0);
	EXPECT_EQ(Controls.state.select_weapon, 0) << "the request was taken";
	EXPECT_GT(HUD_messages.size(), 0u);
	pi().primary_weapon_flags |= 1 << 1;
	pi().vulcan_ammo = 1000;
	ReadControls(press(vkc::KEY_2));
	EXPECT_EQ(pi().Primary_weapon, 1);
}

// The automap key is dropped in a network game whose mine blows up in
// less than 10 s.
TEST_F(gamecntl, TheAutomapKeyIsDroppedNearANetworkGamesEnd)
{
	Game_mode = GM_NETWORK;
	Players[0].connected = CONNECT_PLAYING;
	Control_center_destroyed = 1;
	Countdown_seconds_left = 9;
	EXPECT_EQ(ReadControls(press(vkc::KEY_TAB)), vkc::window_event_result::ignored);
	EXPECT_EQ(Controls.state.automap, 0);
	EXPECT_EQ(Automap_active, 0);
}

// In a network game the pause key only shows or hides the player list.
TEST_F(gamecntl, PauseInANetworkGameTogglesThePlayerList)
{
	Game_mode = GM_NETWORK;
	netplayerinfo_on = 0;
	EXPECT_EQ(HandleSystemKey(vkc::KEY_PAUSE), 1);
	EXPECT_EQ(netplayerinfo_on, 1);
	do_game_pause();
	EXPECT_EQ(netplayerinfo_on, 0);
}

#if VK_GAME == 2
// The bomb toggle: the other kind when it is there, else a message.
struct bomb_case
{
	const char *what;
	uint8_t prox, smart, chosen;
	uint8_t chosen_after;
	const char *message; // null: none
	friend std::ostream &operator<<(std::ostream &o, const bomb_case &c) { return o << c.what; }
};

class bomb_toggle : public gamecntl, public testing::WithParamInterface<bomb_case>
{
};

TEST_P(bomb_toggle, SwitchesOrSaysWhy)
{
	const auto &c = GetParam();
	pi().secondary_ammo[PROXIMITY_INDEX] = c.prox;
	pi().secondary_ammo[SMART_MINE_INDEX] = c.smart;
	pi().Secondary_last_was_super[PROXIMITY_INDEX] = c.chosen;
	Controls.state.toggle_bomb = 1;
	ReadControls(vkc::d_event(vkc::EVENT_IDLE));
	EXPECT_EQ(pi().Secondary_last_was_super[PROXIMITY_INDEX], c.chosen_after) << c;
	EXPECT_EQ(Controls.state.toggle_bomb, 0) << c;
	if (c.message)
	{
		EXPECT_TRUE(said(c.message)) << c;
	}
	else
	{
		EXPECT_EQ(HUD_messages.size(), 0u) << c;
	}
}

INSTANTIATE_TEST_SUITE_P(Ammo, bomb_toggle,
                         testing::ValuesIn(std::vector<bomb_case>{
                             {"none", 0, 0, 0, 0, "No bombs available!"},
                             {"to_smart_mines", 3, 2, 0, 1, nullptr},
                             {"to_proximity", 3, 2, 1, 0, nullptr},
                             {"no_smart_mines", 3, 0, 0, 0, "No Smart mines available!"},
                             {"no_proximity_bombs", 0, 2, 1, 1, "No Proximity bombs available!"},
                         }),
                         [](const testing::TestParamInfo<bomb_case> &i)
                         { return std::string(i.param.what); });

// The bomb a drop takes: the kind chosen, or the other when only the other
// has ammunition; a hoard game always drops smart mines.
TEST_F(gamecntl, WhichBombFollowsTheChoiceAndTheAmmunition)
{
	const struct
	{
		uint8_t prox, smart, chosen;
		int mode;
		unsigned want;
	} cases[] = {
	    {3, 2, 0, 0, PROXIMITY_INDEX},
	    {3, 2, 1, 0, SMART_MINE_INDEX},
	    {0, 2, 0, 0, SMART_MINE_INDEX},
	    {3, 0, 1, 0, PROXIMITY_INDEX},
	    {0, 0, 1, 0, SMART_MINE_INDEX},
	    {3, 2, 0, GM_HOARD, SMART_MINE_INDEX},
	    {3, 0, 0, GM_HOARD, SMART_MINE_INDEX},
	};
	for (const auto &c : cases)
	{
		pi().secondary_ammo[PROXIMITY_INDEX] = c.prox;
		pi().secondary_ammo[SMART_MINE_INDEX] = c.smart;
		pi().Secondary_last_was_super[PROXIMITY_INDEX] = c.chosen;
		Game_mode = c.mode;
		EXPECT_EQ(which_bomb(), c.want) << int(c.prox) << ' ' << int(c.smart) << ' ' << int(c.chosen) << ' ' << c.mode;
	}
	Game_mode = 0;
}

// Energy to shields at 30 frames a second: 20 energy a second (2/3 a
// frame) moves half as much into the shields, until they are full.
TEST_F(gamecntl, EnergyFlowsIntoShieldsUntilTheyAreFull)
{
	pi().powerup_flags |= PLAYER_FLAGS_CONVERTER;
	pi().energy = 150 * F1;
	ship().shields = 190 * F1;
	ReadControls(press(vkc::KEY_T));
	const fix step = 20 * FrameTime;
	EXPECT_EQ(pi().energy, 150 * F1 - step);
	EXPECT_EQ(ship().shields, 190 * F1 + step / 2);
	for (int i = 0; i < 100; ++i)
		ReadControls(vkc::d_event(vkc::EVENT_IDLE));
	EXPECT_LE(ship().shields, MAX_SHIELDS);
	EXPECT_GT(ship().shields, MAX_SHIELDS - F1);
	EXPECT_NEAR(150 * F1 - pi().energy, 2 * (ship().shields - 190 * F1), 64);
	ReadControls(vkc::d_event(vkc::EVENT_IDLE));
	ship().shields = MAX_SHIELDS;
	ReadControls(vkc::d_event(vkc::EVENT_IDLE));
	EXPECT_TRUE(said("No transfer: Shields already at max"));
	ReadControls(vkc::d_event_keycommand(vkc::EVENT_KEY_RELEASE, vkc::KEY_T));
	// Not above 100 energy: nothing moves.
	pi().energy = 100 * F1;
	ship().shields = 50 * F1;
	ReadControls(press(vkc::KEY_T));
	EXPECT_EQ(pi().energy, 100 * F1);
	EXPECT_EQ(ship().shields, 50 * F1);
	EXPECT_TRUE(said("Need more than 100 energy to enable transfer"));
}

// Without the converter the key does nothing.
TEST_F(gamecntl, EnergyTransferNeedsTheConverter)
{
	pi().energy = 150 * F1;
	ship().shields = 100 * F1;
	ReadControls(press(vkc::KEY_T));
	EXPECT_EQ(pi().energy, 150 * F1);
	EXPECT_EQ(ship().shields, 100 * F1);
}

// The cockpit windows' views in a single-player game without a guide
// robot: nothing, the rear view, nothing; in a co-operative game a playing
// mate comes after the rear view.
TEST_F(gamecntl, TheCockpitWindowsCycleThroughTheirViews)
{
	PlayerCfg.Cockpit3DView = {CV_NONE, CV_NONE};
	std::vector<int> seen;
	for (int i = 0; i < 3; ++i)
	{
		EXPECT_EQ(HandleSystemKey(vkc::KEY_SHIFTED + vkc::KEY_F2), 1);
		seen.push_back(PlayerCfg.Cockpit3DView[1]);
	}
	EXPECT_EQ(seen, std::vector<int>({CV_REAR, CV_NONE, CV_REAR}));
	EXPECT_EQ(PlayerCfg.Cockpit3DView[0], CV_NONE);
	Game_mode = GM_NETWORK | GM_MULTI_COOP;
	const auto saved = Players[2];
	Players[2].connected = CONNECT_PLAYING;
	select_next_window_function(1);
	EXPECT_EQ(PlayerCfg.Cockpit3DView[1], CV_COOP);
	EXPECT_EQ(Coop_view_player[1], 2);
	select_next_window_function(1);
	EXPECT_EQ(PlayerCfg.Cockpit3DView[1], CV_NONE) << "no markers in co-operative games";
	Players[2] = saved;
}

// F4 starts typing a marker, whose keys then go to the marker's text.
TEST_F(gamecntl, F4TypesAMarkerMessage)
{
	MarkerObject.fill(0xffff);
	EXPECT_EQ(ReadControls(press(vkc::KEY_F4)), vkc::window_event_result::handled);
	EXPECT_EQ(DefiningMarkerMessage, 1);
	EXPECT_EQ(ReadControls(press(vkc::KEY_ESC)), vkc::window_event_result::handled);
	EXPECT_EQ(DefiningMarkerMessage, 0);
}
#endif // VK_GAME == 2

// Alt+F7 steps through the four HUD modes, each with its message.
TEST_F(gamecntl, AltF7StepsThroughTheHudModes)
{
	PlayerCfg.HudMode = HudType::Standard;
	const char *const names[] = {"Alternative HUD #1", "Alternative HUD #2", "No HUD", "Standard HUD"};
	for (const char *name : names)
	{
		EXPECT_EQ(ReadControls(press(vkc::KEY_ALTED + vkc::KEY_F7)), vkc::window_event_result::handled);
		EXPECT_TRUE(said(name)) << name;
	}
	EXPECT_EQ(PlayerCfg.HudMode, HudType::Standard);
}

} // namespace
