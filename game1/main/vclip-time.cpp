/*
 * The game-1 weapon clip time: the life left wrapped to the play time.
 */
#include "vclip.h"
#include "../../similar/main/vclip-local.h"

#include "object.h"

namespace vks
{

fix weapon_vclip_time(const object &obj, objnum_t objnum, fix play_time)
{
	if (play_time <= 0)
		return obj.lifeleft;
	fix64 t = obj.lifeleft;
	(void)objnum;
	return static_cast<fix>(wrap_to_play_time(t, play_time));
}

} // namespace vks
