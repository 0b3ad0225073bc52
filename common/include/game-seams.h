/*
 * The seams between the common engine and the games: the only names that
 * code compiled once for both games (common/...) calls and each game defines,
 * every one under the same name in the global namespace. Each game links its
 * definitions whole (the SEAMS modules of its layer); the unit tests of the
 * common engine link the null game (tests/support/null-game.cpp) instead.
 * scripts/check-seams.sh fails when common code reaches any other name that
 * a game defines: a new seam is added here, to the null game and to that
 * script's list together.
 */
#pragma once

#include "window.h"

// Bits of Game_mode.
constexpr int GM_NETWORK = 0x4;    // a network game runs
constexpr int GM_GAME_OVER = 0x80; // no game is running

// The mode bits of the running game (similar/main/game.cpp); the timer's
// bounded wait reads them.
extern int Game_mode;

// One step of the multiplayer message processing; nothing unless a network
// game runs (similar/main/multi.cpp). The timer's bounded wait calls it
// while a network game runs.
void multi_do_frame();

// The program-wide handler for events that no window handled: quitting,
// the screenshot, console and full-screen keys (similar/main/handler.cpp).
vkc::window_event_result standard_handler(const vkc::d_event &event);

// Whether cheats are enabled in the running game (similar/main/cheats.cpp);
// console variables marked CVAR_CHEAT refuse changes otherwise.
bool cheats_enabled();

// Clear the game's control state and discard pending input: the SDL
// queue, keys, joystick and mouse (similar/main/game.cpp). The console calls
// it as it opens, so that nothing held before reaches it or the game.
void game_flush_inputs();

// The program's name and version as the window caption and the console
// show it (similar/misc/vers_id.cpp).
extern const char g_vornask_version[];
