/*
 * Mouse: button numbering, double clicks, the wheel, the window test and
 * cursor hiding, driven by synthetic SDL mouse events on a stand-in clock.
 */
#include "mouse.h"

#include "cargs.h"
#include "input-recorder.h"
#include "timer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vkc;
using vktest::input_event;

namespace {

// The stand-in millisecond counter: it only moves forward, by whole
// seconds between tests, so that every test's times are multiples of
// 125 ms apart from its start and convert to run time without rounding.
uint32_t fake_ticks = 1000;
const timer_ticks_source fake_clock = {
	[]() { return fake_ticks; },
	[](uint32_t ms) { fake_ticks += ms; },
};

// Move the clock on by ms milliseconds and update the run time.
void advance(uint32_t ms)
{
	fake_ticks += ms;
	timer_update();
}

SDL_MouseButtonEvent button_event(bool down, Uint8 sdl_button)
{
	SDL_MouseButtonEvent e{};
	e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
	e.state = down ? SDL_PRESSED : SDL_RELEASED;
	e.button = sdl_button;
	return e;
}

void click(bool down, Uint8 sdl_button)
{
	const auto e = button_event(down, sdl_button);
	mouse_button_handler(&e);
}

void motion(Sint16 xrel, Sint16 yrel)
{
	SDL_MouseMotionEvent e{};
	e.type = SDL_MOUSEMOTION;
	e.xrel = xrel;
	e.yrel = yrel;
	mouse_motion_handler(&e);
}

bool cursor_shows()
{
	return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;
}

input_event down(int b)
{
	return {EVENT_MOUSE_BUTTON_DOWN, b};
}
input_event up(int b)
{
	return {EVENT_MOUSE_BUTTON_UP, b};
}
input_event double_click(int b)
{
	return {EVENT_MOUSE_DOUBLE_CLICKED, b};
}
input_event moved(int dx, int dy, int dz)
{
	return {EVENT_MOUSE_MOVED, dx, dy, dz};
}

class mouse_test : public ::testing::Test
{
protected:
	vktest::input_recorder rec;
	void SetUp() override
	{
		CGameArg.CtlNoMouse = false;
		CGameArg.CtlNoCursor = false;
		timer_set_ticks_source(&fake_clock);
		// Whole seconds, and the run time well past the double-click gap
		// (the clock's very first update only starts it).
		advance(1000 - fake_ticks % 1000);
		advance(10000);
		mouse_init();
	}
	void TearDown() override
	{
		CGameArg.CtlNoMouse = false;
		CGameArg.CtlNoCursor = false;
		mouse_close();
		// The next reading of the clock is measured from the real one.
		timer_set_ticks_source(nullptr);
		timer_update();
	}
};

} // namespace

struct remap_case
{
	unsigned sdl_button;
	int button; // -1: ignored
};

std::ostream &operator<<(std::ostream &os, const remap_case &c)
{
	return os << "SDL button " << c.sdl_button;
}

class mouse_remap : public mouse_test, public ::testing::WithParamInterface<remap_case>
{
};

TEST_P(mouse_remap, PressAndReleaseCarryTheEngineButton)
{
	const auto &c = GetParam();
	click(true, c.sdl_button);
	advance(1000);
	click(false, c.sdl_button);
	auto got = rec.take();
	if (c.button < 0)
	{
		EXPECT_TRUE(got.empty());
		EXPECT_EQ(Mouse.cursor_time, 0);
		return;
	}
	// A wheel step also reports its motion first.
	if (c.button == 3 || c.button == 4)
	{
		ASSERT_FALSE(got.empty());
		EXPECT_EQ(got.front(), moved(0, 0, c.button == 3 ? 100 : -100));
		got.erase(got.begin());
	}
	EXPECT_EQ(got, (std::vector<input_event>{down(c.button), up(c.button)}));
	EXPECT_EQ(Mouse.cursor_time, timer_query());
}

INSTANTIATE_TEST_SUITE_P(buttons, mouse_remap, ::testing::ValuesIn(std::vector<remap_case>{
	{0, -1}, {1, 0}, {2, 2}, {3, 1}, {4, 3}, {5, 4}, {6, 5}, {7, 6}, {12, 11}, {16, 15}, {17, 16}, {18, -1}, {255, -1},
}));

struct double_click_case
{
	unsigned sdl_button;
	uint32_t gap_ms;
	bool is_double;
};

std::ostream &operator<<(std::ostream &os, const double_click_case &c)
{
	return os << "SDL button " << c.sdl_button << ", presses " << c.gap_ms << " ms apart";
}

class mouse_double_click : public mouse_test, public ::testing::WithParamInterface<double_click_case>
{
};

TEST_P(mouse_double_click, ComesOnlyWithinAFifthOfASecond)
{
	const auto &c = GetParam();
	click(true, c.sdl_button);
	advance(10);
	click(false, c.sdl_button);
	advance(c.gap_ms - 10);
	click(true, c.sdl_button);
	advance(10);
	click(false, c.sdl_button);
	auto got = rec.take();
	const int b = got.at(0).a;
	std::vector<input_event> expect{down(b), up(b), down(b)};
	if (c.is_double)
		expect.push_back(double_click(b));
	expect.push_back(up(b));
	EXPECT_EQ(got, expect);
}

INSTANTIATE_TEST_SUITE_P(gaps, mouse_double_click, ::testing::ValuesIn(std::vector<double_click_case>{
	{1, 150, true},
	// 200 ms are 13107 run-time units, the longest gap of a double click.
	{1, 200, true},
	{1, 201, false},
	{1, 250, false},
	{3, 100, true},
	// The highest button has its own press time.
	{17, 100, true},
	{17, 250, false},
}));

