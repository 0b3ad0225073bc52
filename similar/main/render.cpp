/*
 * The mine renderer: the portal traversal that lists the segments seen
 * from the viewer, the objects assigned to them and sorted, and the two
 * drawing passes from the farthest listed segment to the nearest.
 */
#include "render.h"

#include "automap.h"
#include "bm.h"
#include "cheats.h"
#include "endlevel.h"
#include "frametime.h"
#include "game.h"
#include "gameseg.h"
#include "gr-draw.h"
#include "lighting.h"
#include "newdemo.h"
#include "ogl-gl.h"
#include "palette.h"
#include "playsave.h"
#include "timer.h"
#include "wall.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <span>
#include <stdexcept>

#if VK_GAME == 2
#include "gamerend.h"
#endif // VK_GAME == 2

namespace vks
{

vms_vector Viewer_eye;
int Render_depth = 500;
int Clear_window_color = -1;
fix Render_zoom = 0x9000;
int Window_clip_left, Window_clip_top, Window_clip_right, Window_clip_bot;
int Current_seg_depth;
std::array<g3s_point, MAX_VERTICES> Segment_points;

namespace
{

uint16_t s_current_generation;

// A screen point or rectangle as four coordinates in one vector: the low
// corner, then the high corner negated. The bounds of several are then
// their elementwise minimum, a rectangle clipped to a window the maximum
// with the window's, and one holds another when every coordinate is at
// least the other's.
using screen_bounds = int16_t __attribute__((vector_size(8)));

// Each mine vertex's screen position as the traversal projected it, for
// the generation of Segment_points it was projected in: the segments that
// share a corner work its bounds out once a frame.
struct screen_corner
{
	screen_bounds bounds;
	uint16_t generation;
	bool unprojected; // not projected, or out of range
};
std::array<screen_corner, MAX_VERTICES> s_screen_corners;

// Rotates mine vertex pnum into its point for this generation.
void rotate_mine_point(g3s_point &pnt, unsigned pnum, uint16_t generation)
{
	pnt.p3_last_generation = generation;
	const vms_vector &v = Vertices.at(pnum);
	if (cheats.acid)
	{
		// The mine wobbles: each coordinate moves by the sine of itself
		// and of the phase, in whole units.
		const float phase = static_cast<float>(timer_query()) / 65536.0f * 2.0f;
		const float x = static_cast<float>(v.x) / 65536.0f, y = static_cast<float>(v.y) / 65536.0f, z = static_cast<float>(v.z) / 65536.0f;
		const vms_vector tmpv{v.x + static_cast<fix>(std::sin(x + phase) * 65536.0f), v.y + static_cast<fix>(std::sin(y + phase * 1.5f) * 65536.0f), v.z + static_cast<fix>(std::sin(z + phase * 2.5f) * 65536.0f)};
		g3_rotate_point(pnt, tmpv);
	}
	else
		g3_rotate_point(pnt, v);
}
// The afterburner's blobs: a fireball that does not go in front.
constexpr uint8_t VCLIP_AFTERBURNER_BLOB = 95;

constexpr auto make_two_sides_to_edge()
{
	std::array<std::array<std::array<int8_t, 2>, 6>, 6> t{};
	for (unsigned a = 0; a < 6; ++a)
		for (unsigned b = 0; b < 6; ++b)
		{
			t[a][b] = {-1, -1};
			if (a == b || Side_opposite[a] == b)
				continue;
			int found[2] = {-1, -1};
			unsigned n = 0;
			for (const uint8_t va : Side_to_verts[a])
				for (const uint8_t vb : Side_to_verts[b])
					if (va == vb && n < 2)
						found[n++] = va;
			if (n == 2)
				t[a][b] = {static_cast<int8_t>(std::min(found[0], found[1])), static_cast<int8_t>(std::max(found[0], found[1]))};
		}
	return t;
}

constexpr auto make_edge_to_sides()
{
	std::array<std::array<std::array<uint8_t, 2>, 8>, 8> t{};
	for (auto &row : t)
		for (auto &e : row)
			e = {6, 6};
	// An edge joins two corners that follow each other around a side; the
	// two sides that have it, ascending.
	for (unsigned v0 = 0; v0 < 8; ++v0)
		for (unsigned v1 = 0; v1 < 8; ++v1)
		{
			unsigned sides[2] = {6, 6}, n = 0;
			for (unsigned s = 0; s < 6; ++s)
				for (unsigned i = 0; i < 4; ++i)
				{
					const unsigned a = Side_to_verts[s][i], b = Side_to_verts[s][(i + 1) % 4];
					if (((a == v0 && b == v1) || (a == v1 && b == v0)) && n < 2)
						sides[n++] = s;
				}
			if (n == 2)
				t[v0][v1] = {static_cast<uint8_t>(sides[0]), static_cast<uint8_t>(sides[1])};
		}
	return t;
}

} // namespace

const std::array<std::array<std::array<int8_t, 2>, 6>, 6> Two_sides_to_edge = make_two_sides_to_edge();
const std::array<std::array<std::array<uint8_t, 2>, 8>, 8> Edge_to_sides = make_edge_to_sides();

void render_state_t::reset()
{
	N_render_segs = 0;
	first_terminal_seg = 0;
	render_pos.fill(-1);
	visited.clear();
}

void render_start_frame()
{
	if (s_current_generation == 0xffff)
	{
		Segment_points.fill({});
		s_screen_corners.fill(screen_corner{});
		s_current_generation = 1;
	}
	else
		++s_current_generation;
}

uint16_t rotate_list(unsigned nv, const int *pointnumlist)
{
	unsigned cc_or = 0, cc_and = 0xff;
	const uint16_t generation = s_current_generation;
	for (unsigned i = 0; i < nv; ++i)
	{
		const unsigned pnum = static_cast<unsigned>(pointnumlist[i]);
		if (pnum >= MAX_VERTICES)
			throw std::out_of_range("rotate_list: vertex number");
		g3s_point &pnt = Segment_points.data()[pnum];
		if (pnt.p3_last_generation != generation) [[unlikely]]
			rotate_mine_point(pnt, pnum, generation);
		cc_and &= pnt.p3_codes;
		cc_or |= pnt.p3_codes;
	}
	return static_cast<uint16_t>(cc_or | (cc_and << 8));
}

#if VK_GAME == 2
void update_rendered_data(window_rendered_data &window, const object &viewer, int rear_view)
{
	window.time = timer_query();
	window.viewer = &viewer;
	window.rear_view = rear_view;
}
#endif // VK_GAME == 2

namespace
{

// Whether the viewer is behind the plane of side edgeside of cseg.
bool compare_child(const segment &cseg, unsigned edgeside)
{
	const side &s = cseg.sides.at(edgeside);
	const unsigned corner = s.m_type == SIDE_IS_TRI_13 ? 1 : 0;
	const vms_vector &v = Vertices.at(static_cast<std::size_t>(cseg.verts[Side_to_verts[edgeside][corner]]));
	// vm_vec_sub and vm_vec_dot's arithmetic (32-bit differences that wrap,
	// products summed in 64 bits), without their calls: the sort asks this
	// for every pair of portals.
	const auto wrapped = [](fix a, fix b)
	{ return static_cast<int64_t>(static_cast<fix>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b))); };
	const int64_t x = wrapped(Viewer_eye.x, v.x), y = wrapped(Viewer_eye.y, v.y), z = wrapped(Viewer_eye.z, v.z);
	const auto dot = [x, y, z](const vms_vector &n)
	{ return static_cast<fix>(static_cast<int64_t>(static_cast<uint64_t>(x * n.x) + static_cast<uint64_t>(y * n.y) + static_cast<uint64_t>(z * n.z)) >> 16); };
	if (dot(s.normals[0]) < 0)
		return true;
	return dot(s.normals[1]) < 0;
}

} // namespace

