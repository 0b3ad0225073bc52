/*
 * Triggers: actions bound to walls, fired when the player's ship (or the
 * guide robot) flies through the wall's side. A trigger acts on up to ten
 * linked sides: doors, illusory walls, force fields and cloaking walls,
 * robot makers and lights; or it ends the level through an exit.
 */
#pragma once

#include "vkconfig.h"
#include "serial.h"
#include "maths.h"
#include "segment.h"
#include "valptridx.h"
#include "object.h"
#include "wall.h"

#include <vector>
#include <physfs.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace vks
{


constexpr std::size_t MAX_TRIGGERS = 100;
constexpr std::size_t MAX_WALLS_PER_LINK = 10;
// Bytes of the trigger records of level files.
constexpr std::size_t TRIGGER_RECORD_SIZE = 52;
constexpr std::size_t V29_TRIGGER_RECORD_SIZE = 54;

// The bits of the older, flag-based trigger records; game 1 keeps them in
// memory.
constexpr uint16_t TRIGGER_CONTROL_DOORS = 1;
constexpr uint16_t TRIGGER_SHIELD_DAMAGE = 2;
constexpr uint16_t TRIGGER_ENERGY_DRAIN = 4;
constexpr uint16_t TRIGGER_EXIT = 8;
constexpr uint16_t TRIGGER_ON = 16;
constexpr uint16_t TRIGGER_ONE_SHOT = 32;
constexpr uint16_t TRIGGER_MATCEN = 64;
constexpr uint16_t TRIGGER_ILLUSION_OFF = 128;
constexpr uint16_t TRIGGER_SECRET_EXIT = 256;
constexpr uint16_t TRIGGER_ILLUSION_ON = 512;
constexpr uint16_t TRIGGER_UNLOCK_DOORS = 1024;
constexpr uint16_t TRIGGER_OPEN_WALL = 2048;
constexpr uint16_t TRIGGER_CLOSE_WALL = 4096;
constexpr uint16_t TRIGGER_ILLUSORY_WALL = 8192;

#if VK_GAME == 2
// What a trigger does to each linked side (trigger::type).
enum trigger_kind_t : uint8_t
{
	TRG_OPEN_DOOR = 0,
	TRG_CLOSE_DOOR = 1,
	TRG_MATCEN = 2,
	TRG_EXIT = 3,
	TRG_SECRET_EXIT = 4,
	TRG_ILLUSION_OFF = 5,
	TRG_ILLUSION_ON = 6,
	TRG_UNLOCK_DOOR = 7,
	TRG_LOCK_DOOR = 8,
	TRG_OPEN_WALL = 9,
	TRG_CLOSE_WALL = 10,
	TRG_ILLUSORY_WALL = 11,
	TRG_LIGHT_OFF = 12,
	TRG_LIGHT_ON = 13,
};
constexpr unsigned NUM_TRIGGER_KINDS = 14;

// Bits of trigger::flags.
constexpr uint8_t TRGF_NO_MESSAGE = 1;
constexpr uint8_t TRGF_ONE_SHOT = 2;
constexpr uint8_t TRGF_DISABLED = 4;

struct trigger
{
	uint8_t type; // trigger_kind_t
	uint8_t flags;
	uint8_t num_links; // 0-10
	fix value;
	std::array<segnum_t, MAX_WALLS_PER_LINK> seg;
	std::array<int16_t, MAX_WALLS_PER_LINK> side;
};

// The older records as the files hold them, with TRIGGER_* flag bits:
// game-data versions up to 29, and version 30.
struct v29_trigger
{
	int8_t type; // ignored
	uint16_t flags;
	fix value;
	fix time;
	int8_t link_num; // ignored
	int16_t num_links;
	std::array<segnum_t, MAX_WALLS_PER_LINK> seg;
	std::array<int16_t, MAX_WALLS_PER_LINK> side;
};

struct v30_trigger
{
	uint16_t flags;
	int8_t num_links;
	int8_t pad;
	fix value;
	fix time;
	std::array<segnum_t, MAX_WALLS_PER_LINK> seg;
	std::array<int16_t, MAX_WALLS_PER_LINK> side;
};

// The kind an old flag set stands for; throws a runtime error
// "unsupported trigger type" for flags no kind matches.
trigger_kind_t trigger_type_from_flags(uint16_t flags);
// The current 52-byte record.
void trigger_read(serial::byte_reader &b, trigger &t);
// The 54-byte record of game-data versions up to 29, as it is and
// converted.
void v29_trigger_read(serial::byte_reader &b, v29_trigger &t);
void v29_trigger_read_as_v31(serial::byte_reader &b, trigger &t);
// The 52-byte record of game-data version 30, as it is and converted.
void v30_trigger_read(serial::byte_reader &b, v30_trigger &t);
void v30_trigger_read_as_v31(serial::byte_reader &b, trigger &t);
// The old flag bits of a kind (with TRIGGER_ONE_SHOT for a one-shot
// trigger); 0 for a kind the old layouts cannot hold.
uint16_t trigger_flags_from_type(const trigger &t);
#else
struct trigger
{
	uint16_t flags; // TRIGGER_* bits
	uint16_t num_links;
	fix value;
	int8_t link_num;
	std::array<segnum_t, MAX_WALLS_PER_LINK> seg;
	std::array<int16_t, MAX_WALLS_PER_LINK> side;
};
#endif // VK_GAME == 2

} // namespace vks

