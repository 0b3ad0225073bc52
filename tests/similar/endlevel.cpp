// The end-of-level flight: the tunnel walk on hand-built chains of
// segments, the way on chosen from the ship's last movement, the level's
// end data and the exit geometry, the height map's refusals and light, the
// drawing order of the terrain, and the whole flight out of the sample
// corridor state by state.
#include "endlevel.h"

#include "gen-endlevel.h"
#include "gen-text.h"
#include "hudmsg.h"
#include "mission.h"
#include "physfs-fixture.h"
#include "physfsx.h"
#include "piggy.h"
#include "sample-level.h"
#include "terrain.h"
#include "text.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

using namespace vks;
using namespace sample_level;

namespace
{

// Tunnels of n segments in a row along WBACK, segment 0 the ship's, the
// last one's WBACK side given. The tunnel's length counts the segments
// after the ship's and the outside.
struct tunnel_case
{
	const char *what;
	unsigned n;
	segnum_t last_back; // segment_exit, segment_none, or a segment to loop to
	segnum_t expected;
};

std::ostream &operator<<(std::ostream &os, const tunnel_case &c)
{
	return os << c.what;
}

// With n segments the length is n: n - 1 segments after the ship's, plus the outside. The expected
// segments match the child plus a third of that length, rounded down: 5 / 3 = 1 gives segment 2, 8
// / 3 = 2 gives segment 3, and 2 / 3 = 0 gives the child itself.
const tunnel_case tunnel_cases[] = {
    {"the ship's own side opens to the outside", 1, segment_exit, segment_exit},
    {"the ship's side is solid", 1, segment_none, segment_none},
    {"the child opens to the outside: the child", 2, segment_exit, 1},
    {"a tunnel of five: one segment after the child", 5, segment_exit, 2},
    {"a tunnel of eight: two segments after the child", 8, segment_exit, 3},
    {"a tunnel into a solid side", 5, segment_none, segment_none},
    {"a tunnel that comes back never reaches the outside", 4, 2, segment_none},
};

class TunnelWalk : public testing::TestWithParam<tunnel_case>
{
      protected:
	// Only the segment count is saved. The test overwrites the segments from index 0 on and does
	// not put their contents back, so later tests have to build their own.
	void SetUp() override { saved_count = Segments.get_count(); }
	void TearDown() override { Segments.set_count(saved_count); }
	unsigned saved_count = 0;
};

TEST_P(TunnelWalk, FindsWhereTheCameraTakesOver)
{
	const auto &c = GetParam();
	Segments.set_count(c.n);
	for (unsigned i = 0; i < c.n; ++i)
	{
		segment &s = Segments.data()[i];
		// Every side starts out solid, so the walk has just one way on from each segment: forward
		// through WBACK, or back to the segment it came from.
		s.children.fill(segment_none);
		s.children[WFRONT] = i ? static_cast<segnum_t>(i - 1) : segment_none;
		s.children[WBACK] = static_cast<segnum_t>(i + 1);
	}
	segment &last = Segments.data()[c.n - 1];
	// Replaces the link to segment n that the loop gave the last segment, which would point past
	// the end of the mine.
	last.children[WBACK] = c.last_back;
	// Coming back: the segment looped to is entered through its back as
	// well, so that the walk turns round there and runs for ever.
	if (c.last_back < c.n)
		Segments.data()[c.last_back].children[WFRONT] = Segments.data()[c.last_back].children[WBACK] = static_cast<segnum_t>(c.n - 1);
	EXPECT_EQ(find_transition_segment(0, WBACK), c.expected) << c;
}

INSTANTIATE_TEST_SUITE_P(Cases, TunnelWalk, testing::ValuesIn(tunnel_cases));

// The sample corridor with its end data in a PhysicsFS directory.
class Endlevel : public sample_level_test
{
      protected:
	void SetUp() override
	{
		// The base class goes first: the tests take its corridor in Segments and the ship in
		// ConsoleObject for granted.
		sample_level_test::SetUp();
		files.open();
		files.put_all(vkgen::sample_endlevel_files());
		// Some tests change the version to choose whether exit models are wanted, so TearDown
		// needs the old value.
		saved_hamfile_version = Piggy_hamfile_version;
		mle m;
		Current_mission = std::make_unique<Mission>(m);
		Current_mission->last_level = 2;
		// One name for each level up to last_level; level n has its name at index n - 1.
		Current_mission->level_names = std::make_unique<d_fname[]>(2);
		Current_mission->level_names[0].copy_if("level01.rl2");
		Current_mission->level_names[1].copy_if("level02.rl2");
		Current_mission->briefing_text_filename.copy_if("briefing.txb");
		Current_mission->ending_text_filename.copy_if("ending.txb");
		// The mission's last level: the level the flight ends leads to
		// the end of the mission, not to a level file the test lacks.
		Current_level_num = 2;
		// The pitch is set here because the end data give only a heading. A quarter turn is
		// 0x4000, so 0xf600, which is 0x0a00 below a full turn, is about 14 degrees on the
		// negative side.
		exit_angles = {static_cast<fixang>(0xf600), 0, 0};
		// Sets the scale of the satellite: loading derives the length of satellite_upvec from it,
		// 400 * 9 / 4 = 900.
		satellite_size = 400 * F1_0;
	}
	void TearDown() override
	{
		Current_mission.reset();
		free_endlevel_data();
		Piggy_hamfile_version = saved_hamfile_version;
		endlevel_data_loaded = 0;
		Endlevel_sequence = ENDSEQ_OFF;
		fly_objects = {};
		// Viewer may still be the flight's camera after a test, so both pointers are dropped
		// together.
		endlevel_camera = nullptr;
		Viewer = nullptr;
		Game_suspended = 0;
		files.close();
	}
	// Writes into the suite's directory, so a name that the sample files already use is replaced
	// for this test.
	void put(const std::string &name, const vkgen::bytes &data) { vkgen::write_file(files.dir() / name, data); }
	void put_lines(const std::string &name, const std::vector<std::string> &lines, bool encoded = false) { put(name, vkgen::text_file(lines, encoded)); }
	// The tunnel's last segment, the one open to the outside, and the
	// segments before it.
	static segnum_t tunnel_end()
	{
		for (segnum_t s = 0; s < Segments.get_count(); ++s)
			if (Segments.data()[s].children[WBACK] == segment_exit)
				return s;
		return segment_none;
	}
	// Relies on the corridor being linked through WFRONT. The result is used as an index, so s
	// must have a neighbour on that side.
	static segnum_t before(segnum_t s) { return Segments.data()[s].children[WFRONT]; }
	// The ship in segment seg of the tunnel, coming from the one before.
	void ship_in_tunnel(segnum_t seg)
	{
		object &ship = *ConsoleObject;
		// obj_relink wants the object's number, which is its distance from the start of Objects.
		obj_relink(static_cast<objnum_t>(&ship - Objects.data()), seg);
		compute_segment_center(ship.pos, Segments.data()[seg]);
		// The step from last_pos to pos is the ship's last movement. From one centre to the next
		// it points along the tunnel towards the outside, which makes WBACK the way on when the
		// flight starts.
		compute_segment_center(ship.last_pos, Segments.data()[before(seg)]);
		ship.orient = vm_angles_2_matrix(vms_angvec{});
		ship.control_type = CT_FLYING;
		ship.movement_type = MT_PHYSICS;
		ship.flags = 0;
		Viewer = ConsoleObject;
	}
	vktest::physfs_suite_dir files;
	int saved_hamfile_version = 0;
};

TEST_F(Endlevel, TheSampleEndDataAreReadAndTheExitFound)
{
	load_endlevel_data(1);
	ASSERT_EQ(endlevel_data_loaded, 1);
	EXPECT_EQ(grid_w, 32);
	EXPECT_EQ(grid_h, 32);
	EXPECT_EQ(exit_point_bmx, 16);
	EXPECT_EQ(exit_point_bmy, 16);
	EXPECT_EQ(exit_angles.h, 0);
	EXPECT_EQ(exit_angles.p, static_cast<fixang>(0xf600)) << "the end data set only the heading";
	EXPECT_EQ(satellite_size, 400 * F1_0);
	ASSERT_NE(terrain_bitmap, nullptr);
	EXPECT_EQ(terrain_bitmap->bm_w, 64);
	ASSERT_NE(satellite_bitmap, nullptr);
	EXPECT_EQ(terrain_bm, terrain_bitmap);
	// The tunnel's last segment opens to the outside.
	EXPECT_EQ(exit_segnum, tunnel_end());
	vms_vector centre;
	compute_segment_center(centre, Segments.data()[exit_segnum]);
	EXPECT_EQ(mine_exit_point.x, centre.x);
	EXPECT_EQ(mine_exit_point.z, centre.z);
	// The ground point lies 20.0 from the exit point; the tolerance of 2 is in the smallest units
	// of fix and covers rounding only.
	EXPECT_NEAR(static_cast<fix>(vm_vec_dist(mine_ground_exit_point, mine_exit_point)), 20 * F1_0, 2);
	// The station and the satellite lie 1024.0 from the exit.
	EXPECT_NEAR(static_cast<fix>(vm_vec_dist(station_pos, mine_exit_point)), 1024 * F1_0, F1_0);
	EXPECT_NEAR(static_cast<fix>(vm_vec_dist(satellite_pos, mine_exit_point)), 1024 * F1_0, F1_0);
	EXPECT_NEAR(static_cast<fix>(vm_vec_mag(satellite_upvec)), 900 * F1_0, F1_0) << "9/4 of the satellite's size";
}

struct end_data_case
{
	const char *what;
	std::vector<std::string> lines;
	bool encoded;
	int loaded;
	fixang heading;
};

std::ostream &operator<<(std::ostream &os, const end_data_case &c)
{
	return os << c.what;
}

// Headings are degrees turned into a 16-bit angle: 90 gives 0x4000, 45 gives 0x2000, and -90 wraps
// to 0xc000. The heading of a failing case shows how far reading got: a missing terrain picture
// stops it early and leaves 0, while a bad satellite line comes after the heading, so 0x4000 stays
// set although nothing counts as loaded. The height map that is too wide does not keep the heading
// from being read either.
const end_data_case end_data_cases[] = {
    {"heading 90", {"terrain.bbm", "height.bbm", "4,5", "90"}, false, 1, 0x4000},
    {"heading -90", {"terrain.bbm", "height.bbm", "4,5", "-90"}, false, 1, static_cast<fixang>(0xc000)},
    {"comments, blanks and spaces do not count", {"; c", "", "  terrain.bbm  ; t", "\t", "height.bbm", "4,5", " 45 ;h"}, false, 1, 0x2000},
    {"scrambled lines", {"terrain.bbm", "height.bbm", "4,5", "90"}, true, 1, 0x4000},
    {"only blanks and comments: no terrain", {"; nothing", "", "  ; here"}, false, 0, 0},
    {"no height map line", {"terrain.bbm"}, false, 0, 0},
    {"a terrain picture that cannot be read", {"missing.bbm", "height.bbm", "4,5", "90"}, false, 0, 0},
    {"a satellite picture that cannot be read", {"terrain.bbm", "height.bbm", "4,5", "90", "missing.bbm"}, false, 0, 0x4000},
    {"a height map wider than 64 points", {"terrain.bbm", "wide.bbm", "4,5", "90"}, false, 0, 0x4000},
};

class EndData : public Endlevel, public testing::WithParamInterface<end_data_case>
{
};

TEST_P(EndData, AreReadLineByLine)
{
	const auto &c = GetParam();
	// One point a side over the limit of 64. It is written for each case, but only the last one
	// names it.
	put("wide.bbm", vkgen::height_map_file(65, 65));
	put_lines(c.encoded ? "level01.txb" : "level01.end", c.lines, c.encoded);
	exit_angles.h = 0;
	// The sample files include a plain level01.end; with it gone, the scrambled level01.txb has to
	// be the source.
	if (c.encoded)
		std::remove((files.dir() / "level01.end").c_str());
	load_endlevel_data(1);
	EXPECT_EQ(endlevel_data_loaded, c.loaded) << c;
	EXPECT_EQ(exit_angles.h, c.heading) << c;
}

INSTANTIATE_TEST_SUITE_P(Cases, EndData, testing::ValuesIn(end_data_cases));

TEST_F(Endlevel, OtherLevelsFallBackToTheFirstLevelsEndData)
{
	// The point 3,7 differs from the sample's 16,16, so finding it proves that level 2 read this
	// file. It also has no heading or satellite line, and the data still count as loaded.
	put_lines("level01.end", {"terrain.bbm", "height.bbm", "3,7"});
	load_endlevel_data(2);
	EXPECT_EQ(endlevel_data_loaded, 1);
	EXPECT_EQ(exit_point_bmx, 3);
	EXPECT_EQ(exit_point_bmy, 7);
}

TEST_F(Endlevel, AScrambledNameOfTheBriefingIsNoEndData)
{
	std::remove((files.dir() / "level01.end").c_str());
	// The same kind of scrambled file is accepted in the EndData cases. Here the mission names it
	// as its briefing, and that alone makes the loader pass it over.
	Current_mission->briefing_text_filename.copy_if("level01.txb");
	put_lines("level01.txb", {"terrain.bbm", "height.bbm", "3,7"}, true);
	load_endlevel_data(1);
	EXPECT_EQ(endlevel_data_loaded, 0);
}

TEST_F(Endlevel, AMineWithoutAnExitSideHasNoEndData)
{
	// The end data files stay in place; only the openings to the outside are closed, so a failed
	// load can come from nothing but the missing exit.
	for (unsigned s = 0; s < Segments.get_count(); ++s)
		for (segnum_t &child : Segments.data()[s].children)
			if (child == segment_exit)
				child = segment_none;
	load_endlevel_data(1);
	EXPECT_EQ(endlevel_data_loaded, 0);
}

struct ext_case
{
	const char *name;
	int result;
	const char *converted;
};

// A base name of eight characters is converted, one of nine is refused, and so is a name without a
// dot. A refused name is left exactly as it was.
const ext_case ext_cases[] = {
    {"level01.rl2", 1, "level01.END"},
    {"12345678.rdl", 1, "12345678.END"},
    {"123456789.rl", 0, "123456789.rl"},
    {"noext", 0, "noext"},
    {"a.b", 1, "a.END"},
};

// Checks the return value and the name together, since a refusal has to show in both.
TEST(ConvertExt, ReplacesTheExtensionAfterTheFirstDot)
{
	for (const auto &c : ext_cases)
	{
		d_fname n;
		n.copy_if(c.name);
		EXPECT_EQ(convert_ext(n, "END"), c.result) << c.name;
		EXPECT_STREQ(n.data(), c.converted) << c.name;
	}
}

// The direction of the ship's last movement picks the side.
struct exit_side_case
{
	const char *what;
	vms_vector motion;
	int side;
};

// The corridor runs along z with WBACK at its positive end, so a movement of +1.0 in z chooses
// WBACK and -1.0 chooses WFRONT. A movement straight up favours neither, and the tie has to come
// out the same way each time.
const exit_side_case exit_side_cases[] = {
    {"on along the corridor", {0, 0, F1_0}, WBACK},
    {"back along the corridor", {0, 0, -F1_0}, WFRONT},
    {"up at right angles to both open sides: the higher-numbered", {0, F1_0, 0}, WFRONT},
};

TEST_F(Endlevel, TheWayOnContinuesTheLastMovement)
{
	object &ship = *ConsoleObject;
	// A segment inside the corridor, open at both ends, so that there really are two sides to
	// choose between.
	const segnum_t corridor = 3;
	obj_relink(static_cast<objnum_t>(&ship - Objects.data()), corridor);
	for (const auto &c : exit_side_cases)
	{
		compute_segment_center(ship.last_pos, Segments.data()[corridor]);
		// Only the difference between pos and last_pos matters here; the ship is not relinked, as
		// a step of 1.0 is all that the choice needs.
		vm_vec_add(ship.pos, ship.last_pos, c.motion);
		EXPECT_EQ(find_exit_side(ship), c.side) << c.what;
	}
}

struct start_case
{
	const char *what;
	bool data_loaded;
	int hamfile_version;
	int sequence;
	unsigned back; // the ship's segment: this many before the tunnel's end
};

std::ostream &operator<<(std::ostream &os, const start_case &c)
{
	return os << c.what;
}

// Version 2 runs without exit models, so only the loaded flag and the ship's place decide. Version
// 3 asks for the models as well, and their absence ends the level even though the end data are
// loaded.
const start_case start_cases[] = {
    {"end data: the flight starts, the camera takes over at the tunnel's end", true, 2, ENDSEQ_TUNNEL, 1},
    {"the ship's segment opens to the outside: the camera takes over there", true, 2, ENDSEQ_TUNNEL, 0},
    {"no end data: the level ends at once", false, 2, ENDSEQ_OFF, 1},
#if VK_GAME == 2
    // The directory has no exit models.
    {"exit models that cannot be loaded: the level ends at once", true, 3, ENDSEQ_OFF, 1},
#endif // VK_GAME == 2
};

class EndlevelStart : public Endlevel, public testing::WithParamInterface<start_case>
{
      protected:
	// The text the flight shows when it starts.
	static constexpr unsigned flight_message = 43;
};

// The flight shows the sample text table's flight message on the HUD.
TEST_P(EndlevelStart, StartsTheFlightOrEndsTheLevel)
{
	const auto &c = GetParam();
	const std::string flight_text = vkgen::sample_texts(this_game)[flight_message];
	const char *const saved_text = Text_string[flight_message];
	// Text_string holds only a pointer, so flight_text has to stay alive for as long as the entry
	// points at it.
	Text_string[flight_message] = flight_text.c_str();
	load_endlevel_data(1);
	ASSERT_EQ(endlevel_data_loaded, 1);
	// Overrides the flag after a real load: in the case without end data everything else is still
	// in place, so the flag alone decides.
	endlevel_data_loaded = c.data_loaded;
	Piggy_hamfile_version = c.hamfile_version;
	ship_in_tunnel(c.back ? before(tunnel_end()) : tunnel_end());
	start_endlevel_sequence();
	Text_string[flight_message] = saved_text;
	EXPECT_EQ(Endlevel_sequence, c.sequence) << c;
	const bool shown = std::any_of(HUD_messages.begin(), HUD_messages.end(), [&](const hudmsg &m)
	                               { return flight_text == m.message.data(); });
	// The message must be there exactly when the flight starts; a level that ends at once must not
	// announce one.
	EXPECT_EQ(shown, c.sequence == ENDSEQ_TUNNEL) << c;
	EXPECT_EQ(flight_text, "Leaving the mine...");
	if (c.sequence != ENDSEQ_TUNNEL)
	{
		EXPECT_EQ(ConsoleObject->control_type, CT_FLYING) << c << ": the ship is still the player's";
		return;
	}
	// Holds for both starting places. From the segment before the end, the walk yields its child,
	// which is the last segment. From the last segment itself the walk yields segment_exit, as in
	// the first tunnel case, and the ship's own segment has to stand in for it.
	EXPECT_EQ(transition_segnum, tunnel_end()) << c;
	// With neither control nor physics, the object is moved by the flight code alone, through the
	// fly_objects entry checked below.
	EXPECT_EQ(ConsoleObject->control_type, CT_NONE);
	EXPECT_EQ(ConsoleObject->movement_type, MT_NONE);
	EXPECT_TRUE(Game_suspended & SUSP_ROBOTS);
	EXPECT_EQ(fly_objects[0].obj, ConsoleObject);
	EXPECT_EQ(cur_fly_speed, 50 * F1_0);
}

INSTANTIATE_TEST_SUITE_P(Cases, EndlevelStart, testing::ValuesIn(start_cases));

// Frame after frame the sequence goes through its states in order, the
// camera taking over in the tunnel and the ship leaving the mine, and ends;
// from the tunnel's middle and from its last segment.
class EndlevelFlight : public Endlevel, public testing::WithParamInterface<unsigned>
{
};

TEST_P(EndlevelFlight, PlaysThroughItsStatesAndEnds)
{
	load_endlevel_data(1);
	// Keeps the exit models out of it; the directory has none, and asking for them would end the
	// level before the flight.
	Piggy_hamfile_version = 2;
	ship_in_tunnel(GetParam() ? before(tunnel_end()) : tunnel_end());
	start_endlevel_sequence();
	ASSERT_EQ(Endlevel_sequence, ENDSEQ_TUNNEL);
	// At 0.05 a frame, the limit of 2000 frames below allows 100.0 of game time. The limit keeps a
	// flight that gets stuck from hanging the test; it would then fail on the list of states.
	FrameTime = F1_0 / 20;
	std::vector<int> states{Endlevel_sequence};
	bool camera_seen = false, out_seen = false;
	for (int frame = 0; frame < 2000 && Endlevel_sequence; ++frame)
	{
		do_endlevel_frame();
		step_frame();
		// Records a state only when it changes, so the list holds the order of the states and not
		// how long each one lasted.
		if (Endlevel_sequence != states.back())
			states.push_back(Endlevel_sequence);
		// The second half of the condition leaves out ENDSEQ_OFF, which is zero, whatever its
		// place in the order of the states.
		if (Endlevel_sequence >= ENDSEQ_LOOK_BACK && Endlevel_sequence)
		{
			camera_seen |= Viewer == endlevel_camera && endlevel_camera->type == OBJ_CAMERA;
			out_seen |= outside_mine != 0;
		}
	}
	EXPECT_EQ(states, (std::vector<int>{ENDSEQ_TUNNEL, ENDSEQ_LOOK_BACK, ENDSEQ_OUTSIDE, ENDSEQ_TO_STATION, ENDSEQ_OFF}));
	EXPECT_TRUE(camera_seen);
	EXPECT_TRUE(out_seen) << "the ship crossed the exit side";
	vms_vector from_exit;
	vm_vec_sub(from_exit, ConsoleObject->pos, mine_side_exit_point);
	// A positive dot product with the exit's forward vector puts the ship on the outer side of the
	// plane through the side's exit point.
	EXPECT_GT(vm_vec_dot(from_exit, mine_exit_orient.fvec), 0) << "the ship ends outside the mine";
}

// 1 starts the ship in the segment before the tunnel's last, 0 in the last one itself.
INSTANTIATE_TEST_SUITE_P(Segments, EndlevelFlight, testing::Values(1u, 0u));

// Height maps.
struct height_map_case
{
	const char *what;
	unsigned w, h;
	bool taken;
};

std::ostream &operator<<(std::ostream &os, const height_map_case &c)
{
	return os << c.what;
}

// 64 is the largest side allowed and 65 the first one refused. The oblong maps are well within
// that limit, so they can fail only for not being square.
const height_map_case height_map_cases[] = {
    {"64 a side", 64, 64, true},
    {"2 a side", 2, 2, true},
    {"65 a side", 65, 65, false},
    {"wider than high", 32, 16, false},
    {"higher than wide", 16, 32, false},
};

class HeightMap : public testing::TestWithParam<height_map_case>
{
      protected:
	void TearDown() override
	{
		// The height and light tables are globals, so a map left behind would still be loaded when
		// the next test starts.
		free_height_array();
		free_light_table();
	}
};

TEST_P(HeightMap, IsTakenOnlyWhenSquareAndSmallEnough)
{
	const auto &c = GetParam();
	// An 8 by 8 map is loaded first so that a refusal can be told from a partial load: the grid
	// and both arrays must still have the size of this one.
	const auto before = vkgen::height_map_file(8, 8);
	ASSERT_TRUE(load_terrain(before, "before.bbm"));
	const auto file = vkgen::height_map_file(c.w, c.h);
	EXPECT_EQ(load_terrain(file, "map.bbm"), c.taken) << c;
	const int side = c.taken ? static_cast<int>(c.w) : 8;
	EXPECT_EQ(grid_w, side) << c;
	EXPECT_EQ(grid_h, side) << c;
	EXPECT_EQ(height_array.size(), static_cast<std::size_t>(side * side)) << c;
	EXPECT_EQ(light_array.size(), height_array.size()) << c;
	EXPECT_EQ(*std::min_element(height_array.begin(), height_array.end()), 0) << c << ": the lowest point is at 0";
}

INSTANTIATE_TEST_SUITE_P(Cases, HeightMap, testing::ValuesIn(height_map_cases));

// Uses the fixture for its TearDown only. As a TEST_F it has no parameter, so GetParam must not be
// called here.
TEST_F(HeightMap, LightIsScaledFromTheDarkestToTheBrightestPoint)
{
	ASSERT_TRUE(load_terrain(vkgen::height_map_file(16, 16), "bowl.bbm"));
	EXPECT_EQ(height_array[8 * 16 + 8], 0) << "the bowl's lowest point, 5 high in the picture";
	// Heights are counted from the lowest point. The corner is 8 away in both directions, and (64
	// + 64) / 6 is 21 in whole numbers.
	EXPECT_EQ(height_array[0], (8 * 8 + 8 * 8) / 6);
	fix lo = INT32_MAX, hi = 0;
	// Starts at 1 because row 0 and column 0 get no light of their own; including them would shift
	// the range that the other points are scaled to.
	for (int i = 1; i < 16; ++i)
		for (int j = 1; j < 16; ++j)
		{
			lo = std::min(lo, get_avg_light(i, j));
			hi = std::max(hi, get_avg_light(i, j));
		}
	for (int i = 0; i < 16; ++i)
		for (int j = 0; j < 16; ++j)
		{
			const uint8_t l = light_array[static_cast<std::size_t>(i * 16 + j)];
			if (!i || !j)
			{
				EXPECT_EQ(l, 0) << i << "," << j << ": row 0 and column 0 stay dark";
				continue;
			}
			const fix a = get_avg_light(i, j);
			const fix f = fixdiv(a - lo, hi - lo);
			// f runs from 0 to 1.0 and f >> 8 turns it into a byte: 0x8000 becomes 128. A full 1.0
			// would become 256, which does not fit in a byte and would wrap to 0, making the
			// brightest point black, hence the separate 255.
			EXPECT_EQ(l, f == F1_0 ? 255 : f >> 8) << i << "," << j;
			if (a == hi)
			{
				EXPECT_EQ(l, 255) << "the brightest point";
			}
		}
}

struct sweep_case
{
	int n, v;
	std::vector<int> order;
};

// n points have n - 1 cells between them. The cells below v come first, going up, then the rest
// from the far edge down to v. For n = 5 and v = 2 that is 0, 1 and then 3, 2. A viewer off the
// grid counts as being at the nearer edge: -3 gives the order of 0, and 10 that of 4.
const sweep_case sweep_cases[] = {
    {5, 2, {0, 1, 3, 2}},
    {5, 0, {3, 2, 1, 0}},
    {5, 4, {0, 1, 2, 3}},
    {5, -3, {3, 2, 1, 0}},
    {5, 10, {0, 1, 2, 3}},
    {2, 0, {0}},
};

// The viewer's own cell comes last, so what is near is drawn over what is farther away.
TEST(TerrainSweep, DrawsFromBothEdgesTowardsTheViewersCell)
{
	for (const auto &c : sweep_cases)
		EXPECT_EQ(terrain_sweep_order(c.n, c.v), c.order) << c.n << " points, viewer at " << c.v;
}

} // namespace
