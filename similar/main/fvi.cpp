/*
 * The vector-intersection search.
 *
 * The search walks from the start segment through every side the moving
 * sphere's end point lies behind: a side that can be passed leads into the
 * neighbour, searched the same way; a side that cannot is a wall hit. The
 * objects of each segment walked are tested against the line as spheres.
 * The nearest hit (by squared distance from the start) wins.
 *
 * The state of one search lives in the file-local globals below; the wall
 * normal and the side segment of the last wall hit stay as they were when
 * a later search hits no wall.
 */
#include "fvi.h"

#include "bm.h"
#include "cheats.h"
#include "gameseg.h"
#include "laser.h"
#include "multi.h"
#include "piggy.h"
#include "rle.h"
#include "robot.h"
#include "texmerge.h"
#include "wall.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace vks
{

namespace
{

// A walk stops looking into further segments once it has entered this
// many.
constexpr unsigned MAX_WALKED_SEGS = 99;

// Depth of the running fvi_sub calls: 1 inside the outermost one. find_vector_intersection sets it
// back to 0 before each search, so a search cut short by an exception leaves no wrong depth
// behind.
int fvi_nest_count;
objnum_t fvi_hit_object;
// fvi_hit_seg2 takes the segment of a wall hit whose hit point has its centre outside that
// segment, as can happen with a wide sphere. It serves as a second choice when the segment of the
// hit is worked out.
segnum_t fvi_hit_seg, fvi_hit_seg2;
// Stays -1 when a search meets no wall.
int fvi_hit_side;
segnum_t fvi_hit_side_seg;
vms_vector wall_norm;

// The globals a sub-search may change; put back when its hit loses.
struct fvi_hit_state
{
	vms_vector norm;
	objnum_t hit_object;
	segnum_t hit_seg, hit_seg2;
	int hit_side;
	segnum_t hit_side_seg;
	// The values are listed in the order the members are declared, which is what pairs them up. A
	// new global that fvi_sub changes needs a member, a place in this list and a line in
	// restore(), or a losing branch will leave its value behind.
	static fvi_hit_state save()
	{
		return {wall_norm, fvi_hit_object, fvi_hit_seg, fvi_hit_seg2, fvi_hit_side, fvi_hit_side_seg};
	}
	void restore() const
	{
		wall_norm = norm;
		fvi_hit_object = hit_object;
		fvi_hit_seg = hit_seg;
		fvi_hit_seg2 = hit_seg2;
		fvi_hit_side = hit_side;
		fvi_hit_side_seg = hit_side_seg;
	}
};

// Tests against the capacity of the segment table, not the number of segments in the mine. It runs
// before a segment number is used as an index into the visited bits.
void check_segment_range(unsigned s)
{
	if (s >= MAX_SEGMENTS)
		throw std::out_of_range("index exceeds segment range");
}

// A negative number turns into a very large unsigned one, so at() sees it as far past the end and
// not as a place before the array.
const vms_vector &vertex(int v)
{
	return Vertices.at(static_cast<unsigned>(v));
}

// Append src to dst; a full list takes no more and the rest is dropped.
void append_segments(fvi_info::segment_array_t &dst, const fvi_info::segment_array_t &src)
{
	for (const segnum_t s : src)
	{
		// Stopping one short of MAX_FVI_SEGS keeps a slot free, so find_vector_intersection can
		// still add the hit segment at the end of a full list.
		if (dst.size() >= MAX_FVI_SEGS - 1)
			break;
		dst.push_back(s);
	}
}

fix component(const vms_vector &v, unsigned i)
{
	return i == 0 ? v.x : i == 1 ? v.y
	                             : v.z;
}

// The two coordinates a face is projected onto for the inside test: the
// normal's largest component is dropped, and the order of the other two
// keeps the face's corners turning the same way.
void face_projection(const vms_vector &n, unsigned &i, unsigned &j)
{
	// Each row holds the two axes left after dropping x, y or z, in cyclic order. For a normal of
	// (0, 0, -1) z is dropped and i, j are x, y; for (0, 0, 1) they are swapped to y, x. Without
	// the swap the sign test in check_point_to_face would turn round for half of the faces.
	static constexpr unsigned ij_table[3][2] = {{1, 2}, {2, 0}, {0, 1}};
	const fix ax = std::abs(n.x), ay = std::abs(n.y), az = std::abs(n.z);
	unsigned biggest;
	// The comparisons are strict, so equal components still give one definite axis: (1, 1, 1)
	// drops z, and (1, 1, 0) drops y.
	if (ax > ay)
		biggest = ax > az ? 0 : 2;
	else
		biggest = ay > az ? 1 : 2;
	if (component(n, biggest) > 0)
	{
		i = ij_table[biggest][1];
		j = ij_table[biggest][0];
	}
	else
	{
		i = ij_table[biggest][0];
		j = ij_table[biggest][1];
	}
}

// Bit e set: the point lies outside edge e of the face.
unsigned check_point_to_face(const vms_vector &p, const side &s, unsigned face, unsigned nv, const vertex_array_list_t &vl)
{
	unsigned i, j;
	face_projection(s.normals[face], i, j);
	const fix check_i = component(p, i), check_j = component(p, j);
	unsigned edgemask = 0;
	for (unsigned edge = 0; edge < nv; ++edge)
	{
		// Face 1 of a side split in two starts at entry 3 of the list. The modulo joins the last
		// corner to the first, which closes the outline.
		const vms_vector &v0 = vertex(vl[face * 3 + edge]);
		const vms_vector &v1 = vertex(vl[face * 3 + (edge + 1) % nv]);
		const fix edge_i = component(v1, i) - component(v0, i);
		const fix edge_j = component(v1, j) - component(v0, j);
		// A 2D cross product whose sign tells the side of the edge. With an edge from (0, 0) to
		// (0, 10), the point (1, 5) gives 1 * 10 = 10 and is inside, (-1, 5) gives -10 and is
		// outside. A point exactly on the edge gives 0 and counts as inside, so no gap opens
		// between two faces that share it. The result is kept in 64 bits because the sign must
		// survive large products.
		const fix64 c = fixmul64(check_i - component(v0, i), edge_j) - fixmul64(check_j - component(v0, j), edge_i);
		if (c < 0)
			edgemask |= 1u << edge;
	}
	return edgemask;
}

// The mask must have a bit set or the loop does not end; both callers deal with 0 first. The
// lowest edge wins: 0b1100 gives 2.
unsigned first_edge(unsigned edgemask)
{
	unsigned e = 0;
	while (!(edgemask & 1))
	{
		edgemask >>= 1;
		++e;
	}
	return e;
}

// 0 the sphere misses the face, 1 its centre lies on the face, 2 it
// touches the first edge its centre lies outside of.
int check_sphere_to_face(const vms_vector &p, const side &s, unsigned face, unsigned nv, fix rad, const vertex_array_list_t &vl)
{
	const unsigned edgemask = check_point_to_face(p, s, face, nv, vl);
	if (!edgemask)
		return 1;
	const unsigned e = first_edge(edgemask);
	const vms_vector &v0 = vertex(vl[face * 3 + e]);
	const vms_vector &v1 = vertex(vl[face * 3 + (e + 1) % nv]);
	vms_vector edgevec, checkvec;
	vm_vec_sub(edgevec, v1, v0);
	// Normalizing returns the old length and leaves a unit vector, so the dot product below is a
	// distance along the edge that can be compared with that length.
	const fix edgelen = vm_vec_normalize(edgevec);
	vm_vec_sub(checkvec, p, v0);
	const fix d = vm_vec_dot(edgevec, checkvec);
	// The foot of the perpendicular falls beyond an end of the edge. This counts as a miss, even
	// when the sphere reaches round the corner.
	if (d < 0 || d > edgelen)
		return 0;
	vms_vector closest;
	vm_vec_scale_add(closest, v0, edgevec, d);
	// The radius is squared as a raw number in 64 bits, without the shift of fixmul, to match the
	// scale of vm_vec_dist2.
	const fix64 rad2 = static_cast<fix64>(rad) * rad;
	return static_cast<fix64>(vm_vec_dist2(p, closest)) <= rad2 ? 2 : 0;
}

// Where a sphere of radius rad moving from p0 to p1 meets the plane
// through plane_pnt; false when it does not within the move.
bool find_plane_line_intersection(vms_vector &newp, const vms_vector &plane_pnt, const vms_vector &plane_norm, const vms_vector &p0, const vms_vector &p1, fix rad)
{
	vms_vector d, w;
	vm_vec_sub(d, p1, p0);
	vm_vec_sub(w, p0, plane_pnt);
	// Positive when the move goes against the normal, that is towards the front of the plane.
	// Starting 10 in front with radius 2 and moving 20 straight at it gives den = 20 and num = 10
	// - 2 = 8, so newp lies 8/20 of the way along. A move parallel to the plane gives 0 and cannot
	// be divided by.
	const fix den = -vm_vec_dot(plane_norm, d);
	if (den == 0)
		return false;
	fix num = vm_vec_dot(plane_norm, w) - rad;
	// Keep num / den from overflowing the scale below.
	if (den > 0 && (-static_cast<fix64>(num) >> 15) >= den)
		num = static_cast<fix>(static_cast<uint32_t>(den) << 15);
	// A fraction above 1 means the plane is reached only after the end of the move. A negative
	// fraction is let through: a sphere that already overlaps the plane at the start gets a newp
	// behind p0, which pushes it back out.
	if ((den > 0 && num > den) || (den < 0 && num < den))
		return false;
	if ((std::abs(static_cast<fix64>(num)) >> 15) >= std::abs(static_cast<fix64>(den)))
		return false;
	vm_vec_scale2(d, num, den);
	vm_vec_add(newp, p0, d);
	return true;
}

// Taking the lowest corner number makes the choice independent of the order in which the corners
// are listed: 12, 7, 30, 9 and 9, 30, 7, 12 both give 7. With two triangles only entries 0 and 2
// are considered.
unsigned face_plane_vertex(const vertex_array_list_t &vl, unsigned num_faces)
{
	if (num_faces == 2)
		return static_cast<unsigned>(std::min(vl[0], vl[2]));
	return static_cast<unsigned>(std::min({vl[0], vl[1], vl[2], vl[3]}));
}

// Finds where the sphere's centre is when its surface touches the plane, then asks whether the
// point of contact belongs to the face. The result is that of check_sphere_to_face, and newp has a
// use only when it is not 0.
int check_line_to_face(vms_vector &newp, const vms_vector &p0, const vms_vector &p1, const segment &seg, unsigned sidenum, unsigned face, unsigned nv, fix rad)
{
	const side &s = seg.sides[sidenum];
	vertex_array_list_t vl;
	const unsigned num_faces = create_abs_vertex_lists(vl, seg, s, sidenum);
	const vms_vector &norm = s.normals[face];
	if (!find_plane_line_intersection(newp, vertex(static_cast<int>(face_plane_vertex(vl, num_faces))), norm, p0, p1, rad))
		return 0;
	// newp is the centre, one radius off the plane. Going back by rad along the normal brings the
	// test point onto the plane; newp itself stays the centre, since that is where the mover must
	// stop.
	vms_vector checkp = newp;
	if (rad)
		vm_vec_scale_add2(checkp, norm, -rad);
	return check_sphere_to_face(checkp, s, face, nv, rad, vl);
}

// The determinant of the matrix with rows rvec, uvec and fvec. The products are nested so that
// each fixmul brings the scale back to that of a fix.
fix calc_det_value(const vms_matrix &det)
{
	return fixmul(det.rvec.x, fixmul(det.uvec.y, det.fvec.z)) - fixmul(det.rvec.x, fixmul(det.uvec.z, det.fvec.y)) -
	       fixmul(det.rvec.y, fixmul(det.uvec.x, det.fvec.z)) + fixmul(det.rvec.y, fixmul(det.uvec.z, det.fvec.x)) +
	       fixmul(det.rvec.z, fixmul(det.uvec.x, det.fvec.y)) - fixmul(det.rvec.z, fixmul(det.uvec.y, det.fvec.x));
}

// The parameters of the closest approach of the lines p1 + t1 v1 and
// p2 + t2 v2 (both 0 for parallel lines).
void check_line_to_line(fix &t1, fix &t2, const vms_vector &p1, const vms_vector &v1, const vms_vector &p2, const vms_vector &v2)
{
	vms_matrix det;
	// The cross product is shared by both determinants and only the uvec row changes between them.
	// With p1 = (0, 0, 0), v1 = (1, 0, 0), p2 = (3, -2, 0) and v2 = (0, 1, 0) it is (0, 0, 1), and
	// t1 = 3, t2 = 2: both lines reach (3, 0, 0). The parameters are distances only if v1 and v2
	// have length 1.
	vm_vec_cross(det.fvec, v1, v2);
	const fix cross_mag2 = vm_vec_dot(det.fvec, det.fvec);
	// Fixed-point rounding makes this true for nearly parallel lines as well, and dividing by 0
	// must be avoided.
	if (cross_mag2 == 0)
	{
		t1 = t2 = 0;
		return;
	}
	vm_vec_sub(det.rvec, p2, p1);
	det.uvec = v2;
	t1 = fixdiv(calc_det_value(det), cross_mag2);
	det.uvec = v1;
	t2 = fixdiv(calc_det_value(det), cross_mag2);
}

// Both ends of the move lie behind the face: the sphere can only meet the
// face's edge nearest the start, unless the start is over the face.
int special_check_line_to_face(vms_vector &newp, const vms_vector &p0, const vms_vector &p1, const segment &seg, unsigned sidenum, unsigned face, unsigned nv, fix rad)
{
	const side &s = seg.sides[sidenum];
	vertex_array_list_t vl;
	create_abs_vertex_lists(vl, seg, s, sidenum);
	const unsigned edgemask = check_point_to_face(p0, s, face, nv, vl);
	if (!edgemask)
		return check_line_to_face(newp, p0, p1, seg, sidenum, face, nv, rad);
	const unsigned e = first_edge(edgemask);
	const vms_vector &edge_v0 = vertex(vl[face * 3 + e]);
	const vms_vector &edge_v1 = vertex(vl[face * 3 + (e + 1) % nv]);
	vms_vector edge_vec, move_vec;
	vm_vec_sub(edge_vec, edge_v1, edge_v0);
	const fix edge_len = vm_vec_normalize(edge_vec);
	vm_vec_sub(move_vec, p1, p0);
	const fix move_len = vm_vec_normalize(move_vec);
	fix edge_t, move_t;
	check_line_to_line(edge_t, move_t, edge_v0, edge_vec, p0, move_vec);
	// The edge may lie up to one radius past the end of the move, because the front of the sphere
	// gets there before its centre does.
	if (move_t < 0 || move_t > move_len + rad)
		return 0;
	// The closest approach is that of endless lines, so both parameters are brought back onto the
	// real edge and the real move before the distance is measured.
	edge_t = std::clamp(edge_t, 0, edge_len);
	move_t = std::min(move_t, move_len);
	vms_vector closest_edge, closest_move;
	vm_vec_scale_add(closest_edge, edge_v0, edge_vec, edge_t);
	vm_vec_scale_add(closest_move, p0, move_vec, move_t);
	const fix64 dist2 = vm_vec_dist2(closest_edge, closest_move);
	// Only three quarters of the radius count here, so a sphere that merely brushes an edge can
	// slide past. With rad 0 no distance is below 0, and a point does not hit an edge this way.
	const fix64 r = static_cast<fix64>(rad) * 15 / 20;
	if (dist2 < r * r || dist2 < r)
	{
		// Stops the centre one radius short of the closest approach: with move_t 5 and rad 2 it
		// stops at 3. When move_t is less than rad the point lies behind p0.
		vm_vec_scale_add(newp, p0, move_vec, move_t - rad);
		return 2;
	}
	return 0;
}

// Squared distance from p0 to where the line first meets the sphere; 0 for
// no hit.
fix64 check_vector_to_sphere_1(vms_vector &intp, const vms_vector &p0, const vms_vector &p1, const vms_vector &sphere_pos, fix sphere_rad)
{
	vms_vector d, dn, w;
	vm_vec_sub(d, p1, p0);
	vm_vec_sub(w, sphere_pos, p0);
	const fix mag_d = vm_vec_copy_normalize(dn, d);
	const fix64 rad2 = static_cast<fix64>(sphere_rad) * sphere_rad;
	if (mag_d == 0)
	{
		const fix64 int_dist = vm_vec_mag2(w);
		intp = p0;
		return int_dist < rad2 ? int_dist : 0;
	}
	const fix w_dist = vm_vec_dot(dn, w);
	// A sphere whose centre lies behind the start is no hit even if it overlaps the start, so an
	// object can move away from something it touches.
	if (w_dist < 0 || w_dist > mag_d + sphere_rad)
		return 0;
	vms_vector closest;
	vm_vec_scale_add(closest, p0, dn, w_dist);
	const fix64 dist2 = vm_vec_dist2(closest, sphere_pos);
	if (dist2 >= rad2)
		return 0;
	// Half the length of the line inside the sphere. The squares are raw, so a shift by 16 makes
	// them a fix again: 2.0 is 131072, its square 2^34, and shifted 2^18, which is 4.0. For a
	// centre 10 ahead, 3 to the side and a radius of 5, this is 4 and the hit comes at 10 - 4 = 6.
	const fix shorten = fix_sqrt(static_cast<fix>((rad2 - dist2) >> 16));
	const fix int_dist = w_dist - shorten;
	// Either the start is already inside the sphere or the surface lies past the end of the move.
	// In the first case the hit is at p0 itself, and 1 is returned because 0 would mean no hit.
	if (int_dist > mag_d || int_dist < 0)
	{
		intp = p0;
		return static_cast<fix64>(vm_vec_dist2(p0, sphere_pos)) < rad2 ? 1 : 0;
	}
	vm_vec_scale_add(intp, p0, dn, int_dist);
	return static_cast<fix64>(int_dist) * int_dist;
}

bool robot_attacks(const object &o)
{
	return o.type == OBJ_ROBOT && o.id < Robot_info.size() && Robot_info[o.id].attack_type;
}

bool coop_player_shot(const object &o)
{
	return (Game_mode & GM_MULTI_COOP) && o.type == OBJ_WEAPON && o.ctype.laser_info.parent_type == OBJ_PLAYER;
}

// The line against one object; 0 for no hit, else the squared distance.
fix64 check_vector_to_object(vms_vector &intp, const vms_vector &p0, const vms_vector &p1, fix rad, const object &obj, const object *otherobj)
{
	// Shrunken sizes let some objects come closer than their full radius. fvi_sub cuts the moving
	// radius by the same rule: two players of size 4 meet at 2 + 2 = 4 and not at 8. Without a
	// moving object the player's size is left whole.
	fix size = obj.size;
	if (robot_attacks(obj))
		size = size * 3 / 4;
	if (obj.type == OBJ_PLAYER && otherobj && (otherobj->type == OBJ_PLAYER || coop_player_shot(*otherobj)))
		size /= 2;
	return check_vector_to_sphere_1(intp, p0, p1, obj.pos, size + rad);
}

// The range test comes before the number is used to form an address in the object table.
bool is_local_ghost(objnum_t thisobjnum)
{
	return cheats.ghostphysics && thisobjnum < MAX_OBJECTS && ConsoleObject == &Objects.data()[thisobjnum];
}

// Whether the texel of the side's texture under point is transparent.
bool check_trans_wall(const vms_vector &pnt, const segment &seg, unsigned sidenum, unsigned face)
{
	const side &s = seg.sides[sidenum];
	const fvi_hitpoint hp = find_hitpoint_uv(pnt, seg, sidenum, face);
	const unsigned tmap = static_cast<uint16_t>(s.tmap_num);
	if (tmap >= MAX_TEXTURES)
		return false;
	const grs_bitmap *bm;
	// With an overlay the two textures have to be looked at as merged, since the overlay can cover
	// a hole in the base or the other way round.
	if (s.tmap_num2 & TMAP_NUM2_TEXTURE_MASK)
		bm = texmerge_get_cached_bitmap(tmap, static_cast<uint16_t>(s.tmap_num2));
	else
		bm = piggy_paged_in(Textures[tmap]);
	if (!bm)
		return false;
	// A packed bitmap cannot be indexed by row and column, so it is unpacked first.
	if (bm->bm_flags & BM_FLAG_RLE)
		bm = &_rle_expand_texture(*bm);
	if (!bm->bm_data || !bm->bm_w || !bm->bm_h)
		return false;
	const unsigned w = bm->bm_w, h = bm->bm_h;
	// The coordinates are 16.16 fractions of the texture and wrap with it. For a width of 64, u =
	// 1.25 gives 80 % 64 = 16. A negative u of -0.25 wraps as an unsigned number to 65520 % 64 =
	// 48, which is right because 64 divides 65536.
	const unsigned bmx = ((w * static_cast<uint32_t>(hp.u)) >> 16) % w;
	const unsigned bmy = ((h * static_cast<uint32_t>(hp.v)) >> 16) % h;
	return bm->bm_data[bmy * static_cast<unsigned>(bm->bm_rowsize) + bmx] == 255;
}

// Whether the search passes the side through the face at hit_point.
bool side_is_passable(const segment &seg, unsigned sidenum, unsigned face, const vms_vector &hit_point, objnum_t thisobjnum, int flags)
{
	const segnum_t child = seg.children[sidenum];
	// This comes before the ghost test, so the ghost cheat passes walls between segments but does
	// not leave the mine through a side without a neighbour.
	if (!IS_CHILD(child))
		return false;
	const side &s = seg.sides[sidenum];
	if (s.wall_num == wall_none)
		return true;
	WALL_IS_DOORWAY_result_t wid = wall_is_doorway(s);
	if (is_local_ghost(thisobjnum))
		wid |= WID_FLY_FLAG;
	if (wid & WID_FLY_FLAG)
		return true;
	// A wall that blocks flight may still let the line through if it can be seen past. Which of
	// the two rules applies depends on the caller's flags, and the texel is read last because it
	// needs the texture in memory.
	if ((wid & WID_RENDER_FLAG) && (wid & WID_RENDPAST_FLAG))
	{
		if (flags & FVI_SEE_THROUGH_WALLS)
			return true;
		if ((flags & FVI_TRANSPARENT_TEXELS) && check_trans_wall(hit_point, seg, sidenum, face))
			return true;
	}
	return false;
}

// The list runs from first up to, but not including, second; a null first means that there is no
// list.
bool in_ignore_list(objnum_t o, const fvi_query &fq)
{
	return fq.ignore_obj_list.first && std::find(fq.ignore_obj_list.first, fq.ignore_obj_list.second, o) != fq.ignore_obj_list.second;
}

struct sub_result
{
	// The nearest hit, or the end of the move when nothing was hit. seg can be segment_none even
	// with a hit, so a caller has to test it.
	vms_vector pnt;
	segnum_t seg;
};

// Searches one segment and, by recursion, those beyond its open sides. p0 and p1 stay those of the
// whole move at every depth, so distances found in different segments can be compared directly.
// visited is shared by all branches, which bounds the recursion, while seglist belongs to this
// call and is joined to the caller's list only if the branch is of use. entry_seg is the segment
// the walk came from.
int fvi_sub(sub_result &out, const vms_vector &p0, segnum_t startseg, const vms_vector &p1, fix rad, const fvi_query &fq, fvi_info::segment_array_t &seglist, segnum_t entry_seg, fvi_segments_visited_t &visited)
{
	const segment &seg = segment_at(startseg);
	const objnum_t thisobjnum = fq.thisobjnum;
	const object *const thisobj = thisobjnum < MAX_OBJECTS ? &Objects.data()[thisobjnum] : nullptr;
	const int flags = fq.flags;
	int hit_type = FVI_HIT_NONE;
	segnum_t hit_seg = segment_none, hit_none_seg = segment_none;
	fvi_info::segment_array_t hit_none_seglist;
	vms_vector closest_hit_point{};
	fix64 closest_d = std::numeric_limits<fix64>::max();

	if (flags & FVI_GET_SEGLIST)
	{
		seglist.clear();
		seglist.push_back(startseg);
	}
	++fvi_nest_count;

	if (flags & FVI_CHECK_OBJECTS)
	{
		for (objnum_t objnum = seg.objects; objnum < MAX_OBJECTS; objnum = Objects.data()[objnum].next)
		{
			const object &obj = Objects.data()[objnum];
			if (obj.flags & OF_SHOULD_BE_DEAD)
				continue;
			if (objnum == thisobjnum)
				continue;
			// Both types are checked before they index the collision table. Without a moving
			// object none of these tests apply and the line meets objects of every type.
			if (thisobj && (obj.type >= MAX_OBJECT_TYPES || thisobj->type >= MAX_OBJECT_TYPES || laser_are_related(objnum, thisobjnum) || !CollisionResult[thisobj->type][obj.type]))
				continue;
			if (in_ignore_list(objnum, fq))
				continue;
#if VK_GAME == 2
			if ((flags & FVI_IGNORE_POWERUPS) && obj.type == OBJ_POWERUP)
				continue;
#endif // VK_GAME == 2
			fix fudged_rad = rad;
			if (thisobj)
			{
#if VK_GAME == 2
				if (thisobj->type == OBJ_ROBOT && obj.type == OBJ_ROBOT)
					continue;
				if (robot_attacks(*thisobj))
					fudged_rad = rad * 3 / 4;
#else
				if (thisobj->type == OBJ_ROBOT && obj.type == OBJ_ROBOT)
				{
					if (!robot_attacks(*thisobj) || !robot_attacks(obj))
						continue;
					fudged_rad = rad * 3 / 4;
				}
#endif // VK_GAME == 2
				if (thisobj->type == OBJ_PLAYER && (obj.type == OBJ_PLAYER || coop_player_shot(obj)))
					fudged_rad = rad / 2;
			}
			vms_vector hit_point;
			const fix64 d = check_vector_to_object(hit_point, p0, p1, fudged_rad, obj, thisobj);
			// 0 means a miss, so it must not be taken for the smallest distance.
			if (d && d < closest_d)
			{
				closest_d = d;
				closest_hit_point = hit_point;
				hit_type = FVI_HIT_OBJECT;
				// Written at once, before it is known whether this branch wins. The calling level
				// puts the old value back if it loses.
				fvi_hit_object = objnum;
			}
		}
	}

	fix wall_rad = rad;
	// Something that does not collide with walls is led through the mine as a point, so its size
	// does not catch on sides. The objects are still tested with the full radius, and the deeper
	// calls get rad for that reason.
	if (thisobj && thisobj->type < MAX_OBJECT_TYPES && !CollisionResult[thisobj->type][OBJ_WALL])
		wall_rad = 0;
	const unsigned startmask = static_cast<uint16_t>(get_seg_masks(p0, seg, wall_rad).facemask);
	const segmasks masks = get_seg_masks(p1, seg, wall_rad);
	const unsigned endmask = static_cast<uint16_t>(masks.facemask);
	// The end point lies in this segment, which makes it the answer if nothing is hit.
	if (masks.centermask == 0)
		hit_none_seg = startseg;

	for (unsigned sidenum = 0; sidenum < MAX_SIDES_PER_SEGMENT; ++sidenum)
	{
		const side &s = seg.sides[sidenum];
		const unsigned num_faces = get_num_faces(s);
		const unsigned nv = num_faces == 2 ? 3 : 4;
		for (unsigned face = 0; face < 2; ++face)
		{
			const unsigned bit = 1u << (2 * sidenum + face);
			// The masks hold two bits per side and are read upwards, so nothing is left once the
			// value is below the current bit. An endmask of 0b0100 skips bits 1 and 2, tests bit 4
			// (side 1, face 0) and leaves at bit 8.
			if (endmask < bit)
				goto quit_looking;
			if (!(endmask & bit) || seg.children[sidenum] == entry_seg)
				continue;
			vms_vector hit_point;
			// If the start is already behind the face, the plane was crossed before the move began
			// and the plain test would give a point behind the start. The other test looks at the
			// edge instead.
			const int face_hit_type = (startmask & bit) ? special_check_line_to_face(hit_point, p0, p1, seg, sidenum, face, nv, wall_rad) : check_line_to_face(hit_point, p0, p1, seg, sidenum, face, nv, wall_rad);
			if (!face_hit_type)
				continue;
			if (side_is_passable(seg, sidenum, face, hit_point, thisobjnum, flags))
			{
				const fvi_hit_state saved = fvi_hit_state::save();
				const segnum_t newsegnum = seg.children[sidenum];
				check_segment_range(newsegnum);
				if (visited.seg.test(newsegnum))
					continue;
				// Marked before the recursion and not cleared afterwards, so a segment reached by
				// two ways is searched once and a ring of segments cannot loop.
				visited.seg.set(newsegnum);
				if (++visited.nsegs > MAX_WALKED_SEGS)
					goto quit_looking;
				sub_result sub;
				fvi_info::segment_array_t temp_seglist;
				const int sub_hit_type = fvi_sub(sub, p0, newsegnum, p1, rad, fq, temp_seglist, startseg, visited);
				if (sub_hit_type != FVI_HIT_NONE)
				{
					const fix64 d = vm_vec_dist2(sub.pnt, p0);
					if (d < closest_d)
					{
						closest_d = d;
						closest_hit_point = sub.pnt;
						hit_type = sub_hit_type;
						// A branch can report a hit without a segment for it; the one found
						// earlier is then kept.
						if (sub.seg != segment_none)
							hit_seg = sub.seg;
						// The path to the winning hit follows this segment in the list. A branch
						// that loses adds nothing.
						if (flags & FVI_GET_SEGLIST)
							append_segments(seglist, temp_seglist);
					}
					else
						saved.restore();
				}
				else
				{
					saved.restore();
					// Carries the segment that holds the end point back up through the levels,
					// together with the path that leads to it.
					if (sub.seg != segment_none)
						hit_none_seg = sub.seg;
					if (flags & FVI_GET_SEGLIST)
						hit_none_seglist = temp_seglist;
				}
			}
			else
			{
				const fix64 d = vm_vec_dist2(hit_point, p0);
				if (d < closest_d)
				{
					closest_d = d;
					closest_hit_point = hit_point;
					hit_type = FVI_HIT_WALL;
					wall_norm = s.normals[face];
					// A wide sphere can touch this wall while its centre is still in a neighbour.
					// Such a segment is noted as second choice only.
					if (get_seg_masks(hit_point, seg, rad).centermask)
						fvi_hit_seg2 = startseg;
					else
						hit_seg = startseg;
					fvi_hit_seg = hit_seg;
					fvi_hit_side = static_cast<int>(sidenum);
					fvi_hit_side_seg = startseg;
				}
			}
		}
	}
quit_looking:
	if (hit_type == FVI_HIT_NONE)
	{
		out.pnt = p1;
		out.seg = hit_none_seg;
		if (hit_none_seg == segment_none)
		{
			// A branch that ended without reaching the end point must not leave its segments in
			// the caller's path. The outermost list is kept.
			if (fvi_nest_count > 1)
				seglist.clear();
		}
		else if (flags & FVI_GET_SEGLIST)
			append_segments(seglist, hit_none_seglist);
	}
	else
	{
		out.pnt = closest_hit_point;
		// In order of preference: a segment known to hold the hit point, the one that owns the
		// wall, and last the one that holds the end of the move.
		out.seg = hit_seg != segment_none ? hit_seg : fvi_hit_seg2 != segment_none ? fvi_hit_seg2
		                                                                           : hit_none_seg;
	}
	--fvi_nest_count;
	return hit_type;
}

// Spreads from the given segment into every neighbour the resting sphere reaches, until it touches
// a side with no neighbour. A door or other wall on a side that has a neighbour does not count.
// result is filled in only when true is returned, and visited must be new for each question.
bool sphere_intersects_wall(const vms_vector &pnt, segnum_t segnum, fix rad, object_intersects_wall_result_t &result, fvi_segments_visited_t &visited)
{
	check_segment_range(segnum);
	visited.seg.set(segnum);
	++visited.nsegs;
	const segment &seg = segment_at(segnum);
	const unsigned facemask = static_cast<uint16_t>(get_seg_masks(pnt, seg, rad).facemask);
	if (!facemask)
		return false;
	for (unsigned sidenum = 0; sidenum < MAX_SIDES_PER_SEGMENT; ++sidenum)
	{
		const side &s = seg.sides[sidenum];
		vertex_array_list_t vl;
		const unsigned num_faces = create_abs_vertex_lists(vl, seg, s, sidenum);
		const unsigned nv = num_faces == 2 ? 3 : 4;
		for (unsigned face = 0; face < 2; ++face)
		{
			if (!(facemask & (1u << (2 * sidenum + face))))
				continue;
			if (!check_sphere_to_face(pnt, s, face, nv, rad, vl))
				continue;
			const segnum_t child = seg.children[sidenum];
			if (!IS_CHILD(child))
			{
				result = {segnum, sidenum};
				return true;
			}
			check_segment_range(child);
			// The visited test keeps two neighbours from calling each other for ever, as the
			// sphere touches their common side from both.
			if (!visited.seg.test(child) && sphere_intersects_wall(pnt, child, rad, result, visited))
				return true;
		}
	}
	return false;
}

} // namespace

int find_vector_intersection(const fvi_query &fq, fvi_info &hit_data)
{
	const vms_vector &p0 = *fq.p0, &p1 = *fq.p1;
	fvi_hit_seg = segment_none;
	fvi_hit_side = -1;
	fvi_hit_object = object_none;
	hit_data.seglist.clear();

	// A start segment the mine does not have, or a start point outside it.
	if (fq.startseg >= Segments.get_count() || get_seg_masks(p0, segment_at(fq.startseg), 0).centermask)
	{
		hit_data.hit_type = FVI_HIT_BAD_START;
		hit_data.hit_pnt = p0;
		hit_data.hit_seg = fq.startseg >= Segments.get_count() ? segment_none : fq.startseg;
		hit_data.hit_side = 0;
		hit_data.hit_object = 0;
		hit_data.hit_side_seg = segment_none;
		hit_data.hit_wallnorm = wall_norm;
		return hit_data.hit_type;
	}

	fvi_segments_visited_t visited;
	// Marking the start keeps the walk from coming back into it through a neighbour.
	visited.seg.set(fq.startseg);
	fvi_nest_count = 0;
	fvi_hit_seg2 = segment_none;
	sub_result sub;
	const int hit_type = fvi_sub(sub, p0, fq.startseg, p1, fq.rad, fq, hit_data.seglist, segment_exit, visited);

	vms_vector hit_pnt = sub.pnt;
	segnum_t hit_seg;
	// The segment reported by the walk is trusted only if the centre of the hit point really lies
	// in it. Otherwise the segments are searched for the point, beginning at the start.
	if (sub.seg != segment_none && get_seg_masks(hit_pnt, segment_at(sub.seg), 0).centermask == 0)
		hit_seg = sub.seg;
	else
		hit_seg = find_point_seg(hit_pnt, fq.startseg);
	if (hit_seg == segment_none && hit_type == FVI_HIT_WALL && fvi_hit_seg2 != segment_none && get_seg_masks(hit_pnt, segment_at(fvi_hit_seg2), 0).centermask == 0)
		hit_seg = fvi_hit_seg2;

	if (hit_seg == segment_none)
	{
		// Try again as a point: a sphere can stop where no segment holds
		// its centre.
		sub_result point;
		// Only the point and the segment are taken from this second walk; hit_type keeps the value
		// of the first.
		fvi_sub(point, p0, fq.startseg, p1, 0, fq, hit_data.seglist, segment_exit, visited);
		if (point.seg != segment_none)
		{
			hit_seg = point.seg;
			hit_pnt = point.pnt;
		}
	}

	if ((fq.flags & FVI_GET_SEGLIST) && hit_seg != segment_none)
	{
		auto &list = hit_data.seglist;
		const auto i = list.find(hit_seg);
		// The walk may have gone on past the segment that holds the hit. A list of 4, 7, 9, 12
		// with the hit in 9 becomes 4, 7, 9; a segment that is missing is added, so the list ends
		// with it.
		if (i != list.end())
			list.shrink(i + 1);
		else if (list.size() < MAX_FVI_SEGS)
			list.push_back(hit_seg);
	}

	hit_data.hit_type = hit_type;
	hit_data.hit_pnt = hit_pnt;
	hit_data.hit_seg = hit_seg;
	hit_data.hit_side = fvi_hit_side;
	hit_data.hit_side_seg = fvi_hit_side_seg;
	hit_data.hit_object = fvi_hit_object;
	hit_data.hit_wallnorm = wall_norm;
	return hit_type;
}

bool object_intersects_wall(const object &obj)
{
	object_intersects_wall_result_t r;
	return object_intersects_wall_d(obj, r);
}

bool object_intersects_wall_d(const object &obj, object_intersects_wall_result_t &result)
{
	fvi_segments_visited_t visited;
	return sphere_intersects_wall(obj.pos, obj.segnum, obj.size, result, visited);
}

// Solves pnt = p1 + k0 * vec0 + k1 * vec1 in two dimensions and applies the same weights to the
// texture coordinates of the three corners. The point is expected to lie on the plane of the face.
// A sidenum or face out of range is stopped by at().
fvi_hitpoint find_hitpoint_uv(const vms_vector &pnt, const segment &seg, unsigned sidenum, unsigned face)
{
	const side &s = seg.sides.at(sidenum);
	vertex_vertnum_array_list vn;
	create_all_vertnum_lists(vn, seg, s, sidenum);
	const vms_vector &n = s.normals.at(face);
	const fix ax = std::abs(n.x), ay = std::abs(n.y), az = std::abs(n.z);
	// Drops the axis along which the face is thinnest when projected, so the triangle keeps as
	// much area as possible. The turning direction does not matter here, as it cancels out in the
	// quotient for k1.
	const unsigned biggest = ax < ay ? (ay < az ? 2 : 1) : (ax < az ? 2 : 0);
	const unsigned ii = biggest == 0 ? 1 : 0;
	const unsigned jj = biggest == 2 ? 1 : 2;
	struct vec2d
	{
		fix i, j;
	};
	const auto project = [&](const vms_vector &v)
	{ return vec2d{component(v, ii), component(v, jj)}; };
	const auto cross = [](const vec2d &a, const vec2d &b)
	{ return fixmul(a.i, b.j) - fixmul(a.j, b.i); };
	const vec2d c0 = project(vertex(vn[face * 3].vertex));
	const vec2d p1 = project(vertex(vn[face * 3 + 1].vertex));
	const vec2d c2 = project(vertex(vn[face * 3 + 2].vertex));
	const vec2d vec0{c0.i - p1.i, c0.j - p1.j};
	const vec2d vec1{c2.i - p1.i, c2.j - p1.j};
	const vec2d checkp = project(pnt);
	// With the corners (4, 0), (0, 0), (0, 4) and the point (1, 2) the crosses are -8, 0 and 16,
	// so k1 = 0.5 and then k0 = 1 / 4 = 0.25.
	const fix k1 = -fixdiv(cross(checkp, vec0) + cross(vec0, p1), cross(vec0, vec1));
	fix k0;
	// Either coordinate would give k0; dividing by the larger one avoids a zero and loses the
	// least precision.
	if (std::abs(vec0.i) > std::abs(vec0.j))
		k0 = fixdiv(fixmul(-k1, vec1.i) + checkp.i - p1.i, vec0.i);
	else
		k0 = fixdiv(fixmul(-k1, vec1.j) + checkp.j - p1.j, vec0.j);
	const uvl &u0 = s.uvls[vn[face * 3].vertnum & 3];
	const uvl &u1 = s.uvls[vn[face * 3 + 1].vertnum & 3];
	const uvl &u2 = s.uvls[vn[face * 3 + 2].vertnum & 3];
	return {u1.u + fixmul(k0, u0.u - u1.u) + fixmul(k1, u2.u - u1.u), u1.v + fixmul(k0, u0.v - u1.v) + fixmul(k1, u2.v - u1.v)};
}

// Rows: the moving object's type; columns: the type it meets.
namespace
{

// Pairs that are not named stay 0, which means they pass through each other. Each pair stands in
// the rows of both types, so a new pair has to be entered twice for the answer not to depend on
// which of the two moves.
constexpr collision_result_table make_collision_result()
{
	collision_result_table t{};
	const auto row = [&t](object_type_t a, std::initializer_list<object_type_t> bs)
	{
		for (const object_type_t b : bs)
			t[a][b] = 1;
	};
	row(OBJ_WALL, {OBJ_ROBOT, OBJ_PLAYER, OBJ_WEAPON, OBJ_POWERUP, OBJ_DEBRIS});
	row(OBJ_ROBOT, {OBJ_WALL, OBJ_ROBOT, OBJ_PLAYER, OBJ_WEAPON, OBJ_CNTRLCEN});
	row(OBJ_HOSTAGE, {OBJ_PLAYER, OBJ_WEAPON});
#if VK_GAME == 2
	row(OBJ_PLAYER, {OBJ_WALL, OBJ_ROBOT, OBJ_HOSTAGE, OBJ_PLAYER, OBJ_WEAPON, OBJ_POWERUP, OBJ_CNTRLCEN, OBJ_CLUTTER, OBJ_MARKER});
#else
	row(OBJ_PLAYER, {OBJ_WALL, OBJ_ROBOT, OBJ_HOSTAGE, OBJ_PLAYER, OBJ_WEAPON, OBJ_POWERUP, OBJ_CNTRLCEN, OBJ_CLUTTER});
#endif // VK_GAME == 2
	row(OBJ_WEAPON, {OBJ_WALL, OBJ_ROBOT, OBJ_HOSTAGE, OBJ_PLAYER, OBJ_WEAPON, OBJ_DEBRIS, OBJ_CNTRLCEN, OBJ_CLUTTER});
	row(OBJ_POWERUP, {OBJ_WALL, OBJ_PLAYER});
	row(OBJ_DEBRIS, {OBJ_WALL, OBJ_WEAPON});
	row(OBJ_CNTRLCEN, {OBJ_ROBOT, OBJ_PLAYER, OBJ_WEAPON});
	row(OBJ_CLUTTER, {OBJ_PLAYER, OBJ_WEAPON});
#if VK_GAME == 2
	row(OBJ_MARKER, {OBJ_PLAYER});
#endif // VK_GAME == 2
	return t;
}

} // namespace

// fvi_sub also reads the OBJ_WALL column, to decide whether a mover's radius counts against walls.
const collision_result_table CollisionResult = make_collision_result();

} // namespace vks
