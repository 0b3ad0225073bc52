/*
 * The vector-intersection search: a sphere moved along a straight line
 * from a start segment through the mine, and what it hits first (a wall,
 * an object or nothing), with the segments it passed. Also whether an
 * object's sphere touches a solid wall, where on a side's texture a point
 * lies, and which object types collide.
 */
#pragma once

#include "vkconfig.h"
#include "countarray.h"
#include "maths.h"
#include "object.h"
#include "segment.h"
#include "vecmat.h"

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace vks
{

// Bits of fvi_query::flags.
constexpr int FVI_CHECK_OBJECTS = 0x01;      // test objects
constexpr int FVI_SEE_THROUGH_WALLS = 0x02;  // pass see-through walls
constexpr int FVI_TRANSPARENT_TEXELS = 0x04; // pass them only where the texel hit is transparent
constexpr int FVI_GET_SEGLIST = 0x08;        // return the segments passed
#if VK_GAME == 2
constexpr int FVI_IGNORE_POWERUPS = 0x10; // powerups are not hit
#endif                                    // VK_GAME == 2

// fvi_info::hit_type and the search's answer.
constexpr int FVI_HIT_NONE = 0;
constexpr int FVI_HIT_WALL = 1;
constexpr int FVI_HIT_OBJECT = 2;
constexpr int FVI_HIT_BAD_START = 3; // the start point is not in the start segment, or no such segment

constexpr std::size_t MAX_FVI_SEGS = 100;

struct fvi_query
{
	const vms_vector *p0, *p1;
	segnum_t startseg;
	objnum_t thisobjnum; // the moving object, object_none for none
	fix rad;
	// Object numbers the search passes through: [first, second).
	std::pair<const objnum_t *, const objnum_t *> ignore_obj_list;
	int flags;
};

struct fvi_info
{
	using segment_array_t = vkc::count_array_t<segnum_t, MAX_FVI_SEGS>;
	int hit_type;
	vms_vector hit_pnt;
	segnum_t hit_seg;      // the segment holding hit_pnt, segment_none when none does
	int hit_side;          // the side hit
	segnum_t hit_side_seg; // the segment whose side was hit
	objnum_t hit_object;
	vms_vector hit_wallnorm;
	segment_array_t seglist; // with FVI_GET_SEGLIST
};

// The segments one search has walked.
struct fvi_segments_visited_t
{
	std::bitset<MAX_SEGMENTS> seg;
	unsigned nsegs = 0;
};

// Texture coordinates of a point on a face.
struct fvi_hitpoint
{
	fix u, v;
};

int find_vector_intersection(const fvi_query &fq, fvi_info &hit_data);

struct object_intersects_wall_result_t
{
	segnum_t seg;
	unsigned side;
};
// Whether the object's sphere touches a solid side (no neighbour, or the
// exit) near it; the _d form also tells the first such side.
bool object_intersects_wall(const object &obj);
bool object_intersects_wall_d(const object &obj, object_intersects_wall_result_t &result);

fvi_hitpoint find_hitpoint_uv(const vms_vector &pnt, const segment &seg, unsigned side, unsigned face);

// 1 where an object of the row's type collides with one of the column's.
using collision_result_table = std::array<std::array<uint8_t, MAX_OBJECT_TYPES>, MAX_OBJECT_TYPES>;
extern const collision_result_table CollisionResult;

} // namespace vks
