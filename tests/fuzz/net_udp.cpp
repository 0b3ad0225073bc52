// The packet listener of the UDP network game, as a host and as a client:
// any datagram from any address is handled or ignored, never read past its
// end, and leaves the game's shape (who is local, how many play, the game
// list's count) within its bounds; a datagram may add or remove players,
// but never makes a client the host. The first byte chooses the role and
// where the game stands; six bytes of source address (IPv4 address and
// port) and the datagram follow. The players' addresses are 127.0.0.1
// ports 1000 to 1002; every socket is closed, so answers go nowhere. The
// mine is two cubes; object records build objects in it.
#include "fuzz.h"

#include "game-seams.h"
#include "gameseq.h"
#include "mine-fixture.h"
#include "multi.h"
#include "net_udp.h"
#include "object.h"
#include "player.h"

#include <arpa/inet.h>

using namespace vks;

namespace
{

_sockaddr address(uint32_t ip, uint16_t port)
{
	_sockaddr a{};
	a.sin.sin_family = AF_INET;
	a.sin.sin_addr.s_addr = htonl(ip);
	a.sin.sin_port = htons(port);
	return a;
}

constexpr uint32_t loopback = 0x7f000001;

vkgen::bytes datagram(uint8_t role, uint16_t port, const std::vector<uint8_t> &d)
{
	vkgen::bytes out{role, 127, 0, 0, 1, static_cast<uint8_t>(port >> 8), static_cast<uint8_t>(port)};
	out.insert(out.end(), d.begin(), d.end());
	return out;
}

} // namespace

std::vector<vkgen::bytes> vkfuzz::seeds()
{
	netgame_info ng{};
	ng.max_numplayers = 8;
	upk_lite_info lite{};
	lite.version = {UDP_VERSION_MAJOR, UDP_VERSION_MINOR, UDP_VERSION_MICRO};
	lite.numconnected = 1;
	std::vector<uint8_t> run(message_length[MULTI_QUIT], 0);
	run[0] = MULTI_QUIT;
	run[1] = 2;
	upk_pdata pd{};
	pd.pnum = 1;
	const upk_object_record records[] = {{-1, 1, 0, {}}, {-2, 1, 0, {}}};
	// A transfer of one powerup of nobody and one of player 2.
	object powerup{};
	powerup.type = OBJ_POWERUP;
	powerup.segnum = 1;
	object_rw rw{};
	multi_object_to_object_rw(powerup, rw);
	const std::span<const uint8_t> rw_bytes{reinterpret_cast<const uint8_t *>(&rw), sizeof(rw)};
	const upk_object_record transfer[] = {{-1, 1, 0, {}}, {5, -1, 5, rw_bytes}, {6, 2, 40, rw_bytes}, {-2, 1, 2, {}}};
	// Roles: bit 0 client, bits 1-3 the network status.
	constexpr uint8_t host_playing = 2, client_playing = 3, client_waiting = 7;
	return {
	    datagram(host_playing, 1001, udp_write_info_request(UPK_FULL_INFO_REQUEST)),
	    datagram(host_playing, 1001, udp_write_info_request(UPK_LITE_INFO_REQUEST)),
	    datagram(host_playing, 1001, udp_write_sequence({UPK_REQUEST, {}, 1, 1})),
	    datagram(host_playing, 1001, udp_write_pong({1, 0})),
	    datagram(host_playing, 1001, udp_write_mdata(false, 1, 0, run)),
	    datagram(host_playing, 1001, udp_write_mdata(true, 1, 1, run)),
	    datagram(host_playing, 1001, udp_write_pdata(pd)),
	    datagram(host_playing, 1002, udp_write_mdata_ack({2, 0, 1})),
	    datagram(client_playing, 1000, udp_write_full_info(UPK_FULL_INFO, ng, 1, 1)),
	    datagram(client_playing, 1000, udp_write_lite_info(lite)),
	    datagram(client_playing, 1000, udp_write_version_reply()),
	    datagram(client_playing, 1000, udp_write_ping({0, {}})),
	    datagram(client_playing, 1000, udp_write_mdata(false, 2, 0, run)),
	    datagram(client_playing, 1000, udp_write_endlevel_host({})),
	    datagram(client_waiting, 1000, udp_write_full_info(UPK_SYNC, ng, 1, 1)),
	    datagram(client_waiting, 1000, udp_write_object_data(records)),
	    datagram(client_waiting, 1000, udp_write_object_data(transfer)),
	    datagram(client_waiting, 1000, udp_write_dump(DUMP_REASON_FULL)),
	};
}

void vkfuzz::run(std::span<const uint8_t> in)
{
	const selected s = select(in);
	if (s.rest.size() < 6)
		return;
	const bool client = s.selector & 1;
	// What the program would show in a message box is only noted.
	net_udp_set_messagebox([](const char *) {});
	// A mine of two cubes with the new game's ship, no transfer running.
	static const bool mine = []
	{
		mine_fixture::install(mine_fixture::cube_row(2));
		return true;
	}();
	(void)mine;
	init_objects();
	reset_network_objects();
	net_udp_reset_object_transfer();
	Network_rejoined = 0;
	Current_level_num = 1;
	Game_mode = GM_NETWORK;
	multi_protocol = MULTI_PROTO_UDP;
	Network_status = (s.selector >> 1) % 6;
	Player_num = client ? 1 : 0;
	N_players = 3;
	Netgame = {};
	Netgame.max_numplayers = 4;
	num_active_udp_games = 0;
	for (unsigned i = 0; i < MAX_PLAYERS; ++i)
		Players[i].connected = i < N_players ? CONN_STATE_PLAYING : CONN_STATE_DISCONNECTED;
	for (unsigned i = 0; i < N_players; ++i)
		Netgame.players[i].addr = address(loopback, static_cast<uint16_t>(1000 + i));
	const auto &r = s.rest;
	const _sockaddr from = address(uint32_t{r[0]} << 24 | uint32_t{r[1]} << 16 | uint32_t{r[2]} << 8 | r[3], static_cast<uint16_t>(r[4] << 8 | r[5]));
	const auto data = r.subspan(6, std::min<std::size_t>(r.size() - 6, UPKT_MAX_SIZE));
	net_udp_process_packet(data, from, 0);
	vkfuzz::check(Player_num < MAX_PLAYERS, "the local player is one of the game's slots");
	vkfuzz::check(N_players <= MAX_PLAYERS, "the game holds at most its players");
	vkfuzz::check(!client || Player_num != 0 || Network_status == NET_STATUS_MENU, "a client never becomes the host");
	vkfuzz::check(num_active_udp_games <= 1, "one datagram lists at most one game");
	vkfuzz::check(Objects.get_count() <= MAX_OBJECTS && num_objects <= MAX_OBJECTS, "the objects stay in their pool");
	for (unsigned i = 0; i < Objects.get_count(); ++i)
		vkfuzz::check(Objects.data()[i].type == OBJ_NONE || Objects.data()[i].segnum < Segments.get_count(), "every object is in a segment of the mine");
	Game_mode = GM_GAME_OVER;
}
