/*
 * The main menu.
 *
 * The main menu is not built yet: its window draws nothing and closes on
 * Escape, which ends the program.
 */
#include "menu.h"

#include "args.h"
#include "gr.h"
#include "key.h"
#include "timer.h"
#include "window.h"

#include <array>

using namespace vkc;

namespace {

constexpr unsigned HIDDEN_MENUS_MAX = 15;
// The windows hide_menus hid, front first; null after the last one.
std::array<window *, HIDDEN_MENUS_MAX + 1> menus;

window_event_result main_menu_handler(window *, const d_event &event, void *)
{
	switch (event.type)
	{
	case EVENT_IDLE:
		timer_delay_bound(CGameArg.SysMaxFPS > 0 ? 1000 / CGameArg.SysMaxFPS : 5);
		return window_event_result::ignored;
	case EVENT_KEY_COMMAND:
		if (event_key_get(event) == KEY_ESC)
			return window_event_result::close;
		return window_event_result::ignored;
	default:
		return window_event_result::ignored;
	}
}

} // namespace

int DoMenu()
{
	static grs_canvas no_screen;
	grs_canvas &screen = grd_curscreen ? grd_curscreen->sc_canvas : no_screen;
	window_create(&screen, 0, 0, screen.cv_bitmap.bm_w, screen.cv_bitmap.bm_h, main_menu_handler, nullptr);
	return 0;
}

int hide_menus()
{
	if (menus[0])
		return 0;
	unsigned i = 0;
	for (window *wind = window_get_front(); wind && i < HIDDEN_MENUS_MAX; wind = window_get_front())
	{
		menus[i++] = wind;
		window_set_visible(*wind, 0);
	}
	menus[i] = nullptr;
	return 1;
}

void show_menus()
{
	for (window *&wind : menus)
	{
		if (!wind)
			break;
		if (window_exists(wind))
			window_set_visible(*wind, 1);
		wind = nullptr;
	}
}
