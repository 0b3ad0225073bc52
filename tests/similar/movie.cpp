// Movies: the frame decoders' sixteen encodings on hand-made blocks, the
// audio decoder on hand-computed samples, a generated movie played frame
// by frame against its source frames, malformed movies that stop, and
// subtitles shown at their frames.
#include "vkconfig.h"

#if VK_GAME == 2
#include "decoders.h"
#include "fake-clock.h"
#include "gen-mve.h"
#include "gr.h"
#include "gr-draw.h"
#include "gen-palette.h"
#include "gen-text.h"
#include "movie.h"
#include "mveplay.h"

#include "cargs.h"
#include "process.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <string>
#include <vector>

using namespace vkc;
using namespace vks;

namespace
{

// Frame buffers of W x H pixels of 1 or 2 bytes for the decoders.
constexpr int W = 32, H = 24;

struct frame_buffers
{
	std::vector<unsigned char> memory;
	explicit frame_buffers(int bytes_per_pixel)
	    : memory(static_cast<std::size_t>(W) * H * 2 * bytes_per_pixel)
	{
		g_width = W;
		g_height = H;
		g_vBackBuf1 = memory.data();
		g_vBackBuf2 = memory.data() + memory.size() / 2;
	}
	~frame_buffers()
	{
		g_width = g_height = 0;
		g_vBackBuf1 = g_vBackBuf2 = nullptr;
	}
};

// The block under test sits at block (1, 1): pixel (8, 8), the high half of
// map byte 2. The block after it (code 14) takes one marker byte, so a
// wrong byte count shows there.
constexpr long TARGET = 8 * W + 8;
constexpr uint8_t MARKER = 0xee;

// Before decoding the current buffer holds (x + 3y) & 0x7f, the other one
// 0x80 | ((x + 5y) & 0x7f).
uint8_t cur_initial(long at)
{
	return static_cast<uint8_t>((at % W + 3 * (at / W)) & 0x7f);
}
uint8_t other_initial(long at)
{
	return static_cast<uint8_t>(0x80 | ((at % W + 5 * (at / W)) & 0x7f));
}

// Both buffers in their state before decoding, pixels of one or two bytes;
// the current one is returned.
template <typename pixel>
pixel *fill_buffers()
{
	auto *const cur = reinterpret_cast<pixel *>(g_vBackBuf1);
	auto *const other = reinterpret_cast<pixel *>(g_vBackBuf2);
	for (long i = 0; i < W * H; ++i)
	{
		cur[i] = cur_initial(i);
		other[i] = other_initial(i);
	}
	return cur;
}

// Map: every block unchanged (1) but the target (code) and the marker
// block.
std::vector<uint8_t> block_map(unsigned code)
{
	std::vector<uint8_t> map(W / 16 * H / 8, 0x11);
	map[2] = static_cast<uint8_t>(0x01 | code << 4);
	map[3] = 0x1e;
	return map;
}

// After decoding: the target block as the case gives it (its rows of hex
// digits, where a digit in flagged stands for that colour with bit 15 set,
// or a copy of its source block), the next block all marker, and every
// other pixel as it was.
template <typename pixel, typename block_case>
void expect_decoded(const pixel *cur, const block_case &c, const char *flagged)
{
	for (int y = 0; y < 8; ++y)
		for (int x = 0; x < 8; ++x)
		{
			unsigned want;
			if (!c.rows.empty())
			{
				const char d = c.rows[y][x];
				want = static_cast<unsigned>(std::stoi(std::string(1, d), nullptr, 16)) | (std::strchr(flagged, d) ? 0x8000u : 0u);
			}
			else
				want = c.source == 'c' ? cur_initial(c.source_offset + y * W + x) : other_initial(c.source_offset + y * W + x);
			EXPECT_EQ(static_cast<unsigned>(cur[TARGET + y * W + x]), want) << c << ": pixel (" << x << ", " << y << ")";
		}
	for (int y = 0; y < 8; ++y)
		for (int x = 0; x < 8; ++x)
			EXPECT_EQ(static_cast<unsigned>(cur[TARGET + 8 + y * W + x]), MARKER) << c << ": the next block's pixel (" << x << ", " << y << ")";
	for (long i = 0; i < W * H; ++i)
	{
		const long x = i % W, y = i / W;
		if (y >= 8 && y < 16 && x >= 8 && x < 24)
			continue;
		EXPECT_EQ(static_cast<unsigned>(cur[i]), cur_initial(i)) << c << ": pixel " << x << ", " << y << " outside the block changed";
	}
}

struct block8_case
{
	const char *what;
	unsigned code;
	std::vector<uint8_t> data;
	// Either eight rows of hex digits (the colour of each pixel), or empty
	// and a copy of the 8 x 8 block at source_offset of one buffer.
	std::vector<std::string> rows;
	char source = 0; // 'c' current buffer, 'o' other buffer
	long source_offset = 0;
};

std::ostream &operator<<(std::ostream &o, const block8_case &c)
{
	return o << c.what;
}

class Decode8 : public testing::TestWithParam<block8_case>
{
};

TEST_P(Decode8, MakesTheBlockAndTakesItsBytes)
{
	const auto &c = GetParam();
	frame_buffers fb(1);
	const uint8_t *const cur = fill_buffers<uint8_t>();
	const std::vector<uint8_t> map = block_map(c.code);
	std::vector<uint8_t> data = c.data;
	data.push_back(MARKER);
	ASSERT_TRUE(decodeFrame8(g_vBackBuf1, map.data(), static_cast<int>(map.size()), data.data(), static_cast<int>(data.size()))) << c;
	expect_decoded(cur, c, "");
}

const std::vector<block8_case> block8_cases = {
    {"0: the other buffer's block", 0, {}, {}, 'o', TARGET},
    {"1: unchanged", 1, {}, {}, 'c', TARGET},
    {"2 b=0: 8 pixels right", 2, {0}, {}, 'c', TARGET + 8},
    {"2 b=56: 14 left, 8 down", 2, {56}, {}, 'c', TARGET + 8 * W - 14},
    {"3 b=0: 8 pixels left", 3, {0}, {}, 'c', TARGET - 8},
    {"3 b=9: 10 left, 1 up", 3, {9}, {}, 'c', TARGET - W - 10},
    {"4 b=0x88: same place in the other buffer", 4, {0x88}, {}, 'o', TARGET},
    {"4 b=0x00: 8 left, 8 up in the other buffer", 4, {0x00}, {}, 'o', 0},
    {"5 (-3, 2) in the other buffer", 5, {0xfd, 0x02}, {}, 'o', TARGET + 2 * W - 3},
    {"7: P0 <= P1, one byte per row", 7, {5, 9, 0xff, 0x00, 0x0f, 0xf0, 0x01, 0x80, 0xaa, 0x55}, {"99999999", "55555555", "99995555", "55559999", "95555555", "55555559", "59595959", "95959595"}},
    {"7: P0 > P1, 2 x 2 squares from 2 bytes", 7, {9, 5, 0x0f, 0x21}, {"55555555", "55555555", "99999999", "99999999", "55999999", "55999999", "99559999", "99559999"}},
    {"8: four quadrants", 8, {1, 2, 0x0f, 0x00, 3, 4, 0x00, 0xf0, 6, 5, 0x55, 0x55, 7, 8, 0x01, 0x80}, {"22225656", "11115656", "11115656", "11115656", "33338777", "33337777", "33337777", "44447778"}},
    {"8: left and right halves", 8, {2, 1, 0xff, 0xff, 0x00, 0x00, 3, 4, 0x0f, 0x00, 0x00, 0x00}, {"11114444", "11113333", "11113333", "11113333", "22223333", "22223333", "22223333", "22223333"}},
    {"8: top and bottom halves", 8, {2, 1, 0xff, 0x00, 0x0f, 0xf0, 4, 3, 0x01, 0x80, 0xaa, 0x55}, {"11111111", "22222222", "11112222", "22221111", "34444444", "44444443", "43434343", "34343434"}},
    {"9: two bytes per row", 9, {1, 2, 3, 4, 0, 0, 0xff, 0xff, 0xe4, 0xe4, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}, {"11111111", "44444444", "12341234", "22222222", "22222222", "22222222", "22222222", "22222222"}},
    {"9: 2 x 2 squares", 9, {1, 2, 4, 3, 0xe4, 0x00, 0xff, 0x1b}, {"11224433", "11224433", "11111111", "11111111", "33333333", "33333333", "33442211", "33442211"}},
    {"9: rows in pairs", 9, {2, 1, 4, 3, 0xe4, 0xe4, 0, 0, 0xff, 0xff, 0x55, 0x55}, {"21432143", "21432143", "22222222", "22222222", "33333333", "33333333", "11111111", "11111111"}},
    {"9: pixels in pairs", 9, {2, 1, 3, 4, 0xe4, 0, 0, 0, 0, 0, 0, 0xff}, {"22113344", "22222222", "22222222", "22222222", "22222222", "22222222", "22222222", "44444444"}},
    {"10: four quadrants", 10, {1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8, 0xff, 0xff, 0xff, 0xff, 9, 10, 11, 12, 0xe4, 0xe4, 0xe4, 0xe4, 13, 14, 15, 1, 0, 0, 0, 0}, {"11119abc", "11119abc", "11119abc", "11119abc", "8888dddd", "8888dddd", "8888dddd", "8888dddd"}},
    {"10: left and right halves", 10, {2, 1, 3, 4, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 5, 6, 7, 8, 0x55, 0x55, 0x55, 0x55, 0xaa, 0xaa, 0xaa, 0xaa}, {"22226666", "22226666", "22226666", "22226666", "44447777", "44447777", "44447777", "44447777"}},
    {"10: top and bottom halves", 10, {2, 1, 3, 4, 0xe4, 0xe4, 0, 0, 0, 0, 0, 0, 6, 5, 7, 8, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0, 0}, {"21342134", "22222222", "22222222", "22222222", "88888888", "88888888", "88888888", "66666666"}},
    {"11: raw pixels", 11, []
     { std::vector<uint8_t> d; for (int k = 0; k < 64; ++k) d.push_back(static_cast<uint8_t>(k % 15 + 1)); return d; }(),
     {"12345678", "9abcdef1", "23456789", "abcdef12", "3456789a", "bcdef123", "456789ab", "cdef1234"}},
    {"12: 2 x 2 squares", 12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 1}, {"11223344", "11223344", "55667788", "55667788", "99aabbcc", "99aabbcc", "ddeeff11", "ddeeff11"}},
    {"13: plain quadrants", 13, {1, 2, 3, 4}, {"11112222", "11112222", "11112222", "11112222", "33334444", "33334444", "33334444", "33334444"}},
    {"14: one colour", 14, {7}, {"77777777", "77777777", "77777777", "77777777", "77777777", "77777777", "77777777", "77777777"}},
    {"15: checkerboard", 15, {3, 5}, {"35353535", "53535353", "35353535", "53535353", "35353535", "53535353", "35353535", "53535353"}},
};

