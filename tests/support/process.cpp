#include "process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <filesystem>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h> // environ (a GNU extension that g++ enables)

namespace vktest {

namespace {

std::vector<std::string> build_environment(const run_options &opts)
{
	std::map<std::string, std::string> env;
	for (char **e = environ; *e; ++e)
	{
		const char *eq = std::strchr(*e, '=');
		if (eq)
			env[std::string(*e, static_cast<size_t>(eq - *e))] = eq + 1;
	}
	for (auto &name : opts.unset_env)
		env.erase(name);
	for (auto &[k, v] : opts.env)
		env[k] = v;
	std::vector<std::string> out;
	for (auto &[k, v] : env)
		out.push_back(k + "=" + v);
	return out;
}

void set_nonblock(int fd)
{
	fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

} // namespace

run_result run_program(const run_options &opts)
{
	run_result r;
	if (opts.argv.empty())
		return r;
	int outp[2], errp[2];
	if (pipe(outp) != 0 || pipe(errp) != 0)
		return r;
	auto envs = build_environment(opts);
	std::vector<char *> argv, envp;
	for (auto &a : opts.argv)
		argv.push_back(const_cast<char *>(a.c_str()));
	argv.push_back(nullptr);
	for (auto &e : envs)
		envp.push_back(const_cast<char *>(e.c_str()));
	envp.push_back(nullptr);

	const pid_t pid = fork();
	if (pid == 0)
	{
		dup2(outp[1], 1);
		dup2(errp[1], 2);
		close(outp[0]); close(outp[1]); close(errp[0]); close(errp[1]);
		const int devnull = open("/dev/null", O_RDONLY);
		if (devnull >= 0)
			dup2(devnull, 0);
		if (!opts.cwd.empty() && chdir(opts.cwd.c_str()) != 0)
			_exit(126);
		execve(argv[0], argv.data(), envp.data());
		_exit(127);
	}
	close(outp[1]);
	close(errp[1]);
	if (pid < 0)
	{
		close(outp[0]);
		close(errp[0]);
		return r;
	}
	set_nonblock(outp[0]);
	set_nonblock(errp[0]);
	const auto start = std::chrono::steady_clock::now();
	bool termed = false, killed = false;
	bool open_out = true, open_err = true;
	int status = 0;
	bool reaped = false;
	for (;;)
	{
		pollfd fds[2];
		int n = 0;
		if (open_out)
			fds[n++] = {outp[0], POLLIN, 0};
		if (open_err)
			fds[n++] = {errp[0], POLLIN, 0};
		if (n)
			poll(fds, n, 50);
		else if (!reaped)
			usleep(10000);
		char buf[65536];
		for (int i = 0; i < n; ++i)
		{
			if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
				continue;
			const ssize_t got = read(fds[i].fd, buf, sizeof(buf));
			if (got > 0)
				(fds[i].fd == outp[0] ? r.out : r.err).append(buf, got);
			else if (got == 0 || (errno != EAGAIN && errno != EINTR))
				(fds[i].fd == outp[0] ? open_out : open_err) = false;
		}
		if (!reaped && waitpid(pid, &status, WNOHANG) == pid)
			reaped = true;
		if (reaped && !open_out && !open_err)
			break;
		const auto elapsed = std::chrono::steady_clock::now() - start;
		if (!reaped && !termed && opts.term_after.count() > 0 && elapsed >= opts.term_after)
		{
			kill(pid, SIGTERM);
			termed = true;
		}
		if (!killed && elapsed >= opts.timeout)
		{
			kill(pid, SIGKILL);
			killed = true;
			r.timed_out = true;
		}
		if (reaped && elapsed >= opts.timeout + std::chrono::seconds(5))
			break; // a grandchild holds the pipes open
	}
	close(outp[0]);
	close(errp[0]);
	if (WIFEXITED(status))
		r.exit_status = WEXITSTATUS(status);
	else if (WIFSIGNALED(status))
		r.term_signal = WTERMSIG(status);
	return r;
}

temp_dir::temp_dir()
{
	const char *base = std::getenv("TMPDIR");
	std::string tmpl = std::string(base && *base ? base : "/tmp") + "/vktest-XXXXXX";
	std::vector<char> buf(tmpl.begin(), tmpl.end());
	buf.push_back(0);
	if (mkdtemp(buf.data()))
		m_path = buf.data();
}

temp_dir::~temp_dir()
{
	if (!m_path.empty())
	{
		std::error_code ec;
		std::filesystem::remove_all(m_path, ec);
	}
}

xvfb::xvfb()
{
	int p[2];
	if (pipe(p) != 0)
		return;
	const pid_t pid = fork();
	if (pid == 0)
	{
		close(p[0]);
		if (p[1] != 3)
		{
			dup2(p[1], 3);
			close(p[1]);
		}
		const int devnull = open("/dev/null", O_RDWR);
		if (devnull >= 0)
		{
			dup2(devnull, 0);
			dup2(devnull, 1);
			dup2(devnull, 2);
		}
		execlp("Xvfb", "Xvfb", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset", "-displayfd", "3", static_cast<char *>(nullptr));
		_exit(127);
	}
	close(p[1]);
	if (pid < 0)
	{
		close(p[0]);
		return;
	}
	m_pid = pid;
	std::string number;
	char c;
	pollfd fd{p[0], POLLIN, 0};
	while (poll(&fd, 1, 20000) > 0 && read(p[0], &c, 1) == 1 && c != '\n')
		number += c;
	close(p[0]);
	if (number.empty())
		return;
	// The server prints its number before it is ready for every client:
	// wait until its socket accepts a connection.
	const std::string path = "/tmp/.X11-unix/X" + number;
	for (int tries = 0; tries < 200; ++tries)
	{
		const int s = socket(AF_UNIX, SOCK_STREAM, 0);
		sockaddr_un addr{};
		addr.sun_family = AF_UNIX;
		std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
		const bool ok = s >= 0 && connect(s, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0;
		if (s >= 0)
			close(s);
		if (ok)
		{
			m_display = ":" + number;
			return;
		}
		usleep(50000);
	}
}

xvfb::~xvfb()
{
	if (m_pid > 0)
	{
		kill(m_pid, SIGTERM);
		int status;
		waitpid(m_pid, &status, 0);
	}
}

scoped_env::scoped_env(const char *name)
    : m_name(name)
{
	if (const char *const v = std::getenv(name))
	{
		m_had = true;
		m_old = v;
	}
}

scoped_env::scoped_env(const char *name, const char *value)
    : scoped_env(name)
{
	if (value)
		setenv(name, value, 1);
	else
		unsetenv(name);
}

scoped_env::~scoped_env()
{
	if (m_had)
		setenv(m_name.c_str(), m_old.c_str(), 1);
	else
		unsetenv(m_name.c_str());
}

background_program::background_program(const run_options &opts)
{
	if (opts.argv.empty() || m_output.path().empty())
		return;
	const std::string out_path = m_output / "stdout";
	const std::string err_path = m_output / "stderr";
	auto envs = build_environment(opts);
	std::vector<char *> argv, envp;
	for (auto &a : opts.argv)
		argv.push_back(const_cast<char *>(a.c_str()));
	argv.push_back(nullptr);
	for (auto &e : envs)
		envp.push_back(const_cast<char *>(e.c_str()));
	envp.push_back(nullptr);
	const pid_t pid = fork();
	if (pid == 0)
	{
		const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
		const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
		const int devnull = open("/dev/null", O_RDONLY);
		if (out < 0 || err < 0)
			_exit(126);
		dup2(out, 1);
		dup2(err, 2);
		if (devnull >= 0)
			dup2(devnull, 0);
		if (!opts.cwd.empty() && chdir(opts.cwd.c_str()) != 0)
			_exit(126);
		execve(argv[0], argv.data(), envp.data());
		_exit(127);
	}
	m_pid = pid;
}

background_program::~background_program()
{
	if (started() && running())
	{
		kill(m_pid, SIGKILL);
		waitpid(m_pid, &m_status, 0);
	}
}

bool background_program::running()
{
	if (!started() || m_reaped)
		return false;
	if (waitpid(m_pid, &m_status, WNOHANG) == m_pid)
		m_reaped = true;
	return !m_reaped;
}

std::string background_program::out() const
{
	return read_file(m_output / "stdout");
}

run_result background_program::stop(std::chrono::milliseconds timeout)
{
	if (running())
		kill(m_pid, SIGTERM);
	return finish(timeout);
}

run_result background_program::wait(std::chrono::milliseconds timeout)
{
	return finish(timeout);
}

run_result background_program::finish(std::chrono::milliseconds timeout)
{
	run_result r;
	if (!started())
		return r;
	const auto until = std::chrono::steady_clock::now() + timeout;
	while (running() && std::chrono::steady_clock::now() < until)
		usleep(10000);
	if (running())
	{
		kill(m_pid, SIGKILL);
		waitpid(m_pid, &m_status, 0);
		m_reaped = true;
		r.timed_out = true;
	}
	if (WIFEXITED(m_status))
		r.exit_status = WEXITSTATUS(m_status);
	else if (WIFSIGNALED(m_status))
		r.term_signal = WTERMSIG(m_status);
	r.out = out();
	r.err = read_file(m_output / "stderr");
	return r;
}

bool wait_until(const std::function<bool()> &condition, std::chrono::milliseconds limit)
{
	const auto until = std::chrono::steady_clock::now() + limit;
	for (;;)
	{
		if (condition())
			return true;
		if (std::chrono::steady_clock::now() >= until)
			return false;
		usleep(50000);
	}
}

std::string read_file(const std::string &path)
{
	std::ifstream f(path, std::ios::binary);
	std::stringstream s;
	s << f.rdbuf();
	return s.str();
}

bool file_exists(const std::string &path)
{
	struct stat st;
	return stat(path.c_str(), &st) == 0;
}

} // namespace vktest
