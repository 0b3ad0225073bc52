// Text drawn on the screen canvas under a private X server and read back:
// each of the five generated game fonts, colour codes, centring, the
// underline bar and the render statistics overlay.
#include "cargs.h"
#include "cgamecfg.h"
#include "gen-font.h"
#include "gl-screen.h"
#include "gr-draw.h"
#include "gr-font.h"
#include "ogl-draw.h"
#include "ogl_init.h"
#include "palette.h"
#include "physfs-fixture.h"
#include "physfsx.h"
#include "vkgen.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace vkc;

namespace
{

constexpr unsigned W = 640, H = 480;

enum : uint8_t
{
	BLACK = 0,
	RED = 1,
	WHITE = 4,
	YELLOW = 5,
};

// Every entry not listed is black, so the nearest colour of anything drawn
// is one of these.
palette_array_t test_palette()
{
	palette_array_t p{};
	p[RED] = {63, 0, 0};
	p[2] = {0, 63, 0};
	p[3] = {0, 0, 63};
	p[WHITE] = {63, 63, 63};
	p[YELLOW] = {63, 63, 0};
	return p;
}

bool black(const vktest::rgb &c)
{
	return c[0] < 16 && c[1] < 16 && c[2] < 16;
}

// The box of the pixels that are not black in a region (empty when
// left > right).
// The colour of the brightest pixel in the w x h cell at (x0, y0).
vktest::rgb first_lit(int x0, int y0, int w, int h)
{
	vktest::rgb best{};
	for (int y = y0; y < y0 + h; ++y)
		for (int x = x0; x < x0 + w; ++x)
		{
			const vktest::rgb p = vktest::read_pixel(x, y);
			if (p[0] + p[1] + p[2] > best[0] + best[1] + best[2])
				best = p;
		}
	return best;
}

struct box
{
	int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
	bool empty() const { return left > right; }
};

box lit_box(int x0, int y0, int w, int h)
{
	std::vector<uint8_t> p(static_cast<std::size_t>(w) * h * 4);
	glReadPixels(x0, static_cast<GLint>(H) - y0 - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
	box b;
	for (int row = 0; row < h; ++row)
		for (int x = 0; x < w; ++x)
		{
			const uint8_t *const q = &p[(static_cast<std::size_t>(h - 1 - row) * w + x) * 4];
			if (q[0] < 16 && q[1] < 16 && q[2] < 16)
				continue;
			b.left = std::min(b.left, x0 + x);
			b.right = std::max(b.right, x0 + x);
			b.top = std::min(b.top, y0 + row);
			b.bottom = std::max(b.bottom, y0 + row);
		}
	return b;
}

class DrawText : public testing::Test
{
      protected:
	static void SetUpTestSuite()
	{
		if (!s_screen.open(W, H))
			return;
		s_files.open();
		s_files.put_all(vkgen::sample_font_files());
		CGameCfg.TexFilt = 0;
		gr_palette = test_palette();
		gr_palette_load(gr_palette);
		// The five fonts in their low-resolution files, read after the
		// palette so that coloured glyphs match it.
		static const char *const names[MAX_FONTS] = {"font1-1.fnt", "font2-1.fnt", "font2-2.fnt", "font2-3.fnt", "font3-1.fnt"};
		for (unsigned i = 0; i < MAX_FONTS; ++i)
		{
			s_fonts[i] = gr_init_font(names[i]);
			if (!s_fonts[i])
			{
				s_screen.error = std::string("cannot load ") + names[i];
				return;
			}
		}
		s_ready = true;
	}
	static void TearDownTestSuite()
	{
		for (auto &f : s_fonts)
			gr_close_font(std::move(f));
		Gamefonts[4].reset();
		s_screen.close();
		s_files.close();
		s_ready = false;
	}
	void SetUp() override
	{
		if (!s_ready)
			VKTEST_MISSING() << "no X server or display: " << s_screen.error;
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
		FNTScaleX = FNTScaleY = 1.0f;
		CGameArg.DbgRenderStats = false;
		CGameArg.DbgGlReadPixelsOk = false;
	}
	static void use_font(unsigned i, int fg)
	{
		gr_set_curfont(s_fonts[i].get());
		gr_set_fontcolor(fg, -1);
	}

	static inline vktest::gl_screen s_screen;
	static inline vktest::physfs_suite_dir s_files;
	static inline bool s_ready;
	static inline std::array<grs_font_ptr, MAX_FONTS> s_fonts;
};

class DrawTextFont : public DrawText, public testing::WithParamInterface<unsigned>
{
};

// Every font draws inside the box it measures, starting at the pen; mono
// glyphs take the foreground colour, coloured ones keep their own.
TEST_P(DrawTextFont, TextLiesInItsMeasuredBox)
{
	const unsigned i = GetParam();
	use_font(i, WHITE);
	const char *const text = "SCORE: 1,250 \x80\xfe";
	int w, h;
	gr_get_string_size(text, &w, &h, nullptr);
	gr_string(100, 100, text);
	const box b = lit_box(80, 80, w + 40, h + 40);
	ASSERT_FALSE(b.empty()) << "font " << i;
	EXPECT_GE(b.left, 100) << "font " << i;
	EXPECT_LE(b.left, 100 + s_fonts[i]->ft_w / 2) << "font " << i;
	EXPECT_GE(b.top, 100) << "font " << i;
	EXPECT_LT(b.right, 100 + w) << "font " << i;
	EXPECT_LT(b.bottom, 100 + h) << "font " << i;
	// The glyphs above 0x7E are there too: the last one ends near the
	// measured width.
	EXPECT_GT(b.right, 100 + w - s_fonts[i]->ft_w - 2) << "font " << i;
	// A lit pixel of the first glyph, the S.
	const vktest::rgb edge = first_lit(100, 100, s_fonts[i]->ft_w, s_fonts[i]->ft_h);
	if (s_fonts[i]->ft_flags & FT_COLOR)
		EXPECT_FALSE(black(edge)) << "font " << i;
	else
		EXPECT_TRUE(edge[0] > 240 && edge[1] > 240 && edge[2] > 240) << "font " << i << ": " << edge[0] << "," << edge[1] << "," << edge[2];
}

INSTANTIATE_TEST_SUITE_P(Font, DrawTextFont, testing::Values(0u, 1u, 2u, 3u, 4u));

void collect(void *context, const text_draw_op &op)
{
	static_cast<std::vector<text_draw_op> *>(context)->push_back(op);
}

TEST_F(DrawText, ColourCodesChangeTheGlyphColour)
{
	use_font(1, WHITE);
	const char *const text = "A\x01\x01"
	                         "BC\x04"
	                         "D";
	gr_string(50, 60, text);
	std::vector<text_draw_op> ops;
	ogl_string_layout(*s_fonts[1], 50, 60, text, W, WHITE, collect, &ops);
	ASSERT_EQ(ops.size(), 4u);
	const bool want_red[] = {false, true, true, false};
	for (std::size_t k = 0; k < ops.size(); ++k)
	{
		// The brightest pixel of each glyph.
		const vktest::rgb p = first_lit(ops[k].x, ops[k].y, ops[k].w, ops[k].h);
		EXPECT_GT(p[0], 240) << "glyph " << k;
		if (want_red[k])
			EXPECT_TRUE(p[1] < 16 && p[2] < 16) << "glyph " << k << " is not red";
		else
			EXPECT_TRUE(p[1] > 240 && p[2] > 240) << "glyph " << k << " is not white";
	}
}

TEST_F(DrawText, CentredLinesAndTheUnderline)
{
	use_font(3, WHITE);
	FNTScaleX = FNTScaleY = 2.0f;
	gr_string(GR_CENTER_X, 200, "MENU\nNEW GAME");
	const int advance = gr_line_advance(*s_fonts[3]);
	const box first = lit_box(0, 200, W, advance);
	const box second = lit_box(0, 200 + advance, W, advance);
	ASSERT_FALSE(first.empty());
	ASSERT_FALSE(second.empty());
	// Each line is centred on its own: equal margins, within the unlit last
	// column of the last glyph.
	EXPECT_LE(std::abs(first.left - (static_cast<int>(W) - 1 - first.right)), 2 * 2 + 1);
	EXPECT_LE(std::abs(second.left - (static_cast<int>(W) - 1 - second.right)), 2 * 2 + 1);
	EXPECT_LT(second.left, first.left);

	glClear(GL_COLOR_BUFFER_BIT);
	FNTScaleX = FNTScaleY = 1.0f;
	use_font(1, WHITE);
	gr_string(300, 50, "\x03 ");
	// A blank glyph, so only the bar shows: rows baseline + 2 and + 3.
	const grs_font &f = *s_fonts[1];
	const box bar = lit_box(290, 40, 40, 30);
	ASSERT_FALSE(bar.empty());
	EXPECT_EQ(bar.left, 300);
	EXPECT_EQ(bar.top, 50 + f.ft_baseline + 2);
	EXPECT_EQ(bar.bottom, 50 + f.ft_baseline + 3);
}

TEST_F(DrawText, RenderStatsOverlayShowsOnTheFrame)
{
	Gamefonts[4] = std::move(s_fonts[4]);
	CGameArg.DbgRenderStats = true;
	CGameArg.DbgGlReadPixelsOk = true;
	gr_flip();
	s_fonts[4] = std::move(Gamefonts[4]);
	const vktest::presented_frame f = vktest::last_frame();
	ASSERT_EQ(f.w, W) << "no frame presented";
	// Four lines of the small font (5 rows, one row apart) at the top left;
	// nothing below them.
	const auto lit_row = [&](unsigned y)
	{
		for (unsigned x = 0; x < 200; ++x)
			if (const vktest::rgb c = f.at(x, y); c[0] > 200 && c[1] > 200 && c[2] > 200)
				return true;
		return false;
	};
	for (unsigned line = 0; line < 4; ++line)
	{
		bool lit = false;
		for (unsigned y = 1 + 6 * line; y < 6 + 6 * line; ++y)
			lit = lit || lit_row(y);
		EXPECT_TRUE(lit) << "line " << line;
	}
	EXPECT_FALSE(lit_row(30));
}

} // namespace
