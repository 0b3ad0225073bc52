/*
 * The packets of the UDP network game, written into byte vectors and read
 * from whole datagrams through the checked byte reader.
 */
#include "net_udp-packet.h"

#include "serial.h"
#include "weapon.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace vks
{

namespace
{

using serial::byte_reader;
using serial::byte_writer;

// Converts the packets of the UDP game to bytes and back. Writers append their fields in
// little-endian order and readers take them in the same order, so a layout change has to be made
// on both sides at once. Readers of fixed-size packets compare size and type first and then run
// through read_whole, which turns running off the end into an empty result. Packets that end in
// short strings vary in length, and their readers take a missing tail as empty strings. The
// functions share no state, but some results refer to the caller's datagram.
void put_version(byte_writer &w)
{
	w.le_u16(UDP_VERSION_MAJOR);
	w.le_u16(UDP_VERSION_MINOR);
	w.le_u16(UDP_VERSION_MICRO);
}

// The low half goes first. Going through the unsigned type keeps the shift free of sign bits, so
// -1 becomes two words of 0xffffffff.
void put_s64(byte_writer &w, int64_t v)
{
	w.le_u32(static_cast<uint32_t>(static_cast<uint64_t>(v)));
	w.le_u32(static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32));
}

int64_t get_s64(byte_reader &r)
{
	// The halves are read in separate statements because the order of two calls within one
	// expression is not fixed.
	const uint64_t lo = r.le_u32();
	const uint64_t hi = r.le_u32();
	return static_cast<int64_t>(lo | hi << 32);
}

// Takes CALLSIGN_LEN + 1 bytes whatever the length of the name, which keeps the packets around it
// at a fixed size.
void put_callsign(byte_writer &w, const callsign_t &c)
{
	for (std::size_t i = 0; i < CALLSIGN_LEN; ++i)
		w.u8(static_cast<uint8_t>(c[i]));
	w.u8(0);
}

callsign_t get_callsign(byte_reader &r)
{
	callsign_t c{};
	for (std::size_t i = 0; i < CALLSIGN_LEN + 1; ++i)
		c[i] = static_cast<char>(r.u8());
	// The last byte is forced to zero, so a name that came without its end is still a proper
	// string.
	c[CALLSIGN_LEN] = 0;
	return c;
}

void put_vector(byte_writer &w, const vkc::vms_vector &v)
{
	w.le_s32(v.x);
	w.le_s32(v.y);
	w.le_s32(v.z);
}

vkc::vms_vector get_vector(byte_reader &r)
{
	vkc::vms_vector v;
	v.x = r.le_fix();
	v.y = r.le_fix();
	v.z = r.le_fix();
	return v;
}

std::vector<uint8_t> finish(byte_writer &w)
{
	return w.bytes();
}

// A short string read from the rest of the datagram: beyond its end the
// bytes read as zero.
template <std::size_t N>
void get_short_string(std::span<const uint8_t> data, std::size_t &pos, std::array<char, N> &out, std::size_t limit)
{
	// The array needs more than limit characters; then the zeros filled in here end even a string
	// of full length.
	out.fill(0);
	std::size_t k = 0;
	for (; k < limit; ++k)
	{
		const uint8_t c = pos + k < data.size() ? data[pos + k] : 0;
		if (c == 0)
			break;
		out[k] = static_cast<char>(c);
	}
	// A string shorter than the limit has a zero to step over, a full one has none. With limit 8,
	// "abc" moves the position by 4 and an eight-letter name by 8. The position may pass the end
	// of the data, as the loop above tests it before each read.
	pos += k < limit ? k + 1 : limit;
}

// Run read over the datagram; nothing when it runs off the end.
template <typename T, typename F>
std::optional<T> read_whole(std::span<const uint8_t> data, F read)
{
	try
	{
		byte_reader r(data);
		return read(r);
	}
	catch (const serial::end_of_data &)
	{
		return std::nullopt;
	}
}

// The size is compared first, so an empty datagram is turned down before its first byte is looked
// at.
bool is_type(std::span<const uint8_t> data, std::size_t size, uint8_t type)
{
	return data.size() == size && data[0] == type;
}

} // namespace

