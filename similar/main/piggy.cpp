/*
 * The bitmap archive: registration, page-in and the level's replacement
 * bitmaps.
 *
 * Bitmaps are registered from the archive's directory, paged out; the
 * pixels of one are read into the bitmap cache when it is paged in. When a
 * bitmap does not fit in the rest of the cache, the cache is emptied: every
 * bitmap whose pixels lie in it is marked paged out again, and filling
 * restarts at the beginning. A bitmap larger than the whole cache stops the
 * program.
 *
 * Index 0 of both tables is the bogus entry: properties_init registers the
 * bogus bitmap and the bogus sound (which plays the bogus bitmap's 4,096
 * bytes) before any file is read, so the first sound of a sound file is
 * sound 1, and the game tables' sound numbers count from there. The sounds
 * are in piggy_sound.cpp, the game-1 archive's bitmaps in piggy_vn1.cpp, and
 * what differs by game in game1/ and game2/main/piggy_archive.cpp.
 */
#include "piggy.h"
#include "piggy-local.h"

#include "args.h"
#include "bm.h"
#include "console.h"
#include "errors.h"
#include "paging.h"
#include "palette.h"
#include "rle.h"
#include "strutil.h"
#include "gametime.h"
#include "texmerge.h"

#if VK_GAME == 2
#include "gamepal.h"
#else
#include "custom.h"
#endif // VK_GAME == 2

