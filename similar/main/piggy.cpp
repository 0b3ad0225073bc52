/*
 * The bitmap archive and the sound archive.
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
 * sound 1, and the game tables' sound numbers count from there.
 */
#include "piggy.h"

#include "args.h"
#include "bm.h"
#include "console.h"
#include "digi.h"
#include "errors.h"
#include "paging.h"
#include "palette.h"
#include "rle.h"
#include "strutil.h"
#include "gametime.h"
#include "texmerge.h"

#if VK_GAME == 1
#include "bmread.h"
#else
#include "gamemine.h"
#include "gamepal.h"
#include "text.h"
#endif // VK_GAME == 1

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace vks {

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

std::array<digi_sound, MAX_SOUND_FILES> GameSounds;
std::array<piggy_name_t, MAX_SOUND_FILES> AllSounds;
hashtable AllDigiSndNames;
std::array<int32_t, MAX_SOUND_FILES> SoundOffset;
unsigned Num_sound_files;
RAIIdmem<uint8_t[]> SoundBits;
int Piggy_hamfile_version;

#if VK_GAME == 1
int MacHog;
#endif // VK_GAME == 1

namespace {

constexpr char src[] = "similar/main/piggy";

constexpr uint32_t make_sig(const char (&s)[5])
{
	return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) | static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 8 | static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24;
}

constexpr uint32_t PIGFILE_ID = make_sig("BPIG");
constexpr int PIGFILE_VERSION = 2;
constexpr uint32_t SNDFILE_ID = make_sig("VSND");
constexpr int SNDFILE_VERSION = 1;
constexpr uint32_t HAMFILE_ID = make_sig("HAM!");
constexpr uint32_t POGFILE_ID = make_sig("VPOG");
constexpr int POGFILE_VERSION = 1;

constexpr char DEFAULT_PIGFILE_SHAREWARE[] = "vn2demo.pig";
constexpr char DEFAULT_HAMFILE_REGISTERED[] = "vornask2.ham";
constexpr char DEFAULT_HAMFILE_SHAREWARE[] = "vn2demo.ham";
constexpr char SOUND_FILE_11K[] = "vornask2.s11";
constexpr char SOUND_FILE_22K[] = "vornask2.s22";
constexpr char VN1_PIGFILE[] = "vornask.pig";

// The bogus bitmap's pixels, which the bogus sound also plays.
constexpr unsigned BOGUS_SIZE = 64;
std::array<uint8_t, BOGUS_SIZE * BOGUS_SIZE> bogus_data;
bool bogus_registered;

// The length of the open archive, and whether its pixels are Macintosh
// data (colours 0 and 255 exchanged).
std::size_t Piggy_file_length;
bool Piggy_mac_data;
#if VK_GAME == 2
// The name of the file whose embedded sound block was registered.
std::array<char, 13> Embedded_sound_file;
#endif // VK_GAME == 2
// Whether an embedded sound block was registered in this run.
bool Embedded_sounds_read;
// The bytes of SoundBits and of Bitmap_replacement_data.
std::size_t Sound_block_size;
std::size_t Bitmap_replacement_size;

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

// The registered name of an archive entry: its 8 characters, and "#n"
// for an animation frame.
piggy_name_t bitmap_name(const DiskBitmapHeader &h)
{
	char base[9] = {};
	std::memcpy(base, h.name.data(), 8);
	piggy_name_t name{};
	if (h.dflags & DBM_FLAG_ABM)
		std::snprintf(name.data(), name.size(), "%s#%d", base, h.dflags & DBM_NUM_FRAMES);
	else
		std::snprintf(name.data(), name.size(), "%s", base);
	return name;
}

DiskBitmapHeader decode_bitmap_header(const uint8_t *p, bool vn1)
{
	DiskBitmapHeader h;
	std::memcpy(h.name.data(), p, 8);
	h.dflags = p[8];
	h.width = p[9];
	h.height = p[10];
	const unsigned k = vn1 ? 11 : 12;
	h.wh_extra = vn1 ? 0 : p[11];
	h.flags = p[k];
	h.avg_color = p[k + 1];
	h.offset = static_cast<int32_t>(static_cast<uint32_t>(p[k + 2]) | static_cast<uint32_t>(p[k + 3]) << 8 | static_cast<uint32_t>(p[k + 4]) << 16 | static_cast<uint32_t>(p[k + 5]) << 24);
	return h;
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

// Read n directory entries of size hsize from the current position.
std::vector<uint8_t> read_directory(PHYSFS_File *fp, std::size_t n, std::size_t hsize, const char *filename)
{
	std::vector<uint8_t> dir(n * hsize);
	if (!dir.empty() && PHYSFS_readBytes(fp, dir.data(), dir.size()) != static_cast<PHYSFS_sint64>(dir.size()))
		Error(src, __LINE__, __func__, "Cannot read the directory of <%s>", filename);
	return dir;
}

// A count of directory entries: at least 0, and no more than the table
// and the file can hold.
int32_t read_count(PHYSFS_File *fp, std::size_t room, std::size_t entry_size, const char *what, const char *filename)
{
	const int32_t n = PHYSFSX_readInt(src, __LINE__, __func__, fp);
	const std::size_t rest = file_length(fp) - std::min<std::size_t>(file_length(fp), static_cast<std::size_t>(PHYSFS_tell(fp)));
	if (n < 0 || static_cast<std::size_t>(n) > room || static_cast<std::size_t>(n) * entry_size > rest)
		Error(src, __LINE__, __func__, "Bad number of %s (%d) in <%s>", what, n, filename);
	return n;
}

// Check that an archive entry's pixels lie inside the file: the whole
// block of an uncompressed bitmap, the size word of an RLE one.
void check_bitmap_extent(const piggy_name_t &name, std::size_t data_start, const DiskBitmapHeader &h, unsigned w, unsigned hgt, std::size_t length, const char *filename)
{
	const std::size_t need = (h.flags & BM_FLAG_RLE) ? 4 : static_cast<std::size_t>(w) * hgt;
	if (h.offset < 0 || data_start + static_cast<std::size_t>(h.offset) + need > length)
		Error(src, __LINE__, __func__, "Bitmap %s lies outside <%s>", name.data(), filename);
}

void init_archive_bitmap(unsigned i, const DiskBitmapHeader &h, unsigned w, unsigned hgt, std::size_t data_start)
{
	grs_bitmap &bm = GameBitmaps[i];
	gr_set_bitmap_data(bm, nullptr);
	gr_init_bitmap(bm, bm_mode::linear, 0, 0, static_cast<uint16_t>(w), static_cast<uint16_t>(hgt), static_cast<uint16_t>(w), nullptr);
	bm.bm_flags = BM_FLAG_PAGED_OUT;
	bm.avg_color = h.avg_color;
	GameBitmapFlags[i] = h.flags & BM_FLAGS_TO_COPY;
	GameBitmapOffset[i] = static_cast<int32_t>(data_start + static_cast<std::size_t>(h.offset));
}

#if VK_GAME == 2
// The archive sizes of the Macintosh editions.
bool is_mac_pig_size(std::size_t n)
{
	return n == 4923425 || n == 4832403 || n == 4909916 || n == 4969035 || n == 5013035 || n == 4929684;
}
#endif // VK_GAME == 2

void free_bitmap_cache()
{
	BitmapBits.reset();
	Piggy_bitmap_cache_data = nullptr;
	Piggy_bitmap_cache_size = 0;
	Piggy_bitmap_cache_next = 0;
}

void alloc_bitmap_cache(std::size_t size)
{
	free_bitmap_cache();
	MALLOC(BitmapBits, size);
	std::memset(BitmapBits.get(), 0, size);
	Piggy_bitmap_cache_data = BitmapBits.get();
	Piggy_bitmap_cache_size = size;
	Piggy_bitmap_cache_next = 0;
}

bool points_into(const grs_bitmap &bm, const uint8_t *block, std::size_t size)
{
	return block && bm.bm_data && bm.bm_data >= block && bm.bm_data < block + size;
}

// Mark every bitmap whose pixels lie in [block, block + size) as paged out
// and without pixels.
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

void free_replacement_data()
{
	if (Bitmap_replacement_data)
		drop_bitmaps_in(Bitmap_replacement_data.get(), Bitmap_replacement_size);
	Bitmap_replacement_data.reset();
	Bitmap_replacement_size = 0;
}

// After bitmaps were replaced: the next palette load re-selects the
// archive, which reloads every header and so undoes the replacements, and
// no merged texture may still show the old pixels.
void replacements_loaded()
{
#if VK_GAME == 2
	last_palette_loaded_pig.fill(0);
#endif // VK_GAME == 2
	texmerge_flush();
}

void read_exact(PHYSFS_File *fp, void *dst, std::size_t n, const char *what, const char *filename)
{
	if (n && PHYSFS_readBytes(fp, dst, n) != static_cast<PHYSFS_sint64>(n))
		Error(src, __LINE__, __func__, "Cannot read %s from <%s>", what, filename);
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

} // namespace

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

int piggy_register_sound(digi_sound *snd, const char *name, int in_file)
{
	const unsigned k = Num_sound_files;
	if (k >= MAX_SOUND_FILES)
		Error(src, __LINE__, __func__, "Too many sounds: %s does not fit the table of %zu", name, MAX_SOUND_FILES);
	AllSounds[k] = {};
	std::strncpy(AllSounds[k].data(), name, PIGGY_NAME_LENGTH);
	hashtable_insert(&AllDigiSndNames, AllSounds[k].data(), static_cast<int>(k));
	GameSounds[k] = *snd;
	if (!in_file)
		SoundOffset[k] = 0;
	++Num_sound_files;
	return static_cast<int>(k);
}

int piggy_find_sound(const char *name)
{
	const int i = hashtable_search(&AllDigiSndNames, name);
	return i < 0 ? PIGGY_NO_SOUND : i;
}

namespace {

void close_pigfile()
{
	Piggy_fp.reset();
	Piggy_file_length = 0;
}

// Read the directory of the open archive (N at the current position) and
// give bitmaps 1 to N their sizes and offsets; register them when
// registering, else check that they carry the names already registered.
void read_bitmap_directory(const char *filename, bool registering, bool vn1, std::size_t data_start_base)
{
	const std::size_t hsize = vn1 ? DISKBITMAPHEADER_VN1_SIZE : DISKBITMAPHEADER_SIZE;
	const int32_t n = read_count(Piggy_fp, MAX_BITMAP_FILES - 1, hsize, "bitmaps", filename);
	int32_t n_sounds = 0;
	if (vn1)
		n_sounds = read_count(Piggy_fp, MAX_SOUND_FILES, DISKSOUNDHEADER_SIZE, "sounds", filename);
	if (!registering && static_cast<unsigned>(n) + 1 != Num_bitmap_files)
		Error(src, __LINE__, __func__, "<%s> holds %d bitmaps, not the %u of the archive in use", filename, n, Num_bitmap_files - 1);
	const auto dir = read_directory(Piggy_fp, static_cast<std::size_t>(n), hsize, filename);
	const std::size_t data_start = vn1 ? data_start_base + 8 + hsize * n + DISKSOUNDHEADER_SIZE * static_cast<std::size_t>(n_sounds) : static_cast<std::size_t>(PHYSFS_tell(Piggy_fp));
	if (registering)
		Num_bitmap_files = 1;
	for (int32_t i = 1; i <= n; ++i)
	{
		const DiskBitmapHeader h = decode_bitmap_header(&dir[(i - 1) * hsize], vn1);
		const piggy_name_t name = bitmap_name(h);
		unsigned w = header_width(h, vn1), hgt = header_height(h);
		uint8_t flags = h.flags;
#if VK_GAME == 1
		if (Piggy_mac_data)
		{
			if (!strncasecmp(name.data(), "cockpit", 7) || !strncasecmp(name.data(), "rearview", 8))
			{
				w = 640;
				hgt = 480;
			}
			else if (!strncasecmp(name.data(), "status", 6))
				w = 640;
			if ((w == 640) && (flags & BM_FLAG_RLE))
				flags |= BM_FLAG_RLE_BIG;
		}
#endif // VK_GAME == 1
		check_bitmap_extent(name, data_start, h, w, hgt, Piggy_file_length, filename);
		DiskBitmapHeader hh = h;
		hh.flags = flags;
		if (registering)
		{
			init_archive_bitmap(static_cast<unsigned>(i), hh, w, hgt, data_start);
			piggy_register_bitmap(&GameBitmaps[i], name.data(), 1);
		}
		else
		{
			if (strncasecmp(AllBitmaps[i].name.data(), name.data(), PIGGY_NAME_LENGTH))
				Error(src, __LINE__, __func__, "Bitmap %d of <%s> is %s, not %s", i, filename, name.data(), AllBitmaps[i].name.data());
			init_archive_bitmap(static_cast<unsigned>(i), hh, w, hgt, data_start);
		}
	}
}

// How the game-1 archive of a given length is laid out.
enum class vn1_pig_kind
{
	embedded_tables, // the data start is the first i32; the tables are inside
	text_table,      // the data start is 0; the tables come from the text table
};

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

} // namespace

void piggy_init_pigfile(const char *filename)
{
	close_pigfile();
	Piggy_fp = PHYSFSX_openReadBuffered(filename);
#if VK_GAME == 1
	if (!Piggy_fp)
		Error(src, __LINE__, __func__, "Cannot load required file <%s>", filename);
	Piggy_file_length = file_length(Piggy_fp);
	const vn1_pig_kind kind = vn1_kind(Piggy_file_length, true);
	Piggy_mac_data = MacHog || Piggy_file_length == 2714487 || Piggy_file_length == 3975533;
	std::size_t data_start = 0;
	if (kind == vn1_pig_kind::embedded_tables)
	{
		const int32_t ds = PHYSFSX_readInt(src, __LINE__, __func__, Piggy_fp);
		if (ds < 0 || static_cast<std::size_t>(ds) + 8 > Piggy_file_length)
			Error(src, __LINE__, __func__, "Bad data start %d in <%s>", ds, filename);
		data_start = static_cast<std::size_t>(ds);
	}
	PHYSFS_seek(Piggy_fp, data_start);
	copy_name(Current_pigfile, filename);
	read_bitmap_directory(filename, true, true, data_start);
	const std::size_t pixels = static_cast<std::size_t>(PHYSFS_tell(Piggy_fp));
	alloc_bitmap_cache(Piggy_file_length - std::min(Piggy_file_length, pixels) + 16);
#else
	if (!Piggy_fp)
		Piggy_fp = PHYSFSX_openReadBuffered(DEFAULT_PIGFILE_SHAREWARE);
	if (!Piggy_fp)
		Error(src, __LINE__, __func__, "Cannot load required file <%s>", filename);
	const int32_t sig = PHYSFSX_readInt(src, __LINE__, __func__, Piggy_fp);
	const int32_t version = PHYSFSX_readInt(src, __LINE__, __func__, Piggy_fp);
	if (static_cast<uint32_t>(sig) != PIGFILE_ID || version != PIGFILE_VERSION)
	{
		close_pigfile();
		Error(src, __LINE__, __func__, "Cannot load required file <%s>", filename);
	}
	Piggy_file_length = file_length(Piggy_fp);
	Piggy_mac_data = is_mac_pig_size(Piggy_file_length) || GameArg.EdiMacData;
	copy_name(Current_pigfile, filename);
	read_bitmap_directory(filename, true, false, 0);
	alloc_bitmap_cache(CGameArg.SysLowMem ? PIGGY_BITMAP_CACHE_SIZE_LOWMEM : PIGGY_BITMAP_CACHE_SIZE);
#endif // VK_GAME == 1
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
	Piggy_fp = PHYSFSX_openReadBuffered(name.data());
#if VK_GAME == 2
	if (!Piggy_fp)
		Piggy_fp = PHYSFSX_openReadBuffered(DEFAULT_PIGFILE_SHAREWARE);
#endif // VK_GAME == 2
	if (!Piggy_fp)
		Error(src, __LINE__, __func__, "Cannot open correct version of <%s>", name.data());
	Piggy_file_length = file_length(Piggy_fp);
#if VK_GAME == 1
	Piggy_mac_data = MacHog || Piggy_file_length == 2714487 || Piggy_file_length == 3975533;
	std::size_t data_start = 0;
	if (vn1_kind(Piggy_file_length, false) == vn1_pig_kind::embedded_tables)
		data_start = static_cast<std::size_t>(std::max(0, PHYSFSX_readInt(src, __LINE__, __func__, Piggy_fp)));
	PHYSFS_seek(Piggy_fp, data_start);
	read_bitmap_directory(name.data(), false, true, data_start);
#else
	const int32_t sig = PHYSFSX_readInt(src, __LINE__, __func__, Piggy_fp);
	const int32_t version = PHYSFSX_readInt(src, __LINE__, __func__, Piggy_fp);
	if (static_cast<uint32_t>(sig) != PIGFILE_ID || version != PIGFILE_VERSION)
	{
		close_pigfile();
		Error(src, __LINE__, __func__, "Cannot open correct version of <%s>", name.data());
	}
	Piggy_mac_data = is_mac_pig_size(Piggy_file_length) || GameArg.EdiMacData;
	read_bitmap_directory(name.data(), false, false, 0);
#endif // VK_GAME == 1
}

namespace {

// Read the pixels of archive bitmap j into the bitmap cache.
void page_in_from_archive(unsigned j)
{
	grs_bitmap &bm = GameBitmaps[j];
	const char *const name = AllBitmaps[j].name.data();
	if (!Piggy_fp || PHYSFS_seek(Piggy_fp, static_cast<PHYSFS_uint64>(GameBitmapOffset[j])) == 0)
		Error(src, __LINE__, __func__, "Cannot read bitmap %s from <%s>", name, Current_pigfile.data());
	const uint8_t flags = GameBitmapFlags[j];
	bm.bm_flags = static_cast<int8_t>(flags);
	uint8_t *dst;
	if (flags & BM_FLAG_RLE)
	{
		const int32_t s = PHYSFSX_readInt(src, __LINE__, __func__, Piggy_fp);
		const std::size_t line_table = static_cast<std::size_t>(bm.bm_h) * ((flags & BM_FLAG_RLE_BIG) ? 2 : 1);
		if (s < 4 || static_cast<std::size_t>(s) < 4 + line_table || static_cast<std::size_t>(GameBitmapOffset[j]) + static_cast<std::size_t>(s) > Piggy_file_length)
			Error(src, __LINE__, __func__, "Bad RLE size %d of bitmap %s in <%s>", s, name, Current_pigfile.data());
		const auto size = static_cast<std::size_t>(s);
		// Exchanging colours can make the encoding longer: leave it room.
		make_cache_room(Piggy_mac_data ? 2 * size : size, name);
		dst = Piggy_bitmap_cache_data + Piggy_bitmap_cache_next;
		dst[0] = static_cast<uint8_t>(s);
		dst[1] = static_cast<uint8_t>(s >> 8);
		dst[2] = static_cast<uint8_t>(s >> 16);
		dst[3] = static_cast<uint8_t>(s >> 24);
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
	compute_average_rgb(&bm, bm.avg_color_rgb);
}

} // namespace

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
		GameBitmaps[i] = GameBitmaps[j];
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
	for (auto &k : indices)
	{
		k = static_cast<uint16_t>(PHYSFSX_readShort(src, __LINE__, __func__, fp));
		// Only bitmaps of the archive can be replaced.
		if (k == 0 || k >= Num_bitmap_files)
			Error(src, __LINE__, __func__, "Bitmap number %u out of range in <%s>", k, pogname.data());
	}
	const auto dir = read_directory(fp, indices.size(), DISKBITMAPHEADER_SIZE, pogname.data());
	const std::size_t data_size = file_length(fp) - static_cast<std::size_t>(PHYSFS_tell(fp));
	std::vector<DiskBitmapHeader> headers;
	for (std::size_t e = 0; e < indices.size(); ++e)
	{
		const DiskBitmapHeader h = decode_bitmap_header(&dir[e * DISKBITMAPHEADER_SIZE], false);
		check_bitmap_extent(AllBitmaps[indices[e]].name, 0, h, header_width(h, false), header_height(h), data_size, pogname.data());
		headers.push_back(h);
	}
	MALLOC(Bitmap_replacement_data, data_size);
	Bitmap_replacement_size = data_size;
	read_exact(fp, Bitmap_replacement_data.get(), data_size, "the replacement bitmaps", pogname.data());
	for (std::size_t e = 0; e < indices.size(); ++e)
	{
		const DiskBitmapHeader &h = headers[e];
		const unsigned k = indices[e];
		const unsigned w = header_width(h, false), hgt = header_height(h);
		uint8_t *const data = Bitmap_replacement_data.get() + h.offset;
		if (h.flags & BM_FLAG_RLE)
		{
			const uint32_t s = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 | static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
			const std::size_t line_table = static_cast<std::size_t>(hgt) * ((h.flags & BM_FLAG_RLE_BIG) ? 2 : 1);
			if (s < 4 + line_table || static_cast<std::size_t>(h.offset) + s > data_size)
				Error(src, __LINE__, __func__, "Bad RLE size %u of bitmap %s in <%s>", s, AllBitmaps[k].name.data(), pogname.data());
		}
		grs_bitmap &bm = GameBitmaps[k];
		gr_set_bitmap_data(bm, nullptr);
		gr_init_bitmap(bm, bm_mode::linear, 0, 0, static_cast<uint16_t>(w), static_cast<uint16_t>(hgt), static_cast<uint16_t>(w), data);
		bm.bm_flags = static_cast<int8_t>(h.flags & BM_FLAGS_TO_COPY);
		bm.avg_color = h.avg_color;
		GameBitmapFlags[k] = h.flags & BM_FLAGS_TO_COPY;
		GameBitmapOffset[k] = 0;
	}
	replacements_loaded();
}

namespace
{

constexpr char VN1_PALETTE[] = "palette.256";
constexpr std::size_t VN1_PALETTE_FILE_SIZE = 9472;
// Game-1 archives of these lengths hold Macintosh colours.
constexpr bool vn1_mac_size(std::size_t length)
{
	return length == 2714487 || length == 3975533;
}

// The game-1 palette, and its colours mapped to the nearest of the current
// palette with 254 and 255 kept. Without the palette file the current
// palette stands in (a warning, not an error).
void get_vn1_colormap(palette_array_t &pal, gr_colormap_t &colormap)
{
	static_assert(sizeof(palette_array_t) == 768);
	auto fp = PHYSFSX_openReadBuffered(VN1_PALETTE);
	if (!fp || file_length(fp) != VN1_PALETTE_FILE_SIZE || PHYSFS_readBytes(fp, pal.data(), sizeof(pal)) != static_cast<PHYSFS_sint64>(sizeof(pal)))
	{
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
	colormap[SUPER_TRANSPARENCY_COLOR] = SUPER_TRANSPARENCY_COLOR;
	colormap[TRANSPARENCY_COLOR] = TRANSPARENCY_COLOR;
}

// Read game-1 bitmap h, whose pixels start at pixels + its offset, into bm,
// remapped to the current palette: into the buffer at *next (which then
// advances), ending at end, when next is given, else into a block of bm's
// own. False, with bm untouched, when the buffer has no room for it.
bool bitmap_read_vn1(grs_bitmap &bm, PHYSFS_File *fp, std::size_t length, std::size_t pixels, const DiskBitmapHeader &h, const palette_array_t &pal, const gr_colormap_t &colormap, uint8_t **next = nullptr, const uint8_t *end = nullptr)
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
		const std::size_t line_table = static_cast<std::size_t>(hgt) * ((h.flags & BM_FLAG_RLE_BIG) ? 2 : 1);
		if (rle_size < 4 || static_cast<std::size_t>(rle_size) < 4 + line_table || at + static_cast<std::size_t>(rle_size) > length)
			Error(src, __LINE__, __func__, "Bad RLE size %d of a bitmap in <%s>", rle_size, what);
		size = static_cast<std::size_t>(rle_size);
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
		block = *next;
		std::memset(block, 0, room);
	}
	else
		block = static_cast<uint8_t *>(std::calloc(room, 1));
	const auto fail_read = [&]()
	{
		if (!next)
			std::free(block);
		Error(src, __LINE__, __func__, "Cannot read a bitmap from <%s>", what);
	};
	if (rle)
	{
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
	if (next)
		*next += used;
	return true;
}

} // namespace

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
		const int32_t d = PHYSFSX_readInt(src, __LINE__, __func__, fp);
		if (d < 0 || static_cast<std::size_t>(d) > length)
			Error(src, __LINE__, __func__, "Bad data start %d in <%s>", d, VN1_PIGFILE);
		data_start = static_cast<std::size_t>(d);
	}
	PHYSFS_seek(fp, data_start);
	const int32_t nb = PHYSFSX_readInt(src, __LINE__, __func__, fp);
	const int32_t ns = PHYSFSX_readInt(src, __LINE__, __func__, fp);
	if (nb < 0 || ns < 0 || static_cast<std::size_t>(nb) * DISKBITMAPHEADER_VN1_SIZE + static_cast<std::size_t>(ns) * DISKSOUNDHEADER_SIZE > length - data_start - 8)
		Error(src, __LINE__, __func__, "Bad directory of %d bitmaps and %d sounds in <%s>", nb, ns, VN1_PIGFILE);
	const auto dir = read_directory(fp, static_cast<std::size_t>(nb), DISKBITMAPHEADER_VN1_SIZE, VN1_PIGFILE);
	const std::size_t pixels = data_start + 8 + static_cast<std::size_t>(nb) * DISKBITMAPHEADER_VN1_SIZE + static_cast<std::size_t>(ns) * DISKSOUNDHEADER_SIZE;
	for (std::size_t b = 0; b < static_cast<std::size_t>(nb); ++b)
	{
		const DiskBitmapHeader h = decode_bitmap_header(&dir[b * DISKBITMAPHEADER_VN1_SIZE], true);
		char base[9] = {};
		std::memcpy(base, h.name.data(), 8);
		if (strncasecmp(base, name, 8))
			continue;
		const unsigned slot = next_extra_bitmap_slot(name);
		grs_bitmap &bm = GameBitmaps[slot];
		bitmap_read_vn1(bm, fp, length, pixels, h, pal, colormap);
		bm.avg_color = 0;
		++extra_bitmap_num;
		return static_cast<int>(slot);
	}
	con_printf(CON_DEBUG, "could not find bitmap %s", name);
	return 0;
}

