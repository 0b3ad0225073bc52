/*
 * Mouse: SDL mouse events become window events (relative motion, button
 * presses and releases with the engine's own button numbers, double clicks,
 * and wheel steps reported as vertical-wheel motion). The module keeps the
 * pointer and wheel positions and shows the cursor only while the mouse is
 * in use.
 */
#pragma once

#include "maths.h"

#include <SDL.h>

#include <array>

namespace vkc {

struct window;

// Buttons as the windows see them: 0 left, 1 right, 2 middle, 3 wheel up,
// 4 wheel down, then SDL's further buttons.
constexpr unsigned MBTN_LEFT = 0;
constexpr unsigned MBTN_RIGHT = 1;
constexpr unsigned MBTN_MIDDLE = 2;
constexpr unsigned MBTN_Z_UP = 3;
constexpr unsigned MBTN_Z_DOWN = 4;
// SDL buttons 1 to 17 are numbered 0 to 16.
constexpr unsigned MOUSE_MAX_BUTTONS = 17;

// Wheel movement per step.
constexpr int MOUSE_WHEEL_STEP = 100;
// Two presses of a button at most this long apart (0.2 s) are a double click.
constexpr fix64 MOUSE_DOUBLE_CLICK_TIME = 13107;

struct mouseinfo
{
	int delta_x, delta_y; // kept at 0 here; cleared by flushes
	int delta_z;          // wheel movement since the last read
	int z;                // wheel position
	int x, y;             // pointer position: taken from SDL at a flush, then moved by relative motion
	int cursor_enabled;   // the cursor may be shown
	fix64 cursor_time;    // run time of the last motion or button event
	std::array<fix64, MOUSE_MAX_BUTTONS> time_lastpressed; // last press of each button
};
extern mouseinfo Mouse;

void mouse_init();
void mouse_close();
void mouse_button_handler(const SDL_MouseButtonEvent *event);
void mouse_motion_handler(const SDL_MouseMotionEvent *event);
void mouse_flush();
void mouse_get_pos(int *x, int *y, int *z);
// The wheel delta since the last call and SDL's relative motion since its
// last query; the kept deltas are cleared.
void mouse_get_delta(int *dx, int *dy, int *dz);
// Whether the pointer lies in the window's canvas rectangle, edges included.
bool mouse_in_window(window *wind);
void mouse_enable_cursor();
void mouse_disable_cursor();
// Hide the cursor 2 s after the last activity; show it again on new
// activity, but not within 0.5 s of hiding it. Run at the end of every poll.
void mouse_cursor_autohide();

} // namespace vkc
