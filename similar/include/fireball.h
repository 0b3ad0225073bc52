/*
 * Explosions, exploding walls, debris and dropped contents.
 */
#pragma once

#include "vkconfig.h"
#include "maths.h"
#include "object.h"
#include "segment.h"
#include "vecmat.h"
#include "serial.h"

#include <physfs.h>

#include <array>
#include <cstddef>

namespace vks
{

// Start the explosion of a blasted wall's side: for a second fireballs
// burst from it, and after three quarters of it the wall ends blasted,
// showing the last frame of its animation on both faces. Nothing when ten
// walls are exploding already.
void explode_wall(segnum_t segnum, unsigned sidenum);
// A wall explosion in progress: segnum 0xffff marks a free slot.
struct expl_wall
{
	segnum_t segnum;
	uint8_t sidenum;
	fix time; // since it started, 0 to 1.0
};
constexpr std::size_t MAX_EXPLODING_WALLS = 10;
extern std::array<expl_wall, MAX_EXPLODING_WALLS> expl_wall_list;
// Bytes of one exploding wall in a saved game.
constexpr std::size_t DISK_EXPL_WALL_RECORD_SIZE = 12;
// Every slot free (level start).
void init_exploding_walls();
// One frame of every exploding wall.
void do_exploding_wall_frame();
#if VK_GAME == 2
// Read saved-game records into slots [first, last) of expl_wall_list; with
// swap the fields come in the other byte order. A short read throws
// PHYSFSX_short_read.
void expl_wall_read_n_swap(PHYSFS_File *fp, int swap, std::size_t first, std::size_t last);
void expl_wall_read_n_swap(serial::byte_reader &f, int swap, std::size_t first, std::size_t last);
#endif // VK_GAME == 2

// An explosion of size showing clip vclip_type at position in segnum; the
// new object, none when it was not made.
imobjptridx_t object_create_explosion(segnum_t segnum, const vms_vector &position, fix size, int vclip_type);
// The same, for the flash at a gun's muzzle.
void object_create_muzzle_flash(segnum_t segnum, const vms_vector &position, fix size, int vclip_type);
// An explosion that pushes, spins and damages what it sees within
// maxdistance, with a linear fall-off; objp is what exploded and parent
// who is credited (both may be null).
imobjptridx_t object_create_badass_explosion(object *objp, segnum_t segnum, const vms_vector &position, fix size, int vclip_type, fix maxdamage, fix maxdistance, fix maxforce, object *parent);
// The area explosion of a dying ship.
void explode_badass_player(object &obj);
// The explosion clip of an object's first (0) or second (1) stage.
int get_explosion_vclip(const object &obj, int stage);
// Create num powerups or robots of id at pos thrown out from init_vel (a
// player's drop sets player); the last one made, none when none was.
imobjptridx_t drop_powerup(uint8_t type, uint8_t id, unsigned num, const vms_vector &init_vel, const vms_vector &pos, segnum_t segnum, bool player);
// What a dying robot carries, or contents given explicitly.
imobjptridx_t object_create_robot_egg(uint8_t type, uint8_t id, int num, const vms_vector &init_vel, const vms_vector &pos, segnum_t segnum);
imobjptridx_t object_create_robot_egg(object &objp);
// count objects dropped by a player's ship.
imobjptridx_t call_object_create_egg(object &objp, unsigned count, uint8_t type, uint8_t id);
// Thin out a dying robot's contents when the player has plenty.
void maybe_replace_powerup_with_energy(object &del_obj);
// A random segment reachable from the object's, max_depth deep; none when
// the walk ends sooner.
segnum_t pick_connected_segment(const object &objp, int max_depth);
#if VK_GAME == 2
// In a network game, put a powerup of that type back somewhere in the
// level after one was used (adjust_cap: count the level's powerups first;
// random_player: near a random player rather than the local one).
void maybe_drop_net_powerup(uint8_t powerup_type, bool adjust_cap, bool random_player);
#endif // VK_GAME == 2

// One frame of an explosion's sequence.
void do_explosion_sequence(object &obj);
// Draw a fireball: the frame of its clip (its id) for the life it has left.
void draw_fireball(const object &obj);
// One frame of a piece of debris.
void do_debris_frame(vmobjptridx_t obj);
// A weapon with a blast radius goes off at pos.
void explode_badass_weapon(vmobjptridx_t obj, const vms_vector &pos);
// The flash of a clip at a gun that fired.
void object_create_muzzle_flash(segnum_t segnum, const vms_vector &position, fix size, int vclip_num);
// Start the object's death explosion after delay.
void explode_object(vmobjptridx_t obj, fix delay);
// Leave count afterburner blobs of size_scale behind the object (lifetime
// -1: the clip's own).
void drop_afterburner_blobs(object &obj, int count, fix size_scale, fix lifetime);

} // namespace vks
