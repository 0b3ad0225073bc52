/*
 * The reactor: its descriptions from the game tables.
 */
#pragma once

#include "vkconfig.h"
#include "serial.h"
#include "partial_range.h"
#include "segment.h"
#include "serial.h"
#include "vecmat.h"

#include <physfs.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace vks {

constexpr std::size_t MAX_CONTROLCEN_GUNS = 8;
constexpr std::size_t MAX_REACTORS = 7;
// Bytes of one reactor in the game tables.
constexpr std::size_t REACTOR_RECORD_SIZE = 200;

struct reactor
{
	int32_t model_num;
	int32_t n_guns; // at most MAX_CONTROLCEN_GUNS
	std::array<vms_vector, MAX_CONTROLCEN_GUNS> gun_points, gun_dirs; // in the model's frame
};

extern std::array<reactor, MAX_REACTORS> Reactors;
extern unsigned Num_reactors;
// Non-zero once the level's reactor is destroyed (the countdown runs).
extern int Control_center_destroyed;

// Read one 200-byte record per element of r from a file (a short read
// throws PHYSFSX_short_read) or from a cursor (running off its end throws
// serial::end_of_data).
void reactor_read_n(PHYSFS_File *fp, partial_range_t<reactor *> r);
void reactor_read_n(serial::byte_reader &f, partial_range_t<reactor *> r);


constexpr std::size_t MAX_CONTROLCEN_LINKS = 10;
// Bytes of the reactor-trigger record.
constexpr std::size_t CONTROL_CENTER_TRIGGERS_RECORD_SIZE = 42;

// The sides whose walls open when the reactor is destroyed.
struct control_center_triggers
{
	int16_t num_links;
	std::array<segnum_t, MAX_CONTROLCEN_LINKS> seg;
	std::array<int16_t, MAX_CONTROLCEN_LINKS> side;
};
extern control_center_triggers ControlCenterTriggers;

void control_center_triggers_read(serial::byte_reader &b, control_center_triggers &t);

} // namespace vks
