/*
 * The bitmap archive and the sound archive.
 *
 * Every picture of the game is registered by name in GameBitmaps when the
 * archive's directory is read, flagged as paged out; its pixels are read
 * into the bitmap cache by piggy_bitmap_page_in when something needs them.
 * Index 0 is the bogus bitmap that unregistered names resolve to. Sounds
 * are registered the same way in GameSounds and loaded all at once by
 * piggy_read_sounds; index 0 is the bogus sound.
 */
#pragma once

#include "vkconfig.h"
#include "bitmap_index.h"
#include "gr.h"
#include "hash.h"
#include "physfsx.h"
#include "serial.h"
#include "u_mem.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vks {

// 8-bit unsigned mono samples.
struct digi_sound
{
	uint8_t bits;
	int freq;
	int length;          // bytes of samples
	const uint8_t *data; // null while the samples are not loaded
};

// Capacities.
constexpr std::size_t MAX_BITMAP_FILES = 2620;
constexpr std::size_t MAX_SOUND_FILES = 254;
// Names of bitmaps and sounds: at most 12 characters and the zero.
constexpr std::size_t PIGGY_NAME_LENGTH = 12;
using piggy_name_t = std::array<char, 15>;
// Sound index meaning "no sound".
constexpr uint8_t PIGGY_NO_SOUND = 255;

// Bitmap archive directory entries.
constexpr std::size_t DISKBITMAPHEADER_SIZE = 18;
constexpr std::size_t DISKBITMAPHEADER_VN1_SIZE = 17;
constexpr std::size_t DISKSOUNDHEADER_SIZE = 20;
// dflags of a bitmap header.
constexpr uint8_t DBM_FLAG_ABM = 0x40;   // an animation frame
constexpr uint8_t DBM_NUM_FRAMES = 0x3f; // the frame number bits
constexpr uint8_t DBM_FLAG_LARGE = 0x80; // game-1 archives: width + 256
// The bitmap flags an archive entry may carry.
constexpr uint8_t BM_FLAGS_TO_COPY = 0x2f;

// The bitmap cache.
constexpr std::size_t PIGGY_BITMAP_CACHE_SIZE = 2457600;
constexpr std::size_t PIGGY_BITMAP_CACHE_SIZE_LOWMEM = 1433600;
// Buffer of the game-1 textures of one level.
constexpr std::size_t VN1_BITMAP_REPLACEMENT_SIZE = 300000;
// Game-1 bitmap numbers that the game-1 texture numbering covers.
constexpr std::size_t VN1_MAX_BITMAPS = 1630;

// One 18-byte (game-1 archives: 17-byte) bitmap directory entry.
struct DiskBitmapHeader
{
	std::array<char, 8> name; // zero-padded, not necessarily terminated
	uint8_t dflags;
	uint8_t width;
	uint8_t height;
	uint8_t wh_extra; // low nibble: width bits 8-11, high nibble: height bits 8-11
	uint8_t flags;
	uint8_t avg_color;
	int32_t offset; // from the start of the pixel data
};

// One 20-byte sound directory entry.
struct DiskSoundHeader
{
	std::array<char, 8> name;
	int32_t length;
	int32_t data_length;
	int32_t offset;
};

struct BitmapFile
{
	piggy_name_t name;
};

// The registered bitmaps; Num_bitmap_files are in use.
extern std::array<grs_bitmap, MAX_BITMAP_FILES> GameBitmaps;
extern std::array<BitmapFile, MAX_BITMAP_FILES> AllBitmaps;
extern hashtable AllBitmapsNames;
// Absolute file position of each bitmap's pixels, 0 when it does not come
// from the archive.
extern std::array<int32_t, MAX_BITMAP_FILES> GameBitmapOffset;
// The bitmap flags applied when paged in.
extern std::array<uint8_t, MAX_BITMAP_FILES> GameBitmapFlags;
// The bitmap whose pixels stand in for each one with -lowmem.
extern std::array<uint16_t, MAX_BITMAP_FILES> GameBitmapXlat;
extern unsigned Num_bitmap_files;

