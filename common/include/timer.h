/*
 * The run-time clock and frame pacing.
 *
 * Run time is kept in fix seconds (65536 per second) in 64 bits, derived from
 * SDL's millisecond counter. It advances once per event-loop step and starts
 * at 0 with the first step.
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
