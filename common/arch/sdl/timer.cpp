/*
 * The run-time clock and the bounded wait of screens that pace themselves.
 *
 * The clock converts SDL's absolute millisecond count to fix seconds at each
 * step and adds the difference of two converted values, so it keeps exact
 * millisecond resolution without accumulating rounding error.
 */
#include "timer.h"

#include "cgamecfg.h"
#include "game-seams.h"

#include <SDL.h>

namespace vkc {

namespace {

fix64 F64_RunTime;

uint32_t sdl_get_ticks()
{
	return SDL_GetTicks();
}

void sdl_delay(uint32_t ms)
{
	SDL_Delay(ms);
}

constexpr timer_ticks_source sdl_source{sdl_get_ticks, sdl_delay};
const timer_ticks_source *source = &sdl_source;

} // namespace

void timer_set_ticks_source(const timer_ticks_source *s)
{
	source = s ? s : &sdl_source;
}

void timer_update()
{
	static bool already_initialized;
	static fix64 last_tv;
	const fix64 now = static_cast<fix64>(source->get_ticks()) * F1_0 / 1000;
	const fix64 prev = last_tv;
	last_tv = now;
	if (!already_initialized)
	{
		already_initialized = true;
		return;
	}
	// A 32-bit tick counter wraps after about 49.7 days: that step adds nothing.
	if (now > prev)
		F64_RunTime += now - prev;
}

fix64 timer_query()
{
	return F64_RunTime;
}

void timer_delay_ms(unsigned ms)
{
	source->delay(ms);
}

void timer_delay_bound(unsigned caller_bound)
{
	// The tick count at which the last bounded wait ended, shared by every
	// caller so that consecutive screens keep one rhythm.
	static uint32_t FrameStart;
	const bool vsync = CGameCfg.VSync;
	const unsigned bound = vsync ? 5 : caller_bound;
	const bool network = Game_mode & GM_NETWORK;
	uint32_t t;
	do
	{
		t = source->get_ticks();
		if (network)
			multi_do_frame();
		if (!vsync)
			source->delay(1);
		if (FrameStart > t)
			FrameStart = t;
	} while (t - FrameStart < bound);
	FrameStart = t;
}

} // namespace vkc
