/*
 * What the clip module's shared part gives each game's weapon clip time
 * (game1/main, game2/main).
 */
#pragma once

#include "maths.h"

namespace vks
{

// t brought down by whole play times until it is at most p.
inline fix64 wrap_to_play_time(fix64 t, fix p)
{
	return t > p ? (t - 1) % p + 1 : t;
}

} // namespace vks
