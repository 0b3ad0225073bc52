/*
 * Mouse: button numbering, double clicks, the wheel and cursor hiding.
 */
#include "mouse.h"

#include "cargs.h"
#include "console.h"
#include "event.h"
#include "timer.h"
#include "window.h"

namespace vkc {

namespace {

// Engine button of each SDL button 1 to 17.
constexpr std::array<unsigned, MOUSE_MAX_BUTTONS> button_remap = {
	MBTN_LEFT, MBTN_MIDDLE, MBTN_RIGHT, MBTN_Z_UP, MBTN_Z_DOWN,
	5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
};

// The cursor hides this long after the last activity (2 s) ...
constexpr fix64 MOUSE_CURSOR_IDLE_TIME = 131072;
// ... and shows again no sooner than this after hiding (0.5 s).
constexpr fix64 MOUSE_CURSOR_REAPPEAR_TIME = 32768;

// Clock time at which mouse_cursor_autohide last hid the cursor. mouse_disable_cursor leaves it
// alone, so the reappear delay counts from automatic hides only.
fix64 hidden_time;

void mouse_send_moved(int dx, int dy, int dz)
{
	const d_event_mouse_moved ev{static_cast<int16_t>(dx), static_cast<int16_t>(dy), static_cast<int16_t>(dz)};
	event_send(ev);
}

} // namespace

mouseinfo Mouse;

void mouse_init()
{
	Mouse = {};
}

// Shows the cursor again, since autohide or mouse_disable_cursor may have left it hidden.
void mouse_close()
{
	SDL_ShowCursor(SDL_ENABLE);
}

void mouse_button_handler(const SDL_MouseButtonEvent *const event)
{
	if (CGameArg.CtlNoMouse)
		return;
	// SDL numbers buttons from 1, so this check keeps the index event->button - 1 inside
	// button_remap.
	if (event->button < 1 || event->button > MOUSE_MAX_BUTTONS)
		return;
	const unsigned button = button_remap[event->button - 1];
	const fix64 now = timer_query();
	// Releases count as cursor activity too, not just presses.
	Mouse.cursor_time = now;
	if (event->state != SDL_PRESSED)
	{
		con_printf(CON_DEBUG, "Sending event EVENT_MOUSE_BUTTON_%s, button %d, coords %d,%d,%d", "UP", button, Mouse.x, Mouse.y, Mouse.z);
		event_send(d_event_mousebutton(EVENT_MOUSE_BUTTON_UP, button));
		return;
	}
	// SDL reports a wheel notch as a press and a release of a button. The wheel moves on the press
	// alone, so one notch counts once.
	if (button == MBTN_Z_UP || button == MBTN_Z_DOWN)
	{
		const int step = button == MBTN_Z_UP ? MOUSE_WHEEL_STEP : -MOUSE_WHEEL_STEP;
		Mouse.delta_z += step;
		Mouse.z += step;
		mouse_send_moved(0, 0, step);
	}
	con_printf(CON_DEBUG, "Sending event EVENT_MOUSE_BUTTON_%s, button %d, coords %d,%d,%d", "DOWN", button, Mouse.x, Mouse.y, Mouse.z);
	event_send(d_event_mousebutton(EVENT_MOUSE_BUTTON_DOWN, button));
	if (now <= Mouse.time_lastpressed[button] + MOUSE_DOUBLE_CLICK_TIME)
	{
		con_printf(CON_DEBUG, "Sending event EVENT_MOUSE_DOUBLE_CLICKED, button %d, coords %d,%d", button, Mouse.x, Mouse.y);
		event_send(d_event_mousebutton(EVENT_MOUSE_DOUBLE_CLICKED, button));
	}
	// Stored on each press, so a third quick press makes a second double click with the one before
	// it.
	Mouse.time_lastpressed[button] = now;
}

void mouse_motion_handler(const SDL_MouseMotionEvent *const event)
{
	Mouse.cursor_time = timer_query();
	Mouse.x += event->xrel;
	Mouse.y += event->yrel;
	mouse_send_moved(event->xrel, event->yrel, 0);
}

void mouse_flush()
{
	Mouse.delta_x = 0;
	Mouse.delta_y = 0;
	Mouse.delta_z = 0;
	Mouse.z = 0;
	SDL_GetMouseState(&Mouse.x, &Mouse.y);
}

void mouse_get_pos(int *const x, int *const y, int *const z)
{
	*x = Mouse.x;
	*y = Mouse.y;
	*z = Mouse.z;
}

// The x and y motion comes from SDL, which counts from its own previous call; only the wheel is
// summed here. Reading consumes the motion, so a second call straight away finds no wheel movement
// left.
void mouse_get_delta(int *const dx, int *const dy, int *const dz)
{
	*dz = Mouse.delta_z;
	Mouse.delta_x = 0;
	Mouse.delta_y = 0;
	Mouse.delta_z = 0;
	SDL_GetRelativeMouseState(dx, dy);
}

bool mouse_in_window(window *const wind)
{
	const grs_bitmap &bm = window_get_canvas(*wind).cv_bitmap;
	// Unsigned differences put positions left of or above the window outside.
	return static_cast<unsigned>(Mouse.x - bm.bm_x) <= bm.bm_w &&
		static_cast<unsigned>(Mouse.y - bm.bm_y) <= bm.bm_h;
}

// Only permits the cursor; showing it is left to the next mouse_cursor_autohide that finds recent
// activity.
void mouse_enable_cursor()
{
	if (CGameArg.CtlNoMouse || CGameArg.CtlNoCursor)
	{
		Mouse.cursor_enabled = 0;
		SDL_ShowCursor(SDL_DISABLE);
	}
	else
		Mouse.cursor_enabled = 1;
}

void mouse_disable_cursor()
{
	Mouse.cursor_enabled = 0;
	SDL_ShowCursor(SDL_DISABLE);
}

// Needs calling regularly, as it compares the clock with the last activity. With activity last
// seen at 10 s, the cursor hides on the first call after 12 s. If that is at 12.1 s and the mouse
// moves at 12.2 s, it returns on the first call after 12.6 s, because the movement still counts as
// recent then.
void mouse_cursor_autohide()
{
	const bool showing = SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;
	if (!Mouse.cursor_enabled)
	{
		if (showing)
			SDL_ShowCursor(SDL_DISABLE);
		return;
	}
	const fix64 now = timer_query();
	const bool recent = Mouse.cursor_time + MOUSE_CURSOR_IDLE_TIME >= now;
	if (showing)
	{
		if (!recent)
		{
			hidden_time = now;
			SDL_ShowCursor(SDL_DISABLE);
		}
	}
	else if (recent && now > hidden_time + MOUSE_CURSOR_REAPPEAR_TIME)
		SDL_ShowCursor(SDL_ENABLE);
}

} // namespace vkc
