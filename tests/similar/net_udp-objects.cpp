// A player joining a UDP game in progress: the host's object transfer in
// packets and passes, the joining machine rebuilding the objects (straight,
// through the seeded relay, and from hostile records), the extras' steps,
// the blown-monitor bits and the restricted game's prompt. Host and joiner
// are both this process: the host's datagrams are caught on a socket of
// the test and then fed to the joiner's listener.
#include "bm.h"
#include "cntrlcen.h"
#include "console.h"
#include "effects.h"
#include "fake-clock.h"
#include "game.h"
#include "gameseq.h"
#include "hudmsg.h"
#include "mine-fixture.h"
#include "multi.h"
#include "net_udp.h"
#include "object.h"
#include "player.h"
#include "playership.h"
#include "polyobj.h"
#include "powerup.h"
#include "robot.h"
#include "udp-relay.h"
#include "vclip.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ostream>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace vks;
using bytes = std::vector<uint8_t>;

callsign_t callsign(const char *s)
{
	callsign_t c{};
	std::strncpy(c.data(), s, CALLSIGN_LEN);
	return c;
}

std::string g_shown;
void note_message(const char *text)
{
	g_shown = text;
}

// What one object looks like to the test.
struct seen_object
{
	uint8_t type, id;
	segnum_t segnum;
	vms_vector pos;
	object_signature_t signature;
	friend bool operator==(const seen_object &, const seen_object &) = default;
};

seen_object seen(const object &o)
{
	return {o.type, o.id, o.segnum, o.pos, o.signature};
}

// A host (slot 0) playing with player 1 on a row of four cubes: the two
// ships, a ghost for slot 2 (where the joiner comes), seven powerups of
// nobody and two robots that player 1 made (its numbers 40 and 41). The
// joiner is the test's socket b, or a relay in front of it.
class JoinInProgress : public testing::Test
{
      protected:
	vktest::fake_clock clock{1000};
	RAIIsocket host_sock, joiner_sock;
	_sockaddr joiner_addr{};
	unsigned saved_models = 0, saved_robots = 0, saved_powerups = 0, saved_vclips = 0;
	std::vector<seen_object> host_objects;
	std::vector<bytes> caught;
	_sockaddr caught_from{};

