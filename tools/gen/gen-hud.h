/*
 * The sample's HUD pictures: the gauges at both resolutions and the
 * cockpit pictures other than the full cockpit's low-resolution one.
 */
#pragma once

#include "gen-pig.h"

#include <string>
#include <vector>

namespace vkgen
{

// Gauges the sample holds (0 to 73).
constexpr unsigned SAMPLE_GAUGES = 74;

// The pictures, in archive order: the low-resolution gauges, the
// high-resolution gauges, then "rearview", "status", "cockpitb",
// "rearvieb" and "statusb".
std::vector<pig_bitmap> sample_hud_bitmaps();
// The archive names of the gauges in gauge order.
std::vector<std::string> sample_gauge_names(bool hires);

} // namespace vkgen