unsigned find_seg_side(const segment &seg, const std::array<int, 2> &edge, unsigned notside)
{
	if (notside >= MAX_SIDES_PER_SEGMENT)
		throw std::logic_error("invalid notside");
	const auto b = seg.verts.begin(), e = seg.verts.end();
	const auto i0 = std::find(b, e, edge[0]);
	const auto i1 = std::find(b, e, edge[1]);
	if (i0 == e || i1 == e)
		return MAX_SIDES_PER_SEGMENT;
	const auto &sides = Edge_to_sides[static_cast<std::size_t>(i0 - b)][static_cast<std::size_t>(i1 - b)];
	return sides[0] == notside ? sides[1] : sides[0];
}

namespace
{

// For each segment, for each side s0 with a child and each side s1 next to
// it: the side of s0's child that holds the edge s0 and s1 share and is not
// the side leading back (6 when the child does not lead back or lacks the
// edge). They follow from the corners and children alone, so each row is
// made once for the mine (when a segment is first sorted) and again only
// after the mine is read or built afresh.
struct child_edge_row
{
	unsigned generation = 0;
	std::array<std::array<uint8_t, MAX_SIDES_PER_SEGMENT>, MAX_SIDES_PER_SEGMENT> side;
};
std::array<child_edge_row, MAX_SEGMENTS> s_child_edges;

const child_edge_row &child_edges_of(const segment &seg)
{
	const std::size_t self = static_cast<std::size_t>(&seg - Segments.data());
	child_edge_row &row = s_child_edges.at(self);
	const unsigned g = mine_generation();
	if (row.generation == g)
		return row;
	for (unsigned s0 = 0; s0 < MAX_SIDES_PER_SEGMENT; ++s0)
	{
		row.side[s0].fill(MAX_SIDES_PER_SEGMENT);
		const segnum_t c0 = seg.children[s0];
		if (!IS_CHILD(c0) || c0 >= MAX_SEGMENTS)
			continue;
		const segment &seg0 = Segments.data()[c0];
		const unsigned back0 = find_connect_side(static_cast<segnum_t>(self), seg0);
		if (back0 >= MAX_SIDES_PER_SEGMENT)
			continue;
		for (unsigned s1 = 0; s1 < MAX_SIDES_PER_SEGMENT; ++s1)
		{
			const auto &edge_verts = Two_sides_to_edge[s0][s1];
			if (edge_verts[0] == -1 || edge_verts[1] == -1)
				continue;
			const std::array<int, 2> edge{seg.verts[static_cast<std::size_t>(edge_verts[0])], seg.verts[static_cast<std::size_t>(edge_verts[1])]};
			row.side[s0][s1] = static_cast<uint8_t>(find_seg_side(seg0, edge, back0));
		}
	}
	row.generation = g;
	return row;
}

} // namespace

