/*
 * Level sequencing: the level being played.
 */
#include "gameseq.h"

namespace vks
{

std::array<char, 36> Current_level_name;
std::array<char, 13> Current_level_palette{"groupa.256"};

} // namespace vks
