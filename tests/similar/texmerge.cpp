// The texture-merge cache: the four overlay rotations, transparency and
// super-transparency, hits, flushes and least-recently-used replacement,
// and the size checks.
#include "bm.h"
#include "errors.h"
#include "gamesave.h"
#include "physfs-fixture.h"
#include "piggy.h"
#include "texmerge.h"
#include "timer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <vector>

using namespace vks;

namespace
{

// The fake clock's time in milliseconds. It is never set back between tests, so within one process
// it only moves forward, and the tests depend on differences in time rather than on a starting
// value.
uint32_t fake_ms;
uint32_t fake_ticks()
{
	return fake_ms;
}
void fake_delay(uint32_t ms)
{
	// A wait moves the clock forward instead of sleeping, so it takes no real time.
	fake_ms += ms;
}
constexpr vkc::timer_ticks_source fake_source{fake_ticks, fake_delay};

// Textures[i] shows GameBitmaps[i + 1]; each is a w x w view of pixels.
class texmerge_test : public testing::Test
{
      protected:
	// Owns the pixels that GameBitmaps points to; the index is the texture number. When the outer
	// vector grows, the inner vectors are moved and keep their buffers, so pointers handed out
	// earlier stay valid.
	std::vector<std::vector<uint8_t>> m_pixels;
	void SetUp() override
	{
		// The fake source must be in place before the clock is read, so that the cache starts on
		// fake time. The hit and miss counters are globals and are zeroed here so that each test
		// counts from nothing.
		vkc::timer_set_ticks_source(&fake_source);
		vkc::timer_update();
		texmerge_init(10);
		cache_hits = cache_misses = 0;
	}
	void TearDown() override
	{
		// The cache is closed and the table entries are cleared while m_pixels still exists, so no
		// global bitmap is left pointing to freed pixels.
		texmerge_close();
		for (unsigned i = 0; i < m_pixels.size(); ++i)
		{
			GameBitmaps[i + 1] = {};
			Textures[i] = {};
		}
		// The next reading of the clock is measured from the real one.
		vkc::timer_set_ticks_source(nullptr);
		vkc::timer_update();
	}
	// Texture number of a new w x h texture with these pixels and flags.
	unsigned texture(uint16_t w, uint16_t h, std::vector<uint8_t> pixels, int8_t flags = 0, uint8_t avg = 0)
	{
		// A short list is padded with zeros up to w * h bytes, so {} gives a texture of zero
		// pixels.
		pixels.resize(static_cast<std::size_t>(w) * h);
		m_pixels.push_back(std::move(pixels));
		const unsigned t = static_cast<unsigned>(m_pixels.size() - 1);
		grs_bitmap &bm = GameBitmaps[t + 1];
		gr_init_bitmap(bm, bm_mode::linear, 0, 0, w, h, w, m_pixels.back().data());
		bm.set_flags(flags);
		bm.avg_color = avg;
		Textures[t] = bitmap_index{static_cast<uint16_t>(t + 1)};
		return t;
	}
	static void tick(uint32_t ms)
	{
		fake_ms += ms;
		vkc::timer_update();
	}
	static std::vector<uint8_t> pixels(const grs_bitmap *bm)
	{
		std::vector<uint8_t> p;
		// Rows are found through bm_rowsize, and only bm_w pixels of each are taken, so any
		// padding at the end of a row stays out of the result.
		for (unsigned y = 0; y < bm->bm_h; ++y)
			for (unsigned x = 0; x < bm->bm_w; ++x)
				p.push_back(bm->bm_data[y * bm->bm_rowsize + x]);
		return p;
	}
};

struct orient_case
{
	unsigned orient;
	std::vector<uint8_t> expect; // rows of the 3 x 3 result
};

std::ostream &operator<<(std::ostream &os, const orient_case &c)
{
	return os << "orientation " << c.orient;
}

// Orientation 1 has 2, 12, 22 as its first row. That is the overlay's right column read downwards,
// a quarter turn counter-clockwise. Orientation 2 is a half turn and 3 a quarter turn clockwise.
const orient_case orient_cases[] = {
    {0, {0, 1, 2, 10, 11, 12, 20, 21, 22}},
    {1, {2, 12, 22, 1, 11, 21, 0, 10, 20}},
    {2, {22, 21, 20, 12, 11, 10, 2, 1, 0}},
    {3, {20, 10, 0, 21, 11, 1, 22, 12, 2}},
};

class texmerge_orient : public texmerge_test, public testing::WithParamInterface<orient_case>
{
};

TEST_P(texmerge_orient, overlay_turns_in_quarter_steps)
{
	const auto &c = GetParam();
	// The overlay pixel of row r, column c is 10r + c.
	const unsigned base = texture(3, 3, std::vector<uint8_t>(9, 200));
	const unsigned top = texture(3, 3, {0, 1, 2, 10, 11, 12, 20, 21, 22});
	// The orientation sits above the texture number, from bit 14 up. Here top is 1, so orientation
	// 3 passes 1 + 49152 = 49153. The base is all 200, a value the overlay lacks, so a base pixel
	// showing through would fail the comparison.
	const grs_bitmap *m = texmerge_get_cached_bitmap(base, top | c.orient << 14);
	ASSERT_NE(m, nullptr);
	EXPECT_EQ(m->bm_w, 3);
	EXPECT_EQ(m->bm_h, 3);
	EXPECT_EQ(pixels(m), c.expect);
}

INSTANTIATE_TEST_SUITE_P(texmerge, texmerge_orient, testing::ValuesIn(orient_cases));

TEST_F(texmerge_test, transparent_and_super_transparent_overlays)
{
	const unsigned base = texture(2, 2, {1, 2, 3, 4}, BM_FLAG_NO_LIGHTING | BM_FLAG_RLE_BIG, 40);
	const unsigned plain = texture(2, 2, {255, 254, 9, 255}, BM_FLAG_TRANSPARENT, 50);
	const unsigned super = texture(2, 2, {255, 254, 9, 255}, BM_FLAG_TRANSPARENT | BM_FLAG_SUPER_TRANSPARENT, 60);
	const grs_bitmap *m = texmerge_get_cached_bitmap(base, plain);
	// Overlay pixels of 255 let the base through, giving 1 and 4 at the ends. Without
	// super-transparency 254 is an ordinary colour and is copied. Flags and average colour come
	// from the base.
	EXPECT_EQ(pixels(m), (std::vector<uint8_t>{1, 254, 9, 4}));
	EXPECT_EQ(m->get_flags(), BM_FLAG_NO_LIGHTING | BM_FLAG_RLE_BIG);
	EXPECT_EQ(m->avg_color, 40);
	m = texmerge_get_cached_bitmap(base, super);
	// With super-transparency 254 turns into 255, a hole through both layers. The result is
	// therefore marked transparent, and it takes the overlay's average colour, 60, instead of the
	// base's 40.
	EXPECT_EQ(pixels(m), (std::vector<uint8_t>{1, 255, 9, 4}));
	EXPECT_EQ(m->get_flags(), BM_FLAG_TRANSPARENT);
	EXPECT_EQ(m->avg_color, 60);
}

TEST_F(texmerge_test, rotations_are_cached_apart_and_flush_rebuilds)
{
	const unsigned base = texture(2, 2, {1, 2, 3, 4});
	const unsigned top = texture(2, 2, {5, 255, 255, 255});
	const grs_bitmap *r0 = texmerge_get_cached_bitmap(base, top);
	const grs_bitmap *r2 = texmerge_get_cached_bitmap(base, top | 2u << 14);
	EXPECT_NE(r0, r2);
	EXPECT_EQ(texmerge_get_cached_bitmap(base, top), r0);
	EXPECT_EQ(texmerge_get_cached_bitmap(base, top | 2u << 14), r2);
	EXPECT_EQ(cache_misses, 2u);
	EXPECT_EQ(cache_hits, 2u);
	// The half turn carries the overlay's only solid pixel, 5, from the first place to the last.
	EXPECT_EQ(pixels(r2), (std::vector<uint8_t>{1, 2, 3, 5}));

	// After a flush the old pixels may be stale: the pair is merged again.
	m_pixels[top][0] = 6;
	// The overlay bitmap points into m_pixels, so writing 6 there has already changed it. The
	// flush forces the new merge that the third miss shows.
	texmerge_flush();
	EXPECT_EQ(pixels(texmerge_get_cached_bitmap(base, top)), (std::vector<uint8_t>{6, 2, 3, 4}));
	EXPECT_EQ(cache_misses, 3u);
}

TEST_F(texmerge_test, eleventh_pair_replaces_the_one_used_longest_ago)
{
	const unsigned base = texture(2, 2, {1, 2, 3, 4});
	std::vector<unsigned> tops;
	for (int i = 0; i < 11; ++i)
		tops.push_back(texture(2, 2, {static_cast<uint8_t>(i), 255, 255, 255}));
	// The step of 10 ms after each lookup gives every entry its own time of use; with equal times
	// the oldest one would not be defined.
	for (int i = 0; i < 10; ++i)
	{
		texmerge_get_cached_bitmap(base, tops[i]);
		tick(10);
	}
	// Pair 0 is used again, so pair 1 is now the oldest.
	texmerge_get_cached_bitmap(base, tops[0]);
	tick(10);
	texmerge_get_cached_bitmap(base, tops[10]);
	EXPECT_EQ(cache_misses, 11u);
	texmerge_get_cached_bitmap(base, tops[0]);
	for (int i = 2; i <= 10; ++i)
		texmerge_get_cached_bitmap(base, tops[i]);
	EXPECT_EQ(cache_misses, 11u) << "pairs 0 and 2 to 10 stayed";
	// Pair 1 is looked up last because its miss replaces another entry, which would upset the
	// checks on the pairs that stayed.
	texmerge_get_cached_bitmap(base, tops[1]);
	EXPECT_EQ(cache_misses, 12u);
}

TEST_F(texmerge_test, init_caps_the_entries)
{
	texmerge_init(1);
	const unsigned base = texture(2, 2, {1, 2, 3, 4});
	const unsigned a = texture(2, 2, {7, 7, 7, 7});
	const unsigned b = texture(2, 2, {8, 8, 8, 8});
	texmerge_get_cached_bitmap(base, a);
	texmerge_get_cached_bitmap(base, b);
	texmerge_get_cached_bitmap(base, a);
	// With room for one entry, b pushes out a, so the sequence a, b, a never hits.
	EXPECT_EQ(cache_misses, 3u);
	EXPECT_EQ(texmerge_init(100000), 1);
}

// A merge that cannot be made ends the program, naming the bitmap archive
// and the level the textures came from.
struct merge_fault
{
	const char *name;
	unsigned bottom, top; // texture numbers
	// Matched as a regular expression, which is why literal parentheses are escaped in the table.
	const char *message;
};

std::ostream &operator<<(std::ostream &os, const merge_fault &c)
{
	return os << c.name;
}

const merge_fault merge_faults[] = {
    {"a texture number past the table", 0, 4000, "Bad texture merge: bottom tmap = 0; top tmap = 4000 \\(level <tunnel.rl2>\\)"},
    {"an overlay that is not square", 0, 1,
     "Texture width != texture height!\nbottom tmap = 0; bottom bitmap = 1; bottom width = 2; bottom height = 2\ntop tmap = 1; top bitmap = 2; top width=4; top height=2\nbitmaps of <groupa.pig>, level <tunnel.rl2>"},
    {"textures of different sizes", 2, 0,
     "Top and Bottom textures have different size!\nbottom tmap = 2; bottom bitmap = 3; bottom width = 4; bottom height = 4\ntop tmap = 0; top bitmap = 1; top width=2; top height=2\nbitmaps of <groupa.pig>, level <tunnel.rl2>"},
    {"a texture without pixels", 0, 3, "Texture without pixels: bottom tmap = 0; top tmap = 3 \\(bitmaps of <groupa.pig>, level <tunnel.rl2>\\)"},
};

class texmerge_fault : public texmerge_test, public testing::WithParamInterface<merge_fault>
{
};

TEST_P(texmerge_fault, ends_naming_the_files)
{
	const auto &c = GetParam();
	// The order of creation fixes the numbers used in merge_faults: 0 is 2 x 2, 1 is 4 x 2, 2 is 4
	// x 4 and 3 is the one without pixels.
	texture(2, 2, {1, 2, 3, 4});
	texture(4, 2, {});
	texture(4, 4, {});
	const unsigned empty = texture(2, 2, {});
	GameBitmaps[empty + 1].bm_mdata = nullptr;
	// The statement runs in a child process, so the file names and the error handler set inside it
	// do not reach other tests.
	EXPECT_DEATH(
	    {
		    error_init(vktest::error_to_stderr);
		    std::snprintf(Current_pigfile.data(), Current_pigfile.size(), "groupa.pig");
		    std::snprintf(Gamesave_current_filename.data(), Gamesave_current_filename.size(), "tunnel.rl2");
		    texmerge_get_cached_bitmap(c.bottom, c.top);
	    },
	    c.message);
}

INSTANTIATE_TEST_SUITE_P(texmerge, texmerge_fault, testing::ValuesIn(merge_faults));

} // namespace
