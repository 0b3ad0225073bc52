// Start-up and shut-down of the programs on the generated sample data under
// a private X server: the start-up lines, the main-menu window, an orderly
// shut-down on SIGTERM that writes the configuration, -norun, and -pilot.
#include "process.h"
#include "sample-data.h"
#include "vkgen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The line the window stack logs (with -debug) when the main menu's window
// is created: from then on the program is in its event loop.
constexpr char menu_created[] = "sending event EVENT_WINDOW_CREATED to window of dimensions";

struct session_result
{
	int exit_status = -1;
	int term_signal = 0;
	bool reached_menu = false; // the marker appeared before SIGTERM was sent
	std::string out;           // standard output and standard error
};

// Run the program in the background; once its output shows the main menu,
// send SIGTERM (as a desktop does at log-out) and wait for the end. Without
// the marker the program is killed when the time is up. A run whose
// display refused the connection is made again.
session_result run_until_menu_then_term(const vktest::run_options &opts)
{
	for (int attempt = 1;; ++attempt)
	{
		session_result r;
		vktest::background_program program(opts);
		const auto output = [&]
		{ return program.out() + program.err(); };
		r.reached_menu = vktest::wait_until([&]
		                                    { return output().find(menu_created) != std::string::npos || !program.running(); },
		                                    vktest::hang_limit) &&
		                 output().find(menu_created) != std::string::npos;
		const vktest::run_result end = r.reached_menu ? program.stop(vktest::hang_limit) : program.stop(0ms);
		r.exit_status = end.exit_status;
		r.term_signal = end.term_signal;
		r.out = end.out + end.err;
		if (attempt == 5 || r.reached_menu || !vktest::refused_display(end))
			return r;
		std::this_thread::sleep_for(200ms);
	}
}

// The positions of the texts in s, in the order given; npos for a missing one.
std::vector<std::size_t> positions(const std::string &s, const std::vector<std::string> &texts)
{
	std::vector<std::size_t> p;
	for (const auto &t : texts)
		p.push_back(s.find(t));
	return p;
}

void expect_in_order(const std::string &s, const std::vector<std::string> &texts, const char *what)
{
	const auto p = positions(s, texts);
	for (std::size_t i = 0; i < texts.size(); ++i)
	{
		EXPECT_NE(p[i], std::string::npos) << what << ": missing \"" << texts[i] << "\"\n"
		                                   << s;
		if (i && p[i] != std::string::npos && p[i - 1] != std::string::npos)
		{
			EXPECT_LT(p[i - 1], p[i]) << what << ": \"" << texts[i - 1] << "\" should come before \"" << texts[i] << "\"";
		}
	}
}

class Startup : public vktest::x_server_suite<>
{
      protected:
	vktest::temp_dir home;
	vktest::temp_dir data;

	void SetUp() override
	{
		if (display().empty())
			VKTEST_MISSING() << "no Xvfb";
		vktest::sample_data_write(data.path(), vkgen::game::vk2);
	}
	// The program on the suite's server with its user directory in home
	// and the extra arguments.
	vktest::run_options program(const std::vector<std::string> &extra = {}) const
	{
		vktest::run_options o;
		o.argv = {VK2_EXE, "-window", "-nosound", "-notitles", "-debug", "-hogdir", data.path()};
		o.argv.insert(o.argv.end(), extra.begin(), extra.end());
		o.env = {{"VK2_SORVALE_HOME", home.path()}, {"SDL_AUDIODRIVER", "dummy"}, {"DISPLAY", display()}};
		o.unset_env = {"SORVALE_HOME"};
		return o;
	}
	std::string gamelog() const { return vktest::read_file(home / "gamelog.txt"); }
	std::string config() const { return vktest::read_file(home / "vornask.cfg"); }
};

TEST_F(Startup, RunsToTheMainMenuAndShutsDownInOrderOnSigterm)
{
	const auto r = run_until_menu_then_term(program());
	ASSERT_TRUE(r.reached_menu) << r.out;
	EXPECT_EQ(r.exit_status, 0) << "signal " << r.term_signal << "\n"
	                            << r.out;
	expect_in_order(gamelog(), {
	                               "Going into graphics mode...",
	                               "Initializing palette system...",
	                               "Initializing font system...",
	                               "Initializing movie libraries...",
	                               "Doing gamedata_init...",
	                               "Initializing texture caching system...",
	                               "Running game...",
	                               menu_created,
	                               "sending event EVENT_WINDOW_CLOSE to window",
	                               "Cleanup...",
	                           },
	                "gamelog.txt");
	EXPECT_TRUE(vktest::file_exists(home / "vornask.cfg")) << "the configuration is written at shut-down";
}

TEST_F(Startup, NorunStopsAfterTheGameData)
{
	const auto r = vktest::run_on_display(program({"-norun"}));
	EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
	const std::string log = gamelog();
	EXPECT_NE(log.find("Doing gamedata_init..."), std::string::npos) << log;
	EXPECT_EQ(log.find("Initializing texture caching system..."), std::string::npos) << log;
	EXPECT_FALSE(vktest::file_exists(home / "vornask.cfg")) << "-norun writes no configuration";
}

