/*
 * The game state that the common engine reads: the mode bits of the running
 * game and the multiplayer service step. Each game defines them (the game
 * loop and the multiplayer layer); they stay in the global namespace.
 */
#pragma once

// Bits of Game_mode.
constexpr int GM_NETWORK = 0x4;    // a network game runs
constexpr int GM_GAME_OVER = 0x80; // no game is running

extern int Game_mode;

// One step of the multiplayer message processing; nothing unless a network
// game runs.
void multi_do_frame();
