/*
 * Cockpit and status-bar gauges, the score with its extra lives and the
 * homing-missile warning.
 */
#include "gauges.h"

#include "3d.h"
#include "args.h"
#include "bm.h"
#include "cheats.h"
#include "cntrlcen.h"
#include "console.h"
#include "controls.h"
#include "digi.h"
#include "effects.h"
#include "endlevel.h"
#include "frametime.h"
#include "fvi.h"
#include "game-seams.h"
#include "game.h"
#include "gamecntl.h"
#include "gamefont.h"
#include "gameseq.h"
#include "gr-draw.h"
#include "gr-font.h"
#include "gr.h"
#include "hud-local.h"
#include "hudmsg.h"
#include "kconfig.h"
#include "multi.h"
#include "newdemo.h"
#include "object.h"
#include "ogl-draw.h"
#include "ogl_init.h"
#include "piggy.h"
#include "player.h"
#include "playsave.h"
#include "powerup.h"
#include "rle.h"
#include "timer.h"
#include "weapon.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vks
{

// Draws the local player's state as numbers, bars and icons, and keeps the score with its extra
// lives. The drawing has two entry points: render_gauges paints the cockpit or status-bar panel on
// the default canvas, and draw_hud paints the text overlay on the current one. Both read the
// player through ConsoleObject and return early when it is null. Panel positions are given for a
// 320x200 or a 640x480 layout, chosen by hud_hires and scaled to the real screen. State such as
// the box fades and the added-points timer lives in file variables between frames, and several
// drawing steps also write demo records.
int Color_0_31_0 = -1;
// Points gathered for the added-points text. Zero means that there is nothing to show; the text
// keeps growing while awards arrive before score_time runs out, and is then set back to zero.
int score_display;
// Fixed-point seconds left for the added-points text. add_points_to_score extends it, and the
// status-bar or HUD version of the text takes the frame time off it.
fix score_time;
// Game time of the last homing beep, from which play_homing_warning measures the gap to the next
// one.
fix64 Last_warning_beep_time;

// What occupies each weapon box: index 0 is the primary box, index 1 the secondary.
// draw_weapon_boxes handles the weapon and static values and leaves a box with another user alone.
std::array<int, 2> weapon_box_user;
// How long static has been running in each box. draw_static adds the frame time and gives the box
// back to the weapon once the effect's play time is reached.
std::array<fix, 2> static_time;
// The weapon last settled in each box, or -1 to make draw_weapon_box paint the current weapon at
// once, with no fade from an earlier one.
std::array<int, 2> old_weapon = {-1, -1};
// Laser level that goes with old_weapon[0]. A fade-out still needs it, because the old laser
// picture and text are drawn until the box has gone dark.
int old_laser_level = -1;

// The index is built from three choices: add 1 for the secondary box, 2 for the status bar and 4
// for the high-resolution layout. The secondary box of the high-resolution status bar is therefore
// entry 7. box_layout stores these indices and draw_static computes them, so the order must not
// change.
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
constexpr int SOUND_HOMING_WARNING = 122;
constexpr unsigned POW_EXTRA_LIFE = 0;

// True in a network game without cooperative play. There the displays show kills in place of the
// score, and add_points_to_score leaves the score alone.
bool is_multi_not_coop()
{
	return (Game_mode & GM_NETWORK) && !(Game_mode & GM_MULTI_COOP);
}

// Lives for every 50,000 points crossed from old_score to the player's
// score; whether any was gained.
bool award_extra_lives(int old_score)
{
	auto &plr = Players[Player_num];
	// Integer division counts the thresholds passed by each score, so one large award can give
	// several lives: going from 49,000 to 101,000 yields 2 - 0 = 2. A score that falls or stays
	// within the same 50,000 gives zero or less and no life.
	const int gained = plr.score / EXTRA_SHIP_SCORE - old_score / EXTRA_SHIP_SCORE;
	if (gained <= 0)
		return false;
	plr.lives = static_cast<uint8_t>(plr.lives + gained);
	return true;
}

void play_extra_life_sound()
{
	// A sound number of -1 means that the powerup has no pickup sound.
	const int sound = Powerup_info[POW_EXTRA_LIFE].hit_sound;
	if (sound > -1)
		digi_play_sample(sound, F1_0);
}

} // namespace

// Adds points earned in play. The on-screen amount is updated first, then the real score, the demo
// record and the cooperative score message. Extra lives come last and are given outside network
// games only, since they need the score from both before and after the award.
void add_points_to_score(int points)
{
	// Each call buys two more seconds of display, up to four in all, so a quick run of awards
	// cannot leave the text on screen for long after the last one.
	score_time += F1_0 * 2;
	score_display += points;
	if (score_time > F1_0 * 4)
		score_time = F1_0 * 4;
	// The display variables have already changed here on purpose of order: with cheats on, the
	// text still appears, but the drawing code replaces the amount with the cheater text while the
	// score stays as it was.
	if (points == 0 || cheats.enabled)
		return;
	if (is_multi_not_coop())
		return;
	auto &plr = Players[Player_num];
	// The old score must be taken before the addition, because award_extra_lives compares it with
	// the player's updated score.
	const int old_score = plr.score;
	plr.score += points;
	con_printf(CON_DEBUG, "Score %d", plr.score);
	if (Newdemo_state == ND_STATE_RECORDING)
		newdemo_record_player_score(points);
	if (Game_mode & GM_MULTI_COOP)
		multi_send_score();
	if (Game_mode & GM_NETWORK)
		return;
	if (award_extra_lives(old_score))
	{
		powerup_basic_str(20, 20, 20, 0, game_text(TXT_EXTRA_LIFE));
		play_extra_life_sound();
	}
}

// Adds bonus points straight to the score. Unlike add_points_to_score it leaves score_display and
// score_time alone, so no added-points text appears, and an extra life is announced by the sound
// without a HUD message.
void add_bonus_points_to_score(int points)
{
	if (points == 0 || cheats.enabled)
		return;
	auto &plr = Players[Player_num];
	const int old_score = plr.score;
	plr.score += points;
	con_printf(CON_DEBUG, "Score %d", plr.score);
	if (Newdemo_state == ND_STATE_RECORDING)
		newdemo_record_player_score(points);
	if (Game_mode & GM_NETWORK)
		return;
	if (award_extra_lives(old_score))
		play_extra_life_sound();
}

// Gives the gap between warning beeps: the distance divided by 256, held between 1/16 and 1/2
// second. A missile at 64.0 units gives 0.25 seconds; anything nearer than 16.0 gets the shortest
// gap and anything beyond 128.0 the longest, so the beeps quicken as it closes in.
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
	// A negative distance means that no homing object is being reported. Zero is a valid distance
	// and gives the fastest beeping.
	if (dist < 0)
		return;
	const fix interval = homing_warning_interval(dist);
	// The first test covers a game clock that has moved back behind the last beep. Without it the
	// warning would stay silent until the clock had caught up with the old time.
	if (GameTime64 < Last_warning_beep_time || GameTime64 > Last_warning_beep_time + interval)
	{
		digi_play_sample(SOUND_HOMING_WARNING, F1_0);
		Last_warning_beep_time = GameTime64;
	}
}

// Forgets what the weapon boxes showed. With -1 in old_weapon the next draw_weapon_box call paints
// the current weapon directly and settles the box.
void init_gauges()
{
	old_weapon = {-1, -1};
	old_laser_level = -1;
#if VK_GAME == 2
	weapon_box_user = {WBU_WEAPON, WBU_WEAPON};
#endif // VK_GAME == 2
}

// Chooses between the 640x480 and 320x200 layouts. The answer selects both the coordinates and the
// picture table, and the drawing functions also use it as an array index, so one gauge must use
// the same value for its position and its picture.
bool hud_hires()
{
	const auto &screen = grd_curscreen;
	if (!screen || screen->get_screen_width() < 640 || screen->get_screen_height() < 480)
		return false;
#if VK_GAME == 2
	return !GameArg.GfxSkipHiresGFX;
#else
	// Only when the tables hold the high-resolution gauges.
	return Gauges_hires[0].index != 0;
#endif // VK_GAME == 2
}

// Converts a layout x to a screen x, rounded to the nearest pixel for positive values. On a
// 1366-pixel screen a high-resolution x of 7 becomes 14.94 and so 15. With no screen the layout
// width stands in for the real one and x comes back unchanged.
int hud_scale_x(int x, bool hires)
{
	const int w = grd_curscreen ? grd_curscreen->get_screen_width() : (hires ? 640 : 320);
	return static_cast<int>(0.5 + static_cast<double>(x) * w / (hires ? 640 : 320));
}

// Vertical counterpart of hud_scale_x with a base of 200 or 480 lines. On a 768-line screen a
// low-resolution y of 10 becomes 38. The two axes scale independently, so pictures may be
// stretched; scaled_min_ratio avoids that.
int hud_scale_y(int y, bool hires)
{
	const int h = grd_curscreen ? grd_curscreen->get_screen_height() : (hires ? 480 : 200);
	return static_cast<int>(0.5 + static_cast<double>(y) * h / (hires ? 480 : 200));
}

// Turns the size setting into pixels, as a fraction of the canvas height. On 480 lines, setting 0
// gives 480 / 32 = 15, setting 4 gives 30 and setting 7 gives 120. The clamp to 7 also keeps the
// divisor from reaching zero.
int reticle_size(int canvas_h, int size_setting)
{
	if (size_setting < 0)
		size_setting = 0;
	if (size_setting > 7)
		size_setting = 7;
	return canvas_h / (4 * (8 - size_setting));
}

