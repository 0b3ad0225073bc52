/*
 * Holding game-world time still: while any pause_game_world_time object
 * exists, the game-world clock does not advance.
 */
#pragma once

#include "vkconfig.h"

namespace vks
{

// The pause count of the game-world clock.
extern int Game_world_time_paused;

class pause_game_world_time
{
      public:
	pause_game_world_time();
	~pause_game_world_time();
	pause_game_world_time(const pause_game_world_time &) = delete;
	pause_game_world_time &operator=(const pause_game_world_time &) = delete;
};

} // namespace vks
