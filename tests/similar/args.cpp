// The option parser: defaults, every option, the options file with nested
// -ini files, and the exact messages with which argument errors end the
// program.
#include "args.h"
#include "errors.h"
#include "gen-ini.h"
#include "physfs-fixture.h"
#include "physfsx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Escape a text for use as a death-test pattern that matches it exactly.
std::string exactly(const std::string &text)
{
	// The result is a regular expression, so characters with a meaning in patterns must be taken
	// literally: "inner.ini" comes out as "inner\.ini", and its dot can no longer match some other
	// character.
	std::string out;
	for (const char c : text)
	{
		// The backslash is in the list itself; without it, a backslash in the text would join with
		// the character after it and change the pattern.
		if (std::strchr("\\^$.|?*+()[]{}", c))
			out += '\\';
		out += c;
	}
	return out;
}

// Puts one space between words, so {"-maxfps", "60fps"} gives "-maxfps 60fps"; an empty list gives
// an empty string. It only serves the test output of error_case below.
std::string join(const std::vector<std::string> &words)
{
	std::string out;
	for (const auto &w : words)
		out += (out.empty() ? "" : " ") + w;
	return out;
}

// The parser writes to the globals CGameArg and GameArg, and the tests read their results from
// there. A test first writes its option files, then calls parse, then compares the globals; a file
// written after parse has no effect on that run.
class Args : public vktest::physfs_test
{
      protected:
	// The two globals outlive the fixture object, so they are cleared here. Otherwise the options
	// of one test would still be set when the next test in the same process starts.
	void TearDown() override
	{
		CGameArg = {};
		GameArg = {};
		vktest::physfs_test::TearDown();
	}
	// InitArgs on a command line (without the program path).
	static void parse(const std::vector<std::string> &words)
	{
		// The first word takes the place of argv[0], the program name. The strings are held by
		// value because argv needs writable char pointers. They are destroyed when parse returns,
		// so nothing that InitArgs keeps may point into them.
		std::vector<std::string> copy{"vk-sorvale"};
		copy.insert(copy.end(), words.begin(), words.end());
		// The pointers are collected only once copy has its final size: adding a string later
		// could move the others and leave the earlier pointers dangling.
		std::vector<char *> argv;
		for (auto &w : copy)
			argv.push_back(w.data());
		// As for main, the array ends with a null pointer that is not counted: the count passed
		// below is copy.size(), not argv.size().
		argv.push_back(nullptr);
		// ASSERT_EQ needs a function returning void, and its failure leaves only parse, not the
		// calling test. In the death tests InitArgs ends the process and this comparison is never
		// reached.
		ASSERT_EQ(InitArgs(static_cast<int>(copy.size()), argv.data()), 1);
	}
	// Must run before parse. The line ending can be chosen so that CR LF files are covered as
	// well.
	void put_ini(const std::vector<std::string> &lines, vkgen::line_end le = vkgen::line_end::lf)
	{
		put(INI_FILENAME, vkgen::ini_file(lines, le));
	}
};

// No options file is written here, so the values come from the parser alone.
TEST_F(Args, Defaults)
{
	parse({});
	EXPECT_EQ(CGameArg.SysMaxFPS, 200);
	EXPECT_EQ(CGameArg.MplUdpHostAddr, "localhost");
	EXPECT_FALSE(CGameArg.MplTrackerAddr.empty());
	// ArgsPort depends on these three port defaults: a port out of range leaves the default in
	// place, which shows there as 42420 for the tracker and as 0 for the two UDP ports.
	EXPECT_EQ(CGameArg.MplTrackerPort, 42420);
	EXPECT_EQ(CGameArg.MplUdpHostPort, 0);
	EXPECT_EQ(CGameArg.MplUdpMyPort, 0);
	EXPECT_EQ(CGameArg.DbgBpp, 32);
	EXPECT_EQ(CGameArg.OglSyncMethod, SYNC_GL_AUTO);
	EXPECT_EQ(CGameArg.OglSyncWait, 2u);
	EXPECT_EQ(CGameArg.DbgVerbose, 0);
	EXPECT_EQ(CGameArg.SysUsePlayersDir, 0);
	EXPECT_TRUE(CGameArg.DbgGlIntensity4Ok && CGameArg.DbgGlReadPixelsOk && CGameArg.DbgGlGetTexLevelParamOk && CGameArg.DbgGlLuminance4Alpha4Ok && CGameArg.DbgGlRGBA2Ok);
	EXPECT_FALSE(CGameArg.SysWindow || CGameArg.SndNoSound || CGameArg.SysShowCmdHelp || CGameArg.SysNoHogDir);
	EXPECT_TRUE(CGameArg.SysHogDir.empty() && CGameArg.SysPilot.empty() && CGameArg.DbgAltTex.empty());
#if VK_GAME == 2
	EXPECT_EQ(GameArg.SndDigiSampleRate, 22050);
	EXPECT_FALSE(GameArg.SysNoMovies);
#else
	EXPECT_FALSE(GameArg.EdiNoBm);
#endif // VK_GAME == 2
}

