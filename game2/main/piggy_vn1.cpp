/*
 * The textures of a game-1 level in game 2: the game-1 bitmaps that have no
 * game-2 equivalent are read from the game-1 archive and replace the
 * pictures of the game-2 textures that stand in for them.
 */
#include "piggy.h"
#include "../../similar/main/piggy-local.h"

#include "bm.h"
#include "console.h"
#include "errors.h"
#include "gamemine.h"
#include "palette.h"
#include "strutil.h"
#include "text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <strings.h>

namespace vks
{

using namespace piggy;

namespace
{

constexpr char src[] = "game2/main/piggy_vn1";

constexpr char VN1_BITMAPS_TBL[] = "bitmaps.tbl";
constexpr char VN1_BITMAPS_BIN[] = "bitmaps.bin";
// Line buffer of the text bitmap table.
constexpr std::size_t VN1_TBL_LINE_SIZE = 600;
// Entries of the texture numbering embedded in the archive.
constexpr unsigned VN1_EMBEDDED_TMAP_NUMS = 800;

// The numbering embedded in the archive: from position 8, the game-1
// bitmap number of texture 0, 1, 2 and so on.
void read_embedded_tmap_nums(PHYSFS_File *fp)
{
	if (!PHYSFS_seek(fp, 8))
		return;
	// As many numbers as the file holds, up to the whole table.
	std::array<uint8_t, 2 * VN1_EMBEDDED_TMAP_NUMS> bytes;
	const PHYSFS_sint64 got = PHYSFS_readBytes(fp, bytes.data(), bytes.size());
	serial::byte_reader r(bytes.data(), got > 0 ? static_cast<std::size_t>(got) & ~std::size_t{1} : 0);
	for (int16_t t = 0; r.remaining(); ++t)
	{
		const int16_t b = r.le_s16();
		if (b >= 0 && static_cast<std::size_t>(b) < VN1_MAX_BITMAPS)
			vn1_tmap_nums[b] = t;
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
					if (strncasecmp(header_base_name(h).data(), arg, 8))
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
		data_start = read_data_start_vn1(fp, VN1_PIGFILE);
		read_embedded_tmap_nums(fp);
	}
	else
	{
		const vn1_directory dir = read_directory_vn1(fp, length, 0, pixels);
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
	const vn1_directory dir = read_directory_vn1(fp, length, data_start, pixels);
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

} // namespace vks
