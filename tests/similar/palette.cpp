// Reading palette files through the file layer: the fallback palette of
// game 2 and the fatal error when no palette can be opened.
#include "gamepal.h"
#include "bm.h"
#include "errors.h"
#include "gauges.h"
#include "gen-palette.h"
#include "gen-pig.h"
#include "physfs-fixture.h"
#include "piggy.h"
#include "rle.h"

#include <gtest/gtest.h>

using namespace vks;

namespace
{

class PaletteFile : public vktest::physfs_test
{
};

// A small RLE bitmap of its own block.
struct test_bitmap_holder
{
	std::array<uint8_t, 4 * (8 + 2) + 4> block{};
	grs_bitmap bm{};
	test_bitmap_holder()
	{
		block.fill(7);
		bm.bm_w = 8;
		bm.bm_h = 4;
		bm.bm_rowsize = 8;
		bm.bm_mdata = block.data();
		EXPECT_EQ(gr_bitmap_rle_compress(bm), 1);
	}
};

// A palette file whose colour i is (i % 64, 1, 2) and whose fade table
// maps every index to the level.
vkgen::bytes palette_bytes(uint8_t green)
{
	vkgen::palette6 p{};
	for (unsigned i = 0; i < 256; ++i)
		p[i] = {static_cast<uint8_t>(i % 64), green, 2};
	vkgen::fade_table fade;
	for (unsigned l = 0; l < vkgen::fade_levels; ++l)
		for (unsigned i = 0; i < 256; ++i)
			fade[l * 256 + i] = static_cast<uint8_t>(l);
	return vkgen::palette_file(p, fade);
}

TEST_F(PaletteFile, ReadsColoursAndFadeTable)
{
	put("level.256", palette_bytes(1));
	Num_computed_colors = 3;
	gr_use_palette_table("LEVEL.256");
	EXPECT_EQ(gr_palette[70], (rgb_t{6, 1, 2}));
	EXPECT_EQ(gr_fade_table[5 * 256 + 17], 5);
	EXPECT_EQ(gr_fade_table[5 * 256 + 255], 255);
#if VK_GAME == 1
	EXPECT_EQ(Num_computed_colors, 3) << "game 1 keeps the cache count";
#else
	EXPECT_EQ(Num_computed_colors, 0);
#endif // VK_GAME == 1
}

#if VK_GAME == 2
TEST_F(PaletteFile, FallsBackToTheDefaultPalette)
{
	put("groupa.256", palette_bytes(9));
	gr_use_palette_table("missing.256");
	EXPECT_EQ(gr_palette[0], (rgb_t{0, 9, 2}));
}
#endif // VK_GAME == 2

TEST_F(PaletteFile, NoPaletteAtAllIsFatal)
{
#if VK_GAME == 1
	const char *const message = "similar/2d/palette:[0-9]+: gr_use_palette_table: error: Can't open palette file <missing.256>";
#else
	const char *const message = "similar/2d/palette:[0-9]+: gr_use_palette_table: error: Can open neither palette file <missing.256> nor default palette file <groupa.256>";
#endif // VK_GAME == 1
	EXPECT_DEATH(
	    {
		    error_init(vktest::error_to_stderr);
		    gr_use_palette_table("missing.256");
	    },
	    message);
}

#if VK_GAME == 2
class LoadPalette : public PaletteFile
{
      protected:
	void SetUp() override
	{
		PaletteFile::SetUp();
		put("groupa.256", palette_bytes(1));
		put("level2.256", palette_bytes(2));
		last_palette_loaded.fill(0);
		last_palette_loaded_pig.fill(0);
		// The bitmap archives of both palettes, with the same bitmaps;
		// the first one is open, as after start-up.
		const std::vector<vkgen::pig_bitmap> bitmaps = {vkgen::pig_solid("wall", 8, 8, 3, 4)};
		put("groupa.pig", vkgen::pig_file(bitmaps));
		put("level2.pig", vkgen::pig_file(bitmaps));
		piggy_init_pigfile("groupa.pig");
		gr_use_palette_table("groupa.256");
		set_name("groupa.256", last_palette_loaded);
		set_name("groupa.256", last_palette_loaded_pig);
		gr_palette_load(gr_palette);
	}
	void TearDown() override
	{
		gamedata_close();
		PaletteFile::TearDown();
	}
	static void set_name(const char *name, std::array<char, PALETTE_NAME_SIZE> &dst) { std::snprintf(dst.data(), dst.size(), "%s", name); }
};

TEST_F(LoadPalette, ANewPaletteBecomesTheScreensAndTheArchives)
{
	Color_0_31_0 = 7;
	EXPECT_EQ(load_palette("level2.256", 1, 0), 1);
	EXPECT_STREQ(last_palette_loaded.data(), "level2.256");
	EXPECT_STREQ(last_palette_loaded_pig.data(), "level2.256");
	EXPECT_STREQ(Current_pigfile.data(), "level2.pig") << "the archive of the palette";
	EXPECT_EQ(gr_palette[0].g, 2);
	EXPECT_EQ(gr_current_pal[0].g, 2) << "the screen's palette follows";
	EXPECT_EQ(Color_0_31_0, -1) << "the HUD colour is looked up again";
}

TEST_F(LoadPalette, TheSamePaletteIsNotReadAgain)
{
	gr_palette[0].g = 40;
	EXPECT_EQ(load_palette("GROUPA.256", 0, 0), 1);
	EXPECT_EQ(gr_palette[0].g, 40) << "names compare without regard to case";
	// The palette in use, but another archive's: only the archive
	// changes, and the expanded RLE copies are forgotten.
	test_bitmap_holder rle;
	_rle_expand_texture(rle.bm);
	set_name("level2.256", last_palette_loaded_pig);
	EXPECT_EQ(load_palette("groupa.256", 1, 0), 1);
	EXPECT_EQ(gr_palette[0].g, 40);
	EXPECT_STREQ(last_palette_loaded_pig.data(), "groupa.256");
	for (const auto &e : rle_cache)
		EXPECT_EQ(e.rle_bitmap, nullptr);
	rle_cache_close();
}

TEST_F(LoadPalette, OnlyRecordingAndKeepingTheScreen)
{
	EXPECT_EQ(load_palette("level2.256", -2, 0), 1);
	EXPECT_STREQ(last_palette_loaded_pig.data(), "level2.256");
	EXPECT_STREQ(last_palette_loaded.data(), "groupa.256");
	EXPECT_EQ(gr_palette[0].g, 1) << "-2 only records the archive's palette";
	// A null name is the archive's palette; with no_change_screen the
	// drawing palette stays.
	EXPECT_EQ(load_palette(nullptr, 0, 1), 1);
	EXPECT_STREQ(last_palette_loaded.data(), "level2.256");
	EXPECT_EQ(gr_palette[0].g, 2);
	EXPECT_EQ(gr_current_pal[0].g, 1);
}

TEST(CopyPalette, EmptiesTheCache)
{
	palette_array_t a{}, b{};
	b[3] = {1, 2, 3};
	Num_computed_colors = 9;
	gr_copy_palette(a, b);
	EXPECT_EQ(a[3], (rgb_t{1, 2, 3}));
	EXPECT_EQ(Num_computed_colors, 0);
}
#endif // VK_GAME == 2

} // namespace
