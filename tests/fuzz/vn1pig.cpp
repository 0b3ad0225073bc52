// The game-1 bitmap archive read by game 2 (its exit picture, and the
// game-1 textures that replace game-2 ones): whatever the archive holds,
// the bitmaps taken from it have pixels.
#include "fuzz.h"

#include "gamedata-files.h"
#include "piggy.h"

using namespace vks;

std::vector<vkgen::bytes> vkfuzz::seeds()
{
	auto exitpic = vkgen::pig_solid("exitpic", 64, 64, 3, 4);
	auto rle = vkgen::pig_solid("rock01", 64, 64, 5, 6);
	rle.rle = true;
	return {vkgen::pig_file_vn1({vkgen::pig_solid("other", 2, 2, 1, 1), exitpic, rle})};
}

void vkfuzz::run(std::span<const uint8_t> in)
{
	const vkfuzz::memory_files files(vkfuzz::sample_game_files("vornask.pig", in));
	vkfuzz::gamedata_guard guard;
	gamedata_init();
	piggy_init_pigfile("groupa.pig");
	const unsigned before = Num_bitmap_files;
	const int slot = read_extra_bitmap_vn1_pig("exitpic");
	if (slot > 0)
	{
		vkfuzz::check(static_cast<unsigned>(slot) >= before && static_cast<unsigned>(slot) < MAX_BITMAP_FILES, "the exit picture in an extra slot");
		const grs_bitmap &b = GameBitmaps[slot];
		vkfuzz::check(b.bm_data || !b.bm_w || !b.bm_h, "the exit picture has pixels");
	}
	load_vn1_bitmap_replacements();
}
