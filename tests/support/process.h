/*
 * Running the built programs from tests: a child process with arguments,
 * environment and a time limit, its output captured; and a private X server.
 * Every process a test starts (the X server, the programs under test) is a
 * child_process, which never waits without a limit for the end.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vktest {

// The paths of this build: the source and build trees, the programs and
// the game-2 unit-test program. Test files name them as VK_SOURCE_DIR,
// VK_BINARY_DIR, VK1_EXE, VK2_EXE, VKGEN_EXE and VK2_TESTS_EXE.
namespace build_paths {
extern const char *const source_dir;
extern const char *const binary_dir;
extern const char *const vk1_exe;
extern const char *const vk2_exe;
extern const char *const vkgen_exe;
extern const char *const vk2_tests_exe;
} // namespace build_paths

// Whether the tests run under CI (CI=true in the environment), where every
// server, package and tool the tests use is installed.
bool in_ci();

// For a test that cannot run because something it needs (an X server, a
// package, a tool) is missing here: skips the test, or fails it under CI,
// where a missing piece means the test would pass without testing.
// Streams a reason like GTEST_SKIP(), and returns from the function.
#define VKTEST_MISSING()                                                                                                                          \
	return ::testing::internal::AssertHelper(::vktest::in_ci() ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kSkip, \
	                                         __FILE__, __LINE__, ::vktest::in_ci() ? "missing under CI" : "Skipped") = ::testing::Message()

struct run_result
{
	int exit_status = -1;   // exit status, or -1 if the child was killed by a signal
	int term_signal = 0;    // the signal that ended the child, or 0
	bool timed_out = false; // the time limit ran out and the child was killed
	std::string out;        // standard output
	std::string err;        // standard error
};

// How long a test waits for a program before it takes it for hung. Only a
// guard: scripted runs take their time from the script's clock, so that a
// loaded machine (a sanitizer build, software GL, other tests at once)
// changes nothing but how long they take, and no run may fail for being
// slow.
inline constexpr std::chrono::milliseconds hang_limit{600000};

struct run_options
{
	std::vector<std::string> argv;           // argv[0] is the program's path
	std::map<std::string, std::string> env;  // added to (or replacing) the inherited environment
	std::vector<std::string> unset_env;      // removed from the inherited environment
	std::string cwd;                         // working directory, empty for the current one
	std::chrono::milliseconds timeout{hang_limit};
	// Send SIGTERM after this long (0: never); the child then has until the timeout to end.
	std::chrono::milliseconds term_after{0};
};

// A child process: started by fork and exec, ended by the signal that ends
// this process too (so that a crashed test leaves nothing running), and
// stopped within a time limit. The destructor stops one still running.
class child_process
{
      public:
	// How long a terminated process has to end before it is killed.
	static constexpr std::chrono::milliseconds stop_grace{3000};

	child_process() = default;
	~child_process();
	child_process(const child_process &) = delete;
	child_process &operator=(const child_process &) = delete;

	// Runs argv (argv[0] a path, or a name looked up in PATH when `search`)
	// with the environment envp ("NAME=value" each) in cwd (empty: this
	// one). In the child, `prepare` runs after the fork and before the exec
	// (to set up its descriptors; async-signal-safe calls only). False when
	// the fork failed.
	bool start(const std::vector<std::string> &argv, const std::vector<std::string> &envp, const std::string &cwd,
	           const std::function<void()> &prepare, bool search = false);
	bool started() const { return m_pid > 0; }
	int pid() const { return m_pid; }
	// Whether it runs still (reaps it once it has ended).
	bool running();
	// Waits up to `limit` for the end; true when it has ended.
	bool wait_for(std::chrono::milliseconds limit);
	void signal(int sig);
	// Sends SIGTERM, waits up to `grace` and then kills it; it has ended
	// and is reaped on return. Nothing to do when it has ended already.
	void stop(std::chrono::milliseconds grace = stop_grace);
	// Kills it (SIGKILL) and reaps it.
	void kill_now();
	// Puts its exit status or signal into r.
	void result_into(run_result &r) const;

      private:
	int m_pid = -1;
	bool m_reaped = false;
	int m_status = 0;
};

run_result run_program(const run_options &opts);

// A fresh, empty directory below the system's temporary directory; removed by the destructor.
class temp_dir
{
public:
	temp_dir();
	~temp_dir();
	temp_dir(const temp_dir &) = delete;
	temp_dir &operator=(const temp_dir &) = delete;
	const std::string &path() const { return m_path; }
	std::string operator/(const std::string &name) const { return m_path + "/" + name; }
private:
	std::string m_path;
};

// A private Xvfb server for the lifetime of the object. display() is ":N",
// or empty when no server could be started (the caller should then use
// VKTEST_MISSING). The destructor stops the server within
// child_process::stop_grace, killing one that does not end when told.
class xvfb
{
      public:
	xvfb();
	~xvfb();
	xvfb(const xvfb &) = delete;
	xvfb &operator=(const xvfb &) = delete;
	const std::string &display() const { return m_display; }
	// The server's process id (for tests of what happens when it dies).
	int pid() const { return m_server.pid(); }

      private:
	child_process m_server;
	std::string m_display;
};

// A private X server for a suite of tests that run programs on it: started
// before the suite's first test and stopped after its last. Base is
// testing::Test or a testing::TestWithParam. A test without a server
// ends through VKTEST_MISSING in SetUp.
template <typename Base = testing::Test>
class x_server_suite : public Base
{
      protected:
	static void SetUpTestSuite() { s_server = std::make_unique<xvfb>(); }
	static void TearDownTestSuite() { s_server.reset(); }
	void SetUp() override
	{
		if (display().empty())
			VKTEST_MISSING() << "no Xvfb";
	}
	// ":N" of the suite's server.
	static const std::string &display() { return s_server->display(); }
	static inline std::unique_ptr<xvfb> s_server;
};

// An environment variable of this process changed for the object's
// lifetime: the value it had (or its absence) comes back in the destructor.
class scoped_env
{
      public:
	explicit scoped_env(const char *name);
	// Set it to value, or remove it when value is null.
	scoped_env(const char *name, const char *value);
	~scoped_env();
	scoped_env(const scoped_env &) = delete;
	scoped_env &operator=(const scoped_env &) = delete;

      private:
	std::string m_name, m_old;
	bool m_had = false;
};

// A program running in the background while a test talks to it (through
// its window, say). Standard output and error go to files, so that a chatty
// program never blocks on a full pipe. The destructor kills a program that
// is still running.
class background_program
{
      public:
	// Starts opts.argv with opts.env, opts.unset_env and opts.cwd;
	// opts.timeout and opts.term_after are not used.
	explicit background_program(const run_options &opts);
	~background_program();
	background_program(const background_program &) = delete;
	background_program &operator=(const background_program &) = delete;
	bool started() const { return m_child.started(); }
	int pid() const { return m_child.pid(); }
	// Whether the program is still running (reaps it once it has ended).
	bool running() { return m_child.running(); }
	// The standard output and standard error written so far.
	std::string out() const;
	std::string err() const;
	// Waits up to `timeout` for the end: after sending SIGTERM (stop) or
	// without a signal (wait). A program still running then is killed and
	// the result says timed_out.
	run_result stop(std::chrono::milliseconds timeout);
	run_result wait(std::chrono::milliseconds timeout);

      private:
	run_result finish(std::chrono::milliseconds timeout);
	temp_dir m_output;
	child_process m_child;
};

// run_program, made again (for up to a minute) while the program's output
// says that it could not open its display: a fresh X server now and then
// refuses a first connection.
run_result run_on_display(const run_options &opts);

// Whether a program's output says that its X display could not be opened.
bool refused_display(const run_result &r);

// Polls `condition` every 50 ms until it holds (true) or `limit` has passed
// (false); a condition that holds at once is not waited for.
bool wait_until(const std::function<bool()> &condition, std::chrono::milliseconds limit);

std::string read_file(const std::string &path);
bool file_exists(const std::string &path);

} // namespace vktest