INSTANTIATE_TEST_SUITE_P(Codes, Decode8, testing::ValuesIn(block8_cases));

// Code 6 skips blocks: the block itself and two pairs after it, going on
// at the start of the next block row when a row ends.
struct skip_case
{
	const char *what;
	int width, height;
	std::vector<uint8_t> map, data;
	// The frame's blocks after decoding, row by row: '.' unchanged, else
	// the colour (a hex digit) of a code-14 block.
	std::vector<std::string> blocks;
};

std::ostream &operator<<(std::ostream &o, const skip_case &c)
{
	return o << c.what;
}

class DecodeSkip : public testing::TestWithParam<skip_case>
{
};

TEST_P(DecodeSkip, LeavesTheSkippedBlocksAndUsesNoMoreOfTheMap)
{
	const auto &c = GetParam();
	std::vector<unsigned char> memory(static_cast<std::size_t>(c.width) * c.height * 2, 0x7f);
	g_width = c.width;
	g_height = c.height;
	g_vBackBuf1 = memory.data();
	g_vBackBuf2 = memory.data() + memory.size() / 2;
	// The map and the data end where the frame does.
	const std::vector<uint8_t> map = c.map, data = c.data;
	const bool ok = decodeFrame8(g_vBackBuf1, map.data(), static_cast<int>(map.size()), data.data(), static_cast<int>(data.size()));
	g_width = g_height = 0;
	g_vBackBuf1 = g_vBackBuf2 = nullptr;
	ASSERT_TRUE(ok) << c;
	for (int y = 0; y < c.height; ++y)
		for (int x = 0; x < c.width; ++x)
		{
			const char b = c.blocks[y / 8][x / 8];
			const int want = b == '.' ? 0x7f : std::stoi(std::string(1, b), nullptr, 16);
			ASSERT_EQ(memory[y * c.width + x], want) << c << ": pixel (" << x << ", " << y << ")";
		}
}

