/*
 * Bitmap fonts and text drawing.
 */
#pragma once

namespace vkc {

// Reload every registered coloured font from its file in place and rebuild
// its atlas (after palette loads, mode changes and attribute changes).
void gr_remap_color_fonts();

} // namespace vkc