// Changes a flag, a number and a string, the last by emptying it, and expects an empty second run
// to restore all three. Tests that call parse twice rely on this.
TEST_F(Args, EachRunStartsFromTheDefaults)
{
	parse({"-window", "-maxfps", "60", "-no-tracker"});
	parse({});
	EXPECT_FALSE(CGameArg.SysWindow);
	EXPECT_EQ(CGameArg.SysMaxFPS, 200);
	EXPECT_FALSE(CGameArg.MplTrackerAddr.empty());
}

// A flag option and the field it sets.
struct flag_case
{
	const char *option;
	// A pointer to member lets a single test body check whichever flag the row names.
	bool CArg::*field;
};

// GoogleTest prints the parameter of a failing case through this operator; without it, the output
// would be the raw bytes of the struct.
std::ostream &operator<<(std::ostream &os, const flag_case &c)
{
	return os << c.option;
}

class ArgsFlag : public Args, public testing::WithParamInterface<flag_case>
{
};

// Passes the option alone and looks only at its own field. A side effect on another field would go
// unnoticed here.
TEST_P(ArgsFlag, SetsItsField)
{
	parse({GetParam().option});
	EXPECT_TRUE(CGameArg.*GetParam().field) << GetParam();
}

// The four help spellings share one field, and "?" is accepted without a dash. Only bool fields of
// CArg fit this table; options that take a parameter or store a number are tested in
// OptionsWithParameters.
INSTANTIATE_TEST_SUITE_P(Options, ArgsFlag,
                         testing::ValuesIn(std::vector<flag_case>{
                             {"-help", &CArg::SysShowCmdHelp},
                             {"-h", &CArg::SysShowCmdHelp},
                             {"-?", &CArg::SysShowCmdHelp},
                             {"?", &CArg::SysShowCmdHelp},
                             {"-nonicefps", &CArg::SysNoNiceFPS},
                             {"-nohogdir", &CArg::SysNoHogDir},
                             {"-lowmem", &CArg::SysLowMem},
                             {"-auto-record-demo", &CArg::SysAutoRecordDemo},
                             {"-window", &CArg::SysWindow},
                             {"-noborders", &CArg::SysNoBorders},
                             {"-notitles", &CArg::SysNoTitles},
                             {"-autodemo", &CArg::SysAutoDemo},
                             {"-nocursor", &CArg::CtlNoCursor},
                             {"-nomouse", &CArg::CtlNoMouse},
                             {"-nojoystick", &CArg::CtlNoJoystick},
                             {"-nostickykeys", &CArg::CtlNoStickyKeys},
                             {"-nosound", &CArg::SndNoSound},
                             {"-nomusic", &CArg::SndNoMusic},
                             {"-nosdlmixer", &CArg::SndDisableSdlMixer},
                             {"-lowresfont", &CArg::GfxSkipHiresFNT},
                             {"-gl_fixedfont", &CArg::OglFixedFont},
                             {"-gl_darkedges", &CArg::OglDarkEdges},
                             {"-no-grab", &CArg::DbgForbidConsoleGrab},
                             {"-safelog", &CArg::DbgSafelog},
                             {"-norun", &CArg::DbgNoRun},
                             {"-renderstats", &CArg::DbgRenderStats},
                             {"-showmeminfo", &CArg::DbgShowMemInfo},
                             {"-nodoublebuffer", &CArg::DbgNoDoubleBuffer},
                             {"-bigpig", &CArg::DbgNoCompressPigBitmap},
                             {"-gl_oldtexmerge", &CArg::DbgUseOldTextureMerge},
                         }));

