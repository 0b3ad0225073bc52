/*
 * Cockpit and status-bar gauges, the score with its extra lives and the
 * homing-missile warning.
 */
#include "gauges.h"

#include "args.h"
#include "cheats.h"
#include "digi.h"
#include "endlevel.h"
#include "frametime.h"
#include "gr.h"
#include "hudmsg.h"
#include "game-seams.h"
#include "hud-local.h"
#include "multi.h"
#include "newdemo.h"
#include "object.h"
#include "player.h"
#include "powerup.h"

namespace vks
{

int Color_0_31_0 = -1;
int score_display;
fix score_time;
fix64 Last_warning_beep_time;

std::array<int, 2> weapon_box_user;
std::array<fix, 2> static_time;
std::array<int, 2> old_weapon = {-1, -1};
int old_laser_level = -1;

const std::array<gauge_box, 8> gauge_boxes = {{
    {63, 151, 121, 193},
    {202, 151, 263, 193},
    {34, 153, 89, 196},
    {169, 153, 224, 196},
    {121, 364, 242, 470},
    {404, 363, 529, 469},
    {68, 381, 179, 473},
    {338, 381, 449, 473},
}};

namespace
{

constexpr int EXTRA_SHIP_SCORE = 50000;
constexpr int TEXT_EXTRA_LIFE = 10;
constexpr int SOUND_HOMING_WARNING = 122;
constexpr unsigned POW_EXTRA_LIFE = 0;

bool is_multi_not_coop()
{
	return (Game_mode & GM_NETWORK) && !(Game_mode & GM_MULTI_COOP);
}

// Lives for every 50,000 points crossed from old_score to the player's
// score; whether any was gained.
bool award_extra_lives(int old_score)
{
	auto &plr = Players[Player_num];
	const int gained = plr.score / EXTRA_SHIP_SCORE - old_score / EXTRA_SHIP_SCORE;
	if (gained <= 0)
		return false;
	plr.lives = static_cast<uint8_t>(plr.lives + gained);
	return true;
}

void play_extra_life_sound()
{
	const int sound = Powerup_info[POW_EXTRA_LIFE].hit_sound;
	if (sound > -1)
		digi_play_sample(sound, F1_0);
}

} // namespace

void add_points_to_score(int points)
{
	score_time += F1_0 * 2;
	score_display += points;
	if (score_time > F1_0 * 4)
		score_time = F1_0 * 4;
	if (points == 0 || cheats.enabled)
		return;
	if (is_multi_not_coop())
		return;
	auto &plr = Players[Player_num];
	const int old_score = plr.score;
	plr.score += points;
	if (Newdemo_state == ND_STATE_RECORDING)
		newdemo_record_player_score(points);
	if (Game_mode & GM_MULTI_COOP)
		multi_send_score();
	if (Game_mode & GM_NETWORK)
		return;
	if (award_extra_lives(old_score))
	{
		powerup_basic_str(20, 20, 20, 0, game_text(TEXT_EXTRA_LIFE));
		play_extra_life_sound();
	}
}

void add_bonus_points_to_score(int points)
{
	if (points == 0 || cheats.enabled)
		return;
	auto &plr = Players[Player_num];
	const int old_score = plr.score;
	plr.score += points;
	if (Newdemo_state == ND_STATE_RECORDING)
		newdemo_record_player_score(points);
	if (Game_mode & GM_NETWORK)
		return;
	if (award_extra_lives(old_score))
		play_extra_life_sound();
}

fix homing_warning_interval(fix distance)
{
	fix interval = distance / 256;
	if (interval < F1_0 / 16)
		interval = F1_0 / 16;
	if (interval > F1_0 / 2)
		interval = F1_0 / 2;
	return interval;
}

void play_homing_warning()
{
	if (Endlevel_sequence || Player_dead_state || !ConsoleObject)
		return;
	const fix dist = ConsoleObject->ctype.player_info.homing_object_dist;
	if (dist < 0)
		return;
	const fix interval = homing_warning_interval(dist);
	if (GameTime64 < Last_warning_beep_time || GameTime64 > Last_warning_beep_time + interval)
	{
		digi_play_sample(SOUND_HOMING_WARNING, F1_0);
		Last_warning_beep_time = GameTime64;
	}
}

void init_gauges()
{
	old_weapon = {-1, -1};
	old_laser_level = -1;
#if VK_GAME == 2
	weapon_box_user = {WBU_WEAPON, WBU_WEAPON};
#endif // VK_GAME == 2
}

void close_gauges()
{
}

bool hud_hires()
{
	const auto &screen = grd_curscreen;
	if (!screen || screen->get_screen_width() < 640 || screen->get_screen_height() < 480)
		return false;
#if VK_GAME == 2
	return !GameArg.GfxSkipHiresGFX;
#else
	return true;
#endif // VK_GAME == 2
}

int hud_scale_x(int x, bool hires)
{
	const int w = grd_curscreen ? grd_curscreen->get_screen_width() : (hires ? 640 : 320);
	return static_cast<int>(0.5 + static_cast<double>(x) * w / (hires ? 640 : 320));
}

int hud_scale_y(int y, bool hires)
{
	const int h = grd_curscreen ? grd_curscreen->get_screen_height() : (hires ? 480 : 200);
	return static_cast<int>(0.5 + static_cast<double>(y) * h / (hires ? 480 : 200));
}

int reticle_size(int canvas_h, int size_setting)
{
	if (size_setting < 0)
		size_setting = 0;
	if (size_setting > 7)
		size_setting = 7;
	return canvas_h / (4 * (8 - size_setting));
}

void render_gauges()
{
	// The gauges come with their pictures.
}

void draw_wbu_overlay(bool)
{
}

void update_laser_weapon_info()
{
}

void draw_hud()
{
	// Only the HUD messages so far.
	HUD_render_message_frame();
}

void show_reticle(int, int)
{
}

void show_HUD_names()
{
}

void show_mousefs_indicator(int, int, int, int, int, int)
{
}

} // namespace vks
