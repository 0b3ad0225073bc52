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
#include <sys/prctl.h>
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

std::vector<char *> c_strings(const std::vector<std::string> &v)
{
	std::vector<char *> out;
	for (auto &s : v)
		out.push_back(const_cast<char *>(s.c_str()));
	out.push_back(nullptr);
	return out;
}

// Standard input of a child: nothing to read.
void stdin_from_devnull()
{
	const int devnull = open("/dev/null", O_RDONLY);
	if (devnull >= 0)
		dup2(devnull, 0);
}

} // namespace

bool in_ci()
{
	const char *const ci = std::getenv("CI");
	return ci && std::strcmp(ci, "true") == 0;
}

child_process::~child_process()
{
	stop();
}

bool child_process::start(const std::vector<std::string> &argv, const std::vector<std::string> &envp, const std::string &cwd,
                          const std::function<void()> &prepare, bool search)
{
	if (argv.empty() || started())
		return false;
	auto args = c_strings(argv);
	auto env = c_strings(envp);
	const pid_t parent = getpid();
	const pid_t pid = fork();
	if (pid == 0)
	{
		// Ends with this process: a test that crashes or is killed
		// leaves no server or program behind.
		prctl(PR_SET_PDEATHSIG, SIGKILL);
		if (getppid() != parent)
			_exit(125);
		if (prepare)
			prepare();
		if (!cwd.empty() && chdir(cwd.c_str()) != 0)
			_exit(126);
		if (search)
			execvpe(args[0], args.data(), env.data());
		else
			execve(args[0], args.data(), env.data());
		_exit(127);
	}
	if (pid < 0)
		return false;
	m_pid = pid;
	m_reaped = false;
	m_status = 0;
	return true;
}

bool child_process::running()
{
	if (!started() || m_reaped)
		return false;
	if (waitpid(m_pid, &m_status, WNOHANG) == m_pid)
		m_reaped = true;
	return !m_reaped;
}

bool child_process::wait_for(std::chrono::milliseconds limit)
{
	const auto until = std::chrono::steady_clock::now() + limit;
	while (running())
	{
		if (std::chrono::steady_clock::now() >= until)
			return false;
		usleep(10000);
	}
	return true;
}

void child_process::signal(int sig)
{
	if (running())
		kill(m_pid, sig);
}

void child_process::stop(std::chrono::milliseconds grace)
{
	if (!running())
		return;
	kill(m_pid, SIGTERM);
	if (!wait_for(grace))
		kill_now();
}

void child_process::kill_now()
{
	if (!running())
		return;
	// SIGKILL cannot be caught or ignored, and ends a stopped process
	// too; only a process stuck in the kernel takes longer than this.
	kill(m_pid, SIGKILL);
	wait_for(std::chrono::seconds(10));
}

void child_process::result_into(run_result &r) const
{
	if (!m_reaped)
		return;
	if (WIFEXITED(m_status))
		r.exit_status = WEXITSTATUS(m_status);
	else if (WIFSIGNALED(m_status))
		r.term_signal = WTERMSIG(m_status);
}

run_result run_program(const run_options &opts)
{
	run_result r;
	int outp[2], errp[2];
	if (opts.argv.empty() || pipe(outp) != 0)
		return r;
	if (pipe(errp) != 0)
	{
		close(outp[0]);
		close(outp[1]);
		return r;
	}
	const auto to_pipes = [&]
	{
		dup2(outp[1], 1);
		dup2(errp[1], 2);
		close(outp[0]);
		close(outp[1]);
		close(errp[0]);
		close(errp[1]);
		stdin_from_devnull();
	};
	child_process child;
	const bool started = child.start(opts.argv, build_environment(opts), opts.cwd, to_pipes);
	close(outp[1]);
	close(errp[1]);
	if (!started)
	{
		close(outp[0]);
		close(errp[0]);
		return r;
	}
	set_nonblock(outp[0]);
	set_nonblock(errp[0]);
	const auto start = std::chrono::steady_clock::now();
	bool termed = false;
	bool open_out = true, open_err = true;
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
		else if (child.running())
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
		const bool running = child.running();
		if (!running && !open_out && !open_err)
			break;
		const auto elapsed = std::chrono::steady_clock::now() - start;
		if (running && !termed && opts.term_after.count() > 0 && elapsed >= opts.term_after)
		{
			child.signal(SIGTERM);
			termed = true;
		}
		if (running && elapsed >= opts.timeout)
		{
			child.kill_now();
			r.timed_out = true;
		}
		if (!running && elapsed >= opts.timeout + std::chrono::seconds(5))
			break; // a grandchild holds the pipes open
	}
	close(outp[0]);
	close(errp[0]);
	child.result_into(r);
	return r;
}

