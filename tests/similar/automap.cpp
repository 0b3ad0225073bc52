// The automap's edge table on the sample corridor: nothing before anything
// was seen, the walls of the seen segments coloured by what they are, the
// frontier with unseen segments, every segment with the map powerup, the
// depth limit of F9 and F10, and a full table that has no room.
#include "automap.h"
#include "gen-palette.h"
#include "palette.h"
#include "sample-level.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace vks;
using namespace sample_level;

namespace
{

class automap_edges_test : public sample_level_test
{
      protected:
	void SetUp() override
	{
		sample_level_test::SetUp();
		vkc::gr_read_palette_bytes(vkgen::sample_palette_file(), true);
		automap_clear_visited();
		init_automap_colors(m_am);
	}
	void TearDown() override
	{
		automap_clear_visited();
		// Tests that run later expect no mine.
		Segments.set_count(0);
	}
	static void visit_all()
	{
		for (unsigned s = 0; s < Segments.get_count(); ++s)
			Automap_visited[s] = 1;
	}
	// The edge between corners k and k + 1 of a side.
	const Edge_info *edge_of(segnum_t seg, unsigned side, unsigned k) const
	{
		side_vertnum_list_t v;
		get_side_verts(v, Segments.data()[seg], side);
		int a = v[k], b = v[(k + 1) % 4];
		if (a > b)
			std::swap(a, b);
		bool found;
		const unsigned slot = automap_find_edge(m_am, a, b, found);
		return found ? &m_am.edges[slot] : nullptr;
	}
	unsigned shown() const
	{
		unsigned n = 0;
		for (int i = 0; i <= m_am.highest_edge_index; ++i)
			n += (m_am.edges[i].flags & EDGE_USED) && !(m_am.edges[i].flags & EDGE_TOO_FAR);
		return n;
	}
	automap_edges m_am;
};

TEST_F(automap_edges_test, NothingSeenNothingDrawn)
{
	automap_build_edge_list(m_am, 0, false);
	EXPECT_EQ(m_am.max_edges, 12 * Segments.get_count());
	EXPECT_EQ(m_am.num_edges, 0u);
	EXPECT_EQ(m_am.highest_edge_index, -1);
}

TEST_F(automap_edges_test, WallsAreColouredByWhatTheyAre)
{
	visit_all();
	automap_build_edge_list(m_am, 0, false);
	ASSERT_GT(m_am.num_edges, 0u);
	// The blue door leads into the reactor room, whose walls share the
	// door's edges and, with no reactor present, give them no colour of
	// their own: the door keeps its blue and its edges unfaded.
	const Edge_info *const blue = edge_of(blue_door_seg, blue_door_side, 0);
	ASSERT_NE(blue, nullptr);
	EXPECT_EQ(blue->color, m_am.wall_door_blue);
	EXPECT_TRUE(blue->flags & EDGE_NO_FADE);
	// The door into the energy centre shares its edges with the centre's
	// walls: the centre's colour, a later one than the door's, wins.
	const Edge_info *const left = edge_of(left_door_seg, WLEFT, 0);
	ASSERT_NE(left, nullptr);
	EXPECT_EQ(left->color, gr_find_closest_color(58, 54, 26));
	const Edge_info *const plain = edge_of(plain_door_seg, WRIGHT, 1);
	ASSERT_NE(plain, nullptr);
	EXPECT_EQ(plain->color, m_am.wall_door_color);
	// A solid wall of a plain segment keeps the wall colour.
	const Edge_info *const wall = edge_of(3, WTOP, 0);
	ASSERT_NE(wall, nullptr);
	EXPECT_EQ(wall->color, m_am.wall_normal_color);
	for (int i = 0; i <= m_am.highest_edge_index; ++i)
	{
		const Edge_info &e = m_am.edges[i];
		if (e.flags & EDGE_USED)
		{
			EXPECT_LT(e.verts[0], e.verts[1]);
			EXPECT_GE(e.num_faces, 1);
			EXPECT_LE(e.num_faces, 4);
		}
	}
}

TEST_F(automap_edges_test, SeenWallsMeetingUnseenOnesAreTheFrontier)
{
	Automap_visited[0] = 1;
	automap_build_edge_list(m_am, 0, false);
	ASSERT_GT(m_am.num_edges, 0u);
	unsigned frontier = 0;
	for (int i = 0; i <= m_am.highest_edge_index; ++i)
	{
		const Edge_info &e = m_am.edges[i];
		if (!(e.flags & EDGE_USED))
			continue;
		// Only the seen segment's walls are in the table.
		for (unsigned f = 0; f < e.num_faces; ++f)
			EXPECT_EQ(e.segnum[f], 0);
		frontier += (e.flags & EDGE_FRONTIER) != 0;
	}
	EXPECT_GT(frontier, 0u);
}

#if VK_GAME == 2
TEST_F(automap_edges_test, TheMapPowerupRevealsUnseenSegments)
{
	Automap_visited[0] = 1;
	automap_build_edge_list(m_am, 0, true);
	const Edge_info *const unseen = edge_of(3, WTOP, 0);
	ASSERT_NE(unseen, nullptr);
	EXPECT_EQ(unseen->color, m_am.wall_revealed_color);
	const Edge_info *const seen = edge_of(0, WBOTTOM, 0);
	ASSERT_NE(seen, nullptr);
	EXPECT_EQ(seen->color, m_am.wall_normal_color);
}
#endif // VK_GAME == 2

TEST_F(automap_edges_test, DepthLimitHidesTheFartherSegments)
{
	visit_all();
	automap_build_edge_list(m_am, 0, false);
	const unsigned deepest = m_am.max_segments_away;
	ASSERT_GT(deepest, 2u);
	EXPECT_EQ(m_am.segment_limit, deepest);
	const unsigned all = shown();
	EXPECT_EQ(all, m_am.num_edges);
	unsigned previous = 0;
	for (unsigned limit = 1; limit <= deepest; ++limit)
	{
		adjust_segment_limit(m_am, limit);
		const unsigned n = shown();
		EXPECT_GE(n, previous) << "limit " << limit;
		previous = n;
		for (int i = 0; i <= m_am.highest_edge_index; ++i)
		{
			const Edge_info &e = m_am.edges[i];
			if (!(e.flags & EDGE_USED))
				continue;
			bool near = false;
			for (unsigned f = 0; f < e.num_faces; ++f)
				near |= m_am.depth_array[e.segnum[f]] <= limit;
			EXPECT_EQ(!(e.flags & EDGE_TOO_FAR), near) << "limit " << limit << " edge " << i;
		}
	}
	EXPECT_EQ(previous, all);
	adjust_segment_limit(m_am, 1);
	EXPECT_LT(shown(), all);
}

TEST_F(automap_edges_test, AFullTableAnswersAbsentWithoutRoom)
{
	m_am.max_edges = 2;
	m_am.edges = std::make_unique<Edge_info[]>(2);
	m_am.edges[0] = {{1, 2}, {}, {}, EDGE_USED, 0, 1};
	m_am.edges[1] = {{3, 4}, {}, {}, EDGE_USED, 0, 1};
	bool found = true;
	EXPECT_EQ(automap_find_edge(m_am, 5, 6, found), 2u);
	EXPECT_FALSE(found);
	EXPECT_EQ(automap_find_edge(m_am, 3, 4, found), 1u);
	EXPECT_TRUE(found);
}

} // namespace
