/*
 * The texture mapper's scanline routines. The OpenGL builds never draw
 * through them; the choice is not kept yet.
 */
#include "texmap.h"

namespace vkc {

void select_tmap(std::string_view type)
{
	(void)type;
}

} // namespace vkc
