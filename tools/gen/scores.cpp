/*
 * Builds a high-score table in one zero-filled buffer, storing each value at a computed offset, so
 * bytes left unwritten serve as padding and string ends.
 */
#include "gen-scores.h"

#include <algorithm>

namespace vkgen
{

namespace
{

void put(bytes &b, std::size_t at, uint32_t v, unsigned n)
{
	for (unsigned i = 0; i < n; ++i)
		b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Cuts s to field - 1 characters so that the buffer's zero ends it: a 9-byte name keeps 8.
void put_text(bytes &b, std::size_t at, const std::string &s, std::size_t field)
{
	std::copy_n(s.begin(), std::min(s.size(), field - 1), b.begin() + static_cast<std::ptrdiff_t>(at));
}

} // namespace

bytes high_scores_file(game g, const score_table &t)
{
	const bool one = g == game::vk1;
	// Game 1's entries are packed; game 2's score starts at 12 instead of 9, on a 4-byte boundary.
	const std::size_t entry = one ? 24 : 28;
	const std::size_t first = one ? 55 : 56;
	bytes b(first + 10 * entry);
	b[0] = 'V';
	b[1] = 'H';
	b[2] = 'S';
	b[3] = 1;
	put_text(b, 4, t.saying, 51);
	for (std::size_t i = 0; i < 10; ++i)
	{
		const score_entry &e = t.entries[i];
		const std::size_t at = first + i * entry;
		const std::size_t score_at = at + (one ? 9 : 12);
		put_text(b, at, e.name, 9);
		put(b, score_at, static_cast<uint32_t>(e.score), 4);
		b[score_at + 4] = static_cast<uint8_t>(e.starting_level);
		b[score_at + 5] = static_cast<uint8_t>(e.ending_level);
		b[score_at + 6] = e.difficulty;
		// Game 2 leaves a byte after the difficulty, so its ratios start at entry offset 20, game
		// 1's at 16.
		const std::size_t ratios = score_at + (one ? 7 : 8);
		put(b, ratios, static_cast<uint16_t>(e.kill_ratio), 2);
		put(b, ratios + 2, static_cast<uint16_t>(e.hostage_ratio), 2);
		put(b, ratios + 4, static_cast<uint32_t>(e.seconds), 4);
	}
	return b;
}

} // namespace vkgen
