#include "vkgen.h"

#include <filesystem>

namespace vkgen {

const char *main_hog_name(game g)
{
	return g == game::vk1 ? "vornask.hog" : "vornask2.hog";
}

namespace {

// The members of the sample's main archive. Each data format the engine
// reads adds its sample files here.
std::vector<hog_entry> sample_main_hog(game g)
{
	std::vector<hog_entry> entries;
	(void)g;
	return entries;
}

} // namespace

void sample_write(const std::string &dir, game g)
{
	std::filesystem::create_directories(dir);
	write_file(dir + "/" + main_hog_name(g), hog_build(sample_main_hog(g)));
}

} // namespace vkgen
