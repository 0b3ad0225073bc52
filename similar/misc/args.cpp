/*
 * The option parser. Options come first from the options file (which may
 * include further files with -ini, read depth first) and then from the
 * command line, so that the command line overrides the file. Every
 * argument error ends the program through UserError with a message that
 * names the option and where it was read.
 */
#include "args.h"
#include "console.h"
#include "errors.h"
#include "physfsx.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

Arg GameArg;

namespace vks
{
namespace
{

// The tracker that games announce themselves to unless -no-tracker or
// -tracker_hostaddr says otherwise.
constexpr char default_tracker_host[] = "tracker.sorvale.org";
constexpr uint16_t default_tracker_port = 42420;

// An options file is split into at most this many words, read in lines of
// at most this many characters (a longer line continues as the next).
constexpr std::size_t max_ini_words = 1000;
constexpr std::size_t ini_line_size = 1024;

// The lowest port that is not privileged.
constexpr long first_unprivileged_port = 1024;

struct ini_entry
{
	std::string m_filename;
};

using ini_stack = std::vector<ini_entry>;
using word_list = std::vector<std::string>;

struct argument_exception
{
	std::string arg;
};

struct missing_parameter : argument_exception
{
};

struct unhandled_argument : argument_exception
{
};

struct conversion_failure : argument_exception
{
	std::string value;
};

struct nesting_depth_exceeded
{
};

void ReadCmdArgs(ini_stack &stack, const word_list &words);

// Split an options file into words: blanks and tabs separate words, and a
// word beginning with ';' ends its line. A missing file gives no words.
void AppendIniArgs(const char *filename, word_list &list)
{
	const RAIIPHYSFS_File f = PHYSFSX_openReadBuffered(filename);
	if (!f)
		return;
	PHYSFSX_gets_line_t<ini_line_size> line;
	while (list.size() < max_ini_words && PHYSFSX_fgets(line, f))
	{
		char *save = nullptr;
		for (char *token = strtok_r(line.line(), " \t", &save); token; token = strtok_r(nullptr, " \t", &save))
		{
			if (*token == ';')
				break;
			list.emplace_back(token);
		}
	}
}

// Read the file on top of the stack, then pop it. On an error the stack
// is left as it was, for the explanation.
void ReadIniArgs(ini_stack &stack)
{
	word_list words;
	AppendIniArgs(stack.back().m_filename.c_str(), words);
	ReadCmdArgs(stack, words);
	stack.pop_back();
}

// The words of one option list and the position of the next word.
class arg_cursor
{
	const word_list &m_words;
	std::size_t m_next = 0;

      public:
	explicit arg_cursor(const word_list &words)
	    : m_words(words) {}
	bool done() const { return m_next >= m_words.size(); }
	const std::string &next() { return m_words[m_next++]; }
	// The parameter of option opt: the next word.
	const std::string &arg_string(const std::string &opt)
	{
		if (done())
			throw missing_parameter{{opt}};
		return next();
	}
	// A base-10 integer parameter that must be consumed entirely (an empty
	// word reads as 0) and fit an int.
	int arg_integer(const std::string &opt)
	{
		const long v = arg_long(opt);
		if (v < INT_MIN || v > INT_MAX)
			throw conversion_failure{{opt}, m_words[m_next - 1]};
		return static_cast<int>(v);
	}
	// A port parameter: stored in port only if it lies in 0..65535 and,
	// unless privileged ports are allowed, is at least 1024.
	void arg_port_number(const std::string &opt, uint16_t &port, bool allow_privileged)
	{
		const long v = arg_long(opt);
		if (v >= (allow_privileged ? 0 : first_unprivileged_port) && v <= 65535)
			port = static_cast<uint16_t>(v);
	}

