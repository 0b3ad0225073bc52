// RLE bitmaps: row encoding, compression, decoding by rows and spans,
// re-colouring in place and the cache of expanded copies.
#include "rle.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

using namespace vkc;

namespace
{

using bytes = std::vector<uint8_t>;

std::string hex(const bytes &b)
{
	std::string s;
	char buf[4];
	for (auto c : b)
	{
		std::snprintf(buf, sizeof buf, "%02X ", c);
		s += buf;
	}
	return s;
}

// A linear w x h bitmap over a block of its own, as large as the engine's
// blocks (h x (w + 2) + 4 bytes).
struct test_bitmap
{
	bytes block;
	grs_bitmap bm{};
	test_bitmap(unsigned w, unsigned h, const bytes &pixels)
	    : block(static_cast<size_t>(h) * (w + 2) + 4, 0xEE)
	{
		std::copy(pixels.begin(), pixels.end(), block.begin());
		bm.bm_w = static_cast<uint16_t>(w);
		bm.bm_h = static_cast<uint16_t>(h);
		bm.bm_rowsize = static_cast<int16_t>(w);
		bm.bm_type = bm_mode::linear;
		bm.bm_mdata = block.data();
	}
};

// Decode an RLE bitmap from the format alone: the size field, the
// line-size table and each row's literals and runs.
bytes reference_decode(const grs_bitmap &bm)
{
	const bool big = bm.bm_flags & BM_FLAG_RLE_BIG;
	const uint8_t *p = bm.bm_data + 4 + (big ? 2 : 1) * bm.bm_h;
	bytes out;
	for (unsigned y = 0; y < bm.bm_h; ++y)
	{
		const unsigned size = big ? bm.bm_data[4 + 2 * y] | (bm.bm_data[5 + 2 * y] << 8) : bm.bm_data[4 + y];
		const uint8_t *q = p;
		bytes row;
		while (*q != 0xE0)
		{
			if (*q < 0xE0)
				row.push_back(*q++);
			else
			{
				row.insert(row.end(), *q & 0x1F, q[1]);
				q += 2;
			}
		}
		EXPECT_EQ(static_cast<unsigned>(q + 1 - p), size) << "row " << y << " length against its table entry";
		EXPECT_EQ(row.size(), bm.bm_w) << "row " << y;
		out.insert(out.end(), row.begin(), row.end());
		p += size;
	}
	return out;
}

struct row_case
{
	const char *what;
	bytes pixels;
	bytes encoded;
};

std::vector<row_case> row_cases()
{
	return {
	    {"64 pixels of one colour: 31 + 31 + 2", bytes(64, 5), {0xFF, 5, 0xFF, 5, 0xE2, 5, 0xE0}},
	    {"a single code-range pixel is a run of one", {0xF0}, {0xE1, 0xF0, 0xE0}},
	    {"different pixels are literals", {0x10, 0x11}, {0x10, 0x11, 0xE0}},
	    {"two equal pixels are a run", {0x10, 0x10, 0x11}, {0xE2, 0x10, 0x11, 0xE0}},
	    {"31 equal pixels are one full run", bytes(31, 7), {0xFF, 7, 0xE0}},
	    {"32 equal pixels: a full run and a literal", bytes(32, 7), {0xFF, 7, 7, 0xE0}},
	    {"code-range runs", {0xE0, 0xE0, 0xFF}, {0xE2, 0xE0, 0xE1, 0xFF, 0xE0}},
	    {"an empty row is its end code", {}, {0xE0}},
	};
}

class RleRow : public testing::TestWithParam<row_case>
{
};

TEST_P(RleRow, EncodesAndSizes)
{
	const auto &c = GetParam();
	bytes out(c.pixels.size() * 2 + 2, 0);
	const unsigned n = gr_rle_encode(static_cast<unsigned>(c.pixels.size()), c.pixels.data(), out.data());
	out.resize(n);
	EXPECT_EQ(hex(out), hex(c.encoded)) << c.what;
	EXPECT_EQ(gr_rle_getsize(static_cast<unsigned>(c.pixels.size()), c.pixels.data()), c.encoded.size()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Rle, RleRow, testing::ValuesIn(row_cases()));

struct picture_case
{
	const char *what;
	unsigned w, h;
	bytes pixels;
	bool big; // expects 16-bit line sizes
};

bytes pattern(unsigned w, unsigned h, unsigned (*f)(unsigned x, unsigned y))
{
	bytes p(static_cast<size_t>(w) * h);
	for (unsigned y = 0; y < h; ++y)
		for (unsigned x = 0; x < w; ++x)
			p[y * w + x] = static_cast<uint8_t>(f(x, y));
	return p;
}

std::vector<picture_case> picture_cases()
{
	return {
	    {"bands of runs", 64, 8, pattern(64, 8, [](unsigned x, unsigned y)
	                                     { return x / 10 + y; }),
	     false},
	    {"transparent and code-range colours", 40, 5, pattern(40, 5, [](unsigned x, unsigned y)
	                                                          { return x < 20 ? 255u : 0xE0 + (y & 1); }),
	     false},
	    {"one row", 100, 1, bytes(100, 3), false},
	    // The first row is 300 literals (301 bytes): it needs 16-bit line
	    // sizes; the other rows are runs, so the whole is still smaller.
	    {"a row longer than 255 encoded bytes", 300, 6, pattern(300, 6, [](unsigned x, unsigned y)
	                                                            { return y ? 9u : x & 1; }),
	     true},
	};
}

class RleCompress : public testing::TestWithParam<picture_case>
{
      protected:
	void SetUp() override
	{
		rle_cache_close();
		rle_counter = 0;
		rle_next = 0;
	}
	void TearDown() override { rle_cache_close(); }
};

TEST_P(RleCompress, RoundTripsThroughEveryDecoder)
{
	const auto &c = GetParam();
	test_bitmap t(c.w, c.h, c.pixels);
	ASSERT_EQ(gr_bitmap_rle_compress(t.bm), 1) << c.what;
	EXPECT_TRUE(t.bm.bm_flags & BM_FLAG_RLE) << c.what;
	EXPECT_EQ((t.bm.bm_flags & BM_FLAG_RLE_BIG) != 0, c.big) << c.what;
	EXPECT_LE(gr_rle_block_size(t.bm), c.pixels.size()) << c.what;
	EXPECT_EQ(reference_decode(t.bm), c.pixels) << c.what;

	const grs_bitmap &copy = _rle_expand_texture(t.bm);
	EXPECT_EQ(copy.bm_w, c.w);
	EXPECT_FALSE(copy.bm_flags & (BM_FLAG_RLE | BM_FLAG_RLE_BIG)) << c.what;
	EXPECT_EQ(bytes(copy.bm_data, copy.bm_data + c.pixels.size()), c.pixels) << c.what << ": cached expansion";

	// Row by row through the line-size table, and through spans.
	const uint8_t *row = gr_rle_first_row(t.bm);
	for (unsigned y = 0; y < c.h; ++y)
	{
		const unsigned size = gr_rle_line_size(t.bm, y);
		bytes got(c.w, 0x55);
		gr_rle_decode({row, got.data()}, {row + size, got.data() + got.size()});
		const bytes want(c.pixels.begin() + y * c.w, c.pixels.begin() + (y + 1) * c.w);
		EXPECT_EQ(got, want) << c.what << ": gr_rle_decode of row " << y;
		bytes span(c.w, 0x55);
		gr_rle_expand_scanline(span.data(), row, 0, c.w - 1, row + size);
		EXPECT_EQ(span, want) << c.what << ": span of row " << y;
		row += size;
	}
}

INSTANTIATE_TEST_SUITE_P(Rle, RleCompress, testing::ValuesIn(picture_cases()));

TEST(RleCompressRefusal, LeavesABitmapThatWouldNotShrink)
{
	// Size field, table and two rows of four literals already take 18 of
	// the 16 linear bytes.
	bytes pixels(16);
	for (unsigned i = 0; i < 16; ++i)
		pixels[i] = static_cast<uint8_t>(i * 3);
	test_bitmap t(4, 4, pixels);
	const bytes before = t.block;
	EXPECT_EQ(gr_bitmap_rle_compress(t.bm), 0);
	EXPECT_EQ(t.bm.bm_flags, 0);
	EXPECT_EQ(t.block, before);
}

TEST(RleDecode, StopsAtEitherBound)
{
	const bytes row = {1, 2, 0xE5, 9, 3, 0xE0};
	bytes out(10, 0);
	// Room for 4: the two literals go, the run of 5 does not fit and stops
	// decoding without writing any of it.
	auto end = gr_rle_decode({row.data(), out.data()}, {row.data() + row.size(), out.data() + 4});
	EXPECT_EQ(end.dst - out.data(), 2);
	EXPECT_EQ(end.src - row.data(), 2);
	EXPECT_EQ(out[2], 0);
	// Room for 1: a literal is cut at the room left.
	out.assign(10, 0);
	end = gr_rle_decode({row.data(), out.data()}, {row.data() + row.size(), out.data() + 1});
	EXPECT_EQ(end.dst - out.data(), 1);
	EXPECT_EQ(out[1], 0);
	// A source bound between a run byte and its colour stops before the run.
	out.assign(10, 0);
	end = gr_rle_decode({row.data(), out.data()}, {row.data() + 3, out.data() + out.size()});
	EXPECT_EQ(end.dst - out.data(), 2);
	// The whole row: the end code stops it.
	out.assign(10, 0);
	end = gr_rle_decode({row.data(), out.data()}, {row.data() + row.size(), out.data() + out.size()});
	EXPECT_EQ(end.dst - out.data(), 8);
	EXPECT_EQ(bytes(out.begin(), out.begin() + 8), (bytes{1, 2, 9, 9, 9, 9, 9, 3}));
}

struct span_case
{
	int x1, x2;
};

class RleSpan : public testing::TestWithParam<span_case>
{
};

TEST_P(RleSpan, WritesPixelsX1ToX2)
{
	// Pixels: 1 2 | 9 x5 | 3 | 255 x3 | 4 (12 pixels).
	const bytes row = {1, 2, 0xE5, 9, 3, 0xE3, 255, 4, 0xE0};
	const bytes pixels = {1, 2, 9, 9, 9, 9, 9, 3, 255, 255, 255, 4};
	const auto [x1, x2] = GetParam();
	bytes plain(16, 0x77), masked(16, 0x77), want(16, 0x77), want_masked(16, 0x77);
	for (int x = x1; x <= x2 && x < static_cast<int>(pixels.size()); ++x)
	{
		want[x - x1] = pixels[x];
		if (pixels[x] != 255)
			want_masked[x - x1] = pixels[x];
	}
	gr_rle_expand_scanline(plain.data(), row.data(), x1, x2);
	gr_rle_expand_scanline_masked(masked.data(), row.data(), x1, x2);
	EXPECT_EQ(plain, want) << "x1 " << x1 << " x2 " << x2;
	EXPECT_EQ(masked, want_masked) << "x1 " << x1 << " x2 " << x2 << " masked";
}

INSTANTIATE_TEST_SUITE_P(Rle, RleSpan, testing::ValuesIn(std::vector<span_case>{{0, 11}, {3, 5}, {2, 6}, {4, 9}, {7, 7}, {8, 11}, {5, 4}, {10, 20}, {12, 15}, {0, 0}}));

class RleCache : public testing::Test
{
      protected:
	void SetUp() override
	{
		rle_cache_close();
		rle_counter = 0;
		rle_next = 0;
	}
	void TearDown() override { rle_cache_close(); }
	// An RLE bitmap of 8 x 2 pixels of colour c.
	grs_bitmap &make(uint8_t c)
	{
		auto &t = bitmaps.emplace_back(8, 2, bytes(16, c));
		EXPECT_EQ(gr_bitmap_rle_compress(t.bm), 1);
		return t.bm;
	}
	std::deque<test_bitmap> bitmaps;
};

TEST_F(RleCache, ReusesTheLeastRecentlyUsedEntry)
{
	std::vector<grs_bitmap *> bms;
	for (unsigned i = 0; i < 33; ++i)
		bms.push_back(&make(static_cast<uint8_t>(i)));
	// Mark each copy, so that a hit (marked) shows apart from a new
	// decoding (unmarked).
	for (unsigned i = 0; i < 32; ++i)
		_rle_expand_texture(*bms[i]).bm_mdata[0] = 0xAA;
	EXPECT_EQ(_rle_expand_texture(*bms[0]).bm_data[0], 0xAA) << "a hit returns the same copy";
	// The 33rd bitmap takes the entry of bitmap 1, now the least recently used.
	EXPECT_EQ(_rle_expand_texture(*bms[32]).bm_data[0], 32);
	EXPECT_EQ(rle_cache[1].rle_bitmap, bms[32]);
	EXPECT_EQ(_rle_expand_texture(*bms[0]).bm_data[0], 0xAA);
	EXPECT_EQ(_rle_expand_texture(*bms[2]).bm_data[0], 0xAA);
	EXPECT_EQ(_rle_expand_texture(*bms[1]).bm_data[0], 1) << "bitmap 1 is decoded again";
}

TEST_F(RleCache, FlushAndCounterWrapForgetEveryEntry)
{
	auto &a = make(4);
	_rle_expand_texture(a).bm_mdata[0] = 0xAA;
	rle_cache_flush();
	EXPECT_EQ(_rle_expand_texture(a).bm_data[0], 4);
	_rle_expand_texture(a).bm_mdata[0] = 0xAA;
	rle_counter = INT32_MAX;
	EXPECT_EQ(_rle_expand_texture(a).bm_data[0], 4) << "the counter restarting at 0 flushes the cache";
	EXPECT_EQ(rle_counter, 0);
}

TEST(RleRecolour, SwapGrowsLiteralZerosAndExchangesRuns)
{
	// Row 0: literals 0 and 5, runs of 255 and of 7. Row 1: a run of 0.
	const bytes pixels = {0, 5, 255, 255, 255, 7, 7, 7, 0, 0, 0, 0, 0, 0, 0, 0};
	test_bitmap t(8, 2, pixels);
	ASSERT_EQ(gr_bitmap_rle_compress(t.bm), 1);
	const unsigned row0 = gr_rle_line_size(t.bm, 0);
	rle_swap_0_255(t.bm);
	EXPECT_EQ(gr_rle_line_size(t.bm, 0), row0 + 1) << "a literal 0 has become a run of one";
	bytes want = pixels;
	for (auto &p : want)
		p = p == 0 ? 255 : p == 255 ? 0
		                            : p;
	EXPECT_EQ(reference_decode(t.bm), want);
	EXPECT_EQ(gr_rle_block_size(t.bm), 4 + 2 + gr_rle_line_size(t.bm, 0) + gr_rle_line_size(t.bm, 1));
}

TEST(RleRecolour, RemapWritesCodeRangeColoursAsRuns)
{
	// Eight literals, then a run, in each row.
	const bytes pixels = pattern(20, 3, [](unsigned x, unsigned y)
	                             { return x < 8 ? (x + y) % 7 : 3u; });
	test_bitmap t(20, 3, pixels);
	ASSERT_EQ(gr_bitmap_rle_compress(t.bm), 1);
	rle_colormap_t map;
	for (unsigned i = 0; i < 256; ++i)
		map[i] = static_cast<uint8_t>(0xF0 + i % 7);
	rle_remap(t.bm, map);
	bytes want = pixels;
	for (auto &p : want)
		p = map[p];
	EXPECT_EQ(reference_decode(t.bm), want);
}

TEST(RleRecolour, BigLineSizesAndRowsOutgrowingThem)
{
	// 16-bit table from the start: the swap keeps it.
	const bytes big = pattern(300, 4, [](unsigned x, unsigned y)
	                          { return y ? 9u : (x & 1) * 3; });
	test_bitmap a(300, 4, big);
	ASSERT_EQ(gr_bitmap_rle_compress(a.bm), 1);
	ASSERT_TRUE(a.bm.bm_flags & BM_FLAG_RLE_BIG);
	rle_swap_0_255(a.bm);
	bytes want = big;
	for (auto &p : want)
		p = p == 0 ? 255 : p;
	EXPECT_EQ(reference_decode(a.bm), want);

	// 8-bit table: 200 alternating literals 0 and 1 grow to 300 bytes,
	// more than an 8-bit entry holds; the table becomes 16-bit.
	const bytes small = pattern(200, 8, [](unsigned x, unsigned y)
	                            { return y ? 9u : x & 1; });
	test_bitmap b(200, 8, small);
	ASSERT_EQ(gr_bitmap_rle_compress(b.bm), 1);
	ASSERT_FALSE(b.bm.bm_flags & BM_FLAG_RLE_BIG);
	rle_swap_0_255(b.bm);
	EXPECT_TRUE(b.bm.bm_flags & BM_FLAG_RLE_BIG);
	want = small;
	for (auto &p : want)
		p = p == 0 ? 255 : p;
	EXPECT_EQ(reference_decode(b.bm), want);
}

} // namespace