const std::vector<skip_case> skip_cases = {
    {"inside a row", 64, 16, {0xe6, 0xee, 0x11, 0x11, 0x11, 0x11}, {1, 2, 3}, {".....123", "........"}},
    {"across the end of a row", 32, 16, {0xee, 0xe6}, {1, 2, 3}, {"12..", "...3"}},
    {"at the end of the frame", 32, 16, {0x11, 0x11, 0x16}, {}, {"....", "...."}},
};

INSTANTIATE_TEST_SUITE_P(Code6, DecodeSkip, testing::ValuesIn(skip_cases));

// 16-bit frames: two bytes per colour, the motion bytes of codes 2 to 4 in
// a second stream, the layouts chosen by bit 15 of a colour.
std::vector<uint8_t> colours16(std::initializer_list<unsigned> cs, std::initializer_list<uint8_t> tail = {})
{
	std::vector<uint8_t> r;
	for (const unsigned c : cs)
	{
		r.push_back(static_cast<uint8_t>(c & 0xff));
		r.push_back(static_cast<uint8_t>(c >> 8));
	}
	r.insert(r.end(), tail);
	return r;
}
std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> parts)
{
	std::vector<uint8_t> r;
	for (const auto &p : parts)
		r.insert(r.end(), p.begin(), p.end());
	return r;
}

struct block16_case
{
	const char *what;
	unsigned code;
	std::vector<uint8_t> data, motion; // the main and the second stream
	// Rows of hex digits as for 8-bit blocks; the digits in flagged stand
	// for colours with bit 15 set.
	std::vector<std::string> rows;
	const char *flagged = "";
	char source = 0;
	long source_offset = 0;
};

std::ostream &operator<<(std::ostream &o, const block16_case &c)
{
	return o << c.what;
}

class Decode16 : public testing::TestWithParam<block16_case>
{
};

TEST_P(Decode16, MakesTheBlockAndTakesItsBytes)
{
	const auto &c = GetParam();
	frame_buffers fb(2);
	const uint16_t *const cur = fill_buffers<uint16_t>();
	const std::vector<uint8_t> map = block_map(c.code);
	// The second stream's offset, the main stream with the marker block's
	// colour, then the second stream.
	std::vector<uint8_t> main = c.data;
	main.push_back(MARKER);
	main.push_back(0);
	const std::size_t second = 2 + main.size();
	std::vector<uint8_t> data = {static_cast<uint8_t>(second & 0xff), static_cast<uint8_t>(second >> 8)};
	data.insert(data.end(), main.begin(), main.end());
	data.insert(data.end(), c.motion.begin(), c.motion.end());
	ASSERT_TRUE(decodeFrame16(g_vBackBuf1, map.data(), static_cast<int>(map.size()), data.data(), static_cast<int>(data.size()))) << c;
	expect_decoded(cur, c, c.flagged);
}

