/*
 * The cockpit and status-bar gauges, the full-screen HUD, the reticle and
 * the names over other ships, the score and the homing-missile warning.
 *
 * Gauge positions are designed for 320 x 200 or, at high resolution (a
 * screen of at least 640 x 480 without -lowresgraphics), for 640 x 480, and
 * scaled to the screen.
 */
#pragma once

#include "vkconfig.h"
#include "maths.h"
#include "gr.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vks
{

// Palette index of the HUD green, gr_find_closest_color(0, 62, 0), looked
// up again while it holds -1 (every palette change sets it to -1).
extern int Color_0_31_0;

// Points added recently, shown while score_time is positive.
extern int score_display;
extern vkc::fix score_time;
// Game time of the last homing-warning beep.
extern vkc::fix64 Last_warning_beep_time;

// Add points to the local player's score with the HUD display; outside
// network games every 50,000 points give an extra life.
void add_points_to_score(int points);
// The same without the display (the end-of-level bonus).
void add_bonus_points_to_score(int points);
// Each frame: beep while a homing missile tracks the ship, faster the
// nearer it is.
void play_homing_warning();
// The beep interval for a homing distance: distance / 256 within 1/16 s
// and 1/2 s.
vkc::fix homing_warning_interval(vkc::fix distance);
// Reset the weapon boxes (on a cockpit mode change).
void init_gauges();
// Release the cockpit window frame pieces.
void close_gauges();

// Gauge pictures (entries of Gauges and Gauges_hires).
enum gauge_number : unsigned
{
	GAUGE_SHIELDS = 0,       // 0-9, fullest first
	GAUGE_INVULNERABLE = 10, // 10-19, the animation
	GAUGE_AFTERBURNER = 20,
	GAUGE_ENERGY_LEFT = 21,
	GAUGE_ENERGY_RIGHT = 22,
	GAUGE_NUMERICAL = 23,
	GAUGE_BLUE_KEY = 24, // 24-26 blue, gold, red; 27-29 the same absent
	GAUGE_BLUE_KEY_OFF = 27,
	SB_GAUGE_BLUE_KEY = 30, // status bar: 30-32, 33-35 absent
	SB_GAUGE_BLUE_KEY_OFF = 33,
	SB_GAUGE_ENERGY = 36,
	GAUGE_LIVES = 37,
	GAUGE_SHIPS = 38,       // 38-45 by colour
	RETICLE_CROSS = 46,     // 46 nothing ready, 47 ready
	RETICLE_PRIMARY = 48,   // 48-50 by mark
	RETICLE_SECONDARY = 51, // 51-55 by mark
	GAUGE_HOMING_WARNING_ON = 56,
	GAUGE_HOMING_WARNING_OFF = 57,
	KEY_ICON_BLUE = 68,
	KEY_ICON_YELLOW = 69,
	KEY_ICON_RED = 70,
	SB_GAUGE_AFTERBURNER = 71,
	FLAG_ICON_RED = 72,
	FLAG_ICON_BLUE = 73,
};

// The window rectangles of the cockpit pictures, inclusive, in 320 x 200
// (entries 0-3) or 640 x 480 units (4-7): cockpit left and right, status
// bar left and right.
struct gauge_box
{
	int left, top, right, bot;
};
extern const std::array<gauge_box, 8> gauge_boxes;

// What each cockpit window shows (weapon_box_user): the weapon box (0) or
// static (7) among the views of the frame composition.
constexpr int WBU_WEAPON = 0;
constexpr int WBU_MISSILE = 1;
constexpr int WBU_ESCORT = 2;
constexpr int WBU_REAR = 3;
constexpr int WBU_COOP = 4;
constexpr int WBU_GUIDED = 5;
constexpr int WBU_MARKER = 6;
constexpr int WBU_STATIC = 7;
extern std::array<int, 2> weapon_box_user;
// Time the static of a window has run.
extern std::array<vkc::fix, 2> static_time;
// The weapon each box shows (-1 forces a redraw) and the laser level shown.
extern std::array<int, 2> old_weapon;
extern int old_laser_level;

// Whether the high-resolution gauges are used on the current screen.
bool hud_hires();
// A position of the gauge layout scaled to the screen.
int hud_scale_x(int x, bool hires);
int hud_scale_y(int y, bool hires);

// All gauges of the full-cockpit or status-bar mode in force, on the whole
// screen.
void render_gauges();
// The cockpit frame pieces over the two small windows (full cockpit).
void draw_wbu_overlay(bool hires);
// After a laser level change: redraw the primary box when it shows the
// laser.
void update_laser_weapon_info();
// The HUD over the 3D view, on its canvas, in every cockpit mode.
void draw_hud();
// The key icons of the full-screen HUD.
void hud_show_keys(bool hires);
// The bomb count "B:nn" at (x, y) on background bg_color (-1 none);
// always_show draws nothing for none, otherwise none is erased.
void show_bomb_count(int x, int y, int bg_color, int always_show, int right_align);
// The vulcan ammunition "V:n" (or "G:", "A:") at (x, y).
void hud_printf_vulcan_ammo(int x, int y);
// Colours of the weapon lists: selected, owned (or with ammunition), not.
void hud_set_primary_weapon_fontcolor(unsigned w);
void hud_set_secondary_weapon_fontcolor(unsigned w);
// The weapon lists of the other HUD modes, horizontal from the right of
// (orig_x, orig_y) or vertical upwards.
void hud_show_primary_weapons_mode(int vertical, int orig_x, int orig_y);
void hud_show_secondary_weapons_mode(int vertical, int orig_x, int orig_y);
// Decode a cockpit picture into buffer (size bytes) with the insides of the
// two window outlines made transparent (255); false, and nothing drawn
// over, when the picture does not fit the buffer or is smaller than the
// outlines.
bool cockpit_decode_alpha(const vkc::grs_bitmap &bm, bool hires, uint8_t *buffer, std::size_t size);

// What the reticle shows: the cross lit (either weapon ready), primary 0
// not ready, 1 ready, 2 ready with quad lasers; secondary 0 not ready, 1
// left and 2 right launcher ready, 3 or 4 a centre-gun weapon not ready or
// ready.
struct reticle_marks
{
	int cross, primary, secondary;
};
reticle_marks reticle_readiness();
// The reticle at the centre of the current canvas; secondary_display 0
// leaves out the secondary marks of the line-drawn kinds.
void show_reticle(int reticle_type, int secondary_display);
// A text of the HUD's network lines: its left edge and top in pixels of
// the 3D view's canvas, its colour (components 0 to 63) and its words.
struct hud_item
{
	int x, y;
	std::array<int, 3> rgb;
	std::string text;
	bool operator==(const hud_item &) const = default;
};
// What the HUD's layout is measured in: the HUD font's x and y units and
// line spacing, the canvas's size, and the width of a text in that font.
struct hud_metrics
{
	float x_unit, y_unit;
	int line;
	int w, h;
	int (*width)(const char *text);
};
// The rows of the network game's kill list for list kind 1 (kills), 2
// (efficiency) or 3 (team scores), from the bottom of the canvas up;
// blink_on: the bounty target reads "[TARGET]" in this frame.
std::vector<hud_item> hud_kill_list_rows(const hud_metrics &m, int list, bool blink_on);
// The seconds left of a network game's time limit, "T - %5d"; empty when
// the game has none, the reactor is destroyed or the time is up.
std::string hud_time_left_text();
// What shows over another player's ship: its text (name and status, at
// most 17 characters) in the player's colour, and whether and in which
// colour the bracket marker is drawn around it.
struct hud_player_tag
{
	std::string text;
	std::array<int, 3> rgb;
	bool marker;
	std::array<int, 3> marker_rgb;
	bool operator==(const hud_player_tag &) const = default;
};
hud_player_tag hud_player_tag_of(unsigned pnum);
// Each other player whose ship the viewer sees, with what shows over it:
// the ship's projected centre (x, y) and its box's half width and height
// (w, r) on the current 3D view, and the top of the text centred on x.
struct hud_name_place
{
	unsigned pnum;
	hud_player_tag tag;
	vkc::fix x, y, w, r;
	int text_y;
};
std::vector<hud_name_place> hud_names_layout();
// Where the HUD draws the flag icon of a capture-the-flag game (its gauge
// number, 0 while the local ship carries no flag) and the orb icon and
// count " x %d" of a hoard game (an empty text outside hoard games).
struct hud_carried
{
	int flag_x, flag_y;
	unsigned flag_gauge;
	int orb_x, orb_y, orb_text_x;
	std::string orb_text;
};
hud_carried hud_carried_layout(const hud_metrics &m);
// Names, status texts and brackets over the other players' ships.
void show_HUD_names();
// The mouse flight indicator centred at (x, y).
void show_mousefs_indicator(int mx, int my, int mz, int x, int y, int size);
// The reticle's size in pixels on a canvas h high: h / (4 x (8 - size)),
// the setting clamped to 0..7.
int reticle_size(int canvas_h, int size_setting);

} // namespace vks
