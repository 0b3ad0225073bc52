// Palettes in memory: reading palette bytes, the nearest-colour search and
// its cache, gamma and the screen tint.
#include "palette.h"
#include "maths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

using namespace vkc;

namespace
{

// A palette where every entry is far from every other: entry i is
// (i % 4 * 20, i / 4 % 4 * 20, i / 16 % 4 * 20) for the first 64, the
// rest (63, 63, 63).
palette_array_t spread_palette()
{
	palette_array_t p;
	for (unsigned i = 0; i < 256; ++i)
		p[i] = i < 64 ? rgb_t{static_cast<uint8_t>(i % 4 * 20), static_cast<uint8_t>(i / 4 % 4 * 20), static_cast<uint8_t>(i / 16 % 4 * 20)} : rgb_t{63, 63, 63};
	return p;
}

// The palette, the cache count, the gamma level, the tint and the random seed are globals shared
// with the code under test, so each test has to start from the same values or it would depend on
// the one before it.
class Palette : public testing::Test
{
      protected:
	void SetUp() override
	{
		gr_palette = spread_palette();
		// Only the count is cleared. Records left over from an earlier test stay in the array but
		// no longer count as answers.
		Num_computed_colors = 0;
		gr_palette_gamma = 0;
		gr_palette_gamma_param = 0;
		// Comes after the gamma reset, because the tint adds the gamma level to the offsets.
		gr_palette_step_up(0, 0, 0);
		d_srand(1234);
	}
};

// One search: the palette to search, the colour asked for and the index that must come back.
struct closest_case
{
	const char *what;
	palette_array_t palette;
	rgb_t ask;
	int expect;
};

std::vector<closest_case> closest_cases()
{
	std::vector<closest_case> v;
	auto p = spread_palette();
	p[3] = p[7] = {30, 31, 32};
	v.push_back({"the first of two exact matches", p, {30, 31, 32}, 3});
	// Entry 254 matches (5, 6, 7) exactly and entry 255 has a squared distance of 27. Both must
	// lose to entry 1, at 25 + 16 + 9 = 50, which is itself nearer than black at 110.
	p = spread_palette();
	p[254] = {5, 6, 7};
	p[255] = {8, 9, 10};
	p[1] = {10, 10, 10};
	v.push_back({"never 254 or 255, even when they match", p, {5, 6, 7}, 1});
	p = spread_palette();
	// Entries 10 and 20 each differ from (41, 40, 40) by one in red. Entry 42 of the spread
	// palette is also (40, 40, 40), so three entries tie and 10 is the lowest.
	p[10] = {40, 40, 40};
	p[20] = {42, 40, 40};
	v.push_back({"equal distances: the lower index", p, {41, 40, 40}, 10});
	p = spread_palette();
	// (19, 22, 1) is nearest to (20, 20, 0), one step in red (index 1) and one in green (index 4),
	// hence entry 5.
	v.push_back({"nearest, not exact", p, {19, 22, 1}, 1 + 4});
	return v;
}

class ClosestColor : public Palette, public testing::WithParamInterface<closest_case>
{
};

TEST_P(ClosestColor, SearchesEntriesBelow254)
{
	const auto &c = GetParam();
	// The two searches read different globals, so both get the case's palette. The fixture has
	// emptied the cache, so no answer from another case's palette can come back.
	gr_palette = c.palette;
	gr_current_pal = c.palette;
	EXPECT_EQ(gr_find_closest_color(c.ask.r, c.ask.g, c.ask.b), c.expect) << c.what;
	EXPECT_EQ(gr_find_closest_color_current(c.ask.r, c.ask.g, c.ask.b), c.expect) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Palette, ClosestColor, testing::ValuesIn(closest_cases()));

TEST_F(Palette, CacheAnswersRepeatsAndMovesThemForward)
{
	// Seven distinct colours fill positions 0 to 6.
	for (uint8_t i = 0; i < 7; ++i)
		gr_find_closest_color(i * 20 / 2, 0, 0);
	ASSERT_EQ(Num_computed_colors, 7);
	// Copies, because the hit below exchanges these two records in place.
	const auto at6 = Computed_colors[6];
	const auto at5 = Computed_colors[5];
	// The answer comes from the cache: a changed palette is not searched.
	gr_palette[0] = {63, 0, 0};
	EXPECT_EQ(gr_find_closest_color(at6.r, at6.g, at6.b), at6.color_num);
	EXPECT_EQ(Computed_colors[5].r, at6.r) << "a hit at position 6 moves to 5";
	EXPECT_EQ(Computed_colors[6].r, at5.r);
	// Positions 0 to 4 stay where they are.
	const auto at2 = Computed_colors[2];
	gr_find_closest_color(at2.r, at2.g, at2.b);
	EXPECT_EQ(Computed_colors[2].r, at2.r);
	// A miss would have appended an eighth record, so both repeated requests were answered from
	// the cache.
	EXPECT_EQ(Num_computed_colors, 7);
}

TEST_F(Palette, FullCacheReplacesEntriesWithoutDrawingTheGamesRandomNumbers)
{
	// The 32 requests differ in red, so each is a miss and takes a slot of its own.
	for (int i = 0; i < 32; ++i)
		gr_find_closest_color(i, 1, 2);
	ASSERT_EQ(Num_computed_colors, 32);
	const auto seed = d_rand_seed;
	std::vector<int> slots;
	for (uint8_t i = 0; i < 40; ++i)
	{
		// The snapshot is taken afresh for each request, so that a byte comparison afterwards
		// shows which slot was replaced.
		const auto before = Computed_colors;
		// Green is 41 here and 1 in the colours that filled the cache, and blue differs each time,
		// so no request can be a hit.
		gr_find_closest_color(40, 41, i);
		EXPECT_EQ(Num_computed_colors, 32);
		// Exactly one entry changed, and it holds the new answer.
		int changed = -1;
		for (int k = 0; k < 32; ++k)
			if (std::memcmp(&before[k], &Computed_colors[k], sizeof(color_record)) != 0)
			{
				EXPECT_EQ(changed, -1) << "a second entry changed at request " << int{i};
				changed = k;
			}
		// Stops the test here, since the next lines use the value as an index.
		ASSERT_NE(changed, -1) << "request " << int{i};
		EXPECT_EQ(Computed_colors[changed].r, 40);
		EXPECT_EQ(Computed_colors[changed].b, i);
		EXPECT_EQ(Computed_colors[changed].color_num, gr_find_closest_color_palette(40, 41, i, gr_palette));
		slots.push_back(changed);
	}
	EXPECT_EQ(d_rand_seed, seed) << "the eviction moved the game's random sequence";
	// Sorting first puts equal slots side by side, which std::unique needs to count the distinct
	// ones.
	std::sort(slots.begin(), slots.end());
	EXPECT_GT(std::unique(slots.begin(), slots.end()) - slots.begin(), 10) << "evictions spread over the cache";
}

TEST_F(Palette, LoadingEmptiesTheCacheAndBoundsComponents)
{
	// Caches black as entry 0, the answer that must not survive the load.
	gr_find_closest_color(0, 0, 0);
	ASSERT_EQ(Computed_colors[0].color_num, 0);
	auto p = spread_palette();
	// With entry 0 moved away from black, entries 1, 4 and 16 are all 20 away, and the lowest
	// index wins.
	p[0] = {63, 63, 63};
	p[5] = {200, 64, 10};
	gr_palette = p;
	gr_palette_load(gr_palette);
	EXPECT_EQ(gr_current_pal[5], (rgb_t{63, 63, 10}));
	// The stale answer is gone: black is now nearest to entry 1 of the new
	// palette, not the old entry 0.
	EXPECT_EQ(gr_find_closest_color(0, 0, 0), 1);
}

TEST_F(Palette, FifteenBitColours)
{
	// 5 bits per component, doubled to 6 bits: (10, 20, 30) -> (20, 40, 60).
	gr_palette[9] = {20, 40, 60};
	// Red sits in bits 10 to 14, green in 5 to 9 and blue in 0 to 4. Entry 57 of the spread
	// palette is (20, 40, 60) too, so entry 9 wins by its lower index.
	const int rgb = (10 << 10) | (20 << 5) | 30;
	EXPECT_EQ(gr_find_closest_color_15bpp(rgb), 9);
}

struct gamma_case
{
	int set;
	int stored;
};

class Gamma : public Palette, public testing::WithParamInterface<gamma_case>
{
};

TEST_P(Gamma, IsClampedToZeroToSixteen)
{
	gr_palette_set_gamma(GetParam().set);
	EXPECT_EQ(gr_palette_get_gamma(), GetParam().stored) << "set " << GetParam().set;
	EXPECT_EQ(gr_palette_gamma, GetParam().stored) << "set " << GetParam().set;
}

INSTANTIATE_TEST_SUITE_P(Palette, Gamma, testing::ValuesIn(std::vector<gamma_case>{{20, 16}, {-3, 0}, {16, 16}, {0, 0}, {7, 7}}));

TEST_F(Palette, SameGammaDoesNotReloadThePalette)
{
	gr_palette_set_gamma(4);
	// Loading bounds components to 63, and the spread palette has none above that, so the two
	// palettes come out equal.
	ASSERT_EQ(gr_current_pal, gr_palette);
	// Changes only the source palette; the mark reaches gr_current_pal when a load copies it.
	gr_palette[1] = {1, 2, 3};
	gr_palette_set_gamma(4);
	EXPECT_NE(gr_current_pal[1], (rgb_t{1, 2, 3})) << "no reload for an unchanged level";
	gr_palette_set_gamma(5);
	EXPECT_EQ(gr_current_pal[1], (rgb_t{1, 2, 3})) << "a new level reloads";
}

// Offsets and gamma go in; the expected sum per component is held at zero from below. With gamma
// 3, offsets (-10, -1, 2) give -7, 2 and 5, stored as 0, 2 and 5.
struct tint_case
{
	int gamma;
	int r, g, b;
	int expect_r, expect_g, expect_b;
	int step;
};

class Tint : public Palette, public testing::WithParamInterface<tint_case>
{
};

TEST_P(Tint, IsFlashPlusGammaNeverNegative)
{
	const auto &c = GetParam();
	// Written directly, so the case tests the step alone and not the palette load that a new level
	// brings.
	gr_palette_gamma = static_cast<uint8_t>(c.gamma);
	gr_palette_step_up(c.r, c.g, c.b);
	EXPECT_EQ(ogl_brightness_r, c.expect_r) << c.r << "," << c.g << "," << c.b << " gamma " << c.gamma;
	EXPECT_EQ(ogl_brightness_g, c.expect_g);
	EXPECT_EQ(ogl_brightness_b, c.expect_b);
	EXPECT_EQ(do_pal_step, c.step);
	EXPECT_FLOAT_EQ(last_r, static_cast<float>(c.expect_r / 63.0));
	EXPECT_FLOAT_EQ(last_g, static_cast<float>(c.expect_g / 63.0));
	EXPECT_FLOAT_EQ(last_b, static_cast<float>(c.expect_b / 63.0));
}

INSTANTIATE_TEST_SUITE_P(Palette, Tint, testing::ValuesIn(std::vector<tint_case>{
                                            {4, 0, 0, 0, 4, 4, 4, 1},
                                            {0, -10, 5, 0, 0, 5, 0, 1},
                                            {0, 0, 0, 0, 0, 0, 0, 0},
                                            {3, -10, -1, 2, 0, 2, 5, 1},
                                        }));

TEST_F(Palette, StepUpRemembersThePreviousOffsets)
{
	gr_palette_step_up(1, 2, 3);
	// The second call moves the first call's offsets into old_b_*, which therefore hold 1, 2, 3
	// and not the current zeros.
	gr_palette_step_up(0, 0, 0);
	EXPECT_EQ(old_b_r, 1);
	EXPECT_EQ(old_b_g, 2);
	EXPECT_EQ(old_b_b, 3);
}

TEST_F(Palette, ReadingForcesTransparentFadeEntriesAndKeepsWhatAShortFileLacks)
{
	// Every byte is 7, so a value that is not 7 after reading was put there by the reader. The ten
	// extra bytes must do no harm.
	std::vector<uint8_t> file(PALETTE_FILE_COLOR_BYTES + FADE_TABLE_SIZE + 10, 7);
	gr_read_palette_bytes(file, true);
	for (unsigned level = 0; level < GR_FADE_LEVELS; ++level)
		EXPECT_EQ(gr_fade_table[level * 256 + 255], 255) << "row " << level;
	EXPECT_EQ(gr_fade_table[33 * 256 + 254], 7);
	EXPECT_EQ(gr_palette[255], (rgb_t{7, 7, 7}));

	// A file of 300 bytes: colours 0 to 99, the rest and the fade table
	// stay as they were.
	std::vector<uint8_t> shorter(300, 9);
	// Set by hand, to tell a count that was kept from one that was reset.
	Num_computed_colors = 5;
	gr_read_palette_bytes(shorter, false);
	EXPECT_EQ(gr_palette[99], (rgb_t{9, 9, 9}));
	EXPECT_EQ(gr_palette[100], (rgb_t{7, 7, 7}));
	EXPECT_EQ(gr_fade_table[0], 7);
	EXPECT_EQ(Num_computed_colors, 5) << "the cache count is reset only when asked";
	gr_read_palette_bytes(shorter, true);
	EXPECT_EQ(Num_computed_colors, 0);
}

TEST(PaletteCopies, BoundAndDiminish)
{
	palette_array_t src{};
	src[0] = {255, 64, 63};
	src[1] = {4, 8, 3};
	palette_array_t dst{};
	copy_bound_palette(dst, src);
	EXPECT_EQ(dst[0], (rgb_t{63, 63, 63}));
	EXPECT_EQ(dst[1], (rgb_t{4, 8, 3}));
	// Works in place by dropping the two low bits: 255 becomes 63, 64 becomes 16 and 3 becomes 0.
	diminish_palette(src);
	EXPECT_EQ(src[0], (rgb_t{63, 16, 15}));
	EXPECT_EQ(src[1], (rgb_t{1, 2, 0}));
	std::vector<uint8_t> bytes(768);
	// The bytes wrap after 255. Entry 85 starts at byte 85 * 3 = 255, so its components are 255,
	// 0, 0 before the division by four.
	std::iota(bytes.begin(), bytes.end(), 0);
	copy_diminish_palette(dst, bytes.data());
	EXPECT_EQ(dst[0], (rgb_t{0, 0, 0}));
	EXPECT_EQ(dst[85], (rgb_t{255 >> 2, 0, 0}));
}

} // namespace
