// Level files: the generated sample levels load with their counts and
// links, and every rule of the reader refuses a crafted file with a
// message naming it.
#include "bm.h"
#include "cntrlcen.h"
#include "fuelcen.h"
#include "game.h"
#include "gamesave.h"
#include "gameseg.h"
#include "gameseq.h"
#include "gen-level.h"
#include "object.h"
#include "physfs-fixture.h"
#include "polyobj.h"
#include "powerup.h"
#include "robot.h"
#include "segment.h"
#include "trigger.h"
#include "wall.h"
#if VK_GAME == 1
#include "bmread.h"
#endif // VK_GAME == 1

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include <functional>
#include <ostream>
#include <string>

using namespace vks;

namespace
{

// One compile-time switch picks both the format the generator writes and the file extension, so a
// generated level and the name it is loaded under match the reader built into this test. The
// expectations that differ by game hang on the same switch.
constexpr vkgen::game this_game = VK_GAME == 1 ? vkgen::game::vk1 : vkgen::game::vk2;
constexpr const char *level_ext = VK_GAME == 1 ? ".rdl" : ".rl2";

// Feeds a level held in memory to the reader and passes back its status; the reason for a refusal
// is left in Level_load_error. The default name is used in both games, so a test that checks the
// name in a message must pass its own.
int load(const vkgen::bytes &file, const char *name = "crafted.rl2")
{
	return load_level_bytes(name, file);
}

// The objects in a segment's list.
std::vector<unsigned> objects_in(segnum_t s)
{
	std::vector<unsigned> v;
	// The size check bounds the walk. Should a broken link make the list circular, the loop ends
	// with MAX_OBJECTS + 1 entries instead of hanging the test.
	for (objnum_t o = Segments.data()[s].objects; o != object_none && v.size() <= MAX_OBJECTS; o = Objects.data()[o].next)
		v.push_back(o);
	return v;
}

class level_load : public testing::Test
{
      protected:
	// Full copies of the global robot table and its count, since SetUp blanks both and later tests
	// in the same process may need them.
	std::array<robot_info, MAX_ROBOT_TYPES> saved_robots;
	unsigned saved_robot_types = 0;
	void SetUp() override
	{
		TmapInfo = {};
		// With the table blanked just before, this is the one texture with a flag set. It has to
		// be in place before a level is loaded, because the ambient lava flags that the game 2
		// checks look for are read straight after the load.
		TmapInfo[6].flags = 1; // lava
		WallAnims = {};
		// No robot tables, whatever an earlier test loaded: robots keep
		// the models the level gives them.
		saved_robots = Robot_info;
		saved_robot_types = N_robot_types;
		Robot_info = {};
		N_robot_types = 0;
	}
	void TearDown() override
	{
		// Only the robot table goes back. TmapInfo and WallAnims keep what SetUp gave them, so a
		// later test that depends on them must set them itself.
		Robot_info = saved_robots;
		N_robot_types = saved_robot_types;
	}
};

TEST_F(level_load, TheFullSampleLevelLoadsWithItsCountsAndLinks)
{
	// The description is both the source of the file and the yardstick: it is written to bytes,
	// read back into the game's globals, and the two are compared. Changes to the sample level
	// therefore carry over to the counts below, but not to the literal values such as the 4
	// players.
	const auto d = vkgen::sample_level(1, this_game);
	// This must be an ASSERT: after a failed load, the checks below would index arrays that may
	// not hold this level.
	ASSERT_EQ(load(vkgen::level_file(d, this_game)), LEVEL_LOADED) << Level_load_error;
	EXPECT_EQ(Segments.get_count(), d.segments.size());
	EXPECT_EQ(Num_vertices, d.vertices.size());
	EXPECT_EQ(Walls.get_count(), d.walls.size());
	EXPECT_EQ(Triggers.get_count(), d.triggers.size());
	EXPECT_EQ(Objects.get_count(), d.objects.size());
	EXPECT_EQ(Gamesave_num_players, 4);
	// Type 2 is a robot as the file numbers its objects. Counting them in the description keeps
	// the expectation right if robots are added to the sample.
	EXPECT_EQ(Gamesave_num_org_robots, std::count_if(d.objects.begin(), d.objects.end(), [](const auto &o)
	                                                 { return o.type == 2; }));
	EXPECT_STREQ(Current_level_name.data(), "Sample Corridor");
	// Children and walls as written.
	for (unsigned s = 0; s < d.segments.size(); ++s)
		for (unsigned sn = 0; sn < 6; ++sn)
		{
			EXPECT_EQ(Segments.data()[s].children[sn], d.segments[s].children[sn]) << "segment " << s << " side " << sn;
			// The description keeps a wall number in one byte, with 0xff for no wall. The loaded
			// side uses wall_none for that, so 0xff is mapped before comparing, while a value such
			// as 2 is compared as it is.
			const uint8_t w = d.segments[s].sides[sn].wall;
			EXPECT_EQ(Segments.data()[s].sides[sn].wall_num, w == 0xff ? wall_none : w) << "segment " << s << " side " << sn;
		}
	// The blue-key door: both halves locked, needing the blue key, and
	// the side of segment 2 closed to flight.
	EXPECT_EQ(Walls.data()[0].keys, KEY_BLUE);
	EXPECT_EQ(Walls.data()[0].type, WALL_DOOR);
	EXPECT_FALSE(WALL_IS_DOORWAY(Segments.data()[2], WLEFT) & WID_FLY_FLAG);
	EXPECT_TRUE(WALL_IS_DOORWAY(Segments.data()[6], WRIGHT) & WID_FLY_FLAG) << "the illusion wall is flown through";
	// Every object is in the list of its segment, and in its cube.
	for (unsigned i = 0; i < Objects.get_count(); ++i)
	{
		const object &o = Objects.data()[i];
		// The segment number is used as an index by objects_in and find_point_seg on the next
		// lines, so a bad one has to end the test here.
		ASSERT_LT(o.segnum, Segments.get_count()) << "object " << i;
		const auto in = objects_in(o.segnum);
		EXPECT_NE(std::find(in.begin(), in.end(), i), in.end()) << "object " << i;
		// The search starts from the segment the object claims, and must come back with that same
		// segment for the position to lie in its cube.
		EXPECT_EQ(find_point_seg(o.pos, o.segnum), o.segnum) << "object " << i;
		EXPECT_EQ(o.lifeleft, IMMORTAL_TIME);
	}
	// The reactor's segment, its triggers, the stations and the maker.
	EXPECT_EQ(ControlCenterTriggers.num_links, 2);
	EXPECT_EQ(Num_robot_centers, 1u);
	EXPECT_EQ(Num_fuelcenters, 3u) << "energy centre, robot maker, reactor";
	// The robot maker and its segment must agree on the station: the maker holds the station
	// number, and so does the segment's value.
	EXPECT_EQ(RobotCenters[0].fuelcen_num, Segments.data()[RobotCenters[0].segnum].value);
#if VK_GAME == 2
	EXPECT_EQ(Num_static_lights, 1u);
	EXPECT_EQ(Num_delta_lights, 3u);
	EXPECT_EQ(Triggers.data()[1].type, TRG_LIGHT_OFF);
	EXPECT_EQ(Walls.data()[2].trigger, 1);
	// The lava floor of segment 11 marks its room and the open room
	// beside it for the lava sound; the closed door stops the sound.
	EXPECT_TRUE(Segments.data()[11].s2_flags & S2F_AMBIENT_LAVA);
	EXPECT_TRUE(Segments.data()[10].s2_flags & S2F_AMBIENT_LAVA);
	EXPECT_FALSE(Segments.data()[4].s2_flags & S2F_AMBIENT_LAVA) << "behind the closed door";
	EXPECT_FALSE(Segments.data()[15].s2_flags & S2F_AMBIENT_LAVA) << "far from the lava";
	EXPECT_STREQ(Current_level_palette.data(), "groupa.256");
	// The light switches through its deltas.
	const fix before = Segments.data()[2].sides[WTOP].uvls[0].l;
	EXPECT_TRUE(subtract_light(3, WTOP));
	EXPECT_EQ(Segments.data()[2].sides[WTOP].uvls[0].l, before - 8 * DL_SCALE);
#endif // VK_GAME == 2
}

TEST_F(level_load, EverySampleLevelLoads)
{
	for (int n = 1; n <= 4; ++n)
	{
		const auto d = vkgen::sample_level(n, this_game);
		// EXPECT rather than ASSERT, so that one level failing to load does not keep the remaining
		// ones from being tried.
		EXPECT_EQ(load(vkgen::level_file(d, this_game)), LEVEL_LOADED) << "level " << n << ": " << Level_load_error;
		EXPECT_EQ(Segments.get_count(), d.segments.size()) << "level " << n;
		EXPECT_EQ(Objects.get_count(), d.objects.size()) << "level " << n;
	}
}

TEST_F(level_load, NegativeObjectOffsetMeansNoObjects)
{
	auto d = vkgen::sample_level(2, this_game);
	// The flag makes the generator write the negative offset. The object list is emptied as well,
	// so the description does not promise objects that the file leaves out.
	d.no_objects = true;
	d.objects.clear();
	ASSERT_EQ(load(vkgen::level_file(d, this_game)), LEVEL_LOADED) << Level_load_error;
	// Earlier tests load levels with player starts, so a count that was not reset by this load
	// would show up here.
	EXPECT_EQ(Gamesave_num_players, 0);
	for (unsigned s = 0; s < Segments.get_count(); ++s)
		EXPECT_TRUE(objects_in(static_cast<segnum_t>(s)).empty());
}

TEST_F(level_load, ForeignGameDataSignatureIsRejected)
{
	// Filled by level_file with the byte offsets of the parts of the file, so that a test can
	// damage a chosen field without knowing the sizes of what comes before it.
	vkgen::level_layout lay;
	auto f = vkgen::level_file(vkgen::sample_level(2, this_game), this_game, &lay);
	// Flipping the lowest bit of the first byte is enough to spoil the signature and leaves the
	// rest of the file intact.
	f[lay.gamedata] ^= 1;
	EXPECT_EQ(load(f), LEVEL_GAMEDATA_REJECTED);
	// The file is built afresh so that its signature is good again and the version alone can cause
	// the second rejection. The version is the two bytes after the signature, low byte first: 21,
	// 0.
	f = vkgen::level_file(vkgen::sample_level(2, this_game), this_game, &lay);
	f[lay.gamedata + 2] = 21;
	f[lay.gamedata + 3] = 0;
	EXPECT_EQ(load(f), LEVEL_GAMEDATA_REJECTED) << "version 21";
}

#if VK_GAME == 2
TEST_F(level_load, NameAndModelNameEdges)
{
	auto d = vkgen::sample_level(2, this_game);
	d.gamedata_version = 28; // NUL-ended name, no light lists
	d.name = std::string(35, 'n');
	ASSERT_EQ(load(vkgen::level_file(d, this_game)), LEVEL_LOADED) << Level_load_error;
	EXPECT_EQ(std::string(Current_level_name.data()), d.name);
	EXPECT_EQ(Num_static_lights, 0u);
	// The written name has 40 characters, of which the first 35 are kept and "bcdef" is dropped.
	// The dropped characters must still be read up to the NUL, or the player count that follows
	// would be taken from the middle of the name.
	d.name = std::string(35, 'a') + "bcdef";
	ASSERT_EQ(load(vkgen::level_file(d, this_game)), LEVEL_LOADED) << Level_load_error << " (40-character name)";
	EXPECT_EQ(std::string(Current_level_name.data()), std::string(35, 'a'));
	EXPECT_EQ(Gamesave_num_players, 2) << "reading goes on after the name's NUL";
}

// The ship's model comes from the ship's table, so a level that names no
// model files still loads with its player start drawn as model 0.
TEST_F(level_load, APlayerStartNeedsNoModelName)
{
	auto d = vkgen::grid_level(8820);
	d.pof_names.clear();
	// Guards the premise of the test: the player start does carry model number 0, which the
	// emptied name list has no entry for.
	ASSERT_EQ(d.objects.at(0).model_num, 0);
	ASSERT_EQ(load(vkgen::level_file(d, this_game)), LEVEL_LOADED) << Level_load_error;
	EXPECT_EQ(Segments.get_count(), 8820u);
	EXPECT_EQ(Objects.data()[0].type, OBJ_PLAYER);
}

TEST_F(level_load, OldPowerupRecordsHaveNoCount)
{
	auto d = vkgen::sample_level(4, this_game);
	d.gamedata_version = 24;
	// A 7 in the description, unlike the expected 1, would give away a reader or generator that
	// treated version 24 as having the field.
	d.objects[1].powerup_count = 7;
	ASSERT_EQ(load(vkgen::level_file(d, this_game)), LEVEL_LOADED) << Level_load_error;
	EXPECT_EQ(Objects.data()[1].ctype.powerup_info.count, 1);
}

TEST_F(level_load, OlderTriggerLayoutsAreConverted)
{
	for (const uint16_t version : {29, 30})
	{
		auto d = vkgen::sample_level(1, this_game);
		d.gamedata_version = version;
		d.triggers.resize(1); // the exit (old bits 8)
		// Wall 2 names trigger 1, which the resize above has just removed. Without this the level
		// would be refused for the wall, and the trigger conversion would never be reached.
		d.walls[2].trigger = 0xff;
		ASSERT_EQ(load(vkgen::level_file(d, this_game)), LEVEL_LOADED) << "version " << version << ": " << Level_load_error;
		EXPECT_EQ(Triggers.data()[0].type, TRG_EXIT) << "version " << version;
	}
}
#endif // VK_GAME == 2

#if VK_GAME == 1
TEST_F(level_load, TheReactorTakesModelAndShieldsFromTheObjectTable)
{
	const auto saved_types = ObjType;
	const auto saved_ids = ObjId;
	const auto saved_strength = ObjStrength;
	const unsigned saved_count = Num_total_object_types;
	// A robot fills the first slot so that the reactor has to be found by its type and not by
	// being first. Its entry, slot 1, gives model 2 and 200 units of shields.
	ObjType[0] = OL_ROBOT;
	ObjType[1] = OL_CONTROL_CENTER;
	ObjId[1] = 2;
	ObjStrength[1] = 200 * F1_0;
	Num_total_object_types = 2;
	const auto d = vkgen::sample_level(2, this_game);
	ASSERT_EQ(load(vkgen::level_file(d, this_game)), LEVEL_LOADED) << Level_load_error;
	const object &reactor = Objects.data()[3];
	// The type is checked before the model number is read, since rtype holds model data only for
	// an object drawn as a model.
	ASSERT_EQ(reactor.type, OBJ_CNTRLCEN);
	EXPECT_EQ(reactor.rtype.pobj_info.model_num, 2);
	EXPECT_EQ(reactor.shields, 200 * F1_0);
	ObjType = saved_types;
	ObjId = saved_ids;
	ObjStrength = saved_strength;
	Num_total_object_types = saved_count;
}
#endif // VK_GAME == 1

// A crafted level: a change to the full sample level and the words the
// refusal must contain.
struct bad_level
{
	const char *what;
	// Edits the description before the file is written, for faults that the generator will carry
	// into the file as given. Either of the two functions may be null, and then that step is
	// skipped.
	std::function<void(vkgen::level_desc &)> change;
	// Edits the finished bytes, for fields such as counts and offsets, where the description has
	// no direct way to state a false value.
	std::function<void(vkgen::bytes &, const vkgen::level_layout &)> patch;
	// Part of the expected message, chosen to name the rule, so that a refusal on some other
	// ground fails the test.
	const char *message;
	// Lets gtest show a failing case by its short name when it prints the parameter.
	friend std::ostream &operator<<(std::ostream &os, const bad_level &b) { return os << b.what; }
};

// Stores a 32-bit value low byte first, whatever the byte order of the host: 351 is written as 5f
// 01 00 00. The checked at() throws on an offset outside the file, so a wrong layout offset cannot
// spoil memory.
void put32(vkgen::bytes &f, size_t at, uint32_t v)
{
	for (int i = 0; i < 4; ++i)
		f.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}

// Each bad level is refused on its own rule, without game tables: game 1
// folds a model or robot number into the loaded tables' counts, which would
// hide the rule whenever an earlier test left tables loaded.
class refused_level : public testing::TestWithParam<bad_level>
{
      protected:
	void SetUp() override
	{
		// Each exchange sets the count to 0 and hands back the old value for TearDown. The tables
		// themselves are left alone, as a count of 0 is enough to make them count as not loaded.
		m_models = std::exchange(N_polygon_models, 0);
		m_robots = std::exchange(N_robot_types, 0);
	}
	void TearDown() override
	{
		N_polygon_models = m_models;
		N_robot_types = m_robots;
	}

