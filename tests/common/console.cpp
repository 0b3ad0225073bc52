// The log: priorities, the console's line buffer, standard output and
// "gamelog.txt"; fatal errors, user errors and warnings.
#include "console.h"
#include "cargs.h"
#include "errors.h"
#include "physfsx.h"
#include "process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace
{

// Exit messages also go to standard error, where death tests look for them.
// The death tests fork without starting the program again, so that the
// child logs into the fixture's directory.
void error_to_stderr(const char *text)
{
	// No line end is added, so the death-test patterns can close with $ right after the message.
	std::fputs(text, stderr);
}

// PhysicsFS with a fresh write directory, and the console set up on it.
class Log : public testing::Test
{
      protected:
	void SetUp() override
	{
		// PhysicsFS may already be running in this program; only an instance started here is shut
		// down again in TearDown.
		if (!PHYSFS_isInit())
		{
			ASSERT_NE(PHYSFS_init("vktest"), 0);
			m_own_physfs = true;
		}
		// The write directory has to be set before con_init, which creates the log file in it.
		ASSERT_NE(PHYSFS_setWriteDir(m_dir.path().c_str()), 0) << PHYSFS_getLastError();
		CGameArg.DbgVerbose = 0;
		CGameArg.DbgSafelog = false;
		con_init();
	}
	void TearDown() override
	{
		// The log has to be closed first: PhysicsFS refuses to change the write directory while a
		// file in it is open for writing.
		gamelog_fp.reset();
		PHYSFS_setWriteDir(nullptr);
		if (m_own_physfs)
			PHYSFS_deinit();
		CGameArg.DbgVerbose = 0;
		CGameArg.DbgSafelog = false;
	}
	// The log file as it is on disk now.
	std::string log_on_disk() const
	{
		const std::string path = m_dir / "gamelog.txt";
		return vktest::file_exists(path) ? vktest::read_file(path) : std::string();
	}
	// The log file after it was closed.
	std::string closed_log()
	{
		gamelog_fp.reset();
		return log_on_disk();
	}
	// The buffer is indexed oldest first, so the newest line is at the end however few were
	// logged, and the unused entries before it are empty.
	static const console_buffer &newest() { return con_buffer[CON_LINES_MAX - 1]; }

	vktest::temp_dir m_dir;
	bool m_own_physfs = false;
};

// Each log line: the local time and the text.
std::string time_stamped(const std::string &text)
{
	// The text goes into a regular expression unescaped: the dot of "x.fnt" matches any character,
	// and a text with brackets or a star would need escaping.
	return "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] " + text + "\n";
}

bool log_matches(const std::string &log, const std::vector<std::string> &lines)
{
	std::string re;
	for (const std::string &l : lines)
		re += time_stamped(l);
	// regex_match covers the whole log, so an extra, missing or reordered line fails. With no
	// lines given, only an empty log matches.
	return std::regex_match(log, std::regex(re));
}

struct priority_case
{
	int verbosity;
	int priority;
	bool shown;
};

void PrintTo(const priority_case &c, std::ostream *os)
{
	*os << "verbosity " << c.verbosity << ", priority " << c.priority;
}

class LogPriority : public Log, public testing::WithParamInterface<priority_case>
{
};

// A message passes when its priority is at most the verbosity. One call formats its text and the
// other takes it ready-made; both must obey the rule, and a hidden message must leave the buffer
// and the file empty.
TEST_P(LogPriority, ShownOnlyUpToTheVerbosity)
{
	const priority_case &c = GetParam();
	CGameArg.DbgVerbose = static_cast<int8_t>(c.verbosity);
	testing::internal::CaptureStdout();
	con_printf(c.priority, "message %d", 7);
	const std::string out = testing::internal::GetCapturedStdout();
	char fixed[] = "fixed";
	con_puts(c.priority, fixed, 5);
	if (c.shown)
	{
		EXPECT_EQ(out, "message 7\n");
		EXPECT_STREQ(con_buffer[CON_LINES_MAX - 2].line.data(), "message 7");
		EXPECT_EQ(con_buffer[CON_LINES_MAX - 2].priority, c.priority);
		EXPECT_STREQ(newest().line.data(), "fixed");
		EXPECT_TRUE(log_matches(closed_log(), {"message 7", "fixed"}));
	}
	else
	{
		EXPECT_EQ(out, "");
		EXPECT_EQ(newest().line[0], 0);
		EXPECT_EQ(closed_log(), "");
	}
}

const priority_case priority_cases[] = {
    {0, 1, false},
    {0, 2, false},
    {0, 0, true},
    {0, -1, true},
    {0, -3, true},
    {1, 1, true},
    {1, 2, false},
    {2, 2, true},
};
INSTANTIATE_TEST_SUITE_P(Cases, LogPriority, testing::ValuesIn(priority_cases));

struct scrub_case
{
	const char *in;
	const char *out;
};

void PrintTo(const scrub_case &c, std::ostream *os)
{
	*os << testing::PrintToString(std::string(c.in));
}

class ScrubMarkup : public testing::TestWithParam<scrub_case>
{
};

TEST_P(ScrubMarkup, RemovesFormatCodes)
{
	std::string s = GetParam().in;
	// The text shrinks in place while s keeps its old size, so the result is read as a C string,
	// up to the new terminator.
	con_scrub_markup(s.data());
	EXPECT_STREQ(s.c_str(), GetParam().out);
}

// \x01 and \x02 each take the following character with them, even if it is a code itself, as in
// "\x01\x03z"; \x03 stands alone. A code at the very end has nothing to take, and the terminator
// must not be skipped. One literal is split after \x03 because the b would be read as another hex
// digit.
const scrub_case scrub_cases[] = {
    {"plain text", "plain text"},
    {"a\x01Xb", "ab"},
    {"a\x02Yb", "ab"},
    {"a\x03"
     "b\x03",
     "ab"},
    {"\x01\x01x", "x"},
    {"\x01\x03z", "z"},
    {"end\x01", "end"},
    {"end\x02", "end"},
    {"", ""},
};
INSTANTIATE_TEST_SUITE_P(Cases, ScrubMarkup, testing::ValuesIn(scrub_cases));

TEST_F(Log, FormatCodesStayInTheBufferOnly)
{
	testing::internal::CaptureStdout();
	con_printf(0, "%s", "\x01\x80red\x03under\x02\x05spaced");
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "redunderspaced\n");
	EXPECT_STREQ(newest().line.data(), "\x01\x80red\x03under\x02\x05spaced");

	// A writable text loses its codes in place; a fixed one is printed as it is.
	char writable[] = "\x01\x80w";
	testing::internal::CaptureStdout();
	con_puts(0, writable, sizeof(writable) - 1);
	con_puts(0, static_cast<const char *>("\x03"
	                                      "c"),
	         2);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "w\n\x03"
	                                                  "c\n");
	EXPECT_STREQ(writable, "w");
	// The buffer's copy still has its codes although the caller's array lost them, so the copy has
	// to be taken before the text is scrubbed.
	EXPECT_STREQ(con_buffer[CON_LINES_MAX - 2].line.data(), "\x01\x80w");
	EXPECT_TRUE(log_matches(closed_log(), {"redunderspaced", "w", "\x03"
	                                                              "c"}));
}

