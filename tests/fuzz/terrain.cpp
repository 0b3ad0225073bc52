// Height maps: any picture is taken or refused; one taken is square with at
// most 64 points a side, its lowest point is at 0, and the light table
// covers the grid with row 0 and column 0 dark.
#include "fuzz.h"

#include "gen-endlevel.h"
#include "terrain.h"

#include <algorithm>

using namespace vks;

std::vector<vkgen::bytes> vkfuzz::seeds()
{
	return {vkgen::height_map_file(32, 32), vkgen::height_map_file(3, 3), vkgen::height_map_file(65, 65), vkgen::height_map_file(8, 4)};
}

void vkfuzz::run(std::span<const uint8_t> in)
{
	struct guard
	{
		~guard()
		{
			free_height_array();
			free_light_table();
		}
	} g;
	if (!load_terrain(in, "fuzz.bbm"))
		return;
	vkfuzz::check(grid_w == grid_h && grid_w >= 1 && grid_w <= TERRAIN_MAX_SIDE, "square and small enough");
	const std::size_t n = static_cast<std::size_t>(grid_w * grid_h);
	vkfuzz::check(height_array.size() == n && light_array.size() == n, "heights and light cover the grid");
	vkfuzz::check(*std::min_element(height_array.begin(), height_array.end()) == 0, "the lowest point is at 0");
	for (int k = 0; k < grid_w; ++k)
		vkfuzz::check(light_array[static_cast<std::size_t>(k)] == 0 && light_array[static_cast<std::size_t>(k * grid_w)] == 0, "row 0 and column 0 are dark");
}
