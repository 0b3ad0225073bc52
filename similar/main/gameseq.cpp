/*
 * Level sequencing: the level being played, and starting a game.
 *
 * Starting a game is a least form until level sequencing is written: it
 * resets the player's game record, shows the level's briefing, loads the
 * level file and opens the game window.
 */
#include "gameseq.h"

#include "console.h"
#include "endlevel.h"
#include "errors.h"
#include "frametime.h"
#include "game.h"
#include "gamepal.h"
#include "gamesave.h"
#include "menu.h"
#include "mission.h"
#include "player.h"
#include "playsave.h"
#include "titles.h"

namespace vks
{

int Current_level_num;
std::array<char, 36> Current_level_name;
std::array<char, 13> Current_level_palette{"groupa.256"};
int Difficulty_level;
int First_secret_visit = 1;

const char *get_level_file(int level_num)
{
	if (!Current_mission)
		return nullptr;
	if (level_num > 0 && level_num <= Current_mission->last_level)
		return Current_mission->level_names[level_num - 1].data();
	if (level_num < 0 && -level_num <= Current_mission->n_secret_levels)
		return Current_mission->secret_level_names[-level_num - 1].data();
	return nullptr;
}

void StartNewGame(int start_level)
{
	Game_mode = 0;
	player &plr = Players[Player_num];
	plr.level = 1;
	plr.score = 0;
	plr.time_total = 0;
	plr.hours_total = 0;
	plr.num_kills_total = 0;
	plr.num_robots_total = 0;
	plr.hostages_rescued_total = 0;
	plr.hostages_total = 0;
	First_secret_visit = 1;
	StartNewLevel(start_level);
	plr.starting_level = static_cast<int8_t>(start_level);
}

void StartNewLevel(int level_num)
{
	hide_menus();
	GameTime64 = 0;
	if (Current_mission)
		do_briefing_screens(Current_mission->briefing_text_filename.data(), level_num);
	const char *const file = get_level_file(level_num);
	con_printf(CON_DEBUG, "Loading level %d from <%s>", level_num, file ? file : "");
	const int r = file ? load_level(file) : -1;
	if (r)
		Error("similar/main/gameseq", __LINE__, __func__, "Couldn't load level file <%s>, error = %d", file ? file : "", r);
	Current_level_num = level_num;
	load_endlevel_data(level_num);
	Players[Player_num].level = static_cast<int8_t>(level_num);
#if VK_GAME == 2
	load_palette(Current_level_palette.data(), 1, 1);
#endif // VK_GAME == 2
	set_highest_level(static_cast<unsigned>(level_num > 0 ? level_num : 0));
	set_screen_mode(SCREEN_KIND_GAME);
	if (!Game_wind)
		game();
}

// Ending levels comes with the game loop; until then these leave the level
// as it is.
void PlayerFinishedLevel(int)
{
}

void DoPlayerDead()
{
}

void EnterSecretLevel()
{
}

void ExitSecretLevel()
{
}

bool p_secret_level_destroyed()
{
	return false;
}

namespace
{

constexpr vkc::fix ONE_HOUR = 3600 * F1_0;

// Add FrameTime to a time below an hour, carrying whole hours.
void add_time(vkc::fix &time, int &hours)
{
	time += FrameTime;
	if (time > ONE_HOUR)
	{
		time -= ONE_HOUR;
		++hours;
	}
}

} // namespace

void update_player_stats()
{
	player &p = Players[Player_num];
	add_time(p.time_level, p.hours_level);
	add_time(p.time_total, p.hours_total);
}

} // namespace vks
