/*
 * Running the built programs from tests: a child process with arguments,
 * environment and a time limit, its output captured; and a private X server.
 */
#pragma once

#include <chrono>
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

std::string read_file(const std::string &path);
bool file_exists(const std::string &path);

} // namespace vktest
