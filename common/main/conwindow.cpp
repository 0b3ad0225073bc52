/*
 * The console window: slides down from the top of the screen over whatever
 * is shown, with the recent log coloured by priority and the command line,
 * and slides up again.
 */
#include "conwindow.h"
#include "cli.h"
#include "console.h"
#include "event.h"
#include "gr-draw.h"
#include "gr-font.h"
#include "joy.h"
#include "key.h"
#include "mouse.h"
#include "palette.h"
#include "timer.h"
#include "game-seams.h"

#include <algorithm>

int con_state = CON_STATE_CLOSED;
int con_size;
int con_scroll_offset;

namespace
{

using namespace vkc;

// Run time of the last change of con_size.
fix64 last_scroll_time;
// The console window while it exists.
window *con_window;

// Run time between two slide steps.
constexpr fix64 CON_SLIDE_STEP = F1_0 / 30;

void con_scroll_up()
{
	con_scroll_offset = std::min(con_scroll_offset + CON_SCROLL_PAGE, CON_SCROLL_OFFSET_MAX);
	// Never past the oldest stored line.
	while (con_scroll_offset > 0 && !con_buffer[CON_LINES_MAX - 1 - con_scroll_offset].line[0])
		--con_scroll_offset;
}

void con_scroll_down()
{
	con_scroll_offset = std::max(con_scroll_offset - CON_SCROLL_PAGE, 0);
}

void con_key(int key)
{
	switch (key)
	{
	case KEY_BACKSP:
		cli_cursor_backspace();
		break;
	case KEY_TAB:
		cli_autocomplete();
		break;
	case KEY_ENTER:
		cli_execute();
		break;
	case KEY_HOME:
	case KEY_CTRLED + KEY_A:
		cli_cursor_home();
		break;
	case KEY_END:
	case KEY_CTRLED + KEY_E:
		cli_cursor_end();
		break;
	case KEY_LEFT:
		cli_cursor_left();
		break;
	case KEY_RIGHT:
		cli_cursor_right();
		break;
	case KEY_DELETE:
	case KEY_CTRLED + KEY_D:
		cli_cursor_del();
		break;
	case KEY_INSERT:
		cli_toggle_overwrite_mode();
		break;
	case KEY_CTRLED + KEY_C:
		cli_clear();
		break;
	case KEY_UP:
		cli_history_prev();
		break;
	case KEY_DOWN:
		cli_history_next();
		break;
	case KEY_PAGEUP:
		con_scroll_up();
		break;
	case KEY_PAGEDOWN:
		con_scroll_down();
		break;
	case KEY_SHIFTED + KEY_ESC:
		con_state = con_state == CON_STATE_OPENING || con_state == CON_STATE_OPEN ? CON_STATE_CLOSING : CON_STATE_OPENING;
		break;
	default:
		if (const int c = key_ascii(); c != 255)
			cli_add_character(static_cast<char>(c));
		break;
	}
}

// One slide step per frame while opening or closing, at most every 1/30 s.
void con_slide()
{
	const fix64 now = timer_query();
	if (con_state == CON_STATE_OPENING)
	{
		if (con_size < CON_LINES_ONSCREEN && now - last_scroll_time >= CON_SLIDE_STEP)
		{
			++con_size;
			last_scroll_time = now;
		}
		if (con_size >= CON_LINES_ONSCREEN)
			con_state = CON_STATE_OPEN;
	}
	else if (con_state == CON_STATE_CLOSING)
	{
		if (con_size > 0 && now - last_scroll_time >= CON_SLIDE_STEP)
		{
			--con_size;
			last_scroll_time = now;
		}
		// A console closed before its first step is shut at once, rather
		// than staying in front, invisible, and taking the keys.
		if (con_size <= 0)
			con_state = CON_STATE_CLOSED;
	}
}

int con_priority_color(int priority)
{
	switch (priority)
	{
	case CON_VERBOSE:
	case CON_DEBUG:
		return gr_find_closest_color(28, 28, 28);
	case CON_CRITICAL:
		return gr_find_closest_color(56, 0, 0);
	case CON_URGENT:
		return gr_find_closest_color(108, 108, 0);
	case CON_HUD:
		return gr_find_closest_color(0, 56, 0);
	default:
		return gr_find_closest_color(510, 510, 510);
	}
}

void con_draw()
{
	// Without the small font (before the fonts are loaded) there is nothing
	// to draw with.
	if (!grd_curscreen || !Gamefonts[4])
		return;
	gr_set_default_canvas();
	const grs_font &font = *Gamefonts[4];
	gr_set_curfont(&font);
	const int screen_w = grd_curcanv->cv_bitmap.bm_w;
	const float m = FNTScaleY * (font.ft_h / 5);
	const float line_h = FNTScaleY * (font.ft_h + font.ft_h / 5);
	const int x0 = static_cast<int>(FNTScaleX * (font.ft_w / 7));
	const int black = gr_find_closest_color(0, 0, 0);
	const int white = gr_find_closest_color(510, 510, 510);
	const int bottom = static_cast<int>(m + line_h * con_size);
	gr_settransblend(7, 0);
	gr_rect(0, 0, screen_w, bottom, black);
	gr_settransblend(GR_FADE_OFF, 0);

	gr_set_fontcolor(white, -1);
	int top = cli_draw(static_cast<unsigned>(bottom), static_cast<unsigned>(line_h));

	for (int i = static_cast<int>(CON_LINES_MAX) - 1 - con_scroll_offset; i >= 0; --i)
	{
		const console_buffer &b = con_buffer[i];
		gr_set_fontcolor(con_priority_color(b.priority), -1);
		int h;
		gr_get_string_size(b.line.data(), nullptr, &h, nullptr);
		top = static_cast<int>(top - (m + h));
		gr_string(x0, top, b.line.data());
		if (top <= 0)
			break;
	}

	gr_rect(0, 0, screen_w, static_cast<int>(line_h), black);
	gr_set_fontcolor(white, -1);
	gr_printt(x0, static_cast<int>(m), "%s LOG", g_vornask_version);
	gr_string(screen_w - static_cast<int>(110 * (FNTScaleX * font.ft_w / 7)), static_cast<int>(m), "PAGE-UP/DOWN TO SCROLL");
}

} // namespace

