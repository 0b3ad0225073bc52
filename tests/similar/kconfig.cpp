// The control reader: held and pressed controls from the bindings, the
// key ramps, cruise, joystick dead zones and the limits on the movement
// times, each recomputed on every event.
#include "event.h"
#include "gen-font.h"
#include "gen-palette.h"
#include "gr-font.h"
#include "gr.h"
#include "joy.h"
#include "newmenu.h"
#include "palette.h"
#include "frametime.h"
#include "kconfig.h"
#include "key.h"
#include "mouse.h"
#include "playsave.h"
#include "window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace vks;

// Controls, Cruise_speed, FrameTime, PlayerCfg and the kcm tables are globals, so the fixture
// resets them before and after a test; otherwise a key still held or a changed binding would leak
// into the next one. The tests rely on the default bindings that new_player_config gives, except
// where they write a table entry themselves.
class ControlReader : public testing::Test
{
      protected:
	fix m_saved_frame = 0;
	void SetUp() override
	{
		m_saved_frame = FrameTime;
		new_player_config();
		kconfig_clear_controls();
		reset_cruise();
		// A known frame length of 65536 / 30 = 2184 units, against which the tests that keep it
		// measure their times.
		FrameTime = F1_0 / 30;
	}
	void TearDown() override
	{
		FrameTime = m_saved_frame;
		kconfig_clear_controls();
		reset_cruise();
		new_player_config();
	}
	// Sends one key event through the reader. Since the reader recomputes the times on every call,
	// a press here is also the first event of a ramp or a cruise.
	static void key(int k, bool down, int automap = 0)
	{
		kconfig_read_controls(d_event_keycommand(down ? EVENT_KEY_COMMAND : EVENT_KEY_RELEASE, k), automap);
	}
	// One event with nothing new: the held controls act again.
	static void frame()
	{
		kconfig_read_controls(d_event(EVENT_IDLE), 0);
	}
};

TEST_F(ControlReader, TwoKeysOfOneFunctionHoldItUntilBothAreUp)
{
	key(KEY_LCTRL, true);
	key(KEY_RCTRL, true);
	// One key goes up while the other still holds the function, so the state must stay set;
	// clearing it on the first release would stop the fire too early.
	key(KEY_LCTRL, false);
	EXPECT_NE(Controls.state.fire_primary, 0);
	key(KEY_RCTRL, false);
	EXPECT_EQ(Controls.state.fire_primary, 0);
}

TEST_F(ControlReader, PressedControlsCountPresses)
{
	key(KEY_F, true);
	key(KEY_F, false);
	key(KEY_F, true);
	// Two presses with a release between them add up to 2: the release takes nothing back, and
	// nothing here consumes the count between events.
	EXPECT_EQ(Controls.state.fire_flare, 2);
}

TEST_F(ControlReader, WeaponKeysSelectOutsideTheAutomap)
{
	key(KEY_3, true);
	EXPECT_EQ(Controls.state.select_weapon, 3);
	// The last argument says the automap is open, so this press leaves the earlier choice of 3 in
	// place. The same key outside the automap selects 10, not 0.
	key(KEY_0, true, 1);
	EXPECT_EQ(Controls.state.select_weapon, 3);
	key(KEY_0, true);
	EXPECT_EQ(Controls.state.select_weapon, 10);
}

// A key held from rest at a sensitivity of 16: the time of its first
// event, the event at which it first gives the whole frame, and that
// frame's value.
struct ramp_case
{
	fix frame_time;
	fix first;
	// Counted with the press itself as event 1.
	int full_at;
};

// Lets googletest name a failing case by its frame time instead of dumping the bytes of the
// struct.
std::ostream &operator<<(std::ostream &os, const ramp_case &c)
{
	return os << "FrameTime " << c.frame_time;
}

// ControlReader already derives from testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second testing::Test base.
class KeyRamp : public ControlReader, public testing::WithParamInterface<ramp_case>
{
};

