/*
 * Keyboard: the key-name table, the auto-repeat filter, modifier bits, typed
 * characters and lock keys, driven by synthetic SDL key events.
 */
#include "key.h"

#include "cargs.h"
#include "input-recorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace vkc;
using vktest::input_event;

namespace {

// Hand-made SDL key events go into key_handler, and the tests look at what comes out on two
// separate paths. Key codes with their modifier bits reach the front window and are collected by
// rec, while typed characters wait in buffers until key_ascii takes them. The held keys, the
// modifier bits and the character buffers are globals of the keyboard module, so each test depends
// on the order of its presses and releases. The key table is also checked by itself, as both the
// code and the name of a key come from it.
SDL_KeyboardEvent key_event(bool down, SDLKey sym, Uint16 unicode = 0)
{
	SDL_KeyboardEvent e{};
	e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
	e.state = down ? SDL_PRESSED : SDL_RELEASED;
	e.keysym.sym = sym;
	e.keysym.unicode = unicode;
	return e;
}

// With unicode left at 0 the press carries no character and affects just the key path.
void press(SDLKey sym, Uint16 unicode = 0)
{
	const auto e = key_event(true, sym, unicode);
	key_handler(&e);
}

void release(SDLKey sym)
{
	const auto e = key_event(false, sym);
	key_handler(&e);
}

// The expected code holds the key in its low byte and the modifier bits above it.
input_event command(int code)
{
	return {EVENT_KEY_COMMAND, code};
}

input_event released(int code)
{
	return {EVENT_KEY_RELEASE, code};
}

// Take every character key_ascii has to give.
std::string typed()
{
	std::string s;
	// 255 is key_ascii's answer for an empty queue, which is why that value cannot also be a
	// character.
	for (int c; (c = key_ascii()) != 255;)
		s += static_cast<char>(c);
	return s;
}

class key_test : public ::testing::Test
{
protected:
	vktest::input_recorder rec;
	void SetUp() override
	{
		// Auto-repeat is off at the start of each test, so one that needs it must switch it on
		// itself. typed() drains characters left waiting, which would otherwise show up in front
		// of the test's own.
		CGameArg.CtlNoStickyKeys = false;
		key_toggle_repeat0();
		typed();
	}
	void TearDown() override
	{
		CGameArg.CtlNoStickyKeys = false;
		key_toggle_repeat0();
		typed();
	}
};

// Codes without a key, in the table's gaps of the PC scan-code layout.
bool key_code_is_empty(unsigned c)
{
	// The ranges include both ends. A key added to the table in one of these gaps must be taken
	// out here too.
	return c == 0 || (c >= 0x54 && c <= 0x56) || (c >= 0x59 && c <= 0x60) ||
		(c >= 0x96 && c <= 0x9B) || (c >= 0xA0 && c <= 0xB4) || c == 0xB6 ||
		(c >= 0xB9 && c <= 0xC6) || c == 0xCA || c == 0xCC || c == 0xCE;
}

} // namespace

struct key_entry_case
{
	unsigned code;
	const char *text;
	// 255 marks a key without a character. Letters have a capital as their name but the small
	// letter here.
	unsigned ascii;
	SDLKey sym;
};

std::ostream &operator<<(std::ostream &os, const key_entry_case &c)
{
	// Switches back to decimal, since the stream would otherwise print later numbers in hex.
	return os << "code 0x" << std::hex << c.code << std::dec << " \"" << c.text << "\"";
}

class key_entry : public ::testing::TestWithParam<key_entry_case>
{
};

TEST_P(key_entry, NameCharacterAndSdlKey)
{
	const auto &c = GetParam();
	const key_props &k = key_properties[c.code];
	EXPECT_STREQ(k.key_text, c.text);
	EXPECT_EQ(k.ascii_value, c.ascii);
	EXPECT_EQ(k.sym, c.sym);
}

