/*
 * The number of a bitmap in the bitmap table (GameBitmaps), as the game
 * tables, clips, weapons, objects and models store it.
 */
#pragma once

#include "vkconfig.h"
#include "serial.h"

#include <cstdint>

namespace vks
{

// A 16-bit index into GameBitmaps.
struct bitmap_index
{
	uint16_t index;
	friend constexpr bool operator==(const bitmap_index &, const bitmap_index &) = default;
};
DEFINE_SERIAL_UDT_TO_MESSAGE(bitmap_index, b, (b.index));

} // namespace vks
