// Bitmap and canvas operations: sub-bitmaps, remapping with transparent
// colours, the transparent bounding box, canvases and the current canvas.
#include "gr.h"
#include "ogl_init.h"
#include "palette.h"
#include "rle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

using namespace vkc;

namespace
{

// A palette whose every entry is distinct, so that each index is its own
// nearest colour (254 and 255 fall on their nearest among 0 to 253).
palette_array_t ramp_palette()
{
	palette_array_t p{};
	// The first component holds the low six bits of the index and the second its top two bits
	// times 16, so these two alone tell all 256 entries apart; index 70 gives (6, 16, 42).
	for (unsigned i = 0; i < 256; ++i)
		p[i] = {static_cast<uint8_t>(i & 63), static_cast<uint8_t>((i >> 6) * 16), static_cast<uint8_t>((i * 7) & 63)};
	return p;
}

struct sub_case
{
	uint16_t parent_x, parent_y, x, y;
	uint16_t want_x, want_y;
};

class SubBitmap : public testing::TestWithParam<sub_case>
{
};

TEST_P(SubBitmap, PositionAndDataFollowTheParent)
{
	const auto &c = GetParam();
	grs_main_bitmap parent;
	gr_init_bitmap_alloc(parent, bm_mode::linear, c.parent_x, c.parent_y, 320, 200, 320);
	// The flag goes on before the sub-bitmap is made, because the sub-bitmap takes its flags from
	// the parent at that moment.
	parent.add_flags(BM_FLAG_TRANSPARENT);
	auto sub = gr_create_sub_bitmap(parent, c.x, c.y, 400, 300);
	EXPECT_EQ(sub->bm_x, c.want_x) << "parent at " << c.parent_x << "," << c.parent_y << " offset " << c.x << "," << c.y;
	EXPECT_EQ(sub->bm_y, c.want_y);
	// The data pointer moves by the offset only, not by the parent's own position: offset (10, 20)
	// gives 10 + 20 * 320 = 6410 bytes, while bm_x and bm_y become 15 and 25.
	EXPECT_EQ(sub->bm_data, parent.bm_data + c.x + c.y * 320);
	// The size is not clipped to the parent; the rest is the parent's.
	EXPECT_EQ(sub->bm_w, 400);
	EXPECT_EQ(sub->bm_h, 300);
	EXPECT_EQ(sub->bm_rowsize, 320);
	EXPECT_EQ(sub->bm_flags, BM_FLAG_TRANSPARENT);
	EXPECT_EQ(sub->bm_parent, &parent);
}

// The last row reaches 65000 + 535 = 65535, the largest value a 16-bit position holds, so the
// limit itself must still be accepted.
INSTANTIATE_TEST_SUITE_P(Bitmaps, SubBitmap, testing::ValuesIn(std::vector<sub_case>{
                                                 {5, 5, 10, 20, 15, 25},
                                                 {0, 0, 0, 0, 0, 0},
                                                 {65000, 0, 535, 7, 65535, 7},
                                             }));

TEST(SubBitmap, PositionBeyond16BitsThrows)
{
	grs_main_bitmap parent;
	gr_init_bitmap_alloc(parent, bm_mode::linear, 65530, 3, 16, 16, 16);
	grs_subbitmap sub{};
	try
	{
		// 65530 + 6 is 65536, one more than 16 bits hold. The hand-written catch is there to check
		// the message as well as the type.
		gr_init_sub_bitmap(sub, parent, 6, 0, 4, 4);
		FAIL() << "no exception";
	}
	catch (const std::overflow_error &e)
	{
		EXPECT_STREQ(e.what(), "offset overflow");
	}
	// Now x stays in range and only y overflows, with 65535 + 1, so each axis needs a check of its
	// own.
	parent.bm_x = 0;
	parent.bm_y = 65535;
	EXPECT_THROW(gr_init_sub_bitmap(sub, parent, 0, 1, 4, 4), std::overflow_error);
}

TEST(Bitmap, CreateGivesALinearBitmapWithItsOwnBlock)
{
	auto bm = gr_create_bitmap(40, 30);
	EXPECT_EQ(bm->bm_type, bm_mode::linear);
	EXPECT_EQ(bm->bm_rowsize, 40);
	EXPECT_EQ(bm->bm_flags, 0);
	EXPECT_EQ(bm->bm_parent, nullptr);
	EXPECT_EQ(bm->gltexture, nullptr);
	ASSERT_NE(bm->bm_data, nullptr);
	// The whole block of h x (w + 2) + 4 bytes may be written.
	std::memset(bm->bm_mdata, 7, gr_bitmap_block_size(40, 30));
	gr_free_bitmap_data(*bm);
	EXPECT_EQ(bm->bm_data, nullptr);
}

TEST(Bitmap, MovingAnOwnedBitmapMovesItsBlock)
{
	grs_main_bitmap a;
	gr_init_bitmap_alloc(a, bm_mode::linear, 0, 0, 8, 8, 8);
	// Comparing addresses rather than contents tells a move from a copy. The source must read null
	// afterwards, or two bitmaps would own one block.
	const uint8_t *const block = a.bm_data;
	grs_main_bitmap b(std::move(a));
	EXPECT_EQ(b.bm_data, block);
	EXPECT_EQ(a.bm_data, nullptr);
	grs_main_bitmap c;
	gr_init_bitmap_alloc(c, bm_mode::linear, 0, 0, 4, 4, 4);
	c = std::move(b);
	EXPECT_EQ(c.bm_data, block);
	EXPECT_EQ(b.bm_data, nullptr);
}

// Puts the ramp palette into the global gr_palette for one test and the earlier palette back
// afterwards. init_computed_colors follows both changes, so that colours worked out for one
// palette are not used with the other.
class Remap : public testing::Test
{
      protected:
	void SetUp() override
	{
		m_saved = gr_palette;
		gr_palette = ramp_palette();
		init_computed_colors();
	}
	void TearDown() override
	{
		gr_palette = m_saved;
		init_computed_colors();
	}
	palette_array_t m_saved;
};

struct remap_case
{
	std::vector<uint8_t> pixels; // 4 x 2
	// Colour indices; 0xFFFFFFFF switches a rule off, since no 8-bit pixel can equal it.
	unsigned transparent, super_transparent;
	int8_t flags_before, flags_after;
};

class RemapFlags : public Remap, public testing::WithParamInterface<remap_case>
{
};

TEST_P(RemapFlags, FlagsFollowTheColoursThatOccurred)
{
	const auto &c = GetParam();
	grs_main_bitmap bm;
	gr_init_bitmap_alloc(bm, bm_mode::linear, 0, 0, 4, 2, 4);
	std::memcpy(bm.bm_mdata, c.pixels.data(), 8);
	bm.set_flags(c.flags_before);
	// The current palette also serves as the bitmap's own, so ordinary pixels keep their index and
	// the flags depend only on the two see-through colours.
	gr_remap_bitmap_good(bm, gr_palette, c.transparent, c.super_transparent);
	EXPECT_EQ(bm.bm_flags, c.flags_after) << "transparent " << c.transparent << " super " << c.super_transparent;
}

INSTANTIATE_TEST_SUITE_P(Bitmaps, RemapFlags, testing::ValuesIn(std::vector<remap_case>{
                                                  // Transparent 255 with no super-transparent colour: the flag only when
                                                  // some pixel was 255.
                                                  {{1, 2, 3, 255, 4, 5, 6, 7}, 255, 0xFFFFFFFFu, 0, BM_FLAG_TRANSPARENT},
                                                  {{1, 2, 3, 4, 4, 5, 6, 7}, 255, 0xFFFFFFFFu, 0, 0},
                                                  // A super-transparent colour that occurs clears that flag.
                                                  {{9, 2, 3, 4, 4, 5, 6, 7}, 0xFFFFFFFFu, 9, BM_FLAG_SUPER_TRANSPARENT, 0},
                                                  {{1, 2, 3, 4, 4, 5, 6, 7}, 0xFFFFFFFFu, 9, BM_FLAG_SUPER_TRANSPARENT, BM_FLAG_SUPER_TRANSPARENT},
                                                  // Both rules on one colour: the transparent one wins and both apply.
                                                  {{9, 2, 3, 4, 4, 5, 6, 7}, 9, 9, BM_FLAG_SUPER_TRANSPARENT, BM_FLAG_TRANSPARENT},
                                              }));

TEST_F(Remap, PixelsMapThroughThePalettesAndTheSeeThroughColours)
{
	// The bitmap's palette is the current one with entries 10 and 11
	// exchanged; 20 is transparent and 21 super-transparent.
	palette_array_t own = gr_palette;
	std::swap(own[10], own[11]);
	grs_main_bitmap bm;
	gr_init_bitmap_alloc(bm, bm_mode::linear, 0, 0, 3, 2, 3);
	const uint8_t pixels[] = {10, 11, 12, 20, 21, 0};
	std::memcpy(bm.bm_mdata, pixels, sizeof(pixels));
	gr_remap_bitmap_good(bm, own, 20, 21);
	// Pixel 10 has the colour that the current palette keeps at 11, and the reverse; 12 and 0 are
	// the same in both. The transparent colour becomes 255 and the super-transparent one 254,
	// whatever colours those entries hold.
	const uint8_t want[] = {11, 10, 12, 255, 254, 0};
	EXPECT_EQ(0, std::memcmp(bm.bm_data, want, sizeof(want)));
}

TEST_F(Remap, RowsOfASubBitmapAreRemappedAndNothingBetweenThem)
{
	grs_main_bitmap parent;
	gr_init_bitmap_alloc(parent, bm_mode::linear, 0, 0, 4, 2, 4);
	// Every pixel starts as the transparent colour, so a write outside the sub-bitmap shows up as
	// a 255.
	std::memset(parent.bm_mdata, 30, 8);
	grs_subbitmap sub{};
	gr_init_sub_bitmap(sub, parent, 1, 0, 2, 2);
	gr_remap_bitmap_good(sub, gr_palette, 30, 0xFFFFFFFFu);
	// The sub-bitmap covers columns 1 and 2 of both rows, which are bytes 1, 2, 5 and 6. Walking
	// its four pixels as one run would change bytes 1 to 4 instead.
	const uint8_t want[] = {30, 255, 255, 30, 30, 255, 255, 30};
	EXPECT_EQ(0, std::memcmp(parent.bm_data, want, sizeof(want)));
}

struct area_case
{
	const char *name;
	std::vector<uint8_t> pixels; // 8 x 4
	bool rle;
	int minx, miny, maxx, maxy;
};

class TransparentArea : public testing::TestWithParam<area_case>
{
};

TEST_P(TransparentArea, BoxOfTheColour255Pixels)
{
	const auto &c = GetParam();
	grs_main_bitmap bm;
	gr_init_bitmap_alloc(bm, bm_mode::linear, 0, 0, 8, 4, 8);
	std::memcpy(bm.bm_mdata, c.pixels.data(), 32);
	// Without this flag the search leaves its outputs alone, so even the cases with no hole need
	// it.
	bm.set_flags(BM_FLAG_TRANSPARENT);
	if (c.rle)
	{
		// Compression encodes the pixels, so they have to be in place by now. A failure ends the
		// test; otherwise the case could pass on linear data.
		ASSERT_EQ(gr_bitmap_rle_compress(bm), 1) << c.name;
	}
	int minx = -9, miny = -9, maxx = -9, maxy = -9;
	gr_bitblt_find_transparent_area(bm, minx, miny, maxx, maxy);
	EXPECT_EQ(minx, c.minx) << c.name;
	EXPECT_EQ(miny, c.miny) << c.name;
	EXPECT_EQ(maxx, c.maxx) << c.name;
	EXPECT_EQ(maxy, c.maxy) << c.name;
}

// The holes are at index 10, which is row 1, column 2 of an 8-wide bitmap, and at index 29, which
// is row 3, column 5. The first gives both minimums and the second both maximums.
const std::vector<uint8_t> two_holes = {
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    255,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    255,
    0,
    0,
};

// The empty box is what remains of a search that starts its minimum at the last column and row, 7
// and 3, and its maximum at 0.
INSTANTIATE_TEST_SUITE_P(Bitmaps, TransparentArea, testing::ValuesIn(std::vector<area_case>{
                                                       {"linear", two_holes, false, 2, 1, 5, 3},
                                                       {"rle", two_holes, true, 2, 1, 5, 3},
                                                       // No colour-255 pixel: an empty box (min above max).
                                                       {"none", std::vector<uint8_t>(32, 0), false, 7, 3, 0, 0},
                                                       {"none rle", std::vector<uint8_t>(32, 0), true, 7, 3, 0, 0},
                                                   }));

TEST(TransparentArea, WithoutTheFlagTheOutputsStay)
{
	grs_main_bitmap bm;
	gr_init_bitmap_alloc(bm, bm_mode::linear, 0, 0, 8, 4, 8);
	// Every pixel is a hole, so a search that ran would give 0, 0, 7, 3.
	std::memset(bm.bm_mdata, 255, 32);
	int minx = -9, miny = -9, maxx = -9, maxy = -9;
	gr_bitblt_find_transparent_area(bm, minx, miny, maxx, maxy);
	EXPECT_EQ(minx, -9);
	EXPECT_EQ(maxy, -9);
}

TEST(TransparentArea, ASubBitmapLooksOnlyAtItsOwnRows)
{
	grs_main_bitmap parent;
	gr_init_bitmap_alloc(parent, bm_mode::linear, 0, 0, 8, 4, 8);
	std::memcpy(parent.bm_mdata, two_holes.data(), 32);
	// The sub-bitmap inherits the flag, so it has to be set first; otherwise the search would
	// return with the four variables below unset.
	parent.set_flags(BM_FLAG_TRANSPARENT);
	grs_subbitmap sub{};
	gr_init_sub_bitmap(sub, parent, 4, 0, 4, 4);
	int minx, miny, maxx, maxy;
	gr_bitblt_find_transparent_area(sub, minx, miny, maxx, maxy);
	// Only columns 4 to 7 belong to the sub-bitmap, which leaves out the hole at (2, 1). The one
	// at (5, 3) is counted from the sub-bitmap's own corner and becomes (1, 3).
	EXPECT_EQ(minx, 1);
	EXPECT_EQ(miny, 3);
	EXPECT_EQ(maxx, 1);
	EXPECT_EQ(maxy, 3);
}

TEST(Canvas, NewCanvasHasNoFadeNoFontAndItsOwnBitmap)
{
	auto c = gr_create_canvas(64, 48);
	EXPECT_EQ(c->cv_fade_level, 34u);
	EXPECT_EQ(c->cv_font, nullptr);
	EXPECT_EQ(c->cv_font_fg_color, 0);
	EXPECT_EQ(c->cv_font_bg_color, 0);
	EXPECT_EQ(c->cv_bitmap.bm_w, 64);
	EXPECT_EQ(c->cv_bitmap.bm_h, 48);
	EXPECT_EQ(c->cv_bitmap.bm_rowsize, 64);
	EXPECT_EQ(c->cv_bitmap.bm_type, bm_mode::linear);
	EXPECT_NE(c->cv_bitmap.bm_data, nullptr);
}

TEST(Canvas, SubCanvasTakesTheParentsTextSettings)
{
	auto parent = gr_create_canvas(64, 48);
	parent->cv_font_fg_color = 5;
	parent->cv_font_bg_color = -1;
	parent->cv_fade_level = 12;
	auto sub = gr_create_sub_canvas(*parent, 8, 4, 16, 16);
	EXPECT_EQ(sub->cv_font_fg_color, 5);
	EXPECT_EQ(sub->cv_font_bg_color, -1);
	EXPECT_EQ(sub->cv_fade_level, 12u);
	EXPECT_EQ(sub->cv_bitmap.bm_parent, &parent->cv_bitmap);
	// This is 8 + 4 * 64 = 264 bytes into the parent's pixels: the row step is the parent's 64,
	// not the sub-canvas's 16.
	EXPECT_EQ(sub->cv_bitmap.bm_data, parent->cv_bitmap.bm_data + 8 + 4 * 64);
}

TEST(Canvas, NullSelectsTheScreenCanvas)
{
	auto saved = std::move(grd_curscreen);
	grd_curscreen = std::make_unique<grs_screen>();
	auto other = gr_create_canvas(8, 8);
	gr_set_current_canvas(*other);
	EXPECT_EQ(grd_curcanv, other.get());
	_gr_set_current_canvas(nullptr);
	EXPECT_EQ(grd_curcanv, &grd_curscreen->sc_canvas);
	_gr_set_current_canvas(other.get());
	EXPECT_EQ(grd_curcanv, other.get());
	gr_set_default_canvas();
	EXPECT_EQ(grd_curcanv, &grd_curscreen->sc_canvas);
	grd_curscreen = std::move(saved);
	// The assignment destroyed the temporary screen that grd_curcanv still pointed into, so the
	// current canvas has to be set again before anything uses it.
	gr_set_default_canvas();
}

} // namespace
