// The credits from the main menu on scripted runs of both programs: the
// sample's credits scroll to their end with the credits song, whose volume
// fades from the configured 8 as the text ends, and the screen closes by
// itself; opened again, a key closes it at once, and the main menu is back.
#include "sample-run.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

class CreditsRun : public vktest::sample_run_suite<vktest::sample_program>
{
};

TEST_P(CreditsRun, ScrollToTheEndWithTheFadingSongAndCloseOnAKey)
{
	vktest::script s;
	vktest::new_pilot(s, 10, "gamma");
	// The credits are the entry above "Quit", the last of the main menu:
	// two steps up from the first entry.
	s.key(30, "up").key(31, "up").key(32, "return", 13);
	s.shot(60, m_data / "credits.ppm");
	s.shot(700, m_data / "menu-after.ppm");
	// The main menu keeps its entry: Return opens the credits again.
	s.key(712, "return", 13);
	s.key(740, "space", ' ');
	s.shot(760, m_data / "menu-again.ppm");
	std::string log = run_and_quit(s, 780, debug_words());
	EXPECT_TRUE(vktest::lines_in_order(log, {"Credits: song 4 starts", "Credits shown", "Credits: the music fades to 7", "Credits: the music fades to 0", "Credits closed", "Credits: song 4 starts", "Credits shown", "Credits closed"}));
	vktest::rgb_picture credits, after, again;
	ASSERT_TRUE(vktest::read_ppm(m_data / "credits.ppm", credits));
	ASSERT_TRUE(vktest::read_ppm(m_data / "menu-after.ppm", after));
	ASSERT_TRUE(vktest::read_ppm(m_data / "menu-again.ppm", again));
	EXPECT_GT(vktest::pixels_differing(credits, after, 8), 1000u) << "the credits did not show or did not end";
	EXPECT_EQ(vktest::pixels_differing(after, again, 8), 0u) << "a key did not lead back to the same main menu";
}

INSTANTIATE_TEST_SUITE_P(Programs, CreditsRun, testing::Values(vktest::game2_sample(), vktest::game1_sample()), vktest::sample_case_name{});

} // namespace
