/*
 * Robot types and their joints.
 */
#include "robot.h"

#include "object.h"
#include "partial_range.h"
#include "physfs-serial.h"
#include "physfsx.h"
#include "polyobj.h"

namespace vks {

std::array<robot_info, MAX_ROBOT_TYPES> Robot_info;
unsigned N_robot_types;
std::array<jointpos, MAX_ROBOT_JOINTS> Robot_joints;
unsigned N_robot_joints;

namespace {

// The helpers are inlined into the record readers, which read from a
// cursor over exactly one record: its bounds are then checked once.
template <std::size_t N>
[[gnu::always_inline]] inline void read_fixes(serial::byte_reader &r, std::array<fix, N> &a)
{
	for (fix &f : a)
		f = r.le_fix();
}

template <std::size_t N>
[[gnu::always_inline]] inline void read_bytes(serial::byte_reader &r, std::array<int8_t, N> &a)
{
	for (int8_t &b : a)
		b = r.s8();
}

// The gun points and sub-objects and the explosion clips and sounds, which
// both record layouts hold in this order.
[[gnu::always_inline]] inline void read_guns_and_explosions(serial::byte_reader &f, robot_info &r)
{
	for (vms_vector &g : r.gun_points)
	{
		g.x = f.le_fix();
		g.y = f.le_fix();
		g.z = f.le_fix();
	}
	for (uint8_t &s : r.gun_submodels)
		s = f.u8();
	r.exp1_vclip_num = f.le_s16();
	r.exp1_sound_num = f.le_s16();
	r.exp2_vclip_num = f.le_s16();
	r.exp2_sound_num = f.le_s16();
}

// A gun's lists from a cursor over exactly them, so that the unrolled
// reads are checked once.
[[gnu::always_inline]] inline void read_joint_lists(serial::byte_reader &f, robot_info &r)
{
	for (auto &gun : r.anim_states)
	{
		serial::byte_reader g = f.sub(gun.size() * 4);
		for (jointlist &jl : gun)
		{
			jl.n_joints = g.le_s16();
			jl.offset = g.le_s16();
		}
	}
}

} // namespace

#if VK_GAME == 1
// The 486-byte game-1 record: wider numbers than the fields they fill
// (which keep their low bits), and ten values of no use read past.
void robot_info_read(serial::byte_reader &file, robot_info &r)
{
	serial::byte_reader f = file.sub(ROBOT_INFO_RECORD_SIZE);
	r = {};
	r.model_num = f.le_s32();
	r.n_guns = static_cast<uint8_t>(f.le_s32());
	read_guns_and_explosions(f, r);
	r.weapon_type = static_cast<weapon_id_type>(f.le_s16());
	r.weapon_type2 = weapon_id_type::unspecified;
	r.contains_id = f.s8();
	r.contains_count = f.s8();
	r.contains_prob = f.s8();
	r.contains_type = f.s8();
	r.score_value = static_cast<uint16_t>(f.le_s32());
	r.lighting = f.le_fix();
	r.strength = f.le_fix();
	r.mass = f.le_fix();
	r.drag = f.le_fix();
	read_fixes(f, r.field_of_view);
	read_fixes(f, r.firing_wait);
	read_fixes(f, r.turn_time);
	f.skip(2 * NDL * 4);
	read_fixes(f, r.max_speed);
	read_fixes(f, r.circle_distance);
	read_bytes(f, r.rapidfire_count);
	read_bytes(f, r.evade_speed);
	r.cloak_type = f.s8();
	r.attack_type = f.s8();
	r.boss_flag = f.s8();
	r.see_sound = f.u8();
	r.attack_sound = f.u8();
	r.claw_sound = f.u8();
	r.behavior = ai_behavior::AIB_NORMAL;
	read_joint_lists(f, r);
	r.always_0xabcd = f.le_s32();
}
#else
void robot_info_read(serial::byte_reader &f, robot_info &r)
{
	robot_info_read_vn2(f, r);
}
#endif // VK_GAME == 1

void robot_info_read_vn2(serial::byte_reader &file, robot_info &r)
{
	serial::byte_reader f = file.sub(VN2_ROBOT_INFO_RECORD_SIZE);
	r.model_num = f.le_s32();
	read_guns_and_explosions(f, r);
	r.weapon_type = static_cast<weapon_id_type>(f.u8());
	r.weapon_type2 = static_cast<weapon_id_type>(f.u8());
	r.n_guns = f.u8();
	r.contains_id = f.s8();
	r.contains_count = f.s8();
	r.contains_prob = f.s8();
	r.contains_type = f.s8();
	r.kamikaze = f.s8();
	r.score_value = f.le_u16();
	r.badass = f.s8();
	r.energy_drain = f.s8();
	r.lighting = f.le_fix();
	r.strength = f.le_fix();
	r.mass = f.le_fix();
	r.drag = f.le_fix();
	read_fixes(f, r.field_of_view);
	read_fixes(f, r.firing_wait);
	read_fixes(f, r.firing_wait2);
	read_fixes(f, r.turn_time);
	read_fixes(f, r.max_speed);
	read_fixes(f, r.circle_distance);
	read_bytes(f, r.rapidfire_count);
	read_bytes(f, r.evade_speed);
	r.cloak_type = f.s8();
	r.attack_type = f.s8();
	r.see_sound = f.u8();
	r.attack_sound = f.u8();
	r.claw_sound = f.u8();
	r.taunt_sound = f.u8();
	r.boss_flag = f.s8();
	r.companion = f.s8();
	r.smart_blobs = f.s8();
	r.energy_blobs = f.s8();
	r.thief = f.s8();
	r.pursuit = f.s8();
	r.lightcast = f.s8();
	r.death_roll = f.s8();
	r.flags = f.u8();
	// Three pad bytes.
	f.skip(3);
	r.deathroll_sound = f.u8();
	r.glow = f.u8();
	r.behavior = static_cast<ai_behavior>(f.u8());
	r.aim = f.u8();
	read_joint_lists(f, r);
	r.always_0xabcd = f.le_s32();
#if VK_GAME == 1
	// What game 1 has no use for is dropped, as its own record leaves it;
	// a weapon it does not have becomes weapon 0.
	if (static_cast<unsigned>(r.weapon_type) >= N_weapon_types)
		r.weapon_type = weapon_id_type{};
	r.weapon_type2 = weapon_id_type::unspecified;
	r.kamikaze = r.badass = r.energy_drain = 0;
	r.firing_wait2 = {};
	r.taunt_sound = 0;
	r.companion = r.smart_blobs = r.energy_blobs = r.thief = r.pursuit = r.lightcast = r.death_roll = 0;
	r.flags = r.deathroll_sound = r.glow = r.aim = 0;
	r.behavior = ai_behavior::AIB_NORMAL;
#endif // VK_GAME == 1
}

void robot_info_read(PHYSFS_File *fp, robot_info &r)
{
	PHYSFSX_read_through(
	    fp, ROBOT_INFO_RECORD_SIZE, [&r](serial::byte_reader &f)
	    { robot_info_read(f, r); },
	    __func__);
}

void jointpos_read(serial::byte_reader &f, jointpos &jp)
{
	const auto fields = [&jp](serial::byte_reader &r)
	{
		jp.jointnum = r.le_s16();
		jp.angles.p = r.le_fixang();
		jp.angles.b = r.le_fixang();
		jp.angles.h = r.le_fixang();
	};
	// A whole record from a cursor over exactly it, checked once; a cut
	// one field by field, so that the throw names the field cut.
	if (f.has(JOINTPOS_RECORD_SIZE)) [[likely]]
	{
		serial::byte_reader r = f.sub(JOINTPOS_RECORD_SIZE);
		fields(r);
	}
	else
		fields(f);
}

void jointpos_read(PHYSFS_File *fp, jointpos &jp)
{
	PHYSFSX_read_through(
	    fp, JOINTPOS_RECORD_SIZE, [&jp](serial::byte_reader &f)
	    { jointpos_read(f, jp); },
	    __func__);
}

void calc_gun_point(vms_vector &gun_point, const object &obj, unsigned gun_num)
{
	// The line the type warning names.
	constexpr unsigned warning_line = 68;
	check_warn_object_type(obj, OBJ_ROBOT, "similar/main/robot", warning_line);
	if (obj.id >= MAX_ROBOT_TYPES)
	{
		gun_point = obj.pos;
		return;
	}
	const robot_info &r = Robot_info[obj.id];
	if (gun_num >= r.n_guns || gun_num >= MAX_GUNS)
		gun_num = 0;
	vms_vector p = r.gun_points[gun_num];
	const int model_num = r.model_num;
	if (model_num >= 0 && static_cast<std::size_t>(model_num) < MAX_POLYGON_MODELS)
	{
		const polymodel &pm = Polygon_models[model_num];
		// The model reader checked that the chain ends at sub-object 0;
		// the bound on the steps keeps a table filled otherwise finite.
		unsigned steps = 0;
		for (unsigned s = r.gun_submodels[gun_num]; s != 0 && s < pm.n_models && s < MAX_SUBMODELS && steps < MAX_SUBMODELS; s = pm.submodel_parents[s], ++steps)
		{
			const vms_matrix m = vm_transposed_matrix(vm_angles_2_matrix(obj.rtype.pobj_info.anim_angles[s]));
			p = vm_vec_rotate(p, m);
			vm_vec_add2(p, pm.submodel_offsets[s]);
		}
	}
	vm_vec_rotate(gun_point, p, vm_transposed_matrix(obj.orient));
	vm_vec_add2(gun_point, obj.pos);
}

int robot_get_anim_state(const jointpos *&list, unsigned robot_type, unsigned gun_num, unsigned state)
{
	list = Robot_joints.data();
	if (robot_type >= MAX_ROBOT_TYPES || gun_num > MAX_GUNS || state >= N_ANIM_STATES)
		return 0;
	const jointlist &jl = Robot_info[robot_type].anim_states[gun_num][state];
	// The game-table readers checked the lists against Robot_joints.
	if (jl.offset < 0 || jl.n_joints < 0 || static_cast<std::size_t>(jl.offset) + static_cast<std::size_t>(jl.n_joints) > MAX_ROBOT_JOINTS)
		return 0;
	list = &Robot_joints[jl.offset];
	return jl.n_joints;
}

void robot_set_angles(robot_info *r, const polymodel *pm, const robot_anim_angles &angs)
{
	// The gun that moves each sub-object: the body (n_guns) unless a gun
	// hangs below it; sub-object 0 is never animated.
	std::array<int, MAX_SUBMODELS> gun_nums{};
	const auto subs = partial_range(gun_nums, pm->n_models);
	for (int &g : subs)
		g = r->n_guns;
	gun_nums[0] = -1;
	for (unsigned g = 0; g < r->n_guns && g < MAX_GUNS; ++g)
	{
		// The model reader checked that the chain ends at sub-object 0.
		for (unsigned m = r->gun_submodels[g], steps = 0; m != 0 && m < pm->n_models && steps < MAX_SUBMODELS; m = pm->submodel_parents[m], ++steps)
			gun_nums[m] = static_cast<int>(g);
	}
	for (unsigned g = 0; g <= r->n_guns && g <= MAX_GUNS; ++g)
		for (unsigned state = 0; state < N_ANIM_STATES; ++state)
		{
			jointlist &jl = r->anim_states[g][state];
			jl.n_joints = 0;
			jl.offset = static_cast<int16_t>(N_robot_joints);
			for (unsigned m = 0; m < pm->n_models; ++m)
				if (gun_nums[m] == static_cast<int>(g))
				{
					(void)partial_range(Robot_joints, N_robot_joints + 1);
					Robot_joints[N_robot_joints++] = {static_cast<int16_t>(m), angs[state][m]};
					++jl.n_joints;
				}
		}
}

} // namespace vks
