/*
 * The main menu, pilot selection, the new-game questions and the option
 * menus.
 *
 * The main menu is the program's first window and stays open until the
 * player quits; whenever it comes to the front without a pilot it opens
 * the pilot list. The windows hidden while a game or a movie runs are
 * remembered here and shown again afterwards.
 */
#include "menu.h"

#include "args.h"
#include "config.h"
#include "console.h"
#include "credits.h"
#include "digi.h"
#include "display.h"
#include "errors.h"
#include "game.h"
#include "game-seams.h"
#include "gamecntl.h"
#include "gamefont.h"
#include "gamepal.h"
#include "gameseq.h"
#include "gr-font.h"
#include "gr.h"
#include "inferno.h"
#include "kconfig.h"
#include "key.h"
#include "mission.h"
#include "mouse.h"
#include "multi.h"
#include "movie.h"
#include "net_udp.h"
#include "newdemo.h"
#include "newmenu.h"
#include "ogl_init.h"
#include "palette.h"
#include "physfsx.h"
#include "player.h"
#include "playsave.h"
#include "scores.h"
#include "songs.h"
#include "state.h"
#include "strutil.h"
#include "text.h"
#include "timer.h"
#include "titles.h"
#include "weapon.h"
#include "window.h"

#include <physfs.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <strings.h>
#include <vector>

using namespace vkc;

namespace vks
{

// The result is never null, so callers can hand it straight to formats and string joins.
// text_number first maps the number; a negative result, one past the end of Text_string or an
// entry without text then gives "".
const char *menu_text(int n)
{
	n = text_number(n);
	return n >= 0 && static_cast<std::size_t>(n) < Text_string.size() && Text_string[n] ? Text_string[n] : "";
}

} // namespace vks

using namespace vks;

namespace
{

// A limit on the windows hide_menus can remember. The array has one slot more, so a full list of
// 15 still ends in a null.
constexpr unsigned HIDDEN_MENUS_MAX = 15;
// The windows hide_menus hid, front first; null after the last one.
std::array<window *, HIDDEN_MENUS_MAX + 1> menus;

// DoMenu adds at most ten entries, so this leaves room; add() drops whatever would not fit.
constexpr unsigned MAIN_MENU_ITEMS = 25;

// The main menu's items with the choice code of each.
struct main_menu
{
	// The menu is given a pointer into this array, so the structure must live as long as the
	// window does. DoMenu puts it on the heap for that reason.
	std::array<newmenu_item, MAIN_MENU_ITEMS> items{};
	std::array<int, MAIN_MENU_ITEMS> codes{};
	unsigned n = 0;
	// Text and code go in at the same index, so the item number in a selection event finds its
	// code directly. A call on a full list does nothing.
	void add(const char *text, int code)
	{
		if (n >= MAIN_MENU_ITEMS)
			return;
		nm_set_item_menu(items[n], text);
		codes[n++] = code;
	}
};

// An empty callsign means that no pilot is chosen; set_pilot clears the whole callsign before it
// copies a name.
bool pilot_set()
{
	return Players[Player_num].callsign[0] != 0;
}

// Without a screen the answer is true. One short side is enough: 800x400 counts as low because 400
// is under 480, while 640x480 does not.
bool menu_low_resolution()
{
	if (!grd_curscreen)
		return true;
	const bool small = grd_curscreen->get_screen_width() < 640 || grd_curscreen->get_screen_height() < 480;
#if VK_GAME == 2
	return small || GameArg.GfxSkipHiresGFX;
#else
	return small;
#endif // VK_GAME == 2
}

// The main menu's full-screen picture.
const char *main_menu_background()
{
#if VK_GAME == 1
	// The large picture needs both a large enough screen and the file itself; otherwise the small
	// one is named without a look whether it exists.
	if (!menu_low_resolution() && PHYSFSX_exists_ignorecase("menuh.pcx"))
		return "menuh.pcx";
	return "menu.pcx";
#else
	// The names are tried in order, the resolution deciding which of each pair is looked for: on a
	// large screen menub.pcx, menuob.pcx, then menud.pcx. The last return names a file that was
	// not found, so a caller always gets a name.
	const bool low = menu_low_resolution();
	if (PHYSFSX_exists_ignorecase(low ? "menu.pcx" : "menub.pcx"))
		return low ? "menu.pcx" : "menub.pcx";
	if (PHYSFSX_exists_ignorecase(low ? "menuo.pcx" : "menuob.pcx"))
		return low ? "menuo.pcx" : "menuob.pcx";
	if (PHYSFSX_exists_ignorecase("menud.pcx"))
		return "menud.pcx";
	return "menub.pcx";
#endif // VK_GAME == 1
}

#if VK_GAME == 1
// The wait without a key press before main_menu_idle acts, in the units of timer_query. The value
// for game 1 is 1.8 times the other.
constexpr fix64 MENU_IDLE_TIME = 0x2d0000;
#else
constexpr fix64 MENU_IDLE_TIME = 0x190000;
#endif // VK_GAME == 1

// Runs on each idle event of the main menu and returns at once until the wait is over. SysAutoDemo
// skips the wait and rules out the movie.
void main_menu_idle()
{
	const fix64 now = timer_query();
	if (now < keyd_time_when_last_pressed + MENU_IDLE_TIME && !CGameArg.SysAutoDemo)
		return;
	// The clock starts again before the demo or movie, so the next one needs a full wait of its
	// own.
	keyd_time_when_last_pressed = now;
#if VK_GAME == 2
	// The movie is one choice among the demos: with three demos the remainder is 0 to 3, so one
	// value in four plays it. Without demos the remainder is 0 and the movie is the outcome,
	// unless SysAutoDemo is set.
	const int r = d_rand() % (newdemo_count_demos() + 1);
	if (r == 0 && !CGameArg.SysAutoDemo)
	{
		Screen_mode = -1;
		PlayMovie("intro.tex", "intro.mve", 0);
		songs_play_song(SONG_TITLE, 1);
		// The movie took over the screen, so the title song and the menu's screen mode are set
		// again before control returns to the menu.
		set_screen_mode(SCREEN_KIND_MENU);
		return;
	}
#endif // VK_GAME == 2
	newdemo_start_playback(nullptr);
}

// Draws two lines at the bottom of the screen over the menu. It needs both the screen and the
// small font and draws nothing without them.
void main_menu_draw()
{
	const grs_font *const small = Gamefonts[4].get();
	if (!grd_curscreen || !small)
		return;
	gr_set_current_canvas(grd_curscreen->sc_canvas);
	gr_set_curfont(small);
	// The line height is the font height plus a fifth, scaled: a font 10 high at scale 1 gives 12
	// pixels. On a screen 480 high the lines then start at 468 and 456.
	const int line = static_cast<int>((small->ft_h / 5 + small->ft_h) * FNTScaleY);
	const int h = grd_curscreen->get_screen_height();
	gr_set_fontcolor(gr_find_closest_color_current(12, 12, 12), -1);
	gr_string(0x8000, h - line, menu_text(11));
	gr_set_fontcolor(gr_find_closest_color_current(50, 0, 0), -1);
	gr_string(0x8000, h - 2 * line, ::g_vornask_version);
	// The drawing above went to the whole screen's canvas; the default canvas is put back for
	// whatever is drawn next.
	gr_set_default_canvas();
}

// The return value steers the menu: 1 marks an event as dealt with, and for a selection it keeps
// the window open. The window closes by a selection when do_option returns 0, which it does for
// MENU_QUIT.
int main_menu_handler(newmenu *, const d_event &event, void *userdata)
{
	auto *const mm = static_cast<main_menu *>(userdata);
	switch (event.type)
	{
	case EVENT_IDLE:
		main_menu_idle();
		return 0;
	// The right button and, below, Escape are swallowed here, so that neither closes the program's
	// first window.
	case EVENT_MOUSE_BUTTON_DOWN:
	case EVENT_MOUSE_BUTTON_UP:
		return static_cast<const d_event_mousebutton &>(event).button == MBTN_RIGHT ? 1 : 0;
	case EVENT_KEY_COMMAND:
		return event_key_get(event) == KEY_ESC ? 1 : 0;
	case EVENT_WINDOW_ACTIVATED:
#if VK_GAME == 2
		load_palette(DEFAULT_PALETTE, 0, 1);
#endif // VK_GAME == 2
		// A missing pilot brings up the pilot list each time the menu comes to the front. With a
		// pilot the idle clock starts again; otherwise the time spent in a game or another window
		// would count and a demo could start at once.
		if (!pilot_set())
			RegisterPlayer();
		else
			keyd_time_when_last_pressed = timer_query();
		return 0;
	case EVENT_NEWMENU_DRAW:
		main_menu_draw();
		return 0;
	case EVENT_NEWMENU_SELECTED:
	{
		const int citem = static_cast<const d_select_event &>(event).citem;
		// An item number outside the filled part of the arrays has no code, so it is ignored and
		// the menu stays.
		if (citem < 0 || static_cast<unsigned>(citem) >= mm->n)
			return 1;
		return do_option(mm->codes[citem]);
	}
	case EVENT_WINDOW_CLOSE:
		// The menu's data was released to the window in DoMenu; it ends here, together with the
		// items the window was showing.
		delete mm;
		return 0;
	default:
		return 0;
	}
}

// The multiplayer sub-menu.
struct multi_menu
{
	std::array<newmenu_item, 3> items{};
	std::array<int, 3> codes{};
};

// Passes the code of the chosen item on to do_option. The three codes set in do_multi_player_menu
// all make it return 1, so this menu stays open behind the window that was opened.
int multi_menu_handler(newmenu *, const d_event &event, void *userdata)
{
	auto *const mm = static_cast<multi_menu *>(userdata);
	switch (event.type)
	{
	case EVENT_NEWMENU_SELECTED:
	{
		const int citem = static_cast<const d_select_event &>(event).citem;
		if (citem >= 0 && citem < 3)
			return do_option(mm->codes[citem]);
		return 1;
	}
	case EVENT_WINDOW_CLOSE:
		delete mm;
		return 0;
	default:
		return 0;
	}
}

void do_multi_player_menu()
{
	auto mm = std::make_unique<multi_menu>();
	nm_set_item_menu(mm->items[0], "HOST GAME");
	mm->codes[0] = MENU_START_UDP_NETGAME;
	nm_set_item_menu(mm->items[1], "FIND LAN/ONLINE GAMES");
	mm->codes[1] = MENU_JOIN_LIST_UDP_NETGAME;
	nm_set_item_menu(mm->items[2], "JOIN GAME MANUALLY");
	mm->codes[2] = MENU_JOIN_MANUAL_UDP_NETGAME;
	// From here the data belongs to the menu, whose handler deletes it when the window closes. It
	// cannot live on the stack, as the items are used after this function has returned.
	multi_menu *const p = mm.release();
	if (!newmenu_do4(nullptr, menu_text(380), 3, p->items.data(), multi_menu_handler, p, 0, nullptr, 0, 0))
		delete p;
}

// Pilot list.

// The pilot file directory's prefix.
const char *pilot_dir()
{
	return CGameArg.SysUsePlayersDir ? "Players/" : "";
}

// A name as the pilot messages show it: without a leading "$".
const char *shown_name(const char *name)
{
	return name[0] == '$' ? name + 1 : name;
}

struct pilot_list
{
	// The items point at the characters of these strings, so names must be complete before items
	// is filled and must not change while the box is open.
	std::vector<std::string> names; // entry 0 is the "new pilot" text
	std::vector<const char *> items;
};

void set_pilot(const char *name)
{
	callsign_t &cs = Players[Player_num].callsign;
	// Clearing first leaves zeros after a shorter name, so nothing of the previous pilot's name
	// remains.
	cs = {};
	// At most CALLSIGN_LEN characters are taken. The cast to unsigned char is needed because
	// tolower is undefined for negative values, which a plain char above 127 may have.
	for (std::size_t i = 0; i < CALLSIGN_LEN && name[i]; ++i)
		cs[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
}

// Delete the pilot's files; false when the pilot file itself stays.
bool delete_pilot_files(const char *name)
{
	const char *const dir = pilot_dir();
	std::array<char, PATH_MAX> path;
	std::snprintf(path.data(), path.size(), "%s%.8s.plr", dir, name);
	// The pilot file goes first. When it cannot be deleted nothing else is touched, so a pilot
	// that stays in the list keeps the saved games too.
	if (!PHYSFS_delete(path.data()))
		return false;
	for (unsigned slot = 0; slot < 10; ++slot)
	{
		// Gives the names of ten slots of two kinds, for example ann.sg0 to ann.sg9 and ann.mg0 to
		// ann.mg9. A missing file is skipped, and a failure here does not change the result.
		for (const char kind : {'s', 'm'})
		{
			std::snprintf(path.data(), path.size(), "%s%s.%cg%x", dir, name, kind, slot);
			if (PHYSFS_exists(path.data()))
				PHYSFS_delete(path.data());
		}
	}
	for (const char *ext : {"plx", "eff", "ngp"})
	{
		std::snprintf(path.data(), path.size(), "%s%.8s.%s", dir, name, ext);
		if (PHYSFS_exists(path.data()))
			PHYSFS_delete(path.data());
	}
	return true;
}

// Handles deleting, choosing and closing. A choice just sets the callsign and lets the box close;
// the pilot file is read in the close event, which can still refuse and keep the list open.
int pilot_list_handler(listbox *lb, const d_event &event, void *userdata)
{
	auto *const pl = static_cast<pilot_list *>(userdata);
	switch (event.type)
	{
	case EVENT_KEY_COMMAND:
	{
		const int citem = listbox_get_citem(lb);
		// Entry 0 is the text for a new pilot and has no file, so it cannot be deleted. Other keys
		// return 0 and are left to the list box.
		if (event_key_get(event) != KEY_CTRLED + KEY_D || citem <= 0)
			return 0;
		const char *const name = listbox_get_items(lb)[citem];
		// Result 0 is the first of the two buttons. Any other answer leaves the pilot alone.
		if (nm_messagebox_str(nullptr, {menu_text(32), menu_text(33)}, (std::string(menu_text(40)) + " " + shown_name(name) + "?").c_str()) == 0)
		{
			// The entry leaves the box once the pilot file is gone. The string in names stays
			// where it is, so the other entries' pointers remain valid.
			if (delete_pilot_files(name))
				listbox_delete_item(lb, citem);
			else
				vnm_messagebox_aN(nullptr, {menu_text(34)}, "%s %s %s", menu_text(42), menu_text(40), shown_name(name));
		}
		return 1;
	}
	case EVENT_NEWMENU_SELECTED:
	{
		const int citem = static_cast<const d_select_event &>(event).citem;
		if (citem < 0)
			return 1;
		// MakeNewPlayerFile returns 0 when no pilot was made, and the list then stays open for
		// another choice.
		if (citem == 0)
			return MakeNewPlayerFile(1) ? 0 : 1;
		set_pilot(listbox_get_items(lb)[citem]);
		return 0;
	}
	case EVENT_WINDOW_CLOSE:
		// While the program quits the list closes without a pilot: a
		// pilot file that cannot be read must not hold the program open.
		if (!Quitting)
		{
			// Returning 1 refuses to close. A pilot must be set and the file must be readable, so
			// the menus behind the list do not run without a loaded pilot.
			if (!pilot_set() || read_player_file() < 0)
				return 1;
			// Written after the pilot was read successfully; a refused close does not get this
			// far.
			WriteConfigFile();
		}
		delete pl;
		return 0;
	default:
		return 0;
	}
}

// Names for the pilot list: the pilot files' names without extension, 5
// to 12 characters with it, sorted.
std::vector<std::string> pilot_names()
{
	std::vector<std::string> names;
	static const std::array<file_extension_t, 1> plr{{{"plr"}}};
	const std::string dir = CGameArg.SysUsePlayersDir ? "Players/" : "";
	const PHYSFSX_uncounted_list list = PHYSFSX_findFiles(dir.c_str(), plr);
	if (!list)
		return names;
	for (char **f = list.get(); *f; ++f)
	{
		// The length includes ".plr", so 5 to 12 stands for pilot names of 1 to 8 characters. This
		// matches the eight characters delete_pilot_files uses for the pilot file.
		const std::size_t len = std::strlen(*f);
		if (len < 5 || len > 12)
			continue;
		std::string name(*f);
		// Cuts at the first dot: ann.plr becomes ann. The search above asks for files with an
		// extension, so there is a dot to find.
		name.resize(name.find('.'));
		names.push_back(std::move(name));
	}
	std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b)
	          { return string_array_sort_func(&a, &b) < 0; });
	return names;
}

