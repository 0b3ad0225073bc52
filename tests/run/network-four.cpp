// Four program instances in one network game for a minute of play, both
// programs: a host and three clients that join by address start level 1 of
// the sample mission together and fly for a minute of the scripted clock;
// nobody times out and no protected message is given up. Then the clients
// leave one after another, each once it has seen the one before it go, and
// every machine counts the same players in the game at every step: each
// leaver logs who is in the game as it leaves. The clocks move in lockstep.
#include "net-run.h"
#include "sample-run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <regex>
#include <string>
#include <vector>

namespace
{

struct four_case : vktest::sample_program
{
};

class NetworkFourRun : public vktest::sample_run_suite<four_case>
{
};

// A minute of play, in frames of 40 ms.
constexpr unsigned frame_ms = 40, minute = 60000 / frame_ms;

// The players named by the line "UDP: leaving a game of N players: ..."
// of log, sorted; empty without the line.
std::vector<std::string> players_at_leave(const std::string &log)
{
	std::vector<std::string> names;
	std::smatch m;
	if (!std::regex_search(log, m, std::regex("UDP: leaving a game of ([0-9]+) players:(( '[^']*')*)")))
		return names;
	const std::string list = m[2];
	const std::regex name("'([^']*)'");
	for (auto i = std::sregex_iterator(list.begin(), list.end(), name); i != std::sregex_iterator(); ++i)
		names.push_back((*i)[1]);
	std::sort(names.begin(), names.end());
	if (std::stoul(m[1]) != names.size())
		names.push_back("(count " + std::string(m[1]) + ")");
	return names;
}

// The start position that `log` says the player `pilot` starts at, or -1.
int start_position(const std::string &log, const std::string &pilot)
{
	std::smatch m;
	const std::regex line("'" + pilot + "' starts at start position ([0-9]+)");
	return std::regex_search(log, m, line) ? std::stoi(m[1]) : -1;
}

// How often text occurs in log.
std::size_t occurrences(const std::string &log, const std::string &text)
{
	std::size_t n = 0;
	for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
		++n;
	return n;
}

// Forward and back for the whole minute from frame, so that the ship
// keeps crossing segments: answers the frame after the minute.
unsigned fly_a_minute(vktest::script &s, unsigned frame)
{
	for (unsigned at = frame; at + 120 <= frame + minute; at += 120)
		s.down(at, "a").up(at + 50, "a").down(at + 60, "z").up(at + 110, "z");
	return frame + minute;
}

TEST_P(NetworkFourRun, FourPlayersFlyAMinuteTogetherAndAgreeOnWhoIsInTheGameAsTheyLeave)
{
	vktest::net_run run(GetParam(), m_data / "data", display());
	unsigned ready = 0;
	const std::vector<std::string> pilots = {"alpha", "bravo", "charlie", "delta"};
	std::vector<vktest::net_run::instance *> in;
	for (const auto &p : pilots)
		in.push_back(&run.add(p, ready));
	for (auto *i : in)
		i->s.step(frame_ms);
	const std::string host_log = in[0]->log_path();
	for (unsigned k = 1; k < in.size(); ++k)
		in[k]->words.insert(in[k]->words.end(), {"-udp_hostaddr", "127.0.0.1", "-udp_hostport", std::to_string(in[0]->port)});

	// The host: "Host game", the sample mission with at most the level's
	// four starts, "Start Game"; once the three are listed, level 1. It
	// flies its minute and leaves once the last client has gone.
	auto &h = in[0]->s;
	unsigned f = vktest::open_multiplayer_entry(h, ready + 20, 0);
	h.key(f + 20, "return", 13);
	vktest::lower_maximum_players(h, f + 40, 4);
	f += 20;
	h.key(f + 40, "return", 13);
	h.wait(f + 50, host_log, "UDP: 4 players listed for the game");
	h.key(f + 55, "return", 13);
	h.wait(f + 60, host_log, "UDP: level 1 started with 4 players");
	f = fly_a_minute(h, f + 70);
	h.wait(f + 10, host_log, "bravo has left the game");
	h.quit(f + 20).key(f + 30, "return", 13);
	h.signal(f + 200, SIGKILL);

	// The clients join by address, fly their minute, and leave from the
	// last: delta at once, charlie once delta has gone, bravo once charlie
	// has. Each has seen the other three fly first.
	for (unsigned k = 1; k < in.size(); ++k)
	{
		auto &c = in[k]->s;
		const std::string log = in[k]->log_path();
		f = vktest::join_by_address(c, ready, host_log, log);
		c.wait(f + 40, log, "UDP: level 1 started with 4 players");
		f = fly_a_minute(c, f + 50);
		for (unsigned o = 0; o < in.size(); ++o)
			if (o != k)
				c.wait(f + o, log, "'" + pilots[o] + "' flies into segment");
		if (k + 1 < in.size())
			c.wait(f + 5, log, pilots[k + 1] + " has left the game");
		c.quit(f + 10).key(f + 20, "return", 13);
		c.signal(f + 200, SIGKILL);
	}

	run.start();
	const bool ended = run.wait();
	ASSERT_TRUE(ended) << run.report();
	for (auto &i : run.instances())
		EXPECT_EQ(i->result.exit_status, 0) << i->pilot << "\n"
		                                    << run.report();
	const std::string host_log_text = in[0]->log();
	for (const auto &p : pilots)
		EXPECT_GE(start_position(host_log_text, p), 0) << p << "\n"
		                                               << run.report();
	// Who each machine counts as it leaves: delta all four, then one
	// fewer at each step, the host alone at the end.
	for (unsigned k = 0; k < in.size(); ++k)
	{
		const std::string log = in[k]->log();
		SCOPED_TRACE(pilots[k]);
		// The same start for each player on every machine.
		for (const auto &p : pilots)
			EXPECT_EQ(start_position(log, p), start_position(host_log_text, p)) << p << "\n"
			                                                                    << run.report();
		std::vector<std::string> expected;
		if (k == 0)
			expected = {"alpha"};
		else
			expected.assign(pilots.begin(), pilots.begin() + static_cast<long>(k) + 1);
		EXPECT_EQ(players_at_leave(log), expected) << run.report();
		// Only the leaves of the script, each once and in its order:
		// nobody timed out in the minute. (The log line ends the name's
		// line; the HUD's copy of it ends with a full stop.)
		std::vector<std::string> leaves;
		for (unsigned o = static_cast<unsigned>(in.size()) - 1; o > k; --o)
			leaves.push_back(pilots[o] + " has left the game");
		for (const auto &l : leaves)
			EXPECT_EQ(occurrences(log, l + "\n"), 1u) << l << "\n"
			                                          << run.report();
		EXPECT_EQ(occurrences(log, "has left the game\n"), leaves.size()) << run.report();
		leaves.insert(leaves.begin(), "UDP: level 1 started with 4 players");
		leaves.push_back("UDP: leaving a game of");
		EXPECT_TRUE(vktest::lines_in_order(log, leaves)) << run.report();
		// Every protected message reached everyone it was meant for.
		EXPECT_FALSE(std::regex_search(log, std::regex("missing ACKs: [1-9]"))) << run.report();
		for (unsigned o = 0; o < in.size(); ++o)
		{
			if (o != k)
			{
				EXPECT_NE(log.find("'" + pilots[o] + "' flies into segment"), std::string::npos) << pilots[o] << "\n"
				                                                                                 << run.report();
			}
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Programs, NetworkFourRun, testing::Values(four_case{vktest::game1_sample()}, four_case{vktest::game2_sample()}), vktest::sample_case_name());

} // namespace
