// Fonts: reading font files, the atlas layout and measuring text.
#include "gr-font.h"
#include "console.h"
#include "errors.h"
#include "gen-font.h"
#include "palette.h"
#include "physfs-fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

using namespace vkc;

namespace
{

// The newest console line.
std::string last_log()
{
	return con_buffer[CON_LINES_MAX - 1].line.data();
}

// A proportional, kerned mono font of "A" to "V" (glyph i is i % 5 + 2
// pixels wide, 3 rows) with the pair (A, V) kerned to 5.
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
		s.glyph_data.insert(s.glyph_data.end(), 3 * ((w + 7) / 8), static_cast<uint8_t>(0x80 | i));
	}
	s.kerning = {{1, 0, 9}, {0, 'V' - 'A', 5}};
	return s;
}

grs_font_ptr read(const vkgen::font_spec &s)
{
	const vkgen::bytes f = vkgen::font_file(s);
	return gr_internal_init_font("test.fnt", f);
}

// The current canvas with a font, and the scale factors, for one test.
class FontMeasure : public testing::Test
{
      protected:
	void SetUp() override
	{
		m_font = read(kerned_spec());
		ASSERT_TRUE(m_font);
		m_canvas.cv_font = m_font.get();
		m_saved = grd_curcanv;
		grd_curcanv = &m_canvas;
	}
	void TearDown() override
	{
		grd_curcanv = m_saved;
		FNTScaleX = FNTScaleY = 1.0f;
		Gamefonts[4].reset();
	}
	grs_font_ptr m_font;
	grs_canvas m_canvas{};
	grs_canvas *m_saved = nullptr;
};

} // namespace

TEST(Font, FixedWidthGlyphsStartAfterHeader)
{
	vkgen::font_spec s;
	s.minchar = 'A';
	s.maxchar = 'C';
	s.h = 2;
	s.data_offset = 9999; // not used by fixed-width fonts
	s.glyph_data = {0x11, 0x12, 0x21, 0x22, 0x31, 0x32};
	const grs_font_ptr f = read(s);
	ASSERT_TRUE(f);
	EXPECT_EQ(f->ft_data, f->ft_allocdata.get());
	EXPECT_EQ(f->ft_data[2], 0x21);
	EXPECT_EQ(f->ft_widths, nullptr);
	EXPECT_EQ(f->ft_kerndata, nullptr);
	EXPECT_EQ(f->glyph_count(), 3u);
	EXPECT_STREQ(f->ft_filename.data(), "test.fnt");
}

TEST(Font, ProportionalGlyphsFollowEachOther)
{
	const grs_font_ptr f = read(kerned_spec());
	ASSERT_TRUE(f);
	EXPECT_EQ(f->ft_widths[3], 5);
	// Each mono glyph takes 3 rows of one byte here.
	for (unsigned i = 0; i < f->glyph_count(); ++i)
		EXPECT_EQ(f->ft_chars[i], f->ft_data + 3 * i) << i;
	EXPECT_EQ(f->ft_chars[4][0], 0x84);
}

TEST(Font, ColouredGlyphsKeepTransparency)
{
	vkgen::font_spec s;
	s.flags = FT_COLOR;
	s.w = 2;
	s.h = 1;
	s.glyph_data = {7, 255};
	s.palette.assign(768, 20);
	const grs_font_ptr f = read(s);
	ASSERT_TRUE(f);
	EXPECT_EQ(f->ft_data[1], 255);
	// Without its palette the file is cut short.
	s.palette.resize(767);
	EXPECT_FALSE(read(s));
	EXPECT_EQ(last_log(), "Insufficient data in font file test.fnt");
}

// Malformed files: each is refused with its message, without reading
// outside the file.
struct bad_font
{
	const char *what;
	vkgen::bytes file;
	const char *message;
};

class FontBad : public testing::TestWithParam<bad_font>
{
};

TEST_P(FontBad, Refused)
{
	const bad_font &b = GetParam();
	EXPECT_FALSE(gr_internal_init_font("bad.fnt", b.file)) << b.what;
	EXPECT_EQ(last_log(), std::string(b.message) + " in font file bad.fnt") << b.what;
}