// The rows favour the edges of the table's blocks and gaps. The W keys come in two runs: W0 at
// 0x62 to W51 at 0x62 + 51 = 0x95, then W52 at 0xD4 to W95 at 0xFF.
INSTANTIATE_TEST_SUITE_P(keys, key_entry, ::testing::ValuesIn(std::vector<key_entry_case>{
	{0x00, "", 255, SDLK_UNKNOWN},
	{0x01, "ESC", 255, SDLK_ESCAPE},
	{0x02, "1", '1', SDLK_1},
	{0x0B, "0", '0', SDLK_0},
	{0x0E, "BSPC", 255, SDLK_BACKSPACE},
	{0x10, "Q", 'q', SDLK_q},
	{0x19, "P", 'p', SDLK_p},
	{0x1C, "ENTER", 255, SDLK_RETURN},
	{0x1E, "A", 'a', SDLK_a},
	{0x26, "L", 'l', SDLK_l},
	{0x28, "'", '\'', SDLK_QUOTE},
	{0x2B, "\\", '\\', SDLK_BACKSLASH},
	{0x2C, "Z", 'z', SDLK_z},
	{0x32, "M", 'm', SDLK_m},
	{0x35, "/", '/', SDLK_SLASH},
	{0x37, "PAD*", '*', SDLK_KP_MULTIPLY},
	{0x39, "SPC", ' ', SDLK_SPACE},
	{0x3B, "F1", 255, SDLK_F1},
	{0x44, "F10", 255, SDLK_F10},
	{0x4A, "PAD-", 255, SDLK_KP_MINUS},
	{0x52, "PAD0", 255, SDLK_KP0},
	{0x53, "PAD.", 255, SDLK_KP_PERIOD},
	{0x54, "", 255, SDLK_UNKNOWN},
	{0x57, "F11", 255, SDLK_F11},
	{0x58, "F12", 255, SDLK_F12},
	{0x61, "PAUSE", 255, SDLK_PAUSE},
	{0x62, "W0", 255, SDLK_WORLD_0},
	{0x95, "W51", 255, SDLK_WORLD_51},
	{0x96, "", 255, SDLK_UNKNOWN},
	{0x9C, "PAD", 255, SDLK_KP_ENTER},
	{0x9D, "RCTRL", 255, SDLK_RCTRL},
	{0x9E, "LCMD", 255, SDLK_LMETA},
	{0x9F, "RCMD", 255, SDLK_RMETA},
	{0xB5, "PAD/", 255, SDLK_KP_DIVIDE},
	{0xB6, "", 255, SDLK_UNKNOWN},
	{0xB7, "PRSCR", 255, SDLK_PRINT},
	{0xB8, "RALT", 255, SDLK_RALT},
	{0xC7, "HOME", 255, SDLK_HOME},
	{0xCA, "", 255, SDLK_UNKNOWN},
	{0xD1, "PGDN", 255, SDLK_PAGEDOWN},
	{0xD3, "DEL", 255, SDLK_DELETE},
	{0xD4, "W52", 255, SDLK_WORLD_52},
	{0xFF, "W95", 255, SDLK_WORLD_95},
}));

TEST(key_table, GapsAreEmptyAndEverySdlKeyHasOneCode)
{
	std::set<int> syms;
	for (unsigned c = 0; c < KEY_PROPERTIES_SIZE; ++c)
	{
		const key_props &k = key_properties[c];
		SCOPED_TRACE("code " + std::to_string(c));
		if (key_code_is_empty(c))
		{
			EXPECT_EQ(k.key_text[0], 0);
			EXPECT_EQ(k.sym, SDLK_UNKNOWN);
			// Gaps share SDLK_UNKNOWN, so they must not reach the duplicate check below.
			continue;
		}
		EXPECT_NE(k.key_text[0], 0);
		EXPECT_NE(k.sym, SDLK_UNKNOWN);
		// insert reports false for a symbol already in the set. Events name a key by its symbol,
		// so a symbol with two codes would be ambiguous.
		EXPECT_TRUE(syms.insert(k.sym).second) << "SDL key " << k.sym << " repeated";
	}
	// The loop above finds duplicates but not absences; this one looks for each W key from the SDL
	// side.
	for (int w = SDLK_WORLD_0; w <= SDLK_WORLD_95; ++w)
		EXPECT_TRUE(syms.count(w)) << "SDL key " << w << " missing";
}

