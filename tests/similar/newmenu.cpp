// The menu toolkit on a memory screen of 320 x 200 with 8 x 8 block fonts,
// which make every layout unit one pixel: menus and list boxes driven with
// key and mouse events, their current item, values, view and results, and
// what they draw.
#include "fake-clock.h"
#include "gen-font.h"
#include "gen-palette.h"
#include "gen-pcx.h"
#include "gr-font.h"
#include "gr.h"
#include "key.h"
#include "menu.h"
#include "mouse.h"
#include "newmenu.h"
#include "palette.h"
#include "physfs-fixture.h"
#if VK_GAME == 1
#include "piggysnd.h"
#endif // VK_GAME == 1
#include "input-at-wait.h"
#include "sdl-display.h"
#include "text.h"
#include "window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace vks;

namespace
{

// Also the row stride of the pixel buffer: the tests find pixel (x, y) at y * SCREEN_W + x, so
// both sizes have to match those given to gr_init_canvas.
constexpr uint16_t SCREEN_W = 320, SCREEN_H = 200;
// Fills the screen before a menu is drawn. A pixel that still holds it was not touched, which is
// how the tests find the edges of what was drawn.
constexpr uint8_t BACKGROUND = 0xaa;

// An 8 x 8 font for the characters 32 to 136 whose every glyph but the
// space is the same pattern: lit_rows rows of `row`.
grs_font_ptr block_font(const std::string &row, unsigned lit_rows)
{
	vkgen::font_spec s;
	s.w = 8;
	s.h = 8;
	s.baseline = 6;
	s.minchar = 32;
	s.maxchar = 136;
	// The glyph rows follow one another in character order, eight strings to a character from the
	// top down. 105 characters make 840 strings, so a change to the range or the height has to
	// reach this loop too.
	std::vector<std::string> rows;
	for (unsigned c = s.minchar; c <= s.maxchar; ++c)
		for (unsigned r = 0; r < 8; ++r)
			rows.push_back(c != ' ' && r < lit_rows ? row : "........");
	s.glyph_data = vkgen::font_mono_glyph(rows);
	return gr_internal_init_font("block.fnt", vkgen::font_file(s));
}

// One band of text rows: where it starts, how many rows, and how many lit
// pixels each has.
struct band
{
	int top;
	int rows;
	int lit;
	// Compares the start, the number of rows and the lit pixels, so a text that is one row off or
	// in the wrong font makes a whole list of bands unequal.
	friend bool operator==(const band &, const band &) = default;
};

// Found by GoogleTest when a comparison fails, so the message reads like "8 rows of 16 from row
// 97" and not as raw bytes.
std::ostream &operator<<(std::ostream &os, const band &b)
{
	return os << b.rows << " rows of " << b.lit << " from row " << b.top;
}

// The screen, the palette and the five fonts: the big font draws the left
// half of each cell, the normal font the whole cell, the current-item font
// its top half, the subtitle font its right half; the small font is blank.
class MenuScreen : public testing::Test
{
      protected:
	int white = 0;
	// The palette indices that count as text. They are looked up from the loaded palette, because
	// drawing goes through the palette and the nearest entry to a wanted colour may have any
	// number.
	std::vector<int> text_colours;
	// Keeps the pointer that Text_string[67] had, so that TearDown can put it back for the tests
	// that run later in the same process.
	const char *m_empty_slot = nullptr;
	// The palette comes first, since the colour searches depend on it; the canvas has to have its
	// pixels before it can be made current and cleared. The shared state that a previous test may
	// have left, such as the mouse position and the noted events, is reset here as well.
	void SetUp() override
	{
		gr_read_palette_bytes(vkgen::sample_palette_file(), true);
		white = gr_find_closest_color(63, 63, 63);
		text_colours = {white, gr_find_closest_color(62, 62, 62), gr_find_closest_color(42, 42, 42)};
		grd_curscreen = std::make_unique<grs_screen>();
		auto *const pixels = static_cast<uint8_t *>(std::calloc(1, gr_bitmap_block_size(SCREEN_W, SCREEN_H)));
		gr_init_canvas(grd_curscreen->sc_canvas, pixels, bm_mode::linear, SCREEN_W, SCREEN_H);
		gr_set_current_canvas(grd_curscreen->sc_canvas);
		gr_clear_canvas(BACKGROUND);
		// The patterns make the font readable from the count of lit pixels. Two characters give 8
		// rows of 16 in the normal font, 4 rows of 16 in the current-item font, and 8 rows of 8 in
		// the big or the subtitle font.
		Gamefonts[0] = block_font("####....", 8);
		Gamefonts[1] = block_font("########", 8);
		Gamefonts[2] = block_font("########", 4);
		Gamefonts[3] = block_font("....####", 8);
		Gamefonts[4] = block_font("........", 0);
		m_empty_slot = Text_string[67];
		// A known text for the empty slot. The test of the input on demand fills its slot with the
		// same words in small letters and expects them to be taken for an empty slot.
		Text_string[67] = "- EMPTY -";
		Newmenu_allowed_chars = nullptr;
		Mouse.x = Mouse.y = 0;
		events.clear();
#if VK_GAME == 1
		// A Macintosh sound file read by an earlier test would put the
		// titles in the normal font.
		MacPig = 0;
#endif // VK_GAME == 1
	}
	void TearDown() override
	{
		// Windows go first, while the fonts and the canvas they may use still exist. The loop
		// relies on window_close taking the front window away; a window that refused to close
		// would keep it running.
		while (window *const w = window_get_front())
			window_close(w);
		newmenu_free_background();
		for (auto &f : Gamefonts)
			f.reset();
		// The key table sets this state directly and no key event releases it, so without the
		// reset a later keypad test would see Num Lock held.
		keyd_pressed.pressed[KEY_NUMLOCK] = 0;
		Newmenu_allowed_chars = nullptr;
		Text_string[67] = m_empty_slot;
		// The current canvas points into the screen, so it is cleared before the screen is
		// destroyed and does not dangle.
		grd_curcanv = nullptr;
		grd_curscreen.reset();
	}
	const uint8_t *screen() const { return grd_curscreen->sc_canvas.cv_bitmap.bm_data; }
	// There is no range check: x and y have to lie on the screen. A negative x would read the end
	// of the row above and not fail.
	uint8_t pixel(int x, int y) const { return screen()[y * SCREEN_W + x]; }
	bool is_text(uint8_t c) const { return std::find(text_colours.begin(), text_colours.end(), c) != text_colours.end(); }
	// The rows with text on them, from the top, as bands of equal rows.
	std::vector<band> text_bands() const
	{
		// Scans each row for text pixels. A row without any ends the band, and a row with another
		// count starts a new one even without a gap. Counts of 0, 4, 4, 0, 16 from row 0 give the
		// bands {1, 2, 4} and {4, 1, 16}.
		std::vector<band> bands;
		bool in_band = false;
		for (int y = 0; y < SCREEN_H; ++y)
		{
			int lit = 0;
			for (int x = 0; x < SCREEN_W; ++x)
				lit += is_text(pixel(x, y));
			if (!lit)
			{
				in_band = false;
				continue;
			}
			if (in_band && bands.back().lit == lit)
				++bands.back().rows;
			else
				bands.push_back({y, 1, lit});
			// Needed besides the count: two lines of text with equal counts and a blank row
			// between them have to stay two bands.
			in_band = true;
		}
		return bands;
	}

