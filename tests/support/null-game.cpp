/*
 * The null game's side of the seams: no game runs, no event is handled,
 * cheats are off.
 */
#include "null-game.h"

#include "event.h"
#include "game-seams.h"
#include "joy.h"
#include "key.h"
#include "mouse.h"

namespace vktest
{

null_game_calls &null_game()
{
	static null_game_calls calls;
	return calls;
}

} // namespace vktest

int Game_mode = GM_GAME_OVER;

void multi_do_frame()
{
	++vktest::null_game().multi_frames;
}

vkc::window_event_result standard_handler(const vkc::d_event &event)
{
	vktest::null_game().standard_events.push_back(event.type);
	return vkc::window_event_result::ignored;
}

bool cheats_enabled()
{
	return false;
}

void game_flush_inputs()
{
	++vktest::null_game().input_flushes;
	vkc::event_flush();
	vkc::key_flush();
	vkc::joy_flush();
	vkc::mouse_flush();
}

const char g_vornask_version[] = "Null game 0.0";