// Writes the ending zero only when the text is shorter than the limit, which is the rule
// get_short_string relies on. Longer text is cut at the limit.
void udp_write_short_string(std::vector<uint8_t> &out, const char *text, std::size_t limit)
{
	const std::size_t n = strnlen(text, limit);
	out.insert(out.end(), text, text + n);
	if (n < limit)
		out.push_back(0);
}

std::vector<uint8_t> udp_write_info_request(upk_type type)
{
	byte_writer w;
	w.u8(type);
	for (const uint8_t c : UDP_GAME_ID)
		w.u8(c);
	put_version(w);
	w.le_u16(UDP_PROTOCOL_VERSION);
	return finish(w);
}

// Returns 0 for a datagram that is too short or carries another game id, -1 for our game in a
// version that does not fit, and 1 for a match. A lite request may differ in the protocol number.
// Longer datagrams are accepted, as the size is a minimum.
int net_udp_check_game_info_request(std::span<const uint8_t> data, bool lite)
{
	if (data.size() < UPKT_INFO_REQUEST_SIZE)
		return 0;
	if (!std::equal(UDP_GAME_ID.begin(), UDP_GAME_ID.end(), data.begin() + 1))
		return 0;
	// One type byte and four bytes of game id come before the version numbers.
	byte_reader r(data.subspan(5));
	const uint16_t major = r.le_u16(), minor = r.le_u16(), micro = r.le_u16(), protocol = r.le_u16();
	if (major != UDP_VERSION_MAJOR || minor != UDP_VERSION_MINOR || micro != UDP_VERSION_MICRO)
		return -1;
	if (!lite && protocol != UDP_PROTOCOL_VERSION)
		return -1;
	return 1;
}

std::vector<uint8_t> udp_write_version_reply()
{
	byte_writer w;
	w.u8(UPK_VERSION_REPLY);
	put_version(w);
	w.le_u16(UDP_PROTOCOL_VERSION);
	return finish(w);
}

std::optional<upk_version> udp_read_version_reply(std::span<const uint8_t> data)
{
	if (!is_type(data, UPKT_VERSION_REPLY_SIZE, UPK_VERSION_REPLY))
		return std::nullopt;
	// The type byte was checked above, so the reader steps over it, as the other fixed-size
	// readers do.
	return read_whole<upk_version>(data, [](byte_reader &r)
	                               {
		r.skip(1);
		upk_version v;
		v.major = r.le_u16();
		v.minor = r.le_u16();
		v.micro = r.le_u16();
		v.protocol = r.le_u16();
		return v; });
}

std::vector<uint8_t> udp_write_dump(uint8_t reason)
{
	return {UPK_DUMP, reason};
}

std::optional<uint8_t> udp_read_dump(std::span<const uint8_t> data)
{
	if (!is_type(data, UPKT_DUMP_SIZE, UPK_DUMP))
		return std::nullopt;
	return data[1];
}

// The type comes from the caller, since adding a player, asking to join and giving up a join share
// this layout.
std::vector<uint8_t> udp_write_sequence(const upk_sequence &seq)
{
	byte_writer w;
	w.u8(seq.type);
	put_callsign(w, seq.callsign);
	w.u8(seq.connected);
	w.u8(seq.rank);
	return finish(w);
}

std::optional<upk_sequence> udp_read_sequence(std::span<const uint8_t> data)
{
	// Any of the three sequence types is accepted, so the caller has to look at the type of the
	// result.
	if (data.size() != UPKT_SEQUENCE_SIZE || (data[0] != UPK_ADD_PLAYER && data[0] != UPK_REQUEST && data[0] != UPK_QUIT_JOINING))
		return std::nullopt;
	return read_whole<upk_sequence>(data, [](byte_reader &r)
	                                {
		upk_sequence s;
		s.type = r.u8();
		s.callsign = get_callsign(r);
		s.connected = r.u8();
		s.rank = r.u8();
		return s; });
}

std::vector<uint8_t> udp_write_ping(const upk_ping &p)
{
	byte_writer w;
	w.u8(UPK_PING);
	// The host time takes eight bytes, low half first, in the ping and in the pong alike.
	put_s64(w, p.host_time);
	for (const int32_t v : p.ping)
		w.le_s32(v);
	return finish(w);
}

