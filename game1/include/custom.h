/*
 * Per-level replacement data of game 1: after a level file, the files named
 * after the level with ".pg1" and "vtx" replace bitmaps and sounds of the
 * archive for that level, and the one with "hx1" robot types, joints,
 * polygon models and object bitmaps; the next level, or shut-down, puts the
 * originals back.
 */
#pragma once

#include <string>

namespace vks
{

// Undo the previous level's replacements, then read the level's ".pg1" and
// "vtx" files (each in the game-1 archive layout, the "BPIG" layout or the
// "VPOG" layout) and its "hx1" robot data; a missing file is skipped, a bad
// one is reported by name in Custom_data_error. A bad bitmap file ends at
// the bad entry (entries applied before stay); bad robot data changes
// nothing.
void load_custom_data(const char *level_name);
// Put every replaced bitmap, sound, robot type, joint, model and object
// bitmap back as it was.
void custom_close();
// The last file refused by load_custom_data, with why; empty when none.
extern std::string Custom_data_error;

} // namespace vks