void con_showup()
{
	// Before the screen exists there is nothing to slide over.
	if (!grd_curscreen)
		return;
	::game_flush_inputs();
	// A console window that is still on the stack (behind another screen,
	// waiting for its next frame to close) makes room for the new one.
	if (con_window && window_exists(con_window))
		window_close(con_window);
	con_window = nullptr;
	con_state = CON_STATE_OPENING;
	// The first step comes one step time after the opening, however long
	// ago the last slide was.
	last_scroll_time = timer_query();
	grs_canvas &screen = grd_curscreen->sc_canvas;
	con_window = window_create(&screen, 0, 0, screen.cv_bitmap.bm_w, screen.cv_bitmap.bm_h, con_handler, nullptr);
}

window_event_result con_handler(window *wind, const d_event &event, void *)
{
	switch (event.type)
	{
	case EVENT_WINDOW_ACTIVATED:
		key_toggle_repeat1();
		return window_event_result::ignored;
	case EVENT_WINDOW_DEACTIVATED:
		key_toggle_repeat0();
		con_size = 0;
		con_state = CON_STATE_CLOSED;
		return window_event_result::ignored;
	case EVENT_KEY_COMMAND:
		con_key(event_key_get(event));
		return window_event_result::handled;
	case EVENT_WINDOW_DRAW:
		timer_delay_bound(20);
		con_slide();
		if (con_size > 0)
			con_draw();
		return con_state == CON_STATE_CLOSED ? window_event_result::close : window_event_result::ignored;
	case EVENT_WINDOW_CLOSED:
		if (wind == con_window)
			con_window = nullptr;
		return window_event_result::ignored;
	default:
		return window_event_result::ignored;
	}
}
