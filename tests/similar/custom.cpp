// The per-level replacement bitmaps, sounds and robot data of game 1, on
// files written by the generator: each layout replaces what it names, each
// bad file is refused with its message, and the next level or shut-down
// puts the originals back.
#include "vkconfig.h"
#if VK_GAME == 1
#include "bm.h"
#include "bmread.h"
#include "custom.h"
#include "gen-pig.h"
#include "gen-sounds.h"
#include "gen-text.h"
#include "gen-vn1.h"
#include "physfs-fixture.h"
#include "piggy.h"
#include "polyobj.h"
#include "robot.h"
#include "weapon.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace vks;

namespace
{

// Writes small replacement files into a test directory, calls load_custom_data with a level name
// and checks the global bitmap, sound and robot tables it changes. The CustomData fixture first
// loads a generated game archive and bitmap table, so there are originals to replace and to
// restore. Two tables of cases drive most of the checks, one for bitmaps and sounds and one for
// damaged robot data, each building its file from a valid one. State is copied before the load,
// compared after it, and in the restoring tests compared again once another level loads or
// custom_close runs.
vkgen::pig_bitmap solid(const std::string &name, unsigned w, unsigned h, uint8_t fill, bool rle = false)
{
	auto b = vkgen::pig_solid(name, w, h, fill, fill);
	b.rle = rle;
	return b;
}

// Counts first; or, with a block of skip bytes before the directory, the
// directory's position first (a position is told from a count by being
// above 1800).
vkgen::bytes vn1_layout(const std::vector<vkgen::pig_bitmap> &b, const std::vector<vkgen::sound_sample> &s, std::size_t skip = 0)
{
	vkgen::vn1_pig p;
	p.bitmaps = b;
	p.sounds = s;
	// A nonzero skip selects the layout that starts with a position. It must push the directory
	// beyond 1800, as 2000 does; a skip of 100 would give a first number that reads as a bitmap
	// count.
	p.with_tables = skip != 0;
	p.tables = vkgen::bytes(skip, 0);
	return vkgen::vn1_pig_file(p);
}

// Overwrites four bytes in place, lowest byte first: 1800 is 0x708 and becomes 08 07 00 00.
// Nothing grows the buffer, so at + 3 must lie inside it.
void put_le32(vkgen::bytes &b, std::size_t at, uint32_t v)
{
	for (unsigned k = 0; k < 4; ++k)
		b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

class CustomData : public vktest::physfs_test
{
      protected:
	std::string bm0, bm1, snd0;
	void SetUp() override
	{
		// The base class comes first because put() needs its directory. The archive and model
		// files must then exist before properties_init and gamedata_read_tbl look for them. A
		// failed ASSERT here keeps the test body from running against half-loaded tables.
		physfs_test::SetUp();
		vkgen::vn1_pig p;
		p.bitmaps = vkgen::vn1_sample_bitmaps();
		p.sounds = vkgen::sample_sounds();
		// Names are taken from the generated archive itself, so a replacement file that uses them
		// is sure to match an entry.
		bm0 = p.bitmaps[0].name;
		bm1 = p.bitmaps[1].name;
		snd0 = p.sounds[0].name;
		put("vornask.pig", vkgen::vn1_pig_file(p));
		for (const auto &m : vkgen::vn1_sample_model_files())
			put(m.name, m.data);
		put("BITMAPS.TBL", vkgen::text_file(vkgen::vn1_sample_tbl_lines(false), false));
		init_polygon_models();
		ASSERT_EQ(properties_init(), 1);
		ASSERT_EQ(gamedata_read_tbl(0), 0);
	}
	void TearDown() override
	{
		// Game data is closed while the directory its archive was read from still exists.
		gamedata_close();
		physfs_test::TearDown();
	}
	static unsigned bm(const std::string &n) { return piggy_find_bitmap(n.c_str()).index; }
	static unsigned snd(const std::string &n) { return static_cast<unsigned>(piggy_find_sound(n.c_str())); }
};

struct custom_case
{
	const char *what;
	const char *file; // written beside "level01.rl1"
	// The case table is built before any fixture runs, when the names and the bitmap number are
	// not yet known, so each case holds a function that makes its file later. Only the layout that
	// goes by index needs index0.
	std::function<vkgen::bytes(const std::string &bm0, const std::string &snd0, unsigned index0)> make;
	// A width of 0 means the bitmap must keep its old size.
	unsigned w, h;     // the size bitmap bm0 then has
	int sound_length;  // the length sound snd0 then has, or -1 for unchanged
	const char *error; // part of Custom_data_error, or "" for none
};

std::ostream &operator<<(std::ostream &o, const custom_case &c)
{
	return o << c.what;
}

class CustomDataCase : public CustomData, public testing::WithParamInterface<custom_case>
{
};

// The game-1 and BPIG layouts each turn up under both file extensions, so the contents decide how
// a file is read. The bad files start as valid ones and have one number overwritten or their end
// cut off. The count of exactly 1800 is the edge: it is not above 1800, so it is still taken as a
// count and refused as such. An unknown name is no error; that entry is passed over.
const custom_case custom_cases[] = {
    {"game-1 layout, counts first", "level01.pg1", [](auto &b, auto &s, unsigned)
     { return vn1_layout({solid(b, 5, 3, 7)}, {{s, vkgen::bytes(9, 0x40)}}); },
     5, 3, 9, ""},
    {"game-1 layout, directory position", "level01.vtx", [](auto &b, auto &s, unsigned)
     { return vn1_layout({solid(b, 6, 2, 7)}, {{s, vkgen::bytes(4, 0x40)}}, 2000); },
     6, 2, 4, ""},
    {"BPIG layout by name", "level01.pg1", [](auto &b, auto &, unsigned)
     { return vkgen::pig_file({solid(b, 3, 7, 7)}); },
     3, 7, -1, ""},
    {"VPOG layout by index", "level01.vtx", [](auto &b, auto &, unsigned i)
     { return vkgen::pog_file({{static_cast<uint16_t>(i), solid(b, 4, 4, 7)}}); },
     4, 4, -1, ""},
    {"RLE bitmap", "level01.pg1", [](auto &b, auto &, unsigned)
     { return vkgen::pig_file({solid(b, 8, 8, 7, true)}); },
     8, 8, -1, ""},
    {"unknown name skipped", "level01.pg1", [](auto &, auto &, unsigned)
     { return vkgen::pig_file({solid("nosuch", 3, 3, 7)}); },
     0, 0, -1, ""},
    {"1800 bitmaps without directory", "level01.pg1", [](auto &b, auto &, unsigned)
     { auto f = vn1_layout({solid(b, 2, 2, 7)}, {}); put_le32(f, 0, 1800); return f; },
     0, 0, -1, "1800 bitmaps"},
    {"directory past the end", "level01.pg1", [](auto &b, auto &, unsigned)
     { auto f = vn1_layout({solid(b, 2, 2, 7)}, {}, 2000); put_le32(f, 0, 100000); return f; },
     0, 0, -1, "directory position 100000"},
    {"VPOG index not a bitmap", "level01.vtx", [](auto &b, auto &, unsigned)
     { return vkgen::pog_file({{2000, solid(b, 4, 4, 7)}}); },
     0, 0, -1, "bitmap number 2000"},
    {"data cut short", "level01.pg1", [](auto &b, auto &, unsigned)
     { auto f = vkgen::pig_file({solid(b, 4, 4, 7)}); f.resize(f.size() - 3); return f; },
     0, 0, -1, "ends inside"},
    {"header cut short", "level01.pg1", [](auto &b, auto &, unsigned)
     { auto f = vkgen::pig_file({solid(b, 4, 4, 7)}); f.resize(20); return f; },
     0, 0, -1, "ends inside"},
    {"RLE size past the end", "level01.pg1", [](auto &b, auto &, unsigned)
     { auto f = vkgen::pig_file({solid(b, 8, 8, 7, true)}); put_le32(f, 12 + 18, 1u << 30); return f; },
     0, 0, -1, "RLE size"},
    {"sound past the end", "level01.pg1", [](auto &, auto &s, unsigned)
     { auto f = vn1_layout({}, {{s, vkgen::bytes(9, 0x40)}}); put_le32(f, 8 + 8, 5000); return f; },
     0, 0, -1, "ends inside"},
};

TEST_P(CustomDataCase, ReplacesOrRefuses)
{
	const custom_case &c = GetParam();
	const unsigned b = bm(bm0), s = snd(snd0);
	ASSERT_NE(b, 0u);
	// Copies, not references: the load overwrites these entries, and the sizes are needed again
	// after custom_close.
	const grs_bitmap before = GameBitmaps[b];
	const digi_sound sbefore = GameSounds[s];
	put(c.file, c.make(bm0, snd0, b));
	load_custom_data("level01.rl1");
	if (*c.error)
	{
		EXPECT_NE(Custom_data_error.find(c.error), std::string::npos) << Custom_data_error;
	}
	else
	{
		EXPECT_EQ(Custom_data_error, "");
	}
	// For a case without an error this searches for the empty string, which is found in any
	// string, so the check only bites when a message is expected.
	EXPECT_NE(Custom_data_error.find(*c.error ? c.file : ""), std::string::npos) << "names the file: " << Custom_data_error;
	const grs_bitmap &now = GameBitmaps[b];
	if (c.w)
	{
		EXPECT_EQ(now.bm_w, c.w);
		EXPECT_EQ(now.bm_h, c.h);
		ASSERT_NE(now.bm_data, nullptr);
		// Offset 0 marks a bitmap whose pixels are already in memory. A nonzero offset, as
		// expected after custom_close, lets it be paged in from the archive.
		EXPECT_EQ(GameBitmapOffset[b], 0);
		// Compressed data does not start with a plain pixel, so the fill value 7 can be looked for
		// only in an uncompressed bitmap.
		if (!(now.bm_flags & BM_FLAG_RLE))
		{
			EXPECT_EQ(now.bm_data[0], 7);
		}
	}
	else
	{
		EXPECT_EQ(now.bm_w, before.bm_w);
		EXPECT_EQ(now.bm_h, before.bm_h);
	}
	if (c.sound_length >= 0)
	{
		EXPECT_EQ(GameSounds[s].length, c.sound_length);
		EXPECT_EQ(GameSounds[s].data[0], 0x40);
	}
	// The checks from here on run for refused files too, so a failed load must also leave the
	// originals usable.
	custom_close();
	EXPECT_EQ(GameBitmaps[b].bm_w, before.bm_w);
	EXPECT_EQ(GameBitmaps[b].bm_h, before.bm_h);
	EXPECT_NE(GameBitmapOffset[b], 0) << "paged from the archive again";
	EXPECT_TRUE(GameBitmaps[b].bm_flags & BM_FLAG_PAGED_OUT);
	EXPECT_EQ(GameSounds[s].length, sbefore.length);
	EXPECT_EQ(GameSounds[s].data, sbefore.data);
	// The restored entry is only a header marked as paged out; paging it in shows that its offset
	// still leads to real pixels.
	piggy_bitmap_page_in({static_cast<uint16_t>(b)});
	EXPECT_NE(GameBitmaps[b].bm_data, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Files, CustomDataCase, testing::ValuesIn(custom_cases));

TEST_F(CustomData, BothFilesApplyAndTheNextLevelRestoresTheFirst)
{
	const unsigned a = bm(bm0), b = bm(bm1);
	const grs_bitmap before = GameBitmaps[a];
	put("level01.pg1", vkgen::pig_file({solid(bm0, 5, 5, 7)}));
	put("level01.vtx", vkgen::pig_file({solid(bm0, 6, 6, 7), solid(bm1, 2, 2, 7)}));
	load_custom_data("level01.rl1");
	// bm0 is replaced twice in one load, first 5 wide from the .pg1 and then 6 wide from the .vtx.
	// Saving the header again at the second replacement would make the restore below bring back 5
	// instead of the game's own width.
	EXPECT_EQ(GameBitmaps[a].bm_w, 6) << "the later file wins";
	EXPECT_EQ(GameBitmaps[b].bm_w, 2);
	load_custom_data("level01.rl1");
	EXPECT_EQ(GameBitmaps[a].bm_w, 6) << "a second load gives the same bitmaps";
	load_custom_data("level02.rl1");
	EXPECT_EQ(GameBitmaps[a].bm_w, before.bm_w) << "the header saved at the first replacement comes back";
	EXPECT_EQ(GameBitmaps[a].bm_h, before.bm_h);
}

TEST_F(CustomData, StemIsTheFirstEightCharactersBeforeTheDot)
{
	const unsigned a = bm(bm0);
	put("longleve.pg1", vkgen::pig_file({solid(bm0, 5, 5, 7)}));
	// "longlevelname" is cut to "longleve", the stem of the file written above.
	load_custom_data("longlevelname.rl1");
	EXPECT_EQ(GameBitmaps[a].bm_w, 5);
}

// Robot data: robot 0, joint 3, model 0 and object bitmap 5 replaced.
vkgen::hxm_tables robot_data()
{
	vkgen::ham_robot r;
	r.model_num = 1;
	r.score_value = 321;
	r.strength = 7 * 65536;
	r.weapon_type = 200; // no weapon of the game: weapon 0
	r.kamikaze = 1;      // no field of game 1
	r.n_guns = 1;
	r.anim_states[1][2] = {2, 5};
	vkgen::hxm_tables t;
	t.robots = {{0, r}};
	t.joints = {{3, {4, 0x100, 0x200, 0x300}}};
	// One sub-object and first texture 2; its byte code is 4 bytes long, which the checks of the
	// loaded model rely on.
	auto m = vkgen::minimal_model(1, 2);
	m.dying_modelnum = 2;
	m.dead_modelnum = 3;
	t.models = {{0, m}};
	t.obj_bitmaps = {{5, 3}};
	return t;
}

// What the robot data can change, to compare before and after.
struct robot_state
{
	uint16_t score;
	fix strength;
	weapon_id_type weapon;
	jointpos joint;
	uint32_t n_models;
	int32_t data_size;
	// Compared as an address, not by content, so a restore must give back the very same buffer and
	// not a copy of it. It does not own the data.
	const uint8_t *data;
	int32_t dying, dead;
	uint16_t obj_bitmap;
	static robot_state now()
	{
		const polymodel &pm = Polygon_models[0];
		// The values fill the fields by position, so their order must follow the declarations
		// above. A new field also needs its line in expect_eq.
		return {Robot_info[0].score_value, Robot_info[0].strength, Robot_info[0].weapon_type, Robot_joints[3], pm.n_models, pm.model_data_size, pm.model_data.get(), Dying_modelnums[0], Dead_modelnums[0], ObjBitmaps[5].index};
	}
	void expect_eq(const robot_state &o, const std::string &why) const
	{
		EXPECT_EQ(score, o.score) << why;
		EXPECT_EQ(strength, o.strength) << why;
		EXPECT_EQ(weapon, o.weapon) << why;
		EXPECT_EQ(joint.jointnum, o.joint.jointnum) << why;
		EXPECT_EQ(joint.angles.p, o.joint.angles.p) << why;
		EXPECT_EQ(n_models, o.n_models) << why;
		EXPECT_EQ(data_size, o.data_size) << why;
		EXPECT_EQ(data, o.data) << why;
		EXPECT_EQ(dying, o.dying) << why;
		EXPECT_EQ(dead, o.dead) << why;
		EXPECT_EQ(obj_bitmap, o.obj_bitmap) << why;
	}
};

TEST_F(CustomData, RobotDataReplacesAndTheNextLevelRestores)
{
	const robot_state before = robot_state::now();
	put("level01.hx1", vkgen::vn1_hx1_file(robot_data()));
	load_custom_data("level01.rl1");
	EXPECT_EQ(Custom_data_error, "");
	const robot_info &r = Robot_info[0];
	EXPECT_EQ(r.model_num, 1);
	EXPECT_EQ(r.score_value, 321);
	EXPECT_EQ(r.strength, 7 * 65536);
	EXPECT_EQ(r.weapon_type, weapon_id_type{}) << "a weapon past the game's weapons";
	EXPECT_EQ(r.kamikaze, 0) << "a field game 1 lacks";
	EXPECT_EQ(r.behavior, ai_behavior::AIB_NORMAL);
	EXPECT_EQ(r.anim_states[1][2].n_joints, 2);
	EXPECT_EQ(r.anim_states[1][2].offset, 5);
	EXPECT_EQ(r.always_0xabcd, 0xabcd);
	EXPECT_EQ(Robot_joints[3].jointnum, 4);
	EXPECT_EQ(Robot_joints[3].angles.p, 0x100);
	EXPECT_EQ(Robot_joints[3].angles.h, 0x300);
	const polymodel &pm = Polygon_models[0];
	EXPECT_EQ(pm.n_models, 1u);
	EXPECT_EQ(pm.first_texture, 2);
	ASSERT_NE(pm.model_data.get(), nullptr);
	EXPECT_EQ(pm.model_data_size, 4);
	EXPECT_EQ(Dying_modelnums[0], 2);
	EXPECT_EQ(Dead_modelnums[0], 3);
	EXPECT_EQ(ObjBitmaps[5].index, 3);
	// Loading the same level again must not save the replaced robot as the original; otherwise the
	// load of level 2 below would bring back a score of 321.
	load_custom_data("level01.rl1");
	EXPECT_EQ(Robot_info[0].score_value, 321) << "a second load gives the same robots";
	load_custom_data("level02.rl1");
	robot_state::now().expect_eq(before, "the next level has the game's own robot data");
	// Level 2 had no file of its own until now. With one in place, custom_close alone has to undo
	// the replacement, without another level being loaded.
	put("level02.hx1", vkgen::vn1_hx1_file(robot_data()));
	load_custom_data("level02.rl1");
	custom_close();
	robot_state::now().expect_eq(before, "closing restores it too");
}

TEST_F(CustomData, TheSampleLevelTwoHasItsOwnRobots)
{
	put("level02.hx1", vkgen::vn1_hx1_file(vkgen::vn1_sample_hx1_tables()));
	// The level name ends in .rdl here and in .rl1 elsewhere, yet the .hx1 file is found both
	// times, since only the stem is used.
	load_custom_data("level02.rdl");
	EXPECT_EQ(Custom_data_error, "");
	EXPECT_EQ(Robot_info[0].score_value, 300);
	EXPECT_EQ(Robot_joints[0].angles.p, 0x1000);
	EXPECT_EQ(ObjBitmaps[0].index, bm("rbot061"));
}

// A case sets change, patch or neither. change edits the tables before they are written, for
// values the generator passes through. patch edits the finished bytes, for the signature, the
// version, a count that disagrees with its entries, or a file cut short.
struct bad_robot_data
{
	const char *what;
	std::function<void(vkgen::hxm_tables &)> change; // of robot_data()
	std::function<void(vkgen::bytes &)> patch;       // of its file, after
	const char *error;                               // part of Custom_data_error, "" for none
};

std::ostream &operator<<(std::ostream &o, const bad_robot_data &c)
{
	return o << c.what;
}

class CustomRobotData : public CustomData, public testing::WithParamInterface<bad_robot_data>
{
};

// Offsets in the file of robot_data(): signature, version, robot count.
constexpr std::size_t HX1_ROBOTS = 8;
// Skips the robot count, one robot number and one 480-byte robot record: 8 + 4 + 4 + 480 = 496.
// The joint count, one joint number and an 8-byte joint then put the models at 512. Both hold only
// while robot_data() has exactly one robot and one joint.
constexpr std::size_t HX1_JOINTS = HX1_ROBOTS + 4 + 4 + 480;
constexpr std::size_t HX1_MODELS = HX1_JOINTS + 4 + 4 + 8;

// Most numbers are the first one out of range: robot 30, joint 600, model 85, object bitmap 210.
// The sub-object at 4 is just past the model's 4 bytes of byte code, and 0xffff is reported as -1
// because it is read as signed. A wrong signature or version gives no message, as the file is then
// ignored.
const bad_robot_data bad_robot_files[] = {
    {"another signature", nullptr, [](auto &f)
     { f[3] = 'X'; },
     ""},
    {"version 2", nullptr, [](auto &f)
     { put_le32(f, 4, 2); },
     ""},
    {"too many robots", nullptr, [](auto &f)
     { put_le32(f, HX1_ROBOTS, 31); },
     "31 robots"},
    {"robot number past the robots", [](auto &t)
     { t.robots.push_back({30, {}}); },
     nullptr, "robot number 30"},
    {"negative robot number", [](auto &t)
     { t.robots.push_back({-1, {}}); },
     nullptr, "robot number -1"},
    {"robot with too many guns", [](auto &t)
     { t.robots.push_back({1, {}}); t.robots.back().second.n_guns = 9; },
     nullptr, "9 guns"},
    {"robot joints past the joints", [](auto &t)
     { t.robots.push_back({1, {}}); t.robots.back().second.anim_states[0][0] = {10, 1595}; },
     nullptr, "joints 1595 to 1605"},
    {"robot model past the models", [](auto &t)
     { t.robots.push_back({1, {}}); t.robots.back().second.model_num = 85; },
     nullptr, "has model 85"},
    {"too many joints", nullptr, [](auto &f)
     { put_le32(f, HX1_JOINTS, 601); },
     "601 joints"},
    {"joint number past the joints", [](auto &t)
     { t.joints.push_back({600, {}}); },
     nullptr, "joint number 600"},
    {"joint of no sub-object", [](auto &t)
     { t.joints.push_back({1, {10, 0, 0, 0}}); },
     nullptr, "sub-object 10"},
    {"too many models", nullptr, [](auto &f)
     { put_le32(f, HX1_MODELS, 86); },
     "86 polygon models"},
    {"model number past the models", [](auto &t)
     { t.models.push_back({85, vkgen::minimal_model(1, 0)}); },
     nullptr, "polygon model number 85"},
    {"model data past the end", nullptr, [](auto &f)
     { put_le32(f, HX1_MODELS + 8 + 4, 5000); },
     "run past the end"},
    {"sub-object outside the byte code", [](auto &t)
     { t.models[0].second.submodel_ptrs[0] = 4; },
     nullptr, "sub-object at 4"},
    {"bad byte code", [](auto &t)
     { t.models[0].second.data = {0xff, 0xff, 0, 0}; },
     nullptr, "bad byte code"},
    {"dying model past the models", [](auto &t)
     { t.models[0].second.dying_modelnum = 85; },
     nullptr, "names model 85"},
    {"too many object bitmaps", [](auto &t)
     { t.obj_bitmaps.assign(211, {0, 1}); },
     nullptr, "211 object bitmaps"},
    {"object bitmap number past the table", [](auto &t)
     { t.obj_bitmaps.push_back({210, 1}); },
     nullptr, "object bitmap number 210"},
    {"object bitmap of no bitmap", [](auto &t)
     { t.obj_bitmaps.push_back({1, 0xffff}); },
     nullptr, "is bitmap -1"},
    {"cut inside the object bitmaps", nullptr, [](auto &f)
     { f.resize(f.size() - 1); },
     "ends inside"},
};

TEST_P(CustomRobotData, RefusedWholeOrIgnored)
{
	const bad_robot_data &c = GetParam();
	const robot_state before = robot_state::now();
	auto t = robot_data();
	if (c.change)
		c.change(t);
	auto f = vkgen::vn1_hx1_file(t);
	if (c.patch)
		c.patch(f);
	put("level01.hx1", f);
	load_custom_data("level01.rl1");
	if (*c.error)
	{
		EXPECT_NE(Custom_data_error.find(c.error), std::string::npos) << Custom_data_error;
		EXPECT_NE(Custom_data_error.find("level01.hx1"), std::string::npos) << "names the file: " << Custom_data_error;
	}
	else
	{
		EXPECT_EQ(Custom_data_error, "");
	}
	// The added bad entries follow valid ones for robot 0, joint 3 and so on. An unchanged state
	// therefore shows that the whole file is checked before anything is written to the game's
	// tables, or that every write is undone.
	robot_state::now().expect_eq(before, "nothing of the file is applied");
}

INSTANTIATE_TEST_SUITE_P(Files, CustomRobotData, testing::ValuesIn(bad_robot_files));

} // namespace
#endif // VK_GAME == 1
