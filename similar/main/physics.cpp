/*
 * Physics: one frame of movement of an object that moves by physics.
 *
 * Drag is applied in whole steps of 1/64 s and one fractional step, so a
 * frame of any length gives the same result as the same time cut into
 * frames of 1/64 s, up to the rounding of the fraction.
 */
#include "physics.h"

#include "bm.h"
#include "cheats.h"
#include "collide.h"
#include "frametime.h"
#include "fvi.h"
#include "gameseg.h"
#include "robot.h"
#include "wall.h"
#include "weapon.h"

#include <algorithm>
#include <cstdlib>

namespace vks
{

// Segments a ship crosses in its latest sweeps, in order of travel. do_physics_sim empties the
// list for whatever object it is about to move and fills it for players alone, so it holds a
// ship's path until the next object starts moving.
std::array<segnum_t, MAX_PHYS_SEGS> phys_seglist;
unsigned n_phys_segs;

namespace
{

// The length of one drag step in fix time (1/64 s).
constexpr fix DRAG_STEP = 1024;
// The most tries of one sweep.
constexpr int MAX_SWEEP_TRIES = 8;
// Turn roll per unit of heading rate.
constexpr fix TURNROLL_SCALE = 10082;
// Roll rate of turn roll and levelling: 1/8 turn per second.
constexpr fix ROLL_RATE = 0x2000;
// The fastest an object leaves a force field.
constexpr fix MAX_FORCE_FIELD_SPEED = 100 * F1_0;
// The physics flags a second bounce clears.
constexpr uint16_t BOUNCED_TWICE_MASK = 0xfd7b;

bool is_zero(const vms_vector &v)
{
	return v.x == 0 && v.y == 0 && v.z == 0;
}

objnum_t objnum_of(const object &obj)
{
	return static_cast<objnum_t>(&obj - Objects.data());
}

// Factor left of a speed after n whole drag steps, (1 - drag) to the power n. With drag 0.5 and n
// = 2 it is 0.25; n = 0 gives 1.
fix drag_power(fix drag, fix n)
{
	fix total = F1_0;
	for (fix i = 0; i < n; ++i)
		total = fixmul(total, F1_0 - drag);
	return total;
}

// Turns the object about its own axes, not the mine's, because the new rotation is the right-hand
// factor. The angles come in the order pitch, bank, heading.
void rotate_by(vms_matrix &orient, fixang p, fixang b, fixang h)
{
	const vms_matrix m = vm_angles_2_matrix(vms_angvec{p, b, h});
	orient = vm_matrix_x_matrix(orient, m);
}

// The rotation half of the step: drag on the rotation rate, turn roll and
// the turn itself.
void do_physics_sim_rot(object &obj)
{
	physics_info &pi = obj.mtype.phys_info;
	if (is_zero(pi.rotvel) && is_zero(pi.rotthrust))
		return;
	if (pi.drag)
	{
		// n counts the whole drag steps in the frame and k is the rest as a fraction of a step. A
		// FrameTime of 2560 gives n = 2 and a rest of 512, so k = 0.5.
		const fix n = FrameTime / DRAG_STEP;
		const fix k = fixdiv(FrameTime % DRAG_STEP, DRAG_STEP);
		const fix rdrag = pi.drag * 5 / 2;
		if (pi.flags & PF_USES_THRUST)
		{
			vms_vector accel;
			vm_vec_copy_scale(accel, pi.rotthrust, fixdiv(F1_0, pi.mass));
			for (fix i = 0; i < n; ++i)
			{
				vm_vec_add2(pi.rotvel, accel);
				vm_vec_scale(pi.rotvel, F1_0 - rdrag);
			}
			// The rest of the frame gets its share of thrust and of drag by a linear
			// approximation: k times the acceleration, then a factor of 1 - k * drag.
			vm_vec_scale_add2(pi.rotvel, accel, k);
			vm_vec_scale(pi.rotvel, F1_0 - fixmul(k, rdrag));
		}
		else if (!(pi.flags & PF_FREE_SPINNING))
			vm_vec_scale(pi.rotvel, fixmul(drag_power(rdrag, n), F1_0 - fixmul(k, rdrag)));
	}
	// The bank of the last frame comes off before the turn and the updated one goes on after it.
	// Otherwise pitch and heading would act about banked axes and the bank would pile up from
	// frame to frame.
	if (pi.turnroll)
		rotate_by(obj.orient, 0, static_cast<fixang>(-pi.turnroll), 0);
	rotate_by(obj.orient, static_cast<fixang>(fixmul(pi.rotvel.x, FrameTime)), static_cast<fixang>(fixmul(pi.rotvel.z, FrameTime)), static_cast<fixang>(fixmul(pi.rotvel.y, FrameTime)));
	if (pi.flags & PF_TURNROLL)
	{
		// set_object_turnroll: the ship banks into its turn.
		const fixang desired = static_cast<fixang>(-fixmul(pi.rotvel.y, TURNROLL_SCALE));
		if (pi.turnroll != desired)
		{
			const fix step = fixmul(ROLL_RATE, FrameTime);
			// The cast to fixang wraps the difference, so the roll takes the shorter way round. In
			// a frame of 1/16 s the step is 0x200, which limits the change either way.
			const fix d = std::clamp<fix>(static_cast<fixang>(desired - pi.turnroll), -step, step);
			pi.turnroll = static_cast<fixang>(pi.turnroll + d);
		}
	}
	if (pi.turnroll)
		rotate_by(obj.orient, 0, pi.turnroll, 0);
	check_and_fix_matrix(obj.orient);
}

// Roll the object towards the floor of its segment: the side whose normal
// is nearest its up vector.
void do_physics_align_object(object &obj)
{
	// Works only on the roll about the forward vector, so the direction of flight stays as it is.
	const segment &seg = segment_at(obj.segnum);
	fix largest_d = -F1_0;
	int best = -1;
	for (unsigned sn = 0; sn < MAX_SIDES_PER_SEGMENT; ++sn)
	{
		const fix d = vm_vec_dot(seg.sides[sn].normals[0], obj.orient.uvec);
		if (d > largest_d)
		{
			largest_d = d;
			best = static_cast<int>(sn);
		}
	}
	if (best < 0)
		return;
	const side &s = seg.sides[best];
	vms_vector desired_upvec;
	if (get_num_faces(s) == 2)
	{
		vm_vec_avg(desired_upvec, s.normals[0], s.normals[1]);
		vm_vec_normalize(desired_upvec);
	}
	else
		desired_upvec = s.normals[0];
	// Within 60 degrees of straight up or down (cosine 1/2) the floor gives no useful roll, so the
	// object is left alone.
	if (std::abs(vm_vec_dot(desired_upvec, obj.orient.fvec)) >= F1_0 / 2)
		return;
	vms_matrix temp;
	vm_vector_2_matrix(temp, obj.orient.fvec, &desired_upvec, nullptr);
	// Adding turnroll makes the target the level position plus the current bank; without it,
	// levelling would fight the bank of a turn.
	const fixang delta = static_cast<fixang>(vm_vec_delta_ang(obj.orient.uvec, temp.uvec, obj.orient.fvec) + obj.mtype.phys_info.turnroll);
	// A dead zone of 1/64 turn keeps a nearly level object from rocking about the target.
	if (std::abs(static_cast<int>(delta)) <= 0x400)
		return;
	const fix max_roll = fixmul(FrameTime, ROLL_RATE);
	const fix roll = std::clamp<fix>(delta, -max_roll, max_roll);
	rotate_by(obj.orient, 0, static_cast<fixang>(roll), 0);
}

// Push a robot or ship that pokes into a solid wall back out of it.
void fix_illegal_wall_intersection(object &obj)
{
	object_intersects_wall_result_t r;
	if (!object_intersects_wall_d(obj, r))
		return;
	// The push is 10 units per second along the side's normal, 0.625 units in a frame of 1/16 s,
	// so a deep overlap takes several frames to clear.
	vm_vec_scale_add2(obj.pos, segment_at(r.seg).sides[r.side].normals[0], FrameTime * 10);
	update_object_seg(vmobjptridx(&obj));
}

// The object's position lies outside its segment: relink it into the
// segment that holds it or, when none does, put it back where it can be.
void fix_object_outside_segment(object &obj)
{
	if (update_object_seg(vmobjptridx(&obj)))
		return;
	if (obj.type == OBJ_PLAYER)
	{
		// A ship first tries its last position, which keeps it near where it was instead of
		// jumping to the segment's centre.
		const segnum_t s = find_point_seg(obj.last_pos, obj.segnum);
		if (s != segment_none)
		{
			obj.pos = obj.last_pos;
			obj_relink(objnum_of(obj), s);
			return;
		}
	}
	compute_segment_center(obj.pos, segment_at(obj.segnum));
	// The object number, as a tiny fix offset, keeps two objects sent to the same centre from
	// sharing exactly one position.
	obj.pos.x += objnum_of(obj);
	if (obj.type == OBJ_WEAPON)
		obj.flags |= OF_SHOULD_BE_DEAD;
}

bool outside_own_segment(const object &obj)
{
	// With radius 0 the test looks at the centre point alone; an object whose edge pokes through a
	// side still counts as inside.
	return get_seg_masks(obj.pos, segment_at(obj.segnum), 0).centermask != 0;
}

// A hit on these does not use up a try.
bool hit_is_free(const object &hit)
{
	if (hit.type == OBJ_POWERUP)
		return true;
	if (hit.type != OBJ_WEAPON)
		return false;
#if VK_GAME == 2
	return hit.id == PROXIMITY_ID || hit.id == SUPERPROX_ID;
#else
	return hit.id == PROXIMITY_ID;
#endif // VK_GAME == 2
}

void append_phys_segs(const fvi_info::segment_array_t &list)
{
	// A sweep starts in the segment where the previous one ended, so that shared entry is dropped
	// and written again: 5, 8 followed by 8, 9 gives 5, 8, 9. Entries beyond the limit are left
	// out, and the last slot is not filled here.
	auto it = list.begin();
	if (n_phys_segs && it != list.end() && phys_seglist[n_phys_segs - 1] == *it)
		--n_phys_segs;
	for (; it != list.end() && n_phys_segs < MAX_PHYS_SEGS - 1; ++it)
		phys_seglist[n_phys_segs++] = *it;
}

// The bounces-twice rule: the second bounce ends bouncing.
void note_bounce(physics_info &pi)
{
#if VK_GAME == 2
	if (!(pi.flags & PF_BOUNCES_TWICE))
		return;
	if (pi.flags & PF_BOUNCED_ONCE)
		pi.flags &= BOUNCED_TWICE_MASK;
	else
		pi.flags |= PF_BOUNCED_ONCE;
#else
	(void)pi;
#endif // VK_GAME == 2
}

// A ship that moved into another segment through a side it cannot fly
// through is put back in front of that side.
void check_player_passed_solid_side(object &obj, segnum_t orig_segnum, const vms_vector &start_pos)
{
	if (obj.segnum == orig_segnum || cheats.ghostphysics)
		return;
	const segment &orig = segment_at(orig_segnum);
	// Finds the side of the old segment that leads to the new one. When the two are not neighbours
	// there is no such side and the ship stays where it is.
	const unsigned sidenum = find_connect_side(obj.segnum, orig);
	if (sidenum >= MAX_SIDES_PER_SEGMENT)
		return;
	const side &s = orig.sides[sidenum];
	const segnum_t child = orig.children[sidenum];
	const bool passable = IS_CHILD(child) && (s.wall_num == wall_none || (wall_is_doorway(s) & WID_FLY_FLAG));
	if (passable)
		return;
	vertex_array_list_t vl;
	create_abs_vertex_lists(vl, orig, s, sidenum);
	const int v = std::min({vl[0], vl[1], vl[2], vl[3]});
	const fix dist = vm_dist_to_plane(start_pos, s.normals[0], Vertices.at(v));
	// Puts the centre exactly one radius in front of the side, straight across from the start.
	// With size 4 and a start 6 units away, it moves 4 - 6 = -2 along the normal.
	vm_vec_scale_add(obj.pos, start_pos, s.normals[0], obj.size - dist);
	update_object_seg(vmobjptridx(&obj));
}

} // namespace

// Turns the object, applies drag and thrust to its velocity, then sweeps it along that velocity. A
// hit ends a sweep early; the response changes the velocity and the time left goes into another
// sweep. The corrections after the loop work on the final position.
void do_physics_sim(object &obj)
{
	physics_info &pi = obj.mtype.phys_info;
	const objnum_t objnum = objnum_of(obj);
	const segnum_t orig_segnum = obj.segnum;

	do_physics_sim_rot(obj);
	if (is_zero(pi.velocity) && is_zero(pi.thrust))
		return;

	const vms_vector start_pos = obj.pos;
	n_phys_segs = 0;
	fix sim_time = FrameTime;

	if (pi.drag)
	{
		const fix n = FrameTime / DRAG_STEP;
		const fix k = fixdiv(FrameTime % DRAG_STEP, DRAG_STEP);
		if (pi.flags & PF_USES_THRUST)
		{
			// Thrust is added before drag in each step, so speed settles where the two cancel.
			// set_thrust_from_velocity relies on this order.
			vms_vector accel;
			vm_vec_copy_scale(accel, pi.thrust, fixdiv(F1_0, pi.mass));
			const bool has_accel = !is_zero(accel);
			for (fix i = 0; i < n; ++i)
			{
				if (has_accel)
					vm_vec_add2(pi.velocity, accel);
				vm_vec_scale(pi.velocity, F1_0 - pi.drag);
			}
			vm_vec_scale_add2(pi.velocity, accel, k);
			vm_vec_scale(pi.velocity, F1_0 - fixmul(k, pi.drag));
		}
		else
			vm_vec_scale(pi.velocity, fixmul(drag_power(pi.drag, n), F1_0 - fixmul(k, pi.drag)));
	}

	// Objects already hit in this frame. Later sweeps start in contact with them and would
	// otherwise hit them again at once.
	ignore_objects_array_t ignore;
	int fate = FVI_HIT_NONE;
	int tries = 0;
	bool bounced = false, stopped = false;
	for (;;)
	{
		vms_vector frame_vec;
		vm_vec_copy_scale(frame_vec, pi.velocity, sim_time);
		if (is_zero(frame_vec))
			break;
		if (++tries > MAX_SWEEP_TRIES)
			break;
		vms_vector new_pos;
		vm_vec_add(new_pos, obj.pos, frame_vec);
		const vms_vector p0 = obj.pos;
		int flags = FVI_CHECK_OBJECTS;
		if (obj.type == OBJ_WEAPON)
			flags |= FVI_TRANSPARENT_TEXELS;
		if (obj.type == OBJ_PLAYER)
			flags |= FVI_GET_SEGLIST;
		const fvi_query fq{&p0, &new_pos, obj.segnum, objnum, obj.size, {ignore.begin(), ignore.end()}, flags};
		fvi_info hit_info;
		fate = find_vector_intersection(fq, hit_info);
		// Giving the try back cannot make the loop endless: a free hit either ends the loop below
		// or adds to the ignore list, whose size is limited.
		if (fate == FVI_HIT_OBJECT && hit_info.hit_object < MAX_OBJECTS && hit_is_free(Objects.data()[hit_info.hit_object]))
			--tries;
		if (obj.type == OBJ_PLAYER)
			append_phys_segs(hit_info.seglist);
		// Without an end segment there is no place to put the object. It keeps its position, and a
		// weapon is removed.
		if (hit_info.hit_seg == segment_none)
		{
			if (obj.type == OBJ_WEAPON)
				obj.flags |= OF_SHOULD_BE_DEAD;
			break;
		}
		const vms_vector save_pos = obj.pos;
		const segnum_t save_seg = obj.segnum;
		obj.pos = hit_info.hit_pnt;
		if (hit_info.hit_seg != obj.segnum)
			obj_relink(objnum, hit_info.hit_seg);
		// Checked before the hit is handled, since the code below relies on a position inside the
		// segment. This return skips the corrections at the end too.
		if (outside_own_segment(obj))
		{
			fix_object_outside_segment(obj);
			return;
		}
		vms_vector moved_dir;
		const fix actual = vm_vec_normalized_dir(moved_dir, obj.pos, save_pos);
		fix moved_time;
		if (fate == FVI_HIT_WALL && vm_vec_dot(moved_dir, frame_vec) < 0)
		{
			// The search put the object behind where it was: stay put.
			obj.pos = save_pos;
			if (obj.segnum != save_seg)
				obj_relink(objnum, save_seg);
			// No time is used up, so the next sweep has the whole remaining time with the changed
			// velocity.
			moved_time = 0;
		}
		else
		{
			const fix attempted = vm_vec_mag(frame_vec);
			// Splits the time by distance. If 6 of 8 units were covered in 1/16 s, a quarter of
			// the time, 1/64 s, is left. A result outside the range leaves sim_time as it was and
			// counts as no time moved.
			const fix rest = fixmuldiv(sim_time, attempted - actual, attempted);
			if (rest >= 0 && rest <= sim_time)
			{
				moved_time = sim_time - rest;
				sim_time = rest;
			}
			else
				moved_time = 0;
		}

		if (fate == FVI_HIT_WALL)
		{
			const segnum_t wall_seg = hit_info.hit_side_seg;
			const unsigned wall_side = static_cast<unsigned>(hit_info.hit_side);
			const vms_vector &normal = hit_info.hit_wallnorm;
			vms_vector moved;
			vm_vec_sub(moved, obj.pos, save_pos);
			const fix wall_part = vm_vec_dot(moved, normal);
			fix hit_speed = 0;
			bool hit_counts = false;
			if (wall_part != 0 && moved_time > 0)
			{
				// The normal points away from the wall, so moving into it gives a negative part
				// and a positive speed: -2 units in 1/16 s is 32 units per second.
				hit_speed = -fixdiv(wall_part, moved_time);
				hit_counts = hit_speed > 0;
			}
			// Weapons and debris report the contact even at speed 0; others only when they really
			// moved into the wall.
			if (hit_counts || obj.type == OBJ_WEAPON || obj.type == OBJ_DEBRIS)
			{
				collide_object_with_wall(obj, hit_speed, wall_seg, wall_side, hit_info.hit_pnt);
				if (obj.type == OBJ_PLAYER)
					scrape_player_on_wall(obj, wall_seg, wall_side, hit_info.hit_pnt);
			}
			if (obj.flags & OF_SHOULD_BE_DEAD)
				break;
			const side &hit_side = segment_at(wall_seg).sides.at(wall_side);
			const int16_t tmap = hit_side.tmap_num;
#if VK_GAME == 2
			const bool forcefield = tmap >= 0 && static_cast<unsigned>(tmap) < TmapInfo.size() && (TmapInfo[tmap].flags & TMI_FORCE_FIELD);
#else
			constexpr bool forcefield = false;
			(void)tmap;
#endif // VK_GAME == 2
			if (!forcefield && (pi.flags & PF_STICK))
			{
				add_stuck_object(obj, wall_seg, wall_side);
				vm_vec_zero(pi.velocity);
				stopped = true;
				break;
			}
			// Small speeds across the wall are raised to 1 so that the object comes clear of it.
			// At -0.25 the slide below subtracts -1 and leaves 0.75 away from the wall; exactly 0
			// stays 0.
			fix wp = vm_vec_dot(normal, pi.velocity);
			if (wp > 0 && wp < F1_0)
				wp = F1_0;
			else if (wp < 0 && wp > -F1_0)
				wp = -F1_0;
			if (forcefield)
			{
				// Taking off twice the wall part mirrors the velocity, and four times throws a
				// ship back at three times the speed: -10 becomes 30. The cap below then limits
				// the total.
				const fix k = obj.type == OBJ_PLAYER ? 4 * wp : 2 * wp;
				note_bounce(pi);
				vm_vec_scale_add2(pi.velocity, normal, -k);
				const fix mag = vm_vec_mag_quick(pi.velocity);
				if (mag > MAX_FORCE_FIELD_SPEED)
					vm_vec_scale(pi.velocity, fixdiv(MAX_FORCE_FIELD_SPEED, mag));
				bounced = true;
			}
			else if (pi.flags & PF_BOUNCE)
			{
				// PF_BOUNCE was tested before this call, so the bounce that clears flags is itself
				// still carried out.
				note_bounce(pi);
				vm_vec_scale_add2(pi.velocity, normal, -2 * wp);
				bounced = true;
			}
			else
				vm_vec_scale_add2(pi.velocity, normal, -wp);
			if (bounced && obj.type == OBJ_WEAPON)
			{
				// The copy is needed because the matrix it comes from is being overwritten. The
				// weapon then points along its new flight.
				const vms_vector up = obj.orient.uvec;
				vm_vector_2_matrix(obj.orient, pi.velocity, &up, nullptr);
			}
			continue;
		}
		if (fate == FVI_HIT_OBJECT)
		{
			object &hit = Objects.data()[hit_info.hit_object];
			vms_vector contact;
			vm_vec_sub(contact, obj.pos, hit.pos);
			// Divides the line between the centres in proportion to the sizes. With sizes 3 and 1,
			// the contact lies three quarters of the way from the hit object's centre.
			vm_vec_scale_add(contact, hit.pos, contact, fixdiv(hit.size, hit.size + obj.size));
			const vms_vector old_vel = pi.velocity;
			collide_two_objects(obj, hit, contact);
			if (obj.flags & OF_SHOULD_BE_DEAD)
				break;
			// A changed velocity means the collision had an effect, so the object stops here for
			// this frame. If it is unchanged, or the object is persistent, it flies on through.
			if (!(pi.flags & PF_PERSISTENT) && !(pi.velocity == old_vel))
				break;
			if (ignore.size() >= MAX_IGNORE_OBJS)
				break;
			ignore.push_back(hit_info.hit_object);
			continue;
		}
		break;
	}

	// Sets velocity to the distance really covered, so an object pressed against a wall doesn't
	// keep speed it could not use. Bounced and stuck objects keep the velocity their hit gave
	// them.
	if (!bounced && !stopped && (obj.type == OBJ_PLAYER || obj.type == OBJ_ROBOT || obj.type == OBJ_DEBRIS) &&
	    (fate == FVI_HIT_WALL || fate == FVI_HIT_OBJECT || fate == FVI_HIT_BAD_START))
	{
		vm_vec_sub(pi.velocity, obj.pos, start_pos);
		vm_vec_scale(pi.velocity, fixdiv(F1_0, FrameTime));
	}

	if (obj.type == OBJ_ROBOT || obj.type == OBJ_PLAYER)
		fix_illegal_wall_intersection(obj);

	if (pi.flags & PF_LEVELLING)
		do_physics_align_object(obj);

	if (obj.type == OBJ_PLAYER)
		check_player_passed_solid_side(obj, orig_segnum, start_pos);

	// Comes last because the pushes above may have moved the object out of its segment.
	if (outside_own_segment(obj))
		fix_object_outside_segment(obj);
}

void phys_apply_rot(object &obj, const vms_vector &force)
{
	if (obj.movement_type != MT_PHYSICS)
		return;
	const fix mass = obj.mtype.phys_info.mass;
	const fix mag = vm_vec_mag(force);
	fix rate;
	// A weak push gets the slow rate of 4. The test also keeps the division below in fix range: a
	// force of at least mass / 2048 limits the quotient to about 16384.
	if (mag < F1_0 / 32 || mag < (mass >> 11))
		rate = 4 * F1_0;
	else
	{
		// A stronger push gives a smaller rate and so a faster turn: mass 4 and force 64 give 4 /
		// 8 = 0.5. The lower limits stop the spin from growing without bound.
		rate = fixdiv(mass, mag / 8);
		if (obj.type == OBJ_ROBOT)
		{
			rate = std::max(rate, F1_0 / 4);
			// A robot knocked about skips some of its AI frames.
			if (obj.id < Robot_info.size())
			{
				const robot_info &ri = Robot_info[obj.id];
				int8_t &skip = obj.ctype.ai_info.flags[7];
				if (!ri.thief && !ri.attack_type && skip * FrameTime < 3 * F1_0 / 4)
				{
					// t is the number of frames in 1/8 s. The fraction is rounded up at random in
					// proportion: 2.5 adds 2 or 3 with equal chance, so the skipped time averages
					// out at any frame rate.
					const fix t = fixdiv(F1_0, 8 * FrameTime);
					int grow = t >> 16;
					if (d_rand() * 2 < (t & 0xffff))
						++grow;
					skip = static_cast<int8_t>(skip + grow);
				}
			}
		}
		else
			rate = std::max(rate, F1_0 / 2);
	}
	vkc::physics_turn_towards_vector(force, obj, rate);
}

void check_and_fix_matrix(vms_matrix &m)
{
	// Keeps the forward vector and rebuilds the others around it, which removes the rounding error
	// that repeated matrix products build up.
	const vms_matrix tmp = m;
	vm_vector_2_matrix(m, tmp.fvec, &tmp.uvec, nullptr);
}

} // namespace vks

