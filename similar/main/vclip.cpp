/*
 * Animation clips.
 */
#include "vclip.h"

#include "physfs-serial.h"

namespace vks {

std::array<vclip, VCLIP_MAXNUM> Vclip;
unsigned Num_vclips;

static_assert(serial::message_type<vclip>::maximum_size == VCLIP_RECORD_SIZE);

void vclip_read(PHYSFS_File *fp, vclip &vc)
{
	PHYSFSX_serialize_read(fp, vc);
}

} // namespace vks
