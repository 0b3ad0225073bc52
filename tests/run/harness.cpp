// The test harness itself when its X server fails: a server that does not
// end when told is killed within the stop limit, a killed server is
// reported by the next call that talks to it, and a program or a test
// program whose server is killed under it fails and ends instead of
// waiting. Every wait here is bounded; none is timed.
#include "process.h"
#include "sample-data.h"
#include "vk-renderer.h"
#include "vkgen.h"
#include "x-keys.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{

using namespace std::chrono_literals;

// Whether a process with this id exists (a zombie counts).
bool process_exists(int pid)
{
	return kill(pid, 0) == 0 || errno != ESRCH;
}

// The process ids of the X servers that `parent` started.
std::vector<int> x_servers_of(int parent)
{
	std::vector<int> found;
	std::error_code ec;
	for (const auto &e : std::filesystem::directory_iterator("/proc", ec))
	{
		std::ifstream stat(e.path() / "stat");
		std::string line;
		if (!std::getline(stat, line))
			continue;
		// "pid (comm) state ppid ...": the name may hold blanks.
		const auto open = line.find('(');
		const auto close = line.rfind(')');
		if (open == std::string::npos || close == std::string::npos || line.substr(open + 1, close - open - 1) != "Xvfb")
			continue;
		int ppid = 0;
		char state = 0;
		if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
			found.push_back(std::stoi(line.substr(0, open)));
	}
	return found;
}

// Whether the last line that the test program wrote about its tests says
// that a test of `suite` started or passed: the suite has set up its
// screen and has not yet closed it.
bool inside_suite(const std::string &out, const std::string &suite)
{
	const auto at = out.rfind("\n[");
	if (at == std::string::npos)
		return false;
	const std::string line = out.substr(at + 1, out.find('\n', at + 1) - at - 1);
	return line.rfind("[ RUN      ] " + suite + ".", 0) == 0 || line.rfind("[       OK ] " + suite + ".", 0) == 0;
}

TEST(TestXServer, OneThatIgnoresTerminateIsKilledWhenStopped)
{
	auto x = std::make_unique<vktest::xvfb>();
	if (x->display().empty())
		VKTEST_MISSING() << "no Xvfb";
	const int pid = x->pid();
	// A stopped process acts on no signal but SIGKILL.
	ASSERT_EQ(kill(pid, SIGSTOP), 0);
	x.reset();
	EXPECT_FALSE(process_exists(pid)) << "the server " << pid << " was left behind";
}

TEST(TestXServer, OneKilledIsReportedByTheNextCall)
{
	vktest::xvfb x;
	if (x.display().empty())
		VKTEST_MISSING() << "no Xvfb";
	vktest::x_keys keys(x.display());
	ASSERT_TRUE(keys.connected());
	ASSERT_EQ(kill(x.pid(), SIGKILL), 0);
	EXPECT_FALSE(keys.wait_for_window(60s));
	EXPECT_TRUE(keys.server_lost()) << "the broken connection went unnoticed";
	vktest::screen_picture p;
	EXPECT_FALSE(keys.capture(p));
	EXPECT_FALSE(keys.tap("Escape"));
}

class ServerKilled : public vktest::x_server_suite<>
{
};

TEST_F(ServerKilled, UnderARunningProgramEndsTheProgramWithAFailure)
{
	vktest::temp_dir home, data;
	vktest::sample_data_write(data.path(), vkgen::game::vk2);
	vktest::x_keys keys(display());
	vktest::run_options o;
	o.argv = {VK2_EXE, "-window", "-nosound", "-hogdir", data.path()};
	o.env = {{"VK2_SORVALE_HOME", home.path()}, {"SDL_AUDIODRIVER", "dummy"}, {"DISPLAY", display()}};
	o.unset_env = {"SORVALE_HOME"};
	std::string error;
	const auto program = vktest::start_with_window(o, keys, vktest::hang_limit, error);
	ASSERT_TRUE(program) << error;
	ASSERT_EQ(kill(s_server->pid(), SIGKILL), 0);
	const auto r = program->wait(vktest::hang_limit);
	EXPECT_FALSE(r.timed_out) << "the program waited on after its server died\n"
	                          << r.out << r.err;
	EXPECT_TRUE(r.exit_status > 0 || r.term_signal != 0) << "exit status " << r.exit_status << "\n"
	                                                     << r.out << r.err;
	// The next suite starts a server of its own.
	s_server = std::make_unique<vktest::xvfb>();
}

// A unit-test program whose display suite runs over and over, each time on
// a server of its own: once the server is killed while the suite's tests
// run, the program fails and ends. (Should the suite have closed its screen
// between the look and the kill, the next server is killed.)
TEST(TestXServer, KilledUnderADisplaySuiteFailsTheTestProgram)
{
#ifdef VK_USE_OGLES
	// The OpenGL ES build's EGL surface does not always notice its server
	// dying: a test can then go on for minutes before the suite fails.
	GTEST_SKIP() << "the OpenGL ES build does not always notice its X server dying";
#endif // VK_USE_OGLES
	vktest::run_options o;
	o.argv = {VK2_TESTS_EXE, "--gtest_filter=Display.*", "--gtest_repeat=-1"};
	o.env = {{"SDL_AUDIODRIVER", "dummy"}};
	vktest::background_program tests(o);
	ASSERT_TRUE(tests.started());
	std::set<int> killed;
	const auto kill_servers_in_use = [&]
	{
		if (inside_suite(tests.out(), "Display"))
			for (const int pid : x_servers_of(tests.pid()))
				if (!killed.count(pid) && kill(pid, SIGKILL) == 0)
					killed.insert(pid);
		return !tests.running();
	};
	vktest::wait_until(kill_servers_in_use, vktest::hang_limit);
	const auto r = tests.stop(0ms);
	const std::string tail = r.out.substr(r.out.size() > 4000 ? r.out.size() - 4000 : 0) + r.err;
	ASSERT_FALSE(killed.empty()) << "no X server of the test program was found while its tests ran\n"
	                             << tail;
	EXPECT_FALSE(r.timed_out) << "the test program went on after " << killed.size() << " of its servers were killed\n"
	                          << tail;
	EXPECT_NE(r.exit_status, 0) << tail;
}

} // namespace
