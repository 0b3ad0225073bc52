/*
 * What every fuzz target shares. A target is one file, tests/fuzz/NAME.cpp,
 * listed in tests/fuzz/CMakeLists.txt as vk_fuzz_target(NAME GAME...); it
 * defines
 *
 *   std::vector<vkgen::bytes> vkfuzz::seeds();     // valid inputs, from the generator
 *   void vkfuzz::run(std::span<const uint8_t> in); // one input through the reader
 *
 * run() feeds the input to the reader and checks what the reader promises,
 * failing with vkfuzz::check. A reader that refuses the input through Error
 * or UserError has handled it: the harness turns that ending into a return
 * from the input (the error exit hook throws vkfuzz::error_end, caught
 * around run()), and so has a record reader's PHYSFSX_short_read, which
 * ends the program by design. Anything else that ends the input - a
 * sanitizer report, an uncaught exception, a failed check, a hang - is a
 * finding. State the reader leaves in globals is reset by run() (guards
 * whose destructors run however the input ended, such as gamedata_guard).
 *
 * Files the reader opens through PhysicsFS are put in a HOG archive in
 * memory and mounted at the front of the search path for the input
 * (vkfuzz::memory_files, declared before the guards so that it goes last:
 * a file still open when it goes is a finding). The write directory is a
 * private temporary directory, also in the search path behind the archive.
 *
 * With VK_FUZZ_WRITE_SEEDS=DIR in the environment the target writes its
 * seeds into DIR (one file each) and exits. The input of a fault found goes
 * into tests/fuzz/regressions/NAME/ with the fix.
 */
#pragma once

#include "vkgen.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace vkfuzz
{

// Defined by each target.
std::vector<vkgen::bytes> seeds();
void run(std::span<const uint8_t> in);

// The exception the error exit hook throws: the message Error logged.
struct error_end : std::runtime_error
{
	using std::runtime_error::runtime_error;
};

// A broken promise of the reader: reported and aborted, so that libFuzzer
// keeps the input.
[[noreturn]] void fail(const char *what, const std::string &detail = {});
inline void check(bool ok, const char *what, const std::string &detail = {})
{
	if (!ok)
		fail(what, detail);
}

// Files mounted from memory for the lifetime of the object, first in the
// search path.
class memory_files
{
public:
	explicit memory_files(const std::vector<vkgen::hog_entry> &files);
	memory_files(const std::string &name, std::span<const uint8_t> data);
	~memory_files();
	memory_files(const memory_files &) = delete;
	memory_files &operator=(const memory_files &) = delete;
	bool mounted() const { return m_mounted; }

private:
	vkgen::bytes m_archive;
	bool m_mounted = false;
};

// The private write directory (also in the search path).
const std::string &write_dir();

// The input split at its first byte: a selector (0 when empty) and the rest.
struct selected
{
	uint8_t selector;
	std::span<const uint8_t> rest;
};
inline selected select(std::span<const uint8_t> in)
{
	if (in.empty())
		return {0, in};
	return {in[0], in.subspan(1)};
}
// A seed for a target that uses select().
inline vkgen::bytes with_selector(uint8_t selector, const vkgen::bytes &b)
{
	vkgen::bytes out{selector};
	out.insert(out.end(), b.begin(), b.end());
	return out;
}

} // namespace vkfuzz
