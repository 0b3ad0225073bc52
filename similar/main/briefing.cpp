/*
 * Briefings: the text machine that types a mission's briefing text and
 * reads its "$" codes, and the briefing window that draws the typed page
 * over the screen's picture.
 *
 * The text is outside input: every name it gives is cut to the buffer
 * that takes it, screen numbers outside the table are ignored, and the
 * page keeps at most MAX_BRIEFING_STREAM characters.
 */
#include "titles.h"
#include "titles-local.h"

#include "args.h"
#include "bm.h"
#include "console.h"
#include "digi.h"
#include "event.h"
#include "game.h"
#include "gamefont.h"
#include "gr-draw.h"
#include "gr-font.h"
#include "iff.h"
#include "ogl-draw.h"
#include "piggy.h"
#include "polyobj.h"
#include "robot.h"
#include "handler.h"
#include "key.h"
#include "mission.h"
#include "mouse.h"
#include "palette.h"
#include "pcx.h"
#include "physfsx.h"
#include "songs.h"
#include "gameseq.h"
#include "movie.h"
#include "gamepal.h"
#include "text.h"
#include "timer.h"

#if VK_GAME == 1
#include "baldguy.h"
#include "cheats.h"
#endif // VK_GAME == 1

#include <algorithm>
#include <cstdlib>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>

