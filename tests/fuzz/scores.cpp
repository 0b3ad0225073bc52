// High-score files: any input is read as a table or refused as an empty
// one; an accepted table writes a file of the table's size that reads back
// to the same bytes; the file reader takes the same input through the file
// layer without harm.
#include "fuzz.h"

#include "gen-scores.h"
#include "scores.h"

using namespace vks;

namespace
{

#if VK_GAME == 1
constexpr vkgen::game this_game = vkgen::game::vk1;
#else
constexpr vkgen::game this_game = vkgen::game::vk2;
#endif // VK_GAME == 1

bool all_zero(const all_scores &s)
{
	return scores_serialize(s) == scores_serialize(all_scores{});
}

} // namespace

std::vector<vkgen::bytes> vkfuzz::seeds()
{
	vkgen::score_table t;
	t.saying = "Seed saying";
	for (std::size_t i = 0; i < 10; ++i)
		t.entries[i] = {"seed" + std::to_string(i), static_cast<int32_t>(5000 - 400 * i), 1, static_cast<int8_t>(-1 - static_cast<int>(i % 3)), static_cast<uint8_t>(i % 5), 33, 50, static_cast<int32_t>(100 * i)};
	return {vkgen::high_scores_file(this_game, t), vkgen::high_scores_file(this_game, {})};
}

void vkfuzz::run(std::span<const uint8_t> in)
{
	all_scores s;
	if (!scores_parse(in, s))
	{
		vkfuzz::check(all_zero(s), "a refused file is an empty table");
	}
	else
	{
		const std::vector<uint8_t> first = scores_serialize(s);
		vkfuzz::check(first.size() == SCORES_FILE_SIZE, "a written table has the file's size");
		all_scores back;
		vkfuzz::check(scores_parse(first, back), "a written table reads");
		vkfuzz::check(scores_serialize(back) == first, "a written table reads back the same");
		for (const stats_info &e : back.stats)
			vkfuzz::check(e.name.back() == 0, "names are terminated");
		vkfuzz::check(back.cool_saying.back() == 0, "the saying is terminated");
	}
	const vkfuzz::memory_files files(SCORES_FILENAME, in);
	all_scores read;
	scores_read(read);
	vkfuzz::check(scores_serialize(read) == scores_serialize(s), "the file reads as its bytes do");
}
