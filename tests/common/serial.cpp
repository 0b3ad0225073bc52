// Record serialisation: packed little-endian layout with pad runs, whole
// records or nothing, and buffers that never step outside their bytes.
#include "physfs-serial.h"
#include "physfs-fixture.h"
#include "physfsx.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace
{

// The one-byte underlying type fixes the size of the field in a record, so the state takes exactly
// one byte between type and the first pad run.
enum class door_state : uint8_t
{
	closed = 0,
	opening = 1,
};

// A record shaped like a level file's wall: 24 bytes with two pad runs.
struct wall_like
{
	int32_t segnum;
	int32_t sidenum;
	int32_t hps;
	int16_t linked;
	uint8_t type;
	door_state state;
	int8_t keys;
	std::array<int8_t, 2> cloak;
	int16_t clip;
};

// The order of this list, not the order of the struct's members, sets the byte layout. Counting
// through it, type is at 14, state at 15, one pad byte at 16, keys at 17, cloak at 18, two pad
// bytes at 20 and clip at 22, which ends at 24.
DEFINE_SERIAL_UDT_TO_MESSAGE(wall_like, w, (w.segnum, w.sidenum, w.hps, w.linked, w.type, w.state, serial::pad<1>(), w.keys, w.cloak, serial::pad<2>(), w.clip));

// Compares field by field, because the compiler may put padding of its own in the struct and its
// contents are not part of the value.
bool operator==(const wall_like &a, const wall_like &b)
{
	return a.segnum == b.segnum && a.sidenum == b.sidenum && a.hps == b.hps && a.linked == b.linked && a.type == b.type && a.state == b.state &&
	       a.keys == b.keys && a.cloak == b.cloak && a.clip == b.clip;
}

static_assert(serial::message_type<wall_like>::maximum_size == 24);

// A network-style message: a fixed type byte, a nested record, an array of
// records.
struct point16
{
	int16_t x, y;
};
DEFINE_SERIAL_UDT_TO_MESSAGE(point16, p, (p.x, p.y));

struct path_msg
{
	point16 from;
	point16 via[2];
	uint32_t tag;
};
// The type byte is a pad run of length 1 and value 21, so it appears in the message without a
// member in the struct.
DEFINE_SERIAL_UDT_TO_MESSAGE(path_msg, m, (serial::pad<1, 21>(), m.from, m.via, m.tag));

static_assert(serial::message_type<path_msg>::maximum_size == 1 + 4 + 8 + 4);

const wall_like sample_wall{-2, 3, 0x64000, -1, 2, door_state::opening, 7, {{-1, 5}}, 0x1234};

// The sample in packed form: hps 0x64000 becomes 00 40 06 00, clip 0x1234 becomes 34 12, and the
// 0xcc bytes at 16, 20 and 21 are the pad runs.
const std::vector<uint8_t> sample_wall_bytes{
    0xfe, 0xff, 0xff, 0xff, 0x03, 0, 0, 0, 0x00, 0x40, 0x06, 0x00, 0xff, 0xff, 0x02, 0x01,
    0xcc, 0x07, 0xff, 0x05, 0xcc, 0xcc, 0x34, 0x12};

using Serial = vktest::physfs_test;

TEST_F(Serial, RecordRoundTripWithPadBytes)
{
	{
		// The inner scope closes the buffered file before it is read back; until then some bytes
		// could still sit in the buffer.
		const RAIIPHYSFS_File f = PHYSFSX_openWriteBuffered("w.bin");
		ASSERT_TRUE(f);
		PHYSFSX_serialize_write(f, sample_wall);
	}
	const std::string written = vktest::read_file(m_dir / "w.bin");
	EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()), sample_wall_bytes);

	// Pad bytes are ignored on reading, whatever they hold.
	std::vector<uint8_t> other = sample_wall_bytes;
	other[16] = other[20] = other[21] = 0;
	put("w2.bin", other);
	const RAIIPHYSFS_File f = PHYSFSX_openReadBuffered("w2.bin");
	wall_like back{};
	PHYSFSX_serialize_read(f, back);
	EXPECT_TRUE(back == sample_wall);
}