// RegisterPlayer comes here when there is no pilot file at all and passes 0, so the question
// cannot be left with Escape.
bool ask_new_pilot_name(int allow_abort)
{
	return MakeNewPlayerFile(allow_abort) != 0;
}

// New game.

// Asks for the start level; 0 when the new game is abandoned.
int ask_start_level(int highest)
{
	// Asks again until the answer is a level in range or the player gives up. The structures are
	// made anew in each round, so the field starts with "1" again.
	for (;;)
	{
		std::array<char, 64> info;
		std::snprintf(info.data(), info.size(), "%s %d", menu_text(362), highest);
		std::array<char, 10> num{"1"};
		std::array<newmenu_item, 2> m{};
		nm_set_item_text(m[0], info.data());
		// Nine characters and the closing zero fill the ten bytes of num. Nine digits also fit a
		// long, so the conversion below cannot overflow.
		nm_set_item_input(m[1], 9, num.data());
		const int r = newmenu_do2(nullptr, menu_text(363), 2, m.data(), nullptr, nullptr, 1);
		// An emptied field counts as giving up, just like leaving the menu. Quitting must end the
		// loop too, or the question would hold the program open.
		if (r < 0 || !num[0] || Quitting)
			return 0;
		char *end = nullptr;
		const long level = std::strtol(num.data(), &end, 10);
		// The whole field has to be a number from 1 to highest. With highest at 5, "3" is taken,
		// while "0", "6" and "3x" bring up the message and another round.
		if (end != num.data() && !*end && level >= 1 && level <= highest)
			return static_cast<int>(level);
		nm_messagebox_str(nullptr, {menu_text(34)}, menu_text(365));
	}
}

// Pilot selection: the pilot list's callback and the options' writing are
// shared with the rest of the module.

// Options.

struct input_config_menu_items
{
	// Positions in the menu that input_config fills. The gaps, 2, 7, 8, 11, 15, 18, 19 and 22, are
	// blank lines and headings that input_config sets by plain number, so both places must change
	// together.
	enum
	{
		joystick = 0,
		mouse = 1,
		keyboard_keys = 3,
		joystick_keys = 4,
		mouse_keys = 5,
		weapon_keys = 6,
		mouse_normal = 9,
		mouse_flightsim = 10,
		keyboard_calibration = 12,
		mouse_calibration = 13,
		joystick_calibration = 14,
		grab_input = 16,
		fs_indicator = 17,
		respawn_any = 20,
		respawn_fire = 21,
		game_keys = 23,
		netgame_keys = 24,
		demo_keys = 25,
		count = 26,
	};
	std::array<newmenu_item, count> m{};
	static int menuset(newmenu *menu, const d_event &event, void *userdata);
};

// Changes go into the configuration at once, so leaving the menu does not undo them. Selecting an
// item opens its window and returns 1, which keeps this menu open behind it.
int input_config_menu_items::menuset(newmenu *, const d_event &event, void *userdata)
{
	auto &items = static_cast<input_config_menu_items *>(userdata)->m;
	switch (event.type)
	{
	case EVENT_NEWMENU_CHANGED:
	{
		const int citem = static_cast<const d_change_event &>(event).citem;
		// Bit 0 of ControlType is the joystick and bit 1 the mouse, and each box changes its own
		// bit. With both on the value is 3; unchecking the joystick gives 3 & ~1 = 2.
		if (citem == joystick)
			PlayerCfg.ControlType = static_cast<uint8_t>((PlayerCfg.ControlType & ~1) | (items[joystick].value ? 1 : 0));
		else if (citem == mouse)
			PlayerCfg.ControlType = static_cast<uint8_t>((PlayerCfg.ControlType & ~2) | (items[mouse].value ? 2 : 0));
		else if (citem == mouse_normal || citem == mouse_flightsim)
			PlayerCfg.MouseFlightSim = static_cast<uint8_t>(items[mouse_flightsim].value);
		else if (citem == grab_input)
			CGameCfg.Grabinput = items[grab_input].value != 0;
		else if (citem == fs_indicator)
			PlayerCfg.MouseFSIndicator = items[fs_indicator].value;
		else if (citem == respawn_any || citem == respawn_fire)
			PlayerCfg.RespawnMode = items[respawn_fire].value ? RespawnPress::Fire : RespawnPress::Any;
		return 0;
	}
	case EVENT_NEWMENU_SELECTED:
	{
		const int citem = static_cast<const d_select_event &>(event).citem;
		switch (citem)
		{
		case keyboard_keys:
			kconfig(kconfig_type::keyboard);
			break;
		case joystick_keys:
			kconfig(kconfig_type::joystick);
			break;
		case mouse_keys:
			kconfig(kconfig_type::mouse);
			break;
		case weapon_keys:
			kconfig(kconfig_type::sorvale);
			break;
		case keyboard_calibration:
			input_config_keyboard();
			break;
		case mouse_calibration:
			input_config_mouse();
			break;
		case joystick_calibration:
			input_config_joystick();
			break;
		case game_keys:
			show_help();
			break;
		case netgame_keys:
			show_netgame_help();
			break;
		case demo_keys:
			show_newdemo_help();
			break;
		default:
			break;
		}
		return 1;
	}
	default:
		return 0;
	}
}

