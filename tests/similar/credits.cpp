// The credits: the look of each line, the ring of lines read from a plain
// or scrambled text, and under a private X server the screen scrolling a
// short text through on the test's clock until it closes by itself.
#include "credits.h"
#include "cargs.h"
#include "display.h"
#include "event.h"
#include "fake-clock.h"
#include "game.h"
#include "gamefont.h"
#include "gen-credits.h"
#include "gen-font.h"
#include "gen-text.h"
#include "gl-screen.h"
#include "gr.h"
#include "ogl_init.h"
#include "physfs-fixture.h"
#include "window.h"
#if VK_GAME == 1
#include "piggysnd.h"
#endif // VK_GAME == 1

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace vkc;
using namespace vks;

namespace
{

#if VK_GAME == 1
constexpr vkgen::game this_game = vkgen::game::vk1;
#else
constexpr vkgen::game this_game = vkgen::game::vk2;
#endif // VK_GAME == 1

struct style_case
{
	const char *line;
	int previous_font;
	int font;
	const char *text;
	bool drawn;
};

std::ostream &operator<<(std::ostream &o, const style_case &c)
{
	return o << '"' << c.line << "\" after font " << c.previous_font;
}

class CreditsLineStyle : public testing::TestWithParam<style_case>
{
      protected:
	void SetUp() override
	{
#if VK_GAME == 1
		// The PC data's heading font: a Macintosh sound file read by an
		// earlier test would pick the other one.
		MacPig = 0;
#endif // VK_GAME == 1
	}
};

TEST_P(CreditsLineStyle, PicksTheFontAndDropsTheStyleCharacter)
{
	const style_case &c = GetParam();
	const credits_line_look look = credits_line_style(c.line, c.previous_font);
	EXPECT_EQ(look.drawn, c.drawn) << c;
	if (!c.drawn)
		return;
	EXPECT_EQ(look.font, c.font) << c;
	EXPECT_STREQ(look.text, c.text) << c;
}

INSTANTIATE_TEST_SUITE_P(Lines, CreditsLineStyle, testing::ValuesIn(std::vector<style_case>{
                                                      {"$Heading", 2, 0, "Heading", true},
                                                      {"*Section", 0, 3, "Section", true},
                                                      {"!more of the same", 3, 3, "more of the same", true},
                                                      {"!more of the same", 0, 0, "more of the same", true},
                                                      {"A name", 0, 2, "A name", true},
                                                      {"", 3, 2, "", true},
                                                      {"name\twith a tab", 2, 2, "", false},
                                                      {"$tab\there too", 2, 0, "", false},
                                                  }));

class CreditsText : public vktest::physfs_test
{
      protected:
	credits_text open(const std::string &name, bool scrambled)
	{
		credits_text t;
		t.file = PHYSFSX_openReadBuffered(name.c_str());
		t.have_bin_file = scrambled;
		return t;
	}
	static std::string newest(const credits_text &t) { return t.line(CREDITS_RING_LINES - 1); }
};

TEST_F(CreditsText, ReadsLinesIntoTheRingOldestFirstThenEmptyLines)
{
	put("c.tex", vkgen::text_file({"one", "two", "three", "four", "five"}, false));
	credits_text t = open("c.tex", false);
	for (const char *want : {"one", "two", "three", "four", "five"})
	{
		t.read_next_line();
		EXPECT_EQ(newest(t), want);
	}
	EXPECT_EQ(t.done, 0);
	// The oldest slots are still empty, the five lines are the newest.
	EXPECT_STREQ(t.line(0), "");
	EXPECT_STREQ(t.line(CREDITS_RING_LINES - 5), "one");
	for (int i = 1; i <= 25; ++i)
	{
		t.read_next_line();
		EXPECT_EQ(newest(t), "");
		EXPECT_EQ(t.done, i);
	}
	// After 20 more reads every text line has left the ring.
	for (std::size_t i = 0; i < CREDITS_RING_LINES; ++i)
		EXPECT_STREQ(t.line(i), "") << i;
}

TEST_F(CreditsText, ScrambledLinesAreDecodedAndLongLinesCut)
{
	const std::string long_line(200, 'x');
	put("c.txb", vkgen::text_file({"Scrambled", long_line, "after"}, true));
	credits_text t = open("c.txb", true);
	t.read_next_line();
	EXPECT_EQ(newest(t), "Scrambled");
	t.read_next_line();
	EXPECT_EQ(newest(t), std::string(CREDITS_LINE_LENGTH - 1, 'x'));
	t.read_next_line();
	EXPECT_EQ(newest(t), "after") << "the rest of a long line is passed over";
}

TEST_F(CreditsText, CommentsAndEditionLines)
{
	put("c.tex", vkgen::text_file({"; a comment", "%Rfull", "%Sshort", "%Xother", "plain"}, false));
	for (const bool short_edition : {false, true})
	{
		credits_text t = open("c.tex", false);
		t.short_edition = short_edition;
		std::vector<std::string> got;
		for (int i = 0; i < 3; ++i)
		{
			t.read_next_line();
			got.push_back(newest(t));
		}
#if VK_GAME == 1
		// Game 1 gives ";" and "%" no meaning: every line is shown as it is.
		EXPECT_EQ(got, (std::vector<std::string>{"; a comment", "%Rfull", "%Sshort"}));
#else
		if (short_edition)
			EXPECT_EQ(got, (std::vector<std::string>{"short", "plain", ""}));
		else
			EXPECT_EQ(got, (std::vector<std::string>{"full", "plain", ""}));
#endif // VK_GAME == 1
	}
}

TEST(CreditsFade, LowersTheVolumeAsTheEndScrollsOut)
{
	EXPECT_EQ(credits_fade_target(4), 8);
	EXPECT_EQ(credits_fade_target(10), 5);
	EXPECT_EQ(credits_fade_target(20), 0);
}

// The screen at 640 x 480 with the sample's fonts and star pictures.
class CreditsScreen : public testing::Test
{
      protected:
	static void SetUpTestSuite()
	{
		if (!s_screen.start())
			return;
		s_files.open(true);
		s_files.put_all(vkgen::sample_font_files());
		s_files.put_all(vkgen::sample_credits_files(this_game));
		CGameArg.DbgGlReadPixelsOk = true;
		gr_init();
		gr_set_mode({640, 480});
		gamefont_init();
		s_ready = true;
	}
	static void TearDownTestSuite()
	{
		if (s_ready)
			gamefont_close();
		s_screen.close();
		s_files.close();
		s_ready = false;
	}
	void SetUp() override
	{
		if (!s_ready)
			VKTEST_MISSING() << "no X server or SDL video: " << s_screen.error;
		Game_screen_mode = {640, 480};
		gr_set_default_canvas();
		m_clock.emplace(start_ms);
	}
	void TearDown() override { m_clock.reset(); }

