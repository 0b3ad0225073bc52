// The resolution menu's custom texts: a resolution "WxH" with nothing
// after, at least 320 x 200, and an aspect stored reduced; what is bad is
// reported and replaced.
#include "menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vks;

namespace
{

TEST(OptionMenus, CustomResolutionsAndAspects)
{
	struct resolution_case
	{
		const char *res, *aspect;
		vkc::screen_mode mode;
		// The first number of the aspect text ends up in aspect_y and the second in aspect_x,
		// divided by their common factor: "16x10" gives 8 and 5.
		int aspect_y, aspect_x;
		std::vector<std::string> messages;
	};
	// Replaces a rejected resolution; its own ratio, 640/160 to 480/160, is the 4 and 3 expected
	// when both texts are bad.
	const vkc::screen_mode current{640, 480};
	// One pixel under either limit is too small, while malformed text and 99999 count as bad. A
	// bad aspect takes the ratio of the resulting mode, so 1280x720 gives 16 and 9.
	const resolution_case cases[] = {
	    {"800x600", "16x10", {800, 600}, 8, 5, {}},
	    {"1024x768", "4x3", {1024, 768}, 4, 3, {}},
	    {"320x200", "320x200", {320, 200}, 8, 5, {}},
	    {"319x240", "4x3", current, 4, 3, {"Entered resolution is too small.\nReverting ..."}},
	    {"640x199", "4x3", current, 4, 3, {"Entered resolution is too small.\nReverting ..."}},
	    {"800x600x", "4x3", current, 4, 3, {"Entered resolution is bad.\nReverting ..."}},
	    {"800 600", "4x3", current, 4, 3, {"Entered resolution is bad.\nReverting ..."}},
	    {"x600", "4x3", current, 4, 3, {"Entered resolution is bad.\nReverting ..."}},
	    {"-800x600", "4x3", current, 4, 3, {"Entered resolution is bad.\nReverting ..."}},
	    {"99999x600", "4x3", current, 4, 3, {"Entered resolution is bad.\nReverting ..."}},
	    {"1280x720", "wide", {1280, 720}, 16, 9, {"Aspect resolution is bad.\nIgnoring ..."}},
	    {"1280x720", "0x9", {1280, 720}, 16, 9, {"Aspect resolution is bad.\nIgnoring ..."}},
	    {"bad", "bad", current, 4, 3, {"Entered resolution is bad.\nReverting ...", "Aspect resolution is bad.\nIgnoring ..."}},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(std::string(c.res) + " " + c.aspect);
		const custom_resolution r = parse_custom_resolution(c.res, c.aspect, current);
		EXPECT_EQ(r.mode, c.mode);
		EXPECT_EQ(r.aspect_y, c.aspect_y);
		EXPECT_EQ(r.aspect_x, c.aspect_x);
		// Whole lists are compared, so a surplus message fails too, and the resolution's message
		// must precede the aspect's.
		EXPECT_EQ(std::vector<std::string>(r.messages.begin(), r.messages.end()), c.messages);
	}
}

} // namespace
