/*
 * The end-of-level sequence and its data.
 */
#pragma once

#include "vkconfig.h"
#include "maths.h"

namespace vks {

// Non-zero while the end-of-level sequence plays.
extern int Endlevel_sequence;
constexpr int EL_OFF = 0;
constexpr int EL_FLYTHROUGH = 1;

// The player reached the exit: start the flight out of the mine.
void start_endlevel_sequence();
// One frame of the flight out, in place of the frame's object movement.
void do_endlevel_frame();
// Set up the end-of-level state (once, at game-data initialisation).
void init_endlevel();
// Free the end-of-level data of the current level.
void free_endlevel_data();
// Draw the flight view of the sequence.
void render_endlevel_frame(fix eye_offset);

} // namespace vks
