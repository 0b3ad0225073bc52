/*
 * The multiplayer message layer.
 */
#include "multi.h"

void multi_do_frame()
{
	// No network game can run yet: there is nothing to service.
}
