/*
 * The mine: segments (six-sided cells), their sides, the vertices they
 * share, the corner and side numbering and the accessors that turn a side
 * into vertex lists. Game 2 also keeps the light-delta tables here: how much
 * each side corner changes when a light source is switched.
 *
 * The number of segments in use is the count of Segments.
 */
#pragma once

#include "vkconfig.h"
#include "maths.h"
#include "valptridx.h"
#include "vecmat.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace vks
{

using segnum_t = uint16_t;
constexpr std::size_t MAX_SEGMENTS = 9000;
constexpr std::size_t MAX_VERTICES = 36000;
constexpr std::size_t MAX_SIDES_PER_SEGMENT = 6;
constexpr std::size_t MAX_VERTICES_PER_SEGMENT = 8;
constexpr segnum_t segment_none = 0xffff; // a solid side: no neighbour
constexpr segnum_t segment_exit = 0xfffe; // the outside of the mine

// True when a children entry names a real segment (not none, not the exit).
constexpr bool IS_CHILD(segnum_t s)
{
	return s < segment_exit;
}

// The sides of a segment.
enum sidenum_t : uint8_t
{
	WLEFT = 0,
	WTOP = 1,
	WRIGHT = 2,
	WBOTTOM = 3,
	WBACK = 4,
	WFRONT = 5,
};

// How a side is split into faces.
enum class side_type : uint8_t
{
	quad = 1,   // one planar face
	tri_02 = 2, // two triangles split along corners 0-2
	tri_13 = 3, // split along corners 1-3
};
constexpr side_type SIDE_IS_QUAD = side_type::quad;
constexpr side_type SIDE_IS_TRI_02 = side_type::tri_02;
constexpr side_type SIDE_IS_TRI_13 = side_type::tri_13;

// Kinds of special segment (segment::special).
constexpr uint8_t SEGMENT_IS_NOTHING = 0;
constexpr uint8_t SEGMENT_IS_FUELCEN = 1;
constexpr uint8_t SEGMENT_IS_REPAIRCEN = 2;
constexpr uint8_t SEGMENT_IS_CONTROLCEN = 3;
constexpr uint8_t SEGMENT_IS_ROBOTMAKER = 4;
#if VK_GAME == 2
constexpr uint8_t SEGMENT_IS_GOAL_BLUE = 5;
constexpr uint8_t SEGMENT_IS_GOAL_RED = 6;

// Ambient-sound bits of segment::s2_flags.
constexpr uint8_t S2F_AMBIENT_WATER = 0x01;
constexpr uint8_t S2F_AMBIENT_LAVA = 0x02;
#endif // VK_GAME == 2

// The overlay texture's rotation bits in side::tmap_num2, and its number.
constexpr uint16_t TMAP_NUM2_ROTATION_MASK = 0xc000;
constexpr uint16_t TMAP_NUM2_TEXTURE_MASK = 0x3fff;

// Texture coordinates and light of a side's corner.
struct uvl
{
	fix u, v, l;
};

struct segment;

struct side
{
	// A side whose m_type is none of the three kinds.
	class illegal_type : public std::runtime_error
	{
	public:
		const segment *const m_segment; // may be null
		const side *const m_side;
		illegal_type(const segment *seg, const side *s)
		    : std::runtime_error("illegal side type"), m_segment(seg), m_side(s)
		{
		}
	};
	side_type m_type;
	uint16_t wall_num; // 0xffff none
	int16_t tmap_num;  // base texture
	int16_t tmap_num2; // overlay: texture in the low 14 bits (0 none), rotation in the top two
	std::array<uvl, 4> uvls;
	std::array<vms_vector, 2> normals;
};

struct segment
{
	uint16_t objects; // first object of the segment's list, 0xffff none
	std::array<segnum_t, MAX_SIDES_PER_SEGMENT> children;
	uint8_t light_subtracted; // bit n: the light on side n is switched off
#if VK_GAME == 2
	uint8_t slide_textures;
#endif // VK_GAME == 2
	std::array<int, MAX_VERTICES_PER_SEGMENT> verts;
	uint8_t special;
	int8_t matcen_num; // robot maker, -1 none
#if VK_GAME == 1
	int16_t value;
#else
	int8_t value;     // station number
	uint8_t s2_flags; // ambient-sound bits and flags kept from the file
#endif // VK_GAME == 1
	fix static_light;
	std::array<side, MAX_SIDES_PER_SEGMENT> sides;
};

// Corner numbers (0-7) of each side, in side order.
constexpr std::array<std::array<uint8_t, 4>, MAX_SIDES_PER_SEGMENT> Side_to_verts{{
    {7, 6, 2, 3},
    {0, 4, 7, 3},
    {0, 1, 5, 4},
    {2, 6, 5, 1},
    {4, 5, 6, 7},
    {3, 2, 1, 0},
}};
constexpr std::array<std::array<int, 4>, MAX_SIDES_PER_SEGMENT> Side_to_verts_int = [] {
	std::array<std::array<int, 4>, MAX_SIDES_PER_SEGMENT> t{};
	for (std::size_t i = 0; i < MAX_SIDES_PER_SEGMENT; ++i)
		for (std::size_t j = 0; j < 4; ++j)
			t[i][j] = Side_to_verts[i][j];
	return t;
}();
constexpr std::array<uint8_t, MAX_SIDES_PER_SEGMENT> Side_opposite{{WRIGHT, WBOTTOM, WLEFT, WTOP, WFRONT, WBACK}};

// The four vertex numbers of a side.
using side_vertnum_list_t = std::array<int, 4>;
// The corners of a side's one or two triangles.
using vertex_array_list_t = std::array<int, 6>;
struct vertex_vertnum_pair
{
	int vertex;  // vertex number
	int vertnum; // corner 0-3 within the side
};
using vertex_vertnum_array_list = std::array<vertex_vertnum_pair, 6>;

// The vertices of the mine.
extern std::array<vms_vector, MAX_VERTICES> Vertices;
extern unsigned Num_vertices;
extern int Highest_vertex_index; // Num_vertices - 1

// 1 for a quad, 2 for a triangulated side; throws side::illegal_type.
unsigned get_num_faces(const side &s);
// Entry i is the vertex at corner Side_to_verts[sidenum][i].
void get_side_verts(side_vertnum_list_t &out, const segment &seg, unsigned sidenum);
// The vertex numbers of the side's faces; answers the number of faces.
unsigned create_abs_vertex_lists(vertex_array_list_t &out, const segment &seg, const side &s, unsigned sidenum);
// The same lists as (vertex, corner) pairs; answers the number of faces.
unsigned create_all_vertnum_lists(vertex_vertnum_array_list &out, const segment &seg, const side &s, unsigned sidenum);
[[noreturn]] void create_vertex_list_from_invalid_side(const segment &seg, const side &s);

#if VK_GAME == 2
constexpr std::size_t MAX_DL_INDICES = 500;
constexpr std::size_t MAX_DELTA_LIGHTS = 10000;
// One unit of delta_light::vert_light changes a corner's light by this.
constexpr fix DL_SCALE = 2048;

// A light source side and its run of delta records.
struct dl_index
{
	segnum_t segnum;
	int8_t sidenum;
	uint8_t count;
	uint16_t index; // first record in Delta_lights
};

// How much one affected side's corners change.
struct delta_light
{
	segnum_t segnum;
	int8_t sidenum;
	std::array<uint8_t, 4> vert_light;
};

// Sorted by segment, then side, once the level is read.
extern std::array<dl_index, MAX_DL_INDICES> Dl_indices;
extern unsigned Num_static_lights;
extern std::array<delta_light, MAX_DELTA_LIGHTS> Delta_lights;
extern unsigned Num_delta_lights;
#endif // VK_GAME == 2

} // namespace vks

namespace vkc
{
template <>
struct valptridx_specialized_type_parameters<vks::segment>
{
	using index_type = vks::segnum_t;
	static constexpr std::size_t array_size = vks::MAX_SEGMENTS;
};
} // namespace vkc

namespace vks
{

using segment_array = valptridx<segment>::array_managed_type;
// The segments of the level; the count is the number in use.
extern segment_array Segments;
segment_array &get_array(const segment *);

using vsegptr_t = valptridx<segment>::vmptr;
using vcsegptr_t = valptridx<segment>::vcptr;
inline constexpr valptridx<segment>::basic_vptr_global_factory<vsegptr_t> vsegptr{};
inline constexpr valptridx<segment>::basic_vptr_global_factory<vcsegptr_t> vcsegptr{};

// The segment numbered s; throws the checked-index exception for a number
// at or above the capacity.
segment &segment_at(segnum_t s);

} // namespace vks