      private:
	long arg_long(const std::string &opt)
	{
		const std::string &value = arg_string(opt);
		char *end;
		errno = 0;
		const long v = std::strtol(value.c_str(), &end, 10);
		if (*end || errno == ERANGE)
			throw conversion_failure{{opt}, value};
		return v;
	}
};

bool is(const std::string &word, const char *option)
{
	return !strcasecmp(word.c_str(), option);
}

void ReadCmdArgs(ini_stack &stack, const word_list &words)
{
	arg_cursor c(words);
	while (!c.done())
	{
		const std::string &p = c.next();
		if (is(p, "-help") || is(p, "-h") || is(p, "-?") || is(p, "?"))
			CGameArg.SysShowCmdHelp = true;
		else if (is(p, "-nonicefps"))
			CGameArg.SysNoNiceFPS = true;
		else if (is(p, "-maxfps"))
			CGameArg.SysMaxFPS = c.arg_integer(p);
		else if (is(p, "-hogdir"))
			CGameArg.SysHogDir = c.arg_string(p);
		else if (is(p, "-add-missions-dir"))
			CGameArg.SysMissionDir = c.arg_string(p);
		else if (is(p, "-nohogdir"))
			CGameArg.SysNoHogDir = true;
		else if (is(p, "-use_players_dir"))
			CGameArg.SysUsePlayersDir = -PLAYERS_DIR_PREFIX_LENGTH;
		else if (is(p, "-lowmem"))
			CGameArg.SysLowMem = true;
		else if (is(p, "-pilot"))
			CGameArg.SysPilot = c.arg_string(p);
		else if (is(p, "-record-demo-format"))
			CGameArg.SysRecordDemoNameTemplate = c.arg_string(p);
		else if (is(p, "-auto-record-demo"))
			CGameArg.SysAutoRecordDemo = true;
		else if (is(p, "-window"))
			CGameArg.SysWindow = true;
		else if (is(p, "-noborders"))
			CGameArg.SysNoBorders = true;
		else if (is(p, "-notitles"))
			CGameArg.SysNoTitles = true;
#if VK_GAME == 2
		else if (is(p, "-nomovies"))
			GameArg.SysNoMovies = true;
#endif // VK_GAME == 2
		else if (is(p, "-autodemo"))
			CGameArg.SysAutoDemo = true;
		else if (is(p, "-nocursor"))
			CGameArg.CtlNoCursor = true;
		else if (is(p, "-nomouse"))
			CGameArg.CtlNoMouse = true;
		else if (is(p, "-nojoystick"))
			CGameArg.CtlNoJoystick = true;
		else if (is(p, "-nostickykeys"))
			CGameArg.CtlNoStickyKeys = true;
		else if (is(p, "-nosound"))
			CGameArg.SndNoSound = true;
		else if (is(p, "-nomusic"))
			CGameArg.SndNoMusic = true;
#if VK_GAME == 2
		else if (is(p, "-sound11k"))
			GameArg.SndDigiSampleRate = 11025;
#endif // VK_GAME == 2
		else if (is(p, "-nosdlmixer"))
			CGameArg.SndDisableSdlMixer = true;
		else if (is(p, "-lowresfont"))
			CGameArg.GfxSkipHiresFNT = true;
#if VK_GAME == 2
		else if (is(p, "-lowresgraphics"))
			GameArg.GfxSkipHiresGFX = true;
		else if (is(p, "-lowresmovies"))
			GameArg.GfxSkipHiresMovie = true;
#endif // VK_GAME == 2
		else if (is(p, "-gl_fixedfont"))
			CGameArg.OglFixedFont = true;
		else if (is(p, "-gl_syncmethod"))
			CGameArg.OglSyncMethod = static_cast<SyncGLMethod>(static_cast<uint8_t>(c.arg_integer(p)));
		else if (is(p, "-gl_syncwait"))
			CGameArg.OglSyncWait = static_cast<unsigned>(c.arg_integer(p));
		else if (is(p, "-gl_darkedges"))
			CGameArg.OglDarkEdges = true;
		else if (is(p, "-udp_hostaddr"))
			CGameArg.MplUdpHostAddr = c.arg_string(p);
		else if (is(p, "-udp_hostport"))
			c.arg_port_number(p, CGameArg.MplUdpHostPort, false);
		else if (is(p, "-udp_myport"))
			c.arg_port_number(p, CGameArg.MplUdpMyPort, false);
		else if (is(p, "-no-tracker"))
			CGameArg.MplTrackerAddr.clear();
		else if (is(p, "-tracker_hostaddr"))
			CGameArg.MplTrackerAddr = c.arg_string(p);
		else if (is(p, "-tracker_hostport"))
			c.arg_port_number(p, CGameArg.MplTrackerPort, true);
		else if (is(p, "-debug"))
			CGameArg.DbgVerbose = CON_DEBUG;
		else if (is(p, "-verbose"))
			CGameArg.DbgVerbose = CON_VERBOSE;
		else if (is(p, "-no-grab"))
			CGameArg.DbgForbidConsoleGrab = true;
		else if (is(p, "-safelog"))
			CGameArg.DbgSafelog = true;
		else if (is(p, "-norun"))
			CGameArg.DbgNoRun = true;
		else if (is(p, "-renderstats"))
			CGameArg.DbgRenderStats = true;
		else if (is(p, "-text"))
			CGameArg.DbgAltTex = c.arg_string(p);
		else if (is(p, "-tmap"))
			CGameArg.DbgTexMap = c.arg_string(p);
		else if (is(p, "-showmeminfo"))
			CGameArg.DbgShowMemInfo = true;
		else if (is(p, "-nodoublebuffer"))
			CGameArg.DbgNoDoubleBuffer = true;
		else if (is(p, "-bigpig"))
			CGameArg.DbgNoCompressPigBitmap = true;
		else if (is(p, "-16bpp"))
			CGameArg.DbgBpp = 16;
		else if (is(p, "-gl_oldtexmerge"))
			CGameArg.DbgUseOldTextureMerge = true;
		else if (is(p, "-gl_intensity4_ok"))
			CGameArg.DbgGlIntensity4Ok = c.arg_integer(p) != 0;
		else if (is(p, "-gl_luminance4_alpha4_ok"))
			CGameArg.DbgGlLuminance4Alpha4Ok = c.arg_integer(p) != 0;
		else if (is(p, "-gl_rgba2_ok"))
			CGameArg.DbgGlRGBA2Ok = c.arg_integer(p) != 0;
		else if (is(p, "-gl_readpixels_ok"))
			CGameArg.DbgGlReadPixelsOk = c.arg_integer(p) != 0;
		else if (is(p, "-gl_gettexlevelparam_ok"))
			CGameArg.DbgGlGetTexLevelParamOk = c.arg_integer(p) != 0;
#if VK_GAME == 1
		else if (is(p, "-nobm"))
			GameArg.EdiNoBm = true;
#endif // VK_GAME == 1
		else if (is(p, "-ini"))
		{
			stack.push_back({c.arg_string(p)});
			if (stack.size() > MAX_NESTED_INI_FILES)
				throw nesting_depth_exceeded{};
			ReadIniArgs(stack);
		}
		else
			throw unhandled_argument{{p}};
	}
}

// Where the parser was: the command line, or the chain of options files
// from the innermost outwards.
std::string ConstructIniStackExplanation(const ini_stack &stack)
{
	if (stack.empty())
		return " while processing <command line>";
	std::string result = " while processing \"";
	for (auto i = stack.rbegin(); i != stack.rend(); ++i)
	{
		if (i != stack.rbegin())
			result += "\"\n    included from \"";
		result += i->m_filename;
	}
	result += '"';
	return result;
}

void set_defaults()
{
	CGameArg = {};
	GameArg = {};
	CGameArg.SysMaxFPS = SYS_MAX_FPS_HIGHEST;
#if VK_GAME == 2
	GameArg.SndDigiSampleRate = 22050;
#endif // VK_GAME == 2
	CGameArg.MplUdpHostAddr = "localhost";
	CGameArg.MplTrackerAddr = default_tracker_host;
	CGameArg.MplTrackerPort = default_tracker_port;
	CGameArg.DbgBpp = 32;
	CGameArg.OglSyncMethod = SYNC_GL_AUTO;
	CGameArg.OglSyncWait = 2;
	CGameArg.DbgVerbose = 0;
	CGameArg.DbgGlIntensity4Ok = true;
	CGameArg.DbgGlReadPixelsOk = true;
	CGameArg.DbgGlGetTexLevelParamOk = true;
	CGameArg.DbgGlLuminance4Alpha4Ok = true;
	CGameArg.DbgGlRGBA2Ok = true;
}

// The environment entry that tells SDL how to treat Caps Lock and Num Lock.
// putenv keeps the pointer, so the text lives as long as the program.
char sdl_disable_lock_keys[] = "SDL_DISABLE_LOCK_KEYS=0";

} // namespace
} // namespace vks

