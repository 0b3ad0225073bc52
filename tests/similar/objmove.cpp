// The per-frame step of the pool: the dead pass, the control step,
// lifetimes and movement by kind, the clean-up that keeps slots free, and
// whole runs of the sample level under a fixed clock.
#include "ai.h"
#include "cntrlcen.h"
#include "errors.h"
#include "frametime.h"
#include "game-seams.h"
#include "game.h"
#include "gamesave.h"
#include "gameseg.h"
#include "gen-level.h"
#include "maths.h"
#include "mine-fixture.h"
#include "object.h"
#include "physfs-fixture.h"
#include "gamepal.h"
#include "kconfig.h"
#include "physics.h"
#include "player.h"
#include "playsave.h"
#include "powerup.h"
#include "robot.h"
#include "slew.h"
#include "vclip.h"
#include "weapon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <vector>

using namespace vks;
using mine_fixture::at;

namespace
{

vms_vector in_cube(int k)
{
	return at(10, 10, 20 * k + 10);
}

void reset_death_state()
{
	Player_dead_state = 0;
	Dead_player_camera = nullptr;
	Viewer_save = nullptr;
	Player_eggs_dropped = 0;
	Death_sequence_aborted = 0;
	// An alive frame restarts the sequence's clock.
	dead_player_frame();
	PlayerCfg.CockpitMode = {CM_FULL_COCKPIT, CM_FULL_COCKPIT};
}

class move_frame : public testing::Test
{
      protected:
	void SetUp() override
	{
		mine_fixture::install(mine_fixture::cube_row(3));
		init_objects();
		// The robots' physics and AI read the robot table, whatever an
		// earlier test loaded into it.
		Robot_info = {};
		ConsoleObject->pos = ConsoleObject->last_pos = in_cube(0);
		Game_mode = 0;
		Game_suspended = 0;
		Player_num = 0;
		FrameTime = F1_0 / 32;
		reset_death_state();
	}
	void TearDown() override
	{
		FrameTime = 0;
		Game_mode = GM_GAME_OVER;
		Game_suspended = 0;
		reset_death_state();
	}
	// A moving object in cube k.
	static object &make(uint8_t type, int k, uint8_t ctype, uint8_t mtype, const vms_vector &velocity = {})
	{
		const imobjptridx_t o = obj_create(type, 0, static_cast<segnum_t>(k), in_cube(k), nullptr, F1_0, ctype, mtype, RT_NONE);
		EXPECT_NE(o, object_none);
		object &obj = *static_cast<object *>(o);
		obj.mtype.phys_info.mass = F1_0;
		obj.mtype.phys_info.velocity = velocity;
		return obj;
	}
};

TEST_F(move_frame, SpinningObjectsTurnBySpinRateAndFrameTime)
{
	object &c = make(OBJ_CLUTTER, 1, CT_NONE, MT_SPINNING);
	c.mtype.spin_rate = {0, F1_0 / 2, 0}; // half a turn a second about up
	FrameTime = F1_0 / 4;
	object_move_all();
	// An eighth of a turn: forward points half way between z and x.
	EXPECT_NEAR(c.orient.fvec.x, 46341, 16);
	EXPECT_NEAR(c.orient.fvec.z, 46341, 16);
	EXPECT_NEAR(c.orient.uvec.y, F1_0, 4);
	EXPECT_EQ(c.orient.fvec.y, 0);
	EXPECT_EQ(c.pos, in_cube(1));
}

// One frame of an object with a lifetime, then the next frame's dead pass.
struct life_case
{
	const char *what;
	uint8_t type, ctype;
	fix lifeleft;
	bool suspended;
	fix lifeleft_after; // after the first frame
	fix moved;          // along z in the first frame
	bool dead;          // marked in the first frame, gone after the second
	friend std::ostream &operator<<(std::ostream &os, const life_case &c) { return os << c.what; }
};

class lifetime : public move_frame, public testing::WithParamInterface<life_case>
{
};

TEST_P(lifetime, CountsDownMovesAndDies)
{
	const auto &c = GetParam();
	Game_suspended = c.suspended ? SUSP_ROBOTS : 0;
	object &o = make(c.type, 1, c.ctype, MT_PHYSICS, {0, 0, 8 * F1_0});
	o.lifeleft = c.lifeleft;
	const objnum_t n = static_cast<objnum_t>(&o - Objects.data());
	object_move_all();
	EXPECT_EQ(o.lifeleft, c.lifeleft_after);
	EXPECT_EQ(o.pos.z - in_cube(1).z, c.moved);
	EXPECT_EQ((o.flags & OF_SHOULD_BE_DEAD) != 0, c.dead);
	object_move_all();
	EXPECT_EQ(Objects.data()[n].type == OBJ_NONE, c.dead);
	// The segment's list holds only what lives (a dead robot's explosion
	// may be there).
	bool listed = false;
	for (objnum_t i = Segments.data()[1].objects; i != object_none; i = Objects.data()[i].next)
		listed |= i == n && Objects.data()[i].type == c.type;
	EXPECT_EQ(listed, !c.dead);
}

const life_case life_cases[] = {
    {"a shot with time left flies on", OBJ_WEAPON, CT_WEAPON, F1_0, false, F1_0 - F1_0 / 32, F1_0 / 4, false},
    {"a shot whose time runs out does not move", OBJ_WEAPON, CT_WEAPON, F1_0 / 64, false, F1_0 / 64 - F1_0 / 32, 0, true},
    {"an object that lives forever keeps its time", OBJ_CLUTTER, CT_NONE, IMMORTAL_TIME, false, IMMORTAL_TIME, F1_0 / 4, false},
    {"a robot whose time runs out dies", OBJ_ROBOT, CT_AI, F1_0 / 64, false, F1_0 / 64 - F1_0 / 32, 0, true},
    {"a frozen robot ages but neither dies nor moves", OBJ_ROBOT, CT_AI, F1_0 / 64, true, F1_0 / 64 - F1_0 / 32, 0, false},
    {"a frozen morphing robot does not move", OBJ_ROBOT, CT_MORPH, F1_0, true, F1_0 - F1_0 / 32, 0, false},
    {"frozen robots do not stop shots", OBJ_WEAPON, CT_WEAPON, F1_0, true, F1_0 - F1_0 / 32, F1_0 / 4, false},
};
INSTANTIATE_TEST_SUITE_P(Kinds, lifetime, testing::ValuesIn(life_cases));

TEST_F(move_frame, AnObjectFlyingAtAWallStopsThereAndSlides)
{
	// From the middle of the last cube towards its far wall at z 60, and
	// sideways along x; only physics moves it, whatever robot tables are loaded.
	object &o = make(OBJ_ROBOT, 2, CT_NONE, MT_PHYSICS, {4 * F1_0, 0, 40 * F1_0});
	for (int i = 0; i < 64; ++i)
		object_move_all();
	EXPECT_EQ(o.segnum, 2);
	EXPECT_LE(o.pos.z, 59 * F1_0);
	EXPECT_GT(o.pos.z, 59 * F1_0 - F1_0 / 8);
	EXPECT_GT(o.pos.x, 10 * F1_0 + 7 * F1_0);
	EXPECT_EQ(o.mtype.phys_info.velocity.z, 0);
	EXPECT_EQ(get_seg_masks(o.pos, Segments.data()[2], 0).centermask, 0);
}

TEST_F(move_frame, ObjectsMarkedDeadGoAtTheNextFrame)
{
	object &a = make(OBJ_DEBRIS, 1, CT_DEBRIS, MT_NONE);
	object &b = make(OBJ_POWERUP, 1, CT_POWERUP, MT_NONE);
	a.flags |= OF_SHOULD_BE_DEAD;
	object_move_all();
	EXPECT_EQ(a.type, OBJ_NONE);
	EXPECT_EQ(Debris_object_count, 0u);
	EXPECT_EQ(Segments.data()[1].objects, static_cast<objnum_t>(&b - Objects.data()));
	EXPECT_EQ(b.next, object_none);
}

TEST_F(move_frame, TheLocalShipFoundDeadStartsTheDeathCamera)
{
	object &ship = *ConsoleObject;
	ship.control_type = CT_FLYING;
	ship.mtype.phys_info.thrust = {0, 0, F1_0};
	ship.flags |= OF_SHOULD_BE_DEAD;
	object_move_all();
	EXPECT_EQ(Player_dead_state, 1);
	EXPECT_EQ(ship.type, OBJ_PLAYER);
	EXPECT_EQ(ship.flags & OF_SHOULD_BE_DEAD, 0);
	EXPECT_EQ(Player_flags_save, OF_SHOULD_BE_DEAD);
	EXPECT_EQ(ship.control_type, CT_NONE);
	EXPECT_EQ(Control_type_save, CT_FLYING);
	EXPECT_EQ(ship.mtype.phys_info.thrust, (vms_vector{}));
	ASSERT_NE(Dead_player_camera, nullptr);
	EXPECT_EQ(Dead_player_camera->type, OBJ_CAMERA);
	EXPECT_EQ(Dead_player_camera->pos, ship.pos);
	EXPECT_EQ(Viewer, Dead_player_camera);
	EXPECT_EQ(Viewer_save, &ship);
	// Found dead again: no second camera.
	ship.flags |= OF_SHOULD_BE_DEAD;
	const unsigned n = num_objects;
	object_move_all();
	EXPECT_EQ(num_objects, n);
}

TEST_F(move_frame, TheDeathShowsInTheLetterboxWithoutTint)
{
	PlayerCfg.CockpitMode = {CM_STATUS_BAR, CM_STATUS_BAR};
	PaletteRedAdd = 10;
	PaletteBlueAdd = -4;
	ConsoleObject->flags |= OF_SHOULD_BE_DEAD;
	object_move_all();
	EXPECT_EQ(PlayerCfg.CockpitMode[1], CM_LETTERBOX);
	EXPECT_EQ(PlayerCfg.CockpitMode[0], CM_STATUS_BAR);
	EXPECT_EQ(PaletteRedAdd | PaletteGreenAdd | PaletteBlueAdd, 0);
	reset_palette_add();
}

// The death sequence frame by frame in the middle of a long row of cubes:
// the ship spins down for two seconds and then blows up, the camera backs
// away from it, looking at it, and drifts from four seconds on.
class death_sequence : public move_frame
{
      protected:
	void SetUp() override
	{
		mine_fixture::install(mine_fixture::cube_row(7));
		init_objects();
		Game_mode = 0;
		Game_suspended = 0;
		Player_num = 0;
		reset_death_state();
		d_srand(3);
		object &ship = *ConsoleObject;
		ship.pos = ship.last_pos = in_cube(3);
		obj_relink(0, 3);
		ship.size = 2 * F1_0;
		ship.control_type = CT_FLYING;
		ship.render_type = RT_POLYOBJ;
		ship.mtype.phys_info.flags = PF_WIGGLE | PF_TURNROLL;
		ship.mtype.phys_info.velocity = {0, 0, F1_0};
		Players[0].hostages_on_board = 3;
		ship.flags |= OF_SHOULD_BE_DEAD;
		FrameTime = F1_0 / 4;
		object_move_all();
	}
	void TearDown() override
	{
		Players[0].hostages_on_board = 0;
		move_frame::TearDown();
	}
};

TEST_F(death_sequence, TheShipSpinsDownBlowsUpAndTheCameraBacksAway)
{
	object &ship = *ConsoleObject;
	ASSERT_EQ(Player_dead_state, 1);
	ASSERT_NE(Dead_player_camera, nullptr);
	object &camera = *Dead_player_camera;
	for (int frame = 1; frame <= 20; ++frame)
	{
		dead_player_frame();
		const fix t = frame * F1_0 / 4;
		const fix r = std::max(2 * F1_0 - t, 0);
		EXPECT_EQ(ship.mtype.phys_info.rotvel, (vms_vector{r / 4, r / 2, r / 3})) << "at " << t;
		EXPECT_EQ(Camera_to_player_dist_goal, ship.size + std::min(8 * t, 20 * F1_0)) << "at " << t;
		EXPECT_NE(find_point_seg(camera.pos, camera.segnum), segment_none) << "the camera stays in the mine at " << t;
		EXPECT_EQ(Player_dead_state, t > 2 * F1_0 ? 2 : 1) << "at " << t;
		if (t < 4 * F1_0)
		{
			// It looks at the ship and moves as the ship does, without
			// the ship's bobbing.
			vms_vector to_ship;
			vm_vec_normalized_dir(to_ship, ship.pos, camera.pos);
			EXPECT_GT(vm_vec_dot(camera.orient.fvec, to_ship), F1_0 * 99 / 100) << "at " << t;
			EXPECT_EQ(camera.mtype.phys_info.flags, ship.mtype.phys_info.flags & ~PF_WIGGLE) << "at " << t;
			EXPECT_TRUE(camera.mtype.phys_info.flags & PF_TURNROLL) << "at " << t;
			EXPECT_EQ(camera.mtype.phys_info.rotvel, ship.mtype.phys_info.rotvel) << "at " << t;
			EXPECT_EQ(camera.movement_type, MT_NONE) << "at " << t;
		}
		else
			EXPECT_EQ(camera.movement_type, MT_PHYSICS) << "drifts at " << t;
	}
	// Backed away along the row as far as the goal.
	EXPECT_GE(vm_vec_dist_quick(camera.pos, ship.pos), 20 * F1_0);
	// Blown up: a ghost drawn as nothing, its headlight out, the hostages
	// on board lost.
	EXPECT_EQ(ship.type, OBJ_GHOST);
	EXPECT_EQ(ship.render_type, RT_NONE);
	EXPECT_EQ(ship.flags & OF_SHOULD_BE_DEAD, 0);
	EXPECT_EQ(Players[0].hostages_on_board, 0);
	EXPECT_EQ(Player_eggs_dropped, 1);
}

// The end of the sequence, with the camera made for it or with the viewer
// that stood in when the pool was full: the ship is back as it was, and
// only a camera of the sequence's own is deleted.
class death_end : public move_frame, public testing::WithParamInterface<bool>
{
};

TEST_P(death_end, BringsTheShipBackAndDeletesOnlyTheCamera)
{
	const bool pool_full = GetParam();
	object &ship = *ConsoleObject;
	ship.control_type = CT_FLYING;
	ship.render_type = RT_POLYOBJ;
	ship.ctype.player_info.powerup_flags = PLAYER_FLAGS_INVULNERABLE | PLAYER_FLAGS_CONVERTER;
	PlayerCfg.CockpitMode = {CM_STATUS_BAR, CM_STATUS_BAR};
	while (pool_full && num_objects < MAX_OBJECTS)
		make(OBJ_CLUTTER, 1, CT_NONE, MT_NONE);
	ship.flags |= OF_SHOULD_BE_DEAD;
	object_move_all();
	ASSERT_EQ(Player_dead_state, 1);
	EXPECT_EQ(Dead_player_camera == &ship, pool_full) << "without a camera the ship's own view stands in";
	FrameTime = F1_0 / 4;
	for (int i = 0; i < 12; ++i)
		dead_player_frame();
	ASSERT_EQ(ship.type, OBJ_GHOST);
	const unsigned live = num_objects;
	dead_player_end();
	EXPECT_EQ(Player_dead_state, 0);
	EXPECT_EQ(Dead_player_camera, nullptr);
	EXPECT_EQ(num_objects, pool_full ? live : live - 1);
	EXPECT_EQ(ship.type, OBJ_PLAYER) << "the ship is never deleted";
	EXPECT_EQ(ship.control_type, CT_FLYING);
	EXPECT_EQ(ship.render_type, RT_POLYOBJ);
	EXPECT_EQ(ship.ctype.player_info.powerup_flags, PLAYER_FLAGS_CONVERTER);
	EXPECT_EQ(Viewer, &ship);
	EXPECT_EQ(PlayerCfg.CockpitMode[1], CM_STATUS_BAR);
	EXPECT_EQ(Player_eggs_dropped, 0);
	// The mark that started the death is not given back: the next frame
	// leaves the ship alive.
	object_move_all();
	EXPECT_EQ(Player_dead_state, 0);
	EXPECT_EQ(ship.type, OBJ_PLAYER);
}

INSTANTIATE_TEST_SUITE_P(Camera, death_end, testing::Values(false, true), [](const testing::TestParamInfo<bool> &i)
                         { return std::string(i.param ? "PoolFull" : "Made"); });

TEST_F(move_frame, AnAbortedDeathDropsTheEggsOnce)
{
	Players[Player_num].lives = 3;
	ConsoleObject->flags |= OF_SHOULD_BE_DEAD;
	object_move_all();
	dead_player_frame();
	EXPECT_EQ(Player_eggs_dropped, 0);
	Death_sequence_aborted = 1;
	dead_player_frame();
	// The drops, then the end of the death: one life, a new ship.
	EXPECT_EQ(Players[Player_num].lives, 2);
	EXPECT_EQ(Player_dead_state, 0);
	EXPECT_EQ(Player_eggs_dropped, 0) << "the new ship has dropped nothing";
}

// Slew mode: the one object in it moves straight by the controls in the
// frame step; another object of that control kind stands still.
TEST_F(move_frame, OnlyTheSlewingObjectMovesByTheControls)
{
	object &slewing = make(OBJ_CAMERA, 1, CT_NONE, MT_NONE);
	object &other = make(OBJ_CAMERA, 1, CT_SLEW, MT_NONE);
	slew_init(slewing);
	Controls = {};
	Controls.forward_thrust_time = FrameTime;
	object_move_all();
	EXPECT_EQ(slewing.pos.z - in_cube(1).z, fixmul(FrameTime * 1000, FrameTime)) << "1000 units a second at full thrust";
	EXPECT_EQ(other.pos, in_cube(1));
	Controls = {};
	slew_obj = nullptr;
}

TEST_F(move_frame, AnUnknownControlKindIsFatal)
{
	object &o = make(OBJ_CLUTTER, 1, 7, MT_NONE);
	EXPECT_DEATH(
	    {
		    error_init(vktest::error_to_stderr);
		    object_move_all();
	    },
	    "Unknown control type 7 in object 1, sig/type/id = " + std::to_string(o.signature) + "/11/0");
}

// The pool filled to slot 331 (object 0 the ship, then clutter), with the
// objects of the last slots given; the slots free_object_slots marks.
struct cleanup_case
{
	const char *what;
	std::vector<uint8_t> tail;  // types of the slots before 332
	std::vector<unsigned> dead; // tail entries already marked dead
	std::set<unsigned> marked;  // tail entries the clean-up marks
	friend std::ostream &operator<<(std::ostream &os, const cleanup_case &c) { return os << c.what; }
};

class cleanup : public move_frame, public testing::WithParamInterface<cleanup_case>
{
};

constexpr uint8_t FLARE = 0x80;         // a weapon that is a flare
constexpr uint8_t BUSY_FIREBALL = 0x81; // a fireball that deletes an object

TEST_P(cleanup, MarksShortLivedObjectsUntilTwentySlotsAreFree)
{
	const auto &c = GetParam();
	const unsigned first = 332 - static_cast<unsigned>(c.tail.size());
	while (Objects.get_count() < first)
		make(OBJ_CLUTTER, 0, CT_NONE, MT_NONE);
	for (uint8_t t : c.tail)
	{
		uint8_t type = t;
		if (t == FLARE)
			type = OBJ_WEAPON;
		else if (t == BUSY_FIREBALL)
			type = OBJ_FIREBALL;
		object &o = make(type, 1, CT_NONE, MT_NONE);
		if (t == FLARE)
			o.id = FLARE_ID;
		if (type == OBJ_FIREBALL)
			o.ctype.expl_info.delete_objnum = t == BUSY_FIREBALL ? 0 : object_none;
	}
	ASSERT_EQ(Objects.get_count(), 332u);
	for (unsigned d : c.dead)
		Objects.data()[first + d].flags |= OF_SHOULD_BE_DEAD;
	free_object_slots(330);
	std::set<unsigned> marked;
	for (unsigned i = 0; i < 332; ++i)
		if ((Objects.data()[i].flags & OF_SHOULD_BE_DEAD) && (i < first || std::find(c.dead.begin(), c.dead.end(), i - first) == c.dead.end()))
			marked.insert(i - first);
	EXPECT_EQ(marked, c.marked);
}

// 332 slots in use leave 18 free: two are wanted, from the first two
// short-lived objects in slot order.
const cleanup_case cleanup_cases[] = {
    {"debris before a weapon", {OBJ_WEAPON, OBJ_DEBRIS, OBJ_DEBRIS}, {}, {0, 1}},
    {"only the first candidates count", {OBJ_WEAPON, OBJ_WEAPON, OBJ_DEBRIS}, {}, {0, 1}},
    {"a flare and a fireball", {FLARE, OBJ_FIREBALL}, {}, {0, 1}},
    {"a fireball that deletes an object stays", {BUSY_FIREBALL, OBJ_DEBRIS, OBJ_WEAPON}, {}, {1}},
    {"other kinds are never freed", {OBJ_ROBOT, OBJ_POWERUP, OBJ_HOSTAGE}, {}, {}},
    {"a slot marked dead counts as free", {OBJ_CLUTTER, OBJ_DEBRIS, OBJ_DEBRIS}, {0}, {1}},
};
INSTANTIATE_TEST_SUITE_P(Pool, cleanup, testing::ValuesIn(cleanup_cases));

TEST_F(move_frame, TheFrameStepFreesRoomAboveSlot330)
{
	while (Objects.get_count() < 331)
		make(OBJ_CLUTTER, 0, CT_NONE, MT_NONE);
	// Slots 331 and 332: the clean-up marks both, and the dead pass of the
	// same frame deletes them.
	object &w = make(OBJ_WEAPON, 1, CT_WEAPON, MT_NONE);
	object &d = make(OBJ_DEBRIS, 1, CT_DEBRIS, MT_NONE);
	object_move_all();
	EXPECT_EQ(w.type, OBJ_NONE);
	EXPECT_EQ(d.type, OBJ_NONE);
	EXPECT_EQ(Objects.get_count(), 331u);
}

// The sample level, its robots sent off in seeded random directions, run
// under a fixed clock.
class sample_run : public testing::Test
{
      protected:
	void SetUp() override
	{
		Game_mode = 0;
		Game_suspended = 0;
		Player_num = 0;
		reset_death_state();
		// The robots and powerups as the level alone makes them, whatever
		// tables an earlier test loaded; nor do loaded reactor, weapon or
		// clip tables arm the reactor.
		Robot_info = {};
		Powerup_info = {};
		Reactors = {};
		Weapon_info = {};
		Vclip = {};
		d_tick_count = 0;
		const auto d = vkgen::sample_level(1, VK_GAME == 1 ? vkgen::game::vk1 : vkgen::game::vk2);
		file = vkgen::level_file(d, VK_GAME == 1 ? vkgen::game::vk1 : vkgen::game::vk2);
	}
	void TearDown() override
	{
		FrameTime = 0;
		Game_mode = GM_GAME_OVER;
		reset_death_state();
	}
	// Load the level, push every physics object and run frames.
	uint64_t run(unsigned frames)
	{
		EXPECT_EQ(load_level_bytes("run.rl2", file), LEVEL_LOADED) << Level_load_error;
		// The robots' state as a level start sets it, whatever an earlier
		// run or test left.
		reset_death_state();
		init_robots_for_level();
		init_ai_objects();
		d_srand(7);
		GameTime64 = 0;
		// What a level's start keeps from the last run: the reactor's last
		// look for the ship and its pause after the ship's death.
		Last_time_cc_vis_check = 0;
		controlcen_death_silence = 0;
		// The robots' shared state as a level start leaves it.
		d_tick_count = 0;
		init_robots_for_level();
		init_ai_objects();
		for (unsigned i = 0; i < Objects.get_count(); ++i)
		{
			object &o = Objects.data()[i];
			if (o.type == OBJ_NONE || o.movement_type != MT_PHYSICS)
				continue;
			physics_info &p = o.mtype.phys_info;
			p.velocity = {(d_rand() - 0x4000) * 2 * 30, (d_rand() - 0x4000) * 2 * 30, (d_rand() - 0x4000) * 2 * 30};
			if (!p.mass)
				p.mass = F1_0;
		}
		FrameTime = F1_0 / 30;
		for (unsigned f = 0; f < frames; ++f)
		{
			object_move_all();
			GameTime64 += FrameTime;
		}
		uint64_t h = 1469598103934665603ull;
		const auto mix = [&h](int64_t v)
		{
			h ^= static_cast<uint64_t>(v);
			h *= 1099511628211ull;
		};
		for (unsigned i = 0; i < Objects.get_count(); ++i)
		{
			const object &o = Objects.data()[i];
			mix(o.type);
			mix(o.segnum);
			for (const vms_vector *v : {&o.pos, &o.orient.fvec, &o.orient.uvec, &o.mtype.phys_info.velocity})
			{
				mix(v->x);
				mix(v->y);
				mix(v->z);
			}
		}
		return h;
	}
	vkgen::bytes file;
};

TEST_F(sample_run, EveryObjectMovesByItsKindAndStaysInTheMine)
{
	ASSERT_EQ(load_level_bytes("run.rl2", file), LEVEL_LOADED) << Level_load_error;
	std::vector<object> before(Objects.data(), Objects.data() + Objects.get_count());
	run(300);
	unsigned moved = 0, spun = 0;
	for (unsigned i = 0; i < before.size(); ++i)
	{
		const object &o = Objects.data()[i];
		const object &b = before[i];
		ASSERT_EQ(o.type, b.type) << "object " << i;
		if (o.type == OBJ_NONE)
			continue;
		EXPECT_EQ(get_seg_masks(o.pos, Segments.data()[o.segnum], 0).centermask, 0) << "object " << i << " left its segment";
		EXPECT_EQ(find_point_seg(o.pos, o.segnum), o.segnum) << "object " << i;
		if (o.movement_type == MT_PHYSICS)
			moved += o.pos != b.pos;
		else if (o.movement_type == MT_SPINNING)
			spun += o.orient.fvec != b.orient.fvec;
		else
			EXPECT_EQ(o.pos, b.pos) << "object " << i;
	}
	EXPECT_GE(moved, 4u);
	EXPECT_EQ(spun, 1u);
}

TEST_F(sample_run, TwoRunsEndInTheSameState)
{
	const uint64_t a = run(200);
	const uint64_t b = run(200);
	EXPECT_EQ(a, b);
}

} // namespace
