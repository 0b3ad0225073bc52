/*
 * Weapon types.
 */
#include "weapon.h"

#include "physfs-serial.h"

namespace vks {

std::array<weapon_info, MAX_WEAPON_TYPES> Weapon_info;
unsigned N_weapon_types;

void weapon_info_read_n(std::array<weapon_info, MAX_WEAPON_TYPES> &wi, std::size_t count, PHYSFS_File *fp, int file_version, std::size_t offset)
{
#if VK_GAME == 1
	const std::size_t record = WEAPON_INFO_RECORD_SIZE;
#else
	const std::size_t record = file_version >= 3 ? WEAPON_INFO_RECORD_SIZE : WEAPON_INFO_V2_RECORD_SIZE;
#endif // VK_GAME == 1
       // A bad range reads nothing: the range error comes first.
	const std::size_t n = offset <= count && count <= wi.size() ? count - offset : 0;
	PHYSFSX_read_through(fp, record * n, [&](serial::byte_reader &f)
	                     { weapon_info_read_n(wi, count, f, file_version, offset); });
}

} // namespace vks