std::optional<upk_ping> udp_read_ping(std::span<const uint8_t> data)
{
	if (!is_type(data, UPKT_PING_SIZE, UPK_PING))
		return std::nullopt;
	return read_whole<upk_ping>(data, [](byte_reader &r)
	                            {
		r.skip(1);
		upk_ping p;
		p.host_time = get_s64(r);
		for (auto &v : p.ping)
			v = r.le_s32();
		return p; });
}

std::vector<uint8_t> udp_write_pong(const upk_pong &p)
{
	byte_writer w;
	w.u8(UPK_PONG);
	w.u8(p.pnum);
	put_s64(w, p.host_time);
	return finish(w);
}

std::optional<upk_pong> udp_read_pong(std::span<const uint8_t> data)
{
	if (!is_type(data, UPKT_PONG_SIZE, UPK_PONG))
		return std::nullopt;
	return read_whole<upk_pong>(data, [](byte_reader &r)
	                            {
		r.skip(1);
		upk_pong p;
		p.pnum = r.u8();
		p.host_time = get_s64(r);
		return p; });
}

std::vector<uint8_t> udp_write_endlevel_host(const upk_endlevel_host &e)
{
	byte_writer w;
	w.u8(UPK_ENDLEVEL_HOST);
	w.u8(e.seconds_left);
	for (const auto &p : e.players)
	{
		// The state may be negative. It travels as a plain byte and is read back signed, so -1
		// goes out as 0xff and returns as -1.
		w.u8(static_cast<uint8_t>(p.connected));
		w.le_s16(p.kills);
		w.le_s16(p.killed);
	}
	// The matrix goes row by row, and the reader has to loop the same way or kills would be
	// credited to the wrong pair.
	for (const auto &row : e.kill_matrix)
		for (const int16_t k : row)
			w.le_s16(k);
	return finish(w);
}

std::optional<upk_endlevel_host> udp_read_endlevel_host(std::span<const uint8_t> data)
{
	if (!is_type(data, UPKT_ENDLEVEL_HOST_SIZE, UPK_ENDLEVEL_HOST))
		return std::nullopt;
	return read_whole<upk_endlevel_host>(data, [](byte_reader &r)
	                                     {
		r.skip(1);
		upk_endlevel_host e;
		e.seconds_left = r.u8();
		for (auto &p : e.players)
		{
			p.connected = r.s8();
			p.kills = r.le_s16();
			p.killed = r.le_s16();
		}
		for (auto &row : e.kill_matrix)
			for (auto &k : row)
				k = r.le_s16();
		return e; });
}

// A client reports its own score and one row of kills, where the host's packet has all players and
// the full matrix.
std::vector<uint8_t> udp_write_endlevel_client(const upk_endlevel_client &e)
{
	byte_writer w;
	w.u8(UPK_ENDLEVEL_CLIENT);
	w.u8(e.pnum);
	w.u8(static_cast<uint8_t>(e.connected));
	w.u8(e.seconds_left);
	w.le_s16(e.kills);
	w.le_s16(e.killed);
	for (const int16_t k : e.kill_row)
		w.le_s16(k);
	return finish(w);
}

std::optional<upk_endlevel_client> udp_read_endlevel_client(std::span<const uint8_t> data)
{
	if (!is_type(data, UPKT_ENDLEVEL_CLIENT_SIZE, UPK_ENDLEVEL_CLIENT))
		return std::nullopt;
	return read_whole<upk_endlevel_client>(data, [](byte_reader &r)
	                                       {
		r.skip(1);
		upk_endlevel_client e;
		e.pnum = r.u8();
		e.connected = r.s8();
		e.seconds_left = r.u8();
		e.kills = r.le_s16();
		e.killed = r.le_s16();
		for (auto &k : e.kill_row)
			k = r.le_s16();
		return e; });
}

