/*
 * For the targets of the game data readers: the sample data's tables,
 * sounds, bitmaps and palette as archive members (built once), and a guard
 * that frees the game data when an input is done, however it ended.
 */
#pragma once

#include "bm.h"
#include "gen-ham.h"
#include "gen-palette.h"
#include "gen-pig.h"
#include "gen-sounds.h"
#include "gen-vn1.h"
#include "vkgen.h"

#include <string>
#include <vector>

namespace vkfuzz
{

// The generated game-1 archive (bitmaps and sounds, no table block), the
// sample palette and the model files (built once).
inline const std::vector<vkgen::hog_entry> &vn1_archive_files()
{
	static const std::vector<vkgen::hog_entry> files = []
	{
		vkgen::vn1_pig p;
		p.bitmaps = vkgen::vn1_sample_bitmaps();
		p.sounds = vkgen::sample_sounds();
		std::vector<vkgen::hog_entry> v = {{"vornask.pig", vkgen::vn1_pig_file(p)}, {"palette.256", vkgen::sample_palette_file()}};
		for (auto &m : vkgen::vn1_sample_model_files())
			v.push_back(std::move(m));
		return v;
	}();
	return files;
}

// The sample game-2 data files, with the file called `replaced` (if any)
// holding `data` instead.
inline std::vector<vkgen::hog_entry> sample_game_files(const std::string &replaced = {}, std::span<const uint8_t> data = {})
{
	static const std::vector<vkgen::hog_entry> files = {
	    {"vornask2.ham", vkgen::sample_ham_file()},
	    {"vornask2.s11", vkgen::sound_file(vkgen::sample_sounds())},
	    {"vornask2.s22", vkgen::sound_file(vkgen::sample_sounds())},
	    {"groupa.pig", vkgen::sample_pig_file()},
	    {"default.256", vkgen::sample_palette_file()},
	};
	std::vector<vkgen::hog_entry> out;
	for (const auto &f : files)
		if (f.name != replaced)
			out.push_back(f);
	if (!replaced.empty())
		out.push_back({replaced, vkgen::bytes(data.begin(), data.end())});
	return out;
}

// Frees the game data at the end of an input.
struct gamedata_guard
{
	gamedata_guard() = default;
	gamedata_guard(const gamedata_guard &) = delete;
	gamedata_guard &operator=(const gamedata_guard &) = delete;
	~gamedata_guard() { vks::gamedata_close(); }
};

} // namespace vkfuzz