const std::vector<block16_case> block16_cases = {
    {"0: the other buffer's block", 0, {}, {}, {}, "", 'o', TARGET},
    {"1: unchanged", 1, {}, {}, {}, "", 'c', TARGET},
    {"2 b=0 from the second stream: 8 pixels right", 2, {}, {0}, {}, "", 'c', TARGET + 8},
    {"2 b=56: 14 left, 8 down", 2, {}, {56}, {}, "", 'c', TARGET + 8 * W - 14},
    {"3 b=9: 10 left, 1 up", 3, {}, {9}, {}, "", 'c', TARGET - W - 10},
    {"4 b=0x88: same place in the other buffer", 4, {}, {0x88}, {}, "", 'o', TARGET},
    {"4 b=0x00: 8 left, 8 up in the other buffer", 4, {}, {0x00}, {}, "", 'o', 0},
    {"5 (3, 2) unsigned in the other buffer", 5, {3, 2}, {}, {}, "", 'o', TARGET + 2 * W + 3},
    {"7: bit 15 clear, one byte per row", 7, colours16({5, 9}, {0xff, 0x00, 0x0f, 0xf0, 0x01, 0x80, 0xaa, 0x55}), {}, {"99999999", "55555555", "99995555", "55559999", "95555555", "55555559", "59595959", "95959595"}},
    {"7: bit 15 set, 2 x 2 squares", 7, colours16({0x8009, 5}, {0x0f, 0x21}), {}, {"55555555", "55555555", "99999999", "99999999", "55999999", "55999999", "99559999", "99559999"}, "9"},
    {"8: four quadrants", 8, cat({colours16({1, 2}, {0x0f, 0x00}), colours16({3, 4}, {0x00, 0xf0}), colours16({6, 5}, {0x55, 0x55}), colours16({7, 8}, {0x01, 0x80})}), {}, {"22225656", "11115656", "11115656", "11115656", "33338777", "33337777", "33337777", "44447778"}},
    {"8: left and right halves", 8, cat({colours16({0x8002, 1}, {0xff, 0xff, 0x00, 0x00}), colours16({3, 4}, {0x0f, 0x00, 0x00, 0x00})}), {}, {"11114444", "11113333", "11113333", "11113333", "22223333", "22223333", "22223333", "22223333"}, "2"},
    {"8: top and bottom halves", 8, cat({colours16({0x8002, 1}, {0xff, 0x00, 0x0f, 0xf0}), colours16({0x8004, 3}, {0x01, 0x80, 0xaa, 0x55})}), {}, {"11111111", "22222222", "11112222", "22221111", "34444444", "44444443", "43434343", "34343434"}, "24"},
    {"9: two bytes per row", 9, colours16({1, 2, 3, 4}, {0, 0, 0xff, 0xff, 0xe4, 0xe4, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}), {}, {"11111111", "44444444", "12341234", "22222222", "22222222", "22222222", "22222222", "22222222"}},
    {"9: 2 x 2 squares", 9, colours16({1, 2, 0x8004, 3}, {0xe4, 0x00, 0xff, 0x1b}), {}, {"11224433", "11224433", "11111111", "11111111", "33333333", "33333333", "33442211", "33442211"}, "4"},
    {"9: rows in pairs", 9, colours16({0x8002, 1, 0x8004, 3}, {0xe4, 0xe4, 0, 0, 0xff, 0xff, 0x55, 0x55}), {}, {"21432143", "21432143", "22222222", "22222222", "33333333", "33333333", "11111111", "11111111"}, "24"},
    {"9: pixels in pairs", 9, colours16({0x8002, 1, 3, 4}, {0xe4, 0, 0, 0, 0, 0, 0, 0xff}), {}, {"22113344", "22222222", "22222222", "22222222", "22222222", "22222222", "22222222", "44444444"}, "2"},
    {"10: four quadrants", 10, cat({colours16({1, 2, 3, 4}, {0, 0, 0, 0}), colours16({5, 6, 7, 8}, {0xff, 0xff, 0xff, 0xff}), colours16({9, 10, 11, 12}, {0xe4, 0xe4, 0xe4, 0xe4}), colours16({13, 14, 15, 1}, {0, 0, 0, 0})}), {}, {"11119abc", "11119abc", "11119abc", "11119abc", "8888dddd", "8888dddd", "8888dddd", "8888dddd"}},
    {"10: left and right halves", 10, cat({colours16({0x8002, 1, 3, 4}, {0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff}), colours16({5, 6, 7, 8}, {0x55, 0x55, 0x55, 0x55, 0xaa, 0xaa, 0xaa, 0xaa})}), {}, {"22226666", "22226666", "22226666", "22226666", "44447777", "44447777", "44447777", "44447777"}, "2"},
    {"10: top and bottom halves", 10, cat({colours16({0x8002, 1, 3, 4}, {0xe4, 0xe4, 0, 0, 0, 0, 0, 0}), colours16({0x8006, 5, 7, 8}, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0, 0})}), {}, {"21342134", "22222222", "22222222", "22222222", "88888888", "88888888", "88888888", "66666666"}, "26"},
    {"11: raw pixels", 11, []
     { std::vector<uint8_t> d; for (int k = 0; k < 64; ++k) { d.push_back(static_cast<uint8_t>(k % 15 + 1)); d.push_back(0); } return d; }(),
     {},
     {"12345678", "9abcdef1", "23456789", "abcdef12", "3456789a", "bcdef123", "456789ab", "cdef1234"}},
    {"12: 2 x 2 squares", 12, colours16({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 1}), {}, {"11223344", "11223344", "55667788", "55667788", "99aabbcc", "99aabbcc", "ddeeff11", "ddeeff11"}},
    {"13: plain quadrants", 13, colours16({1, 2, 3, 0x8004}), {}, {"11112222", "11112222", "11112222", "11112222", "33334444", "33334444", "33334444", "33334444"}, "4"},
    {"14: one colour", 14, colours16({0x8007}), {}, {"77777777", "77777777", "77777777", "77777777", "77777777", "77777777", "77777777", "77777777"}, "7"},
    {"15: checkerboard", 15, colours16({3, 5}), {}, {"35353535", "53535353", "35353535", "53535353", "35353535", "53535353", "35353535", "53535353"}},
};

INSTANTIATE_TEST_SUITE_P(Codes, Decode16, testing::ValuesIn(block16_cases));

// Audio: two first samples, then one delta byte per sample, left and right
// alternating, kept to 16 bits without clamping.
struct audio_case
{
	const char *what;
	std::vector<uint8_t> segment;
	std::vector<int16_t> samples;
};

std::ostream &operator<<(std::ostream &o, const audio_case &c)
{
	return o << c.what;
}

class AudioDecode : public testing::TestWithParam<audio_case>
{
};

