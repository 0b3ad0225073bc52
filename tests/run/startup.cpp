// Start-up and shut-down of the programs on the generated sample data under
// a private X server: the start-up lines, the main-menu window, an orderly
// shut-down on SIGTERM that writes the configuration, -norun, and -pilot.
#include "process.h"
#include "vkgen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h> // environ (a GNU extension that g++ enables)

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

// Run the program with its output in a file; once the output shows the
// main menu, send SIGTERM (as a desktop does at log-out) and wait for the
// end. Without the marker the program is killed when the time is up.
session_result run_once(const std::vector<std::string> &args, const std::vector<std::string> &env, const std::string &out_path)
{
	session_result r;
	std::vector<std::string> envs;
	for (char **e = environ; *e; ++e)
	{
		const std::string entry = *e;
		bool replaced = entry.rfind("SORVALE_HOME=", 0) == 0 || entry.rfind("DISPLAY=", 0) == 0;
		for (const auto &mine : env)
			replaced = replaced || entry.compare(0, mine.find('=') + 1, mine, 0, mine.find('=') + 1) == 0;
		if (!replaced)
			envs.push_back(entry);
	}
	envs.insert(envs.end(), env.begin(), env.end());
	std::vector<char *> argv, envp;
	for (const auto &a : args)
		argv.push_back(const_cast<char *>(a.c_str()));
	argv.push_back(nullptr);
	for (const auto &e : envs)
		envp.push_back(const_cast<char *>(e.c_str()));
	envp.push_back(nullptr);
	const pid_t pid = fork();
	if (pid == 0)
	{
		const int fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		if (fd < 0)
			_exit(126);
		dup2(fd, 1);
		dup2(fd, 2);
		execve(argv[0], argv.data(), envp.data());
		_exit(127);
	}
	if (pid < 0)
		return r;
	const auto start = std::chrono::steady_clock::now();
	int status = 0;
	bool termed = false, killed = false;
	for (;;)
	{
		if (waitpid(pid, &status, WNOHANG) == pid)
			break;
		const auto elapsed = std::chrono::steady_clock::now() - start;
		if (!termed && vktest::read_file(out_path).find(menu_created) != std::string::npos)
		{
			r.reached_menu = true;
			kill(pid, SIGTERM);
			termed = true;
		}
		if (!killed && elapsed > 60s)
		{
			kill(pid, SIGKILL);
			killed = true;
		}
		std::this_thread::sleep_for(20ms);
	}
	if (WIFEXITED(status))
		r.exit_status = WEXITSTATUS(status);
	else if (WIFSIGNALED(status))
		r.term_signal = WTERMSIG(status);
	r.out = vktest::read_file(out_path);
	return r;
}

// A fresh Xvfb (and one that resets after its last client left) now and
// then refuses the first connection; such a run is made again.
constexpr char no_display[] = "Couldn't open X11 display";

session_result run_until_menu_then_term(const std::vector<std::string> &args, const std::vector<std::string> &env, const std::string &out_path)
{
	for (int attempt = 1;; ++attempt)
	{
		session_result r = run_once(args, env, out_path);
		if (attempt == 5 || r.reached_menu || r.out.find(no_display) == std::string::npos)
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

class Startup : public testing::Test
{
      protected:
	static vktest::xvfb *display;
	vktest::temp_dir home;
	vktest::temp_dir data;
	vktest::temp_dir scratch;

	static void SetUpTestSuite() { display = new vktest::xvfb; }
	static void TearDownTestSuite()
	{
		delete display;
		display = nullptr;
	}
	void SetUp() override
	{
		if (display->display().empty())
			GTEST_SKIP() << "no Xvfb";
		vkgen::sample_write(data.path(), vkgen::game::vk2);
	}
	std::vector<std::string> environment() const
	{
		return {"VK2_SORVALE_HOME=" + home.path(), "SDL_AUDIODRIVER=dummy", "DISPLAY=" + display->display()};
	}
	std::vector<std::string> command(std::initializer_list<std::string> extra) const
	{
		std::vector<std::string> a{VK2_EXE, "-window", "-nosound", "-notitles", "-debug", "-hogdir", data.path()};
		a.insert(a.end(), extra);
		return a;
	}
	session_result session(std::initializer_list<std::string> extra = {})
	{
		return run_until_menu_then_term(command(extra), environment(), scratch / "out.txt");
	}
	std::string gamelog() const { return vktest::read_file(home / "gamelog.txt"); }
	std::string config() const { return vktest::read_file(home / "vornask.cfg"); }
};

vktest::xvfb *Startup::display;

TEST_F(Startup, RunsToTheMainMenuAndShutsDownInOrderOnSigterm)
{
	const auto r = session();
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
	vktest::run_options o;
	o.argv = command({"-norun"});
	for (const auto &e : environment())
		o.env[e.substr(0, e.find('='))] = e.substr(e.find('=') + 1);
	o.unset_env = {"SORVALE_HOME"};
	auto r = vktest::run_program(o);
	for (int attempt = 1; attempt < 5 && r.out.find(no_display) != std::string::npos; ++attempt)
	{
		std::this_thread::sleep_for(200ms);
		r = vktest::run_program(o);
	}
	EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
	const std::string log = gamelog();
	EXPECT_NE(log.find("Doing gamedata_init..."), std::string::npos) << log;
	EXPECT_EQ(log.find("Initializing texture caching system..."), std::string::npos) << log;
	EXPECT_FALSE(vktest::file_exists(home / "vornask.cfg")) << "-norun writes no configuration";
}

// Game 1 has no movie step and reaches its game data the same way.
TEST_F(Startup, GameOneReachesItsGameDataWithoutMovies)
{
	vktest::temp_dir data1;
	vkgen::sample_write(data1.path(), vkgen::game::vk1);
	vktest::run_options o;
	o.argv = {VK1_EXE, "-window", "-nosound", "-notitles", "-debug", "-norun", "-hogdir", data1.path()};
	o.env = {{"VK1_SORVALE_HOME", home.path()}, {"SDL_AUDIODRIVER", "dummy"}, {"DISPLAY", display->display()}};
	o.unset_env = {"SORVALE_HOME"};
	auto r = vktest::run_program(o);
	for (int attempt = 1; attempt < 5 && r.out.find(no_display) != std::string::npos; ++attempt)
	{
		std::this_thread::sleep_for(200ms);
		r = vktest::run_program(o);
	}
	const std::string log = gamelog();
	expect_in_order(log, {"Initializing palette system...", "Initializing font system...", "Doing gamedata_init..."}, "game 1");
	EXPECT_EQ(log.find("Initializing movie libraries..."), std::string::npos) << log;
}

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
	std::vector<std::string> a = command({});
	a.insert(a.end(), c.args.begin(), c.args.end());
	const auto r = run_until_menu_then_term(a, environment(), scratch / "out.txt");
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
