/*
 * Missions: the sorted list of built-in and add-on missions, reading
 * mission files, loading one into Current_mission (with its archive on
 * the search path and its extra game tables) and the selection list.
 */
#pragma once

#include "ntstring.h"
#include "vkconfig.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vks
{

using vkc::d_fname;

// Longest mission title shown in the list, without the terminating zero.
constexpr std::size_t MISSION_NAME_LEN = 25;
// The list walk stops once it holds this many entries.
constexpr std::size_t MAX_MISSIONS = 5000;
// Largest level or secret-level count a mission file may give.
constexpr unsigned MAX_LEVELS_PER_MISSION = 127;
// The game-2 built-in mission file.
constexpr char BUILTIN_MISSION_FILE[] = "vn2.mn2";

struct Mission_path
{
	enum class vornask_version_type : uint8_t
	{
		vornask2a = 0, // "!name": may use directives
		vornask2z = 1, // "zname": extra tables with a "MAHX" header
		vornask2x = 2, // "xname": extra tables without header
		vornask2 = 3,  // "name" in a ".mn2" file
		vornask1 = 4,  // ".msn" file
	};
	// The mission file's path without extension.
	std::string path;
	// Position in path after the last '/'.
	std::size_t filename = 0;
	Mission_path() = default;
	explicit Mission_path(std::string p);
	const char *file_name() const { return path.c_str() + filename; }
};

struct mle : Mission_path
{
	int32_t builtin_hogsize = 0;
	vkc::ntstring<MISSION_NAME_LEN> mission_name;
	vornask_version_type vornask_version = vornask_version_type::vornask2;
	uint8_t anarchy_only_flag = 0;
};

using mission_list_type = std::vector<mle>;

struct Mission : Mission_path
{
	std::unique_ptr<uint8_t[]> secret_level_table;
	std::unique_ptr<d_fname[]> level_names;
	std::unique_ptr<d_fname[]> secret_level_names;
	int32_t builtin_hogsize = 0;
	vkc::ntstring<MISSION_NAME_LEN> mission_name;
	d_fname briefing_text_filename;
	d_fname ending_text_filename;
	uint8_t anarchy_only_flag = 0;
	uint8_t last_level = 0;
	int8_t last_secret_level = 0;
	uint8_t n_secret_levels = 0;
	vornask_version_type vornask_version = vornask_version_type::vornask2;
	std::unique_ptr<d_fname> alternate_ham_file;
	// Set once the mission's own archive is on the search path, so that
	// destruction takes off only what loading added.
	bool archive_mounted = false;
	explicit Mission(const mle &m);
	Mission(const Mission &) = delete;
	Mission &operator=(const Mission &) = delete;
	// Takes the mission's archive off the search path.
	~Mission();
};

// The loaded mission, owned until another mission is loaded or the
// program ends.
extern std::unique_ptr<Mission> Current_mission;

// All missions, built-ins first, the rest sorted by title; multiplayer-only
// missions only with anarchy_mode set.
mission_list_type build_mission_list(int anarchy_mode);
// Append the entry of one mission file; false if it is no mission file.
bool read_mission_file(mission_list_type &list, const char *pathname);
// Load the mission into Current_mission; false leaves no current mission.
bool load_mission(const mle *mission);
// Load the mission whose file name equals name ignoring case.
bool load_mission_by_name(const char *name);
// Show the mission list; see mission.cpp.
int select_mission(int anarchy_mode, const char *message, int (*when_selected)());
// Re-read the game tables and the current mission's extra tables.
bool load_mission_ham();

} // namespace vks