TEST_F(Serial, ShortReadLeavesTheRecordUntouched)
{
	// One byte short of a record: everything but the high byte of clip is there.
	put("w.bin", vkgen::bytes(sample_wall_bytes.begin(), sample_wall_bytes.begin() + 23));
	const RAIIPHYSFS_File f = PHYSFSX_openReadBuffered("w.bin");
	wall_like target = sample_wall;
	// The file holds -2 here, so a reader that stored fields as it went would change the 99 and
	// fail the comparison below.
	target.segnum = 99;
	const wall_like before = target;
	try
	{
		PHYSFSX_serialize_read(f, target);
		ADD_FAILURE() << "a 23-byte file gave a 24-byte record";
	}
	catch (const PHYSFSX_short_read &e)
	{
		EXPECT_STREQ(e.what(), "short read in PHYSFS file <w.bin>") << "the file is named";
	}
	EXPECT_TRUE(target == before);
}

TEST_F(Serial, ShortWriteThrows)
{
	// The file has to exist for the open to succeed; the handle is then valid but only for
	// reading, and the failure comes from the write itself.
	put("w.bin", "x");
	const RAIIPHYSFS_File f = PHYSFSX_openReadBuffered("w.bin");
	try
	{
		PHYSFSX_serialize_write(f, sample_wall);
		ADD_FAILURE() << "a write to a read-only handle succeeded";
	}
	catch (const PHYSFSX_short_write &e)
	{
		EXPECT_STREQ(e.what(), "short write in PHYSFS file <w.bin>") << "the file is named";
	}
}

TEST(SerialBuffer, NestedRecordsArraysAndTypeBytes)
{
	const path_msg m{{1, -2}, {{3, 4}, {-5, 6}}, 0xa1b2c3d4};
	std::array<uint8_t, serial::message_type<path_msg>::maximum_size> buf;
	serial::writer::bytebuffer_t w(buf);
	serial::process_buffer(w, m);
	EXPECT_EQ(w.remaining(), 0u);
	// Type byte 21, then from (1, -2), via (3, 4) and (-5, 6) as 16-bit pairs, then the tag with
	// its low byte first: 1 + 4 + 8 + 4 = 17 bytes.
	const std::array<uint8_t, 17> expected{21, 1, 0, 0xfe, 0xff, 3, 0, 4, 0, 0xfb, 0xff, 6, 0, 0xd4, 0xc3, 0xb2, 0xa1};
	EXPECT_EQ(buf, expected);

	path_msg back{};
	serial::reader::bytebuffer_t r(buf);
	serial::process_buffer(r, back);
	// A field from each of the nested record, the second array element and the tail; a wrong
	// element size earlier in the message would shift the later ones.
	EXPECT_EQ(back.from.y, -2);
	EXPECT_EQ(back.via[1].x, -5);
	EXPECT_EQ(back.tag, 0xa1b2c3d4u);
}

TEST(SerialBuffer, BigEndianWriter)
{
	std::array<uint8_t, 6> buf{};
	serial::writer::be_bytebuffer_t w(buf);
	serial::process_buffer(w, serial::make_message(uint32_t{0x4d546864}, int16_t{-2}));
	EXPECT_EQ(buf, (std::array<uint8_t, 6>{'M', 'T', 'h', 'd', 0xff, 0xfe}));
}

TEST(SerialBuffer, NeverStepsOutsideTheBuffer)
{
	// One byte less than wall_like needs, for the writer and the reader alike.
	std::array<uint8_t, 23> small{};
	serial::writer::bytebuffer_t w(small);
	EXPECT_THROW(serial::process_buffer(w, sample_wall), std::length_error);
	wall_like target{};
	serial::reader::bytebuffer_t r(small);
	EXPECT_THROW(serial::process_buffer(r, target), std::length_error);
}

TEST(SerialBuffer, CutRecordFillsTheFieldsBeforeTheCut)
{
	// A whole record and one cut inside its last field: the cut one keeps
	// what was read before the end and names the field that is cut.
	for (const std::size_t size : {sample_wall_bytes.size(), sample_wall_bytes.size() - 1})
	{
		// Starts zeroed, so a field that was not reached still reads 0. Unlike
		// PHYSFSX_serialize_read, a direct read stores each field as it goes.
		wall_like target{};
		serial::byte_reader r(sample_wall_bytes.data(), size);
		try
		{
			r.read(target);
			// The size checks here and in the handler tie each length to its outcome: 24 bytes
			// must not throw, and 23 must.
			EXPECT_EQ(size, sample_wall_bytes.size());
			EXPECT_TRUE(target == sample_wall);
			EXPECT_EQ(r.remaining(), 0u);
		}
		catch (const serial::end_of_data &e)
		{
			EXPECT_EQ(size, sample_wall_bytes.size() - 1);
			// clip starts at 22 and wants 2 bytes, but only byte 22 is left of the 23.
			EXPECT_EQ(e.offset, 22u);
			EXPECT_EQ(e.wanted, 2u);
			EXPECT_EQ(e.available, 1u);
			wall_like expected = sample_wall;
			expected.clip = 0;
			EXPECT_TRUE(target == expected);
		}
	}
	// Records in big-endian order.
	const std::array<uint8_t, 6> be{'M', 'T', 'h', 'd', 0xff, 0xfe};
	uint32_t tag = 0;
	int16_t value = 0;
	serial::reader::be_bytebuffer_t r(be);
	// The message refers to the two variables, so reading it fills them in place.
	r.read(serial::make_message(tag, value));
	EXPECT_EQ(tag, 0x4d546864u);
	EXPECT_EQ(value, -2);
}

} // namespace

