/*
 * The scrambled briefing picture: unscrambled into a plain PCX picture,
 * which the PCX reader then reads with its own checks.
 */
#include "baldguy.h"

#include "pcx.h"
#include "physfsx.h"

namespace vks
{

// Turns the stored bytes back into picture data in memory. The loader by name reads the whole file
// and passes it to the loader by bytes, which unscrambles it and returns the PCX reader's code
// unchanged.
std::vector<uint8_t> bald_guy_unscramble(std::span<const uint8_t> file)
{
	// Without a key byte, size() - 1 would wrap to a huge count.
	if (file.empty())
		return {};
	const std::size_t n = file.size() - 1;
	const uint8_t key = file[n];
	std::vector<uint8_t> plain(n);
	// With n = 3 and key 10, plain[0] is file[2] ^ 9 and plain[2] is file[0] ^ 7; the cast wraps
	// the stream below 0 to 255.
	for (std::size_t i = 0; i < n; ++i)
		plain[i] = static_cast<uint8_t>(file[n - 1 - i] ^ static_cast<uint8_t>(key - 1 - i));
	return plain;
}

int bald_guy_load(std::span<const uint8_t> file, const char *filename, grs_bitmap &bmp, palette_array_t &palette)
{
	const std::vector<uint8_t> plain = bald_guy_unscramble(file);
	return pcx_read_bitmap(std::span<const uint8_t>(plain), filename, bmp, palette);
}

int bald_guy_load(const char *filename, grs_bitmap &bmp, palette_array_t &palette)
{
	RAIIPHYSFS_File f = PHYSFSX_openReadBuffered(filename);
	if (!f)
		return PCX_ERROR_OPENING;
	const PHYSFS_sint64 length = PHYSFS_fileLength(f.get());
	if (length <= 0)
		return PCX_ERROR_OPENING;
	std::vector<uint8_t> file(static_cast<std::size_t>(length));
	if (PHYSFS_readBytes(f.get(), file.data(), file.size()) != length)
		return PCX_ERROR_READING;
	return bald_guy_load(std::span<const uint8_t>(file), filename, bmp, palette);
}

} // namespace vks
