/*
 * Walls and doors: the wall records of a level, the door animations read
 * from the game tables, doors in motion, blastable and illusory walls,
 * cloaking walls (game 2), weapons stuck in walls and blasts that break
 * nearby glass.
 *
 * Sides are named by segment number and side number (0-5) throughout.
 */
#pragma once

#include "vkconfig.h"
#include "maths.h"
#include "object.h"
#include "segment.h"
#include "serial.h"
#include "valptridx.h"

#include <vector>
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
// Write a wall as a level of that version holds it: 24 bytes from version
// 20, 21 bytes for versions 17-19, 9 bytes up to 16. Saved games pass
// 0x7fff. A short write throws PHYSFSX_short_write.
void wall_write(PHYSFS_File *fp, const wall &w, int16_t version);
// Append a wall in the newest layout (24 bytes).
void wall_write(std::vector<uint8_t> &out, const wall &w);

// The wall records of old level versions.
struct v16_wall
{
	uint8_t type;
	uint8_t flags;
	fix hps;
	trgnum_t trigger;
	int8_t clip_num;
	uint8_t keys;
};
struct v19_wall
{
	segnum_t segnum;
	int8_t sidenum;
	uint8_t type;
	uint8_t flags;
	fix hps;
	trgnum_t trigger;
	int8_t clip_num;
	uint8_t keys;
	wallnum_t linked_wall;
};
DEFINE_SERIAL_UDT_TO_MESSAGE(v16_wall, w, (w.type, w.flags, w.hps, w.trigger, w.clip_num, w.keys));
DEFINE_SERIAL_UDT_TO_MESSAGE(v19_wall, w, (w.segnum, serial::pad<2>(), w.sidenum, serial::pad<3>(), w.type, w.flags, w.hps, w.trigger, w.clip_num, w.keys, w.linked_wall, serial::pad<2>()));
void v16_wall_read(PHYSFS_File *fp, v16_wall &w);
void v19_wall_read(PHYSFS_File *fp, v19_wall &w);

// Full hit points of a blastable wall.
constexpr fix WALL_HPS = 100 * F1_0;
// How long an automatic door stays open, counted from the start of opening.
constexpr fix DOOR_WAIT_TIME = 5 * F1_0;
constexpr std::size_t MAX_DOORS = 90;

// A door in motion: one or two parts (a door with a linked half), each the
// wall acted on and the wall facing it.
struct active_door
{
	int32_t n_parts;
	std::array<wallnum_t, 2> front_wallnum;
	std::array<wallnum_t, 2> back_wallnum; // wall_none: none
	fix time;                              // time counted in the current phase
};
DEFINE_SERIAL_UDT_TO_MESSAGE(active_door, d, (d.n_parts, d.front_wallnum, d.back_wallnum, d.time));
// Bytes of a door in motion in a saved game.
constexpr std::size_t ACTIVE_DOOR_RECORD_SIZE = 16;
// Doors in motion, packed from slot 0; Num_open_doors in use.
extern std::array<active_door, MAX_DOORS> ActiveDoors;
void active_door_read(PHYSFS_File *fp, active_door &d);
void active_door_write(PHYSFS_File *fp, const active_door &d);

// What a hit on a side did.
enum wall_hit_process_t : uint8_t
{
	WHP_NOT_SPECIAL = 0,
	WHP_NO_KEY = 1,
	WHP_BLASTABLE = 2,
	WHP_DOOR = 3,
};

