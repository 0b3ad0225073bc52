/*
 * Weapon types.
 */
#include "weapon.h"

#include "partial_range.h"
#include "physfs-serial.h"

namespace vks {

std::array<weapon_info, MAX_WEAPON_TYPES> Weapon_info;
unsigned N_weapon_types;

namespace {

#if VK_GAME == 1
// The 115-byte layout of the game-1 tables; model numbers are single
// bytes there.
struct weapon_info_vn1_rw
{
	weapon_info &w;
	uint8_t model_num, model_num_inner;
};
[[maybe_unused]] auto udt_to_message(weapon_info_vn1_rw &r)
{
	weapon_info &w = r.w;
	return serial::make_message(w.render_type, r.model_num, r.model_num_inner, w.persistent, w.flash_vclip, w.flash_sound, w.robot_hit_vclip, w.robot_hit_sound, w.wall_hit_vclip, w.wall_hit_sound, w.fire_count, w.ammo_usage, w.weapon_vclip, w.destroyable, w.matter, w.bounce, w.homing_flag, serial::pad<3>(), w.energy_usage, w.fire_wait, w.bitmap, w.blob_size, w.flash_size, w.impact_size, w.strength, w.speed, w.mass, w.drag, w.thrust, w.po_len_to_width_ratio, w.light, w.lifetime, w.damage_radius, w.picture);
}
static_assert(serial::message_type<weapon_info_vn1_rw>::maximum_size == WEAPON_INFO_RECORD_SIZE);
#else
// The layout of game tables of version 3 and later.
struct weapon_info_v3_rw
{
	weapon_info &w;
};
[[maybe_unused]] auto udt_to_message(weapon_info_v3_rw &r)
{
	weapon_info &w = r.w;
	return serial::make_message(w.render_type, w.persistent, w.model_num, w.model_num_inner, w.flash_vclip, w.robot_hit_vclip, w.flash_sound, w.wall_hit_vclip, w.fire_count, w.robot_hit_sound, w.ammo_usage, w.weapon_vclip, w.wall_hit_sound, w.destroyable, w.matter, w.bounce, w.homing_flag, w.speedvar, w.flags, w.flash, w.afterburner_size, w.children, w.energy_usage, w.fire_wait, w.multi_damage_scale, w.bitmap, w.blob_size, w.flash_size, w.impact_size, w.strength, w.speed, w.mass, w.drag, w.thrust, w.po_len_to_width_ratio, w.light, w.lifetime, w.damage_radius, w.picture, w.hires_picture);
}
static_assert(serial::message_type<weapon_info_v3_rw>::maximum_size == WEAPON_INFO_RECORD_SIZE);

// The layout of versions 1 and 2: no children, no damage scale, no
// high-resolution picture.
struct weapon_info_v2_rw
{
	weapon_info &w;
};
[[maybe_unused]] auto udt_to_message(weapon_info_v2_rw &r)
{
	weapon_info &w = r.w;
	return serial::make_message(w.render_type, w.persistent, w.model_num, w.model_num_inner, w.flash_vclip, w.robot_hit_vclip, w.flash_sound, w.wall_hit_vclip, w.fire_count, w.robot_hit_sound, w.ammo_usage, w.weapon_vclip, w.wall_hit_sound, w.destroyable, w.matter, w.bounce, w.homing_flag, w.speedvar, w.flags, w.flash, w.afterburner_size, w.energy_usage, w.fire_wait, w.bitmap, w.blob_size, w.flash_size, w.impact_size, w.strength, w.speed, w.mass, w.drag, w.thrust, w.po_len_to_width_ratio, w.light, w.lifetime, w.damage_radius, w.picture);
}
static_assert(serial::message_type<weapon_info_v2_rw>::maximum_size == WEAPON_INFO_V2_RECORD_SIZE);
#endif // VK_GAME == 1

} // namespace

void weapon_info_read_n(std::array<weapon_info, MAX_WEAPON_TYPES> &wi, std::size_t count, serial::byte_reader &f, int file_version, std::size_t offset)
{
	if (offset > count && count <= wi.size())
		partial_range_error_t<weapon_info *>::report(__FILE__, __LINE__, "wi", "begin", offset, wi.data(), count);
	for (weapon_info &w : partial_range(wi, offset, count))
	{
#if VK_GAME == 1
		(void)file_version;
		weapon_info_vn1_rw r{w, 0, 0};
		f.read(r);
		w.model_num = r.model_num;
		w.model_num_inner = r.model_num_inner;
		w.speedvar = 128;
		w.flags = 0;
		w.flash = 0;
		w.afterburner_size = 0;
		w.children = weapon_id_type::unspecified;
		w.multi_damage_scale = F1_0;
		w.hires_picture = w.picture;
#else
		if (file_version >= 3)
		{
			weapon_info_v3_rw r{w};
			f.read(r);
		}
		else
		{
			weapon_info_v2_rw r{w};
			f.read(r);
			w.children = weapon_id_type::unspecified;
			w.multi_damage_scale = F1_0;
			w.hires_picture = w.picture;
		}
#endif // VK_GAME == 1
	}
#if VK_GAME == 2
	if (file_version < 3)
	{
		if (SMART_ID < count)
			wi[SMART_ID].children = PLAYER_SMART_HOMING_ID;
		if (SUPERPROX_ID < count)
			wi[SUPERPROX_ID].children = SMART_MINE_HOMING_ID;
	}
#endif // VK_GAME == 2
}

void weapon_info_read_n(std::array<weapon_info, MAX_WEAPON_TYPES> &wi, std::size_t count, PHYSFS_File *fp, int file_version, std::size_t offset)
{
#if VK_GAME == 1
	const std::size_t record = WEAPON_INFO_RECORD_SIZE;
#else
	const std::size_t record = file_version >= 3 ? WEAPON_INFO_RECORD_SIZE : WEAPON_INFO_V2_RECORD_SIZE;
#endif // VK_GAME == 1
       // A bad range reads nothing: the range error comes first.
	const std::size_t n = offset <= count && count <= wi.size() ? count - offset : 0;
	PHYSFSX_read_through(fp, record * n, [&](serial::byte_reader &f)
	                     { weapon_info_read_n(wi, count, f, file_version, offset); });
}

} // namespace vks