	void SetUp() override
	{
		net_udp_set_messagebox(note_message);
		g_shown.clear();
		// Message data an earlier test left queued is flushed to nobody.
		Player_num = 0;
		N_players = 1;
		net_udp_send_data(nullptr, 0, MULTI_PRIO_NOW);
		ASSERT_EQ(udp_open_socket(host_sock, 0), 0);
		ASSERT_EQ(udp_open_socket(joiner_sock, 0), 0);
		socklen_t len = sizeof(joiner_addr);
		getsockname(joiner_sock.get(), &joiner_addr.sa, &len);
		joiner_addr.sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		UDP_Socket[0].reset(dup(host_sock.get()));
		saved_models = N_polygon_models;
		saved_robots = N_robot_types;
		saved_powerups = N_powerup_types;
		saved_vclips = Num_vclips;
		N_polygon_models = 2;
		N_robot_types = 2;
		N_powerup_types = 4;
		Num_vclips = 2;
		only_player_ship.model_num = 0;
		mine_fixture::install(mine_fixture::cube_row(4));
		init_objects();
		reset_network_objects();
		Control_center_destroyed = 0;
		Game_mode = GM_NETWORK;
		Network_status = NET_STATUS_PLAYING;
		Netgame = {};
		Netgame.max_numplayers = 3;
		Netgame.PacketLossPrevention = 0;
		Current_level_num = 1;
		Player_num = 0;
		N_players = 2;
		Players[0].callsign = callsign("host");
		Players[1].callsign = callsign("other");
		for (unsigned i = 0; i < 2; ++i)
		{
			Players[i].connected = CONN_STATE_PLAYING;
			Netgame.players[i].callsign = Players[i].callsign;
		}
		net_udp_reset_object_transfer();
		Players[0].objnum = 0;
		Players[1].objnum = make(OBJ_PLAYER, 1, 0, CT_NONE, MT_PHYSICS, RT_POLYOBJ);
		Players[2].objnum = make(OBJ_GHOST, 2, 0, CT_NONE, MT_NONE, RT_NONE);
		for (int i = 0; i < 7; ++i)
			make(OBJ_POWERUP, static_cast<uint8_t>(i % 4), i % 4, CT_POWERUP, MT_NONE, RT_POWERUP);
		for (unsigned i = 0; i < 2; ++i)
		{
			const objnum_t r = make(OBJ_ROBOT, 1, 3, CT_AI, MT_PHYSICS, RT_POLYOBJ);
			ASSERT_TRUE(map_objnum_local_to_remote(r, 40 + i, 1));
		}
		// Not sent: debris and a shot.
		make(OBJ_DEBRIS, 0, 2, CT_NONE, MT_NONE, RT_NONE);
		make(OBJ_WEAPON, 0, 2, CT_WEAPON, MT_NONE, RT_NONE);
	}
	void TearDown() override
	{
		UDP_Socket[0].reset();
		net_udp_set_messagebox(nullptr);
		N_polygon_models = saved_models;
		N_robot_types = saved_robots;
		N_powerup_types = saved_powerups;
		Num_vclips = saved_vclips;
		for (unsigned i = 0; i < MAX_PLAYERS; ++i)
			Players[i].connected = CONN_STATE_DISCONNECTED;
		Network_send_objects = 0;
		Network_sending_extras = 0;
		Player_joining_extras = VerifyPlayerJoined = -1;
		WaitForRefuseAnswer = 0;
		Network_rejoined = 0;
		Player_num = 0;
		N_players = 1;
		Network_status = NET_STATUS_MENU;
		Game_mode = GM_GAME_OVER;
		Netgame = {};
		reset_network_objects();
		init_objects();
	}
	static objnum_t make(uint8_t type, uint8_t id, int cube, uint8_t ctype, uint8_t mtype, uint8_t rtype)
	{
		const imobjptridx_t o = obj_create(type, id, static_cast<segnum_t>(cube), mine_fixture::at(10, 10, 20 * cube + 10), nullptr, vkc::F1_0, ctype, mtype, rtype);
		return o.get_unchecked_index();
	}
	static bytes request(const char *name, uint8_t level = 1)
	{
		return udp_write_sequence({UPK_REQUEST, callsign(name), level, 2});
	}
	// Everything waiting for the joiner.
	void catch_datagrams(vktest::udp_relay *relay = nullptr)
	{
		if (relay)
			relay->poll();
		std::array<uint8_t, UPKT_MAX_SIZE + 1> buf;
		_sockaddr from;
		for (int tries = 0; tries < 200; ++tries)
			for (int n; (n = udp_receive_packet(joiner_sock, buf, from)) > 0; tries = 0)
			{
				caught.emplace_back(buf.begin(), buf.begin() + n);
				caught_from = from;
			}
	}
	// The host hears the joiner's request at to and runs its network
	// frames for the given time; what it sent is caught.
	void host_sends(const _sockaddr &to, unsigned ms, vktest::udp_relay *relay = nullptr)
	{
		for (unsigned i = 0; i < Objects.get_count(); ++i)
			if (Objects.data()[i].type != OBJ_NONE)
				host_objects.resize(i + 1), host_objects[i] = seen(Objects.data()[i]);
		net_udp_process_packet(request("guest"), to, 0);
		for (unsigned t = 0; t < ms; t += 20)
		{
			vktest::fake_clock::advance(20);
			vkc::timer_update();
			net_udp_joining_frame(vkc::timer_query());
			catch_datagrams(relay);
		}
		catch_datagrams(relay);
	}
	// The joiner loaded the same level: it starts from the level's objects
	// in slot 1 and waits for the host.
	void become_joiner()
	{
		const uint16_t checksum = my_segments_checksum;
		net_udp_reset_object_transfer();
		init_objects();
		reset_network_objects();
		Player_num = 1;
		N_players = 0;
		Players[1].callsign = callsign("guest");
		Netgame.players[0].addr = caught_from;
		Network_status = NET_STATUS_WAITING;
		my_segments_checksum = checksum;
	}
	void joiner_hears(const std::vector<bytes> &datagrams)
	{
		for (const bytes &d : datagrams)
			net_udp_process_packet(d, caught_from, 0);
	}
	// The object records of each object packet caught: (objnum, owner).
	std::vector<std::vector<std::pair<int, int>>> object_packets() const
	{
		std::vector<std::vector<std::pair<int, int>>> out;
		for (const bytes &d : caught)
			if (d[0] == UPK_OBJECT_DATA)
			{
				const auto records = udp_read_object_data(d);
				EXPECT_TRUE(records);
				out.emplace_back();
				for (const auto &r : *records)
					out.back().emplace_back(r.objnum, r.objnum == -2 ? r.remote_objnum : r.owner);
			}
		return out;
	}
	// The joiner has every object the host sent: those of nobody at their
	// numbers, player 1's where its numbers lead.
	void expect_objects_of_host(const std::vector<bool> &lost = {}) const
	{
		for (unsigned i = 0; i < host_objects.size(); ++i)
		{
			const seen_object &h = host_objects[i];
			if (h.type == OBJ_DEBRIS || h.type == OBJ_WEAPON || h.type == 0 || (i < lost.size() && lost[i]))
				continue;
			const remote_objnum wire = {h.type == OBJ_ROBOT ? int8_t{1} : int8_t{-1}, static_cast<uint16_t>(h.type == OBJ_ROBOT ? 40 + (i - 10) : i)};
			const unsigned local = objnum_remote_to_local(wire.objnum, wire.owner);
			ASSERT_LT(local, Objects.get_count()) << "object " << i;
			seen_object j = seen(Objects.data()[local]);
			if (i == 2)
				j.type = OBJ_GHOST; // the joiner's own ship became its ship
			EXPECT_EQ(j, h) << "object " << i;
		}
	}
};

