/*
 * Writes 8-bit PCX pictures and draws the sample ones. A file is a 128-byte header, the rows
 * run-length encoded one by one, and an optional palette behind a marker byte. The sample pictures
 * are index arrays drawn for the sample palette, so the two must be used together.
 */
#include "gen-pcx.h"

#include <stdexcept>

namespace vkgen
{

bytes pcx_header(unsigned w, unsigned h, const pcx_options &o)
{
	writer out;
	out.u8(o.manufacturer).u8(o.version).u8(o.encoding).u8(o.bits_per_pixel);
	out.s16(o.xmin).s16(o.ymin);
	// The corners are inclusive, hence the - 1: a width of 320 from xmin 0 gives 319.
	out.s16(static_cast<int16_t>(o.xmin + static_cast<int>(w) - 1)).s16(static_cast<int16_t>(o.ymin + static_cast<int>(h) - 1));
	out.le16(72).le16(72);
	out.fill(48, 0);
	out.u8(0).u8(o.planes).le16(static_cast<uint16_t>(w));
	out.fill(60, 0);
	return out.data;
}

bytes pcx_encode_row(const uint8_t *row, unsigned n, unsigned max_run)
{
	// A run's length shares its byte with the two top bits, which leaves six bits for the count.
	if (max_run < 1 || max_run > 63)
		throw std::invalid_argument("vkgen: PCX runs are 1 to 63 pixels");
	bytes out;
	for (unsigned x = 0; x < n;)
	{
		unsigned count = 1;
		while (x + count < n && count < max_run && row[x + count] == row[x])
			++count;
		// A byte of 0xC0 or above would read as a run code, so even a single one is written as a
		// run: 5 5 5 200 becomes C3 05 C1 C8.
		if (count == 1 && row[x] < 0xC0)
			out.push_back(row[x]);
		else
		{
			out.push_back(static_cast<uint8_t>(0xC0 | count));
			out.push_back(row[x]);
		}
		x += count;
	}
	return out;
}

bytes pcx_file(unsigned w, unsigned h, const std::vector<uint8_t> &pixels, const palette6 &palette, const pcx_options &o)
{
	if (pixels.size() != static_cast<size_t>(w) * h)
		throw std::invalid_argument("vkgen: PCX pixel count is not w x h");
	writer out;
	out.raw(pcx_header(w, h, o));
	// Each row is encoded on its own, so no run crosses into the next row.
	for (unsigned y = 0; y < h; ++y)
		out.raw(pcx_encode_row(pixels.data() + static_cast<size_t>(y) * w, w, o.max_run));
	if (o.palette_marker)
	{
		out.u8(*o.palette_marker);
		for (const auto &c : palette)
			out.u8(static_cast<uint8_t>(c.r * 4)).u8(static_cast<uint8_t>(c.g * 4)).u8(static_cast<uint8_t>(c.b * 4));
	}
	return out.data;
}

std::vector<uint8_t> sample_picture(unsigned w, unsigned h, unsigned seed)
{
	std::vector<uint8_t> px(static_cast<size_t>(w) * h);
	for (unsigned y = 0; y < h; ++y)
		for (unsigned x = 0; x < w; ++x)
		{
			uint8_t c;
			if (x < 4 || y < 4 || x + 4 >= w || y + 4 >= h)
				c = 253; // white frame
			else if (x * h / w == y || (w - 1 - x) * h / w == y)
				c = 216; // a light diagonal cross
			else
				c = static_cast<uint8_t>(1 + ((x * 6 / w) * 36 + (y * 6 / h) * 6 + seed) % 216);
			px[static_cast<size_t>(y) * w + x] = c;
		}
	return px;
}

} // namespace vkgen

namespace vkgen
{

std::vector<hog_entry> sample_picture_files(game g)
{
	std::vector<hog_entry> files;
	const auto palette = sample_palette();
	files.push_back({g == game::vk1 ? "PALETTE.256" : "default.256", sample_palette_file()});
	const char *const hires = g == game::vk1 ? "h" : "b";
	unsigned seed = 0;
	for (const char *base : {"logo", "vornask", "menu", "map"})
	{
		// Both sizes share a seed, so they show the same block colours.
		files.push_back({std::string(base) + ".pcx", pcx_file(320, 200, sample_picture(320, 200, seed), palette)});
		files.push_back({std::string(base) + hires + ".pcx", pcx_file(640, 480, sample_picture(640, 480, seed), palette)});
		seed += 40;
	}
	// The menu box picture has the same high-resolution name in both games.
	files.push_back({"scores.pcx", pcx_file(320, 200, sample_picture(320, 200, seed), palette)});
	files.push_back({"scoresb.pcx", pcx_file(640, 480, sample_picture(640, 480, seed), palette)});
	return files;
}

} // namespace vkgen
