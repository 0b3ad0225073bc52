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
// Set until the player has left a secret level in this game.
extern int First_secret_visit;

// Start a single-player game at start_level (negative: a secret level).
void StartNewGame(int start_level);
// Start a level: its briefing, then the level itself.
void StartNewLevel(int level_num);
// The level file of a level (negative: secret levels); null when the
// mission has no such level.
const char *get_level_file(int level_num);

// End the current level and go on to the next one (secret_flag: to the
// secret level).
void PlayerFinishedLevel(int secret_flag);
// After the player's death or the mine's self-destruction: take a life
// and restart the level, or end the game.
void DoPlayerDead();
// Save the level and go to the secret level reached from it.
void EnterSecretLevel();
// Leave the secret level for the level it was entered from.
void ExitSecretLevel();
// The secret level was visited and its saved state is gone.
bool p_secret_level_destroyed();
// Every frame: the local player's time on the level and in the game.
void update_player_stats();

} // namespace vks