bool compare_children(const segment &seg, unsigned s0, unsigned s1)
{
	if (Side_opposite[s0] == s1)
		return false;
	const auto &edge_verts = Two_sides_to_edge[s0][s1];
	if (edge_verts[0] == -1 || edge_verts[1] == -1)
		throw std::logic_error("invalid edge vert");
	const child_edge_row &row = child_edges_of(seg);
	// A child that does not lead back (a malformed mine) orders nothing.
	const unsigned edgeside0 = row.side[s0][s1];
	if (edgeside0 >= MAX_SIDES_PER_SEGMENT)
		return false;
	if (!compare_child(segment_at(seg.children[s0]), edgeside0))
		return false;
	const unsigned edgeside1 = row.side[s1][s0];
	if (edgeside1 >= MAX_SIDES_PER_SEGMENT)
		return false;
	return !compare_child(segment_at(seg.children[s1]), edgeside1);
}

namespace
{

// The order of each segment's children as last sorted, with what it
// follows from: the mine (the children, corners and side planes), the eye
// and the children given. A frame that sees the mine from where the last
// one did takes the order from here instead of sorting again.
struct sorted_children
{
	unsigned generation = 0;
	vms_vector eye{};
	uint8_t n = 0;
	std::array<uint8_t, MAX_CHILD_LIST> given{}, order{};
};
std::array<sorted_children, MAX_SEGMENTS> s_sorted_children;

} // namespace

void sort_seg_children(const segment &seg, unsigned n_children, std::array<uint8_t, MAX_CHILD_LIST> &child_list)
{
	if (n_children > MAX_CHILD_LIST)
		throw std::out_of_range("child_list");
	if (n_children < 2)
		return;
	const std::size_t self = static_cast<std::size_t>(&seg - Segments.data());
	sorted_children *const kept = self < s_sorted_children.size() ? &s_sorted_children[self] : nullptr;
	const unsigned generation = mine_generation();
	const auto same_given = [&](const sorted_children &k)
	{ return std::equal(child_list.begin(), child_list.begin() + n_children, k.given.begin()); };
	if (kept && kept->generation == generation && kept->n == n_children && kept->eye.x == Viewer_eye.x && kept->eye.y == Viewer_eye.y && kept->eye.z == Viewer_eye.z && same_given(*kept))
	{
		std::copy(kept->order.begin(), kept->order.begin() + n_children, child_list.begin());
		return;
	}
	std::array<uint8_t, MAX_CHILD_LIST> given;
	std::copy(child_list.begin(), child_list.begin() + n_children, given.begin());
	// Each element moves before every element it comes before, stopping at
	// the first it does not.
	for (unsigned i = 1; i < n_children; ++i)
	{
		const uint8_t x = child_list[i];
		unsigned j = i;
		for (; j > 0 && compare_children(seg, x, child_list[j - 1]); --j)
			child_list[j] = child_list[j - 1];
		child_list[j] = x;
	}
	if (kept)
	{
		kept->generation = generation;
		kept->eye = Viewer_eye;
		kept->n = static_cast<uint8_t>(n_children);
		kept->given = given;
		std::copy(child_list.begin(), child_list.begin() + n_children, kept->order.begin());
	}
}

