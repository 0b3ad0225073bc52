// Doors, blastable and illusory walls, cloaking walls, stuck weapons and
// breakable glass on small cube mines, stepped under a fixed frame time.
#include "cntrlcen.h"
#include "frametime.h"
#include "game.h"
#include "gamesave.h"
#include "gameseq.h"
#include "gameseg.h"
#include "mine-fixture.h"
#include "object.h"
#include "player.h"
#include "robot.h"
#include "segment.h"
#include "wall.h"
#include "weapon.h"

#include "bm.h"
#include "effects.h"
#include "errors.h"
#include "physfs-fixture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace vks;
using mine_fixture::at;

namespace
{

// Sides of a cube: 0 left, 1 top, 2 right, 3 bottom, 4 back (+z), 5 front.
constexpr unsigned BACK = 4, FRONT = 5;
// The division truncates: 65536 / 10 gives 6553, so ten steps add up to 65530, a little short of
// 1.0 s. Expected values below lean on this. Fifty steps make 327650, still under the 327680 of
// 5.0 s, and it takes the fifty-first to pass it.
constexpr fix STEP = F1_0 / 10;   // one frame of 0.1 s
// Frame i of a clip is texture 100 + i, so a test reads the frame off a side's tmap_num2. Starting
// at 100 also keeps frame 0 apart from the 0 of a side that shows no frame yet.
constexpr int16_t DOOR_TEX = 100; // door frames show textures 100 up
constexpr int16_t ROCK = 1;

// A row of cubes with wall pairs between cube k and k+1 on request, a door
// animation of 10 frames in 1.0 s (clip 0) and a blastable one of 4 frames
// (clip 1); the local player's ship in slot 0 of the pool, in cube 0.
class walls : public testing::Test
{
      protected:
	// The wall clips are globals that other tests share. SetUp overwrites entries 0 and 1 and the
	// count, and TearDown puts these copies back.
	std::array<wclip, 2> saved_anims{};
	unsigned saved_num_anims = 0;

	// Leaves a row of three cubes without walls, empty door and stuck-weapon tables, and the ship
	// in slot 0. Most tests then call install() again with walls of their own and go on using that
	// ship, so a change here has to survive a second install.
	void SetUp() override
	{
		saved_anims = {WallAnims[0], WallAnims[1]};
		saved_num_anims = Num_wall_anims;
		wclip door{};
		// 1.0 s over 10 frames is 65536 / 10 = 6553 per frame, the same as STEP. One call of
		// wall_frame_process therefore moves a door by exactly one frame of the animation.
		door.play_time = F1_0;
		door.num_frames = 10;
		for (int i = 0; i < 10; ++i)
			door.frames[static_cast<unsigned>(i)] = static_cast<int16_t>(DOOR_TEX + i);
		door.open_sound = door.close_sound = -1;
		// Copied from the finished door clip, so the blastable clip shares its textures: its four
		// frames show 100 to 103. Changes to the door clip above this line reach both clips.
		wclip blast = door;
		blast.num_frames = 4;
		blast.flags = WCF_BLASTABLE;
		WallAnims[0] = door;
		WallAnims[1] = blast;
		Num_wall_anims = 2;
		install(3, {});
		// Nothing in frames() sets the frame time, so this value holds for every step of a test
		// until TearDown sets it back to 0.
		FrameTime = STEP;
		Num_open_doors = 0;
		init_stuck_objects();
		reset_objects(1);
		object &ship = Objects.data()[0];
		ship = {};
		ship.type = OBJ_PLAYER;
		ship.size = 0; // out of every doorway's way
		// The centre of cube 0, as each cube is 20 wide and the doorway to cube 1 lies at z 20.
		ship.pos = at(10, 10, 10);
		ship.orient.fvec = {0, 0, F1_0};
		obj_link(0, 0);
		// Together with the next line this makes slot 0 the local player's ship. The hit tests
		// pass 0 as the player number to act for this player, and 1 to act for somebody else.
		Player_num = 0;
		Players[0].objnum = 0;
		Game_mode = GM_GAME_OVER;
#if VK_GAME == 2
		flush_fcd_cache(); // distances another mine left
#endif                             // VK_GAME == 2
	}
	// Door, cloak and stuck-weapon records refer to walls of this mine by number. The tables are
	// emptied so that a later test does not step records left over from a mine that is gone.
	void TearDown() override
	{
		WallAnims[0] = saved_anims[0];
		WallAnims[1] = saved_anims[1];
		Num_wall_anims = saved_num_anims;
		Num_open_doors = 0;
#if VK_GAME == 2
		Num_cloaking_walls = 0;
#endif // VK_GAME == 2
		init_stuck_objects();
		reset_objects(0);
		FrameTime = 0;
	}

