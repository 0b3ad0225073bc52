// A player joining a network game in progress, both programs: a host and a
// client start level 1 of the sample mission (the client joins by address,
// as in the other network runs); the host's game is registered with a
// stand-in tracker, and a third instance finds it in its game list through
// that tracker and joins while the two play. Each of the three sees
// another's ship fly. Each instance waits for another only on what that one
// logs, and the three clocks move in lockstep.
#include "net-run.h"
#include "sample-run.h"
#include "tracker-standin.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

struct join_case : vktest::sample_program
{
};

class NetworkJoinRun : public vktest::sample_run_suite<join_case>
{
};

// The lite-info request the stand-in sends a registering host: type 4,
// the program's game identifier, version 0.58.1 and protocol 26, each
// number two bytes, low byte first.
std::vector<uint8_t> lite_request(vkgen::game g)
{
	const char id = g == vkgen::game::vk2 ? '2' : '1';
	return {4, 'V', 'K', static_cast<uint8_t>(id), 'Q', 0, 0, 58, 0, 1, 0, 26, 0};
}

// A stand-in tracker served on a thread of its own for as long as it
// lives; the thread waits on the tracker's socket, never on a timer the
// game sees.
class served_tracker
{
      public:
	explicit served_tracker(vkgen::game g)
	    : m_tracker(lite_request(g)), m_thread([this]
	                                           {
		      while (!m_stop)
		      {
			      pollfd p{m_tracker.fd(), POLLIN, 0};
			      if (poll(&p, 1, 20) > 0)
				      m_tracker.poll();
		      } })
	{
	}
	~served_tracker()
	{
		m_stop = true;
		m_thread.join();
	}
	uint16_t port() const { return m_tracker.port(); }

      private:
	vktest::tracker_standin m_tracker;
	std::atomic<bool> m_stop{false};
	std::thread m_thread;
};

// The host's pilot, a name of this test process alone: every program on
// the machine that lists games hears the LAN's answers, and a game of
// another run's host under the same name would take this one's line.
std::string host_pilot()
{
	std::string name = "h";
	for (unsigned n = static_cast<unsigned>(getpid()) % 1000000; n; n /= 10)
		name += static_cast<char>('a' + n % 10);
	return name;
}

// An instance's command line pointed at the tracker instead of none.
void use_tracker(vktest::net_run::instance &i, uint16_t port)
{
	std::erase(i.words, std::string("-no-tracker"));
	i.words.insert(i.words.end(), {"-tracker_hostaddr", "127.0.0.1", "-tracker_hostport", std::to_string(port)});
}

