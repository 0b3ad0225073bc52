/*
 * Fuel centres, repair centres and robot makers: the station of each
 * special segment and the robot makers' records. A ship inside an energy
 * (or, in game 2, repair) centre draws energy (shields); a robot maker,
 * once a trigger starts it, builds robots for a while at a pace set by
 * the difficulty and the player's distance.
 */
#pragma once

#include "vkconfig.h"
#include "serial.h"
#include "maths.h"
#include "segment.h"
#include "vecmat.h"

#include <vector>
#include <physfs.h>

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

// Energy or shields a centre gives per second, and what it holds.
constexpr fix Fuelcen_give_amount = 25 * F1_0;
constexpr fix Fuelcen_max_amount = 100 * F1_0;
// Capacity one robot uses.
constexpr fix EnergyToCreateOneRobot = F1_0;
// Robots a level may hold beyond those it started with.
constexpr int Num_extry_robots = 15;
// The clip of a robot materialising.
constexpr unsigned VCLIP_MORPHING_ROBOT = 10;
// A made robot's matcen_creator: this bit and its station's number.
constexpr uint8_t MATCEN_CREATOR_FLAG = 0x80;

DEFINE_SERIAL_UDT_TO_MESSAGE(FuelCenter, f, (f.Type, f.segnum, serial::pad<2>(), f.Flag, f.Enabled, f.Lives, serial::pad<1>(), f.Capacity, f.MaxCapacity, f.Timer, f.Disable_time, serial::pad<12>()));
// Bytes of a station in a saved game.
constexpr std::size_t FUELCEN_RECORD_SIZE = 40;

extern std::array<FuelCenter, MAX_NUM_FUELCENS> Station;
extern unsigned Num_fuelcenters;
extern std::array<matcen_info, MAX_ROBOT_CENTERS> RobotCenters;
extern unsigned Num_robot_centers;

// Before a level is read: no stations, no robot makers, no special segment.
void fuelcen_reset();
// Register the station of a special segment; a kind that is no special
// segment throws level_error, and so does a station past the table.
void fuelcen_activate(segment &seg, segnum_t segnum, uint8_t station_type);
// The station of a special segment (energy, repair, reactor, robot maker)
// by the segment's own kind.
void fuelcen_create(segment &seg, segnum_t segnum);

// A robot-maker trigger fired for the maker in segment segnum.
void trigger_matcen(segnum_t segnum);
// Every frame: the robot makers' steps.
void fuelcen_update_all();
// Energy the ship in segment segnum receives this frame, at most max.
fix fuelcen_give_fuel(segnum_t segnum, fix max);
#if VK_GAME == 2
// Shields the ship in segment segnum receives this frame, at most max.
fix repaircen_give_shields(segnum_t segnum, fix max);
// The local ship is in segment segnum: at its own team's goal, a carried
// enemy flag scores (capture the flag).
void fuelcen_check_for_goal(segnum_t segnum);
// The local ship is in segment segnum: at a goal, the orbs it carries
// score (hoard).
void fuelcen_check_for_hoard_goal(segnum_t segnum);
#endif // VK_GAME == 2
// At a new level: every robot maker idle with three activations.
void init_all_matcens();
// Every robot maker switched off (the reactor's destruction, a level start).
void disable_matcens();

struct object;
// A robot of type object_id at pos in segment segnum, under AI and
// physics; null when the object table is full.
object *create_morph_robot(segnum_t segnum, const vms_vector &pos, unsigned object_id);

// A station as a saved game holds it; a short transfer throws
// PHYSFSX_short_read or PHYSFSX_short_write.
void fuelcen_read(PHYSFS_File *fp, FuelCenter &f);
void fuelcen_write(PHYSFS_File *fp, const FuelCenter &f);

#if VK_GAME == 2
// The 20-byte record for versions above 26, else the 16-byte one.
void matcen_info_read(serial::byte_reader &b, matcen_info &mi, int version);
// The same layouts, the ignored bytes as 0xCC (saved games pass 127).
void matcen_info_write(PHYSFS_File *fp, const matcen_info &mi, int version);
void matcen_info_write(std::vector<uint8_t> &out, const matcen_info &mi, int version);
#endif // VK_GAME == 2

} // namespace vks
