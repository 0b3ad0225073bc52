/*
 * The automap: the walls of the segments the player has seen as a wire
 * frame, coloured by what each wall is and faded with distance, with the
 * ship, the keys, the hostages and the player's markers; and the markers
 * themselves.
 *
 * The edge table is an open-addressed hash table with linear probing, 12
 * slots per segment, built once per opening; each frame visits only the
 * used edges and sorts only those drawn bright.
 */
#include "automap.h"

#include "3d.h"
#include "args.h"
#include "cargs.h"
#include "cheats.h"
#include "cgamecfg.h"
#include "cntrlcen.h"
#include "endlevel.h"
#include "event.h"
#include "frametime.h"
#include "gamefont.h"
#include "gameseq.h"
#include "gauges.h"
#include "gr-draw.h"
#include "gr-font.h"
#include "gr.h"
#include "kconfig.h"
#include "multi-world.h"
#include "multi.h"
#include "newmenu.h"
#include "palette.h"
#include "pcx.h"
#include "physics.h"
#include "physfsx.h"
#include "timer.h"
#include "vecmat.h"
#include "window.h"
#include "errors.h"
#include "game-seams.h"
#include "game.h"
#include "gameseg.h"
#include "hud-local.h"
#include "hudmsg.h"
#include "key.h"
#include "object.h"
#include "player.h"
#include "playsave.h"
#include "trigger.h"
#include "wall.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vks
{

// Indexed by segment number; a value other than 0 means that the player has seen the segment.
std::array<uint8_t, MAX_SEGMENTS> Automap_visited;
int Automap_active;
// The object number of each marker, or 0xffff for a free slot. It is filled at start because 0
// would name object 0.
std::array<uint16_t, NUM_MARKERS> MarkerObject = []
{
	std::array<uint16_t, NUM_MARKERS> m;
	m.fill(0xffff);
	return m;
}();
std::array<marker_message_text_t, NUM_MARKERS> MarkerMessage;
// The marker shown in white with its text in the title area, or -1 for none.
int HighlightMarker = -1;
// MarkerBeingDefined and LastMarkerDropped count within the player's own markers and are not
// indices into MarkerObject.
uint8_t DefiningMarkerMessage, MarkerBeingDefined, LastMarkerDropped;
marker_message_text_t Marker_input;
// The place in Marker_input where the next character goes, which always holds the terminating 0.
int Marker_index;

namespace
{

// The value is 0.9 * 65536. For unit normals it corresponds to an angle of about 26 degrees.
constexpr fix CORNER_DOT = 58983; // 0.9: faces bent less than this share a flat edge
constexpr uint16_t NO_MARKER = 0xffff;

// Does no range check: s must be below the segment count.
const segment &seg_at(segnum_t s)
{
	return Segments.data()[s];
}

// Capped at MAX_SEGMENTS so that a number below it can also index Automap_visited.
unsigned segment_count()
{
	return std::min<unsigned>(Segments.get_count(), MAX_SEGMENTS);
}

// Null for a side without a wall, since any number at or past the wall count fails the test.
const wall *wall_of(const side &s)
{
	return s.wall_num < Walls.get_count() ? &Walls.data()[s.wall_num] : nullptr;
}

// no_fade also tells the caller whether a key colour was found; when it comes back false the
// returned 0 is not a colour to use. The keys are compared whole, so a combination of two keys
// counts as none.
uint8_t key_color(const automap_edges &am, uint8_t keys, bool &no_fade)
{
	no_fade = true;
	if (keys == KEY_BLUE)
		return am.wall_door_blue;
	if (keys == KEY_GOLD)
		return am.wall_door_gold;
	if (keys == KEY_RED)
		return am.wall_door_red;
	no_fade = false;
	return 0;
}

// Adds one face's edge to the table, or merges it with the same edge of an earlier face. Merging
// is what lets draw_all_edges compare the faces on both sides of a line.
void add_one_edge(automap_edges &am, int va, int vb, uint8_t color, uint8_t side, segnum_t segnum, bool hidden, bool grate, bool no_fade)
{
	if (am.num_edges >= am.max_edges)
		return;
	// The lower vertex goes first, so that two faces running along an edge in opposite directions
	// find the same entry.
	if (va > vb)
		std::swap(va, vb);
	bool found;
	const unsigned slot = automap_find_edge(am, va, vb, found);
	// No slot is left for a new edge, and the returned number is past the end of the table.
	if (slot >= am.max_edges)
		return;
	Edge_info &e = am.edges[slot];
	if (!found)
	{
		e.verts = {va, vb};
		e.color = color;
		e.num_faces = 1;
		// Every edge starts as a corner; automap_build_edge_list clears EDGE_DEFINING later, once
		// all the faces are known.
		e.flags = EDGE_USED | EDGE_DEFINING;
		e.sides[0] = side;
		e.segnum[0] = segnum;
		if (static_cast<int>(slot) > am.highest_edge_index)
			am.highest_edge_index = static_cast<int>(slot);
		++am.num_edges;
	}
	else
	{
#if VK_GAME == 1
		// A plain wall does not paint over a door or special segment that shares the edge. Between
		// two special colours the one added last stays.
		if (color != am.wall_normal_color)
#else
		if (color != am.wall_normal_color && color != am.wall_revealed_color)
#endif // VK_GAME == 1
			e.color = color;
		// Four faces are remembered. A fifth still affects the colour and the flags but takes no
		// part in the normal and distance tests.
		if (e.num_faces < 4)
		{
			e.sides[e.num_faces] = side;
			e.segnum[e.num_faces] = segnum;
			++e.num_faces;
		}
	}
	if (grate)
		e.flags |= EDGE_GRATE;
	if (hidden)
		e.flags |= EDGE_HIDDEN;
	if (no_fade)
		e.flags |= EDGE_NO_FADE;
}

// Only marks an edge that a seen segment has already put in the table and adds none itself, so the
// seen segments must be added first.
void add_one_unknown_edge(automap_edges &am, int va, int vb)
{
	if (va > vb)
		std::swap(va, vb);
	bool found;
	const unsigned slot = automap_find_edge(am, va, vb, found);
	if (found)
		am.edges[slot].flags |= EDGE_FRONTIER;
}

// Chooses a colour and flags for each side of the segment and adds the side's four edges. The
// choice goes from general to particular: solid or open side, then the segment's special kind,
// then the wall on the side.
void add_segment_edges(automap_edges &am, segnum_t segnum, bool map_all)
{
	const segment &seg = seg_at(segnum);
	for (unsigned sn = 0; sn < MAX_SIDES_PER_SEGMENT; ++sn)
	{
		bool hidden = false, grate = false, no_fade = false;
		const segnum_t child = seg.children[sn];
		// 255 means that there is nothing to draw: an open side keeps it unless the segment's kind
		// or a wall gives it a colour, and is skipped below.
		unsigned color = child == segment_none ? am.wall_normal_color : 255;
		if (seg.special == SEGMENT_IS_CONTROLCEN && Control_center_present)
			color = static_cast<unsigned>(gr_find_closest_color(58, 0, 0));
		else if (seg.special == SEGMENT_IS_ROBOTMAKER)
			color = static_cast<unsigned>(gr_find_closest_color(58, 0, 62));
		else if (seg.special == SEGMENT_IS_FUELCEN)
			color = static_cast<unsigned>(gr_find_closest_color(58, 54, 26));
		bool secret_exit = false;
		if (const wall *const w = wall_of(seg.sides[sn]))
		{
#if VK_GAME == 2
			if (w->trigger < Triggers.get_count() && Triggers.data()[w->trigger].type == TRG_SECRET_EXIT)
			{
				color = static_cast<unsigned>(gr_find_closest_color(58, 0, 62));
				no_fade = true;
				secret_exit = true;
			}
			else
#endif // VK_GAME == 2
				if (w->type == WALL_DOOR)
				{
					bool nf;
					// The key on this side of the door decides first. If there is none, a hidden
					// door is drawn as a plain wall, and otherwise the key on the far side is
					// looked up.
					const uint8_t kc = key_color(am, w->keys, nf);
					if (nf)
					{
						color = kc;
						no_fade = true;
					}
					else if (w->clip_num >= 0 && static_cast<std::size_t>(w->clip_num) < WallAnims.size() && (WallAnims[w->clip_num].flags & WCF_HIDDEN))
					{
						color = am.wall_normal_color;
						hidden = true;
					}
					else if (child < segment_count())
					{
						const segment &cseg = seg_at(child);
						// The far side's wall is found through the side of the neighbour that
						// leads back here. When no such side or wall exists the door counts as
						// having no key.
						const unsigned cside = find_connect_side(segnum, cseg);
						const wall *const cw = cside < MAX_SIDES_PER_SEGMENT ? wall_of(cseg.sides[cside]) : nullptr;
						const uint8_t ck = key_color(am, cw ? cw->keys : 0, nf);
						color = nf ? ck : am.wall_door_color;
						no_fade = nf;
					}
				}
				else if (w->type == WALL_CLOSED)
				{
					color = am.wall_normal_color;
					// A closed wall that leads nowhere or cannot be seen through is only flagged
					// hidden; one that can be seen through gets the crossed lines of a grate.
					if (child == segment_none || child == segment_exit)
						hidden = true;
					else if (wall_is_doorway(seg.sides[sn]) & WID_RENDPAST_FLAG)
						grate = true;
					else
						hidden = true;
				}
				else if (w->type == WALL_BLASTABLE)
					color = am.wall_door_color;
		}
		// A secret exit keeps its colour even in a segment known only from the full map, where all
		// other sides take the revealed colour.
		if (!secret_exit)
		{
			if (color == 255)
				continue;
#if VK_GAME == 2
			if (map_all && !Automap_visited[segnum])
				color = am.wall_revealed_color;
#else
			(void)map_all;
#endif // VK_GAME == 2
		}
		side_vertnum_list_t v;
		get_side_verts(v, seg, sn);
		const uint8_t c = static_cast<uint8_t>(color);
		// The index wraps with % 4 so that the last edge runs from corner 3 back to corner 0.
		for (unsigned k = 0; k < 4; ++k)
			add_one_edge(am, v[k], v[(k + 1) % 4], c, static_cast<uint8_t>(sn), segnum, hidden, false, no_fade);
		if (grate)
		{
			// The two diagonals form the cross that marks a grate.
			add_one_edge(am, v[0], v[2], c, static_cast<uint8_t>(sn), segnum, hidden, true, no_fade);
			add_one_edge(am, v[1], v[3], c, static_cast<uint8_t>(sn), segnum, hidden, true, no_fade);
		}
	}
}

// Marks the edges where the solid walls of an unseen segment touch the seen part. draw_all_edges
// leaves out such edges when they are plain, so the map does not outline walls that continue into
// unseen space.
void add_unknown_segment_edges(automap_edges &am, segnum_t segnum)
{
	const segment &seg = seg_at(segnum);
	for (unsigned sn = 0; sn < MAX_SIDES_PER_SEGMENT; ++sn)
		if (seg.children[sn] == segment_none)
		{
			side_vertnum_list_t v;
			get_side_verts(v, seg, sn);
			for (unsigned k = 0; k < 4; ++k)
				add_one_unknown_edge(am, v[k], v[(k + 1) % 4]);
		}
}

} // namespace

// Also frees the marker slots and empties their texts where the game has markers, but does not
// delete the marker objects themselves.
void automap_clear_visited()
{
	Automap_visited.fill(0);
#if VK_GAME == 2
	for (auto &m : MarkerMessage)
		m[0] = 0;
	MarkerObject.fill(NO_MARKER);
#endif // VK_GAME == 2
}

// Looks the colours up as palette indices. It must run before automap_build_edge_list, which
// copies them into the edges and compares against them.
void init_automap_colors(automap_edges &am)
{
	am.wall_normal_color = static_cast<uint8_t>(gr_find_closest_color(58, 58, 58));
	am.wall_door_color = static_cast<uint8_t>(gr_find_closest_color(10, 54, 10));
	am.wall_door_blue = static_cast<uint8_t>(gr_find_closest_color(0, 0, 62));
	am.wall_door_gold = static_cast<uint8_t>(gr_find_closest_color(62, 62, 0));
	am.wall_door_red = static_cast<uint8_t>(gr_find_closest_color(62, 0, 0));
	am.wall_revealed_color = static_cast<uint8_t>(gr_find_closest_color(0, 0, 50));
}

// Expects a <= b, as the callers arrange. Without a match it returns the first free slot on the
// probe path, where the edge can be put, or max_edges when there is none.
unsigned automap_find_edge(const automap_edges &am, int a, int b, bool &found)
{
	found = false;
	if (!am.max_edges)
		return 0;
	// With a = 3, b = 7 and 120 slots the search starts at 22 and goes on to 23, 24 and so forth,
	// wrapping from 119 to 0.
	const unsigned start = static_cast<unsigned>((5u * static_cast<unsigned>(a) + static_cast<unsigned>(b)) % am.max_edges);
	unsigned slot = start;
	do
	{
		const Edge_info &e = am.edges[slot];
		// A slot without faces is free and ends the search. This holds because edges are not
		// removed from the table one by one.
		if (!e.num_faces)
			return slot;
		if (e.verts[0] == a && e.verts[1] == b)
		{
			found = true;
			return slot;
		}
		if (++slot == am.max_edges)
			slot = 0;
	} while (slot != start);
	// Every slot holds another edge: the edge is absent and has no room.
	return am.max_edges;
}

// Builds the table and everything sized by it, replacing what am held before, so it can be called
// again while the map is open. The colours must be set already.
void automap_build_edge_list(automap_edges &am, segnum_t start, bool map_all)
{
	const unsigned nsegs = segment_count();
	// Twelve is the number of edges of a six-sided segment. The minimum of 1 keeps the table from
	// being empty in a level without segments.
	am.max_edges = std::max(12u * nsegs, 1u);
	// make_unique gives value-initialized entries, and their num_faces of 0 is what marks a slot
	// as free.
	am.edges = std::make_unique<Edge_info[]>(am.max_edges);
	am.num_edges = 0;
	am.highest_edge_index = -1;
	if (map_all)
		for (segnum_t s = 0; s < nsegs; ++s)
			add_segment_edges(am, s, true);
	else
	{
		// Two passes are needed: marking an edge as frontier works only once every seen segment
		// has its edges in the table.
		for (segnum_t s = 0; s < nsegs; ++s)
			if (Automap_visited[s])
				add_segment_edges(am, s, false);
		for (segnum_t s = 0; s < nsegs; ++s)
			if (!Automap_visited[s])
				add_unknown_segment_edges(am, s);
	}
	// Edges between faces that lie (nearly) in one plane are not corners.
	for (int i = 0; i <= am.highest_edge_index; ++i)
	{
		Edge_info &e = am.edges[i];
		if (!(e.flags & EDGE_USED))
			continue;
		bool done = false;
		for (unsigned f = 0; f < e.num_faces && !done; ++f)
			for (unsigned g = 1; g < e.num_faces && !done; ++g)
				if (f != g && e.segnum[f] != e.segnum[g])
				{
					const auto &n1 = seg_at(e.segnum[f]).sides[e.sides[f]].normals[0];
					const auto &n2 = seg_at(e.segnum[g]).sides[e.sides[g]].normals[0];
					if (vm_vec_dot(n1, n2) > CORNER_DOT)
					{
						e.flags &= ~EDGE_DEFINING;
						done = true;
					}
				}
	}
	// Depths are counted from the ship's segment. Without the full map the visited table is passed
	// along as well.
	if (start < nsegs)
		am.max_segments_away = set_segment_depths(start, map_all ? nullptr : &Automap_visited, am.depth_array);
	else
		am.max_segments_away = 1;
	am.segment_limit = am.max_segments_away;
	adjust_segment_limit(am, am.segment_limit);
	// One place per slot is enough, since draw_all_edges lists an edge at most once per frame.
	am.drawingListBright = std::make_unique<Edge_info *[]>(am.max_edges);
	am.points = std::make_unique<vkc::g3s_point[]>(Vertices.size());
	// The stamps start at 0 and draw_all_edges raises frame to 1 before its first use, so no point
	// counts as already rotated.
	am.point_frame = std::make_unique<uint16_t[]>(Vertices.size());
	am.frame = 0;
}

// Flags every edge as too far and then clears the flag where at least one of its faces lies within
// the limit, so a line on the border stays visible. Free slots are flagged too, which does no harm
// as drawing skips them.
void adjust_segment_limit(automap_edges &am, unsigned limit)
{
	for (int i = 0; i <= am.highest_edge_index; ++i)
	{
		Edge_info &e = am.edges[i];
		e.flags |= EDGE_TOO_FAR;
		for (unsigned f = 0; f < e.num_faces; ++f)
			if (am.depth_array[e.segnum[f]] <= limit)
			{
				e.flags &= ~EDGE_TOO_FAR;
				break;
			}
	}
}

#if VK_GAME == 2
// Looks for a free slot among the player's own and starts the text input for it. In a network game
// player 3 owns slots 6 and 7; otherwise slots 0 to 8 are used.
void InitMarkerInput()
{
	const bool net = Game_mode & GM_NETWORK;
	const unsigned own = net ? 2 : 9;
	const unsigned first = net ? 2 * Player_num : 0;
	for (unsigned i = 0; i < own; ++i)
		if (first + i < NUM_MARKERS && MarkerObject[first + i] == NO_MARKER)
		{
			MarkerBeingDefined = static_cast<uint8_t>(i);
			Marker_input[0] = 0;
			Marker_index = 0;
			DefiningMarkerMessage = 1;
			key_toggle_repeat1();
			return;
		}
	if (!net)
	{
		HUD_init_message_literal(HUD_MSG_DEFAULT, "No free marker slots");
		return;
	}
	// Both slots of a network player are taken: the one not dropped last is reused, so new markers
	// alternate between the two.
	MarkerBeingDefined = LastMarkerDropped == 0 ? 1 : 0;
	Marker_input[0] = 0;
	Marker_index = 0;
	DefiningMarkerMessage = 1;
	key_toggle_repeat1();
}

namespace
{

void stop_marker_input()
{
	key_toggle_repeat0();
	DefiningMarkerMessage = 0;
}

// Replace the marker object of slot s by a new one at obj.
void place_marker(unsigned s, const object &obj)
{
	if (MarkerObject[s] != NO_MARKER && MarkerObject[s] < Objects.get_count())
		obj_delete(vmobjptridx(MarkerObject[s]));
	// The new object's number is recorded even on failure, as NO_MARKER, so the slot does not go
	// on naming the deleted object.
	const auto m = drop_marker_object(obj.pos, obj.segnum, obj.orient, static_cast<uint8_t>(s));
	MarkerObject[s] = m != object_none ? static_cast<uint16_t>(static_cast<objnum_t>(m)) : NO_MARKER;
}

} // namespace

// Handles one key while a marker text is typed. Escape, F8, Enter and the erasing keys return 1;
// every other key returns 0, even when its character was taken.
int MarkerInputMessage(int key)
{
	switch (key)
	{
	case KEY_ESC:
	case KEY_F8:
		stop_marker_input();
		return 1;
	case KEY_BACKSP:
	case KEY_PAD4:
	case KEY_LEFT:
		if (Marker_index > 0)
			--Marker_index;
		// Cutting the text at the index removes the last character; at index 0 it only keeps the
		// text empty.
		Marker_input[Marker_index] = 0;
		return 1;
	case KEY_ENTER:
	{
		const unsigned s = 2 * Player_num + MarkerBeingDefined;
		if (s < NUM_MARKERS && ConsoleObject)
		{
			MarkerMessage[s] = Marker_input;
			place_marker(s, *ConsoleObject);
			// InitMarkerInput reads this to pick the slot to reuse.
			LastMarkerDropped = MarkerBeingDefined;
#if VK_GAME == 2
			if (Game_mode & GM_NETWORK)
				multi_send_drop_marker(Player_num, ConsoleObject->pos, MarkerBeingDefined, Marker_input.data());
#endif // VK_GAME == 2
		}
		stop_marker_input();
		return 1;
	}
	default:
	{
		const int c = key_ascii();
		// 255 means that the key has no character. The limit leaves room for the ending 0: with a
		// length of 40 the last character goes to place 38 and the 0 to place 39.
		if (c != 255 && Marker_index <= static_cast<int>(MARKER_MESSAGE_LEN) - 2)
		{
			Marker_input[Marker_index++] = static_cast<char>(c);
			Marker_input[Marker_index] = 0;
		}
		return 0;
	}
	}
}

// Puts a marker with the guide robot's name at the object's place, replacing an earlier one of the
// same slot.
void DropBuddyMarker(uint16_t objnum)
{
	if (objnum >= Objects.get_count())
		return;
	// Outside network games InitMarkerInput hands out slots 0 to 8, so a typed marker does not
	// take this one.
	constexpr unsigned grave = 10;
	std::snprintf(MarkerMessage[grave].data(), MarkerMessage[grave].size(), "RIP: %s", PlayerCfg.GuidebotName.data());
	place_marker(grave, Objects.data()[objnum]);
}

#endif // VK_GAME == 2

namespace
{

// The map window's record.
struct automap : automap_edges
{
	// t1 is the end of the previous frame and t2 the current time; their difference becomes
	// FrameTime while the game is paused.
	fix64 entry_time = 0, t1 = 0, t2 = 0;
	int leave_mode = 0;
	// 0 in a network game, where play goes on behind the map.
	int pause_game = 1;
	// The turns added up since the last reset, applied on top of the ship's orientation in the
	// orbiting view.
	vms_angvec tangles{};
	// PF_WIGGLE if the ship had it when the map opened, to be put back when the window closes.
	uint16_t old_wiggle = 0;
	vkc::grs_subcanvas_ptr automap_view;
	vkc::grs_main_bitmap automap_background;
	fix zoom = 0x9000;
	// The orbiting view moves view_target and derives view_position from it; free flight moves
	// view_position directly.
	vms_vector view_target{}, view_position{};
	vms_matrix viewMatrix{};
	fix viewDist = 200 * F1_0;
	// These have no initial values: do_automap sets them before the window exists.
	uint8_t hostage_color, green_31, white_63, blue_48, red_48;
	// The map's own control state, kept between events and separate from the global Controls.
	control_info controls{};
};

#if VK_GAME == 2
int cyc = 10, cycdir = 1;
#endif // VK_GAME == 2

uint8_t player_color(unsigned pnum)
{
	const auto &c = player_rgb_normal[pnum % player_rgb_normal.size()];
	return static_cast<uint8_t>(gr_find_closest_color(c[0] * 2, c[1] * 2, c[2] * 2));
}

bool automap_map_all()
{
	return cheats.fullautomap || (ConsoleObject && (ConsoleObject->ctype.player_info.powerup_flags & PLAYER_FLAGS_MAP_ALL));
}

// Rotates a vertex at most once per frame, however many edges share it. The stamp in point_frame
// tells whether the stored point belongs to this frame's view.
vkc::g3s_point &rotated(automap_edges &am, int v)
{
	vkc::g3s_point &p = am.points[v];
	if (am.point_frame[v] != am.frame)
	{
		g3_rotate_point(p, Vertices[v]);
		am.point_frame[v] = am.frame;
	}
	return p;
}

// The table holds 256 entries per level, so colour 20 at level 8 is entry 8 * 256 + 20 = 2068.
// Levels above 31 are cut to 31.
uint8_t fade(uint8_t color, unsigned level)
{
	return vkc::gr_fade_table[std::min(level, 31u) * 256 + color];
}

} // namespace

// Draws the edges in two steps. Those with only facing sides are drawn dim at once; the others are
// collected, sorted by depth and drawn with a brightness that falls with distance. The view matrix
// must be set beforehand.
void draw_all_edges(automap_edges &am, const vms_vector &eye)
{
	if (!am.points)
		return;
	// frame has 16 bits and wraps to 0 after 65535. All stamps are then cleared, or points from
	// long ago would pass as current.
	if (!++am.frame)
	{
		std::fill_n(am.point_frame.get(), Vertices.size(), 0);
		am.frame = 1;
	}
	fix min_distance = 0x7fffffff;
	unsigned nbright = 0;
	for (int i = 0; i <= am.highest_edge_index; ++i)
	{
		Edge_info &e = am.edges[i];
		if (!(e.flags & EDGE_USED) || (e.flags & EDGE_TOO_FAR))
			continue;
		// Plain walls on the border to unseen space are left out; hidden doors and coloured edges
		// there are still drawn.
		if ((e.flags & EDGE_FRONTIER) && !(e.flags & EDGE_HIDDEN) && e.color == am.wall_normal_color)
			continue;
		// Tested before the edge's own points are rotated, so the nearest depth comes from second
		// vertices that an earlier edge has already rotated in this frame.
		if (am.point_frame[e.verts[1]] == am.frame)
			min_distance = std::min(min_distance, am.points[e.verts[1]].p3_vec.z);
		const auto &p0 = rotated(am, e.verts[0]);
		const auto &p1 = rotated(am, e.verts[1]);
		// Both ends lie outside the same boundary of the view, so no part of the line can be
		// visible.
		if (p0.p3_codes & p1.p3_codes)
			continue;
		unsigned facing = 0, away = 0;
		// A positive product means that the face looks towards the eye. The loop can stop as soon
		// as both kinds are found, since the edge is then part of an outline.
		for (unsigned f = 0; f < e.num_faces && !(facing && away); ++f)
		{
			const auto &n = seg_at(e.segnum[f]).sides[e.sides[f]].normals[0];
			vms_vector d;
			vm_vec_sub(d, eye, Vertices[e.verts[0]]);
			if (vm_vec_dot(d, n) > 0)
				++facing;
			else
				++away;
		}
		// An outline edge is drawn even between nearly flat faces; other edges need to be a corner
		// or part of a grate.
		if (facing && away)
			am.drawingListBright[nbright++] = &e;
		else if (facing)
		{
			if (e.flags & (EDGE_DEFINING | EDGE_GRATE))
				g3_draw_line(p0, p1, e.flags & EDGE_NO_FADE ? e.color : fade(e.color, 8));
		}
		else if (e.flags & (EDGE_DEFINING | EDGE_GRATE))
			am.drawingListBright[nbright++] = &e;
	}
	min_distance = std::max(min_distance, 0);
	Edge_info **const list = am.drawingListBright.get();
	// Every listed edge had both points rotated above, so the depths compared here belong to this
	// frame.
	std::sort(list, list + nbright, [&am](const Edge_info *a, const Edge_info *b)
	          { return am.points[a->verts[0]].p3_vec.z < am.points[b->verts[0]].p3_vec.z; });
	for (unsigned i = 0; i < nbright; ++i)
	{
		const Edge_info &e = *list[i];
		// Distance counts from the nearest depth found, so the closest lines keep full brightness
		// however far back the eye is.
		const fix d = std::max(0, am.points[e.verts[0]].p3_vec.z - min_distance);
		if (d >= am.farthest_dist)
			continue;
		uint8_t c = e.color;
		// At d = 0 the level is 31; at half of farthest_dist it is (0x8000 * 31) >> 16 = 15. The
		// test above keeps the quotient below 1 and the level from going negative.
		if (!(e.flags & EDGE_NO_FADE))
			c = fade(c, static_cast<unsigned>(((F1_0 - fixdiv(d, am.farthest_dist)) * 31) >> 16));
		g3_draw_line(am.points[e.verts[0]], am.points[e.verts[1]], c);
	}
}

namespace
{

// A sphere with a line three sizes long in the direction of flight, an arrowhead on it, and a line
// two sizes long to show which way is up.
void draw_player(const object &obj, uint8_t color)
{
	vkc::g3s_point sphere, arrow, head_l, head_r, up;
	g3_rotate_point(sphere, obj.pos);
	g3_draw_sphere(sphere, obj.size, color);
	vms_vector tip, v;
	vm_vec_scale_add(tip, obj.pos, obj.orient.fvec, obj.size * 3);
	g3_rotate_point(arrow, tip);
	g3_draw_line(sphere, arrow, color);
	vm_vec_scale_add(v, obj.pos, obj.orient.fvec, obj.size * 2);
	vm_vec_scale_add2(v, obj.orient.rvec, obj.size);
	g3_rotate_point(head_l, v);
	g3_draw_line(arrow, head_l, color);
	// v still holds the first arrowhead point, one size to one side; moving it back by two sizes
	// gives its mirror image on the other.
	vm_vec_scale_add2(v, obj.orient.rvec, -obj.size * 2);
	g3_rotate_point(head_r, v);
	g3_draw_line(arrow, head_r, color);
	vm_vec_scale_add(v, obj.pos, obj.orient.uvec, obj.size * 2);
	g3_rotate_point(up, v);
	g3_draw_line(sphere, up, color);
}

#if VK_GAME == 2
struct stroke
{
	float x1, y1, x2, y2;
};
// The strokes lie in a square from -1 to 1. Index 0 holds the figure 1 and index 8 the figure 9,
// so d must be below 9.
const std::vector<stroke> &digit_strokes(unsigned d)
{
	static const std::array<std::vector<stroke>, 9> digits = {{
	    {{-0.25f, 0.75f, 0, 1}, {0, 1, 0, -1}, {-1, -1, 1, -1}},
	    {{-1, 1, 1, 1}, {1, 1, 1, 0}, {-1, 0, 1, 0}, {-1, 0, -1, -1}, {-1, -1, 1, -1}},
	    {{-1, 1, 1, 1}, {1, 1, 1, -1}, {-1, -1, 1, -1}, {0, 0, 1, 0}},
	    {{-1, 1, -1, 0}, {-1, 0, 1, 0}, {1, 1, 1, -1}},
	    {{-1, 1, 1, 1}, {-1, 1, -1, 0}, {-1, 0, 1, 0}, {1, 0, 1, -1}, {-1, -1, 1, -1}},
	    {{-1, 1, 1, 1}, {-1, 1, -1, -1}, {-1, -1, 1, -1}, {1, -1, 1, 0}, {-1, 0, 1, 0}},
	    {{-1, 1, 1, 1}, {1, 1, 1, -1}},
	    {{-1, 1, 1, 1}, {1, 1, 1, -1}, {-1, -1, 1, -1}, {-1, -1, -1, 1}, {-1, 0, 1, 0}},
	    {{-1, 1, 1, 1}, {1, 1, 1, -1}, {-1, 0, 1, 0}, {-1, 0, -1, 1}},
	}};
	return digits[d];
}

// Adds the strokes to the rotated point in view space, so the figure faces the viewer however the
// map is turned.
void DrawMarkerNumber(const vkc::g3s_point &base, unsigned num, uint8_t color)
{
	for (const stroke &s : digit_strokes(num))
	{
		vkc::g3s_point a = base, b = base;
		a.p3_vec.x += fixmul(static_cast<fix>(2 * s.x1 * 65536), vkc::Matrix_scale.x);
		a.p3_vec.y += fixmul(static_cast<fix>(2 * s.y1 * 65536), vkc::Matrix_scale.y);
		b.p3_vec.x += fixmul(static_cast<fix>(2 * s.x2 * 65536), vkc::Matrix_scale.x);
		b.p3_vec.y += fixmul(static_cast<fix>(2 * s.y2 * 65536), vkc::Matrix_scale.y);
		// The flags copied from base belong to its old position; the moved points need their own
		// codes and projection.
		a.p3_flags = b.p3_flags = 0;
		g3_code_point(a);
		g3_project_point(a);
		g3_code_point(b);
		g3_project_point(b);
		g3_draw_line(a, b, color);
	}
}

// Draws the player's own markers as three nested spheres and a number, and moves the pulse of
// their colour one step per drawn frame.
void DrawMarkers(automap &am)
{
	const bool net = Game_mode & GM_NETWORK;
	const unsigned own = net ? 2 : 9, first = net ? 2 * Player_num : 0;
	bool any = false;
	for (unsigned i = 0; i < own; ++i)
		any |= first + i < NUM_MARKERS && MarkerObject[first + i] != NO_MARKER;
	if (!any)
		return;
	const uint8_t c0 = static_cast<uint8_t>(gr_find_closest_color_current(cyc, 0, 0));
	const uint8_t c1 = static_cast<uint8_t>(gr_find_closest_color_current(cyc + 10, 0, 0));
	const uint8_t c2 = static_cast<uint8_t>(gr_find_closest_color_current(cyc + 20, 0, 0));
	for (unsigned i = 0; i < own; ++i)
	{
		const unsigned s = first + i;
		if (s >= NUM_MARKERS || MarkerObject[s] == NO_MARKER || MarkerObject[s] >= Objects.get_count())
			continue;
		vkc::g3s_point p;
		g3_rotate_point(p, Objects.data()[MarkerObject[s]].pos);
		g3_draw_sphere(p, static_cast<fix>(5.5 * F1_0), c0);
		g3_draw_sphere(p, static_cast<fix>(2.75 * F1_0), c1);
		g3_draw_sphere(p, static_cast<fix>(1.375 * F1_0), c2);
		DrawMarkerNumber(p, i, static_cast<int>(i) == HighlightMarker ? am.white_63 : am.blue_48);
	}
	// The brightness climbs 10, 12, up to 42, is held at 43, then falls 41, 39, down to 11 and
	// stops at 10 before it climbs again.
	if (cycdir)
	{
		cyc += 2;
		if (cyc > 43)
		{
			cyc = 43;
			cycdir = 0;
		}
	}
	else
	{
		cyc -= 2;
		if (cyc < 10)
		{
			cyc = 10;
			cycdir = 1;
		}
	}
}
#endif // VK_GAME == 2

void draw_automap(automap &am)
{
	const int W = grd_curscreen->get_screen_width(), H = grd_curscreen->get_screen_height();
	if (!am.leave_mode && am.controls.state.automap && timer_query() - am.entry_time > 16384)
		am.leave_mode = 1;
	// The background and the key help belong to the whole screen, so they are drawn before the
	// view's canvas is made current.
	gr_set_default_canvas();
	if (am.automap_background.bm_data)
		show_fullscr(am.automap_background);
	const int grey = gr_find_closest_color(40, 40, 40);
#if VK_GAME == 1
	const double tx = W / 4.923;
#else
	const double tx = W / 10.666;
#endif // VK_GAME == 1
	if (Gamefonts[0])
	{
		gr_set_curfont(Gamefonts[0].get());
		gr_set_fontcolor(grey, -1);
		gr_string(W / 8, H / 16, game_text(TXT_AUTOMAP));
	}
	if (Gamefonts[4])
	{
		gr_set_curfont(Gamefonts[4].get());
		gr_set_fontcolor(grey, -1);
		gr_string(static_cast<int>(tx), static_cast<int>(H / 1.126), game_text(TXT_AUTOMAP_KEYS));
#if VK_GAME == 1
		gr_string(static_cast<int>(tx), static_cast<int>(H / 1.083), game_text(TXT_AUTOMAP_KEYS2));
		gr_string(static_cast<int>(tx), static_cast<int>(H / 1.043), "F9/F10 Changes viewing distance");
#else
		gr_string(static_cast<int>(tx), static_cast<int>(H / 1.083), "F9/F10 Changes viewing distance");
		gr_string(static_cast<int>(tx), static_cast<int>(H / 1.043), game_text(TXT_AUTOMAP_SLIDE));
#endif // VK_GAME == 1
	}
	gr_set_current_canvas(*am.automap_view);
	gr_clear_canvas(gr_find_closest_color(0, 0, 0));
	g3_start_frame();
	// The orbiting eye sits viewDist behind the target along the line of sight. In free flight
	// automap_apply_input has already placed it.
	if (!PlayerCfg.AutomapFreeFlight)
		vm_vec_scale_add(am.view_position, am.view_target, am.viewMatrix.fvec, -am.viewDist);
	g3_set_view_matrix(am.view_position, am.viewMatrix, am.zoom);
	draw_all_edges(am, am.view_position);
	if (ConsoleObject)
		draw_player(*ConsoleObject, player_color(Player_num));
#if VK_GAME == 2
	DrawMarkers(am);
#endif // VK_GAME == 2
	const unsigned highest = Objects.get_count();
	for (unsigned i = 0; i < highest; ++i)
	{
		const object &o = Objects.data()[i];
		// Hostages show wherever they are, but keys only in segments the player has seen.
		if (o.type == OBJ_HOSTAGE)
		{
			vkc::g3s_point p;
			g3_rotate_point(p, o.pos);
			g3_draw_sphere(p, o.size, am.hostage_color);
		}
		else if (o.type == OBJ_POWERUP && o.segnum < MAX_SEGMENTS && Automap_visited[o.segnum] && o.id >= 4 && o.id <= 6)
		{
			// Indexed by id - 4, so the order of the rows must follow the object ids 4 to 6.
			static const int key_rgb[3][3] = {{10, 10, 126}, {126, 10, 10}, {126, 126, 20}};
			const auto &k = key_rgb[o.id - 4];
			vkc::g3s_point p;
			g3_rotate_point(p, o.pos);
			g3_draw_sphere(p, o.size * 4, static_cast<uint8_t>(gr_find_closest_color(k[0], k[1], k[2])));
		}
	}
	g3_end_frame();
	if (Gamefonts[4])
	{
		gr_set_curfont(Gamefonts[4].get());
		gr_set_fontcolor(am.green_31, -1);
		char title[128];
#if VK_GAME == 1
		if (Current_level_num < 0)
			std::snprintf(title, sizeof(title), "%s", Current_level_name.data());
		else
			std::snprintf(title, sizeof(title), "%s %i: %s", game_text(TXT_LEVEL), Current_level_num, Current_level_name.data());
		gr_string(W / 64, H / 48, title);
#else
		if (Current_level_num < 0)
			std::snprintf(title, sizeof(title), "Secret Level %i", -Current_level_num);
		else
			std::snprintf(title, sizeof(title), "%s %i", game_text(TXT_LEVEL), Current_level_num);
		gr_string(W / 64, H / 48, title);
		std::snprintf(title, sizeof(title), " %s", Current_level_name.data());
		int tw;
		gr_get_string_size(title, &tw, nullptr, nullptr);
		// The level name is set flush right: the view's width less the text's width and the same
		// margin as on the left.
		gr_string(am.automap_view->cv_bitmap.bm_w - tw - W / 64, H / 48, title);
		if (HighlightMarker >= 0 && static_cast<std::size_t>(HighlightMarker) < NUM_MARKERS && MarkerMessage[HighlightMarker][0])
			gr_printt(W / 64, H / 18, "Marker %d: %s", HighlightMarker + 1, MarkerMessage[HighlightMarker].data());
#endif // VK_GAME == 2
	}
	if (PlayerCfg.MouseFlightSim && PlayerCfg.MouseFSIndicator)
	{
		const int vh = am.automap_view->cv_bitmap.bm_h, vw = am.automap_view->cv_bitmap.bm_w;
		const auto &axis = am.controls.raw_mouse_axis;
		show_mousefs_indicator(axis[0], axis[1], axis[2], vw - vh / 8, vh - vh / 8, vh / 5);
	}
	// Pacing: while the game is paused the map keeps the frame time.
	am.t2 = timer_query();
	// The shortest frame in fix time: at a limit of 60 frames it is 65536 / 60 = 1092. max keeps a
	// limit of 0 from dividing by zero.
	const fix64 bound = CGameCfg.VSync ? 327 : F1_0 / std::max(1, CGameArg.SysMaxFPS);
	while (am.t2 - am.t1 < bound)
	{
		// The network has to be served while waiting, or a frame limit would hold up the other
		// players' data.
		if (Game_mode & GM_NETWORK)
			multi_do_frame();
		if (!CGameCfg.VSync && !CGameArg.SysNoNiceFPS)
			timer_delay_ms(3);
		timer_update();
		am.t2 = timer_query();
	}
	if (am.pause_game)
	{
		FrameTime = static_cast<fix>(am.t2 - am.t1);
		calc_d_tick();
	}
	am.t1 = am.t2;
}

// Turns the collected control times into a new view, just before draw_automap uses it. Free flight
// moves the eye itself, while the other mode orbits a target near the ship.
void automap_apply_input(automap &am)
{
	const object *const ship = ConsoleObject;
	if (!ship)
		return;
	auto &c = am.controls;
	// The turns are scaled down to angles: a pitch_time of 6553 gives 6553 * 65536 / 115000 =
	// 3734. Banking goes half as fast.
	const vms_angvec inc{static_cast<fixang>(fixdiv(c.pitch_time, 115000)), static_cast<fixang>(fixdiv(c.bank_time, 230000)), static_cast<fixang>(fixdiv(c.heading_time, 115000))};
	if (PlayerCfg.AutomapFreeFlight)
	{
		if (c.state.fire_primary)
		{
			// Cleared so that one press resets the view once and not again on each frame.
			c.state.fire_primary = 0;
			am.viewMatrix = ship->orient;
			vm_vec_scale_add(am.view_position, ship->pos, ship->orient.fvec, -200 * F1_0);
		}
		if (c.pitch_time || c.heading_time || c.bank_time)
		{
			vms_matrix r;
			vm_angles_2_matrix(r, inc);
			am.viewMatrix = vm_matrix_x_matrix(am.viewMatrix, r);
			// Repeated products of rounded matrices drift away from a true rotation, so the result
			// is corrected after each turn.
			check_and_fix_matrix(am.viewMatrix);
		}
		if (c.forward_thrust_time || c.vertical_thrust_time || c.sideways_thrust_time)
		{
			vm_vec_scale_add2(am.view_position, am.viewMatrix.fvec, c.forward_thrust_time * 500);
			vm_vec_scale_add2(am.view_position, am.viewMatrix.uvec, c.vertical_thrust_time * 350);
			vm_vec_scale_add2(am.view_position, am.viewMatrix.rvec, c.sideways_thrust_time * 350);
			// A fix reaches just under 32768 units; stopping at 32000 keeps further movement from
			// wrapping a coordinate around.
			for (fix *v : {&am.view_position.x, &am.view_position.y, &am.view_position.z})
				*v = std::clamp(*v, -32000 * F1_0, 32000 * F1_0);
		}
		return;
	}
	if (c.state.fire_primary)
	{
		c.state.fire_primary = 0;
		am.tangles = {9000, 0, 0};
		am.viewDist = 200 * F1_0;
		am.view_target = ship->pos;
	}
	am.viewDist -= c.forward_thrust_time * 500;
	am.tangles.p += inc.p;
	am.tangles.b += inc.b;
	am.tangles.h += inc.h;
	const auto orbit = [&]
	{
		vms_matrix r;
		vm_angles_2_matrix(r, am.tangles);
		// Built from the ship's present orientation each time and not from the last view, so the
		// angles carry no rounding error from frame to frame and the view follows the ship when it
		// turns.
		am.viewMatrix = vm_matrix_x_matrix(ship->orient, r);
	};
	if (c.vertical_thrust_time || c.sideways_thrust_time)
	{
		// The slide must go along the axes of the newly turned view, so the matrix is brought up
		// to date before it.
		orbit();
		const vms_vector old = am.view_target;
		vm_vec_scale_add2(am.view_target, am.viewMatrix.uvec, c.vertical_thrust_time * 350);
		vm_vec_scale_add2(am.view_target, am.viewMatrix.rvec, c.sideways_thrust_time * 350);
		// A slide that would take the target more than 1000 units from the ship is undone as a
		// whole.
		if (vm_vec_dist_quick(am.view_target, ship->pos) > 1000 * F1_0)
			am.view_target = old;
	}
	orbit();
	// The range also holds when thrust moved the eye past it above, so the eye does not go through
	// the target.
	am.viewDist = std::clamp(am.viewDist, 100 * F1_0, 2000 * F1_0);
}

// kconfig_read_controls works on the global Controls, so the map's state is lent to it for the
// call. The global is emptied afterwards, so that map movements do not also steer the ship.
vkc::window_event_result automap_process_input(automap &am, const vkc::d_event &event)
{
	Controls = am.controls;
	kconfig_read_controls(event, 1);
	am.controls = Controls;
	Controls = {};
	if (am.controls.state.automap)
	{
		am.controls.state.automap = 0;
		return am.leave_mode == 0 ? vkc::window_event_result::close : vkc::window_event_result::ignored;
	}
	return am.leave_mode == 1 ? vkc::window_event_result::close : vkc::window_event_result::ignored;
}

vkc::window_event_result automap_key_command(automap &am, const vkc::d_event &event)
{
	const int key = event_key_get(event);
	switch (key)
	{
	case KEY_ESC:
		return am.leave_mode == 0 ? vkc::window_event_result::close : vkc::window_event_result::handled;
	case KEY_F9:
		// The limit stays at 1 or more here and at max_segments_away or less for F10. The new
		// value reaches the edges only through adjust_segment_limit.
		if (am.segment_limit > 1)
			adjust_segment_limit(am, --am.segment_limit);
		return vkc::window_event_result::handled;
	case KEY_F10:
		if (am.segment_limit < am.max_segments_away)
			adjust_segment_limit(am, ++am.segment_limit);
		return vkc::window_event_result::handled;
#if VK_GAME == 2
	case KEY_1:
	case KEY_2:
	case KEY_3:
	case KEY_4:
	case KEY_5:
	case KEY_6:
	case KEY_7:
	case KEY_8:
	case KEY_9:
	case KEY_0:
	{
		const int m = key - KEY_1;
		if ((!(Game_mode & GM_NETWORK) || m < 3) && MarkerObject[m] != NO_MARKER)
			HighlightMarker = m;
		return vkc::window_event_result::handled;
	}
	case KEY_CTRLED + KEY_D:
		if (HighlightMarker >= 0 && MarkerObject[HighlightMarker] != NO_MARKER)
		{
			// The message box must not draw into the map's sub-canvas, which may still be current
			// from the last frame.
			gr_set_default_canvas();
			if (nm_messagebox_str(nullptr, {game_text(32), game_text(33)}, "Delete Marker?") == 0)
			{
				// The number is checked against the object count before deletion, but the slot is
				// freed in either case.
				if (MarkerObject[HighlightMarker] < Objects.get_count())
					obj_delete(vmobjptridx(MarkerObject[HighlightMarker]));
				MarkerObject[HighlightMarker] = NO_MARKER;
				MarkerMessage[HighlightMarker][0] = 0;
				HighlightMarker = -1;
			}
			set_screen_mode(SCREEN_KIND_GAME);
		}
		return vkc::window_event_result::handled;
#else
	case KEY_ALTED + KEY_F:
		// With cheats on, the whole mine at once, or only what was seen.
		if (cheats.enabled)
		{
			cheats.fullautomap = !cheats.fullautomap;
			// The cheat changes which segments are in the table and not just how they look, so the
			// table has to be rebuilt.
			automap_build_edge_list(am, ConsoleObject ? ConsoleObject->segnum : segment_none, automap_map_all());
		}
		return vkc::window_event_result::handled;
#endif // VK_GAME == 2
	default:
		return automap_process_input(am, event);
	}
}

vkc::window_event_result automap_handler(vkc::window *, const vkc::d_event &event, void *data)
{
	// The closed event comes after the record is gone.
	if (!data)
		return vkc::window_event_result::ignored;
	auto &am = *static_cast<automap *>(data);
	switch (event.type)
	{
	case vkc::EVENT_IDLE:
	case vkc::EVENT_JOYSTICK_BUTTON_DOWN:
	case vkc::EVENT_JOYSTICK_BUTTON_UP:
	case vkc::EVENT_JOYSTICK_MOVED:
	case vkc::EVENT_MOUSE_BUTTON_DOWN:
	case vkc::EVENT_MOUSE_BUTTON_UP:
	case vkc::EVENT_MOUSE_MOVED:
	case vkc::EVENT_KEY_RELEASE:
		return automap_process_input(am, event);
	case vkc::EVENT_KEY_COMMAND:
		return automap_key_command(am, event);
	case vkc::EVENT_WINDOW_ACTIVATED:
		// Keys held down when the map opens must not act on it as new input.
		game_flush_inputs();
		event_enable_focus();
		key_toggle_repeat0();
		return vkc::window_event_result::handled;
	case vkc::EVENT_WINDOW_DEACTIVATED:
		event_disable_focus();
		key_toggle_repeat1();
		return vkc::window_event_result::handled;
	case vkc::EVENT_WINDOW_DRAW:
		// Input is gathered by the other events and applied here, once per drawn frame and before
		// drawing.
		automap_apply_input(am);
		draw_automap(am);
		return vkc::window_event_result::handled;
	case vkc::EVENT_WINDOW_CLOSE:
		// Puts the wiggle back only if the ship had it, since old_wiggle is 0 otherwise.
		if (!am.pause_game && ConsoleObject)
			ConsoleObject->mtype.phys_info.flags |= am.old_wiggle;
		event_disable_focus();
		key_toggle_repeat1();
		if (Game_wind)
			window_set_visible(*Game_wind, 1);
		Automap_active = 0;
		// The view's canvas goes with the record: it must not stay current.
		gr_set_default_canvas();
		// The window's data ends here, so am must not be used after this line.
		delete &am;
		return vkc::window_event_result::ignored;
	default:
		return vkc::window_event_result::ignored;
	}
}

} // namespace

// Opens the map: sets up the record, the first view, the edges, the background and the window.
// Once the window exists, automap_handler owns the record and deletes it on closing.
void do_automap()
{
	auto *const am = new automap;
	const int W = grd_curscreen->get_screen_width(), H = grd_curscreen->get_screen_height();
	// Must come before automap_build_edge_list, which stores these colours in the edges.
	init_automap_colors(*am);
	am->hostage_color = static_cast<uint8_t>(gr_find_closest_color(0, 62, 0));
	am->green_31 = static_cast<uint8_t>(gr_find_closest_color(0, 62, 0));
	am->white_63 = static_cast<uint8_t>(gr_find_closest_color_current(63, 63, 63));
	am->blue_48 = static_cast<uint8_t>(gr_find_closest_color_current(0, 0, 48));
	am->red_48 = static_cast<uint8_t>(gr_find_closest_color_current(48, 0, 0));
	// A network game cannot stop, so it keeps running with the ship's wiggle turned off. Otherwise
	// the game window is hidden while the map is open.
	if ((Game_mode & GM_NETWORK) && !Endlevel_sequence && ConsoleObject)
	{
		am->pause_game = 0;
		am->old_wiggle = ConsoleObject->mtype.phys_info.flags & PF_WIGGLE;
		ConsoleObject->mtype.phys_info.flags &= ~PF_WIGGLE;
	}
	else if (Game_wind)
		window_set_visible(*Game_wind, 0);
	gr_set_default_canvas();
	if (ConsoleObject)
	{
		am->viewMatrix = ConsoleObject->orient;
		am->tangles = {9000, 0, 0};
		am->view_target = ConsoleObject->pos;
		if (PlayerCfg.AutomapFreeFlight)
			vm_vec_scale_add(am->view_position, ConsoleObject->pos, ConsoleObject->orient.fvec, -200 * F1_0);
	}
	am->entry_time = am->t1 = am->t2 = timer_query();
	const bool map_all = automap_map_all();
	automap_build_edge_list(*am, ConsoleObject ? ConsoleObject->segnum : segment_none, map_all);
	am->segment_limit = am->max_segments_away;
#if VK_GAME == 1
	const char *const hires_name = "maph.pcx";
	const bool hires = W >= 640 && H >= 480;
#else
	const char *const hires_name = "mapb.pcx";
	const bool hires = W >= 640 && H >= 480 && !GameArg.GfxSkipHiresGFX;
#endif // VK_GAME == 1
	// The larger picture is used only if the screen has room for it and the file is there;
	// otherwise map.pcx serves.
	const char *const name = hires && PHYSFSX_exists_ignorecase(hires_name) ? hires_name : "map.pcx";
	palette_array_t pal;
	const int err = pcx_read_bitmap(name, am->automap_background, pal);
	if (err != PCX_ERROR_NONE)
		Error(__FILE__, __LINE__, __func__, "File %s - PCX error: %s", name, pcx_errormsg(err));
	// The picture comes with its own palette, so its pixels are mapped to the game's before it is
	// shown.
	gr_remap_bitmap_good(am->automap_background, pal, 256, 256);
	// On a 640 by 480 screen the view starts at 27, 80 and measures 581 by 331.
	am->automap_view = gr_create_sub_canvas(grd_curscreen->sc_canvas, static_cast<uint16_t>(W / 23), static_cast<uint16_t>(H / 6), static_cast<uint16_t>(W / 1.1), static_cast<uint16_t>(H / 1.45));
	// No window means that no close event will come, so the record is freed and the game window
	// shown again here.
	if (!window_create(&grd_curscreen->sc_canvas, 0, 0, W, H, automap_handler, am))
	{
		delete am;
		if (Game_wind)
			window_set_visible(*Game_wind, 1);
		return;
	}
	gr_palette_load(gr_palette);
	// Set only once the window exists; the handler clears it on closing.
	Automap_active = 1;
}

} // namespace vks
