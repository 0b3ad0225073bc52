/*
 * Mission files: text lines giving the mission's title, its kind, its
 * briefing and ending texts and its level and secret-level lists.
 */
#pragma once

#include "vkgen.h"

#include <string>
#include <utility>
#include <vector>

namespace vkgen
{

struct mission_desc
{
	// "name", "xname", "zname" or "!name".
	std::string name_keyword = "name";
	std::string title;
	// Written as the second line when not empty ("anarchy" for a mission
	// that is only played in multiplayer games).
	std::string type;
	std::string briefing;
	std::string ending;
	std::vector<std::string> levels;
	// Secret level file name and the level after which it is entered.
	std::vector<std::pair<std::string, int>> secrets;
	// Further lines written as they are after the lists (directives).
	std::vector<std::string> extra_lines;
};

// The mission file's text, lines ended by a line feed.
std::string mission_file(const mission_desc &d);

// The sample data's missions for game g: the built-in mission file of game 2
// ("vn2.mn2", empty name for game 1), the add-on mission with its archive,
// and for game 1 the sample run ("missions/sample.msn", empty for game 2):
// the main archive's three levels and its secret level, entered from level
// 2, as a mission whose level list ends (game 1's built-in mission lists
// more levels than the sample holds); and the team mission with its
// archive. Files relative to the sample folder.
struct sample_mission_files
{
	std::string builtin_name;
	std::string builtin;
	std::string addon_name;
	std::string addon;
	std::string addon_hog_name;
	bytes addon_hog;
	std::string run_name;
	std::string run;
	// The team mission, played only in multiplayer games, with its
	// archive: one level with eight starts and the teams' goals.
	std::string team_name;
	std::string team;
	std::string team_hog_name;
	bytes team_hog;
};
sample_mission_files sample_missions(game g);

// The lines of the built-in mission's briefing text: for game 2 one
// section per level ("$S1" to "$S3") of robot.txb; for game 1 the four
// opening sections and one per level of briefing.txb (sections 1 to 4
// and 5 to 7), as the game-1 screen table numbers them.
std::vector<std::string> sample_briefing_lines(game g);
// The briefing text (encoded) and the pictures its screens show.
std::vector<hog_entry> sample_briefing_files(game g);

} // namespace vkgen
