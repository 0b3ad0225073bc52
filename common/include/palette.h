/*
 * Palettes, the fade table, the nearest-colour search and the screen tint.
 *
 * Every pixel is an index into a 256-colour palette of 6-bit components
 * (0 to 63). gr_palette is the palette of the last palette file loaded
 * (textures are converted with it); gr_current_pal is the one in effect for
 * drawing colours. The GL renderers never change a hardware palette:
 * palette flashes and gamma are shown as an additive quad over each
 * finished frame (ogl_do_palfx).
 *
 * Reading palette files is game-switched (gamepal.h); everything here is
 * the same in both games.
 */
#pragma once

#include "gr.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vkc
{

// One palette file: 768 bytes of colours, then the fade table.
constexpr std::size_t PALETTE_FILE_COLOR_BYTES = 256 * 3;
constexpr std::size_t FADE_TABLE_SIZE = GR_FADE_LEVELS * 256;

// Entry 255 of every fade row: the transparent index stays transparent.
constexpr uint8_t TRANSPARENCY_COLOR = 255;
constexpr uint8_t SUPER_TRANSPARENCY_COLOR = 254;

// The highest gamma level.
constexpr int GR_GAMMA_MAX = 16;

// Capacity of the nearest-colour cache.
constexpr std::size_t MAX_COMPUTED_COLORS = 32;

struct color_record
{
	uint8_t r, g, b; // r = 255 marks an empty entry
	uint8_t color_num;
};

using fade_table_t = std::array<uint8_t, FADE_TABLE_SIZE>;

// The palette of the last palette file loaded.
extern palette_array_t gr_palette;
// The palette in effect for drawing colours (components at most 63).
extern palette_array_t gr_current_pal;
// Row l (light level 0 to 33) at l * 256: the index showing each colour at
// that level.
extern fade_table_t gr_fade_table;

// The gamma level 0 to 16 (both globals hold the same value).
extern uint8_t gr_palette_gamma;
extern int gr_palette_gamma_param;

// The nearest-colour answers; Num_computed_colors entries are in use.
extern std::array<color_record, MAX_COMPUTED_COLORS> Computed_colors;
extern int Num_computed_colors;

// Screen tint: additive offsets in 6-bit units, the previous offsets, the
// offsets as GL colours (offset / 63) and whether a tint is drawn.
extern int ogl_brightness_r, ogl_brightness_g, ogl_brightness_b;
extern int old_b_r, old_b_g, old_b_b;
extern float last_r, last_g, last_b;
extern int do_pal_step;

// Fill gr_palette and gr_fade_table from the bytes of a palette file: a
// short file leaves the rest of both as they were. Entry 255 of every fade
// row is then forced to 255 and the nearest-colour cache count reset when
// reset_cache is set.
void gr_read_palette_bytes(std::span<const uint8_t> file, bool reset_cache);

// Make pal the drawing palette: gr_current_pal becomes pal with components
// limited to 63, the tint is recomputed (gamma kept, flash cleared) and the
// nearest-colour cache entries are emptied.
void gr_palette_load(const palette_array_t &pal);

// Clamp to 0..16; a new level is stored and gr_palette reloaded.
void gr_palette_set_gamma(int gamma);
int gr_palette_get_gamma();

// Set the screen tint to the flash (r, g, b) plus the gamma level; negative
// sums give 0.
void gr_palette_step_up(int r, int g, int b);

// Draw the tint over the finished frame (called just before the swap).
void ogl_do_palfx();

// Every cache entry empty (its count is kept).
void init_computed_colors();

// The index 0 to 253 of the gr_palette colour nearest to the 6-bit colour
// (r, g, b), through the cache.
int gr_find_closest_color(int r, int g, int b);
// The same search over gr_current_pal, without the cache.
int gr_find_closest_color_current(int r, int g, int b);
// The nearest index to a 15-bit colour (5 bits per component).
int gr_find_closest_color_15bpp(int rgb);
// The search itself: the first of entries 0 to 253 of pal with the smallest
// squared distance.
int gr_find_closest_color_palette(int r, int g, int b, const palette_array_t &pal);

// dst = src with every component limited to 63.
void copy_bound_palette(palette_array_t &dst, const palette_array_t &src);
// 8-bit components to 6-bit (shifted right by 2).
void diminish_palette(palette_array_t &p);
// The same while copying 768 bytes of red, green, blue triples.
void copy_diminish_palette(palette_array_t &dst, const uint8_t *src);

} // namespace vkc
