// A generated level of 9000 cube segments (a block 30 x 30 x 10): reading
// it from memory, the mine checksum a level load computes, and find_point_seg over many points with and without a
// nearby hint.
#include "gamesave.h"
#include "gameseg.h"
#include "gameseq.h"
#include "gen-level.h"
#include "maths.h"
#include "segment.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace vks;

namespace
{

const vkgen::bytes &big_level()
{
	static const vkgen::bytes f = vkgen::level_file(vkgen::grid_level(9000), vkgen::game::vk2);
	return f;
}

void load_big_level()
{
	static bool loaded = false;
	if (!loaded && load_level_bytes("grid.rl2", big_level()) == LEVEL_LOADED)
		loaded = true;
}

// Points spread through the block, each with the segment it lies in.
struct probe
{
	vms_vector p;
	segnum_t seg;
};

const std::vector<probe> &probes()
{
	static const std::vector<probe> v = [] {
		std::vector<probe> out;
		d_srand(1);
		for (unsigned i = 0; i < 4096; ++i)
		{
			const segnum_t s = static_cast<segnum_t>((static_cast<unsigned>(d_rand()) * 9000u) >> 15);
			vms_vector p;
			pick_random_point_in_seg(p, Segments.data()[s]);
			out.push_back({p, s});
		}
		return out;
	}();
	return v;
}

void BM_load_level_9000(benchmark::State &state)
{
	for (auto _ : state)
		benchmark::DoNotOptimize(load_level_bytes("grid.rl2", big_level()));
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * big_level().size()));
}
BENCHMARK(BM_load_level_9000)->Unit(benchmark::kMillisecond);

// The checksum of the whole mine, once per level load.
void BM_mine_checksum_9000(benchmark::State &state)
{
	load_big_level();
	for (auto _ : state)
		benchmark::DoNotOptimize(netmisc_calc_checksum());
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * Segments.get_count()));
}
BENCHMARK(BM_mine_checksum_9000)->Unit(benchmark::kMillisecond);

// The hint is the segment beside the answer, as for a moving object.
void BM_find_point_seg_near_hint(benchmark::State &state)
{
	load_big_level();
	const auto &pr = probes();
	std::size_t i = 0;
	for (auto _ : state)
	{
		const probe &x = pr[i++ % pr.size()];
		const segment &seg = Segments.data()[x.seg];
		const segnum_t hint = IS_CHILD(seg.children[WLEFT]) ? seg.children[WLEFT] : x.seg;
		benchmark::DoNotOptimize(find_point_seg(x.p, hint));
	}
}
BENCHMARK(BM_find_point_seg_near_hint);

// Hints far from the answer: the walk crosses the block.
void BM_find_point_seg_far_hint(benchmark::State &state)
{
	load_big_level();
	const auto &pr = probes();
	std::size_t i = 0;
	for (auto _ : state)
	{
		const probe &x = pr[i++ % pr.size()];
		benchmark::DoNotOptimize(find_point_seg(x.p, static_cast<segnum_t>(8999 - x.seg)));
	}
}
BENCHMARK(BM_find_point_seg_far_hint);

// No hint: the scan over every segment.
void BM_find_point_seg_scan(benchmark::State &state)
{
	load_big_level();
	const auto &pr = probes();
	std::size_t i = 0;
	for (auto _ : state)
		benchmark::DoNotOptimize(find_point_seg(pr[i++ % pr.size()].p, segment_none));
}
BENCHMARK(BM_find_point_seg_scan);

} // namespace
