// Each loader against the time to read the same bytes from the same
// archive: the game tables, a bitmap archive's directory, paging in every
// bitmap of an archive, and the sound samples. The inputs are written by
// the generator, as large as the tables allow (or a few megabytes), so
// that reading their bytes takes measurable time. Compare BM_X with
// BM_X_Bytes.
#include "args.h"
#include "bm.h"
#include "gen-ham.h"
#include "gen-pig.h"
#include "gen-sounds.h"
#include "piggy.h"
#include "polyobj.h"
#include "robot.h"

#include <benchmark/benchmark.h>

#include <physfs.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// A letter and a number: an entry name.
std::string numbered(char letter, unsigned i)
{
	std::string s(1, letter);
	s += std::to_string(i);
	return s;
}

// The tables of the sample, with every table as full as it can be.
vkgen::ham_tables big_tables()
{
	vkgen::ham_tables t = vkgen::sample_ham_tables();
	const auto textures = t.textures;
	t.textures.clear();
	for (std::size_t i = 0; i < vks::MAX_TEXTURES; ++i)
		t.textures.push_back(textures[i % textures.size()]);
	t.tmap_info.resize(t.textures.size());
	t.robots.resize(vks::MAX_ROBOT_TYPES);
	t.joints.resize(vks::MAX_ROBOT_JOINTS);
	t.obj_bitmaps.resize(vks::MAX_OBJ_BITMAPS, 1);
	t.obj_bitmap_ptrs.resize(vks::MAX_OBJ_BITMAPS, 0);
	return t;
}

// An archive of n bitmaps of w x h, every fourth RLE-compressed: texture-
// like pixels, bands of a few shades with runs of one colour.
vkgen::bytes archive(unsigned n, unsigned w, unsigned h)
{
	std::vector<vkgen::pig_bitmap> bitmaps;
	for (unsigned i = 0; i < n; ++i)
	{
		auto b = vkgen::pig_solid(numbered('b', i), w, h, 0, 0);
		for (unsigned y = 0; y < h; ++y)
			for (unsigned x = 0; x < w; ++x)
				b.pixels[y * w + x] = static_cast<uint8_t>((i * 16 + (x / 4 + y) % 16 + (x * y) % 3) % 254);
		b.rle = i % 4 == 3;
		bitmaps.push_back(std::move(b));
	}
	return vkgen::pig_file(bitmaps);
}

std::vector<vkgen::sound_sample> big_sounds()
{
	std::vector<vkgen::sound_sample> s;
	for (unsigned i = 0; i < 200; ++i)
		s.push_back({numbered('s', i), vkgen::sound_tone(16384, 10 + i % 50)});
	return s;
}

void put(const fs::path &dir, const char *name, const vkgen::bytes &b)
{
	std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
}

// The inputs' directory, removed when the program ends.
struct input_dir
{
	const fs::path path = fs::temp_directory_path() / ("vk-bench-loaders-" + std::to_string(getpid()));
	~input_dir()
	{
		std::error_code ec;
		fs::remove_all(path, ec);
	}
};

// The inputs, written once and mounted; false if they could not be.
bool mount_inputs(benchmark::State &state)
{
	static const input_dir inputs;
	static const bool ok = []
	{
		const fs::path &dir = inputs.path;
		fs::create_directories(dir);
		put(dir, "tables.ham", vkgen::ham_file(big_tables()));
		put(dir, "directory.pig", archive(static_cast<unsigned>(vks::MAX_BITMAP_FILES - 1), 2, 2));
		put(dir, "pixels.pig", archive(500, 64, 64));
		put(dir, "vornask2.ham", vkgen::sample_ham_file());
		put(dir, "vornask2.s22", vkgen::sound_file(big_sounds()));
		put(dir, "vornask2.s11", vkgen::sound_file(big_sounds()));
		if (!PHYSFS_isInit())
			PHYSFS_init("bench");
		return PHYSFS_mount(dir.c_str(), nullptr, 1) != 0;
	}();
	if (!ok)
		state.SkipWithError("cannot write the inputs");
	return ok;
}