TEST_P(NetworkJoinRun, AThirdPlayerFindsTheGameThroughTheTrackerAndJoinsItInProgress)
{
	served_tracker tracker(GetParam().game);
	// The late player picks the first line of its game list: no other
	// run's host may answer it meanwhile.
	vktest::net_run run(GetParam(), m_data / "data", display(), vktest::lan_use::lists);
	unsigned ready = 0;
	const std::string alpha = host_pilot();
	auto &host = run.add(alpha, ready);
	auto &client = run.add("bravo", ready);
	auto &late = run.add("charlie", ready);
	use_tracker(host, tracker.port());
	use_tracker(late, tracker.port());
	client.words.insert(client.words.end(), {"-udp_hostaddr", "127.0.0.1", "-udp_hostport", std::to_string(host.port)});
	const std::string host_log = host.log_path(), client_log = client.log_path(), late_log = late.log_path();

	// The host: "Host game", the sample mission, "Maximum players" down to
	// the level's four starts, "Start Game"; it accepts the client and
	// starts level 1, flies, and plays on until the late player has flown
	// and seen it fly.
	auto &h = host.s;
	unsigned f = vktest::open_multiplayer_entry(h, ready + 20, 0);
	h.key(f + 20, "return", 13);
	vktest::lower_maximum_players(h, f + 40, 4);
	f += 20;
	h.key(f + 40, "return", 13);
	h.wait(f + 50, host_log, "UDP: 2 players listed for the game");
	h.key(f + 55, "return", 13);
	h.wait(f + 60, host_log, "UDP: level 1 started with 2 players");
	h.down(f + 100, "a").up(f + 180, "a");
	// Once the late player plays, back the way it came, so that the late
	// player sees it fly.
	h.wait(f + 190, late_log, "UDP: level 1 started with 3 players");
	h.down(f + 200, "z").up(f + 280, "z");
	h.wait(f + 290, host_log, "'charlie' flies into segment");
	h.wait(f + 292, late_log, "'" + alpha + "' flies into segment");
	h.wait(f + 294, client_log, "'charlie' flies into segment");
	h.wait(f + 296, host_log, "charlie has left the game");
	h.wait(f + 298, host_log, "bravo has left the game");
	h.quit(f + 300).key(f + 310, "return", 13);
	h.signal(f + 440, SIGKILL);

	// The client joins by address once the host chooses its players, flies
	// and stays until it has seen the late player fly.
	auto &c = client.s;
	f = vktest::join_by_address(c, ready, host_log, client_log);
	c.wait(f + 40, client_log, "UDP: level 1 started with 2 players");
	c.down(f + 80, "a").up(f + 160, "a");
	c.wait(f + 170, client_log, "'charlie' flies into segment");
	c.quit(f + 180).key(f + 190, "return", 13);
	c.signal(f + 320, SIGKILL);

	// The late player: once the two play, the game list, where the
	// tracker's answer names the host's game; the first line is chosen,
	// "JOIN GAME", and the level starts with the objects the host sends.
	// It flies until the other two have seen it, and has seen the host.
	auto &l = late.s;
	l.wait(ready + 10, client_log, "UDP: level 1 started with 2 players");
	f = vktest::open_multiplayer_entry(l, ready + 20, 1);
	l.wait(f + 20, late_log, "UDP: the tracker lists '" + alpha);
	l.key(f + 30, "return", 13);
	l.wait(f + 40, late_log, "WELCOME");
	l.key(f + 45, "return", 13);
	l.wait(f + 50, late_log, "UDP: level 1 started with 3 players");
	// Ahead, then back past its start, so that it leaves its segment
	// whichever way its start faces.
	l.down(f + 90, "a").up(f + 170, "a").down(f + 175, "z").up(f + 335, "z");
	l.wait(f + 180, host_log, "'charlie' flies into segment");
	l.wait(f + 182, client_log, "'charlie' flies into segment");
	l.wait(f + 184, late_log, "'" + alpha + "' flies into segment");
	l.quit(f + 190).key(f + 200, "return", 13);
	l.signal(f + 330, SIGKILL);

	run.start();
	const bool ended = run.wait();
	ASSERT_TRUE(ended) << run.report();
	for (auto &i : run.instances())
		EXPECT_EQ(i->result.exit_status, 0) << i->pilot << "\n"
		                                    << run.report();
	const std::string hl = host.log(), cl = client.log(), ll = late.log();
	// A ship's first report after a player joined only says where it is:
	// each line here is a ship seen flying on.
	EXPECT_TRUE(vktest::lines_in_order(hl, {"UDP: level 1 started with 2 players", "'charlie' flies into segment", "charlie has left the game"})) << run.report();
	EXPECT_TRUE(vktest::lines_in_order(cl, {"UDP: level 1 started with 2 players", "'charlie' flies into segment"})) << run.report();
	EXPECT_TRUE(vktest::lines_in_order(ll, {"UDP: the tracker lists '" + alpha, "UDP: joining game 1 of the list", "UDP: joining", "UDP: level 1 started with 3 players", "'" + alpha + "' flies into segment"})) << run.report();
	EXPECT_EQ(ll.find("starts at start position"), std::string::npos) << "a game in progress is joined where its ships are\n"
	                                                                  << run.report();
	EXPECT_EQ(ll.find("UDP: object record"), std::string::npos) << "every object the host sent is taken\n"
	                                                            << run.report();
}

INSTANTIATE_TEST_SUITE_P(Programs, NetworkJoinRun, testing::Values(join_case{vktest::game1_sample()}, join_case{vktest::game2_sample()}), vktest::sample_case_name());

} // namespace
