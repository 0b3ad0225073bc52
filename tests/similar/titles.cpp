// Title pictures under a private X server: a picture shown full screen in
// its own window until its time is over, a smaller one stretched over the
// screen, the first-found choice, and the title window's answers to keys,
// buttons and idle events.
#include "cargs.h"
#include "display.h"
#include "errors.h"
#include "event.h"
#include "gen-palette.h"
#include "gen-pcx.h"
#include "fake-clock.h"
#include "gl-screen.h"
#include "gr.h"
#include "key.h"
#include "mouse.h"
#include "ogl_init.h"
#include "palette.h"
#include "physfs-fixture.h"
#include "timer.h"
#include "titles.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <physfs.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace vkc;
using namespace vks;

namespace
{

constexpr unsigned W = 640, H = 480;

#if VK_GAME == 1
constexpr vkgen::game this_game = vkgen::game::vk1;
constexpr char hires_logo[] = "logoh.pcx";
#else
constexpr vkgen::game this_game = vkgen::game::vk2;
constexpr char hires_logo[] = "logob.pcx";
#endif // VK_GAME == 1

// The title pictures of the sample data as loose files, and the display at
// 640 x 480, for the whole suite.
class TitleScreens : public testing::Test
{
      protected:
	static void SetUpTestSuite()
	{
		if (!s_screen.start())
			return;
		s_files.open(true);
		s_files.put_all(vkgen::sample_picture_files(this_game));
		CGameArg.DbgGlReadPixelsOk = true;
		gr_init();
		gr_set_mode({W, H});
		s_ready = true;
	}
	static void TearDownTestSuite()
	{
		s_screen.close();
		s_files.close();
		s_ready = false;
	}
	void SetUp() override
	{
		if (!s_ready)
			VKTEST_MISSING() << "no X server or SDL video: " << s_screen.error;
		gr_set_default_canvas();
		// A picture's time runs on a clock of the test's own, from its
		// installation: no real time passes, and none that this suite's
		// set-up or earlier tests took counts against the picture.
		m_clock.emplace(start_ms);
	}
	void TearDown() override { m_clock.reset(); }

	// Compare the frame with a picture stretched over the screen (nearest
	// texels) at points of a grid, skipping points whose source pixel sits
	// on a colour edge, where rounding may pick the neighbour.
	static void expect_picture(const vktest::presented_frame &f, const std::vector<uint8_t> &pixels, unsigned pw, unsigned ph)
	{
		ASSERT_EQ(f.w, W);
		ASSERT_EQ(f.h, H);
		const auto pal = vkgen::sample_palette();
		unsigned compared = 0;
		for (unsigned y = 2; y < H; y += 37)
			for (unsigned x = 2; x < W; x += 41)
			{
				const unsigned sx = x * pw / W, sy = y * ph / H;
				const uint8_t c = pixels[sy * pw + sx];
				bool edge = false;
				for (int dy = -1; dy <= 1; ++dy)
					for (int dx = -1; dx <= 1; ++dx)
					{
						const int nx = static_cast<int>(sx) + dx, ny = static_cast<int>(sy) + dy;
						if (nx >= 0 && ny >= 0 && nx < static_cast<int>(pw) && ny < static_cast<int>(ph) && pixels[ny * pw + nx] != c)
							edge = true;
					}
				if (edge)
					continue;
				++compared;
				const std::array<int, 3> want = {pal[c].r * 4, pal[c].g * 4, pal[c].b * 4};
				const auto got = f.at(x, y);
				for (int k = 0; k < 3; ++k)
					EXPECT_NEAR(got[k], want[k], 8) << "(" << x << ", " << y << ") colour " << int{c};
			}
		EXPECT_GT(compared, 50u) << "too few points off the picture's edges";
	}