TEST_F(Log, BufferKeepsItsOrderAroundTheRing)
{
	for (int i = 1; i <= 3 * 128 + 5; ++i)
		con_printf(0, "line %d", i);
	for (unsigned k = 0; k < CON_LINES_MAX; ++k)
		ASSERT_EQ(std::string(con_buffer[k].line.data()), "line " + std::to_string(2 * 128 + 6 + k)) << "line " << k;
	unsigned n = 0;
	for (const console_buffer &b : con_buffer)
		ASSERT_EQ(&b, &con_buffer[n++]);
	EXPECT_EQ(n, CON_LINES_MAX);
	EXPECT_EQ(&con_buffer.back(), &con_buffer[CON_LINES_MAX - 1]);
}

TEST_F(Log, BufferKeepsTheNewest128Lines)
{
	for (int i = 1; i <= 129; ++i)
		con_printf(0, "line %d", i);
	EXPECT_STREQ(con_buffer[0].line.data(), "line 2");
	EXPECT_STREQ(con_buffer[126].line.data(), "line 128");
	EXPECT_STREQ(newest().line.data(), "line 129");
	// The log file keeps everything.
	const std::string log = closed_log();
	EXPECT_NE(log.find(" line 1\n"), std::string::npos);
	EXPECT_NE(log.find(" line 129\n"), std::string::npos);
}