namespace
{

using vkc::grs_bitmap;

constexpr fix CLOAK_TIME_MAX = F1_0 * 30;
constexpr fix INVULNERABLE_TIME_MAX = F1_0 * 30;
constexpr unsigned STATIC_EFFECT = 99;

// Weapon-box fading: 0 settled, 1 fading out, 2 fading in.
std::array<int, 2> weapon_box_states;
// Fixed-point fade level of each box, from 0 for dark to 33 for fully shown. It has a meaning
// while the box state is not 0.
std::array<fix, 2> weapon_box_fade_values;
// Fade level of the ship picture. An uncloaked ship holds it at 33; under cloak it drops to 0 and
// swings between the two as the cloak runs out.
int cloak_fade_value = 33;
fix cloak_fade_timer;
int invulnerable_frame;
fix64 invulnerable_next_frame;
// Left edges of the last deaths and added-points texts.
int last_deaths_x = -1, last_score_added_x = -1;

// The cockpit window frame pieces and the decoded picture they view.
constexpr std::size_t COCKPIT_BUFFER_SIZE = 1024 * 1024;
// Holds the pixels that WinBoxOverlay.picture and its pieces point into, so it has to stay
// allocated for as long as they are in use.
std::unique_ptr<uint8_t[]> cockpitbuf;
// Caches the decoded cockpit picture and the two frame pieces cut from it. The pieces refer to the
// picture and the picture to cockpitbuf, so they are let go in that order.
struct wbu_overlay_state
{
	// Pixel pointer and size of the source picture the cache was made from. They are only
	// compared, to notice that another picture has been loaded.
	const uint8_t *cur = nullptr;
	int cur_w = 0, cur_h = 0;
	vkc::grs_bitmap picture{};
	std::array<vkc::grs_subbitmap_ptr, 2> pieces;
} WinBoxOverlay;

// Scales a length by the smaller screen ratio so that an icon keeps its shape when both its width
// and height pass through here. On a 1280x480 screen in the high-resolution layout the ratios are
// 200 and 100 percent, so a length of 10 stays 10.
int scaled_min_ratio(int v, bool hires)
{
	// The smaller of the two screen ratios, compared as whole percentages.
	const int w = grd_curscreen ? grd_curscreen->get_screen_width() : 1;
	const int h = grd_curscreen ? grd_curscreen->get_screen_height() : 1;
	const int px = static_cast<int>(0.5 + 100.0 * w / (hires ? 640 : 320));
	const int py = static_cast<int>(0.5 + 100.0 * h / (hires ? 480 : 200));
	return px > py ? hud_scale_y(v, hires) : hud_scale_x(v, hires);
}

// Finds a gauge picture and pages it in. It returns null for a number outside the table and for an
// entry with index 0, which marks an absent picture; callers test for null and draw nothing or use
// a substitute size.
grs_bitmap *gauge_bitmap(unsigned gauge, bool hires)
{
	if (gauge >= Gauges.size())
		return nullptr;
	const bitmap_index bi = hires ? Gauges_hires[gauge] : Gauges[gauge];
	if (!bi.index)
		return nullptr;
	return piggy_paged_in(bi);
}

// Draw a picture at a layout position, its size scaled with it.
void hud_bitblt(int x, int y, grs_bitmap &bm, bool hires)
{
	ogl_ubitmapm_cs(hud_scale_x(x, hires), hud_scale_y(y, hires), hud_scale_x(bm.bm_w, hires), hud_scale_y(bm.bm_h, hires), bm, -1, F1_0);
}

void hud_gauge_bitblt(int x, int y, unsigned gauge, bool hires)
{
	if (grs_bitmap *const bm = gauge_bitmap(gauge, hires))
		hud_bitblt(x, y, *bm, hires);
}

void set_hud_font()
{
	// If the font is not loaded, the canvas keeps the font it has.
	if (Gamefonts[4])
		gr_set_curfont(Gamefonts[4].get());
}

// Measures with the font that is current at the time, so the HUD font must be selected before a
// position is derived from this width.
int text_width(const char *text)
{
	int w = 0;
	gr_get_string_size(text, &w, nullptr, nullptr);
	return w;
}

int font_height()
{
	return grd_curcanv->cv_font ? grd_curcanv->cv_font->ft_h : 0;
}

// Every digit '1' of text as the narrow character 132.
void narrow_ones(char *text)
{
	// Replaces one byte by one byte, so the length stays the same and the text needs no extra
	// room. Measure the width afterwards, because the other character is narrower.
	for (; *text; ++text)
		if (*text == '1')
			*text = static_cast<char>(132);
}

bool is_status_bar()
{
	return PlayerCfg.CockpitMode[1] == CM_STATUS_BAR;
}

// Dereferences ConsoleObject without a test. Callers must already know that it is set, as
// render_gauges and draw_hud make sure before they start drawing.
const player_info &local_info()
{
	return ConsoleObject->ctype.player_info;
}

// Scaled vulcan ammunition as the HUD shows it.
unsigned vulcan_ammo_shown(const player_info &pi)
{
	// The factor is 835939 / 65536, about 12.76, so 1,000 stored units are shown as 12,755. The
	// product is formed in 64 bits because in 32 unsigned bits it would wrap from 5,138 units on.
	return static_cast<unsigned>((static_cast<uint64_t>(pi.vulcan_ammo) * 835939) >> 16);
}

void draw_ammo_info(int x, int y, int ammo_count)
{
	gr_set_fontcolor(hud_color(40, 0, 0), -1);
	gr_printf(x, y, "%03d", ammo_count);
}

// The layout of one weapon box: box entry, picture, name and ammunition.
struct weapon_box_layout
{
	// The first member indexes gauge_boxes. The others are layout coordinates that still have to
	// pass through hud_scale_x and hud_scale_y.
	int box, pic_x, pic_y, text_x, text_y, ammo_x, ammo_y;
};

// Looks up the layout by weapon type, then status bar, then resolution. Any type other than 0
// selects the secondary half, and the two flags serve directly as indices 0 and 1.
const weapon_box_layout &box_layout(int type, bool status_bar, bool hires)
{
	static const weapon_box_layout table[2][2][2] = {
	    {{{0, 64, 154, 87, 157, 93, 171}, {4, 125, 370, 182, 378, 186, 407}}, {{2, 35, 154, 58, 157, 64, 171}, {6, 69, 382, 118, 390, 126, 410}}},
	    {{{1, 234, 154, 207, 157, 213, 171}, {5, 466, 374, 413, 378, 428, 407}}, {{3, 196, 154, 171, 157, 180, 171}, {7, 385, 382, 340, 390, 348, 414}}},
	};
	return table[type ? 1 : 0][status_bar][hires];
}

void box_rect(int box, bool hires, int color)
{
	const auto &b = gauge_boxes[box];
	gr_rect(hud_scale_x(b.left, hires), hud_scale_y(b.top, hires), hud_scale_x(b.right, hires), hud_scale_y(b.bot, hires), color);
}

void draw_weapon_info_sub(unsigned info_index, int box, int pic_x, int pic_y, const char *name, int text_x, int text_y, bool hires)
{
	// The box is blacked out first so that the last weapon's picture and text cannot show through
	// the new ones.
	box_rect(box, hires, 0);
	// A number outside the table falls back to entry 0, which keeps the reference valid.
	const auto &wi = Weapon_info[info_index < Weapon_info.size() ? info_index : 0];
	// The high-resolution picture is used only with data of version 3 or later; older data gets
	// the normal picture even in the large layout.
	const bitmap_index pic = hires && Piggy_hamfile_version >= 3 ? wi.hires_picture : wi.picture;
	if (pic.index)
		if (grs_bitmap *const bm = piggy_paged_in(pic))
			hud_bitblt(pic_x, pic_y, *bm, hires);
	// The name and laser details belong to the Standard mode. In the other modes draw_weapon_info
	// puts a weapon list in the box instead.
	if (PlayerCfg.HudMode != HudType::Standard)
		return;
	gr_set_fontcolor(hud_color(0, 40, 0), -1);
	const int x = hud_scale_x(text_x, hires);
	int y = hud_scale_y(text_y, hires);
	gr_string(x, y, name);
	// Entry 30 is the one draw_weapon_info substitutes for higher laser levels, so both numbers
	// need the level line. Levels are stored from 0 and shown from 1.
	if (info_index == LASER_ID || info_index == 30)
	{
		y += LINE_SPACING();
		gr_printf(x, y, "%s: %i", game_text(TXT_LASER_LEVEL), local_info().laser_level + 1);
		if (local_info().powerup_flags & PLAYER_FLAGS_QUAD_LASERS)
			gr_string(x, y + LINE_SPACING(), game_text(TXT_QUAD));
	}
}

// Picks the table entry, name and layout for one box and draws it. A weapon number outside its
// table returns before anything is drawn, so the box then keeps its earlier contents.
void draw_weapon_info(int weapon_type, int weapon_num, int laser_level, bool hires)
{
	const auto &l = box_layout(weapon_type, is_status_bar(), hires);
	if (weapon_type == 0)
	{
		if (weapon_num < 0 || static_cast<std::size_t>(weapon_num) >= MAX_PRIMARY_WEAPONS)
			return;
		unsigned info = Primary_weapon_to_weapon_info[weapon_num];
		// Stored laser levels 0 to 3 use the ordinary laser entry; from 4 up, shown to the player
		// as level 5, the picture comes from entry 30.
		if (info == LASER_ID && laser_level > 3)
			info = 30;
		draw_weapon_info_sub(info, l.box, l.pic_x, l.pic_y, game_text(TXT_PRIMARY_SHORT + weapon_num), l.text_x, l.text_y, hires);
		if (PlayerCfg.HudMode != HudType::Standard && weapon_box_user[0] == WBU_WEAPON)
			hud_show_primary_weapons_mode(0, hud_scale_x(l.ammo_x, hires), hud_scale_y(l.ammo_y, hires));
	}
	else
	{
		if (weapon_num < 0 || static_cast<std::size_t>(weapon_num) >= N_SECONDARY_SLOTS)
			return;
		draw_weapon_info_sub(Secondary_weapon_to_weapon_info[weapon_num], l.box, l.pic_x, l.pic_y, game_text(TXT_SECONDARY_SHORT + weapon_num), l.text_x, l.text_y, hires);
		if (PlayerCfg.HudMode != HudType::Standard && weapon_box_user[1] == WBU_WEAPON)
			hud_show_secondary_weapons_mode(0, hud_scale_x(l.ammo_x, hires), hud_scale_y(l.ammo_y, hires));
	}
}

// Runs the static effect in one box and ends it. The clock advances before any of the drawing
// checks, so the box returns to its weapon on time even in the low-resolution layout, where no
// static is painted.
void draw_static(int win, bool hires)
{
	static_time[win] += FrameTime;
	if (STATIC_EFFECT >= Effects.size())
		return;
	const auto &vc = Effects[STATIC_EFFECT].vc;
	if (static_time[win] >= vc.play_time)
	{
		weapon_box_user[win] = WBU_WEAPON;
		return;
	}
	if (!hires || !vc.num_frames || vc.play_time <= 0)
		return;
	// Maps elapsed time to a frame: with 8 frames over 1.0 second, 0.5 seconds gives frame 4. The
	// multiplication is done in 64 bits because a fixed-point time multiplied by the frame count
	// can outgrow 32.
	const unsigned frame = static_cast<unsigned>(static_cast<int64_t>(static_time[win]) * vc.num_frames / vc.play_time);
	if (frame >= vc.num_frames || frame >= vc.frames.size())
		return;
	grs_bitmap *const bm = piggy_paged_in(vc.frames[frame]);
	if (!bm)
		return;
	// The picture is drawn once from each corner so that the copies together cover a box larger
	// than one picture. The +1 is there because the right and bottom edges belong to the box. Only
	// high resolution gets this far, hence the base entries 4 and 6.
	const auto &b = gauge_boxes[(is_status_bar() ? 6 : 4) + win];
	const int right = b.right - bm->bm_w + 1, bottom = b.bot - bm->bm_h + 1;
	hud_bitblt(b.left, b.top, *bm, hires);
	hud_bitblt(b.left, bottom, *bm, hires);
	hud_bitblt(right, b.top, *bm, hires);
	hud_bitblt(right, bottom, *bm, hires);
}

// Draws one box and moves its fade along. From settled, a weapon change starts a fade-out that
// still shows the old weapon; at zero the new weapon takes over and fades in. The darkening is
// applied last, over whatever was drawn.
void draw_weapon_box(int weapon_type, int weapon_num, bool hires)
{
	const int laser_level = local_info().laser_level;
	auto &state = weapon_box_states[weapon_type];
	auto &fade = weapon_box_fade_values[weapon_type];
	// For the lasers a new level counts as a change too, since it alters the picture or the text
	// while the weapon number stays the same.
	const bool changed = weapon_num != old_weapon[weapon_type] || (weapon_type == 0 && weapon_num == LASER_INDEX && laser_level != old_laser_level);
	// A fade starts only from a settled box that has already shown a weapon, and only in Standard
	// mode. In the other modes the last branch swaps the weapon at once.
	if (changed && state == 0 && old_weapon[weapon_type] != -1 && PlayerCfg.HudMode == HudType::Standard)
	{
		state = 1;
		fade = F1_0 * 33;
	}
	if (old_weapon[weapon_type] == -1)
	{
		draw_weapon_info(weapon_type, weapon_num, laser_level, hires);
		old_weapon[weapon_type] = weapon_num;
		if (weapon_type == 0)
			old_laser_level = laser_level;
		state = 0;
	}
	else if (state == 1)
	{
		// The old weapon and its laser level are drawn until the box is dark, so the swap itself
		// is never seen.
		draw_weapon_info(weapon_type, old_weapon[weapon_type], old_laser_level, hires);
		// The level falls 68 steps a second, so the 33 steps take just under half a second at any
		// frame rate.
		fade -= FrameTime * 68;
		if (fade <= 0)
		{
			old_weapon[weapon_type] = weapon_num;
			if (weapon_type == 0)
				old_laser_level = laser_level;
			state = 2;
			fade = 0;
		}
	}
	else if (state == 2)
	{
		// A change during the fade-in turns it round without touching the fade level, so the box
		// darkens again from where it stands and does not jump to full brightness.
		if (changed)
			state = 1;
		else
		{
			draw_weapon_info(weapon_type, weapon_num, laser_level, hires);
			fade += FrameTime * 68;
			if (fade >= F1_0 * 33)
			{
				// With -1 stored, the next frame takes the first branch, paints the weapon again
				// without darkening and records it as settled.
				old_weapon[weapon_type] = -1;
				state = 0;
			}
		}
	}
	else
	{
		draw_weapon_info(weapon_type, weapon_num, laser_level, hires);
		old_weapon[weapon_type] = weapon_num;
		if (weapon_type == 0)
			old_laser_level = laser_level;
	}
	if (state != 0)
	{
		// A black rectangle over the finished box makes the fade. The fixed-point level is cut to
		// whole steps and clamped to 0-33, since a long frame can carry it past either end.
		// Blending is switched off again so that later gauges are not faded.
		gr_settransblend(std::clamp(fade >> 16, 0, 33), 0);
		box_rect(box_layout(weapon_type, is_status_bar(), hires).box, hires, 0);
		gr_settransblend(GR_FADE_OFF, 0);
	}
}

void draw_weapon_boxes(bool hires)
{
	const auto &pi = local_info();
	const bool sb = is_status_bar();
	for (int box = 0; box < 2; ++box)
	{
		if (weapon_box_user[box] == WBU_STATIC)
		{
			draw_static(box, hires);
			continue;
		}
		if (weapon_box_user[box] != WBU_WEAPON)
			continue;
		draw_weapon_box(box, box ? pi.Secondary_weapon : pi.Primary_weapon, hires);
		// The ammunition number waits until the box has settled. In modes other than Standard the
		// weapon list already carries the amounts.
		if (weapon_box_states[box] != 0 || PlayerCfg.HudMode != HudType::Standard)
			continue;
		const auto &l = box_layout(box, sb, hires);
		const int x = hud_scale_x(l.ammo_x, hires), y = hud_scale_y(l.ammo_y, hires);
		if (box == 0)
		{
			const unsigned w = pi.Primary_weapon;
#if VK_GAME == 2
			const bool vulcan_kind = w == VULCAN_INDEX || w == GAUSS_INDEX;
#else
			const bool vulcan_kind = w == VULCAN_INDEX;
#endif // VK_GAME == 2
			if (vulcan_kind)
			{
				const int ammo = static_cast<int>(vulcan_ammo_shown(pi));
				draw_ammo_info(x, y, ammo);
				if (Newdemo_state == ND_STATE_RECORDING)
					newdemo_record_primary_ammo(ammo);
			}
#if VK_GAME == 2
			else if (w == OMEGA_INDEX)
			{
				// Turns a charge of 1.0 into 100, so 0.5 is shown and recorded as 50.
				const int charge = pi.Omega_charge * 100 / F1_0;
				draw_ammo_info(x, y, charge);
				if (Newdemo_state == ND_STATE_RECORDING)
					newdemo_record_primary_ammo(charge);
			}
#endif // VK_GAME == 2
		}
		else if (pi.Secondary_weapon >= 0 && static_cast<std::size_t>(pi.Secondary_weapon) < N_SECONDARY_SLOTS)
		{
			const int ammo = pi.secondary_ammo[pi.Secondary_weapon];
			draw_ammo_info(x, y, ammo);
			if (Newdemo_state == ND_STATE_RECORDING)
				newdemo_record_secondary_ammo(ammo);
		}
	}
}

void show_cockpit_cloak_invul_timer(fix64 time_left, int y)
{
	gr_set_fontcolor(hud_color(62, 62, 62), -1);
	char text[24];
	// Whole seconds are shown, cut and not rounded, so 2.9 appears as 2. A time that has already
	// run out appears as 0 instead of turning into a huge unsigned number.
	std::snprintf(text, sizeof(text), "%lu", static_cast<unsigned long>(time_left > 0 ? time_left / F1_0 : 0));
	// The same divisors place the shield numbers in the two panels, so the countdown lines up with
	// them.
	const double div = is_status_bar() ? 2.266 : 1.951;
	gr_string(static_cast<int>(grd_curscreen->get_screen_width() / div) - text_width(text) / 2, y, text);
}

// Draws the ship and then a black rectangle over it whose blend level gives the cloak fade. The
// ship fades out after cloaking, stays hidden, and pulses during the last three seconds as a
// warning.
void draw_player_ship(bool cloaked, int x, int y, bool hires)
{
	const auto &pi = local_info();
	if (!cloaked)
	{
		cloak_fade_value = 33;
		cloak_fade_timer = 0;
	}
	else
	{
		// Kept between frames because the pulse needs its direction: it is only changed when the
		// level reaches one end.
		static int step;
		if (GameTime64 - pi.cloak_time < F1_0)
			step = -2;
		else if (pi.cloak_time + CLOAK_TIME_MAX - GameTime64 > F1_0 * 3)
		{
			// Between the first second and the last three the level is forced to 0, so the ship
			// stays hidden whatever the fade had reached.
			step = 0;
			cloak_fade_value = 0;
		}
		else if (cloak_fade_value > 32)
			step = -2;
		else if (cloak_fade_value < 1)
			step = 2;
		cloak_fade_timer -= FrameTime;
		// The step is applied once per 1/64 second and the remainder is carried over, so the speed
		// does not depend on the frame rate. At 2 per tick the 33 levels take 17 ticks, a little
		// over a quarter of a second.
		while (cloak_fade_timer < 0)
		{
			cloak_fade_timer += F1_0 / 64;
			cloak_fade_value += step;
		}
		// Several ticks in one long frame, or a step of 2 from an odd level, can overshoot; the
		// clamp keeps the level within the range used for blending.
		cloak_fade_value = std::clamp(cloak_fade_value, 0, 33);
	}
	// The ship in the local player's colour, or the team's in team games.
	const unsigned colour = (Game_mode & GM_TEAM) ? get_team(Player_num) : Player_num % 8;
	grs_bitmap *const bm = gauge_bitmap(GAUGE_SHIPS + colour, hires);
	if (!bm)
		return;
	hud_bitblt(x, y, *bm, hires);
	gr_settransblend(cloak_fade_value, 0);
	// The cover reaches three layout units beyond the picture on each side, so the edges of the
	// ship fade with the rest.
	gr_rect(hud_scale_x(x - 3, hires), hud_scale_y(y - 3, hires), hud_scale_x(x + bm->bm_w + 3, hires), hud_scale_y(y + bm->bm_h + 3, hires), 0);
	gr_settransblend(GR_FADE_OFF, 0);
	// The countdown appears once the ship is at least about half faded. During the final pulse it
	// therefore comes and goes with the ship.
	if (cloak_fade_value <= 16 && PlayerCfg.CloakInvulTimer && Newdemo_state != ND_STATE_PLAYBACK)
		show_cockpit_cloak_invul_timer(pi.cloak_time + CLOAK_TIME_MAX - GameTime64, hud_scale_y(y + bm->bm_h / 2, hires));
}

// Chooses one of ten pictures, with 0 the fullest: 100 or more gives 0, 50 gives 4 and 0 gives 9.
// Shields must not be negative, or the result would run past the tenth picture; render_gauges
// raises them to at least 0.
unsigned shield_gauge(int shields)
{
	return shields >= 100 ? 0 : 9 - shields / 10;
}

void draw_shield_bar(int shields, bool hires)
{
	if (is_status_bar())
		hud_gauge_bitblt(hires ? 247 : 123, hires ? 395 : 163, GAUGE_SHIELDS + shield_gauge(shields), hires);
	else
		hud_gauge_bitblt(hires ? 292 : 146, hires ? 375 : 155, GAUGE_SHIELDS + shield_gauge(shields), hires);
}

void draw_invulnerable_ship(int shields, bool hires)
{
	const auto &pi = local_info();
	const fix64 left = pi.invulnerable_time + INVULNERABLE_TIME_MAX - GameTime64;
	// In the last four seconds the ordinary shield picture replaces the invulnerable one whenever
	// this timer bit is clear. The bit changes every half second, which makes the gauge blink
	// before the effect ends.
	if (left < F1_0 * 4 && !(timer_query() & 0x8000))
	{
		draw_shield_bar(shields, hires);
		return;
	}
	while (GameTime64 >= invulnerable_next_frame || invulnerable_next_frame - GameTime64 > F1_0)
	{
		invulnerable_next_frame = (invulnerable_next_frame > GameTime64 - F1_0 ? invulnerable_next_frame : GameTime64) + 6553;
		// The ten pictures follow one another in the gauge table; the index wraps from 9 to 0 and
		// so stays within them.
		invulnerable_frame = (invulnerable_frame + 1) % 10;
	}
	const bool sb = is_status_bar();
	const int x = sb ? (hires ? 247 : 123) : (hires ? 292 : 146);
	const int y = sb ? (hires ? 395 : 163) : (hires ? 375 : 155);
	hud_gauge_bitblt(x, y, GAUGE_INVULNERABLE + invulnerable_frame, hires);
	if (PlayerCfg.CloakInvulTimer && Newdemo_state != ND_STATE_PLAYBACK)
		show_cockpit_cloak_invul_timer(left, hud_scale_y(y + 8, hires));
}

void draw_numerical_display(int shields, int energy)
{
	const int w = grd_curscreen->get_screen_width(), h = grd_curscreen->get_screen_height();
	char text[16];
	std::snprintf(text, sizeof(text), "%d", shields);
	gr_set_fontcolor(hud_color(28, 28, 46), -1);
	gr_string(static_cast<int>(w / 1.951) - text_width(text) / 2, static_cast<int>(h / 1.365), text);
	std::snprintf(text, sizeof(text), "%d", energy);
	gr_set_fontcolor(hud_color(50, 36, 12), -1);
	gr_string(static_cast<int>(w / 1.951) - text_width(text) / 2, static_cast<int>(h / 1.5), text);
}

void black_span(int x1, int x2, int y)
{
	// Both ends are painted, and a span whose ends have crossed is left out.
	if (x1 <= x2)
		gr_rect(x1, y, x2, y, 0);
}

// Draws the two slanted energy bars full and then blacks out the spent part row by row. The left
// bar empties from its left end and the right bar from its right end, so what remains lies toward
// the middle. Energy of 100 or more leaves both full.
void draw_energy_bar(int energy, bool hires)
{
	const int lx = hires ? (VK_GAME == 1 ? 137 : 138) : 70, rx = hires ? 379 : 190, gy = hires ? 314 : 131;
	hud_gauge_bitblt(lx, gy, GAUGE_ENERGY_LEFT, hires);
	grs_bitmap *const left_bm = gauge_bitmap(GAUGE_ENERGY_LEFT, hires);
	(void)left_bm;
	if (energy < 100)
	{
		const int full = hires ? 125 : 63;
		// Width of the spent part. At 60 energy in the low-resolution layout it is 63 - 37 = 26
		// units before scaling.
		const int n = hud_scale_x(full - energy * full / 100, hires);
		// Sideways shift per row that follows the slant. At 640x480 it is 65 / 8, cut to 8, times
		// 0.125, or one pixel per row. The lower bound of 1 prevents a division by zero on a very
		// small screen.
		const double s = static_cast<double>(hud_scale_x(65, hires) / std::max(1, hud_scale_y(8, hires))) * 0.125;
		const int rows = hud_scale_y(hires ? 21 : 8, hires);
		const int x0 = hud_scale_x(lx, hires), y0 = hud_scale_y(gy, hires);
		for (int i = 0; i < rows; ++i)
		{
			const int left = static_cast<int>(hud_scale_x(hires ? 19 : 6, hires) - s * i);
			// The span ends at the spent width or at the bar's inner edge, whichever comes first.
			// At 640x480 with no energy, row 0 starts at 19 and would reach 144, but stops at 133.
			const int right = std::min(left + n, static_cast<int>(hud_scale_x(hires ? 133 : 64, hires) - s * i / 3));
			if (left < right)
				black_span(x0 + left, x0 + right, y0 + i);
		}
	}
	hud_gauge_bitblt(rx, gy, GAUGE_ENERGY_RIGHT, hires);
	if (energy < 100)
	{
		const int full = hires ? 125 : 63;
		const int n = hud_scale_x(full - energy * full / 100, hires);
		const double s = static_cast<double>(hud_scale_x(65, hires) / std::max(1, hud_scale_y(8, hires))) * 0.125;
		const int rows = hud_scale_y(hires ? 21 : 8, hires);
		const int x0 = hud_scale_x(rx, hires), y0 = hud_scale_y(gy, hires);
		for (int i = 0; i < rows; ++i)
		{
			// Mirror image of the left bar: the outer edge moves right with each row, and the
			// spent width is measured back from it, limited by the bar's inner edge.
			const int right = static_cast<int>(hud_scale_x(hires ? 114 : 58, hires) + s * i);
			const int left = std::max(right - n, static_cast<int>(s * i / 3));
			if (left < right)
				black_span(x0 + left, x0 + right, y0 + i);
		}
	}
}

#if VK_GAME == 2
// Left and right x of each afterburner gauge row, from the top.
struct bar_row
{
	uint8_t l, r;
};
// Unpacks runs of left edge, right edge and row count at compile time, so {3, 11, 6} becomes six
// rows reaching from 3 to 11. Rows beyond N are dropped, and rows the runs do not reach stay zero.
template <std::size_t N>
constexpr std::array<bar_row, N> expand_rows(std::initializer_list<std::array<int, 3>> runs)
{
	std::array<bar_row, N> t{};
	std::size_t i = 0;
	for (const auto &run : runs)
		for (int k = 0; k < run[2] && i < N; ++k)
			t[i++] = {static_cast<uint8_t>(run[0]), static_cast<uint8_t>(run[1])};
	return t;
}
// The counts must add up to the 32 rows that draw_afterburner_bar walks through; after an edit,
// check the sum, because a shortfall compiles without complaint.
constexpr auto afterburner_bar_table = expand_rows<32>({{3, 11, 6}, {2, 11, 1}, {2, 10, 6}, {1, 10, 3}, {1, 9, 4}, {0, 9, 2}, {0, 8, 4}, {1, 8, 1}, {2, 8, 1}, {3, 8, 1}, {4, 8, 1}, {5, 8, 1}, {6, 7, 1}});
constexpr auto afterburner_bar_table_hires = expand_rows<65>({{5, 20, 2}, {5, 19, 4}, {4, 19, 5}, {4, 18, 4}, {3, 18, 6}, {3, 17, 2}, {2, 17, 8}, {2, 16, 2}, {1, 16, 8}, {1, 15, 3}, {0, 15, 6}, {0, 14, 3}, {1, 14, 1}, {2, 14, 1}, {3, 14, 1}, {4, 14, 1}, {5, 14, 1}, {6, 13, 1}, {7, 13, 1}, {8, 13, 1}, {9, 13, 1}, {10, 13, 1}, {11, 13, 1}, {12, 13, 1}});

void draw_afterburner_bar(bool hires)
{
	const int gx = hires ? 88 : 44, gy = hires ? 378 : 158;
	hud_gauge_bitblt(gx, gy, GAUGE_AFTERBURNER, hires);
	const int rows = hires ? 65 : 32;
	// Number of rows to black out, counted from the top. In the low-resolution layout a charge of
	// 0.25 gives 32 * 0.75 = 24, which leaves the lowest eight lit.
	const int n = fixmul(rows * F1_0, F1_0 - Afterburner_charge) >> 16;
	for (int j = 0; j < n && j < rows; ++j)
	{
		const bar_row r = hires ? afterburner_bar_table_hires[j] : afterburner_bar_table[j];
		// A layout row may cover several screen lines, so it is painted down to the line just
		// above the next row. The maximum keeps a row one line high when scaling down puts two
		// rows on the same line.
		const int y1 = hud_scale_y(gy + j, hires), y2 = std::max(y1, hud_scale_y(gy + j + 1, hires) - 1);
		gr_rect(hud_scale_x(gx + r.l, hires), y1, hud_scale_x(gx + r.r + 1, hires), y2, 0);
	}
}
#endif // VK_GAME == 2

void draw_keys(bool hires)
{
	const uint32_t flags = local_info().powerup_flags;
#if VK_GAME == 1
	static const int pos[2][3][2] = {{{45, 152}, {44, 162}, {43, 172}}, {{91, 374}, {89, 395}, {87, 417}}};
#else
	static const int pos[2][3][2] = {{{272, 152}, {273, 162}, {274, 172}}, {{535, 374}, {537, 395}, {539, 416}}};
#endif // VK_GAME == 1
	// This order must agree with the gauge table, because the loop adds k to the blue picture's
	// number to reach the gold and red ones, both lit and unlit.
	const uint32_t key[3] = {PLAYER_FLAGS_BLUE_KEY, PLAYER_FLAGS_GOLD_KEY, PLAYER_FLAGS_RED_KEY};
	for (unsigned k = 0; k < 3; ++k)
		hud_gauge_bitblt(pos[hires][k][0], pos[hires][k][1], (flags & key[k] ? GAUGE_BLUE_KEY : GAUGE_BLUE_KEY_OFF) + k, hires);
}

void sb_draw_keys(bool hires)
{
	const uint32_t flags = local_info().powerup_flags;
	const int x = hires ? 26 : 11;
	const int ys[2][3] = {{153, 169, 185}, {390, 422, 454}};
	const uint32_t key[3] = {PLAYER_FLAGS_BLUE_KEY, PLAYER_FLAGS_GOLD_KEY, PLAYER_FLAGS_RED_KEY};
	for (unsigned k = 0; k < 3; ++k)
		hud_gauge_bitblt(x, ys[hires][k], (flags & key[k] ? SB_GAUGE_BLUE_KEY : SB_GAUGE_BLUE_KEY_OFF) + k, hires);
}

void draw_homing_warning(bool hires)
{
	// The lamp blinks because this timer bit changes every quarter second. One of the two pictures
	// is drawn in either case, so the unlit one replaces the lit one without separate clearing.
	const bool on = !Endlevel_sequence && local_info().homing_object_dist >= 0 && (timer_query() & 0x4000);
	hud_gauge_bitblt(hires ? 13 : 7, hires ? 416 : 171, on ? GAUGE_HOMING_WARNING_ON : GAUGE_HOMING_WARNING_OFF, hires);
}

void sb_draw_energy_bar(int energy, bool hires)
{
#if VK_GAME == 1
	const int gy = hires ? 390 : 155, ty = hires ? 457 : 190;
#else
	const int gy = hires ? 381 : 153, ty = hires ? 441 : 182;
#endif // VK_GAME == 1
	const int gx = hires ? 196 : 98;
	hud_gauge_bitblt(gx, gy, SB_GAUGE_ENERGY, hires);
	if (energy < 100)
	{
		// Height of the black part, measured from the top. With 40 energy in the low-resolution
		// layout it is 29 * 60 / 100 = 17 rows.
		const int erase = (hires ? 60 : 29) * (100 - energy) / 100;
		if (erase > 0)
			gr_rect(hud_scale_x(gx, hires), hud_scale_y(gy, hires), hud_scale_x(hires ? 228 : 114, hires), hud_scale_y(gy + erase, hires) - 1, 0);
	}
	const int h = font_height();
	// The number is centred by a sample with the same number of digits and not by its own width.
	// 57 and 81 are both measured as two zeros, so the text does not shift sideways as the digits
	// change.
	const char *const widest = energy >= 200 ? "200" : energy >= 100 ? "100"
	                                               : energy >= 10    ? "00"
	                                                                 : "0";
	gr_set_fontcolor(hud_color(50, 36, 12), -1);
	gr_printf(grd_curscreen->get_screen_width() / 3 - text_width(widest) / 2, hud_scale_y(ty, hires) - h - h / 4, "%d", energy);
}

#if VK_GAME == 2
void sb_draw_afterburner(bool hires)
{
	const int gx = hires ? 196 : 98, gy = hires ? 445 : 184;
	hud_gauge_bitblt(gx, gy, SB_GAUGE_AFTERBURNER, hires);
	// Rows to black out from the top, cut to a whole number: half a charge in the low-resolution
	// layout gives 6 of 13.
	const int erase = fixmul((hires ? 29 : 13) * F1_0, F1_0 - Afterburner_charge) >> 16;
	if (erase > 0)
		gr_rect(hud_scale_x(gx, hires), hud_scale_y(gy, hires), hud_scale_x(hires ? 229 : 114, hires), hud_scale_y(gy + erase, hires) - 1, 0);
	const int h = font_height();
	gr_set_fontcolor(local_info().powerup_flags & PLAYER_FLAGS_AFTERBURNER ? hud_color(90, 0, 0) : hud_color(24, 24, 24), -1);
	gr_string(hud_scale_x(hires ? 213 : 106, hires) - text_width("AB") / 2, hud_scale_y(hires ? 474 : 197, hires) - h - h / 4, "AB");
}
#endif // VK_GAME == 2

void sb_show_lives(bool hires)
{
	const int x = hud_scale_x(hires ? 475 : 237, hires), y = hud_scale_y(hires ? 447 : 185, hires);
	const int right = hud_scale_x(hires ? 613 : 301, hires);
	gr_set_fontcolor(hud_color(0, 40, 0), -1);
	gr_string(x, y, game_text(Game_mode & GM_NETWORK ? TXT_DEATHS : TXT_LIVES));
	const auto &plr = Players[Player_num];
	if (Game_mode & GM_NETWORK)
	{
		char text[16];
		std::snprintf(text, sizeof(text), "%d", plr.net_killed_total);
		const int tx = right - text_width(text) - static_cast<int>(FSPACX(1));
		// Clears from the further left of the old and new starting points, so a shorter text
		// leaves nothing of a longer one behind. A stored -1 means that no text has been drawn
		// yet.
		if (last_deaths_x >= 0)
			gr_rect(std::min(last_deaths_x, tx), y, right, y + LINE_SPACING(), 0);
		last_deaths_x = tx;
		gr_string(tx, y, text);
		return;
	}
	grs_bitmap *const icon = gauge_bitmap(GAUGE_LIVES, hires);
	const int ix = hud_scale_x(hires ? 537 : 266, hires);
	const int ih = icon ? scaled_min_ratio(icon->bm_h, hires) : LINE_SPACING();
	// The area is cleared before the count is tested, so the icon disappears when the last spare
	// ship is gone.
	gr_rect(ix, y, right, y + ih, 0);
	// The count includes the ship in use: the panel shows one less, and nothing at all when there
	// is no spare.
	if (plr.lives >= 2 && icon)
	{
		const int iw = scaled_min_ratio(icon->bm_w, hires);
		ogl_ubitmapm_cs(ix, y, iw, ih, *icon, -1, F1_0);
		gr_printf(ix + iw, y, " x %d", plr.lives - 1);
	}
}

void sb_show_score(bool hires)
{
	const int y = hud_scale_y(hires ? 398 : 158, hires);
	const int right = hud_scale_x(hires ? 613 : 301, hires);
	const bool kills = is_multi_not_coop();
	gr_set_fontcolor(hud_color(0, 40, 0), -1);
	gr_string(hud_scale_x(hires ? 475 : 237, hires), y, game_text(kills ? TXT_KILLS : TXT_SCORE));
	char text[16];
	std::snprintf(text, sizeof(text), "%d", kills ? Players[Player_num].net_kills_total : Players[Player_num].score);
	const int x = right - text_width(text) - static_cast<int>(FSPACX(1));
	gr_rect(x, y, right, y + LINE_SPACING(), 0);
	gr_set_fontcolor(kills ? hud_color(0, 40, 0) : hud_color(0, 62, 0), -1);
	gr_string(x, y, text);
}

void sb_show_score_added(bool hires)
{
	if (is_multi_not_coop() || !score_display)
		return;
	const int y = hud_scale_y(hires ? 413 : 165, hires);
	const int right = hud_scale_x(hires ? 613 : 301, hires);
	// This and hud_show_score_added both run down the same timer. draw_hud leaves its version out
	// in status-bar mode, so only one of them does so in a frame.
	score_time -= FrameTime;
	if (score_time <= 0)
	{
		// The status bar stays on screen between frames, so the last text has to be painted over
		// from its remembered left edge before the points are dropped.
		if (last_score_added_x >= 0)
			gr_rect(last_score_added_x, y, right, y + LINE_SPACING(), 0);
		score_display = 0;
		score_time = 0;
		return;
	}
	char text[32];
	if (cheats.enabled)
		std::snprintf(text, sizeof(text), "%s", game_text(TXT_CHEATER));
	else
		std::snprintf(text, sizeof(text), "%d", score_display);
	const int x = right - text_width(text) - static_cast<int>(FSPACX(1));
	last_score_added_x = x;
	// The green fades as time runs out: with four seconds left the term is capped at 21 and gives
	// 62, half a second gives 2 * (10 + 10) = 40, and the end is near 20.
	const int g = 2 * (std::min(fixmul(score_time, 20 * F1_0) >> 16, 21) + 10);
	gr_set_fontcolor(hud_color(0, g, 0), -1);
	gr_string(x, y, text);
}

void draw_cockpit_gauges(int shields, int energy, bool cloaked, bool hires)
{
	const auto &pi = local_info();
	if (Newdemo_state == ND_STATE_RECORDING)
		newdemo_record_player_energy(energy);
	draw_energy_bar(energy, hires);
	draw_numerical_display(shields, energy);
#if VK_GAME == 2
	if (Newdemo_state == ND_STATE_RECORDING)
		newdemo_record_player_afterburner(Afterburner_charge);
	draw_afterburner_bar(hires);
	show_bomb_count(hud_scale_x(hires ? 546 : 275, hires), hud_scale_y(hires ? 445 : 186, hires), 0, 0, 0);
	draw_player_ship(cloaked, hires ? 303 : 151, hires ? 385 : 160, hires);
#else
	show_bomb_count(hud_scale_x(hires ? 468 : 210, hires), hud_scale_y(hires ? 445 : 186, hires), 0, 0, 0);
	draw_player_ship(cloaked, hires ? 303 : 151, hires ? 384 : 160, hires);
#endif // VK_GAME == 2
	if (pi.powerup_flags & PLAYER_FLAGS_INVULNERABLE)
		draw_invulnerable_ship(shields, hires);
	else
		draw_shield_bar(shields, hires);
	draw_numerical_display(shields, energy);
	if (Newdemo_state == ND_STATE_RECORDING)
	{
		newdemo_record_player_shields(shields);
		newdemo_record_player_flags(pi.powerup_flags);
	}
	draw_keys(hires);
	draw_homing_warning(hires);
	// Comes last because the window frames have to lie over the weapon boxes that render_gauges
	// drew before this function.
	draw_wbu_overlay(hires);
}

void draw_status_bar_gauges(int shields, int energy, bool cloaked, bool hires)
{
	const auto &pi = local_info();
	if (Newdemo_state == ND_STATE_RECORDING)
		newdemo_record_player_energy(energy);
	sb_draw_energy_bar(energy, hires);
#if VK_GAME == 2
	if (Newdemo_state == ND_STATE_RECORDING)
		newdemo_record_player_afterburner(Afterburner_charge);
	sb_draw_afterburner(hires);
	// In this build the bomb count is shown only while the secondary box holds its weapon in
	// Standard mode. The condition governs the call after the #endif, so nothing may be put
	// between them.
	if (PlayerCfg.HudMode == HudType::Standard && weapon_box_user[1] == WBU_WEAPON)
#endif // VK_GAME == 2
		show_bomb_count(hud_scale_x(hires ? 342 : 171, hires), hud_scale_y(hires ? 458 : 191, hires), 0, 0, 0);
	draw_player_ship(cloaked, hires ? 258 : 128, hires ? 405 : 168, hires);
	if (pi.powerup_flags & PLAYER_FLAGS_INVULNERABLE)
		draw_invulnerable_ship(shields, hires);
	else
		draw_shield_bar(shields, hires);
	char text[16];
	std::snprintf(text, sizeof(text), "%d", shields);
	gr_set_fontcolor(hud_color(28, 28, 46), -1);
	gr_string(static_cast<int>(grd_curscreen->get_screen_width() / 2.266) - text_width(text) / 2, hud_scale_y(hires ? 379 : 155, hires), text);
	if (Newdemo_state == ND_STATE_RECORDING)
	{
		newdemo_record_player_shields(shields);
		newdemo_record_player_flags(pi.powerup_flags);
	}
	sb_draw_keys(hires);
	sb_show_lives(hires);
	sb_show_score(hires);
	sb_show_score_added(hires);
}

// The window outlines of the cockpit picture: first and last x of the left
// and of the right window in each picture row from the first.
struct window_row
{
	// Both end columns belong to the window; code that fills a row must go one past r1 and r2.
	int l1, r1, l2, r2;
};
// Works like expand_rows with two windows per run: four edges followed by the number of picture
// rows that share them.
template <std::size_t N>
constexpr std::array<window_row, N> expand_windows(std::initializer_list<std::array<int, 5>> runs)
{
	std::array<window_row, N> t{};
	std::size_t i = 0;
	for (const auto &run : runs)
		for (int k = 0; k < run[4] && i < N; ++k)
			t[i++] = {run[0], run[1], run[2], run[3]};
	return t;
}

#if VK_GAME == 2
// The run counts add up to 43, the template argument. cockpit_decode_alpha takes its row count
// from the size of this table and its widest column from the largest last value, 263.
constexpr auto weapon_windows_lowres = expand_windows<43>({{71, 114, 208, 255, 1}, {69, 116, 206, 257, 1}, {68, 117, 205, 258, 1}, {66, 118, 204, 259, 1}, {66, 119, 203, 260, 2}, {65, 119, 203, 260, 3}, {65, 119, 203, 261, 6}, {64, 119, 203, 261, 3}, {64, 119, 203, 262, 6}, {63, 119, 203, 262, 1}, {63, 118, 203, 262, 1}, {63, 118, 204, 263, 11}, {63, 117, 204, 263, 1}, {63, 117, 205, 263, 1}, {64, 116, 206, 262, 1}, {65, 115, 207, 261, 1}, {66, 113, 208, 260, 1}, {68, 111, 211, 255, 1}});
constexpr auto weapon_windows_hires = expand_windows<107>({{141, 231, 416, 509, 1}, {139, 234, 413, 511, 1}, {137, 235, 412, 513, 1}, {136, 237, 410, 514, 1}, {135, 238, 409, 515, 1}, {134, 239, 408, 516, 1}, {133, 240, 407, 517, 1}, {132, 240, 407, 518, 1}, {131, 241, 406, 519, 2}, {130, 242, 405, 520, 1}, {129, 242, 405, 521, 2}, {129, 243, 404, 521, 1}, {128, 243, 404, 522, 5}, {127, 243, 404, 523, 10}, {126, 243, 404, 524, 4}, {126, 242, 405, 524, 6}, {125, 242, 405, 525, 10}, {124, 242, 405, 526, 2}, {124, 241, 406, 526, 8}, {124, 241, 406, 527, 1}, {123, 241, 406, 527, 12}, {122, 241, 406, 528, 2}, {122, 240, 407, 528, 7}, {122, 240, 407, 529, 1}, {121, 240, 407, 529, 7}, {121, 239, 408, 529, 3}, {121, 238, 409, 529, 3}, {122, 237, 410, 529, 1}, {122, 237, 410, 528, 1}, {123, 236, 411, 527, 1}, {123, 235, 412, 527, 1}, {124, 234, 413, 526, 1}, {125, 233, 414, 525, 1}, {126, 232, 415, 524, 1}, {126, 231, 416, 524, 1}, {128, 230, 417, 522, 1}, {130, 228, 419, 521, 1}, {131, 226, 422, 519, 1}, {133, 223, 424, 518, 1}});
#endif // VK_GAME == 2

} // namespace

