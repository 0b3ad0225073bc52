/*
 * A stand-in game tracker for tests, written from the tracker's messages:
 * a host registers its game (command 0: game number, game port, game
 * number, version) and is answered with the verification (21); the
 * stand-in then asks the host's game port for its lite record (a lite
 * request, 4) and keeps the answer; a list request (command 2) is answered
 * with one listed-game datagram (22) per game whose record it has; command
 * 1 removes a game. It runs on a free port of the loopback interface and
 * does its work when polled.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vktest
{

class tracker_standin
{
      public:
	// The info request a host answers: type 4, the game identifier, the
	// version and protocol.
	explicit tracker_standin(std::vector<uint8_t> lite_request)
	    : m_lite_request(std::move(lite_request))
	{
		m_fd = socket(AF_INET, SOCK_DGRAM, 0);
		sockaddr_in a{};
		a.sin_family = AF_INET;
		a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof(a));
		socklen_t len = sizeof(a);
		getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len);
		m_port = ntohs(a.sin_port);
	}
	~tracker_standin() { close(m_fd); }
	tracker_standin(const tracker_standin &) = delete;
	tracker_standin &operator=(const tracker_standin &) = delete;
	uint16_t port() const { return m_port; }
	// The socket, for a caller that waits for datagrams before polling.
	int fd() const { return m_fd; }
	std::size_t games() const { return m_games.size(); }
	// Handle every datagram waiting.
	void poll()
	{
		std::array<uint8_t, 1024> buf;
		sockaddr_in from{};
		socklen_t len = sizeof(from);
		for (ssize_t n; (n = recvfrom(m_fd, buf.data(), buf.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&from), &len)) > 0; len = sizeof(from))
			handle({buf.data(), buf.data() + n}, from);
	}

      private:
	struct game
	{
		sockaddr_in host;
		uint32_t id;
		std::vector<uint8_t> lite; // the host's lite record, once it came
	};
	int m_fd;
	uint16_t m_port = 0;
	std::vector<uint8_t> m_lite_request;
	std::vector<game> m_games;

	void send(const std::vector<uint8_t> &d, const sockaddr_in &to)
	{
		sendto(m_fd, d.data(), d.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof(to));
	}
	static uint32_t le32(const uint8_t *p)
	{
		return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
	}
	game *find_host(const sockaddr_in &a)
	{
		for (auto &g : m_games)
			if (g.host.sin_addr.s_addr == a.sin_addr.s_addr && g.host.sin_port == a.sin_port)
				return &g;
		return nullptr;
	}
	void handle(const std::vector<uint8_t> &d, const sockaddr_in &from)
	{
		if (d.size() == 15 && d[0] == 0)
		{
			game g{from, le32(&d[5]), {}};
			g.host.sin_port = htons(static_cast<uint16_t>(d[3] | d[4] << 8));
			m_games.push_back(g);
			send({21}, from);
			send(m_lite_request, g.host);
		}
		else if (d.size() == 5 && d[0] == 1)
		{
			const uint32_t id = le32(&d[1]);
			std::erase_if(m_games, [id](const game &g)
			              { return g.id == id; });
		}
		else if (d.size() == 3 && d[0] == 2)
		{
			for (const auto &g : m_games)
			{
				if (g.lite.empty())
					continue;
				char text[INET_ADDRSTRLEN];
				inet_ntop(AF_INET, &g.host.sin_addr, text, sizeof(text));
				std::vector<uint8_t> out{22, 0};
				out.insert(out.end(), text, text + std::strlen(text) + 1);
				const uint16_t port = ntohs(g.host.sin_port);
				out.push_back(static_cast<uint8_t>(port));
				out.push_back(static_cast<uint8_t>(port >> 8));
				out.insert(out.end(), g.lite.begin() + 1, g.lite.end());
				send(out, from);
			}
		}
		else if (!d.empty() && d[0] == 5)
		{
			if (game *g = find_host(from))
				g->lite = d;
		}
	}
};

} // namespace vktest
