/*
 * Joysticks: the global numbering of axes, buttons and hats with their
 * labels, and the joystick events, on stand-in devices.
 */
#include "joy.h"

#include "console.h"
#include "input-recorder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

using namespace vkc;
using vktest::input_event;

namespace {

// The tests fill SDL joystick events by hand and pass them straight to the module's handlers, then
// compare what reaches the front window with a list of expected events. No hardware is touched:
// joy_init reads its devices from the global fake through the call table fake_calls, which SetUp
// installs first. The window in rec collects the events in sending order, and take() hands them
// over and empties the record, so each check sees just what came since the last one. Labels,
// button states and console lines are read from the module's own globals.
struct fake_stick
{
	int axes, buttons, hats;
	bool opens = true;
};

// The stand-in devices and what the module did with them.
struct fake_devices
{
	bool init_fails = false;
	std::vector<fake_stick> sticks;
	std::array<char, 16> handles{}; // a stick's handle is the address of its byte
	// Device indices in call order. A device that refuses to open is not entered in opened.
	std::vector<int> opened, closed;
} fake;

int fake_index(SDL_Joystick *j)
{
	// Undoes the handle scheme: the address of handles[3] less the start of the array gives 3. It
	// holds just for pointers the open entry below handed out.
	return static_cast<int>(reinterpret_cast<char *>(j) - fake.handles.data());
}

// The entries are matched to the struct's members by position, so their order matters: start,
// count, open, close, name, axes, buttons, hats. The lambdas capture nothing and reach their state
// through the global fake. Devices with an even index report a null name, which covers the unnamed
// case.
constexpr joy_sdl_calls fake_calls = {
	[]() { return fake.init_fails ? -1 : 0; },
	[]() { return static_cast<int>(fake.sticks.size()); },
	[](int i) -> SDL_Joystick * {
		if (!fake.sticks.at(i).opens)
			return nullptr;
		fake.opened.push_back(i);
		return reinterpret_cast<SDL_Joystick *>(&fake.handles.at(i));
	},
	[](SDL_Joystick *j) { fake.closed.push_back(fake_index(j)); },
	[](int i) -> const char * { return i % 2 ? "stand-in stick" : nullptr; },
	[](SDL_Joystick *j) { return fake.sticks.at(fake_index(j)).axes; },
	[](SDL_Joystick *j) { return fake.sticks.at(fake_index(j)).buttons; },
	[](SDL_Joystick *j) { return fake.sticks.at(fake_index(j)).hats; },
};

SDL_JoyAxisEvent axis_event(Uint8 which, Uint8 axis, Sint16 value)
{
	SDL_JoyAxisEvent e{};
	e.type = SDL_JOYAXISMOTION;
	e.which = which;
	e.axis = axis;
	e.value = value;
	return e;
}

// Returns the handler's own answer, which the tests read as whether an event was sent.
bool move_axis(Uint8 which, Uint8 axis, Sint16 value)
{
	const auto e = axis_event(which, axis, value);
	return joy_axis_handler(&e);
}

void push_button(Uint8 which, Uint8 button, bool down)
{
	SDL_JoyButtonEvent e{};
	// Type and state are set to agree, as SDL does, so the handler may read either one.
	e.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
	e.state = down ? SDL_PRESSED : SDL_RELEASED;
	e.which = which;
	e.button = button;
	joy_button_handler(&e);
}

// The value is a mask of the directions now held, not a change, so the handler itself must work
// out what was pressed or let go.
void move_hat(Uint8 which, Uint8 hat, Uint8 value)
{
	SDL_JoyHatEvent e{};
	e.type = SDL_JOYHATMOTION;
	e.which = which;
	e.hat = hat;
	e.value = value;
	joy_hat_handler(&e);
}

input_event jdown(int b)
{
	return {EVENT_JOYSTICK_BUTTON_DOWN, b};
}
input_event jup(int b)
{
	return {EVENT_JOYSTICK_BUTTON_UP, b};
}
input_event jmoved(int axis, int value)
{
	return {EVENT_JOYSTICK_MOVED, axis, value};
}

// Matches any part of a line, so a test can look for a prefix when the rest of the text comes from
// SDL.
bool console_has(const char *text)
{
	for (const auto &l : con_buffer)
		if (std::strstr(l.line.data(), text))
			return true;
	return false;
}

// Copies each label up to its null byte, so a whole list can be compared at once. N is deduced,
// which lets axis and button labels have different sizes.
template <std::size_t N>
std::vector<std::string> labels(const std::vector<std::array<char, N>> &list)
{
	std::vector<std::string> r;
	for (const auto &l : list)
		r.emplace_back(l.data());
	return r;
}

class joy_test : public ::testing::Test
{
protected:
	vktest::input_recorder rec;
	void SetUp() override
	{
		// The devices and the console are globals that outlive a test; without the reset, an
		// earlier test's opened list or warnings could satisfy a later check.
		fake = {};
		con_buffer = {};
		joy_set_sdl_calls(&fake_calls);
	}
	void TearDown() override
	{
		// Closing must come before the call table is put back, because the handles are plain bytes
		// in fake that the real SDL could not close.
		joy_close();
		joy_set_sdl_calls(nullptr);
	}
	void init(std::vector<fake_stick> sticks)
	{
		// The sticks must be in place before joy_init, which asks for their number and sizes.
		fake.sticks = std::move(sticks);
		joy_init();
		rec.take();
	}
};

} // namespace

