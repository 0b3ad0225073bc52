/*
 * Key bindings and the control reader. Every flight and weapon function can
 * be bound to keys, joystick buttons and axes, and mouse buttons and axes;
 * the bindings are four constant tables of slots (keyboard, joystick,
 * mouse, weapon keys) with one byte per slot in the pilot's configuration
 * (PlayerCfg.KeySettings, KeySettingsSorvale). kconfig_read_controls runs
 * on every input event during play and turns the bindings and the input
 * into the control state Controls: held buttons as bit sets, presses as
 * counts, and six movement times for the frame.
 */
#pragma once

#include "vkconfig.h"
#include "joy.h"
#include "maths.h"
#include "playsave.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vkc
{
struct d_event;
struct window;
} // namespace vkc

// The slot counts of the tables differ by game: MAX_CONTROLS_KEYBOARD,
// MAX_CONTROLS_JOYSTICK, MAX_CONTROLS_MOUSE (vkconfig.h).

namespace vks
{

// A binding byte of a slot that is bound to nothing.
constexpr uint8_t KC_UNBOUND = 255;

// The kind of input a slot takes.
enum class kc_type : uint8_t
{
	key = 0,
	mouse_button = 1,
	mouse_axis = 2,
	joy_button = 3,
	joy_axis = 4,
	invert = 5,
};

// The held and pressed controls. A held control is a bit set (one bit per
// input that holds it); a pressed control counts presses until the game
// takes them.
struct state_controls_t
{
	uint8_t fire_primary, fire_secondary, fire_flare, drop_bomb;
	uint8_t key_pitch_forward, key_pitch_backward, key_heading_left, key_heading_right;
	uint8_t key_slide_left, key_slide_right, key_slide_up, key_slide_down;
	uint8_t key_bank_left, key_bank_right;
	uint8_t btn_slide_left, btn_slide_right, btn_slide_up, btn_slide_down;
	uint8_t btn_bank_left, btn_bank_right;
	uint8_t slide_on, bank_on;
	uint8_t accelerate, reverse;
	uint8_t cruise_plus, cruise_minus, cruise_off;
	uint8_t rear_view, automap;
	uint8_t cycle_primary, cycle_secondary, select_weapon, toggle_bomb;
	uint8_t afterburner, headlight, energy_to_shield;
};

// The ramped keys, in the order of control_info::down_time.
enum class kc_ramp : uint8_t
{
	pitch_forward,
	pitch_backward,
	heading_left,
	heading_right,
	slide_left,
	slide_right,
	slide_up,
	slide_down,
	bank_left,
	bank_right,
};

struct control_info
{
	// How far each ramped key's ramp has risen, 0 to 65536.
	std::array<float, 10> down_time;
	fix pitch_time, vertical_thrust_time, heading_time, sideways_thrust_time, bank_time, forward_thrust_time;
	fix excess_pitch_time, excess_vertical_thrust_time, excess_heading_time, excess_sideways_thrust_time, excess_bank_time, excess_forward_thrust_time;
	state_controls_t state;
	std::array<int, 3> mouse_axis, raw_mouse_axis;
	std::array<int, JOY_MAX_AXES> joy_axis, raw_joy_axis;
};

extern control_info Controls;

// One binding slot. Slots that hold a control name the member of
// Controls.state they drive; state_bit is the bit a held input sets there,
// 0 for a slot that counts presses.
struct kc_item
{
	int16_t x, y;       // label position on a 320 x 200 grid
	int16_t xinput, w2; // value box; w2 0 hides the item
	int16_t u, d, l, r; // item reached with up, down, left, right
	kc_type type;
	uint8_t state_bit;
	uint8_t state_controls_t::*ci_state_ptr; // null for axes and invert flags
};

// The binding of one slot: a key scan code, a button or axis number, 0/1
// for an invert flag, KC_UNBOUND.
struct kc_mitem
{
	uint8_t value;
};

enum class kconfig_type : uint8_t
{
	keyboard = 0,
	joystick = 1,
	mouse = 2,
	sorvale = 3,
};

extern const std::array<kc_item, MAX_CONTROLS_KEYBOARD> kc_keyboard;
extern const std::array<kc_item, MAX_CONTROLS_JOYSTICK> kc_joystick;
extern const std::array<kc_item, MAX_CONTROLS_MOUSE> kc_mouse;
extern const std::array<kc_item, MAX_SORVALE_BINDINGS> kc_sorvale;
extern std::array<kc_mitem, MAX_CONTROLS_KEYBOARD> kcm_keyboard;
extern std::array<kc_mitem, MAX_CONTROLS_JOYSTICK> kcm_joystick;
extern std::array<kc_mitem, MAX_CONTROLS_MOUSE> kcm_mouse;
extern std::array<kc_mitem, MAX_SORVALE_BINDINGS> kcm_sorvale;

// The bindings of a new pilot: keyboard, joystick and mouse rows, and the
// weapon keys (the digit keys of the main row).
extern const std::array<std::array<uint8_t, KEY_SETTINGS_ROW>, 3> DefaultKeySettings;
extern const std::array<uint8_t, MAX_SORVALE_BINDINGS> DefaultKeySettingsSorvale;

// The cruise speed, 0 to 100.0.
extern fix Cruise_speed;

// Copy the pilot's bindings into the binding tables; an invert flag that is
// not 1 becomes 0 in both places.
void kc_set_controls();
// Update Controls from one event; automap_flag (from the automap) leaves
// the weapon keys alone.
void kconfig_read_controls(const vkc::d_event &event, int automap_flag);
void reset_cruise();
// A joystick axis value (-128..127) through a dead zone of d: 0 inside,
// the rest stretched back to the full range.
int joy_axis_through_dead_zone(int value, int dead);
// Forget every held and pressed control and the movement carried over.
void kconfig_clear_controls();

// One open binding screen: the table's items and bindings, the row
// labels with each row's first item, the current item, and whether it waits
// for an input (q_fade_i: the blinking prompt's shade, old_*axis: the axis
// values when the waiting began).
struct kc_menu
{
	vkc::window *wind = nullptr;
	const char *const *labels = nullptr;
	std::size_t nlabels = 0;
	std::vector<int> rows;
	const kc_item *items = nullptr;
	kc_mitem *mitems = nullptr;
	const char *title = nullptr;
	unsigned nitems = 0;
	unsigned citem = 0;
	bool changing = false;
	int q_fade_i = 0;
	bool mouse_state = false;
	std::array<int, 3> old_maxis{};
	std::array<int, JOY_MAX_AXES> old_jaxis{};
	kconfig_type kind = kconfig_type::keyboard;
};

// Open a binding screen over the current bindings; its window copies them
// back into PlayerCfg when it closes. Null when no window was made.
kc_menu *kconfig(kconfig_type n);
kc_menu *kconfig_sub(const char *const *labels, std::size_t nlabels, const std::vector<int> &rows, const kc_item *items, kc_mitem *mitems, unsigned nitems, const char *title, kconfig_type kind);
// Bind value to mitem alone: every other item of the type holding it is
// unbound; the screen stops waiting.
void kc_set_exclusive_binding(kc_menu &menu, kc_mitem &mitem, kc_type type, uint8_t value);

} // namespace vks