// Copies the cockpit picture to a plain buffer and cuts the two weapon windows out of it by
// writing index 255, which the overlay's transparent flag leaves undrawn. It returns false, with
// the buffer untouched, when the picture has no pixels, does not fit or is too small for the
// window table. Builds for the other game always return false.
bool cockpit_decode_alpha(const grs_bitmap &bm, bool hires, uint8_t *buffer, std::size_t size)
{
#if VK_GAME == 2
	const std::size_t need = static_cast<std::size_t>(bm.bm_w) * bm.bm_h;
	const int first_row = hires ? 364 : 151;
	const std::size_t rows = hires ? weapon_windows_hires.size() : weapon_windows_lowres.size();
	const int widest = hires ? 529 : 263;
	// The rows and columns written below must lie inside the picture. In high resolution that
	// takes at least 364 + 107 = 471 rows and more than 529 columns.
	if (!bm.bm_data || need > size || bm.bm_h < first_row + static_cast<int>(rows) || bm.bm_w <= widest)
		return false;
	std::fill_n(buffer, size, 0);
	if (bm.bm_flags & BM_FLAG_RLE)
	{
		// Compressed rows cannot be found by multiplying with a row size, so the picture is
		// expanded first. The copy then goes row by row because the source rows may be longer than
		// the picture is wide, while the buffer is packed to bm_w.
		const grs_bitmap &linear = vkc::_rle_expand_texture(bm);
		for (int y = 0; y < bm.bm_h; ++y)
			std::copy_n(linear.bm_data + static_cast<std::size_t>(y) * linear.bm_rowsize, bm.bm_w, buffer + static_cast<std::size_t>(y) * bm.bm_w);
	}
	else
		for (int y = 0; y < bm.bm_h; ++y)
			std::copy_n(bm.bm_data + static_cast<std::size_t>(y) * bm.bm_rowsize, bm.bm_w, buffer + static_cast<std::size_t>(y) * bm.bm_w);
	for (std::size_t i = 0; i < rows; ++i)
	{
		const window_row &r = hires ? weapon_windows_hires[i] : weapon_windows_lowres[i];
		uint8_t *const row = buffer + (first_row + i) * bm.bm_w;
		// The +1 includes the last column of the window, since std::fill stops before its end.
		std::fill(row + r.l1, row + r.r1 + 1, 255);
		std::fill(row + r.l2, row + r.r2 + 1, 255);
	}
	return true;
#else
	(void)bm;
	(void)hires;
	(void)buffer;
	(void)size;
	return false;
#endif // VK_GAME == 2
}

