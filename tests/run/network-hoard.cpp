// A hoard game played by two programs of game 2 on the sample's team
// mission, chosen from the menus with the sample's hoard data: the host
// shoots down the client, whose ship leaves an orb; the host takes it and
// delivers it at a goal, and both machines announce the same score and
// record.
// The instances run on the scripted clock in lockstep.
#include "net-run.h"
#include "sample-run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace
{

struct hoard_case : vktest::sample_program
{
};

class NetworkHoardRun : public vktest::sample_run_suite<hoard_case>
{
};

// The host's "Host game" on the team mission (third in the list, after the
// built-in mission and the add-on) in a hoard game, from the main menu at
// `ready`; answers the frame of "Start Game".
unsigned host_hoard_game(vktest::script &h, unsigned ready, const std::string &log)
{
	unsigned f = vktest::open_multiplayer_entry(h, ready + 20, 0);
	h.key(f + 10, "down").key(f + 13, "down").key(f + 20, "return", 13);
	h.wait(f + 25, log, "UDP: setting up a game of the mission 'Sample Teams'");
	// From "Start Game" past the game's name, its level, the first four
	// modes and capture the flag to "Hoard".
	f += 30;
	for (unsigned i = 0; i < 8; ++i, f += 2)
		h.key(f, "down");
	h.key(f, "space", ' ');
	h.key(f + 5, "home").key(f + 10, "return", 13);
	return f + 10;
}

TEST_P(NetworkHoardRun, AnOrbDeliveredAtTheGoalScoresTheSameOnBothMachines)
{
	vktest::net_run run(GetParam(), m_data / "data", display());
	unsigned ready = 0;
	auto &host = run.add("alpha", ready);
	auto &client = run.add("bravo", ready);
	const std::string host_log = host.log_path(), client_log = client.log_path();
	client.words.insert(client.words.end(), {"-udp_hostaddr", "127.0.0.1", "-udp_hostport", std::to_string(host.port)});

	// The host starts once the client is listed. Every start lies in the
	// hall's left half facing its red end, and both ends are goals; the
	// two ships first take the same places wherever they started: the
	// host backs into the blue end while the client goes round it through
	// the right half to the red end. From there the host fires up the hall
	// until the client's ship is destroyed and flies on after the orb it
	// leaves, which it delivers in the red end's goal.
	auto &h = host.s;
	unsigned f = host_hoard_game(h, ready, host_log);
	h.wait(f + 10, host_log, "UDP: 2 players listed for the game");
	h.key(f + 15, "return", 13);
	h.wait(f + 20, host_log, "UDP: level 1 started with 2 players");
	h.wait(f + 25, client_log, "UDP: level 1 started with 2 players");
	f += 25;
	h.down(f + 80, "z").up(f + 400, "z");
	h.down(f + 500, "left_ctrl");
	h.wait(f + 501, host_log, "You destroyed bravo!");
	h.up(f + 502, "left_ctrl").down(f + 503, "a");
	h.wait(f + 504, host_log, "Orb!!!");
	h.wait(f + 505, host_log, "You have scored 1 points!");
	h.up(f + 506, "a");
	h.wait(f + 510, client_log, "alpha has scored with 1 orbs!");
	h.quit(f + 540).key(f + 550, "return", 13);
	h.signal(f + 750, SIGKILL);

	// The client joins by address, slides into the hall's right half, flies
	// up it to the red end and slides back into the left half there.
	auto &c = client.s;
	f = vktest::join_by_address(c, ready, host_log, client_log);
	c.wait(f + 40, client_log, "UDP: level 1 started with 2 players");
	f += 40;
	c.down(f + 10, "left_alt").down(f + 11, "right");
	c.up(f + 70, "right").up(f + 71, "left_alt");
	c.down(f + 75, "a").up(f + 400, "a");
	c.down(f + 405, "left_alt").down(f + 406, "left");
	c.up(f + 465, "left").up(f + 466, "left_alt");
	c.wait(f + 470, client_log, "alpha has scored with 1 orbs!");
	c.quit(f + 570).key(f + 580, "return", 13);
	c.signal(f + 770, SIGKILL);

	run.start();
	ASSERT_TRUE(run.wait()) << run.report();
	for (auto &i : run.instances())
		EXPECT_EQ(i->result.exit_status, 0) << i->pilot << "\n"
		                                    << run.report();
	EXPECT_TRUE(vktest::lines_in_order(host.log(), {"UDP: level 1 started with 2 players", "You destroyed bravo!", "Orb!!!", "You have scored 1 points!", "You have the record with 1 points!"})) << run.report();
	EXPECT_TRUE(vktest::lines_in_order(client.log(), {"UDP: level 1 started with 2 players", "alpha destroyed You!", "alpha picked up an orb!", "alpha has scored with 1 orbs!", "alpha has the record with 1 points!"})) << run.report();
}

INSTANTIATE_TEST_SUITE_P(Programs, NetworkHoardRun, testing::Values(hoard_case{vktest::game2_sample()}), vktest::sample_case_name());

} // namespace
