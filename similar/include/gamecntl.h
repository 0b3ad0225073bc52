/*
 * In-game input: every input event that reaches the game window, the
 * pause screen, the help screens and what the cockpit windows show.
 */
#pragma once

#include "event.h"
#include "vkconfig.h"
#include "window.h"

#include <cstddef>

namespace vks
{

// Route one input event of the game window, in a fixed order: the death
// sequence's input, the demo playback keys, marker and chat typing, the
// cheat codes, the system keys, the play keys, then the key bindings,
// whose control state fires, selects and opens the automap.
vkc::window_event_result ReadControls(const vkc::d_event &event);

// A system key of the running game: 0 not taken, 1 handled, 2 the game
// window is to close (the game menu's "Abort Game").
int HandleSystemKey(int key);
// 1 when the event belongs to the death sequence (it may end it).
int HandleDeathInput(const vkc::d_event &event);

// The pause screen (in network games: the player list turns on or off).
void do_game_pause();
// "h:mm:ss" of secs, with hours_extra more hours; the buffer holds any
// number of hours.
constexpr std::size_t FORMAT_TIME_SIZE = 24;
void format_time(char (&str)[FORMAT_TIME_SIZE], unsigned secs, unsigned hours_extra);

// The help screens of the game, of network games and of demo playback.
void show_help();
void show_netgame_help();
void show_newdemo_help();

#if VK_GAME == 2
// The next view of cockpit window w (0 left, 1 right): nothing, the rear
// view, the guide robot, a team mate, a marker, in turn.
int select_next_window_function(unsigned w);
#endif // VK_GAME == 2

// What the HUD shows on request: the kill list (0 off, 1 to 3 its forms),
// the names of the players under the reticle, the demo's position.
extern int Show_kill_list;
extern int Show_reticle_name;
extern int Newdemo_show_percentage;

} // namespace vks