namespace
{

// Whether a side of seg with a child can be seen through.
bool side_renders_past(const segment &seg, unsigned sidenum)
{
	const side &s = seg.sides[sidenum];
	return s.wall_num == wall_none || (wall_is_doorway(s) & WID_RENDPAST_FLAG);
}

screen_bounds bounds_min(screen_bounds a, screen_bounds b)
{
	return a < b ? a : b;
}

screen_bounds bounds_max(screen_bounds a, screen_bounds b)
{
	return a > b ? a : b;
}

bool any_at_least(screen_bounds a, screen_bounds b)
{
	return std::bit_cast<uint64_t>(a >= b) != 0;
}

bool all_at_least(screen_bounds a, screen_bounds b)
{
	return std::bit_cast<uint64_t>(a >= b) == ~uint64_t{0};
}

// A render_rect holds its edges in this order, as the vector does.
static_assert(sizeof(render_rect) == sizeof(screen_bounds));
constexpr screen_bounds high_negated{1, 1, -1, -1};

screen_bounds bounds_of(const render_rect &r)
{
	screen_bounds b;
	std::memcpy(&b, &r, sizeof b);
	return b * high_negated;
}

render_rect rect_of(screen_bounds b)
{
	b *= high_negated;
	render_rect r;
	std::memcpy(&r, &b, sizeof r);
	return r;
}

// A projected point's pixel, held within +-32767 so that its negation
// fits: the windows it is tested and clipped against lie well inside, so
// the results are those of the whole coordinates.
screen_bounds point_bounds(int x, int y)
{
	const int16_t cx = static_cast<int16_t>(std::clamp(x, -32767, 32767)), cy = static_cast<int16_t>(std::clamp(y, -32767, 32767));
	const std::array<int16_t, 4> lanes{cx, cy, static_cast<int16_t>(-cx), static_cast<int16_t>(-cy)};
	return std::bit_cast<screen_bounds>(lanes);
}

// The corners of each side as bits of the segment's eight.
constexpr auto make_side_corner_mask()
{
	std::array<uint8_t, MAX_SIDES_PER_SEGMENT> m{};
	for (unsigned s = 0; s < MAX_SIDES_PER_SEGMENT; ++s)
		for (const uint8_t v : Side_to_verts[s])
			m[s] = static_cast<uint8_t>(m[s] | 1u << v);
	return m;
}
constexpr auto side_corner_mask = make_side_corner_mask();

} // namespace

