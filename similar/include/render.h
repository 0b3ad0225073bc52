/*
 * The mine renderer: the segments seen from the viewer through open sides,
 * found breadth-first from its segment with a screen window narrowed at
 * every portal; the objects of those segments assigned to segments and
 * sorted; the segments drawn from the farthest listed to the nearest, solid
 * sides first, then see-through sides and objects. Also the drawing of one
 * side and the flashing of the mine while the reactor is destroyed.
 */
#pragma once

#include "3d.h"
#include "maths.h"
#include "object.h"
#include "segment.h"
#include "vkconfig.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vks
{

// What one rendered view saw, owned by the caller for one view.
struct window_rendered_data
{
#if VK_GAME == 2
	fix64 time = 0; // run time of the render
	const object *viewer = nullptr;
	int rear_view = 0;
#endif // VK_GAME == 2
	std::vector<objnum_t> rendered_robots;
};

constexpr std::size_t MAX_RENDER_SEGS = 500;
constexpr std::size_t MAX_CHILD_LIST = MAX_SIDES_PER_SEGMENT;

// A screen rectangle, edges inclusive.
struct render_rect
{
	int16_t left, top, right, bot;
	constexpr bool operator==(const render_rect &) const = default;
};

// The visited mark of a render: two bits per segment, four segments a byte.
class visited_segment_mask_t
{
	std::array<uint8_t, (MAX_SEGMENTS + 3) / 4> m_bits{};

      public:
	static constexpr unsigned not_listed = 0, listed = 1, drawn = 3;
	unsigned get(segnum_t s) const { return m_bits.at(s / 4) >> (s % 4 * 2) & 3; }
	void set(segnum_t s, unsigned v)
	{
		uint8_t &b = m_bits.at(s / 4);
		b = static_cast<uint8_t>((b & ~(3 << (s % 4 * 2))) | (v << (s % 4 * 2)));
	}
	void clear() { m_bits = {}; }
};

// What one render_mine call builds and draws from.
struct render_state_t
{
	struct distant_object
	{
		objnum_t objnum;
	};
	struct per_segment_state_t
	{
		std::vector<distant_object> objects;
		uint16_t Seg_depth;
		bool processed;
		// Whether the traversal rotated the corners, and their codes then
		// (rotate_list's result): the drawing takes them from here.
		bool rotated;
		uint16_t codes;
		render_rect render_window;
	};
	unsigned N_render_segs = 0;
	unsigned first_terminal_seg = 0;
	std::array<segnum_t, MAX_RENDER_SEGS> Render_list{};
	std::array<int16_t, MAX_SEGMENTS> render_pos{};
	// The state of each listed segment, by its position in Render_list.
	std::array<per_segment_state_t, MAX_RENDER_SEGS> render_seg_map{};
	visited_segment_mask_t visited;
	// Empty the list: every position -1, nothing visited.
	void reset();
	per_segment_state_t &state_of(segnum_t s) { return render_seg_map.at(static_cast<std::size_t>(render_pos.at(s))); }
};

// The object whose view is drawn and the eye of this frame.
extern vms_vector Viewer_eye;
// Breadth-first levels of the traversal (default 500).
extern int Render_depth;
// The colour the renderer clears with; -1 until first looked up (closest
// to black).
extern int Clear_window_color;
extern fix Render_zoom;
// The clip window and depth of the segment being drawn.
extern int Window_clip_left, Window_clip_top, Window_clip_right, Window_clip_bot;
extern int Current_seg_depth;
// One rotated point per mine vertex, reused across frames by generation.
extern std::array<g3s_point, MAX_VERTICES> Segment_points;
// The brightness of the flashing mine and the flash's phase.
extern fix flash_scale;
extern fixang flash_ang;

// Draw the view of Viewer into the current canvas; eye_offset shifts the
// eye sideways (a stereo pair's eyes).
void render_frame(fix eye_offset, window_rendered_data &window);
// List the segments seen from start_seg_num and draw them; the view matrix
// is set already.
void render_mine(segnum_t start_seg_num, fix eye_offset, window_rendered_data &window);
// A new generation of Segment_points.
void render_start_frame();
// Rotate the listed mine vertices once per generation; the low byte is the
// OR and the high byte the AND of their clip codes.
uint16_t rotate_list(unsigned nv, const int *pointnumlist);
#if VK_GAME == 2
void update_rendered_data(window_rendered_data &window, const object &viewer, int rear_view);
#endif // VK_GAME == 2

// The steps of render_mine, for the tests.
// The list of the segments seen from start_seg, on a w x h canvas.
void build_segment_list(render_state_t &rstate, segnum_t start_seg, int w, int h);
// The order of the portals of seg (side numbers), a plain insertion sort
// by compare_children.
void sort_seg_children(const segment &seg, unsigned n_children, std::array<uint8_t, MAX_CHILD_LIST> &child_list);
bool compare_children(const segment &seg, unsigned s0, unsigned s1);
// The side of seg holding the edge of vertices edge[0], edge[1] other than
// notside; 6 when there is none.
unsigned find_seg_side(const segment &seg, const std::array<int, 2> &edge, unsigned notside);
// Assign the objects of the listed segments to segments and sort them.
void build_object_lists(render_state_t &rstate);
// One object of a segment's sort: its squared distance from the eye.
struct render_compare_element
{
	fix64 dist_squared;
	const object *objp;
};
// Whether a is drawn before b.
bool render_compare(const render_compare_element &a, const render_compare_element &b);
// Sort the objects of one list so that each is drawn after those it goes
// behind (a stable insertion sort; the relation need not be an ordering).
void sort_segment_object_list(std::vector<render_state_t::distant_object> &objects);

// Tables derived from Side_to_verts: the two corners (ascending) of the
// edge two sides share ({-1, -1} for a side with itself or its opposite),
// and the two sides (ascending) that share the edge of two corners ({6, 6}
// where the corners share no edge).
extern const std::array<std::array<std::array<int8_t, 2>, 6>, 6> Two_sides_to_edge;
extern const std::array<std::array<std::array<uint8_t, 2>, 8>, 8> Edge_to_sides;

// Sides and faces.
void render_side(const segment &seg, unsigned sidenum);
void render_face(const segment &seg, unsigned sidenum, unsigned nv, const int *vp, int tmap1, int tmap2, g3s_uvl *uvl_copy, unsigned wid_flags);
// Whether an effect clip is drawn with additive blending.
bool is_alphablend_eclip(int eclip_num);
// The light of one face corner: the static light l (in uvl) with the
// dynamic light; the corner's new light is stored in l, its colour
// returned.
g3s_lrgb render_corner_light(fix &l, const g3s_lrgb &dynamic);
// Advance the flash of the mine by FrameTime.
void flash_frame();

} // namespace vks