TEST_P(KeyRamp, TurnKeyRisesToTheFrame)
{
	const ramp_case &c = GetParam();
	// Set before the press, because the press itself already yields the first step of the ramp.
	FrameTime = c.frame_time;
	key(KEY_RIGHT, true);
	EXPECT_EQ(Controls.heading_time, c.first);
	// The press was event 1, so the loop covers events 2 to full_at - 1 and the frame() after it
	// is event full_at. With full_at 2 the loop does not run at all.
	for (int i = 2; i < c.full_at; ++i)
	{
		frame();
		EXPECT_LT(Controls.heading_time, c.frame_time) << "event " << i;
	}
	frame();
	EXPECT_EQ(Controls.heading_time, c.frame_time);
	key(KEY_RIGHT, false);
	// The release drops the turn to 0 at once, with no ramp down, and clears the time held, so
	// that the next press starts from rest again.
	EXPECT_EQ(Controls.heading_time, 0);
	EXPECT_EQ(Controls.down_time[static_cast<std::size_t>(kc_ramp::heading_right)], 0.0f);
}

TEST_P(KeyRamp, PitchKeyRisesToHalfTheFrame)
{
	const ramp_case &c = GetParam();
	FrameTime = c.frame_time;
	key(KEY_DOWN, true);
	// The press and full_at - 1 further events make full_at in all, the point where the turn key
	// reaches its limit too.
	for (int i = 1; i < c.full_at; ++i)
		frame();
	// Pitch is held to half the frame, and the down key gives the negative side: 2184 gives -1092.
	// For the odd frame of 6553 the half is truncated to 3276.
	EXPECT_EQ(Controls.pitch_time, -(c.frame_time / 2));
}

// The columns agree with a steady rise: at 2184 a frame, four steps of 484 make 1936, still short,
// and the fifth passes it. Likewise 9 x 121 = 1089 is just under 1092, and 2 x 4363 passes 6553.
const ramp_case ramps[] = {
    {F1_0 / 30, 484, 5},
    {F1_0 / 60, 121, 10},
    {F1_0 / 10, 4363, 2},
};

INSTANTIATE_TEST_SUITE_P(FrameTimes, KeyRamp, testing::ValuesIn(ramps));

struct thrust_case
{
	fix frame_time;
	// A key of 0 means that this side is not pressed.
	int forward_key;
	int reverse_key;
	fix expected; // in units of FrameTime: 1, -1 or 0
};

class KeyThrust : public ControlReader, public testing::WithParamInterface<thrust_case>
{
};

TEST_P(KeyThrust, ButtonsGiveTheWholeFrame)
{
	const thrust_case &c = GetParam();
	FrameTime = c.frame_time;
	if (c.forward_key)
		key(c.forward_key, true);
	if (c.reverse_key)
		key(c.reverse_key, true);
	// One more event with the keys held shows the settled value. Unlike the turn keys, the thrust
	// keys have no ramp to climb, so two or three events are enough at any of the frame times;
	// both keys together cancel to 0.
	frame();
	EXPECT_EQ(Controls.forward_thrust_time, c.expected * c.frame_time);
}

const thrust_case thrusts[] = {
    {F1_0 / 30, KEY_A, 0, 1},
    {F1_0 / 60, KEY_A, 0, 1},
    {F1_0 / 5, 0, KEY_Z, -1},
    {F1_0 / 30, KEY_A, KEY_Z, 0},
};

INSTANTIATE_TEST_SUITE_P(FrameTimes, KeyThrust, testing::ValuesIn(thrusts));

TEST_F(ControlReader, SlideOnTurnsTheTurnKeysIntoSlides)
{
	// The modifier goes down first, so the turn key is read as a slide from its first event.
	key(KEY_LALT, true);
	key(KEY_RIGHT, true);
	EXPECT_EQ(Controls.heading_time, 0);
	EXPECT_GT(Controls.sideways_thrust_time, 0);
	// Released so that the second half sees the up key alone; it moves from pitch to vertical
	// thrust in the same way.
	key(KEY_RIGHT, false);
	key(KEY_UP, true);
	EXPECT_EQ(Controls.pitch_time, 0);
	EXPECT_GT(Controls.vertical_thrust_time, 0);
}

TEST_F(ControlReader, BankOnTurnsTheTurnKeysIntoBanking)
{
	// Writes the binding straight into the table the reader uses, without a binding screen. While
	// item 18 is held, the turn keys bank.
	kcm_keyboard[18].value = KEY_X;
	key(KEY_X, true);
	key(KEY_LEFT, true);
	EXPECT_EQ(Controls.heading_time, 0);
	EXPECT_GT(Controls.bank_time, 0); // a left turn banks left
}

struct cruise_case
{
	// The press counts as the first of these events.
	int events;
	// The cruise speed as a fix, where 100 * F1_0 is the limit. After 30 events of 2184 it is
	// 5241600, a little under the 5242880 of an exact 80.
	fix expected;
};

