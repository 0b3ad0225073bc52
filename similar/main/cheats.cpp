/*
 * Cheats: the typed codes, the flags they toggle and their immediate
 * effects. FinalCheats sees the character of every key command that
 * reaches the game's key handling.
 */
#include "cheats.h"

#include "ai.h"
#include "cntrlcen.h"
#include "digi.h"
#include "game.h"
#include "gameseg.h"
#include "gameseq.h"
#include "frametime.h"
#include "gauges.h"
#include "hudmsg.h"
#include "key.h"
#include "mission.h"
#include "newdemo.h"
#include "newmenu.h"
#include "object.h"
#include "player.h"
#include "powerup.h"
#include "robot.h"
#include "text.h"
#include "trigger.h"
#include "wall.h"
#include "weapon.h"
#include "window.h"
#if VK_GAME == 2
#include "escort.h"
#include "playsave.h"
#endif // VK_GAME == 2

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace vks
{

// Watches typed characters for cheat codes and carries out what each code does. Outside network
// games, FinalCheats slides each character into cheat_buffer, looks for a table entry that the
// buffer now ends with, flips the flag that entry points at, calls code_used for the penalty and
// then apply for the effect. Some effects are done at once in apply, while others are just a flag
// left in cheats for game code to test. The table and many effects differ between game 1 and game
// 2, and game 1 ignores the other codes until its first entry has been typed.
game_cheats cheats;
// A sliding window with the newest character last. It starts as zero characters, which match no
// letter of a code, so no separate length is needed.
std::array<char, CHEAT_BUFFER_LENGTH> cheat_buffer;

#if VK_GAME == 2
// The strings must be lower case, because only the typed side is lowered before comparing. Several
// strings may share one flag, so two different lamer codes flip the same flag twice.
const std::array<cheat_code, N_CHEAT_CODES> cheat_codes{{
    {"plinkorattuvm", &game_cheats::lamer},
    {"quasibrenx", &game_cheats::lamer},
    {"wemblitof", &game_cheats::lamer},
    {"hopvelkrad", &game_cheats::lamer},
    {"brimzoquel", &game_cheats::lamer},
    {"tulvospik", &game_cheats::lamer},
    {"fendlocrume", &game_cheats::lamer},
    {"quiltersap", &game_cheats::lamer},
    {"kravimule", &game_cheats::wowie},
    {"snupteki", &game_cheats::allkeys},
    {"morgustive", &game_cheats::accessory},
    {"pewtanos", &game_cheats::invul},
    {"fradnik", &game_cheats::shields},
    {"yorbquinz", &game_cheats::killreactor},
    {"volkumint", &game_cheats::levelwarp},
    {"tibwaszu", &game_cheats::fullautomap},
    {"gronpecu", &game_cheats::rapidfire},
    {"skimvelt", &game_cheats::bouncyfire},
    {"corbylunet", &game_cheats::robotfiringsuspended},
    {"quemblit", &game_cheats::killallrobots},
    {"dravopun", &game_cheats::robotskillrobots},
    {"hextrumb", &game_cheats::monsterdamage},
    {"strombalic", &game_cheats::buddyclone},
    {"plaskevor", &game_cheats::buddyangry},
    {"trebo", &game_cheats::exitpath},
    {"gumpik", &game_cheats::ghostphysics},
    {"zolvet", &game_cheats::turbo},
    {"cranvolopex", &game_cheats::acid},
}};
#else
// The enabling code must stay at index 0, because FinalCheats tells it apart by position and not
// by its flag.
const std::array<cheat_code, N_CHEAT_CODES> cheat_codes{{
    {"plinkorattuvm", &game_cheats::enabled},
    {"dimplux", &game_cheats::wowie},
    {"sokmav", &game_cheats::wowie2},
    {"pravu", &game_cheats::allkeys},
    {"lumbig", &game_cheats::invul},
    {"tekno", &game_cheats::cloak},
    {"mosbarge", &game_cheats::shields},
    {"vintak", &game_cheats::killreactor},
    {"sklovidum", &game_cheats::levelwarp},
    {"hepzo", &game_cheats::extralife},
    {"kwedul", &game_cheats::rapidfire},
    {"tropen", &game_cheats::robotfiringsuspended},
    {"trebo", &game_cheats::exitpath},
    {"gumpik", &game_cheats::ghostphysics},
    {"zolvet", &game_cheats::turbo},
    {"cranvolopex", &game_cheats::acid},
}};
#endif // VK_GAME == 2

namespace
{

constexpr int SOUND_CHEATER = 200;
constexpr fix64 INVULNERABLE_CHEAT_TIME = static_cast<fix64>(1000) * F1_0;

const char *text(std::size_t n)
{
	// An index past the table or a null entry gives an empty string, so the result can always fill
	// a %s.
	return n < Text_string.size() && Text_string[n] ? Text_string[n] : "";
}

const char *on_off(int on)
{
	return text(on ? TXT_ON : TXT_OFF);
}

void message(const char *format, auto... args)
{
	// With no arguments the text goes out as a literal, so a percent sign in it is not taken for a
	// format.
	if constexpr (sizeof...(args) == 0)
		HUD_init_message_literal(HUD_MSG_DEFAULT, format);
	else
		HUD_init_message(HUD_MSG_DEFAULT, format, args...);
}

// Whether the typed text ends in the code, in either case.
bool buffer_ends_with(const char *code)
{
	const std::size_t n = std::strlen(code);
	// A code longer than the buffer can't match, and without this test the tail pointer would land
	// before the buffer's start.
	if (n > cheat_buffer.size())
		return false;
	// For "trebo" n is 5, so tail points at the five newest characters and whatever was typed
	// before them is ignored.
	const char *tail = cheat_buffer.data() + cheat_buffer.size() - n;
	// The cast to unsigned char is needed because tolower is undefined for negative values other
	// than EOF, which a plain char can hold.
	for (std::size_t i = 0; i < n; ++i)
		if (std::tolower(static_cast<unsigned char>(tail[i])) != code[i])
			return false;
	return true;
}

void code_used()
{
	// Setting this unlocks the rest of the table in game 1 and makes cheats_enabled report true.
	cheats.enabled = 1;
	digi_play_sample(SOUND_CHEATER, F1_0);
	Players[Player_num].score = 0;
}

bool is_exit_trigger(const trigger &t)
{
#if VK_GAME == 2
	return t.type == TRG_EXIT;
#else
	return t.flags & TRIGGER_EXIT;
#endif // VK_GAME == 2
}

// Only sets flags. The object keeps its slot, so callers can mark objects while they loop over the
// list.
void mark_destroyed(object &o)
{
	o.flags |= OF_EXPLODING | OF_SHOULD_BE_DEAD;
}

// Works by pointer difference, so the object must be an element of Objects and not a copy.
objnum_t number_of(const object &o)
{
	return static_cast<objnum_t>(&o - Objects.data());
}

void give_all_weapons(player_info &pl)
{
#if VK_GAME == 2
	// An assignment, not an OR: bits 0 to 9 are set except bit 5, which is cleared even if the
	// player had it.
	pl.primary_weapon_flags = 0x3df;
	pl.vulcan_ammo = 1568;
	for (std::size_t i = 0; i < N_SECONDARY_SLOTS; ++i)
		pl.secondary_ammo[i] = Secondary_ammo_max[i];
	// Recorded before the level is changed below, because the demo needs the old level along with
	// the new one.
	if (Newdemo_state == ND_STATE_RECORDING)
		newdemo_record_laser_level(static_cast<int8_t>(pl.laser_level), 5);
	pl.energy = 200 * F1_0;
	pl.laser_level = 5;
#else
	pl.primary_weapon_flags |= 0x7;
	pl.vulcan_ammo = 784;
	pl.secondary_ammo[0] = 20;
	pl.secondary_ammo[1] = 10;
	pl.secondary_ammo[2] = 10;
#endif // VK_GAME == 2
	pl.powerup_flags |= PLAYER_FLAGS_QUAD_LASERS;
	update_laser_weapon_info();
}

// Destroy the robots, take the powerups, blow the reactor and put the
// ship at the exit.
void kill_reactor_and_go_to_exit(object &ship)
{
	// The loop goes by index because do_powerup needs the object's number.
	for (unsigned i = 0; i < Objects.get_count(); ++i)
	{
		object &o = Objects.data()[i];
		if (o.type == OBJ_ROBOT)
			mark_destroyed(o);
		else if (o.type == OBJ_POWERUP && do_powerup(vmobjptridx(static_cast<objnum_t>(i))))
			o.flags |= OF_SHOULD_BE_DEAD; // taken once only
	}
	// The null argument starts the countdown without naming a dead reactor object, so the recorded
	// number stays as it was.
	do_controlcen_destroyed_stuff(nullptr);
	unsigned exit_trigger = 0;
	while (exit_trigger < Triggers.get_count() && !is_exit_trigger(Triggers.data()[exit_trigger]))
		++exit_trigger;
	// Without an exit trigger the ship stays where it is, but the robots, powerups and reactor
	// have already been dealt with.
	if (exit_trigger == Triggers.get_count())
		return;
	// A trigger doesn't know its place in the mine, so the first wall that refers to it and has a
	// valid segment supplies the segment.
	for (unsigned w = 0; w < Walls.get_count(); ++w)
	{
		const wall &wl = Walls.data()[w];
		if (wl.trigger != exit_trigger || wl.segnum >= Segments.get_count())
			continue;
		// The position and the segment link must change together, or the ship would be listed in a
		// segment it is not in.
		compute_segment_center(ship.pos, segment_at(wl.segnum));
		obj_relink(number_of(ship), wl.segnum);
		return;
	}
}

void warp_to_level()
{
	char typed[10] = "";
	newmenu_item m;
	// Nine characters plus the terminator fill typed.
	nm_set_item_input(m, 9, typed);
	if (newmenu_do2(nullptr, text(TXT_WARP_TO_LEVEL), 1, &m) < 0)
		return;
	const int n = std::atoi(typed);
	// Text that is not a number gives 0 from atoi and is refused here, as are negative level
	// numbers.
	if (n < 1 || !Current_mission || n > Current_mission->last_level)
		return;
	// The game window is hidden while the level loads and shown again afterwards.
	if (Game_wind)
		vkc::window_set_visible(*Game_wind, 0);
	StartNewLevel(n);
	if (Game_wind)
		vkc::window_set_visible(*Game_wind, 1);
}

#if VK_GAME == 2
// The guide robot's name while the cheat makes it angry.
constexpr char ANGRY_GUIDEBOT_NAME[] = "RAMPANT";

void kill_all_robots()
{
	int count = 0;
	// The first pass spares companions and bosses. The id is checked against Robot_info before it
	// is used as an index.
	for (object &o : Objects)
		if (o.type == OBJ_ROBOT && o.id < Robot_info.size() && !Robot_info[o.id].companion && !Robot_info[o.id].boss_flag)
		{
			mark_destroyed(o);
			++count;
		}
	// The companion is marked only when the first pass found nothing else, so it takes another use
	// of the code once the ordinary robots are gone.
	if (!count)
		for (object &o : Objects)
			if (o.type == OBJ_ROBOT && o.id < Robot_info.size() && Robot_info[o.id].companion)
			{
				mark_destroyed(o);
				message("Toasted the Buddy! *sniff*");
				++count;
			}
	message("%i robots toasted!", count);
}
#endif // VK_GAME == 2

// The immediate effect of a code whose flag was just toggled.
void apply(int game_cheats::*flag, object *ship)
{
	// The value after the flip. Branches that ignore it, such as the weapons or keys, repeat their
	// effect each time the code is typed, whichever way the flag went.
	const int on = cheats.*flag;
	// Null when there is no ship, so the branches must test it before touching the player.
	player_info *const pl = ship ? &ship->ctype.player_info : nullptr;
	if (flag == &game_cheats::wowie)
	{
		message(text(TXT_ALL_WEAPONS));
		if (pl)
			give_all_weapons(*pl);
	}
	else if (flag == &game_cheats::allkeys)
	{
		message(text(TXT_ALL_KEYS));
		if (pl)
			pl->powerup_flags |= PLAYER_FLAGS_BLUE_KEY | PLAYER_FLAGS_RED_KEY | PLAYER_FLAGS_GOLD_KEY;
	}
	else if (flag == &game_cheats::invul)
	{
		if (pl)
		{
			// Flips the player's own flag rather than following the cheat flag, so a player who is
			// already invulnerable loses it. The message reads the same bit to report the real
			// state.
			pl->powerup_flags ^= PLAYER_FLAGS_INVULNERABLE;
			pl->invulnerable_time = GameTime64 + INVULNERABLE_CHEAT_TIME;
		}
		message("%s %s!", text(TXT_INVULNERABILITY), on_off(pl && (pl->powerup_flags & PLAYER_FLAGS_INVULNERABLE)));
	}
	else if (flag == &game_cheats::shields)
	{
		message(text(TXT_FULL_SHIELDS));
		if (ship)
			ship->shields = 200 * F1_0;
	}
	else if (flag == &game_cheats::killreactor)
	{
		message("Killing, awarding, etc.!");
		if (ship)
			kill_reactor_and_go_to_exit(*ship);
	}
	else if (flag == &game_cheats::exitpath)
	{
		if (create_special_path())
			message("Exit path illuminated!");
	}
	else if (flag == &game_cheats::levelwarp)
		warp_to_level();
	else if (flag == &game_cheats::fullautomap)
	{
		if (on)
			message("FULL MAP!");
	}
	else if (flag == &game_cheats::ghostphysics)
		message("%s %s!", "Ghosty mode", on_off(on));
	else if (flag == &game_cheats::rapidfire)
	{
		message("Rapid fire %s!", on_off(on));
#if VK_GAME == 1
		// Game 1 also hands out the powerup, but only when the cheat is turned on.
		if (on)
			do_megawow_powerup(200);
#endif // VK_GAME == 1
	}
	else if (flag == &game_cheats::turbo)
		message("%s %s!", "Turbo mode", on_off(on));
	else if (flag == &game_cheats::robotfiringsuspended)
		message("Robot firing %s!", on_off(!on));
	else if (flag == &game_cheats::acid)
		message(on ? "Going up!" : "Coming down!");
#if VK_GAME == 2
	else if (flag == &game_cheats::lamer)
	{
		if (ship)
		{
			ship->shields = F1_0;
			ship->ctype.player_info.energy = F1_0;
		}
		message("Take that...cheater!");
	}
	else if (flag == &game_cheats::accessory)
	{
		if (pl)
			pl->powerup_flags |= PLAYER_FLAGS_HEADLIGHT | PLAYER_FLAGS_AFTERBURNER | PLAYER_FLAGS_CONVERTER | PLAYER_FLAGS_AMMO_RACK;
		message("Accessories!!");
	}
	else if (flag == &game_cheats::bouncyfire)
		message("Bouncing weapons %s!", on_off(on));
	else if (flag == &game_cheats::killallrobots)
		kill_all_robots();
	else if (flag == &game_cheats::robotskillrobots)
		message(on ? "Rabid robots!" : "Kill the player!");
	else if (flag == &game_cheats::monsterdamage)
		message(on ? "Oh no, there goes Tokyo!" : "What have you done, I'm shrinking!!");
	else if (flag == &game_cheats::buddyclone)
	{
		message("What's this? Another buddy bot!");
		create_buddy_bot();
	}
	else if (flag == &game_cheats::buddyangry)
	{
		if (on)
		{
			// The message must come before the rename below, while the old name is still there.
			message("%s gets angry!", PlayerCfg.GuidebotName.data());
			// Cleared first so that no characters of a longer name remain behind the terminator.
			PlayerCfg.GuidebotName = {};
			std::strcpy(PlayerCfg.GuidebotName.data(), ANGRY_GUIDEBOT_NAME);
		}
		else
		{
			PlayerCfg.GuidebotName = PlayerCfg.GuidebotNameReal;
			message("%s calms down", PlayerCfg.GuidebotName.data());
		}
	}
#else
	else if (flag == &game_cheats::wowie2)
	{
		message("SUPER %s", text(TXT_ALL_WEAPONS));
		if (pl)
		{
			pl->primary_weapon_flags |= 0x1f;
			pl->vulcan_ammo = 784;
			const uint8_t ammo[] = {20, 10, 10, 5, 5};
			std::copy(std::begin(ammo), std::end(ammo), pl->secondary_ammo.begin());
			pl->powerup_flags |= PLAYER_FLAGS_QUAD_LASERS;
			update_laser_weapon_info();
		}
	}
	else if (flag == &game_cheats::cloak)
	{
		if (pl)
		{
			pl->powerup_flags ^= PLAYER_FLAGS_CLOAKED;
			// The AI notice and the start time belong to switching the cloak on, not off.
			if (pl->powerup_flags & PLAYER_FLAGS_CLOAKED)
			{
				ai_do_cloak_stuff();
				pl->cloak_time = GameTime64;
			}
		}
		message("%s %s!", text(TXT_CLOAKING_DEVICE), on_off(pl && (pl->powerup_flags & PLAYER_FLAGS_CLOAKED)));
	}
	else if (flag == &game_cheats::extralife)
	{
		player &plr = Players[Player_num];
		// A player with 49 lives goes to 50. At 50 there is no further life and no message.
		if (plr.lives < 50)
		{
			++plr.lives;
			message("Extra life!");
		}
	}
#endif // VK_GAME == 2
}

} // namespace

int FinalCheats()
{
	if (Game_mode & GM_NETWORK)
		return 0;
	// Drops the oldest character to make room at the end. A forward copy is right here because the
	// target lies before the source.
	std::copy(cheat_buffer.begin() + 1, cheat_buffer.end(), cheat_buffer.begin());
	cheat_buffer.back() = static_cast<char>(vkc::key_ascii());
	const cheat_code *found = nullptr;
	for (const cheat_code &c : cheat_codes)
	{
#if VK_GAME == 1
		// Until the first code is typed it is the only one known.
		if (!cheats.enabled && &c != &cheat_codes[0])
			break;
#endif // VK_GAME == 1
		if (buffer_ends_with(c.string))
		{
			found = &c;
			break;
		}
	}
	if (!found)
		return 0;
#if VK_GAME == 1
	// The enabling code is not a toggle: it returns before the flip below, so typing it again
	// leaves cheats on.
	if (found == &cheat_codes[0])
	{
		message(text(TXT_CHEATS_ENABLED));
		code_used();
		return 1;
	}
#endif // VK_GAME == 1
	cheats.*found->stateptr = !(cheats.*found->stateptr);
	// The score is cleared before the effect runs, not after it.
	code_used();
	apply(found->stateptr, ConsoleObject);
	return 1;
}

void game_disable_cheats()
{
	// Clears the enabling flag too, so game 1 asks for its first code again. What apply already
	// gave the player is not taken back.
	cheats = {};
}

} // namespace vks

bool cheats_enabled()
{
	return vks::cheats.enabled != 0;
}
