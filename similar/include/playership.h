/*
 * The player ship's constants, one record read from the game tables.
 */
#pragma once

#include "vkconfig.h"
#include "serial.h"
#include "vecmat.h"

#include <physfs.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace vks {

constexpr std::size_t N_PLAYER_GUNS = 8;
// Bytes of the record in the game tables.
constexpr std::size_t PLAYER_SHIP_RECORD_SIZE = 132;

struct player_ship
{
	int32_t model_num;
	int32_t expl_vclip_num;
	fix mass, drag;
	fix max_thrust, reverse_thrust, brakes;
	fix wiggle;
	fix max_rotthrust;
	std::array<vms_vector, N_PLAYER_GUNS> gun_points; // in ship coordinates
};

extern player_ship only_player_ship;

// Read the 132-byte record from a file (a short read throws
// PHYSFSX_short_read) or from a cursor (running off its end throws
// serial::end_of_data).
void player_ship_read(player_ship *ps, PHYSFS_File *fp);
void player_ship_read(player_ship *ps, serial::byte_reader &f);

} // namespace vks
