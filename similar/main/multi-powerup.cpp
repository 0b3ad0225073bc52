/*
 * The powerups of network games: which may exist, and the level inventory
 * with which the host puts back the powerups that the level ran out of.
 */
#include "multi.h"

#include "multi-robots.h"
#include "multi-world.h"

#include "cntrlcen.h"
#include "console.h"
#include "game.h"
#include "gameseq.h"
#include "segment.h"
#include "vclip.h"
#include "net_udp.h"
#include "object.h"
#include "player.h"
#include "powerup.h"
#include "weapon.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "collide.h"
#include "fireball.h"
#if VK_GAME == 2
#include "thief.h"
#endif // VK_GAME == 2

namespace vks
{

namespace
{

// A mine has two numbers: one as a weapon lying in the level, here 16 or 38, and one as the
// powerup that supplies it, 17 or 42. The inventory adds both forms up under the powerup number.
constexpr uint8_t WEAPON_PROXIMITY_BOMB = 16, WEAPON_SMART_MINE = 38;
constexpr uint8_t POWERUP_PROXIMITY = 17, POWERUP_SMART_MINE = 42, POWERUP_VULCAN_AMMO = 22;
// The rounds one vulcan ammunition powerup holds.
constexpr unsigned VULCAN_AMMO_PACK = 98;
// A shortage lasting this long brings one powerup back.
constexpr vkc::fix RESPAWN_DELAY = F1_0 * 2;

// The bit of Netgame.AllowedItems that lets each powerup id exist, or -1
// for ids that need none.
constexpr int allowed_bit(unsigned id)
{
	// Ids that share a bit are a single item and its pack of four, such as 18 and 19, so they are
	// allowed or forbidden together. Vulcan ammunition has no bit here, because
	// multi_powerup_is_allowed decides it by the guns that use it.
	switch (id)
	{
	case 3:
		return 0;
	case 12:
		return 1;
	case 13:
		return 2;
	case 14:
		return 3;
	case 15:
		return 4;
	case 16:
		return 5;
	case 18:
	case 19:
		return 6;
	case 17:
		return 7;
	case 20:
		return 8;
	case 21:
		return 9;
	case 23:
		return 10;
	case 25:
		return 11;
#if VK_GAME == 2
	case 32:
		return 12;
	case 28:
		return 13;
	case 29:
		return 14;
	case 30:
		return 15;
	case 31:
		return 16;
	case 38:
	case 39:
		return 17;
	case 40:
	case 41:
		return 18;
	case 42:
		return 19;
	case 43:
	case 44:
		return 20;
	case 45:
		return 21;
	case 36:
		return 22;
	case 35:
		return 23;
	case 34:
		return 24;
	case 37:
		return 25;
#endif // VK_GAME == 2
	default:
		return -1;
	}
}

// The laser level ships start with sits in the lowest bits of the granted items: three bits in
// game 2, which has more levels, and two in game 1.
unsigned granted_laser_level()
{
#if VK_GAME == 2
	return Netgame.SpawnGrantedItems & 7;
#else
	return Netgame.SpawnGrantedItems & 3;
#endif // VK_GAME == 2
}

// The condition for keeping a level inventory. Co-operative games are left out, so nothing is
// counted or put back for them.
bool network_and_not_coop()
{
	return (Game_mode & GM_NETWORK) && !(Game_mode & GM_MULTI_COOP);
}

// Adds to the current stock of one powerup id. An id beyond the table is ignored, so callers can
// pass ids straight from objects.
void count(unsigned id, uint32_t n)
{
	if (id < MultiLevelInv.Current.size())
		MultiLevelInv.Current[id] += n;
}

// What one powerup object of the level stands for.
void count_level_powerup(const object &o)
{
	const unsigned id = o.id;
	// These ids are not kept in stock. What passes is 3, 10 to 23, 25 and 28 to 47.
	if (id < 3 || id > 47 || (id >= 4 && id <= 9) || id == 24 || id == 26 || id == 27)
		return;
	switch (id)
	{
	// A pack is booked as four of the single item, whose id is one lower: a powerup 19 adds 4 to
	// entry 18. Shortages are thus reckoned in single items, whichever form they lie about in.
	case 11:
	case 19:
	case 39:
	case 41:
	case 44:
		count(id - 1, 4);
		return;
	case 13:
	case 28:
		// These two guns bring rounds with them, which go to the ammunition entry besides the gun
		// itself. A negative count is raised to 0 first, since it would turn into a huge number
		// when made unsigned.
		count(POWERUP_VULCAN_AMMO, static_cast<uint32_t>(std::max(o.ctype.powerup_info.count, 0)));
		count(id, 1);
		return;
	case POWERUP_PROXIMITY:
	case POWERUP_SMART_MINE:
		// One mine powerup holds four mines, while a mine already laid is counted as one by
		// MultiLevelInv_CountLevelPowerups.
		count(id, 4);
		return;
	case POWERUP_VULCAN_AMMO:
		// Ammunition is kept in rounds and not in packs, so that half-used supplies on ships can
		// be added to it.
		count(id, VULCAN_AMMO_PACK);
		return;
	default:
		count(id, 1);
		return;
	}
}

// What a playing ship carries.
void count_player_inventory(const object &ship)
{
	const player_info &pl = ship.ctype.player_info;
	const unsigned level = pl.laser_level;
	// Levels start at 0, so level 2 stands for three laser powerups. Above level 3 the ship is
	// taken to hold all four ordinary ones, as the level alone does not tell how many it picked
	// up.
	if (level <= 3)
		count(3, level + 1);
	else
	{
		count(3, 4);
		count(32, level - 2);
	}
	const auto has = [&pl](uint32_t flag)
	{ return (pl.powerup_flags & flag) != 0; };
	const auto owns = [&pl](unsigned slot)
	{ return (pl.primary_weapon_flags >> slot & 1) != 0; };
	if (has(PLAYER_FLAGS_QUAD_LASERS))
		count(12, 1);
	// Pairs of weapon slot and powerup id: a ship with bit 2 set adds one of id 14. Slots 0 and 5
	// are missing because the laser is counted by its level above.
	static constexpr uint8_t primaries[][2] = {{1, 13}, {2, 14}, {3, 15}, {4, 16}, {6, 28}, {7, 29}, {8, 30}, {9, 31}};
	for (const auto &[slot, id] : primaries)
		if (owns(slot))
			count(id, 1);
	// A cloak or invulnerability in use still counts as being in the level, so its replacement is
	// not due until the effect has ended.
	if (has(PLAYER_FLAGS_CLOAKED))
		count(23, 1);
	if (has(PLAYER_FLAGS_INVULNERABLE))
		count(25, 1);
#if VK_GAME == 2
	static constexpr std::pair<uint32_t, uint8_t> accessories[] = {{PLAYER_FLAGS_MAP_ALL, 33}, {PLAYER_FLAGS_CONVERTER, 34}, {PLAYER_FLAGS_AMMO_RACK, 35}, {PLAYER_FLAGS_AFTERBURNER, 36}, {PLAYER_FLAGS_HEADLIGHT, 37}};
	for (const auto &[flag, id] : accessories)
		if (has(flag))
			count(id, 1);
	// A flag being carried counts as present. Without this it would seem lost, and a second one
	// could be put into the level.
	if ((Game_mode & GM_CAPTURE) && has(PLAYER_FLAGS_HAS_TEAM_FLAG))
		count(get_team(ship.id) == 1 ? POW_FLAG_BLUE : POW_FLAG_RED, 1);
#endif // VK_GAME == 2
	count(POWERUP_VULCAN_AMMO, pl.vulcan_ammo);
	// The single-missile powerup of each secondary slot.
	static constexpr uint8_t secondaries[] = {10, 18, POWERUP_PROXIMITY, 20, 21, 38, 40, POWERUP_SMART_MINE, 43, 45};
	// The table has ten slots, but a ship may have fewer, so the loop ends at the shorter of the
	// two.
	for (unsigned slot = 0; slot < pl.secondary_ammo.size() && slot < std::size(secondaries); ++slot)
	{
#if VK_GAME == 2
		// In a hoard game this slot's count is not booked as proximity mines, in line with
		// multi_powerup_is_allowed, which refuses that powerup there.
		if (slot == PROXIMITY_INDEX && (Game_mode & GM_HOARD))
			continue;
#endif // VK_GAME == 2
		count(secondaries[slot], pl.secondary_ammo[slot]);
	}
}

// How many extra copies of a level powerup a network game places: the
// field of Netgame.DuplicatePowerups for its class, 0 for the others.
unsigned duplicates_of(unsigned id)
{
	// The setting packs three fields of three bits: primary weapons and vulcan ammunition lowest,
	// then secondary weapons, then accessories. A value of 10 gives two extra copies in the first
	// class, one in the second and none in the third. No field can exceed 7.
	const unsigned d = Netgame.DuplicatePowerups;
	if (id == 3 || (id >= 12 && id <= 16) || id == 22 || (id >= 28 && id <= 32))
		return d & 7;
	if (id == 10 || id == 11 || (id >= 17 && id <= 21) || (id >= 38 && id <= 45))
		return d >> 3 & 7;
	if (id >= 33 && id <= 37)
		return d >> 6 & 7;
	return 0;
}

// Place e copies of a level powerup, copy i halfway towards vertex i of its
// segment, with its clip's frames spread over the copies.
void duplicate_powerup(const object &o, unsigned e, object_bitset &made)
{
	const segment &seg = segment_at(o.segnum);
	const vclip_info vc = o.rtype.vclip_info;
	// A clip number outside the table gives 0 frames, which the test further down uses to avoid
	// dividing by zero.
	const unsigned frames = vc.vclip_num >= 0 && static_cast<std::size_t>(vc.vclip_num) < Vclip.size() ? Vclip[static_cast<std::size_t>(vc.vclip_num)].num_frames : 0;
	// The number of copies is at most 7, so i stays within the eight vertices of a segment. Vertex
	// 0 is not used.
	for (unsigned i = e; i >= 1; --i)
	{
		const vms_vector &corner = Vertices[static_cast<std::size_t>(seg.verts[i])];
		// Each coordinate is halved before the addition, as the sum of two large ones could
		// overflow.
		const vms_vector pos{o.pos.x / 2 + corner.x / 2, o.pos.y / 2 + corner.y / 2, o.pos.z / 2 + corner.z / 2};
		const imobjptridx_t copy = obj_create(OBJ_POWERUP, o.id, o.segnum, pos, nullptr, o.size, CT_POWERUP, MT_PHYSICS, RT_POWERUP);
		// When no more objects can be made, the copies placed so far stay and the rest are given
		// up.
		if (copy == object_none)
			return;
		object &c = *static_cast<object *>(copy);
		// Marked so that the caller's loop passes over it. A copy may land in a free slot that the
		// loop has yet to reach, and would then be copied again.
		made.set(static_cast<objnum_t>(&c - Objects.data()));
		c.mtype = o.mtype;
		c.rtype.vclip_info = vc;
		// With 10 frames and three copies starting from frame 0, copies 3, 2 and 1 begin at frames
		// 7, 5 and 2, so they do not turn in step.
		if (frames)
			c.rtype.vclip_info.framenum = static_cast<uint8_t>((frames * i / (e + 1) + vc.framenum) % frames);
		c.ctype.powerup_info = o.ctype.powerup_info;
	}
}

// A hostage has nobody to rescue it in a network game: a shield boost
// takes its place.
void replace_hostage(object &hostage, object_bitset &made)
{
	// The boost is made while the hostage still exists, because its place and segment are read
	// from it. The hostage is then deleted even when no boost could be made.
	const imobjptridx_t boost = obj_create(OBJ_POWERUP, POW_SHIELD_BOOST, hostage.segnum, hostage.pos, nullptr, Powerup_info[POW_SHIELD_BOOST].size, CT_POWERUP, MT_PHYSICS, RT_POWERUP);
	obj_delete(vmobjptridx(static_cast<objnum_t>(&hostage - Objects.data())));
	if (boost == object_none)
		return;
	object &b = *static_cast<object *>(boost);
	made.set(static_cast<objnum_t>(&b - Objects.data()));
	const int clip = Powerup_info[POW_SHIELD_BOOST].vclip_num;
	b.rtype.vclip_info.vclip_num = clip;
	b.rtype.vclip_info.frametime = clip >= 0 && static_cast<std::size_t>(clip) < Vclip.size() ? Vclip[static_cast<std::size_t>(clip)].frame_time : 0;
	b.rtype.vclip_info.framenum = 0;
	b.mtype.phys_info.velocity = {};
	b.mtype.phys_info.mass = F1_0;
	b.mtype.phys_info.drag = 512;
}

} // namespace

// The stock per powerup id: Initial is what the level started with, Current what the last count
// found, and RespawnTimer how long a shortage has lasted. Entries are in single items, except
// vulcan ammunition, which is in rounds.
multi_level_inv MultiLevelInv;

// Both masks use the bit order of Netgame.AllowedItems. The switch settles ids that depend on the
// game mode, the laser level or another item; those that leave it by a break must still pass the
// bit test at the end.
bool multi_powerup_is_allowed(unsigned id, uint32_t allowed, uint32_t granted)
{
	const unsigned laser = granted_laser_level();
	switch (id)
	{
	case 3:
#if VK_GAME == 2
		// Ships that already start at level 3 or above have no use for an ordinary laser powerup.
		if (laser > 2)
#else
		if (laser == 3)
#endif // VK_GAME == 2
			return false;
		break;
	case 32:
		if (laser > 4)
			return false;
		break;
	case POWERUP_VULCAN_AMMO:
#if VK_GAME == 2
		// Ammunition is wanted as long as one of the guns firing it is allowed. The granted items
		// are not taken off here: a ship that starts with the gun still runs out of rounds.
		return (allowed & (1u << 2 | 1u << 13)) != 0;
#else
		return (allowed & 1u << 2) != 0;
#endif // VK_GAME == 2
	case 4:
	case 5:
	case 6:
		return (Game_mode & GM_MULTI_COOP) != 0;
#if VK_GAME == 2
	case POWERUP_PROXIMITY:
		if (Game_mode & GM_HOARD)
			return false;
		break;
	case 46:
	case 47:
		return (Game_mode & GM_CAPTURE) != 0;
#endif // VK_GAME == 2
	default:
		break;
	}
	const int bit = allowed_bit(id);
	// An item that ships start with is not also placed in the level. Id 14 uses bit 3, so it needs
	// that bit set in the allowed mask and clear in the granted one.
	return bit < 0 || ((allowed & ~granted) >> bit & 1) != 0;
}

// Moves the granted bits to the places they have in the allowed mask, then asks the function
// above. In game 2, bits 3 to 7 go to 1 to 5, bits 8 to 11 go to 13 to 16, and bits 12 to 15 go to
// 22 to 25. The laser level in the lowest bits is left out, since it is read separately.
bool multi_powerup_is_allowed(unsigned id, uint32_t allowed)
{
	const unsigned g = Netgame.SpawnGrantedItems;
	uint32_t granted = 0;
#if VK_GAME == 2
	for (unsigned b = 3; b <= 7; ++b)
		granted |= (g >> b & 1u) << (b - 2);
	for (unsigned b = 8; b <= 11; ++b)
		granted |= (g >> b & 1u) << (b + 5);
	for (unsigned b = 12; b <= 15; ++b)
		granted |= (g >> b & 1u) << (b + 10);
#else
	for (unsigned b = 2; b <= 6; ++b)
		granted |= (g >> b & 1u) << (b - 1);
#endif // VK_GAME == 2
	return multi_powerup_is_allowed(id, allowed, granted);
}

// Outside a network game nothing is granted, whatever Netgame still holds.
unsigned multi_spawn_granted_items()
{
	return (Game_mode & GM_NETWORK) ? Netgame.SpawnGrantedItems : 0;
}

unsigned map_granted_flags_to_laser_level(unsigned g)
{
#if VK_GAME == 2
	return g & 7;
#else
	return g & 3;
#endif // VK_GAME == 2
}

// Each pair is a bit of the granted items and the player flag it turns on; the weapons and the
// laser level have functions of their own.
uint32_t map_granted_flags_to_player_flags(unsigned g)
{
#if VK_GAME == 2
	static constexpr std::pair<unsigned, uint32_t> flags[] = {{3, PLAYER_FLAGS_QUAD_LASERS}, {12, PLAYER_FLAGS_AFTERBURNER}, {13, PLAYER_FLAGS_AMMO_RACK}, {14, PLAYER_FLAGS_CONVERTER}, {15, PLAYER_FLAGS_HEADLIGHT}};
#else
	static constexpr std::pair<unsigned, uint32_t> flags[] = {{2, PLAYER_FLAGS_QUAD_LASERS}};
#endif // VK_GAME == 2
	uint32_t r = 0;
	for (const auto &[bit, flag] : flags)
		if (g >> bit & 1)
			r |= flag;
	return r;
}

uint16_t map_granted_flags_to_primary_weapon_flags(unsigned g)
{
	unsigned r = 0;
#if VK_GAME == 2
	// Vulcan to fusion (slots 1-4), then gauss to omega (slots 6-9).
	r |= (g >> 4 & 0xf) << 1;
	// Granted bits 4 and 8, a value of 0x110, give weapon slots 1 and 6, or 0x42.
	r |= (g >> 8 & 0xf) << 6;
#else
	r |= (g >> 3 & 0xf) << 1;
#endif // VK_GAME == 2
	return static_cast<uint16_t>(r);
}

// Each granted gun that fires these rounds brings 196 of them, two packs' worth, so a ship granted
// both in game 2 starts with 392.
uint16_t map_granted_flags_to_vulcan_ammo(unsigned g)
{
	constexpr unsigned rounds = 196;
#if VK_GAME == 2
	return static_cast<uint16_t>((g >> 4 & 1) * rounds + (g >> 8 & 1) * rounds);
#else
	return static_cast<uint16_t>((g >> 3 & 1) * rounds);
#endif // VK_GAME == 2
}

// Makes a freshly loaded level fit for the network game in one pass: objects are removed,
// exchanged or copied, and the result is then recorded as the level's full stock.
void multi_prep_level_objects()
{
	// Only a co-operative game keeps the level's robots and what else
	// the players do not share.
	if (!(Game_mode & GM_MULTI_COOP))
		multi_delete_extra_objects();
	const uint32_t allowed = Netgame.AllowedItems;
	// At most three cloaks and three invulnerabilities stay. A forbidden kind starts with none
	// left, so the loop turns all of its powerups into shields.
	unsigned cloaks = allowed >> 10 & 1 ? 3 : 0, invulnerabilities = allowed >> 11 & 1 ? 3 : 0;
	object_bitset made;
	made.reset();
	// The end is fixed before anything is added, so objects appended later are not visited. Those
	// that fill a gap below it are caught by the made set.
	const objnum_t end = Objects.get_count();
	for (objnum_t i = 0; i < end; ++i)
	{
		if (made.test(i))
			continue;
		object &o = Objects.data()[i];
		if (o.type == OBJ_HOSTAGE && !(Game_mode & GM_MULTI_COOP))
		{
			replace_hostage(o, made);
			continue;
		}
		if (o.type != OBJ_POWERUP)
			continue;
		// This comes before the limit below, so that a former extra life takes up one of the three
		// invulnerabilities.
		if (o.id == POW_EXTRA_LIFE)
			set_powerup_id(o, POW_INVULNERABILITY);
		if (o.id == POW_CLOAK || o.id == POW_INVULNERABILITY)
		{
			unsigned &left = o.id == POW_CLOAK ? cloaks : invulnerabilities;
			// In a level with five cloaks the first three keep their form and the last two become
			// shields.
			if (left)
				--left;
			else
				bash_to_shield(o);
			continue;
		}
		if (!multi_powerup_is_allowed(o.id, allowed))
		{
			bash_to_shield(o);
			continue;
		}
		// Copies are made only of powerups that passed all the tests above, so a forbidden item is
		// not multiplied.
		if (const unsigned e = duplicates_of(o.id))
			duplicate_powerup(o, e, made);
	}
	// Counting comes last, so the stock includes the copies and leaves out what was turned into
	// shields.
	MultiLevelInv_InitializeCount();
}

void MultiLevelInv_CountLevelPowerups()
{
	if (!network_and_not_coop())
		return;
	// Counting starts from zero each time; otherwise every recount would add the level's contents
	// once more.
	MultiLevelInv.Current.fill(0);
	for (objnum_t i = 0; i < Objects.get_count(); ++i)
	{
		const object &o = Objects.data()[i];
		if (o.type == OBJ_WEAPON && o.id == WEAPON_PROXIMITY_BOMB)
			count(POWERUP_PROXIMITY, 1);
		else if (o.type == OBJ_WEAPON && o.id == WEAPON_SMART_MINE)
			count(POWERUP_SMART_MINE, 1);
		else if (o.type == OBJ_POWERUP)
			count_level_powerup(o);
	}
}

// Takes the present contents of the level as the amount to be kept up, and forgets the shortages
// measured so far.
void MultiLevelInv_InitializeCount()
{
	MultiLevelInv_CountLevelPowerups();
	MultiLevelInv.Initial = MultiLevelInv.Current;
	MultiLevelInv.RespawnTimer.fill(0);
}

// Finds what still exists anywhere: lying in the level, aboard playing ships and, in game 2 with
// robots, among the stolen items. Items that only changed hands are therefore not replaced. Ghosts
// are skipped, as they are not of the player type.
void MultiLevelInv_Recount()
{
	MultiLevelInv_CountLevelPowerups();
	for (unsigned p = 0; p < MAX_PLAYERS; ++p)
	{
		if (Players[p].connected != CONN_STATE_PLAYING || Players[p].objnum >= Objects.get_count())
			continue;
		const object &ship = Objects.data()[Players[p].objnum];
		if (ship.type == OBJ_PLAYER)
			count_player_inventory(ship);
	}
#if VK_GAME == 2
	if (Game_mode & GM_MULTI_ROBOTS)
		for (const uint8_t id : Stolen_items)
			if (id == 0 || (id >= 3 && id <= 49))
				count(id, id == POWERUP_PROXIMITY || id == POWERUP_SMART_MINE ? 4 : 1);
#endif // VK_GAME == 2
}

// Tells whether one more powerup of this id fits into the stock. It relies on Current, so a count
// has to come first.
bool MultiLevelInv_AllowSpawn(unsigned type)
{
	if ((Game_mode & GM_MULTI_COOP) || Control_center_destroyed || Network_status == NET_STATUS_ENDLEVEL)
		return false;
	// What the level did not have at its start is not brought in later.
	if (type >= MultiLevelInv.Initial.size() || MultiLevelInv.Initial[type] == 0)
		return false;
	const uint32_t initial = MultiLevelInv.Initial[type], current = MultiLevelInv.Current[type];
	// The amounts are unsigned, so a surplus must be ruled out before the subtraction below.
	if (initial < current)
		return false;
	// The shortage must cover a whole powerup. With 196 rounds at the start and 120 left, 76 are
	// missing and nothing happens; at 98 left, a full pack is due. Mines wait until four are gone.
	const uint32_t needed = type == POWERUP_VULCAN_AMMO ? VULCAN_AMMO_PACK : type == POWERUP_PROXIMITY || type == POWERUP_SMART_MINE ? 4
	                                                                                                                                 : 1;
	return initial - current >= needed;
}

// Meant to be called again and again, with the time to add to the timers as its argument. Only
// player 0 acts, so a missing powerup is not replaced by several machines at once.
void MultiLevelInv_Repopulate(vkc::fix frequency)
{
	if (Player_num != 0 || !network_and_not_coop() || Control_center_destroyed || Network_status == NET_STATUS_ENDLEVEL)
		return;
	MultiLevelInv_Recount();
	for (unsigned id = 0; id < MultiLevelInv.RespawnTimer.size(); ++id)
	{
		vkc::fix &timer = MultiLevelInv.RespawnTimer[id];
		if (!MultiLevelInv_AllowSpawn(id))
		{
			// A shortage that ends, even briefly, starts again from zero, so only one that lasts
			// the full delay counts.
			timer = 0;
			continue;
		}
		timer += frequency;
		// Called with half a second, the fourth call in a row reaches the delay. The timer then
		// restarts, so a larger shortage is made good one powerup at a time.
		if (timer < RESPAWN_DELAY)
			continue;
		con_printf(CON_VERBOSE, "MultiLevelInv_Repopulate type: %i - Init: %i Cur: %i", id, static_cast<int>(MultiLevelInv.Initial[id]), static_cast<int>(MultiLevelInv.Current[id]));
		timer = 0;
#if VK_GAME == 2
		maybe_drop_net_powerup(static_cast<uint8_t>(id), false, true);
#endif // VK_GAME == 2
	}
}

namespace
{

#if VK_GAME == 2
constexpr unsigned HIGHEST_LASER_LEVEL = 5;
// Offsets of the inventory message: the secondary slots' counts in message
// order (homing, concussion, smart, mega, proximity, flash, guided, smart
// mine, mercury, earthshaker), then the vulcan rounds and the flags.
constexpr uint8_t inventory_slots[] = {1, 0, 3, 4, 2, 5, 6, 7, 8, 9};
// The primary weapons take two bytes here, the ten secondary counts fill 5 to 14, and the flags
// end at byte 20.
constexpr std::size_t INV_PRIMARY = 2, INV_LASER = 4, INV_SECONDARY = 5, INV_VULCAN = 15, INV_FLAGS = 17;
#else
constexpr unsigned HIGHEST_LASER_LEVEL = 3;
constexpr uint8_t inventory_slots[] = {1, 0, 3, 4, 2};
// The primary weapons fit one byte in game 1, so everything after them moves up; the flags end at
// byte 14.
constexpr std::size_t INV_PRIMARY = 2, INV_LASER = 3, INV_SECONDARY = 4, INV_VULCAN = 9, INV_FLAGS = 11;
#endif // VK_GAME == 2

void put_u32(uint8_t *p, uint32_t v)
{
	for (unsigned i = 0; i < 4; ++i)
		p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The span must hold four bytes from the given offset. Each byte is widened before its shift,
// since a top byte of 128 or more would overflow a signed int.
uint32_t get_u32(std::span<const uint8_t> m, std::size_t at)
{
	return static_cast<uint32_t>(m[at]) | static_cast<uint32_t>(m[at + 1]) << 8 | static_cast<uint32_t>(m[at + 2]) << 16 | static_cast<uint32_t>(m[at + 3]) << 24;
}

// A ship's inventory into a message from the offset of its primary
// weapons on (the inventory and the death messages lay it out alike), and
// back; an inventory above the highest laser level is not taken.
void put_inventory(uint8_t *m, const player_info &pl)
{
	// The offsets are those of the inventory message, so its start is taken off to let the same
	// code write at another place in the death message.
	const std::size_t base = INV_PRIMARY;
	m[INV_PRIMARY - base] = static_cast<uint8_t>(pl.primary_weapon_flags);
#if VK_GAME == 2
	m[INV_PRIMARY + 1 - base] = static_cast<uint8_t>(pl.primary_weapon_flags >> 8);
#endif // VK_GAME == 2
	m[INV_LASER - base] = pl.laser_level;
	for (std::size_t i = 0; i < std::size(inventory_slots); ++i)
		m[INV_SECONDARY + i - base] = pl.secondary_ammo[inventory_slots[i]];
	m[INV_VULCAN - base] = static_cast<uint8_t>(pl.vulcan_ammo);
	m[INV_VULCAN + 1 - base] = static_cast<uint8_t>(pl.vulcan_ammo >> 8);
	put_u32(&m[INV_FLAGS - base], pl.powerup_flags);
}

bool inventory_fits(std::span<const uint8_t> m)
{
	// Callers ask this before take_inventory, so a refused message leaves the ship as it was.
	return m[INV_LASER - INV_PRIMARY] <= HIGHEST_LASER_LEVEL;
}

void take_inventory(std::span<const uint8_t> m, player_info &pl)
{
	const std::size_t base = INV_PRIMARY;
#if VK_GAME == 2
	pl.primary_weapon_flags = static_cast<uint16_t>(m[INV_PRIMARY - base] | m[INV_PRIMARY + 1 - base] << 8);
#else
	pl.primary_weapon_flags = m[INV_PRIMARY - base];
#endif // VK_GAME == 2
	pl.laser_level = m[INV_LASER - base];
	// Undoes the order used in writing: the first count in the message belongs to slot 1, the
	// second to slot 0.
	for (std::size_t i = 0; i < std::size(inventory_slots); ++i)
		pl.secondary_ammo[inventory_slots[i]] = m[INV_SECONDARY + i - base];
	pl.vulcan_ammo = static_cast<uint16_t>(m[INV_VULCAN - base] | m[INV_VULCAN + 1 - base] << 8);
	pl.powerup_flags = get_u32(m, INV_FLAGS - base);
}

// The death message: the player, how the ship left, its inventory, then
// the objects its contents became on the sender, at most this many.
#if VK_GAME == 2
constexpr std::size_t DERES_COUNT = 22, DERES_OBJECTS = 23, DERES_MAX_OBJECTS = 40;
#else
constexpr std::size_t DERES_COUNT = 16, DERES_OBJECTS = 17, DERES_MAX_OBJECTS = 20;
#endif // VK_GAME == 2
// The inventory starts one byte later than in the inventory message, because byte 2 tells how the
// ship left.
constexpr std::size_t DERES_INVENTORY = 3;

// The ship of a player in the game other than the local one, or null.
object *remote_ship(unsigned pnum)
{
	// The range tests come first because the number is then used as an index. The local player is
	// refused, so a message cannot overwrite the ship flown on this machine.
	if (pnum >= N_players || pnum >= MAX_PLAYERS || pnum == Player_num || Players[pnum].objnum >= Objects.get_count())
		return nullptr;
	return &Objects.data()[Players[pnum].objnum];
}

} // namespace

void multi_send_player_inventory(int priority)
{
	// Only a ship in a level being played has an inventory to tell.
	if (Network_status != NET_STATUS_PLAYING)
		return;
	const objnum_t n = Players[Player_num].objnum;
	if (n >= Objects.get_count())
		return;
	const player_info &pl = Objects.data()[n].ctype.player_info;
	multibuf.fill(0);
	multibuf[0] = MULTI_PLAYER_INV;
	multibuf[1] = static_cast<uint8_t>(Player_num);
	put_inventory(&multibuf[INV_PRIMARY], pl);
	_multi_send_data(multibuf.data(), message_length[MULTI_PLAYER_INV], priority);
}

void multi_do_player_inventory(unsigned pnum, std::span<const uint8_t> message)
{
	object *const ship = remote_ship(pnum);
	if (!ship || !inventory_fits(message.subspan(INV_PRIMARY)))
		return;
	take_inventory(message.subspan(INV_PRIMARY), ship->ctype.player_info);
}

// To be called after the ship's contents were dropped, as it reports the objects listed in
// Net_create_objnums and then empties that list.
void multi_send_player_deres(deres_type_t type)
{
	if (!(Game_mode & GM_NETWORK))
		return;
	// The death changes the set of objects, so a transfer of objects under way has its place set
	// back.
	if (Network_send_objects)
		Network_send_objnum = -1;
	const objnum_t n = Players[Player_num].objnum;
	if (n >= Objects.get_count())
		return;
	// The position goes out before the shared buffer is filled with the death message, so the
	// others learn where the ship was before they drop its contents.
	multi_send_position(n);
	const player_info &pl = Objects.data()[n].ctype.player_info;
	multibuf.fill(0);
	multibuf[0] = MULTI_PLAYER_DERES;
	multibuf[1] = static_cast<uint8_t>(Player_num);
	multibuf[2] = static_cast<uint8_t>(type);
	put_inventory(&multibuf[DERES_INVENTORY], pl);
	const std::size_t count = std::min<std::size_t>(Net_create_loc, DERES_MAX_OBJECTS);
	multibuf[DERES_COUNT] = static_cast<uint8_t>(count);
	for (std::size_t i = 0; i < DERES_MAX_OBJECTS; ++i)
	{
		const uint16_t made = i < count ? Net_create_objnums[i] : 0;
		// Unused places hold 0xffff, and so does object 0. The receiver reads that as -1 and maps
		// nothing for it.
		const uint16_t v = made ? made : 0xffff;
		multibuf[DERES_OBJECTS + 2 * i] = static_cast<uint8_t>(v);
		multibuf[DERES_OBJECTS + 2 * i + 1] = static_cast<uint8_t>(v >> 8);
		// The object is recorded as this player's own under its own number, the name by which
		// other machines will know it.
		if (made)
			map_objnum_local_to_local(made);
	}
	Net_create_loc = 0;
	_multi_send_data(multibuf.data(), message_length[MULTI_PLAYER_DERES], MULTI_PRIO_ACKED);
	if (pl.powerup_flags & PLAYER_FLAGS_CLOAKED)
		multi_send_decloak();
	multi_strip_robots(Player_num);
}

void multi_do_player_deres(unsigned pnum, std::span<const uint8_t> message)
{
	// Only a player's own machine tells of its ship's death.
	const unsigned p = message[1];
	object *const ship = p == pnum ? remote_ship(p) : nullptr;
	// Everything is tested before anything changes. The object count matters most, since it bounds
	// how many numbers are read from the message further down.
	if (!ship || (ship->type != OBJ_PLAYER && ship->type != OBJ_GHOST) || message[2] > static_cast<uint8_t>(deres_type_t::drop) || message[DERES_COUNT] > DERES_MAX_OBJECTS || !inventory_fits(message.subspan(DERES_INVENTORY)))
		return;
	if (Network_send_objects)
		Network_send_objnum = -1;
	player_info &pl = ship->ctype.player_info;
	// The ship needs the sender's inventory before it drops its contents; with an outdated one the
	// two machines would make different objects.
	take_inventory(message.subspan(DERES_INVENTORY), pl);
	// The same eggs as on the sender (the random numbers are shared); the
	// sender's numbers of those it also made are mapped, and what only
	// this machine made goes.
	Net_create_loc = 0;
	drop_player_eggs(*ship);
	const std::size_t made = std::min<std::size_t>(Net_create_loc, MAX_NET_CREATE_OBJECTS), told = message[DERES_COUNT];
	for (std::size_t i = 0; i < made; ++i)
	{
		const uint16_t local = Net_create_objnums[i];
		if (local >= Objects.get_count())
			continue;
		// If five objects were made here and the sender told of three, the last two are marked to
		// be removed.
		if (i >= told)
		{
			Objects.data()[local].flags |= OF_SHOULD_BE_DEAD;
			continue;
		}
		const int16_t remote = static_cast<int16_t>(message[DERES_OBJECTS + 2 * i] | message[DERES_OBJECTS + 2 * i + 1] << 8);
		// A remote number of -1 marks an unused place. For the others the pair is recorded, so
		// later messages about the sender's object find this one.
		if (remote >= 1 && local != 0)
			map_objnum_local_to_remote(local, static_cast<unsigned>(remote), static_cast<int>(p));
	}
	Net_create_loc = 0;
	if (message[2] == static_cast<uint8_t>(deres_type_t::drop))
		create_player_appearance_effect(*ship);
	else
	{
		explode_badass_player(*ship);
		// The ship's object has to live on as a ghost, so a mark for removal must not outlast the
		// explosion.
		ship->flags &= ~OF_SHOULD_BE_DEAD;
		multi_make_player_ghost(p);
	}
	// These flags are cleared only now, as the dropping of the contents above still has to see
	// them.
	pl.powerup_flags &= ~(PLAYER_FLAGS_INVULNERABLE | PLAYER_FLAGS_HAS_TEAM_FLAG | PLAYER_FLAGS_CLOAKED);
}

// Sends the complete flag word of the given player's ship, who need not be the local one;
// receivers replace theirs with it.
void multi_send_flags(uint8_t pnum)
{
#if VK_GAME == 2
	if (pnum >= MAX_PLAYERS || Players[pnum].objnum >= Objects.get_count())
		return;
	multibuf[0] = MULTI_FLAGS;
	multibuf[1] = pnum;
	put_u32(&multibuf[2], Objects.data()[Players[pnum].objnum].ctype.player_info.powerup_flags);
	_multi_send_data(multibuf.data(), message_length[MULTI_FLAGS], MULTI_PRIO_ACKED);
#else
	// Game 1 has no flags message: the inventory carries the flags.
	(void)pnum;
#endif // VK_GAME == 2
}

#if VK_GAME == 2
void multi_send_flags(unsigned pnum)
{
	multi_send_flags(static_cast<uint8_t>(pnum));
}

void multi_do_flags(unsigned pnum, std::span<const uint8_t> message)
{
	// The flags follow the message type and the player number. A message about the local player is
	// ignored, as remote_ship gives null for it.
	if (object *const ship = remote_ship(pnum))
		ship->ctype.player_info.powerup_flags = get_u32(message, 2);
}
#endif // VK_GAME == 2

} // namespace vks