std::vector<uint8_t> udp_write_pdata(const upk_pdata &p)
{
	byte_writer w;
	w.u8(UPK_PDATA);
	w.u8(p.pnum);
	w.u8(p.connected);
	// The orientation is a quaternion of four 16-bit numbers with w first. Position and both
	// velocities take three 32-bit numbers each, and the segment stands between position and
	// velocity.
	w.le_s16(p.qpp.orient.w);
	w.le_s16(p.qpp.orient.x);
	w.le_s16(p.qpp.orient.y);
	w.le_s16(p.qpp.orient.z);
	put_vector(w, p.qpp.pos);
	w.le_s16(p.qpp.segment);
	put_vector(w, p.qpp.vel);
	put_vector(w, p.qpp.rotvel);
	return finish(w);
}

std::optional<upk_pdata> udp_read_pdata(std::span<const uint8_t> data)
{
	if (!is_type(data, UPKT_PDATA_SIZE, UPK_PDATA))
		return std::nullopt;
	return read_whole<upk_pdata>(data, [](byte_reader &r)
	                             {
		r.skip(1);
		upk_pdata p;
		p.pnum = r.u8();
		p.connected = r.u8();
		p.qpp.orient.w = r.le_s16();
		p.qpp.orient.x = r.le_s16();
		p.qpp.orient.y = r.le_s16();
		p.qpp.orient.z = r.le_s16();
		p.qpp.pos = get_vector(r);
		p.qpp.segment = r.le_s16();
		p.qpp.vel = get_vector(r);
		p.qpp.rotvel = get_vector(r);
		return p; });
}

// The packet number is written only when an acknowledgement is wanted, so the header is 6 bytes
// with it and 2 without. The payload has no length field: it is the rest of the datagram and must
// not exceed UPKT_MDATA_MAX, or the reader refuses it.
std::vector<uint8_t> udp_write_mdata(bool needack, uint8_t origin, uint32_t pkt_num, std::span<const uint8_t> data)
{
	byte_writer w;
	w.u8(needack ? UPK_MDATA_NEEDACK : UPK_MDATA);
	w.u8(origin);
	if (needack)
		w.le_u32(pkt_num);
	std::vector<uint8_t> out = w.bytes();
	out.insert(out.end(), data.begin(), data.end());
	return out;
}

std::optional<upk_mdata> udp_read_mdata(std::span<const uint8_t> data)
{
	if (data.empty() || (data[0] != UPK_MDATA && data[0] != UPK_MDATA_NEEDACK))
		return std::nullopt;
	const bool needack = data[0] == UPK_MDATA_NEEDACK;
	const std::size_t head = needack ? 6 : 2;
	// The first test has to come first: with fewer bytes than the header the subtraction would
	// wrap around to a huge number.
	if (data.size() < head || data.size() - head > UPKT_MDATA_MAX)
		return std::nullopt;
	upk_mdata m;
	m.needack = needack;
	m.origin = data[1];
	// Without an acknowledgement there is no number in the packet, and 0 stands in its place.
	m.pkt_num = needack ? byte_reader(data.subspan(2, 4)).le_u32() : 0;
	// This is a view into the datagram, not a copy, so it must be used before the receive buffer
	// is filled again.
	m.data = data.subspan(head);
	return m;
}

std::vector<uint8_t> udp_write_mdata_ack(const upk_mdata_ack &a)
{
	byte_writer w;
	w.u8(UPK_MDATA_ACK);
	w.u8(a.sender);
	w.u8(a.origin);
	w.le_u32(a.pkt_num);
	return finish(w);
}

std::optional<upk_mdata_ack> udp_read_mdata_ack(std::span<const uint8_t> data)
{
	if (!is_type(data, UPKT_MDATA_ACK_SIZE, UPK_MDATA_ACK))
		return std::nullopt;
	return read_whole<upk_mdata_ack>(data, [](byte_reader &r)
	                                 {
		r.skip(1);
		upk_mdata_ack a;
		a.sender = r.u8();
		a.origin = r.u8();
		a.pkt_num = r.le_u32();
		return a; });
}

