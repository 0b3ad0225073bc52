// Clip-rendered objects: which frame of a clip an object shows for the time
// it has left, and the time a weapon's clip is drawn with over its life.
#include "object.h"
#include "vclip.h"
#include "weapon.h"

#include <gtest/gtest.h>

using namespace vks;

namespace
{

constexpr fix F1 = 0x10000;

// A clip of five frames played over 2.0.
vclip five_frames()
{
	// In 16.16 numbers play_time is 131072 and frame_time 26214. VclipFrame replaces num_frames
	// and play_time but leaves frame_time, so the latter matches just the rows with five frames
	// over 2.0.
	vclip vc{};
	vc.num_frames = 5;
	vc.play_time = 2 * F1;
	vc.frame_time = 2 * F1 / 5;
	return vc;
}

struct frame_case
{
	const char *what;
	uint32_t num_frames;
	fix play_time;
	fix timeleft;
	int frame; // -1: nothing drawn
};

std::ostream &operator<<(std::ostream &os, const frame_case &c)
{
	return os << c.what << ": " << c.num_frames << " frames over " << c.play_time << ", " << c.timeleft << " left";
}

class VclipFrame : public testing::TestWithParam<frame_case>
{
};

TEST_P(VclipFrame, FollowsTheTimeLeft)
{
	const auto &c = GetParam();
	vclip vc = five_frames();
	vc.num_frames = c.num_frames;
	vc.play_time = c.play_time;
	EXPECT_EQ(vclip_frame(vc, c.timeleft), c.frame);
}

// Five frames count down as 4 minus the whole part of 4 * timeleft / play_time: half left gives 4
// - 2 = 2, a hair less gives 4 - 1 = 3, and 2.25 left gives 4 - 4 = 0. At 2.5 the result is 4 - 5
// = -1, so nothing is drawn; a negative time would pass the last frame and is held at 4.
const frame_case frame_cases[] = {
    {"all of it left", 5, 2 * F1, 2 * F1, 0},
    {"none left", 5, 2 * F1, 0, 4},
    {"half left", 5, 2 * F1, F1, 2},
    {"just under half left", 5, 2 * F1, F1 - 1, 3},
    {"just over half left", 5, 2 * F1, F1 + 1, 2},
    {"a little more than the play time", 5, 2 * F1, 2 * F1 + F1 / 4, 0},
    {"a quarter more than the play time", 5, 2 * F1, 2 * F1 + F1 / 2, -1},
    {"a life that never ends", 5, 2 * F1, 0x3fffffff, -1},
    {"past its end", 5, 2 * F1, -F1, 4},
    {"one frame", 1, 2 * F1, 10 * F1, 0},
    {"no frames", 0, 2 * F1, F1, -1},
    {"more frames than a clip holds", VCLIP_MAX_FRAMES + 1, 2 * F1, F1, -1},
    {"no play time", 5, 0, 0, -1},
};
INSTANTIATE_TEST_SUITE_P(Clips, VclipFrame, testing::ValuesIn(frame_cases));

struct weapon_case
{
	const char *what;
	uint8_t id;
	objnum_t objnum;
	fix lifeleft;
	fix time; // of game 2
	// In this column the slot number makes no difference, and a weapon that never expires gets
	// 0xffff instead of F1.
	fix time_vn1;
};

std::ostream &operator<<(std::ostream &os, const weapon_case &c)
{
	return os << c.what << ": weapon " << int{c.id} << " in slot " << c.objnum << " with " << c.lifeleft << " left";
}

class WeaponVclipTime : public testing::TestWithParam<weapon_case>
{
};

TEST_P(WeaponVclipTime, LoopsTheClipOverTheLife)
{
	const auto &c = GetParam();
	object obj{};
	obj.type = OBJ_WEAPON;
	obj.id = c.id;
	obj.lifeleft = c.lifeleft;
#if VK_GAME == 1
	EXPECT_EQ(weapon_vclip_time(obj, c.objnum, F1), c.time_vn1);
#else
	EXPECT_EQ(weapon_vclip_time(obj, c.objnum, F1), c.time);
#endif // VK_GAME == 1
}

// The clip plays over 1.0.
const weapon_case weapon_cases[] = {
    {"a quarter of the clip", LASER_ID, 0, F1 / 4, F1 / 4, F1 / 4},
    {"exactly the clip", LASER_ID, 0, F1, F1, F1},
    {"two and a half clips", LASER_ID, 0, 5 * F1 / 2, F1 / 2, F1 / 2},
    {"three whole clips", LASER_ID, 0, 3 * F1, F1, F1},
    {"never expires", LASER_ID, 0, IMMORTAL_TIME, F1, 0xffff},
    // Proximity bombs: slot & 7 sixteenths later, backwards when bits 0
    // and 1 of the slot differ.
    {"bomb in slot 0", PROXIMITY_ID, 0, F1 / 2, F1 / 2, F1 / 2},
    {"bomb in slot 8", PROXIMITY_ID, 8, F1 / 2, F1 / 2, F1 / 2},
    {"bomb in slot 1", PROXIMITY_ID, 1, F1 / 2, F1 - (F1 / 2 + F1 / 32), F1 / 2},
    {"bomb in slot 3", PROXIMITY_ID, 3, F1 / 2, F1 / 2 + 3 * F1 / 32, F1 / 2},
    {"bomb in slot 2 that never expires", PROXIMITY_ID, 2, IMMORTAL_TIME, F1 - F1 / 8, 0xffff},
    {"bomb in slot 7 with three clips left", PROXIMITY_ID, 7, 3 * F1, 3 * F1 + 21 * F1 / 16 - 4 * F1, F1},
};
// A whole number of clips gives F1, not 0. A bomb's shift is a fraction of its life left, not of
// the clip: slot 1 with F1/2 left adds F1/32, giving 17/32, which played backwards is 15/32. Slot
// 7 with 3.0 left adds 21/16, and 69/16 less four clips is 5/16.
INSTANTIATE_TEST_SUITE_P(Weapons, WeaponVclipTime, testing::ValuesIn(weapon_cases));

} // namespace
