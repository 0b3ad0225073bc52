/*
 * Weapons in flight.
 *
 * Only the guided missiles each player steers, the call that fires a
 * weapon and the relation between a shot and its shooter are here so far;
 * firing and the per-frame weapon step come with the weapons.
 */
#pragma once

#include "vkconfig.h"
#include "object.h"
#include "weapon.h"

#include <array>

namespace vks
{

// The guided missile each player is steering (null: none) and its
// signature.
extern std::array<object *, MAX_PLAYER_RECORDS> Guided_missile;
extern std::array<object_signature_t, MAX_PLAYER_RECORDS> Guided_missile_sig;
// Fire weapon_type from position along direction with parent as shooter;
// the new weapon object, none when it was not made.
imobjptridx_t Laser_create_new_easy(const vms_vector &direction, const vms_vector &position, vmobjptridx_t parent, weapon_id_type weapon_type, int make_sound);

// Non-zero when the two objects must not collide (a shot and its shooter).
int laser_are_related(objnum_t o1, objnum_t o2);
// One frame of a weapon in flight (homing, smart children, mines).
void Laser_do_weapon_sequence(vmobjptridx_t obj);

} // namespace vks
