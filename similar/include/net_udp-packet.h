/*
 * The packets of the UDP network game: their types and byte layouts, each
 * written by one function and read by one that takes the whole datagram
 * and answers whether it held a record of that type. Readers never step
 * outside the datagram; they check sizes, not what the numbers name.
 */
#pragma once

#include "vkconfig.h"
#include "gameseg.h"
#include "player.h"
#include "playsave.h"
#include "vecmat.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vks
{

enum upk_type : uint8_t
{
	UPK_VERSION_REPLY = 1,
	UPK_FULL_INFO_REQUEST = 2,
	UPK_FULL_INFO = 3,
	UPK_LITE_INFO_REQUEST = 4,
	UPK_LITE_INFO = 5,
	UPK_DUMP = 6,
	UPK_ADD_PLAYER = 7,
	UPK_REQUEST = 8,
	UPK_QUIT_JOINING = 9,
	UPK_SYNC = 10,
	UPK_OBJECT_DATA = 11,
	UPK_PING = 12,
	UPK_PONG = 13,
	UPK_ENDLEVEL_HOST = 14,
	UPK_ENDLEVEL_CLIENT = 15,
	UPK_PDATA = 16,
	UPK_MDATA = 17,
	UPK_MDATA_NEEDACK = 18,
	UPK_MDATA_ACK = 19,
	UPK_TRACKER_VERIFIED = 21,
	UPK_TRACKER_GAME = 22,
};

// Why a host sends a player away.
enum dump_reason : uint8_t
{
	DUMP_REASON_CLOSED,
	DUMP_REASON_FULL,
	DUMP_REASON_ENDLEVEL,
	DUMP_REASON_REFUSED,
	DUMP_REASON_ABORTED,
	DUMP_REASON_CONNECT,
	DUMP_REASON_LEVEL,
	DUMP_REASON_KICKED,
	DUMP_REASON_PKTLOSS,
};

// The program's version and protocol, and the game identifier that every
// info request carries.
constexpr uint16_t UDP_VERSION_MAJOR = 0, UDP_VERSION_MINOR = 58, UDP_VERSION_MICRO = 1;
constexpr uint16_t UDP_PROTOCOL_VERSION = 26;
#if VK_GAME == 2
constexpr std::array<uint8_t, 4> UDP_GAME_ID{{'V', 'K', '2', 'Q'}};
#else
constexpr std::array<uint8_t, 4> UDP_GAME_ID{{'V', 'K', '1', 'Q'}};
#endif // VK_GAME == 2

// The longest datagram read, and the sizes of the fixed packets.
constexpr std::size_t UPKT_MAX_SIZE = 1024;
constexpr std::size_t UPKT_INFO_REQUEST_SIZE = 13, UPKT_VERSION_REPLY_SIZE = 9, UPKT_DUMP_SIZE = 2, UPKT_SEQUENCE_SIZE = 12;
constexpr std::size_t UPKT_PING_SIZE = 37, UPKT_PONG_SIZE = 10, UPKT_ENDLEVEL_HOST_SIZE = 170, UPKT_ENDLEVEL_CLIENT_SIZE = 24;
constexpr std::size_t UPKT_PDATA_SIZE = 49, UPKT_MDATA_ACK_SIZE = 7;
// The message data a message-data packet carries at most, and the
// longest lite and full game records.
constexpr std::size_t UPKT_MDATA_MAX = 454;
constexpr std::size_t UPKT_LITE_INFO_MAX = 92, UPKT_FULL_INFO_MAX = 752;
// The addressee of a full record who is none of its players.
constexpr uint8_t UDP_NOT_A_PLAYER = 204;
// Game 1 carries only these game_flag bits.
#if VK_GAME == 2
constexpr uint8_t UDP_GAME_FLAG_MASK = 0x7d;
#else
constexpr uint8_t UDP_GAME_FLAG_MASK = 0x05;
#endif // VK_GAME == 2

// The short-string encoding of the game's names: the characters and a
// zero, without the zero when the text is limit characters long.
void udp_write_short_string(std::vector<uint8_t> &out, const char *text, std::size_t limit);

// Requests for game info (UPK_FULL_INFO_REQUEST, UPK_LITE_INFO_REQUEST).
std::vector<uint8_t> udp_write_info_request(upk_type type);
// 1 for a request of this game and version, 0 for another game, -1 for
// another version (or, for a full request, another protocol).
int net_udp_check_game_info_request(std::span<const uint8_t> data, bool lite);

struct upk_version
{
	uint16_t major, minor, micro, protocol;
	friend bool operator==(const upk_version &, const upk_version &) = default;
};
std::vector<uint8_t> udp_write_version_reply();
std::optional<upk_version> udp_read_version_reply(std::span<const uint8_t> data);

std::vector<uint8_t> udp_write_dump(uint8_t reason);
std::optional<uint8_t> udp_read_dump(std::span<const uint8_t> data);

// UPK_ADD_PLAYER, UPK_REQUEST, UPK_QUIT_JOINING: connected is the
// sender's level (requests) or the new player's slot (additions).
struct upk_sequence
{
	uint8_t type;
	callsign_t callsign;
	uint8_t connected, rank;
	friend bool operator==(const upk_sequence &, const upk_sequence &) = default;
};
std::vector<uint8_t> udp_write_sequence(const upk_sequence &seq);
std::optional<upk_sequence> udp_read_sequence(std::span<const uint8_t> data);

struct upk_ping
{
	int64_t host_time;
	std::array<int32_t, 7> ping; // players 1 to 7
	friend bool operator==(const upk_ping &, const upk_ping &) = default;
};
std::vector<uint8_t> udp_write_ping(const upk_ping &p);
std::optional<upk_ping> udp_read_ping(std::span<const uint8_t> data);

struct upk_pong
{
	uint8_t pnum;
	int64_t host_time;
	friend bool operator==(const upk_pong &, const upk_pong &) = default;
};
std::vector<uint8_t> udp_write_pong(const upk_pong &p);
std::optional<upk_pong> udp_read_pong(std::span<const uint8_t> data);

struct upk_endlevel_host
{
	uint8_t seconds_left;
	struct player_state
	{
		int8_t connected;
		int16_t kills, killed;
		friend bool operator==(const player_state &, const player_state &) = default;
	};
	std::array<player_state, 8> players;
	std::array<std::array<int16_t, 8>, 8> kill_matrix;
	friend bool operator==(const upk_endlevel_host &, const upk_endlevel_host &) = default;
};
std::vector<uint8_t> udp_write_endlevel_host(const upk_endlevel_host &e);
std::optional<upk_endlevel_host> udp_read_endlevel_host(std::span<const uint8_t> data);

struct upk_endlevel_client
{
	uint8_t pnum;
	int8_t connected;
	uint8_t seconds_left;
	int16_t kills, killed;
	std::array<int16_t, 8> kill_row;
	friend bool operator==(const upk_endlevel_client &, const upk_endlevel_client &) = default;
};
std::vector<uint8_t> udp_write_endlevel_client(const upk_endlevel_client &e);
std::optional<upk_endlevel_client> udp_read_endlevel_client(std::span<const uint8_t> data);

// A ship's place and motion (quaternionpos, gameseg.h).
struct upk_pdata
{
	uint8_t pnum;
	uint8_t connected;
	quaternionpos qpp;
};
std::vector<uint8_t> udp_write_pdata(const upk_pdata &p);
std::optional<upk_pdata> udp_read_pdata(std::span<const uint8_t> data);

// UPK_MDATA, and UPK_MDATA_NEEDACK with its packet number; data is a view
// into the datagram read.
struct upk_mdata
{
	bool needack;
	uint8_t origin;
	uint32_t pkt_num;
	std::span<const uint8_t> data;
};
std::vector<uint8_t> udp_write_mdata(bool needack, uint8_t origin, uint32_t pkt_num, std::span<const uint8_t> data);
std::optional<upk_mdata> udp_read_mdata(std::span<const uint8_t> data);

struct upk_mdata_ack
{
	uint8_t sender, origin;
	uint32_t pkt_num;
	friend bool operator==(const upk_mdata_ack &, const upk_mdata_ack &) = default;
};
std::vector<uint8_t> udp_write_mdata_ack(const upk_mdata_ack &a);
std::optional<upk_mdata_ack> udp_read_mdata_ack(std::span<const uint8_t> data);

// The lite game record of the game list.
struct upk_lite_info
{
	std::array<uint16_t, 3> version;
	uint32_t GameID;
	int32_t levelnum;
	uint8_t gamemode, RefusePlayers, difficulty, game_status, numconnected, max_numplayers, game_flag;
	std::array<char, 16> game_name;
	std::array<char, 26> mission_title;
	std::array<char, 9> mission_name;
	friend bool operator==(const upk_lite_info &, const upk_lite_info &) = default;
};
std::vector<uint8_t> udp_write_lite_info(const upk_lite_info &l);
std::optional<upk_lite_info> udp_read_lite_info(std::span<const uint8_t> data);

// The full game record (UPK_FULL_INFO or UPK_SYNC) of ng, with the
// addressee's slot and the game status to report.
std::vector<uint8_t> udp_write_full_info(upk_type type, const netgame_info &ng, uint8_t your_index, uint8_t game_status);
// Read a full record over ng: the fields it carries, the version into
// protocol.program_iver and the addressee's slot into protocol.your_index.
// Callsigns are stored in lower case. False (ng unchanged) when the
// datagram is not a full record.
bool udp_read_full_info(std::span<const uint8_t> data, netgame_info &ng);

// The two boundary records of an object transfer: object number -1 opens
// it for the joiner's slot, -2 closes it with the number of objects sent.
struct upk_object_record
{
	int32_t objnum;
	int8_t owner;
	int32_t remote_objnum;
	std::span<const uint8_t> object; // 264 bytes, none for the boundaries
};
constexpr std::size_t UPKT_OBJECT_RW_SIZE = 264;
// The records of an object-data packet, or nothing when the packet's
// count or a record does not fit it.
std::optional<std::vector<upk_object_record>> udp_read_object_data(std::span<const uint8_t> data);
std::vector<uint8_t> udp_write_object_data(std::span<const upk_object_record> records);

} // namespace vks