	static constexpr uint32_t start_ms = 100000;
	std::optional<vktest::fake_clock> m_clock;
	static inline vktest::gl_screen s_screen;
	static inline vktest::physfs_suite_dir s_files;
	static inline bool s_ready;
};

TEST_F(TitleScreens, ShowsThePictureFullScreenWithItsPalette)
{
	gr_palette = {};
	show_title_screen(hires_logo);
	// The window closed by itself once its three seconds were over; the
	// picture was the last frame shown.
	EXPECT_EQ(window_get_front(), nullptr);
	EXPECT_GE(vktest::fake_clock::ticks() - start_ms, 3000u);
	EXPECT_LT(vktest::fake_clock::ticks() - start_ms, 3100u) << "a frame's wait at most past the end";
	expect_picture(vktest::last_frame(), vkgen::sample_picture(640, 480, 0), 640, 480);
	const auto pal = vkgen::sample_palette();
	for (unsigned c : {1u, 100u, 253u})
	{
		EXPECT_EQ(gr_palette[c].r, pal[c].r) << c;
		EXPECT_EQ(gr_current_pal[c].b, pal[c].b) << c;
	}
}

TEST_F(TitleScreens, FirstFoundPictureIsStretchedOverTheScreen)
{
	EXPECT_EQ(show_first_found_title_screen("nothere.pcx", nullptr, "logo.pcx"), 1);
	expect_picture(vktest::last_frame(), vkgen::sample_picture(320, 200, 0), 320, 200);
	EXPECT_EQ(show_first_found_title_screen("nothere.pcx", "nothere2.pcx", nullptr), 0);
}

TEST_F(TitleScreens, UnreadablePictureIsFatal)
{
	EXPECT_DEATH(
	    {
		    error_init(vktest::error_to_stderr);
		    show_title_screen("nothere.pcx");
	    },
	    "Error loading briefing screen <nothere.pcx>, PCX load error: ");
}

struct title_event_case
{
	const char *what;
	// Sends the event to the handler.
	std::function<window_event_result(title_screen &)> send;
	fix64 time_left; // of the picture's 3 s
	window_event_result want;
};

std::ostream &operator<<(std::ostream &o, const title_event_case &c)
{
	return o << c.what;
}

class TitleHandler : public TitleScreens, public testing::WithParamInterface<title_event_case>
{
};

TEST_P(TitleHandler, ClosesOnKeysTheLeftButtonAndAtTheEndOfItsTime)
{
	const auto &c = GetParam();
	title_screen ts;
	ts.allow_keys = 1;
	ts.timer = timer_query() + c.time_left;
	EXPECT_EQ(c.send(ts), c.want) << c;
}

INSTANTIATE_TEST_SUITE_P(Titles, TitleHandler, testing::ValuesIn(std::vector<title_event_case>{
                                                   {"a key", [](title_screen &ts)
                                                    { return title_handler(nullptr, d_event_keycommand(EVENT_KEY_COMMAND, KEY_A), &ts); },
                                                    3 * F1_0, window_event_result::close},
                                                   // The screenshot key is the standard handler's: the picture stays.
                                                   {"print screen", [](title_screen &ts)
                                                    { return title_handler(nullptr, d_event_keycommand(EVENT_KEY_COMMAND, KEY_PRINT_SCREEN), &ts); },
                                                    3 * F1_0, window_event_result::handled},
                                                   {"left button", [](title_screen &ts)
                                                    { return title_handler(nullptr, d_event_mousebutton(EVENT_MOUSE_BUTTON_DOWN, MBTN_LEFT), &ts); },
                                                    3 * F1_0, window_event_result::close},
                                                   {"right button", [](title_screen &ts)
                                                    { return title_handler(nullptr, d_event_mousebutton(EVENT_MOUSE_BUTTON_DOWN, MBTN_RIGHT), &ts); },
                                                    3 * F1_0, window_event_result::ignored},
                                                   {"idle in time", [](title_screen &ts)
                                                    { return title_handler(nullptr, d_event(EVENT_IDLE), &ts); },
                                                    3 * F1_0, window_event_result::ignored},
                                                   {"idle after the time", [](title_screen &ts)
                                                    { return title_handler(nullptr, d_event(EVENT_IDLE), &ts); },
                                                    -1, window_event_result::close},
                                               }),
                         [](const testing::TestParamInfo<title_event_case> &i)
                         {
	                         std::string n;
	                         for (const char *p = i.param.what; *p; ++p)
		                         n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
	                         return n;
                         });

} // namespace
