/*
 * Start-up options shared by both games: the record CGameArg, filled once
 * from the options file and the command line before the console exists and
 * read by every subsystem afterwards. The parser is per game (args.h in the
 * per-game headers); only the record and its types live here so that common
 * code (the log, the GL back end, the sound layer) can read it.
 */
#pragma once

#include <cstdint>
#include <string>

// GL frame synchronisation method chosen with -gl_syncmethod (1 byte).
enum SyncGLMethod : uint8_t
{
	SYNC_GL_NONE = 0,
	SYNC_GL_FENCE = 1,
	SYNC_GL_FENCE_SLEEP = 2,
	SYNC_GL_FINISH_AFTER_SWAP = 3,
	SYNC_GL_FINISH_BEFORE_SWAP = 4,
	SYNC_GL_AUTO = 5,
};

// The length of "Players/": SysUsePlayersDir is minus this with
// -use_players_dir, so that a format string "Players/..." used from
// &fmt[8 + SysUsePlayersDir] serves both layouts.
constexpr int8_t PLAYERS_DIR_PREFIX_LENGTH = 8;

// The range to which -maxfps is clamped; the upper end is the default.
constexpr int SYS_MAX_FPS_LOWEST = 30;
constexpr int SYS_MAX_FPS_HIGHEST = 200;

struct CArg
{
	bool CtlNoCursor;
	bool CtlNoMouse;
	bool CtlNoStickyKeys;
	bool DbgForbidConsoleGrab;
	bool DbgShowMemInfo;
	bool DbgSafelog;
	bool SysNoHogDir;
	bool SysShowCmdHelp;
	bool SysLowMem;
	int8_t SysUsePlayersDir;
	bool SysAutoRecordDemo;
	bool SysWindow;
	bool SysAutoDemo;
	bool GfxSkipHiresFNT;
	bool SndNoSound;
	bool SndNoMusic;
	bool SysNoBorders;
	bool SysNoTitles;
	bool SndDisableSdlMixer;
	bool CtlNoJoystick;
	bool OglFixedFont;
	SyncGLMethod OglSyncMethod;
	bool OglDarkEdges;
	bool DbgUseOldTextureMerge;
	bool DbgGlIntensity4Ok;
	bool DbgGlReadPixelsOk;
	bool DbgGlGetTexLevelParamOk;
	bool DbgGlLuminance4Alpha4Ok;
	bool DbgGlRGBA2Ok;
	unsigned OglSyncWait;
	bool DbgNoRun;
	bool DbgNoDoubleBuffer;
	bool DbgNoCompressPigBitmap;
	bool DbgRenderStats;
	uint8_t DbgBpp;
	int8_t DbgVerbose;
	bool SysNoNiceFPS;
	int SysMaxFPS;
	uint16_t MplUdpHostPort;
	uint16_t MplUdpMyPort;
	uint16_t MplTrackerPort;
	std::string MplTrackerAddr;
	std::string SysMissionDir;
	std::string SysHogDir;
	std::string SysPilot;
	std::string SysRecordDemoNameTemplate;
	std::string MplUdpHostAddr;
	std::string DbgAltTex;
	std::string DbgTexMap;
};

// The options common to both games. Before InitArgs runs every field is
// zero, false or empty (so the log stays quiet and buffered).
extern CArg CGameArg;
