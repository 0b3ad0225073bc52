/*
 * Demo files: a short flight of the local ship through the start of a
 * sample level, as the recorder lays a demo out (header, build records,
 * the level and its walls, frames of the ship's view, the end and the
 * tail block), in either byte order.
 */
#pragma once

#include "vkgen.h"

#include <string>

namespace vkgen
{

struct demo_flight
{
	int level = 1;          // the sample level flown
	unsigned frames = 40;   // recorded frames of 1/20 s
	int32_t speed = 0x4000; // forward per frame, fix
	std::string hud;        // a HUD message in the first frame, if any
	bool swapped = false;   // every wider integer big-endian
	// Game 1 only: the older version-5 layout, with game type 1, no build
	// records and one more byte between the mission and the energy.
	bool version5 = false;
};

// A demo of game g flying the sample level's ship forward from its start.
bytes demo_file(game g, const demo_flight &f = {});

} // namespace vkgen
