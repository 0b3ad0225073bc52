/*
 * Weapons in flight: the guided missiles steered by the players.
 */
#include "laser.h"

namespace vks
{

std::array<object *, MAX_PLAYER_RECORDS> Guided_missile;
std::array<object_signature_t, MAX_PLAYER_RECORDS> Guided_missile_sig;

} // namespace vks
