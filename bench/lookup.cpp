// Case-insensitive file lookups in an archive of 130 and of 10,000 members,
// mounted with the directory that holds it as the program mounts its data
// folder: a name that is not there, a name in other letter case, and, for
// comparison, one listing of the whole search path (what each missing-name
// lookup used to cost).
#include "physfsx.h"
#include "vkgen.h"

#include <benchmark/benchmark.h>

#include <physfs.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// A directory holding one archive of the given number of members, mounted
// together with it for the life of the object.
class mounted_archive
{
      public:
	explicit mounted_archive(int members)
	{
		m_dir = std::filesystem::temp_directory_path() / ("vk-bench-lookup-" + std::to_string(getpid()) + "-" + std::to_string(members));
		std::vector<vkgen::hog_entry> entries;
		for (int i = 0; i < members; ++i)
		{
			char name[16];
			std::snprintf(name, sizeof(name), "F%05d.DAT", i);
			entries.push_back({name, vkgen::bytes{1, 2, 3}});
		}
		const std::string hog = (m_dir / "data.hog").string();
		vkgen::write_file(hog, vkgen::hog_build(entries));
		PHYSFS_init("bench");
		m_ok = PHYSFS_mount(m_dir.c_str(), nullptr, 1) && PHYSFS_mount(hog.c_str(), nullptr, 1);
	}
	~mounted_archive()
	{
		PHYSFS_deinit();
		std::filesystem::remove_all(m_dir);
	}
	bool ok() const { return m_ok; }

      private:
	std::filesystem::path m_dir;
	bool m_ok = false;
};

// Time step() with an archive of state.range(0) members mounted.
template <typename F>
void with_archive(benchmark::State &state, F step)
{
	const mounted_archive archive(static_cast<int>(state.range(0)));
	if (!archive.ok())
	{
		state.SkipWithError("cannot mount the archive");
		return;
	}
	for (auto _ : state)
		step();
}

void BM_LookupMissingName(benchmark::State &state)
{
	with_archive(state, []
	             { benchmark::DoNotOptimize(PHYSFSX_exists_ignorecase("nosuchfile.dat")); });
}
BENCHMARK(BM_LookupMissingName)->Arg(130)->Arg(10000);

void BM_LookupOtherCase(benchmark::State &state)
{
	with_archive(state, []
	             { benchmark::DoNotOptimize(PHYSFSX_exists_ignorecase("f00042.dat")); });
}
BENCHMARK(BM_LookupOtherCase)->Arg(130)->Arg(10000);

void BM_ListSearchPath(benchmark::State &state)
{
	with_archive(state, []
	             {
		const PHYSFSX_uncounted_list list(PHYSFS_enumerateFiles(""));
		benchmark::DoNotOptimize(list.get()); });
}
BENCHMARK(BM_ListSearchPath)->Arg(130)->Arg(10000);

} // namespace