// Open a file and read all of it, the way a loader reaches its bytes.
std::size_t read_bytes(const char *name)
{
	auto fp = PHYSFSX_openReadBuffered(name);
	std::vector<uint8_t> b(static_cast<std::size_t>(PHYSFS_fileLength(fp)));
	const auto n = PHYSFS_readBytes(fp, b.data(), b.size());
	benchmark::DoNotOptimize(b.data());
	return static_cast<std::size_t>(n);
}

void bytes_of(benchmark::State &state, const char *name)
{
	if (!mount_inputs(state))
		return;
	std::size_t n = 0;
	for (auto _ : state)
		n = read_bytes(name);
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}

void BM_Tables(benchmark::State &state)
{
	if (!mount_inputs(state))
		return;
	vks::Piggy_hamfile_version = 3;
	for (auto _ : state)
	{
		auto fp = PHYSFSX_openReadBuffered("tables.ham");
		PHYSFS_seek(fp, 8);
		vks::bm_read_all(fp, "tables.ham");
		benchmark::DoNotOptimize(vks::N_robot_joints);
		vks::free_polygon_models();
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * PHYSFSX_fsize("tables.ham")));
}
BENCHMARK(BM_Tables);

void BM_Tables_Bytes(benchmark::State &state)
{
	bytes_of(state, "tables.ham");
}
BENCHMARK(BM_Tables_Bytes);

// Closing the archive, which forgets the registered bitmaps so that the
// next pass registers them afresh, is outside the timing: loading is
// measured, not shutting down.
void BM_BitmapDirectory(benchmark::State &state)
{
	if (!mount_inputs(state))
		return;
	for (auto _ : state)
	{
		vks::piggy_init_pigfile("directory.pig");
		benchmark::DoNotOptimize(vks::Num_bitmap_files);
		state.PauseTiming();
		vks::piggy_close();
		state.ResumeTiming();
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * PHYSFSX_fsize("directory.pig")));
}
BENCHMARK(BM_BitmapDirectory);

void BM_BitmapDirectory_Bytes(benchmark::State &state)
{
	bytes_of(state, "directory.pig");
}
BENCHMARK(BM_BitmapDirectory_Bytes);

// Opening the archive (its directory) is outside the timing: it is
// measured above.
void BM_PageIn(benchmark::State &state)
{
	if (!mount_inputs(state))
		return;
	for (auto _ : state)
	{
		state.PauseTiming();
		vks::piggy_close();
		vks::piggy_init_pigfile("pixels.pig");
		state.ResumeTiming();
		for (unsigned i = 1; i < vks::Num_bitmap_files; ++i)
			vks::piggy_bitmap_page_in({static_cast<uint16_t>(i)});
		benchmark::DoNotOptimize(vks::Piggy_bitmap_cache_next);
	}
	vks::piggy_close();
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * PHYSFSX_fsize("pixels.pig")));
}
BENCHMARK(BM_PageIn);

void BM_PageIn_Bytes(benchmark::State &state)
{
	bytes_of(state, "pixels.pig");
}
BENCHMARK(BM_PageIn_Bytes);

void BM_Sounds(benchmark::State &state)
{
	if (!mount_inputs(state))
		return;
	GameArg.SndDigiSampleRate = 22050;
	vks::properties_init();
	for (auto _ : state)
	{
		vks::piggy_read_sounds();
		benchmark::DoNotOptimize(vks::GameSounds[1].data);
	}
	vks::piggy_close();
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * PHYSFSX_fsize("vornask2.s22")));
}
BENCHMARK(BM_Sounds);

void BM_Sounds_Bytes(benchmark::State &state)
{
	bytes_of(state, "vornask2.s22");
}
BENCHMARK(BM_Sounds_Bytes);

} // namespace