// Draws the cockpit frame around the two weapon windows again, over the boxes. The decoded picture
// and its pieces are cached and rebuilt only when the source picture's pixels or size change.
void draw_wbu_overlay(bool hires)
{
#if VK_GAME == 2
	if (PlayerCfg.CockpitMode[1] != CM_FULL_COCKPIT)
		return;
	// High-resolution cockpits fill the second half of the table, so the mode number is moved up
	// by half the count.
	const unsigned index = PlayerCfg.CockpitMode[1] + (hires ? Num_cockpits / 2 : 0);
	if (index >= cockpit_bitmap.size() || index >= Num_cockpits)
		return;
	grs_bitmap *const bm = piggy_paged_in(cockpit_bitmap[index]);
	if (!bm)
		return;
	auto &o = WinBoxOverlay;
	if (o.cur != bm->bm_data || o.cur_w != bm->bm_w || o.cur_h != bm->bm_h)
	{
		// The pieces are dropped before the picture they were cut from is replaced.
		o.pieces = {};
		// The source is noted before decoding. If decoding fails, the empty pieces end this
		// function on later frames too, and the same picture is not decoded again each time.
		o.cur = bm->bm_data;
		o.cur_w = bm->bm_w;
		o.cur_h = bm->bm_h;
		if (!cockpitbuf)
			cockpitbuf = std::make_unique<uint8_t[]>(COCKPIT_BUFFER_SIZE);
		if (o.picture.gltexture)
			ogl_freebmtexture(o.picture);
		if (!cockpit_decode_alpha(*bm, hires, cockpitbuf.get(), COCKPIT_BUFFER_SIZE))
			return;
		ogl_freebmtexture(*bm);
		gr_init_bitmap(o.picture, vkc::bm_mode::linear, 0, 0, bm->bm_w, bm->bm_h, bm->bm_w, cockpitbuf.get());
		o.picture.add_flags(BM_FLAG_TRANSPARENT);
		if (hires)
		{
			// These rectangles start two units above the windows and reach slightly past their
			// sides. Their origins must equal the positions used for drawing below, or the frame
			// would be out of line with the cockpit.
			o.pieces[0] = gr_create_sub_bitmap(o.picture, 119, 362, 125, 110);
			o.pieces[1] = gr_create_sub_bitmap(o.picture, 402, 361, 129, 110);
		}
		else
		{
			o.pieces[0] = gr_create_sub_bitmap(o.picture, 61, 149, 62, 46);
			o.pieces[1] = gr_create_sub_bitmap(o.picture, 200, 149, 65, 46);
		}
	}
	if (!o.pieces[0])
		return;
	if (hires)
	{
		hud_bitblt(119, 362, *o.pieces[0], hires);
		hud_bitblt(402, 361, *o.pieces[1], hires);
	}
	else
	{
		hud_bitblt(61, 149, *o.pieces[0], hires);
		hud_bitblt(200, 149, *o.pieces[1], hires);
	}
#else
	(void)hires;
#endif // VK_GAME == 2
}

