// Saved games on the sample level: the whole state comes back from the file
// written of it (also from the older versions' layouts), the fields of the
// file that depend on the level's size and on times, and bad files refused
// with the level left as it was.
#include "ai.h"
#include "automap.h"
#include "console.h"
#include "fireball.h"
#include "multi.h"
#include "physfs-fixture.h"
#include "polyobj.h"
#include "powerup.h"
#include "robot.h"
#include "sample-level.h"
#include "state.h"
#include "trigger.h"
#include "wall.h"
#include "weapon.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sys/resource.h>
#include <csignal>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace vks;
using vkc::F1_0;

namespace
{

// A hash of the player, the objects, walls, doors, triggers, reactor and AI
// state, and the automap.
class digest
{
	// Digests are compared only with others from the same run, so the start value matters only in
	// being the same for each digest.
	uint64_t h = 1469598103934665603ull;

      public:
	// Hashes the raw bytes of v, and the result depends on the order of the calls. Pass single
	// fields rather than whole structs with gaps between their members: padding bytes would be
	// hashed too and could differ between equal states.
	template <typename T>
	void add(const T &v)
	{
		const auto *p = reinterpret_cast<const uint8_t *>(&v);
		for (std::size_t i = 0; i < sizeof(T); ++i)
			h = (h ^ p[i]) * 1099511628211ull;
	}
	uint64_t value() const { return h; }
};

// Two states with equal digests are taken as the same level state. The counts go in before the
// elements, so a list that grew or shrank changes the digest as well. A field that is not added
// here can be lost by a save without the round-trip tests noticing it through the digest.
uint64_t state_digest()
{
	digest d;
	const player &p = Players[Player_num];
	d.add(p.score);
	d.add(p.lives);
	d.add(p.objnum);
	d.add(p.num_kills_level);
	d.add(p.hostages_on_board);
	d.add(Objects.get_count());
	for (unsigned i = 0; i < Objects.get_count(); ++i)
	{
		const object &o = Objects.data()[i];
		d.add(o.type);
		// Only the type of an unused slot counts; whatever else a deleted object left there is no
		// part of the state.
		if (o.type == OBJ_NONE)
			continue;
		d.add(o.id);
		d.add(o.segnum);
		d.add(o.pos);
		d.add(o.orient);
		d.add(o.shields);
		d.add(o.flags);
		d.add(o.control_type);
		d.add(o.movement_type);
		d.add(o.render_type);
		d.add(o.lifeleft);
		if (o.control_type == CT_AI)
		{
			d.add(o.ctype.ai_info.behavior);
			d.add(o.ctype.ai_info.hide_index);
			d.add(o.ctype.ai_info.path_length);
			d.add(o.ctype.ai_info.ail.mode);
			d.add(o.ctype.ai_info.ail.goal_segment);
			d.add(o.ctype.ai_info.ail.next_fire);
		}
		if (&o == ConsoleObject)
		{
			const player_info &pi = o.ctype.player_info;
			d.add(pi.energy);
			d.add(pi.powerup_flags);
			d.add(pi.laser_level);
			d.add(pi.vulcan_ammo);
			d.add(pi.secondary_ammo);
			d.add(pi.Primary_weapon);
			d.add(pi.Secondary_weapon);
			// Taken relative to the game clock, because a restored level starts with GameTime64 at
			// 0: the absolute time changes, but the time since the cloak began must not.
			d.add(pi.cloak_time - GameTime64);
		}
	}
	d.add(Walls.get_count());
	for (unsigned i = 0; i < Walls.get_count(); ++i)
	{
		const wall &w = Walls.data()[i];
		d.add(w.segnum);
		d.add(w.sidenum);
		d.add(w.type);
		d.add(w.flags);
		d.add(w.state);
		d.add(w.hps);
		d.add(w.trigger);
	}
	d.add(Num_open_doors);
	for (unsigned i = 0; i < Num_open_doors; ++i)
		d.add(ActiveDoors[i].time);
	d.add(Triggers.get_count());
	for (unsigned i = 0; i < Triggers.get_count(); ++i)
	{
		d.add(Triggers.data()[i].flags);
		d.add(Triggers.data()[i].num_links);
	}
	for (const segment &seg : Segments)
		for (const side &s : seg.sides)
		{
			d.add(s.wall_num);
			d.add(s.tmap_num);
			d.add(s.tmap_num2);
		}
	d.add(Control_center_destroyed);
	d.add(Countdown_timer);
	d.add(Control_center_been_hit);
	d.add(Dead_controlcen_object_num);
	d.add(Overall_agitation);
	d.add(Point_segs_free_ptr);
	d.add(Automap_visited);
	return d.value();
}

// Offsets in a single-player file.
constexpr std::size_t head_size = 4 + 4 + STATE_DESCRIPTION_LEN + STATE_THUMBNAIL_W * STATE_THUMBNAIL_H + (VK_GAME == 2 ? 768 : 0) + 4 + 9 + 4 + 4 + 4;
constexpr std::size_t player_at = head_size;
// Between the player record and the object count lie 2 + 4 + 4 bytes, and 4 more in game 1.
constexpr std::size_t object_count_at = player_at + PLAYER_RW_RECORD_SIZE + 2 + 4 + 4 + (VK_GAME == 1 ? 4 : 0);
constexpr std::size_t objects_at = object_count_at + 4;

// Copies the bytes because a field may lie at an unaligned offset. The value is read in the
// machine's own byte order, and the caller must make sure that four bytes are there.
uint32_t get32(const std::vector<uint8_t> &b, std::size_t at)
{
	uint32_t v;
	std::memcpy(&v, &b[at], 4);
	return v;
}

void put32(std::vector<uint8_t> &b, std::size_t at, uint32_t v)
{
	std::memcpy(&b[at], &v, 4);
}

// Offset of the wall count, which the wall records follow. It is worked out from the object count
// in the file, 264 bytes an object: with 2 objects the walls begin 528 bytes after objects_at. The
// object count must therefore still be intact when this is called.
std::size_t walls_at(const std::vector<uint8_t> &b)
{
	return objects_at + 264 * get32(b, object_count_at);
}

class saved_game : public sample_level::sample_level_test
{
      protected:
	// These copies are made when the fixture is constructed, before SetUp raises the counts to
	// their maxima, so TearDown can put back the values from before the test.
	unsigned saved_robot_types = N_robot_types, saved_models = N_polygon_models, saved_powerup_types = N_powerup_types, saved_weapon_types = N_weapon_types, saved_wall_anims = Num_wall_anims;
	void SetUp() override
	{
		N_robot_types = MAX_ROBOT_TYPES;
		N_polygon_models = MAX_POLYGON_MODELS;
		N_powerup_types = MAX_POWERUP_TYPES;
		N_weapon_types = MAX_WEAPON_TYPES;
		sample_level_test::SetUp();
		Num_wall_anims = MAX_WALL_ANIMS;
		init_ai_objects();
		automap_clear_visited();
	}
	void TearDown() override
	{
		N_robot_types = saved_robot_types;
		N_polygon_models = saved_models;
		N_powerup_types = saved_powerup_types;
		N_weapon_types = saved_weapon_types;
		Num_wall_anims = saved_wall_anims;
		Objects.set_count(1);
		init_objects();
	}
	// The level in play: a door opened, a robot killed, a powerup taken,
	// the ship's state changed, segments seen.
	void play()
	{
		wall_open_door(sample_level::plain_door_seg, WRIGHT);
		// The flags limit the loop to the first robot and the first powerup, and it starts at 1 so
		// that object 0 stays in the level.
		bool robot_killed = false, powerup_taken = false;
		for (unsigned i = 1; i < Objects.get_count(); ++i)
		{
			object &o = Objects.data()[i];
			if (!robot_killed && o.type == OBJ_ROBOT)
			{
				obj_delete(vmobjptridx(static_cast<objnum_t>(i)));
				robot_killed = true;
			}
			else if (!powerup_taken && o.type == OBJ_POWERUP)
			{
				obj_delete(vmobjptridx(static_cast<objnum_t>(i)));
				powerup_taken = true;
			}
		}
		Players[0].score = 1234;
		Players[0].num_kills_level = 1;
		player_info &pi = ConsoleObject->ctype.player_info;
		pi.energy = 77 * F1_0;
		pi.laser_level = 2;
		pi.vulcan_ammo = 500;
		pi.secondary_ammo[0] = 3;
		pi.powerup_flags |= PLAYER_FLAGS_BLUE_KEY | PLAYER_FLAGS_CLOAKED;
		// The cloak began three seconds ago, so its time differs from the clock and a wrong
		// conversion would show in the digest.
		pi.cloak_time = GameTime64 - 3 * F1_0;
		Automap_visited[0] = Automap_visited[3] = 1;
		Overall_agitation = 12;
		// A restored object has no alternative textures.
		for (object &o : Objects)
			if (o.render_type == RT_POLYOBJ)
				o.rtype.pobj_info.alt_textures = -1;
		// A few frames leave the door part way through its opening; the round-trip test asserts
		// that there still is an open door to save.
		for (int i = 0; i < 4; ++i)
		{
			wall_frame_process();
			step_frame();
		}
	}
};

TEST_F(saved_game, TheWholeStateComesBackFromItsFile)
{
	play();
	const std::vector<uint8_t> file = state_write_game("level one", {});
	// Taken after the write, because saving can change the level itself: a robot in its morph, for
	// instance, becomes an RT_POLYOBJ object in play as well as in the file.
	const uint64_t before = state_digest();
	ASSERT_GT(Num_open_doors, 0u);
	// A fresh start of the same level, then the file.
	sample_level_test::SetUp();
	init_ai_objects();
	// Without this difference a restore that did nothing would pass the comparison below.
	ASSERT_NE(state_digest(), before);
	EXPECT_EQ(state_restore_level(file, secret_restore::none), "");
	EXPECT_EQ(state_digest(), before);
	EXPECT_EQ(GameTime64, 0);
	// Written again, the same file.
	const std::vector<uint8_t> again = state_write_game("level one", {});
	EXPECT_EQ(again.size(), file.size());
	// The first differing offset is reported instead of two whole files; compared with the object
	// and wall offsets in the message, it tells which block went wrong.
	const auto diff = std::mismatch(file.begin(), file.end(), again.begin(), again.end());
	EXPECT_TRUE(diff.first == file.end()) << "the files differ from byte " << (diff.first - file.begin()) << " of " << file.size() << " (objects from " << objects_at << ", walls from " << walls_at(file) << ")";
}

TEST_F(saved_game, ARobotInTheMiddleOfItsMorphIsSavedFullyFormed)
{
	object &robot = Objects.data()[1];
	robot = {};
	robot.type = OBJ_ROBOT;
	robot.segnum = 0;
	robot.control_type = CT_NONE;
	robot.movement_type = MT_NONE;
	robot.render_type = RT_MORPH;
	robot.rtype.pobj_info.model_num = 0;
	// The robot was built in slot 1, and only slots below the count are saved.
	if (Objects.get_count() < 2)
		Objects.set_count(2);
	const std::vector<uint8_t> file = state_write_game("", {});
	EXPECT_EQ(robot.render_type, RT_POLYOBJ);
	// The robot is object 1, so its record begins 264 bytes into the objects; byte 12 of a record
	// is the render type and byte 13 the flags.
	EXPECT_EQ(file[objects_at + 264 + 12], RT_POLYOBJ);
	EXPECT_TRUE(file[objects_at + 264 + 13] & OF_DESTROYED);
}

#if VK_GAME == 2
// The older layouts: version 21 lacks the omega charge at the end, version
// 20 also the boss segment lists at the end of the AI block.
TEST_F(saved_game, VersionsTwentyAndTwentyOneReadBack)
{
	play();
	// A charge other than 0, so that the 0 expected after each restore cannot simply be the value
	// left from here.
	ConsoleObject->ctype.player_info.Omega_charge = F1_0 / 3;
	const std::vector<uint8_t> file = state_write_game("", {});
	const uint64_t before = state_digest();
	// The automap and the lights have one byte a segment, but never fewer than STATE_AUTOMAP_MIN
	// bytes.
	const std::size_t n = std::max<std::size_t>(STATE_AUTOMAP_MIN, Segments.get_count());
	// From the end back to the boss lists: omega, first visit, lights,
	// palette adds, flash, super flags, afterburner, marker texts, reserved,
	// markers, two zeros, rapid fire, game id, automap.
	const std::size_t tail = 4 + 4 + n + 12 + 8 + 20 + 4 + 16 * 40 + 144 + 16 * 4 + 8 + 4 + 4 + n;
	const std::size_t lists_end = file.size() - tail;
	// Two 4-byte counts, then two bytes for each segment in the two lists: lists of 3 and 5
	// segments take 8 + 2 * 8 = 24 bytes. The sizes come from the level in play, so this has to
	// run before it is set up afresh.
	const std::size_t lists = 8 + 2 * (Boss_gate_segs.size() + Boss_teleport_segs.size());
	std::vector<uint8_t> v21(file.begin(), file.end() - 4);
	put32(v21, 4, 21);
	std::vector<uint8_t> v20 = v21;
	// The offsets were worked out for the full file but still fit here, since version 21 lost its
	// 4 bytes at the very end, behind the lists.
	v20.erase(v20.begin() + static_cast<std::ptrdiff_t>(lists_end - lists), v20.begin() + static_cast<std::ptrdiff_t>(lists_end));
	put32(v20, 4, 20);
	for (const auto *f : {&v21, &v20})
	{
		// Each version gets a fresh level, so the second restore cannot pass on what the first one
		// left.
		sample_level_test::SetUp();
		init_ai_objects();
		EXPECT_EQ(state_restore_level(*f, secret_restore::none), "") << "version " << get32(*f, 4);
		EXPECT_EQ(state_digest(), before) << "version " << get32(*f, 4);
		// The ship state comes from the file, which has no omega charge.
		EXPECT_EQ(ConsoleObject->ctype.player_info.Omega_charge, 0) << "version " << get32(*f, 4);
	}
}
#endif // VK_GAME == 2

#if VK_GAME == 2
// The same file as a machine of the other byte order writes it: the values
// the saver writes itself and the object, player and AI records turned
// round, the level records in their fixed little-endian layouts.
class swapper
{
	// The caller's vector is changed in place. Each call works at the position at and moves it on,
	// so the calls must follow the file's layout without a gap.
	std::vector<uint8_t> &b;
	std::size_t at = 0;

