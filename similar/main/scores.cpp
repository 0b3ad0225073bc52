/*
 * High scores: the table's file, a new entry at the end of a game and the
 * window that shows the table with one entry pulsing.
 */
#include "scores.h"

#include "game.h"
#include "gamefont.h"
#include "gameseq.h"
#include "gr-font.h"
#include "gr.h"
#include "key.h"
#include "menu.h"
#include "mouse.h"
#include "multi.h"
#include "newmenu-local.h"
#include "newmenu.h"
#include "palette.h"
#include "physfsx-atomic.h"
#include "physfsx.h"
#include "player.h"
#include "timer.h"
#include "window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace vkc;

namespace vks
{

namespace
{

// Converts the high score table between memory and a fixed-size byte image, ranks a finished game
// in it and shows the table in a window. At the end of a game the table is read, the player's
// entry is built and placed, and the file is written before the window opens, because the window
// reads the file again by itself. Parsing and serializing spell out the same byte offsets
// separately, so a layout change has to be made in both. The window's state lives on the heap and
// is freed by the window's close event.
constexpr char SIGNATURE[3] = {'V', 'H', 'S'};
constexpr uint8_t VERSION = 1;
#if VK_GAME == 1
// Three signature bytes and one version byte come before the saying.
constexpr std::size_t SAYING_AT = 4;
constexpr std::size_t STATS_AT = 55;
#else
constexpr std::size_t SAYING_AT = 4;
// One byte later than in game 1, because a pad byte is stored behind the saying.
constexpr std::size_t STATS_AT = 56;
#endif // VK_GAME == 1

int32_t get32(const uint8_t *p)
{
	// The lowest byte comes first whatever the host's byte order. Each byte is widened to unsigned
	// before its shift, so a top byte of 0x80 or more cannot overflow a signed int. Four bytes of
	// FF give -1.
	return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

int16_t get16(const uint8_t *p)
{
	// The cast through 16 bits brings the sign back: the bytes 9C FF make 0xFF9C, which is -100.
	return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
}

void put32(uint8_t *p, int32_t v)
{
	const auto u = static_cast<uint32_t>(v);
	p[0] = static_cast<uint8_t>(u);
	p[1] = static_cast<uint8_t>(u >> 8);
	p[2] = static_cast<uint8_t>(u >> 16);
	p[3] = static_cast<uint8_t>(u >> 24);
}

void put16(uint8_t *p, int16_t v)
{
	const auto u = static_cast<uint16_t>(v);
	p[0] = static_cast<uint8_t>(u);
	p[1] = static_cast<uint8_t>(u >> 8);
}

// Copy a text field, cut so that its last byte is the zero.
template <std::size_t N>
void get_text(std::array<char, N> &out, const uint8_t *p)
{
	// Reads N bytes without looking for a terminator, so the source must hold the whole field.
	// scores_parse compares the file's size before it gets here.
	std::memcpy(out.data(), p, N);
	out[N - 1] = 0;
}

// The names of the table used while no file exists.
constexpr const char *default_names[MAX_HIGH_SCORES] = {"Tarrow", "Quillan", "Merrit", "Ostra", "Bellamy", "Corvin", "Dace", "Haldor", "Ysolde", "Pim"};

// The texts of the five difficulties.
const char *difficulty_text(unsigned d)
{
	// The difficulty comes unchecked from the file, so a value of 5 or more falls back to the
	// first text, 332.
	return menu_text(332 + static_cast<int>(d < 5 ? d : 0));
}

} // namespace

// Accepts only a file of the exact size, signature and version. On anything else it returns false
// and leaves the table cleared, not as the caller had it.
bool scores_parse(std::span<const uint8_t> file, all_scores &scores)
{
	scores = {};
	// The size is compared first, so that a short or empty file is rejected before its header
	// bytes are read.
	if (file.size() != SCORES_FILE_SIZE || std::memcmp(file.data(), SIGNATURE, 3) || file[3] != VERSION)
		return false;
	const uint8_t *const b = file.data();
	std::memcpy(scores.signature.data(), b, 3);
	scores.version = b[3];
	get_text(scores.cool_saying, b + SAYING_AT);
#if VK_GAME == 2
	scores.pad = b[SAYING_AT + COOL_MESSAGE_LEN + 1];
#endif // VK_GAME == 2
	for (unsigned i = 0; i < MAX_HIGH_SCORES; ++i)
	{
		const uint8_t *const p = b + STATS_AT + i * SCORES_STATS_SIZE;
		stats_info &s = scores.stats[i];
		get_text(s.name, p);
#if VK_GAME == 2
		// The pad bytes are kept, so that a table read and written again carries them through
		// unchanged.
		std::memcpy(s.pad0.data(), p + 9, 3);
		s.score = get32(p + 12);
		s.starting_level = static_cast<int8_t>(p[16]);
		s.ending_level = static_cast<int8_t>(p[17]);
		s.diff_level = p[18];
		s.pad1 = p[19];
		s.kill_ratio = get16(p + 20);
		s.hostage_ratio = get16(p + 22);
		s.seconds = get32(p + 24);
#else
		// The score follows the nine name bytes directly, at an odd offset. get32 reads byte by
		// byte and needs no alignment.
		s.score = get32(p + 9);
		s.starting_level = static_cast<int8_t>(p[13]);
		s.ending_level = static_cast<int8_t>(p[14]);
		s.diff_level = p[15];
		s.kill_ratio = get16(p + 16);
		s.hostage_ratio = get16(p + 18);
		s.seconds = get32(p + 20);
#endif // VK_GAME == 2
	}
	return true;
}

// The inverse of scores_parse: it writes the current signature and version itself instead of those
// held in the table, so a cleared table also gives a file that parses.
std::vector<uint8_t> scores_serialize(const all_scores &scores)
{
	std::vector<uint8_t> out(SCORES_FILE_SIZE);
	uint8_t *const b = out.data();
	std::memcpy(b, SIGNATURE, 3);
	b[3] = VERSION;
	std::memcpy(b + SAYING_AT, scores.cool_saying.data(), COOL_MESSAGE_LEN + 1);
	// Ends the saying on disk even if the array in memory is filled to its last byte.
	b[SAYING_AT + COOL_MESSAGE_LEN] = 0;
#if VK_GAME == 2
	b[SAYING_AT + COOL_MESSAGE_LEN + 1] = scores.pad;
#endif // VK_GAME == 2
	for (unsigned i = 0; i < MAX_HIGH_SCORES; ++i)
	{
		uint8_t *const p = b + STATS_AT + i * SCORES_STATS_SIZE;
		const stats_info &s = scores.stats[i];
		std::memcpy(p, s.name.data(), 9);
		p[8] = 0;
#if VK_GAME == 2
		std::memcpy(p + 9, s.pad0.data(), 3);
		put32(p + 12, s.score);
		p[16] = static_cast<uint8_t>(s.starting_level);
		p[17] = static_cast<uint8_t>(s.ending_level);
		p[18] = s.diff_level;
		p[19] = s.pad1;
		put16(p + 20, s.kill_ratio);
		put16(p + 22, s.hostage_ratio);
		put32(p + 24, s.seconds);
#else
		put32(p + 9, s.score);
		p[13] = static_cast<uint8_t>(s.starting_level);
		p[14] = static_cast<uint8_t>(s.ending_level);
		p[15] = s.diff_level;
		put16(p + 16, s.kill_ratio);
		put16(p + 18, s.hostage_ratio);
		put32(p + 20, s.seconds);
#endif // VK_GAME == 2
	}
	return out;
}

all_scores scores_default()
{
	all_scores s{};
	std::snprintf(s.cool_saying.data(), s.cool_saying.size(), "%s", menu_text(56));
	for (unsigned i = 0; i < MAX_HIGH_SCORES; ++i)
	{
		std::snprintf(s.stats[i].name.data(), s.stats[i].name.size(), "%s", default_names[i]);
		// The first entry gets 10000, the second 9000 and so on, which gives the falling order
		// that scores_find_place needs. The levels stay 0, so their column is drawn empty.
		s.stats[i].score = static_cast<int32_t>((10 - i) * 1000);
	}
	return s;
}

// Returns the index of the first entry the score beats, or -1. A tie does not beat: against the
// default table 9000 goes below the existing 9000, to index 2, and a score of 0 finds no place in
// a cleared table.
int scores_find_place(const all_scores &scores, int32_t score)
{
	for (unsigned i = 0; i < MAX_HIGH_SCORES; ++i)
		if (score > scores.stats[i].score)
			return static_cast<int>(i);
	return -1;
}

void scores_insert(all_scores &scores, unsigned place, const stats_info &result)
{
	if (place >= MAX_HIGH_SCORES)
		return;
	// Runs from the end towards the place, so that each entry is copied down before it is
	// overwritten. The last entry drops out.
	for (unsigned i = MAX_HIGH_SCORES - 1; i > place; --i)
		scores.stats[i] = scores.stats[i - 1];
	scores.stats[place] = result;
	scores.stats[place].name.back() = 0;
}

std::string scores_format_score(int32_t score)
{
	const bool negative = score < 0;
	// The negation is done in 64 unsigned bits, because the lowest int32_t has no positive
	// counterpart in 32.
	unsigned long long v = negative ? 0ull - static_cast<unsigned long long>(static_cast<long long>(score)) : static_cast<unsigned long long>(score);
	std::string digits = std::to_string(v);
	std::string out;
	for (std::size_t i = 0; i < digits.size(); ++i)
	{
		// A comma goes in where the digits left are a multiple of three: 1234567 gets one before
		// the 2 and one before the 5. Testing i keeps 123456 from starting with a comma.
		if (i && (digits.size() - i) % 3 == 0)
			out += ',';
		out += digits[i];
	}
	return negative ? "-" + out : out;
}

std::string scores_format_levels(int starting_level, int ending_level)
{
	// Level 0 stands for no level, as in the default entries, and gives an empty text.
	if (!starting_level || !ending_level)
		return {};
	std::array<char, 32> buf;
	// Negative levels are shown with an S: from 1 to -2 reads "1-S2".
	std::snprintf(buf.data(), buf.size(), "%s%d-%s%d", starting_level < 0 ? "S" : "", std::abs(starting_level), ending_level < 0 ? "S" : "", std::abs(ending_level));
	return buf.data();
}

std::string scores_format_time(int32_t seconds)
{
	std::array<char, 48> buf;
	// 3725 seconds read "1:02:05".
	std::snprintf(buf.data(), buf.size(), "%d:%02d:%02d", seconds / 3600, (seconds / 60) % 60, seconds % 60);
	return buf.data();
}

void scores_read(all_scores &scores)
{
	scores = {};
	RAIIPHYSFS_File f = PHYSFSX_openReadBuffered(SCORES_FILENAME);
	if (!f)
	{
		// Only a missing file brings the default names. One that exists but cannot be opened
		// leaves the table empty.
		if (!PHYSFSX_exists_ignorecase(SCORES_FILENAME))
			scores = scores_default();
		return;
	}
	// One byte more than the table tells a longer file from a whole one.
	std::vector<uint8_t> bytes(SCORES_FILE_SIZE + 1);
	const PHYSFS_sint64 got = PHYSFS_readBytes(f.get(), bytes.data(), bytes.size());
	// A failed read counts as zero bytes, which scores_parse rejects. Its result can be ignored
	// here, since it leaves the table cleared on failure.
	bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
	scores_parse(bytes, scores);
}

bool scores_write(const all_scores &scores)
{
	const std::vector<uint8_t> bytes = scores_serialize(scores);
	PHYSFSX_atomic_file f(SCORES_FILENAME);
	f.write(bytes.data(), bytes.size());
	return f.commit() == PHYSFSX_write_result::ok;
}

stats_info scores_fill_struct()
{
	const player &plr = Players[Player_num];
	stats_info s{};
	std::memcpy(s.name.data(), plr.callsign.data(), std::min(s.name.size(), plr.callsign.size()));
	s.name.back() = 0;
	s.score = plr.score;
	s.starting_level = plr.starting_level;
	s.ending_level = plr.level;
	s.diff_level = static_cast<uint8_t>(std::clamp(Difficulty_level, 0, 4));
	// A whole percentage, rounded down: 3 of 7 gives 42. The product is formed in 64 bits so that
	// times 100 cannot overflow, and a total of zero gives 0 instead of a division by zero.
	s.kill_ratio = static_cast<int16_t>(plr.num_robots_total > 0 ? static_cast<long long>(plr.num_kills_total) * 100 / plr.num_robots_total : 0);
	s.hostage_ratio = static_cast<int16_t>(plr.hostages_total > 0 ? static_cast<long long>(plr.hostages_rescued_total) * 100 / plr.hostages_total : 0);
	// Hours are counted apart from time_total, which holds F1_0 per second: 2 hours and 90 seconds
	// make 7290.
	s.seconds = plr.time_total / F1_0 + 3600 * plr.hours_total;
	return s;
}

void scores_maybe_add_player(int abort_flag)
{
	// Of the network games only cooperative ones enter the table.
	if ((Game_mode & GM_NETWORK) && !(Game_mode & GM_MULTI_COOP))
		return;
	all_scores scores;
	scores_read(scores);
	const stats_info last_game = scores_fill_struct();
	const int place = scores_find_place(scores, last_game.score);
	if (place < 0)
	{
		// A result that found no place is still shown, as an extra row below the table, unless the
		// game was aborted.
		if (!abort_flag)
			scores_view(&last_game, MAX_HIGH_SCORES);
		return;
	}
	if (place == 0)
	{
		std::array<char, COOL_MESSAGE_LEN + 1> saying{};
		std::array<newmenu_item, 2> m{};
		nm_set_item_text(m[0], menu_text(46));
		nm_set_item_input(m[1], static_cast<int>(COOL_MESSAGE_LEN), saying.data());
		newmenu_do2(menu_text(47), menu_text(49), 2, m.data(), nullptr, nullptr, 1);
		saying.back() = 0;
		// Only first place may replace the saying; an empty input becomes "No comment".
		std::snprintf(scores.cool_saying.data(), scores.cool_saying.size(), "%s", saying[0] ? saying.data() : "No comment");
	}
	else
		vnm_messagebox_aN(menu_text(47), {menu_text(34)}, "%s %s!", menu_text(48), menu_text(57 + place));
	scores_insert(scores, static_cast<unsigned>(place), last_game);
	if (!scores_write(scores))
		vnm_messagebox_aN(menu_text(44), {menu_text(34)}, "%s\n'%s'", menu_text(45), SCORES_FILENAME);
	// Has to follow scores_write, because the window loads its table from the file.
	scores_view(&last_game, place);
	if (Game_wind)
		window_close(Game_wind);
}

namespace
{

// The pulse of the highlighted entry's grey.
constexpr std::array<int8_t, 64> fades{1, 1, 1, 2, 2, 3, 4, 4, 5, 6, 8, 9, 10, 12, 13, 15, 16, 17, 19, 20, 22, 23, 24, 26, 27, 28, 28, 29, 30, 30, 31, 31, 31, 31, 31, 30, 30, 29, 28, 28, 27, 26, 24, 23, 22, 20, 19, 17, 16, 15, 13, 12, 10, 9, 8, 6, 5, 4, 4, 3, 2, 2, 1, 1};

// State of one score window, allocated in scores_view and deleted by scores_handler when the
// window closes.
struct scores_menu
{
	// The pulsing row: negative for none, an index into the table, or MAX_HIGH_SCORES for
	// last_game in the extra row.
	int citem = -1;
	fix64 t1 = 0;
	int looper = 0;
	all_scores scores{};
	stats_info last_game{};
};

// Right-aligned text ending at x, the narrow "1" of the font for each 1.
void scores_rputs(int x, int y, std::string s)
{
	for (char &c : s)
		if (c == '1')
			c = '\x84';
	int w, h, aw;
	// Measured after the ones are swapped, since the narrow glyph changes the width.
	gr_get_string_size(s.c_str(), &w, &h, &aw);
	gr_string(x - w, y, s.c_str());
}

void scores_draw_item(const nm_units &u, int i, const stats_info &s)
{
	// The first entry stands apart at 66; the second is at 83 and the others follow 9 units apart.
	// The extra row sits at 172 and gets no rank number.
	int row = 9 * i + 74;
	if (i == 0)
		row = 66;
	else if (i == static_cast<int>(MAX_HIGH_SCORES))
		row = 172;
	const int y = static_cast<int>(row * u.v);
	const auto X = [&](int x)
	{ return static_cast<int>(x * u.u); };
	if (i < static_cast<int>(MAX_HIGH_SCORES))
		scores_rputs(X(57), y, std::to_string(i + 1) + ".");
	// An empty name marks an unused entry, which shows text 67 in place of its columns.
	if (!s.name[0])
	{
		gr_string(X(66), y, menu_text(67));
		return;
	}
	gr_string(X(66), y, s.name.data());
	scores_rputs(X(149), y, scores_format_score(s.score));
	gr_string(X(166), y, difficulty_text(s.diff_level));
	scores_rputs(X(232), y, scores_format_levels(s.starting_level, s.ending_level));
	scores_rputs(X(276), y, scores_format_time(s.seconds));
}

void scores_draw(window *wind, scores_menu &menu)
{
	if (!nm_can_draw())
		return;
	const nm_units u = nm_get_units();
	const grs_canvas &c = window_get_canvas(*wind);
	const int bw = static_cast<int>(290 * u.u), bh = static_cast<int>(170 * u.v);
	const int bx = (nm_screen_width() - bw) / 2, by = (nm_screen_height() - bh) / 2;
	nm_draw_background(bx - 15 * u.sx, by - 15 * u.sy, bx + bw + 15 * u.sx, by + bh + 15 * u.sy);
	gr_set_current_canvas(window_get_canvas(*wind));
	(void)c;
	gr_set_curfont(nm_font(NM_FONT_SUBTITLE));
	gr_string(0x8000, static_cast<int>(15 * u.v), menu_text(50));
	gr_set_curfont(nm_font(NM_FONT_SMALL));
	gr_set_fontcolor(gr_find_closest_color_current(62, 52, 10), -1);
	constexpr int header_x[5] = {71, 122, 167, 210, 253};
	for (int i = 0; i < 5; ++i)
		gr_string(static_cast<int>(header_x[i] * u.u), static_cast<int>(50 * u.v), menu_text(51 + i));
	// Shown only without a pulsing row, the same condition under which Ctrl+R resets the table.
	if (menu.citem < 0)
		gr_string(0x8000, static_cast<int>(175 * u.v), menu_text(457));
	gr_set_fontcolor(gr_find_closest_color_current(56, 56, 56), -1);
	std::array<char, 128> line;
	std::snprintf(line.data(), line.size(), "%c%s%c  - %s", '"', menu.scores.cool_saying.data(), '"', menu.scores.stats[0].name.data());
	gr_string(0x8000, static_cast<int>(31 * u.v), line.data());
	for (int i = 0; i < static_cast<int>(MAX_HIGH_SCORES); ++i)
	{
		// Each row is 4 darker than the one above: 56, 52, 48 and so on.
		const int grey = 56 - 4 * i;
		gr_set_fontcolor(gr_find_closest_color_current(grey, grey, grey), -1);
		scores_draw_item(u, i, menu.scores.stats[i]);
	}
	// Draws the chosen row a second time over its plain copy, so this has to come after the loop.
	if (menu.citem >= 0)
	{
		const fix64 now = timer_query();
		// The pulse moves at most one step per draw, however much time has passed, and wraps after
		// 64 steps.
		if (now >= menu.t1 + 511)
		{
			menu.t1 = now;
			menu.looper = (menu.looper + 1) % 64;
		}
		// The fades run from 1 to 31, so the grey swings between 16 and 76.
		const int grey = 2 * (fades[menu.looper] + 7);
		gr_set_fontcolor(gr_find_closest_color_current(grey, grey, grey), -1);
		if (menu.citem == static_cast<int>(MAX_HIGH_SCORES))
			scores_draw_item(u, static_cast<int>(MAX_HIGH_SCORES), menu.last_game);
		else if (menu.citem < static_cast<int>(MAX_HIGH_SCORES))
			scores_draw_item(u, menu.citem, menu.scores.stats[menu.citem]);
	}
	gr_set_default_canvas();
}

window_event_result scores_handler(window *wind, const d_event &event, void *data)
{
	auto *const menu = static_cast<scores_menu *>(data);
	switch (event.type)
	{
	case EVENT_WINDOW_ACTIVATED:
		game_flush_inputs();
		return window_event_result::ignored;
	case EVENT_KEY_COMMAND:
		switch (event_key_get(event))
		{
		case KEY_CTRLED + KEY_R:
			if (menu->citem < 0 && nm_messagebox_str(nullptr, {menu_text(33), menu_text(32)}, menu_text(458)) == 1)
			{
				PHYSFS_delete(SCORES_FILENAME);
				// With the file deleted, the new window reads the default table. It copies
				// last_game while this window's state still exists; the close returned below comes
				// afterwards.
				scores_view(&menu->last_game, menu->citem);
				return window_event_result::close;
			}
			return window_event_result::handled;
		case KEY_ENTER:
		case KEY_SPACEBAR:
		case KEY_ESC:
			return window_event_result::close;
		default:
			return window_event_result::ignored;
		}
	case EVENT_MOUSE_BUTTON_DOWN:
	{
		const unsigned b = static_cast<const d_event_mousebutton &>(event).button;
		return b == MBTN_LEFT || b == MBTN_RIGHT ? window_event_result::close : window_event_result::ignored;
	}
	case EVENT_IDLE:
		timer_delay_bound(20);
		return window_event_result::ignored;
	case EVENT_WINDOW_DRAW:
		scores_draw(wind, *menu);
		return window_event_result::handled;
	case EVENT_WINDOW_CLOSE:
		// The state is freed here and nowhere else once the window exists, so nothing may use it
		// after this event.
		delete menu;
		return window_event_result::ignored;
	default:
		return window_event_result::ignored;
	}
}

} // namespace

void scores_view(const stats_info *last_game, int citem)
{
	auto menu = std::make_unique<scores_menu>();
	menu->citem = citem;
	// Copied, because the caller's entry may be a local variable that is gone before the window
	// closes.
	if (last_game)
		menu->last_game = *last_game;
	newmenu_free_background();
	scores_read(menu->scores);
	set_screen_mode(SCREEN_KIND_MENU);
	show_menus();
	const nm_units u = nm_get_units();
	const int w = static_cast<int>(320 * u.u), h = static_cast<int>(200 * u.v);
	// From here the window's close event frees the state. If no window is created, that event
	// cannot come, so it is deleted below.
	scores_menu *const p = menu.release();
	if (!window_create(&nm_screen_canvas(), (nm_screen_width() - w) / 2, (nm_screen_height() - h) / 2, w, h, scores_handler, p))
		delete p;
}

} // namespace vks
