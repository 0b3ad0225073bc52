/*
 * The menu toolkit: menus, list boxes and message boxes.
 *
 * A menu is a window over a caller-owned array of items, laid out in a box
 * over the menu background; keys and the mouse change the current item and
 * the items' values, and the owner's callback sees every event first,
 * together with the toolkit's own events (EVENT_NEWMENU_DRAW, _CHANGED and
 * _SELECTED). A list box shows a scrolling list of texts, eight rows at a
 * time; a message box is a modal menu whose items are its buttons.
 */
#pragma once

#include "vkconfig.h"
#include "ntstring.h"
#include "window.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

// Up to N texts, such as the button captions of a message box.
template <std::size_t N>
struct cstring_tie
{
	std::array<const char *, N> strings{};
	unsigned count = 0;
	template <typename... T>
	cstring_tie(T... s)
	    : strings{{s...}}, count(sizeof...(T))
	{
		static_assert(sizeof...(T) >= 1 && sizeof...(T) <= N, "between one and N texts");
	}
	const char *operator[](unsigned i) const { return strings[i]; }
};

namespace vks {

enum nm_type : uint8_t
{
	NM_TYPE_MENU = 0,       // a choice
	NM_TYPE_INPUT = 1,      // an always-editable text field
	NM_TYPE_CHECK = 2,      // a check box
	NM_TYPE_RADIO = 3,      // a radio button of a group
	NM_TYPE_TEXT = 4,       // static text, never current
	NM_TYPE_NUMBER = 5,     // an integer with arrows
	NM_TYPE_INPUT_MENU = 6, // a choice that becomes a text field when chosen
	NM_TYPE_SLIDER = 7,     // an integer shown as a bar
};

// Glyphs of the game fonts that the toolkit draws.
constexpr char NM_GLYPH_RADIO_OFF = '\x7f';
constexpr char NM_GLYPH_RADIO_ON = '\x80';
constexpr char NM_GLYPH_CHECK_OFF = '\x81';
constexpr char NM_GLYPH_CHECK_ON = '\x82';
constexpr char NM_GLYPH_SLIDER_LEFT = '\x83';
constexpr char NM_GLYPH_SLIDER_RIGHT = '\x84';
constexpr char NM_GLYPH_SLIDER_CELL = '\x85';
constexpr char NM_GLYPH_SLIDER_KNOB = '\x86';

// One entry of a menu, owned by the caller for the menu's lifetime.
struct newmenu_item
{
	struct input_specific_type
	{
		int text_len; // most characters of the text buffer, without the zero
		int group;
	};
	struct radio_specific_type
	{
		int group;
	};
	struct number_slider_common_type
	{
		int min_value, max_value;
	};
	struct imenu_specific_type
	{
		int text_len;
		int group; // 1 while the text is being edited
	};

	// Check box and radio state, number and slider value; for the text
	// kinds the cursor (-1: not yet placed, the first character typed then
	// starts the text afresh).
	int value = 0;

      private:
	union
	{
		input_specific_type input;
		radio_specific_type radio;
		number_slider_common_type number;
		imenu_specific_type imenu;
	} m_union{};

	template <typename T>
	T &get_union_member(T &member, nm_type a, nm_type b)
	{
		if (type != a && type != b)
			throw std::runtime_error("invalid type access");
		return member;
	}
	template <typename T>
	const T &get_union_member(const T &member, nm_type a, nm_type b) const
	{
		if (type != a && type != b)
			throw std::runtime_error("invalid type access");
		return member;
	}

      public:
	// For the text kinds a writable buffer of text_len + 1 bytes.
	char *text = nullptr;
	// The place in the menu's canvas, set by the layout.
	int16_t x = 0, y = 0, w = 0, h = 0;
	// Width of the glyph drawn left of the item.
	int16_t right_offset = 0;
	nm_type type = NM_TYPE_MENU;
	// A slider's bar; the text kinds' text as it was at layout (for undo).
	vkc::ntstring<255> saved_text;

