/*
 * The game clock: the length of the current frame and the game time.
 *
 * Everything that moves with the game (effects, doors, objects, timers of
 * the game world) steps by FrameTime and reads GameTime64, never the wall
 * clock, so that a frame's outcome depends only on the frame times fed to
 * it (a recorded demo or a test replays exactly). See timer.h for the wall
 * clock that measures them.
 */
#pragma once

#include "maths.h"
#include "vkconfig.h"

namespace vks
{

// Duration of the current game frame; set by the game loop.
extern vkc::fix FrameTime;
// Game time: advances by FrameTime each frame and stands still while the
// game world is paused.
extern vkc::fix64 GameTime64;
// The 30 Hz tick of the AI and homing weapons: its counter (0 to
// 1,000,000, then 0 again), and 1 in a frame in which a tick fell.
extern int d_tick_count;
extern int d_tick_step;

} // namespace vks
