// CD audio: on a machine without a drive every call is reported or
// harmless; the disc identifier from a table of contents.
#include "rbaudio.h"

#include "console.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{

TEST(CdAudio, WithoutADriveNothingHappens)
{
	vkc::RBAInit();
	if (SDL_CDNumDrives() > 0)
		GTEST_SKIP() << "this machine has a CD drive";
	EXPECT_STREQ(con_buffer.back().line.data(), "RBAudio: No cdrom drives found!");
	EXPECT_EQ(vkc::RBAEnabled(), 0);
	EXPECT_EQ(vkc::RBAGetNumberOfTracks(), -1);
	EXPECT_EQ(vkc::RBAPlayTracks(1, 2, nullptr), 0);
	EXPECT_EQ(vkc::RBAPlayTrack(1), -1);
	EXPECT_EQ(vkc::RBAResume(), -1);
	EXPECT_EQ(vkc::RBAPauseResume(), 0);
	EXPECT_EQ(vkc::RBAGetTrackNum(), 0);
	EXPECT_EQ(vkc::RBAPeekPlayStatus(), 0);
	EXPECT_EQ(vkc::RBAGetDiscID(), 0u);
	vkc::RBAPause();
	vkc::RBAStop();
	vkc::RBASetVolume(8);
	vkc::RBAEjectDisk();
	vkc::RBACheckFinishedHook();
	vkc::RBAList();
	vkc::RBAExit();
	SDL_QuitSubSystem(SDL_INIT_CDROM);
}

struct disc_case
{
	const char *what;
	std::vector<uint32_t> offsets; // the tracks' starts, then the lead-out, in frames
	uint32_t id;
};

void PrintTo(const disc_case &c, std::ostream *os)
{
	*os << c.what;
}

class DiscId : public testing::TestWithParam<disc_case>
{
};

TEST_P(DiscId, FromTheTableOfContents)
{
	const auto &c = GetParam();
	SDL_CD cd{};
	cd.numtracks = static_cast<int>(c.offsets.size()) - 1;
	for (std::size_t i = 0; i < c.offsets.size(); ++i)
	{
		cd.track[i].id = static_cast<Uint8>(i + 1);
		cd.track[i].offset = c.offsets[i];
	}
	EXPECT_EQ(vkc::RBAComputeDiscID(cd), c.id) << c.what << std::hex << " got 0x" << vkc::RBAComputeDiscID(cd);
}

const disc_case disc_cases[] = {
    // starts at 0 s, 120 s and 270 s: digit sums 0 + 3 + 9; 450 s long
    {"three tracks", {0, 9000, 20250, 33750}, 0x0C01C203},
    // 2 s and 61 s: 2 + 7; 79 - 2 = 77 s
    {"two tracks after a pre-gap", {150, 4575, 5925}, 0x09004D02},
    // the seconds are whole: 74 frames are 0 s
    {"one short track", {74, 149}, 0x00000101},
    {"no tracks", {0}, 0},
};
INSTANTIATE_TEST_SUITE_P(Table, DiscId, testing::ValuesIn(disc_cases));

} // namespace