	input_specific_type &input() { return get_union_member(m_union.input, NM_TYPE_INPUT, NM_TYPE_INPUT); }
	radio_specific_type &radio() { return get_union_member(m_union.radio, NM_TYPE_RADIO, NM_TYPE_RADIO); }
	number_slider_common_type &number() { return get_union_member(m_union.number, NM_TYPE_NUMBER, NM_TYPE_NUMBER); }
	number_slider_common_type &slider() { return get_union_member(m_union.number, NM_TYPE_SLIDER, NM_TYPE_SLIDER); }
	imenu_specific_type &imenu() { return get_union_member(m_union.imenu, NM_TYPE_INPUT_MENU, NM_TYPE_INPUT_MENU); }
	// A number's or a slider's range.
	number_slider_common_type &range() { return get_union_member(m_union.number, NM_TYPE_NUMBER, NM_TYPE_SLIDER); }
	const number_slider_common_type &range() const { return get_union_member(m_union.number, NM_TYPE_NUMBER, NM_TYPE_SLIDER); }
	// The text length of either text kind.
	int text_len() const
	{
		return type == NM_TYPE_INPUT_MENU ? get_union_member(m_union.imenu, NM_TYPE_INPUT_MENU, NM_TYPE_INPUT_MENU).text_len : get_union_member(m_union.input, NM_TYPE_INPUT, NM_TYPE_INPUT).text_len;
	}
};

// Fill an item of each kind (the text stays the caller's).
void nm_set_item_menu(newmenu_item &ni, const char *text);
void nm_set_item_text(newmenu_item &ni, const char *text);
void nm_set_item_input(newmenu_item &ni, int text_len, char *text);
void nm_set_item_input_menu(newmenu_item &ni, int text_len, char *text);
void nm_set_item_checkbox(newmenu_item &ni, const char *text, int checked);
void nm_set_item_radio(newmenu_item &ni, const char *text, int checked, int group);
void nm_set_item_number(newmenu_item &ni, const char *text, int now, int low, int high);
void nm_set_item_slider(newmenu_item &ni, const char *text, int now, int low, int high);

struct newmenu;

// The owner's callback: sees every event first (except EVENT_WINDOW_CLOSED).
// -1 or a positive answer: handled, the menu does nothing more with it; 0:
// the menu handles it; -2 or less: the menu closes with that result.
using newmenu_subfunction = int (*)(newmenu *menu, const vkc::d_event &event, void *userdata);

// EVENT_NEWMENU_CHANGED: the item whose value changed.
struct d_change_event : vkc::d_event
{
	int citem;
	constexpr d_change_event(int c)
	    : d_event(vkc::EVENT_NEWMENU_CHANGED), citem(c) {}
};

// EVENT_NEWMENU_SELECTED: the item chosen.
struct d_select_event : vkc::d_event
{
	int citem;
	constexpr d_select_event(int c)
	    : d_event(vkc::EVENT_NEWMENU_SELECTED), citem(c) {}
};

// Most items shown at once, in the normal and the tiny mode.
constexpr unsigned MAXDISPLAYABLEITEMS = 14;
constexpr unsigned MAXDISPLAYABLEITEMSTINY = 21;

// A menu; allocated by newmenu_do4, freed when its window closes.
struct newmenu
{
	vkc::window *wind = nullptr;
	int x = 0, y = 0, w = 0, h = 0;  // the box on the screen
	int16_t swidth = 0, sheight = 0; // the screen size at the last layout
	float fntscalex = 0, fntscaley = 0;
	const char *title = nullptr, *subtitle = nullptr;
	unsigned nitems = 0;
	int citem = 0; // -1: none
	newmenu_item *items = nullptr;
	newmenu_subfunction subfunction = nullptr;
	const char *filename = nullptr; // full-screen background picture
	int tiny_mode = 0, tabs_flag = 0;
	int scroll_offset = 0, max_displayable = 0;
	int all_text = 0;      // no item can be current
	int is_scroll_box = 0; // not every item fits
	int max_on_menu = 0;
	int mouse_state = 0;
	int dblclick_flag = 0;
	int *rval = nullptr; // where the modal runner's result goes
	void *userdata = nullptr;
	std::span<newmenu_item> item_range() { return {items, nitems}; }
};

// A menu that lives on as a window; null when there are no items or the
// window cannot be made.
newmenu *newmenu_do4(const char *title, const char *subtitle, unsigned nitems, newmenu_item *items, newmenu_subfunction subfunction, void *userdata, int citem, const char *filename, int tiny_mode, int tabs_flag);
// A modal menu: runs the event loop until it closes; the chosen item, -1
// after Escape (or without items), or the callback's closing result.
int newmenu_do2(const char *title, const char *subtitle, unsigned nitems, newmenu_item *items, newmenu_subfunction subfunction = nullptr, void *userdata = nullptr, int citem = 0, const char *filename = nullptr);
// A modal menu whose entries Shift+arrows and Shift+Page keys reorder.
int newmenu_doreorder(const char *title, const char *subtitle, unsigned nitems, newmenu_item *items);

newmenu_item *newmenu_get_items(newmenu *menu);
int newmenu_get_nitems(newmenu *menu);
int newmenu_get_citem(newmenu *menu);

// Move the current item (or, in a menu of texts only, the view) by amount.
void newmenu_scroll(newmenu *menu, int amount);

// Characters that text fields take: null for all, else pairs of inclusive
// ranges ended by a pair that starts with a zero.
extern const char *Newmenu_allowed_chars;
// Pilot and demo names.
constexpr char NM_NAME_ALLOWED_CHARS[] = "azAZ09__--";
bool char_disallowed(char c);

// The menu box background over a screen rectangle (corners inclusive).
void nm_draw_background(int x1, int y1, int x2, int y2);
// A full-screen background picture with its palette (nothing for null).
void nm_draw_background1(const char *filename);
// Drop the cached background pictures; the next menu loads them again
// (under the palette current then).
void newmenu_free_background();

struct listbox;

// A list box owner's callback: sees every event first (except
// EVENT_WINDOW_CLOSED); non-zero means handled. EVENT_NEWMENU_SELECTED
// comes with the chosen item: non-zero keeps the box open.
using listbox_subfunction = int (*)(listbox *lb, const vkc::d_event &event, void *userdata);

// Rows a list box shows at once.
constexpr int LB_ITEMS_ON_SCREEN = 8;

// A list box; allocated by newmenu_listbox1, freed when its window closes.
struct listbox
{
	vkc::window *wind = nullptr;
	const char *title = nullptr;
	const char **item = nullptr; // the caller's
	int allow_abort_flag = 0;
	unsigned marquee_maxchars = 0; // characters a row shows when the box was narrowed
	listbox_subfunction listbox_callback = nullptr;
	unsigned nitems = 0;
	int citem = 0; // -1 after a cancel, or in an empty list
	int first_item = 0;
	int marquee_charpos = 0, marquee_scrollback = 0;
	int box_w = 0, height = 0, box_x = 0, box_y = 0, title_height = 0;
	int16_t swidth = 0, sheight = 0;
	float fntscalex = 0, fntscaley = 0;
	int mouse_state = 0;
	fix64 marquee_lasttime = 0;
	void *userdata = nullptr;
};

// A list box that lives on as a window; the owner learns a cancel from
// citem -1 when its callback sees EVENT_WINDOW_CLOSE. Null when the window
// cannot be made.
listbox *newmenu_listbox1(const char *title, unsigned nitems, const char **items, int allow_abort_flag, int default_item, listbox_subfunction callback, void *userdata);
const char **listbox_get_items(listbox *lb);
int listbox_get_citem(listbox *lb);
// Remove one text, the later ones moving up.
void listbox_delete_item(listbox *lb, int index);

// A modal message box with the text (no title when title is null) and one to
// five buttons; runs its own event loop until a button is chosen and returns
// its index (0 for the first), or -1 when the box is left without a choice.
int nm_messagebox_str(const char *title, const cstring_tie<5> &choices, const char *text);
// The same with the text formatted (cut at 2175 characters).
int vnm_messagebox_aN(const char *title, const cstring_tie<5> &choices, const char *format, ...) __attribute__((format(printf, 3, 4)));

} // namespace vks
