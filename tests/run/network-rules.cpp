// The rules of network games played by real program instances, both
// programs: a host alone in an anarchy game destroys the reactor from the
// chat line ("/killreactor"); the countdown runs out, the ship dies in the
// mine, the kill matrix shows and closes by itself, and level 2 starts;
// the same with a client in the game, both ships dying in the mine and both
// machines going on to level 2 together; a kill by the host counted on
// both machines, and shown in the kill matrix of both when the reactor
// ends the level; the kill goal reached by five kills ending the level on
// both machines, whose kill matrices agree; and the time limit ending the
// level on both machines.
// The instances run on the scripted clock in lockstep.
#include "net-run.h"
#include "sample-run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace
{

struct rules_case : vktest::sample_program
{
};

class NetworkRulesRun : public vktest::sample_run_suite<rules_case>
{
};

// Types `text` on the chat line opened with F8 at frame; answers the
// frame of the closing Return.
unsigned chat(vktest::script &s, unsigned frame, const std::string &text)
{
	s.key(frame, "f8");
	unsigned at = frame + 5;
	for (const char c : text)
		s.key(at++, c == ' ' ? "_" : std::string(1, c), static_cast<unsigned char>(c));
	s.key(at + 2, "return", 13);
	return at + 2;
}

// The host's "Host game" on the sample mission with at most 2 players
// (the sample's second level has two starts), from the main menu at `ready`;
// answers the frame of "Start Game".
unsigned host_game(vktest::script &h, unsigned ready)
{
	unsigned f = vktest::open_multiplayer_entry(h, ready + 20, 0);
	h.key(f + 20, "return", 13);
	f += 20;
	vktest::lower_maximum_players(h, f + 20, 6);
	h.key(f + 45, "return", 13);
	return f + 45;
}

TEST_P(NetworkRulesRun, AHostAloneDestroysTheReactorAndTheCountdownEndsTheLevelThroughTheKillMatrix)
{
	vktest::net_run run(GetParam(), m_data / "data", display());
	unsigned ready = 0;
	auto &host = run.add("alpha", ready);
	const std::string log = host.log_path();
	auto &h = host.s;
	unsigned f = host_game(h, ready);
	h.wait(f + 10, log, "UDP: choosing the players of");
	h.key(f + 15, "return", 13);
	h.wait(f + 20, log, "UDP: level 1 started with 1 players");
	f = chat(h, f + 60, "/killreactor");
	h.wait(f + 5, log, "Reactor destroyed:");
	h.wait(f + 10, log, "Kill matrix shown");
	h.wait(f + 15, log, "Kill matrix: closed by itself");
	h.wait(f + 20, log, "UDP: level 2 started with 1 players");
	h.quit(f + 80).key(f + 90, "return", 13);
	h.signal(f + 300, SIGKILL);

	run.start();
	ASSERT_TRUE(run.wait()) << run.report();
	EXPECT_EQ(host.result.exit_status, 0) << run.report();
	EXPECT_TRUE(vktest::lines_in_order(host.log(), {"UDP: level 1 started with 1 players", "Reactor destroyed:", "Kill matrix shown", "Kill matrix: closed by itself", "UDP: level 2 started with 1 players"})) << run.report();
}

TEST_P(NetworkRulesRun, TheReactorDestroyedByTheHostEndsTheLevelOnBothMachinesThroughTheKillMatrix)
{
	vktest::net_run run(GetParam(), m_data / "data", display());
	unsigned ready = 0;
	auto &host = run.add("alpha", ready);
	auto &client = run.add("bravo", ready);
	const std::string host_log = host.log_path(), client_log = client.log_path();
	client.words.insert(client.words.end(), {"-udp_hostaddr", "127.0.0.1", "-udp_hostport", std::to_string(host.port)});

	// The host starts once the client is listed and destroys the reactor
	// once the client is in the level.
	auto &h = host.s;
	unsigned f = host_game(h, ready);
	h.wait(f + 10, host_log, "UDP: 2 players listed for the game");
	h.key(f + 15, "return", 13);
	h.wait(f + 20, host_log, "UDP: level 1 started with 2 players");
	h.wait(f + 25, host_log, "'bravo' starts at start position");
	f = chat(h, f + 60, "/killreactor");
	h.wait(f + 5, host_log, "Kill matrix: closed by itself");
	h.wait(f + 10, host_log, "UDP: level 2 started with 2 players");
	h.wait(f + 15, client_log, "UDP: level 2 started with 2 players");
	h.wait(f + 20, host_log, "bravo has left the game");
	h.quit(f + 40).key(f + 50, "return", 13);
	h.signal(f + 250, SIGKILL);

	// The client joins by address once the host chooses its players.
	auto &c = client.s;
	f = vktest::join_by_address(c, ready, host_log, client_log);
	c.wait(f + 40, client_log, "Kill matrix: closed by itself");
	c.wait(f + 45, client_log, "UDP: level 2 started with 2 players");
	c.quit(f + 100).key(f + 110, "return", 13);
	c.signal(f + 300, SIGKILL);

	run.start();
	ASSERT_TRUE(run.wait()) << run.report();
	for (auto &i : run.instances())
		EXPECT_EQ(i->result.exit_status, 0) << i->pilot << "\n"
		                                    << run.report();
	for (const auto *i : {&host, &client})
		EXPECT_TRUE(vktest::lines_in_order(i->log(), {"UDP: level 1 started with 2 players", "Reactor destroyed:", "Kill matrix shown", "Kill matrix: closed by itself", "UDP: level 2 started with 2 players"})) << i->pilot << "\n"
		                                                                                                                                                                                                          << run.report();
}

// The count of lines of `log` that hold `text`.
unsigned count_of(const std::string &log, const std::string &text)
{
	unsigned n = 0;
	for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size()))
		++n;
	return n;
}