TEST_P(AudioDecode, GivesTheSamples)
{
	const auto &c = GetParam();
	std::vector<short> buffer(c.samples.size() + 4, 0x5a5a);
	ASSERT_TRUE(mveaudio_uncompress(buffer.data(), c.segment.data(), static_cast<int>(c.segment.size()))) << c;
	for (std::size_t i = 0; i < c.samples.size(); ++i)
		EXPECT_EQ(buffer[i], c.samples[i]) << c << ": sample " << i;
	EXPECT_EQ(buffer[c.samples.size()], 0x5a5a) << c << ": wrote past its samples";
}

const std::vector<audio_case> audio_cases = {
    // 128 adds 1, 255 subtracts 1, 44 adds 47, 200 subtracts 133.
    {"small deltas", {0, 0, 1, 0, 8, 0, 100, 0, 0xce, 0xff, 128, 255, 44, 200}, {100, -50, 101, -51, 148, -184}},
    // 32000 + 29864 keeps its low 16 bits: -3672; -32000 - 1 stays.
    {"no clamping", {0, 0, 1, 0, 4, 0, 0x00, 0x7d, 0x00, 0x83, 118, 255}, {32000, -32000, -3672, -32001}},
    {"only the first samples", {0, 0, 1, 0, 0, 0, 1, 0, 2, 0}, {1, 2}},
};

INSTANTIATE_TEST_SUITE_P(Frames, AudioDecode, testing::ValuesIn(audio_cases));

TEST(AudioDecode, RefusesASegmentShorterThanItsLength)
{
	const std::vector<uint8_t> segment = {0, 0, 1, 0, 8, 0, 1, 0, 2, 0, 128, 128, 128};
	std::vector<short> buffer(8, 0x5a5a);
	EXPECT_FALSE(mveaudio_uncompress(buffer.data(), segment.data(), static_cast<int>(segment.size())));
	EXPECT_EQ(buffer[0], 0x5a5a);
}

// Movies played from memory through the player's callbacks.
struct memory_input
{
	const std::vector<uint8_t> *file;
	std::size_t at = 0;
};

unsigned memory_read(void *handle, void *buf, unsigned count)
{
	auto &in = *static_cast<memory_input *>(handle);
	if (in.file->size() - in.at < count)
	{
		in.at = in.file->size();
		return 0;
	}
	std::memcpy(buf, in.file->data() + in.at, count);
	in.at += count;
	return 1;
}

// What the show-frame callback was given: each frame drawn into a memory
// canvas of the frame's size.
struct shown_frames
{
	std::vector<std::vector<uint8_t>> frames;
	int width = 0, height = 0;
	std::vector<uint8_t> palette;
};
shown_frames *shown;

void show_to_canvas(unsigned char *buffer, int, int, int w, int h, int, int)
{
	auto canvas = gr_create_canvas(static_cast<uint16_t>(w), static_cast<uint16_t>(h));
	grs_bitmap frame;
	gr_init_bitmap(frame, bm_mode::linear, 0, 0, static_cast<uint16_t>(w), static_cast<uint16_t>(h), static_cast<uint16_t>(w), buffer);
	gr_set_current_canvas(*canvas);
	gr_bitmap(0, 0, frame);
	gr_set_default_canvas();
	std::vector<uint8_t> pixels(static_cast<std::size_t>(w) * h);
	for (int y = 0; y < h; ++y)
		std::memcpy(pixels.data() + y * w, canvas->cv_bitmap.bm_data + y * canvas->cv_bitmap.bm_rowsize, static_cast<std::size_t>(w));
	gr_init_bitmap_data(frame);
	shown->frames.push_back(std::move(pixels));
	shown->width = w;
	shown->height = h;
}

void keep_palette(const unsigned char *p, unsigned start, unsigned count)
{
	shown->palette.assign(p + 3 * start, p + 3 * (start + count));
}

// Play a movie to its end (at most limit steps): the steps taken.
unsigned play(const std::vector<uint8_t> &file, shown_frames &out, int &prep, unsigned limit = 1000)
{
	shown = &out;
	memory_input in{&file};
	MVE_ioCallbacks(memory_read);
	MVE_memCallbacks(nullptr, nullptr);
	MVE_sfCallbacks(show_to_canvas);
	MVE_palCallbacks(keep_palette);
	MVE_sndInit(1);
	MVESTREAM_ptr_t movie;
	prep = MVE_rmPrepMovie(movie, &in, -1, -1, 0);
	unsigned steps = 0;
	if (!prep)
		while (steps < limit && !MVE_rmStepMovie(*movie))
			++steps;
	MVE_rmEndMovie(std::move(movie));
	shown = nullptr;
	return steps;
}

TEST(MoviePlayer, ShowsEachGeneratedFrameAsItsSourceAtTheMoviesPace)
{
	vktest::fake_clock clock;
	constexpr unsigned w = 320, h = 200;
	const auto frames = vkgen::mve_sample_frames(w, h, 12);
	const auto palette = vkgen::sample_palette();
	const auto movie = vkgen::mve_build(frames, palette, {w, h});
	// The sample frames use most encodings.
	for (unsigned code : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 11u, 12u, 13u, 14u, 15u})
		EXPECT_GT(movie.code_counts[code], 0u) << "code " << code;
	shown_frames out;
	int prep;
	const uint32_t start = clock.ticks();
	const unsigned steps = play(movie.file, out, prep);
	ASSERT_EQ(prep, 0);
	EXPECT_EQ(steps, frames.size());
	ASSERT_EQ(out.frames.size(), frames.size());
	EXPECT_EQ(out.width, static_cast<int>(w));
	EXPECT_EQ(out.height, static_cast<int>(h));
	for (std::size_t f = 0; f < frames.size(); ++f)
		for (std::size_t i = 0; i < frames[f].size(); ++i)
			ASSERT_EQ(out.frames[f][i], frames[f][i]) << "frame " << f << " pixel " << i % w << ", " << i / w;
	ASSERT_EQ(out.palette.size(), 768u);
	EXPECT_EQ(out.palette[3 * 7 + 1], palette[7].g);
	// Each frame waits out its 66.728 ms after the one before.
	const uint32_t elapsed = clock.ticks() - start;
	EXPECT_GE(elapsed, 66728u * (frames.size() - 1) / 1000) << elapsed;
	EXPECT_LE(elapsed, 66728u * frames.size() / 1000 + frames.size()) << elapsed;
}