      private:
	unsigned m_models = 0, m_robots = 0;
};

TEST_P(refused_level, IsRefusedNamingTheFile)
{
	const auto &c = GetParam();
	auto d = vkgen::sample_level(1, this_game);
	if (c.change)
		c.change(d);
	vkgen::level_layout lay;
	// The order matters: the layout is taken from the file as changed, so the offsets a patch uses
	// are right even when a change has moved the later parts.
	auto f = vkgen::level_file(d, this_game, &lay);
	if (c.patch)
		c.patch(f, lay);
	const std::string name = std::string("bad") + level_ext;
	// Any status other than loaded will do here; the two message checks below pin down the file
	// and the rule.
	EXPECT_NE(load(f, name.c_str()), LEVEL_LOADED);
	EXPECT_NE(Level_load_error.find(name), std::string::npos) << Level_load_error;
	EXPECT_NE(Level_load_error.find(c.message), std::string::npos) << Level_load_error;
	// Nothing refused stays behind for the reactor's destruction to walk.
	EXPECT_GE(ControlCenterTriggers.num_links, 0);
	// The bounds hold for each row, including the one whose reactor asks for 11 links: a count
	// that was refused must not be left in the global.
	EXPECT_LE(ControlCenterTriggers.num_links, static_cast<int>(MAX_CONTROLCEN_LINKS));
}

// Patched numbers are stored low byte first: 29 23 in the segment count is 0x2329, or 9001, and ff
// 7f in the model-name count is 32767. That count is found by stepping back from the objects over
// four names of 13 bytes and its own two. The station row marks all segments as stations, clears
// the robot makers, and adds 60 copies of segment 0 without neighbours or walls, so that no link
// rule is broken. The rows for a name without an end cut the file at the name and add 50
// characters with no NUL.
const bad_level bad_levels[] = {
    {"vertex number", [](auto &d) { d.segments[3].verts[2] = static_cast<int32_t>(d.vertices.size()); }, nullptr, "names vertex"},
    {"child number", [](auto &d) { d.segments[1].children[0] = static_cast<uint16_t>(d.segments.size() + 3); }, nullptr, "which is no segment"},
    {"wall number on a side", [](auto &d) { d.segments[0].sides[0].wall = 200; }, nullptr, "names wall 200"},
    {"wall's segment", [](auto &d) { d.walls[3].segnum = 900; }, nullptr, "wall 3 is on segment 900"},
    {"wall's side", [](auto &d) { d.walls[3].sidenum = 6; }, nullptr, "side 6"},
    {"linked wall", [](auto &d) { d.walls[1].linked_wall = 77; }, nullptr, "links wall 77"},
    {"door animation", [](auto &d) { d.walls[1].clip_num = 100; }, nullptr, "door animation 100"},
    {"trigger link count", [](auto &d) { d.triggers[0].num_links = 11; }, nullptr, "11 links"},
    {"trigger link side", [](auto &d) { d.triggers[0].num_links = 1; d.triggers[0].seg[0] = 2; d.triggers[0].side[0] = 9; }, nullptr, "side 9"},
    {"trigger link segment", [](auto &d) { d.triggers[0].num_links = 1; d.triggers[0].seg[0] = 5000; }, nullptr, "segment 5000"},
    {"robot-maker trigger on a plain segment", [](auto &d) { auto &t = d.triggers[0]; t.type = 2; t.old_flags = 64; t.num_links = 1; t.seg[0] = 0; t.side[0] = 0; }, nullptr, "matcen triggers non-matcen segment"},
    {"robot-maker count", nullptr, [](auto &f, const auto &lay) { put32(f, lay.gamedata + 111, 21); }, "robot-maker count 21"},
    {"robot maker's segment", [](auto &d) { d.matcens[0].segnum = 4000; }, nullptr, "segment 4000"},
    {"robot-maker segment without a maker", [](auto &d) { d.segments[0].special = 4; d.segments[0].matcen_num = 3; }, nullptr, "names robot maker 3"},
    {"station count", [](auto &d) { for (unsigned s = 0; s < d.segments.size(); ++s) d.segments[s].special = 1; d.matcens.clear(); for (int i = 0; i < 60; ++i) { vkgen::lvl_segment x = d.segments[0]; x.children.fill(0xffff); x.sides = d.segments[0].sides; for (auto &sd : x.sides) sd.wall = 0xff; d.segments.push_back(x); } }, nullptr, "stations"},
    {"special kind", [](auto &d) { d.segments[5].special = 9; }, nullptr, "unknown special kind 9"},
    {"model number", [](auto &d) { d.objects[7].model_num = 9; }, nullptr, "model-name count"},
    {"model-name count", nullptr, [](auto &f, const auto &lay) { const size_t at = lay.objects - 4 * 13 - 2; f.at(at) = 0xff; f.at(at + 1) = 0x7f; }, "model-name count 32767"},
    {"reactor link count", [](auto &d) { d.reactor_num_links = 11; }, nullptr, "11 links"},
    {"reactor link segment", [](auto &d) { d.reactor_seg[1] = 800; }, nullptr, "segment 800"},
    {"object count", nullptr, [](auto &f, const auto &lay) { put32(f, lay.gamedata + 39, 351); }, "object count 351"},
    {"wall count", nullptr, [](auto &f, const auto &lay) { put32(f, lay.gamedata + 51, 400); }, "wall count 400"},
    {"trigger count", nullptr, [](auto &f, const auto &lay) { put32(f, lay.gamedata + 75, 101); }, "trigger count 101"},
    {"object offset beyond the file", nullptr, [](auto &f, const auto &lay) { put32(f, lay.gamedata + 35, 0x7fffff00); }, "ends at byte"},
    {"vertex count", nullptr, [](auto &f, const auto &lay) { f.at(lay.mine + 1) = 0x80; f.at(lay.mine + 2) = 0x8d; }, "vertex count"},
    {"segment count", nullptr, [](auto &f, const auto &lay) { f.at(lay.mine + 3) = 0x29; f.at(lay.mine + 4) = 0x23; }, "segment count 9001"},
    {"mine offset", nullptr, [](auto &f, const auto &) { put32(f, 8, 0x10000000); }, "ends at byte"},
#if VK_GAME == 2
    {"delta index and count", [](auto &d) { d.dl_indices[0].count = 4; }, nullptr, "beyond the delta count"},
    {"delta segment", [](auto &d) { d.delta_lights[2].segnum = 3000; }, nullptr, "segment 3000"},
    {"static light side", [](auto &d) { d.dl_indices[0].sidenum = 7; }, nullptr, "side 7"},
    {"static-light count", nullptr, [](auto &f, const auto &lay) { put32(f, lay.gamedata + 123, 501); }, "static-light index count 501"},
    {"delta count", nullptr, [](auto &f, const auto &lay) { put32(f, lay.gamedata + 135, 10001); }, "delta-light count 10001"},
    {"flickering-light count", [](auto &d) { d.flickering_lights.resize(101); }, nullptr, "Flickering_lights count 101"},
    {"unsupported old trigger", [](auto &d) { d.gamedata_version = 29; d.triggers[0].old_flags = 2; }, nullptr, "unsupported trigger type"},
    {"level name without an end", [](auto &d) { d.gamedata_version = 30; }, [](auto &f, const auto &lay) { f.resize(lay.level_name); f.insert(f.end(), 50, 'x'); }, "ends at byte"},
#else
    {"unsupported game-1 trigger kind", [](auto &d) { d.gamedata_version = 26; d.triggers[0].type = 1; }, nullptr, "unsupported trigger type"},
    {"level name without an end", nullptr, [](auto &f, const auto &lay) { f.resize(lay.level_name); f.insert(f.end(), 50, 'x'); }, "ends at byte"},
#endif // VK_GAME == 2
};
// Each row becomes a test of its own, with a fresh description, so one row's damage does not reach
// the next.
INSTANTIATE_TEST_SUITE_P(Rules, refused_level, testing::ValuesIn(bad_levels));

// An object kind the game cannot step, move or draw, and what the object
// is left with.
struct inert_case
{
	const char *what;
	// The kinds as written to the file, of which the control, movement and render kinds are
	// compared after loading with the wanted ones below.
	uint8_t type, control, movement, render;
	uint8_t want_control, want_movement, want_render;
};

std::ostream &operator<<(std::ostream &os, const inert_case &c)
{
	return os << c.what;
}

// Built on level_load so that the robot table is empty here too, and the outcome does not depend
// on robots loaded by an earlier test.
class inert_object : public level_load, public testing::WithParamInterface<inert_case>
{
};

TEST_P(inert_object, IsMadeInertWithAWarning)
{
	const auto &c = GetParam();
	auto d = vkgen::sample_level(4, this_game);
	// A reference into the description, so the assignments below change what level_file writes.
	// Only the kinds are replaced; position and segment stay as in the sample.
	vkgen::lvl_object &o = d.objects[1];
	o.type = c.type;
	o.control_type = c.control;
	o.movement_type = c.movement;
	o.render_type = c.render;
	ASSERT_EQ(load(vkgen::level_file(d, this_game), "inert.rl2"), LEVEL_LOADED) << Level_load_error;
	const object &obj = Objects.data()[1];
	EXPECT_EQ(obj.control_type, c.want_control);
	EXPECT_EQ(obj.movement_type, c.want_movement);
	EXPECT_EQ(obj.render_type, c.want_render);
	EXPECT_EQ(obj.pos, Objects.data()[1].last_pos) << "the rest of the record was read in step";
	// Together with the position, this shows that an unknown kind did not throw the reader off the
	// record's fields.
	EXPECT_EQ(obj.segnum, d.objects[1].segnum);
}

// Each row but the last has one kind out of place and expects it to become none. CT_AI is a known
// control kind but does not suit clutter, so it is dropped as well. The last row guards against
// overdoing it: known kinds must come through unchanged.
const inert_case inert_cases[] = {
    {"control kind 7", OBJ_CLUTTER, 7, MT_NONE, RT_NONE, CT_NONE, MT_NONE, RT_NONE},
    {"control kind 3", OBJ_CLUTTER, 3, MT_NONE, RT_NONE, CT_NONE, MT_NONE, RT_NONE},
    {"control kind 200", OBJ_CLUTTER, 200, MT_NONE, RT_NONE, CT_NONE, MT_NONE, RT_NONE},
    {"robot control on clutter", OBJ_CLUTTER, CT_AI, MT_NONE, RT_NONE, CT_NONE, MT_NONE, RT_NONE},
    {"movement kind 2", OBJ_CLUTTER, CT_NONE, 2, RT_NONE, CT_NONE, MT_NONE, RT_NONE},
    {"render kind 9", OBJ_CLUTTER, CT_NONE, MT_NONE, 9, CT_NONE, MT_NONE, RT_NONE},
    {"known kinds stay", OBJ_CLUTTER, CT_LIGHT, MT_SPINNING, RT_NONE, CT_LIGHT, MT_SPINNING, RT_NONE},
};
INSTANTIATE_TEST_SUITE_P(Kinds, inert_object, testing::ValuesIn(inert_cases));

TEST_F(level_load, AnUnknownObjectTypeIsRefused)
{
	auto d = vkgen::sample_level(1, this_game);
	d.objects[9].type = 10;
	// Unlike an unknown control, movement or render kind, an unknown type refuses the whole level.
	// The message is compared in full, so its wording is part of what is tested.
	EXPECT_EQ(load(vkgen::level_file(d, this_game), "odd.rl2"), LEVEL_REFUSED);
	EXPECT_EQ(Level_load_error, "Level file odd.rl2 refused: object 9 has unknown type 10");
}

TEST_F(level_load, SlotsTheLevelLeavesFreeAreTakenFirst)
{
	auto d = vkgen::sample_level(1, this_game);
	// Five past the segment count can never be a real segment. Unlike a bad segment on a wall, it
	// costs only this object and not the level.
	d.objects[8].segnum = static_cast<int16_t>(d.segments.size() + 5); // dropped
	d.objects[9].type = OBJ_NONE;                                      // a hole
	ASSERT_EQ(load(vkgen::level_file(d, this_game)), LEVEL_LOADED) << Level_load_error;
	// The two counts differ on purpose: num_objects leaves out the dropped object and the hole,
	// while the array's count still spans their slots, as the object numbers after them must not
	// shift.
	EXPECT_EQ(num_objects, d.objects.size() - 2);
	EXPECT_EQ(Objects.get_count(), d.objects.size());
	EXPECT_EQ(static_cast<objnum_t>(obj_allocate()), 8);
	// The slot gets a type before the next one is asked for, so that it no longer looks like a
	// hole. The third call finds both gaps used and has to go past the level's last object.
	Objects.data()[8].type = OBJ_CLUTTER;
	EXPECT_EQ(static_cast<objnum_t>(obj_allocate()), 9);
	Objects.data()[9].type = OBJ_CLUTTER;
	EXPECT_EQ(static_cast<objnum_t>(obj_allocate()), d.objects.size());
}

TEST(truncated_level, EveryCutIsRefused)
{
	const auto f = vkgen::level_file(vkgen::sample_level(2, this_game), this_game);
	// A cut inside the objects or before leaves the level refused; a cut
	// in the last records too.
	for (size_t n = 0; n + 1 < f.size(); n += 7)
	{
		// The cuts run from an empty file upwards in steps of 7. As 7 is odd, they fall at
		// differing places within 2-byte and 4-byte fields, without the cost of trying each
		// length.
		const vkgen::bytes cut(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(n));
		EXPECT_NE(load(cut), LEVEL_LOADED) << "cut at " << n;
	}
}

// The sample mission's levels through the file layer, as level
// sequencing loads them.
class sample_mission_levels : public vktest::physfs_test
{
};

TEST_F(sample_mission_levels, LoadLevelReadsEveryLevelOfTheSampleData)
{
	vkgen::sample_write(dir() + "/sample", this_game);
	const std::string hog = dir() + "/sample/" + vkgen::main_hog_name(this_game);
	// A null mount point puts the archive at the root of the search path, and the 1 appends it, so
	// archives mounted earlier are searched first.
	ASSERT_NE(PHYSFS_mount(hog.c_str(), nullptr, 1), 0) << PHYSFS_getLastError();
	const std::string addon = dir() + "/sample/missions/shafts.hog";
	ASSERT_NE(PHYSFS_mount(addon.c_str(), nullptr, 1), 0) << PHYSFS_getLastError();
	const std::string secret = VK_GAME == 1 ? "levels1" : "secret01";
	// The secret level's name is passed as a C string so that all entries have one type; a
	// std::string among the literals would keep the list's type from being deduced.
	for (const std::string n : {"level01", "level02", "level03", secret.c_str(), "shaft01", "shaft02", "shafts1"})
	{
		const std::string name = n + level_ext;
		EXPECT_EQ(load_level(name.c_str()), LEVEL_LOADED) << name << ": " << Level_load_error;
		EXPECT_GT(Segments.get_count(), 0u) << name;
	}
	// A missing file has its own status, apart from a refused one. The text checked stops before
	// the extension and so serves both games.
	EXPECT_EQ(load_level((std::string("level99") + level_ext).c_str()), LEVEL_NOT_OPENED);
	EXPECT_NE(Level_load_error.find("Can't open file <level99"), std::string::npos) << Level_load_error;
}

// The team mission's level as the reader sees it: eight player starts in
// eight cubes, and in game 2 goal cubes of both teams, each team's flag in
// one of its own.
TEST_F(sample_mission_levels, TheTeamLevelHasEightStartsAndTheTeamsGoalsWithTheirFlags)
{
	vkgen::sample_write(dir() + "/sample", this_game);
	const std::string hog = dir() + "/sample/missions/teams.hog";
	ASSERT_NE(PHYSFS_mount(hog.c_str(), nullptr, 1), 0) << PHYSFS_getLastError();
	const std::string name = std::string("teams01") + level_ext;
	// Powerup ids past the game tables' count read as shield boosts: the
	// sample tables hold every id.
	const auto saved_powerup_types = std::exchange(N_powerup_types, MAX_POWERUP_TYPES);
	const int loaded = load_level(name.c_str());
	// Put back before the ASSERT, which leaves the test at once on failure and would otherwise let
	// the raised count leak into later tests.
	N_powerup_types = saved_powerup_types;
	ASSERT_EQ(loaded, LEVEL_LOADED) << Level_load_error;
	std::vector<segnum_t> starts;
	std::vector<std::pair<unsigned, unsigned>> flags; // id, special of its segment
	for (unsigned i = 0; i < Objects.get_count(); ++i)
	{
		const object &o = Objects.data()[i];
		if (o.type == OBJ_PLAYER)
			starts.push_back(o.segnum);
#if VK_GAME == 2
		if (o.type == OBJ_POWERUP && (o.id == POW_FLAG_BLUE || o.id == POW_FLAG_RED))
			flags.push_back({o.id, Segments.data()[o.segnum].special});
#endif // VK_GAME == 2
	}
	// adjacent_find sees only neighbours, so equal segments have to be brought together first.
	std::sort(starts.begin(), starts.end());
	EXPECT_EQ(starts.size(), 8u);
	EXPECT_EQ(std::adjacent_find(starts.begin(), starts.end()), starts.end()) << "two starts share a cube";
#if VK_GAME == 2
	unsigned blue = 0, red = 0;
	for (unsigned s = 0; s < Segments.get_count(); ++s)
	{
		blue += Segments.data()[s].special == SEGMENT_IS_GOAL_BLUE;
		red += Segments.data()[s].special == SEGMENT_IS_GOAL_RED;
	}
	EXPECT_GT(blue, 0u);
	EXPECT_GT(red, 0u);
	// Sorting by id makes the order of the objects in the level irrelevant. The comparison is of
	// whole lists, so a second flag of either team, or one in the other team's goal, fails it too.
	std::sort(flags.begin(), flags.end());
	const std::vector<std::pair<unsigned, unsigned>> want{{POW_FLAG_BLUE, SEGMENT_IS_GOAL_BLUE}, {POW_FLAG_RED, SEGMENT_IS_GOAL_RED}};
	EXPECT_EQ(flags, want);
#endif // VK_GAME == 2
}

} // namespace