TEST_F(mouse_test, DoubleClickTimesAreKeptPerButton)
{
	click(true, 1);
	advance(10);
	click(true, 3);
	advance(10);
	click(true, 17);
	advance(10);
	click(true, 16);
	EXPECT_EQ(rec.take(), (std::vector<input_event>{down(0), down(1), down(16), down(15)}));
}

TEST_F(mouse_test, WheelStepsMoveZAndTheDeltaUntilRead)
{
	// A second apart: no double clicks in between.
	click(true, 4);
	click(false, 4);
	for (const Uint8 b : {4, 5, 5, 5})
	{
		advance(1000);
		click(true, b);
	}
	EXPECT_EQ(rec.take(), (std::vector<input_event>{
		moved(0, 0, 100), down(3), up(3),
		moved(0, 0, 100), down(3),
		moved(0, 0, -100), down(4),
		moved(0, 0, -100), down(4),
		moved(0, 0, -100), down(4),
	}));
	int x, y, z;
	mouse_get_pos(&x, &y, &z);
	EXPECT_EQ(z, -100);
	int dx, dy, dz;
	mouse_get_delta(&dx, &dy, &dz);
	EXPECT_EQ(dz, -100);
	mouse_get_delta(&dx, &dy, &dz);
	EXPECT_EQ(dz, 0);
	advance(1000);
	click(true, 4);
	mouse_flush();
	mouse_get_pos(&x, &y, &z);
	EXPECT_EQ(z, 0);
	mouse_get_delta(&dx, &dy, &dz);
	EXPECT_EQ(dz, 0);
}

TEST_F(mouse_test, MotionMovesThePointerAndIsSent)
{
	motion(5, -3);
	advance(1000);
	motion(-32768, 32767);
	EXPECT_EQ(rec.take(), (std::vector<input_event>{moved(5, -3, 0), moved(-32768, 32767, 0)}));
	int x, y, z;
	mouse_get_pos(&x, &y, &z);
	EXPECT_EQ(x, 5 - 32768);
	EXPECT_EQ(y, -3 + 32767);
	EXPECT_EQ(Mouse.cursor_time, timer_query());
}

TEST_F(mouse_test, NoMouseIgnoresButtons)
{
	CGameArg.CtlNoMouse = true;
	click(true, 1);
	click(true, 4);
	EXPECT_TRUE(rec.take().empty());
	EXPECT_EQ(Mouse.z, 0);
}

struct in_window_case
{
	int x, y;
	bool inside;
};

std::ostream &operator<<(std::ostream &os, const in_window_case &c)
{
	return os << "pointer at " << c.x << "," << c.y;
}

class mouse_in_window_at : public mouse_test, public ::testing::WithParamInterface<in_window_case>
{
};

TEST_P(mouse_in_window_at, BothEdgesIncluded)
{
	const auto &c = GetParam();
	vktest::input_recorder w(10, 20, 100, 50);
	Mouse.x = c.x;
	Mouse.y = c.y;
	EXPECT_EQ(mouse_in_window(w.window()), c.inside);
}

INSTANTIATE_TEST_SUITE_P(points, mouse_in_window_at, ::testing::ValuesIn(std::vector<in_window_case>{
	{10, 20, true}, {110, 70, true}, {60, 45, true},
	{9, 20, false}, {10, 19, false}, {111, 70, false}, {110, 71, false}, {-5, -5, false},
}));

TEST_F(mouse_test, CursorHidesAfterTwoSecondsAndReturnsNotWithinHalfASecond)
{
	SDL_ShowCursor(SDL_ENABLE);
	mouse_enable_cursor();
	motion(1, 1);
	advance(2000);
	mouse_cursor_autohide();
	EXPECT_TRUE(cursor_shows());
	advance(1);
	mouse_cursor_autohide();
	EXPECT_FALSE(cursor_shows());
	// Activity within half a second of hiding does not bring it back yet.
	advance(250);
	motion(1, 1);
	mouse_cursor_autohide();
	EXPECT_FALSE(cursor_shows());
	advance(250);
	mouse_cursor_autohide();
	EXPECT_FALSE(cursor_shows());
	advance(1);
	mouse_cursor_autohide();
	EXPECT_TRUE(cursor_shows());
	// A button press is activity too.
	advance(5000);
	mouse_cursor_autohide();
	EXPECT_FALSE(cursor_shows());
	advance(1000);
	click(true, 1);
	mouse_cursor_autohide();
	EXPECT_TRUE(cursor_shows());
}

TEST_F(mouse_test, DisabledCursorNeverShows)
{
	for (const bool no_cursor_option : {true, false})
	{
		SCOPED_TRACE(no_cursor_option ? "-nocursor" : "mouse_disable_cursor");
		SDL_ShowCursor(SDL_ENABLE);
		CGameArg.CtlNoCursor = no_cursor_option;
		if (no_cursor_option)
			mouse_enable_cursor();
		else
			mouse_disable_cursor();
		EXPECT_FALSE(cursor_shows());
		SDL_ShowCursor(SDL_ENABLE);
		advance(1000);
		motion(2, 0);
		mouse_cursor_autohide();
		EXPECT_FALSE(cursor_shows());
		// Events still arrive.
		EXPECT_EQ(rec.take(), std::vector<input_event>{moved(2, 0, 0)});
	}
}
