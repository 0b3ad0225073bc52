/*
 * Pilot files: everything a pilot chooses lives in PlayerCfg and is kept per
 * pilot in a binary pilot file (".plr": bindings, weapon orders, highest
 * levels, macros, lifetime counts), a text options file (".plx") and the
 * last network game settings (".ngp"), all in the user's directory, under
 * "Players/" only with -use_players_dir.
 *
 * The readers take the file's bytes, so that tests and fuzzing feed them
 * any input; read_player_file opens the file, reports a bad one in a
 * message box and answers -1, never ending the program.
 */
#pragma once

#include "net_udp-addr.h"
#include "player.h"

#include "vkconfig.h"
#include "maths.h"
#include "mission.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The sizes that differ by game: KEY_SETTINGS_ROW, WEAPON_ORDER_LENGTH
// (vkconfig.h).

namespace vks
{

enum class HudType : uint8_t
{
	Standard = 0,
	Alternate1 = 1,
	Alternate2 = 2,
	Hidden = 3,
};

enum class RespawnPress : uint8_t
{
	Any = 0,
	Fire = 1,
};

enum class MissileViewMode : uint8_t
{
	None = 0,
	EnabledSelfOnly = 1,
	EnabledSelfAndAllies = 2,
};

enum class FiringAutoselectMode : uint8_t
{
	Immediate = 0,
	Never = 1,
	Delayed = 2,
};

// The highest level a pilot reached in one mission; also the record of
// the pilot file (9 name bytes, then the level).
constexpr std::size_t HLI_NAME_SIZE = 9;
struct hli
{
	std::array<char, HLI_NAME_SIZE> Shortname;
	uint8_t LevelNum;
};

// Characters of a chat macro, and of the guide robot's name.
constexpr std::size_t MAX_MESSAGE_LEN = 35;
constexpr std::size_t GUIDEBOT_NAME_LEN = 9;
// Weapon keys 1 to 9 and 0, each a key, a joystick and a mouse binding.
constexpr std::size_t MAX_SORVALE_BINDINGS = 30;
// The marker of the weapon orders below which nothing is autoselected.
constexpr uint8_t ORDER_NEVER_AUTOSELECT = 255;

using weapon_order = std::array<uint8_t, WEAPON_ORDER_LENGTH>;

struct player_config
{
	uint8_t ControlType;
	HudType HudMode;
	RespawnPress RespawnMode;
	weapon_order PrimaryOrder, SecondaryOrder;
	std::array<std::array<uint8_t, KEY_SETTINGS_ROW>, 3> KeySettings; // keyboard, joystick, mouse
	std::array<uint8_t, MAX_SORVALE_BINDINGS> KeySettingsSorvale;
	int DefaultDifficulty;
	int AutoLeveling;
	uint16_t NHighestLevels;
	std::array<hli, MAX_MISSIONS> HighestLevels;
	std::array<int, 5> KeyboardSens;
	std::array<int, 6> JoystickSens, JoystickDead, JoystickLinear, JoystickSpeed;
	uint8_t MouseFlightSim;
	std::array<int, 6> MouseSens, MouseOverrun;
	int MouseFSDead;
	int MouseFSIndicator;
	std::array<int, 2> CockpitMode; // chosen, current (cockpit_mode_t)
	std::array<int, 2> Cockpit3DView;
	std::array<std::array<char, MAX_MESSAGE_LEN>, 4> NetworkMessageMacro;
	int NetlifeKills, NetlifeKilled;
	uint8_t ReticleType;
	std::array<int, 4> ReticleRGBA;
	int ReticleSize;
	MissileViewMode MissileViewEnabled;
	int HeadlightActiveDefault;
	int GuidedInBigWindow;
	std::array<char, GUIDEBOT_NAME_LEN + 1> GuidebotName, GuidebotNameReal;
	int EscortHotKeys;
	int PersistentDebris, PRShot;
	uint8_t NoRedundancy, MultiMessages, MultiPingHud, NoRankings, AutomapFreeFlight;
	FiringAutoselectMode NoFireAutoselect;
	uint8_t CycleAutoselectOnly;
	uint8_t CloakInvulTimer;
	int AlphaEffects;
	int DynLightColor;
#if VK_GAME == 1
	int BombGauge;
#endif // VK_GAME == 1
};

extern player_config PlayerCfg;

// Clamps applied to what a file gives: past them a dead zone leaves no
// range to scale (the reader divides by 128 - 8 * dead and 512 - 8 *
// dead), an overrun or sensitivity runs away, a reticle is drawn off the
// screen.
constexpr int SENSITIVITY_MAX = 16;
constexpr int JOYSTICK_DEAD_MAX = 15;
constexpr int MOUSE_FS_DEAD_MAX = 15;
constexpr int MOUSE_OVERRUN_MAX = 16;
constexpr int RETICLE_SIZE_MAX = 4;
constexpr int RETICLE_TYPE_MAX = 10;

// The default autoselect orders.
void InitWeaponOrdering();
// Every field to its default, then the default bindings applied. Returns 1.
int new_player_config();

// What reading a pilot file found.
struct plr_read_result
{
	int result = 0;       // 0 read, -1 refused (message says why)
	std::string message;  // the text of the message box
	int text = -1;        // or, when not -1, the game text of that number
	bool cheated = false; // the integrity value did not match: counts zeroed
	bool swapped = false; // the file was written in the other byte order
};

// Read the ".plr" bytes over cfg (which the caller has put to the
// defaults); on a refusal cfg keeps what was read before the fault.
plr_read_result plr_read(std::span<const uint8_t> file, player_config &cfg);
// The ".plr" bytes of cfg.
std::vector<uint8_t> plr_write(const player_config &cfg);
// Read the ".plx" text over cfg; lines of at most 49 characters.
void plx_read(std::string_view text, player_config &cfg);
// The ".plx" text of cfg.
std::string plx_write(const player_config &cfg);
// The value stored in the pilot file that lets the reader notice edited
// lifetime counts.
uint32_t plr_integrity(int kills, int killed);
// Replace an order that does not hold each weapon number and the marker
// exactly once by the marker followed by the weapons in turn.
void check_weapon_reorder(weapon_order &order);
// Keep what a file gave within the ranges the controls and the reticle can use.
void clamp_player_config(player_config &cfg);

// Whether name can be a pilot's name: 1 to 8 letters, digits, '_' or '-'.
// Pilot names become file names, so nothing else may be used.
bool pilot_name_is_valid(std::string_view name);

// How a refused or unwritable pilot file is reported: a message box with
// one button, by default; tests put their own in its place (null puts the
// message box back).
using playsave_messagebox_fn = int (*)(const char *title, const char *button, const char *text);
void playsave_set_messagebox(playsave_messagebox_fn fn);

// Read the local player's pilot files into PlayerCfg: 0 on success, 2 when
// there is no ".plr" (nothing changed), -1 after a reported failure.
int read_player_file();
// Write the configuration file, the ".plx" and the ".plr" (not while a demo
// plays back). Returns 0 when the ".plr" was written.
int write_player_file();

// The local pilot's highest level in the current mission.
int get_highest_level();
void set_highest_level(unsigned level);

// The network game being played: the settings that a pilot's ".ngp"
// keeps, the game's state that its machines share and, per player slot,
// its address, callsign, state, rank, ping (milliseconds) and the time of
// its last packet.
struct netgame_info
{
	std::array<char, 16> game_name;
	uint8_t gamemode;
	uint8_t RefusePlayers;
	uint8_t difficulty;
	uint8_t game_flag; // closed 0x01, shown on map 0x04, hoard 0x08, team hoard 0x10, end of level 0x20, forming 0x40
	uint32_t AllowedItems;
	uint16_t SpawnGrantedItems;
	uint16_t DuplicatePowerups; // primaries bits 0-2, secondaries 3-5, accessories 6-8
	int16_t Allow_marker_view, AlwaysLighting, ShowEnemyNames, BrightPlayers, InvulAppear;
	int KillGoal, PlayTimeAllowed, control_invul_time;
	int16_t PacketsPerSec;
	uint8_t NoFriendlyFire, Tracker;
	std::array<char, 26> mission_title;
	int levelnum;
	std::array<std::array<char, 9>, 2> team_name;
	struct netplayer_info
	{
		_sockaddr addr;
		callsign_t callsign;
		int8_t connected;
		uint8_t rank;
		int ping;
		vkc::fix64 LastPacketTime;
	};
	std::array<netplayer_info, 8> players;
	std::array<char, 9> mission_name;
	uint8_t game_status, numplayers, max_numplayers, numconnected;
	uint8_t team_vector, SecludedSpawns, PacketLossPrevention;
	uint16_t segments_checksum;
	vkc::fix level_time;
	int monitor_vector;
	std::array<int, 8> locations;
	std::array<std::array<int16_t, 8>, 8> kills;
	std::array<int16_t, 2> team_kills;
	std::array<int16_t, 8> killed, player_kills;
	std::array<int, 8> player_score;
	std::array<uint32_t, 8> net_player_flags;
	// The UDP side: the host's address, its version (four values) from the
	// last info or version reply, whether a full info (1) or a version
	// reply (-1) arrived, the local slot and the game's random number.
	struct udp_protocol_info
	{
		_sockaddr addr;
		std::array<uint16_t, 4> program_iver;
		int valid;
		uint8_t your_index;
		uint32_t GameID;
	} protocol;
};
// The ".ngp" text over ng (a missing file leaves it unchanged).
void ngp_read(std::string_view text, netgame_info &ng);
std::string ngp_write(const netgame_info &ng);
void read_netgame_profile(netgame_info &ng);
void write_netgame_profile(const netgame_info &ng);

// A key made of name and a decimal index below array.size() stores the
// leading decimal value of text there; whether the key matched.
bool convert_pattern_array(std::string_view name, std::span<int> array, std::string_view key, const char *text);

} // namespace vks