TEST_F(Log, LongMessagesAreCut)
{
	const std::string longer(3000, 'x');
	testing::internal::CaptureStdout();
	con_printf(0, "%s", longer.c_str());
	EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(CON_LINE_LENGTH - 1, 'x') + "\n");
	EXPECT_EQ(std::string(newest().line.data()), std::string(CON_LINE_LENGTH - 1, 'x'));
	// A text shorter than the length its caller gives is not read past its end.
	con_puts(0, static_cast<const char *>("short"), 1000);
	EXPECT_STREQ(newest().line.data(), "short");
	con_puts(0, static_cast<const char *>("cut here"), 3);
	EXPECT_STREQ(newest().line.data(), "cut");
}

TEST_F(Log, LinesBeforeInitReachStandardOutputOnly)
{
	// With no log file open, the console writes as it does before con_init. The con_init below
	// then empties the buffer, so the early line is left on standard output only.
	gamelog_fp.reset();
	testing::internal::CaptureStdout();
	con_printf(0, "early");
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "early\n");
	con_init();
	for (const console_buffer &b : con_buffer)
		ASSERT_EQ(b.line[0], 0);
	con_printf(0, "late");
	EXPECT_TRUE(log_matches(closed_log(), {"late"}));
}

// Each line reaches the file as it is logged, with or without -safelog, so
// that a killed program leaves its log whole.
TEST_F(Log, EachLineReachesTheFileAtOnce)
{
	con_printf(0, "at once");
	EXPECT_TRUE(log_matches(log_on_disk(), {"at once"}));
	CGameArg.DbgSafelog = true;
	// A second con_init starts the file anew: the check below would fail if "at once" were still
	// in it.
	con_init();
	con_printf(0, "safe");
	EXPECT_TRUE(log_matches(log_on_disk(), {"safe"}));
}

TEST_F(Log, ErrorPrintsItsPrefixLogsAndAborts)
{
	// The block runs in a forked child, so the hook set by error_init does not stay in this
	// process. The child writes to the same log file, which is why its lines can be checked here
	// afterwards. The pattern covers standard error only, and "before" went to standard output.
	EXPECT_DEATH(
	    {
		    error_init(error_to_stderr);
		    con_printf(0, "before");
		    Error("similar/main/gameseq", 42, "f", "bad %s", "level");
	    },
	    "^similar/main/gameseq:42: f: error: bad level$");
	// The buffered log reached the disk before the abort.
	EXPECT_TRUE(log_matches(closed_log(), {"before", "similar/main/gameseq:42: f: error: bad level"})) << log_on_disk();
}

TEST_F(Log, ErrorPutsTakesItsTextAsItIs)
{
	EXPECT_DEATH(
	    {
		    error_init(error_to_stderr);
		    Error_puts("common/main/x", 7, "g", "100%s sure");
	    },
	    "^common/main/x:7: g: error: 100%s sure$");
	EXPECT_TRUE(log_matches(closed_log(), {"common/main/x:7: g: error: 100%s sure"}));
}