TEST_F(joy_test, SticksAreNumberedIntoOneSpaceWithLabels)
{
	init({{2, 10, 0}, {2, 10, 1}});
	EXPECT_EQ(num_joysticks, 2);
	EXPECT_EQ(labels(joyaxis_text), (std::vector<std::string>{"J1 A1", "J1 A2", "J2 A1", "J2 A2"}));
	const auto buttons = labels(joybutton_text);
	ASSERT_EQ(buttons.size(), 24u);
	// The first stick takes 0 to 9, the second 10 to 19, and the second's hat the four after its
	// own buttons: 10 + 10 + 4 = 24.
	EXPECT_EQ(buttons[0], "J1 B1");
	EXPECT_EQ(buttons[9], "J1 B10");
	EXPECT_EQ(buttons[10], "J2 B1");
	EXPECT_EQ(buttons[19], "J2 B10");
	// A hat's four buttons, up, right, down and left, carry the fonts' arrow glyphs.
	EXPECT_EQ(buttons[20], "J2 H1\x82");
	EXPECT_EQ(buttons[21], "J2 H1\x7F");
	EXPECT_EQ(buttons[22], "J2 H1\x80");
	EXPECT_EQ(buttons[23], "J2 H1\x81");
	EXPECT_TRUE(console_has("sdl-joystick: 2 joysticks"));
	EXPECT_TRUE(console_has("sdl-joystick: 4 axes (total)"));
	EXPECT_TRUE(console_has("sdl-joystick: 24 buttons (total)"));

	// Axis 1 of the second stick follows the first stick's two axes, so it is 2 + 1 = 3, and 1000
	// / 256 gives the value 3. Left is the hat's fourth button, hence 20 + 3 = 23.
	move_axis(1, 1, 1000);
	push_button(1, 0, true);
	push_button(1, 9, false);
	move_hat(1, 0, SDL_HAT_LEFT);
	push_button(0, 9, true);
	EXPECT_EQ(rec.take(), (std::vector<input_event>{jmoved(3, 3), jdown(10), jup(19), jdown(23), jdown(9)}));
	EXPECT_TRUE(Joystick.button_state[10]);
	EXPECT_FALSE(Joystick.button_state[19]);
	EXPECT_TRUE(Joystick.button_state[23]);
}

