/*
 * Build configuration: the game switch and the renderer switch.
 *
 * VK_GAME (1 or 2) is set only for code compiled once per game (similar/,
 * game1/, game2/); it selects the namespace vks, which is vk1 or vk2.
 * Code compiled once for both games lives in namespace vkc and must not
 * test VK_GAME. The names, capacities and record sizes that differ between
 * the games are all here; each module's header names the ones it uses.
 *
 * Exactly one of VK_USE_OGL (desktop OpenGL with GLU through SDL) and
 * VK_USE_OGLES (OpenGL ES 1.x through EGL) is set for the whole build tree,
 * by the build tree's header "vk-renderer.h": a file that tests them
 * includes it (scripts/check-renderer.sh).
 */
#pragma once

#if defined(VK_GAME)
#if VK_GAME == 1
#define vks vk1
#define VK_GAME_PROGRAM "vk1-sorvale"
#elif VK_GAME == 2
#define vks vk2
#define VK_GAME_PROGRAM "vk2-sorvale"
#else
#error "VK_GAME must be 1 or 2"
#endif // VK_GAME == 1
#endif // defined(VK_GAME)

// Per-game code sees the common engine's names without qualification.
namespace vkc {
}
#if defined(VK_GAME)
namespace vks {
using namespace vkc;
}
#endif // defined(VK_GAME)

#if defined(VK_GAME)
#include <cstddef>

// The program's name and version as the caption and the console show it.
#if VK_GAME == 1
#define VK_GAME_VERSION "Vornask 0.58.1"
#else
#define VK_GAME_VERSION "Vornask II 0.58.1"
#endif // VK_GAME == 1
// The ini file of command-line options in the user's directory.
#if VK_GAME == 1
#define INI_FILENAME "vk1.ini"
#else
#define INI_FILENAME "vk2.ini"
#endif // VK_GAME == 1
// Where the game's data may be installed for every user.
#if VK_GAME == 1
#define SHAREPATH "/usr/local/share/games/vk1-sorvale/"
#else
#define SHAREPATH "/usr/local/share/games/vk2-sorvale/"
#endif // VK_GAME == 1

// The demo files a build writes and reads (newdemo.h): the version byte,
// the game-type byte, and the entries of each ammunition list.
#if VK_GAME == 1
constexpr int DEMO_VERSION = 13;
constexpr int DEMO_GAME_TYPE = 2;
constexpr unsigned DEMO_AMMO_ENTRIES = 5;
#else
constexpr int DEMO_VERSION = 15;
constexpr int DEMO_GAME_TYPE = 3;
constexpr unsigned DEMO_AMMO_ENTRIES = 10;
#endif // VK_GAME == 1

// Player records of the game state (player.h).
#if VK_GAME == 1
constexpr unsigned MAX_PLAYER_RECORDS = 8;
#else
constexpr unsigned MAX_PLAYER_RECORDS = 12;
#endif // VK_GAME == 1

// Texts of the text table (text.h).
#if VK_GAME == 1
constexpr unsigned N_TEXT_STRINGS = 621;
#else
constexpr unsigned N_TEXT_STRINGS = 649;
#endif // VK_GAME == 1

namespace vks
{

#if VK_GAME == 1
// The minimised window's title and icon file.
constexpr char window_icon_title[] = "Vornask";
constexpr char window_icon_file[] = "vk1-sorvale.bmp";
// The environment variable that names the user's directory, and its default.
constexpr char home_variable[] = "VK1_SORVALE_HOME";
constexpr char default_user_dir[] = "~/.vk1-sorvale/";
// The palette of the menus and titles (gamepal.h).
constexpr char DEFAULT_PALETTE[] = "PALETTE.256";

// Capacities of the game tables.
constexpr std::size_t MAX_EFFECTS = 60;       // effects.h
constexpr std::size_t MAX_POWERUP_TYPES = 29; // powerup.h
constexpr std::size_t MAX_ROBOT_TYPES = 30;   // robot.h
constexpr std::size_t VCLIP_MAXNUM = 70;      // vclip.h
constexpr std::size_t MAX_CLIP_FRAMES = 20;   // wall.h
constexpr std::size_t MAX_WEAPON_TYPES = 30;  // weapon.h
// Glow values a polygon model program may set (interp.h).
constexpr std::size_t glow_array_size = 1;
// Bytes of one weapon in the game tables (weapon.h).
constexpr std::size_t WEAPON_INFO_RECORD_SIZE = 115;
// Pilot files and key bindings (playsave.h, kconfig.h): bytes of one row
// of bindings, entries of a weapon autoselect order, binding slots of the
// keyboard, joystick and mouse tables.
constexpr std::size_t KEY_SETTINGS_ROW = 50;
constexpr std::size_t WEAPON_ORDER_LENGTH = 6;
constexpr std::size_t MAX_CONTROLS_KEYBOARD = 50;
constexpr std::size_t MAX_CONTROLS_JOYSTICK = 48;
constexpr std::size_t MAX_CONTROLS_MOUSE = 29;
// The pause between two steps of the credits' scrolling, in ms (credits.h).
constexpr unsigned CREDITS_STEP_MS = 58;
#else
constexpr char window_icon_title[] = "Vornask II";
constexpr char window_icon_file[] = "vk2-sorvale.bmp";
constexpr char home_variable[] = "VK2_SORVALE_HOME";
constexpr char default_user_dir[] = "~/.vk2-sorvale/";
// The palette of the menus and titles, and the one read when a palette
// file is missing (gamepal.h).
constexpr char DEFAULT_PALETTE[] = "default.256";
constexpr char FALLBACK_PALETTE[] = "groupa.256";

constexpr std::size_t MAX_EFFECTS = 110;
constexpr std::size_t MAX_POWERUP_TYPES = 50;
constexpr std::size_t MAX_ROBOT_TYPES = 85;
constexpr std::size_t VCLIP_MAXNUM = 110;
constexpr std::size_t MAX_CLIP_FRAMES = 50;
constexpr std::size_t MAX_WEAPON_TYPES = 70;
constexpr std::size_t glow_array_size = 2;
// Bytes of one weapon in game tables of version 3 and later, and earlier.
constexpr std::size_t WEAPON_INFO_RECORD_SIZE = 125;
constexpr std::size_t WEAPON_INFO_V2_RECORD_SIZE = 118;
constexpr std::size_t KEY_SETTINGS_ROW = 60;
constexpr std::size_t WEAPON_ORDER_LENGTH = 11;
constexpr std::size_t MAX_CONTROLS_KEYBOARD = 57;
constexpr std::size_t MAX_CONTROLS_JOYSTICK = 56;
constexpr std::size_t MAX_CONTROLS_MOUSE = 30;
constexpr unsigned CREDITS_STEP_MS = 35;
#endif // VK_GAME == 1

} // namespace vks
#endif // defined(VK_GAME)

#if defined(VK_USE_OGL) && defined(VK_USE_OGLES)
#error "only one of VK_USE_OGL and VK_USE_OGLES may be defined"
#endif // renderer check