namespace vkc
{

namespace
{

// A small change against the present spin is cut to a quarter, which damps swinging about the
// goal. With a positive spin, -0x1000 becomes -0x400.
fix physics_set_rotvel_and_saturate(fix dest, fix delta)
{
	if (((delta < 0 && dest > 0) || (delta > 0 && dest < 0)) && std::abs(delta) < F1_0 / 8)
		return delta / 4;
	return delta;
}

// The rate is the seconds one full turn would take: a quarter turn at rate 0.5 gives 0.5 turns per
// second. Differences over half a turn wrap to the shorter way, 0x9000 becoming -0x7000, and slow
// results are multiplied by 4 so the end of a turn doesn't crawl.
fix turn_rate(int delta, fix rate)
{
	if (delta > 0x8000)
		delta -= 0x10000;
	else if (delta < -0x8000)
		delta += 0x10000;
	fix d = fixdiv(delta, rate);
	if (std::abs(d) < F1_0 / 16)
		d *= 4;
	return d;
}

} // namespace

void phys_apply_force(vks::object &obj, const vms_vector &force)
{
	if (obj.movement_type != vks::MT_PHYSICS || obj.mtype.phys_info.mass == 0)
		return;
	vm_vec_scale_add2(obj.mtype.phys_info.velocity, force, fixdiv(F1_0, obj.mtype.phys_info.mass));
}

// Replaces the spin instead of adding to it, and clears any roll. A morphing object turns at half
// speed because its rate is doubled. A zero goal has no direction and leaves the spin alone.
void physics_turn_towards_vector(const vms_vector &goal, vks::object &obj, fix rate)
{
	if (goal.x == 0 && goal.y == 0 && goal.z == 0)
		return;
	const vms_angvec dest = vm_extract_angles_vector(goal);
	const vms_angvec cur = vm_extract_angles_vector(obj.orient.fvec);
	if (obj.control_type == vks::CT_MORPH)
		rate *= 2;
	vms_vector &rotvel = obj.mtype.phys_info.rotvel;
	rotvel.x = physics_set_rotvel_and_saturate(rotvel.x, turn_rate(dest.p - cur.p, rate));
	rotvel.y = physics_set_rotvel_and_saturate(rotvel.y, turn_rate(dest.h - cur.h, rate));
	rotvel.z = 0;
}

void set_thrust_from_velocity(vks::object &obj)
{
	auto &pi = obj.mtype.phys_info;
	// Solves (v + thrust / mass) * (1 - drag) = v, the condition for a drag step to leave the
	// velocity unchanged. With mass 2 and drag 0.2, k is 0.4 / 0.8 = 0.5.
	const fix k = fixmuldiv(pi.mass, pi.drag, F1_0 - pi.drag);
	vm_vec_copy_scale(pi.thrust, pi.velocity, k);
}

} // namespace vkc
