// Level files: a level either loads, with every count within its array and
// every link naming something that exists, or is refused with a message
// naming the file.
#include "fuzz.h"

#include "gamesave.h"
#include "gameseg.h"
#include "gen-level.h"
#include "object.h"
#include "segment.h"
#include "trigger.h"
#include "wall.h"

using namespace vks;

namespace
{
// Seeds are generated for the game this build reads.
constexpr vkgen::game this_game = VK_GAME == 1 ? vkgen::game::vk1 : vkgen::game::vk2;
}

std::vector<vkgen::bytes> vkfuzz::seeds()
{
	std::vector<vkgen::bytes> s;
	for (int n = 1; n <= 4; ++n)
		s.push_back(vkgen::level_file(vkgen::sample_level(n, this_game), this_game));
#if VK_GAME == 2
	// An older variant of sample 1. Only trigger 0 is left after the cut, so wall 2's trigger
	// number is overwritten to match.
	auto old = vkgen::sample_level(1, this_game);
	old.gamedata_version = 29;
	old.triggers.resize(1);
	old.walls[2].trigger = 0xff;
	s.push_back(vkgen::level_file(old, this_game));
#endif // VK_GAME == 2
	return s;
}

void vkfuzz::run(std::span<const uint8_t> in)
{
	const int r = load_level_bytes("fuzz.rl2", in);
	if (r != LEVEL_LOADED)
	{
		// A level rejected for its game data is excused from naming the file; any other refusal
		// must do so. The arrays are not examined after a refusal.
		vkfuzz::check(r == LEVEL_GAMEDATA_REJECTED || Level_load_error.find("fuzz.rl2") != std::string::npos, "a refusal names the file", Level_load_error);
		return;
	}
	const unsigned nsegs = Segments.get_count();
	vkfuzz::check(nsegs <= MAX_SEGMENTS && Num_vertices <= MAX_VERTICES, "counts within the arrays");
	for (unsigned s = 0; s < nsegs; ++s)
	{
		const segment &seg = Segments.data()[s];
		// Corners are signed, so the test for negatives has to come before the cast to unsigned.
		for (const int v : seg.verts)
			vkfuzz::check(v >= 0 && static_cast<unsigned>(v) < Num_vertices, "corners name vertices");
		for (unsigned sn = 0; sn < MAX_SIDES_PER_SEGMENT; ++sn)
		{
			const segnum_t c = seg.children[sn];
			// Only values IS_CHILD accepts are taken as segment numbers; the special ones are let
			// through.
			vkfuzz::check(!IS_CHILD(c) || c < nsegs, "children name segments");
			const uint16_t w = seg.sides[sn].wall_num;
			vkfuzz::check(w == wall_none || w < Walls.get_count(), "sides name walls");
		}
	}
	for (unsigned i = 0; i < Objects.get_count(); ++i)
	{
		const object &o = Objects.data()[i];
		if (o.type != OBJ_NONE)
			vkfuzz::check(o.segnum < nsegs, "objects are in segments");
	}
	// The queries run on what was loaded.
	if (nsegs)
	{
		// The results are not checked, only that the queries survive the loaded links. They run
		// from the centre of segment 0 to the last segment, so an empty level must skip them:
		// nsegs - 1 would wrap around.
		vms_vector c;
		compute_segment_center(c, Segments.data()[0]);
		find_point_seg(c, 0);
		find_connected_distance(c, 0, c, static_cast<segnum_t>(nsegs - 1), -1, WID_FLY_FLAG);
	}
}