namespace
{

vkgen::bytes with(vkgen::font_spec s, void (*change)(vkgen::font_spec &))
{
	change(s);
	return vkgen::font_file(s);
}

vkgen::bytes patched(vkgen::bytes f, std::size_t at, uint32_t v, unsigned n = 4)
{
	for (unsigned i = 0; i < n; ++i)
		f.at(at + i) = static_cast<uint8_t>(v >> 8 * i);
	return f;
}

vkgen::bytes cut(vkgen::bytes f, std::size_t n)
{
	f.resize(f.size() - n);
	return patched(f, 4, static_cast<uint32_t>(f.size() - 8));
}

const vkgen::bytes good = vkgen::font_file(kerned_spec());
// Header field positions in the file.
constexpr std::size_t at_h = 10, at_min = 16, at_data = 20, at_widths = 28, at_kern = 32;

std::vector<bad_font> bad_fonts()
{
	return {
	    {"short", {'B', 'S', 'F'}, "Invalid header"},
	    {"signature", patched(good, 0, 0x4e465342 ^ 0x20), "Invalid header"},
	    {"size 27", patched(good, 4, 27), "Invalid header"},
	    {"size past the end", patched(good, 4, static_cast<uint32_t>(good.size())), "Insufficient data"},
	    {"header cut", patched(vkgen::bytes(good.begin(), good.begin() + 20), 4, 28), "Insufficient data"},
	    {"zero height", patched(good, at_h, 0, 2), "Invalid header"},
	    {"negative height", patched(good, at_h, 0xfffe, 2), "Invalid header"},
	    {"empty range", patched(good, at_min, 'W', 1), "Invalid header"},
	    {"widths outside", patched(good, at_widths, 100000), "Missing widths"},
	    {"widths before block", patched(good, at_widths, 3), "Missing widths"},
	    {"widths run past block", patched(good, at_widths, static_cast<uint32_t>(good.size() - 8 - 4)), "Missing widths"},
	    {"negative width", with(kerned_spec(), [](vkgen::font_spec &s)
	                            { s.widths[2] = -8; }),
	     "Missing widths"},
	    {"data outside", patched(good, at_data, 0xfffffff0), "Missing data"},
	    {"glyphs past block", with(kerned_spec(), [](vkgen::font_spec &s)
	                               { s.widths.back() = 2000; }),
	     "Missing data"},
	    {"fixed glyphs short", with(vkgen::font_spec{}, [](vkgen::font_spec &s)
	                                { s.glyph_data.resize(7); }),
	     "Missing data"},
	    {"kern outside", patched(good, at_kern, static_cast<uint32_t>(good.size())), "Missing kerndata"},
	    {"kern unterminated", cut(good, 1), "Unterminated kerndata"},
	};
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Font, FontBad, testing::ValuesIn(bad_fonts()));

TEST(Font, AtlasSizeTakesSmallestAreaThenSquarest)
{
	grs_font f;
	f.ft_w = 8;
	f.ft_h = 8;
	f.ft_minchar = 32;
	f.ft_maxchar = 32 + 94;
	int w = 0, h = 0;
	ASSERT_TRUE(ogl_font_choose_size(f, w, h));
	EXPECT_EQ(w, 64);
	EXPECT_EQ(h, 128);
	// Too tall for every atlas height.
	f.ft_h = 300;
	EXPECT_FALSE(ogl_font_choose_size(f, w, h));
	f.ft_h = 8;
	f.ft_flags = FT_PROPORTIONAL;
	f.ft_widths = std::make_unique<int16_t[]>(95);
	f.ft_widths[5] = -1;
	EXPECT_THROW(ogl_font_choose_size(f, w, h), std::underflow_error);
}

// A font too tall for every atlas ends the program, naming its file.
TEST(Font, AFontThatFitsNoAtlasEndsNamingItsFile)
{
	grs_font f;
	f.ft_w = 8;
	f.ft_h = 300;
	f.ft_minchar = 32;
	f.ft_maxchar = 32 + 94;
	std::snprintf(f.ft_filename.data(), f.ft_filename.size(), "tall.fnt");
	EXPECT_DEATH(
	    {
		    error_init(vktest::error_to_stderr);
		    ogl_init_font(f);
	    },
	    "couldn't fit font\\? \\(<tall.fnt>\\)");
}

TEST_F(FontMeasure, KerningAndScale)
{
	FNTScaleX = 2.0f;
	int width, spacing;
	get_char_width(*m_font, 'A', 'V', width, spacing);
	EXPECT_EQ(width, 4);
	EXPECT_EQ(spacing, 10);
	get_char_width(*m_font, 'A', 'C', width, spacing);
	EXPECT_EQ(spacing, 4);
	// Kerning never applies before the end or a newline.
	get_char_width(*m_font, 'A', '\n', width, spacing);
	EXPECT_EQ(spacing, 4);
	// Outside the font: no width, half the nominal width scaled.
	get_char_width(*m_font, 'z', 0, width, spacing);
	EXPECT_EQ(width, 0);
	EXPECT_EQ(spacing, 6);
}

TEST_F(FontMeasure, StringSize)
{
	vkgen::font_spec small = kerned_spec();
	small.h = 11;
	small.glyph_data.resize(small.glyph_data.size() / 3 * 11, 0);
	Gamefonts[4] = read(small);
	ASSERT_TRUE(Gamefonts[4]);
	FNTScaleY = 1.5f;
	int w = -1, h = -1, aw = -1;
	// Widths A 2, B 3, C 4, V 3; AV is kerned to 5.
	gr_get_string_size("AV\nABC\n\nC", &w, &h, &aw);
	EXPECT_EQ(w, 9);
	// 3 lines of space: 4.5 + 3 * (4.5 + 1.5 * (11 / 5)).
	EXPECT_EQ(h, 27);
	EXPECT_EQ(aw, 6);
	gr_get_string_size("", &w, &h, nullptr);
	EXPECT_EQ(w, 0);
	EXPECT_EQ(h, 4);
	// Control codes count as characters outside the font.
	gr_get_string_size("\x01\x41"
	                   "A",
	                   &w, nullptr, nullptr);
	EXPECT_EQ(w, 3 + 2 + 2);
	gr_get_string_size(nullptr, &w, &h, &aw);
	EXPECT_EQ(w, 0);
}

TEST_F(FontMeasure, CentringSkipsCodes)
{
	// "AB" is 5 wide: (25 - 5) / 2; the colour code and its byte take no room.
	EXPECT_EQ(get_centered_x(*m_font, "A\x01\x42"
	                                  "B\nCCCC",
	                         25),
	          10);
	EXPECT_EQ(get_centered_x(*m_font, "\x03"
	                                  "AB",
	                         25),
	          11);
	// A string that ends inside a code stops at its end.
	EXPECT_EQ(get_centered_x(*m_font, "AB\x01", 25), 10);
	EXPECT_EQ(get_centered_x(*m_font, "AB\x04\x05", 25), 10);
}

TEST_F(FontMeasure, Wrap)
{
	// A 2, B 3, C 4.
	const char *s = "ABCA";
	EXPECT_EQ(gr_get_string_wrap(s, 5).end, s + 1);
	EXPECT_EQ(gr_get_string_wrap(s, 5).width, 2u);
	EXPECT_EQ(gr_get_string_wrap(s, 6).end, s + 2);
	const string_wrap all = gr_get_string_wrap(s, 100);
	EXPECT_EQ(all.end, s + 4);
	EXPECT_EQ(all.width, 11u);
}

TEST(Font, SampleFontsReadAndFitTheirAtlas)
{
	const auto files = vkgen::sample_font_files();
	ASSERT_EQ(files.size(), 2 * MAX_FONTS);
	for (const vkgen::hog_entry &e : files)
	{
		const grs_font_ptr f = gr_internal_init_font(e.name.c_str(), e.data);
		ASSERT_TRUE(f) << e.name << ": " << last_log();
		EXPECT_EQ(f->ft_minchar, 32) << e.name;
		EXPECT_EQ(f->ft_maxchar, 255) << e.name;
		int w, h;
		EXPECT_TRUE(ogl_font_choose_size(*f, w, h)) << e.name;
	}
}

TEST(Font, PackingPlacesGlyphsRowByRow)
{
	// 95 mono glyphs of 8 x 8, each row of a glyph 0x81 (its two edge
	// columns set), in the 64 x 128 atlas: 7 glyphs per row.
	std::vector<uint8_t> data(95 * 8, 0x81);
	grs_font f;
	f.ft_w = 8;
	f.ft_h = 8;
	f.ft_minchar = 32;
	f.ft_maxchar = 32 + 94;
	f.ft_data = data.data();
	ASSERT_EQ(ogl_font_pack(f, 64, 128), 95u);
	const grs_bitmap &g = f.ft_bitmaps[94];
	EXPECT_EQ(g.bm_x, 27);
	EXPECT_EQ(g.bm_y, 117);
	EXPECT_EQ(g.bm_w, 8);
	EXPECT_EQ(g.bm_parent, &f.ft_parent_bitmap);
	const uint8_t white = static_cast<uint8_t>(gr_find_closest_color(63, 63, 63));
	const uint8_t *row = f.ft_parent_pixels.get() + 117 * 64 + 27;
	EXPECT_EQ(row[0], white);
	EXPECT_EQ(row[1], 255);
	EXPECT_EQ(row[7], white);
	EXPECT_EQ(row[8], 255);
	// Too few rows: packing stops at the first glyph that does not fit.
	EXPECT_EQ(ogl_font_pack(f, 64, 64), 49u);
}

TEST(Font, AtlasHoldsAGlyphWiderThanTheOthersTake)
{
	// 40 glyphs 1 pixel wide and one of 200: the narrow ones alone would
	// take a 32-wide atlas.
	grs_font f;
	f.ft_w = 200;
	f.ft_h = 8;
	f.ft_flags = FT_PROPORTIONAL;
	f.ft_minchar = 0;
	f.ft_maxchar = 40;
	f.ft_widths = std::make_unique<int16_t[]>(41);
	std::vector<uint8_t> data(41 * 8 * 25);
	f.ft_chars = std::make_unique<const uint8_t *[]>(41);
	for (int i = 0; i <= 40; ++i)
	{
		f.ft_widths[i] = i == 20 ? 200 : 1;
		f.ft_chars[i] = data.data() + i * 8 * 25;
	}
	int w = 0, h = 0;
	ASSERT_TRUE(ogl_font_choose_size(f, w, h));
	EXPECT_GE(w, 200);
	ASSERT_EQ(ogl_font_pack(f, w, h), 41u);
	for (int i = 0; i <= 40; ++i)
	{
		const grs_bitmap &g = f.ft_bitmaps[i];
		EXPECT_LE(g.bm_x + g.bm_w, w) << "glyph " << i;
		EXPECT_LE(g.bm_y + g.bm_h, h) << "glyph " << i;
	}
	// An atlas narrower than the glyph takes the glyphs before it only.
	EXPECT_EQ(ogl_font_pack(f, 128, 256), 20u);
}

TEST(Font, PackingJoinsTheBarGlyphs)
{
	// 103 coloured glyphs of 2 x 1 (glyph i is i, 128 + i): 21 per row of a
	// 64-wide atlas, glyphs 99 to 102 at x 45, 48, 51 and 54 of row 8.
	std::vector<uint8_t> data;
	for (int i = 0; i < 103; ++i)
		data.insert(data.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(128 + i)});
	grs_font f;
	f.ft_w = 2;
	f.ft_h = 1;
	f.ft_flags = FT_COLOR;
	f.ft_minchar = 0;
	f.ft_maxchar = 102;
	f.ft_data = data.data();
	ASSERT_EQ(ogl_font_pack(f, 64, 32), 103u);
	const uint8_t *row = f.ft_parent_pixels.get() + 8 * 64;
	EXPECT_EQ(f.ft_bitmaps[99].bm_x, 45);
	EXPECT_EQ(row[44], 255);
	EXPECT_EQ(row[45], 99);
	EXPECT_EQ(row[47], 100);       // 99's right edge, then 100's left edge
	EXPECT_EQ(row[50], 101);       // 101's left edge
	EXPECT_EQ(row[53], 128 + 101); // 101's right edge
	EXPECT_EQ(row[56], 128 + 102); // 102's right edge
}
