/*
 * The game-1 bitmap archive as a source of pictures: its directory, its
 * palette, and bitmaps read from it remapped to the current palette. Both
 * games read the exit models' pictures from it, and game 2 the textures of
 * game-1 levels (game2/main/piggy_vn1.cpp), so it is compiled for both.
 */
#include "piggy.h"
#include "piggy-local.h"

#include "bm.h"
#include "console.h"
#include "errors.h"
#include "palette.h"
#include "rle.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace vks
{
namespace piggy
{

namespace
{

// Finds a picture by name in the game-1 archive and turns it into a bitmap drawn with the current
// palette's colours. read_extra_bitmap_vn1_pig opens the archive, prepares the colour table, works
// out where the directory starts, loads it and walks its entries until a name matches.
// bitmap_read_vn1 then fetches that entry's pixels, using the pixel start that read_directory_vn1
// returned. The palette and colour table are built before any pixels are read and are passed along
// unchanged.
constexpr char src[] = "similar/main/piggy_vn1";
constexpr char VN1_PALETTE[] = "palette.256";
constexpr std::size_t VN1_PALETTE_FILE_SIZE = 9472;

} // namespace

// Reads at the file's current position, so it has to be called before anything seeks. A negative
// value is refused because the cast to std::size_t would make it a huge position.
std::size_t read_data_start_vn1(PHYSFS_File *fp, const char *filename)
{
	const int32_t d = PHYSFSX_readInt(src, __LINE__, __func__, fp);
	if (d < 0)
		Error(src, __LINE__, __func__, "Bad data start %d in <%s>", d, filename);
	return static_cast<std::size_t>(d);
}

// Entries are numbered from 1: b = 1 decodes the bytes at 0, and b = 0 would wrap the subtraction.
DiskBitmapHeader vn1_directory::header(std::size_t b) const
{
	return decode_bitmap_header(std::span(headers).subspan((b - 1) * DISKBITMAPHEADER_VN1_SIZE, DISKBITMAPHEADER_VN1_SIZE), true);
}

vn1_directory read_directory_vn1(PHYSFS_File *fp, std::size_t length, std::size_t data_start, std::size_t &pixels)
{
	// The 8 bytes are the two counts read next. Checking them first also keeps length - data_start
	// - 8 below from wrapping.
	if (data_start + 8 > length || !PHYSFS_seek(fp, data_start))
		Error(src, __LINE__, __func__, "Bad data start %zu in <%s>", data_start, VN1_PIGFILE);
	const int32_t nb = PHYSFSX_readInt(src, __LINE__, __func__, fp);
	const int32_t ns = PHYSFSX_readInt(src, __LINE__, __func__, fp);
	if (nb < 0 || ns < 0 || static_cast<std::size_t>(nb) * DISKBITMAPHEADER_VN1_SIZE + static_cast<std::size_t>(ns) * DISKSOUNDHEADER_SIZE > length - data_start - 8)
		Error(src, __LINE__, __func__, "Bad directory of %d bitmaps and %d sounds in <%s>", nb, ns, VN1_PIGFILE);
	vn1_directory dir;
	dir.count = static_cast<std::size_t>(nb);
	dir.headers = read_directory(fp, dir.count, DISKBITMAPHEADER_VN1_SIZE, VN1_PIGFILE);
	// An absolute file position: the sound entries are not read here, but their size counts
	// because the pixels follow them. Bitmap offsets are relative to this position.
	pixels = data_start + 8 + dir.count * DISKBITMAPHEADER_VN1_SIZE + static_cast<std::size_t>(ns) * DISKSOUNDHEADER_SIZE;
	return dir;
}

void get_vn1_colormap(palette_array_t &pal, gr_colormap_t &colormap)
{
	static_assert(sizeof(palette_array_t) == 768);
	auto fp = PHYSFSX_openReadBuffered(VN1_PALETTE);
	if (!fp || file_length(fp) != VN1_PALETTE_FILE_SIZE || PHYSFS_readBytes(fp, pal.data(), sizeof(pal)) != static_cast<PHYSFS_sint64>(sizeof(pal)))
	{
		// Without a usable palette file the picture keeps its colour numbers: the table maps each
		// number to itself and the palette is a copy of the current one.
		con_printf(CON_URGENT, "Could not load vornask 1 color palette");
		pal = gr_palette;
		for (unsigned c = 0; c < colormap.size(); ++c)
			colormap[c] = static_cast<uint8_t>(c);
		return;
	}
	for (auto &c : pal)
	{
		c.r &= 63;
		c.g &= 63;
		c.b &= 63;
	}
	gr_color_counts_t counts;
	build_colormap_good(pal, colormap, counts);
	// Set after the matching, so that whatever it chose for these two reserved numbers is replaced
	// and they keep their meaning.
	colormap[SUPER_TRANSPARENCY_COLOR] = SUPER_TRANSPARENCY_COLOR;
	colormap[TRANSPARENCY_COLOR] = TRANSPARENCY_COLOR;
}

// With next null the pixels go into a heap block that the bitmap keeps; otherwise they go into the
// caller's buffer at *next, which ends at end. False means that the buffer is too small, and then
// neither bm nor *next has changed.
bool bitmap_read_vn1(grs_bitmap &bm, PHYSFS_File *fp, std::size_t length, std::size_t pixels, const DiskBitmapHeader &h, const palette_array_t &pal, const gr_colormap_t &colormap, uint8_t **next, const uint8_t *end)
{
	const char *const what = VN1_PIGFILE;
	const unsigned w = header_width(h, true), hgt = header_height(h);
	const std::size_t at = pixels + static_cast<std::size_t>(h.offset);
	if (h.offset < 0 || at > length || PHYSFS_seek(fp, at) == 0)
		Error(src, __LINE__, __func__, "Bad offset %d of a bitmap in <%s>", h.offset, what);
	std::size_t size;
	const bool rle = h.flags & BM_FLAG_RLE;
	int32_t rle_size = 0;
	if (rle)
	{
		rle_size = PHYSFSX_readInt(src, __LINE__, __func__, fp);
		size = checked_rle_size(rle_size, at, hgt, h.flags, length, "a bitmap", what);
	}
	else
	{
		size = static_cast<std::size_t>(w) * hgt;
		if (at + size > length)
			Error(src, __LINE__, __func__, "Bitmap of %ux%u past the end of <%s>", w, hgt, what);
	}
	// Exchanging and remapping colours can turn every literal of an RLE
	// bitmap into a run of one: leave room for twice the encoding.
	const std::size_t room = rle ? 2 * size : size + 1;
	uint8_t *block;
	if (next)
	{
		if (room > static_cast<std::size_t>(end - *next))
			return false;
		// Cleared to match what calloc gives in the other branch.
		block = *next;
		std::memset(block, 0, room);
	}
	else
		block = static_cast<uint8_t *>(std::calloc(room, 1));
	// Frees the block only when it was allocated here; memory in the caller's buffer is not this
	// function's to free.
	const auto fail_read = [&]()
	{
		if (!next)
			std::free(block);
		Error(src, __LINE__, __func__, "Cannot read a bitmap from <%s>", what);
	};
	if (rle)
	{
		// The length was already consumed from the file, so it is put back as the first four
		// bytes, lowest first: 300 becomes 2C 01 00 00. The size therefore includes these four
		// bytes.
		for (unsigned k = 0; k < 4; ++k)
			block[k] = static_cast<uint8_t>(static_cast<uint32_t>(rle_size) >> (8 * k));
		if (PHYSFS_readBytes(fp, block + 4, size - 4) != static_cast<PHYSFS_sint64>(size - 4))
			fail_read();
	}
	else if (size && PHYSFS_readBytes(fp, block, size) != static_cast<PHYSFS_sint64>(size))
		fail_read();
	gr_init_bitmap(bm, bm_mode::linear, 0, 0, static_cast<uint16_t>(w), static_cast<uint16_t>(hgt), static_cast<uint16_t>(w), block);
	bm.avg_color = h.avg_color;
	bm.bm_flags = static_cast<int8_t>(h.flags & BM_FLAGS_TO_COPY);
	// The archive's length decides whether colours 0 and 255 are exchanged. That must precede the
	// remapping, which replaces the numbers the exchange looks for.
	const bool mac = vn1_mac_size(length);
	std::size_t used = size;
	if (rle)
	{
		if (mac)
			rle_swap_0_255(bm);
		rle_remap(bm, colormap);
		// The block keeps only what the encoding now uses.
		used = gr_rle_block_size(bm);
		if (!next)
			if (void *const shrunk = std::realloc(block, used))
				gr_set_bitmap_data(bm, static_cast<uint8_t *>(shrunk));
	}
	else
	{
		if (mac)
			swap_0_255(&bm);
		gr_remap_bitmap_good(bm, pal, TRANSPARENCY_COLOR, 256);
	}
	// Advances by the bytes in use, not by the room demanded: an encoding of 100 bytes needs 200
	// free, but if it ends up as 104 the next bitmap starts 104 further on.
	if (next)
		*next += used;
	return true;
}

} // namespace piggy

using namespace piggy;

// Returns the slot in GameBitmaps, or 0 when the archive cannot be opened or holds no such name.
int read_extra_bitmap_vn1_pig(const char *name)
{
	auto fp = PHYSFSX_openReadBuffered(VN1_PIGFILE);
	if (!fp)
	{
		con_printf(CON_URGENT, "Warning: Failed loading %s", VN1_PIGFILE);
		return 0;
	}
	palette_array_t pal;
	gr_colormap_t colormap;
	get_vn1_colormap(pal, colormap);
	const std::size_t length = file_length(fp);
	std::size_t data_start = 0;
	if (vn1_kind(length, true) == vn1_pig_kind::embedded_tables)
	{
		data_start = read_data_start_vn1(fp, VN1_PIGFILE);
	}
	std::size_t pixels;
	const vn1_directory dir = read_directory_vn1(fp, length, data_start, pixels);
	for (std::size_t b = 1; b <= dir.count; ++b)
	{
		const DiskBitmapHeader h = dir.header(b);
		// Ignores case and compares at most 8 characters, so longer names that agree in the first
		// 8 match.
		if (strncasecmp(header_base_name(h).data(), name, 8))
			continue;
		const unsigned slot = next_extra_bitmap_slot(name);
		grs_bitmap &bm = GameBitmaps[slot];
		// No buffer is passed, so the false result cannot occur and is not checked.
		bitmap_read_vn1(bm, fp, length, pixels, h, pal, colormap);
		bm.avg_color = 0;
		++extra_bitmap_num;
		return static_cast<int>(slot);
	}
	con_printf(CON_DEBUG, "could not find bitmap %s", name);
	return 0;
}

} // namespace vks