// Releases the overlay from the outside in: pieces, texture, picture and finally the pixel buffer.
// Clearing the source pointer makes draw_wbu_overlay build everything again when it is next used.
void close_gauges()
{
	auto &o = WinBoxOverlay;
	o.pieces = {};
	if (o.picture.gltexture)
		ogl_freebmtexture(o.picture);
	o.picture = {};
	o.cur = nullptr;
	o.cur_w = o.cur_h = 0;
	cockpitbuf.reset();
}

void update_laser_weapon_info()
{
	if (old_weapon[0] == LASER_INDEX && ConsoleObject)
	{
		const int level = local_info().laser_level;
		// A change that keeps the same laser picture, such as stored level 2 to 3, is redrawn at
		// once. Going from 3 to 4 changes the picture, so old_weapon is kept and draw_weapon_box
		// sees the new level and fades between them.
		if (level <= 3 || old_laser_level > 3)
			old_weapon[0] = -1;
	}
}

void show_bomb_count(int x, int y, int bg_color, int always_show, int right_align)
{
	if (!ConsoleObject)
		return;
	const unsigned bomb = which_bomb();
	// Limited to 99 so that the count always takes two digits.
	const unsigned count = std::min<unsigned>(local_info().secondary_ammo[bomb], 99);
	// A non-zero flag hides an empty count altogether. With zero, the text is still drawn, in the
	// background colour, which wipes out the number shown before.
	if (always_show && count == 0)
		return;
	const int color = bomb == PROXIMITY_INDEX ? hud_color(55, 0, 0) : hud_color(118, 100, 42);
	gr_set_fontcolor(count ? color : bg_color, bg_color);
	char text[8];
	std::snprintf(text, sizeof(text), "B:%02u", count);
	narrow_ones(text);
	// For right alignment x is the right edge. The width is taken after the digits were narrowed,
	// so the text ends exactly there.
	if (right_align)
		x -= text_width(text);
	gr_string(x, y, text);
}

void hud_printf_vulcan_ammo(int x, int y)
{
	const auto &pi = local_info();
	const unsigned flags = pi.primary_weapon_flags;
#if VK_GAME == 2
	const bool has_gauss = flags & (1u << GAUSS_INDEX);
#else
	const bool has_gauss = false;
#endif // VK_GAME == 2
	const bool has_vulcan = flags & (1u << VULCAN_INDEX);
	// Nothing is drawn for a player with neither gun nor ammunition. Ammunition without a gun is
	// still shown, in grey.
	if (!pi.vulcan_ammo && !has_vulcan && !has_gauss)
		return;
	const unsigned w = pi.Primary_weapon;
#if VK_GAME == 2
	const bool selected = w == VULCAN_INDEX || w == GAUSS_INDEX;
#else
	const bool selected = w == VULCAN_INDEX;
#endif // VK_GAME == 2
	gr_set_fontcolor(selected ? hud_color(40, 0, 0) : has_vulcan || has_gauss ? hud_color(0, 30, 0)
	                                                                          : hud_color(6, 6, 6),
	                 -1);
	char letter;
	// With both guns, the letter follows the one last used in that slot; with one gun it is that
	// gun's letter, and 'A' marks ammunition without either.
	if (has_gauss)
		letter = has_vulcan && !pi.Primary_last_was_super[VULCAN_INDEX] ? 'V' : 'G';
	else
		letter = has_vulcan ? 'V' : 'A';
	gr_printf(x, y, "%c:%u", letter, vulcan_ammo_shown(pi));
}

// Colours a weapon by state: red for the selected one, green for one owned, yellow for an owned
// one that is not the last used of its pair, and grey for one not owned.
void hud_set_primary_weapon_fontcolor(unsigned w)
{
	const auto &pi = local_info();
	if (pi.Primary_weapon == w)
		gr_set_fontcolor(hud_color(40, 0, 0), -1);
	else if (player_has_primary_weapon(w) & has_weapon_flag)
	{
		const unsigned slot = w % 5;
		// Weapons five apart share a slot, so 1 and 6 both look at entry 1. For weapon 6 a
		// non-zero flag means that it was the last used and stays green; with zero it turns yellow
		// while weapon 1 is green.
		const bool other_last = (w >= 5) != (pi.Primary_last_was_super[slot] != 0);
		gr_set_fontcolor(MAX_PRIMARY_WEAPONS > 5 && other_last ? hud_color(30, 30, 0) : hud_color(0, 30, 0), -1);
	}
	else
		gr_set_fontcolor(hud_color(6, 6, 6), -1);
}

// Uses the same scheme as the primary colours, but decides by ammunition: a secondary with none
// left is dark green, whichever of its pair was used last.
void hud_set_secondary_weapon_fontcolor(unsigned w)
{
	const auto &pi = local_info();
	if (static_cast<unsigned>(pi.Secondary_weapon) == w)
		gr_set_fontcolor(hud_color(40, 0, 0), -1);
	else if (pi.secondary_ammo[w])
	{
		const unsigned slot = w % 5;
		const bool other_last = (w >= 5) != (pi.Secondary_last_was_super[slot] != 0);
		gr_set_fontcolor(N_SECONDARY_SLOTS > 5 && other_last ? hud_color(30, 30, 0) : hud_color(0, 30, 0), -1);
	}
	else
		gr_set_fontcolor(hud_color(0, 12, 0), -1);
}

namespace
{

// One row of a weapon list from slot first down to first - 4: each entry
// moves left (vertical: up) by its size before it is drawn.
template <typename text_fn, typename color_fn>
void weapon_row(int vertical, int x, int y, unsigned first, text_fn text, color_fn color)
{
	for (int i = 4; i >= 0; --i)
	{
		// Counts down from first, so 4 gives slots 4 to 0. Drawing from the far end back puts the
		// lowest slot leftmost or topmost.
		const unsigned w = first - (4 - i);
		if (w >= MAX_PRIMARY_WEAPONS && w >= N_SECONDARY_SLOTS)
			continue;
		char buf[16];
		text(w, buf, sizeof(buf));
		int tw, th;
		// The entry is measured before it is placed because x and y mark its far edge. The row
		// therefore ends at a fixed point however wide the numbers become.
		gr_get_string_size(buf, &tw, &th, nullptr);
		if (vertical)
			y -= th + static_cast<int>(FSPACY(2));
		else
			x -= tw + static_cast<int>(FSPACX(3));
		color(w);
		gr_string(x, y, buf);
	}
}

} // namespace

// Writes the primary weapons as letters in the colours of their state. For a horizontal list
// orig_x is the right end; a vertical list starts four lines below orig_y and grows upward. The
// second game adds a second row or column with slots 5 to 9.
void hud_show_primary_weapons_mode(int vertical, int orig_x, int orig_y)
{
	const auto &pi = local_info();
	const bool full_screen = PlayerCfg.CockpitMode[1] == CM_FULL_SCREEN;
	const int start_y = vertical ? orig_y + LINE_SPACING() * 4 : orig_y;
	const auto color = [](unsigned w)
	{ hud_set_primary_weapon_fontcolor(w); };
	const auto first_row = [&](unsigned w, char *buf, std::size_t n)
	{
		static const char letters[] = "LVSPF";
		if (w == LASER_INDEX)
			std::snprintf(buf, n, "%c%i", pi.powerup_flags & PLAYER_FLAGS_QUAD_LASERS ? 'Q' : 'L', pi.laser_level + 1);
		else
			std::snprintf(buf, n, "%c", letters[w]);
	};
	weapon_row(vertical, orig_x, start_y, 4, first_row, color);
	if (!full_screen)
	{
		int tw, th;
		gr_get_string_size("V", &tw, &th, nullptr);
		hud_printf_vulcan_ammo(orig_x - tw - static_cast<int>(FSPACX(3)), orig_y - 2 * th - static_cast<int>(FSPACY(2)));
	}
#if VK_GAME == 2
	const int x2 = vertical ? orig_x + static_cast<int>(FSPACX(15)) : orig_x;
	const int y2 = vertical ? start_y : orig_y + LINE_SPACING();
	const auto second_row = [&](unsigned w, char *buf, std::size_t n)
	{
		// Indexed by slot minus five. Slot 5 is printed as a blank, which keeps its place in the
		// row.
		static const char letters[] = " GHPO";
		if (w == OMEGA_INDEX && full_screen)
			std::snprintf(buf, n, "O%03i", pi.Omega_charge * 100 / F1_0);
		else
			std::snprintf(buf, n, "%c", letters[w - 5]);
	};
	weapon_row(vertical, x2, y2, 9, second_row, color);
#endif // VK_GAME == 2
	gr_set_fontcolor(hud_color(0, 62, 0), -1);
}

// Laid out like the primary list, so the two can be placed by the same rules, but each entry is
// the ammunition count of its slot.
void hud_show_secondary_weapons_mode(int vertical, int orig_x, int orig_y)
{
	const auto &pi = local_info();
	const int start_y = vertical ? orig_y + LINE_SPACING() * 4 : orig_y;
	const auto color = [](unsigned w)
	{ hud_set_secondary_weapon_fontcolor(w); };
	const auto text = [&](unsigned w, char *buf, std::size_t n)
	{ std::snprintf(buf, n, w < 5 ? "%i" : "%u", pi.secondary_ammo[w]); };
	weapon_row(vertical, orig_x, start_y, 4, text, color);
#if VK_GAME == 2
	const int x2 = vertical ? orig_x + static_cast<int>(FSPACX(15)) : orig_x;
	const int y2 = vertical ? start_y : orig_y + LINE_SPACING();
	weapon_row(vertical, x2, y2, 9, text, color);
#endif // VK_GAME == 2
	gr_set_fontcolor(hud_color(0, 62, 0), -1);
}

// Draws the cockpit or status-bar panel for one frame and does nothing in other view modes. The
// default canvas must be selected before the font, because the font belongs to the canvas, and the
// caller's canvas is put back at the end.
void render_gauges()
{
	if (!ConsoleObject || !grd_curscreen)
		return;
	const int mode = PlayerCfg.CockpitMode[1];
	if (mode != CM_FULL_COCKPIT && mode != CM_STATUS_BAR)
		return;
	vkc::grs_canvas *const saved = grd_curcanv;
	gr_set_default_canvas();
	set_hud_font();
	const bool hires = hud_hires();
	const auto &pi = local_info();
	// Half a unit is added before the shift to round to the nearest whole number, so 49.6 shows as
	// 50. Negative shields are raised to 0, which shield_gauge depends on.
	const int shields = std::max(0, (ConsoleObject->shields + F1_0 / 2) >> 16);
	const int energy = (pi.energy + F1_0 / 2) >> 16;
	const bool cloaked = pi.powerup_flags & PLAYER_FLAGS_CLOAKED;
	if (Newdemo_state == ND_STATE_RECORDING && pi.homing_object_dist >= 0)
		newdemo_record_homing_distance(pi.homing_object_dist);
	draw_weapon_boxes(hires);
	if (mode == CM_FULL_COCKPIT)
		draw_cockpit_gauges(shields, energy, cloaked, hires);
	else
		draw_status_bar_gauges(shields, energy, cloaked, hires);
	gr_set_current_canvas(*saved);
}

