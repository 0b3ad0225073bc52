// Sound archives ("VSND"): an archive read registers its sounds, each with
// its samples.
#include "fuzz.h"

#include "digi.h"
#include "gamedata-files.h"
#include "piggy.h"

using namespace vks;

std::vector<vkgen::bytes> vkfuzz::seeds()
{
	return {vkgen::sound_file(vkgen::sample_sounds()), vkgen::sound_file({{"a", vkgen::sound_tone(100, 7)}, {"b", {}}})};
}

void vkfuzz::run(std::span<const uint8_t> in)
{
	// Both sound archives hold the input, whichever the game reads.
	auto files = vkfuzz::sample_game_files("vornask2.s11", in);
	for (auto &f : files)
		if (f.name == "vornask2.s22")
			f.data.assign(in.begin(), in.end());
	const vkfuzz::memory_files mounted(files);
	vkfuzz::gamedata_guard guard;
	gamedata_init();
	vkfuzz::check(Num_sound_files <= MAX_SOUND_FILES, "sounds within their table");
}
