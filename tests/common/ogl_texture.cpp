// The GL back end's arithmetic and texture records that need no GL
// context: power-of-two sizes, line thickness, pixel buffers, the mode
// list, the mode aspect, texel conversion, edge padding and the record
// pool.
#include "cargs.h"
#include "errors.h"
#include "gr.h"
#include "ogl_init.h"
#include "palette.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

using namespace vkc;

namespace
{

// Fatal messages also go to standard error, where death tests look.
void error_to_stderr(const char *text)
{
	std::fputs(text, stderr);
}

struct pow2_case
{
	unsigned n, want;
};

class Pow2ize : public testing::TestWithParam<pow2_case>
{
};

TEST_P(Pow2ize, SmallestPowerOfTwoOfAtLeastTwo)
{
	EXPECT_EQ(pow2ize(GetParam().n), GetParam().want) << "n = " << GetParam().n;
}

// Exact powers stay as they are and one more doubles: 1024 stays, 1025 gives 2048. 1 is raised to
// 2. The last two rows give 65536, which no longer fits in 16 bits.
INSTANTIATE_TEST_SUITE_P(Display, Pow2ize, testing::ValuesIn(std::vector<pow2_case>{
                                               {1, 2},
                                               {2, 2},
                                               {3, 4},
                                               {4, 4},
                                               {5, 8},
                                               {30, 32},
                                               {40, 64},
                                               {64, 64},
                                               {640, 1024},
                                               {1024, 1024},
                                               {1025, 2048},
                                               {65535, 65536},
                                               {65536, 65536},
                                           }));

struct mode_size_case
{
	unsigned w, h;
	int linedotscale;
	std::size_t texbuf_bytes;
};

class ModeSize : public testing::TestWithParam<mode_size_case>
{
};

TEST_P(ModeSize, LineThicknessAndPixelBuffer)
{
	const auto &c = GetParam();
	EXPECT_EQ(ogl_linedotscale(c.w, c.h), c.linedotscale) << c.w << "x" << c.h;
	// The buffer is shared state that lives until ogl_close_pixel_buffers, so each case closes it
	// before the next sets up its own size.
	ogl_init_pixel_buffers(c.w, c.h);
	EXPECT_EQ(ogl_texbuf_size(), c.texbuf_bytes) << c.w << "x" << c.h;
	// This one stops the test on failure, since the lines below read and write through the
	// pointer.
	ASSERT_NE(ogl_texbuf(), nullptr);
	// Zeroed, and all of it writable.
	EXPECT_EQ(ogl_texbuf()[c.texbuf_bytes - 1], 0);
	std::memset(ogl_texbuf(), 1, c.texbuf_bytes);
	ogl_close_pixel_buffers();
	EXPECT_EQ(ogl_texbuf(), nullptr);
}

// Each side is rounded up to a power of two, with 1024 and 256 as the least width and height, at 4
// bytes a texel: 640 x 480 gives 1024 x 512 x 4. The thickness fits the smaller of w / 640 and h /
// 480 in whole numbers, but at least 1: 1600 x 900 gives 2 and 1, so 1, while 1280 x 960 gives 2
// for both.
INSTANTIATE_TEST_SUITE_P(Display, ModeSize, testing::ValuesIn(std::vector<mode_size_case>{
                                                {256, 128, 1, 1024 * 256 * 4},
                                                {320, 200, 1, 1024 * 256 * 4},
                                                {640, 480, 1, 1024 * 512 * 4},
                                                {1024, 768, 1, 1024 * 1024 * 4},
                                                {1280, 960, 2, 2048 * 1024 * 4},
                                                {1600, 900, 1, 2048 * 1024 * 4},
                                                {2560, 1920, 4, 4096 * 2048 * 4},
                                            }));

struct aspect_case
{
	unsigned w, h;
	int ax, ay;
	// In 16.16 fixed point, so 0x10000 is 1.0.
	int32_t want;
};

class ModeAspect : public testing::TestWithParam<aspect_case>
{
};

TEST_P(ModeAspect, WidthTimesAspectXOverHeightTimesAspectY)
{
	const auto &c = GetParam();
	EXPECT_EQ(gr_mode_aspect(c.w, c.h, c.ax, c.ay), c.want) << c.w << "x" << c.h << " aspect " << c.ax << ":" << c.ay;
}

// 320 x 200 gives 960 / 800 = 1.2, which is 78643.2 in 16.16 and is cut to 78643. 1920 x 1080
// gives 5760 / 4320, or 1.333, hence 0x15555; with 9 and 16 both products are 17280 and the result
// is exactly 1.0.
INSTANTIATE_TEST_SUITE_P(Display, ModeAspect, testing::ValuesIn(std::vector<aspect_case>{
                                                  // The configured defaults (3 and 4) make a 4:3 mode square pixels.
                                                  {640, 480, 3, 4, 0x10000},
                                                  {320, 200, 3, 4, 78643},
                                                  {1920, 1080, 3, 4, 0x15555},
                                                  {1920, 1080, 9, 16, 0x10000},
                                              }));

TEST(ModeList, KeepsSizesInRangeInOrderAndAtMostFifty)
{
	// Three of these six pass. A height of 199 and a width of 319 fall one short of the smallest
	// mode, 320 x 200, and a width of 65535 is too large, although a height of 65520 is accepted.
	std::vector<screen_mode> offered = {{320, 199}, {320, 200}, {319, 240}, {1920, 1080}, {65535, 480}, {640, 65520}};
	for (unsigned i = 0; i < 60; ++i)
		offered.push_back({static_cast<uint16_t>(400 + i), 300});
	gr_mode_list_t modes{};
	const int n = gr_filter_modes(offered.data(), offered.size(), modes);
	// With the 60 sizes from the loop, 63 are acceptable, so the limit of 50 cuts the list. The
	// checks below read entries that are filled only if this holds.
	ASSERT_EQ(n, 50);
	EXPECT_EQ(modes[0], (screen_mode{320, 200}));
	EXPECT_EQ(modes[1], (screen_mode{1920, 1080}));
	EXPECT_EQ(modes[2], (screen_mode{640, 65520}));
	// The loop's sizes follow the three accepted ones, so index 3 + i holds width 400 + i, and
	// index 49 holds 446.
	EXPECT_EQ(modes[3], (screen_mode{400, 300}));
	// The 51st acceptable mode is not written.
	EXPECT_EQ(modes[49], (screen_mode{446, 300}));
	// Only the first three sizes are offered, and 320 x 200 is the one in range. The return value
	// counts accepted modes, not offered ones.
	gr_mode_list_t few{};
	EXPECT_EQ(gr_filter_modes(offered.data(), 3, few), 1);
}

// Texel conversion with a palette whose entry c is (c / 4, 63 - c / 4, 63).
class Conversion : public testing::Test
{
      protected:
	void SetUp() override
	{
		// Components stay within 0 to 63, and conversion multiplies them by 4. Four neighbouring
		// indices share a colour, so 254 and 255 are both (63, 0, 63) and differ only in how the
		// flags treat them.
		for (unsigned c = 0; c < 256; ++c)
			m_pal[c] = {static_cast<uint8_t>(c / 4), static_cast<uint8_t>(63 - c / 4), 63};
		// ogl_pal is a global pointer. TearDown puts the old value back, because m_pal goes away
		// with the fixture.
		m_saved = ogl_pal;
		ogl_pal = &m_pal;
	}
	void TearDown() override { ogl_pal = m_saved; }
	// The colour entry c converts to.
	std::vector<uint8_t> rgb(unsigned c) const { return {static_cast<uint8_t>(m_pal[c].r * 4), static_cast<uint8_t>(m_pal[c].g * 4), static_cast<uint8_t>(m_pal[c].b * 4)}; }
	palette_array_t m_pal;
	const palette_array_t *m_saved;
};

TEST_F(Conversion, OddSizedImageRepeatsItsLastColumnAndRowAndPadsTheRest)
{
	// 40 x 30 opaque: a 64 x 32 texture.
	const int w = 40, h = 30, tw = 64, th = 32;
	std::vector<uint8_t> img(w * h);
	// The remainder keeps the indices below 250, clear of 254 and 255, which flags can turn into
	// transparency.
	for (int y = 0; y < h; ++y)
		for (int x = 0; x < w; ++x)
			img[y * w + x] = static_cast<uint8_t>((x + y * 3) % 250);
	// 0xAA is 170, not a multiple of 4, so no palette colour converts to it and a texel left
	// unwritten fails the checks.
	std::vector<uint8_t> out(tw * th * 3, 0xAA);
	// The first w is the length of a source row; the size of the image and then the size of the
	// texture follow.
	ogl_filltexbuf(img.data(), out.data(), w, w, h, tw, th, GL_RGB, 0, 0, 0);
	// Output rows are tw texels long, not w, so the offset steps by the texture's width.
	const auto texel = [&](int x, int y)
	{ return std::vector<uint8_t>(out.begin() + (y * tw + x) * 3, out.begin() + (y * tw + x) * 3 + 3); };
	EXPECT_EQ(texel(0, 0), rgb(img[0]));
	EXPECT_EQ(texel(39, 29), rgb(img[29 * w + 39]));
	for (int y = 0; y < h; ++y)
		EXPECT_EQ(texel(40, y), rgb(img[y * w + 39])) << "row " << y;
	for (int x = 0; x < w; ++x)
		EXPECT_EQ(texel(x, 30), rgb(img[29 * w + x])) << "column " << x;
	const std::vector<uint8_t> black(3, 0);
	EXPECT_EQ(texel(41, 0), black);
	// The corner past both edges belongs to neither the repeated column nor the repeated row, so
	// it is black like the rest of the padding.
	EXPECT_EQ(texel(40, 30), black);
	EXPECT_EQ(texel(0, 31), black);
	EXPECT_EQ(texel(63, 31), black);
}

struct texel_case
{
	const char *name;
	uint8_t index;
	int flags;
	GLenum format;
	// Its length is also the number of bytes per texel in this format, which sizes the output
	// buffer: 4 for GL_RGBA, 1 for GL_LUMINANCE.
	std::vector<uint8_t> want;
};

class TexelConversion : public Conversion, public testing::WithParamInterface<texel_case>
{
};

TEST_P(TexelConversion, OneIndex)
{
	const auto &c = GetParam();
	// A 2 x 2 image of one index: every texel of the 2 x 2 texture.
	const uint8_t img[4] = {c.index, c.index, c.index, c.index};
	std::vector<uint8_t> out(4 * c.want.size(), 0xAA);
	ogl_filltexbuf(img, out.data(), 2, 2, 2, 2, 2, static_cast<int>(c.format), c.flags, 0, 0);
	EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + c.want.size()), c.want) << c.name;
}