class Cruise : public ControlReader, public testing::WithParamInterface<cruise_case>
{
};

TEST_P(Cruise, GrowsWhileHeldUpToTheLimit)
{
	kcm_keyboard[38].value = KEY_C;
	key(KEY_C, true);
	for (int i = 1; i < GetParam().events; ++i)
		frame();
	EXPECT_EQ(Cruise_speed, GetParam().expected);
	// The speed acts as a percentage of the frame: at the limit of 100 the thrust is the whole
	// FrameTime. Multiplying before the division by 100 keeps the same truncation as the value
	// compared.
	EXPECT_EQ(Controls.forward_thrust_time, fixmul(GetParam().expected, FrameTime) / 100);
}

// One second at 30 events a second: 80 a second, less the rounding of
// FrameTime; then the limit of 100.
const cruise_case cruises[] = {
    {1, 80 * (F1_0 / 30)},
    {30, 80 * 30 * (F1_0 / 30)},
    {60, 100 * F1_0},
};

INSTANTIATE_TEST_SUITE_P(Events, Cruise, testing::ValuesIn(cruises));

TEST_F(ControlReader, CruiseOffStopsTheCruise)
{
	// Starts from a running cruise, so that the 0 below comes from the key and not from the reset
	// in SetUp.
	Cruise_speed = 50 * F1_0;
	kcm_keyboard[42].value = KEY_V;
	key(KEY_V, true);
	EXPECT_EQ(Cruise_speed, 0);
	// The press is used up by the event that stops the cruise, so it cannot act a second time.
	EXPECT_EQ(Controls.state.cruise_off, 0);
}

struct dead_zone_case
{
	// The axis reading, the half width of the dead zone and the result, all on a scale where 128
	// is full deflection.
	int value, dead, expected;
};

std::ostream &operator<<(std::ostream &os, const dead_zone_case &c)
{
	return os << c.value << " through " << c.dead;
}

class DeadZone : public testing::TestWithParam<dead_zone_case>
{
};

TEST_P(DeadZone, StretchesTheRestToTheFullRange)
{
	EXPECT_EQ(joy_axis_through_dead_zone(GetParam().value, GetParam().dead), GetParam().expected);
}

// The rows fit (|value| - dead) * 128 / (128 - dead) with the sign put back: 80 through 32 is 48 *
// 128 / 96 = 64, and 20 through 12 is 8 * 128 / 116, truncated to 8. The edge itself counts as
// rest. A dead zone of 128 would make the divisor 0, and a reading inside it must give 0.
const dead_zone_case dead_zones[] = {
    {80, 32, 64},
    {-80, 32, -64},
    {32, 32, 0},
    {-32, 32, 0},
    {127, 0, 127},
    {128, 32, 128},
    {20, 12, 8},
    {50, 128, 0},
};

INSTANTIATE_TEST_SUITE_P(Values, DeadZone, testing::ValuesIn(dead_zones));

TEST_F(ControlReader, JoystickDeadZonesByTheAxisFunction)
{
	// Type 1 turns the joystick on; with the default type its events are ignored, as the next test
	// shows.
	PlayerCfg.ControlType = 1;
	PlayerCfg.JoystickDead[1] = 4; // pitch, bound to axis 1: 8 x 4
	PlayerCfg.JoystickDead[5] = 4; // throttle: 3 x 4
	// Binds the throttle to axis 3. The dead zone of 12 must follow the function to that axis: 20
	// becomes 8.
	kcm_joystick[23].value = 3;
	kconfig_read_controls(d_event_joystick_moved(1, 80), 0);
	EXPECT_EQ(Controls.raw_joy_axis[1], 64);
	kconfig_read_controls(d_event_joystick_moved(3, 20), 0);
	EXPECT_EQ(Controls.raw_joy_axis[3], 8);
	// Axis 5 has the same number as the throttle's entry in JoystickDead. Looking the dead zone up
	// by axis number would give 8 here instead of 20.
	kconfig_read_controls(d_event_joystick_moved(5, 20), 0); // unbound: no dead zone
	EXPECT_EQ(Controls.raw_joy_axis[5], 20);
}

TEST_F(ControlReader, AJoystickIsReadOnlyWhenInUse)
{
	// The player's settings are left at their defaults, under which neither the axis nor the
	// button may reach Controls.
	kconfig_read_controls(d_event_joystick_moved(1, 80), 0);
	kconfig_read_controls(d_event_joystickbutton(EVENT_JOYSTICK_BUTTON_DOWN, 0), 0);
	EXPECT_EQ(Controls.raw_joy_axis[1], 0);
	EXPECT_EQ(Controls.state.fire_primary, 0);
}

