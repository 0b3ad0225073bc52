/*
 * Explosions, exploding walls, debris and dropped contents.
 *
 * Only exploding walls and the call that makes an explosion are here so
 * far.
 */
#pragma once

#include "vkconfig.h"
#include "maths.h"
#include "object.h"
#include "segment.h"
#include "vecmat.h"

namespace vks
{

// Start the explosion of a blasted wall's side; the wall ends blasted,
// showing the last frame of its animation on both faces.
void explode_wall(segnum_t segnum, unsigned sidenum);
// An explosion of size showing clip vclip_type at position in segnum; the
// new object, none when it was not made.
imobjptridx_t object_create_explosion(segnum_t segnum, const vms_vector &position, fix size, int vclip_type);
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
