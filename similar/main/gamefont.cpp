/*
 * The game's fonts.
 *
 * Not loaded yet: nothing draws text so far.
 */
#include "gamefont.h"

namespace vks {

int Gamefont_installed;

void gamefont_init()
{
	Gamefont_installed = 1;
}

void gamefont_close()
{
	Gamefont_installed = 0;
}

} // namespace vks
