/*
 * Questions asked of the mine: centres and directions of segments and
 * sides, which segment holds a point, which side joins two segments, how
 * far apart two points are along passable segments, how deep each segment
 * lies from a start; the split of each side into faces with its normals;
 * the ambient-sound marks of game 2; switching a side's light source off
 * and on through the level's light deltas; and the two compact encodings
 * of an object's place in the mine.
 */
#pragma once

#include "vkconfig.h"
#include "maths.h"
#include "object.h"
#include "segment.h"
#include "vecmat.h"
#include "wall.h"

#include <array>
#include <bitset>
#include <cstdint>

namespace vks
{

// Distance on either side of a plane that still counts as on it.
constexpr fix PLANE_DIST_TOLERANCE = 250;

// Which sides and faces of a segment a sphere is behind.
struct segmasks
{
	int16_t facemask;  // two bits per side, one per face
	int8_t sidemask;   // one bit per side: the sphere pokes out through it
	int8_t centermask; // one bit per side: the centre is outside it
};

using segment_depth_array_t = std::array<uint8_t, MAX_SEGMENTS>;
// One bit per segment.
using visited_segment_bitarray_t = std::bitset<MAX_SEGMENTS>;

// Non-zero while omega blobs are being scattered: find_point_seg then
// does not scan every segment.
extern int Doing_lighting_hack_flag;
// Path points of the last find_connected_distance (0 same segment, 1
// adjacent, 1000 not found).
extern int Connected_segment_distance;

void compute_segment_center(vms_vector &out, const segment &seg);
void compute_center_point_on_side(vms_vector &out, const segment &seg, unsigned sidenum);
// Centre of side iend minus centre of side istart.
void extract_vector_from_segment(const segment &seg, vms_vector &out, unsigned istart, unsigned iend);
void extract_forward_vector_from_segment(const segment &seg, vms_vector &out);
void extract_right_vector_from_segment(const segment &seg, vms_vector &out);
void extract_up_vector_from_segment(const segment &seg, vms_vector &out);
void extract_orient_from_segment(vms_matrix *out, const segment &seg);

segmasks get_seg_masks(const vms_vector &point, const segment &seg, fix rad);
// The segment that holds the point, segment_none when none does. The
// search starts at hint (segment_none: scan every segment).
segnum_t find_point_seg(const vms_vector &point, segnum_t hint);
// Called whenever the segments' corners or children are read or built
// afresh; tables made from them compare mine_generation() with the value
// they were made for and are made again once it has moved on.
void mine_changed();
unsigned mine_generation();
// The first side of con_seg whose child is base_seg; 6 when none.
unsigned find_connect_side(segnum_t base_seg, const segment &con_seg);
// Distance from p0 in seg0 to p1 in seg1 through segments whose joining
// sides pass wid_flag (0: every side with a child), searching at most
// max_depth segments deep (-1: no limit); 0x7fffffff when no path.
fix find_connected_distance(const vms_vector &p0, segnum_t seg0, const vms_vector &p1, segnum_t seg1, int max_depth, WALL_IS_DOORWAY_mask_t wid_flag);
// Breadth-first depth (from 1, saturating at 255) of every segment
// reachable from start; limit, when not null, allows a segment by a
// non-zero byte. Answers one more than the depth of the last segment.
unsigned set_segment_depths(segnum_t start, const segment_depth_array_t *limit, segment_depth_array_t &depth);
// A random point between the centre and a random corner.
void pick_random_point_in_seg(vms_vector &out, const segment &seg);

// Sort four vertex numbers ascending; negate_flag tells whether the
// sorted order runs against the side's corner order.
void get_verts_for_normal(int va, int vb, int vc, int vd, int &v0, int &v1, int &v2, int &v3, int &negate_flag);
// Split a side into faces and compute their normals from its vertices.
void create_walls_on_side(segment &seg, unsigned sidenum);
void validate_segment_side(segment &seg, unsigned sidenum);
void validate_segment(segment &seg);
void validate_segment_all();

#if VK_GAME == 2
constexpr std::size_t MAX_FCD_CACHE = 8;
struct fcd_data
{
	segnum_t seg0, seg1; // seg0 segment_none: empty
	int csd;             // path points
	fix dist;
};
extern std::array<fcd_data, MAX_FCD_CACHE> Fcd_cache;
extern unsigned Fcd_index;
extern fix64 Last_fcd_flush_time;

void flush_fcd_cache();
void add_to_fcd_cache(segnum_t seg0, segnum_t seg1, int depth, fix dist);

// Two bits per segment, for the ambient-sound marks.
using ambient_scratch_t = std::array<uint8_t, MAX_SEGMENTS>;
void set_ambient_sound_flags();
void ambient_mark_bfs(segnum_t seg, ambient_scratch_t &scratch, int depth, uint8_t bit);

// Switch the light source on a side off or on; false when it already was.
bool subtract_light(segnum_t segnum, unsigned sidenum);
bool add_light(segnum_t segnum, unsigned sidenum);
void change_light(segnum_t segnum, unsigned sidenum, int dir);
void change_segment_light(segnum_t segnum, unsigned sidenum, int dir);
void apply_light_to_segment(visited_segment_bitarray_t &visited, segnum_t segnum, const vms_vector &segment_center, fix light_intensity, int recursion_depth);
// Apply again every switched-off light (after a restored game).
void apply_all_changed_light();
void clear_light_subtracted();
#endif // VK_GAME == 2

// An object's place as 23 packed bytes: coarse orientation, position
// relative to corner vertex 0 of its segment, coarse velocity.
struct shortpos
{
	std::array<int8_t, 9> bytemat;
	int16_t xo, yo, zo;
	uint16_t segment;
	int16_t velx, vely, velz;
};
// Orientation as a quaternion, full position and velocities (46 bytes).
struct quaternionpos
{
	vms_quaternion orient;
	vms_vector pos;
	int16_t segment;
	vms_vector vel;
	vms_vector rotvel;
};
constexpr std::size_t SHORTPOS_SIZE = 23;
constexpr std::size_t QUATERNIONPOS_SIZE = 46;

void create_shortpos_native(shortpos *out, const object &obj);
void create_shortpos_little(shortpos *out, const object &obj);
void extract_shortpos_little(object &obj, const shortpos *in);
void create_quaternionpos(quaternionpos *out, const object &obj, int swap_bytes);
void extract_quaternionpos(object &obj, const quaternionpos *in, int swap_bytes);

} // namespace vks
