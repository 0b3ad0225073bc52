// The game tables ("HAM!"): tables read hold counts within their capacity
// and the archive they name opens over them.
#include "fuzz.h"

#include "gamedata-files.h"
#include "piggy.h"
#include "polyobj.h"

using namespace vks;

std::vector<vkgen::bytes> vkfuzz::seeds()
{
	vkgen::ham_options v2;
	v2.version = 2;
	v2.embedded_sounds = vkgen::sound_block(vkgen::sample_sounds());
	return {vkgen::sample_ham_file(), vkgen::ham_file(vkgen::sample_ham_tables(), v2)};
}

void vkfuzz::run(std::span<const uint8_t> in)
{
	const vkfuzz::memory_files files(vkfuzz::sample_game_files("vornask2.ham", in));
	vkfuzz::gamedata_guard guard;
	gamedata_init();
	vkfuzz::check(N_polygon_models <= MAX_POLYGON_MODELS, "models within their table");
	for (unsigned i = 0; i < N_polygon_models; ++i)
		vkfuzz::check(Polygon_models[i].n_models <= MAX_SUBMODELS, "sub-objects within their table");
	piggy_init_pigfile("groupa.pig");
}
