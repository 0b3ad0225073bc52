// Model files: a model loaded (for a robot, or with no robot) has its
// sub-objects and guns inside their tables and byte code whose sub-object
// offsets lie inside it; the reactor's guns read from a model are inside
// their table.
#include "fuzz.h"

#include "cntrlcen.h"
#include "gen-pof.h"
#include "polyobj.h"
#include "robot.h"

using namespace vks;

std::vector<vkgen::bytes> vkfuzz::seeds()
{
	return {
	    vkfuzz::with_selector(0 | 1 << 2, vkgen::pof_file(vkgen::sample_robot_model())),
	    vkfuzz::with_selector(1 | 1 << 2, vkgen::pof_file(vkgen::sample_ship_model())),
	    vkfuzz::with_selector(2, vkgen::pof_file(vkgen::sample_reactor_model())),
	    vkfuzz::with_selector(1 | 3 << 2, vkgen::pof_file(vkgen::sample_exit_model(false))),
	    vkfuzz::with_selector(1, vkgen::pof_file(vkgen::sample_missile_model())),
	};
}

void vkfuzz::run(std::span<const uint8_t> in)
{
	const auto [sel, rest] = vkfuzz::select(in);
	if (sel % 3 == 2)
	{
		reactor r{};
		read_model_guns(rest, "fuzz.pof", r);
		vkfuzz::check(r.n_guns >= 0 && static_cast<std::size_t>(r.n_guns) <= MAX_CONTROLCEN_GUNS, "reactor guns inside their table");
		return;
	}
	// Through the loader: the file's model in the next free slot, its
	// byte code scanned for the texture count ((sel >> 2) % 4).
	struct models_guard
	{
		~models_guard()
		{
			free_polygon_models();
			init_polygon_models();
			N_robot_joints = 0;
		}
	} guard;
	N_robot_joints = 0;
	robot_info r{};
	const vkfuzz::memory_files files("fuzz.pof", rest);
	const int m = load_polygon_model("fuzz.pof", (sel >> 2) % 4, 0, sel % 3 == 0 ? &r : nullptr);
	const polymodel &pm = Polygon_models[m];
	vkfuzz::check(pm.n_models <= MAX_SUBMODELS, "sub-objects inside their table");
	vkfuzz::check(r.n_guns <= MAX_GUNS, "guns inside their table");
	for (unsigned k = 0; k < pm.n_models; ++k)
		vkfuzz::check(pm.submodel_ptrs[k] >= 0 && pm.submodel_ptrs[k] < pm.model_data_size, "sub-object byte code inside the model");
}