void build_segment_list(render_state_t &rstate, segnum_t start_seg, int w, int h)
{
	unsigned lcnt = 1, ecnt = 1, scnt = 0;
	rstate.Render_list[0] = start_seg;
	rstate.render_pos.at(start_seg) = 0;
	rstate.visited.set(start_seg, visited_segment_mask_t::listed);
	{
		auto &st = rstate.render_seg_map[0];
		st.objects.clear();
		st.Seg_depth = 0;
		st.processed = false;
		st.rotated = false;
		st.render_window = {0, 0, static_cast<int16_t>(w - 1), static_cast<int16_t>(h - 1)};
	}
	// Entries before first_open are all processed, so a pass starts there;
	// a pass that processes nothing leaves every later pass the same, so the
	// passes stop there.
	unsigned first_open = 0;
	for (int l = 0; l < Render_depth; ++l)
	{
		bool any = false;
		unsigned next_open = ecnt;
		for (scnt = first_open; scnt < ecnt; ++scnt)
		{
			auto &st = rstate.render_seg_map[scnt];
			if (st.processed)
				continue;
			st.processed = true;
			any = true;
			// Every listed segment passed render_pos.at, which holds one
			// entry per segment.
			const segment &seg = Segments.data()[rstate.Render_list[scnt]];
			if (!st.rotated)
			{
				st.codes = rotate_list(8, seg.verts.data());
				st.rotated = true;
			}
			const uint8_t cc_or = static_cast<uint8_t>(st.codes);
			std::array<uint8_t, MAX_CHILD_LIST> child_list;
			unsigned n_children = 0;
			for (unsigned c = 0; c < MAX_SIDES_PER_SEGMENT; ++c)
			{
				if (!IS_CHILD(seg.children[c]) || !side_renders_past(seg, c))
					continue;
				if (cc_or & CC_BEHIND)
				{
					bool all_behind = true;
					for (const uint8_t sv : Side_to_verts[c])
						if (!(Segment_points[static_cast<std::size_t>(seg.verts[sv])].p3_codes & CC_BEHIND))
						{
							all_behind = false;
							break;
						}
					if (all_behind)
						continue;
				}
				if (n_children >= MAX_CHILD_LIST)
					throw std::out_of_range("child_list");
				child_list[n_children++] = static_cast<uint8_t>(c);
			}
			if (!n_children)
				continue;
			sort_seg_children(seg, n_children, child_list);
			// The corners' screen positions and codes, kept compact for the
			// portal test of each child side; a side with a corner not
			// projected (or out of range) takes this segment's window.
			std::array<screen_bounds, MAX_VERTICES_PER_SEGMENT> corner;
			std::array<uint8_t, MAX_VERTICES_PER_SEGMENT> corner_codes;
			unsigned unprojected = 0;
			const uint16_t generation = s_current_generation;
			for (unsigned k = 0; k < MAX_VERTICES_PER_SEGMENT; ++k)
			{
				const std::size_t v = static_cast<std::size_t>(seg.verts[k]);
				g3s_point &p = Segment_points[v];
				screen_corner &sc = s_screen_corners[v];
				if (sc.generation != generation)
				{
					if (!(p.p3_flags & PF_PROJECTED))
						g3_project_point(p);
					sc.bounds = point_bounds(p.p3_sx >> 16, p.p3_sy >> 16);
					sc.unprojected = (p.p3_flags & (PF_PROJECTED | PF_OVERFLOW)) != PF_PROJECTED;
					sc.generation = generation;
				}
				unprojected |= static_cast<unsigned>(sc.unprojected) << k;
				corner[k] = sc.bounds;
				corner_codes[k] = p.p3_codes;
			}
			// The window may move as later children are added: keep a copy.
			const render_rect check_w = st.render_window;
			const screen_bounds window = bounds_of(check_w);
			// A side's bounds at or past one of these lie beyond an edge
			// of the window.
			const screen_bounds beyond{check_w.right, check_w.bot, static_cast<int16_t>(-check_w.left), static_cast<int16_t>(-check_w.top)};
			for (unsigned c = 0; c < n_children; ++c)
			{
				const unsigned siden = child_list[c];
				const segnum_t ch = seg.children[siden];
				const int16_t rp = rstate.render_pos.at(ch);
				// A child listed already whose window holds this one's
				// gains nothing from this side, whatever its bounds.
				if (rp != -1 && all_at_least(window, bounds_of(rstate.render_seg_map[static_cast<std::size_t>(rp)].render_window)))
					continue;
				screen_bounds new_b;
				if (unprojected & side_corner_mask[siden])
					new_b = window;
				else
				{
					const auto &sv = Side_to_verts[siden];
					const screen_bounds side_b = bounds_min(bounds_min(corner[sv[0]], corner[sv[1]]), bounds_min(corner[sv[2]], corner[sv[3]]));
					const uint8_t codes_and_3d = corner_codes[sv[0]] & corner_codes[sv[1]] & corner_codes[sv[2]] & corner_codes[sv[3]];
					// Every corner beyond the same edge of the window: the
					// bounds of the corners are.
					if (codes_and_3d || any_at_least(side_b, beyond))
						continue;
					new_b = bounds_max(side_b, window);
				}
				if (rp == -1)
				{
					rstate.render_pos[ch] = static_cast<int16_t>(lcnt);
					rstate.Render_list[lcnt] = ch;
					auto &cst = rstate.render_seg_map[lcnt];
					cst.objects.clear();
					cst.render_window = rect_of(new_b);
					cst.Seg_depth = static_cast<uint16_t>(l);
					cst.processed = false;
					cst.rotated = false;
					++lcnt;
					rstate.visited.set(ch, visited_segment_mask_t::listed);
					if (lcnt >= MAX_RENDER_SEGS)
						goto done;
				}
				else
				{
					auto &cst = rstate.render_seg_map[static_cast<std::size_t>(rp)];
					const screen_bounds old_b = bounds_of(cst.render_window);
					if (all_at_least(new_b, old_b))
						continue;
					cst.render_window = rect_of(bounds_min(old_b, new_b));
					cst.processed = false;
					// One this pass has gone by waits for the next.
					if (static_cast<unsigned>(rp) <= scnt)
						next_open = std::min(next_open, static_cast<unsigned>(rp));
				}
			}
		}
		ecnt = lcnt;
		if (!any)
			break;
		first_open = next_open;
	}
done:
	rstate.N_render_segs = lcnt;
	rstate.first_terminal_seg = scnt;
}