#if VK_GAME == 2
namespace
{

constexpr char VN1_BITMAPS_TBL[] = "bitmaps.tbl";
constexpr char VN1_BITMAPS_BIN[] = "bitmaps.bin";
// Line buffer of the text bitmap table.
constexpr std::size_t VN1_TBL_LINE_SIZE = 600;
// Entries of the texture numbering embedded in the archive.
constexpr unsigned VN1_EMBEDDED_TMAP_NUMS = 800;

// The game-1 archive's bitmap directory: nb headers of 17 bytes.
struct vn1_directory
{
	std::vector<uint8_t> headers;
	std::size_t count = 0;
	DiskBitmapHeader header(std::size_t b) const // b from 1
	{
		return decode_bitmap_header(&headers[(b - 1) * DISKBITMAPHEADER_VN1_SIZE], true);
	}
};

// The counts at data_start and the headers behind them; the position of
// the pixel data goes to pixels.
vn1_directory read_vn1_directory(PHYSFS_File *fp, std::size_t length, std::size_t data_start, std::size_t &pixels)
{
	if (data_start + 8 > length || !PHYSFS_seek(fp, data_start))
		Error(src, __LINE__, __func__, "Bad data start %zu in <%s>", data_start, VN1_PIGFILE);
	const int32_t nb = PHYSFSX_readInt(src, __LINE__, __func__, fp);
	const int32_t ns = PHYSFSX_readInt(src, __LINE__, __func__, fp);
	if (nb < 0 || ns < 0 || static_cast<std::size_t>(nb) * DISKBITMAPHEADER_VN1_SIZE + static_cast<std::size_t>(ns) * DISKSOUNDHEADER_SIZE > length - data_start - 8)
		Error(src, __LINE__, __func__, "Bad directory of %d bitmaps and %d sounds in <%s>", nb, ns, VN1_PIGFILE);
	vn1_directory dir;
	dir.count = static_cast<std::size_t>(nb);
	dir.headers = read_directory(fp, dir.count, DISKBITMAPHEADER_VN1_SIZE, VN1_PIGFILE);
	pixels = data_start + 8 + dir.count * DISKBITMAPHEADER_VN1_SIZE + static_cast<std::size_t>(ns) * DISKSOUNDHEADER_SIZE;
	return dir;
}

// The numbering embedded in the archive: from position 8, the game-1
// bitmap number of texture 0, 1, 2 and so on.
void read_embedded_tmap_nums(PHYSFS_File *fp)
{
	if (!PHYSFS_seek(fp, 8))
		return;
	for (unsigned t = 0; t < VN1_EMBEDDED_TMAP_NUMS; ++t)
	{
		uint8_t v[2];
		if (PHYSFS_readBytes(fp, v, 2) != 2)
			break;
		const auto b = static_cast<int16_t>(v[0] | v[1] << 8);
		if (b >= 0 && static_cast<std::size_t>(b) < VN1_MAX_BITMAPS)
			vn1_tmap_nums[b] = static_cast<int16_t>(t);
	}
}

// The numbering from the text bitmap table: every texture file name
// listed after "$TEXTURES" is the next texture number; a name that a level
// can use is looked up among the archive's bitmaps.
void read_table_tmap_nums(PHYSFS_File *tbl, bool encoded, const vn1_directory &dir)
{
	std::array<char, VN1_TBL_LINE_SIZE> line;
	int t = 0;
	bool textures = false;
	while (PHYSFSX_fgets(line, tbl))
	{
		if (!encoded)
		{
			// A line ending in a backslash goes on on the next line.
			for (std::size_t len = std::strlen(line.data()); len && line[len - 1] == '\\'; len = std::strlen(line.data()))
				if (!PHYSFSX_fgets(line, len - 1, tbl))
				{
					line[len - 1] = 0;
					break;
				}
		}
		else
			decode_text_line(line.data());
		remove_char(line.data(), ';');
		if (std::strlen(line.data()) == VN1_TBL_LINE_SIZE - 1)
		{
			Warning_puts("Possible line truncation in BITMAPS.TBL");
			return;
		}
		char *save = nullptr;
		char *arg = strtok_r(line.data(), " \t", &save);
		if (arg && *arg == '@')
			++arg;
		for (; arg; arg = strtok_r(nullptr, " \t=", &save))
		{
			if (*arg == '$')
			{
				textures = !std::strcmp(arg, "$TEXTURES");
				if (!strcasecmp(arg, "$ECLIP") || !strcasecmp(arg, "$WCLIP"))
					++t;
				continue;
			}
			if (!textures)
				continue;
			if (!*arg)
				break;
			if (vn1_tmap_num_unique(static_cast<int16_t>(t)))
			{
				remove_char(arg, '.');
				for (std::size_t b = 1; b <= dir.count; ++b)
				{
					const DiskBitmapHeader h = dir.header(b);
					char base[9] = {};
					std::memcpy(base, h.name.data(), 8);
					if (strncasecmp(base, arg, 8))
						continue;
					if (b < VN1_MAX_BITMAPS)
						vn1_tmap_nums[b] = static_cast<int16_t>(t);
					break;
				}
			}
			++t;
		}
	}
}

// The game-2 bitmap that game-1 texture t of a level stands in for; 0 when
// none.
unsigned vn1_target_bitmap(int16_t t)
{
	const int16_t x = convert_vn1_tmap_num(t);
	if (x < 0 || static_cast<std::size_t>(x) >= Textures.size())
		return 0;
	const unsigned bi = Textures[x].index;
	// The bogus bitmap stands in for every unknown name: it keeps its
	// pixels.
	return bi < Num_bitmap_files && bi < MAX_BITMAP_FILES ? bi : 0;
}

// Every other frame of the animation that bitmap bi belongs to shows bi's
// picture.
void copy_to_animation_frames(unsigned bi)
{
	const char *const name = AllBitmaps[bi].name.data();
	const char *const hash = std::strchr(name, '#');
	if (!hash)
		return;
	const std::size_t prefix = static_cast<std::size_t>(hash - name) + 1;
	for (unsigned k = 1; k < Num_bitmap_files && k < MAX_BITMAP_FILES; ++k)
	{
		if (k == bi || std::strncmp(AllBitmaps[k].name.data(), name, prefix))
			continue;
		gr_set_bitmap_data(GameBitmaps[k], nullptr);
		GameBitmaps[k] = GameBitmaps[bi];
		GameBitmapOffset[k] = 0;
		GameBitmapFlags[k] = GameBitmapFlags[bi];
	}
}

} // namespace

