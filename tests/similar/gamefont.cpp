// The game fonts under a private X server: the files chosen for each
// screen size with the text scale, the fonts loaded at start-up, and a mode
// change reloading them into the same grs_font objects.
#include "gamefont.h"
#include "cargs.h"
#include "cgamecfg.h"
#include "display.h"
#include "errors.h"
#include "gen-font.h"
#include "gl-screen.h"
#include "gr-font.h"
#include "gr.h"
#include "ogl_init.h"
#include "physfs-fixture.h"
#include "physfsx.h"
#include "vkgen.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <array>
#include <string>

using namespace vks;

namespace
{

std::string font_name(int i)
{
	return vkc::Gamefonts[i] ? vkc::Gamefonts[i]->ft_filename.data() : "(none)";
}

// The display at 640 x 480 with the ten generated font files in the
// search path, and the game fonts loaded as at start-up.
class Gamefonts : public testing::Test
{
      protected:
	static void SetUpTestSuite()
	{
		if (!s_screen.start())
			return;
		s_sdl = true;
		s_files.open();
		s_files.put_all(vkgen::sample_font_files());
		gr_init();
		gr_set_mode({640, 480});
		gamefont_init();
		for (int i = 0; i < 5; ++i)
			s_startup[i] = font_name(i);
	}
	static void TearDownTestSuite()
	{
		if (s_sdl)
			gamefont_close();
		s_screen.close();
		s_files.close();
		s_sdl = false;
	}
	void SetUp() override
	{
		if (!s_sdl)
			VKTEST_MISSING() << "no X server or SDL video: " << s_screen.error;
	}
	void TearDown() override
	{
		CGameArg.GfxSkipHiresFNT = CGameArg.OglFixedFont = false;
		CGameCfg.TexFilt = 0;
	}

	static inline vktest::gl_screen s_screen;
	static inline vktest::physfs_suite_dir s_files;
	static inline bool s_sdl;
	static inline std::array<std::string, 5> s_startup;
};

TEST_F(Gamefonts, StartUpLoadsTheFiveHighResolutionFonts)
{
	EXPECT_EQ(Gamefont_installed, 1);
	for (int i = 0; i < 5; ++i)
		EXPECT_EQ(s_startup[i], Gamefont_filenames_h[i].data()) << "font " << i;
}

TEST_F(Gamefonts, ModeChangeReloadsIntoTheSameFonts)
{
	gamefont_close();
	gamefont_init();
	std::array<const vkc::grs_font *, 5> before;
	for (int i = 0; i < 5; ++i)
	{
		before[i] = vkc::Gamefonts[i].get();
		ASSERT_TRUE(before[i]) << "font " << i;
	}
	const vkc::grs_font *const canvas_font = vkc::Gamefonts[2].get();
	gr_set_mode({320, 200});
	for (int i = 0; i < 5; ++i)
	{
		EXPECT_EQ(vkc::Gamefonts[i].get(), before[i]) << "font " << i;
		EXPECT_EQ(font_name(i), Gamefont_filenames_l[i].data()) << "font " << i;
		EXPECT_EQ(font_conf[i].cur, 1) << "font " << i;
	}
	// The reloaded glyphs are usable through an old pointer.
	ASSERT_NE(canvas_font->ft_parent_bitmap.gltexture, nullptr);
	gr_set_mode({640, 480});
	for (int i = 0; i < 5; ++i)
	{
		EXPECT_EQ(vkc::Gamefonts[i].get(), before[i]) << "font " << i;
		EXPECT_EQ(font_name(i), Gamefont_filenames_h[i].data()) << "font " << i;
	}
	EXPECT_EQ(grd_curscreen->sc_mode, (screen_mode{640, 480}));
}

TEST_F(Gamefonts, InitTwiceKeepsTheFonts)
{
	const vkc::grs_font *const first = vkc::Gamefonts[0].get();
	gamefont_init();
	EXPECT_EQ(vkc::Gamefonts[0].get(), first);
	gamefont_close();
	EXPECT_EQ(Gamefont_installed, 0);
	for (int i = 0; i < 5; ++i)
		EXPECT_FALSE(vkc::Gamefonts[i]) << "font " << i;
	// Nothing happens before the fonts are installed.
	gamefont_choose_game_font(640, 480);
	EXPECT_FALSE(vkc::Gamefonts[0]);
	gamefont_init();
}

struct choice_case
{
	int w, h;
	int texfilt;
	bool fixed, lowres;
	bool high; // high-resolution files expected
	float scale;
};

std::ostream &operator<<(std::ostream &os, const choice_case &c)
{
	return os << c.w << "x" << c.h << " filter " << c.texfilt << (c.fixed ? " -gl_fixedfont" : "") << (c.lowres ? " -lowresfont" : "");
}

// One display for the whole table: a display opened again later in the
// same process may find no GL.
TEST_F(Gamefonts, FilesAndScaleBySize)
{
	const choice_case choice_cases[] = {
	    {800, 600, 1, false, false, true, 1.25f},
	    {800, 600, 0, false, false, true, 1.0f},
	    {1280, 720, 0, false, false, true, 1.0f},
	    {1280, 720, 1, false, false, true, 1.5f},
	    {640, 480, 1, false, false, true, 1.0f},
	    {639, 480, 1, false, false, false, 639.0f / 320},
	    {639, 480, 0, false, false, false, 1.0f},
	    {320, 200, 1, false, false, false, 1.0f},
	    {1280, 720, 1, true, false, true, 1.0f},
	    {320, 200, 1, true, false, false, 1.0f},
	    {800, 600, 1, false, true, false, 2.5f},
	    {1280, 720, 0, false, true, false, 3.0f},
	};
	for (const choice_case &c : choice_cases)
	{
		SCOPED_TRACE(testing::PrintToString(c));
		gamefont_close();
		CGameArg.GfxSkipHiresFNT = c.lowres;
		CGameArg.OglFixedFont = c.fixed;
		CGameCfg.TexFilt = c.texfilt;
		vkc::FNTScaleX = vkc::FNTScaleY = 1.0f;
		gamefont_init();
		gamefont_choose_game_font(c.w, c.h);
		for (int i = 0; i < 5; ++i)
			EXPECT_EQ(font_name(i), (c.high ? Gamefont_filenames_h : Gamefont_filenames_l)[i].data()) << "font " << i;
		EXPECT_FLOAT_EQ(vkc::FNTScaleX, c.scale);
		EXPECT_FLOAT_EQ(vkc::FNTScaleY, c.scale);
	}
	// Back to the start-up state.
	gamefont_close();
	TearDown();
	vkc::FNTScaleX = vkc::FNTScaleY = 1.0f;
	gamefont_init();
}

// Only the low-resolution file of the first font, made for 320 x 200.
void install_one_low_resolution_file()
{
	error_init(vktest::error_to_stderr);
	Gamefont_installed = 1;
	font_conf[0].num = 1;
	font_conf[0].font[0] = a_gamefont_conf{320, 200, {"font1-1.fnt"}};
}

TEST(GamefontDeath, ScreenSmallerThanEveryFileIsFatal)
{
	EXPECT_DEATH(
	    {
		    install_one_low_resolution_file();
		    gamefont_choose_game_font(319, 200);
	    },
	    "no gamefont found for 319x200");
}

} // namespace
