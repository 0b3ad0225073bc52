/*
 * In-game input. Every event that reaches the game window passes, in a
 * fixed order, the death sequence's input, the demo playback keys, marker
 * and chat typing, the cheat codes, the system keys and the play keys, and
 * then the key bindings, whose control state fires flares, missiles and
 * bombs, cycles and selects weapons, switches the headlight, turns energy
 * into shields and opens the rear view and the automap. The pause screen
 * and the help screens live here too.
 */
#include "gamecntl.h"

#include "automap.h"
#include "cargs.h"
#include "cheats.h"
#include "config.h"
#include "digi.h"
#include "display.h"
#include "endlevel.h"
#include "game.h"
#include "frametime.h"
#include "gamefont.h"
#include "gamerend.h"
#include "gameseq.h"
#include "gametime.h"
#include "gr.h"
#include "handler.h"
#include "hudmsg.h"
#include "kconfig.h"
#include "key.h"
#include "laser.h"
#include "lighting.h"
#include "menu.h"
#include "multi.h"
#include "net_udp.h"
#include "newdemo.h"
#include "newmenu.h"
#include "object.h"
#include "player.h"
#include "playsave.h"
#include "powerup.h"
#include "rbaudio.h"
#include "render.h"
#include "songs.h"
#include "state.h"
#include "text.h"
#include "timer.h"
#include "weapon.h"
#include "window.h"
#if VK_GAME == 2
#include "escort.h"
#endif // VK_GAME == 2

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <span>

using namespace vkc;