TEST_F(Args, OptionsWithParameters)
{
	// Puts everything on one command line, so an option that took one word too many or too few
	// would upset those after it. -use_players_dir and -16bpp take no parameter. The sync method
	// 258 is 256 + 2, so its low 8 bits are 2.
	parse({"-hogdir", "/data/hogs", "-add-missions-dir", "extra", "-pilot", "ace", "-record-demo-format", "run-%d", "-udp_hostaddr", "10.0.0.2",
	       "-tracker_hostaddr", "tracker.example", "-text", "alt.tex", "-tmap", "c", "-gl_syncmethod", "258", "-gl_syncwait", "7", "-use_players_dir", "-16bpp",
	       "-gl_intensity4_ok", "0", "-gl_luminance4_alpha4_ok", "0", "-gl_rgba2_ok", "0", "-gl_readpixels_ok", "0", "-gl_gettexlevelparam_ok", "-3"});
	EXPECT_EQ(CGameArg.SysHogDir, "/data/hogs");
	EXPECT_EQ(CGameArg.SysMissionDir, "extra");
	EXPECT_EQ(CGameArg.SysPilot, "ace");
	EXPECT_EQ(CGameArg.SysRecordDemoNameTemplate, "run-%d");
	EXPECT_EQ(CGameArg.MplUdpHostAddr, "10.0.0.2");
	EXPECT_EQ(CGameArg.MplTrackerAddr, "tracker.example");
	EXPECT_EQ(CGameArg.DbgAltTex, "alt.tex");
	EXPECT_EQ(CGameArg.DbgTexMap, "c");
	// The sync method keeps the low 8 bits, untested.
	EXPECT_EQ(CGameArg.OglSyncMethod, 2);
	EXPECT_EQ(CGameArg.OglSyncWait, 7u);
	// This option stores a number and not a truth value: 0 by default, -8 when given.
	EXPECT_EQ(CGameArg.SysUsePlayersDir, -8);
	EXPECT_EQ(CGameArg.DbgBpp, 16);
	EXPECT_FALSE(CGameArg.DbgGlIntensity4Ok || CGameArg.DbgGlLuminance4Alpha4Ok || CGameArg.DbgGlRGBA2Ok || CGameArg.DbgGlReadPixelsOk);
	// The parameter was -3: a word starting with a dash is still taken as the parameter, and any
	// number other than 0 counts as true.
	EXPECT_TRUE(CGameArg.DbgGlGetTexLevelParamOk);
	// There is no separate flag for this option; having no tracker is expressed by an empty
	// address.
	parse({"-no-tracker"});
	EXPECT_TRUE(CGameArg.MplTrackerAddr.empty());
}

// Each build tests only the options it knows. Some of the other game's options appear in the error
// table below, where they must be refused as unhandled.
TEST_F(Args, GameOptions)
{
#if VK_GAME == 2
	parse({"-nomovies", "-sound11k", "-lowresgraphics", "-lowresmovies"});
	EXPECT_TRUE(GameArg.SysNoMovies);
	EXPECT_EQ(GameArg.SndDigiSampleRate, 11025);
	EXPECT_TRUE(GameArg.GfxSkipHiresGFX);
	EXPECT_TRUE(GameArg.GfxSkipHiresMovie);
#else
	parse({"-nobm"});
	EXPECT_TRUE(GameArg.EdiNoBm);
#endif // VK_GAME == 2
}

// Both options write the same field, 1 for -verbose and 2 for -debug, and the last one stays. The
// first line therefore ends at 1, not at the higher level. The capitals in -DEBUG show that case
// does not matter.
TEST_F(Args, LaterOfDebugAndVerboseWins)
{
	parse({"-debug", "-verbose"});
	EXPECT_EQ(CGameArg.DbgVerbose, 1);
	parse({"-verbose", "-DEBUG"});
	EXPECT_EQ(CGameArg.DbgVerbose, 2);
}

struct fps_case
{
	const char *value;
	int expected;
};

class ArgsMaxFps : public Args, public testing::WithParamInterface<fps_case>
{
};

