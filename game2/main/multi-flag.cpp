/*
 * Capture the flag and hoard: picking up a flag or an orb, scoring at a
 * goal, dropping what a ship carries, and the goal segments' textures.
 */
#include "multi.h"

#include "bm.h"
#include "cntrlcen.h"
#include "collide.h"
#include "digi.h"
#include "hudmsg.h"
#include "object.h"
#include "player.h"
#include "powerup.h"
#include "segment.h"
#include "weapon.h"

#include <algorithm>

namespace vks
{

// Handles what happens when players take, drop or score with flags and orbs in a network game. A
// local event goes through a send function, which fills the shared multibuf; the do functions
// apply events described by a message. Both bonus senders also call their own do function, so one
// scoring path updates the tallies and then tests the kill goal. A single ship flag marks carrying
// either a flag or orbs, while the orb count sits in the proximity ammo slot. Goal textures are
// handled apart from this, found by flag bit and applied to whole segments.
std::array<vkc::grs_bitmap, 2> Orb_icons;

namespace
{

constexpr int SOUND_HUD_YOU_GOT_FLAG = 126, SOUND_HUD_RED_GOT_FLAG = 125, SOUND_HUD_BLUE_GOT_FLAG = 124;
constexpr int SOUND_HUD_YOU_SCORED = 129, SOUND_HUD_RED_SCORED = 128, SOUND_HUD_BLUE_SCORED = 127;
// Numbers from 84 up are the ones init_hoard_data points at the hoard file's own samples, so these
// values must stay in line with HOARD_FIRST_SOUND_NUMBER.
constexpr int SOUND_YOU_GOT_ORB = 84, SOUND_OTHER_TEAM_GOT_ORB = 85, SOUND_OWN_TEAM_GOT_ORB = 86, SOUND_OPPONENT_SCORED = 87;
constexpr int SOUND_RECORD = 51, SOUND_DROP = 39;
// Single bits, tested with & against a texture's flags. init_hoard_data stores the hoard bit in
// the texture it appends.
constexpr uint8_t TMI_GOAL_BLUE = 8, TMI_GOAL_RED = 16, TMI_GOAL_HOARD = 32;

// The player a flag or orb message names, or -1 when it is not in the game.
int named_player(std::span<const uint8_t> message)
{
	const unsigned p = message[1];
	return p < N_players && p < MAX_PLAYERS ? static_cast<int>(p) : -1;
}

// Gives nullptr when the player's object number lies outside the object table, so callers must
// test the result before touching the ship.
object *ship_of(unsigned pnum)
{
	const objnum_t n = Players[pnum].objnum;
	return n < Objects.get_count() ? &Objects.data()[n] : nullptr;
}

void set_carrying(unsigned pnum, bool carrying)
{
	if (object *const ship = ship_of(pnum))
	{
		uint32_t &flags = ship->ctype.player_info.powerup_flags;
		flags = carrying ? flags | PLAYER_FLAGS_HAS_TEAM_FLAG : flags & ~PLAYER_FLAGS_HAS_TEAM_FLAG;
	}
}

// Serves the messages that hold just a type and a player number. The byte count comes from
// message_length, which has to agree with what is written here.
void send_player_byte(multiplayer_command_t type, unsigned pnum)
{
	multibuf[0] = type;
	multibuf[1] = static_cast<uint8_t>(pnum);
	_multi_send_data(multibuf.data(), message_length[type], MULTI_PRIO_ACKED);
}

// A score at a goal may reach the kill goal; the list shows the change.
void after_goal_score(unsigned pnum)
{
	// Each kill goal unit is worth five points, the value of one capture: with KillGoal at 3 the
	// threshold is 15, reached by three captures. A KillGoal of zero turns the test off.
	if (Netgame.KillGoal > 0 && Players[pnum].KillGoalCount >= Netgame.KillGoal * 5)
	{
		if (pnum == Player_num)
		{
			HUD_init_message_literal(HUD_MSG_MULTI, "You reached the kill goal!");
			if (object *const ship = ship_of(Player_num))
				ship->shields = F1_0 * 200;
		}
		else
			HUD_init_message(HUD_MSG_MULTI, "%s has reached the kill goal!", Players[pnum].callsign.data());
		HUD_init_message_literal(HUD_MSG_MULTI, "The control center has been destroyed!");
		const imobjptridx_t reactor = obj_find_first_of_type(OBJ_CNTRLCEN);
		// The level may have no reactor object, in which case a null pointer is passed and the
		// call is still made.
		net_destroy_controlcen(reactor == object_none ? nullptr : static_cast<object *>(reactor));
	}
	multi_sort_kill_list();
	multi_show_player_list();
}

} // namespace

void multi_send_got_flag(unsigned pnum)
{
	digi_start_sound_queued(SOUND_HUD_YOU_GOT_FLAG, F1_0 * 2);
	send_player_byte(MULTI_GOT_FLAG, pnum);
	multi_send_flags(Player_num);
}

// Applies a pickup reported by message. The sound depends on who took the flag: the local player,
// team 1 (red) or the other team (blue).
void multi_do_got_flag(std::span<const uint8_t> message)
{
	const int p = named_player(message);
	if (p < 0)
		return;
	const unsigned pnum = static_cast<unsigned>(p);
	digi_start_sound_queued(pnum == Player_num ? SOUND_HUD_YOU_GOT_FLAG : get_team(pnum) == 1 ? SOUND_HUD_RED_GOT_FLAG
	                                                                                          : SOUND_HUD_BLUE_GOT_FLAG,
	                        F1_0 * 2);
	set_carrying(pnum, true);
	HUD_init_message(HUD_MSG_MULTI, "%s picked up a flag!", Players[pnum].callsign.data());
}

void multi_send_got_orb(unsigned pnum)
{
	digi_play_sample(SOUND_YOU_GOT_ORB, F1_0 * 2);
	send_player_byte(MULTI_GOT_ORB, pnum);
	multi_send_flags(Player_num);
}

void multi_do_got_orb(std::span<const uint8_t> message)
{
	const int p = named_player(message);
	if (p < 0)
		return;
	const unsigned pnum = static_cast<unsigned>(p);
	// Without teams this is true for everybody, so the own-team sound is heard for each pickup;
	// get_team is compared just in team games.
	const bool own_side = !(Game_mode & GM_TEAM) || get_team(pnum) == get_team(Player_num);
	digi_play_sample(own_side ? SOUND_OWN_TEAM_GOT_ORB : SOUND_OTHER_TEAM_GOT_ORB, F1_0 * 2);
	set_carrying(pnum, true);
	HUD_init_message(HUD_MSG_MULTI, "%s picked up an orb!", Players[pnum].callsign.data());
}

void multi_send_capture_bonus(unsigned pnum)
{
	send_player_byte(MULTI_CAPTURE_BONUS, pnum);
	// Runs the handler directly after sending, so the local tallies change by the same code that
	// handles the event elsewhere.
	multi_do_capture_bonus(pnum);
}

void multi_do_capture_bonus(unsigned pnum)
{
	// pnum indexes Players and, through get_team, team_kills below, so an out-of-range number has
	// to stop here.
	if (pnum >= N_players || pnum >= MAX_PLAYERS)
		return;
	if (pnum == Player_num)
		HUD_init_message_literal(HUD_MSG_MULTI, "You have Scored!");
	else
		HUD_init_message(HUD_MSG_MULTI, "%s has Scored!", Players[pnum].callsign.data());
	digi_play_sample(pnum == Player_num ? SOUND_HUD_YOU_SCORED : get_team(pnum) == 1 ? SOUND_HUD_RED_SCORED
	                                                                                 : SOUND_HUD_BLUE_SCORED,
	                 F1_0 * 2);
	// A capture adds the same five points to three tallies: the team's, the one compared with the
	// kill goal, and the player's total.
	team_kills[get_team(pnum)] = static_cast<int16_t>(team_kills[get_team(pnum)] + 5);
	Players[pnum].KillGoalCount = static_cast<int16_t>(Players[pnum].KillGoalCount + 5);
	Players[pnum].net_kills_total = static_cast<int16_t>(Players[pnum].net_kills_total + 5);
	set_carrying(pnum, false);
	after_goal_score(pnum);
}

void multi_send_orb_bonus(unsigned pnum)
{
	multibuf[0] = MULTI_ORB_BONUS;
	multibuf[1] = static_cast<uint8_t>(pnum);
	const object *const ship = ship_of(Player_num);
	// The orb count travels in the message because the score is computed from it at the receiving
	// end. It is read from the local player's ship, or sent as 0 when there is none.
	multibuf[2] = ship ? ship->ctype.player_info.secondary_ammo[PROXIMITY_INDEX] : 0;
	_multi_send_data(multibuf.data(), message_length[MULTI_ORB_BONUS], MULTI_PRIO_ACKED);
	// The handler gets its own copy of the three bytes, so it does not depend on multibuf, which
	// any later send may overwrite.
	const std::array<uint8_t, 3> sent{multibuf[0], multibuf[1], multibuf[2]};
	multi_do_orb_bonus(pnum, sent);
}

void multi_do_orb_bonus(unsigned pnum, std::span<const uint8_t> message)
{
	if (pnum >= N_players || pnum >= MAX_PLAYERS)
		return;
	const int orbs = message[2];
	// The sum 1 + 2 + ... + orbs, so carrying more at once pays better: 4 orbs give (16 + 4) / 2 =
	// 10 points, while two trips with 2 orbs give 3 + 3 = 6.
	const int score = (orbs * orbs + orbs) / 2;
	if (pnum == Player_num)
		HUD_init_message(HUD_MSG_MULTI, "You have scored %d points!", score);
	else
		HUD_init_message(HUD_MSG_MULTI, "%s has scored with %d orbs!", Players[pnum].callsign.data(), orbs);
	if (pnum == Player_num)
		digi_start_sound_queued(SOUND_HUD_YOU_SCORED, F1_0 * 2);
	else
		digi_play_sample(Game_mode & GM_TEAM ? (get_team(pnum) == 1 ? SOUND_HUD_RED_SCORED : SOUND_HUD_BLUE_SCORED) : SOUND_OPPONENT_SCORED, F1_0 * 2);
	// Strictly greater, so equalling the record leaves it with the player who set it first.
	if (score > PhallicLimit)
	{
		if (pnum == Player_num)
			HUD_init_message(HUD_MSG_MULTI, "You have the record with %d points!", score);
		else
			HUD_init_message(HUD_MSG_MULTI, "%s has the record with %d points!", Players[pnum].callsign.data(), score);
		digi_play_sample(SOUND_RECORD, F1_0 * 2);
		PhallicLimit = score;
		PhallicMan = static_cast<int>(pnum);
	}
	int16_t &team = team_kills[get_team(pnum)];
	// The sum is formed as an int and wrapped below 1000 before it is narrowed: 995 + 10 becomes
	// 5. The two player tallies wrap the same way.
	team = static_cast<int16_t>((team + score) % 1000);
	Players[pnum].KillGoalCount = static_cast<int16_t>((Players[pnum].KillGoalCount + score) % 1000);
	Players[pnum].net_kills_total = static_cast<int16_t>((Players[pnum].net_kills_total + score) % 1000);
	set_carrying(pnum, false);
	after_goal_score(pnum);
}

// Lays out eight bytes: type, powerup id, object number in two bytes and seed in four, both low
// byte first. multi_do_drop_flag rebuilds the seed in the same order, so the two must change
// together.
void multi_send_drop_flag(objnum_t objnum, int seed)
{
	if (objnum >= Objects.get_count())
		return;
	multibuf[0] = MULTI_DROP_FLAG;
	multibuf[1] = Objects.data()[objnum].id;
	multibuf[2] = static_cast<uint8_t>(objnum);
	multibuf[3] = static_cast<uint8_t>(objnum >> 8);
	const uint32_t s = static_cast<uint32_t>(seed);
	for (unsigned i = 0; i < 4; ++i)
		multibuf[4 + i] = static_cast<uint8_t>(s >> (8 * i));
	_multi_send_data(multibuf.data(), message_length[MULTI_DROP_FLAG], MULTI_PRIO_ACKED);
}

void multi_do_drop_flag(unsigned pnum, std::span<const uint8_t> message)
{
	if (pnum >= N_players || pnum >= MAX_PLAYERS)
		return;
	const unsigned id = message[1];
	// Only what a ship can carry to a goal is dropped this way.
	if (id != POW_FLAG_BLUE && id != POW_FLAG_RED && id != POW_HOARD_ORB)
		return;
	const object *const ship = ship_of(pnum);
	if (!ship)
		return;
	const uint32_t seed = static_cast<uint32_t>(message[4]) | static_cast<uint32_t>(message[5]) << 8 | static_cast<uint32_t>(message[6]) << 16 | static_cast<uint32_t>(message[7]) << 24;
	// Uses the sender's seed rather than a fresh random number, so that this drop is thrown from
	// the same random input as the one on the sender's side.
	spit_powerup(*ship, id, seed);
	// In hoard the ship may still hold more orbs, so the carry flag stays until the owner sends
	// new flags. A captured flag is a single item, so its drop clears the flag at once.
	if (!(Game_mode & GM_HOARD))
		set_carrying(pnum, false);
}

void DropFlag()
{
	if (!(Game_mode & (GM_CAPTURE | GM_HOARD)) || !ConsoleObject)
		return;
	player_info &pl = ConsoleObject->ctype.player_info;
	if (Game_mode & GM_HOARD)
	{
		if (!pl.secondary_ammo[PROXIMITY_INDEX])
		{
			HUD_init_message_literal(HUD_MSG_DEFAULT, "No orbs to drop!");
			return;
		}
		const int seed = d_rand();
		const imobjptridx_t orb = spit_powerup(*ConsoleObject, POW_HOARD_ORB, static_cast<unsigned>(seed));
		// When no object could be made, leave before the orb count changes or a message goes out;
		// the player keeps the orb.
		if (orb == object_none)
			return;
		HUD_init_message_literal(HUD_MSG_DEFAULT, "Orb dropped!");
		digi_play_sample(SOUND_DROP, F1_0);
		multi_send_drop_flag(orb, seed);
		// Going from 1 orb to 0 ends carrying and is announced by multi_send_flags, since the drop
		// message does not clear the flag in hoard. Going from 3 to 2 leaves it set.
		if (--pl.secondary_ammo[PROXIMITY_INDEX] == 0)
		{
			pl.powerup_flags &= ~PLAYER_FLAGS_HAS_TEAM_FLAG;
			multi_send_flags(Player_num);
		}
		return;
	}
	if (!(pl.powerup_flags & PLAYER_FLAGS_HAS_TEAM_FLAG))
	{
		HUD_init_message_literal(HUD_MSG_DEFAULT, "No flag to drop!");
		return;
	}
	const int seed = d_rand();
	// A ship carries the opposing side's flag, so team 0 (blue) drops the red one and team 1 the
	// blue one.
	const uint8_t flag = get_team(Player_num) == 0 ? POW_FLAG_RED : POW_FLAG_BLUE;
	const imobjptridx_t dropped = spit_powerup(*ConsoleObject, flag, static_cast<unsigned>(seed));
	if (dropped == object_none)
	{
		HUD_init_message_literal(HUD_MSG_DEFAULT, "Failed to drop flag!");
		return;
	}
	HUD_init_message_literal(HUD_MSG_DEFAULT, "Flag dropped!");
	digi_play_sample(SOUND_DROP, F1_0);
	multi_send_drop_flag(dropped, seed);
	// No multi_send_flags is needed here, because multi_do_drop_flag clears the carry flag itself
	// outside hoard.
	pl.powerup_flags &= ~PLAYER_FLAGS_HAS_TEAM_FLAG;
}

// Returns the lowest matching index, or -1 if no texture has the bit. init_hoard_data also relies
// on it to find the blue goal texture it copies.
int find_goal_texture(uint8_t flag)
{
	for (unsigned i = 0; i < NumTextures && i < TmapInfo.size(); ++i)
		if (TmapInfo[i].flags & flag)
			return static_cast<int>(i);
	return -1;
}

void multi_apply_goal_textures()
{
	const int hoard = Game_mode & GM_HOARD ? find_goal_texture(TMI_GOAL_HOARD) : -1;
	const int blue = find_goal_texture(TMI_GOAL_BLUE), red = find_goal_texture(TMI_GOAL_RED);
	for (segment &seg : Segments)
	{
		if (seg.special != SEGMENT_IS_GOAL_BLUE && seg.special != SEGMENT_IS_GOAL_RED)
			continue;
		// Set before the texture test, so a goal segment is lit even when no goal texture exists
		// and its sides stay as they were.
		seg.static_light = F1_0 * 100;
		// Hoard has one kind of goal, so blue and red goal segments both get the hoard texture
		// there.
		const int texture = Game_mode & GM_HOARD ? hoard : seg.special == SEGMENT_IS_GOAL_BLUE ? blue
		                                                                                       : red;
		if (texture < 0)
			continue;
		for (side &s : seg.sides)
		{
			s.tmap_num = static_cast<int16_t>(texture);
			for (uvl &corner : s.uvls)
				corner.l = F1_0 * 100;
		}
	}
}

} // namespace vks
