// Scripted runs of play on the sample mission, from a fresh user
// directory: a cheat code typed during play shows its HUD message, which
// the log keeps, and in game 2 the guide robot of level 1 sets off toward
// the blue key and says so.
#include "sample-run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

struct play_case : vktest::sample_program
{
	// The code typed in play, and the message it gives.
	std::string code, message;
};

class CheatGuideRun : public vktest::sample_run_suite<play_case>
{
      protected:
	// A new pilot, a new game of the sample mission past its briefing;
	// the first frame of play is returned.
	unsigned start_play(vktest::script &s) const
	{
		return start_game(s, "alpha") + 40;
	}
};

TEST_P(CheatGuideRun, ACheatCodeTypedInPlayShowsItsMessage)
{
	const auto &c = GetParam();
	vktest::script s;
	unsigned f = start_play(s) + 20;
	for (const char ch : c.code)
		s.key(f++, std::string(1, ch), static_cast<unsigned char>(ch));
	const std::string log = run_and_quit(s, f + 20);
	EXPECT_NE(log.find(c.message), std::string::npos) << log;
}

// Level 1's guide robot waits free in a side room down the corridor;
// within the first seconds of play it comes to the ship and takes the
// blue key as its goal.
TEST_P(CheatGuideRun, TheGuideRobotSetsOffTowardTheBlueKey)
{
	const auto &c = GetParam();
	vktest::script s;
	const unsigned f = start_play(s);
	const std::string log = run_and_quit(s, f + 800);
	if (c.game == vkgen::game::vk2)
		EXPECT_NE(log.find("GUIDE-BOT: Finding BLUE KEY"), std::string::npos) << log;
	else
		EXPECT_EQ(log.find("GUIDE-BOT"), std::string::npos) << "game 1 has no guide robot\n"
		                                                    << log;
}

INSTANTIATE_TEST_SUITE_P(Programs, CheatGuideRun, testing::ValuesIn(std::vector<play_case>{
                                                      {vktest::game2_sample(), "gronpecu", "Rapid fire ON!"},
                                                      {vktest::game1_sample(), "plinkorattuvmkwedul", "Rapid fire ON!"},
                                                  }),
                         vktest::sample_case_name());

} // namespace