run_result run_on_display(const run_options &opts)
{
	// A loaded machine can keep refusing for a while: try for up to a
	// minute.
	const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
	run_result r = run_program(opts);
	while (refused_display(r) && std::chrono::steady_clock::now() < until)
	{
		usleep(500000);
		r = run_program(opts);
	}
	return r;
}

bool refused_display(const run_result &r)
{
	static constexpr char refused[] = "Couldn't open X11 display";
	return r.out.find(refused) != std::string::npos || r.err.find(refused) != std::string::npos;
}

namespace
{

// The directory that holds every temp_dir of this test program. A process
// that ends without running destructors (a death test's child, a test that
// is killed, one that ends through the program's error path) would leave its
// directories behind; inside this one, they go when the program that made it
// ends. The children that the program starts, among them the death tests'
// fresh processes, find it in the environment and make theirs inside it.
constexpr char temp_root_variable[] = "VKTEST_TEMP_ROOT";

std::string make_temp(const std::string &base)
{
	std::string tmpl = base + "/vktest-XXXXXX";
	std::vector<char> buf(tmpl.begin(), tmpl.end());
	buf.push_back(0);
	return mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

class temp_root
{
      public:
	temp_root()
	{
		struct stat st;
		const char *const inherited = std::getenv(temp_root_variable);
		if (inherited && *inherited && stat(inherited, &st) == 0 && S_ISDIR(st.st_mode))
		{
			m_path = inherited;
			return;
		}
		const char *const base = std::getenv("TMPDIR");
		m_path = make_temp(base && *base ? base : "/tmp");
		if (m_path.empty())
			return;
		m_owner = getpid();
		setenv(temp_root_variable, m_path.c_str(), 1);
	}
	~temp_root()
	{
		// A forked child (a death test's) leaves it to the program.
		if (m_owner != getpid())
			return;
		std::error_code ec;
		std::filesystem::remove_all(m_path, ec);
	}
	temp_root(const temp_root &) = delete;
	temp_root &operator=(const temp_root &) = delete;
	const std::string &path() const { return m_path; }

      private:
	std::string m_path;
	pid_t m_owner = -1;
};

const temp_root &the_temp_root()
{
	static const temp_root root;
	return root;
}

// Made when the program starts, before any test forks.
[[maybe_unused]] const bool temp_root_made = !the_temp_root().path().empty();

} // namespace

temp_dir::temp_dir()
{
	const std::string &root = the_temp_root().path();
	if (root.empty())
	{
		const char *base = std::getenv("TMPDIR");
		m_path = make_temp(base && *base ? base : "/tmp");
	}
	else
		m_path = make_temp(root);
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
	const std::vector<std::string> argv = {"Xvfb", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset", "-displayfd", "3"};
	// The server writes its display number to descriptor 3, and nothing
	// else anywhere.
	const auto prepare = [&]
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
	};
	const bool started = m_server.start(argv, build_environment({}), "", prepare, true);
	close(p[1]);
	if (!started)
	{
		close(p[0]);
		return;
	}
	std::string number;
	char c;
	pollfd fd{p[0], POLLIN, 0};
	// A loaded machine can take long to start the server: the limits are
	// only guards against one that hangs.
	while (poll(&fd, 1, 120000) > 0 && read(p[0], &c, 1) == 1 && c != '\n')
		number += c;
	close(p[0]);
	if (number.empty())
		return;
	// The server prints its number before it is ready for every client:
	// wait until its socket accepts a connection.
	const std::string path = "/tmp/.X11-unix/X" + number;
	const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
	while (m_server.running() && std::chrono::steady_clock::now() < until)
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
	m_server.stop();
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
	const auto to_files = [&]
	{
		const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
		const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
		if (out < 0 || err < 0)
			_exit(126);
		dup2(out, 1);
		dup2(err, 2);
		stdin_from_devnull();
	};
	m_child.start(opts.argv, build_environment(opts), opts.cwd, to_files);
}

background_program::~background_program()
{
	m_child.kill_now();
}

std::string background_program::out() const
{
	return read_file(m_output / "stdout");
}

std::string background_program::err() const
{
	return read_file(m_output / "stderr");
}

run_result background_program::stop(std::chrono::milliseconds timeout)
{
	m_child.signal(SIGTERM);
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
	if (!m_child.wait_for(timeout))
	{
		m_child.kill_now();
		r.timed_out = true;
	}
	m_child.result_into(r);
	r.out = out();
	r.err = err();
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
