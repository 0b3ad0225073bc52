// Wall effects: frame timing under a set frame time, the texture entries
// they overwrite, critical clips, one-shots, stopping and restoring.
#include "bm.h"
#include "cntrlcen.h"
#include "effects.h"
#include "frametime.h"
#include "segment.h"

#include <gtest/gtest.h>

using namespace vks;

namespace
{

constexpr fix F1_0 = 0x10000;

// Wraps the explicit construction of a bitmap_index, so that the expectations can name a bitmap by
// its plain number. bm(0) is also what a cleared Textures entry equals, which is how the tests
// show that an entry was never written.
bitmap_index bm(uint16_t i)
{
	return bitmap_index{i};
}

// Effects 0..n-1 of four frames (bitmaps 100+10e+f), each frame 1.0 long,
// overwriting Textures[e + 1] and no object texture.
class effects_test : public testing::Test
{
      protected:
	void SetUp() override
	{
		// The tables are globals shared by the whole test program, so each test starts by clearing
		// them. An entry that still reads bm(0) afterwards has not been written to.
		Effects = {};
		Textures = {};
		ObjBitmaps = {};
		Control_center_destroyed = 0;
		Num_effects = 3;
		for (unsigned e = 0; e < Num_effects; ++e)
		{
			eclip &ec = Effects[e];
			ec.vc.num_frames = 4;
			ec.vc.frame_time = F1_0;
			ec.vc.play_time = 4 * F1_0;
			for (uint16_t f = 0; f < 4; ++f)
				ec.vc.frames[f] = bm(static_cast<uint16_t>(100 + 10 * e + f));
			ec.changing_wall_texture = static_cast<int16_t>(e + 1);
			ec.changing_object_texture = -1;
			ec.crit_clip = -1;
			ec.segnum = EFFECT_NO_SEGMENT;
		}
		// Has to come after the clips are filled in: time_left is not set in the loop above, yet
		// the tests find it at one full frame_time before any frame has run.
		init_special_effects();
	}
	void TearDown() override
	{
		Num_effects = 0;
		Control_center_destroyed = 0;
		FrameTime = 0;
	}
	static void frame(fix t)
	{
		// do_special_effects takes no argument and reads the elapsed time from the FrameTime
		// global, so it has to be set before the call.
		FrameTime = t;
		do_special_effects();
	}
};

struct timing_case
{
	fix frame_time;
	unsigned frames; // calls of do_special_effects
	uint32_t expect_frame;
	fix expect_time_left;
};

// googletest prints parameters through this operator, so a failing case names its numbers instead
// of dumping bytes.
std::ostream &operator<<(std::ostream &os, const timing_case &c)
{
	return os << c.frames << " frames of " << c.frame_time;
}

// time_left starts at 1.0 and loses the frame time; only when it is below zero does the clip move
// on, gaining 1.0 per step. A frame of exactly 1.0 therefore leaves 0 and frame 0. For 2.5, 1.0 -
// 2.5 = -1.5, and two steps give frame 2 with 0.5 left. For 5.0 plus one unit, five steps give
// frame 5, which wraps to 1, with F1_0 - 1 left.
const timing_case timing_cases[] = {
    {F1_0 / 2, 1, 0, F1_0 / 2},
    {F1_0, 1, 0, 0},
    {F1_0 + 1, 1, 1, F1_0 - 1},
    {2 * F1_0 + F1_0 / 2, 1, 2, F1_0 / 2},
    {F1_0 / 2, 3, 1, F1_0 / 2},
    // Past the last frame the clip starts again.
    {F1_0 * 4 + 1, 1, 0, F1_0 - 1},
    {F1_0 * 5 + 1, 1, 1, F1_0 - 1},
};

// The fixture already derives from testing::Test, so only WithParamInterface is added;
// TestWithParam would bring in a second Test base.
class effect_timing : public effects_test, public testing::WithParamInterface<timing_case>
{
};

TEST_P(effect_timing, advances_by_whole_frames)
{
	const auto &c = GetParam();
	for (unsigned i = 0; i < c.frames; ++i)
		frame(c.frame_time);
	EXPECT_EQ(Effects[0].frame_count, c.expect_frame);
	EXPECT_EQ(Effects[0].time_left, c.expect_time_left);
	EXPECT_EQ(Textures[1], Effects[0].vc.frames[c.expect_frame]);
}

INSTANTIATE_TEST_SUITE_P(effects, effect_timing, testing::ValuesIn(timing_cases));

TEST_F(effects_test, effect_without_texture_entries_never_advances)
{
	// Both of effect 0's entries are now -1, so its clip stands still with time_left untouched.
	// Effect 1 has a wall and an object entry, and one advance to frame 2 must put the same
	// bitmap, 110 + 2, into both tables.
	Effects[0].changing_wall_texture = -1;
	Effects[1].changing_object_texture = 7;
	frame(2 * F1_0 + 1);
	EXPECT_EQ(Effects[0].frame_count, 0u);
	EXPECT_EQ(Effects[0].time_left, F1_0);
	EXPECT_EQ(Effects[1].frame_count, 2u);
	EXPECT_EQ(ObjBitmaps[7], bm(112));
	EXPECT_EQ(Textures[2], bm(112));
}

TEST_F(effects_test, critical_clip_shows_while_the_reactor_is_destroyed)
{
	// Effect 2 supplies the picture: with both of its entries at -1 it does not advance, so it
	// stays at frame 3 and shows bitmap 120 + 3 = 123.
	Effects[0].crit_clip = 2;
	Effects[2].flags = EF_CRITICAL;
	Effects[2].changing_wall_texture = -1;
	Effects[2].changing_object_texture = -1;
	Effects[2].frame_count = 3;
	frame(F1_0 + 1);
	EXPECT_EQ(Textures[1], bm(101)) << "own frame while the reactor stands";
	Control_center_destroyed = 1;
	// The first call left F1_0 - 1, so exactly 1.0 more takes time_left to -1 and moves effect 0
	// on to frame 2, although the entry shows the critical clip.
	frame(F1_0);
	EXPECT_EQ(Textures[1], bm(123));
	EXPECT_EQ(Effects[0].frame_count, 2u) << "its own clip runs on meanwhile";
	// A critical effect with entries advances but writes nothing.
	Effects[2].changing_wall_texture = 9;
	// Effect 2 now has an entry and starts to run: one step from frame 3, the last, wraps it to 0.
	frame(F1_0 + 1);
	EXPECT_EQ(Effects[2].frame_count, 0u);
	EXPECT_EQ(Textures[9], bm(0));
}

TEST_F(effects_test, one_shot_ends_with_the_clip)
{
	Effects[0].flags = EF_ONE_SHOT;
	Effects[0].segnum = 12;
	Effects[0].sidenum = 3;
	// Three steps reach frame 3, the last one, with F1_0 - 1 left. The one-shot is over only when
	// the clip would pass that frame, which the next 1.0 brings about.
	frame(3 * F1_0 + 1);
	EXPECT_EQ(Effects[0].flags, EF_ONE_SHOT);
	EXPECT_EQ(Effects[0].segnum, 12);
	frame(F1_0);
	EXPECT_EQ(Effects[0].flags, 0);
	EXPECT_EQ(Effects[0].segnum, EFFECT_NO_SEGMENT);
	EXPECT_EQ(Effects[0].frame_count, 0u);
}

TEST_F(effects_test, stop_restart_reset_and_restore)
{
	frame(2 * F1_0 + 1);
	stop_effect(0);
	EXPECT_EQ(Effects[0].frame_count, 0u);
	EXPECT_EQ(Textures[1], bm(100));
	frame(F1_0 + 1);
	EXPECT_EQ(Effects[0].frame_count, 0u) << "stopped";
	restart_effect(0);
	frame(F1_0 + 1);
	EXPECT_EQ(Effects[0].frame_count, 1u);

	stop_effect(1);
	// Flags and segment are set by hand to look like a one-shot in progress; the reset must clear
	// both, as well as the stop on effect 1.
	Effects[2].flags = EF_ONE_SHOT;
	Effects[2].segnum = 4;
	reset_special_effects();
	EXPECT_EQ(Effects[1].flags, 0);
	EXPECT_EQ(Effects[2].flags, 0);
	EXPECT_EQ(Effects[2].segnum, EFFECT_NO_SEGMENT);
	EXPECT_EQ(Textures[3], Effects[2].vc.frames[Effects[2].frame_count]);

	Effects[1].flags = EF_CRITICAL;
	Textures[2] = bm(7);
	restore_effect_bitmap_icons();
	// Effect 0 was last seen at frame 1, yet its entry gets bitmap 100: restoring puts back the
	// first frame of the clip, not the current one.
	EXPECT_EQ(Textures[1], bm(100));
	EXPECT_EQ(Textures[2], bm(7)) << "critical effects keep their entry";
	EXPECT_EQ(Textures[3], bm(120));
	// Indices just outside 0..Num_effects-1 and far beyond it. Nothing is expected afterwards; the
	// calls only have to return.
	stop_effect(-1);
	stop_effect(static_cast<int>(Num_effects));
	restart_effect(99999);
}

TEST_F(effects_test, malformed_effects_are_skipped)
{
	// Neither number is a usable table index, but neither is -1, so the clip still advances to
	// frame 1 and only the writes are dropped.
	Effects[0].changing_wall_texture = INT16_MAX;
	Effects[0].changing_object_texture = -2;
	// A frame length of zero could never bring time_left back up, so such a clip must not be
	// stepped at all.
	Effects[1].vc.frame_time = 0;
	Effects[2].vc.num_frames = VCLIP_MAX_FRAMES + 1;
	Effects[2].crit_clip = 1000;
	Control_center_destroyed = 1;
	frame(F1_0 + 1);
	EXPECT_EQ(Effects[0].frame_count, 1u);
	EXPECT_EQ(Effects[1].frame_count, 0u);
	EXPECT_EQ(Effects[2].frame_count, 0u);
	EXPECT_EQ(Textures[2], bm(0));
	EXPECT_EQ(Textures[3], bm(0));
}

// A one-shot that runs out puts dest_bm_num into its side's overlay, in the
// overlay's rotation; an effect without a texture to show leaves it.
struct one_shot_case
{
	uint16_t overlay;
	int32_t dest_bm_num;
	uint16_t expect;
};

std::ostream &operator<<(std::ostream &os, const one_shot_case &c)
{
	return os << std::hex << "overlay 0x" << c.overlay << ", dest_bm_num 0x" << c.dest_bm_num;
}

class one_shot_overlay : public effects_test, public testing::WithParamInterface<one_shot_case>
{
      protected:
	void TearDown() override
	{
		// Segments is global too: the borrowed segment is cleared and the count put back to 0
		// before the base class undoes the effects.
		Segments.data()[12] = {};
		Segments.set_count(0);
		effects_test::TearDown();
	}
};

TEST_P(one_shot_overlay, is_set_when_the_clip_ends)
{
	const auto &c = GetParam();
	// Segment 12 exists only if the count is at least 13.
	Segments.set_count(13);
	segment &seg = Segments.data()[12];
	// Every side gets a marker value, so that a write to the wrong side would show up below.
	for (auto &sd : seg.sides)
		sd.tmap_num2 = 0x0005;
	seg.sides[3].tmap_num2 = static_cast<int16_t>(c.overlay);
	Effects[0].flags = EF_ONE_SHOT;
	Effects[0].segnum = 12;
	Effects[0].sidenum = 3;
	Effects[0].dest_bm_num = c.dest_bm_num;
	frame(3 * F1_0 + 1);
	EXPECT_EQ(static_cast<uint16_t>(seg.sides[3].tmap_num2), c.overlay) << "the clip is still running";
	frame(F1_0);
	EXPECT_EQ(static_cast<uint16_t>(seg.sides[3].tmap_num2), c.expect);
	for (unsigned sd : {0u, 1u, 2u, 4u, 5u})
		EXPECT_EQ(seg.sides[sd].tmap_num2, 0x0005) << "side " << sd;
	frame(4 * F1_0);
	EXPECT_EQ(static_cast<uint16_t>(seg.sides[3].tmap_num2), c.expect) << "only once";
}

// The top two bits of the overlay are its rotation and are kept; the lower 14 are replaced. So
// 0xc3ff with 0x22 gives 0xc000 | 0x22 = 0xc022. Number 0 is a texture like others, giving 0x4000,
// while -1 means none and leaves the overlay alone.
const one_shot_case one_shot_cases[] = {
    {0x8010, 0x22, 0x8022},
    {0x0010, 0x22, 0x0022},
    {0xc3ff, 0x22, 0xc022},
    {0x4010, 0, 0x4000},
    {0x8010, -1, 0x8010},
};

INSTANTIATE_TEST_SUITE_P(effects, one_shot_overlay, testing::ValuesIn(one_shot_cases));

} // namespace
