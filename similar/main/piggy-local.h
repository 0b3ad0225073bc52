/*
 * What the files of the archive module share and nothing else uses: the
 * state of the open archive, the directory-entry decoding and checks, and
 * the few steps whose whole body differs by game (defined in
 * game1/main/piggy_archive.cpp and game2/main/piggy_archive.cpp).
 */
#pragma once

#include "piggy.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

namespace vks
{
namespace piggy
{

// The game-1 bitmap archive.
constexpr char VN1_PIGFILE[] = "vornask.pig";

// A file signature as the little-endian 32-bit value of its four letters.
constexpr uint32_t make_sig(const char (&s)[5])
{
	return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) | static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 8 | static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24;
}

// The length of the open archive, and whether its pixels are Macintosh
// data (colours 0 and 255 exchanged).
extern std::size_t Piggy_file_length;
extern bool Piggy_mac_data;
// Whether an embedded sound block was registered in this run.
extern bool Embedded_sounds_read;
// The bytes of SoundBits and of Bitmap_replacement_data.
extern std::size_t Sound_block_size;
extern std::size_t Bitmap_replacement_size;
// The bogus bitmap's pixels, which the bogus sound also plays.
constexpr unsigned BOGUS_SIZE = 64;
extern std::array<uint8_t, BOGUS_SIZE * BOGUS_SIZE> bogus_data;

std::size_t file_length(PHYSFS_File *fp);
void copy_name(std::array<char, 13> &dst, const char *name);

// One directory entry from its 18 (game-1 archives: 17) bytes, or from
// the next ones of a directory.
DiskBitmapHeader decode_bitmap_header(std::span<const uint8_t> entry, bool vn1);
inline DiskBitmapHeader decode_bitmap_header(serial::byte_reader &r, bool vn1)
{
	DiskBitmapHeader h;
	const uint8_t *const p = r.take(vn1 ? DISKBITMAPHEADER_VN1_SIZE : DISKBITMAPHEADER_SIZE);
	std::memcpy(h.name.data(), p, h.name.size());
	std::size_t k = h.name.size();
	h.dflags = p[k++];
	h.width = p[k++];
	h.height = p[k++];
	h.wh_extra = vn1 ? 0 : p[k++];
	h.flags = p[k++];
	h.avg_color = p[k++];
	h.offset = static_cast<int32_t>(serial::detail::load_unsigned<4, serial::endian::little>(p + k));
	return h;
}
unsigned header_width(const DiskBitmapHeader &h, bool vn1);
unsigned header_height(const DiskBitmapHeader &h);
// The first 8 characters of an entry's name, terminated.
std::array<char, 9> header_base_name(const DiskBitmapHeader &h);

// Bytes that a read fills: not cleared first.
template <typename T>
struct for_overwrite_allocator : std::allocator<T>
{
	template <typename U>
	struct rebind
	{
		using other = for_overwrite_allocator<U>;
	};
	template <typename U>
	void construct(U *p)
	{
		::new (static_cast<void *>(p)) U;
	}
	using std::allocator<T>::allocator;
};
using directory_bytes = std::vector<uint8_t, for_overwrite_allocator<uint8_t>>;

// Read n directory entries of size hsize from the current position.
directory_bytes read_directory(PHYSFS_File *fp, std::size_t n, std::size_t hsize, const char *filename);
// A count of directory entries: at least 0, and no more than the table
// and the rest of the file can hold.
int32_t read_count(PHYSFS_File *fp, std::size_t room, std::size_t entry_size, const char *what, const char *filename);
// Read exactly n bytes, or stop the program naming what and the file.
void read_exact(PHYSFS_File *fp, void *dst, std::size_t n, const char *what, const char *filename);
// The size word of an RLE bitmap whose pixels start at at: at least the
// size word and line table, and inside a file of the given length; name
// says which bitmap in the message that stops the program otherwise.
std::size_t checked_rle_size(int64_t size, std::size_t at, unsigned height, uint8_t flags, std::size_t length, const char *name, const char *filename);

// Mark every bitmap whose pixels lie in [block, block + size) as paged out
// and without pixels.
void drop_bitmaps_in(const uint8_t *block, std::size_t size);
void free_replacement_data();
// After bitmaps were replaced: the next palette load re-selects the
// archive, and no merged texture may still show the old pixels.
void replacements_loaded();

// How the game-1 archive of a given length is laid out.
enum class vn1_pig_kind
{
	embedded_tables, // the data start is the first i32; the tables are inside
	text_table,      // the data start is 0; the tables come from the text table
};
vn1_pig_kind vn1_kind(std::size_t length, bool warn);
// Whether a game-1 archive of this length holds Macintosh colours.
constexpr bool vn1_mac_size(std::size_t length)
{
	return length == 2714487 || length == 3975533;
}

// The game-1 archive's bitmap directory: count headers of 17 bytes.
struct vn1_directory
{
	directory_bytes headers;
	std::size_t count = 0;
	DiskBitmapHeader header(std::size_t b) const; // b from 1
};
// The first value of a game-1 archive with embedded tables: where its
// directory starts.
std::size_t read_data_start_vn1(PHYSFS_File *fp, const char *filename);
// The counts at data_start and the headers behind them; the position of
// the pixel data goes to pixels.
vn1_directory read_directory_vn1(PHYSFS_File *fp, std::size_t length, std::size_t data_start, std::size_t &pixels);
// The game-1 palette, and its colours mapped to the nearest of the current
// palette with 254 and 255 kept. Without the palette file the current
// palette stands in (a warning, not an error).
void get_vn1_colormap(palette_array_t &pal, gr_colormap_t &colormap);
// Read game-1 bitmap h, whose pixels start at pixels + its offset, into bm,
// remapped to the current palette: into the buffer at *next (which then
// advances), ending at end, when next is given, else into a block of bm's
// own. False, with bm untouched, when the buffer has no room for it.
bool bitmap_read_vn1(grs_bitmap &bm, PHYSFS_File *fp, std::size_t length, std::size_t pixels, const DiskBitmapHeader &h, const palette_array_t &pal, const gr_colormap_t &colormap, uint8_t **next = nullptr, const uint8_t *end = nullptr);

// Register the sounds of a sound directory (n at the current position) and
// size the sample block.
void read_sound_directory(PHYSFS_File *fp, const char *filename);
// Empty the sound table and register the bogus bitmap (once per run) and
// the bogus sound.
void reset_tables();

// Defined per game.

// Where the open archive's directory lies and how it is laid out.
struct archive_layout
{
	bool vn1;               // 17-byte entries and a sound count
	std::size_t data_start; // game-1 archives: where the directory starts
};
// Open the bitmap archive filename (game 2: or the shareware archive) into
// Piggy_fp, check what begins it, note its length and whether it holds
// Macintosh data, and stand at its directory. False when it cannot be
// opened or does not begin as an archive; Piggy_fp is then closed.
bool open_archive(const char *filename, bool first, archive_layout &layout);
// The size of the bitmap cache for the archive just registered, whose
// pixels start at pixels.
std::size_t bitmap_cache_size(std::size_t pixels);
// Correct the size and flags of a bitmap the archive stores with other
// values.
void adjust_entry(const piggy_name_t &name, unsigned &w, unsigned &h, uint8_t &flags);
// The file the sound samples are read from.
const char *sound_file_name();

} // namespace piggy
} // namespace vks
