// Text drawing without GL: where GL drawing puts each glyph and underline
// bar, and the software renderer's pixels on memory canvases.
#include "gr-font.h"
#include "gen-font.h"
#include "gr-draw.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace vkc;

namespace
{

// A proportional, kerned mono font of "A" to "V" (glyph i is i % 5 + 2
// pixels wide, 3 rows, baseline 6, nominal width 6) with the pair (A, V)
// kerned to 5.
vkgen::font_spec kerned_spec()
{
	vkgen::font_spec s;
	s.w = 6;
	s.h = 3;
	s.flags = FT_PROPORTIONAL | FT_KERNED;
	s.minchar = 'A';
	s.maxchar = 'V';
	for (int i = 0; i <= 'V' - 'A'; ++i)
	{
		const int w = i % 5 + 2;
		s.widths.push_back(static_cast<int16_t>(w));
		// Rows are padded to whole bytes. All widths here are 2 to 6, so each glyph takes 3 bytes.
		s.glyph_data.insert(s.glyph_data.end(), 3 * ((w + 7) / 8), 0xff);
	}
	// The pair is given as offsets from minchar, and the 5 replaces the advance of the first
	// glyph: V starts 5 pixels after A, not 2.
	s.kerning = {{0, 'V' - 'A', 5}};
	return s;
}

grs_font_ptr read(const vkgen::font_spec &s)
{
	const vkgen::bytes f = vkgen::font_file(s);
	return gr_internal_init_font("test.fnt", f);
}

std::string describe(const text_draw_op &op)
{
	std::ostringstream o;
	// A negative glyph marks an underline bar. Other values count from the font's first character,
	// so the letters are right only for fonts that start at 'A'.
	if (op.glyph < 0)
		o << "bar";
	else
		o << static_cast<char>('A' + op.glyph);
	o << "@" << op.x << "," << op.y << " " << op.w << "x" << op.h << " c" << op.color;
	return o.str();
}

void collect(void *context, const text_draw_op &op)
{
	// The context must point to a vector of strings, as the cast cannot check it.
	static_cast<std::vector<std::string> *>(context)->push_back(describe(op));
}

struct layout_case
{
	const char *what;
	const char *text;
	int x;
	float scale;
	std::vector<std::string> want;
};

std::ostream &operator<<(std::ostream &o, const layout_case &c)
{
	return o << c.what;
}

class TextLayout : public testing::TestWithParam<layout_case>
{
      protected:
	void TearDown() override
	{
		// Scale and small font are globals that also affect line spacing, so a value left behind
		// would shift the lines of the next test.
		FNTScaleX = FNTScaleY = 1.0f;
		Gamefonts[4].reset();
	}
};

// Drawn from y 20 in colour 7 on a canvas 25 wide. Widths: A 2, B 3, C 4,
// V 3; characters outside the font advance by half the nominal width.
TEST_P(TextLayout, GlyphsAndBars)
{
	const layout_case &c = GetParam();
	const grs_font_ptr font = read(kerned_spec());
	ASSERT_TRUE(font);
	FNTScaleX = FNTScaleY = c.scale;
	std::vector<std::string> got;
	ogl_string_layout(*font, c.x, 20, c.text, 25, 7, collect, &got);
	EXPECT_EQ(got, c.want) << c.what;
}

// Centring truncates: "AB" is 5 wide and starts at (25 - 5) / 2 = 10, "CCCC" is 16 wide and starts
// at 4. The z is unknown and moves the pen by 3, so B lands on 5. A bar is as wide as the nominal
// 6, not as the glyph above it, and sits at 20 + baseline 6 + 2 = 28. Colour byte 0x80 must come
// out as 128, not as a negative number. The literals are split because a hex escape would swallow
// a following A or B as another digit.
const layout_case layout_cases[] = {
    {"pen advances by widths", "ABC", 10, 1, {"A@10,20 2x3 c7", "B@12,20 3x3 c7", "C@15,20 4x3 c7"}},
    {"kerned pair, scaled", "AVB", 10, 2, {"A@10,20 4x6 c7", "V@20,20 6x6 c7", "B@26,20 6x6 c7"}},
    {"newline returns to x", "AB\nC", 10, 1, {"A@10,20 2x3 c7", "B@12,20 3x3 c7", "C@10,23 4x3 c7"}},
    {"each line centred", "AB\nCCCC", GR_CENTER_X, 1, {"A@10,20 2x3 c7", "B@12,20 3x3 c7", "C@4,23 4x3 c7", "C@8,23 4x3 c7", "C@12,23 4x3 c7", "C@16,23 4x3 c7"}},
    {"colour code, then restore", "\x01\x80"
                                  "AB\x04"
                                  "C",
     0,
     1,
     {"A@0,20 2x3 c128", "B@2,20 3x3 c128", "C@5,20 4x3 c7"}},
    {"underline bar below the next glyph", "A\x03"
                                           "B",
     0,
     1,
     {"A@0,20 2x3 c7", "bar@2,28 6x1 c7", "B@2,20 3x3 c7"}},
    {"spacing code ignored", "\x02"
                             "5A\x05\x06"
                             "B",
     0,
     1,
     {"A@0,20 2x3 c7", "B@2,20 3x3 c7"}},
    {"outside the font", "AzB", 0, 1, {"A@0,20 2x3 c7", "B@5,20 3x3 c7"}},
    {"ends inside a colour code", "AB\x01", 0, 1, {"A@0,20 2x3 c7", "B@2,20 3x3 c7"}},
    {"ends inside a spacing code", "A\x02", 0, 1, {"A@0,20 2x3 c7"}},
    {"ends after underline", "A\x03", 0, 1, {"A@0,20 2x3 c7", "bar@2,28 6x1 c7"}},
};

INSTANTIATE_TEST_SUITE_P(Font, TextLayout, testing::ValuesIn(layout_cases));

TEST_F(TextLayout, LinesAdvanceByTheSmallFontToo)
{
	const grs_font_ptr font = read(kerned_spec());
	vkgen::font_spec small = kerned_spec();
	small.h = 11;
	// One byte per row and glyph, so the size must grow from 3 to 11 rows along with h. The glyphs
	// are blank, as only the height matters.
	small.glyph_data.assign(small.glyph_data.size() / 3 * 11, 0);
	Gamefonts[4] = read(small);
	ASSERT_TRUE(font && Gamefonts[4]);
	// trunc(11 / 5 * 1.5 + 1.5 * 3) = 7, the same as the measured height
	// of one more line.
	FNTScaleY = 1.5f;
	EXPECT_EQ(gr_line_advance(*font), 7);
	std::vector<std::string> got;
	ogl_string_layout(*font, 0, 0, "A\n\nB", 25, 7, collect, &got);
	// The empty line still counts, so B is two advances down at 14. Only the vertical scale is
	// set: widths stay 2 and 3, and the height is 4.5 cut to 4.
	EXPECT_EQ(got, (std::vector<std::string>{"A@0,0 2x4 c7", "B@0,14 3x4 c7"}));
}

// A memory canvas filled with colour 9, drawn in the software renderer.
class SoftwareText : public testing::Test
{
      protected:
	static constexpr int W = 10, H = 6;
	void SetUp() override
	{
		// Fixed width 3, 2 rows, baseline 0: "A" is ### / #.#, "B" .#. / ###.
		vkgen::font_spec s;
		s.w = 3;
		s.h = 2;
		s.baseline = 0;
		s.minchar = 'A';
		s.maxchar = 'B';
		// Two rows for A followed by two for B. The font is not proportional, so no widths are
		// given.
		s.glyph_data = vkgen::font_mono_glyph({"###", "#.#", ".#.", "###"});
		m_font = read(s);
		ASSERT_TRUE(m_font);
		m_canvas = gr_create_canvas(W, H);
		// Has to be read before the new canvas is made current, so that TearDown can put it back
		// before m_canvas is destroyed.
		m_saved = grd_curcanv;
		gr_set_current_canvas(*m_canvas);
		gr_clear_canvas(9);
		gr_set_curfont(m_font.get());
	}
	void TearDown() override
	{
		grd_curcanv = m_saved;
	}
	// The canvas as rows of digits (colour 9 shown as '.').
	std::vector<std::string> picture() const
	{
		std::vector<std::string> rows;
		for (int y = 0; y < H; ++y)
		{
			std::string row;
			for (int x = 0; x < W; ++x)
			{
				const uint8_t p = m_canvas->cv_bitmap.bm_data[y * m_canvas->cv_bitmap.bm_rowsize + x];
				// Only the last digit is shown, which is enough for the colours 1, 2 and 5 used in
				// the cases.
				row += p == 9 ? '.' : static_cast<char>('0' + p % 10);
			}
			rows.push_back(row);
		}
		return rows;
	}
	grs_font_ptr m_font;
	grs_canvas_ptr m_canvas;
	grs_canvas *m_saved = nullptr;
};

struct software_case
{
	const char *what;
	const char *text;
	// A bg of -1 leaves the pixels between the strokes as they were.
	int x, y, bg;
	std::vector<std::string> want;
};

std::ostream &operator<<(std::ostream &o, const software_case &c)
{
	return o << c.what;
}

class SoftwareTextCase : public SoftwareText, public testing::WithParamInterface<software_case>
{
};

TEST_P(SoftwareTextCase, Pixels)
{
	const software_case &c = GetParam();
	gr_set_fontcolor(1, c.bg);
	gr_string(c.x, c.y, c.text);
	EXPECT_EQ(picture(), c.want) << c.what;
}

// Unlike the GL layout, this renderer obeys the spacing code: the digit 1 adds one row, so B
// starts at row 3 instead of 2. The bar covers two rows, baseline 0 + 2 and + 3, and only the 3
// columns of A's cell. Text starting at -2 shows just the last column of A, and then B from column
// 1. Centring gives (10 - 3) / 2 = 3.
const software_case software_cases[] = {
    {"background drawn", "AB", 1, 1, 2, {"..........", ".111212...", ".121111...", "..........", "..........", ".........."}},
    {"transparent background", "AB", 1, 1, -1, {"..........", ".111.1....", ".1.1111...", "..........", "..........", ".........."}},
    {"clipped at the left and bottom", "AB", -2, 4, -1, {"..........", "..........", "..........", "..........", "1.1.......", "1111......"}},
    {"clipped at the right", "BA", 8, 0, -1, {".........1", "........11", "..........", "..........", "..........", ".........."}},
    {"entirely outside", "AB", 11, 0, 2, {"..........", "..........", "..........", "..........", "..........", ".........."}},
    {"second line", "A\nB", 0, 0, -1, {"111.......", "1.1.......", ".1........", "111.......", "..........", ".........."}},
    {"extra line rows", "\x02"
                        "1A\nB",
     0,
     0,
     -1,
     {"111.......", "1.1.......", "..........", ".1........", "111.......", ".........."}},
    {"colour code and restore", "\x01\x05"
                                "A\x04"
                                "B",
     0,
     0,
     -1,
     {"555.1.....", "5.5111....", "..........", "..........", "..........", ".........."}},
    {"underline fills rows 2 and 3 of the next cell", "\x03"
                                                      "AB",
     0,
     0,
     -1,
     {"111.1.....", "1.1111....", "111.......", "111.......", "..........", ".........."}},
    {"centred", "A", GR_CENTER_X, 0, -1, {"...111....", "...1.1....", "..........", "..........", "..........", ".........."}},
    {"ends inside a code", "A\x01", 0, 0, -1, {"111.......", "1.1.......", "..........", "..........", "..........", ".........."}},
};

INSTANTIATE_TEST_SUITE_P(Font, SoftwareTextCase, testing::ValuesIn(software_cases));

TEST(Font, PrintCutsAt999Characters)
{
	// One-pixel glyphs on a canvas wider than the text.
	vkgen::font_spec s;
	s.w = 1;
	s.h = 1;
	s.minchar = s.maxchar = 'A';
	// The top bit is the leftmost pixel, so each character lights exactly one column and the
	// column index equals the character index.
	s.glyph_data = {0x80};
	const grs_font_ptr font = read(s);
	ASSERT_TRUE(font);
	// Wider than the 1005 characters, so the text can only end early through the cut and not
	// through clipping.
	grs_canvas_ptr canvas = gr_create_canvas(1100, 1);
	grs_canvas *const saved = grd_curcanv;
	gr_set_current_canvas(*canvas);
	gr_clear_canvas(0);
	gr_set_curfont(font.get());
	gr_set_fontcolor(1, -1);
	const std::string text(1005, 'A');
	gr_printt(0, 0, "%s", text.c_str());
	const uint8_t *const row = canvas->cv_bitmap.bm_data;
	// Index 998 is the 999th character, the last one kept.
	EXPECT_EQ(row[998], 1);
	EXPECT_EQ(row[999], 0);
	// Without this the pixels of the first call would satisfy the check of the second.
	gr_clear_canvas(0);
	gr_uprintt(0, 0, "%s%d", text.c_str(), 1);
	EXPECT_EQ(row[998], 1);
	EXPECT_EQ(row[999], 0);
	// The local canvas is about to be destroyed, so the global must stop pointing at it.
	grd_curcanv = saved;
}

} // namespace
