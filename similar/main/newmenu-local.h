/*
 * What the menu and the list box share: the layout units, the fonts, text
 * measuring and the screen.
 */
#pragma once

#include "vkconfig.h"
#include "gr.h"
#include "gr-font.h"
#include "window.h"

namespace vks
{

// Entries of Gamefonts the menus use.
constexpr unsigned NM_FONT_BIG = 0;
constexpr unsigned NM_FONT_NORMAL = 1;
constexpr unsigned NM_FONT_CURRENT = 2;
constexpr unsigned NM_FONT_SUBTITLE = 3;
constexpr unsigned NM_FONT_SMALL = 4;

// The layout units: u and v from the small font's size and the text scale,
// SX and SY from the screen's size over 320 x 200.
struct nm_units
{
	float u, v;
	int sx, sy;
};
nm_units nm_get_units();

// The screen canvas, or an empty canvas before the screen exists (then
// nothing is drawn and everything measures 0).
grs_canvas &nm_screen_canvas();
int nm_screen_width();
int nm_screen_height();
// A game font; null when it is not loaded.
const grs_font *nm_font(unsigned n);
// The height of a font, 0 for none.
int nm_font_height(const grs_font *font);

// The size of s in font (zeros without a font), measured on the screen
// canvas; the current canvas stays current.
struct nm_size
{
	int w, h, aw;
};
nm_size nm_string_size(const grs_font *font, const char *s);

// Whether a window's canvas can be drawn on (a screen exists and the
// fonts are loaded).
bool nm_can_draw();

// The frame bound of menu screens on idle events: none in a network game
// with a game window (its frame paces), else 1000 / SysMaxFPS ms.
void nm_idle_pacing();

} // namespace vks
