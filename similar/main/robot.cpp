/*
 * Robot types and their joints.
 */
#include "robot.h"

#include "partial_range.h"
#include "physfsx.h"
#include "polyobj.h"

namespace vks {

std::array<robot_info, MAX_ROBOT_TYPES> Robot_info;
unsigned N_robot_types;
std::array<jointpos, MAX_ROBOT_JOINTS> Robot_joints;
unsigned N_robot_joints;

namespace {

constexpr char src[] = "similar/main/robot";

int8_t read_s8(PHYSFS_File *fp)
{
	return PHYSFSX_readByte(src, __LINE__, "robot_info_read", fp);
}

uint8_t read_u8(PHYSFS_File *fp)
{
	return static_cast<uint8_t>(read_s8(fp));
}

int16_t read_s16(PHYSFS_File *fp)
{
	return PHYSFSX_readShort(src, __LINE__, "robot_info_read", fp);
}

fix read_fix(PHYSFS_File *fp)
{
	return PHYSFSX_readFix(src, __LINE__, "robot_info_read", fp);
}

template <std::size_t N>
void read_fixes(PHYSFS_File *fp, std::array<fix, N> &a)
{
	for (fix &f : a)
		f = read_fix(fp);
}

template <std::size_t N>
void read_bytes(PHYSFS_File *fp, std::array<int8_t, N> &a)
{
	for (int8_t &b : a)
		b = read_s8(fp);
}

void jointlist_read(PHYSFS_File *fp, jointlist &jl)
{
	jl.n_joints = PHYSFSX_readShort(src, __LINE__, "jointlist_read", fp);
	jl.offset = PHYSFSX_readShort(src, __LINE__, "jointlist_read", fp);
}

} // namespace

void robot_info_read(PHYSFS_File *fp, robot_info &r)
{
	r.model_num = PHYSFSX_readInt(src, __LINE__, __func__, fp);
	for (vms_vector &g : r.gun_points)
	{
		g.x = read_fix(fp);
		g.y = read_fix(fp);
		g.z = read_fix(fp);
	}
	for (uint8_t &s : r.gun_submodels)
		s = read_u8(fp);
	r.exp1_vclip_num = read_s16(fp);
	r.exp1_sound_num = read_s16(fp);
	r.exp2_vclip_num = read_s16(fp);
	r.exp2_sound_num = read_s16(fp);
	r.weapon_type = static_cast<weapon_id_type>(read_u8(fp));
	r.weapon_type2 = static_cast<weapon_id_type>(read_u8(fp));
	r.n_guns = read_u8(fp);
	r.contains_id = read_s8(fp);
	r.contains_count = read_s8(fp);
	r.contains_prob = read_s8(fp);
	r.contains_type = read_s8(fp);
	r.kamikaze = read_s8(fp);
	r.score_value = static_cast<uint16_t>(read_s16(fp));
	r.badass = read_s8(fp);
	r.energy_drain = read_s8(fp);
	r.lighting = read_fix(fp);
	r.strength = read_fix(fp);
	r.mass = read_fix(fp);
	r.drag = read_fix(fp);
	read_fixes(fp, r.field_of_view);
	read_fixes(fp, r.firing_wait);
	read_fixes(fp, r.firing_wait2);
	read_fixes(fp, r.turn_time);
	read_fixes(fp, r.max_speed);
	read_fixes(fp, r.circle_distance);
	read_bytes(fp, r.rapidfire_count);
	read_bytes(fp, r.evade_speed);
	r.cloak_type = read_s8(fp);
	r.attack_type = read_s8(fp);
	r.see_sound = read_u8(fp);
	r.attack_sound = read_u8(fp);
	r.claw_sound = read_u8(fp);
	r.taunt_sound = read_u8(fp);
	r.boss_flag = read_s8(fp);
	r.companion = read_s8(fp);
	r.smart_blobs = read_s8(fp);
	r.energy_blobs = read_s8(fp);
	r.thief = read_s8(fp);
	r.pursuit = read_s8(fp);
	r.lightcast = read_s8(fp);
	r.death_roll = read_s8(fp);
	r.flags = read_u8(fp);
	// Three pad bytes, read without a check.
	uint8_t pad[3];
	PHYSFS_readBytes(fp, pad, sizeof(pad));
	r.deathroll_sound = read_u8(fp);
	r.glow = read_u8(fp);
	r.behavior = static_cast<ai_behavior>(read_u8(fp));
	r.aim = read_u8(fp);
	for (auto &gun : r.anim_states)
		for (jointlist &jl : gun)
			jointlist_read(fp, jl);
	r.always_0xabcd = PHYSFSX_readInt(src, __LINE__, __func__, fp);
}

void jointpos_read(PHYSFS_File *fp, jointpos &jp)
{
	jp.jointnum = PHYSFSX_readShort(src, __LINE__, __func__, fp);
	jp.angles.p = PHYSFSX_readFixAng(src, __LINE__, __func__, fp);
	jp.angles.b = PHYSFSX_readFixAng(src, __LINE__, __func__, fp);
	jp.angles.h = PHYSFSX_readFixAng(src, __LINE__, __func__, fp);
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