void load_vn1_bitmap_replacements()
{
	auto fp = PHYSFSX_openReadBuffered(VN1_PIGFILE);
	if (!fp)
	{
		Warning("Failed loading %s", VN1_PIGFILE);
		return;
	}
	free_replacement_data();
	palette_array_t pal;
	gr_colormap_t colormap;
	get_vn1_colormap(pal, colormap);
	const std::size_t length = file_length(fp);
	if (!vn1_tmap_nums)
		MALLOC(vn1_tmap_nums, VN1_MAX_BITMAPS);
	std::fill_n(vn1_tmap_nums.get(), VN1_MAX_BITMAPS, static_cast<int16_t>(-1));
	std::size_t data_start = 0;
	std::size_t pixels;
	if (vn1_kind(length, true) == vn1_pig_kind::embedded_tables)
	{
		const int32_t d = PHYSFSX_readInt(src, __LINE__, __func__, fp);
		if (d < 0)
			Error(src, __LINE__, __func__, "Bad data start %d in <%s>", d, VN1_PIGFILE);
		data_start = static_cast<std::size_t>(d);
		read_embedded_tmap_nums(fp);
	}
	else
	{
		const vn1_directory dir = read_vn1_directory(fp, length, 0, pixels);
		bool encoded = false;
		auto tbl = PHYSFSX_openReadBuffered(VN1_BITMAPS_TBL);
		if (!tbl)
		{
			tbl = PHYSFSX_openReadBuffered(VN1_BITMAPS_BIN);
			encoded = true;
		}
		if (tbl)
			read_table_tmap_nums(tbl, encoded, dir);
		else
			Warning_puts("Could not find bitmaps.* for reading vn1 textures");
	}
	const vn1_directory dir = read_vn1_directory(fp, length, data_start, pixels);
	MALLOC(Bitmap_replacement_data, VN1_BITMAP_REPLACEMENT_SIZE);
	std::memset(Bitmap_replacement_data.get(), 0, VN1_BITMAP_REPLACEMENT_SIZE);
	Bitmap_replacement_size = VN1_BITMAP_REPLACEMENT_SIZE;
	uint8_t *next = Bitmap_replacement_data.get();
	const uint8_t *const end = next + VN1_BITMAP_REPLACEMENT_SIZE;
	for (std::size_t b = 1; b <= dir.count && b < VN1_MAX_BITMAPS; ++b)
	{
		const int16_t t = vn1_tmap_nums[b];
		if (t == -1 || !vn1_tmap_num_unique(t))
			continue;
		const unsigned bi = vn1_target_bitmap(t);
		if (!bi)
			continue;
		const DiskBitmapHeader h = dir.header(b);
		grs_bitmap &bm = GameBitmaps[bi];
		gr_set_bitmap_data(bm, nullptr);
		if (!bitmap_read_vn1(bm, fp, length, pixels, h, pal, colormap, &next, end))
		{
			// The level shows the game-2 texture in its place.
			Warning("no room for the %s bitmap of texture %d", VN1_PIGFILE, t);
			continue;
		}
		GameBitmapOffset[bi] = 0;
		GameBitmapFlags[bi] = h.flags & BM_FLAGS_TO_COPY;
		if (!(h.dflags & DBM_FLAG_ABM))
			copy_to_animation_frames(bi);
	}
	replacements_loaded();
}
#endif // VK_GAME == 2

