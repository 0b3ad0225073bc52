/*
 * High scores: the ten best single-player results and the best player's
 * saying, kept in "vornask.hi" in the user's directory (little-endian,
 * 336 bytes in game 2; 295 bytes without the padding in game 1), and the
 * window that shows them.
 */
#pragma once

#include "vkconfig.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vks
{

constexpr unsigned MAX_HIGH_SCORES = 10;
constexpr std::size_t COOL_MESSAGE_LEN = 50;
constexpr char SCORES_FILENAME[] = "vornask.hi";
#if VK_GAME == 1
constexpr std::size_t SCORES_STATS_SIZE = 24;
constexpr std::size_t SCORES_FILE_SIZE = 295;
#else
constexpr std::size_t SCORES_STATS_SIZE = 28;
constexpr std::size_t SCORES_FILE_SIZE = 336;
#endif // VK_GAME == 1

// One result.
struct stats_info
{
	std::array<char, 9> name{}; // always zero-terminated
	std::array<uint8_t, 3> pad0{};
	int32_t score = 0;
	int8_t starting_level = 0, ending_level = 0; // negative: secret levels
	uint8_t diff_level = 0;
	uint8_t pad1 = 0;
	int16_t kill_ratio = 0, hostage_ratio = 0; // percentages
	int32_t seconds = 0;
};

// The whole table.
struct all_scores
{
	std::array<char, 3> signature{};
	uint8_t version = 0;
	std::array<char, COOL_MESSAGE_LEN + 1> cool_saying{}; // always zero-terminated
	uint8_t pad = 0;
	std::array<stats_info, MAX_HIGH_SCORES> stats{};
};

// The table a file holds: true when it has the table's size and signature
// ("VHS", version 1); otherwise the table is all zero. Names and the saying
// are cut to their fields with a terminating zero.
bool scores_parse(std::span<const uint8_t> file, all_scores &scores);
// The file's bytes, with the signature and version set.
std::vector<uint8_t> scores_serialize(const all_scores &scores);
// The table used while no file exists.
all_scores scores_default();
// The place (0-9) a score takes: the first entry it beats; -1 for none.
int scores_find_place(const all_scores &scores, int32_t score);
// Move the entries from place down by one (the last drops out) and put
// the result there.
void scores_insert(all_scores &scores, unsigned place, const stats_info &result);
// The texts of a row, each at most cap - 1 characters: "1,234,567"; "3-S2"
// ("" when either level is 0); "1:02:03".
std::string scores_format_score(int32_t score);
std::string scores_format_levels(int starting_level, int ending_level);
std::string scores_format_time(int32_t seconds);

// Read "vornask.hi" (the default table when it does not exist).
void scores_read(all_scores &scores);
// Write the table through the atomic writer; false when it failed.
bool scores_write(const all_scores &scores);
// The local player's result of the game just ended.
stats_info scores_fill_struct();
// At the end of a game: offer the result to the table.
void scores_maybe_add_player(int abort_flag);
// Open the table's window, with entry citem (0-9, 10 for last_game's
// line, -1 none) pulsing.
void scores_view(const stats_info *last_game, int citem);

} // namespace vks
