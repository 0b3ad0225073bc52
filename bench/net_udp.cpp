// The host's network frame in a game of eight players on the loopback
// interface: each frame every client's message data (a ship-position-sized
// message) arrives and is relayed to the six others, and the host's own
// goes to all seven. Counters: datagrams and bytes the host sends per
// frame, so that bytes per second per player follow from the frame rate.
#include "game-seams.h"
#include "multi.h"
#include "net_udp.h"
#include "player.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>

using namespace vks;

namespace
{

void BM_HostFrameEightPlayers(benchmark::State &state)
{
	std::array<RAIIsocket, MAX_PLAYERS> clients;
	Player_num = 0;
	N_players = MAX_PLAYERS;
	Game_mode = GM_NETWORK;
	Network_status = NET_STATUS_PLAYING;
	Netgame = {};
	udp_open_socket(UDP_Socket[0], 0);
	_sockaddr host{};
	socklen_t len = sizeof(host);
	getsockname(UDP_Socket[0].get(), &host.sa, &len);
	host.sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	for (unsigned i = 1; i < MAX_PLAYERS; ++i)
	{
		udp_open_socket(clients[i], 0);
		len = sizeof(_sockaddr);
		getsockname(clients[i].get(), &Netgame.players[i].addr.sa, &len);
		Netgame.players[i].addr.sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		Players[i].connected = CONN_STATE_PLAYING;
	}
	std::vector<uint8_t> position(message_length[MULTI_POSITION], 0);
	std::array<uint8_t, UPKT_MAX_SIZE + 1> buf;
	_sockaddr from;
	uint64_t sent_bytes = 0, sent_packets = 0;
	for (auto _ : state)
	{
		for (unsigned i = 1; i < MAX_PLAYERS; ++i)
			vkz_sendto_t(clients[i].get(), udp_write_mdata(false, static_cast<uint8_t>(i), 0, position), host);
		UDP_num_sendto = UDP_len_sendto = 0;
		net_udp_send_data(position.data(), static_cast<unsigned>(position.size()), MULTI_PRIO_LATER);
		net_udp_do_frame(1, 1);
		sent_bytes += UDP_len_sendto;
		sent_packets += UDP_num_sendto;
		for (unsigned i = 1; i < MAX_PLAYERS; ++i)
			while (udp_receive_packet(clients[i], buf, from) > 0)
				;
	}
	state.counters["host_bytes_per_frame"] = benchmark::Counter(static_cast<double>(sent_bytes) / static_cast<double>(state.iterations()));
	state.counters["host_packets_per_frame"] = benchmark::Counter(static_cast<double>(sent_packets) / static_cast<double>(state.iterations()));
	net_udp_close();
	Game_mode = GM_GAME_OVER;
	for (unsigned i = 1; i < MAX_PLAYERS; ++i)
		Players[i].connected = CONN_STATE_DISCONNECTED;
}
BENCHMARK(BM_HostFrameEightPlayers);

} // namespace
