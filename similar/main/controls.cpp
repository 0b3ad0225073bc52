/*
 * Flight controls: once per frame the object mover hands the flying ship
 * here, and the movement times the control reader left in Controls become
 * its thrust and rotational thrust, scaled to the ship's maxima. While the
 * player steers a guided missile the turning controls turn the missile
 * instead; the afterburner drains its charge while held and refills it
 * from energy otherwise; a wiggling ship bobs up and down once a second.
 */
#include "controls.h"

#include "frametime.h"
#include "gameseq.h"
#include "kconfig.h"
#include "laser.h"
#include "multi.h"
#include "player.h"
#include "playership.h"
#include "weapon.h"

#include <algorithm>

namespace vks
{

#if VK_GAME == 2
fix Afterburner_charge;
#endif // VK_GAME == 2
fix Seismic_tremor_magnitude;

namespace
{

// A working frame time for scaling a maximum m: a short frame is raised so
// that m / t cannot overflow.
fix scaling_time(const fix t, const fix max)
{
	if (t < F1_0 / 2 && fix64{t} * 32768 <= max)
		return (max >> 15) + 1;
	return t;
}

#if VK_GAME == 2
// Steer the local player's guided missile by the turning controls; false
// when none is in flight.
bool steer_guided_missile(object &ship)
{
	object *const m = Guided_missile[Player_num];
	if (!m || m->type != OBJ_WEAPON || m->signature != Guided_missile_sig[Player_num])
		return false;
	ship.mtype.phys_info.rotthrust = {};
	vms_angvec angles;
	angles.p = static_cast<fixang>(Seismic_tremor_magnitude / 64 + Controls.pitch_time / 2);
	angles.b = static_cast<fixang>(Controls.bank_time / 2 + Seismic_tremor_magnitude / 16);
	angles.h = static_cast<fixang>(Seismic_tremor_magnitude / 64 + Controls.heading_time / 2);
	m->orient = vm_matrix_x_matrix(m->orient, vm_angles_2_matrix(angles));
	const unsigned difficulty = std::min<unsigned>(static_cast<unsigned>(Difficulty_level), NDL - 1);
	vm_vec_copy_scale(m->mtype.phys_info.velocity, m->orient.fvec, Weapon_info[m->id].speed[difficulty]);
	if (Game_mode & GM_NETWORK)
		multi_send_guided_info(*m, 0);
	return true;
}

// The forward time with the afterburner, and its charge: drained while
// held, refilled from energy above 10 otherwise.
fix afterburner(player_info &info, fix forward)
{
	if (!(info.powerup_flags & PLAYER_FLAGS_AFTERBURNER))
		return forward;
	if (Controls.state.afterburner)
	{
		const fix k = Afterburner_charge < F1_0 / 2 ? F1_0 + 2 * Afterburner_charge : 2 * F1_0;
		forward = static_cast<fix>(fixmul64(FrameTime, k));
		Afterburner_charge = std::max(Afterburner_charge - FrameTime / 3, 0);
	}
	else
	{
		const fix from_energy = std::max(info.energy - 10 * F1_0, 0) / 10;
		const fix gain = std::min({F1_0 - Afterburner_charge, FrameTime / 8, from_energy});
		Afterburner_charge += gain;
		info.energy -= 10 * gain;
	}
	return forward;
}
#endif // VK_GAME == 2

} // namespace

void read_flying_controls(object &obj)
{
	auto &pi = obj.mtype.phys_info;
	fix forward = Controls.forward_thrust_time;
#if VK_GAME == 2
	if (obj.type != OBJ_PLAYER || obj.id != Player_num)
		return;
	if (!steer_guided_missile(obj))
		pi.rotthrust = {Controls.pitch_time, Controls.heading_time, Controls.bank_time};
	forward = afterburner(obj.ctype.player_info, forward);
#else
	pi.rotthrust = {Controls.pitch_time, Controls.heading_time, Controls.bank_time};
#endif // VK_GAME == 2

	vm_vec_copy_scale(pi.thrust, obj.orient.fvec, forward);
	vm_vec_scale_add2(pi.thrust, obj.orient.rvec, Controls.sideways_thrust_time);
	vm_vec_scale_add2(pi.thrust, obj.orient.uvec, Controls.vertical_thrust_time);

	if (pi.flags & PF_WIGGLE)
	{
		// One period per second of game time.
		fix swiggle = fix_fastsin(static_cast<fixang>(static_cast<fix>(GameTime64)));
		if (FrameTime < F1_0)
			swiggle = static_cast<fix>(fixmul64(30 * swiggle, FrameTime));
		vm_vec_scale_add2(pi.velocity, obj.orient.uvec, static_cast<fix>(fixmul64(swiggle, only_player_ship.wiggle)));
	}

	// A control held for the whole frame gives the ship's maximum.
	fix t = scaling_time(FrameTime, only_player_ship.max_thrust);
	vm_vec_scale(pi.thrust, fixdiv(only_player_ship.max_thrust, t));
	t = scaling_time(t, only_player_ship.max_rotthrust);
	vm_vec_scale(pi.rotthrust, fixdiv(only_player_ship.max_rotthrust, t));

	if (Player_dead_state)
		pi.thrust = {};
}

} // namespace vks
