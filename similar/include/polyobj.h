/*
 * Polygon models: the model records of the game tables and their byte code.
 */
#pragma once

#include "vkconfig.h"
#include "maths.h"
#include "u_mem.h"
#include "vecmat.h"

#include <physfs.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace vks {

struct robot_info;

constexpr std::size_t MAX_POLYGON_MODELS = 200;
constexpr std::size_t MAX_SUBMODELS = 10;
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

// Drop the model's old byte code and read the 734-byte header; a short
// read throws PHYSFSX_short_read.
void polymodel_read(polymodel *pm, PHYSFS_File *fp);
// Read model_data_size bytes of byte code; a short read throws
// PHYSFSX_short_read.
void polygon_model_data_read(polymodel *pm, PHYSFS_File *fp);
// Read a model file into the next free model slot; the model number, or
// -1 when it could not be read.
int load_polygon_model(const char *filename, int n_textures, int first_texture, robot_info *r);

void free_model(polymodel *pm);
// Free the byte code of models 0 to N_polygon_models - 1.
void free_polygon_models();
// Empty the model table.
void init_polygon_models();

} // namespace vks