namespace vks
{

// Cycled by next_kill_list through 0 to 2, or 0 to 3 in a team game.
int Show_kill_list = 1;
int Show_reticle_name = 1;
int Newdemo_show_percentage = 1;

namespace
{

// Set the first time an event comes once the dead ship has blown up, so
// that its inputs are flushed once.
bool exploding_flag;

// The death sequence's states.
constexpr uint8_t PLAYER_ALIVE = 0;
// The value 1 between the two named states has no constant here. Code that must cover the whole
// death sequence tests for "not PLAYER_ALIVE", and code that waits for the explosion to be over
// tests for this value.
constexpr uint8_t PLAYER_EXPLODED = 2;

constexpr int SOUND_GOOD_SELECTION_SECONDARY = 154;
constexpr int SOUND_BAD_SELECTION = 156;
#if VK_GAME == 2
constexpr int SOUND_CONVERT_ENERGY = 241;
// When the transfer sound last played.
fix64 Next_energy_transfer_sound;
#endif // VK_GAME == 2

bool network_game()
{
	return Game_mode & GM_NETWORK;
}

// The local player types a chat message or a macro.
bool typing_chat()
{
	// ReadControls asks this before it offers an event to HandleDeathInput, so that letters typed
	// by a dead player go to the message and do not end the death sequence.
	return network_game() && (multi_sending_message[Player_num] != msgsend_none || multi_defining_message);
}

bool player_viewer()
{
	return Viewer && Viewer->type == OBJ_PLAYER;
}

void next_kill_list(int game_mode)
{
	// In a team game 3 wraps to 0, in others 2 does. A 3 left over from a team game becomes (3 +
	// 1) % 3 = 1, so the value comes back into range by itself.
	Show_kill_list = (Show_kill_list + 1) % (game_mode & GM_TEAM ? 4 : 3);
}

// The picture of the screen as it is, written to a file: the 3D view alone
// with a banner when the pilot chose so, else the whole frame.
void take_screenshot()
{
	// A scope object: it lives until the function returns, so its hold on the game time covers
	// both the drawing and the writing of the picture.
	const pause_game_world_time paused;
	if (PlayerCfg.PRShot)
	{
		gr_set_default_canvas();
		window_rendered_data window;
		render_frame(0, window);
		if (Gamefonts[2])
		{
			gr_set_curfont(Gamefonts[2].get());
			gr_set_fontcolor(gr_find_closest_color(63, 63, 63), -1);
			int w = 0, h = 0;
			gr_get_string_size("VKZ-Sorvale\n", &w, &h, nullptr);
			// The measured size places the banner 2 pixels in from the right and bottom edges. The
			// text measured and the text drawn must stay the same, or the banner shifts.
			gr_string(grd_curscreen->get_screen_width() - w - 2, grd_curscreen->get_screen_height() - h - 2, "VKZ-Sorvale\n");
		}
		gr_flip();
	}
	else
	{
		game_render_frame_mono();
		if (!CGameArg.DbgNoDoubleBuffer)
			gr_flip();
	}
	gr_set_default_canvas();
	save_screen_shot(0);
}

// The game menu: abort, options, save and restore; 2 when the game is to
// end, else 1.
int do_game_menu()
{
	// In a network game only player 0 of a cooperative game gets the save and restore entries. The
	// four-item list starts with the two-item one, so one switch serves both.
	const bool may_save = !network_game() || ((Game_mode & GM_MULTI_COOP) && Player_num == 0);
	const int choice = may_save ? nm_messagebox_str("Game Menu", {"Abort Game", menu_text(345), "Save Game...", menu_text(343)}, "")
	                            : nm_messagebox_str("Game Menu", {"Abort Game", menu_text(345)}, "");
	switch (choice)
	{
	case 0:
		// HandleSystemKey passes this 2 on to ReadControls, which answers it by closing the game
		// window.
		return 2;
	case 1:
		// The choices re-enter HandleSystemKey with the matching shortcut, so the menu and the
		// keys share the same checks, such as no saving while dying.
		return HandleSystemKey(KEY_F2);
	case 2:
		return HandleSystemKey(KEY_ALTED + KEY_F2);
	case 3:
		return HandleSystemKey(KEY_ALTED + KEY_F3);
	default:
		return 1;
	}
}

// The demo playback keys; false for a key they do not take.
bool HandleDemoKey(int key)
{
	switch (key)
	{
	case KEY_ESC:
		if (CGameArg.SysAutoDemo)
		{
			// Only the second answer keeps the automatic demo running. Any other result clears the
			// flag and falls out to the stop below.
			if (nm_messagebox_str(menu_text(102), {menu_text(32), menu_text(33)}, "") == 1)
				return true;
			CGameArg.SysAutoDemo = false;
		}
		newdemo_stop_playback();
		return true;
	case KEY_F1:
		show_newdemo_help();
		return true;
	case KEY_F2:
		do_options_menu();
		return true;
	case KEY_F3:
		if (player_viewer())
			toggle_cockpit();
		return true;
	case KEY_F4:
		Newdemo_show_percentage = !Newdemo_show_percentage;
		return true;
	case KEY_F7:
		// The demo's own recorded mode decides whether there are three or four lists, since
		// Game_mode need not match the game being shown.
		next_kill_list(Newdemo_game_mode);
		return true;
	case KEY_PAUSE:
		do_game_pause();
		return true;
	case KEY_PRINT_SCREEN:
	{
		// The percentage is hidden just for the picture, then put back as the viewer had it.
		const int shown = Newdemo_show_percentage;
		Newdemo_show_percentage = 0;
		take_screenshot();
		Newdemo_show_percentage = shown;
		return true;
	}
	case KEY_UP:
		Newdemo_vcr_state = DEMO_VCR_PLAY;
		return true;
	case KEY_DOWN:
		Newdemo_vcr_state = DEMO_VCR_PAUSE;
		return true;
	case KEY_LEFT:
		// The first press steps one frame at once. The time noted here starts the one-second wait
		// after which demo_held_keys repeats the step while the key stays down.
		newdemo_single_frame_time = GameTime64;
		Newdemo_vcr_state = DEMO_VCR_STEP_BACK;
		return true;
	case KEY_RIGHT:
		newdemo_single_frame_time = GameTime64;
		Newdemo_vcr_state = DEMO_VCR_STEP_FORWARD;
		return true;
	case KEY_CTRLED + KEY_LEFT:
		newdemo_goto_beginning();
		return true;
	case KEY_CTRLED + KEY_RIGHT:
		newdemo_goto_end(0);
		return true;
	default:
		return false;
	}
}

// The held keys step a played-back demo on.
void demo_held_keys()
{
	const auto held = [](int k)
	{ return keyd_pressed.pressed[k] != 0; };
	const bool shift = held(KEY_LSHIFT) || held(KEY_RSHIFT);
	const bool ctrl = held(KEY_LCTRL) || held(KEY_RCTRL);
	// The first match wins, so Shift with an arrow is tried before the plain arrow. Ctrl is
	// excluded from the plain steps because Ctrl with an arrow jumps to an end of the demo. When
	// no arrow acts, a fast mode drops back to play, while a paused demo stays paused.
	if (shift && held(KEY_RIGHT) && d_tick_step)
		Newdemo_vcr_state = DEMO_VCR_FAST_FORWARD;
	else if (shift && held(KEY_LEFT) && d_tick_step)
		Newdemo_vcr_state = DEMO_VCR_REWIND;
	else if (!ctrl && held(KEY_RIGHT) && GameTime64 - newdemo_single_frame_time >= F1_0 && d_tick_step)
		Newdemo_vcr_state = DEMO_VCR_STEP_FORWARD;
	else if (!ctrl && held(KEY_LEFT) && GameTime64 - newdemo_single_frame_time >= F1_0 && d_tick_step)
		Newdemo_vcr_state = DEMO_VCR_STEP_BACK;
	else if (Newdemo_vcr_state == DEMO_VCR_FAST_FORWARD || Newdemo_vcr_state == DEMO_VCR_REWIND)
		Newdemo_vcr_state = DEMO_VCR_PLAY;
}

// The keys of play after the system keys; false for a key they do not
// take.
bool HandleGameKey(int key)
{
	switch (key)
	{
	case KEY_F6:
		// Accepts a waiting player in a game without teams. Team games need a team as well and use
		// Alt-1 and Alt-2 below. Either way the key counts as taken, even when nobody waits, so it
		// never goes on to the key bindings.
		if (Netgame.RefusePlayers && WaitForRefuseAnswer && !(Game_mode & GM_TEAM))
		{
			RefuseThisPlayer = 1;
			HUD_init_message_literal(HUD_MSG_MULTI, "Player accepted!");
		}
		return true;
	case KEY_ALTED + KEY_1:
	case KEY_ALTED + KEY_2:
		if (Netgame.RefusePlayers && WaitForRefuseAnswer && (Game_mode & GM_TEAM))
		{
			RefuseThisPlayer = 1;
			HUD_init_message_literal(HUD_MSG_MULTI, "Player accepted!");
			RefuseTeam = key == KEY_ALTED + KEY_1 ? 1 : 2;
			game_flush_inputs();
		}
		return true;
#if VK_GAME == 2
	case KEY_SHIFTED + KEY_1:
	case KEY_SHIFTED + KEY_2:
	case KEY_SHIFTED + KEY_3:
	case KEY_SHIFTED + KEY_4:
	case KEY_SHIFTED + KEY_5:
	case KEY_SHIFTED + KEY_6:
	case KEY_SHIFTED + KEY_7:
	case KEY_SHIFTED + KEY_8:
	case KEY_SHIFTED + KEY_9:
	case KEY_SHIFTED + KEY_0:
		// With the hot keys off, the key is refused rather than swallowed, so it can still reach
		// the default handler and the pilot's own bindings.
		if (!PlayerCfg.EscortHotKeys)
			return false;
		if (network_game())
			HUD_init_message_literal(HUD_MSG_DEFAULT, "No Guide-Bot in Multiplayer!");
		else
			set_escort_special_goal(key);
		game_flush_inputs();
		return true;
#endif // VK_GAME == 2
	case KEY_ALTED + KEY_F7:
	{
		static constexpr const char *names[] = {"Standard HUD", "Alternative HUD #1", "Alternative HUD #2", "No HUD"};
		// The mask keeps the mode within the four names: 2 goes to 3, and 3 + 1 = 4 wraps to 0. A
		// fifth mode would need both the mask and the array changed.
		const unsigned mode = (static_cast<unsigned>(PlayerCfg.HudMode) + 1) & 3;
		PlayerCfg.HudMode = static_cast<HudType>(mode);
		write_player_file();
		HUD_init_message_literal(HUD_MSG_DEFAULT, names[mode]);
		return true;
	}
	default:
		break;
	}
	// The keys above work during the death sequence too. Those below act on the ship and need it
	// alive.
	if (Player_dead_state != PLAYER_ALIVE)
		return false;
	switch (key)
	{
#if VK_GAME == 2
	case KEY_F4:
		if (!DefiningMarkerMessage)
			InitMarkerInput();
		return true;
	case KEY_ALTED + KEY_0:
		DropFlag();
		game_flush_inputs();
		return true;
#endif // VK_GAME == 2
	case KEY_SHIFTED + KEY_F5:
		DropCurrentWeapon();
		return true;
	case KEY_SHIFTED + KEY_F6:
		DropSecondaryWeapon();
		return true;
	default:
		return false;
	}
}

#if VK_GAME == 2
// The bomb kind to drop next switches, when the other kind is there.
void toggle_bomb()
{
	player_info &pi = ConsoleObject->ctype.player_info;
	// The flag stored at the proximity slot tells which bomb kind is current: true for smart
	// mines, false for proximity bombs.
	const bool smart = pi.Secondary_last_was_super[PROXIMITY_INDEX];
	const unsigned other = smart ? PROXIMITY_INDEX : SMART_MINE_INDEX;
	// Both kinds empty is tested first, so that the general message appears instead of one naming
	// a single kind. With 0 proximity bombs, 3 smart mines and smart mines current, the last
	// branch runs and reports that no proximity bombs are available.
	if (!pi.secondary_ammo[PROXIMITY_INDEX] && !pi.secondary_ammo[SMART_MINE_INDEX])
	{
		digi_play_sample_once(SOUND_BAD_SELECTION, F1_0);
		HUD_init_message_literal(HUD_MSG_DEFAULT, "No bombs available!");
	}
	else if (pi.secondary_ammo[other])
	{
		pi.Secondary_last_was_super[PROXIMITY_INDEX] = !smart;
		digi_play_sample_once(SOUND_GOOD_SELECTION_SECONDARY, F1_0);
	}
	else
	{
		digi_play_sample_once(SOUND_BAD_SELECTION, F1_0);
		HUD_init_message(HUD_MSG_DEFAULT, "No %s available!", smart ? "Proximity bombs" : "Smart mines");
	}
}

// Energy into shields while the converter's key is held: at most 20
// energy a second, two of energy for one of shields, never below 100
// energy nor above full shields.
void transfer_energy()
{
	object &ship = *ConsoleObject;
	player_info &pi = ship.ctype.player_info;
	// The smallest of three limits: the energy that would fill the shields, this frame's share of
	// the rate, and the energy above the floor. With shields 5 below full, 130 energy and a frame
	// of 1/50 s, these are 10, 0.4 and 30, so 0.4 energy becomes 0.2 shields.
	const fix e = std::min({2 * (MAX_SHIELDS - ship.shields), 20 * FrameTime, pi.energy - MAX_ENERGY / 2});
	// Nothing to move (e is in fix units: any positive amount moves).
	if (e < 1)
	{
		// The energy floor is checked first, so a ship with little energy and full shields gets
		// just the energy message.
		if (pi.energy <= MAX_ENERGY / 2)
			HUD_init_message(HUD_MSG_DEFAULT, "Need more than %i energy to enable transfer", static_cast<int>(MAX_ENERGY / 2 / F1_0));
		else if (ship.shields >= MAX_SHIELDS)
			HUD_init_message_literal(HUD_MSG_DEFAULT, "No transfer: Shields already at max");
		return;
	}
	pi.energy -= e;
	// Since e is at most twice the missing shields, half of it cannot lift the shields above their
	// maximum, and the rounding only goes down.
	ship.shields += e / 2;
	// A time still to come (the game time went back) counts as long ago.
	if (Next_energy_transfer_sound > GameTime64)
		Next_energy_transfer_sound = 0;
	// This runs again and again while the key is held, so the sample is limited to one start per
	// half second of game time.
	if (GameTime64 > Next_energy_transfer_sound + F1_0 / 2)
	{
		digi_play_sample_once(SOUND_CONVERT_ENERGY, F1_0);
		Next_energy_transfer_sound = GameTime64;
	}
}
#endif // VK_GAME == 2

// What the control state asks of a living ship.
void do_weapon_n_item_stuff()
{
	state_controls_t &s = Controls.state;
	object *const ship = ConsoleObject;
	if (s.fire_flare)
	{
		// Cleared whether or not a flare may be fired, so a refused press is not kept and fired
		// later.
		s.fire_flare = 0;
		if (ship && allowed_to_fire_flare())
			Flare_create(vmobjptridx(ship));
	}
	// The request stays set here, unlike the flare's, so holding the control keeps adding shots
	// whenever firing is allowed. The range check guards the table lookup against a weapon number
	// outside it.
	if (ship && allowed_to_fire_missile() && s.fire_secondary)
	{
		const auto sw = ship->ctype.player_info.Secondary_weapon;
		if (sw >= 0 && static_cast<std::size_t>(sw) < Secondary_weapon_to_weapon_info.size())
			Global_missile_firing_count += Weapon_info[Secondary_weapon_to_weapon_info[sw]].fire_count;
	}
	if (ship && Global_missile_firing_count)
	{
		// One queued missile leaves per pass, so a weapon with a fire_count above 1 spreads its
		// shots over several passes.
		do_missile_firing(0);
		--Global_missile_firing_count;
	}
	// The cycle requests are counts, not flags: two presses since the last pass move on by two
	// weapons, and the loop leaves the count at zero.
	for (; s.cycle_primary; --s.cycle_primary)
		CyclePrimary();
	for (; s.cycle_secondary; --s.cycle_secondary)
		CycleSecondary();
	if (s.select_weapon)
	{
		// Values 1 to 5 select primary weapons 0 to 4, and 6 to 10 select secondary weapons 0 to
		// 4, so 7 gives secondary weapon 1. Zero means no request, and values above 10 are
		// dropped.
		const unsigned v = s.select_weapon;
		s.select_weapon = 0;
		if (v >= 1 && v <= 5)
			do_primary_weapon_select(v - 1);
		else if (v >= 6 && v <= 10)
			do_secondary_weapon_select(v - 6);
	}
#if VK_GAME == 2
	if (s.headlight)
	{
		// Presses are counted and two cancel out: 3 presses toggle the light once, 2 leave it as
		// it was.
		if (s.headlight & 1)
			toggle_headlight_active();
		s.headlight = 0;
	}
#endif // VK_GAME == 2
	// A negative count would pass the nonzero test above and fire on every pass, so it is brought
	// back to zero.
	if (Global_missile_firing_count < 0)
		Global_missile_firing_count = 0;
	// The count is drained even without a ship, or the loop would not end and old requests would
	// wait for the next one.
	for (; s.drop_bomb; --s.drop_bomb)
		if (ship)
			do_missile_firing(1);
#if VK_GAME == 2
	if (s.toggle_bomb)
	{
		if (ship)
			toggle_bomb();
		s.toggle_bomb = 0;
	}
	// Not cleared here: the transfer goes on, one frame's share per pass, for as long as the
	// control is held and the ship has the converter.
	if (s.energy_to_shield && ship && (ship->ctype.player_info.powerup_flags & PLAYER_FLAGS_CONVERTER))
		transfer_energy();
#endif // VK_GAME == 2
}

// An automap request opens the map, except in a network game whose mine
// blows up within 10 s.
bool open_requested_automap()
{
	if (!Controls.state.automap)
		return false;
	// Cleared before the countdown is checked, so a refused request does not open the map later.
	Controls.state.automap = 0;
	if (network_game() && Control_center_destroyed && Countdown_seconds_left < 10)
		return false;
	do_automap();
	return true;
}

// The text of one pause screen, built in full by do_game_pause before the window exists. The
// window owns it from a successful creation until its close event.
struct pause_window
{
	std::array<char, 1024> msg{};
};

window_event_result pause_handler(window *, const d_event &event, void *data)
{
	auto *const p = static_cast<pause_window *>(data);
	switch (event.type)
	{
	case EVENT_WINDOW_ACTIVATED:
		// Flushed so that the inputs which were down when the window came up do not stay set in
		// the control state.
		game_flush_inputs();
		break;
	case EVENT_KEY_COMMAND:
		switch (event_key_get(event))
		{
		case 0:
			break;
		case KEY_ESC:
		case KEY_PAUSE:
			return window_event_result::close;
		case KEY_F1:
			show_help();
			return window_event_result::handled;
		default:
			break;
		}
		break;
	case EVENT_IDLE:
		timer_delay_bound(20);
		break;
	case EVENT_WINDOW_DRAW:
		show_boxed_message(p->msg.data(), 1);
		break;
	case EVENT_WINDOW_CLOSE:
		// Every way of closing the window comes through here, so the music is resumed and the
		// message freed in this one place. Nothing may use p afterwards.
		songs_resume();
		delete p;
		break;
	default:
		break;
	}
	return window_event_result::ignored;
}

// Frees a help menu's items when it closes.
int free_help(newmenu *, const d_event &event, void *data)
{
	if (event.type == EVENT_WINDOW_CLOSE)
		delete[] static_cast<newmenu_item *>(data);
	return 0;
}

void show_text_menu(const char *subtitle, std::span<const char *const> lines)
{
	// On the heap because the menu holds the items after this function's locals would be gone. The
	// same pointer goes in as the handler's data, which is how free_help finds it.
	auto *const items = new newmenu_item[lines.size()]{};
	unsigned n = 0;
	for (const char *line : lines)
		nm_set_item_text(items[n++], line);
	// No menu was made, so no close event will come to free_help and the items are freed here. On
	// success they must not be touched again.
	if (!newmenu_do4(nullptr, subtitle, n, items, free_help, items, 0, nullptr, 0, 0))
		delete[] items;
}

} // namespace

// Splits the seconds and adds whole hours kept apart from them: 3725 seconds with 2 extra hours
// gives "3:02:05".
void format_time(char (&str)[FORMAT_TIME_SIZE], unsigned secs, unsigned hours_extra)
{
	// Counted wide, so that no number of hours wraps.
	const unsigned long long h = static_cast<unsigned long long>(hours_extra) + secs / 3600;
	const unsigned m = secs / 60 % 60, s = secs % 60;
	std::snprintf(str, sizeof(str), "%1llu:%02u:%02u", h, m, s);
}

void do_game_pause()
{
	if (network_game())
	{
		// A network game cannot stop for one player, so the pause key shows or hides the player
		// information instead.
		netplayerinfo_on = !netplayerinfo_on;
		return;
	}
	// The music stops before anything can fail, so each exit that leaves no pause window has to
	// resume it.
	songs_pause();
	auto p = std::make_unique<pause_window>();
	const player &plr = Players[Player_num];
	// The skill names are five texts in a row, 332 to 336. The clamp keeps an odd difficulty from
	// picking an unrelated text.
	const char *const skill = menu_text(332 + std::clamp(Difficulty_level, 0, 4));
	if (Newdemo_state == ND_STATE_PLAYBACK)
		std::snprintf(p->msg.data(), p->msg.size(), "PAUSE\n\nSkill level:  %s\nHostages on board:  %d\n", skill, plr.hostages_on_board);
	else
	{
		char level[FORMAT_TIME_SIZE], total[FORMAT_TIME_SIZE];
		// Times are kept as fixed-point seconds with the hours counted separately, so the division
		// yields whole seconds and format_time joins the two parts.
		format_time(level, static_cast<unsigned>(plr.time_level / F1_0), static_cast<unsigned>(plr.hours_level));
		format_time(total, static_cast<unsigned>(plr.time_total / F1_0), static_cast<unsigned>(plr.hours_total));
		std::snprintf(p->msg.data(), p->msg.size(), "PAUSE\n\nSkill level:  %s\nHostages on board:  %d\nTime on level: %s\nTotal time in game: %s", skill, plr.hostages_on_board, level, total);
	}
	set_screen_mode(SCREEN_KIND_MENU);
	if (!grd_curscreen)
	{
		songs_resume();
		return;
	}
	// A plain pointer for the window's data. p keeps ownership until creation has succeeded, so a
	// failure still frees the message.
	pause_window *const data = p.get();
	if (window_create(&grd_curscreen->sc_canvas, 0, 0, grd_curscreen->get_screen_width(), grd_curscreen->get_screen_height(), pause_handler, data))
	{
		// The window frees the message when it is closed.
		p.release();
		return;
	}
	// Creation failed: the music plays on, and p frees the message on return.
	songs_resume();
}

void show_help()
{
	const char *const lines[] = {
		menu_text(90),
		"SHIFT-ESC\t  SHOW GAME LOG",
		"F1\t  THIS SCREEN",
		menu_text(91),
		"Alt-F2/F3\t  SAVE/LOAD GAME",
		"Alt-Shift-F2/F3\t  Fast Save",
		"F3\t  SWITCH COCKPIT MODES",
		menu_text(93),
		menu_text(94),
		"ALT-F7\t  SWITCH HUD MODES",
		menu_text(95),
		menu_text(97),
		menu_text(98),
		menu_text(99),
#if VK_GAME == 2
		"Shift-F1/F2\t  Cycle left/right window",
		"Shift-F4\t  GuideBot menu",
		"Alt-Shift-F4\t  Rename GuideBot",
#endif // VK_GAME == 2
		"Shift-F5/F6\t  Drop primary/secondary",
#if VK_GAME == 2
		"Shift-number\t  GuideBot commands",
#endif // VK_GAME == 2
		"Alt-Shift-F9\t  Eject Audio CD",
		"Alt-Shift-F10\t  Play/Pause Jukebox/Audio CD",
		"Alt-Shift-F11/F12\t  Previous/Next Song",
	};
	show_text_menu(menu_text(101), lines);
}

void show_netgame_help()
{
	const char *const lines[] = {
		"F1\t  THIS SCREEN",
#if VK_GAME == 2
		"ALT-0\t  DROP FLAG",
#endif // VK_GAME == 2
		"Alt-F2/F3\t  SAVE/LOAD COOP GAME",
		"ALT-F4\t  SHOW PLAYER NAMES ON HUD",
		"F7\t  TOGGLE KILL LIST",
		"F8\t  SEND MESSAGE",
		"(SHIFT-)F9 to F12\t  (DEFINE)SEND MACRO",
		"PAUSE\t  SHOW NETGAME INFORMATION",
		"SHIFT-PAUSE\t  SHOW NETGAME INFO & RULES",
		"",
		"MULTIPLAYER MESSAGE COMMANDS:",
		"(*): TEXT\t  SEND TEXT TO PLAYER/TEAM (*)",
		"/Handicap: (*)\t  SET YOUR STARTING SHIELDS TO (*) [10-100]",
		"/move: (*)\t  MOVE PLAYER (*) TO OTHER TEAM (Host-only)",
		"/kick: (*)\t  KICK PLAYER (*) FROM GAME (Host-only)",
		"/KillReactor\t  BLOW UP THE MINE (Host-only)",
	};
	show_text_menu(menu_text(101), lines);
}

void show_newdemo_help()
{
	const char *const lines[] = {
	    "ESC\t  QUIT DEMO PLAYBACK",
	    "F1\t  THIS SCREEN",
	    menu_text(91),
	    "F3\t  SWITCH COCKPIT MODES",
	    "F4\t  TOGGLE PERCENTAGE DISPLAY",
	    "UP\t  PLAY",
	    "DOWN\t  PAUSE",
	    "RIGHT\t  ONE FRAME FORWARD",
	    "LEFT\t  ONE FRAME BACKWARD",
	    "SHIFT-RIGHT\t  FAST FORWARD",
	    "SHIFT-LEFT\t  FAST BACKWARD",
	    "CTRL-RIGHT\t  JUMP TO END",
	    "CTRL-LEFT\t  JUMP TO START",
	};
	show_text_menu("DEMO PLAYBACK CONTROLS", lines);
}

#if VK_GAME == 2
// Steps side window w, 0 or 1, through its views: none, rear, escort, each mate in turn, the
// player's two markers, then none again. Views that are not to be had are skipped by falling
// through to the next case.
int select_next_window_function(unsigned w)
{
	if (w > 1)
		return 1;
	// A reference into the pilot's settings, so each assignment below is already in place when
	// write_player_file saves them.
	int &view = PlayerCfg.Cockpit3DView[w];
	// The next mate after Coop_view_player[w]; false after the last.
	const auto next_mate = [w]
	{
		if (!(Game_mode & (GM_MULTI_COOP | GM_TEAM)))
			return false;
		// The search starts after the mate last shown, and -1 starts it at player 0. With local
		// player 0 and mates 1 and 2, successive calls give 1, then 2, then false.
		for (int p = Coop_view_player[w] + 1; p < static_cast<int>(MAX_PLAYERS); ++p)
			if (Players[p].connected == CONNECT_PLAYING && static_cast<unsigned>(p) != Player_num && (!(Game_mode & GM_TEAM) || get_team(p) == get_team(Player_num)))
			{
				Coop_view_player[w] = p;
				return true;
			}
		return false;
	};
	// The local player's next marker; false after the second.
	const auto next_marker = [w]
	{
		if (!network_game() || (Game_mode & GM_MULTI_COOP) || !Netgame.Allow_marker_view)
			return false;
		// Each player owns two consecutive markers: player 3 has 6 and 7. Starting from -1, calls
		// give 6, then 7, then false. A number below the first, left from elsewhere, also restarts
		// at the first.
		const int first = 2 * static_cast<int>(Player_num);
		const int m = Marker_viewer_num[w] < first ? first : Marker_viewer_num[w] + 1;
		if (m > first + 1)
			return false;
		Marker_viewer_num[w] = m;
		return true;
	};
	switch (view)
	{
	case CV_NONE:
		view = CV_REAR;
		break;
	case CV_REAR:
		if (find_escort())
		{
			view = CV_ESCORT;
			break;
		}
		[[fallthrough]];
	case CV_ESCORT:
		// Restarts the mate search from player 0. Entering at CV_COOP skips this, which is what
		// lets repeated presses move on from the current mate.
		Coop_view_player[w] = -1;
		[[fallthrough]];
	case CV_COOP:
		if (next_mate())
		{
			view = CV_COOP;
			break;
		}
		// The mates are used up, so the marker search starts afresh. Entering at CV_MARKER keeps
		// the current marker and moves past it.
		Marker_viewer_num[w] = -1;
		[[fallthrough]];
	case CV_MARKER:
	default:
		view = next_marker() ? CV_MARKER : CV_NONE;
		break;
	}
	write_player_file();
	return 1;
}
#endif // VK_GAME == 2

// Returns 0 for a key not taken, which ReadControls then offers to the later handlers, 1 for a key
// dealt with, and 2 when the game is to end. do_game_menu calls back into it for its entries.
int HandleSystemKey(int key)
{
	const bool dying = Player_dead_state != PLAYER_ALIVE;
	switch (key)
	{
#if VK_GAME == 2
	case KEY_SHIFTED + KEY_F1:
	case KEY_SHIFTED + KEY_F2:
		if (dying)
			return 0;
		return select_next_window_function(key == KEY_SHIFTED + KEY_F1 ? 0 : 1);
#endif // VK_GAME == 2
	case KEY_ESC:
		// Not taken while dying, so the game menu cannot open over the death sequence.
		if (dying)
			return 0;
		return do_game_menu();
	case KEY_F1:
		if (network_game())
			show_netgame_help();
		else
			show_help();
		return 1;
	case KEY_F2:
		do_options_menu();
		return 1;
	case KEY_F3:
		if (!dying && player_viewer())
			toggle_cockpit();
		return 1;
	case KEY_F5:
		// Starts or stops a recording. In any other demo state the key is taken but does nothing.
		if (Newdemo_state == ND_STATE_RECORDING)
			newdemo_stop_recording();
		else if (Newdemo_state == ND_STATE_NORMAL)
			newdemo_start_recording();
		return 1;
	case KEY_F7:
		next_kill_list(Game_mode);
		if (network_game())
			multi_sort_kill_list();
		return 1;
	case KEY_F8:
		multi_send_message_start();
		return 1;
	case KEY_F9:
	case KEY_F10:
	case KEY_F11:
	case KEY_F12:
		multi_send_macro(key);
		return 1;
	case KEY_SHIFTED + KEY_F9:
	case KEY_SHIFTED + KEY_F10:
	case KEY_SHIFTED + KEY_F11:
	case KEY_SHIFTED + KEY_F12:
		multi_define_macro(key);
		return 1;
	case KEY_PAUSE:
		do_game_pause();
		return 1;
	case KEY_SHIFTED + KEY_PAUSE:
		if (network_game())
			show_netgame_info(Netgame);
		return 1;
	case KEY_PRINT_SCREEN:
		take_screenshot();
		return 1;
#if VK_GAME == 2
	case KEY_SHIFTED + KEY_F4:
		do_escort_menu();
		return 1;
	case KEY_ALTED + KEY_SHIFTED + KEY_F4:
		change_guidebot_name();
		return 1;
#endif // VK_GAME == 2
	case KEY_ALTED + KEY_F2:
		// A dying ship is not saved, yet the key still counts as taken. Restoring has no such
		// check and works during the death sequence.
		if (!dying)
			state_save_all(secret_save::none, blind_save::no);
		return 1;
	case KEY_ALTED + KEY_F3:
		state_restore_all(1, secret_restore::none, nullptr, blind_save::no);
		return 1;
	case KEY_ALTED + KEY_SHIFTED + KEY_F2:
		if (!dying)
			state_save_all(secret_save::none, blind_save::yes);
		return 1;
	case KEY_ALTED + KEY_SHIFTED + KEY_F3:
		state_restore_all(1, secret_restore::none, nullptr, blind_save::yes);
		return 1;
	case KEY_ALTED + KEY_F4:
		Show_reticle_name = !Show_reticle_name;
		return 1;
	case KEY_ALTED + KEY_MINUS:
	case KEY_ALTED + KEY_SHIFTED + KEY_F11:
		songs_play_level_song(Current_level_num, -1);
		return 1;
	case KEY_ALTED + KEY_EQUAL:
	case KEY_ALTED + KEY_SHIFTED + KEY_F12:
		songs_play_level_song(Current_level_num, 1);
		return 1;
	case KEY_ALTED + KEY_SHIFTED + KEY_F9:
		if (GameCfg.MusicType == MUSIC_TYPE_REDBOOK)
		{
			// The music is stopped before the disc is ejected, and nothing happens unless disc
			// music is the chosen kind.
			songs_stop_all();
			RBAEjectDisk();
		}
		return 1;
	case KEY_ALTED + KEY_SHIFTED + KEY_F10:
		songs_pause_resume();
		return 1;
	default:
		return 0;
	}
}

// Returns 1 once the death sequence is to end. ReadControls calls it twice for some events: first
// with the raw event, then again after the key bindings have been read.
int HandleDeathInput(const d_event &event)
{
	// Escape cuts the sequence short as soon as the ship is exploding, without waiting for
	// PLAYER_EXPLODED.
	if (event.type == EVENT_KEY_COMMAND && event_key_get(event) == KEY_ESC && ConsoleObject && (ConsoleObject->flags & OF_EXPLODING))
	{
		Death_sequence_aborted = 1;
		game_flush_respawn_inputs();
		return 1;
	}
	if (Player_dead_state == PLAYER_EXPLODED)
	{
		if (PlayerCfg.RespawnMode == RespawnPress::Any)
		{
			if (event.type == EVENT_KEY_COMMAND)
			{
				const int key = event_key_get(event);
				// These keys keep their usual work, such as help, options or pause, instead of
				// ending the sequence. F11 and F12 are tested apart because the range stops at
				// F10.
				const bool function_key = (key >= KEY_F1 && key <= KEY_F10) || key == KEY_F11 || key == KEY_F12 || key == KEY_PAUSE;
				if (!function_key)
					Death_sequence_aborted = 1;
			}
			else if (event.type == EVENT_JOYSTICK_BUTTON_UP || event.type == EVENT_MOUSE_BUTTON_UP)
				Death_sequence_aborted = 1;
		}
		else if (Controls.state.fire_primary || Controls.state.fire_secondary || Controls.state.fire_flare)
			Death_sequence_aborted = 1;
	}
	// Also true when the flag was set before this event, so the inputs are flushed and the event
	// is taken in that case too.
	if (Death_sequence_aborted)
	{
		game_flush_respawn_inputs();
		return 1;
	}
	return 0;
}

window_event_result ReadControls(const d_event &event)
{
	// Reset for every event, before any path below can fire.
	Player_fired_laser_this_frame = object_none;
	if (Player_dead_state == PLAYER_EXPLODED)
	{
		if (!exploding_flag)
		{
			exploding_flag = true;
			game_flush_inputs();
		}
	}
	else
		exploding_flag = false;
	// The first chance to end the death sequence comes before the key handlers, so the key that
	// ends it does nothing else.
	if (Player_dead_state != PLAYER_ALIVE && !typing_chat() && HandleDeathInput(event))
		return window_event_result::handled;
	const bool playback = Newdemo_state == ND_STATE_PLAYBACK;
	if (playback)
		demo_held_keys();
	if (event.type == EVENT_KEY_COMMAND)
	{
		const int key = event_key_get(event);
#if VK_GAME == 2
		if (DefiningMarkerMessage)
		{
			MarkerInputMessage(key);
			return window_event_result::handled;
		}
#endif // VK_GAME == 2
		if (typing_chat() && multi_message_input_sub(key))
			return window_event_result::handled;
		bool passed = false;
		// During the end-of-level sequence only Escape and pause act here. passed then skips the
		// cheats and the system and play keys, leaving the default handler as the last taker.
		if (Endlevel_sequence)
		{
			if (key == KEY_ESC)
			{
				stop_endlevel_sequence();
				last_drawn_cockpit = -1;
				return window_event_result::handled;
			}
			if (key == KEY_PAUSE || key == KEY_METAED + KEY_P)
			{
				do_game_pause();
				return window_event_result::handled;
			}
			passed = true;
		}
		else if (playback)
		{
			if (HandleDemoKey(key))
				return window_event_result::handled;
			passed = true;
		}
		if (!passed)
		{
			// Cheats come before the system keys, and whatever this takes goes no further.
			if (FinalCheats())
				return window_event_result::handled;
			switch (HandleSystemKey(key))
			{
			case 0:
				break;
			case 2:
				return window_event_result::close;
			default:
				return window_event_result::handled;
			}
			if (HandleGameKey(key))
				return window_event_result::handled;
		}
		if (call_default_handler(event) == window_event_result::handled)
			return window_event_result::handled;
	}
	// Neither the end-of-level sequence nor a played-back demo may be steered, so the bindings are
	// not read at all.
	if (Endlevel_sequence || playback)
		return window_event_result::ignored;
	// Events other than key presses come straight here, so mouse and joystick input reaches the
	// control state on this path.
	kconfig_read_controls(event, 0);
	if (Player_dead_state != PLAYER_ALIVE)
	{
		// The second chance: outside the any-key mode HandleDeathInput looks at the fire controls,
		// which only now reflect this event.
		if (HandleDeathInput(event))
			return window_event_result::handled;
		check_rear_view();
		if (Controls.state.automap)
		{
			Controls.state.automap = 0;
			do_automap();
			return window_event_result::handled;
		}
		return window_event_result::ignored;
	}
	check_rear_view();
	if (open_requested_automap())
		return window_event_result::handled;
	// Reached only by a living ship with no automap opened on this event. Requests left in the
	// control state are carried out and counted down here.
	do_weapon_n_item_stuff();
	return window_event_result::ignored;
}

} // namespace vks
