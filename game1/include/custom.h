/*
 * Per-level replacement bitmaps and sounds of game 1: after a level file,
 * the files named after the level with ".pg1" and "vtx" replace bitmaps
 * and sounds of the archive for that level; the next level, or shut-down,
 * puts the originals back.
 */
#pragma once

#include <string>

namespace vks
{

// Undo the previous level's replacements, then read the level's ".pg1" and
// "vtx" files (each in the game-1 archive layout, the "BPIG" layout or the
// "VPOG" layout); a missing file is skipped, a bad one is reported by name
// in Custom_data_error and ends that file (entries applied before stay).
void load_custom_data(const char *level_name);
// Put every replaced bitmap and sound back as it was.
void custom_close();
// The last file refused by load_custom_data, with why; empty when none.
extern std::string Custom_data_error;

} // namespace vks
