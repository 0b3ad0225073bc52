/*
 * Physics: the once-per-frame movement of every object that moves by
 * physics (drag, thrust, rotation with turn roll and levelling, the sweep
 * through the mine that slides along, bounces off or sticks to walls and
 * meets other objects), and the small helpers that push and turn objects.
 */
#pragma once

#include "vkconfig.h"
#include "countarray.h"
#include "maths.h"
#include "object.h"
#include "segment.h"
#include "vecmat.h"

#include <array>
#include <cstddef>

namespace vks
{

// Objects one sweep passes through once it has met them.
constexpr std::size_t MAX_IGNORE_OBJS = 100;
using ignore_objects_array_t = vkc::count_array_t<objnum_t, MAX_IGNORE_OBJS>;

// The segments the local player's ship passed in the last step (for the
// triggers it crossed); at most MAX_FVI_SEGS - 1 are stored.
constexpr std::size_t MAX_PHYS_SEGS = 100;
extern std::array<segnum_t, MAX_PHYS_SEGS> phys_seglist;
extern unsigned n_phys_segs;

// One frame (FrameTime) of movement of an object of the pool.
void do_physics_sim(object &obj);
// Turn an object away from a blow of the given force (a robot also skips
// some AI frames).
void phys_apply_rot(object &obj, const vms_vector &force);
// Rebuild an orientation from its forward and up vectors so that it stays
// orthonormal.
void check_and_fix_matrix(vms_matrix &m);

} // namespace vks

namespace vkc
{

// Add force / mass to the velocity of a physics object of non-zero mass.
void phys_apply_force(vks::object &obj, const vms_vector &force);
// Set the rotation rate that turns the object's forward vector towards
// goal within rate seconds.
void physics_turn_towards_vector(const vms_vector &goal, vks::object &obj, fix rate);
// The thrust that keeps the object's present velocity against its drag.
void set_thrust_from_velocity(vks::object &obj);

} // namespace vkc