	// What the callbacks saw: the event and its item.
	struct seen
	{
		event_type type;
		int citem;
	};
	// Static because the callbacks are plain functions that get a null user pointer here and have
	// no other way to the fixture. SetUp empties it, so each test counts from zero.
	static inline std::vector<seen> events;
	unsigned count(event_type t) const
	{
		return static_cast<unsigned>(std::count_if(events.begin(), events.end(), [t](const seen &s)
		                                           { return s.type == t; }));
	}
	// A menu callback that notes the toolkit's events and leaves every
	// event to the menu.
	static int note(newmenu *, const d_event &event, void *)
	{
		// The type is checked before each cast, since the item number exists only in these two
		// kinds of event. The item is copied out at once, because the event belongs to the sender.
		if (event.type == EVENT_NEWMENU_CHANGED)
			events.push_back({event.type, static_cast<const d_change_event &>(event).citem});
		else if (event.type == EVENT_NEWMENU_SELECTED)
			events.push_back({event.type, static_cast<const d_select_event &>(event).citem});
		return 0;
	}
	// Sends one key to the window as if typed. `typed` is the character that goes with the key,
	// and 255 stands for none. The window may be closed by the event, so w is not used afterwards
	// and the caller gets the window's answer.
	static window_event_result key(window *w, int k, int typed = 255)
	{
		if (typed != 255)
		{
			// The character has to be in the buffer before the event is sent, because the handler
			// fetches it while it handles the key. The zeroes behind it end the typed text after
			// one character.
			unicode_frame_buffer.fill(0);
			unicode_frame_buffer[0] = static_cast<unsigned char>(typed);
		}
		const window_event_result r = window_send_event(*w, d_event_keycommand{EVENT_KEY_COMMAND, k});
		// Whatever the handler did not fetch is thrown away, from the frame buffer and from the
		// queue that key_ascii reads until it answers 255. Otherwise a character ignored by one
		// key would turn up as input for the next.
		unicode_frame_buffer.fill(0);
		while (key_ascii() != 255)
		{
		}
		return r;
	}
	static window_event_result click(window *w, unsigned button, bool down)
	{
		// Carries no position: the toolkit takes it from Mouse, so a test sets that first. Press
		// and release are separate events, because a press moves to an item and the release
		// chooses it.
		return window_send_event(*w, d_event_mousebutton{down ? EVENT_MOUSE_BUTTON_DOWN : EVENT_MOUSE_BUTTON_UP, button});
	}
	// Points the mouse at a pixel of a visible item.
	static void point_at(const newmenu &m, unsigned i, int dx = 1)
	{
		// Item positions are relative to the menu's corner, so both are added. The one pixel more
		// in each direction puts the mouse inside the item and not on its border.
		const newmenu_item &item = m.items[i];
		Mouse.x = m.x + item.x + dx;
		Mouse.y = m.y + item.y + 1;
	}
};

// A menu of every kind, with static texts among the choices.
class MenuKeys : public MenuScreen
{
      protected:
	// A member and not a local of open, because the menu works on this array in place: the tests
	// read the new values back from it after sending keys.
	std::array<newmenu_item, 9> items{};
	// Starts at a number that no test here expects as a result, so a menu that closed without
	// storing one is noticed.
	int result = -99;
	// Items 0 and 3 are static texts, so the choices are 1, 2 and 4 to 8. The key table rests on
	// these indices, on the first letters of the texts and on the starting values: check 0, number
	// 5 of 0 to 20, slider 3 of 0 to 9.
	newmenu *open(int citem, newmenu_subfunction f = note)
	{
		nm_set_item_text(items[0], "TITLE");
		nm_set_item_menu(items[1], "ALPHA");
		nm_set_item_menu(items[2], "BETA");
		nm_set_item_text(items[3], "NOTE");
		nm_set_item_menu(items[4], "GAMMA");
		nm_set_item_checkbox(items[5], "CHECK", 0);
		nm_set_item_number(items[6], "NUMBER", 5, 0, 20);
		nm_set_item_slider(items[7], "SLIDER", 3, 0, 9);
		nm_set_item_menu(items[8], "DELTA");
		newmenu *const m = newmenu_do4("MENU", nullptr, items.size(), items.data(), f, nullptr, citem, nullptr, 0, 0);
		// newmenu_do4 returns with the menu still open, so the result cannot be its return value.
		// The menu stores it through this pointer when it closes.
		if (m)
			m->rval = &result;
		return m;
	}
};

struct keypress
{
	int key;
	// Keys without a character, such as the arrows, leave this at 255, which key() takes as
	// nothing typed.
	int typed = 255;
};

// One row of the key table: the starting item and the keys, then the state expected afterwards.
// The check, number and slider values are given for each row, so a key that changes the wrong item
// fails too.
struct key_case
{
	const char *what;
	int start;
	std::vector<keypress> keys;
	bool numlock;
	int citem;
	int check, number, slider;
	unsigned changes;
};

std::ostream &operator<<(std::ostream &os, const key_case &c)
{
	return os << c.what << ", from item " << c.start;
}

class MenuKeyTable : public MenuKeys, public testing::WithParamInterface<key_case>
{
};

// One fresh menu for each row. The keys go in one after the other and the state is looked at once
// at the end, so a row with several keys tests their sum and not the steps between.
TEST_P(MenuKeyTable, MovesAndChanges)
{
	const key_case &c = GetParam();
	newmenu *const m = open(c.start);
	ASSERT_NE(m, nullptr);
	keyd_pressed.pressed[KEY_NUMLOCK] = c.numlock;
	for (const keypress &k : c.keys)
		key(m->wind, k.key, k.typed);
	ASSERT_TRUE(window_exists(m->wind));
	EXPECT_EQ(m->citem, c.citem);
	EXPECT_EQ(items[5].value, c.check);
	EXPECT_EQ(items[6].value, c.number);
	EXPECT_EQ(items[7].value, c.slider);
	EXPECT_EQ(count(EVENT_NEWMENU_CHANGED), c.changes);
	// A change has to name the item that is current at the end. This holds because the rows that
	// change a value do not move to another item.
	for (const seen &s : events)
		EXPECT_EQ(s.citem, c.citem);
}

// Moves skip items 0 and 3: down from 2 lands on 4, and N from item 1 passes "NOTE" and lands on
// "NUMBER" at 6. Backspace takes ten from the number, and 5 - 10 is clamped to 0 as one change;
// space gives 5 + 10 = 15. Seven steps to the right take the slider from 3 to 9 with six changes,
// because the seventh finds it at its end and sends nothing.
const key_case key_cases[] = {
    {"down", 1, {{KEY_DOWN}}, false, 2, 0, 5, 3, 0},
    {"down past a static text", 2, {{KEY_DOWN}}, false, 4, 0, 5, 3, 0},
    {"down on the last choice wraps to the first", 8, {{KEY_DOWN}}, false, 1, 0, 5, 3, 0},
    {"up on the first choice wraps to the last", 1, {{KEY_UP}}, false, 8, 0, 5, 3, 0},
    {"tab", 1, {{KEY_TAB}}, false, 2, 0, 5, 3, 0},
    {"shift tab", 4, {{KEY_SHIFTED + KEY_TAB}}, false, 2, 0, 5, 3, 0},
    {"page down stops at the last", 1, {{KEY_PAGEDOWN}}, false, 8, 0, 5, 3, 0},
    {"page up stops at the first", 8, {{KEY_PAGEUP}}, false, 1, 0, 5, 3, 0},
    {"end", 2, {{KEY_END}}, false, 8, 0, 5, 3, 0},
    {"home", 8, {{KEY_HOME}}, false, 1, 0, 5, 3, 0},
    {"keypad 2 without Num Lock", 1, {{KEY_PAD2}}, false, 2, 0, 5, 3, 0},
    {"keypad 8 with Num Lock does not move", 2, {{KEY_PAD8}}, true, 2, 0, 5, 3, 0},
    {"keypad 6 with Num Lock leaves a number alone", 6, {{KEY_PAD6}}, true, 6, 0, 5, 3, 0},
    {"a letter jumps to the next item starting with it", 1, {{KEY_G, 'g'}}, false, 4, 0, 5, 3, 0},
    {"a letter jump passes static texts", 1, {{KEY_N, 'n'}}, false, 6, 0, 5, 3, 0},
    {"a letter jump ignores case", 1, {{KEY_D, 'D'}}, false, 8, 0, 5, 3, 0},
    {"a letter only the current item starts with", 2, {{KEY_B, 'b'}}, false, 2, 0, 5, 3, 0},
    {"space toggles a check box", 5, {{KEY_SPACEBAR, ' '}}, false, 5, 1, 5, 3, 1},
    {"space twice", 5, {{KEY_SPACEBAR, ' '}, {KEY_SPACEBAR, ' '}}, false, 5, 0, 5, 3, 2},
    {"left lowers a number", 6, {{KEY_LEFT}}, false, 6, 0, 4, 3, 1},
    {"right raises a number", 6, {{KEY_RIGHT}}, false, 6, 0, 6, 3, 1},
    {"backspace lowers a number by ten, clamped", 6, {{KEY_BACKSP}}, false, 6, 0, 0, 3, 1},
    {"space raises a number by ten", 6, {{KEY_SPACEBAR, ' '}}, false, 6, 0, 15, 3, 1},
    {"right moves a slider", 7, {{KEY_RIGHT}}, false, 7, 0, 5, 4, 1},
    {"a slider stops at its end", 7, {{KEY_RIGHT}, {KEY_RIGHT}, {KEY_RIGHT}, {KEY_RIGHT}, {KEY_RIGHT}, {KEY_RIGHT}, {KEY_RIGHT}}, false, 7, 0, 5, 9, 6},
};

INSTANTIATE_TEST_SUITE_P(Keys, MenuKeyTable, testing::ValuesIn(key_cases));

TEST_F(MenuKeys, EnterChoosesTheCurrentItemAndEscapeLeaves)
{
	newmenu *m = open(2);
	// Kept apart from the menu, so that window_exists can be asked after the key has closed it
	// without going through m.
	window *w = m->wind;
	EXPECT_EQ(key(w, KEY_ENTER), window_event_result::close);
	EXPECT_FALSE(window_exists(w));
	EXPECT_EQ(result, 2);
	ASSERT_EQ(count(EVENT_NEWMENU_SELECTED), 1u);
	EXPECT_EQ(events[0].citem, 2);

	m = open(4);
	w = m->wind;
	// result still holds the 2 of the choice above. After Escape it has to be -1 and not the
	// current item, 4, so that a caller can tell leaving from choosing.
	result = -1;
	EXPECT_EQ(key(w, KEY_ESC), window_event_result::close);
	EXPECT_FALSE(window_exists(w));
	EXPECT_EQ(result, -1);
}

TEST_F(MenuKeys, TheLayoutSkipsStaticTextsForTheCurrentItemAndNormalisesRadioGroups)
{
	newmenu *const m = open(0);
	EXPECT_EQ(m->citem, 1) << "a static text is never current";
	EXPECT_EQ(m->all_text, 0);
	EXPECT_EQ(m->dblclick_flag, 1);

	// Two groups: buttons 0 to 2 in group 0 with two of them set, and buttons 3 and 4 in group 1
	// with none set. Opening the menu has to leave one set button in each, which gives 1, 0, 0 and
	// 1, 0.
	std::array<newmenu_item, 5> radios{};
	nm_set_item_radio(radios[0], "R0", 1, 0);
	nm_set_item_radio(radios[1], "R1", 1, 0);
	nm_set_item_radio(radios[2], "R2", 0, 0);
	nm_set_item_radio(radios[3], "R3", 0, 1);
	nm_set_item_radio(radios[4], "R4", 0, 1);
	newmenu *const r = newmenu_do4(nullptr, nullptr, radios.size(), radios.data(), note, nullptr, 2, nullptr, 0, 0);
	EXPECT_EQ(radios[0].value, 1) << "the first set button of a group stays set";
	EXPECT_EQ(radios[1].value, 0);
	EXPECT_EQ(radios[3].value, 1) << "a group without a set button gets its first set";
	// Button 2 is current, so space sets it and clears button 0 of the same group. Two values
	// change but one event is sent, for the button that was set.
	key(r->wind, KEY_SPACEBAR, ' ');
	EXPECT_EQ(radios[2].value, 1);
	EXPECT_EQ(radios[0].value, 0);
	EXPECT_EQ(count(EVENT_NEWMENU_CHANGED), 1u);
	key(r->wind, KEY_SPACEBAR, ' ');
	EXPECT_EQ(count(EVENT_NEWMENU_CHANGED), 1u) << "setting a set button changes nothing";
	// Clicking the set button of the other group sends no change either.
	point_at(*r, 3);
	click(r->wind, MBTN_LEFT, true);
	EXPECT_EQ(r->citem, 3);
	EXPECT_EQ(count(EVENT_NEWMENU_CHANGED), 1u);
	// The other button of group 1: setting it clears button 3 and sends the second event. Group 0
	// is left as it was, since a click acts on its own group.
	point_at(*r, 4);
	click(r->wind, MBTN_LEFT, true);
	EXPECT_EQ(radios[4].value, 1);
	EXPECT_EQ(radios[3].value, 0);
	EXPECT_EQ(count(EVENT_NEWMENU_CHANGED), 2u);
}

// The callback's answers: negative below -1 closes with that result, other
// non-zero answers take the event from the menu.
int close_on_a(newmenu *, const d_event &event, void *)
{
	// Tried before the menu acts on a key: A closes the menu with -3, and Escape is kept from it
	// by the 1.
	if (event.type == EVENT_KEY_COMMAND && event_key_get(event) == KEY_A)
		return -3;
	if (event.type == EVENT_KEY_COMMAND && event_key_get(event) == KEY_ESC)
		return 1;
	// Gives 1 for item 1, which keeps the menu open, and 0 for any other item, which lets the
	// choice go through.
	if (event.type == EVENT_NEWMENU_SELECTED)
		return static_cast<const d_select_event &>(event).citem == 1;
	return 0;
}

TEST_F(MenuKeys, TheCallbackSeesEventsFirst)
{
	newmenu *const m = open(1, close_on_a);
	window *const w = m->wind;
	EXPECT_EQ(key(w, KEY_ESC), window_event_result::handled);
	EXPECT_TRUE(window_exists(w)) << "the callback kept Escape";
	// Enter is not caught as a key, so it reaches the menu. The menu then asks the callback with a
	// selected event for item 1, and the answer 1 stops the close.
	EXPECT_EQ(key(w, KEY_ENTER), window_event_result::handled);
	EXPECT_TRUE(window_exists(w)) << "the callback kept the menu on choosing item 1";
	key(w, KEY_DOWN);
	EXPECT_EQ(key(w, KEY_A, 'a'), window_event_result::close);
	EXPECT_FALSE(window_exists(w));
	EXPECT_EQ(result, -3);
}

TEST_F(MenuKeys, AWrongKindOfItemFieldThrows)
{
	// An item holds the fields of one kind at a time. Its accessors check the kind and throw on
	// the wrong one; setting the item up again as a number makes number() valid while radio()
	// still throws.
	newmenu_item item{};
	nm_set_item_menu(item, "X");
	try
	{
		item.slider();
		FAIL() << "no throw";
	}
	catch (const std::runtime_error &e)
	{
		EXPECT_STREQ(e.what(), "invalid type access");
	}
	nm_set_item_number(item, "N", 1, 0, 2);
	EXPECT_EQ(item.number().max_value, 2);
	EXPECT_THROW(item.radio(), std::runtime_error);
}

TEST_F(MenuKeys, AMenuWithoutItemsIsNoMenu)
{
	// The item pointer is good and the count is zero, so it is the count that is refused.
	// newmenu_do4 answers with null, newmenu_do2 with -1 like a menu that was left, and no window
	// stays behind.
	EXPECT_EQ(newmenu_do4("T", nullptr, 0, items.data(), nullptr, nullptr, 0, nullptr, 0, 0), nullptr);
	EXPECT_EQ(newmenu_do2("T", nullptr, 0, items.data()), -1);
	EXPECT_EQ(window_get_front(), nullptr);
}

TEST_F(MenuKeys, TheMouseChoosesAndRightButtonLeaves)
{
	newmenu *m = open(1);
	window *w = m->wind;
	point_at(*m, 4);
	EXPECT_EQ(click(w, MBTN_LEFT, true), window_event_result::handled);
	EXPECT_EQ(m->citem, 4);
	EXPECT_EQ(m->mouse_state, 1);
	// The wheel arrives as button presses and moves the current item by one, wherever the mouse
	// points: from 4 to 5 and back.
	click(w, MBTN_Z_DOWN, true);
	EXPECT_EQ(m->citem, 5) << "wheel down";
	click(w, MBTN_Z_UP, true);
	EXPECT_EQ(m->citem, 4) << "wheel up";
	point_at(*m, 3);
	click(w, MBTN_LEFT, true);
	EXPECT_EQ(m->citem, 4) << "a static text is refused";
	EXPECT_EQ(m->mouse_state, 0);
	// The refused press set mouse_state to 0 and left item 4 current. The release over item 4
	// still chooses it and closes the menu.
	point_at(*m, 4);
	EXPECT_EQ(click(w, MBTN_LEFT, false), window_event_result::close);
	EXPECT_FALSE(window_exists(w));
	EXPECT_EQ(result, 4);

	m = open(1);
	w = m->wind;
	result = -1;
	EXPECT_EQ(click(w, MBTN_RIGHT, true), window_event_result::close);
	EXPECT_FALSE(window_exists(w));
	EXPECT_EQ(result, -1);
}

TEST_F(MenuKeys, AClickOnASliderSetsItsValue)
{
	newmenu *const m = open(7);
	// Values 0 to 9 need ten cells, and with the two ends the bar is 12 characters of 8 pixels, 96
	// in all. The positions are worked out from the item's right edge, so they follow the layout
	// if the menu's width changes.
	const newmenu_item &s = items[7];
	// The bar: its ends and ten cells of 8 pixels, ending at the right edge.
	const int right = s.x + s.w, left = right - 12 * 8;
	const auto press_at = [&](int x)
	{
		Mouse.x = m->x + x;
		Mouse.y = m->y + s.y + 1;
		// Press and release together. The menu stays open after the release, since a slider is not
		// a choice, so the same menu serves all the presses below.
		click(m->wind, MBTN_LEFT, true);
		click(m->wind, MBTN_LEFT, false);
		return s.value;
	};
	// Eight pixels for the left end, 5 * 8 for the cells before the sixth, and one more to be
	// inside it: value 5. The slider starts at 3, so 5, 0 and 9 are three changes and the press on
	// the text is none.
	EXPECT_EQ(press_at(left + 8 + 5 * 8 + 1), 5);
	EXPECT_EQ(press_at(left + 1), 0) << "the left end";
	EXPECT_EQ(press_at(left + 8 + 9 * 8 + 1), 9);
	EXPECT_EQ(press_at(s.x + 1), 9) << "the slider's text changes nothing";
	EXPECT_EQ(count(EVENT_NEWMENU_CHANGED), 3u);
}

// Menus longer than the most shown at once scroll.
struct scroll_case
{
	// How many items the menu gets, whether it is tiny, whether it is expected to scroll, and how
	// many items it shows at once.
	unsigned nitems;
	int tiny;
	int scrolls;
	int shown;
};

std::ostream &operator<<(std::ostream &os, const scroll_case &c)
{
	return os << c.nitems << " items" << (c.tiny ? ", tiny" : "");
}

class MenuScroll : public MenuScreen, public testing::WithParamInterface<scroll_case>
{
};

TEST_P(MenuScroll, ScrollsWhenNotEveryItemFits)
{
	const scroll_case &c = GetParam();
	std::vector<newmenu_item> items(c.nitems);
	for (auto &i : items)
		nm_set_item_menu(i, "ITEM");
	newmenu *const m = newmenu_do4(nullptr, nullptr, c.nitems, items.data(), nullptr, nullptr, 0, nullptr, c.tiny, 0);
	EXPECT_EQ(m->is_scroll_box, c.scrolls);
	EXPECT_EQ(m->max_displayable, c.shown);
	EXPECT_EQ(m->max_on_menu, c.shown);
}

// Each size stands just below and just above the limit: 14 items fit in a normal menu and 15 do
// not, and a tiny menu takes 21. Above the limit the number shown stays at the limit.
const scroll_case scroll_cases[] = {
    {14, 0, 0, 14},
    {15, 0, 1, 14},
    {21, 1, 0, 21},
    {22, 1, 1, 21},
};

INSTANTIATE_TEST_SUITE_P(Sizes, MenuScroll, testing::ValuesIn(scroll_cases));

TEST_F(MenuScreen, TheViewFollowsTheCurrentItemInAScrollBox)
{
	std::vector<newmenu_item> items(20);
	for (auto &i : items)
		nm_set_item_menu(i, "ITEM");
	// Fourteen of the twenty items are shown. With offset 2 these are items 2 to 15, so item 12
	// has three more below it.
	newmenu *m = newmenu_do4(nullptr, nullptr, 20, items.data(), nullptr, nullptr, 12, nullptr, 0, 0);
	EXPECT_EQ(m->scroll_offset, 2) << "the layout shows a current item far down";
	window_close(m->wind);
	m = newmenu_do4(nullptr, nullptr, 20, items.data(), nullptr, nullptr, 0, nullptr, 0, 0);
	// The view moves before the current item reaches its last row: at item 10 it shows 1 to 14.
	// The largest offset is 20 - 14 = 6, which End gives, and so does wrapping up from the first
	// item.
	for (int i = 0; i < 10; ++i)
		key(m->wind, KEY_DOWN);
	EXPECT_EQ(m->citem, 10);
	EXPECT_EQ(m->scroll_offset, 1);
	key(m->wind, KEY_END);
	EXPECT_EQ(m->citem, 19);
	EXPECT_EQ(m->scroll_offset, 6);
	key(m->wind, KEY_DOWN);
	EXPECT_EQ(m->citem, 0);
	EXPECT_EQ(m->scroll_offset, 0);
	key(m->wind, KEY_UP);
	EXPECT_EQ(m->citem, 19);
	EXPECT_EQ(m->scroll_offset, 6);
	key(m->wind, KEY_HOME);
	EXPECT_EQ(m->citem, 0);
	EXPECT_EQ(m->scroll_offset, 0);
}

TEST_F(MenuScreen, AMenuOfTextsOnlyScrollsItsViewAndClosesOnEnter)
{
	std::vector<newmenu_item> items(20);
	for (auto &i : items)
		nm_set_item_text(i, "LINE");
	newmenu *const m = newmenu_do4("INFO", nullptr, 20, items.data(), note, nullptr, 0, nullptr, 0, 0);
	int result = -99;
	m->rval = &result;
	// With no choice to move to, the current item stays at 0 and the arrows move the view instead.
	// Enter still sends a selected event and returns that 0.
	EXPECT_EQ(m->all_text, 1);
	EXPECT_EQ(m->citem, 0);
	key(m->wind, KEY_DOWN);
	key(m->wind, KEY_DOWN);
	EXPECT_EQ(m->scroll_offset, 2);
	EXPECT_EQ(m->citem, 0);
	key(m->wind, KEY_UP);
	EXPECT_EQ(m->scroll_offset, 1);
	window *const w = m->wind;
	key(w, KEY_ENTER);
	EXPECT_FALSE(window_exists(w));
	EXPECT_EQ(result, 0);
	EXPECT_EQ(count(EVENT_NEWMENU_SELECTED), 1u);
}

// Typing into a text field.
struct input_case
{
	// The starting text, the greatest length, the characters allowed (null for no limit), what is
	// typed, and what the text and the number of changes should be at the end.
	const char *what;
	const char *initial;
	int text_len;
	const char *allowed;
	std::string typed; // '\b' for backspace
	const char *text;
	unsigned changes;
};

std::ostream &operator<<(std::ostream &os, const input_case &c)
{
	return os << c.what;
}

class MenuInput : public MenuScreen, public testing::WithParamInterface<input_case>
{
};

TEST_P(MenuInput, Typing)
{
	const input_case &c = GetParam();
	// The menu edits this buffer in place, so it has to outlive the keys and hold text_len
	// characters and the ending zero. 32 bytes leave room for the longest row of the table.
	char text[32] = {};
	std::strcpy(text, c.initial);
	std::array<newmenu_item, 2> items{};
	nm_set_item_input(items[0], c.text_len, text);
	nm_set_item_menu(items[1], "OK");
	newmenu *const m = newmenu_do4(nullptr, nullptr, 2, items.data(), note, nullptr, 0, nullptr, 0, 0);
	EXPECT_EQ(items[0].value, -1);
	// Set after the menu is open, which is enough because the list is looked at when a character
	// is typed. TearDown clears it for the next test.
	Newmenu_allowed_chars = c.allowed;
	for (const char ch : c.typed)
		if (ch == '\b')
			key(m->wind, KEY_BACKSP);
		else
			key(m->wind, KEY_A, static_cast<unsigned char>(ch));
	EXPECT_STREQ(text, c.text);
	EXPECT_EQ(count(EVENT_NEWMENU_CHANGED), c.changes);
}

// A change is counted for each key that altered the text. "abcd" into three places gives three
// changes, "a!b" gives two because the mark is dropped, and a backspace counts like a character.
const input_case input_cases[] = {
    {"the first character replaces the text", "PILOT", 8, nullptr, "x", "x", 1},
    {"then characters are appended", "PILOT", 8, nullptr, "xyz", "xyz", 3},
    {"backspace first deletes the old text's last character", "PILOT", 8, nullptr, "\b", "PILO", 1},
    {"backspace then typing appends", "PILOT", 8, nullptr, "\bS", "PILOS", 2},
    {"no more than the text length", "", 3, nullptr, "abcd", "abc", 3},
    {"a space in a name becomes an underscore", "", 8, NM_NAME_ALLOWED_CHARS, "a b", "a_b", 3},
    {"a character not allowed is dropped", "", 8, NM_NAME_ALLOWED_CHARS, "a!b", "ab", 2},
};

INSTANTIATE_TEST_SUITE_P(Text, MenuInput, testing::ValuesIn(input_cases));

TEST_F(MenuScreen, AnInputOnDemandEditsWhenChosenAndEscapeUndoes)
{
	// 21 bytes for the 20 characters allowed and the ending zero. The menu writes the edited text
	// and the undone one back here.
	char slot[21] = "- empty -";
	char other[21] = "SAVED GAME   ";
	std::array<newmenu_item, 2> items{};
	nm_set_item_input_menu(items[0], 20, slot);
	nm_set_item_input_menu(items[1], 20, other);
	int result = -99;
	newmenu *const m = newmenu_do4(nullptr, nullptr, 2, items.data(), note, nullptr, 0, nullptr, 0, 0);
	m->rval = &result;
	window *const w = m->wind;
	key(w, KEY_A, 'a');
	EXPECT_STREQ(slot, "- empty -") << "not in edit mode";
	key(w, KEY_ENTER);
	EXPECT_TRUE(window_exists(w));
	// For an input on demand this field tells whether it is being edited: 1 from Enter until the
	// edit is undone by Escape or by moving away. The first Escape therefore ends the edit and
	// leaves the menu open.
	EXPECT_EQ(items[0].imenu().group, 1);
	EXPECT_STREQ(slot, "") << "an empty slot starts empty";
	key(w, KEY_A, 'a');
	key(w, KEY_B, 'b');
	EXPECT_STREQ(slot, "ab");
	key(w, KEY_ESC);
	EXPECT_TRUE(window_exists(w)) << "Escape undoes the edit";
	EXPECT_STREQ(slot, "- empty -");
	EXPECT_EQ(items[0].imenu().group, 0);
	// Another slot keeps its text, without the trailing blanks; moving away
	// undoes the edit.
	key(w, KEY_DOWN);
	key(w, KEY_ENTER);
	// Unlike the empty slot, a saved name is kept for editing and loses its three blanks at the
	// end. Typing after the backspace appends, and undoing the edit brings the blanks back too.
	EXPECT_STREQ(other, "SAVED GAME");
	key(w, KEY_BACKSP);
	EXPECT_STREQ(other, "SAVED GAM");
	key(w, KEY_X, 'x');
	EXPECT_STREQ(other, "SAVED GAMx");
	key(w, KEY_UP);
	EXPECT_STREQ(other, "SAVED GAME   ");
	EXPECT_EQ(items[1].imenu().group, 0);
	// The slot holds its empty text again, so this Enter clears it and starts an edit. The second
	// Enter takes "z" and chooses item 0.
	key(w, KEY_ENTER);
	key(w, KEY_Z, 'z');
	key(w, KEY_ENTER);
	EXPECT_FALSE(window_exists(w));
	EXPECT_EQ(result, 0);
	EXPECT_STREQ(slot, "z");
	EXPECT_EQ(count(EVENT_NEWMENU_CHANGED), 0u) << "editing a slot is no change";
}

TEST_F(MenuScreen, ReorderingKeysMoveTheCurrentEntry)
{
	// The reordering callback runs inside a modal menu: drive it with SDL
	// key events.
	vktest::sdl_dummy_video sdl;
	ASSERT_TRUE(sdl.error().empty()) << sdl.error();
	event_flush();
	std::array<newmenu_item, 4> items{};
	const char *const names[] = {"A", "B", "C", "D"};
	for (unsigned i = 0; i < 4; ++i)
	{
		nm_set_item_menu(items[i], names[i]);
		// The value notes where the entry started. If only the texts were exchanged,
		// items[0].value would still be 0 at the end.
		items[i].value = static_cast<int>(i);
	}
	// A down twice, then D to the top, then leave; the keys reach the
	// menu once it is in front.
	vktest::input_at_wait keys;
	// From ABCD the first two keys carry A down to BACD and BCAD. The plain down moves to D
	// without moving an entry, and the page up puts D on top while the others each slip down one:
	// DBCA.
	keys.key(SDLK_DOWN, true).key(SDLK_DOWN, true).key(SDLK_DOWN).key(SDLK_PAGEUP, true).key(SDLK_ESCAPE);
	// Blocks until the menu closes, which is why the keys are queued beforehand. Escape gives -1,
	// but the entries were moved in the caller's array as the keys came, so the new order stays.
	EXPECT_EQ(newmenu_doreorder("ORDER", nullptr, 4, items.data()), -1);
	std::string order;
	for (const auto &i : items)
		order += i.text;
	EXPECT_EQ(order, "DBCA");
	EXPECT_EQ(items[0].value, 3);
	// Takes away what is left of the keys, so that the next test does not start with old input.
	event_flush();
	key_flush();
}

TEST_F(MenuScreen, DrawsTheTitleAndTheItemsInTheBox)
{
	std::array<newmenu_item, 2> items{};
	nm_set_item_menu(items[0], "AB");
	nm_set_item_menu(items[1], "CD");
	newmenu *const m = newmenu_do4("T", nullptr, 2, items.data(), note, nullptr, 1, nullptr, 0, 0);
	// Title 8 high and five units; two items of 8 and a unit each, the
	// widest 16; 15 units of border all round.
	EXPECT_EQ(m->w, 16 + 30);
	// The height is 61 and the width 46, so the box stands at 137, 69. The title then starts at
	// row 84, and the items at 97 and 106.
	EXPECT_EQ(m->h, 8 + 5 + 2 * 9 + 30);
	EXPECT_EQ(m->x, (SCREEN_W - m->w) / 2);
	EXPECT_EQ(m->y, (SCREEN_H - m->h) / 2);
	EXPECT_EQ(items[0].x, 15);
	EXPECT_EQ(items[0].y, 13 + 15);
	EXPECT_EQ(items[1].y, 22 + 15);
	// Nothing is drawn on opening; the draw event does it. The first item covers rows 97 to 104,
	// and the blank row 105 separates it from the current one.
	window_send_event(*m->wind, d_event{EVENT_WINDOW_DRAW});
	// The title in the big font (left halves) centred, the items in the
	// normal font, the current one in its top half.
	EXPECT_EQ(text_bands(), (std::vector<band>{{m->y + 15, 8, 4}, {m->y + 28, 8, 16}, {m->y + 37, 4, 16}}));
	EXPECT_TRUE(is_text(pixel(m->x + 15, m->y + 28)));
	EXPECT_FALSE(is_text(pixel(m->x + 14, m->y + 28)));
	EXPECT_TRUE(is_text(pixel(SCREEN_W / 2 - 4, m->y + 15))) << "the title's left half, centred";
	EXPECT_EQ(pixel(m->x, m->y), BACKGROUND) << "no box picture in this suite";
}

TEST_F(MenuScreen, ChecksAndNumbersDrawTheirGlyphsLeftOfTheItem)
{
	std::array<newmenu_item, 2> items{};
	nm_set_item_checkbox(items[0], "C", 1);
	// The value 30 is above its greatest, 10. The room on the left is measured for two digits of 8
	// pixels, and the value itself is put right when the menu is drawn.
	nm_set_item_number(items[1], "N", 30, 0, 10);
	newmenu *const m = newmenu_do4(nullptr, nullptr, 2, items.data(), nullptr, nullptr, 0, nullptr, 0, 0);
	EXPECT_EQ(items[0].right_offset, 8);
	EXPECT_EQ(items[1].right_offset, 16) << "\"10\"";
	window_send_event(*m->wind, d_event{EVENT_WINDOW_DRAW});
	EXPECT_EQ(items[1].value, 10) << "drawing clamps a number";
	// The glyph (in the current item's font) ends 3 units left of the item.
	const int gx = m->x + items[0].x - 3 - 8, gy = m->y + items[0].y + 1;
	// The glyph is 8 pixels wide, so its first column is lit and the columns before it and after
	// it are not. The row tested is the second of the item, within the top half that the current
	// item's font lights.
	EXPECT_TRUE(is_text(pixel(gx, gy)));
	EXPECT_FALSE(is_text(pixel(gx - 1, gy)));
	EXPECT_FALSE(is_text(pixel(gx + 8, gy)));
}

// The box picture: the menu background over the menu's rectangle.
class MenuBackground : public vktest::physfs_test
{
};

TEST_F(MenuBackground, TheBoxShowsThePictureWithAShadow)
{
	// Builds the screen as MenuScreen does, since this fixture comes from the one that offers
	// files. There is no shared teardown for it, so the test also takes it down at its end.
	gr_read_palette_bytes(vkgen::sample_palette_file(), true);
	grd_curscreen = std::make_unique<grs_screen>();
	auto *const pixels = static_cast<uint8_t *>(std::calloc(1, gr_bitmap_block_size(SCREEN_W, SCREEN_H)));
	gr_init_canvas(grd_curscreen->sc_canvas, pixels, bm_mode::linear, SCREEN_W, SCREEN_H);
	gr_set_current_canvas(grd_curscreen->sc_canvas);
	gr_clear_canvas(BACKGROUND);
	// Blank glyphs, so that the item's text cannot cover a pixel that is compared with the
	// picture.
	for (unsigned i = 0; i < 5; ++i)
		Gamefonts[i] = block_font("........", 0);
	const auto palette = vkgen::sample_palette();
	const uint8_t colour = 40;
	// Only the low-resolution picture: the 640 x 480 one is its fallback.
	put("scores.pcx", vkgen::pcx_file(320, 200, std::vector<uint8_t>(320 * 200, colour), palette));
	// Looked up and not taken as 40, because another palette entry may have the same colour and be
	// found first.
	const int want = gr_find_closest_color(palette[colour].r, palette[colour].g, palette[colour].b);
	std::array<newmenu_item, 1> items{};
	nm_set_item_menu(items[0], "X");
	newmenu *const m = newmenu_do4(nullptr, nullptr, 1, items.data(), nullptr, nullptr, 0, nullptr, 0, 0);
	window_send_event(*m->wind, d_event{EVENT_WINDOW_DRAW});
	// Gives an int, so that a failed comparison prints a number and not a character.
	const auto at = [&](int x, int y)
	{ return int{grd_curscreen->sc_canvas.cv_bitmap.bm_data[y * SCREEN_W + x]}; };
	EXPECT_EQ(at(m->x, m->y), want);
	EXPECT_EQ(at(m->x + m->w / 2, m->y + m->h / 2), want);
	EXPECT_EQ(at(m->x - 1, m->y), BACKGROUND);
	EXPECT_EQ(at(m->x + m->w, m->y + m->h / 2), BACKGROUND);
	EXPECT_NE(at(m->x + m->w - 1, m->y + m->h / 2), want) << "the right edge's shadow";
	EXPECT_NE(at(m->x + m->w / 2, m->y + m->h - 1), want) << "the bottom edge's shadow";
	window_close(m->wind);
	// The picture loaded for this test is dropped, so that a later test on this screen does not
	// draw it in place of its plain background.
	newmenu_free_background();
	for (auto &f : Gamefonts)
		f.reset();
	grd_curcanv = nullptr;
	grd_curscreen.reset();
}

// List boxes.

class Listbox : public MenuScreen
{
      protected:
	// Owns the characters that `items` points to. Changing texts while a list box is open would
	// leave it with dangling pointers.
	std::vector<std::string> texts;
	std::vector<const char *> items;
	// What note_lb answers to a choice: 0 lets the box close, anything else keeps it open.
	static inline int selected_answer = 0;
	// The current item at the moment the box closes, or -99 while it has not closed. A cancelled
	// box reports -1.
	static inline int close_citem = -99;
	static int note_lb(listbox *lb, const d_event &event, void *)
	{
		if (event.type == EVENT_NEWMENU_SELECTED)
		{
			events.push_back({event.type, static_cast<const d_select_event &>(event).citem});
			return selected_answer;
		}
		// Read while the window closes, when the list box can still be asked. This is how an owner
		// learns the outcome, as no result is returned.
		if (event.type == EVENT_WINDOW_CLOSE)
			close_citem = listbox_get_citem(lb);
		return 0;
	}
	// n items "A0", "B1", ... with the given default, Escape allowed.
	listbox *open(unsigned n, int default_item, int allow_abort = 1)
	{
		texts.clear();
		items.clear();
		// Fills texts to the end before any pointer is taken. A growing vector moves its strings,
		// and short strings keep their characters inside themselves, so pointers taken earlier
		// would go stale.
		for (unsigned i = 0; i < n; ++i)
			texts.push_back(std::string(1, static_cast<char>('A' + i % 26)) + std::to_string(i));
		for (const auto &t : texts)
			items.push_back(t.c_str());
		selected_answer = 0;
		close_citem = -99;
		return newmenu_listbox1("LIST", n, items.data(), allow_abort, default_item, note_lb, nullptr);
	}
};

struct listbox_case
{
	const char *what;
	int start;
	int key;
	int typed;
	int citem;
	int first_item;
};

std::ostream &operator<<(std::ostream &os, const listbox_case &c)
{
	return os << c.what << ", from item " << c.start;
}

class ListboxKeys : public Listbox, public testing::WithParamInterface<listbox_case>
{
};

// Twenty items with eight rows shown. Each row of the table sends one key and then looks at both
// the current item and the first one in view.
TEST_P(ListboxKeys, OfTwentyItems)
{
	const listbox_case &c = GetParam();
	listbox *const lb = open(20, c.start);
	key(lb->wind, c.key, c.typed);
	ASSERT_TRUE(window_exists(lb->wind));
	EXPECT_EQ(lb->citem, c.citem);
	EXPECT_EQ(lb->first_item, c.first_item);
}

// A page is eight items: from 1 to 9, with 2 to 9 in view. From 10 the view is 3 to 10, so a page
// up to 2 moves its start to 2. The last view starts at 20 - 8 = 12. The twenty names begin with
// different letters, so D from item 3 finds nothing else and stays.
const listbox_case listbox_cases[] = {
    {"page down", 1, KEY_PAGEDOWN, 255, 9, 2},
    {"end shows the last eight", 9, KEY_END, 255, 19, 12},
    {"home", 15, KEY_HOME, 255, 0, 0},
    {"up from the first stays", 0, KEY_UP, 255, 0, 0},
    {"down from the last stays", 19, KEY_DOWN, 255, 19, 12},
    {"page up above the view", 10, KEY_PAGEUP, 255, 2, 2},
    {"keypad 3 pages down", 0, KEY_PAD3, 255, 8, 1},
    {"a letter jumps", 3, KEY_F, 'f', 5, 0},
    {"a letter only the current item starts with", 3, KEY_D, 'd', 3, 0},
    {"a letter jump wraps", 18, KEY_B, 'b', 1, 1},
};

INSTANTIATE_TEST_SUITE_P(Keys, ListboxKeys, testing::ValuesIn(listbox_cases));

TEST_F(Listbox, EnterChoosesUnlessTheCallbackKeepsTheBox)
{
	listbox *const lb = open(5, 2);
	window *const w = lb->wind;
	// The callback keeps the box, so the same window takes the second Enter. Both attempts are
	// noted as choices, which gives two events.
	selected_answer = 1;
	EXPECT_EQ(key(w, KEY_ENTER), window_event_result::handled);
	EXPECT_TRUE(window_exists(w));
	selected_answer = 0;
	EXPECT_EQ(key(w, KEY_ENTER), window_event_result::close);
	EXPECT_FALSE(window_exists(w));
	EXPECT_EQ(count(EVENT_NEWMENU_SELECTED), 2u);
	EXPECT_EQ(events.back().citem, 2);
	EXPECT_EQ(close_citem, 2);
}

TEST_F(Listbox, EscapeCancelsOnlyWhenAllowed)
{
	listbox *lb = open(5, 2, 0);
	window *w = lb->wind;
	// Without permission to cancel, Escape is swallowed so that nothing behind the box gets it,
	// while the right button is passed over. Neither closes the box.
	EXPECT_EQ(key(w, KEY_ESC), window_event_result::handled);
	EXPECT_EQ(click(w, MBTN_RIGHT, true), window_event_result::ignored);
	EXPECT_TRUE(window_exists(w));
	window_close(w);
	lb = open(5, 2);
	w = lb->wind;
	EXPECT_EQ(key(w, KEY_ESC), window_event_result::close);
	EXPECT_FALSE(window_exists(w));
	EXPECT_EQ(close_citem, -1) << "the owner learns of the cancel";
}

TEST_F(Listbox, AnEmptyListHasNoCurrentItem)
{
	listbox *const lb = open(0, 0);
	ASSERT_NE(lb, nullptr);
	// Item 0 was asked for but does not exist, so there is no current item. Drawing, Enter and the
	// arrows all have to cope with -1 and leave it so.
	EXPECT_EQ(lb->citem, -1);
	window_send_event(*lb->wind, d_event{EVENT_WINDOW_DRAW});
	EXPECT_EQ(key(lb->wind, KEY_ENTER), window_event_result::handled);
	EXPECT_EQ(key(lb->wind, KEY_DOWN), window_event_result::handled);
	EXPECT_EQ(lb->citem, -1);
	EXPECT_TRUE(window_exists(lb->wind));
	EXPECT_EQ(count(EVENT_NEWMENU_SELECTED), 0u);
}

TEST_F(Listbox, DeletingItemsMovesTheLaterOnesUp)
{
	listbox *const lb = open(3, 2);
	// The caller's own array is changed: the later pointers move up one place and the freed last
	// place becomes null. The strings in texts are untouched.
	listbox_delete_item(lb, 0);
	EXPECT_EQ(lb->nitems, 2u);
	EXPECT_STREQ(listbox_get_items(lb)[0], "B1");
	EXPECT_EQ(items[2], nullptr);
	EXPECT_EQ(lb->citem, 1) << "past the end, now the last";
	// Item 1 is the last of the two, then item 0 the last one left. When the list is empty the
	// current item turns to -1.
	listbox_delete_item(lb, 1);
	listbox_delete_item(lb, 0);
	EXPECT_EQ(lb->nitems, 0u);
	EXPECT_EQ(lb->citem, -1);
}

TEST_F(Listbox, DrawsTheTitleAndEightRowsWithTheCurrentItemHighlighted)
{
	listbox *const lb = open(3, 1);
	window_send_event(*lb->wind, d_event{EVENT_WINDOW_DRAW});
	// Rows 9 high (font 3 and a fifth of the small font); the box's list
	// area 72 high, centred below the 13-row title.
	EXPECT_EQ(lb->height, 72);
	EXPECT_EQ(lb->title_height, 13);
	EXPECT_EQ(lb->box_y, 13 + (SCREEN_H - 13 - 72) / 2);
	EXPECT_EQ(text_bands(), (std::vector<band>{{lb->box_y - 13, 8, 16}, {lb->box_y, 8, 16}, {lb->box_y + 9, 4, 16}, {lb->box_y + 18, 8, 16}}));
	EXPECT_TRUE(is_text(pixel(lb->box_x + 5, lb->box_y)));
	EXPECT_FALSE(is_text(pixel(lb->box_x + 4, lb->box_y)));
}

TEST_F(Listbox, TheMouseChoosesARow)
{
	listbox *const lb = open(20, 0);
	window *const w = lb->wind;
	Mouse.x = lb->box_x + 10;
	// Rows are 9 pixels high, so 27 pixels down is the top of row 3 and two more are inside it.
	// With the view at the top, row 3 is item 3.
	Mouse.y = lb->box_y + 9 * 3 + 2;
	EXPECT_EQ(click(w, MBTN_LEFT, true), window_event_result::handled);
	EXPECT_EQ(lb->citem, 3);
	click(w, MBTN_Z_DOWN, true);
	EXPECT_EQ(lb->citem, 4);
	click(w, MBTN_Z_UP, true);
	EXPECT_EQ(lb->citem, 3);
	EXPECT_EQ(click(w, MBTN_LEFT, false), window_event_result::close);
	EXPECT_FALSE(window_exists(w));
	EXPECT_EQ(close_citem, 3);
}

TEST_F(Listbox, ALongCurrentRowScrollsSideways)
{
	vktest::fake_clock clock(1000);
	// 60 characters of 8 pixels do not fit on a 320-pixel screen: the box
	// narrows to 290 pixels, 36 characters.
	texts = {std::string(60, 'L'), std::string(60, 'M')};
	// Taken after texts has its final content, for the same reason as in open.
	items = {texts[0].c_str(), texts[1].c_str()};
	listbox *const lb = newmenu_listbox1("LIST", 2, items.data(), 1, 0, nullptr, nullptr);
	EXPECT_EQ(lb->box_w, 290);
	EXPECT_EQ(lb->marquee_maxchars, 36u);
	const auto draw_after = [&](uint32_t ms)
	{
		// The clock is moved and the timer brought up to date before the draw, because drawing is
		// what moves the row. 200 ms are too few for a step; with 150 more it is 350, over a third
		// of a second, and the row moves by one.
		vktest::fake_clock::advance(ms);
		timer_update();
		window_send_event(*lb->wind, d_event{EVENT_WINDOW_DRAW});
		return lb->marquee_charpos;
	};
	EXPECT_EQ(draw_after(0), 0);
	EXPECT_EQ(draw_after(200), 0) << "under a third of a second";
	EXPECT_EQ(draw_after(150), 1);
	// With 36 of 60 characters shown the row has 24 steps to go. One is done, so thirty more are
	// enough to reach the end and turn back.
	for (int i = 0; i < 30; ++i)
		draw_after(334);
	EXPECT_EQ(lb->marquee_scrollback, 1) << "turned at the end";
	EXPECT_LE(lb->marquee_charpos, 25);
	key(lb->wind, KEY_DOWN);
	EXPECT_EQ(draw_after(0), 0) << "a new current row starts at its beginning";
}

// Message boxes: modal, driven with SDL key events.
struct messagebox_case
{
	const char *what;
	// Pressed in this order; the last one of each row has to close the box, or the call that waits
	// for it would not return.
	std::vector<SDLKey> keys;
	int result;
};

std::ostream &operator<<(std::ostream &os, const messagebox_case &c)
{
	return os << c.what;
}

class MessageBox : public MenuScreen, public testing::WithParamInterface<messagebox_case>
{
};

TEST_P(MessageBox, ReturnsTheChosenButton)
{
	const messagebox_case &c = GetParam();
	vktest::sdl_dummy_video sdl;
	ASSERT_TRUE(sdl.error().empty()) << sdl.error();
	event_flush();
	// The box takes the keys once it is in front.
	vktest::input_at_wait keys;
	for (const SDLKey k : c.keys)
		keys.key(k);
	EXPECT_EQ(nm_messagebox_str("QUESTION", {"ONE", "TWO", "THREE", "FOUR", "FIVE"}, "TEXT"), c.result);
	EXPECT_EQ(window_get_front(), nullptr);
	event_flush();
	key_flush();
}

// The results are button numbers from 0. From "ONE" the first T goes to "TWO" and the second on to
// "THREE", which is 2; up from the first of five wraps to 4.
const messagebox_case messagebox_cases[] = {
    {"enter on the first", {SDLK_RETURN}, 0},
    {"down twice", {SDLK_DOWN, SDLK_DOWN, SDLK_RETURN}, 2},
    {"up wraps to the last", {SDLK_UP, SDLK_RETURN}, 4},
    {"escape", {SDLK_ESCAPE}, -1},
    {"a letter jumps", {SDLK_t, SDLK_t, SDLK_RETURN}, 2},
};

INSTANTIATE_TEST_SUITE_P(Buttons, MessageBox, testing::ValuesIn(messagebox_cases));

TEST_F(MenuScreen, AMessageBoxShowsItsTextAsTheSubtitle)
{
	// Open the box's menu as nm_messagebox_str does and look at it before
	// a key closes it.
	std::array<newmenu_item, 2> items{};
	nm_set_item_menu(items[0], "YES");
	nm_set_item_menu(items[1], "NO");
	// The text goes in as the subtitle and there is no title, so it takes the first row below the
	// border. Four characters with half of each lit give 16 pixels.
	newmenu *const m = newmenu_do4(nullptr, "TEXT", 2, items.data(), nullptr, nullptr, 0, nullptr, 0, 0);
	window_send_event(*m->wind, d_event{EVENT_WINDOW_DRAW});
	const auto bands = text_bands();
	ASSERT_EQ(bands.size(), 3u);
	EXPECT_EQ(bands[0], (band{m->y + 15, 8, 16})) << "the subtitle's right halves";
	EXPECT_EQ(bands[1].rows, 4) << "the current button";
}

// The file browser over a host tree: "music" holds two songs (one in
// capitals), a text file and the directory "more" with one more song.
class FileBrowser : public Listbox
{
      protected:
	vktest::temp_dir m_tree;
	static inline std::vector<std::string> chosen;
	// The answer to a chosen file: 1 lets the browser close, 0 refuses the file and keeps the list
	// open.
	static inline int accept = 1;
	std::string music() const { return m_tree / "music"; }
	void SetUp() override
	{
		Listbox::SetUp();
		// PhysicsFS is one state for the whole process and is started here with no directory
		// mounted, so that what a test finds mounted is the browser's doing.
		ASSERT_FALSE(PHYSFS_isInit()) << "an earlier test left PhysicsFS running";
		ASSERT_NE(PHYSFS_init("vktest"), 0) << PHYSFS_getLastError();
		std::filesystem::create_directories(m_tree / "music/more");
		for (const char *name : {"music/b.mp3", "music/A.OGG", "music/notes.txt", "music/more/c.mp3"})
			vkgen::write_file(m_tree / name, std::string_view("x"));
		chosen.clear();
		accept = 1;
	}
	void TearDown() override
	{
		// Closes the browser's list box first, since closing it unmounts its directory and that
		// needs PhysicsFS still running.
		Listbox::TearDown();
		PHYSFS_deinit();
	}
	static int choose(void *, const char *name)
	{
		chosen.push_back(name);
		return accept;
	}
	// The window's data is taken for a list box unchecked, so this may be used only while a
	// browser's list is in front.
	static listbox *front() { return static_cast<listbox *>(window_get_front()->data); }
	static std::vector<std::string> entries(listbox *lb)
	{
		const char **items = listbox_get_items(lb);
		// Copies the names, because going into another directory replaces the list box they came
		// from.
		return std::vector<std::string>(items, items + lb->nitems);
	}
	int open_browser(const std::string &path, bool select_dir)
	{
		// Static, so the list stays valid after this call returns while the browser is still open
		// and may read another directory. The small letters also match A.OGG.
		static const file_extension_t songs[] = {{"mp3"}, {"ogg"}};
		return select_file_recursive2("Pick", path.c_str(), songs, select_dir, choose, nullptr);
	}
	// Choose the entry `name` of the front list box.
	static void pick(const std::string &name)
	{
		listbox *const lb = front();
		const auto e = entries(lb);
		const auto at = std::find(e.begin(), e.end(), name);
		ASSERT_NE(at, e.end()) << name;
		// Sets the current item directly and leaves choosing to Enter. The list box may be gone
		// after the key, so lb is not used again, and callers ask front() anew.
		lb->citem = static_cast<int>(at - e.begin());
		key(lb->wind, KEY_ENTER);
	}
	static bool mounted(const std::string &path)
	{
		return PHYSFS_getMountPoint(path.c_str()) != nullptr;
	}
};

struct browser_case
{
	const char *what;
	std::string below; // the starting path below the tree
	bool select_dir;
	std::vector<std::string> entries;
};

std::ostream &operator<<(std::ostream &os, const browser_case &c)
{
	return os << c.what;
}

class FileBrowserOpens : public FileBrowser, public testing::WithParamInterface<browser_case>
{
};

// The browser shows "..", then "<this directory>" when a directory may be
// chosen, then the directories and the files of the extensions in byte
// order; a path that does not exist opens its nearest parent.
TEST_P(FileBrowserOpens, OnTheNearestDirectory)
{
	const auto &c = GetParam();
	// The answer 1 means that the browser has opened, not that a file was chosen; the choice comes
	// later through the callback.
	ASSERT_EQ(open_browser(m_tree / c.below, c.select_dir), 1) << c;
	EXPECT_EQ(entries(front()), c.entries) << c;
}

INSTANTIATE_TEST_SUITE_P(Cases, FileBrowserOpens, testing::ValuesIn(std::vector<browser_case>{
                                                      {"files", "music", false, {"..", "A.OGG", "b.mp3", "more"}},
                                                      {"a directory may be chosen", "music", true, {"..", "<this directory>", "A.OGG", "b.mp3", "more"}},
                                                      {"a missing path", "music/gone/deeper", false, {"..", "A.OGG", "b.mp3", "more"}},
                                                      {"below", "music/more", false, {"..", "c.mp3"}},
                                                  }));

// Going into a directory and back up replaces the list box; a file goes
// to the caller, and the browser's directory is unmounted when its list
// box closes, whether by a choice or by Escape.
TEST_F(FileBrowser, WalksTheTreeAndLeavesNothingMounted)
{
	ASSERT_EQ(open_browser(music(), false), 1);
	EXPECT_TRUE(mounted(music()));
	// Only the directory being shown stays mounted: going down mounts music/more and lets go of
	// music, and going up does the reverse.
	pick("more");
	EXPECT_EQ(entries(front()), (std::vector<std::string>{"..", "c.mp3"}));
	EXPECT_FALSE(mounted(music()));
	EXPECT_TRUE(mounted(music() + "/more"));
	pick("..");
	EXPECT_EQ(entries(front()), (std::vector<std::string>{"..", "A.OGG", "b.mp3", "more"}));
	EXPECT_FALSE(mounted(music() + "/more"));
	// Refused, the list stays; taken, it closes.
	accept = 0;
	pick("b.mp3");
	ASSERT_NE(window_get_front(), nullptr);
	accept = 1;
	pick("b.mp3");
	EXPECT_EQ(chosen, (std::vector<std::string>{"b.mp3", "b.mp3"}));
	EXPECT_EQ(window_get_front(), nullptr);
	EXPECT_FALSE(mounted(music()));
	ASSERT_EQ(open_browser(music(), true), 1);
	pick("<this directory>");
	// The directory itself is given to the callback as an empty name.
	EXPECT_EQ(chosen.back(), "");
	ASSERT_EQ(open_browser(music(), false), 1);
	key(front()->wind, KEY_ESC);
	EXPECT_EQ(window_get_front(), nullptr);
	EXPECT_FALSE(mounted(music()));
}

} // namespace
