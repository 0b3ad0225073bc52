/*
 * Weapons in flight.
 *
 * Only the guided missiles each player steers are here so far; firing and
 * the per-frame weapon step come with the weapons.
 */
#pragma once

#include "vkconfig.h"
#include "object.h"

#include <array>

namespace vks
{

// The guided missile each player is steering (null: none) and its
// signature.
extern std::array<object *, MAX_PLAYER_RECORDS> Guided_missile;
extern std::array<object_signature_t, MAX_PLAYER_RECORDS> Guided_missile_sig;

} // namespace vks
