/*
 * The game tables: textures and their properties, sound numbers, gauges,
 * object textures, cockpits and the exit models, filled once at start-up
 * from the game-table file, extended per mission by an extra game-table
 * file and per level by a robot-replacement file. The records of clips,
 * effects, door animations, robots, weapons, powerups, models, reactors
 * and the player ship live in their own modules' headers.
 */
#pragma once

#include "vkconfig.h"
#include "maths.h"
#include "ntstring.h"
#include "piggy.h"
#include "polyobj.h"

#include <physfs.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace vks {

constexpr std::size_t MAX_TEXTURES = 1200;
constexpr std::size_t MAX_SOUNDS = 254;
constexpr std::size_t MAX_GAUGE_BMS = 100;
constexpr std::size_t MAX_OBJ_BITMAPS = 610;
constexpr std::size_t N_COCKPIT_BITMAPS = 6;
// Bytes of one texture property record in the game tables.
constexpr std::size_t TMAP_INFO_RECORD_SIZE = 20;

// Where a mission's extra tables start replacing the base entries.
constexpr unsigned N_D2_WEAPON_TYPES = 62;
constexpr unsigned N_D2_ROBOT_TYPES = 66;
constexpr unsigned N_D2_ROBOT_JOINTS = 1145;
constexpr unsigned N_D2_POLYGON_MODELS = 166;
constexpr unsigned N_D2_OBJBITMAPS = 422;
constexpr unsigned N_D2_OBJBITMAPPTRS = 502;

// The signature of a robot-replacement file: 'H', 'M', 'X', '!'.
constexpr int32_t HXM_SIGNATURE = 0x21584d48;

// Bits of tmap_info::flags.
constexpr uint8_t TMI_VOLATILE = 0x01; // lava
constexpr uint8_t TMI_WATER = 0x02;
constexpr uint8_t TMI_FORCE_FIELD = 0x04; // bounces what flies into it

// Texture properties.
struct tmap_info
{
	fix lighting;      // light the texture casts
	fix damage;        // per second, to a ship touching it
	int16_t eclip_num; // effect animating it, -1 none
	int16_t destroyed; // texture it becomes when shot, -1 none
	int16_t slide_u, slide_v;
	uint8_t flags;
#if VK_GAME == 1
	std::array<char, 13> filename; // the texture's file name without extension
#endif // VK_GAME == 1
};

extern std::array<bitmap_index, MAX_TEXTURES> Textures;
extern std::array<tmap_info, MAX_TEXTURES> TmapInfo;
extern unsigned NumTextures;
// Sound-archive index of each sound number (255 none), and the sound
// number that stands in for each one with -lowmem (255 none).
extern std::array<uint8_t, MAX_SOUNDS> Sounds, AltSounds;
extern unsigned Num_sound_numbers;
extern std::array<bitmap_index, MAX_GAUGE_BMS> Gauges, Gauges_hires;
extern unsigned Num_gauges;
extern std::array<bitmap_index, MAX_OBJ_BITMAPS> ObjBitmaps;
extern std::array<uint16_t, MAX_OBJ_BITMAPS> ObjBitmapPtrs;
extern unsigned N_ObjBitmaps;
extern std::array<bitmap_index, N_COCKPIT_BITMAPS> cockpit_bitmap;
extern unsigned Num_cockpits;
// Model shown while a model's object dies, and after (-1 none).
extern std::array<int32_t, MAX_POLYGON_MODELS> Dying_modelnums, Dead_modelnums;
extern int First_multi_bitmap_num;
extern int Marker_model_num;
extern int exit_modelnum, destroyed_exit_modelnum;
// Next free bitmap-archive slot for extra bitmaps.
extern unsigned extra_bitmap_num;
// The slot the next extra bitmap takes (at or after the archive's own
// bitmaps); ends the program when the table is full. The caller counts
// extra_bitmap_num up once the bitmap is read.
unsigned next_extra_bitmap_slot(const char *name);
extern int Robot_replacements_loaded;

// Fill the game tables from the game data; ends the program when the
// game-table file cannot be read. Returns 0.
int gamedata_init();
// Free what gamedata_init loaded.
void gamedata_close();

#if VK_GAME == 2
// The game-2 table files (game2/main/bm_ham.cpp).
// Read the table section of a game-table file from the current position;
// filename names the file in messages.
void bm_read_all(PHYSFS_File *fp, const char *filename = "vornask2.ham");
// Read a mission's extra game-table file; has_signature is set for files
// that start with "MAHX" and a version.
void bm_read_extra_robots(const char *fname, bool has_signature);
// Read the level's robot-replacement file (level name with ".HXM") if it
// exists. Returns 1.
int load_robot_replacements(const d_fname &level_name);
// Load the models of the mine exit; 1 on success, 0 with "Can't load exit
// models!".
int load_exit_models();
#endif // VK_GAME == 2
// Load a 64 x 64 object bitmap into the next extra slot; null when it
// cannot be read.
grs_bitmap *bm_load_extra_objbitmap(const char *name);
// Read an IFF picture into the next extra bitmap slot; the slot number, or
// 0.
int read_extra_bitmap_iff(const char *filename);
void bm_free_extra_objbitmaps();
void bm_free_extra_models();

// Colour sums of a bitmap's pixels: transparent and grey pixels are
// skipped; the sums are not divided by the pixel count.
void compute_average_rgb(grs_bitmap *bm, std::array<fix, 3> &rgb);

} // namespace vks