int InitArgs(int argc, char **argv)
{
	using namespace vks;
	set_defaults();
	ini_stack stack;
	try
	{
		stack.push_back({INI_FILENAME});
		ReadIniArgs(stack);
		word_list words;
		for (int i = 1; i < argc; ++i)
			words.emplace_back(argv[i]);
		ReadCmdArgs(stack, words);
	}
	catch (const missing_parameter &e)
	{
		UserError("similar/misc/args:473: Missing parameter for argument \"%s\"%s", e.arg.c_str(), ConstructIniStackExplanation(stack).c_str());
	}
	catch (const unhandled_argument &e)
	{
		UserError("similar/misc/args:475: Unhandled argument \"%s\"%s", e.arg.c_str(), ConstructIniStackExplanation(stack).c_str());
	}
	catch (const conversion_failure &e)
	{
		UserError("similar/misc/args:477: Failed to convert argument \"%s\" parameter \"%s\"%s", e.arg.c_str(), e.value.c_str(), ConstructIniStackExplanation(stack).c_str());
	}
	catch (const nesting_depth_exceeded &)
	{
		UserError("similar/misc/args:479: Nesting depth exceeded%s", ConstructIniStackExplanation(stack).c_str());
	}

	if (CGameArg.SysMaxFPS < SYS_MAX_FPS_LOWEST)
		CGameArg.SysMaxFPS = SYS_MAX_FPS_LOWEST;
	else if (CGameArg.SysMaxFPS > SYS_MAX_FPS_HIGHEST)
		CGameArg.SysMaxFPS = SYS_MAX_FPS_HIGHEST;

	if (!CGameArg.SysMissionDir.empty())
		PHYSFS_mount(CGameArg.SysMissionDir.c_str(), "missions/", 1);

	sdl_disable_lock_keys[sizeof(sdl_disable_lock_keys) - 2] = CGameArg.CtlNoStickyKeys ? '1' : '0';
	putenv(sdl_disable_lock_keys);
	return 1;
}

