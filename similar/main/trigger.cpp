/*
 * Triggers: the records, their level-file layouts, and what firing shares
 * between the games: who may fire a trigger and its linked sides.
 */
#include "trigger.h"
#include "trigger-local.h"

#include "game.h"
#include "levelbytes.h"
#include "physfs-serial.h"
#include "player.h"
#include "robot.h"

#include <stdexcept>
#include <vector>

namespace vks
{

// Reads and writes trigger records in their level-file byte layouts and answers who may fire a
// trigger and which wall a link names. A record's fields are consumed and produced strictly in
// file order, so the order of the statements is the format. In game 2 the v29 and v30 records are
// read into their own structs first and then converted, their flag bits becoming a single kind;
// the older-format writers turn the kind back into bits. The writers build a whole record in
// memory, then send it to a file or append it to a vector.
trigger_array Triggers;

// The pointer only picks the overload by its type and is not read, so a null one serves.
trigger_array &get_array(const trigger *)
{
	return Triggers;
}

bool trigger_player_may_fire(unsigned pnum)
{
	// Tested before Players is indexed. A negative number passed in wraps to a large unsigned one
	// and is refused here too.
	if (pnum >= MAX_PLAYERS)
		return false;
	return !(Game_mode & GM_NETWORK) || Players[pnum].connected == CONNECT_PLAYING;
}

bool trigger_fired_by(const object &obj)
{
	// A ship's id is its player number, so the ships of other players do not fire triggers on this
	// machine.
	if (obj.type == OBJ_PLAYER)
		return obj.id == Player_num;
#if VK_GAME == 2
	// The id is checked before it indexes Robot_info; one past the table counts as no companion.
	if (obj.type == OBJ_ROBOT)
		return obj.id < MAX_ROBOT_TYPES && Robot_info[obj.id].companion;
#endif // VK_GAME == 2
	return false;
}

wall *trigger_link_wall(segnum_t segnum, int sidenum)
{
	// A bad side gives null before the segment number is looked at, so -1 can be passed as "no
	// side".
	if (sidenum < 0 || static_cast<unsigned>(sidenum) >= MAX_SIDES_PER_SEGMENT)
		return nullptr;
	const wallnum_t w = segment_at(segnum).sides[static_cast<unsigned>(sidenum)].wall_num;
	if (w == wall_none)
		return nullptr;
	return &*valptridx<wall>::vmptr(w);
}

namespace
{

// A template because the current, v29 and v30 records share these two arrays. The full arrays are
// read whatever num_links says, all segments before all sides, which leaves the reader at the end
// of the record.
template <typename T>
void links_read(serial::byte_reader &b, T &t)
{
	for (auto &s : t.seg)
		s = b.le_u16();
	for (auto &s : t.side)
		s = b.le_s16();
}

} // namespace

void trigger_links_read(serial::byte_reader &b, trigger &t)
{
	links_read(b, t);
}

namespace
{

// Little-endian record bytes, written in one transfer.
class record_bytes
{
	std::vector<uint8_t> m_bytes;

