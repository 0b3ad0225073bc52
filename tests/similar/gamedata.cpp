// The game tables: each record reader against bytes placed by hand at the
// offsets of its layout, the sample tables loaded whole, and the limit
// messages of the main, extra and replacement files.
#include "bm.h"
#include "cntrlcen.h"
#include "errors.h"
#include "effects.h"
#include "gen-ham.h"
#include "gen-iff.h"
#include "gen-pig.h"
#include "gen-palette.h"
#include "gen-sounds.h"
#include "gametime.h"
#include "multi.h"
#include "palette.h"
#include "physfs-fixture.h"
#include "physfs-serial.h"
#include "piggy.h"
#include "playership.h"
#include "polyobj.h"
#include "powerup.h"
#include "robot.h"
#include "segment.h"
#include "vclip.h"
#include "wall.h"
#include "weapon.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace vks;

namespace {

// A record of size bytes, zero except for little-endian values at given
// offsets.
struct poke
{
	std::size_t at;
	uint32_t value;
	unsigned bytes;
};

vkgen::bytes record(std::size_t size, const std::vector<poke> &pokes)
{
	vkgen::bytes b(size, 0);
	for (const auto &p : pokes)
		for (unsigned i = 0; i < p.bytes; ++i)
			b.at(p.at + i) = static_cast<uint8_t>(p.value >> (8 * i));
	return b;
}

struct golden_case
{
	const char *what;
	std::size_t size;
	std::vector<poke> pokes;
	// Reads one record from the file and checks the poked fields.
	std::function<void(PHYSFS_File *)> read_and_check;
};

std::ostream &operator<<(std::ostream &os, const golden_case &c)
{
	return os << c.what;
}

class Golden : public vktest::physfs_test, public testing::WithParamInterface<golden_case>
{
};

TEST_P(Golden, ReadsEachFieldAtItsOffset)
{
	const golden_case &c = GetParam();
	auto bytes = record(c.size, c.pokes);
	bytes.push_back(0x5a); // the next record's first byte
	put("rec.bin", bytes);
	auto fp = PHYSFSX_openReadBuffered("rec.bin");
	ASSERT_TRUE(fp);
	c.read_and_check(fp);
	EXPECT_EQ(PHYSFS_tell(fp), static_cast<PHYSFS_sint64>(c.size)) << "the record is " << c.size << " bytes";
	// One byte short: the reader throws or ends the program.
	bytes.resize(c.size - 1);
	put("short.bin", bytes);
	EXPECT_DEATH(
	    {
		    error_init(vktest::error_to_stderr);
		    auto s = PHYSFSX_openReadBuffered("short.bin");
		    try
		    {
			    c.read_and_check(s);
		    }
		    catch (const PHYSFSX_short_read &)
		    {
			    std::abort();
		    }
	    },
	    "");
}

#define CHECK_FIELD(a, b) EXPECT_EQ(a, b) << #a
const std::vector<golden_case> golden_cases{
    {"clip", VCLIP_RECORD_SIZE, {{0, 0x20000, 4}, {4, 3, 4}, {8, 0x8000, 4}, {12, 1, 4}, {16, 0xfffe, 2}, {18, 11, 2}, {20, 12, 2}, {76, 29, 2}, {78, 0x7000, 4}}, [](PHYSFS_File *fp) {
	     vclip v;
	     vclip_read(fp, v);
	     CHECK_FIELD(v.play_time, 0x20000);
	     CHECK_FIELD(v.num_frames, 3u);
	     CHECK_FIELD(v.frame_time, 0x8000);
	     CHECK_FIELD(v.flags, 1);
	     CHECK_FIELD(v.sound_num, -2);
	     CHECK_FIELD(v.frames[0].index, 11);
	     CHECK_FIELD(v.frames[1].index, 12);
	     CHECK_FIELD(v.frames[29].index, 29);
	     CHECK_FIELD(v.light_value, 0x7000);
     }},
    {"effect", ECLIP_RECORD_SIZE, {{18, 4, 2}, {82, 0x100, 4}, {90, 5, 2}, {92, 0xffff, 2}, {94, 2, 4}, {102, 0x22, 4}, {114, 0x30000, 4}, {122, 12, 2}, {124, 0xcccc, 2}, {126, 3, 4}}, [](PHYSFS_File *fp) {
	     eclip e;
	     eclip_read(fp, e);
	     CHECK_FIELD(e.vc.frames[0].index, 4);
	     CHECK_FIELD(e.time_left, 0x100);
	     CHECK_FIELD(e.changing_wall_texture, 5);
	     CHECK_FIELD(e.changing_object_texture, -1);
	     CHECK_FIELD(e.flags, EF_ONE_SHOT);
	     CHECK_FIELD(e.dest_bm_num, 0x22);
	     CHECK_FIELD(e.dest_size, 0x30000);
	     CHECK_FIELD(e.segnum, 12);
	     CHECK_FIELD(e.sidenum, 3);
     }},
#if VK_GAME == 1
    {"door animation", WCLIP_RECORD_SIZE, {{0, 0x10000, 4}, {4, 2, 2}, {6, 40, 2}, {44, 41, 2}, {46, 7, 2}, {48, 8, 2}, {50, WCF_TMAP1, 2}, {52, 'd', 1}, {64, 0, 1}}, [](PHYSFS_File *fp) {
	     wclip w;
	     wclip_read(fp, w);
	     CHECK_FIELD(w.frames[19], 41);
#else
    {"door animation", WCLIP_RECORD_SIZE, {{0, 0x10000, 4}, {4, 2, 2}, {6, 40, 2}, {104, 41, 2}, {106, 7, 2}, {108, 8, 2}, {110, WCF_TMAP1, 2}, {112, 'd', 1}, {124, 0, 1}, {125, 0xcc, 1}}, [](PHYSFS_File *fp) {
	     wclip w;
	     wclip_read(fp, w);
	     CHECK_FIELD(w.frames[49], 41);
#endif // VK_GAME == 1
	     CHECK_FIELD(w.play_time, 0x10000);
	     CHECK_FIELD(w.num_frames, 2);
	     CHECK_FIELD(w.frames[0], 40);
	     CHECK_FIELD(w.open_sound, 7);
	     CHECK_FIELD(w.close_sound, 8);
	     CHECK_FIELD(w.flags, WCF_TMAP1);
	     CHECK_FIELD(w.filename[0], 'd');
     }},
#if VK_GAME == 1
    // model 0, n_guns 4, gun points 8, submodels 104, clips and sounds 112,
    // weapon 120, contains 122, score 126, lighting 130, field of view 146,
    // firing wait 166, turn time 186, ten unused 206, max speed 246,
    // circle distance 266, rapidfire 286, evade 291, cloak 296, attack 297,
    // boss 298, sounds 299, joints 302, always_0xabcd 482.
    {"robot", ROBOT_INFO_RECORD_SIZE, {{0, 5, 4}, {4, 2, 4}, {8, 0x10000, 4}, {104, 3, 1}, {112, 0xfffd, 2}, {120, 8, 2}, {125, 7, 1}, {126, 0x1234, 4}, {134, 0x50000, 4}, {146, 0x4000, 4}, {206, 0x77, 4}, {246, 0x55, 4}, {282, 0x99, 4}, {286, 4, 1}, {298, 1, 1}, {301, 190, 1}, {302, 3, 2}, {304, 40, 2}, {478, 1, 2}, {482, 0xabcd, 4}}, [](PHYSFS_File *fp) {
	     robot_info r;
	     robot_info_read(fp, r);
	     CHECK_FIELD(r.model_num, 5);
	     CHECK_FIELD(r.n_guns, 2);
	     CHECK_FIELD(r.gun_points[0].x, 0x10000);
	     CHECK_FIELD(r.gun_submodels[0], 3);
	     CHECK_FIELD(r.exp1_vclip_num, -3);
	     CHECK_FIELD(r.weapon_type, 8);
	     CHECK_FIELD(r.contains_type, 7);
	     CHECK_FIELD(r.score_value, 0x1234);
	     CHECK_FIELD(r.strength, 0x50000);
	     CHECK_FIELD(r.field_of_view[0], 0x4000);
	     CHECK_FIELD(r.max_speed[0], 0x55);
	     CHECK_FIELD(r.circle_distance[4], 0x99);
	     CHECK_FIELD(r.rapidfire_count[0], 4);
	     CHECK_FIELD(r.boss_flag, 1);
	     CHECK_FIELD(r.claw_sound, 190);
	     CHECK_FIELD(r.anim_states[0][0].n_joints, 3);
	     CHECK_FIELD(r.anim_states[0][0].offset, 40);
	     CHECK_FIELD(r.anim_states[8][4].n_joints, 1);
	     CHECK_FIELD(r.always_0xabcd, 0xabcd);
     }},
#else
    {"robot", ROBOT_INFO_RECORD_SIZE, {{0, 5, 4}, {4, 0x10000, 4}, {100, 3, 1}, {108, 0xfffd, 2}, {116, 8, 1}, {117, 9, 1}, {118, 2, 1}, {123, 1, 1}, {124, 0x1234, 2}, {132, 0x50000, 4}, {144, 0x4000, 4}, {260, 0x99, 4}, {264, 4, 1}, {279, 7, 1}, {280, 1, 1}, {288, 0x80, 1}, {292, 33, 1}, {294, 130, 1}, {296, 3, 2}, {298, 40, 2}, {472, 1, 2}, {476, 0xabcd, 4}}, [](PHYSFS_File *fp) {
	     robot_info r;
	     robot_info_read(fp, r);
	     CHECK_FIELD(r.model_num, 5);
	     CHECK_FIELD(r.gun_points[0].x, 0x10000);
	     CHECK_FIELD(r.gun_submodels[0], 3);
	     CHECK_FIELD(r.exp1_vclip_num, -3);
	     CHECK_FIELD(r.weapon_type, 8);
	     CHECK_FIELD(r.weapon_type2, 9);
	     CHECK_FIELD(r.n_guns, 2);
	     CHECK_FIELD(r.kamikaze, 1);
	     CHECK_FIELD(r.score_value, 0x1234);
	     CHECK_FIELD(r.strength, 0x50000);
	     CHECK_FIELD(r.field_of_view[0], 0x4000);
	     CHECK_FIELD(r.circle_distance[4], 0x99);
	     CHECK_FIELD(r.rapidfire_count[0], 4);
	     CHECK_FIELD(r.taunt_sound, 7);
	     CHECK_FIELD(r.boss_flag, 1);
	     CHECK_FIELD(r.flags, 0x80);
	     CHECK_FIELD(r.deathroll_sound, 33);
	     CHECK_FIELD(r.behavior, ai_behavior::AIB_BEHIND);
	     CHECK_FIELD(r.anim_states[0][0].n_joints, 3);
	     CHECK_FIELD(r.anim_states[0][0].offset, 40);
	     CHECK_FIELD(r.anim_states[8][4].n_joints, 1);
	     CHECK_FIELD(r.always_0xabcd, 0xabcd);
     }},
#endif // VK_GAME == 1
    {"joint", JOINTPOS_RECORD_SIZE, {{0, 4, 2}, {2, 0x4000, 2}, {4, 0xc000, 2}, {6, 1, 2}}, [](PHYSFS_File *fp) {
	     jointpos j;
	     jointpos_read(fp, j);
	     CHECK_FIELD(j.jointnum, 4);
	     CHECK_FIELD(j.angles.p, 0x4000);
	     CHECK_FIELD(j.angles.b, static_cast<fixang>(0xc000));
	     CHECK_FIELD(j.angles.h, 1);
     }},
#if VK_GAME == 2
    {"weapon of version 3", WEAPON_INFO_RECORD_SIZE, {{0, 2, 1}, {2, 7, 2}, {8, 0xfff0, 2}, {22, 100, 1}, {26, 19, 1}, {27, 0x20000, 4}, {35, 0x18000, 4}, {39, 55, 2}, {53, 0x11, 4}, {89, 0x22, 4}, {117, 0x33, 4}, {121, 66, 2}, {123, 67, 2}}, [](PHYSFS_File *fp) {
	     std::array<weapon_info, MAX_WEAPON_TYPES> wi{};
	     weapon_info_read_n(wi, 1, fp, 3, 0);
	     const weapon_info &w = wi[0];
	     CHECK_FIELD(w.render_type, 2);
	     CHECK_FIELD(w.model_num, 7);
	     CHECK_FIELD(w.flash_sound, -16);
	     CHECK_FIELD(w.speedvar, 100);
	     CHECK_FIELD(w.children, PLAYER_SMART_HOMING_ID);
	     CHECK_FIELD(w.energy_usage, 0x20000);
	     CHECK_FIELD(w.multi_damage_scale, 0x18000);
	     CHECK_FIELD(w.bitmap.index, 55);
	     CHECK_FIELD(w.strength[0], 0x11);
	     CHECK_FIELD(w.speed[4], 0x22);
	     CHECK_FIELD(w.damage_radius, 0x33);
	     CHECK_FIELD(w.picture.index, 66);
	     CHECK_FIELD(w.hires_picture.index, 67);
     }},
    {"weapon of version 2", WEAPON_INFO_V2_RECORD_SIZE, {{0, 2, 1}, {25, 3, 1}, {26, 0x20000, 4}, {34, 55, 2}, {48, 0x11, 4}, {112, 0x33, 4}, {116, 66, 2}}, [](PHYSFS_File *fp) {
	     std::array<weapon_info, MAX_WEAPON_TYPES> wi{};
	     weapon_info_read_n(wi, 1, fp, 2, 0);
	     const weapon_info &w = wi[0];
	     CHECK_FIELD(w.afterburner_size, 3);
	     CHECK_FIELD(w.energy_usage, 0x20000);
	     CHECK_FIELD(w.bitmap.index, 55);
	     CHECK_FIELD(w.strength[0], 0x11);
	     CHECK_FIELD(w.damage_radius, 0x33);
	     CHECK_FIELD(w.picture.index, 66);
	     CHECK_FIELD(w.hires_picture.index, 66);
	     CHECK_FIELD(w.children, weapon_id_type::unspecified);
	     CHECK_FIELD(w.multi_damage_scale, F1_0);
     }},
#else
    {"game-1 weapon", WEAPON_INFO_RECORD_SIZE, {{0, 2, 1}, {1, 7, 1}, {3, 1, 1}, {5, 0xfff0, 2}, {23, 0x20000, 4}, {31, 55, 2}, {113, 66, 2}}, [](PHYSFS_File *fp) {
	     std::array<weapon_info, MAX_WEAPON_TYPES> wi{};
	     weapon_info_read_n(wi, 1, fp, 1, 0);
	     const weapon_info &w = wi[0];
	     CHECK_FIELD(w.model_num, 7);
	     CHECK_FIELD(w.persistent, 1);
	     CHECK_FIELD(w.flash_sound, -16);
	     CHECK_FIELD(w.energy_usage, 0x20000);
	     CHECK_FIELD(w.bitmap.index, 55);
	     CHECK_FIELD(w.picture.index, 66);
     }},
#endif // VK_GAME == 2
    {"powerup", POWERUP_TYPE_INFO_RECORD_SIZE, {{0, 3, 4}, {4, 0xffffffff, 4}, {8, 0x30000, 4}, {12, 0x8000, 4}}, [](PHYSFS_File *fp) {
	     powerup_type_info p;
	     powerup_type_info_read(fp, p);
	     CHECK_FIELD(p.vclip_num, 3);
	     CHECK_FIELD(p.hit_sound, -1);
	     CHECK_FIELD(p.size, 0x30000);
	     CHECK_FIELD(p.light, 0x8000);
     }},
    {"model header", POLYMODEL_RECORD_SIZE, {{0, 2, 4}, {4, 300, 4}, {8, 0xcccccccc, 4}, {16, 100, 4}, {52, 0x10000, 4}, {452, 0xff, 1}, {453, 0, 1}, {702, 0xffff0000, 4}, {726, 0x50000, 4}, {730, 3, 1}, {731, 0x1234, 2}, {733, 9, 1}}, [](PHYSFS_File *fp) {
	     polymodel m{};
	     polymodel_read(&m, fp);
	     CHECK_FIELD(m.n_models, 2u);
	     CHECK_FIELD(m.model_data_size, 300);
	     CHECK_FIELD(m.submodel_ptrs[1], 100);
	     CHECK_FIELD(m.submodel_offsets[0].x, 0x10000);
	     CHECK_FIELD(m.submodel_parents[0], 0xff);
	     CHECK_FIELD(m.mins.x, -0x10000);
	     CHECK_FIELD(m.rad, 0x50000);
	     CHECK_FIELD(m.n_textures, 3);
	     CHECK_FIELD(m.first_texture, 0x1234);
	     CHECK_FIELD(m.simpler_model, 9);
     }},
    {"player ship", PLAYER_SHIP_RECORD_SIZE, {{0, 1, 4}, {4, 2, 4}, {8, 0x40000, 4}, {32, 0x8000, 4}, {36, 0x20000, 4}, {128, 0x30000, 4}}, [](PHYSFS_File *fp) {
	     player_ship s;
	     player_ship_read(&s, fp);
	     CHECK_FIELD(s.model_num, 1);
	     CHECK_FIELD(s.expl_vclip_num, 2);
	     CHECK_FIELD(s.mass, 0x40000);
	     CHECK_FIELD(s.max_rotthrust, 0x8000);
	     CHECK_FIELD(s.gun_points[0].x, 0x20000);
	     CHECK_FIELD(s.gun_points[7].z, 0x30000);
     }},
    {"reactor", REACTOR_RECORD_SIZE, {{0, 3, 4}, {4, 2, 4}, {8, 0x10000, 4}, {104, 0x20000, 4}, {196, 0x30000, 4}}, [](PHYSFS_File *fp) {
	     std::array<reactor, 1> r{};
	     reactor_read_n(fp, unchecked_partial_range(r, 1u));
	     CHECK_FIELD(r[0].model_num, 3);
	     CHECK_FIELD(r[0].n_guns, 2);
	     CHECK_FIELD(r[0].gun_points[0].x, 0x10000);
	     CHECK_FIELD(r[0].gun_dirs[0].x, 0x20000);
	     CHECK_FIELD(r[0].gun_dirs[7].z, 0x30000);
     }},
};

INSTANTIATE_TEST_SUITE_P(Records, Golden, testing::ValuesIn(golden_cases));

#if VK_GAME == 2
class Gamedata : public vktest::physfs_test
{
      protected:
	void SetUp() override
	{
		physfs_test::SetUp();
		put("vornask2.ham", vkgen::sample_ham_file());
		put("vornask2.s11", vkgen::sound_file(vkgen::sample_sounds()));
		put("vornask2.s22", vkgen::sound_file(vkgen::sample_sounds()));
		put("groupa.pig", vkgen::sample_pig_file());
	}
	void TearDown() override
	{
		gamedata_close();
		physfs_test::TearDown();
	}
};

TEST_F(Gamedata, TheSampleTablesLoadWhole)
{
	gamedata_init();
	piggy_init_pigfile("groupa.pig");
	const auto t = vkgen::sample_ham_tables();
	EXPECT_EQ(NumTextures, t.textures.size());
	EXPECT_EQ(Textures[0].index, piggy_find_bitmap("rock01").index);
	EXPECT_EQ(Textures[4].index, piggy_find_bitmap("door01#0").index);
	EXPECT_EQ(TmapInfo[5].eclip_num, 0);
	// The teams' goals, as flag and hoard levels find them.
	EXPECT_EQ(find_goal_texture(8), 14);
	EXPECT_EQ(find_goal_texture(16), 15);
	EXPECT_EQ(Num_sound_numbers, t.sounds.size());
	EXPECT_EQ(Num_vclips, t.vclips.size());
	EXPECT_EQ(Vclip[0].frames[3].index, piggy_find_bitmap("expl01#3").index);
	EXPECT_EQ(Num_effects, 1u);
	EXPECT_EQ(Effects[0].changing_wall_texture, 5);
	EXPECT_EQ(Num_wall_anims, t.wclips.size());
	EXPECT_STREQ(WallAnims[0].filename.data(), "door01.tif");
	EXPECT_EQ(N_robot_types, t.robots.size());
	EXPECT_EQ(Robot_info[1].model_num, 2);
	EXPECT_EQ(N_robot_joints, 1u);
	EXPECT_EQ(N_weapon_types, 41u);
	EXPECT_EQ(N_powerup_types, 48u);
	EXPECT_EQ(N_polygon_models, t.models.size());
	ASSERT_NE(Polygon_models[4].model_data, nullptr);
	EXPECT_EQ(Polygon_models[4].model_data_size, static_cast<int32_t>(t.models[4].data.size()));
	EXPECT_EQ(Num_gauges, t.gauges.size());
	EXPECT_EQ(Gauges_hires[0].index, piggy_find_bitmap("hud00b").index);
	EXPECT_EQ(N_ObjBitmaps, 3u);
	EXPECT_EQ(ObjBitmapPtrs[2], 2);
	EXPECT_EQ(only_player_ship.gun_points[1].x, -0x20000);
	EXPECT_EQ(Num_cockpits, 6u);
	EXPECT_EQ(cockpit_bitmap[4].index, piggy_find_bitmap("rearvieb").index);
	EXPECT_EQ(Num_reactors, 1u);
	EXPECT_EQ(Reactors[0].model_num, 3);
	EXPECT_EQ(Marker_model_num, 4);
	EXPECT_EQ(exit_modelnum, static_cast<int>(t.models.size())) << "version 3: the exit models come after the others";
	EXPECT_EQ(destroyed_exit_modelnum, static_cast<int>(t.models.size()));
	// Every bitmap of the archive pages in.
	for (unsigned i = 1; i < Num_bitmap_files; ++i)
	{
		piggy_bitmap_page_in({static_cast<uint16_t>(i)});
		EXPECT_FALSE(GameBitmaps[i].bm_flags & BM_FLAG_PAGED_OUT) << AllBitmaps[i].name.data();
	}
}

TEST_F(Gamedata, TheAverageColourOfAnArchiveBitmapIsThatOfItsPixels)
{
	gr_read_palette_bytes(vkgen::sample_palette_file(), true);
	gamedata_init();
	piggy_init_pigfile("groupa.pig");
	// A red and grey bitmap, asked for before and after it is paged out
	// and in again.
	const bitmap_index b = piggy_find_bitmap("rbot001");
	ASSERT_NE(b.index, 0);
	for (int pass = 0; pass < 2; ++pass)
	{
		const std::array<fix, 3> rgb = piggy_avg_color_rgb(b);
		std::array<fix, 3> expected{};
		compute_average_rgb(&GameBitmaps[b.index], expected);
		EXPECT_EQ(rgb, expected) << "pass " << pass;
		EXPECT_GT(rgb[0], rgb[2]) << "pass " << pass;
		piggy_close();
		piggy_init_pigfile("groupa.pig");
	}
}

TEST_F(Gamedata, LevelDataPagesInThePowerupClipsWeaponsAndGauges)
{
	gamedata_init();
	piggy_init_pigfile("groupa.pig");
	const auto paged_out = [](bitmap_index b)
	{ return (GameBitmaps[b.index].bm_flags & BM_FLAG_PAGED_OUT) != 0; };
	const auto gauge = Gauges[0];
	ASSERT_NE(gauge.index, 0);
	ASSERT_TRUE(paged_out(gauge));
	// No mine: what is paged in here does not depend on a level, and a
	// mine left by another test names textures these tables lack.
	Segments.set_count(0);
	Walls.set_count(0);
	piggy_load_level_data();
	EXPECT_EQ(Game_world_time_paused.time_paused, 0u);
	EXPECT_FALSE(paged_out(gauge));
	unsigned clips = 0;
	for (unsigned p = 0; p < N_powerup_types; ++p)
	{
		const int v = Powerup_info[p].vclip_num;
		if (v < 0 || static_cast<unsigned>(v) >= Num_vclips)
			continue;
		++clips;
		for (unsigned f = 0; f < Vclip[v].num_frames; ++f)
			EXPECT_FALSE(paged_out(Vclip[v].frames[f])) << "powerup " << p << " frame " << f;
	}
	EXPECT_NE(clips, 0u) << "the sample powerups have clips";
	for (unsigned w = 0; w < N_weapon_types; ++w)
	{
		if (Weapon_info[w].picture.index)
		{
			EXPECT_FALSE(paged_out(Weapon_info[w].picture)) << "weapon " << w;
		}
	}
}

struct limit_case
{
	const char *what;
	vkgen::hamx_tables tables;
	const char *message;
};

std::ostream &operator<<(std::ostream &os, const limit_case &c)
{
	return os << c.what;
}

class GamedataExtraLimit : public Gamedata, public testing::WithParamInterface<limit_case>
{
};

TEST_P(GamedataExtraLimit, StopsWithTheMaximum)
{
	gamedata_init();
	put("x.ham", vkgen::hamx_file(GetParam().tables, true));
	EXPECT_DEATH(
	    {
		    error_init(vktest::error_to_stderr);
		    bm_read_extra_robots("x.ham", true);
	    },
	    GetParam().message);
}

d_fname level(const char *name)
{
	d_fname f{};
	f.copy_if(name);
	return f;
}

vkgen::hamx_tables counts(int32_t robots, int32_t joints, int32_t models, int32_t objbitmaps, int32_t ptrs)
{
	vkgen::hamx_tables t;
	t.robot_count = robots;
	t.joint_count = joints;
	t.model_count = models;
	t.obj_bitmap_count = objbitmaps;
	t.obj_bitmap_ptr_count = ptrs;
	return t;
}

INSTANTIATE_TEST_SUITE_P(Messages, GamedataExtraLimit,
                         testing::ValuesIn(std::vector<limit_case>{
                             {"19 robots", counts(19, 0, 0, 0, 0), "Too many robots \\(19\\) in <x.ham>.  Max is 19\\."},
                             {"455 joints", counts(0, 455, 0, 0, 0), "Too many robot joints \\(455\\) in <x.ham>.  Max is 455\\."},
                             {"34 models", counts(0, 0, 34, 0, 0), "Too many polygon models \\(34\\) in <x.ham>.  Max is 34\\."},
                             {"188 object bitmaps", counts(0, 0, 0, 188, 0), "Too many object bitmaps \\(188\\) in <x.ham>.  Max is 188u\\."},
                             {"108 object bitmap pointers", counts(0, 0, 0, 0, 108), "Too many object bitmap pointers \\(108\\) in <x.ham>.  Max is 108u\\."},
                             {"a negative count", counts(-1, 0, 0, 0, 0), "Bad number of robots \\(-1\\) in <x.ham>"},
                         }));

TEST_F(Gamedata, ExtraTablesOfEighteenRobotsLoad)
{
	gamedata_init();
	vkgen::hamx_tables t;
	t.robots.resize(18);
	t.robots[17].model_num = 3;
	t.joints.resize(2);
	t.models.push_back(vkgen::minimal_model(1, 0));
	t.obj_bitmaps = {1};
	t.obj_bitmap_ptrs = {0};
	put("x.ham", vkgen::hamx_file(t, true));
	bm_read_extra_robots("x.ham", true);
	EXPECT_EQ(N_robot_types, 66u + 18);
	EXPECT_EQ(Robot_info[83].model_num, 3);
	EXPECT_EQ(N_robot_joints, 1145u + 2);
	EXPECT_EQ(N_polygon_models, 167u);
	EXPECT_EQ(N_weapon_types, 62u);
	// A file of another kind is skipped.
	put("y.ham", vkgen::hamx_file({}, false));
	bm_read_extra_robots("y.ham", true);
	EXPECT_EQ(N_robot_types, 66u + 18);
}

TEST_F(Gamedata, RobotReplacementIndicesAreCheckedAgainstTheTables)
{
	gamedata_init();
	vkgen::hxm_tables h;
	vkgen::ham_robot r;
	r.model_num = 4;
	h.robots = {{1, r}};
	put("level1.hxm", vkgen::hxm_file(h));
	EXPECT_EQ(load_robot_replacements(level("level1.rl2")), 1);
	EXPECT_EQ(Robot_info[1].model_num, 4);
	const int32_t types = static_cast<int32_t>(vkgen::sample_ham_tables().robots.size());
	h.robots = {{types, r}};
	put("level2.hxm", vkgen::hxm_file(h));
	EXPECT_DEATH(
	    {
		    error_init(vktest::error_to_stderr);
		    load_robot_replacements(level("level2.rl2"));
	    },
	    "Robots number \\(" + std::to_string(types) + "\\) out of range in \\(level2.HXM\\).  Range = \\[0.." + std::to_string(types - 1) + "\\].");
	h.robots.clear();
	h.version = 0;
	put("level3.hxm", vkgen::hxm_file(h));
	EXPECT_DEATH(
	    {
		    error_init(vktest::error_to_stderr);
		    load_robot_replacements(level("level3.rl2"));
	    },
	    "HXM! version too old \\(0\\)");
}

TEST_F(Gamedata, ACountAboveATableStopsNamingTheFile)
{
	vkgen::writer w;
	w.text("HAM!").le32(3).le32(1201);
	put("vornask2.ham", w.data);
	EXPECT_DEATH(
	    {
		    error_init(vktest::error_to_stderr);
		    gamedata_init();
	    },
	    "Bad number of textures \\(1201\\) in <vornask2.ham>: the table holds 1200");
	put("vornask2.ham", vkgen::ham_file(vkgen::sample_ham_tables(), {"MAH!", 3, {}}));
	EXPECT_DEATH(
	    {
		    error_init(vktest::error_to_stderr);
		    gamedata_init();
	    },
	    "Cannot open ham file vornask2.ham or vn2demo.ham");
}

// A game-table file that ends inside its tables stops the program naming
// the file and where it ends, wherever the cut falls.
class GamedataCut : public Gamedata, public testing::WithParamInterface<std::size_t>
{
};

TEST_P(GamedataCut, NamesTheFileAndWhereItEnds)
{
	auto ham = vkgen::sample_ham_file();
	// Behind the signature and the version.
	const std::size_t tables_end = 8 + vkgen::ham_tables_data(vkgen::sample_ham_tables()).size();
	const std::size_t cut = std::min(GetParam(), tables_end - 1);
	ham.resize(cut);
	put("vornask2.ham", ham);
	EXPECT_DEATH(
	    {
		    error_init(vktest::error_to_stderr);
		    gamedata_init();
	    },
	    "<vornask2.ham> ends at byte " + std::to_string(cut) + ", inside its tables")
	    << "cut at " << cut << " of " << tables_end;
}

INSTANTIATE_TEST_SUITE_P(Messages, GamedataCut, testing::Values(15, 1000, 20000, SIZE_MAX));

TEST_F(Gamedata, ExitBitmapsMustBe64By64)
{
	gamedata_init();
	piggy_init_pigfile("groupa.pig");
	vkgen::iff_image img;
	img.header.w = 64;
	img.header.h = 32;
	img.pixels.assign(64 * 32, 3);
	img.palette = vkgen::sample_palette();
	put("steel1.bbm", vkgen::iff_picture_file(img, false));
	EXPECT_DEATH(
	    {
		    error_init(vktest::error_to_stderr);
		    load_exit_models();
	    },
	    "Bitmap <steel1.bbm> is not 64x64");
}

TEST(GamedataColours, GreyAndTransparentPixelsAddNothing)
{
	gr_read_palette_bytes(vkgen::sample_palette_file(), true);
	const auto pal = vkgen::sample_palette();
	const uint8_t grey = vkgen::palette_nearest(pal, 32, 32, 32);
	const uint8_t red = vkgen::palette_nearest(pal, 63, 0, 0);
	std::vector<uint8_t> pixels{grey, 255, grey, 255};
	grs_bitmap bm{};
	gr_init_bitmap(bm, bm_mode::linear, 0, 0, 2, 2, 2, pixels.data());
	std::array<fix, 3> rgb{1, 1, 1};
	compute_average_rgb(&bm, rgb);
	EXPECT_EQ(rgb, (std::array<fix, 3>{0, 0, 0}));
	pixels[3] = red;
	compute_average_rgb(&bm, rgb);
	EXPECT_EQ(rgb, (std::array<fix, 3>{63, 0, 0}));
	// The same through an RLE block.
	const auto block = vkgen::rle_encode(pixels, 2, 2, false);
	grs_bitmap rle{};
	gr_init_bitmap(rle, bm_mode::linear, 0, 0, 2, 2, 2, block.data());
	rle.bm_flags = BM_FLAG_RLE;
	compute_average_rgb(&rle, rgb);
	EXPECT_EQ(rgb, (std::array<fix, 3>{63, 0, 0}));
}
#endif // VK_GAME == 2

} // namespace
