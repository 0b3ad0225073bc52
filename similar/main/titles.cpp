/*
 * Title screens and the exit picture. Each picture is read with its
 * palette, which becomes the drawing palette, and shown scaled to the
 * screen in a modal window with a nested event loop.
 */
#include "titles.h"

#include "args.h"
#include "cargs.h"
#include "console.h"
#include "errors.h"
#include "event.h"
#include "gr-draw.h"
#include "handler.h"
#include "key.h"
#include "mouse.h"
#include "movie.h"
#include "palette.h"
#include "pcx.h"
#include "physfsx.h"
#include "songs.h"
#include "timer.h"

#include <array>
#include <cstdio>

namespace vks
{

int intro_played;

namespace
{

// A screen of at least 640 x 480 (in game 2 without -lowresgraphics)
// shows the high-resolution pictures.
bool high_resolution()
{
	const bool big = grd_curscreen && grd_curscreen->get_screen_width() >= 640 && grd_curscreen->get_screen_height() >= 480;
#if VK_GAME == 2
	return big && !GameArg.GfxSkipHiresGFX;
#else
	return big;
#endif // VK_GAME == 2
}

bool exists(const char *name)
{
	return name && PHYSFSX_exists_ignorecase(name);
}

#if VK_GAME == 2
void play_title_song()
{
	con_printf(CON_DEBUG, "\nPlaying title song...");
	songs_play_song(SONG_TITLE, 1);
}

// Show format with 1, 2, 3 and so on while such pictures exist.
void show_numbered_title_screens(const char *format)
{
	for (unsigned n = 1;; ++n)
	{
		std::array<char, 32> name;
		std::snprintf(name.data(), name.size(), format, n);
		if (!exists(name.data()))
			return;
		show_title_screen(name.data());
	}
}
#endif // VK_GAME == 2

} // namespace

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
		if (exists(name))
		{
			show_title_screen(name);
			return 1;
		}
	return 0;
}

#if VK_GAME == 1
void show_titles()
{
	// The title song starts even when the pictures are skipped.
	songs_play_song(SONG_TITLE, 1);
	if (CGameArg.SysNoTitles)
		return;
	con_printf(CON_DEBUG, "\nShowing logo screens...");
	show_first_found_title_screen("hoxtane.pcx", "hoxtcd.pcx", "wplogo1.pcx");
	const bool hires = high_resolution();
	// These two pictures must exist: a missing one is fatal.
	show_title_screen(hires && exists("logoh.pcx") ? "logoh.pcx" : "logo.pcx");
	con_printf(CON_DEBUG, "\nShowing logo screen...");
	show_title_screen(hires && exists("vornaskh.pcx") ? "vornaskh.pcx" : "vornask.pcx");
}

void show_order_form()
{
	if (CGameArg.SysNoTitles)
		return;
	key_flush();
	show_first_found_title_screen("warning.pcx", "apple.pcx", "order01.pcx");
}
#else
void show_titles()
{
	if (CGameArg.SysNoTitles)
		return;
	const bool hires = high_resolution();

	if (PlayMovie(nullptr, "pre_i.mve", 0) == MOVIE_NOT_PLAYED)
		show_numbered_title_screens(hires ? "pre_i%ub.pcx" : "pre_i%u.pcx");

	if (PlayMovie("intro.tex", "intro.mve", 0) != MOVIE_NOT_PLAYED)
		intro_played = 1;
	else if (PlayMovie(nullptr, "titles.mve", 0) == MOVIE_NOT_PLAYED)
	{
		play_title_song();
		con_printf(CON_DEBUG, "\nShowing logo screens...");
		show_first_found_title_screen(hires ? "wplogo1b.pcx" : "wplogo1.pcx", "wplogo1.pcx", "hxlogo.pcx");
		show_first_found_title_screen(hires ? "logob.pcx" : "logo.pcx", "logo.pcx", "plogo.pcx");
	}

	if (exists("oem.mve") && PlayMovie(nullptr, "oem.mve", 0) != MOVIE_NOT_PLAYED)
		play_title_song();
	else
	{
		show_numbered_title_screens(hires ? "oem%ub.pcx" : "oem%u.pcx");
		if (songs_is_playing() != SONG_TITLE)
			play_title_song();
	}

	con_printf(CON_DEBUG, "\nShowing logo screen...");
	const char *const picture = hires ? "vornaskb.pcx" : "vornask.pcx";
	if (exists(picture))
		show_title_screen(picture);
}

void show_order_form()
{
	if (CGameArg.SysNoTitles)
		return;
	key_flush();
	const bool hires = high_resolution();
	const bool shown = hires ? show_first_found_title_screen("ordrvn2ob.pcx", "ordervn2b.pcx", "ordervn2.pcx") : show_first_found_title_screen("ordrvn2o.pcx", "ordervn2.pcx", "ordervn2b.pcx");
	if (shown)
		return;
	const char *const warning = hires ? "warningb.pcx" : "warning.pcx";
	if (exists(warning))
		show_title_screen(warning);
}
#endif // VK_GAME == 1

} // namespace vks
