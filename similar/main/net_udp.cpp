/*
 * The UDP network game: the three sockets and their addresses, the packet
 * listener with the size and sender checks of every packet type, the
 * game-info exchange, the game list and the message data, joining and the
 * level start. The menus that host and join games are in net_udp-menu.cpp.
 */
#include "net_udp.h"

#include "args.h"
#include "cntrlcen.h"
#include "console.h"
#include "digi.h"
#include "errors.h"
#include "game-seams.h"
#include "game.h"
#include "gamecntl.h"
#include "gameseq.h"
#include "hudmsg.h"
#include "physics.h"
#include "multi-robots.h"
#include "multi.h"
#include "menu.h"
#include "mission.h"
#include "newdemo.h"
#include "newmenu.h"
#include "player.h"
#include "serial.h"
#include "text.h"
#include "timer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <netdb.h>
#include <string>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vks
{

// Of these three only the first is touched here: net_udp_welcome_player sets WaitForRefuseAnswer
// back to 0 as soon as it takes up a request.
int WaitForRefuseAnswer, RefuseThisPlayer, RefuseTeam;
// Where this machine stands in the game. The packet listener accepts or ignores most packet types
// by this value, and the wait menus end when a packet handler changes it, so an assignment here
// can also end a loop elsewhere.
int Network_status;
// Index 0 carries the game's own traffic, index 1 is bound to the shared LAN port, and index 2
// talks to the tracker. Both send_bytes and the noloss code use index 0 only, so an empty index 0
// means that no network game is running.
std::array<RAIIsocket, 3> UDP_Socket;
uint16_t UDP_MyPort;
// Both are addresses, TrackerSocket too: the socket used with it is UDP_Socket[2]. GBcast is where
// the host announces its game with lite records.
_sockaddr GBcast, TrackerSocket;
// Counts since the last traffic report, not totals of the game: udp_traffic_stat prints them and
// sets them back to zero.
uint32_t UDP_num_sendto, UDP_len_sendto, UDP_num_recvfrom, UDP_len_recvfrom;
// The first num_active_udp_games entries are the list, without gaps; what lies behind them may be
// left over from games that have gone.
std::array<UDP_netgame_info_lite, UDP_MAX_NETGAMES> Active_udp_games;
unsigned num_active_udp_games;
int num_active_udp_changed;
// For each slot, the number the next acknowledged packet to it will carry, the number expected
// next from it, and a ring of the numbers already received, by which a repeated packet is
// recognised.
std::array<UDP_mdata_check, MAX_PLAYERS> UDP_mdata_trace;
// Messages that still wait for an acknowledgement, oldest first, in the entries below
// UDP_mdata_queue_highest. An entry that is done stays in place with used at 0 until all entries
// before it are done as well.
std::array<UDP_mdata_store, UDP_MDATA_STOR_QUEUE_SIZE> UDP_mdata_queue;
unsigned UDP_mdata_queue_highest;
upk_sequence UDP_Seq;
// Set to 0 when the game is registered and to 1 by the tracker's answer. While it is 0,
// udp_tracker_supervise keeps counting towards giving up.
int iTrackerVerified;
vkc::fix64 iLastQuery;
int iAttempts;

namespace
{

// When set, it receives every text that show_message would put in a box, so that a program without
// menus can run the same code.
net_udp_messagebox_fn messagebox_hook;

void show_message(const char *text)
{
	if (messagebox_hook)
	{
		messagebox_hook(text);
		return;
	}
	// The text table may have no entry yet, so the English words stand in for a null title or
	// button.
	const char *const title = Text_string[TXT_ERROR] ? Text_string[TXT_ERROR] : "Error";
	const char *const ok = Text_string[TXT_OK] ? Text_string[TXT_OK] : "OK";
	nm_messagebox_str(title, cstring_tie<5>(ok), text);
}

template <typename... Args>
void show_messagef(const char *fmt, Args... args)
{
	// snprintf cuts a longer text off at 255 characters and still ends it with a zero, so long
	// host names or addresses cannot overrun the buffer.
	char text[256];
	std::snprintf(text, sizeof(text), fmt, args...);
	show_message(text);
}

// The outgoing message data and its length; when it was last sent.
std::array<uint8_t, UPKT_MDATA_MAX> UDP_MData;
// Bytes of UDP_MData in use. Messages gather here until flush_mdata or an acknowledged send takes
// the whole buffer, and the length goes back to 0 right after.
std::size_t UDP_MData_len;
// Times of the last send or check of each kind, compared in net_udp_do_frame. The clock runs in
// 1/65536 second, so 0x10000 is one second and a limit such as 0x9ffff is ten seconds less one
// tick.
vkc::fix64 last_pdata_time, last_endlevel_time, last_bcast_time, PingTime, last_timeout_time;
// The host's players of this level that have not been heard from since
// their level-start record was sent: it goes to them again every second
// until their first position arrives, so that a lost record cannot leave
// a player waiting until the host times it out.
std::array<bool, MAX_PLAYERS> sync_unanswered;
vkc::fix64 last_sync_repeat;
vkc::fix64 last_mdata_time, last_traffic_time, last_full_request_time, last_lite_request_time;
// Whether a request of that kind has been answered yet. Without these the very first request could
// fall into the window after a stored time of 0 and get no answer.
bool full_request_seen, lite_request_seen;

bool is_host()
{
	// Slot 0 is the host by definition. A joining client must therefore have left slot 0 before it
	// listens, which net_udp_start_connect sees to; otherwise it would refuse the host's game info
	// as a host does.
	return Player_num == 0;
}

bool from_host(const _sockaddr &from)
{
	// On a client this address is set by net_udp_start_connect and again from the sender of each
	// accepted game record. Nearly all of the client's packet checks rest on it.
	return from == Netgame.players[0].addr;
}

bool in_level()
{
	return Network_status == NET_STATUS_PLAYING || Network_status == NET_STATUS_ENDLEVEL;
}

void send_bytes(const std::vector<uint8_t> &bytes, const _sockaddr &to)
{
	vkz_sendto_t(UDP_Socket[0].get(), bytes, to);
}

// The slot whose address is addr, or -1.
int slot_of(const _sockaddr &addr)
{
	// All slots are searched, not just those below N_players, so the result can be a slot that
	// holds no player at the moment. A caller that needs a current player checks the range and the
	// connection itself.
	for (unsigned i = 0; i < MAX_PLAYERS; ++i)
		if (Netgame.players[i].addr == addr)
			return static_cast<int>(i);
	return -1;
}

void noloss_store(std::span<const uint8_t> data, uint8_t originator, const std::array<uint8_t, MAX_PLAYERS> &ack);

// The message data to every machine that must see it: the host's to each
// connected player but except, a client's to the host; numbered for each
// receiver and stored until acknowledged when needack and loss prevention
// are on.
void send_mdata_packet(std::span<const uint8_t> data, unsigned origin, int except, bool needack = false)
{
	// Without loss prevention the request for an acknowledgement is dropped here, and the same
	// data goes out as an ordinary packet that nobody stores or repeats.
	needack = needack && (Game_mode & GM_NETWORK) && UDP_Socket[0] && Netgame.PacketLossPrevention;
	std::array<uint8_t, MAX_PLAYERS> ack;
	// A 1 means that nothing is owed by that slot. Starting from all ones and clearing just the
	// slots really sent to keeps the stored message from waiting for players that never got it.
	ack.fill(1);
	const auto send_to = [&](unsigned r)
	{
		ack[r] = 0;
		// The packet carries the receiver's current number, which only
		// net_udp_noloss_add_queue_pkt moves on. The store must therefore come after the sends:
		// with the number at 5, the packet goes out as 5, is stored as 5, and then the counter
		// becomes 6. Stored first, the packet would go out as 6 and its acknowledgement would
		// match nothing.
		send_bytes(udp_write_mdata(needack, static_cast<uint8_t>(origin), UDP_mdata_trace[r].pkt_num_tosend, data), Netgame.players[r].addr);
	};
	if (!is_host())
		send_to(0);
	else
		for (unsigned i = 1; i < N_players && i < MAX_PLAYERS; ++i)
			if (Players[i].connected != CONN_STATE_DISCONNECTED && static_cast<int>(i) != except)
				send_to(i);
	if (needack)
		noloss_store(data, static_cast<uint8_t>(origin), ack);
}

void flush_mdata()
{
	if (UDP_MData_len == 0)
		return;
	// Data flushed this way is not stored for repeating. What needs an acknowledgement takes the
	// whole buffer along in net_udp_send_data before it gets here.
	send_mdata_packet({UDP_MData.data(), UDP_MData_len}, Player_num, -1);
	UDP_MData_len = 0;
}

// Message data from another machine: from the slot it names (a client
// hears only the host, which relays the others'), from a player in the
// game. The host passes it on to the rest.
void process_mdata(const upk_mdata &m, const _sockaddr &from)
{
	const unsigned origin = m.origin;
	if (origin >= N_players || origin >= MAX_PLAYERS || origin == Player_num)
	{
		con_printf(CON_VERBOSE, "UDP: message data names player %u, not in the game", origin);
		return;
	}
	// The host compares the sender with the address of the slot named in the packet, so one player
	// cannot speak for another. A client compares with the host, because the messages of other
	// players also reach it from there.
	if (is_host() ? !(Netgame.players[origin].addr == from) : !from_host(from))
	{
		con_printf(CON_VERBOSE, "UDP: message data from an address that is not player %u's", origin);
		return;
	}
	if (Players[origin].connected == CONN_STATE_DISCONNECTED)
		return;
	// Each pair of machines counts its packets separately. The host looks up the trace of the
	// player that wrote the message; a client uses slot 0, since whatever the host passes on to it
	// is numbered in one sequence, whoever wrote it. A repeat returns false here and is neither
	// relayed nor carried out a second time.
	if (m.needack && !net_udp_noloss_validate_mdata(m.pkt_num, is_host() ? origin : 0, m.origin, from))
		return;
	// The writer is left out, as it has already acted on its own message. The relay keeps the wish
	// for an acknowledgement and gives each receiver a number of its own. It comes before the
	// status check below, so the others get the data even if the host itself does not use it.
	if (is_host())
		send_mdata_packet(m.data, origin, static_cast<int>(origin), m.needack);
	if (Network_status == NET_STATUS_PLAYING || Network_status == NET_STATUS_WAITING || Network_status == NET_STATUS_ENDLEVEL)
		multi_process_bigdata(origin, m.data.data(), static_cast<unsigned>(m.data.size()));
}

// The host answers a request for game info, at most once in a window of
// time for all requesters together.
void answer_info_request(std::span<const uint8_t> data, const _sockaddr &from, bool lite)
{
	const vkc::fix64 now = vkc::timer_query();
	vkc::fix64 &last = lite ? last_lite_request_time : last_full_request_time;
	bool &seen = lite ? lite_request_seen : full_request_seen;
	// About an eighth of a second for lite requests (8191/65536) and half a second for full ones
	// (32767/65536). The two kinds have separate windows, so a LAN scan does not hold up a player
	// who is joining.
	const vkc::fix64 window = lite ? 0x1fff : 0x7fff;
	if (seen && now <= last + window)
		return;
	// The window opens before the request is examined, so requests that fail the check below count
	// towards it too.
	seen = true;
	last = now;
	// A result of 1 gets the game info. A result of -1 gets a version reply, but only for a full
	// request: net_udp_game_connect turns that reply into its version message, while a game list
	// has no use for it.
	const int check = net_udp_check_game_info_request(data, lite);
	if (check == 1)
		net_udp_send_game_info_t(from, &from, lite ? UPK_LITE_INFO : UPK_FULL_INFO);
	else if (check == -1 && !lite)
		send_bytes(udp_write_version_reply(), from);
}

bool same_callsign_nocase(const callsign_t &a, const callsign_t &b)
{
	return strncasecmp(a.data(), b.data(), CALLSIGN_LEN) == 0;
}

uint8_t clip_rank(uint8_t rank)
{
	// Ranks index RankStrings, so a number above 9 from the network must not be kept; it becomes
	// 0, which is shown as no rank.
	return rank > 9 ? 0 : rank;
}

// A client is sent away by the host.
void process_dump(uint8_t reason)
{
	if (reason == DUMP_REASON_KICKED || reason == DUMP_REASON_PKTLOSS)
	{
		// Leaving comes before the message and the reset, while the game's state is still there to
		// be left.
		if (Network_status == NET_STATUS_PLAYING)
			multi_leave_game();
		show_message(reason == DUMP_REASON_KICKED ? "You were kicked by Host!" : "You were removed from the game.\nYou failed receiving important\npackets. Sorry.");
		multi_quit_game = 1;
		multi_reset_stuff();
		return;
	}
	// The reason is added to 206 to find its text. Numbers past the last known reason are ignored
	// altogether, which also keeps that index in its range.
	if (reason > DUMP_REASON_LEVEL)
		return;
	// Leaving NET_STATUS_WAITING is what ends the client's wait: net_udp_sync_poll sees the new
	// status, and net_udp_wait_for_sync then returns -1 because no level is being played.
	Network_status = NET_STATUS_MENU;
	if (const char *const text = Text_string[206 + reason])
		show_message(text);
	else
		con_printf(CON_NORMAL, "The host refused the connection (reason %u)", reason);
	multi_reset_stuff();
}

void send_netgame_update_if_host()
{
	if (is_host())
		net_udp_send_netgame_update();
}

// A join request at the host, by where the game stands.
void process_request(const upk_sequence &their, const _sockaddr &from)
{
	switch (Network_status)
	{
	case NET_STATUS_STARTING:
		// While the host still picks its players, a request means a new player. A repeated one is
		// harmless, as net_udp_add_player recognises the address and just refreshes its time.
		net_udp_add_player(their, from);
		break;
	case NET_STATUS_WAITING:
		for (unsigned i = 1; i < N_players && i < MAX_PLAYERS; ++i)
			if (Netgame.players[i].addr == from && same_callsign_nocase(Netgame.players[i].callsign, their.callsign) && Players[i].connected != CONN_STATE_DISCONNECTED)
			{
				if (Players[i].connected != CONN_STATE_PLAYING)
					con_printf(CON_VERBOSE, "UDP: '%s' is ready for the level", their.callsign.data());
				// This is what the host's wait looks for: net_udp_request_poll ends once no
				// connected player is left in a state other than CONN_STATE_PLAYING.
				Players[i].connected = CONN_STATE_PLAYING;
				// A client asks again every two seconds while it waits, and each request restarts
				// its five seconds in net_udp_timeout_check, so a ready player is not dropped
				// because others are slow.
				Netgame.players[i].LastPacketTime = vkc::timer_query();
				return;
			}
		con_printf(CON_VERBOSE, "UDP: a request for the level from '%s', not a player of the game", their.callsign.data());
		break;
	case NET_STATUS_PLAYING:
	case NET_STATUS_ENDLEVEL:
		// A player of this level still asking for it lost its level-start
		// record: it gets it again.
		for (unsigned i = 1; i < N_players && i < MAX_PLAYERS; ++i)
			if (Netgame.players[i].addr == from && Netgame.players[i].callsign == their.callsign && Players[i].connected == CONN_STATE_PLAYING && their.connected == static_cast<uint8_t>(Current_level_num) && Network_status == NET_STATUS_PLAYING)
			{
				// The player is there, only still waiting.
				Netgame.players[i].LastPacketTime = vkc::timer_query();
				// The record is written anew with this player's slot in it, since the client finds
				// itself by that index. A client that has already started ignores the record,
				// because it accepts one only while waiting.
				send_bytes(udp_write_full_info(UPK_SYNC, Netgame, static_cast<uint8_t>(i), NET_STATUS_PLAYING), from);
				return;
			}
		// At the end of a level the request skips the host's question and goes to
		// net_udp_welcome_player, which turns it away with the reason for that.
		if (Network_status == NET_STATUS_PLAYING && Netgame.RefusePlayers)
			net_udp_restricted_request(their, from);
		else
			net_udp_welcome_player(their, from);
		break;
	default:
		break;
	}
}

// A client withdraws while the host picks its players or sends it the
// game.
void process_quit_joining(const upk_sequence &their, const _sockaddr &from)
{
	// The game is already running here, so the slots stay as they are and just the sending of the
	// level's objects to this player is stopped.
	if (Network_status == NET_STATUS_PLAYING)
		return net_udp_stop_transfer_to(from, their.callsign);
	if (Network_status != NET_STATUS_STARTING)
		return;
	for (unsigned i = 1; i < N_players && i < MAX_PLAYERS; ++i)
		if (Netgame.players[i].addr == from)
		{
			// Slots must stay without gaps while players are picked, because N_players is both the
			// count and the next free slot. With four players and slot 2 leaving, slot 3 is copied
			// to slot 2, N_players becomes 3 and slot 3 is cleared.
			for (unsigned j = i; j + 1 < N_players && j + 1 < MAX_PLAYERS; ++j)
			{
				Netgame.players[j].addr = Netgame.players[j + 1].addr;
				Netgame.players[j].callsign = Netgame.players[j + 1].callsign;
				Netgame.players[j].rank = clip_rank(Netgame.players[j + 1].rank);
				Players[j].callsign = Netgame.players[j].callsign;
			}
			--N_players;
			Netgame.players[N_players] = {};
			Players[N_players].connected = CONN_STATE_DISCONNECTED;
			Netgame.numplayers = static_cast<uint8_t>(N_players);
			// Everyone behind the gap now has another slot number, which the remaining clients
			// learn from this update.
			send_netgame_update_if_host();
			return;
		}
}

// The segment each player's ship was last said to be in; -1 while it is
// not known (a player who joined the level late, or all the others for a
// player who did), so that the first report is where the ship is, not
// where it flew to.
std::array<int, MAX_PLAYERS> reported_segment;

// A ship's position: from the host, or on the host from that slot's own
// address; the host passes it on to the others.
void process_pdata(const upk_pdata &p, std::span<const uint8_t> packet, const _sockaddr &from)
{
	const unsigned pnum = p.pnum;
	// The range check must come first on the host, as pnum indexes the address table. A client
	// needs no such check yet, because it looks only at the host's address; its own range check
	// follows below.
	if (is_host() ? pnum >= MAX_PLAYERS || !(Netgame.players[pnum].addr == from) : !from_host(from))
		return;
	if (is_host() && pnum > 0 && pnum <= N_players && Players[pnum].connected != CONN_STATE_DISCONNECTED)
		for (unsigned i = 1; i < MAX_PLAYERS && i < N_players; ++i)
			if (i != pnum && Players[i].connected != CONN_STATE_DISCONNECTED)
				vkz_sendto_t(UDP_Socket[0].get(), packet, Netgame.players[i].addr);
	if (pnum >= MAX_PLAYERS || pnum == Player_num)
		return;
	if (pnum >= N_players)
	{
		// A position of a player that this machine has never heard of means that the two disagree
		// about who is in the game. While waiting for the level, or when already quitting, that is
		// to be expected and passes in silence.
		if (!multi_quit_game && Network_status != NET_STATUS_WAITING)
			multi_consistency_error(0);
		return;
	}
	if (Players[pnum].connected == CONN_STATE_DISCONNECTED)
	{
		// The host does not let a dropped player back in on the strength of a position: it has to
		// ask again and go through net_udp_welcome_player. A client does accept it, since the host
		// relays positions only for players it counts as connected.
		if (is_host() || p.connected != 1)
			return;
		Players[pnum].connected = CONN_STATE_PLAYING;
		if (Newdemo_state == ND_STATE_RECORDING)
			newdemo_record_multi_reconnect(pnum);
		HUD_init_message(HUD_MSG_MULTI, "'%s' %s", Players[pnum].callsign.data(), Text_string[217] ? Text_string[217] : "is back");
		// The returning player starts its packet numbers at 1 again, so old numbers kept here
		// would make its first messages look wrong.
		net_udp_noloss_clear_mdata_trace(pnum);
	}
	Netgame.players[pnum].LastPacketTime = vkc::timer_query();
	// The player is evidently in the level, so net_udp_do_frame stops repeating the level-start
	// record to it.
	sync_unanswered[pnum] = false;
	// The joiner's first position: it has the level start, the extras
	// may follow.
	if (is_host() && VerifyPlayerJoined == static_cast<int>(pnum))
		VerifyPlayerJoined = -1;
	// The bookkeeping above counts even while this machine is not in the level. Moving a ship does
	// not, as the level's objects may not be in place yet.
	const int8_t local = Players[Player_num].connected;
	if (local == CONN_STATE_DISCONNECTED || local == CONN_STATE_WAITING)
		return;
	const objnum_t objnum = Players[pnum].objnum;
	// Both numbers are used as indices when the ship is placed: the object's, which comes from
	// this machine's own table, and the segment's, which comes from the network. A position
	// outside the level moves nothing.
	if (objnum >= Objects.get_count() || p.qpp.segment < 0 || static_cast<unsigned>(p.qpp.segment) >= Segments.get_count())
	{
		con_printf(CON_VERBOSE, "UDP: a position of player %u in segment %i, not one of the level's", pnum, p.qpp.segment);
		return;
	}
	object &ship = *vmobjptr(objnum);
	extract_quaternionpos(ship, &p.qpp, 0);
	if (reported_segment[pnum] != p.qpp.segment)
	{
		const bool known = reported_segment[pnum] >= 0;
		reported_segment[pnum] = p.qpp.segment;
		if (known)
			con_printf(CON_DEBUG, "UDP: player %u '%s' flies into segment %d", pnum, Players[pnum].callsign.data(), p.qpp.segment);
	}
	// The packet brings a velocity but no thrust, so the thrust is derived from it here, and only
	// for an object that moves by physics.
	if (ship.movement_type == MT_PHYSICS)
		set_thrust_from_velocity(ship);
}

void store_endlevel_state(unsigned slot, int8_t connected, int16_t kills, int16_t killed)
{
	// multi_disconnect_player runs only on the change from connected to disconnected. End-of-level
	// records repeat, and each repetition would otherwise report the same departure again.
	if (connected == CONN_STATE_DISCONNECTED && Players[slot].connected != CONN_STATE_DISCONNECTED)
		multi_disconnect_player(slot);
	Players[slot].connected = connected;
	Players[slot].net_kills_total = kills;
	Players[slot].net_killed_total = killed;
	// No positions need arrive between levels, so these records keep a player from running into
	// the five-second timeout.
	if (connected != CONN_STATE_DISCONNECTED)
		Netgame.players[slot].LastPacketTime = vkc::timer_query();
}

// A connection state a peer may report; any other would hold the end of
// the level open for good or stand for no state at all.
bool known_connection_state(int8_t connected)
{
	return connected >= CONN_STATE_DISCONNECTED && connected <= CONN_STATE_END_MENU;
}

void read_endlevel_host(const upk_endlevel_host &e)
{
	// The countdown is only ever shortened: with 20 seconds here, a host that says 15 makes it 15,
	// and one that says 25 changes nothing. During play the local countdown is left alone.
	if (Network_status != NET_STATUS_PLAYING && e.seconds_left < Countdown_seconds_left)
		Countdown_seconds_left = e.seconds_left;
	// Slots past the game's players stay as they are here: a state for one
	// would make a player of nobody.
	const unsigned n = std::min<unsigned>(N_players, MAX_PLAYERS);
	for (unsigned i = 0; i < n; ++i)
		if (i != Player_num)
			store_endlevel_state(i, e.players[i].connected, e.players[i].kills, e.players[i].killed);
	// The host's matrix covers all slots, but this machine's own row stays, as its own count of
	// its kills is the one it reports to the host.
	for (unsigned i = 0; i < MAX_PLAYERS; ++i)
		if (i != Player_num)
			kill_matrix[i] = e.kill_matrix[i];
}

void read_endlevel_client(const upk_endlevel_client &e)
{
	// The slot indexes the tables directly. net_udp_process_packet has already made sure that it
	// is a current player other than the host and that the packet came from that player's address.
	const unsigned slot = e.pnum;
	if (Network_status != NET_STATUS_PLAYING && e.connected == CONN_STATE_PLAYING && e.seconds_left < Countdown_seconds_left)
		Countdown_seconds_left = e.seconds_left;
	store_endlevel_state(slot, e.connected, e.kills, e.killed);
	std::copy(e.kill_row.begin(), e.kill_row.end(), kill_matrix[slot].begin());
}

void send_pdata()
{
	if (Players[Player_num].connected != CONN_STATE_PLAYING || !in_level())
		return;
	const objnum_t objnum = Players[Player_num].objnum;
	if (objnum >= Objects.get_count())
		return;
	upk_pdata p{};
	p.pnum = static_cast<uint8_t>(Player_num);
	// process_pdata on a client takes exactly this value as the sign that a player it counted as
	// disconnected is back.
	p.connected = 1;
	create_quaternionpos(&p.qpp, *vcobjptr(objnum), 0);
	const auto packet = udp_write_pdata(p);
	if (!is_host())
		send_bytes(packet, Netgame.players[0].addr);
	else
		for (unsigned i = 1; i < N_players && i < MAX_PLAYERS; ++i)
			if (Players[i].connected != CONN_STATE_DISCONNECTED)
				send_bytes(packet, Netgame.players[i].addr);
}

void send_pings(vkc::fix64 now)
{
	upk_ping p{};
	p.host_time = now;
	// The host has no ping to itself, so the array leaves slot 0 out: entry 0 belongs to slot 1.
	// The listener shifts the index back in the same way.
	for (unsigned i = 1; i < MAX_PLAYERS; ++i)
		p.ping[i - 1] = Netgame.players[i].ping;
	const auto packet = udp_write_ping(p);
	for (unsigned i = 1; i < N_players && i < MAX_PLAYERS; ++i)
		if (Players[i].connected != CONN_STATE_DISCONNECTED)
			send_bytes(packet, Netgame.players[i].addr);
}

uint32_t next_pkt_num(uint32_t n)
{
	// After the highest number comes 1, not 0. Zero is kept for empty places in the ring of
	// received numbers and must never be a real packet number.
	return n >= UDP_MDATA_PKT_NUM_MAX ? 1 : n + 1;
}

bool noloss_active()
{
	return (Game_mode & GM_NETWORK) && UDP_Socket[0] && Netgame.PacketLossPrevention;
}

// Important packets could not be delivered: a client leaves the game, the
// host removes the players that did not answer.
void noloss_give_up(const UDP_mdata_store &e)
{
	if (is_host())
	{
		// Only those whose acknowledgement is still at 0 are told to go. Players that have left or
		// answered were set to 1 before, so they are not hit by somebody else's lost packet.
		for (unsigned i = 1; i < N_players && i < MAX_PLAYERS; ++i)
			if (!e.player_ack[i])
				send_bytes(udp_write_dump(DUMP_REASON_PKTLOSS), Netgame.players[i].addr);
		return;
	}
	// Switched off before leaving, so that messages sent on the way out are not stored again: with
	// a full queue that would lead straight back into this function.
	Netgame.PacketLossPrevention = 0;
	if (Network_status == NET_STATUS_PLAYING)
		multi_leave_game();
	show_message("You left the game. You failed\nsending important packets.\nSorry.");
	multi_quit_game = 1;
	multi_reset_stuff();
}

void noloss_drop_front(unsigned n)
{
	// The kept entries move forward in order and the places freed at the end are reset. With five
	// entries and n at 2, entries 2 to 4 become 0 to 2, the count becomes 3, and places 3 and 4
	// are emptied. The caller must not pass more than the queue holds.
	std::move(UDP_mdata_queue.begin() + n, UDP_mdata_queue.begin() + UDP_mdata_queue_highest, UDP_mdata_queue.begin());
	UDP_mdata_queue_highest -= n;
	std::fill(UDP_mdata_queue.begin() + UDP_mdata_queue_highest, UDP_mdata_queue.begin() + UDP_mdata_queue_highest + n, UDP_mdata_store{});
}

void noloss_store(std::span<const uint8_t> data, uint8_t originator, const std::array<uint8_t, MAX_PLAYERS> &ack)
{
	net_udp_noloss_add_queue_pkt(vkc::timer_query(), data, originator, ack);
}

} // namespace

void net_udp_noloss_init_mdata_queue()
{
	con_printf(CON_VERBOSE, "P#%u: Clearing MData store/trace list", Player_num);
	UDP_mdata_queue_highest = 0;
	UDP_mdata_queue.fill({});
	// Numbering starts at 1 for sending and for receiving, with an empty ring. Both ends of a
	// connection have to start over together, or each would reject the other's packets;
	// net_udp_level_sync does this on every machine at the start of a level.
	for (unsigned i = 0; i < MAX_PLAYERS; ++i)
		UDP_mdata_trace[i] = {{}, 0, 1, 1};
}

void net_udp_noloss_clear_mdata_trace(unsigned slot)
{
	if (slot >= MAX_PLAYERS)
		return;
	con_printf(CON_VERBOSE, "P#%u: Clearing trace list for %i", Player_num, slot);
	// Only the numbers are reset. Messages already stored for this slot remain in the queue and
	// are settled by net_udp_noloss_process_queue.
	UDP_mdata_trace[slot] = {{}, 0, 1, 1};
}

void net_udp_noloss_add_queue_pkt(vkc::fix64 time, std::span<const uint8_t> data, uint8_t originator, const std::array<uint8_t, MAX_PLAYERS> &player_ack)
{
	// Longer data is refused as a whole rather than cut, since half a message would be misread at
	// the other end.
	if (!noloss_active() || data.size() > UPKT_MDATA_MAX)
		return;
	// A full queue means that somebody has not answered for a long time. The host tells those who
	// owe the oldest message to go, drops that message and carries on; a client has nobody but the
	// host to lose, so it leaves the game itself.
	if (UDP_mdata_queue_highest == UDP_MDATA_STOR_QUEUE_SIZE)
	{
		con_printf(CON_VERBOSE, "P#%u: MData store list is full!", Player_num);
		if (!is_host())
		{
			noloss_give_up(UDP_mdata_queue[0]);
			return;
		}
		noloss_give_up(UDP_mdata_queue[0]);
		noloss_drop_front(1);
	}
	const auto &t = UDP_mdata_trace;
	con_printf(CON_VERBOSE, "P#%u: Adding MData pkt_num [%i,%i,%i,%i,%i,%i,%i,%i], type %i from P#%i to MData store list", Player_num, t[0].pkt_num_tosend, t[1].pkt_num_tosend, t[2].pkt_num_tosend, t[3].pkt_num_tosend, t[4].pkt_num_tosend, t[5].pkt_num_tosend, t[6].pkt_num_tosend, t[7].pkt_num_tosend, data.empty() ? -1 : data[0], originator);
	UDP_mdata_store &e = UDP_mdata_queue[UDP_mdata_queue_highest];
	e = {};
	e.used = 1;
	e.pkt_initial_timestamp = time;
	for (unsigned i = 0; i < MAX_PLAYERS; ++i)
	{
		// Only a slot that really owes an acknowledgement uses up a number. If the counter moved
		// on for the others as well, their next packet would be one ahead of what they expect and
		// would be rejected from then on.
		if (i == Player_num || player_ack[i] || Players[i].connected == CONN_STATE_DISCONNECTED)
			continue;
		e.pkt_timestamp[i] = time;
		e.pkt_num[i] = UDP_mdata_trace[i].pkt_num_tosend;
		UDP_mdata_trace[i].pkt_num_tosend = next_pkt_num(UDP_mdata_trace[i].pkt_num_tosend);
	}
	// This is the player who wrote the message, not a receiver. On the host it is often another
	// player, and acknowledgements are matched against it.
	e.Player_num = originator;
	e.player_ack = player_ack;
	e.data_size = static_cast<uint16_t>(data.size());
	std::copy(data.begin(), data.end(), e.data.begin());
	++UDP_mdata_queue_highest;
}

void net_udp_noloss_process_queue(vkc::fix64 now)
{
	if (!noloss_active() || UDP_mdata_queue_highest == 0)
		return;
	std::size_t resent = 0;
	// Repeats are limited to about 512 bytes in one call, so that a bad connection is not flooded.
	// The limit is tested between messages: one message for several receivers can go beyond it,
	// and the rest waits for the next call.
	for (unsigned q = 0; q < UDP_mdata_queue_highest && resent < 512; ++q)
	{
		UDP_mdata_store &e = UDP_mdata_queue[q];
		if (!e.used)
			continue;
		unsigned missing = 0;
		for (unsigned r = 0; r < MAX_PLAYERS; ++r)
		{
			// A client owes and expects acknowledgements only between itself and the host. Any
			// slot that is not playing is marked as answered, so a player who left does not hold
			// the message back.
			const bool addressed = Players[r].connected == CONN_STATE_PLAYING && r != Player_num && (r == 0 || is_host());
			if (!addressed)
			{
				e.player_ack[r] = 1;
				continue;
			}
			if (e.player_ack[r])
				continue;
			++missing;
			// The same message goes to the same player again only after a quarter of a second
			// (16383/65536), counted for each receiver separately. It keeps its first number, so a
			// copy that was received after all is recognised as a repeat.
			if (now > e.pkt_timestamp[r] + 0x3fff)
			{
				con_printf(CON_VERBOSE, "P#%u: Resending pkt_num %i from pnum %i to pnum %i", Player_num, e.pkt_num[r], e.Player_num, r);
				e.pkt_timestamp[r] = now;
				const auto packet = udp_write_mdata(true, e.Player_num, e.pkt_num[r], {e.data.data(), e.data_size});
				send_bytes(packet, Netgame.players[r].addr);
				resent += packet.size();
			}
		}
		// After about five seconds from the first sending (327679/65536), not from the last
		// repeat, the receivers still owing are given up. The entry is then dropped like a
		// finished one.
		const bool failed = missing && now > e.pkt_initial_timestamp + 0x4ffff;
		if (failed)
			noloss_give_up(e);
		if (!missing || failed)
		{
			con_printf(CON_VERBOSE, "P#%u: Removing stored pkt_num [%i,%i,%i,%i,%i,%i,%i,%i] - missing ACKs: %i", Player_num, e.pkt_num[0], e.pkt_num[1], e.pkt_num[2], e.pkt_num[3], e.pkt_num[4], e.pkt_num[5], e.pkt_num[6], e.pkt_num[7], missing);
			e.used = 0;
		}
		// The client has just left the game and its state has been reset, so the remaining entries
		// are not looked at any more.
		if (failed && !is_host())
			break;
	}
	// Only finished entries at the front are removed. If entries 0 and 1 are done, 2 still waits
	// and 3 is done, two are dropped and 3 stays behind 2 until that one is settled.
	unsigned unused = 0;
	while (unused < UDP_mdata_queue_highest && !UDP_mdata_queue[unused].used)
		++unused;
	if (unused)
		noloss_drop_front(unused);
}

bool net_udp_noloss_validate_mdata(uint32_t pkt_num, unsigned t, uint8_t originator, const _sockaddr &from)
{
	if (t >= MAX_PLAYERS)
		return false;
	UDP_mdata_check &c = UDP_mdata_trace[t];
	const auto ack = udp_write_mdata_ack({static_cast<uint8_t>(Player_num), originator, pkt_num});
	// Packets are taken strictly in order. The acknowledgement goes out at once, the number enters
	// the ring for later repeats, and the next number is expected.
	if (pkt_num == c.pkt_num_torecv)
	{
		con_printf(CON_VERBOSE, "P#%u: Sending MData ACK for pkt %i by pnum %i", Player_num, pkt_num, t);
		send_bytes(ack, from);
		c.cur_slot = (c.cur_slot + 1) % UDP_MDATA_STOR_QUEUE_SIZE;
		c.pkt_num[c.cur_slot] = pkt_num;
		c.pkt_num_torecv = next_pkt_num(c.pkt_num_torecv);
		return true;
	}
	// A number from the ring means that the acknowledgement was lost, not the message. It is
	// answered again, or the sender would go on repeating and finally give up, but false keeps it
	// from being carried out twice. Zero is excluded because it fills the unused places of the
	// ring.
	if (pkt_num != 0 && std::find(c.pkt_num.begin(), c.pkt_num.end(), pkt_num) != c.pkt_num.end())
	{
		con_printf(CON_VERBOSE, "P#%u: Resending MData ACK for pkt %i we already got by pnum %i", Player_num, pkt_num, t);
		send_bytes(ack, from);
		return false;
	}
	// A packet that is ahead gets no acknowledgement on purpose. If 5 is expected and 6 arrives, 6
	// is dropped here; the sender repeats both, and 6 is accepted once 5 has come through.
	con_printf(CON_VERBOSE, "P#%u: Rejecting MData pkt %i - expected %i by pnum %i", Player_num, pkt_num, c.pkt_num_torecv, t);
	return false;
}

void net_udp_noloss_got_ack(unsigned a, uint8_t o, uint32_t pkt_num)
{
	if (a >= MAX_PLAYERS)
		return;
	for (unsigned q = 0; q < UDP_mdata_queue_highest; ++q)
	{
		UDP_mdata_store &e = UDP_mdata_queue[q];
		// The number alone is not enough, as it is looked up in the sequence of the player that
		// answers and must also belong to the same writer. Only the mark is set here;
		// net_udp_noloss_process_queue removes the entry when nobody owes anything for it.
		if (e.used && e.pkt_num[a] == pkt_num && e.Player_num == o)
		{
			e.player_ack[a] = 1;
			con_printf(CON_VERBOSE, "P#%u: Got MData ACK for pkt_num %i from pnum %i for pnum %i", Player_num, pkt_num, a, o);
			return;
		}
	}
}

#if VK_GAME == 2
constexpr uint8_t TRACKER_GAME_NUMBER = 2;
#else
constexpr uint8_t TRACKER_GAME_NUMBER = 1;
#endif // VK_GAME == 2

std::vector<uint8_t> udp_tracker_register_message()
{
	serial::byte_writer w;
	w.u8(0);
	w.u8(0);
	w.u8(TRACKER_GAME_NUMBER);
	// The port named here is the one the game is played on. The message itself leaves from the
	// tracker socket, whose random port would be of no use to players. All numbers are written
	// with the low byte first.
	w.le_u16(UDP_MyPort);
	w.le_u32(Netgame.protocol.GameID);
	w.le_u16(UDP_VERSION_MAJOR);
	w.le_u16(UDP_VERSION_MINOR);
	w.le_u16(UDP_VERSION_MICRO);
	return w.bytes();
}

std::vector<uint8_t> udp_tracker_unregister_message()
{
	serial::byte_writer w;
	w.u8(1);
	// The game ID is what identifies the entry to remove, so it must still be the one that was
	// registered.
	w.le_u32(Netgame.protocol.GameID);
	return w.bytes();
}

std::vector<uint8_t> udp_tracker_reqgames_message()
{
	return {2, TRACKER_GAME_NUMBER, 0};
}

void udp_tracker_register()
{
	// Cleared before sending, so that the answer to an earlier registration does not count for
	// this one.
	iTrackerVerified = 0;
	vkz_sendto_t(UDP_Socket[2].get(), udp_tracker_register_message(), TrackerSocket);
}

void udp_tracker_unregister()
{
	vkz_sendto_t(UDP_Socket[2].get(), udp_tracker_unregister_message(), TrackerSocket);
}

void udp_tracker_reqgames()
{
	vkz_sendto_t(UDP_Socket[2].get(), udp_tracker_reqgames_message(), TrackerSocket);
}

void udp_tracker_supervise(vkc::fix64 now)
{
	if (!Netgame.Tracker)
		return;
	// Zero means that no wait has begun. The first call for a game starts the clock instead of
	// comparing with an old time.
	if (iLastQuery == 0)
		iLastQuery = now;
	if (iTrackerVerified)
		return;
	// Counts waits of three seconds; nothing is sent here. Beginning at time T, the count reaches
	// 4 at about T plus 12 seconds, and that is when the limit of 3 below is passed.
	if (now > iLastQuery + 0x2ffff)
	{
		++iAttempts;
		iLastQuery = now;
	}
	if (iAttempts > 3)
	{
		iLastQuery = 0;
		iAttempts = 0;
		// With this off the supervision stops for this game, and leaving the game later sends no
		// message to take it off the tracker's list.
		Netgame.Tracker = 0;
		show_messagef("No response from tracker!\nPossible causes:\nTracker is down\nYour port is likely not open!\n\nTracker: %s:%hu\nGame port: %hu", CGameArg.MplTrackerAddr.c_str(), CGameArg.MplTrackerPort, UDP_MyPort);
	}
}

void udp_tracker_process_game(std::span<const uint8_t> data)
{
	// 22, a byte, the host's address as text and a zero, its port, then
	// the lite record from its version on.
	if (data.size() < 3)
		return;
	const auto zero = std::find(data.begin() + 2, data.end(), 0);
	if (zero == data.end())
		return;
	const std::size_t text_len = static_cast<std::size_t>(zero - (data.begin() + 2));
	// Two bytes before the text, the zero after it and two bytes of port make five besides the
	// text. For a text of nine characters the zero is at 11, the port at 12 and 13, and the record
	// begins at 14.
	if (data.size() < 5 + text_len)
		return;
	const std::string host(data.begin() + 2, zero);
	const uint16_t port = static_cast<uint16_t>(data[3 + text_len] | data[4 + text_len] << 8);
	// The tracker leaves out the packet type, so it is put in front again. After that the record
	// passes the same size and field checks as one that came straight from a host.
	std::vector<uint8_t> lite{UPK_LITE_INFO};
	lite.insert(lite.end(), data.begin() + static_cast<std::ptrdiff_t>(5 + text_len), data.end());
	const auto info = udp_read_lite_info(lite);
	if (!info)
		return;
	_sockaddr addr{};
	if (udp_dns_filladdr(addr, sizeof(addr), AF_INET, host.c_str(), port) < 0)
		return;
	con_printf(CON_DEBUG, "UDP: the tracker lists '%s' at %s port %hu", info->game_name.data(), host.c_str(), port);
	// The game is listed under the address the tracker named, not under the tracker's own, because
	// this is where a join request has to go.
	net_udp_process_lite_info(*info, addr);
}

void net_udp_set_game_mode(int gamemode)
{
	// 1 is the plain list of kills; the team modes below change it to 3.
	Show_kill_list = 1;
	switch (gamemode)
	{
	case 0:
		Game_mode = GM_NETWORK;
		break;
	case 1:
		Game_mode = GM_NETWORK | GM_TEAM;
		Show_kill_list = 3;
		break;
	case 2:
		Game_mode = GM_NETWORK | GM_MULTI_ROBOTS;
		break;
	case 3:
		Game_mode = GM_NETWORK | GM_MULTI_ROBOTS | GM_MULTI_COOP;
		break;
#if VK_GAME == 2
	case 4:
		Game_mode = GM_NETWORK | GM_TEAM | GM_CAPTURE;
		Show_kill_list = 3;
		break;
	case 5:
	case 6:
		// Hoard and team hoard only with the hoard data.
		if (HoardEquipped())
		{
			Game_mode = GM_NETWORK | GM_HOARD | (gamemode == 6 ? GM_TEAM : 0);
			Show_kill_list = 3;
		}
		break;
	case 7:
		Game_mode = GM_NETWORK | 0x800;
		break;
#else
	case 7:
		Game_mode = GM_NETWORK | 0x200;
		break;
#endif // VK_GAME == 2
	default:
		// Other numbers are no mode.
		break;
	}
}

void net_udp_add_player(const upk_sequence &their, const _sockaddr &from)
{
	// Players are recognised by address alone here, so a client that repeats its request does not
	// take a second slot.
	for (unsigned i = 0; i < N_players && i < MAX_PLAYERS; ++i)
		if (Netgame.players[i].addr == from)
		{
			Netgame.players[i].LastPacketTime = vkc::timer_query();
			return;
		}
	if (N_players >= MAX_PLAYERS)
		return;
	const unsigned slot = N_players;
	auto &np = Netgame.players[slot];
	np.addr = from;
	np.callsign = their.callsign;
	np.callsign[CALLSIGN_LEN] = 0;
	np.rank = clip_rank(their.rank);
	np.connected = CONN_STATE_PLAYING;
	np.LastPacketTime = vkc::timer_query();
	Players[slot].callsign = np.callsign;
	Players[slot].connected = CONN_STATE_PLAYING;
	Players[slot].KillGoalCount = 0;
	++N_players;
	Netgame.numplayers = static_cast<uint8_t>(N_players);
	// The new player is already counted, so this update reaches it too and serves as the answer to
	// its request.
	net_udp_send_netgame_update();
}

void net_udp_welcome_player(const upk_sequence &their, const _sockaddr &from)
{
	WaitForRefuseAnswer = 0;
	if (Network_status == NET_STATUS_ENDLEVEL || Control_center_destroyed)
		return net_udp_dump_player(from, DUMP_REASON_ENDLEVEL);
	// One joiner at a time: the next one asks again.
	if (Network_send_objects || Network_sending_extras || Player_joining_extras >= 0)
		return;
	// The level's changes and extras for a joiner can add many messages at once. With too little
	// room in the queue the request is left unanswered, and the player can ask again when there is
	// more.
	if (Netgame.PacketLossPrevention && UDP_MDATA_STOR_QUEUE_SIZE - UDP_mdata_queue_highest < UDP_MDATA_STOR_MIN_FREE_2JOIN)
		return;
	// In a join request the field connected holds the level number the client has loaded, cut to
	// one byte, not a connection state. Objects of another level would make no sense to it.
	if (their.connected != static_cast<uint8_t>(Current_level_num))
		return net_udp_dump_player(from, DUMP_REASON_LEVEL);
	// Reset only after every refusal above, so that a request that is turned away leaves no trace
	// in the state of a join.
	UDP_sync_player = {};
	Network_player_added = 0;
	int slot = -1;
	for (unsigned i = 0; i < N_players && i < MAX_PLAYERS; ++i)
		if (Netgame.players[i].callsign == their.callsign && Netgame.players[i].addr == from)
		{
			// The slot is still counted as connected, so the old connection has not timed out yet.
			// The request is dropped, and a later one succeeds once net_udp_timeout_check has
			// freed the slot.
			if (Players[i].connected != CONN_STATE_DISCONNECTED)
				return;
			slot = static_cast<int>(i);
			if (Newdemo_state == ND_STATE_RECORDING)
				newdemo_record_multi_reconnect(i);
			const uint8_t rank = clip_rank(Netgame.players[i].rank);
			digi_play_sample(117, vkc::F1_0);
			HUD_init_message(HUD_MSG_MULTI, "%s%s'%s' %s", PlayerCfg.NoRankings || !rank ? "" : RankStrings[rank], PlayerCfg.NoRankings || !rank ? "" : " ", their.callsign.data(), Text_string[217] ? Text_string[217] : "is back");
			multi_send_score();
			net_udp_noloss_clear_mdata_trace(i);
			break;
		}
	if (slot < 0)
	{
		// A closed game turns away only newcomers. Someone who was in it before has already found
		// a slot by name and address above.
		if (Netgame.game_flag & 0x01)
			return net_udp_dump_player(from, DUMP_REASON_CLOSED);
		// New slots are used up before old ones are given away. After that the disconnected player
		// who has been silent longest loses the slot: with slots 2 and 5 free and last heard at
		// 100 and 80, slot 5 is taken.
		if (N_players < Netgame.max_numplayers && N_players < MAX_PLAYERS)
			slot = static_cast<int>(N_players);
		else
			for (unsigned i = 0; i < N_players && i < MAX_PLAYERS; ++i)
				if (Players[i].connected == CONN_STATE_DISCONNECTED && (slot < 0 || Netgame.players[i].LastPacketTime < Netgame.players[static_cast<unsigned>(slot)].LastPacketTime))
					slot = static_cast<int>(i);
		// This covers both -1, when no slot was found, and 0, which belongs to the host and is not
		// given to anybody.
		if (slot <= 0)
			return net_udp_dump_player(from, DUMP_REASON_FULL);
		Network_player_added = 1;
	}
	const unsigned s = static_cast<unsigned>(slot);
	Players[s].KillGoalCount = 0;
	UDP_sync_player = their;
	UDP_sync_player.callsign[CALLSIGN_LEN] = 0;
	// From here on the same field carries the slot given to the player instead of its level
	// number, which is how net_udp_new_player reads it on the other machines.
	UDP_sync_player.connected = static_cast<uint8_t>(s);
	Netgame.players[s].addr = from;
	Netgame.players[s].LastPacketTime = vkc::timer_query();
	reported_segment[s] = -1;
	Network_send_objnum = -1;
	Network_send_objects = 1;
	net_udp_send_objects();
}

void net_udp_new_player(const upk_sequence &their)
{
	const unsigned slot = their.connected;
	// The slot may be at most N_players: equal means that the player is appended, smaller that a
	// freed slot is used again. Anything higher would leave a gap, and this machine's own slot
	// cannot be given to another.
	if (slot >= MAX_PLAYERS || slot > N_players || slot == Player_num)
	{
		con_printf(CON_VERBOSE, "UDP: a new player in slot %u, not one the game can have", slot);
		return;
	}
	auto &np = Netgame.players[slot];
	np.callsign = their.callsign;
	np.callsign[CALLSIGN_LEN] = 0;
	np.rank = clip_rank(their.rank);
	np.connected = CONN_STATE_PLAYING;
	// A slot past the players is a new one; a slot given again keeps its
	// old player's name and totals in the recording.
	if (Newdemo_state == ND_STATE_RECORDING)
		newdemo_record_multi_connect(slot, slot == N_players, np.callsign.data());
	Players[slot].callsign = np.callsign;
	Players[slot].connected = CONN_STATE_PLAYING;
	Players[slot].score = 0;
	reported_segment[slot] = -1;
	Players[slot].KillGoalCount = 0;
	Players[slot].net_kills_total = 0;
	Players[slot].net_killed_total = 0;
	kill_matrix[slot].fill(0);
	if (slot == N_players)
	{
		++N_players;
		Netgame.numplayers = static_cast<uint8_t>(N_players);
	}
	HUD_init_message(HUD_MSG_MULTI, "'%s' %s", np.callsign.data(), Text_string[216] ? Text_string[216] : "is joining the game");
	multi_make_ghost_player(slot);
	// The newcomer has exchanged no numbered packets yet, so whatever the previous owner of the
	// slot had reached must not apply to it.
	net_udp_noloss_clear_mdata_trace(slot);
}

void net_udp_dump_player(const _sockaddr &to, uint8_t reason)
{
	// The message goes out before the player is disconnected here, and to the given address even
	// if it belongs to no slot, since those who were never let in are refused this way too.
	send_bytes(udp_write_dump(reason), to);
	if (is_host())
		for (unsigned i = 1; i < N_players && i < MAX_PLAYERS; ++i)
			if (Netgame.players[i].addr == to && Players[i].connected != CONN_STATE_DISCONNECTED)
				multi_disconnect_player(i);
}

void net_udp_assign_start_positions(unsigned count)
{
	d_srand(static_cast<unsigned>(vkc::timer_query()));
	for (unsigned i = 0; i < count && i < MAX_PLAYERS; ++i)
	{
		if (Players[i].connected != CONN_STATE_DISCONNECTED)
			Players[i].connected = CONN_STATE_PLAYING;
		if (Game_mode & GM_MULTI_COOP)
		{
			// In cooperative games the slot number is the start position, with nothing drawn at
			// random.
			Netgame.locations[i] = static_cast<int>(i);
			continue;
		}
		// Draws until a position comes up that no earlier slot has. At most count - 1 are taken
		// when a slot draws, so one is always left: with four positions and 2 and 0 given away,
		// only a draw of 1 or 3 ends the loop.
		for (;;)
		{
			const int l = d_rand() % static_cast<int>(count);
			if (std::find(Netgame.locations.begin(), Netgame.locations.begin() + i, l) == Netgame.locations.begin() + i)
			{
				Netgame.locations[i] = l;
				break;
			}
		}
	}
}

void net_udp_read_sync_packet(std::span<const uint8_t> data, bool from_record, const _sockaddr &from)
{
	if (from_record)
	{
		if (!udp_read_full_info(data, Netgame))
			return;
		// The host's address is taken from where the packet came from, which the listener has
		// already compared with the known host.
		Netgame.players[0].addr = from;
	}
	if (Netgame.numplayers > MAX_PLAYERS || Netgame.numplayers == 0)
	{
		con_printf(CON_VERBOSE, "UDP: a level start for %u players", Netgame.numplayers);
		return;
	}
	Difficulty_level = Netgame.difficulty;
	Network_status = Netgame.game_status;
	N_players = Netgame.numplayers;
	// Different level geometry would put the ships in different places on each machine. The status
	// and the sockets are settled before the exception, as the listener merely logs it.
	if (Netgame.segments_checksum != my_segments_checksum)
	{
		Network_status = NET_STATUS_MENU;
		net_udp_close();
		show_message(Text_string[238] ? Text_string[238] : "level checksum mismatch");
		throw level_checksum_mismatch();
	}
	// Kept aside because the loop below overwrites the Players entries with the names in the
	// record, possibly including the one this machine uses now.
	const callsign_t mine = Players[Player_num].callsign;
	unsigned local = UDP_NOT_A_PLAYER;
	for (auto &p : Players)
		p.net_kills_total = p.net_killed_total = 0;
	for (unsigned i = 0; i < N_players; ++i)
	{
		const auto &np = Netgame.players[i];
		// Slot 0 is the host's: a record read from the network never
		// makes this machine the host.
		if (i == Netgame.protocol.your_index && same_callsign_nocase(np.callsign, mine) && !(from_record && i == 0))
		{
			if (local != UDP_NOT_A_PLAYER)
			{
				Network_status = NET_STATUS_MENU;
				return;
			}
			local = i;
		}
		Players[i].callsign = np.callsign;
		Players[i].connected = np.connected;
		Players[i].net_kills_total = Netgame.player_kills[i];
		Players[i].net_killed_total = Netgame.killed[i];
	}
	for (unsigned i = 0; i < MAX_PLAYERS; ++i)
		kill_matrix[i] = Netgame.kills[i];
	// The record has no slot that fits this machine. The status is set before the throw, so the
	// wait for the level start ends even though the listener catches the exception.
	if (local == UDP_NOT_A_PLAYER)
	{
		Network_status = NET_STATUS_MENU;
		throw local_player_not_playing();
	}
	Player_num = local;
	// Names were compared without regard to case, so the pilot's own spelling is put back over the
	// one from the record.
	Players[local].callsign = mine;
	team_kills = Netgame.team_kills;
	Players[local].connected = CONN_STATE_PLAYING;
	Netgame.players[local].connected = CONN_STATE_PLAYING;
	Netgame.players[local].rank = static_cast<uint8_t>(GetMyNetRanking());
	if (Network_rejoined)
	{
		// A game in progress: the ships are where the host's objects put
		// them; the level's changed monitors and its time come along.
		if (!net_udp_objects_received())
			return;
		for (unsigned i = 0; i < N_players; ++i)
			Players[i].net_killed_total = Netgame.killed[i];
		reported_segment.fill(-1);
		net_udp_apply_monitor_vector(static_cast<uint32_t>(Netgame.monitor_vector));
		ThisLevelTime = Netgame.level_time;
		const objnum_t ship = Players[local].objnum;
		if (ship < Objects.get_count())
		{
			object &o = *vmobjptr(ship);
			o.type = OBJ_PLAYER;
			o.movement_type = MT_PHYSICS;
			// The local ship can be a different object than before, as this machine may have been
			// given another slot. The view and the controls follow ConsoleObject, so it is pointed
			// at the new one.
			ConsoleObject = &o;
			multi_reset_player_object(o);
		}
		Network_status = NET_STATUS_PLAYING;
		return;
	}
	// Each ship to its start position; a location the level does not have
	// leaves the ship where it is.
	for (unsigned i = 0; i < N_players && i < NumNetPlayerPositions; ++i)
	{
		const int l = Netgame.locations[i];
		const objnum_t objnum = Players[i].objnum;
		if (l < 0 || static_cast<unsigned>(l) >= NumNetPlayerPositions || objnum >= Objects.get_count())
			continue;
		object &o = *vmobjptr(objnum);
		o.pos = Player_init[l].pos;
		o.orient = Player_init[l].orient;
		obj_relink(objnum, Player_init[l].segnum);
		reported_segment[i] = Player_init[l].segnum;
		con_printf(CON_DEBUG, "UDP: player %u '%s' starts at start position %d%s", i, Players[i].callsign.data(), l, i == local ? " (this machine)" : "");
	}
	// Set last, when every ship is in place. Position packets are accepted from now on, and the
	// client's wait ends.
	Network_status = NET_STATUS_PLAYING;
}

namespace
{

net_udp_game_info_fn game_info_prompt;

const char *text_or(unsigned n, const char *fallback)
{
	// Covers an index beyond the table as well as an empty entry, so a caller may use any number.
	return n < Text_string.size() && Text_string[n] ? Text_string[n] : fallback;
}

void show_refusal(const char *text)
{
	if (messagebox_hook)
		return messagebox_hook(text);
	nm_messagebox_str(text_or(232, "Sorry"), cstring_tie<5>(text_or(TXT_OK, "OK")), text);
}

} // namespace

void net_udp_show_message(const char *text)
{
	show_message(text);
}

void net_udp_set_game_info_prompt(net_udp_game_info_fn fn)
{
	game_info_prompt = fn;
}

bool net_udp_show_game_info()
{
	// A set prompt replaces the whole question. In both cases true means that the player wants to
	// join.
	if (game_info_prompt)
		return game_info_prompt();
	char text[256];
	// The number is added to the index of a text, so a difficulty outside 0 to 4 from the network
	// is shown as the lowest one.
	const unsigned d = Netgame.difficulty < 5 ? Netgame.difficulty : 0;
	std::snprintf(text, sizeof(text), "\nConnected to\n\"%s\"\n%s - Lvl %i\n\nDifficulty: %s\nGame Mode: %s\nPlayers: %u/%i", Netgame.game_name.data(), Netgame.mission_title.data(), Netgame.levelnum, text_or(TXT_DIFFICULTY_1 + d, ""), Netgame.gamemode < GMNames.size() ? GMNames[Netgame.gamemode] : "INVALID", Netgame.numconnected, Netgame.max_numplayers);
	for (;;)
	{
		const int choice = nm_messagebox_str("WELCOME", cstring_tie<5>("JOIN GAME", "GAME INFO"), text);
		// Button 0 joins and button 1 shows the details and asks again. Any other result, such as
		// a closed box, counts as no.
		if (choice != 1)
			return choice == 0;
		show_netgame_info(Netgame);
	}
}

void net_udp_start_connect(direct_join &dj, const _sockaddr &host)
{
	// The pilot takes its callsign along to slot 1.
	const callsign_t mine = Players[Player_num].callsign;
	multi_new_game();
	N_players = 0;
	// Any slot but 0 will do for now, since slot 0 would make this machine the host. The real slot
	// comes with the level start, which sets Player_num from the record.
	Player_num = 1;
	Players[Player_num].callsign = mine;
	dj.host_addr = host;
	Netgame.players[0].addr = host;
	Netgame.protocol.valid = 0;
	dj.start_time = vkc::timer_query();
	dj.last_time = 0;
	dj.connecting = 1;
}

int net_udp_game_connect(direct_join &dj)
{
	// This is one step of a join and is meant to be called again and again while dj.connecting is
	// not 0. It returns 1 just once, when the game may be joined; 0 means either not yet or given
	// up, and dj.connecting tells which.
	const vkc::fix64 now = vkc::timer_query();
	if (now > dj.start_time + 0x9ffff)
	{
		show_message("No response by host.\n\nPossible reasons:\n* No game on this IP (anymore)\n* Port of Host not open\n  or different\n* Host uses a game version\n  I do not understand");
		dj.connecting = 0;
		return 0;
	}
	// The listener sets -1 when the host answers with a version reply instead of a game record,
	// and puts the host's version into program_iver.
	if (Netgame.protocol.valid == -1)
	{
		const auto &v = Netgame.protocol.program_iver;
		show_messagef("Version mismatch! Cannot join Game.\n\nHost game version: %i.%i.%i\nHost game protocol: %i\n(%s)\n\nYour game version: 0.58.1\nYour game protocol: %i\n(%s)", v[0], v[1], v[2], v[3], v[3] ? "DEVELOPMENT BUILD, BETA, etc." : "RELEASE VERSION", UDP_PROTOCOL_VERSION, "DEVELOPMENT BUILD, BETA, etc.");
		dj.connecting = 0;
		return 0;
	}
	// One request a second, as a request or its answer may get lost. The first limit above ends
	// this after about ten seconds.
	if (now > dj.last_time + 0xffff)
	{
		send_bytes(udp_write_info_request(UPK_FULL_INFO_REQUEST), dj.host_addr);
		dj.last_time = now;
	}
	vkc::timer_delay_bound(200);
	for (auto &sock : UDP_Socket)
		net_udp_listen(sock);
	if (Netgame.protocol.valid != 1)
		return 0;
	if (dj.connecting == 1)
	{
		if (!net_udp_show_game_info())
		{
			dj.connecting = 0;
			return 0;
		}
		// The player may have looked at the question for a long time, so the first record is no
		// longer relied on. A second one is requested with a new ten-second limit, and the
		// decisions below use that.
		dj.connecting = 2;
		Netgame.protocol.valid = 0;
		dj.start_time = vkc::timer_query();
		return 0;
	}
	dj.connecting = 0;
	if (Netgame.game_status == NET_STATUS_ENDLEVEL)
	{
		show_refusal(text_or(256, "The game is ending its level."));
		return 0;
	}
#if VK_GAME == 2
	if ((Netgame.gamemode == 5 || Netgame.gamemode == 6) && !HoardEquipped())
	{
		show_refusal("HOARD(.ham) not installed. You can't join.");
		return 0;
	}
#endif // VK_GAME == 2
	Network_status = NET_STATUS_BROWSING;
	const bool closed = Netgame.game_flag & 0x01;
	const bool open_seat = Netgame.numconnected == Netgame.max_numplayers || Netgame.numplayers < Netgame.max_numplayers || Netgame.RefusePlayers || Netgame.numconnected < Netgame.numplayers;
	// True when the host's record already has this pilot in the slot it names for this machine.
	// Such a player may come back even if the game is closed.
	const bool my_slot = Netgame.protocol.your_index < MAX_PLAYERS && Netgame.players[Netgame.protocol.your_index].callsign == Players[Player_num].callsign;
	if (!(Netgame.game_status == NET_STATUS_STARTING || (Netgame.game_status == NET_STATUS_PLAYING && !closed && open_seat) || my_slot))
	{
		show_refusal(Netgame.numplayers == Netgame.max_numplayers ? text_or(258, "The game is full.") : text_or(259, "The game is closed."));
		return 0;
	}
	Difficulty_level = Netgame.difficulty;
	Player_num = 1;
	net_udp_set_game_mode(Netgame.gamemode);
	return 1;
}

unsigned net_udp_send_request()
{
	// The request goes to the first slot that is still connected, which is the host as long as its
	// slot counts as connected. MAX_PLAYERS as the result tells the callers that nobody is left to
	// ask.
	unsigned slot = 0;
	while (slot < MAX_PLAYERS && Netgame.players[slot].connected == CONN_STATE_DISCONNECTED)
		++slot;
	if (slot == MAX_PLAYERS)
		return slot;
	UDP_Seq.type = UPK_REQUEST;
	UDP_Seq.callsign = Players[Player_num].callsign;
	// The host compares this with its own level, both for a join and when a player asks again for
	// a lost level start.
	UDP_Seq.connected = static_cast<uint8_t>(Current_level_num);
	UDP_Seq.rank = static_cast<uint8_t>(GetMyNetRanking());
	send_bytes(udp_write_sequence(UDP_Seq), Netgame.players[slot].addr);
	return slot;
}

int net_udp_send_sync()
{
	if (NumNetPlayerPositions < Netgame.max_numplayers)
	{
		show_messagef("Not enough start positions\n(set %d got %d)\nNetgame aborted", Netgame.max_numplayers, NumNetPlayerPositions);
		// Set before the game info below is written, so that the clients and the LAN are told of a
		// game without players.
		Netgame.numplayers = 0;
		for (unsigned i = 1; i < N_players && i < MAX_PLAYERS; ++i)
			if (Players[i].connected != CONN_STATE_DISCONNECTED)
			{
				send_bytes(udp_write_dump(DUMP_REASON_ABORTED), Netgame.players[i].addr);
				net_udp_send_game_info_t(Netgame.players[i].addr, &Netgame.players[i].addr, UPK_FULL_INFO);
			}
		net_udp_send_game_info_t(GBcast, nullptr, UPK_LITE_INFO);
		return -1;
	}
	Netgame.players[0].callsign = Players[Player_num].callsign;
	Players[Player_num].connected = CONN_STATE_PLAYING;
	net_udp_assign_start_positions(NumNetPlayerPositions);
	net_udp_update_netgame();
	// Must follow net_udp_update_netgame, which copies Network_status into the record. The host is
	// still waiting at that moment, so the other way round the record would not say that the game
	// is being played.
	Netgame.game_status = NET_STATUS_PLAYING;
	Netgame.segments_checksum = my_segments_checksum;
	sync_unanswered.fill(false);
	for (unsigned i = 1; i < N_players && i < MAX_PLAYERS; ++i)
		if (Players[i].connected != CONN_STATE_DISCONNECTED)
		{
			send_bytes(udp_write_full_info(UPK_SYNC, Netgame, static_cast<uint8_t>(i), NET_STATUS_PLAYING), Netgame.players[i].addr);
			// Stays set until the player's first position arrives. Until then net_udp_do_frame
			// sends the record again every second.
			sync_unanswered[i] = true;
		}
	last_sync_repeat = vkc::timer_query();
	// The host starts from the same record as its clients, through the same function. That
	// function looks for the local player at your_index, so it has to be the host's slot here.
	Netgame.protocol.your_index = 0;
	net_udp_read_sync_packet({}, false, Netgame.players[0].addr);
	return 0;
}

void RAIIsocket::reset(int fd)
{
	// The object owns its descriptor, so the old one is closed before the new one is taken. Called
	// without an argument, this simply closes the socket; the descriptor passed in must not be the
	// one already held.
	if (m_fd >= 0)
		close(m_fd);
	m_fd = fd;
}

void net_udp_set_messagebox(net_udp_messagebox_fn fn)
{
	messagebox_hook = fn;
}

uint16_t udp_port_from_arg(uint16_t arg)
{
	return arg < 1024 ? UDP_PORT_DEFAULT : arg;
}

namespace
{

// A socket bound to port; a port already taken is shown to the user
// unless quiet.
int open_bound_socket(RAIIsocket &sock, uint16_t port, bool shared, bool quiet = false)
{
	// The old socket goes first, as it may hold the very port that is to be bound again.
	sock.reset();
	const int fd = socket(AF_INET, SOCK_DGRAM, 0);
	if (fd < 0)
	{
		con_printf(CON_URGENT, "udp_open_socket: socket creation failed (port %i)", port);
		show_messagef("Port: %i\nCould not create socket.", port);
		return -1;
	}
	sock.reset(fd);
	if (shared)
	{
		const int reuse = 1;
		// This has to be set before bind to have an effect. It lets several programs on one
		// machine listen on the LAN port together.
		setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
	}
	_sockaddr sa{};
	sa.sin.sin_family = AF_INET;
	sa.sin.sin_addr.s_addr = htonl(INADDR_ANY);
	sa.sin.sin_port = htons(port);
	if (bind(fd, &sa.sa, sizeof(sa)) < 0)
	{
		con_printf(quiet ? CON_VERBOSE : CON_URGENT, "udp_open_socket: bind name to socket failed (port %i)", port);
		if (!quiet)
			show_messagef("Port: %i\nCould not bind name to socket.", port);
		// A socket that could not be bound is not kept, so the tests for an open socket elsewhere
		// see it as closed.
		sock.reset();
		return -1;
	}
	const int bcast = 1;
	// The system refuses to send to a broadcast address without this option, and the host
	// announces its game that way.
	setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &bcast, sizeof(bcast));
	return 0;
}

} // namespace

