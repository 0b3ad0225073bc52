/*
 * Cheats: codes typed during a single-player game that switch on special
 * modes. The flags are read where they act (the frame clock, the automap,
 * physics, weapons and the AI); typing any code zeroes the score and marks
 * the game as cheated.
 */
#pragma once

#include "game-seams.h"
#include "vkconfig.h"

#include <array>
#include <cstddef>

namespace vks
{

// One int per cheat, 0 off, non-zero on.
struct game_cheats
{
	int enabled; // a code was typed: no bonuses, no highest-level progress
	int wowie;
	int allkeys;
	int invul;
	int shields;
	int killreactor;
	int exitpath;
	int levelwarp;
	int fullautomap;
	int ghostphysics; // the local ship flies through every wall
	int rapidfire;
	int turbo; // the frame time counts twice
	int robotfiringsuspended;
	int acid; // the mine's vertices wobble as they are drawn
#if VK_GAME == 2
	int lamer;
	int accessory;
	int bouncyfire;
	int killallrobots;
	int robotskillrobots;
	int monsterdamage;
	int buddyclone;
	int buddyangry;
#else
	int wowie2;
	int cloak;
	int extralife;
	int baldguy;
	// Read by code both games share; no code of this game sets them.
	int robotskillrobots;
	int monsterdamage;
#endif // VK_GAME == 2
};

// All off until a code is typed; zeroed when a game starts or ends.
extern game_cheats cheats;

// One code and the flag it toggles.
struct cheat_code
{
	char string[15]; // lower case
	int game_cheats::*stateptr;
};
#if VK_GAME == 2
constexpr std::size_t N_CHEAT_CODES = 28;
#else
constexpr std::size_t N_CHEAT_CODES = 16;
#endif // VK_GAME == 2
// Searched in order; in game 1 the first code unlocks the others.
extern const std::array<cheat_code, N_CHEAT_CODES> cheat_codes;

// The last characters typed in play, oldest first.
constexpr std::size_t CHEAT_BUFFER_LENGTH = 15;
extern std::array<char, CHEAT_BUFFER_LENGTH> cheat_buffer;

// Take the character of the key just pressed: 1 when it completed a code
// (its effect is applied and the key is consumed), else 0. Never acts in
// network games.
int FinalCheats();
// Every cheat off.
void game_disable_cheats();

} // namespace vks
