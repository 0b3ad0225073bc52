/*
 * A UDP relay for tests of network games: it sits on a free port of the
 * loopback interface between two machines, a and b. A datagram from a goes
 * to b, one from anyone else goes to a (the first machine to send is a).
 * A seeded rule decides for each datagram whether it is dropped,
 * duplicated or held back to leave after later ones (delay and
 * reordering), so that a failing run can be played again with its seed;
 * a rule may also lose the first few datagrams from b that it picks by
 * their bytes, so that a run can lose one message it names. It does its
 * work when polled.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <thread>
#include <utility>
#include <vector>

namespace vktest
{

struct relay_rule
{
	unsigned seed = 1;
	unsigned drop_percent = 0, duplicate_percent = 0, hold_percent = 0;
};

// The datagrams from b that `pick` picks are lost the first `times` times
// it picks one (each aim of a relay counts its own).
struct relay_aim
{
	std::function<bool(const std::vector<uint8_t> &)> pick;
	unsigned times = 0;
};

class udp_relay
{
      public:
	// b: the port of machine b on the loopback interface.
	udp_relay(uint16_t b_port, relay_rule rule, std::vector<relay_aim> aims = {})
	    : m_rule(rule), m_aims(std::move(aims)), m_aim_lost(m_aims.size()), m_random(rule.seed)
	{
		m_fd = socket(AF_INET, SOCK_DGRAM, 0);
		sockaddr_in a{};
		a.sin_family = AF_INET;
		a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof(a));
		socklen_t len = sizeof(a);
		getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len);
		m_port = ntohs(a.sin_port);
		m_b = {};
		m_b.sin_family = AF_INET;
		m_b.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		m_b.sin_port = htons(b_port);
	}
	~udp_relay() { close(m_fd); }
	udp_relay(const udp_relay &) = delete;
	udp_relay &operator=(const udp_relay &) = delete;
	// The port machine a sends to in place of b's.
	uint16_t port() const { return m_port; }
	unsigned dropped() const { return m_dropped; }
	unsigned duplicated() const { return m_duplicated; }
	unsigned held() const { return m_held_count; }
	unsigned aimed_lost() const { return m_aimed_lost; }
	// Pass on what waits, by the rule; a held datagram leaves with a later
	// poll.
	void poll()
	{
		std::vector<held_datagram> release;
		release.swap(m_held);
		std::array<uint8_t, 2048> buf;
		sockaddr_in from{};
		socklen_t len = sizeof(from);
		for (ssize_t n; (n = recvfrom(m_fd, buf.data(), buf.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&from), &len)) >= 0; len = sizeof(from))
		{
			const bool from_b = from.sin_addr.s_addr == m_b.sin_addr.s_addr && from.sin_port == m_b.sin_port;
			if (!from_b && !m_have_a)
			{
				m_a = from;
				m_have_a = true;
			}
			const sockaddr_in to = from_b ? m_a : m_b;
			if (from_b && !m_have_a)
				continue;
			std::vector<uint8_t> d(buf.begin(), buf.begin() + n);
			if (from_b && aimed(d))
				continue;
			const unsigned roll = m_random() % 100;
			if (roll < m_rule.drop_percent)
			{
				++m_dropped;
				continue;
			}
			if (roll < m_rule.drop_percent + m_rule.hold_percent)
			{
				++m_held_count;
				m_held.push_back({to, std::move(d)});
				continue;
			}
			send(d, to);
			if (roll >= 100 - m_rule.duplicate_percent)
			{
				++m_duplicated;
				send(d, to);
			}
		}
		for (const auto &h : release)
			send(h.data, h.to);
	}

      private:
	struct held_datagram
	{
		sockaddr_in to;
		std::vector<uint8_t> data;
	};
	relay_rule m_rule;
	std::vector<relay_aim> m_aims;
	std::vector<unsigned> m_aim_lost;
	std::mt19937 m_random;
	int m_fd;
	uint16_t m_port = 0;
	sockaddr_in m_a{}, m_b{};
	bool m_have_a = false;
	unsigned m_dropped = 0, m_duplicated = 0, m_held_count = 0, m_aimed_lost = 0;
	std::vector<held_datagram> m_held;

	// Lose d when an aim that still has losses left picks it.
	bool aimed(const std::vector<uint8_t> &d)
	{
		for (std::size_t i = 0; i < m_aims.size(); ++i)
			if (m_aim_lost[i] < m_aims[i].times && m_aims[i].pick && m_aims[i].pick(d))
			{
				++m_aim_lost[i];
				++m_aimed_lost;
				return true;
			}
		return false;
	}
	void send(const std::vector<uint8_t> &d, const sockaddr_in &to)
	{
		sendto(m_fd, d.data(), d.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof(to));
	}
};

// A relay polled on a thread of its own for as long as it lives.
class polled_relay
{
      public:
	polled_relay(uint16_t b_port, relay_rule rule, std::vector<relay_aim> aims = {})
	    : m_relay(b_port, rule, std::move(aims)), m_thread([this]
	                                                       {
		      while (!m_stop)
		      {
			      m_relay.poll();
			      std::this_thread::sleep_for(std::chrono::microseconds(500));
		      } })
	{
	}
	~polled_relay()
	{
		m_stop = true;
		m_thread.join();
	}
	udp_relay &relay() { return m_relay; }

      private:
	udp_relay m_relay;
	std::atomic<bool> m_stop{false};
	std::thread m_thread;
};

} // namespace vktest
