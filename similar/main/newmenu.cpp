/*
 * The menu toolkit: layout, drawing, keys and mouse of menus, the menu
 * backgrounds, and the message box.
 *
 * Everything is measured in the units of newmenu-local.h, so that a menu
 * keeps its proportions at every screen size and text scale; a draw that
 * finds the screen size or the text scale changed lays the menu out again.
 * Without a screen or fonts a menu still takes keys and mouse buttons, and
 * draws nothing.
 */
#include "newmenu.h"
#include "newmenu-local.h"

#include "args.h"
#include "console.h"
#include "event.h"
#include "game.h"
#include "gr-draw.h"
#include "key.h"
#include "mouse.h"
#include "palette.h"
#include "pcx.h"
#include "physfsx.h"
#include "text.h"
#include "timer.h"
#include "window.h"
#if VK_GAME == 2
#include "gamepal.h"
#else
#include "piggysnd.h"
#endif // VK_GAME == 2

#include <physfs.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>

namespace vks
{

// Shared with the list box.

grs_canvas &nm_screen_canvas()
{
	// The empty canvas is a function-local static, so the reference returned stays valid and its
	// zero width and height are what callers measure without a screen.
	static grs_canvas no_screen{};
	return grd_curscreen ? grd_curscreen->sc_canvas : no_screen;
}

int nm_screen_width()
{
	return nm_screen_canvas().cv_bitmap.bm_w;
}

int nm_screen_height()
{
	return nm_screen_canvas().cv_bitmap.bm_h;
}

const grs_font *nm_font(unsigned n)
{
	// An index past the table gives null just like a font that is not loaded, so callers need one
	// test for both.
	return n < Gamefonts.size() ? Gamefonts[n].get() : nullptr;
}

int nm_font_height(const grs_font *font)
{
	return font ? font->ft_h : 0;
}

// The font sizes are divided as whole numbers before scaling: a small font 13 wide gives 13 / 7 =
// 1, and u is then 1 * FNTScaleX. Without the small font u and v stay 0. SX and SY are whole as
// well, so a screen 800 wide gives SX 2, the same as one 640 wide.
nm_units nm_get_units()
{
	nm_units r{};
	if (const grs_font *const small = nm_font(NM_FONT_SMALL))
	{
		r.u = static_cast<float>(small->ft_w / 7) * FNTScaleX;
		r.v = static_cast<float>(small->ft_h / 5) * FNTScaleY;
	}
	r.sx = nm_screen_width() / 320;
	r.sy = nm_screen_height() / 200;
	return r;
}

nm_size nm_string_size(const grs_font *font, const char *s)
{
	nm_size r{};
	if (!font || !s)
		return r;
	// Measuring needs only a canvas with the font; the drawing canvas stays.
	static grs_canvas measure{};
	// The pointer is swapped directly and put back as it was, so this also works when no canvas
	// was current.
	grs_canvas *const old = grd_curcanv;
	measure.cv_font = font;
	grd_curcanv = &measure;
	gr_get_string_size(s, &r.w, &r.h, &r.aw);
	grd_curcanv = old;
	return r;
}

bool nm_can_draw()
{
	const grs_canvas &screen = nm_screen_canvas();
	if (!grd_curscreen || !screen.cv_bitmap.bm_w || !screen.cv_bitmap.bm_h)
		return false;
	// Only a linear bitmap is tested for its pixel memory; for other bitmap types a non-zero size
	// is enough.
	if (screen.cv_bitmap.get_type() == bm_mode::linear && !screen.cv_bitmap.bm_data)
		return false;
	// One missing font refuses all drawing, because the drawing code below sets its fonts without
	// testing them for null.
	for (unsigned i = 0; i < MAX_FONTS; ++i)
		if (!nm_font(i))
			return false;
	return true;
}

void nm_idle_pacing()
{
	if ((Game_mode & GM_NETWORK) && Game_wind)
		return;
	// The bound is in whole milliseconds: 60 frames give 1000 / 60 = 16. A limit of zero or below
	// takes 5 ms instead and so avoids dividing by zero.
	timer_delay_bound(CGameArg.SysMaxFPS > 0 ? 1000 / CGameArg.SysMaxFPS : 5);
}

// Items.

void nm_set_item_menu(newmenu_item &ni, const char *text)
{
	ni.type = NM_TYPE_MENU;
	// Only the pointer is kept, so the string must live as long as the item is shown. The cast is
	// needed because the field is shared with the input kinds; the code here writes through it for
	// those kinds alone.
	ni.text = const_cast<char *>(text);
}

void nm_set_item_text(newmenu_item &ni, const char *text)
{
	ni.type = NM_TYPE_TEXT;
	ni.text = const_cast<char *>(text);
}

// The text is edited in place in the caller's buffer. It needs text_len + 1 bytes, since the
// terminator can land at index text_len.
void nm_set_item_input(newmenu_item &ni, int text_len, char *text)
{
	ni.type = NM_TYPE_INPUT;
	ni.text = text;
	ni.input().text_len = text_len;
	ni.input().group = 0;
}

void nm_set_item_input_menu(newmenu_item &ni, int text_len, char *text)
{
	ni.type = NM_TYPE_INPUT_MENU;
	ni.text = text;
	ni.imenu().text_len = text_len;
	// For this kind the group field serves as the edit flag: 0 shows the item as plain text, 1
	// while its text is being edited.
	ni.imenu().group = 0;
}

void nm_set_item_checkbox(newmenu_item &ni, const char *text, int checked)
{
	ni.type = NM_TYPE_CHECK;
	ni.text = const_cast<char *>(text);
	ni.value = checked;
}

void nm_set_item_radio(newmenu_item &ni, const char *text, int checked, int group)
{
	ni.type = NM_TYPE_RADIO;
	ni.text = const_cast<char *>(text);
	ni.value = checked;
	// Buttons with the same group number exclude one another. The values given here need not be
	// consistent, since the layout leaves exactly one set per group.
	ni.radio().group = group;
}

void nm_set_item_number(newmenu_item &ni, const char *text, int now, int low, int high)
{
	ni.type = NM_TYPE_NUMBER;
	ni.text = const_cast<char *>(text);
	ni.value = now;
	// Both bounds belong to the range. The starting value is not checked here; it is clamped when
	// the item is drawn and after a key is handled with the item current.
	ni.number() = {low, high};
}

void nm_set_item_slider(newmenu_item &ni, const char *text, int now, int low, int high)
{
	ni.type = NM_TYPE_SLIDER;
	ni.text = const_cast<char *>(text);
	ni.value = now;
	ni.slider() = {low, high};
}

// Pairs of first and last allowed characters, or null to allow everything. With "azAZ09" letters
// and digits pass and '-' does not.
const char *Newmenu_allowed_chars;

bool char_disallowed(char c)
{
	const char *p = Newmenu_allowed_chars;
	if (!p)
		return false;
	// Comparing as unsigned keeps bytes above 127 after the ASCII ones where plain char is signed.
	// A last character without a partner ends the loop and is ignored.
	const auto uc = static_cast<unsigned char>(c);
	for (; p[0] && p[1]; p += 2)
		if (uc >= static_cast<unsigned char>(p[0]) && uc <= static_cast<unsigned char>(p[1]))
			return false;
	return true;
}

namespace
{

// The menu backgrounds: the box picture, the full-screen picture and its
// name, and the part of the box picture cut for the last box size.
grs_main_bitmap nm_background, nm_background1;
// The cache key of nm_background1: a different name makes nm_draw_background1 load again. It is
// empty while no picture is held.
std::string nm_background1_name;
grs_bitmap_ptr nm_background_sub;
// Screen size over box picture size, set when the box picture is loaded. A new screen size takes
// effect only with the next load, which newmenu_free_background brings about.
float BGScaleX = 1, BGScaleY = 1;
// When the mouse last scrolled a menu by its arrows.
fix64 ScrollTime;

// The text kinds' and the choices' fonts and colours.
const grs_font *item_font(const newmenu &menu)
{
	return nm_font(menu.tiny_mode ? NM_FONT_SMALL : NM_FONT_NORMAL);
}

// The line height of the item font.
int line_height(const newmenu &menu)
{
	// One line is the font's height plus a fifth of the small font's, scaled and cut to whole
	// pixels: heights 14 and 5 at scale 2 give (14 + 1) * 2 = 30. Drawing and the mouse tests both
	// turn scroll_offset into pixels with this value, so they must keep sharing it.
	const float small_h = static_cast<float>(nm_font_height(nm_font(NM_FONT_SMALL)) / 5);
	return static_cast<int>((static_cast<float>(nm_font_height(item_font(menu))) + small_h) * FNTScaleY);
}

const grs_font *title_font()
{
#if VK_GAME == 1
	if (MacPig)
		return nm_font(NM_FONT_NORMAL);
#endif // VK_GAME == 1
	return nm_font(NM_FONT_BIG);
}

bool imenu_editing(newmenu_item &item)
{
	return item.type == NM_TYPE_INPUT_MENU && item.imenu().group;
}

// The text of a text kind put back as it was at layout.
void restore_text(newmenu_item &item)
{
	// The size passed is the buffer's whole capacity, so a longer saved text is cut and still
	// terminated. A negative text_len counts as 0.
	const int len = std::max(0, item.text_len());
	std::snprintf(item.text, static_cast<std::size_t>(len) + 1, "%s", item.saved_text.data());
	// For the input kinds value is the typing position, and -1 means typing has not begun: the
	// next character then replaces the whole text, while Backspace starts from its end.
	item.value = -1;
}

// Undo the edit of an input-on-demand item and leave edit mode.
void imenu_undo(newmenu_item &item)
{
	restore_text(item);
	item.imenu().group = 0;
}

void strip_end_whitespace(char *s)
{
	// The test of n stops at the start of an empty or all-blank string, and the cast is needed
	// because isspace is undefined for negative values.
	std::size_t n = std::strlen(s);
	while (n && std::isspace(static_cast<unsigned char>(s[n - 1])))
		s[--n] = 0;
}

// An input-on-demand item starts its edit: an empty slot starts empty.
void imenu_begin_edit(newmenu_item &item)
{
	item.imenu().group = 1;
	// This string is what an empty slot shows. It is compared without regard to case with the text
	// saved at layout, and on a match the edit starts from nothing instead of from the
	// placeholder.
	const char *const empty = Text_string[67];
	if (empty && !strcasecmp(item.saved_text.data(), empty))
	{
		item.text[0] = 0;
		item.value = -1;
	}
	else
		strip_end_whitespace(item.text);
}

// What a move does to the item it leaves.
void leave_item(newmenu_item &item)
{
	// A plain input keeps what was typed and only forgets its position, so typing after a return
	// starts over. An on-demand input that is left in mid-edit loses the edit.
	if (item.type == NM_TYPE_INPUT)
		item.value = -1;
	else if (imenu_editing(item))
		imenu_undo(item);
}

// The slider's bar: the two ends and a cell per value, the knob at value
// (counted from the first cell) when knob is set.
std::string slider_bar(const newmenu_item &item, bool knob)
{
	const auto &r = item.range();
	// A range of 0 to 10 gives 11 cells and a bar of 13 characters; value 3 puts the knob at index
	// 4, after the left end. The cap of 250 holds the bar to 252 characters, so that with its tab
	// it fits the 255 that newmenu_draw allows. A reversed range gives no cells.
	const int cells = std::clamp(r.max_value - r.min_value + 1, 0, 250);
	std::string bar(1, NM_GLYPH_SLIDER_LEFT);
	bar.append(static_cast<std::size_t>(cells), NM_GLYPH_SLIDER_CELL);
	bar += NM_GLYPH_SLIDER_RIGHT;
	if (knob && item.value >= 0 && item.value < cells)
		bar[static_cast<std::size_t>(item.value) + 1] = NM_GLYPH_SLIDER_KNOB;
	return bar;
}

void clamp_value(newmenu_item &item)
{
	const auto &r = item.range();
	// The upper bound is raised to the lower one for a reversed range, because std::clamp is
	// undefined when its bounds cross.
	item.value = std::clamp(item.value, r.min_value, std::max(r.min_value, r.max_value));
}

// Measures the items from top to bottom, derives the menu's size and place from them, then moves
// the items to their final positions and settles the radio groups and the current item. It needs
// at least one item. It also runs again from newmenu_draw, where it takes the present input texts
// as the saved ones and ends an on-demand edit.
void newmenu_create_structure(newmenu &menu)
{
	const nm_units un = nm_get_units();
	const int screen_w = nm_screen_width(), screen_h = nm_screen_height();
	const nm_size title = nm_string_size(title_font(), menu.title);
	int title_w = title.w, title_h = title.h;
	if (menu.subtitle)
	{
		const nm_size sub = nm_string_size(nm_font(NM_FONT_SUBTITLE), menu.subtitle);
		title_h += sub.h;
		title_w = std::max(title_w, sub.w);
	}
	const int start_h = static_cast<int>(static_cast<float>(title_h) + 5 * un.v);
	int h = start_h, w = 0;
	const grs_font *const font = item_font(menu);
	int aw_max = 0, right_offset_max = 0;
	for (newmenu_item &item : menu.item_range())
	{
		// Still without the top margin, which the later loop adds together with x.
		item.y = static_cast<int16_t>(h);
		const nm_size size = nm_string_size(font, item.text);
		int item_w = size.w;
		item.right_offset = 0;
		item.saved_text.copy_if("");
		switch (item.type)
		{
		case NM_TYPE_SLIDER:
		{
			const std::string bar = slider_bar(item, false);
			item.saved_text.copy_if(bar.c_str());
			// The bar needs room beside the label. aw_max holds the largest aw of the items above
			// this one, since it is updated at the end of each pass.
			item_w = size.w + aw_max + nm_string_size(font, bar.c_str()).w;
			break;
		}
		case NM_TYPE_CHECK:
			// Despite its name this room lies left of the text, where nm_rstring draws the mark.
			// Taking the wider of the two glyphs keeps the layout the same when the box is
			// toggled.
			item.right_offset = static_cast<int16_t>(std::max(nm_string_size(font, "\x81").w, nm_string_size(font, "\x82").w));
			break;
		case NM_TYPE_RADIO:
			item.right_offset = static_cast<int16_t>(std::max(nm_string_size(font, "\x7f").w, nm_string_size(font, "\x80").w));
			break;
		case NM_TYPE_NUMBER:
		{
			// Sixteen bytes hold any 32-bit number, whose longest form takes 11 characters and the
			// terminator.
			char low[16], high[16];
			std::snprintf(low, sizeof(low), "%d", item.number().min_value);
			std::snprintf(high, sizeof(high), "%d", item.number().max_value);
			// Room for the wider of the two bounds, left of the text: a range of -5 to 100
			// measures both "-5" and "100".
			item.right_offset = static_cast<int16_t>(std::max(nm_string_size(font, low).w, nm_string_size(font, high).w));
			break;
		}
		case NM_TYPE_INPUT:
		case NM_TYPE_INPUT_MENU:
			// The copy that restore_text puts back when an edit is undone; at most 255 characters
			// are kept.
			item.saved_text._copy_n(0, item.text, strnlen(item.text, 255));
			// The width follows the permitted length and not the present text, so the box does not
			// change while typing. With u = 1 a length of 8 gives 8 * 9 = 72, and a length of 20
			// gives 180, which a plain input cuts to 120.
			item_w = static_cast<int>(static_cast<float>(item.text_len()) * (1 + 8 * un.u));
			if (item.type == NM_TYPE_INPUT)
				item_w = std::min(item_w, static_cast<int>(120 * un.u));
			else
				item.imenu().group = 0;
			item.value = -1;
			break;
		default:
			break;
		}
		item.w = static_cast<int16_t>(item_w);
		item.h = static_cast<int16_t>(size.h);
		w = std::max(w, item_w);
		h = static_cast<int>(static_cast<float>(h + size.h) + un.v);
		aw_max = std::max(aw_max, size.aw);
		right_offset_max = std::max<int>(right_offset_max, item.right_offset);
	}
	const int nitems = static_cast<int>(menu.nitems);
	if (menu.max_on_menu < nitems)
	{
		// A scroll box has the fixed height of max_on_menu lines, however many items there are.
		menu.is_scroll_box = 1;
		menu.max_displayable = menu.max_on_menu;
		h = start_h + line_height(menu) * menu.max_on_menu;
		// Starts the view so that the current item has rows below it. With 14 rows and 30 items,
		// item 12 gives an offset of min(12 + 4 - 14, 16) = 2, so rows 2 to 15 show. Item 29 gives
		// 16, the last full view.
		if (menu.citem >= menu.max_on_menu - 3)
			menu.scroll_offset = std::min(menu.citem + 4 - menu.max_on_menu, nitems - menu.max_on_menu);
	}
	else
	{
		// With max_on_menu equal to the item count the largest scroll offset is 0, so the
		// scrolling code needs no special case for a menu that fits.
		menu.max_on_menu = nitems;
		menu.is_scroll_box = 0;
	}
	// One common width lines up the slider bars and the texts after a tab at the right edge, and
	// makes the mouse area of a row as wide as the menu's content.
	for (newmenu_item &item : menu.item_range())
		item.w = static_cast<int16_t>(w);
	int content_w = w + right_offset_max, shift = 0;
	if (title_w > content_w)
	{
		// A wider title widens the menu, and the items move right by half the difference: a title
		// of 200 over content of 120 gives 40.
		shift = (title_w - content_w) / 2;
		content_w = title_w;
	}
	// The 30 units are a margin of 15 on each side; the item positions and the title use the same
	// 15.
	menu.w = content_w + 30 * un.sx;
	menu.h = h + 30 * un.sy;
	// Centred on the screen; a menu larger than the screen starts at its edge, as a negative
	// position could not go into the unsigned canvas coordinates.
	menu.x = std::max(0, (screen_w - menu.w) / 2);
	menu.y = std::max(0, (screen_h - menu.h) / 2);
	// Loads the picture, and with it the palette, already at layout instead of at the first draw.
	if (menu.filename && nm_can_draw())
		nm_draw_background1(menu.filename);
	for (newmenu_item &item : menu.item_range())
	{
		// Every text starts in the same column, right of the widest mark or number of the menu.
		item.x = static_cast<int16_t>(shift + right_offset_max + 15 * un.sx);
		item.y = static_cast<int16_t>(item.y + 15 * un.sy);
	}
	// Each radio group has exactly one button set: its first set one, or
	// its first one.
	for (unsigned i = 0; i < menu.nitems; ++i)
	{
		newmenu_item &first = menu.items[i];
		if (first.type != NM_TYPE_RADIO)
			continue;
		bool earlier = false;
		for (unsigned j = 0; j < i; ++j)
			if (menu.items[j].type == NM_TYPE_RADIO && menu.items[j].radio().group == first.radio().group)
				earlier = true;
		// Each group is handled once, at its first button; later members are skipped.
		if (earlier)
			continue;
		// Values 0, 1, 1 become 0, 1, 0, and values 0, 0, 0 become 1, 0, 0.
		bool set = false;
		for (unsigned j = i; j < menu.nitems; ++j)
		{
			newmenu_item &other = menu.items[j];
			if (other.type != NM_TYPE_RADIO || other.radio().group != first.radio().group)
				continue;
			if (other.value && !set)
				set = true;
			else
				other.value = 0;
		}
		if (!set)
			first.value = 1;
	}
	// -1 means no current item and is left alone. Another index is brought into range and moved
	// forward past plain texts, wrapping at the end.
	if (menu.citem != -1)
	{
		menu.citem = std::clamp(menu.citem, 0, nitems - 1);
		menu.dblclick_flag = 1;
		int steps = 0;
		while (menu.items[menu.citem].type == NM_TYPE_TEXT)
		{
			menu.citem = (menu.citem + 1) % nitems;
			// More steps than items means that a full round found only texts. The menu is then
			// marked all_text, and newmenu_scroll moves the view instead of a selection.
			if (++steps > nitems)
			{
				menu.citem = 0;
				menu.all_text = 1;
				break;
			}
		}
	}
	// needs_layout compares these with the present values. If they were not stored, each draw
	// would lay the menu out again.
	menu.swidth = static_cast<int16_t>(screen_w);
	menu.sheight = static_cast<int16_t>(screen_h);
	menu.fntscalex = FNTScaleX;
	menu.fntscaley = FNTScaleY;
	menu.mouse_state = 0;
}

// Text drawing in the current canvas.

void draw_part(int x, int y, const char *s, std::size_t n)
{
	// The copy supplies the terminator that a piece from the middle of a text lacks.
	std::string part(s, n);
	gr_string(x, y, part.c_str());
}

// Measures in the font of the current canvas, so the font must be set first; nm_string_size is for
// use outside drawing.
int string_width(const char *s)
{
	int w = 0, h = 0, aw = 0;
	gr_get_string_size(s, &w, &h, &aw);
	return w;
}

// Distances from the start of the text, in units of u.
constexpr int tab_stops[] = {18, 90, 127, 165, 231, 256};

void nm_string(int w, int x, int y, const char *text, int tabs_flag)
{
	if (!text)
		return;
	const nm_units un = nm_get_units();
	const char *const tab = std::strchr(text, '\t');
	// With tabs_flag each tab moves on to the next stop, counted from x and not from the end of
	// the last piece: with u = 2 the text after the second tab starts at x + 180.
	if (tabs_flag)
	{
		const char *s = text;
		int px = x;
		for (unsigned stop = 0;;)
		{
			const char *const end = std::strchr(s, '\t');
			draw_part(px, y, s, end ? static_cast<std::size_t>(end - s) : std::strlen(s));
			if (!end)
				return;
			s = end + 1;
			// The test keeps the index inside the table; once the stops are used up, px stays at
			// the last one.
			if (stop < std::size(tab_stops))
				px = x + static_cast<int>(static_cast<float>(tab_stops[stop++]) * un.u);
		}
	}
	// A single tab splits the text into a left part and a part that ends at x + w: with w 100 and
	// a right part 30 wide, that part starts at x + 70. With two or more tabs, or without a width,
	// the text is drawn as it is.
	if (tab && w > 0 && !std::strchr(tab + 1, '\t'))
	{
		draw_part(x, y, text, static_cast<std::size_t>(tab - text));
		gr_string(x + w - string_width(tab + 1), y, tab + 1);
		return;
	}
	gr_string(x, y, text);
}

// Text that ends 3 u left of x.
void nm_rstring(int x, int y, const char *text)
{
	const nm_units un = nm_get_units();
	// With u = 2, x = 100 and a text 10 wide the text starts at 100 - 6 - 10 = 84.
	gr_string(x - static_cast<int>(3 * un.u) - string_width(text), y, text);
}

void nm_string_inputbox(int w, int x, int y, const char *text, int current)
{
	const nm_units un = nm_get_units();
	const std::size_t len = std::strlen(text);
	// Long texts are cut at the front, here to the last 75 characters and below until they fit, so
	// that the end, where typing happens, stays in view.
	if (len > 75)
		text += len - 75;
	if (!w)
		w = string_width(text);
	// The 10 u held back leave room for the cursor behind the text.
	while (*text && string_width(text) > w - static_cast<int>(10 * un.u))
		++text;
	int tw = 0, th = 0, aw = 0;
	gr_get_string_size(text, &tw, &th, &aw);
	const int u = static_cast<int>(un.u), u2 = static_cast<int>(2 * un.u), top = y - static_cast<int>(un.v);
	// The order matters: the left edge and then the inner field are painted over the first, larger
	// rectangle, whose uncovered rest forms the border.
	gr_rect(x - u2, top, x + w, y + th, gr_find_closest_color(10, 10, 10));
	gr_rect(x - u2, top, x, y + th, gr_find_closest_color(4, 4, 4));
	gr_rect(x - u, top, x + w - u, y + th, gr_find_closest_color(0, 0, 0));
	gr_string(x, y, text);
	// The cursor shows while this bit of the clock is set, so it blinks with equal times on and
	// off.
	if (current && (timer_query() & 0x8000))
		gr_string(x + tw, y, "_");
}

// The scroll arrows' glyphs in the current font.
const char *up_arrow()
{
#if VK_GAME == 1
	return "+";
#else
	// The glyph depends on the font that is set, so newmenu_draw sets arrow_font before it asks
	// for an arrow.
	return grd_curcanv->cv_font == nm_font(NM_FONT_SMALL) ? "\x82" : "\x87";
#endif // VK_GAME == 1
}

const char *down_arrow()
{
#if VK_GAME == 1
	return "+";
#else
	return grd_curcanv->cv_font == nm_font(NM_FONT_SMALL) ? "\x80" : "\x88";
#endif // VK_GAME == 1
}

const grs_font *arrow_font(const newmenu &menu)
{
	return nm_font(menu.tiny_mode ? NM_FONT_SMALL : NM_FONT_CURRENT);
}

bool needs_layout(const newmenu &menu)
{
	return menu.swidth != nm_screen_width() || menu.sheight != nm_screen_height() || menu.fntscalex != FNTScaleX || menu.fntscaley != FNTScaleY;
}

// The callback's view of an event: 0 to go on; else the handler's answer.
int call_subfunction(newmenu &menu, const d_event &event)
{
	// Callers read the answer in the same way: -2 and below closes the menu with that number as
	// its result, and another non-zero answer means the event was dealt with.
	return menu.subfunction ? menu.subfunction(&menu, event, menu.userdata) : 0;
}

void newmenu_draw(window *wind, newmenu &menu)
{
	if (needs_layout(menu))
	{
		newmenu_create_structure(menu);
		// The window's canvas must follow the new position and size, or the menu would be drawn at
		// its old place. This happens even when nothing can be drawn, so the mouse tests stay
		// right.
		gr_init_sub_canvas(wind->w_canv, nm_screen_canvas(), static_cast<uint16_t>(menu.x), static_cast<uint16_t>(menu.y), static_cast<uint16_t>(menu.w), static_cast<uint16_t>(menu.h));
	}
	if (!nm_can_draw())
		return;
	const nm_units un = nm_get_units();
	// The backgrounds are placed in screen coordinates, so the whole screen is current until they
	// are done; from the window's canvas on, positions are relative to the menu.
	gr_set_default_canvas();
	if (menu.filename)
		nm_draw_background1(menu.filename);
	else
		nm_draw_background(menu.x - (menu.is_scroll_box ? static_cast<int>(5 * un.u) : 0), menu.y, menu.x + menu.w - 1, menu.y + menu.h - 1);
	gr_set_current_canvas(window_get_canvas(*wind));
	const int ty = 15 * un.sy;
	if (menu.title)
	{
		gr_set_curfont(title_font());
		gr_set_fontcolor(gr_find_closest_color(62, 62, 62), -1);
		gr_string(GR_CENTER_X, ty, menu.title);
	}
	if (menu.subtitle)
	{
		gr_set_curfont(nm_font(NM_FONT_SUBTITLE));
		gr_set_fontcolor(gr_find_closest_color(42, 42, 42), -1);
		gr_string(GR_CENTER_X, ty + nm_string_size(title_font(), menu.title).h, menu.subtitle);
	}
	const int line = line_height(menu);
	// The items keep their positions in the full list, and scrolling moves them up by whole lines:
	// offset 3 with lines of 15 gives 45 pixels.
	const int shift = menu.scroll_offset * line;
	const int last = std::min<int>(menu.scroll_offset + menu.max_displayable, static_cast<int>(menu.nitems));
	for (int i = menu.scroll_offset; i < last; ++i)
	{
		newmenu_item &item = menu.items[i];
		const bool current = i == menu.citem && !menu.all_text;
		if (menu.tiny_mode)
		{
			gr_set_curfont(nm_font(NM_FONT_SMALL));
			// In tiny mode a text that begins with a tab takes the bright colour, whether or not
			// it is the current item.
			if (item.text && item.text[0] == '\t')
				gr_set_fontcolor(gr_find_closest_color(63, 63, 63), -1);
			else if (current)
				gr_set_fontcolor(gr_find_closest_color(57, 49, 20), -1);
			else
				gr_set_fontcolor(gr_find_closest_color(29, 29, 47), -1);
		}
		else
		{
			gr_set_curfont(nm_font(current ? NM_FONT_CURRENT : NM_FONT_NORMAL));
			gr_set_fontcolor(gr_find_closest_color(63, 63, 63), -1);
		}
		const int x = item.x, y = item.y - shift;
		switch (item.type)
		{
		case NM_TYPE_MENU:
		case NM_TYPE_TEXT:
			nm_string(item.w, x, y, item.text, menu.tabs_flag);
			break;
		case NM_TYPE_CHECK:
			nm_string(item.w, x, y, item.text, menu.tabs_flag);
			nm_rstring(x, y, item.value ? "\x82" : "\x81");
			break;
		case NM_TYPE_RADIO:
			nm_string(item.w, x, y, item.text, menu.tabs_flag);
			nm_rstring(x, y, item.value ? "\x80" : "\x7f");
			break;
		case NM_TYPE_NUMBER:
		{
			// Clamped before it is shown, because a callback or the caller can set the value
			// directly.
			clamp_value(item);
			char number[16];
			std::snprintf(number, sizeof(number), "%d", item.value);
			nm_string(item.w, x, y, item.text, menu.tabs_flag);
			nm_rstring(x, y, number);
			break;
		}
		case NM_TYPE_INPUT:
			nm_string_inputbox(item.w, x, y, item.text, current);
			break;
		case NM_TYPE_INPUT_MENU:
			if (item.imenu().group)
				nm_string_inputbox(item.w, x, y, item.text, current);
			else
				nm_string(item.w, x, y, item.text, menu.tabs_flag);
			break;
		case NM_TYPE_SLIDER:
		{
			clamp_value(item);
			const std::string bar = slider_bar(item, true);
			std::string shown = item.text ? item.text : "";
			// The label is cut so that label, tab and bar together stay within 255 characters: a
			// bar of 13 leaves 255 - 14 = 241 for the label.
			shown.resize(std::min<std::size_t>(shown.size(), 255 - std::min<std::size_t>(255, bar.size() + 1)));
			shown += '\t';
			shown += bar;
			item.saved_text.copy_if(shown.c_str());
			draw_part(x, y, shown.c_str(), shown.size() - bar.size() - 1);
			// The bar ends at the right edge of the item. newmenu_mouse works out the bar's left
			// end by the same rule, so the two must change together.
			gr_string(x + item.w - string_width(bar.c_str()), y, bar.c_str());
			break;
		}
		}
	}
	if (menu.is_scroll_box)
	{
		gr_set_curfont(arrow_font(menu));
		const int ax = 15 * un.sx - static_cast<int>(12 * un.u);
		// The arrows stand beside the first and last visible rows, and blanks are drawn where
		// there is nothing more to scroll to. pointer_over_arrow repeats this position.
		gr_string(ax, menu.items[menu.scroll_offset].y - shift, menu.scroll_offset > 0 ? up_arrow() : "  ");
		gr_string(ax, menu.items[last - 1].y - shift, last < static_cast<int>(menu.nitems) ? down_arrow() : "  ");
	}
	// The callback draws last, over the finished menu and with the screen as its canvas. Its
	// answer is not used here.
	gr_set_default_canvas();
	call_subfunction(menu, d_event{EVENT_NEWMENU_DRAW});
}

// Makes the item current for a letter jump, and lets the view follow it.
void follow_item(newmenu &menu, int i)
{
	menu.citem = i;
	const int n = static_cast<int>(menu.nitems);
	// Scrolls down until four rows lie below the item, or the list ends. With 14 rows and offset
	// 0, item 10 gives 10 + 4 >= 14, so the offset becomes 1. The second loop does the same for
	// the rows above.
	while (menu.citem + 4 >= menu.scroll_offset + menu.max_on_menu && menu.scroll_offset < n - menu.max_on_menu)
		++menu.scroll_offset;
	while (menu.scroll_offset >= menu.citem - 3 && menu.scroll_offset > 0)
		--menu.scroll_offset;
}

// Sets a radio button and clears the others of its group: whether one was
// cleared.
bool set_radio(newmenu &menu, int i)
{
	newmenu_item &item = menu.items[i];
	// One button of a group is set from layout on, so clearing none means the chosen button was
	// already set, and the callers then report no change.
	bool cleared = false;
	for (newmenu_item &other : menu.item_range())
		if (&other != &item && other.type == NM_TYPE_RADIO && other.radio().group == item.radio().group && other.value)
		{
			other.value = 0;
			cleared = true;
		}
	item.value = 1;
	return cleared;
}

// Chooses the current item: the callback sees the selection, and unless it
// keeps the menu the menu closes with the item as its result.
window_event_result choose(newmenu &menu)
{
	// The window is noted first because the callback may close it, which frees the menu. After
	// that only this copy may be used, and window_exists tells whether the menu is still there.
	window *const wind = menu.wind;
	const int citem = menu.citem;
	const int r = call_subfunction(menu, d_select_event{citem});
	if (!window_exists(wind))
		return window_event_result::handled;
	// -2 or below closes the menu with the callback's number as the result, another non-zero
	// answer keeps it open, and 0 closes it with the item's index.
	if (r <= -2)
	{
		if (menu.rval)
			*menu.rval = r;
		return window_event_result::close;
	}
	if (r)
		return window_event_result::handled;
	if (menu.rval)
		*menu.rval = citem;
	return window_event_result::close;
}

// Sends the change of the current item to the callback: the handler's
// answer (close when the callback asked for it).
window_event_result send_changed(newmenu &menu)
{
	window *const wind = menu.wind;
	// Unlike in choose, an answer of 0 leaves the menu open.
	const int r = call_subfunction(menu, d_change_event{menu.citem});
	if (!window_exists(wind))
		return window_event_result::handled;
	if (r <= -2)
	{
		if (menu.rval)
			*menu.rval = r;
		return window_event_result::close;
	}
	return window_event_result::handled;
}

// The keypad keys that Num Lock turns into digits and the "." key.
int numlock_key(int k)
{
	switch (k)
	{
	case KEY_PAD0:
		return KEY_0;
	case KEY_PAD1:
		return KEY_1;
	case KEY_PAD2:
		return KEY_2;
	case KEY_PAD3:
		return KEY_3;
	case KEY_PAD4:
		return KEY_4;
	case KEY_PAD5:
		return KEY_5;
	case KEY_PAD6:
		return KEY_6;
	case KEY_PAD7:
		return KEY_7;
	case KEY_PAD8:
		return KEY_8;
	case KEY_PAD9:
		return KEY_9;
	case KEY_PADPERIOD:
		return KEY_PERIOD;
	default:
		return 0;
	}
}

// Letter jump: the next choosable item whose text starts with c.
bool letter_jump(newmenu &menu, int c)
{
	const int n = static_cast<int>(menu.nitems);
	const int start = menu.citem;
	// Starts behind the current item and wraps, so the current item itself comes last: with 5
	// items and item 3 current the order is 4, 0, 1, 2, 3.
	for (int step = 1; step <= n; ++step)
	{
		const int i = (start + step) % n;
		// Each item tried becomes current, so that the view is scrolled along on the way to the
		// match.
		follow_item(menu, i);
		const newmenu_item &item = menu.items[i];
		if (item.type == NM_TYPE_TEXT || !item.text)
			continue;
		const char *t = item.text;
		while (*t == ' ')
			++t;
		if (std::tolower(static_cast<unsigned char>(*t)) == std::tolower(c))
			return true;
	}
	// Nothing matched, so the item from before the search becomes current again.
	follow_item(menu, start);
	return true;
}

// Works in two stages: keys for the menu as a whole, then typing, letter jumps and value changes
// for the item that is current by then. Choosing, starting or undoing an edit, and toggling return
// from the first stage.
window_event_result newmenu_key_command(newmenu &menu, const d_event &event)
{
	int k = event_key_get(event);
	const int old_choice = menu.citem;
	bool changed = false;
	window_event_result rval = window_event_result::ignored;
	bool navigation = true;
	// With Num Lock on a keypad key counts as its digit and skips the menu keys; otherwise keypad
	// 8 would move the selection instead of typing an 8.
	if (keyd_pressed.pressed[KEY_NUMLOCK])
		if (const int digit = numlock_key(k))
		{
			k = digit;
			navigation = false;
		}
	if (navigation)
		switch (k)
		{
		case KEY_DOWN:
		case KEY_PAD2:
		case KEY_TAB:
			newmenu_scroll(&menu, 1);
			rval = window_event_result::handled;
			break;
		case KEY_UP:
		case KEY_PAD8:
		case KEY_SHIFTED + KEY_TAB:
			newmenu_scroll(&menu, -1);
			rval = window_event_result::handled;
			break;
		case KEY_PAGEDOWN:
			newmenu_scroll(&menu, 10);
			rval = window_event_result::handled;
			break;
		case KEY_PAGEUP:
			newmenu_scroll(&menu, -10);
			rval = window_event_result::handled;
			break;
		case KEY_END:
		case KEY_PAD1:
			// The item count is always far enough, because newmenu_scroll stops at the last
			// choosable item.
			newmenu_scroll(&menu, static_cast<int>(menu.nitems));
			rval = window_event_result::handled;
			break;
		case KEY_HOME:
		case KEY_PAD7:
			newmenu_scroll(&menu, -static_cast<int>(menu.nitems));
			rval = window_event_result::handled;
			break;
		case KEY_ENTER:
		case KEY_PADENTER:
			if (menu.citem >= 0 && menu.items[menu.citem].type == NM_TYPE_INPUT_MENU)
			{
				newmenu_item &item = menu.items[menu.citem];
				// The first Enter opens the edit; the second ends it, keeps the typed text and
				// chooses the item.
				if (!item.imenu().group)
				{
					imenu_begin_edit(item);
					return window_event_result::handled;
				}
				item.imenu().group = 0;
			}
			return choose(menu);
		case KEY_ESC:
			// Escape in an edit undoes only the edit. Otherwise it closes the menu without writing
			// a result, so newmenu_do2 returns its initial -1.
			if (menu.citem >= 0 && imenu_editing(menu.items[menu.citem]))
			{
				imenu_undo(menu.items[menu.citem]);
				return window_event_result::handled;
			}
			return window_event_result::close;
		case KEY_SPACEBAR:
			if (menu.citem >= 0)
			{
				newmenu_item &item = menu.items[menu.citem];
				if (item.type == NM_TYPE_CHECK)
				{
					// A check box reports each toggle by key, but a radio button reports only when
					// the set button of its group changed.
					item.value = !item.value;
					return send_changed(menu);
				}
				if (item.type == NM_TYPE_RADIO)
				{
					if (set_radio(menu, menu.citem))
						return send_changed(menu);
					return window_event_result::handled;
				}
			}
			rval = window_event_result::handled;
			break;
		default:
			break;
		}
	if (old_choice != menu.citem)
		rval = window_event_result::handled;
	// The rest works on the current item and would index with -1.
	if (menu.citem < 0)
		return rval;
	newmenu_item &item = menu.items[menu.citem];
	switch (item.type)
	{
	case NM_TYPE_MENU:
	case NM_TYPE_CHECK:
	case NM_TYPE_RADIO:
	case NM_TYPE_NUMBER:
	case NM_TYPE_SLIDER:
	{
		const int c = key_ascii();
		// 255 and above is taken as a key without a character. Space is left out because it
		// toggles checks and radio buttons and adds 10 to numbers and sliders.
		if (c < 255 && c != ' ' && !menu.all_text)
		{
			letter_jump(menu, c);
			return window_event_result::handled;
		}
		break;
	}
	case NM_TYPE_INPUT:
	case NM_TYPE_INPUT_MENU:
	{
		if (item.type == NM_TYPE_INPUT_MENU && !item.imenu().group)
			break;
		const int len = item.text_len();
		if (k == KEY_BACKSP || k == KEY_LEFT || k == KEY_PAD4)
		{
			// The first Backspace works from the end of the existing text: "CAT" sets the position
			// to 3, then cuts at index 2 and leaves "CA".
			if (item.value == -1)
				item.value = static_cast<int>(std::strlen(item.text));
			if (item.value > 0)
				item.text[--item.value] = 0;
			// Only a plain input reports each edit; an on-demand input is reported when it is
			// chosen.
			changed = item.type == NM_TYPE_INPUT;
			rval = window_event_result::handled;
			break;
		}
		int c = key_ascii();
		if (c >= 255)
			break;
		// The key counts as handled even if the character is then refused for lack of room or by
		// the allowed set.
		rval = window_event_result::handled;
		// The first character typed replaces the old text: typing D over "CAT" leaves "D".
		if (item.value == -1)
			item.value = 0;
		// The position stays below text_len before a character is stored, so the terminator after
		// it lands at text_len at most.
		if (item.value >= len)
			break;
		if (char_disallowed(static_cast<char>(c)))
		{
			// Where spaces are barred but underscores are allowed, a space is entered as an
			// underscore.
			if (c == ' ' && !char_disallowed('_'))
				c = '_';
			else
				break;
		}
		item.text[item.value++] = static_cast<char>(c);
		item.text[item.value] = 0;
		changed = item.type == NM_TYPE_INPUT;
		break;
	}
	default:
		break;
	}
	if (item.type == NM_TYPE_NUMBER || item.type == NM_TYPE_SLIDER)
	{
		const int old = item.value;
		switch (k)
		{
		case KEY_LEFT:
		case KEY_PAD4:
			--item.value;
			break;
		case KEY_RIGHT:
		case KEY_PAD6:
			++item.value;
			break;
		case KEY_BACKSP:
			item.value -= 10;
			break;
		case KEY_SPACEBAR:
			item.value += 10;
			break;
		default:
			break;
		}
		// Clamping comes before the comparison, so a key that pushes against an end reports
		// nothing: at a maximum of 10, Right gives 11, then 10 again.
		clamp_value(item);
		if (item.value != old)
			changed = true;
	}
	if (changed)
		return send_changed(menu);
	return rval;
}

// Whether the pointer (in the menu's canvas) is over a visible item.
bool pointer_over(const newmenu &menu, int i, int mx, int my)
{
	if (i < menu.scroll_offset || i >= menu.scroll_offset + menu.max_displayable || i >= static_cast<int>(menu.nitems))
		return false;
	const nm_units un = nm_get_units();
	const newmenu_item &item = menu.items[i];
	// The 13 u on either side make the marks and numbers left of the text clickable too.
	const int x1 = item.x - static_cast<int>(13 * un.u), x2 = item.x + item.w + static_cast<int>(13 * un.u);
	// Must use the same shift as newmenu_draw, or clicks would hit other rows than the ones shown.
	const int y1 = item.y - menu.scroll_offset * line_height(menu), y2 = y1 + item.h;
	return mx > x1 && mx < x2 && my > y1 && my < y2;
}

// Whether the pointer is over the scroll arrow beside visible row i.
bool pointer_over_arrow(const newmenu &menu, int i, const char *arrow, int mx, int my)
{
	const nm_units un = nm_get_units();
	const nm_size size = nm_string_size(arrow_font(menu), arrow);
	// The same offset from the margin as in newmenu_draw.
	const int x1 = 15 * un.sx - static_cast<int>(12 * un.u);
	const int y1 = menu.items[i].y - menu.scroll_offset * line_height(menu);
	return mx > x1 && mx < x1 + size.w && my > y1 && my < y1 + size.h;
}

const char *arrow_glyph(const newmenu &menu, bool up)
{
#if VK_GAME == 1
	(void)menu;
	(void)up;
	return "+";
#else
	// No arrow font is set in a canvas during mouse events, so the glyph follows from tiny_mode.
	// The choice must agree with up_arrow and down_arrow for the clickable size to match.
	if (menu.tiny_mode)
		return up ? "\x82" : "\x80";
	return up ? "\x87" : "\x88";
#endif // VK_GAME == 1
}

window_event_result newmenu_mouse(window *wind, newmenu &menu, const d_event &event)
{
	const unsigned button = static_cast<const d_event_mousebutton &>(event).button;
	const bool down = event.type == EVENT_MOUSE_BUTTON_DOWN;
	int mx = 0, my = 0, mz = 0;
	mouse_get_pos(&mx, &my, &mz);
	const grs_canvas &canvas = window_get_canvas(*wind);
	// The pointer comes in screen coordinates and is moved to the menu's canvas, in which the
	// items are laid out.
	mx -= canvas.cv_bitmap.bm_x;
	my -= canvas.cv_bitmap.bm_y;
	bool changed = false;
	window_event_result rval = window_event_result::ignored;
	const int n = static_cast<int>(menu.nitems);
	if (button == MBTN_LEFT)
		menu.mouse_state = down;
	if (button == MBTN_LEFT && down && !menu.all_text)
	{
		for (int i = menu.scroll_offset; i < std::min(n, menu.scroll_offset + menu.max_displayable); ++i)
		{
			if (!pointer_over(menu, i, mx, my))
				continue;
			newmenu_item &item = menu.items[i];
			if (item.type == NM_TYPE_TEXT)
			{
				// A click on plain text ends here: with mouse_state cleared the arrow and slider
				// tests below are skipped.
				menu.mouse_state = 0;
				break;
			}
			// Done before citem changes, while the item being left can still be found; a click on
			// the item that is already current keeps its edit.
			if (i != menu.citem && menu.citem >= 0)
				leave_item(menu.items[menu.citem]);
			if (item.type == NM_TYPE_INPUT && i != menu.citem)
				item.value = -1;
			menu.citem = i;
			rval = window_event_result::handled;
			if (item.type == NM_TYPE_RADIO)
				changed = set_radio(menu, i);
			else if (item.type == NM_TYPE_CHECK)
			{
				item.value = !item.value;
				changed = menu.is_scroll_box;
			}
			break;
		}
		if (menu.mouse_state)
		{
			if (menu.is_scroll_box)
			{
				const fix64 now = timer_query();
				const int last = std::min(n, menu.scroll_offset + menu.max_displayable) - 1;
				if (menu.scroll_offset > 0 && pointer_over_arrow(menu, menu.scroll_offset, arrow_glyph(menu, true), mx, my))
				{
					// Scrolls at most once per fifth of F1_0 on the clock. A click that comes too
					// early is still consumed.
					if (now - ScrollTime > F1_0 / 5)
					{
						newmenu_scroll(&menu, -1);
						ScrollTime = now;
					}
					rval = window_event_result::handled;
				}
				else if (last + 1 < n && pointer_over_arrow(menu, last, arrow_glyph(menu, false), mx, my))
				{
					if (now - ScrollTime > F1_0 / 5)
					{
						newmenu_scroll(&menu, 1);
						ScrollTime = now;
					}
					rval = window_event_result::handled;
				}
			}
			// The search above has already made the clicked item current, so one click both
			// selects a slider and sets it.
			if (menu.citem >= 0 && menu.items[menu.citem].type == NM_TYPE_SLIDER && pointer_over(menu, menu.citem, mx, my))
			{
				newmenu_item &item = menu.items[menu.citem];
				const grs_font *const font = item_font(menu);
				const std::string bar = slider_bar(item, true);
				const int bar_w = nm_string_size(font, bar.c_str()).w;
				const int left_w = nm_string_size(font, "\x83").w, right_w = nm_string_size(font, "\x84").w;
				const int right_edge = item.x + item.w, bar_left = right_edge - bar_w;
				const auto &r = item.range();
				const int old = item.value;
				if (mx > bar_left && mx < bar_left + left_w)
					item.value = r.min_value;
				else if (mx > right_edge && mx < right_edge + right_w)
					item.value = r.max_value;
				else if (mx > bar_left + left_w && mx < right_edge - left_w)
				{
					// The width between the ends is shared among the values: (118 - 4 - 4) / 11 =
					// 10 pixels for a range of 0 to 10, so a click 35 pixels past the left end
					// gives 3. The tests against 0 avoid a division by zero for a reversed range
					// and for a bar narrower than its number of values.
					const int cell = (bar_w - left_w - right_w) / std::max(1, r.max_value - r.min_value + 1);
					if (cell > 0)
						item.value = (mx - bar_left - left_w) / cell;
				}
				if (item.value != old)
					changed = true;
				rval = window_event_result::handled;
			}
		}
	}
	else if (button == MBTN_LEFT && !down && !menu.all_text)
	{
		if (menu.citem >= 0)
		{
			newmenu_item &item = menu.items[menu.citem];
			// A menu item is chosen on release and only if the pointer is still over it, so moving
			// away before letting go cancels the click.
			if (item.type == NM_TYPE_MENU && pointer_over(menu, menu.citem, mx, my))
				return choose(menu);
			if (item.type == NM_TYPE_INPUT_MENU && !item.imenu().group && pointer_over(menu, menu.citem, mx, my))
			{
				imenu_begin_edit(item);
				rval = window_event_result::handled;
			}
		}
	}
	else if (button == MBTN_RIGHT && down)
	{
		// The right button acts like Escape: it first undoes an edit and otherwise closes the
		// menu.
		if (menu.citem >= 0 && imenu_editing(menu.items[menu.citem]))
		{
			imenu_undo(menu.items[menu.citem]);
			return window_event_result::handled;
		}
		return window_event_result::close;
	}
	else if (button == MBTN_Z_UP && down)
	{
		// The wheel moves the selection by one item like the arrow keys, and so wraps at the ends
		// too.
		newmenu_scroll(&menu, -1);
		rval = window_event_result::handled;
	}
	else if (button == MBTN_Z_DOWN && down)
	{
		newmenu_scroll(&menu, 1);
		rval = window_event_result::handled;
	}
	if (changed)
		return send_changed(menu);
	return rval;
}

window_event_result newmenu_handler(window *wind, const d_event &event, void *data)
{
	// The menu was freed during the close event, so data must not be touched any more.
	if (event.type == EVENT_WINDOW_CLOSED)
		return window_event_result::ignored;
	auto *const menu = static_cast<newmenu *>(data);
	// Set before the callback runs, so it can use the menu's window from the first event on.
	if (event.type == EVENT_WINDOW_CREATED)
		menu->wind = wind;
	if (menu->subfunction)
	{
		// The callback sees the event before the menu does and can take it over with a non-zero
		// answer.
		const int r = menu->subfunction(menu, event, menu->userdata);
		if (event.type == EVENT_WINDOW_CLOSE)
		{
			// On closing, -1 or a positive answer keeps the menu; with any other answer it is
			// freed here.
			if (r == -1 || r > 0)
				return window_event_result::handled;
			delete menu;
			return window_event_result::ignored;
		}
		// The callback may have closed the window, and then the menu is already gone.
		if (!window_exists(wind))
			return window_event_result::handled;
		if (r <= -2)
		{
			if (menu->rval)
				*menu->rval = r;
			return window_event_result::close;
		}
		if (r)
			return window_event_result::handled;
	}
	switch (event.type)
	{
	case EVENT_WINDOW_ACTIVATED:
		game_flush_inputs();
		event_disable_focus();
		// The same toggle runs on deactivation, so the two events must come in pairs for the key
		// repeat setting to return to what it was.
		key_toggle_repeat1();
		return window_event_result::ignored;
	case EVENT_WINDOW_DEACTIVATED:
		key_toggle_repeat1();
		// The release may go to another window, so a held button is forgotten.
		menu->mouse_state = 0;
		return window_event_result::ignored;
	case EVENT_KEY_COMMAND:
		return newmenu_key_command(*menu, event);
	case EVENT_MOUSE_BUTTON_DOWN:
	case EVENT_MOUSE_BUTTON_UP:
		return newmenu_mouse(wind, *menu, event);
	case EVENT_IDLE:
		nm_idle_pacing();
		return window_event_result::ignored;
	case EVENT_WINDOW_DRAW:
		newmenu_draw(wind, *menu);
		return window_event_result::handled;
	case EVENT_WINDOW_CLOSE:
		delete menu;
		return window_event_result::ignored;
	default:
		return window_event_result::ignored;
	}
}

// The reordering menu's callback: Shift with the arrows and Page keys
// moves the current entry's value and text.
int reorder_handler(newmenu *menu, const d_event &event, void *)
{
	if (event.type != EVENT_KEY_COMMAND || menu->citem < 0)
		return 0;
	newmenu_item *const items = menu->items;
	const int c = menu->citem, n = static_cast<int>(menu->nitems);
	const auto swap = [&](int a, int b)
	{
		// Only value and text change places; the type and the laid-out position stay with the
		// slot.
		std::swap(items[a].value, items[b].value);
		std::swap(items[a].text, items[b].text);
	};
	switch (event_key_get(event))
	{
	case KEY_SHIFTED + KEY_UP:
		if (c > 0)
		{
			swap(c, c - 1);
			menu->citem = c - 1;
		}
		break;
	case KEY_SHIFTED + KEY_DOWN:
		if (c < n - 1)
		{
			swap(c, c + 1);
			menu->citem = c + 1;
		}
		break;
	case KEY_SHIFTED + KEY_PAGEUP:
		// Neighbours are swapped step by step, so the others keep their order: moving C to the top
		// of A B C D gives C A B D.
		for (int i = c; i > 0; --i)
			swap(i, i - 1);
		break;
	case KEY_SHIFTED + KEY_PAGEDOWN:
		for (int i = c; i < n - 1; ++i)
			swap(i, i + 1);
		break;
	default:
		break;
	}
	// With 0 the menu goes on to handle the event itself.
	return 0;
}

} // namespace

void newmenu_scroll(newmenu *menu, int amount)
{
	const int n = static_cast<int>(menu->nitems);
	if (!amount || !n)
		return;
	if (menu->all_text)
	{
		// Nothing can be selected, so only the view moves, between the top and the last full page.
		menu->scroll_offset = std::clamp(menu->scroll_offset + amount, 0, std::max(0, n - menu->max_on_menu));
		return;
	}
	int first = -1, last = -1;
	for (int i = 0; i < n; ++i)
		if (menu->items[i].type != NM_TYPE_TEXT)
		{
			if (first < 0)
				first = i;
			last = i;
		}
	// Without a choosable item there is nothing to move to.
	if (first < 0)
		return;
	const int old = menu->citem;
	// Only a single step wraps around; larger amounts, such as those for the Page keys, stop at
	// the first or last choosable item.
	if (menu->citem == last && amount == 1)
	{
		menu->citem = first;
		menu->scroll_offset = 0;
	}
	else if (menu->citem == first && amount == -1)
	{
		menu->citem = last;
		if (menu->is_scroll_box)
			menu->scroll_offset = std::max(0, n - menu->max_on_menu);
	}
	else
	{
		const int step = amount > 0 ? 1 : -1;
		for (int count = amount > 0 ? amount : -amount; count > 0;)
		{
			const int next = menu->citem + step;
			if (next < first || next > last)
				break;
			if (menu->is_scroll_box)
			{
				// The view starts to move before the selection reaches its edge. With 14 rows and
				// offset 0, leaving item 9 gives 9 + 5 >= 14, so item 10 is shown at offset 1, the
				// same as in follow_item.
				if (step > 0 && menu->citem + 5 >= menu->scroll_offset + menu->max_on_menu && menu->scroll_offset < n - menu->max_on_menu)
					++menu->scroll_offset;
				if (step < 0 && menu->scroll_offset > 0 && menu->citem - 4 <= menu->scroll_offset)
					--menu->scroll_offset;
			}
			menu->citem = next;
			// Texts are passed over without counting, so amount is a number of choosable items,
			// while the view moves by a row for texts as well.
			if (menu->items[next].type != NM_TYPE_TEXT)
				--count;
		}
	}
	// Runs after the move and only if the selection really changed, so a move that ends where it
	// began leaves an edit alone.
	if (old >= 0 && old != menu->citem)
		leave_item(menu->items[old]);
}

newmenu *newmenu_do4(const char *title, const char *subtitle, unsigned nitems, newmenu_item *items, newmenu_subfunction subfunction, void *userdata, int citem, const char *filename, int tiny_mode, int tabs_flag)
{
	auto menu = std::make_unique<newmenu>();
	menu->title = title;
	menu->subtitle = subtitle;
	menu->nitems = nitems;
	// The array is not copied: the caller must keep it until the menu is closed, and finds the
	// edited values in it.
	menu->items = items;
	menu->subfunction = subfunction;
	menu->userdata = userdata;
	menu->citem = citem;
	menu->filename = filename;
	menu->tiny_mode = tiny_mode;
	menu->tabs_flag = tabs_flag;
	menu->max_on_menu = static_cast<int>(tiny_mode ? MAXDISPLAYABLEITEMSTINY : MAXDISPLAYABLEITEMS);
	// Drops the pictures of earlier menus, so this one loads its own and the picture scales are
	// worked out for the present screen.
	newmenu_free_background();
	// The layout clamps to nitems - 1 and takes remainders by nitems, so it cannot run without
	// items.
	if (!nitems)
		return nullptr;
	menu->max_displayable = static_cast<int>(nitems);
	newmenu_create_structure(*menu);
	// From here on the window's handler owns the menu and frees it on closing, so the smart
	// pointer must let go. Only when no window comes into being is it freed here.
	newmenu *const m = menu.release();
	window *const wind = window_create(&nm_screen_canvas(), m->x, m->y, m->w, m->h, newmenu_handler, m);
	if (!wind)
	{
		delete m;
		return nullptr;
	}
	// A callback can close the window while it is being created; the menu is freed by then and
	// must not be returned.
	if (!window_exists(wind))
		return nullptr;
	return m;
}

int newmenu_do2(const char *title, const char *subtitle, unsigned nitems, newmenu_item *items, newmenu_subfunction subfunction, void *userdata, int citem, const char *filename)
{
	// The result when the menu is closed without a choice, or was never opened.
	int rval = -1;
	newmenu *const menu = newmenu_do4(title, subtitle, nitems, items, subfunction, userdata, citem, filename, 0, 0);
	if (!menu)
		return rval;
	menu->rval = &rval;
	// Noted now because the menu itself is freed on closing. The loop runs events until the window
	// is gone, which also keeps the address of rval valid for as long as the menu can write to it.
	window *const wind = menu->wind;
	while (window_exists(wind))
		event_process();
	return rval;
}

int newmenu_doreorder(const char *title, const char *subtitle, unsigned nitems, newmenu_item *items)
{
	return newmenu_do2(title, subtitle, nitems, items, reorder_handler, nullptr, 0);
}

newmenu_item *newmenu_get_items(newmenu *menu)
{
	return menu->items;
}

int newmenu_get_nitems(newmenu *menu)
{
	return static_cast<int>(menu->nitems);
}

int newmenu_get_citem(newmenu *menu)
{
	return menu->citem;
}

// Backgrounds.

namespace
{

bool background_high_resolution()
{
	const bool big = nm_screen_width() >= 640 && nm_screen_height() >= 480;
#if VK_GAME == 2
	return big && !GameArg.GfxSkipHiresGFX;
#else
	return big;
#endif // VK_GAME == 2
}

bool load_box_background()
{
	// Without a file system (before start-up) there is no picture.
	if (!PHYSFS_isInit())
		return false;
	const char *name = background_high_resolution() ? "scoresb.pcx" : "scores.pcx";
	if (!PHYSFSX_exists_ignorecase(name))
		name = name[6] == 'b' ? "scores.pcx" : "scoresb.pcx";
	palette_array_t palette;
	const int error = pcx_read_bitmap(name, nm_background, palette);
	if (error != PCX_ERROR_NONE)
	{
		gr_free_bitmap_data(nm_background);
		// Resetting the bitmap leaves its data null, so the next draw tries to load it again.
		nm_background = grs_main_bitmap{};
		return false;
	}
	// The box picture is fitted to the palette in use, whereas the full-screen picture brings its
	// own.
	gr_remap_bitmap_good(nm_background, palette, TRANSPARENCY_COLOR, SUPER_TRANSPARENCY_COLOR);
	BGScaleX = static_cast<float>(nm_screen_width()) / nm_background.bm_w;
	BGScaleY = static_cast<float>(nm_screen_height()) / nm_background.bm_h;
	return true;
}

} // namespace

void nm_draw_background(int x1, int y1, int x2, int y2)
{
	if (!nm_can_draw())
		return;
	if (!nm_background.bm_data && !load_box_background())
		return;
	const int screen_w = nm_screen_width(), screen_h = nm_screen_height();
	// The box may reach past the screen, since newmenu_draw widens it to the left for scroll
	// boxes; what lies outside is cut off.
	x1 = std::clamp(x1, 0, screen_w - 1);
	x2 = std::clamp(x2, 0, screen_w - 1);
	y1 = std::clamp(y1, 0, screen_h - 1);
	y2 = std::clamp(y2, 0, screen_h - 1);
	if (x2 < x1 || y2 < y1)
		return;
	const int w = x2 - x1 + 1, h = y2 - y1 + 1;
	// The picture's top-left part, scaled by the screen's size over the
	// picture's, fills the box.
	const int part_w = std::clamp(static_cast<int>(w / BGScaleX), 1, static_cast<int>(nm_background.bm_w));
	const int part_h = std::clamp(static_cast<int>(h / BGScaleY), 1, static_cast<int>(nm_background.bm_h));
	// The cut depends on the box's size alone, so it is kept until a box of another size is drawn.
	if (!nm_background_sub || nm_background_sub->bm_w != part_w || nm_background_sub->bm_h != part_h)
	{
		nm_background_sub = gr_create_bitmap(static_cast<uint16_t>(part_w), static_cast<uint16_t>(part_h));
		// Copied row by row because the two bitmaps can have different row sizes.
		for (int row = 0; row < part_h; ++row)
			std::memcpy(nm_background_sub->bm_mdata + row * nm_background_sub->bm_rowsize, nm_background.bm_data + row * nm_background.bm_rowsize, static_cast<std::size_t>(part_w));
		nm_background_sub->set_flags(nm_background.get_flags() & (BM_FLAG_TRANSPARENT | BM_FLAG_SUPER_TRANSPARENT));
	}
	grs_canvas &screen = nm_screen_canvas();
	grs_subcanvas box{};
	gr_init_sub_canvas(box, screen, static_cast<uint16_t>(x1), static_cast<uint16_t>(y1), static_cast<uint16_t>(w), static_cast<uint16_t>(h));
	grs_canvas *const old = grd_curcanv;
	gr_set_current_canvas(box);
	show_fullscr(*nm_background_sub);
	gr_set_current_canvas(screen);
	// A shadow along the right and the bottom edges.
	gr_settransblend(14, 0);
	// Five lines at the picture's own size: a scale of 2 gives 10.
	const int right_lines = static_cast<int>(BGScaleX * 5), bottom_lines = static_cast<int>(BGScaleY * 5);
	const int shadow = gr_find_closest_color(2, 2, 2);
	for (int i = 0; i < right_lines; ++i)
	{
		const int cut = static_cast<int>(i * BGScaleY / BGScaleX);
		if (y1 + cut <= y2 - cut)
			gr_rect(x2 - i, y1 + cut, x2 - i, y2 - cut, shadow);
	}
	const int black = gr_find_closest_color(0, 0, 0);
	for (int i = 0; i < bottom_lines; ++i)
	{
		const int cut = static_cast<int>(i * BGScaleX / BGScaleY);
		if (x1 + cut <= x2 - cut)
			gr_rect(x1 + cut, y2 - i, x2 - cut, y2 - i, black);
	}
	// Blending is switched off again, or whatever is drawn next would be blended too.
	gr_settransblend(GR_FADE_OFF, 0);
	if (old)
		gr_set_current_canvas(*old);
}

void nm_draw_background1(const char *filename)
{
	if (!filename || !nm_can_draw() || !PHYSFS_isInit())
		return;
	if (!nm_background1.bm_data || nm_background1_name != filename)
	{
		gr_free_bitmap_data(nm_background1);
		nm_background1 = grs_main_bitmap{};
		// Cleared before loading, so a failed load leaves no name and the next call tries again.
		nm_background1_name.clear();
		// The picture's palette is read straight into gr_palette and made active below. Drawing
		// the cached picture again does not reload it.
		const int error = pcx_read_bitmap(filename, nm_background1, gr_palette);
		if (error != PCX_ERROR_NONE)
		{
			con_printf(CON_URGENT, "Could not load menu background <%s>: %s", filename, pcx_errormsg(error));
			gr_free_bitmap_data(nm_background1);
			nm_background1 = grs_main_bitmap{};
			return;
		}
		nm_background1_name = filename;
		gr_palette_load(gr_palette);
	}
	grs_canvas *const old = grd_curcanv;
	gr_set_default_canvas();
	show_fullscr(nm_background1);
	if (old)
		gr_set_current_canvas(*old);
#if VK_GAME == 2
	// The next load_palette loads its palette again.
	last_palette_loaded[0] = 0;
#endif // VK_GAME == 2
}

void newmenu_free_background()
{
	gr_free_bitmap_data(nm_background);
	nm_background = grs_main_bitmap{};
	gr_free_bitmap_data(nm_background1);
	nm_background1 = grs_main_bitmap{};
	nm_background1_name.clear();
	// The cut piece must go along with its source: it is matched by size alone and would otherwise
	// outlive the picture it came from.
	nm_background_sub.reset();
}

// Message boxes.

int nm_messagebox_str(const char *title, const cstring_tie<5> &choices, const char *text)
{
	con_printf(CON_VERBOSE, "%s%s%s", title ? title : "", title ? ": " : "", text);
	// Local storage is enough because newmenu_do2 returns only after the menu is closed.
	std::array<newmenu_item, 5> items{};
	for (unsigned i = 0; i < choices.count; ++i)
		nm_set_item_menu(items[i], choices[i]);
	// The message is shown as the subtitle and the choices are the items, so the result is the
	// index of the choice, or -1 when the box is closed without one.
	return newmenu_do2(title, text, choices.count, items.data());
}

int vnm_messagebox_aN(const char *title, const cstring_tie<5> &choices, const char *format, ...)
{
	char text[2176];
	va_list args;
	va_start(args, format);
	// A longer message is cut to 2175 characters and still terminated.
	std::vsnprintf(text, sizeof(text), format, args);
	va_end(args);
	return nm_messagebox_str(title, choices, text);
}

} // namespace vks