void piggy_close()
{
	close_pigfile();
	drop_bitmaps_in(Piggy_bitmap_cache_data, Piggy_bitmap_cache_size);
	free_bitmap_cache();
	free_replacement_data();
	vn1_tmap_nums.reset();
	SoundBits.reset();
	Sound_block_size = 0;
	// Sounds not from a file that own their samples would be freed here;
	// the only one, the bogus sound, plays the bogus bitmap's pixels.
	for (unsigned k = 0; k < Num_sound_files; ++k)
		GameSounds[k] = {};
	// Everything registered goes, so that the archives can be read afresh.
	for (unsigned i = 0; i < Num_bitmap_files && i < MAX_BITMAP_FILES; ++i)
		gr_init_bitmap_data(GameBitmaps[i]);
	AllBitmapsNames.m.clear();
	AllDigiSndNames.m.clear();
	Num_bitmap_files = 0;
	Num_sound_files = 0;
	GameBitmapOffset = {};
	SoundOffset = {};
	bogus_registered = false;
	Embedded_sounds_read = false;
	Pigfile_initialized = 0;
	Current_pigfile = {};
}

namespace {

// Whether sound s must be loaded: with -lowmem only the sounds that some
// stand-in sound number leads to.
bool piggy_is_needed(unsigned s)
{
	if (!CGameArg.SysLowMem)
		return true;
	for (unsigned j = 0; j < Num_sound_numbers; ++j)
	{
		const unsigned i = AltSounds[j];
		if (i != PIGGY_NO_SOUND && i < Num_sound_numbers && Sounds[i] == s)
			return true;
	}
	return false;
}

// Register the sounds of a sound directory (n at the current position) and
// size the sample block.
[[maybe_unused]] void read_sound_directory(PHYSFS_File *fp, const char *filename)
{
	const int32_t n = read_count(fp, MAX_SOUND_FILES - Num_sound_files, DISKSOUNDHEADER_SIZE, "sounds", filename);
	const std::size_t header_start = static_cast<std::size_t>(PHYSFS_tell(fp));
	const std::size_t data_start = header_start + DISKSOUNDHEADER_SIZE * static_cast<std::size_t>(n);
	const std::size_t length = file_length(fp);
	const auto dir = read_directory(fp, static_cast<std::size_t>(n), DISKSOUNDHEADER_SIZE, filename);
	for (int32_t e = 0; e < n; ++e)
	{
		const uint8_t *const p = &dir[static_cast<std::size_t>(e) * DISKSOUNDHEADER_SIZE];
		auto le32 = [p](unsigned at) {
			return static_cast<int32_t>(static_cast<uint32_t>(p[at]) | static_cast<uint32_t>(p[at + 1]) << 8 | static_cast<uint32_t>(p[at + 2]) << 16 | static_cast<uint32_t>(p[at + 3]) << 24);
		};
		char name[9] = {};
		std::memcpy(name, p, 8);
		const int32_t slen = le32(8), offset = le32(16);
		if (slen < 0 || offset < 0 || data_start + static_cast<std::size_t>(offset) + static_cast<std::size_t>(slen) > length)
			Error(src, __LINE__, __func__, "Sound %s lies outside <%s>", name, filename);
		digi_sound snd{};
		snd.bits = 8;
		snd.freq = digi_sample_rate();
		snd.length = slen;
		snd.data = nullptr;
		SoundOffset[Num_sound_files] = static_cast<int32_t>(data_start + static_cast<std::size_t>(offset));
		piggy_register_sound(&snd, name, 1);
	}
	std::size_t size = 16;
	for (unsigned k = 0; k < Num_sound_files; ++k)
		if (SoundOffset[k] > 0 && piggy_is_needed(k))
			size += static_cast<std::size_t>(GameSounds[k].length);
	MALLOC(SoundBits, size);
	std::memset(SoundBits.get(), 0, size);
	Sound_block_size = size;
}

const char *sound_file_name()
{
#if VK_GAME == 1
	return VN1_PIGFILE;
#else
	if (Piggy_hamfile_version < 3)
		return Embedded_sound_file.data();
	return GameArg.SndDigiSampleRate == 22050 ? SOUND_FILE_22K : SOUND_FILE_11K;
#endif // VK_GAME == 1
}

// The bogus bitmap is registered once per run, in the first free slot;
// the bogus sound with every reset of the sound table.
void register_bogus()
{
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

} // namespace

int read_hamfile()
{
#if VK_GAME == 1
	return 0;
#else
	const char *hamname = DEFAULT_HAMFILE_REGISTERED;
	auto fp = PHYSFSX_openReadBuffered(hamname);
	bool shareware = false;
	if (!fp)
	{
		hamname = DEFAULT_HAMFILE_SHAREWARE;
		fp = PHYSFSX_openReadBuffered(hamname);
		if (!fp)
			return 0;
		shareware = true;
		GameArg.SndDigiSampleRate = 11025;
		if (CGameArg.SndDisableSdlMixer && !CGameArg.SndNoSound)
		{
			digi_close();
			digi_init();
		}
	}
	const int32_t sig = PHYSFSX_readInt(src, __LINE__, __func__, fp);
	Piggy_hamfile_version = PHYSFSX_readInt(src, __LINE__, __func__, fp);
	if (static_cast<uint32_t>(sig) != HAMFILE_ID)
		Error(src, __LINE__, __func__, "Cannot open ham file %s or %s\n", DEFAULT_HAMFILE_REGISTERED, DEFAULT_HAMFILE_SHAREWARE);
	int32_t sound_offset = 0;
	if (Piggy_hamfile_version < 3)
	{
		sound_offset = PHYSFSX_readInt(src, __LINE__, __func__, fp);
		if (shareware)
			GameArg.GfxSkipHiresGFX = 1;
	}
	bm_read_all(fp, hamname);
	GameBitmapXlat = {};
	for (auto &x : GameBitmapXlat)
	{
		uint8_t b[2];
		if (PHYSFS_readBytes(fp, b, 2) != 2)
			break;
		x = static_cast<uint16_t>(b[0] | b[1] << 8);
	}
	if (Piggy_hamfile_version < 3 && !Embedded_sounds_read)
	{
		if (sound_offset < 0 || static_cast<std::size_t>(sound_offset) + 4 > file_length(fp) || !PHYSFS_seek(fp, static_cast<PHYSFS_uint64>(sound_offset)))
			Error(src, __LINE__, __func__, "Bad sound offset %d in <%s>", sound_offset, hamname);
		read_sound_directory(fp, hamname);
		copy_name(Embedded_sound_file, hamname);
		Embedded_sounds_read = true;
	}
	return 1;
#endif // VK_GAME == 1
}

int properties_init()
{
	for (auto &s : GameSounds)
		s = {};
	SoundOffset = {};
	for (std::size_t i = 0; i < GameBitmapXlat.size(); ++i)
		GameBitmapXlat[i] = static_cast<uint16_t>(i);
	Num_sound_files = 0;
	AllDigiSndNames.m.clear();
	SoundBits.reset();
	Sound_block_size = 0;
	Embedded_sounds_read = false;
	register_bogus();
#if VK_GAME == 1
	piggy_init_pigfile(VN1_PIGFILE);
	if (vn1_kind(Piggy_file_length, false) == vn1_pig_kind::text_table)
		return Piggy_file_length == 2529454 || Piggy_file_length == 2509799 ? 2 : 1;
	properties_read_cmp(Piggy_fp);
	return 0;
#else
	const int ham_ok = read_hamfile();
	if (Piggy_hamfile_version >= 3)
	{
		const char *const sndname = sound_file_name();
		auto fp = PHYSFSX_openReadBuffered(sndname);
		if (!fp)
			Error(src, __LINE__, __func__, "Cannot open sound file: %s\n", sndname);
		const int32_t sig = PHYSFSX_readInt(src, __LINE__, __func__, fp);
		const int32_t version = PHYSFSX_readInt(src, __LINE__, __func__, fp);
		if (static_cast<uint32_t>(sig) != SNDFILE_ID || version != SNDFILE_VERSION)
			Error(src, __LINE__, __func__, "Cannot open sound file: %s\n", sndname);
		read_sound_directory(fp, sndname);
	}
	return ham_ok;
#endif // VK_GAME == 1
}

void piggy_read_sounds()
{
	auto fp = PHYSFSX_openReadBuffered(sound_file_name());
	if (!fp || !SoundBits)
		return;
	std::size_t next = 0;
	for (unsigned i = 0; i < Num_sound_files; ++i)
	{
		digi_sound &snd = GameSounds[i];
		if (SoundOffset[i] <= 0)
			continue;
		if (!piggy_is_needed(i))
		{
			snd.data = nullptr;
			continue;
		}
		const auto n = static_cast<std::size_t>(snd.length);
		if (next + n > Sound_block_size || !PHYSFS_seek(fp, static_cast<PHYSFS_uint64>(SoundOffset[i])))
			Error(src, __LINE__, __func__, "Cannot read sound %s from <%s>", AllSounds[i].data(), sound_file_name());
		read_exact(fp, SoundBits.get() + next, n, AllSounds[i].data(), sound_file_name());
		snd.data = SoundBits.get() + next;
		next += n;
	}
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
