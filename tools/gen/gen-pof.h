/*
 * Polygon models: the byte code of a model (records of a 16-bit opcode and
 * their fields, all little-endian) and model files ("BSPO", a 16-bit
 * version, then chunks of a 4-character id, a 32-bit length and the data).
 *
 * The byte-code writers return one record each; a program is its records
 * followed by the end record. Branches (sorting planes, sub-model calls)
 * hold 16-bit offsets from their own record's first byte.
 */
#pragma once

#include "gen-ham.h"
#include "vkgen.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vkgen
{

// One record each.
bytes op_eof(); // the end opcode and two pad bytes
// A program: the records in order, then the end record.
bytes op_program(std::initializer_list<bytes> records);
bytes op_defpoints(const std::vector<vec3> &points);
bytes op_defp_start(uint16_t first, const std::vector<vec3> &points);
// colour: 15-bit RGB (5 bits each, red highest) in game-2 models.
bytes op_flatpoly(vec3 pnt, vec3 norm, uint16_t colour, const std::vector<uint16_t> &slots);
// uvls: u, v, l of each corner.
bytes op_tmappoly(vec3 pnt, vec3 norm, uint16_t texture, const std::vector<uint16_t> &slots, const std::vector<std::array<int32_t, 3>> &uvls);
bytes op_sortnorm(vec3 norm, vec3 pnt, int16_t front, int16_t back);
// The widths are the 16-bit fix fields the byte code holds.
bytes op_rodbm(uint16_t bitmap, vec3 bot, int16_t bot_width, vec3 top, int16_t top_width);
bytes op_subcall(uint16_t submodel, vec3 offset, int16_t target);
bytes op_glow(uint16_t index);

// A sorting plane with its two programs: the plane record, an end record,
// then the front program and the back program (each a list of records
// ending with op_eof). Nothing after it in the same program is reached.
bytes sortnorm_block(vec3 norm, vec3 pnt, const bytes &front, const bytes &back);

// 15-bit colour from 5-bit components.
constexpr uint16_t rgb15(unsigned r, unsigned g, unsigned b)
{
	return static_cast<uint16_t>((r & 31) << 10 | (g & 31) << 5 | (b & 31));
}

// A sub-object: its points, its polygons (records after the points) and
// where it hangs from its parent.
struct pof_submodel
{
	int16_t parent = -1;
	vec3 norm{0, 0, 0x10000}, pnt, offset;
	int32_t rad = 0x50000;
	std::vector<vec3> points;
	bytes polys;
};

// The byte code of a sub-object tree: each sub-object's program holds its
// points, its polygons, a call of each child (in order) and the end record;
// the children's programs follow it, depth first. ptrs receives each
// sub-object's offset.
bytes model_tree_code(const std::vector<pof_submodel> &subs, std::array<int32_t, 10> &ptrs);

struct pof_gun
{
	int16_t id = 0, submodel = 0;
	vec3 point, dir{0, 0, 0x10000};
};

struct pof_model
{
	int16_t version = 8;
	int32_t rad = 0x50000;
	vec3 mins, maxs;
	std::vector<pof_submodel> submodels;
	std::vector<pof_gun> guns;
	// Animation angles (p, b, h) per frame, for every sub-object in order;
	// no chunk when empty.
	std::vector<std::vector<std::array<int16_t, 3>>> anim; // [frame][sub-object]
	std::vector<std::string> textures;
};

// A chunk: id, length, data.
bytes pof_chunk(std::string_view id, const bytes &data);
// "BSPO", the version and the chunks as given.
bytes pof_file_of_chunks(int16_t version, const std::vector<bytes> &chunks);
// The chunks of a model: OHDR, one SOBJ per sub-object, GUNS (when there
// are guns; a direction per gun from version 7), ANIM (when there are
// angles), TXTR and IDTA.
std::vector<bytes> pof_chunks(const pof_model &m);
bytes pof_file(const pof_model &m);

// The same model as a game-table record; the sub-object and model bounds
// are computed from the points.
ham_model ham_model_of(const pof_model &m, uint8_t n_textures, uint16_t first_texture);

// The sample's models. game picks how their flat colours are written
// (palette indices in game 1's, 15-bit colours in game 2's). The ship
// (texture 0): a dart with swept wings and a gun pod on each tip, its guns
// at the pods' ends, radius 6. The heavy robot (texture 0): an eight-sided
// body and two arms (sub-objects 1 and 2) ending in gun barrels, a gun on
// each, radius 4. The scout (texture 0): a finned dart split by a sorting
// plane, radius 3. The boss (texture 0): a spiked core with two cannons
// (sub-objects 1 and 2, a gun on each), drawn to fit rad. The thief
// (texture 0): a long low body with two claws (sub-objects 1 and 2),
// radius 4. The guide: a round body with a lamp, flat colours only, radius
// 3. The reactor (texture 0): a glowing core column with its gun's emitter
// in front, radius 6. The marker and a missile: flat colours only.
pof_model sample_ship_model(int game = 2);
pof_model sample_robot_model(int game = 2);
pof_model sample_robot2_model(int game = 2);
pof_model sample_boss_model(int32_t rad, int game = 2);
pof_model sample_thief_model(int game = 2);
pof_model sample_guide_model(int game = 2);
pof_model sample_reactor_model(int game = 2);
// A robot of boxes: a body of half size 1.5 (texture 0) and two arms of
// 1 x 1 x 2 at x = -2 and 2 (sub-objects 1 and 2, red and blue), a gun at
// (0, 0, 1) on each and five animation states in which the arms swing;
// radius 4. A fixture whose every corner is known.
pof_model block_robot_model();
pof_model sample_marker_model();
pof_model sample_missile_model();
// A laser bolt along +z, flat colours only, radius 4.
pof_model sample_bolt_model(int game = 2);
// The exit frame (textures 0 to 2), whole or destroyed.
pof_model sample_exit_model(bool destroyed);
// "exit01.pof", "exit01d.pof" and the 64 x 64 pictures of their textures
// ("steel1.bbm", "rbot061.bbm", "rbot062.bbm", "rbot063.bbm").
std::vector<hog_entry> sample_exit_model_files();

} // namespace vkgen
