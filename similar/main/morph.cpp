/*
 * Morphing.
 */
#include "morph.h"

namespace vks
{

void morph_start(object &)
{
	// Morphing comes with the morphs: the robot appears whole at once.
}

} // namespace vks