// A number out of range is no error but moves to the nearer limit: 500 becomes 200 and 10 becomes
// 30. fps_case has no stream operator, so the failure message spells out the option and its value.
TEST_P(ArgsMaxFps, IsClampedTo30To200)
{
	parse({"-MAXFPS", GetParam().value});
	EXPECT_EQ(CGameArg.SysMaxFPS, GetParam().expected) << "-maxfps \"" << GetParam().value << '"';
}

// Both limits are included as values that must pass unchanged. An empty parameter is not a
// conversion failure, unlike "60fps" in the error table, and ends at the lower limit just as -5
// does.
INSTANTIATE_TEST_SUITE_P(Values, ArgsMaxFps,
                         testing::ValuesIn(std::vector<fps_case>{{"500", 200}, {"10", 30}, {"60", 60}, {"30", 30}, {"200", 200}, {"-5", 30}, {"", 30}}));

struct port_case
{
	const char *option;
	const char *value;
	// The fields are 16 bits wide, so the range must be checked before the number is narrowed.
	// Otherwise 70000 would be stored as 70000 - 65536 = 4464, which looks like a valid port, and
	// -1 as 65535.
	uint16_t CArg::*field;
	uint16_t expected;
};

std::ostream &operator<<(std::ostream &os, const port_case &c)
{
	return os << c.option << ' ' << c.value;
}

class ArgsPort : public Args, public testing::WithParamInterface<port_case>
{
};

// A port out of range is dropped without a message, and the field keeps its default.
TEST_P(ArgsPort, StoredOnlyInRange)
{
	parse({GetParam().option, GetParam().value});
	EXPECT_EQ(CGameArg.*GetParam().field, GetParam().expected) << GetParam();
}

// The rows sit on both sides of the limits. -udp_myport starts at 1024, while -tracker_hostport
// accepts everything from 0 to 65535; its 65536 must leave 42420, where plain narrowing would have
// given 0.
INSTANTIATE_TEST_SUITE_P(Values, ArgsPort,
                         testing::ValuesIn(std::vector<port_case>{
                             {"-udp_myport", "80", &CArg::MplUdpMyPort, 0},
                             {"-udp_myport", "1023", &CArg::MplUdpMyPort, 0},
                             {"-udp_myport", "1024", &CArg::MplUdpMyPort, 1024},
                             {"-udp_myport", "65535", &CArg::MplUdpMyPort, 65535},
                             {"-udp_myport", "70000", &CArg::MplUdpMyPort, 0},
                             {"-udp_hostport", "-1", &CArg::MplUdpHostPort, 0},
                             {"-udp_hostport", "5000", &CArg::MplUdpHostPort, 5000},
                             {"-tracker_hostport", "80", &CArg::MplTrackerPort, 80},
                             {"-tracker_hostport", "0", &CArg::MplTrackerPort, 0},
                             {"-tracker_hostport", "65536", &CArg::MplTrackerPort, 42420},
                         }));

// The file is read first, so its 50 frames give way to the 60 of the command line, while options
// named only in the file stay in force.
TEST_F(Args, OptionsFileThenCommandLine)
{
	// The semicolon hides both words after it up to the line's end, but not the next line. Tabs
	// and runs of blanks separate words, and the carriage return must not stick to the last word,
	// or "-nomouse" would be unhandled.
	put_ini({"-window ;-nosound -nomusic", "\t-MaxFps 50  -pilot   filepilot", "-nomouse"}, vkgen::line_end::crlf);
	parse({"-maxfps", "60"});
	EXPECT_TRUE(CGameArg.SysWindow);
	EXPECT_FALSE(CGameArg.SndNoSound);
	EXPECT_FALSE(CGameArg.SndNoMusic);
	EXPECT_TRUE(CGameArg.CtlNoMouse);
	EXPECT_EQ(CGameArg.SysPilot, "filepilot");
	EXPECT_EQ(CGameArg.SysMaxFPS, 60);
}

TEST_F(Args, OptionsFileIsFoundRegardlessOfCase)
{
	put(vkgen::case_variant(INI_FILENAME, vkgen::letter_case::upper), "-window\n");
	parse({});
	EXPECT_TRUE(CGameArg.SysWindow);
}