	// Filled by position as cube, type, flags, keys, clip. The defaults make {0, WALL_DOOR} an
	// unlocked door without a key that uses clip 0. Blastable walls pass clip 1, and walls without
	// an animation pass -1.
	struct pair_spec
	{
		unsigned cube; // the wall pair joins cube and cube + 1
		uint8_t type, flags = 0, keys = KEY_NONE;
		int8_t clip = 0;
	};
	// Install a row of n cubes with the given wall pairs; wall 2k is on the
	// lower cube's back side, 2k+1 on the upper cube's front side.
	void install(int n, std::initializer_list<pair_spec> pairs)
	{
		// Works on the level description first and turns it into a mine only once the walls are in
		// it. Every pair needs cube + 1 to exist, so with n = 3 a pair may name cube 0 or 1.
		auto d = mine_fixture::cube_row(n);
		for (const auto &p : pairs)
		{
			// Lower cube first, upper cube second, which fixes the wall numbers the tests use.
			// Pairs on cubes 0 and 1 give wall 0 on cube 0's back, 1 on cube 1's front, 2 on cube
			// 1's back and 3 on cube 2's front.
			for (const auto &[seg, side] : {std::pair{p.cube, BACK}, std::pair{p.cube + 1, FRONT}})
			{
				vkgen::lvl_wall w;
				w.segnum = static_cast<uint16_t>(seg);
				w.sidenum = static_cast<int8_t>(side);
				w.type = p.type;
				w.flags = p.flags;
				w.keys = p.keys;
				w.clip_num = p.clip;
				// The size before the push is the index the new wall is about to get. Moving this
				// below push_back would make each side point one wall too far.
				d.segments[seg].sides[side].wall = static_cast<uint8_t>(d.walls.size());
				d.segments[seg].sides[side].tmap_num = ROCK;
				d.walls.push_back(w);
			}
		}
		mine_fixture::install(d);
		reset_walls();
		// The records built above set no hit points. Blastable walls get full ones here, after the
		// mine is in place, because the damage tests count down from WALL_HPS.
		for (unsigned i = 0; i < Walls.get_count(); ++i)
			if (Walls.data()[i].type == WALL_BLASTABLE)
				Walls.data()[i].hps = WALL_HPS;
	}
	// Mind the names: this returns the lower cube's BACK side, the face that carries wall 2k. It
	// is called front as the first face of the pair.
	static const side &front_side(unsigned cube)
	{
		return Segments.data()[cube].sides[BACK];
	}
	// The other face of the same pair, which is the FRONT side of cube + 1 and carries wall 2k +
	// 1. The index is not checked, so cube + 1 must exist.
	static const side &back_side(unsigned cube)
	{
		return Segments.data()[cube + 1].sides[FRONT];
	}
	// Steps walls and nothing else: no game clock moves, no object flies and no weapon ages. A
	// weapon's lifeleft that changes across this call was therefore changed by the wall code.
	static void frames(int n)
	{
		for (int i = 0; i < n; ++i)
			wall_frame_process();
	}
	// A weapon of the player's in pool slot n, in cube 0.
	static object &weapon(objnum_t n, uint8_t parent_type = OBJ_PLAYER, uint8_t id = 0)
	{
		// The slot is wiped before it is filled, so it must be one that no linked object is using.
		// The caller gets a reference into the pool and can watch the weapon through it.
		object &o = Objects.data()[n];
		o = {};
		o.type = OBJ_WEAPON;
		o.id = id;
		// A signature tied to the slot, for example 101 for slot 1. The stuck-weapon table uses
		// signatures to notice that a slot has been given to another object.
		o.signature = static_cast<object_signature_t>(100 + n);
		o.pos = at(10, 10, 10);
		o.lifeleft = 4 * F1_0;
		o.ctype.laser_info.parent_type = parent_type;
		// A slot beyond the pool's current end has to be brought inside it before linking. With
		// one object in the pool, weapon(1) raises the count to 2; weapon(40) in the sample level
		// raises it to at least 41.
		if (n >= Objects.get_count())
			Objects.set_count(n + 1u);
		obj_link(n, 0);
		return o;
	}
};

// After n frames of an automatic door opened at frame 0: its state,
// whether it can be flown through, and the frame its sides show.
struct door_step
{
	int frames;
	// Two separate fields, because the two faces are not in step in every frame: after 51 frames
	// the hit wall is closing while the facing wall is still waiting.
	uint8_t state, back_state;
	bool opened;
	int shown; // frame of the animation on both faces
	friend std::ostream &operator<<(std::ostream &os, const door_step &c) { return os << "after " << c.frames << " frames"; }
};

class door_steps : public walls, public testing::WithParamInterface<door_step>
{
};

// The hit opens the door without using up any time, so c.frames counts the steps from the start of
// the opening. Both faces are then compared in state, flags and texture.
TEST_P(door_steps, AnAutomaticDoorOpensWaitsAndCloses)
{
	const auto &c = GetParam();
	install(3, {{0, WALL_DOOR, WALL_DOOR_AUTO}});
	EXPECT_EQ(wall_hit_process(0, BACK, F1_0, 0, Objects.data()[0]), WHP_DOOR);
	frames(c.frames);
	const wall &w = Walls.data()[0], &b = Walls.data()[1];
	EXPECT_EQ(w.state, c.state);
	EXPECT_EQ(b.state, c.back_state) << "the facing wall moves with the door";
	EXPECT_EQ(bool(w.flags & WALL_DOOR_OPENED), c.opened);
	EXPECT_EQ(bool(b.flags & WALL_DOOR_OPENED), c.opened);
	// Whether a ship can pass is asked through WALL_IS_DOORWAY as well as through the flag, so the
	// two answers are held together.
	EXPECT_EQ(bool(WALL_IS_DOORWAY(Segments.data()[0], BACK) & WID_FLY_FLAG), c.opened);
	EXPECT_EQ(front_side(0).tmap_num2, DOOR_TEX + c.shown);
	EXPECT_EQ(back_side(0).tmap_num2, DOOR_TEX + c.shown);
	// The door's record lives through opening, waiting and closing, and is given up in the step
	// that closes the door.
	EXPECT_EQ(Num_open_doors, c.state == WALL_DOOR_CLOSED ? 0u : 1u);
}

// One frame is 0.1 s, the animation's frame length; the door waits until
// 5.0 s after it began opening, then closes through frames 8 to 1 (the
// facing wall follows into the closing in the first closing step).
const door_step door_step_cases[] = {
    {1, WALL_DOOR_OPENING, WALL_DOOR_OPENING, false, 1},
    {5, WALL_DOOR_OPENING, WALL_DOOR_OPENING, false, 5},
    {6, WALL_DOOR_OPENING, WALL_DOOR_OPENING, true, 6},
    {8, WALL_DOOR_OPENING, WALL_DOOR_OPENING, true, 8},
    {9, WALL_DOOR_WAITING, WALL_DOOR_WAITING, true, 9},
    {50, WALL_DOOR_WAITING, WALL_DOOR_WAITING, true, 9},
    {51, WALL_DOOR_CLOSING, WALL_DOOR_WAITING, true, 9},
    {52, WALL_DOOR_CLOSING, WALL_DOOR_CLOSING, true, 8},
    {55, WALL_DOOR_CLOSING, WALL_DOOR_CLOSING, true, 5},
    {56, WALL_DOOR_CLOSING, WALL_DOOR_CLOSING, false, 4},
    {59, WALL_DOOR_CLOSING, WALL_DOOR_CLOSING, false, 1},
    {60, WALL_DOOR_CLOSED, WALL_DOOR_CLOSED, false, 0},
    {80, WALL_DOOR_CLOSED, WALL_DOOR_CLOSED, false, 0},
};
// The rows sit on the edges. After 50 steps the time is 327650, below 5.0 s, so the door waits;
// step 51 passes it and starts the closing. Frame 5 appears twice with different answers: on the
// way up the door is not yet passable at frame 5, on the way down it still is, and it shuts to
// traffic at frame 4.
INSTANTIATE_TEST_SUITE_P(Walls, door_steps, testing::ValuesIn(door_step_cases));

TEST_F(walls, ADoorWithoutAutoStaysOpenAndDropsItsRecord)
{
	install(3, {{0, WALL_DOOR}});
	wall_open_door(0, BACK);
	// Nine steps reach frame 9, the last of the ten. An automatic door would be waiting here and
	// keep its record for the closing; this one goes to WALL_DOOR_OPEN and needs none.
	frames(9);
	EXPECT_EQ(Walls.data()[0].state, WALL_DOOR_OPEN);
	EXPECT_EQ(Walls.data()[1].state, WALL_DOOR_OPEN);
	EXPECT_EQ(Num_open_doors, 0u);
	// A further 10 s, twice the time an automatic door takes to start closing.
	frames(100);
	EXPECT_EQ(Walls.data()[0].state, WALL_DOOR_OPEN);
}

// A door hit by the local player's ship, with and without the key it
// needs, locked or not.
struct key_case
{
	const char *what;
	// The order here is keys, then flags, the reverse of pair_spec. The test swaps them when it
	// builds the wall, so rows must not be copied from one kind of table to the other.
	uint8_t keys, flags;
	uint32_t ship_flags;
	wall_hit_process_t result;
	uint8_t state;
	friend std::ostream &operator<<(std::ostream &os, const key_case &c) { return os << c.what; }
};

class door_keys : public walls, public testing::WithParamInterface<key_case>
{
};

// The key is looked up on the object that touches the door, which is why the test writes the flags
// into the ship's own player_info before the hit.
TEST_P(door_keys, OpenOnlyWithTheKey)
{
	const auto &c = GetParam();
	install(3, {{0, WALL_DOOR, c.flags, c.keys}});
	object &ship = Objects.data()[0];
	ship.ctype.player_info.powerup_flags = c.ship_flags;
	EXPECT_EQ(wall_hit_process(0, BACK, F1_0, 0, ship), c.result);
	EXPECT_EQ(Walls.data()[0].state, c.state);
	// After three steps an accepted door shows frame 3. A refused one still has an overlay of 0,
	// which shows that no animation was started behind the refusal.
	frames(3);
	EXPECT_EQ(front_side(0).tmap_num2, c.state == WALL_DOOR_OPENING ? DOOR_TEX + 3 : 0);
}

// Holding other keys as well does no harm as long as the right one is there. A lock outranks the
// key: the locked red door refuses the red key, with the same WHP_NO_KEY result that a missing key
// gives.
const key_case key_cases[] = {
    {"plain door", KEY_NONE, 0, 0, WHP_DOOR, WALL_DOOR_OPENING},
    {"blue door without a key", KEY_BLUE, 0, 0, WHP_NO_KEY, WALL_DOOR_CLOSED},
    {"blue door with the red key", KEY_BLUE, 0, PLAYER_FLAGS_RED_KEY, WHP_NO_KEY, WALL_DOOR_CLOSED},
    {"blue door with the blue key", KEY_BLUE, 0, PLAYER_FLAGS_BLUE_KEY, WHP_DOOR, WALL_DOOR_OPENING},
    {"gold door with every key", KEY_GOLD, 0, PLAYER_FLAGS_BLUE_KEY | PLAYER_FLAGS_RED_KEY | PLAYER_FLAGS_GOLD_KEY, WHP_DOOR, WALL_DOOR_OPENING},
    {"locked door", KEY_NONE, WALL_DOOR_LOCKED, 0, WHP_NO_KEY, WALL_DOOR_CLOSED},
    {"locked door with the key", KEY_RED, WALL_DOOR_LOCKED, PLAYER_FLAGS_RED_KEY, WHP_NO_KEY, WALL_DOOR_CLOSED},
};
INSTANTIATE_TEST_SUITE_P(Walls, door_keys, testing::ValuesIn(key_cases));

TEST_F(walls, AnotherPlayersHitOnADoorIsNotSpecial)
{
	install(3, {{0, WALL_DOOR}});
	// The object is still the local ship; the player number 1 alone makes the hit somebody else's.
	EXPECT_EQ(wall_hit_process(0, BACK, F1_0, 1, Objects.data()[0]), WHP_NOT_SPECIAL);
	EXPECT_EQ(Walls.data()[0].state, WALL_DOOR_CLOSED);
	EXPECT_EQ(wall_hit_process(1, FRONT + 0, F1_0, 0, Objects.data()[0]), WHP_DOOR) << "the door opens from either side";
}

TEST_F(walls, AClosingDoorReversesFromTheFrameItReached)
{
	install(3, {{0, WALL_DOOR}});
	wall_open_door(0, BACK);
	frames(9);
#if VK_GAME == 2
	wall_close_door(0, BACK);
#else
	// Game 1 closes no door on request: a door closes only by waiting.
	Walls.data()[0].state = Walls.data()[1].state = WALL_DOOR_CLOSING;
	// Writes by hand the record that a close request makes in game 2: one part, walls 0 and 1 as
	// the two faces, and a closing time of 0. The count has to be set too, or the record would not
	// be stepped.
	ActiveDoors[0] = {1, {0, wall_none}, {1, wall_none}, 0};
	Num_open_doors = 1;
#endif // VK_GAME == 2
	// Three closing steps count back from frame 9 to frame 6.
	frames(3);
	ASSERT_EQ(front_side(0).tmap_num2, DOOR_TEX + 6);
	wall_open_door(1, FRONT);
	EXPECT_EQ(Walls.data()[0].state, WALL_DOOR_OPENING);
	EXPECT_EQ(Num_open_doors, 1u) << "the door keeps its record";
	// Reversing mirrors the time within the 1.0 s animation: 65536 - 3 × 6553 = 45877. The next
	// step adds 6553 and gives 52430, and 52430 / 6553 is just over 8, hence frame 8 below.
	// Starting again at 0 would make the door jump back to its first frames.
	EXPECT_EQ(ActiveDoors[0].time, F1_0 - 3 * STEP);
	frames(1);
	EXPECT_EQ(front_side(0).tmap_num2, DOOR_TEX + 8) << "the reversed time 0.7 s and this frame's 0.1 s";
}

TEST_F(walls, AnObjectInTheDoorwayKeepsAnAutomaticDoorOpen)
{
	install(3, {{0, WALL_DOOR, WALL_DOOR_AUTO}});
	wall_open_door(0, BACK);
	frames(53); // closing for two frames: frame 7 shown
	ASSERT_EQ(Walls.data()[0].state, WALL_DOOR_CLOSING);
	ASSERT_EQ(front_side(0).tmap_num2, DOOR_TEX + 7);
	object &robot = Objects.data()[1];
	robot = {};
	robot.type = OBJ_ROBOT;
	// With a radius of 3 around z 19 the robot reaches to z 22, through the doorway at z 20,
	// although it is linked into cube 0 alone.
	robot.size = 3 * F1_0;
	robot.pos = at(10, 10, 19); // poking through the doorway
	Objects.set_count(2);
	obj_link(1, 0);
	frames(1);
#if VK_GAME == 2
	// The closing time stood at two steps, so the reversal leaves 65536 - 13106 = 52430. One more
	// step makes 58983, which is frame 9 and the end of the opening.
	EXPECT_EQ(Walls.data()[0].state, WALL_DOOR_OPENING) << "the door opens again";
	frames(1);
	EXPECT_EQ(front_side(0).tmap_num2, DOOR_TEX + 9);
	EXPECT_EQ(Walls.data()[0].state, WALL_DOOR_WAITING);
	frames(50);
	EXPECT_EQ(Walls.data()[0].state, WALL_DOOR_WAITING) << "nor closes while the robot stays";
#else
	EXPECT_EQ(Walls.data()[0].state, WALL_DOOR_CLOSING) << "game 1 waits";
	EXPECT_EQ(front_side(0).tmap_num2, DOOR_TEX + 7);
#endif // VK_GAME == 2
	obj_unlink(1);
	// Once the robot is unlinked, 60 steps leave ample room for whatever wait remains and for the
	// nine steps of closing.
	frames(60);
	EXPECT_EQ(Walls.data()[0].state, WALL_DOOR_CLOSED);
}

TEST_F(walls, LinkedHalvesMoveTogether)
{
	// Two door pairs: cube 0|1 (walls 0, 1) and cube 1|2 (walls 2, 3),
	// wall 0 linked to wall 2.
	install(3, {{0, WALL_DOOR, WALL_DOOR_AUTO}, {1, WALL_DOOR, WALL_DOOR_AUTO}});
	// The link is entered in both walls, each naming the other. Only the lower faces are linked;
	// walls 1 and 3 follow because they face walls 0 and 2.
	Walls.data()[0].linked_wall = 2;
	Walls.data()[2].linked_wall = 0;
	wall_open_door(0, BACK);
	// Both halves share one record with two parts, so they run on one clock and cannot drift
	// apart.
	EXPECT_EQ(ActiveDoors[0].n_parts, 2);
	for (unsigned w = 0; w < 4; ++w)
		EXPECT_EQ(Walls.data()[w].state, WALL_DOOR_OPENING) << "wall " << w;
	frames(9);
	for (unsigned w = 0; w < 4; ++w)
		EXPECT_EQ(Walls.data()[w].state, WALL_DOOR_WAITING) << "wall " << w;
	EXPECT_EQ(front_side(1).tmap_num2, DOOR_TEX + 9);
	// 9 + 51 = 60 steps, the same step at which a single automatic door closes in the table above.
	frames(51);
	for (unsigned w = 0; w < 4; ++w)
		EXPECT_EQ(Walls.data()[w].state, WALL_DOOR_CLOSED) << "wall " << w;
	EXPECT_EQ(front_side(1).tmap_num2, DOOR_TEX);
	EXPECT_EQ(Num_open_doors, 0u);
}

TEST_F(walls, AFullDoorTableRefusesANewDoor)
{
	install(3, {{0, WALL_DOOR}});
	// Only the count is raised; the records behind it are not filled in. For that reason no frame
	// may be stepped in this test, and TearDown sets the count back to 0.
	Num_open_doors = MAX_DOORS;
	wall_open_door(0, BACK);
	EXPECT_EQ(Num_open_doors, MAX_DOORS);
	EXPECT_EQ(Walls.data()[0].state, WALL_DOOR_CLOSED);
}

// Such a side cannot come from install(), which makes walls in facing pairs. The wall is therefore
// put together by hand on the single cube, once with no neighbour and once with the exit as its
// neighbour.
TEST_F(walls, ADoorWithoutARealNeighbourDoesNothing)
{
	for (uint16_t child : {vkgen::lvl_no_child, vkgen::lvl_exit_child})
	{
		SCOPED_TRACE(child);
		install(1, {});
		Segments.data()[0].children[FRONT] = child;
		Segments.data()[0].sides[FRONT].wall_num = 0;
		Walls.set_count(1);
		Walls.data()[0] = {};
		Walls.data()[0].sidenum = FRONT;
		Walls.data()[0].type = WALL_DOOR;
		// Has to be set after the wipe: a zeroed linked_wall would name wall 0, the door itself.
		Walls.data()[0].linked_wall = wall_none;
		Walls.data()[0].keys = KEY_NONE;
		wall_open_door(0, FRONT);
		EXPECT_EQ(Num_open_doors, 0u);
		EXPECT_EQ(Walls.data()[0].state, WALL_DOOR_CLOSED);
	}
}

#if VK_GAME == 2
TEST_F(walls, ANewClosingRecordSetsItsPartCount)
{
	install(3, {{0, WALL_DOOR}});
	// Record slots are reused as doors come and go, so a new closing record must write its own
	// part count. Keeping the 7 would make the step code walk past the record's two parts.
	ActiveDoors[0].n_parts = 7; // left from an earlier door
	// The open state is set directly instead of by an opening, which leaves the table empty and
	// makes the close request create a new record.
	Walls.data()[0].state = Walls.data()[1].state = WALL_DOOR_OPEN;
	wall_close_door(0, BACK);
	ASSERT_EQ(Num_open_doors, 1u);
	EXPECT_EQ(ActiveDoors[0].n_parts, 1);
	frames(9);
	EXPECT_EQ(Walls.data()[0].state, WALL_DOOR_CLOSED);
	EXPECT_EQ(Walls.data()[1].state, WALL_DOOR_CLOSED);
}
#endif // VK_GAME == 2

// Damage to a blastable wall of 4 frames from full hit points.
struct blast_case
{
	fix damage;
	int shown; // -1: no frame yet
	bool blasted;
	friend std::ostream &operator<<(std::ostream &os, const blast_case &c) { return os << "damage " << c.damage / F1_0; }
};

class blast_damage : public walls, public testing::WithParamInterface<blast_case>
{
};

TEST_P(blast_damage, ShowsDamageFramesThenBreaks)
{
	const auto &c = GetParam();
	install(3, {{0, WALL_BLASTABLE, 0, KEY_NONE, 1}});
	const object &shot = weapon(1);
	EXPECT_EQ(wall_hit_process(0, BACK, c.damage, 0, shot), WHP_BLASTABLE);
	const wall &w = Walls.data()[0], &b = Walls.data()[1];
	EXPECT_EQ(front_side(0).tmap_num2, c.shown < 0 ? 0 : DOOR_TEX + c.shown);
	EXPECT_EQ(back_side(0).tmap_num2, c.shown < 0 ? 0 : DOOR_TEX + c.shown);
	EXPECT_EQ(bool(w.flags & WALL_BLASTED), c.blasted);
	EXPECT_EQ(bool(b.flags & WALL_BLASTED), c.blasted);
	// Only the wall that was hit is set to -1 when it breaks. The facing wall keeps the plain
	// remainder, so after 80 points of damage the two faces differ in hit points though both are
	// blasted.
	EXPECT_EQ(w.hps, c.blasted ? -1 : WALL_HPS - c.damage);
	EXPECT_EQ(b.hps, WALL_HPS - c.damage) << "the facing wall loses the damage too";
	EXPECT_EQ(bool(WALL_IS_DOORWAY(Segments.data()[0], BACK) & WID_FLY_FLAG), c.blasted);
}

// Rows stand on either side of the steps. 25 points still show frame 0 and 30 show frame 1; 75
// points leave the wall standing at frame 2, while 80 break it and show frame 3. No damage at all
// shows no frame.
const blast_case blast_cases[] = {
    {0, -1, false},
    {10 * F1_0, 0, false},
    {25 * F1_0, 0, false},
    {30 * F1_0, 1, false},
    {55 * F1_0, 2, false},
    {75 * F1_0, 2, false},
    {80 * F1_0, 3, true},
};
INSTANTIATE_TEST_SUITE_P(Walls, blast_damage, testing::ValuesIn(blast_cases));

TEST_F(walls, ARobotsShotDoesNotDamageABlastableWall)
{
	install(3, {{0, WALL_BLASTABLE, 0, KEY_NONE, 1}});
	const object &shot = weapon(1, OBJ_ROBOT);
	// The same 80 points break the wall when the player fires them. The result is WHP_BLASTABLE
	// either way, so it does not tell whether the damage counted; the hit points do.
	EXPECT_EQ(wall_hit_process(0, BACK, 80 * F1_0, 0, shot), WHP_BLASTABLE);
#if VK_GAME == 2
	EXPECT_EQ(Walls.data()[0].hps, WALL_HPS);
#else
	EXPECT_EQ(Walls.data()[0].hps, -1) << "game 1 lets any shot break it";
#endif // VK_GAME == 2
}

TEST_F(walls, ToggleBreaksABlastableWallAndOpensAClosedDoor)
{
	install(3, {{0, WALL_BLASTABLE, 0, KEY_NONE, 1}, {1, WALL_DOOR}});
	wall_toggle(0, BACK);
	EXPECT_TRUE(Walls.data()[0].flags & WALL_BLASTED);
	EXPECT_EQ(front_side(0).tmap_num2, DOOR_TEX + 3);
	wall_toggle(1, BACK);
	EXPECT_EQ(Walls.data()[2].state, WALL_DOOR_OPENING);
	// Sides run from 0 to 5, so 6 names none. The call must leave the door table as it was, with
	// the one record of the door just opened.
	wall_toggle(1, 6);
	EXPECT_EQ(Num_open_doors, 1u);
}

TEST_F(walls, IllusionsSwitchOffAndOnBothFaces)
{
	install(3, {{0, WALL_ILLUSION, 0, KEY_NONE, -1}});
	constexpr unsigned drawn_passable = WID_FLY_FLAG | WID_RENDER_FLAG;
	EXPECT_EQ(WALL_IS_DOORWAY(Segments.data()[0], BACK) & drawn_passable, drawn_passable);
	// Switched off from cube 1's face and on again from cube 0's, so that each call is seen to
	// reach the face it was not given.
	wall_illusion_off(1, FRONT);
	EXPECT_EQ(WALL_IS_DOORWAY(Segments.data()[0], BACK), WID_NO_WALL);
	EXPECT_EQ(WALL_IS_DOORWAY(Segments.data()[1], FRONT), WID_NO_WALL);
	wall_illusion_on(0, BACK);
	EXPECT_EQ(WALL_IS_DOORWAY(Segments.data()[1], FRONT) & drawn_passable, drawn_passable);
}

TEST_F(walls, AStuckWeaponDiesWhenItsDoorOpens)
{
	install(3, {{0, WALL_DOOR}});
	object &stuck = weapon(1);
	add_stuck_object(stuck, 0, BACK);
	EXPECT_EQ(Num_stuck_objects, 1u);
	// The sweep looks at one part of the table per tick, chosen by the tick count. The weapon sits
	// in slot 0, so tick 1 passes it by and tick 0 examines it.
	d_tick_count = 1; // slot 1 is free: nothing to look at
	remove_obsolete_stuck_objects();
	EXPECT_EQ(Num_stuck_objects, 1u);
	d_tick_count = 0;
	remove_obsolete_stuck_objects();
	EXPECT_EQ(Num_stuck_objects, 1u) << "the door stands closed and the weapon lives";
	wall_open_door(0, BACK);
	frames(1);
	// The weapon is not removed on the spot. Its life is cut to 1/8 s, and its table entry is
	// dropped at the same time.
	EXPECT_EQ(stuck.lifeleft, F1_0 / 8);
	EXPECT_EQ(Num_stuck_objects, 0u);
}

TEST_F(walls, StuckWeaponsAreForgottenWhenTheirObjectIsGone)
{
	install(3, {{0, WALL_DOOR}});
	object &stuck = weapon(1);
	add_stuck_object(stuck, 0, BACK);
	stuck.signature = 7; // the slot now holds another object
	d_tick_count = 32;   // slot 0
	remove_obsolete_stuck_objects();
	EXPECT_EQ(Num_stuck_objects, 0u);
	// Set once more so that the last check does not depend on what the sweep may have done to this
	// object.
	stuck.lifeleft = 4 * F1_0;
	wall_open_door(0, BACK);
	frames(1);
	EXPECT_EQ(stuck.lifeleft, 4 * F1_0) << "the other object is not killed";
}

TEST_F(walls, AWeaponStuckInABlastedWallDies)
{
	install(3, {{0, WALL_BLASTABLE, WALL_BLASTED, KEY_NONE, 1}});
	object &stuck = weapon(1);
	add_stuck_object(stuck, 0, BACK);
	// Here the wall is already broken when the weapon is entered, so there is no later opening to
	// end it. It is flagged dead at once instead of having its life shortened.
	EXPECT_TRUE(stuck.flags & OF_SHOULD_BE_DEAD);
}

TEST_F(walls, LeavingALevelKillsStuckFlaresOnly)
{
	install(3, {{0, WALL_DOOR}});
	// The two weapons differ in id: the flare has FLARE_ID, the laser 0. Both leave the table, but
	// only the flare has its life cut.
	object &flare = weapon(1, OBJ_PLAYER, FLARE_ID);
	object &laser = weapon(2);
	add_stuck_object(flare, 0, BACK);
	add_stuck_object(laser, 0, BACK);
	clear_stuck_objects();
	EXPECT_EQ(Num_stuck_objects, 0u);
	EXPECT_EQ(flare.lifeleft, F1_0 / 8);
	EXPECT_EQ(laser.lifeleft, 4 * F1_0);
}

TEST_F(walls, ABlastBreaksTheWallsStuckWeapons)
{
	install(3, {{0, WALL_BLASTABLE, 0, KEY_NONE, 1}});
	object &stuck = weapon(1);
	// Stuck to wall 1 on cube 1's side, while the wall is destroyed through cube 0. The weapon has
	// to be found although the call names the other face.
	add_stuck_object(stuck, 1, FRONT);
	wall_destroy(0, BACK);
	EXPECT_EQ(stuck.lifeleft, F1_0 / 8);
}

TEST_F(walls, DestroyingASolidWallEndsTheProgram)
{
	install(3, {{0, WALL_CLOSED, 0, KEY_NONE, -1}});
	// The statement runs in a child process that is expected to die, so neither the error handler
	// nor the wall changes in this one. The text is matched as a pattern against what the child
	// writes to stderr.
	EXPECT_DEATH(
	    {
		    error_init(vktest::error_to_stderr);
		    wall_destroy(0, BACK);
	    },
	    "Hey bub, you are trying to destroy an indestructable wall.");
}

#if VK_GAME == 2
// A cloaking wall of two faces with corner lights of 0.5: n frames of
// 0.1 s after the cloak began.
struct cloak_step
{
	int frames;
	uint8_t type, state;
	// Stays 0 through the darkening half. It keeps its last value when the wall opens, as the row
	// for 11 frames shows.
	int cloak_value;
	fix light; // every corner of both faces
	friend std::ostream &operator<<(std::ostream &os, const cloak_step &c) { return os << "after " << c.frames << " frames"; }
};

class cloak_steps : public walls, public testing::WithParamInterface<cloak_step>
{
      protected:
	void SetUp() override
	{
		walls::SetUp();
		install(3, {{0, WALL_CLOSED, 0, KEY_NONE, -1}});
		// All corners of both faces start at the same 0.5, so one expected number can check the
		// whole wall after any step.
		for (auto *s : {&Segments.data()[0].sides[BACK], &Segments.data()[1].sides[FRONT]})
			for (auto &c : s->uvls)
				c.l = F1_0 / 2;
	}
	static void expect_lights(fix l)
	{
		for (auto *s : {&Segments.data()[0].sides[BACK], &Segments.data()[1].sides[FRONT]})
			for (auto &c : s->uvls)
				EXPECT_EQ(c.l, l);
	}
};

TEST_P(cloak_steps, FadesOutInOneSecond)
{
	const auto &c = GetParam();
	start_wall_cloak(0, BACK);
	frames(c.frames);
	for (unsigned w = 0; w < 2; ++w)
	{
		EXPECT_EQ(Walls.data()[w].type, c.type) << "wall " << w;
		EXPECT_EQ(Walls.data()[w].state, c.state) << "wall " << w;
		EXPECT_EQ(Walls.data()[w].cloak_value, c.cloak_value) << "wall " << w;
	}
	expect_lights(c.light);
	// One record covers both faces, and it is gone as soon as the state is no longer
	// WALL_DOOR_CLOAKING.
	EXPECT_EQ(Num_cloaking_walls, c.state == WALL_DOOR_CLOAKING ? 1u : 0u);
}

// The first half second darkens the corners (0.5 × (0.5 - t) / 0.5), the
// second makes the wall transparent step by step ((t - 0.5) >> 10).
const cloak_step cloak_step_cases[] = {
    {0, WALL_CLOSED, WALL_DOOR_CLOAKING, 0, F1_0 / 2},
    {1, WALL_CLOSED, WALL_DOOR_CLOAKING, 0, fixmul(F1_0 / 2, fixdiv(F1_0 / 2 - STEP, F1_0 / 2))},
    {4, WALL_CLOSED, WALL_DOOR_CLOAKING, 0, fixmul(F1_0 / 2, fixdiv(F1_0 / 2 - 4 * STEP, F1_0 / 2))},
    {6, WALL_CLOAKED, WALL_DOOR_CLOAKING, (6 * STEP - F1_0 / 2) >> 10, F1_0 / 2},
    {8, WALL_CLOAKED, WALL_DOOR_CLOAKING, (8 * STEP - F1_0 / 2) >> 10, F1_0 / 2},
    {10, WALL_CLOAKED, WALL_DOOR_CLOAKING, 31, F1_0 / 2},
    {11, WALL_OPEN, WALL_DOOR_CLOSED, 31, F1_0 / 2},
};
// In units, step 1 leaves a light factor of 26215 / 32768, about 0.8, and so a light of 0.4. Step
// 6 gives (39318 - 32768) >> 10 = 6 and has the full light back, since from there on transparency
// does the fading. Step 10 stands at 65530, short of 1.0 s, with value 31; step 11 passes it and
// opens the wall.
INSTANTIATE_TEST_SUITE_P(Walls, cloak_steps, testing::ValuesIn(cloak_step_cases));

// The fixture takes parameters, but a TEST_F has none, so GetParam() must not be called in this
// test or in the others of this kind.
TEST_F(cloak_steps, AnOpenWallFadesBackIn)
{
	start_wall_cloak(0, BACK);
	frames(11);
	ASSERT_EQ(Walls.data()[0].type, WALL_OPEN);
	start_wall_decloak(1, FRONT);
	frames(3);
	EXPECT_EQ(Walls.data()[0].type, WALL_CLOAKED);
	// Decloaking runs the two halves in reverse: transparency goes down first. After three steps
	// this is (32768 - 19659) >> 10 = 12.
	EXPECT_EQ(Walls.data()[0].cloak_value, (F1_0 / 2 - 3 * STEP) >> 10);
	frames(4);
	EXPECT_EQ(Walls.data()[0].type, WALL_CLOSED);
	// Seven steps in all make 45871, which is 13103 past the half. The corners stand at 13103 /
	// 32768 of 0.5, about 0.2, on the way back up.
	expect_lights(fixmul(F1_0 / 2, fixdiv(7 * STEP - F1_0 / 2, F1_0 / 2)));
	frames(4);
	EXPECT_EQ(Walls.data()[1].state, WALL_DOOR_CLOSED);
	EXPECT_EQ(Walls.data()[1].type, WALL_CLOSED);
	expect_lights(F1_0 / 2);
	EXPECT_EQ(Num_cloaking_walls, 0u);
}

TEST_F(cloak_steps, ACloakDuringADecloakGoesOnFromWhereItStands)
{
	Walls.data()[0].type = Walls.data()[1].type = WALL_OPEN;
	start_wall_decloak(0, BACK);
	frames(3);
	start_wall_cloak(0, BACK);
	ASSERT_EQ(Num_cloaking_walls, 1u);
	// The reversal mirrors the time: 65536 - 19659 = 45877, about 0.7 s. That lies beyond the
	// first 0.5 s, so the cloak goes straight on with transparency and the corners are not
	// darkened again.
	EXPECT_EQ(CloakingWalls[0].time, F1_0 - 3 * STEP);
	EXPECT_EQ(Walls.data()[0].state, WALL_DOOR_CLOAKING);
	frames(1);
	EXPECT_EQ(Walls.data()[0].type, WALL_CLOAKED) << "already past the darkening half";
}

// A decloak reversed part way through its brightening, from the other
// face, ends with the lights each face had before the fades, not the
// dimmed ones it stood at.
TEST_F(cloak_steps, AReversedDecloakRestoresTheLightsItBeganWith)
{
	// The two faces get different lights, 0.5 and 0.25, so that a mix-up of their saved values
	// shows.
	for (auto &c : Segments.data()[1].sides[FRONT].uvls)
		c.l = F1_0 / 4;
	Walls.data()[0].type = Walls.data()[1].type = WALL_OPEN;
	start_wall_decloak(0, BACK);
	frames(7);
	ASSERT_EQ(Walls.data()[0].type, WALL_CLOSED);
	ASSERT_LT(Segments.data()[0].sides[BACK].uvls[0].l, F1_0 / 2);
	start_wall_cloak(1, FRONT);
	ASSERT_EQ(Num_cloaking_walls, 1u);
	// The cloak was asked for on wall 1, so that wall becomes the front one of the same record.
	// The saved lights have to change places with the walls, or each face would end with the
	// other's.
	EXPECT_EQ(CloakingWalls[0].front_wallnum, 1u);
	EXPECT_EQ(CloakingWalls[0].time, F1_0 - 7 * STEP);
	// The time is set back to 65536 - 45871 = 19665. Seven steps bring it to 65536 exactly and the
	// eighth takes it past 1.0 s, where the record ends.
	frames(8);
	EXPECT_EQ(Num_cloaking_walls, 0u);
	for (unsigned w = 0; w < 2; ++w)
		EXPECT_EQ(Walls.data()[w].type, WALL_OPEN) << "wall " << w;
	for (const auto &c : Segments.data()[0].sides[BACK].uvls)
		EXPECT_EQ(c.l, F1_0 / 2);
	for (const auto &c : Segments.data()[1].sides[FRONT].uvls)
		EXPECT_EQ(c.l, F1_0 / 4);
}

TEST_F(cloak_steps, AOneSidedWallFadesOnItsOwnSide)
{
	// Wall 1 still exists in the table, but no side points to it any more. That it stays closed at
	// the end shows that the record did not reach it.
	Segments.data()[1].sides[FRONT].wall_num = wall_none;
	start_wall_cloak(0, BACK);
	EXPECT_EQ(CloakingWalls[0].back_wallnum, wall_none);
	frames(11);
	EXPECT_EQ(Walls.data()[0].type, WALL_OPEN);
	EXPECT_EQ(Walls.data()[1].type, WALL_CLOSED);
}

TEST_F(cloak_steps, AFullTableOpensTheWallAtOnce)
{
	// As with the full door table, only the count is raised and no frame may be stepped. Without a
	// free record the fade is skipped and both faces get the type a finished cloak would give
	// them.
	Num_cloaking_walls = MAX_CLOAKING_WALLS;
	start_wall_cloak(0, BACK);
	EXPECT_EQ(Walls.data()[0].type, WALL_OPEN);
	EXPECT_EQ(Walls.data()[1].type, WALL_OPEN);
	EXPECT_EQ(Walls.data()[0].state, WALL_DOOR_CLOSED);
	start_wall_decloak(0, BACK);
	EXPECT_EQ(Walls.data()[0].state, WALL_DOOR_CLOSED) << "nor does a decloak start";
}

constexpr int16_t GLASS = 300, BROKEN = 301, EFFECT = 5;

// A blast in cube 1 (centre z 30) of the given damage, with a breakable
// overlay 30 away on cube 2's back side.
struct glass_case
{
	const char *what;
	int16_t eclip_num, destroyed;
	// Both effect fields go into the effect table, not the texture's entry. They matter only in
	// rows whose eclip_num is not -1.
	int dest_bm_num, effect_flags;
	fix damage;
	int16_t after; // the overlay after the blast
	friend std::ostream &operator<<(std::ostream &os, const glass_case &c) { return os << c.what; }
};

class glass : public walls, public testing::WithParamInterface<glass_case>
{
      protected:
	tmap_info saved_tmap{};
	eclip saved_effect{};
	unsigned saved_num_effects = 0;
	void SetUp() override
	{
		walls::SetUp();
		saved_tmap = TmapInfo[GLASS];
		saved_effect = Effects[EFFECT];
		saved_num_effects = Num_effects;
	}
	// The texture and effect entries are put back before the base fixture takes its own state
	// down.
	void TearDown() override
	{
		TmapInfo[GLASS] = saved_tmap;
		Effects[EFFECT] = saved_effect;
		Num_effects = saved_num_effects;
		walls::TearDown();
	}
};

TEST_P(glass, ABlastBreaksNearbyGlass)
{
	const auto &c = GetParam();
	TmapInfo[GLASS].eclip_num = c.eclip_num;
	TmapInfo[GLASS].destroyed = c.destroyed;
	Effects[EFFECT].dest_bm_num = c.dest_bm_num;
	Effects[EFFECT].flags = c.effect_flags;
	Effects[EFFECT].dest_eclip = -1;
	// The smallest count that still includes effect 5. It puts the number 200 of the last row
	// beyond the table.
	Num_effects = EFFECT + 1;
	Segments.data()[2].sides[BACK].tmap_num2 = GLASS;
	// A plain local object outside the pool. It is not linked anywhere, so its segment number has
	// to be set by hand to match the position.
	object blast{};
	blast.type = OBJ_WEAPON;
	blast.pos = at(10, 10, 30);
	blast.segnum = 1;
	blast_nearby_glass(blast, c.damage);
	EXPECT_EQ(Segments.data()[2].sides[BACK].tmap_num2, c.after);
}

// At a distance of 30, 80 points of damage reach the glass and 40 do not. Where a texture names an
// effect, the effect decides: in the last row the texture has a broken form, yet the glass stays
// whole because effect 200 does not exist.
const glass_case glass_cases[] = {
    {"glass within reach", -1, BROKEN, -1, 0, 80 * F1_0, BROKEN},
    {"glass out of reach", -1, BROKEN, -1, 0, 40 * F1_0, GLASS},
    {"a texture without a broken form", -1, -1, -1, 0, 80 * F1_0, GLASS},
    {"a monitor effect", EFFECT, -1, BROKEN, 0, 80 * F1_0, BROKEN},
    {"an effect running once", EFFECT, -1, BROKEN, EF_ONE_SHOT, 80 * F1_0, GLASS},
    {"an effect without an end texture", EFFECT, -1, -1, 0, 80 * F1_0, GLASS},
    {"an effect number beyond the table", 200, BROKEN, BROKEN, 0, 80 * F1_0, GLASS},
};
INSTANTIATE_TEST_SUITE_P(Walls, glass, testing::ValuesIn(glass_cases));

TEST_F(glass, ASolidWallStopsTheBlastAndTheExitIsNotEntered)
{
	TmapInfo[GLASS].eclip_num = -1;
	TmapInfo[GLASS].destroyed = BROKEN;
	install(3, {{1, WALL_CLOSED, 0, KEY_NONE, -1}});
	// The exit value is no segment index. The search outward from the blast must treat this side
	// as an end and still break the glass on it.
	Segments.data()[2].children[BACK] = segment_exit;
	Segments.data()[2].sides[BACK].tmap_num2 = GLASS;
	Segments.data()[1].sides[BACK].tmap_num = ROCK;
	object blast{};
	blast.pos = at(10, 10, 30);
	blast.segnum = 1;
	blast_nearby_glass(blast, 80 * F1_0);
	EXPECT_EQ(Segments.data()[2].sides[BACK].tmap_num2, GLASS) << "behind a closed wall";
	Walls.data()[0].type = Walls.data()[1].type = WALL_OPEN;
	// The first blast ran its path search with the wall closed. Cached results must go, or the
	// second blast could be answered from them.
	flush_fcd_cache();
	blast_nearby_glass(blast, 80 * F1_0);
	EXPECT_EQ(Segments.data()[2].sides[BACK].tmap_num2, BROKEN) << "through an open wall";
}
#endif // VK_GAME == 2

// The generated sample level, loaded through the level reader: its key
// door, automatic door, blastable wall, illusion, force field and (game 2)
// cloaking wall.
class sample_level : public walls
{
      protected:
	static constexpr vkgen::game this_game = VK_GAME == 1 ? vkgen::game::vk1 : vkgen::game::vk2;
	// Segments of the sample level; the blue door is the back side of
	// the corridor's end.
	static constexpr unsigned KEY_DOOR_SIDE = WBACK;
	static constexpr segnum_t KEY_DOOR_SEG = 7, AUTO_DOOR_SEG = 4, BLASTABLE_SEG = 5, ILLUSION_SEG = 6, REACTOR_SEG = 14;
	// Loading replaces the mine of the base fixture together with its objects. The ASSERT lines
	// matter here: a fatal failure in SetUp skips the test body, which would otherwise work on a
	// level that is not there.
	void SetUp() override
	{
		walls::SetUp();
		// Robots of no type's tables, whatever tables an earlier test left:
		// a robot's model comes from its type and must name a model.
		Robot_info = {};
		// Level 1, not a secret level an earlier test left: the reactor's
		// death on a secret level deletes a saved file.
		Current_level_num = 1;
		const auto file = vkgen::level_file(vkgen::sample_level(1, this_game), this_game);
		ASSERT_EQ(load_level_bytes("sample.rl2", file), LEVEL_LOADED) << Level_load_error;
		ASSERT_EQ(Objects.data()[0].type, OBJ_PLAYER);
		Players[Player_num].objnum = 0;
	}
	// The side must have a wall. The wall number is used as an index without a check, so wall_none
	// would read outside the table.
	static const wall &wall_on(segnum_t seg, unsigned side) { return Walls.data()[Segments.data()[seg].sides[side].wall_num]; }
	static bool flyable(segnum_t seg, unsigned side) { return WALL_IS_DOORWAY(Segments.data()[seg], side) & WID_FLY_FLAG; }
};

TEST_F(sample_level, TheBlueDoorOpensWithTheBlueKeyOnly)
{
	object &ship = Objects.data()[0];
	EXPECT_EQ(wall_hit_process(KEY_DOOR_SEG, KEY_DOOR_SIDE, F1_0, 0, ship), WHP_NO_KEY);
	frames(10);
	EXPECT_FALSE(flyable(KEY_DOOR_SEG, KEY_DOOR_SIDE));
	ship.ctype.player_info.powerup_flags |= PLAYER_FLAGS_BLUE_KEY;
	EXPECT_EQ(wall_hit_process(KEY_DOOR_SEG, KEY_DOOR_SIDE, F1_0, 0, ship), WHP_DOOR);
	frames(10);
	EXPECT_EQ(wall_on(KEY_DOOR_SEG, KEY_DOOR_SIDE).state, WALL_DOOR_OPEN);
	EXPECT_TRUE(flyable(KEY_DOOR_SEG, KEY_DOOR_SIDE));
	EXPECT_TRUE(flyable(Segments.data()[KEY_DOOR_SEG].children[KEY_DOOR_SIDE], WFRONT)) << "from the room behind it as well";
}

TEST_F(sample_level, ThePlainDoorOpensAndClosesByItself)
{
	EXPECT_EQ(wall_hit_process(AUTO_DOOR_SEG, 2, F1_0, 0, Objects.data()[0]), WHP_DOOR);
	frames(9);
	EXPECT_EQ(wall_on(AUTO_DOOR_SEG, 2).state, WALL_DOOR_WAITING);
	EXPECT_TRUE(flyable(AUTO_DOOR_SEG, 2));
	// 9 + 51 steps, the count that also closes the door on the small mine.
	frames(51);
	EXPECT_EQ(wall_on(AUTO_DOOR_SEG, 2).state, WALL_DOOR_CLOSED);
	EXPECT_FALSE(flyable(AUTO_DOOR_SEG, 2));
}

// One hit of 60 points is not enough and a second one is, so the damage adds up across hits. The
// shot counts as the player's because that is the default parent of weapon().
TEST_F(sample_level, TheBlastableWallBreaksUnderThePlayersFire)
{
	const object &shot = weapon(40);
	EXPECT_FALSE(flyable(BLASTABLE_SEG, 1));
	EXPECT_EQ(wall_hit_process(BLASTABLE_SEG, 1, 60 * F1_0, 0, shot), WHP_BLASTABLE);
	EXPECT_FALSE(flyable(BLASTABLE_SEG, 1));
	EXPECT_EQ(wall_hit_process(BLASTABLE_SEG, 1, 60 * F1_0, 0, shot), WHP_BLASTABLE);
	EXPECT_TRUE(flyable(BLASTABLE_SEG, 1));
	EXPECT_EQ(wall_on(BLASTABLE_SEG, 1).hps, -1);
}

TEST_F(sample_level, TheIllusionIsFlownThroughAndTheForceFieldOnlyOnceTheReactorDied)
{
	EXPECT_EQ(WALL_IS_DOORWAY(Segments.data()[ILLUSION_SEG], 2) & (WID_FLY_FLAG | WID_RENDER_FLAG), WID_FLY_FLAG | WID_RENDER_FLAG);
	EXPECT_FALSE(flyable(REACTOR_SEG, 4));
	EXPECT_EQ(wall_hit_process(REACTOR_SEG, 4, F1_0, 0, weapon(40)), WHP_NO_KEY) << "locked";
	frames(20);
	EXPECT_FALSE(flyable(REACTOR_SEG, 4));
	do_controlcen_destroyed_stuff(nullptr);
	// Set back by hand, because the flag is a global that would otherwise stay set for the tests
	// that follow.
	Control_center_destroyed = 0;
	frames(20);
	EXPECT_TRUE(flyable(REACTOR_SEG, 4)) << "the reactor's links open it";
	EXPECT_TRUE(flyable(Segments.data()[REACTOR_SEG].children[4], 5)) << "from the tunnel as well";
}

#if VK_GAME == 2
TEST_F(sample_level, TheCloakingWallFadesOutAndBackIn)
{
	ASSERT_EQ(wall_on(REACTOR_SEG, 0).type, WALL_CLOSED);
	start_wall_cloak(REACTOR_SEG, 0);
	frames(6);
	EXPECT_EQ(WALL_IS_DOORWAY(Segments.data()[REACTOR_SEG], 0), WID_CLOAKED_WALL);
	frames(5);
	EXPECT_EQ(WALL_IS_DOORWAY(Segments.data()[REACTOR_SEG], 0), WID_NO_WALL);
	// The wall is faded out through the reactor room's side 0 and back in through the neighbour,
	// which sees the same wall as its side 2.
	start_wall_decloak(Segments.data()[REACTOR_SEG].children[0], 2);
	frames(11);
	EXPECT_EQ(WALL_IS_DOORWAY(Segments.data()[REACTOR_SEG], 0) & (WID_FLY_FLAG | WID_RENDER_FLAG), WID_RENDER_FLAG);
	EXPECT_EQ(wall_on(REACTOR_SEG, 0).state, WALL_DOOR_CLOSED);
}
#endif // VK_GAME == 2

} // namespace
