// The game-1 level records: trigger and robot-maker layouts and the
// texture wrap (game-1 build only).
#include "vkconfig.h"

#if VK_GAME == 1
#include "bm.h"
#include "vn1level.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace vks;

namespace
{

// Builds one record by byte offset. Bytes left untouched stay zero, so with links above 1 the
// later links read as segment 0, side 0.
std::vector<uint8_t> v26_trigger(uint8_t type, uint8_t flags, int16_t links)
{
	std::vector<uint8_t> r(V26_TRIGGER_RECORD_SIZE, 0);
	r[0] = type;
	r[1] = flags;
	// The link count goes in low byte first: 2 becomes 02 00.
	r[2] = static_cast<uint8_t>(links);
	r[3] = static_cast<uint8_t>(links >> 8);
	r[12] = 7; // first linked segment
	r[32] = 3; // its side
	return r;
}

struct v26_case
{
	uint8_t type, flags;
	uint16_t expected;
};

class v26_triggers : public testing::TestWithParam<v26_case>
{
};

TEST_P(v26_triggers, KindsBecomeGame1Flags)
{
	const auto &c = GetParam();
	const auto r = v26_trigger(c.type, c.flags, 2);
	serial::byte_reader b(r);
	trigger t{};
	v26_trigger_read(b, t);
	EXPECT_EQ(t.flags, c.expected) << "type " << int{c.type} << " flags " << int{c.flags};
	EXPECT_EQ(t.num_links, 2);
	EXPECT_EQ(t.seg[0], 7);
	EXPECT_EQ(t.side[0], 3);
	// Nothing may be left over: a reader that stops short would misalign each record after this
	// one.
	EXPECT_EQ(b.remaining(), 0u);
}

// Flag 2 on type 2 adds TRIGGER_ONE_SHOT, while flag 1 on type 6 adds nothing to the expected
// value.
const v26_case v26_cases[] = {
    {0, 0, TRIGGER_CONTROL_DOORS},
    {2, 0, TRIGGER_MATCEN},
    {2, 2, TRIGGER_MATCEN | TRIGGER_ONE_SHOT},
    {3, 0, TRIGGER_EXIT},
    {4, 0, TRIGGER_SECRET_EXIT},
    {5, 0, TRIGGER_ILLUSION_OFF},
    {6, 1, TRIGGER_ILLUSION_ON},
};
INSTANTIATE_TEST_SUITE_P(Kinds, v26_triggers, testing::ValuesIn(v26_cases));

TEST(v26_trigger_read, KindsWithoutGame1BitsAreRefused)
{
	for (const uint8_t type : {1, 7, 12, 255})
	{
		const auto r = v26_trigger(type, 0, 1);
		serial::byte_reader b(r);
		trigger t{};
		try
		{
			v26_trigger_read(b, t);
			// Reached only when the reader returns instead of throwing.
			ADD_FAILURE() << "type " << int{type} << " accepted";
		}
		catch (const std::runtime_error &e)
		{
			EXPECT_STREQ(e.what(), "unsupported trigger type") << "type " << int{type};
		}
	}
}

TEST(v25_trigger_read, ReadsTheFlagRecord)
{
	std::vector<uint8_t> r(V25_TRIGGER_RECORD_SIZE, 0);
	r[1] = 0x48; // flags 64 + 8
	r[3] = 0x00;
	// The value is stored low byte first, so a 1 in its third byte is 1 << 16 = 0x10000, which is
	// 1.0 in 16.16 fixed point.
	r[5] = 1; // value 1.0 at 3..6
	r[11] = 0xff; // link_num -1
	r[12] = 1;   // one link
	r[14] = 5;   // segment 5
	r[34] = 2;   // side 2
	serial::byte_reader b(r);
	trigger t{};
	v25_trigger_read(b, t);
	EXPECT_EQ(t.flags, TRIGGER_MATCEN | TRIGGER_EXIT);
	EXPECT_EQ(t.value, 0x10000);
	EXPECT_EQ(t.link_num, -1);
	EXPECT_EQ(t.num_links, 1);
	EXPECT_EQ(t.seg[0], 5);
	EXPECT_EQ(t.side[0], 2);
	EXPECT_EQ(b.remaining(), 0u);
}

TEST(matcen_info, BothLayoutsReadAndTheSavedOneIsWritten)
{
	for (const int version : {25, 26})
	{
		// The flags set both the highest and the lowest bit, so a lost byte at either end shows
		// up.
		vn1_matcen_info in{0x80000001u, 12, 3};
		std::vector<uint8_t> out;
		// The longer layout is written as version 27 but read back as 26, so both numbers must
		// select the same record.
		matcen_info_write(out, in, version == 25 ? 25 : 27);
		ASSERT_EQ(out.size(), version == 25 ? V25_MATCEN_RECORD_SIZE : V26_MATCEN_RECORD_SIZE);
		serial::byte_reader b(out);
		vn1_matcen_info back{};
		matcen_info_read(b, back, version);
		EXPECT_EQ(back.robot_flags, in.robot_flags) << "version " << version;
		EXPECT_EQ(back.segnum, 12) << "version " << version;
		EXPECT_EQ(back.fuelcen_num, 3) << "version " << version;
	}
	std::vector<uint8_t> saved;
	matcen_info_write(saved, {1, 2, 3}, 25);
	// Bytes 4 to 11 carry none of the three values; the writer fills them with 0xcc.
	for (unsigned i = 4; i < 12; ++i)
		EXPECT_EQ(saved[i], 0xcc) << "byte " << i;
}

TEST(convert_tmap, WrapsIntoTheTextureSet)
{
	// NumTextures is a global, so it is put back at the end for the tests that follow.
	const unsigned saved = NumTextures;
	NumTextures = 100;
	EXPECT_EQ(convert_tmap(-1), -1);
	EXPECT_EQ(convert_tmap(99), 99);
	EXPECT_EQ(convert_tmap(250), 50);
	// The wrap is unsigned: -2 becomes 4294967294, and modulo 100 that leaves 94. Only -1 passes
	// through unchanged; wrapped, it would give 95.
	EXPECT_EQ(convert_tmap(-2), 94);
	NumTextures = 0;
	EXPECT_EQ(convert_tmap(250), 250) << "no texture set: nothing to wrap into";
	NumTextures = saved;
}

} // namespace
#endif // VK_GAME == 1