namespace vks
{
namespace
{

// The usage text: sections of option lines, each option padded with blanks
// so that its description starts at the same column.
class usage_text
{
	std::string m_text = "\n";
	bool m_open = false;

      public:
	static constexpr std::size_t description_column = 32;
	void section(const char *heading)
	{
		close();
		m_text += ' ';
		m_text += heading;
		m_text += "\n\n";
		m_open = true;
	}
	void option(const char *opt, const std::string &description, std::size_t column = description_column)
	{
		std::string line = "  ";
		line += opt;
		if (line.size() < column)
			line.append(column - line.size(), ' ');
		else
			line += ' ';
		m_text += line + description + '\n';
	}
	// A further line of the previous option's description.
	void more(const char *text)
	{
		m_text += "\t\t\t\t";
		m_text += text;
		m_text += '\n';
	}
	// One of the listed choices of the previous option.
	void choice(const char *text)
	{
		m_text.append(36, ' ');
		m_text += text;
		m_text += '\n';
	}
	std::string finish()
	{
		close();
		return m_text + "\n\n";
	}

      private:
	void close()
	{
		if (m_open)
			m_text += '\n';
		m_open = false;
	}
};

std::string build_usage_text()
{
	usage_text u;
	u.section("System Options:");
	u.option("-nonicefps", "Don't free CPU-cycles");
	u.option("-maxfps <n>", "Set maximum framerate to <n>");
	u.more("(default: 200, available: 30-200)");
	u.option("-hogdir <s>", "set shared data directory to <s>");
	u.option("-nohogdir", "don't try to use shared data directory");
	u.option("-add-missions-dir <s>", "Add contents of location <s> to the missions directory");
	u.option("-use_players_dir", "Put player files and saved games in Players subdirectory");
	u.option("-lowmem", "Lowers animation detail for better performance with");
	u.more("low memory");
	u.option("-pilot <s>", "Select pilot <s> automatically");
	u.option("-auto-record-demo", "Start recording on level entry");
	u.option("-record-demo-format", "Set demo name automatically");
	u.option("-autodemo", "Start in demo mode");
	u.option("-window", "Run the game in a window");
	u.option("-noborders", "Don't show borders in window mode");
#if VK_GAME == 1
	u.option("-notitles", "Skip title screens");
#else
	u.option("-nomovies", "Don't play movies");
#endif // VK_GAME == 1
	u.section("Controls:");
	u.option("-nocursor", "Hide mouse cursor");
	u.option("-nomouse", "Deactivate mouse");
	u.option("-nojoystick", "Deactivate joystick");
	u.option("-nostickykeys", "Make CapsLock and NumLock non-sticky");
	u.section("Sound:");
	u.option("-nosound", "Disables sound output");
	u.option("-nomusic", "Disables music output");
#if VK_GAME == 2
	u.option("-sound11k", "Use 11KHz sounds");
#endif // VK_GAME == 2
	u.option("-nosdlmixer", "Disable Sound output via SDL_mixer");
	u.section("Graphics:");
	u.option("-lowresfont", "Force use of low resolution fonts");
#if VK_GAME == 2
	u.option("-lowresgraphics", "Force use of low resolution graphics");
	u.option("-lowresmovies", "Play low resolution movies if available (for slow machines)");
#endif // VK_GAME == 2
	u.option("-gl_fixedfont", "Don't scale fonts to current resolution");
	u.option("-gl_syncmethod <n>", "OpenGL sync method (default: " + std::to_string(static_cast<int>(SYNC_GL_AUTO)) + ")");
	u.choice("0: Disabled");
	u.choice("1: Fence syncs, limit GPU latency to at most one frame");
	u.choice("2: Like 1, but sleep during sync to reduce CPU load");
	u.choice("3: Immediately sync after buffer swap");
	u.choice("4: Immediately sync after buffer swap");
	u.choice("5: Auto. use mode 2 if available, 0 otherwise");
	u.option("-gl_syncwait <n>", "Wait interval (ms) for sync mode 2 (default: 2)");
	u.option("-gl_darkedges", "Re-enable dark edges around filtered textures (as present in earlier versions of the engine)");
	u.section("Debug (use only if you know what you're doing):");
	u.option("-debug", "Enable debugging output.");
	u.option("-verbose", "Enable verbose output.");
	u.option("-safelog", "Write gamelog.txt unbuffered.");
	u.more("Use to keep helpful output to trace program crashes.");
	u.option("-norun", "Bail out after initialization");
	u.option("-no-grab", "Never grab keyboard/mouse");
	u.option("-renderstats", "Enable renderstats info by default");
	u.option("-text <s>", "Specify alternate .tex file");
	u.option("-showmeminfo", "Show memory statistics");
	u.option("-nodoublebuffer", "Disable Doublebuffering");
	u.option("-bigpig", "Use uncompressed RLE bitmaps");
	u.option("-16bpp", "Use 16Bpp instead of 32Bpp");
	u.option("-gl_oldtexmerge", "Use old texmerge, uses more ram, but might be faster");
	u.option("-gl_intensity4_ok <n>", "Override DbgGlIntensity4Ok (default: 1)");
	u.option("-gl_luminance4_alpha4_ok <n>", "Override DbgGlLuminance4Alpha4Ok (default: 1)");
	u.option("-gl_rgba2_ok <n>", "Override DbgGlRGBA2Ok (default: 1)");
	u.option("-gl_readpixels_ok <n>", "Override DbgGlReadPixelsOk (default: 1)");
	u.option("-gl_gettexlevelparam_ok <n>", "Override DbgGlGetTexLevelParamOk (default: 1)");
	u.section("Help:");
	u.option("-help, -h, -?, ?", "View this help screen", usage_text::description_column - 1);
	return u.finish();
}

} // namespace
} // namespace vks

void print_commandline_help()
{
	const std::string text = vks::build_usage_text();
	std::fputs(text.c_str(), stdout);
}
