// The palette flash: additions held within their bounds, the fade of 16
// steps a second in frames long and short, and (game 2) the big flash's
// pulse with its sound every 1/8 s.
#include "frametime.h"
#include "gamepal.h"
#include "palette.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <vector>

using namespace vks;
using vkc::F1_0;
using vkc::fix;

namespace
{

using rgb3 = std::array<int, 3>;

std::array<int, 3> tint()
{
	return {PaletteRedAdd, PaletteGreenAdd, PaletteBlueAdd};
}

class palette_flash : public testing::Test
{
      protected:
	void SetUp() override
	{
		reset_palette_add();
		Flash_effect = 0;
		Time_flash_last_played = 0;
		gr_palette_set_gamma(0);
	}
	void TearDown() override
	{
		SetUp();
		gr_palette_step_up(0, 0, 0);
	}
};

struct add_case
{
	rgb3 start, add;
	fix flash;
	rgb3 want;
};

std::ostream &operator<<(std::ostream &o, const add_case &c)
{
	return o << "(" << c.start[0] << ", " << c.start[1] << ", " << c.start[2] << ") + (" << c.add[0] << ", " << c.add[1] << ", " << c.add[2] << ")"
	         << (c.flash ? " during a big flash" : "");
}

class flash_add : public palette_flash, public testing::WithParamInterface<add_case>
{
};

TEST_P(flash_add, AddsThenHoldsEachComponentWithinTheLimit)
{
	const auto &c = GetParam();
	PaletteRedAdd = c.start[0];
	PaletteGreenAdd = c.start[1];
	PaletteBlueAdd = c.start[2];
	Flash_effect = c.flash;
	PALETTE_FLASH_ADD(c.add[0], c.add[1], c.add[2]);
	EXPECT_EQ(tint(), c.want) << c;
}

// Game 1 has no big flash: its limit is always 30.
constexpr int big_limit = VK_GAME == 2 ? 60 : 30;
constexpr int big_red = VK_GAME == 2 ? 40 : 30, big_blue = VK_GAME == 2 ? -50 : -30;

INSTANTIATE_TEST_SUITE_P(Additions, flash_add,
                         testing::ValuesIn(std::vector<add_case>{
                             {{0, 0, 0}, {40, 0, -50}, 0, {30, 0, -30}},
                             {{0, 0, 0}, {40, 0, -50}, F1_0, {big_red, 0, big_blue}},
                             {{20, -20, 5}, {5, 5, 5}, 0, {25, -15, 10}},
                             {{29, -29, 0}, {100, -100, 0}, 1, {big_limit, -big_limit, 0}},
                             {{0, 0, 0}, {0, 0, 0}, 0, {0, 0, 0}},
                         }));

TEST(diminish_palette_color_toward_zero, NeverPassesZero)
{
	for (const auto &[value, dec, want] : std::vector<rgb3>{{1, 3, 0}, {-1, 3, 0}, {10, 3, 7}, {-10, 3, -7}, {0, 5, 0}, {3, 3, 0}, {-3, 3, 0}})
		EXPECT_EQ(diminish_palette_color_toward_zero(value, dec), want) << value << " by " << dec;
}

struct decay_case
{
	fix frame_time;
	unsigned frames;
	int lost; // steps lost from 30 over the frames
};

class flash_decay : public palette_flash, public testing::WithParamInterface<decay_case>
{
};

TEST_P(flash_decay, SixteenStepsASecond)
{
	const auto &c = GetParam();
	PALETTE_FLASH_ADD(30, 0, -30);
	FrameTime = c.frame_time;
	for (unsigned i = 0; i < c.frames; ++i)
		diminish_palette_towards_normal();
	EXPECT_EQ(tint(), (rgb3{30 - c.lost, 0, -30 + c.lost})) << "frames of " << c.frame_time << " x " << c.frames;
	// The screen shows the tint (no gamma).
	EXPECT_EQ(ogl_brightness_r, 30 - c.lost);
	EXPECT_EQ(ogl_brightness_b, 0) << "a negative tint shows as none";
}

INSTANTIATE_TEST_SUITE_P(Frames, flash_decay,
                         testing::ValuesIn(std::vector<decay_case>{
                             {6553, 1, 1}, // 10 frames a second: a step a frame
                             {6553, 10, 10},
                             {16384, 2, 8}, // whole sixteenths of a second
                             {F1_0, 1, 16},
                             {4096, 3, 3},
                             {F1_0 * 4, 1, 30},
                         }));

TEST_F(palette_flash, ShortFramesLoseAStepOnceTheirTimeMakesUpASixteenth)
{
	PALETTE_FLASH_ADD(30, 0, 0);
	FrameTime = 2048;
	// The fade's timer may hold a rest from earlier frames: the first
	// step comes within two frames, then one every second frame.
	int frames = 0;
	while (PaletteRedAdd == 30 && frames < 3)
	{
		diminish_palette_towards_normal();
		++frames;
	}
	ASSERT_EQ(PaletteRedAdd, 29) << "no step within " << frames << " frames";
	for (int step = 1; step <= 4; ++step)
	{
		diminish_palette_towards_normal();
		EXPECT_EQ(PaletteRedAdd, 30 - step) << "odd frame " << step;
		diminish_palette_towards_normal();
		EXPECT_EQ(PaletteRedAdd, 29 - step) << "even frame " << step;
	}
}

// Cleared, the tint fades in short frames the same way whatever fade
// came before: the timer's rest goes with it.
TEST_F(palette_flash, AClearedTintFadesAlikeWhateverFadedBefore)
{
	FrameTime = 1311;
	std::vector<std::vector<int>> fades;
	for (const unsigned before : {0u, 1u, 2u})
	{
		PALETTE_FLASH_ADD(30, 0, 0);
		for (unsigned i = 0; i < before; ++i)
			diminish_palette_towards_normal();
		reset_palette_add();
		PALETTE_FLASH_ADD(10, 0, 0);
		std::vector<int> fade;
		for (int i = 0; i < 12; ++i)
		{
			diminish_palette_towards_normal();
			fade.push_back(PaletteRedAdd);
		}
		fades.push_back(fade);
	}
	EXPECT_EQ(fades[1], fades[0]);
	EXPECT_EQ(fades[2], fades[0]);
	EXPECT_EQ(fades[0].back(), 7) << "three steps in twelve frames of 1311";
}

TEST_F(palette_flash, SaveAndRestoreKeepTheTint)
{
	PALETTE_FLASH_ADD(10, -5, 3);
	full_palette_save();
	EXPECT_EQ((rgb3{Redsave, Greensave, Bluesave}), (rgb3{10, -5, 3}));
	palette_restore();
	EXPECT_EQ(tint(), (rgb3{10, -5, 3}));
	EXPECT_EQ(ogl_brightness_r, 10);
	EXPECT_EQ(ogl_brightness_b, 3);
}

#if VK_GAME == 2
TEST_F(palette_flash, ABigFlashPulsesWithASoundEveryEighthOfASecond)
{
	Flash_effect = F1_0;
	GameTime64 = F1_0;
	FrameTime = 2048;
	std::vector<vkc::fix64> played;
	int frames = 0;
	while (Flash_effect && frames < 100)
	{
		const int red = PaletteRedAdd;
		const bool was_played = Time_flash_last_played != 0;
		diminish_palette_towards_normal();
		if (was_played)
		{
			EXPECT_EQ(PaletteRedAdd, red ^ 1) << "frame " << frames << ": the pulse flips the lowest bit";
		}
		if (played.empty() || played.back() != Time_flash_last_played)
			played.push_back(Time_flash_last_played);
		GameTime64 += FrameTime;
		++frames;
	}
	EXPECT_EQ(frames, 32) << "a strength of 1.0 lasts a second";
	// More than 1/8 s apart: every fifth frame of 1/32 s.
	ASSERT_EQ(played.size(), 7u);
	for (std::size_t i = 1; i < played.size(); ++i)
		EXPECT_EQ(played[i] - played[i - 1], 5 * 2048) << "sound " << i;
}
#endif // VK_GAME == 2

} // namespace
