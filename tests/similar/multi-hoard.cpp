// The hoard data: reading "hoard.ham", refusing bad ones, what loading it
// puts into the game tables, and a hoard level's preparation.
#include "collide-fixture.h"

#include "args.h"
#include "digi.h"
#include "effects.h"
#include "gen-hoard.h"
#include "gameseq.h"
#include "net_udp.h"
#include "physfs-fixture.h"
#include "piggy.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#if VK_GAME == 2

namespace
{

using namespace collide_fixture;

// A round trip: the contents from vkgen are encoded to bytes, read back by hoard_file_read and
// compared with the original. Sizes are asserted before the pixel comparisons that start at an
// offset, because the three-iterator std::equal does not know how long its second range is and
// would run past the end of a vector that came out short.
TEST(HoardFile, ReadsWhatTheGeneratorWrote)
{
	const vkgen::hoard_contents c = vkgen::sample_hoard();
	const vkgen::bytes data = vkgen::hoard_file(c);
	hoard_file f{};
	std::string error;
	ASSERT_TRUE(hoard_file_read(data, f, error)) << error;
	EXPECT_EQ(f.orb_frames, c.orb_frames.size());
	EXPECT_EQ(f.orb_w, 16u);
	EXPECT_EQ(f.orb_h, 16u);
	EXPECT_EQ(f.orb_palette[1].b, c.orb_palette[1].b);
	EXPECT_EQ(f.orb_palette[255].g, c.orb_palette[255].g);
	ASSERT_EQ(f.orb_pixels.size(), 4u * 16 * 16);
	// Frames lie one after another in a single vector, so frame n starts at n * width * height:
	// the last of the four orb frames at 3 * 256 = 768, the second goal frame below at 1 * 4096.
	// Comparing the last frame also shows that those before it took up their right size.
	EXPECT_TRUE(std::equal(c.orb_frames[3].begin(), c.orb_frames[3].end(), f.orb_pixels.begin() + 3 * 256)) << "the last orb frame";
	EXPECT_EQ(f.goal_frames, 2u);
	ASSERT_EQ(f.goal_pixels.size(), 2u * 64 * 64);
	EXPECT_TRUE(std::equal(c.goal_frames[1].begin(), c.goal_frames[1].end(), f.goal_pixels.begin() + 4096));
	for (unsigned i = 0; i < 2; ++i)
	{
		EXPECT_EQ(f.icons[i].w, static_cast<unsigned>(c.icons[i].w)) << "icon " << i;
		EXPECT_EQ(f.icons[i].h, static_cast<unsigned>(c.icons[i].h)) << "icon " << i;
		// The four-iterator form also fails when the two lengths differ, so no separate size check
		// is needed here or for the sounds.
		EXPECT_TRUE(std::equal(c.icons[i].pixels.begin(), c.icons[i].pixels.end(), f.icons[i].pixels.begin(), f.icons[i].pixels.end())) << "icon " << i;
	}
	for (unsigned i = 0; i < 4; ++i)
	{
		// The second index picks the sample rate: 0 for the 11 kHz samples, 1 for the 22 kHz ones.
		EXPECT_TRUE(std::equal(c.sounds[i].samples11.begin(), c.sounds[i].samples11.end(), f.sounds[i][0].begin(), f.sounds[i][0].end())) << "sound " << i;
		EXPECT_TRUE(std::equal(c.sounds[i].samples22.begin(), c.sounds[i].samples22.end(), f.sounds[i][1].begin(), f.sounds[i][1].end())) << "sound " << i;
	}
}

// A hoard file spoilt one way, and the words its refusal must name.
struct bad_hoard_case
{
	const char *name;
	// Called inside the test body, not while the parameter list is set up, so a bad file is built
	// only when its case runs.
	std::function<vkgen::bytes()> make;
	// Only a part of the expected text: it is searched for within the error, so the wording around
	// it may change.
	const char *message;
};

// GoogleTest prints a parameter through this operator, and the assertions below use it to name the
// failing case.
std::ostream &operator<<(std::ostream &os, const bad_hoard_case &c)
{
	return os << c.name;
}

// Changes the contents before they are encoded, which gives a file that is complete but carries a
// bad value, whereas cut() damages the finished bytes.
vkgen::bytes spoilt(const std::function<void(vkgen::hoard_contents &)> &change)
{
	vkgen::hoard_contents c = vkgen::sample_hoard();
	change(c);
	return vkgen::hoard_file(c);
}

// The first `keep` bytes of the sample file. The number must be below the file's length, since
// resize would otherwise pad with zeros and nothing would be cut off.
vkgen::bytes cut(std::size_t keep)
{
	vkgen::bytes b = vkgen::sample_hoard_file();
	b.resize(keep);
	return b;
}

class HoardFileBad : public testing::TestWithParam<bad_hoard_case>
{
};

// A refusal is a false return plus a text with the file's name and the reason. For a cut file the
// byte named is where the item that does not fit begins, not where the data stop: cut(1000) is
// reported as 6 + 768 = 774, the start of the orb pixels, and the cut at 2668 as 2568, the start
// of the goal pixels.
TEST_P(HoardFileBad, IsRefusedWithItsReason)
{
	const auto &c = GetParam();
	const vkgen::bytes data = c.make();
	hoard_file f{};
	std::string error;
	EXPECT_FALSE(hoard_file_read(data, f, error)) << c;
	EXPECT_NE(error.find("<hoard.ham>"), std::string::npos) << c << ": " << error;
	EXPECT_NE(error.find(c.message), std::string::npos) << c << ": " << error;
}

// The orb frames end at 6 + 768 + 1024 bytes, the goal frames 8962 bytes
// later; the last sound's 22 kHz samples end the file.
INSTANTIATE_TEST_SUITE_P(Hoard, HoardFileBad, testing::ValuesIn(std::vector<bad_hoard_case>{
                                                  {"empty", []
                                                   { return cut(0); },
                                                   "ends at byte 0"},
                                                  {"cut inside the orb size", []
                                                   { return cut(5); },
                                                   "ends at byte 4"},
                                                  {"cut inside the orb frames", []
                                                   { return cut(1000); },
                                                   "ends at byte 774"},
                                                  {"cut inside the goal frames", []
                                                   { return cut(6 + 768 + 1024 + 2 + 768 + 100); },
                                                   "ends at byte 2568"},
                                                  {"one byte short", []
                                                   {
	                                                   vkgen::bytes b = vkgen::sample_hoard_file();
	                                                   // Losing a single byte has to be noticed, although
	                                                   // it only belongs to the last sound's samples.
	                                                   b.pop_back();
	                                                   return b;
                                                   },
                                                   "ends at byte"},
                                                  {"no orb frames", []
                                                   { return spoilt([](auto &c)
	                                                           { c.orb_frames.clear(); }); },
                                                   "0 orb frames"},
                                                  {"31 orb frames", []
                                                   { return spoilt([](auto &c)
	                                                           { c.orb_frames.resize(31, c.orb_frames[0]); }); },
                                                   "31 orb frames"},
                                                  {"orb frames without width", []
                                                   { return spoilt([](auto &c)
	                                                           { c.orb_w = 0; c.orb_frames.assign(4, {}); }); },
                                                   "0 x 16 pixels"},
                                                  {"no goal frames", []
                                                   { return spoilt([](auto &c)
	                                                           { c.goal_frames.clear(); }); },
                                                   "0 goal frames"},
                                                  {"a negative icon height", []
                                                   { return spoilt([](auto &c)
	                                                           { c.icons[1].h = -16; c.icons[1].pixels.clear(); }); },
                                                   "16 x -16 pixels"},
                                                  {"a negative sound length", []
                                                   {
	                                                   vkgen::bytes b = vkgen::sample_hoard_file();
	                                                   // The last sound's 22 kHz length.
	                                                   const std::size_t at = b.size() - 2200 - 4;
	                                                   // The length is stored low byte first, so the byte
	                                                   // at offset 3 holds the sign. 2200 is 0x00000898;
	                                                   // with 0x80 on top it becomes 0x80000898, which is
	                                                   // negative as a signed 32-bit number.
	                                                   b[at + 3] = 0x80;
	                                                   return b;
                                                   },
                                                   "a sound of -"},
                                              }));

// The tables a hoard level's loading changes, put back afterwards.
class HoardData : public collide_test
{
      protected:
	vktest::physfs_suite_dir files;
	// Copied when the fixture is constructed, which GoogleTest does before SetUp, so these hold
	// the tables as they were before the small counts below are put in.
	decltype(Effects) effects = Effects;
	decltype(Sounds) sounds = Sounds;
	decltype(AltSounds) alt_sounds = AltSounds;
	decltype(GameSounds) game_sounds = GameSounds;
	unsigned num_textures = NumTextures, num_vclips = Num_vclips, num_effects = Num_effects, num_sound_files = Num_sound_files;
	int rate = GameArg.SndDigiSampleRate;
	// The level test needs two segments: one is the goal, the other shows that ordinary segments
	// keep their textures.
	int cubes() const override { return 2; }
	void SetUp() override
	{
		collide_test::SetUp();
		files.open();
		// Called wherever the directory of files is exchanged, so that an answer given for an
		// earlier directory is not used again.
		hoard_equipped_forget();
		// Three textures, the last the blue goal's; four clips, five
		// effects, ten sounds.
		NumTextures = 3;
		// Flag 8 makes texture 2 the blue goal, the model from which the hoard goal is made. The
		// unusual lighting here, and the size and light of the shield boost below, let a copy of
		// them be recognised.
		TmapInfo[2].flags = 8;
		TmapInfo[2].lighting = F1_0 / 2;
		Num_vclips = 4;
		Num_effects = 5;
		Num_sound_files = 10;
		Powerup_info[POW_SHIELD_BOOST].size = 3 * F1_0;
		Powerup_info[POW_SHIELD_BOOST].light = F1_0 / 3;
		Powerup_info[POW_HOARD_ORB].vclip_num = 2;
	}
	void TearDown() override
	{
		// This comes first because giving the data back itself writes to the counts and to the
		// orb's powerup entry. Done after the saved values are restored, it could change them
		// again.
		hoard_resources.reset();
		hoard_equipped_forget();
		files.close();
		Effects = effects;
		Sounds = sounds;
		AltSounds = alt_sounds;
		GameSounds = game_sounds;
		NumTextures = num_textures;
		Num_vclips = num_vclips;
		Num_effects = num_effects;
		Num_sound_files = num_sound_files;
		GameArg.SndDigiSampleRate = rate;
		collide_test::TearDown();
	}
	void put(const std::string &name, const vkgen::bytes &data) { vkgen::write_file(files.dir() / name, data); }
	static bool console_says(const std::string &words)
	{
		// Only the last four lines are searched, so the question has to follow directly on the
		// call that prints: later output can push the words out of reach.
		for (unsigned i = CON_LINES_MAX - 4; i < CON_LINES_MAX; ++i)
			if (std::string(con_buffer[i].line.data()).find(words) != std::string::npos)
				return true;
		return false;
	}
};

// A pass loads the data, checks it and gives it back, so the second rate starts from the same
// counts as the first. New entries are appended, which is why their expected numbers equal the old
// counts: clip 4, effect 5, texture 3 and sounds from 10.
TEST_F(HoardData, LoadsTheOrbGoalIconsAndSounds)
{
	for (const int sample_rate : {11025, 22050})
	{
		put("hoard.ham", vkgen::sample_hoard_file());
		GameArg.SndDigiSampleRate = sample_rate;
		init_hoard_data();
		SCOPED_TRACE(sample_rate);
		// The orb powerup shows a new clip of the four orb frames.
		ASSERT_EQ(Num_vclips, 5u);
		ASSERT_EQ(hoard_resources.vclip, 4);
		const vclip &vc = Vclip[4];
		EXPECT_EQ(vc.num_frames, 4u);
		EXPECT_EQ(vc.play_time, F1_0 / 2);
		// The play time is spread evenly over the frames: F1_0 / 2 over four frames is F1_0 / 8.
		EXPECT_EQ(vc.frame_time, F1_0 / 8);
		EXPECT_EQ(vc.sound_num, -1);
		EXPECT_EQ(vc.light_value, F1_0);
		EXPECT_EQ(Powerup_info[POW_HOARD_ORB].vclip_num, 4);
		EXPECT_EQ(Powerup_info[POW_HOARD_ORB].hit_sound, -1);
		EXPECT_EQ(Powerup_info[POW_HOARD_ORB].size, 3 * F1_0) << "the shield boost's size";
		EXPECT_EQ(Powerup_info[POW_HOARD_ORB].light, F1_0 / 3);
		const grs_bitmap &orb = GameBitmaps[vc.frames[3].index];
		EXPECT_EQ(orb.bm_w, 16u);
		ASSERT_NE(orb.bm_data, nullptr);
		EXPECT_EQ(orb.bm_data[0], 255) << "the corner shows through";
		EXPECT_TRUE(orb.bm_flags & BM_FLAG_TRANSPARENT);
		EXPECT_GT(vc.frames[0].index, Num_bitmap_files) << "apart from the archive's bitmaps";
		// A hoard goal texture like the blue goal's, animated by a new
		// effect over the two goal frames.
		ASSERT_EQ(NumTextures, 4u);
		// The new texture has the blue goal's lighting but flag 32 in place of 8, so a search by
		// flag 32 finds it and not its model.
		EXPECT_EQ(find_goal_texture(32), 3);
		EXPECT_EQ(TmapInfo[3].lighting, F1_0 / 2);
		EXPECT_EQ(TmapInfo[3].flags, 32);
		ASSERT_EQ(TmapInfo[3].eclip_num, 5);
		ASSERT_EQ(Num_effects, 6u);
		const eclip &e = Effects[5];
		EXPECT_EQ(e.changing_wall_texture, 3);
		EXPECT_EQ(e.vc.num_frames, 2u);
		EXPECT_EQ(e.crit_clip, -1);
		EXPECT_EQ(Textures[3], e.vc.frames[0]);
		// The bitmaps form one run: if the orb's frames take b to b + 3, the goal's take b + 4 and
		// b + 5.
		EXPECT_EQ(e.vc.frames[0].index, vc.frames[3].index + 1) << "the goal frames follow the orb's";
		EXPECT_EQ(GameBitmaps[e.vc.frames[1].index].bm_w, 64u);
		// The HUD icons.
		EXPECT_EQ(Orb_icons[0].bm_w, 8u);
		EXPECT_EQ(Orb_icons[1].bm_h, 16u);
		EXPECT_NE(Orb_icons[1].bm_data, nullptr);
		// The sounds of the game's rate take over sound numbers 84 to 87.
		for (unsigned i = 0; i < 4; ++i)
		{
			// Sounds maps a game sound number to a loaded sound. With ten loaded before, 84 leads
			// to 10 and 87 to 13. The length then tells which rate was taken: 1100 samples at
			// 11025, 2200 at 22050.
			EXPECT_EQ(Sounds[84 + i], 10 + i) << i;
			EXPECT_EQ(digi_xlat_sound(static_cast<int>(84 + i)), static_cast<int>(10 + i)) << i;
			EXPECT_EQ(GameSounds[10 + i].length, sample_rate == 22050 ? 2200 : 1100) << i;
		}
		// Giving the data back leaves the tables as they were.
		hoard_resources.reset();
		EXPECT_EQ(Num_vclips, 4u);
		EXPECT_EQ(Num_effects, 5u);
		EXPECT_EQ(NumTextures, 3u);
		EXPECT_EQ(Powerup_info[POW_HOARD_ORB].vclip_num, 2);
		EXPECT_EQ(Orb_icons[1].bm_data, nullptr);
		EXPECT_EQ(GameSounds[10].data, nullptr);
	}
}

TEST_F(HoardData, EachHoardLevelReloadsInTheSameEntries)
{
	put("hoard.ham", vkgen::sample_hoard_file());
	init_hoard_data();
	// The second call has no reset before it, yet the counts must stay. Appending once more would
	// leave 6 clips, 7 effects and 5 textures.
	init_hoard_data();
	EXPECT_EQ(Num_vclips, 5u);
	EXPECT_EQ(Num_effects, 6u);
	EXPECT_EQ(NumTextures, 4u);
	EXPECT_EQ(Powerup_info[POW_HOARD_ORB].vclip_num, 4);
}

TEST_F(HoardData, WithoutABlueGoalTextureTheGoalsKeepTheirs)
{
	put("hoard.ham", vkgen::sample_hoard_file());
	// Takes away the mark of the blue goal. The failure is partial: no goal texture or effect is
	// made, but the orb is still loaded.
	TmapInfo[2].flags = 0;
	init_hoard_data();
	EXPECT_TRUE(console_says("no blue goal texture"));
	EXPECT_EQ(NumTextures, 3u);
	EXPECT_EQ(Num_effects, 5u);
	EXPECT_EQ(find_goal_texture(32), -1);
	EXPECT_EQ(Powerup_info[POW_HOARD_ORB].vclip_num, 4) << "the orb still has its clip";
}

TEST_F(HoardData, AMissingOrBadFileLoadsNothing)
{
	// The missing file has to come first, as put() creates it. The bad one is cut at 2000, past
	// the orb frames, which end at 1798, and inside the goal palette, which ends at 2568. So the
	// orb is complete in it, and still nothing may reach the tables.
	for (const bool present : {false, true})
	{
		if (present)
			put("hoard.ham", cut(2000));
		init_hoard_data();
		EXPECT_TRUE(console_says(present ? "ends at byte" : "Cannot open <hoard.ham>")) << present;
		EXPECT_TRUE(console_says("the hoard data is not loaded")) << present;
		EXPECT_EQ(hoard_resources.bm_idx, -1) << present;
		EXPECT_EQ(hoard_resources.snd_idx, -1) << present;
		EXPECT_EQ(Num_vclips, 4u) << present;
		EXPECT_EQ(Powerup_info[POW_HOARD_ORB].vclip_num, 2) << present;
		EXPECT_EQ(Orb_icons[0].bm_data, nullptr) << present;
	}
}

TEST_F(HoardData, TheHoardModesNeedAReadableFile)
{
	// name, contents (empty: no file), equipped
	const std::tuple<const char *, vkgen::bytes, bool> cases[] = {
	    {"none", {}, false},
	    {"hoard.ham", vkgen::sample_hoard_file(), true},
	    {"HOARD.HAM", vkgen::sample_hoard_file(), true},
	    {"hoard.ham", cut(3000), false},
	};
	for (const auto &[name, data, equipped] : cases)
	{
		// A new directory for this case; otherwise the second case's file could answer for the
		// upper-case name in the third. The last case, cut at 3000, ends inside the first goal
		// frame, so a file that merely exists is not enough.
		files.close();
		files.open();
		hoard_equipped_forget();
		if (!data.empty())
			put(name, data);
		EXPECT_EQ(HoardEquipped(), equipped) << name;
		net_udp_set_game_mode(6);
		if (equipped)
			EXPECT_EQ(Game_mode, GM_NETWORK | GM_TEAM | GM_HOARD) << name;
		else
			EXPECT_EQ(Game_mode & GM_HOARD, 0) << name << ": no hoard game without the data";
		Game_mode = 0;
	}
}

TEST_F(HoardData, AHoardLevelLoadsTheDataAndTheGoalTextures)
{
	put("hoard.ham", vkgen::sample_hoard_file());
	Game_mode = GM_NETWORK | GM_HOARD;
	N_players = 1;
	NumNetPlayerPositions = 1;
	Players[0].objnum = static_cast<objnum_t>(ConsoleObject - Objects.data());
	// Stale values, so that the checks below show the preparation replacing both of them.
	PhallicLimit = 12;
	PhallicMan = 0;
	segment &goal = Segments.data()[1];
	goal.special = SEGMENT_IS_GOAL_BLUE;
	multi_prep_level_player();
	EXPECT_EQ(PhallicLimit, 0);
	EXPECT_EQ(PhallicMan, -1) << "no record yet";
	EXPECT_EQ(hoard_resources.vclip, 4) << "the hoard data is loaded";
	// Texture 3 is the number the loader gave the hoard goal, SetUp having left three textures.
	// The data must therefore be loaded before the goal segments get their textures.
	for (const side &s : goal.sides)
		EXPECT_EQ(s.tmap_num, 3) << "the hoard goal texture";
	EXPECT_EQ(goal.static_light, 100 * F1_0);
	EXPECT_NE(Segments.data()[0].sides[0].tmap_num, 3) << "other segments keep theirs";
	goal.special = 0;
	N_players = 1;
}

// The host tells the game list which hoard game it plays.
TEST_F(HoardData, TheGameInfoCarriesTheHoardBits)
{
	put("hoard.ham", vkgen::sample_hoard_file());
	// mode, the bits of the game flags
	const std::pair<int, uint8_t> cases[] = {{GM_NETWORK, 0}, {GM_NETWORK | GM_HOARD, 0x08}, {GM_NETWORK | GM_TEAM | GM_HOARD, 0x18}};
	for (const auto &[mode, bits] : cases)
	{
		Game_mode = mode;
		// Starts with bits 0x01, 0x08 and 0x10 set. The two hoard bits must be worked out anew
		// from Game_mode while bit 0x01 is kept: a plain network game ends at 0x01, hoard at 0x09
		// and team hoard at 0x19.
		Netgame.game_flag = 0x19;
		net_udp_update_netgame();
		EXPECT_EQ(Netgame.game_flag, 0x01 | bits) << mode;
	}
	Netgame = {};
}

} // namespace

#endif // VK_GAME == 2
