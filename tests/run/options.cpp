// Options through the programs: the usage text, and the exit statuses and
// exact messages of argument errors and of a missing game archive.
#include "gen-ini.h"
#include "process.h"
#include "vkgen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Each test starts a program as a separate process through the fixture and judges it by its exit
// status and by exact text found in its standard output. A table row supplies what differs between
// the programs, so one test body serves each row. A test that needs an options file writes it
// before the run, into the directory that the program's home variable then names.
struct program
{
	const char *label;
	const char *exe;
	const char *home_variable;
	const char *ini;
	const char *hog_message;
};

// googletest prints a failing test's parameter through this; without it the struct would show as
// raw bytes.
std::ostream &operator<<(std::ostream &os, const program &p)
{
	return os << p.label;
}

const std::vector<program> programs{
    {"game1", VK1_EXE, "VK1_SORVALE_HOME", "vk1.ini",
     "similar/main/inferno:433: Could not find a valid hog file (vornask.hog)\nPossible locations are:\n\t$HOME/.vk1-sorvale\n\t/usr/local/share/games/vk1-sorvale/\n\tIn a subdirectory called 'Data'\nOr use the -hogdir option to specify an alternate location."},
    {"game2", VK2_EXE, "VK2_SORVALE_HOME", "vk2.ini",
     "similar/main/inferno:433: Could not find a valid hog file (vornask2.hog or vn2demo.hog)\nPossible locations are:\n\t$HOME/.vk2-sorvale\n\t/usr/local/share/games/vk2-sorvale/\n\tIn a subdirectory called 'Data'\nOr use the -hogdir option to specify an alternate location."},
};

class Options : public testing::TestWithParam<program>
{
      protected:
	// googletest builds a new fixture for each test, so a test does not share these directories
	// with another.
	vktest::temp_dir m_user;
	vktest::temp_dir m_hogs;
	// Run the program with a fresh user directory and an empty -hogdir
	// folder unless the words say otherwise.
	vktest::run_result run(const std::vector<std::string> &words)
	{
		vktest::run_options o;
		o.argv.push_back(GetParam().exe);
		// The words go in unchanged and nothing here adds -hogdir, so a test that wants the empty
		// folder passes m_hogs itself.
		o.argv.insert(o.argv.end(), words.begin(), words.end());
		o.env[GetParam().home_variable] = m_user.path();
		o.env["SDL_AUDIODRIVER"] = "dummy";
		o.unset_env = {"DISPLAY", "SORVALE_HOME"};
		return vktest::run_program(o);
	}
	void put_ini(const std::vector<std::string> &lines)
	{
		vkgen::write_file(m_user / GetParam().ini, vkgen::ini_file(lines));
	}
};

TEST_P(Options, HelpPrintsTheUsageAndExitsZero)
{
	for (const char *word : {"-help", "?"})
	{
		// The folder holds no archive, which ends a plain run with status 1, so status 0 shows
		// that help does not depend on game data.
		const auto r = run({word, "-hogdir", m_hogs.path()});
		EXPECT_EQ(r.exit_status, 0) << word << '\n'
		                            << r.out << r.err;
		EXPECT_NE(r.out.find("\n System Options:\n\n  -nonicefps                    Don't free CPU-cycles\n"), std::string::npos) << word << '\n'
		                                                                                                                          << r.out;
		EXPECT_NE(r.out.find("  -help, -h, -?, ?             View this help screen\n"), std::string::npos) << word << '\n'
		                                                                                                   << r.out;
	}
}

TEST_P(Options, BadValueOnTheCommandLine)
{
	// The word begins with a valid number, so a conversion that stopped at the first letter would
	// accept it as 60.
	const auto r = run({"-maxfps", "60fps"});
	EXPECT_EQ(r.exit_status, 1) << r.out << r.err;
	EXPECT_NE(r.out.find("similar/misc/args:477: Failed to convert argument \"-maxfps\" parameter \"60fps\" while processing <command line>\n"), std::string::npos) << r.out;
}

TEST_P(Options, MissingParameterInTheOptionsFile)
{
	// -pilot stands last so that no following word can be taken as its parameter.
	put_ini({"-window", "-pilot"});
	const auto r = run({"-hogdir", m_hogs.path()});
	EXPECT_EQ(r.exit_status, 1) << r.out << r.err;
	const std::string message = std::string("similar/misc/args:473: Missing parameter for argument \"-pilot\" while processing \"") + GetParam().ini + "\"\n";
	EXPECT_NE(r.out.find(message), std::string::npos) << r.out;
}

TEST_P(Options, NestingTooDeep)
{
	// The options file leads into ten files, n0.ini to n9.ini; the checks below match the
	// innermost and outermost ends of the reported chain.
	put_ini({"-ini " + vkgen::ini_chain_write(m_user.path(), "n", 10, "-window")});
	const auto r = run({"-hogdir", m_hogs.path()});
	EXPECT_EQ(r.exit_status, 1) << r.out << r.err;
	EXPECT_NE(r.out.find("similar/misc/args:479: Nesting depth exceeded while processing \"n9.ini\"\n    included from \"n8.ini\""), std::string::npos) << r.out;
	EXPECT_NE(r.out.find(std::string("included from \"n0.ini\"\n    included from \"") + GetParam().ini + "\"\n"), std::string::npos) << r.out;
}

TEST_P(Options, NoGameArchive)
{
	const auto r = run({"-hogdir", m_hogs.path()});
	EXPECT_EQ(r.exit_status, 1) << r.out << r.err;
	EXPECT_NE(r.out.find(GetParam().hog_message), std::string::npos) << r.out;
}

// The label becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Programs, Options, testing::ValuesIn(programs), [](const auto &info)
                         { return std::string(info.param.label); });

} // namespace