// The cut falls among the blanks, so no word is split. If the rest of an overlong line were thrown
// away, -window would be lost and the field would stay false.
TEST_F(Args, LongLinesContinueAsTheNextLine)
{
	// A blank run longer than the line buffer, then an option: the option
	// is read as part of the continuation.
	put_ini({std::string(1500, ' ') + "-window"});
	parse({});
	EXPECT_TRUE(CGameArg.SysWindow);
}

TEST_F(Args, OptionsFileStopsAfterAThousandWords)
{
	// 125 lines of 8 words make exactly 1000, so -nosound is word 1001. It is ignored without an
	// error.
	std::vector<std::string> lines(125, "-nomouse -nomouse -nomouse -nomouse -nomouse -nomouse -nomouse -nomouse");
	lines.push_back("-nosound");
	put_ini(lines);
	parse({});
	EXPECT_TRUE(CGameArg.CtlNoMouse);
	EXPECT_FALSE(CGameArg.SndNoSound);
}

// The inner file sets 90 and the outer one then sets 40, and 40 must win. If included files were
// read only after the outer line, the result would be 90.
TEST_F(Args, NestedFilesAreReadDepthFirst)
{
	put_ini({"-ini inner.ini -maxfps 40"});
	put("inner.ini", "-maxfps 90 -window\n");
	parse({});
	EXPECT_EQ(CGameArg.SysMaxFPS, 40);
	EXPECT_TRUE(CGameArg.SysWindow);
	// A missing included file contributes nothing.
	parse({"-ini", "missing.ini", "-nosound"});
	EXPECT_TRUE(CGameArg.SndNoSound);
}

// This is the deepest nesting allowed, counting the default file itself; ElevenFilesDeepFail adds
// one more link to get the error.
TEST_F(Args, TenFilesDeepAreRead)
{
	// The default file and nine links: ten files open at once.
	put_ini({"-ini " + vkgen::ini_chain_write(dir(), "link", 9, "-window")});
	parse({});
	EXPECT_TRUE(CGameArg.SysWindow);
}

// The variable belongs to the process and outlasts a test, so the parser has to write it in both
// cases. The first check expects an explicit "0" and not merely an unset variable.
TEST_F(Args, StickyKeysEnvironment)
{
	parse({});
	EXPECT_STREQ(std::getenv("SDL_DISABLE_LOCK_KEYS"), "0");
	parse({"-nostickykeys"});
	EXPECT_STREQ(std::getenv("SDL_DISABLE_LOCK_KEYS"), "1");
}

// The directory appears below missions/ and not at the root of the search path, hence the pair of
// checks. The temporary directory has to exist for as long as the test looks into it.
TEST_F(Args, MissionsDirectoryIsMounted)
{
	vktest::temp_dir extra;
	vkgen::write_file(extra / "mine.mn2", "m");
	parse({"-add-missions-dir", extra.path()});
	EXPECT_TRUE(PHYSFS_exists("missions/mine.mn2"));
	EXPECT_FALSE(PHYSFS_exists("mine.mn2"));
	// A directory that cannot be mounted is no error.
	parse({"-add-missions-dir", extra / "nothere"});
}

struct error_case
{
	const char *label;
	std::vector<std::string> words; // the command line
	std::vector<std::string> ini;   // the options file, if any
	// Plain text, not a pattern: the test passes it through exactly().
	std::string message;
};

std::ostream &operator<<(std::ostream &os, const error_case &c)
{
	return os << c.label << ": " << join(c.words);
}

class ArgsError : public Args, public testing::WithParamInterface<error_case>
{
};

TEST_P(ArgsError, EndsTheProgramWithItsMessage)
{
	// The whole output is compared, so the child is a fresh process: a fork
	// of this one would carry the threads earlier tests left (the MIDI
	// synthesiser's worker pool, which lives to the end of the process),
	// and the leak checker notes each at the child's exit.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	const error_case &c = GetParam();
	// A row without file lines leaves the file absent instead of writing an empty one. In the
	// threadsafe style the child runs the test from its start, so it writes its own copy here.
	if (!c.ini.empty())
		put_ini(c.ini);
	// The anchors make this a comparison of everything on stderr, so one extra line of output
	// fails the case. error_init runs inside the statement and therefore only in the child.
	EXPECT_EXIT(
	    {
		    error_init(vktest::error_to_stderr);
		    parse(c.words);
	    },
	    testing::ExitedWithCode(1), "^" + exactly(c.message) + "\n$")
	    << c;
}

