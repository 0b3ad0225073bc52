// The UDP network game: every packet's bytes (a golden table), the short
// strings, the info-request checks, the game list, the port rules, the
// sockets on the loopback interface and the listener's refusals.
#include "cargs.h"
#include "cntrlcen.h"
#include "console.h"
#include "fake-clock.h"
#include "tracker-standin.h"
#include "udp-relay.h"
#include "weapon.h"
#include "gameseq.h"
#include "gr-font.h"
#include "game.h"
#include "multi.h"
#include "kmatrix.h"
#include "net_udp.h"
#include "player.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <numeric>
#include <random>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace vks;
using bytes = std::vector<uint8_t>;

// Each byte becomes two hex digits and a space, so {1, 0xff} gives "01 ff ". The tests compare
// these texts rather than the vectors, so that a mismatch prints both packets readably.
std::string hex(const bytes &b)
{
	std::string s;
	// Two digits, the space and snprintf's closing zero fill these four characters exactly; a
	// longer format would be cut.
	char t[4];
	for (const uint8_t c : b)
	{
		std::snprintf(t, sizeof(t), "%02x ", c);
		s += t;
	}
	return s;
}

// Low byte first, the order the packets use: 0x0102 gives {2, 1}. The first cast drops the high
// byte.
bytes le16(uint16_t v)
{
	return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
}

bytes cat(std::initializer_list<bytes> parts)
{
	bytes out;
	for (const auto &p : parts)
		out.insert(out.end(), p.begin(), p.end());
	return out;
}

// The array starts as zeros and at most CALLSIGN_LEN characters are copied, so the unused tail is
// zero. The packet tables and the whole-record comparisons rely on that tail.
callsign_t callsign(const char *s)
{
	callsign_t c{};
	for (std::size_t i = 0; i < CALLSIGN_LEN && s[i]; ++i)
		c[i] = s[i];
	return c;
}

// One row of the packet table. Both byte strings are already computed when the table is built, so
// a row holds finished data and the test only compares.
struct golden_case
{
	const char *name;
	bytes written, expected;
};

// GoogleTest prints a parameter through this operator; without it a failing row would appear as a
// dump of the struct's raw memory.
std::ostream &operator<<(std::ostream &os, const golden_case &c)
{
	return os << c.name << ": " << hex(c.written);
}

// Three 16-bit numbers, so six bytes: 0 0 58 0 1 0. The expected packets below embed them after
// the type byte, or after the game id in the info requests.
bytes version_bytes()
{
	return cat({le16(0), le16(58), le16(1)});
}