      public:
	record_bytes &u8(uint8_t v)
	{
		m_bytes.push_back(v);
		return *this;
	}
	// Low byte first: 0x1234 is stored as 0x34, 0x12. Returning the object lets a record be
	// written as one chain in file order.
	record_bytes &u16(uint16_t v)
	{
		return u8(static_cast<uint8_t>(v)).u8(static_cast<uint8_t>(v >> 8));
	}
	record_bytes &u32(uint32_t v)
	{
		return u16(static_cast<uint16_t>(v)).u16(static_cast<uint16_t>(v >> 16));
	}
	// The mirror of links_read: unused slots are written as well, so that the record's size does
	// not depend on num_links.
	record_bytes &links(const trigger &t)
	{
		for (const auto s : t.seg)
			u16(s);
		for (const auto s : t.side)
			u16(static_cast<uint16_t>(s));
		return *this;
	}
	void append(std::vector<uint8_t> &out) const { out.insert(out.end(), m_bytes.begin(), m_bytes.end()); }
	void write(PHYSFS_File *fp) const
	{
		// A failed write returns -1 and a partial one a smaller count; both differ from the size
		// and throw.
		if (PHYSFS_writeBytes(fp, m_bytes.data(), m_bytes.size()) != static_cast<PHYSFS_sint64>(m_bytes.size()))
			throw PHYSFSX_short_write(fp);
	}
};

} // namespace

#if VK_GAME == 2
namespace
{

// The old records name their kind by flag bits and their one-shot bit;
// the links and value carry over.
template <typename T>
void convert_old_trigger(trigger &t, const T &old, uint8_t num_links)
{
	// This comes first because it can throw: t is then still untouched. Of the old flag bits only
	// the kind and the one-shot bit survive.
	t.type = trigger_type_from_flags(old.flags & ~TRIGGER_ON);
	t.flags = (old.flags & TRIGGER_ONE_SHOT) ? TRGF_ONE_SHOT : 0;
	t.num_links = num_links;
	t.value = old.value;
	t.seg = old.seg;
	t.side = old.side;
}

} // namespace

// An old record may have several bits set, so the order of the tests decides. Door control wins
// even beside shield damage, while an exit bit beside energy drain throws. Flags with no known bit
// throw as well.
trigger_kind_t trigger_type_from_flags(uint16_t flags)
{
	if (flags & TRIGGER_CONTROL_DOORS)
		return TRG_OPEN_DOOR;
	if (flags & (TRIGGER_SHIELD_DAMAGE | TRIGGER_ENERGY_DRAIN))
		throw std::runtime_error("unsupported trigger type");
	// Listed by priority: matcen and open-wall bits together give TRG_MATCEN.
	static constexpr std::pair<uint16_t, trigger_kind_t> kinds[] = {
	    {TRIGGER_EXIT, TRG_EXIT},
	    {TRIGGER_MATCEN, TRG_MATCEN},
	    {TRIGGER_ILLUSION_OFF, TRG_ILLUSION_OFF},
	    {TRIGGER_SECRET_EXIT, TRG_SECRET_EXIT},
	    {TRIGGER_ILLUSION_ON, TRG_ILLUSION_ON},
	    {TRIGGER_UNLOCK_DOORS, TRG_UNLOCK_DOOR},
	    {TRIGGER_OPEN_WALL, TRG_OPEN_WALL},
	    {TRIGGER_CLOSE_WALL, TRG_CLOSE_WALL},
	    {TRIGGER_ILLUSORY_WALL, TRG_ILLUSORY_WALL},
	};
	for (const auto &[bit, kind] : kinds)
		if (flags & bit)
			return kind;
	throw std::runtime_error("unsupported trigger type");
}

void trigger_read(serial::byte_reader &b, trigger &t)
{
	t.type = b.u8();
	t.flags = b.u8();
	t.num_links = b.u8();
	// This byte and the four after the value are filler. The writers fill them differently, so
	// nothing may depend on them.
	b.skip(1);
	t.value = b.le_s32();
	b.skip(4);
	trigger_links_read(b, t);
}

void v29_trigger_read(serial::byte_reader &b, v29_trigger &t)
{
	t.type = static_cast<int8_t>(b.u8());
	t.flags = b.le_u16();
	t.value = b.le_s32();
	t.time = b.le_s32();
	t.link_num = static_cast<int8_t>(b.u8());
	t.num_links = b.le_s16();
	links_read(b, t);
}

void v29_trigger_read_as_v31(serial::byte_reader &b, trigger &t)
{
	v29_trigger old;
	v29_trigger_read(b, old);
	// A count the current record cannot hold is refused by the loader's
	// link check.
	const bool fits = old.num_links >= 0 && old.num_links <= static_cast<int>(MAX_WALLS_PER_LINK);
	// The count is narrowed to a byte, so the range test has to come first: 257 would otherwise
	// become 1 and look valid.
	convert_old_trigger(t, old, fits ? static_cast<uint8_t>(old.num_links) : 0xff);
}

void v30_trigger_read(serial::byte_reader &b, v30_trigger &t)
{
	t.flags = b.le_u16();
	t.num_links = static_cast<int8_t>(b.u8());
	t.pad = static_cast<int8_t>(b.u8());
	t.value = b.le_s32();
	t.time = b.le_s32();
	links_read(b, t);
}

void v30_trigger_read_as_v31(serial::byte_reader &b, trigger &t)
{
	v30_trigger old;
	v30_trigger_read(b, old);
	// A negative count turns into a large one, -1 into 0xff, and not into a small plausible one.
	convert_old_trigger(t, old, static_cast<uint8_t>(old.num_links));
}

uint16_t trigger_flags_from_type(const trigger &t)
{
	static constexpr std::pair<trigger_kind_t, uint16_t> bits[] = {
	    {TRG_OPEN_DOOR, TRIGGER_CONTROL_DOORS},
	    {TRG_MATCEN, TRIGGER_MATCEN},
	    {TRG_EXIT, TRIGGER_EXIT},
	    {TRG_SECRET_EXIT, TRIGGER_SECRET_EXIT},
	    {TRG_ILLUSION_OFF, TRIGGER_ILLUSION_OFF},
	    {TRG_ILLUSION_ON, TRIGGER_ILLUSION_ON},
	    {TRG_UNLOCK_DOOR, TRIGGER_UNLOCK_DOORS},
	    {TRG_OPEN_WALL, TRIGGER_OPEN_WALL},
	    {TRG_CLOSE_WALL, TRIGGER_CLOSE_WALL},
	    {TRG_ILLUSORY_WALL, TRIGGER_ILLUSORY_WALL},
	};
	for (const auto &[kind, bit] : bits)
		if (t.type == kind)
			return static_cast<uint16_t>(bit | ((t.flags & TRGF_ONE_SHOT) ? TRIGGER_ONE_SHOT : 0));
	// A kind that has no old flag bit yields 0, without the one-shot bit.
	return 0;
}

namespace
{

record_bytes trigger_record(const trigger &t)
{
	record_bytes r;
	r.u8(t.type).u8(t.flags).u8(t.num_links).u8(serial::default_pad_value);
	r.u32(static_cast<uint32_t>(t.value)).u32(0xcccccccc).links(t);
	return r;
}

} // namespace

void trigger_write(PHYSFS_File *fp, const trigger &t)
{
	trigger_record(t).write(fp);
}

void v29_trigger_write(PHYSFS_File *fp, const trigger &t)
{
	record_bytes r;
	// The order must match v29_trigger_read: type, flags, value, time, link_num, num_links. The
	// 0xff reads back as a link_num of -1.
	r.u8(0).u16(trigger_flags_from_type(t)).u32(static_cast<uint32_t>(t.value)).u32(0).u8(0xff).u16(t.num_links);
	r.links(t).write(fp);
}

void v30_trigger_write(PHYSFS_File *fp, const trigger &t)
{
	record_bytes r;
	r.u16(trigger_flags_from_type(t)).u8(t.num_links).u8(0).u32(static_cast<uint32_t>(t.value)).u32(0);
	r.links(t).write(fp);
}

void trigger_write(std::vector<uint8_t> &out, const trigger &t)
{
	trigger_record(t).append(out);
}

// The same field order as trigger_record, with zeros as filler.
void v31_trigger_write(PHYSFS_File *fp, const trigger &t)
{
	record_bytes r;
	r.u8(t.type).u8(t.flags).u8(t.num_links).u8(0).u32(static_cast<uint32_t>(t.value)).u32(0).links(t).write(fp);
}
#else
namespace
{

record_bytes trigger_record(const trigger &t)
{
	record_bytes r;
	r.u8(0).u16(t.flags).u32(static_cast<uint32_t>(t.value)).u32(0).u8(static_cast<uint8_t>(t.link_num)).u16(t.num_links);
	r.links(t);
	return r;
}

} // namespace

void trigger_write(PHYSFS_File *fp, const trigger &t)
{
	trigger_record(t).write(fp);
}

void trigger_write(std::vector<uint8_t> &out, const trigger &t)
{
	trigger_record(t).append(out);
}

void v31_trigger_write(PHYSFS_File *fp, const trigger &t)
{
	// The first of the flag bits that has a kind.
	static constexpr std::pair<uint16_t, uint8_t> kinds[] = {
	    {TRIGGER_CONTROL_DOORS, 0},
	    {TRIGGER_MATCEN, 2},
	    {TRIGGER_EXIT, 3},
	    {TRIGGER_SECRET_EXIT, 4},
	    {TRIGGER_ILLUSION_OFF, 5},
	    {TRIGGER_ILLUSION_ON, 6},
	};
	// Flags without a listed bit keep kind 0, the same as door control.
	uint8_t kind = 0;
	for (const auto &[bit, k] : kinds)
		if (t.flags & bit)
		{
			kind = k;
			break;
		}
	constexpr uint8_t one_shot = 2;
	record_bytes r;
	r.u8(kind).u8((t.flags & TRIGGER_ONE_SHOT) ? one_shot : 0).u8(static_cast<uint8_t>(t.num_links)).u8(0);
	r.u32(static_cast<uint32_t>(t.value)).u32(0).links(t).write(fp);
}
#endif // VK_GAME == 2

} // namespace vks
