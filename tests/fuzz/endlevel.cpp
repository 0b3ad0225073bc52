// End-data files: any file, plain or scrambled, is read line by line
// beside the sample's pictures; a height map taken is square and at most 64
// points a side with heights and light for every point, and a terrain
// picture read has its pixels.
#include "fuzz.h"

#include "endlevel.h"
#include "gen-endlevel.h"
#include "physfsx.h"
#include "terrain.h"

using namespace vks;

std::vector<vkgen::bytes> vkfuzz::seeds()
{
	vkgen::endlevel_desc d;
	vkgen::endlevel_desc other;
	other.heading = -90;
	other.exit_x = 70;
	other.satellite_size = 99999;
	const std::string blank = "; nothing\n\n   ;\n";
	return {
	    vkfuzz::with_selector(0, vkgen::endlevel_file(d, false)),
	    vkfuzz::with_selector(1, vkgen::endlevel_file(d, true)),
	    vkfuzz::with_selector(0, vkgen::endlevel_file(other, false)),
	    vkfuzz::with_selector(0, vkgen::bytes(blank.begin(), blank.end())),
	};
}

void vkfuzz::run(std::span<const uint8_t> in)
{
	const selected s = select(in);
	std::vector<vkgen::hog_entry> files = vkgen::sample_endlevel_files();
	files[0].data.assign(s.rest.begin(), s.rest.end());
	const vkfuzz::memory_files mounted(files);
	struct guard
	{
		~guard() { free_endlevel_data(); }
	} g;
	bool terrain_lines = false;
	auto fp = PHYSFSX_openReadBuffered(files[0].name.c_str());
	vkfuzz::check(static_cast<bool>(fp), "the end data open");
	const bool read = read_endlevel_lines(fp, s.selector & 1, terrain_lines);
	if (!read)
		return;
	if (terrain_lines)
	{
		vkfuzz::check(grid_w == grid_h && grid_w >= 1 && grid_w <= TERRAIN_MAX_SIDE, "a height map taken is square and small enough");
		vkfuzz::check(height_array.size() == static_cast<std::size_t>(grid_w * grid_h) && light_array.size() == height_array.size(), "heights and light cover the grid");
	}
	vkfuzz::check(terrain_bitmap == nullptr || terrain_bitmap->bm_data != nullptr, "a terrain picture has its pixels");
}
