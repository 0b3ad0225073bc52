// A co-operative network game saved and restored by both machines: the
// host "alpha" sets up a co-operative game of the sample mission, the
// client "bravo" joins by address, the host saves into the first slot
// with its save key and each machine writes its own file; then the host
// loads that slot and both machines restore their files, start the level
// together again and find the state they saved. Each instance waits for
// the other only on what that one logs.
#include "net-run.h"
#include "sample-run.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using CoopSaveRun = vktest::sample_run_suite<vktest::sample_program>;

// The hashes of the level's state and of the ship the log gives on the
// first line that starts with `what`; empty when there is none.
std::string logged_state(const std::string &log, const std::string &what)
{
	const std::size_t at = log.find(what);
	if (at == std::string::npos)
		return {};
	const std::size_t end = log.find('\n', at);
	const std::size_t s = log.find("level state ", at);
	return s == std::string::npos || s > end ? std::string() : log.substr(s + 12, end - s - 12);
}

TEST_P(CoopSaveRun, TheHostsSaveAndLoadKeysSaveAndRestoreTheGameOnBothMachines)
{
	vktest::net_run run(GetParam(), m_data / "data", display());
	unsigned ready = 0;
	auto &host = run.add("alpha", ready);
	auto &client = run.add("bravo", ready);
	const std::string host_log = host.log_path(), client_log = client.log_path();
	client.words.insert(client.words.end(), {"-udp_hostaddr", "127.0.0.1", "-udp_hostport", std::to_string(host.port)});

	// The host: "Host game", the sample mission; "Maximum players" down
	// to 4 (above "Advanced Options", the last item), back to "Start
	// Game", down to the co-operative mode (the sixth item that takes the
	// cursor), chosen with space, back up and "Start Game".
	auto &h = host.s;
	unsigned f = vktest::open_multiplayer_entry(h, ready + 20, 0);
	h.key(f + 20, "return", 13);
	vktest::lower_maximum_players(h, f + 40, 4);
	for (unsigned i = 0; i < 6; ++i)
		h.key(f + 60 + 2 * i, "down");
	h.key(f + 74, "space", ' ');
	for (unsigned i = 0; i < 6; ++i)
		h.key(f + 78 + 2 * i, "up");
	h.key(f + 100, "return", 13);
	h.wait(f + 110, host_log, "UDP: 2 players listed for the game");
	h.key(f + 115, "return", 13);
	h.wait(f + 120, host_log, "UDP: level 1 started with 2 players");
	h.wait(f + 125, client_log, "UDP: level 1 started with 2 players");
	// Alt+F2, the first slot: Return to type on it, a description,
	// Return to save.
	h.down(f + 160, "left_alt").key(f + 161, "f2").up(f + 162, "left_alt");
	h.key(f + 190, "return", 13);
	h.key(f + 200, "a", 'a').key(f + 201, "b", 'b');
	h.key(f + 210, "return", 13);
	h.wait(f + 220, client_log, "Saved bravo.mg0");
	// Forward for a moment, so that the ship is away from where it was
	// saved; then Alt+F3 and the first slot.
	h.down(f + 230, "a").up(f + 260, "a");
	h.down(f + 280, "left_alt").key(f + 281, "f3").up(f + 282, "left_alt");
	h.key(f + 310, "return", 13);
	h.wait(f + 320, host_log, "Restored alpha.mg0");
	h.wait(f + 325, client_log, "Restored bravo.mg0");
	h.wait(f + 330, host_log, "bravo has left the game");
	h.quit(f + 340).key(f + 350, "return", 13);
	h.quit(f + 380).key(f + 390, "return", 13);

	// The client joins once the host chooses its players, and leaves once
	// its game was restored.
	auto &c = client.s;
	f = vktest::join_by_address(c, ready, host_log, client_log);
	c.wait(f + 40, client_log, "UDP: level 1 started with 2 players");
	c.wait(f + 50, client_log, "Restored bravo.mg0");
	c.quit(f + 80).key(f + 90, "return", 13);
	c.quit(f + 120).key(f + 130, "return", 13);

	run.start();
	const bool ended = run.wait();
	ASSERT_TRUE(ended) << run.report();
	for (auto &i : run.instances())
		EXPECT_EQ(i->result.exit_status, 0) << i->pilot << "\n"
		                                    << run.report();
	const std::string hl = host.log(), cl = client.log();
	EXPECT_TRUE(vktest::lines_in_order(hl, {"UDP: level 1 started with 2 players", "Saving game #0, 'ab'", "Saved alpha.mg0", "Restored alpha.mg0"})) << hl;
	EXPECT_TRUE(vktest::lines_in_order(cl, {"UDP: level 1 started with 2 players", "Saving game #0, 'ab'", "Saved bravo.mg0", "UDP: level 1 started with 2 players", "Restored bravo.mg0"})) << cl;
	// Each machine finds at restoring the state it saved.
	EXPECT_FALSE(logged_state(hl, "Saved alpha.mg0").empty()) << hl;
	EXPECT_EQ(logged_state(hl, "Restored alpha.mg0"), logged_state(hl, "Saved alpha.mg0")) << hl;
	EXPECT_EQ(logged_state(cl, "Restored bravo.mg0"), logged_state(cl, "Saved bravo.mg0")) << cl;
	EXPECT_EQ(hl.find("You must rejoin"), std::string::npos) << hl;
	EXPECT_EQ(cl.find("You must rejoin"), std::string::npos) << cl;
}

INSTANTIATE_TEST_SUITE_P(Programs, CoopSaveRun, testing::Values(vktest::game1_sample(), vktest::game2_sample()), vktest::sample_case_name());

} // namespace
