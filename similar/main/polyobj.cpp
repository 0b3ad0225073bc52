/*
 * Polygon models.
 */
#include "polyobj.h"

#include "console.h"
#include "physfs-serial.h"
#include "vecmat-serial.h"

#include <cstring>

namespace vks {

std::array<polymodel, MAX_POLYGON_MODELS> Polygon_models;
unsigned N_polygon_models;

namespace {

// The 734-byte header of the game tables.
struct polymodel_rw
{
	polymodel &pm;
};
[[maybe_unused]] auto udt_to_message(polymodel_rw &r)
{
	polymodel &p = r.pm;
	return serial::make_message(p.n_models, p.model_data_size, serial::pad<4>(), p.submodel_ptrs, p.submodel_offsets, p.submodel_norms, p.submodel_pnts, p.submodel_rads, p.submodel_parents, p.submodel_mins, p.submodel_maxs, p.mins, p.maxs, p.rad, p.n_textures, p.first_texture, p.simpler_model);
}
static_assert(serial::message_type<polymodel_rw>::maximum_size == POLYMODEL_RECORD_SIZE);

} // namespace

void polymodel_read(polymodel *pm, PHYSFS_File *fp)
{
	pm->model_data.reset();
	polymodel_rw r{*pm};
	PHYSFSX_serialize_read(fp, r);
}

void polygon_model_data_read(polymodel *pm, PHYSFS_File *fp)
{
	// The callers check model_data_size against the file before reading.
	const auto size = static_cast<std::size_t>(pm->model_data_size > 0 ? pm->model_data_size : 0);
	MALLOC(pm->model_data, size);
	if (size && PHYSFS_readBytes(fp, pm->model_data.get(), size) != static_cast<PHYSFS_sint64>(size))
	{
		pm->model_data.reset();
		throw PHYSFSX_short_read(fp);
	}
}

int load_polygon_model(const char *filename, int n_textures, int first_texture, robot_info *r)
{
	(void)n_textures;
	(void)first_texture;
	(void)r;
	// Model files are not read yet: callers treat the model as missing.
	con_printf(CON_VERBOSE, "Model file %s is not read yet.", filename);
	return -1;
}

void free_model(polymodel *pm)
{
	pm->model_data.reset();
}

void free_polygon_models()
{
	for (unsigned i = 0; i < N_polygon_models && i < Polygon_models.size(); ++i)
		free_model(&Polygon_models[i]);
}

void init_polygon_models()
{
	N_polygon_models = 0;
}

} // namespace vks
