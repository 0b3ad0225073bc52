/*
 * Weapon types and the local player's weapons: the weapon records of the
 * game tables, the slot tables, selection by key, cycling and automatic
 * selection by the pilot's orders, pickups of weapons and ammunition, and
 * dropping weapons as powerups.
 */
#include "weapon.h"

#include "digi.h"
#include "frametime.h"
#include "game.h"
#include "gamepal.h"
#include "hudmsg.h"
#include "kconfig.h"
#include "laser.h"
#include "multi.h"
#include "newdemo.h"
#include "newmenu.h"
#include "physfs-serial.h"
#include "playsave.h"
#include "powerup.h"
#include "text.h"
#include "vclip.h"

#include <algorithm>
#include <stdexcept>

namespace vks {

// Selections, pickups and drops all meet in the local player's player_info, while the costs of a
// shot come from these records, reached through the slot tables. A query turns stock and costs
// into has_weapon_result bits, the pilot's order ranks the slots, and select_primary_weapon or
// select_secondary_weapon makes the switch. A switch wanted while the trigger is held can be
// parked in Delayed_primary or Delayed_secondary until delayed_autoselect runs with the trigger
// released. A missing entry in an order throws, so both orders must hold each slot looked up plus
// ORDER_NEVER_AUTOSELECT.
std::array<weapon_info, MAX_WEAPON_TYPES> Weapon_info;
unsigned N_weapon_types;
// Secondary slot waiting for the trigger to be released; equal to Secondary_weapon when nothing
// waits. The primary counterpart is Delayed_primary in player_info.
uint8_t Delayed_secondary;

#if VK_GAME == 1
// The tables of each group are parallel and indexed by slot, so a slot must keep the same position
// in all of them.
const std::array<weapon_id_type, MAX_PRIMARY_WEAPONS> Primary_weapon_to_weapon_info{LASER_ID, VULCAN_ID, VN1_SPREADFIRE_ID, PLASMA_ID, FUSION_ID};
const std::array<uint8_t, MAX_PRIMARY_WEAPONS> Primary_weapon_to_powerup{3, 13, 14, 15, 16};
const std::array<weapon_id_type, N_SECONDARY_SLOTS> Secondary_weapon_to_weapon_info{CONCUSSION_ID, HOMING_ID, PROXIMITY_ID, SMART_ID, MEGA_ID};
const std::array<uint8_t, N_SECONDARY_SLOTS> Secondary_weapon_to_powerup{10, 18, 17, 20, 21};
const std::array<uint8_t, N_SECONDARY_SLOTS> Secondary_weapon_to_gun_num{4, 4, 7, 7, 7};
const std::array<uint8_t, N_SECONDARY_SLOTS> Secondary_ammo_max{20, 10, 10, 5, 5};
#else
// Slots 5 to 9 are the partners of slots 0 to 4: the selection code relies on slot + 5 and slot %
// 5, so the order of these entries matters. For example, GAUSS_ID at 6 pairs with VULCAN_ID at 1.
const std::array<weapon_id_type, MAX_PRIMARY_WEAPONS> Primary_weapon_to_weapon_info{LASER_ID, VULCAN_ID, SPREADFIRE_ID, PLASMA_ID, FUSION_ID, SUPER_LASER_ID, GAUSS_ID, HELIX_ID, PHOENIX_ID, OMEGA_ID};
// Slots 0 and 5 share powerup 3, as both stand for the laser.
const std::array<uint8_t, MAX_PRIMARY_WEAPONS> Primary_weapon_to_powerup{3, 13, 14, 15, 16, 3, 28, 29, 30, 31};
const std::array<weapon_id_type, N_SECONDARY_SLOTS> Secondary_weapon_to_weapon_info{CONCUSSION_ID, HOMING_ID, PROXIMITY_ID, SMART_ID, MEGA_ID, FLASH_ID, GUIDEDMISS_ID, SUPERPROX_ID, MERCURY_ID, EARTHSHAKER_ID};
const std::array<uint8_t, N_SECONDARY_SLOTS> Secondary_weapon_to_powerup{10, 18, 17, 20, 21, 38, 40, 42, 43, 45};
const std::array<uint8_t, N_SECONDARY_SLOTS> Secondary_weapon_to_gun_num{4, 4, 7, 7, 7, 4, 4, 7, 4, 7};
// Base limits, which ammo_cap can double. The largest result, 40, still fits the uint8_t counters
// of secondary_ammo.
const std::array<uint8_t, N_SECONDARY_SLOTS> Secondary_ammo_max{20, 10, 10, 5, 5, 20, 20, 15, 10, 10};
#endif // VK_GAME == 1

// Sizes the read first, then lets the byte_reader overload decode the records. Only entries from
// offset up to count are in the file block: offset 2 with count 5 means three records.
void weapon_info_read_n(std::array<weapon_info, MAX_WEAPON_TYPES> &wi, std::size_t count, PHYSFS_File *fp, int file_version, std::size_t offset)
{
#if VK_GAME == 1
	const std::size_t record = WEAPON_INFO_RECORD_SIZE;
#else
	// Files older than version 3 hold records of another size, so using the wrong one would
	// misplace each record after the first.
	const std::size_t record = file_version >= 3 ? WEAPON_INFO_RECORD_SIZE : WEAPON_INFO_V2_RECORD_SIZE;
#endif // VK_GAME == 1
       // A bad range reads nothing: the range error comes first.
	const std::size_t n = offset <= count && count <= wi.size() ? count - offset : 0;
	PHYSFSX_read_through(fp, record * n, [&](serial::byte_reader &f)
	                     { weapon_info_read_n(wi, count, f, file_version, offset); });
}

namespace
{

// Powerups the drops make.
constexpr uint8_t pow_energy = 1, pow_shield_boost = 2, pow_laser = 3, pow_key_blue = 4, pow_key_gold = 6, pow_missile_1 = 10, pow_missile_4 = 11, pow_quad_fire = 12;
// Levels count from 0, so 3 is shown to the pilot as level 4.
constexpr unsigned MAX_LASER_LEVEL = 3; // levels above are the super lasers
// Delay before the first shot after a switch, in the fixed-point units of GameTime64.
constexpr fix REARM_TIME = F1_0;
constexpr int SOUND_GOOD_SELECTION_PRIMARY = 153;
constexpr int SOUND_GOOD_SELECTION_SECONDARY = 154;
constexpr int SOUND_ALREADY_SELECTED = 155;
constexpr int SOUND_BAD_SELECTION = 156;
constexpr int SOUND_DROP_WEAPON = 39;
// Slots of the pool kept free: no drop beyond this many objects.
constexpr unsigned DROP_OBJECT_LIMIT = MAX_OBJECTS - 21;

// Gives an empty string for an index past the table or a null entry, so the result can go straight
// to a %s.
const char *text(unsigned n)
{
	const char *t = n < Text_string.size() ? Text_string[n] : nullptr;
	return t ? t : "";
}

const char *primary_name(unsigned slot)
{
	return text(TXT_PRIMARY_NAMES + slot);
}

const char *secondary_name(unsigned slot)
{
	return text(TXT_SECONDARY_NAMES + slot);
}

player_info &local()
{
	return ConsoleObject->ctype.player_info;
}

// Super lasers are a laser level, not a slot the ship switches to: Primary_weapon stays
// LASER_INDEX and only the level tells them apart.
bool super_laser_level(const player_info &pi)
{
#if VK_GAME == 2
	return pi.laser_level > MAX_LASER_LEVEL;
#else
	(void)pi;
	return false;
#endif // VK_GAME == 2
}

// Stops on a broken order rather than letting callers work with a position that does not exist.
[[noreturn]] void report_runtime_error(bool primary)
{
	throw std::runtime_error(primary ? "primary weapon list corrupt" : "secondary weapon list corrupt");
}

// A smaller position means a more preferred weapon. The result is a valid index into the order,
// because a missing slot throws.
unsigned order_position(const weapon_order &order, unsigned slot, bool primary)
{
	const auto i = std::find(order.begin(), order.end(), slot);
	if (i == order.end())
		report_runtime_error(primary);
	return static_cast<unsigned>(i - order.begin());
}

// The current primary as the order sees it: the laser at a super level
// counts as the super laser.
unsigned primary_in_order(const player_info &pi)
{
	// Without this, a laser at level 4 would be ranked at the plain laser's place in the order
	// instead of the super laser's.
	if (pi.Primary_weapon == LASER_INDEX && super_laser_level(pi))
		return SUPER_LASER_INDEX;
	return pi.Primary_weapon;
}

has_weapon_result usable(bool primary, unsigned slot)
{
	return primary ? player_has_primary_weapon(slot) : player_has_secondary_weapon(slot);
}

void select(bool primary, const char *name, unsigned slot, int rearm)
{
	if (primary)
		select_primary_weapon(name, slot, rearm);
	else
		select_secondary_weapon(name, slot, rearm);
}

// The slot an order entry selects while walking the order, or -1 when it
// is skipped: the plain laser while the laser is super, and the super
// laser entry for the laser while it is super.
int walk_slot(bool primary, unsigned entry)
{
#if VK_GAME == 2
	if (primary)
	{
		// Exactly one of the two laser entries can match at a time, so the laser is not offered
		// twice in one walk.
		const bool super = super_laser_level(local());
		if (entry == LASER_INDEX && super)
			return -1;
		// The super laser entry maps to LASER_INDEX, the slot that really fires. The checks for
		// ownership and energy are therefore made on the laser.
		if (entry == SUPER_LASER_INDEX)
			return super && player_has_primary_weapon(LASER_INDEX) == has_all ? LASER_INDEX : -1;
	}
#endif // VK_GAME == 2
	// Ownership alone is not enough here: an owned weapon that lacks ammunition or energy is
	// skipped.
	return usable(primary, entry) == has_all ? static_cast<int>(entry) : -1;
}

const char *slot_name(bool primary, unsigned entry)
{
	return primary ? primary_name(entry) : secondary_name(entry);
}

// Steps from the current weapon to the next usable entry of the order, wrapping at the end. The
// never-autoselect marker is an entry of the order too, so it needs handling of its own.
void CycleWeapon(bool primary)
{
	const weapon_order &order = primary ? PlayerCfg.PrimaryOrder : PlayerCfg.SecondaryOrder;
	const player_info &pi = local();
	const unsigned current = primary ? primary_in_order(pi) : static_cast<unsigned>(pi.Secondary_weapon);
	unsigned pos = order_position(order, current, primary);
	const unsigned marker = order_position(order, ORDER_NEVER_AUTOSELECT, primary);
	// Cycling stays above the marker only if the pilot asked for it, at least two entries are
	// there, and the current weapon is one of them. Otherwise the walk covers the whole order.
	const bool restricted = PlayerCfg.CycleAutoselectOnly && marker > 1 && pos < marker;
	// One step per entry bounds the walk, so it ends even when nothing is usable. An unrestricted
	// walk comes back to the current weapon last and can select it again.
	for (unsigned tries = 0; tries < order.size(); ++tries)
	{
		if (++pos >= order.size())
			pos = 0;
		if (pos == marker)
		{
			if (!restricted)
				continue;
			// Wraps early and examines entry 0 in this same pass. With the marker at 3 and the
			// current weapon at 2, the step to 3 becomes 0; marker > 1 ensures that 0 is not the
			// marker.
			pos = 0;
		}
		const unsigned entry = order[pos];
		const int slot = walk_slot(primary, entry);
		if (slot < 0)
			continue;
		// The name comes from the entry and the number from the slot, so super lasers are
		// announced by their own name while LASER_INDEX is selected.
		select(primary, slot_name(primary, entry), static_cast<unsigned>(slot), 1);
		return;
	}
}

// Leaves a weapon that can still fire alone; otherwise takes the first usable entry above the
// marker.
void auto_select_weapon(bool primary)
{
	const player_info &pi = local();
	const unsigned current = primary ? pi.Primary_weapon : static_cast<unsigned>(pi.Secondary_weapon);
	if (usable(primary, current) == has_all)
		return;
	const weapon_order &order = primary ? PlayerCfg.PrimaryOrder : PlayerCfg.SecondaryOrder;
	// The position is not needed. The call throws if the marker is missing, which guarantees that
	// the loop below reaches a return.
	order_position(order, ORDER_NEVER_AUTOSELECT, primary);
	for (const unsigned entry : order)
	{
		if (entry == ORDER_NEVER_AUTOSELECT)
		{
			// The primary falls back to the laser even when it cannot fire, with no rearm delay.
			// The secondary has no such fallback and keeps its current slot.
			if (primary)
			{
				HUD_init_message_literal(HUD_MSG_DEFAULT, text(TXT_NO_PRIMARY));
				select_primary_weapon(nullptr, LASER_INDEX, 0);
			}
			else
				HUD_init_message_literal(HUD_MSG_DEFAULT, "No secondary weapons available!");
			return;
		}
		const int slot = walk_slot(primary, entry);
		if (slot < 0)
			continue;
		select(primary, slot_name(primary, entry), static_cast<unsigned>(slot), 1);
		return;
	}
}

// Switches only to a weapon placed above both the marker and the current weapon. With the marker
// at 8 and the current weapon at 5, a weapon at 2 wins, while one at 6 or 9 changes nothing.
void maybe_autoselect_primary_weapon(unsigned weapon_index)
{
	const weapon_order &order = PlayerCfg.PrimaryOrder;
	player_info &pi = local();
	const unsigned m = order_position(order, ORDER_NEVER_AUTOSELECT, true);
	const unsigned j = order_position(order, weapon_index, true);
	const unsigned k = order_position(order, primary_in_order(pi), true);
	if (!(j < m && j < k))
		return;
	// A held trigger brings in the pilot's setting: ignore the new weapon, park it in
	// Delayed_primary for delayed_autoselect, or switch in mid-fire.
	if (Controls.state.fire_primary)
	{
		switch (PlayerCfg.NoFireAutoselect)
		{
		case FiringAutoselectMode::Never:
			return;
		case FiringAutoselectMode::Delayed:
			pi.Delayed_primary = static_cast<uint8_t>(weapon_index);
			return;
		case FiringAutoselectMode::Immediate:
			break;
		}
	}
	select_primary_weapon(nullptr, weapon_index, 1);
}

void maybe_autoselect_vulcan_weapon()
{
	const player_info &pi = local();
	const auto owns = [&](unsigned s)
	{ return (pi.primary_weapon_flags >> s) & 1; };
#if VK_GAME == 2
	const weapon_order &order = PlayerCfg.PrimaryOrder;
	// Both guns draw on the same ammunition, so the owned one placed earlier in the order is the
	// candidate; -1 means that neither is owned.
	int best = -1;
	for (const unsigned s : {VULCAN_INDEX, GAUSS_INDEX})
		if (owns(s) && (best < 0 || order_position(order, s, true) < order_position(order, static_cast<unsigned>(best), true)))
			best = static_cast<int>(s);
	if (best >= 0)
		maybe_autoselect_primary_weapon(static_cast<unsigned>(best));
#else
	if (owns(VULCAN_INDEX))
		maybe_autoselect_primary_weapon(VULCAN_INDEX);
#endif // VK_GAME == 2
}

unsigned ammo_cap(const player_info &pi, unsigned cap)
{
#if VK_GAME == 2
	// The rack doubles any limit passed in, so a secondary base of 10 becomes 20.
	if (pi.powerup_flags & PLAYER_FLAGS_AMMO_RACK)
		return cap * 2;
#else
	(void)pi;
#endif // VK_GAME == 2
	return cap;
}

} // namespace

// Reports ownership, ammunition and energy as separate bits, so callers can accept an owned weapon
// that cannot fire. A missing console object or a bad slot gives 0.
has_weapon_result player_has_primary_weapon(unsigned weapon_num)
{
	if (!ConsoleObject || weapon_num >= MAX_PRIMARY_WEAPONS)
		return 0;
	player_info &pi = ConsoleObject->ctype.player_info;
	// This query also writes: negative energy is brought up to 0 before it is compared.
	if (pi.energy < 0)
		pi.energy = 0;
	has_weapon_result r = 0;
	if ((pi.primary_weapon_flags >> weapon_num) & 1)
		r |= has_weapon_flag;
	const weapon_info &w = Weapon_info[Primary_weapon_to_weapon_info[weapon_num]];
#if VK_GAME == 2
	const bool vulcan_kind = weapon_num == VULCAN_INDEX || weapon_num == GAUSS_INDEX;
#else
	const bool vulcan_kind = weapon_num == VULCAN_INDEX;
#endif // VK_GAME == 2
	// Weapons that use no vulcan rounds get the ammunition bit without a check. A negative usage
	// is raised to 0 first, since the cast would turn it into a huge unsigned need.
	if (!vulcan_kind || pi.vulcan_ammo >= static_cast<unsigned>(std::max<int>(0, w.ammo_usage)))
		r |= has_ammo_flag;
	bool energy = pi.energy >= w.energy_usage;
#if VK_GAME == 2
	// Omega fires from its stored charge, so a charge left over is enough even at zero energy;
	// this replaces the comparison with energy_usage.
	if (weapon_num == OMEGA_INDEX)
		energy = pi.energy > 0 || pi.Omega_charge;
#else
	// Fusion needs strictly more than 2 units: at exactly 2 * F1_0 the energy bit stays clear.
	if (weapon_num == FUSION_INDEX)
		energy = pi.energy > 2 * F1_0;
#endif // VK_GAME == 2
	if (energy)
		r |= has_energy_flag;
	return r;
}

has_weapon_result player_has_secondary_weapon(unsigned weapon_num)
{
	if (!ConsoleObject || weapon_num >= N_SECONDARY_SLOTS)
		return 0;
	const player_info &pi = ConsoleObject->ctype.player_info;
	const unsigned n = pi.secondary_ammo[weapon_num];
	const int usage = Weapon_info[Secondary_weapon_to_weapon_info[weapon_num]].ammo_usage;
	// Gives all bits or none, as holding missiles is the same as owning the weapon. Testing n
	// first means that a usage of 0 still needs one missile.
	return n && n >= static_cast<unsigned>(std::max(0, usage)) ? has_all : 0;
}

// Makes the switch without checking ownership or ammunition, which callers must do. A null name
// suppresses the message; wait_for_rearm decides between a sound with a delay and a silent,
// immediate switch.
void select_primary_weapon(const char *weapon_name, unsigned weapon_num, int wait_for_rearm)
{
	if (!ConsoleObject || weapon_num >= MAX_PRIMARY_WEAPONS)
		return;
	player_info &pi = local();
	if (Newdemo_state == ND_STATE_RECORDING)
		newdemo_record_player_weapon(0, static_cast<int>(weapon_num));
	if (pi.Primary_weapon != weapon_num)
	{
		// Charge built up for fusion must not carry over to another weapon. Selecting the current
		// weapon again skips this block, so it resets neither the charge nor the firing delay.
		Fusion_charge = 0;
		if (wait_for_rearm)
		{
			multi_digi_play_sample_once(SOUND_GOOD_SELECTION_PRIMARY, F1_0);
			pi.Next_laser_fire_time = GameTime64 + REARM_TIME;
		}
		else
			pi.Next_laser_fire_time = 0;
		Global_laser_firing_count = 0;
	}
#if VK_GAME == 1
	else if (wait_for_rearm)
		digi_play_sample_once(SOUND_ALREADY_SELECTED, F1_0);
#endif // VK_GAME == 1
	// Setting both fields together cancels a parked choice, which delayed_autoselect would
	// otherwise apply later.
	pi.Primary_weapon = pi.Delayed_primary = static_cast<uint8_t>(weapon_num);
#if VK_GAME == 2
	// Remembers which partner of the pair was used last, for the next key press. Slot 6 sets
	// element 1 to true, and slot 1 sets it back to false.
	pi.Primary_last_was_super[weapon_num % 5] = weapon_num > 4;
#endif // VK_GAME == 2
	if (weapon_name)
	{
		if (weapon_num == LASER_INDEX)
			HUD_init_message(HUD_MSG_DEFAULT, "%s Level %d %s", weapon_name, pi.laser_level + 1, text(TXT_SELECTED));
		else
			HUD_init_message(HUD_MSG_DEFAULT, "%s %s", weapon_name, text(TXT_SELECTED));
	}
}

void select_secondary_weapon(const char *weapon_name, unsigned weapon_num, int wait_for_rearm)
{
	if (!ConsoleObject || weapon_num >= N_SECONDARY_SLOTS)
		return;
	player_info &pi = local();
	if (Newdemo_state == ND_STATE_RECORDING)
		newdemo_record_player_weapon(1, static_cast<int>(weapon_num));
	if (static_cast<unsigned>(pi.Secondary_weapon) != weapon_num)
	{
		if (wait_for_rearm)
		{
			multi_digi_play_sample_once(SOUND_GOOD_SELECTION_SECONDARY, F1_0);
			pi.Next_missile_fire_time = GameTime64 + REARM_TIME;
		}
		else
			pi.Next_missile_fire_time = 0;
		Global_missile_firing_count = 0;
	}
	else if (wait_for_rearm)
		digi_play_sample_once(SOUND_ALREADY_SELECTED, F1_0);
	// Secondary_weapon and Delayed_secondary must change together, or delayed_autoselect would see
	// a pending switch.
	pi.Secondary_weapon = static_cast<int8_t>(weapon_num);
	Delayed_secondary = static_cast<uint8_t>(weapon_num);
#if VK_GAME == 2
	pi.Secondary_last_was_super[weapon_num % 5] = weapon_num > 4;
#endif // VK_GAME == 2
	if (weapon_name)
		HUD_init_message(HUD_MSG_DEFAULT, "%s %s", weapon_name, text(TXT_SELECTED));
}

void CyclePrimary()
{
	if (ConsoleObject)
		CycleWeapon(true);
}

void CycleSecondary()
{
	if (ConsoleObject)
		CycleWeapon(false);
}

void auto_select_primary_weapon()
{
	if (ConsoleObject)
		auto_select_weapon(true);
}

void auto_select_secondary_weapon()
{
	if (ConsoleObject)
		auto_select_weapon(false);
}

// One key serves a pair, k and k + 5. Pressing it for the weapon in hand moves to the partner;
// coming from another pair returns to the partner used last.
void do_primary_weapon_select(unsigned k)
{
	if (!ConsoleObject || k >= 5)
		return;
	const player_info &pi = local();
#if VK_GAME == 2
	const unsigned current = pi.Primary_weapon;
	unsigned wanted;
	// With k = 1 and slot 6 in hand, slot 1 is wanted. If it is not owned, the selection is
	// refused and slot 6 stays.
	if (current == k || current == k + 5)
		wanted = current == k ? k + 5 : k;
	else
	{
		wanted = pi.Primary_last_was_super[k] ? k + 5 : k;
		// Only ownership counts here, so a primary without ammunition or energy can still be
		// chosen by key. The other partner is tried when the remembered one is not owned.
		if (!(player_has_primary_weapon(wanted) & has_weapon_flag))
			wanted = wanted == k ? k + 5 : k;
	}
	if (!(player_has_primary_weapon(wanted) & has_weapon_flag))
	{
		HUD_init_message(HUD_MSG_DEFAULT, "%s %s!", text(TXT_DONT_HAVE), primary_name(wanted));
		digi_play_sample(SOUND_BAD_SELECTION, F1_0);
		return;
	}
	select_primary_weapon(primary_name(wanted), wanted, 1);
#else
	(void)pi;
	const has_weapon_result r = player_has_primary_weapon(k);
	if (r != has_all)
	{
		// An owned weapon that failed the test gets the no-ammunition text, even when energy is
		// what it lacks.
		HUD_init_message(HUD_MSG_DEFAULT, "%s %s!", text(r & has_weapon_flag ? TXT_NO_AMMO : TXT_DONT_HAVE), primary_name(k));
		digi_play_sample(SOUND_BAD_SELECTION, F1_0);
		return;
	}
	select_primary_weapon(primary_name(k), k, 1);
#endif // VK_GAME == 2
}

void do_secondary_weapon_select(unsigned k)
{
	if (!ConsoleObject || k >= 5)
		return;
#if VK_GAME == 2
	const player_info &pi = local();
	const unsigned current = static_cast<unsigned>(pi.Secondary_weapon);
	constexpr has_weapon_result need = has_weapon_flag | has_ammo_flag;
	unsigned wanted;
	if (current == k || current == k + 5)
		wanted = current == k ? k + 5 : k;
	else
	{
		wanted = pi.Secondary_last_was_super[k] ? k + 5 : k;
		// An empty partner counts as not held, so the key falls through to the other one if the
		// remembered type has run out.
		if ((player_has_secondary_weapon(wanted) & need) != need)
			wanted = wanted == k ? k + 5 : k;
	}
	if ((player_has_secondary_weapon(wanted) & need) != need)
	{
		HUD_init_message(HUD_MSG_DEFAULT, "%s %s%s", text(TXT_HAVE_NO), secondary_name(wanted), text(TXT_SX));
		digi_play_sample(SOUND_BAD_SELECTION, F1_0);
		return;
	}
	select_secondary_weapon(secondary_name(wanted), wanted, 1);
#else
	if (player_has_secondary_weapon(k) != has_all)
	{
		HUD_init_message(HUD_MSG_DEFAULT, "%s %s!", text(TXT_DONT_HAVE), secondary_name(k));
		digi_play_sample(SOUND_BAD_SELECTION, F1_0);
		return;
	}
	select_secondary_weapon(secondary_name(k), k, 1);
#endif // VK_GAME == 2
}

// Applies the switches parked during firing. The two triggers are handled separately, so holding
// one does not hold back the other weapon's switch.
void delayed_autoselect()
{
	if (!ConsoleObject)
		return;
	player_info &pi = local();
	if (!Controls.state.fire_primary && pi.Delayed_primary != pi.Primary_weapon)
	{
		// Stock may have changed since the weapon was parked, so it is tested again. If it can no
		// longer fire, the request is dropped by making both fields equal.
		if (player_has_primary_weapon(pi.Delayed_primary) == has_all)
			select_primary_weapon(nullptr, pi.Delayed_primary, 1);
		else
			pi.Delayed_primary = pi.Primary_weapon;
	}
	if (!Controls.state.fire_secondary && Delayed_secondary != static_cast<unsigned>(pi.Secondary_weapon))
	{
		if (player_has_secondary_weapon(Delayed_secondary) == has_all)
			select_secondary_weapon(nullptr, Delayed_secondary, 1);
		else
			Delayed_secondary = static_cast<uint8_t>(pi.Secondary_weapon);
	}
}

namespace
{

void ReorderWeapon(bool primary)
{
	weapon_order &order = primary ? PlayerCfg.PrimaryOrder : PlayerCfg.SecondaryOrder;
	std::array<newmenu_item, WEAPON_ORDER_LENGTH> items{};
	// The menu items point into these buffers, so they must stay in place until the new order has
	// been read back.
	std::array<std::array<char, 64>, WEAPON_ORDER_LENGTH> texts{};
	for (std::size_t i = 0; i < order.size(); ++i)
	{
		const unsigned slot = order[i];
		const char *name = slot == ORDER_NEVER_AUTOSELECT ? "--- Never autoselect below ---" : slot_name(primary, slot);
		snprintf(texts[i].data(), texts[i].size(), "%s", name);
		items[i].type = NM_TYPE_MENU;
		items[i].text = texts[i].data();
	}
	newmenu_doreorder(primary ? "Reorder Primary" : "Reorder Secondary", "Shift+Up/Down arrow to move item", static_cast<unsigned>(items.size()), items.data());
	// Each item is traced to its old entry by the address of its text, not by its contents, so
	// equal names cannot be confused. The result goes to a copy because order is still being read;
	// if the first item now points to texts[3], the first place gets the old order[3].
	weapon_order reordered = order;
	for (std::size_t i = 0; i < items.size(); ++i)
		for (std::size_t j = 0; j < texts.size(); ++j)
			if (items[i].text == texts[j].data())
				reordered[i] = order[j];
	order = reordered;
}

} // namespace

void ReorderPrimary()
{
	ReorderWeapon(true);
}

void ReorderSecondary()
{
	ReorderWeapon(false);
}

// Returns 1 when the weapon is taken and 0 when it is refused.
int pick_up_primary(unsigned weapon_index)
{
	if (!ConsoleObject || weapon_index >= MAX_PRIMARY_WEAPONS)
		return 0;
	player_info &pi = local();
	const uint16_t bit = static_cast<uint16_t>(1u << weapon_index);
	// The laser skips the already-owned test and shows no message here, so this path reports
	// success even if the bit was set before.
	if (weapon_index == LASER_INDEX)
	{
		pi.primary_weapon_flags |= bit;
		maybe_autoselect_primary_weapon(weapon_index);
		PALETTE_FLASH_ADD(7, 14, 21);
		return 1;
	}
	if (pi.primary_weapon_flags & bit)
	{
		HUD_init_message(HUD_MSG_DEFAULT | HUD_MSG_REDUNDANT | HUD_MSG_MAY_DUPLICATE, "%s %s!", text(TXT_ALREADY_HAVE), primary_name(weapon_index));
		return 0;
	}
	pi.primary_weapon_flags |= bit;
	maybe_autoselect_primary_weapon(weapon_index);
	PALETTE_FLASH_ADD(7, 14, 21);
	HUD_init_message(HUD_MSG_DEFAULT, "%s!", primary_name(weapon_index));
	return 1;
}

// Returns the number of rounds really added, which can be less than offered: at 100 below the cap,
// an offer of 300 adds 100.
int pick_up_vulcan_ammo(unsigned ammo_count, bool change_weapon)
{
	if (!ConsoleObject)
		return 0;
	player_info &pi = local();
	const unsigned cap = ammo_cap(pi, VULCAN_AMMO_MAX);
	const unsigned old = pi.vulcan_ammo;
	// Stock can be above the cap, for instance once an ammo rack is gone. Leaving early keeps min
	// from cutting it down and the subtraction below from wrapping.
	if (old >= cap)
		return 0;
	pi.vulcan_ammo = static_cast<uint16_t>(std::min(cap, old + ammo_count));
	// Only ammunition found with none in stock can bring a vulcan weapon into play; topping up
	// does not trigger a switch.
	if (change_weapon && old == 0)
		maybe_autoselect_vulcan_weapon();
	return static_cast<int>(pi.vulcan_ammo - old);
}

int pick_up_secondary(unsigned weapon_index, int count)
{
	if (!ConsoleObject || weapon_index >= N_SECONDARY_SLOTS || count <= 0)
		return 0;
	player_info &pi = local();
	const unsigned cap = ammo_cap(pi, Secondary_ammo_max[weapon_index]);
	const unsigned old = pi.secondary_ammo[weapon_index];
	if (old >= cap)
	{
		HUD_init_message(HUD_MSG_DEFAULT | HUD_MSG_REDUNDANT | HUD_MSG_MAY_DUPLICATE, "%s %i %ss!", text(TXT_ALREADY_ARE), static_cast<int>(old), secondary_name(weapon_index));
		return 0;
	}
	// Holding 9 homing missiles with a cap of 10, a pack of 4 gives now = 10 and taken = 1. The
	// return value is still 1 for such a partial pickup.
	const unsigned now = std::min(cap, old + static_cast<unsigned>(count));
	pi.secondary_ammo[weapon_index] = static_cast<uint8_t>(now);
	const unsigned taken = now - old;
	// Automatic selection is considered only for the first stock of a kind, and only if the cap
	// cut nothing off.
	if (old == 0 && now == static_cast<unsigned>(count))
	{
		const weapon_order &order = PlayerCfg.SecondaryOrder;
		const unsigned marker = order_position(order, ORDER_NEVER_AUTOSELECT, false);
		const unsigned pos = order_position(order, weapon_index, false);
		// A missile already parked is the one to beat; otherwise a weaker find made during the
		// same burst could replace it.
		const unsigned wanted = Delayed_secondary < N_SECONDARY_SLOTS ? Delayed_secondary : static_cast<unsigned>(pi.Secondary_weapon);
		// A wanted slot that is empty loses to any new missile above the marker. One still in
		// stock loses only to an earlier place in the order.
		const bool better = pos < marker && (!(player_has_secondary_weapon(wanted) & has_weapon_flag) || pos < order_position(order, wanted, false));
		if (!Controls.state.fire_secondary || PlayerCfg.NoFireAutoselect == FiringAutoselectMode::Immediate)
		{
			if (better)
				select_secondary_weapon(nullptr, weapon_index, 1);
		}
		else if (PlayerCfg.NoFireAutoselect == FiringAutoselectMode::Delayed)
		{
			if (better)
				Delayed_secondary = static_cast<uint8_t>(weapon_index);
		}
#if VK_GAME == 2
		// With neither bomb selected, a new bomb type ranked above the remembered one becomes the
		// remembered type. which_bomb reads the same flag, so this changes what is dropped next
		// without switching the secondary.
		if (weapon_index == PROXIMITY_INDEX || weapon_index == SMART_MINE_INDEX)
		{
			const unsigned sw = static_cast<unsigned>(pi.Secondary_weapon);
			if (sw != PROXIMITY_INDEX && sw != SMART_MINE_INDEX)
			{
				const unsigned preferred = pi.Secondary_last_was_super[PROXIMITY_INDEX] ? SMART_MINE_INDEX : PROXIMITY_INDEX;
				if (pos < order_position(order, preferred, false))
					pi.Secondary_last_was_super[PROXIMITY_INDEX] = weapon_index == SMART_MINE_INDEX;
			}
		}
#endif // VK_GAME == 2
	}
	if (taken < 2)
	{
		PALETTE_FLASH_ADD(10, 10, 10);
		HUD_init_message(HUD_MSG_DEFAULT, "%s!", secondary_name(weapon_index));
	}
	else
	{
		PALETTE_FLASH_ADD(15, 15, 15);
		HUD_init_message(HUD_MSG_DEFAULT, "%d %s%s", static_cast<int>(taken), secondary_name(weapon_index), text(TXT_SX));
	}
	return 1;
}

void check_to_use_primary_super_laser()
{
#if VK_GAME == 2
	if (!ConsoleObject)
		return;
	const player_info &pi = local();
	const weapon_order &order = PlayerCfg.PrimaryOrder;
	const unsigned super = order_position(order, SUPER_LASER_INDEX, true);
	// primary_in_order already gives SUPER_LASER_INDEX for a super laser in hand, so the second
	// comparison fails then and no needless switch happens.
	if (super < order_position(order, ORDER_NEVER_AUTOSELECT, true) && super < order_position(order, primary_in_order(pi), true))
		select_primary_weapon(nullptr, LASER_INDEX, 1);
#endif // VK_GAME == 2
	PALETTE_FLASH_ADD(7, 14, 21);
}

unsigned which_bomb()
{
#if VK_GAME == 2
	// A hoard game drops its orbs from the smart-mine slot.
	if (Game_mode & GM_HOARD)
		return SMART_MINE_INDEX;
	if (!ConsoleObject)
		return PROXIMITY_INDEX;
	const player_info &pi = local();
	const unsigned preferred = pi.Secondary_last_was_super[PROXIMITY_INDEX] ? SMART_MINE_INDEX : PROXIMITY_INDEX;
	const unsigned other = preferred == PROXIMITY_INDEX ? SMART_MINE_INDEX : PROXIMITY_INDEX;
	// Switches type only if the remembered one is empty and the other is in stock. With both
	// empty, it returns the remembered type, so callers must still check the count.
	return !pi.secondary_ammo[preferred] && pi.secondary_ammo[other] ? other : preferred;
#else
	return PROXIMITY_INDEX;
#endif // VK_GAME == 2
}

// Throws a powerup forward from the spitter, returning an empty result for a bad id and
// object_none if no object could be made. The generator is reseeded so that equal inputs give an
// equal throw, which makes the number and order of d_rand() calls part of the behaviour.
imobjptridx_t spit_powerup(const object &spitter, unsigned id, unsigned seed)
{
	if (id >= MAX_POWERUP_TYPES)
		return imobjptridx_t{};
	d_srand(seed);
	vms_vector velocity;
	// The physics data is read only for MT_PHYSICS objects; other spitters count as standing
	// still.
	const vms_vector &spitter_velocity = spitter.movement_type == MT_PHYSICS ? spitter.mtype.phys_info.velocity : vms_vector{};
	vm_vec_scale_add(velocity, spitter_velocity, spitter.orient.fvec, 20 * F1_0);
	// Scatters each axis around the forward throw: a draw of 0 gives -10 * F1_0, and 16384 gives
	// 655360 - 655360 = 0.
	velocity.x += d_rand() * 40 - 10 * F1_0;
	velocity.y += d_rand() * 40 - 10 * F1_0;
	velocity.z += d_rand() * 40 - 10 * F1_0;
	// In network games, powerups 4 to 6 stay where they are released.
	if ((Game_mode & GM_NETWORK) && id >= pow_key_blue && id <= pow_key_gold)
		vm_vec_zero(velocity);
	vms_vector pos;
	// Starts one radius ahead of the spitter's centre, at its front edge.
	vm_vec_scale_add(pos, spitter.pos, spitter.orient.fvec, spitter.size);
	const imobjptridx_t created = obj_create(OBJ_POWERUP, static_cast<uint8_t>(id), spitter.segnum, pos, nullptr, Powerup_info[id].size, CT_POWERUP, MT_PHYSICS, RT_POWERUP);
	if (created == object_none)
		return created;
	object &o = *static_cast<object *>(created);
	o.mtype.phys_info.velocity = velocity;
	o.mtype.phys_info.drag = 512;
	o.mtype.phys_info.mass = F1_0;
	o.mtype.phys_info.flags = PF_BOUNCE;
	set_powerup_id(o, static_cast<uint8_t>(id));
	o.rtype.vclip_info.framenum = 0;
	// Compares addresses, so the flag marks only what the local ship itself dropped.
	if (&spitter == ConsoleObject)
		o.ctype.powerup_info.flags |= 1;
	// These common powerups expire. A draw of 16384 is a quarter of F1_0, giving 3.25 * 64 = 208
	// units of lifetime, or 104 in a network game.
	if (id == pow_energy || id == pow_shield_boost || id == pow_missile_1 || id == pow_missile_4)
	{
		o.lifeleft = (d_rand() + 3 * F1_0) * 64;
		if (Game_mode & GM_NETWORK)
			o.lifeleft /= 2;
	}
	return created;
}

// Works out what may leave the ship, creates the powerup, and only then takes the weapon away.
// Refusals and failed creation leave the inventory as it was.
void DropCurrentWeapon()
{
	if (!ConsoleObject || num_objects > DROP_OBJECT_LIMIT)
		return;
	player_info &pi = local();
	const unsigned slot = pi.Primary_weapon;
	// What the network game grants at spawn stays with the ship.
	const unsigned granted = multi_spawn_granted_items();
	uint8_t powerup;
	const char *name = primary_name(slot);
	bool drop_quad = false;
	if (slot == LASER_INDEX)
	{
		// Quad lasers go before laser levels, unless the ship lacks them or was granted them at
		// spawn.
		if (!(pi.powerup_flags & PLAYER_FLAGS_QUAD_LASERS) || (map_granted_flags_to_player_flags(granted) & PLAYER_FLAGS_QUAD_LASERS))
		{
			if (pi.laser_level == 0)
			{
				HUD_init_message_literal(HUD_MSG_DEFAULT, "You cannot drop your base weapon!");
				return;
			}
#if VK_GAME == 2
			if (pi.laser_level > MAX_LASER_LEVEL)
			{
				HUD_init_message_literal(HUD_MSG_DEFAULT, "You cannot drop super lasers!");
				return;
			}
#endif // VK_GAME == 2
			// Drops stop at the granted level: with level 1 granted, a ship at level 2 can drop
			// one, and at level 1 it is refused.
			if (map_granted_flags_to_laser_level(granted) >= pi.laser_level)
			{
				HUD_init_message_literal(HUD_MSG_DEFAULT, "You cannot drop granted lasers!");
				return;
			}
			powerup = pow_laser;
		}
		else
		{
			powerup = pow_quad_fire;
			name = text(TXT_QUAD_LASERS);
			drop_quad = true;
		}
	}
	else
	{
		if (map_granted_flags_to_primary_weapon_flags(granted) >> slot & 1)
		{
			HUD_init_message(HUD_MSG_DEFAULT, "You cannot drop granted %s!", name);
			return;
		}
		powerup = Primary_weapon_to_powerup[slot];
	}
	// The same seed goes to spit_powerup and multi_send_drop_weapon, so the throw can be repeated
	// from it.
	const unsigned seed = static_cast<unsigned>(d_rand());
	const imobjptridx_t created = spit_powerup(*ConsoleObject, powerup, seed);
	if (created == object_none)
	{
		HUD_init_message(HUD_MSG_DEFAULT, "Failed to drop %s!", name);
		return;
	}
	HUD_init_message(HUD_MSG_DEFAULT, "%s dropped!", name);
	digi_play_sample(SOUND_DROP_WEAPON, F1_0);
	object &o = *static_cast<object *>(created);
#if VK_GAME == 2
	if (slot == VULCAN_INDEX || slot == GAUSS_INDEX)
	{
		// If both guns are owned, the one that stays keeps the larger half: 301 rounds split into
		// 150 thrown and 151 kept. A single gun takes all of them along.
		const bool both = (pi.primary_weapon_flags & (1u << VULCAN_INDEX)) && (pi.primary_weapon_flags & (1u << GAUSS_INDEX));
		const unsigned thrown = both ? pi.vulcan_ammo / 2u : pi.vulcan_ammo;
		o.ctype.powerup_info.count = static_cast<int>(thrown);
		pi.vulcan_ammo = static_cast<uint16_t>(pi.vulcan_ammo - thrown);
	}
	// The count field carries the remaining charge for this weapon.
	if (slot == OMEGA_INDEX)
		o.ctype.powerup_info.count = pi.Omega_charge;
#else
	if (slot == VULCAN_INDEX)
	{
		o.ctype.powerup_info.count = pi.vulcan_ammo;
		pi.vulcan_ammo = 0;
	}
#endif // VK_GAME == 2
	if (Game_mode & GM_NETWORK)
		multi_send_drop_weapon(created.get_unchecked_index(), static_cast<int>(seed));
	// The laser itself is never removed; only the quad flag or one level goes. Other weapons lose
	// their ownership bit.
	if (slot == LASER_INDEX)
	{
		if (drop_quad)
			pi.powerup_flags &= ~PLAYER_FLAGS_QUAD_LASERS;
		else
			--pi.laser_level;
	}
	else
		pi.primary_weapon_flags &= static_cast<uint16_t>(~(1u << slot));
	// After a laser drop this usually changes nothing, as the laser stays owned; a dropped weapon
	// has lost its bit, so another is looked for.
	auto_select_primary_weapon();
}

void DropSecondaryWeapon()
{
	if (!ConsoleObject || num_objects > DROP_OBJECT_LIMIT)
		return;
	player_info &pi = local();
	const unsigned slot = static_cast<unsigned>(pi.Secondary_weapon);
	// A negative Secondary_weapon becomes a huge unsigned slot and is caught here, before it can
	// index the ammunition.
	if (slot >= N_SECONDARY_SLOTS || pi.secondary_ammo[slot] == 0)
	{
		HUD_init_message_literal(HUD_MSG_DEFAULT, "No secondary weapon to drop!");
		return;
	}
	uint8_t powerup = Secondary_weapon_to_powerup[slot];
	unsigned take = 1;
	const unsigned n = pi.secondary_ammo[slot];
	switch (slot)
	{
	// Bombs leave only as a pack of four, and the powerup id from the table already stands for the
	// pack.
	case PROXIMITY_INDEX:
#if VK_GAME == 2
	case SMART_MINE_INDEX:
#endif // VK_GAME == 2
		if (n < 4)
		{
			HUD_init_message_literal(HUD_MSG_DEFAULT, "You need at least 4 to drop!");
			return;
		}
		take = 4;
		break;
	case SMART_INDEX:
	case MEGA_INDEX:
#if VK_GAME == 2
	case SMISSILE5_INDEX:
#endif // VK_GAME == 2
		break;
	default:
		// Single missiles: a four-pack when the count allows.
		if (n % 4 == 0)
		{
			++powerup;
			take = 4;
		}
		break;
	}
	HUD_init_message(HUD_MSG_DEFAULT, "%s dropped!", secondary_name(slot));
	digi_play_sample(SOUND_DROP_WEAPON, F1_0);
	const unsigned seed = static_cast<unsigned>(d_rand());
	const imobjptridx_t created = spit_powerup(*ConsoleObject, powerup, seed);
	if (created == object_none)
		return;
	if (Game_mode & GM_NETWORK)
		multi_send_drop_weapon(created.get_unchecked_index(), static_cast<int>(seed));
	// Ammunition is deducted only after the powerup exists, so a failed creation costs nothing. A
	// remaining stock keeps the slot selected.
	pi.secondary_ammo[slot] = static_cast<uint8_t>(n - take);
	if (pi.secondary_ammo[slot] == 0)
		auto_select_secondary_weapon();
}

} // namespace vks
