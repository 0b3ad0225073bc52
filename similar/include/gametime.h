/*
 * Holding game-world time still. The pause count of the game-world clock:
 * while it is above zero no game frame runs, and the time that passes
 * meanwhile never enters a frame (the frame clock, game.h, measures from
 * last_timer_value).
 */
#pragma once

#include "maths.h"
#include "vkconfig.h"

#include <cstdint>

namespace vks
{

// The run time (timer.h) at the end of the previous frame's wait; while
// the world is paused, the part of the interrupted frame that had passed.
extern vkc::fix64 last_timer_value;

struct game_world_time_paused
{
	// 0: the world runs.
	uint32_t time_paused = 0;
	// From 0, the elapsed part of the current frame is kept.
	void increase_pause_count();
	// Back at 0, the next frame measures from now plus the kept part. A
	// count already at 0 stays there.
	void decrease_pause_count();
};
extern game_world_time_paused Game_world_time_paused;

// Holds the world still for its lifetime: blocking work (saving, paging,
// screenshots, demo writes) wraps itself in one so that the time it takes
// does not enter the next frame.
class pause_game_world_time
{
      public:
	pause_game_world_time();
	~pause_game_world_time();
	pause_game_world_time(const pause_game_world_time &) = delete;
	pause_game_world_time &operator=(const pause_game_world_time &) = delete;
};

// Raise and lower the pause count without a guard (the game window when
// it loses and regains the front, the pause screen).
void stop_time();
void start_time();
// The next frame measures from now (after long work: level loads, deaths).
void reset_time();

} // namespace vks