// The open archive and its cache.
extern RAIIPHYSFS_File Piggy_fp;
extern std::array<char, 13> Current_pigfile;
extern int Pigfile_initialized;
extern RAIIdmem<uint8_t[]> BitmapBits;
extern uint8_t *Piggy_bitmap_cache_data;
extern std::size_t Piggy_bitmap_cache_size;
extern std::size_t Piggy_bitmap_cache_next;
// Pixels of the current level's replacement (and game-1) bitmaps.
extern RAIIdmem<uint8_t[]> Bitmap_replacement_data;
// Game-1 bitmap number to game-1 texture number (-1 none), while a game-1
// level's textures are loaded.
extern RAIIdmem<int16_t[]> vn1_tmap_nums;

// The registered sounds; Num_sound_files are in use.
extern std::array<digi_sound, MAX_SOUND_FILES> GameSounds;
extern std::array<piggy_name_t, MAX_SOUND_FILES> AllSounds;
extern hashtable AllDigiSndNames;
// File position of each sound's samples; 0 when it does not come from a
// file.
extern std::array<int32_t, MAX_SOUND_FILES> SoundOffset;
extern unsigned Num_sound_files;
extern RAIIdmem<uint8_t[]> SoundBits;
extern int Piggy_hamfile_version;

#if VK_GAME == 1
// Non-zero when the main archive holds the Macintosh edition's data.
extern int MacHog;
#endif // VK_GAME == 1

// Open the bitmap archive and read its directory.
void piggy_init_pigfile(const char *filename);
// Switch to the bitmap archive of a level's palette.
void piggy_new_pigfile(char *pigname);
// Make a bitmap's pixels available (a no-op for bitmaps that are loaded or
// do not come from the archive).
void piggy_bitmap_page_in(bitmap_index bitmap);
// The bitmap of an index, paged in; null for an index outside the table.
grs_bitmap *piggy_paged_in(bitmap_index bitmap);
// The average colour (compute_average_rgb) of a bitmap paged in from the
// archive, worked out from its pixels on first use after each page-in and
// kept in its avg_color_rgb; zero for an index outside the table.
const std::array<fix, 3> &piggy_avg_color_rgb(bitmap_index bitmap);
// The index registered under name; 0 (bogus) when none.
bitmap_index piggy_find_bitmap(const char *name);
// Append a name to the bitmap table; the caller fills the bitmap record.
bitmap_index piggy_register_bitmap(grs_bitmap *bmp, const char *name, int in_file);
// Page in every bitmap the level just loaded can show.
void piggy_load_level_data();
// Load the level's replacement bitmaps (level name with ".POG").
void load_bitmap_replacements(const char *level_name);
#if VK_GAME == 2
// Load the game-1 textures of a game-1 level from the game-1 archive
// "vornask.pig": those without a game-2 equivalent replace the pictures
// of the textures that stand in for them.
void load_vn1_bitmap_replacements();
#endif // VK_GAME == 2
// Load one named bitmap of the game-1 archive into the next extra slot;
// the slot number, or 0.
int read_extra_bitmap_vn1_pig(const char *name);
// Close the archives and free the cache and the samples.
void piggy_close();

// Reset the tables and read the game-table file; non-zero when it was read.
int properties_init();
// Read the game-table file; 1 when one was read, 0 when none exists.
int read_hamfile();
#if VK_GAME == 2
// Load the sound samples (game 1: piggysnd.h).
void piggy_read_sounds();
#endif // VK_GAME == 2
// Append a sound to the sound table.
int piggy_register_sound(digi_sound *snd, const char *name, int in_file);
// The index registered under name; 255 when none.
int piggy_find_sound(const char *name);

// Exchange colours 0 and 255 of a linear bitmap.
void swap_0_255(grs_bitmap *bmp);
// Cut s at the first c.
void remove_char(char *s, char c);
// u16 bitmap indices.
void bitmap_index_read(PHYSFS_File *fp, bitmap_index &bi);
void bitmap_index_read_n(PHYSFS_File *fp, std::span<bitmap_index> bi);

} // namespace vks
