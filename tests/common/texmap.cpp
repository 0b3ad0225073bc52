// Texture-mapper selection and the scanline routines on a small frame
// buffer.
#include "texmap.h"

#include "palette.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace vkc
{
namespace
{

struct select_case
{
	std::string name;
	tmap_scanline_function expected;
};

class SelectTmap : public ::testing::TestWithParam<select_case>
{
};

TEST_P(SelectTmap, ChoosesByExactName)
{
	select_tmap(GetParam().name);
	EXPECT_EQ(tmap_scanline_functions.sl_per, GetParam().expected) << '"' << GetParam().name << '"';
	select_tmap("");
}

INSTANTIATE_TEST_SUITE_P(Names, SelectTmap,
                         ::testing::ValuesIn(std::vector<select_case>{
                             {"fp", c_fp_tmap_scanline_per},
                             {"quad", c_tmap_scanline_quad},
                             {"FP", c_tmap_scanline_per},
                             {"fpx", c_tmap_scanline_per},
                             {"", c_tmap_scanline_per},
                             {"per", c_tmap_scanline_per},
                         }));

// A texture whose texel (u, v) is u + v (v < 2), with 255 at (2, 0); a
// fade table whose rows add the level; a 4 x 3 frame buffer of 200s.
class Scanline : public ::testing::Test
{
      protected:
	void SetUp() override
	{
		saved_fade = gr_fade_table;
		texture.fill(7);
		for (unsigned v = 0; v < 2; ++v)
			for (unsigned u = 0; u < 64; ++u)
				texture[v * 64 + u] = static_cast<uint8_t>(u + v);
		texture[2] = 255;
		for (unsigned l = 0; l < GR_FADE_LEVELS; ++l)
			for (unsigned c = 0; c < 256; ++c)
				gr_fade_table[l * 256 + c] = static_cast<uint8_t>(c + l);
		frame.fill(200);
		pixptr = texture.data();
		write_buffer = frame.data();
		bytes_per_row = 4;
		write_buffer_size = frame.size();
		fx_y = 1;
		fx_xleft = 0;
		fx_xright = 3;
		fx_u = fx_v = 0;
		fx_z = F1_0;
		fx_du_dx = F1_0;
		fx_dv_dx = fx_dz_dx = fx_dl_dx = 0;
		fx_l = 0;
		Transparency_on = false;
	}
	void TearDown() override
	{
		gr_fade_table = saved_fade;
		write_buffer = nullptr;
		pixptr = nullptr;
	}
	fade_table_t saved_fade;
	std::array<uint8_t, 64 * 64> texture;
	std::array<uint8_t, 12> frame;
};

TEST_F(Scanline, AffineSpanWithLightAndTransparency)
{
	fx_l = 2 << 16; // level 2
	Transparency_on = true;
	c_tmap_scanline_lin();
	const std::array<uint8_t, 12> expected{200, 200, 200, 200, 2, 3, 200, 5, 200, 200, 200, 200};
	EXPECT_EQ(frame, expected);
	Transparency_on = false;
	fx_y = 2;
	c_tmap_scanline_lin_nolight();
	EXPECT_EQ(frame[10], 255);
	EXPECT_EQ(frame[11], 3);
}

TEST_F(Scanline, PerspectiveRoutinesAgreeOnAnAffineSpan)
{
	// With z = 1.0 throughout, u / z and v / z are whole texels.
	fx_u = 0;
	fx_du_dx = 1;
	fx_z = 1;
	fx_v = 1;
	c_tmap_scanline_per();
	const std::array<uint8_t, 4> expected{1, 2, 3, 4};
	EXPECT_EQ((std::array<uint8_t, 4>{frame[4], frame[5], frame[6], frame[7]}), expected);
	frame.fill(200);
	c_fp_tmap_scanline_per();
	EXPECT_EQ((std::array<uint8_t, 4>{frame[4], frame[5], frame[6], frame[7]}), expected);
	frame.fill(200);
	fx_u = 0;
	fx_du_dx = F1_0;
	fx_v = F1_0;
	fx_z = F1_0;
	c_tmap_scanline_quad();
	EXPECT_EQ((std::array<uint8_t, 4>{frame[4], frame[5], frame[6], frame[7]}), expected);
}

TEST_F(Scanline, StaysInsideTheBufferAndTheFadeTable)
{
	// A span running past the buffer's end stops there; a light level past
	// the table's rows uses its last row.
	fx_y = 2;
	fx_xright = 40;
	fx_l = 100 << 16;
	c_tmap_scanline_lin();
	EXPECT_EQ(frame[8], 0 + GR_FADE_LEVELS - 1);
	EXPECT_EQ(frame[11], 3 + GR_FADE_LEVELS - 1);
	EXPECT_EQ(frame[7], 200);

	tmap_flat_shade_value = 200;
	fx_y = 0;
	fx_xright = 1;
	c_tmap_scanline_shaded();
	EXPECT_EQ(frame[0], static_cast<uint8_t>(200 + GR_FADE_LEVELS - 1));
	EXPECT_EQ(frame[2], 200);
}

} // namespace
} // namespace vkc
