#include "vkgen.h"
#include "gen-demo.h"
#include "gen-text.h"
#include "gen-pcx.h"
#include "gen-palette.h"
#include "gen-ham.h"
#include "gen-level.h"
#include "gen-pof.h"
#include "gen-pig.h"
#include "gen-sounds.h"
#include "gen-hmp.h"
#include "gen-mission.h"
#include "gen-font.h"
#include "gen-vn1.h"
#include "gen-mve.h"
#include "gen-endlevel.h"
#include "gen-credits.h"
#include "gen-hoard.h"

#include <filesystem>

namespace vkgen {

const char *main_hog_name(game g)
{
	return g == game::vk1 ? "vornask.hog" : "vornask2.hog";
}

namespace {

// The members of the sample's main archive. Each data format the engine
// reads adds its sample files here.
std::vector<hog_entry> sample_main_hog(game g, vn1_form form)
{
	std::vector<hog_entry> entries;
	// The game text table, in its encoded form.
	entries.push_back({"vornask.txb", text_table(sample_texts(g), true)});
	// The palette and the title and menu pictures.
	for (auto &e : sample_picture_files(g))
		entries.push_back(std::move(e));
	// The bitmap archive, the game tables and the sounds at both rates.
	if (g == game::vk2)
	{
		entries.push_back({"groupa.pig", sample_pig_file()});
		// The levels' palette, the bitmap archive's own.
		entries.push_back({"groupa.256", sample_palette_file()});
		entries.push_back({"vornask2.ham", sample_ham_file()});
		entries.push_back({"vornask2.s11", sound_file(sample_sounds())});
		entries.push_back({"vornask2.s22", sound_file(sample_sounds())});
		entries.push_back({"hoard.ham", sample_hoard_file()});
		// The intro movie's subtitles.
		const std::string subtitles = mve_sample_subtitles();
		entries.push_back({"intro.tex", bytes(subtitles.begin(), subtitles.end())});
		// The exit models of the end-of-level flight and their textures.
		for (auto &e : sample_exit_model_files())
			entries.push_back(std::move(e));
	}
	else
	{
		// The game-1 archive with its sounds, and its tables in the form
		// asked for.
		for (auto &e : vn1_sample_data_files(form))
			entries.push_back(std::move(e));
	}
	// The game fonts in both resolutions.
	for (auto &e : sample_font_files())
		entries.push_back(std::move(e));
	// The song list and its HMP songs.
	const std::string songs = sample_song_list();
	entries.push_back({"vornask.sng", bytes(songs.begin(), songs.end())});
	for (auto &e : sample_song_files())
		entries.push_back(std::move(e));
	// The built-in mission's levels and its secret level.
	for (auto &e : sample_level_files(g))
		entries.push_back(std::move(e));
	// The end data of the flight out of the mine and its pictures.
	for (auto &e : sample_endlevel_files())
		entries.push_back(std::move(e));
	// The built-in mission file (game 2).
	if (const auto m = sample_missions(g); !m.builtin_name.empty())
		entries.push_back({m.builtin_name, bytes(m.builtin.begin(), m.builtin.end())});
	// The built-in mission's briefing text and pictures.
	for (auto &e : sample_briefing_files(g))
		entries.push_back(std::move(e));
	// The credits texts and the star picture they scroll over.
	for (auto &e : sample_credits_files(g))
		entries.push_back(std::move(e));
	return entries;
}

} // namespace

void sample_write(const std::string &dir, game g, vn1_form form)
{
	std::filesystem::create_directories(dir);
	write_file(dir + "/" + main_hog_name(g), hog_build(sample_main_hog(g, form)));
	// An add-on mission with its own archive.
	const auto m = sample_missions(g);
	write_file(dir + "/" + m.addon_name, m.addon);
	write_file(dir + "/" + m.addon_hog_name, m.addon_hog);
	// The team mission, for multiplayer games only.
	write_file(dir + "/" + m.team_name, m.team);
	write_file(dir + "/" + m.team_hog_name, m.team_hog);
	if (!m.run_name.empty())
		write_file(dir + "/" + m.run_name, m.run);
	// A short demo of level 1, for the demo list and the idle main menu.
	std::filesystem::create_directories(dir + "/demos");
	write_file(dir + "/demos/sample.dem", demo_file(g));
	// Game 1 plays the older version-5 layout as well.
	if (g == game::vk1)
	{
		demo_flight older;
		older.version5 = true;
		older.hud = "Version five";
		write_file(dir + "/demos/version5.dem", demo_file(g, older));
	}
	// Game 2's movie libraries beside its archive.
	if (g == game::vk2)
		for (const auto &lib : sample_movie_libraries())
			write_file(dir + "/" + lib.name, lib.data);
}

} // namespace vkgen