std::vector<uint8_t> udp_write_lite_info(const upk_lite_info &l)
{
	byte_writer w;
	w.u8(UPK_LITE_INFO);
	for (const uint16_t v : l.version)
		w.le_u16(v);
	w.le_u32(l.GameID);
	w.le_s32(l.levelnum);
	w.u8(l.gamemode);
	w.u8(l.RefusePlayers);
	w.u8(l.difficulty);
	w.u8(l.game_status);
	w.u8(l.numconnected);
	w.u8(l.max_numplayers);
	w.u8(l.game_flag & UDP_GAME_FLAG_MASK);
	std::vector<uint8_t> out = w.bytes();
	// The limits 15, 25 and 8 are part of the format: the reader needs the same ones to find where
	// each string ends.
	udp_write_short_string(out, l.game_name.data(), 15);
	udp_write_short_string(out, l.mission_title.data(), 25);
	udp_write_short_string(out, l.mission_name.data(), 8);
	return out;
}

std::optional<upk_lite_info> udp_read_lite_info(std::span<const uint8_t> data)
{
	// The fixed part is 22 bytes: the type, three version numbers, the game id, the level and
	// seven single bytes. With that much present the reads below cannot run off the end, so no
	// exception has to be caught.
	if (data.size() < 22 || data.size() > UPKT_LITE_INFO_MAX || data[0] != UPK_LITE_INFO)
		return std::nullopt;
	byte_reader r(data);
	r.skip(1);
	upk_lite_info l;
	for (auto &v : l.version)
		v = r.le_u16();
	l.GameID = r.le_u32();
	l.levelnum = r.le_s32();
	l.gamemode = r.u8();
	l.RefusePlayers = r.u8();
	l.difficulty = r.u8();
	l.game_status = r.u8();
	l.numconnected = r.u8();
	l.max_numplayers = r.u8();
	// The mask is applied on reading as well as on writing, so bits outside it do not reach the
	// caller.
	l.game_flag = r.u8() & UDP_GAME_FLAG_MASK;
	std::size_t pos = r.tell();
	get_short_string(data, pos, l.game_name, 15);
	get_short_string(data, pos, l.mission_title, 25);
	get_short_string(data, pos, l.mission_name, 8);
	return l;
}

// Serves both the game information and the level-start record, which differ in the type byte. The
// receiver's slot and the game status are parameters, so one netgame_info can be packed for
// different receivers without changing it.
std::vector<uint8_t> udp_write_full_info(upk_type type, const netgame_info &ng, uint8_t your_index, uint8_t game_status)
{
	byte_writer w;
	w.u8(type);
	put_version(w);
	w.u8(your_index);
	for (const auto &p : ng.players)
	{
		put_callsign(w, p.callsign);
		w.u8(static_cast<uint8_t>(p.connected));
		w.u8(p.rank);
	}
	w.le_s32(ng.levelnum);
	w.u8(ng.gamemode);
	w.u8(ng.RefusePlayers);
	w.u8(ng.difficulty);
	w.u8(game_status);
	w.u8(ng.numplayers);
	w.u8(ng.max_numplayers);
	w.u8(ng.numconnected);
	w.u8(ng.game_flag & UDP_GAME_FLAG_MASK);
	w.u8(ng.team_vector);
	w.le_u32(ng.AllowedItems);
	w.u8(ng.SecludedSpawns);
#if VK_GAME == 2
	w.le_u16(ng.SpawnGrantedItems);
	w.le_u16(ng.DuplicatePowerups);
	w.le_s16(ng.Allow_marker_view);
	w.le_s16(ng.AlwaysLighting);
#else
	// Outside game 2 these two fields take one byte each and lose their upper half, and the marker
	// and lighting fields are absent. The two builds therefore have packets of different length.
	w.u8(static_cast<uint8_t>(ng.SpawnGrantedItems));
	w.u8(static_cast<uint8_t>(ng.DuplicatePowerups));
#endif // VK_GAME == 2
	w.le_s16(ng.ShowEnemyNames);
	w.le_s16(ng.BrightPlayers);
	w.le_s16(ng.InvulAppear);
	// Each name fills its whole array, with zeros from CALLSIGN_LEN on, so the fields after it
	// stay at a fixed place.
	for (const auto &t : ng.team_name)
		for (std::size_t i = 0; i < t.size(); ++i)
			w.u8(i < CALLSIGN_LEN ? static_cast<uint8_t>(t[i]) : 0);
	for (const int l : ng.locations)
		w.le_s32(l);
	for (const auto &row : ng.kills)
		for (const int16_t k : row)
			w.le_s16(k);
	w.le_u16(ng.segments_checksum);
	for (const int16_t k : ng.team_kills)
		w.le_s16(k);
	for (const int16_t k : ng.killed)
		w.le_s16(k);
	for (const int16_t k : ng.player_kills)
		w.le_s16(k);
	w.le_s32(ng.KillGoal);
	w.le_s32(ng.PlayTimeAllowed);
	w.le_s32(ng.level_time);
	w.le_s32(ng.control_invul_time);
	w.le_s32(ng.monitor_vector);
	for (const int s : ng.player_score)
		w.le_s32(s);
	// Only the low byte of the flags travels: 0x1ff arrives as 0xff.
	for (const uint32_t f : ng.net_player_flags)
		w.u8(static_cast<uint8_t>(f));
	w.le_s16(ng.PacketsPerSec);
	w.u8(ng.PacketLossPrevention);
	w.u8(ng.NoFriendlyFire);
	std::vector<uint8_t> out = w.bytes();
	udp_write_short_string(out, ng.game_name.data(), 15);
	udp_write_short_string(out, ng.mission_title.data(), 25);
	udp_write_short_string(out, ng.mission_name.data(), 8);
	return out;
}

