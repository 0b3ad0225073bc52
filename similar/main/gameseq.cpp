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

} // namespace vks
