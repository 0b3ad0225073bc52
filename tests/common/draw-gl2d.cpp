// The 2D primitives drawn on the screen canvas under a private X server:
// pixels and their read-back, rectangles with fade levels, lines, bitmap
// quads (own size, canvas width, sub-bitmaps), scaled blits, circles,
// disks and the reticle, compared with the back buffer.
#include "cargs.h"
#include "cgamecfg.h"
#include "gl-screen.h"
#include "gr-draw.h"
#include "ogl-draw.h"
#include "ogl_init.h"
#include "palette.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace vkc;

namespace
{

constexpr unsigned W = 640, H = 480;

constexpr fix i2f(int v)
{
	return static_cast<fix>(static_cast<uint32_t>(v) << 16);
}

// Palette indices of the test palette; every other entry is black, so the
// nearest colour of anything drawn is one of these.
enum : uint8_t
{
	BLACK = 0,
	RED = 1,
	GREEN = 2,
	BLUE = 3,
	WHITE = 4,
	YELLOW = 5,
	CYAN = 6,
	MAGENTA = 7,
	GREY = 8,
};

palette_array_t test_palette()
{
	palette_array_t p{};
	const rgb_t colours[] = {{0, 0, 0}, {63, 0, 0}, {0, 63, 0}, {0, 0, 63}, {63, 63, 63}, {63, 63, 0}, {0, 63, 63}, {63, 0, 63}, {32, 32, 32}};
	for (std::size_t i = 0; i < std::size(colours); ++i)
		p[i] = colours[i];
	return p;
}

// The palette index nearest to the screen pixel (x, y).
uint8_t at(unsigned x, unsigned y)
{
	return ogl_ugpixel(grd_curscreen->sc_canvas.cv_bitmap, x, y);
}

// One step of a shaded colour: a 6-bit palette step, or a 5-bit one when
// the surface has 16-bit colour.
int colour_step()
{
	GLint red_bits = 8;
	glGetIntegerv(GL_RED_BITS, &red_bits);
	return red_bits >= 8 ? 4 : 8;
}

testing::AssertionResult near(int got, int want)
{
	if (std::abs(got - want) <= colour_step())
		return testing::AssertionSuccess();
	return testing::AssertionFailure() << "got " << got << ", want " << want << " +- " << colour_step();
}

// A linear bitmap whose row y is given as a string of palette indices.
grs_bitmap_ptr make_bitmap(const std::vector<std::vector<uint8_t>> &rows)
{
	auto bm = gr_create_bitmap(static_cast<uint16_t>(rows[0].size()), static_cast<uint16_t>(rows.size()));
	for (std::size_t y = 0; y < rows.size(); ++y)
		std::copy(rows[y].begin(), rows[y].end(), bm->bm_mdata + y * bm->bm_rowsize);
	return bm;
}

// A bitmap of w x h pixels where column x has the colour bands[x / band].
grs_bitmap_ptr banded_bitmap(unsigned w, unsigned h, unsigned band, const std::vector<uint8_t> &bands)
{
	std::vector<std::vector<uint8_t>> rows(h, std::vector<uint8_t>(w));
	for (auto &row : rows)
		for (unsigned x = 0; x < w; ++x)
			row[x] = bands[x / band];
	return make_bitmap(rows);
}

// A private X server and a 640 x 480 window for the whole suite.
class GL2D : public testing::Test
{
      protected:
	static void SetUpTestSuite() { s_ready = s_screen.open(W, H); }
	static void TearDownTestSuite()
	{
		s_screen.close();
		s_ready = false;
	}
	void SetUp() override
	{
		if (!s_ready)
			VKTEST_MISSING() << "no X server or display: " << s_screen.error;
		m_saved_palette = gr_palette;
		m_saved_texfilt = CGameCfg.TexFilt;
		CGameCfg.TexFilt = 0;
		gr_palette = test_palette();
		gr_palette_load(gr_palette);
		gr_set_default_canvas();
		grd_curcanv->cv_fade_level = GR_FADE_OFF;
		glClearColor(0, 0, 0, 0);
		glClear(GL_COLOR_BUFFER_BIT);
	}
	void TearDown() override
	{
		if (!s_ready)
			return;
		EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
		gr_set_default_canvas();
		grd_curcanv->cv_fade_level = GR_FADE_OFF;
		CGameCfg.TexFilt = m_saved_texfilt;
		gr_palette = m_saved_palette;
		gr_palette_load(gr_palette);
	}
	static grs_canvas &screen() { return grd_curscreen->sc_canvas; }