// As colours, 254 and 255 are (63, 0, 63) times 4, or (252, 0, 252), and 7 is (1, 62, 63) times 4,
// or (4, 248, 252). The flags decide whether 254 and 255 mean transparency. With alpha, a
// super-transparent texel is white with alpha 0 and an ordinary transparent one is black with
// alpha 0. The luminance formats ignore the palette: a visible texel is 255.
INSTANTIATE_TEST_SUITE_P(Display, TexelConversion, testing::ValuesIn(std::vector<texel_case>{
                                                       {"transparent index", 255, BM_FLAG_TRANSPARENT, GL_RGBA, {0, 0, 0, 0}},
                                                       {"255 of an opaque bitmap", 255, 0, GL_RGBA, {252, 0, 252, 255}},
                                                       {"super-transparent", 254, BM_FLAG_SUPER_TRANSPARENT, GL_RGBA, {255, 255, 255, 0}},
                                                       {"254 without the flag is a colour", 254, BM_FLAG_TRANSPARENT, GL_RGBA, {252, 0, 252, 255}},
                                                       {"component 63 becomes 252", 0, 0, GL_RGB, {0, 252, 252}},
                                                       {"luminance", 7, 0, GL_LUMINANCE, {255}},
                                                       {"luminance transparent", 255, BM_FLAG_TRANSPARENT, GL_LUMINANCE, {0}},
                                                       {"luminance-alpha", 7, 0, GL_LUMINANCE_ALPHA, {255, 255}},
                                                       {"luminance-alpha super-transparent", 254, BM_FLAG_SUPER_TRANSPARENT, GL_LUMINANCE_ALPHA, {255, 0}},
                                                       {"transparent index without alpha", 255, BM_FLAG_TRANSPARENT, GL_RGB, {0, 0, 0}},
                                                       {"super-transparency without alpha, no index 254", 7, BM_FLAG_SUPER_TRANSPARENT | BM_FLAG_TRANSPARENT, GL_RGB, {4, 248, 252}},
                                                   }));

