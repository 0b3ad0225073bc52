/*
 * The sounds of the game-1 bitmap archive: registered from the archive's
 * directory when it is opened, and loaded all at once by piggy_read_sounds
 * (decompressed for the shareware archive); Macintosh data has its sounds
 * in separate files instead.
 */
#pragma once

#include "vkconfig.h"
#include "piggy.h"

#include <physfs.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace vks {

// The archive holds the Macintosh edition's data.
extern int MacPig;
// The compressed length of each sound of the shareware archive.
extern std::array<int32_t, MAX_SOUND_FILES> SoundCompressed;

// Register the count sound headers at the current position of the archive
// fp (length bytes long), whose samples lie at pixels + their offsets,
// and size the sample block. compressed: the samples are stored
// compressed, in half their length. A sound that does not lie inside the
// archive ends the program with a message naming it.
void piggy_register_vn1_sounds(PHYSFS_File *fp, std::size_t count, std::size_t pixels, std::size_t length, bool compressed);
// Load the samples of every registered archive sound (pc_shareware: from
// their compressed form), or for Macintosh data the sound files.
void piggy_read_sounds(int pc_shareware);

} // namespace vks
