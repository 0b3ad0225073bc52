/*
 * The game-1 level records: the two trigger layouts and the two
 * robot-maker layouts chosen by the level's game-data version, and the
 * wrap of texture numbers into the loaded texture set.
 */
#pragma once

#include "vkconfig.h"
#include "fuelcen.h"
#include "serial.h"
#include "trigger.h"

#include <cstdint>
#include <vector>

namespace vks
{

// Bytes of the game-1 trigger and robot-maker records.
constexpr std::size_t V25_TRIGGER_RECORD_SIZE = 54;
constexpr std::size_t V26_TRIGGER_RECORD_SIZE = 52;
constexpr std::size_t V25_MATCEN_RECORD_SIZE = 16;
constexpr std::size_t V26_MATCEN_RECORD_SIZE = 20;

// Game-data version 25 and below.
void v25_trigger_read(serial::byte_reader &b, trigger &t);
// Game-data version 26 and above: the kind becomes flag bits; a kind
// without game-1 bits is refused ("unsupported trigger type").
void v26_trigger_read(serial::byte_reader &b, trigger &t);
// The 20-byte layout for version above 25, else the 16-byte one.
void matcen_info_read(serial::byte_reader &b, vn1_matcen_info &mi, int version);
// The 20-byte layout for version above 26, else the 16-byte one; the
// ignored fields as 0xCC bytes.
void matcen_info_write(std::vector<uint8_t> &out, const vn1_matcen_info &mi, int version);
// A texture number wrapped into the loaded texture set; -1 stays.
int convert_tmap(int tmap);

} // namespace vks
