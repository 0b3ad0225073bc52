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
#include "credits.h"
#include "errors.h"
#include "game.h"
#include "game-seams.h"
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
#include "window.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

using namespace vkc;

namespace vks
{

const char *menu_text(int n)
{
#if VK_GAME == 1
	if (n >= 312)
		n -= 20;
#endif // VK_GAME == 1
	return n >= 0 && static_cast<std::size_t>(n) < Text_string.size() && Text_string[n] ? Text_string[n] : "";
}

} // namespace vks

using namespace vks;

namespace
{

constexpr unsigned HIDDEN_MENUS_MAX = 15;
// The windows hide_menus hid, front first; null after the last one.
std::array<window *, HIDDEN_MENUS_MAX + 1> menus;

constexpr unsigned MAIN_MENU_ITEMS = 25;

// The main menu's items with the choice code of each.
struct main_menu
{
	std::array<newmenu_item, MAIN_MENU_ITEMS> items{};
	std::array<int, MAIN_MENU_ITEMS> codes{};
	unsigned n = 0;
	void add(const char *text, int code)
	{
		if (n >= MAIN_MENU_ITEMS)
			return;
		nm_set_item_menu(items[n], text);
		codes[n++] = code;
	}
};

bool pilot_set()
{
	return Players[Player_num].callsign[0] != 0;
}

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
	if (!menu_low_resolution() && PHYSFSX_exists_ignorecase("menuh.pcx"))
		return "menuh.pcx";
	return "menu.pcx";
#else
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
constexpr fix64 MENU_IDLE_TIME = 0x2d0000;
#else
constexpr fix64 MENU_IDLE_TIME = 0x190000;
#endif // VK_GAME == 1

void main_menu_idle()
{
	const fix64 now = timer_query();
	if (now < keyd_time_when_last_pressed + MENU_IDLE_TIME && !CGameArg.SysAutoDemo)
		return;
	keyd_time_when_last_pressed = now;
#if VK_GAME == 2
	const int r = d_rand() % (newdemo_count_demos() + 1);
	if (r == 0 && !CGameArg.SysAutoDemo)
	{
		Screen_mode = -1;
		PlayMovie("intro.tex", "intro.mve", 0);
		songs_play_song(SONG_TITLE, 1);
		set_screen_mode(SCREEN_KIND_MENU);
		return;
	}
#endif // VK_GAME == 2
	newdemo_start_playback(nullptr);
}

void main_menu_draw()
{
	const grs_font *const small = Gamefonts[4].get();
	if (!grd_curscreen || !small)
		return;
	gr_set_current_canvas(grd_curscreen->sc_canvas);
	gr_set_curfont(small);
	const int line = static_cast<int>((small->ft_h / 5 + small->ft_h) * FNTScaleY);
	const int h = grd_curscreen->get_screen_height();
	gr_set_fontcolor(gr_find_closest_color_current(12, 12, 12), -1);
	gr_string(0x8000, h - line, menu_text(11));
	gr_set_fontcolor(gr_find_closest_color_current(50, 0, 0), -1);
	gr_string(0x8000, h - 2 * line, ::g_vornask_version);
	gr_set_default_canvas();
}

int main_menu_handler(newmenu *, const d_event &event, void *userdata)
{
	auto *const mm = static_cast<main_menu *>(userdata);
	switch (event.type)
	{
	case EVENT_IDLE:
		main_menu_idle();
		return 0;
	case EVENT_MOUSE_BUTTON_DOWN:
	case EVENT_MOUSE_BUTTON_UP:
		return static_cast<const d_event_mousebutton &>(event).button == MBTN_RIGHT ? 1 : 0;
	case EVENT_KEY_COMMAND:
		return event_key_get(event) == KEY_ESC ? 1 : 0;
	case EVENT_WINDOW_ACTIVATED:
#if VK_GAME == 2
		load_palette(DEFAULT_PALETTE, 0, 1);
#endif // VK_GAME == 2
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
		if (citem < 0 || static_cast<unsigned>(citem) >= mm->n)
			return 1;
		return do_option(mm->codes[citem]);
	}
	case EVENT_WINDOW_CLOSE:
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
	std::vector<std::string> names; // entry 0 is the "new pilot" text
	std::vector<const char *> items;
};

void set_pilot(const char *name)
{
	callsign_t &cs = Players[Player_num].callsign;
	cs = {};
	for (std::size_t i = 0; i < CALLSIGN_LEN && name[i]; ++i)
		cs[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
}

// Delete the pilot's files; false when the pilot file itself stays.
bool delete_pilot_files(const char *name)
{
	const char *const dir = pilot_dir();
	std::array<char, PATH_MAX> path;
	std::snprintf(path.data(), path.size(), "%s%.8s.plr", dir, name);
	if (!PHYSFS_delete(path.data()))
		return false;
	for (unsigned slot = 0; slot < 10; ++slot)
	{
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

int pilot_list_handler(listbox *lb, const d_event &event, void *userdata)
{
	auto *const pl = static_cast<pilot_list *>(userdata);
	switch (event.type)
	{
	case EVENT_KEY_COMMAND:
	{
		const int citem = listbox_get_citem(lb);
		if (event_key_get(event) != KEY_CTRLED + KEY_D || citem <= 0)
			return 0;
		const char *const name = listbox_get_items(lb)[citem];
		if (nm_messagebox_str(nullptr, {menu_text(32), menu_text(33)}, (std::string(menu_text(40)) + " " + shown_name(name) + "?").c_str()) == 0)
		{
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
			if (!pilot_set() || read_player_file() < 0)
				return 1;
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
		const std::size_t len = std::strlen(*f);
		if (len < 5 || len > 12)
			continue;
		std::string name(*f);
		name.resize(name.find('.'));
		names.push_back(std::move(name));
	}
	std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b)
	          { return string_array_sort_func(&a, &b) < 0; });
	return names;
}

bool ask_new_pilot_name(int allow_abort)
{
	return MakeNewPlayerFile(allow_abort) != 0;
}

// New game.

// Asks for the start level; 0 when the new game is abandoned.
int ask_start_level(int highest)
{
	for (;;)
	{
		std::array<char, 64> info;
		std::snprintf(info.data(), info.size(), "%s %d", menu_text(362), highest);
		std::array<char, 10> num{"1"};
		std::array<newmenu_item, 2> m{};
		nm_set_item_text(m[0], info.data());
		nm_set_item_input(m[1], 9, num.data());
		const int r = newmenu_do2(nullptr, menu_text(363), 2, m.data(), nullptr, nullptr, 1);
		if (r < 0 || !num[0] || Quitting)
			return 0;
		char *end = nullptr;
		const long level = std::strtol(num.data(), &end, 10);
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

int input_config_menu_items::menuset(newmenu *, const d_event &event, void *userdata)
{
	auto &items = static_cast<input_config_menu_items *>(userdata)->m;
	switch (event.type)
	{
	case EVENT_NEWMENU_CHANGED:
	{
		const int citem = static_cast<const d_change_event &>(event).citem;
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
	nm_set_item_text(m[i++], heading);
	for (unsigned k = 0; k < count; ++k)
		nm_set_item_slider(m[i++], menu_text(axis_texts[k]), values[k], 0, 16);
	return i;
}

template <std::size_t N>
unsigned take_sliders(std::span<const newmenu_item> m, unsigned i, std::array<int, N> &values, unsigned count)
{
	++i;
	for (unsigned k = 0; k < count; ++k)
		values[k] = m[i++].value;
	return i;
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
		write_player_file();
		return 0;
	default:
		return 0;
	}
}

} // namespace

namespace vks
{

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
	main_menu *const p = mm.release();
	// Without a window the data stays: a menu that opened and was closed
	// at once (a quit while its first pilot question was open) has freed
	// it already.
	if (!newmenu_do4("", nullptr, p->n, p->items.data(), main_menu_handler, p, 0, main_menu_background(), 0, 0))
		return -1;
	return 0;
}

int do_option(int select)
{
	switch (select)
	{
	case MENU_NEW_GAME:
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

int RegisterPlayer()
{
	int allow_abort = 1;
	if (!pilot_set())
	{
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
	if (pl->names.size() == 1)
		return ask_new_pilot_name(0);
	int citem = 0;
	for (std::size_t i = 1; i < pl->names.size(); ++i)
		if (!strcasecmp(pl->names[i].c_str(), Players[Player_num].callsign.data()))
			citem = static_cast<int>(i);
	for (const std::string &n : pl->names)
		pl->items.push_back(n.c_str());
	pilot_list *const p = pl.release();
	if (!newmenu_listbox1(menu_text(441), static_cast<unsigned>(p->items.size()), p->items.data(), allow_abort, citem, pilot_list_handler, p))
	{
		delete p;
		return 0;
	}
	return 1;
}

int MakeNewPlayerFile(int allow_abort)
{
	std::array<char, CALLSIGN_LEN + 1> name{};
	std::strncpy(name.data(), Players[Player_num].callsign.data(), CALLSIGN_LEN);
	for (;;)
	{
		std::array<newmenu_item, 1> m{};
		nm_set_item_input(m[0], CALLSIGN_LEN, name.data());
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
		for (char &c : name)
			c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
		std::array<char, PATH_MAX> path;
		std::snprintf(path.data(), path.size(), "%s%s.plr", pilot_dir(), name.data());
		if (PHYSFSX_exists_ignorecase(path.data()))
		{
			vnm_messagebox_aN(nullptr, {menu_text(34)}, "%s '%s' %s", menu_text(443), name.data(), menu_text(444));
			continue;
		}
		new_player_config();
		break;
	}
	set_pilot(name.data());
	write_player_file();
	return 1;
}

int do_new_game_menu()
{
	if (!Current_mission)
		return 0;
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
	const int dflt = std::clamp(PlayerCfg.DefaultDifficulty, 0, 4);
	const int choice = newmenu_do2(nullptr, menu_text(351), 5, m.data(), nullptr, nullptr, dflt);
	if (choice < 0 || choice > 4 || Quitting)
		return 0;
	if (choice != PlayerCfg.DefaultDifficulty)
	{
		PlayerCfg.DefaultDifficulty = choice;
		write_player_file();
	}
	Difficulty_level = choice;
	StartNewGame(start);
	return 1;
}

int hide_menus()
{
	if (menus[0])
		return 0;
	unsigned i = 0;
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
		if (window_exists(wind))
			window_set_visible(*wind, 1);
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
	options_menu_items *const p = o.release();
	if (!newmenu_do4(nullptr, menu_text(228), options_menu_items::count, p->m.data(), options_menuset, p, 0, nullptr, 0, 0))
		delete p;
}

void input_config()
{
	input_config_menu_items items;
	using i = input_config_menu_items;
	auto &m = items.m;
	nm_set_item_checkbox(m[i::joystick], "Use joystick", PlayerCfg.ControlType & 1);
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
	newmenu_do2(nullptr, menu_text(172), i::count, m.data(), input_config_menu_items::menuset, &items, i::keyboard_keys);
}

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
	k = take_sliders<6>(m, k + 1, PlayerCfg.JoystickLinear, 6);
	k = take_sliders<6>(m, k + 1, PlayerCfg.JoystickSpeed, 6);
	take_sliders<6>(m, k + 1, PlayerCfg.JoystickDead, 6);
}

// The sound, graphics and gameplay menus come with the option menus;
// until then their entries open nothing.
void do_sound_menu()
{
}

void graphics_config()
{
}

void gameplay_config()
{
}

bool select_demo()
{
	return false;
}

} // namespace vks
