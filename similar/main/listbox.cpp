/*
 * List boxes: a title over eight rows of texts in the menu background box,
 * the current row in the current-item font. A row too long for a box that
 * had to be narrowed to the screen scrolls sideways while it is current.
 */
#include "newmenu.h"
#include "newmenu-local.h"

#include "event.h"
#include "game.h"
#include "gr-draw.h"
#include "key.h"
#include "mouse.h"
#include "ogl_init.h"
#include "palette.h"
#include "timer.h"
#include "window.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>

namespace vks
{

namespace
{

// The current row at the last draw: a change restarts the sideways scroll.
int marquee_last_citem = -1;

// One step of the sideways scroll (a third of a second).
constexpr fix64 MARQUEE_STEP = 21845;

// The row height.
float row_height()
{
	// A fifth of the small font's height is the gap between rows. The result stays a float so that
	// rounding doesn't add up: at 25.5 a row, listbox_draw puts the rows at offsets 0, 25, 51 and
	// 76.
	return static_cast<float>(nm_font_height(nm_font(NM_FONT_SMALL)) / 5 + nm_font_height(nm_font(NM_FONT_SUBTITLE))) * FNTScaleY;
}

// Callers move citem freely, even out of range, then call this to clamp it and shift the view just
// far enough to show it. With 20 items, first_item 0 and citem 9, first_item becomes 9 - 7 = 2.
void update_scroll_position(listbox &lb)
{
	const int n = static_cast<int>(lb.nitems);
	if (!n)
	{
		// No current row: listbox_choose tests for this -1.
		lb.citem = -1;
		lb.first_item = 0;
		return;
	}
	lb.citem = std::clamp(lb.citem, 0, n - 1);
	if (lb.citem < lb.first_item)
		lb.first_item = lb.citem;
	if (lb.citem > lb.first_item + LB_ITEMS_ON_SCREEN - 1)
		lb.first_item = lb.citem - (LB_ITEMS_ON_SCREEN - 1);
	// Keeps the last page full: of 20 items the view starts at 12 at the latest.
	if (n > LB_ITEMS_ON_SCREEN)
		lb.first_item = std::clamp(lb.first_item, 0, n - LB_ITEMS_ON_SCREEN);
	else
		lb.first_item = 0;
}

// Works out the layout from the fonts and the screen. It runs before the window is made, which
// needs the sizes, and again from listbox_draw when the screen or the font scale has changed.
void listbox_create_structure(listbox &lb)
{
	const nm_units un = nm_get_units();
	const grs_font *const font = nm_font(NM_FONT_SUBTITLE);
	const int screen_w = nm_screen_width(), screen_h = nm_screen_height();
	lb.box_w = 0;
	for (unsigned i = 0; i < lb.nitems; ++i)
	{
		const int w = nm_string_size(font, lb.item[i]).w;
		if (w > lb.box_w)
			lb.box_w = w + static_cast<int>(10 * un.u);
	}
	lb.height = static_cast<int>(row_height() * LB_ITEMS_ON_SCREEN);
	const nm_size title = nm_string_size(font, lb.title);
	if (title.w > lb.box_w)
		lb.box_w = title.w;
	lb.title_height = static_cast<int>(static_cast<float>(title.h) + 5 * un.v);
	lb.marquee_scrollback = 0;
	lb.marquee_charpos = 0;
	lb.marquee_maxchars = 0;
	lb.marquee_lasttime = 0;
	// The 30 units are the borders of 15 on either side that listbox_draw paints and the window
	// includes.
	if (lb.box_w + 30 * un.sx > screen_w)
	{
		lb.box_w = screen_w - 30 * un.sx;
		const int o = nm_string_size(font, "O").w;
		// The limit is counted in widths of "O": a box of 600 with an "O" of 20 takes 30
		// characters. Zero turns off both cutting and scrolling.
		lb.marquee_maxchars = o > 0 ? static_cast<unsigned>(std::max(0, lb.box_w / o)) : 0;
		lb.marquee_lasttime = timer_query();
	}
	// Centres the rows in what the title leaves. When they are taller than that, the maximum keeps
	// the title at the top edge instead of above it.
	lb.box_y = std::max(lb.title_height, lb.title_height + (screen_h - lb.title_height - lb.height) / 2);
	lb.box_x = (screen_w - lb.box_w) / 2;
	if (lb.citem < 0 || lb.citem >= static_cast<int>(lb.nitems))
		lb.citem = 0;
	lb.first_item = 0;
	update_scroll_position(lb);
	// The values this layout was made for, which listbox_draw compares with the present ones.
	lb.swidth = static_cast<int16_t>(screen_w);
	lb.sheight = static_cast<int16_t>(screen_h);
	lb.fntscalex = FNTScaleX;
	lb.fntscaley = FNTScaleY;
	lb.mouse_state = 0;
}

// The part of a row's text that it shows.
std::string shown_text(listbox &lb, int i)
{
	const char *const text = lb.item[i];
	const int len = static_cast<int>(std::strlen(text));
	const int maxchars = static_cast<int>(lb.marquee_maxchars);
	if (!maxchars || len <= maxchars)
		return text;
	const int shown = std::max(0, maxchars - 1);
	// Only the current row scrolls, as the list holds a single scroll position. The others show
	// their beginning.
	if (i != lb.citem)
		return std::string(text, static_cast<std::size_t>(shown));
	const fix64 now = timer_query();
	if (lb.citem != marquee_last_citem)
	{
		lb.marquee_charpos = 0;
		lb.marquee_scrollback = 0;
		lb.marquee_lasttime = now;
	}
	// One character per step, however long ago the last draw was.
	if (now - lb.marquee_lasttime >= MARQUEE_STEP)
	{
		lb.marquee_charpos += lb.marquee_scrollback ? -1 : 1;
		lb.marquee_lasttime = now;
	}
	if (lb.marquee_charpos < 0)
	{
		lb.marquee_charpos = 0;
		lb.marquee_scrollback = 0;
	}
	// Past the end: step back and turn round. With 40 characters and a limit of 30, 29 are shown,
	// so position 11 is the last that fills the row; 12 is set back to 11.
	if (len < lb.marquee_charpos + maxchars - 1)
	{
		lb.marquee_charpos = len - maxchars + 1;
		lb.marquee_scrollback = 1;
	}
	return std::string(text + lb.marquee_charpos, static_cast<std::size_t>(std::min(shown, len - lb.marquee_charpos)));
}

void listbox_draw(listbox &lb)
{
	// Done before the test for drawing, so the layout follows the screen even when nothing is
	// drawn.
	if (lb.swidth != nm_screen_width() || lb.sheight != nm_screen_height() || lb.fntscalex != FNTScaleX || lb.fntscaley != FNTScaleY)
		listbox_create_structure(lb);
	if (!nm_can_draw())
		return;
	const nm_units un = nm_get_units();
	gr_set_default_canvas();
	nm_draw_background(lb.box_x - 15 * un.sx, lb.box_y - lb.title_height - 15 * un.sy, lb.box_x + lb.box_w + 15 * un.sx, lb.box_y + lb.height + 15 * un.sy);
	gr_set_default_canvas();
	const int white = gr_find_closest_color(63, 63, 63);
	if (lb.title)
	{
		gr_set_curfont(nm_font(NM_FONT_SUBTITLE));
		gr_set_fontcolor(white, -1);
		gr_string(GR_CENTER_X, lb.box_y - lb.title_height, lb.title);
	}
	const float r = row_height();
	const int u = static_cast<int>(un.u), v = static_cast<int>(un.v);
	for (int row = 0; row < LB_ITEMS_ON_SCREEN; ++row)
	{
		const int y = lb.box_y + static_cast<int>(r * static_cast<float>(row));
		const int bottom = y + static_cast<int>(r);
		// The right edge, the left edge and the black field between them are drawn for rows past
		// the end of the list too, so a short list still fills its box.
		gr_rect(lb.box_x + lb.box_w - u, y - v, lb.box_x + lb.box_w, bottom, gr_find_closest_color(10, 10, 10));
		gr_rect(lb.box_x - u, y - v, lb.box_x, bottom, gr_find_closest_color(4, 4, 4));
		gr_rect(lb.box_x, y - v, lb.box_x + lb.box_w - u, bottom, gr_find_closest_color(0, 0, 0));
		const int i = lb.first_item + row;
		if (i >= static_cast<int>(lb.nitems))
			continue;
		gr_set_curfont(nm_font(i == lb.citem ? NM_FONT_CURRENT : NM_FONT_NORMAL));
		gr_set_fontcolor(white, -1);
		gr_string(lb.box_x + static_cast<int>(5 * un.u), y, shown_text(lb, i).c_str());
	}
	// Set only after the rows are drawn: shown_text needs the previous draw's row to notice a
	// change.
	marquee_last_citem = lb.citem;
	if (lb.listbox_callback)
		lb.listbox_callback(&lb, d_event{EVENT_NEWMENU_DRAW}, lb.userdata);
}

// The owner sees the choice: kept open on a non-zero answer.
window_event_result listbox_choose(listbox &lb)
{
	// An empty list has nothing to choose.
	if (lb.citem < 0 || !lb.nitems)
		return window_event_result::handled;
	// Copied first, because the callback may close the window and free the list with it. Until
	// window_exists has confirmed the window, lb must not be read.
	window *const wind = lb.wind;
	const int r = lb.listbox_callback ? lb.listbox_callback(&lb, d_select_event{lb.citem}, lb.userdata) : 0;
	if (!window_exists(wind))
		return window_event_result::handled;
	return r ? window_event_result::handled : window_event_result::close;
}

window_event_result listbox_key_command(listbox &lb, const d_event &event)
{
	const int n = static_cast<int>(lb.nitems);
	window_event_result rval = window_event_result::handled;
	switch (event_key_get(event))
	{
	case KEY_ESC:
		if (lb.allow_abort_flag)
		{
			// Tells the owner that nothing was chosen. The return skips update_scroll_position,
			// which would turn the -1 into row 0.
			lb.citem = -1;
			return window_event_result::close;
		}
		break;
	case KEY_ENTER:
	case KEY_PADENTER:
		return listbox_choose(lb);
	case KEY_HOME:
	case KEY_PAD7:
		lb.citem = 0;
		break;
	case KEY_END:
	case KEY_PAD1:
		lb.citem = n - 1;
		break;
	case KEY_UP:
	case KEY_PAD8:
		// May leave the range; the call at the end clamps it, so the selection stops at either end
		// and doesn't wrap.
		--lb.citem;
		break;
	case KEY_DOWN:
	case KEY_PAD2:
		++lb.citem;
		break;
	case KEY_PAGEUP:
	case KEY_PAD9:
		lb.citem -= LB_ITEMS_ON_SCREEN;
		break;
	case KEY_PAGEDOWN:
	case KEY_PAD3:
		lb.citem += LB_ITEMS_ON_SCREEN;
		break;
	default:
	{
		rval = window_event_result::ignored;
		const int c = key_ascii();
		// Looks for the next row starting with the typed letter, ignoring case, and wraps round:
		// from row 3 of 5 it tries 4, 0, 1, 2. Repeating a letter thus steps through its rows.
		if (c < 255 && n > 0)
			for (int step = 1; step < n; ++step)
			{
				const int i = (lb.citem + step) % n;
				if (std::tolower(static_cast<unsigned char>(lb.item[i][0])) == std::tolower(c))
				{
					lb.citem = i;
					break;
				}
			}
		break;
	}
	}
	update_scroll_position(lb);
	return rval;
}

window_event_result listbox_mouse(listbox &lb, const d_event &event)
{
	const unsigned button = static_cast<const d_event_mousebutton &>(event).button;
	const bool down = event.type == EVENT_MOUSE_BUTTON_DOWN;
	int mx = 0, my = 0, mz = 0;
	mouse_get_pos(&mx, &my, &mz);
	const float r = row_height();
	// The row under the pointer, -1 for none.
	const auto row_at = [&]
	{
		for (int row = 0; row < LB_ITEMS_ON_SCREEN; ++row)
		{
			const int i = lb.first_item + row;
			if (i >= static_cast<int>(lb.nitems))
				break;
			const int top = lb.box_y + static_cast<int>(r * static_cast<float>(row));
			// Only the height of the text counts, so the gap below it belongs to no row.
			const int h = nm_string_size(nm_font(NM_FONT_SUBTITLE), lb.item[i]).h;
			if (mx > lb.box_x && mx < lb.box_x + lb.box_w && my > top && my < top + h)
				return i;
		}
		return -1;
	};
	if (button == MBTN_LEFT)
	{
		lb.mouse_state = down;
		const int i = row_at();
		if (down)
		{
			if (i < 0)
				return window_event_result::ignored;
			lb.citem = i;
			return window_event_result::handled;
		}
		// A press selects and the release chooses, but only on the row that is still current:
		// dragging off it before letting go chooses nothing.
		if (i >= 0 && i == lb.citem)
			return listbox_choose(lb);
		return window_event_result::ignored;
	}
	if (!down)
		return window_event_result::ignored;
	switch (button)
	{
	case MBTN_RIGHT:
		if (lb.allow_abort_flag)
		{
			lb.citem = -1;
			return window_event_result::close;
		}
		return window_event_result::ignored;
	case MBTN_Z_UP:
		// The wheel moves the current row, and the view follows only when it has to.
		--lb.citem;
		update_scroll_position(lb);
		return window_event_result::ignored;
	case MBTN_Z_DOWN:
		++lb.citem;
		update_scroll_position(lb);
		return window_event_result::ignored;
	default:
		return window_event_result::ignored;
	}
}

window_event_result listbox_handler(window *wind, const d_event &event, void *data)
{
	// The list was freed on EVENT_WINDOW_CLOSE, so data must not be touched here.
	if (event.type == EVENT_WINDOW_CLOSED)
		return window_event_result::ignored;
	auto *const lb = static_cast<listbox *>(data);
	if (event.type == EVENT_WINDOW_CREATED)
		lb->wind = wind;
	// The owner sees each event before the list does, and a non-zero answer keeps it from the
	// handling below.
	if (lb->listbox_callback)
	{
		const int r = lb->listbox_callback(lb, event, lb->userdata);
		if (event.type == EVENT_WINDOW_CLOSE)
		{
			// The owner refused the close: the window stays, and so must the list.
			if (r)
				return window_event_result::handled;
			delete lb;
			return window_event_result::ignored;
		}
		// The callback may have closed the window, which frees lb.
		if (!window_exists(wind))
			return window_event_result::handled;
		if (r)
			return window_event_result::handled;
	}
	switch (event.type)
	{
	case EVENT_WINDOW_ACTIVATED:
		game_flush_inputs();
		event_disable_focus();
		// Key repeat is on only while the list is the active window.
		key_toggle_repeat1();
		return window_event_result::ignored;
	case EVENT_WINDOW_DEACTIVATED:
		key_toggle_repeat0();
		return window_event_result::ignored;
	case EVENT_KEY_COMMAND:
		return listbox_key_command(*lb, event);
	case EVENT_MOUSE_BUTTON_DOWN:
	case EVENT_MOUSE_BUTTON_UP:
		return listbox_mouse(*lb, event);
	case EVENT_IDLE:
		nm_idle_pacing();
		return window_event_result::ignored;
	case EVENT_WINDOW_DRAW:
		listbox_draw(*lb);
		return window_event_result::handled;
	case EVENT_WINDOW_CLOSE:
		delete lb;
		return window_event_result::ignored;
	default:
		return window_event_result::ignored;
	}
}

} // namespace

// The items array is kept by pointer, not copied: it must outlive the list and be writable, since
// listbox_delete_item changes it.
listbox *newmenu_listbox1(const char *title, unsigned nitems, const char **items, int allow_abort_flag, int default_item, listbox_subfunction callback, void *userdata)
{
	newmenu_free_background();
	auto lb = std::make_unique<listbox>();
	lb->title = title;
	lb->nitems = nitems;
	lb->item = items;
	lb->allow_abort_flag = allow_abort_flag;
	lb->citem = default_item;
	lb->listbox_callback = callback;
	lb->userdata = userdata;
	// Only a real display switches modes (never a memory screen).
	if (gr_installed)
		set_screen_mode(SCREEN_KIND_MENU);
	listbox_create_structure(*lb);
	const nm_units un = nm_get_units();
	// From here the list belongs to the window, whose handler deletes it on closing.
	listbox *const p = lb.release();
	const int x = std::max(0, p->box_x - 15 * un.sx), y = std::max(0, p->box_y - p->title_height - 15 * un.sy);
	window *const wind = window_create(&nm_screen_canvas(), x, y, p->box_w + 30 * un.sx, p->height + 30 * un.sy, listbox_handler, p);
	if (!wind)
	{
		delete p;
		return nullptr;
	}
	// Already closed during creation: the handler has freed the list, so p is not deleted again.
	if (!window_exists(wind))
		return nullptr;
	return p;
}

const char **listbox_get_items(listbox *lb)
{
	return lb->item;
}

int listbox_get_citem(listbox *lb)
{
	return lb->citem;
}

// Closes the gap in the caller's own array and clears the freed last slot; the text itself is not
// freed. The current index stays, so deleting the current row selects the one after it, or the new
// last row at the end.
void listbox_delete_item(listbox *lb, int index)
{
	if (index < 0 || static_cast<unsigned>(index) >= lb->nitems)
		return;
	std::copy(lb->item + index + 1, lb->item + lb->nitems, lb->item + index);
	lb->item[lb->nitems - 1] = nullptr;
	--lb->nitems;
	if (lb->citem >= static_cast<int>(lb->nitems))
		lb->citem = static_cast<int>(lb->nitems) - 1; // -1: an empty list has no current item
}

} // namespace vks
