/*
 * The game-1 side of the archive module: the bitmap archive "vornask.pig"
 * holds the bitmaps, the sounds and (in most editions) the game tables;
 * its first value is where its directory starts, except in the editions
 * whose tables come from the text bitmap table.
 */
#include "piggy.h"
#include "../../similar/main/piggy-local.h"

#include "args.h"
#include "bmread.h"
#include "custom.h"
#include "errors.h"
#include "piggysnd.h"

#include <algorithm>
#include <strings.h>

namespace vks
{

int MacHog;

namespace
{

constexpr char src[] = "game1/main/piggy_archive";

} // namespace

namespace piggy
{

bool open_archive(const char *filename, bool first, archive_layout &layout)
{
	Piggy_fp = PHYSFSX_openReadBuffered(filename);
	if (!Piggy_fp)
		return false;
	Piggy_file_length = file_length(Piggy_fp);
	Piggy_mac_data = MacHog || vn1_mac_size(Piggy_file_length);
	layout = {true, 0};
	if (vn1_kind(Piggy_file_length, first) == vn1_pig_kind::embedded_tables)
	{
		const int32_t ds = PHYSFSX_readInt(src, __LINE__, __func__, Piggy_fp);
		if (ds < 0 || static_cast<std::size_t>(ds) + 8 > Piggy_file_length)
			Error(src, __LINE__, __func__, "Bad data start %d in <%s>", ds, filename);
		layout.data_start = static_cast<std::size_t>(ds);
	}
	PHYSFS_seek(Piggy_fp, layout.data_start);
	return true;
}

std::size_t bitmap_cache_size(std::size_t pixels)
{
	// Room for every pixel of the archive.
	return Piggy_file_length - std::min(Piggy_file_length, pixels) + 16;
}

void adjust_entry(const piggy_name_t &name, unsigned &w, unsigned &h, uint8_t &flags)
{
	// The Macintosh edition stores its full-screen pictures with their
	// low-resolution sizes.
	if (!strncasecmp(name.data(), "cockpit", 7) || !strncasecmp(name.data(), "rearview", 8))
	{
		w = 640;
		h = 480;
	}
	else if (!strncasecmp(name.data(), "status", 6))
		w = 640;
	if ((w == 640) && (flags & BM_FLAG_RLE))
		flags |= BM_FLAG_RLE_BIG;
}

const char *sound_file_name()
{
	return VN1_PIGFILE;
}

} // namespace piggy

int read_hamfile()
{
	return 0;
}

namespace
{

// Register the sounds whose headers follow the bitmap headers; those of
// the shareware archive are compressed.
void register_archive_sounds(std::size_t length, bool compressed)
{
	std::size_t data_start = 0;
	if (piggy::vn1_kind(length, false) == piggy::vn1_pig_kind::embedded_tables)
	{
		PHYSFS_seek(Piggy_fp, 0);
		data_start = static_cast<std::size_t>(std::max(0, PHYSFSX_readInt(src, __LINE__, __func__, Piggy_fp)));
	}
	PHYSFS_seek(Piggy_fp, data_start);
	const auto nb = static_cast<std::size_t>(std::max(0, PHYSFSX_readInt(src, __LINE__, __func__, Piggy_fp)));
	const auto ns = static_cast<std::size_t>(std::max(0, PHYSFSX_readInt(src, __LINE__, __func__, Piggy_fp)));
	const std::size_t headers = data_start + 8 + DISKBITMAPHEADER_VN1_SIZE * nb;
	PHYSFS_seek(Piggy_fp, headers);
	piggy_register_vn1_sounds(Piggy_fp, ns, headers + DISKSOUNDHEADER_SIZE * ns, length, compressed);
}

} // namespace

int properties_init()
{
	// Replacements a level made in the tables read before are undone
	// before those tables go.
	custom_close();
	piggy::reset_tables();
	piggy_init_pigfile(piggy::VN1_PIGFILE);
	const std::size_t length = piggy::Piggy_file_length;
	MacPig = piggy::Piggy_mac_data;
	const bool shareware = length == 2529454 || length == 2509799;
	register_archive_sounds(length, shareware);
	if (shareware)
		return 2;
	// Archives without a table block, and any archive beside a text table
	// unless -nobm, take their tables from the text table.
	if (piggy::vn1_kind(length, false) == piggy::vn1_pig_kind::text_table || (!GameArg.EdiNoBm && (PHYSFSX_exists_ignorecase("BITMAPS.TBL") || PHYSFSX_exists_ignorecase("BITMAPS.BIN"))))
		return 1;
	if (!PHYSFS_seek(Piggy_fp, 4))
		Error(src, __LINE__, __func__, "Cannot read the tables of <%s>", piggy::VN1_PIGFILE);
	properties_read_cmp(Piggy_fp);
	return 0;
}

} // namespace vks
