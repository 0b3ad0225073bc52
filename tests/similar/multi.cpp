// The message layer: the length table, the walk over a run of messages
// with its two ways of stopping, and what a new game clears.
#include "cargs.h"
#include "console.h"
#include "multi.h"
#include "player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace vks;

// Runs of messages are built from the length table, handed to multi_walk_messages, and judged by
// the byte count it returns, the messages its callback collected and the lines left in the console
// buffer. The fixture empties that buffer before each of its tests, so a line found there comes
// from the test at hand. The last test instead dirties global game state and checks what
// multi_new_game resets.
std::vector<std::string> log_lines()
{
	std::vector<std::string> lines;
	for (const auto &l : con_buffer)
		if (l.line[0])
			lines.emplace_back(l.line.data());
	return lines;
}

// Matches a whole console line, so the expected text must be complete, down to its punctuation.
bool logged(const std::string &text)
{
	const auto lines = log_lines();
	return std::find(lines.begin(), lines.end(), text) != lines.end();
}

struct walked
{
	std::vector<std::pair<uint8_t, std::size_t>> messages; // type, length
};

// Callback for the walk: ctx must point to a walked, and m must hold at least the type byte.
void note(void *ctx, std::span<const uint8_t> m)
{
	static_cast<walked *>(ctx)->messages.emplace_back(m[0], m.size());
}

// A message of type t at its full length.
std::vector<uint8_t> message(uint8_t t)
{
	// The type indexes the table, so t must be below MULTI_MAX_TYPE; the filler only pads the
	// message to its length.
	std::vector<uint8_t> m(message_length[t], 0x55);
	m[0] = t;
	return m;
}

std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> parts)
{
	std::vector<uint8_t> out;
	for (const auto &p : parts)
		out.insert(out.end(), p.begin(), p.end());
	return out;
}

class Multi : public testing::Test
{
      protected:
	void SetUp() override
	{
		con_buffer = {};
		CGameArg.DbgVerbose = CON_DEBUG;
	}
	// Puts the global verbosity back to 0 for whatever test runs next.
	void TearDown() override { CGameArg.DbgVerbose = 0; }
};

TEST(MultiTable, LengthsOfBothGames)
{
#if VK_GAME == 2
	EXPECT_EQ(MULTI_MAX_TYPE, 64);
	EXPECT_EQ(message_length[MULTI_PLAYER_DERES], 107);
	EXPECT_EQ(message_length[MULTI_DOOR_OPEN], 5);
	EXPECT_EQ(message_length[MULTI_PLAYER_INV], 21);
	EXPECT_EQ(message_length[MULTI_MARKER], 55);
	EXPECT_EQ(message_length[MULTI_VULWPN_AMMO_ADJ], 6);
#else
	EXPECT_EQ(MULTI_MAX_TYPE, 46);
	EXPECT_EQ(message_length[MULTI_PLAYER_DERES], 58);
	EXPECT_EQ(message_length[MULTI_DOOR_OPEN], 4);
	EXPECT_EQ(message_length[MULTI_PLAYER_INV], 15);
#endif // VK_GAME == 2
	EXPECT_EQ(message_length[MULTI_POSITION], 47);
	EXPECT_EQ(message_length[MULTI_ROBOT_POSITION], 51);
	EXPECT_EQ(message_length[MULTI_HEARTBEAT], 5);
	for (unsigned t = 0; t < MULTI_MAX_TYPE; ++t)
		EXPECT_LE(message_length[t], MULTI_BUF_SIZE) << "type " << t;
}

TEST_F(Multi, ThreeMessagesThenAnUnknownType)
{
	const auto run = join({message(MULTI_FIRE), message(MULTI_QUIT), message(MULTI_HEARTBEAT), {MULTI_MAX_TYPE, 1, 2}});
	walked w;
	// The lengths are 18 + 2 + 5, so the walk stops at 25 of 28 bytes, leaving the unknown type
	// and its two bytes unconsumed.
	EXPECT_EQ(multi_walk_messages(run, note, &w), run.size() - 3);
	ASSERT_EQ(w.messages.size(), 3u);
	EXPECT_EQ(w.messages[0], std::make_pair(uint8_t{MULTI_FIRE}, std::size_t{18}));
	EXPECT_EQ(w.messages[2], std::make_pair(uint8_t{MULTI_HEARTBEAT}, std::size_t{5}));
	EXPECT_TRUE(logged("multi_process_bigdata: Invalid packet type " + std::to_string(MULTI_MAX_TYPE) + "!"));
}

TEST_F(Multi, ALastMessageCutShort)
{
	auto position = message(MULTI_POSITION);
	position.resize(10);
	const auto run = join({message(MULTI_QUIT), position});
	walked w;
	EXPECT_EQ(multi_walk_messages(run, note, &w), 2u);
	ASSERT_EQ(w.messages.size(), 1u);
	// Both numbers count from the start of the run: the position would end at 2 + 47 = 49, but
	// only 2 + 10 = 12 bytes exist.
	EXPECT_TRUE(logged("multi_process_bigdata: packet type 0 too short (49 > 12)!"));
}

TEST_F(Multi, OneWholeMessage)
{
	const auto run = message(MULTI_MESSAGE);
	walked w;
	EXPECT_EQ(multi_walk_messages(run, note, &w), run.size());
	ASSERT_EQ(w.messages.size(), 1u);
	EXPECT_TRUE(log_lines().empty());
}

TEST_F(Multi, NewGameClearsThePlayersAndKills)
{
	// Nonzero values go in first, so the zeros checked below must come from the reset.
	kill_matrix[1][2] = 3;
	team_kills[1] = 4;
	Players[3].connected = CONN_STATE_PLAYING;
	Players[3].net_kills_total = 5;
	multi_quit_game = 1;
	multi_new_game();
	EXPECT_EQ(kill_matrix[1][2], 0);
	EXPECT_EQ(team_kills[1], 0);
	EXPECT_EQ(Players[3].connected, CONN_STATE_DISCONNECTED);
	EXPECT_EQ(Players[3].net_kills_total, 0);
	EXPECT_EQ(multi_quit_game, 0);
	EXPECT_EQ(imulti_new_game, 1);
	// The flag is global and would otherwise stay set for later tests.
	imulti_new_game = 0;
}

} // namespace