// The six axis functions' names of the calibration menus.
constexpr std::array<int, 6> axis_texts{420, 419, 421, 422, 423, 424};

// Sliders 0-16 for values, after a heading; returns the next free item.
template <std::size_t N>
unsigned add_sliders(std::span<newmenu_item> m, unsigned i, const char *heading, const std::array<int, N> &values, unsigned count)
{
	// The heading takes one item, so the call uses count + 1 items. With i = 0 and count = 6 the
	// sliders are items 1 to 6 and the result is 7. count must not exceed N or the six names.
	nm_set_item_text(m[i++], heading);
	for (unsigned k = 0; k < count; ++k)
		nm_set_item_slider(m[i++], menu_text(axis_texts[k]), values[k], 0, 16);
	return i;
}

// The counterpart of add_sliders: called with the same start and count, it reads each slider back
// into the value it was made from and returns the same next index.
template <std::size_t N>
unsigned take_sliders(std::span<const newmenu_item> m, unsigned i, std::array<int, N> &values, unsigned count)
{
	// Steps over the heading, which holds no value.
	++i;
	for (unsigned k = 0; k < count; ++k)
		values[k] = m[i++].value;
	return i;
}

// An empty line at m[i], then a heading.
void set_heading(std::span<newmenu_item> m, unsigned i, const char *heading)
{
	nm_set_item_text(m[i], "");
	nm_set_item_text(m[i + 1], heading);
}

// The buttons of one radio group from m[first], one per text; the one
// numbered `current` is set.
template <std::size_t N>
void set_radio_group(std::span<newmenu_item> m, unsigned first, const char *const (&texts)[N], int current, int group)
{
	// A value of current outside 0 to N - 1 leaves all buttons unset. Groups in the same menu need
	// different group numbers, or the buttons would act as one set.
	for (unsigned k = 0; k < N; ++k)
		nm_set_item_radio(m[first + k], texts[k], current == static_cast<int>(k), group);
}

struct options_menu_items
{
	enum
	{
		sfx = 0,
		controls = 1,
		graphics = 2,
		misc = 3,
		count = 4,
	};
	std::array<newmenu_item, count> m{};
};

// Opens the sub-menu for the selected item and stays open for the next one. The items' storage is
// deleted when this menu closes.
int options_menuset(newmenu *, const d_event &event, void *userdata)
{
	switch (event.type)
	{
	case EVENT_NEWMENU_SELECTED:
		switch (static_cast<const d_select_event &>(event).citem)
		{
		case options_menu_items::sfx:
			do_sound_menu();
			break;
		case options_menu_items::controls:
			input_config();
			break;
		case options_menu_items::graphics:
			graphics_config();
			break;
		case options_menu_items::misc:
			gameplay_config();
			break;
		default:
			break;
		}
		return 1;
	case EVENT_WINDOW_CLOSE:
		delete static_cast<options_menu_items *>(userdata);
		// The sub-menus change PlayerCfg without saving it themselves; the pilot file is written
		// once, when the options are left.
		write_player_file();
		return 0;
	default:
		return 0;
	}
}

// Restart the music after its type or source changed: the level's song
// while a game runs, else the title song.
void restart_music()
{
	// The old music is shut down first, so the song that follows starts under the new settings.
	songs_uninit();
	if (Game_wind)
		songs_play_level_song(Current_level_num, 0);
	else
		songs_play_song(SONG_TITLE, 1);
}

// Played after a move of the effects volume slider, so the new loudness can be heard.
constexpr int SOUND_MENU_SAMPLE = 26;

struct sound_menu_items
{
	// Positions in the menu do_sound_menu builds. Music types take 5 to 8 and play orders 18 to
	// 20, and the handler subtracts the first to get the stored value, so each group must stay
	// contiguous and in the order of its texts.
	enum
	{
		digi_volume = 0,
		music_volume = 1,
		reverse_stereo = 2,
		music_none = 5,
		music_jukebox = 8,
		orig_track_order = 11,
		level_browse = 14,
		level_path = 15,
		order_continuous = 18,
		order_random = 20,
		count = 33,
	};
	// The non-level music entries: the browse item (its path input follows
	// it), the configuration's entry and the browser's title.
	struct misc_entry
	{
		int item;
		unsigned entry;
		const char *browse, *title;
	};
	// The item numbers go up in twos because each browse line is followed by its path field: 23
	// and 24 up to 31 and 32, the last below count. The entries do not follow the menu order, as
	// the credits on the third line use entry 4.
	static constexpr misc_entry misc_music[] = {
	    {23, 0, "Main menu (browse...)", "Select main menu music"},
	    {25, 1, "Briefing (browse...)", "Select briefing music"},
	    {27, 4, "Credits (browse...)", "Select credits music"},
	    {29, 2, "Escape sequence (browse...)", "Select escape sequence music"},
	    {31, 3, "Game ending (browse...)", "Select game ending music"},
	};
	std::array<newmenu_item, count> m{};
	static int menuset(newmenu *menu, const d_event &event, void *userdata);
};

// The callback for the file browser. userdata must be a buffer of CFG_MUSIC_PATH_SIZE bytes,
// because get_absolute_path writes up to that many.
int browse_to_path(void *userdata, const char *name)
{
	return get_absolute_path(static_cast<char *>(userdata), name);
}

// Changes take effect at once, so the player hears them while the menu is open. Music restarts
// when the changed setting bears on what is playing.
int sound_menu_items::menuset(newmenu *, const d_event &event, void *userdata)
{
	auto &m = static_cast<sound_menu_items *>(userdata)->m;
	switch (event.type)
	{
	case EVENT_NEWMENU_CHANGED:
	{
		const int citem = static_cast<const d_change_event &>(event).citem;
		if (citem == digi_volume)
		{
			GameCfg.DigiVolume = static_cast<uint8_t>(m[digi_volume].value);
			// The slider runs from 0 to 8, so the volume passed on goes from 0 to 32768 in steps
			// of 4096. It is set before the sample plays.
			digi_set_digi_volume(m[digi_volume].value * 4096);
			digi_play_sample(SOUND_MENU_SAMPLE, F1_0);
		}
		else if (citem == music_volume)
		{
			GameCfg.MusicVolume = static_cast<uint8_t>(m[music_volume].value);
			songs_set_volume(GameCfg.MusicVolume);
		}
		else if (citem == reverse_stereo)
			GameCfg.ReverseStereo = m[reverse_stereo].value != 0;
		else if (citem >= music_none && citem <= music_jukebox)
		{
			// The distance from the first button is the stored type: item 7 gives 2, "CD music" in
			// the list of do_sound_menu.
			GameCfg.MusicType = citem - music_none;
			restart_music();
		}
		else if (citem == orig_track_order)
		{
			GameCfg.OrigTrackOrder = m[orig_track_order].value != 0;
			// The track order and, below, the play order concern level music; outside a game the
			// title song just goes on.
			if (Game_wind)
				restart_music();
		}
		else if (citem >= order_continuous && citem <= order_random)
		{
			GameCfg.CMLevelMusicPlayOrder = citem - order_continuous;
			if (Game_wind)
				restart_music();
		}
		return 0;
	}
	case EVENT_NEWMENU_SELECTED:
	{
		const int citem = static_cast<const d_select_event &>(event).citem;
		static const std::array<file_extension_t, 1> playlist{{{"m3u"}}};
		static const std::array<file_extension_t, 5> songs{{{"hmp"}, {"mid"}, {"ogg"}, {"flac"}, {"mp3"}}};
		// Directories and m3u lists can be chosen here, so the browser offers an entry for the
		// directory itself. The other music entries take a single file and pass 0 for that.
		if (citem == level_browse)
			select_file_recursive2("Select directory or\nM3U playlist to\n play level music from", CGameCfg.CMLevelMusicPath.data(), playlist, 1, browse_to_path, CGameCfg.CMLevelMusicPath.data());
		// The path buffer serves twice: as the place where the browser starts and as the target
		// the chosen file's path is written to.
		for (const auto &e : misc_music)
			if (citem == e.item)
				select_file_recursive2(e.title, CGameCfg.CMMiscMusic[e.entry].data(), songs, 0, browse_to_path, CGameCfg.CMMiscMusic[e.entry].data());
		return 1;
	}
	default:
		return 0;
	}
}

struct hud_menu_items
{
	// Positions in the menu of hud_config. For game 2 item 6 is the "Missile view:" heading and 7
	// to 9 are its radio buttons, in the order of the texts there.
	enum
	{
		reticle = 0,
		prshot = 1,
		no_redundancy = 2,
		multi_messages = 3,
		multi_ping = 4,
		cloak_timer = 5,
#if VK_GAME == 1
		bomb_gauge = 6,
		count = 7,
#else
		missile_none = 7,
		missile_self = 8,
		missile_self_allies = 9,
		guided_big = 10,
		count = 11,
#endif // VK_GAME == 1
	};
	std::array<newmenu_item, count> m{};
	// Deals with selections alone; hud_config reads the boxes after the menu has closed. The
	// result 1 keeps the menu open while the reticle menu is used.
	static int menuset(newmenu *, const d_event &event, void *)
	{
		if (event.type != EVENT_NEWMENU_SELECTED)
			return 0;
		if (static_cast<const d_select_event &>(event).citem == reticle)
			reticle_config();
		return 1;
	}
};

struct graphics_menu_items
{
	enum
	{
		resolution = 0,
		hud = 1,
		gamma = 2,
		filter_classic = 5,
		anisotropy = 8,
#if VK_GAME == 2
		movie_filter = 9,
		has_movie_filter = 1,
#else
		has_movie_filter = 0,
#endif // VK_GAME == 2
		// Game 2 has one more line, so the rest moves down by one: alpha_effects is 11 there and
		// 10 in game 1. The names after it count on from it, giving a count of 16 and 15.
		alpha_effects = 10 + has_movie_filter,
		dyn_light_color,
		vsync,
		multisample,
		fps,
		count,
	};
	std::array<newmenu_item, count> m{};
	static int menuset(newmenu *menu, const d_event &event, void *);
};

