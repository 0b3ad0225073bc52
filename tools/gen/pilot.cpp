/*
 * Pilot files: the fields in the order each version lays them out.
 */
#include "gen-pilot.h"

namespace vkgen
{

namespace
{

// A writer in either byte order.
struct ordered
{
	writer w;
	// Only multi-byte numbers depend on the byte order; single bytes, strings and fills go
	// straight to w.
	bool big;
	void u16(uint16_t v) { big ? w.be16(v) : w.le16(v); }
	void u32(uint32_t v) { big ? w.be32(v) : w.le32(v); }
};

void levels(ordered &o, const pilot_file &p)
{
	for (const auto &[name, level] : p.levels)
	{
		o.w.fixed_string(name.substr(0, 9), 9);
		o.w.u8(level);
	}
}

void macros(ordered &o, const pilot_file &p)
{
	// No count is written, so the number of macros alone sets where the key rows start.
	for (const auto &m : p.macros)
		o.w.fixed_string(m.substr(0, p.macro_field), p.macro_field);
}

void key_row(ordered &o, const bytes &row, std::size_t n)
{
	bytes r = row;
	// Sets the row to exactly n bytes: a longer one is cut, a shorter one filled with 255.
	r.resize(n, 255);
	o.w.raw(r);
}

} // namespace

bytes pilot_plr(const pilot_file &p)
{
	ordered o{{}, p.swapped};
	o.u32(p.signature);
	o.u16(p.version);
	o.w.fill(4, 0);
	o.w.u8(p.difficulty).u8(p.auto_leveling).u8(p.reticle_shown).u8(p.cockpit).u8(0);
	o.w.u8(p.missile_view).u8(p.headlight).u8(p.guided_big);
	if (p.version >= 19)
		o.w.u8(0);
	o.u16(static_cast<uint16_t>(p.levels.size()));
	levels(o, p);
	macros(o, p);
	key_row(o, p.keys[0], 60);
	key_row(o, p.keys[1], 60);
	// The filler is the character '0' (byte 48), not a zero byte; 180 bytes take the space of
	// three 60-byte rows.
	o.w.fill(180, '0');
	key_row(o, p.keys[2], 60);
	o.w.fill(p.version >= 20 ? 120 : 60, '0');
	o.w.u8(p.control_type);
	if (p.version >= 21)
		o.w.u8(0);
	o.w.u8(8);
	// Primary and secondary entries alternate, 11 pairs in all; a list of 10 gets a 0 in the last
	// pair, and entries past 11 are dropped.
	for (std::size_t i = 0; i < 11; ++i)
		o.w.u8(i < p.primary_order.size() ? p.primary_order[i] : 0).u8(i < p.secondary_order.size() ? p.secondary_order[i] : 0);
	o.u32(static_cast<uint32_t>(p.cockpit_views[0]));
	o.u32(static_cast<uint32_t>(p.cockpit_views[1]));
	if (p.version >= 22)
	{
		o.u32(static_cast<uint32_t>(p.kills));
		o.u32(static_cast<uint32_t>(p.killed));
	}
	if (p.version >= 23)
		o.u32(p.integrity);
	if (p.version >= 18)
	{
		o.w.text(p.guidebot_name).u8(0);
		if (p.version >= 24)
			o.w.text("DOS joystick").u8(0);
	}
	return o.w.data;
}

bytes pilot_plr_vk1(const pilot_file &p)
{
	ordered o{{}, p.swapped};
	o.u32(p.signature);
	o.u16(p.version);
	o.u16(p.second_version);
	// Up to version 5 the next field holds the first entry's level and no list follows: one entry
	// at level 7 writes 7, while version 6 writes 1 and then the list.
	const bool level_count = p.version <= 5;
	o.u16(level_count ? (p.levels.empty() ? 0 : p.levels[0].second) : static_cast<uint16_t>(p.levels.size()));
	o.u32(p.difficulty);
	o.u32(p.auto_leveling);
	if (!level_count)
		levels(o, p);
	// All ten 174-byte fields are written, though only the first carries a name, so later offsets
	// stay fixed.
	for (unsigned i = 0; i < 10; ++i)
		o.w.fixed_string(i == 0 ? p.saved_game_name : std::string(), 174);
	macros(o, p);
	key_row(o, p.keys[0], 50);
	key_row(o, p.keys[1], 50);
	o.w.fill(150, '0');
	key_row(o, p.keys[2], 50);
	o.w.fill(50, '0');
	o.w.u8(p.control_type).u8(8);
	return o.w.data;
}

} // namespace vkgen
