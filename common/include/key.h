/*
 * Keyboard: SDL key events become key-command and key-release events for
 * the windows, with the engine's own key codes (the scan codes of the
 * classic PC keyboard, 0 to 255, with modifier bits above them). The module
 * keeps the state of every key and of the modifiers, filters auto-repeat and
 * collects typed characters for text entry.
 */
#pragma once

#include "maths.h"

#include <SDL.h>

#include <array>
#include <cstdint>

namespace vkc {

struct d_event;

// Modifier bits of a key code; the scan code sits in bits 0-7.
constexpr int KEY_SHIFTED = 0x100;
constexpr int KEY_ALTED = 0x200;
constexpr int KEY_CTRLED = 0x400;
constexpr int KEY_DEBUGGED = 0x800; // the DEL key is held
constexpr int KEY_METAED = 0x1000;
constexpr int KEY_MODIFIER_MASK = 0x1F00;

// Bits of pressed_keys::modifier_cache: the modifier bits shifted down by 8.
constexpr uint8_t KEY_MOD_SHIFT = 0x1;
constexpr uint8_t KEY_MOD_ALT = 0x2;
constexpr uint8_t KEY_MOD_CTRL = 0x4;
constexpr uint8_t KEY_MOD_DEBUG = 0x8;
constexpr uint8_t KEY_MOD_META = 0x10;

// Scan codes of the named keys.
enum : int
{
	KEY_ESC = 0x01,
	KEY_1 = 0x02, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9, KEY_0,
	KEY_MINUS = 0x0C,
	KEY_EQUAL = 0x0D,
	KEY_BACKSP = 0x0E,
	KEY_TAB = 0x0F,
	KEY_Q = 0x10, KEY_W, KEY_E, KEY_R, KEY_T, KEY_Y, KEY_U, KEY_I, KEY_O, KEY_P,
	KEY_LBRACKET = 0x1A,
	KEY_RBRACKET = 0x1B,
	KEY_ENTER = 0x1C,
	KEY_LCTRL = 0x1D,
	KEY_A = 0x1E, KEY_S, KEY_D, KEY_F, KEY_G, KEY_H, KEY_J, KEY_K, KEY_L,
	KEY_SEMICOL = 0x27,
	KEY_RAPOSTRO = 0x28,
	KEY_LAPOSTRO = 0x29,
	KEY_LSHIFT = 0x2A,
	KEY_SLASH = 0x2B, // the backslash key
	KEY_Z = 0x2C, KEY_X, KEY_C, KEY_V, KEY_B, KEY_N, KEY_M,
	KEY_COMMA = 0x33,
	KEY_PERIOD = 0x34,
	KEY_DIVIDE = 0x35,
	KEY_RSHIFT = 0x36,
	KEY_PADMULTIPLY = 0x37,
	KEY_LALT = 0x38,
	KEY_SPACEBAR = 0x39,
	KEY_CAPSLOCK = 0x3A,
	KEY_F1 = 0x3B, KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F6, KEY_F7, KEY_F8, KEY_F9, KEY_F10,
	KEY_NUMLOCK = 0x45,
	KEY_SCROLLOCK = 0x46,
	KEY_PAD7 = 0x47, KEY_PAD8, KEY_PAD9,
	KEY_PADMINUS = 0x4A,
	KEY_PAD4 = 0x4B, KEY_PAD5, KEY_PAD6,
	KEY_PADPLUS = 0x4E,
	KEY_PAD1 = 0x4F, KEY_PAD2, KEY_PAD3, KEY_PAD0,
	KEY_PADPERIOD = 0x53,
	KEY_F11 = 0x57,
	KEY_F12 = 0x58,
	KEY_PAUSE = 0x61,
	KEY_PADENTER = 0x9C,
	KEY_RCTRL = 0x9D,
	KEY_LMETA = 0x9E,
	KEY_RMETA = 0x9F,
	KEY_PADDIVIDE = 0xB5,
	KEY_PRINT_SCREEN = 0xB7,
	KEY_RALT = 0xB8,
	KEY_HOME = 0xC7,
	KEY_UP = 0xC8,
	KEY_PAGEUP = 0xC9,
	KEY_LEFT = 0xCB,
	KEY_RIGHT = 0xCD,
	KEY_END = 0xCF,
	KEY_DOWN = 0xD0,
	KEY_PAGEDOWN = 0xD1,
	KEY_INSERT = 0xD2,
	KEY_DELETE = 0xD3,
};

// One entry of the key-name table.
struct key_props
{
	char key_text[7];    // name shown in menus (up to 6 characters and a zero); empty for a code without a key
	uint8_t ascii_value; // the character a plain printable key types, 255 otherwise
	SDLKey sym;          // the SDL key symbol; SDLK_UNKNOWN (0) for a code without a key
};

constexpr unsigned KEY_PROPERTIES_SIZE = 256;
// The key-name table, indexed by key code (without modifier bits).
extern const std::array<key_props, KEY_PROPERTIES_SIZE> key_properties;

struct pressed_keys
{
	uint8_t modifier_cache;                         // KEY_MOD_* bits
	std::array<uint8_t, KEY_PROPERTIES_SIZE> pressed; // 1 while a key is held
};
extern pressed_keys keyd_pressed;

// Whether SDL key repeat is on.
extern bool keyd_repeat;
// Run time when the keyboard was set up.
extern fix64 keyd_time_when_last_pressed;

constexpr unsigned KEY_BUFFER_SIZE = 16;
// Characters typed during the current event poll, in order; 0 marks a free
// place. The event loop empties it before the first key event of a poll.
extern std::array<unsigned char, KEY_BUFFER_SIZE> unicode_frame_buffer;

// Character-translation and key repeat on, run time noted, state flushed.
void key_init();
// One SDL key-down or key-up event: update the state and send the event.
void key_handler(const SDL_KeyboardEvent *event);
// Forget all held keys and typed characters; lock keys that SDL reports as
// active count as held unless -nostickykeys.
void key_flush();
// Key repeat on (400 ms delay, then every 50 ms) or off; both flush.
void key_toggle_repeat1();
void key_toggle_repeat0();
// The next typed character, or 255 when there is none.
int key_ascii();

// The key code of a key-command or key-release event, with and without the
// modifier bits.
int event_key_get(const d_event &event);
int event_key_get_raw(const d_event &event);

} // namespace vkc
