/*
 * Title screens and the exit picture. Each picture is read with its
 * palette, which becomes the drawing palette, and shown scaled to the
 * screen in a modal window with a nested event loop. Each game's sequence
 * of pictures is in game1/main and game2/main (titles-sequence.cpp).
 */
#include "titles.h"
#include "titles-local.h"

#include "args.h"
#include "errors.h"
#include "event.h"
#include "gr-draw.h"
#include "handler.h"
#include "mouse.h"
#include "palette.h"
#include "pcx.h"
#include "physfsx.h"
#include "timer.h"

namespace vks
{

int intro_played;

bool title_high_resolution()
{
	const bool big = grd_curscreen && grd_curscreen->get_screen_width() >= 640 && grd_curscreen->get_screen_height() >= 480;
#if VK_GAME == 2
	return big && !GameArg.GfxSkipHiresGFX;
#else
	return big;
#endif // VK_GAME == 2
}

bool title_exists(const char *name)
{
	return name && PHYSFSX_exists_ignorecase(name);
}

window_event_result title_handler(window *wind, const d_event &event, void *data)
{
	auto *const ts = static_cast<title_screen *>(data);
	switch (event.type)
	{
	case EVENT_MOUSE_BUTTON_DOWN:
		if (static_cast<const d_event_mousebutton &>(event).button != MBTN_LEFT)
			return window_event_result::ignored;
		return ts->allow_keys ? window_event_result::close : window_event_result::handled;
	case EVENT_KEY_COMMAND:
	{
		const window_event_result r = call_default_handler(event);
		if (r != window_event_result::ignored)
			return r;
		return ts->allow_keys ? window_event_result::close : window_event_result::handled;
	}
	case EVENT_IDLE:
		timer_delay_bound(20);
		if (timer_query() > ts->timer)
			return window_event_result::close;
		return window_event_result::ignored;
	case EVENT_WINDOW_DRAW:
		gr_set_current_canvas(window_get_canvas(*wind));
		show_fullscr(ts->title_bm);
		gr_set_default_canvas();
		return window_event_result::handled;
	case EVENT_WINDOW_CLOSE:
		gr_free_bitmap_data(ts->title_bm);
		return window_event_result::ignored;
	default:
		return window_event_result::ignored;
	}
}

void show_title_screen(const char *filename)
{
	title_screen ts;
	ts.allow_keys = 1;
	const int pcx_error = pcx_read_bitmap(filename, ts.title_bm, gr_palette);
	if (pcx_error != PCX_ERROR_NONE)
		Error("similar/main/titles", __LINE__, __func__, "Error loading briefing screen <%s>, PCX load error: %s (%i)\n", filename, pcx_errormsg(pcx_error), pcx_error);
	// The picture's time starts now, not at the clock's last reading, which
	// may lie before the picture was loaded.
	timer_update();
	ts.timer = timer_query() + TITLE_SCREEN_TIME;
	gr_palette_load(gr_palette);
	grs_canvas &screen = grd_curscreen->sc_canvas;
	window *const wind = window_create(&screen, 0, 0, screen.cv_bitmap.bm_w, screen.cv_bitmap.bm_h, title_handler, &ts);
	while (window_exists(wind))
		event_process();
}

int show_first_found_title_screen(const char *a, const char *b, const char *c)
{
	for (const char *name : {a, b, c})
		if (title_exists(name))
		{
			show_title_screen(name);
			return 1;
		}
	return 0;
}

} // namespace vks
