/*
 * The engine's clock on a tick counter of the test's own: every sleep that
 * the clock and the frame wait take advances the counter at once, so that
 * a test of something that lasts seconds (a title picture, a repeat delay)
 * takes no real time and runs the same on any machine.
 */
#pragma once

#include "timer.h"

#include <cstdint>

namespace vktest
{

// Installed for the object's lifetime, counting on from `start`
// milliseconds; the destructor brings back the real clock, from whose next
// reading the run time goes on.
class fake_clock
{
      public:
	explicit fake_clock(uint32_t start = 0)
	{
		s_ticks = start;
		s_sleeps = 0;
		vkc::timer_set_ticks_source(&source);
		// Whatever ran before, the clock now continues from this count.
		vkc::timer_update();
	}
	~fake_clock()
	{
		vkc::timer_set_ticks_source(nullptr);
		vkc::timer_update();
	}
	fake_clock(const fake_clock &) = delete;
	fake_clock &operator=(const fake_clock &) = delete;
	// The tick count, and the number of sleeps taken.
	static uint32_t ticks() { return s_ticks; }
	static unsigned sleeps() { return s_sleeps; }
	static void advance(uint32_t ms) { s_ticks += ms; }

      private:
	static uint32_t get_ticks() { return s_ticks; }
	static void delay(uint32_t ms)
	{
		++s_sleeps;
		s_ticks += ms;
	}
	static inline uint32_t s_ticks = 0;
	static inline unsigned s_sleeps = 0;
	static constexpr vkc::timer_ticks_source source{get_ticks, delay};
};

} // namespace vktest
