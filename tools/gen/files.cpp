/*
 * Writes bytes or text to disk, creating parent directories, replacing an existing file and
 * throwing on failure.
 */
#include "vkgen.h"

#include <filesystem>
#include <fstream>

namespace vkgen {

void write_file(const std::string &path, const bytes &data)
{
	const std::filesystem::path p(path);
	if (p.has_parent_path())
		std::filesystem::create_directories(p.parent_path());
	std::ofstream f(p, std::ios::binary | std::ios::trunc);
	if (!f)
		throw std::runtime_error("vkgen: cannot create " + path);
	f.write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size()));
	// Closing flushes the buffered bytes, so the check after it also catches errors that surface
	// only then.
	f.close();
	if (!f)
		throw std::runtime_error("vkgen: cannot write " + path);
}

void write_file(const std::string &path, std::string_view text)
{
	write_file(path, bytes(text.begin(), text.end()));
}

} // namespace vkgen
