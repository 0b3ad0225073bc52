// Movie decoding: a generated 640 x 480 movie played from memory through
// the player with a frame clock that never waits, frames and sound thrown
// away. The figure is frames decoded per second.
#include "gen-mve.h"
#include "gen-palette.h"
#include "mveplay.h"
#include "timer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using namespace vks;

namespace
{

// A read position in a movie held elsewhere: the vector is not owned and must outlive the
// playback.
struct memory_input
{
	const std::vector<uint8_t> *file;
	std::size_t at = 0;
};

// Reads all of count or nothing: with 10 bytes left, a request for 16 returns 0 and leaves the
// position alone. As at never passes the size, the subtraction cannot wrap.
unsigned memory_read(void *handle, void *buf, unsigned count)
{
	auto &in = *static_cast<memory_input *>(handle);
	if (in.file->size() - in.at < count)
		return 0;
	std::memcpy(buf, in.file->data() + in.at, count);
	in.at += count;
	return 1;
}

// This clock moves only when delay is called, so a requested wait is over at once.
uint32_t ticks;
uint32_t get_ticks()
{
	return ticks;
}
void delay(uint32_t ms)
{
	ticks += ms;
}
constexpr vkc::timer_ticks_source no_waiting{get_ticks, delay};

void BM_DecodeMovie640x480(benchmark::State &state)
{
	constexpr unsigned frames = 30;
	const auto movie = vkgen::mve_build(vkgen::mve_sample_frames(640, 480, frames), vkgen::sample_palette(), {640, 480});
	vkc::timer_set_ticks_source(&no_waiting);
	MVE_ioCallbacks(memory_read);
	MVE_sfCallbacks(nullptr);
	MVE_palCallbacks(nullptr);
	MVE_sndInit(-1);
	unsigned shown = 0;
	for (auto _ : state)
	{
		// A new input each pass starts again at byte 0.
		memory_input in{&movie.file};
		MVESTREAM_ptr_t m;
		if (MVE_rmPrepMovie(m, &in, -1, -1, 0))
		{
			state.SkipWithError("the movie did not open");
			break;
		}
		while (!MVE_rmStepMovie(*m))
			++shown;
		benchmark::DoNotOptimize(g_vBackBuf1);
		MVE_rmEndMovie(std::move(m));
	}
	// Reached after a failed open too, since that path breaks rather than returns, so later
	// benchmarks do not inherit this clock.
	vkc::timer_set_ticks_source(nullptr);
	// shown adds up over every pass, matching the total time the rate is divided by.
	state.counters["frames/s"] = benchmark::Counter(shown, benchmark::Counter::kIsRate);
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * movie.file.size()));
}
BENCHMARK(BM_DecodeMovie640x480)->Unit(benchmark::kMillisecond);

} // namespace
