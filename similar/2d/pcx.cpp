/*
 * PCX pictures: reading into a bitmap and a 6-bit palette, and writing a
 * bitmap and palette back in the same form.
 */
#include "pcx.h"
#include "serial.h"
#include "console.h"
#include "gr-draw.h"
#include "palette.h"
#include "physfsx.h"
#include "physfsx-atomic.h"

#include <array>
#include <string>
#include <vector>

namespace vks
{

namespace
{

constexpr uint8_t PCX_MANUFACTURER = 10;
constexpr uint8_t PCX_VERSION = 5;
constexpr uint8_t PCX_ENCODING_RLE = 1;
constexpr uint8_t PCX_BITS_PER_PIXEL = 8;
constexpr uint8_t PCX_PLANES = 1;
constexpr uint8_t PCX_PALETTE_MARKER = 12;
// The fields up to BytesPerLine: a file shorter than this has no header.
constexpr std::size_t PCX_HEADER_FIELDS_SIZE = 68;
// A byte of 0xC0 or more announces a run of (byte & 0x3F) copies.
constexpr uint8_t PCX_RUN = 0xC0;
constexpr unsigned PCX_MAX_RUN = 63;

constexpr std::array<const char *, 7> pcx_error_messages = {
    "No error.",
    "Error opening file.",
    "Couldn't read PCX header.",
    "Unsupported PCX version.",
    "Error reading data.",
    "Couldn't find palette information.",
    "Error writing data.",
};

int report(const char *filename, int code)
{
	con_printf(CON_URGENT, "PCX: %s: %s", filename, pcx_errormsg(code));
	return code;
}

} // namespace

const char *pcx_errormsg(int error_number)
{
	if (error_number < 0 || static_cast<std::size_t>(error_number) >= pcx_error_messages.size())
		return nullptr;
	return pcx_error_messages[error_number];
}

int pcx_read_bitmap(const char *filename, grs_bitmap &bmp, palette_array_t &palette)
{
	std::vector<uint8_t> file;
	{
		auto fp = PHYSFSX_openReadBuffered(filename);
		if (!fp)
			return PCX_ERROR_OPENING;
		const auto length = PHYSFS_fileLength(fp);
		if (length < 0)
			return report(filename, PCX_ERROR_READING);
		file.resize(static_cast<std::size_t>(length));
		const auto got = PHYSFS_read(fp, file.data(), 1, static_cast<PHYSFS_uint32>(file.size()));
		file.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
	}
	return pcx_read_bitmap(file, filename, bmp, palette);
}

int pcx_read_bitmap(std::span<const uint8_t> file, const char *filename, grs_bitmap &bmp, palette_array_t &palette)
{
	if (file.size() < PCX_HEADER_FIELDS_SIZE)
		return report(filename, PCX_ERROR_NO_HEADER);
	serial::byte_reader h(file.first(PCX_HEADER_FIELDS_SIZE));
	const uint8_t manufacturer = h.u8(), version = h.u8(), encoding = h.u8(), bits_per_pixel = h.u8();
	const int xmin = h.le_s16(), ymin = h.le_s16();
	const int xmax = h.le_s16(), ymax = h.le_s16();
	h.seek(65);
	const uint8_t nplanes = h.u8();
	if (manufacturer != PCX_MANUFACTURER || encoding != PCX_ENCODING_RLE || nplanes != PCX_PLANES ||
	    bits_per_pixel != PCX_BITS_PER_PIXEL || version != PCX_VERSION)
		return report(filename, PCX_ERROR_WRONG_VERSION);
	const int width = xmax - xmin + 1, height = ymax - ymin + 1;
	// A row size is a signed 16-bit value and a height 16 bits: a picture
	// beyond that (or of no pixels) has no bitmap.
	if (width < 1 || height < 1 || width > INT16_MAX || height > UINT16_MAX)
		return report(filename, PCX_ERROR_NO_HEADER);
	std::size_t pos = std::min(file.size(), PCX_HEADER_SIZE);
	if (!bmp.bm_data)
	{
		// Each encoded byte gives at most 63 pixels: data too short for
		// the picture is refused before anything is allocated.
		const std::size_t min_row_bytes = (static_cast<std::size_t>(width) + PCX_MAX_RUN - 1) / PCX_MAX_RUN;
		if (file.size() - pos < min_row_bytes * height)
			return report(filename, PCX_ERROR_READING);
		gr_init_bitmap_alloc(bmp, bm_mode::linear, 0, 0, width, height, width);
	}
	const bool linear = bmp.get_type() == bm_mode::linear;
	for (int y = 0; y < height; ++y)
	{
		uint8_t *const row = linear && y < bmp.bm_h ? bmp.bm_mdata + static_cast<std::ptrdiff_t>(y) * bmp.bm_rowsize : nullptr;
		const auto store = [&](int x, uint8_t c, unsigned count)
		{
			for (unsigned k = 0; k < count; ++k, ++x)
				if (!linear)
					gr_bm_pixel(bmp, x, y, c);
				else if (row && x < bmp.bm_w)
					row[x] = c;
		};
		for (int x = 0; x < width;)
		{
			if (pos >= file.size())
				return report(filename, PCX_ERROR_READING);
			const uint8_t b = file[pos++];
			if (b >= PCX_RUN)
			{
				if (pos >= file.size())
					return report(filename, PCX_ERROR_READING);
				const uint8_t c = file[pos++];
				const unsigned count = std::min<unsigned>(b & PCX_MAX_RUN, width - x);
				store(x, c, count);
				x += b & PCX_MAX_RUN;
			}
			else
				store(x++, b, 1);
		}
	}
	if (pos >= file.size())
		return report(filename, PCX_ERROR_NO_PALETTE);
	if (file[pos++] != PCX_PALETTE_MARKER)
		return PCX_ERROR_NONE;
	if (file.size() - pos < PALETTE_FILE_COLOR_BYTES)
		return report(filename, PCX_ERROR_READING);
	copy_diminish_palette(palette, file.data() + pos);
	return PCX_ERROR_NONE;
}

int pcx_write_bitmap(const char *filename, const grs_bitmap *bmp, const palette_array_t &palette)
{
	const unsigned w = bmp->bm_w, h = bmp->bm_h;
	std::vector<uint8_t> out(PCX_HEADER_SIZE, 0);
	out[0] = PCX_MANUFACTURER;
	out[1] = PCX_VERSION;
	out[2] = PCX_ENCODING_RLE;
	out[3] = PCX_BITS_PER_PIXEL;
	const auto put16 = [&out](std::size_t at, unsigned v)
	{
		out[at] = static_cast<uint8_t>(v);
		out[at + 1] = static_cast<uint8_t>(v >> 8);
	};
	put16(8, w - 1);
	put16(10, h - 1);
	out[65] = PCX_PLANES;
	put16(66, w);
	for (unsigned y = 0; y < h; ++y)
	{
		const uint8_t *const row = bmp->bm_data + static_cast<std::ptrdiff_t>(y) * bmp->bm_rowsize;
		if (!w)
			return PCX_ERROR_WRITING; // a row of no bytes
		const auto flush = [&out](uint8_t c, unsigned count)
		{
			if (count == 1 && c < PCX_RUN)
				out.push_back(c);
			else
			{
				out.push_back(static_cast<uint8_t>(PCX_RUN | count));
				out.push_back(c);
			}
		};
		uint8_t c = row[0];
		unsigned count = 1;
		for (unsigned x = 1; x < w; ++x)
		{
			if (row[x] == c && count < PCX_MAX_RUN)
				++count;
			else
			{
				flush(c, count);
				c = row[x];
				count = 1;
			}
		}
		flush(c, count);
	}
	out.push_back(PCX_PALETTE_MARKER);
	for (const auto &rgb : palette)
	{
		out.push_back(static_cast<uint8_t>(rgb.r * 4));
		out.push_back(static_cast<uint8_t>(rgb.g * 4));
		out.push_back(static_cast<uint8_t>(rgb.b * 4));
	}
	// Written whole or not at all: a failed write never leaves a damaged
	// picture where a good one was.
	PHYSFSX_atomic_file f(filename);
	if (!f.is_open())
		return PCX_ERROR_OPENING;
	f.write(out.data(), out.size());
	if (f.commit() != PHYSFSX_write_result::ok)
		return PCX_ERROR_WRITING;
	return PCX_ERROR_NONE;
}

} // namespace vks
