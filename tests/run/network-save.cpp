// A co-operative network game saved and restored by both machines: the
// host "alpha" sets up a co-operative game of the sample mission, the
// client "bravo" joins by address, the host saves into the first slot
// with its save key and each machine writes its own file; then the host
// loads that slot and both machines restore their files, start the level
// together again and find the state they saved. The same again with a
// relay between them that loses the host's save and restore messages the
// first times they are sent; and a client whose part of the save could
// not be written, which refuses the restore and plays on. Each instance
// waits for the other only on what that one logs.
#include "net-run.h"
#include "sample-run.h"
#include "udp-relay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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

// Whether a message datagram with acknowledgement (type 18: type, sender,
// a 32-bit number, the messages) ends with the message `type` of `length`
// bytes for the first slot: the save (type 34: slot, game id, a 20-byte
// description) or the restore (type 35: slot, game id). A message that
// asks for an acknowledgement goes out at once, so it ends its datagram.
bool ends_with(const std::vector<uint8_t> &d, uint8_t type, std::size_t length)
{
	return d.size() >= 6 + length && d[0] == 18 && d[d.size() - length] == type && d[d.size() - length + 1] == 0;
}

bool carries_save(const std::vector<uint8_t> &d)
{
	return ends_with(d, 34, 26);
}

bool carries_restore(const std::vector<uint8_t> &d)
{
	return ends_with(d, 35, 6);
}

// The host's co-operative game of the sample mission with one client,
// from the main menu at `ready`: "Host game", the sample mission;
// "Maximum players" down to 4 (above "Advanced Options", the last item),
// back to "Start Game", down to the co-operative mode (the sixth item
// that takes the cursor), chosen with space, back up and "Start Game";
// once the client is listed, the players are accepted. Answers the frame
// by which both machines have started level 1.
unsigned host_coop_game(vktest::script &h, unsigned ready, const std::string &host_log, const std::string &client_log)
{
	const unsigned f = vktest::open_multiplayer_entry(h, ready + 20, 0);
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
	return f + 125;
}

// From frame f of the level: Alt+F2, the first slot: Return to type on
// it, the description "ab", Return to save.
void save_first_slot(vktest::script &h, unsigned f)
{
	h.down(f + 35, "left_alt").key(f + 36, "f2").up(f + 37, "left_alt");
	h.key(f + 65, "return", 13);
	h.key(f + 75, "a", 'a').key(f + 76, "b", 'b');
	h.key(f + 85, "return", 13);
}

// From frame f + 95 of the level, after the save: forward for a moment,
// so that the ship is away from where it was saved; then Alt+F3 and the
// first slot. Answers the frame of the slot's Return.
unsigned restore_first_slot(vktest::script &h, unsigned f)
{
	h.down(f + 105, "a").up(f + 135, "a");
	h.down(f + 155, "left_alt").key(f + 156, "f3").up(f + 157, "left_alt");
	h.key(f + 185, "return", 13);
	return f + 185;
}

// The host "alpha" saves the co-operative game of itself and the client
// "bravo" and restores it; with a relay between them the host's save and
// restore messages are each lost twice before they reach the client.
void save_and_restore(vktest::net_run &run, bool lossy)
{
	unsigned ready = 0;
	auto &host = run.add("alpha", ready);
	auto &client = run.add("bravo", ready);
	const std::string host_log = host.log_path(), client_log = client.log_path();
	std::unique_ptr<vktest::polled_relay> relay;
	if (lossy)
		relay = std::make_unique<vktest::polled_relay>(host.port, vktest::relay_rule{}, std::vector<vktest::relay_aim>{{carries_save, 2}, {carries_restore, 2}});
	const std::string host_port = std::to_string(relay ? relay->relay().port() : host.port);
	client.words.insert(client.words.end(), {"-udp_hostaddr", "127.0.0.1", "-udp_hostport", host_port});

	auto &h = host.s;
	unsigned f = host_coop_game(h, ready, host_log, client_log);
	save_first_slot(h, f);
	h.wait(f + 95, client_log, "Saved bravo.mg0");
	f = restore_first_slot(h, f);
	h.wait(f + 10, host_log, "Restored alpha.mg0");
	h.wait(f + 15, client_log, "Restored bravo.mg0");
	h.wait(f + 20, host_log, "bravo has left the game");
	h.quit(f + 30).key(f + 40, "return", 13);
	h.quit(f + 70).key(f + 80, "return", 13);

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
	if (relay)
	{
		EXPECT_EQ(relay->relay().aimed_lost(), 4u);
	}
}