	static constexpr uint32_t start_ms = 100000;
	std::optional<vktest::fake_clock> m_clock;
	static inline vktest::gl_screen s_screen;
	static inline vktest::physfs_suite_dir s_files;
	static inline bool s_ready;
};

TEST_F(CreditsScreen, AShortTextScrollsThroughAndTheScreenClosesByItself)
{
	s_files.put_all(std::vector<vkgen::hog_entry>{{"five.ctb", vkgen::text_file({"$One", "*Two", "!Three", "Four", "Five"}, true)}});
	credits_show("five.ctb");
	EXPECT_EQ(window_get_front(), nullptr);
	// A line height (480 / 17 = 28 pixels) passes in 14 steps of 2 pixels;
	// the screen closes when the 21st read after the fifth line finds the
	// end of the text: 25 line heights after the first read.
	const uint32_t step = CREDITS_STEP_MS;
	const uint32_t want = 25 * 14 * step;
	const uint32_t took = vktest::fake_clock::ticks() - start_ms;
	EXPECT_GE(took, want - 2 * step);
	EXPECT_LE(took, want + 16 * step);
}

TEST_F(CreditsScreen, AMissionWithoutItsCreditsFileShowsNothing)
{
	credits_show("nothere.ctb");
	EXPECT_EQ(window_get_front(), nullptr);
	EXPECT_EQ(vktest::fake_clock::ticks(), start_ms) << "no step was taken";
}

} // namespace
