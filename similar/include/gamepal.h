/*
 * Reading palette files (".256": 256 colours of three 6-bit components,
 * then 34 fade rows of 256 indices) and, in game 2, switching palettes per
 * level together with the bitmap archive that belongs to them.
 */
#pragma once

#include "vkconfig.h"
#include "palette.h"

#include <array>

namespace vks
{

// The palette files of the start-up and (game 2) fallback palettes:
// DEFAULT_PALETTE and FALLBACK_PALETTE (vkconfig.h).

// Read a palette file into gr_palette and gr_fade_table. A missing file is
// fatal (game 2 tries "groupa.256" first).
void gr_use_palette_table(const char *filename);

#if VK_GAME == 2
// Names of palette files, at most 12 characters.
constexpr std::size_t PALETTE_NAME_SIZE = 13;

// The palette file in gr_palette, and the palette whose bitmap archive is
// loaded (compared without regard to case); empty when none.
extern std::array<char, PALETTE_NAME_SIZE> last_palette_loaded;
extern std::array<char, PALETTE_NAME_SIZE> last_palette_loaded_pig;

// Copy a palette and empty the nearest-colour cache.
void gr_copy_palette(palette_array_t &dst, const palette_array_t &src);

// Make name the palette of the screen (and, when used_for_level is
// non-zero, of the bitmap archive); used_for_level -2 only records name as
// the archive's palette. A null name means the archive's palette. Returns 1.
int load_palette(const char *name, int used_for_level, int no_change_screen);
#endif // VK_GAME == 2

} // namespace vks
