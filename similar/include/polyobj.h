/*
 * Polygon models: the model records of the game tables and their byte code.
 */
#pragma once

#include "vkconfig.h"
#include "3d.h"
#include "interp.h"
#include "maths.h"
#include "ntstring.h"
#include "serial.h"
#include "bitmap_index.h"
#include "u_mem.h"
#include "vecmat.h"

#include <physfs.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vks
{

struct robot_info;
struct reactor;

constexpr std::size_t MAX_POLYGON_MODELS = 200;
// Textures one model may draw with.
constexpr std::size_t MAX_POLYOBJ_TEXTURES = 100;
// Largest model file read; the files in use are far below it.
constexpr std::size_t MAX_POLYGON_MODEL_FILE_SIZE = 1 << 20;
// Bytes of one model header in the game tables.
constexpr std::size_t POLYMODEL_RECORD_SIZE = 734;
// Upper bound of one model's byte code.
constexpr int32_t MAX_POLYGON_MODEL_DATA_SIZE = 1 << 20;

struct polymodel
{
	uint32_t n_models; // sub-objects, at most MAX_SUBMODELS
	int32_t model_data_size;
	RAIIdmem<uint8_t[]> model_data;
	std::array<int32_t, MAX_SUBMODELS> submodel_ptrs; // offset of each sub-object's byte code
	std::array<vms_vector, MAX_SUBMODELS> submodel_offsets, submodel_norms, submodel_pnts;
	std::array<fix, MAX_SUBMODELS> submodel_rads;
	std::array<uint8_t, MAX_SUBMODELS> submodel_parents; // 0xff none
	std::array<vms_vector, MAX_SUBMODELS> submodel_mins, submodel_maxs;
	vms_vector mins, maxs;
	fix rad;
	uint8_t n_textures;
	uint16_t first_texture; // first slot in ObjBitmapPtrs
	uint8_t simpler_model;  // 1 + a simpler model's number, 0 none
};

extern std::array<polymodel, MAX_POLYGON_MODELS> Polygon_models;
extern unsigned N_polygon_models;
// File name of each model loaded from a model file.
extern std::array<d_fname, MAX_POLYGON_MODELS> Pof_names;

// Textures a model is drawn with in place of its own (the ship colours of
// network players); empty for none. Texture i of the model is entry i.
using alternate_textures = std::span<const bitmap_index>;

// Drop the model's old byte code and read the 734-byte header; a short
// read throws PHYSFSX_short_read.
void polymodel_read(polymodel *pm, PHYSFS_File *fp);
// Read model_data_size bytes of byte code, align it
// (align_polygon_model_data) and scan it (g3_init_polygon_model); a short
// read throws PHYSFSX_short_read, and bad byte code ends the program through
// Error naming filename, the file the model came from.
void polygon_model_data_read(polymodel *pm, PHYSFS_File *fp, const char *filename);
// Move every program that a branch offset reaches to a 4-byte boundary,
// padding before it; model_data_size grows by the padding and
// submodel_ptrs follow their programs. Bad byte code throws
// std::runtime_error("invalid polygon model").
void align_polygon_model_data(polymodel *pm);

// Read a model file into the next free model slot and return its number;
// a missing or bad file, or a texture count that differs from the one the
// byte code uses, ends the program through Error.
int load_polygon_model(const char *filename, int n_textures, int first_texture, robot_info *r);
// Parse a model file into pm: the sub-objects, the byte code (aligned) and,
// with a robot type, its guns and animation joints. Faults end the program
// through Error naming the file.
void read_model_file(polymodel *pm, const char *filename, robot_info *r);
// The same on the bytes of a model file.
void read_model_file(polymodel *pm, std::span<const uint8_t> file, const char *filename, robot_info *r);
// Read only the gun points of a model file into a reactor.
void read_model_guns(const char *filename, reactor &r);
void read_model_guns(std::span<const uint8_t> file, const char *filename, reactor &r);

// Draw a model at pos in the current 3D frame. flags 0 draws the whole
// model at its detail level; otherwise bit k draws sub-object k alone,
// centred on its bounds. glow may be null.
void draw_polygon_model(const vms_vector &pos, const vms_matrix *orient, submodel_angles anim_angles, int model_num, int flags, g3s_lrgb light, const glow_values_t *glow, alternate_textures alt);
// Draw a model alone on the current canvas, cleared to black first.
void draw_model_picture(unsigned mn, const vms_angvec *orient);

void free_model(polymodel *pm);
// Free the byte code of models 0 to N_polygon_models - 1.
void free_polygon_models();
// Empty the model table.
void init_polygon_models();

// polymodel_read and polygon_model_data_read from a cursor: running off
// its end throws serial::end_of_data; bad byte code ends the program
// through Error naming filename.
void polymodel_read(polymodel *pm, serial::byte_reader &f);
void polygon_model_data_read(polymodel *pm, serial::byte_reader &f, const char *filename);
// The model's byte code from bytes (model_data_size of them), aligned and
// scanned; false, leaving the model without byte code, when it is bad.
bool polygon_model_data_parse(polymodel *pm, std::span<const uint8_t> bytes);

} // namespace vks
