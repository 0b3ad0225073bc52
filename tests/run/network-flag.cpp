// The sample's team mission in network games of real program instances,
// chosen from the menus: in both programs a host alone starts its level
// with the most players the game allows, one a start; and capture the flag
// played by two programs of game 2: the host, on the blue team, takes the
// red flag at the red end of the hall and carries it back to its own goal,
// and the score is announced on both machines.
// The instances run on the scripted clock in lockstep.
#include "net-run.h"
#include "sample-run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace
{

struct team_case : vktest::sample_program
{
};

class NetworkTeamMissionRun : public vktest::sample_run_suite<team_case>
{
};

class NetworkFlagRun : public vktest::sample_run_suite<team_case>
{
};

// The host's "Host game" from the main menu at `ready` on the team mission,
// the last in the list (game 1: after the built-in mission, the sample run
// and the add-on; game 2: after the built-in mission and the add-on), with
// the cursor on "Start Game" in the setup menu by the answered frame.
unsigned host_team_mission(vktest::script &h, vkgen::game g, unsigned ready, const std::string &log)
{
	unsigned f = vktest::open_multiplayer_entry(h, ready + 20, 0);
	for (unsigned i = 0; i < (g == vkgen::game::vk1 ? 3u : 2u); ++i)
		h.key(f + 10 + 3 * i, "down");
	h.key(f + 20, "return", 13);
	h.wait(f + 25, log, "UDP: setting up a game of the mission 'Sample Teams'");
	return f + 30;
}

TEST_P(NetworkTeamMissionRun, AHostAloneStartsWithTheMostPlayersTheGameAllows)
{
	vktest::net_run run(GetParam(), m_data / "data", display());
	unsigned ready = 0;
	auto &host = run.add("alpha", ready);
	const std::string log = host.log_path();
	auto &h = host.s;
	unsigned f = host_team_mission(h, GetParam().game, ready, log);
	h.key(f, "return", 13);
	h.wait(f + 10, log, "UDP: choosing the players of");
	h.key(f + 15, "return", 13);
	h.wait(f + 20, log, "UDP: level 1 started with 1 players");
	h.quit(f + 60).key(f + 70, "return", 13);
	h.signal(f + 250, SIGKILL);

	run.start();
	ASSERT_TRUE(run.wait()) << run.report();
	EXPECT_EQ(host.result.exit_status, 0) << run.report();
	EXPECT_TRUE(vktest::lines_in_order(host.log(), {"Loading level 1 from <teams01", "UDP: level 1 started with 1 players"})) << run.report();
}

// The host's capture-the-flag game on the team mission, from the main menu
// at `ready`; answers the frame of "Start Game".
unsigned host_flag_game(vktest::script &h, unsigned ready, const std::string &log)
{
	unsigned f = host_team_mission(h, vkgen::game::vk2, ready, log);
	// From "Start Game" past the game's name, its level and the first four
	// modes to "Capture the flag".
	for (unsigned i = 0; i < 7; ++i, f += 2)
		h.key(f, "down");
	h.key(f, "space", ' ');
	h.key(f + 5, "home").key(f + 10, "return", 13);
	return f + 10;
}

TEST_P(NetworkFlagRun, TheBlueFlagCarrierScoresAtItsGoalOnBothMachines)
{
	vktest::net_run run(GetParam(), m_data / "data", display());
	unsigned ready = 0;
	auto &host = run.add("alpha", ready);
	auto &client = run.add("bravo", ready);
	const std::string host_log = host.log_path(), client_log = client.log_path();
	client.words.insert(client.words.end(), {"-udp_hostaddr", "127.0.0.1", "-udp_hostport", std::to_string(host.port)});

	// The host starts once the client is listed, keeps the teams it is
	// offered (alpha blue, bravo red) and, once the client has moved out of
	// the hall's left half, flies up it to the red goal, where the red flag
	// is, and backs down it to its own goal.
	auto &h = host.s;
	unsigned f = host_flag_game(h, ready, host_log);
	h.wait(f + 10, host_log, "UDP: 2 players listed for the game");
	h.key(f + 15, "return", 13);
	h.key(f + 25, "end").key(f + 30, "return", 13);
	h.wait(f + 35, host_log, "UDP: level 1 started with 2 players");
	h.wait(f + 40, client_log, "UDP: level 1 started with 2 players");
	f += 190;
	h.down(f, "a");
	h.wait(f + 1, host_log, "RED FLAG!");
	h.up(f + 2, "a").down(f + 3, "z");
	h.wait(f + 4, host_log, "You have Scored!");
	h.up(f + 5, "z");
	h.wait(f + 10, client_log, "alpha has Scored!");
	h.wait(f + 15, host_log, "bravo has left the game");
	h.quit(f + 40).key(f + 50, "return", 13);
	h.signal(f + 250, SIGKILL);

	// The client joins by address and slides from its start into the
	// hall's right half, out of the host's way.
	auto &c = client.s;
	f = vktest::join_by_address(c, ready, host_log, client_log);
	c.wait(f + 40, client_log, "UDP: level 1 started with 2 players");
	c.down(f + 50, "left_alt").down(f + 51, "right");
	c.up(f + 110, "right").up(f + 111, "left_alt");
	c.wait(f + 115, client_log, "alpha has Scored!");
	c.quit(f + 150).key(f + 160, "return", 13);
	c.signal(f + 350, SIGKILL);

	run.start();
	ASSERT_TRUE(run.wait()) << run.report();
	for (auto &i : run.instances())
		EXPECT_EQ(i->result.exit_status, 0) << i->pilot << "\n"
		                                    << run.report();
	EXPECT_TRUE(vktest::lines_in_order(host.log(), {"UDP: level 1 started with 2 players", "RED FLAG!", "You have Scored!"})) << run.report();
	EXPECT_TRUE(vktest::lines_in_order(client.log(), {"UDP: level 1 started with 2 players", "alpha picked up a flag!", "alpha has Scored!"})) << run.report();
}

INSTANTIATE_TEST_SUITE_P(Programs, NetworkTeamMissionRun, testing::Values(team_case{vktest::game1_sample()}, team_case{vktest::game2_sample()}), vktest::sample_case_name());
INSTANTIATE_TEST_SUITE_P(Programs, NetworkFlagRun, testing::Values(team_case{vktest::game2_sample()}), vktest::sample_case_name());

} // namespace
