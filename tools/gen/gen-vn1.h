/*
 * Game-1 data: the bitmap archive with its sounds (plain, or compressed
 * with IMA ADPCM in the shareware archive) and, in the registered archive,
 * the table block before its directory; the text bitmap table
 * ("BITMAPS.TBL", encoded "BITMAPS.BIN") that names the same tables.
 */
#pragma once

#include "gen-ham.h"
#include "gen-pig.h"
#include "gen-sounds.h"
#include "vkgen.h"

#include <cstddef>
#include <string>
#include <vector>

namespace vkgen {

// Exact archive lengths the program knows: the registered archive with a
// table block, and the shareware archive (tables from the text table,
// compressed sounds).
constexpr std::size_t vn1_registered_pig_size = 4920305;
constexpr std::size_t vn1_shareware_pig_size = 2529454;

// IMA ADPCM of 8-bit unsigned samples: two 4-bit codes a byte, the low one
// first; an odd count is padded with one silent sample.
bytes adpcm_encode(const bytes &samples);

struct vn1_pig
{
	std::vector<pig_bitmap> bitmaps;
	std::vector<sound_sample> sounds;
	// With a table block: a data start word, the block, then the
	// directory; without one the directory starts at byte 0.
	bool with_tables = true;
	bytes tables;
	bool compressed_sounds = false;
	std::size_t pad_to = 0; // zero bytes up to this length
};
bytes vn1_pig_file(const vn1_pig &p);

// The 26-byte texture record of the table block.
struct vn1_tmap_info
{
	std::string filename; // at most 12 characters
	uint8_t flags = 0;
	int32_t lighting = 0, damage = 0, eclip_num = -1;
};
void write_vn1_tmap_info(writer &w, const vn1_tmap_info &t);
// The 486-byte robot record of game 1.
void write_vn1_robot(writer &w, const ham_robot &r);
// The 115-byte weapon record of game 1 (model numbers in one byte).
void write_vn1_weapon(writer &w, const ham_weapon &x);

// The sample: its bitmaps and sounds, the table block and the text table
// that name the same tables, and the model files the text table loads.
std::vector<pig_bitmap> vn1_sample_bitmaps();
// The sample pictures that game 1's tables show as clips 3 to 9: energy,
// shield, the blue, red and gold keys, the concussion missile and the
// hostage (the clip numbers game 2's sample gives them).
std::vector<std::string> vn1_sample_picture_clips();
bytes vn1_sample_tables();
// The lines of the sample's text table; pc_shareware writes the shareware
// form (no alternate sound column).
std::vector<std::string> vn1_sample_tbl_lines(bool pc_shareware);
std::vector<hog_entry> vn1_sample_model_files();

// A level's robot data ("hx1"): the layout of the robot-replacement file
// without its object-bitmap pointer list (t.obj_bitmap_ptrs must be
// empty).
bytes vn1_hx1_file(const hxm_tables &t);
// The sample's robot data for level 2: robot 0 tougher and worth more,
// its model again with a joint, and object bitmap 0 (the robot's skin)
// the exit's red texture.
hxm_tables vn1_sample_hx1_tables();

// The members of the game-1 sample archive that carry the game data, with
// level 2's robot data.
std::vector<hog_entry> vn1_sample_data_files(vn1_form form);

} // namespace vkgen