bool udp_read_full_info(std::span<const uint8_t> data, netgame_info &out)
{
	if (data.empty() || data.size() > UPKT_FULL_INFO_MAX || (data[0] != UPK_FULL_INFO && data[0] != UPK_SYNC))
		return false;
	// Everything is read into a copy that replaces the caller's record at the very end, so a
	// refused packet changes nothing. Starting from the old record keeps what the packet does not
	// carry, such as the players' addresses.
	netgame_info ng = out;
	try
	{
		byte_reader r(data);
		r.skip(1);
		ng.protocol.program_iver[0] = r.le_u16();
		ng.protocol.program_iver[1] = r.le_u16();
		ng.protocol.program_iver[2] = r.le_u16();
		ng.protocol.your_index = r.u8();
		for (auto &p : ng.players)
		{
			p.callsign = get_callsign(r);
			// Names are stored in lower case. The cast to unsigned char is needed because tolower
			// is undefined for negative characters.
			for (char &c : p.callsign)
				c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
			p.connected = r.s8();
			p.rank = r.u8();
		}
		ng.levelnum = r.le_s32();
		ng.gamemode = r.u8();
		ng.RefusePlayers = r.u8();
		ng.difficulty = r.u8();
		ng.game_status = r.u8();
		ng.numplayers = r.u8();
		ng.max_numplayers = r.u8();
		ng.numconnected = r.u8();
		// Flag bits outside the mask keep the value they had in the caller's record.
		ng.game_flag = static_cast<uint8_t>((ng.game_flag & ~UDP_GAME_FLAG_MASK) | (r.u8() & UDP_GAME_FLAG_MASK));
		ng.team_vector = r.u8();
		ng.AllowedItems = r.le_u32();
		ng.SecludedSpawns = r.u8();
#if VK_GAME == 2
		ng.SpawnGrantedItems = r.le_u16();
		ng.DuplicatePowerups = r.le_u16();
		ng.Allow_marker_view = r.le_s16();
		ng.AlwaysLighting = r.le_s16();
#else
		ng.SpawnGrantedItems = r.u8();
		ng.DuplicatePowerups = r.u8();
#endif // VK_GAME == 2
		ng.ShowEnemyNames = r.le_s16();
		ng.BrightPlayers = r.le_s16();
		ng.InvulAppear = r.le_s16();
		for (auto &t : ng.team_name)
		{
			for (char &c : t)
				c = static_cast<char>(r.u8());
			t[CALLSIGN_LEN] = 0;
		}
		for (int &l : ng.locations)
			l = r.le_s32();
		for (auto &row : ng.kills)
			for (int16_t &k : row)
				k = r.le_s16();
		ng.segments_checksum = r.le_u16();
		for (int16_t &k : ng.team_kills)
			k = r.le_s16();
		for (int16_t &k : ng.killed)
			k = r.le_s16();
		for (int16_t &k : ng.player_kills)
			k = r.le_s16();
		ng.KillGoal = r.le_s32();
		ng.PlayTimeAllowed = r.le_s32();
		ng.level_time = r.le_s32();
		ng.control_invul_time = r.le_s32();
		ng.monitor_vector = r.le_s32();
		for (int &s : ng.player_score)
			s = r.le_s32();
		for (uint32_t &f : ng.net_player_flags)
			f = r.u8();
		ng.PacketsPerSec = r.le_s16();
		ng.PacketLossPrevention = r.u8();
		ng.NoFriendlyFire = r.u8();
		std::size_t pos = r.tell();
		// The strings are read directly from the datagram with a running position. A tail that is
		// cut short gives short or empty strings here rather than a failure.
		get_short_string(data, pos, ng.game_name, 15);
		get_short_string(data, pos, ng.mission_title, 25);
		get_short_string(data, pos, ng.mission_name, 8);
	}
	catch (const serial::end_of_data &)
	{
		return false;
	}
	// The skill indexes every difficulty table of the game.
	if (ng.difficulty >= NDL)
		return false;
#if VK_GAME == 2
	// The low three bits may be 0 to 5. A value of 14 has 6 there and clears the whole field, bits
	// above included, while 13 has 5 and is kept.
	if ((ng.SpawnGrantedItems & 7) > 5)
		ng.SpawnGrantedItems = 0;
#endif // VK_GAME == 2
	out = ng;
	return true;
}