// Builds each packet twice: once through the writer under test and once by hand from literal
// bytes. Keep the expected side free of the writers, or a change of layout would alter both sides
// and go unnoticed.
std::vector<golden_case> golden_cases()
{
	const bytes id(UDP_GAME_ID.begin(), UDP_GAME_ID.end());
	// The time's eight bytes all differ, so a swapped order would show: it must leave as 8, 7 down
	// to 1. Seven 32-bit values follow, the last one negative to show that its sign is kept as ff
	// ff ff ff.
	upk_ping ping{0x0102030405060708, {{1, 2, 3, 4, 5, 6, -1}}};
	bytes ping_bytes{UPK_PING, 8, 7, 6, 5, 4, 3, 2, 1};
	for (int v : {1, 2, 3, 4, 5, 6})
		ping_bytes.insert(ping_bytes.end(), {static_cast<uint8_t>(v), 0, 0, 0});
	ping_bytes.insert(ping_bytes.end(), {0xff, 0xff, 0xff, 0xff});
	upk_pdata pd{};
	pd.pnum = 2;
	pd.connected = 1;
	pd.qpp.orient = {1, -1, 2, 3};
	pd.qpp.pos = {0x10000, 2, 3};
	pd.qpp.segment = 7;
	pd.qpp.vel = {4, 5, 6};
	pd.qpp.rotvel = {7, 8, -2};
	// Type, slot and state take three bytes, the four orientation numbers two each, the three
	// position numbers four each and the segment two: 25 bytes. The position 0x10000 appears as 0
	// 0 1 0. Velocity and rotation add six 32-bit numbers, which makes 49.
	bytes pd_bytes{UPK_PDATA, 2, 1, 1, 0, 0xff, 0xff, 2, 0, 3, 0, 0, 0, 1, 0, 2, 0, 0, 0, 3, 0, 0, 0, 7, 0};
	for (int v : {4, 5, 6, 7, 8})
		pd_bytes.insert(pd_bytes.end(), {static_cast<uint8_t>(v), 0, 0, 0});
	pd_bytes.insert(pd_bytes.end(), {0xfe, 0xff, 0xff, 0xff});
	upk_endlevel_client ec{3, CONN_STATE_ESCAPED, 9, 10, -1, {{1, 2, 3, 4, 5, 6, 7, 8}}};
	// After slot and state, 9 takes one byte while 10 and -1 take two each. The eight numbers of
	// the kill row follow as 16-bit values, so the packet is 24 bytes long.
	bytes ec_bytes{UPK_ENDLEVEL_CLIENT, 3, 5, 9, 10, 0, 0xff, 0xff};
	for (int v = 1; v <= 8; ++v)
		ec_bytes.insert(ec_bytes.end(), {static_cast<uint8_t>(v), 0});
	upk_endlevel_host eh{};
	eh.seconds_left = 30;
	eh.players[1] = {CONN_STATE_PLAYING, 2, 3};
	eh.kill_matrix[7][7] = 0x0102;
	bytes eh_bytes(UPKT_ENDLEVEL_HOST_SIZE, 0);
	eh_bytes[0] = UPK_ENDLEVEL_HOST;
	eh_bytes[1] = 30;
	// Player records start at byte 2 and are five bytes each: the state, then two 16-bit counts at
	// offsets 1 and 3. Slot 1 therefore begins at byte 7.
	eh_bytes[2 + 5] = 1;
	eh_bytes[2 + 5 + 1] = 2;
	eh_bytes[2 + 5 + 3] = 3;
	// The kill matrix follows eight player records, at 2 + 8 * 5 = 42. Its last cell is number 63,
	// at 42 + 63 * 2 = 168, and 0x0102 puts the 2 before the 1.
	eh_bytes[168] = 2;
	eh_bytes[169] = 1;
	upk_lite_info lite{};
	lite.version = {0, 58, 1};
	lite.GameID = 0x11223344;
	lite.levelnum = -1;
	lite.gamemode = 3;
	lite.RefusePlayers = 1;
	lite.difficulty = 2;
	lite.game_status = NET_STATUS_PLAYING;
	lite.numconnected = 2;
	lite.max_numplayers = 8;
	// All bits are set here, but the expected byte is UDP_GAME_FLAG_MASK: the writer must strip
	// the bits outside the mask.
	lite.game_flag = 0xff;
	std::strcpy(lite.game_name.data(), "abcdefghijklmno");
	std::strcpy(lite.mission_title.data(), "");
	std::strcpy(lite.mission_name.data(), "m1");
	const uint8_t flag = UDP_GAME_FLAG_MASK;
	// The three names have no fixed width. The 15-character game name fills its limit and has no
	// closing zero, the empty title is a single zero, and "m1" is followed by one.
	bytes lite_bytes = cat({{UPK_LITE_INFO}, version_bytes(), {0x44, 0x33, 0x22, 0x11, 0xff, 0xff, 0xff, 0xff, 3, 1, 2, 1, 2, 8, flag}, bytes{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o'}, {0}, {'m', '1', 0}});
	// Neither record carries an object, so each is written as nine bytes: the object number, one
	// byte for the 2, and another 32-bit number. The negative numbers must come out as 32-bit
	// values.
	const upk_object_record records[] = {{-1, 2, 0, {}}, {-2, 2, 0, {}}};
	// Info requests are type, game id, version and the protocol number 26. A callsign always takes
	// nine bytes, so "eightchr" still ends in a zero. Message data carries its 32-bit packet
	// number only when an acknowledgement is wanted; without one the payload starts right after
	// the slot.
	return {
	    {"full info request", udp_write_info_request(UPK_FULL_INFO_REQUEST), cat({{2}, id, version_bytes(), le16(26)})},
	    {"lite info request", udp_write_info_request(UPK_LITE_INFO_REQUEST), cat({{4}, id, version_bytes(), le16(26)})},
	    {"version reply", udp_write_version_reply(), {1, 0, 0, 58, 0, 1, 0, 26, 0}},
	    {"dump", udp_write_dump(DUMP_REASON_FULL), {6, 1}},
	    {"join request", udp_write_sequence({UPK_REQUEST, callsign("pilot"), 1, 3}), {8, 'p', 'i', 'l', 'o', 't', 0, 0, 0, 0, 1, 3}},
	    {"add player", udp_write_sequence({UPK_ADD_PLAYER, callsign("eightchr"), 4, 9}), {7, 'e', 'i', 'g', 'h', 't', 'c', 'h', 'r', 0, 4, 9}},
	    {"ping", udp_write_ping(ping), ping_bytes},
	    {"pong", udp_write_pong({5, -2}), {13, 5, 0xfe, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},
	    {"end of level, host", udp_write_endlevel_host(eh), eh_bytes},
	    {"end of level, client", udp_write_endlevel_client(ec), ec_bytes},
	    {"ship position", udp_write_pdata(pd), pd_bytes},
	    {"message data", udp_write_mdata(false, 1, 0, bytes{8, 1}), {17, 1, 8, 1}},
	    {"message data to acknowledge", udp_write_mdata(true, 1, 0x01020304, bytes{8, 1}), {18, 1, 4, 3, 2, 1, 8, 1}},
	    {"acknowledgement", udp_write_mdata_ack({2, 1, 0x10}), {19, 2, 1, 0x10, 0, 0, 0}},
	    {"lite info", udp_write_lite_info(lite), lite_bytes},
	    {"object data boundaries", udp_write_object_data(records), {11, 2, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 2, 0, 0, 0, 0, 0xfe, 0xff, 0xff, 0xff, 2, 0, 0, 0, 0}},
	};
}

class PacketBytes : public testing::TestWithParam<golden_case>
{
};

// Runs once for each row of golden_cases; the row's name is added to the failure text to tell
// which packet changed.
TEST_P(PacketBytes, AsLaidOut)
{
	const auto &c = GetParam();
	EXPECT_EQ(hex(c.written), hex(c.expected)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Udp, PacketBytes, testing::ValuesIn(golden_cases()));

// Each packet read back from its bytes; cut by one byte or one longer, it
// is refused.
TEST(UdpPackets, ReadBackAndRefusedAtAnyOtherSize)
{
	// The readers return something that compares equal to the original record on success and
	// converts to false on refusal, which is why one call can serve both kinds of check below.
	const upk_sequence seq{UPK_REQUEST, callsign("pilot"), 1, 3};
	const bytes s = udp_write_sequence(seq);
	EXPECT_EQ(udp_read_sequence(s), seq);
	const upk_ping ping{77, {{1, 2, 3, 4, 5, 6, 7}}};
	const upk_endlevel_client ec{3, 5, 9, 10, -1, {{1, 2, 3, 4, 5, 6, 7, 8}}};
	const upk_mdata_ack ack{2, 1, 9};
	EXPECT_EQ(udp_read_ping(udp_write_ping(ping)), ping);
	EXPECT_EQ(udp_read_endlevel_client(udp_write_endlevel_client(ec)), ec);
	EXPECT_EQ(udp_read_mdata_ack(udp_write_mdata_ack(ack)), ack);
	// Every altered packet goes to all six readers, not just to its own. The packets are 12, 37,
	// 24, 7, 9 and 49 bytes long, and one byte more or less never gives the length of another of
	// them, so no reader has an excuse to accept.
	for (bytes b : {s, udp_write_ping(ping), udp_write_endlevel_client(ec), udp_write_mdata_ack(ack), udp_write_version_reply(), udp_write_pdata({})})
	{
		bytes shorter(b.begin(), b.end() - 1), longer = b;
		longer.push_back(0);
		for (const bytes &x : {shorter, longer})
		{
			EXPECT_FALSE(udp_read_sequence(x)) << hex(x);
			EXPECT_FALSE(udp_read_ping(x)) << hex(x);
			EXPECT_FALSE(udp_read_endlevel_client(x)) << hex(x);
			EXPECT_FALSE(udp_read_mdata_ack(x)) << hex(x);
			EXPECT_FALSE(udp_read_version_reply(x)) << hex(x);
			EXPECT_FALSE(udp_read_pdata(x)) << hex(x);
		}
	}
	// Plain message data has a two-byte header, type and slot, so the longest packet accepted is
	// UPKT_MDATA_MAX + 2 bytes. The form to acknowledge has four more header bytes; three bytes in
	// total cannot hold its packet number.
	EXPECT_FALSE(udp_read_mdata(bytes(UPKT_MDATA_MAX + 3, UPK_MDATA)));
	EXPECT_TRUE(udp_read_mdata(bytes(UPKT_MDATA_MAX + 2, UPK_MDATA)));
	EXPECT_FALSE(udp_read_mdata(bytes{UPK_MDATA_NEEDACK, 1, 2}));
}

TEST(UdpPackets, ObjectDataCountsMustFitThePacket)
{
	// The count claims 0xffffffff records with only four bytes behind it. A reader that sized its
	// storage or its loop by the count before comparing it with the packet's length would fail
	// here.
	EXPECT_FALSE(udp_read_object_data(bytes{11, 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0}));
	// One record: count 1, object number 5, one byte, then 7 as the remote number. Number 5
	// promises an object after the record, so these 14 bytes alone are incomplete.
	bytes one{11, 1, 0, 0, 0, 5, 0, 0, 0, 1, 7, 0, 0, 0};
	EXPECT_FALSE(udp_read_object_data(one)) << "a record without its object";
	// Appending exactly UPKT_OBJECT_RW_SIZE filler bytes completes the record. The reader hands
	// the object over as raw bytes, so their content does not matter here.
	one.resize(one.size() + UPKT_OBJECT_RW_SIZE, 0xaa);
	const auto r = udp_read_object_data(one);
	ASSERT_TRUE(r);
	ASSERT_EQ(r->size(), 1u);
	EXPECT_EQ((*r)[0].objnum, 5);
	EXPECT_EQ((*r)[0].remote_objnum, 7);
	EXPECT_EQ((*r)[0].object.size(), UPKT_OBJECT_RW_SIZE);
}

TEST(UdpPackets, ShortStrings)
{
	bytes out;
	// The limit counts characters without a zero. At 15 characters the reader can stop by the
	// limit alone; a shorter string needs its zero, and so an empty one still takes one byte.
	udp_write_short_string(out, "abcdefghijklmno", 15);
	EXPECT_EQ(out.size(), 15u) << "a name of the limit's length has no zero";
	out.clear();
	udp_write_short_string(out, "", 15);
	EXPECT_EQ(out, bytes{0});
	upk_lite_info l{};
	l.version = {0, 58, 1};
	std::strcpy(l.game_name.data(), "abcdefghijklmno");
	std::strcpy(l.mission_title.data(), "Title");
	std::strcpy(l.mission_name.data(), "abcdefgh");
	const bytes b = udp_write_lite_info(l);
	EXPECT_EQ(udp_read_lite_info(b), l);
	// Cut in the last name: the rest reads as zeros.
	const auto cut = udp_read_lite_info(bytes(b.begin(), b.end() - 4));
	// The eight-character mission name was written without a zero, so dropping four bytes leaves
	// "abcd". A short last name does not make the record invalid.
	ASSERT_TRUE(cut);
	EXPECT_STREQ(cut->mission_name.data(), "abcd");
}

TEST(UdpPackets, FullInfoReadsBackWithLowerCaseCallsigns)
{
	netgame_info ng{};
	std::strcpy(ng.game_name.data(), "Game");
	std::strcpy(ng.mission_title.data(), "Sample");
	std::strcpy(ng.mission_name.data(), "sample");
	// Mixed case on purpose: the record that is read back must hold "pilot", and later comparisons
	// of callsigns work on that form.
	ng.players[1].callsign = callsign("PiLoT");
	ng.players[1].connected = CONN_STATE_PLAYING;
	ng.players[1].rank = 4;
	ng.levelnum = 1;
	ng.gamemode = 1;
	ng.max_numplayers = 8;
	ng.locations = {{0, 1, 2, 3, 4, 5, 6, 7}};
	ng.kills[2][3] = 9;
	ng.segments_checksum = 0xbeef;
	ng.PacketsPerSec = 10;
	ng.PacketLossPrevention = 1;
	ng.player_score[7] = 12345;
	ng.net_player_flags[0] = 0x1ff;
	// The second argument after the record is the slot of the receiver, which makes the packet
	// different for each player it is sent to.
	const bytes b = udp_write_full_info(UPK_SYNC, ng, 1, NET_STATUS_PLAYING);
#if VK_GAME == 2
	// The three names add their lengths plus a zero each: 5 for "Game", 7 for "Sample" and 7 for
	// "sample". The fixed part is six bytes longer in this game, and all six lie before the
	// checksum, so the offsets tested here are six higher than in the other branch.
	EXPECT_EQ(b.size(), 408u + 5 + 7 + 7);
	EXPECT_EQ(b[306], 0xef);
	EXPECT_EQ(b[404], 10);
#else
	EXPECT_EQ(b.size(), 402u + 5 + 7 + 7);
	EXPECT_EQ(b[300], 0xef);
	EXPECT_EQ(b[398], 10);
#endif // VK_GAME == 2
	// One type byte and six version bytes come first, so the receiver's slot is byte 7.
	EXPECT_EQ(b[7], 1);
	// Player records begin at byte 8 and are 11 bytes each, with the state after the nine callsign
	// bytes. For slot 1 that is 8 + 11 + 9 = 28.
	EXPECT_EQ(b[8 + 11 + 9], CONN_STATE_PLAYING);
	netgame_info back{};
	ASSERT_TRUE(udp_read_full_info(b, back));
	EXPECT_STREQ(back.players[1].callsign.data(), "pilot");
	EXPECT_EQ(back.protocol.your_index, 1);
	EXPECT_EQ(back.game_status, NET_STATUS_PLAYING);
	EXPECT_EQ(back.locations, ng.locations);
	EXPECT_EQ(back.kills, ng.kills);
	EXPECT_EQ(back.segments_checksum, 0xbeef);
	EXPECT_EQ(back.player_score[7], 12345);
	// Only the low eight bits of the flags travel: 0x1ff comes back as 0xff.
	EXPECT_EQ(back.net_player_flags[0], 0xffu);
	EXPECT_STREQ(back.mission_name.data(), "sample");
	// A record cut to 300 bytes is refused. The same target is passed again, so the values read
	// before are still there for the checks that follow.
	EXPECT_FALSE(udp_read_full_info(bytes(b.begin(), b.begin() + 300), back));
	// A skill past the last, which would index every difficulty table, is
	// refused and leaves the record as it was.
	ng.difficulty = NDL;
	EXPECT_FALSE(udp_read_full_info(udp_write_full_info(UPK_SYNC, ng, 1, NET_STATUS_PLAYING), back));
	EXPECT_EQ(back.segments_checksum, 0xbeef);
	// The refused record held NDL, while the target still has the skill from the good read. This
	// is the check that would catch a reader which stores fields before it has tested them.
	EXPECT_LT(back.difficulty, NDL);
}

// The expected result is 1 when the request can be answered, 0 when it belongs to another game,
// and -1 when the game is right but the version or, for a full request, the protocol differs.
struct request_case
{
	const char *name;
	bytes request;
	bool lite;
	int expected;
};

std::ostream &operator<<(std::ostream &os, const request_case &c)
{
	return os << c.name;
}

std::vector<request_case> request_cases()
{
	const bytes good = udp_write_info_request(UPK_FULL_INFO_REQUEST);
	// Each variant changes one byte of a good request. Bytes 1 to 4 are the game id, 5 to 10 the
	// version with its second number at 7, and 11 is the low byte of the protocol number.
	bytes foreign = good, old = good, proto = good;
	foreign[2] = 'X';
	old[7] = 57;
	proto[11] = 25;
	// The protocol counts only for a full request, since only that leads to joining: protocol 25
	// gives -1 there but 1 for a lite request. A foreign id must give 0 and not -1, because a -1
	// is answered with a version reply.
	return {{"this game", good, false, 1}, {"another game", foreign, false, 0}, {"another version", old, true, -1}, {"another protocol, full", proto, false, -1}, {"another protocol, lite", proto, true, 1}};
}

class InfoRequest : public testing::TestWithParam<request_case>
{
};

TEST_P(InfoRequest, Checked)
{
	EXPECT_EQ(net_udp_check_game_info_request(GetParam().request, GetParam().lite), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Udp, InfoRequest, testing::ValuesIn(request_cases()));

// Holds the last text the network code wanted to show. Tests install note_message in place of a
// dialog, clear this string before the step they watch, and compare it afterwards. It is shared by
// the whole file and keeps its value between tests.
std::string g_shown;
void note_message(const char *text)
{
	g_shown = text;
}

// For a refused text the expected port is 1, the value the test puts there beforehand, so the
// table also says that a refusal leaves the caller's port alone.
struct port_case
{
	const char *text;
	bool privileged;
	int result;
	uint16_t port;
};

std::ostream &operator<<(std::ostream &os, const port_case &c)
{
	return os << '"' << c.text << "\" privileged " << c.privileged;
}

class PortText : public testing::TestWithParam<port_case>
{
      protected:
	void SetUp() override
	{
		// Clearing is needed because the accepted cases expect that nothing was shown, and an
		// earlier test may have left a text.
		g_shown.clear();
		net_udp_set_messagebox(note_message);
	}
	void TearDown() override { net_udp_set_messagebox(nullptr); }
};

TEST_P(PortText, Rules)
{
	const auto &c = GetParam();
	uint16_t port = 1;
	EXPECT_EQ(convert_text_portstring(c.text, port, c.privileged), c.result);
	EXPECT_EQ(port, c.port);
	// The message repeats the text as typed, not a number made from it, so "42424x" and the empty
	// string appear between the quotes unchanged.
	if (c.result)
		EXPECT_EQ(g_shown, "");
	else
		EXPECT_EQ(g_shown, std::string("Illegal port \"") + c.text + "\"");
}

// Ports under 1024 need the privileged flag, and 1024 and 65535 are the ends of the ordinary
// range. 70000 must be refused rather than cut to 16 bits, which would give 4464. Trailing
// letters, a sign and a leading space are refused as well.
INSTANTIATE_TEST_SUITE_P(Udp, PortText, testing::ValuesIn(std::vector<port_case>{
                                            {"80", false, 0, 1},
                                            {"80", true, 1, 80},
                                            {"42424x", false, 0, 1},
                                            {"42424x", true, 0, 1},
                                            {"70000", false, 0, 1},
                                            {"70000", true, 0, 1},
                                            {"1024", false, 1, 1024},
                                            {"65535", false, 1, 65535},
                                            {"", true, 0, 1},
                                            {"-5", true, 0, 1},
                                            {" 2000", false, 0, 1},
                                        }));

// A command-line port below 1024, including 0 for none given, falls back to 42424; 1024 is the
// first one taken as it is.
TEST(UdpPort, FromTheCommandLine)
{
	EXPECT_EQ(udp_port_from_arg(0), 42424);
	EXPECT_EQ(udp_port_from_arg(1023), 42424);
	EXPECT_EQ(udp_port_from_arg(1024), 1024);
}

// Sockets on the loopback interface, on ports the system chooses.
class UdpSockets : public testing::Test
{
      protected:
	// Socket a stands for the sending side and b for the other machine. Derived fixtures give the
	// network code a duplicate of a as its own socket and watch b for what it sends.
	RAIIsocket a, b;
	_sockaddr to_b{};
	void SetUp() override
	{
		net_udp_set_messagebox(note_message);
		// Message data an earlier test left queued is flushed to nobody:
		// no other machine is in the game yet.
		Player_num = 0;
		N_players = 1;
		// Sending nothing at the immediate priority empties the shared message buffer. With one
		// player there is nobody to receive it, so old data cannot turn up on this test's sockets.
		net_udp_send_data(nullptr, 0, MULTI_PRIO_NOW);
		ASSERT_EQ(udp_open_socket(a, 0), 0);
		ASSERT_EQ(udp_open_socket(b, 0), 0);
		socklen_t len = sizeof(to_b);
		// The port was chosen by the system and has to be asked for. The address is then replaced
		// with loopback, because the bound address need not be one that can be sent to.
		getsockname(b.get(), &to_b.sa, &len);
		to_b.sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	}
	void TearDown() override { net_udp_set_messagebox(nullptr); }
	// Send and wait (without a clock) until the datagram is there.
	int send_and_receive(const bytes &data, std::array<uint8_t, UPKT_MAX_SIZE + 1> &buf, _sockaddr &from)
	{
		// Receiving does not block and returns 0 when nothing waits, so the call is repeated. The
		// bound on the tries ends the loop if the datagram never comes; an error, -1, ends it at
		// once.
		vkz_sendto_t(a.get(), data, to_b);
		int n = 0;
		for (int tries = 0; tries < 100000 && (n = udp_receive_packet(b, buf, from)) == 0; ++tries)
			;
		return n;
	}
};

TEST_F(UdpSockets, WholeAndCutDatagrams)
{
	// One byte more than the largest packet, which leaves room to see whether something is written
	// behind the data.
	std::array<uint8_t, UPKT_MAX_SIZE + 1> buf;
	_sockaddr from;
	EXPECT_EQ(udp_receive_packet(b, buf, from), 0) << "nothing waits";
	// The filler tells a zero written by the receiver from one that was there already: after ten
	// bytes of data, byte 10 must have changed from 0xaa to 0.
	buf.fill(0xaa);
	EXPECT_EQ(send_and_receive(bytes(10, 1), buf, from), 10);
	EXPECT_EQ(buf[10], 0);
	buf.fill(0xaa);
	EXPECT_EQ(send_and_receive(bytes(1024, 2), buf, from), 1024);
	EXPECT_EQ(buf[1024], 0xaa) << "no zero after a whole 1024 bytes";
	// A longer datagram is reported with the 1024 bytes that were kept, not with the 1500 that
	// were sent.
	EXPECT_EQ(send_and_receive(bytes(1500, 3), buf, from), 1024);
	RAIIsocket closed;
	// An unopened socket gives -1, which callers can tell from the 0 of an open socket with
	// nothing waiting.
	EXPECT_EQ(udp_receive_packet(closed, buf, from), -1);
}

TEST_F(UdpSockets, FlushingAnEmptySocketLogsNothing)
{
	// The console buffer is emptied and debug output switched on, so that any line logged by the
	// flush would be recorded. The verbosity is put back before the check, since it is global.
	con_buffer = {};
	CGameArg.DbgVerbose = CON_DEBUG;
	net_udp_flush(b);
	CGameArg.DbgVerbose = 0;
	for (const auto &l : con_buffer)
		EXPECT_EQ(l.line[0], 0) << l.line.data();
}

TEST_F(UdpSockets, ABoundPortIsRefused)
{
	RAIIsocket c;
	g_shown.clear();
	// Socket b already holds this port. The failed open must leave c empty, so that a caller
	// testing the socket sees that it has none.
	EXPECT_EQ(udp_open_socket(c, ntohs(to_b.sin.sin_port)), -1);
	EXPECT_FALSE(c);
	EXPECT_EQ(g_shown, "Port: " + std::to_string(ntohs(to_b.sin.sin_port)) + "\nCould not bind name to socket.");
}

TEST(UdpAddress, Resolution)
{
	net_udp_set_messagebox(note_message);
	_sockaddr addr{};
	EXPECT_EQ(udp_dns_filladdr(addr, sizeof(addr), AF_INET, "127.0.0.1", 4000), 0);
	EXPECT_EQ(addr.sin.sin_family, AF_INET);
	EXPECT_EQ(ntohs(addr.sin.sin_port), 4000);
	EXPECT_EQ(ntohl(addr.sin.sin_addr.s_addr), INADDR_LOOPBACK);
	g_shown.clear();
	// The address still holds the good result from above. A failed lookup has to clear its family
	// to 0, or a caller that missed the negative result would send to the previous host.
	EXPECT_LT(udp_dns_filladdr(addr, sizeof(addr), AF_INET, "no such host.invalid", 4000), 0);
	EXPECT_EQ(addr.sin.sin_family, 0);
	EXPECT_EQ(g_shown, "Could not resolve address\nno such host.invalid");
	net_udp_set_messagebox(nullptr);
}

// The version has to be the current one, as the list refuses others. Everything not set here stays
// zero, and tests vary the name, the id and the number of connected players.
upk_lite_info lite_game(const char *name, uint32_t id, uint8_t connected)
{
	upk_lite_info l{};
	l.version = {0, 58, 1};
	l.GameID = id;
	l.numconnected = connected;
	std::strcpy(l.game_name.data(), name);
	return l;
}

class GameList : public testing::Test
{
      protected:
	_sockaddr from{};
	// The list is global; resetting its count is enough to empty it, as entries past the count are
	// not in use.
	void SetUp() override { num_active_udp_games = 0; }
	void TearDown() override { num_active_udp_games = 0; }
};

TEST_F(GameList, AddUpdateAndRemove)
{
	net_udp_process_lite_info(lite_game("one", 1, 0), from);
	EXPECT_EQ(num_active_udp_games, 0u) << "a new game with nobody in it is not listed";
	net_udp_process_lite_info(lite_game("one", 1, 1), from);
	net_udp_process_lite_info(lite_game("two", 2, 1), from);
	// The same id with the name in capitals updates the entry of "one" instead of adding a third.
	// The count of connected players goes from 1 to 3 in place, at index 0.
	net_udp_process_lite_info(lite_game("ONE", 1, 3), from);
	ASSERT_EQ(num_active_udp_games, 2u);
	EXPECT_EQ(Active_udp_games[0].info.numconnected, 3);
	auto old = lite_game("three", 3, 1);
	old.version[1] = 57;
	net_udp_process_lite_info(old, from);
	EXPECT_EQ(num_active_udp_games, 2u) << "another version is not listed";
	// For a listed game, a report of no connected players means removal. The gap is closed, which
	// moves "two" from index 1 to index 0.
	net_udp_process_lite_info(lite_game("one", 1, 0), from);
	ASSERT_EQ(num_active_udp_games, 1u);
	EXPECT_STREQ(Active_udp_games[0].info.game_name.data(), "two");
}

TEST_F(GameList, AFullList)
{
	num_active_udp_games = UDP_MAX_NETGAMES;
	// The entries share one name and differ in their id, so the update for id 7 has to find its
	// entry by id. It must also be searched for before the list is judged full.
	for (unsigned i = 0; i < UDP_MAX_NETGAMES; ++i)
		Active_udp_games[i].info = lite_game("g", i, 1);
	net_udp_process_lite_info(lite_game("new", 5000, 1), from);
	EXPECT_EQ(num_active_udp_games, UDP_MAX_NETGAMES);
	net_udp_process_lite_info(lite_game("g", 7, 4), from);
	EXPECT_EQ(Active_udp_games[7].info.numconnected, 4) << "a listed game is still updated";
}

// A name as a line of the game list shows it, in a font whose characters
// are all 8 pixels wide against a column of 55.
struct list_name_case
{
	const char *name;
	bool measured;
	const char *shown;
};

std::ostream &operator<<(std::ostream &os, const list_name_case &c)
{
	return os << '"' << c.name << '"' << (c.measured ? " measured" : "");
}

class GameListName : public testing::TestWithParam<list_name_case>
{
};

TEST_P(GameListName, FitsItsColumn)
{
	const auto &c = GetParam();
	// With characters 8 pixels wide, six take 48 pixels and fit in 55, while seven take 56 and do
	// not. The name is then cut to the six that fit and dots are added, giving "sevent...".
	vkc::grs_font font;
	font.ft_w = 8;
	font.ft_minchar = 32;
	font.ft_maxchar = 126;
	EXPECT_EQ(net_udp_list_name(c.name, c.measured ? &font : nullptr, 55), c.shown);
}

// Tabs are dropped, not shown as space. Without a font the width cannot be measured, so the name
// is cut at 15 characters and gets no dots.
INSTANTIATE_TEST_SUITE_P(GameList, GameListName,
                         testing::ValuesIn(std::vector<list_name_case>{
                             {"short", true, "short"},
                             {"sixsix", true, "sixsix"},
                             // The seventh character reaches 56 pixels.
                             {"seventh", true, "sevent..."},
                             {"a\tb\tc", true, "abc"},
                             {"", true, ""},
                             {"abcdefghijklmnopqrstuvwxy", false, "abcdefghijklmno"},
                             {"abcdefghijklmno", false, "abcdefghijklmno"},
                         }));

// A host on a socket of its own answers requests through the listener:
// the right game's full request once in half a second, another
// protocol's with a version reply, a foreign one never.
class UdpHost : public UdpSockets
{
      protected:
	vktest::fake_clock clock{1000};
	void SetUp() override
	{
		// The base fixture must run first: it opens the socket that is duplicated below.
		UdpSockets::SetUp();
		Player_num = 0;
		N_players = 1;
		Netgame = {};
		// The duplicate shares the port of a but is a descriptor of its own, so the network code
		// can close its socket while a stays open in the fixture.
		UDP_Socket[0].reset(dup(a.get()));
	}
	void TearDown() override
	{
		UDP_Socket[0].reset();
		UdpSockets::TearDown();
	}
	// What the host sent back to b after it heard request from b.
	static void wait(uint32_t ms)
	{
		// Moving the fake clock is followed by timer_update throughout these tests, because the
		// code under test works with the updated timer and not with the clock itself.
		vktest::fake_clock::advance(ms);
		vkc::timer_update();
	}
	// The request is handed straight to the packet handler as if it had come from b on socket 0;
	// only the reply crosses the loopback interface. The result is the first datagram found there,
	// or empty when none came within the tries. A test that expects two replies has to read the
	// second itself.
	bytes answer(const bytes &request)
	{
		net_udp_process_packet(request, to_b, 0);
		std::array<uint8_t, UPKT_MAX_SIZE + 1> buf;
		_sockaddr from;
		int n = 0;
		for (int tries = 0; tries < 20000 && (n = udp_receive_packet(b, buf, from)) == 0; ++tries)
			;
		return bytes(buf.begin(), buf.begin() + std::max(n, 0));
	}
};

TEST_F(UdpHost, AnswersFullRequestsAtMostTwiceASecond)
{
	bytes proto = udp_write_info_request(UPK_FULL_INFO_REQUEST);
	// Protocol 25 instead of 26: the answer is a version reply. It starts the half-second limit
	// just as a full answer would, so the proper request 0.3 s later gets nothing, and the one at
	// 0.6 s is served.
	proto[11] = 25;
	EXPECT_EQ(answer(proto), (bytes{1, 0, 0, 58, 0, 1, 0, 26, 0}));
	wait(300);
	EXPECT_TRUE(answer(udp_write_info_request(UPK_FULL_INFO_REQUEST)).empty()) << "0.3 s after the last";
	wait(300);
	const bytes full = answer(udp_write_info_request(UPK_FULL_INFO_REQUEST));
	ASSERT_FALSE(full.empty());
	EXPECT_EQ(full[0], UPK_FULL_INFO);
	// The asker holds no slot in the game, so the record carries the marker for that in the place
	// of a slot number.
	EXPECT_EQ(full[7], UDP_NOT_A_PLAYER);
	// The wait puts the foreign request outside the limit. Without it, silence could be due to the
	// limit and would prove nothing about the id.
	wait(600);
	bytes foreign = udp_write_info_request(UPK_FULL_INFO_REQUEST);
	foreign[1] = 'Z';
	EXPECT_TRUE(answer(foreign).empty());
}

TEST_F(UdpHost, IgnoresWhatAHostIsNeverSent)
{
	con_buffer = {};
	// The line about an unknown type is looked for in the console buffer below, so debug output
	// has to be on while the packets are handled.
	CGameArg.DbgVerbose = CON_DEBUG;
	// The list covers an empty packet, packets too short for their type, slots 9 and 200 that do
	// not exist, message data under the host's own slot 0, an object count of 0x7fffffff, and two
	// type numbers that no reader takes. None may bring a reply.
	for (const bytes &b : {bytes{}, bytes{UPK_VERSION_REPLY, 0}, bytes{UPK_FULL_INFO_REQUEST}, bytes{UPK_PONG, 9, 0, 0, 0, 0, 0, 0, 0, 0}, bytes{UPK_MDATA, 200, 1}, bytes{UPK_MDATA, 0, 8, 0}, bytes{UPK_PDATA}, bytes{UPK_OBJECT_DATA, 0xff, 0xff, 0xff, 0x7f}, bytes{UPK_MDATA_ACK, 9, 0, 0, 0, 0, 0}, bytes{20}, bytes{255, 1, 2}})
		EXPECT_TRUE(answer(b).empty()) << hex(b);
	CGameArg.DbgVerbose = 0;
	bool unknown = false;
	for (const auto &l : con_buffer)
		unknown |= std::string(l.line.data()) == "unknown packet type received - type 255";
	EXPECT_TRUE(unknown);
}

} // namespace

namespace
{

// Loss prevention between a host and the player in slot 1, through a
// relay in the test that drops, duplicates and holds back datagrams by a
// seeded rule. The player's side is the receiver's trace of the same
// process: its acknowledgements go to a socket of the relay, which passes
// them back as slot 1's.
class LossPrevention : public UdpSockets
{
      protected:
	vktest::fake_clock clock{1000};
	// Acknowledgements go to a separate socket because data for the player already arrives on b;
	// one socket for both would mix the two directions.
	RAIIsocket acks;
	_sockaddr to_acks{};
	// The fixed seed makes each run drop and delay in the same way, so a failure can be repeated.
	std::mt19937 rule{44};
	// Datagrams held back in each direction, oldest first. They stay here across steps until the
	// rule lets one go.
	std::vector<bytes> held_data, held_acks;
	std::vector<unsigned> delivered;
	void SetUp() override
	{
		UdpSockets::SetUp();
		ASSERT_EQ(udp_open_socket(acks, 0), 0);
		socklen_t len = sizeof(to_acks);
		getsockname(acks.get(), &to_acks.sa, &len);
		to_acks.sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		Player_num = 0;
		N_players = 2;
		Game_mode = GM_NETWORK;
		Netgame = {};
		Netgame.PacketLossPrevention = 1;
		// Slot 1 is given b's address, so what the host sends to that player can be read from b.
		Netgame.players[1].addr = to_b;
		Players[1].connected = CONN_STATE_PLAYING;
		UDP_Socket[0].reset(dup(a.get()));
		// Restarts the queue and the packet numbers of earlier tests. The tests count on the first
		// message having number 1.
		net_udp_noloss_init_mdata_queue();
	}
	void TearDown() override
	{
		UDP_Socket[0].reset();
		Game_mode = GM_GAME_OVER;
		Players[1].connected = CONN_STATE_DISCONNECTED;
		N_players = 1;
		UdpSockets::TearDown();
	}
	// Takes everything that has arrived and stops at the first call without data. It does not
	// wait, which is enough here because loopback datagrams are there once they are sent.
	static std::vector<bytes> drain(RAIIsocket &s)
	{
		std::vector<bytes> out;
		std::array<uint8_t, UPKT_MAX_SIZE + 1> buf;
		_sockaddr from;
		for (int n; (n = udp_receive_packet(s, buf, from)) > 0;)
			out.emplace_back(buf.begin(), buf.begin() + n);
		return out;
	}
	// What the rule lets through this step, duplicated or held back.
	std::vector<bytes> relay(std::vector<bytes> in, std::vector<bytes> &held, unsigned loss_percent)
	{
		std::vector<bytes> out;
		for (auto &d : in)
		{
			// One roll decides a datagram's fate. With a loss of 20, rolls 0 to 19 drop it, 20 to
			// 29 hold it, 30 to 89 pass it once and 90 to 99 pass it twice.
			const unsigned roll = rule() % 100;
			if (roll < loss_percent)
				continue;
			if (roll < loss_percent + 10)
				held.push_back(d);
			else
				out.push_back(d);
			if (roll >= 90)
				out.push_back(d);
		}
		// In about one step of three the oldest held datagram leaves, behind those of this step,
		// so it arrives out of order. The generator is asked only while something is held.
		if (!held.empty() && rule() % 3 == 0)
		{
			out.push_back(held.front());
			held.erase(held.begin());
		}
		return out;
	}
	// One step carries data to the receiver, brings its acknowledgements back and then lets 50 ms
	// pass, after which the queue may resend or give up. Validation sends the acknowledgement
	// itself and returns true only for the next packet in order, so duplicates and early packets
	// never reach the delivered list.
	void step(unsigned loss_percent)
	{
		for (const bytes &d : relay(drain(b), held_data, loss_percent))
			if (const auto m = udp_read_mdata(d); m && m->needack && net_udp_noloss_validate_mdata(m->pkt_num, 1, m->origin, to_acks))
				delivered.push_back(m->data[1] | m->data[2] << 8);
		for (bytes ack : relay(drain(acks), held_acks, loss_percent))
		{
			// The acknowledgement was written in this process, where the local player is 0. Byte 1
			// is the sender's slot and must say 1, or the host would not count it as that
			// player's.
			ack[1] = 1;
			net_udp_process_packet(ack, to_b, 0);
		}
		vktest::fake_clock::advance(50);
		vkc::timer_update();
		net_udp_noloss_process_queue(vkc::timer_query());
	}
	static void send_numbered(unsigned i)
	{
		// The number sits in bytes 1 and 2, low byte first, where step reads it back: 300 travels
		// as 0x2c, 0x01. The message type serves only as a carrier here.
		const uint8_t m[4] = {MULTI_REAPPEAR, static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 0};
		net_udp_send_data(m, sizeof(m), MULTI_PRIO_ACKED);
	}
};

TEST_F(LossPrevention, EveryMessageOnceAndInOrder)
{
	// A message each half second: a lost one holds up those after it
	// until its resend gets through, well within the give-up time.
	constexpr unsigned messages = 40;
	// With 50 ms a step, one message goes out every ten steps, the last at step 390. The loop runs
	// to 600, which leaves that message 10.5 s for its resends.
	for (unsigned i = 0; i < 10 * messages + 200; ++i)
	{
		if (i % 10 == 0 && i / 10 < messages)
			send_numbered(i / 10);
		step(20);
	}
	std::vector<unsigned> expected(messages);
	std::iota(expected.begin(), expected.end(), 0);
	EXPECT_EQ(delivered, expected) << delivered.size() << " delivered";
	// The queue has to be empty too: complete delivery alone would not show that the lost
	// acknowledgements were made good.
	EXPECT_EQ(UDP_mdata_queue_highest, 0u) << "every packet was acknowledged";
}

TEST_F(LossPrevention, GivenUpAfterFiveSeconds)
{
	send_numbered(1);
	bool dumped = false;
	// 120 steps of 50 ms are 6 s, one more than the limit. Nothing is acknowledged, and the dump
	// packet is seen by the drain of the step after the one that sent it.
	for (unsigned i = 0; i < 120 && !dumped; ++i)
	{
		for (const bytes &d : drain(b))
			dumped |= d == udp_write_dump(DUMP_REASON_PKTLOSS);
		vktest::fake_clock::advance(50);
		vkc::timer_update();
		net_udp_noloss_process_queue(vkc::timer_query());
	}
	EXPECT_TRUE(dumped) << "the silent player is removed";
	EXPECT_EQ(UDP_mdata_queue_highest, 0u);
}

TEST_F(LossPrevention, NumbersWrapAfterTheLast)
{
	// The same trace entry holds the next number to send to slot 1 and the next expected from it.
	// Both are moved to the maximum, because the messages are also validated here as if slot 1 had
	// sent them.
	UDP_mdata_trace[1].pkt_num_tosend = UDP_MDATA_PKT_NUM_MAX;
	UDP_mdata_trace[1].pkt_num_torecv = UDP_MDATA_PKT_NUM_MAX;
	send_numbered(7);
	send_numbered(8);
	std::vector<uint32_t> numbers;
	for (const bytes &d : drain(b))
		if (const auto m = udp_read_mdata(d))
		{
			numbers.push_back(m->pkt_num);
			EXPECT_TRUE(net_udp_noloss_validate_mdata(m->pkt_num, 1, m->origin, to_acks));
		}
	// After the maximum comes 1; zero is left out as a packet number. The receiver makes the same
	// step, as its accepting both packets shows.
	EXPECT_EQ(numbers, (std::vector<uint32_t>{UDP_MDATA_PKT_NUM_MAX, 1}));
}

TEST_F(LossPrevention, DuplicatesAreAcknowledgedAndDropped)
{
	EXPECT_TRUE(net_udp_noloss_validate_mdata(1, 1, 1, to_acks));
	// A repeat is acknowledged again since the first acknowledgement may have been lost, and the
	// sender would otherwise go on resending. Packet 3 gets none, because an acknowledgement would
	// make the sender forget a packet that was thrown away.
	EXPECT_FALSE(net_udp_noloss_validate_mdata(1, 1, 1, to_acks)) << "the same packet again";
	EXPECT_FALSE(net_udp_noloss_validate_mdata(3, 1, 1, to_acks)) << "a packet ahead of the next";
	EXPECT_EQ(drain(acks).size(), 2u) << "the packet ahead is not acknowledged";
	// The refused packet 3 has not moved the expected number: 2 is still next, and 3 is accepted
	// when it comes again.
	EXPECT_TRUE(net_udp_noloss_validate_mdata(2, 1, 1, to_acks));
	EXPECT_TRUE(net_udp_noloss_validate_mdata(3, 1, 1, to_acks));
}

// Before it starts a level again the host waits for its stored messages:
// until player 1 acknowledges them, or asks for the level (which it does
// only once it has them), or is given up on; a stray packet meanwhile is
// dropped, not acted on.
TEST_F(LossPrevention, TheWaitForDeliveryEndsByAnAcknowledgementARequestOrTheGiveUp)
{
	_sockaddr to_a{};
	socklen_t len = sizeof(to_a);
	getsockname(a.get(), &to_a.sa, &len);
	to_a.sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	// Silence has to be the last case, because giving up removes player 1 from the game. The
	// acknowledgement comes from slot 1 for packet 1 of player 0, which is right only because the
	// queue is started anew for each case.
	const std::pair<const char *, bytes> answers[] = {
	    {"an acknowledgement", udp_write_mdata_ack({1, 0, 1})},
	    {"a request for the level", udp_write_sequence({UPK_REQUEST, Players[1].callsign, 1, 0})},
	    {"nothing", {}},
	};
	for (const auto &[what, answer] : answers)
	{
		SCOPED_TRACE(what);
		net_udp_noloss_init_mdata_queue();
		send_numbered(1);
		// Discards the first transmission, so that the later count sees just the resend.
		drain(b);
		// A stray request for game info is not answered.
		vkz_sendto_t(b.get(), udp_write_info_request(UPK_FULL_INFO_REQUEST), to_a);
		EXPECT_FALSE(net_udp_noloss_delivery_step(vkc::timer_query()));
		vktest::fake_clock::advance(300);
		vkc::timer_update();
		// At 300 ms the quarter second is over. The step resends and still reports false, since
		// the message is not yet acknowledged.
		EXPECT_FALSE(net_udp_noloss_delivery_step(vkc::timer_query()));
		const auto resent = drain(b);
		ASSERT_EQ(resent.size(), 1u) << "resent once a quarter second passed, and nothing else sent";
		EXPECT_EQ(resent[0][0], UPK_MDATA_NEEDACK);
		if (!answer.empty())
		{
			vkz_sendto_t(b.get(), answer, to_a);
			// A single step must both read the answer and notice that nothing is left to wait for;
			// no further time passes on the clock.
			EXPECT_TRUE(net_udp_noloss_delivery_step(vkc::timer_query()));
			continue;
		}
		bool done = false;
		// Up to 6 s pass here, on top of the 300 ms above, so the limit of five seconds is reached
		// inside the loop.
		for (unsigned i = 0; i < 120 && !done; ++i)
		{
			vktest::fake_clock::advance(50);
			vkc::timer_update();
			done = net_udp_noloss_delivery_step(vkc::timer_query());
		}
		EXPECT_TRUE(done) << "given up within the give-up time";
		bool dumped = false;
		for (const bytes &d : drain(b))
			dumped |= d == udp_write_dump(DUMP_REASON_PKTLOSS);
		EXPECT_TRUE(dumped);
	}
}

TEST_F(LossPrevention, OffSendsPlainMessageData)
{
	Netgame.PacketLossPrevention = 0;
	// The message asks for an acknowledgement, but with loss prevention off it leaves as the plain
	// type, without a number, and nothing is queued for a resend.
	send_numbered(1);
	const auto sent = drain(b);
	ASSERT_EQ(sent.size(), 1u);
	EXPECT_EQ(sent[0][0], UPK_MDATA);
	EXPECT_EQ(UDP_mdata_queue_highest, 0u);
}

} // namespace

namespace
{

// Joining: the host takes requests into slots while it picks its players,
// refuses those a running game cannot take, and a client applies the
// level-start record.
class Joining : public UdpHost
{
      protected:
	void SetUp() override
	{
		UdpHost::SetUp();
		Game_mode = GM_NETWORK;
		Players[0].callsign = callsign("host");
		Players[0].connected = CONN_STATE_PLAYING;
		Netgame.max_numplayers = 4;
		// The state in which the host is picking players. Tests for a waiting or running game
		// change it after this.
		Network_status = NET_STATUS_STARTING;
		// A reactor destroyed by an earlier test would put the host at the
		// end of its level.
		Control_center_destroyed = 0;
	}
	void TearDown() override
	{
		// Players, mode and status are global, so every slot is released, not just those the test
		// filled.
		for (unsigned i = 0; i < MAX_PLAYERS; ++i)
			Players[i].connected = CONN_STATE_DISCONNECTED;
		Player_num = 0;
		N_players = 1;
		Network_status = NET_STATUS_MENU;
		Game_mode = GM_GAME_OVER;
		UdpHost::TearDown();
	}
	static bytes request(const char *name, uint8_t level)
	{
		return udp_write_sequence({UPK_REQUEST, callsign(name), level, 2});
	}
};

TEST_F(Joining, TheSelectPlayersStepTakesEachAddressOnce)
{
	const bytes update = answer(request("Guest", 1));
	ASSERT_FALSE(update.empty());
	EXPECT_EQ(update[0], UPK_FULL_INFO);
	EXPECT_EQ(update[7], 1) << "the joiner learns its slot";
	EXPECT_EQ(N_players, 2u);
	EXPECT_STREQ(Netgame.players[1].callsign.data(), "Guest");
	// The repeated request comes from the same address and callsign. It must neither take a second
	// slot nor be answered.
	EXPECT_TRUE(answer(request("Guest", 1)).empty());
	EXPECT_EQ(N_players, 2u);
	// Leaving frees the slot during this step, so the count returns to the host alone.
	answer(udp_write_sequence({UPK_QUIT_JOINING, callsign("Guest"), 1, 2}));
	EXPECT_EQ(N_players, 1u);
}

TEST_F(Joining, AtTheLevelStartAPlayerIsReadyOnceItAsksAndAskingAgainBringsTheRecordAgain)
{
	ASSERT_FALSE(answer(request("Guest", 1)).empty());
	// The requests below name level 1. Once the level runs, a request for another level would be
	// refused with a dump instead of being answered.
	Current_level_num = 1;
	Network_status = NET_STATUS_WAITING;
	Players[1].connected = CONN_STATE_WAITING;
	// This request comes from player 1's own address, so the address is not enough: the callsign
	// has to match as well.
	EXPECT_TRUE(answer(request("Other", 1)).empty());
	EXPECT_EQ(Players[1].connected, CONN_STATE_WAITING) << "another callsign is not the player";
	// The player becomes ready without a reply. At this point its record is still to come from the
	// host's level start.
	EXPECT_TRUE(answer(request("guest", 1)).empty());
	EXPECT_EQ(Players[1].connected, CONN_STATE_PLAYING) << "callsigns compare without case";
	// The level runs; the record was lost on its way.
	Network_status = NET_STATUS_PLAYING;
	const bytes again = answer(request("Guest", 1));
	ASSERT_FALSE(again.empty());
	EXPECT_EQ(again[0], UPK_SYNC);
	EXPECT_EQ(again[7], 1) << "the player's own slot";
	EXPECT_EQ(N_players, 2u) << "no new slot";
}

TEST(JoinAttempt, ThePilotTakesItsCallsignToSlotOne)
{
	Player_num = 0;
	Players[0].callsign = callsign("pilot");
	direct_join dj{};
	_sockaddr host{};
	// Slot 0 belongs to the host, so the joining machine moves itself to slot 1 before it has
	// heard anything, and its callsign moves with it.
	net_udp_start_connect(dj, host);
	EXPECT_EQ(Player_num, 1u);
	EXPECT_STREQ(Players[1].callsign.data(), "pilot");
	EXPECT_EQ(dj.connecting, 1);
	Player_num = 0;
}

// The state of the host when the request arrives, and the two bytes it must answer: a dump and its
// reason. The level is the one the joiner asks for.
struct refusal_case
{
	const char *name;
	int status;
	uint8_t level, game_flag, max_players;
	bytes answer;
};

std::ostream &operator<<(std::ostream &os, const refusal_case &c)
{
	return os << c.name;
}

class JoinRefused : public Joining, public testing::WithParamInterface<refusal_case>
{
};

TEST_P(JoinRefused, WithItsReason)
{
	const auto &c = GetParam();
	Network_status = c.status;
	Current_level_num = 1;
	Netgame.game_flag = c.game_flag;
	Netgame.max_numplayers = c.max_players;
	// Level 1 is running, so only the row that asks for level 2 meets that refusal. The comparison
	// in hex shows the reason byte when it is wrong.
	EXPECT_EQ(hex(answer(request("late", c.level))), hex(c.answer));
	Netgame.game_flag = 0;
}

// Each row breaks one condition. For the full game the limit is 1, which the host fills by itself;
// the flag 0x01 marks a game closed to new players.
INSTANTIATE_TEST_SUITE_P(Udp, JoinRefused, testing::ValuesIn(std::vector<refusal_case>{
                                               {"another level", NET_STATUS_PLAYING, 2, 0, 4, {UPK_DUMP, DUMP_REASON_LEVEL}},
                                               {"end of level", NET_STATUS_ENDLEVEL, 1, 0, 4, {UPK_DUMP, DUMP_REASON_ENDLEVEL}},
                                               {"closed", NET_STATUS_PLAYING, 1, 0x01, 4, {UPK_DUMP, DUMP_REASON_CLOSED}},
                                               {"full", NET_STATUS_PLAYING, 1, 0, 1, {UPK_DUMP, DUMP_REASON_FULL}},
                                           }));

TEST(JoinGameMode, ModeNumbers)
{
	const std::pair<int, int> modes[] = {{0, GM_NETWORK}, {1, GM_NETWORK | GM_TEAM}, {2, GM_NETWORK | GM_MULTI_ROBOTS}, {3, GM_NETWORK | GM_MULTI_ROBOTS | GM_MULTI_COOP}};
	for (const auto &[number, mode] : modes)
	{
		net_udp_set_game_mode(number);
		EXPECT_EQ(Game_mode, mode) << "mode " << number;
	}
	// An unknown number leaves the mode untouched, so the value set by the last pass of the loop,
	// number 3, must still be there.
	net_udp_set_game_mode(99);
	EXPECT_EQ(Game_mode, GM_NETWORK | GM_MULTI_ROBOTS | GM_MULTI_COOP) << "no such mode";
	Game_mode = GM_GAME_OVER;
}

TEST_F(Joining, StartPositionsDistinctOrOwn)
{
	for (unsigned i = 0; i < MAX_PLAYERS; ++i)
		Players[i].connected = CONN_STATE_PLAYING;
	Game_mode = GM_NETWORK;
	net_udp_assign_start_positions(MAX_PLAYERS);
	// Outside cooperative play the order is free, so only a sorted copy can be compared: each of
	// the eight positions must occur exactly once. In cooperative play slot i always gets position
	// i, and the array itself is compared.
	auto sorted = Netgame.locations;
	std::sort(sorted.begin(), sorted.end());
	EXPECT_EQ(sorted, (std::array<int, 8>{{0, 1, 2, 3, 4, 5, 6, 7}}));
	Game_mode = GM_NETWORK | GM_MULTI_COOP;
	net_udp_assign_start_positions(MAX_PLAYERS);
	EXPECT_EQ(Netgame.locations, (std::array<int, 8>{{0, 1, 2, 3, 4, 5, 6, 7}}));
}

// A client in slot 1 reads the host's level-start record.
class SyncRecord : public Joining
{
      protected:
	netgame_info ng{};
	_sockaddr nobody{};
	void SetUp() override
	{
		Joining::SetUp();
		// The base fixture sets up a host in slot 0. Here the process becomes the client, so the
		// slot has to change after that setup.
		Player_num = 1;
		Players[1].callsign = callsign("guest");
		// Records are accepted only from the address of slot 0, so b plays the host.
		Netgame.players[0].addr = to_b;
		Network_status = NET_STATUS_WAITING;
		ng.numplayers = 2;
		ng.players[0].callsign = callsign("host");
		ng.players[0].connected = CONN_STATE_PLAYING;
		// Capitals against the local "guest": the client must still recognise itself in the
		// record.
		ng.players[1].callsign = callsign("GUEST");
		ng.players[1].connected = CONN_STATE_PLAYING;
		ng.game_status = NET_STATUS_PLAYING;
		// Stands for the same level data on both machines; one test changes it to bring about the
		// mismatch.
		ng.segments_checksum = my_segments_checksum;
	}
	// Wraps the record in a level-start packet for the given slot and delivers it as coming from
	// the host.
	void sync(uint8_t your_index)
	{
		net_udp_process_packet(udp_write_full_info(UPK_SYNC, ng, your_index, NET_STATUS_PLAYING), to_b, 0);
	}
};

TEST_F(SyncRecord, MakesTheClientPlay)
{
	sync(1);
	EXPECT_EQ(Network_status, NET_STATUS_PLAYING);
	EXPECT_EQ(Player_num, 1u);
	EXPECT_EQ(N_players, 2u);
	EXPECT_STREQ(Players[1].callsign.data(), "guest");
	EXPECT_STREQ(Players[0].callsign.data(), "host");
}

TEST_F(SyncRecord, RefusedForAnotherLevelOrSlot)
{
	g_shown.clear();
	ng.segments_checksum = static_cast<uint16_t>(my_segments_checksum + 1);
	sync(1);
	EXPECT_EQ(Network_status, NET_STATUS_MENU);
	EXPECT_FALSE(g_shown.empty()) << "the mismatch is shown";
	ng.segments_checksum = my_segments_checksum;
	Network_status = NET_STATUS_WAITING;
	// The first refusal ended the client's network state, so it is given a socket again before the
	// second record.
	UDP_Socket[0].reset(dup(a.get()));
	sync(UDP_NOT_A_PLAYER);
	EXPECT_EQ(Network_status, NET_STATUS_MENU) << "not one of the players";
	Network_status = NET_STATUS_WAITING;
	// The record itself is valid and names slot 1. Only the sender is wrong, and then nothing may
	// change: the client keeps waiting and does not fall back to the menu.
	net_udp_process_packet(udp_write_full_info(UPK_SYNC, ng, 1, NET_STATUS_PLAYING), nobody, 0);
	EXPECT_EQ(Network_status, NET_STATUS_WAITING) << "not from the host";
}

TEST_F(SyncRecord, GameInfoOnlyFromTheHostWhilePlaying)
{
	sync(1);
	ASSERT_EQ(Network_status, NET_STATUS_PLAYING);
	ng.levelnum = 5;
	// A stranger's record must be dropped before any of it is stored. Otherwise it could change
	// the level, or put its own address in place of the host's.
	net_udp_process_packet(udp_write_full_info(UPK_FULL_INFO, ng, 1, NET_STATUS_PLAYING), nobody, 0);
	EXPECT_EQ(Netgame.levelnum, 0);
	EXPECT_TRUE(Netgame.players[0].addr == to_b) << "the host stays the host";
	net_udp_process_packet(udp_write_full_info(UPK_FULL_INFO, ng, 1, NET_STATUS_PLAYING), to_b, 0);
	EXPECT_EQ(Netgame.levelnum, 5);
}

TEST_F(SyncRecord, NeverMakesTheClientTheHost)
{
	// Slot 0 carries the client's own callsign and the record says that is its place. The name
	// check alone would pass, yet slot 0 means host, so the client must return to the menu and
	// keep slot 1.
	ng.players[0].callsign = callsign("guest");
	sync(0);
	EXPECT_EQ(Network_status, NET_STATUS_MENU);
	EXPECT_EQ(Player_num, 1u);
}

TEST_F(SyncRecord, ADumpSendsTheClientBack)
{
	g_shown.clear();
	net_udp_process_packet(udp_write_dump(DUMP_REASON_FULL), to_b, 0);
	EXPECT_EQ(Network_status, NET_STATUS_MENU);
}

} // namespace

namespace
{

// A host playing with three clients on sockets of the test.
class InGame : public UdpHost
{
      protected:
	// The index is the slot. Entry 0 stays closed, because that slot is the host under test.
	std::array<RAIIsocket, 4> client;
	void SetUp() override
	{
		UdpHost::SetUp();
		Game_mode = GM_NETWORK;
		Network_status = NET_STATUS_PLAYING;
		N_players = 4;
		for (unsigned i = 0; i < 4; ++i)
			Players[i].connected = CONN_STATE_PLAYING;
		for (unsigned i = 1; i < 4; ++i)
		{
			ASSERT_EQ(udp_open_socket(client[i], 0), 0);
			socklen_t len = sizeof(_sockaddr);
			// The system's port is written straight into the slot's address, where the host looks
			// both to send to a player and to check who sent a packet.
			getsockname(client[i].get(), &Netgame.players[i].addr.sa, &len);
			Netgame.players[i].addr.sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		}
	}
	void TearDown() override
	{
		for (unsigned i = 0; i < MAX_PLAYERS; ++i)
			Players[i].connected = CONN_STATE_DISCONNECTED;
		N_players = 1;
		Network_status = NET_STATUS_MENU;
		Game_mode = GM_GAME_OVER;
		UdpHost::TearDown();
	}
	// Everything waiting for that client, in order of arrival; an empty result shows that the host
	// sent it nothing.
	std::vector<bytes> received(unsigned i)
	{
		std::vector<bytes> out;
		std::array<uint8_t, UPKT_MAX_SIZE + 1> buf;
		_sockaddr from;
		for (int n; (n = udp_receive_packet(client[i], buf, from)) > 0;)
			out.emplace_back(buf.begin(), buf.begin() + n);
		return out;
	}
};

TEST_F(InGame, PositionsGoToTheOthersButNeverBack)
{
	upk_pdata p{};
	p.pnum = 2;
	p.connected = 1;
	const bytes packet = udp_write_pdata(p);
	net_udp_process_packet(packet, Netgame.players[2].addr, 0);
	// The packet is passed on byte for byte, and slot 2 does not get its own position back.
	EXPECT_EQ(received(1), std::vector<bytes>{packet});
	EXPECT_EQ(received(3), std::vector<bytes>{packet});
	EXPECT_TRUE(received(2).empty());
	// The slot number inside a packet counts only if the sender's address is that slot's;
	// otherwise one client could move another's ship.
	net_udp_process_packet(packet, Netgame.players[3].addr, 0);
	EXPECT_TRUE(received(1).empty()) << "slot 2's position from slot 3's address";
}

TEST_F(InGame, SilentPlayersTimeOut)
{
	const vkc::fix64 now = vkc::timer_query();
	// Time has 65536 units to the second, so the limit of five seconds is 0x50000. Slot 1 is one
	// unit past it and goes, slot 3 has been silent for four seconds and stays.
	Netgame.players[1].LastPacketTime = now - 0x50001;
	// A time ahead of now would make the silence negative and delay the timeout, so it is pulled
	// back to now.
	Netgame.players[2].LastPacketTime = now + 100;
	Netgame.players[3].LastPacketTime = now - 0x40000;
	net_udp_timeout_check(now);
	EXPECT_EQ(Players[1].connected, CONN_STATE_DISCONNECTED);
	EXPECT_EQ(Players[2].connected, CONN_STATE_PLAYING);
	EXPECT_EQ(Netgame.players[2].LastPacketTime, now) << "a time in the future becomes now";
	EXPECT_EQ(Players[3].connected, CONN_STATE_PLAYING);
}

TEST_F(InGame, AnOldPongReadsTheLongestPing)
{
	// Moves the timer beyond 12 s first, so that a send time twelve seconds back lies after the
	// timer's start.
	wait(12000);
	// Twelve seconds would be 12000 ms, but the result stops at 9999. An eighth of a second, 65536
	// / 8 units, gives 125 ms.
	net_udp_process_packet(udp_write_pong({1, vkc::timer_query() - 12 * 65536}), Netgame.players[1].addr, 0);
	EXPECT_EQ(Netgame.players[1].ping, 9999);
	net_udp_process_packet(udp_write_pong({1, vkc::timer_query() - 65536 / 8}), Netgame.players[1].addr, 0);
	EXPECT_EQ(Netgame.players[1].ping, 125);
}

TEST_F(InGame, AFullBufferLeavesFirst)
{
	const bytes first(200, MULTI_HEARTBEAT), second(300, MULTI_QUIT);
	// Low-priority data waits in the buffer. The 300 bytes that follow do not fit behind the 200,
	// so the old content leaves first as a datagram of its own, and the order is kept. Each
	// datagram adds two header bytes.
	net_udp_send_data(first.data(), 200, MULTI_PRIO_LATER);
	EXPECT_TRUE(received(1).empty());
	net_udp_send_data(second.data(), 300, MULTI_PRIO_NOW);
	const auto got = received(1);
	ASSERT_EQ(got.size(), 2u);
	EXPECT_EQ(got[0].size(), 2u + 200);
	EXPECT_EQ(got[1].size(), 2u + 300);
}

TEST_F(InGame, EndOfLevelStates)
{
	upk_endlevel_client e{};
	e.pnum = 2;
	e.connected = CONN_STATE_ESCAPED;
	e.kills = 3;
	// Slot 2's report fills row 2 of the matrix: its entry 1 becomes kill_matrix[2][1].
	e.kill_row[1] = 2;
	net_udp_process_packet(udp_write_endlevel_client(e), Netgame.players[2].addr, 0);
	EXPECT_EQ(Players[2].connected, CONN_STATE_ESCAPED);
	EXPECT_EQ(Players[2].net_kills_total, 3);
	EXPECT_EQ(kill_matrix[2][1], 2);
	// The matrix and the totals are global and would otherwise reach later tests.
	kill_matrix[2][1] = 0;
	Players[2].net_kills_total = 0;
	e.pnum = 3;
	net_udp_process_packet(udp_write_endlevel_client(e), Netgame.players[2].addr, 0);
	EXPECT_EQ(Players[3].connected, CONN_STATE_PLAYING) << "slot 3's state from slot 2's address";
}

// The host's kill matrix waits for every client's end-of-level report and
// closes 7 s after the last one left the level.
TEST_F(InGame, TheKillMatrixWaitsForTheLastClientToFinish)
{
	Network_status = NET_STATUS_ENDLEVEL;
	Players[0].connected = CONN_STATE_END_MENU;
	// Sends a report from the slot's own address, since the host ignores one that comes from
	// elsewhere.
	const auto report = [&](unsigned slot, int8_t state)
	{
		upk_endlevel_client e{};
		e.pnum = static_cast<uint8_t>(slot);
		e.connected = state;
		net_udp_process_packet(udp_write_endlevel_client(e), Netgame.players[slot].addr, 0);
	};
	kmatrix_state k;
	report(1, CONN_STATE_END_MENU);
	report(2, CONN_STATE_ESCAPED);
	report(3, CONN_STATE_DIED_IN_MINE);
	// Having died ends the wait for slot 3, but having escaped does not end it for slot 2, which
	// still has to reach the score screen.
	EXPECT_FALSE(kmatrix_tick(k, vkc::timer_query()));
	EXPECT_TRUE(k.playing) << "slot 2 is still flying out of the mine";
	wait(3000);
	report(2, CONN_STATE_END_MENU);
	// The delay counts from the tick that first finds everyone finished, so the 3 s that passed
	// before do not shorten it.
	const vkc::fix64 finished = vkc::timer_query();
	EXPECT_FALSE(kmatrix_tick(k, finished));
	EXPECT_FALSE(k.playing);
	EXPECT_EQ(k.end_time, finished + KMATRIX_CLOSE_DELAY);
	wait(7000);
	EXPECT_TRUE(kmatrix_tick(k, vkc::timer_query()));
}

class EndOfLevelStateFromAClient : public InGame, public testing::WithParamInterface<int>
{
};

TEST_P(EndOfLevelStateFromAClient, AnUnknownStateIsIgnored)
{
	upk_endlevel_client e{};
	e.pnum = 1;
	e.connected = static_cast<int8_t>(GetParam());
	e.kills = 9;
	// The kills of 9 are there to show that the whole packet is dropped: a bad state may not be
	// skipped while the rest is applied.
	net_udp_process_packet(udp_write_endlevel_client(e), Netgame.players[1].addr, 0);
	EXPECT_EQ(Players[1].connected, CONN_STATE_PLAYING) << "state " << GetParam();
	EXPECT_EQ(Players[1].net_kills_total, 0) << "state " << GetParam();
}

// One value below the range, one just past it, one far past it, and the smallest a signed byte can
// hold.
INSTANTIATE_TEST_SUITE_P(States, EndOfLevelStateFromAClient, testing::Values(-1, 7, 100, -128));

// A client takes the host's states of the game's players only, and none
// from a record with a state no machine has.
TEST_F(InGame, TheHostsEndOfLevelRecordNamesOnlyTheGamesPlayers)
{
	// The process becomes the client in slot 1 of a game of three, and slot 3's socket address is
	// borrowed for the host so that the record has a valid sender.
	Player_num = 1;
	N_players = 3;
	Players[3].connected = CONN_STATE_DISCONNECTED;
	Netgame.players[0].addr = Netgame.players[3].addr;
	upk_endlevel_host e{};
	e.players[0] = {CONN_STATE_END_MENU, 4, 1};
	e.players[1] = {CONN_STATE_DISCONNECTED, 0, 0};
	e.players[2] = {CONN_STATE_ESCAPED, 2, 2};
	e.players[3] = {CONN_STATE_PLAYING, 0, 0};
	e.kill_matrix[0][2] = 4;
	// Slot 5 is outside the game, yet its impossible state makes the whole record invalid.
	// Validation has to be finished before the first slot is stored, which the unchanged slot 0
	// shows.
	e.players[5].connected = 42;
	net_udp_process_packet(udp_write_endlevel_host(e), Netgame.players[0].addr, 0);
	EXPECT_EQ(Players[0].connected, CONN_STATE_PLAYING) << "a record with an unknown state is refused";
	e.players[5].connected = CONN_STATE_PLAYING;
	net_udp_process_packet(udp_write_endlevel_host(e), Netgame.players[0].addr, 0);
	EXPECT_EQ(Players[0].connected, CONN_STATE_END_MENU);
	EXPECT_EQ(Players[0].net_kills_total, 4);
	// The host calls this client disconnected, but a machine keeps its own state; only slots 0 and
	// 2 take the host's.
	EXPECT_EQ(Players[1].connected, CONN_STATE_PLAYING) << "the local state stays";
	EXPECT_EQ(Players[2].connected, CONN_STATE_ESCAPED);
	EXPECT_EQ(kill_matrix[0][2], 4);
	EXPECT_EQ(Players[3].connected, CONN_STATE_DISCONNECTED) << "slot 3 is past the game's players";
	EXPECT_EQ(Players[5].connected, CONN_STATE_DISCONNECTED);
	// Puts back the scores the record stored, which the fixture's teardown does not reset.
	kill_matrix[0][2] = 0;
	Players[0].net_kills_total = 0;
	Players[2].net_kills_total = 0;
	Players[2].net_killed_total = 0;
	Players[0].net_killed_total = 0;
	Player_num = 0;
}

} // namespace

namespace
{

// A host registers with the stand-in tracker, which learns its game; a
// browsing machine then finds the game in the tracker's list.
class Tracker : public UdpHost
{
      protected:
	vktest::tracker_standin tracker{udp_write_info_request(UPK_LITE_INFO_REQUEST)};
	void SetUp() override
	{
		UdpHost::SetUp();
		ASSERT_EQ(udp_open_socket(UDP_Socket[2], 0), 0);
		udp_dns_filladdr(TrackerSocket, sizeof(TrackerSocket), AF_INET, "127.0.0.1", tracker.port());
		_sockaddr own{};
		socklen_t len = sizeof(own);
		getsockname(UDP_Socket[0].get(), &own.sa, &len);
		// The registration announces this port. It must be the real one of socket 0, or the
		// tracker's question and later the browser's entry would lead nowhere.
		UDP_MyPort = ntohs(own.sin.sin_port);
		std::strcpy(Netgame.game_name.data(), "tracked");
		Netgame.protocol.GameID = 77;
		Netgame.numconnected = 1;
		Players[0].connected = CONN_STATE_PLAYING;
		num_active_udp_games = 0;
		iTrackerVerified = 0;
	}
	void TearDown() override
	{
		UDP_Socket[2].reset();
		TrackerSocket = {};
		Players[0].connected = CONN_STATE_DISCONNECTED;
		Player_num = 0;
		num_active_udp_games = 0;
		// Removes the tracker's game, its id and its name from the global record before the next
		// test.
		Netgame = {};
		UdpHost::TearDown();
	}
	// Let the datagrams in flight arrive and be handled.
	void exchange()
	{
		// Neither side waits, so a reply sent in one round may be read only in the next; one round
		// is not enough for a registration, which takes questions and answers both ways.
		for (int i = 0; i < 3; ++i)
		{
			tracker.poll();
			for (auto &s : UDP_Socket)
				net_udp_listen(s);
		}
	}
};

TEST_F(Tracker, MessagesAsLaidOut)
{
	const uint8_t game = VK_GAME;
	// Three leading bytes, the last naming the game, then the port, the game id 77 in four bytes
	// and the version. Unregistering needs only the id, so the id has to be the one that was
	// registered.
	EXPECT_EQ(hex(udp_tracker_register_message()), hex(cat({{0, 0, game}, le16(UDP_MyPort), {77, 0, 0, 0}, version_bytes()})));
	EXPECT_EQ(hex(udp_tracker_unregister_message()), hex(bytes{1, 77, 0, 0, 0}));
	EXPECT_EQ(hex(udp_tracker_reqgames_message()), hex(bytes{2, game, 0}));
}

TEST_F(Tracker, RegisteredGameIsListed)
{
	udp_tracker_register();
	exchange();
	EXPECT_EQ(iTrackerVerified, 1);
	// The same process now acts as the browsing machine. It goes back to slot 0 before
	// unregistering, which is the host's business.
	Player_num = 1;
	udp_tracker_reqgames();
	exchange();
	ASSERT_EQ(num_active_udp_games, 1u);
	EXPECT_STREQ(Active_udp_games[0].info.game_name.data(), "tracked");
	// The port listed must be the game's own, not that of the tracker that sent the entry.
	EXPECT_EQ(ntohs(Active_udp_games[0].game_addr.sin.sin_port), UDP_MyPort);
	Player_num = 0;
	udp_tracker_unregister();
	exchange();
	EXPECT_EQ(tracker.games(), 0u);
}

TEST_F(Tracker, AnUnansweredRegistrationGivesUpWithAWarning)
{
	Netgame.Tracker = 1;
	iLastQuery = 0;
	iAttempts = 0;
	g_shown.clear();
	for (int i = 0; i < 20 && Netgame.Tracker; ++i)
		udp_tracker_supervise(vkc::fix64{i} * 65536 + 1);
	EXPECT_EQ(Netgame.Tracker, 0);
	EXPECT_NE(g_shown.find("No response from tracker!"), std::string::npos);
}

TEST_F(Tracker, AListedGameWhoseHostDoesNotResolve)
{
	g_shown.clear();
	// The entry is built by hand: two leading bytes, the host's name with its zero (sizeof counts
	// it), the port 0x2710 = 10000 low byte first, and a lite info record without its type byte.
	bytes d{22, 0};
	const char host[] = "no such host.invalid";
	d.insert(d.end(), host, host + sizeof(host));
	d.insert(d.end(), {0x10, 0x27});
	const bytes lite = udp_write_lite_info(lite_game("far", 1, 1));
	d.insert(d.end(), lite.begin() + 1, lite.end());
	net_udp_process_packet(d, TrackerSocket, 2);
	// Without an address the game could not be joined, so it is not listed even though its record
	// is valid.
	EXPECT_EQ(num_active_udp_games, 0u);
	EXPECT_EQ(g_shown, "Could not resolve address\nno such host.invalid");
}

} // namespace

namespace
{

// The level start between the host and one client, both in this process:
// the client's request marks it ready at the waiting host, whose record
// gives the client its slot and start position.
TEST_F(Joining, TheLevelStartHandshake)
{
	// There must be at least as many start positions as the game's limit of players; with fewer
	// the host aborts the start.
	NumNetPlayerPositions = 2;
	Netgame.max_numplayers = 2;
	// Besides taking the slot, this reads the update sent to b, so that the next datagram there is
	// the level-start record.
	answer(request("guest", 1));
	ASSERT_EQ(N_players, 2u);
	Network_status = NET_STATUS_WAITING;
	Players[1].connected = CONN_STATE_WAITING;
	answer(request("GUEST", 1));
	EXPECT_EQ(Players[1].connected, CONN_STATE_PLAYING) << "ready";
	// Applies the record to the host itself and sends player 1 its own copy. Both players are
	// ready by now.
	ASSERT_EQ(net_udp_send_sync(), 0);
	EXPECT_EQ(Network_status, NET_STATUS_PLAYING);
	EXPECT_EQ(Player_num, 0u);
	std::array<uint8_t, UPKT_MAX_SIZE + 1> buf;
	_sockaddr from;
	int n = 0;
	for (int tries = 0; tries < 20000 && (n = udp_receive_packet(b, buf, from)) == 0; ++tries)
		;
	ASSERT_GT(n, 0);
	EXPECT_EQ(buf[0], UPK_SYNC);
	EXPECT_EQ(buf[7], 1) << "the client's slot";
	netgame_info got{};
	ASSERT_TRUE(udp_read_full_info({buf.data(), static_cast<std::size_t>(n)}, got));
	// The record carries the start positions for all slots, and the two players must not begin in
	// the same place.
	EXPECT_NE(got.locations[0], got.locations[1]);
	EXPECT_EQ(got.segments_checksum, my_segments_checksum);
	NumNetPlayerPositions = 0;
}

TEST_F(Joining, TooFewStartPositionsAbort)
{
	NumNetPlayerPositions = 1;
	Netgame.max_numplayers = 4;
	g_shown.clear();
	// The limit of 4 is compared with the single position of the level. Failure is reported both
	// by the result and by the message, which names the two numbers.
	EXPECT_EQ(net_udp_send_sync(), -1);
	EXPECT_EQ(g_shown, "Not enough start positions\n(set 4 got 1)\nNetgame aborted");
	NumNetPlayerPositions = 0;
}

} // namespace

namespace
{

// The reply given in place of the player when the client asks whether to join the game it was
// shown. The fixture sets it to true, and the declining test changes it.
bool g_join_answer = true;
bool answer_join()
{
	return g_join_answer;
}

// A client joins the game of a host played by the test on socket b: each
// full-info request is answered with the host's record.
class Connecting : public UdpSockets
{
      protected:
	vktest::fake_clock clock{1000};
	netgame_info host_game{};
	direct_join dj{};
	void SetUp() override
	{
		UdpSockets::SetUp();
		UDP_Socket[0].reset(dup(a.get()));
		net_udp_set_game_info_prompt(answer_join);
		g_join_answer = true;
		Netgame = {};
		Network_status = NET_STATUS_MENU;
		Players[1].callsign = callsign("guest");
		std::strcpy(host_game.game_name.data(), "hosted");
		host_game.max_numplayers = 4;
		host_game.numplayers = 1;
		host_game.numconnected = 1;
		host_game.game_status = NET_STATUS_STARTING;
		host_game.gamemode = 0;
		// Starts the attempt against b's address. The tests then alternate step and host_answers
		// until the attempt ends.
		net_udp_start_connect(dj, to_b);
	}
	void TearDown() override
	{
		net_udp_set_game_info_prompt(nullptr);
		UDP_Socket[0].reset();
		Player_num = 0;
		N_players = 1;
		Network_status = NET_STATUS_MENU;
		Game_mode = GM_GAME_OVER;
		UdpSockets::TearDown();
	}
	// The host answers what the client asked; true when it asked.
	bool host_answers(const bytes &reply)
	{
		std::array<uint8_t, UPKT_MAX_SIZE + 1> buf;
		_sockaddr from;
		// Everything waiting is read, but only full-info requests are answered, to the address
		// they came from. A single datagram is not assumed, since the client repeats its request.
		bool asked = false;
		for (int n; (n = udp_receive_packet(b, buf, from)) > 0;)
			if (buf[0] == UPK_FULL_INFO_REQUEST)
			{
				vkz_sendto_t(b.get(), reply, from);
				asked = true;
			}
		return asked;
	}
	int step()
	{
		// The clock moves after the call, so a reply sent between two steps is seen half a second
		// later by the client's time.
		const int r = net_udp_game_connect(dj);
		vktest::fake_clock::advance(500);
		vkc::timer_update();
		return r;
	}
};

TEST_F(Connecting, JoinsAGameBeingStarted)
{
	const bytes record = udp_write_full_info(UPK_FULL_INFO, host_game, UDP_NOT_A_PLAYER, host_game.game_status);
	int joined = 0;
	// Twelve steps cover six seconds, less than the ten after which the client would give up by
	// itself.
	for (int i = 0; i < 12 && !joined && dj.connecting; ++i)
	{
		joined = step();
		host_answers(record);
	}
	EXPECT_EQ(joined, 1);
	EXPECT_EQ(Player_num, 1u);
	EXPECT_EQ(Game_mode, GM_NETWORK);
	EXPECT_STREQ(Netgame.game_name.data(), "hosted");
}

TEST_F(Connecting, DecliningEndsTheAttempt)
{
	g_join_answer = false;
	const bytes record = udp_write_full_info(UPK_FULL_INFO, host_game, UDP_NOT_A_PLAYER, host_game.game_status);
	for (int i = 0; i < 12 && dj.connecting; ++i)
	{
		// The result must stay 0 on every step: declining ends the attempt without ever reporting
		// a join.
		EXPECT_EQ(step(), 0);
		host_answers(record);
	}
	EXPECT_EQ(dj.connecting, 0);
}

TEST_F(Connecting, AFullGameIsRefused)
{
	// The game is running, all four slots are assigned, three players are connected, and the flag
	// 0x01 closes it to newcomers.
	host_game.game_status = NET_STATUS_PLAYING;
	host_game.numplayers = 4;
	host_game.numconnected = 3;
	host_game.game_flag = 0x01;
	const bytes record = udp_write_full_info(UPK_FULL_INFO, host_game, UDP_NOT_A_PLAYER, host_game.game_status);
	g_shown.clear();
	for (int i = 0; i < 12 && dj.connecting; ++i)
	{
		EXPECT_EQ(step(), 0);
		host_answers(record);
	}
	EXPECT_FALSE(g_shown.empty());
	// The refusal has to come before the host's settings are taken over, so the mode may not have
	// changed.
	EXPECT_NE(Game_mode, GM_NETWORK);
}

#if VK_GAME == 2
TEST_F(Connecting, AHoardGameNeedsTheHoardData)
{
	// The answer about the data can be remembered between calls. It is dropped before the test and
	// again after it, so neither this test nor a later one works with an old result.
	hoard_equipped_forget();
	ASSERT_FALSE(HoardEquipped()) << "no hoard data here";
	host_game.gamemode = 5;
	const bytes record = udp_write_full_info(UPK_FULL_INFO, host_game, UDP_NOT_A_PLAYER, host_game.game_status);
	g_shown.clear();
	for (int i = 0; i < 12 && dj.connecting; ++i)
	{
		EXPECT_EQ(step(), 0);
		host_answers(record);
	}
	EXPECT_NE(g_shown.find("HOARD(.ham) not installed. You can't join."), std::string::npos) << g_shown;
	EXPECT_NE(Game_mode, GM_NETWORK | GM_HOARD);
	hoard_equipped_forget();
}
#endif // VK_GAME == 2

TEST_F(Connecting, AnotherVersionIsShown)
{
	// A version reply for version 0.57.0 and protocol 25, each number as 16 bits with the low byte
	// first.
	bytes reply{1, 0, 0, 57, 0, 0, 0, 25, 0};
	g_shown.clear();
	for (int i = 0; i < 6 && dj.connecting; ++i)
	{
		step();
		host_answers(reply);
	}
	EXPECT_EQ(dj.connecting, 0);
	// rfind with position 0 is a test for the beginning, so the text after these lines is left
	// open.
	EXPECT_EQ(g_shown.rfind("Version mismatch! Cannot join Game.\n\nHost game version: 0.57.0\nHost game protocol: 25\n", 0), 0u) << g_shown;
}

TEST_F(Connecting, NoAnswerForTenSeconds)
{
	g_shown.clear();
	// Thirty steps are 15 s of fake time, enough to pass the limit; the host never replies.
	for (int i = 0; i < 30 && dj.connecting; ++i)
		step();
	EXPECT_EQ(dj.connecting, 0);
	EXPECT_EQ(g_shown.rfind("No response by host.", 0), 0u);
}

} // namespace

namespace
{

// The relay of the network tests: with its seed, the same datagrams are
// dropped, doubled and held back; what it holds leaves with a later poll,
// after datagrams that came later; answers find their way back.
TEST_F(UdpSockets, TheSeededRelay)
{
	const auto run = [&](unsigned seed)
	{
		vktest::udp_relay relay(ntohs(to_b.sin.sin_port), {seed, 20, 10, 10});
		_sockaddr to_relay = to_b;
		// The relay listens on the loopback address too, so only the port differs from b's.
		to_relay.sin.sin_port = htons(relay.port());
		std::vector<int> got;
		std::array<uint8_t, UPKT_MAX_SIZE + 1> buf;
		_sockaddr from;
		// Each datagram is its own number, and 0 to 199 fit in one byte, so the received list
		// shows what was lost, doubled or late.
		for (int i = 0; i < 200; ++i)
		{
			vkz_sendto_t(a.get(), bytes{static_cast<uint8_t>(i)}, to_relay);
			relay.poll();
			for (int n; (n = udp_receive_packet(b, buf, from)) > 0;)
				got.push_back(buf[0]);
		}
		// One more poll lets out what is still held after the last datagram.
		relay.poll();
		for (int n; (n = udp_receive_packet(b, buf, from)) > 0;)
			got.push_back(buf[0]);
		EXPECT_GT(relay.dropped(), 0u);
		EXPECT_GT(relay.duplicated(), 0u);
		EXPECT_GT(relay.held(), 0u);
		// Held datagrams do not appear in the sum because each one leaves in the end. With 40
		// dropped and 20 doubled, for example, 180 would arrive.
		EXPECT_EQ(got.size(), 200 - relay.dropped() + relay.duplicated());
		EXPECT_FALSE(std::is_sorted(got.begin(), got.end())) << "held datagrams arrive late";
		// Answers from b go back to a (those the rule lets through).
		int n = 0;
		// An answer may be dropped as well, so it is sent up to 20 times; the second poll releases
		// one that the first held back.
		for (int tries = 0; tries < 20 && n == 0; ++tries)
		{
			vkz_sendto_t(b.get(), bytes{7}, to_relay);
			relay.poll();
			relay.poll();
			n = udp_receive_packet(a, buf, from);
		}
		return std::make_pair(got, n);
	};
	const auto first = run(5);
	EXPECT_EQ(first.second, 1) << "the answer came back";
	// The whole sequence is compared, not just the counts: the relay's choices and their order
	// must depend on the seed alone.
	EXPECT_EQ(run(5).first, first.first) << "the same seed, the same run";
}

} // namespace

namespace
{

// Two programs on one machine that draw the same tracker port: the second
// draws again instead of failing.
TEST(TrackerSocket, ATakenPortIsDrawnAgain)
{
	net_udp_set_messagebox(note_message);
	g_shown.clear();
	// The tracker address is a global setting, so it is kept and put back at the end.
	const std::string saved = CGameArg.MplTrackerAddr;
	CGameArg.MplTrackerAddr = "127.0.0.1";
	constexpr unsigned seed = 4711;
	// Seeding the generator with the same value before both calls makes the second draw the same
	// port first, which is how the collision is forced.
	vkc::d_srand(seed);
	net_udp_init();
	ASSERT_TRUE(UDP_Socket[2]);
	RAIIsocket first;
	// The duplicate keeps the first port bound while the second call replaces UDP_Socket[2].
	// Without it the port could be free again and there would be no collision.
	first.reset(dup(UDP_Socket[2].get()));
	_sockaddr taken{};
	socklen_t len = sizeof(taken);
	getsockname(first.get(), &taken.sa, &len);
	vkc::d_srand(seed);
	net_udp_init();
	EXPECT_TRUE(UDP_Socket[2]) << "no free port found";
	_sockaddr own{};
	len = sizeof(own);
	// A failed EXPECT does not stop the test, so the socket is checked again before its descriptor
	// is used.
	if (UDP_Socket[2])
		getsockname(UDP_Socket[2].get(), &own.sa, &len);
	EXPECT_NE(own.sin.sin_port, taken.sin.sin_port);
	// Drawing again is an ordinary event: the player must not see the bind error that a taken port
	// shows elsewhere.
	EXPECT_EQ(g_shown, "");
	net_udp_close();
	UDP_Socket[2].reset();
	CGameArg.MplTrackerAddr = saved;
	net_udp_set_messagebox(nullptr);
}

} // namespace