int udp_open_socket(RAIIsocket &sock, uint16_t port)
{
	return open_bound_socket(sock, port, false);
}

int udp_open_lan_socket()
{
	// Every program on this machine hears the LAN's broadcasts: the port
	// is shared, not taken.
	return open_bound_socket(UDP_Socket[1], UDP_PORT_DEFAULT, true);
}

int convert_text_portstring(std::string_view text, uint16_t &port, bool allow_privileged)
{
	unsigned long value = 0;
	const char *const end = text.data() + text.size();
	const auto r = std::from_chars(text.data(), end, value, 10);
	// The whole text has to be a decimal number: an empty text, a trailing letter or a leading
	// space is refused, and so is 70000, which does not fit in 16 bits. On failure port keeps its
	// value. Ports below 1024 need allow_privileged.
	if (text.empty() || r.ec != std::errc{} || r.ptr != end || value > 0xffff || (!allow_privileged && value < 1024))
	{
		const std::string shown(text);
		show_messagef("Illegal port \"%s\"", shown.c_str());
		return 0;
	}
	port = static_cast<uint16_t>(value);
	return 1;
}

int udp_dns_filladdr(_sockaddr &addr, std::size_t addrlen, int family, const char *host, uint16_t port)
{
	// Five digits and the ending zero are the most a 16-bit port can need.
	char service[8];
	std::snprintf(service, sizeof(service), "%hu", port);
	addrinfo hints{};
	hints.ai_family = family;
	hints.ai_socktype = SOCK_DGRAM;
	addrinfo *result = nullptr;
	if (getaddrinfo(host, service, &hints, &result) != 0 || !result)
	{
		con_printf(CON_URGENT, "udp_dns_filladdr (getaddrinfo) failed for host %s", host);
		show_messagef("Could not resolve address\n%s", host);
		// A family of 0 marks the address as unusable for whoever looks at it after a failure.
		addr.sa.sa_family = 0;
		if (result)
			freeaddrinfo(result);
		return -1;
	}
	if (result->ai_addrlen > addrlen)
	{
		con_printf(CON_URGENT, "Address too big for host %s", host);
		show_messagef("Address too big for host\n%s", host);
		addr.sa.sa_family = 0;
		freeaddrinfo(result);
		return EAI_BADFLAGS;
	}
	addr = {};
	// Only the first address found is used. The size was compared with addrlen above, so the copy
	// stays within addr.
	std::memcpy(&addr, result->ai_addr, result->ai_addrlen);
	freeaddrinfo(result);
	return 0;
}

