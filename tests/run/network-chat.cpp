// Chat in a network game played by real program instances, both
// programs: in an anarchy game of the host "alpha" and the client
// "bravo", the client types a line for everybody and a handicap command,
// the host a line addressed to the client and one addressed to nobody
// there; each line shows on the other machine's HUD (and so in its log)
// as the sender's callsign and the text, the addressed one without its
// address, and the command tells the others the handicap instead. The
// sender's HUD shows each line it sent and whom an addressed one reached.
#include "net-run.h"
#include "sample-run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace
{

using NetworkChatRun = vktest::sample_run_suite<vktest::sample_program>;

TEST_P(NetworkChatRun, ALineTypedByOnePlayerShowsOnTheOther)
{
	vktest::net_run run(GetParam(), m_data / "data", display());
	unsigned ready = 0;
	auto &host = run.add("alpha", ready);
	auto &client = run.add("bravo", ready);
	const std::string host_log = host.log_path(), client_log = client.log_path();
	client.words.insert(client.words.end(), {"-udp_hostaddr", "127.0.0.1", "-udp_hostport", std::to_string(host.port)});

	// The host: an anarchy game of the sample mission for two players,
	// started once the client is listed.
	auto &h = host.s;
	unsigned f = vktest::open_multiplayer_entry(h, ready + 20, 0);
	h.key(f + 20, "return", 13);
	vktest::lower_maximum_players(h, f + 40, 6);
	h.key(f + 65, "return", 13);
	f += 65;
	h.wait(f + 10, host_log, "UDP: 2 players listed for the game");
	h.key(f + 15, "return", 13);
	h.wait(f + 20, host_log, "UDP: level 1 started with 2 players");
	h.wait(f + 25, client_log, "UDP: level 1 started with 2 players");
	// After the client's handicap, so that the client has sent both of
	// its lines before this one reaches it.
	h.wait(f + 30, host_log, "bravo handicap is now 50");
	f = vktest::type_chat(h, f + 40, "bra: just you");
	f = vktest::type_chat(h, f + 10, "zulu: not for you");
	h.wait(f + 5, client_log, "just you");
	h.wait(f + 10, host_log, "bravo has left the game");
	h.quit(f + 30).key(f + 40, "return", 13);
	h.signal(f + 200, SIGKILL);

	// The client joins by address, types its line and its handicap, and
	// leaves once the host's line came.
	auto &c = client.s;
	f = vktest::join_by_address(c, ready, host_log, client_log);
	c.wait(f + 40, client_log, "UDP: level 1 started with 2 players");
	f = vktest::type_chat(c, f + 60, "hello from bravo");
	f = vktest::type_chat(c, f + 10, "/handicap: 50");
	c.wait(f + 5, client_log, "just you");
	c.quit(f + 40).key(f + 50, "return", 13);
	c.signal(f + 200, SIGKILL);

	run.start();
	ASSERT_TRUE(run.wait()) << run.report();
	for (auto &i : run.instances())
		EXPECT_EQ(i->result.exit_status, 0) << i->pilot << "\n"
		                                    << run.report();
	const std::string hl = host.log(), cl = client.log();
	EXPECT_TRUE(vktest::lines_in_order(hl, {"bravo: hello from bravo", "bravo: bravo handicap is now 50"})) << run.report();
	EXPECT_TRUE(vktest::lines_in_order(hl, {"Sent: 'bra: just you'", "Message sent to bravo.", "Sent: 'zulu: not for you'", "no one."})) << run.report();
	EXPECT_TRUE(vktest::lines_in_order(cl, {"Sent: 'hello from bravo'", "Telling others of your handicap of 50!", "alpha: just you"})) << run.report();
	// The command and the addresses do not travel as text: only the
	// sender sees them.
	EXPECT_EQ(hl.find("/handicap"), std::string::npos) << run.report();
	EXPECT_EQ(cl.find("bra: just you"), std::string::npos) << run.report();
	EXPECT_EQ(cl.find("not for you"), std::string::npos) << run.report();
}

INSTANTIATE_TEST_SUITE_P(Programs, NetworkChatRun, testing::Values(vktest::game1_sample(), vktest::game2_sample()), vktest::sample_case_name());

} // namespace
