// Text drawn on the screen canvas under a private X server and read back:
// each of the five generated game fonts, colour codes, centring, the
// underline bar and the render statistics overlay.
#include "cargs.h"
#include "cgamecfg.h"
#include "gen-font.h"
#include "gr-draw.h"
#include "gr-font.h"
#include "ogl-draw.h"
#include "ogl_init.h"
#include "palette.h"
#include "physfsx.h"
#include "process.h"
#include "sdl-display.h"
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

struct rgb8
{
	int r, g, b;
	bool black() const { return r < 16 && g < 16 && b < 16; }
};

rgb8 read_rgb(unsigned x, unsigned y)
{
	uint8_t p[4] = {};
	glReadPixels(static_cast<GLint>(x), static_cast<GLint>(H - 1 - y), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
	return {p[0], p[1], p[2]};
}

// The box of the pixels that are not black in a region (empty when
// left > right).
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
		if (const char *const driver = std::getenv("SDL_VIDEODRIVER"))
			s_driver = driver;
		unsetenv("SDL_VIDEODRIVER");
		if (SDL_WasInit(SDL_INIT_VIDEO))
			SDL_QuitSubSystem(SDL_INIT_VIDEO);
		if (!vktest::start_x_and_sdl(s_x, s_error))
			return;
		s_dir = std::make_unique<vktest::temp_dir>();
		for (const auto &e : vkgen::sample_font_files())
			vkgen::write_file(*s_dir / e.name, e.data);
		s_physfs = !PHYSFS_isInit();
		if (s_physfs)
			PHYSFS_init("vktest");
		PHYSFS_mount(s_dir->path().c_str(), nullptr, 0);
		CGameArg.DbgBpp = 32;
		CGameArg.SysWindow = true;
		gr_init_platform(true);
		gr_set_gl_attributes(false);
		gr_init_screen();
		screen_mode mode{W, H};
		if (!gr_set_mode_screen(mode, 3, 4) || gr_set_mode_display(W, H) < 0)
		{
			s_error = "no display";
			return;
		}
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
				s_error = std::string("cannot load ") + names[i];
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
		if (s_x && s_ready)
			gr_close();
		if (s_x)
			SDL_Quit();
		if (s_dir)
			PHYSFS_unmount(s_dir->path().c_str());
		if (s_physfs)
			PHYSFS_deinit();
		if (!s_driver.empty())
			setenv("SDL_VIDEODRIVER", s_driver.c_str(), 1);
		s_dir.reset();
		s_x.reset();
		s_ready = false;
	}
	void SetUp() override
	{
		if (!s_ready)
			GTEST_SKIP() << "no X server or display: " << s_error;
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

	static inline std::unique_ptr<vktest::xvfb> s_x;
	static inline std::unique_ptr<vktest::temp_dir> s_dir;
	static inline std::string s_error, s_driver;
	static inline bool s_ready, s_physfs;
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
	EXPECT_EQ(b.left, 100) << "font " << i;
	EXPECT_EQ(b.top, 100) << "font " << i;
	EXPECT_LT(b.right, 100 + w) << "font " << i;
	EXPECT_LT(b.bottom, 100 + h) << "font " << i;
	// The glyphs above 0x7E are there too: the last one ends near the
	// measured width.
	EXPECT_GT(b.right, 100 + w - s_fonts[i]->ft_w - 2) << "font " << i;
	const rgb8 edge = read_rgb(100, 101);
	if (s_fonts[i]->ft_flags & FT_COLOR)
		EXPECT_FALSE(edge.black()) << "font " << i;
	else
		EXPECT_TRUE(edge.r > 240 && edge.g > 240 && edge.b > 240) << "font " << i << ": " << edge.r << "," << edge.g << "," << edge.b;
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
		// The left column of each sample glyph is set on every row.
		const rgb8 p = read_rgb(static_cast<unsigned>(ops[k].x), static_cast<unsigned>(ops[k].y + 1));
		EXPECT_GT(p.r, 240) << "glyph " << k;
		if (want_red[k])
			EXPECT_TRUE(p.g < 16 && p.b < 16) << "glyph " << k << " is not red";
		else
			EXPECT_TRUE(p.g > 240 && p.b > 240) << "glyph " << k << " is not white";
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
	std::unique_ptr<uint8_t[]> bgr;
	unsigned w = 0, h = 0;
	ASSERT_TRUE(ogl_read_last_frame(bgr, w, h));
	ASSERT_EQ(w, W);
	// Four lines of the small font (5 rows, one row apart) at the top left;
	// nothing below them.
	const auto lit_row = [&](unsigned y)
	{
		const uint8_t *const row = &bgr[static_cast<std::size_t>(h - 1 - y) * w * 3];
		for (unsigned x = 0; x < 200; ++x)
			if (row[x * 3] > 200 && row[x * 3 + 1] > 200 && row[x * 3 + 2] > 200)
				return true;
		return false;
	};
	for (unsigned line = 0; line < 4; ++line)
		EXPECT_TRUE(lit_row(1 + 6 * line)) << "line " << line;
	EXPECT_FALSE(lit_row(30));
}

} // namespace
