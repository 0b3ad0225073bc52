// Robots for the AI tests and benchmarks: the ship and robots placed in a
// mine of the generator, and the robot types they are made of.
#pragma once

#include "ai.h"
#include "gameseg.h"
#include "gamesave.h"
#include "gen-level.h"
#include "mine-fixture.h"
#include "object.h"
#include "player.h"
#include "robot.h"

#include <stdexcept>

namespace robot_fixture
{

using namespace vks;

// Centre of cube k of a row of cubes (mine_fixture::cube_row).
inline vms_vector in_cube(int k)
{
	return mine_fixture::at(10, 10, 20 * k + 10);
}

// Centre of segment s.
inline vms_vector centre_of(segnum_t s)
{
	vms_vector p;
	compute_segment_center(p, Segments.data()[s]);
	return p;
}

// A robot type without model, guns or sounds: 20 of strength, a mass of 4.
inline void bare_type(robot_info &r)
{
	r = {};
	r.model_num = -1;
	r.strength = 20 * F1_0;
	r.mass = 4 * F1_0;
	r.behavior = ai_behavior::AIB_NORMAL;
	r.see_sound = r.attack_sound = 255;
}

// A robot type with one gun firing lasers once a second, no second weapon,
// a view half to each side, a turn a second, a top speed of 10 and a circle
// distance of 5 at every difficulty.
inline void plain_type(robot_info &r)
{
	bare_type(r);
	r.n_guns = 1;
	r.weapon_type = weapon_id_type::LASER_ID;
	r.weapon_type2 = static_cast<weapon_id_type>(255);
	r.drag = F1_0 / 8;
	r.field_of_view.fill(F1_0 / 2);
	r.firing_wait.fill(F1_0);
	r.turn_time.fill(F1_0);
	r.max_speed.fill(10 * F1_0);
	r.circle_distance.fill(5 * F1_0);
}

// The ship at pos in segment s, facing +z, of size 2, with a cleared
// player record; it is player 0.
inline void place_ship(segnum_t s, const vms_vector &pos)
{
	object &ship = *ConsoleObject;
	ship.pos = ship.last_pos = pos;
	obj_relink(0, s);
	ship.orient = vms_matrix{{F1_0, 0, 0}, {0, F1_0, 0}, {0, 0, F1_0}};
	ship.size = 2 * F1_0;
	ship.ctype.player_info = {};
	Players[0].objnum = 0;
	Player_num = 0;
}

// The mine of d copied in, the objects emptied and the ship in the middle
// of cube ship_cube of the row.
inline void row_with_ship(const vkgen::level_desc &d, int ship_cube)
{
	mine_fixture::install(d);
	init_objects();
	place_ship(static_cast<segnum_t>(ship_cube), in_cube(ship_cube));
}

// A robot of the type at pos in segment s, of size 3 and 20 shields,
// without a model, its AI started with behaviour b.
inline object &make_robot(uint8_t type, segnum_t s, const vms_vector &pos, ai_behavior b = ai_behavior::AIB_NORMAL)
{
	const imobjptridx_t r = obj_create(OBJ_ROBOT, type, s, pos, nullptr, 3 * F1_0, CT_AI, MT_PHYSICS, RT_NONE);
	if (r == object_none)
		throw std::runtime_error("no room for a robot");
	object &o = *r.get_unchecked_pointer();
	o.rtype.pobj_info.model_num = -1;
	o.shields = 20 * F1_0;
	init_ai_object(o, b, s);
	return o;
}

// The same in the middle of cube k of a row.
inline object &make_robot(uint8_t type, int k, ai_behavior b = ai_behavior::AIB_NORMAL)
{
	return make_robot(type, static_cast<segnum_t>(k), in_cube(k), b);
}

inline objnum_t number_of(const object &o)
{
	return static_cast<objnum_t>(&o - Objects.data());
}

// The benchmarks' block: a grid level of n cubes (see vkgen::grid_level)
// read through the level loader, the ship at its start.
inline void load_block(unsigned n)
{
	const vkgen::bytes f = vkgen::level_file(vkgen::grid_level(n), vkgen::game::vk2);
	if (load_level_bytes("block.rl2", f) != LEVEL_LOADED)
		throw std::runtime_error("the block level does not load");
}

} // namespace robot_fixture
