// Paging a level's bitmaps in: what the sample level touches (its sides,
// doors, objects, the robot maker's robots and the tables' clips and
// weapons) and what it leaves in the archive, the robot types a robot
// maker's masks select, and the textures uploaded at the level's start.
#include "paging.h"

#include "bm.h"
#include "display.h"
#include "effects.h"
#include "frametime.h"
#include "fuelcen.h"
#include "gamesave.h"
#include "gen-ham.h"
#include "gen-level.h"
#include "gen-pig.h"
#include "gen-sounds.h"
#include "gen-vn1.h"
#include "gl-screen.h"
#include "mine-fixture.h"
#include "object.h"
#include "ogl_init.h"
#include "physfs-fixture.h"
#include "piggy.h"
#include "robot.h"
#include "segment.h"
#include "texmerge.h"
#include "vclip.h"
#include "wall.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace vks;
using vkc::F1_0;

namespace
{

constexpr vkgen::game this_game = VK_GAME == 1 ? vkgen::game::vk1 : vkgen::game::vk2;

class Paging : public vktest::physfs_test
{
      protected:
	void SetUp() override
	{
		physfs_test::SetUp();
		m_robots = Robot_info;
		m_n_robot_types = N_robot_types;
		m_vclips = Vclip;
#if VK_GAME == 1
		// The archive with its sounds and its block of tables.
		for (const auto &e : vkgen::vn1_sample_data_files(vkgen::vn1_form::table_block))
			put(e.name, e.data);
		gamedata_init();
#else
		put("vornask2.ham", vkgen::sample_ham_file());
		put("vornask2.s11", vkgen::sound_file(vkgen::sample_sounds()));
		put("vornask2.s22", vkgen::sound_file(vkgen::sample_sounds()));
		put("groupa.pig", vkgen::sample_pig_file());
		gamedata_init();
		piggy_init_pigfile("groupa.pig");
#endif // VK_GAME == 1
		texmerge_init(20);
	}
	void TearDown() override
	{
		// The robot tables the tests rewrite go back as they were, so that
		// later levels load their robots.
		Robot_info = m_robots;
		N_robot_types = m_n_robot_types;
		Vclip = m_vclips;
		Num_robot_centers = 0;
		texmerge_close();
		gamedata_close();
		physfs_test::TearDown();
	}
	// The names of the archive's bitmaps that are paged in.
	static std::set<std::string> paged_in()
	{
		std::set<std::string> names;
		for (unsigned i = 1; i < Num_bitmap_files; ++i)
			if (GameBitmapOffset[i] && !(GameBitmaps[i].bm_flags & BM_FLAG_PAGED_OUT))
				names.insert(AllBitmaps[i].name.data());
		return names;
	}
	static bool paged_out(const char *name) { return GameBitmaps[piggy_find_bitmap(name).index].bm_flags & BM_FLAG_PAGED_OUT; }
	decltype(Robot_info) m_robots{};
	unsigned m_n_robot_types = 0;
	decltype(Vclip) m_vclips{};
};

TEST_F(Paging, SampleLevelPagesInWhatItShowsAndLeavesTheRest)
{
	ASSERT_EQ(load_level_bytes("sample.lvl", vkgen::level_file(vkgen::sample_level(1, this_game), this_game)), LEVEL_LOADED);
	EXPECT_TRUE(paged_in().empty()) << "nothing is paged in before";
	const unsigned merges = cache_misses;
	paging_touch_all();
	EXPECT_GT(cache_misses, merges) << "sides with overlays are merged now, not in the first frame";
	const auto in = paged_in();
	// The first gauge of each game's sample.
	const char *const gauge = VK_GAME == 1 ? "hud00" : "gauge01";
	for (const char *name : {
	         "rock01",   // walls
	         "door01#0", // doors
	         "rbot001",  // robots, also those the robot maker builds
	         "reactor",  // the reactor
	         "ship01",   // the ships
	         "pwr01#0",  // powerups and hostages
	         "expl01#0", // explosions
	         "expl01#3", //
	         gauge,      // gauges
	     })
		EXPECT_TRUE(in.count(name)) << name;
	// Game 2's weapons beside its lasers show the laser's clip; game 1's
	// robots and ship fire only bolts, models of flat colours.
	EXPECT_EQ(in.count("laser#0"), VK_GAME == 2 ? 1u : 0u);
	EXPECT_TRUE(paged_out("cockpit")) << "the cockpit is not the level's";
	EXPECT_TRUE(paged_out("gauge01b")) << "nor are the high-resolution gauges";
	// The door animation shows all three door frames.
	EXPECT_TRUE(in.count("door01#2"));
}

TEST_F(Paging, RobotMakerTouchesExactlyTheRobotTypesOfItsMasks)
{
	mine_fixture::install(mine_fixture::cube_row(1));
	init_objects();
	obj_unlink(0);
	Objects.data()[0].type = OBJ_NONE;
	Segments.data()[0].special = SEGMENT_IS_ROBOTMAKER;
	Segments.data()[0].matcen_num = 0;
	RobotCenters[0] = {};
#if VK_GAME == 1
	// One mask: robot types 0 to 31, here 3 and 8.
	RobotCenters[0].robot_flags = 1u << 3 | 1u << 8;
	constexpr unsigned second = 8, types = 24;
#else
	// Two masks: robot types 0 to 63, here 3 and 40.
	RobotCenters[0].robot_flags = {1u << 3, 1u << 8};
	constexpr unsigned second = 40, types = 45;
#endif // VK_GAME == 1
	Num_robot_centers = 1;
	// Each robot type explodes with a clip of its own bitmap: the two
	// types of the masks with the cockpit and the big gauge, the others
	// with the last door frame.
	const bitmap_index other = piggy_find_bitmap("door01#2");
	for (const auto &[clip, bm] : {std::pair{30, piggy_find_bitmap("cockpit")}, std::pair{31, piggy_find_bitmap("gauge01b")}, std::pair{32, other}})
	{
		Vclip[clip] = {};
		Vclip[clip].num_frames = 1;
		Vclip[clip].frames[0] = bm;
	}
	N_robot_types = types;
	for (unsigned t = 0; t < N_robot_types; ++t)
	{
		Robot_info[t] = {};
		Robot_info[t].model_num = -1;
		Robot_info[t].exp1_vclip_num = static_cast<int16_t>(t == 3 ? 30 : t == second ? 31
		                                                                              : 32);
		Robot_info[t].exp2_vclip_num = -1;
		Robot_info[t].weapon_type = weapon_id_type::unspecified;
	}
	paging_touch_all();
	EXPECT_FALSE(paged_out("cockpit")) << "type 3: bit 3 of the first mask";
	EXPECT_FALSE(paged_out("gauge01b")) << "type " << second << ": bit 8 of " << (VK_GAME == 1 ? "the mask" : "the second mask");
	EXPECT_TRUE(GameBitmaps[other.index].bm_flags & BM_FLAG_PAGED_OUT) << "no other type";
	for (const int clip : {30, 31, 32})
		Vclip[clip] = {};
	Num_robot_centers = 0;
	RobotCenters[0] = {};
}

// The textures of a level uploaded at its start, on a private X server.
class PagingGl : public Paging
{
      protected:
	static void SetUpTestSuite() { s_ready = s_screen.open(640, 480); }
	static void TearDownTestSuite()
	{
		s_screen.close();
		s_ready = false;
	}
	void SetUp() override
	{
		Paging::SetUp();
		if (!s_ready)
			VKTEST_MISSING() << "no display: " << s_screen.error;
	}
	static bool uploaded(const char *name)
	{
		const grs_bitmap &bm = GameBitmaps[piggy_find_bitmap(name).index];
		return bm.gltexture && bm.gltexture->handle;
	}
	static inline vktest::gl_screen s_screen;
	static inline bool s_ready;
};

TEST_F(PagingGl, LevelTexturesAreUploadedAtItsStart)
{
	ASSERT_EQ(load_level_bytes("sample.lvl", vkgen::level_file(vkgen::sample_level(1, this_game), this_game)), LEVEL_LOADED);
	// A monitor (animated by effect 0) on a wall.
	Segments.data()[0].sides[0].tmap_num = VK_GAME == 1 ? 4 : 5;
	Segments.data()[0].sides[0].tmap_num2 = 0;
	paging_touch_all();
	// A last frame longer than a frame of the monitor's clip skips none of
	// its frames.
	FrameTime = F1_0;
	ogl_cache_level_textures();
	EXPECT_EQ(FrameTime, F1_0) << "the frame time is given back";
	FrameTime = 0;
	// The level shows the shield's own picture.
	const char *const powerup = "pwrshd#0";
	for (const char *name : {
	         "rock01",    // walls
	         "monitor#0", // every frame of an animated wall texture
	         "monitor#1", //
	         "rbot001",   // robots
	         "reactor",   // the reactor
	         "ship01",    // the ship
	         powerup,     // powerups
	         "expl01#3",  // explosions
	     })
		EXPECT_TRUE(uploaded(name)) << name;
	EXPECT_FALSE(uploaded("cockpit")) << "not a texture of the level";
	EXPECT_EQ(Effects[0].frame_count, 0u) << "the animations start again from their first frames";
	EXPECT_EQ(r_cachedtexcount, r_texcount);
	ogl_smash_texture_list_internal();
}

} // namespace