// The records refer to object bytes inside the datagram, so they must be used up before its buffer
// is reused. One bad record makes the whole packet fail.
std::optional<std::vector<upk_object_record>> udp_read_object_data(std::span<const uint8_t> data)
{
	if (data.empty() || data.size() > UPKT_MAX_SIZE || data[0] != UPK_OBJECT_DATA)
		return std::nullopt;
	return read_whole<std::vector<upk_object_record>>(data, [](byte_reader &r)
	                                                  {
		r.skip(1);
		const uint32_t count = r.le_u32();
		std::vector<upk_object_record> records;
		// Every record takes at least 9 bytes: a count the packet cannot
		// hold is refused before anything is made of it.
		if (count > r.remaining() / 9)
			serial::detail::overrun(r.tell(), count * std::size_t{9}, r.remaining());
		// The count is now at most a ninth of the bytes left, so a small packet cannot ask for a
		// large reservation: 20 bytes allow two records.
		records.reserve(count);
		for (uint32_t i = 0; i < count; ++i)
		{
			upk_object_record rec;
			rec.objnum = r.le_s32();
			rec.owner = r.s8();
			rec.remote_objnum = r.le_s32();
			// Opening (-1) and closing (-2) records end after their 9 bytes; the others are
			// followed by one object of fixed size.
			if (rec.objnum != -1 && rec.objnum != -2)
				rec.object = r.bytes(UPKT_OBJECT_RW_SIZE);
			records.push_back(rec);
		}
		return records; });
}

// Object bytes are copied as given, without a length. They must be empty for the opening and
// closing records and exactly UPKT_OBJECT_RW_SIZE long for the rest, or the reader loses its
// place.
std::vector<uint8_t> udp_write_object_data(std::span<const upk_object_record> records)
{
	byte_writer w;
	w.u8(UPK_OBJECT_DATA);
	w.le_u32(static_cast<uint32_t>(records.size()));
	std::vector<uint8_t> out = w.bytes();
	for (const auto &rec : records)
	{
		// The head is 4 + 1 + 4 bytes, so a packet with a lone closing record is 5 + 9 = 14 bytes
		// long.
		byte_writer h;
		h.le_s32(rec.objnum);
		h.u8(static_cast<uint8_t>(rec.owner));
		h.le_s32(rec.remote_objnum);
		out.insert(out.end(), h.bytes().begin(), h.bytes().end());
		out.insert(out.end(), rec.object.begin(), rec.object.end());
	}
	return out;
}

} // namespace vks
