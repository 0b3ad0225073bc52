/*
 * The multiplayer message layer.
 */
#pragma once

#include "game-seams.h"
#include "segment.h"

#include <cstdint>

namespace vks
{

// Tell the other players that a door opened or a blastable wall broke,
// with the wall's flags.
void multi_send_door_open(segnum_t segnum, int side, uint8_t flags);

} // namespace vks
