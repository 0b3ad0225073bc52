// The briefing text machine without a screen: every character is one unit
// wide and typed at once; what a section types, its colours, joined and
// comment lines, codes that define screens, and texts that break the
// buffers' bounds.
#include "titles.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace vks;

namespace
{

#if VK_GAME == 1
constexpr bool game1 = true;
#else
constexpr bool game1 = false;
#endif // VK_GAME == 1

// Type the page of the section for level (the first screen of a game-2
// mission); false when there is no such section.
bool type_page(briefing &br, const std::string &text, int level = 1, bool vn1 = false)
{
	br.metrics = {};
	br.metrics.line_height = 10;
	briefing_init(br, text, level, vn1);
	if (!new_briefing_screen(br, true))
		return false;
	br.delay_count = 0;
	for (int n = 0; n < 100000 && !briefing_process_char(br); ++n)
	{
	}
	return true;
}

std::string typed(const briefing &br)
{
	std::string s;
	for (int i = 0; i < br.streamcount; ++i)
		s += br.messagestream[static_cast<std::size_t>(i)].ch;
	return s;
}

struct text_case
{
	const char *what;
	const char *text;
	const char *typed;
};

TEST(Briefing, TypesTheSectionsText)
{
	if (game1)
		GTEST_SKIP() << "game 1 walks the screen table";
	const text_case cases[] = {
	    {"a dollar sign", "$S1\nab$$c", "ab$c"},
	    {"a semicolon in a line", "$S1\nx;y", "x;y"},
	    {"a comment line", "$S1\n;not typed\nz", "z"},
	    {"unknown codes", "$S1\na$Xb", "ab"},
	    {"only its own section", "$S2\nno\n$S1\nyes\n$S2\nno", "yes"},
	    {"the section after spaces", "$S   1\nok", "ok"},
	};
	for (const auto &c : cases)
	{
		briefing br;
		ASSERT_TRUE(type_page(br, c.text)) << c.what;
		EXPECT_EQ(typed(br), c.typed) << c.what;
	}
}

TEST(Briefing, ColoursAreClamped)
{
	if (game1)
		GTEST_SKIP();
	briefing br;
	ASSERT_TRUE(type_page(br, "$S1\n$C9\nx$C0\ny$C3\nz"));
	ASSERT_EQ(typed(br), "xyz");
	EXPECT_EQ(br.messagestream[0].color, 6);
	EXPECT_EQ(br.messagestream[1].color, 0);
	EXPECT_EQ(br.messagestream[2].color, 2);
}

TEST(Briefing, ABackslashJoinsLines)
{
	if (game1)
		GTEST_SKIP();
	briefing br;
	ASSERT_TRUE(type_page(br, "$S1\nab\\\ncd\nef"));
	ASSERT_EQ(typed(br), "abcdef");
	EXPECT_EQ(br.messagestream[2].y, br.messagestream[0].y) << "joined";
	EXPECT_EQ(br.messagestream[3].x, br.messagestream[2].x + 1);
	EXPECT_EQ(br.messagestream[4].y, br.messagestream[0].y + 10) << "a new line";
}

TEST(Briefing, AMissingSectionShowsNothing)
{
	briefing br;
	EXPECT_FALSE(type_page(br, "$S2\nother level", 5));
	EXPECT_FALSE(type_page(br, ""));
}

TEST(Briefing, AFullPageEndsAndTheNextStartsAfresh)
{
	if (game1)
		GTEST_SKIP();
	briefing br;
	ASSERT_TRUE(type_page(br, "$S1\n" + std::string(10000, 'x')));
	EXPECT_EQ(br.new_page, 1);
	EXPECT_LE(br.streamcount, static_cast<int>(MAX_BRIEFING_STREAM));
	EXPECT_GT(br.streamcount, 0);
	init_new_page(br);
	EXPECT_EQ(br.streamcount, 0);
	EXPECT_EQ(br.new_page, 0);
	br.delay_count = 0;
	while (!briefing_process_char(br))
	{
	}
	EXPECT_GT(br.streamcount, 0) << "the rest goes on the next page";
}

TEST(Briefing, DefinedScreensStayInsideTheTable)
{
	if (game1)
		GTEST_SKIP() << "game 1 has no $D";
	const auto saved = Briefing_screens;
	briefing br;
	ASSERT_TRUE(type_page(br, "$S1\n$D99 far.pcx 1 1 0 0 10 10\n$D2 averyveryverylongname.pcx 1 1 32 20 64 40\nx"));
	EXPECT_EQ(typed(br), "x");
	EXPECT_STREQ(Briefing_screens[2].bs_name.data(), "averyveryver");
	EXPECT_EQ(Briefing_screens[2].text_ulx, 32);
	EXPECT_EQ(br.messagestream[0].x, 32) << "text at the screen's box, scaled to 320 x 200";
	EXPECT_EQ(br.messagestream[0].y, 20);
	Briefing_screens = saved;
}

TEST(Briefing, NamesAreCutToTheirBuffers)
{
	if (game1)
		GTEST_SKIP();
	briefing br;
	ASSERT_TRUE(type_page(br, "$S1\n$O" + std::string(100, 'n') + "\n$B" + std::string(100, 'g') + "\n$Zpicture-with-a-long-name.pcx\nx"));
	// Room is kept for the longest frame number ("#14").
	EXPECT_EQ(std::string(br.bitmap_name.data()), std::string(28, 'n') + "#0");
	EXPECT_EQ(std::string(br.guy_bitmap_name.data()), std::string(11, 'g') + ".bbm");
	EXPECT_EQ(br.got_z, 1);
	EXPECT_EQ(typed(br), "x");
}

// What each code leaves in the state once the page is typed. The section
// is "$S1" in both programs (game 1's first opening screen shows section 1).
TEST(Briefing, CodesChangeTheState)
{
	struct code_case
	{
		const char *what;
		std::string text;
		bool vn1;        // a game-1 mission
		bool game2_only; // game 1 ignores the code
		std::function<void(const briefing &)> check;
	};
	const code_case cases[] = {
	    {"$B: a person picture", "$B guy\nx", false, false, [](const briefing &br)
	     { EXPECT_STREQ(br.guy_bitmap_name.data(), "guy.bbm"); EXPECT_EQ(br.robot_num, -1); }},
	    {"$N: a door animation", "$Ndoor01\nx", false, false, [](const briefing &br)
	     { EXPECT_STREQ(br.bitmap_name.data(), "door01#0"); EXPECT_EQ(br.animating_bitmap_type, 0); }},
	    {"$O: an animation", "$O monitor\nx", false, false, [](const briefing &br)
	     { EXPECT_STREQ(br.bitmap_name.data(), "monitor#0"); EXPECT_EQ(br.animating_bitmap_type, 1); }},
	    {"$B after a robot drops it", "$R3\n\n$Bguy\nx", true, false, [](const briefing &br)
	     { EXPECT_EQ(br.robot_num, -1); EXPECT_STREQ(br.guy_bitmap_name.data(), "guy.bbm"); }},
	    {"$R of a game-1 mission: a robot model", std::string("$R 3\n") + (game1 ? "" : "the next line is skipped too\n") + "x", true, false, [](const briefing &br)
	     { EXPECT_EQ(br.robot_num, 3); EXPECT_EQ(br.robot_movie[0], 0); }},
	    {"$R of a game-2 mission: a movie", "$Ra\nx", false, true, [](const briefing &br)
	     { EXPECT_STREQ(br.robot_movie.data(), "rba.mve"); EXPECT_EQ(br.robot_num, -1); }},
	    {"$F: the flashing cursor", "$F\nx", false, false, [](const briefing &br)
	     { EXPECT_EQ(br.flashing_cursor, 1); }},
	    {"$F twice", "$F\n$F\nx", false, false, [](const briefing &br)
	     { EXPECT_EQ(br.flashing_cursor, 0); }},
	    {"$T: the tab stop", "$T 12\nx", false, false, [](const briefing &br)
	     { EXPECT_EQ(br.tab_stop, 12); }},
	    {"$C: the colour", "$C4\nx", false, false, [](const briefing &br)
	     { EXPECT_EQ(br.color, 3); }},
	    {"$A: line adjustment", "$A\nx", false, true, [](const briefing &br)
	     { EXPECT_EQ(br.line_adjustment, 0); }},
	    {"$Z: the section's picture", "$Zbrief03.pcx\nx", false, true, [](const briefing &br)
	     { EXPECT_EQ(br.got_z, 1); EXPECT_STREQ(br.background_name.data(), "brief03.pcx"); }},
	};
	// A game-1 mission loads its screen table over the shared one.
	const auto saved = Briefing_screens;
	for (const auto &c : cases)
	{
		if (game1 && c.game2_only)
			continue;
		SCOPED_TRACE(c.what);
		briefing br;
		ASSERT_TRUE(type_page(br, "$S1\n" + c.text, 1, c.vn1));
		EXPECT_EQ(typed(br), "x");
		c.check(br);
		Briefing_screens = saved;
	}
}

// The animated picture moves on one frame every 6 draws: a door to its
// last frame and back, resting 64 draws at each end; the other kind
// starts again after frame 10. A name at full length keeps its frame
// number inside the buffer.
TEST(Briefing, AnimatedPicturesStepThroughTheirFrames)
{
	struct step_case
	{
		const char *code;
		int draws;
		const char *frame;
	};
	const std::string long_name(100, 'd');
	const step_case cases[] = {
	    {"$Ndoor", 5, "#0"},
	    {"$Ndoor", 6, "#1"},
	    {"$Ndoor", 6 * 14, "#14"},
	    {"$Ndoor", 6 * 14 + 64 + 5, "#14"},
	    {"$Ndoor", 6 * 14 + 64 + 6, "#13"},
	    {"$Ndoor", 6 * 28 + 64, "#0"},
	    {"$Ndoor", 6 * 29 + 128, "#1"},
	    {"$Omon", 6 * 10, "#10"},
	    {"$Omon", 6 * 11, "#0"},
	};
	for (const bool long_names : {false, true})
		for (const auto &c : cases)
		{
			const std::string code = long_names ? std::string(c.code, 2) + long_name : c.code;
			SCOPED_TRACE(code.substr(0, 8) + " after " + std::to_string(c.draws));
			briefing br;
			ASSERT_TRUE(type_page(br, "$S1\n" + code + "\nx"));
			for (int i = 0; i < c.draws; ++i)
				briefing_animate(br);
			const std::string name = br.bitmap_name.data();
			ASSERT_NE(name.find('#'), std::string::npos) << name;
			EXPECT_EQ(name.substr(name.find('#')), c.frame);
			EXPECT_EQ(name.substr(0, name.find('#')), long_names ? std::string(28, 'd') : std::string(c.code + 2));
		}
}

// A game-1 mission: level 1 starts with the opening screens of level 0,
// each with its picture and section, then the level's own screen.
TEST(Briefing, AGameOneMissionWalksTheScreenTable)
{
	briefing br;
	ASSERT_TRUE(type_page(br, "$S1\none\n$S2\ntwo\n$S3\nthree\n$S4\nfour\n$S5\nlevel", 1, true));
	std::string seen = typed(br) + "@" + br.background_name.data();
	while (new_briefing_screen(br, false))
	{
		br.delay_count = 0;
		while (!briefing_process_char(br))
		{
		}
		seen.append(" ").append(typed(br)).append("@").append(br.background_name.data());
	}
	EXPECT_EQ(seen, "one@brief01.pcx two@brief02.pcx three@brief03.pcx four@brief02.pcx level@moon01.pcx");
}

} // namespace
