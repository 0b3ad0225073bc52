/*
 * Triggers: the records, their level-file layouts, and what firing shares
 * between the games: who may fire a trigger and its linked sides.
 */
#include "trigger.h"
#include "trigger-local.h"

#include "game.h"
#include "levelbytes.h"
#include "player.h"
#include "robot.h"

#include <stdexcept>

namespace vks
{

trigger_array Triggers;

trigger_array &get_array(const trigger *)
{
	return Triggers;
}

bool trigger_player_may_fire(unsigned pnum)
{
	if (pnum >= MAX_PLAYERS)
		return false;
	return !(Game_mode & GM_NETWORK) || Players[pnum].connected == CONNECT_PLAYING;
}

bool trigger_fired_by(const object &obj)
{
	if (obj.type == OBJ_PLAYER)
		return obj.id == Player_num;
#if VK_GAME == 2
	if (obj.type == OBJ_ROBOT)
		return obj.id < MAX_ROBOT_TYPES && Robot_info[obj.id].companion;
#endif // VK_GAME == 2
	return false;
}

wall *trigger_link_wall(segnum_t segnum, int sidenum)
{
	if (sidenum < 0 || static_cast<unsigned>(sidenum) >= MAX_SIDES_PER_SEGMENT)
		return nullptr;
	const wallnum_t w = segment_at(segnum).sides[static_cast<unsigned>(sidenum)].wall_num;
	if (w == wall_none)
		return nullptr;
	return &*valptridx<wall>::vmptr(w);
}

void trigger_links_read(serial::byte_reader &b, trigger &t)
{
	for (auto &s : t.seg)
		s = b.le_u16();
	for (auto &s : t.side)
		s = b.le_s16();
}

#if VK_GAME == 2
namespace
{

// The old records name their kind by flag bits and their one-shot bit.
void convert_old_flags(trigger &t, uint16_t flags)
{
	t.type = trigger_type_from_flags(flags & ~TRIGGER_ON);
	t.flags = (flags & TRIGGER_ONE_SHOT) ? TRGF_ONE_SHOT : 0;
}

} // namespace

trigger_kind_t trigger_type_from_flags(uint16_t flags)
{
	if (flags & TRIGGER_CONTROL_DOORS)
		return TRG_OPEN_DOOR;
	if (flags & (TRIGGER_SHIELD_DAMAGE | TRIGGER_ENERGY_DRAIN))
		throw std::runtime_error("unsupported trigger type");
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
	b.skip(1);
	t.value = b.le_s32();
	b.skip(4);
	trigger_links_read(b, t);
}

void v29_trigger_read_as_v31(serial::byte_reader &b, trigger &t)
{
	b.skip(1); // type
	const uint16_t flags = b.le_u16();
	t.value = b.le_s32();
	b.skip(4); // time
	b.skip(1); // link_num
	const int16_t num_links = b.le_s16();
	t.num_links = static_cast<uint8_t>(num_links);
	trigger_links_read(b, t);
	convert_old_flags(t, flags);
	if (num_links < 0 || num_links > static_cast<int>(MAX_WALLS_PER_LINK))
		t.num_links = 0xff; // refused by the loader's link check
}

void v30_trigger_read_as_v31(serial::byte_reader &b, trigger &t)
{
	const uint16_t flags = b.le_u16();
	t.num_links = b.u8();
	b.skip(1);
	t.value = b.le_s32();
	b.skip(4);
	trigger_links_read(b, t);
	convert_old_flags(t, flags);
}
#endif // VK_GAME == 2

} // namespace vks