TEST_P(NetworkRulesRun, AKillByTheHostIsCountedOnceOnBothMachines)
{
	vktest::net_run run(GetParam(), m_data / "data", display());
	unsigned ready = 0;
	auto &host = run.add("alpha", ready);
	auto &client = run.add("bravo", ready);
	const std::string host_log = host.log_path(), client_log = client.log_path();
	client.words.insert(client.words.end(), {"-udp_hostaddr", "127.0.0.1", "-udp_hostport", std::to_string(host.port)});

	auto &h = host.s;
	unsigned f = host_game(h, ready);
	h.wait(f + 10, host_log, "UDP: 2 players listed for the game");
	h.key(f + 15, "return", 13);
	h.wait(f + 20, host_log, "UDP: level 1 started with 2 players");
	h.wait(f + 25, host_log, "'bravo' starts at start position");
	// The starts are at one height in the first two cubes: the host turns
	// on the spot and fires all the while, so that its shots sweep the
	// client's ship wherever it starts, until the client is destroyed.
	h.down(f + 60, "left").down(f + 61, "left_ctrl");
	h.wait(f + 62, host_log, "You destroyed bravo!");
	h.up(f + 63, "left_ctrl").up(f + 64, "left");
	h.wait(f + 70, client_log, "alpha destroyed You!");
	h.wait(f + 75, host_log, "bravo has left the game");
	h.quit(f + 100).key(f + 110, "return", 13);
	h.signal(f + 300, SIGKILL);

	// The client joins and stays where it starts.
	auto &c = client.s;
	f = vktest::join_by_address(c, ready, host_log, client_log);
	c.wait(f + 40, client_log, "UDP: level 1 started with 2 players");
	c.wait(f + 45, client_log, "alpha destroyed You!");
	c.wait(f + 50, host_log, "You destroyed bravo!");
	c.quit(f + 150).key(f + 160, "return", 13);
	c.signal(f + 350, SIGKILL);

	run.start();
	ASSERT_TRUE(run.wait()) << run.report();
	for (auto &i : run.instances())
		EXPECT_EQ(i->result.exit_status, 0) << i->pilot << "\n"
		                                    << run.report();
	const std::string hl = host.log(), cl = client.log();
	// The kill is counted once on each machine, and nobody else dies.
	EXPECT_EQ(count_of(hl, "You destroyed bravo!"), 1u) << run.report();
	EXPECT_EQ(count_of(cl, "alpha destroyed You!"), 1u) << run.report();
	EXPECT_EQ(count_of(hl, "destroyed"), 1u) << run.report();
	EXPECT_EQ(count_of(cl, "Ship destroyed: the death sequence starts"), 1u) << run.report();
}

