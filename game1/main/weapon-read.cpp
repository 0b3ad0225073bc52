/*
 * The game-1 weapon table reader.
 */
#include "weapon.h"

#include "partial_range.h"
#include "serial.h"

namespace vks
{

namespace
{

// The 115-byte layout of the game-1 tables; model numbers are single
// bytes there.
struct weapon_info_vn1_rw
{
	weapon_info &w;
	uint8_t model_num, model_num_inner;
};
// The argument order is the byte layout of the record, so reordering it would misread the table.
// The fields are bound by reference, so a read fills the weapon entry directly, except for the two
// model numbers.
[[maybe_unused]] auto udt_to_message(weapon_info_vn1_rw &r)
{
	weapon_info &w = r.w;
	return serial::make_message(w.render_type, r.model_num, r.model_num_inner, w.persistent, w.flash_vclip, w.flash_sound, w.robot_hit_vclip, w.robot_hit_sound, w.wall_hit_vclip, w.wall_hit_sound, w.fire_count, w.ammo_usage, w.weapon_vclip, w.destroyable, w.matter, w.bounce, w.homing_flag, serial::pad<3>(), w.energy_usage, w.fire_wait, w.bitmap, w.blob_size, w.flash_size, w.impact_size, w.strength, w.speed, w.mass, w.drag, w.thrust, w.po_len_to_width_ratio, w.light, w.lifetime, w.damage_radius, w.picture);
}
static_assert(serial::message_type<weapon_info_vn1_rw>::maximum_size == WEAPON_INFO_RECORD_SIZE);

} // namespace

// Fills entries offset to count - 1 and leaves the others alone; equal values read nothing.
void weapon_info_read_n(std::array<weapon_info, MAX_WEAPON_TYPES> &wi, std::size_t count, serial::byte_reader &f, int file_version, std::size_t offset)
{
	(void)file_version;
	if (offset > count && count <= wi.size())
		partial_range_error_t<weapon_info *>::report(__FILE__, __LINE__, "wi", "begin", offset, wi.data(), count);
	for (weapon_info &w : partial_range(wi, offset, count))
	{
		// The model numbers land in one-byte temporaries and are copied to the weapon's own fields
		// after the read.
		weapon_info_vn1_rw r{w, 0, 0};
		f.read(r);
		w.model_num = r.model_num;
		w.model_num_inner = r.model_num_inner;
		// The record has no bytes for these fields, so each gets a fixed value instead of keeping
		// what the entry held before.
		w.speedvar = 128;
		w.flags = 0;
		w.flash = 0;
		w.afterburner_size = 0;
		w.children = weapon_id_type::unspecified;
		w.multi_damage_scale = F1_0;
		// Must come after the read, which supplies picture.
		w.hires_picture = w.picture;
	}
}

} // namespace vks