namespace
{

// The byte cursor: every typed read at a known offset of one byte string.
const std::array<uint8_t, 8> cursor_bytes{0x81, 0x02, 0xfe, 0xff, 0x12, 0x34, 0x56, 0x78};

// Turns a member function, fixed at compile time, into a plain function, so that readers with
// different return types fit one table column. Widening to int64_t keeps signed and unsigned
// apart: the bytes fe ff give 65534 as le_u16 and -2 as le_s16.
template <auto F>
int64_t call(serial::byte_reader &r)
{
	return (r.*F)();
}

struct typed_read
{
	const char *what;
	std::size_t at;
	int64_t (*read)(serial::byte_reader &);
	int64_t expected;
	std::size_t size;
};

// GoogleTest prints the parameter with this operator when a case fails.
std::ostream &operator<<(std::ostream &os, const typed_read &t)
{
	return os << t.what << " at " << t.at;
}

class CursorRead : public testing::TestWithParam<typed_read>
{
};

TEST_P(CursorRead, ValueAndAdvance)
{
	const typed_read &t = GetParam();
	serial::byte_reader r(cursor_bytes);
	r.skip(t.at);
	EXPECT_EQ(t.read(r), t.expected);
	EXPECT_EQ(r.tell(), t.at + t.size);
	// From the last bytes that cannot hold the value, the read throws and
	// the cursor stays where it was.
	serial::byte_reader near_end(cursor_bytes);
	// Leaves size - 1 bytes: a 4-byte read starts at 5 with 3 left, a 1-byte read at the very end
	// with none.
	near_end.seek(cursor_bytes.size() - t.size + 1);
	const std::size_t before = near_end.tell();
	try
	{
		t.read(near_end);
		ADD_FAILURE() << "read past the end";
	}
	catch (const serial::end_of_data &e)
	{
		EXPECT_EQ(e.offset, before);
		EXPECT_EQ(e.wanted, t.size);
		EXPECT_EQ(e.available, t.size - 1);
	}
	EXPECT_EQ(near_end.tell(), before);
}

// Each row must fit in the 8 cursor bytes. Bytes 0 to 3 (81 02 fe ff) are 0xfffe0281 in
// little-endian order, which is -130431 when signed. The be_s32 row needs its cast, as the
// unsigned constant would widen to a positive number.
INSTANTIATE_TEST_SUITE_P(Serial, CursorRead,
                         testing::ValuesIn(std::vector<typed_read>{
                             {"u8", 0, call<&serial::byte_reader::u8>, 0x81, 1},
                             {"s8", 0, call<&serial::byte_reader::s8>, -127, 1},
                             {"le_u16", 2, call<&serial::byte_reader::le_u16>, 0xfffe, 2},
                             {"le_s16", 2, call<&serial::byte_reader::le_s16>, -2, 2},
                             {"be_u16", 0, call<&serial::byte_reader::be_u16>, 0x8102, 2},
                             {"be_s16", 2, call<&serial::byte_reader::be_s16>, -257, 2},
                             {"le_u32", 0, call<&serial::byte_reader::le_u32>, 0xfffe0281, 4},
                             {"le_s32", 0, call<&serial::byte_reader::le_s32>, -130431, 4},
                             {"le_fix", 4, call<&serial::byte_reader::le_fix>, 0x78563412, 4},
                             {"le_fixang", 2, call<&serial::byte_reader::le_fixang>, -2, 2},
                             {"be_u32", 4, call<&serial::byte_reader::be_u32>, 0x12345678, 4},
                             {"be_s32", 0, call<&serial::byte_reader::be_s32>, static_cast<int32_t>(0x8102feffu), 4},
                         }));

TEST(SerialCursor, ByteRunsSkipsSeeksAndSubRanges)
{
	serial::byte_reader r(cursor_bytes);
	const auto run = r.bytes(2);
	// Since the run points into the buffer, the buffer must outlive it.
	EXPECT_EQ(run.data(), cursor_bytes.data()) << "a byte run is a view into the buffer";
	EXPECT_EQ(run.size(), 2u);
	r.skip(2);
	std::array<uint8_t, 2> copied{};
	r.copy(copied);
	EXPECT_EQ(copied, (std::array<uint8_t, 2>{0x12, 0x34}));
	EXPECT_EQ(r.remaining(), 2u);
	EXPECT_TRUE(r.has(2));
	EXPECT_FALSE(r.has(3));

	// A sub-range ends where its length says, whatever the outer buffer
	// holds behind it.
	r.seek(1);
	// Takes bytes 1 to 3 and moves the outer cursor past them to 4. The inner reads use up 1 + 2
	// bytes, so the next one throws although the outer buffer has four more.
	serial::byte_reader inner = r.sub(3);
	EXPECT_EQ(r.tell(), 4u);
	EXPECT_EQ(inner.size(), 3u);
	EXPECT_EQ(inner.u8(), 0x02);
	EXPECT_EQ(inner.le_u16(), 0xfffe);
	EXPECT_THROW(inner.u8(), serial::end_of_data);

	// Seeking to the end is allowed, past it not; skipping past it neither.
	r.seek(cursor_bytes.size());
	EXPECT_EQ(r.remaining(), 0u);
	EXPECT_THROW(r.seek(cursor_bytes.size() + 1), serial::end_of_data);
	// Two bytes are left, so asking for three fails; a failed skip or sub must not move the
	// cursor.
	r.seek(6);
	EXPECT_THROW(r.skip(3), serial::end_of_data);
	EXPECT_THROW(r.sub(3), serial::end_of_data);
	EXPECT_EQ(r.tell(), 6u);
}

TEST(SerialCursor, RecordsAndValuesFromOneCursor)
{
	// A 4-byte tag read as bytes, then a record in the buffer's order.
	std::vector<uint8_t> bytes{'W', 'A', 'L', 'L'};
	bytes.insert(bytes.end(), sample_wall_bytes.begin(), sample_wall_bytes.end());
	// A marker behind the record: reading it next shows that the record took exactly its 24 bytes.
	bytes.push_back(0x7f);
	serial::byte_reader r(bytes);
	const auto tag = r.bytes(4);
	EXPECT_EQ(std::string(tag.begin(), tag.end()), "WALL");
	wall_like w{};
	r.read(w);
	EXPECT_TRUE(w == sample_wall);
	EXPECT_EQ(r.u8(), 0x7f);
	EXPECT_THROW(r.read(w), std::length_error) << "the short-record error stays a std::length_error";

	int16_t a = 0;
	uint32_t b = 0;
	// The values take 2 + 4 of the 8 bytes; a read need not use up the buffer.
	serial::reader::be_bytebuffer_t be(cursor_bytes);
	be.read(serial::make_message(a, b));
	EXPECT_EQ(a, static_cast<int16_t>(0x8102));
	EXPECT_EQ(b, 0xfeff1234u);
}

} // namespace

namespace
{

// The byte writer puts values together in little-endian order: the cursor's
// byte string written value by value, and fill runs.
TEST(SerialWriter, LittleEndianValuesAndFillRuns)
{
	serial::byte_writer w;
	w.u8(0x81);
	w.u8(0x02);
	w.le_s16(-2);
	w.le_u32(0x78563412);
	EXPECT_EQ(w.bytes(), std::vector<uint8_t>(cursor_bytes.begin(), cursor_bytes.end()));
	w.le_u16(0xfffe);
	w.le_s32(-130431);
	w.fill(3, 0xcc);
	// A run of length zero adds nothing, so the tail ends with the three 0xcc bytes.
	w.fill(0, 0);
	// Skips the 8 bytes compared above. The iterators come from two calls, so bytes() has to refer
	// to the same container each time.
	const std::vector<uint8_t> tail(w.bytes().begin() + 8, w.bytes().end());
	EXPECT_EQ(tail, (std::vector<uint8_t>{0xfe, 0xff, 0x81, 0x02, 0xfe, 0xff, 0xcc, 0xcc, 0xcc}));
}

} // namespace
