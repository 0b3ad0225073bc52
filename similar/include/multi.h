/*
 * The multiplayer message layer.
 */
#pragma once

#include "game-seams.h"
#include "segment.h"

#include <cstdint>

namespace vks
{

struct object;

// Tell the other players that a door opened or a blastable wall broke,
// with the wall's flags.
void multi_send_door_open(segnum_t segnum, int side, uint8_t flags);
#if VK_GAME == 2
// Tell the others where the local player's guided missile flies (done:
// it ended).
void multi_send_guided_info(const object &miss, char done);
#endif // VK_GAME == 2

} // namespace vks
