/*
 * Palettes in memory, the fade table, the nearest-colour search with its
 * answer cache, the gamma level and the screen tint.
 */
#include "palette.h"

#include <algorithm>
#include <cstring>

namespace vkc
{

palette_array_t gr_palette;
palette_array_t gr_current_pal;
fade_table_t gr_fade_table;

uint8_t gr_palette_gamma;
int gr_palette_gamma_param;

std::array<color_record, MAX_COMPUTED_COLORS> Computed_colors;
int Num_computed_colors;

int ogl_brightness_r, ogl_brightness_g, ogl_brightness_b;
int old_b_r, old_b_g, old_b_b;
float last_r, last_g, last_b;
int do_pal_step;

namespace
{

// The full cache's eviction draws from a sequence of its own: what is drawn
// (which differs with the renderer, the window size and whether a frame is
// drawn at all) must never move the game's random numbers.
uint32_t computed_color_evict_seed = 1;

int computed_color_evict_slot()
{
	computed_color_evict_seed = computed_color_evict_seed * 1103515245u + 12345u;
	return static_cast<int>((((computed_color_evict_seed >> 16) & 0x7fff) * MAX_COMPUTED_COLORS) >> 15);
}

} // namespace

void gr_read_palette_bytes(std::span<const uint8_t> file, bool reset_cache)
{
	// A short file fills what it holds; the rest keeps its old contents.
	const auto colors = file.first(std::min(file.size(), PALETTE_FILE_COLOR_BYTES));
	for (std::size_t i = 0; i < colors.size(); ++i)
	{
		auto &c = gr_palette[i / 3];
		switch (i % 3)
		{
		case 0:
			c.r = colors[i];
			break;
		case 1:
			c.g = colors[i];
			break;
		default:
			c.b = colors[i];
			break;
		}
	}
	const auto rest = file.subspan(colors.size());
	const auto fade = rest.first(std::min(rest.size(), FADE_TABLE_SIZE));
	std::copy(fade.begin(), fade.end(), gr_fade_table.begin());
	for (uint32_t level = 0; level < GR_FADE_LEVELS; ++level)
		gr_fade_table[level * 256 + TRANSPARENCY_COLOR] = TRANSPARENCY_COLOR;
	if (reset_cache)
		Num_computed_colors = 0;
}

void copy_bound_palette(palette_array_t &dst, const palette_array_t &src)
{
	for (std::size_t i = 0; i < src.size(); ++i)
		dst[i] = {std::min<uint8_t>(src[i].r, 63), std::min<uint8_t>(src[i].g, 63), std::min<uint8_t>(src[i].b, 63)};
}

void diminish_palette(palette_array_t &p)
{
	for (auto &c : p)
		c = {static_cast<uint8_t>(c.r >> 2), static_cast<uint8_t>(c.g >> 2), static_cast<uint8_t>(c.b >> 2)};
}

void copy_diminish_palette(palette_array_t &dst, const uint8_t *src)
{
	for (auto &c : dst)
	{
		c = {static_cast<uint8_t>(src[0] >> 2), static_cast<uint8_t>(src[1] >> 2), static_cast<uint8_t>(src[2] >> 2)};
		src += 3;
	}
}

void init_computed_colors()
{
	for (auto &c : Computed_colors)
		c.r = 255;
}

void gr_palette_load(const palette_array_t &pal)
{
	copy_bound_palette(gr_current_pal, pal);
	gr_palette_step_up(0, 0, 0);
	init_computed_colors();
}

void gr_palette_set_gamma(int gamma)
{
	gamma = std::clamp(gamma, 0, GR_GAMMA_MAX);
	if (gr_palette_gamma != gamma)
	{
		gr_palette_gamma = static_cast<uint8_t>(gamma);
		gr_palette_gamma_param = gamma;
		gr_palette_load(gr_palette);
	}
}

int gr_palette_get_gamma()
{
	return gr_palette_gamma_param;
}

void gr_palette_step_up(int r, int g, int b)
{
	old_b_r = ogl_brightness_r;
	old_b_g = ogl_brightness_g;
	old_b_b = ogl_brightness_b;
	const int gamma = gr_palette_gamma;
	do_pal_step = (gamma || r || g || b) ? 1 : 0;
	ogl_brightness_r = std::max(0, r + gamma);
	ogl_brightness_g = std::max(0, g + gamma);
	ogl_brightness_b = std::max(0, b + gamma);
	last_r = static_cast<float>(ogl_brightness_r / 63.0);
	last_g = static_cast<float>(ogl_brightness_g / 63.0);
	last_b = static_cast<float>(ogl_brightness_b / 63.0);
}

int gr_find_closest_color_palette(int r, int g, int b, const palette_array_t &pal)
{
	// 254 and 255 are the see-through and transparent indices: never an
	// answer.
	int best = 0;
	int best_distance = -1;
	for (int i = 0; i < SUPER_TRANSPARENCY_COLOR; ++i)
	{
		const int dr = r - pal[i].r, dg = g - pal[i].g, db = b - pal[i].b;
		const int distance = dr * dr + dg * dg + db * db;
		if (best_distance < 0 || distance < best_distance)
		{
			best = i;
			best_distance = distance;
			if (distance == 0)
				break;
		}
	}
	return best;
}

int gr_find_closest_color(int r, int g, int b)
{
	// Requests are compared as bytes, the way they are stored.
	const auto br = static_cast<uint8_t>(r), bg = static_cast<uint8_t>(g), bb = static_cast<uint8_t>(b);
	const int count = std::clamp(Num_computed_colors, 0, static_cast<int>(MAX_COMPUTED_COLORS));
	if (count)
	{
		for (int i = 0; i < count; ++i)
		{
			const auto c = Computed_colors[i];
			if (c.r == br && c.g == bg && c.b == bb)
			{
				// Frequent colours move toward the front, past the
				// first five.
				if (i > 4)
					std::swap(Computed_colors[i], Computed_colors[i - 1]);
				return c.color_num;
			}
		}
	}
	else
		init_computed_colors();
	const int best = gr_find_closest_color_palette(r, g, b, gr_palette);
	const color_record rec = {br, bg, bb, static_cast<uint8_t>(best)};
	if (count < static_cast<int>(MAX_COMPUTED_COLORS))
	{
		Computed_colors[count] = rec;
		Num_computed_colors = count + 1;
	}
	else
		Computed_colors[computed_color_evict_slot()] = rec;
	return best;
}

int gr_find_closest_color_current(int r, int g, int b)
{
	return gr_find_closest_color_palette(r, g, b, gr_current_pal);
}

int gr_find_closest_color_15bpp(int rgb)
{
	return gr_find_closest_color((rgb >> 9) & 0x3E, (rgb >> 4) & 0x3E, (rgb & 0x1F) << 1);
}

} // namespace vkc
