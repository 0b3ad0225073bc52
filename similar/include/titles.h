/*
 * Title screens and the exit picture: full-screen pictures, each shown in
 * a modal window of its own with a nested event loop until its 3 s are
 * over, a key or the left mouse button.
 */
#pragma once

#include "gr.h"
#include "vkconfig.h"
#include "window.h"

namespace vks
{

// How long a title picture stays up by itself.
constexpr fix64 TITLE_SCREEN_TIME = 3 * F1_0;

struct title_screen
{
	grs_main_bitmap title_bm; // the picture
	fix64 timer;              // run time at which the window closes by itself
	int allow_keys;           // keys and the left button close it early
};

// Set when the intro movie played at start-up.
extern int intro_played;

// The title window: waits out 20 ms per idle event and closes when its time
// is over; the left button closes it; a key closes it unless the standard
// handler used the key; draws the picture scaled to the screen; frees the
// picture on close. data is the title_screen.
vkc::window_event_result title_handler(vkc::window *wind, const vkc::d_event &event, void *data);
// Load filename with its palette and show it modally. A picture that
// cannot be read is fatal.
void show_title_screen(const char *filename);
// Show the first of up to three pictures that exists (null names are
// skipped). Returns 1 when one was shown, 0 when none exists.
int show_first_found_title_screen(const char *a, const char *b, const char *c);
// The start-up title sequence (nothing with -notitles).
void show_titles();
// The exit picture (nothing with -notitles).
void show_order_form();

} // namespace vks
