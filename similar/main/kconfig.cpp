/*
 * Key bindings and the control reader: the binding tables with their
 * defaults, the copy between the tables and the pilot's configuration, and
 * kconfig_read_controls, which runs on every input event and recomputes the
 * movement times of Controls from the bindings and the input.
 */
#include "kconfig.h"

#include "cheats.h"
#include "console.h"
#include "event.h"
#include "frametime.h"
#include "key.h"
#include "timer.h"
#include "cargs.h"
#include "game.h"
#include "gr-draw.h"
#include "gr-font.h"
#include "mouse.h"
#include "newmenu.h"
#include "newmenu-local.h"
#include "ogl_init.h"
#include "palette.h"
#include "text.h"
#include "window.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>
#include <cstdlib>
#include <span>
#include <stdexcept>

namespace vks
{

// Every binding byte but the unbound one indexes the joystick axis arrays.
static_assert(KC_UNBOUND < JOY_MAX_AXES);

// Holds what the reader builds from input: button states, axis values, ramps and overruns that
// last between events, and movement times that are made anew at each one. An input is looked up in
// the kcm_ tables, and the kc_ entry at the same index says which control it drives.
// kc_set_controls fills the kcm_ tables from the pilot's configuration and has to run before the
// reader can match anything. The binding screens edit the same tables in place and write them back
// when they close.
control_info Controls;
// Kept between events within 0 to 100 * F1_0, as a percentage of full forward thrust. It acts only
// when nothing else gives forward thrust.
fix Cruise_speed;

// The current binding byte of each slot. Index i here, in the kc_ table, in the defaults and in
// the stored settings means the same slot, so the four must keep one order.
std::array<kc_mitem, MAX_CONTROLS_KEYBOARD> kcm_keyboard;
std::array<kc_mitem, MAX_CONTROLS_JOYSTICK> kcm_joystick;
std::array<kc_mitem, MAX_CONTROLS_MOUSE> kcm_mouse;
std::array<kc_mitem, MAX_SORVALE_BINDINGS> kcm_sorvale;

namespace
{

using S = state_controls_t;
constexpr uint8_t U = KC_UNBOUND;

// What a slot does: its input kind, the bit it holds (0: it counts presses)
// and the control it drives.
struct kc_function
{
	kc_type type;
	uint8_t state_bit;
	// A member pointer, so that the tables can be constants. It is applied to Controls.state only
	// when an input matches.
	uint8_t S::*ptr;
};

// A held control is a set of bits, one for each input that can hold it. With both keys down the
// byte is 1 | 2 = 3; letting go of the first leaves 2, so the control stays on.
constexpr kc_function key(uint8_t S::*p, uint8_t bit)
{
	return {kc_type::key, bit, p};
}
// Needs no bit: each press adds one to the byte and a release changes nothing.
constexpr kc_function key_count(uint8_t S::*p)
{
	return {kc_type::key, 0, p};
}
// Joystick slots use bits 4 and 8, apart from the keyboard's 1 and 2, so that a key and a button
// can hold one control together.
constexpr kc_function joy(uint8_t S::*p, uint8_t bit)
{
	return {kc_type::joy_button, bit, p};
}
constexpr kc_function joy_count(uint8_t S::*p)
{
	return {kc_type::joy_button, 0, p};
}
constexpr kc_function mouse(uint8_t S::*p)
{
	// Bit 16 is the mouse's own. One bit is enough because the mouse table lists each held control
	// once.
	return {kc_type::mouse_button, 16, p};
}
constexpr kc_function mouse_count(uint8_t S::*p)
{
	return {kc_type::mouse_button, 0, p};
}
// Axis and invert slots drive no state byte. kconfig_read_controls reads their bindings directly
// through axis_slot.
constexpr kc_function joy_axis{kc_type::joy_axis, 0, nullptr};
constexpr kc_function mouse_axis{kc_type::mouse_axis, 0, nullptr};
constexpr kc_function invert{kc_type::invert, 0, nullptr};

// Both columns of a held key function.
#define KEY2(m) key(&S::m, 1), key(&S::m, 2)
// Both columns of a counted key function. They need no separate bits, since either press adds to
// the same byte.
#define KEYC2(m) key_count(&S::m), key_count(&S::m)

// The position in this table is also the position in the pilot's stored row, because copy_in
// copies index by index. An entry put in the middle would move every later saved binding to
// another function.
constexpr kc_function keyboard_functions[] = {
    KEY2(key_pitch_forward),
    KEY2(key_pitch_backward),
    KEY2(key_heading_left),
    KEY2(key_heading_right),
    KEY2(slide_on),
    KEY2(key_slide_left),
    KEY2(key_slide_right),
    KEY2(key_slide_up),
    KEY2(key_slide_down),
    KEY2(bank_on),
    KEY2(key_bank_left),
    KEY2(key_bank_right),
    KEY2(fire_primary),
    KEY2(fire_secondary),
    KEYC2(fire_flare),
    KEY2(accelerate),
    KEY2(reverse),
    KEYC2(drop_bomb),
    KEY2(rear_view),
    KEY2(cruise_plus),
    KEY2(cruise_minus),
    KEYC2(cruise_off),
    KEY2(automap),
#if VK_GAME == 2
    KEY2(afterburner),
#endif // VK_GAME == 2
    KEYC2(cycle_primary),
    KEYC2(cycle_secondary),
#if VK_GAME == 2
    KEYC2(headlight),
    KEY2(energy_to_shield),
    key_count(&S::toggle_bomb),
#endif // VK_GAME == 2
};
#undef KEY2
#undef KEYC2
// The conditional entries change the length, so each build has its count checked against the
// arrays of that size.
static_assert(std::size(keyboard_functions) == MAX_CONTROLS_KEYBOARD);

// Slots 13 to 24 have to stay six pairs of an axis and its invert flag, as axis_slot holds their
// numbers. The functions before and after them appear once with bit 4 and later again with bit 8,
// for the second column of the screen.
constexpr kc_function joystick_functions[] = {
    joy(&S::fire_primary, 4), joy(&S::fire_secondary, 4), joy(&S::accelerate, 4), joy(&S::reverse, 4),
    joy_count(&S::fire_flare), joy(&S::slide_on, 4), joy(&S::btn_slide_left, 4), joy(&S::btn_slide_right, 4),
    joy(&S::btn_slide_up, 4), joy(&S::btn_slide_down, 4), joy(&S::bank_on, 4), joy(&S::btn_bank_left, 4),
    joy(&S::btn_bank_right, 4),
    joy_axis, invert, joy_axis, invert, joy_axis, invert, joy_axis, invert, joy_axis, invert, joy_axis, invert, // 13-24
    joy(&S::rear_view, 4), joy_count(&S::drop_bomb),
#if VK_GAME == 2
    joy(&S::afterburner, 4), joy_count(&S::cycle_primary), joy_count(&S::cycle_secondary), joy_count(&S::headlight), // 27-30
#else
    joy(&S::automap, 4), joy(&S::automap, 8),                                                                                   // 27, 28
#endif // VK_GAME == 2
    joy(&S::fire_primary, 8), joy(&S::fire_secondary, 8), joy(&S::accelerate, 8), joy(&S::reverse, 8),
    joy_count(&S::fire_flare), joy(&S::slide_on, 8), joy(&S::btn_slide_left, 8), joy(&S::btn_slide_right, 8),
    joy(&S::btn_slide_up, 8), joy(&S::btn_slide_down, 8), joy(&S::bank_on, 8), joy(&S::btn_bank_left, 8),
    joy(&S::btn_bank_right, 8), joy(&S::rear_view, 8), joy_count(&S::drop_bomb),
#if VK_GAME == 2
    joy(&S::afterburner, 8), joy_count(&S::cycle_primary), joy_count(&S::cycle_secondary), joy_count(&S::headlight), // 46-49
    joy(&S::automap, 4), joy(&S::automap, 8), joy(&S::energy_to_shield, 4), joy(&S::energy_to_shield, 8),
    joy_count(&S::toggle_bomb), joy_count(&S::toggle_bomb), // 50-55
#else
    joy_count(&S::cycle_primary), joy_count(&S::cycle_primary), joy_count(&S::cycle_secondary), joy_count(&S::cycle_secondary), // 44-47
#endif // VK_GAME == 2
};
static_assert(std::size(joystick_functions) == MAX_CONTROLS_JOYSTICK);

// The axis pairs stand at 13 to 24 as in the joystick table, which lets axis_slot serve both.
constexpr kc_function mouse_functions[] = {
    mouse(&S::fire_primary),
    mouse(&S::fire_secondary),
    mouse(&S::accelerate),
    mouse(&S::reverse),
    mouse_count(&S::fire_flare),
    mouse(&S::slide_on),
    mouse(&S::btn_slide_left),
    mouse(&S::btn_slide_right),
    mouse(&S::btn_slide_up),
    mouse(&S::btn_slide_down),
    mouse(&S::bank_on),
    mouse(&S::btn_bank_left),
    mouse(&S::btn_bank_right),
    mouse_axis,
    invert,
    mouse_axis,
    invert,
    mouse_axis,
    invert,
    mouse_axis,
    invert,
    mouse_axis,
    invert,
    mouse_axis,
    invert, // 13-24
    mouse(&S::rear_view),
    mouse_count(&S::drop_bomb),
#if VK_GAME == 2
    mouse(&S::afterburner),
#endif // VK_GAME == 2
    mouse_count(&S::cycle_primary),
    mouse_count(&S::cycle_secondary),
};
static_assert(std::size(mouse_functions) == MAX_CONTROLS_MOUSE);

// The items of a binding screen, row by row: up to three item numbers
// (-1 none) shown in columns beside one label.
struct kc_row
{
	// The first number must be a real item: row_firsts takes the label's place from it, and the
	// layout falls back to it when a neighbouring row lacks a column.
	int8_t items[3];
};

// Positions are on a 320 x 200 grid and are scaled to pixels when drawn. A full block of 22 rows
// ends at 28 + 22 * 7 = 182, just inside the background, which ends at 185.
constexpr int16_t GRID_TOP = 28;
constexpr int16_t ROW_HEIGHT = 7;
constexpr int16_t LABEL_X = 22;
constexpr int16_t COLUMN_X = 120;
constexpr int16_t COLUMN_W = 30;

// Lays the items out a row each, columns side by side (a table too long
// for one column of rows continues in a second block on the right), and
// links every item to its neighbours.
template <std::size_t N, std::size_t R>
constexpr std::array<kc_item, N> kc_layout(const kc_function (&functions)[N], const kc_row (&rows)[R], int16_t width = COLUMN_W)
{
	// An item that no row names keeps width 0, which the drawing, the pointer search and follow
	// treat as hidden.
	std::array<kc_item, N> items{};
	constexpr std::size_t rows_per_block = 22;
	for (std::size_t r = 0; r < R; ++r)
	{
		// Row 23, for example, is in block 1 at y = 28 + 7 * 1 = 35, with its label at x = 22 +
		// 150 = 172.
		const int16_t block = static_cast<int16_t>(r / rows_per_block);
		const int16_t y = static_cast<int16_t>(GRID_TOP + ROW_HEIGHT * (r % rows_per_block));
		for (std::size_t c = 0; c < 3; ++c)
		{
			const int i = rows[r].items[c];
			if (i < 0)
				continue;
			kc_item &it = items[static_cast<std::size_t>(i)];
			const kc_function &f = functions[i];
			it.x = static_cast<int16_t>(LABEL_X + block * 150);
			it.y = y;
			// Two blocks only fit side by side when the boxes move 40 closer to the labels. Their
			// columns then start at 80 and 112 on the left and at 230 and 262 on the right,
			// against 120 and 152 for a single block.
			it.xinput = static_cast<int16_t>(COLUMN_X + block * 150 - (R > rows_per_block ? 40 : 0) + static_cast<int16_t>(c) * (width + 2));
			it.w2 = width;
			it.type = f.type;
			it.state_bit = f.state_bit;
			it.ci_state_ptr = f.ptr;
			// The item of a row in the wanted column, or the row's first item where that column is
			// empty.
			auto at = [&](std::size_t row, std::size_t col) -> int16_t
			{
				const int j = rows[row].items[col];
				return static_cast<int16_t>(j >= 0 ? j : rows[row].items[0]);
			};
			// Up and down wrap round the table: from row 0, (0 + R - 1) % R is the last row.
			// Adding R first keeps the unsigned subtraction from passing below zero.
			it.u = at((r + R - 1) % R, c < 3 && rows[(r + R - 1) % R].items[c] >= 0 ? c : 0);
			it.d = at((r + 1) % R, c < 3 && rows[(r + 1) % R].items[c] >= 0 ? c : 0);
			// Left and right do not wrap. An item at the edge of its row links to itself, so the
			// selection stays there.
			it.l = static_cast<int16_t>(c > 0 ? rows[r].items[c - 1] : i);
			it.r = static_cast<int16_t>(c < 2 && rows[r].items[c + 1] >= 0 ? rows[r].items[c + 1] : i);
		}
	}
	return items;
}

// Row r holds items 2r and 2r + 1, the two keys of one function.
constexpr kc_row keyboard_rows[] = {
    {{0, 1, -1}},
    {{2, 3, -1}},
    {{4, 5, -1}},
    {{6, 7, -1}},
    {{8, 9, -1}},
    {{10, 11, -1}},
    {{12, 13, -1}},
    {{14, 15, -1}},
    {{16, 17, -1}},
    {{18, 19, -1}},
    {{20, 21, -1}},
    {{22, 23, -1}},
    {{24, 25, -1}},
    {{26, 27, -1}},
    {{28, 29, -1}},
    {{30, 31, -1}},
    {{32, 33, -1}},
    {{34, 35, -1}},
    {{36, 37, -1}},
    {{38, 39, -1}},
    {{40, 41, -1}},
    {{42, 43, -1}},
    {{44, 45, -1}},
    {{46, 47, -1}},
    {{48, 49, -1}},
#if VK_GAME == 2
    {{50, 51, -1}},
    {{52, 53, -1}},
    {{54, 55, -1}},
    {{56, -1, -1}},
#endif // VK_GAME == 2
};

#if VK_GAME == 2
// The screen order differs from the table order, which is fixed by the stored settings. A button
// row pairs the two slots of one function, such as 0 and 31 for bits 4 and 8 of fire_primary; an
// axis row pairs the axis with its invert flag.
constexpr kc_row joystick_rows[] = {
    {{0, 31, -1}},
    {{1, 32, -1}},
    {{4, 35, -1}},
    {{26, 45, -1}},
    {{2, 33, -1}},
    {{3, 34, -1}},
    {{25, 44, -1}},
    {{27, 46, -1}},
    {{30, 49, -1}},
    {{52, 53, -1}},
    {{50, 51, -1}},
    {{5, 36, -1}},
    {{6, 37, -1}},
    {{7, 38, -1}},
    {{8, 39, -1}},
    {{9, 40, -1}},
    {{10, 41, -1}},
    {{11, 42, -1}},
    {{12, 43, -1}},
    {{28, 47, -1}},
    {{29, 48, -1}},
    {{54, 55, -1}},
    {{13, 14, -1}},
    {{15, 16, -1}},
    {{17, 18, -1}},
    {{19, 20, -1}},
    {{21, 22, -1}},
    {{23, 24, -1}},
};
#else
// Here the second column's slots start at 29, so fire_primary pairs 0 with 29, while automap's two
// slots lie next to each other at 27 and 28.
constexpr kc_row joystick_rows[] = {
    {{0, 29, -1}},
    {{1, 30, -1}},
    {{4, 33, -1}},
    {{26, 43, -1}},
    {{2, 31, -1}},
    {{3, 32, -1}},
    {{25, 42, -1}},
    {{27, 28, -1}},
    {{5, 34, -1}},
    {{6, 35, -1}},
    {{7, 36, -1}},
    {{8, 37, -1}},
    {{9, 38, -1}},
    {{10, 39, -1}},
    {{11, 40, -1}},
    {{12, 41, -1}},
    {{44, 45, -1}},
    {{46, 47, -1}},
    {{13, 14, -1}},
    {{15, 16, -1}},
    {{17, 18, -1}},
    {{19, 20, -1}},
    {{21, 22, -1}},
    {{23, 24, -1}},
};
#endif // VK_GAME == 2

// Button rows have a single column, since the mouse has one slot for a function. The axis rows put
// the invert flag in the second.
constexpr kc_row mouse_rows[] = {
    {{0, -1, -1}},
    {{1, -1, -1}},
    {{2, -1, -1}},
    {{3, -1, -1}},
    {{4, -1, -1}},
    {{5, -1, -1}},
    {{6, -1, -1}},
    {{7, -1, -1}},
    {{8, -1, -1}},
    {{9, -1, -1}},
    {{10, -1, -1}},
    {{11, -1, -1}},
    {{12, -1, -1}},
    {{25, -1, -1}},
    {{26, -1, -1}},
    {{27, -1, -1}},
    {{28, -1, -1}},
#if VK_GAME == 2
    {{29, -1, -1}},
#endif // VK_GAME == 2
    {{13, 14, -1}},
    {{15, 16, -1}},
    {{17, 18, -1}},
    {{19, 20, -1}},
    {{21, 22, -1}},
    {{23, 24, -1}},
};

// Each slot names the same control; which weapon is meant follows from the row, in
// select_weapon_by. The entries serve the screen, which needs the input kind to show a binding and
// to find duplicates.
constexpr kc_function sorvale_functions[] = {
#define ROW                                                                                \
	{kc_type::key, 0, &S::select_weapon}, {kc_type::joy_button, 0, &S::select_weapon}, \
	{                                                                                  \
		kc_type::mouse_button, 0, &S::select_weapon                                \
	}
    ROW,
    ROW,
    ROW,
    ROW,
    ROW,
    ROW,
    ROW,
    ROW,
    ROW,
    ROW,
#undef ROW
};
// The columns are key, joystick button and mouse button, in that order. select_weapon_by depends
// on it when it reads index row * 3 + column.
constexpr kc_row sorvale_rows[] = {
    {{0, 1, 2}},
    {{3, 4, 5}},
    {{6, 7, 8}},
    {{9, 10, 11}},
    {{12, 13, 14}},
    {{15, 16, 17}},
    {{18, 19, 20}},
    {{21, 22, 23}},
    {{24, 25, 26}},
    {{27, 28, 29}},
};

// The row labels of the binding screens, in the order of their rows.
constexpr const char *keyboard_labels[] = {
    "Pitch forward",
    "Pitch backward",
    "Turn left",
    "Turn right",
    "Slide on",
    "Slide left",
    "Slide right",
    "Slide up",
    "Slide down",
    "Bank on",
    "Bank left",
    "Bank right",
    "Fire primary",
    "Fire secondary",
    "Fire flare",
    "Accelerate",
    "Reverse",
    "Drop Bomb",
    "REAR VIEW",
    "Cruise Faster",
    "Cruise Slower",
    "Cruise Off",
    "Automap",
#if VK_GAME == 2
    "Afterburner",
    "Cycle Primary",
    "Cycle Second.",
    "Headlight",
    "Energy->Shield",
    "Toggle Bomb",
#else
    "Cycle Primary",
    "Cycle Second.",
#endif // VK_GAME == 2
};
// The drawing walks labels and rows with one index, so a missing label would shift all names below
// it.
static_assert(std::size(keyboard_labels) == std::size(keyboard_rows));

constexpr const char *joystick_labels[] = {
    "Fire primary",
    "Fire secondary",
    "Fire flare",
    "Drop bomb",
    "Accelerate",
    "Reverse",
    "Rear view",
#if VK_GAME == 2
    "Afterburner",
    "Headlight",
    "Energy->Shield",
#endif // VK_GAME == 2
    "Automap",
    "Slide on",
    "Slide left",
    "Slide right",
    "Slide up",
    "Slide down",
    "Bank on",
    "Bank left",
    "Bank right",
    "Cycle Primary",
    "Cycle Secondary",
#if VK_GAME == 2
    "Toggle Bomb",
#endif // VK_GAME == 2
    "Pitch U/D",
    "Turn L/R",
    "Slide L/R",
    "Slide U/D",
    "Bank L/R",
    "Throttle",
};
static_assert(std::size(joystick_labels) == std::size(joystick_rows));

constexpr const char *mouse_labels[] = {
    "Fire primary",
    "Fire secondary",
    "Accelerate",
    "reverse",
    "Fire flare",
    "Slide on",
    "Slide left",
    "Slide right",
    "Slide up",
    "Slide down",
    "Bank on",
    "Bank left",
    "Bank right",
    "REAR VIEW",
    "Drop Bomb",
#if VK_GAME == 2
    "Afterburner",
#endif // VK_GAME == 2
    "Cycle Primary",
    "Cycle Secondary",
    "Pitch U/D",
    "Turn L/R",
    "Slide L/R",
    "Slide U/D",
    "Bank L/R",
    "Throttle",
};
static_assert(std::size(mouse_labels) == std::size(mouse_rows));

constexpr const char *sorvale_labels[] = {
#if VK_GAME == 2
    "(SUPER)LASER CANNON",
    "VULCAN/GAUSS CANNON",
    "SPREADFIRE/HELIX CANNON",
    "PLASMA/PHOENIX CANNON",
    "FUSION/OMEGA CANNON",
    "CONCUSSION/FLASH MISSILE",
    "HOMING/GUIDED MISSILE",
    "PROXIMITY BOMB/SMART MINE",
    "SMART/MERCURY MISSILE",
    "MEGA/EARTHSHAKER MISSILE",
#else
    "LASER CANNON",
    "VULCAN CANNON",
    "SPREADFIRE CANNON",
    "PLASMA CANNON",
    "FUSION CANNON",
    "CONCUSSION MISSILE",
    "HOMING MISSILE",
    "PROXIMITY BOMB",
    "SMART MISSILE",
    "MEGA MISSILE",
#endif // VK_GAME == 2
};
static_assert(std::size(sorvale_labels) == std::size(sorvale_rows));

// The bindings of a new pilot, in table order.
constexpr uint8_t keyboard_defaults[] = {
    KEY_UP,
    KEY_PAD8,
    KEY_DOWN,
    KEY_PAD2,
    KEY_LEFT,
    KEY_PAD4,
    KEY_RIGHT,
    KEY_PAD6,
    KEY_LALT,
    U,
    U,
    KEY_PAD1,
    U,
    KEY_PAD3,
    U,
    KEY_PADMINUS,
    U,
    KEY_PADPLUS,
    U,
    U,
    KEY_Q,
    KEY_PAD7,
    KEY_E,
    KEY_PAD9,
    KEY_LCTRL,
    KEY_RCTRL,
    KEY_SPACEBAR,
    U,
    KEY_F,
    U,
    KEY_A,
    U,
    KEY_Z,
    U,
    KEY_B,
    U,
    KEY_R,
    U,
    U,
    U,
    U,
    U,
    U,
    U,
    KEY_TAB,
    U,
#if VK_GAME == 2
    KEY_S,
    U,
    KEY_COMMA,
    U,
    KEY_PERIOD,
    U,
    KEY_H,
    U,
    KEY_T,
    U,
    U,
#else
    KEY_COMMA,
    0,
    KEY_PERIOD,
    0,
#endif // VK_GAME == 2
};
static_assert(std::size(keyboard_defaults) == MAX_CONTROLS_KEYBOARD);

template <std::size_t N>
constexpr std::array<uint8_t, KEY_SETTINGS_ROW> default_row(const uint8_t (&bindings)[N], const std::initializer_list<uint8_t> tail)
{
	// Takes the bindings, then the tail, then fills up with the unbound value. Bindings and tail
	// together must not be longer than KEY_SETTINGS_ROW.
	std::array<uint8_t, KEY_SETTINGS_ROW> row{};
	std::size_t i = 0;
	for (; i < N; ++i)
		row[i] = bindings[i];
	for (const uint8_t v : tail)
		row[i++] = v;
	for (; i < KEY_SETTINGS_ROW; ++i)
		row[i] = U;
	return row;
}

// The joystick and mouse defaults: the first two buttons fire, axis 1
// pitches and axis 0 turns; every other slot is unbound, every invert flag 0.
template <std::size_t N>
constexpr std::array<uint8_t, N> pointer_defaults(const kc_function (&functions)[N])
{
	std::array<uint8_t, N> row{};
	// An invert slot holds a flag and not an input number, so its default is 0 rather than the
	// unbound value.
	for (std::size_t i = 0; i < N; ++i)
		row[i] = functions[i].type == kc_type::invert ? 0 : U;
	// These replace values set by the loop and so must follow it. Slots 13 and 15 are the pitch
	// and turn axes, as in axis_slot.
	row[0] = 0;
	row[1] = 1;
	row[13] = 1;
	row[15] = 0;
	return row;
}

constexpr auto joystick_defaults = pointer_defaults(joystick_functions);
constexpr auto mouse_defaults = pointer_defaults(mouse_functions);

template <std::size_t N>
constexpr std::array<uint8_t, KEY_SETTINGS_ROW> default_row(const std::array<uint8_t, N> &bindings, const std::initializer_list<uint8_t> tail)
{
	// Copied to a plain array because the other overload, which does the work, takes one.
	uint8_t plain[N]{};
	for (std::size_t i = 0; i < N; ++i)
		plain[i] = bindings[i];
	return default_row(plain, tail);
}

} // namespace

const std::array<kc_item, MAX_CONTROLS_KEYBOARD> kc_keyboard = kc_layout(keyboard_functions, keyboard_rows);
const std::array<kc_item, MAX_CONTROLS_JOYSTICK> kc_joystick = kc_layout(joystick_functions, joystick_rows);
const std::array<kc_item, MAX_CONTROLS_MOUSE> kc_mouse = kc_layout(mouse_functions, mouse_rows);
// At width 24 the three columns start at 120, 146 and 172.
const std::array<kc_item, MAX_SORVALE_BINDINGS> kc_sorvale = kc_layout(sorvale_functions, sorvale_rows, 24);

#if VK_GAME == 2
// The rows are keyboard, joystick and mouse, the order of KeySettings. The tail values lie behind
// the last slot of each table, where neither copy_in nor a binding screen reads them.
const std::array<std::array<uint8_t, KEY_SETTINGS_ROW>, 3> DefaultKeySettings = {
    default_row(keyboard_defaults, {U, 0, 0}),
    default_row(joystick_defaults, {0, 0, 0, 0}),
    default_row(mouse_defaults, {U, U, U, U, U, U, U, U, U, U, U, U, U, U, U, U, U, U, U, U, U, U, U, U, U, 0, 0, 0, 0, 0}),
};
#else
const std::array<std::array<uint8_t, KEY_SETTINGS_ROW>, 3> DefaultKeySettings = {
    default_row(keyboard_defaults, {}),
    default_row(joystick_defaults, {0, 0}),
    default_row(mouse_defaults, {}),
};
#endif // VK_GAME == 2

// Three bytes for each weapon row: key, joystick button, mouse button. The tenth weapon is on
// KEY_0.
const std::array<uint8_t, MAX_SORVALE_BINDINGS> DefaultKeySettingsSorvale = {
    KEY_1,
    U,
    U,
    KEY_2,
    U,
    U,
    KEY_3,
    U,
    U,
    KEY_4,
    U,
    U,
    KEY_5,
    U,
    U,
    KEY_6,
    U,
    U,
    KEY_7,
    U,
    U,
    KEY_8,
    U,
    U,
    KEY_9,
    U,
    U,
    KEY_0,
    U,
    U,
};

namespace
{

// Copies a stored row into the working table. It can also change the stored row, which must hold
// at least N bytes.
template <std::size_t N>
void copy_in(std::array<kc_mitem, N> &mitems, const std::array<kc_item, N> &items, uint8_t *stored)
{
	for (std::size_t i = 0; i < N; ++i)
	{
		// An invert byte other than 1 counts as not inverted, and is corrected in the pilot's
		// settings as well, so that both agree.
		if (items[i].type == kc_type::invert && stored[i] != 1)
			stored[i] = 0;
		mitems[i].value = stored[i];
	}
}

// The slot's control, set or cleared (a held slot) or counted (a pressed
// one) by an input going down or up.
void input_button_matched(const kc_item &item, const bool down)
{
	// A slot without a control is valid only without a bit. A bit with nowhere to go means a wrong
	// table entry, and this throws.
	if (!item.ci_state_ptr)
	{
		if (item.state_bit)
			throw std::logic_error("NULL state pointer with non-zero state bit");
		return;
	}
	uint8_t &control = Controls.state.*item.ci_state_ptr;
	// Only the slot's own bit changes, so one input going up cannot release a control that another
	// still holds. A repeated down event sets the same bit again without effect, whereas a counted
	// slot adds one each time.
	if (item.state_bit)
	{
		if (down)
			control |= item.state_bit;
		else
			control &= static_cast<uint8_t>(~item.state_bit);
	}
	else if (down)
		++control;
}

template <std::size_t N>
void match_buttons(const std::array<kc_item, N> &items, const std::array<kc_mitem, N> &mitems, const kc_type type, const unsigned input, const bool down)
{
	// The search goes on after a match, since one input may be bound to several functions. The
	// type must match too, because a button and an axis can have the same number.
	for (std::size_t i = 0; i < N; ++i)
		if (items[i].type == type && mitems[i].value == input)
			input_button_matched(items[i], down);
}

// The first weapon row whose column holds the input selects that weapon.
void select_weapon_by(const std::size_t column, const unsigned input)
{
	// The weapon number is the row plus one, so rows 0 to 9 select 1 to 10. The search stops at
	// the first match, since only one weapon can be selected.
	for (std::size_t row = 0; row < 10; ++row)
		if (kcm_sorvale[row * 3 + column].value == input)
		{
			Controls.state.select_weapon = static_cast<uint8_t>(row + 1);
			return;
		}
}

// The axis functions, as the sensitivity arrays number them.
enum axis_function : uint8_t
{
	// These numbers index the pilot's joystick, mouse and overrun arrays, and the literal indices
	// in kconfig_read_controls follow them.
	AXIS_TURN = 0,
	AXIS_PITCH = 1,
	AXIS_SLIDE_LR = 2,
	AXIS_SLIDE_UD = 3,
	AXIS_BANK = 4,
	AXIS_THROTTLE = 5,
};
// The slot of each function's axis and its invert flag in the joystick and
// mouse tables.
constexpr std::size_t axis_slot(const axis_function f)
{
	// Turn is function 0 and pitch function 1, but the tables list pitch first, hence 15 before
	// 13. The invert flag is the slot plus one.
	constexpr std::size_t slots[] = {15, 13, 17, 19, 21, 23};
	return slots[f];
}

// The invert flag follows each axis slot.
bool inverted(const kc_mitem &flag)
{
	return flag.value != 0;
}

// Adds a key's share to a movement time, growing the longer the key is held. The ramp value lives
// in Controls.down_time between calls. With sensitivity 16 the factor (16 + 1) / 17 is 1, so a
// call adds 6.66 * FrameTime, and the full rate of 65536 comes after calls whose FrameTime adds up
// to about 0.15 * 65536.
void adjust_ramped_keyboard_field(const bool up, fix &time, const kc_ramp ramp, const bool held, const int sensitivity, const fix speed, const int divisor = 1)
{
	float &down = Controls.down_time[static_cast<std::size_t>(ramp)];
	if (!held)
	{
		// A released key starts again from nothing at the next press.
		down = 0;
		return;
	}
	// Growth stops once 65536 is reached. The last step may go somewhat past it, and the clamps at
	// the end of kconfig_read_controls limit the result.
	if (down < 65536.0f)
		down += static_cast<float>(FrameTime) * 6.66f * ((static_cast<float>(sensitivity) + 1) / 17);
	// The ramp is a fraction of 65536: at 32768, a divisor of 1 gives half of speed, and a divisor
	// of 2 a quarter.
	const fix amount = static_cast<fix>((speed / divisor) * down / 65536);
	time += up ? amount : -amount;
}

// Add a bound axis: sensitivity × value / 8, its sign by the invert flag.
void adjust_axis_field(fix &time, const std::span<const int> axes, const uint8_t axis, const bool invert_flag, const int sensitivity)
{
	if (axis == KC_UNBOUND)
		return;
	// Bindings come from the pilot's settings, so a number outside the array is possible. It
	// raises an exception rather than reading past the end.
	if (axis >= axes.size())
		throw std::out_of_range("axis number out of range");
	// Sensitivity 8 passes the value unchanged and 16 doubles it. A positive axis value lowers the
	// time unless the flag is set, which is why many callers pass the negated invert flag.
	const fix amount = sensitivity * axes[axis] / 8;
	time += invert_flag ? amount : -amount;
}

// Limits a movement to its bound and carries the rest over to the next call. With bound 100 and
// ebound 50, an input of 130 gives 100 and leaves 30; a following 20 then gives 50 and leaves
// nothing. An input of 200 leaves only 50, and the other 50 is lost. An ebound of 0 carries
// nothing.
void clamp_kconfig_control_with_overrun(fix &value, const fix bound, fix &excess, const fix ebound)
{
	// Summed in 64 bits, so that the value and the carried rest cannot overflow before they are
	// limited.
	const fix64 all = fix64{value} + excess;
	value = static_cast<fix>(std::clamp<fix64>(all, -fix64{bound}, bound));
	excess = static_cast<fix>(std::clamp<fix64>(all - value, -fix64{ebound}, ebound));
}

// The mouse counts as stopped after this run-time clock value.
fix64 mouse_delta_time;

} // namespace

void kc_set_controls()
{
	// Has to run again whenever the pilot's settings change, as the reader looks only at the
	// working tables.
	auto &ks = PlayerCfg.KeySettings;
	copy_in(kcm_keyboard, kc_keyboard, ks[0].data());
	copy_in(kcm_joystick, kc_joystick, ks[1].data());
	copy_in(kcm_mouse, kc_mouse, ks[2].data());
	copy_in(kcm_sorvale, kc_sorvale, PlayerCfg.KeySettingsSorvale.data());
}

void reset_cruise()
{
	Cruise_speed = 0;
}

void kconfig_clear_controls()
{
	// Also drops held bits, ramps and carried overruns: a key that is still down counts again only
	// after another down event. The bindings and Cruise_speed are not touched.
	Controls = {};
}

// Works in three steps on each event: it first stores what the event changed, then adds up the
// movement times from all stored states and axes, and last limits them. An event that carries no
// input still runs the second and third steps, which keeps held keys and a deflected stick moving
// the ship. With automap_flag set, no weapon is selected.
void kconfig_read_controls(const d_event &event, const int automap_flag)
{
	auto &c = Controls;
	auto &s = c.state;
	const auto &cfg = PlayerCfg;
	// Bit 1 of ControlType turns the joystick on and bit 2 the mouse. The keyboard has no such
	// switch.
	const bool joystick_on = cfg.ControlType & 1;
	const bool mouse_on = cfg.ControlType & 2;
	// The times start from zero, but the excess fields do not: they carry the part that the last
	// call cut off.
	c.pitch_time = c.vertical_thrust_time = c.heading_time = c.sideways_thrust_time = c.bank_time = c.forward_thrust_time = 0;

	switch (event.type)
	{
	case EVENT_KEY_COMMAND:
	case EVENT_KEY_RELEASE:
	{
		const int k = event_key_get_raw(event);
		// A binding is one byte with a value set aside for unbound, so codes above 254 are not
		// matched.
		if (k < 0 || k > 254)
			break;
		const bool down = event.type == EVENT_KEY_COMMAND;
		match_buttons(kc_keyboard, kcm_keyboard, kc_type::key, static_cast<unsigned>(k), down);
		// Only a press selects a weapon, and select_weapon is set here rather than through
		// match_buttons.
		if (down && !automap_flag)
			select_weapon_by(0, static_cast<unsigned>(k));
		break;
	}
	case EVENT_JOYSTICK_BUTTON_DOWN:
	case EVENT_JOYSTICK_BUTTON_UP:
	{
		const int b = static_cast<const d_event_joystickbutton &>(event).button;
		if (!joystick_on || b < 0 || b > 254)
			break;
		const bool down = event.type == EVENT_JOYSTICK_BUTTON_DOWN;
		match_buttons(kc_joystick, kcm_joystick, kc_type::joy_button, static_cast<unsigned>(b), down);
		if (down && !automap_flag)
			select_weapon_by(1, static_cast<unsigned>(b));
		break;
	}
	case EVENT_MOUSE_BUTTON_DOWN:
	case EVENT_MOUSE_BUTTON_UP:
	{
		const unsigned b = static_cast<const d_event_mousebutton &>(event).button;
		if (!mouse_on || b > 254)
			break;
		const bool down = event.type == EVENT_MOUSE_BUTTON_DOWN;
		match_buttons(kc_mouse, kcm_mouse, kc_type::mouse_button, b, down);
		if (down && !automap_flag)
			select_weapon_by(2, b);
		break;
	}
	case EVENT_JOYSTICK_MOVED:
	{
		if (!joystick_on)
			break;
		const auto &moved = static_cast<const d_event_joystick_moved &>(event);
		// The axis number indexes raw_joy_axis below, so one outside the array is dropped.
		if (moved.axis >= JOY_MAX_AXES)
			break;
		int dead = 0;
		// The first function in this order that is bound to the moved axis sets the dead zone, so
		// pitch wins where pitch and turn share one. A setting of 4 gives 8 * 4 = 32 out of 128.
		for (const axis_function f : {AXIS_PITCH, AXIS_TURN, AXIS_SLIDE_LR, AXIS_SLIDE_UD, AXIS_BANK})
			if (kcm_joystick[axis_slot(f)].value == moved.axis)
			{
				dead = 8 * cfg.JoystickDead[f];
				break;
			}
		// The throttle is asked only when no dead zone was found so far, and its setting counts 3
		// a step instead of 8.
		if (!dead && kcm_joystick[axis_slot(AXIS_THROTTLE)].value == moved.axis)
			dead = 3 * cfg.JoystickDead[AXIS_THROTTLE];
		// The deflection is stored without any time in it. It is scaled by FrameTime further down
		// at every call, since a stick held still sends no new events.
		c.raw_joy_axis[moved.axis] = joy_axis_through_dead_zone(moved.value, dead);
		break;
	}
	case EVENT_MOUSE_MOVED:
	{
		if (!mouse_on)
			break;
		const auto &moved = static_cast<const d_event_mouse_moved &>(event);
		const int delta[3] = {moved.dx, moved.dy, moved.dz};
		// In this mode the mouse acts like a stick: movements add up to a position within -512 to
		// 512 that stays when the mouse stops. Otherwise each movement counts by itself and soon
		// runs out.
		if (cfg.MouseFlightSim)
		{
			for (std::size_t a = 0; a < 3; ++a)
			{
				c.raw_mouse_axis[a] = std::clamp(c.raw_mouse_axis[a] + delta[a], -512, 512);
				const int dead = a < 2 ? 8 * cfg.MouseFSDead : 16;
				const int raw = c.raw_mouse_axis[a];
				// The range outside the dead zone is stretched back to 512, so movement begins
				// gently at its edge. With dead 32, a position of 272 gives (272 - 32) * 512 / 480
				// = 256, which becomes half of FrameTime below.
				const int scaled = raw > dead ? (raw - dead) * 512 / (512 - dead) : raw < -dead ? (raw + dead) * 512 / (512 - dead)
				                                                                                : 0;
				c.mouse_axis[a] = static_cast<int>(fix64{FrameTime} * scaled / 512);
			}
		}
		else
		{
			c.raw_mouse_axis = {delta[0], delta[1], delta[2]};
			c.mouse_axis[0] = static_cast<int>(fix64{FrameTime} * delta[0] / 8);
			c.mouse_axis[1] = static_cast<int>(fix64{FrameTime} * delta[1] / 8);
			// The third axis is not divided by 8, so one unit of it counts eight times as much as
			// on the others.
			c.mouse_axis[2] = static_cast<int>(fix64{FrameTime} * delta[2]);
			// The movement stays in force for F1_0 / 30 of clock time, so that calls made for
			// other events in between still see it. After that the default case clears it.
			mouse_delta_time = timer_query() + F1_0 / 30;
		}
		break;
	}
	default:
		// Without new movement the last values would keep turning the ship. In flight mode they
		// are meant to last, so they are left alone.
		if (!cfg.MouseFlightSim && timer_query() > mouse_delta_time)
		{
			c.mouse_axis = {};
			mouse_delta_time = timer_query() + F1_0 / 30;
		}
		break;
	}

	// The bound joystick axes' share of this frame.
	for (const axis_function f : {AXIS_TURN, AXIS_PITCH, AXIS_SLIDE_LR, AXIS_SLIDE_UD, AXIS_BANK, AXIS_THROTTLE})
	{
		// A binding byte other than the unbound one names an axis of the
		// array (checked where Controls is defined).
		const uint8_t axis = kcm_joystick[axis_slot(f)].value;
		// Without a binding there is no axis to scale, and the unbound value must not be used as
		// an index.
		if (axis == KC_UNBOUND)
			continue;
		const int raw = c.raw_joy_axis[axis];
		// A deflection beyond the linear zone gives raw / 128 of FrameTime. Inside it
		// JoystickSpeed scales the result, and as 2048 is 128 * 16, a speed of 16 changes nothing:
		// raw 64 gives half of FrameTime with speed 16 and a quarter with speed 8. When two
		// functions share an axis, the later one in the list sets its value for both.
		c.joy_axis[axis] = std::abs(raw) > 8 * cfg.JoystickLinear[f] ? static_cast<int>(fix64{raw} * FrameTime / 128) : static_cast<int>(fix64{raw} * cfg.JoystickSpeed[f] * FrameTime / 2048);
	}

	// The cheat doubles the rate of keys, buttons and cruise changes, but not of the axes. The
	// limits at the end still use the plain FrameTime.
	const fix speed = cheats.turbo ? FrameTime * 2 : FrameTime;
	const auto &ks = cfg.KeyboardSens;
	auto joystick_axis = [&](fix &time, axis_function bound, bool invert_flag, int sensitivity)
	{
		adjust_axis_field(time, c.joy_axis, kcm_joystick[axis_slot(bound)].value, invert_flag, sensitivity);
	};
	auto mouse_axis_add = [&](fix &time, axis_function bound, bool invert_flag, int sensitivity)
	{
		adjust_axis_field(time, c.mouse_axis, kcm_mouse[axis_slot(bound)].value, invert_flag, sensitivity);
	};
	// Buttons act at the full rate at once, without a ramp. Two opposite ones held together cancel
	// out.
	auto button_pair = [&](fix &time, uint8_t plus, uint8_t minus)
	{
		if (plus && !minus)
			time += speed;
		else if (minus && !plus)
			time -= speed;
	};
	using R = kc_ramp;

	// Pitch, or with slide on, vertical thrust from the pitch inputs.
	if (!s.slide_on)
	{
		// The divisor of 2 fits pitch's limit, which is half of FrameTime where the other
		// movements have the whole.
		adjust_ramped_keyboard_field(true, c.pitch_time, R::pitch_forward, s.key_pitch_forward, ks[1], speed, 2);
		adjust_ramped_keyboard_field(false, c.pitch_time, R::pitch_backward, s.key_pitch_backward, ks[1], speed, 2);
		joystick_axis(c.pitch_time, AXIS_PITCH, inverted(kcm_joystick[axis_slot(AXIS_PITCH) + 1]), cfg.JoystickSens[1]);
		mouse_axis_add(c.pitch_time, AXIS_PITCH, inverted(kcm_mouse[axis_slot(AXIS_PITCH) + 1]), cfg.MouseSens[1]);
	}
	else
	{
		c.pitch_time = 0;
		// The pitch keys keep their own ramp here, so pressing the slide key while one is held
		// continues at the speed already reached.
		adjust_ramped_keyboard_field(true, c.vertical_thrust_time, R::pitch_forward, s.key_pitch_forward, ks[3], speed);
		adjust_ramped_keyboard_field(false, c.vertical_thrust_time, R::pitch_backward, s.key_pitch_backward, ks[3], speed);
		// The pitch axis moves the ship here, but with the sensitivity and invert flag of the
		// vertical slide, as if that axis had been used.
		joystick_axis(c.vertical_thrust_time, AXIS_PITCH, !inverted(kcm_joystick[axis_slot(AXIS_SLIDE_UD) + 1]), cfg.JoystickSens[3]);
		mouse_axis_add(c.vertical_thrust_time, AXIS_PITCH, inverted(kcm_mouse[axis_slot(AXIS_SLIDE_UD) + 1]), cfg.MouseSens[3]);
	}
	// The keys, buttons and axis meant for sliding work whether or not slide_on is held, and add
	// to what the pitch inputs gave.
	adjust_ramped_keyboard_field(true, c.vertical_thrust_time, R::slide_up, s.key_slide_up, ks[3], speed);
	adjust_ramped_keyboard_field(false, c.vertical_thrust_time, R::slide_down, s.key_slide_down, ks[3], speed);
	button_pair(c.vertical_thrust_time, s.btn_slide_up, s.btn_slide_down);
	joystick_axis(c.vertical_thrust_time, AXIS_SLIDE_UD, !inverted(kcm_joystick[axis_slot(AXIS_SLIDE_UD) + 1]), cfg.JoystickSens[3]);
	mouse_axis_add(c.vertical_thrust_time, AXIS_SLIDE_UD, !inverted(kcm_mouse[axis_slot(AXIS_SLIDE_UD) + 1]), cfg.MouseSens[3]);

	// Heading, or the turn inputs sliding sideways or banking.
	if (!s.slide_on && !s.bank_on)
	{
		// Right is positive for heading and for sideways thrust.
		adjust_ramped_keyboard_field(true, c.heading_time, R::heading_right, s.key_heading_right, ks[0], speed);
		adjust_ramped_keyboard_field(false, c.heading_time, R::heading_left, s.key_heading_left, ks[0], speed);
		joystick_axis(c.heading_time, AXIS_TURN, !inverted(kcm_joystick[axis_slot(AXIS_TURN) + 1]), cfg.JoystickSens[0]);
		mouse_axis_add(c.heading_time, AXIS_TURN, !inverted(kcm_mouse[axis_slot(AXIS_TURN) + 1]), cfg.MouseSens[0]);
	}
	else
		c.heading_time = 0;
	if (s.slide_on)
	{
		// Slide takes the turn inputs before bank does, so with both held they slide the ship and
		// do not bank it.
		adjust_ramped_keyboard_field(true, c.sideways_thrust_time, R::heading_right, s.key_heading_right, ks[2], speed);
		adjust_ramped_keyboard_field(false, c.sideways_thrust_time, R::heading_left, s.key_heading_left, ks[2], speed);
		joystick_axis(c.sideways_thrust_time, AXIS_TURN, !inverted(kcm_joystick[axis_slot(AXIS_SLIDE_LR) + 1]), cfg.JoystickSens[2]);
		mouse_axis_add(c.sideways_thrust_time, AXIS_TURN, !inverted(kcm_mouse[axis_slot(AXIS_SLIDE_LR) + 1]), cfg.MouseSens[2]);
	}
	adjust_ramped_keyboard_field(true, c.sideways_thrust_time, R::slide_right, s.key_slide_right, ks[2], speed);
	adjust_ramped_keyboard_field(false, c.sideways_thrust_time, R::slide_left, s.key_slide_left, ks[2], speed);
	button_pair(c.sideways_thrust_time, s.btn_slide_right, s.btn_slide_left);
	joystick_axis(c.sideways_thrust_time, AXIS_SLIDE_LR, !inverted(kcm_joystick[axis_slot(AXIS_SLIDE_LR) + 1]), cfg.JoystickSens[2]);
	mouse_axis_add(c.sideways_thrust_time, AXIS_SLIDE_LR, !inverted(kcm_mouse[axis_slot(AXIS_SLIDE_LR) + 1]), cfg.MouseSens[2]);

	// The conditions for heading, sliding and banking exclude each other. Exactly one of the three
	// blocks runs, so the ramps of the turn keys advance once in a call.
	if (s.bank_on && !s.slide_on)
	{
		// For banking, left is positive, the reverse of heading.
		adjust_ramped_keyboard_field(true, c.bank_time, R::heading_left, s.key_heading_left, ks[4], speed);
		adjust_ramped_keyboard_field(false, c.bank_time, R::heading_right, s.key_heading_right, ks[4], speed);
		joystick_axis(c.bank_time, AXIS_TURN, inverted(kcm_joystick[axis_slot(AXIS_BANK) + 1]), cfg.JoystickSens[4]);
		mouse_axis_add(c.bank_time, AXIS_TURN, !inverted(kcm_mouse[axis_slot(AXIS_BANK) + 1]), cfg.MouseSens[4]);
	}
	adjust_ramped_keyboard_field(true, c.bank_time, R::bank_left, s.key_bank_left, ks[4], speed);
	adjust_ramped_keyboard_field(false, c.bank_time, R::bank_right, s.key_bank_right, ks[4], speed);
	button_pair(c.bank_time, s.btn_bank_left, s.btn_bank_right);
	joystick_axis(c.bank_time, AXIS_BANK, inverted(kcm_joystick[axis_slot(AXIS_BANK) + 1]), cfg.JoystickSens[4]);
	mouse_axis_add(c.bank_time, AXIS_BANK, !inverted(kcm_mouse[axis_slot(AXIS_BANK) + 1]), cfg.MouseSens[4]);

	button_pair(c.forward_thrust_time, s.accelerate, s.reverse);
	joystick_axis(c.forward_thrust_time, AXIS_THROTTLE, inverted(kcm_joystick[axis_slot(AXIS_THROTTLE) + 1]), cfg.JoystickSens[5]);
	mouse_axis_add(c.forward_thrust_time, AXIS_THROTTLE, inverted(kcm_mouse[axis_slot(AXIS_THROTTLE) + 1]), cfg.MouseSens[5]);

	// Cruise.
	if (s.cruise_off)
	{
		// The press count is used up here. Left in place, it would hold the cruise speed at zero
		// from then on.
		Cruise_speed = 0;
		s.cruise_off = 0;
	}
	else
	{
		// At 80 * speed for each call, calls whose speed adds up to 1.25 * F1_0 take it from 0 to
		// its full 100 * F1_0.
		if (s.cruise_plus && !s.cruise_minus)
			Cruise_speed += 80 * speed;
		else if (s.cruise_minus && !s.cruise_plus)
			Cruise_speed -= 80 * speed;
		Cruise_speed = std::clamp(Cruise_speed, 0, 100 * F1_0);
	}
	// Cruise fills in when the sum is zero, which is also so when accelerate and reverse cancel
	// out. A Cruise_speed of 50 * F1_0 gives half of FrameTime.
	if (!c.forward_thrust_time)
		c.forward_thrust_time = fixmul(Cruise_speed, FrameTime) / 100;

	// These come last, after every source including cruise has been added, so no combination of
	// inputs exceeds the limit. The overrun setting says how many times FrameTime of movement may
	// carry over; at 0 the surplus is dropped.
	clamp_kconfig_control_with_overrun(c.pitch_time, FrameTime / 2, c.excess_pitch_time, FrameTime * cfg.MouseOverrun[1]);
	clamp_kconfig_control_with_overrun(c.heading_time, FrameTime, c.excess_heading_time, FrameTime * cfg.MouseOverrun[0]);
	clamp_kconfig_control_with_overrun(c.vertical_thrust_time, FrameTime, c.excess_vertical_thrust_time, FrameTime * cfg.MouseOverrun[3]);
	clamp_kconfig_control_with_overrun(c.sideways_thrust_time, FrameTime, c.excess_sideways_thrust_time, FrameTime * cfg.MouseOverrun[2]);
	clamp_kconfig_control_with_overrun(c.bank_time, FrameTime, c.excess_bank_time, FrameTime * cfg.MouseOverrun[4]);
	clamp_kconfig_control_with_overrun(c.forward_thrust_time, FrameTime, c.excess_forward_thrust_time, FrameTime * cfg.MouseOverrun[5]);
}

// Moves the start of an axis to the edge of its dead zone and stretches the rest, so that full
// deflection still gives 128.
int joy_axis_through_dead_zone(const int value, const int dead)
{
	// A dead zone that leaves no range (the pilot file's values are clamped
	// well below that) lets nothing through.
	if (dead >= 128)
		return 0;
	// With dead 32, a value of 80 gives (80 - 32) * 128 / 96 = 64, and 128 gives 128.
	if (value > dead)
		return (value - dead) * 128 / (128 - dead);
	// Division rounds toward zero, so the negative side mirrors the positive one.
	if (value < -dead)
		return (value + dead) * 128 / (128 - dead);
	return 0;
}

namespace
{

// The last value seen of every joystick axis, so that a binding screen
// can tell which axis moved.
std::array<int, JOY_MAX_AXES> joystick_axis_seen;

// The index must be a slot of the menu's own table, as the rows differ in length.
uint8_t default_binding(const kc_menu &menu, std::size_t i)
{
	switch (menu.kind)
	{
	case kconfig_type::keyboard:
		return DefaultKeySettings[0][i];
	case kconfig_type::joystick:
		return DefaultKeySettings[1][i];
	case kconfig_type::mouse:
		return DefaultKeySettings[2][i];
	case kconfig_type::sorvale:
	default:
		return DefaultKeySettingsSorvale[i];
	}
}

// Keys a binding never takes: the system keys.
bool reserved_key(const int k)
{
	// Expects the key without its modifier bits, which kconfig_key removes first.
	if (k == KEY_ESC || k == KEY_MINUS || k == KEY_EQUAL || k == KEY_PRINT_SCREEN || (k >= KEY_F1 && k <= KEY_F10) || k == KEY_F11 || k == KEY_F12)
		return true;
	// The lock keys are refused only with this option; without it they can be bound like others.
	return CGameArg.CtlNoStickyKeys && (k == KEY_CAPSLOCK || k == KEY_SCROLLOCK || k == KEY_NUMLOCK);
}

// Follow a link past hidden items (at most once round the table).
unsigned follow(const kc_menu &menu, unsigned i, int16_t kc_item::*link)
{
	// Counting the steps ends the search even when the links run in a circle of hidden items.
	for (unsigned n = 0; n < menu.nitems; ++n)
	{
		i = static_cast<unsigned>(menu.items[i].*link);
		// A negative link turns into a large number by the cast and is caught here too, leading
		// back to item 0.
		if (i >= menu.nitems)
			return 0;
		if (menu.items[i].w2)
			break;
	}
	return i;
}

// The text of a binding.
std::string binding_text(const kc_item &item, const kc_mitem &m)
{
	// Invert slots are answered first, because their value is a flag. For the other kinds the
	// unbound value gives an empty text, and the drawing then leaves the box blank.
	char buf[16] = "";
	const unsigned v = m.value;
	switch (item.type)
	{
	case kc_type::invert:
		return v ? "Y" : "N";
	default:
		if (v == KC_UNBOUND)
			return {};
		break;
	}
	switch (item.type)
	{
	case kc_type::key:
		return key_properties[v].key_text;
	case kc_type::mouse_button:
	{
		static constexpr const char *names[] = {"LEFT", "RIGHT", "MID"};
		if (v < 3)
			return names[v];
		// Numbers are shown from 1, so mouse button 3 reads "M4".
		std::snprintf(buf, sizeof(buf), "M%u", v + 1);
		return buf;
	}
	case kc_type::mouse_axis:
	{
		static constexpr const char *names[] = {"L/R", "F/B", "WHEEL"};
		return v < 3 ? names[v] : "";
	}
	case kc_type::joy_button:
		// A name from the button table is preferred. Where it is missing or empty the number is
		// shown, as "BTN 1" for button 0.
		if (v < joybutton_text.size() && joybutton_text[v][0])
			return joybutton_text[v].data();
		std::snprintf(buf, sizeof(buf), "BTN%2u", v + 1);
		return buf;
	case kc_type::joy_axis:
		if (v < joyaxis_text.size() && joyaxis_text[v][0])
			return joyaxis_text[v].data();
		std::snprintf(buf, sizeof(buf), "AXIS%2u", v + 1);
		return buf;
	case kc_type::invert:
		break;
	}
	return {};
}

const char *text_or(int n, const char *fallback)
{
	// Like game_text, but a missing entry gives the caller's own words in place of an empty text.
	return n >= 0 && static_cast<std::size_t>(n) < Text_string.size() && Text_string[n] ? Text_string[n] : fallback;
}

void kconfig_draw(kc_menu &menu)
{
	if (!nm_can_draw())
		return;
	const nm_units un = nm_get_units();
	const float u = un.u, v = un.v;
	// From here on positions are given on the 320 x 200 grid, and gx and gy turn them into pixels
	// of the window, dropping fractions.
	auto gx = [&](int x)
	{ return static_cast<int>(static_cast<float>(x) * u); };
	auto gy = [&](int y)
	{ return static_cast<int>(static_cast<float>(y) * v); };
	grs_canvas &canvas = window_get_canvas(*menu.wind);
	// The background in screen coordinates, round the 290 x 170 middle of
	// the grid.
	const int left = canvas.cv_bitmap.bm_x, top = canvas.cv_bitmap.bm_y;
	nm_draw_background(left + gx(15), top + gy(15), left + gx(305), top + gy(185));
	// What follows is placed relative to the window, whereas the background above needed the
	// window's offset added.
	gr_set_current_canvas(canvas);
	gr_set_curfont(nm_font(NM_FONT_NORMAL));
	gr_set_fontcolor(gr_find_closest_color(63, 63, 63), -1);
	gr_string(GR_CENTER_X, gy(8), menu.title);
	gr_set_curfont(nm_font(NM_FONT_SMALL));
	gr_set_fontcolor(gr_find_closest_color(28, 28, 28), -1);
	// The help line lies between the title and the columns' headings
	// (GRID_TOP - 7), clear of both.
	gr_string(GR_CENTER_X, gy(15), "Enter changes, ctrl-d deletes, ctrl-r resets defaults, ESC exits");
	gr_set_fontcolor(gr_find_closest_color(28, 28, 28), -1);
	// Each table has item 0 at the start of its first row, so the column headings can be lined up
	// with its box.
	const kc_item &first = menu.items[0];
	switch (menu.kind)
	{
	case kconfig_type::keyboard:
		gr_string(gx(first.xinput + first.w2 + 1), gy(GRID_TOP - 7), "OR");
		break;
	case kconfig_type::joystick:
	case kconfig_type::mouse:
		gr_string(gx(first.xinput), gy(GRID_TOP - 7), text_or(menu.kind == kconfig_type::joystick ? TXT_JOYSTICK_BUTTONS : TXT_MOUSE_BUTTONS, "BUTTONS"));
		gr_string(gx(first.xinput + first.w2 + 2), gy(GRID_TOP - 7), text_or(menu.kind == kconfig_type::joystick ? TXT_JOYSTICK_AXES : TXT_MOUSE_AXES, "AXES"));
		break;
	case kconfig_type::sorvale:
		gr_string(gx(first.xinput), gy(GRID_TOP - 7), "KEYBOARD");
		gr_string(gx(first.xinput + first.w2 + 2), gy(GRID_TOP - 7), "JOYSTICK");
		gr_string(gx(first.xinput + 2 * (first.w2 + 2)), gy(GRID_TOP - 7), "MOUSE");
		break;
	}
	for (std::size_t r = 0; r < menu.nlabels; ++r)
	{
		// The label once per row, beside its first item.
		const int i = menu.rows[r];
		const kc_item &it = menu.items[i];
		bool current = false;
		// The items of a row share the position of their label, so the row is current when the
		// selected item has the same x and y. Comparing y alone would also light up the row beside
		// it in the other block.
		for (unsigned j = 0; j < menu.nitems; ++j)
			if (menu.items[j].y == it.y && menu.items[j].x == it.x && j == menu.citem)
				current = true;
		gr_set_fontcolor(current ? gr_find_closest_color(40, 40, 58) : gr_find_closest_color(30, 30, 48), -1);
		gr_string(gx(it.x), gy(it.y), menu.labels[r]);
	}
	for (unsigned i = 0; i < menu.nitems; ++i)
	{
		const kc_item &it = menu.items[i];
		if (!it.w2)
			continue;
		const bool current = i == menu.citem;
		// The box ends 2 pixels above the next row's start and begins 1 above its own, which keeps
		// the rows apart.
		gr_urect(gx(it.xinput), gy(it.y) - 1, gx(it.xinput + it.w2), gy(it.y + ROW_HEIGHT) - 2, current ? gr_find_closest_color(42, 0, 48) : gr_find_closest_color(32, 0, 38));
		const std::string text = current && menu.changing ? "?" : binding_text(it, menu.mitems[i]);
		if (!text.empty())
		{
			const nm_size size = nm_string_size(nm_font(NM_FONT_SMALL), text.c_str());
			// While waiting, the grey level follows q_fade_i, which each idle event raises from 0
			// to 63 and back to 0, so the question mark pulses.
			const int c = current && menu.changing ? gr_find_closest_color(menu.q_fade_i, menu.q_fade_i, menu.q_fade_i) : gr_find_closest_color(56, 56, 56);
			gr_set_fontcolor(c, -1);
			// Half of the space left over goes before the text: a box 90 pixels wide with a text
			// of 50 starts it 20 pixels in.
			gr_string(gx(it.xinput) + (gx(it.w2) - size.w) / 2, gy(it.y), text.c_str());
		}
	}
	if (menu.changing)
	{
		// The key prompt is the default. Invert slots do not come here, as start_waiting switches
		// them without waiting.
		unsigned prompt = TXT_PRESS_KEY;
		switch (menu.items[menu.citem].type)
		{
		case kc_type::joy_button:
			prompt = TXT_PRESS_JOYSTICK_BUTTON;
			break;
		case kc_type::mouse_button:
			prompt = TXT_PRESS_MOUSE_BUTTON;
			break;
		case kc_type::joy_axis:
			prompt = TXT_MOVE_JOYSTICK_AXIS;
			break;
		case kc_type::mouse_axis:
			prompt = TXT_MOVE_MOUSE_AXIS;
			break;
		default:
			break;
		}
		gr_set_fontcolor(gr_find_closest_color(28, 28, 28), -1);
		gr_string(GR_CENTER_X, gy(188), text_or(prompt, "press the new input"));
	}
}

void start_waiting(kc_menu &menu)
{
	const kc_item &it = menu.items[menu.citem];
	// A flag has only two values, so it is switched at once and no input is awaited.
	if (it.type == kc_type::invert)
	{
		menu.mitems[menu.citem].value = menu.mitems[menu.citem].value ? 0 : 1;
		return;
	}
	menu.changing = true;
	// Remembers where each axis stands now. A stick resting away from its centre is then not taken
	// as the answer; it has to move from here.
	menu.old_jaxis = joystick_axis_seen;
	menu.old_maxis = {};
}

window_event_result kconfig_key(kc_menu &menu, const int k)
{
	const kc_item &it = menu.items[menu.citem];
	if (menu.changing)
	{
		// While waiting, ESC only ends the wait and the screen stays open.
		if (k == KEY_ESC)
			menu.changing = false;
		else if (it.type == kc_type::key)
		{
			// The modifier bits are removed, so Ctrl with A binds plain A. A refused key leaves
			// the screen waiting.
			const int raw = k & ~KEY_MODIFIER_MASK;
			if (raw <= 254 && !reserved_key(raw))
				kc_set_exclusive_binding(menu, menu.mitems[menu.citem], it.type, static_cast<uint8_t>(raw));
		}
		// All keys count as handled during the wait, even when a button or axis is awaited, so
		// none of them moves the selection.
		return window_event_result::handled;
	}
	switch (k)
	{
	case KEY_ENTER:
	case KEY_PADENTER:
		start_waiting(menu);
		return window_event_result::handled;
	case KEY_UP:
	case KEY_PAD8:
		menu.citem = follow(menu, menu.citem, &kc_item::u);
		return window_event_result::handled;
	case KEY_DOWN:
	case KEY_PAD2:
		menu.citem = follow(menu, menu.citem, &kc_item::d);
		return window_event_result::handled;
	case KEY_LEFT:
	case KEY_PAD4:
		menu.citem = follow(menu, menu.citem, &kc_item::l);
		return window_event_result::handled;
	case KEY_RIGHT:
	case KEY_PAD6:
		menu.citem = follow(menu, menu.citem, &kc_item::r);
		return window_event_result::handled;
	case KEY_CTRLED + KEY_R:
		// Resets the working table of this screen only. The pilot's configuration gets the values
		// when the window closes.
		for (unsigned i = 0; i < menu.nitems; ++i)
			menu.mitems[i].value = default_binding(menu, i);
		return window_event_result::handled;
	case KEY_CTRLED + KEY_D:
	case KEY_DELETE:
		menu.mitems[menu.citem].value = KC_UNBOUND;
		return window_event_result::handled;
	case KEY_ESC:
		// Closing keeps the changes, because the close event stores the table. There is no way out
		// that discards them.
		return window_event_result::close;
	default:
		return window_event_result::ignored;
	}
}

// The item whose value box holds the pointer, or -1.
int item_under_pointer(const kc_menu &menu)
{
	int mx, my, mz;
	mouse_get_pos(&mx, &my, &mz);
	const grs_canvas &c = window_get_canvas(*menu.wind);
	const nm_units un = nm_get_units();
	// A unit of zero would make the division below fail.
	if (un.u <= 0 || un.v <= 0)
		return -1;
	// The reverse of the drawing's scaling: from screen pixels to the window and then to grid
	// units.
	const float x = static_cast<float>(mx - c.cv_bitmap.bm_x) / un.u, y = static_cast<float>(my - c.cv_bitmap.bm_y) / un.v;
	for (unsigned i = 0; i < menu.nitems; ++i)
	{
		const kc_item &it = menu.items[i];
		// The right and lower edges do not belong to the box, so a point between two rows counts
		// for one of them only.
		if (it.w2 && x >= it.xinput && x < it.xinput + it.w2 && y >= it.y && y < it.y + ROW_HEIGHT)
			return static_cast<int>(i);
	}
	return -1;
}

window_event_result kconfig_mouse_button(kc_menu &menu, const unsigned button, const bool down)
{
	const kc_item &it = menu.items[menu.citem];
	if (menu.changing && it.type == kc_type::mouse_button)
	{
		// The binding is taken on release. Taken on the press, it would end the wait, and the
		// release of a left button over the same item would start it again.
		if (!down && button <= 254)
			kc_set_exclusive_binding(menu, menu.mitems[menu.citem], it.type, static_cast<uint8_t>(button));
		return window_event_result::handled;
	}
	if (button == MBTN_LEFT)
	{
		// Remembered so that moving the pointer with the button down can drag the selection along.
		menu.mouse_state = down;
		const int i = item_under_pointer(menu);
		// A press selects and a release on the selected item opens it, so one click does both. A
		// release anywhere else ends a wait.
		if (down)
		{
			if (i >= 0)
				menu.citem = static_cast<unsigned>(i);
		}
		else if (i >= 0 && static_cast<unsigned>(i) == menu.citem)
			start_waiting(menu);
		else
			menu.changing = false;
		return window_event_result::handled;
	}
	// During a wait the right button does not close the screen.
	if (button == MBTN_RIGHT && down && !menu.changing)
		return window_event_result::close;
	return window_event_result::ignored;
}

window_event_result kconfig_handler(window *wind, const d_event &event, void *data)
{
	auto *const menu = static_cast<kc_menu *>(data);
	switch (event.type)
	{
	case EVENT_WINDOW_CREATED:
		// Needed first: both the drawing and the pointer search get the canvas from this window.
		menu->wind = wind;
		return window_event_result::ignored;
	case EVENT_WINDOW_ACTIVATED:
		game_flush_inputs();
		return window_event_result::ignored;
	case EVENT_WINDOW_DEACTIVATED:
		// The release may go to another window, so the drag is ended here.
		menu->mouse_state = false;
		return window_event_result::ignored;
	case EVENT_KEY_COMMAND:
		return kconfig_key(*menu, event_key_get(event));
	case EVENT_JOYSTICK_BUTTON_DOWN:
	{
		const int b = static_cast<const d_event_joystickbutton &>(event).button;
		const kc_item &it = menu->items[menu->citem];
		// A joystick button binds on the press. The event is handled in any case, so windows
		// behind do not get it.
		if (menu->changing && it.type == kc_type::joy_button && b >= 0 && b <= 254)
			kc_set_exclusive_binding(*menu, menu->mitems[menu->citem], it.type, static_cast<uint8_t>(b));
		return window_event_result::handled;
	}
	case EVENT_JOYSTICK_MOVED:
	{
		const auto &moved = static_cast<const d_event_joystick_moved &>(event);
		if (moved.axis >= JOY_MAX_AXES)
			return window_event_result::ignored;
		// Recorded even when no axis is awaited, because start_waiting takes its starting values
		// from here.
		joystick_axis_seen[moved.axis] = moved.value;
		const kc_item &it = menu->items[menu->citem];
		// An axis must move at least 32 from where it stood when the wait began, so slight jitter
		// is not bound.
		if (menu->changing && it.type == kc_type::joy_axis && moved.axis < KC_UNBOUND && std::abs(moved.value - menu->old_jaxis[moved.axis]) >= 32)
		{
			con_printf(CON_DEBUG, "Axis Movement detected: Axis %i", moved.axis);
			kc_set_exclusive_binding(*menu, menu->mitems[menu->citem], it.type, static_cast<uint8_t>(moved.axis));
		}
		return window_event_result::handled;
	}
	case EVENT_MOUSE_BUTTON_DOWN:
	case EVENT_MOUSE_BUTTON_UP:
		return kconfig_mouse_button(*menu, static_cast<const d_event_mousebutton &>(event).button, event.type == EVENT_MOUSE_BUTTON_DOWN);
	case EVENT_MOUSE_MOVED:
	{
		const auto &moved = static_cast<const d_event_mouse_moved &>(event);
		const kc_item &it = menu->items[menu->citem];
		if (menu->changing && it.type == kc_type::mouse_axis)
		{
			// The wheel first, then forward/back, then left/right.
			const int delta[3] = {moved.dx, moved.dy, moved.dz};
			// Takes at most one axis, and only for a movement above 5. With dx 9, dy 7 and no
			// wheel movement, axis 1 is bound although dx is larger.
			for (const uint8_t a : {uint8_t{2}, uint8_t{1}, uint8_t{0}})
				if (std::abs(delta[a]) > 5)
				{
					kc_set_exclusive_binding(*menu, menu->mitems[menu->citem], it.type, a);
					break;
				}
		}
		else if (menu->mouse_state && !menu->changing)
		{
			if (const int i = item_under_pointer(*menu); i >= 0)
				menu->citem = static_cast<unsigned>(i);
		}
		return window_event_result::handled;
	}
	case EVENT_IDLE:
		if (menu->changing)
			menu->q_fade_i = (menu->q_fade_i + 1) & 63;
		// The shorter delay during a wait lets the pulsing question mark run faster.
		timer_delay_bound(menu->changing ? 9 : 20);
		return window_event_result::ignored;
	case EVENT_WINDOW_DRAW:
		kconfig_draw(*menu);
		return window_event_result::handled;
	case EVENT_WINDOW_CLOSE:
	{
		// The bindings back into the pilot's configuration.
		uint8_t *const stored = menu->kind == kconfig_type::sorvale ? PlayerCfg.KeySettingsSorvale.data() : PlayerCfg.KeySettings[static_cast<unsigned>(menu->kind)].data();
		// Only the table's own slots are written, so the bytes behind them keep their values. The
		// row is picked by the number of kind, which must therefore follow the order keyboard,
		// joystick, mouse.
		for (unsigned i = 0; i < menu->nitems; ++i)
			stored[i] = menu->mitems[i].value;
		// The window owns the menu, so the pointer that kconfig returned is no longer valid after
		// this.
		delete menu;
		return window_event_result::ignored;
	}
	default:
		return window_event_result::ignored;
	}
}

// The first item of each row, for its label.
template <std::size_t R>
std::vector<int> row_firsts(const kc_row (&rows)[R])
{
	std::vector<int> r;
	for (const kc_row &row : rows)
		r.push_back(row.items[0]);
	return r;
}

} // namespace

void kc_set_exclusive_binding(kc_menu &menu, kc_mitem &mitem, const kc_type type, const uint8_t value)
{
	// Takes the input away from any other slot of the same kind in this menu, so that one input
	// has one function there. Other kinds are left alone, since button 1 and axis 1 are different
	// inputs. The slot itself is skipped by its address.
	for (unsigned i = 0; i < menu.nitems; ++i)
		if (&menu.mitems[i] != &mitem && menu.items[i].type == type && menu.mitems[i].value == value)
			menu.mitems[i].value = KC_UNBOUND;
	mitem.value = value;
	// A binding answers the question, so this also ends the wait.
	menu.changing = false;
}

kc_menu *kconfig_sub(const char *const *labels, std::size_t nlabels, const std::vector<int> &rows, const kc_item *items, kc_mitem *mitems, unsigned nitems, const char *title, kconfig_type kind)
{
	// Without graphics there is no screen mode to change.
	if (gr_installed)
		set_screen_mode(SCREEN_KIND_MENU);
	// Reads all four tables from the pilot's settings again, so the screen starts from what is
	// stored.
	kc_set_controls();
	auto menu = std::make_unique<kc_menu>();
	menu->labels = labels;
	menu->nlabels = nlabels;
	menu->rows = rows;
	menu->items = items;
	menu->mitems = mitems;
	menu->nitems = nitems;
	menu->title = title;
	menu->kind = kind;
	// The selection starts on a visible item; should item 0 be hidden, the down links lead to the
	// next one.
	menu->citem = items[0].w2 ? 0 : follow(*menu, 0, &kc_item::d);
	const nm_units un = nm_get_units();
	const int w = static_cast<int>(320 * un.u), h = static_cast<int>(200 * un.v);
	// Centred, but never at a negative position when the window is larger than the screen.
	const int x = std::max(0, (nm_screen_width() - w) / 2), y = std::max(0, (nm_screen_height() - h) / 2);
	// Ownership passes to the window, whose handler deletes the menu on the close event.
	kc_menu *const p = menu.release();
	window *const wind = window_create(&nm_screen_canvas(), x, y, w, h, kconfig_handler, p);
	if (!wind)
	{
		// With no window there will be no close event, so the menu is freed here.
		delete p;
		return nullptr;
	}
	// The window may already have been closed again during its creation. The handler has then
	// deleted the menu, and the pointer must not be handed out.
	return window_exists(wind) ? p : nullptr;
}

kc_menu *kconfig(const kconfig_type n)
{
	// Labels, rows, items and bindings in one call must come from the same table, since they are
	// matched by index.
	switch (n)
	{
	case kconfig_type::keyboard:
		return kconfig_sub(keyboard_labels, std::size(keyboard_labels), row_firsts(keyboard_rows), kc_keyboard.data(), kcm_keyboard.data(), MAX_CONTROLS_KEYBOARD, "KEYBOARD", n);
	case kconfig_type::joystick:
		return kconfig_sub(joystick_labels, std::size(joystick_labels), row_firsts(joystick_rows), kc_joystick.data(), kcm_joystick.data(), MAX_CONTROLS_JOYSTICK, "JOYSTICK", n);
	case kconfig_type::mouse:
		return kconfig_sub(mouse_labels, std::size(mouse_labels), row_firsts(mouse_rows), kc_mouse.data(), kcm_mouse.data(), MAX_CONTROLS_MOUSE, "MOUSE", n);
	case kconfig_type::sorvale:
	default:
		// An unknown kind also opens this screen. The kind is passed on by name and not as n, so
		// that closing stores the bindings in the right place.
		return kconfig_sub(sorvale_labels, std::size(sorvale_labels), row_firsts(sorvale_rows), kc_sorvale.data(), kcm_sorvale.data(), MAX_SORVALE_BINDINGS, "WEAPON KEYS", kconfig_type::sorvale);
	}
}

} // namespace vks