TEST_P(NetworkRulesRun, AKillShowsInTheKillMatrixOfBothMachinesWhenTheReactorEndsTheLevel)
{
	vktest::net_run run(GetParam(), m_data / "data", display());
	unsigned ready = 0;
	auto &host = run.add("alpha", ready);
	auto &client = run.add("bravo", ready);
	const std::string host_log = host.log_path(), client_log = client.log_path();
	client.words.insert(client.words.end(), {"-udp_hostaddr", "127.0.0.1", "-udp_hostport", std::to_string(host.port)});

	// The host sweeps the client's ship away as in the kill above, then
	// destroys the reactor.
	auto &h = host.s;
	unsigned f = host_game(h, ready);
	h.wait(f + 10, host_log, "UDP: 2 players listed for the game");
	h.key(f + 15, "return", 13);
	h.wait(f + 20, host_log, "UDP: level 1 started with 2 players");
	h.wait(f + 25, host_log, "'bravo' starts at start position");
	h.down(f + 60, "left").down(f + 61, "left_ctrl");
	h.wait(f + 62, host_log, "You destroyed bravo!");
	h.up(f + 63, "left_ctrl").up(f + 64, "left");
	f = chat(h, f + 100, "/killreactor");
	h.wait(f + 5, host_log, "Kill matrix: closed by itself");
	h.wait(f + 10, host_log, "UDP: level 2 started with 2 players");
	h.wait(f + 15, client_log, "UDP: level 2 started with 2 players");
	h.wait(f + 20, host_log, "bravo has left the game");
	h.quit(f + 40).key(f + 50, "return", 13);
	h.signal(f + 250, SIGKILL);

	// The client stays where it starts; once its ship is gone it asks for
	// the next one (a key with no other use), which the destroyed reactor
	// keeps from it.
	auto &c = client.s;
	f = vktest::join_by_address(c, ready, host_log, client_log);
	c.wait(f + 40, client_log, "UDP: level 1 started with 2 players");
	c.wait(f + 45, client_log, "alpha destroyed You!");
	for (unsigned k = 0; k < 4; ++k)
		c.key(f + 200 + 50 * k, "x", 'x');
	c.wait(f + 400, client_log, "Kill matrix: closed by itself");
	c.wait(f + 405, client_log, "UDP: level 2 started with 2 players");
	c.quit(f + 460).key(f + 470, "return", 13);
	c.signal(f + 660, SIGKILL);

	run.start();
	ASSERT_TRUE(run.wait()) << run.report();
	for (auto &i : run.instances())
		EXPECT_EQ(i->result.exit_status, 0) << i->pilot << "\n"
		                                    << run.report();
	// Both tables: alpha's one kill of bravo, bravo's one death.
	for (const auto &[i, kill] : {std::pair{&host, "You destroyed bravo!"}, std::pair{&client, "alpha destroyed You!"}})
		EXPECT_TRUE(vktest::lines_in_order(i->log(), {kill, "Reactor destroyed:", "Kill matrix shown", "Kill matrix: alpha 0 1 1/100%", "Kill matrix: bravo 0 0 0/0%", "Kill matrix: closed by itself", "UDP: level 2 started with 2 players"})) << i->pilot << "\n"
		                                                                                                                                                                                                                                         << run.report();
}

// The host's "Host game" as above on the sample's second level, whose two
// starts are in its first two cubes, with the smallest kill goal (five
// kills) set in "Advanced Options"; answers the frame of "Start Game".
unsigned host_kill_goal_game(vktest::script &h, unsigned ready)
{
	unsigned f = vktest::open_multiplayer_entry(h, ready + 20, 0);
	h.key(f + 20, "return", 13);
	f += 20;
	// The level number, two items below "Start Game".
	h.key(f + 20, "down").key(f + 22, "down").key(f + 24, "backspace", 8).key(f + 26, "2", '2').key(f + 28, "up").key(f + 30, "up");
	f += 10;
	vktest::lower_maximum_players(h, f + 20, 6);
	// "Advanced Options" (the last item), its fourth item the kill goal.
	h.key(f + 45, "up").key(f + 47, "return", 13);
	h.key(f + 60, "down").key(f + 62, "down").key(f + 64, "down").key(f + 66, "right").key(f + 68, "escape");
	h.key(f + 80, "down").key(f + 85, "return", 13);
	return f + 85;
}

