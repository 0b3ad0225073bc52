/*
 * Reading palette files into gr_palette and gr_fade_table.
 */
#include "gamepal.h"
#include "errors.h"
#include "physfsx.h"

#include <array>

namespace vks
{

namespace
{

// Read what the file holds of the colours and the fade table; bytes after
// the fade table are ignored.
std::size_t read_palette_file(PHYSFS_File *fp, std::array<uint8_t, PALETTE_FILE_COLOR_BYTES + FADE_TABLE_SIZE> &buf)
{
	const auto got = PHYSFS_read(fp, buf.data(), 1, static_cast<PHYSFS_uint32>(buf.size()));
	return got > 0 ? static_cast<std::size_t>(got) : 0;
}

} // namespace

void gr_use_palette_table(const char *filename)
{
	auto fp = PHYSFSX_openReadBuffered(filename);
#if VK_GAME == 1
	if (!fp)
		Error("similar/2d/palette", __LINE__, __func__, "Can't open palette file <%s>", filename);
	constexpr bool reset_cache = false;
#else
	if (!fp)
		fp = PHYSFSX_openReadBuffered(FALLBACK_PALETTE);
	if (!fp)
		Error("similar/2d/palette", __LINE__, __func__, "Can open neither palette file <%s> nor default palette file <%s>", filename, FALLBACK_PALETTE);
	constexpr bool reset_cache = true;
#endif // VK_GAME == 1
	std::array<uint8_t, PALETTE_FILE_COLOR_BYTES + FADE_TABLE_SIZE> buf;
	const auto n = read_palette_file(fp, buf);
	fp.reset();
	gr_read_palette_bytes(std::span<const uint8_t>(buf.data(), n), reset_cache);
}

} // namespace vks
