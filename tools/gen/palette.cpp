/*
 * Builds palette files: the colours at three bytes each, then a table that turns a light level and
 * a colour into a palette index. The sample palette supplies the colours, and each table entry is
 * a nearest-colour search for the darkened shade. The table therefore fits only the palette it was
 * made from.
 */
#include "gen-palette.h"

namespace vkgen
{

bytes palette_file(const palette6 &colors, const fade_table &fade)
{
	writer w;
	for (const auto &c : colors)
		w.u8(c.r).u8(c.g).u8(c.b);
	w.raw(fade.data(), fade.size());
	return w.data;
}

// Indices 254 and 255 are never answered, and on a tie the lowest index wins.
uint8_t palette_nearest(const palette6 &p, int r, int g, int b)
{
	int best = 0, best_d = -1;
	for (int i = 0; i < 254; ++i)
	{
		const int dr = r - p[i].r, dg = g - p[i].g, db = b - p[i].b;
		const int d = dr * dr + dg * dg + db * db;
		if (best_d < 0 || d < best_d)
		{
			best = i;
			best_d = d;
		}
	}
	return static_cast<uint8_t>(best);
}

fade_table palette_fade_table(const palette6 &p)
{
	fade_table t{};
	for (unsigned l = 0; l < fade_levels; ++l)
	{
		// Levels from 31 up keep full brightness; at level 15 a channel of 63 becomes 63 * 15 / 31
		// = 30.
		const int scale = l < 31 ? static_cast<int>(l) : 31;
		for (unsigned i = 0; i < 256; ++i)
			t[l * 256 + i] = palette_nearest(p, p[i].r * scale / 31, p[i].g * scale / 31, p[i].b * scale / 31);
	}
	return t;
}

palette6 sample_palette()
{
	palette6 p{};
	unsigned i = 1;
	static constexpr uint8_t steps[6] = {0, 12, 25, 38, 50, 63};
	for (unsigned r = 0; r < 6; ++r)
		for (unsigned g = 0; g < 6; ++g)
			for (unsigned b = 0; b < 6; ++b)
				p[i++] = {steps[r], steps[g], steps[b]};
	// Greys from dark to white fill the rest up to 253.
	const unsigned first_grey = i;
	for (; i < 254; ++i)
	{
		// first_grey is 217 here, so v runs from 1 at index 217 to 63 at 253.
		const auto v = static_cast<uint8_t>(1 + (i - first_grey) * 62 / (253 - first_grey));
		p[i] = {v, v, v};
	}
	p[254] = {63, 0, 63};
	p[255] = {0, 63, 63};
	return p;
}

bytes sample_palette_file()
{
	const auto p = sample_palette();
	return palette_file(p, palette_fade_table(p));
}

} // namespace vkgen
