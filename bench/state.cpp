// Saved games of the sample's first level and of a generated level of 9000
// cube segments: writing the running level's file and restoring it into
// the loaded level, beside the level load itself for scale.
#include "ai.h"
#include "frametime.h"
#include "game-seams.h"
#include "gamesave.h"
#include "gen-level.h"
#include "object.h"
#include "player.h"
#include "segment.h"
#include "state.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace vks;

namespace
{

const vkgen::bytes &sample_level()
{
	static const vkgen::bytes f = vkgen::level_file(vkgen::sample_level(1, vkgen::game::vk2), vkgen::game::vk2);
	return f;
}

const vkgen::bytes &big_level()
{
	static const vkgen::bytes f = vkgen::level_file(vkgen::grid_level(9000), vkgen::game::vk2);
	return f;
}

// The level loaded with the local ship at its first start.
void start(const vkgen::bytes &level)
{
	load_level_bytes("bench.rl2", level);
	Game_mode = 0;
	Player_num = 0;
	Players[0] = {};
	Players[0].connected = CONNECT_PLAYING;
	Players[0].objnum = 0;
	ConsoleObject = &Objects.data()[0];
	init_ai_objects();
	GameTime64 = 0;
}

void BM_load(benchmark::State &state, const vkgen::bytes &level)
{
	for (auto _ : state)
		benchmark::DoNotOptimize(load_level_bytes("bench.rl2", level));
}

void BM_save(benchmark::State &state, const vkgen::bytes &level)
{
	start(level);
	std::size_t size = 0;
	for (auto _ : state)
	{
		const std::vector<uint8_t> f = state_write_game("bench", {});
		size = f.size();
		benchmark::DoNotOptimize(f.data());
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void BM_restore(benchmark::State &state, const vkgen::bytes &level)
{
	start(level);
	const std::vector<uint8_t> f = state_write_game("bench", {});
	for (auto _ : state)
		benchmark::DoNotOptimize(state_restore_level(f, secret_restore::none));
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.size()));
}

BENCHMARK_CAPTURE(BM_load, sample, sample_level())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_save, sample, sample_level())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_restore, sample, sample_level())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_load, segments_9000, big_level())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_save, segments_9000, big_level())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_restore, segments_9000, big_level())->Unit(benchmark::kMillisecond);

} // namespace
