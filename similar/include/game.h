/*
 * The game window and the game state that the rest of the program reads.
 */
#pragma once

#include "game-seams.h"
#include "gamepal.h"
#include "gr.h"
#include "maths.h"
#include "segment.h"
#include "serial.h"
#include "vkconfig.h"
#include "window.h"

#include <array>
#include <cstddef>
#include <cstdint>

// Robots run through the network layer (a bit of Game_mode).
constexpr int GM_MULTI_ROBOTS = 0x8;

// Screen kinds of set_screen_mode.
constexpr int SCREEN_KIND_MENU = 0;
constexpr int SCREEN_KIND_GAME = 1;
constexpr int SCREEN_KIND_MOVIE = 3;

namespace vks {

// The game window while a game runs, null otherwise.
extern vkc::window *Game_wind;
// The current screen kind, -1 before the first set_screen_mode.
extern int Screen_mode;
// Bit set of what is held still; bit 0x01: robots are frozen.
extern int Game_suspended;
constexpr int SUSP_ROBOTS = 0x01;
// Set to 2 at start-up; read by the renderer.
extern int Clear_window;
// The network player list is shown over the game.
extern int netplayerinfo_on;

// Hide the menus and open the game window (Game_wind; null when it could
// not be made).
void game();
// Open the game window over the whole screen and get the game clock, the
// tint and the cockpit ready for its first frame; null when no window
// could be made.
vkc::window *game_setup();
// The game window: one frame of the world on every draw event.
vkc::window_event_result game_handler(vkc::window *wind, const vkc::d_event &event, void *data);
// One frame of the world, its steps in their fixed order.
void GameProcessFrame();
// Frame effects of the local ship: a cloak (of every player) and
// invulnerability end 30 s after they began.
void do_cloak_stuff();
void do_invulnerable_stuff();
// Powerups the ship nearly touches in its segment are picked up.
void powerup_grab_cheat_all();
// The primary fire control of the frame: the shots the held control asks
// for, the fusion cannon charging while it is held (energy, tint, sounds,
// the ship shaking) and firing once it is let go or the energy runs out.
void FireLaser();
// Lay a trail of energy powerups from the ship to the exit, once per
// level: 1 when a trail was laid.
int create_special_path();
#if VK_GAME == 2
// The afterburner's ignition loop while it is held and its release sound.
void do_afterburner_stuff();
// The headlight burns energy and goes out when it runs short.
void do_headlight_drain();
// Now and then a lava or water sound in segments that have them.
void do_ambient_sounds();
#endif // VK_GAME == 2
// Drop pending input and the held and typed state of every device.
void game_flush_common_inputs();
// The same, the control state zeroed first (all of it, or only the fire
// controls after a respawn).
void game_flush_inputs();
void game_flush_respawn_inputs();
// Close the windows in front of the game window (network games bring it to
// the front); stops at a window that refuses to close.
void game_leave_menus();
struct object_base;
// Give an object the flying control and physics movement, at rest.
void fly_init(object_base &obj);

// Primary shots to fire this frame, and secondary ones.
extern int Global_laser_firing_count;
extern int Global_missile_firing_count;
// Whether the local ship may fire now: its primary (never while dying; a
// dying ship's missile count is dropped), its secondary, a flare (which
// then sets the next flare's time: 1/4 s, or 2 s short of a flare's
// energy).
bool allowed_to_fire_laser();
bool allowed_to_fire_missile();
bool allowed_to_fire_flare();

// The frame clock. The bound on the frame time: 1/200 s with VSync, else
// 1/SysMaxFPS s.
vkc::fix frame_time_bound();
// Measure the frame that ends now: wait out the bound (servicing a network
// game meanwhile), set FrameTime (a negative time is replaced by the
// previous one), advance GameTime64 and the 30 Hz tick.
void calc_frame_time();
// Count the 30 Hz tick for this FrameTime: at most one tick a frame, the
// rest carried to the next.
void calc_d_tick();
// The tick's carry (time towards the next tick); 0 at a new start.
extern vkc::fix d_tick_carry;
constexpr vkc::fix D_TICK_TIME = 65536 / 30;
constexpr int D_TICK_COUNT_MAX = 1000000;

// Cockpit modes, and the mode the player chose and the one in force
// (PlayerCfg.CockpitMode[0] and [1]).
enum cockpit_mode_t : int
{
	CM_FULL_COCKPIT = 0,
	CM_REAR_VIEW = 1,
	CM_STATUS_BAR = 2,
	CM_FULL_SCREEN = 3,
	CM_LETTERBOX = 4,
};
// Where the 3D view goes on a screen of that size, for a cockpit mode.
struct view_rect
{
	int x = 0, y = 0, w = 0, h = 0;
	constexpr bool operator==(const view_rect &) const = default;
};
// The 3D view of a cockpit mode other than the rear-view cockpit on a
// w x h screen (hires: the high-resolution pictures are used); none (all
// 0) for an unknown mode.
view_rect cockpit_view_rect(int mode, int w, int h, bool hires);
// The rear-view cockpit's view: the transparent area (minx, miny, maxx,
// maxy) of its picture (bw x bh) scaled to the screen.
view_rect rear_view_rect(int minx, int miny, int maxx, int maxy, int bw, int bh, int w, int h);

// The canvas the 3D view is drawn on.
extern grs_subcanvas_ptr Screen_3d_window;
// Redraw requests of the cockpit: set by reset_cockpit, read by the game
// window and the gauges.
extern int force_cockpit_redraw;
extern int last_drawn_cockpit;
// The view looks backwards.
extern int Rear_view;
// Lay out Screen_3d_window for the cockpit mode in force (only on the game
// screen).
void init_cockpit();
// Put a cockpit mode in force.
void select_cockpit(cockpit_mode_t mode);
void reset_cockpit();
// Clear the current canvas and make Screen_3d_window the screen's
// rectangle (x, y, w, h).
void game_init_render_sub_buffers(int x, int y, int w, int h);
// The rear-view control (Controls.state.rear_view), each time the controls
// change: a tap turns the view on until the next press, holding it longer
// than 1/4 s shows it only while held.
void check_rear_view();
void end_rear_view();
void reset_rear_view();
#if VK_GAME == 2
constexpr std::size_t MAX_FLICKERING_LIGHTS = 100;
// A side light switched on and off by a bit pattern.
struct flickering_light
{
	uint16_t segnum;
	int16_t sidenum;
	uint32_t mask; // one bit per step, on or off
	fix timer;
	fix delay;
};
extern std::array<flickering_light, MAX_FLICKERING_LIGHTS> Flickering_lights;
extern unsigned Num_flickering_lights;
// The timer of a light that does not blink.
constexpr fix FLICKER_DISABLED = INT32_MIN;
// One 16-byte record of a level file.
void flickering_light_read(serial::byte_reader &b, flickering_light &f);
// Lights on a side outside the mine, or whose delay is not positive (no
// number of delays would bring their timer back), do not blink.
void disable_bad_flickering_lights();
// The first light on that side, or null.
flickering_light *find_flicker(segnum_t segnum, unsigned sidenum);
// The light steps on the next frame / stops blinking.
void enable_flicker(segnum_t segnum, unsigned sidenum);
void disable_flicker(segnum_t segnum, unsigned sidenum);
// Each frame: step every blinking light whose time has come (its pattern
// rotated left, bit 0 the new state); lights on sides that cannot be seen
// from inside the mine stay as they are.
void flicker_lights();
// Each frame: move the corners' texture coordinates of every sliding side
// by FrameTime.
void slide_textures();
// Mark the sides that show a sliding base texture and are solid, an exit
// or carry a wall.
void compute_slide_segs();
#endif // VK_GAME == 2

// One-time game set-up at start-up, after the game data are loaded.
void init_game();
// Shut-down of the game module.
void close_game();
// Switch the display to a screen kind (menus, game, movies).
int set_screen_mode(int sm);

} // namespace vks
