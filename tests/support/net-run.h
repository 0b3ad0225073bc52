/*
 * Network games of real program instances on the loopback interface: each
 * instance its own user directory, pilot and game port, all on one X
 * server, each played by its own script on its own scripted clock. The
 * instances reach each other only over UDP, so a script that must wait for
 * another instance (a host's game to be listed, a player to have joined)
 * waits on that instance's log (script::wait), never on wall time. The
 * instances' clocks move in lockstep (script::lockstep): none runs more
 * than a few frames ahead of another, however the machine's load starves
 * one of them, so that no peer's timeout can fire because of load.
 *
 * Every program on the machine that lists games hears the LAN answers of
 * every host on the machine, whichever test process started it. So a run
 * holds a machine-wide lock for its whole life: a run that only hosts and
 * joins by address shares it with other such runs; a run that picks a game
 * from the list holds it alone, so that no other run's host is listed.
 */
#pragma once

#include "process.h"
#include "sample-run.h"
#include "script-run.h"

#include "new-game.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace vktest
{

// How far one instance's clock may run ahead of another's: a few frames,
// far below the game's network timeouts (5 s).
inline constexpr unsigned net_slack_ms = 100;

// What a run does with the games that the machine's programs list.
enum class lan_use
{
	hosts, // hosts games or joins by address: shares the machine
	lists, // picks a game from the list: needs the machine alone
};

// The machine-wide lock of the network runs, held for the object's life:
// shared for lan_use::hosts, alone for lan_use::lists. A run that must wait
// says so once on the error output. A run waiting to hold it alone goes
// before shared runs that come after it (they queue behind it on a second
// file), so that a stream of shared runs cannot keep it waiting forever.
// The kernel drops both locks when the process ends, however it ends.
class net_runs_lock
{
      public:
	explicit net_runs_lock(lan_use use)
	{
		const int queue = open_lock_file(queue_path);
		m_fd = open_lock_file(lock_path);
		if (queue < 0 || m_fd < 0)
		{
			// Without the files (no /tmp) runs are not kept apart: the
			// run goes on as it would have without the lock.
			std::fprintf(stderr, "net_run: cannot open %s or %s (%s): the run is not kept apart from other processes' network runs\n", queue_path, lock_path, std::strerror(errno));
			if (queue >= 0)
				close(queue);
			return;
		}
		const int kind = use == lan_use::lists ? LOCK_EX : LOCK_SH;
		bool told = false;
		take(queue, LOCK_EX, told);
		take(m_fd, kind, told);
		close(queue);
		if (told)
			std::fprintf(stderr, "net_run: the machine's network runs let this one start\n");
	}
	~net_runs_lock()
	{
		if (m_fd >= 0)
			close(m_fd);
	}
	net_runs_lock(const net_runs_lock &) = delete;
	net_runs_lock &operator=(const net_runs_lock &) = delete;

	static constexpr const char *lock_path = "/tmp/sorvale-network-runs.lock";
	static constexpr const char *queue_path = "/tmp/sorvale-network-runs.queue";

      private:
	static int open_lock_file(const char *path)
	{
		const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
		if (fd >= 0)
			fchmod(fd, 0666); // another user's runs share it too
		return fd;
	}
	// flock of fd as kind; when another process holds it, one line says
	// that this run waits and why.
	static void take(int fd, int kind, bool &told)
	{
		if (flock(fd, kind | LOCK_NB) == 0)
			return;
		if (!told)
			std::fprintf(stderr, "net_run: waiting for another test process's network runs to end (%s): a run that picks a game from the list must have the machine alone\n", lock_path);
		told = true;
		while (flock(fd, kind) != 0 && errno == EINTR)
		{
		}
	}
	int m_fd = -1;
};

class net_run
{
      public:
	struct instance
	{
		std::string pilot;
		uint16_t port = 0;
		std::vector<std::string> words; // before the data directory
		script s;
		std::unique_ptr<temp_dir> home;
		std::unique_ptr<background_program> program;
		run_result result;
		// The log the instance writes (as it writes it: unbuffered).
		std::string log_path() const { return *home / "gamelog.txt"; }
		std::string log() const { return read_file(log_path()); }
	};

	// Instances of program on the data in data_dir, on display; the
	// machine-wide lock is taken here, before any port is chosen, and
	// held until the run is destroyed. A run whose instance picks a game
	// from the game list passes lan_use::lists.
	net_run(const sample_program &program, const std::string &data_dir, const std::string &display, lan_use use = lan_use::hosts);
	// A new instance with pilot `pilot` and its own free game port; its
	// script starts with the new pilot typed from frame 10. The
	// frame of the pilot's Return is `ready`.
	instance &add(const std::string &pilot, unsigned &ready);
	// Start every instance, their clocks in lockstep.
	void start();
	// Wait until every instance has ended (up to limit each), killing one
	// that is still running then; false when one had to be killed.
	bool wait(std::chrono::milliseconds limit = hang_limit);
	std::vector<std::unique_ptr<instance>> &instances() { return m_instances; }
	// Every instance's output and log, for a failure message.
	std::string report() const;

      private:
	// First, so that it is released last, once every program has ended.
	net_runs_lock m_lock;
	const sample_program &m_program;
	std::string m_data, m_display;
	std::vector<std::unique_ptr<instance>> m_instances;
	temp_dir m_clocks; // the lockstep's clock files
};

// A UDP port of 1024 or more that is free on 127.0.0.1 now.
inline uint16_t free_udp_port()
{
	const int fd = socket(AF_INET, SOCK_DGRAM, 0);
	if (fd < 0)
		return 0;
	sockaddr_in a{};
	a.sin_family = AF_INET;
	a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t len = sizeof(a);
	uint16_t port = 0;
	if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) == 0 && getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
		port = ntohs(a.sin_port);
	close(fd);
	return port >= 1024 ? port : 0;
}

