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
// The shot's parent is the guide robot.
bool effect_parent_is_guidebot(const laser_parent &parent);
// A level boss hit by a weapon at a point: whether the hit does damage.
bool do_boss_weapon_collision(object &robot, object &weapon, const vms_vector &point);
#else
// Shoot out the effect overlay of a side at pnt (a monitor); true when
// something was blown up.
bool check_effect_blowup(segnum_t segnum, unsigned sidenum, const vms_vector &pnt);
#endif // VK_GAME == 2

// Damage: to the local ship (killer may be null; possibly_friendly asks
// whether friendly fire is off), to a robot (true when it was killed), to
// the reactor (who did it).
void apply_damage_to_player(object &player, const object *killer, fix damage, uint8_t possibly_friendly);
bool apply_damage_to_robot(vmobjptridx_t robot, fix damage, objnum_t killer_objnum);
void apply_damage_to_controlcen(vmobjptridx_t reactor, fix damage, const object &who);
// A bump's damage to obj from a force of that size by other.
void apply_force_damage(object &obj, fix force, object &other);
// Destroy the reactor on another player's word (null: none known).
void net_destroy_controlcen(object *reactor);
#if VK_GAME == 2
// The final boss died; the level ends shortly after the reactor too.
extern int Final_boss_is_dead;
extern fix Final_boss_countdown_time;
void do_final_boss_hacks();
void do_final_boss_frame();
#endif // VK_GAME == 2
// Scatter what a destroyed ship carried.
void drop_player_eggs(object &player);

// Bumps: obj pushed along dir by amount; two objects pushed apart (with
// damage when damage_flag is set).
void bump_one_object(object &obj, const vms_vector &dir, fix amount);
void bump_two_objects(object &a, object &b, int damage_flag);
// True (and the clock restarts) when a bump sound may play again.
bool check_collision_delayfunc_exec();
// result += the direction out of the segment from obj through an open side.
void find_exit_direction(vms_vector &result, const object &obj, segnum_t segnum);
// The local ship touched a powerup.
void collide_player_and_powerup(object &player, object &powerup, const vms_vector &collision_point);
// A robot's claw attack on the player.
void collide_player_and_nasty_robot(object &player, object &robot, const vms_vector &collision_point);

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
