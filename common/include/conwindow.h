/*
 * The console window: slides down over the screen with the recent log and a
 * command line, and slides up again; Shift+Esc opens and closes it.
 */
#pragma once

#include "window.h"

// con_state values.
constexpr int CON_STATE_CLOSED = -2;
constexpr int CON_STATE_CLOSING = -1;
constexpr int CON_STATE_OPENING = 1;
constexpr int CON_STATE_OPEN = 2;

// Text lines the open console covers, and the most log lines that can be
// scrolled out of view below.
constexpr int CON_LINES_ONSCREEN = 18;
constexpr int CON_SCROLL_OFFSET_MAX = 127;
// Lines one Page Up or Page Down scrolls.
constexpr int CON_SCROLL_PAGE = 15;

extern int con_state;
// Text lines the console covers now, 0 to CON_LINES_ONSCREEN.
extern int con_size;
// How many of the newest log lines are scrolled out of view below.
extern int con_scroll_offset;

// Open the console window over the whole screen (Shift+Esc through the
// standard handler).
void con_showup();
vkc::window_event_result con_handler(vkc::window *wind, const vkc::d_event &event, void *data);
