/*
 * The kill matrix screen. Each frame runs the network, notes whether any
 * player is still in the level and, once none is, closes the screen 7 s
 * later; the table itself is laid out as a list of texts so that its
 * arithmetic can be checked without a screen.
 */
#include "kmatrix.h"

#include "cntrlcen.h"
#include "console.h"
#include "digi.h"
#include "event.h"
#include "game.h"
#include "gamefont.h"
#include "gameseq.h"
#include "gr-draw.h"
#include "gr-font.h"
#include "gr.h"
#include "key.h"
#include "menu.h"
#include "multi.h"
#include "newmenu.h"
#include "object.h"
#include "palette.h"
#include "pcx.h"
#include "player.h"
#include "timer.h"
#include "window.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

using namespace vkc;

namespace vks
{

namespace
{

// The picture travels with the state, so one pointer gives the window handler both. kmatrix_view
// owns the object and the window holds only a raw pointer to it, so it must outlive the window.
struct kmatrix_screen : kmatrix_state
{
	grs_main_bitmap background;
};

// The text is built in a 96-byte buffer, so anything beyond 95 characters is cut off. The
// arguments go to a C variadic function, which is why callers pass c_str() or data() for strings.
std::string format(const char *fmt, auto... args)
{
	std::array<char, 96> buf;
	std::snprintf(buf.data(), buf.size(), fmt, args...);
	return buf.data();
}

// The colour of a player's name: the team's in team games (the number's
// when by_number), grey once the player has left. The table's components
// run to 31; the colour finder's to 63.
std::array<int, 3> player_colour(unsigned pnum, bool by_number)
{
	// This test comes first so that a player who has left is grey in team games too, whatever the
	// team's colour.
	if (Players[pnum].connected == CONN_STATE_DISCONNECTED)
		return {62, 62, 62};
	const unsigned index = !by_number && (Game_mode & GM_TEAM) ? get_team(pnum) : pnum;
	// An index beyond the table falls back to the first colour. The components are doubled to
	// reach the colour finder's range, so 31 becomes 62.
	const auto &rgb = player_rgb_normal[index < MAX_PLAYERS ? index : 0];
	return {rgb[0] * 2, rgb[1] * 2, rgb[2] * 2};
}

// Positions are scaled as floats and cut to whole pixels only here, so that rounding does not
// build up from column to column.
void add(std::vector<kmatrix_text> &out, float x, float y, const std::array<int, 3> &rgb, int font, std::string text)
{
	out.push_back({static_cast<int>(x), static_cast<int>(y), rgb[0], rgb[1], rgb[2], font, std::move(text)});
}

const char *title_text()
{
#if VK_GAME == 2
	if (Game_mode & GM_CAPTURE)
		return "CAPTURE THE FLAG SUMMARY";
	if (Game_mode & GM_HOARD)
		return "HOARD SUMMARY";
#endif // VK_GAME == 2
	return menu_text(518);
}

void layout_coop(std::vector<kmatrix_text> &out, const kmatrix_metrics &m, const std::array<uint8_t, MAX_PLAYERS> &list, unsigned n)
{
	// The score column starts at the middle of the screen and the deaths column 50 scaled units to
	// its right. Headings and rows use the same two positions and must be changed together.
	const float half = static_cast<float>(m.screen_w / 2);
	// The table moves left as players join: 2 players give 90 and 8 give 15, in units that m.u
	// turns into pixels.
	const int left = (230 - 25 * static_cast<int>(n)) / 2;
	out.push_back({KMATRIX_CENTRED, static_cast<int>(10 * m.v), 255, 255, 255, KMATRIX_FONT_TITLE, "COOPERATIVE SUMMARY"});
	add(out, half, 40 * m.v, {126, 62, 62}, KMATRIX_FONT_SMALL, "SCORE");
	add(out, half + 50 * m.u, 40 * m.v, {126, 62, 62}, KMATRIX_FONT_SMALL, "DEATHS");
	for (unsigned i = 0; i < n; ++i)
	{
		const unsigned p = list[i];
		const float y = static_cast<float>(9 * i + 50) * m.v;
		add(out, static_cast<float>(left) * m.u, y, player_colour(p, true), KMATRIX_FONT_SMALL, Players[p].callsign.data());
		add(out, half, y, {120, 80, 20}, KMATRIX_FONT_SMALL, format("%d", Players[p].score));
		add(out, half + 50 * m.u, y, {120, 80, 20}, KMATRIX_FONT_SMALL, format("%d", Players[p].net_killed_total));
	}
}

// Rows and columns walk the same sorted list, so a player's own cell lies on the diagonal. With 4
// players left is 65: the names start there, the columns stand at 135, 160, 185 and 210, the
// totals at 225 and their heading at 237.
void layout_kills(std::vector<kmatrix_text> &out, const kmatrix_metrics &m, const std::array<uint8_t, MAX_PLAYERS> &list, unsigned n)
{
	const int count = static_cast<int>(n);
	const int left = (230 - 25 * count) / 2;
	out.push_back({KMATRIX_CENTRED, static_cast<int>(10 * m.v), 255, 255, 255, KMATRIX_FONT_TITLE, title_text()});
	for (unsigned k = 0; k < n; ++k)
		add(out, static_cast<float>(25 * static_cast<int>(k) + left + 70) * m.u, 40 * m.v, player_colour(list[k], false), KMATRIX_FONT_SMALL, format("%c", Players[list[k]].callsign[0]));
	add(out, static_cast<float>(25 * count + left + 72) * m.u, 40 * m.v, {62, 62, 62}, KMATRIX_FONT_SMALL, "K/E");
	for (unsigned i = 0; i < n; ++i)
	{
		const unsigned row = list[i];
		const float y = static_cast<float>(50 + 9 * i) * m.v;
		add(out, static_cast<float>(left) * m.u, y, player_colour(row, false), KMATRIX_FONT_SMALL, Players[row].callsign.data());
		for (unsigned k = 0; k < n; ++k)
		{
			const unsigned column = list[k];
			const auto kills = static_cast<unsigned short>(kill_matrix[row][column]);
			const std::array<int, 3> grey = kills ? std::array<int, 3>{50, 50, 50} : std::array<int, 3>{20, 20, 20};
			// Kills on the diagonal are the player's own deaths by their own hand and get a minus
			// sign, so 3 reads "-3". A zero stays a plain "0".
			std::string text = row == column && kills ? format("-%hu", kills) : format("%hu", kills);
			add(out, static_cast<float>(25 * static_cast<int>(k) + left + 70) * m.u, y, grey, KMATRIX_FONT_SMALL, std::move(text));
		}
		const int kills = Players[row].net_kills_total;
		// The percent sign is part of eff, so 12 kills and 4 deaths end as "  12/75%".
		const std::string eff = format("%i%%", kmatrix_efficiency(kills, Players[row].net_killed_total));
		add(out, static_cast<float>(25 * count + left + 60) * m.u, y, {50, 50, 50}, KMATRIX_FONT_SMALL, format("%4d/%s", kills, eff.c_str()));
	}
}

// The sizes come from the current canvas, so the window's canvas must be set before the call. The
// list is sorted again each frame, because kmatrix_layout reads it and the scores can change while
// the network runs.
void kmatrix_draw(kmatrix_screen &k)
{
	multi_sort_kill_list();
	kmatrix_metrics m;
	m.u = FSPACX(1);
	m.v = FSPACY(1);
	m.screen_w = grd_curcanv->cv_bitmap.bm_w;
	const int small_h = Gamefonts[KMATRIX_FONT_SMALL] ? Gamefonts[KMATRIX_FONT_SMALL]->ft_h : 0;
	// The bottom line stands one line height plus a fifth above the lower edge. A font height of
	// 10 at scale 1 gives 12 pixels, and a font that is not loaded counts as height 0.
	m.bottom_y = grd_curcanv->cv_bitmap.bm_h - static_cast<int>(static_cast<float>(small_h + small_h / 5) * FNTScaleY);
	show_fullscr(k.background);
	const std::vector<kmatrix_text> texts = kmatrix_layout(m, k, timer_query());
	// kmatrix_layout puts the bottom line last, and the palette step below depends on that order.
	for (std::size_t i = 0; i < texts.size(); ++i)
	{
		const kmatrix_text &t = texts[i];
		// The bottom line comes last, drawn once the palette is loaded.
		if (i + 1 == texts.size())
			gr_palette_load(gr_palette);
		// If the wanted font is not loaded, the text is still drawn in whichever font is current.
		if (const grs_font *f = Gamefonts[static_cast<std::size_t>(t.font)].get())
			gr_set_curfont(f);
		gr_set_fontcolor(gr_find_closest_color_current(t.r, t.g, t.b), -1);
		gr_string(t.x, t.y, t.text.c_str());
	}
}

// The table in the log as the screen shows it, a line a player in the
// screen's order, so that what each machine showed can be compared.
void kmatrix_log_table()
{
	std::array<uint8_t, MAX_PLAYERS> list{};
	const unsigned n = multi_get_kill_list(list);
	// The list entries index Players and kill_matrix below, so any value out of range is turned
	// into 0 first.
	for (auto &p : list)
		if (p >= MAX_PLAYERS)
			p = 0;
	for (unsigned i = 0; i < n; ++i)
	{
		const unsigned row = list[i];
		std::string line = Players[row].callsign.data();
		if (Game_mode & GM_MULTI_COOP)
			line += format(" score %d deaths %d", Players[row].score, Players[row].net_killed_total);
		else
		{
			for (unsigned k = 0; k < n; ++k)
			{
				const auto kills = static_cast<unsigned short>(kill_matrix[row][list[k]]);
				line += row == list[k] && kills ? format(" -%hu", kills) : format(" %hu", kills);
			}
			const int kills = Players[row].net_kills_total;
			line += format(" %d/%i%%", kills, kmatrix_efficiency(kills, Players[row].net_killed_total));
		}
		con_printf(CON_DEBUG, "Kill matrix: %s", line.c_str());
	}
}

// ESC: the question whether to leave the game; the network runs while it
// shows. True when the player leaves.
bool kmatrix_ask_leave(kmatrix_screen &k)
{
	std::array<newmenu_item, 2> items{};
	nm_set_item_menu(items[0], menu_text(32));
	nm_set_item_menu(items[1], menu_text(33));
	// Only the first item means leaving. The other item and any other result keep the screen open.
	// The poll function that serves the network is passed in network games only.
	const int choice = newmenu_do2(nullptr, menu_text(103), static_cast<unsigned>(items.size()), items.data(), k.network ? get_multi_endlevel_poll2() : nullptr, nullptr);
	if (choice != 0)
		return false;
	// The state is changed before the packet is sent and the game left, so that both calls already
	// find the player disconnected.
	Players[Player_num].connected = CONN_STATE_DISCONNECTED;
	if (k.network)
		multi_send_endlevel_packet();
	multi_leave_game();
	k.aborted = true;
	con_printf(CON_DEBUG, "Kill matrix: the player left the game");
	return true;
}

window_event_result kmatrix_handler(window *wind, const d_event &event, void *data)
{
	auto *const screen = static_cast<kmatrix_screen *>(data);
	if (!screen)
		return window_event_result::ignored;
	auto &k = *screen;
	switch (event.type)
	{
	case EVENT_KEY_COMMAND:
		if (event_key_get(event) != KEY_ESC)
			return window_event_result::ignored;
		return kmatrix_ask_leave(k) ? window_event_result::close : window_event_result::handled;
	case EVENT_WINDOW_DRAW:
		timer_delay_bound(20);
		// The network runs before the tick, so that a player state that arrives in this frame
		// already counts when deciding whether anyone is still playing.
		if (k.network)
			multi_do_protocol_frame(0, 1);
		// The tick also sets playing and end_time, which the layout reads, so it must come before
		// the draw. On the closing frame nothing is drawn.
		if (kmatrix_tick(k, timer_query()))
		{
			if (k.network)
				multi_send_endlevel_packet();
			con_printf(CON_DEBUG, "Kill matrix: closed by itself");
			return window_event_result::close;
		}
		gr_set_current_canvas(window_get_canvas(*wind));
		kmatrix_draw(k);
		gr_set_default_canvas();
		return window_event_result::handled;
	case EVENT_WINDOW_CLOSE:
		game_flush_inputs();
		newmenu_free_background();
		return window_event_result::ignored;
	default:
		return window_event_result::ignored;
	}
}

} // namespace

// The three states listed are those in which a player no longer holds up the screen. One player in
// any other state is enough for true.
bool kmatrix_anyone_playing()
{
	return std::any_of(Players.begin(), Players.end(), [](const player &p)
	                   { return p.connected != CONN_STATE_DISCONNECTED && p.connected != CONN_STATE_DIED_IN_MINE && p.connected != CONN_STATE_END_MENU; });
}

// A negative end_time means that the wait has not begun. It is set once, on the first tick with
// nobody playing, and is not moved by later ticks: if that happens at 100 s, the function returns
// true from 107 s on.
bool kmatrix_tick(kmatrix_state &k, fix64 now)
{
	k.playing = kmatrix_anyone_playing();
	if (!k.playing)
	{
		Countdown_seconds_left = -1;
		if (k.end_time < 0)
			k.end_time = now + KMATRIX_CLOSE_DELAY;
	}
	return k.end_time >= 0 && now >= k.end_time;
}

// The result is a whole percentage, cut towards zero: 3 kills and 1 death give 75. A sum below 1
// gives 0, which avoids a division by zero, and negative kills cannot push the result below 0.
int kmatrix_efficiency(int kills, int killed)
{
	const int sum = kills + killed;
	if (sum < 1)
		return 0;
	return std::max(0, kills * 100 / sum);
}

std::vector<kmatrix_text> kmatrix_layout(const kmatrix_metrics &m, const kmatrix_state &k, fix64 now)
{
	std::array<uint8_t, MAX_PLAYERS> list{};
	const unsigned n = multi_get_kill_list(list);
	for (auto &p : list)
		if (p >= MAX_PLAYERS)
			p = 0;
	std::vector<kmatrix_text> out;
	if (Game_mode & GM_MULTI_COOP)
		layout_coop(out, m, list, n);
	else
		layout_kills(out, m, list, n);
	std::string bottom;
	if (k.playing)
		bottom = format("Waiting for players to finish level. Reactor time: T-%d", Countdown_seconds_left);
	else
		bottom = format("Level finished. Wait (%d) to proceed or ESC to Quit.", static_cast<int>(std::max<fix64>(0, k.end_time - now) / F1_0));
	out.push_back({KMATRIX_CENTRED, m.bottom_y, 255, 255, 255, KMATRIX_FONT_SMALL, std::move(bottom)});
	return out;
}

// The call blocks until the screen closes. It gives abort when the picture or the window fails or
// the player leaves, and proceed when the wait runs out or there is no screen at all.
kmatrix_result kmatrix_view(int network)
{
	if (!grd_curscreen)
		return kmatrix_result::proceed;
	auto k = std::make_unique<kmatrix_screen>();
	const char *const name = stars_background();
	palette_array_t palette{};
	// A missing file name is treated as a file that cannot be opened, so both cases share the
	// warning and the abort below.
	const int r = name ? pcx_read_bitmap(name, k->background, palette) : PCX_ERROR_OPENING;
	if (r != PCX_ERROR_NONE)
	{
		con_printf(CON_URGENT, "Warning: kill matrix picture <%s> not loaded, PCX load error: %s (%i)", name ? name : "stars.pcx", pcx_errormsg(r), r);
		return kmatrix_result::abort;
	}
	// The picture brings its own palette, so its pixels are mapped once here, before the first
	// draw.
	gr_remap_bitmap_good(k->background, palette, 256, 256);
	k->network = network != 0;
	k->end_time = -1;
	set_screen_mode(SCREEN_KIND_MENU);
	game_flush_inputs();
	// The object number is checked against the slots in use before it is turned into an object,
	// since a player record need not have one.
	for (const player &p : Players)
		if (p.objnum < Objects.get_count())
			digi_kill_sound_linked_to_object(vcobjptridx(p.objnum));
	grs_canvas &screen = grd_curscreen->sc_canvas;
	window *const wind = window_create(&screen, 0, 0, screen.cv_bitmap.bm_w, screen.cv_bitmap.bm_h, kmatrix_handler, k.get());
	if (!wind)
		return kmatrix_result::abort;
	con_printf(CON_DEBUG, "Kill matrix shown");
	// The log needs the sorted order too, and it is written before the first frame has been drawn.
	multi_sort_kill_list();
	kmatrix_log_table();
	// Events are handled here until the handler closes the window. Only then does k go out of use,
	// which keeps the pointer held by the window valid.
	while (window_exists(wind))
		event_process();
	return k->aborted ? kmatrix_result::abort : kmatrix_result::proceed;
}

} // namespace vks
