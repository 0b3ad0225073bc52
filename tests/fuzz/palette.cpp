// Palette files: any length fills what it holds, entry 255 of every fade
// row is 255 after reading, and the nearest-colour search answers within
// the palette.
#include "fuzz.h"

#include "gen-palette.h"
#include "palette.h"

using namespace vkc;

std::vector<vkgen::bytes> vkfuzz::seeds()
{
	auto cut = vkgen::sample_palette_file();
	cut.resize(700);
	return {vkgen::sample_palette_file(), cut};
}

void vkfuzz::run(std::span<const uint8_t> in)
{
	gr_read_palette_bytes(in, true);
	for (unsigned l = 0; l < GR_FADE_LEVELS; ++l)
		vkfuzz::check(gr_fade_table[l * 256 + 255] == 255, "entry 255 of each fade row is 255");
	const int c = gr_find_closest_color(in.empty() ? 0 : in[0] % 64, 30, 63);
	vkfuzz::check(c >= 0 && c < 256, "the nearest colour is a palette index");
}
