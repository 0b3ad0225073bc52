/*
 * Stations and robot makers: set-up at level load and the level records.
 */
#include "fuelcen.h"

#include "levelbytes.h"

#include <string>

namespace vks
{

std::array<FuelCenter, MAX_NUM_FUELCENS> Station;
unsigned Num_fuelcenters;
std::array<matcen_info, MAX_ROBOT_CENTERS> RobotCenters;
unsigned Num_robot_centers;

void fuelcen_reset()
{
	Num_fuelcenters = 0;
	for (auto &seg : Segments)
		seg.special = SEGMENT_IS_NOTHING;
	Num_robot_centers = 0;
}

void fuelcen_activate(segment &seg, segnum_t segnum, uint8_t station_type)
{
	seg.special = station_type;
	switch (station_type)
	{
	case SEGMENT_IS_NOTHING:
		return;
	case SEGMENT_IS_FUELCEN:
	case SEGMENT_IS_REPAIRCEN:
	case SEGMENT_IS_CONTROLCEN:
	case SEGMENT_IS_ROBOTMAKER:
#if VK_GAME == 2
	case SEGMENT_IS_GOAL_BLUE:
	case SEGMENT_IS_GOAL_RED:
#endif // VK_GAME == 2
		break;
	default:
		throw level_error("segment " + std::to_string(segnum) + " has the unknown special kind " + std::to_string(station_type));
	}
	if (Num_fuelcenters >= MAX_NUM_FUELCENS)
		throw level_error("more than " + std::to_string(MAX_NUM_FUELCENS) + " stations");
	FuelCenter &f = Station[Num_fuelcenters];
	f = {};
	f.Type = station_type;
	f.segnum = segnum;
	f.Timer = -1;
	seg.value = static_cast<decltype(seg.value)>(Num_fuelcenters);
	++Num_fuelcenters;
}

#if VK_GAME == 2
void matcen_info_read(serial::byte_reader &b, matcen_info &mi, int version)
{
	mi.robot_flags[0] = b.le_u32();
	if (version > 26)
	{
		mi.robot_flags[1] = b.le_u32();
	}
	else
		mi.robot_flags[1] = 0;
	b.skip(8); // hit points, interval
	mi.segnum = b.le_u16();
	mi.fuelcen_num = b.le_s16();
}
#endif // VK_GAME == 2

} // namespace vks
