/*
 * Makes the end-of-level text and the three pictures it refers to, all computed rather than
 * loaded. sample_endlevel_files ties them together: its picture entries carry the names that
 * endlevel_desc has as defaults, so a change to one side needs the same change on the other.
 */
#include "gen-endlevel.h"

#include "gen-iff.h"
#include "gen-palette.h"
#include "gen-text.h"

#include <algorithm>

namespace vkgen
{

// Values carry no keys, only trailing comments, so their order must stay as it is.
std::vector<std::string> endlevel_lines(const endlevel_desc &d)
{
	return {
	    "; end data of the sample mission",
	    d.terrain + "\t; terrain texture",
	    d.height_map + "\t; height map",
	    std::to_string(d.exit_x) + "," + std::to_string(d.exit_y) + "\t; exit column, row",
	    std::to_string(d.heading) + "\t; terrain heading",
	    d.satellite + "\t; satellite",
	    std::to_string(d.satellite_heading) + "," + std::to_string(d.satellite_pitch) + "\t; satellite heading, pitch",
	    std::to_string(d.satellite_size) + "\t; satellite size",
	    std::to_string(d.station_heading) + "," + std::to_string(d.station_pitch) + "\t; station heading, pitch",
	};
}

bytes endlevel_file(const endlevel_desc &d, bool encoded)
{
	return text_file(endlevel_lines(d), encoded);
}

bytes height_map_file(unsigned width, unsigned height)
{
	iff_image img;
	img.header.w = static_cast<uint16_t>(width);
	img.header.h = static_cast<uint16_t>(height);
	img.palette = sample_palette();
	for (unsigned i = 0; i < height; ++i)
		for (unsigned j = 0; j < width; ++j)
		{
			const int di = static_cast<int>(i) - static_cast<int>(height / 2), dj = static_cast<int>(j) - static_cast<int>(width / 2);
			// Grows with the squared distance from the middle and is capped to fit a byte. At 32 x
			// 32 the middle is 5 and the corner at column 0, row 0 is 5 + 512 / 6 = 90.
			img.pixels.push_back(static_cast<uint8_t>(std::min(255, 5 + (di * di + dj * dj) / 6)));
		}
	return iff_picture_file(img, false);
}

std::vector<hog_entry> sample_endlevel_files()
{
	const palette6 pal = sample_palette();
	std::vector<hog_entry> v;
	v.push_back({"level01.end", endlevel_file(endlevel_desc{}, false)});
	{
		// Sand with darker stones, repeating every four cells.
		iff_image img;
		img.header.w = img.header.h = 64;
		img.palette = pal;
		const uint8_t sand = palette_nearest(pal, 44, 36, 20), stone = palette_nearest(pal, 24, 18, 10);
		// Stone fills the 8-pixel blocks whose column and row add up to 0, 5 or 10, and also
		// single pixels such as x 9, y 7, where 63 + 91 = 154 divides by 11.
		for (unsigned y = 0; y < 64; ++y)
			for (unsigned x = 0; x < 64; ++x)
				img.pixels.push_back(((x * 7 + y * 13) % 11 == 0 || (x / 8 + y / 8) % 5 == 0) ? stone : sand);
		v.push_back({"terrain.bbm", iff_picture_file(img, false)});
	}
	v.push_back({"height.bbm", height_map_file(32, 32)});
	{
		// A ringed disc on the transparent colour.
		iff_image img;
		img.header.w = img.header.h = 32;
		img.header.masking = 2;
		img.header.transparentcolor = 255;
		img.palette = pal;
		const uint8_t body = palette_nearest(pal, 50, 50, 60), ring = palette_nearest(pal, 60, 40, 20);
		for (int y = 0; y < 32; ++y)
			for (int x = 0; x < 32; ++x)
			{
				// The disc has radius 8 and is tested first, so the two-row ring shows only beside
				// it, from x 2 to 30. The remaining pixels must equal transparentcolor.
				const int dx = x - 16, dy = y - 16, r2 = dx * dx + dy * dy;
				img.pixels.push_back(r2 < 64 ? body : (dy == 0 || dy == 1) && r2 < 225 ? ring
				                                                                       : 255);
			}
		v.push_back({"satellit.bbm", iff_picture_file(img, false)});
	}
	return v;
}

} // namespace vkgen
