/*
 * The player records.
 */
#include "player.h"

#include <cstddef>
#include <type_traits>

namespace vks {

// Holds the player records and converts a stored record between byte orders. player_rw_swap passes
// the listed fields to swap_bytes, which reverses them in place, so a second call with swap set
// restores the record.
std::array<player, MAX_PLAYER_RECORDS> Players;
unsigned Player_num;
unsigned N_players = 1;

namespace
{

template <typename T>
void swap_bytes(T &v)
{
	static_assert(std::is_integral_v<T>);
	using U = std::make_unsigned_t<T>;
	// Works on the unsigned type so that shifting a negative value brings in zeros. For the 16-bit
	// 0x1234, r becomes 0x34 and then 0x3412.
	U u = static_cast<U>(v), r = 0;
	for (std::size_t i = 0; i < sizeof(T); ++i, u >>= 8)
		r = static_cast<U>(r << 8 | (u & 0xff));
	v = static_cast<T>(r);
}

} // namespace

void player_rw_swap(player_rw &p, int swap)
{
	if (!swap)
		return;
	swap_bytes(p.objnum);
	swap_bytes(p.n_packets_got);
	swap_bytes(p.n_packets_sent);
	swap_bytes(p.flags);
	swap_bytes(p.energy);
	swap_bytes(p.shields);
	swap_bytes(p.killer_objnum);
#if VK_GAME == 2
	// This field exists in game 2 only, so the two games' records differ in layout.
	swap_bytes(p.primary_weapon_flags);
#endif // VK_GAME == 2
	swap_bytes(p.vulcan_ammo);
	for (uint16_t &a : p.secondary_ammo)
		swap_bytes(a);
	swap_bytes(p.last_score);
	swap_bytes(p.score);
	swap_bytes(p.time_level);
	swap_bytes(p.time_total);
	swap_bytes(p.cloak_time);
	swap_bytes(p.invulnerable_time);
#if VK_GAME == 2
	swap_bytes(p.KillGoalCount);
#endif // VK_GAME == 2
	swap_bytes(p.net_killed_total);
	swap_bytes(p.net_kills_total);
	swap_bytes(p.num_kills_level);
	swap_bytes(p.num_kills_total);
	swap_bytes(p.num_robots_level);
	swap_bytes(p.num_robots_total);
	swap_bytes(p.hostages_rescued_total);
	swap_bytes(p.hostages_total);
	swap_bytes(p.homing_object_dist);
}

} // namespace vks
