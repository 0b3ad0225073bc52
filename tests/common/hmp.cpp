// HMP reading and its conversion to MIDI.
#include "hmp.h"

#include "gen-hmp.h"
#include "physfs-fixture.h"
#include "process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using vkgen::bytes;

namespace
{

const bytes end_of_track{0x80, 0xff, 0x2f, 0x00};

bytes convert(const bytes &hmp)
{
	const auto f = vkc::hmp_read(hmp);
	EXPECT_TRUE(f);
	bytes mid;
	if (f)
	{
		EXPECT_TRUE(vkc::hmp_convert(*f, mid));
	}
	return mid;
}

// The MIDI header and tempo track for n tracks and the given division.
bytes midi_head(uint8_t ntracks, uint16_t division)
{
	return {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, ntracks,
	        static_cast<uint8_t>(division >> 8), static_cast<uint8_t>(division),
	        'M', 'T', 'r', 'k', 0, 0, 0, 0x0b,
	        0x00, 0xff, 0x51, 0x03, 0x18, 0x80, 0x00, 0x00, 0xff, 0x2f, 0x00};
}

bytes operator+(bytes a, const bytes &b)
{
	a.insert(a.end(), b.begin(), b.end());
	return a;
}

bytes mtrk(const bytes &data)
{
	const auto n = static_cast<uint32_t>(data.size());
	return bytes{'M', 'T', 'r', 'k', static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)} + data;
}

// Every rule of the conversion in one track: deltas of 1, 2 and 3 bytes,
// running status across note-ons and program changes, a meta event that
// keeps the running status, and data after the end of the track.
const bytes sample_track{
    0x81, 0x90, 0x3c, 0x40,             // delta 1, note on
    0x05, 0x82, 0x90, 0x3e, 0x40,       // delta 261, note on again
    0x80, 0xc0, 0x05,                   // program change
    0x80, 0xff, 0x01, 0x02, 'a', 'b',   // text meta event
    0x80, 0xc0, 0x06,                   // program change again
    0x01, 0x02, 0x83, 0xe0, 0x00, 0x40, // delta 1 + 2 * 128 + 3 * 16384, pitch bend
    0x80, 0xff, 0x2f, 0x00,             // end of track
    0x80, 0x90, 0x10, 0x10,             // never read
};
const bytes sample_track_midi{
    0x01,
    0x90,
    0x3c,
    0x40,
    0x82,
    0x05,
    0x3e,
    0x40,
    0x00,
    0xc0,
    0x05,
    0x00,
    0xff,
    0x01,
    0x02,
    'a',
    'b',
    0x00,
    0x06,
    0x83,
    0x82,
    0x01,
    0xe0,
    0x00,
    0x40,
    0x00,
    0xff,
    0x2f,
    0x00,
};

TEST(HmpConvert, GoldenBytes)
{
	EXPECT_EQ(convert(vkgen::hmp_file(120, {end_of_track, sample_track})), midi_head(2, 192) + mtrk(sample_track_midi));
}

TEST(HmpConvert, TrackZeroIsDroppedAndUnendedTracksStopAtTheirEnd)
{
	// One track: the tempo track only.
	EXPECT_EQ(convert(vkgen::hmp_file(120, {sample_track})), midi_head(1, 192));
	// No end-of-track event: the events up to the end of the data, and
	// no end-of-track event is added. An empty track is an empty chunk.
	const bytes open{0x81, 0x90, 0x3c, 0x40, 0x80, 0x90, 0x3c, 0x00};
	EXPECT_EQ(convert(vkgen::hmp_file(7, {end_of_track, open, {}})),
	          midi_head(3, 11) + mtrk({0x01, 0x90, 0x3c, 0x40, 0x00, 0x3c, 0x00}) + mtrk({}));
}

TEST(HmpConvert, MetaLengthsOf128AndMoreTakeTwoBytes)
{
	bytes meta{0x80, 0xff, 0x01, 0x90};
	meta.insert(meta.end(), 0x90, 'x');
	bytes midi{0x00, 0xff, 0x01, 0x81, 0x10};
	midi.insert(midi.end(), 0x90, 'x');
	EXPECT_EQ(convert(vkgen::hmp_file(120, {end_of_track, meta})), midi_head(2, 192) + mtrk(midi));
}

TEST(HmpConvert, OverwritesTheBuffer)
{
	const auto f = vkc::hmp_read(vkgen::hmp_file(120, {end_of_track}));
	ASSERT_TRUE(f);
	bytes mid(100, 0xee);
	ASSERT_TRUE(vkc::hmp_convert(*f, mid));
	EXPECT_EQ(mid, midi_head(1, 192));
}

struct bad_track
{
	const char *what;
	bytes track;
};

class HmpBadEvents : public testing::TestWithParam<bad_track>
{
};

TEST_P(HmpBadEvents, FailWithoutReadingPastTheTrack)
{
	const auto &c = GetParam();
	// Each bad track is the last bytes of the file, so that a read past
	// it would leave the buffer (and the sanitizer would see it).
	const auto f = vkc::hmp_read(vkgen::hmp_file(120, {end_of_track, c.track}));
	ASSERT_TRUE(f) << c.what;
	bytes mid{1, 2, 3};
	EXPECT_FALSE(vkc::hmp_convert(*f, mid)) << c.what;
	EXPECT_TRUE(mid.empty()) << c.what;
}