TEST_F(ControlReader, AJoystickAxisTurnsTheShip)
{
	PlayerCfg.ControlType = 1;
	kconfig_read_controls(d_event_joystick_moved(0, 64), 0); // turn axis, sensitivity 8
	// Half deflection: half the frame.
	EXPECT_EQ(Controls.heading_time, 64 * FrameTime / 128);
	kcm_joystick[16].value = 1; // inverted
	// No new joystick event is needed: the turn is recomputed from the stored axis position, and
	// the inverted flag shows at once as the same 1092 units with the other sign.
	frame();
	EXPECT_EQ(Controls.heading_time, -(64 * FrameTime / 128));
}

TEST_F(ControlReader, MouseMotionBeyondTheFrameCarriesOverUpToTheOverrun)
{
	PlayerCfg.ControlType = 2;
	// Allows one frame's worth of turn to be carried; the first entry belongs to the turn axis.
	PlayerCfg.MouseOverrun[0] = 1;
	// 4 frames' worth of turn: one now, one carried, the rest dropped.
	kconfig_read_controls(d_event_mouse_moved(32, 0, 0), 0);
	EXPECT_EQ(Controls.heading_time, FrameTime);
	EXPECT_EQ(Controls.excess_heading_time, FrameTime);
}

TEST_F(ControlReader, InvertFlagsAreZeroOrOne)
{
	// 7 is not a valid flag. kc_set_controls must turn it into 0 both in the table and in the
	// player's settings, so the bad value is not kept; the valid 1 beside it passes unchanged.
	PlayerCfg.KeySettings[1][14] = 7;
	PlayerCfg.KeySettings[1][16] = 1;
	kc_set_controls();
	EXPECT_EQ(kcm_joystick[14].value, 0);
	EXPECT_EQ(PlayerCfg.KeySettings[1][14], 0);
	EXPECT_EQ(kcm_joystick[16].value, 1);
}

// The first index chooses the device as in PlayerCfg.KeySettings: 0 keyboard, 1 joystick, 2 mouse.
// No fixture is needed, since nothing is changed.
TEST(ControlTables, DefaultsAreTheNewPilotsBindings)
{
	EXPECT_EQ(DefaultKeySettings[0][0], KEY_UP);
	EXPECT_EQ(DefaultKeySettings[0][24], KEY_LCTRL);
	EXPECT_EQ(DefaultKeySettings[1][0], 0);
	EXPECT_EQ(DefaultKeySettings[1][13], 1);
	EXPECT_EQ(DefaultKeySettings[2][15], 0);
	EXPECT_EQ(DefaultKeySettingsSorvale[27], KEY_0);
}

} // namespace

// The binding screens, driven by events (no screen: nothing is drawn).
class BindingScreen : public testing::Test
{
      protected:
	// Set by open() together with wind. close() does not clear them, so a test must open another
	// screen before it uses them again.
	kc_menu *menu = nullptr;
	window *wind = nullptr;
	void SetUp() override { new_player_config(); }
	void TearDown() override
	{
		// Closes whatever a failed test left open, so the next one finds no window in front of its
		// own.
		while (window *const w = window_get_front())
			window_close(w);
		new_player_config();
	}
	// Returns void because the ASSERT macros need to return from the function they are in.
	void open(kconfig_type t)
	{
		menu = kconfig(t);
		ASSERT_NE(menu, nullptr);
		wind = window_get_front();
		ASSERT_NE(wind, nullptr);
		// Every joystick axis at rest, wherever an earlier test left it: the
		// screen tells an axis by how far it moved from where it was seen.
		for (unsigned a = 0; a < JOY_MAX_AXES; ++a)
			send(d_event_joystick_moved(a, 0));
	}
	// Hands the event directly to the screen's window, without the event queue, and returns what
	// its handler decided.
	window_event_result send(const d_event &e) { return window_send_event(*wind, e); }
	window_event_result key(int k) { return send(d_event_keycommand(EVENT_KEY_COMMAND, k)); }
	// Escape closes the screen while no item waits for input. The tests look at PlayerCfg after
	// this, when the bindings have been copied there from the tables.
	void close()
	{
		EXPECT_EQ(key(KEY_ESC), window_event_result::close);
		EXPECT_EQ(window_get_front(), nullptr);
	}
};

