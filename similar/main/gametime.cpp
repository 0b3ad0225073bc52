/*
 * Holding game-world time still: the pause count and the part of a frame
 * that had passed when the world stopped.
 */
#include "gametime.h"

#include "timer.h"

namespace vks
{

vkc::fix64 last_timer_value;
game_world_time_paused Game_world_time_paused;

namespace
{

// The run time read now.
vkc::fix64 timer_now()
{
	vkc::timer_update();
	return vkc::timer_query();
}

} // namespace

void game_world_time_paused::increase_pause_count()
{
	if (time_paused == 0)
	{
		const vkc::fix64 elapsed = timer_now() - last_timer_value;
		last_timer_value = elapsed < 0 ? 0 : elapsed;
	}
	++time_paused;
}

void game_world_time_paused::decrease_pause_count()
{
	// Unbalanced starts must not wrap the count and freeze the world.
	if (time_paused == 0)
		return;
	if (--time_paused == 0)
		last_timer_value = timer_now() - last_timer_value;
}

pause_game_world_time::pause_game_world_time()
{
	Game_world_time_paused.increase_pause_count();
}

pause_game_world_time::~pause_game_world_time()
{
	Game_world_time_paused.decrease_pause_count();
}

void stop_time()
{
	Game_world_time_paused.increase_pause_count();
}

void start_time()
{
	Game_world_time_paused.decrease_pause_count();
}

void reset_time()
{
	last_timer_value = timer_now();
}

} // namespace vks