void udp_init_broadcast_addresses()
{
	udp_dns_filladdr(GBcast, sizeof(GBcast), AF_INET, "255.255.255.255", UDP_PORT_DEFAULT);
}

int udp_receive_packet(RAIIsocket &sock, std::span<uint8_t, UPKT_MAX_SIZE + 1> buf, _sockaddr &from)
{
	if (!sock)
		return -1;
	from = {};
	socklen_t fromlen = sizeof(from);
	// Does not wait: with nothing there the result is negative and becomes 0. One byte less than
	// the buffer holds is read, which leaves room for a zero behind the data. Callers go on while
	// the result is above 0 and so empty the socket.
	const ssize_t n = recvfrom(sock.get(), buf.data(), UPKT_MAX_SIZE, MSG_DONTWAIT, &from.sa, &fromlen);
	if (n < 0)
		return 0;
	// Only datagrams that arrived count in the statistics.
	++UDP_num_recvfrom;
	UDP_len_recvfrom += static_cast<uint32_t>(n);
	if (static_cast<std::size_t>(n) < UPKT_MAX_SIZE)
		buf[static_cast<std::size_t>(n)] = 0;
	return static_cast<int>(n);
}

void vkz_sendto_t(int fd, std::span<const uint8_t> data, const _sockaddr &to)
{
	if (fd < 0)
		return;
	// A failed send is neither reported nor tried again. Ordinary data is replaced by newer data
	// soon, and what must arrive is repeated by the noloss queue.
	const ssize_t n = sendto(fd, data.data(), data.size(), 0, &to.sa, sizeof(to));
	if (n > 0)
	{
		++UDP_num_sendto;
		UDP_len_sendto += static_cast<uint32_t>(n);
	}
}

