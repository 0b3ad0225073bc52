// PCX pictures: a picture read is w x h pixels of its own block, and written
// back and read again it gives the same pixels and palette.
#include "fuzz.h"

#include "gen-pcx.h"
#include "pcx.h"

#include <cstring>

using namespace vks;

std::vector<vkgen::bytes> vkfuzz::seeds()
{
	const auto pal = vkgen::sample_palette();
	vkgen::pcx_options short_runs;
	short_runs.max_run = 3;
	vkgen::pcx_options no_palette;
	no_palette.palette_marker.reset();
	return {
	    vkgen::pcx_file(16, 8, vkgen::sample_picture(16, 8, 1), pal),
	    vkgen::pcx_file(7, 3, vkgen::sample_picture(7, 3, 2), pal, short_runs),
	    vkgen::pcx_file(5, 5, vkgen::sample_picture(5, 5, 3), pal, no_palette),
	};
}

void vkfuzz::run(std::span<const uint8_t> in)
{
	grs_main_bitmap bm;
	palette_array_t pal{};
	if (pcx_read_bitmap(in, "fuzz.pcx", bm, pal) != PCX_ERROR_NONE)
		return;
	vkfuzz::check(bm.bm_rowsize >= bm.bm_w, "rows hold the width");
	// The written copy reads back the same.
	if (pcx_write_bitmap("fuzz-copy.pcx", &bm, pal) != PCX_ERROR_NONE)
		return;
	grs_main_bitmap again;
	palette_array_t pal2{};
	vkfuzz::check(pcx_read_bitmap("fuzz-copy.pcx", again, pal2) == PCX_ERROR_NONE, "a written picture reads back");
	vkfuzz::check(again.bm_w == bm.bm_w && again.bm_h == bm.bm_h, "the same size read back");
	for (unsigned y = 0; y < bm.bm_h; ++y)
		vkfuzz::check(!std::memcmp(bm.bm_data + y * bm.bm_rowsize, again.bm_data + y * again.bm_rowsize, bm.bm_w), "the same pixels read back");
	vkfuzz::check(pal == pal2, "the same palette read back");
}
