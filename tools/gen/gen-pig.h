/*
 * Bitmap archives ("BPIG" version 2, and the game-1 layout without a
 * signature), per-level replacement bitmaps ("VPOG" version 1), and the RLE
 * bitmap encoding their entries may use.
 */
#pragma once

#include "vkgen.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vkgen {

// Bitmap flag bits as the archive stores them.
constexpr uint8_t pig_transparent = 0x01;
constexpr uint8_t pig_super_transparent = 0x02;
constexpr uint8_t pig_no_lighting = 0x04;
constexpr uint8_t pig_rle = 0x08;
constexpr uint8_t pig_rle_big = 0x20;

struct pig_bitmap
{
	std::string name; // at most 8 characters
	int frame = -1;   // animation frame number 0 to 63, or -1
	unsigned w = 0, h = 0;
	uint8_t flags = 0; // transparency bits; the RLE bits follow from rle
	bool rle = false;
	bool rle_big = false; // 16-bit line sizes
	uint8_t avg_color = 0;
	std::vector<uint8_t> pixels; // w x h
};

// The RLE block of a w x h picture: a 32-bit total size, one line size per
// row (8-bit, or 16-bit with big) and the rows; a byte below 0xE0 is a
// pixel, 0xE1 to 0xFF a run of (byte & 0x1F) copies of the next byte, 0xE0
// ends a row.
bytes rle_encode(const std::vector<uint8_t> &pixels, unsigned w, unsigned h, bool big);

// The pixel data of one entry: the RLE block or the raw pixels.
bytes pig_bitmap_data(const pig_bitmap &b);

// An 18-byte directory entry (17 bytes without wh_extra for game-1
// archives, where bit 0x80 of dflags adds 256 to the width).
bytes pig_bitmap_header(const pig_bitmap &b, uint32_t offset, bool vn1 = false);

struct pig_options
{
	std::string signature = "BPIG";
	int32_t version = 2;
};

// "BPIG", version, count, the headers, the pixel data.
bytes pig_file(const std::vector<pig_bitmap> &bitmaps, const pig_options &o = {});

// A game-1 archive: a data start word (the data follows directly), then at
// the data start the bitmap and sound counts, the 17-byte bitmap headers,
// no sounds and the pixel data. The length can be padded to pad_to bytes.
bytes pig_file_vn1(const std::vector<pig_bitmap> &bitmaps, std::size_t pad_to = 0);

// "VPOG", version 1, count, the replaced indices, headers and pixel data.
bytes pog_file(const std::vector<std::pair<uint16_t, pig_bitmap>> &replacements, int32_t version = 1);

// A w x h bitmap of one colour with a border of another.
pig_bitmap pig_solid(const std::string &name, unsigned w, unsigned h, uint8_t fill, uint8_t border);

// The sample's bitmaps, in archive order (index 1 first), and its archive.
std::vector<pig_bitmap> sample_pig_bitmaps();
bytes sample_pig_file();
// The index of the sample bitmap registered under name (with "#n" for a
// frame); throws if there is none.
uint16_t sample_bitmap_index(const std::string &name);

} // namespace vkgen