TEST_F(JoinInProgress, PacketsInTwoPasses)
{
	host_sends(joiner_addr, 200);
	using rec = std::vector<std::pair<int, int>>;
	const std::vector<rec> expected{
	    {{-1, 2}, {0, -1}, {1, -1}, {2, -1}},
	    {{3, -1}, {4, -1}, {5, -1}},
	    {{6, -1}, {7, -1}, {8, -1}},
	    {{9, -1}},
	    {{10, 1}, {11, 1}},
	    {{-2, 12}},
	};
	EXPECT_EQ(object_packets(), expected);
	ASSERT_FALSE(caught.empty());
	EXPECT_EQ(caught.back()[0], UPK_SYNC);
	EXPECT_EQ(caught.back()[7], 2) << "the joiner's slot";
	EXPECT_EQ(N_players, 3u) << "the new player is in the game";
	EXPECT_EQ(Players[2].connected, CONN_STATE_PLAYING);
	EXPECT_EQ(vcobjptr(Players[2].objnum)->type, OBJ_PLAYER) << "its ghost became a ship";
	EXPECT_EQ(VerifyPlayerJoined, 2);
	EXPECT_EQ(Player_joining_extras, 2);
	EXPECT_FALSE(Network_send_objects);
}

// A player who left comes back to its old slot: no new player for the
// others, and its ghost is its ship again.
// A player whose level-start record was lost gets it again every second
// until its first position arrives, and then no more.
TEST_F(JoinInProgress, TheLevelStartGoesAgainUntilThePlayersFirstPosition)
{
	const unsigned saved_positions = NumNetPlayerPositions;
	NumNetPlayerPositions = 3;
	Netgame.players[1].addr = joiner_addr;
	ASSERT_EQ(net_udp_send_sync(), 0);
	const auto syncs_over = [this](unsigned ms)
	{
		caught.clear();
		for (unsigned t = 0; t < ms; t += 20)
		{
			vktest::fake_clock::advance(20);
			net_udp_do_frame(0, 0);
			catch_datagrams();
		}
		unsigned syncs = 0;
		for (const bytes &d : caught)
			syncs += d[0] == UPK_SYNC;
		return syncs;
	};
	EXPECT_EQ(syncs_over(3100), 4u) << "the first, then once a second";
	upk_pdata p{};
	p.pnum = 1;
	p.connected = 1;
	p.qpp.segment = 1;
	net_udp_process_packet(udp_write_pdata(p), joiner_addr, 0);
	EXPECT_EQ(syncs_over(3000), 0u) << "heard from";
	NumNetPlayerPositions = saved_positions;
}

