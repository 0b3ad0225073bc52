// The saved-game and old-layout records of triggers, stations and reactor
// triggers: what each writer puts down reads back through the level
// readers of that layout.
#include "cntrlcen.h"
#include "fuelcen.h"
#include "physfs-fixture.h"
#include "trigger.h"
#if VK_GAME == 1
#include "vn1level.h"
#endif // VK_GAME == 1

#include <physfs.h>

#include <functional>
#include <ostream>
#include <vector>

using namespace vks;

namespace
{

// The tests share one scratch file, record.bin, which written() overwrites on every call and
// leaves behind, so a test may reopen it as long as it has not called written() again.
class Records : public vktest::physfs_test
{
      protected:
	// The bytes a writer puts into a file.
	std::vector<uint8_t> written(const std::function<void(PHYSFS_File *)> &write)
	{
		PHYSFS_File *f = PHYSFS_openWrite("record.bin");
		EXPECT_NE(f, nullptr) << PHYSFS_getLastError();
		write(f);
		PHYSFS_close(f);
		f = PHYSFS_openRead("record.bin");
		std::vector<uint8_t> b(static_cast<std::size_t>(PHYSFS_fileLength(f)));
		PHYSFS_readBytes(f, b.data(), b.size());
		PHYSFS_close(f);
		return b;
	}
};

// Starts from a zeroed trigger, so the link slots past the first two are 0 and whole arrays can be
// compared later. The value 0x12345 needs more than 16 bits, so a layout that cut it to 16 would
// read back 0x2345 and fail.
trigger sample_trigger()
{
	trigger t{};
	t.num_links = 2;
	t.value = 0x12345;
	t.seg[0] = 3;
	t.side[0] = 1;
	t.seg[1] = 9;
	t.side[1] = 5;
#if VK_GAME == 2
	t.type = TRG_MATCEN;
	t.flags = TRGF_ONE_SHOT;
#else
	t.flags = TRIGGER_MATCEN | TRIGGER_ONE_SHOT;
#endif // VK_GAME == 2
	return t;
}

void expect_same_links(const trigger &a, const trigger &b, const char *what)
{
	EXPECT_EQ(a.num_links, b.num_links) << what;
	EXPECT_EQ(a.value, b.value) << what;
	EXPECT_EQ(a.seg, b.seg) << what;
	EXPECT_EQ(a.side, b.side) << what;
}

#if VK_GAME == 2
struct layout_case
{
	const char *what;
	void (*write)(PHYSFS_File *, const trigger &);
	// The reader must leave a trigger of the current form, whichever layout the bytes have, since
	// the test compares kind and flags directly.
	void (*read)(serial::byte_reader &, trigger &);
	std::size_t size;
};

std::ostream &operator<<(std::ostream &os, const layout_case &c)
{
	return os << c.what;
}

// The first two rows share a reader and a size; TheSavedGameLayoutFillsPadAndTime shows where
// their bytes differ. The version 29 and 30 rows need the converting readers, because those
// layouts hold the kind as flag bits.
const layout_case layout_cases[] = {
    {"saved game", trigger_write, trigger_read, TRIGGER_RECORD_SIZE},
    {"current", v31_trigger_write, trigger_read, TRIGGER_RECORD_SIZE},
    {"version 30", v30_trigger_write, v30_trigger_read_as_v31, TRIGGER_RECORD_SIZE},
    {"version 29", v29_trigger_write, v29_trigger_read_as_v31, V29_TRIGGER_RECORD_SIZE},
};

class TriggerLayout : public Records, public testing::WithParamInterface<layout_case>
{
};

TEST_P(TriggerLayout, ReadsBackThroughItsReader)
{
	const auto &c = GetParam();
	const trigger t = sample_trigger();
	const auto bytes = written([&](PHYSFS_File *f)
	                           { c.write(f, t); });
	// Stops the test before the reader runs on a record of the wrong length.
	ASSERT_EQ(bytes.size(), c.size);
	serial::byte_reader r(bytes);
	trigger back{};
	c.read(r, back);
	EXPECT_EQ(back.type, TRG_MATCEN);
	EXPECT_EQ(back.flags, TRGF_ONE_SHOT);
	expect_same_links(t, back, c.what);
}

INSTANTIATE_TEST_SUITE_P(Layouts, TriggerLayout, testing::ValuesIn(layout_cases));

// Byte 3 and bytes 8 to 11 belong to pad and time, which the saved-game writer fills with 0xcc.
// The current writer puts 0 in byte 3, which tells the two layouts apart although their sizes are
// equal.
TEST_F(Records, TheSavedGameLayoutFillsPadAndTime)
{
	const auto bytes = written([](PHYSFS_File *f)
	                           { trigger_write(f, sample_trigger()); });
	ASSERT_EQ(bytes.size(), TRIGGER_RECORD_SIZE);
	EXPECT_EQ(bytes[3], 0xcc);
	for (unsigned i = 8; i < 12; ++i)
		EXPECT_EQ(bytes[i], 0xcc) << "time byte " << i;
	const auto current = written([](PHYSFS_File *f)
	                             { v31_trigger_write(f, sample_trigger()); });
	EXPECT_EQ(current[3], 0);
}

// Uses the plain readers of versions 29 and 30, not the converting ones, so that the fields fixed
// by the writers (type, time, link_num, pad) can be seen as stored. The kind and the one-shot mark
// must arrive joined in flags.
TEST_F(Records, TheOldWritersPutTheirFixedFields)
{
	const auto v29 = written([](PHYSFS_File *f)
	                         { v29_trigger_write(f, sample_trigger()); });
	serial::byte_reader r29(v29);
	v29_trigger old29{};
	v29_trigger_read(r29, old29);
	EXPECT_EQ(old29.type, 0);
	EXPECT_EQ(old29.flags, TRIGGER_MATCEN | TRIGGER_ONE_SHOT);
	EXPECT_EQ(old29.time, 0);
	EXPECT_EQ(old29.link_num, -1);
	EXPECT_EQ(old29.num_links, 2);
	const auto v30 = written([](PHYSFS_File *f)
	                         { v30_trigger_write(f, sample_trigger()); });
	serial::byte_reader r30(v30);
	v30_trigger old30{};
	v30_trigger_read(r30, old30);
	EXPECT_EQ(old30.flags, TRIGGER_MATCEN | TRIGGER_ONE_SHOT);
	EXPECT_EQ(old30.pad, 0);
	EXPECT_EQ(old30.time, 0);
	EXPECT_EQ(old30.num_links, 2);
}

// The sample is a one-shot trigger, yet a light kind gives 0: with no old bit for the kind, the
// one-shot bit is left off too. Opening a door has a bit, so both come out.
TEST_F(Records, KindsTheOldLayoutsLackAreWrittenAsNoFlags)
{
	trigger t = sample_trigger();
	t.type = TRG_LIGHT_OFF;
	EXPECT_EQ(trigger_flags_from_type(t), 0);
	t.type = TRG_OPEN_DOOR;
	EXPECT_EQ(trigger_flags_from_type(t), TRIGGER_CONTROL_DOORS | TRIGGER_ONE_SHOT);
}

TEST_F(Records, ARobotMakerRecordReadsBack)
{
	matcen_info m{{5, 0x80000000u}, 12, 3};
	for (int version : {26, 127})
	{
		const auto bytes = written([&](PHYSFS_File *f)
		                           { matcen_info_write(f, m, version); });
		// Versions above 26 also store the second 32-bit word of robot_flags, which accounts for
		// 20 bytes against 16.
		ASSERT_EQ(bytes.size(), version > 26 ? 20u : 16u) << "version " << version;
		serial::byte_reader r(bytes);
		matcen_info back{};
		matcen_info_read(r, back, version);
		EXPECT_EQ(back.robot_flags[0], 5u) << "version " << version;
		EXPECT_EQ(back.robot_flags[1], version > 26 ? 0x80000000u : 0u) << "version " << version;
		EXPECT_EQ(back.segnum, 12) << "version " << version;
		EXPECT_EQ(back.fuelcen_num, 3) << "version " << version;
	}
}
#else
TEST_F(Records, TheSavedGameLayoutIsTheFlagLayout)
{
	const trigger t = sample_trigger();
	const auto bytes = written([&](PHYSFS_File *f)
	                           { trigger_write(f, t); });
	ASSERT_EQ(bytes.size(), V25_TRIGGER_RECORD_SIZE);
	serial::byte_reader r(bytes);
	trigger back{};
	v25_trigger_read(r, back);
	EXPECT_EQ(back.flags, t.flags);
	expect_same_links(t, back, "flag layout");
}

// The round trip passes through a kind number: the robot-maker bit becomes 2 in the first byte,
// and the reader turns it back into the flag bit that game 1 works with.
TEST_F(Records, TheCurrentLayoutTurnsTheBitsIntoAKind)
{
	const trigger t = sample_trigger();
	const auto bytes = written([&](PHYSFS_File *f)
	                           { v31_trigger_write(f, t); });
	ASSERT_EQ(bytes.size(), V26_TRIGGER_RECORD_SIZE);
	EXPECT_EQ(bytes[0], 2) << "the robot-maker kind";
	serial::byte_reader r(bytes);
	trigger back{};
	v26_trigger_read(r, back);
	EXPECT_EQ(back.flags, TRIGGER_MATCEN | TRIGGER_ONE_SHOT);
	expect_same_links(t, back, "current layout");
}
#endif // VK_GAME == 2

TEST_F(Records, AStationReadsBack)
{
	FuelCenter f{};
	f.Type = SEGMENT_IS_ROBOTMAKER;
	f.segnum = 9;
	f.Flag = 1;
	f.Enabled = 1;
	f.Lives = 2;
	f.Capacity = 3 * 0x10000;
	f.MaxCapacity = 5 * 0x10000;
	f.Timer = -1;
	f.Disable_time = 0x1234;
	const auto bytes = written([&](PHYSFS_File *file)
	                           { fuelcen_write(file, f); });
	ASSERT_EQ(bytes.size(), FUELCEN_RECORD_SIZE);
	EXPECT_EQ(bytes[6], 0xcc);
	EXPECT_EQ(bytes[11], 0xcc);
	// fuelcen_read takes a PhysFS file instead of a byte reader, so the record.bin that written()
	// left is opened again.
	PHYSFS_File *file = PHYSFS_openRead("record.bin");
	FuelCenter back{};
	fuelcen_read(file, back);
	PHYSFS_close(file);
	EXPECT_EQ(back.Type, f.Type);
	EXPECT_EQ(back.segnum, f.segnum);
	EXPECT_EQ(back.Lives, f.Lives);
	EXPECT_EQ(back.Capacity, f.Capacity);
	EXPECT_EQ(back.Timer, f.Timer);
	EXPECT_EQ(back.Disable_time, f.Disable_time);
}

// Link 0 stays 0 and link 1 is set, so a reader that shifted or swapped the slots would fail the
// array comparison.
TEST_F(Records, TheReactorTriggersReadBack)
{
	control_center_triggers t{};
	t.num_links = 2;
	t.seg[1] = 17;
	t.side[1] = 5;
	const auto bytes = written([&](PHYSFS_File *f)
	                           { control_center_triggers_write(f, t); });
	ASSERT_EQ(bytes.size(), CONTROL_CENTER_TRIGGERS_RECORD_SIZE);
	serial::byte_reader r(bytes);
	control_center_triggers back{};
	control_center_triggers_read(r, back);
	EXPECT_EQ(back.num_links, 2);
	EXPECT_EQ(back.seg, t.seg);
	EXPECT_EQ(back.side, t.side);
}

} // namespace
