/*
 * The game-2 weapon table reader: versions 1 and 2 of the tables have
 * shorter records than version 3 and later.
 */
#include "weapon.h"

#include "partial_range.h"
#include "serial.h"

namespace vks
{

namespace
{

// The layout of game tables of version 3 and later.
struct weapon_info_v3_rw
{
	weapon_info &w;
};
// The argument order is the order of the fields in the file, so reordering it misreads every field
// after the change.
[[maybe_unused]] auto udt_to_message(weapon_info_v3_rw &r)
{
	weapon_info &w = r.w;
	return serial::make_message(w.render_type, w.persistent, w.model_num, w.model_num_inner, w.flash_vclip, w.robot_hit_vclip, w.flash_sound, w.wall_hit_vclip, w.fire_count, w.robot_hit_sound, w.ammo_usage, w.weapon_vclip, w.wall_hit_sound, w.destroyable, w.matter, w.bounce, w.homing_flag, w.speedvar, w.flags, w.flash, w.afterburner_size, w.children, w.energy_usage, w.fire_wait, w.multi_damage_scale, w.bitmap, w.blob_size, w.flash_size, w.impact_size, w.strength, w.speed, w.mass, w.drag, w.thrust, w.po_len_to_width_ratio, w.light, w.lifetime, w.damage_radius, w.picture, w.hires_picture);
}
// Ties the field list to the record size: adding or dropping a field, or changing its width, stops
// the build instead of shifting every later record.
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
	// Children would follow afterburner_size, multi_damage_scale would follow fire_wait and
	// hires_picture would come last; the reader below fills these three itself.
	return serial::make_message(w.render_type, w.persistent, w.model_num, w.model_num_inner, w.flash_vclip, w.robot_hit_vclip, w.flash_sound, w.wall_hit_vclip, w.fire_count, w.robot_hit_sound, w.ammo_usage, w.weapon_vclip, w.wall_hit_sound, w.destroyable, w.matter, w.bounce, w.homing_flag, w.speedvar, w.flags, w.flash, w.afterburner_size, w.energy_usage, w.fire_wait, w.bitmap, w.blob_size, w.flash_size, w.impact_size, w.strength, w.speed, w.mass, w.drag, w.thrust, w.po_len_to_width_ratio, w.light, w.lifetime, w.damage_radius, w.picture);
}
static_assert(serial::message_type<weapon_info_v2_rw>::maximum_size == WEAPON_INFO_V2_RECORD_SIZE);

} // namespace

// Here count is the end index, not a number of records: offset 2 with count 5 reads entries 2, 3
// and 4 from the reader's current position.
void weapon_info_read_n(std::array<weapon_info, MAX_WEAPON_TYPES> &wi, std::size_t count, serial::byte_reader &f, int file_version, std::size_t offset)
{
	if (offset > count && count <= wi.size())
		partial_range_error_t<weapon_info *>::report(__FILE__, __LINE__, "wi", "begin", offset, wi.data(), count);
	for (weapon_info &w : partial_range(wi, offset, count))
	{
		if (file_version >= 3)
		{
			weapon_info_v3_rw r{w};
			f.read(r);
		}
		else
		{
			weapon_info_v2_rw r{w};
			f.read(r);
			// An old record says nothing of these fields, so each gets a fixed value and nothing
			// from an earlier table stays behind.
			w.children = weapon_id_type::unspecified;
			w.multi_damage_scale = F1_0;
			w.hires_picture = w.picture;
		}
	}
	// This must follow the loop, which sets the children of each entry it reads to unspecified and
	// would undo these links.
	if (file_version < 3)
	{
		// A table that ends before this weapon has no entry to link.
		if (SMART_ID < count)
			wi[SMART_ID].children = PLAYER_SMART_HOMING_ID;
		if (SUPERPROX_ID < count)
			wi[SUPERPROX_ID].children = SMART_MINE_HOMING_ID;
	}
}

} // namespace vks