TEST_F(Conversion, SourceOffsetAndRowSizeSelectTheImage)
{
	// A 2 x 1 image at (1, 1) of rows of 4 bytes.
	const uint8_t src[] = {0, 0, 0, 0, 0, 8, 12, 0};
	std::vector<uint8_t> out(2 * 2 * 3);
	// Reading starts one row of 4 bytes plus 1 in, at src[5], so the texels are indices 8 and 12.
	// The image is as wide as the texture, which leaves no column to repeat, only a row.
	ogl_filltexbuf(src, out.data(), 4, 2, 1, 2, 2, GL_RGB, 0, 1, 1);
	std::vector<uint8_t> want = rgb(8);
	const auto b = rgb(12);
	want.insert(want.end(), b.begin(), b.end());
	want.insert(want.end(), want.begin(), want.end()); // the row below repeats it
	EXPECT_EQ(out, want);
}

using ConversionDeath = Conversion;

TEST_F(ConversionDeath, SuperTransparentTexelWithoutAlphaIsFatal)
{
	// The handler prints the message where EXPECT_DEATH can match it. Each fatal call runs in a
	// child process, so the test itself goes on to the second check.
	error_init(error_to_stderr);
	const uint8_t img[4] = {254, 254, 254, 254};
	std::vector<uint8_t> out(12);
	// GL_RGB has no alpha byte to mark a super-transparent texel. The flag alone is not fatal: the
	// table above converts index 7 with it.
	EXPECT_DEATH(ogl_filltexbuf(img, out.data(), 2, 2, 2, 2, 2, GL_RGB, BM_FLAG_SUPER_TRANSPARENT, 0, 0), "ogl_filltexbuf unhandled super-transparent texformat");
	// Without flags 254 is an ordinary colour, so the format is what fails here.
	EXPECT_DEATH(ogl_filltexbuf(img, out.data(), 2, 2, 2, 2, 2, 0x1234, 0, 0, 0), "ogl_filltexbuf unknown texformat");
}

