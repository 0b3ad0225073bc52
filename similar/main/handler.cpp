/*
 * The program-wide handler for events that no window handled: quitting and
 * the screenshot, console and full-screen keys.
 */
#include "handler.h"
#include "inferno.h"

#include "args.h"
#include "conwindow.h"
#include "display.h"
#include "game.h"
#include "gr.h"
#include "key.h"
#include "newmenu.h"
#include "rbaudio.h"
#include "text.h"
#include "window.h"

using namespace vkc;

namespace vks {

int Quitting;

} // namespace vks

window_event_result standard_handler(const d_event &event)
{
	using namespace vks;
	if (Quitting)
	{
		// Whatever the event, close the next front window; a running game
		// asks first.
		window *const front = window_get_front();
		if (!front)
			return window_event_result::ignored;
		if (front == Game_wind)
		{
			Quitting = 0;
			const int choice = nm_messagebox_str(nullptr, {Text_string[32], Text_string[33]}, Text_string[103]);
			// A second quit while the question is up (a terminate signal,
			// the window closed again) closed the question and set
			// Quitting again: it answers yes.
			if (choice != 0 && !Quitting)
				return window_event_result::ignored;
			Quitting = 1;
			CGameArg.SysAutoDemo = false;
		}
		if (!window_close(front))
			Quitting = 0;
		return window_event_result::handled;
	}
	switch (event.type)
	{
	case EVENT_IDLE:
	case EVENT_WINDOW_DRAW:
		RBACheckFinishedHook();
		return window_event_result::handled;
	case EVENT_QUIT:
		Quitting = 1;
		return window_event_result::handled;
	case EVENT_KEY_COMMAND:
		switch (event_key_get(event))
		{
		case KEY_PRINT_SCREEN:
			gr_set_default_canvas();
			save_screen_shot(0);
			return window_event_result::handled;
		case KEY_SHIFTED + KEY_ESC:
			con_showup();
			return window_event_result::handled;
		case KEY_ALTED + KEY_ENTER:
		case KEY_ALTED + KEY_PADENTER:
			// The game window toggles full screen itself.
			if (Game_wind && Game_wind == window_get_front())
				return window_event_result::ignored;
			gr_toggle_fullscreen();
			return window_event_result::handled;
		default:
			return window_event_result::ignored;
		}
	default:
		return window_event_result::ignored;
	}
}

window_event_result call_default_handler(const d_event &event)
{
	return standard_handler(event);
}
