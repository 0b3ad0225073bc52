/*
 * The libFuzzer entry points around a target's vkfuzz::run: set-up once
 * (PhysicsFS, the write directory, the error exit hook, quiet warnings),
 * the seed writer, and the catch of an Error ending.
 */
#include "fuzz.h"

#include "errors.h"

#include <physfs.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <unistd.h>

namespace vkfuzz
{

namespace
{

std::string g_write_dir;

[[noreturn]] void throw_error_end(const char *message)
{
	throw error_end(message);
}

void write_seeds(const char *dir)
{
	unsigned n = 0;
	for (const auto &s : seeds())
	{
		char name[32];
		std::snprintf(name, sizeof(name), "/seed-%03u", n++);
		vkgen::write_file(dir + std::string(name), s);
	}
	std::printf("%u seeds written to %s\n", n, dir);
}

void remove_write_dir()
{
	if (!g_write_dir.empty())
	{
		const std::string cmd = "rm -rf '" + g_write_dir + "'";
		if (std::system(cmd.c_str()) != 0)
			std::fprintf(stderr, "could not remove %s\n", g_write_dir.c_str());
	}
}

} // namespace

[[noreturn]] void fail(const char *what, const std::string &detail)
{
	std::fprintf(stderr, "==vkfuzz== broken promise: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
	std::fflush(stderr);
	std::abort();
}

memory_files::memory_files(const std::vector<vkgen::hog_entry> &files)
    : m_archive(vkgen::hog_build(files))
{
	m_mounted = PHYSFS_mountMemory(m_archive.data(), m_archive.size(), nullptr, "fuzz-input.hog", nullptr, 0) != 0;
	if (!m_mounted)
		fail("mounting the input archive", PHYSFS_getLastError());
}

memory_files::memory_files(const std::string &name, std::span<const uint8_t> data)
    : memory_files(std::vector<vkgen::hog_entry>{{name, vkgen::bytes(data.begin(), data.end())}})
{
}

memory_files::~memory_files()
{
	if (m_mounted)
		PHYSFS_unmount("fuzz-input.hog");
}

const std::string &write_dir()
{
	return g_write_dir;
}

} // namespace vkfuzz

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
	if (const char *dir = std::getenv("VK_FUZZ_WRITE_SEEDS"))
	{
		vkfuzz::write_seeds(dir);
		std::exit(0);
	}
	if (!PHYSFS_init((*argv)[0]))
		vkfuzz::fail("starting PhysicsFS", PHYSFS_getLastError());
	char tmpl[] = "/tmp/vkfuzz-XXXXXX";
	if (!mkdtemp(tmpl))
		vkfuzz::fail("making the write directory");
	vkfuzz::g_write_dir = tmpl;
	std::atexit(vkfuzz::remove_write_dir);
	PHYSFS_setWriteDir(tmpl);
	PHYSFS_mount(tmpl, nullptr, 1);
	set_error_exit(vkfuzz::throw_error_end);
	set_warn_func(nullptr);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	try
	{
		vkfuzz::run(std::span<const uint8_t>(data, size));
	}
	catch (const vkfuzz::error_end &)
	{
		// The reader refused the input with its message.
	}
	return 0;
}
