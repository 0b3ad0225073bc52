// A generated level of 1000 cube segments (a block 10 x 10 x 10) holding
// 350 objects: frames of object_move_all with every slot moving by
// physics, whole game frames (the frame's steps around the movement), the
// frames of the death sequence, and vector-intersection searches across
// the block.
#include "frametime.h"
#include "game.h"
#include "fvi.h"
#include "gamesave.h"
#include "gameseg.h"
#include "gen-level.h"
#include "maths.h"
#include "object.h"
#include "segment.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace vks;

namespace
{

void load_block()
{
	static const vkgen::bytes f = vkgen::level_file(vkgen::grid_level(1000), vkgen::game::vk2);
	load_level_bytes("block.rl2", f);
}

vms_vector random_velocity(fix speed)
{
	return {fixmul(d_rand() - 0x4000, speed) * 2, fixmul(d_rand() - 0x4000, speed) * 2, fixmul(d_rand() - 0x4000, speed) * 2};
}

// Fill the pool: every free slot a robot at a random point of a random
// segment, flying in a random direction without drag and bouncing off the
// walls, so that every frame moves all of them.
void fill_pool()
{
	load_block();
	d_srand(3);
	for (unsigned i = 0; i < Objects.get_count(); ++i)
		if (Objects.data()[i].type != OBJ_NONE)
			Objects.data()[i].movement_type = MT_NONE;
	while (num_objects < MAX_OBJECTS)
	{
		const segnum_t s = static_cast<segnum_t>((static_cast<unsigned>(d_rand()) * Segments.get_count()) >> 15);
		vms_vector p;
		pick_random_point_in_seg(p, Segments.data()[s]);
		const imobjptridx_t o = obj_create(OBJ_ROBOT, 0, s, p, nullptr, 2 * F1_0, CT_NONE, MT_PHYSICS, RT_NONE);
		if (o == object_none)
			continue;
		physics_info &pi = static_cast<object *>(o)->mtype.phys_info;
		pi.mass = F1_0;
		pi.flags = PF_BOUNCE;
		pi.velocity = random_velocity(40 * F1_0);
	}
}

void BM_object_move_all_350(benchmark::State &state)
{
	fill_pool();
	FrameTime = F1_0 / 30;
	for (auto _ : state)
		object_move_all();
	FrameTime = 0;
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * MAX_OBJECTS));
}
BENCHMARK(BM_object_move_all_350)->Unit(benchmark::kMicrosecond);

// The whole game frame with the full pool: the timed effects, the dead
// player's frame, the stations and the movement of all objects.
void BM_GameProcessFrame_350(benchmark::State &state)
{
	fill_pool();
	Game_mode = 0;
	FrameTime = F1_0 / 30;
	for (auto _ : state)
		GameProcessFrame();
	FrameTime = 0;
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_GameProcessFrame_350)->Unit(benchmark::kMicrosecond);

// Frames of the death sequence in the block: the camera backs away from
// the ship through intersection searches. Each run of 120 frames (four
// seconds at 30 a second) starts from a fresh death.
void BM_dead_player_frame(benchmark::State &state)
{
	load_block();
	d_srand(5);
	object &ship = *ConsoleObject;
	ship.size = 2 * F1_0;
	FrameTime = F1_0 / 30;
	for (auto _ : state)
	{
		state.PauseTiming();
		dead_player_end();
		ship.type = OBJ_PLAYER;
		ship.control_type = CT_FLYING;
		ship.flags |= OF_SHOULD_BE_DEAD;
		object_move_all();
		state.ResumeTiming();
		for (int i = 0; i < 120; ++i)
			dead_player_frame();
	}
	FrameTime = 0;
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 120));
}
BENCHMARK(BM_dead_player_frame)->Unit(benchmark::kMicrosecond);

// Searches from random points in random directions, 60.0 long, objects
// tested.
void BM_find_vector_intersection(benchmark::State &state)
{
	fill_pool();
	struct ray
	{
		vms_vector p0, p1;
		segnum_t seg;
	};
	std::vector<ray> rays;
	d_srand(5);
	for (unsigned i = 0; i < 1024; ++i)
	{
		const segnum_t s = static_cast<segnum_t>((static_cast<unsigned>(d_rand()) * Segments.get_count()) >> 15);
		ray r{};
		pick_random_point_in_seg(r.p0, Segments.data()[s]);
		vms_vector d = random_velocity(F1_0);
		vm_vec_normalize_quick(d);
		vm_vec_scale_add(r.p1, r.p0, d, 60 * F1_0);
		r.seg = s;
		rays.push_back(r);
	}
	unsigned i = 0;
	for (auto _ : state)
	{
		const ray &r = rays[i++ % rays.size()];
		fvi_info hit;
		const fvi_query q{&r.p0, &r.p1, r.seg, object_none, F1_0, {}, FVI_CHECK_OBJECTS | FVI_GET_SEGLIST};
		benchmark::DoNotOptimize(find_vector_intersection(q, hit));
	}
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_find_vector_intersection);

} // namespace