TEST_P(NetworkRulesRun, TheKillGoalEndsTheLevelOnBothMachinesWithTheSameKillMatrix)
{
	vktest::net_run run(GetParam(), m_data / "data", display());
	unsigned ready = 0;
	auto &host = run.add("alpha", ready);
	auto &client = run.add("bravo", ready);
	const std::string host_log = host.log_path(), client_log = client.log_path();
	client.words.insert(client.words.end(), {"-udp_hostaddr", "127.0.0.1", "-udp_hostport", std::to_string(host.port)});

	// Whichever start each ship has, both fly back into the first cube,
	// the host along its ceiling and the client along its floor, so that
	// they pass each other; the host slides to the left wall and the
	// client to the right wall. Then the host flies on along the left wall
	// and into the side passage left of the second cube, to its far end
	// and back to its near side; the client flies on to the same depth of
	// the second cube and up to its ceiling. The host turns a quarter turn
	// (three taps) to face the client across the passage, beyond the
	// reach of the client's ship's explosion, whose hits push it against
	// its wall; and shoots it down five times, each time once the client
	// is back (a new ship appears where the old one died, and the client's
	// keys keep it in its corner in any case).
	auto &h = host.s;
	unsigned f = host_kill_goal_game(h, ready);
	h.wait(f + 10, host_log, "UDP: 2 players listed for the game");
	h.key(f + 15, "return", 13);
	h.wait(f + 20, host_log, "UDP: level 2 started with 2 players");
	h.wait(f + 25, host_log, "'bravo' starts at start position");
	f += 60;
	h.down(f, "[-]").down(f, "z");
	h.up(f + 150, "[-]").up(f + 150, "z").down(f + 151, "[1]");
	h.down(f + 300, "a").up(f + 340, "a").down(f + 341, "z");
	h.up(f + 500, "[1]").up(f + 500, "z");
	for (unsigned k = 0; k < 3; ++k)
		h.down(f + 520 + 50 * k, "right").up(f + 529 + 50 * k, "right");
	f += 700;
	for (unsigned k = 1; k <= 5; ++k)
	{
		h.down(f, "left_ctrl");
		h.wait(f + 1, host_log, k, "You destroyed bravo!");
		h.up(f + 2, "left_ctrl");
		// The client's next ship: its death, its key and its time
		// without damage.
		f += 2 + 380;
	}
	f -= 380;
	h.wait(f + 5, host_log, "You reached the kill goal!");
	h.wait(f + 10, host_log, "Kill matrix: closed by itself");
	h.wait(f + 15, host_log, "UDP: level 3 started with 2 players");
	h.wait(f + 20, client_log, "UDP: level 3 started with 2 players");
	h.wait(f + 25, host_log, "bravo has left the game");
	h.quit(f + 45).key(f + 55, "return", 13);
	h.signal(f + 255, SIGKILL);

	// The client asks for each new ship with a key that has no other use.
	auto &c = client.s;
	f = vktest::join_by_address(c, ready, host_log, client_log);
	c.wait(f + 40, client_log, "UDP: level 2 started with 2 players");
	c.wait(f + 45, client_log, "'bravo' starts at start position");
	f += 80;
	c.down(f, "[+]").down(f, "z");
	c.up(f + 150, "[+]").down(f + 151, "[3]");
	c.up(f + 300, "z").down(f + 300, "a").up(f + 333, "a");
	c.down(f + 500, "[-]");
	f += 510;
	for (unsigned k = 1; k <= 5; ++k)
	{
		c.wait(f, client_log, k, "alpha destroyed You!");
		for (unsigned t = 120; t <= 240; t += 40)
			c.key(f + t, "x", 'x');
		f += 250;
	}
	c.wait(f, client_log, "alpha has reached the kill goal!");
	c.wait(f + 5, client_log, "Kill matrix: closed by itself");
	c.wait(f + 10, client_log, "UDP: level 3 started with 2 players");
	c.quit(f + 70).key(f + 80, "return", 13);
	c.signal(f + 280, SIGKILL);

	run.start();
	ASSERT_TRUE(run.wait()) << run.report();
	for (auto &i : run.instances())
		EXPECT_EQ(i->result.exit_status, 0) << i->pilot << "\n"
		                                    << run.report();
	const std::string hl = host.log(), cl = client.log();
	EXPECT_EQ(count_of(hl, "You destroyed bravo!"), 5u) << run.report();
	EXPECT_EQ(count_of(cl, "alpha destroyed You!"), 5u) << run.report();
	// The goal reached ends the level on both machines; both tables show
	// alpha's five kills of bravo.
	for (const auto &[i, goal] : {std::pair{&host, "You reached the kill goal!"}, std::pair{&client, "alpha has reached the kill goal!"}})
		EXPECT_TRUE(vktest::lines_in_order(i->log(), {goal, "The control center has been destroyed!", "Reactor destroyed:", "Kill matrix shown", "Kill matrix: alpha 0 5 5/100%", "Kill matrix: bravo 0 0 0/0%", "Kill matrix: closed by itself", "UDP: level 3 started with 2 players"})) << i->pilot << "\n"
		                                                                                                                                                                                                                                                                                   << run.report();
}