TEST_F(JoinInProgress, ARejoinTakesTheOldSlot)
{
	Players[1].connected = CONN_STATE_DISCONNECTED;
	Netgame.players[1].addr = joiner_addr;
	multi_make_player_ghost(1);
	ASSERT_EQ(vcobjptr(Players[1].objnum)->type, OBJ_GHOST);
	host_objects.clear();
	net_udp_process_packet(request("other"), joiner_addr, 0);
	for (unsigned t = 0; t < 200; t += 20)
	{
		vktest::fake_clock::advance(20);
		vkc::timer_update();
		net_udp_joining_frame(vkc::timer_query());
	}
	catch_datagrams();
	ASSERT_FALSE(caught.empty());
	EXPECT_EQ(caught.back()[0], UPK_SYNC);
	EXPECT_EQ(caught.back()[7], 1) << "the old slot";
	EXPECT_FALSE(Network_player_added);
	EXPECT_EQ(N_players, 2u);
	EXPECT_EQ(Players[1].connected, CONN_STATE_PLAYING);
	EXPECT_EQ(vcobjptr(Players[1].objnum)->type, OBJ_PLAYER);
}

TEST_F(JoinInProgress, AtMostOneStepInAFiftiethOfASecond)
{
	net_udp_process_packet(request("guest"), joiner_addr, 0);
	catch_datagrams();
	EXPECT_EQ(object_packets().size(), 1u) << "the welcome's own step";
	for (int i = 0; i < 5; ++i)
		net_udp_joining_frame(vkc::timer_query());
	catch_datagrams();
	EXPECT_EQ(object_packets().size(), 1u) << "no time passed";
	EXPECT_TRUE(net_udp_objnum_is_past(1)) << "sent in pass 0";
	EXPECT_FALSE(net_udp_objnum_is_past(4));
	EXPECT_FALSE(net_udp_objnum_is_past(10)) << "a robot of player 1 goes in pass 1";
	net_udp_process_packet(request("second"), joiner_addr, 0);
	EXPECT_EQ(Netgame.players[2].callsign, callsign("")) << "one joiner at a time";
}

TEST_F(JoinInProgress, TheJoinerRebuildsTheObjects)
{
	host_sends(joiner_addr, 200);
	become_joiner();
	joiner_hears(caught);
	EXPECT_EQ(Network_status, NET_STATUS_PLAYING);
	EXPECT_EQ(Player_num, 2u);
	EXPECT_TRUE(Network_rejoined);
	expect_objects_of_host();
	EXPECT_EQ(object_owner[objnum_remote_to_local(40, 1)], 1);
	EXPECT_EQ(ConsoleObject, &*vmobjptr(Players[2].objnum));
	EXPECT_EQ(ConsoleObject->type, OBJ_PLAYER);
	EXPECT_TRUE(g_shown.empty()) << g_shown;
}

TEST_F(JoinInProgress, AWithdrawalStopsTheTransfer)
{
	net_udp_process_packet(request("guest"), joiner_addr, 0);
	ASSERT_TRUE(Network_send_objects);
	net_udp_process_packet(udp_write_sequence({UPK_QUIT_JOINING, callsign("GUEST"), 1, 2}), joiner_addr, 0);
	EXPECT_FALSE(Network_send_objects);
	EXPECT_EQ(N_players, 2u);
}

TEST_F(JoinInProgress, EndOfLevelSendsTheJoinerAway)
{
	net_udp_process_packet(request("guest"), joiner_addr, 0);
	Control_center_destroyed = 1;
	vktest::fake_clock::advance(40);
	vkc::timer_update();
	net_udp_joining_frame(vkc::timer_query());
	catch_datagrams();
	ASSERT_FALSE(caught.empty());
	EXPECT_EQ(caught.back(), (bytes{UPK_DUMP, DUMP_REASON_ENDLEVEL}));
	EXPECT_FALSE(Network_send_objects);
	Control_center_destroyed = 0;
}

// Lost object packets: up to ten missing objects are borne, more fail the
// join with its message.
TEST_F(JoinInProgress, LostObjects)
{
	host_sends(joiner_addr, 200);
	become_joiner();
	std::vector<bytes> some = caught;
	some.erase(some.begin() + 1); // objects 3 to 5
	joiner_hears(some);
	EXPECT_EQ(Network_status, NET_STATUS_PLAYING);
	std::vector<bool> lost(12);
	lost[3] = lost[4] = lost[5] = true;
	expect_objects_of_host(lost);
	become_joiner();
	some = caught;
	some.erase(some.begin() + 5); // the closing record
	joiner_hears(some);
	EXPECT_EQ(Network_status, NET_STATUS_PLAYING) << "the level start ends the transfer";
	expect_objects_of_host();
	EXPECT_NE(obj_allocate(), object_none) << "the free list was rebuilt";
	become_joiner();
	const std::vector<upk_object_record> closing{{-2, 2, 14, {}}};
	joiner_hears({caught[0], udp_write_object_data(closing)});
	EXPECT_EQ(Network_status, NET_STATUS_MENU) << "11 of 14 missing";
	EXPECT_FALSE(g_shown.empty());
	g_shown.clear();
	become_joiner();
	some = caught;
	some.erase(some.begin());
	joiner_hears(some);
	EXPECT_EQ(Network_status, NET_STATUS_MENU) << "the opening record lost";
	EXPECT_FALSE(g_shown.empty());
}