int graphics_menu_items::menuset(newmenu *menu, const d_event &event, void *)
{
	// graphics_config passes no userdata, so the items are taken from the menu itself.
	newmenu_item *const m = newmenu_get_items(menu);
	switch (event.type)
	{
	case EVENT_NEWMENU_CHANGED:
	{
		const int citem = static_cast<const d_change_event &>(event).citem;
		// Gamma is applied while the slider moves, to show its effect; the value is stored when
		// the menu closes. The anisotropy box is unset again when the driver's maximum is 1 or
		// less.
		if (citem == gamma)
			gr_palette_set_gamma(m[gamma].value);
		else if (citem == anisotropy && m[anisotropy].value && ogl_maxanisotropy <= 1.0f)
		{
			nm_messagebox_str(menu_text(199), {menu_text(34)}, "Anisotropic Filtering not\nsupported by your hardware/driver.");
			m[anisotropy].value = 0;
		}
		return 0;
	}
	case EVENT_NEWMENU_SELECTED:
	{
		const int citem = static_cast<const d_select_event &>(event).citem;
		if (citem == resolution)
			change_res();
		else if (citem == hud)
			hud_config();
		return 1;
	}
	default:
		return 0;
	}
}

struct gameplay_menu_items
{
	// The two games share the names but not the positions. The lower part is counted from
	// primary_order: for game 2 that is 9, so secondary_order is 10, the firing choices 12 to 14
	// and cycle_only 15; for game 1 each is three less.
	enum
	{
		auto_leveling = 0,
		persistent_debris = 1,
		no_rankings = 2,
		automap_free_flight = 3,
#if VK_GAME == 2
		headlight = 4,
		escort_keys = 5,
		subtitles = 6,
		primary_order = 9,
#else
		primary_order = 6,
#endif // VK_GAME == 2
		secondary_order,
		fire_immediate = secondary_order + 2,
		cycle_only = fire_immediate + 3,
		count,
	};
	std::array<newmenu_item, count> m{};
	// Opens one of the two weapon order lists and keeps this menu open. The boxes are read by
	// gameplay_config afterwards.
	static int menuset(newmenu *, const d_event &event, void *)
	{
		if (event.type != EVENT_NEWMENU_SELECTED)
			return 0;
		const int citem = static_cast<const d_select_event &>(event).citem;
		if (citem == primary_order)
			ReorderPrimary();
		else if (citem == secondary_order)
			ReorderSecondary();
		return 1;
	}
};

} // namespace

