/*
 * Builds the text of small sample missions for either of two games, and the briefing text and
 * pictures that go with the built-in one. A mission description is filled in by hand, turned into
 * key and value lines by one formatter and, for the add-on and team missions, paired with an
 * archive of generated levels. These pieces meet by file name alone, so a name used in a mission
 * or briefing has to match the name its file is stored under.
 */
#include "gen-mission.h"
#include "gen-iff.h"
#include "gen-level.h"
#include "gen-palette.h"
#include "gen-pcx.h"
#include "gen-text.h"

namespace vkgen
{

// Empty fields and lists leave out their lines, while the title line is always written. Each count
// is taken from the list it precedes, so the two can't disagree. A secret "secret01.rl2" with
// number 2 becomes the line secret01.rl2,2.
std::string mission_file(const mission_desc &d)
{
	std::string s = d.name_keyword + " = " + d.title + "\n";
	if (!d.type.empty())
		s += "type = " + d.type + "\n";
	if (!d.briefing.empty())
		s += "briefing = " + d.briefing + "\n";
	if (!d.ending.empty())
		s += "ending = " + d.ending + "\n";
	if (!d.levels.empty())
	{
		s += "num_levels = " + std::to_string(d.levels.size()) + "\n";
		for (const auto &l : d.levels)
			s += l + "\n";
	}
	if (!d.secrets.empty())
	{
		s += "num_secrets = " + std::to_string(d.secrets.size()) + "\n";
		for (const auto &[name, level] : d.secrets)
			s += name + "," + std::to_string(level) + "\n";
	}
	for (const auto &l : d.extra_lines)
		s += l + "\n";
	return s;
}

sample_mission_files sample_missions(game g)
{
	sample_mission_files f;
	// A plain pointer, so the joins below need a std::string on one side.
	const char *const ext = g == game::vk2 ? ".rl2" : ".rdl";
	if (g == game::vk2)
	{
		mission_desc b;
		b.title = "Vornask 2: Sample Run";
		b.briefing = "robot.txb";
		b.ending = "ending.txb";
		// The fixed 0 gives level01 to level03; a tenth level would come out as level010.
		for (int i = 1; i <= 3; ++i)
			b.levels.push_back("level0" + std::to_string(i) + ext);
		b.secrets.push_back({std::string("secret01") + ext, 2});
		f.builtin_name = "vn2.mn2";
		f.builtin = mission_file(b);
	}
	else
	{
		// Game 1's built-in mission has a fixed list of more levels than
		// the sample holds: the sample's levels played to the end of the
		// game, with the built-in briefing, found in the main archive.
		mission_desc r;
		r.title = "Sample Run";
		r.briefing = "briefing.txb";
		for (int i = 1; i <= 3; ++i)
			r.levels.push_back("level0" + std::to_string(i) + ext);
		r.secrets.push_back({std::string("levels1") + ext, 2});
		f.run_name = "missions/sample.msn";
		f.run = mission_file(r);
	}
	mission_desc a;
	a.title = "Sample Shafts";
	a.levels = {std::string("shaft01") + ext, std::string("shaft02") + ext};
	a.secrets.push_back({std::string("shafts1") + ext, 1});
	f.addon_name = g == game::vk2 ? "missions/shafts.mn2" : "missions/shafts.msn";
	f.addon = mission_file(a);
	f.addon_hog_name = "missions/shafts.hog";
	// The archive holds the mission's levels.
	f.addon_hog = hog_build(sample_addon_level_files(g));
	mission_desc t;
	t.title = "Sample Teams";
	t.type = "anarchy";
	t.levels = {std::string("teams01") + ext};
	f.team_name = g == game::vk2 ? "missions/teams.mn2" : "missions/teams.msn";
	f.team = mission_file(t);
	f.team_hog_name = "missions/teams.hog";
	f.team_hog = hog_build(sample_team_level_files(g));
	return f;
}

std::vector<std::string> sample_briefing_lines(game g)
{
	if (g == game::vk2)
		return {
		    "; The sample mission's briefing",
		    "$S1",
		    "$Zbrief03.pcx",
		    "$Bpilot01",
		    "",
		    "$C1",
		    "Level one: the sample shafts.",
		    "$C2",
		    "Destroy the reactor, then leave.",
		    "$S2",
		    "$Zbrief03.pcx",
		    "$Ndoor01",
		    "Level two: the deeper shafts.",
		    "$S3",
		    "$Zbrief03.pcx",
		    "Level three: the last shaft.",
		};
	return {
	    "; The sample mission's briefing",
	    "$S1",
	    "The sample run.",
	    "$S2",
	    "Your ship.",
	    "$S3",
	    "The mine.",
	    "$S4",
	    "Good luck.",
	    "$S5",
	    "$R0",
	    "$C1",
	    "Level one: the sample shafts.",
	    "$S6",
	    "Level two.",
	    "$S7",
	    "Level three.",
	};
}

std::vector<hog_entry> sample_briefing_files(game g)
{
	std::vector<hog_entry> files;
	files.push_back({g == game::vk2 ? "robot.txb" : "briefing.txb", text_file(sample_briefing_lines(g), true)});
	const auto palette = sample_palette();
	// Moves on by 30 per name, so game 1's pictures use 200, 230, 260 and 290. In game 2 both
	// sizes of a picture share one seed, and the pilot gets 260.
	unsigned seed = 200;
	const std::vector<std::string> names = g == game::vk2 ? std::vector<std::string>{"brief03", "end01"} : std::vector<std::string>{"brief01", "brief02", "brief03", "moon01"};
	for (const std::string &base : names)
	{
		files.push_back({base + ".pcx", pcx_file(320, 200, sample_picture(320, 200, seed), palette)});
		if (g == game::vk2)
			files.push_back({base + "b.pcx", pcx_file(640, 480, sample_picture(640, 480, seed), palette)});
		seed += 30;
	}
	// Game 2's pilot picture beside the first level's text.
	if (g == game::vk2)
	{
		iff_image guy;
		guy.header.w = guy.header.h = 64;
		guy.pixels = sample_picture(64, 64, seed);
		guy.palette = palette;
		files.push_back({"pilot01.bbm", iff_picture_file(guy, false)});
	}
	return files;
}

} // namespace vkgen
