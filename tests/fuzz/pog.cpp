// Replacement bitmaps of a level ("VPOG"): a file read replaces bitmaps of
// the archive only, each with pixels.
#include "fuzz.h"

#include "gamedata-files.h"
#include "piggy.h"

using namespace vks;

std::vector<vkgen::bytes> vkfuzz::seeds()
{
	auto b = vkgen::pig_solid("rock01", 4, 4, 3, 4);
	auto r = vkgen::pig_solid("rock02", 8, 8, 5, 6);
	r.rle = true;
	return {vkgen::pog_file({{1, b}, {2, r}})};
}

void vkfuzz::run(std::span<const uint8_t> in)
{
	const vkfuzz::memory_files files(vkfuzz::sample_game_files("level01.pog", in));
	vkfuzz::gamedata_guard guard;
	gamedata_init();
	piggy_init_pigfile("groupa.pig");
	load_bitmap_replacements("level01.rl2");
	for (unsigned i = 1; i < Num_bitmap_files; ++i)
	{
		piggy_bitmap_page_in({static_cast<uint16_t>(i)});
		const grs_bitmap &b = GameBitmaps[i];
		vkfuzz::check(b.bm_data || !b.bm_w || !b.bm_h, "a bitmap has pixels", std::to_string(i));
	}
}
