// The guide robot in a row of cubes: the next goal it chooses, the paths
// and messages its goals give, the goal keys and markers, its freeing by
// blasting, the headlight warning, and a frame that leads toward the blue
// key.
#include "vkconfig.h"

#if VK_GAME == 2
#include "ai.h"
#include "automap.h"
#include "cntrlcen.h"
#include "collide.h"
#include "escort.h"
#include "frametime.h"
#include "game.h"
#include "gameseq.h"
#include "gr.h"
#include "hudmsg.h"
#include "key.h"
#include "maths.h"
#include "mine-fixture.h"
#include "object.h"
#include "palette.h"
#include "player.h"
#include "playsave.h"
#include "powerup.h"
#include "robot-fixture.h"
#include "robot.h"
#include "wall.h"
#include "weapon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <vector>

using namespace vks;

namespace
{

constexpr fix F1 = F1_0;
constexpr uint8_t GUIDE_TYPE = 2, BOSS_TYPE = 1;
using robot_fixture::in_cube;

// A row of eight cubes, with a wall of the kind between cubes k and k + 1
// when k >= 0.
vkgen::level_desc row_with_wall(int k, uint8_t type, uint8_t keys)
{
	vkgen::level_desc d = mine_fixture::cube_row(8);
	if (k < 0)
		return d;
	for (int from : {k, k + 1})
	{
		const int to = from == k ? k + 1 : k;
		unsigned side = 6;
		for (unsigned s = 0; s < 6; ++s)
			if (d.segments[static_cast<unsigned>(from)].children[s] == to)
				side = s;
		vkgen::lvl_wall w;
		w.segnum = static_cast<uint16_t>(from);
		w.sidenum = static_cast<int8_t>(side);
		w.type = type;
		w.keys = keys;
		d.segments[static_cast<unsigned>(from)].sides[side].wall = static_cast<uint8_t>(d.walls.size());
		d.walls.push_back(w);
	}
	return d;
}

class escort_test : public testing::Test
{
      protected:
	std::array<robot_info, MAX_ROBOT_TYPES> saved_robots;
	unsigned saved_robot_types = 0;
	vkc::palette_array_t saved_palette;
	decltype(PlayerCfg.GuidebotName) saved_name, saved_real_name;
	object *guide = nullptr;

