// The run-time clock and the bounded wait, on a tick counter of the test's
// own so that no real time passes.
#include "timer.h"

#include "cgamecfg.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace vkc;

namespace {

struct fake_clock
{
	uint32_t ticks = 0;
	unsigned sleeps = 0;
	bool advance_on_read = false; // a spinning wait still sees time pass
};
fake_clock fake;

uint32_t fake_get_ticks()
{
	return fake.advance_on_read ? fake.ticks++ : fake.ticks;
}

void fake_delay(uint32_t ms)
{
	++fake.sleeps;
	fake.ticks += ms;
}

constexpr timer_ticks_source fake_source{fake_get_ticks, fake_delay};

class Timer : public testing::Test
{
      protected:
	Timer()
	{
		fake = {};
		fake.ticks = 123457;
		timer_set_ticks_source(&fake_source);
		// Whatever ran before, the clock now continues from this tick count.
		timer_update();
	}
	~Timer() override
	{
		CGameCfg.VSync = false;
		// The next reading of the clock is measured from the real one.
		timer_set_ticks_source(nullptr);
		timer_update();
	}
};

TEST_F(Timer, MillisecondStepsAddUpWithoutRoundingDrift)
{
	const fix64 start = timer_query();
	for (int i = 0; i < 1000; ++i)
	{
		const fix64 before = timer_query();
		++fake.ticks;
		timer_update();
		const fix64 step = timer_query() - before;
		ASSERT_TRUE(step == 65 || step == 66) << "step " << i << " added " << step;
	}
	EXPECT_EQ(timer_query() - start, F1_0);
}

TEST_F(Timer, QueryDoesNotReadTheClock)
{
	const fix64 before = timer_query();
	fake.ticks += 500;
	EXPECT_EQ(timer_query(), before);
	timer_update();
	EXPECT_EQ(timer_query() - before, F1_0 / 2);
}

TEST_F(Timer, ATickCounterGoingBackwardsAddsNothingAndTheClockGoesOnFromThere)
{
	const fix64 before = timer_query();
	fake.ticks = 1000;
	timer_update();
	EXPECT_EQ(timer_query(), before);
	fake.ticks = 1010;
	timer_update();
	EXPECT_EQ(timer_query() - before, 1010 * F1_0 / 1000 - 1000 * F1_0 / 1000);
}

// The bounded wait: the tick count at which each call returns, and how
// often it slept.
struct bound_case
{
	const char *what;
	unsigned bound;
	bool vsync;
	uint32_t pause_before; // ms passing between the two calls
	uint32_t period;       // ms from the first call's end to the second's
	unsigned sleeps;       // sleeps of the second call
};

std::ostream &operator<<(std::ostream &os, const bound_case &c)
{
	return os << c.what << " (bound " << c.bound << (c.vsync ? ", VSync" : "") << ", pause " << c.pause_before << ")";
}

class TimerDelayBound : public Timer, public testing::WithParamInterface<bound_case>
{
};

TEST_P(TimerDelayBound, WaitsOutTheBoundSinceThePreviousWait)
{
	const bound_case &c = GetParam();
	CGameCfg.VSync = c.vsync;
	fake.advance_on_read = c.vsync;
	timer_delay_bound(c.bound);
	const uint32_t first_end = fake.ticks;
	fake.ticks += c.pause_before;
	fake.sleeps = 0;
	timer_delay_bound(c.bound);
	// Without VSync the loop's last sleep follows its last reading.
	const uint32_t end = fake.ticks - (c.vsync ? 0 : 1);
	EXPECT_EQ(end - (first_end - (c.vsync ? 0 : 1)), c.period);
	EXPECT_EQ(fake.sleeps, c.sleeps);
}

const bound_case bound_cases[] = {
    {"menus at 200 frames a second", 5, false, 0, 5, 5},
    {"title screens", 20, false, 0, 20, 20},
    {"bound partly passed", 20, false, 12, 20, 8},
    {"bound already passed: one turn, one sleep", 20, false, 100, 101, 1},
    {"VSync spins for 5 ms whatever the caller asks", 20, true, 0, 5, 0},
};

INSTANTIATE_TEST_SUITE_P(Pacing, TimerDelayBound, testing::ValuesIn(bound_cases));

TEST_F(Timer, AWrappedTickCounterRestartsTheBoundFromTheNewCount)
{
	fake.ticks = 1000000;
	timer_delay_bound(20);
	fake.ticks = 50;
	fake.sleeps = 0;
	timer_delay_bound(20);
	EXPECT_EQ(fake.sleeps, 21u) << "the first turn restarts the bound, then 20 ms are waited";
	EXPECT_EQ(fake.ticks, 50u + 21u);
}

} // namespace
