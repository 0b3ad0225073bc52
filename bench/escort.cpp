// The guide robot in a generated level of 9000 cube segments (the most a
// mine holds): the search through the mine for its next goal (the blue key
// in the far corner), a whole goal choice with its path, and its frame
// while it follows a goal it has.
#include "ai.h"
#include "escort.h"
#include "frametime.h"
#include "game.h"
#include "gamesave.h"
#include "gameseg.h"
#include "gen-level.h"
#include "maths.h"
#include "object.h"
#include "playsave.h"
#include "powerup.h"
#include "robot-fixture.h"
#include "robot.h"
#include "segment.h"

#include <benchmark/benchmark.h>

#include <cstring>

using namespace vks;

namespace
{

object *guide;
objnum_t guide_num;

void set_up()
{
	robot_fixture::load_block(MAX_SEGMENTS);
	robot_info &r = Robot_info[0];
	robot_fixture::plain_type(r);
	r.companion = 1;
	r.weapon_type = weapon_id_type::FLARE_ID;
	N_robot_types = 1;
	std::strcpy(PlayerCfg.GuidebotName.data(), "GUIDE-BOT");
	Game_mode = 0;
	GameTime64 = 100 * F1_0;
	FrameTime = F1_0 / 30;
	guide = &robot_fixture::make_robot(0, 1, robot_fixture::centre_of(1));
	guide_num = robot_fixture::number_of(*guide);
	const segnum_t far = static_cast<segnum_t>(Segments.get_count() - 1);
	obj_create(OBJ_POWERUP, POW_KEY_BLUE, far, robot_fixture::centre_of(far), nullptr, F1_0, CT_POWERUP, MT_NONE, RT_POWERUP);
	init_robots_for_level();
	init_ai_objects();
}

void BM_exists_in_mine_9000_segments(benchmark::State &state)
{
	set_up();
	for (auto _ : state)
		benchmark::DoNotOptimize(exists_in_mine(0, OBJ_POWERUP, POW_KEY_BLUE, -1));
}
BENCHMARK(BM_exists_in_mine_9000_segments);

void BM_escort_goal_choice_and_path_9000_segments(benchmark::State &state)
{
	set_up();
	for (auto _ : state)
	{
		Escort_goal_object = escort_set_goal_object();
		ai_reset_all_paths();
		escort_create_path_to_goal(vmobjptridx(guide_num));
	}
}
BENCHMARK(BM_escort_goal_choice_and_path_9000_segments);

// The usual frame: a goal is being followed and the player is in sight.
void BM_do_escort_frame_following(benchmark::State &state)
{
	set_up();
	Escort_goal_object = ESCORT_GOAL_BLUE_KEY;
	guide->ctype.ai_info.ail.mode = ai_mode::AIM_GOTO_OBJECT;
	guide->ctype.ai_info.path_length = 10;
	guide->ctype.ai_info.cur_path_index = 0;
	for (auto _ : state)
	{
		Escort_last_path_created = Buddy_last_seen_player = GameTime64;
		do_escort_frame(vmobjptridx(guide_num), 30 * F1_0, 2);
	}
}
BENCHMARK(BM_do_escort_frame_following);

} // namespace