// Game 1 has no movie step and reaches its game data the same way, with
// its tables in either form: the table block of its archive, or the text
// table beside the shareware archive with compressed sounds. With -norun it
// ends there; without, it runs to the main menu and shuts down in order.
class GameOneStartup : public Startup, public testing::WithParamInterface<vkgen::vn1_form>
{
      protected:
	vktest::temp_dir data1;
	void SetUp() override
	{
		if (display().empty())
			VKTEST_MISSING() << "no Xvfb";
		vktest::sample_data_write(data1.path(), vkgen::game::vk1, GetParam());
	}
	vktest::run_options program1(const std::vector<std::string> &extra = {}) const
	{
		vktest::run_options o;
		o.argv = {VK1_EXE, "-window", "-notitles", "-debug", "-hogdir", data1.path()};
		o.argv.insert(o.argv.end(), extra.begin(), extra.end());
		o.env = {{"VK1_SORVALE_HOME", home.path()}, {"SDL_AUDIODRIVER", "dummy"}, {"DISPLAY", display()}};
		o.unset_env = {"SORVALE_HOME"};
		return o;
	}
};

TEST_P(GameOneStartup, NorunEndsAfterTheGameData)
{
	const auto r = vktest::run_on_display(program1({"-norun"}));
	EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
	const std::string log = gamelog();
	expect_in_order(log, {"Initializing palette system...", "Initializing font system...", "Doing gamedata_init..."}, "game 1");
	EXPECT_EQ(log.find("Initializing movie libraries..."), std::string::npos) << log;
	EXPECT_EQ(log.find("Warning"), std::string::npos) << "the sample data is read without a warning\n"
	                                                 << log;
}

TEST_P(GameOneStartup, RunsToTheMainMenu)
{
	const auto r = run_until_menu_then_term(program1());
	ASSERT_TRUE(r.reached_menu) << r.out;
	EXPECT_EQ(r.exit_status, 0) << "signal " << r.term_signal << "\n"
	                            << r.out;
	expect_in_order(gamelog(), {"Doing gamedata_init...", "Running game...", menu_created, "Cleanup..."}, "game 1");
}

} // namespace

namespace vkgen {
void PrintTo(vn1_form f, std::ostream *os)
{
	*os << (f == vn1_form::table_block ? "the table block" : "the text table");
}
} // namespace vkgen

namespace {

INSTANTIATE_TEST_SUITE_P(Forms, GameOneStartup, testing::Values(vkgen::vn1_form::table_block, vkgen::vn1_form::text_table), [](const testing::TestParamInfo<vkgen::vn1_form> &i) { return i.param == vkgen::vn1_form::table_block ? "table_block" : "text_table"; });

// -pilot: the named pilot's file is looked up (lower-cased, ".plr" added
// unless given) and, when it exists, becomes the pilot that the
// configuration remembers. A pilot that does not exist, a name that cannot
// be a pilot's, and a run without -pilot keep the remembered one.
struct pilot_case
{
	const char *what;
	std::vector<std::string> args;
	const char *pilot_file; // created in the user's directory, or null
	const char *last_player;
	bool refused;
};

std::ostream &operator<<(std::ostream &os, const pilot_case &c)
{
	return os << c.what;
}

class StartupPilot : public Startup, public testing::WithParamInterface<pilot_case>
{
};

TEST_P(StartupPilot, SetsTheRememberedPilot)
{
	const pilot_case &c = GetParam();
	vkgen::write_file(home / "vornask.cfg", "LastPlayer=oldpilot\n");
	if (c.pilot_file)
		vkgen::write_file(home / c.pilot_file, "pilot file");
	const auto r = run_until_menu_then_term(program(c.args));
	ASSERT_TRUE(r.reached_menu) << r.out;
	EXPECT_EQ(r.exit_status, 0) << r.out;
	EXPECT_NE(config().find(std::string("\nLastPlayer=") + c.last_player + "\n"), std::string::npos) << config();
	EXPECT_EQ(gamelog().find("Ignoring -pilot") != std::string::npos, c.refused) << gamelog();
}

const pilot_case pilot_cases[] = {
    {"an existing pilot, lower-cased, extension added", {"-pilot", "Pilot1"}, "pilot1.plr", "pilot1", false},
    {"a name that already ends in .plr", {"-pilot", "pilot1.plr"}, "pilot1.plr", "pilot1", false},
    {"in the players directory", {"-use_players_dir", "-pilot", "Pilot1"}, "Players/pilot1.plr", "pilot1", false},
    {"a pilot whose file is missing", {"-pilot", "ghost"}, nullptr, "oldpilot", false},
    {"the top-level file is not looked up with -use_players_dir", {"-use_players_dir", "-pilot", "pilot1"}, "pilot1.plr", "oldpilot", false},
    {"no -pilot: quitting keeps the remembered pilot", {}, "pilot1.plr", "oldpilot", false},
    {"a path is refused", {"-pilot", "../pilot1"}, "pilot1.plr", "oldpilot", true},
    {"a name longer than a callsign is refused", {"-pilot", "pilot1234"}, "pilot1234.plr", "oldpilot", true},
};

INSTANTIATE_TEST_SUITE_P(Pilots, StartupPilot, testing::ValuesIn(pilot_cases));

} // namespace