	void SetUp() override
	{
		saved_robots = Robot_info;
		saved_robot_types = N_robot_types;
		saved_palette = vkc::gr_palette;
		saved_name = PlayerCfg.GuidebotName;
		saved_real_name = PlayerCfg.GuidebotNameReal;
		// A palette in which the message colours are found at 1 and 2.
		vkc::gr_palette = {};
		vkc::gr_palette[1] = {56, 0, 0};
		vkc::gr_palette[2] = {0, 62, 0};
		vkc::init_computed_colors();
		PlayerCfg.GuidebotName = {};
		std::strcpy(PlayerCfg.GuidebotName.data(), "GUIDE-BOT");
		PlayerCfg.GuidebotNameReal = PlayerCfg.GuidebotName;
		PlayerCfg.NoRedundancy = 0;
		PlayerCfg.MultiMessages = 0;
		PlayerCfg.EscortHotKeys = 1;
		for (unsigned i = 0; i < 3; ++i)
			robot_fixture::plain_type(Robot_info[i]);
		Robot_info[BOSS_TYPE].boss_flag = 1;
		Robot_info[GUIDE_TYPE].companion = 1;
		N_robot_types = 3;
		Game_mode = 0;
		Difficulty_level = 2;
		GameTime64 = 100 * F1;
		FrameTime = F1 / 32;
		d_tick_count = 0;
		Player_dead_state = 0;
		Control_center_destroyed = 0;
		Boss_teleport_segs.clear();
		HUD_clear_messages();
		vkc::d_srand(1);
		install(-1, 0, 0);
	}
	void TearDown() override
	{
		Robot_info = saved_robots;
		N_robot_types = saved_robot_types;
		vkc::gr_palette = saved_palette;
		vkc::init_computed_colors();
		PlayerCfg.GuidebotName = saved_name;
		PlayerCfg.GuidebotNameReal = saved_real_name;
		Boss_teleport_segs.clear();
		Control_center_destroyed = 0;
		HUD_clear_messages();
		Game_mode = GM_GAME_OVER;
		FrameTime = 0;
		init_objects();
		init_buddy_for_level();
	}
	// The mine (with a wall after cube wall_at when it is not negative),
	// the ship in cube 3 and the guide robot in cube 0.
	void install(int wall_at, uint8_t type, uint8_t keys)
	{
		m_mine = row_with_wall(wall_at, type, keys);
		robot_fixture::row_with_ship(m_mine, 3);
		ConsoleObject->ctype.player_info.energy = 100 * F1;
		ai_reset_all_paths();
		Point_segs_free_ptr = 0;
		guide = &make_robot(0, GUIDE_TYPE);
		init_buddy_for_level();
	}
	static object &make_robot(int k, uint8_t type) { return robot_fixture::make_robot(type, k); }
	static object &make_object(uint8_t type, uint8_t id, int k)
	{
		const imobjptridx_t p = obj_create(type, id, static_cast<segnum_t>(k), in_cube(k), nullptr, F1, type == OBJ_POWERUP ? CT_POWERUP : CT_NONE, MT_NONE, type == OBJ_POWERUP ? RT_POWERUP : RT_NONE);
		EXPECT_NE(p, object_none);
		return *static_cast<object *>(p);
	}
	vmobjptridx_t guide_handle() const { return vmobjptridx(static_cast<objnum_t>(guide - Objects.data())); }
	// The guide robot's messages, without its name and colours.
	static std::vector<std::string> said()
	{
		std::vector<std::string> v;
		const std::string head = "\x01\x01GUIDE-BOT:\x01\x02 ";
		for (const hudmsg &m : HUD_messages)
		{
			const std::string s = m.message.data();
			v.push_back(s.rfind(head, 0) == 0 ? s.substr(head.size()) : "HUD: " + s);
		}
		return v;
	}
	vkgen::level_desc m_mine;
};

// The next standard goal from what the mine holds and the ship carries.
struct goal_case
{
	const char *what;
	std::vector<std::pair<uint8_t, int>> powerups; // id, cube
	uint32_t held;
	bool reactor_destroyed, boss_level;
	escort_goal_t special;
	escort_goal_t want;
};

std::ostream &operator<<(std::ostream &o, const goal_case &c)
{
	return o << c.what;
}

class escort_goal_choice : public escort_test, public testing::WithParamInterface<goal_case>
{
};

TEST_P(escort_goal_choice, NextGoal)
{
	const goal_case &c = GetParam();
	for (const auto &[id, cube] : c.powerups)
		make_object(OBJ_POWERUP, id, cube);
	ConsoleObject->ctype.player_info.powerup_flags = c.held;
	Control_center_destroyed = c.reactor_destroyed;
	if (c.boss_level)
		Boss_teleport_segs.emplace_back(segnum_t{7});
	Escort_special_goal = c.special;
	EXPECT_EQ(escort_set_goal_object(), c.want);
}

constexpr uint32_t BLUE = PLAYER_FLAGS_BLUE_KEY, GOLD = PLAYER_FLAGS_GOLD_KEY, RED = PLAYER_FLAGS_RED_KEY;

const goal_case goal_cases[] = {
    {"the blue key first, though the red one is nearer", {{POW_KEY_RED, 3}, {POW_KEY_GOLD, 4}, {POW_KEY_BLUE, 7}}, 0, false, false, ESCORT_GOAL_UNSPECIFIED, ESCORT_GOAL_BLUE_KEY},
    {"the yellow key once the blue one is held", {{POW_KEY_RED, 3}, {POW_KEY_GOLD, 4}, {POW_KEY_BLUE, 7}}, BLUE, false, false, ESCORT_GOAL_UNSPECIFIED, ESCORT_GOAL_GOLD_KEY},
    {"the red key after both", {{POW_KEY_RED, 3}, {POW_KEY_GOLD, 4}}, BLUE | GOLD, false, false, ESCORT_GOAL_UNSPECIFIED, ESCORT_GOAL_RED_KEY},
    {"a key not in the mine is skipped", {{POW_KEY_RED, 6}}, 0, false, false, ESCORT_GOAL_UNSPECIFIED, ESCORT_GOAL_RED_KEY},
    {"the reactor with every key held", {{POW_KEY_BLUE, 7}}, BLUE | GOLD | RED, false, false, ESCORT_GOAL_UNSPECIFIED, ESCORT_GOAL_CONTROLCEN},
    {"the exit once the reactor is destroyed", {}, 0, true, false, ESCORT_GOAL_UNSPECIFIED, ESCORT_GOAL_EXIT},
    {"the boss on a boss level", {}, 0, false, true, ESCORT_GOAL_UNSPECIFIED, ESCORT_GOAL_BOSS},
    {"the destroyed reactor before the boss", {}, 0, true, true, ESCORT_GOAL_UNSPECIFIED, ESCORT_GOAL_EXIT},
    {"none while the player chose one", {{POW_KEY_BLUE, 7}}, 0, false, false, ESCORT_GOAL_SHIELD, ESCORT_GOAL_UNSPECIFIED},
};

INSTANTIATE_TEST_SUITE_P(escort, escort_goal_choice, testing::ValuesIn(goal_cases));

TEST_F(escort_test, ARobotCarryingTheBlueKeyCountsAsTheKey)
{
	object &r = make_robot(6, 0);
	r.contains_type = OBJ_POWERUP;
	r.contains_id = POW_KEY_BLUE;
	r.contains_count = 1;
	EXPECT_EQ(escort_set_goal_object(), ESCORT_GOAL_BLUE_KEY);
	EXPECT_EQ(exists_in_mine(0, OBJ_POWERUP, POW_KEY_BLUE, -1), static_cast<uint16_t>(&r - Objects.data()));
}

// Paths to a goal: the messages of a goal that is missing or out of
// reach, and a path that ends at the goal.
struct path_case
{
	const char *what;
	int wall_at; // a red-key door after this cube, -1 none
	int key_cube;
	std::string message;
	escort_goal_t goal_after;
};

std::ostream &operator<<(std::ostream &o, const path_case &c)
{
	return o << c.what;
}

class escort_path : public escort_test, public testing::WithParamInterface<path_case>
{
};

TEST_P(escort_path, ToTheBlueKey)
{
	const path_case &c = GetParam();
	install(c.wall_at, WALL_DOOR, KEY_RED);
	if (c.key_cube >= 0)
		make_object(OBJ_POWERUP, POW_KEY_BLUE, c.key_cube);
	ASSERT_TRUE(ok_for_buddy_to_talk());
	Escort_goal_object = ESCORT_GOAL_BLUE_KEY;
	escort_create_path_to_goal(guide_handle());
	EXPECT_EQ(said(), std::vector<std::string>{c.message});
	EXPECT_EQ(Escort_goal_object, c.goal_after);
	const ai_static &aip = guide->ctype.ai_info;
	if (c.goal_after == ESCORT_GOAL_BLUE_KEY)
	{
		EXPECT_EQ(aip.ail.mode, ai_mode::AIM_GOTO_OBJECT);
		ASSERT_GT(aip.path_length, 0);
		EXPECT_EQ(Point_segs[static_cast<unsigned>(aip.hide_index + aip.path_length - 1)].segnum, c.key_cube);
	}
}

const path_case path_cases[] = {
    {"a reachable key", -1, 6, "Finding BLUE KEY", ESCORT_GOAL_BLUE_KEY},
    {"no key", -1, -1, "No BLUE KEY in mine.", ESCORT_GOAL_UNSPECIFIED},
    {"a key behind a door the robot may not pass", 5, 7, "Can't reach BLUE KEY.", ESCORT_GOAL_UNSPECIFIED},
};

INSTANTIATE_TEST_SUITE_P(escort, escort_path, testing::ValuesIn(path_cases));

// The goal keys: the goal each sets and what is said; a key pressed twice
// looks for its marker.
struct key_case
{
	const char *what;
	std::vector<int> keys;
	bool marker_2; // a marker object of id 2 with its text
	escort_goal_t goal;
	int looking_for_marker;
	std::vector<std::string> said;
};

std::ostream &operator<<(std::ostream &o, const key_case &c)
{
	return o << c.what;
}

class escort_keys : public escort_test, public testing::WithParamInterface<key_case>
{
};

TEST_P(escort_keys, SpecialGoal)
{
	const key_case &c = GetParam();
	if (c.marker_2)
	{
		make_object(OBJ_MARKER, 2, 5);
		std::strcpy(MarkerMessage[2].data(), "the big room");
	}
	for (const int k : c.keys)
		set_escort_special_goal(k);
	EXPECT_EQ(Escort_special_goal, c.goal);
	EXPECT_EQ(Looking_for_marker, c.looking_for_marker);
	EXPECT_EQ(Escort_goal_object, ESCORT_GOAL_UNSPECIFIED);
	EXPECT_EQ(said(), c.said);
	MarkerMessage[2] = {};
}

using vkc::KEY_SHIFTED;
const key_case key_cases[] = {
    {"1: energy", {vkc::KEY_1}, false, ESCORT_GOAL_ENERGY, -1, {"Finding ENERGY"}},
    {"Shift+3: a shield", {KEY_SHIFTED | vkc::KEY_3}, false, ESCORT_GOAL_SHIELD, -1, {"Finding a SHIELD"}},
    {"7: keep away", {vkc::KEY_7}, false, ESCORT_GOAL_SCRAM, -1, {"Staying away..."}},
    {"9: the exit", {vkc::KEY_9}, false, ESCORT_GOAL_EXIT, -1, {"Finding EXIT"}},
    {"0: back to the standard goals", {vkc::KEY_4, vkc::KEY_0}, false, ESCORT_GOAL_UNSPECIFIED, -1, {"Finding a POWERUP"}},
    {"3 twice: the third marker", {vkc::KEY_3, vkc::KEY_3}, true, static_cast<escort_goal_t>(ESCORT_GOAL_MARKER1 + 2), 2, {"Finding a SHIELD", "Finding marker 3: 'the big room'"}},
    {"3 twice without the marker", {vkc::KEY_3, vkc::KEY_3}, false, ESCORT_GOAL_SHIELD, -1, {"Finding a SHIELD", "Marker 3 not placed.", "Finding a SHIELD"}},
};

INSTANTIATE_TEST_SUITE_P(escort, escort_keys, testing::ValuesIn(key_cases));

TEST_F(escort_test, AShutInRobotIsNotReleasedUntilItsWallIsBlasted)
{
	install(0, WALL_BLASTABLE, KEY_NONE);
	EXPECT_FALSE(ok_for_buddy_to_talk());
	set_escort_special_goal(vkc::KEY_1);
	EXPECT_EQ(said(), std::vector<std::string>{"HUD: GUIDE-BOT has not been released."});
	EXPECT_EQ(Escort_special_goal, ESCORT_GOAL_UNSPECIFIED);
	for (wall &w : Walls)
		w.flags |= WALL_BLASTED;
	EXPECT_TRUE(ok_for_buddy_to_talk());
	EXPECT_TRUE(Buddy_allowed_to_talk);
}

TEST_F(escort_test, NoGuideRobotInTheMine)
{
	guide->type = OBJ_NONE;
	set_escort_special_goal(vkc::KEY_1);
	EXPECT_EQ(said(), std::vector<std::string>{"HUD: No Guide-Bot in mine."});
}

TEST_F(escort_test, MessagesPassOnlyOnceASecondAndNotWhenSuppressed)
{
	buddy_message_str("one");
	buddy_message_str("two");
	GameTime64 += F1 + 1;
	buddy_message_str("three");
	GameTime64 += 2 * F1;
	Buddy_messages_suppressed = 1;
	buddy_message_str("four");
	EXPECT_EQ(said(), (std::vector<std::string>{"one", "three"}));
}

// The headlight warning comes when the energy in whole units is below 40
// and has the bit of 4.
struct headlight_case
{
	int energy;
	bool warned;
};

class escort_headlight : public escort_test, public testing::WithParamInterface<headlight_case>
{
};

TEST_P(escort_headlight, Warning)
{
	player_info &pl = ConsoleObject->ctype.player_info;
	pl.powerup_flags |= PLAYER_FLAGS_HEADLIGHT | PLAYER_FLAGS_HEADLIGHT_ON;
	pl.energy = GetParam().energy * F1;
	do_escort_frame(guide_handle(), 60 * F1, 2);
	const auto s = said();
	EXPECT_EQ(std::count(s.begin(), s.end(), "Hey, your headlight's on!"), GetParam().warned ? 1 : 0) << GetParam().energy;
}

INSTANTIATE_TEST_SUITE_P(escort, escort_headlight, testing::Values(headlight_case{36, true}, headlight_case{32, false}, headlight_case{44, false}));

TEST_F(escort_test, TakingTheGoalKeyEndsTheGoal)
{
	object &key = make_object(OBJ_POWERUP, POW_KEY_BLUE, 6);
	ASSERT_TRUE(ok_for_buddy_to_talk());
	Escort_goal_object = ESCORT_GOAL_BLUE_KEY;
	escort_create_path_to_goal(guide_handle());
	EXPECT_EQ(Escort_goal_index, static_cast<uint16_t>(&key - Objects.data()));
	detect_escort_goal_accomplished(key);
	EXPECT_EQ(Escort_goal_object, ESCORT_GOAL_UNSPECIFIED);
	EXPECT_EQ(Escort_goal_index, ESCORT_GOAL_MISSING);
}

// A frame with the player in sight and close: the robot chooses the blue
// key, says so and follows a path that ends in the key's cube; frames of
// the AI then move it along the row toward the key.
TEST_F(escort_test, AFrameLeadsTowardTheBlueKey)
{
	make_object(OBJ_POWERUP, POW_KEY_BLUE, 7);
	guide->ctype.ai_info.ail.mode = ai_mode::AIM_GOTO_PLAYER;
	guide->pos = in_cube(2);
	obj_relink(static_cast<objnum_t>(guide - Objects.data()), 2);
	Escort_last_path_created = GameTime64;
	Buddy_last_seen_player = GameTime64;
	do_escort_frame(guide_handle(), 20 * F1, 2);
	EXPECT_EQ(Escort_goal_object, ESCORT_GOAL_BLUE_KEY);
	EXPECT_EQ(said(), std::vector<std::string>{"Finding BLUE KEY"});
	const ai_static &aip = guide->ctype.ai_info;
	EXPECT_EQ(aip.ail.mode, ai_mode::AIM_GOTO_OBJECT);
	ASSERT_GT(aip.path_length, 0);
	EXPECT_EQ(Point_segs[static_cast<unsigned>(aip.hide_index + aip.path_length - 1)].segnum, 7);
	const fix start_z = guide->pos.z;
	for (int i = 0; i < 64; ++i)
	{
		GameTime64 += FrameTime;
		ai_follow_path(guide_handle(), 2, nullptr);
		vms_vector step;
		vm_vec_copy_scale(step, guide->mtype.phys_info.velocity, FrameTime);
		vm_vec_add2(guide->pos, step);
	}
	EXPECT_GT(guide->pos.z, start_z + 10 * F1);
}

TEST_F(escort_test, CreatedGuideRobotMorphsInAtTheShip)
{
	const unsigned before = Objects.get_count();
	create_buddy_bot();
	ASSERT_GT(Objects.get_count(), before);
	const object &b = Objects.data()[Objects.get_count() - 1];
	EXPECT_EQ(b.type, OBJ_ROBOT);
	EXPECT_EQ(b.id, GUIDE_TYPE);
	EXPECT_EQ(b.segnum, ConsoleObject->segnum);
}

// A level boss with an invulnerable front (the sixth level boss) in cube
// 5, facing +z, and a matter weapon of the ship's that strikes it.
class escort_boss_hint : public escort_test
{
      protected:
	weapon_info saved_weapon;
	object *boss = nullptr;
	object weapon{};
	void SetUp() override
	{
		escort_test::SetUp();
		saved_weapon = Weapon_info[0];
		Weapon_info[0].matter = 1;
		Robot_info[BOSS_TYPE].boss_flag = BOSS_D2 + 5;
		boss = &make_robot(5, BOSS_TYPE);
		boss->orient = vms_matrix{{F1, 0, 0}, {0, F1, 0}, {0, 0, F1}};
		// No robot is spewed: the gate interval has not passed.
		Last_gate_time = GameTime64;
		Gate_interval = 4 * F1;
		weapon.type = OBJ_WEAPON;
		weapon.id = 0;
		weapon.segnum = 5;
		weapon.ctype.laser_info.parent_type = OBJ_PLAYER;
		Buddy_gave_hint_count = 5;
		Last_time_buddy_gave_hint = GameTime64 - 30 * F1;
		Last_buddy_message_time = 0;
		ASSERT_TRUE(ok_for_buddy_to_talk());
	}
	void TearDown() override
	{
		Weapon_info[0] = saved_weapon;
		Buddy_gave_hint_count = 5;
		Last_time_buddy_gave_hint = 0;
		escort_test::TearDown();
	}
	// The boss hit at its front (or its back); answers whether it took
	// damage.
	bool hit(bool front)
	{
		vms_vector p = boss->pos;
		p.z += front ? 2 * F1 : -2 * F1;
		weapon.pos = p;
		weapon.mtype.phys_info.velocity = {0, 0, front ? -F1 : F1};
		return do_boss_weapon_collision(*boss, weapon, p);
	}
	static bool is_hint(const std::string &s)
	{
		return s == "Hit him in the back!" || s == "He's invulnerable there!" || s == "Get behind him and fire!" || s == "Hit the glowing spot!";
	}
};

struct hint_case
{
	const char *what;
	bool front;
	bool guide;
	int hints_left;
	fix since_last; // since the last hint
	bool hinted;
};

std::ostream &operator<<(std::ostream &o, const hint_case &c)
{
	return o << c.what;
}

class escort_boss_hints : public escort_boss_hint, public testing::WithParamInterface<hint_case>
{
};

TEST_P(escort_boss_hints, AtTheFront)
{
	const hint_case &c = GetParam();
	if (!c.guide)
		Buddy_objnum = object_none;
	Buddy_gave_hint_count = c.hints_left;
	Last_time_buddy_gave_hint = GameTime64 - c.since_last;
	EXPECT_EQ(hit(c.front), !c.front) << c;
	const auto s = said();
	EXPECT_EQ(std::count_if(s.begin(), s.end(), is_hint), c.hinted ? 1 : 0) << c;
	EXPECT_EQ(Buddy_gave_hint_count, c.hinted ? c.hints_left - 1 : c.hints_left) << c;
	EXPECT_EQ(Last_time_buddy_gave_hint, c.hinted ? GameTime64 : GameTime64 - c.since_last) << c;
	// The matter weapon is stopped at the front.
	EXPECT_EQ(weapon.mtype.phys_info.velocity.z == 0, c.front) << c;
}

INSTANTIATE_TEST_SUITE_P(escort, escort_boss_hints,
                         testing::Values(hint_case{"a hit at the front", true, true, 5, 21 * F1, true},
                                         hint_case{"the last hint of the game", true, true, 1, 21 * F1, true},
                                         hint_case{"within 20 s of the last", true, true, 5, 20 * F1, false},
                                         hint_case{"no hints left", true, true, 0, 60 * F1, false},
                                         hint_case{"no guide robot", true, false, 5, 60 * F1, false},
                                         hint_case{"a hit in the back does damage", false, true, 5, 60 * F1, false}));

TEST_F(escort_boss_hint, TheFirstHintWaitsAndEachOfTheFourCanCome)
{
	// The first hit of a game starts the clock 16 to 32 s into the game.
	Last_time_buddy_gave_hint = 0;
	GameTime64 = 30 * F1;
	Last_gate_time = GameTime64;
	hit(true);
	EXPECT_GE(Last_time_buddy_gave_hint, 16 * F1);
	EXPECT_LT(Last_time_buddy_gave_hint, 32 * F1);
	EXPECT_TRUE(said().empty());
	// Later hits, each 21 s after the one before, give one of the four.
	std::set<std::string> texts;
	for (int i = 0; i < 40; ++i)
	{
		GameTime64 += 21 * F1;
		Last_gate_time = GameTime64;
		Last_buddy_message_time = 0;
		Buddy_gave_hint_count = 5;
		HUD_clear_messages();
		hit(true);
		const auto s = said();
		ASSERT_EQ(s.size(), 1u);
		EXPECT_TRUE(is_hint(s[0])) << s[0];
		texts.insert(s[0]);
	}
	EXPECT_EQ(texts.size(), 4u);
}

// The guide robot that kills the player says it is sorry on its next
// frame, and only then.
struct sorry_case
{
	const char *what;
	bool by_guide;
	fix damage;
	bool sorry;
};

std::ostream &operator<<(std::ostream &o, const sorry_case &c)
{
	return o << c.what;
}

class escort_sorry : public escort_test, public testing::WithParamInterface<sorry_case>
{
};

TEST_P(escort_sorry, AfterKillingThePlayer)
{
	const sorry_case &c = GetParam();
	object &other = make_robot(5, 0);
	object &ship = *ConsoleObject;
	ship.shields = 10 * F1;
	apply_damage_to_player(ship, c.by_guide ? guide : &other, c.damage, 0);
	EXPECT_EQ(Buddy_sorry_time, c.sorry ? GameTime64 : -F1) << c;
	const auto sorry_said = []
	{
		const auto s = said();
		return std::count(s.begin(), s.end(), "Oops, sorry 'bout that...");
	};
	GameTime64 += FrameTime;
	do_escort_frame(guide_handle(), 20 * F1, 2);
	EXPECT_EQ(sorry_said(), c.sorry ? 1 : 0) << c;
	// Said once: the time is spent.
	EXPECT_EQ(Buddy_sorry_time, c.sorry ? -2 * F1 : -F1) << c;
	GameTime64 += 2 * F1;
	do_escort_frame(guide_handle(), 20 * F1, 2);
	EXPECT_EQ(sorry_said(), c.sorry ? 1 : 0) << c;
}

INSTANTIATE_TEST_SUITE_P(escort, escort_sorry,
                         testing::Values(sorry_case{"killed by the guide robot", true, 20 * F1, true},
                                         sorry_case{"hurt by the guide robot", true, 5 * F1, false},
                                         sorry_case{"killed by another robot", false, 20 * F1, false}));

} // namespace
#endif // VK_GAME == 2