bool render_compare(const render_compare_element &a, const render_compare_element &b)
{
	const fix64 delta_dist_squared = a.dist_squared - b.dist_squared;
#if VK_GAME == 2
	const object &obj_a = *a.objp, &obj_b = *b.objp;
	// The sum and the square wrap as 32-bit numbers would.
	const int32_t combined_size = static_cast<int32_t>(static_cast<uint32_t>(obj_a.size) + static_cast<uint32_t>(obj_b.size));
	const int64_t size_squared = static_cast<int32_t>(static_cast<uint32_t>(combined_size) * static_cast<uint32_t>(combined_size));
	const fix64 abs_dist = delta_dist_squared < 0 ? -delta_dist_squared : delta_dist_squared;
	if (abs_dist < combined_size || abs_dist < size_squared)
	{
		// Close together: weapons and most fireballs go in front.
		const auto is_front = [](const object &o)
		{ return o.type == OBJ_WEAPON || (o.type == OBJ_FIREBALL && o.id != VCLIP_AFTERBURNER_BLOB); };
		const auto is_weapon_or_fireball = [](const object &o)
		{ return o.type == OBJ_WEAPON || o.type == OBJ_FIREBALL; };
		if (is_front(obj_a))
		{
			if (!is_weapon_or_fireball(obj_b))
				return true;
		}
		else if (is_front(obj_b))
			return false;
	}
#endif // VK_GAME == 2
	return delta_dist_squared >= 1;
}

void sort_segment_object_list(std::vector<render_state_t::distant_object> &objects)
{
	if (objects.size() < 2)
		return;
	// Kept from call to call: no allocation per segment.
	static std::vector<render_compare_element> e;
	e.clear();
	e.reserve(objects.size());
	for (const auto &d : objects)
	{
		const object &o = Objects.data()[d.objnum];
		e.push_back({vm_vec_dist2(o.pos, Viewer_eye), &o});
	}
	for (std::size_t i = 1; i < e.size(); ++i)
	{
		const render_compare_element x = e[i];
		std::size_t j = i;
		for (; j > 0 && render_compare(x, e[j - 1]); --j)
			e[j] = e[j - 1];
		e[j] = x;
	}
	for (std::size_t i = 0; i < e.size(); ++i)
		objects[i].objnum = static_cast<objnum_t>(e[i].objp - Objects.data());
}

void build_object_lists(render_state_t &rstate)
{
	for (unsigned nn = 0; nn < rstate.N_render_segs; ++nn)
	{
		const segnum_t segnum = rstate.Render_list[nn];
		const segment &seg = segment_at(segnum);
		// A list that loops back never ends: at most every slot once.
		unsigned guard = 0;
		for (objnum_t objnum = seg.objects; objnum != object_none && guard < MAX_OBJECTS; ++guard)
		{
			if (objnum >= MAX_OBJECTS)
				throw std::out_of_range("object number");
			const object &obj = Objects.data()[objnum];
			const objnum_t next = obj.next == objnum ? object_none : obj.next;
			if (obj.type == OBJ_NONE || (&obj == Viewer && obj.attached_obj == object_none) || (obj.flags & OF_ATTACHED))
			{
				objnum = next;
				continue;
			}
			unsigned new_pos = nn;
#if VK_GAME == 2
			const bool stays = obj.type == OBJ_CNTRLCEN || (obj.type == OBJ_ROBOT && obj.id == 65);
#else
			const bool stays = obj.type == OBJ_CNTRLCEN;
#endif // VK_GAME == 2
			if (!stays)
			{
				const segmasks m = get_seg_masks(obj.pos, seg, obj.size);
				for (unsigned sn = 0; sn < MAX_SIDES_PER_SEGMENT; ++sn)
				{
					if (!(m.sidemask & (1 << sn)))
						continue;
					const segnum_t ch = seg.children[sn];
					if (!IS_CHILD(ch))
						continue;
					const side &s = seg.sides[sn];
					if (s.wall_num != wall_none && !(wall_is_doorway(s) & WID_FLY_FLAG))
						continue;
					// The one listed earliest of the segments it sticks into.
					const int16_t pos = rstate.render_pos.at(ch);
					if (pos >= 0 && static_cast<unsigned>(pos) < new_pos)
						new_pos = static_cast<unsigned>(pos);
				}
			}
			auto &objs = rstate.render_seg_map[new_pos].objects;
			if (objs.capacity() < 16)
				objs.reserve(16);
			objs.push_back({objnum});
			objnum = next;
		}
	}
	for (unsigned nn = 0; nn < rstate.N_render_segs; ++nn)
		sort_segment_object_list(rstate.render_seg_map[nn].objects);
}

