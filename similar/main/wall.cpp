/*
 * Walls and doors.
 */
#include "wall.h"

#include "physfs-serial.h"

namespace vks {

std::array<wclip, MAX_WALL_ANIMS> WallAnims;
unsigned Num_wall_anims;

static_assert(serial::message_type<wclip>::maximum_size == WCLIP_RECORD_SIZE);

void wclip_read(PHYSFS_File *fp, wclip &wc)
{
	PHYSFSX_serialize_read(fp, wc);
}

} // namespace vks
