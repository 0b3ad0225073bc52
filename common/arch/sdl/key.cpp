/*
 * Keyboard: the key-name table, key state, auto-repeat filter and typed
 * characters.
 */
#include "key.h"

#include "cargs.h"
#include "console.h"
#include "event.h"
#include "timer.h"

#include <algorithm>

namespace vkc {

namespace {

// Translates SDL keyboard events into the program's own key codes and collects typed characters.
// The key table is built at compile time from the named keys and the international runs;
// key_handler searches it by SDL key, filters repeats, updates the pressed and modifier state and
// sends a key event. Typed characters take a separate path: key_handler puts them in
// unicode_frame_buffer, and key_ascii moves them to unibuffer and hands them out one at a time.
// key_init must run first, since it turns on SDL's character translation.
struct named_key
{
	uint8_t code;
	const char *text;
	uint8_t ascii;
	SDLKey sym;
};

// Marks keys without a character of their own. Keypad digits have it too, although their labels
// show a digit.
constexpr uint8_t NO_ASCII = 255;

// The named keys in PC scan-code order.
constexpr named_key named_keys[] = {
	{0x01, "ESC", NO_ASCII, SDLK_ESCAPE},
	{0x02, "1", '1', SDLK_1},
	{0x03, "2", '2', SDLK_2},
	{0x04, "3", '3', SDLK_3},
	{0x05, "4", '4', SDLK_4},
	{0x06, "5", '5', SDLK_5},
	{0x07, "6", '6', SDLK_6},
	{0x08, "7", '7', SDLK_7},
	{0x09, "8", '8', SDLK_8},
	{0x0A, "9", '9', SDLK_9},
	{0x0B, "0", '0', SDLK_0},
	{0x0C, "-", '-', SDLK_MINUS},
	{0x0D, "=", '=', SDLK_EQUALS},
	{0x0E, "BSPC", NO_ASCII, SDLK_BACKSPACE},
	{0x0F, "TAB", NO_ASCII, SDLK_TAB},
	{0x10, "Q", 'q', SDLK_q},
	{0x11, "W", 'w', SDLK_w},
	{0x12, "E", 'e', SDLK_e},
	{0x13, "R", 'r', SDLK_r},
	{0x14, "T", 't', SDLK_t},
	{0x15, "Y", 'y', SDLK_y},
	{0x16, "U", 'u', SDLK_u},
	{0x17, "I", 'i', SDLK_i},
	{0x18, "O", 'o', SDLK_o},
	{0x19, "P", 'p', SDLK_p},
	{0x1A, "[", '[', SDLK_LEFTBRACKET},
	{0x1B, "]", ']', SDLK_RIGHTBRACKET},
	{0x1C, "ENTER", NO_ASCII, SDLK_RETURN},
	{0x1D, "LCTRL", NO_ASCII, SDLK_LCTRL},
	{0x1E, "A", 'a', SDLK_a},
	{0x1F, "S", 's', SDLK_s},
	{0x20, "D", 'd', SDLK_d},
	{0x21, "F", 'f', SDLK_f},
	{0x22, "G", 'g', SDLK_g},
	{0x23, "H", 'h', SDLK_h},
	{0x24, "J", 'j', SDLK_j},
	{0x25, "K", 'k', SDLK_k},
	{0x26, "L", 'l', SDLK_l},
	{0x27, ";", ';', SDLK_SEMICOLON},
	{0x28, "'", '\'', SDLK_QUOTE},
	{0x29, "`", '`', SDLK_BACKQUOTE},
	{0x2A, "LSHFT", NO_ASCII, SDLK_LSHIFT},
	{0x2B, "\\", '\\', SDLK_BACKSLASH},
	{0x2C, "Z", 'z', SDLK_z},
	{0x2D, "X", 'x', SDLK_x},
	{0x2E, "C", 'c', SDLK_c},
	{0x2F, "V", 'v', SDLK_v},
	{0x30, "B", 'b', SDLK_b},
	{0x31, "N", 'n', SDLK_n},
	{0x32, "M", 'm', SDLK_m},
	{0x33, ",", ',', SDLK_COMMA},
	{0x34, ".", '.', SDLK_PERIOD},
	{0x35, "/", '/', SDLK_SLASH},
	{0x36, "RSHFT", NO_ASCII, SDLK_RSHIFT},
	{0x37, "PAD*", '*', SDLK_KP_MULTIPLY},
	{0x38, "LALT", NO_ASCII, SDLK_LALT},
	{0x39, "SPC", ' ', SDLK_SPACE},
	{0x3A, "CPSLK", NO_ASCII, SDLK_CAPSLOCK},
	{0x3B, "F1", NO_ASCII, SDLK_F1},
	{0x3C, "F2", NO_ASCII, SDLK_F2},
	{0x3D, "F3", NO_ASCII, SDLK_F3},
	{0x3E, "F4", NO_ASCII, SDLK_F4},
	{0x3F, "F5", NO_ASCII, SDLK_F5},
	{0x40, "F6", NO_ASCII, SDLK_F6},
	{0x41, "F7", NO_ASCII, SDLK_F7},
	{0x42, "F8", NO_ASCII, SDLK_F8},
	{0x43, "F9", NO_ASCII, SDLK_F9},
	{0x44, "F10", NO_ASCII, SDLK_F10},
	{0x45, "NMLCK", NO_ASCII, SDLK_NUMLOCK},
	{0x46, "SCLK", NO_ASCII, SDLK_SCROLLOCK},
	{0x47, "PAD7", NO_ASCII, SDLK_KP7},
	{0x48, "PAD8", NO_ASCII, SDLK_KP8},
	{0x49, "PAD9", NO_ASCII, SDLK_KP9},
	{0x4A, "PAD-", NO_ASCII, SDLK_KP_MINUS},
	{0x4B, "PAD4", NO_ASCII, SDLK_KP4},
	{0x4C, "PAD5", NO_ASCII, SDLK_KP5},
	{0x4D, "PAD6", NO_ASCII, SDLK_KP6},
	{0x4E, "PAD+", NO_ASCII, SDLK_KP_PLUS},
	{0x4F, "PAD1", NO_ASCII, SDLK_KP1},
	{0x50, "PAD2", NO_ASCII, SDLK_KP2},
	{0x51, "PAD3", NO_ASCII, SDLK_KP3},
	{0x52, "PAD0", NO_ASCII, SDLK_KP0},
	{0x53, "PAD.", NO_ASCII, SDLK_KP_PERIOD},
	{0x57, "F11", NO_ASCII, SDLK_F11},
	{0x58, "F12", NO_ASCII, SDLK_F12},
	{0x61, "PAUSE", NO_ASCII, SDLK_PAUSE},
	{0x9C, "PAD", NO_ASCII, SDLK_KP_ENTER},
	{0x9D, "RCTRL", NO_ASCII, SDLK_RCTRL},
	{0x9E, "LCMD", NO_ASCII, SDLK_LMETA},
	{0x9F, "RCMD", NO_ASCII, SDLK_RMETA},
	{0xB5, "PAD/", NO_ASCII, SDLK_KP_DIVIDE},
	{0xB7, "PRSCR", NO_ASCII, SDLK_PRINT},
	{0xB8, "RALT", NO_ASCII, SDLK_RALT},
	{0xC7, "HOME", NO_ASCII, SDLK_HOME},
	{0xC8, "UP", NO_ASCII, SDLK_UP},
	{0xC9, "PGUP", NO_ASCII, SDLK_PAGEUP},
	{0xCB, "LEFT", NO_ASCII, SDLK_LEFT},
	{0xCD, "RIGHT", NO_ASCII, SDLK_RIGHT},
	{0xCF, "END", NO_ASCII, SDLK_END},
	{0xD0, "DOWN", NO_ASCII, SDLK_DOWN},
	{0xD1, "PGDN", NO_ASCII, SDLK_PAGEDOWN},
	{0xD2, "INS", NO_ASCII, SDLK_INSERT},
	{0xD3, "DEL", NO_ASCII, SDLK_DELETE},
};

// SDL's 96 international keys fill the free codes of these two runs, in order.
struct world_run
{
	// Both ends are inclusive.
	unsigned first_code, last_code;
};
// The runs hold 52 and 44 codes, together 96. They must stay clear of the codes in named_keys,
// because they are filled in afterwards and would overwrite the text and SDL key there.
constexpr world_run world_runs[] = {{0x62, 0x95}, {0xD4, 0xFF}};

constexpr void key_set_text(key_props &k, const char *text)
{
	// Text too long for the field is cut so that the terminating zero still fits.
	unsigned i = 0;
	for (; text[i] && i < sizeof(k.key_text) - 1; ++i)
		k.key_text[i] = text[i];
	k.key_text[i] = 0;
}

constexpr std::array<key_props, KEY_PROPERTIES_SIZE> key_build_properties()
{
	std::array<key_props, KEY_PROPERTIES_SIZE> t{};
	for (auto &k : t)
	{
		k.key_text[0] = 0;
		// Codes that neither table names keep this value; a plain zero fill would give them
		// character 0.
		k.ascii_value = NO_ASCII;
		k.sym = SDLK_UNKNOWN;
	}
	for (const auto &n : named_keys)
	{
		key_set_text(t[n.code], n.text);
		t[n.code].ascii_value = n.ascii;
		t[n.code].sym = n.sym;
	}
	// The count runs on across both runs: code 0x62 is "W0", 0x95 is "W51", and 0xD4 continues
	// with "W52".
	unsigned world = 0;
	for (const auto &r : world_runs)
		for (unsigned code = r.first_code; code <= r.last_code; ++code, ++world)
		{
			auto &k = t[code];
			k.key_text[0] = 'W';
			unsigned i = 1;
			// Numbers below 10 get a single digit, so 9 becomes "W9" and 10 becomes "W10".
			if (world >= 10)
				k.key_text[i++] = static_cast<char>('0' + world / 10);
			k.key_text[i++] = static_cast<char>('0' + world % 10);
			k.key_text[i] = 0;
			k.sym = static_cast<SDLKey>(SDLK_WORLD_0 + world);
		}
	return t;
}

// Characters typed but not yet taken by key_ascii, in order; 0 marks a free place.
std::array<unsigned char, KEY_BUFFER_SIZE> unibuffer;

// Modifier and lock keys never repeat: SDL's repeats of them are dropped.
constexpr bool key_never_repeats(unsigned code)
{
	switch (code)
	{
	case KEY_LCTRL:
	case KEY_LSHIFT:
	case KEY_RSHIFT:
	case KEY_LALT:
	case KEY_CAPSLOCK:
	case KEY_NUMLOCK:
	case KEY_SCROLLOCK:
	case KEY_RCTRL:
	case KEY_LMETA:
	case KEY_RMETA:
	case KEY_RALT:
		return true;
	default:
		return false;
	}
}

// The modifier bit a key controls, or 0.
constexpr uint8_t key_modifier_bit(unsigned code)
{
	switch (code)
	{
	case KEY_LCTRL:
	case KEY_RCTRL:
		return KEY_MOD_CTRL;
	case KEY_LSHIFT:
	case KEY_RSHIFT:
		return KEY_MOD_SHIFT;
	case KEY_LALT:
	case KEY_RALT:
		return KEY_MOD_ALT;
	case KEY_LMETA:
	case KEY_RMETA:
		return KEY_MOD_META;
	// Delete doubles as a modifier while held, yet it is not among the keys that never repeat.
	case KEY_DELETE:
		return KEY_MOD_DEBUG;
	default:
		return 0;
	}
}

// The key code of an SDL key: the highest-numbered entry with that key, or 0.
unsigned key_code_of_sym(SDLKey sym)
{
	// The decrement comes before the test, so the search starts at the last entry and stops before
	// entry 0. That leaves 0 free to mean that nothing was found.
	for (unsigned code = KEY_PROPERTIES_SIZE; --code;)
		if (key_properties[code].sym == sym)
			return code;
	return 0;
}

// Store a typed character in the first free place of a buffer; a full
// buffer drops it.
void key_buffer_push(std::array<unsigned char, KEY_BUFFER_SIZE> &buf, unsigned char c)
{
	// Zero marks the free places, so a zero character must not be passed in; key_handler lets
	// through only 32 and above.
	for (auto &slot : buf)
		if (!slot)
		{
			slot = c;
			return;
		}
}

} // namespace

const std::array<key_props, KEY_PROPERTIES_SIZE> key_properties = key_build_properties();

pressed_keys keyd_pressed;
bool keyd_repeat;
fix64 keyd_time_when_last_pressed;
// event_poll empties this at the first key event of a poll, so characters that key_ascii has not
// taken over by then are lost.
std::array<unsigned char, KEY_BUFFER_SIZE> unicode_frame_buffer;

void key_handler(const SDL_KeyboardEvent *const event)
{
	const SDLKey sym = event->keysym.sym;
	// Unused table entries carry this same value, so a search for it would return the code of an
	// unused entry.
	if (sym == SDLK_UNKNOWN)
		return;
	const bool down = event->state == SDL_PRESSED;
	if (down)
	{
		// Typed characters are kept for every key-down, known key or not.
		const unsigned u = event->keysym.unicode;
		// Control characters are left out, and so is 255, which key_ascii returns when nothing is
		// waiting.
		if (u >= 32 && u <= 254)
			key_buffer_push(unicode_frame_buffer, static_cast<unsigned char>(u));
	}
	const unsigned code = key_code_of_sym(sym);
	if (!code)
		return;
	// SDL repeats a held key as further key-downs.
	if (down == (keyd_pressed.pressed[code] != 0) && (!keyd_repeat || key_never_repeats(code)))
		return;
	// State and modifiers are updated before the event is sent, so pressing a modifier key already
	// carries its own bit, and releasing it no longer does.
	keyd_pressed.pressed[code] = down;
	if (const uint8_t bit = key_modifier_bit(code))
	{
		// One flag per pair: releasing either key of a pair clears it.
		if (down)
			keyd_pressed.modifier_cache |= bit;
		else
			keyd_pressed.modifier_cache &= ~bit;
	}
	const uint8_t mods = keyd_pressed.modifier_cache;
	const event_type type = down ? EVENT_KEY_COMMAND : EVENT_KEY_RELEASE;
	con_printf(CON_DEBUG, "Sending event %s: %s %s %s %s %s %s",
		down ? "EVENT_KEY_COMMAND" : "EVENT_KEY_RELEASE",
		(mods & KEY_MOD_META) ? "META" : "",
		(mods & KEY_MOD_DEBUG) ? "DEBUG" : "",
		(mods & KEY_MOD_CTRL) ? "CTRL" : "",
		(mods & KEY_MOD_ALT) ? "ALT" : "",
		(mods & KEY_MOD_SHIFT) ? "SHIFT" : "",
		key_properties[code].key_text);
	// The key code sits in the low byte and the modifiers start at bit 8. For A with a control key
	// held, the low byte is 0x1E and KEY_MOD_CTRL is set above it.
	const d_event_keycommand ev{type, static_cast<int>(code | mods << 8)};
	event_send(ev);
}

void key_flush()
{
	unicode_frame_buffer = {};
	// No release events are sent for keys that were down. The next key-down of a key still held
	// counts as a new press.
	keyd_pressed = {};
	if (CGameArg.CtlNoStickyKeys)
		return;
	// SDL reports an active lock key as held down.
	const Uint8 *const state = SDL_GetKeyState(nullptr);
	constexpr std::pair<SDLKey, int> locks[] = {
		{SDLK_CAPSLOCK, KEY_CAPSLOCK},
		{SDLK_NUMLOCK, KEY_NUMLOCK},
		{SDLK_SCROLLOCK, KEY_SCROLLOCK},
	};
	// SDL sends a key-up when a lock is switched off. Were the key not marked as pressed here,
	// that key-up would match the stored state and key_handler would drop it.
	for (const auto &[sym, code] : locks)
		if (state[sym])
			keyd_pressed.pressed[code] = 1;
}

void key_toggle_repeat1()
{
	keyd_repeat = true;
	// Repeats start after 400 ms and then come every 50 ms. keyd_repeat has to agree with this
	// setting, since key_handler uses it to let them through.
	SDL_EnableKeyRepeat(400, 50);
	key_flush();
}

void key_toggle_repeat0()
{
	keyd_repeat = false;
	// A delay of 0 turns off SDL's repeat.
	SDL_EnableKeyRepeat(0, 0);
	key_flush();
}

void key_init()
{
	// Without this SDL leaves the unicode field at 0, and no typed characters would be collected.
	SDL_EnableUNICODE(1);
	key_toggle_repeat1();
	keyd_time_when_last_pressed = timer_query();
	key_flush();
}

int key_ascii()
{
	// Take over as many waiting characters as fit, in order; what does not
	// fit moves to the front of the frame buffer so that order is kept.
	const auto free_at = std::find(unibuffer.begin(), unibuffer.end(), 0);
	const auto waiting_end = std::find(unicode_frame_buffer.begin(), unicode_frame_buffer.end(), 0);
	// With two free places and "abc" waiting, n is 2: a and b move over, c goes to the front of
	// the frame buffer and the rest of it is cleared. When unibuffer is full, n is 0 and
	// everything keeps waiting.
	const auto n = std::min(waiting_end - unicode_frame_buffer.begin(), unibuffer.end() - free_at);
	std::copy_n(unicode_frame_buffer.begin(), n, free_at);
	const auto rest_end = std::copy(unicode_frame_buffer.begin() + n, waiting_end, unicode_frame_buffer.begin());
	// Clearing the tail removes the old copies of moved characters, which would otherwise be
	// delivered twice.
	std::fill(rest_end, unicode_frame_buffer.end(), 0);
	if (!unibuffer[0])
		return 255;
	const int c = unibuffer[0];
	// Closing the gap keeps the characters contiguous from the start; the search for the first
	// zero relies on that to find the end.
	std::copy(unibuffer.begin() + 1, unibuffer.end(), unibuffer.begin());
	unibuffer.back() = 0;
	return c;
}

int event_key_get(const d_event &event)
{
	// The cast is unchecked, so the event must be a key press or key release.
	return static_cast<const d_event_keycommand &>(event).keycode;
}

int event_key_get_raw(const d_event &event)
{
	// Removes the modifiers, so that Ctrl+A and plain A give the same code.
	return event_key_get(event) & ~KEY_MODIFIER_MASK;
}

} // namespace vkc
