/*
 * What the HUD message, gauge, full-screen HUD and automap modules share:
 * game texts that may be missing, and colours looked up by their 0-63
 * components.
 */
#pragma once

#include "palette.h"
#include "text.h"

#include <cstddef>

namespace vks
{

// Game text n, or an empty text when the table does not hold it.
inline const char *game_text(int n)
{
	return n >= 0 && static_cast<std::size_t>(n) < Text_string.size() && Text_string[n] ? Text_string[n] : "";
}

// The palette colour closest to (r, g, b) on the 0-63 scale.
inline int hud_color(int r, int g, int b)
{
	return vkc::gr_find_closest_color(r, g, b);
}

} // namespace vks