namespace
{

// The short secondary names of the full-screen HUD.
const char *secondary_hud_name(unsigned w)
{
#if VK_GAME == 1
	return game_text(TXT_SECONDARY_HUD + w);
#else
	static const char *const super_names[] = {"Flash", "Guided", "SmrtMine", "Mercury", "Shaker"};
	// The second table covers slots 5 to 9, so w must have been checked against the number of
	// secondary slots.
	return w < 5 ? game_text(TXT_SECONDARY_HUD + w) : super_names[w - 5];
#endif // VK_GAME == 1
}

int canvas_w()
{
	return grd_curcanv->cv_bitmap.bm_w;
}

int canvas_h()
{
	return grd_curcanv->cv_bitmap.bm_h;
}

// Text right-aligned margin pixels from the canvas's right edge.
void right_string(int margin, int y, const char *text)
{
	gr_string(canvas_w() - text_width(text) - margin, y, text);
}

void hud_show_score()
{
	if (HUD_toolong)
		return;
	const bool kills = is_multi_not_coop();
	char text[64];
	std::snprintf(text, sizeof(text), "%s: %5d", game_text(kills ? TXT_KILLS : TXT_SCORE), kills ? Players[Player_num].net_kills_total : Players[Player_num].score);
	// The colour is looked up on first use and then kept; -1 means that this has not happened yet.
	// hud_show_time_left shares the value.
	if (Color_0_31_0 == -1)
		Color_0_31_0 = hud_color(0, 62, 0);
	gr_set_fontcolor(Color_0_31_0, -1);
	right_string(static_cast<int>(FSPACX(1)), static_cast<int>(FSPACY(1)), text);
}

void hud_show_score_added()
{
	if (is_multi_not_coop() || !score_display || !score_time)
		return;
	score_time -= FrameTime;
	if (score_time <= 0)
	{
		score_display = 0;
		score_time = 0;
		return;
	}
	const int x = fixmul(score_time, 20 * F1_0) >> 16;
	// The green fades in steps of 8: half a second gives x = 10 and 24 + 16 = 40, more time stops
	// at 56, and the last moments use 24.
	const int g = std::min(24 + 8 * (x / 4), 56);
	char text[32];
	if (cheats.enabled)
		std::snprintf(text, sizeof(text), "%s", game_text(TXT_CHEATER));
	else
		std::snprintf(text, sizeof(text), "%d", score_display);
	gr_set_fontcolor(hud_color(0, g, 0), -1);
	const int margin = static_cast<int>(FSPACX(PlayerCfg.CockpitMode[1] == CM_FULL_SCREEN ? 1 : 12));
	right_string(margin, static_cast<int>(FSPACY(1)) + LINE_SPACING(), text);
}

void hud_show_homing_warning()
{
	if (local_info().homing_object_dist >= 0 && (timer_query() & 0x4000))
	{
		gr_set_fontcolor(hud_color(0, 62, 0), -1);
		gr_string(GR_CENTER_X, canvas_h() - LINE_SPACING(), game_text(TXT_LOCK));
	}
}

// Height of the lives icon, or 0 without one. The keys and carried items add it to their y so that
// they start below the icon.
int lives_icon_height()
{
	grs_bitmap *const icon = gauge_bitmap(GAUGE_LIVES, hud_hires());
	return icon ? scaled_min_ratio(icon->bm_h, hud_hires()) : 0;
}

void hud_show_keys_impl(bool hires)
{
	const uint32_t flags = local_info().powerup_flags;
	if (!(flags & (PLAYER_FLAGS_BLUE_KEY | PLAYER_FLAGS_GOLD_KEY | PLAYER_FLAGS_RED_KEY)))
		return;
	const int y = static_cast<int>(FSPACY(1)) + lives_icon_height();
	const int x = static_cast<int>(FSPACX(2));
	grs_bitmap *const blue = gauge_bitmap(KEY_ICON_BLUE, hires);
	grs_bitmap *const gold = gauge_bitmap(KEY_ICON_YELLOW, hires);
	grs_bitmap *const red = gauge_bitmap(KEY_ICON_RED, hires);
	// The widths are taken whether or not the keys are held, so each key has a fixed place. With
	// pictures 10 units wide, gold sits at 13 and red at 26 even when blue is missing.
	const int bw = blue ? blue->bm_w : 0, gw = gold ? gold->bm_w : 0;
	const auto draw = [&](grs_bitmap *bm, int dx)
	{
		if (bm)
			ogl_ubitmapm_cs(x + scaled_min_ratio(dx, hires), y, scaled_min_ratio(bm->bm_w, hires), scaled_min_ratio(bm->bm_h, hires), *bm, -1, F1_0);
	};
	if (flags & PLAYER_FLAGS_BLUE_KEY)
		draw(blue, 0);
	if (flags & PLAYER_FLAGS_GOLD_KEY)
		draw(gold, bw + 3);
	if (flags & PLAYER_FLAGS_RED_KEY)
		draw(red, bw + gw + 6);
}

void hud_show_cloak_invuln()
{
	const auto &pi = local_info();
	const int base_y = canvas_h() - LINE_SPACING() * (Game_mode & GM_NETWORK ? 8 : 4);
	const bool timer = PlayerCfg.CloakInvulTimer && Newdemo_state != ND_STATE_PLAYBACK;
	gr_set_fontcolor(hud_color(0, 62, 0), -1);
	if (pi.powerup_flags & PLAYER_FLAGS_CLOAKED)
	{
		const fix64 left = pi.cloak_time + CLOAK_TIME_MAX - GameTime64;
		// The label is steady until three seconds remain and then blinks with a timer bit that
		// changes every half second. The invulnerability label below does the same from four
		// seconds.
		if (left > F1_0 * 3 || (timer_query() & 0x8000))
		{
			if (timer)
				gr_printf(static_cast<int>(FSPACX(1)), base_y, "%s: %lu", game_text(TXT_CLOAKED), static_cast<unsigned long>(std::max<fix64>(0, left) / F1_0));
			else
				gr_string(static_cast<int>(FSPACX(1)), base_y, game_text(TXT_CLOAKED));
		}
	}
	if (pi.powerup_flags & PLAYER_FLAGS_INVULNERABLE)
	{
		const fix64 left = pi.invulnerable_time + INVULNERABLE_TIME_MAX - GameTime64;
		if (left > F1_0 * 4 || (timer_query() & 0x8000))
		{
			// One line above the cloak label, so both can be on screen together.
			const int y = base_y - LINE_SPACING();
			if (timer)
				gr_printf(static_cast<int>(FSPACX(1)), y, "%s: %lu", game_text(TXT_INVULNERABLE), static_cast<unsigned long>(std::max<fix64>(0, left) / F1_0));
			else
				gr_string(static_cast<int>(FSPACX(1)), y, game_text(TXT_INVULNERABLE));
		}
	}
}

void hud_show_weapons_standard(int y0)
{
	const auto &pi = local_info();
	char text[64];
	const unsigned w = pi.Primary_weapon;
	switch (w)
	{
	case LASER_INDEX:
		if (pi.powerup_flags & PLAYER_FLAGS_QUAD_LASERS)
			std::snprintf(text, sizeof(text), "%s %s %i", game_text(TXT_QUAD), game_text(TXT_PRIMARY_SHORT), pi.laser_level + 1);
		else
			std::snprintf(text, sizeof(text), "%s %i", game_text(TXT_PRIMARY_SHORT), pi.laser_level + 1);
		break;
	case VULCAN_INDEX:
#if VK_GAME == 2
	case GAUSS_INDEX:
#endif // VK_GAME == 2
		std::snprintf(text, sizeof(text), "%s: %u", game_text(TXT_PRIMARY_SHORT + w), vulcan_ammo_shown(pi));
		// Starts after the weapon's name, so only the digits of the amount are narrowed and the
		// name is left as it is.
		narrow_ones(text + std::strlen(game_text(TXT_PRIMARY_SHORT + w)));
		break;
#if VK_GAME == 2
	case OMEGA_INDEX:
		std::snprintf(text, sizeof(text), "%s: %03i", game_text(TXT_PRIMARY_SHORT + w), pi.Omega_charge * 100 / F1_0);
		narrow_ones(text + std::strlen(game_text(TXT_PRIMARY_SHORT + w)));
		break;
#endif // VK_GAME == 2
	default:
		// A weapon number outside the table shows the first weapon's name, which keeps the text
		// lookup in range.
		std::snprintf(text, sizeof(text), "%s", game_text(TXT_PRIMARY_SHORT + (w < MAX_PRIMARY_WEAPONS ? w : 0)));
		break;
	}
	gr_set_fontcolor(hud_color(0, 62, 0), -1);
	right_string(static_cast<int>(FSPACX(1)), y0 - LINE_SPACING() * 2, text);
	if (pi.Secondary_weapon >= 0 && static_cast<std::size_t>(pi.Secondary_weapon) < N_SECONDARY_SLOTS)
	{
		std::snprintf(text, sizeof(text), "%s %u", secondary_hud_name(pi.Secondary_weapon), static_cast<unsigned>(pi.secondary_ammo[pi.Secondary_weapon]));
		right_string(static_cast<int>(FSPACX(1)), y0 - LINE_SPACING(), text);
	}
	show_bomb_count(canvas_w() - static_cast<int>(FSPACX(1)), y0 - LINE_SPACING() * 3, -1, 1, 1);
}

void hud_show_full_screen()
{
	const auto &pi = local_info();
	const bool net = Game_mode & GM_NETWORK;
	const int h = canvas_h();
	const int energy = (pi.energy + F1_0 / 2) >> 16;
	const int shields = std::max(0, (ConsoleObject->shields + F1_0 / 2) >> 16);
	const int x = static_cast<int>(FSPACX(1));
	gr_set_fontcolor(hud_color(0, 62, 0), -1);
	if (PlayerCfg.HudMode == HudType::Standard || PlayerCfg.HudMode == HudType::Alternate1)
	{
		gr_printf(x, h - LINE_SPACING() * (net ? 5 : 1), "%s: %i", game_text(TXT_ENERGY), energy);
		gr_printf(x, h - LINE_SPACING() * (net ? 6 : 2), "%s: %i", game_text(TXT_SHIELD), shields);
	}
	if (Newdemo_state == ND_STATE_RECORDING)
	{
		newdemo_record_player_energy(energy);
		newdemo_record_player_shields(shields);
	}
#if VK_GAME == 2
	// Multiplying the fixed-point charge by a plain 100 gives the percentage directly, so 0.5
	// prints as 50.
	if (pi.powerup_flags & PLAYER_FLAGS_AFTERBURNER)
		gr_printf(x, h - LINE_SPACING() * (net ? 7 : 3), "burn: %d%%", fixmul(Afterburner_charge, 100));
	if (Newdemo_state == ND_STATE_RECORDING)
		newdemo_record_player_afterburner(Afterburner_charge);
#endif // VK_GAME == 2
	// Network games keep the bottom four lines free for the kill list, which hud_kill_list_rows
	// builds upward from the lower edge.
	const int y0 = net ? h - LINE_SPACING() * 4 : h;
	switch (PlayerCfg.HudMode)
	{
	case HudType::Alternate1:
		hud_show_primary_weapons_mode(0, canvas_w(), y0 - LINE_SPACING() * 4);
		hud_show_secondary_weapons_mode(0, canvas_w(), y0 - LINE_SPACING() * 2);
		break;
	case HudType::Alternate2:
	{
		const int px = static_cast<int>(canvas_w() / 2.1) - (text_width("V1000") + static_cast<int>(FSPACX(40)));
		const int sx = static_cast<int>(canvas_w() / 1.9) + (text_width("0 ") + static_cast<int>(FSPACX(42)));
		const int y = static_cast<int>(h / 1.75);
		hud_show_primary_weapons_mode(1, px, y);
		hud_show_secondary_weapons_mode(1, sx, y);
		gr_set_fontcolor(hud_color(28, 28, 46), -1);
		gr_printf(sx, y - LINE_SPACING() * 4, "%i", shields);
		gr_set_fontcolor(hud_color(50, 36, 12), -1);
		gr_printf(px, y - LINE_SPACING() * 4, "%i", energy);
		break;
	}
	default:
		hud_show_weapons_standard(y0);
		break;
	}
	hud_show_keys(hud_hires());
	hud_show_cloak_invuln();
	if (Newdemo_state == ND_STATE_RECORDING)
		newdemo_record_player_flags(pi.powerup_flags);
}

void hud_show_lives()
{
	if (HUD_toolong)
		return;
	const bool hires = hud_hires();
	const int x = PlayerCfg.CockpitMode[1] == CM_FULL_COCKPIT ? hud_scale_x(7, hires) : static_cast<int>(FSPACX(2));
	const int y = static_cast<int>(FSPACY(1));
	const auto &plr = Players[Player_num];
	if (Game_mode & GM_NETWORK)
	{
		gr_set_fontcolor(hud_color(0, 62, 0), -1);
		gr_printf(x, y, "%s: %d", game_text(TXT_DEATHS), plr.net_killed_total);
	}
	else if (plr.lives > 1)
	{
		gr_set_fontcolor(hud_color(0, 40, 0), -1);
		int iw = 0;
		if (grs_bitmap *const icon = gauge_bitmap(GAUGE_LIVES, hires))
		{
			iw = scaled_min_ratio(icon->bm_w, hires);
			ogl_ubitmapm_cs(x, y, iw, scaled_min_ratio(icon->bm_h, hires), *icon, -1, F1_0);
		}
		gr_printf(x + iw, y, " x %d", plr.lives - 1);
	}
}

// The colour of player pnum on the HUD: its team's in team games, else
// its own, the components doubled to the 0-63 scale.
std::array<int, 3> player_hud_rgb(unsigned pnum)
{
	const unsigned c = (Game_mode & GM_TEAM) ? get_team(pnum) : pnum;
	const auto &rgb = player_rgb_normal[c < MAX_PLAYERS ? c : 0];
	return {rgb[0] * 2, rgb[1] * 2, rgb[2] * 2};
}

// Bundles the canvas size, unit sizes and text measure for the layout functions, which compute
// positions without drawing. The HUD font must be current, since the width function measures with
// it.
hud_metrics current_hud_metrics()
{
	return {FSPACX(1), FSPACY(1), LINE_SPACING(), canvas_w(), canvas_h(), text_width};
}

bool is_cockpit()
{
	return PlayerCfg.CockpitMode[1] == CM_FULL_COCKPIT;
}

const object *player_ship(unsigned pnum)
{
	if (Newdemo_state == ND_STATE_PLAYBACK)
	{
		// A played-back demo names its ships by their ids.
		for (std::size_t i = 0; i < Objects.get_count(); ++i)
		{
			const object &o = Objects.data()[i];
			if (o.type == OBJ_PLAYER && o.id == pnum)
				return &o;
		}
		return nullptr;
	}
	const objnum_t n = Players[pnum].objnum;
	// An object number beyond the list means that the player has no ship here; callers have to
	// accept null.
	return n < Objects.get_count() ? &Objects.data()[n] : nullptr;
}

} // namespace

