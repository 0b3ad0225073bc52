// Logging a line and reading the configuration file: each costs the length
// of what it handles (a line logged does not move the console's other
// lines; a configuration line read does not read the rest of the file).
#include "config.h"
#include "console.h"

#include <benchmark/benchmark.h>

#include <physfs.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

using namespace vks;

namespace
{

// Standard output goes nowhere while a benchmark logs.
class quiet_stdout
{
	int m_saved;

public:
	quiet_stdout()
	{
		std::fflush(stdout);
		m_saved = dup(1);
		const int null = open("/dev/null", O_WRONLY);
		dup2(null, 1);
		close(null);
	}
	~quiet_stdout()
	{
		std::fflush(stdout);
		dup2(m_saved, 1);
		close(m_saved);
	}
};

void BM_LogALine(benchmark::State &state)
{
	quiet_stdout quiet;
	for (auto _ : state)
		con_printf(CON_NORMAL, "a line of the log %d", 42);
}
BENCHMARK(BM_LogALine);

// ReadConfigFile on a file of state.range(0) bytes of short lines.
void BM_ReadConfigFile(benchmark::State &state)
{
	char dir[] = "/tmp/vk-bench-config-XXXXXX";
	if (!mkdtemp(dir) || !PHYSFS_init("bench"))
	{
		state.SkipWithError("no PhysicsFS over a temporary directory");
		return;
	}
	PHYSFS_setWriteDir(dir);
	PHYSFS_mount(dir, nullptr, 1);
	std::string text;
	while (text.size() < static_cast<std::size_t>(state.range(0)))
		text += "DigiVolume=8\n";
	PHYSFS_File *const f = PHYSFS_openWrite(CONFIG_FILENAME);
	PHYSFS_writeBytes(f, text.data(), text.size());
	PHYSFS_close(f);
	for (auto _ : state)
		benchmark::DoNotOptimize(ReadConfigFile());
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
	PHYSFS_delete(CONFIG_FILENAME);
	PHYSFS_deinit();
	rmdir(dir);
}
BENCHMARK(BM_ReadConfigFile)->Arg(64 << 10)->Arg(1 << 20);

} // namespace
