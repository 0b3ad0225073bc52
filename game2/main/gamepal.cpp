/*
 * The game palette loader: switching palettes per level and with them the
 * bitmap archive that belongs to each palette.
 */
#include "gamepal.h"
#include "game.h"
#include "gauges.h"
#include "gr-font.h"
#include "newmenu.h"
#include "piggy.h"
#include "rle.h"
#include "strutil.h"
#include "texmerge.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace vks
{

std::array<char, PALETTE_NAME_SIZE> last_palette_loaded;
std::array<char, PALETTE_NAME_SIZE> last_palette_loaded_pig;

namespace
{

using palette_name = std::array<char, PALETTE_NAME_SIZE>;

void set_name(palette_name &dst, const char *name)
{
	std::snprintf(dst.data(), dst.size(), "%s", name);
}

bool same_name(const palette_name &held, const char *name)
{
	return strncasecmp(held.data(), name, held.size()) == 0;
}

// The archive's palette is now name: the merged textures and expanded RLE
// copies were made from the old bitmaps.
void record_pig_palette(const char *name)
{
	set_name(last_palette_loaded_pig, name);
	texmerge_flush();
	rle_cache_flush();
}

} // namespace

void gr_copy_palette(palette_array_t &dst, const palette_array_t &src)
{
	dst = src;
	Num_computed_colors = 0;
}

int load_palette(const char *name, int used_for_level, int no_change_screen)
{
	if (used_for_level == -2)
	{
		set_name(last_palette_loaded_pig, name);
		return 1;
	}
	// The name may be one of the buffers written below.
	palette_name requested;
	set_name(requested, name ? name : last_palette_loaded_pig.data());
	const char *const pal = requested.data();
	const bool switch_pig = used_for_level && !same_name(last_palette_loaded_pig, pal);
	if (switch_pig)
	{
		splitpath_t path;
		d_splitpath(pal, &path);
		const int base_len = path.base_start ? static_cast<int>(path.base_end - path.base_start) : 0;
		std::array<char, PALETTE_NAME_SIZE> pigname;
		std::snprintf(pigname.data(), pigname.size(), "%.*s.pig", base_len, path.base_start ? path.base_start : "");
		piggy_new_pigfile(pigname.data());
		if (same_name(last_palette_loaded, pal))
		{
			record_pig_palette(pal);
			return 1;
		}
	}
	else if (same_name(last_palette_loaded, pal))
		return 1;
	const palette_array_t old_palette = gr_palette;
	set_name(last_palette_loaded, pal);
	gr_use_palette_table(pal);
	if (!no_change_screen)
	{
		if (Game_wind && grd_curscreen)
			gr_remap_bitmap_good(grd_curscreen->sc_canvas.cv_bitmap, old_palette, 256, 256);
		gr_palette_load(gr_palette);
	}
	// The menu background was made with the old palette's colours.
	newmenu_free_background();
	gr_remap_color_fonts();
	Color_0_31_0 = -1;
	if (used_for_level && !same_name(last_palette_loaded_pig, pal))
		record_pig_palette(pal);
	return 1;
}

} // namespace vks
