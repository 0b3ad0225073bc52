/*
 * Powerups: their type records, the turning of their clips, and what each
 * kind gives the local ship that touches it.
 */
#include "powerup.h"

#include "ai.h"
#include "controls.h"
#include "digi.h"
#include "fireball.h"
#include "frametime.h"
#include "game.h"
#include "gamepal.h"
#include "gameseq.h"
#include "gauges.h"
#include "hudmsg.h"
#include "multi.h"
#include "physfs-serial.h"
#include "player.h"
#include "playsave.h"
#include "text.h"
#include "vclip.h"
#include "weapon.h"
#include "newdemo.h"
#if VK_GAME == 2
#include "escort.h"
#endif // VK_GAME == 2

#include <cstdarg>
#include <optional>
#include <string>

namespace vks {

// Indexed by an object's id. The lookups below first compare the id with N_powerup_types, so
// entries at or past that count are not read for sounds.
std::array<powerup_type_info, MAX_POWERUP_TYPES> Powerup_info;
unsigned N_powerup_types;

// A record's size is fixed by the file format. Adding or resizing a serialized field stops the
// build here, before records could be read at wrong offsets.
static_assert(serial::message_type<powerup_type_info>::maximum_size == POWERUP_TYPE_INFO_RECORD_SIZE);

// Reading and writing go through the same serial description of powerup_type_info, so field order
// and sizes agree in both directions.
void powerup_type_info_read(PHYSFS_File *fp, powerup_type_info &pti)
{
	PHYSFSX_serialize_read(fp, pti);
}

void powerup_type_info_write(PHYSFS_File *fp, const powerup_type_info &pti)
{
	PHYSFSX_serialize_write(fp, pti);
}

namespace
{

constexpr int VCLIP_POWERUP_DISAPPEARANCE = 62;
// The class of messages that repeat what the player already knows.
constexpr int HUD_MSG_REPEAT = HUD_MSG_DEFAULT | HUD_MSG_REDUNDANT | HUD_MSG_MAY_DUPLICATE;

// Falls back to an empty string for an index past the table or a null entry, so the result can be
// handed to %s or used as a format.
const char *text(unsigned n)
{
	return n < Text_string.size() && Text_string[n] ? Text_string[n] : "";
}

// Dereferences ConsoleObject without a test, so one must exist before any pickup helper runs.
// do_powerup checks this before it calls them.
player_info &local_ship()
{
	return ConsoleObject->ctype.player_info;
}

// The energy or shields a basic pickup adds.
fix basic_amount()
{
	// Falls by three units per difficulty level: 18 at level 0, 6 at level 4. Where the game 2
	// branch applies, level 0 gets half as much again, 27.
	fix amount = (18 - 3 * Difficulty_level) * F1_0;
#if VK_GAME == 2
	if (Difficulty_level == 0)
		amount += amount / 2;
#endif // VK_GAME == 2
	return amount;
}

int rounded(fix f)
{
	// Adding half a unit before the shift rounds to the nearest whole number for display: 99.5
	// shows as 100, 99.25 as 99.
	return (f + F1_0 / 2) >> 16;
}

} // namespace

// Advances the clip by one frame of game time, then handles expiry. An object whose lifeleft has
// run out gets its explosion and sound here, but this function does not remove it.
void do_powerup_frame(vmobjptridx_t obj)
{
	object &o = *obj;
	vclip_info &vci = o.rtype.vclip_info;
	if (vci.vclip_num >= 0 && static_cast<std::size_t>(vci.vclip_num) < Vclip.size())
	{
		const vclip &vc = Vclip[static_cast<std::size_t>(vci.vclip_num)];
		const objnum_t n = obj.get_unchecked_index();
		// The low two bits of the object number add 0 to 3 sixteenths to the speed, so
		// neighbouring powerups do not turn in step. Object 7, for instance, runs 3/16 faster than
		// object 4.
		vci.frametime -= FrameTime + FrameTime * (n & 3) / 16;
		// Both tests matter: with no frames the subtraction for last would wrap around, and with a
		// zero frame time the loop below would never bring frametime back to zero.
		if (vc.num_frames > 0 && vc.frame_time > 0)
		{
			const unsigned last = vc.num_frames - 1;
			// The stored frame may lie beyond this clip's end, so it restarts at 0 before any
			// stepping.
			if (vci.framenum > last)
				vci.framenum = 0;
			// A long game frame can span several clip frames, so this repeats until the debt is
			// paid. With a frame_time of 100 and frametime at -250, it steps three times and
			// leaves 50.
			while (vci.frametime < 0)
			{
				vci.frametime += vc.frame_time;
				// Odd object numbers play the clip backwards and even ones forwards, wrapping at
				// either end.
				if (n & 1)
					vci.framenum = static_cast<uint8_t>(vci.framenum == 0 ? last : vci.framenum - 1);
				else
					vci.framenum = static_cast<uint8_t>(vci.framenum >= last ? 0 : vci.framenum + 1);
			}
		}
		else if (vci.frametime < 0)
			vci.frametime = 0;
	}
	if (o.lifeleft <= 0)
	{
		// The size is fixed point: 0x38000 is 3.5 units.
		object_create_explosion(o.segnum, o.pos, 0x38000, VCLIP_POWERUP_DISAPPEARANCE);
		const vclip &vc = Vclip[VCLIP_POWERUP_DISAPPEARANCE];
		// A sound number of -1 marks a clip without sound.
		if (vc.sound_num > -1)
			digi_link_sound_to_object3(vc.sound_num, obj, 0, F1_0, vm_distance{256 * F1_0}, -1, -1);
	}
}

void draw_powerup(const object &obj)
{
	const vclip_info &v = obj.rtype.vclip_info;
	// The negative test must precede the unsigned cast. The frame is checked against the array's
	// capacity rather than the clip's own frame count, which is enough to keep the index inside
	// the array.
	if (v.vclip_num < 0 || static_cast<std::size_t>(v.vclip_num) >= VCLIP_MAXNUM || v.framenum >= VCLIP_MAX_FRAMES)
		return;
	draw_object_blob(obj, Vclip[v.vclip_num].frames[v.framenum]);
}

// Takes finished text. Use powerup_basic when the message needs formatting; both add the flash to
// the palette and the score to the player's points.
void powerup_basic_str(int redadd, int greenadd, int blueadd, int score, const char *str)
{
	HUD_init_message_literal(HUD_MSG_DEFAULT, str);
	PALETTE_FLASH_ADD(redadd, greenadd, blueadd);
	add_points_to_score(score);
}

void powerup_basic(int redadd, int greenadd, int blueadd, int score, const char *format, ...)
{
	va_list args;
	va_start(args, format);
	HUD_init_message_va(HUD_MSG_DEFAULT, format, args);
	va_end(args);
	PALETTE_FLASH_ADD(redadd, greenadd, blueadd);
	add_points_to_score(score);
}

// Returns 1 if energy was taken and 0 if the ship was full, which do_powerup passes on as whether
// the powerup was used. Other pickups also call this to turn a duplicate into energy.
int pick_up_energy()
{
	player_info &pl = local_ship();
	if (pl.energy >= MAX_ENERGY)
	{
		HUD_init_message(HUD_MSG_REPEAT, text(21), text(18));
		return 0;
	}
	// The sum is capped at the maximum, so a nearly full ship still uses up the whole powerup. The
	// message below shows the new total, not the amount gained.
	pl.energy = std::min(pl.energy + basic_amount(), MAX_ENERGY);
	powerup_basic(15, 15, 7, 0, "%s %s %d", text(18), text(17), rounded(pl.energy));
	return 1;
}

namespace
{

int pick_up_shields()
{
	// Shields are kept on the ship object itself, unlike energy, which is in player_info.
	object &ship = *ConsoleObject;
	if (ship.shields >= MAX_SHIELDS)
	{
		HUD_init_message(HUD_MSG_REPEAT, text(21), text(19));
		return 0;
	}
	ship.shields = std::min(ship.shields + basic_amount(), MAX_SHIELDS);
	powerup_basic(0, 0, 15, 0, "%s %s %d", text(19), text(17), rounded(ship.shields));
	return 1;
}

// Something the ship already holds: energy outside network games.
int player_has_powerup(const char *name)
{
	// The message comes first, so outside network games a second one about energy follows. If
	// energy is full as well, the result is 0 and the powerup counts as unused.
	HUD_init_message(HUD_MSG_REPEAT, "%s %s!", text(23), name);
	if (!(Game_mode & GM_NETWORK))
		return pick_up_energy();
	return 0;
}

// The palette flash of a pickup.
struct pickup_flash
{
	int r, g, b;
};

// A powerup that gives the ship one flag: a ship that holds it already is
// told so (see player_has_powerup); otherwise the sound given plays, the
// flag is set and the message shows with its flash. Answers whether the
// powerup was used.
int pick_up_flag(uint32_t flag, const char *name, pickup_flash flash, std::optional<int> sound_first, const char *message)
{
	player_info &pl = local_ship();
	if (pl.powerup_flags & flag)
		return player_has_powerup(name);
	// An empty optional plays nothing at this point.
	if (sound_first)
		multi_digi_play_sample(*sound_first, F1_0);
	pl.powerup_flags |= flag;
	powerup_basic(flash.r, flash.g, flash.b, 0, "%s", message);
	return 1;
}

// Tries the weapon first. When pick_up_primary refuses it, the powerup becomes energy, except in a
// network game, where it is left unused.
int pick_up_primary_or_energy(unsigned slot)
{
	if (pick_up_primary(slot))
		return 1;
	if (!(Game_mode & GM_NETWORK))
		return pick_up_energy();
	return 0;
}

int pick_up_key(uint32_t flag, const char *name, int r, int g, int b, int hit_sound)
{
	player_info &pl = local_ship();
	// A key already held is refused without a message, so touching it again does not flood the
	// display.
	if (pl.powerup_flags & flag)
		return 0;
	pl.powerup_flags |= flag;
	powerup_basic(r, g, b, 0, "%s %s", name, text(16));
	// In a network game the function returns 0, and do_powerup then skips its own sound, so the
	// key has to be heard from here.
	multi_digi_play_sample(hit_sound, F1_0);
#if VK_GAME == 2
	invalidate_escort_goal();
#endif // VK_GAME == 2
	// A network game reports the key as unused although the flag was set, so one ship's pickup
	// does not use it up for the others.
	return !(Game_mode & GM_NETWORK);
}

#if VK_GAME == 2
// A vulcan or gauss cannon with its ammunition; sound is set to the
// vulcan ammunition's when only ammunition was taken.
int pick_up_vulcan_cannon(object &obj, unsigned slot, int &sound)
{
	// A reference into the object: what is subtracted here stays subtracted, and the powerup keeps
	// the remainder as its ammunition.
	int &count = obj.ctype.powerup_info.count;
	if (pick_up_primary(slot))
	{
		// Only the rounds actually accepted leave the count. The cannon itself was taken, so the
		// powerup is used whatever is left.
		if (count >= 1)
			count -= pick_up_vulcan_ammo(static_cast<unsigned>(count), true);
		return 1;
	}
	int offered = count;
	// In a network game 98 rounds are held back for whoever takes the cannon later. A count of 392
	// offers 294, and a count of 98 or less offers nothing.
	if (Game_mode & GM_NETWORK)
		offered -= 98;
	if (offered <= 0)
		return 0;
	const int taken = pick_up_vulcan_ammo(static_cast<unsigned>(offered), true);
	if (!taken)
		return 0;
	count -= taken;
	powerup_basic(7, 14, 21, 0, "%s!", text(24));
	if (POW_VULCAN_AMMO < N_powerup_types)
		sound = Powerup_info[POW_VULCAN_AMMO].hit_sound;
	// The other machines hold their own copy of this object, so they are told that its ammunition
	// changed. The object's index comes from its position in Objects.
	if (Game_mode & GM_NETWORK)
		multi_send_vulcan_weapon_ammo_adjust(static_cast<uint16_t>(&obj - Objects.data()));
	// The powerup is used up only when its last round is gone; otherwise it stays with the reduced
	// count.
	return count == 0;
}
#endif // VK_GAME == 2

} // namespace

// Returns nonzero when the powerup was used. The tests run from general to particular: the state
// of the ship, the powerup's age, the nearest player, then the effect of its kind.
int do_powerup(vmobjptridx_t objh)
{
	object &obj = *objh;
	// Shields of exactly zero still allow a pickup; only a negative value blocks it.
	if (!ConsoleObject || Player_dead_state || ConsoleObject->type == OBJ_GHOST || ConsoleObject->shields < 0)
		return 0;
	const powerup_info &pi = obj.ctype.powerup_info;
	// Flag bit 1 marks a powerup that cannot be taken for its first two seconds. GameTime64 counts
	// in fixed point, so 2 * F1_0 is two seconds.
	if ((pi.flags & 1) && pi.creation_time > 0 && GameTime64 < pi.creation_time + 2 * F1_0)
		return 0;
	if (Game_mode & GM_NETWORK)
	{
		// When several ships touch the same powerup, the nearest gets it. Each machine decides for
		// its own ship alone and gives way if another is strictly closer.
		const fix mine = vm_vec_dist_quick(ConsoleObject->pos, obj.pos);
		for (unsigned i = 0; i < MAX_PLAYERS; ++i)
		{
			// Slots that are not playing or have no valid object number are skipped before Objects
			// is indexed.
			if (i == Player_num || Players[i].connected != CONNECT_PLAYING || Players[i].objnum >= MAX_OBJECTS)
				continue;
			const object &other = Objects.data()[Players[i].objnum];
			if (other.type == OBJ_GHOST)
				continue;
			if (vm_vec_dist_quick(other.pos, obj.pos) < mine)
				return 0;
		}
	}
	player_info &pl = local_ship();
	// A local copy, because the vulcan and gauss cases may replace it with the ammunition's sound.
	// -1 means silent.
	int sound = obj.id < N_powerup_types ? Powerup_info[obj.id].hit_sound : -1;
	int used = 0;
	switch (obj.id)
	{
	case POW_EXTRA_LIFE:
		++Players[Player_num].lives;
		powerup_basic_str(15, 15, 15, 0, text(10));
		used = 1;
		break;
	case POW_ENERGY:
		used = pick_up_energy();
		break;
	case POW_SHIELD_BOOST:
		used = pick_up_shields();
		break;
	case POW_LASER:
		// laser_level counts from 0, so 3 is the fourth level and the highest this powerup can
		// give. Ships above it are refused too.
		if (pl.laser_level >= 3)
		{
			HUD_init_message(HUD_MSG_REPEAT, text(21), text(20));
			if (!(Game_mode & GM_NETWORK))
				used = pick_up_energy();
		}
		else
		{
			++pl.laser_level;
			// Must follow the change of level, since it refreshes what is derived from it. The
			// message adds 1, so going from 0 to 1 reads as level 2.
			update_laser_weapon_info();
			powerup_basic(10, 0, 10, 0, "%s %s %d", text(20), text(17), pl.laser_level + 1);
			pick_up_primary(LASER_INDEX);
			used = 1;
		}
		break;
	case POW_KEY_BLUE:
		used = pick_up_key(PLAYER_FLAGS_BLUE_KEY, text(12), 0, 0, 15, sound);
		break;
	case POW_KEY_RED:
		used = pick_up_key(PLAYER_FLAGS_RED_KEY, text(13), 15, 0, 0, sound);
		break;
	case POW_KEY_GOLD:
		used = pick_up_key(PLAYER_FLAGS_GOLD_KEY, text(14), 15, 15, 7, sound);
		break;
#if VK_GAME == 2
	case POW_HOARD_ORB:
		// Orbs are counted in the proximity slot, with a limit of 12. Outside hoard games, or at
		// the limit, the powerup stays unused.
		if ((Game_mode & GM_HOARD) && pl.secondary_ammo[PROXIMITY_INDEX] < 12)
		{
			++pl.secondary_ammo[PROXIMITY_INDEX];
			pl.powerup_flags |= PLAYER_FLAGS_HAS_TEAM_FLAG;
			powerup_basic(15, 0, 15, 0, "Orb!!!");
			multi_send_got_orb(Player_num);
			used = 1;
		}
		break;
#endif // VK_GAME == 2
	case POW_MISSILE_1:
		used = pick_up_secondary(CONCUSSION_INDEX, 1);
		break;
	case POW_MISSILE_4:
		used = pick_up_secondary(CONCUSSION_INDEX, 4);
		break;
	case POW_QUAD_FIRE:
		// The temporary string lives until the end of this statement, long enough for the call to
		// use its characters.
		used = pick_up_flag(PLAYER_FLAGS_QUAD_LASERS, text(22), {15, 15, 7}, {}, (std::string(text(22)) + "!").c_str());
		if (used)
			update_laser_weapon_info();
		break;
	case POW_VULCAN_WEAPON:
#if VK_GAME == 2
		used = pick_up_vulcan_cannon(obj, VULCAN_INDEX, sound);
#else
		if (pick_up_primary(VULCAN_INDEX))
		{
			// Gives at least 196 rounds: a count of 50 is raised to 196, while 392 is passed on as
			// it is.
			pick_up_vulcan_ammo(static_cast<unsigned>(std::max(obj.ctype.powerup_info.count, 196)), true);
			used = 1;
		}
		else if (!(Game_mode & GM_NETWORK))
			used = pick_up_vulcan_ammo();
#endif // VK_GAME == 2
		break;
#if VK_GAME == 2
	case POW_GAUSS_WEAPON:
		used = pick_up_vulcan_cannon(obj, GAUSS_INDEX, sound);
		break;
#endif // VK_GAME == 2
	case POW_SPREADFIRE_WEAPON:
		used = pick_up_primary_or_energy(SPREADFIRE_INDEX);
		break;
	case POW_PLASMA_WEAPON:
		used = pick_up_primary_or_energy(PLASMA_INDEX);
		break;
	case POW_FUSION_WEAPON:
		used = pick_up_primary_or_energy(FUSION_INDEX);
		break;
#if VK_GAME == 2
	case POW_HELIX_WEAPON:
		used = pick_up_primary_or_energy(HELIX_INDEX);
		break;
	case POW_PHOENIX_WEAPON:
		used = pick_up_primary_or_energy(PHOENIX_INDEX);
		break;
	case POW_OMEGA_WEAPON:
		// The count field of this powerup carries the weapon's charge rather than ammunition, and
		// is copied only when the weapon is taken.
		if (pick_up_primary(OMEGA_INDEX))
		{
			pl.Omega_charge = obj.ctype.powerup_info.count;
			used = 1;
		}
		else if (!(Game_mode & GM_NETWORK))
			used = pick_up_energy();
		break;
#endif // VK_GAME == 2
	case POW_PROXIMITY_WEAPON:
		used = pick_up_secondary(PROXIMITY_INDEX, 4);
		break;
	case POW_HOMING_AMMO_1:
		used = pick_up_secondary(HOMING_INDEX, 1);
		break;
	case POW_HOMING_AMMO_4:
		used = pick_up_secondary(HOMING_INDEX, 4);
		break;
	case POW_SMARTBOMB_WEAPON:
		used = pick_up_secondary(SMART_INDEX, 1);
		break;
	case POW_MEGA_WEAPON:
		used = pick_up_secondary(MEGA_INDEX, 1);
		break;
#if VK_GAME == 2
	case POW_SMISSILE1_1:
		used = pick_up_secondary(SMISSILE1_INDEX, 1);
		break;
	case POW_SMISSILE1_4:
		used = pick_up_secondary(SMISSILE1_INDEX, 4);
		break;
	case POW_GUIDED_MISSILE_1:
		used = pick_up_secondary(GUIDED_INDEX, 1);
		break;
	case POW_GUIDED_MISSILE_4:
		used = pick_up_secondary(GUIDED_INDEX, 4);
		break;
	case POW_SMART_MINE:
		used = pick_up_secondary(SMART_MINE_INDEX, 4);
		break;
	case POW_MERCURY_MISSILE_1:
		used = pick_up_secondary(SMISSILE4_INDEX, 1);
		break;
	case POW_MERCURY_MISSILE_4:
		used = pick_up_secondary(SMISSILE4_INDEX, 4);
		break;
	case POW_EARTHSHAKER_MISSILE:
		used = pick_up_secondary(SMISSILE5_INDEX, 1);
		break;
#endif // VK_GAME == 2
	case POW_VULCAN_AMMO:
#if VK_GAME == 2
		if (pick_up_vulcan_ammo(98, false))
		{
			powerup_basic(7, 14, 21, 0, "%s!", text(24));
			used = 1;
		}
		else
			HUD_init_message(HUD_MSG_REPEAT, "%s %d %s!", text(23), (pl.powerup_flags & PLAYER_FLAGS_AMMO_RACK) ? 40000 : 20000, text(25));
#else
		used = pick_up_vulcan_ammo();
#endif // VK_GAME == 2
		break;
	case POW_CLOAK:
		if (pl.powerup_flags & PLAYER_FLAGS_CLOAKED)
			HUD_init_message(HUD_MSG_REPEAT, "%s %s!", text(26), text(27));
		else
		{
			pl.powerup_flags |= PLAYER_FLAGS_CLOAKED;
			// The time of pickup is stored as the start of the cloak and must be set along with
			// the flag.
			pl.cloak_time = GameTime64;
			ai_do_cloak_stuff();
			if (Game_mode & GM_NETWORK)
				multi_send_cloak();
			// Negative amounts darken the palette instead of flashing it.
			powerup_basic(-10, -10, -10, 0, "%s!", text(28));
			used = 1;
		}
		break;
	case POW_INVULNERABILITY:
		// A faked invulnerability does not count as holding the real one. The pickup then clears
		// the fake mark and starts the timer afresh.
		if ((pl.powerup_flags & PLAYER_FLAGS_INVULNERABLE) && !pl.FakingInvul)
			HUD_init_message(HUD_MSG_REPEAT, "%s %s!", text(26), text(29));
		else
		{
			pl.FakingInvul = false;
			pl.powerup_flags |= PLAYER_FLAGS_INVULNERABLE;
			pl.invulnerable_time = GameTime64;
			powerup_basic(7, 14, 21, 0, "%s!", text(30));
			used = 1;
		}
		break;
#if VK_GAME == 2
	case POW_SUPER_LASER:
		if (pl.laser_level >= 5)
		{
			pl.laser_level = 5;
			HUD_init_message_literal(HUD_MSG_REPEAT, "SUPER LASER MAXED OUT!");
			if (!(Game_mode & GM_NETWORK))
				used = pick_up_energy();
		}
		else
		{
			// Levels 0 to 3 jump straight to 4, and 4 goes to 5, so a ship need not have collected
			// the ordinary levels first.
			pl.laser_level = pl.laser_level <= 3 ? 4 : 5;
			update_laser_weapon_info();
			if (pl.Primary_weapon != LASER_INDEX)
				check_to_use_primary_super_laser();
			powerup_basic(10, 0, 10, 0, "Super Boost to Laser level %d", pl.laser_level + 1);
			used = 1;
		}
		break;
	case POW_FULL_MAP:
		used = pick_up_flag(PLAYER_FLAGS_MAP_ALL, "the FULL MAP", {15, 0, 15}, {}, "FULL MAP!");
		break;
	case POW_CONVERTER:
		used = pick_up_flag(PLAYER_FLAGS_CONVERTER, "the Converter", {15, 0, 15}, {}, "Energy -> shield converter!");
		break;
	case POW_AMMO_RACK:
		used = pick_up_flag(PLAYER_FLAGS_AMMO_RACK, "the Ammo rack", {15, 0, 15}, sound, "AMMO RACK!");
		break;
	case POW_AFTERBURNER:
		used = pick_up_flag(PLAYER_FLAGS_AFTERBURNER, "the Afterburner", {15, 15, 15}, sound, "AFTERBURNER!");
		if (used)
			Afterburner_charge = F1_0;
		break;
	case POW_HEADLIGHT:
	{
		// The pilot's choice may switch the new headlight on at once.
		const bool on = PlayerCfg.HeadlightActiveDefault || (pl.powerup_flags & PLAYER_FLAGS_HEADLIGHT_ON);
		// The message says whether the light is on, so that state is worked out before this call,
		// not after the flags change.
		used = pick_up_flag(PLAYER_FLAGS_HEADLIGHT, "the Headlight boost", {15, 0, 15}, sound, on ? "HEADLIGHT BOOST! (Headlight is ON)" : "HEADLIGHT BOOST! (Headlight is OFF)");
		if (used)
		{
			if (PlayerCfg.HeadlightActiveDefault)
				pl.powerup_flags |= PLAYER_FLAGS_HEADLIGHT_ON;
			if (on && (Game_mode & GM_NETWORK))
				multi_send_flags(Player_num);
		}
		break;
	}
	case POW_FLAG_BLUE:
	case POW_FLAG_RED:
		// Blue can be taken only by team 1 and red only by team 0. For any other ship the flag
		// stays where it is.
		if ((Game_mode & GM_CAPTURE) && get_team(Player_num) == (obj.id == POW_FLAG_BLUE ? 1u : 0u))
		{
			pl.powerup_flags |= PLAYER_FLAGS_HAS_TEAM_FLAG;
			powerup_basic(15, 0, 15, 0, obj.id == POW_FLAG_BLUE ? "BLUE FLAG!" : "RED FLAG!");
			multi_send_got_flag(Player_num);
			used = 1;
		}
		break;
#endif // VK_GAME == 2
	default:
		break;
	}
	// The common ending for every accepted kind. Cases that leave used at 0 skip both the sound
	// and the escort's goal check.
	if (used)
	{
		if (sound >= 0)
			multi_digi_play_sample(sound, F1_0);
#if VK_GAME == 2
		detect_escort_goal_accomplished(obj);
#endif // VK_GAME == 2
	}
	return used;
}

// The first three secondary slots get the full quantity and the rest a fifth: 200 gives 200 and
// 40. Counts are stored in eight bits, so quantity must not exceed 255.
void do_megawow_powerup(int quantity)
{
	powerup_basic_str(30, 0, 30, 1, "MEGA-WOWIE-ZOWIE!");
	player_info &pl = local_ship();
	pl.vulcan_ammo = 1568;
	for (unsigned i = 0; i < 3; ++i)
		pl.secondary_ammo[i] = static_cast<uint8_t>(quantity);
	for (unsigned i = 3; i < N_SECONDARY_SLOTS; ++i)
		pl.secondary_ammo[i] = static_cast<uint8_t>(quantity / 5);
#if VK_GAME == 2
	// Every primary but the super laser; the top laser level.
	pl.primary_weapon_flags = 0x3df;
	// Runs after the fill loops so that the hoard limit of 12 orbs replaces the general quantity.
	if (Game_mode & GM_HOARD)
		pl.secondary_ammo[PROXIMITY_INDEX] = 12;
	// The demo needs the old level as well as the new one, so this must come before laser_level is
	// overwritten.
	if (Newdemo_state == ND_STATE_RECORDING)
		newdemo_record_laser_level(static_cast<int8_t>(pl.laser_level), 5);
	pl.laser_level = 5;
#else
	// Game 1 has five primaries and four laser levels.
	pl.primary_weapon_flags = 0x1f;
	pl.laser_level = 3;
#endif // VK_GAME == 2
	pl.energy = MAX_ENERGY;
	ConsoleObject->shields = MAX_SHIELDS;
	pl.powerup_flags |= PLAYER_FLAGS_QUAD_LASERS;
	// Comes last, once both the laser level and the quad flag have their final values.
	update_laser_weapon_info();
}

} // namespace vks