TEST_F(joy_test, AxisReportsOnlyChangesOfAStep)
{
	init({{3, 0, 0}});
	struct step
	{
		Sint16 value;
		// 999 lies outside the range -128 to 127, so it cannot be mistaken for a real value.
		int sent; // the value sent, or 999 for nothing
	};
	// One step is 256 raw units, rounded toward zero: 800 and 900 both give 3, so the second sends
	// nothing. -255 gives 0, where a right shift would give -1, and 255 stays at 0.
	const step steps[] = {
		{800, 3}, {900, 999}, {1300, 5}, {-255, 0}, {255, 999}, {-256, -1},
		{-32768, -128}, {32767, 127}, {32767, 999},
	};
	for (const auto &s : steps)
	{
		SCOPED_TRACE("value " + std::to_string(s.value));
		const bool sent = move_axis(0, 2, s.value);
		EXPECT_EQ(sent, s.sent != 999);
		const auto got = rec.take();
		if (s.sent == 999)
			EXPECT_TRUE(got.empty());
		else
			EXPECT_EQ(got, std::vector<input_event>{jmoved(2, s.sent)});
	}
	const d_event_joystick_moved ev{7, -12};
	const auto payload = event_joystick_get_axis(ev);
	EXPECT_EQ(payload.axis, 7u);
	EXPECT_EQ(payload.value, -12);
}

TEST_F(joy_test, HatDirectionsAreButtonsThatChangeOneByOne)
{
	init({{0, 2, 2}});
	// The second hat takes buttons 6 to 9.
	struct step
	{
		Uint8 value;
		std::vector<input_event> sent;
	};
	// Each row starts from the position the row before left. Going from up to right-up presses
	// just 7, since 6 is still held. The last row shows that events follow button order, not
	// releases first: 7 goes down before 8 and 9 go up.
	const step steps[] = {
		{SDL_HAT_UP, {jdown(6)}},
		{SDL_HAT_RIGHTUP, {jdown(7)}},
		{SDL_HAT_CENTERED, {jup(6), jup(7)}},
		{SDL_HAT_LEFTDOWN, {jdown(8), jdown(9)}},
		{SDL_HAT_LEFTDOWN, {}},
		{SDL_HAT_RIGHT, {jdown(7), jup(8), jup(9)}},
	};
	for (const auto &s : steps)
	{
		SCOPED_TRACE("hat value " + std::to_string(s.value));
		move_hat(0, 1, s.value);
		EXPECT_EQ(rec.take(), s.sent);
	}
	EXPECT_TRUE(Joystick.button_state[7]);
	const d_event_joystickbutton ev{EVENT_JOYSTICK_BUTTON_DOWN, 41};
	EXPECT_EQ(event_joystick_get_button(ev), 41);
}

