// The briefing text machine without a screen: every character is one unit
// wide and typed at once; what a section types, its colours, joined and
// comment lines, codes that define screens, and texts that break the
// buffers' bounds.
#include "titles.h"

#include <gtest/gtest.h>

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
	EXPECT_EQ(std::string(br.bitmap_name.data()), std::string(29, 'n') + "#0");
	EXPECT_EQ(std::string(br.guy_bitmap_name.data()), std::string(11, 'g') + ".bbm");
	EXPECT_EQ(br.got_z, 1);
	EXPECT_EQ(typed(br), "x");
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
		seen += " " + typed(br) + "@" + br.background_name.data();
	}
	EXPECT_EQ(seen, "one@brief01.pcx two@brief02.pcx three@brief03.pcx four@brief02.pcx level@moon01.pcx");
}

} // namespace
