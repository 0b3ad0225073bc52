// Network games of real program instances on the loopback interface, both
// programs: a host and a client meet from the main menu (the client joins
// by address), both start level 1 of the sample mission at their own start
// positions and each sees the other's ship fly; the client leaves and the
// host plays on. The same again with a relay between them that drops a
// fifth of the datagrams either way. Each instance waits for another only
// on what that one logs, and their clocks move in lockstep.
#include "net-run.h"
#include "sample-run.h"
#include "udp-relay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <regex>
#include <string>
#include <thread>

namespace
{

struct network_case : vktest::sample_program
{
};

class NetworkRun : public vktest::sample_run_suite<network_case>
{
};

// The start position that `log` says the player `pilot` starts at, or -1.
int start_position(const std::string &log, const std::string &pilot)
{
	std::smatch m;
	const std::regex line("'" + pilot + "' starts at start position ([0-9]+)");
	return std::regex_search(log, m, line) ? std::stoi(m[1]) : -1;
}

// The host "alpha" and the client "bravo" play; with a lossy relay the
// client reaches the host through it, a fifth of the datagrams either way
// lost.
void host_and_client(vktest::net_run &run, bool lossy)
{
	unsigned ready = 0;
	auto &host = run.add("alpha", ready);
	auto &client = run.add("bravo", ready);
	const std::string host_log = host.log_path(), client_log = client.log_path();
	std::unique_ptr<vktest::polled_relay> relay;
	if (lossy)
		relay = std::make_unique<vktest::polled_relay>(host.port, vktest::relay_rule{44, 20, 0, 0});
	const std::string host_port = std::to_string(relay ? relay->relay().port() : host.port);
	client.words.insert(client.words.end(), {"-udp_hostaddr", "127.0.0.1", "-udp_hostport", host_port});

	// The host: "Host game", the sample mission, "Start Game"; once the
	// client is listed, the players are accepted and level 1 starts.
	auto &h = host.s;
	unsigned f = vktest::open_multiplayer_entry(h, ready + 20, 0);
	h.key(f + 20, "return", 13);
	// The sample's level has four starts: "Maximum players" (above
	// "Advanced Options", the last item) down from 8 to 4, and back to
	// "Start Game".
	vktest::lower_maximum_players(h, f + 40, 4);
	f += 20;
	h.key(f + 40, "return", 13);
	h.wait(f + 50, host_log, "UDP: 2 players listed for the game");
	h.key(f + 55, "return", 13);
	h.wait(f + 60, host_log, "UDP: level 1 started with 2 players");
	// Fly ahead until the client has seen it, then wait for the client to
	// see the host and leave, and play on alone.
	h.down(f + 100, "a").up(f + 180, "a");
	h.wait(f + 190, host_log, "'bravo' flies into segment");
	h.wait(f + 195, host_log, "bravo has left the game");
	h.down(f + 200, "a").up(f + 250, "a");
	// "Leave the current game?" is answered once; a program still
	// running long after its answer is stopped, so that a question that
	// closed without it fails the run at once instead of at the hang
	// guard.
	h.quit(f + 260).key(f + 270, "return", 13);
	h.signal(f + 400, SIGKILL);

	// The client: once the host chooses its players, "Join game manually"
	// with the host's address and port from the command line, "JOIN GAME".
	auto &c = client.s;
	f = vktest::join_by_address(c, ready, host_log, client_log);
	c.wait(f + 40, client_log, "UDP: level 1 started with 2 players");
	c.down(f + 80, "a").up(f + 160, "a");
	c.wait(f + 170, client_log, "'alpha' flies into segment");
	c.wait(f + 172, host_log, "'bravo' flies into segment");
	c.quit(f + 180).key(f + 190, "return", 13);
	c.signal(f + 320, SIGKILL);

	run.start();
	const bool ended = run.wait();
	ASSERT_TRUE(ended) << run.report();
	for (auto &i : run.instances())
		EXPECT_EQ(i->result.exit_status, 0) << i->pilot << "\n"
		                                    << run.report();
	const std::string hl = host.log(), cl = client.log();
	EXPECT_TRUE(vktest::lines_in_order(hl, {"UDP: choosing the players of", "UDP: 2 players listed", "UDP: level 1 started with 2 players", "'bravo' flies into segment", "bravo has left the game", "You are the only person remaining in this netgame"}));
	// The host's first position can come with its level-start record,
	// before the start is logged.
	EXPECT_TRUE(vktest::lines_in_order(cl, {"UDP: connecting to 127.0.0.1", "UDP: joining", "'alpha' starts at start position", "'alpha' flies into segment"}));
	EXPECT_TRUE(vktest::lines_in_order(cl, {"'bravo' starts at start position", "UDP: level 1 started with 2 players"}));
	// Both machines agree on the starts, and the two differ.
	const int ha = start_position(hl, "alpha"), hb = start_position(hl, "bravo");
	EXPECT_GE(ha, 0) << hl;
	EXPECT_GE(hb, 0) << hl;
	EXPECT_NE(ha, hb);
	EXPECT_EQ(start_position(cl, "alpha"), ha) << run.report();
	EXPECT_EQ(start_position(cl, "bravo"), hb) << run.report();
	if (relay)
	{
		EXPECT_GT(relay->relay().dropped(), 0u);
	}
}

TEST_P(NetworkRun, AHostAndAClientJoinedByAddressFlyLevelOneTogetherAndTheHostPlaysOnWhenTheClientLeaves)
{
	vktest::net_run run(GetParam(), m_data / "data", display());
	host_and_client(run, false);
}

TEST_P(NetworkRun, TheSameGameGoesTheSameWayWhenAFifthOfTheDatagramsAreLost)
{
	vktest::net_run run(GetParam(), m_data / "data", display());
	host_and_client(run, true);
}

INSTANTIATE_TEST_SUITE_P(Programs, NetworkRun, testing::Values(network_case{vktest::game1_sample()}, network_case{vktest::game2_sample()}), vktest::sample_case_name());

} // namespace