void net_udp_flush(RAIIsocket &sock)
{
	if (!sock)
		return;
	std::array<uint8_t, UPKT_MAX_SIZE + 1> buf;
	_sockaddr from;
	unsigned count = 0;
	// Drops what has piled up from an earlier state of the game, so that old packets are not taken
	// for answers in the new one.
	while (udp_receive_packet(sock, buf, from) > 0)
		++count;
	if (count)
		con_printf(CON_VERBOSE, "Flushed %u UDP packets from socket %i", count, sock.get());
}

void net_udp_close()
{
	for (auto &s : UDP_Socket)
		s.reset();
}

void net_udp_init()
{
	UDP_Socket[0].reset();
	UDP_Socket[1].reset();
	Netgame = {};
	UDP_MData_len = 0;
	net_udp_noloss_init_mdata_queue();
	// Forgets the last answers, so the first request to a newly hosted game is answered at once.
	full_request_seen = lite_request_seen = false;
	net_udp_reset_object_transfer();
	multi_new_game();
	net_udp_flush(UDP_Socket[0]);
	net_udp_flush(UDP_Socket[1]);
	if (!CGameArg.MplTrackerAddr.empty())
	{
		// The tracker socket takes any free port: one that another
		// program on this machine holds (which may have drawn the same
		// number) is drawn again, and only the last draw's failure is
		// shown.
		constexpr unsigned draws = 16;
		for (unsigned d = 0; d < draws; ++d)
		{
			int port;
			do
				port = d_rand() % 65535;
			while (port <= 1024);
			if (open_bound_socket(UDP_Socket[2], static_cast<uint16_t>(port), false, d + 1 < draws) == 0)
			{
				udp_dns_filladdr(TrackerSocket, sizeof(TrackerSocket), AF_INET, CGameArg.MplTrackerAddr.c_str(), CGameArg.MplTrackerPort);
				break;
			}
		}
	}
}

