/*
 * The window stack: a doubly linked list from the bottom (FirstWindow) to
 * the top (FrontWindow). The front window of the rest of the program is the
 * topmost visible one.
 *
 * Handlers may create and close windows, their own included, from inside any
 * event; every walk here re-reads the links after each call.
 */
#include "window.h"

#include "console.h"

#include <memory>

namespace vkc {

namespace {

window *FirstWindow;
window *FrontWindow;

// A lifecycle event from the stack, logged first with the line that sends
// it. With obey_close, an answer of close closes the window as
// window_send_event does; window_close passes false, since the window it
// sends to is already closing.
window_event_result window_send_logged(unsigned line, window &wind, const d_event &event, bool obey_close = true)
{
	con_printf(CON_DEBUG, "%s:%u: sending event %s to window of dimensions %dx%d", "common/arch/sdl/window", line, event_type_name(event.type), wind.w_canv.cv_bitmap.bm_w, wind.w_canv.cv_bitmap.bm_h);
	if (obey_close)
		return window_send_event(wind, event);
	return wind.w_callback(&wind, event, wind.data);
}

#define WINDOW_SEND_LOGGED(W, E) window_send_logged(__LINE__, (W), (E))
#define WINDOW_SEND_CLOSING(W, E) window_send_logged(__LINE__, (W), (E), false)

} // namespace

window *window_create(grs_canvas *src, int x, int y, int w, int h, window_handler handler, void *data, const void *createdata)
{
	window *const prev_front = window_get_front();
	auto wind = std::make_unique<window>();
	gr_init_sub_canvas(wind->w_canv, *src, static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(w), static_cast<uint16_t>(h));
	wind->w_callback = handler;
	wind->w_visible = 1;
	wind->w_modal = 1;
	wind->data = data;
	window *const created = wind.release();
	if (!FirstWindow)
		FirstWindow = created;
	created->prev = FrontWindow;
	if (FrontWindow)
		FrontWindow->next = created;
	FrontWindow = created;
	created->next = nullptr;
	if (prev_front)
		WINDOW_SEND_LOGGED(*prev_front, d_event{EVENT_WINDOW_DEACTIVATED});
	// The handler may close its window in answer to either event; the second
	// goes only to a window that still exists.
	WINDOW_SEND_LOGGED(*created, d_create_event{createdata});
	if (window_exists(created))
		WINDOW_SEND_LOGGED(*created, d_event{EVENT_WINDOW_ACTIVATED});
	return created;
}

int window_close(window *wind)
{
	const window_handler handler = wind->w_callback;
	// The window is closing: an answer of close to these events must not
	// start a second close of the same window.
	if (wind == window_get_front())
		WINDOW_SEND_CLOSING(*wind, d_event{EVENT_WINDOW_DEACTIVATED});
	if (WINDOW_SEND_CLOSING(*wind, d_event{EVENT_WINDOW_CLOSE}) == window_event_result::handled)
	{
		if (wind == window_get_front())
			WINDOW_SEND_LOGGED(*wind, d_event{EVENT_WINDOW_ACTIVATED});
		return 0;
	}
	if (wind == FrontWindow)
		FrontWindow = wind->prev;
	if (wind == FirstWindow)
		FirstWindow = wind->next;
	if (wind->next)
		wind->next->prev = wind->prev;
	if (wind->prev)
		wind->prev->next = wind->next;
	if (window *const front = window_get_front())
		WINDOW_SEND_LOGGED(*front, d_event{EVENT_WINDOW_ACTIVATED});
	const std::unique_ptr<window> owned(wind);
	handler(wind, d_event{EVENT_WINDOW_CLOSED}, nullptr);
	return 1;
}

bool window_exists(const window *wind)
{
	for (const window *w = FirstWindow; w; w = w->next)
		if (w == wind)
			return true;
	return false;
}

window *window_get_front()
{
	window *w = FrontWindow;
	while (w && !w->w_visible)
		w = w->prev;
	return w;
}

window *window_get_first()
{
	return FirstWindow;
}

window *window_get_next(window &wind)
{
	return wind.next;
}

window *window_get_prev(window &wind)
{
	return wind.prev;
}

void window_select(window &wind)
{
	window *const prev_front = window_get_front();
	if (&wind != FrontWindow)
	{
		if (&wind == FirstWindow)
			FirstWindow = wind.next;
		if (wind.next)
			wind.next->prev = wind.prev;
		if (wind.prev)
			wind.prev->next = wind.next;
		wind.prev = FrontWindow;
		FrontWindow->next = &wind;
		wind.next = nullptr;
		FrontWindow = &wind;
	}
	if (wind.w_visible)
	{
		if (prev_front)
			WINDOW_SEND_LOGGED(*prev_front, d_event{EVENT_WINDOW_DEACTIVATED});
		if (window_exists(&wind))
			WINDOW_SEND_LOGGED(wind, d_event{EVENT_WINDOW_ACTIVATED});
	}
}

void window_set_visible(window &wind, int visible)
{
	window *const prev_front = window_get_front();
	wind.w_visible = visible;
	window *const front = window_get_front();
	if (front == prev_front)
		return;
	if (prev_front)
		WINDOW_SEND_LOGGED(*prev_front, d_event{EVENT_WINDOW_DEACTIVATED});
	if (front && window_exists(front))
		WINDOW_SEND_LOGGED(*front, d_event{EVENT_WINDOW_ACTIVATED});
}

int window_is_visible(window &wind)
{
	return wind.w_visible;
}

void window_set_modal(window &wind, int modal)
{
	wind.w_modal = modal;
}

int window_is_modal(window &wind)
{
	return wind.w_modal;
}

grs_canvas &window_get_canvas(window &wind)
{
	return wind.w_canv;
}

window_event_result window_send_event(window &wind, const d_event &event)
{
	const window_event_result r = wind.w_callback(&wind, event, wind.data);
	// The handler may have closed its window itself before answering close.
	if (r == window_event_result::close && window_exists(&wind))
		window_close(&wind);
	return r;
}

} // namespace vkc
