// A generated level of 1000 cube segments (a block 10 x 10 x 10) with 350
// objects that cast light: a frame's recomputation of the dynamic light
// over a render list of 500 segments, the light of every object, and the
// drawing of 100 robots of the sample robot model through render_object
// and the model interpreter with a drawer that draws nothing (the cost
// of the object code, not of the GL), each a box of six textured sides
// and six flat ones.
#include "3d.h"
#include "frametime.h"
#include "gamesave.h"
#include "gameseg.h"
#include "gen-level.h"
#include "gen-pof.h"
#include "interp.h"
#include "lighting.h"
#include "maths.h"
#include "object.h"
#include "polyobj.h"
#include "robot.h"
#include "segment.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <vector>

using namespace vks;

namespace
{

// The block with every free slot taken by a robot that casts light or a
// light object, at random points of random segments.
void fill_block()
{
	static const vkgen::bytes f = vkgen::level_file(vkgen::grid_level(1000), vkgen::game::vk2);
	load_level_bytes("block.rl2", f);
	Robot_info[0] = {};
	Robot_info[0].lightcast = 2;
	d_srand(7);
	while (num_objects < MAX_OBJECTS)
	{
		const segnum_t s = static_cast<segnum_t>((static_cast<unsigned>(d_rand()) * Segments.get_count()) >> 15);
		vms_vector p;
		pick_random_point_in_seg(p, Segments.data()[s]);
		const bool robot = num_objects % 2;
		const imobjptridx_t o = obj_create(robot ? OBJ_ROBOT : OBJ_LIGHT, 0, s, p, nullptr, 2 * F1_0, CT_NONE, MT_NONE, RT_NONE);
		if (o == object_none)
			continue;
		if (!robot)
			static_cast<object *>(o)->ctype.light_info.intensity = F1_0 / 2 + d_rand() * 4;
	}
}

std::vector<segnum_t> render_list(unsigned n)
{
	std::vector<segnum_t> list;
	for (unsigned i = 0; i < n && i < Segments.get_count(); ++i)
		list.push_back(static_cast<segnum_t>(i));
	return list;
}

void BM_set_dynamic_light_500_segments_350_lights(benchmark::State &state)
{
	fill_block();
	const auto list = render_list(500);
	for (auto _ : state)
	{
		// Every frame due for a recomputation.
		FrameTime = 1092;
		set_dynamic_light(list);
		benchmark::DoNotOptimize(Dynamic_light[0]);
	}
	FrameTime = 0;
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_set_dynamic_light_500_segments_350_lights)->Unit(benchmark::kMicrosecond);

void BM_compute_object_light_350(benchmark::State &state)
{
	fill_block();
	FrameTime = F1_0 / 30;
	for (auto _ : state)
		for (unsigned i = 0; i < Objects.get_count(); ++i)
			benchmark::DoNotOptimize(compute_object_light(Objects.data()[i]));
	FrameTime = 0;
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * Objects.get_count()));
}
BENCHMARK(BM_compute_object_light_350)->Unit(benchmark::kMicrosecond);

void no_poly(unsigned, const g3s_point *const *, uint8_t)
{
}
void no_tmap(unsigned, const g3s_point *const *, const g3s_uvl *, const g3s_lrgb *, grs_bitmap &)
{
}
bool no_rod(grs_bitmap &, const g3s_point &, fix, const g3s_point &, fix, g3s_lrgb)
{
	return true;
}

void BM_render_object_100_robots(benchmark::State &state)
{
	fill_block();
	using vkgen::vec3;
	constexpr fix h = 2 * F1_0;
	const std::vector<vec3> corners{{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h}, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}};
	const std::array<std::array<uint16_t, 4>, 6> sides{{{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}}};
	const std::array<vec3, 6> norms{{{0, 0, -F1_0}, {0, 0, F1_0}, {0, -F1_0, 0}, {0, F1_0, 0}, {-F1_0, 0, 0}, {F1_0, 0, 0}}};
	vkgen::bytes code = vkgen::op_defpoints(corners);
	for (unsigned k = 0; k < 6; ++k)
	{
		const vec3 p{norms[k].x * 2, norms[k].y * 2, norms[k].z * 2};
		const std::vector<uint16_t> slots(sides[k].begin(), sides[k].end());
		code = vkgen::concat({code, vkgen::op_tmappoly(p, norms[k], 0, slots, {{0, 0, F1_0}, {F1_0, 0, F1_0}, {F1_0, F1_0, F1_0}, {0, F1_0, F1_0}}), vkgen::op_flatpoly(p, norms[k], 0x7c00, slots)});
	}
	code = vkgen::concat({code, vkgen::op_eof()});
	polymodel &pm = Polygon_models[0];
	pm = {};
	pm.n_models = 1;
	pm.rad = 4 * F1_0;
	pm.n_textures = 1;
	pm.model_data_size = static_cast<int32_t>(code.size());
	MALLOC(pm.model_data, code.size());
	std::copy(code.begin(), code.end(), pm.model_data.get());
	N_polygon_models = 1;
	g3_model_drawer = {no_poly, no_tmap, no_rod};
	Window_scale = {F1_0, F1_0, F1_0};
	const vms_matrix identity{{F1_0, 0, 0}, {0, F1_0, 0}, {0, 0, F1_0}};
	g3_set_view_matrix({0, 0, 0}, identity, F1_0);
	// 100 robots ahead of the viewer, each turned its own way.
	std::vector<object *> robots;
	for (unsigned i = 0; i < Objects.get_count() && robots.size() < 100; ++i)
	{
		object &o = Objects.data()[i];
		if (o.type != OBJ_ROBOT)
			continue;
		o.render_type = RT_POLYOBJ;
		o.rtype.pobj_info = {};
		o.rtype.pobj_info.tmap_override = -1;
		o.pos = {static_cast<fix>((robots.size() % 10) * 8 * F1_0) - 36 * F1_0, static_cast<fix>((robots.size() / 10) * 8 * F1_0) - 36 * F1_0, 80 * F1_0};
		o.orient = vm_angles_2_matrix({static_cast<fixang>(robots.size() * 0x500), 0, static_cast<fixang>(robots.size() * 0x300)});
		robots.push_back(&o);
	}
	FrameTime = F1_0 / 30;
	for (auto _ : state)
		for (object *o : robots)
			render_object(*o);
	FrameTime = 0;
	g3_model_drawer = g3_model_drawer_default;
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * robots.size()));
}
BENCHMARK(BM_render_object_100_robots)->Unit(benchmark::kMicrosecond);

} // namespace