TEST_F(key_test, EveryNamedKeySendsItsCode)
{
	for (unsigned c = 1; c < KEY_PROPERTIES_SIZE; ++c)
	{
		const SDLKey sym = key_properties[c].sym;
		if (sym == SDLK_UNKNOWN)
			continue;
		press(sym);
		release(sym);
		const auto got = rec.take();
		ASSERT_EQ(got.size(), 2u) << "code " << c;
		EXPECT_EQ(got[0].type, EVENT_KEY_COMMAND) << "code " << c;
		// Just the low byte is compared, because a modifier key's command already has its own bit
		// set: left shift sends 0x12A for code 0x2A. The release is compared whole, as the bit is
		// gone by then.
		EXPECT_EQ(got[0].a & 0xFF, static_cast<int>(c)) << "code " << c;
		EXPECT_EQ(got[1], released(c)) << "code " << c;
		// A bit left behind here would be added to the codes of the keys that follow.
		EXPECT_EQ(keyd_pressed.modifier_cache, 0) << "code " << c;
	}
}

TEST_F(key_test, RepeatedKeyDownsPassOnlyWithRepeatOn)
{
	for (const bool repeat : {true, false})
	{
		SCOPED_TRACE(repeat ? "repeat on" : "repeat off");
		repeat ? key_toggle_repeat1() : key_toggle_repeat0();
		EXPECT_EQ(keyd_repeat, repeat);
		// SDL repeats a held key after 400 ms, then every 50 ms.
		int delay, interval;
		// Reads the setting back from SDL, where a delay of 0 means that repeat is off.
		SDL_GetKeyRepeat(&delay, &interval);
		EXPECT_EQ(delay, repeat ? 400 : 0);
		EXPECT_EQ(interval, repeat ? 50 : 0);
		// Three downs without an up are what SDL sends for a held key. With repeat off, the second
		// and third are dropped because the key is already marked as pressed.
		press(SDLK_a);
		press(SDLK_a);
		press(SDLK_a);
		EXPECT_TRUE(keyd_pressed.pressed[KEY_A]);
		release(SDLK_a);
		EXPECT_FALSE(keyd_pressed.pressed[KEY_A]);
		const std::vector<input_event> on{command(KEY_A), command(KEY_A), command(KEY_A), released(KEY_A)};
		const std::vector<input_event> off{command(KEY_A), released(KEY_A)};
		EXPECT_EQ(rec.take(), repeat ? on : off);
	}
}

class key_never_repeats : public key_test, public ::testing::WithParamInterface<unsigned>
{
};

TEST_P(key_never_repeats, EvenWithRepeatOn)
{
	const unsigned code = GetParam();
	// Must come after SetUp, which turns repeat off; otherwise the general filter would hide the
	// rule tested here.
	key_toggle_repeat1();
	const SDLKey sym = key_properties[code].sym;
	press(sym);
	press(sym);
	press(sym);
	release(sym);
	// The second release finds the key already up and is dropped, so five SDL events leave two.
	release(sym);
	const auto got = rec.take();
	ASSERT_EQ(got.size(), 2u) << "code " << code;
	EXPECT_EQ(got[0].type, EVENT_KEY_COMMAND);
	EXPECT_EQ(got[1].type, EVENT_KEY_RELEASE);
}

INSTANTIATE_TEST_SUITE_P(modifiers_and_locks, key_never_repeats, ::testing::Values(
	KEY_LCTRL, KEY_LSHIFT, KEY_RSHIFT, KEY_LALT, KEY_CAPSLOCK, KEY_NUMLOCK, KEY_SCROLLOCK,
	KEY_RCTRL, KEY_LMETA, KEY_RMETA, KEY_RALT));

