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

#include "gr.h"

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
	unsigned nitems;
	int allow_abort;
	int citem;
	listbox_callback callback;
	void *userdata;
};

window_event_result listbox_handler(window *, const d_event &event, void *data)
{
	auto *const box = static_cast<listbox_state *>(data);
	switch (event.type)
	{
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
	auto *const box = new listbox_state{nitems, allow_abort, default_item >= 0 && static_cast<unsigned>(default_item) < nitems ? default_item : 0, callback, userdata};
	static grs_canvas no_screen;
	grs_canvas &screen = grd_curscreen ? grd_curscreen->sc_canvas : no_screen;
	return window_create(&screen, 0, 0, screen.cv_bitmap.bm_w, screen.cv_bitmap.bm_h, listbox_handler, box);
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
