// Per-level replacement bitmaps and sounds of game 1 (".pg1" or "vtx", the
// first input byte's bit 0 choosing), over the generated game-1 archive:
// whatever the file says, every bitmap and sound keeps pixels or samples it
// owns in full, and closing puts the archive's entries back.
#include "fuzz.h"

#include "bmread.h"
#include "custom.h"
#include "gen-pig.h"
#include "gen-text.h"
#include "gen-vn1.h"
#include "gr.h"
#include "piggy.h"
#include "polyobj.h"
#include "gamedata-files.h"

#include <numeric>

using namespace vks;

namespace
{

// Every byte of a bitmap's block, so that a short block is found.
unsigned touch(const grs_bitmap &bm)
{
	if (!bm.bm_data)
		return 0;
	std::size_t n = static_cast<std::size_t>(bm.bm_w) * bm.bm_h;
	if (bm.bm_flags & BM_FLAG_RLE)
		n = static_cast<uint32_t>(bm.bm_data[0] | bm.bm_data[1] << 8 | bm.bm_data[2] << 16 | bm.bm_data[3] << 24);
	return std::accumulate(bm.bm_data, bm.bm_data + n, 0u);
}

} // namespace

std::vector<vkgen::bytes> vkfuzz::seeds()
{
	const auto bms = vkgen::vn1_sample_bitmaps();
	const auto sounds = vkgen::sample_sounds();
	auto a = vkgen::pig_solid(bms[0].name, 4, 4, 3, 4);
	auto b = vkgen::pig_solid(bms[1].name, 8, 8, 5, 6);
	b.rle = true;
	vkgen::vn1_pig p;
	p.bitmaps = {a, b};
	p.sounds = {sounds[0]};
	p.with_tables = false;
	vkgen::vn1_pig q = p;
	q.with_tables = true;
	q.tables = vkgen::bytes(1900, 0);
	return {
	    vkfuzz::with_selector(0, vkgen::vn1_pig_file(p)),
	    vkfuzz::with_selector(1, vkgen::vn1_pig_file(q)),
	    vkfuzz::with_selector(0, vkgen::pig_file({a, b})),
	    vkfuzz::with_selector(1, vkgen::pog_file({{1, a}, {2, b}})),
	};
}

void vkfuzz::run(std::span<const uint8_t> in)
{
	const auto [sel, rest] = vkfuzz::select(in);
	auto files = vkfuzz::vn1_archive_files();
	files.push_back({"BITMAPS.TBL", vkgen::text_file(vkgen::vn1_sample_tbl_lines(false), false)});
	files.push_back({(sel & 1) ? "level01.vtx" : "level01.pg1", vkgen::bytes(rest.begin(), rest.end())});
	const vkfuzz::memory_files mounted(files);
	vkfuzz::gamedata_guard guard;
	init_polygon_models();
	if (!properties_init() || gamedata_read_tbl(0) != 0)
		return;
	std::vector<int32_t> offsets(GameBitmapOffset.begin(), GameBitmapOffset.begin() + Num_bitmap_files);
	std::vector<digi_sound> sounds(GameSounds.begin(), GameSounds.begin() + Num_sound_files);
	load_custom_data("level01.rl1");
	vkfuzz::check(Custom_data_error.empty() || Custom_data_error.find("level01.") != std::string::npos, "a refusal names the file", Custom_data_error);
	for (unsigned i = 1; i < Num_bitmap_files; ++i)
	{
		piggy_bitmap_page_in({static_cast<uint16_t>(i)});
		touch(GameBitmaps[i]);
	}
	for (unsigned s = 0; s < Num_sound_files; ++s)
		if (const digi_sound &d = GameSounds[s]; d.data && d.length > 0)
			std::accumulate(d.data, d.data + d.length, 0u);
	custom_close();
	for (unsigned i = 1; i < Num_bitmap_files; ++i)
		vkfuzz::check(GameBitmapOffset[i] == offsets[i], "closing restores the archive offsets", std::to_string(i));
	for (unsigned s = 0; s < Num_sound_files; ++s)
		vkfuzz::check(GameSounds[s].data == sounds[s].data && GameSounds[s].length == sounds[s].length, "closing restores the sounds", std::to_string(s));
}