struct modifier_case
{
	SDLKey sym;
	int own_command; // the modifier key's own command, with its bit already set
	// The bit other keys carry while this one is held, as in 0x12A = 0x100 for shift plus code
	// 0x2A.
	int bit;
};

std::ostream &operator<<(std::ostream &os, const modifier_case &c)
{
	return os << "SDL key " << c.sym;
}

class key_modifier : public key_test, public ::testing::WithParamInterface<modifier_case>
{
};

TEST_P(key_modifier, SetWhileHeldClearedOnRelease)
{
	const auto &c = GetParam();
	press(c.sym);
	press(SDLK_F1);
	// F1 is let go while the modifier is still held, so its release carries the bit. The
	// modifier's own release does not, and the last F1 shows that nothing remains.
	release(SDLK_F1);
	release(c.sym);
	press(SDLK_F1);
	const int code = c.own_command & 0xFF;
	EXPECT_EQ(rec.take(), (std::vector<input_event>{
		command(c.own_command),
		command(KEY_F1 | c.bit),
		released(KEY_F1 | c.bit),
		released(code),
		command(KEY_F1),
	}));
}

// Left and right keys of a pair share one bit. Delete acts as a modifier as well: 0x800 plus its
// code 0xD3.
INSTANTIATE_TEST_SUITE_P(keys, key_modifier, ::testing::ValuesIn(std::vector<modifier_case>{
	{SDLK_LSHIFT, 0x12A, KEY_SHIFTED},
	{SDLK_RSHIFT, 0x136, KEY_SHIFTED},
	{SDLK_LALT, 0x238, KEY_ALTED},
	{SDLK_RALT, 0x2B8, KEY_ALTED},
	{SDLK_LCTRL, 0x41D, KEY_CTRLED},
	{SDLK_RCTRL, 0x49D, KEY_CTRLED},
	{SDLK_DELETE, 0x8D3, KEY_DEBUGGED},
	{SDLK_LMETA, 0x109E, KEY_METAED},
	{SDLK_RMETA, 0x109F, KEY_METAED},
}));

TEST_F(key_test, ShiftATypesCapitalAAndEitherShiftReleaseClearsTheBit)
{
	press(SDLK_LSHIFT);
	press(SDLK_a, 'A');
	release(SDLK_a);
	press(SDLK_RSHIFT);
	// Both shifts share one bit, and letting go of either clears it. So b arrives without the bit
	// although right shift is still marked as pressed.
	release(SDLK_LSHIFT);
	press(SDLK_b, 'b');
	EXPECT_EQ(rec.take(), (std::vector<input_event>{
		command(0x12A),
		command(0x11E),
		released(0x11E),
		command(0x136),
		released(KEY_LSHIFT),
		command(KEY_B),
	}));
	EXPECT_TRUE(keyd_pressed.pressed[KEY_RSHIFT]);
	EXPECT_EQ(typed(), "Ab");
}

TEST_F(key_test, CombinedModifiersAndRawCode)
{
	press(SDLK_DELETE);
	press(SDLK_F1);
	press(SDLK_LCTRL);
	press(SDLK_RALT);
	press(SDLK_LMETA);
	press(SDLK_LSHIFT);
	// All five bits are set by now: 0x100 + 0x200 + 0x400 + 0x800 + 0x1000 = 0x1F00, and A adds
	// 0x1E. The raw code drops the bits again.
	press(SDLK_a);
	const auto got = rec.take();
	ASSERT_EQ(got.size(), 7u);
	EXPECT_EQ(got[1], command(0x83B));
	EXPECT_EQ(got[6], command(0x1F1E));
	const d_event_keycommand ev{EVENT_KEY_COMMAND, 0x1F1E};
	EXPECT_EQ(event_key_get(ev), 0x1F1E);
	EXPECT_EQ(event_key_get_raw(ev), KEY_A);
}

