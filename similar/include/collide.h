/*
 * Collisions of objects with walls and with each other: what happens when
 * a moving object meets another object or strikes a wall.
 */
#pragma once

#include "vkconfig.h"
#include "maths.h"
#include "object.h"
#include "segment.h"
#include "vecmat.h"

namespace vks
{

#if VK_GAME == 2
// Shoot out the overlay of a side at pnt (a monitor, a light, glass);
// blower is who fired. force_blowup_flag skips the test of the texel hit;
// remote marks a blow-up another player announced. True when something
// was blown up.
bool check_effect_blowup(segnum_t segnum, unsigned sidenum, const vms_vector &pnt, const laser_parent &blower, int force_blowup_flag, int remote);
#endif // VK_GAME == 2

// A robot or a player stands in an active robot maker as it makes a robot.
void collide_robot_and_materialization_center(vmobjptridx_t robot);
void collide_player_and_materialization_center(vmobjptridx_t player);
// a touched b at collision_point (a handler may move the point).
void collide_two_objects(object &a, object &b, vms_vector &collision_point);
// obj struck side hitwall of segment hitseg at hitpt with hitspeed (the
// speed into the wall).
void collide_object_with_wall(object &obj, fix hitspeed, segnum_t hitseg, unsigned hitwall, const vms_vector &hitpt);
// A ship touched a side (lava and water hurt the local ship).
void scrape_player_on_wall(object &obj, segnum_t hitseg, unsigned hitside, const vms_vector &hitpt);

#if VK_GAME == 2
// What a ship touching a side meets there.
enum class volatile_wall_result : int8_t
{
	none = -1,
	lava = 0,
	water = 1,
};
// Lava hurts and shakes the ship, water shakes it.
volatile_wall_result check_volatile_wall(vmobjptridx_t obj, segnum_t seg, unsigned sidenum);
#endif // VK_GAME == 2

} // namespace vks