	palette_array_t m_saved_palette;
	int m_saved_texfilt = 0;
	static inline vktest::gl_screen s_screen;
	static inline bool s_ready;
};

struct pixel_case
{
	int x, y;
};

std::ostream &operator<<(std::ostream &o, const pixel_case &c)
{
	return o << "(" << c.x << ", " << c.y << ")";
}

class GL2DPixel : public GL2D, public testing::WithParamInterface<pixel_case>
{
};

// A pixel lights exactly its own place, read back through the screen
// bitmap, and its neighbours stay as they were.
TEST_P(GL2DPixel, LightsOnlyItsOwnPixel)
{
	const auto [x, y] = GetParam();
	gr_pixel(x, y, RED);
	EXPECT_EQ(at(x, y), RED) << GetParam();
	EXPECT_EQ(gr_gpixel(screen().cv_bitmap, x, y), RED) << GetParam();
	for (const auto &[dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
	{
		const int nx = x + dx, ny = y + dy;
		if (nx >= 0 && ny >= 0 && nx < static_cast<int>(W) && ny < static_cast<int>(H))
		{
			EXPECT_EQ(at(nx, ny), BLACK) << GetParam() << " neighbour (" << nx << ", " << ny << ")";
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Screen, GL2DPixel, testing::ValuesIn(std::vector<pixel_case>{{0, 0}, {639, 0}, {0, 479}, {639, 479}, {320, 240}, {17, 3}}));

TEST_F(GL2D, PixelsOfASubCanvasAndOfABitmapAreOffsetByTheirPosition)
{
	auto sub = gr_create_sub_canvas(screen(), 100, 50, 200, 100);
	gr_set_current_canvas(*sub);
	gr_pixel(5, 7, GREEN);
	// Outside the sub-canvas: refused.
	gr_pixel(200, 0, RED);
	gr_pixel(-1, 0, RED);
	gr_set_default_canvas();
	EXPECT_EQ(at(105, 57), GREEN);
	EXPECT_EQ(gr_gpixel(sub->cv_bitmap, 5, 7), GREEN);
	EXPECT_EQ(at(300, 50), BLACK);
	EXPECT_EQ(at(99, 50), BLACK);
	// A pixel of a screen sub-bitmap lands at its position on the canvas.
	grs_bitmap part;
	gr_init_sub_bitmap(part, screen().cv_bitmap, 400, 300, 10, 10);
	gr_bm_pixel(part, 2, 3, BLUE);
	gr_bm_pixel(part, 10, 0, RED);
	EXPECT_EQ(at(402, 303), BLUE);
	EXPECT_EQ(at(410, 300), BLACK);
}

TEST_F(GL2D, ReadingOutsideTheScreenAnswersZero)
{
	gr_rect(0, 0, W - 1, H - 1, RED);
	EXPECT_EQ(at(639, 479), RED);
	EXPECT_EQ(at(0, 0), RED);
	const auto &bm = screen().cv_bitmap;
	EXPECT_EQ(ogl_ugpixel(bm, W, 0), 0);
	EXPECT_EQ(ogl_ugpixel(bm, 0, H), 0);
	EXPECT_EQ(ogl_ugpixel(bm, 100000, 100000), 0);
	EXPECT_EQ(gr_gpixel(bm, -1, 0), 0);
	grs_bitmap part;
	gr_init_sub_bitmap(part, screen().cv_bitmap, 600, 400, 100, 100);
	EXPECT_EQ(ogl_ugpixel(part, 39, 79), RED);
	EXPECT_EQ(ogl_ugpixel(part, 40, 0), 0);
}

TEST_F(GL2D, RectangleCornersAreInclusive)
{
	ogl_urect(0, 0, 0, 0, WHITE);
	EXPECT_EQ(at(0, 0), WHITE);
	EXPECT_EQ(at(1, 0), BLACK);
	EXPECT_EQ(at(0, 1), BLACK);
	EXPECT_EQ(at(1, 1), BLACK);

	gr_rect(10, 20, 19, 29, YELLOW);
	for (const auto &[x, y] : {std::pair{10, 20}, {19, 20}, {10, 29}, {19, 29}, {15, 25}})
		EXPECT_EQ(at(x, y), YELLOW) << x << ", " << y;
	for (const auto &[x, y] : {std::pair{9, 20}, {20, 20}, {10, 19}, {10, 30}, {20, 30}})
		EXPECT_EQ(at(x, y), BLACK) << x << ", " << y;

	// On a sub-canvas the rectangle moves with it; clearing fills it all.
	auto sub = gr_create_sub_canvas(screen(), 300, 200, 30, 20);
	gr_set_current_canvas(*sub);
	gr_clear_canvas(CYAN);
	gr_set_default_canvas();
	EXPECT_EQ(at(300, 200), CYAN);
	EXPECT_EQ(at(329, 219), CYAN);
	EXPECT_EQ(at(330, 219), BLACK);
	EXPECT_EQ(at(329, 220), BLACK);
	EXPECT_EQ(at(299, 200), BLACK);
}

struct fade_case
{
	uint32_t level;
	double alpha;
};

std::ostream &operator<<(std::ostream &o, const fade_case &c)
{
	return o << "fade level " << c.level;
}

class GL2DFade : public GL2D, public testing::WithParamInterface<fade_case>
{
};

// White over black with the canvas's fade level shows its alpha.
TEST_P(GL2DFade, RectangleAlphaFollowsTheFadeLevel)
{
	grd_curcanv->cv_fade_level = GetParam().level;
	gr_rect(40, 40, 59, 59, WHITE);
	const int want = static_cast<int>(std::lround(255 * GetParam().alpha));
	const vktest::rgb c = vktest::read_pixel(50, 50);
	EXPECT_TRUE(near(c[0], want)) << GetParam();
	EXPECT_TRUE(near(c[1], want)) << GetParam();
	EXPECT_TRUE(near(c[2], want)) << GetParam();
	EXPECT_EQ(vktest::read_pixel(60, 50)[0], 0) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Screen, GL2DFade, testing::ValuesIn(std::vector<fade_case>{{0, 1.0}, {10, 1 - 10 / 33.0}, {33, 0.0}, {34, 1.0}, {40, 1.0}}));

TEST_F(GL2D, HorizontalLineLiesOnItsRow)
{
	gr_uline(i2f(10), i2f(100), i2f(50), i2f(100), GREEN);
	for (int x = 11; x < 50; ++x)
		EXPECT_EQ(at(x, 100), GREEN) << x;
	EXPECT_EQ(at(30, 99), BLACK);
	EXPECT_EQ(at(30, 101), BLACK);
	EXPECT_EQ(at(8, 100), BLACK);
	EXPECT_EQ(at(52, 100), BLACK);
	// Clipped to the canvas: from far left the line starts in column 0.
	gr_line(i2f(-1000), i2f(200), i2f(20), i2f(200), MAGENTA);
	EXPECT_EQ(at(1, 200), MAGENTA);
	EXPECT_EQ(at(10, 200), MAGENTA);
	EXPECT_EQ(at(10, 201), BLACK);
}

TEST_F(GL2D, DiagonalLinePassesThroughItsMiddle)
{
	gr_uline(i2f(100), i2f(100), i2f(200), i2f(200), BLUE);
	for (const int t : {110, 150, 190})
	{
		// The line crosses column t at row t or its neighbour.
		const bool lit = at(t, t) == BLUE || at(t, t - 1) == BLUE || at(t, t + 1) == BLUE;
		EXPECT_TRUE(lit) << t;
	}
	EXPECT_EQ(at(150, 160), BLACK);
	EXPECT_EQ(at(160, 150), BLACK);
}

TEST_F(GL2D, BitmapQuadAtItsOwnSizeAndOverTheCanvasWidth)
{
	// Left half red, right half green, 64 x 32.
	auto bm = banded_bitmap(64, 32, 32, {RED, GREEN});
	gr_bitmap(100, 100, *bm);
	EXPECT_EQ(at(100, 100), RED);
	EXPECT_EQ(at(131, 131), RED);
	EXPECT_EQ(at(132, 100), GREEN);
	EXPECT_EQ(at(163, 131), GREEN);
	EXPECT_EQ(at(164, 100), BLACK);
	EXPECT_EQ(at(100, 132), BLACK);
	EXPECT_EQ(at(99, 100), BLACK);

	// dw -1 stretches it over a 200-wide sub-canvas, dh 0 keeps 32 rows.
	auto sub = gr_create_sub_canvas(screen(), 50, 300, 200, 100);
	gr_set_current_canvas(*sub);
	ogl_ubitmapm_cs(0, 0, -1, 0, *bm, ogl_colors::white, F1_0);
	gr_set_default_canvas();
	EXPECT_EQ(at(50, 300), RED);
	EXPECT_EQ(at(149, 331), RED);
	EXPECT_EQ(at(150, 300), GREEN);
	EXPECT_EQ(at(249, 331), GREEN);
	EXPECT_EQ(at(250, 300), BLACK);
	EXPECT_EQ(at(50, 332), BLACK);
}

TEST_F(GL2D, BitmapQuadTintedWithAPaletteColour)
{
	auto bm = banded_bitmap(16, 16, 16, {WHITE});
	ogl_ubitmapm_cs(10, 10, 0, 0, *bm, YELLOW, F1_0);
	ogl_ubitmapm_cs(30, 10, 0, 0, *bm, -1, F1_0);
	EXPECT_EQ(at(15, 15), YELLOW);
	EXPECT_EQ(at(35, 15), WHITE);
}

TEST_F(GL2D, SubBitmapDrawsItsPartOfTheRootTexture)
{
	// Four bands of 16 columns.
	auto root = banded_bitmap(64, 16, 16, {RED, GREEN, BLUE, YELLOW});
	auto sub = gr_create_sub_bitmap(*root, 16, 0, 32, 16);
	ASSERT_EQ(sub->bm_x, 16);
	gr_bitmap(200, 200, *sub);
	const auto tc = ogl_bitmap_texcoords(*sub);
	EXPECT_FLOAT_EQ(tc[0], 0.25f);
	EXPECT_FLOAT_EQ(tc[2], 0.75f);
	EXPECT_FLOAT_EQ(tc[1], 0.0f);
	EXPECT_FLOAT_EQ(tc[3], 1.0f);
	EXPECT_EQ(at(200, 200), GREEN);
	EXPECT_EQ(at(215, 215), GREEN);
	EXPECT_EQ(at(216, 200), BLUE);
	EXPECT_EQ(at(231, 215), BLUE);
	EXPECT_EQ(at(232, 200), BLACK);
	// The root uses the whole image of its texture.
	const auto whole = ogl_bitmap_texcoords(*root);
	EXPECT_FLOAT_EQ(whole[0], 0.0f);
	EXPECT_FLOAT_EQ(whole[2], 1.0f);
}

struct blit_case
{
	const char *name;
	unsigned sw, sh, sx, sy;
	// The colours of the 4 x 2 grid of 10 x 10 blocks at (200, 100).
	std::array<uint8_t, 8> blocks;
};

std::ostream &operator<<(std::ostream &o, const blit_case &c)
{
	return o << c.name;
}

class GL2DBlit : public GL2D, public testing::WithParamInterface<blit_case>
{
};

// The source rectangle scaled to 40 x 20 at (200, 100).
TEST_P(GL2DBlit, ScalesTheSourceRectangle)
{
	const auto &c = GetParam();
	auto src = make_bitmap({{RED, GREEN, BLUE, WHITE}, {YELLOW, CYAN, MAGENTA, GREY}});
	const int textures = r_texcount;
	const int blits = r_ubitbltc;
	ogl_ubitblt_i(40, 20, 200, 100, c.sw, c.sh, c.sx, c.sy, *src, screen().cv_bitmap, 0);
	EXPECT_EQ(r_ubitbltc, blits + 1);
	EXPECT_EQ(r_texcount, textures) << "the temporary texture is freed";
	for (unsigned by = 0; by < 2; ++by)
		for (unsigned bx = 0; bx < 4; ++bx)
			EXPECT_EQ(at(200 + bx * 10 + 5, 100 + by * 10 + 5), c.blocks[by * 4 + bx]) << c << " block " << bx << ", " << by;
	EXPECT_EQ(at(240, 105), BLACK) << c;
	EXPECT_EQ(at(205, 120), BLACK) << c;
	EXPECT_EQ(at(199, 105), BLACK) << c;
}

INSTANTIATE_TEST_SUITE_P(Screen, GL2DBlit, testing::ValuesIn(std::vector<blit_case>{
                                               {"whole", 4, 2, 0, 0, {RED, GREEN, BLUE, WHITE, YELLOW, CYAN, MAGENTA, GREY}},
                                               {"part", 2, 1, 1, 1, {CYAN, CYAN, MAGENTA, MAGENTA, CYAN, CYAN, MAGENTA, MAGENTA}},
                                               // Wider and taller than what is left of the source: cut to column 3, row 1.
                                               {"beyond", 10, 10, 3, 1, {GREY, GREY, GREY, GREY, GREY, GREY, GREY, GREY}},
                                           }),
                         [](const testing::TestParamInfo<blit_case> &i)
                         { return std::string(i.param.name); });

TEST_F(GL2D, UnscaledBlitCopiesPixelForPixel)
{
	auto src = make_bitmap({{RED, GREEN, BLUE, WHITE}, {YELLOW, CYAN, MAGENTA, GREY}});
	ogl_ubitblt(3, 2, 10, 20, 1, 0, *src, screen().cv_bitmap);
	EXPECT_EQ(at(10, 20), GREEN);
	EXPECT_EQ(at(12, 20), WHITE);
	EXPECT_EQ(at(10, 21), CYAN);
	EXPECT_EQ(at(12, 21), GREY);
	EXPECT_EQ(at(13, 20), BLACK);
	EXPECT_EQ(at(10, 22), BLACK);
	// A source rectangle wholly outside the source draws nothing.
	const int blits = r_ubitbltc;
	ogl_ubitblt(3, 2, 30, 20, 4, 0, *src, screen().cv_bitmap);
	EXPECT_EQ(r_ubitbltc, blits + 1);
	EXPECT_EQ(at(30, 20), BLACK);
}

TEST_F(GL2D, DiskFillsAndCircleOutlinesAroundThePixelCentre)
{
	gr_disk(i2f(200), i2f(240), i2f(20), WHITE);
	for (const auto &[x, y] : {std::pair{200, 240}, {215, 240}, {185, 240}, {200, 225}, {200, 255}})
		EXPECT_EQ(at(x, y), WHITE) << x << ", " << y;
	for (const auto &[x, y] : {std::pair{223, 240}, {177, 240}, {200, 217}, {200, 263}, {218, 258}})
		EXPECT_EQ(at(x, y), BLACK) << x << ", " << y;
	EXPECT_EQ(disk_va.count, ogl_circle_points(i2f(20)));
	EXPECT_EQ(ogl_circle_points(i2f(20)), 16u);

	gr_ucircle(i2f(400), i2f(240), i2f(20), RED);
	EXPECT_EQ(at(400, 240), BLACK);
	EXPECT_EQ(at(410, 240), BLACK);
	for (const auto &[x, y] : {std::pair{420, 240}, {380, 240}, {400, 220}, {400, 260}})
	{
		// The outline passes through the point or a neighbour of it.
		bool lit = false;
		for (int dy = -1; dy <= 1; ++dy)
			for (int dx = -1; dx <= 1; ++dx)
				lit = lit || at(x + dx, y + dy) == RED;
		EXPECT_TRUE(lit) << x << ", " << y;
	}
	// A larger radius needs more points: the cached array is rebuilt.
	gr_ucircle(i2f(400), i2f(240), i2f(40), RED);
	EXPECT_EQ(ogl_circle_points(i2f(40)), 22u);
	EXPECT_EQ(circle_va.count, 22u);
	ogl_free_cached_vertex_arrays();
	EXPECT_EQ(circle_va.count, 0u);
	EXPECT_FALSE(circle_va.points);
}

// Reticle units to screen pixels at 640 x 480 with size offset 0: the
// scale is trunc(270 / (4 / 3)) / 65536 of the 0..1 box.
struct unit_box
{
	float x0, y0, x1, y1;
};

constexpr double reticle_px = 202.0 / 65536 * W;

// The brightest red component inside a box of reticle units around the
// screen centre (y up), padded by a pixel.
int brightest(const unit_box &b)
{
	const int px0 = static_cast<int>(std::floor(W / 2 + b.x0 * reticle_px)) - 1;
	const int px1 = static_cast<int>(std::ceil(W / 2 + b.x1 * reticle_px)) + 1;
	const int py0 = static_cast<int>(std::floor(H / 2 - b.y1 * reticle_px)) - 1;
	const int py1 = static_cast<int>(std::ceil(H / 2 - b.y0 * reticle_px)) + 1;
	int best = 0;
	for (int y = py0; y <= py1; ++y)
		for (int x = px0; x <= px1; ++x)
			best = std::max(best, vktest::read_pixel(x, y)[0]);
	return best;
}

struct reticle_case
{
	int cross, primary, secondary;
	// Which parts are in the full colour: cross, inner strips, outer
	// strips, left, right and lower circles.
	bool full[6];
};

std::ostream &operator<<(std::ostream &o, const reticle_case &c)
{
	return o << "cross " << c.cross << " primary " << c.primary << " secondary " << c.secondary;
}

class GL2DReticle : public GL2D, public testing::WithParamInterface<reticle_case>
{
};

TEST_P(GL2DReticle, ReadyPartsInFullColourTheRestDim)
{
	const auto &c = GetParam();
	// Without blending the colours show as they are drawn: the full white
	// 255, the dim one half of it. Wide lines overlap where they meet, and
	// with blending the dim colour would add up there.
	glDisable(GL_BLEND);
	ogl_draw_vertex_reticle(c.cross, c.primary, c.secondary, WHITE, 0, 0);
	glEnable(GL_BLEND);
	// A lit part shades from the dim end to the full one: its brightest
	// pixel is well above the dim colour.
	constexpr int full_at_least = 200, dim = 128;
	const unit_box parts[6] = {
	    {-4, -4, -2, 2},        // cross, left half
	    {-9, -8.7f, -5.5f, -5}, // inner left strip, clear of the outer one
	    {-15, -9.5f, -11, -7},  // outer left strip, clear of the inner one
	    {-12, -4, -8, 0},       // left circle
	    {8, -4, 12, 0},         // right circle
	    {-2, -10, 2, -6},       // lower circle
	};
	const bool drawn[6] = {true, true, true, c.secondary <= 2, c.secondary <= 2, c.secondary > 2};
	for (unsigned i = 0; i < 6; ++i)
	{
		const int b = brightest(parts[i]);
		if (!drawn[i])
		{
			EXPECT_EQ(b, 0) << c << " part " << i;
		}
		else if (c.full[i])
		{
			EXPECT_GE(b, full_at_least) << c << " part " << i;
		}
		else
		{
			EXPECT_TRUE(near(b, dim)) << c << " part " << i;
		}
	}
	if (!c.cross && !c.primary && !c.secondary)
	{
		EXPECT_TRUE(near(brightest({-16, -11, 16, 3}), dim)) << "all dim";
		// Blended, the dim colour's alpha is halved too: a quarter of white
		// over black, approaching half where wide lines overlap.
		glClear(GL_COLOR_BUFFER_BIT);
		ogl_draw_vertex_reticle(0, 0, 0, WHITE, 0, 0);
		EXPECT_LE(brightest({-16, -11, 16, 3}), dim + colour_step());
		EXPECT_TRUE(near(vktest::read_pixel(W / 2 + static_cast<int>(12.5 * reticle_px), H / 2 + static_cast<int>(9 * reticle_px))[0], 64));
	}
	// Nothing outside the reticle.
	EXPECT_EQ(brightest({20, 10, 30, 20}), 0) << c;
	EXPECT_EQ(linedotscale, 1);
	GLfloat width = 0;
	glGetFloatv(GL_LINE_WIDTH, &width);
	EXPECT_EQ(width, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Screen, GL2DReticle, testing::ValuesIn(std::vector<reticle_case>{
                                                  {0, 0, 0, {false, false, false, false, false, false}},
                                                  {1, 1, 1, {true, true, false, true, false, false}},
                                                  {0, 2, 2, {false, true, true, false, true, false}},
                                                  {0, 0, 3, {false, false, false, false, false, false}},
                                                  {1, 0, 4, {true, false, false, false, false, true}},
                                              }));

TEST_F(GL2D, DepthTestToggles)
{
	ogl_toggle_depth_test(1);
	EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
	ogl_toggle_depth_test(0);
	EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

} // namespace
