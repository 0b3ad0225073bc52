/*
 * In-game input. The death-sequence input, the demo playback keys, the
 * marker and chat entry, the cheats, the system and play keys and what the
 * control state's presses fire and select come with their modules; until
 * then a key goes to the standard handler and every event to the key
 * bindings, whose control state flies the ship.
 */
#include "gamecntl.h"

#include "endlevel.h"
#include "game.h"
#include "handler.h"
#include "kconfig.h"
#include "laser.h"
#include "newdemo.h"
#include "object.h"

namespace vks
{

namespace
{

// Set the first time an event comes once the dead ship has blown up, so
// that its inputs are flushed once.
bool exploding_flag;

// The death sequence's state once the ship has blown up.
constexpr uint8_t PLAYER_EXPLODED = 2;

} // namespace

vkc::window_event_result ReadControls(const vkc::d_event &event)
{
	Player_fired_laser_this_frame = object_none;
	if (Player_dead_state == PLAYER_EXPLODED)
	{
		if (!exploding_flag)
		{
			exploding_flag = true;
			game_flush_inputs();
		}
	}
	else
		exploding_flag = false;
	if (event.type == vkc::EVENT_KEY_COMMAND && call_default_handler(event) == vkc::window_event_result::handled)
		return vkc::window_event_result::handled;
	if (Endlevel_sequence || Newdemo_state == ND_STATE_PLAYBACK)
		return vkc::window_event_result::ignored;
	kconfig_read_controls(event, 0);
	check_rear_view();
	return vkc::window_event_result::ignored;
}

} // namespace vks
