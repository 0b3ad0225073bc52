/*
 * Holding game-world time still.
 *
 * The game-world clock comes with the game loop; until then a pause only
 * counts itself, so that the clock can honour pauses that span its start.
 */
#include "gametime.h"

namespace vks
{

int Game_world_time_paused;

pause_game_world_time::pause_game_world_time()
{
	++Game_world_time_paused;
}

pause_game_world_time::~pause_game_world_time()
{
	--Game_world_time_paused;
}

} // namespace vks
