/*
 * The game screen of one frame: the 3D view, the cockpit or status-bar
 * picture and its gauges, the texts on the view (reactor countdown, frame
 * rate), the HUD, and in game 2 the guided missile in the big window and
 * the two small cockpit windows.
 */
#include "gamerend.h"

#include "args.h"
#include "bm.h"
#include "cntrlcen.h"
#include "config.h"
#include "endlevel.h"
#include "frametime.h"
#include "gamecntl.h"
#include "gameseq.h"
#include "gauges.h"
#include "gr-draw.h"
#include "gr-font.h"
#include "hud-local.h"
#include "hudmsg.h"
#include "mission.h"
#include "multi.h"
#include "newmenu.h"
#include "newdemo.h"
#include "ogl-draw.h"
#include "palette.h"
#include "piggy.h"
#include "player.h"
#include "playsave.h"
#include "render.h"
#include "timer.h"

#if VK_GAME == 2
#include "automap.h"
#include "escort.h"
#include "laser.h"
#endif // VK_GAME == 2

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vks
{

// Draws one frame in a fixed order: the 3D view into Screen_3d_window, the cockpit picture and
// gauges on the whole screen, the texts and HUD back on the 3D window, then game 2's small windows
// and the network table. game_render_frame enters here and game_render_frame_mono sets the order;
// it can return early after changing the cockpit mode, leaving the drawing to the next call. The
// text helpers draw on the current canvas, so a caller must choose the canvas first.
// PlayerCfg.CockpitMode[1] is the mode in force and decides the picture, the gauges and the small
// windows' rectangles. Code that draws from another object swaps Viewer, and must put it back.
int fps_count, fps_rate;
// The time at which the running frame count began, in 16.16 seconds.
fix64 fps_time;

#if VK_GAME == 2
// The small window being drawn: the window number in the high four bits and the kind of view in
// the low four, so 0x12 is the right window following a missile. The kinds are the indices of
// demo_window_kinds. 255 stands for no such view, and draw_cockpit_windows leaves 0 behind.
uint8_t RenderingType;
// Indexed by window, 0 left and 1 right; a negative number means nothing is chosen and makes
// draw_cockpit_windows turn the view off.
std::array<int, 2> Coop_view_player{-1, -1}, Marker_viewer_num{-1, -1};
// Set while the guided missile's big view has forced the status bar, so that a later frame knows
// it must bring the cockpit back.
int BigWindowSwitch;
// The view kinds a demo asks for, 0 for none. They are cleared after the windows are drawn, so a
// view lasts one frame unless it is asked for again.
int DemoDoLeft, DemoDoRight, DemoDoingLeft, DemoDoingRight;
object DemoLeftExtra, DemoRightExtra;
#endif // VK_GAME == 2

namespace
{

// A team game (a bit of Game_mode).
constexpr int GM_TEAM = 0x100;

// The HUD font (the small font) and its units.
const grs_font *hud_font()
{
	return Gamefonts[4].get();
}

// The division is a whole-number one before scaling: a font 15 wide gives 2 units, not 2.14.
// Without a font the unit is 1, so positions can still be worked out.
float hud_x_unit()
{
	const grs_font *f = hud_font();
	return f ? static_cast<float>(f->ft_w / 7) * FNTScaleX : 1.0f;
}

float hud_y_unit()
{
	const grs_font *f = hud_font();
	return f ? static_cast<float>(f->ft_h / 5) * FNTScaleY : 1.0f;
}

// Measures the font set on the current canvas, which need not be the HUD font. With no font set
// the result is 0, and successive lines would fall on one another.
float line_spacing()
{
	return grd_curcanv->cv_font ? static_cast<float>(gr_line_advance(*grd_curcanv->cv_font)) : 0.0f;
}

// Set the HUD font in a colour of the 0-63 scale; false without a font.
bool hud_text(int r, int g, int b)
{
	const grs_font *f = hud_font();
	if (!f)
		return false;
	gr_set_curfont(f);
	gr_set_fontcolor(gr_find_closest_color(r, g, b), -1);
	return true;
}

// The picture, the gauge boxes and the small windows must agree on this answer, as it selects
// which half of their tables is used. Both sizes count: 800 by 400 is low resolution.
bool hires_screen(int w, int h)
{
#if VK_GAME == 1
	return w >= 640 && h >= 480;
#else
	return w >= 640 && h >= 480 && !GameArg.GfxSkipHiresGFX;
#endif // VK_GAME == 1
}

void draw_cockpit_picture(int mode, int w, int h, bool hires)
{
	if (mode != CM_FULL_COCKPIT && mode != CM_REAR_VIEW && mode != CM_STATUS_BAR)
		return;
	// The second half of cockpit_bitmap holds the high-resolution pictures: with Num_cockpits at
	// 6, a high-resolution screen adds 3 to the mode.
	const unsigned k = hires ? Num_cockpits / 2 : 0;
	const unsigned i = static_cast<unsigned>(mode) + k;
	if (i >= Num_cockpits || i >= cockpit_bitmap.size())
		return;
	grs_bitmap *const bm = piggy_paged_in(cockpit_bitmap[i]);
	if (!bm)
		return;
	gr_set_default_canvas();
	if (mode == CM_STATUS_BAR)
	{
		// The bar's top edge follows the screen height: 480 lines in high resolution give 369, 200
		// lines in low resolution give 147. The picture's own height is scaled from the 480 or 200
		// lines it was drawn for.
		const int y = static_cast<int>(2.0 * h / (hires ? 2.6 : 2.72));
		const int bh = static_cast<int>(0.5 + bm->bm_h * static_cast<double>(h) / (hires ? 480.0 : 200.0));
		ogl_ubitmapm_cs(0, y, w, bh, *bm, 255, F1_0);
	}
	else
		ogl_ubitmapm_cs(0, 0, w, h, *bm, 255, F1_0);
}

void show_framerate()
{
	if (!hud_text(0, 62, 0))
		return;
	// Calls are counted, so the rate covers frames on which this text is drawn.
	++fps_count;
	const fix64 now = timer_query();
	// True once 65536 units, one second, have passed. The rate shown stays the same until then,
	// and the count starts again from zero.
	if (now > fps_time + 0xffff)
	{
		fps_rate = fps_count;
		fps_count = 0;
		fps_time = now;
	}
	const int x = static_cast<int>(2 * hud_x_unit()), y = static_cast<int>(16 * line_spacing());
	// The milliseconds come from a whole-number frame rate: a FrameTime of 1311 gives 49 and
	// prints 20.41ms. The lower bound of 1 avoids a division by zero.
	if (CGameArg.DbgVerbose)
		gr_printf(x, y, "%iFPS (%.2fms)", fps_rate, 1000.0f / static_cast<float>(65536 / std::max(FrameTime, 1)));
	else
		gr_printf(x, y, "%iFPS", fps_rate);
}

// The reactor countdown is shown on this level.
bool show_countdown()
{
	// A negative number of seconds means that no countdown is to be shown, even if the reactor is
	// gone.
	if (Endlevel_sequence || !Control_center_destroyed || Countdown_seconds_left < 0)
		return false;
#if VK_GAME == 2
	// Not on the built-in mission's last level, unless robots are left out
	// of a network game.
	if (Current_mission && Current_mission->builtin_hogsize && Current_level_num == Current_mission->last_level &&
	    !((Game_mode & GM_NETWORK) && !(Game_mode & GM_MULTI_ROBOTS)))
		return false;
#endif // VK_GAME == 2
	return true;
}

// The network game's players, their kills and pings, the teams' scores
// and the local pilot's efficiency and rank, over the middle of the screen.
void show_netplayerinfo()
{
	const grs_font *const font = hud_font();
	if (!font)
		return;
	gr_set_default_canvas();
	gr_set_curfont(font);
	gr_set_fontcolor(255, -1);
	const int sw = grd_curscreen->get_screen_width(), sh = grd_curscreen->get_screen_height();
	const float xu = hud_x_unit(), yu = hud_y_unit(), ls = line_spacing();
	const int cx = sw / 2, cy = sh / 2;
	// Blending is on for the background box alone; left on, it would also affect what is drawn
	// next.
	gr_settransblend(14, 0);
	gr_rect(static_cast<int>(cx - 120 * xu), static_cast<int>(cy - 84 * yu), static_cast<int>(cx + 120 * xu), static_cast<int>(cy + 84 * yu), gr_find_closest_color(0, 0, 0));
	gr_settransblend(GR_FADE_OFF, 0);
	const int x0 = static_cast<int>(cx - 120 * xu + 8 * xu);
	// Columns are given in font units from the left text edge, which lies 8 units inside the
	// 240-unit box.
	const auto at = [xu, x0](int units)
	{ return static_cast<int>(x0 + units * xu); };
	float y = cy - 84 * yu + ls;
	// Hands out the current row and moves y one line down, so a call whose result is dropped
	// leaves a blank row.
	const auto line = [&y, ls]
	{
		const int r = static_cast<int>(y);
		y += ls;
		return r;
	};
	gr_string(GR_CENTER_X, line(), Netgame.game_name.data());
	gr_printf(GR_CENTER_X, line(), "%s - lvl: %i", Netgame.mission_title.data(), Netgame.levelnum);
	line();
	gr_printf(x0, line(), "game mode: %s", Netgame.gamemode < GMNames.size() ? GMNames[Netgame.gamemode] : "INVALID");
	// A difficulty outside 0 to 4 shows the first name instead of reading past the five texts.
	gr_printf(x0, line(), "difficulty: %s", game_text(TXT_DIFFICULTY_1 + (Netgame.difficulty < 5 ? Netgame.difficulty : 0)));
	const player &me = Players[Player_num];
	// The times are 16.16 seconds and the hours are counted separately, so the minutes are taken
	// modulo 60: 3725 seconds print as 02:05 after the hours field.
	const int level_s = me.time_level >> 16, total_s = me.time_total >> 16;
	gr_printf(x0, line(), "level time: %i:%02i:%02i", me.hours_level, level_s / 60 % 60, level_s % 60);
	gr_printf(x0, line(), "total time: %i:%02i:%02i", me.hours_total, total_s / 60 % 60, total_s % 60);
	// The goal is stored in steps of five kills: 4 prints as 20.
	if (Netgame.KillGoal)
		gr_printf(x0, line(), "Kill goal: %d", Netgame.KillGoal * 5);
	line();
	const bool coop = Game_mode & GM_MULTI_COOP, teams = Game_mode & GM_TEAM;
	int y_line = line();
	gr_string(x0, y_line, "player");
	if (coop)
		gr_string(at(56), y_line, "score");
	else
	{
		gr_string(at(56), y_line, "kills");
		gr_string(at(96), y_line, "deaths");
	}
	gr_string(at(144), y_line, "ping");
	gr_string(at(184), y_line, "efficiency");
	for (unsigned i = 0; i < MAX_PLAYERS; ++i)
	{
		const player &p = Players[i];
		if (!p.connected)
			continue;
#if VK_GAME == 2
		const auto &rgb = player_rgb_normal[teams ? get_team(i) : i];
#else
		const auto &rgb = player_rgb_normal[i];
#endif // VK_GAME == 2
		// The player colours are doubled to reach the 0-63 scale that the colour search takes.
		gr_set_fontcolor(gr_find_closest_color(rgb[0] * 2, rgb[1] * 2, rgb[2] * 2), -1);
		y_line = line();
		gr_string(x0, y_line, p.callsign.data());
		if (coop)
			gr_printf(at(56), y_line, "%-6d", p.score);
		else
		{
			gr_printf(at(56), y_line, "%-6d", p.net_kills_total);
			gr_printf(at(96), y_line, "%-6d", p.net_killed_total);
		}
		gr_printf(at(144), y_line, "%-6d", Netgame.players[i].ping);
		// The two counts are the local player's row against this player and the reverse. The local
		// player's own line leaves the column empty.
		if (i != Player_num)
			gr_printf(at(184), y_line, "%hu/%hu", static_cast<unsigned short>(kill_matrix[Player_num][i]), static_cast<unsigned short>(kill_matrix[i][Player_num]));
	}
	// Makes up for the rows that absent players did not use, so the part below keeps its height:
	// with MAX_PLAYERS at 8, three players add 6 lines. The minimum keeps the unsigned subtraction
	// from wrapping.
	y += ls * static_cast<float>(MAX_PLAYERS - std::min<unsigned>(N_players, MAX_PLAYERS) + 1);
	gr_set_fontcolor(255, -1);
	if (teams)
	{
		y_line = line();
		gr_string(x0, y_line, "team");
		gr_string(at(64), y_line, "score");
		for (unsigned t = 0; t < 2; ++t)
		{
			gr_set_fontcolor(t ? gr_find_closest_color(54, 0, 0) : gr_find_closest_color(30, 30, 46), -1);
			y_line = line();
			gr_string(x0, y_line, Netgame.team_name[t].data());
			gr_printf(at(64), y_line, "%i", team_kills[t]);
		}
		line();
	}
	else
		y += 4 * ls;
	gr_set_fontcolor(255, -1);
#if VK_GAME == 2
	// In this mode the level's record takes the place of the efficiency and rank lines.
	if (Game_mode & GM_HOARD)
	{
		if (PhallicMan < 0 || static_cast<unsigned>(PhallicMan) >= Players.size())
			gr_string(GR_CENTER_X, line(), "There is no record yet for this level.");
		else
			gr_printf(GR_CENTER_X, line(), "%s has the record at %d points.", Players[static_cast<unsigned>(PhallicMan)].callsign.data(), PhallicLimit);
		return;
	}
#endif // VK_GAME == 2
	if (PlayerCfg.NoRankings)
		return;
	const int kills = PlayerCfg.NetlifeKills, deaths = PlayerCfg.NetlifeKilled;
	// With no kills and no deaths the share below would divide by zero.
	if (kills + deaths < 1)
	{
		gr_printf(GR_CENTER_X, line(), "Your lifetime efficiency of %d%% (%d/%d)", 0, kills, deaths);
		gr_printf(GR_CENTER_X, line(), "is %s your ranking.", "trashing");
	}
	else
	{
		// One kill and three deaths give 25, which picks entry 2, "seriously affecting". The lower
		// bound covers a negative kill count; together with the test for 60 it keeps the index
		// within 0 to 5.
		const int eff = std::max(0, static_cast<int>(static_cast<float>(kills) / static_cast<float>(deaths + kills) * 100.0f));
		gr_printf(GR_CENTER_X, line(), "Your lifetime efficiency of %d%% (%d/%d)", eff, kills, deaths);
		static constexpr std::array<const char *, 6> eff_strings{{"trashing", "really hurting", "seriously affecting", "hurting", "affecting", "tarnishing"}};
		if (eff < 60)
			gr_printf(GR_CENTER_X, line(), "is %s your ranking.", eff_strings[static_cast<unsigned>(eff / 10)]);
		else
			gr_string(GR_CENTER_X, line(), "is serving you well.");
	}
	gr_printf(GR_CENTER_X, line(), "your rank is: %s", RankStrings[static_cast<unsigned>(GetMyNetRanking())]);
}

// The line being typed: a chat message or a macro of a network game, or
// (game 2) a marker's text.
void draw_typed_line()
{
	// Five lines down, one above the reactor countdown, so both can be on the view together.
	const int y = static_cast<int>(hud_y_unit() + 5 * line_spacing());
	if ((Game_mode & GM_NETWORK) && (multi_sending_message[Player_num] != msgsend_none || multi_defining_message))
	{
		if (!hud_text(0, 126, 0))
			return;
		// A message being typed goes before a macro being defined; both take their text from
		// Network_message.
		if (multi_sending_message[Player_num] != msgsend_none)
			gr_printf(GR_CENTER_X, y, "%s: %s_", game_text(TXT_MESSAGE), Network_message.data());
		else
			gr_printf(GR_CENTER_X, y, "%s #%d: %s_", game_text(TXT_DEF_MACRO), multi_defining_message, Network_message.data());
	}
#if VK_GAME == 2
	if (DefiningMarkerMessage && hud_text(0, 126, 0))
	{
		// The cursor shows while there is room for another character.
		const std::size_t n = strnlen(Marker_input.data(), Marker_input.size());
		// The length bounds the printing, as a full buffer need not end in a NUL. With a 40-byte
		// buffer the cursor disappears after 39 characters.
		gr_printf(GR_CENTER_X, y, "Marker: %.*s%s", static_cast<int>(n), Marker_input.data(), n < Marker_input.size() - 1 ? "_" : "");
	}
#endif // VK_GAME == 2
}

// While a demo is recorded or played back: how much is written or done.
void draw_demo_state()
{
	const bool recording = Newdemo_state == ND_STATE_RECORDING || Newdemo_state == ND_STATE_PAUSED;
	const bool playback = Newdemo_state == ND_STATE_PLAYBACK && Newdemo_show_percentage;
	if ((!recording && !playback) || Rear_view || !hud_text(54, 0, 0))
		return;
	const int h = grd_curcanv->cv_bitmap.bm_h;
	// The full cockpit covers the bottom of the view, so the text moves up there: at 480 lines it
	// stands at 400. In other modes it is two lines above the bottom edge.
	const int y = PlayerCfg.CockpitMode[1] != CM_FULL_COCKPIT ? static_cast<int>(h - 2 * line_spacing()) : static_cast<int>(h / 1.2);
	if (recording)
		gr_printf(GR_CENTER_X, y, "%s (%dK)", game_text(TXT_DEMO_RECORDING), Newdemo_num_written / 1024);
	else
		gr_printf(GR_CENTER_X, y, "%s (%d%% %s)", game_text(TXT_DEMO_PLAYBACK), newdemo_get_percent_done(), game_text(TXT_DONE));
}

// A played-back demo's gauges and HUD show the recorded game's mode.
template <typename F>
void in_demo_game_mode(F draw)
{
	// Remembered before drawing, so the mode is put back even if the demo state changes during
	// draw().
	const bool playback = Newdemo_state == ND_STATE_PLAYBACK;
	if (playback)
		Game_mode = Newdemo_game_mode;
	draw();
	// Set to 0 rather than to a saved value: outside these calls Game_mode is zero during
	// playback.
	if (playback)
		Game_mode = 0;
}

// Draws on the current canvas; the caller must have made Screen_3d_window current.
void draw_hud_texts()
{
	draw_typed_line();
	draw_demo_state();
	if (show_countdown() && hud_text(0, 126, 0))
	{
		const int y = static_cast<int>(hud_y_unit() + 6 * line_spacing());
		gr_printf(GR_CENTER_X, y, "T-%d s", Countdown_seconds_left);
	}
	if (GameCfg.FPSIndicator && !Rear_view)
		show_framerate();
	in_demo_game_mode(draw_hud);
	if (Player_dead_state)
		player_dead_message();
}

void render_main_view()
{
	window_rendered_data window;
#if VK_GAME == 2
	update_rendered_data(window, *Viewer, Rear_view);
#endif // VK_GAME == 2
	render_frame(0, window);
}

#if VK_GAME == 2

constexpr uint8_t GUIDEDMISS_ID = 37;

object *valid_guided_missile()
{
	object *const g = Guided_missile[Player_num];
	// Object slots are reused, so the pointer alone proves nothing: type, id and the remembered
	// signature must show that this is still the same missile.
	if (g && g->type == OBJ_WEAPON && g->id == GUIDEDMISS_ID && g->signature == Guided_missile_sig[Player_num])
		return g;
	return nullptr;
}

// The missile the right window follows, or null.
object *find_missile_viewer()
{
	// The missile already followed is kept as long as its slot holds the same object, so the view
	// does not jump to a newer one.
	if (Missile_viewer && Missile_viewer->type == OBJ_WEAPON && Missile_viewer->signature == Missile_viewer_sig)
		return Missile_viewer;
	const auto is_missile = [](const object &o)
	{
		if (o.type != OBJ_WEAPON || o.ctype.laser_info.parent_type != OBJ_PLAYER)
			return false;
		switch (o.id)
		{
		case 8:
		case 15:
		case 17:
		case 18:
		case 36:
		case 37:
		case 39:
		case 40:
			return true;
		default:
			return false;
		}
	};
	object *own = nullptr, *ally = nullptr;
	const objnum_t local_ship = static_cast<objnum_t>(Players[Player_num].objnum);
	for (unsigned i = 0; i < Objects.get_count(); ++i)
	{
		object &o = Objects.data()[i];
		if (!is_missile(o))
			continue;
		const objnum_t parent = o.ctype.laser_info.parent_num;
		// Of several own missiles the one with the most life left is taken. The continue keeps own
		// missiles out of the search for allied ones.
		if (parent == local_ship)
		{
			if (!own || o.lifeleft > own->lifeleft)
				own = &o;
			continue;
		}
		if (PlayerCfg.MissileViewEnabled != MissileViewMode::EnabledSelfAndAllies)
			continue;
		bool friendly = false;
		// In a cooperative game every player is an ally. In a team game the firing ship must first
		// be matched to a player; a parent that matches none stays unfriendly.
		if (Game_mode & GM_MULTI_COOP)
			friendly = true;
		else if (Game_mode & GM_TEAM)
			for (unsigned p = 0; p < Players.size(); ++p)
				if (Players[p].objnum == parent)
					friendly = get_team(p) == get_team(Player_num);
		if (friendly && (!ally || o.lifeleft > ally->lifeleft))
			ally = &o;
	}
	// An own missile wins whatever its life: one with a second left goes before an ally's with
	// nine.
	return own ? own : ally;
}

const char *missile_label(uint8_t id)
{
	switch (id)
	{
	case 8:
		return "CONCUSSION";
	case 15:
		return "HOMING";
	case 17:
		return "SMART";
	case 18:
		return "MEGA";
	case 36:
		return "FLASH";
	case 39:
		return "MERCURY";
	case 40:
		return "SHAKER";
	default:
		return "MISSILE";
	}
}

// Gives the right window to the guided missile first, then to a followed missile, and last to the
// configured view; the left window takes its configured view alone.
void draw_cockpit_windows()
{
	bool right_taken = false;
	if (object *const g = valid_guided_missile())
	{
		if (PlayerCfg.GuidedInBigWindow)
		{
			// The big window shows the missile's view here, so the small one shows the ship from
			// Viewer, which game_render_frame_mono has already put back.
			RenderingType = 0x10 | 6;
			do_cockpit_window_view(1, *Viewer, 0, WBU_MISSILE, "SHIP");
		}
		else
		{
			RenderingType = 0x10 | 1;
			do_cockpit_window_view(1, *g, 0, WBU_GUIDED, "GUIDED");
		}
		right_taken = true;
	}
	else if (Guided_missile[Player_num])
	{
		if (!PlayerCfg.GuidedInBigWindow)
			do_cockpit_window_view(1, WBU_STATIC);
		// Clearing the pointer makes the static start once, on the first frame after the missile
		// is lost.
		Guided_missile[Player_num] = nullptr;
	}
	if (!right_taken && PlayerCfg.MissileViewEnabled != MissileViewMode::None)
	{
		if (object *const m = find_missile_viewer())
		{
			// Kept with the signature so that find_missile_viewer can recognise the same missile
			// on the next frame.
			Missile_viewer = m;
			Missile_viewer_sig = m->signature;
			RenderingType = 0x10 | 2;
			do_cockpit_window_view(1, *m, 0, WBU_MISSILE, missile_label(m->id));
			right_taken = true;
		}
		else if (Missile_viewer)
		{
			Missile_viewer = nullptr;
			do_cockpit_window_view(1, WBU_STATIC);
		}
		RenderingType = 255;
	}
	for (unsigned w = 0; w < 2; ++w)
	{
		if (w == 1 && right_taken)
			continue;
		// A reference into the player's settings: setting it to CV_NONE when a view fails keeps
		// that window off in later frames too.
		int &kind = PlayerCfg.Cockpit3DView[w];
		switch (kind)
		{
		case CV_NONE:
		default:
			RenderingType = 255;
			do_cockpit_window_view(w, WBU_WEAPON);
			break;
		case CV_ESCORT:
			if (object *const e = find_escort())
			{
				RenderingType = static_cast<uint8_t>((w << 4) | 4);
				do_cockpit_window_view(w, *e, 0, WBU_ESCORT, PlayerCfg.GuidebotName.data());
			}
			else
			{
				do_cockpit_window_view(w, WBU_WEAPON);
				kind = CV_NONE;
			}
			break;
		case CV_REAR:
			RenderingType = static_cast<uint8_t>((w << 4) | 3);
			// Shows the direction opposite to the main view: while the player looks back, this
			// window looks ahead and is labelled FRONT.
			do_cockpit_window_view(w, *ConsoleObject, !Rear_view, WBU_REAR, Rear_view ? "FRONT" : "REAR");
			break;
		case CV_COOP:
		{
			RenderingType = 255;
			const int p = Coop_view_player[w];
			// The order matters: the index must be proven before Players is read. The player must
			// also be playing, be on the local player's side and have a ship within the object
			// table.
			const bool ok = p >= 0 && static_cast<unsigned>(p) < Players.size() && Players[static_cast<unsigned>(p)].connected == CONNECT_PLAYING &&
			                ((Game_mode & GM_MULTI_COOP) || ((Game_mode & GM_TEAM) && get_team(static_cast<unsigned>(p)) == get_team(Player_num))) &&
			                Players[static_cast<unsigned>(p)].objnum < MAX_OBJECTS;
			if (!ok)
			{
				do_cockpit_window_view(w, WBU_WEAPON);
				kind = CV_NONE;
				break;
			}
			auto &pl = Players[static_cast<unsigned>(p)];
			do_cockpit_window_view(w, Objects.data()[pl.objnum], 0, WBU_COOP, pl.callsign.data());
			break;
		}
		case CV_MARKER:
		{
			RenderingType = static_cast<uint8_t>((w << 4) | 5);
			const int m = Marker_viewer_num[w];
			if (m < 0 || static_cast<unsigned>(m) >= MarkerObject.size() || MarkerObject[static_cast<unsigned>(m)] >= MAX_OBJECTS ||
			    Objects.data()[MarkerObject[static_cast<unsigned>(m)]].type != OBJ_MARKER)
			{
				// Nothing is drawn on this frame; the next one takes the CV_NONE branch and asks
				// for the weapon box.
				kind = CV_NONE;
				break;
			}
			char label[24];
			// Markers count from 0 but are labelled from 1.
			std::snprintf(label, sizeof(label), "Marker %d", m + 1);
			do_cockpit_window_view(w, Objects.data()[MarkerObject[static_cast<unsigned>(m)]], 0, WBU_MARKER, label);
			break;
		}
		}
	}
	RenderingType = 0;
}

// The demo's labels, rear flags and weapon-box users of the side-window kinds.
struct demo_window_kind
{
	const char *label;
	int rear;
	int user;
};
// Indexed by the kind numbers that RenderingType carries in its low bits, so the order must not
// change. draw_demo_window handles kinds 0 and 3 itself and does not read their entries.
constexpr std::array<demo_window_kind, 7> demo_window_kinds{{
    {"PLAYER", 0, WBU_WEAPON},
    {"GUIDED", 0, WBU_GUIDED},
    {"MISSILE", 0, WBU_MISSILE},
    {"REAR", 1, WBU_REAR},
    {"GUIDE-BOT", 0, WBU_ESCORT},
    {"MARKER", 0, WBU_MARKER},
    {"SHIP", 0, WBU_WEAPON},
}};

void draw_demo_window(unsigned win, int do_kind, int &doing, object &extra)
{
	if (!do_kind)
	{
		do_cockpit_window_view(win, WBU_WEAPON);
		return;
	}
	doing = do_kind;
	// The rear view is drawn from the player's ship, the other kinds from the object the demo
	// supplied. A number outside the table falls back to the weapon box.
	if (do_kind == 3)
		do_cockpit_window_view(win, *ConsoleObject, 1, WBU_REAR, "REAR");
	else if (do_kind > 0 && static_cast<unsigned>(do_kind) < demo_window_kinds.size())
	{
		const demo_window_kind &k = demo_window_kinds[static_cast<unsigned>(do_kind)];
		do_cockpit_window_view(win, extra, k.rear, k.user, k.label);
	}
	else
		do_cockpit_window_view(win, WBU_WEAPON);
}

#endif // VK_GAME == 2

} // namespace

// Gives an empty rectangle for a window above 1 or a mode without small windows; callers test the
// size before drawing.
view_rect cockpit_window_rect(int mode, unsigned win, int w, int h, bool hires)
{
	if (win > 1)
		return {};
	const double sx = w / (hires ? 640.0 : 320.0), sy = h / (hires ? 480.0 : 200.0);
	switch (mode)
	{
	case CM_FULL_COCKPIT:
	case CM_STATUS_BAR:
	{
		// The table holds left and right boxes for the cockpit, then for the status bar, then the
		// same four in high resolution: the status bar's right box in high resolution is 2 + 4 + 1
		// = 7. Box edges are inclusive, hence the + 1 in width and height.
		const gauge_box &b = gauge_boxes[(mode == CM_FULL_COCKPIT ? 0 : 2) + (hires ? 4 : 0) + win];
		return {static_cast<int>(0.5 + b.left * sx), static_cast<int>(0.5 + b.top * sy), static_cast<int>(0.5 + sx * (b.right - b.left + 1)),
		        static_cast<int>(0.5 + sy * (b.bot - b.top + 1))};
	}
	case CM_FULL_SCREEN:
	{
		// The smaller of the two scales, compared as whole percentages.
		const double s = static_cast<int>(sy * 100 + 0.5) < static_cast<int>(sx * 100 + 0.5) ? sy : sx;
		// At 1280 by 960 the scale is 2 and the side 212. The top is then 960 - 212 - 64 = 684,
		// and the windows start at x 407 and 661, 21 pixels either side of the middle.
		const int side = static_cast<int>(0.5 + (hires ? 106 : 44) * s);
		const int y = h - side - h / 15;
		const int x = win ? w / 2 + side / 10 : w / 2 - side / 10 - side;
		return {x, y, side, side};
	}
	default:
		return {};
	}
}

#if VK_GAME == 2
void do_cockpit_window_view(unsigned win, int user)
{
	if (win > 1)
		return;
	if (user == WBU_STATIC && weapon_box_user[win] != WBU_STATIC)
		static_time[win] = 0;
	// Changes a box only if it was showing a view. Static already running is therefore not cut
	// short by the weapon request that draw_cockpit_windows makes right after a missile is lost.
	if (weapon_box_user[win] == WBU_WEAPON || weapon_box_user[win] == WBU_STATIC)
		return;
	weapon_box_user[win] = user;
}

void do_cockpit_window_view(unsigned win, object &viewer, int rear_view_flag, int user, const char *label)
{
	if (win > 1)
		return;
	// render_frame works from these globals, so they are changed for this window and restored at
	// the end, also when the mode has no rectangle and nothing is drawn.
	object *const viewer_save = Viewer;
	const int rear_view_save = Rear_view;
	window_rendered_data window;
	update_rendered_data(window, viewer, rear_view_flag);
	Viewer = &viewer;
	weapon_box_user[win] = user;
	Rear_view = rear_view_flag;
	const int w = grd_curscreen->get_screen_width(), h = grd_curscreen->get_screen_height();
	const int mode = PlayerCfg.CockpitMode[1];
	const view_rect r = cockpit_window_rect(mode, win, w, h, hires_screen(w, h));
	if (r.w > 0 && r.h > 0)
	{
		const grs_subcanvas_ptr sub = gr_create_sub_canvas(grd_curscreen->sc_canvas, static_cast<uint16_t>(r.x), static_cast<uint16_t>(r.y), static_cast<uint16_t>(r.w), static_cast<uint16_t>(r.h));
		gr_set_current_canvas(*sub);
		render_frame(0, window);
		if (viewer.type == OBJ_WEAPON)
			wake_up_rendered_objects(viewer, window);
		if (label && hud_font())
		{
			// The colour is looked up once and kept; -1 means it has not been looked up yet.
			if (Color_0_31_0 == -1)
				Color_0_31_0 = gr_find_closest_color(0, 62, 0);
			gr_set_curfont(hud_font());
			gr_set_fontcolor(Color_0_31_0, -1);
			gr_string(GR_CENTER_X, static_cast<int>(hud_y_unit()), label);
		}
		if (user == WBU_GUIDED)
			show_reticle(6, 0);
		// The sub-canvas is freed at the end of this block, so it must stop being current before
		// that. The border below also needs screen coordinates.
		gr_set_default_canvas();
		if (mode == CM_FULL_SCREEN)
		{
			// The border runs one pixel outside the view: a window at x 407 and 212 wide has its
			// lines at 406 and 619.
			const int c = gr_find_closest_color(0, 0, 64);
			gr_rect(r.x - 1, r.y - 1, r.x + r.w, r.y - 1, c);
			gr_rect(r.x - 1, r.y + r.h, r.x + r.w, r.y + r.h, c);
			gr_rect(r.x - 1, r.y - 1, r.x - 1, r.y + r.h, c);
			gr_rect(r.x + r.w, r.y - 1, r.x + r.w, r.y + r.h, c);
		}
		// The view has covered the weapon picture, so the weapon remembered for this box is
		// dropped.
		old_weapon[win] = -1;
		if (mode == CM_FULL_COCKPIT)
			draw_wbu_overlay(hires_screen(w, h));
	}
	Viewer = viewer_save;
	Rear_view = rear_view_save;
}
#endif // VK_GAME == 2

void game_render_frame_mono()
{
	if (!Screen_3d_window || !grd_curscreen || !Viewer)
		return;
	gr_set_current_canvas(*Screen_3d_window);
	bool guided_view = false;
#if VK_GAME == 2
	if (object *const g = PlayerCfg.GuidedInBigWindow ? valid_guided_missile() : nullptr)
	{
		// These two modes are not used for the missile's big view. The mode changes and the frame
		// ends here undrawn; the next call finds the status bar and goes on.
		if (PlayerCfg.CockpitMode[1] == CM_FULL_COCKPIT || PlayerCfg.CockpitMode[1] == CM_REAR_VIEW)
		{
			PlayerCfg.CockpitMode[1] = CM_STATUS_BAR;
			BigWindowSwitch = 1;
			force_cockpit_redraw = 1;
			return;
		}
		object *const viewer_save = Viewer;
		Viewer = g;
		window_rendered_data window;
		update_rendered_data(window, *g, 0);
		render_frame(0, window);
		wake_up_rendered_objects(*g, window);
		show_HUD_names();
		Viewer = viewer_save;
		if (hud_text(54, 0, 0))
			gr_string(GR_CENTER_X, static_cast<int>(hud_y_unit()), "Guided Missile View");
		show_reticle(6, 0);
		// draw_hud_texts is skipped for this view, so the messages must be drawn here.
		HUD_render_message_frame();
		guided_view = true;
	}
	else if (BigWindowSwitch)
	{
		// The missile is gone: the forced status bar is undone, again at the cost of one frame.
		// Clearing the flag keeps this from overriding modes chosen later.
		PlayerCfg.CockpitMode[1] = Rear_view ? CM_REAR_VIEW : CM_FULL_COCKPIT;
		force_cockpit_redraw = 1;
		BigWindowSwitch = 0;
		return;
	}
#endif // VK_GAME == 2
	if (!guided_view)
		render_main_view();
	const int w = grd_curscreen->get_screen_width(), h = grd_curscreen->get_screen_height();
	const int mode = PlayerCfg.CockpitMode[1];
	const bool hires = hires_screen(w, h);
	draw_cockpit_picture(mode, w, h, hires);
	gr_set_default_canvas();
	// The gauges are set up afresh on a change of mode only, not on every frame.
	if (mode != last_drawn_cockpit)
	{
		last_drawn_cockpit = mode;
		if (mode == CM_FULL_COCKPIT || mode == CM_STATUS_BAR)
			init_gauges();
	}
	if (mode == CM_FULL_COCKPIT || mode == CM_STATUS_BAR)
		in_demo_game_mode(render_gauges);
	if (!guided_view)
	{
		// The gauges left the whole screen current; the texts are placed relative to the 3D
		// window.
		gr_set_current_canvas(*Screen_3d_window);
		draw_hud_texts();
		gr_set_default_canvas();
	}
#if VK_GAME == 2
	if (Newdemo_state != ND_STATE_PLAYBACK)
		draw_cockpit_windows();
	else
	{
		draw_demo_window(0, DemoDoLeft, DemoDoingLeft, DemoLeftExtra);
		draw_demo_window(1, DemoDoRight, DemoDoingRight, DemoRightExtra);
		DemoDoLeft = DemoDoRight = DemoDoingLeft = DemoDoingRight = 0;
	}
#endif // VK_GAME == 2
	if (netplayerinfo_on && (Game_mode & GM_NETWORK))
		show_netplayerinfo();
	gr_set_default_canvas();
}

void toggle_cockpit()
{
	if (Rear_view || Player_dead_state)
		return;
	const int mode = PlayerCfg.CockpitMode[1];
	// The cycle is cockpit, status bar, full screen and back to cockpit; any other mode goes to
	// full screen.
	const cockpit_mode_t next = mode == CM_FULL_COCKPIT ? CM_STATUS_BAR : mode == CM_FULL_SCREEN ? CM_FULL_COCKPIT
	                                                                                             : CM_FULL_SCREEN;
	select_cockpit(next);
	HUD_clear_messages();
	// Entry 0 is the player's own choice and is saved, while entry 1 can be changed for a time by
	// the guided missile's view.
	PlayerCfg.CockpitMode[0] = next;
	write_player_file();
}

void show_boxed_message(const char *msg, int render_flag)
{
	if (!grd_curscreen || !Gamefonts[1])
		return;
	gr_set_default_canvas();
	gr_set_curfont(Gamefonts[1].get());
	gr_set_fontcolor(gr_find_closest_color(62, 62, 62), -1);
	int w = 0, h = 0;
	gr_get_string_size(msg, &w, &h, nullptr);
	const int sw = grd_curscreen->get_screen_width(), sh = grd_curscreen->get_screen_height();
	const int x = (sw - w) / 2, y = (sh - h) / 2;
	// Whole-number steps: a screen 1280 wide gives a margin of 60, one 800 wide gives 30.
	const int b = sw / 320 * 15, c = sh / 200 * 15;
	nm_draw_background(x - b, y - c, x + w + b, y + h + c);
	gr_string(GR_CENTER_X, y, msg);
	// Without the flag the box is shown at once; with it, the caller must flip the screen.
	if (!render_flag)
		gr_flip();
}

void game_render_frame()
{
	set_screen_mode(SCREEN_KIND_GAME);
	play_homing_warning();
	game_render_frame_mono();
}

} // namespace vks
