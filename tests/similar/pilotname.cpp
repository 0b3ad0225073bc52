// Pilot names become file names: only 1 to 8 letters, digits, '_' and '-'
// may form one.
#include "playsave.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct name_case
{
	std::string name;
	bool valid;
};

std::ostream &operator<<(std::ostream &os, const name_case &c)
{
	return os << '"' << c.name << '"';
}

class PilotName : public testing::TestWithParam<name_case>
{
};

TEST_P(PilotName, OnlyCharactersOfANewPilotsName)
{
	EXPECT_EQ(vks::pilot_name_is_valid(GetParam().name), GetParam().valid);
}

const name_case name_cases[] = {
    {"pilot1", true},
    {"Pilot-_9", true},
    {"a", true},
    {"abcdefgh", true},
    {"abcdefghi", false}, // longer than a callsign
    {"", false},
    {"../cfg", false},
    {"a/b", false},
    {"a b", false},
    {"a.b", false},
    {"%s%n", false},
    {std::string("ab\0c", 4), false},
    {"\xe9t\xe9", false},
};

INSTANTIATE_TEST_SUITE_P(Names, PilotName, testing::ValuesIn(name_cases));

} // namespace
