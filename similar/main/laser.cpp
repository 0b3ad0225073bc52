/*
 * Weapons in flight: the guided missiles steered by the players, and the
 * relation between a shot and its shooter. The age rules of bombs, mines
 * and guided missiles and the relations between two shots come with the
 * weapons.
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

namespace
{

bool fired_by(const object &shot, objnum_t shooter)
{
	const object &s = Objects.data()[shooter];
	return shot.type == OBJ_WEAPON && shot.ctype.laser_info.parent_num == shooter && shot.ctype.laser_info.parent_signature == s.signature;
}

} // namespace

int laser_are_related(objnum_t o1, objnum_t o2)
{
	if (o1 >= MAX_OBJECTS || o2 >= MAX_OBJECTS)
		return 0;
	return fired_by(Objects.data()[o1], o2) || fired_by(Objects.data()[o2], o1);
}

void Laser_do_weapon_sequence(vmobjptridx_t)
{
	// Weapons do not steer yet: they fly as physics carries them.
}

} // namespace vks
