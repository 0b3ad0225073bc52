/*
 * The libFuzzer entry points around a target's vkfuzz::run: set-up once
 * (PhysicsFS, the write directory, the error exit hook, quiet warnings),
 * the seed writer, and the catch of an Error ending.
 */
#include "fuzz.h"

#include "errors.h"
#include "physfs-serial.h"

#include <physfs.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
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

namespace
{

// A PhysicsFS stream over bytes that outlive it: each copy has its own
// position; PhysicsFS destroys the streams it made and the one mounted.
struct memory_io_state
{
	const vkgen::bytes *data;
	PHYSFS_uint64 pos;
};

PHYSFS_Io *make_memory_io(const vkgen::bytes *data, PHYSFS_uint64 pos);

PHYSFS_sint64 io_read(PHYSFS_Io *io, void *buf, PHYSFS_uint64 len)
{
	auto &s = *static_cast<memory_io_state *>(io->opaque);
	const PHYSFS_uint64 n = std::min<PHYSFS_uint64>(len, s.data->size() - s.pos);
	if (n)
		std::memcpy(buf, s.data->data() + s.pos, n);
	s.pos += n;
	return static_cast<PHYSFS_sint64>(n);
}

int io_seek(PHYSFS_Io *io, PHYSFS_uint64 offset)
{
	auto &s = *static_cast<memory_io_state *>(io->opaque);
	if (offset > s.data->size())
		return 0;
	s.pos = offset;
	return 1;
}

PHYSFS_sint64 io_tell(PHYSFS_Io *io)
{
	return static_cast<PHYSFS_sint64>(static_cast<memory_io_state *>(io->opaque)->pos);
}

PHYSFS_sint64 io_length(PHYSFS_Io *io)
{
	return static_cast<PHYSFS_sint64>(static_cast<memory_io_state *>(io->opaque)->data->size());
}

PHYSFS_Io *io_duplicate(PHYSFS_Io *io)
{
	return make_memory_io(static_cast<memory_io_state *>(io->opaque)->data, 0);
}

int io_flush(PHYSFS_Io *)
{
	return 1;
}

void io_destroy(PHYSFS_Io *io)
{
	delete static_cast<memory_io_state *>(io->opaque);
	delete io;
}

PHYSFS_Io *make_memory_io(const vkgen::bytes *data, PHYSFS_uint64 pos)
{
	return new PHYSFS_Io{0, new memory_io_state{data, pos}, io_read, nullptr, io_seek, io_tell, io_length, io_duplicate, io_flush, io_destroy};
}

} // namespace

memory_files::memory_files(const std::vector<vkgen::hog_entry> &files)
    : m_archive(vkgen::hog_build(files))
{
	PHYSFS_Io *const io = make_memory_io(&m_archive, 0);
	m_mounted = PHYSFS_mountIo(io, "fuzz-input.hog", nullptr, 0) != 0;
	if (!m_mounted)
	{
		io_destroy(io);
		fail("mounting the input archive", PHYSFS_getLastError());
	}
}

memory_files::memory_files(const std::string &name, std::span<const uint8_t> data)
    : memory_files(std::vector<vkgen::hog_entry>{{name, vkgen::bytes(data.begin(), data.end())}})
{
}

memory_files::~memory_files()
{
	// A file of the input still open keeps the archive mounted: the
	// target must close what the reader left open before the input ends.
	if (m_mounted && !PHYSFS_unmount("fuzz-input.hog"))
		fail("a file of the input is still open after the input", PHYSFS_getLastError());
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
	// In memory where there is a memory file system: the configuration
	// and picture writers flush each file to disk.
	std::string tmpl = "/dev/shm/vkfuzz-XXXXXX";
	if (!mkdtemp(tmpl.data()))
	{
		tmpl = "/tmp/vkfuzz-XXXXXX";
		if (!mkdtemp(tmpl.data()))
			vkfuzz::fail("making the write directory");
	}
	vkfuzz::g_write_dir = tmpl;
	std::atexit(vkfuzz::remove_write_dir);
	PHYSFS_setWriteDir(tmpl.c_str());
	PHYSFS_mount(tmpl.c_str(), nullptr, 1);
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
	catch (const PHYSFSX_short_read &)
	{
		// A record cut short by the end of a file: the record readers
		// throw this and the program ends on it, as physfs-serial.h says.
	}
	return 0;
}
