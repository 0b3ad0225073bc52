/*
 * The player ship's constants.
 */
#include "playership.h"

#include "physfsx.h"

namespace vks {

player_ship only_player_ship;

void player_ship_read(player_ship *ps, PHYSFS_File *fp)
{
	// The messages name the player module, where the ship's record belongs.
	constexpr char src[] = "similar/main/player";
	ps->model_num = PHYSFSX_readInt(src, __LINE__, __func__, fp);
	ps->expl_vclip_num = PHYSFSX_readInt(src, __LINE__, __func__, fp);
	ps->mass = PHYSFSX_readFix(src, __LINE__, __func__, fp);
	ps->drag = PHYSFSX_readFix(src, __LINE__, __func__, fp);
	ps->max_thrust = PHYSFSX_readFix(src, __LINE__, __func__, fp);
	ps->reverse_thrust = PHYSFSX_readFix(src, __LINE__, __func__, fp);
	ps->brakes = PHYSFSX_readFix(src, __LINE__, __func__, fp);
	ps->wiggle = PHYSFSX_readFix(src, __LINE__, __func__, fp);
	ps->max_rotthrust = PHYSFSX_readFix(src, __LINE__, __func__, fp);
	for (auto &g : ps->gun_points)
	{
		g.x = PHYSFSX_readFix(src, __LINE__, __func__, fp);
		g.y = PHYSFSX_readFix(src, __LINE__, __func__, fp);
		g.z = PHYSFSX_readFix(src, __LINE__, __func__, fp);
	}
}

} // namespace vks
