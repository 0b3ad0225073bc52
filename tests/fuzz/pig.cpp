// Bitmap archives (game 2: "BPIG"; game 1: the layout without a
// signature): an archive read registers its bitmaps, and every one pages
// in to pixels of its size (or RLE data within its block).
#include "fuzz.h"

#include "gamedata-files.h"
#include "piggy.h"

using namespace vks;

namespace
{

vkgen::pig_bitmap pattern(const std::string &name, unsigned w, unsigned h, bool rle = false)
{
	auto b = vkgen::pig_solid(name, w, h, 7, 9);
	b.rle = rle;
	return b;
}

#if VK_GAME == 1
constexpr char archive_name[] = "vornask.pig";
#else
constexpr char archive_name[] = "groupa.pig";
#endif // VK_GAME == 1

} // namespace

std::vector<vkgen::bytes> vkfuzz::seeds()
{
	auto frame = pattern("door", 4, 4);
	frame.frame = 2;
	auto wide = pattern("wide", 300, 2);
#if VK_GAME == 1
	return {vkgen::pig_file_vn1({pattern("a", 4, 4), frame, wide, pattern("r", 8, 8, true)})};
#else
	auto big = pattern("big", 8, 8, true);
	big.rle_big = true;
	return {vkgen::sample_pig_file(), vkgen::pig_file({pattern("a", 4, 4), frame, pattern("r", 8, 8, true), big})};
#endif // VK_GAME == 1
}

void vkfuzz::run(std::span<const uint8_t> in)
{
#if VK_GAME == 1
	const vkfuzz::memory_files files(archive_name, in);
	vkfuzz::gamedata_guard guard;
#else
	const vkfuzz::memory_files files(vkfuzz::sample_game_files(archive_name, in));
	vkfuzz::gamedata_guard guard;
	gamedata_init();
#endif // VK_GAME == 1
	piggy_init_pigfile(archive_name);
	for (unsigned i = 1; i < Num_bitmap_files; ++i)
	{
		piggy_bitmap_page_in({static_cast<uint16_t>(i)});
		const grs_bitmap &b = GameBitmaps[i];
		vkfuzz::check(b.bm_data || !b.bm_w || !b.bm_h, "a bitmap paged in has pixels", std::to_string(i));
	}
}
