#include "sample-data.h"
#include "process.h"

#include <filesystem>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace vktest
{

namespace
{

namespace fs = std::filesystem;

// The generator is linked into the test program: its data can change only
// when the program does, so the program's own size and time name the copy.
std::string program_key()
{
	struct stat st;
	if (stat("/proc/self/exe", &st) != 0)
		return {};
	return std::to_string(st.st_size) + "-" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

// The generated files of (g, form) in the build tree, made when missing;
// empty when they cannot be. Tests running at the same time may each
// generate them: each writes into a directory of its own and renames it into
// place, and the ones that find it taken drop theirs.
fs::path cached_sample(vkgen::game g, vkgen::vn1_form form)
{
	const std::string key = program_key();
	if (key.empty())
		return {};
	std::error_code ec;
	const fs::path top = fs::path(build_paths::binary_dir) / "tests" / "sample-data" / fs::read_symlink("/proc/self/exe", ec).filename();
	if (ec)
		return {};
	const fs::path keyed = top / key;
	const fs::path done = keyed / ("game" + std::to_string(static_cast<int>(g)) + "-" + std::to_string(static_cast<int>(form)));
	if (fs::is_directory(done, ec))
		return done;
	fs::create_directories(keyed, ec);
	if (ec)
		return {};
	// The copies of earlier builds of the program.
	for (const auto &e : fs::directory_iterator(top, ec))
		if (e.path().filename() != key)
			fs::remove_all(e.path(), ec);
	const fs::path fresh = keyed / ("new-" + std::to_string(getpid()));
	fs::remove_all(fresh, ec);
	vkgen::sample_write(fresh.string(), g, form);
	fs::rename(fresh, done, ec);
	if (ec)
		fs::remove_all(fresh, ec);
	return fs::is_directory(done, ec) ? done : fs::path();
}

} // namespace

void sample_data_write(const std::string &dir, vkgen::game g, vkgen::vn1_form form)
{
	const fs::path from = cached_sample(g, form);
	std::error_code ec;
	if (!from.empty())
	{
		fs::create_directories(dir, ec);
		fs::copy(from, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
		if (!ec)
			return;
	}
	vkgen::sample_write(dir, g, form);
}

} // namespace vktest
