/*
 * The automap: the map of the segments the player has seen.
 */
#pragma once

#include "segment.h"
#include "vkconfig.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace vks
{

// Non-zero for each segment the mine renderer has drawn.
extern std::array<uint8_t, MAX_SEGMENTS> Automap_visited;
// The markers dropped in the mine: their objects, 0xffff for none.
constexpr std::size_t NUM_MARKERS = 16;
extern std::array<uint16_t, NUM_MARKERS> MarkerObject;

} // namespace vks
