// Reading palette files through the file layer: the fallback palette of
// game 2 and the fatal error when no palette can be opened.
#include "gamepal.h"
#include "dxxerror.h"
#include "gen-palette.h"
#include "physfs-fixture.h"

#include <gtest/gtest.h>

using namespace vks;

namespace {

class PaletteFile : public vktest::physfs_test
{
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

} // namespace
