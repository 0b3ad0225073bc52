/*
 * Saved games. The writer and the reader are not written yet: nothing is
 * saved or restored. The secret-level return point is the real one.
 */
#include "state.h"

#include "gamesave.h"
#include "gameseg.h"
#include "gameseq.h"
#include "object.h"
#include "player.h"

namespace vks
{

int state_save_all(secret_save, blind_save)
{
	return 0;
}

int state_restore_all(int, secret_restore, const char *, blind_save)
{
	return 0;
}

#if VK_GAME == 2
void set_pos_from_return_segment()
{
	const unsigned objnum = Players[Player_num].objnum;
	if (objnum >= Objects.get_count() || Secret_return_segment >= Segments.get_count())
		return;
	object &ship = Objects.data()[objnum];
	compute_segment_center(ship.pos, Segments.data()[Secret_return_segment]);
	obj_relink(objnum, Secret_return_segment);
	ConsoleObject = &ship;
	reset_player_object();
	ship.orient = Secret_return_orient;
}
#endif // VK_GAME == 2

} // namespace vks
