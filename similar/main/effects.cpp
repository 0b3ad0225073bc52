/*
 * Wall effects.
 */
#include "effects.h"

#include "physfs-serial.h"

namespace vks {

std::array<eclip, MAX_EFFECTS> Effects;
unsigned Num_effects;

static_assert(serial::message_type<eclip>::maximum_size == ECLIP_RECORD_SIZE);

void eclip_read(PHYSFS_File *fp, eclip &ec)
{
	PHYSFSX_serialize_read(fp, ec);
}

} // namespace vks