// These endings tell where the faulty word came from: the command line appears in angle brackets
// without quotes, a file by its name in double quotes.
const std::string cmdline = " while processing <command line>";
const std::string in_ini = std::string(" while processing \"") + INI_FILENAME + "\"";

// The number after "args:" is part of the compared text. Numbers are decimal only, so 0x500 is
// refused. 99999999999 fits a 64-bit long but not an int, and the twenty-digit port fits neither;
// both must be reported and not cut down to something that fits.
INSTANTIATE_TEST_SUITE_P(Messages, ArgsError,
                         testing::ValuesIn(std::vector<error_case> {
	                         {"missing parameter", {"-pilot"}, {}, "similar/misc/args:473: Missing parameter for argument \"-pilot\"" + cmdline},
	                             {"missing parameter in the file", {}, {"-window", "-pilot"}, "similar/misc/args:473: Missing parameter for argument \"-pilot\"" + in_ini},
	                             {"unknown word", {"-window", "-frob"}, {}, "similar/misc/args:475: Unhandled argument \"-frob\"" + cmdline},
	                             {"unknown word in the file", {}, {"window"}, "similar/misc/args:475: Unhandled argument \"window\"" + in_ini},
	                             {"trailing text", {"-maxfps", "60fps"}, {}, "similar/misc/args:477: Failed to convert argument \"-maxfps\" parameter \"60fps\"" + cmdline},
	                             {"capability flag", {"-gl_rgba2_ok", "yes"}, {}, "similar/misc/args:477: Failed to convert argument \"-gl_rgba2_ok\" parameter \"yes\"" + cmdline},
	                             {"port", {"-udp_myport", "0x500"}, {}, "similar/misc/args:477: Failed to convert argument \"-udp_myport\" parameter \"0x500\"" + cmdline},
	                             {"beyond an int", {"-maxfps", "99999999999"}, {}, "similar/misc/args:477: Failed to convert argument \"-maxfps\" parameter \"99999999999\"" + cmdline},
	                             {"beyond a long", {"-udp_myport", "99999999999999999999"}, {}, "similar/misc/args:477: Failed to convert argument \"-udp_myport\" parameter \"99999999999999999999\"" + cmdline},
#if VK_GAME == 2
	                             {"game-1 option", {"-nobm"}, {}, "similar/misc/args:475: Unhandled argument \"-nobm\"" + cmdline},
#else
	                                 {"game-2 option", {"-nomovies"}, {}, "similar/misc/args:475: Unhandled argument \"-nomovies\"" + cmdline},
	                                 {"game-2 option", {"-sound11k"}, {}, "similar/misc/args:475: Unhandled argument \"-sound11k\"" + cmdline},
#endif // VK_GAME == 2
                         }));

// The innermost file comes first and each including file follows on its own indented line. The
// command line that named outer.ini is not mentioned.
TEST_F(Args, ErrorInAnIncludedFileNamesTheChain)
{
	put("outer.ini", "-window -ini inner.ini\n");
	put("inner.ini", "-text\n");
	EXPECT_EXIT(
	    {
		    error_init(vktest::error_to_stderr);
		    parse({"-ini", "outer.ini"});
	    },
	    testing::ExitedWithCode(1),
	    "^" + exactly("similar/misc/args:473: Missing parameter for argument \"-text\" while processing \"inner.ini\"\n    included from \"outer.ini\"") + "\n$");
}

TEST_F(Args, ElevenFilesDeepFail)
{
	// With the default file this makes eleven open files, one more than TenFilesDeepAreRead uses.
	const unsigned links = 10;
	put_ini({"-ini " + vkgen::ini_chain_write(dir(), "link", links, "-window")});
	std::string where = " while processing \"";
	// Counts from link 9 down to link 0, because the message starts at the deepest file. Testing
	// before the decrement keeps the unsigned counter from wrapping in the body. The options file,
	// where the chain began, is added last.
	for (unsigned i = links; i-- > 0;)
		where += vkgen::ini_chain_name("link", i) + "\"\n    included from \"";
	where += std::string(INI_FILENAME) + "\"";
	EXPECT_EXIT(
	    {
		    error_init(vktest::error_to_stderr);
		    parse({});
	    },
	    testing::ExitedWithCode(1), "^" + exactly("similar/misc/args:479: Nesting depth exceeded" + where) + "\n$");
}

