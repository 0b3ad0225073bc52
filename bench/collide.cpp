// Area explosions and exploding walls in a generated level of 1000 cube
// segments (a block 10 x 10 x 10) holding 350 objects: an explosion visits
// every object and searches a line of sight to each one within reach.
#include "collide.h"
#include "fireball.h"
#include "frametime.h"
#include "gamesave.h"
#include "gameseg.h"
#include "gen-level.h"
#include "maths.h"
#include "object.h"
#include "segment.h"

#include <benchmark/benchmark.h>

using namespace vks;

namespace
{

// Every free slot but one (for the fireball) a robot at a random point of a
// random segment; object 0 is the local ship, the explosions' parent.
void fill_pool()
{
	static const vkgen::bytes f = vkgen::level_file(vkgen::grid_level(1000), vkgen::game::vk2);
	load_level_bytes("block.rl2", f);
	d_srand(3);
	ConsoleObject = &Objects.data()[0];
	while (num_objects < MAX_OBJECTS - 1)
	{
		const segnum_t s = static_cast<segnum_t>((static_cast<unsigned>(d_rand()) * Segments.get_count()) >> 15);
		vms_vector p;
		pick_random_point_in_seg(p, Segments.data()[s]);
		const imobjptridx_t o = obj_create(OBJ_ROBOT, 0, s, p, nullptr, 2 * F1_0, CT_NONE, MT_PHYSICS, RT_NONE);
		if (o == object_none)
			continue;
		object &r = *static_cast<object *>(o);
		r.mtype.phys_info.mass = F1_0;
		r.shields = 0x7fff0000;
	}
}

// One area explosion of radius 40.0 in the middle of the block, credited to
// the ship so that robots in reach take it; its fireball is removed again.
void BM_badass_explosion_350(benchmark::State &state)
{
	fill_pool();
	FrameTime = F1_0 / 30;
	const segnum_t centre = static_cast<segnum_t>(Segments.get_count() / 2);
	vms_vector p;
	compute_segment_center(p, Segments.data()[centre]);
	for (auto _ : state)
	{
		const imobjptridx_t f = object_create_badass_explosion(nullptr, centre, p, F1_0, 0, 1, 40 * F1_0, F1_0, ConsoleObject);
		if (f != object_none)
			obj_delete(vmobjptridx(f.get_unchecked_index()));
	}
	FrameTime = 0;
}
BENCHMARK(BM_badass_explosion_350)->Unit(benchmark::kMicrosecond);

} // namespace
