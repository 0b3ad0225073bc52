/*
 * Builds the sample's credits entries in memory for either game. sample_credits_files drives the
 * rest: it gets the lines for the game, passes them to text_file, and adds the star pictures and,
 * for game 1, a scrambled picture. The star scatter starts from a fixed seed, so a given size puts
 * its stars in the same places each time.
 */
#include "gen-credits.h"
#include "gen-palette.h"
#include "gen-pcx.h"
#include "gen-text.h"

namespace vkgen
{

std::vector<std::string> sample_credits_lines(game g)
{
	std::vector<std::string> lines;
	if (g == game::vk2)
		lines.push_back("; The sample's credits");
	lines.insert(lines.end(), {
	                              "$Sample Credits",
	                              "",
	                              "*Mine design",
	                              "The level generator",
	                              "!and its writers",
	                              "",
	                              "*Robots",
	                              "Built procedurally",
	                              "name\twith a tab",
	                              "",
	                          });
	if (g == game::vk2)
	{
		lines.push_back("%RThe full edition");
		lines.push_back("%SThe short edition");
		lines.push_back("%XNever shown");
	}
	lines.insert(lines.end(), {"", "$Thank you for playing"});
	return lines;
}

std::vector<uint8_t> sample_stars_picture(unsigned w, unsigned h)
{
	const palette6 palette = sample_palette();
	const uint8_t black = palette_nearest(palette, 0, 0, 0);
	const uint8_t white = palette_nearest(palette, 63, 63, 63);
	const uint8_t grey = palette_nearest(palette, 32, 32, 40);
	std::vector<uint8_t> pixels(static_cast<std::size_t>(w) * h, black);
	// A fixed scatter of stars: a small linear congruential walk.
	uint32_t seed = 12345;
	// One star per 150 pixels, rounded down: 426 at 320 x 200 and 2048 at 640 x 480. If a side is
	// zero the loop is skipped, and with it the remainders by w and h.
	const std::size_t stars = static_cast<std::size_t>(w) * h / 150;
	for (std::size_t i = 0; i < stars; ++i)
	{
		seed = seed * 1103515245u + 12345u;
		const unsigned x = (seed >> 8) % w;
		seed = seed * 1103515245u + 12345u;
		const unsigned y = (seed >> 8) % h;
		// The colour is bit 20 of the step that gave y. Two stars may share a pixel, and the later
		// one wins.
		pixels[static_cast<std::size_t>(y) * w + x] = (seed >> 20) & 1 ? white : grey;
	}
	return pixels;
}

bytes scrambled_picture_file(const bytes &plain, uint8_t key)
{
	const std::size_t n = plain.size();
	bytes out(n + 1);
	// The mask drops by one per byte, wrapping below zero, while the output fills from the back.
	// Plain bytes 10, 20, 30 with key 90 meet masks 89, 88, 87 and give 73, 76, 83, 90, so
	// decoding can start at the key and walk backwards.
	for (std::size_t i = 0; i < n; ++i)
		out[n - 1 - i] = static_cast<uint8_t>(plain[i] ^ static_cast<uint8_t>(key - 1 - i));
	out[n] = key;
	return out;
}

bytes sample_scrambled_plain_picture()
{
	return pcx_file(320, 200, sample_picture(320, 200, 977), sample_palette());
}

std::vector<hog_entry> sample_credits_files(game g)
{
	std::vector<hog_entry> files;
	const std::vector<std::string> lines = sample_credits_lines(g);
	if (g == game::vk2)
	{
		files.push_back({"credits.txb", text_file(lines, true)});
		files.push_back({"credits.256", sample_palette_file()});
	}
	else
	{
		files.push_back({"credits.tex", text_file(lines, false)});
		files.push_back({"sample.ctb", text_file({"$Sample Run", "", "*The end of the run"}, true)});
		files.push_back({"btexture.xxx", scrambled_picture_file(sample_scrambled_plain_picture(), 0x5a)});
	}
	files.push_back({"shafts.ctb", text_file({"$Sample Shafts", "", "*The end of the shafts"}, true)});
	const palette6 palette = sample_palette();
	files.push_back({"stars.pcx", pcx_file(320, 200, sample_stars_picture(320, 200), palette)});
	files.push_back({"starsb.pcx", pcx_file(640, 480, sample_stars_picture(640, 480), palette)});
	return files;
}

} // namespace vkgen