void udp_traffic_stat()
{
	const vkc::fix64 now = vkc::timer_query();
	// Reports come about one second apart, so the plain counts can be printed as amounts per
	// second.
	if (now <= last_traffic_time + 65535)
		return;
	last_traffic_time = now;
	con_printf(CON_DEBUG, "P#%u TRAFFIC - OUT: %fKB/s %iPPS IN: %fKB/s %iPPS", Player_num, UDP_len_sendto / 1024.0, static_cast<int>(UDP_num_sendto), UDP_len_recvfrom / 1024.0, static_cast<int>(UDP_num_recvfrom));
	UDP_num_sendto = UDP_len_sendto = UDP_num_recvfrom = UDP_len_recvfrom = 0;
}

void net_udp_listen(RAIIsocket &sock)
{
	if (!sock)
		return;
	// The index is worked out from the position in the array, so sock must be an element of
	// UDP_Socket and not a socket kept somewhere else.
	const unsigned slot = static_cast<unsigned>(&sock - UDP_Socket.data());
	std::array<uint8_t, UPKT_MAX_SIZE + 1> buf;
	_sockaddr from;
	for (int n; (n = udp_receive_packet(sock, buf, from)) > 0;)
		net_udp_process_packet({buf.data(), static_cast<std::size_t>(n)}, from, slot);
}

