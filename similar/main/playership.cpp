/*
 * The player ship's constants.
 */
#include "playership.h"

#include "physfs-serial.h"

namespace vks {

// Fills a ship record from little-endian integers and fixed-point values; the file overload passes
// one record's bytes to the reader overload, so the field order is written down once.
player_ship only_player_ship;

void player_ship_read(player_ship *ps, serial::byte_reader &f)
{
	ps->model_num = f.le_s32();
	ps->expl_vclip_num = f.le_s32();
	ps->mass = f.le_fix();
	ps->drag = f.le_fix();
	ps->max_thrust = f.le_fix();
	ps->reverse_thrust = f.le_fix();
	ps->brakes = f.le_fix();
	ps->wiggle = f.le_fix();
	ps->max_rotthrust = f.le_fix();
	// The order x, y, z is part of the file layout.
	for (auto &g : ps->gun_points)
	{
		g.x = f.le_fix();
		g.y = f.le_fix();
		g.z = f.le_fix();
	}
}

void player_ship_read(player_ship *ps, PHYSFS_File *fp)
{
	PHYSFSX_read_through(
	    fp, PLAYER_SHIP_RECORD_SIZE, [ps](serial::byte_reader &f)
	    { player_ship_read(ps, f); },
	    __func__);
}

} // namespace vks