TEST(MoviePlayer, ARefusedHeaderIsNotPrepared)
{
	auto file = vkgen::mve_build(vkgen::mve_sample_frames(32, 16, 2), vkgen::sample_palette(), {32, 16}).file;
	file[0] = 'X';
	shown_frames out;
	int prep;
	play(file, out, prep);
	EXPECT_EQ(prep, 1);
	EXPECT_TRUE(out.frames.empty());
}

// The segments of a movie file: offset of each segment header.
struct segment_at
{
	std::size_t at;
	unsigned opcode;
	unsigned length;
};
std::vector<segment_at> segments(const std::vector<uint8_t> &f)
{
	std::vector<segment_at> r;
	for (std::size_t c = 26; c + 4 <= f.size();)
	{
		const std::size_t len = f[c] | f[c + 1] << 8, body = c + 4;
		for (std::size_t s = body; s + 4 <= body + len;)
		{
			const unsigned n = f[s] | f[s + 1] << 8;
			r.push_back({s, f[s + 2], n});
			s += 4 + n;
		}
		c = body + len;
	}
	return r;
}

// Malformed movies: the movie stops early; the sanitizer build shows that
// nothing outside the buffers is touched.
struct bad_movie_case
{
	const char *what;
	unsigned opcode; // the first segment of this opcode is changed
	void (*change)(std::vector<uint8_t> &file, const segment_at &s);
	std::size_t frames_at_most;
};

std::ostream &operator<<(std::ostream &o, const bad_movie_case &c)
{
	return o << c.what;
}

class BadMovie : public testing::TestWithParam<bad_movie_case>
{
};

TEST_P(BadMovie, StopsWithoutReachingOutside)
{
	vktest::fake_clock clock;
	const auto &c = GetParam();
	auto file = vkgen::mve_build(vkgen::mve_sample_frames(32, 16, 4), vkgen::sample_palette(), {32, 16}).file;
	for (const auto &s : segments(file))
		if (s.opcode == c.opcode)
		{
			c.change(file, s);
			break;
		}
	shown_frames out;
	int prep;
	const unsigned steps = play(file, out, prep);
	EXPECT_LT(steps, 1000u) << c;
	EXPECT_LE(out.frames.size(), c.frames_at_most) << c;
}

const std::vector<bad_movie_case> bad_movie_cases = {
    {"a segment longer than its chunk", 17, [](std::vector<uint8_t> &f, const segment_at &s)
     { f[s.at] = 0xff; f[s.at + 1] = 0xff; },
     0},
    {"frame buffers of 4096 blocks across", 5, [](std::vector<uint8_t> &f, const segment_at &s)
     { f[s.at + 4] = 0x00; f[s.at + 5] = 0x10; },
     0},
    {"frame buffers of no size", 5, [](std::vector<uint8_t> &f, const segment_at &s)
     { f[s.at + 4] = 0; f[s.at + 5] = 0; },
     0},
    {"video data cut short", 17, [](std::vector<uint8_t> &f, const segment_at &s)
     { f.erase(f.begin() + static_cast<long>(s.at + 4 + 15), f.begin() + static_cast<long>(s.at + 4 + s.length));
       const unsigned n = 15; f[s.at] = n & 0xff; f[s.at + 1] = 0;
       // the chunk's length shrinks with it
       for (std::size_t c = 26;;) { const std::size_t len = f[c] | f[c + 1] << 8; if (s.at < c + 4 + len) { const std::size_t nl = len - (s.length - n); f[c] = nl & 0xff; f[c + 1] = static_cast<uint8_t>(nl >> 8); break; } c += 4 + len; } },
     0},
    {"a code map of one byte", 15, [](std::vector<uint8_t> &f, const segment_at &s)
     { f[s.at] = 1; f[s.at + 1] = 0; f[s.at + 2] = 13; },
     0},
    {"a palette past 256 entries", 12, [](std::vector<uint8_t> &f, const segment_at &s)
     { f[s.at + 4] = 10; },
     0},
    {"a motion vector out of the frame", 15, [](std::vector<uint8_t> &f, const segment_at &s)
     { f[s.at + 4] = 0x55; },
     0},
    {"the file cut inside a chunk", 17, [](std::vector<uint8_t> &f, const segment_at &s)
     { f.resize(s.at + 10); },
     0},
};

INSTANTIATE_TEST_SUITE_P(Files, BadMovie, testing::ValuesIn(bad_movie_cases));

// The movie's sound reaches the audio device as the movie holds it: with
// the plain SDL back end the movie opens the device in its own format, with
// the mixer it replaces what the mixer made (here the mixer's format is the
// movie's, so nothing is converted). The disk driver writes it to a file.
struct sound_case
{
	const char *what;
	bool plain;
};

std::ostream &operator<<(std::ostream &o, const sound_case &c)
{
	return o << c.what;
}

