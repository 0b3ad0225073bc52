// The window stack: the order of the lifecycle events, refused closes,
// windows that close themselves from inside an event, and delivery of
// events from the front window down.
#include "window-fixture.h"

using namespace vkc;
using vktest::WindowStack;
using strings = std::vector<std::string>;

namespace {

// As the answer to EVENT_WINDOW_CLOSE, handled refuses the close and close lets it go on.
constexpr auto handled = window_event_result::handled;
constexpr auto close = window_event_result::close;

TEST_F(WindowStack, CreatingAndClosingSendTheLifecycleInOrder)
{
	auto &a = open("A", "menu");
	EXPECT_EQ(take_log(), (strings{"A created data=menu", "A activated"}));
	auto &b = open("B");
	// The old front window is deactivated before the new one is created, not just before the new
	// one is activated.
	EXPECT_EQ(take_log(), (strings{"A deactivated", "B created", "B activated"}));
	EXPECT_EQ(window_get_front(), b.wind);
	EXPECT_EQ(window_get_first(), a.wind);
	EXPECT_EQ(window_get_prev(*b.wind), a.wind);
	EXPECT_EQ(window_get_next(*a.wind), b.wind);

	// The closed event sets b.wind to null, so the address is kept here for window_exists, which
	// is asked about it afterwards.
	window *const closing = b.wind;
	EXPECT_EQ(window_close(closing), 1);
	// A becomes active again before B gets its closed event, so the closed event is the last of
	// the sequence.
	EXPECT_EQ(take_log(), (strings{"B deactivated", "B close", "A activated", "B closed null"}));
	EXPECT_FALSE(window_exists(closing));
	EXPECT_EQ(window_get_front(), a.wind);
	EXPECT_EQ(window_get_next(*a.wind), nullptr);

	window *const last = a.wind;
	EXPECT_EQ(window_close(last), 1);
	EXPECT_EQ(take_log(), (strings{"A deactivated", "A close", "A closed null"}));
	EXPECT_EQ(window_get_front(), nullptr);
	EXPECT_EQ(window_get_first(), nullptr);
}

TEST_F(WindowStack, TheCanvasViewsTheRectangleGiven)
{
	// Built by hand because open() always covers the whole canvas. The lambda handler records
	// nothing and leaves rw.wind null, so the test works with the pointer that window_create
	// returns.
	windows.push_back(std::make_unique<vktest::recorded_window>());
	auto &rw = *windows.back();
	rw.name = "A";
	window *const w = window_create(
	    &screen, 10, 20, 300, 200, [](window *, const d_event &, void *) { return window_event_result::ignored; }, &rw);
	const grs_canvas &c = window_get_canvas(*w);
	EXPECT_EQ(c.cv_bitmap.bm_x, 10);
	EXPECT_EQ(c.cv_bitmap.bm_y, 20);
	EXPECT_EQ(c.cv_bitmap.bm_w, 300);
	EXPECT_EQ(c.cv_bitmap.bm_h, 200);
	EXPECT_EQ(window_is_visible(*w), 1);
	EXPECT_EQ(window_is_modal(*w), 1);
	window_close(w);
}

// The front window is deactivated before it is asked to close, so a refusal has to be followed by
// a new activation to leave it active.
TEST_F(WindowStack, ARefusedCloseKeepsTheWindowAndActivatesItAgain)
{
	open("A");
	auto &b = open("B", nullptr, {{EVENT_WINDOW_CLOSE, handled}});
	take_log();
	EXPECT_EQ(window_close(b.wind), 0);
	EXPECT_EQ(take_log(), (strings{"B deactivated", "B close", "B activated"}));
	ASSERT_TRUE(window_exists(b.wind));
	EXPECT_EQ(window_get_front(), b.wind);
}

TEST_F(WindowStack, ARefusedCloseOfAWindowBelowSendsNoActivation)
{
	// A is not in front and so was never deactivated by the attempt; there is nothing to undo
	// after its refusal.
	auto &a = open("A", nullptr, {{EVENT_WINDOW_CLOSE, handled}});
	open("B");
	take_log();
	EXPECT_EQ(window_close(a.wind), 0);
	EXPECT_EQ(take_log(), (strings{"A close"}));
	EXPECT_TRUE(window_exists(a.wind));
}

TEST_F(WindowStack, ClosingAHiddenWindowBelowActivatesTheFrontWindowAgain)
{
	auto &a = open("A");
	auto &b = open("B");
	window_set_visible(*a.wind, 0);
	take_log();
	window_close(a.wind);
	// B gets an activation with no deactivation before it, since it was in front all along.
	// Handlers must therefore cope with being activated twice in a row.
	EXPECT_EQ(take_log(), (strings{"A close", "B activated", "A closed null"}));
	EXPECT_EQ(window_get_first(), b.wind);
	EXPECT_EQ(window_get_prev(*b.wind), nullptr);
}

TEST_F(WindowStack, HidingAndShowingMoveTheActivation)
{
	auto &a = open("A");
	auto &b = open("B");
	take_log();
	window_set_visible(*b.wind, 0);
	EXPECT_EQ(take_log(), (strings{"B deactivated", "A activated"}));
	EXPECT_EQ(window_get_front(), a.wind);
	window_set_visible(*a.wind, 0);
	EXPECT_EQ(take_log(), (strings{"A deactivated"}));
	// Both windows are hidden but still on the stack; the front window is the topmost visible one,
	// so there is none.
	EXPECT_EQ(window_get_front(), nullptr);
	window_set_visible(*b.wind, 1);
	EXPECT_EQ(take_log(), (strings{"B activated"}));
	// Showing a window under the front window changes nothing in front.
	window_set_visible(*a.wind, 1);
	EXPECT_EQ(take_log(), strings{});
}

TEST_F(WindowStack, AWindowClosedAtItsCreationIsGoneWhenCreateReturns)
{
	open("A");
	auto &b = open("B", nullptr, {{EVENT_WINDOW_CREATED, close}});
	// The log still holds A's opening, as take_log was not called in between. B is deactivated
	// without ever having been activated, because its answer to the created event closes it first.
	EXPECT_EQ(take_log(), (strings{"A created", "A activated", "A deactivated", "B created", "B deactivated", "B close", "A activated", "B closed null"}));
	EXPECT_EQ(b.wind, nullptr);
	// windows[0] is A, as open() appends its records in order.
	EXPECT_EQ(window_get_front(), windows[0]->wind);
}

TEST_F(WindowStack, SelectingMovesAWindowToTheTop)
{
	auto &a = open("A");
	auto &b = open("B");
	take_log();
	// The stack goes from A, B to B, A: the selected window moves, and the others keep their
	// places.
	window_select(*a.wind);
	EXPECT_EQ(take_log(), (strings{"B deactivated", "A activated"}));
	EXPECT_EQ(window_get_front(), a.wind);
	EXPECT_EQ(window_get_first(), b.wind);
	EXPECT_EQ(window_get_next(*b.wind), a.wind);
	EXPECT_EQ(window_get_prev(*b.wind), nullptr);
}

TEST_F(WindowStack, AHandlerAnsweringCloseClosesItsWindow)
{
	open("A");
	auto &b = open("B", nullptr, {{EVENT_KEY_COMMAND, close}});
	take_log();
	window *const w = b.wind;
	// The log shows key codes in decimal, so 0x1c appears as 28. The caller still gets the answer
	// close, though the window is already gone by then.
	EXPECT_EQ(window_send_event(*w, d_event_keycommand{EVENT_KEY_COMMAND, 0x1c}), close);
	EXPECT_EQ(take_log(), (strings{"B key 28", "B deactivated", "B close", "A activated", "B closed null"}));
	EXPECT_FALSE(window_exists(w));
}

TEST_F(WindowStack, AHandlerThatClosesItselfAndAnswersCloseIsClosedOnce)
{
	open("A");
	auto &b = open("B", nullptr, {{EVENT_KEY_COMMAND, close}});
	// The action closes the window while its handler is still running, and the handler then
	// answers close from the table. That second request concerns a window that no longer exists
	// and must add no events, so the log matches the one of a plain close answer.
	b.action = [](window &w, const d_event &e) {
		if (e.type == EVENT_KEY_COMMAND)
			window_close(&w);
	};
	take_log();
	window_send_event(*b.wind, d_event_keycommand{EVENT_KEY_COMMAND, 0x1c});
	EXPECT_EQ(take_log(), (strings{"B key 28", "B deactivated", "B close", "A activated", "B closed null"}));
}

TEST_F(WindowStack, AnAnswerOfCloseWhileClosingDoesNotCloseTwice)
{
	// The first answer arrives in the middle of window_close, when the window is deactivated, and
	// must not start a second close inside the first. The second shows that only a refusal stops
	// the close: window_close returns 1.
	auto &a = open("A", nullptr, {{EVENT_WINDOW_DEACTIVATED, close}, {EVENT_WINDOW_CLOSE, close}});
	take_log();
	window *const w = a.wind;
	EXPECT_EQ(window_close(w), 1);
	EXPECT_EQ(take_log(), (strings{"A deactivated", "A close", "A closed null"}));
	EXPECT_EQ(window_get_first(), nullptr);
}

// Delivery: an event reaches the front window only, since every window is
// modal; with the modal flag cleared it goes down while it is ignored.
TEST_F(WindowStack, AnEventReachesOnlyTheFrontVisibleWindow)
{
	open("A");
	auto &b = open("B");
	auto &c = open("C");
	// With C hidden, B is the topmost visible window. B ignores the key, yet A below it gets
	// nothing, because B is modal.
	window_set_visible(*c.wind, 0);
	take_log();
	event_send(d_event_keycommand{EVENT_KEY_RELEASE, 0x1e});
	EXPECT_EQ(take_log(), (strings{"B key-release 30"}));
	(void)b;
}

TEST_F(WindowStack, NonModalWindowsPassIgnoredEventsDown)
{
	auto &a = open("A");
	auto &b = open("B");
	auto &c = open("C", nullptr, {{EVENT_KEY_RELEASE, handled}});
	// The flag is cleared on each window, since one that stayed modal would stop ignored events
	// from reaching those below it.
	for (auto *w : {a.wind, b.wind, c.wind})
		window_set_modal(*w, 0);
	take_log();
	event_send(d_event_keycommand{EVENT_KEY_RELEASE, 0x1e});
	EXPECT_EQ(take_log(), (strings{"C key-release 30"}));
	// Without a listed answer C ignores the key, so the same event now passes through B to A.
	c.answers.clear();
	event_send(d_event_keycommand{EVENT_KEY_RELEASE, 0x1e});
	EXPECT_EQ(take_log(), (strings{"C key-release 30", "B key-release 30", "A key-release 30"}));
	// A window that closes on the event ends the delivery.
	b.answers[EVENT_KEY_RELEASE] = close;
	event_send(d_event_keycommand{EVENT_KEY_RELEASE, 0x1e});
	// B was not in front, so it gets no deactivation, but its closing activates C again. A never
	// sees the key.
	EXPECT_EQ(take_log(), (strings{"C key-release 30", "B key-release 30", "B close", "C activated", "B closed null"}));
}

} // namespace
