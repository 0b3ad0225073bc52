/*
 * Pilot files: the defaults of a new pilot, the options file (".plx"), the
 * netgame profile (".ngp"), the highest levels and the reading and writing
 * of the three files. The ".plr" layout of each game is in
 * gameN/main/playsave-plr.cpp.
 */
#include "playsave.h"
#include "playsave-local.h"

#include "args.h"
#include "config.h"
#include "console.h"
#include "kconfig.h"
#include "mission.h"
#include "newdemo.h"
#include "newmenu.h"
#include "physfsx-atomic.h"
#include "physfsx.h"
#include "player.h"
#include "text.h"

#if VK_GAME == 1
#include "plyrstats.h"
#endif // VK_GAME == 1

#include <physfs.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace vks
{

// Keeps the local pilot's settings in one global record and moves them to and from files named
// after the callsign. Reading sets defaults, lays the binary pilot file over them, then the text
// options, and finally clamps the values and refreshes the controls. The text parser stores most
// numbers as found, so that final clamp is what brings them into range. Writing turns the record
// into text and bytes and commits each file separately. The highest-level functions read the pilot
// file again first, so where one exists, unsaved changes in the record are replaced. The netgame
// profile is a separate text file that fills a netgame_info instead.
player_config PlayerCfg;

namespace
{

// The largest pilot file read: a ".plr" with every highest-level record
// is about 51 000 bytes; the text files are far smaller.
constexpr std::size_t PILOT_FILE_MAX = 1 << 20;
// Longest line of the text files, without its end.
constexpr std::size_t PLX_LINE_MAX = 49;
// Written into both text files. plx_read compares the version it finds with 0.56.0 alone, so other
// values have no effect there.
constexpr char PLX_VERSION[] = "0.58.1";
constexpr char DEFAULT_GUIDEBOT_NAME[] = "GUIDE-BOT";
// new_player_config indexes this by the size of the pilot's macro table, so that table must not
// grow beyond these entries.
constexpr const char *DEFAULT_MACROS[4] = {"Why can't we all just get along?", "Hey, I got a present for ya", "I got a hankerin' for a spankerin'", "This one's headed for Uranus"};
// The demo edition's mission, whose levels count for the built-in one.
constexpr char DEMO_MISSION_NAME[] = "BRIGHTM";
constexpr char CHEAT_TEXT[] = "Trying to cheat eh?";
constexpr char CHEAT_BUTTON[] = "Shame on me";
// The first line of the options file.
#if VK_GAME == 1
constexpr char PLX_HEADER[] = "[VK1 Options]";
// Options files of that version had other meanings for these mouse slots.
constexpr std::size_t PLX_056_CLEARED_MOUSE[] = {28, 29, 30, 31};
#else
constexpr char PLX_HEADER[] = "[VK2 OPTIONS]";
// Indexes into KeySettings[2], the mouse part of the key settings.
constexpr std::size_t PLX_056_CLEARED_MOUSE[] = {28, 29};
#endif // VK_GAME == 1
// The game flags a netgame profile keeps: closed, hoard, team hoard, end
// of level, forming (not whether the game shows on the map).
constexpr uint8_t NGP_GAME_FLAGS = 0x7d;

int default_messagebox(const char *title, const char *button, const char *text)
{
	return nm_messagebox_str(title, {button}, text);
}

// Stays non-null: playsave_set_messagebox puts the default back when it is given null, so callers
// need no check.
playsave_messagebox_fn messagebox = default_messagebox;

// The fallback serves for a negative number, one past the table or an entry that is null, so a
// message can be shown even when the game's texts are not loaded.
const char *text_or(int n, const char *fallback)
{
	return n >= 0 && static_cast<std::size_t>(n) < Text_string.size() && Text_string[n] ? Text_string[n] : fallback;
}

// The whole file, at most PILOT_FILE_MAX bytes; false when it cannot be
// opened or read.
bool read_whole(const char *name, std::vector<uint8_t> &out)
{
	RAIIPHYSFS_File f = PHYSFSX_openReadBuffered(name);
	if (!f)
		return false;
	const PHYSFS_sint64 length = PHYSFS_fileLength(f.get());
	// When the length is unknown, room for the maximum is taken and the read decides. A file
	// longer than the maximum is cut to it without an error.
	const std::size_t want = length < 0 ? PILOT_FILE_MAX : std::min<std::size_t>(static_cast<std::size_t>(length), PILOT_FILE_MAX);
	out.resize(want);
	const PHYSFS_sint64 got = PHYSFS_readBytes(f.get(), out.data(), want);
	if (got < 0)
		return false;
	// A short read still counts as success: the buffer shrinks to what arrived.
	out.resize(static_cast<std::size_t>(got));
	return true;
}

// Calls f(line) for every line of text (LF, CR or CR LF ends one), each cut
// to PLX_LINE_MAX characters; f returns false to stop.
template <typename F>
void for_each_line(std::string_view text, F &&f)
{
	while (!text.empty())
	{
		const std::size_t end = text.find_first_of("\r\n");
		// When no line end is left, end is npos and the minimum gives PLX_LINE_MAX. The characters
		// beyond the cut are dropped, not passed on as another line. The copy is zero-terminated,
		// which the callbacks rely on when they hand parts of it to C functions.
		std::string line(text.substr(0, std::min(end, PLX_LINE_MAX)));
		// The last line may lack an end. Otherwise the end is removed too, and CR LF counts as
		// one: for "a\r\nb" end is 1, three characters go and "b" remains. Without that test an
		// empty line would follow each CR LF.
		if (end == std::string_view::npos)
			text = {};
		else
			text.remove_prefix(end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1));
		if (!f(line))
			return;
	}
}

bool same_text(std::string_view a, std::string_view b)
{
	// The lengths are compared first, so strncasecmp stays within both views, which need not be
	// zero-terminated.
	return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The leading decimal value of text (trailing characters ignored).
int leading_int(const char *text)
{
	// Text without leading digits gives 0, so a key with an empty value stores 0 and does not keep
	// its old value.
	return static_cast<int>(std::strtol(text, nullptr, 10));
}

template <std::size_t N>
void print_pattern_array(std::string &out, const char *name, const std::array<int, N> &array)
{
	char line[64];
	for (std::size_t i = 0; i < N; ++i)
	{
		// Writes the form that convert_pattern_array reads back, for example "sensitivity3=8" for
		// element 3.
		std::snprintf(line, sizeof(line), "%s%zu=%d\n", name, i, array[i]);
		out += line;
	}
}

// The attribute lets the compiler check the arguments against the format, which is the second
// parameter.
void appendf(std::string &out, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void appendf(std::string &out, const char *fmt, ...)
{
	// One call can add at most 127 characters. Longer text would be cut and lose its closing
	// newline, so each setting gets a call of its own.
	char line[128];
	va_list ap;
	va_start(ap, fmt);
	std::vsnprintf(line, sizeof(line), fmt, ap);
	va_end(ap);
	out += line;
}

int clamped(int v, int lo, int hi)
{
	return std::clamp(v, lo, hi);
}

// The weapon slot of a weapon-key digit: 1 to 9 the first nine, 0 the tenth.
int weapon_key_slot(std::string_view key)
{
	if (key.size() != 1 || key[0] < '0' || key[0] > '9')
		return -1;
	return key[0] == '0' ? 9 : key[0] - '1';
}

// The name under which the current mission's highest level is kept: its
// file name without extension, empty for a built-in mission.
const char *current_mission_name()
{
	// Having no mission loaded gives the empty name as well, so both cases share one entry.
	return Current_mission && !Current_mission->builtin_hogsize ? Current_mission->file_name() : "";
}

// The entry of the current mission in the highest-level table, appended
// when there is none (the last one reused when the table is full).
hli &find_hli_entry()
{
	auto &cfg = PlayerCfg;
	const char *const name = current_mission_name();
	// Names are stored cut to their first HLI_NAME_SIZE characters, so only
	// those are compared: a mission with a longer name finds its entry again.
	for (unsigned i = 0; i < cfg.NHighestLevels && i < MAX_MISSIONS; ++i)
		if (!strncasecmp(cfg.HighestLevels[i].Shortname.data(), name, HLI_NAME_SIZE))
			return cfg.HighestLevels[i];
	// With a full table the count stays, and the entry taken below is the last one, whose former
	// mission and level are wiped.
	if (cfg.NHighestLevels < MAX_MISSIONS)
		++cfg.NHighestLevels;
	hli &e = cfg.HighestLevels[cfg.NHighestLevels - 1];
	e = {};
	std::memcpy(e.Shortname.data(), name, strnlen(name, HLI_NAME_SIZE));
	return e;
}

} // namespace

// Returns false before touching out when the callsign fails pilot_name_is_valid, so a caller must
// test the result before using the name.
bool pilot_file_name(std::array<char, 32> &out, const char *extension)
{
	const auto &callsign = Players[Player_num].callsign;
	// The length is bounded because a callsign may fill its field without a terminating zero.
	const std::string_view name(callsign.data(), strnlen(callsign.data(), CALLSIGN_LEN));
	if (!pilot_name_is_valid(name))
		return false;
	// The longest name made here, "Players/" with 8 characters and a three-letter extension, takes
	// 20 characters and its zero, which fits the 32.
	std::snprintf(out.data(), out.size(), "%s%.8s.%s", CGameArg.SysUsePlayersDir ? "Players/" : "", callsign.data(), extension);
	return true;
}

void playsave_set_messagebox(playsave_messagebox_fn fn)
{
	messagebox = fn ? fn : default_messagebox;
}

// Each list names every weapon once and the marker once, the form that check_weapon_reorder
// accepts.
void InitWeaponOrdering()
{
#if VK_GAME == 1
	PlayerCfg.PrimaryOrder = {4, 3, 2, 1, 0, ORDER_NEVER_AUTOSELECT};
	PlayerCfg.SecondaryOrder = {4, 3, 1, 0, ORDER_NEVER_AUTOSELECT, 2};
#else
	PlayerCfg.PrimaryOrder = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, ORDER_NEVER_AUTOSELECT};
	PlayerCfg.SecondaryOrder = {9, 8, 4, 3, 1, 5, 0, ORDER_NEVER_AUTOSELECT, 7, 6, 2};
#endif // VK_GAME == 1
}

int new_player_config()
{
	auto &cfg = PlayerCfg;
	// Clears everything first, so a setting not named below starts at its type's default.
	cfg = {};
	InitWeaponOrdering();
	cfg.KeySettings = DefaultKeySettings;
	cfg.KeySettingsSorvale = DefaultKeySettingsSorvale;
	cfg.DefaultDifficulty = 1;
	cfg.AutoLeveling = 1;
	// The single entry has no name, which is what current_mission_name gives for a built-in
	// mission, so that mission starts with level 1 reached.
	cfg.NHighestLevels = 1;
	cfg.HighestLevels[0].LevelNum = 1;
	cfg.KeyboardSens.fill(16);
	cfg.JoystickSens.fill(8);
	cfg.JoystickSpeed.fill(16);
	cfg.MouseSens.fill(8);
	cfg.MouseFSIndicator = 1;
	for (std::size_t i = 0; i < cfg.NetworkMessageMacro.size(); ++i)
		std::snprintf(cfg.NetworkMessageMacro[i].data(), MAX_MESSAGE_LEN, "%s", DEFAULT_MACROS[i]);
	cfg.ReticleRGBA = {0, 32, 0, 0};
	cfg.MissileViewEnabled = MissileViewMode::EnabledSelfOnly;
	cfg.HeadlightActiveDefault = 1;
	std::strcpy(cfg.GuidebotName.data(), DEFAULT_GUIDEBOT_NAME);
	cfg.GuidebotNameReal = cfg.GuidebotName;
	cfg.EscortHotKeys = 1;
	// Comes last so that the controls are set from the key settings filled in above.
	kc_set_controls();
	return 1;
}

// Repairs instead of refusing: a valid order is left alone, and any other is replaced as a whole
// by the marker followed by 0, 1, 2 and so on.
void check_weapon_reorder(weapon_order &order)
{
	// Each weapon number below the order's length - 1 and the marker once.
	constexpr std::size_t weapons = WEAPON_ORDER_LENGTH - 1;
	std::array<bool, WEAPON_ORDER_LENGTH> seen{};
	bool valid = true;
	for (const uint8_t w : order)
	{
		// Also keeps the index into seen within its bounds.
		if (w != ORDER_NEVER_AUTOSELECT && w >= weapons)
		{
			valid = false;
			break;
		}
		// The marker takes the last slot. The order has exactly as many entries as there are
		// slots, so if none repeats, none is missing, and no separate test for absent weapons is
		// needed.
		const std::size_t slot = w == ORDER_NEVER_AUTOSELECT ? weapons : w;
		if (seen[slot])
		{
			valid = false;
			break;
		}
		seen[slot] = true;
	}
	if (valid)
		return;
	order[0] = ORDER_NEVER_AUTOSELECT;
	for (std::size_t i = 0; i < weapons; ++i)
		order[i + 1] = static_cast<uint8_t>(i);
}

// Uses unsigned arithmetic, where overflow wraps by definition. Changing a constant or the order
// of steps changes the result for the same counts, so a value computed earlier would no longer
// compare equal.
uint32_t plr_integrity(const int kills, const int killed)
{
	// A fixed mixing of the two counts: any edit of either changes it.
	uint32_t h = 0x9e3779b9u ^ (static_cast<uint32_t>(kills) * 0x85ebca6bu);
	// The two shifts add up to 32 and so rotate h left by 13 bits, losing none.
	h = (h << 13 | h >> 19) * 5 + 0xe6546b64u;
	h ^= static_cast<uint32_t>(killed) * 0xc2b2ae35u;
	h ^= h >> 16;
	h *= 0x27d4eb2fu;
	h ^= h >> 15;
	return h;
}

void plr_read_highest_levels(plr_cursor &f, const unsigned n, player_config &cfg)
{
	// A file that counts more missions than the table holds keeps the first
	// MAX_MISSIONS; the others are passed over.
	const unsigned kept = std::min<unsigned>(n, MAX_MISSIONS);
	// Runs over all n records, including those that are not kept, so that the cursor stands behind
	// the last one for whatever is read next.
	for (unsigned i = 0; i < n; ++i)
	{
		hli e;
		// On a short file this fills the name with zeros and the level below becomes 0, so the
		// record holds no uninitialised bytes. The cursor remembers the shortage for the caller.
		f.take(e.Shortname.data(), HLI_NAME_SIZE);
		e.LevelNum = f.u8();
		if (i < kept)
			cfg.HighestLevels[i] = e;
	}
	cfg.NHighestLevels = static_cast<uint16_t>(kept);
}

void plr_read_macros(plr_cursor &f, const std::size_t field, player_config &cfg)
{
	// A macro that fills its field without a zero is cut to the characters
	// the table holds.
	for (auto &m : cfg.NetworkMessageMacro)
	{
		std::array<char, MAX_MESSAGE_LEN> buf{};
		// The field must not be larger than MAX_MESSAGE_LEN, since that many bytes are written
		// into buf. A shorter field leaves zeros behind it.
		f.take(buf.data(), field);
		buf.back() = 0;
		m = buf;
	}
}

void plr_write_highest_levels(plr_writer &w, const player_config &cfg)
{
	// The count written and the records that follow come from the same capped number, so a reader
	// that trusts the count stays in step.
	const unsigned n = std::min<unsigned>(cfg.NHighestLevels, MAX_MISSIONS);
	w.u16(static_cast<uint16_t>(n));
	for (unsigned i = 0; i < n; ++i)
	{
		w.bytes(cfg.HighestLevels[i].Shortname.data(), HLI_NAME_SIZE);
		w.u8(cfg.HighestLevels[i].LevelNum);
	}
}

// Run after the pilot and options files have been read, since either can hold numbers out of
// range. Numbers are pulled to the nearest bound, while modes that name no known choice go back to
// a default. The weapon orders are not checked here.
void clamp_player_config(player_config &cfg)
{
	for (int &v : cfg.KeyboardSens)
		v = clamped(v, 0, SENSITIVITY_MAX);
	for (auto *a : {&cfg.JoystickSens, &cfg.JoystickLinear, &cfg.JoystickSpeed, &cfg.MouseSens})
		for (int &v : *a)
			v = clamped(v, 0, SENSITIVITY_MAX);
	for (int &v : cfg.JoystickDead)
		v = clamped(v, 0, JOYSTICK_DEAD_MAX);
	for (int &v : cfg.MouseOverrun)
		v = clamped(v, 0, MOUSE_OVERRUN_MAX);
	cfg.MouseFSDead = clamped(cfg.MouseFSDead, 0, MOUSE_FS_DEAD_MAX);
	cfg.ReticleSize = clamped(cfg.ReticleSize, 0, RETICLE_SIZE_MAX);
	// The colour is looked up doubled and squared against the palette every
	// frame: keep each part within a byte.
	for (int &v : cfg.ReticleRGBA)
		v = clamped(v, 0, 255);
	if (cfg.ReticleType > RETICLE_TYPE_MAX)
		cfg.ReticleType = 0;
	// The cast turns a negative value into a very large one, so a single comparison catches both
	// ends: -1 becomes 4294967295 and is reset.
	if (static_cast<unsigned>(cfg.HudMode) > static_cast<unsigned>(HudType::Hidden))
		cfg.HudMode = HudType::Standard;
	if (static_cast<unsigned>(cfg.RespawnMode) > static_cast<unsigned>(RespawnPress::Fire))
		cfg.RespawnMode = RespawnPress::Any;
	if (static_cast<unsigned>(cfg.NoFireAutoselect) > static_cast<unsigned>(FiringAutoselectMode::Delayed))
		cfg.NoFireAutoselect = FiringAutoselectMode::Immediate;
	for (int &m : cfg.CockpitMode)
		if (m < 0 || m > 4)
			m = 0;
	// A mouse has three axes (x, y, wheel): an axis slot naming another
	// would index past the mouse's axis values.
	for (std::size_t i = 0; i < kc_mouse.size(); ++i)
		if (kc_mouse[i].type == kc_type::mouse_axis && cfg.KeySettings[2][i] > 2 && cfg.KeySettings[2][i] != KC_UNBOUND)
			cfg.KeySettings[2][i] = KC_UNBOUND;
	// An empty table gets the unnamed level 1 entry that a new pilot starts with.
	if (!cfg.NHighestLevels)
	{
		cfg.NHighestLevels = 1;
		cfg.HighestLevels[0] = {};
		cfg.HighestLevels[0].LevelNum = 1;
	}
}

// Takes a key made of the name and an index: with the name "sensitivity", the key "sensitivity3"
// sets array[3]. False means that the key is not one of this array's and nothing was stored, which
// lets callers try several names in turn.
bool convert_pattern_array(std::string_view name, std::span<int> array, std::string_view key, const char *text)
{
	// A key no longer than the name has no index and is refused.
	if (key.size() <= name.size() || !same_text(key.substr(0, name.size()), name))
		return false;
	const std::string_view digits = key.substr(name.size());
	std::size_t index = 0;
	for (const char c : digits)
	{
		if (c < '0' || c > '9')
			return false;
		index = index * 10 + static_cast<std::size_t>(c - '0');
		// Tested after each digit, so a long row of digits is refused before index can overflow.
		if (index >= array.size())
			return false;
	}
	array[index] = leading_int(text);
	return true;
}

// Works as a small state machine: outside a section a line names the next one, and inside it lines
// are "key=value" until "[end]". Settings the text doesn't mention keep the value they had, so cfg
// must be filled beforehand.
void plx_read(std::string_view text, player_config &cfg)
{
	enum class section
	{
		none,
		keyboard,
		joystick,
		mouse,
		weapon_keys,
		// Only game 1 lists this section in the table below; in game 2 its lines count as unknown
		// and are passed over.
		weapon_reorder,
		cockpit,
		toggles,
		graphics,
		version,
		unknown,
	};
	struct known_section
	{
		const char *name;
		section s;
	};
	static constexpr known_section sections[] = {
		{"[keyboard]", section::keyboard},
		{"[joystick]", section::joystick},
		{"[mouse]", section::mouse},
		{"[weapon keys v2]", section::weapon_keys},
#if VK_GAME == 1
		{"[weapon reorder]", section::weapon_reorder},
#endif // VK_GAME == 1
		{"[cockpit]", section::cockpit},
		{"[toggles]", section::toggles},
		{"[graphics]", section::graphics},
		{"[plx version]", section::version},
	};
	section in = section::none;
	for_each_line(text, [&](const std::string &line)
	              {
		if (in == section::none)
		{
			// An "[end]" outside any section stops the reading; the one inside a section merely
			// closes it.
			if (same_text(line, "[end]"))
				return false;
			// Skipped explicitly, because otherwise the header would open an unknown section that
			// swallows everything up to the first "[end]".
			if (same_text(line, PLX_HEADER))
				return true;
			in = section::unknown;
			for (const auto &k : sections)
				if (same_text(line, k.name))
					in = k.s;
			return true;
		}
		if (same_text(line, "[end]"))
		{
			in = section::none;
			return true;
		}
		// The key ends at the first equals sign, so a value may contain further ones. The value
		// pointer refers to this line's own copy and is valid for this call only.
		const std::size_t eq = line.find('=');
		if (in == section::unknown || eq == std::string::npos)
			return true;
		const std::string key = line.substr(0, eq);
		const char *const value = line.c_str() + eq + 1;
		auto is = [&](const char *k) { return same_text(key, k); };
		switch (in)
		{
		case section::keyboard:
			convert_pattern_array("sensitivity", cfg.KeyboardSens, key, value);
			break;
		case section::joystick:
			// The chain stops at the first name that accepts the key; a key that none accepts is
			// ignored.
			convert_pattern_array("sensitivity", cfg.JoystickSens, key, value) || convert_pattern_array("linearity", cfg.JoystickLinear, key, value) || convert_pattern_array("speed", cfg.JoystickSpeed, key, value) || convert_pattern_array("deadzone", cfg.JoystickDead, key, value);
			break;
		case section::mouse:
			if (is("flightsim"))
				cfg.MouseFlightSim = static_cast<uint8_t>(leading_int(value));
			else if (is("fsdead"))
				cfg.MouseFSDead = leading_int(value);
			else if (is("fsindi"))
				cfg.MouseFSIndicator = leading_int(value);
			else
				convert_pattern_array("sensitivity", cfg.MouseSens, key, value) || convert_pattern_array("overrun", cfg.MouseOverrun, key, value);
			break;
		case section::weapon_keys:
			if (const int slot = weapon_key_slot(key); slot >= 0)
			{
				unsigned k, j, m;
				// All three numbers must be present, otherwise the slot keeps its settings.
				if (std::sscanf(value, "0x%x,0x%x,0x%x", &k, &j, &m) == 3)
				{
					// Each slot owns three neighbouring entries: key "4" is slot 3 and fills
					// entries 9, 10 and 11. The casts keep the lowest 8 bits.
					cfg.KeySettingsSorvale[slot * 3] = static_cast<uint8_t>(k);
					cfg.KeySettingsSorvale[slot * 3 + 1] = static_cast<uint8_t>(j);
					cfg.KeySettingsSorvale[slot * 3 + 2] = static_cast<uint8_t>(m);
				}
			}
			break;
		case section::weapon_reorder:
			if (is("primary") || is("secondary"))
			{
				unsigned w[6];
				if (std::sscanf(value, "0x%x,0x%x,0x%x,0x%x,0x%x,0x%x", &w[0], &w[1], &w[2], &w[3], &w[4], &w[5]) == 6)
				{
					weapon_order &order = is("primary") ? cfg.PrimaryOrder : cfg.SecondaryOrder;
					for (std::size_t i = 0; i < order.size() && i < 6; ++i)
						order[i] = static_cast<uint8_t>(w[i]);
					// Checked here because the later clamping does not look at weapon orders; one
					// with a repeated or unknown weapon is replaced at once.
					check_weapon_reorder(order);
				}
			}
			break;
		case section::cockpit:
			if (is("hud"))
				cfg.HudMode = static_cast<HudType>(leading_int(value));
			else if (is("rettype"))
				cfg.ReticleType = static_cast<uint8_t>(leading_int(value));
			else if (is("retrgba"))
			{
				int c[4];
				// The colour is taken only when all four parts are given. %i also accepts
				// hexadecimal and octal, so "010" reads as 8.
				if (std::sscanf(value, "%i,%i,%i,%i", &c[0], &c[1], &c[2], &c[3]) == 4)
					std::copy(c, c + 4, cfg.ReticleRGBA.begin());
			}
			else if (is("retsize"))
				cfg.ReticleSize = leading_int(value);
#if VK_GAME == 1
			else if (is("mode"))
				cfg.CockpitMode[0] = cfg.CockpitMode[1] = leading_int(value);
#endif // VK_GAME == 1
			break;
		case section::toggles:
		{
			// Pairs a key with a setter, since the fields differ in type and one pointer type
			// could not reach them all. Where a setter casts to a byte, 256 becomes 0.
			struct toggle
			{
				const char *name;
				void (*set)(player_config &, int);
			};
			static constexpr toggle toggles[] = {
#if VK_GAME == 1
			    {"bombgauge", [](player_config &c, int v) { c.BombGauge = v; }},
#else
			    {"escorthotkeys", [](player_config &c, int v) { c.EscortHotKeys = v; }},
#endif // VK_GAME == 1
			    {"persistentdebris", [](player_config &c, int v) { c.PersistentDebris = v; }},
			    {"prshot", [](player_config &c, int v) { c.PRShot = v; }},
			    {"noredundancy", [](player_config &c, int v) { c.NoRedundancy = static_cast<uint8_t>(v); }},
			    {"multimessages", [](player_config &c, int v) { c.MultiMessages = static_cast<uint8_t>(v); }},
			    {"multipinghud", [](player_config &c, int v) { c.MultiPingHud = static_cast<uint8_t>(v); }},
			    {"norankings", [](player_config &c, int v) { c.NoRankings = static_cast<uint8_t>(v); }},
			    {"automapfreeflight", [](player_config &c, int v) { c.AutomapFreeFlight = static_cast<uint8_t>(v); }},
			    {"nofireautoselect", [](player_config &c, int v) { c.NoFireAutoselect = static_cast<FiringAutoselectMode>(v); }},
			    {"cycleautoselectonly", [](player_config &c, int v) { c.CycleAutoselectOnly = static_cast<uint8_t>(v); }},
			    {"cloakinvultimer", [](player_config &c, int v) { c.CloakInvulTimer = static_cast<uint8_t>(v); }},
			    {"respawnkey", [](player_config &c, int v) { c.RespawnMode = static_cast<RespawnPress>(v); }},
			};
			for (const auto &t : toggles)
				if (is(t.name))
					t.set(cfg, leading_int(value));
			break;
		}
		case section::graphics:
			if (is("alphaeffects"))
				cfg.AlphaEffects = leading_int(value);
			else if (is("dynlightcolor"))
				cfg.DynLightColor = leading_int(value);
			break;
		case section::version:
			if (is("plx version"))
			{
				int major, minor, micro;
				// Changes the mouse settings already in cfg, so the pilot file has to be read
				// before the options; otherwise its key settings would overwrite the cleared
				// slots.
				if (std::sscanf(value, "%i.%i.%i", &major, &minor, &micro) == 3 && major == 0 && minor == 56 && micro == 0)
					for (const std::size_t i : PLX_056_CLEARED_MOUSE)
						cfg.KeySettings[2][i] = KC_UNBOUND;
			}
			break;
		case section::none:
		case section::unknown:
			break;
		}
		return true; });
}

// The counterpart of plx_read: section names and keys must stay the same in both, or a setting is
// written and then ignored when read.
std::string plx_write(const player_config &cfg)
{
	std::string out;
	out += PLX_HEADER;
	out += "\n[keyboard]\n";
	print_pattern_array(out, "sensitivity", cfg.KeyboardSens);
	out += "[end]\n[joystick]\n";
	print_pattern_array(out, "sensitivity", cfg.JoystickSens);
	print_pattern_array(out, "linearity", cfg.JoystickLinear);
	print_pattern_array(out, "speed", cfg.JoystickSpeed);
	print_pattern_array(out, "deadzone", cfg.JoystickDead);
	out += "[end]\n[mouse]\n";
	appendf(out, "flightsim=%d\n", cfg.MouseFlightSim);
	print_pattern_array(out, "sensitivity", cfg.MouseSens);
	print_pattern_array(out, "overrun", cfg.MouseOverrun);
	appendf(out, "fsdead=%d\n", cfg.MouseFSDead);
	appendf(out, "fsindi=%d\n", cfg.MouseFSIndicator);
	out += "[end]\n[weapon keys v2]\n";
	// The reverse of weapon_key_slot: slots 0 to 8 are written as keys 1 to 9, and slot 9 as (9 +
	// 1) % 10 = 0.
	for (std::size_t slot = 0; slot < 10; ++slot)
		appendf(out, "%zu=0x%x,0x%x,0x%x\n", (slot + 1) % 10, cfg.KeySettingsSorvale[slot * 3], cfg.KeySettingsSorvale[slot * 3 + 1], cfg.KeySettingsSorvale[slot * 3 + 2]);
	out += "[end]\n";
#if VK_GAME == 1
	out += "[weapon reorder]\n";
	for (const auto *const e : {&cfg.PrimaryOrder, &cfg.SecondaryOrder})
	{
		const weapon_order &o = *e;
		appendf(out, "%s=0x%x,0x%x,0x%x,0x%x,0x%x,0x%x\n", e == &cfg.PrimaryOrder ? "primary" : "secondary", o[0], o[1], o[2], o[3], o[4], o[5]);
	}
	out += "[end]\n";
#endif // VK_GAME == 1
	out += "[cockpit]\n";
#if VK_GAME == 1
	// One value stands for both entries of CockpitMode: the second is not written, and reading
	// sets both from this line.
	appendf(out, "mode=%i\n", cfg.CockpitMode[0]);
#endif // VK_GAME == 1
	appendf(out, "hud=%u\n", static_cast<unsigned>(cfg.HudMode));
	appendf(out, "rettype=%i\n", cfg.ReticleType);
	appendf(out, "retrgba=%i,%i,%i,%i\n", cfg.ReticleRGBA[0], cfg.ReticleRGBA[1], cfg.ReticleRGBA[2], cfg.ReticleRGBA[3]);
	appendf(out, "retsize=%i\n", cfg.ReticleSize);
	out += "[end]\n[toggles]\n";
#if VK_GAME == 1
	appendf(out, "bombgauge=%i\n", cfg.BombGauge);
#else
	appendf(out, "escorthotkeys=%i\n", cfg.EscortHotKeys);
#endif // VK_GAME == 1
	appendf(out, "persistentdebris=%i\n", cfg.PersistentDebris);
	appendf(out, "prshot=%i\n", cfg.PRShot);
	appendf(out, "noredundancy=%i\n", cfg.NoRedundancy);
	appendf(out, "multimessages=%i\n", cfg.MultiMessages);
	appendf(out, "multipinghud=%i\n", cfg.MultiPingHud);
	appendf(out, "norankings=%i\n", cfg.NoRankings);
	appendf(out, "automapfreeflight=%i\n", cfg.AutomapFreeFlight);
	appendf(out, "nofireautoselect=%i\n", static_cast<int>(cfg.NoFireAutoselect));
	appendf(out, "cycleautoselectonly=%i\n", cfg.CycleAutoselectOnly);
	appendf(out, "cloakinvultimer=%i\n", cfg.CloakInvulTimer);
	appendf(out, "respawnkey=%i\n", static_cast<int>(cfg.RespawnMode));
	out += "[end]\n[graphics]\n";
	appendf(out, "alphaeffects=%i\n", cfg.AlphaEffects);
	appendf(out, "dynlightcolor=%i\n", cfg.DynLightColor);
	out += "[end]\n[plx version]\n";
	appendf(out, "plx version=%s\n", PLX_VERSION);
	// The first "[end]" closes the version section, the second tells plx_read to stop.
	out += "[end]\n[end]\n";
	return out;
}

// The accepted characters contain no slash, dot or space, so a valid name can serve as a file name
// on its own. The ranges are spelled out so that the result does not depend on the locale.
bool pilot_name_is_valid(std::string_view name)
{
	if (name.empty() || name.size() > CALLSIGN_LEN)
		return false;
	for (const char c : name)
		if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
			return false;
	return true;
}

// Returns 0 when the pilot was read, 2 when there is no file yet and -1 on failure. With 2, or
// with an invalid callsign, PlayerCfg is left as it was; in the other cases it has at least been
// reset to defaults.
int read_player_file()
{
	std::array<char, 32> plr;
	if (!pilot_file_name(plr, "plr"))
	{
		con_printf(CON_URGENT, "Not reading a pilot file: the callsign is no pilot name.");
		return -1;
	}
	if (!PHYSFSX_exists_ignorecase(plr.data()))
		return 2;
	new_player_config();
	const char *const title = text_or(TXT_ERROR, "Error");
	const char *const ok = text_or(TXT_OK, "Ok");
	std::vector<uint8_t> bytes;
	if (!read_whole(plr.data(), bytes))
	{
		// Fetched before the message box runs, as other file calls could replace the last error.
		// It may be null, which is why the text below allows for that.
		const char *const why = PHYSFS_getLastError();
		const std::string text = std::string(PLR_READ_ERROR) + "\n\n" + (why ? why : "");
		messagebox(title, ok, text.c_str());
		return -1;
	}
	const plr_read_result r = plr_read(bytes, PlayerCfg);
	if (r.result < 0)
	{
		// The reader may have stored some fields before it refused the file, so what is there is
		// brought into range and applied to the controls.
		clamp_player_config(PlayerCfg);
		kc_set_controls();
		con_printf(CON_URGENT, "%s: %s", plr.data(), r.text >= 0 ? text_or(r.text, "old pilot file") : r.message.c_str());
		messagebox(title, ok, r.text >= 0 ? text_or(r.text, "old pilot file") : r.message.c_str());
		return -1;
	}
	if (r.cheated)
		messagebox(nullptr, CHEAT_BUTTON, CHEAT_TEXT);
	std::array<char, 32> plx;
	// The result needs no test: the same callsign has already passed for the ".plr" name.
	pilot_file_name(plx, "plx");
	std::vector<uint8_t> text;
	// A missing or unreadable options file is no error; the settings from the defaults and the
	// pilot file stand.
	if (PHYSFSX_exists_ignorecase(plx.data()) && read_whole(plx.data(), text))
		plx_read(std::string_view(reinterpret_cast<const char *>(text.data()), text.size()), PlayerCfg);
#if VK_GAME == 1
	// Game 1 keeps the lifetime counts of network games in their own file.
	plyr_read_stats();
#endif // VK_GAME == 1
	// Has to follow both files and precede the controls, so that kc_set_controls works from values
	// in range.
	clamp_player_config(PlayerCfg);
	kc_set_controls();
	// Saved only now, although the cheating was reported earlier: writing before the options were
	// read would have replaced the pilot's options file with defaults.
	if (r.cheated)
		write_player_file();
	return 0;
}

// Returns 0 on success and -1 on failure of the pilot file. Failing to write the options file is
// only logged and does not change the result.
int write_player_file()
{
	// Nothing is saved while a demo plays, and this counts as success.
	if (Newdemo_state == ND_STATE_PLAYBACK)
		return 0;
	std::array<char, 32> plr, plx;
	if (!pilot_file_name(plr, "plr") || !pilot_file_name(plx, "plx"))
		return -1;
	WriteConfigFile();
	// The directory must exist before either file is opened in it.
	if (CGameArg.SysUsePlayersDir)
		PHYSFS_mkdir("Players");
	{
		// The block ends the options file's object before the pilot file is opened.
		const std::string text = plx_write(PlayerCfg);
		PHYSFSX_atomic_file f(plx.data());
		f.write(text.data(), text.size());
		if (f.commit() != PHYSFSX_write_result::ok)
			con_printf(CON_URGENT, "Cannot write %s: %s", plx.data(), f.error());
	}
	const std::vector<uint8_t> bytes = plr_write(PlayerCfg);
	PHYSFSX_atomic_file f(plr.data());
	// Failing to open gives -1 without a message box; a failure while writing shows one.
	if (!f.is_open())
		return -1;
	f.write(bytes.data(), bytes.size());
	if (f.commit() != PHYSFSX_write_result::ok)
	{
		const std::string text = std::string(text_or(TXT_WRITE_ERROR, "Error writing pilot file")) + "\n\n" + f.error();
		messagebox(text_or(TXT_ERROR, "Error"), text_or(TXT_OK, "Ok"), text.c_str());
		return -1;
	}
	return 0;
}

int get_highest_level()
{
	// The result is not looked at: if the read fails, the level comes from whatever the record
	// then holds.
	read_player_file();
	// This may add an entry for the current mission to the table in memory, but nothing is written
	// to disk here.
	int level = find_hli_entry().LevelNum;
	// For a built-in mission the demo edition's entry counts too, and the higher level wins: 3
	// under the empty name and 7 under the demo's gives 7.
	if (!*current_mission_name())
		for (unsigned i = 0; i < PlayerCfg.NHighestLevels; ++i)
			if (!strncasecmp(PlayerCfg.HighestLevels[i].Shortname.data(), DEMO_MISSION_NAME, HLI_NAME_SIZE))
				level = std::max<int>(level, PlayerCfg.HighestLevels[i].LevelNum);
	return level;
}

void set_highest_level(const unsigned level)
{
	const int r = read_player_file();
	// A result of 2 goes on, so a pilot without a file gets one here. After a failure nothing is
	// written, which leaves a file that could not be read as it is.
	if (r != 0 && r != 2)
		return;
	hli &e = find_hli_entry();
	// The level is only ever raised. It is stored in one byte, so 300 is kept as 255.
	if (e.LevelNum < level)
		e.LevelNum = static_cast<uint8_t>(std::min(level, 255u));
	write_player_file();
}

// Unlike the options file this one has no sections, and its keys are compared with their exact
// case. Lines without an equals sign and unknown keys are passed over, so ng keeps its former
// values for them.
void ngp_read(std::string_view text, netgame_info &ng)
{
	for_each_line(text, [&](const std::string &line)
	              {
		const std::size_t eq = line.find('=');
		if (eq == std::string::npos)
			return true;
		const std::string key = line.substr(0, eq);
		const char *const value = line.c_str() + eq + 1;
		if (key == "game_name")
		{
			// A name that would not fit together with its zero is ignored as a whole, not
			// shortened.
			if (std::strlen(value) < ng.game_name.size())
				std::strcpy(ng.game_name.data(), value);
		}
		else if (key == "gamemode")
			convert_integer(ng.gamemode, value);
		else if (key == "RefusePlayers")
			convert_integer(ng.RefusePlayers, value);
		else if (key == "difficulty")
			convert_integer(ng.difficulty, value);
		else if (key == "game_flags")
		{
			uint8_t flags;
			// Replaces only the bits of the mask and keeps the others: a present 0x02 and a stored
			// 0x05 give 0x07, because 0x02 lies outside 0x7d.
			if (convert_integer(flags, value))
				ng.game_flag = static_cast<uint8_t>((ng.game_flag & ~NGP_GAME_FLAGS) | (flags & NGP_GAME_FLAGS));
		}
		else if (key == "AllowedItems")
			convert_integer(ng.AllowedItems, value);
		else if (key == "SpawnGrantedItems")
			convert_integer(ng.SpawnGrantedItems, value);
		else if (key == "DuplicatePrimaries" || key == "DuplicateSecondaries" || key == "DuplicateAccessories")
		{
			uint8_t n;
			// Three counts of 3 bits each share one number, starting at bits 0, 3 and 6.
			const unsigned shift = key == "DuplicatePrimaries" ? 0 : key == "DuplicateSecondaries" ? 3 : 6;
#if VK_GAME == 1
			if (shift == 6)
				return true;
#endif // VK_GAME == 1
			// A count above 7 would spill into its neighbour and is ignored. Storing 5 for the
			// secondaries clears bits 3 to 5 and sets 5 << 3 = 40, leaving the other counts alone.
			if (convert_integer(n, value) && n <= 7)
				ng.DuplicatePowerups = static_cast<uint16_t>((ng.DuplicatePowerups & ~(7u << shift)) | unsigned{n} << shift);
		}
#if VK_GAME == 2
		else if (key == "Allow_marker_view")
			convert_integer(ng.Allow_marker_view, value);
		else if (key == "AlwaysLighting")
			convert_integer(ng.AlwaysLighting, value);
#endif // VK_GAME == 2
		else if (key == "ShowEnemyNames")
			convert_integer(ng.ShowEnemyNames, value);
		else if (key == "BrightPlayers")
			convert_integer(ng.BrightPlayers, value);
		else if (key == "InvulAppear")
			convert_integer(ng.InvulAppear, value);
		else if (key == "KillGoal")
			::convert_integer(ng.KillGoal, value);
		else if (key == "PlayTimeAllowed")
			::convert_integer(ng.PlayTimeAllowed, value);
		else if (key == "control_invul_time")
			::convert_integer(ng.control_invul_time, value);
		else if (key == "PacketsPerSec")
			convert_integer(ng.PacketsPerSec, value);
		else if (key == "NoFriendlyFire")
			convert_integer(ng.NoFriendlyFire, value);
		else if (key == "Tracker")
			convert_integer(ng.Tracker, value);
		return true; });
}

std::string ngp_write(const netgame_info &ng)
{
	std::string out;
	// The key's 10 characters and at most 15 of the name stay within the 49 that for_each_line
	// keeps of a line.
	appendf(out, "game_name=%.15s\n", ng.game_name.data());
	appendf(out, "gamemode=%i\n", ng.gamemode);
	appendf(out, "RefusePlayers=%i\n", ng.RefusePlayers);
	appendf(out, "difficulty=%i\n", ng.difficulty);
	// Masked as in ngp_read, so the excluded bits do not reach the file.
	appendf(out, "game_flags=%i\n", ng.game_flag & NGP_GAME_FLAGS);
	appendf(out, "AllowedItems=%u\n", ng.AllowedItems);
	appendf(out, "SpawnGrantedItems=%i\n", ng.SpawnGrantedItems);
	appendf(out, "DuplicatePrimaries=%u\n", ng.DuplicatePowerups & 7u);
	appendf(out, "DuplicateSecondaries=%u\n", (ng.DuplicatePowerups >> 3) & 7u);
#if VK_GAME == 2
	appendf(out, "DuplicateAccessories=%u\n", (ng.DuplicatePowerups >> 6) & 7u);
	appendf(out, "Allow_marker_view=%i\n", ng.Allow_marker_view);
	appendf(out, "AlwaysLighting=%i\n", ng.AlwaysLighting);
#endif // VK_GAME == 2
	appendf(out, "ShowEnemyNames=%i\n", ng.ShowEnemyNames);
	appendf(out, "BrightPlayers=%i\n", ng.BrightPlayers);
	appendf(out, "InvulAppear=%i\n", ng.InvulAppear);
	appendf(out, "KillGoal=%i\n", ng.KillGoal);
	appendf(out, "PlayTimeAllowed=%i\n", ng.PlayTimeAllowed);
	appendf(out, "control_invul_time=%i\n", ng.control_invul_time);
	appendf(out, "PacketsPerSec=%i\n", ng.PacketsPerSec);
	appendf(out, "NoFriendlyFire=%i\n", ng.NoFriendlyFire);
	appendf(out, "Tracker=%i\n", ng.Tracker);
	// ngp_read has no case for this key and passes over it.
	appendf(out, "ngp version=%s\n", PLX_VERSION);
	return out;
}

// Leaves ng untouched when there is no valid callsign, no profile or no readable one. The tests
// run left to right, and the first fills the name that the others use.
void read_netgame_profile(netgame_info &ng)
{
	std::array<char, 32> name;
	std::vector<uint8_t> text;
	if (pilot_file_name(name, "ngp") && PHYSFSX_exists_ignorecase(name.data()) && read_whole(name.data(), text))
		ngp_read(std::string_view(reinterpret_cast<const char *>(text.data()), text.size()), ng);
}

void write_netgame_profile(const netgame_info &ng)
{
	std::array<char, 32> name;
	if (!pilot_file_name(name, "ngp"))
		return;
	const std::string text = ngp_write(ng);
	PHYSFSX_atomic_file f(name.data());
	f.write(text.data(), text.size());
	// A failure is only logged; the caller gets no sign of it.
	if (f.commit() != PHYSFSX_write_result::ok)
		con_printf(CON_URGENT, "Cannot write %s: %s", name.data(), f.error());
}

} // namespace vks