class MovieSound : public testing::TestWithParam<sound_case>
{
};

TEST_P(MovieSound, ReachesTheDeviceUnchanged)
{
	const auto &c = GetParam();
	vktest::fake_clock clock;
	vktest::temp_dir dir;
	const std::string file = dir / "out.raw";
	const vktest::scoped_env driver("SDL_AUDIODRIVER", "disk"), out_file("SDL_DISKAUDIOFILE", file.c_str()), delay("SDL_DISKAUDIODELAY", "5");
	CGameArg.SndDisableSdlMixer = c.plain;
	if (!c.plain)
	{
		ASSERT_EQ(Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 1024), 0) << SDL_GetError();
	}
	const auto movie = vkgen::mve_build(vkgen::mve_sample_frames(32, 16, 10), vkgen::sample_palette(), {32, 16});
	std::vector<uint8_t> want;
	for (const int16_t v : movie.audio)
	{
		want.push_back(static_cast<uint8_t>(v & 0xff));
		want.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
	}
	shown_frames out;
	shown = &out;
	memory_input in{&movie.file};
	MVE_ioCallbacks(memory_read);
	MVE_memCallbacks(nullptr, nullptr);
	MVE_sfCallbacks(show_to_canvas);
	MVE_palCallbacks(keep_palette);
	MVE_sndInit(1);
	MVESTREAM_ptr_t m;
	ASSERT_EQ(MVE_rmPrepMovie(m, &in, -1, -1, 0), 0);
	// The whole movie is queued before the device takes any of it: the
	// disk driver takes sound faster than it plays, and a ring run dry
	// would leave a gap.
	SDL_LockAudio();
	while (!MVE_rmStepMovie(*m))
		;
	// What the device wrote before: the mixer's silence (the plain back
	// end's device opened with the movie).
	const std::size_t before = vktest::file_exists(file) ? vktest::read_file(file).size() : 0;
	SDL_UnlockAudio();
	// The device takes the queued sound at its own pace; the file may lag
	// behind by a write buffer.
	for (int tries = 0; tries < 400; ++tries)
	{
		SDL_Delay(10);
		if (vktest::file_exists(file) && vktest::read_file(file).size() >= before + want.size() + 16384)
			break;
	}
	MVE_rmEndMovie(std::move(m));
	shown = nullptr;
	if (!c.plain)
		Mix_CloseAudio();
	SDL_QuitSubSystem(SDL_INIT_AUDIO);
	CGameArg.SndDisableSdlMixer = false;
	const std::string written = vktest::read_file(file);
	const std::vector<uint8_t> heard(written.begin(), written.end());
	ASSERT_FALSE(want.empty());
	EXPECT_NE(std::search(heard.begin(), heard.end(), want.begin(), want.end()), heard.end())
	    << c << ": " << want.size() << " bytes of movie sound not found in the " << heard.size() << " bytes written";
}

INSTANTIATE_TEST_SUITE_P(BackEnds, MovieSound, testing::ValuesIn(std::vector<sound_case>{{"plain", true}, {"mixer", false}}),
                         [](const testing::TestParamInfo<sound_case> &i)
                         { return std::string(i.param.what); });

// A movie file from chunks of segments written by hand.
struct mve_segment
{
	unsigned opcode, version;
	std::vector<uint8_t> data;
};
std::vector<uint8_t> mve_file(const std::vector<std::vector<mve_segment>> &chunks)
{
	std::vector<uint8_t> f = {'W', 'e', 'n', 'd', 'r', 'a', 'p', 'o', 'l', ' ', 'M', 'V', 'E', ' ', 'F', 'i', 'l', 'e', 0x1a, 0, 0x1a, 0, 0x00, 0x01, 0x33, 0x11};
	for (const auto &chunk : chunks)
	{
		std::vector<uint8_t> body;
		for (const auto &s : chunk)
		{
			body.push_back(static_cast<uint8_t>(s.data.size() & 0xff));
			body.push_back(static_cast<uint8_t>(s.data.size() >> 8));
			body.push_back(static_cast<uint8_t>(s.opcode));
			body.push_back(static_cast<uint8_t>(s.version));
			body.insert(body.end(), s.data.begin(), s.data.end());
		}
		f.push_back(static_cast<uint8_t>(body.size() & 0xff));
		f.push_back(static_cast<uint8_t>(body.size() >> 8));
		f.push_back(0);
		f.push_back(0);
		f.insert(f.end(), body.begin(), body.end());
	}
	return f;
}

// A frame of 32 x 16 pixels left as it was: map, video data, display.
std::vector<mve_segment> unchanged_frame()
{
	return {{15, 0, {0x11, 0x11, 0x11, 0x11}}, {17, 0, std::vector<uint8_t>(14, 0)}, {7, 0, {}}, {1, 0, {}}};
}

TEST(MoviePlayer, OnlyTheFirstTimerAndFrameBufferSegmentsCount)
{
	vktest::fake_clock clock;
	// 8341 x 8 us, then 1 s; 4 x 2 blocks, then 8 x 8.
	const auto file = mve_file({{{2, 0, {0x95, 0x20, 0, 0, 8, 0}}, {5, 0, {4, 0, 2, 0}}, {2, 0, {0x40, 0x42, 0x0f, 0, 1, 0}}, {5, 0, {8, 0, 8, 0}}, {1, 0, {}}},
	                            unchanged_frame(),
	                            unchanged_frame(),
	                            unchanged_frame(),
	                            {{0, 0, {}}}});
	shown_frames out;
	int prep;
	const uint32_t start = clock.ticks();
	EXPECT_EQ(play(file, out, prep), 3u);
	ASSERT_EQ(prep, 0);
	EXPECT_EQ(out.frames.size(), 3u);
	EXPECT_EQ(out.width, 32);
	EXPECT_EQ(out.height, 16);
	const uint32_t elapsed = clock.ticks() - start;
	EXPECT_GE(elapsed, 2 * 66728u / 1000) << elapsed;
	EXPECT_LE(elapsed, 3 * 66728u / 1000 + 3) << elapsed;
}

