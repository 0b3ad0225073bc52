/*
 * The level file's mine block: vertices, segments and their sides.
 *
 * Game 2 also plays levels made for game 1, whose texture numbers follow
 * game 1's texture table; convert_vn1_tmap_num turns them into game-2
 * numbers as the sides are read.
 */
#pragma once

#include "vkconfig.h"
#include "segment.h"
#include "serial.h"

#include <cstdint>

namespace vks
{

// 1 while a normal level file is read, 0 for a ".sdl" file.
extern int New_file_format_load;

// The mine block at the cursor, in the layout of the level header's
// version (Gamesave_current_version); answers 0. Counts, vertex numbers
// and children are checked as they are read (level_error).
int load_mine_data_compiled(serial::byte_reader &b);
#if VK_GAME == 2
// The 8-byte extras record of a segment.
void segment2_read(segment &seg, serial::byte_reader &b);
#endif // VK_GAME == 2

#if VK_GAME == 2
// Non-zero when the game-1 bitmap archive "vornask.pig" exists: game-1
// textures that game 2 lacks then get slots of their own, filled from that
// archive when the level is loaded.
extern int vn1_pig_present;

// A game-1 texture number (with the overlay's two rotation bits, if any)
// as a game-2 texture number. Unknown numbers are kept, with a warning.
int16_t convert_vn1_tmap_num(int16_t tmap);
// True for the game-1 texture numbers that have no game-2 equivalent and
// need their own game-1 bitmap.
bool vn1_tmap_num_unique(int16_t tmap);
#endif // VK_GAME == 2

} // namespace vks