inline net_run::net_run(const sample_program &program, const std::string &data_dir, const std::string &display, lan_use use)
    : m_lock(use), m_program(program), m_data(data_dir), m_display(display)
{
}

inline net_run::instance &net_run::add(const std::string &pilot, unsigned &ready)
{
	auto i = std::make_unique<instance>();
	i->pilot = pilot;
	i->port = free_udp_port();
	i->home = std::make_unique<temp_dir>();
	i->words = {"-notitles", "-debug", "-safelog", "-no-grab", "-no-tracker", "-udp_myport", std::to_string(i->port)};
	if (m_program.game == vkgen::game::vk2)
		i->words.push_back("-nomovies");
	ready = new_pilot(i->s, 10, pilot);
	m_instances.push_back(std::move(i));
	return *m_instances.back();
}

inline void net_run::start()
{
	for (auto &i : m_instances)
	{
		i->s.lockstep(m_clocks.path(), static_cast<unsigned>(m_instances.size()), net_slack_ms);
		auto o = sample_run_options(m_program.exe, m_program.home_variable, i->home->path(), m_data, m_display, i->words);
		run_scripted(o, i->s, *i->home / "run.script");
		i->program = std::make_unique<background_program>(o);
	}
}

inline bool net_run::wait(std::chrono::milliseconds limit)
{
	bool all = true;
	for (auto &i : m_instances)
		if (i->program)
		{
			i->result = i->program->wait(limit);
			all = all && !i->result.timed_out;
		}
	return all;
}

inline std::string net_run::report() const
{
	std::string r;
	for (const auto &i : m_instances)
	{
		r += "---- " + i->pilot + " (port " + std::to_string(i->port) + ") exit " + std::to_string(i->result.exit_status) + " signal " + std::to_string(i->result.term_signal) + "\n";
		r += i->result.out + i->result.err;
		r += "---- log of " + i->pilot + "\n" + i->log();
	}
	return r;
}

// The main menu's "Multiplayer" from its first item at frame, then the
// entry `entry` of the multiplayer menu (0 host, 1 the game list, 2 join
// by address): answers the frame of the last key.
inline unsigned open_multiplayer_entry(script &s, unsigned frame, unsigned entry)
{
	s.key(frame, "down").key(frame + 5, "down").key(frame + 10, "return", 13);
	unsigned at = frame + 30;
	for (unsigned k = 0; k < entry; ++k, at += 5)
		s.key(at, "down");
	s.key(at, "return", 13);
	return at;
}

// In the host setup menu with the cursor on "Start Game" at frame:
// "Maximum players" (above "Advanced Options", the last item) lowered by
// `steps` from 8, and the cursor back on "Start Game" by frame + 8 + 2 steps.
inline unsigned lower_maximum_players(script &h, unsigned frame, unsigned steps)
{
	h.key(frame, "up").key(frame + 2, "up");
	for (unsigned i = 0; i < steps; ++i)
		h.key(frame + 4 + 2 * i, "left");
	h.key(frame + 6 + 2 * steps, "down").key(frame + 8 + 2 * steps, "down");
	return frame + 8 + 2 * steps;
}

// Types `text` on the chat line opened with F8 at frame (a colon on its
// key, the semicolon's); answers the frame of the closing Return.
inline unsigned type_chat(script &s, unsigned frame, const std::string &text)
{
	s.key(frame, "f8");
	unsigned at = frame + 5;
	for (const char c : text)
	{
		std::string name(1, c);
		if (c == ' ')
			name = "space";
		else if (c == ':')
			name = ";";
		s.key(at++, name, static_cast<unsigned char>(c));
	}
	s.key(at + 2, "return", 13);
	return at + 2;
}

// The host's co-operative game of the sample mission from the main menu
// at `ready`: "Host game", "Maximum players" down to `players` (the
// sample's first level has four co-operative starts, game 2's later ones
// two), down to the co-operative mode (the sixth item that takes the
// cursor), chosen with space, back up and "Start Game". Answers the
// frame of "Start Game".
inline unsigned host_coop_game(script &h, unsigned ready, unsigned players)
{
	const unsigned f = open_multiplayer_entry(h, ready + 20, 0);
	h.key(f + 20, "return", 13);
	lower_maximum_players(h, f + 40, 8 - players);
	for (unsigned i = 0; i < 6; ++i)
		h.key(f + 64 + 2 * i, "down");
	h.key(f + 78, "space", ' ');
	for (unsigned i = 0; i < 6; ++i)
		h.key(f + 82 + 2 * i, "up");
	h.key(f + 100, "return", 13);
	return f + 100;
}

// The client's join by the address and port of its command line, once
// the host (its log at host_log) chooses its players: "Join game
// manually" from the main menu at `ready`, its Return, and "JOIN GAME"
// once the client's log says WELCOME. Answers the frame of the menu's
// last key; the join's Return comes 35 frames later.
inline unsigned join_by_address(script &c, unsigned ready, const std::string &host_log, const std::string &client_log)
{
	c.wait(ready + 10, host_log, "UDP: choosing the players of");
	const unsigned f = open_multiplayer_entry(c, ready + 20, 2);
	c.key(f + 20, "return", 13);
	c.wait(f + 30, client_log, "WELCOME");
	c.key(f + 35, "return", 13);
	return f;
}

} // namespace vktest
