/*
 * PCX pictures: 8-bit, single-plane, run-length encoded (version 5), with
 * a 256-colour palette after the pixels.
 */
#pragma once

#include "vkconfig.h"
#include "gr.h"

#include <cstdint>
#include <span>

namespace vks
{

// Result codes of pcx_read_bitmap and pcx_write_bitmap.
constexpr int PCX_ERROR_NONE = 0;
constexpr int PCX_ERROR_OPENING = 1;
constexpr int PCX_ERROR_NO_HEADER = 2;
constexpr int PCX_ERROR_WRONG_VERSION = 3;
constexpr int PCX_ERROR_READING = 4;
constexpr int PCX_ERROR_NO_PALETTE = 5;
constexpr int PCX_ERROR_WRITING = 6;

// Size of the file header.
constexpr std::size_t PCX_HEADER_SIZE = 128;

// Read a picture and its palette (6-bit). A bitmap without pixel data is
// allocated as a linear bitmap of the picture's size; otherwise the picture
// is drawn into it, clipped to it. Returns a result code.
int pcx_read_bitmap(const char *filename, grs_bitmap &bmp, palette_array_t &palette);
// The same from the bytes of a file; filename is used in messages.
int pcx_read_bitmap(std::span<const uint8_t> file, const char *filename, grs_bitmap &bmp, palette_array_t &palette);

// Write a linear bitmap and its 6-bit palette in the write directory. The
// picture goes to a temporary name that replaces filename only once every
// byte was written. Returns a result code.
int pcx_write_bitmap(const char *filename, const grs_bitmap *bmp, const palette_array_t &palette);

// The text of a result code 0 to 6, null for any other.
const char *pcx_errormsg(int error_number);

} // namespace vks
