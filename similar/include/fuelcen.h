/*
 * Fuel centres, repair centres and robot makers: the station of each
 * special segment and the robot makers' records. Only the records, their
 * set-up at level load and their level-file readers are here so far.
 */
#pragma once

#include "vkconfig.h"
#include "serial.h"
#include "maths.h"
#include "segment.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace vks
{


#if VK_GAME == 1
constexpr std::size_t MAX_NUM_FUELCENS = 50;
#else
constexpr std::size_t MAX_NUM_FUELCENS = 70;
#endif // VK_GAME == 1
constexpr std::size_t MAX_ROBOT_CENTERS = 20;

// The station of a fuel, repair or robot-maker segment (or the reactor's).
struct FuelCenter
{
	int Type; // the segment's special kind
	segnum_t segnum;
	int8_t Flag;
	int8_t Enabled;
	int8_t Lives;
	fix Capacity;
	fix MaxCapacity;
	fix Timer;
	fix Disable_time;
};

#if VK_GAME == 2
// A robot maker: the robot types it may build (bit k of word w: type
// 32w + k) and its station.
struct matcen_info
{
	std::array<uint32_t, 2> robot_flags;
	segnum_t segnum;
	int16_t fuelcen_num;
};
#else
struct vn1_matcen_info
{
	uint32_t robot_flags;
	segnum_t segnum;
	int16_t fuelcen_num;
};
using matcen_info = vn1_matcen_info;
#endif // VK_GAME == 2

extern std::array<FuelCenter, MAX_NUM_FUELCENS> Station;
extern unsigned Num_fuelcenters;
extern std::array<matcen_info, MAX_ROBOT_CENTERS> RobotCenters;
extern unsigned Num_robot_centers;

// Before a level is read: no stations, no robot makers, no special segment.
void fuelcen_reset();
// Register the station of a special segment; a kind that is no special
// segment throws level_error.
void fuelcen_activate(segment &seg, segnum_t segnum, uint8_t station_type);

#if VK_GAME == 2
// The 20-byte record for versions above 26, else the 16-byte one.
void matcen_info_read(serial::byte_reader &b, matcen_info &mi, int version);
#endif // VK_GAME == 2

} // namespace vks
