/*
 * The UDP network game: sockets and addresses, the packet listener, the
 * game-info exchange and the game list, and the message data that carries
 * the game's messages between machines.
 */
#pragma once

#include "vkconfig.h"
#include "event.h"
#include "maths.h"
#include "net_udp-addr.h"
#include "net_udp-packet.h"
#include "object.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vkc
{
struct grs_font;
} // namespace vkc

namespace vks
{

// A player asks to join a game whose host decides: the host's answer is
// awaited, given (1) and the team chosen for the player (team games).
extern int WaitForRefuseAnswer, RefuseThisPlayer, RefuseTeam;
// The mission list's callback for a hosted game: whether a game started.
int net_udp_setup_game();
// Join a game by its address.
void net_udp_manual_join_game();
// The list of games on the LAN and at the tracker.
void net_udp_list_join_game();
// A game's or mission's name as a line of the game list shows it: at most
// its first 15 characters, tabs skipped, while the summed width of the
// characters in font stays below limit; the character that reaches the
// limit becomes "..." and the name ends there. Without a font only the 15
// characters count.
std::string net_udp_list_name(const char *name, const vkc::grs_font *font, float limit);
// Host, before the first level: the players who asked to join are ticked
// into the game's slots (and teams chosen in team games): 1 to start.
int net_udp_select_players();

// Where the network game stands on this machine.
constexpr int NET_STATUS_MENU = 0, NET_STATUS_PLAYING = 1, NET_STATUS_BROWSING = 2, NET_STATUS_WAITING = 3, NET_STATUS_STARTING = 4, NET_STATUS_ENDLEVEL = 5;
extern int Network_status;

// The port LAN games are announced on and the tracker's default port.
constexpr uint16_t UDP_PORT_DEFAULT = 42424;
constexpr uint16_t TRACKER_PORT_DEFAULT = 42420;

// One socket descriptor, closed (-1) or open; closed when it goes.
class RAIIsocket
{
	int m_fd = -1;