#include <algorithm>
#include <bit>
#include <bitset>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace vks
{

std::array<grs_bitmap, MAX_BITMAP_FILES> GameBitmaps;
std::array<BitmapFile, MAX_BITMAP_FILES> AllBitmaps;
hashtable AllBitmapsNames;
std::array<int32_t, MAX_BITMAP_FILES> GameBitmapOffset;
std::array<uint8_t, MAX_BITMAP_FILES> GameBitmapFlags;
std::array<uint16_t, MAX_BITMAP_FILES> GameBitmapXlat;
unsigned Num_bitmap_files;

RAIIPHYSFS_File Piggy_fp;
std::array<char, 13> Current_pigfile;
int Pigfile_initialized;
RAIIdmem<uint8_t[]> BitmapBits;
uint8_t *Piggy_bitmap_cache_data;
std::size_t Piggy_bitmap_cache_size;
std::size_t Piggy_bitmap_cache_next;
RAIIdmem<uint8_t[]> Bitmap_replacement_data;
RAIIdmem<int16_t[]> vn1_tmap_nums;
int Piggy_hamfile_version;

namespace piggy
{

std::size_t Piggy_file_length;
bool Piggy_mac_data;
std::size_t Bitmap_replacement_size;
std::array<uint8_t, BOGUS_SIZE * BOGUS_SIZE> bogus_data;

} // namespace piggy

using namespace piggy;

namespace
{

constexpr char src[] = "similar/main/piggy";

constexpr uint32_t POGFILE_ID = make_sig("VPOG");
constexpr int POGFILE_VERSION = 1;

// The registered name of an archive entry: its 8 characters up to the
// first zero, and "#n" for an animation frame. The end of the characters
// is found without a branch per character, since names of every length
// come in turn.
void bitmap_name(const DiskBitmapHeader &h, piggy_name_t &name)
{
	static_assert(std::tuple_size_v<decltype(h.name)> == 8 && std::tuple_size_v<piggy_name_t> > 8 + 3);
	name = {};
	std::size_t n = 0;
	if constexpr (std::endian::native == std::endian::little)
	{
		uint64_t v;
		std::memcpy(&v, h.name.data(), 8);
		// The lowest byte whose top bit is set here is the first zero
		// byte; bytes above it may be marked wrongly, which does not
		// matter.
		const uint64_t zero = (v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull;
		n = zero ? static_cast<std::size_t>(std::countr_zero(zero)) / 8 : 8;
		if (n < 8)
			v &= (uint64_t{1} << (8 * n)) - 1;
		std::memcpy(name.data(), &v, 8);
	}
	else
	{
		while (n < h.name.size() && h.name[n])
		{
			name[n] = h.name[n];
			++n;
		}
	}
	if (h.dflags & DBM_FLAG_ABM)
	{
		const unsigned frame = h.dflags & DBM_NUM_FRAMES;
		name[n++] = '#';
		if (frame >= 10)
			name[n++] = static_cast<char>('0' + frame / 10);
		name[n] = static_cast<char>('0' + frame % 10);
	}
}

// Check that an archive entry's pixels lie inside the file: the whole
// block of an uncompressed bitmap, the size word of an RLE one.
void check_bitmap_extent(const piggy_name_t &name, std::size_t data_start, const DiskBitmapHeader &h, unsigned w, unsigned hgt, std::size_t length, const char *filename)
{
	const std::size_t need = (h.flags & BM_FLAG_RLE) ? 4 : static_cast<std::size_t>(w) * hgt;
	if (h.offset < 0 || data_start + static_cast<std::size_t>(h.offset) + need > length)
		Error(src, __LINE__, __func__, "Bitmap %s lies outside <%s>", name.data(), filename);
}

// A linear bitmap of w x hgt without pixels, paged out; a texture made
// from what the slot held before is given back first.
void init_archive_bitmap(unsigned i, const DiskBitmapHeader &h, unsigned w, unsigned hgt, std::size_t data_start)
{
	grs_bitmap &bm = GameBitmaps[i];
	if (bm.gltexture)
		gr_set_bitmap_data(bm, nullptr);
	bm = {};
	bm.bm_type = bm_mode::linear;
	bm.bm_w = static_cast<uint16_t>(w);
	bm.bm_h = static_cast<uint16_t>(hgt);
	bm.bm_rowsize = static_cast<int16_t>(w);
	bm.bm_flags = BM_FLAG_PAGED_OUT;
	bm.avg_color = h.avg_color;
	GameBitmapFlags[i] = h.flags & BM_FLAGS_TO_COPY;
	GameBitmapOffset[i] = static_cast<int32_t>(data_start + static_cast<std::size_t>(h.offset));
}

// Bitmaps paged in from the archive whose average colour is not yet
// worked out.
std::bitset<MAX_BITMAP_FILES> Avg_rgb_pending;

void free_bitmap_cache()
{
	BitmapBits.reset();
	Piggy_bitmap_cache_data = nullptr;
	Piggy_bitmap_cache_size = 0;
	Piggy_bitmap_cache_next = 0;
}

// The cache is filled before any of it is read: it is not cleared.
void alloc_bitmap_cache(std::size_t size)
{
	free_bitmap_cache();
	MALLOC(BitmapBits, size);
	Piggy_bitmap_cache_data = BitmapBits.get();
	Piggy_bitmap_cache_size = size;
	Piggy_bitmap_cache_next = 0;
}

bool points_into(const grs_bitmap &bm, const uint8_t *block, std::size_t size)
{
	return block && bm.bm_data && bm.bm_data >= block && bm.bm_data < block + size;
}

// Make room for n more bytes in the bitmap cache, emptying it when the
// rest is too small.
void make_cache_room(std::size_t n, const char *name)
{
	if (n > Piggy_bitmap_cache_size)
		Error(src, __LINE__, __func__, "Bitmap %s (%zu bytes) does not fit the bitmap cache of %zu bytes in <%s>", name, n, Piggy_bitmap_cache_size, Current_pigfile.data());
	if (Piggy_bitmap_cache_next + n > Piggy_bitmap_cache_size)
	{
		drop_bitmaps_in(Piggy_bitmap_cache_data, Piggy_bitmap_cache_size);
		Piggy_bitmap_cache_next = 0;
	}
}

void close_pigfile()
{
	Piggy_fp.reset();
	Piggy_file_length = 0;
}

// Read the directory of the open archive (N at the current position) and
// give bitmaps 1 to N their sizes and offsets; register them when
// registering, else check that they carry the names already registered.
// The position behind the bitmap entries is returned.
std::size_t read_bitmap_directory(const char *filename, bool registering, const archive_layout &layout)
{
	const bool vn1 = layout.vn1;
	const std::size_t hsize = vn1 ? DISKBITMAPHEADER_VN1_SIZE : DISKBITMAPHEADER_SIZE;
	const int32_t n = read_count(Piggy_fp, MAX_BITMAP_FILES - 1, hsize, "bitmaps", filename);
	int32_t n_sounds = 0;
	if (vn1)
		n_sounds = read_count(Piggy_fp, MAX_SOUND_FILES, DISKSOUNDHEADER_SIZE, "sounds", filename);
	if (!registering && static_cast<unsigned>(n) + 1 != Num_bitmap_files)
		Error(src, __LINE__, __func__, "<%s> holds %d bitmaps, not the %u of the archive in use", filename, n, Num_bitmap_files - 1);
	const auto dir = read_directory(Piggy_fp, static_cast<std::size_t>(n), hsize, filename);
	const std::size_t data_start = vn1 ? layout.data_start + 8 + hsize * n + DISKSOUNDHEADER_SIZE * static_cast<std::size_t>(n_sounds) : static_cast<std::size_t>(PHYSFS_tell(Piggy_fp));
	if (registering)
	{
		Num_bitmap_files = 1;
		AllBitmapsNames.reserve(static_cast<std::size_t>(n) + 1);
	}
	serial::byte_reader entries(dir);
	// The names are registered after the loop, all in one run, so that
	// the table's scattered slots can be fetched ahead.
	for (int32_t i = 1; i <= n; ++i)
	{
		DiskBitmapHeader h = decode_bitmap_header(entries, vn1);
		piggy_name_t checked;
		piggy_name_t &name = registering ? AllBitmaps[i].name : checked;
		bitmap_name(h, name);
		unsigned w = header_width(h, vn1), hgt = header_height(h);
		if (Piggy_mac_data)
			adjust_entry(name, w, hgt, h.flags);
		check_bitmap_extent(name, data_start, h, w, hgt, Piggy_file_length, filename);
		if (registering)
		{
			init_archive_bitmap(static_cast<unsigned>(i), h, w, hgt, data_start);
			++Num_bitmap_files;
		}
		else
		{
			if (strncasecmp(AllBitmaps[i].name.data(), name.data(), PIGGY_NAME_LENGTH))
				Error(src, __LINE__, __func__, "Bitmap %d of <%s> is %s, not %s", i, filename, name.data(), AllBitmaps[i].name.data());
			init_archive_bitmap(static_cast<unsigned>(i), h, w, hgt, data_start);
		}
	}
	// As piggy_register_bitmap registers an entry of the file, with the
	// name already in table form (n is below the table's size).
	if (registering && n > 0)
		hashtable_insert_run(&AllBitmapsNames, AllBitmaps[1].name.data(), sizeof(AllBitmaps[0]), static_cast<std::size_t>(n), 1);
	return static_cast<std::size_t>(PHYSFS_tell(Piggy_fp));
}

// Read the pixels of archive bitmap j into the bitmap cache.
void page_in_from_archive(unsigned j)
{
	grs_bitmap &bm = GameBitmaps[j];
	const char *const name = AllBitmaps[j].name.data();
	const auto at = static_cast<std::size_t>(GameBitmapOffset[j]);
	if (!Piggy_fp || PHYSFS_seek(Piggy_fp, at) == 0)
		Error(src, __LINE__, __func__, "Cannot read bitmap %s from <%s>", name, Current_pigfile.data());
	const uint8_t flags = GameBitmapFlags[j];
	bm.bm_flags = static_cast<int8_t>(flags);
	uint8_t *dst;
	if (flags & BM_FLAG_RLE)
	{
		const int32_t s = PHYSFSX_readInt(src, __LINE__, __func__, Piggy_fp);
		const std::string what = std::string("bitmap ") + name;
		const std::size_t size = checked_rle_size(s, at, bm.bm_h, flags, Piggy_file_length, what.c_str(), Current_pigfile.data());
		// Exchanging colours can make the encoding longer: leave it room.
		make_cache_room(Piggy_mac_data ? 2 * size : size, name);
		dst = Piggy_bitmap_cache_data + Piggy_bitmap_cache_next;
		for (unsigned k = 0; k < 4; ++k)
			dst[k] = static_cast<uint8_t>(static_cast<uint32_t>(s) >> (8 * k));
		read_exact(Piggy_fp, dst + 4, size - 4, name, Current_pigfile.data());
		gr_set_bitmap_data(bm, dst);
		std::size_t used = size;
		if (Piggy_mac_data)
		{
			rle_swap_0_255(bm);
			used = gr_rle_block_size(bm);
		}
		Piggy_bitmap_cache_next += used;
	}
	else
	{
		const std::size_t size = static_cast<std::size_t>(bm.bm_w) * bm.bm_h;
		make_cache_room(size, name);
		dst = Piggy_bitmap_cache_data + Piggy_bitmap_cache_next;
		read_exact(Piggy_fp, dst, size, name, Current_pigfile.data());
		gr_set_bitmap_data(bm, dst);
		Piggy_bitmap_cache_next += size;
		if (Piggy_mac_data)
			swap_0_255(&bm);
	}
	// Its average colour is worked out when it is first asked for.
	Avg_rgb_pending.set(j);
}

void build_bogus_bitmap()
{
	const auto bg = static_cast<uint8_t>(gr_find_closest_color(0, 0, 63));
	const auto fg = static_cast<uint8_t>(gr_find_closest_color(63, 0, 0));
	bogus_data.fill(bg);
	for (unsigned i = 0; i < BOGUS_SIZE; ++i)
	{
		bogus_data[i * BOGUS_SIZE + i] = fg;
		bogus_data[i * BOGUS_SIZE + (BOGUS_SIZE - 1 - i)] = fg;
	}
}

bool bogus_registered;

} // namespace

namespace piggy
{

std::size_t file_length(PHYSFS_File *fp)
{
	const PHYSFS_sint64 n = PHYSFS_fileLength(fp);
	return n > 0 ? static_cast<std::size_t>(n) : 0;
}

void copy_name(std::array<char, 13> &dst, const char *name)
{
	dst = {};
	std::memcpy(dst.data(), name, strnlen(name, dst.size() - 1));
}

DiskBitmapHeader decode_bitmap_header(std::span<const uint8_t> entry, bool vn1)
{
	serial::byte_reader r(entry);
	return decode_bitmap_header(r, vn1);
}

unsigned header_width(const DiskBitmapHeader &h, bool vn1)
{
	unsigned w = h.width + (h.wh_extra & 0x0f) * 256u;
	if (vn1 && (h.dflags & DBM_FLAG_LARGE))
		w += 256;
	return w;
}

unsigned header_height(const DiskBitmapHeader &h)
{
	return h.height + (h.wh_extra >> 4) * 256u;
}

std::array<char, 9> header_base_name(const DiskBitmapHeader &h)
{
	std::array<char, 9> base{};
	std::copy(h.name.begin(), h.name.end(), base.begin());
	return base;
}

directory_bytes read_directory(PHYSFS_File *fp, std::size_t n, std::size_t hsize, const char *filename)
{
	directory_bytes dir(n * hsize);
	if (!dir.empty() && PHYSFS_readBytes(fp, dir.data(), dir.size()) != static_cast<PHYSFS_sint64>(dir.size()))
		Error(src, __LINE__, __func__, "Cannot read the directory of <%s>", filename);
	return dir;
}

int32_t read_count(PHYSFS_File *fp, std::size_t room, std::size_t entry_size, const char *what, const char *filename)
{
	const int32_t n = PHYSFSX_readInt(src, __LINE__, __func__, fp);
	const std::size_t rest = file_length(fp) - std::min<std::size_t>(file_length(fp), static_cast<std::size_t>(PHYSFS_tell(fp)));
	if (n < 0 || static_cast<std::size_t>(n) > room || static_cast<std::size_t>(n) * entry_size > rest)
		Error(src, __LINE__, __func__, "Bad number of %s (%d) in <%s>", what, n, filename);
	return n;
}

void read_exact(PHYSFS_File *fp, void *dst, std::size_t n, const char *what, const char *filename)
{
	if (n && PHYSFS_readBytes(fp, dst, n) != static_cast<PHYSFS_sint64>(n))
		Error(src, __LINE__, __func__, "Cannot read %s from <%s>", what, filename);
}

std::size_t checked_rle_size(int64_t size, std::size_t at, unsigned height, uint8_t flags, std::size_t length, const char *name, const char *filename)
{
	const auto line_table = static_cast<int64_t>(height) * ((flags & BM_FLAG_RLE_BIG) ? 2 : 1);
	if (size < 4 + line_table || at > length || static_cast<uint64_t>(size) > length - at)
		Error(src, __LINE__, __func__, "Bad RLE size %lld of %s in <%s>", static_cast<long long>(size), name, filename);
	return static_cast<std::size_t>(size);
}

void drop_bitmaps_in(const uint8_t *block, std::size_t size)
{
	for (unsigned k = 0; k < Num_bitmap_files && k < MAX_BITMAP_FILES; ++k)
	{
		grs_bitmap &bm = GameBitmaps[k];
		if (points_into(bm, block, size))
		{
			gr_set_bitmap_data(bm, nullptr);
			bm.bm_flags = static_cast<int8_t>(GameBitmapFlags[k] | BM_FLAG_PAGED_OUT);
		}
	}
}

void free_replacement_data()
{
	if (Bitmap_replacement_data)
		drop_bitmaps_in(Bitmap_replacement_data.get(), Bitmap_replacement_size);
	Bitmap_replacement_data.reset();
	Bitmap_replacement_size = 0;
}

void replacements_loaded()
{
#if VK_GAME == 2
	last_palette_loaded_pig.fill(0);
#endif // VK_GAME == 2
	texmerge_flush();
}

vn1_pig_kind vn1_kind(std::size_t length, bool warn)
{
	switch (length)
	{
	case 4920305:
	case 5039735:
	case 2714487:
	case 3975533:
		return vn1_pig_kind::embedded_tables;
	case 4520145:
	case 7640220:
	case 5092871:
	case 2529454:
	case 2509799:
		return vn1_pig_kind::text_table;
	default:
		if (warn)
			Warning_puts("Unknown size for vornask.pig");
		return vn1_pig_kind::embedded_tables;
	}
}

void reset_tables()
{
	for (auto &s : GameSounds)
		s = {};
	SoundOffset = {};
	for (std::size_t i = 0; i < GameBitmapXlat.size(); ++i)
		GameBitmapXlat[i] = static_cast<uint16_t>(i);
	Num_sound_files = 0;
	AllDigiSndNames.clear();
	SoundBits.reset();
	Sound_block_size = 0;
	Embedded_sounds_read = false;
	// The bogus bitmap is registered once per run, in the first free slot;
	// the bogus sound with every reset of the sound table.
	if (!bogus_registered)
	{
		bogus_registered = true;
		build_bogus_bitmap();
		grs_bitmap &bm = GameBitmaps[Num_bitmap_files];
		gr_init_bitmap(bm, bm_mode::linear, 0, 0, BOGUS_SIZE, BOGUS_SIZE, BOGUS_SIZE, bogus_data.data());
		piggy_register_bitmap(&bm, "bogus", 0);
	}
	digi_sound snd{};
	snd.bits = 8;
	snd.freq = 11025;
	snd.length = static_cast<int>(bogus_data.size());
	snd.data = bogus_data.data();
	piggy_register_sound(&snd, "bogus", 0);
}

} // namespace piggy

bitmap_index piggy_register_bitmap(grs_bitmap *bmp, const char *name, int in_file)
{
	const unsigned i = Num_bitmap_files;
	if (i >= MAX_BITMAP_FILES)
		Error(src, __LINE__, __func__, "Too many bitmaps: %s does not fit the table of %zu", name, MAX_BITMAP_FILES);
	if (!in_file && CGameArg.DbgNoCompressPigBitmap)
		gr_bitmap_rle_compress(*bmp);
	AllBitmaps[i].name = {};
	std::strncpy(AllBitmaps[i].name.data(), name, PIGGY_NAME_LENGTH);
	hashtable_insert(&AllBitmapsNames, AllBitmaps[i].name.data(), static_cast<int>(i));
	if (!in_file)
	{
		GameBitmapFlags[i] = static_cast<uint8_t>(bmp->bm_flags);
		GameBitmapOffset[i] = 0;
	}
	++Num_bitmap_files;
	return {static_cast<uint16_t>(i)};
}

bitmap_index piggy_find_bitmap(const char *name)
{
	const int i = hashtable_search(&AllBitmapsNames, name);
	return {static_cast<uint16_t>(i < 0 ? 0 : i)};
}

void piggy_init_pigfile(const char *filename)
{
	close_pigfile();
	archive_layout layout;
	if (!open_archive(filename, true, layout))
		Error(src, __LINE__, __func__, "Cannot load required file <%s>", filename);
	copy_name(Current_pigfile, filename);
	const std::size_t pixels = read_bitmap_directory(filename, true, layout);
	alloc_bitmap_cache(bitmap_cache_size(pixels));
	Pigfile_initialized = 1;
}

void piggy_new_pigfile(char *pigname)
{
	std::array<char, 13> name;
	copy_name(name, pigname);
	d_strlwr(name.data());
	if (!strncasecmp(name.data(), Current_pigfile.data(), name.size()) && !Bitmap_replacement_data)
		return;
	if (!Pigfile_initialized)
	{
		piggy_init_pigfile(name.data());
		return;
	}
	close_pigfile();
	// Every pixel of the cache and of the replacements goes.
	drop_bitmaps_in(Piggy_bitmap_cache_data, Piggy_bitmap_cache_size);
	Piggy_bitmap_cache_next = 0;
	free_replacement_data();
	copy_name(Current_pigfile, name.data());
	archive_layout layout;
	if (!open_archive(name.data(), false, layout))
		Error(src, __LINE__, __func__, "Cannot open correct version of <%s>", name.data());
	read_bitmap_directory(name.data(), false, layout);
}

void piggy_bitmap_page_in(bitmap_index bitmap)
{
	const unsigned i = bitmap.index;
	if (i == 0 || i >= MAX_BITMAP_FILES || i >= Num_bitmap_files || GameBitmapOffset[i] == 0)
		return;
	unsigned j = i;
	if (CGameArg.SysLowMem)
	{
		j = GameBitmapXlat[i];
		// A translation to a bitmap that the archive does not carry is
		// ignored.
		if (j == 0 || j >= Num_bitmap_files || GameBitmapOffset[j] == 0)
			j = i;
	}
	if (GameBitmaps[j].bm_flags & BM_FLAG_PAGED_OUT)
	{
		// Reading from the archive must not count as time in the game world.
		const pause_game_world_time pause;
		page_in_from_archive(j);
	}
	if (j != i)
	{
		GameBitmaps[i] = GameBitmaps[j];
		Avg_rgb_pending[i] = Avg_rgb_pending[j];
	}
}

const std::array<fix, 3> &piggy_avg_color_rgb(bitmap_index bitmap)
{
	static const std::array<fix, 3> none{};
	grs_bitmap *const bm = piggy_paged_in(bitmap);
	if (!bm)
		return none;
	if (Avg_rgb_pending[bitmap.index])
	{
		compute_average_rgb(bm, bm->avg_color_rgb);
		Avg_rgb_pending.reset(bitmap.index);
	}
	return bm->avg_color_rgb;
}

grs_bitmap *piggy_paged_in(bitmap_index bitmap)
{
	if (bitmap.index >= MAX_BITMAP_FILES)
		return nullptr;
	grs_bitmap &bm = GameBitmaps[bitmap.index];
	if (bm.bm_flags & BM_FLAG_PAGED_OUT)
		piggy_bitmap_page_in(bitmap);
	return &bm;
}

void piggy_load_level_data()
{
	paging_touch_all();
}

void load_bitmap_replacements(const char *level_name)
{
	free_replacement_data();
	std::array<char, PHYSFSX_PATH_MAX> pogname;
	if (!change_filename_extension(pogname, level_name, ".POG"))
		return;
	auto fp = PHYSFSX_openReadBuffered(pogname.data());
	if (!fp)
		return;
	const int32_t sig = PHYSFSX_readInt(src, __LINE__, __func__, fp);
	const int32_t version = PHYSFSX_readInt(src, __LINE__, __func__, fp);
	if (static_cast<uint32_t>(sig) != POGFILE_ID || version != POGFILE_VERSION)
		return;
	const int32_t n = read_count(fp, MAX_BITMAP_FILES, 2 + DISKBITMAPHEADER_SIZE, "bitmaps", pogname.data());
	std::vector<uint16_t> indices(static_cast<std::size_t>(n));
	{
		const auto bytes = read_directory(fp, indices.size(), 2, pogname.data());
		serial::byte_reader r(bytes);
		for (auto &k : indices)
		{
			k = r.le_u16();
			// Only bitmaps of the archive can be replaced.
			if (k == 0 || k >= Num_bitmap_files)
				Error(src, __LINE__, __func__, "Bitmap number %u out of range in <%s>", k, pogname.data());
		}
	}
	const auto dir = read_directory(fp, indices.size(), DISKBITMAPHEADER_SIZE, pogname.data());
	const std::size_t data_size = file_length(fp) - static_cast<std::size_t>(PHYSFS_tell(fp));
	std::vector<DiskBitmapHeader> headers;
	for (std::size_t e = 0; e < indices.size(); ++e)
	{
		const DiskBitmapHeader h = decode_bitmap_header(std::span(dir).subspan(e * DISKBITMAPHEADER_SIZE, DISKBITMAPHEADER_SIZE), false);
		check_bitmap_extent(AllBitmaps[indices[e]].name, 0, h, header_width(h, false), header_height(h), data_size, pogname.data());
		headers.push_back(h);
	}
	MALLOC(Bitmap_replacement_data, data_size);
	Bitmap_replacement_size = data_size;
	read_exact(fp, Bitmap_replacement_data.get(), data_size, "the replacement bitmaps", pogname.data());
	const std::span<const uint8_t> pixels(Bitmap_replacement_data.get(), data_size);
	for (std::size_t e = 0; e < indices.size(); ++e)
	{
		const DiskBitmapHeader &h = headers[e];
		const unsigned k = indices[e];
		const unsigned w = header_width(h, false), hgt = header_height(h);
		const auto at = static_cast<std::size_t>(h.offset);
		if (h.flags & BM_FLAG_RLE)
		{
			const std::string what = std::string("bitmap ") + AllBitmaps[k].name.data();
			checked_rle_size(serial::byte_reader(pixels.subspan(at, 4)).le_u32(), at, hgt, h.flags, data_size, what.c_str(), pogname.data());
		}
		grs_bitmap &bm = GameBitmaps[k];
		gr_set_bitmap_data(bm, nullptr);
		gr_init_bitmap(bm, bm_mode::linear, 0, 0, static_cast<uint16_t>(w), static_cast<uint16_t>(hgt), static_cast<uint16_t>(w), Bitmap_replacement_data.get() + at);
		bm.bm_flags = static_cast<int8_t>(h.flags & BM_FLAGS_TO_COPY);
		bm.avg_color = h.avg_color;
		GameBitmapFlags[k] = h.flags & BM_FLAGS_TO_COPY;
		GameBitmapOffset[k] = 0;
	}
	replacements_loaded();
}

void piggy_close()
{
#if VK_GAME == 1
	custom_close();
#endif // VK_GAME == 1
	close_pigfile();
	// Everything registered goes, so that the archives can be read afresh:
	// in one pass, the bitmaps whose pixels lie in the cache or the
	// replacements marked paged out, and every one emptied.
	const unsigned n = std::min<unsigned>(Num_bitmap_files, MAX_BITMAP_FILES);
	const uint8_t *const cache = Piggy_bitmap_cache_data, *const replacements = Bitmap_replacement_data.get();
	const std::size_t cache_size = Piggy_bitmap_cache_size, replacements_size = Bitmap_replacement_size;
	for (unsigned i = 0; i < n; ++i)
	{
		grs_bitmap &bm = GameBitmaps[i];
		if (points_into(bm, cache, cache_size) || points_into(bm, replacements, replacements_size))
			bm.bm_flags = static_cast<int8_t>(GameBitmapFlags[i] | BM_FLAG_PAGED_OUT);
		gr_init_bitmap_data(bm);
	}
	free_bitmap_cache();
	Avg_rgb_pending.reset();
	free_replacement_data();
	vn1_tmap_nums.reset();
	SoundBits.reset();
	Sound_block_size = 0;
	// Sounds not from a file that own their samples would be freed here;
	// the only one, the bogus sound, plays the bogus bitmap's pixels.
	for (unsigned k = 0; k < Num_sound_files; ++k)
		GameSounds[k] = {};
	AllBitmapsNames.clear();
	AllDigiSndNames.clear();
	Num_bitmap_files = 0;
	Num_sound_files = 0;
	GameBitmapOffset = {};
	SoundOffset = {};
	bogus_registered = false;
	Embedded_sounds_read = false;
	Pigfile_initialized = 0;
	Current_pigfile = {};
}

void swap_0_255(grs_bitmap *bmp)
{
	uint8_t *const p = bmp->bm_mdata;
	if (!p)
		return;
	const std::size_t n = static_cast<std::size_t>(bmp->bm_h) * bmp->bm_w;
	for (std::size_t i = 0; i < n; ++i)
	{
		if (p[i] == 0)
			p[i] = 255;
		else if (p[i] == 255)
			p[i] = 0;
	}
}

void remove_char(char *s, char c)
{
	if (char *const p = std::strchr(s, c))
		*p = 0;
}

void bitmap_index_read(PHYSFS_File *fp, bitmap_index &bi)
{
	bi.index = static_cast<uint16_t>(PHYSFSX_readShort(src, __LINE__, __func__, fp));
}

void bitmap_index_read_n(PHYSFS_File *fp, std::span<bitmap_index> bi)
{
	for (auto &b : bi)
		b.index = static_cast<uint16_t>(PHYSFSX_readShort(src, __LINE__, "bitmap_index_read_n", fp));
}

} // namespace vks
