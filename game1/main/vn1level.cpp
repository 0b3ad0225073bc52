/*
 * The game-1 level records.
 */
#include "vn1level.h"

#include "bm.h"
#include "console.h"

#include <stdexcept>

namespace vks
{

// This record stores the flag bits directly, unlike the v26 one. The reads consume bytes in record
// order, so none can be moved, and the links come last, once num_links is known.
void v25_trigger_read(serial::byte_reader &b, trigger &t)
{
	b.skip(1); // type
	t.flags = b.le_u16();
	t.value = b.le_fix();
	b.skip(4); // time
	t.link_num = b.s8();
	t.num_links = b.le_u16();
	trigger_links_read(b, t);
}

// Turns a type number into a single flag bit: type 2 gives TRIGGER_MATCEN. A type without a case,
// such as 1, is logged and throws before the rest of the record is read.
void v26_trigger_read(serial::byte_reader &b, trigger &t)
{
	const uint8_t type = b.u8();
	switch (type)
	{
	case 0:
		t.flags = TRIGGER_CONTROL_DOORS;
		break;
	case 2:
		t.flags = TRIGGER_MATCEN;
		break;
	case 3:
		t.flags = TRIGGER_EXIT;
		break;
	case 4:
		t.flags = TRIGGER_SECRET_EXIT;
		break;
	case 5:
		t.flags = TRIGGER_ILLUSION_OFF;
		break;
	case 6:
		t.flags = TRIGGER_ILLUSION_ON;
		break;
	default:
		con_printf(CON_URGENT, "Warning: unsupported trigger type %d", type);
		throw std::runtime_error("unsupported trigger type");
	}
	// Must follow the switch, whose assignments would overwrite this bit.
	if (b.u8() & 2)
		t.flags |= TRIGGER_ONE_SHOT;
	t.num_links = b.le_u16();
	t.value = b.le_fix();
	b.skip(4); // time
	trigger_links_read(b, t);
}

void matcen_info_read(serial::byte_reader &b, vn1_matcen_info &mi, int version)
{
	mi.robot_flags = b.le_u32();
	b.skip(version > 25 ? 12 : 8);
	mi.segnum = b.le_u16();
	mi.fuelcen_num = b.le_s16();
}

void matcen_info_write(std::vector<uint8_t> &out, const vn1_matcen_info &mi, int version)
{
	const auto put16 = [&out](uint16_t v) {
		out.push_back(static_cast<uint8_t>(v));
		out.push_back(static_cast<uint8_t>(v >> 8));
	};
	// Low half first makes the four bytes little-endian: 0x00010002 is written as 02 00 01 00.
	put16(static_cast<uint16_t>(mi.robot_flags));
	put16(static_cast<uint16_t>(mi.robot_flags >> 16));
	out.insert(out.end(), version > 26 ? 12 : 8, 0xcc);
	put16(mi.segnum);
	put16(static_cast<uint16_t>(mi.fuelcen_num));
}

// Wraps an index past the texture set back into it: with 800 textures, 805 becomes 5. The value -1
// passes through unchanged.
int convert_tmap(int tmap)
{
	if (tmap == -1)
		return tmap;
	// Without a texture set there is nothing to wrap into.
	if (NumTextures == 0)
		return tmap;
	const unsigned u = static_cast<unsigned>(tmap);
	return u >= NumTextures ? static_cast<int>(u % NumTextures) : tmap;
}

} // namespace vks