      public:
	RAIIsocket() = default;
	RAIIsocket(const RAIIsocket &) = delete;
	RAIIsocket &operator=(const RAIIsocket &) = delete;
	~RAIIsocket() { reset(); }
	void reset(int fd = -1);
	int get() const { return m_fd; }
	explicit operator bool() const { return m_fd >= 0; }
};

// The game socket, the LAN discovery socket (port 42424 when the game
// port is another) and the tracker socket.
extern std::array<RAIIsocket, 3> UDP_Socket;
// The game socket's port.
extern uint16_t UDP_MyPort;
// The LAN broadcast address (port 42424) and the tracker's address.
extern _sockaddr GBcast, TrackerSocket;
// Datagrams and bytes sent and received since the last statistics line.
extern uint32_t UDP_num_sendto, UDP_len_sendto, UDP_num_recvfrom, UDP_len_recvfrom;

// How the UDP layer shows a failure to the user: a message box with one
// button by default; tests put their own in its place (null restores it).
using net_udp_messagebox_fn = void (*)(const char *text);
void net_udp_set_messagebox(net_udp_messagebox_fn fn);
// Show a failure the way the UDP layer does.
void net_udp_show_message(const char *text);

// The game port from the command line's: below 1024 it is 42424.
uint16_t udp_port_from_arg(uint16_t arg);
// Open sock on port (closing what it held): 0, or -1 after showing why.
int udp_open_socket(RAIIsocket &sock, uint16_t port);
// Open the LAN discovery socket (1) on 42424, shared with the other
// programs of this machine: 0, or -1 after showing why.
int udp_open_lan_socket();
// A port typed by the user: 1 and port set when text is a whole decimal
// number of 16 bits, at least 1024 unless privileged ports are allowed;
// otherwise 0 after showing "Illegal port".
int convert_text_portstring(std::string_view text, uint16_t &port, bool allow_privileged);
// Resolve host and port into addr (IPv4): 0, or negative after showing why.
int udp_dns_filladdr(_sockaddr &addr, std::size_t addrlen, int family, const char *host, uint16_t port);
void udp_init_broadcast_addresses();
// One waiting datagram into buf (at most 1024 bytes, a zero after a shorter
// one) and its source: its length, 0 when none waits, -1 on a closed socket.
int udp_receive_packet(RAIIsocket &sock, std::span<uint8_t, UPKT_MAX_SIZE + 1> buf, _sockaddr &from);
// Send one datagram from fd (counted when sent).
void vkz_sendto_t(int fd, std::span<const uint8_t> data, const _sockaddr &to);
// Drop every datagram waiting on sock.
void net_udp_flush(RAIIsocket &sock);
void net_udp_close();
// Reset before a network game is hosted or joined.
void net_udp_init();
// Once a second: the traffic line of the log.
void udp_traffic_stat();

// Drain sock, handling each datagram.
void net_udp_listen(RAIIsocket &sock);
// Handle one datagram that came from from on socket slot sock.
void net_udp_process_packet(std::span<const uint8_t> data, const _sockaddr &from, unsigned sock);

// The games the game list knows: their lite records and source addresses.
constexpr std::size_t UDP_MAX_NETGAMES = 900;
struct UDP_netgame_info_lite
{
	_sockaddr game_addr;
	upk_lite_info info;
};
extern std::array<UDP_netgame_info_lite, UDP_MAX_NETGAMES> Active_udp_games;
extern unsigned num_active_udp_games;
extern int num_active_udp_changed;

// Build and send a full (or sync) or lite record to to; the addressee's
// slot comes from player_address when it is one of the players.
void net_udp_send_game_info_t(const _sockaddr &to, const _sockaddr *player_address, upk_type type);
void net_udp_update_netgame();
void net_udp_send_netgame_update();
// The game status a record reports.
uint8_t net_udp_game_status();
// Add a lite record from from to the game list.
void net_udp_process_lite_info(const upk_lite_info &info, const _sockaddr &from);

// Messages for the other machines: appended to the message data, which
// leaves with the next frame's packet or at once (priority 1 and 2).
void net_udp_send_data(const uint8_t *data, unsigned len, int priority);
void net_udp_send_mdata_direct(const uint8_t *data, unsigned len, unsigned pnum, int needack);
// The network frame: listen, send what is due.
void net_udp_do_frame(int force, int listen);
// Disconnect the players not heard from for 5 s.
void net_udp_timeout_check(vkc::fix64 now);
void net_udp_leave_game();
void net_udp_disconnect_player(unsigned pnum);
// Whether the object transfer to a joining player already passed objnum
// (a change to it must then be sent as a message); false when no transfer
// runs.
int net_udp_objnum_is_past(objnum_t objnum);
// Every machine at every level start: the host waits for its players and
// sends each the level-start record, a client waits for it. 0 when the
// level is played, -1 when the network game was abandoned.
int net_udp_level_sync();
// Client: ask the host to start the level and wait for its record: 0
// when playing, -1 on failure or cancel.
int net_udp_wait_for_sync();
void net_udp_send_endlevel_packet();
// The local player's level ends: tell the others (three times) and wait in
// the end-of-level state; secret is set for a level of the mission's
// secret-level table. Returns 0.
int net_udp_endlevel(int *secret);
struct newmenu;
// The end-of-level screens' callbacks: both run the network frame on each
// draw; the second closes its menu 3 s after the menu opened.
int net_udp_kmatrix_poll1(newmenu *menu, const vkc::d_event &event, void *userdata);
int net_udp_kmatrix_poll2(newmenu *menu, const vkc::d_event &event, void *userdata);

// Loss prevention: per receiver, packets numbered 1 to 102400 (then 1
// again); the store of sent packets not yet acknowledged by all their
// receivers, resent every quarter second and given up after 5 s.
constexpr uint32_t UDP_MDATA_PKT_NUM_MAX = 102400;
constexpr std::size_t UDP_MDATA_STOR_QUEUE_SIZE = 1024;
constexpr std::size_t UDP_MDATA_STOR_MIN_FREE_2JOIN = 384;
// What this machine has received from one slot, and the next number it
// gives a packet for that slot.
struct UDP_mdata_check
{
	std::array<uint32_t, UDP_MDATA_STOR_QUEUE_SIZE> pkt_num;
	unsigned cur_slot;
	uint32_t pkt_num_torecv, pkt_num_tosend;
};
struct UDP_mdata_store
{
	vkc::fix64 pkt_initial_timestamp;
	std::array<vkc::fix64, MAX_PLAYERS> pkt_timestamp;
	std::array<uint32_t, MAX_PLAYERS> pkt_num;
	uint8_t used, Player_num;
	uint16_t data_size;
	std::array<uint8_t, MAX_PLAYERS> player_ack;
	std::array<uint8_t, UPKT_MDATA_MAX> data;
};
extern std::array<UDP_mdata_check, MAX_PLAYERS> UDP_mdata_trace;
extern std::array<UDP_mdata_store, UDP_MDATA_STOR_QUEUE_SIZE> UDP_mdata_queue;
extern unsigned UDP_mdata_queue_highest;
void net_udp_noloss_init_mdata_queue();
void net_udp_noloss_clear_mdata_trace(unsigned slot);
// Store a packet sent to the slots whose flag in player_ack is 0.
void net_udp_noloss_add_queue_pkt(vkc::fix64 time, std::span<const uint8_t> data, uint8_t originator, const std::array<uint8_t, MAX_PLAYERS> &player_ack);
// Resend what is due and drop what was acknowledged or given up.
void net_udp_noloss_process_queue(vkc::fix64 now);
// A numbered packet from trace slot t arrived from from: acknowledged when
// it is the next one or one already had; true when it is to be processed.
bool net_udp_noloss_validate_mdata(uint32_t pkt_num, unsigned t, uint8_t originator, const _sockaddr &from);
// Slot a acknowledged packet pkt_num of originator o.
void net_udp_noloss_got_ack(unsigned a, uint8_t o, uint32_t pkt_num);
// The host, before it starts the level again (which forgets the store):
// one step of waiting for its players to acknowledge every stored message
// (resent as they fall due, given up on as usual); a player that asks for
// the level counts as having had them all, and every other packet is
// dropped (the level start drops them anyway). True once nothing is left
// to wait for.
bool net_udp_noloss_delivery_step(vkc::fix64 now);
// Those steps, in a wait box, until nothing is left.
void net_udp_noloss_deliver_all();

// The tracker: the messages to it and its supervision. Verified is set
// when the tracker confirmed the registration.
extern int iTrackerVerified;
extern vkc::fix64 iLastQuery;
extern int iAttempts;
std::vector<uint8_t> udp_tracker_register_message();
std::vector<uint8_t> udp_tracker_unregister_message();
std::vector<uint8_t> udp_tracker_reqgames_message();
void udp_tracker_register();
void udp_tracker_unregister();
void udp_tracker_reqgames();
// Once a network frame while the game is registered.
void udp_tracker_supervise(vkc::fix64 now);
// A game the tracker lists (UPK_TRACKER_GAME) into the game list.
void udp_tracker_process_game(std::span<const uint8_t> data);

// Joining and the level start. The game mode of a game's mode number
// (anarchy 0 to bounty 7), with the kill list's mode.
void net_udp_set_game_mode(int gamemode);
// The host's join record of the local pilot (an UPK_REQUEST).
extern upk_sequence UDP_Seq;
// Host, select-players step: take a join request into the next slot.
void net_udp_add_player(const upk_sequence &their, const _sockaddr &from);
// Host, in a game: answer a join request (refusals go out as UPK_DUMP).
void net_udp_welcome_player(const upk_sequence &their, const _sockaddr &from);
// Client: the host announced a player in slot their.connected.
void net_udp_new_player(const upk_sequence &their);
// Send UPK_DUMP with reason; on the host every slot of that address
// leaves the game.
void net_udp_dump_player(const _sockaddr &to, uint8_t reason);
// Host, level start: give each playing slot a start position (its own in
// co-operative games, distinct ones otherwise) among count positions.
void net_udp_assign_start_positions(unsigned count);
// Apply a synchronisation record (null: the current Netgame, on the host).
// Throws level_checksum_mismatch or local_player_not_playing.
struct level_checksum_mismatch : std::runtime_error
{
	level_checksum_mismatch()
	    : std::runtime_error("level checksum mismatch") {}
};
struct local_player_not_playing : std::runtime_error
{
	local_player_not_playing()
	    : std::runtime_error("local player not playing") {}
};
void net_udp_read_sync_packet(std::span<const uint8_t> data, bool from_record, const _sockaddr &from);
// A join attempt of the join menus: the host's address, the state
// (0 idle, 1 waiting for the first full info, 2 for the confirming one),
// when it started and when info was last asked for.
struct direct_join
{
	_sockaddr host_addr;
	int connecting;
	vkc::fix64 start_time, last_time;
};
// Begin a join attempt of the game at host.
void net_udp_start_connect(direct_join &dj, const _sockaddr &host);
// One step of a join attempt, run on every idle event of the join menus:
// 1 when the game is joined (the local player is slot 1 of the game's
// mode; the menu then starts the level), else 0; a failure shows why and
// ends the attempt.
int net_udp_game_connect(direct_join &dj);
// How the game's info is put before the user: whether to join. Tests put
// their own in its place (null restores the menu).
using net_udp_game_info_fn = bool (*)();
void net_udp_set_game_info_prompt(net_udp_game_info_fn fn);
bool net_udp_show_game_info();

// Client: ask the first connected slot (the host) to start the level with
// it; the slot asked, or 8 when no slot is connected.
unsigned net_udp_send_request();
// Host, once the players are ready: give them their start positions, send
// each the level-start record and apply it here. 0, or -1 when the level
// has too few start positions (the others are sent away).
int net_udp_send_sync();

// A player joining a game in progress, on the host: the join record of the
// player being sent the game (connected: its slot), whether it took a new
// slot, and the slot that has yet to send its first position (-1 none).
extern upk_sequence UDP_sync_player;
extern int Network_player_added, VerifyPlayerJoined;
// The object transfer: running, the next object to look at (-1 before the
// opening record), the pass (0: objects of the joiner or of nobody, 1:
// those of the other players) and the count sent; then the extras' step
// (9 down to 0) and the slot that gets them (-1 none).
extern int Network_send_objects, Network_send_objnum, Network_send_object_mode, Network_send_objects_count;
extern int Network_sending_extras, Player_joining_extras;
// No transfer runs to or from this machine, no restricted-game question
// waits (a game is hosted or joined).
void net_udp_reset_object_transfer();
// Host: one step of the transfer and one of the extras, each at most once
// in 1/50 s.
void net_udp_send_objects();
void net_udp_send_extras();
// Host, in a network frame: the transfer or the extras due, the joiner's
// level start again every second until its first position, and the end of
// a restricted game's wait for an answer.
void net_udp_joining_frame(vkc::fix64 now);
// Host: a join request to a restricted game, which the host lets in with
// the accept key (RefuseThisPlayer; RefuseTeam in team games).
void net_udp_restricted_request(const upk_sequence &their, const _sockaddr &from);
extern std::array<char, CALLSIGN_LEN + 1> RefusePlayerName;
extern vkc::fix64 RefuseTimeLimit;
// Host: the joiner at from with callsign withdrew; a transfer to it stops.
void net_udp_stop_transfer_to(const _sockaddr &from, const callsign_t &callsign);
// The blown monitors of the mine as bits in their order among the mine's
// monitors, and the same applied to a freshly loaded mine.
uint32_t net_udp_create_monitor_vector();
void net_udp_apply_monitor_vector(uint32_t vector);
// Joining machine: the object records of one UPK_OBJECT_DATA packet from
// the host.
void net_udp_read_object_data(std::span<const upk_object_record> records);
// Joining machine, at the level start of a game in progress: the objects
// are complete (a transfer whose closing record was lost ends here); false
// after showing that the join failed.
bool net_udp_objects_received();

} // namespace vks
