/*
 * The game text table: the user-visible messages, read at start-up from a
 * data file (one text per line) and addressed everywhere by number.
 *
 * The file is "vornask.tex" (plain) or "vornask.txb" (every byte of every
 * line scrambled; newline bytes stay plain), or the file given by -text.
 * Inside a text, a backslash followed by n, t or a second backslash stands
 * for a line break, a tab or a backslash.
 */
#pragma once

#include "vkconfig.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// Number of texts in the table: N_TEXT_STRINGS (vkconfig.h).

// Text number n is Text_string[n]; filled by load_text.
extern std::array<const char *, N_TEXT_STRINGS> Text_string;

// Fill Text_string from the text file; ends the program with Error when no
// file can be opened or the file is malformed.
void load_text();

// Fill Text_string from the bytes of a text file already read into memory.
// encoded says whether the lines are scrambled; filename is used in
// messages. Ends the program with Error on malformed data.
void load_text_bytes(std::span<const uint8_t> file, bool encoded, const char *filename);

// Undo the scrambling of encoded data files, in place: a zero-terminated
// line, or len bytes of which newline bytes are left as they are.
void decode_text_line(char *p);
void decode_text(char *buf, int len);

namespace vks
{

// The number in this game's table of the text that game 2's table numbers
// n (0 to 648), or -1 for a text this game's table lacks. Game 1 has five
// primary and five secondary weapons: of game 2's four groups of ten
// weapon texts from 104 (primary and secondary names, primary and
// secondary HUD names) it holds the first five of each, one group after
// the other at 104-123; every later text sits 20 places lower, and game 2's
// last eight texts have no counterpart.
constexpr int text_number(int n)
{
#if VK_GAME == 1
	constexpr int weapon_texts = 104, weapon_texts_end = 144, game2_count = 641;
	if (n < 0 || n >= game2_count)
		return -1;
	if (n < weapon_texts)
		return n;
	if (n >= weapon_texts_end)
		return n - 20;
	const int group = (n - weapon_texts) / 10, slot = (n - weapon_texts) % 10;
	return slot < 5 ? weapon_texts + group * 5 + slot : -1;
#else
	return n >= 0 && n < static_cast<int>(N_TEXT_STRINGS) ? n : -1;
#endif // VK_GAME == 1
}

// The texts the program names, by their number in this game's table.
#if VK_GAME == 1
// Screenshots and missions.
constexpr unsigned TXT_DUMPING_SCREEN = 184, TXT_MISSION_ERROR = 534;
// Cheats.
constexpr unsigned TXT_ALL_WEAPONS = 413, TXT_ALL_KEYS = 414, TXT_FULL_SHIELDS = 416, TXT_ON = 417, TXT_OFF = 418, TXT_WARP_TO_LEVEL = 511, TXT_CHEATS_ENABLED = 185;
// Weapon names (one per slot from the first) and selection messages.
constexpr unsigned TXT_PRIMARY_NAMES = 104, TXT_SECONDARY_NAMES = 109, TXT_SELECTED = 124, TXT_DONT_HAVE = 125, TXT_NO_AMMO = 126, TXT_SX = 129, TXT_NO_PRIMARY = 130, TXT_ALREADY_HAVE = 131;
// HUD lines of demos and messages, and the first difficulty's name.
constexpr unsigned TXT_DEMO_PLAYBACK = 181, TXT_DEMO_RECORDING = 182, TXT_DONE = 514, TXT_MESSAGE = 613, TXT_DEF_MACRO = 614, TXT_DIFFICULTY_1 = 312;
// Hostages rescued, and lost with the ship (none; one and several follow).
constexpr unsigned TXT_HOSTAGE_RESCUED = 445, TXT_HOSTAGES_LOST_NONE = 502;
// Gauges and HUD words; the HUD names are one per slot from the first.
constexpr unsigned TXT_PRIMARY_SHORT = 114, TXT_SECONDARY_SHORT = 119, TXT_SECONDARY_HUD = 521, TXT_LASER_LEVEL = 309, TXT_QUAD = 310, TXT_DEATHS = 307, TXT_LIVES = 308, TXT_KILLS = 193, TXT_CHEATER = 516, TXT_CRUISE = 183, TXT_LOCK = 306, TXT_REAR_VIEW = 311;
// The dead player's lines.
constexpr unsigned TXT_GAME_OVER = 420, TXT_PRESS_ANY_KEY = 444;
// Pilot files.
constexpr unsigned TXT_ERROR = 179, TXT_OLD_VERSION = 180, TXT_WRITE_ERROR = 501;
// A network game's players disagree too often.
constexpr unsigned TXT_CONSISTENCY_ERROR = 551;
// Kills and deaths of network games: the victim's words, the killer's,
// the self-kill words, a death by the reactor and by a robot.
constexpr unsigned TXT_KILLED = 68, TXT_SUICIDE = 69, TXT_YOU = 70, TXT_SELF = 71;
constexpr unsigned TXT_YOU_WERE = 439, TXT_WAS = 440, TXT_KILLED_BY_NONPLAYER = 441, TXT_KILLED_BY_ROBOT = 549;
// Chat: an empty macro, a line sent, a player left, the addressees.
constexpr unsigned TXT_NO_MACRO = 72, TXT_SENDING = 73, TXT_HAS_LEFT_THE_GAME = 81, TXT_MESSAGE_SENT_TO = 86, TXT_NOBODY = 87, TXT_TEAM = 239;
// The automap's header: title, two key lines; the level.
constexpr unsigned TXT_AUTOMAP = 374, TXT_AUTOMAP_KEYS = 375, TXT_AUTOMAP_KEYS2 = 376, TXT_LEVEL = 377;
// Walls.
constexpr unsigned TXT_DOOR_LOCKED = 132;
// The key-binding screens' headings and the prompts for a new input.
constexpr unsigned TXT_JOYSTICK_BUTTONS = 460, TXT_JOYSTICK_AXES = 461, TXT_MOUSE_BUTTONS = 462, TXT_MOUSE_AXES = 463;
constexpr unsigned TXT_PRESS_KEY = 451, TXT_PRESS_JOYSTICK_BUTTON = 452, TXT_PRESS_MOUSE_BUTTON = 453, TXT_MOVE_JOYSTICK_AXIS = 454, TXT_MOVE_MOUSE_AXIS = 455;
#else
constexpr unsigned TXT_DUMPING_SCREEN = 204, TXT_MISSION_ERROR = 554;
constexpr unsigned TXT_ALL_WEAPONS = 433, TXT_ALL_KEYS = 434, TXT_FULL_SHIELDS = 436, TXT_ON = 437, TXT_OFF = 438, TXT_WARP_TO_LEVEL = 531;
constexpr unsigned TXT_PRIMARY_NAMES = 104, TXT_SECONDARY_NAMES = 114, TXT_SELECTED = 144, TXT_DONT_HAVE = 145, TXT_HAVE_NO = 147, TXT_SX = 149, TXT_NO_PRIMARY = 150, TXT_ALREADY_HAVE = 151;
constexpr unsigned TXT_DEMO_PLAYBACK = 201, TXT_DEMO_RECORDING = 202, TXT_DONE = 534, TXT_MESSAGE = 633, TXT_DEF_MACRO = 634, TXT_DIFFICULTY_1 = 332;
constexpr unsigned TXT_HOSTAGE_RESCUED = 465, TXT_HOSTAGES_LOST_NONE = 522;
constexpr unsigned TXT_PRIMARY_SHORT = 124, TXT_SECONDARY_SHORT = 134, TXT_SECONDARY_HUD = 541, TXT_LASER_LEVEL = 329, TXT_QUAD = 330, TXT_DEATHS = 327, TXT_LIVES = 328, TXT_KILLS = 213, TXT_CHEATER = 536, TXT_CRUISE = 203, TXT_LOCK = 326, TXT_REAR_VIEW = 331;
constexpr unsigned TXT_GAME_OVER = 440, TXT_PRESS_ANY_KEY = 464;
constexpr unsigned TXT_ERROR = 199, TXT_OLD_VERSION = 200, TXT_WRITE_ERROR = 521;
constexpr unsigned TXT_CONSISTENCY_ERROR = 571;
constexpr unsigned TXT_KILLED = 68, TXT_SUICIDE = 69, TXT_YOU = 70, TXT_SELF = 71;
constexpr unsigned TXT_YOU_WERE = 459, TXT_WAS = 460, TXT_KILLED_BY_NONPLAYER = 461, TXT_KILLED_BY_ROBOT = 569;
constexpr unsigned TXT_NO_MACRO = 72, TXT_SENDING = 73, TXT_HAS_LEFT_THE_GAME = 81, TXT_MESSAGE_SENT_TO = 86, TXT_NOBODY = 87, TXT_TEAM = 239;
constexpr unsigned TXT_AUTOMAP = 394, TXT_AUTOMAP_KEYS = 395, TXT_AUTOMAP_SLIDE = 566, TXT_LEVEL = 397;
constexpr unsigned TXT_DOOR_LOCKED = 152;
constexpr unsigned TXT_JOYSTICK_BUTTONS = 480, TXT_JOYSTICK_AXES = 481, TXT_MOUSE_BUTTONS = 482, TXT_MOUSE_AXES = 483;
constexpr unsigned TXT_PRESS_KEY = 471, TXT_PRESS_JOYSTICK_BUTTON = 472, TXT_PRESS_MOUSE_BUTTON = 473, TXT_MOVE_JOYSTICK_AXIS = 474, TXT_MOVE_MOUSE_AXIS = 475;
#endif // VK_GAME == 1
// Below the weapon texts both tables agree.
constexpr unsigned TXT_EXTRA_LIFE = 10, TXT_ENERGY = 18, TXT_SHIELD = 19, TXT_QUAD_LASERS = 22, TXT_ALREADY_ARE = 23, TXT_CLOAKED = 27, TXT_CLOAKING_DEVICE = 28, TXT_INVULNERABLE = 29, TXT_INVULNERABILITY = 30, TXT_OK = 34, TXT_SCORE = 52;

} // namespace vks
