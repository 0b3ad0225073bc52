/*
 * The game-2 weapon clip time: an immortal weapon plays from its start and
 * the proximity bomb is spread and spun by its slot.
 */
#include "vclip.h"
#include "../../similar/main/vclip-local.h"

#include "object.h"
#include "weapon.h"

namespace vks
{

fix weapon_vclip_time(const object &obj, objnum_t objnum, fix play_time)
{
	if (play_time <= 0)
		return obj.lifeleft;
	fix64 t = obj.lifeleft;
	if (obj.lifeleft == IMMORTAL_TIME)
		t = play_time;
	if (obj.id != PROXIMITY_ID)
		return static_cast<fix>(wrap_to_play_time(t, play_time));
	t += t * (objnum & 7) / 16;
	t = wrap_to_play_time(t, play_time);
	// Bits 0 and 1 of the slot differ: the bomb spins the other way.
	if ((objnum & 1) != ((objnum >> 1) & 1))
		return static_cast<fix>(play_time - t);
	return static_cast<fix>(t);
}

} // namespace vks
