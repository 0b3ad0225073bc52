/*
 * Level files: the level header, the compiled mine (vertices and segments
 * with their sides) and the game data (objects, walls, triggers, reactor
 * triggers, robot makers, light deltas), in the layouts of both games.
 *
 * Mines are built from axis-aligned cubes on a grid: cube_mine places
 * cubes, shares the vertices of touching cubes and joins their facing sides.
 */
#pragma once

#include "gen-ham.h"
#include "vkgen.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace vkgen
{

constexpr uint16_t lvl_no_child = 0xffff;
constexpr uint16_t lvl_exit_child = 0xfffe;
constexpr uint8_t lvl_no_wall = 0xff;

struct lvl_uvl
{
	int32_t u = 0, v = 0, l = 0x8000; // fix
};

struct lvl_side
{
	int16_t tmap_num = 0;
	int16_t tmap_num2 = 0;
	uint8_t wall = lvl_no_wall; // wall number in the file, 255 none
	std::array<lvl_uvl, 4> uvls{};
};

struct lvl_segment
{
	std::array<uint16_t, 6> children{lvl_no_child, lvl_no_child, lvl_no_child, lvl_no_child, lvl_no_child, lvl_no_child};
	std::array<int32_t, 8> verts{};
	uint8_t special = 0;
	int8_t matcen_num = -1;
	int16_t value = 0;
	uint8_t s2_flags = 0;
	int32_t static_light = 0x8000;
	std::array<lvl_side, 6> sides{};
};

struct lvl_wall
{
	uint16_t segnum = 0;
	int8_t sidenum = 0;
	int32_t hps = 0;
	uint16_t linked_wall = 0xffff;
	uint8_t type = 0, flags = 0, state = 0, trigger = 0xff;
	int8_t clip_num = -1;
	uint8_t keys = 1;
	int8_t controlling_trigger = -1, cloak_value = 0;
};

// A trigger in the current layout (kind and flags); the writer turns it
// into the older layouts when the game-data version asks for them.
struct lvl_trigger
{
	uint8_t type = 0;       // kind (game 2) or, for game-1 records, unused
	uint16_t old_flags = 0; // the flag bits of the older layouts
	uint8_t flags = 0;
	uint8_t num_links = 0;
	int32_t value = 0;
	std::array<uint16_t, 10> seg{};
	std::array<int16_t, 10> side{};
};

struct lvl_matcen
{
	std::array<uint32_t, 2> robot_flags{};
	uint16_t segnum = 0;
	int16_t fuelcen_num = 0;
};

struct lvl_dl_index
{
	uint16_t segnum = 0;
	uint8_t sidenum = 0, count = 0;
	uint16_t index = 0;
};

struct lvl_delta_light
{
	uint16_t segnum = 0;
	uint8_t sidenum = 0;
	std::array<uint8_t, 4> vert_light{};
};

struct lvl_object
{
	uint8_t type = 0, id = 0, control_type = 0, movement_type = 0, render_type = 0, flags = 0;
	int16_t segnum = 0;
	vec3 pos{};
	std::array<int32_t, 9> orient{0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x10000};
	int32_t size = 0x50000, shields = 0x640000;
	vec3 last_pos{};
	uint8_t contains_type = 0, contains_id = 0, contains_count = 0;
	// MT_PHYSICS
	vec3 velocity{};
	int32_t mass = 0x40000, drag = 0x1000;
	// MT_SPINNING: turns per second about each axis
	vec3 spin_rate{};
	// CT_AI
	uint8_t behavior = 0x80;
	// CT_POWERUP
	int32_t powerup_count = 1;
	// CT_LIGHT
	int32_t light_intensity = 0x10000;
	// RT_POLYOBJ / RT_MORPH
	int32_t model_num = 0;
	int32_t tmap_override = -1;
	// animated pictures
	int32_t vclip_num = 0;
};

struct lvl_flickering_light
{
	int16_t segnum = 0, sidenum = 0;
	uint32_t mask = 0xf0f0f0f0;
	int32_t timer = 0, delay = 0x4000;
};

struct level_desc
{
	int32_t version = 8;          // level header version
	uint16_t gamedata_version = 32; // game-data block version
	std::string palette = "groupa.256";
	int32_t reactor_time = 30;
	int32_t reactor_strength = -1;
	std::vector<lvl_flickering_light> flickering_lights;
	int32_t secret_return_segment = 0;
	std::array<int32_t, 9> secret_return_orient{0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x10000};
	std::string name = "Sample level";
	std::vector<std::string> pof_names;
	std::vector<vec3> vertices;
	std::vector<lvl_segment> segments;
	std::vector<lvl_object> objects;
	bool no_objects = false; // write a negative object offset
	std::vector<lvl_wall> walls;
	std::vector<lvl_trigger> triggers;
	int16_t reactor_num_links = 0;
	std::array<uint16_t, 10> reactor_seg{};
	std::array<int16_t, 10> reactor_side{};
	std::vector<lvl_matcen> matcens;
	std::vector<lvl_dl_index> dl_indices;
	std::vector<lvl_delta_light> delta_lights;
};

// Where each block and count of a written level lies, for tests that
// corrupt one field.
struct level_layout
{
	size_t mine = 0;     // the mine block
	size_t segments = 0; // the first segment record
	size_t gamedata = 0; // the game-data block
	size_t objects = 0;
	size_t walls = 0;
	size_t triggers = 0;
	size_t reactor_triggers = 0;
	size_t matcens = 0;
	size_t dl_indices = 0;
	size_t delta_lights = 0;
	size_t level_name = 0;
};

// The level file of game g (game 1: the game-1 header and mine layout).
bytes level_file(const level_desc &d, game g, level_layout *layout = nullptr);

// A mine of cubes of one size on a grid.
class cube_mine
{
	int32_t m_size;
	std::map<std::tuple<int, int, int>, int32_t> m_vertex_at;
	std::map<std::tuple<int, int, int>, uint16_t> m_segment_at;

public:
	std::vector<vec3> vertices;
	std::vector<lvl_segment> segments;
	std::vector<std::array<int, 3>> cells;

	explicit cube_mine(int32_t size = 20 << 16)
	    : m_size(size)
	{
	}
	int32_t size() const { return m_size; }
	// The cube at grid cell (x, y, z), joined to the cubes beside it;
	// answers its segment number.
	uint16_t add(int x, int y, int z);
	// The segment at a cell, lvl_no_child when none.
	uint16_t at(int x, int y, int z) const;
	// The side of segment s that faces the cell (dx, dy, dz) away.
	static unsigned side_towards(int dx, int dy, int dz);
	// The centre of cube s as fix coordinates.
	vec3 centre(uint16_t s) const;
	// Copy the mine into a level.
	void into(level_desc &d) const;
};

// The sample levels: 1 the full level (about 20 cubes), 2 and 3 smaller
// ones, 4 the secret level. Level 3, the mission's last, holds the boss
// unless `boss` is false.
level_desc sample_level(int n, game g, bool boss = true);
// A level of n cubes in a grid of corridors (for benchmarks).
level_desc grid_level(unsigned n);
// One open room of 7 x 5 x 14 cubes with the ship at the middle of its
// near end facing along it, and 120 robots and 80 powerups in its far half
// (for benchmarks of busy views).
level_desc busy_room_level();
// A solid block of wide x high x deep cubes, every cube joined to those
// beside it, with the ship in the corner cube (for benchmarks).
level_desc open_block_level(int wide, int high, int deep);

// The team mission's level: a hall two cubes wide and ten long whose
// end cubes are the goals of the two teams (game 2: segment specials 5
// blue and 6 red, each team's flag in its own goal), with eight player
// starts along the hall's left half, all facing the red end.
level_desc team_level(game g);

// The sample levels' file names and files for game g.
std::vector<hog_entry> sample_level_files(game g);
// The add-on mission's levels.
std::vector<hog_entry> sample_addon_level_files(game g);
// The team mission's level.
std::vector<hog_entry> sample_team_level_files(game g);

} // namespace vkgen
