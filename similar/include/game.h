/*
 * The game window and the game state that the rest of the program reads.
 */
#pragma once

#include "game-seams.h"
#include "maths.h"
#include "vkconfig.h"
#include "window.h"

// Screen kinds of set_screen_mode.
constexpr int SCREEN_KIND_MENU = 0;
constexpr int SCREEN_KIND_GAME = 1;
constexpr int SCREEN_KIND_MOVIE = 3;

namespace vks {

// The game window while a game runs, null otherwise.
extern vkc::window *Game_wind;
// The current screen kind, -1 before the first set_screen_mode.
extern int Screen_mode;
// Duration of the current game frame; set by the game loop.
extern vkc::fix FrameTime;
// Game time: the sum of the frame times while the game world runs.
extern vkc::fix64 GameTime64;

// One-time game set-up at start-up, after the game data are loaded.
void init_game();
// Shut-down of the game module.
void close_game();
// Switch the display to a screen kind (menus, game, movies).
void set_screen_mode(int kind);

} // namespace vks
