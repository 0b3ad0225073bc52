// The saved-game record of a player: its packed layout and the byte-order
// swap of the fields a foreign-order file carries reversed.
#include "player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

using namespace vks;

namespace
{

using record_bytes = std::array<uint8_t, PLAYER_RW_RECORD_SIZE>;

// Offset and size of every field the swap reverses.
#if VK_GAME == 1
const std::vector<std::pair<unsigned, unsigned>> swapped = {
    {16, 4}, {20, 4}, {24, 4}, {28, 4}, {32, 4}, {36, 4}, {44, 2}, {50, 2}, {58, 2}, {60, 2}, {62, 2}, {64, 2}, {66, 2}, {68, 4}, {72, 4}, {76, 4}, {80, 4}, {84, 4}, {88, 4}, {92, 2}, {94, 2}, {96, 2}, {98, 2}, {100, 2}, {102, 2}, {104, 2}, {106, 2}, {110, 4}};
#else
const std::vector<std::pair<unsigned, unsigned>> swapped = {
    {16, 4}, {20, 4}, {24, 4}, {28, 4}, {32, 4}, {36, 4}, {44, 2}, {46, 2}, {52, 2}, {70, 2}, {72, 2}, {74, 2}, {76, 2}, {78, 2}, {80, 2}, {82, 2}, {84, 2}, {86, 2}, {88, 2}, {92, 4}, {96, 4}, {100, 4}, {104, 4}, {108, 4}, {112, 4}, {116, 2}, {118, 2}, {120, 2}, {122, 2}, {124, 2}, {126, 2}, {128, 2}, {130, 2}, {132, 2}, {136, 4}};
#endif // VK_GAME == 1

// Byte i holds i + 1, so a value read back names the offset it came from, and no byte is zero
// while the record stays under 256 bytes.
record_bytes pattern()
{
	record_bytes b;
	for (unsigned i = 0; i < b.size(); ++i)
		b[i] = static_cast<uint8_t>(i + 1);
	return b;
}

player_rw read(record_bytes b)
{
	player_rw p{};
	serial::byte_reader r(b);
	r.read(p);
	return p;
}

record_bytes write(const player_rw &p)
{
	// Starting from zeros makes a byte the serializer skips show up as 0, which the pattern never
	// contains.
	record_bytes b{};
	serial::writer::bytebuffer_t w(b);
	serial::process_buffer(w, p);
	return b;
}

TEST(PlayerRw, FieldsSitAtTheirPackedOffsets)
{
	const player_rw p = read(pattern());
	// A single byte reads as its offset plus one, so 16 means offset 15. Wider fields are read low
	// byte first: objnum at offset 16 takes 0x11, 0x12, 0x13, 0x14 and gives 0x14131211.
	EXPECT_EQ(p.connected, 16);
	EXPECT_EQ(p.objnum, 0x14131211);
	EXPECT_EQ(p.killer_objnum, 0x2e2d);
#if VK_GAME == 1
	EXPECT_EQ(p.hostages_on_board, 109);
	EXPECT_EQ(p.homing_object_dist, 0x7271706f);
	EXPECT_EQ(p.hours_total, 116);
#else
	EXPECT_EQ(p.hostages_on_board, 135);
	EXPECT_EQ(p.homing_object_dist, static_cast<fix>(0x8c8b8a89));
	// The byte at offset 141 is 142, past the range of int8_t, so the expected value is cast to
	// the same negative number.
	EXPECT_EQ(p.hours_total, static_cast<int8_t>(142));
#endif // VK_GAME == 1
}

TEST(PlayerRw, SwapReversesExactlyTheMarkedFieldsAndTwiceRestores)
{
	const record_bytes original = pattern();
	player_rw p = read(original);
	player_rw_swap(p, 0);
	EXPECT_EQ(write(p), original) << "swap 0 leaves every byte";
	player_rw_swap(p, 1);
	record_bytes expected = original;
	for (const auto &[at, size] : swapped)
		std::reverse(expected.begin() + at, expected.begin() + at + size);
	EXPECT_EQ(write(p), expected);
	// Reversing the same bytes again undoes the first swap, so one function serves both
	// directions.
	player_rw_swap(p, 1);
	EXPECT_EQ(write(p), original);
}

} // namespace