TEST_F(joy_test, OnlyEightSticksAndTheirLimitsAreNumbered)
{
	// Eight sticks with more of everything than is supported, and a ninth.
	init(std::vector<fake_stick>(9, fake_stick{200, 130, 6}));
	EXPECT_EQ(num_joysticks, 8);
	EXPECT_EQ(fake.opened, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
	EXPECT_TRUE(console_has("Warning: sdl-joystick: found 9 joysticks, only 8 supported."));
	EXPECT_TRUE(console_has("sdl-joystick: found 200 axes, only 128 supported."));
	EXPECT_TRUE(console_has("sdl-joystick: found 130 buttons, only 128 supported."));
	EXPECT_TRUE(console_has("sdl-joystick: found 6 hats, only 4 supported."));
	EXPECT_EQ(joyaxis_text.size(), JOY_MAX_AXES);
	ASSERT_EQ(joybutton_text.size(), JOY_MAX_BUTTONS);
	EXPECT_STREQ(joyaxis_text.back().data(), "J8 A128");
	EXPECT_STREQ(joybutton_text[7 * 144 + 127].data(), "J8 B128");
	EXPECT_STREQ(joybutton_text.back().data(), "J8 H4\x81");

	// The last hat's buttons lie beyond 1023 and still work.
	move_hat(7, 3, SDL_HAT_LEFT);
	push_button(7, 127, true);
	move_axis(7, 127, -32768);
	EXPECT_EQ(rec.take(), (std::vector<input_event>{jdown(JOY_MAX_BUTTONS - 1), jdown(7 * 144 + 127), jmoved(JOY_MAX_AXES - 1, -128)}));
	EXPECT_TRUE(Joystick.button_state[JOY_MAX_BUTTONS - 1]);

	// Parts beyond the supported ones, and the ninth stick, send nothing.
	EXPECT_FALSE(move_axis(7, 128, 5000));
	push_button(7, 128, true);
	move_hat(7, 4, SDL_HAT_UP);
	EXPECT_FALSE(move_axis(8, 0, 5000));
	push_button(8, 0, true);
	move_hat(8, 0, SDL_HAT_UP);
	EXPECT_TRUE(rec.take().empty());
}

TEST_F(joy_test, StickThatFailsToOpenTakesNoNumbers)
{
	// The first device has an axis and a button, so numbers reserved for it by mistake would shift
	// those of the second.
	init({{1, 1, 0, false}, {1, 1, 1}});
	EXPECT_EQ(num_joysticks, 1);
	EXPECT_TRUE(console_has("sdl-joystick 0: "));
	EXPECT_TRUE(console_has("sdl-joystick: initialization failed!"));
	EXPECT_TRUE(console_has("sdl-joystick 1: stand-in stick"));
	// Labels keep the SDL device's number; numbering starts at 0.
	EXPECT_EQ(labels(joyaxis_text), std::vector<std::string>{"J2 A1"});
	EXPECT_EQ(labels(joybutton_text), (std::vector<std::string>{"J2 B1", "J2 H1\x82", "J2 H1\x7F", "J2 H1\x80", "J2 H1\x81"}));
	// Events of the device that did not open are dropped, those of the
	// other reach its numbers.
	EXPECT_FALSE(move_axis(0, 0, 5000));
	push_button(0, 0, true);
	EXPECT_TRUE(rec.take().empty());
	// Events carry the SDL device index, 1 here, while the numbers sent start at 0. 5000 / 256
	// gives 19, and down is the hat's third button: 1 + 2 = 3.
	EXPECT_TRUE(move_axis(1, 0, 5000));
	push_button(1, 0, true);
	move_hat(1, 0, SDL_HAT_DOWN);
	EXPECT_EQ(rec.take(), (std::vector<input_event>{jmoved(0, 19), jdown(0), jdown(3)}));
}

TEST_F(joy_test, NoSticksOrNoSubsystem)
{
	init({});
	EXPECT_EQ(num_joysticks, 0);
	EXPECT_TRUE(console_has("sdl-joystick: 0 joysticks"));
	EXPECT_FALSE(console_has("(total)"));
	EXPECT_FALSE(move_axis(0, 0, 5000));

	// Cleared so that the lines of the first half cannot satisfy the checks of the second.
	con_buffer = {};
	fake.init_fails = true;
	// A stick is present this time, so the empty lists come from the failed start and not from a
	// lack of devices.
	init({{1, 1, 1}});
	EXPECT_TRUE(console_has("sdl-joystick: initialisation failed: "));
	EXPECT_EQ(num_joysticks, 0);
	EXPECT_TRUE(fake.opened.empty());
	EXPECT_TRUE(joybutton_text.empty());
}

TEST_F(joy_test, FlushForgetsStateAndCloseForgetsSticks)
{
	init({{1, 2, 0}, {1, 0, 0}});
	move_axis(0, 0, 2560);
	push_button(0, 1, true);
	rec.take();
	joy_flush();
	EXPECT_FALSE(Joystick.button_state[1]);
	// The stored value is gone, so the same position is reported again.
	EXPECT_TRUE(move_axis(0, 0, 2560));
	EXPECT_EQ(rec.take(), std::vector<input_event>{jmoved(0, 10)});

	joy_close();
	EXPECT_EQ(fake.closed, (std::vector<int>{0, 1}));
	EXPECT_TRUE(joyaxis_text.empty());
	EXPECT_TRUE(joybutton_text.empty());
	// -2560 differs from the 2560 reported before, so false here means the stick is gone, not that
	// the value is unchanged.
	EXPECT_FALSE(move_axis(0, 0, -2560));
	push_button(0, 0, true);
	EXPECT_TRUE(rec.take().empty());
	// A second close finds nothing to close. The fixture relies on this, as TearDown closes once
	// more.
	joy_close();
	EXPECT_EQ(fake.closed.size(), 2u);
}
