/*
 * High-score files ("vornask.hi"): the signature "VHS", version 1, the
 * best player's saying (51 bytes) and ten results, little-endian. Game 2
 * pads the saying to 52 bytes and each result to 28 (three bytes after the
 * 9-byte name, one after the difficulty): 336 bytes; game 1 has no
 * padding: 295 bytes.
 */
#pragma once
#include "vkgen.h"

#include <array>
#include <cstdint>
#include <string>

namespace vkgen
{

struct score_entry
{
	std::string name; // up to 8 characters
	int32_t score = 0;
	int8_t starting_level = 0, ending_level = 0;
	uint8_t difficulty = 0;
	int16_t kill_ratio = 0, hostage_ratio = 0;
	int32_t seconds = 0;
};

struct score_table
{
	std::string saying; // up to 50 characters
	std::array<score_entry, 10> entries;
};

bytes high_scores_file(game g, const score_table &t);

} // namespace vkgen
