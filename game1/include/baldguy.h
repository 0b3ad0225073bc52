/*
 * The scrambled briefing picture ("btexture.xxx"): a PCX picture stored
 * with its bytes reversed, each combined with a byte stream that falls by
 * one per byte from the key byte at the end of the file. The briefing shows
 * it in place of one picture while its cheat is on.
 */
#pragma once

#include "vkconfig.h"

#include "gr.h"
#include "palette.h"

#include <cstdint>
#include <span>
#include <vector>

namespace vks
{

// The file the briefing shows in place of "brief02.pcx" while the cheat is on.
constexpr char BALDGUY_FILENAME[] = "btexture.xxx";

// The plain bytes of a scrambled file (all but its last byte, the key).
std::vector<uint8_t> bald_guy_unscramble(std::span<const uint8_t> file);

// Load a scrambled picture into bmp and palette: 0, or a PCX reader error
// code (1 when the file cannot be opened, 3 for a plain picture that is no
// 8-bit one-plane run-length PCX, and the reader's other codes for a
// damaged one).
int bald_guy_load(const char *filename, grs_bitmap &bmp, palette_array_t &palette);
int bald_guy_load(std::span<const uint8_t> file, const char *filename, grs_bitmap &bmp, palette_array_t &palette);

} // namespace vks
