// The game-1 text bitmap table: each keyword and definition on a small
// table over the generated game-1 archive (plain and encoded, with
// continued lines and comments), and the faults of the table and their
// messages, each naming its line.
#include "vkconfig.h"

#if VK_GAME == 1
#include "bm.h"
#include "bmread.h"
#include "cntrlcen.h"
#include "effects.h"
#include "errors.h"
#include "gen-pof.h"
#include "gen-text.h"
#include "gen-vn1.h"
#include "physfs-fixture.h"
#include "piggy.h"
#include "piggysnd.h"
#include "playership.h"
#include "polyobj.h"
#include "powerup.h"
#include "robot.h"
#include "vclip.h"
#include "wall.h"
#include "weapon.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace vks;

namespace {

// Writes small bitmap tables, lets properties_init and gamedata_read_tbl read them, and compares
// the global tables they fill with values worked out by hand. A good table goes through put_table,
// read and the row's own check; a faulty one is read in a child process that must die with the
// expected message. Bitmap numbers are looked up here by name, without the extension, so the
// checks do not depend on the archive's order, but they can only run once the archive is open.
unsigned bm(const char *name)
{
	return piggy_find_bitmap(name).index;
}

// The generated game-1 archive (no table block), its model files and a
// text table.
class BitmapTable : public vktest::physfs_test
{
      protected:
	void SetUp() override
	{
		physfs_test::SetUp();
		vkgen::vn1_pig p;
		p.bitmaps = vkgen::vn1_sample_bitmaps();
		p.sounds = vkgen::sample_sounds();
		put("vornask.pig", vkgen::vn1_pig_file(p));
		// The models are separate files beside the archive because the table refers to them by
		// file name. robot2.pof is added for the row that gives a robot a simpler model.
		for (const auto &m : vkgen::vn1_sample_model_files())
			put(m.name, m.data);
		put("robot2.pof", vkgen::pof_file(vkgen::sample_robot2_model()));
	}
	// The game data is closed before the base class takes down the file system it was read from.
	void TearDown() override
	{
		gamedata_close();
		physfs_test::TearDown();
	}
	void put_table(const std::vector<std::string> &lines, bool encoded = false)
	{
		// The flag chooses the name and the form together: the encoded text goes under
		// BITMAPS.BIN, the plain text under BITMAPS.TBL.
		put(encoded ? "BITMAPS.BIN" : "BITMAPS.TBL", vkgen::text_file(lines, encoded));
	}
	// Open the archive and read the table.
	void read(int pc_shareware = 0)
	{
		init_polygon_models();
		// The archive must be open before the table is read, since the table's names refer to its
		// bitmaps and sounds. A result of 1 here says that a text table is still to be read, while
		// 0 from gamedata_read_tbl says that it was.
		ASSERT_EQ(properties_init(), 1) << "a text table beside an archive is read";
		ASSERT_EQ(gamedata_read_tbl(pc_shareware), 0);
	}
};

struct table_case
{
	const char *what;
	std::vector<std::string> lines;
	bool encoded = false;
	int pc_shareware = 0;
	// Runs after the table has been read and compares the globals; it takes no arguments, so each
	// row must know its own numbers.
	std::function<void()> check;
};

std::ostream &operator<<(std::ostream &os, const table_case &c)
{
	return os << c.what;
}

class TableCases : public BitmapTable, public testing::WithParamInterface<table_case>
{
};

TEST_P(TableCases, FillsTheTables)
{
	const table_case &c = GetParam();
	put_table(c.lines, c.encoded);
	read(c.pc_shareware);
	// A failed ASSERT in read() returns only from read(). Without this test the check would go on
	// to look at tables that were never filled.
	if (!HasFatalFailure())
		c.check();
}

const std::vector<std::string> textures_with_properties = {"$TEXTURES", "rock01.bbm lighting=0.5 damage=2 volatile", "metal01.bbm"};

// Shared by the plain and the encoded row, which must give identical tables. The words after a
// texture apply to that texture.
void check_textures_with_properties()
{
	EXPECT_EQ(NumTextures, 2u);
	EXPECT_EQ(Num_tmaps, 2u);
	EXPECT_EQ(Textures[0].index, bm("rock01"));
	EXPECT_EQ(Textures[1].index, bm("metal01"));
	// Fractions are stored in 16.16 fixed point: 0.5 * 65536 is 0x8000, and the damage of 2 is
	// 0x20000.
	EXPECT_EQ(TmapInfo[0].lighting, 0x8000);
	EXPECT_EQ(TmapInfo[0].damage, 0x20000);
	EXPECT_EQ(TmapInfo[0].flags, 1);
	EXPECT_STREQ(TmapInfo[1].filename.data(), "metal01");
	EXPECT_EQ(TmapInfo[1].eclip_num, -1);
}

// The leading 0 is the robot's number. After it come groups of five values, one group for each
// field, the first being the angles of view in degrees. The odd angles -200 and 360 are there to
// test the conversion.
const std::string robot_ai_row = "$ROBOT_AI 0 90 -200 0 45 360  1 1 1 1 1  3 3 3 3 3  1 1 1 1 1  0 0 0 0 0  0 0 0 0 0  20 20 20 20 20  5 5 5 5 5  7 7 7 7 7";

// Numbers follow the order in which a table mentions things, so adding or moving a word in a row
// shifts the indices its check expects.
const std::vector<table_case> table_cases = {
    {"textures with lighting, damage and volatile", textures_with_properties, false, 0, check_textures_with_properties},
    {"the same table encoded", textures_with_properties, true, 0, check_textures_with_properties},
    {"a continued line: a backslash after a word becomes a space", {"$TEXTURES rock01.bbm\\", "metal01.bbm \\", "floor01.bbm"}, false, 0, [] {
	     // The backslash after rock01.bbm has no blank before it. If it vanished instead of
	     // becoming a space, the name would run into metal01.bbm.
	     EXPECT_EQ(NumTextures, 3u);
	     EXPECT_EQ(Textures[2].index, bm("floor01"));
     }},
    {"a comment ends the line; 598 characters are read", {"$TEXTURES rock01.bbm ; metal01.bbm", "floor01.bbm;" + std::string(586, 'x')}, false, 0, [] {
	     // metal01 stands behind the semicolon and is not counted. The second line is 12 + 586 =
	     // 598 characters long, the most that is accepted; the fault table uses 599.
	     EXPECT_EQ(NumTextures, 2u);
	     EXPECT_EQ(Textures[1].index, bm("floor01"));
     }},
    {"a keyword in the wrong case ends the section and is ignored", {"$TEXTURES", "rock01.bbm", "$textures metal01.bbm", "floor01.bbm"}, false, 0, [] { EXPECT_EQ(NumTextures, 1u); }},
    {"a clip of three single bitmaps; a fourth goes to index 3", {"$VCLIP clip_num=3 time=1.5 frames=3 sound_num=2 rock01.bbm metal01.bbm floor01.bbm sign01.bbm"}, false, 0, [] {
	     const vclip &c = Vclip[3];
	     EXPECT_EQ(c.num_frames, 3u);
	     // 1.5 seconds are 1.5 * 65536 = 98304, and divided by three frames that leaves 32768 for
	     // each.
	     EXPECT_EQ(c.play_time, 98304);
	     EXPECT_EQ(c.frame_time, 32768);
	     EXPECT_EQ(c.sound_num, 2);
	     // The frame count comes from frames=, not from the number of names, so the fourth bitmap
	     // is stored behind the clip's three frames without raising the count.
	     EXPECT_EQ(c.frames[3].index, bm("sign01"));
	     EXPECT_EQ(Vclip[0].num_frames, UINT32_MAX) << "a clip not given stays undefined";
     }},
    {"an animated rod clip drawn without lighting", {"$VCLIP clip_num=0 time=1.0 abm_flag=1 rod_flag=1 vlighting=-0.5 expl01.abm"}, false, 0, [] {
	     const vclip &c = Vclip[0];
	     // No frames= is given: the count is that of the animation's bitmaps in the archive,
	     // expl01#0 to expl01#3. One second over four frames is 0x4000 each.
	     EXPECT_EQ(c.num_frames, 4u);
	     EXPECT_EQ(c.frame_time, 0x4000);
	     EXPECT_EQ(c.flags, VF_ROD);
	     EXPECT_EQ(c.light_value, -0x8000);
	     EXPECT_EQ(c.frames[3].index, bm("expl01#3"));
	     // vlighting was negative, and the frames' bitmaps are marked as unlit.
	     EXPECT_TRUE(GameBitmaps[bm("expl01#3")].bm_flags & BM_FLAG_NO_LIGHTING);
     }},
    {"an effect with a destroyed texture", {"$TEXTURES rock01.bbm", "$ECLIP clip_num=2 time=2.0 abm_flag=1 crit_clip=1 sound_num=4 dest_bm=metal01.bbm dest_vclip=0 dest_eclip=1 dest_size=2.5 monitor.abm"}, false, 0, [] {
	     const eclip &e = Effects[2];
	     // The count is the highest clip number plus one, 2 + 1, although the table defines a
	     // single effect.
	     EXPECT_EQ(Num_effects, 3u);
	     EXPECT_EQ(e.vc.num_frames, 2u);
	     EXPECT_EQ(e.vc.frames[1].index, bm("monitor#1"));
	     // rock01 is texture 0, the effect's first frame becomes texture 1, and the destroyed
	     // picture follows as texture 2.
	     EXPECT_EQ(e.changing_wall_texture, 1);
	     EXPECT_EQ(Textures[1].index, bm("monitor#0"));
	     EXPECT_EQ(TmapInfo[1].eclip_num, 2);
	     EXPECT_EQ(e.dest_bm_num, 2) << "metal01 is added as texture 2";
	     EXPECT_EQ(Textures[2].index, bm("metal01"));
	     EXPECT_EQ(NumTextures, 3u);
	     EXPECT_EQ(Num_tmaps, 2u) << "the destroyed texture is not counted";
	     EXPECT_EQ(e.dest_vclip, 0);
	     EXPECT_EQ(e.dest_eclip, 1);
	     // 2.5 * 65536 = 163840, which is 0x28000.
	     EXPECT_EQ(e.dest_size, 0x28000);
	     EXPECT_EQ(e.crit_clip, 1);
	     EXPECT_EQ(e.sound_num, 4);
     }},
    {"an effect on an object texture", {"$ECLIP clip_num=1 time=1.0 abm_flag=1 obj_eclip=1 monitor.abm"}, false, 0, [] {
	     // With obj_eclip the first frame goes into the object bitmaps and not the wall textures,
	     // so the texture count stays 0 and the wall index stays at -1.
	     EXPECT_EQ(Effects[1].changing_object_texture, 0);
	     EXPECT_EQ(Effects[1].changing_wall_texture, -1);
	     EXPECT_EQ(N_ObjBitmaps, 1u);
	     EXPECT_EQ(ObjBitmaps[0].index, bm("monitor#0"));
	     EXPECT_EQ(NumTextures, 0u);
	     EXPECT_EQ(Effects[1].dest_bm_num, -1);
     }},
    {"an animated wall clip: a texture per frame", {"$WCLIP clip_num=4 time=1.0 abm_flag=1 open_sound=2 close_sound=3 blastable=1 hidden=1 door01.abm"}, false, 0, [] {
	     const wclip &w = WallAnims[4];
	     // As with effects, this is the highest clip number plus one: 4 + 1.
	     EXPECT_EQ(Num_wall_anims, 5u);
	     EXPECT_EQ(w.num_frames, 3);
	     // Wall clip frames hold texture numbers, not bitmap numbers. The door's three frames
	     // became textures 0 to 2.
	     EXPECT_EQ(w.frames[2], 2);
	     EXPECT_EQ(w.open_sound, 2);
	     EXPECT_EQ(w.close_sound, 3);
	     EXPECT_EQ(w.flags, WCF_BLASTABLE | WCF_HIDDEN);
	     EXPECT_STREQ(w.filename.data(), "door01");
	     EXPECT_STREQ(TmapInfo[1].filename.data(), "door01#1");
	     EXPECT_EQ(Textures[2].index, bm("door01#2"));
	     // The frames are in Textures but are not counted here, just like an effect's destroyed
	     // texture.
	     EXPECT_EQ(Num_tmaps, 0u);
     }},
    {"a wall clip of single bitmaps", {"$WCLIP clip_num=0 time=2.0 frames=2 explodes=1 tmap1_flag=1 rock01.bbm metal01.bbm"}, false, 0, [] {
	     EXPECT_EQ(WallAnims[0].num_frames, 2);
	     EXPECT_EQ(WallAnims[0].frames[1], 1);
	     EXPECT_EQ(WallAnims[0].flags, WCF_EXPLODES | WCF_TMAP1);
	     EXPECT_EQ(WallAnims[0].play_time, 0x20000);
	     EXPECT_EQ(NumTextures, 2u);
     }},
    {"gauges and cockpits", {"$GAUGES gauge01.bbm gauge01b.bbm", "$COCKPIT cockpit.bbm"}, false, 0, [] {
	     EXPECT_EQ(Gauges[1].index, bm("gauge01b"));
	     EXPECT_EQ(Num_gauges, 2u);
	     EXPECT_EQ(Num_cockpits, 1u);
	     EXPECT_EQ(cockpit_bitmap[0].index, bm("cockpit"));
     }},
    {"sounds with alternates: none, itself and another", {"$SOUND 3 -1 laser.raw", "$SOUND 4 0 door.raw", "$SOUND 5 3 robot.raw"}, false, 0, [] {
	     EXPECT_EQ(Sounds[3], piggy_find_sound("laser"));
	     // The second number picks the alternate: -1 gives none, stored as 255; 0 gives the sound
	     // itself, so 4 stays 4; any other number is taken as it stands. A sound the table never
	     // names keeps 255 too.
	     EXPECT_EQ(AltSounds[3], 255);
	     EXPECT_EQ(AltSounds[4], 4);
	     EXPECT_EQ(AltSounds[5], 3);
	     EXPECT_EQ(Sounds[6], 255);
     }},
    {"a shareware table: no alternate column, a skipped line gets the placeholder", {"$SOUND 11 laser.raw", "@$SOUND 12 door.raw", "@$TEXTURES rock01.bbm"}, false, 1, [] {
	     EXPECT_EQ(Sounds[11], piggy_find_sound("laser"));
	     // Without the alternate column each sound is its own alternate.
	     EXPECT_EQ(AltSounds[11], 11);
	     // The line marked with @ is skipped, yet its slot is filled: it gets sound 0 and not the
	     // 255 of a sound that was never mentioned.
	     EXPECT_EQ(Sounds[12], 0);
	     EXPECT_EQ(AltSounds[12], 12);
	     EXPECT_EQ(Textures[0].index, 0u) << "a skipped line's bitmap is the placeholder";
     }},
    {"in a full table the at-sign is only dropped", {"@$TEXTURES rock01.bbm"}, false, 0, [] { EXPECT_EQ(Textures[0].index, bm("rock01")); }},
    {"a robot with a simpler model, its AI row and the conversions", {"$ROBOT robot.pof rbot001.bbm lighting=1.0 strength=12.5 contains_type=5 score_value=250 \\", "simple_model=robot2.pof rbot001.bbm", robot_ai_row}, false, 0, [] {
	     const robot_info &r = Robot_info[0];
	     EXPECT_EQ(N_robot_types, 1u);
	     EXPECT_EQ(r.model_num, 0);
	     EXPECT_EQ(N_polygon_models, 2u);
	     // The field holds the model's number plus one: 1 + 1 = 2.
	     EXPECT_EQ(Polygon_models[0].simpler_model, 2) << "model 1 is the simpler one";
	     // Texture 0 belongs to the robot's main model, so the simpler model's single texture
	     // comes next.
	     EXPECT_EQ(Polygon_models[1].first_texture, 1);
	     EXPECT_EQ(r.lighting, 65536);
	     // The strength loses its fraction: 12.5 is read as 12, and 12 * 65536 = 786432. The
	     // lighting above and the times elsewhere keep theirs.
	     EXPECT_EQ(r.strength, 786432);
	     // The value from the table is only tested for zero: 5 is stored as 2, and the 0 of the
	     // next row as 7.
	     EXPECT_EQ(r.contains_type, 2);
	     EXPECT_EQ(r.score_value, 250);
	     // Not named in the table, so this is the value a robot gets when see_sound is left out.
	     EXPECT_EQ(r.see_sound, 170);
	     EXPECT_EQ(r.n_guns, 2) << "the model's guns fill the robot";
	     // Object 0 is already taken when the table is read, so the first object the table defines
	     // gets number 1.
	     EXPECT_EQ(ObjType[1], OL_ROBOT);
	     EXPECT_EQ(ObjId[1], 0);
	     // The table gives degrees and the field holds a cosine. A full turn has 65536 steps, so
	     // 90 degrees are 65536 / 4 = 16384.
	     EXPECT_EQ(r.field_of_view[0], fix_cos(-16384));
	     // -200 is outside the accepted range and 179 degrees are used instead: 179 * 65536 / 360
	     // is 32585.9, cut to 32585.
	     EXPECT_EQ(r.field_of_view[1], fix_cos(32585)) << "beyond 179 degrees";
	     EXPECT_EQ(r.field_of_view[2], F1_0);
	     EXPECT_EQ(r.firing_wait[0], F1_0);
	     EXPECT_EQ(r.rapidfire_count[4], 3);
	     EXPECT_EQ(r.max_speed[0], 20 * F1_0);
	     EXPECT_EQ(r.circle_distance[0], 5 * F1_0);
	     // Evade speed stays a plain whole number, while the speed and distance above are in fixed
	     // point.
	     EXPECT_EQ(r.evade_speed[0], 7);
	     EXPECT_EQ(r.always_0xabcd, 0xabcd);
     }},
    {"a robot that contains powerups", {"$ROBOT robot.pof rbot001.bbm contains_type=0"}, false, 0, [] { EXPECT_EQ(Robot_info[0].contains_type, 7); }},
    {"a skipped robot is only counted", {"@$ROBOT robot.pof rbot001.bbm"}, false, 1, [] {
	     EXPECT_EQ(N_robot_types, 1u);
	     // A skipped robot loads no model, but it still takes a robot number and an object number,
	     // so the entries after it keep theirs.
	     EXPECT_EQ(Robot_info[0].model_num, -1);
	     EXPECT_EQ(Num_total_object_types, 2u);
	     EXPECT_EQ(N_polygon_models, 0u);
     }},
    {"powerups, an unused powerup and the hostage", {"$POWERUP name=Energy vclip_num=2 hit_sound=3 size=2.0 light=0.5", "$POWERUP_UNUSED", "$POWERUP", "$HOSTAGE vclip_num=7"}, false, 0, [] {
	     // The unused powerup takes powerup number 1 but no object number. That is why object 2
	     // below has powerup id 2, and why the total is 4: the object already present, two
	     // powerups and the hostage.
	     EXPECT_EQ(N_powerup_types, 3u);
	     EXPECT_EQ(Powerup_info[0].vclip_num, 2);
	     EXPECT_EQ(Powerup_info[0].hit_sound, 3);
	     EXPECT_EQ(Powerup_info[0].size, 2 * F1_0);
	     EXPECT_EQ(Powerup_info[0].light, F1_0 / 2);
	     EXPECT_EQ(Powerup_info[2].size, 3 * F1_0);
	     // The bare $POWERUP gets a size of 3 and a light of one third: 65536 / 3 = 21845.3, cut
	     // to 21845.
	     EXPECT_EQ(Powerup_info[2].light, 21845);
	     EXPECT_EQ(Hostage_vclip_num[0], 7);
	     EXPECT_EQ(Num_total_object_types, 4u);
	     EXPECT_EQ(ObjType[2], OL_POWERUP);
	     EXPECT_EQ(ObjId[2], 2);
	     EXPECT_EQ(ObjType[3], OL_HOSTAGE);
     }},
    {"weapons: a clip weapon, an unused one and a model weapon", {"$WEAPON weapon_vclip=1 strength=10 11 12 13 14 speed=100 100 100 100 90 flash_sound=7 mass=0.5 fire_wait=0.25 homing=3 lightcast=0.5", "$WEAPON_UNUSED", "$WEAPON weapon_pof=ship.pof lighted=0 ship01.bbm"}, false, 0, [] {
	     EXPECT_EQ(N_weapon_types, 3u);
	     const weapon_info &w = Weapon_info[0];
	     // The kind of picture follows from the key used: weapon_vclip gives 3, and weapon_pof
	     // gives 2 for the third weapon below.
	     EXPECT_EQ(w.render_type, 3);
	     EXPECT_EQ(w.weapon_vclip, 1);
	     // strength and speed each take five values from the words that follow; the last is
	     // checked to show that the whole run was read.
	     EXPECT_EQ(w.strength[4], 14 * F1_0);
	     EXPECT_EQ(w.speed[4], 90 * F1_0);
	     EXPECT_EQ(w.flash_sound, 7);
	     EXPECT_EQ(w.mass, F1_0 / 2);
	     EXPECT_EQ(w.fire_wait, F1_0 / 4);
	     // homing=3 is reduced to a flag of 1.
	     EXPECT_EQ(w.homing_flag, 1);
	     EXPECT_EQ(w.light, F1_0 / 2);
	     // The lifetime is not in the table, so 12 seconds is what such a weapon gets by default.
	     EXPECT_EQ(w.lifetime, 12 * F1_0);
	     const weapon_info &m = Weapon_info[2];
	     EXPECT_EQ(m.render_type, 2);
	     EXPECT_EQ(m.model_num, 0);
	     EXPECT_EQ(m.flash_sound, 10);
	     EXPECT_TRUE(GameBitmaps[bm("ship01")].bm_flags & BM_FLAG_NO_LIGHTING) << "lighted=0";
     }},
    {"the reactor and the exit with its destroyed model", {"$OBJECT reactor.pof reactor.bbm type=controlcen strength=200.0", "$OBJECT exit01.pof steel1.bbm rbot061.bbm rbot062.bbm dead_pof=exit01d.pof steel1.bbm rbot061.bbm rbot063.bbm type=EXIT"}, false, 0, [] {
	     // Reactor, exit and destroyed exit are models 0, 1 and 2 in the order of their names. The
	     // destroyed one is tied to its original through Dead_modelnums, which holds -1 where
	     // there is none, as for the reactor.
	     EXPECT_EQ(N_polygon_models, 3u);
	     EXPECT_EQ(ObjType[1], OL_CONTROL_CENTER);
	     EXPECT_EQ(ObjId[1], 0);
	     EXPECT_EQ(ObjStrength[1], 200 * F1_0);
	     EXPECT_EQ(Reactors[0].n_guns, 1) << "the reactor's guns come from its model";
	     EXPECT_EQ(Reactors[0].gun_points[0].z, 3 * F1_0);
	     EXPECT_EQ(ObjType[2], OL_EXIT);
	     EXPECT_EQ(exit_modelnum, 1);
	     EXPECT_EQ(destroyed_exit_modelnum, 2);
	     EXPECT_EQ(Dead_modelnums[1], 2);
	     EXPECT_EQ(Dead_modelnums[0], -1);
	     // The reactor uses one texture and the exit three, so the next free place is 4. The
	     // destroyed exit repeats two of the exit's names, and they are entered again: 1 + 3 + 3 =
	     // 7 in all.
	     EXPECT_EQ(Polygon_models[2].first_texture, 4);
	     EXPECT_EQ(N_ObjBitmaps, 7u);
     }},
    {"the player ship with multiplayer colours and a dying model", {"$PLAYER_SHIP model=ship.pof ship01.bbm dying_pof=ship.pof mass=4.0 max_thrust=7.5 expl_vclip_num=3 multi_textures ship01.bbm ship01.bbm"}, false, 0, [] {
	     EXPECT_EQ(only_player_ship.model_num, 0);
	     EXPECT_EQ(Dying_modelnums[0], 1);
	     EXPECT_EQ(only_player_ship.mass, 4 * F1_0);
	     // 7.5 * 65536 = 491520, which is 0x78000.
	     EXPECT_EQ(only_player_ship.max_thrust, 0x78000);
	     EXPECT_EQ(only_player_ship.expl_vclip_num, 3);
	     // The team colours start right behind the ship's single texture, and the two of them
	     // bring the pointers to 3.
	     EXPECT_EQ(First_multi_bitmap_num, 1);
	     EXPECT_EQ(N_ObjBitmapPtrs, 3u);
	     EXPECT_EQ(only_player_ship.gun_points[1].x, -2 * F1_0);
	     EXPECT_EQ(only_player_ship.gun_points[1].z, 4 * F1_0);
     }},
    {"the sample's text table, full form", vkgen::vn1_sample_tbl_lines(false), false, 0, [] {
	     EXPECT_EQ(NumTextures, 12u) << "the exit's and the stations' sides after the door's frames";
	     EXPECT_EQ(N_robot_types, 3u);
	     EXPECT_EQ(Robot_info[1].strength, 100 * F1_0) << "robot 1 is the tougher fleeing robot";
	     EXPECT_EQ(Robot_info[2].boss_flag, 1) << "robot 2 is the boss";
	     EXPECT_EQ(N_polygon_models, 8u) << "the weapon's bolt after the boss";
	     EXPECT_EQ(N_powerup_types, 29u) << "every powerup kind, so that the level's keep theirs";
	     EXPECT_EQ(Powerup_info[2].vclip_num, 4) << "the shield boost's picture";
	     // The sum is 1 + 1 + 29 + 1 + 1 + 1 + 2 = 36.
	     EXPECT_EQ(Num_total_object_types, 36u) << "the ship, a robot, the 29 powerups, the hostage, the reactor, the exit and two robots";
	     EXPECT_EQ(exit_modelnum, 2);
	     EXPECT_EQ(First_multi_bitmap_num, 9);
     }},
};

INSTANTIATE_TEST_SUITE_P(Keywords, TableCases, testing::ValuesIn(table_cases));

// The return value 1 means the table was not read again. The second file names two textures, so a
// count of 1 proves that its contents were ignored.
TEST_F(BitmapTable, ASecondReadReadsNothing)
{
	put_table({"$TEXTURES rock01.bbm"});
	read();
	put_table({"$TEXTURES rock01.bbm metal01.bbm"});
	EXPECT_EQ(gamedata_read_tbl(0), 1);
	EXPECT_EQ(NumTextures, 1u);
}

TEST_F(BitmapTable, ASoundOfItsOwnFileIsRead)
{
	// This sound is not in the archive; it is found as a file of its own in the Sounds directory.
	put("Sounds/extra.raw", vkgen::bytes(300, 0x90));
	put_table({"$SOUND 6 -1 extra.raw"});
	read();
	const unsigned s = Sounds[6];
	// Sounds holds 255 for a sound that is not defined, so the number is checked before it is used
	// as an index.
	ASSERT_LT(s, Num_sound_files);
	EXPECT_EQ(GameSounds[s].length, 300);
	ASSERT_NE(GameSounds[s].data, nullptr);
	// Looks at the last of the 300 bytes, so a sound cut short would be noticed.
	EXPECT_EQ(GameSounds[s].data[299], 0x90);
}

// Faults of the table: each ends the program with its message.
struct fault_case
{
	const char *what;
	std::vector<std::string> lines;
	const char *message; // a regular expression
};

std::ostream &operator<<(std::ostream &os, const fault_case &c)
{
	return os << c.what;
}

class TableFaults : public BitmapTable, public testing::WithParamInterface<fault_case>
{
};

// The message may come from either call, so both stand in the statement. The pattern only has to
// occur somewhere in the output, and the program has to end with a failure.
TEST_P(TableFaults, StopWithTheMessage)
{
	put_table(GetParam().lines);
	EXPECT_DEATH(
	    {
		    error_init(vktest::error_to_stderr);
		    properties_init();
		    gamedata_read_tbl(0);
	    },
	    GetParam().message);
}

std::vector<std::string> many(const std::string &head, const std::string &word, unsigned n)
{
	std::vector<std::string> lines = {head};
	for (unsigned i = 0; i < n; ++i)
		lines.push_back(word);
	return lines;
}

const std::vector<fault_case> fault_cases = {
    {"a line of 599 characters", {"$TEXTURES rock01.bbm", std::string(599, 'x')}, "Possible line truncation in BITMAPS.TBL on line 2 \\(<BITMAPS.TBL>\\)"},
    {"a clip given twice", {"$VCLIP clip_num=3 time=1 frames=1 rock01.bbm", "$VCLIP clip_num=3 time=1 frames=1 rock01.bbm"}, "Vclip 3 is already used! \\(line 2 of <BITMAPS.TBL>\\)"},
    {"an animated clip given twice", {"$VCLIP clip_num=0 abm_flag=1 expl01.abm", "$VCLIP clip_num=0 abm_flag=1 expl01.abm"}, "AB_Vclip 0 is already used! \\(line 2 of <BITMAPS.TBL>\\)"},
    {"a wall clip given twice", {"$WCLIP clip_num=0 frames=1 rock01.bbm", "$WCLIP clip_num=0 frames=1 rock01.bbm"}, "Wall Clip 0 is already used! \\(line 2 of <BITMAPS.TBL>\\)"},
    {"an animated wall clip given twice", {"$WCLIP clip_num=0 abm_flag=1 door01.abm", "$WCLIP clip_num=0 abm_flag=1 door01.abm"}, "AB_Wall clip 0 is already used! \\(line 2 of <BITMAPS.TBL>\\)"},
    {"a destroyed texture without a destruction clip", {"; effects", "$ECLIP clip_num=0 abm_flag=1 dest_bm=rock01.bbm monitor.abm"}, "Desctuction vclip missing on line 2 \\(<BITMAPS.TBL>\\)"},
    {"a sound number above 249", {"$SOUND 250 -1 laser.raw"}, "Too many sound files. \\(line 1 of <BITMAPS.TBL>\\)"},
    {"a sound file that does not exist", {"$SOUND 1 -1 nosuch.raw"}, "Can't load soundfile <nosuch.raw>"},
    {"a texture that is not 64 x 64", {"$TEXTURES gauge01.bbm"}, "There are game textures that are not 64x64 \\(<BITMAPS.TBL>\\)"},
    {"an effect referenced but not defined", {"$ROBOT robot.pof %5"}, "EClip 5 referenced \\(by polygon object\\?\\), but not defined \\(<BITMAPS.TBL>\\)"},
    {"a robot lighting above 1", {"$ROBOT robot.pof rbot001.bbm lighting=1.01"}, "In bitmaps.tbl, lighting value of 1.01 is out of range 0..1. \\(line 1 of <BITMAPS.TBL>\\)"},
    {"a robot lighting below 0", {"$ROBOT robot.pof rbot001.bbm lighting=-0.1"}, "lighting value of -0.10 is out of range"},
    {"an object without a type", {"; the reactor", "$OBJECT reactor.pof reactor.bbm"}, "No object type specfied for object in BITMAPS.TBL on line 2 \\(<BITMAPS.TBL>\\)"},
    {"a model whose texture run is too long", {"$ROBOT robot.pof rbot001.bbm rbot001.bbm"}, "Model <robot.pof> references 1 textures but specifies 2."},
    {"a bitmap that is neither registered nor a file", {"$TEXTURES nosuch.bbm"}, "File nosuch.bbm - IFF error"},
    {"a clip number past the clips", {"$VCLIP clip_num=70 frames=1 rock01.bbm"}, "Vclip number 70 out of range 0..69 on line 1 of <BITMAPS.TBL>"},
    {"an effect number past the effects", {"$ECLIP clip_num=60 frames=1 rock01.bbm"}, "Eclip number 60 out of range 0..59 on line 1"},
    {"a wall clip number past the wall clips", {"$WCLIP clip_num=30 frames=1 rock01.bbm"}, "Wall clip number 30 out of range 0..29 on line 1"},
    {"frames of 0", {"$VCLIP clip_num=1 frames=0 rock01.bbm"}, "frames=0 of vclip 1 out of range 1..30 on line 1"},
    {"a 31st frame", many("$VCLIP clip_num=1 frames=30", "rock01.bbm", 31), "Too many frames in vclip 1: at most 30 on line 32"},
    {"more than 800 textures", many("$TEXTURES", "rock01.bbm rock01.bbm rock01.bbm rock01.bbm rock01.bbm rock01.bbm rock01.bbm rock01.bbm rock01.bbm rock01.bbm", 81), "Too many textures: the table holds 800 on line 82"},
    {"more than 85 gauges", many("$GAUGES", "gauge01.bbm", 86), "Too many gauges: the table holds 85 on line 87"},
    {"more than 4 cockpits", many("$COCKPIT", "cockpit.bbm", 5), "Too many cockpits: the table holds 4 on line 6"},
    {"more than 30 robots", many("; robots", "$ROBOT robot.pof rbot001.bbm", 31), "Too many robots: the table holds 30 on line 32"},
    {"more than 29 powerups", many("; powerups", "$POWERUP_UNUSED", 30), "Too many powerups: the table holds 29 on line 31"},
    {"a second hostage", {"$HOSTAGE", "$HOSTAGE"}, "Too many hostages: the table holds 1 on line 2"},
    {"a robot AI row of a robot not defined", {"$ROBOT_AI 0 1 2 3"}, "Robot number 0 out of range 0..-1 on line 1"},
    {"a robot AI row that ends early", {"$ROBOT robot.pof rbot001.bbm", "$ROBOT_AI 0 1 2 3"}, "Missing value for field_of_view on line 2"},
    {"a key without its value", {"$VCLIP time"}, "Missing value for time on line 1"},
    {"a name too long for its field", {"$TEXTURES abcdefghijklm.bbm"}, "Name <abcdefghijklm.bbm> is longer than 12 characters on line 1"},
    {"a lighting setting before any texture", {"$COCKPIT lighting=0.5"}, "lighting before the first texture on line 1"},
    {"a dest_vclip past the clips", {"$ECLIP dest_vclip=70"}, "dest_vclip 70 out of range 0..69 on line 1"},
    {"an effect texture past the effects", {"$ROBOT robot.pof %60"}, "Effect 60 of <%60> out of range 0..59 on line 1"},
    {"four models for one object", {"$ROBOT robot.pof rbot001.bbm simple_model=a.pof simple_model=b.pof simple_model=c.pof"}, "Too many models for one object \\(at most 3\\): <c.pof> on line 1"},
    {"Num_wall_anims past the wall clips", {"$WALL_ANIMS Num_wall_anims=31"}, "Num_wall_anims 31 out of range 0..30 on line 1"},
};

INSTANTIATE_TEST_SUITE_P(Messages, TableFaults, testing::ValuesIn(fault_cases));

// SetUp has written the archive but no table, so the reader finds neither of the two names it
// looks for.
TEST_F(BitmapTable, NeitherTableStopsTheProgram)
{
	EXPECT_DEATH(
	    {
		    error_init(vktest::error_to_stderr);
		    gamedata_read_tbl(0);
	    },
	    "Missing BITMAPS.TBL and BITMAPS.BIN file");
}

} // namespace
#endif // VK_GAME == 1