void net_udp_process_packet(std::span<const uint8_t> data, const _sockaddr &from, unsigned)
{
	if (data.empty())
		return;
	// From here on the first byte decides the type. Each case first checks who may send it and in
	// which status, then reads the packet, and changes the game only after both. A reader that
	// gives no value has found the packet malformed.
	const std::size_t len = data.size();
	const bool host = is_host();
	const auto refused = [&](const char *why)
	{
		con_printf(CON_VERBOSE, "UDP: packet type %u of %u bytes ignored: %s", data[0], static_cast<unsigned>(len), why);
	};
	switch (data[0])
	{
	case UPK_VERSION_REPLY:
		if (host || !from_host(from))
			return refused("not from the host");
		if (const auto v = udp_read_version_reply(data))
		{
			Netgame.protocol.program_iver = {v->major, v->minor, v->micro, v->protocol};
			// Distinct from 0, which means no answer yet, and from 1, a valid record.
			// net_udp_game_connect shows the version message on it.
			Netgame.protocol.valid = -1;
		}
		break;
	case UPK_FULL_INFO_REQUEST:
	case UPK_LITE_INFO_REQUEST:
		if (!host || len != UPKT_INFO_REQUEST_SIZE)
			return refused("not a request to a host");
		answer_info_request(data, from, data[0] == UPK_LITE_INFO_REQUEST);
		break;
	case UPK_FULL_INFO:
		if (host)
			return refused("the host asks nobody for game info");
		// While joining or playing the game's record comes only from its
		// host: another machine must not take the game over.
		if (Network_status != NET_STATUS_MENU && Network_status != NET_STATUS_BROWSING && !from_host(from))
			return refused("game info from another machine than the host");
		if (udp_read_full_info(data, Netgame))
		{
			Netgame.players[0].addr = from;
			// This tells net_udp_game_connect that the host has answered.
			Netgame.protocol.valid = 1;
		}
		break;
	case UPK_LITE_INFO:
		if (host)
			return refused("the host asks nobody for game info");
		// Unlike a full record this is accepted from any sender, because it only adds to or
		// changes the list of games and not the game being played.
		if (const auto l = udp_read_lite_info(data))
			net_udp_process_lite_info(*l, from);
		break;
	case UPK_DUMP:
		if (host || !from_host(from) || (Network_status != NET_STATUS_PLAYING && Network_status != NET_STATUS_WAITING))
			return refused("not from the host of a game being joined or played");
		if (const auto reason = udp_read_dump(data))
			process_dump(*reason);
		break;
	case UPK_ADD_PLAYER:
		if (const auto seq = udp_read_sequence(data); host || !from_host(from) || !seq || seq->type != UPK_ADD_PLAYER)
			return refused("not a new player from the host");
		else
			net_udp_new_player(*seq);
		break;
	case UPK_REQUEST:
	case UPK_QUIT_JOINING:
		if (const auto seq = udp_read_sequence(data); !host || !seq || seq->type != data[0])
			return refused("not a join request to a host");
		else if (data[0] == UPK_QUIT_JOINING)
			process_quit_joining(*seq, from);
		else
			process_request(*seq, from);
		break;
	case UPK_SYNC:
		// Only a waiting client takes it. The host repeats the record until it hears a position,
		// and a copy that arrives once the level runs must not put the ships back to their start.
		if (host || !from_host(from) || Network_status != NET_STATUS_WAITING || len > UPKT_FULL_INFO_MAX)
			return refused("not a level start from the host");
		try
		{
			net_udp_read_sync_packet(data, true, from);
		}
		catch (const std::runtime_error &e)
		{
			con_printf(CON_URGENT, "UDP: the level start failed: %s", e.what());
		}
		break;
	case UPK_OBJECT_DATA:
		if (const auto records = udp_read_object_data(data); host || !from_host(from) || Network_status != NET_STATUS_WAITING || !records)
			return refused("not object data from the host");
		else
			net_udp_read_object_data(*records);
		break;
	case UPK_PING:
		if (host || !from_host(from))
			return refused("not a ping from the host");
		if (const auto p = udp_read_ping(data))
		{
			for (unsigned i = 1; i < MAX_PLAYERS; ++i)
				Netgame.players[i].ping = p->ping[i - 1];
			// The host's time is returned untouched, so the host can measure the round trip with
			// its own clock and the two clocks need not agree.
			send_bytes(udp_write_pong({static_cast<uint8_t>(Player_num), p->host_time}), from);
		}
		break;
	case UPK_PONG:
		if (!host)
			return refused("a pong to a client");
		if (const auto p = udp_read_pong(data))
		{
			const unsigned pnum = p->pnum;
			if (pnum == 0 || pnum >= N_players || pnum >= MAX_PLAYERS || !(Netgame.players[pnum].addr == from))
				return refused("a pong from an address that is not its player's");
			// The time is the host's own, returned: one that is not in the
			// past is not an answer to a ping.
			const vkc::fix64 now = vkc::timer_query();
			if (p->host_time < 0 || p->host_time > now)
				return refused("a pong with a time that is not the host's");
			// The difference is limited to ten seconds before it is multiplied, so a very old time
			// cannot overflow. A round trip of 6554 ticks gives 6554 * 1000 / 65536 = 100 ms; a
			// full ten seconds gives 10000, which the next line cuts to 9999.
			const vkc::fix64 ms = std::min<vkc::fix64>(now - p->host_time, vkc::fix64{10} * 65536) * 1000 / 65536;
			Netgame.players[pnum].ping = static_cast<int>(std::min<vkc::fix64>(ms, 9999));
		}
		break;
	case UPK_ENDLEVEL_HOST:
		if (const auto e = udp_read_endlevel_host(data); host || !in_level() || !from_host(from) || !e)
			return refused("not the host's end of level");
		else if (!std::all_of(e->players.begin(), e->players.end(), [](const auto &p)
		                      { return known_connection_state(p.connected); }))
			return refused("an end of level with an unknown connection state");
		else
			read_endlevel_host(*e);
		break;
	case UPK_ENDLEVEL_CLIENT:
		if (!host || !in_level())
			return refused("not a client's end of level to a host in a level");
		if (const auto e = udp_read_endlevel_client(data); !e || e->pnum == 0 || e->pnum >= N_players || e->pnum >= MAX_PLAYERS || !(Netgame.players[e->pnum].addr == from))
			return refused("names a player not in the game");
		else if (!known_connection_state(e->connected))
			return refused("an end of level with an unknown connection state");
		else
			read_endlevel_client(*e);
		break;
	case UPK_PDATA:
		if (!(Game_mode & GM_NETWORK) || !in_level())
			return refused("no level is played");
		if (const auto p = udp_read_pdata(data))
			process_pdata(*p, data, from);
		else
			refused("a ship position of a wrong size");
		break;
	case UPK_MDATA:
	case UPK_MDATA_NEEDACK:
		if (const auto m = udp_read_mdata(data))
			process_mdata(*m, from);
		else
			refused("message data of a wrong size");
		break;
	case UPK_MDATA_ACK:
		// The sender's number is checked for range before it is used to look up the address. Only
		// the player that owes an acknowledgement can therefore settle it.
		if (const auto a = udp_read_mdata_ack(data); !a || a->sender >= MAX_PLAYERS || !(Netgame.players[a->sender].addr == from))
			return refused("not an acknowledgement from its player's address");
		else
			net_udp_noloss_got_ack(a->sender, a->origin, a->pkt_num);
		break;
	case UPK_TRACKER_VERIFIED:
	case UPK_TRACKER_GAME:
		if (!UDP_Socket[2] || !(from == TrackerSocket))
			return refused("not from the tracker");
		if (data[0] == UPK_TRACKER_VERIFIED)
			iTrackerVerified = 1;
		else
			udp_tracker_process_game(data);
		break;
	default:
		con_printf(CON_DEBUG, "unknown packet type received - type %i", data[0]);
		break;
	}
}

