/*
 * Settings of the installation shared by both games: the part of the
 * configuration file "vornask.cfg" that common code reads (display, input
 * grab, music source). The file itself is read and written per game
 * (config.h in the per-game headers).
 */
#pragma once

#include <array>
#include <cstddef>

// Capacity of a music path of the configuration, with its terminating zero.
constexpr std::size_t CFG_MUSIC_PATH_SIZE = 4096;
// Number of music paths for the screens outside the levels.
constexpr std::size_t CFG_MISC_MUSIC_COUNT = 5;
// Capacity of the last mission's name, with its terminating zero.
constexpr std::size_t CFG_MISSION_NAME_SIZE = 26;

// Field defaults are those of a missing configuration file.
struct CCfg
{
	bool VSync = false;
	bool Grabinput = true;
	bool WindowMode = false;
	int TexFilt = 0;
	bool TexAnisotropy = false;
	std::array<int, 2> CMLevelMusicTrack{{-1, -1}};
	std::array<char, CFG_MISSION_NAME_SIZE> LastMission{};
	std::array<char, CFG_MUSIC_PATH_SIZE> CMLevelMusicPath{};
	std::array<std::array<char, CFG_MUSIC_PATH_SIZE>, CFG_MISC_MUSIC_COUNT> CMMiscMusic{};
};

extern CCfg CGameCfg;