// Builds the kill list as positioned texts: a name, a value and, if wanted, a ping for each row.
// List 3 shows the two teams, list 2 shows efficiency and other values show the score or kills.
// Drawing is left to hud_show_kill_list.
std::vector<hud_item> hud_kill_list_rows(const hud_metrics &m, int list, bool blink_on)
{
	std::vector<hud_item> rows;
	const bool teams = list == 3;
	std::array<uint8_t, MAX_PLAYERS> order{};
	const unsigned n = teams ? 2 : multi_get_kill_list(order);
	// Up to four players share one column. From five on there are two, with the odd one on the
	// left: seven players give four and three.
	const unsigned per_column = teams || n < 5 ? n : (n + 1) / 2;
	const bool cockpit = is_cockpit();
	const bool coop = Game_mode & GM_MULTI_COOP;
	const bool goal = Netgame.KillGoal || Netgame.PlayTimeAllowed;
	const bool ping = PlayerCfg.MultiPingHud && !teams;
	const auto u = [&m](float k)
	{ return static_cast<int>(m.x_unit * k); };
	const int top = m.h - (cockpit ? u(6) : 0) - static_cast<int>(per_column) * m.line;
	char text[64];
	for (unsigned i = 0; i < n; ++i)
	{
		const bool second = i >= per_column;
		const int y = top + static_cast<int>(second ? i - per_column : i) * m.line;
		int name_x, value_x;
		if (!second)
		{
			name_x = u(1);
			value_x = coop ? u(cockpit ? 33 : 31) : u(43);
		}
		else
		{
			name_x = m.w - u(cockpit ? 53 : 60);
			value_x = m.w - u(coop ? 27 : 15);
			// The ping needs room at the right edge, so the second column moves left as a whole.
			// The kill goal below moves only the value, since its bracketed count makes that text
			// longer.
			if (ping)
			{
				name_x -= u(35);
				value_x -= u(35);
			}
		}
		if (goal)
			value_x -= u(18);
		// In the team list p is the team number, not a player. The player fields read further down
		// are used only by the branches for the other lists.
		const unsigned p = teams ? i : order[i];
		std::array<int, 3> rgb;
		if (teams)
		{
			const auto &c = player_rgb_normal[i];
			rgb = {c[0] * 2, c[1] * 2, c[2] * 2};
		}
		else if (Players[p].connected == CONNECT_DISCONNECTED)
			rgb = {24, 24, 24};
		else
			rgb = player_hud_rgb(p);
		std::string name;
		if (teams)
			name = Netgame.team_name[i].data();
		else if ((Game_mode & GM_BOUNTY) && static_cast<int>(p) == Bounty_target && blink_on)
			name = "[TARGET]";
		else
			name = Players[p].callsign.data();
		const int room = value_x - name_x - u(2);
		// The name loses characters from its end until it fits before the value column. If there
		// is no room at all it ends up empty and the loop stops.
		while (!name.empty() && m.width(name.c_str()) > room)
			name.pop_back();
		rows.push_back({name_x, y, rgb, name});
		const player &plr = Players[p];
		if (teams)
			std::snprintf(text, sizeof(text), "%3d", team_kills[i]);
		else if (list == 2)
		{
			const int sum = plr.net_kills_total + plr.net_killed_total;
			// Kills as a share of kills and deaths: 3 and 1 give 75. No events, or a sum below
			// zero, gives 0 without dividing, and a negative kill count cannot produce a negative
			// percentage.
			const int eff = sum <= 0 ? 0 : std::max(0, static_cast<int>(static_cast<float>(plr.net_kills_total) / static_cast<float>(sum) * 100.0f));
			std::snprintf(text, sizeof(text), "%i%%", eff);
		}
		else if (coop)
			std::snprintf(text, sizeof(text), "%-6d", plr.score);
		else if (goal)
			std::snprintf(text, sizeof(text), "%3d(%d)", plr.net_kills_total, plr.KillGoalCount);
		else
			std::snprintf(text, sizeof(text), "%3d", plr.net_kills_total);
		rows.push_back({value_x, y, rgb, text});
		if (ping)
		{
			std::snprintf(text, sizeof(text), "%4dms", Netgame.players[p].ping);
			const int x = coop ? m.w - u(32) - m.width(text) / 2 : name_x + u(64);
			rows.push_back({x, y, rgb, text});
		}
	}
	return rows;
}

std::string hud_time_left_text()
{
	if (!(Game_mode & GM_NETWORK) || !Netgame.PlayTimeAllowed || Control_center_destroyed)
		return {};
	// One unit of PlayTimeAllowed is 300 seconds, so 2 means ten minutes. The value is widened
	// first because the product would overflow 32 bits from 110 units on.
	const fix64 limit = static_cast<fix64>(Netgame.PlayTimeAllowed) * 300 * F1_0;
	// The +1 makes a started second count as a whole one: 499.5 seconds left shows 500. Just after
	// the limit the result is 0, and more than a second later it is negative and the text
	// disappears.
	const fix64 left = ((limit - ThisLevelTime) >> 16) + 1;
	if (left < 0)
		return {};
	char text[32];
	std::snprintf(text, sizeof(text), "T - %5d", static_cast<int>(left));
	return text;
}

// Decides what may be shown beside a player's ship: name, status and marker. A cloaked opponent
// gets none of them, while team mates and cooperative partners keep theirs under cloak. A player
// without a ship counts as carrying no powerups.
hud_player_tag hud_player_tag_of(unsigned pnum)
{
	hud_player_tag tag{};
	if (pnum >= MAX_PLAYERS)
		return tag;
	const object *const ship = player_ship(pnum);
	const uint32_t flags = ship && ship->type == OBJ_PLAYER ? ship->ctype.player_info.powerup_flags : 0;
	const bool team = Game_mode & GM_TEAM;
	const bool friendly = (Game_mode & GM_MULTI_COOP) || (team && get_team(pnum) == get_team(Player_num));
	const bool cloaked = flags & PLAYER_FLAGS_CLOAKED;
	const bool hidden = !friendly && cloaked;
	const bool target = (Game_mode & GM_BOUNTY) && static_cast<int>(pnum) == Bounty_target;
	bool carrier = false;
#if VK_GAME == 2
	carrier = (Game_mode & (GM_CAPTURE | GM_HOARD)) && (flags & PLAYER_FLAGS_HAS_TEAM_FLAG);
#endif // VK_GAME == 2
	tag.rgb = player_hud_rgb(pnum);
	tag.marker = !hidden && (target || carrier);
	tag.marker_rgb = tag.rgb;
#if VK_GAME == 2
	constexpr std::array<int, 3> red{62, 0, 0}, green{0, 62, 0}, blue{0, 0, 62};
	// The two modes assign the team colours in opposite order: team 1 gets blue in capture and red
	// in hoard. Hoard without teams uses green.
	if (carrier && (Game_mode & GM_CAPTURE))
		tag.marker_rgb = get_team(pnum) ? blue : red;
	else if (carrier && (Game_mode & GM_HOARD))
		tag.marker_rgb = team ? (get_team(pnum) ? red : blue) : green;
#endif // VK_GAME == 2
	const char *name = "";
	// An opponent's name needs both an uncloaked ship and the game's permission, while a friendly
	// one needs only the reticle-name setting.
	if (Show_reticle_name && (friendly || (!cloaked && Netgame.ShowEnemyNames)))
		name = target ? "Target" : Players[pnum].callsign.data();
	const char *status = "";
	if (!hidden)
	{
		if (multi_sending_message[pnum] == msgsend_typing)
			status = "Typing";
		else if (multi_sending_message[pnum] == msgsend_automap)
			status = "Map";
	}
	char text[18];
	// The comma appears only when there is both a name and a status. Text longer than 17
	// characters is cut to the buffer.
	std::snprintf(text, sizeof(text), "%s%s%s", name, *name && *status ? ", " : "", status);
	tag.text = text;
	return tag;
}

// Works out where the carried flag and orbs go without drawing them. The result starts zeroed: a
// zero flag_gauge and an empty orb_text tell hud_show_carried that there is nothing to draw.
hud_carried hud_carried_layout(const hud_metrics &m)
{
	hud_carried c{};
	const int mode = PlayerCfg.CockpitMode[1];
	if (!ConsoleObject || mode == CM_LETTERBOX || mode == CM_REAR_VIEW)
		return c;
#if VK_GAME == 2
	const bool hires = hud_hires();
	const bool cockpit = mode == CM_FULL_COCKPIT, full = mode == CM_FULL_SCREEN;
	grs_bitmap *const red = gauge_bitmap(KEY_ICON_RED, hires);
	const int red_key_h = red ? scaled_min_ratio(red->bm_h, hires) : 0;
	const int y_unit = static_cast<int>(m.y_unit);
	const int left = static_cast<int>(m.x_unit * 2);
	if ((Game_mode & GM_CAPTURE) && (local_info().powerup_flags & PLAYER_FLAGS_HAS_TEAM_FLAG))
	{
		c.flag_gauge = get_team(Player_num) ? FLAG_ICON_BLUE : FLAG_ICON_RED;
		c.flag_x = cockpit ? m.w / 10 : left;
		// Placed below the lives icon, and in full-screen mode below the row of keys as well,
		// which is drawn only there.
		c.flag_y = y_unit + lives_icon_height() + 2 + (full ? red_key_h + 2 : 0);
	}
	if (Game_mode & GM_HOARD)
	{
		c.orb_x = cockpit ? m.w / 18 : left;
		c.orb_y = full ? y_unit + lives_icon_height() + red_key_h + scaled_min_ratio(4, hires) : y_unit + m.line;
		const grs_bitmap &icon = Orb_icons[hires];
		c.orb_text_x = c.orb_x + (icon.bm_data ? scaled_min_ratio(icon.bm_w, hires) : 0);
		char text[32];
		// In hoard games the ammunition count of the proximity slot holds the number of orbs.
		std::snprintf(text, sizeof(text), " x %d", local_info().secondary_ammo[PROXIMITY_INDEX]);
		c.orb_text = text;
	}
#else
	(void)m;
#endif // VK_GAME == 2
	return c;
}

namespace
{

void hud_show_time_left()
{
	if (HUD_toolong)
		return;
	const std::string text = hud_time_left_text();
	if (text.empty())
		return;
	if (Color_0_31_0 == -1)
		Color_0_31_0 = hud_color(0, 62, 0);
	gr_set_fontcolor(Color_0_31_0, -1);
	right_string(static_cast<int>(FSPACX(12)), static_cast<int>(FSPACY(1)) + LINE_SPACING(), text.c_str());
}

void hud_show_carried()
{
	const hud_carried c = hud_carried_layout(current_hud_metrics());
#if VK_GAME == 2
	const bool hires = hud_hires();
	if (c.flag_gauge)
		if (grs_bitmap *const bm = gauge_bitmap(c.flag_gauge, hires))
			ogl_ubitmapm_cs(c.flag_x, c.flag_y, scaled_min_ratio(bm->bm_w, hires), scaled_min_ratio(bm->bm_h, hires), *bm, -1, F1_0);
	if (!c.orb_text.empty())
	{
		grs_bitmap &icon = Orb_icons[hires];
		if (icon.bm_data)
			ogl_ubitmapm_cs(c.orb_x, c.orb_y, scaled_min_ratio(icon.bm_w, hires), scaled_min_ratio(icon.bm_h, hires), icon, -1, F1_0);
		gr_set_fontcolor(hud_color(0, 62, 0), -1);
		gr_string(c.orb_text_x, c.orb_y, c.orb_text.c_str());
	}
#else
	(void)c;
#endif // VK_GAME == 2
}

void hud_show_kill_list()
{
	if (!(Game_mode & GM_NETWORK) || !Show_kill_list)
		return;
	// A positive timer counts down and hides the list once it passes zero. A timer that is not
	// positive leaves the list up with no limit.
	if (Show_kill_list_timer > 0)
	{
		Show_kill_list_timer -= FrameTime;
		if (Show_kill_list_timer < 0)
		{
			Show_kill_list = 0;
			return;
		}
	}
	for (const hud_item &t : hud_kill_list_rows(current_hud_metrics(), Show_kill_list, timer_query() & 0x10000))
	{
		gr_set_fontcolor(hud_color(t.rgb[0], t.rgb[1], t.rgb[2]), -1);
		gr_string(t.x, t.y, t.text.c_str());
	}
}

} // namespace

void hud_show_keys(bool hires)
{
	hud_show_keys_impl(hires);
}

// Draws the overlay for the current view mode. Recording comes before any visibility test, and the
// rear view leaves early with just its messages and label. The remaining parts are chosen by mode
// so that they do not repeat what render_gauges already shows in a panel.
void draw_hud()
{
	if (!ConsoleObject || !grd_curcanv)
		return;
	const auto &pi = local_info();
	// Ammunition is recorded before the Hidden test, so a demo made with the HUD switched off
	// still contains it.
	if (Newdemo_state == ND_STATE_RECORDING)
	{
		if (pi.Primary_weapon == VULCAN_INDEX)
			newdemo_record_primary_ammo(pi.vulcan_ammo);
#if VK_GAME == 2
		else if (pi.Primary_weapon == OMEGA_INDEX)
			newdemo_record_primary_ammo(pi.Omega_charge);
#endif // VK_GAME == 2
		if (pi.Secondary_weapon >= 0 && static_cast<std::size_t>(pi.Secondary_weapon) < N_SECONDARY_SLOTS)
			newdemo_record_secondary_ammo(pi.secondary_ammo[pi.Secondary_weapon]);
	}
	if (PlayerCfg.HudMode == HudType::Hidden)
		return;
	set_hud_font();
	const int mode = PlayerCfg.CockpitMode[1];
	const bool net = Game_mode & GM_NETWORK;
	if (Viewer == ConsoleObject && mode != CM_REAR_VIEW && Cruise_speed > 0)
	{
		// Number of lines up from the bottom for the cruise text. It lies above the energy and
		// shield lines in full-screen mode, and higher in network games, where the lower lines are
		// taken by the kill list.
		int lines;
		switch (mode)
		{
		case CM_FULL_SCREEN:
			lines = net ? 10 : 6;
			break;
		case CM_STATUS_BAR:
			lines = net ? 6 : 1;
			break;
		default:
			lines = net ? 7 : 2;
			break;
		}
		gr_set_fontcolor(hud_color(0, 62, 0), -1);
		gr_printf(static_cast<int>(FSPACX(1)), canvas_h() - LINE_SPACING() * lines, "%s %2d%%", game_text(TXT_CRUISE), Cruise_speed >> 16);
	}
	if (Rear_view)
	{
		if (mode != CM_REAR_VIEW)
		{
			HUD_render_message_frame();
			gr_set_fontcolor(hud_color(0, 62, 0), -1);
			gr_string(GR_CENTER_X, canvas_h() - LINE_SPACING(), game_text(TXT_REAR_VIEW));
		}
		return;
	}
	// The status bar has its own score and added-points text; drawing them here too would also run
	// the shared timer down twice.
	if (mode != CM_REAR_VIEW && mode != CM_STATUS_BAR)
	{
		hud_show_score();
		hud_show_score_added();
	}
	if (mode == CM_REAR_VIEW)
		return;
	if (Game_mode & GM_NETWORK)
		hud_show_time_left();
	show_HUD_names();
	if (mode == CM_STATUS_BAR || mode == CM_FULL_SCREEN)
		hud_show_homing_warning();
	if (mode == CM_FULL_SCREEN)
		hud_show_full_screen();
	if (mode != CM_LETTERBOX)
		hud_show_carried();
	set_hud_font();
	HUD_render_message_frame();
	if (mode != CM_STATUS_BAR)
		hud_show_lives();
	hud_show_kill_list();
	if (mode != CM_LETTERBOX)
	{
		show_reticle(PlayerCfg.ReticleType, 1);
		if (Newdemo_state != ND_STATE_PLAYBACK && PlayerCfg.MouseFlightSim && PlayerCfg.MouseFSIndicator)
		{
			const auto &axis = Controls.raw_mouse_axis;
			show_mousefs_indicator(axis[0], axis[1], axis[2], canvas_w() / 2, canvas_h() / 2, canvas_h() / 4);
		}
	}
}