namespace
{

// Whether a side with a child is drawn as a see-through wall.
bool is_transparent_side(const segment &seg, unsigned sidenum)
{
	if (!IS_CHILD(seg.children[sidenum]))
		return false;
	const side &s = seg.sides[sidenum];
	if (s.wall_num == wall_none)
		return false;
	const unsigned wid = wall_is_doorway(s);
#if VK_GAME == 2
	return wid == WID_TRANSPARENT_WALL || wid == WID_TRANSILLUSORY_WALL || (wid & WID_CLOAKED_FLAG);
#else
	return wid == WID_TRANSPARENT_WALL || wid == WID_TRANSILLUSORY_WALL;
#endif // VK_GAME == 2
}

void set_clip_of(const render_state_t::per_segment_state_t &st)
{
	Current_seg_depth = st.Seg_depth;
	Window_clip_left = st.render_window.left;
	Window_clip_top = st.render_window.top;
	Window_clip_right = st.render_window.right;
	Window_clip_bot = st.render_window.bot;
}

void do_render_object(window_rendered_data &window, objnum_t objnum)
{
	object &obj = Objects.data()[objnum];
#if VK_GAME == 2
	// A side window shows the ship itself: it is not drawn in the view.
	if (Newdemo_state == ND_STATE_PLAYBACK && (DemoDoingLeft == 6 || DemoDoingRight == 6) && obj.type == OBJ_PLAYER)
		return;
#endif // VK_GAME == 2
	if (obj.type == OBJ_ROBOT)
		window.rendered_robots.push_back(objnum);
	if (obj.next == objnum)
	{
		obj.next = object_none;
		return;
	}
	render_object(obj);
	unsigned guard = 0;
	for (objnum_t a = obj.attached_obj; a != object_none && a < MAX_OBJECTS && guard < MAX_OBJECTS; ++guard)
	{
		object &att = Objects.data()[a];
		render_object(att);
		a = att.ctype.expl_info.next_attach;
	}
}

int clear_window_color()
{
	if (Clear_window_color == -1)
		Clear_window_color = gr_find_closest_color(0, 0, 0);
	return Clear_window_color;
}

} // namespace

