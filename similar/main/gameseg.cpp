/*
 * Geometry queries on the mine, side splitting, ambient-sound marks, light
 * switching and compact object positions.
 */
#include "gameseg.h"

#include "bm.h"
#include "console.h"
#include "frametime.h"
#include "game.h"
#include "lighting.h"

#include <algorithm>
#include <source_location>
#include <stdexcept>
#include <utility>
#include <vector>

namespace vks
{

// While non-zero, find_point_seg gives up after the walk from its hint and skips the test of the
// whole mine.
int Doing_lighting_hack_flag;
// Second result of find_connected_distance: 0 for the same segment, 1 for direct neighbours, 1000
// when no way was found, otherwise the number of segments on the path with both ends counted.
int Connected_segment_distance;

namespace
{

const vms_vector &vertex_of(int v)
{
	if (v < 0 || static_cast<unsigned>(v) >= MAX_VERTICES)
		throw std::out_of_range("vertex number exceeds the vertex range");
	return Vertices[v];
}

// The checked visited set: an index beyond the set's size throws.
void check_segment_range(unsigned s)
{
	if (s >= MAX_SEGMENTS)
		throw std::out_of_range("index exceeds segment range");
}

// Returns the plain sum of the four corners, so callers scale once at the end: by a quarter for a
// centre, or after subtracting two sums for a vector between sides.
vms_vector sum_of_side(const segment &seg, unsigned sidenum)
{
	vms_vector sum{};
	for (const auto corner : Side_to_verts[sidenum])
		vm_vec_add2(sum, vertex_of(seg.verts[corner]));
	return sum;
}

// The count is capped at the array size, so loops over the mine stay inside it even when the
// stored count is larger.
unsigned num_segments()
{
	return std::min<unsigned>(Segments.get_count(), MAX_SEGMENTS);
}

// Whether a side's faces bend outwards, and the vertex its face planes
// pass through (for a quad: the lowest-numbered of its four).
struct side_planes
{
	int reference;
	bool pokes_out;
};

// For a split side the reference must lie on both faces, so it is the lower-numbered end of the
// shared diagonal. The bend is judged by measuring the corner off the diagonal against the other
// face's plane: normals point into the segment, so a corner in front of that plane means the side
// bulges outwards. Of the two such corners the lower-numbered one is measured.
side_planes get_side_planes(const segment &seg, const side &s, unsigned sidenum)
{
	if (s.m_type == SIDE_IS_QUAD)
	{
		side_vertnum_list_t v;
		get_side_verts(v, seg, sidenum);
		return {*std::min_element(v.begin(), v.end()), false};
	}
	vertex_array_list_t l;
	create_abs_vertex_lists(l, seg, s, sidenum);
	const int reference = std::min(l[0], l[2]);
	const fix d = l[4] < l[1] ? vm_dist_to_plane(vertex_of(l[4]), s.normals[0], vertex_of(reference))
	                          : vm_dist_to_plane(vertex_of(l[1]), s.normals[1], vertex_of(reference));
	return {reference, d > PLANE_DIST_TOLERANCE};
}

// The planes of a side whose type is one of the three kinds.
side_planes checked_side_planes(const segment &seg, unsigned sidenum)
{
	const side &s = seg.sides[sidenum];
	if (s.m_type != SIDE_IS_QUAD && s.m_type != SIDE_IS_TRI_02 && s.m_type != SIDE_IS_TRI_13)
		throw side::illegal_type(&seg, &s);
	return get_side_planes(seg, s, sidenum);
}

} // namespace

void compute_segment_center(vms_vector &out, const segment &seg)
{
	vms_vector sum{};
	for (const int v : seg.verts)
		vm_vec_add2(sum, vertex_of(v));
	vm_vec_copy_scale(out, sum, F1_0 / 8);
}

void compute_center_point_on_side(vms_vector &out, const segment &seg, unsigned sidenum)
{
	vm_vec_copy_scale(out, sum_of_side(seg, sidenum), F1_0 / 4);
}

// The result runs from the centre of side istart to the centre of side iend and is not normalised,
// so its length is the distance between the two centres.
void extract_vector_from_segment(const segment &seg, vms_vector &out, unsigned istart, unsigned iend)
{
	vms_vector d;
	vm_vec_sub(d, sum_of_side(seg, iend), sum_of_side(seg, istart));
	vm_vec_copy_scale(out, d, F1_0 / 4);
}

void extract_forward_vector_from_segment(const segment &seg, vms_vector &out)
{
	extract_vector_from_segment(seg, out, WFRONT, WBACK);
}

void extract_right_vector_from_segment(const segment &seg, vms_vector &out)
{
	extract_vector_from_segment(seg, out, WLEFT, WRIGHT);
}

void extract_up_vector_from_segment(const segment &seg, vms_vector &out)
{
	extract_vector_from_segment(seg, out, WBOTTOM, WTOP);
}

// Only the forward and up vectors are handed over; the right vector is passed as null and left to
// the matrix routine.
void extract_orient_from_segment(vms_matrix *out, const segment &seg)
{
	vms_vector fvec, uvec;
	extract_forward_vector_from_segment(seg, fvec);
	extract_up_vector_from_segment(seg, uvec);
	vm_vector_2_matrix(*out, fvec, &uvec, nullptr);
}

// Tests a sphere against every side. The facemask has two bits per side, at 2*sn and 2*sn+1, and a
// quad uses only the lower one. The facemask and sidemask take the radius into account, while the
// centermask looks at the point alone: a point 3.0 inside a plane with a radius of 5.0 sets the
// first two but not the last. A centermask of 0 means that the point is inside.
segmasks get_seg_masks(const vms_vector &point, const segment &seg, fix rad)
{
	segmasks masks{};
	unsigned facebit = 1, sidebit = 1;
	for (unsigned sn = 0; sn < MAX_SIDES_PER_SEGMENT; ++sn, sidebit <<= 1)
	{
		const side &s = seg.sides[sn];
		const side_planes p = checked_side_planes(seg, sn);
		const vms_vector &ref = vertex_of(p.reference);
		if (s.m_type == SIDE_IS_QUAD)
		{
			const fix d = vm_dist_to_plane(point, s.normals[0], ref);
			// Widened to 64 bits because a large radius could overflow the subtraction in a 32-bit
			// fix.
			if (static_cast<int64_t>(d) - rad < -PLANE_DIST_TOLERANCE)
			{
				masks.facemask |= facebit;
				masks.sidemask |= sidebit;
				if (d < -PLANE_DIST_TOLERANCE)
					masks.centermask |= sidebit;
			}
			// A quad skips its unused second bit so that later sides keep their places in the
			// facemask.
			facebit <<= 2;
			continue;
		}
		unsigned side_hits = 0, centre_hits = 0;
		for (unsigned f = 0; f < 2; ++f, facebit <<= 1)
		{
			const fix d = vm_dist_to_plane(point, s.normals[f], ref);
			if (static_cast<int64_t>(d) - rad < -PLANE_DIST_TOLERANCE)
			{
				masks.facemask |= facebit;
				++side_hits;
				if (d < -PLANE_DIST_TOLERANCE)
					++centre_hits;
			}
		}
		// A side that bulges outwards keeps the segment convex there, so being behind either face
		// already means outside. A side that bends inwards leaves room behind one of its faces, so
		// both must be crossed.
		const unsigned needed = p.pokes_out ? 1 : 2;
		if (side_hits >= needed)
			masks.sidemask |= sidebit;
		if (centre_hits >= needed)
			masks.centermask |= sidebit;
	}
	return masks;
}

namespace
{

// One segment on the way of trace_segs: the centre bits of its sides and
// how far outside each side the point lies.
struct trace_frame
{
	segnum_t seg;
	// Zero or negative: the further outside, the lower the value. trace_segs sets an entry back to
	// zero once it has tried that side.
	std::array<fix, MAX_SIDES_PER_SEGMENT> dist;
	unsigned centermask;
};

// Fill f; answers true when the point is inside the segment.
bool trace_measure(const vms_vector &point, trace_frame &f)
{
	const segment &seg = segment_at(f.seg);
	f.centermask = 0;
	f.dist = {};
	for (unsigned sn = 0; sn < MAX_SIDES_PER_SEGMENT; ++sn)
	{
		const side &s = seg.sides[sn];
		const side_planes p = checked_side_planes(seg, sn);
		const vms_vector &ref = vertex_of(p.reference);
		if (s.m_type == SIDE_IS_QUAD)
		{
			const fix d = vm_dist_to_plane(point, s.normals[0], ref);
			if (d < -PLANE_DIST_TOLERANCE)
			{
				f.centermask |= 1u << sn;
				f.dist[sn] = d;
			}
			continue;
		}
		int64_t sum = 0;
		unsigned c = 0;
		for (unsigned face = 0; face < 2; ++face)
		{
			const fix d = vm_dist_to_plane(point, s.normals[face], ref);
			if (d < -PLANE_DIST_TOLERANCE)
			{
				sum += d;
				++c;
			}
		}
		if (c == 2 || (c == 1 && p.pokes_out))
		{
			f.centermask |= 1u << sn;
			f.dist[sn] = static_cast<fix>(c == 2 ? sum / 2 : sum);
		}
	}
	return f.centermask == 0;
}

// Walk from seg towards the point, always through the side the point lies
// furthest outside of first, backing up when a way ends. Written with its
// own stack so that a long walk cannot exhaust the program's.
segnum_t trace_segs(const vms_vector &point, segnum_t start, visited_segment_bitarray_t &visited)
{
	const unsigned limit = num_segments();
	std::vector<trace_frame> stack;
	// Answers true (and sets found) when s holds the point.
	segnum_t found = segment_none;
	const auto enter = [&](segnum_t s)
	{
		// Each segment is pushed at most once, so a stack this deep already holds as many segments
		// as the mine has.
		if (stack.size() >= limit)
		{
			con_printf(CON_DEBUG, "trace_segs: Segment not found");
			return false;
		}
		check_segment_range(s);
		if (visited[s])
			return false;
		visited[s] = true;
		trace_frame f{s, {}, 0};
		if (trace_measure(point, f))
		{
			found = s;
			return true;
		}
		stack.push_back(f);
		return false;
	};
	if (enter(start))
		return found;
	while (!stack.empty())
	{
		trace_frame &f = stack.back();
		const segment &seg = segment_at(f.seg);
		int best = -1;
		fix best_dist = 0;
		// Distances are negative and best_dist starts at 0, so a side whose entry was set to zero
		// is not picked again.
		for (unsigned sn = 0; sn < MAX_SIDES_PER_SEGMENT; ++sn)
			if ((f.centermask & (1u << sn)) && IS_CHILD(seg.children[sn]) && f.dist[sn] < best_dist)
			{
				best = static_cast<int>(sn);
				best_dist = f.dist[sn];
			}
		// No open side is left to try here, so the walk returns to the segment it came from.
		if (best < 0)
		{
			stack.pop_back();
			continue;
		}
		// Must come before enter, whose push_back may move the stack and leave f dangling. seg
		// stays usable, as it refers to the mine and not to the stack.
		f.dist[best] = 0;
		if (enter(seg.children[best]))
			return found;
	}
	return segment_none;
}

} // namespace

// Tries the cheap walk from the hint first. That walk can miss the segment when the connections do
// not lead there, so the fallback measures all segments and answers the lowest-numbered one that
// holds the point.
segnum_t find_point_seg(const vms_vector &point, segnum_t hint)
{
	if (hint != segment_none)
	{
		visited_segment_bitarray_t visited;
		const segnum_t s = trace_segs(point, hint, visited);
		if (s != segment_none)
			return s;
	}
	if (Doing_lighting_hack_flag)
		return segment_none;
	const unsigned n = num_segments();
	for (unsigned s = 0; s < n; ++s)
		if (get_seg_masks(point, Segments.data()[s], 0).centermask == 0)
			return static_cast<segnum_t>(s);
	return segment_none;
}

namespace
{
// Starts at 1: a table made for generation 0 was never made.
unsigned s_mine_generation = 1;
} // namespace

void mine_changed()
{
	// Zero is skipped on overflow: after 0xffffffff the counter goes to 1, so 0 keeps meaning
	// "never made".
	if (++s_mine_generation == 0)
		s_mine_generation = 1;
}

unsigned mine_generation()
{
	return s_mine_generation;
}

// Answers the side of con_seg that leads to base_seg, the first one if several do. When there is
// none the answer is the number of children, so callers must compare it with MAX_SIDES_PER_SEGMENT
// before using it as an index.
unsigned find_connect_side(segnum_t base_seg, const segment &con_seg)
{
	const auto &c = con_seg.children;
	return static_cast<unsigned>(std::find(c.begin(), c.end(), base_seg) - c.begin());
}

#if VK_GAME == 2
// A ring of recent search results, keyed by the ordered pair seg0 and seg1. An entry whose seg0 is
// segment_none is empty, which is why clearing that one field is enough to drop it.
std::array<fcd_data, MAX_FCD_CACHE> Fcd_cache;
// The slot written next; once the ring is full this is the oldest entry.
unsigned Fcd_index;
fix64 Last_fcd_flush_time;

void flush_fcd_cache()
{
	Fcd_index = 0;
	for (auto &c : Fcd_cache)
		c.seg0 = segment_none;
}

void add_to_fcd_cache(segnum_t seg0, segnum_t seg1, int depth, fix dist)
{
	// 0x500000 is 80.0 in 16.16 fixed point. Only longer distances are kept; a shorter one is not
	// stored and clears an entry for the same pair instead. The "unreachable" value lies above the
	// limit, so failed searches are remembered too.
	if (dist > 0x500000)
	{
		Fcd_cache[Fcd_index] = {seg0, seg1, depth, dist};
		Fcd_index = (Fcd_index + 1) % MAX_FCD_CACHE;
		return;
	}
	for (auto &c : Fcd_cache)
		if (c.seg0 == seg0 && c.seg1 == seg1)
		{
			c.seg0 = segment_none;
			break;
		}
}
#endif // VK_GAME == 2

namespace
{

// A search that found no way: remember it and answer "unreachable".
fix connected_distance_not_found([[maybe_unused]] segnum_t seg0, [[maybe_unused]] segnum_t seg1)
{
	Connected_segment_distance = 1000;
#if VK_GAME == 2
	add_to_fcd_cache(seg0, seg1, 1000, 0x7fffffff);
#endif // VK_GAME == 2
	return 0x7fffffff;
}

bool side_passes(const segment &seg, unsigned sn, WALL_IS_DOORWAY_mask_t wid_flag)
{
	return WALL_IS_DOORWAY(seg, sn) & wid_flag;
}

} // namespace

// Measures the way through the mine and not the straight line. The same segment and direct
// neighbours are answered at once; otherwise a breadth-first search from seg0 finds a path with
// the fewest segments, and the length is summed along segment centres. The answer 0x7fffffff means
// that no way was found.
fix find_connected_distance(const vms_vector &p0, segnum_t seg0, const vms_vector &p1, segnum_t seg1, int max_depth, WALL_IS_DOORWAY_mask_t wid_flag)
{
	// -1 means no depth limit; other values are capped at 62.
	if (max_depth != -1)
		max_depth = std::min(max_depth, 62);
	if (seg0 == seg1)
	{
		Connected_segment_distance = 0;
		return vm_vec_dist_quick(p0, p1).d;
	}
	const segment &s0 = segment_at(seg0);
	const segment &s1 = segment_at(seg1);
	const unsigned conn = find_connect_side(seg0, s1);
	// The passage is asked for from seg1's side of the connection. With a wid_flag of 0 this
	// shortcut does not apply and the search below runs without testing sides.
	if (conn < MAX_SIDES_PER_SEGMENT && side_passes(s1, conn, wid_flag))
	{
		Connected_segment_distance = 1;
		return vm_vec_dist_quick(p0, p1).d;
	}
#if VK_GAME == 2
	// Entries live for 0x20000, two seconds of game time. A clock that has run backwards also
	// empties the cache, since the age of its entries would then mean nothing.
	if (GameTime64 > Last_fcd_flush_time + 0x20000 || GameTime64 < Last_fcd_flush_time)
	{
		flush_fcd_cache();
		Last_fcd_flush_time = GameTime64;
	}
	else
		for (const auto &c : Fcd_cache)
			if (c.seg0 == seg0 && c.seg1 == seg1)
			{
				Connected_segment_distance = c.csd;
				return c.dist;
			}
#endif // VK_GAME == 2
	struct queue_entry
	{
		// The parent is kept so that the path can be rebuilt once seg1 is reached.
		segnum_t parent, child;
	};
	std::array<queue_entry, MAX_SEGMENTS> queue;
	// Runs parallel to queue: depth[i] is the number of steps from seg0 to queue[i].child.
	std::array<uint8_t, MAX_SEGMENTS> depth;
	visited_segment_bitarray_t visited;
	visited[seg0] = true;
	unsigned head = 0, tail = 0;
	segnum_t cur = seg0;
	unsigned cur_depth = 0;
	const segment *curp = &s0;
	bool reached = false;
	for (;;)
	{
		for (unsigned sn = 0; sn < MAX_SIDES_PER_SEGMENT; ++sn)
		{
			const segnum_t child = curp->children[sn];
			if (!IS_CHILD(child))
				continue;
			if (wid_flag && !side_passes(*curp, sn, wid_flag))
				continue;
			check_segment_range(child);
			if (visited[child])
				continue;
			if (tail >= queue.size())
				return connected_distance_not_found(seg0, seg1);
			queue[tail] = {cur, child};
			depth[tail] = static_cast<uint8_t>(std::min(cur_depth + 1, 255u));
			++tail;
			// Marked when queued, not when taken out, so a segment has at most one entry and one
			// parent.
			visited[child] = true;
			// Queuing the first segment max_depth steps away ends the whole search as unreachable,
			// whatever still waits in the queue.
			if (max_depth != -1 && static_cast<int>(cur_depth + 1) == max_depth)
				return connected_distance_not_found(seg0, seg1);
		}
		if (head == tail)
			return connected_distance_not_found(seg0, seg1);
		cur = queue[head].child;
		cur_depth = depth[head];
		++head;
		if (cur == seg1)
		{
			reached = true;
			break;
		}
		curp = &segment_at(cur);
	}
	(void)reached;
	// Follow the parents from seg1 back to seg0: P0 is seg1's centre, the
	// last point seg0's. The ends are measured from p1 and p0 instead.
	unsigned at = head - 1;
	std::vector<segnum_t> path{seg1};
	for (;;)
	{
		const segnum_t parent = queue[at].parent;
		path.push_back(parent);
		if (parent == seg0)
			break;
		// A parent was queued before its children, so searching backwards finds it. seg0 has no
		// entry of its own, which is why the loop above has to stop on reaching it.
		while (queue[at].child != parent)
			--at;
	}
	const unsigned n = static_cast<unsigned>(path.size());
	std::vector<vms_vector> centre(n);
	for (unsigned i = 0; i < n; ++i)
		compute_segment_center(centre[i], segment_at(path[i]));
	// For a path of four segments the sum is p1 to centre[1], centre[1] to centre[2], and
	// centre[2] to p0. The centres of the two end segments are left out.
	fix64 dist = vm_vec_dist_quick(p1, centre[1]).d;
	for (unsigned i = 1; i + 2 < n; ++i)
		dist += vm_vec_dist_quick(centre[i], centre[i + 1]).d;
	dist += vm_vec_dist_quick(p0, centre[n - 2]).d;
	// Summed in 64 bits and capped one below 0x7fffffff, so a very long way is not taken for an
	// unreachable one.
	const fix answer = static_cast<fix>(std::min<fix64>(dist, 0x7ffffffe));
	Connected_segment_distance = static_cast<int>(n);
#if VK_GAME == 2
	add_to_fcd_cache(seg0, seg1, static_cast<int>(n), answer);
#endif // VK_GAME == 2
	return answer;
}

// Breadth-first numbering in which start gets 1, its neighbours 2 and so on. With a limit,
// children whose entry there is zero are not entered; start itself is not tested. Entries of
// segments that are not reached stay as they were, so the caller must prepare depth. Returns the
// deepest number plus one, thus 2 for a start without neighbours.
unsigned set_segment_depths(segnum_t start, const segment_depth_array_t *limit, segment_depth_array_t &depth)
{
	check_segment_range(start);
	visited_segment_bitarray_t visited;
	std::array<segnum_t, MAX_SEGMENTS> queue;
	unsigned head = 0, tail = 0;
	queue[tail++] = start;
	visited[start] = true;
	depth[start] = 1;
	unsigned last = 1;
	while (head < tail)
	{
		const segnum_t s = queue[head++];
		const unsigned d = depth[s];
		// Depths leave the queue in rising order, so the last one seen is the deepest.
		last = d;
		const segment &seg = segment_at(s);
		for (const segnum_t child : seg.children)
		{
			if (!IS_CHILD(child))
				continue;
			check_segment_range(child);
			if (limit && !(*limit)[child])
				continue;
			if (visited[child])
				continue;
			visited[child] = true;
			// Held at 255 because a byte would wrap to 0.
			depth[child] = static_cast<uint8_t>(std::min(d + 1, 255u));
			queue[tail++] = child;
		}
	}
	return last + 1;
}

void pick_random_point_in_seg(vms_vector &out, const segment &seg)
{
	compute_segment_center(out, seg);
	// d_rand gives 0 to 32767, so the result is 0 to 7: for 20000, 160000 >> 15 is 4.
	const unsigned corner = static_cast<unsigned>((d_rand() * 8) >> 15);
	vms_vector d;
	vm_vec_sub(d, vertex_of(seg.verts[corner]), out);
	// Read as a fix, d_rand stays below 0.5, so the point lies less than halfway from the centre
	// to the chosen corner.
	vm_vec_scale(d, d_rand());
	vm_vec_add2(out, d);
}

// Sorts the four vertices by number so that a plane is computed from the same vertices in the same
// order whichever segment asks. w remembers the original places; a step back by one place, modulo
// 4, among the first three means that sorting reversed the winding. For 5, 3, 7, 9 the places
// become 1, 0, 2, 3, and since 0 is (1 + 3) % 4 the flag is set.
void get_verts_for_normal(int va, int vb, int vc, int vd, int &v0, int &v1, int &v2, int &v3, int &negate_flag)
{
	std::array<int, 4> v{va, vb, vc, vd};
	std::array<int, 4> w{0, 1, 2, 3};
	for (unsigned i = 1; i < 4; ++i)
		for (unsigned j = 0; j < i; ++j)
			if (v[j] > v[i])
			{
				std::swap(v[j], v[i]);
				std::swap(w[j], w[i]);
			}
	v0 = v[0];
	v1 = v[1];
	v2 = v[2];
	v3 = v[3];
	negate_flag = (w[1] == (w[0] + 3) % 4 || w[2] == (w[1] + 3) % 4) ? 1 : 0;
}

namespace
{

// The normal of a face from its three vertices in ascending vertex-number
// order, pointing as the face's corner order says.
vms_vector face_normal_sorted(int a, int b, int c)
{
	int v0, v1, v2, v3, negate;
	// 0x7fff fills the fourth place and must exceed the real vertex numbers, so that it sorts last
	// and v0 to v2 are the face's own.
	get_verts_for_normal(a, b, c, 0x7fff, v0, v1, v2, v3, negate);
	vms_vector n;
	vm_vec_normal(n, vertex_of(v0), vertex_of(v1), vertex_of(v2));
	if (negate)
		vm_vec_negate(n);
	return n;
}

vms_vector face_normal(int a, int b, int c)
{
	vms_vector n;
	vm_vec_normal(n, vertex_of(a), vertex_of(b), vertex_of(c));
	return n;
}

// Answers 1 in front of the plane, -1 behind it and 0 when too close to call. The lower bound is
// one unit wider than the upper.
int classify_split(fix d)
{
	if (d > PLANE_DIST_TOLERANCE)
		return 1;
	if (d < -PLANE_DIST_TOLERANCE - 1)
		return -1;
	return 0;
}

} // namespace

// Derives the type and normals of a side from its vertices, so it has to run again when they
// change. A side is flat when its fourth vertex lies within tolerance of the plane through the
// three lowest-numbered ones; otherwise it is split along one diagonal, and the split is then
// checked.
void create_walls_on_side(segment &seg, unsigned sidenum)
{
	side &s = seg.sides[sidenum];
	side_vertnum_list_t sv;
	get_side_verts(sv, seg, sidenum);
	const int a = sv[0], b = sv[1], c = sv[2], d = sv[3];
	int v0, v1, v2, v3, negate;
	get_verts_for_normal(a, b, c, d, v0, v1, v2, v3, negate);
	vms_vector vn;
	vm_vec_normal(vn, vertex_of(v0), vertex_of(v1), vertex_of(v2));
	const fix dist = vm_dist_to_plane(vertex_of(v3), vn, vertex_of(v0));
	// Turned only after the distance was taken. The sign does not matter there, because the
	// tolerance is the same both ways.
	if (negate)
		vm_vec_negate(vn);
	if (dist >= -PLANE_DIST_TOLERANCE && dist <= PLANE_DIST_TOLERANCE)
	{
		s.m_type = SIDE_IS_QUAD;
		s.normals = {vn, vn};
		return;
	}
	if (IS_CHILD(seg.children[sidenum]))
	{
		// The diagonal starts at the lowest-numbered vertex, so the two segments that share this
		// side split it along the same line. Their normals are taken in sorted order for the same
		// reason.
		if (v0 == a || v0 == c)
		{
			s.m_type = SIDE_IS_TRI_02;
			s.normals = {face_normal_sorted(a, b, c), face_normal_sorted(a, c, d)};
		}
		else
		{
			s.m_type = SIDE_IS_TRI_13;
			s.normals = {face_normal_sorted(a, b, d), face_normal_sorted(b, c, d)};
		}
	}
	else
	{
		const vms_vector n = face_normal(a, b, c);
		vms_vector db;
		vm_vec_sub(db, vertex_of(d), vertex_of(b));
		// A solid side has no neighbour to agree with, so the shape decides. If d lies behind the
		// plane of a, b and c, a split from a to c would bend into the segment, and the other
		// diagonal is taken.
		if (vm_vec_dot(n, db) < 0)
		{
			s.m_type = SIDE_IS_TRI_13;
			s.normals = {face_normal(a, b, d), face_normal(b, c, d)};
		}
		else
		{
			s.m_type = SIDE_IS_TRI_02;
			s.normals = {n, face_normal(a, c, d)};
		}
	}
	vertex_array_list_t l;
	create_abs_vertex_lists(l, seg, s, sidenum);
	const vms_vector &ref = vertex_of(std::min(l[0], l[2]));
	const bool tri02 = s.m_type == SIDE_IS_TRI_02;
	// Each face's plane is tested against the corner that belongs only to the other face.
	const int s0 = classify_split(vm_dist_to_plane(vertex_of(tri02 ? b : a), s.normals[1], ref));
	const int s1 = classify_split(vm_dist_to_plane(vertex_of(tri02 ? d : c), s.normals[0], ref));
	// A real bend puts both corners on the same side of the opposite planes. If they disagree or
	// one is too close to call, the side goes back to being a quad with the common normal.
	if (!((s0 == 1 && s1 == 1) || (s0 == -1 && s1 == -1)))
	{
		s.m_type = SIDE_IS_QUAD;
		s.normals = {vn, vn};
	}
}

void validate_segment_side(segment &seg, unsigned sidenum)
{
	create_walls_on_side(seg, sidenum);
}

void validate_segment(segment &seg)
{
	for (unsigned sn = 0; sn < MAX_SIDES_PER_SEGMENT; ++sn)
		validate_segment_side(seg, sn);
}

void validate_segment_all()
{
	const unsigned n = num_segments();
	for (unsigned s = 0; s < n; ++s)
		validate_segment(Segments.data()[s]);
}

#if VK_GAME == 2
namespace
{

// Null for a number beyond the table, so callers leave that texture out.
const tmap_info *tmap_info_of(unsigned t)
{
	return t < MAX_TEXTURES ? &TmapInfo[t] : nullptr;
}

uint8_t side_texture_flags(const side &s)
{
	uint8_t flags = 0;
	if (const auto *t = tmap_info_of(static_cast<uint16_t>(s.tmap_num)))
		flags |= t->flags;
	if (const auto *t = tmap_info_of(s.tmap_num2 & TMAP_NUM2_TEXTURE_MASK))
		flags |= t->flags;
	return flags;
}

// A side one can see or hear past: an open side, or a wall one sees through.
bool side_lets_past(const segment &seg, unsigned sn)
{
	return seg.sides[sn].wall_num == wall_none || (wall_is_doorway(seg.sides[sn]) & WID_RENDPAST_FLAG);
}

} // namespace

// Marks segnum and recurses into its neighbours, with depth counting the steps still allowed. A
// bit already set in scratch stops the recursion, which ends cycles. The bit goes into s2_flags as
// well, for the sake of segments that set_ambient_sound_flags has already passed.
void ambient_mark_bfs(segnum_t segnum, ambient_scratch_t &scratch, int depth, uint8_t bit)
{
	check_segment_range(segnum);
	segment &seg = Segments.data()[segnum];
	seg.s2_flags |= bit;
	scratch[segnum] |= bit;
	if (depth <= 0)
		return;
	for (unsigned sn = 0; sn < MAX_SIDES_PER_SEGMENT; ++sn)
	{
		const segnum_t child = seg.children[sn];
		if (!IS_CHILD(child) || !side_lets_past(seg, sn))
			continue;
		check_segment_range(child);
		if (!(scratch[child] & bit))
			ambient_mark_bfs(child, scratch, depth - 1, bit);
	}
}

void set_ambient_sound_flags()
{
	ambient_scratch_t scratch{};
	static constexpr std::pair<uint8_t, uint8_t> pairs[] = {{TMI_VOLATILE, S2F_AMBIENT_LAVA}, {TMI_WATER, S2F_AMBIENT_WATER}};
	const unsigned n = num_segments();
	for (unsigned s = 0; s < n; ++s)
	{
		segment &seg = Segments.data()[s];
		for (const auto &[texture_flag, bit] : pairs)
			for (unsigned sn = 0; sn < MAX_SIDES_PER_SEGMENT; ++sn)
			{
				const side &sd = seg.sides[sn];
				// The texture counts only where there is a surface to carry it: a side without a
				// neighbour, or one with a wall on it.
				if ((side_texture_flags(sd) & texture_flag) && (!IS_CHILD(seg.children[sn]) || sd.wall_num != wall_none))
				{
					ambient_mark_bfs(static_cast<segnum_t>(s), scratch, 5, bit);
					// One matching side is enough; more of them would mark the same surroundings
					// again.
					break;
				}
			}
		// Replaces old ambient bits with those gathered so far and keeps the other flags. Marks
		// from segments later in the loop arrive through ambient_mark_bfs directly.
		seg.s2_flags = static_cast<uint8_t>((seg.s2_flags & ~(S2F_AMBIENT_WATER | S2F_AMBIENT_LAVA)) | (scratch[s] & (S2F_AMBIENT_WATER | S2F_AMBIENT_LAVA)));
	}
}

// Spreads light up to two steps from the source. visited only keeps a segment from being lit
// twice; the walk goes on through lit segments, because one may be met again at a smaller depth,
// and recursion_depth bounds it.
void apply_light_to_segment(visited_segment_bitarray_t &visited, segnum_t segnum, const vms_vector &segment_center, fix light_intensity, int recursion_depth)
{
	check_segment_range(segnum);
	segment &seg = Segments.data()[segnum];
	if (!visited[segnum])
	{
		visited[segnum] = true;
		vms_vector centre;
		compute_segment_center(centre, seg);
		const fix d = vm_vec_dist_quick(centre, segment_center).d;
		if (d <= 0x500000)
		{
			// Falls off as 16.0 divided by the distance and is held at 16.0 within 1.0 of the
			// source: at a distance of 4.0 the factor is 4.0. Beyond 80.0 no light is added.
			const fix light = d <= F1_0 ? 0x100000 : fixdiv(0x100000, d);
			if (light >= 0)
			{
				const fix64 sum = static_cast<fix64>(seg.static_light) + fixmul(light, light_intensity);
				seg.static_light = sum < 0 ? 0 : static_cast<fix>(std::min<fix64>(sum, INT32_MAX));
			}
		}
	}
	if (recursion_depth < 2)
		for (unsigned sn = 0; sn < MAX_SIDES_PER_SEGMENT; ++sn)
			if (IS_CHILD(seg.children[sn]) && side_lets_past(seg, sn))
				apply_light_to_segment(visited, seg.children[sn], segment_center, light_intensity, recursion_depth + 1);
}

void change_segment_light(segnum_t segnum, unsigned sidenum, int dir)
{
	const segment &seg = segment_at(segnum);
	const side &s = seg.sides[sidenum];
	const segnum_t child = seg.children[sidenum];
	// Light comes only from a visible surface: a side with no child, or a wall in front of a child
	// that is drawn.
	const bool renders = child == segment_none || (s.wall_num != wall_none && IS_CHILD(child) && (wall_is_doorway(s) & WID_RENDER_FLAG));
	if (renders)
	{
		fix64 light_intensity = 0;
		if (const auto *t = tmap_info_of(static_cast<uint16_t>(s.tmap_num)))
			light_intensity += t->lighting;
		if (const auto *t = tmap_info_of(s.tmap_num2 & TMAP_NUM2_TEXTURE_MASK))
			light_intensity += t->lighting;
		if (light_intensity)
		{
			vms_vector centre;
			compute_segment_center(centre, seg);
			visited_segment_bitarray_t visited;
			const fix64 signed_intensity = std::clamp<fix64>(light_intensity * dir, INT32_MIN, INT32_MAX);
			apply_light_to_segment(visited, segnum, centre, static_cast<fix>(signed_intensity), 0);
		}
	}
	old_viewer = nullptr;
}

// Adds (dir 1) or takes away (dir -1) the stored effect of one light on the corners of the sides
// it reaches, then does the same for the static light of nearby segments.
void change_light(segnum_t segnum, unsigned sidenum, int dir)
{
	const unsigned n = std::min<unsigned>(Num_static_lights, MAX_DL_INDICES);
	for (unsigned i = 0; i < n; ++i)
	{
		const dl_index &dl = Dl_indices[i];
		// Relies on Dl_indices being sorted by segment and then by side; an entry out of order
		// would end the search too early.
		if (dl.segnum > segnum || (dl.segnum == segnum && dl.sidenum > static_cast<int>(sidenum)))
			break;
		if (dl.segnum != segnum || dl.sidenum != static_cast<int>(sidenum))
			continue;
		for (unsigned j = dl.index; j < static_cast<unsigned>(dl.index) + dl.count && j < MAX_DELTA_LIGHTS; ++j)
		{
			const delta_light &d = Delta_lights[j];
			auto &uvls = segment_at(d.segnum).sides.at(static_cast<unsigned>(d.sidenum)).uvls;
			for (unsigned k = 0; k < 4; ++k)
			{
				// Computed in 64 bits and then clamped, so that darkening stops at 0 and
				// brightening cannot wrap.
				const fix64 l = static_cast<fix64>(uvls[k].l) + static_cast<fix64>(dir) * d.vert_light[k] * DL_SCALE;
				uvls[k].l = l < 0 ? 0 : static_cast<fix>(std::min<fix64>(l, INT32_MAX));
			}
		}
	}
	change_segment_light(segnum, sidenum, dir);
}

// The bit in light_subtracted records that this light is off, so repeated calls take its light
// away once. add_light is the counterpart and acts only while the bit is set. Both return whether
// anything was switched.
bool subtract_light(segnum_t segnum, unsigned sidenum)
{
	segment &seg = segment_at(segnum);
	if (seg.light_subtracted & (1u << sidenum))
		return false;
	seg.light_subtracted |= static_cast<uint8_t>(1u << sidenum);
	change_light(segnum, sidenum, -1);
	return true;
}

bool add_light(segnum_t segnum, unsigned sidenum)
{
	segment &seg = segment_at(segnum);
	if (!(seg.light_subtracted & (1u << sidenum)))
		return false;
	seg.light_subtracted &= static_cast<uint8_t>(~(1u << sidenum));
	change_light(segnum, sidenum, 1);
	return true;
}

// Takes away the light of every side marked as off without looking at whether that was already
// done, so calling it twice darkens twice.
void apply_all_changed_light()
{
	const unsigned n = num_segments();
	for (unsigned s = 0; s < n; ++s)
		for (unsigned sn = 0; sn < MAX_SIDES_PER_SEGMENT; ++sn)
			if (Segments.data()[s].light_subtracted & (1u << sn))
				change_light(static_cast<segnum_t>(s), sn, -1);
}

// Only forgets the marks; the light itself is not given back.
void clear_light_subtracted()
{
	const unsigned n = num_segments();
	for (unsigned s = 0; s < n; ++s)
		Segments.data()[s].light_subtracted = 0;
}
#endif // VK_GAME == 2

namespace
{

// Maps -1.0 to 1.0 onto a signed byte: 0.5, or 0x8000, gives 64. The ends are handled apart
// because 1.0 would give 128, which does not fit.
int8_t convert_to_byte(fix f)
{
	if (f >= F1_0)
		return 127;
	if (f <= -F1_0)
		return -127;
	return static_cast<int8_t>(f >> 9);
}

objnum_t object_slot(const object &obj)
{
	const std::ptrdiff_t i = &obj - Objects.data();
	if (i < 0 || static_cast<std::size_t>(i) >= MAX_OBJECTS)
		throw std::out_of_range("object is not in the object pool");
	return static_cast<objnum_t>(i);
}

} // namespace

// Packs the matrix row by row, the x parts of right, up and forward first. The position is stored
// relative to the segment's first vertex in steps of 1/64, and the velocity in steps of 1/16, so
// the reader needs the same mine to undo it.
void create_shortpos_native(shortpos *out, const object &obj)
{
	const vms_matrix &m = obj.orient;
	out->bytemat = {convert_to_byte(m.rvec.x), convert_to_byte(m.uvec.x), convert_to_byte(m.fvec.x),
	                convert_to_byte(m.rvec.y), convert_to_byte(m.uvec.y), convert_to_byte(m.fvec.y),
	                convert_to_byte(m.rvec.z), convert_to_byte(m.uvec.z), convert_to_byte(m.fvec.z)};
	const vms_vector &v0 = vertex_of(segment_at(obj.segnum).verts[0]);
	const auto off = [](fix p, fix base)
	{
		// Subtracts as unsigned to avoid signed overflow. An offset of 3.0 becomes 192; only the
		// low 16 bits are kept, so offsets must stay within about 512 units.
		return static_cast<int16_t>(static_cast<uint32_t>(static_cast<fix>(static_cast<uint32_t>(p) - static_cast<uint32_t>(base)) >> 10) & 0xffff);
	};
	out->xo = off(obj.pos.x, v0.x);
	out->yo = off(obj.pos.y, v0.y);
	out->zo = off(obj.pos.z, v0.z);
	out->segment = obj.segnum;
	const vms_vector &vel = obj.mtype.phys_info.velocity;
	out->velx = static_cast<int16_t>(vel.x >> 12);
	out->vely = static_cast<int16_t>(vel.y >> 12);
	out->velz = static_cast<int16_t>(vel.z >> 12);
}

void create_shortpos_little(shortpos *out, const object &obj)
{
	// The targets are little-endian: the native encoding is the little one.
	create_shortpos_native(out, obj);
}

void extract_shortpos_little(object &obj, const shortpos *in)
{
	const segnum_t segnum = in->segment;
	const segment &seg = segment_at(segnum);
	const auto &b = in->bytemat;
	vms_matrix &m = obj.orient;
	// Each axis takes every third byte, matching the row order of create_shortpos_native.
	// Multiplying by 512 undoes the shift by 9, so a full 1.0 comes back as 127 * 512, slightly
	// less.
	m.rvec = {b[0] * 512, b[3] * 512, b[6] * 512};
	m.uvec = {b[1] * 512, b[4] * 512, b[7] * 512};
	m.fvec = {b[2] * 512, b[5] * 512, b[8] * 512};
	const vms_vector &v0 = vertex_of(seg.verts[0]);
	const auto pos = [](int16_t o, fix base)
	{
		// The offset is sign-extended before the shift, so -2 moves the position 2048 fix units
		// below the base.
		return static_cast<fix>(static_cast<uint32_t>(base) + (static_cast<uint32_t>(static_cast<int32_t>(o)) << 10));
	};
	obj.pos = {pos(in->xo, v0.x), pos(in->yo, v0.y), pos(in->zo, v0.z)};
	obj.mtype.phys_info.velocity = {in->velx * 4096, in->vely * 4096, in->velz * 4096};
	obj_relink(object_slot(obj), segnum);
}

// Unlike shortpos, this keeps the position and both velocities at full precision; only the
// orientation is converted and the segment number narrowed to 16 bits.
void create_quaternionpos(quaternionpos *out, const object &obj, int)
{
	vms_quaternion_from_matrix(&out->orient, &obj.orient);
	out->pos = obj.pos;
	out->segment = static_cast<int16_t>(obj.segnum);
	out->vel = obj.mtype.phys_info.velocity;
	out->rotvel = obj.mtype.phys_info.rotvel;
}

void extract_quaternionpos(object &obj, const quaternionpos *in, int)
{
	const segnum_t segnum = static_cast<segnum_t>(in->segment);
	// The result is dropped. The call stands before the writes to obj, so a segment number it
	// rejects by throwing leaves the object as it was.
	segment_at(segnum);
	vms_matrix_from_quaternion(&obj.orient, &in->orient);
	obj.pos = in->pos;
	obj.mtype.phys_info.velocity = in->vel;
	obj.mtype.phys_info.rotvel = in->rotvel;
	obj_relink(object_slot(obj), segnum);
}

} // namespace vks
