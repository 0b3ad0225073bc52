/*
 * Weapons in flight: the guided missiles steered by the players.
 */
#include "laser.h"

namespace vks
{

std::array<object *, MAX_PLAYER_RECORDS> Guided_missile;
std::array<object_signature_t, MAX_PLAYER_RECORDS> Guided_missile_sig;

imobjptridx_t Laser_create_new_easy(const vms_vector &, const vms_vector &, vmobjptridx_t, weapon_id_type, int)
{
	// Weapons are not fired yet.
	return imobjptridx_t{};
}

} // namespace vks