// Through the relay dropping a fifth of the datagrams, doubling and
// holding back a tenth: the host repeats the level start until the joiner
// answers. The joiner rebuilds what came, or refuses the join with its
// message (seed 5 loses the opening record); never a game half built.
struct relay_case
{
	unsigned seed;
	bool joins;
};

std::ostream &operator<<(std::ostream &os, const relay_case &c)
{
	return os << "seed " << c.seed;
}

class ThroughALossyRelay : public JoinInProgress, public testing::WithParamInterface<relay_case>
{
};

TEST_P(ThroughALossyRelay, JoinsOrRefuses)
{
	vktest::udp_relay relay(ntohs(joiner_addr.sin.sin_port), {GetParam().seed, 20, 10, 10});
	_sockaddr to_relay = joiner_addr;
	to_relay.sin.sin_port = htons(relay.port());
	host_sends(to_relay, 3000, &relay);
	EXPECT_GT(relay.dropped(), 0u);
	unsigned syncs = 0;
	for (const bytes &d : caught)
		syncs += d[0] == UPK_SYNC;
	EXPECT_GE(syncs, 1u) << "repeated every second until the joiner's first position";
	become_joiner();
	joiner_hears(caught);
	if (!GetParam().joins)
	{
		EXPECT_EQ(Network_status, NET_STATUS_MENU);
		EXPECT_FALSE(g_shown.empty());
		return;
	}
	ASSERT_EQ(Network_status, NET_STATUS_PLAYING) << g_shown;
	// What the relay dropped or held back past the closing record or the
	// level start is missing; the rest is the host's.
	std::vector<bool> lost(12, true);
	bool opened = false;
	for (const bytes &d : caught)
	{
		if (d[0] == UPK_SYNC)
			break;
		const auto records = udp_read_object_data(d);
		if (d[0] != UPK_OBJECT_DATA || !records)
			continue;
		bool closed = false;
		for (const auto &r : *records)
			if (r.objnum == -1)
				opened = true;
			else if (r.objnum == -2)
				closed = opened;
			else if (opened && !closed && r.objnum >= 0 && r.objnum < 12)
				lost[static_cast<unsigned>(r.objnum)] = false;
		if (closed)
			break;
	}
	expect_objects_of_host(lost);
}

INSTANTIATE_TEST_SUITE_P(Udp, ThroughALossyRelay, testing::ValuesIn(std::vector<relay_case>{{1, true}, {2, true}, {5, false}, {8, true}, {11, true}}));

// Records no host of this level would send are dropped one by one; the
// rest of the packet still counts.
struct bad_record_case
{
	const char *what;
	void (*spoil)(upk_object_record &rec, object_rw &rw);
};

std::ostream &operator<<(std::ostream &os, const bad_record_case &c)
{
	return os << c.what;
}

class HostileRecords : public JoinInProgress, public testing::WithParamInterface<bad_record_case>
{
};

TEST_P(HostileRecords, AreIgnored)
{
	become_joiner();
	caught_from = joiner_addr;
	Netgame.players[0].addr = joiner_addr;
	Netgame.max_numplayers = 0;
	object_rw good{};
	object powerup{};
	powerup.type = OBJ_POWERUP;
	powerup.id = 1;
	powerup.segnum = 2;
	powerup.render_type = RT_POWERUP;
	powerup.control_type = CT_POWERUP;
	multi_object_to_object_rw(powerup, good);
	object_rw bad = good;
	upk_object_record rec{20, -1, 20, {}};
	GetParam().spoil(rec, bad);
	const std::vector<upk_object_record> records{
	    {-1, 2, 0, {}},
	    {rec.objnum, rec.owner, rec.remote_objnum, {reinterpret_cast<const uint8_t *>(&bad), sizeof(bad)}},
	    {21, -1, 21, {reinterpret_cast<const uint8_t *>(&good), sizeof(good)}},
	};
	joiner_hears({udp_write_object_data(records)});
	EXPECT_EQ(Objects.data()[21].type, OBJ_POWERUP) << "the good record after it";
	EXPECT_EQ(Objects.data()[20].type, OBJ_NONE);
	unsigned live = 0;
	for (unsigned i = 0; i < MAX_OBJECTS; ++i)
		live += Objects.data()[i].type != OBJ_NONE;
	EXPECT_EQ(live, 2u) << "the new game's own ship and the good record";
}

