// Sound objects in the sample corridor: sound numbers translated, volume
// and pan from the distance along the passages (through an open and a
// closed door), sounds that follow objects and die with them, the queue,
// and what the plain back end writes to SDL's disk driver for a door's
// sound.
#include "digi.h"
#include "digi_audio.h"

#include "args.h"
#include "bm.h"
#include "cargs.h"
#include "config.h"
#include "mine-fixture.h"
#include "object.h"
#include "piggy.h"
#include "process.h"
#include "wall.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

using namespace vks;
using mine_fixture::at;

namespace
{

constexpr fix F1 = F1_0;
// Game sound 7 is loaded sound 3; game sound 8 is not loaded.
constexpr int door_sound = 7;
constexpr int loaded_door_sound = 3;
constexpr int unloaded_sound = 8;
// Where the sounds sit: the middle of the far right room, two cubes beyond
// the door on the right of cube 4.
const vms_vector far_room = at(50, 10, 90);
constexpr segnum_t far_room_seg = 11;

std::vector<uint8_t> tone(std::size_t n)
{
	std::vector<uint8_t> t(n);
	for (std::size_t i = 0; i < n; ++i)
		t[i] = (i / 10) % 2 ? 228 : 28;
	return t;
}
const std::vector<uint8_t> samples = tone(40000);

class sound_objects : public testing::Test
{
      protected:
	std::array<uint8_t, MAX_SOUNDS> saved_sounds, saved_alt_sounds;
	void SetUp() override
	{
		saved_sounds = Sounds;
		saved_alt_sounds = AltSounds;
		mine_fixture::install(vkgen::sample_level(1, VK_GAME == 1 ? vkgen::game::vk1 : vkgen::game::vk2));
		init_objects();
		listen_from(at(10, 10, 90), 4);
		Sounds.fill(255);
		AltSounds.fill(255);
		Sounds[door_sound] = loaded_door_sound;
		GameSounds[loaded_door_sound] = {8, 11025, static_cast<int>(samples.size()), samples.data()};
		CGameArg.SysLowMem = false;
		GameCfg.ReverseStereo = false;
		digi_init_sounds();
		forget_paths();
	}
	// Game 2 keeps recent path lengths for a while: the doors change
	// within one game time here.
	static void forget_paths()
	{
#if VK_GAME == 2
		flush_fcd_cache();
#endif // VK_GAME == 2
	}
	void TearDown() override
	{
		digi_init_sounds();
		GameSounds[loaded_door_sound] = {};
		Sounds = saved_sounds;
		AltSounds = saved_alt_sounds;
		CGameArg.SysLowMem = false;
		GameCfg.ReverseStereo = false;
	}
	// The listener: the local ship looking down the corridor (+z).
	static void listen_from(const vms_vector &pos, segnum_t seg)
	{
		object &ship = *ConsoleObject;
		ship.pos = pos;
		obj_relink(0, seg);
		ship.orient = vms_matrix{{F1, 0, 0}, {0, F1, 0}, {0, 0, F1}};
		Viewer = ConsoleObject;
	}
	static void open_door(bool open)
	{
		forget_paths();
		for (const auto &[seg, side] : {std::pair<segnum_t, unsigned>{4, WRIGHT}, {10, WLEFT}})
		{
			wall &w = Walls.data()[Segments.data()[seg].sides[side].wall_num];
			if (open)
				w.flags |= WALL_DOOR_OPENED;
			else
				w.flags &= ~WALL_DOOR_OPENED;
		}
	}
};

TEST_F(sound_objects, SoundNumbersTranslateThroughTheTables)
{
	EXPECT_EQ(digi_xlat_sound(door_sound), loaded_door_sound);
	EXPECT_EQ(digi_xlat_sound(unloaded_sound), -1);
	EXPECT_EQ(digi_xlat_sound(-1), -1);
	EXPECT_EQ(digi_xlat_sound(100000), -1);
	CGameArg.SysLowMem = true;
	EXPECT_EQ(digi_xlat_sound(door_sound), -1) << "no low-memory replacement";
	AltSounds[door_sound] = door_sound;
	EXPECT_EQ(digi_xlat_sound(door_sound), loaded_door_sound);
}

// Volume and pan of a sound in the far room for listeners along the
// corridor, the door open or closed.
struct location_case
{
	const char *what;
	vms_vector listener;
	segnum_t listener_seg;
	bool door_open;
	bool audible;
	friend std::ostream &operator<<(std::ostream &os, const location_case &c) { return os << c.what; }
};

class sound_location_by_path : public sound_objects, public testing::WithParamInterface<location_case>
{
};

TEST_P(sound_location_by_path, HeardThroughOpenings)
{
	const auto &c = GetParam();
	open_door(c.door_open);
	listen_from(c.listener, c.listener_seg);
	const sound_location loc = digi_get_sound_loc(far_room, far_room_seg, F1, 256 * F1);
	if (!c.audible)
	{
		EXPECT_EQ(loc.volume, 0);
		EXPECT_EQ(loc.pan, 0);
		return;
	}
	const fix path = find_connected_distance(c.listener, c.listener_seg, far_room, far_room_seg, 16, WID_FLY_FLAG | WID_RENDPAST_FLAG);
	EXPECT_EQ(loc.volume, F1 - fixdiv(path, 320 * F1));
	// The room lies to the right of a listener looking down the corridor.
	EXPECT_GT(loc.pan, 0x8000);
}

const location_case location_cases[] = {
    {"beside the open door", at(10, 10, 90), 4, true, true},
    {"beside the closed door", at(10, 10, 90), 4, false, false},
    {"at the corridor's start, the door open", at(10, 10, 10), 0, true, true},
    {"at the corridor's start, the door closed", at(10, 10, 10), 0, false, false},
};
INSTANTIATE_TEST_SUITE_P(Table, sound_location_by_path, testing::ValuesIn(location_cases));

TEST_F(sound_objects, LouderNearerAndPannedByDirection)
{
	open_door(true);
	const int near = digi_get_sound_loc(far_room, far_room_seg, F1, 256 * F1).volume;
	listen_from(at(10, 10, 10), 0);
	const int far = digi_get_sound_loc(far_room, far_room_seg, F1, 256 * F1).volume;
	EXPECT_GT(near, far);
	EXPECT_GT(far, 0);
	// Turned round, the listener hears the room on the left; reversed
	// stereo swaps the sides.
	listen_from(at(10, 10, 85), 4);
	ConsoleObject->orient = vms_matrix{{-F1, 0, 0}, {0, F1, 0}, {0, 0, -F1}};
	const int left = digi_get_sound_loc(far_room, far_room_seg, F1, 256 * F1).pan;
	EXPECT_LT(left, 0x8000);
	GameCfg.ReverseStereo = true;
	EXPECT_GT(digi_get_sound_loc(far_room, far_room_seg, F1, 256 * F1).pan, 0x8000);
	// Beyond 5/4 of the hearing range nothing is heard.
	EXPECT_EQ(digi_get_sound_loc(far_room, far_room_seg, F1, 16 * F1).volume, 0);
}

TEST_F(sound_objects, SideSoundFollowsTheDoorEachFrame)
{
	open_door(false);
	digi_link_sound_to_pos(door_sound, far_room_seg, WRIGHT, far_room, 1, F1);
	ASSERT_EQ(SoundObjects[0].flags, SOF_USED | SOF_LINK_TO_POS | SOF_PLAY_FOREVER);
	EXPECT_EQ(SoundObjects[0].soundnum, loaded_door_sound);
	EXPECT_EQ(SoundObjects[0].volume, 0) << "silent behind the closed door, but kept";
	open_door(true);
	digi_sync_sounds();
	EXPECT_GT(SoundObjects[0].volume, 0);
	// Another sound on the same side stays when only the first is killed.
	digi_link_sound_to_pos(door_sound, far_room_seg, WLEFT, far_room, 1, F1);
	digi_kill_sound_linked_to_segment(far_room_seg, WRIGHT, door_sound);
	EXPECT_EQ(SoundObjects[0].flags, 0);
	EXPECT_NE(SoundObjects[1].flags, 0);
	digi_kill_sound_linked_to_segment(far_room_seg, WLEFT, -1);
	EXPECT_EQ(SoundObjects[1].flags, 0);
	// A one-shot sound or an unloaded one takes no slot.
	digi_link_sound_to_pos(door_sound, far_room_seg, WRIGHT, far_room, 0, F1);
	digi_link_sound_to_pos(unloaded_sound, far_room_seg, WRIGHT, far_room, 1, F1);
	EXPECT_EQ(SoundObjects[0].flags, 0);
}

TEST_F(sound_objects, ObjectSoundEndsWithItsObject)
{
	const imobjptridx_t o = obj_create(OBJ_ROBOT, 0, 4, at(10, 10, 85), nullptr, F1, CT_NONE, MT_NONE, RT_NONE);
	ASSERT_NE(o, object_none);
	digi_link_sound_to_object(door_sound, o, 1, F1);
	ASSERT_EQ(SoundObjects[0].flags, SOF_USED | SOF_LINK_TO_OBJ | SOF_PLAY_FOREVER);
	EXPECT_EQ(SoundObjects[0].volume, F1 - fixdiv(vm_vec_dist_quick(at(10, 10, 85), at(10, 10, 90)), 320 * F1));
	digi_sync_sounds();
	EXPECT_NE(SoundObjects[0].flags, 0);
	// The slot is reused by another object: the sound has outlived its own.
	obj_delete(vmobjptridx(static_cast<object *>(o)));
	const imobjptridx_t other = obj_create(OBJ_ROBOT, 0, 4, at(10, 10, 85), nullptr, F1, CT_NONE, MT_NONE, RT_NONE);
	ASSERT_EQ(other.get_unchecked_index(), o.get_unchecked_index());
	digi_sync_sounds();
	EXPECT_EQ(SoundObjects[0].flags, 0);
	// Killing by object frees every sound linked to it.
	digi_link_sound_to_object(door_sound, other, 1, F1);
	digi_link_sound_to_object(door_sound, other, 1, F1 / 2);
	digi_kill_sound_linked_to_object(other);
	EXPECT_EQ(SoundObjects[0].flags, 0);
	EXPECT_EQ(SoundObjects[1].flags, 0);
}

TEST_F(sound_objects, FullTableDropsTheNewSound)
{
	for (std::size_t i = 0; i < MAX_SOUND_OBJECTS; ++i)
		digi_link_sound_to_pos(door_sound, 4, WRIGHT, at(10, 10, 90), 1, F1);
	const int16_t last = SoundObjects[MAX_SOUND_OBJECTS - 1].signature;
	digi_link_sound_to_pos(door_sound, 4, WRIGHT, at(10, 10, 90), 1, F1);
	EXPECT_EQ(SoundObjects[MAX_SOUND_OBJECTS - 1].signature, last);
	digi_stop_digi_sounds();
	for (const auto &s : SoundObjects)
		ASSERT_EQ(s.flags, 0);
}

TEST_F(sound_objects, QueueHoldsThirtyOneAndDropsOldEntries)
{
	for (int i = 0; i < 40; ++i)
		digi_start_sound_queued(door_sound, F1);
	EXPECT_EQ(SoundQ_num, 31);
	digi_start_sound_queued(unloaded_sound, F1);
	EXPECT_EQ(SoundQ_num, 31);
	digi_init_sounds();
	EXPECT_EQ(SoundQ_num, 0);
	EXPECT_EQ(SoundQ_head, SoundQ_tail);
}

// What the plain back end mixes to SDL's disk driver while a door sound
// plays in the far room: (left, right) loudness summed over the frames.
struct heard
{
	long left = 0, right = 0;
};

heard door_sound_on_disk(bool door_open)
{
	vktest::temp_dir dir;
	const std::string file = dir / "out.raw";
	const vktest::scoped_env driver("SDL_AUDIODRIVER", "disk"), out_file("SDL_DISKAUDIOFILE", file.c_str()), delay("SDL_DISKAUDIODELAY", "5");
#if VK_GAME == 2
	GameArg.SndDigiSampleRate = 11025;
#endif // VK_GAME == 2
	GameCfg.DigiVolume = 8;
	CGameArg.SndDisableSdlMixer = true;
	digi_select_system();
	heard h;
	if (digi_init() != 0)
	{
		ADD_FAILURE() << "the disk driver did not open: " << SDL_GetError();
		return h;
	}
	Walls.data()[Segments.data()[4].sides[WRIGHT].wall_num].flags = door_open ? WALL_DOOR_OPENED : 0;
	Walls.data()[Segments.data()[10].sides[WLEFT].wall_num].flags = door_open ? WALL_DOOR_OPENED : 0;
#if VK_GAME == 2
	flush_fcd_cache();
#endif // VK_GAME == 2
	digi_link_sound_to_pos(door_sound, far_room_seg, WRIGHT, far_room, 0, F1);
	// The driver may have written silence before the sound started: count
	// from what was written by now.
	const std::size_t before = vktest::file_exists(file) ? vktest::read_file(file).size() : 0;
	constexpr std::size_t wanted = 8192;
	for (int tries = 0; tries < 400; ++tries)
	{
		SDL_Delay(10);
		if (vktest::file_exists(file) && vktest::read_file(file).size() >= before + wanted)
			break;
	}
	digi_stop_all_channels();
	digi_close();
	SDL_QuitSubSystem(SDL_INIT_AUDIO);
	CGameArg.SndDisableSdlMixer = false;
	const std::string data = vktest::read_file(file);
	for (std::size_t i = before; i + 1 < data.size(); i += 2)
	{
		h.left += std::abs(static_cast<uint8_t>(data[i]) - 128);
		h.right += std::abs(static_cast<uint8_t>(data[i + 1]) - 128);
	}
	return h;
}

TEST_F(sound_objects, DoorSoundOnDiskIsHeardOnTheRightOnlyThroughTheOpenDoor)
{
	const heard open = door_sound_on_disk(true);
	EXPECT_GT(open.right, 1000);
	EXPECT_GT(open.right, open.left * 2) << "the room lies to the right";
	const heard closed = door_sound_on_disk(false);
	EXPECT_EQ(closed.left, 0);
	EXPECT_EQ(closed.right, 0);
}

} // namespace