// Audio segments fill the ring (here with the plain SDL back end, whose
// device stays paused without a start-audio segment): only those of the
// first stream, and none when movie sound is off. What the audio thread
// would take is then read straight from the ring.
struct ring_case
{
	const char *what;
	int sound;
	std::vector<uint8_t> queued;
};

std::ostream &operator<<(std::ostream &o, const ring_case &c)
{
	return o << c.what;
}

class AudioRing : public testing::TestWithParam<ring_case>
{
};

TEST_P(AudioRing, HoldsTheFirstStreamsSound)
{
	const auto &c = GetParam();
	vktest::fake_clock clock;
	const vktest::scoped_env driver("SDL_AUDIODRIVER", "dummy");
	CGameArg.SndDisableSdlMixer = true;
	// 22050 Hz, 16-bit stereo, not compressed.
	const auto file = mve_file({{{3, 1, {0, 0, 3, 0, 0x22, 0x56, 0, 0x10, 0, 0}}, {5, 0, {4, 0, 2, 0}}, {1, 0, {}}},
	                            {{8, 0, {0, 0, 1, 0, 8, 0, 0, 0, 1, 0, 2, 0, 0xfd, 0xff, 4, 0}},
	                             {8, 0, {0, 0, 2, 0, 8, 0, 0, 0, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77}},
	                             {9, 0, {0, 0, 2, 0, 8, 0}},
	                             {9, 0, {0, 0, 1, 0, 4, 0}},
	                             {1, 0, {}}},
	                            unchanged_frame(),
	                            {{0, 0, {}}}});
	shown_frames out;
	shown = &out;
	memory_input in{&file};
	MVE_ioCallbacks(memory_read);
	MVE_memCallbacks(nullptr, nullptr);
	MVE_sfCallbacks(show_to_canvas);
	MVE_palCallbacks(keep_palette);
	MVE_sndInit(c.sound);
	MVESTREAM_ptr_t m;
	ASSERT_EQ(MVE_rmPrepMovie(m, &in, -1, -1, 0), 0) << c;
	while (!MVE_rmStepMovie(*m))
		;
	std::vector<uint8_t> stream(32, 0x5a);
	mve_audio_callback(nullptr, stream.data(), static_cast<int>(stream.size()));
	MVE_rmEndMovie(std::move(m));
	shown = nullptr;
	MVE_sndInit(1);
	SDL_QuitSubSystem(SDL_INIT_AUDIO);
	CGameArg.SndDisableSdlMixer = false;
	std::vector<uint8_t> want = c.queued;
	want.resize(stream.size(), 0x5a);
	EXPECT_EQ(stream, want) << c << ": the queued sound, then the stream as it was";
}

const std::vector<ring_case> ring_cases = {
    {"on", 1, {1, 0, 2, 0, 0xfd, 0xff, 4, 0, 0, 0, 0, 0}},
    {"off", -1, {}},
};

INSTANTIATE_TEST_SUITE_P(Sound, AudioRing, testing::ValuesIn(ring_cases));

// Subtitles: "FIRST LAST TEXT" lines show from their first to their last
// frame inclusive.
TEST(Subtitles, ShowAtTheirFrames)
{
	movie_subtitles s;
	init_subtitles_text(s, "; comment\r\n10 20 Hello\r\n15   30\tTwo  words\n25 26 Third\n27 40 Fourth\n", false);
	ASSERT_EQ(s.count, 4u);
	EXPECT_STREQ(s.list[1].msg, "Two  words");
	const auto active = [&](int n)
	{
		advance_subtitles(s, n);
		std::string r;
		for (unsigned i = 0; i < s.num_active; ++i)
			r += std::string(r.empty() ? "" : "|") + s.list[s.active[i]].msg;
		return r;
	};
	const std::vector<std::pair<int, std::string>> want = {
	    {0, ""}, {9, ""}, {10, "Hello"}, {14, "Hello"}, {15, "Hello|Two  words"}, {20, "Hello|Two  words"}, {21, "Two  words"}, {25, "Two  words|Third"}, {27, "Two  words|Fourth"}, {31, "Fourth"}, {41, ""}};
	for (int n = 0, i = 0; n <= 41; ++n)
	{
		const std::string got = active(n);
		if (static_cast<std::size_t>(i) < want.size() && want[i].first == n)
		{
			EXPECT_EQ(got, want[i].second) << "frame " << n;
			++i;
		}
	}
}

TEST(Subtitles, ScrambledLinesAreDecodedBeforeTheyAreRead)
{
	movie_subtitles s;
	const auto file = vkgen::text_file({"; comment", "10 20 Hello", "15 30 Two words"}, true, true);
	init_subtitles_text(s, std::string(file.begin(), file.end()), true);
	ASSERT_EQ(s.count, 2u);
	EXPECT_EQ(s.list[1].first_frame, 15);
	EXPECT_EQ(s.list[1].last_frame, 30);
	EXPECT_STREQ(s.list[1].msg, "Two words");
}

TEST(Subtitles, ALineWithoutItsTextEndsTheList)
{
	movie_subtitles s;
	init_subtitles_text(s, "1 2 One\n3 4\n5 6 Three\n", false);
	EXPECT_EQ(s.count, 1u);
}

} // namespace
#endif // VK_GAME == 2
