/*
 * Running the built programs from tests: a child process with arguments,
 * environment and a time limit, its output captured; and a private X server.
 */
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vktest {

struct run_result
{
	int exit_status = -1;   // exit status, or -1 if the child was killed by a signal
	int term_signal = 0;    // the signal that ended the child, or 0
	bool timed_out = false; // the time limit ran out and the child was killed
	std::string out;        // standard output
	std::string err;        // standard error
};

struct run_options
{
	std::vector<std::string> argv;           // argv[0] is the program's path
	std::map<std::string, std::string> env;  // added to (or replacing) the inherited environment
	std::vector<std::string> unset_env;      // removed from the inherited environment
	std::string cwd;                         // working directory, empty for the current one
	std::chrono::milliseconds timeout{60000};
	// Send SIGTERM after this long (0: never); the child then has until the timeout to end.
	std::chrono::milliseconds term_after{0};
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
// or empty when no server could be started (the caller should then skip).
class xvfb
{
public:
	xvfb();
	~xvfb();
	xvfb(const xvfb &) = delete;
	xvfb &operator=(const xvfb &) = delete;
	const std::string &display() const { return m_display; }
private:
	int m_pid = -1;
	std::string m_display;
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
	bool started() const { return m_pid > 0; }
	int pid() const { return m_pid; }
	// Whether the program is still running (reaps it once it has ended).
	bool running();
	// The standard output written so far.
	std::string out() const;
	// Waits up to `timeout` for the end: after sending SIGTERM (stop) or
	// without a signal (wait). A program still running then is killed and
	// the result says timed_out.
	run_result stop(std::chrono::milliseconds timeout);
	run_result wait(std::chrono::milliseconds timeout);

      private:
	run_result finish(std::chrono::milliseconds timeout);
	temp_dir m_output;
	int m_pid = -1;
	bool m_reaped = false;
	int m_status = 0;
};

// Polls `condition` every 50 ms until it holds (true) or `limit` has passed
// (false); a condition that holds at once is not waited for.
bool wait_until(const std::function<bool()> &condition, std::chrono::milliseconds limit);

std::string read_file(const std::string &path);
bool file_exists(const std::string &path);

} // namespace vktest
