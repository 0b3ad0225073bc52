/*
 * The game screen of one frame: the 3D view (or a guided missile's), the
 * cockpit or status-bar picture with its gauges, the HUD texts, and in
 * game 2 the two small cockpit windows.
 */
#pragma once

#include "game.h"
#include "gauges.h"
#include "object.h"
#include "vkconfig.h"

#include <array>
#include <cstdint>

namespace vks
{

// Draw the whole game screen of this frame.
void game_render_frame();
void game_render_frame_mono();
// The cockpit key: full cockpit, status bar, full screen, in turn (not
// while the rear view is on or the player is dead); the choice is kept in
// the pilot file.
void toggle_cockpit();
// A message centred on the screen in a menu box; the screen is flipped
// unless render_flag is set.
void show_boxed_message(const char *msg, int render_flag);

// Frame-rate counter of the HUD.
extern int fps_count, fps_rate;
extern fix64 fps_time;

// Where a cockpit window (0 left, 1 right) lies on a w x h screen in a
// cockpit mode; all 0 in a mode without windows.
view_rect cockpit_window_rect(int mode, unsigned win, int w, int h, bool hires);

#if VK_GAME == 2
// Which view the renderer draws, for demo recording: 0 the main view; the
// window in the high four bits and the view kind in the low four for a
// side window; 255 a view that is not recorded.
extern uint8_t RenderingType;
// What the cockpit windows show (PlayerCfg.Cockpit3DView).
enum cockpit_3d_view : int
{
	CV_NONE = 0,
	CV_ESCORT = 1,
	CV_REAR = 2,
	CV_COOP = 3,
	CV_MARKER = 4,
};
extern std::array<int, 2> Coop_view_player, Marker_viewer_num;
extern int BigWindowSwitch;
// The side windows of a demo being played back.
extern int DemoDoLeft, DemoDoRight, DemoDoingLeft, DemoDoingRight;
extern object DemoLeftExtra, DemoRightExtra;

// A window shows the weapon box or static.
void do_cockpit_window_view(unsigned win, int user);
// A window shows the view from viewer.
void do_cockpit_window_view(unsigned win, object &viewer, int rear_view_flag, int user, const char *label);
#endif // VK_GAME == 2

} // namespace vks
