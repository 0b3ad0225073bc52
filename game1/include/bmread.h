/*
 * The game-1 game tables: the text bitmap table ("BITMAPS.TBL", or its
 * encoded form "BITMAPS.BIN") and the tables inside the game-1 bitmap
 * archive.
 */
#pragma once

#include "vkconfig.h"

#include <physfs.h>

namespace vks {

// Read the bitmap, sound and object tables from the text bitmap table;
// shareware_flag is set for the shareware data.
void gamedata_read_tbl(int shareware_flag);
// Read the game tables from the game-1 bitmap archive.
void properties_read_cmp(PHYSFS_File *fp);

} // namespace vks
