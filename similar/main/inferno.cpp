/*
 * The program's entry point: start-up in a fixed order (file layer and
 * options, console and log, game archives, texts and configuration, SDL and
 * the devices, display, palette and fonts, titles, game data, main menu),
 * the event loop until no window is left, and shut-down.
 */
#include "args.h"
#include "bm.h"
#include "config.h"
#include "console.h"
#include "display.h"
#include "errors.h"
#include "game.h"
#include "gamefont.h"
#include "gamepal.h"
#include "inferno.h"
#include "key.h"
#include "menu.h"
#include "mission.h"
#include "movie.h"
#include "physfsx.h"
#include "piggy.h"
#include "player.h"
#include "playsave.h"
#include "text.h"
#include "texmap.h"
#include "texmerge.h"
#include "titles.h"
#include "window.h"

#include "vk-renderer.h"

#include <physfs.h>

#if defined(VK_USE_OGLES)
#include <sys/prctl.h>
#endif // defined(VK_USE_OGLES)

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <locale>
#include <string_view>

using namespace vks;

namespace {

#if VK_GAME == 1
constexpr char hog_missing[] = "similar/main/inferno:433: Could not find a valid hog file (vornask.hog)\nPossible locations are:\n\t$HOME/.vk1-sorvale\n\t/usr/local/share/games/vk1-sorvale/\n\tIn a subdirectory called 'Data'\nOr use the -hogdir option to specify an alternate location.";
#else
constexpr char hog_missing[] = "similar/main/inferno:433: Could not find a valid hog file (vornask2.hog or vn2demo.hog)\nPossible locations are:\n\t$HOME/.vk2-sorvale\n\t/usr/local/share/games/vk2-sorvale/\n\tIn a subdirectory called 'Data'\nOr use the -hogdir option to specify an alternate location.";
#endif // VK_GAME == 1

// Log a fixed start-up or shut-down line.
template <std::size_t N>
void log_line(int priority, const char (&text)[N])
{
	con_puts(priority, text, N - 1);
}

// A HOG archive cut short still mounts, and the members past the cut are
// simply missing: say so at once, naming the archive and the member it
// ends in, so that the error a missing member leads to has its cause in the
// log just before it.
void check_hog_whole(const char *hog)
{
	const RAIIPHYSFS_File f{PHYSFS_openRead(hog)};
	if (!f)
		return;
	const PHYSFS_sint64 length = PHYSFS_fileLength(f);
	char signature[3];
	if (length < 3 || PHYSFS_readBytes(f, signature, 3) != 3 || std::memcmp(signature, "DHF", 3))
		return;
	PHYSFS_sint64 at = 3;
	while (at < length)
	{
		std::array<char, 14> name{};
		std::array<uint8_t, 4> size;
		const bool header = PHYSFS_readBytes(f, name.data(), 13) == 13 && PHYSFS_readBytes(f, size.data(), 4) == 4;
		name[13] = 0;
		at += 17 + (header ? static_cast<PHYSFS_sint64>(size[0] | size[1] << 8 | size[2] << 16 | static_cast<uint32_t>(size[3]) << 24) : 0);
		if (!header || at > length)
		{
			con_printf(CON_URGENT, "The archive <%s> is cut short: it ends inside %s <%s>; the members after it are missing", hog, header ? "its member" : "the header of member", name.data());
			return;
		}
		if (!PHYSFS_seek(f, static_cast<PHYSFS_uint64>(at)))
			return;
	}
}

// Mount the main game archive; without one the program cannot run.
void mount_main_hog()
{
#if VK_GAME == 1
	if (!PHYSFSX_addRelToSearchPath("vornask.hog", 1))
		UserError_puts(hog_missing, sizeof(hog_missing) - 1);
	check_hog_whole("vornask.hog");
	// The sizes of the two Macintosh editions' archives.
	const int size = PHYSFSX_fsize("vornask.hog");
	if (size == 3370339 || size == 7456179)
		MacHog = 1;
#else
	if (PHYSFSX_addRelToSearchPath("vornask2.hog", 1))
		check_hog_whole("vornask2.hog");
	else if (PHYSFSX_addRelToSearchPath("vn2demo.hog", 1))
		check_hog_whole("vn2demo.hog");
	else
		UserError_puts(hog_missing, sizeof(hog_missing) - 1);
#endif // VK_GAME == 1
}

// The pilot named by -pilot: its file name is made from the option, so the
// option must be a pilot name (optionally with ".plr"); anything else is
// refused and never used as a path.
void preselect_pilot()
{
	constexpr std::string_view extension = ".plr";
	std::string_view name = CGameArg.SysPilot;
	if (name.size() > extension.size() && std::equal(extension.begin(), extension.end(), name.end() - extension.size(), [](char ext, char c) { return ext == std::tolower(c, std::locale::classic()); }))
		name.remove_suffix(extension.size());
	if (!pilot_name_is_valid(name))
	{
		con_printf(CON_URGENT, "Ignoring -pilot \"%s\": a pilot name has 1 to %u letters, digits, '_' or '-'.", CGameArg.SysPilot.c_str(), CALLSIGN_LEN);
		CGameArg.SysPilot.clear();
		return;
	}
	// "Players/", 8 name characters, ".plr" and the zero.
	char filename[21];
	const bool players_dir = CGameArg.SysUsePlayersDir != 0;
	std::snprintf(filename, sizeof(filename), players_dir ? "Players/%.12s" : "%.12s", CGameArg.SysPilot.c_str());
	CGameArg.SysPilot.clear();
	char *const name_part = filename + (players_dir ? PLAYERS_DIR_PREFIX_LENGTH : 0);
	for (char *p = name_part; *p; ++p)
		*p = std::tolower(*p, std::locale::classic());
	const std::size_t n = std::strlen(filename);
	if (n <= 16 && (n <= 4 || std::strcmp(&filename[n - 4], ".plr")))
		std::strcat(filename, ".plr");
	if (!PHYSFS_exists(filename))
		return;
	auto &callsign = Players[Player_num].callsign;
	callsign = {};
	const std::size_t name_length = std::strlen(name_part);
	std::memcpy(callsign.data(), name_part, std::min<std::size_t>(name_length > 4 ? name_length - 4 : 0, CALLSIGN_LEN));
	read_player_file();
	WriteConfigFile();
}

// Start-up, the event loop and shut-down.
int run(int argc, char *argv[])
{
#if defined(VK_USE_OGLES)
	// The Raspberry Pi's kernel would report every unaligned access.
	prctl(PR_SET_UNALIGN, PR_UNALIGN_NOPRINT);
#endif // defined(VK_USE_OGLES)
	if (!PHYSFSX_init(argc, argv))
		return 1;
	con_init();
	std::setbuf(stdout, nullptr);
	if (CGameArg.SysShowCmdHelp)
	{
		print_commandline_help();
		return 0;
	}
	std::printf("\nType '%s -help' for a list of command-line options.\n\n", argv[0]);
	PHYSFSX_listSearchPathContent();
	if (!PHYSFSX_checkSupportedArchiveTypes())
		return 0;
	mount_main_hog();
	load_text();
	ReadConfigFile();
	PHYSFSX_addArchiveContent();
	arch_init();
	select_tmap(CGameArg.DbgTexMap);

	log_line(CON_VERBOSE, "Going into graphics mode...");
	gr_set_mode(Game_screen_mode);
	log_line(CON_DEBUG, "Initializing palette system...");
	gr_use_palette_table(DEFAULT_PALETTE);
	log_line(CON_DEBUG, "Initializing font system...");
	gamefont_init();
#if VK_GAME == 2
	log_line(CON_DEBUG, "Initializing movie libraries...");
	init_movies();
#endif // VK_GAME == 2
	show_titles();
	set_screen_mode(SCREEN_KIND_MENU);
	log_line(CON_DEBUG, "\nDoing gamedata_init...");
	gamedata_init();
	if (CGameArg.DbgNoRun)
		return 0;

	log_line(CON_DEBUG, "\nInitializing texture caching system...");
	texmerge_init(10);
#if VK_GAME == 2
	piggy_init_pigfile("groupa.pig");
#endif // VK_GAME == 2
	log_line(CON_DEBUG, "\nRunning game...");
	init_game();
	Players[Player_num].callsign = {};
#if VK_GAME == 1
	key_flush();
#endif // VK_GAME == 1
	if (!CGameArg.SysPilot.empty())
		preselect_pilot();
	Game_mode = GM_GAME_OVER;
	DoMenu();

	while (window_get_front())
		event_process();

	show_menus();
	while (window *const front = window_get_front())
	{
		// A window that refuses to close would otherwise hold the loop
		// forever; the process is ending, so leave it.
		if (!window_close(front))
			break;
	}
	WriteConfigFile();
	show_order_form();
	log_line(CON_DEBUG, "\nCleanup...");
	close_game();
	texmerge_close();
	gamedata_close();
	gamefont_close();
	Current_mission.reset();
	PHYSFSX_removeArchiveContent();
	return 0;
}

} // namespace

int main(int argc, char *argv[])
{
	// The readers turn bad data into messages; an exception that still
	// gets here ends the program through the error path with its text
	// rather than without a word.
	try
	{
		return run(argc, argv);
	}
	catch (const std::exception &e)
	{
		Error("similar/main/inferno", __LINE__, __func__, "%s", e.what());
	}
	catch (...)
	{
		Error("similar/main/inferno", __LINE__, __func__, "An unknown exception ended the program");
	}
}