TEST_F(BindingScreen, AKeyBoundElsewhereMovesToTheNewItem)
{
	open(kconfig_type::keyboard);
	EXPECT_EQ(menu->citem, 0u);
	key(KEY_ENTER);
	EXPECT_TRUE(menu->changing);
	key(KEY_Q);
	EXPECT_FALSE(menu->changing);
	EXPECT_EQ(kcm_keyboard[0].value, KEY_Q);
	// KEY_Q was the default of item 20. A key serves one item of the table, so taking it for
	// another unbinds the old owner.
	EXPECT_EQ(kcm_keyboard[20].value, KC_UNBOUND); // bank left gave it up
	close();
	EXPECT_EQ(PlayerCfg.KeySettings[0][0], KEY_Q);
	EXPECT_EQ(PlayerCfg.KeySettings[0][20], KC_UNBOUND);
	// And the pilot file keeps it.
	player_config back = PlayerCfg;
	// Wipes the settings first; otherwise the check after the read would pass on the value still
	// in memory.
	new_player_config();
	ASSERT_EQ(plr_read(plr_write(back), PlayerCfg).result, 0);
	EXPECT_EQ(PlayerCfg.KeySettings[0][0], KEY_Q);
}

TEST_F(BindingScreen, SystemKeysAreNotTakenAndEscapeStopsWaiting)
{
	open(kconfig_type::keyboard);
	key(KEY_ENTER);
	// F1 is refused without ending the wait, and the item keeps its old key.
	key(KEY_F1);
	EXPECT_TRUE(menu->changing);
	EXPECT_EQ(kcm_keyboard[0].value, KEY_UP);
	// While an item waits, Escape ends just the wait; the window stays in front and a second
	// Escape would close it.
	key(KEY_ESC);
	EXPECT_FALSE(menu->changing);
	EXPECT_EQ(window_get_front(), wind);
}

TEST_F(BindingScreen, ArrowsFollowTheLinksAndCtrlKeysDeleteAndReset)
{
	open(kconfig_type::keyboard);
	// The arrows follow links between items rather than index order: down from 0 leads to 2, and
	// right from there to 3.
	key(KEY_DOWN);
	EXPECT_EQ(menu->citem, 2u);
	key(KEY_RIGHT);
	EXPECT_EQ(menu->citem, 3u);
	key(KEY_CTRLED + KEY_D);
	EXPECT_EQ(kcm_keyboard[3].value, KC_UNBOUND);
	// Deleting an item that is already unbound changes nothing and does not move the cursor, so
	// the up arrow leads from 3 to 1.
	key(KEY_DELETE);
	key(KEY_UP);
	key(KEY_DELETE);
	EXPECT_EQ(kcm_keyboard[1].value, KC_UNBOUND);
	// Resets the whole table, not just the current item: 1 and 3 both get their default keys back.
	key(KEY_CTRLED + KEY_R);
	EXPECT_EQ(kcm_keyboard[1].value, KEY_PAD8);
	EXPECT_EQ(kcm_keyboard[3].value, KEY_PAD2);
}

TEST_F(BindingScreen, AJoystickAxisIsTakenWhenItMovesFarEnough)
{
	open(kconfig_type::joystick);
	// Set directly, which saves walking the links to the item.
	menu->citem = 17; // slide left/right axis
	key(KEY_ENTER);
	// A move of 20 from the rest position seen in open() is too small to count as a choice; 40 is
	// enough. This keeps a jittering axis from binding itself.
	send(d_event_joystick_moved(3, 20));
	EXPECT_TRUE(menu->changing);
	send(d_event_joystick_moved(3, 40));
	EXPECT_FALSE(menu->changing);
	EXPECT_EQ(kcm_joystick[17].value, 3);
	menu->citem = 18; // its invert flag toggles
	// On an invert flag, Enter flips the value at once instead of waiting for input.
	key(KEY_ENTER);
	EXPECT_EQ(kcm_joystick[18].value, 1);
	EXPECT_FALSE(menu->changing);
	close();
	EXPECT_EQ(PlayerCfg.KeySettings[1][17], 3);
	EXPECT_EQ(PlayerCfg.KeySettings[1][18], 1);
}

