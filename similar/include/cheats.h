/*
 * Cheats: the switches that cheat codes turn on in the running game.
 */
#pragma once

#include "game-seams.h"
#include "vkconfig.h"

namespace vks
{

struct game_cheats
{
	int enabled;
	int rapidfire;
	int bouncyfire;
	int robotskillrobots;
	int robotfiringsuspended;
	int ghostphysics; // the local ship flies through every wall
	int monsterdamage;
	int acid; // the mine's vertices wobble as they are drawn
};

// All off until a cheat code is typed.
extern game_cheats cheats;

// Switch every cheat off (a new game, the game's end).
void game_disable_cheats();

// The cheat codes' watcher, for every key of play: 1 when the key ended a
// code (and is taken).
int FinalCheats();

} // namespace vks