INSTANTIATE_TEST_SUITE_P(Udp, HostileRecords,
                         testing::ValuesIn(std::vector<bad_record_case>{
                             {"segment past the level", [](upk_object_record &, object_rw &rw)
                              { rw.segnum = 4; }},
                             {"negative segment", [](upk_object_record &, object_rw &rw)
                              { rw.segnum = -1; }},
                             {"number past the pool", [](upk_object_record &r, object_rw &)
                              { r.remote_objnum = 350; }},
                             {"negative number", [](upk_object_record &r, object_rw &)
                              { r.remote_objnum = -7; }},
                             {"owner past the slots", [](upk_object_record &r, object_rw &)
                              { r.owner = 8; }},
                             {"negative owner", [](upk_object_record &r, object_rw &)
                              { r.owner = -3; }},
                             {"debris", [](upk_object_record &, object_rw &rw)
                              { rw.type = OBJ_DEBRIS; }},
                             {"unknown type", [](upk_object_record &, object_rw &rw)
                              { rw.type = 200; }},
                             {"powerup kind past the table", [](upk_object_record &, object_rw &rw)
                              { rw.id = 4; }},
                             {"clip past the table", [](upk_object_record &, object_rw &rw)
                              { rw.rtype.vclip_info.vclip_num = 2; }},
                             {"unknown render type", [](upk_object_record &, object_rw &rw)
                              { rw.render_type = 99; }},
                         }));

TEST_F(JoinInProgress, RecordsBeforeTheOpeningOneOrForTheHostsSlot)
{
	become_joiner();
	const std::vector<upk_object_record> stray{{-2, 2, 0, {}}};
	joiner_hears({udp_write_object_data(stray)});
	EXPECT_EQ(Network_status, NET_STATUS_WAITING) << "no transfer was opened";
	const std::vector<upk_object_record> host_slot{{-1, 0, 0, {}}};
	joiner_hears({udp_write_object_data(host_slot)});
	EXPECT_EQ(Player_num, 1u) << "a joiner never becomes the host";
	EXPECT_FALSE(Network_rejoined);
}

// The extras: one step each 1/50 s from 9 (game 1: 3) down, bounty's last.
struct extras_case
{
	int game_mode;
	unsigned steps;
};

std::ostream &operator<<(std::ostream &os, const extras_case &c)
{
	return os << "game mode " << c.game_mode;
}

class Extras : public JoinInProgress, public testing::WithParamInterface<extras_case>
{
};

TEST_P(Extras, StepsUntilDone)
{
	host_sends(joiner_addr, 200);
	Game_mode = GetParam().game_mode;
	ASSERT_EQ(Player_joining_extras, 2);
	net_udp_joining_frame(vkc::timer_query());
	EXPECT_EQ(Player_joining_extras, 2) << "no extras before the joiner's first position";
	upk_pdata p{};
	p.pnum = 2;
	p.connected = 1;
	p.qpp.segment = 1;
	net_udp_process_packet(udp_write_pdata(p), joiner_addr, 0);
	EXPECT_EQ(VerifyPlayerJoined, -1);
	unsigned steps = 0;
	for (; Player_joining_extras >= 0 && steps < 20; ++steps)
	{
		vktest::fake_clock::advance(20);
		vkc::timer_update();
		net_udp_joining_frame(vkc::timer_query());
	}
	EXPECT_EQ(steps, GetParam().steps);
	EXPECT_EQ(Network_sending_extras, 0);
}

#if VK_GAME == 2
INSTANTIATE_TEST_SUITE_P(Udp, Extras, testing::ValuesIn(std::vector<extras_case>{{GM_NETWORK, 8}, {GM_NETWORK | 0x800, 9}}));
#else
INSTANTIATE_TEST_SUITE_P(Udp, Extras, testing::ValuesIn(std::vector<extras_case>{{GM_NETWORK, 2}, {GM_NETWORK | 0x200, 3}}));
#endif // VK_GAME == 2

