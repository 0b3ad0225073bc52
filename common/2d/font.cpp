/*
 * Bitmap fonts and text drawing.
 *
 * Fonts are not read yet, so no coloured font is registered and remapping
 * has nothing to do.
 */
#include "gr-font.h"

namespace vkc {

void gr_remap_color_fonts()
{
}

} // namespace vkc
