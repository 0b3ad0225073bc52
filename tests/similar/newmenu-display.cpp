// A message box as the display shows it, under a private X server at
// 640 x 480 with the sample fonts and palette: the box picture behind the
// box with its shadow, the text and the buttons on it, nothing around it.
#include "cargs.h"
#include "display.h"
#include "event.h"
#include "fake-clock.h"
#include "gamefont.h"
#include "gamepal.h"
#include "gen-font.h"
#include "gen-palette.h"
#include "gen-pcx.h"
#include "gl-screen.h"
#include "gr.h"
#include "newmenu.h"
#include "ogl_init.h"
#include "palette.h"
#include "physfs-fixture.h"
#include "window.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <vector>

using namespace vkc;
using namespace vks;

namespace
{

constexpr unsigned W = 640, H = 480;
// The box picture's one colour.
constexpr uint8_t BOX_COLOUR = 40;

class MessageBoxDisplay : public testing::Test
{
      protected:
	static void SetUpTestSuite()
	{
		if (!s_screen.start())
			return;
		s_files.open(true);
		s_files.put_all(vkgen::sample_font_files());
		s_files.put_all(vkgen::sample_picture_files(VK_GAME == 1 ? vkgen::game::vk1 : vkgen::game::vk2));
		// A box picture of one colour, so that every pixel of the box but
		// the texts and the shadow is known.
		const auto palette = vkgen::sample_palette();
		vkgen::write_file(s_files.dir() / "scoresb.pcx", vkgen::pcx_file(W, H, std::vector<uint8_t>(W * H, BOX_COLOUR), palette));
		CGameArg.DbgGlReadPixelsOk = true;
		gr_init();
		gr_set_mode({W, H});
		gr_use_palette_table(DEFAULT_PALETTE);
		gr_palette_load(gr_palette);
		gamefont_init();
		s_ready = true;
	}
	static void TearDownTestSuite()
	{
		if (s_ready)
		{
			newmenu_free_background();
			gamefont_close();
		}
		s_screen.close();
		s_files.close();
		s_ready = false;
	}
	void SetUp() override
	{
		if (!s_ready)
			VKTEST_MISSING() << "no X server or SDL video: " << s_screen.error;
		m_clock.emplace(100000);
		// Nothing of what an earlier test drew may stand around the box.
		gr_set_current_canvas(grd_curscreen->sc_canvas);
		gr_clear_canvas(0);
	}
	void TearDown() override
	{
		while (window *const w = window_get_front())
			window_close(w);
		m_clock.reset();
	}
	static int draws;
	static int count_draws(newmenu *, const d_event &event, void *)
	{
		if (event.type == EVENT_NEWMENU_DRAW)
			++draws;
		return 0;
	}
	std::optional<vktest::fake_clock> m_clock;
	static inline vktest::gl_screen s_screen;
	static inline vktest::physfs_suite_dir s_files;
	static inline bool s_ready;
};

int MessageBoxDisplay::draws;

int brightness(const vktest::rgb &c)
{
	return c[0] + c[1] + c[2];
}

TEST_F(MessageBoxDisplay, ShowsTheBoxPictureTheTextAndTheButtons)
{
	// The menu that nm_messagebox_str runs, opened without its loop so that
	// the test sees the frame it draws.
	std::array<newmenu_item, 2> items{};
	nm_set_item_menu(items[0], "Yes");
	nm_set_item_menu(items[1], "No");
	draws = 0;
	newmenu *const m = newmenu_do4(nullptr, "Abort the game?", 2, items.data(), count_draws, nullptr, 0, nullptr, 0, 0);
	ASSERT_NE(m, nullptr);
	event_process();
	ASSERT_EQ(draws, 1) << "one pass of the loop draws the box once";
	const vktest::presented_frame f = vktest::last_frame();
	ASSERT_EQ(f.w, W);
	ASSERT_EQ(f.h, H);
	const auto pal = vkgen::sample_palette();
	const vktest::rgb box = {pal[BOX_COLOUR].r * 4, pal[BOX_COLOUR].g * 4, pal[BOX_COLOUR].b * 4};
	const auto near = [&](const vktest::rgb &got, const vktest::rgb &want)
	{
		for (int k = 0; k < 3; ++k)
			if (std::abs(got[k] - want[k]) > 8)
				return false;
		return true;
	};
	EXPECT_TRUE(near(f.at(m->x + 2, m->y + 2), box)) << "the box's top left corner";
	EXPECT_TRUE(near(f.at(m->x + 2, m->y + m->h / 2), box)) << "the box's left edge";
	EXPECT_TRUE(near(f.at(m->x - 4, m->y + m->h / 2), {0, 0, 0})) << "left of the box";
	EXPECT_TRUE(near(f.at(m->x + m->w + 4, m->y + m->h / 2), {0, 0, 0})) << "right of the box";
	EXPECT_LT(brightness(f.at(m->x + m->w - 1, m->y + m->h / 2)), brightness(box) - 12) << "the shadow on the right";
	EXPECT_LT(brightness(f.at(m->x + m->w / 2, m->y + m->h - 1)), brightness(box) - 12) << "the shadow at the bottom";
	// Text on each line of the box: the subtitle and the two buttons.
	const auto lit_on_row = [&](int y)
	{
		unsigned n = 0;
		for (int x = m->x + 1; x < m->x + m->w - 12; ++x)
			n += !near(f.at(static_cast<unsigned>(x), static_cast<unsigned>(y)), box);
		return n;
	};
	for (const auto &[what, top, height] : std::vector<std::tuple<const char *, int, int>>{
	         {"the text", m->y + 15 * 2, items[0].y - 15 * 2},
	         {"the first button", m->y + items[0].y, items[0].h},
	         {"the second button", m->y + items[1].y, items[1].h}})
	{
		unsigned lit = 0;
		for (int y = top; y < top + height; ++y)
			lit += lit_on_row(y);
		EXPECT_GT(lit, 20u) << what;
	}
	window_close(m->wind);
}

} // namespace