// Monitors: texture 5 is animated by effect 1, which becomes texture 6
// when shot; texture 7 has no effect. The host's mine has its second and
// fourth monitor shot.
TEST_F(JoinInProgress, BlownMonitorsLineUp)
{
	const unsigned saved_effects = Num_effects;
	const auto saved_info = TmapInfo;
	Num_effects = 2;
	Effects[0].dest_bm_num = -1;
	Effects[1].dest_bm_num = 6;
	for (auto &t : TmapInfo)
		t.eclip_num = -1;
	TmapInfo[5].eclip_num = 1;
	const auto fill = [](std::initializer_list<int> overlays)
	{
		unsigned n = 0;
		for (int tm : overlays)
			Segments.data()[n / 6].sides[n % 6].tmap_num2 = static_cast<int16_t>(tm), ++n;
		for (; n < 24; ++n)
			Segments.data()[n / 6].sides[n % 6].tmap_num2 = 0;
	};
	fill({5, 6 | 0x4000, 7, 5, 6});
	EXPECT_EQ(net_udp_create_monitor_vector(), 0b1010u);
	fill({5, 5 | 0x4000, 7, 5, 5});
	net_udp_apply_monitor_vector(0b1010);
	EXPECT_EQ(Segments.data()[0].sides[0].tmap_num2, 5);
	EXPECT_EQ(Segments.data()[0].sides[1].tmap_num2, 6 | 0x4000) << "the rotation stays";
	EXPECT_EQ(Segments.data()[0].sides[2].tmap_num2, 7);
	EXPECT_EQ(Segments.data()[0].sides[3].tmap_num2, 5);
	EXPECT_EQ(Segments.data()[0].sides[4].tmap_num2, 6);
	fill({});
	Num_effects = saved_effects;
	TmapInfo = saved_info;
}

// A restricted game: the host is asked, F6 lets the player in with its
// next request; a request left unanswered for 8 s is refused.
TEST_F(JoinInProgress, RestrictedGameAsksTheHost)
{
	Netgame.RefusePlayers = 1;
	net_udp_process_packet(request("guest"), joiner_addr, 0);
	EXPECT_TRUE(WaitForRefuseAnswer);
	EXPECT_FALSE(Network_send_objects);
	EXPECT_STREQ(RefusePlayerName.data(), "guest");
	net_udp_process_packet(request("other2"), joiner_addr, 0);
	EXPECT_STREQ(RefusePlayerName.data(), "guest") << "one question at a time";
	RefuseThisPlayer = 1;
	net_udp_process_packet(request("guest"), joiner_addr, 0);
	EXPECT_FALSE(WaitForRefuseAnswer);
	EXPECT_TRUE(Network_send_objects) << "accepted: the transfer starts";
}

TEST_F(JoinInProgress, RestrictedGameRefusesAfterEightSeconds)
{
	Netgame.RefusePlayers = 1;
	net_udp_process_packet(request("guest"), joiner_addr, 0);
	vktest::fake_clock::advance(8100);
	vkc::timer_update();
	net_udp_process_packet(request("guest"), joiner_addr, 0);
	catch_datagrams();
	ASSERT_FALSE(caught.empty());
	EXPECT_EQ(caught.back(), (bytes{UPK_DUMP, DUMP_REASON_REFUSED}));
	EXPECT_FALSE(WaitForRefuseAnswer);
	net_udp_process_packet(request("guest"), joiner_addr, 0);
	EXPECT_TRUE(WaitForRefuseAnswer) << "asked again";
	vktest::fake_clock::advance(12100);
	vkc::timer_update();
	net_udp_joining_frame(vkc::timer_query());
	EXPECT_FALSE(WaitForRefuseAnswer) << "the question lapses after 12 s";
}

// In a team game the accepted player's team is the host's choice.
TEST_F(JoinInProgress, RestrictedTeamGame)
{
	Netgame.RefusePlayers = 1;
	Game_mode = GM_NETWORK | GM_TEAM;
	Netgame.team_vector = 0;
	net_udp_process_packet(request("guest"), joiner_addr, 0);
	RefuseThisPlayer = 1;
	RefuseTeam = 2;
	net_udp_process_packet(request("guest"), joiner_addr, 0);
	EXPECT_EQ(Netgame.team_vector, 1 << 2) << "slot 2 on the second team";
	EXPECT_TRUE(Network_send_objects);
}

} // namespace