TEST_F(Log, UserErrorExitsWithStatus1ThroughTheExitHandlers)
{
	// The pattern fixes the order: the message first, then the handler, which brings its own line
	// feed because error_to_stderr adds none. The handler is registered in the child, so it does
	// not run when the test program ends.
	EXPECT_EXIT(
	    {
		    error_init(error_to_stderr);
		    std::atexit([]
		                { std::fputs("\nexit handler", stderr); });
		    UserError("no %s found", "archive");
	    },
	    testing::ExitedWithCode(1), "^no archive found\nexit handler$");
	EXPECT_EXIT(
	    {
		    error_init(error_to_stderr);
		    UserError_puts("50% done", 8);
	    },
	    testing::ExitedWithCode(1), "^50% done$");
	// Both children inherited the open file and share its position, so the second message follows
	// the first.
	EXPECT_TRUE(log_matches(closed_log(), {"no archive found", "50% done"}));
}

struct error_ended
{
	std::string message;
};

// The hook stands in for ending the program and must not return either; the exception carries the
// message out to the test.
[[noreturn]] void throw_error_ended(const char *message)
{
	throw error_ended{message};
}

TEST_F(Log, ErrorEndsThroughTheExitHookWhenOneIsSet)
{
	set_error_exit(throw_error_ended);
	const auto ending = [](auto &&f)
	{
		try
		{
			f();
		}
		catch (const error_ended &e)
		{
			return e.message;
		}
		return std::string("no ending");
	};
	EXPECT_EQ(ending([]
	                 { Error("common/2d/font", 3, "f", "bad <%s>", "x.fnt"); }),
	          "common/2d/font:3: f: error: bad <x.fnt>");
	EXPECT_EQ(ending([]
	                 { Error_puts("a/b", 4, "g", "100%s"); }),
	          "a/b:4: g: error: 100%s");
	EXPECT_EQ(ending([]
	                 { UserError("no %s", "archive"); }),
	          "no archive");
	EXPECT_EQ(ending([]
	                 { UserError_puts("50% done", 8); }),
	          "50% done");
	// The hook is global, so it is taken out again; the check for a real ending below and the
	// tests that run later depend on that.
	set_error_exit(nullptr);
	// The messages were logged first, as without the hook.
	EXPECT_TRUE(log_matches(closed_log(), {"common/2d/font:3: f: error: bad <x.fnt>", "a/b:4: g: error: 100%s", "no archive", "50% done"}));
	// Without a hook the program ends again.
	EXPECT_DEATH(Error("a", 1, "f", "x"), "");
}

// The hook receives nothing but the text, so what it gets is collected in a global.
std::vector<std::string> warnings;

void record_warning(const char *text)
{
	warnings.emplace_back(text);
}

TEST_F(Log, WarningsGoThroughTheHook)
{
	Warning("low %s", "energy");
	EXPECT_STREQ(newest().line.data(), "Warning: low energy");
	EXPECT_EQ(newest().priority, CON_URGENT);

	warnings.clear();
	set_warn_func(record_warning);
	Warning("count %d", 3);
	Warning_puts("100%s");
	EXPECT_EQ(warnings, (std::vector<std::string>{"Warning: count 3", "Warning: 100%s"}));
	// The hook replaces logging rather than adding to it: the newest line is still the one from
	// before.
	EXPECT_STREQ(newest().line.data(), "Warning: low energy");

	// A null hook drops warnings altogether, while clear_warn_func brings the logging back.
	// "dropped" therefore appears in neither the list nor the log.
	set_warn_func(nullptr);
	Warning("dropped");
	clear_warn_func();
	Warning_puts("back");
	EXPECT_EQ(warnings.size(), 2u);
	EXPECT_STREQ(newest().line.data(), "Warning: back");
	EXPECT_TRUE(log_matches(closed_log(), {"Warning: low energy", "Warning: back"}));
}

} // namespace
