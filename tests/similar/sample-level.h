// The generated sample corridor loaded as a level, with the game state a
// single-player game on it needs: the local ship in the first start, a
// fixed frame time, a seeded random generator and the texture properties
// the sample's force field and light fixture use.
#pragma once

#include "bm.h"
#include "cheats.h"
#include "cntrlcen.h"
#include "endlevel.h"
#include "frametime.h"
#include "fuelcen.h"
#include "game.h"
#include "gamesave.h"
#include "gameseg.h"
#include "gameseq.h"
#include "gen-level.h"
#include "hudmsg.h"
#include "newdemo.h"
#include "object.h"
#include "polyobj.h"
#include "powerup.h"
#include "robot.h"
#include "player.h"
#include "vclip.h"
#include "wall.h"

#include <gtest/gtest.h>

namespace sample_level
{

using vkc::F1_0;

constexpr vkgen::game this_game = VK_GAME == 1 ? vkgen::game::vk1 : vkgen::game::vk2;

// Segments and walls of the sample corridor.
constexpr vks::segnum_t blue_door_seg = 7;      // the corridor's end: the blue-key door
constexpr unsigned blue_door_side = vks::WBACK; // into the reactor room
constexpr vks::segnum_t plain_door_seg = 4;   // its WRIGHT side: the plain door
constexpr vks::segnum_t illusion_seg = 6;     // its WRIGHT side: the illusion wall
constexpr vks::segnum_t fuel_seg = 8;         // the energy centre
constexpr vks::segnum_t maker_seg = 9;        // the robot maker
constexpr vks::segnum_t reactor_seg = 14;     // its WBACK side: the force field
constexpr vks::segnum_t exit_seg = 17;        // its WBACK side: the exit trigger, into the tunnel
constexpr vks::segnum_t corridor_end_seg = 7; // a segment away from the maker
constexpr vks::segnum_t left_door_seg = 2;    // its WLEFT side: the door into the energy centre

class sample_level_test : public testing::Test
{
      protected:
	void SetUp() override
	{
		using namespace vks;
		TmapInfo = {};
		// The level's robots and powerups, and the clips their explosions
		// and pictures play, take nothing from the tables another test may
		// have loaded: a loaded explosion clip's play time changes how long
		// a robot's death takes.
		Robot_info = {};
		Powerup_info = {};
		Vclip = {};
		// The robots' model (model 0 of the cleared robot types) has no byte
		// code, whatever another test loaded there: a robot the maker makes
		// then starts without its morph.
		Polygon_models[0] = {};
		TmapInfo[1].lighting = F1_0 / 2; // metal: the light fixture
		TmapInfo[7].flags = TMI_FORCE_FIELD;
		WallAnims = {};
		Vclip[VCLIP_MORPHING_ROBOT].play_time = F1_0;
		Vclip[VCLIP_MORPHING_ROBOT].sound_num = -1;
		const auto d = vkgen::sample_level(1, this_game);
		ASSERT_EQ(load_level_bytes("sample.lvl", vkgen::level_file(d, this_game)), LEVEL_LOADED) << Level_load_error;
		ASSERT_EQ(Segments.data()[fuel_seg].special, SEGMENT_IS_FUELCEN);
		ASSERT_EQ(Segments.data()[maker_seg].special, SEGMENT_IS_ROBOTMAKER);
		ASSERT_EQ(Segments.data()[reactor_seg].special, SEGMENT_IS_CONTROLCEN);
		Game_mode = 0;
		Game_suspended = 0;
		Difficulty_level = 2;
		Current_level_num = 1;
		Player_num = 0;
		Players[0] = {};
		Players[0].connected = CONNECT_PLAYING;
		Players[0].objnum = 0;
		ConsoleObject = &Objects.data()[0];
		ConsoleObject->type = OBJ_PLAYER;
		ConsoleObject->id = 0;
		ConsoleObject->shields = 100 * F1_0;
		ConsoleObject->ctype.player_info = {};
		ConsoleObject->ctype.player_info.energy = 100 * F1_0;
		Player_dead_state = 0;
		Newdemo_state = ND_STATE_NORMAL;
		Endlevel_sequence = 0;
		endlevel_data_loaded = 0;
		Control_center_destroyed = 0;
		// A reactor that never fires: no level start readied this one, and a
		// reactor an earlier test woke would shoot at the ship and take the
		// object slots of the dead.
		Control_center_present = 0;
		Control_center_been_hit = Control_center_player_been_seen = 0;
		// No code typed in an earlier test stops the firing or the robots.
		cheats = {};
		FrameTime = F1_0 / 8;
		GameTime64 = 100 * F1_0;
		d_tick_count = 0;
		d_tick_step = false;
		vkc::d_srand(1);
		init_all_matcens();
		// No message of an earlier test holds back the same one again.
		HUD_clear_messages();
	}

	static void step_frame()
	{
		vks::GameTime64 += vks::FrameTime;
	}
};

} // namespace sample_level