// The host's "Host game" as above with the smallest time limit (five
// minutes) set in "Advanced Options"; answers the frame of "Start Game".
unsigned host_timed_game(vktest::script &h, unsigned ready)
{
	unsigned f = vktest::open_multiplayer_entry(h, ready + 20, 0);
	h.key(f + 20, "return", 13);
	f += 20;
	vktest::lower_maximum_players(h, f + 20, 6);
	// "Advanced Options" (the last item), its third item the time limit.
	h.key(f + 45, "up").key(f + 47, "return", 13);
	h.key(f + 60, "down").key(f + 62, "down").key(f + 64, "right").key(f + 66, "escape");
	h.key(f + 80, "down").key(f + 85, "return", 13);
	return f + 85;
}

// The scripted clock moves 100 ms a frame here, so that the five minutes
// take 3000 frames.
TEST_P(NetworkRulesRun, TheTimeLimitEndsTheLevelOnBothMachinesThroughTheKillMatrix)
{
	vktest::net_run run(GetParam(), m_data / "data", display());
	unsigned ready = 0;
	auto &host = run.add("alpha", ready);
	auto &client = run.add("bravo", ready);
	const std::string host_log = host.log_path(), client_log = client.log_path();
	client.words.insert(client.words.end(), {"-udp_hostaddr", "127.0.0.1", "-udp_hostport", std::to_string(host.port)});

	auto &h = host.s;
	h.step(100);
	unsigned f = host_timed_game(h, ready);
	h.wait(f + 10, host_log, "UDP: 2 players listed for the game");
	h.key(f + 15, "return", 13);
	h.wait(f + 20, host_log, "UDP: level 1 started with 2 players");
	h.wait(f + 25, host_log, "You have the best score at 0 kills!");
	h.wait(f + 30, host_log, "Kill matrix: closed by itself");
	h.wait(f + 35, host_log, "UDP: level 2 started with 2 players");
	h.wait(f + 40, client_log, "UDP: level 2 started with 2 players");
	h.wait(f + 45, host_log, "bravo has left the game");
	h.quit(f + 60).key(f + 65, "return", 13);
	h.signal(f + 150, SIGKILL);

	auto &c = client.s;
	c.step(100);
	f = vktest::join_by_address(c, ready, host_log, client_log);
	c.wait(f + 40, client_log, "alpha has the best score with 0 kills!");
	c.wait(f + 45, client_log, "Kill matrix: closed by itself");
	c.wait(f + 50, client_log, "UDP: level 2 started with 2 players");
	c.quit(f + 80).key(f + 85, "return", 13);
	c.signal(f + 170, SIGKILL);

	run.start();
	ASSERT_TRUE(run.wait()) << run.report();
	for (auto &i : run.instances())
		EXPECT_EQ(i->result.exit_status, 0) << i->pilot << "\n"
		                                    << run.report();
	for (const auto *i : {&host, &client})
		EXPECT_TRUE(vktest::lines_in_order(i->log(), {"UDP: level 1 started with 2 players", "best score", "The control center has been destroyed!", "Reactor destroyed:", "Kill matrix shown", "Kill matrix: alpha 0 0 0/0%", "Kill matrix: closed by itself", "UDP: level 2 started with 2 players"})) << i->pilot << "\n"
		                                                                                                                                                                                                                                                                                                 << run.report();
}

INSTANTIATE_TEST_SUITE_P(Programs, NetworkRulesRun, testing::Values(rules_case{vktest::game1_sample()}, rules_case{vktest::game2_sample()}), vktest::sample_case_name());

} // namespace
