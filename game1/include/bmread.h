/*
 * The game-1 game tables: the text bitmap table ("BITMAPS.TBL", or its
 * encoded form "BITMAPS.BIN") with its object definitions, and the table
 * block inside the game-1 bitmap archive.
 *
 * The game-1 tables are smaller than the arrays that hold them (which are
 * sized for game 2): the capacities below are the ones the readers enforce.
 */
#pragma once

#include "vkconfig.h"
#include "maths.h"

#include <physfs.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace vks {

// Capacities of the game-1 tables.
constexpr std::size_t VN1_MAX_TEXTURES = 800;
constexpr std::size_t VN1_MAX_SOUNDS = 250;
constexpr std::size_t VN1_MAX_GAUGE_BMS = 85;
// Gauges in the table block of a PC archive (a Macintosh one has all 85).
constexpr std::size_t VN1_PC_GAUGE_BMS = 80;
constexpr std::size_t VN1_MAX_COCKPITS = 4;
constexpr std::size_t VN1_MAX_OBJ_BITMAPS = 210;
constexpr std::size_t VN1_MAX_WALL_ANIMS = 30;
constexpr std::size_t VN1_MAX_POLYGON_MODELS = 85;
constexpr std::size_t VN1_MAX_ROBOT_JOINTS = 600;
constexpr std::size_t VN1_MAX_REACTOR_GUNS = 4;
constexpr std::size_t MAX_OBJTYPE = 100;
constexpr std::size_t MAX_HOSTAGE_TYPES = 1;
// Bytes of one texture property record in the table block.
constexpr std::size_t VN1_TMAP_INFO_RECORD_SIZE = 26;

// The line buffer of the text table: at most 599 characters a line.
constexpr std::size_t LINEBUF_SIZE = 600;

// Object kinds of ObjType.
enum vn1_obj_type : int8_t
{
	OL_ROBOT = 1,
	OL_HOSTAGE = 2,
	OL_POWERUP = 3,
	OL_CONTROL_CENTER = 4,
	OL_PLAYER = 5,
	OL_CLUTTER = 6,
	OL_EXIT = 7,
};

// The objects a level may place: kind, number within the kind (model
// number for reactors, clutter and exits) and shields.
extern std::array<int8_t, MAX_OBJTYPE> ObjType;
extern std::array<int8_t, MAX_OBJTYPE> ObjId;
extern std::array<fix, MAX_OBJTYPE> ObjStrength;
extern unsigned Num_total_object_types;
// The clip of each hostage type.
extern std::array<int, MAX_HOSTAGE_TYPES> Hostage_vclip_num;
extern unsigned N_hostage_types;
// Entries of ObjBitmapPtrs in use (the texture lists of all models).
extern unsigned N_ObjBitmapPtrs;
// Textures counted for the 64x64 check of the text table.
extern unsigned Num_tmaps;

// Read the bitmap, sound and object tables from the text bitmap table;
// pc_shareware selects the shareware format (no alternate sound column,
// "@" lines skipped). 0 after reading, 1 when the table was already read.
// Every fault of the table ends the program with a message naming the
// file and the line.
int gamedata_read_tbl(int pc_shareware);
// Forget that the table was read, and free the bitmaps and sounds it
// loaded from files of their own (at shut-down, after piggy_close).
void bm_close_tbl();

// A sound for the tables: with skip_line the placeholder sound 0; else the
// sound registered under the file's name without extension, or the file
// "Sounds/<name>.raw" (8-bit samples at 11025 Hz) registered under it;
// 255 when there is no such file.
int ds_load(int skip_line, const char *filename);

// Read the game tables from the table block of the game-1 bitmap archive
// (at the current position, byte 4 of the archive).
void properties_read_cmp(PHYSFS_File *fp);

} // namespace vks
