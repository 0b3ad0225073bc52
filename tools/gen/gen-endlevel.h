/*
 * End data of the end-of-level flight: a text file beside the level file
 * (the level's name with the extension "end", or "txb" scrambled) naming
 * the terrain texture, the height map, the exit's column and row on it, the
 * terrain heading, the satellite picture, its direction and size and the
 * station direction; and the sample's pictures for it.
 */
#pragma once

#include "vkgen.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vkgen
{

struct endlevel_desc
{
	std::string terrain = "terrain.bbm";
	std::string height_map = "height.bbm";
	int exit_x = 16, exit_y = 16; // column and row in the height map
	int heading = 0;              // degrees
	std::string satellite = "satellit.bbm";
	int satellite_heading = 30, satellite_pitch = 40; // degrees
	int satellite_size = 400;
	int station_heading = -20, station_pitch = 30; // degrees
};

// The lines of an end-data file, with a comment on each.
std::vector<std::string> endlevel_lines(const endlevel_desc &d);
// The file: plain, or each line scrambled.
bytes endlevel_file(const endlevel_desc &d, bool encoded);
// A height map of side x side points (an 8-bit PBM picture whose pixel
// values are heights): a bowl lowest at the middle.
bytes height_map_file(unsigned width, unsigned height);
// The sample's end data for its first level (the others fall back to it),
// the terrain texture, the height map and the satellite picture.
std::vector<hog_entry> sample_endlevel_files();

} // namespace vkgen
