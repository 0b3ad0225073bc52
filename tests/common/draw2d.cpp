// 2D drawing on memory canvases: pixels, lines with clipping, spans,
// rectangles, outlines, blits and scaling.
#include "gr-draw.h"
#include "palette.h"
#include "rle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace vkc;

namespace
{

using bytes = std::vector<uint8_t>;
using pixel_set = std::set<std::pair<int, int>>;

// Whole pixels to 16.16 fixed point, for arguments from -32768 to 32767. The shift is done on an
// unsigned value because shifting a negative signed one is not portable: -2 becomes 0xFFFE0000,
// which reads back as -131072.
constexpr fix i2f(int v)
{
	return static_cast<fix>(static_cast<uint32_t>(v) << 16);
}

// A w x h memory canvas filled with 0, made current for the test.
class Draw : public testing::Test
{
      protected:
	// May be called again inside a test to change the size, as the full-screen test does with 32 x
	// 8. The canvas from SetUp is replaced then, so the new one has to be made current before
	// anything is drawn or cleared.
	void make_canvas(uint16_t w, uint16_t h)
	{
		canvas = gr_create_canvas(w, h);
		gr_set_current_canvas(*canvas);
		clear(0);
	}
	void SetUp() override { make_canvas(64, 48); }
	// The global must not keep pointing at a canvas that is destroyed together with the fixture.
	void TearDown() override { grd_curcanv = nullptr; }
	grs_bitmap &bm() { return canvas->cv_bitmap; }
	// No bounds check: x and y must lie on the canvas. Rows are found through bm_rowsize, not
	// through the width.
	uint8_t at(int x, int y) { return bm().bm_data[y * bm().bm_rowsize + x]; }
	void clear(uint8_t c)
	{
		for (int y = 0; y < bm().bm_h; ++y)
			for (int x = 0; x < bm().bm_w; ++x)
				bm().bm_mdata[y * bm().bm_rowsize + x] = c;
	}
	// Every pixel of colour c.
	pixel_set drawn(uint8_t c)
	{
		// A set holds the final state of the canvas, so neither the order of drawing nor a pixel
		// written twice shows in a comparison.
		pixel_set s;
		for (int y = 0; y < bm().bm_h; ++y)
			for (int x = 0; x < bm().bm_w; ++x)
				if (at(x, y) == c)
					s.insert({x, y});
		return s;
	}
	grs_canvas_ptr canvas;
};

TEST_F(Draw, PixelsOutsideAreRefusedAndReadAsZero)
{
	gr_pixel(-1, 5, 9);
	// Column 64 is the first one outside. With rows of 64 bytes an unchecked write would not crash
	// but land at (0, 6), so the test looks for colour 9 on the whole canvas.
	gr_pixel(64, 5, 9);
	gr_pixel(3, 48, 9);
	EXPECT_TRUE(drawn(9).empty());
	gr_pixel(63, 47, 9);
	EXPECT_EQ(at(63, 47), 9);
	EXPECT_EQ(gr_gpixel(bm(), 63, 47), 9);
	EXPECT_EQ(gr_gpixel(bm(), bm().bm_w, 0), 0);
	EXPECT_EQ(gr_gpixel(bm(), -1, 0), 0);
	gr_bm_pixel(bm(), 2, 3, 7);
	// If this were accepted it would appear at (0, 4), and the set below would hold two pixels.
	gr_bm_pixel(bm(), 64, 3, 7);
	EXPECT_EQ(drawn(7), (pixel_set{{2, 3}}));
}

struct line_case
{
	int x1, y1, x2, y2;
};

std::ostream &operator<<(std::ostream &o, const line_case &c)
{
	return o << "(" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ")";
}

class Line : public Draw, public testing::WithParamInterface<line_case>
{
};

// The line from one end to the other: exactly one pixel per step along the
// major axis, each within half a pixel of the ideal line, both ends drawn,
// and the same pixels drawn in either direction.
TEST_P(Line, OnePixelPerMajorStepNearTheIdealLine)
{
	const auto c = GetParam();
	// The backward pass matters where the ideal line runs exactly between two pixels. From (5,5)
	// to (7,6) the middle column 6 has its ideal at 5.5, so rows 5 and 6 are equally near, and
	// both directions must pick the same one.
	gr_uline(i2f(c.x1), i2f(c.y1), i2f(c.x2), i2f(c.y2), 5);
	const auto forward = drawn(5);
	clear(0);
	gr_uline(i2f(c.x2), i2f(c.y2), i2f(c.x1), i2f(c.y1), 5);
	EXPECT_EQ(drawn(5), forward) << c << " drawn backwards";
	const int dx = std::abs(c.x2 - c.x1), dy = std::abs(c.y2 - c.y1);
	// A 45 degree line counts as x-major. The number of steps is the longer distance, so
	// (5,5)-(8,6) has 3 steps and 4 pixels.
	const bool x_major = dx >= dy;
	const int major = std::max(dx, dy);
	EXPECT_EQ(forward.size(), static_cast<size_t>(major + 1)) << c;
	EXPECT_TRUE(forward.count({c.x1, c.y1})) << c;
	EXPECT_TRUE(forward.count({c.x2, c.y2})) << c;
	std::map<int, int> per_step;
	for (const auto &[x, y] : forward)
	{
		++per_step[x_major ? x : y];
		// A single point has no length, and the division below would be 0 / 0.
		if (!major)
			continue;
		// t is the share of the way along the major axis, and ideal is the exact minor coordinate
		// there. For (5,5)-(9,7) at x = 6, t is 0.25 and ideal is 5.5. The small tolerance keeps
		// such ties from failing through rounding.
		const double t = x_major ? double(x - c.x1) / (c.x2 - c.x1) : double(y - c.y1) / (c.y2 - c.y1);
		const double ideal = x_major ? c.y1 + t * (c.y2 - c.y1) : c.x1 + t * (c.x2 - c.x1);
		EXPECT_LE(std::abs((x_major ? y : x) - ideal), 0.5 + 1e-9) << c << " at " << x << "," << y;
	}
	// Together with the total count this rules out a gap in one step made up for by two pixels in
	// another.
	for (const auto &[step, n] : per_step)
		EXPECT_EQ(n, 1) << c << " at step " << step;
}

// Lengths 1 to 9 reach every count of pixels left in the middle; slopes
// below and above one half, steep ones (the axes swapped), all four
// directions, and the two straight cases.
INSTANTIATE_TEST_SUITE_P(Draw, Line, testing::ValuesIn(std::vector<line_case>{{5, 5, 5, 5}, {5, 5, 6, 6}, {5, 5, 7, 6}, {5, 5, 8, 6}, {5, 5, 9, 7}, {5, 5, 10, 6}, {5, 5, 11, 9}, {5, 5, 12, 5}, {5, 5, 13, 8}, {5, 5, 14, 11}, {0, 0, 63, 47}, {0, 47, 63, 0}, {10, 40, 50, 2}, {3, 3, 60, 10}, {3, 10, 60, 3}, {2, 2, 40, 21}, {2, 2, 40, 20}, {2, 2, 40, 19}, {20, 1, 25, 46}, {25, 1, 20, 46}, {30, 2, 31, 45}, {1, 1, 45, 45}, {45, 1, 1, 45}, {7, 3, 7, 40}, {7, 40, 7, 3}, {3, 9, 60, 9}}));

TEST_F(Draw, ClippedLinesStayOnTheCanvas)
{
	// From x = -10 to 10 along row 0: columns 0 to 10.
	gr_line(i2f(-10), 0, i2f(10), 0, 3);
	pixel_set want;
	for (int x = 0; x <= 10; ++x)
		want.insert({x, 0});
	EXPECT_EQ(drawn(3), want);

	// Wholly outside on every side: nothing.
	clear(0);
	// Each segment lies beyond one edge and ends right next to it: column -1, column 64, row -1
	// and row 48.
	gr_line(i2f(-20), i2f(5), i2f(-1), i2f(30), 3);
	gr_line(i2f(64), i2f(5), i2f(90), i2f(30), 3);
	gr_line(i2f(5), i2f(-20), i2f(30), i2f(-1), 3);
	gr_line(i2f(5), i2f(48), i2f(30), i2f(90), 3);
	EXPECT_TRUE(drawn(3).empty());

	// Far-apart end points on the diagonal y = x and on x + y = 47, in
	// both x orders: the visible part of each.
	for (const auto &[a, b] : std::vector<std::pair<line_case, bool>>{{{-30000, -30000, 30000, 30000}, true}, {{30000, 30000, -30000, -30000}, true}, {{-30000, 30047, 30047, -30000}, false}, {{30047, -30000, -30000, 30047}, false}})
	{
		clear(0);
		gr_line(i2f(a.x1), i2f(a.y1), i2f(a.x2), i2f(a.y2), 4);
		const auto got = drawn(4);
		EXPECT_GE(got.size(), 40u) << a;
		for (const auto &[x, y] : got)
			EXPECT_LE(std::abs(b ? x - y : x + y - 47), 1) << a << " at " << x << "," << y;
	}
}

TEST_F(Draw, RectanglesFillEveryRowAndFadeDarkens)
{
	gr_rect(0, 0, 63, 47, 8);
	EXPECT_EQ(drawn(8).size(), 64u * 48u);
	// Row 10 of the table halves a colour, so the 8 laid down above turns into 4. A pixel faded
	// twice would be 2 and missing from the count.
	for (unsigned i = 0; i < 256; ++i)
		gr_fade_table[10 * 256 + i] = static_cast<uint8_t>(i / 2);
	canvas->cv_fade_level = 10;
	gr_rect(-5, 40, 100, 60, 99);
	EXPECT_EQ(drawn(4).size(), 64u * 8u) << "rows 40 to 47 darkened through row 10 of the fade table";
	EXPECT_TRUE(drawn(99).empty()) << "the colour is not used while fading";
	// Has to come before the next rectangle, which would otherwise darken what is there instead of
	// drawing colour 6.
	canvas->cv_fade_level = GR_FADE_OFF;
	// Both corners belong to the rectangle: 2 to 3 is two columns.
	gr_urect(2, 2, 3, 3, 6);
	EXPECT_EQ(drawn(6), (pixel_set{{2, 2}, {3, 2}, {2, 3}, {3, 3}}));
}

TEST_F(Draw, ScanlinesOrderAndClipTheirEnds)
{
	// The ends are given right to left and both lie outside. They must be put in order before they
	// are clipped to 0 and 63, which leaves all 64 columns.
	gr_scanline(70, -5, 3, 2);
	EXPECT_EQ(drawn(2).size(), 64u);
	gr_scanline(0, 10, -1, 9);
	gr_scanline(0, 10, 48, 9);
	gr_scanline(64, 80, 4, 9);
	EXPECT_TRUE(drawn(9).empty());
}

TEST_F(Draw, BoxIsTheOutlineOnly)
{
	// Both corners are inclusive, so the outline of this 5 x 5 box has 16 pixels. The set takes in
	// the corners twice without harm, and a filled box would fail with 25.
	gr_ubox(2, 3, 6, 7, 1);
	pixel_set want;
	for (int x = 2; x <= 6; ++x)
	{
		want.insert({x, 3});
		want.insert({x, 7});
	}
	for (int y = 3; y <= 7; ++y)
	{
		want.insert({2, y});
		want.insert({6, y});
	}
	EXPECT_EQ(drawn(1), want);
}

// A w x h linear bitmap of the given pixels that owns its block.
grs_bitmap_ptr make_bitmap(unsigned w, unsigned h, const bytes &pixels)
{
	auto b = gr_create_bitmap(static_cast<uint16_t>(w), static_cast<uint16_t>(h));
	// The pixels are packed without padding and must not number more than w * h, as nothing here
	// checks the length.
	std::copy(pixels.begin(), pixels.end(), b->bm_mdata);
	return b;
}

bytes numbered(unsigned w, unsigned h, unsigned first = 1)
{
	// The largest value is first + (w * h - 1) / 3: 60 for 30 x 6 from 1. It has to stay below
	// 255, which the scalers treat as transparent.
	bytes p(static_cast<size_t>(w) * h);
	for (size_t i = 0; i < p.size(); ++i)
		p[i] = static_cast<uint8_t>(first + i / 3); // runs of three, so that RLE compresses
	return p;
}

class Blit : public Draw, public testing::WithParamInterface<bool>
{
      protected:
	// The picture, RLE-compressed for the RLE variant.
	grs_bitmap_ptr picture(unsigned w, unsigned h, const bytes &pixels)
	{
		auto b = make_bitmap(w, h, pixels);
		if (GetParam())
		{
			// EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function
			// that returns a value.
			EXPECT_EQ(gr_bitmap_rle_compress(*b), 1);
		}
		return b;
	}
};

TEST_P(Blit, BitmapIsClippedToTheCanvas)
{
	const bytes px = numbered(30, 6);
	auto b = picture(30, 6, px);
	// Two columns are lost on the left and three rows at the bottom. Screen pixel (0, 45) shows
	// source column 2 and (27, 47) shows column 29 of row 2.
	gr_bitmap(-2, 45, *b);
	for (int y = 0; y < 48; ++y)
		for (int x = 0; x < 64; ++x)
		{
			// sx is at least 2 here, so only its upper end needs a test, while sy is negative for
			// the rows above the picture.
			const int sx = x + 2, sy = y - 45;
			const uint8_t want = sx < 30 && sy >= 0 && sy < 6 ? px[sy * 30 + sx] : 0;
			ASSERT_EQ(at(x, y), want) << "at " << x << "," << y << (GetParam() ? " (RLE)" : "");
		}
	clear(0);
	// 64 is the first column past the right edge, and at -30 the picture's last column falls on
	// -1.
	gr_bitmap(64, 0, *b);
	gr_bitmap(-30, 0, *b);
	EXPECT_TRUE(drawn(0).size() == 64u * 48u) << "wholly outside: nothing drawn";
	// Takes no position and draws from (0, 0), so (29, 5) is the picture's last pixel and (30, 5)
	// is still background.
	gr_ubitmap(*b);
	EXPECT_EQ(at(29, 5), px[5 * 30 + 29]);
	EXPECT_EQ(at(30, 5), 0);
}

TEST_P(Blit, FullScreenPictureIsScaledIntoAMemoryCanvas)
{
	make_canvas(32, 8);
	const bytes px = numbered(16, 4, 10);
	auto b = picture(16, 4, px);
	show_fullscr(*b);
	// Each source pixel twice in each direction.
	for (int y = 0; y < 8; ++y)
		for (int x = 0; x < 32; ++x)
			EXPECT_EQ(at(x, y), px[y / 2 * 16 + x / 2]) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Draw, Blit, testing::Bool());

TEST(ScaleTo, RepeatsRowsAndPixelsByTheirShare)
{
	auto src = make_bitmap(3, 2, {1, 2, 3, 4, 5, 6});
	auto dst = gr_create_bitmap(7, 5);
	// Source pixel k ends at destination floor((k + 1) * 7 / 3), that is 2, 4 and 7, which gives
	// shares of 2, 2 and 3. The two rows end at 2 and 5.
	gr_bitmap_scale_to(*src, *dst);
	const std::vector<bytes> want = {{1, 1, 2, 2, 3, 3, 3}, {1, 1, 2, 2, 3, 3, 3}, {4, 4, 5, 5, 6, 6, 6}, {4, 4, 5, 5, 6, 6, 6}, {4, 4, 5, 5, 6, 6, 6}};
	for (unsigned y = 0; y < 5; ++y)
		EXPECT_EQ(bytes(dst->bm_data + y * 7, dst->bm_data + y * 7 + 7), want[y]) << "row " << y;
	// Shrinking skips the pixels that get no share.
	auto wide = make_bitmap(5, 1, {1, 2, 3, 4, 5});
	auto narrow = gr_create_bitmap(2, 1);
	// By the same rule the five pixels end at 0, 0, 1, 1 and 2, so only the third and the fifth
	// get a place.
	gr_bitmap_scale_to(*wide, *narrow);
	EXPECT_EQ(bytes(narrow->bm_data, narrow->bm_data + 2), (bytes{3, 5}));
}

TEST(Stretch, SpreadsSourcePixelsInRunLengthSlices)
{
	// 64 source pixels over 160: runs of 2 at both ends, 2 or 3 between.
	bytes src(64);
	// Each value names its source pixel, so the runs can be counted from the output alone.
	for (unsigned i = 0; i < 64; ++i)
		src[i] = static_cast<uint8_t>(i);
	// The filler is above 63, so a pixel left unwritten fails the range check, and the ten spare
	// bytes reveal a write past the end.
	bytes dst(170, 0xEE);
	// Takes the last indices, not the sizes: 159 for 160 pixels and 63 for 64. The second stretch
	// below runs without another setup and relies on this one.
	rls_stretch_scanline_setup(159, 63);
	rls_stretch_scanline(src.data(), dst.data());
	std::vector<int> runs(64, 0);
	for (unsigned i = 0; i < 160; ++i)
	{
		ASSERT_LT(dst[i], 64) << "pixel " << i;
		++runs[dst[i]];
		if (i)
		{
			ASSERT_GE(dst[i], dst[i - 1]) << "pixel " << i;
		}
	}
	EXPECT_EQ(dst[160], 0xEE) << "exactly 160 pixels";
	EXPECT_EQ(runs.front(), 2);
	EXPECT_EQ(runs.back(), 2);
	for (unsigned i = 1; i < 63; ++i)
		EXPECT_TRUE(runs[i] == 2 || runs[i] == 3) << "source pixel " << i << ": " << runs[i];
	// Colour 255 leaves the destination as it was.
	src[0] = 255;
	dst.assign(170, 0xEE);
	rls_stretch_scanline(src.data(), dst.data());
	EXPECT_EQ(dst[0], 0xEE);
	// The first run is two pixels long, so source pixel 1 starts at index 2 even though pixel 0
	// drew nothing.
	EXPECT_EQ(dst[2], 1);
}

struct scale_case
{
	const char *what;
	// The cases use the first and the last point as opposite corners and leave the middle one at
	// zero.
	std::array<grs_point, 3> corners;
	int orientation;
	std::vector<bytes> want; // rows 0 to want.size() - 1 of the canvas, from column 0
};

class Scale : public Draw, public testing::WithParamInterface<scale_case>
{
};

TEST_P(Scale, DrawsTheRectangleFromCornerToCorner)
{
	const auto &c = GetParam();
	// 4 x 4 picture: row r is 10r + 1 .. 10r + 4, with a transparent pixel.
	bytes px;
	for (int r = 0; r < 4; ++r)
		for (int k = 1; k <= 4; ++k)
			px.push_back(static_cast<uint8_t>(r * 10 + k));
	// Row 1, column 1, which would have been 12. The canvas shows through as 0 there, and the hole
	// moves along when the picture is mirrored.
	px[5] = 255;
	auto b = make_bitmap(4, 4, px);
	scale_bitmap(*b, c.corners, c.orientation);
	for (size_t y = 0; y < c.want.size(); ++y)
		EXPECT_EQ(bytes(bm().bm_data + y * 64, bm().bm_data + y * 64 + c.want[y].size()), c.want[y]) << c.what << ", row " << y;
}

// Corners are inclusive pixel positions: 0 to 3 is the picture's own size and 0 to 7 gives every
// source pixel two columns. Most rows end with an extra 0 to check that the column after the
// picture is untouched. Equal left and right corners draw nothing, not one column.
INSTANTIATE_TEST_SUITE_P(Draw, Scale, testing::ValuesIn(std::vector<scale_case>{
                                          {"same size", {{{0, 0}, {0, 0}, {i2f(3), i2f(3)}}}, 0, {{1, 2, 3, 4, 0}, {11, 0, 13, 14, 0}, {21, 22, 23, 24, 0}, {31, 32, 33, 34, 0}, {0, 0, 0, 0, 0}}},
                                          {"mirrored left-right", {{{0, 0}, {0, 0}, {i2f(3), i2f(3)}}}, 1, {{4, 3, 2, 1}, {14, 13, 0, 11}}},
                                          {"mirrored top-bottom", {{{0, 0}, {0, 0}, {i2f(3), i2f(3)}}}, 2, {{31, 32, 33, 34}, {21, 22, 23, 24}, {11, 0, 13, 14}}},
                                          {"magnified twice across", {{{0, 0}, {0, 0}, {i2f(7), i2f(3)}}}, 0, {{1, 1, 2, 2, 3, 3, 4, 4, 0}, {11, 11, 0, 0, 13, 13, 14, 14, 0}}},
                                          {"magnified and mirrored", {{{0, 0}, {0, 0}, {i2f(7), i2f(3)}}}, 1, {{4, 4, 3, 3, 2, 2, 1, 1, 0}}},
                                          {"shifted left off the canvas", {{{i2f(-2), 0}, {0, 0}, {i2f(1), i2f(3)}}}, 0, {{3, 4, 0}, {13, 14, 0}}},
                                          {"empty rectangle", {{{i2f(3), 0}, {0, 0}, {i2f(3), i2f(3)}}}, 0, {{0, 0, 0, 0}}},
                                      }));

TEST_F(Draw, RlePicturesScaleLikeLinearOnes)
{
	bytes px = numbered(16, 4, 1);
	// Row 1, columns 4 and 5, where one run of equal values ends and the next begins.
	px[20] = px[21] = 255;
	auto linear = make_bitmap(16, 4, px);
	auto rle = make_bitmap(16, 4, px);
	ASSERT_EQ(gr_bitmap_rle_compress(*rle), 1);
	const std::vector<std::array<grs_point, 3>> rects = {
	    {{{0, 0}, {0, 0}, {i2f(15), i2f(3)}}},
	    {{{0, 0}, {0, 0}, {i2f(40), i2f(20)}}},
	    {{{i2f(-5), i2f(-3)}, {0, 0}, {i2f(30), i2f(60)}}},
	    {{{i2f(2), i2f(1)}, {0, 0}, {i2f(9), i2f(2)}}},
	};
	for (size_t i = 0; i < rects.size(); ++i)
		for (int orientation = 0; orientation < 4; ++orientation)
		{
			clear(0);
			scale_bitmap(*linear, rects[i], orientation);
			// Copied, because the same canvas is cleared and reused for the RLE version.
			const bytes want(bm().bm_data, bm().bm_data + 64 * 48);
			clear(0);
			scale_bitmap(*rle, rects[i], orientation);
			EXPECT_EQ(bytes(bm().bm_data, bm().bm_data + 64 * 48), want) << "rectangle " << i << ", orientation " << orientation;
		}
}

TEST_F(Draw, ScalingAnRlePictureWiderThan640)
{
	// A wide RLE source must not overrun a row buffer of fixed size.
	auto b = make_bitmap(700, 2, bytes(1400, 6));
	ASSERT_EQ(gr_bitmap_rle_compress(*b), 1);
	scale_bitmap(*b, {{{0, 0}, {0, 0}, {i2f(63), i2f(47)}}}, 0);
	EXPECT_EQ(drawn(6).size(), 64u * 48u);
}

} // namespace
