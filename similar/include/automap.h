/*
 * The automap: the map of the segments the player has seen, as a wire
 * frame of their walls coloured by what each wall is, in a window of its
 * own; and the markers the player drops in the mine.
 */
#pragma once

#include "3d.h"
#include "gameseg.h"
#include "segment.h"
#include "vkconfig.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace vks
{

// Non-zero for each segment the mine renderer has drawn.
extern std::array<uint8_t, MAX_SEGMENTS> Automap_visited;
// 1 while the automap window exists.
extern int Automap_active;

// The markers dropped in the mine: their objects, 0xffff for none; slots
// 2p and 2p + 1 belong to network player p, 0 to 8 to the single player,
// 10 is the guide robot's grave.
constexpr std::size_t NUM_MARKERS = 16;
constexpr std::size_t MARKER_MESSAGE_LEN = 40;
using marker_message_text_t = std::array<char, MARKER_MESSAGE_LEN>;
extern std::array<uint16_t, NUM_MARKERS> MarkerObject;
extern std::array<marker_message_text_t, NUM_MARKERS> MarkerMessage;
extern int HighlightMarker;
extern uint8_t DefiningMarkerMessage, MarkerBeingDefined, LastMarkerDropped;
extern marker_message_text_t Marker_input;
extern int Marker_index;

// Bits of Edge_info::flags.
constexpr uint8_t EDGE_USED = 0x01;
constexpr uint8_t EDGE_DEFINING = 0x02;
constexpr uint8_t EDGE_FRONTIER = 0x04;
constexpr uint8_t EDGE_HIDDEN = 0x08;
constexpr uint8_t EDGE_GRATE = 0x10;
constexpr uint8_t EDGE_NO_FADE = 0x20;
constexpr uint8_t EDGE_TOO_FAR = 0x40;

// One wall edge of the map and the faces that use it.
struct Edge_info
{
	std::array<int, 2> verts; // smaller first
	std::array<uint8_t, 4> sides;
	std::array<segnum_t, 4> segnum;
	uint8_t flags;
	uint8_t color;
	uint8_t num_faces; // 0: the slot is empty
};

// The edge table and the depths of one opening of the map.
struct automap_edges
{
	unsigned max_edges = 0; // 12 per segment
	unsigned num_edges = 0;
	int highest_edge_index = -1;
	std::unique_ptr<Edge_info[]> edges;
	unsigned max_segments_away = 0;
	unsigned segment_limit = 1;
	segment_depth_array_t depth_array{};
	// Colours of walls, doors and keys.
	uint8_t wall_normal_color, wall_door_color, wall_door_blue, wall_door_gold, wall_door_red, wall_revealed_color;
	// What drawing needs: the edges drawn bright this frame, the fade
	// distance, and the vertices rotated this frame by vertex number.
	std::unique_ptr<Edge_info *[]> drawingListBright;
	vkc::fix farthest_dist = 1000 * vkc::F1_0;
	std::unique_ptr<vkc::g3s_point[]> points;
	std::unique_ptr<uint16_t[]> point_frame;
	uint16_t frame = 0;
};

// Forget the visited marks and the markers (at every level start).
void automap_clear_visited();
// The map's colours.
void init_automap_colors(automap_edges &am);
// Make the edge table for the current mine (12 slots per segment) and fill
// it: the visited segments' walls, or every segment's when map_all is set;
// the depths from segment start and the limit at the deepest.
void automap_build_edge_list(automap_edges &am, segnum_t start, bool map_all);
// Mark the edges none of whose faces lies within limit as too far.
void adjust_segment_limit(automap_edges &am, unsigned limit);
// The slot of the edge between vertices a < b, or the empty slot where it
// would go (found false). Ends the program when the table is full.
unsigned automap_find_edge(const automap_edges &am, int a, int b, bool &found);

// Draw the edges of the table in the 3D frame set up by the caller, from
// the eye at eye: corners facing it faded a little, the rest by distance.
void draw_all_edges(automap_edges &am, const vkc::vms_vector &eye);

// Open the automap window (the automap control in play).
void do_automap();

#if VK_GAME == 2
// Marker typing: start it (F4 in play), and one key while it runs (1 when
// the key was taken).
void InitMarkerInput();
int MarkerInputMessage(int key);
// The guide robot's grave marker at object objnum.
void DropBuddyMarker(uint16_t objnum);
#endif // VK_GAME == 2

} // namespace vks
