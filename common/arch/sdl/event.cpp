/*
 * The event loop: SDL input becomes window events, which go to the front
 * window; one loop step polls, runs the console's queued commands, draws
 * every visible window from the bottom up and flips.
 */
#include "event.h"

#include "cargs.h"
#include "cgamecfg.h"
#include "cmd.h"
#include "game-seams.h"
#include "gr.h"
#include "joy.h"
#include "key.h"
#include "mouse.h"
#include "timer.h"
#include "window.h"

#include <SDL.h>

#include <array>

namespace vkc {

namespace {

// The run time of the last poll that carried input.
fix64 last_event;

constexpr std::array<const char *, EVENT_TYPE_COUNT> event_type_names = {{
    "EVENT_IDLE",
    "EVENT_QUIT",
    "EVENT_JOYSTICK_BUTTON_DOWN",
    "EVENT_JOYSTICK_BUTTON_UP",
    "EVENT_JOYSTICK_MOVED",
    "EVENT_MOUSE_BUTTON_DOWN",
    "EVENT_MOUSE_BUTTON_UP",
    "EVENT_MOUSE_DOUBLE_CLICKED",
    "EVENT_MOUSE_MOVED",
    "EVENT_KEY_COMMAND",
    "EVENT_KEY_RELEASE",
    "EVENT_WINDOW_CREATED",
    "EVENT_WINDOW_ACTIVATED",
    "EVENT_WINDOW_DEACTIVATED",
    "EVENT_WINDOW_DRAW",
    "EVENT_WINDOW_CLOSE",
    "EVENT_WINDOW_CLOSED",
    "EVENT_NEWMENU_DRAW",
    "EVENT_NEWMENU_CHANGED",
    "EVENT_NEWMENU_SELECTED",
    "EVENT_UI_DIALOG_DRAW",
    "EVENT_UI_GADGET_PRESSED",
    "EVENT_UI_LISTBOX_MOVED",
    "EVENT_UI_LISTBOX_SELECTED",
    "EVENT_UI_USERBOX_DRAGGED",
}};

} // namespace

const char *event_type_name(event_type type)
{
	const auto i = static_cast<unsigned>(type);
	return i < event_type_names.size() ? event_type_names[i] : "EVENT_UNKNOWN";
}

void event_send(const d_event &event)
{
	window_event_result result = window_event_result::ignored;
	for (window *wind = window_get_front(); wind;)
	{
		if (!window_is_visible(*wind))
		{
			wind = window_get_prev(*wind);
			continue;
		}
		// Read before the call: the handler may close the window.
		window *const below = window_get_prev(*wind);
		result = window_send_event(*wind, event);
		if (!window_exists(wind) || window_is_modal(*wind) || result != window_event_result::ignored)
			break;
		wind = window_exists(below) ? below : nullptr;
	}
	if (result == window_event_result::ignored)
		standard_handler(event);
}

void event_poll()
{
	window *const front = window_get_front();
	bool idle = true;
	bool typed_cleared = false;
	SDL_Event event;
	while (window_get_front() == front)
	{
		event = {};
		if (!SDL_PollEvent(&event))
			break;
		switch (event.type)
		{
		case SDL_KEYDOWN:
		case SDL_KEYUP:
			if (!typed_cleared)
			{
				unicode_frame_buffer = {};
				typed_cleared = true;
			}
			key_handler(&event.key);
			idle = false;
			break;
		case SDL_MOUSEMOTION:
			if (!CGameArg.CtlNoMouse)
			{
				mouse_motion_handler(&event.motion);
				idle = false;
			}
			break;
		case SDL_MOUSEBUTTONDOWN:
		case SDL_MOUSEBUTTONUP:
			if (!CGameArg.CtlNoMouse)
			{
				mouse_button_handler(&event.button);
				idle = false;
			}
			break;
		case SDL_JOYAXISMOTION:
			if (!CGameArg.CtlNoJoystick && joy_axis_handler(&event.jaxis))
				idle = false;
			break;
		case SDL_JOYHATMOTION:
			if (!CGameArg.CtlNoJoystick)
			{
				joy_hat_handler(&event.jhat);
				idle = false;
			}
			break;
		case SDL_JOYBUTTONDOWN:
		case SDL_JOYBUTTONUP:
			if (!CGameArg.CtlNoJoystick)
			{
				joy_button_handler(&event.jbutton);
				idle = false;
			}
			break;
		case SDL_QUIT:
			standard_handler(d_event{EVENT_QUIT});
			idle = false;
			break;
		default:
			// Activation, joystick balls, resizing, exposure, window-manager
			// and user events are not used.
			break;
		}
	}
	if (idle)
		event_send(d_event{EVENT_IDLE});
	else
		last_event = timer_query();
	mouse_cursor_autohide();
}

void event_flush()
{
	// The pending input goes, but not a request to quit (a window close, a
	// terminate signal): it is put back for the next poll.
	SDL_Event event, quit{};
	while (SDL_PollEvent(&event))
		if (event.type == SDL_QUIT)
			quit = event;
	if (quit.type == SDL_QUIT)
		SDL_PushEvent(&quit);
}

int event_init()
{
	return 0;
}

void event_process()
{
	window *const front = window_get_front();
	timer_update();
	event_poll();
	cmd_queue_process();
	if (window_get_front() != front)
		return;
	for (window *wind = window_get_first(); wind;)
	{
		window *const below = window_get_prev(*wind);
		if (window_is_visible(*wind))
			window_send_event(*wind, d_event{EVENT_WINDOW_DRAW});
		if (window_exists(wind))
			wind = window_get_next(*wind);
		else if (below && window_exists(below))
			wind = window_get_next(*below);
		else
			break;
	}
	// Before the screen exists (start-up, tests of the loop) there is no
	// frame to present.
	if (grd_curscreen)
		gr_flip();
}

void event_enable_focus()
{
	SDL_WM_GrabInput(CGameCfg.Grabinput && !CGameArg.DbgForbidConsoleGrab ? SDL_GRAB_ON : SDL_GRAB_OFF);
	mouse_disable_cursor();
}

void event_disable_focus()
{
	SDL_WM_GrabInput(SDL_GRAB_OFF);
	mouse_enable_cursor();
}

void event_reset_idle_seconds()
{
	last_event = timer_query();
}

int event_get_idle_seconds()
{
	return static_cast<int>((timer_query() - last_event) / F1_0);
}

} // namespace vkc
