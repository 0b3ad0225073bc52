// The sample fonts' conversion from the outline font: a glyph for every
// character, each as wide as the source glyph's advance, and its set
// pixels where the source rasterises ink.
#include "gen-font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

TEST(SampleFont, GlyphsMatchTheOutlineFont)
{
	const std::string path = vkgen::sample_outline_font(false);
	if (!std::filesystem::exists(path))
		GTEST_SKIP() << "no " << path;
	constexpr unsigned h = 16;
	const vkgen::raster_font f = vkgen::font_rasterise(path, h, vkgen::raster_mode::mono);
	ASSERT_EQ(f.glyphs.size(), 224u);
	FT_Library lib;
	ASSERT_EQ(FT_Init_FreeType(&lib), 0);
	FT_Face face;
	ASSERT_EQ(FT_New_Face(lib, path.c_str(), 0, &face), 0);
	// The size the conversion chose: the largest whose letters fit.
	unsigned size = h + 3;
	for (; size > 1; --size)
	{
		FT_Set_Pixel_Sizes(face, 0, size);
		int above = 0, below = 0;
		for (const char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"))
		{
			FT_Load_Char(face, static_cast<unsigned char>(c), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO);
			above = std::max(above, face->glyph->bitmap_top);
			below = std::max(below, static_cast<int>(face->glyph->bitmap.rows) - face->glyph->bitmap_top);
		}
		if (above + below <= static_cast<int>(h))
			break;
	}
	for (const char c : std::string("AMW gij0"))
	{
		ASSERT_EQ(FT_Load_Char(face, static_cast<unsigned char>(c), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
		const FT_GlyphSlot g = face->glyph;
		const vkgen::raster_glyph &r = f.glyphs[static_cast<unsigned char>(c) - f.minchar];
		EXPECT_EQ(r.width, std::max<int>(g->advance.x >> 6, g->bitmap_left + static_cast<int>(g->bitmap.width))) << c;
		unsigned set = 0;
		for (unsigned y = 0; y < g->bitmap.rows; ++y)
			for (unsigned x = 0; x < g->bitmap.width; ++x)
			{
				const bool ink = g->bitmap.buffer[y * g->bitmap.pitch + x / 8] & (0x80 >> (x % 8));
				const int gx = g->bitmap_left + static_cast<int>(x), gy = static_cast<int>(f.baseline) - g->bitmap_top + static_cast<int>(y);
				if (gx < 0 || gy < 0 || gy >= static_cast<int>(h))
					continue;
				EXPECT_EQ(r.coverage[gy * r.width + gx] != 0, ink) << c << " at " << gx << "," << gy;
				set += ink;
			}
		EXPECT_EQ(set > 0, c != ' ') << c;
	}
	FT_Done_Face(face);
	FT_Done_FreeType(lib);
	// The space is empty, and the font file holds every glyph's width.
	for (const uint8_t v : f.glyphs[0].coverage)
		EXPECT_EQ(v, 0);
	const vkgen::bytes file = vkgen::font_from_raster(f, nullptr, 14);
	EXPECT_EQ(file[8], 14); // the nominal width
	EXPECT_EQ(file[16], 32);
	EXPECT_EQ(file[17], 255);
}

} // namespace