TEST_F(BindingScreen, MouseButtonsBindOnReleaseAndWeaponKeysToo)
{
	open(kconfig_type::mouse);
	menu->citem = 4; // fire flare
	key(KEY_ENTER);
	// The press alone must not bind the button; the wait ends on its release.
	send(d_event_mousebutton(EVENT_MOUSE_BUTTON_DOWN, 2));
	EXPECT_TRUE(menu->changing);
	send(d_event_mousebutton(EVENT_MOUSE_BUTTON_UP, 2));
	EXPECT_EQ(kcm_mouse[4].value, 2);
	menu->citem = 15; // turn axis: the wheel is taken first
	key(KEY_ENTER);
	// Both the first axis and the wheel move, and the wheel wins although 9 is less than 20. Its
	// axis number is 2.
	send(d_event_mouse_moved(20, 0, 9));
	EXPECT_EQ(kcm_mouse[15].value, 2);
	// The right button closes the screen as Escape does, and the bindings are stored in the same
	// way.
	EXPECT_EQ(send(d_event_mousebutton(EVENT_MOUSE_BUTTON_DOWN, MBTN_RIGHT)), window_event_result::close);
	EXPECT_EQ(PlayerCfg.KeySettings[2][4], 2);

	open(kconfig_type::sorvale);
	key(KEY_ENTER);
	key(KEY_F);
	close();
	EXPECT_EQ(PlayerCfg.KeySettingsSorvale[0], KEY_F);
}

// A screen drawn on a 320 x 200 memory screen with 8 x 8 block fonts (no
// background picture): the value boxes and the blinking "?" show.
class BindingScreenDrawn : public BindingScreen
{
      protected:
	// Builds a font whose characters are solid blocks, all but the space, so drawn text is sure to
	// leave pixels of its colour. The rows go in character by character, eight for each, from
	// minchar upwards.
	static grs_font_ptr block_font()
	{
		vkgen::font_spec s;
		s.w = 8;
		s.h = 8;
		s.baseline = 6;
		s.minchar = 32;
		s.maxchar = 136;
		std::vector<std::string> rows;
		for (unsigned c = s.minchar; c <= s.maxchar; ++c)
			for (unsigned r = 0; r < 8; ++r)
				rows.push_back(c != ' ' ? "########" : "........");
		s.glyph_data = vkgen::font_mono_glyph(rows);
		return gr_internal_init_font("block.fnt", vkgen::font_file(s));
	}
	void SetUp() override
	{
		BindingScreen::SetUp();
		gr_read_palette_bytes(vkgen::sample_palette_file(), true);
		grd_curscreen = std::make_unique<grs_screen>();
		auto *const pixels = static_cast<uint8_t *>(std::calloc(1, gr_bitmap_block_size(320, 200)));
		gr_init_canvas(grd_curscreen->sc_canvas, pixels, bm_mode::linear, 320, 200);
		gr_set_current_canvas(grd_curscreen->sc_canvas);
		gr_clear_canvas(0);
		for (auto &f : Gamefonts)
			f = block_font();
	}
	// The base closes the windows first, while the fonts and the screen they may draw with still
	// exist. The current canvas lies inside grd_curscreen, so its pointer is cleared before the
	// screen is freed.
	void TearDown() override
	{
		BindingScreen::TearDown();
		newmenu_free_background();
		for (auto &f : Gamefonts)
			f.reset();
		grd_curcanv = nullptr;
		grd_curscreen.reset();
	}
	// Counts the pixels of one palette index over the 64000 bytes of the screen, whose rows lie
	// without gaps.
	unsigned count(int colour) const
	{
		const uint8_t *const p = grd_curscreen->sc_canvas.cv_bitmap.bm_data;
		return static_cast<unsigned>(std::count(p, p + 320 * 200, static_cast<uint8_t>(colour)));
	}
};

TEST_F(BindingScreenDrawn, DrawsEveryTableWithoutFault)
{
	for (const kconfig_type t : {kconfig_type::keyboard, kconfig_type::joystick, kconfig_type::mouse, kconfig_type::sorvale})
	{
		open(t);
		// Puts the current item into its waiting state, so that the draw also passes through the
		// code for the "?".
		key(KEY_ENTER);
		send(d_event(EVENT_WINDOW_DRAW));
		// The screen holds palette indices, so the colours are looked up as the nearest entries of
		// the sample palette.
		EXPECT_GT(count(gr_find_closest_color(42, 0, 48)), 0u) << "the current box";
		EXPECT_GT(count(gr_find_closest_color(32, 0, 38)), 0u) << "the other boxes";
		// This Escape ends the wait; the one in close() then closes the screen.
		key(KEY_ESC);
		close();
	}
}