TEST_F(key_test, KeysWithoutCodeSendNothing)
{
	// Typed characters are kept even for a key the table does not know.
	press(SDLK_COMPOSE, 'x');
	release(SDLK_COMPOSE);
	// An event without a key symbol is dropped entirely.
	press(SDLK_UNKNOWN, 'y');
	EXPECT_TRUE(rec.take().empty());
	EXPECT_EQ(typed(), "x");
}

TEST_F(key_test, TypedCharactersKeepTheFirstSixteenOfAPoll)
{
	// Control characters, 255 and characters beyond 8 bits are not text.
	for (const Uint16 u : {0, 13, 31, 255, 0x263A})
		press(SDLK_COMPOSE, u);
	const std::string text = "abcdefghijklmnopqrst";
	for (const char ch : text)
		press(SDLK_COMPOSE, static_cast<unsigned char>(ch));
	press(SDLK_COMPOSE, 32);
	press(SDLK_COMPOSE, 254);
	// Twenty letters were sent and the first sixteen, a to p, remain. The rejected characters
	// before them took up no room.
	EXPECT_EQ(typed(), text.substr(0, KEY_BUFFER_SIZE));
	// Emptying the buffer by hand stands for the start of a new poll. 32 and 254 are the lowest
	// and highest characters accepted.
	unicode_frame_buffer = {};
	press(SDLK_COMPOSE, 32);
	press(SDLK_COMPOSE, 254);
	EXPECT_EQ(typed(), "\x20\xFE");
}

TEST_F(key_test, CharactersOfLaterPollsQueueInOrder)
{
	const std::string first = "ABCDEFGHIJKLMNOP", second = "abcdefghijklmnop";
	for (const char ch : first)
		press(SDLK_COMPOSE, static_cast<unsigned char>(ch));
	// This call moves all sixteen characters on to the queue and returns the first, so B to P
	// survive the clearing of the frame buffer below.
	EXPECT_EQ(key_ascii(), 'A');
	// The next poll starts with an empty frame buffer; only one of its
	// characters fits behind the fifteen still waiting.
	unicode_frame_buffer = {};
	for (const char ch : second)
		press(SDLK_COMPOSE, static_cast<unsigned char>(ch));
	// One character of the second poll moves to the queue, which frees a place in the full frame
	// buffer. The exclamation mark takes it and comes out last.
	EXPECT_EQ(key_ascii(), 'B');
	press(SDLK_COMPOSE, '!');
	EXPECT_EQ(typed(), first.substr(2) + second + "!");
}

TEST_F(key_test, FlushKeepsActiveLockKeysHeldUnlessNonSticky)
{
	Uint8 *const sdl_state = SDL_GetKeyState(nullptr);
	const Uint8 saved = sdl_state[SDLK_CAPSLOCK];
	// Writes into SDL's own key array, so the flush finds caps lock switched on. The old value is
	// put back at the end for the tests that follow.
	sdl_state[SDLK_CAPSLOCK] = SDL_PRESSED;
	press(SDLK_a, 'a');
	key_flush();
	EXPECT_FALSE(keyd_pressed.pressed[KEY_A]);
	EXPECT_TRUE(keyd_pressed.pressed[KEY_CAPSLOCK]);
	EXPECT_FALSE(keyd_pressed.pressed[KEY_NUMLOCK]);
	EXPECT_EQ(key_ascii(), 255);
	rec.take();
	// SDL reports switching the lock off as the key's release.
	press(SDLK_CAPSLOCK);
	release(SDLK_CAPSLOCK);
	EXPECT_EQ(rec.take(), std::vector<input_event>{released(KEY_CAPSLOCK)});

	// SDL still reports the lock as on here, so the option alone makes the flush leave the key up.
	CGameArg.CtlNoStickyKeys = true;
	key_flush();
	EXPECT_FALSE(keyd_pressed.pressed[KEY_CAPSLOCK]);
	sdl_state[SDLK_CAPSLOCK] = saved;
}