namespace vks
{

// Judges the typed texts without touching the screen or the configuration. Each bad text adds a
// message and is replaced: the resolution by current, the aspect by that of the resulting mode.
// change_res shows the messages and applies the result.
custom_resolution parse_custom_resolution(const char *res, const char *aspect, screen_mode current)
{
	custom_resolution r;
	r.mode = current;
	// "WxH": two decimal numbers and nothing after.
	const auto parse = [](const char *text, unsigned &w, unsigned &h)
	{
		unsigned long a = 0, b = 0;
		int used = 0;
		// sscanf alone would accept leading blanks or a sign, so the first character must be a
		// digit. %n gives the length read, and anything after it makes the text bad: "800x600"
		// passes, "800x600p" does not. The upper limit is what the 16-bit mode fields can hold.
		if (!text || !std::isdigit(static_cast<unsigned char>(*text)) || std::sscanf(text, "%lux%lu%n", &a, &b, &used) != 2 || text[used] || a > 0xffff || b > 0xffff)
			return false;
		const char *x = std::strchr(text, 'x');
		// The same guard for the second number, which would otherwise pass as "800x-1" or "800x
		// 600".
		if (!x || !std::isdigit(static_cast<unsigned char>(x[1])))
			return false;
		w = static_cast<unsigned>(a);
		h = static_cast<unsigned>(b);
		return true;
	};
	unsigned w = 0, h = 0;
	if (!parse(res, w, h))
		r.messages.push_back("Entered resolution is bad.\nReverting ...");
	else if (w < 320 || h < 200)
		r.messages.push_back("Entered resolution is too small.\nReverting ...");
	else
		r.mode = {static_cast<uint16_t>(w), static_cast<uint16_t>(h)};
	unsigned aw = 0, ah = 0;
	// A zero on either side is no usable ratio, so it is treated like unreadable text.
	if (!parse(aspect, aw, ah) || !aw || !ah)
	{
		r.messages.push_back("Aspect resolution is bad.\nIgnoring ...");
		aw = r.mode.width;
		ah = r.mode.height;
	}
	const unsigned g = std::gcd(aw, ah);
	// aspect_y takes the share of the width and aspect_x that of the height. For 1920x1080 the
	// common divisor is 120, which gives aspect_y 16 and aspect_x 9. A divisor of 0, from two zero
	// sizes, is not divided by.
	r.aspect_y = static_cast<int>(g ? aw / g : aw);
	r.aspect_x = static_cast<int>(g ? ah / g : ah);
	return r;
}

// Builds the item list and opens the window. Items are added in display order, and the selection
// event's item number leads back to the code. Returns 0 once the menu was opened, else -1.
int DoMenu()
{
	auto mm = std::make_unique<main_menu>();
	mm->add(menu_text(0), MENU_NEW_GAME);
	mm->add(menu_text(343), MENU_LOAD_GAME);
	mm->add(menu_text(344), MENU_MULTIPLAYER);
	mm->add(menu_text(345), MENU_CONFIG);
	mm->add(menu_text(346), MENU_NEW_PLAYER);
	mm->add(menu_text(347), MENU_DEMO_PLAY);
	mm->add(menu_text(1), MENU_VIEW_SCORES);
#if VK_GAME == 1
	if (!PHYSFSX_exists_ignorecase("warning.pcx"))
#else
	if (PHYSFSX_exists_ignorecase("ordervn2.pcx"))
#endif // VK_GAME == 1
		mm->add(menu_text(349), MENU_ORDER_INFO);
	mm->add(menu_text(348), MENU_SHOW_CREDITS);
	mm->add(menu_text(2), MENU_QUIT);
	// The handler deletes the data when the window closes, which may happen before newmenu_do4
	// returns, so ownership is given up before the call.
	main_menu *const p = mm.release();
	// Without a window the data stays: a menu that opened and was closed
	// at once (a quit while its first pilot question was open) has freed
	// it already.
	if (!newmenu_do4("", nullptr, p->n, p->items.data(), main_menu_handler, p, 0, main_menu_background(), 0, 0))
		return -1;
	return 0;
}

// Carries out a choice of the main menu or the multiplayer menu. The result goes back as the
// handler's answer: 0 for MENU_QUIT lets the menu close, 1 keeps it open under whatever was
// started.
int do_option(int select)
{
	switch (select)
	{
	case MENU_NEW_GAME:
		// The rest of a new game runs in do_new_game_menu, which is handed over as a callback
		// along with the mission list.
		select_mission(0, "New Game\n\nSelect mission", do_new_game_menu);
		break;
	case MENU_GAME:
		break;
	case MENU_VIEW_SCORES:
		scores_view(nullptr, -1);
		break;
	case MENU_QUIT:
		return 0;
	case MENU_LOAD_GAME:
		state_restore_all(0, secret_restore::none, nullptr, blind_save::no);
		break;
	case MENU_DEMO_PLAY:
		select_demo();
		break;
	case MENU_CONFIG:
		do_options_menu();
		break;
	case MENU_NEW_PLAYER:
		RegisterPlayer();
		break;
	case MENU_MULTIPLAYER:
		do_multi_player_menu();
		break;
	case MENU_SHOW_CREDITS:
		credits_show();
		break;
	case MENU_ORDER_INFO:
		show_order_form();
		break;
	case MENU_START_UDP_NETGAME:
		// The protocol is set before the network code is entered, here and in the two join cases.
		multi_protocol = MULTI_PROTO_UDP;
		select_mission(1, menu_text(553), net_udp_setup_game);
		break;
	case MENU_JOIN_MANUAL_UDP_NETGAME:
		multi_protocol = MULTI_PROTO_UDP;
		net_udp_manual_join_game();
		break;
	case MENU_JOIN_LIST_UDP_NETGAME:
		multi_protocol = MULTI_PROTO_UDP;
		net_udp_list_join_game();
		break;
	default:
		Error("similar/main/menu", __LINE__, __func__, "Unknown option %d in do_option", select);
	}
	return 1;
}

// Opens the pilot list, or asks for a new name when no pilot file exists. For the list, 1 means
// that it was opened, not that a pilot was chosen; the choice arrives later in pilot_list_handler.
int RegisterPlayer()
{
	int allow_abort = 1;
	if (!pilot_set())
	{
		// Without a pilot the last one used is taken as the current one, so the list starts on
		// that name. If there is none, "player" stands in and the list may not be left without a
		// choice.
		if (GameCfg.LastPlayer[0])
			set_pilot(GameCfg.LastPlayer.data());
		else
		{
			set_pilot("player");
			allow_abort = 0;
		}
	}
	auto pl = std::make_unique<pilot_list>();
	pl->names.push_back(menu_text(31));
	for (auto &n : pilot_names())
		pl->names.push_back(std::move(n));
	// Just the "new pilot" text is there, so a list would offer no pilot. The name is asked for
	// directly and cannot be refused.
	if (pl->names.size() == 1)
		return ask_new_pilot_name(0);
	int citem = 0;
	// Compared without regard to case, because set_pilot stores lower case while a file name may
	// have capitals. Without a match the bar stays on entry 0.
	for (std::size_t i = 1; i < pl->names.size(); ++i)
		if (!strcasecmp(pl->names[i].c_str(), Players[Player_num].callsign.data()))
			citem = static_cast<int>(i);
	// Done after names is complete: growing the vector moves its strings, and pointers taken
	// earlier could be left dangling.
	for (const std::string &n : pl->names)
		pl->items.push_back(n.c_str());
	// pilot_list_handler deletes the list's data in its close event, so ownership passes on before
	// the box opens.
	pilot_list *const p = pl.release();
	if (!newmenu_listbox1(menu_text(441), static_cast<unsigned>(p->items.size()), p->items.data(), allow_abort, citem, pilot_list_handler, p))
	{
		delete p;
		return 0;
	}
	return 1;
}

// Asks until there is a usable new name, then creates the pilot with default settings and makes it
// current. Returns 0 when the player backs out, where allow_abort permits it, or when the program
// quits.
int MakeNewPlayerFile(int allow_abort)
{
	std::array<char, CALLSIGN_LEN + 1> name{};
	// The current callsign is offered as the text to edit. The array is one longer than the copy
	// and starts as zeros, so the text is ended even at full length.
	std::strncpy(name.data(), Players[Player_num].callsign.data(), CALLSIGN_LEN);
	for (;;)
	{
		std::array<newmenu_item, 1> m{};
		nm_set_item_input(m[0], CALLSIGN_LEN, name.data());
		// The set of permitted characters is shared by all menus. It is narrowed to those fit for
		// a name while this question is open and then put back.
		const char *const saved = Newmenu_allowed_chars;
		Newmenu_allowed_chars = NM_NAME_ALLOWED_CHARS;
		const int r = newmenu_do2(nullptr, menu_text(442), 1, m.data());
		Newmenu_allowed_chars = saved;
		// A quitting program asks nothing more.
		if (Quitting)
			return 0;
		if (r < 0)
		{
			if (allow_abort)
				return 0;
			continue;
		}
		if (!name[0])
			continue;
		// Lower case is applied before the file test, so the name tested is the one set_pilot will
		// store.
		for (char &c : name)
			c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
		std::array<char, PATH_MAX> path;
		std::snprintf(path.data(), path.size(), "%s%s.plr", pilot_dir(), name.data());
		// The test ignores case, so ann is refused when ANN.plr exists; an existing pilot is not
		// overwritten with default settings.
		if (PHYSFSX_exists_ignorecase(path.data()))
		{
			vnm_messagebox_aN(nullptr, {menu_text(34)}, "%s '%s' %s", menu_text(443), name.data(), menu_text(444));
			continue;
		}
		new_player_config();
		break;
	}
	// The callsign is set before the file is written, because write_player_file takes no name and
	// has to go by the current pilot.
	set_pilot(name.data());
	write_player_file();
	return 1;
}

// Runs after a mission was selected: asks for the start level, then the difficulty, then starts
// the game. Backing out of either question returns 0 and nothing is started.
int do_new_game_menu()
{
	if (!Current_mission)
		return 0;
	// The level reached is capped by the mission's last level: with 7 reached in a mission of 5
	// levels the player may start on 1 to 5. Below 2 there is no choice, so the question is
	// skipped.
	const int highest = std::min<int>(get_highest_level(), Current_mission->last_level);
	int start = 1;
	if (highest >= 2)
	{
		start = ask_start_level(highest);
		if (!start)
			return 0;
	}
	std::array<newmenu_item, 5> m{};
	for (int i = 0; i < 5; ++i)
		nm_set_item_menu(m[i], menu_text(332 + i));
	// A stored difficulty outside 0 to 4 would point at no item, so it is brought into range for
	// the starting position.
	const int dflt = std::clamp(PlayerCfg.DefaultDifficulty, 0, 4);
	const int choice = newmenu_do2(nullptr, menu_text(351), 5, m.data(), nullptr, nullptr, dflt);
	if (choice < 0 || choice > 4 || Quitting)
		return 0;
	// The pilot file is written when the choice differs from the stored one; it becomes the
	// default next time.
	if (choice != PlayerCfg.DefaultDifficulty)
	{
		PlayerCfg.DefaultDifficulty = choice;
		write_player_file();
	}
	// Set before StartNewGame, which is given just the level.
	Difficulty_level = choice;
	StartNewGame(start);
	return 1;
}

// Hides the visible windows from the front backwards and remembers them for show_menus. Returns 1
// when it did so and 0 when windows are already hidden.
int hide_menus()
{
	// A second call before show_menus must not overwrite the list, or the windows in it would stay
	// hidden for good.
	if (menus[0])
		return 0;
	unsigned i = 0;
	// The front window is asked for again after each one is hidden, which brings up the next. With
	// three windows open, menus[0] to menus[2] are filled and menus[3] gets the null.
	for (window *wind = window_get_front(); wind && i < HIDDEN_MENUS_MAX; wind = window_get_front())
	{
		menus[i++] = wind;
		window_set_visible(*wind, 0);
	}
	menus[i] = nullptr;
	return 1;
}

void show_menus()
{
	for (window *&wind : menus)
	{
		if (!wind)
			break;
		// A remembered window may have been closed in the meantime, so the pointer is checked
		// before it is used.
		if (window_exists(wind))
			window_set_visible(*wind, 1);
		// Emptying the slots also clears menus[0], which is what lets hide_menus work again.
		wind = nullptr;
	}
}

void do_options_menu()
{
	auto o = std::make_unique<options_menu_items>();
	nm_set_item_menu(o->m[options_menu_items::sfx], "Sound & music...");
	nm_set_item_menu(o->m[options_menu_items::controls], menu_text(373));
	nm_set_item_menu(o->m[options_menu_items::graphics], "Graphics...");
	nm_set_item_menu(o->m[options_menu_items::misc], "Gameplay...");
	// The menu outlives this function, so options_menuset takes over the storage and deletes it
	// when the window closes.
	options_menu_items *const p = o.release();
	if (!newmenu_do4(nullptr, menu_text(228), options_menu_items::count, p->m.data(), options_menuset, p, 0, nullptr, 0, 0))
		delete p;
}

// Fills the items by the positions in input_config_menu_items, then runs the menu. Nothing is read
// back afterwards, because menuset stores each change as it happens; the local structure is enough
// since newmenu_do2 returns when the menu is done.
void input_config()
{
	input_config_menu_items items;
	using i = input_config_menu_items;
	auto &m = items.m;
	nm_set_item_checkbox(m[i::joystick], "Use joystick", PlayerCfg.ControlType & 1);
	// The mouse bit has the value 2, so it is turned into true or false for the box.
	nm_set_item_checkbox(m[i::mouse], "Use mouse", (PlayerCfg.ControlType & 2) != 0);
	nm_set_item_text(m[2], "");
	nm_set_item_menu(m[i::keyboard_keys], menu_text(171));
	nm_set_item_menu(m[i::joystick_keys], "Customize Joystick");
	nm_set_item_menu(m[i::mouse_keys], "Customize Mouse");
	nm_set_item_menu(m[i::weapon_keys], "Customize Weapon Keys");
	nm_set_item_text(m[7], "");
	nm_set_item_text(m[8], "Mouse Control Type:");
	nm_set_item_radio(m[i::mouse_normal], "Normal", PlayerCfg.MouseFlightSim == 0, 0);
	nm_set_item_radio(m[i::mouse_flightsim], "FlightSim", PlayerCfg.MouseFlightSim != 0, 0);
	nm_set_item_text(m[11], "");
	nm_set_item_menu(m[i::keyboard_calibration], "Keyboard Calibration");
	nm_set_item_menu(m[i::mouse_calibration], "Mouse Calibration");
	nm_set_item_menu(m[i::joystick_calibration], "Joystick Calibration");
	nm_set_item_text(m[15], "");
	nm_set_item_checkbox(m[i::grab_input], "Keep Keyboard/Mouse focus", CGameCfg.Grabinput);
	nm_set_item_checkbox(m[i::fs_indicator], "Mouse FlightSim Indicator", PlayerCfg.MouseFSIndicator);
	nm_set_item_text(m[18], "");
	nm_set_item_text(m[19], "When dead, respawn by pressing:");
	nm_set_item_radio(m[i::respawn_any], "Any key", PlayerCfg.RespawnMode == RespawnPress::Any, 1);
	nm_set_item_radio(m[i::respawn_fire], "Fire keys (pri., sec., flare)", PlayerCfg.RespawnMode != RespawnPress::Any, 1);
	nm_set_item_text(m[22], "");
	nm_set_item_menu(m[i::game_keys], "GAME SYSTEM KEYS");
	nm_set_item_menu(m[i::netgame_keys], "NETGAME SYSTEM KEYS");
	nm_set_item_menu(m[i::demo_keys], "DEMO SYSTEM KEYS");
	// The menu starts on the keyboard item instead of the first checkbox.
	newmenu_do2(nullptr, menu_text(172), i::count, m.data(), input_config_menu_items::menuset, &items, i::keyboard_keys);
}

// One heading and five sliders fill the six items. The keyboard uses the first five of the six
// axis names. The values are taken over however the menu was left.
void input_config_keyboard()
{
	std::array<newmenu_item, 6> m{};
	add_sliders(m, 0, "Keyboard Sensitivity:", PlayerCfg.KeyboardSens, 5);
	newmenu_do2(nullptr, "Keyboard Calibration", 6, m.data(), nullptr, nullptr, 1);
	take_sliders<5>(m, 0, PlayerCfg.KeyboardSens, 5);
}

void input_config_mouse()
{
	std::array<newmenu_item, 17> m{};
	unsigned i = add_sliders(m, 0, "Mouse Sensitivity:", PlayerCfg.MouseSens, 6);
	nm_set_item_text(m[i++], "");
	i = add_sliders(m, i, "Mouse Overrun Buffer:", PlayerCfg.MouseOverrun, 6);
	nm_set_item_text(m[i++], "");
	nm_set_item_text(m[i++], "Mouse FlightSim Deadzone:");
	nm_set_item_slider(m[i++], "X/Y", PlayerCfg.MouseFSDead, 0, 16);
	newmenu_do2(nullptr, "Mouse Calibration", i, m.data(), nullptr, nullptr, 1);
	unsigned k = take_sliders<6>(m, 0, PlayerCfg.MouseSens, 6);
	k = take_sliders<6>(m, k + 1, PlayerCfg.MouseOverrun, 6);
	PlayerCfg.MouseFSDead = m[k + 2].value;
}

void input_config_joystick()
{
	// Four groups of a heading and six sliders make 28 items, and the three blank lines between
	// them make 31.
	std::array<newmenu_item, 31> m{};
	unsigned i = add_sliders(m, 0, "Joystick Sensitivity:", PlayerCfg.JoystickSens, 6);
	nm_set_item_text(m[i++], "");
	i = add_sliders(m, i, "Joystick Linearity:", PlayerCfg.JoystickLinear, 6);
	nm_set_item_text(m[i++], "");
	i = add_sliders(m, i, "Joystick Linear Speed:", PlayerCfg.JoystickSpeed, 6);
	nm_set_item_text(m[i++], "");
	i = add_sliders(m, i, "Joystick Deadzone:", PlayerCfg.JoystickDead, 6);
	newmenu_do2(nullptr, "Joystick Calibration", i, m.data(), nullptr, nullptr, 1);
	unsigned k = take_sliders<6>(m, 0, PlayerCfg.JoystickSens, 6);
	// take_sliders returns the index of the blank line after a group, so k + 1 is the next
	// heading. The first group ends at 7, and the second starts at 8. The order must match that of
	// the add_sliders calls.
	k = take_sliders<6>(m, k + 1, PlayerCfg.JoystickLinear, 6);
	k = take_sliders<6>(m, k + 1, PlayerCfg.JoystickSpeed, 6);
	take_sliders<6>(m, k + 1, PlayerCfg.JoystickDead, 6);
}

// Builds the menu and waits for it. Volumes and choices are applied by menuset as they change; the
// path fields edit the configuration's own buffers, so they are compared with copies after the
// menu closes.
void do_sound_menu()
{
	sound_menu_items items;
	using i = sound_menu_items;
	auto &m = items.m;
	// The paths in use before the menu: a changed one restarts the music.
	const auto old_level_path = CGameCfg.CMLevelMusicPath;
	const auto old_menu_path = CGameCfg.CMMiscMusic[0];
	nm_set_item_slider(m[i::digi_volume], menu_text(369), GameCfg.DigiVolume, 0, 8);
	nm_set_item_slider(m[i::music_volume], "Music volume", GameCfg.MusicVolume, 0, 8);
	nm_set_item_checkbox(m[i::reverse_stereo], menu_text(371), GameCfg.ReverseStereo);
	set_heading(m, 3, "Music type:");
	static constexpr const char *music_types[] = {"No music", "Built-in/Addon music", "CD music", "Jukebox"};
	set_radio_group(m, i::music_none, music_types, GameCfg.MusicType, 0);
	set_heading(m, 9, "CD music / Jukebox options:");
	nm_set_item_checkbox(m[i::orig_track_order], "force vornask ][ cd track order", GameCfg.OrigTrackOrder);
	set_heading(m, 12, "Jukebox options:");
	nm_set_item_menu(m[i::level_browse], "Path for level music (browse...)");
	// The field writes straight into the configuration. One byte less than the buffer's size is
	// offered, which leaves room for the closing zero.
	nm_set_item_input(m[i::level_path], CFG_MUSIC_PATH_SIZE - 1, CGameCfg.CMLevelMusicPath.data());
	set_heading(m, 16, "Level music play order:");
	static constexpr const char *orders[] = {"continuous", "one track per level", "random"};
	set_radio_group(m, i::order_continuous, orders, GameCfg.CMLevelMusicPlayOrder, 1);
	set_heading(m, 21, "Non-level music:");
	for (const auto &e : sound_menu_items::misc_music)
	{
		nm_set_item_menu(m[e.item], e.browse);
		nm_set_item_input(m[e.item + 1], CFG_MUSIC_PATH_SIZE - 1, CGameCfg.CMMiscMusic[e.entry].data());
	}
	newmenu_do2(nullptr, "Sound Effects & Music", i::count, m.data(), sound_menu_items::menuset, &items, 0);
	// The path that counts is the one in use now: the level music's during a game, the main menu's
	// otherwise. A change of the other one takes effect when that music is next started.
	if (Game_wind ? CGameCfg.CMLevelMusicPath != old_level_path : CGameCfg.CMMiscMusic[0] != old_menu_path)
		restart_music();
}

// Shows the menu and stores the boxes after each round, also when it was left with a negative
// result. Another result builds the menu again from the values just stored.
void hud_config()
{
	for (;;)
	{
		hud_menu_items items;
		using i = hud_menu_items;
		auto &m = items.m;
		nm_set_item_menu(m[i::reticle], "Reticle Customization...");
		nm_set_item_checkbox(m[i::prshot], "Screenshots without HUD", PlayerCfg.PRShot);
		nm_set_item_checkbox(m[i::no_redundancy], "No redundant pickup messages", PlayerCfg.NoRedundancy);
		nm_set_item_checkbox(m[i::multi_messages], "Show Player chat only (Multi)", PlayerCfg.MultiMessages);
		nm_set_item_checkbox(m[i::multi_ping], "Show Player ping (Multi)", PlayerCfg.MultiPingHud);
		nm_set_item_checkbox(m[i::cloak_timer], "Cloak/Invulnerability Timers", PlayerCfg.CloakInvulTimer);
#if VK_GAME == 1
		nm_set_item_checkbox(m[i::bomb_gauge], "Always-on Bomb Counter", PlayerCfg.BombGauge);
#else
		nm_set_item_text(m[6], "Missile view:");
		static constexpr const char *views[] = {"Disabled", "Only own missiles", "Friendly missiles, preferring self"};
		set_radio_group(m, i::missile_none, views, static_cast<int>(PlayerCfg.MissileViewEnabled), 0);
		nm_set_item_checkbox(m[i::guided_big], "Show guided missile in main display", PlayerCfg.GuidedInBigWindow);
#endif // VK_GAME == 1
		const int r = newmenu_do2(nullptr, "Hud Options", i::count, m.data(), hud_menu_items::menuset, nullptr, 0);
		PlayerCfg.PRShot = m[i::prshot].value;
		PlayerCfg.NoRedundancy = static_cast<uint8_t>(m[i::no_redundancy].value);
		PlayerCfg.MultiMessages = static_cast<uint8_t>(m[i::multi_messages].value);
		PlayerCfg.MultiPingHud = static_cast<uint8_t>(m[i::multi_ping].value);
		PlayerCfg.CloakInvulTimer = static_cast<uint8_t>(m[i::cloak_timer].value);
#if VK_GAME == 1
		PlayerCfg.BombGauge = m[i::bomb_gauge].value;
#else
		// The mode is rebuilt from the buttons: none unless one of the other two is set.
		PlayerCfg.MissileViewEnabled = MissileViewMode::None;
		if (m[i::missile_self].value)
			PlayerCfg.MissileViewEnabled = MissileViewMode::EnabledSelfOnly;
		else if (m[i::missile_self_allies].value)
			PlayerCfg.MissileViewEnabled = MissileViewMode::EnabledSelfAndAllies;
		PlayerCfg.GuidedInBigWindow = m[i::guided_big].value;
#endif // VK_GAME == 1
		// Quitting has to end the loop as well, or the menu would come up again while the program
		// closes.
		if (r < 0 || Quitting)
			break;
	}
}

void reticle_config()
{
	static constexpr const char *types[] = {"Classic", "Classic Reboot", "None", "X", "Dot", "Circle", "Cross V1", "Cross V2", "Angle"};
	constexpr unsigned ntypes = 9;
	// The sum follows the layout: a heading, nine types, a blank line with a heading, four colour
	// sliders, and a blank line with the size slider, 18 items in all.
	std::array<newmenu_item, 1 + ntypes + 2 + 4 + 2> m{};
	unsigned n = 0;
	nm_set_item_text(m[n++], "Reticle Type:");
	for (unsigned k = 0; k < ntypes; ++k)
		nm_set_item_radio(m[n++], types[k], PlayerCfg.ReticleType == k, 0);
	nm_set_item_text(m[n++], "");
	nm_set_item_text(m[n++], "Reticle Color:");
	const unsigned colour = n;
	static constexpr const char *components[] = {"Red", "Green", "Blue", "Alpha"};
	// Colour parts are shown at half their value, so the slider's 0 to 16 covers 0 to 32: a stored
	// 20 shows as 10 and is doubled to 20 again below. Values out of range are clamped so that the
	// slider starts on a valid position.
	for (unsigned k = 0; k < 4; ++k)
		nm_set_item_slider(m[n++], components[k], std::clamp(PlayerCfg.ReticleRGBA[k] / 2, 0, 16), 0, 16);
	nm_set_item_text(m[n++], "");
	const unsigned size = n;
	nm_set_item_slider(m[n++], "Reticle Size:", std::clamp(PlayerCfg.ReticleSize, 0, RETICLE_SIZE_MAX), 0, RETICLE_SIZE_MAX);
	newmenu_do2(nullptr, "Reticle Customization", n, m.data(), nullptr, nullptr, 1);
	// The type buttons start at item 1, after the heading, so button k is item 1 + k. The loop
	// keeps the old type if no button is set.
	for (unsigned k = 0; k < ntypes; ++k)
		if (m[1 + k].value)
		{
			PlayerCfg.ReticleType = static_cast<uint8_t>(k);
			break;
		}
	for (unsigned k = 0; k < 4; ++k)
		PlayerCfg.ReticleRGBA[k] = m[colour + k].value * 2;
	PlayerCfg.ReticleSize = m[size].value;
}

// Gamma apart, the settings take effect when the menu closes: the boxes are stored, then the
// graphics attributes and the mode are set again.
void graphics_config()
{
	graphics_menu_items items;
	using i = graphics_menu_items;
	auto &m = items.m;
	nm_set_item_menu(m[i::resolution], "Screen resolution...");
	nm_set_item_menu(m[i::hud], "HUD Options...");
	nm_set_item_slider(m[i::gamma], menu_text(372), GameCfg.GammaLevel, 0, 16);
	set_heading(m, 3, "Texture Filtering:");
	static constexpr const char *filters[] = {"Classic", "Blocky Filtered", "Smooth"};
	set_radio_group(m, i::filter_classic, filters, CGameCfg.TexFilt, 0);
	nm_set_item_checkbox(m[i::anisotropy], "Anisotropic Filtering", CGameCfg.TexAnisotropy);
#if VK_GAME == 2
	nm_set_item_checkbox(m[i::movie_filter], "Cutscene Smoothing", GameCfg.MovieTexFilt);
#endif // VK_GAME == 2
	// The blank line sits just above alpha_effects, at 10 for game 2 and 9 for game 1, depending
	// on the movie filter line.
	nm_set_item_text(m[i::anisotropy + i::has_movie_filter + 1], "");
	nm_set_item_checkbox(m[i::alpha_effects], "Transparency Effects", PlayerCfg.AlphaEffects);
	nm_set_item_checkbox(m[i::dyn_light_color], "Colored Dynamic Light", PlayerCfg.DynLightColor);
	nm_set_item_checkbox(m[i::vsync], "VSync", CGameCfg.VSync);
	nm_set_item_checkbox(m[i::multisample], "4x multisampling", GameCfg.Multisample);
	nm_set_item_checkbox(m[i::fps], "FPS Counter", GameCfg.FPSIndicator);
	newmenu_do2(nullptr, "Graphics Options", i::count, m.data(), graphics_menu_items::menuset, nullptr, 0);
	// Compared before the new values are stored; after that there would be no difference left to
	// see.
	if (CGameCfg.VSync != (m[i::vsync].value != 0) || GameCfg.Multisample != (m[i::multisample].value != 0))
		nm_messagebox_str(nullptr, {menu_text(34)}, "Setting VSync or 4x Multisample\nrequires restart on some systems.");
	GameCfg.GammaLevel = m[i::gamma].value;
	for (int k = 0; k < 3; ++k)
		if (m[i::filter_classic + k].value)
			CGameCfg.TexFilt = k;
	CGameCfg.TexAnisotropy = m[i::anisotropy].value != 0;
#if VK_GAME == 2
	GameCfg.MovieTexFilt = m[i::movie_filter].value ? 1 : 0;
#endif // VK_GAME == 2
	PlayerCfg.AlphaEffects = m[i::alpha_effects].value ? 1 : 0;
	PlayerCfg.DynLightColor = m[i::dyn_light_color].value ? 1 : 0;
	CGameCfg.VSync = m[i::vsync].value != 0;
	GameCfg.Multisample = m[i::multisample].value != 0;
	GameCfg.FPSIndicator = m[i::fps].value != 0;
	// Without a screen there is no mode to set again, and the settings are just stored.
	if (grd_curscreen)
	{
		gr_set_attributes();
		gr_set_mode(Game_screen_mode);
	}
}

// Lists the modes as radio buttons with a custom entry below, and applies the choice after the
// menu closes. Leaving the menu without a change selects the current mode and aspect again.
void change_res()
{
	gr_mode_list_t modes{};
	const unsigned nmodes = static_cast<unsigned>(std::clamp(gr_list_modes(modes), 0, static_cast<int>(GR_MAX_MODES)));
	// The eight extra items are two blank lines, the custom button, two captions with their two
	// fields, and the fullscreen box.
	std::vector<newmenu_item> m(nmodes + 8);
	// Sized in full at the start, because the items point into the labels. Twelve bytes hold the
	// longest text, 65535x65535, with its closing zero.
	std::vector<std::array<char, 12>> labels(nmodes);
	bool any_set = false;
	for (unsigned k = 0; k < nmodes; ++k)
	{
		const screen_mode mode = modes[k];
		std::snprintf(labels[k].data(), labels[k].size(), "%ix%i", mode.width, mode.height);
		const unsigned g = std::gcd<unsigned>(mode.width, mode.height);
		// A listed mode is marked when its size and also its aspect are the current ones, and just
		// the first such. At 1920x1080 with an aspect of 4:3 none matches, as the mode gives 16:9,
		// so the custom button is set instead.
		const bool set = !any_set && mode == Game_screen_mode && g && static_cast<int>(mode.width / g) == GameCfg.AspectY && static_cast<int>(mode.height / g) == GameCfg.AspectX;
		any_set = any_set || set;
		nm_set_item_radio(m[k], labels[k].data(), set, 0);
	}
	std::array<char, 12> res{}, aspect{};
	std::snprintf(res.data(), res.size(), "%ix%i", Game_screen_mode.width, Game_screen_mode.height);
	std::snprintf(aspect.data(), aspect.size(), "%ix%i", GameCfg.AspectY, GameCfg.AspectX);
	unsigned n = nmodes;
	nm_set_item_text(m[n++], "");
	const unsigned custom = n;
	nm_set_item_radio(m[n++], "use custom values", !any_set, 0);
	nm_set_item_text(m[n++], "resolution:");
	nm_set_item_input(m[n++], 11, res.data());
	nm_set_item_text(m[n++], "aspect:");
	nm_set_item_input(m[n++], 11, aspect.data());
	nm_set_item_text(m[n++], "");
	const unsigned fullscreen = n;
	nm_set_item_checkbox(m[n++], "Fullscreen", gr_check_fullscreen());
	newmenu_do2(nullptr, "Screen Resolution", n, m.data(), nullptr, nullptr, 0);
	// Compares with the present state, since the call toggles and does not set.
	if ((m[fullscreen].value != 0) != (gr_check_fullscreen() != 0))
		gr_toggle_fullscreen();
	screen_mode chosen = Game_screen_mode;
	for (unsigned k = 0; k < nmodes; ++k)
		if (m[k].value)
		{
			chosen = modes[k];
			const unsigned g = std::gcd<unsigned>(chosen.width, chosen.height);
			// The divisor is 0 when both sizes are 0; the aspect then stays as it was.
			if (g)
			{
				GameCfg.AspectY = static_cast<int>(chosen.width / g);
				GameCfg.AspectX = static_cast<int>(chosen.height / g);
			}
			break;
		}
	if (m[custom].value)
	{
		// A bad resolution falls back to the current mode, so chosen is usable whatever was typed.
		// The messages are shown before anything changes.
		const custom_resolution r = parse_custom_resolution(res.data(), aspect.data(), Game_screen_mode);
		for (const char *message : r.messages)
			nm_messagebox_str(menu_text(44), {"OK"}, message);
		chosen = r.mode;
		GameCfg.AspectY = r.aspect_y;
		GameCfg.AspectX = r.aspect_x;
	}
	newmenu_free_background();
	set_screen_mode(SCREEN_KIND_MENU);
	// The mode is switched and remembered together, so Game_screen_mode stays true to the screen.
	if (chosen != Game_screen_mode)
	{
		gr_set_mode(chosen);
		Game_screen_mode = chosen;
		if (Game_wind)
		{
			// A running game learns of the new size through an activation followed by a
			// deactivation. The order leaves the game window deactivated, as it was behind the
			// menus.
			for (const event_type t : {EVENT_WINDOW_ACTIVATED, EVENT_WINDOW_DEACTIVATED})
			{
				const d_event e{t};
				con_printf(CON_DEBUG, "%s:%u: sending event %s to window of dimensions %dx%d", __FILE__, __LINE__, t == EVENT_WINDOW_ACTIVATED ? "EVENT_WINDOW_ACTIVATED" : "EVENT_WINDOW_DEACTIVATED", window_get_canvas(*Game_wind).cv_bitmap.bm_w, window_get_canvas(*Game_wind).cv_bitmap.bm_h);
				window_send_event(*Game_wind, e);
			}
		}
	}
	// The game's render area is set from the screen as it is now, so this has to come after the
	// mode change.
	if (grd_curscreen)
		game_init_render_sub_buffers(0, 0, grd_curscreen->get_screen_width(), grd_curscreen->get_screen_height());
}

// Works like hud_config: the boxes are stored after each round, and the menu comes back until it
// is left with a negative result or the program quits.
void gameplay_config()
{
	for (;;)
	{
		gameplay_menu_items items;
		using i = gameplay_menu_items;
		auto &m = items.m;
		nm_set_item_checkbox(m[i::auto_leveling], "Ship auto-leveling", PlayerCfg.AutoLeveling);
		nm_set_item_checkbox(m[i::persistent_debris], "Persistent Debris", PlayerCfg.PersistentDebris);
		nm_set_item_checkbox(m[i::no_rankings], "No Rankings (Multi)", PlayerCfg.NoRankings);
		nm_set_item_checkbox(m[i::automap_free_flight], "Free Flight in Automap", PlayerCfg.AutomapFreeFlight);
#if VK_GAME == 2
		nm_set_item_checkbox(m[i::headlight], "Headlight on when picked up", PlayerCfg.HeadlightActiveDefault);
		nm_set_item_checkbox(m[i::escort_keys], "Escort robot hot keys", PlayerCfg.EscortHotKeys);
		nm_set_item_checkbox(m[i::subtitles], "Movie Subtitles", GameCfg.MovieSubtitles);
#endif // VK_GAME == 2
		// Two items, a blank line and the heading, end directly above primary_order: 7 and 8 for
		// game 2, 4 and 5 for game 1.
		set_heading(m, i::primary_order - 2, "Weapon Autoselect options:");
		nm_set_item_menu(m[i::primary_order], "Primary ordering...");
		nm_set_item_menu(m[i::secondary_order], "Secondary ordering...");
		nm_set_item_text(m[i::secondary_order + 1], "Autoselect while firing:");
		static constexpr const char *when[] = {"Immediately", "Never", "When firing stops"};
		set_radio_group(m, i::fire_immediate, when, static_cast<int>(PlayerCfg.NoFireAutoselect), 0);
		nm_set_item_checkbox(m[i::cycle_only], "Only Cycle Autoselect Weapons", PlayerCfg.CycleAutoselectOnly);
		const int r = newmenu_do2(nullptr, "Gameplay Options", i::count, m.data(), gameplay_menu_items::menuset, nullptr, 0);
		PlayerCfg.AutoLeveling = m[i::auto_leveling].value;
		PlayerCfg.PersistentDebris = m[i::persistent_debris].value;
		PlayerCfg.NoRankings = static_cast<uint8_t>(m[i::no_rankings].value);
		PlayerCfg.AutomapFreeFlight = static_cast<uint8_t>(m[i::automap_free_flight].value);
#if VK_GAME == 2
		PlayerCfg.HeadlightActiveDefault = m[i::headlight].value;
		PlayerCfg.EscortHotKeys = m[i::escort_keys].value;
		GameCfg.MovieSubtitles = m[i::subtitles].value != 0;
#endif // VK_GAME == 2
		// The button's position is the stored mode, so the texts in when must keep the order of
		// the FiringAutoselectMode values.
		for (int k = 0; k < 3; ++k)
			if (m[i::fire_immediate + k].value)
				PlayerCfg.NoFireAutoselect = static_cast<FiringAutoselectMode>(k);
		PlayerCfg.CycleAutoselectOnly = static_cast<uint8_t>(m[i::cycle_only].value);
		if (r < 0 || Quitting)
			break;
	}
}

namespace
{

// A file browser's list box: the host directory it shows, mounted on the
// search path while the box is open.
struct browser
{
	std::string title;
	// Called with the chosen name, relative to the mounted directory, or with "" for the directory
	// itself. A result other than 0 closes the browser.
	int (*when_selected)(void *userdata, const char *filename);
	void *userdata;
	std::vector<file_extension_t> ext_range;
	bool select_dir;
	bool new_path; // this browser mounted view_path and must unmount it
	std::string view_path;
	// The items point into these strings, so the list is not changed once the box is open.
	std::vector<std::string> names;
	std::vector<const char *> items;
};

constexpr char browser_this_dir[] = "<this directory>";

int open_browser(const char *title, std::string path, std::span<const file_extension_t> exts, bool select_dir, int (*when_selected)(void *, const char *), void *userdata);

// Going up or down opens a second browser for the other directory and closes this one if that
// worked; if not, this one stays. All settings are handed on, so the callback still gets its own
// userdata.
int select_file_handler(listbox *, const d_event &event, void *userdata)
{
	auto *const b = static_cast<browser *>(userdata);
	switch (event.type)
	{
	case EVENT_NEWMENU_SELECTED:
	{
		const int citem = static_cast<const d_select_event &>(event).citem;
		if (citem < 0 || static_cast<std::size_t>(citem) >= b->names.size())
			return 1;
		const std::string &name = b->names[static_cast<std::size_t>(citem)];
		if (name == "..")
		{
			std::string up = b->view_path;
			// A trailing slash would make the last part empty and lead back to the same directory.
			// "/music/rock/" becomes "/music/rock", and the cut at 6 gives "/music".
			if (up.size() > 1 && up.back() == '/')
				up.pop_back();
			const std::size_t cut = up.find_last_of('/');
			if (cut == std::string::npos || up == "/")
				return 1;
			// A cut at 0 means the parent is the root, so one character is kept: "/music" leads to
			// "/" and not to an empty path.
			up.resize(cut ? cut : 1);
			return open_browser(b->title.c_str(), up, b->ext_range, b->select_dir, b->when_selected, b->userdata) ? 0 : 1;
		}
		if (b->select_dir && name == browser_this_dir)
			return b->when_selected(b->userdata, "") ? 0 : 1;
		// Names are looked up on the search path, where the shown directory is mounted, so no full
		// path is needed for the test. The new browser does need one, made from view_path and the
		// name.
		if (PHYSFS_isDirectory(name.c_str()))
		{
			std::string down = b->view_path;
			if (down.empty() || down.back() != '/')
				down += '/';
			down += name;
			return open_browser(b->title.c_str(), down, b->ext_range, b->select_dir, b->when_selected, b->userdata) ? 0 : 1;
		}
		// The callback runs while the directory is still mounted, as the close event comes later.
		// get_absolute_path depends on that to find the file.
		return b->when_selected(b->userdata, name.c_str()) ? 0 : 1;
	}
	case EVENT_WINDOW_CLOSE:
		// A directory that was on the search path before stays there; removing it would take files
		// away from the rest of the program.
		if (b->new_path)
			PHYSFS_removeFromSearchPath(b->view_path.c_str());
		delete b;
		return 0;
	default:
		return 0;
	}
}

// Mounts the directory, lists its sub-directories and matching files and opens the box. Returns 1
// once the box is open and 0 when no directory could be mounted or no window was made.
int open_browser(const char *title, std::string path, std::span<const file_extension_t> exts, bool select_dir, int (*when_selected)(void *, const char *), void *userdata)
{
	if (path.size() > 4095)
		path.resize(4095);
	auto b = std::make_unique<browser>();
	b->title = title ? title : "";
	b->when_selected = when_selected;
	b->userdata = userdata;
	b->ext_range.assign(exts.begin(), exts.end());
	b->select_dir = select_dir;
	// The nearest directory that mounts, else the home directory.
	for (;;)
	{
		// Asked before the mount, because afterwards the path would no longer be new. It is asked
		// again for each shortened path.
		b->new_path = PHYSFSX_isNewPath(path.c_str());
		if (!path.empty() && PHYSFS_addToSearchPath(path.c_str(), 0))
			break;
		const std::size_t cut = path.find_last_of('/');
		// Nothing is left to shorten, so the user's home directory is the last attempt.
		if (path.empty() || path == "/" || cut == std::string::npos)
		{
			const char *home = PHYSFS_getUserDir();
			path = home ? home : "";
			b->new_path = PHYSFSX_isNewPath(path.c_str());
			if (path.empty() || !PHYSFS_addToSearchPath(path.c_str(), 0))
				return 0;
			break;
		}
		// Drops the last part and tries again. A plain file does not mount, so /music/a.ogg leads
		// to /music with the file's directory shown.
		path.resize(cut ? cut : 1);
	}
	b->view_path = path;
	std::vector<std::string> found;
	const std::string real_root = path;
	if (char **list = PHYSFS_enumerateFiles(""))
	{
		for (char **p = list; *p; ++p)
		{
			const char *dir = PHYSFS_getRealDir(*p);
			// The enumeration mixes the contents of all mounted places. Entries that come from
			// another directory or archive are left out.
			if (!dir || std::string(dir) != real_root)
				continue;
			if (PHYSFS_isDirectory(*p) || PHYSFSX_checkMatchingExtension(*p, b->ext_range))
				found.emplace_back(*p);
		}
		PHYSFS_freeList(list);
	}
	std::sort(found.begin(), found.end());
	found.erase(std::unique(found.begin(), found.end()), found.end());
	// The fixed entries come before the sorted ones, so the way up is on top even in an empty
	// directory.
	b->names.push_back("..");
	if (select_dir)
		b->names.push_back(browser_this_dir);
	b->names.insert(b->names.end(), found.begin(), found.end());
	for (const std::string &n : b->names)
		b->items.push_back(n.c_str());
	browser *const raw = b.get();
	if (!newmenu_listbox1(raw->title.c_str(), static_cast<unsigned>(raw->items.size()), raw->items.data(), 1, 0, select_file_handler, raw))
	{
		// No handler will run for this box, so the mount is undone here; the data is freed by the
		// unique_ptr.
		if (raw->new_path)
			PHYSFS_removeFromSearchPath(raw->view_path.c_str());
		return 0;
	}
	// The open window owns the data now, and select_file_handler deletes it.
	b.release();
	return 1;
}

// The demo list's names.
struct demo_list
{
	std::vector<std::string> names;
	std::vector<const char *> items;
};

// Handles deleting with Ctrl+D, byte order conversion with Ctrl+C, and playback. Both keys ask
// first, and 1 is returned whatever the answer was, so the list box does not act on the key too.
int demo_menu_handler(listbox *lb, const d_event &event, void *userdata)
{
	auto *const d = static_cast<demo_list *>(userdata);
	switch (event.type)
	{
	case EVENT_KEY_COMMAND:
	{
		const int citem = listbox_get_citem(lb);
		const int key = event_key_get(event);
		if (citem < 0 || static_cast<std::size_t>(citem) >= d->names.size() || (key != KEY_CTRLED + KEY_D && key != KEY_CTRLED + KEY_C))
			return 0;
		const std::string name = listbox_get_items(lb)[citem];
		if (key == KEY_CTRLED + KEY_D)
		{
			if (nm_messagebox_str(nullptr, {menu_text(32), menu_text(33)}, (std::string(menu_text(41)) + " " + shown_name(name.c_str()) + "?").c_str()) == 0)
			{
				if (PHYSFS_delete(("demos/" + name).c_str()))
				{
					listbox_delete_item(lb, citem);
					d->names.erase(d->names.begin() + citem);
				}
				else
					vnm_messagebox_aN(nullptr, {menu_text(34)}, "%s %s %s", menu_text(42), menu_text(41), name.c_str());
			}
			return 1;
		}
		std::array<char, 4096> backup{};
		// Made just for the question's text: the demo's name with the extension ppc. The
		// conversion itself is given the demo's name.
		change_filename_extension(backup, name.c_str(), "ppc");
		char text[8400];
		std::snprintf(text, sizeof(text), "Are you sure you want to\nswap the endianness of\n%s? If the file is\nalready endian native, VK1\nwill likely crash. A backup\n%s will be created", name.c_str(), backup.data());
		if (nm_messagebox_str(nullptr, {menu_text(32), menu_text(33)}, text) == 0)
			newdemo_swap_endian(name.c_str());
		return 1;
	}
	case EVENT_NEWMENU_SELECTED:
	{
		const int citem = static_cast<const d_select_event &>(event).citem;
		if (citem < 0 || static_cast<std::size_t>(citem) >= d->names.size())
			return 1;
		newdemo_start_playback(listbox_get_items(lb)[citem]);
		// The list stays open when playback starts, so another demo can be chosen afterwards.
		return 1;
	}
	case EVENT_WINDOW_CLOSE:
		delete d;
		return 0;
	default:
		return 0;
	}
}

} // namespace

// Turns the starting path into one of the host system, since the browser mounts host directories,
// and then opens the browser. The path may name a file; open_browser then goes up to its
// directory.
int select_file_recursive2(const char *title, const char *orig_path, std::span<const file_extension_t> exts, int select_dir, int (*when_selected)(void *, const char *), void *userdata)
{
	std::string path;
	std::array<char, 4096> real{};
	// A relative path that exists on the search path is replaced by its real location. An absolute
	// one is used as it is, and anything else, a null path included, is taken from the program's
	// base directory.
	if (orig_path && orig_path[0] != '/' && PHYSFS_exists(orig_path) && PHYSFSX_getRealPath(orig_path, real))
	{
		path = real.data();
		// The real path can still be relative, and is then placed under the base directory so that
		// the browser can walk up from it.
		if (path.empty() || path[0] != '/')
			path = std::string(PHYSFS_getBaseDir()) + path;
	}
	else if (orig_path && orig_path[0] == '/')
		path = orig_path;
	else
		path = std::string(PHYSFS_getBaseDir()) + (orig_path ? orig_path : "");
	return open_browser(title, path, exts, select_dir != 0, when_selected, userdata);
}

// dest must hold CFG_MUSIC_PATH_SIZE bytes. When the name has no real path dest keeps its old
// text; the result is 1 either way, so a browser using this as its callback closes.
int get_absolute_path(char *dest, const char *name)
{
	std::array<char, CFG_MUSIC_PATH_SIZE> real{};
	if (PHYSFSX_getRealPath(name, real))
		std::snprintf(dest, CFG_MUSIC_PATH_SIZE, "%s", real.data());
	return 1;
}

// Returns true when the list was opened. Without demos a message is shown instead and the result
// is false.
bool select_demo()
{
	auto d = std::make_unique<demo_list>();
	d->names = newdemo_list_demos();
	if (d->names.empty())
	{
		vnm_messagebox_aN(nullptr, {menu_text(34)}, "%s %s\n%s", menu_text(35), menu_text(36), menu_text(37));
		return false;
	}
	std::sort(d->names.begin(), d->names.end());
	// Sorting moves the strings, so the pointers are taken after it.
	for (const std::string &n : d->names)
		d->items.push_back(n.c_str());
	demo_list *const raw = d.get();
	if (!newmenu_listbox1(menu_text(350), static_cast<unsigned>(raw->items.size()), raw->items.data(), 1, 0, demo_menu_handler, raw))
		return false;
	// demo_menu_handler deletes the data when the list closes, so the unique_ptr must let go of
	// it.
	d.release();
	return true;
}

} // namespace vks
