/*
 * The configuration file "vornask.cfg": settings of the installation rather
 * than of a pilot, one key=value line each. ReadConfigFile fills CGameCfg
 * (cgamecfg.h) and GameCfg from it at start-up; WriteConfigFile writes them
 * back.
 */
#pragma once

#include "cgamecfg.h"
#include "player.h"
#include "vkconfig.h"

#include <array>
#include <cstdint>

// The configuration file's name in the user's directory.
#define CONFIG_FILENAME "vornask.cfg"

// Field defaults are those of a missing configuration file.
struct Cfg
{
	int MusicType = 1;
	int CMLevelMusicPlayOrder = 0;
	int GammaLevel = 0;
	int ResolutionX = 640;
	int ResolutionY = 480;
	int AspectX = 3;
	int AspectY = 4;
	uint8_t DigiVolume = 8;
	uint8_t MusicVolume = 8;
	bool Multisample = false;
	bool FPSIndicator = false;
	bool ReverseStereo = false;
	bool OrigTrackOrder = false;
#if VK_GAME == 2
	bool MovieSubtitles = false;
	int MovieTexFilt = 0;
#endif // VK_GAME == 2
       // The last pilot, lower case; only characters a pilot's name may have.
	callsign_t LastPlayer{};
};

extern Cfg GameCfg;

// Read the configuration file into CGameCfg and GameCfg, every field first
// set to its default. Returns 0 after reading the file, 1 when there is none.
int ReadConfigFile();
// Parse a decimal value into i (any int) or b (0 or 1); returns whether the
// whole value was read and stored.
bool convert_integer(int &i, const char *value);
bool convert_integer(bool &b, const char *value);
// The same for unsigned targets (no sign allowed) and 16-bit ones: the value
// must fit the target's type.
bool convert_integer(uint8_t &target, const char *value);
bool convert_integer(int16_t &target, const char *value);
bool convert_integer(uint16_t &target, const char *value);
bool convert_integer(uint32_t &target, const char *value);

// Write the configuration file. Returns 0 on success, 1 when it could not be
// written (the previous file is then left as it was).
int WriteConfigFile();
