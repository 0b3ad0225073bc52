// The event loop driven by SDL events pushed into SDL's queue: idle events,
// the end of a poll when the front window changes, the draw walk when
// windows close while drawing, nested loops of modal screens, and input of
// disabled devices.
#include "window-fixture.h"

#include "sdl-display.h"

#include "cargs.h"
#include "key.h"
#include "null-game.h"

#include <SDL.h>

#include <cstdlib>

using namespace vkc;
using strings = std::vector<std::string>;

namespace {

constexpr auto close = window_event_result::close;

class EventLoop : public vktest::WindowStack
{
      protected:
	// As a member it is set up before the constructor body flushes the queues and is still alive
	// while the destructor body does so again.
	vktest::sdl_dummy_video sdl;
	EventLoop()
	{
		// A fatal assertion would need to return from the function, which gtest does not allow in
		// a constructor.
		if (!sdl.error().empty())
			ADD_FAILURE() << "SDL video: " << sdl.error();
		event_flush();
		key_flush();
	}
	~EventLoop() override
	{
		CGameArg.CtlNoMouse = false;
		vktest::null_game() = {};
		event_flush();
		key_flush();
	}
	static void push_key(SDLKey sym, bool down)
	{
		SDL_Event e{};
		e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
		e.key.type = e.type;
		e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
		e.key.keysym.sym = sym;
		// A failure here leaves only this helper; the calling test goes on.
		ASSERT_EQ(SDL_PushEvent(&e), 0);
	}
	static void push_mouse_motion()
	{
		SDL_Event e{};
		e.type = SDL_MOUSEMOTION;
		e.motion.type = SDL_MOUSEMOTION;
		e.motion.xrel = 3;
		e.motion.yrel = -2;
		ASSERT_EQ(SDL_PushEvent(&e), 0);
	}
};

// The codes the windows log for SDLK_a and SDLK_b, written there in decimal as 30 and 48.
constexpr int key_a = 0x1e, key_b = 0x30;

TEST_F(EventLoop, AStepWithoutInputSendsOneIdleThenDrawsBottomUp)
{
	open("A");
	open("B");
	// Throws away the entries from opening the windows, so that the next log holds the step alone.
	take_log();
	event_process();
	EXPECT_EQ(take_log(), (strings{"B idle", "A draw", "B draw"}));
}

// Clearing the pending input keeps a request to quit, once.
TEST_F(EventLoop, FlushingDropsTheInputButKeepsAQuit)
{
	push_key(SDLK_a, true);
	SDL_Event quit{};
	quit.type = SDL_QUIT;
	ASSERT_EQ(SDL_PushEvent(&quit), 0);
	push_key(SDLK_a, false);
	ASSERT_EQ(SDL_PushEvent(&quit), 0);
	event_flush();
	std::vector<int> left;
	// Read straight from SDL, since event_process would hand the quit on instead of showing it.
	for (SDL_Event e; SDL_PollEvent(&e);)
		left.push_back(e.type);
	EXPECT_EQ(left, std::vector<int>{SDL_QUIT});
}

TEST_F(EventLoop, HiddenWindowsAreNeitherSentEventsNorDrawn)
{
	auto &a = open("A");
	auto &b = open("B");
	// The hidden window is the front one, so the idle event has to go to the window below it.
	window_set_visible(*b.wind, 0);
	take_log();
	event_process();
	EXPECT_EQ(take_log(), (strings{"A idle", "A draw"}));
	(void)a;
}

TEST_F(EventLoop, AKeyThatOpensAScreenLeavesTheRestQueuedForIt)
{
	auto &a = open("A");
	a.action = [this](window &, const d_event &e) {
		if (e.type == EVENT_KEY_COMMAND)
			open("B");
	};
	take_log();
	push_key(SDLK_a, true);
	push_key(SDLK_b, true);
	push_key(SDLK_b, false);
	event_process();
	// The step ends without drawing: the new screen draws from the next step.
	EXPECT_EQ(take_log(), (strings{"A key " + std::to_string(key_a), "A deactivated", "B created", "B activated"}));
	// A no longer receives keys, but the action would open another B if it did. The second step
	// then delivers both queued events, as the front window stays the same, and sends no idle
	// because there was input.
	a.action = nullptr;
	event_process();
	EXPECT_EQ(take_log(), (strings{"B key " + std::to_string(key_b), "B key-release " + std::to_string(key_b), "A draw", "B draw"}));
}

TEST_F(EventLoop, ClosingTheBottomWindowWhileDrawingEndsTheDrawWalk)
{
	auto &a = open("A", nullptr, {{EVENT_WINDOW_DRAW, close}});
	open("B");
	take_log();
	event_process();
	// Nothing lies below A from which the walk could go on, so B is not drawn in this step
	// although it is in front. It gets its draw in the next one.
	EXPECT_EQ(take_log(), (strings{"B idle", "A draw", "A close", "B activated", "A closed null"}));
	EXPECT_EQ(a.wind, nullptr);
	event_process();
	EXPECT_EQ(take_log(), (strings{"B idle", "B draw"}));
}

TEST_F(EventLoop, ClosingAMiddleWindowWhileDrawingGoesOnAboveIt)
{
	open("A");
	open("B", nullptr, {{EVENT_WINDOW_DRAW, close}});
	open("C");
	take_log();
	event_process();
	EXPECT_EQ(take_log(), (strings{"C idle", "A draw", "B draw", "B close", "C activated", "B closed null", "C draw"}));
}

TEST_F(EventLoop, AModalScreenRunsItsOwnLoopUntilItCloses)
{
	auto &a = open("A");
	a.action = [this](window &, const d_event &e) {
		if (e.type != EVENT_KEY_COMMAND)
			return;
		auto &b = open("B");
		int idles = 0;
		// The references stay valid because the loop below runs inside this same call, until B has
		// closed.
		b.action = [&idles, &b](window &, const d_event &be) {
			if (be.type == EVENT_IDLE && ++idles == 2)
				b.answers[EVENT_IDLE] = close;
		};
		// The record's own pointer is cleared when its window closes, so the loop keeps a copy to
		// ask about.
		window *const screen = b.wind;
		while (window_exists(screen))
			event_process();
	};
	take_log();
	push_key(SDLK_a, true);
	event_process();
	EXPECT_EQ(take_log(), (strings{
	                          "A key " + std::to_string(key_a), "A deactivated", "B created", "B activated",
	                          "B idle", "A draw", "B draw",
	                          "B idle", "B deactivated", "B close", "A activated", "B closed null",
	                          // Back in the outer step, whose front window is A again.
	                          "A draw"}));
}

TEST_F(EventLoop, InputOfADisabledMouseCountsAsNoInput)
{
	open("A");
	take_log();
	push_mouse_motion();
	event_process();
	EXPECT_EQ(take_log(), (strings{"A mouse-moved", "A draw"}));
	CGameArg.CtlNoMouse = true;
	push_mouse_motion();
	// The motion is dropped and the step behaves as if the queue had been empty: A gets an idle
	// where it got mouse-moved before.
	event_process();
	EXPECT_EQ(take_log(), (strings{"A idle", "A draw"}));
}

TEST_F(EventLoop, AQuitRequestGoesToTheStandardHandlerNotToTheWindows)
{
	open("A");
	take_log();
	// Empties the record of standard events, so that only the quit of this test is in it.
	vktest::null_game() = {};
	SDL_Event e{};
	e.type = SDL_QUIT;
	ASSERT_EQ(SDL_PushEvent(&e), 0);
	event_process();
	// No idle either: the quit counts as input even though no window sees it.
	EXPECT_EQ(take_log(), (strings{"A draw"}));
	EXPECT_EQ(vktest::null_game().standard_events, std::vector<event_type>{EVENT_QUIT});
}

} // namespace
