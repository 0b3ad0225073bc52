/*
 * The menu toolkit.
 *
 * The message box works without drawing (fonts are not loaded yet): the
 * arrow keys move the highlight between the buttons, Enter chooses the
 * highlighted one, Escape leaves without a choice.
 */
#include "newmenu.h"

#include "args.h"
#include "console.h"
#include "key.h"
#include "timer.h"
#include "window.h"

#include "gr-draw.h"
#include "gr-font.h"
#include "gr.h"
#include "palette.h"

#include <algorithm>

namespace vks {

namespace {

struct messagebox_state
{
	unsigned count;
	unsigned highlight = 0;
	int choice = -1;
};

window_event_result messagebox_handler(window *, const d_event &event, void *data)
{
	auto *const box = static_cast<messagebox_state *>(data);
	switch (event.type)
	{
	case EVENT_IDLE:
		timer_delay_bound(CGameArg.SysMaxFPS > 0 ? 1000 / CGameArg.SysMaxFPS : 5);
		return window_event_result::ignored;
	case EVENT_KEY_COMMAND:
		switch (event_key_get(event))
		{
		case KEY_UP:
		case KEY_LEFT:
			box->highlight = (box->highlight + box->count - 1) % box->count;
			return window_event_result::handled;
		case KEY_DOWN:
		case KEY_RIGHT:
			box->highlight = (box->highlight + 1) % box->count;
			return window_event_result::handled;
		case KEY_ENTER:
		case KEY_PADENTER:
			box->choice = static_cast<int>(box->highlight);
			return window_event_result::close;
		case KEY_ESC:
			return window_event_result::close;
		default:
			return window_event_result::ignored;
		}
	default:
		return window_event_result::ignored;
	}
}

struct listbox_state
{
	const char *title;
	const char *const *items;
	unsigned nitems;
	int allow_abort;
	int citem;
	listbox_callback callback;
	void *userdata;
};

// The fonts of a list box: the title, the items, and the highlighted item.
constexpr unsigned LISTBOX_TITLE_FONT = 3;
constexpr unsigned LISTBOX_ITEM_FONT = 1;
constexpr unsigned LISTBOX_HIGHLIGHT_FONT = 2;
// Pixels between the box's edge and its texts.
constexpr int LISTBOX_BORDER = 8;

// A game font, or another loaded one when it is missing; null before any
// font is loaded.
const grs_font *listbox_font(unsigned preferred)
{
	if (Gamefonts[preferred])
		return Gamefonts[preferred].get();
	for (const auto &f : Gamefonts)
		if (f)
			return f.get();
	return nullptr;
}

int string_width(const grs_font *font, const char *s)
{
	gr_set_curfont(font);
	int w = 0, h = 0, aw = 0;
	gr_get_string_size(s, &w, &h, &aw);
	return w;
}

// The title over the items on a dark box in the middle of the window, the
// current item in the highlight font; when not every item fits, the part
// of the list around the current item.
void listbox_draw(window &wind, const listbox_state &box)
{
	const grs_font *const title_font = listbox_font(LISTBOX_TITLE_FONT);
	const grs_font *const item_font = listbox_font(LISTBOX_ITEM_FONT);
	const grs_font *const highlight_font = listbox_font(LISTBOX_HIGHLIGHT_FONT);
	if (!item_font)
		return;
	grs_canvas &canvas = window_get_canvas(wind);
	gr_set_current_canvas(canvas);
	const int canvas_w = canvas.cv_bitmap.bm_w, canvas_h = canvas.cv_bitmap.bm_h;
	const int line = gr_line_advance(*item_font);
	const int title_h = box.title ? gr_line_advance(*title_font) * 3 / 2 : 0;
	int width = box.title ? string_width(title_font, box.title) : 0;
	for (unsigned i = 0; i < box.nitems; ++i)
		width = std::max({width, string_width(item_font, box.items[i]), string_width(highlight_font, box.items[i])});
	const int room = std::max(1, (canvas_h - 2 * LISTBOX_BORDER - title_h) / std::max(1, line));
	const int shown = std::min(static_cast<int>(box.nitems), room);
	const int first = std::clamp(box.citem - shown / 2, 0, static_cast<int>(box.nitems) - shown);
	const int w = std::min(canvas_w, width + 2 * LISTBOX_BORDER);
	const int h = std::min(canvas_h, title_h + shown * line + 2 * LISTBOX_BORDER);
	const int left = (canvas_w - w) / 2, top = (canvas_h - h) / 2;
	gr_rect(left, top, left + w - 1, top + h - 1, gr_find_closest_color(0, 0, 0));
	gr_set_fontcolor(gr_find_closest_color(63, 63, 63), -1);
	int y = top + LISTBOX_BORDER;
	if (box.title)
	{
		gr_set_curfont(title_font);
		gr_string(left + (w - string_width(title_font, box.title)) / 2, y, box.title);
		y += title_h;
	}
	for (int i = first; i < first + shown; ++i, y += line)
	{
		const grs_font *const font = i == box.citem ? highlight_font : item_font;
		gr_set_curfont(font);
		gr_string(left + LISTBOX_BORDER, y, box.items[i]);
	}
	gr_set_default_canvas();
}

window_event_result listbox_handler(window *wind, const d_event &event, void *data)
{
	auto *const box = static_cast<listbox_state *>(data);
	switch (event.type)
	{
	case EVENT_WINDOW_DRAW:
		listbox_draw(*wind, *box);
		return window_event_result::handled;
	case EVENT_IDLE:
		timer_delay_bound(CGameArg.SysMaxFPS > 0 ? 1000 / CGameArg.SysMaxFPS : 5);
		return window_event_result::ignored;
	case EVENT_KEY_COMMAND:
		switch (event_key_get(event))
		{
		case KEY_UP:
			box->citem = (box->citem + static_cast<int>(box->nitems) - 1) % static_cast<int>(box->nitems);
			return window_event_result::handled;
		case KEY_DOWN:
			box->citem = (box->citem + 1) % static_cast<int>(box->nitems);
			return window_event_result::handled;
		case KEY_ENTER:
		case KEY_PADENTER:
			return box->callback(listbox_event::selected, box->citem, box->userdata) == window_event_result::handled ? window_event_result::handled : window_event_result::close;
		case KEY_ESC:
			return box->allow_abort ? window_event_result::close : window_event_result::handled;
		default:
			return window_event_result::ignored;
		}
	case EVENT_WINDOW_CLOSE:
		box->callback(listbox_event::close, -1, box->userdata);
		delete box;
		return window_event_result::ignored;
	default:
		return window_event_result::ignored;
	}
}

} // namespace

window *newmenu_listbox1(const char *title, unsigned nitems, const char *const *items, int allow_abort, int default_item, listbox_callback callback, void *userdata)
{
	con_printf(CON_VERBOSE, "%s", title ? title : "");
	for (unsigned i = 0; i < nitems; ++i)
		con_printf(CON_VERBOSE, "%c %s", static_cast<int>(i) == default_item ? '>' : ' ', items[i]);
	if (!nitems)
	{
		callback(listbox_event::close, -1, userdata);
		return nullptr;
	}
	auto *const box = new listbox_state{title, items, nitems, allow_abort, default_item >= 0 && static_cast<unsigned>(default_item) < nitems ? default_item : 0, callback, userdata};
	static grs_canvas no_screen;
	grs_canvas &screen = grd_curscreen ? grd_curscreen->sc_canvas : no_screen;
	return window_create(&screen, 0, 0, screen.cv_bitmap.bm_w, screen.cv_bitmap.bm_h, listbox_handler, box);
}

void newmenu_free_background()
{
	// Menus draw no background picture yet, so none is cached.
}

int nm_messagebox_str(const char *title, const cstring_tie<5> &choices, const char *text)
{
	messagebox_state box{choices.count};
	con_printf(CON_VERBOSE, "%s%s%s", title ? title : "", title ? ": " : "", text);
	static grs_canvas no_screen;
	grs_canvas &screen = grd_curscreen ? grd_curscreen->sc_canvas : no_screen;
	window *const wind = window_create(&screen, 0, 0, screen.cv_bitmap.bm_w, screen.cv_bitmap.bm_h, messagebox_handler, &box);
	while (window_exists(wind))
		event_process();
	return box.choice;
}

} // namespace vks
