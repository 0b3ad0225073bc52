// Game 1's tables and sounds from its bitmap archive: the table block of
// the registered archive gives the same tables as the text table; the
// archive's sounds load plain or decompressed, and Macintosh data loads
// its sound files; bad counts and bad compressed sounds stop the program
// with their message.
#include "vkconfig.h"

#if VK_GAME == 1
#include "args.h"
#include "bm.h"
#include "bmread.h"
#include "cntrlcen.h"
#include "effects.h"
#include "errors.h"
#include "gen-text.h"
#include "gen-vn1.h"
#include "physfs-fixture.h"
#include "physfsx.h"
#include "piggy.h"
#include "piggysnd.h"
#include "playership.h"
#include "polyobj.h"
#include "powerup.h"
#include "robot.h"
#include "snddecom.h"
#include "vclip.h"
#include "wall.h"
#include "weapon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vks;

namespace {

TEST(SoundDecompress, DecodesTheLowCodeFirst)
{
	// 0x07: code 7 adds 7/8 + 7 + 7/2 + 7/4 = 0 + 7 + 3 + 1 = 11 (high byte
	// 0, so 0x80) and moves the step to 16; code 0 adds 16/8 = 2.
	std::vector<uint8_t> out(2);
	sound_decompress(std::vector<uint8_t>{0x07}, out);
	EXPECT_EQ(out, (std::vector<uint8_t>{0x80, 0x80}));
}

TEST(SoundDecompress, ClampsAtBothEnds)
{
	// Code 7 again and again: 11, 41 (step 16: 2 + 16 + 8 + 4), 104 (step
	// 34), 240 (step 73), 533 (step 157: high byte 2) and so on up to
	// 32767; then code 15 down to -32768.
	std::vector<uint8_t> in(6, 0x77);
	in.insert(in.end(), 4, 0xff);
	std::vector<uint8_t> out(2 * in.size());
	sound_decompress(in, out);
	const std::vector<uint8_t> expected = {0x80, 0x80, 0x80, 0x80, 0x82, 0x84, 0x89, 0x95, 0xad, 0xe1, 0xff, 0xff, 0x10, 0, 0, 0, 0, 0, 0, 0};
	EXPECT_EQ(out, expected);
}

TEST(SoundDecompress, WritesNoMoreThanTheRoomGiven)
{
	std::vector<uint8_t> out(3, 0x55);
	sound_decompress(std::vector<uint8_t>(4, 0x77), std::span(out.data(), 1));
	EXPECT_EQ(out, (std::vector<uint8_t>{0x80, 0x55, 0x55}));
}

// The game-1 archive in either form with the sample's data.
class Vn1Data : public vktest::physfs_test
{
      protected:
	void SetUp() override
	{
		physfs_test::SetUp();
		GameArg.EdiNoBm = false;
		MacHog = 0;
	}
	void TearDown() override
	{
		gamedata_close();
		GameArg.EdiNoBm = false;
		MacHog = 0;
		physfs_test::TearDown();
	}
	void put_form(vkgen::vn1_form form)
	{
		for (const auto &e : vkgen::vn1_sample_data_files(form))
			put(e.name, e.data);
	}
};

// What the loaded tables hold, field by field.
std::vector<long> snapshot()
{
	std::vector<long> v = {NumTextures, Num_effects, Num_wall_anims, N_robot_types, N_weapon_types, N_powerup_types, N_polygon_models, Num_cockpits, Num_total_object_types, First_multi_bitmap_num, exit_modelnum, destroyed_exit_modelnum, Reactors[0].n_guns, Reactors[0].gun_points[0].z};
	for (unsigned i = 0; i < NumTextures; ++i)
		v.insert(v.end(), {Textures[i].index, TmapInfo[i].eclip_num, TmapInfo[i].lighting});
	for (unsigned i = 0; i < 3; ++i)
		v.insert(v.end(), {static_cast<long>(Vclip[i].num_frames), Vclip[i].play_time, Vclip[i].frames[0].index, Vclip[i].sound_num});
	v.insert(v.end(), {Effects[0].changing_wall_texture, static_cast<long>(Effects[0].vc.num_frames), Effects[0].vc.frames[1].index, Effects[0].vc.play_time});
	v.insert(v.end(), {WallAnims[0].num_frames, WallAnims[0].frames[2], WallAnims[0].open_sound});
	for (unsigned i = 0; i < 5; ++i)
		v.insert(v.end(), {Sounds[i], AltSounds[i]});
	const robot_info &r = Robot_info[0];
	v.insert(v.end(), {r.model_num, r.n_guns, r.gun_submodels[1], r.score_value, r.strength, r.exp1_vclip_num, r.field_of_view[0], r.max_speed[0]});
	v.insert(v.end(), {Weapon_info[0].render_type, Weapon_info[0].weapon_vclip, Weapon_info[0].strength[0], Weapon_info[0].speed[0]});
	v.insert(v.end(), {Powerup_info[0].vclip_num, Powerup_info[0].hit_sound, Powerup_info[0].size});
	for (unsigned i = 0; i < N_polygon_models; ++i)
		v.insert(v.end(), {Polygon_models[i].n_models, Polygon_models[i].model_data_size, Polygon_models[i].n_textures, Polygon_models[i].first_texture, Dead_modelnums[i], Dying_modelnums[i]});
	for (unsigned i = 0; i < 10; ++i)
		v.insert(v.end(), {ObjBitmaps[i].index, ObjBitmapPtrs[i]});
	v.insert(v.end(), {Gauges[0].index, Gauges[1].index, cockpit_bitmap[0].index});
	v.insert(v.end(), {only_player_ship.model_num, only_player_ship.expl_vclip_num, only_player_ship.gun_points[0].x, only_player_ship.gun_points[1].z});
	for (unsigned i = 0; i < Num_total_object_types; ++i)
		v.insert(v.end(), {ObjType[i], ObjId[i], ObjStrength[i]});
	return v;
}

TEST_F(Vn1Data, TheTableBlockGivesWhatTheTextTableGives)
{
	put_form(vkgen::vn1_form::table_block);
	gamedata_init();
	const auto block = snapshot();
	EXPECT_EQ(NumTextures, 12u);
	EXPECT_EQ(Textures[4].index, piggy_find_bitmap("monitor#0").index);
	EXPECT_EQ(Num_gauges, 80u) << "a PC archive holds 80 gauges";
	gamedata_close();
	// The same sample's full-format text table beside the same archive.
	put("BITMAPS.TBL", vkgen::text_file(vkgen::vn1_sample_tbl_lines(false), false));
	for (const auto &m : vkgen::vn1_sample_model_files())
		put(m.name, m.data);
	gamedata_init();
	const auto text = snapshot();
	ASSERT_EQ(block.size(), text.size());
	for (std::size_t i = 0; i < block.size(); ++i)
		EXPECT_EQ(block[i], text[i]) << "field " << i << " of the snapshot";
}

TEST_F(Vn1Data, NobmReadsTheTableBlockBesideATextTable)
{
	put_form(vkgen::vn1_form::table_block);
	put("BITMAPS.TBL", vkgen::text_file({"$TEXTURES rock01.bbm"}, false));
	GameArg.EdiNoBm = true;
	gamedata_init();
	EXPECT_EQ(NumTextures, 12u);
}

TEST_F(Vn1Data, PlainAndCompressedSoundsLoad)
{
	for (const auto form : {vkgen::vn1_form::table_block, vkgen::vn1_form::text_table})
	{
		put_form(form);
		gamedata_init();
		const auto sounds = vkgen::sample_sounds();
		for (const auto &s : sounds)
		{
			const int k = piggy_find_sound(s.name.c_str());
			ASSERT_NE(k, 255) << s.name;
			const digi_sound &d = GameSounds[static_cast<unsigned>(k)];
			ASSERT_EQ(d.length, static_cast<int>(s.samples.size())) << s.name;
			ASSERT_NE(d.data, nullptr) << s.name;
			if (form == vkgen::vn1_form::table_block)
				EXPECT_EQ(std::vector<uint8_t>(d.data, d.data + d.length), s.samples) << s.name;
			else
			{
				// The decoded tone follows the original within the coder's
				// error, on average.
				long err = 0;
				for (std::size_t i = 0; i < s.samples.size(); ++i)
					err += std::abs(static_cast<int>(d.data[i]) - static_cast<int>(s.samples[i]));
				EXPECT_LT(err / static_cast<long>(s.samples.size()), 12) << s.name;
			}
		}
		gamedata_close();
	}
}

TEST_F(Vn1Data, MacintoshDataLoadsItsSoundFilesUpToTheFirstMissing)
{
	put_form(vkgen::vn1_form::text_table);
	vkgen::bytes map(250, 255);
	put("Sounds/sounds.array", map);
	for (int j = 0; j < 3; ++j)
		put("Sounds/SND000" + std::to_string(j) + ".raw", vkgen::bytes(100 + j, 0x80));
	put("Sounds/SND0004.raw", vkgen::bytes(10, 0x80));
	MacHog = 1;
	gamedata_init();
	EXPECT_EQ(Sounds[0], 255) << "the map comes from sounds.array";
	const int s2 = piggy_find_sound("SND0002");
	ASSERT_NE(s2, 255);
	EXPECT_EQ(GameSounds[static_cast<unsigned>(s2)].length, 102);
	EXPECT_EQ(piggy_find_sound("SND0004"), 255) << "loading stops at the first missing file";
}

// Faults of the archive's data: each stops with its message.
struct vn1_fault
{
	const char *what;
	vkgen::vn1_form form;
	std::size_t at; // where to patch a 32-bit value, from the end of the file when negative as below
	uint32_t value;
	const char *message;
};

std::ostream &operator<<(std::ostream &os, const vn1_fault &c)
{
	return os << c.what;
}

class Vn1Faults : public Vn1Data, public testing::WithParamInterface<vn1_fault>
{
};

// Offsets in the generated archives: the table block starts at 4; the
// shareware archive's directory at 0 (two counts, the 17-byte bitmap
// headers, then the 20-byte sound headers).
constexpr std::size_t block = 4;
const std::size_t n_bitmaps = vkgen::vn1_sample_bitmaps().size();
const std::size_t sound0 = 8 + 17 * n_bitmaps;

TEST_P(Vn1Faults, StopWithTheMessage)
{
	const vn1_fault &c = GetParam();
	put_form(c.form);
	auto pig = vkgen::vn1_sample_data_files(c.form).front().data;
	for (unsigned k = 0; k < 4; ++k)
		pig.at(c.at + k) = static_cast<uint8_t>(c.value >> (8 * k));
	put("vornask.pig", pig);
	EXPECT_DEATH(
	    {
		    error_init(vktest::error_to_stderr);
		    gamedata_init();
	    },
	    c.message);
}

// The table block: NumTextures, 800 textures, 800 texture records of 26
// bytes, the two sound maps of 250, then the clip count.
constexpr std::size_t clips_count = block + 4 + 2 * 800 + 26 * 800 + 500;

const std::vector<vn1_fault> vn1_faults = {
    {"more textures than the table holds", vkgen::vn1_form::table_block, block, 801, "Bad number of textures \\(801\\) in the tables of <vornask.pig>: the table holds 800"},
    {"a negative clip count", vkgen::vn1_form::table_block, clips_count, 0xffffffff, "Bad number of clips \\(-1\\) in the tables of <vornask.pig>"},
    {"a texture's effect past the effects", vkgen::vn1_form::table_block, block + 4 + 2 * 800 + 22, 60, "Effect number of a texture 60 out of range"},
    {"a compressed sound that claims more than its length", vkgen::vn1_form::text_table, sound0 + 12, 2000, "Sound laser in <vornask.pig>: its 2000 compressed bytes claim more than its 2000 samples"},
    {"a compressed sound that ends before its length", vkgen::vn1_form::text_table, sound0 + 12, 999, "Sound laser in <vornask.pig>: its 999 compressed bytes end before its 2000 samples"},
    {"a sound past the end of the archive", vkgen::vn1_form::text_table, sound0 + 16, 0x7fffff00, "Sound laser lies outside <vornask.pig>"},
};

INSTANTIATE_TEST_SUITE_P(Messages, Vn1Faults, testing::ValuesIn(vn1_faults));

// A table block cut inside a record: the record reader's short read ends
// the program through the error path, naming the file and the reader.
struct vn1_cut
{
	const char *what;
	std::size_t at; // the cut, in the table block's archive
	const char *message;
};

std::ostream &operator<<(std::ostream &os, const vn1_cut &c)
{
	return os << c.what;
}

class Vn1Cut : public Vn1Data, public testing::WithParamInterface<vn1_cut>
{
};

TEST_P(Vn1Cut, EndsNamingTheFileAndTheReader)
{
	const vn1_cut &c = GetParam();
	auto pig = vkgen::vn1_sample_data_files(vkgen::vn1_form::table_block).front().data;
	ASSERT_LT(c.at, pig.size());
	pig.resize(c.at);
	put("cut.pig", pig);
	EXPECT_DEATH(
	    {
		    error_init(vktest::error_to_stderr);
		    MacPig = 0; // a PC archive: 80 gauges
		    const RAIIPHYSFS_File fp = PHYSFSX_openReadBuffered("cut.pig");
		    PHYSFS_seek(fp, 4);
		    properties_read_cmp(fp);
	    },
	    c.message);
}

// From the clip count on: clips, effects, door animations, robots and
// joints, each a count and a whole table.
constexpr std::size_t robots_at = clips_count + 4 + VCLIP_MAXNUM * VCLIP_RECORD_SIZE + 4 + MAX_EFFECTS * ECLIP_RECORD_SIZE + 4 + VN1_MAX_WALL_ANIMS * WCLIP_RECORD_SIZE + 4;
constexpr std::size_t joints_at = robots_at + MAX_ROBOT_TYPES * ROBOT_INFO_RECORD_SIZE + 4;
// The ship is followed by the cockpits, the sound maps, the object types,
// the first multiplayer bitmap, the reactor and the exit models.
constexpr std::size_t after_ship = 4 + 2 * VN1_MAX_COCKPITS + 2 * VN1_MAX_SOUNDS + 4 + 6 * MAX_OBJTYPE + 4 + 4 + 2 * 12 * VN1_MAX_REACTOR_GUNS + 8;
std::size_t ship_at()
{
	const auto pig = vkgen::vn1_sample_data_files(vkgen::vn1_form::table_block).front().data;
	const std::size_t directory = static_cast<std::size_t>(pig.at(0) | pig.at(1) << 8 | pig.at(2) << 16 | pig.at(3) << 24);
	return directory - after_ship - PLAYER_SHIP_RECORD_SIZE;
}

INSTANTIATE_TEST_SUITE_P(Messages, Vn1Cut,
                         testing::ValuesIn(std::vector<vn1_cut>{
                             {"inside a robot", robots_at + 5 * ROBOT_INFO_RECORD_SIZE + 100, "The tables of <vornask.pig> end early: short read in PHYSFS file <cut.pig> by robot_info_read"},
                             {"inside a joint", joints_at + 17 * JOINTPOS_RECORD_SIZE + 3, "The tables of <vornask.pig> end early: short read in PHYSFS file <cut.pig> by jointpos_read"},
                             {"inside the ship", ship_at() + 40, "The tables of <vornask.pig> end early: short read in PHYSFS file <cut.pig> by player_ship_read"},
                         }));

} // namespace
#endif // VK_GAME == 1
