/*
 * Reading palette files (".256": 256 colours of three 6-bit components,
 * then 34 fade rows of 256 indices) and, in game 2, switching palettes per
 * level together with the bitmap archive that belongs to them.
 */
#pragma once

#include "vkconfig.h"
#include "maths.h"
#include "palette.h"

#include <array>

namespace vks
{

// The palette files of the start-up and (game 2) fallback palettes:
// DEFAULT_PALETTE and FALLBACK_PALETTE (vkconfig.h).

// Read a palette file into gr_palette and gr_fade_table. A missing file is
// fatal (game 2 tries "groupa.256" first).
void gr_use_palette_table(const char *filename);

// The screen's tint in palette steps: hits, pickups and explosions add to
// it (PALETTE_FLASH_ADD), and each game frame fades it back to normal.
extern int PaletteRedAdd, PaletteGreenAdd, PaletteBlueAdd;
// The tint kept while the game window is behind another window.
extern int Redsave, Greensave, Bluesave;
// The remaining strength of a big flash (large explosions, the reactor):
// while it lasts the tint pulses and may reach twice as far.
extern vkc::fix Flash_effect;
// The game time the big flash's sound last played; 0: not yet.
extern vkc::fix64 Time_flash_last_played;

// Add to the tint, each component then held within +-30 (+-60 during a
// big flash).
void PALETTE_FLASH_ADD(int dr, int dg, int db);
// value moved towards 0 by dec, never past it.
int diminish_palette_color_toward_zero(int value, int dec);
// The per-frame fade of the tint and the big flash's pulse and sound.
void diminish_palette_towards_normal();
// Keep the tint while the game window is behind another window (and
// show the plain palette meanwhile); bring it back.
void full_palette_save();
void palette_restore();
void reset_palette_add();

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
