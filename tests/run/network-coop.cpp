// A co-operative network game of the sample mission on two machines: the
// host "alpha" and the client "bravo" start side by side at the
// corridor's start. The host's lasers wake the robots of the corridor,
// which then move about, and destroy the robot at its end; the host
// destroys the reactor from the chat line and the level ends on both
// machines. Each machine's debug log lists where every robot is once a
// second of its clock, and the clocks run in lockstep, so that the lists
// of one second compare the machines at nearly the same moment.
#include "net-run.h"
#include "sample-run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace
{

using NetworkCoopRun = vktest::sample_run_suite<vktest::sample_program>;

struct place
{
	int x = 0, y = 0, z = 0;
};

double distance(const place &a, const place &b)
{
	return std::sqrt(double(a.x - b.x) * (a.x - b.x) + double(a.y - b.y) * (a.y - b.y) + double(a.z - b.z) * (a.z - b.z));
}

// The robots of each second's line of the log: second -> robot -> place.
using robot_places = std::map<unsigned, std::map<unsigned, place>>;

robot_places places_in(const std::string &log)
{
	robot_places r;
	const std::regex line("Robots at ([0-9]+) s:([^\n]*)"), robot(" ([0-9]+):(-?[0-9]+),(-?[0-9]+),(-?[0-9]+)");
	for (std::sregex_iterator i(log.begin(), log.end(), line), end; i != end; ++i)
	{
		auto &second = r[static_cast<unsigned>(std::stoul((*i)[1]))];
		const std::string robots = (*i)[2];
		for (std::sregex_iterator j(robots.begin(), robots.end(), robot); j != end; ++j)
			second[static_cast<unsigned>(std::stoul((*j)[1]))] = {std::stoi((*j)[2]), std::stoi((*j)[3]), std::stoi((*j)[4])};
	}
	return r;
}

TEST_P(NetworkCoopRun, RobotsMoveAlikeOnBothMachinesAndARobotKilledByOneIsGoneOnBoth)
{
	vktest::net_run run(GetParam(), m_data / "data", display());
	unsigned ready = 0;
	auto &host = run.add("alpha", ready);
	auto &client = run.add("bravo", ready);
	const std::string host_log = host.log_path(), client_log = client.log_path();
	client.words.insert(client.words.end(), {"-udp_hostaddr", "127.0.0.1", "-udp_hostport", std::to_string(host.port)});

	// The host fires down the corridor from its start: the robot at the
	// end notices the ship, fires back and chases it; the ship turns a
	// little toward it and a second burst destroys it (as in the
	// one-player robot run). Then the reactor.
	auto &h = host.s;
	unsigned f = vktest::host_coop_game(h, ready, 2);
	h.wait(f + 10, host_log, "UDP: 2 players listed for the game");
	h.key(f + 15, "return", 13);
	h.wait(f + 20, host_log, "UDP: level 1 started with 2 players");
	h.wait(f + 25, client_log, "UDP: level 1 started with 2 players");
	f += 60;
	h.down(f + 20, "left_ctrl").up(f + 170, "left_ctrl");
	h.down(f + 380, "right").up(f + 383, "right");
	h.down(f + 400, "left_ctrl");
	h.wait(f + 401, host_log, " explodes");
	h.up(f + 402, "left_ctrl");
	f = vktest::type_chat(h, f + 450, "/killreactor");
	h.wait(f + 5, host_log, "Kill matrix: closed by itself");
	h.wait(f + 10, host_log, "UDP: level 2 started with 2 players");
	h.wait(f + 15, client_log, "UDP: level 2 started with 2 players");
	h.wait(f + 20, host_log, "bravo has left the game");
	h.quit(f + 40).key(f + 50, "return", 13);
	h.signal(f + 250, SIGKILL);

	// The client stays at its start and leaves once level 2 started.
	auto &c = client.s;
	f = vktest::join_by_address(c, ready, host_log, client_log);
	c.wait(f + 40, client_log, "UDP: level 1 started with 2 players");
	c.wait(f + 45, client_log, "Kill matrix: closed by itself");
	c.wait(f + 50, client_log, "UDP: level 2 started with 2 players");
	c.quit(f + 100).key(f + 110, "return", 13);
	c.signal(f + 300, SIGKILL);

	run.start();
	ASSERT_TRUE(run.wait()) << run.report();
	for (auto &i : run.instances())
		EXPECT_EQ(i->result.exit_status, 0) << i->pilot << "\n"
		                                    << run.report();
	const std::string hl = host.log(), cl = client.log();

	// The robot the host destroyed explodes on both machines.
	std::smatch m;
	ASSERT_TRUE(std::regex_search(hl, m, std::regex("Robot ([0-9]+) explodes"))) << run.report();
	const unsigned killed = static_cast<unsigned>(std::stoul(m[1]));
	EXPECT_NE(cl.find(m[0].str()), std::string::npos) << run.report();

	// At each second of level 1 that both machines list, the same robots
	// stand at nearly the same places, but for the destroyed one around its
	// death. The clocks may be a few frames apart and a robot's positions
	// reach the other machine a few frames late: the fastest robot here
	// moves some 50 units a second.
	const auto level1 = [](const std::string &log)
	{ return places_in(log.substr(0, log.find("Kill matrix shown"))); };
	const robot_places hp = level1(hl), cp = level1(cl);
	constexpr double tolerance = 15;
	unsigned compared = 0, last_with_killed = 0;
	double moved = 0;
	for (const auto &[second, robots] : hp)
	{
		const auto there = cp.find(second);
		if (there == cp.end())
			continue;
		if (robots.count(killed))
			last_with_killed = second;
		std::ostringstream where;
		where << "at " << second << " s\n";
		for (const auto &[robot, p] : robots)
		{
			const auto other = there->second.find(robot);
			if (other == there->second.end())
			{
				EXPECT_EQ(robot, killed) << "robot " << robot << " is only on the host " << where.str() << run.report();
				continue;
			}
			++compared;
			EXPECT_LE(distance(p, other->second), tolerance) << "robot " << robot << " " << where.str() << run.report();
			const auto first = hp.begin()->second.find(robot);
			if (first != hp.begin()->second.end())
				moved = std::max(moved, distance(first->second, p));
		}
		for (const auto &[robot, p] : there->second)
			EXPECT_TRUE(robots.count(robot) || robot == killed) << "robot " << robot << " is only on the client " << where.str() << run.report();
	}
	EXPECT_GT(compared, 0u) << run.report();
	// The robots moved, by far more than the tolerance.
	EXPECT_GT(moved, 3 * tolerance) << run.report();
	// The destroyed robot is gone from both machines' later lists.
	for (const auto *places : {&hp, &cp})
		for (auto i = places->upper_bound(last_with_killed + 1); i != places->end(); ++i)
		{
			EXPECT_EQ(i->second.count(killed), 0u) << "robot " << killed << " at " << i->first << " s\n"
			                                       << run.report();
		}

	// The level ends for both and both start level 2 together.
	for (const auto *l : {&hl, &cl})
		EXPECT_TRUE(vktest::lines_in_order(*l, {"UDP: level 1 started with 2 players", "Robot " + std::to_string(killed) + " explodes", "Reactor destroyed:", "Kill matrix shown", "UDP: level 2 started with 2 players"})) << run.report();
}

// Game 1's sample has co-operative starts on its first level only, so
// its co-operative game stops at the second.
INSTANTIATE_TEST_SUITE_P(Programs, NetworkCoopRun, testing::Values(vktest::game2_sample()), vktest::sample_case_name());

} // namespace