void net_udp_process_lite_info(const upk_lite_info &info, const _sockaddr &from)
{
	// Games of any other version are left out of the list without a word, since they could not be
	// joined.
	if (info.version != std::array<uint16_t, 3>{UDP_VERSION_MAJOR, UDP_VERSION_MINOR, UDP_VERSION_MICRO})
		return;
	UDP_netgame_info_lite entry{from, info};
	num_active_udp_changed = 1;
	unsigned i = 0;
	// A game is the same if both its ID and its name agree, the name without regard to case. The
	// address is not compared, so a game heard from the LAN and from the tracker appears once and
	// keeps the latest address.
	for (; i < num_active_udp_games; ++i)
		if (strcasecmp(Active_udp_games[i].info.game_name.data(), info.game_name.data()) == 0 && Active_udp_games[i].info.GameID == info.GameID)
			break;
	// Reached only with a full list and no match. A game that is already listed can still be
	// updated or removed then.
	if (i == UDP_MAX_NETGAMES)
		return;
#if VK_GAME == 2
	// The record has flags for the hoard modes that override its mode number: 0x08 alone makes it
	// mode 5, and 0x10 in addition makes it 6. net_udp_update_netgame sets the same bits on the
	// host.
	if (HoardEquipped() && (entry.info.game_flag & 0x08))
	{
		entry.info.game_status = NET_STATUS_PLAYING;
		entry.info.gamemode = (entry.info.game_flag & 0x10) ? 6 : 5;
	}
	if (entry.info.game_flag & 0x20)
		entry.info.game_status = NET_STATUS_ENDLEVEL;
	if (entry.info.game_flag & 0x40)
		entry.info.game_status = NET_STATUS_STARTING;
#endif // VK_GAME == 2
	const bool is_new = i == num_active_udp_games;
	Active_udp_games[i] = entry;
	if (is_new)
	{
		// A host that closes its game sends a last record with nobody connected. For an unknown
		// game the entry just written is then not counted; for a listed one the later entries move
		// up over it.
		if (entry.info.numconnected)
			++num_active_udp_games;
	}
	else if (entry.info.numconnected == 0)
	{
		std::move(Active_udp_games.begin() + i + 1, Active_udp_games.begin() + num_active_udp_games, Active_udp_games.begin() + i);
		--num_active_udp_games;
	}
}

void net_udp_update_netgame()
{
	unsigned connected = 0;
	for (unsigned i = 0; i < N_players && i < MAX_PLAYERS; ++i)
		if (Players[i].connected)
			++connected;
	Netgame.numconnected = static_cast<uint8_t>(connected);
#if VK_GAME == 2
	if (HoardEquipped())
	{
		// Both bits are cleared first, so a change from team hoard to another mode leaves nothing
		// behind.
		Netgame.game_flag &= static_cast<uint8_t>(~0x18);
		if (Game_mode & GM_HOARD)
			Netgame.game_flag |= (Game_mode & GM_TEAM) ? 0x18 : 0x08;
	}
#endif // VK_GAME == 2
	// While players are still being picked, net_udp_add_player and process_quit_joining keep the
	// record themselves. The kill tables and the status are copied only from the level start on.
	if (Network_status == NET_STATUS_STARTING)
		return;
	Netgame.numplayers = static_cast<uint8_t>(N_players);
	Netgame.game_status = static_cast<uint8_t>(Network_status);
	for (unsigned i = 0; i < MAX_PLAYERS; ++i)
	{
		Netgame.kills[i] = kill_matrix[i];
		Netgame.players[i].connected = Players[i].connected;
		Netgame.killed[i] = Players[i].net_killed_total;
		Netgame.player_kills[i] = Players[i].net_kills_total;
#if VK_GAME == 2
		Netgame.player_score[i] = Players[i].score;
#endif // VK_GAME == 2
	}
	Netgame.team_kills = team_kills;
	Netgame.levelnum = Current_level_num;
}

uint8_t net_udp_game_status()
{
	if (Network_status == NET_STATUS_ENDLEVEL || Control_center_destroyed)
		return NET_STATUS_ENDLEVEL;
	// The time limit counts in units of 300 seconds, and the game is reported as ending during its
	// last 30. With a limit of 2, which is 600 seconds, that begins after 570 seconds of level
	// time. The early status keeps new players from joining a level that is nearly over.
	if (Netgame.PlayTimeAllowed && static_cast<vkc::fix64>(Netgame.PlayTimeAllowed) * 300 * 65536 - ThisLevelTime < 30 * 65536)
		return NET_STATUS_ENDLEVEL;
	return Netgame.game_status;
}

void net_udp_send_game_info_t(const _sockaddr &to, const _sockaddr *player_address, upk_type type)
{
	if (is_host())
		net_udp_update_netgame();
	// Sent in place of the stored status and not written to Netgame, so telling others that the
	// level is ending does not change the host's own state.
	const uint8_t status = net_udp_game_status();
	if (type == UPK_LITE_INFO)
	{
		upk_lite_info l{};
		l.version = {UDP_VERSION_MAJOR, UDP_VERSION_MINOR, UDP_VERSION_MICRO};
		l.GameID = Netgame.protocol.GameID;
		l.levelnum = Netgame.levelnum;
		l.gamemode = Netgame.gamemode;
		l.RefusePlayers = Netgame.RefusePlayers;
		l.difficulty = Netgame.difficulty;
		l.game_status = status;
		l.numconnected = Netgame.numconnected;
		l.max_numplayers = Netgame.max_numplayers;
		l.game_flag = Netgame.game_flag;
		l.game_name = Netgame.game_name;
		l.mission_title = Netgame.mission_title;
		l.mission_name = Netgame.mission_name;
		send_bytes(udp_write_lite_info(l), to);
		return;
	}
	// The receiver finds itself in the record by this index. Without an address, or with one that
	// has no slot, it is told that it is not a player of the game.
	const int slot = player_address ? slot_of(*player_address) : -1;
	send_bytes(udp_write_full_info(type, Netgame, slot < 0 ? UDP_NOT_A_PLAYER : static_cast<uint8_t>(slot), status), to);
}

void net_udp_send_netgame_update()
{
	for (unsigned i = 1; i < N_players && i < MAX_PLAYERS; ++i)
		if (Players[i].connected)
			net_udp_send_game_info_t(Netgame.players[i].addr, &Netgame.players[i].addr, UPK_FULL_INFO);
	net_udp_send_game_info_t(GBcast, nullptr, UPK_LITE_INFO);
}

void net_udp_send_data(const uint8_t *data, unsigned len, int priority)
{
	if (len > UDP_MData.size())
		return;
	// A message is never split over two packets. If it does not fit behind the waiting ones, those
	// are sent first and it starts an empty buffer.
	if (UDP_MData_len + len > UDP_MData.size())
		flush_mdata();
	std::copy(data, data + len, UDP_MData.begin() + static_cast<std::ptrdiff_t>(UDP_MData_len));
	UDP_MData_len += len;
	if (priority == MULTI_PRIO_ACKED && noloss_active())
	{
		// Whatever was waiting in the buffer goes along in the same packet and so gets
		// acknowledged too. This keeps the messages in the order in which they were written.
		send_mdata_packet({UDP_MData.data(), UDP_MData_len}, Player_num, -1, true);
		UDP_MData_len = 0;
	}
	else if (priority > 0)
		flush_mdata();
}

void net_udp_send_mdata_direct(const uint8_t *data, unsigned len, unsigned pnum, int needack)
{
	// This path goes around the shared buffer to a single player. Without a network game, a
	// socket, data or a valid slot nothing is sent.
	if (!(Game_mode & GM_NETWORK) || !UDP_Socket[0] || len == 0 || pnum >= MAX_PLAYERS || len > UPKT_MDATA_MAX)
		return;
	// Clients know only the host as a partner, and the others would refuse such a packet. This is
	// an error in the calling code, not something the network can cause.
	if (!is_host() && pnum != 0)
		Error("similar/main/net_udp", __LINE__, __func__, "Client sent direct data to non-Host in net_udp_send_mdata_direct()!\n");
	if (needack && Netgame.PacketLossPrevention)
	{
		std::array<uint8_t, MAX_PLAYERS> ack;
		ack.fill(1);
		ack[pnum] = 0;
		// Written before the message is stored, since storing moves the packet number on, just as
		// in send_mdata_packet.
		send_bytes(udp_write_mdata(true, static_cast<uint8_t>(Player_num), UDP_mdata_trace[pnum].pkt_num_tosend, {data, len}), Netgame.players[pnum].addr);
		net_udp_noloss_add_queue_pkt(vkc::timer_query(), {data, len}, static_cast<uint8_t>(Player_num), ack);
		return;
	}
	send_bytes(udp_write_mdata(false, static_cast<uint8_t>(Player_num), 0, {data, len}), Netgame.players[pnum].addr);
}

void net_udp_timeout_check(vkc::fix64 now)
{
	for (unsigned i = 0; i < N_players && i < MAX_PLAYERS; ++i)
	{
		if (i == Player_num || Players[i].connected == CONN_STATE_DISCONNECTED)
			continue;
		auto &last = Netgame.players[i].LastPacketTime;
		// A time of 0 or one in the future is no usable start, so the five seconds (0x50000) begin
		// now. A player last heard at 100 s is dropped by the first check after 105 s, and as the
		// checks come once a second that is before about 106 s.
		if (last == 0 || last > now)
			last = now;
		else if (now > last + 0x50000)
			multi_disconnect_player(i);
	}
	last_timeout_time = now;
}

void net_udp_do_frame(int force, int listen)
{
	if (!(Game_mode & GM_NETWORK) || !UDP_Socket[0])
		return;
	vkc::timer_update();
	const vkc::fix64 now = vkc::timer_query();
	// Without a setting 30 position packets a second are sent, and any setting is held between 5
	// and 40. At 30 the distance between two is 65536 / 30 = 2184 ticks.
	const int pps = std::clamp<int>(Netgame.PacketsPerSec ? Netgame.PacketsPerSec : 30, 5, 40);
	if (force || now >= last_pdata_time + 65536 / pps)
	{
		last_pdata_time = now;
		send_pdata();
		multi_send_thief_frame();
	}
	if (force || now > last_mdata_time + 6552)
	{
		last_mdata_time = now;
		// The robots' messages are written before the flush so that they leave in the same packet.
		// This happens about ten times a second (6552 ticks), or at once when force is set.
		multi_send_robot_frame(0);
		flush_mdata();
	}
	net_udp_noloss_process_queue(now);
	// The end-of-level record is not acknowledged, so it is repeated every second once the control
	// center is gone.
	if (Control_center_destroyed && now > last_endlevel_time + 0xffff)
	{
		last_endlevel_time = now;
		net_udp_send_endlevel_packet();
	}
	if (is_host() && now > last_bcast_time + 0x9ffff)
	{
		last_bcast_time = now;
		net_udp_send_game_info_t(GBcast, nullptr, UPK_LITE_INFO);
	}
	udp_tracker_supervise(now);
	if (is_host())
		net_udp_joining_frame(now);
	if (is_host() && Network_status == NET_STATUS_PLAYING && now > last_sync_repeat + 0x10000)
	{
		last_sync_repeat = now;
		for (unsigned i = 1; i < N_players && i < MAX_PLAYERS; ++i)
			if (sync_unanswered[i] && Players[i].connected == CONN_STATE_PLAYING)
				send_bytes(udp_write_full_info(UPK_SYNC, Netgame, static_cast<uint8_t>(i), NET_STATUS_PLAYING), Netgame.players[i].addr);
	}
	if (now > PingTime + 0x10000)
	{
		send_pings(now);
		PingTime = now;
	}
	if (listen)
	{
		// Timeouts are checked only by a caller that also listens. Without listening no arrival
		// time would advance, and players would be dropped although their packets are waiting in
		// the socket.
		if (now > last_timeout_time + 0xffff)
			net_udp_timeout_check(now);
		for (auto &sock : UDP_Socket)
			net_udp_listen(sock);
	}
	udp_traffic_stat();
}

void net_udp_leave_game()
{
	// One last forced frame sends what is still in the buffer and reads what has arrived. It must
	// come before Game_mode changes below, because the frame does nothing outside a network game.
	net_udp_do_frame(1, 1);
	// Who this machine counts in the game as it leaves, in slot order:
	// the machines of one game can be compared on it.
	std::string in_game;
	unsigned count = 0;
	for (unsigned i = 0; i < N_players && i < MAX_PLAYERS; ++i)
		if (i == Player_num || Players[i].connected != CONN_STATE_DISCONNECTED)
		{
			in_game += " '";
			in_game += Players[i].callsign.data();
			in_game += "'";
			++count;
		}
	con_printf(CON_DEBUG, "UDP: leaving a game of %u players:%s", count, in_game.c_str());
	if (is_host())
	{
		// The others and the LAN learn that the game is gone.
		const unsigned players = N_players;
		// With N_players at 0 the update inside net_udp_send_game_info_t counts nobody as
		// connected, and a lite record like that makes the receivers take the game off their
		// lists. The real number is kept for the loop and put back afterwards.
		N_players = 0;
		Netgame.numplayers = 0;
		for (unsigned i = 1; i < players && i < MAX_PLAYERS; ++i)
			if (Players[i].connected != CONN_STATE_DISCONNECTED)
				net_udp_send_game_info_t(Netgame.players[i].addr, &Netgame.players[i].addr, UPK_FULL_INFO);
		net_udp_send_game_info_t(GBcast, nullptr, UPK_LITE_INFO);
		N_players = players;
		if (Netgame.Tracker)
			udp_tracker_unregister();
	}
	Players[Player_num].connected = CONN_STATE_DISCONNECTED;
	Game_mode = GM_GAME_OVER;
	Network_status = NET_STATUS_MENU;
	net_udp_flush(UDP_Socket[0]);
	net_udp_flush(UDP_Socket[1]);
	// Comes last, as the farewell records and the message to the tracker above need open sockets.
	net_udp_close();
}