// A file that includes itself is caught by the depth limit. The pattern has no anchors, so it
// checks the start of the message and leaves out the long chain of identical names.
TEST_F(Args, FileIncludingItselfFails)
{
	put("self.ini", "-ini self.ini\n");
	EXPECT_EXIT(
	    {
		    error_init(vktest::error_to_stderr);
		    parse({"-ini", "self.ini"});
	    },
	    testing::ExitedWithCode(1), "Nesting depth exceeded while processing \"self\\.ini\"");
}

std::vector<std::string> usage_lines()
{
	// Everything printed up to GetCapturedStdout is taken from stdout, so nothing else may print
	// in between.
	testing::internal::CaptureStdout();
	print_commandline_help();
	const std::string text = testing::internal::GetCapturedStdout();
	std::vector<std::string> lines;
	std::size_t start = 0;
	// Each line break closes one line, and blank lines are kept: "a\n\nb\n" gives "a", "" and "b".
	// Text after the last break is not added to the list; the check below reports it.
	for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
		lines.push_back(text.substr(start, nl - start));
	EXPECT_EQ(start, text.size()) << "the usage text ends with a line break";
	return lines;
}

TEST(Usage, LayoutAndLines)
{
	const std::vector<std::string> lines = usage_lines();
	// Guards the iterator arithmetic below, which needs at least six lines at either end.
	ASSERT_GT(lines.size(), 10u);
	const std::vector<std::string> head(lines.begin(), lines.begin() + 6);
	EXPECT_EQ(head, (std::vector<std::string>{
	                    "",
	                    " System Options:",
	                    "",
	                    "  -nonicefps                    Don't free CPU-cycles",
	                    "  -maxfps <n>                   Set maximum framerate to <n>",
	                    "\t\t\t\t(default: 200, available: 30-200)",
	                }));
	const std::vector<std::string> tail(lines.end() - 6, lines.end());
	EXPECT_EQ(tail, (std::vector<std::string>{
	                    " Help:",
	                    "",
	                    "  -help, -h, -?, ?             View this help screen",
	                    "",
	                    "",
	                    "",
	                }));
	// Compares whole lines, so column widths and leading blanks count as well as the words.
	auto has = [&lines](const std::string &l)
	{ return std::find(lines.begin(), lines.end(), l) != lines.end(); };
	EXPECT_TRUE(has("  -gl_syncmethod <n>            OpenGL sync method (default: 5)"));
	EXPECT_TRUE(has(std::string(36, ' ') + "5: Auto. use mode 2 if available, 0 otherwise"));
	EXPECT_TRUE(has("  -gl_gettexlevelparam_ok <n>   Override DbgGlGetTexLevelParamOk (default: 1)"));
	EXPECT_TRUE(has(" Debug (use only if you know what you're doing):"));
	EXPECT_TRUE(has("\t\t\t\tUse to keep helpful output to trace program crashes."));
	// These options are left out of the help although the parser may accept them, as the tests
	// above show for -udp_hostaddr and -tmap. The search is for a substring, so a mention inside
	// another option's text would fail too.
	for (const char *unlisted : {"-udp_hostaddr", "-tmap", "-ini", "-no-tracker", "-nobm"})
		for (const auto &l : lines)
			EXPECT_EQ(l.find(unlisted), std::string::npos) << unlisted << " is listed: " << l;
#if VK_GAME == 2
	EXPECT_TRUE(has("  -nomovies                     Don't play movies"));
	EXPECT_TRUE(has("  -sound11k                     Use 11KHz sounds"));
	// Only the help differs here: ArgsFlag expects -notitles to be accepted in both games.
	EXPECT_FALSE(has("  -notitles                     Skip title screens"));
#else
	EXPECT_TRUE(has("  -notitles                     Skip title screens"));
	for (const auto &l : lines)
		for (const char *missing : {"-nomovies", "-sound11k", "-lowresgraphics", "-lowresmovies"})
			EXPECT_EQ(l.find(missing), std::string::npos) << l;
#endif // VK_GAME == 2
}

} // namespace