const bad_track bad_tracks[] = {
    {"delta of more than 4 bytes", {0x01, 0x02, 0x03, 0x04, 0x90, 0x3c, 0x40}},
    {"delta cut by the end", {0x80, 0x90, 0x3c, 0x40, 0x01, 0x02}},
    {"delta without an event", {0x81}},
    {"status without bit 7", {0x80, 0x10, 0x00, 0x00}},
    {"system status", {0x80, 0xf0, 0x00, 0x00}},
    {"note cut by the end", {0x80, 0x90, 0x3c}},
    {"note data with bit 7", {0x80, 0x90, 0x3c, 0x80}},
    {"program change without data", {0x80, 0xc0}},
    {"meta event without length", {0x80, 0xff, 0x01}},
    {"meta length past the end", {0x80, 0xff, 0x01, 0x05, 'a', 'b'}},
};
INSTANTIATE_TEST_SUITE_P(Table, HmpBadEvents, testing::ValuesIn(bad_tracks));

struct bad_file
{
	const char *what;
	bytes data;
};

bytes patched(bytes b, std::size_t at, uint32_t v)
{
	for (int i = 0; i < 4; ++i)
		b.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
	return b;
}

class HmpBadFiles : public testing::TestWithParam<bad_file>
{
};

TEST_P(HmpBadFiles, AreRefused)
{
	EXPECT_FALSE(vkc::hmp_read(GetParam().data)) << GetParam().what;
}

const bytes good = vkgen::hmp_file(120, {end_of_track, sample_track});
const std::size_t second_track_length = vkc::HMP_TRACK_OFFSET + 12 + end_of_track.size() + 4;

const bad_file bad_files[] = {
    {"empty", {}},
    {"wrong signature", patched(good, 0, 0x494d4948)},
    {"cut in the header", bytes(good.begin(), good.begin() + 50)},
    {"no tracks", patched(good, 48, 0)},
    {"33 tracks", patched(good, 48, 33)},
    {"negative track count", patched(good, 48, 0xffffffff)},
    {"cut before the tracks", bytes(good.begin(), good.begin() + 700)},
    {"chunk length below 12", patched(good, second_track_length, 11)},
    {"chunk past the end", patched(good, second_track_length, 12 + sample_track.size() + 1)},
    {"huge chunk length", patched(good, second_track_length, 0xfffffff0)},
    {"track count above the tracks present", patched(good, 48, 3)},
};
INSTANTIATE_TEST_SUITE_P(Table, HmpBadFiles, testing::ValuesIn(bad_files));

class Hmp2Mid : public vktest::physfs_test
{
};

TEST_F(Hmp2Mid, ConvertsAFileAndLeavesTheBufferForAMissingOne)
{
	put("song.hmp", vkgen::hmp_file(120, {end_of_track, sample_track}));
	put("noise.hmp", bytes(800, 0x41));
	bytes mid{9};
	EXPECT_FALSE(vkc::hmp2mid("missing.hmp", mid));
	EXPECT_FALSE(vkc::hmp2mid("noise.hmp", mid));
	EXPECT_EQ(mid, bytes{9});
	ASSERT_TRUE(vkc::hmp2mid("song.hmp", mid));
	EXPECT_EQ(mid, midi_head(2, 192) + mtrk(sample_track_midi));
}

// The sample song read back by an independent MIDI reader (python3-mido).
TEST(HmpConvert, SampleSongReadsAsMidi)
{
	if (std::system("/usr/bin/python3 -c 'import mido' >/dev/null 2>&1") != 0)
		VKTEST_MISSING() << "python3-mido is not installed";
	vktest::temp_dir dir;
	const auto f = vkc::hmp_read(vkgen::hmp_sample_song());
	ASSERT_TRUE(f);
	bytes mid;
	ASSERT_TRUE(vkc::hmp_convert(*f, mid));
	vkgen::write_file(dir / "song.mid", mid);
	const std::string script =
	    "import mido, sys\n"
	    "m = mido.MidiFile(sys.argv[1])\n"
	    "print(m.type, m.ticks_per_beat, len(m.tracks))\n"
	    "for t in m.tracks:\n"
	    "    print(' '.join(f'{x.type}:{getattr(x, \"note\", \"\")}:{getattr(x, \"velocity\", \"\")}:{x.time}' for x in t))\n";
	vkgen::write_file(dir / "read.py", script);
	vktest::run_options opts;
	opts.argv = {"/usr/bin/python3", dir / "read.py", dir / "song.mid"};
	const auto r = vktest::run_program(opts);
	ASSERT_EQ(r.exit_status, 0) << r.err;
	std::string expect = "1 192 2\nset_tempo:::0 end_of_track:::0\nprogram_change:::0";
	for (int note : {60, 64, 67, 72, 67, 64, 60})
		expect += " note_on:" + std::to_string(note) + ":100:0 note_on:" + std::to_string(note) + ":0:96";
	expect += " end_of_track:::0\n";
	EXPECT_EQ(r.out, expect);
}

} // namespace