// Alpha of texel i of an RGBA buffer, and its colour.
struct rgba_buffer
{
	int tw, th;
	std::vector<uint8_t> b;
	// Every texel starts as transparent black, so a test sets only the opaque ones.
	rgba_buffer(int w, int h)
	    : tw(w), th(h), b(w * h * 4, 0) {}
	// There is no range check: x must be below tw and y below th.
	uint8_t *at(int x, int y) { return &b[(y * tw + x) * 4]; }
	void set(int x, int y, uint8_t r, uint8_t g, uint8_t bl, uint8_t a)
	{
		uint8_t *p = at(x, y);
		p[0] = r;
		p[1] = g;
		p[2] = bl;
		p[3] = a;
	}
	std::vector<uint8_t> texel(int x, int y) { return std::vector<uint8_t>(at(x, y), at(x, y) + 4); }
};

TEST(EdgePadding, TransparentTexelsTakeANeighboursColourAndKeepAlphaZero)
{
	rgba_buffer buf(4, 4);
	buf.set(1, 1, 200, 0, 0, 255); // opaque red
	buf.set(3, 3, 0, 0, 90, 255);  // opaque blue, the last texel
	ogl_pad_transparent_edges(buf.b.data(), 4, 4);
	// Right of, left of, above and below the red texel.
	EXPECT_EQ(buf.texel(2, 1), (std::vector<uint8_t>{200, 0, 0, 0}));
	EXPECT_EQ(buf.texel(0, 1), (std::vector<uint8_t>{200, 0, 0, 0}));
	EXPECT_EQ(buf.texel(1, 0), (std::vector<uint8_t>{200, 0, 0, 0}));
	EXPECT_EQ(buf.texel(1, 2), (std::vector<uint8_t>{200, 0, 0, 0}));
	// Diagonals: below-right comes before above-left, and above-right
	// is the last choice.
	EXPECT_EQ(buf.texel(2, 2), (std::vector<uint8_t>{0, 0, 90, 0}));
	// The red texel is above-right of this one and no other neighbour is opaque, so the last
	// choice is the one used.
	EXPECT_EQ(buf.texel(0, 2), (std::vector<uint8_t>{200, 0, 0, 0}));
	// Left of the blue texel; the blue one itself is untouched.
	EXPECT_EQ(buf.texel(2, 3), (std::vector<uint8_t>{0, 0, 90, 0}));
	EXPECT_EQ(buf.texel(3, 3), (std::vector<uint8_t>{0, 0, 90, 255}));
	// The first texel is never padded, and a texel with no opaque
	// neighbour stays black.
	EXPECT_EQ(buf.texel(0, 0), (std::vector<uint8_t>{0, 0, 0, 0}));
	// The red that (2, 1) took does not count here, since its alpha is still 0.
	EXPECT_EQ(buf.texel(3, 0), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(EdgePadding, LeftAndRightWrapAcrossRowEnds)
{
	rgba_buffer buf(4, 4);
	// (0, 2) is texel 8 in memory and (3, 1) is texel 7. Left and right mean one texel back or on,
	// regardless of row ends, so the two are neighbours.
	buf.set(0, 2, 0, 77, 0, 255);
	ogl_pad_transparent_edges(buf.b.data(), 4, 4);
	// The last texel of the row above is the next texel in memory.
	EXPECT_EQ(buf.texel(3, 1), (std::vector<uint8_t>{0, 77, 0, 0}));
}

// The record pool, without GL: records that never got a GL texture.
class TexturePool : public testing::Test
{
      protected:
	// The table and its cursor are global. Resetting them before and after gives each test free
	// records and keeps its made-up widths from reaching later tests.
	void SetUp() override { ogl_init_texture_list_internal(); }
	void TearDown() override { ogl_init_texture_list_internal(); }
};

TEST_F(TexturePool, FreshRecordsAreFreeAndTheCursorStaysOnTheOneFound)
{
	ogl_texture *a = ogl_get_free_texture();
	EXPECT_EQ(a, &ogl_texture_list[0]);
	EXPECT_EQ(a->handle, 0u);
	EXPECT_EQ(a->w, 0);
	EXPECT_FLOAT_EQ(a->prio, 0.3f);
	EXPECT_EQ(a->wrapstate, -1);
	// Still free: the same record again.
	EXPECT_EQ(ogl_get_free_texture(), a);
	// Finding a record does not reserve it. Giving it a width does, so a caller must do this
	// before asking for another.
	ogl_init_texture(*a, 8, 8, 0);
	ogl_texture *b = ogl_get_free_texture();
	EXPECT_EQ(b, &ogl_texture_list[1]);
	// Flags of 0 select a format without alpha; OGL_FLAG_ALPHA below selects GL_RGBA.
	EXPECT_EQ(a->format, static_cast<GLenum>(GL_RGB));
	ogl_init_texture(*b, 8, 8, OGL_FLAG_ALPHA);
	EXPECT_EQ(b->format, static_cast<GLenum>(GL_RGBA));
	EXPECT_EQ(b->lw, 8);
}

TEST_F(TexturePool, SearchWrapsAroundTheTable)
{
	// A width other than 0 marks a record as taken even without a GL texture, so only record 0
	// stays free.
	for (std::size_t i = 1; i < OGL_TEXTURE_LIST_SIZE; ++i)
		ogl_texture_list[i].w = 1;
	// The search starts here, finds everything from 5 to the end taken and has to go on at 0;
	// stopping at the end would miss the free record.
	ogl_texture_list_cur = 5;
	EXPECT_EQ(ogl_get_free_texture(), &ogl_texture_list[0]);
}

TEST_F(TexturePool, FullTableIsFatal)
{
	error_init(error_to_stderr);
	// With no record free, the search has to end after one trip round the table and report the
	// error instead of circling.
	for (auto &t : ogl_texture_list)
		t.w = 1;
	EXPECT_DEATH(ogl_get_free_texture(), "OGL: texture list full!");
}

TEST_F(TexturePool, RecordsWithoutAGLTextureGoBackToThePool)
{
	// A bitmap that reserved a record (or whose GL texture a mode change
	// dropped) returns it when it is freed, so that such records do not
	// pile up.
	for (int round = 0; round < 3; ++round)
	{
		grs_main_bitmap bm;
		gr_init_bitmap_alloc(bm, bm_mode::linear, 0, 0, 16, 16, 16);
		bm.gltexture = ogl_get_free_texture();
		// Nothing is uploaded, so it is the width alone that marks the record as taken.
		ogl_init_texture(*bm.gltexture, 16, 16, 0);
		// Kept aside, since freeing the bitmap clears bm.gltexture and the record is checked
		// afterwards.
		ogl_texture *const t = bm.gltexture;
		grs_subbitmap sub{};
		gr_init_sub_bitmap(sub, bm, 0, 0, 8, 8);
		// The lookup on a sub-bitmap leads to the record of its root.
		EXPECT_EQ(ogl_bitmap_texture(sub), t);
		// Freeing a sub-bitmap's texture only forgets the root's record.
		ogl_freebmtexture(sub);
		EXPECT_EQ(sub.gltexture, nullptr);
		// The root still uses the record, so it must stay taken; releasing it here would let
		// another bitmap claim it.
		EXPECT_EQ(t->w, 16);
		ogl_smash_texture_list_internal();
		gr_free_bitmap_data(bm);
		EXPECT_EQ(bm.gltexture, nullptr);
		EXPECT_EQ(t->w, 0);
		// Getting the first record again in each round shows that none was left taken; a leak
		// would move the answer to the second.
		EXPECT_EQ(ogl_get_free_texture(), &ogl_texture_list[0]);
	}
}

TEST_F(TexturePool, SettingNewPixelsDropsTheTexture)
{
	grs_main_bitmap bm;
	gr_init_bitmap_alloc(bm, bm_mode::linear, 0, 0, 4, 4, 4);
	bm.gltexture = ogl_get_free_texture();
	ogl_init_texture(*bm.gltexture, 4, 4, 0);
	uint8_t other[4 * 4] = {};
	// Kept because gr_set_bitmap_data replaces the bitmap's pointer to its own allocation.
	uint8_t *const own = bm.bm_mdata;
	gr_set_bitmap_data(bm, other);
	// A texture made from the old pixels would show the wrong image, so the bitmap lets go of it
	// and the record returns to the pool.
	EXPECT_EQ(bm.gltexture, nullptr);
	EXPECT_EQ(ogl_texture_list[0].w, 0);
	// Gives the allocated pixels back to the bitmap, which would otherwise be left pointing at an
	// array on the stack.
	gr_set_bitmap_data(bm, own);
}

} // namespace
