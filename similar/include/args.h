/*
 * Start-up options: the option language read first from the options file
 * ("vk2.ini", game 1 "vk1.ini") and then from the command line into CGameArg
 * (options of both games, cargs.h) and GameArg (options of this game).
 */
#pragma once

#include "cargs.h"
#include "vkconfig.h"

#include <string>

// The options file read before the command line: INI_FILENAME (vkconfig.h).

// At most this many options files are open at once through -ini (the
// default file counts while it is read).
constexpr unsigned MAX_NESTED_INI_FILES = 10;

// The options of one game.
struct Arg
{
#if VK_GAME == 1
	bool EdiNoBm;
#else
	bool SysNoMovies;
	bool GfxSkipHiresMovie;
	bool GfxSkipHiresGFX;
	int SndDigiSampleRate;
	std::string EdiAutoLoad;
	bool EdiSaveHoardData;
	bool EdiMacData;
#endif // VK_GAME == 1
};

extern Arg GameArg;

// Fill CGameArg and GameArg from the options file and the command line
// (argv[1] on). Returns 1 after a successful parse; any argument error ends
// the program through UserError (exit status 1). Called by PHYSFSX_init
// while the user's directory and the program's directory are searched.
int InitArgs(int argc, char **argv);

// Print the usage text on standard output (for -help).
void print_commandline_help();
