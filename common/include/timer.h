/*
 * The run-time clock and frame pacing.
 *
 * Run time is kept in fix seconds (65536 per second) in 64 bits, derived from
 * SDL's millisecond counter. It advances once per event-loop step and starts
 * at 0 with the first step.
 *
 * The time rule: elapsed wall time comes only from this timer (timer_query,
 * or the frame waits here), never from SDL_GetTicks, the C library or
 * std::chrono directly (the calendar time of a log line's stamp is not
 * elapsed time); simulation time comes only from FrameTime and the game clock
 * (GameTime64, frametime.h), which the game loop derives from this timer once
 * per frame. Menus, title pictures and other screens that last a while
 * measure it with timer_query; anything that moves with the game steps by
 * FrameTime. A test installs its own tick source (timer_set_ticks_source)
 * and so runs timed screens without real time passing.
 */
#pragma once

#include "maths.h"

#include <cstdint>

namespace vkc {

// Advance the run time from SDL's tick counter.
void timer_update();
// The run time as of the last timer_update.
fix64 timer_query();
// Sleep ms milliseconds.
void timer_delay_ms(unsigned ms);
// Wait until at least caller_bound milliseconds (5 with VSync) have passed
// since the previous bounded wait ended; services a network game meanwhile.
void timer_delay_bound(unsigned caller_bound);

// The millisecond tick counter and the sleep that the clock and the wait
// use: SDL's unless a test installs its own to run them without real time.
struct timer_ticks_source
{
	uint32_t (*get_ticks)();
	void (*delay)(uint32_t ms);
};
// Install a source; null restores SDL's.
void timer_set_ticks_source(const timer_ticks_source *source);

} // namespace vkc
