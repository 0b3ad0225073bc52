/*
 * The multiplayer message layer.
 */
#include "multi.h"

void multi_do_frame()
{
	// No network game can run yet: there is nothing to service.
}

namespace vks
{

void multi_send_door_open(segnum_t, int, uint8_t)
{
	// No network game can run yet: there is nobody to tell.
}

#if VK_GAME == 2
void multi_send_guided_info(const object &, char)
{
}
#endif // VK_GAME == 2

} // namespace vks
