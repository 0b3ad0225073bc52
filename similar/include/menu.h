/*
 * The main menu, pilot selection, the new-game questions and the option
 * menus.
 */
#pragma once

#include "gr.h"
#include "physfsx.h"
#include "vkconfig.h"

#include <span>
#include <vector>

namespace vks
{

// The choice codes of the main menu's entries.
enum MENUS
{
	MENU_NEW_GAME = 0,
	MENU_GAME = 1,
	MENU_EDITOR = 2,
	MENU_VIEW_SCORES = 3,
	MENU_QUIT = 4,
	MENU_LOAD_GAME = 5,
	MENU_SAVE_GAME = 6,
	MENU_DEMO_PLAY = 7,
	MENU_CONFIG = 8,
	MENU_REJOIN_NETGAME = 9,
	MENU_DIFFICULTY = 10,
	MENU_HELP = 11,
	MENU_NEW_PLAYER = 12,
	MENU_MULTIPLAYER = 13,
	MENU_SHOW_CREDITS = 14,
	MENU_ORDER_INFO = 15,
	MENU_START_UDP_NETGAME = 16,
	MENU_JOIN_MANUAL_UDP_NETGAME = 17,
	MENU_JOIN_LIST_UDP_NETGAME = 18,
};

// Game text n, numbered as in game 2's table (text_number gives this
// game's number); "" for a text this game's table lacks.
const char *menu_text(int n);

// Create the main-menu window (the program's first window) and return at
// once: 0, or -1 when it could not be made. The event loop then runs it.
int DoMenu();
// Run one choice code of the main menu: 1 keeps the menu open, 0 lets it
// close (quit).
int do_option(int select);
// Open the pilot list (or, without pilot files, ask for a new pilot).
int RegisterPlayer();
// Ask for a new pilot's name and create its file: 1, or 0 when aborted
// (allowed only with allow_abort).
int MakeNewPlayerFile(int allow_abort);
// The mission list's callback: ask start level and difficulty, then start
// the game.
int do_new_game_menu();
// Hide up to 15 windows from the front of the stack and remember them,
// unless menus are already hidden: 1 when they were hidden now, else 0.
int hide_menus();
// Show again the windows hide_menus hid (those that still exist).
void show_menus();

// The options menu (non-modal) and its modal sub-menus.
void do_options_menu();
void do_sound_menu();
void input_config();
void input_config_keyboard();
void input_config_mouse();
void input_config_joystick();
void graphics_config();
void gameplay_config();
void hud_config();
void reticle_config();
void change_res();

// What the resolution menu makes of its custom texts ("WxH"): the mode
// (current when the text is bad or below 320 x 200), the aspect reduced
// (width part in aspect_y, height part in aspect_x; from the mode when
// its text is bad) and the messages to show.
struct custom_resolution
{
	vkc::screen_mode mode{};
	int aspect_x = 0, aspect_y = 0;
	std::vector<const char *> messages;
};
custom_resolution parse_custom_resolution(const char *res, const char *aspect, vkc::screen_mode current);

// A file browser over the host's directories: opens a list box on the
// directory of orig_path showing directories and files of the extensions;
// when_selected gets the chosen name (or "" for the directory itself when
// select_dir) and answers non-zero to accept. 1 when it opened.
int select_file_recursive2(const char *title, const char *orig_path, std::span<const file_extension_t> ext_list, int select_dir, int (*when_selected)(void *userdata, const char *filename), void *userdata);
// The sound menu's browser callback: dest (CFG_MUSIC_PATH_SIZE bytes)
// takes the host path of name; accepts.
int get_absolute_path(char *dest, const char *name);
// The demo list; whether it opened.
bool select_demo();

} // namespace vks
