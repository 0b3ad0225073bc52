/*
 * The mine: segments (six-sided cells), their sides and the global
 * segment array.
 *
 * Only the records and the array are here so far; the vertex array and
 * the side accessors come with the mine.
 */
#pragma once

#include "vkconfig.h"
#include "maths.h"
#include "valptridx.h"
#include "vecmat.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace vks
{

using segnum_t = uint16_t;
constexpr std::size_t MAX_SEGMENTS = 9000;
constexpr std::size_t MAX_SIDES_PER_SEGMENT = 6;
constexpr std::size_t MAX_VERTICES_PER_SEGMENT = 8;
constexpr segnum_t segment_none = 0xffff; // a solid side: no neighbour
constexpr segnum_t segment_exit = 0xfffe; // the outside of the mine

// How a side is split into faces.
enum class side_type : uint8_t
{
	quad = 1,   // one planar face
	tri_02 = 2, // two triangles split along corners 0-2
	tri_13 = 3, // split along corners 1-3
};

// The overlay texture's rotation bits in side::tmap_num2, and its number.
constexpr uint16_t TMAP_NUM2_ROTATION_MASK = 0xc000;
constexpr uint16_t TMAP_NUM2_TEXTURE_MASK = 0x3fff;

// Texture coordinates and light of a side's corner.
struct uvl
{
	fix u, v, l;
};

struct side
{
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
	uint8_t light_subtracted;
#if VK_GAME == 2
	uint8_t slide_textures;
#endif // VK_GAME == 2
	std::array<int, MAX_VERTICES_PER_SEGMENT> verts;
	uint8_t special;
	int8_t matcen_num;
#if VK_GAME == 1
	int16_t value;
#else
	int8_t value;
	uint8_t s2_flags;
#endif // VK_GAME == 1
	fix static_light;
	std::array<side, MAX_SIDES_PER_SEGMENT> sides;
};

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

} // namespace vks
