// The blue-key door of the sample's first level on scripted runs of both
// programs, told by the log (-debug): the ship creeps up the corridor from
// its start firing its laser at the door at the corridor's end, behind
// which the reactor waits. Without the blue key the door stays shut, says
// so, and the reactor lives; with the key (given by a cheat code) the shots
// open the door, fly on and destroy the reactor.
#include "sample-run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

struct key_door_case : vktest::sample_program
{
	const char *keys; // the case's name: with or without the key
	// The code that gives the ship every key, or none.
	std::string all_keys;
};

std::ostream &operator<<(std::ostream &o, const key_door_case &c)
{
	return o << c.what << " " << c.keys;
}

struct key_door_case_name
{
	std::string operator()(const testing::TestParamInfo<key_door_case> &i) const
	{
		return std::string(i.param.what) + "_" + i.param.keys;
	}
};

using KeyDoorRun = vktest::sample_run_suite<key_door_case>;

TEST_P(KeyDoorRun, TheBlueDoorStopsTheShipWithoutTheBlueKey)
{
	const auto &c = GetParam();
	vktest::script s;
	unsigned f = start_game(s, "alpha") + 30;
	for (const char ch : c.all_keys)
		s.key(f++, std::string(1, ch), static_cast<unsigned char>(ch));
	f += 10;
	// Fire, creep forward, and go on firing down the corridor.
	s.down(f, "left_ctrl").down(f + 10, "a").up(f + 80, "a");
	s.up(f + 500, "left_ctrl");
	const std::string log = run_and_quit(s, f + 520, debug_words());
	ASSERT_TRUE(vktest::lines_in_order(log, {"Loading level 1 from <level01."})) << c;
	const bool destroyed = log.find("Reactor destroyed: ") != std::string::npos;
	if (c.all_keys.empty())
	{
		EXPECT_NE(log.find("Blue key needed for this door"), std::string::npos) << c << "\n"
		                                                                        << log;
		EXPECT_FALSE(destroyed) << c << ": the reactor was reached without the key\n"
		                        << log;
	}
	else
	{
		EXPECT_EQ(log.find("Blue key needed for this door"), std::string::npos) << c << "\n"
		                                                                        << log;
		EXPECT_TRUE(destroyed) << c << ": the reactor was not reached with the key\n"
		                       << log;
	}
}

INSTANTIATE_TEST_SUITE_P(Programs, KeyDoorRun, testing::ValuesIn(std::vector<key_door_case>{
                                                   {vktest::game2_sample(), "without_key", ""},
                                                   {vktest::game2_sample(), "with_key", "snupteki"},
                                                   {vktest::game1_sample(), "without_key", ""},
                                                   {vktest::game1_sample(), "with_key", "plinkorattuvmpravu"},
                                               }),
                         key_door_case_name());

} // namespace
