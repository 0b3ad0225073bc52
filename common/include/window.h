/*
 * The window stack: every screen of the program is a window with a canvas,
 * a handler, a user-data pointer and visible and modal flags. Input reaches
 * only the topmost visible window (the front window); the stack operations
 * send the lifecycle events themselves.
 *
 * Per window the events arrive in this order: created, activated; then draw,
 * input and idle events while it is in front, deactivated and activated as
 * other windows come and go; then deactivated (if it was in front), close,
 * and closed (with a null user-data pointer).
 */
#pragma once

#include "event.h"
#include "gr.h"

#include <cstdint>

namespace vkc {

// A handler's answer: ignored lets the event go on, handled stops it (and
// refuses a close), close asks the stack to close the window.
enum class window_event_result : uint8_t
{
	ignored = 0,
	handled = 1,
	close = 2,
};

struct window;

using window_handler = window_event_result (*)(window *wind, const d_event &event, void *data);

// Owned by the stack from window_create until window_close deletes it.
struct window
{
	grs_canvas w_canv;         // a sub-canvas of the canvas given at creation
	window_handler w_callback; // the event handler
	int w_visible;             // 1 visible, 0 hidden (no events, not drawn)
	int w_modal;               // 1 for every window: events stop here
	void *data;                // the user data given at creation
	window *prev;              // the window below, null at the bottom
	window *next;              // the window above, null at the top
};

// Create a window on top of the stack over the given rectangle of src; the
// previous front window is deactivated, the new one gets EVENT_WINDOW_CREATED
// (with createdata) and EVENT_WINDOW_ACTIVATED. A handler that answers close
// to either closes the window before this returns.
window *window_create(grs_canvas *src, int x, int y, int w, int h, window_handler handler, void *data, const void *createdata = nullptr);
// Close and delete a window: 1 when it closed, 0 when its handler refused
// by answering handled to EVENT_WINDOW_CLOSE.
int window_close(window *wind);
// Whether the pointer is a window on the stack.
bool window_exists(const window *wind);
// The topmost visible window, or null.
window *window_get_front();
// The bottom window, or null.
window *window_get_first();
window *window_get_next(window &wind);
window *window_get_prev(window &wind);
// Move a window to the top of the stack.
void window_select(window &wind);
// Show or hide a window; the front window is deactivated and the new front
// window activated when that changes which one is in front.
void window_set_visible(window &wind, int visible);
int window_is_visible(window &wind);
void window_set_modal(window &wind, int modal);
int window_is_modal(window &wind);
grs_canvas &window_get_canvas(window &wind);
// Call the window's handler; an answer of close closes the window.
window_event_result window_send_event(window &wind, const d_event &event);

} // namespace vkc