      public:
	explicit swapper(std::vector<uint8_t> &bytes)
	    : b(bytes) {}
	// Returns the value as it was before the turn, so that a count can be used at once to step
	// over its records. On a little-endian machine a 3 stored as 03 00 00 00 becomes 00 00 00 03,
	// and 3 is returned.
	uint32_t i32()
	{
		const uint32_t v = get32(b, at);
		put32(b, at, __builtin_bswap32(v));
		at += 4;
		return v;
	}
	void i16s(std::size_t n)
	{
		for (std::size_t i = 0; i < n; ++i, at += 2)
			std::swap(b[at], b[at + 1]);
	}
	void i32s(std::size_t n)
	{
		for (std::size_t i = 0; i < n; ++i)
			i32();
	}
	void skip(std::size_t n) { at += n; }
	// The record is copied out and back because its offset in the file need not be aligned for T.
	template <typename T, typename F>
	void record(F swap_fn)
	{
		T r;
		std::memcpy(&r, &b[at], sizeof(T));
		swap_fn(r, 1);
		std::memcpy(&b[at], &r, sizeof(T));
		at += sizeof(T);
	}
	// This record goes through the serialiser instead of a plain copy, and the position moves on
	// by its serialised size, which need not be sizeof(player_rw).
	void player()
	{
		constexpr std::size_t size = serial::message_type<player_rw>::maximum_size;
		player_rw p;
		serial::byte_reader r(&b[at], size);
		r.read(p);
		player_rw_swap(p, 1);
		serial::writer::bytebuffer_t w(&b[at], size);
		serial::process_buffer(w, p);
		at += size;
	}
	std::size_t pos() const { return at; }
};

// Walks a saved game from its first byte to its last and turns each value that the other machine
// would write differently. The parameter is a copy, so the caller's file stays as it was. The
// segment count comes from the level in play, which must still be the one the file was written
// from.
std::vector<uint8_t> byte_swapped(std::vector<uint8_t> b)
{
	const std::size_t n = std::max<std::size_t>(STATE_AUTOMAP_MIN, Segments.get_count());
	swapper s(b);
	s.skip(4);
	s.i32();
	s.skip(STATE_DESCRIPTION_LEN + STATE_THUMBNAIL_W * STATE_THUMBNAIL_H + 768);
	s.i32();
	s.skip(9);
	s.i32s(3);
	s.player();
	s.skip(2);
	s.i32s(2);
	const uint32_t nobj = s.i32();
	for (uint32_t i = 0; i < nobj; ++i)
	{
		// The swap reads the kinds, single bytes.
		s.record<object_rw>([](object_rw &o, int w)
		                    { object_rw_swap(o, w); });
	}
	const uint32_t nwalls = s.i32();
	s.skip(24 * nwalls);
	s.i32s(1 + 3 * MAX_EXPLODING_WALLS);
	// The inner call runs first: it turns the count and steps past it, then skip passes over that
	// many records. With a count of 2 the position moves by 4 + 2 * 16 = 36 bytes. The lines below
	// work in the same way.
	s.skip(16 * s.i32());
	s.skip(40 * s.i32());
	s.skip(52 * s.i32());
	// Three 2-byte values for each of a segment's six sides, 36 bytes a segment.
	s.i16s(3 * 6 * Segments.get_count());
	s.i32s(2);
	s.skip(20 * s.i32());
	s.skip(42);
	s.skip(serial::message_type<FuelCenter>::maximum_size * s.i32());
	s.i32s(5);
	// The AI block: its records, the pool (never turned), sightings and
	// boss values, the guide robot's, the loot, the pool's fill and lists.
	s.i32s(2);
	// The AI records are there for every possible object, not just for the nobj in use. Each takes
	// 15 * 4 + 60 * 2 + 20 = 200 bytes.
	for (std::size_t i = 0; i < MAX_OBJECTS; ++i)
	{
		s.i32s(15);
		s.i16s(60);
		s.skip(20);
	}
	s.skip(MAX_POINT_SEGS * 16);
	s.i32s(8 * 5 + 12 + 5);
	s.skip(10);
	s.i32();
	// The lengths of the two boss segment lists, read one after the other; the 2-byte segment
	// numbers of both lists follow together.
	const uint32_t a = s.i32(), c = s.i32();
	s.i16s(a + c);
	s.skip(n);
	s.i32s(4 + 16);
	s.skip(144 + 16 * 40);
	s.i32();
	s.skip(20);
	s.i32s(5);
	s.skip(n);
	s.i32s(2);
	// The walk must end exactly at the end of the file. A field added to the format but not to the
	// walk is noticed here, before it shows up as a puzzling failure of the restore.
	EXPECT_EQ(s.pos(), b.size());
	return b;
}

TEST_F(saved_game, AFileOfTheOtherByteOrderReadsBack)
{
	play();
	const std::vector<uint8_t> file = state_write_game("", {});
	const uint64_t before = state_digest();
	const std::vector<uint8_t> swapped = byte_swapped(file);
	ASSERT_NE(swapped, file);
	sample_level_test::SetUp();
	init_ai_objects();
	EXPECT_EQ(state_restore_level(swapped, secret_restore::none), "");
	EXPECT_EQ(state_digest(), before);
	// After the restore the game writes its own byte order again, so the original file must come
	// back exactly.
	EXPECT_EQ(state_write_game("", {}), file);
}
#endif // VK_GAME == 2

TEST_F(saved_game, TheAutomapAndLightFieldsHoldAtLeastNineHundredSegments)
{
	const std::size_t n = Segments.get_count();
	// Both counts matter: n lies below the floor of 900 entries and 1200 above it, so the small
	// file holds 900 entries a field and the large one 1200.
	ASSERT_LT(n, 600u);
	const std::size_t small = state_write_game("", {}).size();
	// Only the count changes, for the length of one save; it is put back before anything else uses
	// the segments.
	Segments.set_count(1200);
	const std::size_t large = state_write_game("", {}).size();
	Segments.set_count(static_cast<uint32_t>(n));
	const std::size_t fields = VK_GAME == 2 ? 2 : 1;
	// Each added segment brings 36 bytes of side data, but a field with the floor grows only by
	// 1200 - 900 = 300 bytes. With n = 20 that is 1180 * 36 = 42480 bytes, plus 600 in game 2 or
	// 300 in game 1.
	EXPECT_EQ(large - small, (1200 - n) * 6 * 6 + fields * (1200 - 900));
}

TEST_F(saved_game, ACloakThatRanOutLongAgoIsStoredAtTheFloor)
{
	GameTime64 = 30000 * static_cast<vkc::fix64>(F1_0);
	ConsoleObject->ctype.player_info.cloak_time = 0;
	const std::vector<uint8_t> file = state_write_game("", {});
	// The cloak began 30000 seconds ago, but the stored time goes no lower than -18000 seconds:
	// 0xb9b00000 read as a signed number is -18000 * 65536. The time lies 108 bytes into the
	// player record in game 2 and 84 in game 1.
	EXPECT_EQ(get32(file, player_at + (VK_GAME == 2 ? 108 : 84)), 0xb9b00000u);
}

#if VK_GAME == 2
TEST_F(saved_game, TheSaveAndLoadKeysAreRefusedOnASecretLevel)
{
	// A negative number stands for a secret level. Both calls must return 0 and say why on the
	// console; the level number is a global and is set back to 1 at the end.
	Current_level_num = -1;
	EXPECT_EQ(state_save_all(secret_save::none, blind_save::no), 0);
	EXPECT_STREQ(con_buffer.back().line.data(), "Can't save in secret level!");
	EXPECT_EQ(state_restore_all(1, secret_restore::none, nullptr, blind_save::no), 0);
	EXPECT_STREQ(con_buffer.back().line.data(), "Can't restore in secret level!");
	Current_level_num = 1;
}
#endif // VK_GAME == 2

#if VK_GAME == 2
TEST_F(saved_game, MarkerTextsComeBackWholeAndWriteTheSameFileAgain)
{
	play();
	// The marker texts are globals that the fixture does not reset, so the test puts them back
	// itself.
	const auto saved_texts = MarkerMessage;
	// One text fills its field to the last byte; another has what an
	// earlier, longer text left after its zero byte.
	std::fill(MarkerMessage[0].begin(), MarkerMessage[0].end() - 1, 'x');
	MarkerMessage[0].back() = 0;
	std::snprintf(MarkerMessage[1].data(), MarkerMessage[1].size(), "a long text left here");
	// The zero replaces the o of "long": the text now reads "a l", with "ng text left here" still
	// behind it. The comparison of the two files covers those hidden bytes too.
	MarkerMessage[1][3] = 0;
	const std::vector<uint8_t> file = state_write_game("markers", {});
	sample_level_test::SetUp();
	init_ai_objects();
	// Cleared so that the texts checked below can only have come from the file.
	MarkerMessage = {};
	EXPECT_EQ(state_restore_level(file, secret_restore::none), "");
	EXPECT_EQ(std::string(MarkerMessage[0].data()), std::string(MARKER_MESSAGE_LEN - 1, 'x'));
	EXPECT_STREQ(MarkerMessage[1].data(), "a l");
	const std::vector<uint8_t> again = state_write_game("markers", {});
	const auto diff = std::mismatch(file.begin(), file.end(), again.begin(), again.end());
	EXPECT_TRUE(diff.first == file.end()) << "the files differ from byte " << (diff.first - file.begin()) << " of " << file.size();
	MarkerMessage = saved_texts;
}
#endif // VK_GAME == 2

TEST_F(saved_game, ASaveThatFailsPartWayKeepsThePreviousFile)
{
	vktest::physfs_suite_dir dir;
	dir.open(true);
	const std::filesystem::path path = std::filesystem::path(PHYSFS_getWriteDir()) / "pilot.sg0";
	// Reads the save directly from the disk, not through the game's own loader. The vector is cut
	// to the bytes really read, so a short read shows up as a difference.
	const auto file_bytes = [&]
	{
		std::vector<uint8_t> b(std::filesystem::file_size(path));
		std::FILE *const f = std::fopen(path.c_str(), "rb");
		const std::size_t got = f ? std::fread(b.data(), 1, b.size(), f) : 0;
		if (f)
			std::fclose(f);
		b.resize(got);
		return b;
	};
	ASSERT_TRUE(state_save_all_sub("pilot.sg0", "first"));
	const std::vector<uint8_t> first = file_bytes();
	// With another score the second save cannot equal the first, so the comparisons below can tell
	// which of the two is on the disk.
	Players[0].score = 999;
	{
		// Files may not grow past 4 KB: the header goes out, then a write
		// fails in the middle of the objects.
		rlimit old_limit;
		ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
		rlimit small = old_limit;
		// Only the soft limit is lowered; the hard limit stays, so the process may raise the soft
		// one again afterwards.
		small.rlim_cur = 4096;
		// By default this signal ends the process when a write passes the limit. With the signal
		// ignored the write returns an error instead, which is the failure the save has to handle.
		const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
		ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
		const bool saved = state_save_all_sub("pilot.sg0", "second");
		// The limit is lifted before the checks, so that it does not cover the test's own output.
		setrlimit(RLIMIT_FSIZE, &old_limit);
		std::signal(SIGXFSZ, old_handler);
		EXPECT_FALSE(saved);
	}
	EXPECT_EQ(file_bytes(), first);
	EXPECT_NE(std::string(con_buffer.back().line.data()).find("Saving pilot.sg0 failed"), std::string::npos) << con_buffer.back().line.data();
	// Nothing of the failed save is left beside the file.
	std::vector<std::string> names;
	for (const auto &e : std::filesystem::directory_iterator(path.parent_path()))
		names.push_back(e.path().filename());
	EXPECT_EQ(names, std::vector<std::string>{"pilot.sg0"});
	// Once it can be written, the new save replaces the old one.
	ASSERT_TRUE(state_save_all_sub("pilot.sg0", "second"));
	EXPECT_NE(file_bytes(), first);
	dir.close();
}

TEST(object_record, TimesAreRelativeAndFloored)
{
	GameTime64 = 40000 * static_cast<vkc::fix64>(F1_0);
	object o{};
	o.type = OBJ_WEAPON;
	o.control_type = CT_WEAPON;
	o.movement_type = MT_PHYSICS;
	o.render_type = RT_WEAPON_VCLIP;
	o.mtype.phys_info.velocity = {1, 2, 3};
	o.mtype.phys_info.flags = PF_BOUNCE;
	o.rtype.vclip_info.vclip_num = 7;
	// 30000 seconds before the clock is beyond the floor, so -18000 seconds is stored; the
	// creation time one second ago, set further down, is kept exactly as -F1_0.
	o.ctype.laser_info.creation_time = GameTime64 - 30000 * static_cast<vkc::fix64>(F1_0);
	o.ctype.laser_info.parent_num = 5;
	object_rw rw{};
	multi_object_to_object_rw(o, rw);
	EXPECT_EQ(static_cast<uint32_t>(rw.ctype.laser_info.creation_time), 0xb9b00000u);
	o.ctype.laser_info.creation_time = GameTime64 - F1_0;
	multi_object_to_object_rw(o, rw);
	EXPECT_EQ(vkc::fix{rw.ctype.laser_info.creation_time}, -F1_0);
	object back{};
	multi_object_rw_to_object(rw, back);
	// The way back does not add the clock: the time stays -F1_0 although GameTime64 stands at
	// 40000 seconds. This suits a restored level, whose clock starts at 0.
	EXPECT_EQ(back.ctype.laser_info.creation_time, -F1_0);
	EXPECT_EQ(back.ctype.laser_info.parent_num, 5);
	EXPECT_EQ(back.mtype.phys_info.velocity.z, 3);
	EXPECT_EQ(back.mtype.phys_info.flags, PF_BOUNCE);
	EXPECT_EQ(back.rtype.vclip_info.vclip_num, 7);
	// A ghost keeps its model in the record, another object without a
	// picture leaves the render data as the record held it.
	object ghost{};
	ghost.type = OBJ_GHOST;
	ghost.render_type = RT_NONE;
	ghost.rtype.pobj_info.model_num = 9;
	object_rw g{};
	multi_object_to_object_rw(ghost, g);
	EXPECT_EQ(int32_t{g.rtype.pobj_info.model_num}, 9);
	ghost.type = OBJ_FIREBALL;
	object_rw none{};
	// The 77 is put into the record beforehand. It must survive, which shows that the conversion
	// does not write the model number for this object; the 9 in the object would show otherwise.
	none.rtype.pobj_info.model_num = 77;
	multi_object_to_object_rw(ghost, none);
	EXPECT_EQ(int32_t{none.rtype.pobj_info.model_num}, 77);
	GameTime64 = 0;
}

// One way to damage a good file. The function changes the bytes in place, and message need only
// occur somewhere in the reason that the restore returns.
struct bad_case
{
	const char *name;
	std::function<void(std::vector<uint8_t> &)> spoil;
	const char *message; // a part of the refusal
};

// GoogleTest finds this by the type of its argument and prints the name of the case instead of the
// raw bytes of the struct.
void PrintTo(const bad_case &c, std::ostream *os)
{
	*os << c.name;
}

// Each case damages one thing in a file that is otherwise good. In an object record, byte 4 is the
// type and bytes 14 and 15 the segment, here 0x7ff0; in a wall record, the segment comes first and
// byte 4 is the side. The wall records start 4 bytes after walls_at, behind their count. The cut
// at objects_at + 300 falls 36 bytes into the second object.
const bad_case bad_cases[] = {
    {"empty", [](std::vector<uint8_t> &b)
     { b.clear(); },
     "too short"},
    {"signature", [](std::vector<uint8_t> &b)
     { b[0] = 'X'; },
     "not a saved game"},
    {"too old", [](std::vector<uint8_t> &b)
     { put32(b, 4, STATE_OLDEST_VERSION - 1); },
     "version"},
    {"too new", [](std::vector<uint8_t> &b)
     { put32(b, 4, STATE_VERSION + 1); },
     "version"},
    {"cut in the thumbnail", [](std::vector<uint8_t> &b)
     { b.resize(2000); },
     "ends at byte 2000"},
    {"cut in the objects", [](std::vector<uint8_t> &b)
     { b.resize(objects_at + 300); },
     "ends at byte"},
    {"cut at the end", [](std::vector<uint8_t> &b)
     { b.pop_back(); },
     "ends at byte"},
    {"no objects", [](std::vector<uint8_t> &b)
     { put32(b, object_count_at, 0); },
     "object count"},
    {"351 objects", [](std::vector<uint8_t> &b)
     { put32(b, object_count_at, 351); },
     "object count"},
    {"object outside the mine", [](std::vector<uint8_t> &b)
     { b[objects_at + 14] = 0xf0; b[objects_at + 15] = 0x7f; },
     "object 0 names"},
    {"object of no type", [](std::vector<uint8_t> &b)
     { b[objects_at + 4] = 200; },
     "object 0 names"},
    {"player ship not a ship", [](std::vector<uint8_t> &b)
     { put32(b, player_at + 16, 349); },
     "player's ship"},
    {"255 walls", [](std::vector<uint8_t> &b)
     { put32(b, walls_at(b), MAX_WALLS + 1); },
     "wall count"},
    {"wall outside the mine", [](std::vector<uint8_t> &b)
     { b[walls_at(b) + 4] = 0xff; b[walls_at(b) + 5] = 0x7f; },
     "a wall lies"},
    {"wall on side 6", [](std::vector<uint8_t> &b)
     { b[walls_at(b) + 4 + 4] = 6; },
     "a wall lies"},
};

// saved_game is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second testing::Test base.
class bad_saved_game : public saved_game, public testing::WithParamInterface<bad_case>
{
};

TEST_P(bad_saved_game, IsRefusedAndTheLevelStaysAsItWas)
{
	play();
	std::vector<uint8_t> file = state_write_game("", {});
	// The wall cases overwrite the first wall record, so the file must hold at least one wall.
	ASSERT_GT(get32(file, walls_at(file)), 0u);
	GetParam().spoil(file);
	// Taken just before the restore, which must check the file before it changes the level: even a
	// file cut at its last byte has to leave this digest as it is.
	const uint64_t before = state_digest();
	const std::string why = state_restore_level(file, secret_restore::none);
	EXPECT_NE(why.find(GetParam().message), std::string::npos) << GetParam().name << ": " << why;
	EXPECT_EQ(state_digest(), before) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Cases, bad_saved_game, testing::ValuesIn(bad_cases));

} // namespace