namespace vkc
{
template <>
struct valptridx_specialized_type_parameters<vks::trigger>
{
	using index_type = vks::trgnum_t;
	static constexpr std::size_t array_size = vks::MAX_TRIGGERS;
};
} // namespace vkc

namespace vks
{

// The ten linked segments and then the ten sides of a trigger record.
void trigger_links_read(serial::byte_reader &b, trigger &t);

// The trigger as a saved game holds it (game 2: the current 52-byte
// layout with 0xCC fill; game 1: the 54-byte flag layout). A short write
// throws PHYSFSX_short_write.
void trigger_write(PHYSFS_File *fp, const trigger &t);
// Append the same record.
void trigger_write(std::vector<uint8_t> &out, const trigger &t);
// The current layout with pad and time 0.
void v31_trigger_write(PHYSFS_File *fp, const trigger &t);
#if VK_GAME == 2
// The old layouts: 54 bytes up to game-data version 29, 52 for 30.
void v29_trigger_write(PHYSFS_File *fp, const trigger &t);
void v30_trigger_write(PHYSFS_File *fp, const trigger &t);
#endif // VK_GAME == 2

using trigger_array = valptridx<trigger>::array_managed_type;
// The triggers of the level; the count is the number in use.
extern trigger_array Triggers;
trigger_array &get_array(const trigger *);
// Checked handles: an index at or above MAX_TRIGGERS throws.
inline constexpr valptridx<trigger>::basic_vptr_global_factory<valptridx<trigger>::vmptr> vmtrgptr{};

// An object crossed side sidenum of segment segnum. Acts for the local
// player's ship and the guide robot only: fires the trigger of the side's
// wall for the local player and, when that is an action the others should
// repeat, sends it to them. shot: the crossing was the player's own.
void check_trigger(segnum_t segnum, unsigned sidenum, vcobjptridx_t obj, int shot);
// Run trigger trigger_num for player pnum (messages only when shot is
// non-zero and pnum is the local player): 0 when the others should repeat
// it, 1 when it did nothing or ended the level. A player number of
// MAX_PLAYERS or more is no player and does nothing.
int check_trigger_sub(unsigned trigger_num, unsigned pnum, int shot);
#if VK_GAME == 2
// Turn the walls of t's linked sides (and the walls facing them) into
// new_wall_type: bit 1 of the answer when some wall changed, bit 2 when a
// force field was involved. Sides without a wall are skipped.
int do_change_walls(const trigger &t, uint8_t new_wall_type);
#endif // VK_GAME == 2

} // namespace vks