TEST_P(CoopSaveRun, TheHostsSaveAndLoadKeysSaveAndRestoreTheGameOnBothMachines)
{
	vktest::net_run run(GetParam(), m_data / "data", display());
	save_and_restore(run, false);
}

TEST_P(CoopSaveRun, TheSaveAndTheRestoreReachTheClientWhenTheirFirstSendingsAreLost)
{
	vktest::net_run run(GetParam(), m_data / "data", display());
	save_and_restore(run, true);
}

// The client's file of the first slot cannot be written (a directory
// holds its name), so its part of the host's save fails; the host's
// restore of that slot is then refused on the client with its message,
// and the client plays on as it was while the host restores its own file
// and, once the client has left, starts the level alone.
TEST_P(CoopSaveRun, AClientWithoutItsFileRefusesTheRestoreAndPlaysOnAsItWas)
{
	vktest::net_run run(GetParam(), m_data / "data", display());
	unsigned ready = 0;
	auto &host = run.add("alpha", ready);
	auto &client = run.add("bravo", ready);
	const std::string host_log = host.log_path(), client_log = client.log_path();
	client.words.insert(client.words.end(), {"-udp_hostaddr", "127.0.0.1", "-udp_hostport", std::to_string(host.port)});
	std::filesystem::create_directory(*client.home / "bravo.mg0");

	auto &h = host.s;
	unsigned f = host_coop_game(h, ready, host_log, client_log);
	save_first_slot(h, f);
	h.wait(f + 95, client_log, "Saving bravo.mg0 failed");
	f = restore_first_slot(h, f);
	h.wait(f + 10, host_log, "Restored alpha.mg0");
	h.quit(f + 30).key(f + 40, "return", 13);
	h.quit(f + 70).key(f + 80, "return", 13);

	// The client dismisses the failed save's message and the refusal's,
	// then leaves.
	auto &c = client.s;
	f = vktest::join_by_address(c, ready, host_log, client_log);
	c.wait(f + 40, client_log, "UDP: level 1 started with 2 players");
	c.wait(f + 50, client_log, "Saving bravo.mg0 failed");
	c.key(f + 60, "return", 13);
	c.wait(f + 70, client_log, "A multi-save game was restored");
	c.key(f + 80, "return", 13);
	c.quit(f + 110).key(f + 120, "return", 13);
	c.quit(f + 150).key(f + 160, "return", 13);

	run.start();
	const bool ended = run.wait();
	ASSERT_TRUE(ended) << run.report();
	for (auto &i : run.instances())
		EXPECT_EQ(i->result.exit_status, 0) << i->pilot << "\n"
		                                    << run.report();
	const std::string hl = host.log(), cl = client.log();
	EXPECT_TRUE(vktest::lines_in_order(hl, {"Saved alpha.mg0", "Restored alpha.mg0"})) << hl;
	// The host's ship is where it was saved (the level's state is not:
	// the client has left it).
	const std::string restored = logged_state(hl, "Restored alpha.mg0"), saved = logged_state(hl, "Saved alpha.mg0");
	ASSERT_NE(restored.find("ship"), std::string::npos) << hl;
	ASSERT_NE(saved.find("ship"), std::string::npos) << hl;
	EXPECT_EQ(restored.substr(restored.find("ship")), saved.substr(saved.find("ship"))) << hl;
	EXPECT_TRUE(vktest::lines_in_order(cl, {"Saving bravo.mg0 failed", "A multi-save game was restored\nthat you are missing or does not\nmatch that of the others.\nYou must rejoin if you wish to\ncontinue."})) << cl;
	// The client neither restored nor started the level again.
	EXPECT_EQ(cl.find("Restored"), std::string::npos) << cl;
	const std::size_t start = cl.find("UDP: level 1 started");
	ASSERT_NE(start, std::string::npos) << cl;
	EXPECT_EQ(cl.find("UDP: level 1 started", start + 1), std::string::npos) << cl;
}

INSTANTIATE_TEST_SUITE_P(Programs, CoopSaveRun, testing::Values(vktest::game1_sample(), vktest::game2_sample()), vktest::sample_case_name());

} // namespace
