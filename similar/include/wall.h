/*
 * Walls and doors: the door animations read from the game tables.
 */
#pragma once

#include "vkconfig.h"
#include "maths.h"
#include "segment.h"
#include "serial.h"
#include "valptridx.h"

#include <physfs.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace vks {

constexpr std::size_t MAX_WALL_ANIMS = 60;
// The capacity MAX_CLIP_FRAMES differs by game (vkconfig.h).
// Bytes of one door animation in the game tables.
constexpr std::size_t WCLIP_RECORD_SIZE = 4 + 2 + 2 * MAX_CLIP_FRAMES + 3 * 2 + 13 + 1;

// Bits of wclip::flags.
constexpr int16_t WCF_EXPLODES = 1; // the wall explodes when blasted
constexpr int16_t WCF_BLASTABLE = 2;
constexpr int16_t WCF_TMAP1 = 4; // the frames replace the base texture, not the overlay
constexpr int16_t WCF_HIDDEN = 8;

// A door animation.
struct wclip
{
	fix play_time; // duration of the whole animation
	int16_t num_frames;
	std::array<int16_t, MAX_CLIP_FRAMES> frames; // texture numbers
	int16_t open_sound, close_sound;             // sound numbers, -1 none
	int16_t flags;
	std::array<char, 13> filename;
};
DEFINE_SERIAL_UDT_TO_MESSAGE(wclip, wc, (wc.play_time, wc.num_frames, wc.frames, wc.open_sound, wc.close_sound, wc.flags, wc.filename, serial::pad<1>()));

extern std::array<wclip, MAX_WALL_ANIMS> WallAnims;
extern unsigned Num_wall_anims;

// Read one door animation; a short read throws PHYSFSX_short_read.
void wclip_read(PHYSFS_File *fp, wclip &wc);


using wallnum_t = uint16_t;
using trgnum_t = uint8_t;
#if VK_GAME == 1
constexpr std::size_t MAX_WALLS = 175;
#else
constexpr std::size_t MAX_WALLS = 254;
#endif // VK_GAME == 1
constexpr wallnum_t wall_none = 0xffff;
constexpr trgnum_t trigger_none = 0xff;
// Bytes of one wall in a level file or saved game.
constexpr std::size_t WALL_RECORD_SIZE = 24;

// Kinds of wall (wall::type).
constexpr uint8_t WALL_NORMAL = 0;
constexpr uint8_t WALL_BLASTABLE = 1;
constexpr uint8_t WALL_DOOR = 2;
constexpr uint8_t WALL_ILLUSION = 3;
constexpr uint8_t WALL_OPEN = 4;
constexpr uint8_t WALL_CLOSED = 5;
constexpr uint8_t WALL_OVERLAY = 6;
#if VK_GAME == 2
constexpr uint8_t WALL_CLOAKED = 7;
#endif // VK_GAME == 2

// Bits of wall::flags.
constexpr uint8_t WALL_BLASTED = 1;
constexpr uint8_t WALL_DOOR_OPENED = 2;
constexpr uint8_t WALL_DOOR_LOCKED = 8;
constexpr uint8_t WALL_DOOR_AUTO = 16;
constexpr uint8_t WALL_ILLUSION_OFF = 32;
constexpr uint8_t WALL_WALL_SWITCH = 64;
constexpr uint8_t WALL_BUDDY_PROOF = 128;

// Door and cloak states (wall::state).
constexpr uint8_t WALL_DOOR_CLOSED = 0;
constexpr uint8_t WALL_DOOR_OPENING = 1;
constexpr uint8_t WALL_DOOR_WAITING = 2;
constexpr uint8_t WALL_DOOR_CLOSING = 3;
constexpr uint8_t WALL_DOOR_OPEN = 4;
constexpr uint8_t WALL_DOOR_CLOAKING = 5;
constexpr uint8_t WALL_DOOR_DECLOAKING = 6;

// Keys a door needs (wall::keys).
constexpr uint8_t KEY_NONE = 1;
constexpr uint8_t KEY_BLUE = 2;
constexpr uint8_t KEY_RED = 4;
constexpr uint8_t KEY_GOLD = 8;

// Bits of a doorway answer and of the masks callers test it with.
using WALL_IS_DOORWAY_result_t = unsigned;
using WALL_IS_DOORWAY_mask_t = unsigned;
constexpr unsigned WID_FLY_FLAG = 1;
constexpr unsigned WID_RENDER_FLAG = 2;
constexpr unsigned WID_RENDPAST_FLAG = 4;
constexpr unsigned WID_EXTERNAL_FLAG = 8;
constexpr unsigned WID_CLOAKED_FLAG = 16;
constexpr unsigned WID_WALL = WID_RENDER_FLAG;
constexpr unsigned WID_TRANSPARENT_WALL = WID_RENDER_FLAG | WID_RENDPAST_FLAG;
constexpr unsigned WID_ILLUSORY_WALL = WID_FLY_FLAG | WID_RENDER_FLAG;
constexpr unsigned WID_TRANSILLUSORY_WALL = WID_FLY_FLAG | WID_RENDER_FLAG | WID_RENDPAST_FLAG;
constexpr unsigned WID_NO_WALL = WID_FLY_FLAG | WID_RENDPAST_FLAG;
constexpr unsigned WID_EXTERNAL = WID_EXTERNAL_FLAG;
constexpr unsigned WID_CLOAKED_WALL = WID_RENDER_FLAG | WID_RENDPAST_FLAG | WID_CLOAKED_FLAG;

struct wall
{
	segnum_t segnum;
	int8_t sidenum;
	uint8_t type;
	fix hps; // -1 once blasted
	wallnum_t linked_wall;
	uint8_t flags;
	uint8_t state;
	trgnum_t trigger; // trigger_none: none
	int8_t clip_num;  // door animation, -1 none
	uint8_t keys;
#if VK_GAME == 2
	int8_t controlling_trigger; // -1 none
	int8_t cloak_value;
#endif // VK_GAME == 2
};

} // namespace vks

namespace vkc
{
template <>
struct valptridx_specialized_type_parameters<vks::wall>
{
	using index_type = vks::wallnum_t;
	static constexpr std::size_t array_size = vks::MAX_WALLS;
};
} // namespace vkc

namespace vks
{

using wall_array = valptridx<wall>::array_managed_type;
// The walls of the level; the count is the number in use.
extern wall_array Walls;
wall_array &get_array(const wall *);
// Doors in motion.
extern unsigned Num_open_doors;

// What a side with a wall lets through.
WALL_IS_DOORWAY_result_t wall_is_doorway(const side &s);
// The same for any side: solid, exit and open sides included.
WALL_IS_DOORWAY_result_t WALL_IS_DOORWAY(const segment &seg, unsigned sidenum);

// One 24-byte wall record (the game-1 wall drops its last two bytes).
void wall_read(serial::byte_reader &b, wall &w);
// Door bookkeeping after a level load.
void reset_walls();

} // namespace vks