namespace vks
{

// Plays a briefing as a text machine inside a window. run_briefing reads the text, fills in the
// metrics and callbacks, calls briefing_init and then pumps events until the window is gone.
// new_briefing_screen picks a screen and finds its section in the text; on drawing,
// briefing_process_char consumes characters and codes and stores typed characters with their
// positions in messagestream, which briefing_draw paints over the picture. The flags new_page and
// new_screen tell briefing_handler that a key or click should move on through briefing_advance.
// This table holds the current screens, which "$D" can overwrite.
std::array<briefing_screen, MAX_BRIEFING_SCREENS> Briefing_screens{{{"brief03.pcx", 0, 3, 8, 8, 257, 177}}};

// Each entry holds the picture, level number, section number, then the left, top, width and height
// of the text box on a 320 by 200 screen. A level with several entries shows them in table order;
// 126 and 127 are the level numbers that do_end_briefing_screens asks for.
const std::array<briefing_screen, 44> VN1_Briefing_screens_full{{
    {"brief01.pcx", 0, 1, 13, 140, 290, 59},
    {"brief02.pcx", 0, 2, 27, 34, 257, 177},
    {"brief03.pcx", 0, 3, 20, 22, 257, 177},
    {"brief02.pcx", 0, 4, 27, 34, 257, 177},
    {"moon01.pcx", 1, 5, 10, 10, 300, 170},
    {"moon01.pcx", 2, 6, 10, 10, 300, 170},
    {"moon01.pcx", 3, 7, 10, 10, 300, 170},
    {"venus01.pcx", 4, 8, 15, 15, 300, 200},
    {"venus01.pcx", 5, 9, 15, 15, 300, 200},
    {"brief03.pcx", 6, 10, 20, 22, 257, 177},
    {"merc01.pcx", 6, 11, 10, 15, 300, 200},
    {"merc01.pcx", 7, 12, 10, 15, 300, 200},
    {"brief03.pcx", 8, 13, 20, 22, 257, 177},
    {"mars01.pcx", 8, 14, 10, 100, 300, 200},
    {"mars01.pcx", 9, 15, 10, 100, 300, 200},
    {"brief03.pcx", 10, 16, 20, 22, 257, 177},
    {"mars01.pcx", 10, 17, 10, 100, 300, 200},
    {"jup01.pcx", 11, 18, 10, 40, 300, 200},
    {"jup01.pcx", 12, 19, 10, 40, 300, 200},
    {"brief03.pcx", 13, 20, 20, 22, 257, 177},
    {"jup01.pcx", 13, 21, 10, 40, 300, 200},
    {"jup01.pcx", 14, 22, 10, 40, 300, 200},
    {"saturn01.pcx", 15, 23, 10, 40, 300, 200},
    {"brief03.pcx", 16, 24, 20, 22, 257, 177},
    {"saturn01.pcx", 16, 25, 10, 40, 300, 200},
    {"brief03.pcx", 17, 26, 20, 22, 257, 177},
    {"saturn01.pcx", 17, 27, 10, 40, 300, 200},
    {"uranus01.pcx", 18, 28, 100, 100, 300, 200},
    {"uranus01.pcx", 19, 29, 100, 100, 300, 200},
    {"uranus01.pcx", 20, 30, 100, 100, 300, 200},
    {"uranus01.pcx", 21, 31, 100, 100, 300, 200},
    {"neptun01.pcx", 22, 32, 10, 20, 300, 200},
    {"neptun01.pcx", 23, 33, 10, 20, 300, 200},
    {"neptun01.pcx", 24, 34, 10, 20, 300, 200},
    {"pluto01.pcx", 25, 35, 10, 20, 300, 200},
    {"pluto01.pcx", 26, 36, 10, 20, 300, 200},
    {"pluto01.pcx", 27, 37, 10, 20, 300, 200},
    {"aster01.pcx", -1, 38, 10, 90, 300, 200},
    {"aster01.pcx", -2, 39, 10, 90, 300, 200},
    {"aster01.pcx", -3, 40, 10, 90, 300, 200},
    {"end01.pcx", 127, 1, 23, 40, 320, 200},
    {"end02.pcx", 126, 1, 5, 5, 300, 200},
    {"end01.pcx", 126, 2, 23, 40, 320, 200},
    {"end03.pcx", 126, 3, 5, 5, 300, 200},
}};

// These entries replace just the front of Briefing_screens, so the search in new_briefing_screen
// is bounded by this table's own size.
const std::array<briefing_screen, 13> VN1_Briefing_screens_share{{
    {"brief01.pcx", 0, 1, 13, 140, 290, 59},
    {"brief02.pcx", 0, 2, 27, 34, 257, 177},
    {"brief03.pcx", 0, 3, 20, 22, 257, 177},
    {"brief02.pcx", 0, 4, 27, 34, 257, 177},
    {"moon01.pcx", 1, 5, 10, 10, 300, 170},
    {"moon01.pcx", 2, 6, 10, 10, 300, 170},
    {"moon01.pcx", 3, 7, 10, 10, 300, 170},
    {"venus01.pcx", 4, 8, 15, 15, 300, 200},
    {"venus01.pcx", 5, 9, 15, 15, 300, 200},
    {"brief03.pcx", 6, 10, 20, 22, 257, 177},
    {"merc01.pcx", 6, 10, 10, 15, 300, 200},
    {"merc01.pcx", 7, 11, 10, 15, 300, 200},
    {"end01.pcx", 127, 1, 23, 40, 320, 200},
}};

namespace
{

// 0.02 s per character.
constexpr fix64 BRIEFING_DELAY = 1310;

#if VK_GAME == 1
constexpr bool game1_program = true;
#else
constexpr bool game1_program = false;
#endif // VK_GAME == 1

// Gives 0 at the end of the text, which the readers here take as their stop sign. The cast keeps
// bytes above 127 positive, as std::isdigit requires.
int current_char(const briefing &br)
{
	return br.message < br.text.size() ? static_cast<unsigned char>(br.text[br.message]) : 0;
}

int next_char(briefing &br)
{
	const int c = current_char(br);
	// The position does not move past a 0, so reading on at the end keeps returning 0.
	if (c)
		++br.message;
	return c;
}

void skip_line(briefing &br)
{
	for (int c; (c = next_char(br)) != 0 && c != '\n';)
	{
	}
}

// A decimal number after spaces; 0 without digits.
int get_message_num(briefing &br)
{
	while (current_char(br) == ' ')
		++br.message;
	long n = 0;
	while (std::isdigit(current_char(br)))
	{
		// The cap keeps a long run of digits from overflowing; the digits beyond it are still
		// consumed.
		n = std::min(n * 10 + (next_char(br) - '0'), 1000000L);
	}
	return static_cast<int>(n);
}

// A name after spaces up to a space or the end of the line, cut to the
// buffer; the rest of the line is skipped.
template <std::size_t N>
void get_message_name(briefing &br, std::array<char, N> &out, const char *suffix = "", std::size_t suffix_room = 0)
{
	while (current_char(br) == ' ')
		++br.message;
	std::size_t n = 0;
	// Space for the suffix is set aside first, so a long name loses its own tail and not the
	// suffix: with 16 bytes and ".bbm", 11 characters of the name remain.
	const std::size_t room = N - 1 - std::min(N - 1, std::max(suffix_room, std::strlen(suffix)));
	for (int c; (c = current_char(br)) != 0 && c != ' ' && c != '\n'; ++br.message)
		if (n < room)
			out[n++] = static_cast<char>(c);
	out[n] = 0;
	std::strncat(out.data(), suffix, N - 1 - n);
	skip_line(br);
}

int scale_x(const briefing &br, int x)
{
	// Table positions are meant for a 320 by 200 screen: 13 becomes 26 at a width of 640.
	return x * br.metrics.screen_w / 320;
}

int scale_y(const briefing &br, int y)
{
	return y * br.metrics.screen_h / 200;
}

void text_to_box_start(briefing &br)
{
	br.text_x = br.screen.text_ulx;
	br.text_y = br.screen.text_uly;
}

void load_picture(briefing &br, const char *name)
{
	// The name is kept even if the picture then fails to load. Without a loader the picture counts
	// as loaded, so the text machine can run without a window.
	std::snprintf(br.background_name.data(), br.background_name.size(), "%s", name);
	if (br.load_picture)
		br.load_picture(br, name);
	else
		br.background_loaded = true;
}

// The "end01" picture that ordinary text of a game-2 mission stands on
// while no "$Z" gave one; loaded once, not per character.
void load_end01_unless_z(briefing &br)
{
	if (br.got_z || br.vn1_mission || game1_program)
		return;
	const char *const name = br.metrics.hires ? "end01b.pcx" : "end01.pcx";
	if (br.background_loaded && !strcasecmp(br.background_name.data(), name))
		return;
	load_picture(br, name);
}

// The screen's picture again, for a page that ran below the box.
void reload_screen_picture(briefing &br)
{
	if (br.vn1_mission)
		load_picture(br, br.screen.bs_name.data());
	else if (br.background_name[0])
	{
		// load_picture prints into background_name, so the name must be copied first; printing a
		// buffer into itself is undefined.
		const std::array<char, 64> name = br.background_name;
		load_picture(br, name.data());
	}
}

void stop_typing(briefing &br)
{
	br.chattering = 0;
}

// Make screen n of the table current with the text at its top left.
void use_screen(briefing &br, int n, bool scaled)
{
	// The scaling works on a copy. Scaling the table entry itself would enlarge the box again each
	// time the screen is used.
	briefing_screen s = Briefing_screens[static_cast<std::size_t>(n)];
	if (scaled)
	{
		s.text_ulx = static_cast<int16_t>(scale_x(br, s.text_ulx));
		s.text_uly = static_cast<int16_t>(scale_y(br, s.text_uly));
		s.text_width = static_cast<int16_t>(scale_x(br, s.text_width));
		s.text_height = static_cast<int16_t>(scale_y(br, s.text_height));
	}
	br.screen = s;
	text_to_box_start(br);
}

// "$D n name level message x y w h".
void define_screen(briefing &br)
{
	const int n = get_message_num(br);
	next_char(br);
	briefing_screen s{};
	while (current_char(br) == ' ')
		++br.message;
	// An overlong name is cut but still read to its end, so that the numbers after it line up.
	std::size_t k = 0;
	for (int c; (c = current_char(br)) != 0 && c != ' ' && c != '\n'; ++br.message)
		if (k + 1 < s.bs_name.size())
			s.bs_name[k++] = static_cast<char>(c);
	s.level_num = static_cast<int8_t>(get_message_num(br));
	next_char(br);
	s.message_num = static_cast<int8_t>(get_message_num(br));
	next_char(br);
	s.text_ulx = static_cast<int16_t>(get_message_num(br));
	next_char(br);
	s.text_uly = static_cast<int16_t>(get_message_num(br));
	next_char(br);
	s.text_width = static_cast<int16_t>(get_message_num(br));
	next_char(br);
	s.text_height = static_cast<int16_t>(get_message_num(br));
	skip_line(br);
	// The line has been consumed by now, so a definition with a number outside the table is
	// dropped without its text being typed.
	if (n < 0 || static_cast<unsigned>(n) >= MAX_BRIEFING_SCREENS)
		return;
	// The table keeps the unscaled values; use_screen then scales its own copy.
	Briefing_screens[static_cast<std::size_t>(n)] = s;
	use_screen(br, n, true);
	br.line_adjustment = 0;
}

// "$Z name": the picture for the section.
void load_z_picture(briefing &br)
{
	br.got_z = 1;
	// The name is read up to its newline but not past it; this makes that newline pass without
	// moving the text down.
	br.dumb_adjust = 1;
	std::array<char, 16> name{};
	std::size_t n = 0;
	for (int c; (c = current_char(br)) != 0 && c != '\n'; ++br.message)
		if (n + 1 < name.size())
			name[n++] = static_cast<char>(c);
	// The base name (at most 15 characters) with "b.pcx".
	std::array<char, 24> hires{};
	// Everything from the first dot on is replaced: "brief04.pcx" becomes "brief04b.pcx".
	std::snprintf(hires.data(), hires.size(), "%.*sb.pcx", static_cast<int>(std::strcspn(name.data(), ".")), name.data());
	const bool hires_exists = br.load_picture ? PHYSFSX_exists_ignorecase(hires.data()) : false;
	const bool name_exists = br.load_picture ? PHYSFSX_exists_ignorecase(name.data()) : true;
	// The "b" picture wins on a high-resolution screen when it exists, then the name as given; if
	// neither applies, the "b" picture is tried whatever the resolution.
	if (br.metrics.hires && hires_exists)
		load_picture(br, hires.data());
	else if (name_exists)
		load_picture(br, name.data());
	else
		load_picture(br, hires.data());
}

// Type one character, or take it back while its time has not come.
int put_char_delay(briefing &br, int ch)
{
	const fix64 now = br.now ? br.now() : 0;
	// Returning 1 makes briefing_process_char step back and read the same character on a later
	// call. A delay of 0, set by a click, Enter or the space bar, types without waiting.
	if (br.delay_count && now - br.start_time < br.delay_count)
		return 1;
	// Past the limit a character is no longer stored, but the position still advances, so the page
	// breaks where it would have anyway.
	if (br.streamcount < static_cast<int>(MAX_BRIEFING_STREAM))
		br.messagestream[static_cast<std::size_t>(br.streamcount++)] = {br.text_x, br.text_y, static_cast<uint8_t>(br.color), static_cast<char>(ch)};
	br.text_x += br.metrics.char_width ? br.metrics.char_width(static_cast<char>(ch)) : 1;
	if (!game1_program && !br.vn1_mission)
		br.chattering = 1;
	br.start_time = now;
	return 0;
}

void after_step(briefing &br)
{
	if (br.text_x > br.screen.text_ulx + br.screen.text_width)
	{
		br.text_x = br.screen.text_ulx;
		br.text_y += br.screen.text_uly;
	}
	if (br.text_y > br.screen.text_uly + br.screen.text_height)
	{
		// A box that fills up this way asks for a new page, which briefing_advance starts on a key
		// or click.
		br.new_page = 1;
		stop_typing(br);
	}
}

} // namespace

// Resets the text machine for a new text. The metrics and both callbacks must be set beforehand,
// since they survive the reset; other fields, such as vn1_shareware, have to be set afterwards.
void briefing_init(briefing &br, std::string_view text, int level_num, bool vn1_mission)
{
	const briefing_metrics m = br.metrics;
	auto *const load = br.load_picture;
	auto *const now = br.now;
	br = briefing{};
	br.metrics = m;
	br.load_picture = load;
	br.now = now;
	br.vn1_mission = vn1_mission || game1_program;
	// Level 1 of a game-1 mission starts as level 0, so the introduction screens come first;
	// new_briefing_screen moves on to level 1 when they run out.
	br.level_num = br.vn1_mission && level_num == 1 ? 0 : level_num;
	br.text.reserve(text.size() + 1);
	for (const char c : text)
		if (c != '\r')
			br.text.push_back(c);
	br.text.push_back(0);
	std::snprintf(br.background_name.data(), br.background_name.size(), "brief03.pcx");
	// The search for a screen starts one past this number, so -1 lets it begin at entry 0.
	br.cur_screen = br.vn1_mission ? -1 : 0;
}

// Prepares the next section and returns false when the briefing is over or its section is not in
// the text. A game-2 mission shows one section, numbered like the level; a game-1 mission walks
// through the table's entries for its level.
bool new_briefing_screen(briefing &br, bool first)
{
	int section;
	if (!br.vn1_mission)
	{
		if (!first)
			return false;
		br.screen = Briefing_screens[0];
		br.cur_screen = br.level_num;
		text_to_box_start(br);
		br.text_y -= br.metrics.hires ? 16 : 8;
		section = br.level_num;
	}
	else
	{
		// Copying the table anew at the start of a briefing undoes what an earlier one changed
		// with "$D".
		if (first)
		{
			if (br.vn1_shareware)
				std::copy(VN1_Briefing_screens_share.begin(), VN1_Briefing_screens_share.end(), Briefing_screens.begin());
			else
				std::copy(VN1_Briefing_screens_full.begin(), VN1_Briefing_screens_full.end(), Briefing_screens.begin());
		}
		const int count = static_cast<int>(br.vn1_shareware ? VN1_Briefing_screens_share.size() : VN1_Briefing_screens_full.size());
		int i = br.cur_screen + 1;
		for (;;)
		{
			while (i < count && Briefing_screens[static_cast<std::size_t>(i)].level_num != br.level_num)
				++i;
			if (i < count)
				break;
			// With the full table, a briefing for level 1 shows entries 0 to 3 as level 0, then
			// switches to level 1 and finds entry 4. Other levels simply end here.
			if (br.level_num != 0)
				return false;
			br.level_num = 1;
			i = 0;
		}
		br.cur_screen = i;
		br.got_z = 1;
		use_screen(br, i, true);
		load_picture(br, br.screen.bs_name.data());
		section = br.screen.message_num;
	}
	// The section "$S<section>".
	br.message = 0;
	for (;;)
	{
		const int c = next_char(br);
		if (!c)
			return false;
		if (c != '$')
			continue;
		const int code = next_char(br);
		// The whole number is compared, so "$S12" is not mistaken for section 1.
		if (code == 'S' && get_message_num(br) == section)
			break;
	}
	skip_line(br);
	stop_typing(br);
	br.dumb_adjust = 0;
	br.line_adjustment = 1;
	br.streamcount = 0;
	br.tab_stop = 0;
	br.flashing_cursor = 0;
	br.new_page = 0;
	br.new_screen = 0;
	br.bitmap_name[0] = 0;
	br.guy_bitmap_name[0] = 0;
	// A key may have set the delay to 0 during the last section; typing slows down again here.
	br.delay_count = BRIEFING_DELAY;
	br.robot_num = -1;
	br.robot_movie[0] = 0;
	// 255 stands for "no character yet", which lets a ';' at the very start of a section open a
	// comment line.
	br.prev_ch = 255;
	br.color = 0;
	return true;
}

// Clears the typed text, the person picture and the robot movie for the next page. The animated
// picture and the turning robot stay, as their names are left alone.
void init_new_page(briefing &br)
{
	reload_screen_picture(br);
	text_to_box_start(br);
	br.streamcount = 0;
	br.new_page = 0;
	br.guy_bitmap_name[0] = 0;
	br.robot_movie[0] = 0;
	br.delay_count = BRIEFING_DELAY;
}

void briefing_animate(briefing &br)
{
	// The frame number is part of the bitmap's name, as in "name#3"; the last '#' separates the
	// two.
	char *const hash = std::strrchr(br.bitmap_name.data(), '#');
	if (!hash)
		return;
	if (br.door_div_count > 0)
	{
		--br.door_div_count;
		return;
	}
	// The frame changes on every sixth draw, so the speed follows the drawing rate.
	if (++br.animation_draws < 6)
		return;
	br.animation_draws = 0;
	int frame = std::atoi(hash + 1);
	if (br.animating_bitmap_type == 0)
	{
		frame += br.door_dir;
		// At either end the door turns round and rests for 64 draws: from frame 1 going down it
		// reaches 0, sets the direction to 1 and waits.
		if (frame >= BRIEFING_DOOR_LAST_FRAME || frame <= 0)
		{
			frame = std::clamp(frame, 0, BRIEFING_DOOR_LAST_FRAME);
			br.door_dir = frame ? -1 : 1;
			br.door_div_count = 64;
		}
	}
	else
		frame = frame >= BRIEFING_ANIM_LAST_FRAME ? 0 : frame + 1;
	const std::size_t room = br.bitmap_name.size() - static_cast<std::size_t>(hash - br.bitmap_name.data());
	std::snprintf(hash, room, "#%d", frame);
}

// Handles one character or "$" code and returns nonzero when the caller should stop: the section
// or page is complete, or the character's time has not come.
int briefing_process_char(briefing &br)
{
	// Remembered before anything is read, so that a delayed "$$" or "$;" is taken back whole and
	// not just by its second character.
	const std::size_t start = br.message;
	const int ch = next_char(br);
	const int prev = br.prev_ch;
	br.prev_ch = ch;
	if (!ch)
	{
		// The text ended: the section is over.
		br.new_screen = 1;
		stop_typing(br);
		return 1;
	}
	int rval = 0;
	if (ch == '$')
	{
		const int code = next_char(br);
		const bool vn1 = br.vn1_mission || game1_program;
		switch (code)
		{
		case 'D':
			if (!game1_program)
			{
				define_screen(br);
				break;
			}
			return 0;
		case 'U':
			if (!game1_program)
			{
				const int n = get_message_num(br);
				skip_line(br);
				if (n >= 0 && static_cast<unsigned>(n) < MAX_BRIEFING_SCREENS)
					use_screen(br, n, true);
			}
			break;
		case 'C':
			// Codes count from 1 and the colours from 0: "$C1" gives 0, "$C9" is held at 6, and a
			// missing number gives 0.
			br.color = std::clamp(get_message_num(br) - 1, 0, 6);
			skip_line(br);
			break;
		case 'F':
			br.flashing_cursor = !br.flashing_cursor;
			skip_line(br);
			break;
		case 'T':
			br.tab_stop = get_message_num(br);
			skip_line(br);
			break;
		case 'R':
			br.robot_movie[0] = 0;
			br.robot_num = -1;
			if (vn1)
			{
				br.robot_num = get_message_num(br);
				skip_line(br);
				if (!game1_program)
					skip_line(br);
			}
			else
			{
				const int c = next_char(br);
				// One character selects the movie: 'c' gives "rbc.mve".
				if (c && c != '\n')
					std::snprintf(br.robot_movie.data(), br.robot_movie.size(), "rb%c.mve", c);
				skip_line(br);
			}
			break;
		case 'N':
		case 'O':
			br.robot_num = -1;
			// Room for "#" and the longest frame number.
			get_message_name(br, br.bitmap_name, "#0", 3);
			br.animating_bitmap_type = code == 'N' ? 0 : 1;
			br.door_dir = 1;
			br.door_div_count = 0;
			br.animation_draws = 0;
			break;
		case 'A':
			if (game1_program)
				return 0;
			br.line_adjustment = !br.line_adjustment;
			break;
		case 'Z':
			if (game1_program)
				return 0;
			load_z_picture(br);
			break;
		case 'B':
			br.robot_num = -1;
			get_message_name(br, br.guy_bitmap_name, ".bbm");
			break;
		case 'S':
			br.new_screen = 1;
			stop_typing(br);
			return 1;
		case 'P':
			if (!game1_program)
				load_end01_unless_z(br);
			stop_typing(br);
			skip_line(br);
			br.new_page = 1;
			return 1;
		case '$':
		// Both characters have a meaning of their own in the text, so the "$" form is the way to
		// type them literally.
		case ';':
			load_end01_unless_z(br);
			rval = put_char_delay(br, code);
			break;
		default:
			// Unknown codes are ignored.
			break;
		}
	}
	else if (ch == ';' && (prev == '\n' || prev == 255))
		skip_line(br), br.prev_ch = '\n';
	else if (ch == '\\')
	{
		// The next newline joins the lines.
		br.prev_ch = prev;
		if (current_char(br) == '\n')
			++br.message;
	}
	else if (ch == '\t')
	{
		// There is a single tab stop, measured from the box's left edge; text already beyond it is
		// not moved back.
		const int x = br.screen.text_ulx + br.tab_stop * br.metrics.tab_unit;
		if (br.text_x < x)
			br.text_x = x;
	}
	else if (ch == '\n')
	{
		if (br.dumb_adjust)
			--br.dumb_adjust;
		else
		{
			br.text_x = br.screen.text_ulx;
			br.text_y += br.metrics.line_height;
			// A newline that runs below the box clears the page at once and goes on at its top,
			// without asking for a key.
			if (br.text_y > br.screen.text_uly + br.screen.text_height)
			{
				reload_screen_picture(br);
				text_to_box_start(br);
				br.streamcount = 0;
			}
		}
	}
	else
	{
		load_end01_unless_z(br);
		rval = put_char_delay(br, ch);
	}
	// A put-off character must leave no trace: the position and the previous character go back to
	// what they were before this call.
	if (rval)
	{
		// The character waits for its time: read again later.
		br.message = start;
		br.prev_ch = prev;
		return 1;
	}
	after_step(br);
	return br.new_page || br.new_screen;
}

namespace
{

// The briefing window's state: the text machine and what it draws.
struct briefing_window : briefing
{
	grs_main_bitmap background;
	// The person picture and the name it was read from.
	grs_main_bitmap guy_bitmap;
	// Compared with guy_bitmap_name on drawing, so the file is read when the name changes and not
	// on each frame.
	std::array<char, 16> guy_loaded{};
	bool guy_bitmap_show = false;
	// The rotating robot's window (game-1 missions).
	grs_subcanvas_ptr robot_canv;
	std::array<uint8_t, 7> text_colors{};
	uint8_t erase_color = 0;
#if VK_GAME == 2
	MVESTREAM_ptr_t pMovie;
	std::array<char, 9> movie_playing{};
#endif // VK_GAME == 2
};

const grs_font *small_font()
{
	return Gamefonts[4].get();
}

int small_char_width(char c)
{
	const grs_font *const font = small_font();
	if (!font)
		return 1;
	// The text size depends on the current canvas's font, so a private canvas is made current for
	// the measurement and the caller's canvas is put back afterwards.
	static grs_canvas measure{};
	grs_canvas *const old = grd_curcanv;
	measure.cv_font = font;
	grd_curcanv = &measure;
	const char s[2] = {c, 0};
	int w = 0, h = 0, aw = 0;
	gr_get_string_size(s, &w, &h, &aw);
	grd_curcanv = old;
	return w;
}

fix64 briefing_now()
{
	return timer_query();
}

// Finds the palette entries nearest to the text colours. The results are indexes into the current
// palette, so this must run again after a palette change. Game-1 missions replace the first three
// colours.
void choose_text_colors(briefing_window &bw)
{
	static constexpr uint8_t game2_colors[7][3] = {{0, 40, 0}, {40, 33, 35}, {8, 31, 54}, {0, 0, 54}, {14, 14, 14}, {54, 54, 0}, {0, 54, 54}};
	for (unsigned i = 0; i < 7; ++i)
	{
		const uint8_t *c = game2_colors[i];
		static constexpr uint8_t game1_colors[3][3] = {{0, 54, 0}, {42, 38, 32}, {63, 0, 0}};
		if (bw.vn1_mission && i < 3)
			c = game1_colors[i];
		bw.text_colors[i] = static_cast<uint8_t>(gr_find_closest_color_current(c[0], c[1], c[2]));
	}
#if VK_GAME == 2
	// A darker green beside a robot movie.
	if (bw.pMovie)
		bw.text_colors[0] = static_cast<uint8_t>(gr_find_closest_color_current(0, 31, 0));
#endif // VK_GAME == 2
	bw.erase_color = static_cast<uint8_t>(gr_find_closest_color_current(0, 0, 0));
}

// Read a briefing picture; an unreadable one keeps the old background.
void briefing_load_picture(briefing &br, const char *name)
{
	// The cast holds because run_briefing installs this callback on a briefing_window and nothing
	// else here does.
	auto &bw = static_cast<briefing_window &>(br);
	grs_main_bitmap bm;
	palette_array_t palette{};
	// Starting from an error makes the ordinary read below run unless the game-1 branch has
	// already loaded a picture.
	int r = PCX_ERROR_OPENING;
#if VK_GAME == 1
	// While its cheat is on, the scrambled picture stands in for this one.
	if (cheats.baldguy && (!strcasecmp(name, "brief02.pcx") || !strcasecmp(name, "brief02h.pcx")))
	{
		grs_main_bitmap scrambled;
		r = bald_guy_load(BALDGUY_FILENAME, scrambled, palette);
		if (r == PCX_ERROR_NONE)
			bm = std::move(scrambled);
	}
	if (r != PCX_ERROR_NONE)
#endif // VK_GAME == 1
		r = pcx_read_bitmap(name, bm, palette);
	if (r != PCX_ERROR_NONE)
	{
		con_printf(CON_URGENT, "Warning: briefing picture <%s> not loaded, PCX load error: %s (%i)", name, pcx_errormsg(r), r);
		return;
	}
	// From here on the read has succeeded; a failure returned earlier, leaving both the background
	// and its palette as they were.
	bw.background = std::move(bm);
	bw.background_loaded = true;
	if (bw.vn1_mission && !strcasecmp(name, "brief03.pcx") && PHYSFSX_exists_ignorecase("groupa.256"))
		gr_use_palette_table("groupa.256");
	gr_palette = palette;
	gr_palette_load(gr_palette);
	choose_text_colors(bw);
}

#if VK_GAME == 2
void briefing_update_movie(briefing_window &bw)
{
	if (!std::strcmp(bw.movie_playing.data(), bw.robot_movie.data()))
		return;
	if (bw.pMovie)
		DeInitRobotMovie(bw.pMovie);
	// The name is recorded before the movie is opened, so one that cannot be played is not tried
	// again on every draw.
	bw.movie_playing = bw.robot_movie;
	if (bw.robot_movie[0] && !InitRobotMovie(bw.robot_movie.data(), bw.pMovie))
		con_printf(CON_URGENT, "Warning: briefing movie <%s> not played", bw.robot_movie.data());
	// The first text colour depends on whether a movie is open, so it is chosen again after the
	// change.
	choose_text_colors(bw);
}
#endif // VK_GAME == 2

// The briefing's sounds: the hum under a section without music, and the
// typing sound while characters are typed (game-2 missions).
constexpr int SOUND_BRIEFING_HUM = 94;
constexpr int SOUND_BRIEFING_PRINTING = 95;

int start_looping(int sound, fix volume)
{
	return digi_start_sound(static_cast<short>(Sounds[sound]), volume, 0x7fff, 1, -1, -1, nullptr);
}

// Marks the channel as -1, meaning none, so a second call does not stop a sound that has since
// taken the same channel.
void stop_channel(int &channel)
{
	if (channel >= 0)
		digi_stop_sound(channel);
	channel = -1;
}

void briefing_sounds(briefing_window &bw)
{
	// The loop starts once when typing begins and ends when chattering is cleared; the channel
	// check keeps a second copy from starting on the next draw.
	if (bw.chattering && bw.printing_channel < 0)
		bw.printing_channel = start_looping(SOUND_BRIEFING_PRINTING, F1_0);
	else if (!bw.chattering)
		stop_channel(bw.printing_channel);
}

// A section begins: the hum starts unless music plays.
bool briefing_next_screen(briefing_window &bw, bool first)
{
	if (!new_briefing_screen(bw, first))
		return false;
	// The channel check keeps one hum running across sections instead of adding another for each.
	if (Song_playing < 0 && bw.hum_channel < 0)
		bw.hum_channel = start_looping(SOUND_BRIEFING_HUM, F1_0 / 2);
	return true;
}

// The person picture of "$B", read when its name changes; an unreadable
// one shows nothing.
void briefing_update_guy(briefing_window &bw)
{
	if (!std::strcmp(bw.guy_loaded.data(), bw.guy_bitmap_name.data()))
		return;
	// Recorded before the read, so an unreadable file is reported once and not on every draw.
	bw.guy_loaded = bw.guy_bitmap_name;
	gr_free_bitmap_data(bw.guy_bitmap);
	bw.guy_bitmap_show = false;
	if (!bw.guy_bitmap_name[0])
		return;
	palette_array_t palette{};
	gr_init_bitmap_data(bw.guy_bitmap);
	const int r = iff_read_bitmap(bw.guy_bitmap_name.data(), bw.guy_bitmap, &palette);
	if (r != IFF_NO_ERROR)
	{
		con_printf(CON_URGENT, "Warning: briefing picture <%s> not loaded, IFF error: %s", bw.guy_bitmap_name.data(), iff_errormsg(r));
		gr_free_bitmap_data(bw.guy_bitmap);
		return;
	}
	// Without a transparent colour, 256 is passed, a value that no 8-bit pixel can have.
	gr_remap_bitmap_good(bw.guy_bitmap, palette, iff_has_transparency ? static_cast<unsigned>(iff_transparent_color) : 256, 254);
	bw.guy_bitmap_show = true;
}

void draw_guy(briefing_window &bw)
{
	if (!bw.guy_bitmap_show)
		return;
	const int h = bw.metrics.screen_h;
	// Both sides scale with the screen height, which keeps the picture's proportions on wide
	// screens: at a height of 800 it is drawn four times its size.
	ogl_ubitmapm_cs(scale_x(bw, 220), scale_y(bw, 55), bw.guy_bitmap.bm_w * h / 200, bw.guy_bitmap.bm_h * h / 200, bw.guy_bitmap, ogl_colors::white, F1_0);
}

// The animated picture's current frame from the game bitmaps; a frame the
// bitmaps lack is not drawn.
void draw_animation(briefing_window &bw)
{
	if (!bw.bitmap_name[0])
		return;
	const bitmap_index bi = piggy_find_bitmap(bw.bitmap_name.data());
	if (bi.index && bi.index < GameBitmaps.size())
	{
		grs_bitmap &bm = GameBitmaps[bi.index];
		// The bitmap's data may not be in memory yet and must be brought in before it is drawn.
		if (bm.get_flags() & BM_FLAG_PAGED_OUT)
			piggy_bitmap_page_in(bi);
		// The smaller of the two ratios keeps the square inside the screen: at 1280 by 1024 it is
		// 4, so a door is drawn 256 pixels wide.
		const float scale = std::min(static_cast<float>(bw.metrics.screen_w) / 320, static_cast<float>(bw.metrics.screen_h) / 200);
		const int area = static_cast<int>(static_cast<float>(bw.animating_bitmap_type == 0 ? 64 : 94) * scale);
		ogl_ubitmapm_cs(scale_x(bw, 220), scale_y(bw, 45), area, area, bm, ogl_colors::white, F1_0);
	}
	// This runs even when the frame was not found, so a gap in the frames does not stop the
	// animation.
	briefing_animate(bw);
}

// The robot of a game-1 mission's "$R": its model turns in a window
// beside the text.
void draw_robot(window *wind, briefing_window &bw)
{
	if (bw.robot_num < 0 || static_cast<unsigned>(bw.robot_num) >= N_robot_types)
	{
		bw.robot_canv.reset();
		return;
	}
	// The sub-canvas is made once and kept while a valid robot is shown; an invalid number
	// releases it above.
	if (!bw.robot_canv)
		bw.robot_canv = gr_create_sub_canvas(window_get_canvas(*wind), static_cast<uint16_t>(scale_x(bw, 138)), static_cast<uint16_t>(scale_y(bw, 55)), static_cast<uint16_t>(scale_x(bw, 166)), static_cast<uint16_t>(scale_y(bw, 138)));
	gr_set_current_canvas(*bw.robot_canv);
	draw_model_picture(Robot_info[static_cast<std::size_t>(bw.robot_num)].model_num, &bw.robot_angles);
	// The robot turns a little with each draw; the 16-bit angle wraps, which completes a turn
	// after about 437 draws.
	bw.robot_angles.h = static_cast<fixang>(bw.robot_angles.h + 150);
	gr_set_current_canvas(window_get_canvas(*wind));
}

void briefing_draw(window *wind, briefing_window &bw)
{
	timer_delay_bound(20);
	if (!bw.new_screen)
		// Bounded: a text can hold no more characters than its length.
		for (std::size_t n = bw.text.size() + 1; n-- && !briefing_process_char(bw);)
		{
		}
	briefing_sounds(bw);
	gr_set_current_canvas(window_get_canvas(*wind));
	if (bw.background_loaded)
		show_fullscr(bw.background);
	briefing_update_guy(bw);
	draw_guy(bw);
	draw_animation(bw);
	draw_robot(wind, bw);
#if VK_GAME == 2
	briefing_update_movie(bw);
	if (bw.pMovie)
		RotateRobot(bw.pMovie);
#endif // VK_GAME == 2
	gr_set_curfont(small_font());
	for (int i = 0; i < bw.streamcount; ++i)
	{
		const msgstream &m = bw.messagestream[static_cast<std::size_t>(i)];
		gr_set_fontcolor(bw.text_colors[m.color % 7], -1);
		const char s[2] = {m.ch, 0};
		gr_string(m.x + 1, m.y, s);
	}
	const bool waiting = bw.new_page || bw.new_screen;
	if (bw.flashing_cursor)
	{
		// The cursor is steady while text is being typed. While a key is awaited it changes every
		// quarter of a second, drawn in the erase colour when off.
		const bool lit = !waiting || (timer_query() / (F1_0 / 4)) % 2 == 0;
		gr_set_fontcolor(lit ? bw.text_colors[static_cast<std::size_t>(bw.color % 7)] : bw.erase_color, -1);
		gr_string(bw.text_x, bw.text_y, "_");
	}
	gr_set_default_canvas();
}

// A key or click once typing stopped: the next screen or page.
window_event_result briefing_advance(briefing_window &bw)
{
	// new_screen is looked at first: when the section is over, the next one replaces the page, and
	// having no next section closes the window.
	if (bw.new_screen)
		return briefing_next_screen(bw, false) ? window_event_result::handled : window_event_result::close;
	if (bw.new_page)
		init_new_page(bw);
	return window_event_result::handled;
}

window_event_result briefing_handler(window *wind, const d_event &event, void *data)
{
	// This is answered before data is turned into a briefing_window, so the window's state is not
	// used for this event.
	if (event.type == EVENT_WINDOW_CLOSED)
		return window_event_result::ignored;
	auto &bw = *static_cast<briefing_window *>(data);
	switch (event.type)
	{
	case EVENT_WINDOW_ACTIVATED:
	case EVENT_WINDOW_DEACTIVATED:
		key_flush();
		return window_event_result::ignored;
	case EVENT_MOUSE_BUTTON_DOWN:
		if (static_cast<const d_event_mousebutton &>(event).button != MBTN_LEFT)
			return window_event_result::ignored;
		if (bw.new_screen || bw.new_page)
			return briefing_advance(bw);
		// A click during typing removes the delay, so the next draw types on without waiting;
		// init_new_page or the next section restores it.
		bw.delay_count = 0;
		return window_event_result::handled;
	case EVENT_KEY_COMMAND:
	{
		const int key = event_key_get(event);
		if (key == KEY_ESC)
			return window_event_result::close;
#if VK_GAME == 1
		if (key == KEY_ALTED + KEY_J)
			return window_event_result::handled;
#endif // VK_GAME == 1
		const bool waiting = bw.new_screen || bw.new_page;
		if (key == KEY_ENTER || key == KEY_SPACEBAR)
			bw.delay_count = 0;
		// The default handler sees the key first, and a key it uses does not also turn the page.
		const window_event_result r = call_default_handler(event);
		if (r != window_event_result::ignored)
			return r;
		if (waiting)
			return briefing_advance(bw);
		return window_event_result::handled;
	}
	case EVENT_WINDOW_DRAW:
		briefing_draw(wind, bw);
		return window_event_result::handled;
	case EVENT_WINDOW_CLOSE:
		// Both sounds loop, so they would go on after the briefing if they were not stopped here.
		stop_channel(bw.printing_channel);
		stop_channel(bw.hum_channel);
#if VK_GAME == 2
		if (bw.pMovie)
			DeInitRobotMovie(bw.pMovie);
#endif // VK_GAME == 2
		gr_free_bitmap_data(bw.background);
		gr_free_bitmap_data(bw.guy_bitmap);
		bw.robot_canv.reset();
		return window_event_result::ignored;
	default:
		return window_event_result::ignored;
	}
}

// Reads the whole file into out and decodes it when the extension is ".txb". It fails on a name
// without a dot, a file that cannot be opened, a short read, or a length that is unknown or above
// 16 MiB.
bool read_briefing_text(const char *filename, std::vector<char> &out)
{
	const char *const dot = std::strrchr(filename, '.');
	if (!dot)
		return false;
	RAIIPHYSFS_File f = PHYSFSX_openReadBuffered(filename);
	if (!f)
		return false;
	const PHYSFS_sint64 length = PHYSFS_fileLength(f.get());
	if (length < 0 || length > (1 << 24))
		return false;
	out.resize(static_cast<std::size_t>(length));
	if (PHYSFS_readBytes(f.get(), out.data(), out.size()) != length)
		return false;
	if (!strcasecmp(dot, ".txb") && !out.empty())
		decode_text(out.data(), static_cast<int>(out.size()));
	return true;
}

bool vn1_mission_running()
{
	return game1_program || (Current_mission && Current_mission->vornask_version == Mission::vornask_version_type::vornask1);
}

// Tells the shareware data by the archive's exact length; an archive that cannot be opened counts
// as not shareware.
bool shareware_archive()
{
	RAIIPHYSFS_File f = PHYSFSX_openReadBuffered("vornask.hog");
	if (!f)
		return false;
	const PHYSFS_sint64 n = PHYSFS_fileLength(f.get());
	return n == 2339773 || n == 2365676;
}

// Shows one briefing and returns when its window is gone. An unreadable text is logged and
// skipped, so a mission without a briefing just carries on.
void run_briefing(const char *filename, int level_num)
{
	if (!filename || !*filename)
		return;
	std::vector<char> text;
	if (!read_briefing_text(filename, text))
	{
		con_printf(CON_VERBOSE, "No briefing text <%s>", filename);
		return;
	}
	auto bw = std::make_unique<briefing_window>();
	// Metrics and callbacks are filled in before briefing_init, which preserves them and clears
	// the rest.
	bw->metrics.screen_w = grd_curscreen ? grd_curscreen->get_screen_width() : 320;
	bw->metrics.screen_h = grd_curscreen ? grd_curscreen->get_screen_height() : 200;
	bw->metrics.hires = title_high_resolution();
	if (const grs_font *const font = small_font())
	{
		// The font height is first divided in whole steps of 5: at scale 1 a font 5 to 9 pixels
		// high gives lines of 8 pixels, and one 10 high gives 16.
		bw->metrics.line_height = static_cast<int>(1.6f * 5 * static_cast<float>(font->ft_h / 5) * FNTScaleY);
		bw->metrics.tab_unit = static_cast<int>(static_cast<float>(font->ft_w / 7) * FNTScaleX);
	}
	bw->metrics.char_width = small_char_width;
	bw->load_picture = briefing_load_picture;
	bw->now = briefing_now;
	const bool vn1 = vn1_mission_running();
	briefing_init(*bw, std::string_view(text.data(), text.size()), level_num, vn1);
	// This has to follow briefing_init, which would reset it, and come before the first screen,
	// which chooses its table by it.
	bw->vn1_shareware = vn1 && shareware_archive();
	choose_text_colors(*bw);
	if (!grd_curscreen)
		return;
	grs_canvas &screen = grd_curscreen->sc_canvas;
	window *const wind = window_create(&screen, 0, 0, screen.cv_bitmap.bm_w, screen.cv_bitmap.bm_h, briefing_handler, bw.get());
	if (!wind)
		return;
	bool silent = false;
#if VK_GAME == 2
	// Built-in missions other than the three known editions play no music.
	if (!vn1 && Current_mission)
	{
		// A size of 0 means the mission is not a built-in one, and its briefing keeps its music.
		const int32_t size = Current_mission->builtin_hogsize;
		silent = size && size != 2292566 && size != 4292746 && size != 6132957;
	}
#endif // VK_GAME == 2
	// A briefing or ending song that already plays is left to go on, which lets
	// do_end_briefing_screens choose the song before it calls here.
	if (silent)
		songs_stop_all();
	else if (Song_playing != SONG_BRIEFING && Song_playing != SONG_ENDGAME)
		songs_play_song(SONG_BRIEFING, 1);
#if VK_GAME == 2
	set_screen_mode(SCREEN_KIND_MOVIE);
#else
	set_screen_mode(SCREEN_KIND_MENU);
#endif // VK_GAME == 2
	// If the text has no section for the level, the window closes again and the loop below ends.
	if (!briefing_next_screen(*bw, true))
		window_close(wind);
	// Events are pumped here until the window is gone, because its handler works on bw, which is
	// freed when this function returns.
	while (window_exists(wind))
		event_process();
}

} // namespace

void do_briefing_screens(const char *filename, int level_num)
{
	run_briefing(filename, level_num);
}

void do_end_briefing_screens(const char *filename)
{
	if (!filename || !*filename)
		return;
	if (vn1_mission_running())
	{
		const bool endbrm = !strcasecmp(filename, "endbrm.txb");
		const bool ending = !strcasecmp(filename, "ending.txb");
		songs_play_song(ending ? SONG_BRIEFING : SONG_ENDGAME, 1);
		// 127 and 126 are level numbers in the game-1 tables: 127 leads to one ending screen, 126
		// to three in the full table.
		run_briefing(filename, endbrm || ending ? 127 : 126);
		if (game1_program && (endbrm || ending))
			show_order_form();
		return;
	}
	if (Current_mission && Current_mission->builtin_hogsize)
	{
		const bool oem = !strcasecmp(filename, "end2oem.txb");
		const bool ending2 = !strcasecmp(filename, "ending2.txb");
		if (oem || ending2)
		{
			songs_play_song(oem ? SONG_TITLE : SONG_ENDGAME, 1);
			// For a game-2 mission the level number is the section number, so these two texts
			// start at "$S1".
			run_briefing(filename, 1);
			show_order_form();
		}
		else
			run_briefing(filename, Current_level_num);
		return;
	}
	songs_play_song(SONG_ENDGAME, 1);
	// The ending of another mission is the section after its last level: with 24 levels it is
	// "$S25".
	run_briefing(filename, Current_mission ? Current_mission->last_level + 1 : 1);
}

} // namespace vks
