/*
 * Level sequencing: the level being played.
 *
 * Only the level's name and palette are here so far; starting, ending and
 * advancing levels come with the game loop.
 */
#pragma once

#include "vkconfig.h"

#include <array>

namespace vks
{

// The level being played: 1 up, negative on secret levels.
extern int Current_level_num;
// The level's name shown to the player.
extern std::array<char, 36> Current_level_name;
// The palette file of the level (default "groupa.256").
extern std::array<char, 13> Current_level_palette;
// Skill of the game, 0 (easiest) to NDL - 1.
extern int Difficulty_level;

} // namespace vks
