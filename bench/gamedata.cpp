// Loading the game data of the generated sample (the game-table file and
// the sounds), and paging in every bitmap of its bitmap archive.
//
// The sample is written by the vkgen command built beside this program.
#include "bm.h"
#include "piggy.h"

#include <benchmark/benchmark.h>

#include <physfs.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// The sample data directory, written once; empty if it could not be made.
const std::string &sample_dir()
{
	static const std::string dir = [] {
		char self[PATH_MAX] = {};
		if (readlink("/proc/self/exe", self, sizeof(self) - 1) <= 0)
			return std::string();
		const auto build = std::filesystem::path(self).parent_path().parent_path();
		const auto out = std::filesystem::temp_directory_path() / ("vk-bench-gamedata-" + std::to_string(getpid()));
		const std::string cmd = (build / "vkgen").string() + " sample " + out.string() + " 2";
		if (std::system(cmd.c_str()) != 0)
			return std::string();
		return out.string();
	}();
	return dir;
}

bool mount_sample(benchmark::State &state)
{
	if (sample_dir().empty())
	{
		state.SkipWithError("cannot write the sample data");
		return false;
	}
	if (!PHYSFS_isInit())
		PHYSFS_init("bench");
	PHYSFS_mount((sample_dir() + "/vornask2.hog").c_str(), nullptr, 1);
	return true;
}

void BM_GamedataInit(benchmark::State &state)
{
	if (!mount_sample(state))
		return;
	for (auto _ : state)
	{
		vks::gamedata_init();
		benchmark::DoNotOptimize(vks::NumTextures);
		vks::gamedata_close();
	}
}
BENCHMARK(BM_GamedataInit);

void BM_PageInEveryBitmap(benchmark::State &state)
{
	if (!mount_sample(state))
		return;
	vks::gamedata_init();
	for (auto _ : state)
	{
		state.PauseTiming();
		vks::piggy_init_pigfile("groupa.pig");
		state.ResumeTiming();
		for (unsigned i = 1; i < vks::Num_bitmap_files; ++i)
			vks::piggy_bitmap_page_in({static_cast<uint16_t>(i)});
		benchmark::DoNotOptimize(vks::Piggy_bitmap_cache_next);
	}
	vks::gamedata_close();
}
BENCHMARK(BM_PageInEveryBitmap);

} // namespace