// A weapon or ship touched the side: damage a blastable wall, open a door
// the player may open, refuse a locked or keyed one.
wall_hit_process_t wall_hit_process(segnum_t segnum, unsigned sidenum, fix damage, unsigned playernum, const object &obj);
// Start a door opening (or reverse a closing one). Nothing when the door
// table is full.
void wall_open_door(segnum_t segnum, unsigned sidenum);
#if VK_GAME == 2
// Start an open door closing (or reverse an opening one) when nothing is
// in its way.
void wall_close_door(segnum_t segnum, unsigned sidenum);
#endif // VK_GAME == 2
// Damage a blastable wall, showing its damage frames; break it when its
// hit points run low.
void wall_damage(segnum_t segnum, unsigned sidenum, fix damage);
// Break a blastable wall; ends the program for any other wall.
void wall_destroy(segnum_t segnum, unsigned sidenum);
void blast_blastable_wall(segnum_t segnum, unsigned sidenum);
// Break a blastable wall or open a closed door.
void wall_toggle(segnum_t segnum, unsigned sidenum);
// Make an illusory wall solid again (on) or passable and undrawn (off).
void wall_illusion_on(segnum_t segnum, unsigned sidenum);
void wall_illusion_off(segnum_t segnum, unsigned sidenum);
// Show one frame of a door animation on both faces of a wall.
void wall_set_tmap_num(segnum_t segnum, unsigned sidenum, segnum_t csegnum, unsigned csidenum, int anim_num, int frame_num);
// No object (other than fireballs and weapons) pokes through the side.
bool is_door_side_free(segnum_t segnum, unsigned sidenum);
// The side and the facing side of its neighbour are both free.
bool is_door_free(segnum_t segnum, unsigned sidenum);
// One frame of a door's opening or closing.
void do_door_open(int door_num);
void do_door_close(int door_num);
// Close every part of a door at once and drop its record.
void wall_close_door_num(int door_num);
// Once per game frame: doors, then cloaking walls.
void wall_frame_process();
// After a level load: clear the unused wall slots.
void reset_walls();

#if VK_GAME == 2
constexpr std::size_t MAX_CLOAKING_WALLS = 10;
// A fade lasts one second; its first half changes the side's light, its
// second half its transparency.
constexpr fix CLOAKING_WALL_TIME = F1_0;

// A wall fading out or in.
struct cloaking_wall
{
	wallnum_t front_wallnum;
	wallnum_t back_wallnum;      // wall_none: none
	std::array<fix, 4> front_ls; // corner lights of the front side when the fade began
	std::array<fix, 4> back_ls;
	fix time; // since the fade began
};
DEFINE_SERIAL_UDT_TO_MESSAGE(cloaking_wall, cw, (cw.front_wallnum, cw.back_wallnum, cw.front_ls, cw.back_ls, cw.time));
// Bytes of a cloaking wall in a saved game.
constexpr std::size_t CLOAKING_WALL_RECORD_SIZE = 40;
extern std::array<cloaking_wall, MAX_CLOAKING_WALLS> CloakingWalls;
extern unsigned Num_cloaking_walls;
void cloaking_wall_read(PHYSFS_File *fp, cloaking_wall &cw);
void cloaking_wall_write(PHYSFS_File *fp, const cloaking_wall &cw);

// Start a wall fading out (cloak) or in (decloak); a fade in the other
// direction is reversed where it stands.
void start_wall_cloak(segnum_t segnum, unsigned sidenum);
void start_wall_decloak(segnum_t segnum, unsigned sidenum);
#endif // VK_GAME == 2

// A weapon stuck in a wall: it dies when the wall's door opens.
constexpr std::size_t MAX_STUCK_OBJECTS = 32;
struct stuckobj
{
	objnum_t objnum;
	wallnum_t wallnum; // wall_none: the slot is free
	object_signature_t signature;
};
extern std::array<stuckobj, MAX_STUCK_OBJECTS> Stuck_objects;
extern unsigned Num_stuck_objects;

// Remember a weapon that stuck in the side's wall.
void add_stuck_object(object &obj, segnum_t segnum, unsigned sidenum);
// Once per frame: forget one slot (by the tick count) whose door no
// longer stands closed or whose object is gone.
void remove_obsolete_stuck_objects();
// The wall's door opens: its stuck weapons die shortly.
void kill_stuck_objects(wallnum_t wallnum);
// A new level: every slot free.
void init_stuck_objects();
// A level ends: every slot freed; stuck flares die shortly.
void clear_stuck_objects();

#if VK_GAME == 2
// A large blast breaks the breakable overlays (glass, monitors) of the
// sides around it within half its damage.
void blast_nearby_glass(const object &obj, fix damage);
#endif // VK_GAME == 2

} // namespace vks