void render_mine(segnum_t start_seg_num, fix eye_offset, window_rendered_data &window)
{
	static std::unique_ptr<render_state_t> s_rstate;
	if (!s_rstate)
		s_rstate = std::make_unique<render_state_t>();
	render_state_t &rstate = *s_rstate;
	render_start_frame();
	rstate.reset();
	build_segment_list(rstate, start_seg_num, grd_curcanv->cv_bitmap.bm_w, grd_curcanv->cv_bitmap.bm_h);
	build_object_lists(rstate);
	if (eye_offset <= 0)
		set_dynamic_light(std::span<const segnum_t>(rstate.Render_list.data(), rstate.N_render_segs));
	if (Clear_window == 2 && rstate.first_terminal_seg < rstate.N_render_segs)
	{
		const int color = clear_window_color();
		for (unsigned i = rstate.first_terminal_seg; i < rstate.N_render_segs; ++i)
		{
			const render_rect &r = rstate.render_seg_map[i].render_window;
			gr_rect(r.left, r.top, r.right, r.bot, color);
		}
	}
	const bool mark_automap = !Viewer || Viewer->type != OBJ_ROBOT;
	const bool alpha_effects = PlayerCfg.AlphaEffects;
	// Whether all of a listed segment's corners are off one side of the
	// view: found by the first pass, the points stay rotated for the second.
	static std::array<bool, MAX_RENDER_SEGS> s_off_view;
	s_off_view.fill(true);
	// The see-through sides of each listed segment in view, a bit for
	// each, as the first pass found them for the second.
	static std::array<uint8_t, MAX_RENDER_SEGS> s_transparent_sides;
	for (unsigned nn = rstate.N_render_segs; nn--;)
	{
		const segnum_t segnum = rstate.Render_list[nn];
		if (rstate.visited.get(segnum) == visited_segment_mask_t::drawn)
			continue;
		const auto &st = rstate.render_seg_map[nn];
		set_clip_of(st);
		const segment &seg = segment_at(segnum);
		if ((s_off_view[nn] = (st.rotated ? st.codes : rotate_list(8, seg.verts.data())) >> 8))
			continue;
		if (mark_automap)
			Automap_visited[segnum] = 1;
		unsigned transparent = 0;
		for (unsigned sn = 0; sn < MAX_SIDES_PER_SEGMENT; ++sn)
		{
			// An open side (a child without a wall, or the exit) draws
			// nothing.
			const segnum_t child = seg.children[sn];
			if (child != segment_none && (child == segment_exit || seg.sides[sn].wall_num == wall_none))
				continue;
			if (!is_transparent_side(seg, sn))
			{
				render_side(seg, sn);
				continue;
			}
			transparent |= 1u << sn;
			const int tmap = seg.sides[sn].tmap_num;
			if (alpha_effects && tmap >= 0 && static_cast<unsigned>(tmap) < TmapInfo.size() && is_alphablend_eclip(TmapInfo[static_cast<std::size_t>(tmap)].eclip_num))
				continue;
			glAlphaFunc(GL_GEQUAL, 0.8f);
			render_side(seg, sn);
			glAlphaFunc(GL_GEQUAL, 0.02f);
		}
		s_transparent_sides[nn] = static_cast<uint8_t>(transparent);
	}
	for (unsigned nn = rstate.N_render_segs; nn--;)
	{
		const segnum_t segnum = rstate.Render_list[nn];
		if (rstate.visited.get(segnum) == visited_segment_mask_t::drawn)
			continue;
		auto &st = rstate.render_seg_map[nn];
		set_clip_of(st);
		const segment &seg = segment_at(segnum);
		if (!s_off_view[nn])
		{
			if (mark_automap)
				Automap_visited[segnum] = 1;
			for (unsigned m = s_transparent_sides[nn]; m; m &= m - 1)
				render_side(seg, static_cast<unsigned>(std::countr_zero(m)));
		}
		rstate.visited.set(segnum, visited_segment_mask_t::drawn);
		if (st.objects.empty())
			continue;
		Window_clip_left = Window_clip_top = 0;
		Window_clip_right = grd_curcanv->cv_bitmap.bm_w - 1;
		Window_clip_bot = grd_curcanv->cv_bitmap.bm_h - 1;
		for (const auto &d : st.objects)
			do_render_object(window, d.objnum);
	}
}

void render_frame(fix eye_offset, window_rendered_data &window)
{
	if (Endlevel_sequence)
	{
		render_endlevel_frame(eye_offset);
		return;
	}
	if (!Viewer)
		throw std::invalid_argument("render_frame: no viewer");
	if (Newdemo_state == ND_STATE_RECORDING && eye_offset >= 0)
	{
#if VK_GAME == 2
		if (RenderingType == 0)
			newdemo_record_start_frame(FrameTime);
		if (RenderingType != 255)
			newdemo_record_viewer_object(*Viewer);
#else
		newdemo_record_start_frame(FrameTime);
		newdemo_record_viewer_object(*Viewer);
#endif // VK_GAME == 2
	}
	start_lighting_frame(*Viewer);
	g3_start_frame();
	Viewer_eye = Viewer->pos;
	if (eye_offset)
		vm_vec_scale_add2(Viewer_eye, Viewer->orient.rvec, eye_offset);
	segnum_t start_seg_num = find_point_seg(Viewer_eye, Viewer->segnum);
	if (start_seg_num == segment_none)
		start_seg_num = Viewer->segnum;
	if (Rear_view && Viewer == ConsoleObject)
	{
		const vms_matrix headm = vm_angles_2_matrix(vms_angvec{0, 0, 0x7fff});
		const vms_matrix viewm = vm_matrix_x_matrix(Viewer->orient, headm);
		g3_set_view_matrix(Viewer_eye, viewm, Render_zoom);
	}
	else
		g3_set_view_matrix(Viewer_eye, Viewer->orient, Render_zoom);
	if (Clear_window == 1)
		gr_clear_canvas(clear_window_color());
	render_mine(start_seg_num, eye_offset, window);
	ogl_end_frame();
}

} // namespace vks
