// Robot AI in a generated level of 1000 cube segments: frames of do_ai_frame
// for 200 robots spread through the block with the player among them and
// the frame's noise step, path searches across the block, and a boss's
// segment lists.
#include "ai.h"
#include "frametime.h"
#include "gamesave.h"
#include "gameseg.h"
#include "gametime.h"
#include "gen-level.h"
#include "maths.h"
#include "object.h"
#include "robot-fixture.h"
#include "robot.h"
#include "segment.h"

#include <benchmark/benchmark.h>

using namespace vks;

namespace
{

constexpr unsigned N_ROBOTS = 200;

void load_block()
{
	robot_fixture::load_block(1000);
}

void fill_robots()
{
	load_block();
	robot_fixture::plain_type(Robot_info[0]);
	d_srand(3);
	init_robots_for_level();
	for (unsigned n = 0; n < N_ROBOTS; ++n)
	{
		const segnum_t s = static_cast<segnum_t>((static_cast<unsigned>(d_rand()) * Segments.get_count()) >> 15);
		object &r = robot_fixture::make_robot(0, s, robot_fixture::centre_of(s), n % 3 ? ai_behavior::AIB_NORMAL : ai_behavior::AIB_STATION);
		r.mtype.phys_info.mass = 4 * F1_0;
	}
	init_ai_objects();
	// Every robot hears the player: all of them run their whole frame.
	for (object &r : Objects)
		if (r.type == OBJ_ROBOT)
		{
			r.ctype.ai_info.ail.player_awareness_type = player_awareness_type_t::PA_WEAPON_ROBOT_COLLISION;
			r.ctype.ai_info.ail.player_awareness_time = 1000 * F1_0;
		}
}

void BM_do_ai_frame_200_robots(benchmark::State &state)
{
	fill_robots();
	FrameTime = F1_0 / 30;
	GameTime64 = 100 * F1_0;
	for (auto _ : state)
	{
		init_ai_frame();
		for (unsigned i = 0; i < Objects.get_count(); ++i)
			if (Objects.data()[i].type == OBJ_ROBOT && Objects.data()[i].control_type == CT_AI)
				do_ai_frame(vmobjptridx(static_cast<objnum_t>(i)));
		do_ai_frame_all();
		// Weapons fired this frame are not part of the next one.
		for (unsigned i = 0; i < Objects.get_count(); ++i)
			if (Objects.data()[i].type == OBJ_WEAPON)
				obj_delete(vmobjptridx(static_cast<objnum_t>(i)));
		GameTime64 += FrameTime;
		++d_tick_count;
	}
	FrameTime = 0;
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * N_ROBOTS));
}
BENCHMARK(BM_do_ai_frame_200_robots)->Unit(benchmark::kMicrosecond);

// Safe paths of up to 30 segments between random segments of the block.
void BM_create_path_points(benchmark::State &state)
{
	load_block();
	d_srand(5);
	int16_t n = 0;
	for (auto _ : state)
	{
		const segnum_t a = static_cast<segnum_t>((static_cast<unsigned>(d_rand()) * Segments.get_count()) >> 15);
		const segnum_t b = static_cast<segnum_t>((static_cast<unsigned>(d_rand()) * Segments.get_count()) >> 15);
		benchmark::DoNotOptimize(create_path_points(nullptr, a, b, Point_segs.data(), MAX_POINT_SEGS, n, -1, 1, 1, segment_none));
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_create_path_points)->Unit(benchmark::kMicrosecond);

// The boss's two segment lists at level start: breadth first from the
// boss through the block, the teleport list fitting the boss into each
// segment it reaches (100 segments each).
void BM_init_boss_segments(benchmark::State &state)
{
	load_block();
	robot_fixture::plain_type(Robot_info[0]);
	Robot_info[0].boss_flag = 1;
	robot_fixture::make_robot(0, 500, robot_fixture::centre_of(500)).size = 5 * F1_0;
	for (auto _ : state)
	{
		init_boss_segments(Boss_gate_segs, 0, 0);
		init_boss_segments(Boss_teleport_segs, 1, 0);
		benchmark::DoNotOptimize(Boss_teleport_segs.size());
	}
	Robot_info[0].boss_flag = 0;
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_init_boss_segments)->Unit(benchmark::kMicrosecond);

} // namespace
