/*
 * The null game: the names that common code calls and each game defines
 * (game-seams.h), with the least behaviour, for the unit tests of the common
 * engine. It records what common code asked of it.
 */
#pragma once

#include "event.h"

#include <vector>

namespace vktest
{

struct null_game_calls
{
	// The type of every event that reached standard_handler.
	std::vector<vkc::event_type> standard_events;
	unsigned multi_frames = 0;
	// Calls of game_flush_inputs.
	unsigned input_flushes = 0;
};

// What common code asked of the null game since the last reset
// (null_game() = {}).
null_game_calls &null_game();

} // namespace vktest