void net_udp_disconnect_player(unsigned pnum)
{
	if (pnum < MAX_PLAYERS)
	{
		Netgame.players[pnum].connected = CONN_STATE_DISCONNECTED;
		// Nothing more is repeated to a player who has gone, and the join below must not go on
		// waiting for its first position.
		sync_unanswered[pnum] = false;
	}
	if (VerifyPlayerJoined == static_cast<int>(pnum))
		VerifyPlayerJoined = -1;
}

namespace
{

const char *menu_text_or(int n, const char *fallback)
{
	const char *const t = menu_text(n);
	return t && *t ? t : fallback;
}

// The host's wait for its players at a level start: they are ready when
// each has asked for the level (or left).
int net_udp_request_poll(newmenu *, const d_event &event, void *)
{
	if (event.type != EVENT_WINDOW_DRAW)
		return 0;
	for (auto &sock : UDP_Socket)
		net_udp_listen(sock);
	const vkc::fix64 now = vkc::timer_query();
	// Players that stop answering become disconnected here, and the test below no longer waits for
	// them.
	if (now > last_timeout_time + 0xffff)
		net_udp_timeout_check(now);
	if (N_players == 0)
		return -2;
	for (unsigned i = 0; i < N_players && i < MAX_PLAYERS; ++i)
		if (Players[i].connected != CONN_STATE_DISCONNECTED && Players[i].connected != CONN_STATE_PLAYING)
			return 0;
	// This value closes the menu, and net_udp_wait_for_requests takes it as the sign that everyone
	// is ready.
	return -2;
}

// 0 when every player is ready (or the host goes on alone), -1 when the
// host abandons the level start.
int net_udp_wait_for_requests()
{
	Network_status = NET_STATUS_WAITING;
	// Requests that were waiting in the socket are thrown away. That costs little, as a client
	// that is waiting asks again after two seconds.
	net_udp_flush(UDP_Socket[0]);
	net_udp_flush(UDP_Socket[1]);
	Players[Player_num].connected = CONN_STATE_PLAYING;
	// Each player is ready again once it asks for this level.
	for (unsigned i = 0; i < N_players && i < MAX_PLAYERS; ++i)
		if (i != Player_num && Players[i].connected != CONN_STATE_DISCONNECTED)
		{
			Players[i].connected = CONN_STATE_WAITING;
			// The time since the last level may have been long, so each player gets a full five
			// seconds from now before it can time out.
			Netgame.players[i].LastPacketTime = vkc::timer_query();
		}
	last_timeout_time = vkc::timer_query();
	con_printf(CON_NORMAL, "UDP: waiting for %u players to start level %d", N_players ? N_players - 1 : 0, Current_level_num);
	for (;;)
	{
		newmenu_item item{};
		nm_set_item_text(item, menu_text_or(251, "Waiting for the other players"));
		if (newmenu_do2(nullptr, menu_text_or(234, "Wait"), 1, &item, net_udp_request_poll, nullptr) == -2)
			return 0;
		// Reached when the menu was closed in another way than by the poll. Yes tells the clients
		// and gives up, no goes back to waiting, and the third button starts at once.
		const int choice = nm_messagebox_str(nullptr, cstring_tie<5>(menu_text_or(32, "Yes"), menu_text_or(33, "No"), menu_text_or(550, "Start now")), menu_text_or(551, "Abort the level start?"));
		if (choice == 0)
		{
			for (unsigned i = 1; i < N_players && i < MAX_PLAYERS; ++i)
				if (Players[i].connected != CONN_STATE_DISCONNECTED)
					send_bytes(udp_write_dump(DUMP_REASON_ABORTED), Netgame.players[i].addr);
			return -1;
		}
		if (choice == 2)
		{
			// With one player left the level start that follows sends no records to anybody, and
			// the host plays alone.
			N_players = 1;
			return 0;
		}
	}
}

// The client's wait for the host's level-start record.
int net_udp_sync_poll(newmenu *, const d_event &event, void *userdata)
{
	if (event.type != EVENT_WINDOW_DRAW)
		return 0;
	auto &last_request = *static_cast<vkc::fix64 *>(userdata);
	for (auto &sock : UDP_Socket)
		net_udp_listen(sock);
	// A handler called by the listening above may have started the level or sent this client away.
	// Either way the status has changed and the menu closes; the caller tells the two apart by the
	// status.
	if (Network_status != NET_STATUS_WAITING || Netgame.players[0].connected == CONN_STATE_DISCONNECTED)
		return -2;
	// A player entering a running game gets its objects from the host without asking again. For
	// the others a request goes out every two seconds, which also shows the host that they are
	// still there.
	if (!Network_rejoined)
	{
		const vkc::fix64 now = vkc::timer_query();
		if (now > last_request + 0x20000)
		{
			last_request = now;
			if (net_udp_send_request() == MAX_PLAYERS)
				return -2;
		}
	}
	return 0;
}

// Back to the menus: this machine leaves the network game.
void net_udp_abandon_level()
{
	Players[Player_num].connected = CONN_STATE_DISCONNECTED;
	// The state was set to disconnected just before, so this packet tells the other side that this
	// machine is out. It has to go before the sockets are closed.
	net_udp_send_endlevel_packet();
	if (Game_wind)
		vkc::window_close(Game_wind);
	show_menus();
	net_udp_close();
	Game_mode = GM_GAME_OVER;
	Network_status = NET_STATUS_MENU;
}

} // namespace

bool net_udp_noloss_delivery_step(vkc::fix64 now)
{
	if (!noloss_active() || !is_host())
		return true;
	std::array<uint8_t, UPKT_MAX_SIZE + 1> buf;
	_sockaddr from;
	// This reads the game socket itself instead of using net_udp_listen: only acknowledgements and
	// join requests are looked at, and other packets are dropped while the host waits.
	for (int n; (n = udp_receive_packet(UDP_Socket[0], buf, from)) > 0;)
	{
		const std::span<const uint8_t> data{buf.data(), static_cast<std::size_t>(n)};
		if (data[0] == UPK_MDATA_ACK)
			net_udp_process_packet(data, from, 0);
		else if (data[0] == UPK_REQUEST)
		{
			// A player asks for a level only once it has what sent it
			// there: its acknowledgements may have been lost, the
			// messages were not.
			const int slot = slot_of(from);
			if (slot > 0 && static_cast<unsigned>(slot) < N_players && Players[slot].connected != CONN_STATE_DISCONNECTED)
				for (unsigned q = 0; q < UDP_mdata_queue_highest; ++q)
					UDP_mdata_queue[q].player_ack[slot] = 1;
		}
	}
	net_udp_noloss_process_queue(now);
	// True means nothing is left to deliver. A player that stays silent cannot hold this up for
	// good, as the queue gives up a message after about five seconds.
	return UDP_mdata_queue_highest == 0;
}

namespace
{

int noloss_delivery_poll(newmenu *, const d_event &event, void *)
{
	if (event.type != EVENT_WINDOW_DRAW)
		return 0;
	vkc::timer_update();
	return net_udp_noloss_delivery_step(vkc::timer_query()) ? -2 : 0;
}

} // namespace

void net_udp_noloss_deliver_all()
{
	vkc::timer_update();
	// Tried once without a menu, so that no box flashes up when everything has already been
	// acknowledged.
	if (net_udp_noloss_delivery_step(vkc::timer_query()))
		return;
	con_printf(CON_VERBOSE, "UDP: waiting for every player to acknowledge %u stored messages", UDP_mdata_queue_highest);
	newmenu_item item{};
	nm_set_item_text(item, menu_text_or(251, "Waiting for the other players"));
	newmenu_do2(nullptr, menu_text_or(234, "Wait"), 1, &item, noloss_delivery_poll, nullptr);
}

int net_udp_wait_for_sync()
{
	Network_status = NET_STATUS_WAITING;
	const unsigned slot = net_udp_send_request();
	if (slot == MAX_PLAYERS)
		return -1;
	char line[128];
	std::snprintf(line, sizeof(line), "%s\n'%s' %s", menu_text_or(252, "Waiting for"), Netgame.players[slot].callsign.data(), menu_text_or(253, "to start the level"));
	std::array<newmenu_item, 2> items{};
	nm_set_item_text(items[0], line);
	nm_set_item_text(items[1], menu_text_or(251, ""));
	// The request above counts as the first, so the poll sends the next one two seconds later.
	vkc::fix64 last_request = vkc::timer_query();
	con_printf(CON_NORMAL, "UDP: waiting for the host to start level %d", Current_level_num);
	for (;;)
	{
		const int r = newmenu_do2(nullptr, menu_text_or(234, "Wait"), static_cast<unsigned>(items.size()), items.data(), net_udp_sync_poll, &last_request);
		// A press on one of the two lines returns its index and does not end the wait. Only a
		// negative result or a changed status does.
		if (r >= 0 && Network_status == NET_STATUS_WAITING)
			continue;
		break;
	}
	if (Network_status == NET_STATUS_PLAYING)
		return 0;
	// The host may still count this player in, so it is told of the withdrawal;
	// process_quit_joining then frees the slot or stops sending the objects.
	send_bytes(udp_write_sequence({UPK_QUIT_JOINING, Players[Player_num].callsign, 0, 0}), Netgame.players[0].addr);
	N_players = 0;
	Game_mode = GM_GAME_OVER;
	return -1;
}

int net_udp_level_sync()
{
	UDP_MData_len = 0;
	// Every machine passes here at the same point of the game, so the packet numbers start at 1 on
	// both ends together. Stored messages of the last level are lost by this, and must have been
	// delivered before.
	net_udp_noloss_init_mdata_queue();
	net_udp_flush(UDP_Socket[0]);
	net_udp_flush(UDP_Socket[1]);
	int r;
	if (!is_host())
		r = net_udp_wait_for_sync();
	else if ((r = net_udp_wait_for_requests()) == 0)
		r = net_udp_send_sync();
	if (r == 0)
	{
		con_printf(CON_NORMAL, "UDP: level %d started with %u players", Current_level_num, N_players);
		return 0;
	}
	net_udp_abandon_level();
	return -1;
}

void net_udp_send_endlevel_packet()
{
	// The packet has one byte for the seconds. A countdown below zero is sent as 0 and one above
	// 255 as 255, where a plain cast would turn -1 into 255.
	const uint8_t seconds = static_cast<uint8_t>(std::clamp(Countdown_seconds_left, 0, 255));
	if (!is_host())
	{
		upk_endlevel_client e{};
		e.pnum = static_cast<uint8_t>(Player_num);
		e.connected = Players[Player_num].connected;
		e.seconds_left = seconds;
		e.kills = Players[Player_num].net_kills_total;
		e.killed = Players[Player_num].net_killed_total;
		// A client reports only its own row and totals. The host gathers these and sends the whole
		// table to everyone.
		std::copy(kill_matrix[Player_num].begin(), kill_matrix[Player_num].end(), e.kill_row.begin());
		send_bytes(udp_write_endlevel_client(e), Netgame.players[0].addr);
		return;
	}
	upk_endlevel_host e{};
	e.seconds_left = seconds;
	for (unsigned i = 0; i < MAX_PLAYERS; ++i)
	{
		e.players[i] = {Players[i].connected, Players[i].net_kills_total, Players[i].net_killed_total};
		e.kill_matrix[i] = kill_matrix[i];
	}
	const auto packet = udp_write_endlevel_host(e);
	for (unsigned i = 1; i < N_players && i < MAX_PLAYERS; ++i)
		if (Players[i].connected != CONN_STATE_DISCONNECTED)
			send_bytes(packet, Netgame.players[i].addr);
}

int net_udp_endlevel(int *secret)
{
	bool in_table = false;
	if (Current_mission)
		for (unsigned i = 0; i < Current_mission->n_secret_levels; ++i)
			if (Current_mission->secret_level_table[i] == Current_level_num)
				in_table = true;
#if VK_GAME == 1
	// Here the value is only ever set, not cleared, so the caller has to start it at 0.
	if (in_table)
		*secret = 1;
#else
	*secret = in_table && Current_mission->vornask_version == Mission_path::vornask_version_type::vornask1 ? 1 : 0;
#endif // VK_GAME == 1
	// From now on received countdowns may shorten the local one and join requests are refused. It
	// is set before listening, so the packets already waiting are handled under the new status.
	Network_status = NET_STATUS_ENDLEVEL;
	for (auto &sock : UDP_Socket)
		net_udp_listen(sock);
	net_udp_send_endlevel_packet();
	const vkc::fix64 now = vkc::timer_query();
	// Loading and score screens bring long silences. Every player starts the time between levels
	// with a full timeout.
	for (unsigned i = 0; i < N_players && i < MAX_PLAYERS; ++i)
		Netgame.players[i].LastPacketTime = now;
	// The record goes out three times in all, because it is not acknowledged and a single one
	// could be lost.
	net_udp_send_endlevel_packet();
	net_udp_send_endlevel_packet();
	net_udp_update_netgame();
	return 0;
}

int net_udp_kmatrix_poll1(newmenu *, const d_event &event, void *)
{
	if (event.type == EVENT_WINDOW_DRAW)
		net_udp_do_frame(false, true);
	return 0;
}

int net_udp_kmatrix_poll2(newmenu *, const d_event &event, void *)
{
	// One question shows at a time: its opening time is kept here.
	static vkc::fix64 opened;
	if (event.type == EVENT_WINDOW_CREATED)
		opened = vkc::timer_query();
	if (event.type != EVENT_WINDOW_DRAW)
		return 0;
	net_udp_do_frame(false, true);
	// The question closes by itself after three seconds (0x30000), with the same result the other
	// polls use to end their menu.
	return vkc::timer_query() > opened + 0x30000 ? -2 : 0;
}

} // namespace vks