namespace
{

void reticle_line(int x1, int y1, int x2, int y2, int color)
{
	// gr_line takes fixed-point coordinates, so whole pixels are converted here.
	gr_line(x1 * F1_0, y1 * F1_0, x2 * F1_0, y2 * F1_0, color);
}

} // namespace

// Reports which weapons could fire now, as small numbers that show_reticle adds to picture numbers
// or turns into lines. Without a player object all of them stay 0.
reticle_marks reticle_readiness()
{
	reticle_marks m{};
	if (!ConsoleObject)
		return m;
	const auto &pi = local_info();
	// 0 means not ready, 1 ready and 2 ready with quad lasers.
	if (allowed_to_fire_laser() && player_has_primary_weapon(pi.Primary_weapon) == has_all)
		m.primary = pi.Primary_weapon == LASER_INDEX && (pi.powerup_flags & PLAYER_FLAGS_QUAD_LASERS) ? 2 : 1;
	const int sw = pi.Secondary_weapon;
	const bool secondary_ok = sw >= 0 && static_cast<std::size_t>(sw) < N_SECONDARY_SLOTS;
	const bool ready = secondary_ok && allowed_to_fire_missile() && player_has_secondary_weapon(sw) == has_all;
	// Weapons fired from gun 7 use their own pair of values: 3 when not ready and 4 when ready.
	// The others give 0 when not ready, and otherwise 1 or 2 by the low bit of missile_gun, which
	// alternates the side shown.
	if (secondary_ok && Secondary_weapon_to_gun_num[sw] == 7)
		m.secondary = 3 + ready;
	else if (ready)
		m.secondary = 1 + !(pi.missile_gun & 1);
	// Secondary value 3 is excluded because it is non-zero although the weapon cannot fire.
	m.cross = m.primary || (m.secondary && m.secondary != 3);
	return m;
}

// Draws the aiming mark in the chosen style with the player's colour and transparency. Type 0 uses
// pictures, type 1 is handed to the OpenGL drawing code, and types 3 to 8 are drawn here as lines,
// a disk or a circle. The blend set at the start must be switched off at the end, or later drawing
// would be transparent as well.
void show_reticle(int reticle_type, int secondary_display)
{
	if (!grd_curcanv)
		return;
#if VK_GAME == 2
	if (Newdemo_state == ND_STATE_PLAYBACK && (!Viewer || Viewer->type != OBJ_PLAYER))
		return;
#endif // VK_GAME == 2
	const reticle_marks m = reticle_readiness();
	const int color = hud_color(PlayerCfg.ReticleRGBA[0] * 2, PlayerCfg.ReticleRGBA[1] * 2, PlayerCfg.ReticleRGBA[2] * 2);
	gr_settransblend(PlayerCfg.ReticleRGBA[3], 0);
	const int s = reticle_size(canvas_h(), PlayerCfg.ReticleSize);
	const int cx = canvas_w() / 2, cy = canvas_h() / 2;
	const int a = s / 5, b = s / 2;
	switch (reticle_type)
	{
	case 0:
	{
		const bool hires = hud_hires();
		// Offsets from the canvas centre for the cross, primary and secondary pictures, each first
		// for the low and then for the high resolution.
		static const int offsets[3][2][2] = {{{-4, -2}, {-8, -5}}, {{-15, 6}, {-30, 14}}, {{-12, 1}, {-24, 2}}};
		// The pictures of each part follow one another in the gauge table, so the readiness value
		// is simply added to the first one.
		const unsigned gauges[3] = {RETICLE_CROSS + (m.cross ? 1u : 0u), RETICLE_PRIMARY + static_cast<unsigned>(m.primary), RETICLE_SECONDARY + static_cast<unsigned>(m.secondary)};
		for (unsigned k = 0; k < 3; ++k)
			if (grs_bitmap *const bm = gauge_bitmap(gauges[k], hires))
				ogl_ubitmapm_cs(cx + scaled_min_ratio(offsets[k][hires][0], hires), cy + scaled_min_ratio(offsets[k][hires][1], hires), scaled_min_ratio(bm->bm_w, hires), scaled_min_ratio(bm->bm_h, hires), *bm, -1, F1_0);
		break;
	}
	case 1:
		ogl_draw_vertex_reticle(m.cross, m.primary, m.secondary, color, PlayerCfg.ReticleRGBA[3], PlayerCfg.ReticleSize);
		break;
	case 3:
		reticle_line(cx - b, cy - b, cx - a, cy - a, color);
		reticle_line(cx + b, cy - b, cx + a, cy - a, color);
		reticle_line(cx - b, cy + b, cx - a, cy + a, color);
		reticle_line(cx + b, cy + b, cx + a, cy + a, color);
		break;
	case 4:
		gr_disk(cx * F1_0, cy * F1_0, a * F1_0, static_cast<uint8_t>(color));
		break;
	case 5:
		gr_ucircle(cx * F1_0, cy * F1_0, s / 4 * F1_0, static_cast<uint8_t>(color));
		break;
	case 6:
		reticle_line(cx, cy - b, cx, cy + b + 1, color);
		reticle_line(cx - b, cy, cx + b + 1, cy, color);
		break;
	case 7:
	{
		const int c = s / 6;
		reticle_line(cx, cy - b, cx, cy - c, color);
		reticle_line(cx, cy + b, cx, cy + c, color);
		reticle_line(cx - b, cy, cx - c, cy, color);
		reticle_line(cx + b, cy, cx + c, cy, color);
		break;
	}
	case 8:
		reticle_line(cx, cy, cx, cy + b, color);
		reticle_line(cx, cy, cx + b, cy, color);
		break;
	default:
		break;
	}
	// Marks which missile comes next: value 1 on the left, 2 on the right and 4 below. Values 0
	// and 3 mean not ready and draw nothing.
	if (secondary_display && reticle_type >= 3 && reticle_type <= 8)
	{
		// Types 3 to 5 place the left and right marks further out by the length a, clear of the
		// shape in the middle. The line types leave their corners free, so the marks go there.
		if (reticle_type <= 5)
		{
			if (m.secondary == 1)
				reticle_line(cx - b - a, cy - b, cx - 2 * a, cy - a, color);
			else if (m.secondary == 2)
				reticle_line(cx + b + a, cy - b, cx + 2 * a, cy - a, color);
			else if (m.secondary == 4)
			{
				if (reticle_type == 3)
					reticle_line(cx + b, cy + b + a, cx + a, cy + 2 * a, color);
				else
					reticle_line(cx, cy + b + a, cx, cy + 2 * a, color);
			}
		}
		else
		{
			if (m.secondary == 1)
				reticle_line(cx - b, cy - b, cx - a, cy - a, color);
			else if (m.secondary == 2)
				reticle_line(cx + b, cy - b, cx + a, cy - a, color);
			else if (m.secondary == 4)
				reticle_line(cx - b, cy + b, cx - a, cy + a, color);
		}
	}
	gr_settransblend(GR_FADE_OFF, 0);
}

// Finds the other players' ships whose name or marker should be drawn and projects them to the
// screen. Each candidate passes the cheap tests first, then a line-of-sight check, then the
// projection, and is dropped at the first failure.
std::vector<hud_name_place> hud_names_layout()
{
	std::vector<hud_name_place> places;
	// Names are shown over the ships of other players in network games;
	// without a network game there are none.
	if (!(Game_mode & GM_NETWORK) || !Viewer)
		return places;
	const object *const first = Objects.data();
	// The viewer's index and segment go into the visibility query, so it must really lie in the
	// object array and in an existing segment.
	if (Viewer < first || Viewer >= first + Objects.get_count() || Viewer->segnum >= Segments.get_count())
		return places;
	const objnum_t viewer_num = static_cast<objnum_t>(Viewer - first);
	for (unsigned pnum = 0; pnum < N_players && pnum < MAX_PLAYERS; ++pnum)
	{
		if (pnum == Player_num || Players[pnum].connected == CONNECT_DISCONNECTED)
			continue;
		const object *const ship = player_ship(pnum);
		if (!ship)
			continue;
		hud_player_tag tag = hud_player_tag_of(pnum);
		if (tag.text.empty() && !tag.marker)
			continue;
		// Only a ship the viewer can see through the mine gets its name.
		fvi_query fq{};
		fq.p0 = &Viewer->pos;
		fq.p1 = &ship->pos;
		fq.startseg = Viewer->segnum;
		fq.thisobjnum = viewer_num;
		fq.rad = 0;
		fq.flags = FVI_CHECK_OBJECTS | FVI_SEE_THROUGH_WALLS | FVI_GET_SEGLIST;
		fvi_info hit{};
		const objnum_t ship_num = static_cast<objnum_t>(ship - first);
		// The ship itself must be the first thing the line meets. Another object in between ends
		// the line early, and that ship gets no name.
		if (find_vector_intersection(fq, hit) != FVI_HIT_OBJECT || hit.hit_object != ship_num)
			continue;
		g3s_point pt{};
		if (g3_rotate_point(pt, ship->pos))
			continue;
		g3_project_point(pt);
		// An overflowed projection has no usable position, and a depth of zero or less could not
		// serve as the divisor for the radius below.
		if ((pt.p3_flags & PF_OVERFLOW) || pt.p3_vec.z <= 0)
			continue;
		hud_name_place place{};
		place.pnum = pnum;
		place.x = pt.p3_sx;
		place.y = pt.p3_sy;
		// Size of the ship on screen: its radius times the view scale and half the canvas height,
		// divided by its depth, all in fixed point. The width then gets the screen's aspect
		// correction.
		place.r = fixdiv(fixmul(fixmul(ship->size, Matrix_scale.y), Canv_h2), pt.p3_vec.z);
		place.w = grd_curscreen ? fixmul(place.r, grd_curscreen->sc_aspect) : place.r;
		place.text_y = ((place.y + place.r) >> 16) + static_cast<int>(FSPACY(1));
		// The tag is moved, not copied, so it must not be read after this line.
		place.tag = std::move(tag);
		places.push_back(std::move(place));
	}
	return places;
}

void show_HUD_names()
{
	if (!grd_curcanv)
		return;
	for (const hud_name_place &p : hud_names_layout())
	{
		const hud_player_tag &tag = p.tag;
		if (!tag.text.empty())
		{
			gr_set_fontcolor(hud_color(tag.rgb[0], tag.rgb[1], tag.rgb[2]), -1);
			gr_string((p.x >> 16) - text_width(tag.text.c_str()) / 2, p.text_y, tag.text.c_str());
		}
		if (tag.marker)
		{
			// Two strokes at each corner of the ship's box, pointing inward.
			const int color = hud_color(tag.marker_rgb[0], tag.marker_rgb[1], tag.marker_rgb[2]);
			// Each stroke is a quarter of the half-width or half-height long. Subtracting it with
			// the sign of the corner makes it point inward at all four corners.
			const fix dx = p.w / 4, dy = p.r / 4;
			for (const int sx : {-1, 1})
				for (const int sy : {-1, 1})
				{
					const fix cx = p.x + sx * p.w, cy = p.y + sy * p.r;
					gr_line(cx, cy, cx - sx * dx, cy, color);
					gr_line(cx, cy, cx, cy - sy * dy, color);
				}
		}
	}
}

// Shows the mouse flight axes around the centre point: mx shifts the upper and lower ticks
// sideways, my shifts the side ticks up or down, and mz is a bar at the right that grows from the
// middle in the direction of its sign.
void show_mousefs_indicator(int mx, int my, int mz, int x, int y, int size)
{
	if (size <= 0)
		return;
	// Scales the raw axes down to the indicator. For size 120 the divisor is 1024 / 120 = 8, so an
	// axis value of 800 moves a tick by 100 pixels. Above size 1024 the quotient would be 0, and
	// the lower bound avoids dividing by it.
	const int k = std::max(1, 1024 / size);
	mx /= k;
	my /= k;
	mz /= k;
	const int color = hud_color(PlayerCfg.ReticleRGBA[0] * 2, PlayerCfg.ReticleRGBA[1] * 2, PlayerCfg.ReticleRGBA[2] * 2);
	gr_settransblend(PlayerCfg.ReticleRGBA[3], 0);
	reticle_line(x + mx, y - size / 2, x + mx, y - size / 4, color);
	reticle_line(x + mx, y + size / 2, x + mx, y + size / 4, color);
	reticle_line(x - size / 2, y + my, x - size / 4, y + my, color);
	reticle_line(x + size / 2, y + my, x + size / 4, y + my, color);
	const int bar_x = x + size / 2 + scaled_min_ratio(2, hud_hires());
	reticle_line(bar_x, y, bar_x, y + mz, color);
	gr_settransblend(GR_FADE_OFF, 0);
}

} // namespace vks
