/*
 * Level sequencing: the level being played.
 */
#include "gameseq.h"

namespace vks
{

int Current_level_num;
std::array<char, 36> Current_level_name;
std::array<char, 13> Current_level_palette{"groupa.256"};
int Difficulty_level;
int First_secret_visit = 1;

// Starting and ending levels come with the game loop; until then these
// leave the level as it is.
void PlayerFinishedLevel(int)
{
}

void DoPlayerDead()
{
}

void EnterSecretLevel()
{
}

void ExitSecretLevel()
{
}

bool p_secret_level_destroyed()
{
	return false;
}

} // namespace vks
