/*
 * The multiplayer message layer.
 */
#include "multi.h"

#include "multi-robots.h"
#include "multi-world.h"

#include "cheats.h"
#include "collide.h"
#include "console.h"
#include "digi.h"
#include "errors.h"
#include "game.h"
#include "hudmsg.h"
#include "gamecntl.h"
#include "gameseq.h"
#include "net_udp.h"
#include "newdemo.h"
#include "object.h"
#include "text.h"
#include "timer.h"
#include "window.h"

#if VK_GAME == 1
#include "plyrstats.h"
#endif // VK_GAME == 1

#include <algorithm>
#include <stdexcept>

namespace vks
{

namespace
{

constexpr char src[] = "similar/main/multi";

// Whole seconds of level time at the last heartbeat, and the times of the
// last mode update, inventory and level repopulation.
int lasttime;
vkc::fix64 last_gmode_time, last_inventory_time, last_repo_time;
// Errors counted since the last reset. A reset puts it at 1, so the ninth error after one makes it
// 10, prints the text and asks for the end of the game; earlier errors are tolerated.
int consistency_count;

// Fits multi_process_data to the callback of multi_walk_messages. ctx points to
// multi_process_bigdata's own pnum, which stays alive because the walk makes its calls before it
// returns.
void dispatch_message(void *ctx, std::span<const uint8_t> message)
{
	multi_process_data(*static_cast<const unsigned *>(ctx), message);
}

// The heartbeat of a timed game: the level time of the lowest-numbered
// connected player.
void multi_send_heartbeat()
{
	multibuf[0] = MULTI_HEARTBEAT;
	// The cast gives well-defined shifts, and the bytes go low first: 90 seconds is 0x005a0000 and
	// travels as 00 00 5a 00.
	const uint32_t t = static_cast<uint32_t>(ThisLevelTime);
	for (unsigned i = 0; i < 4; ++i)
		multibuf[1 + i] = static_cast<uint8_t>(t >> (8 * i));
	_multi_send_data(multibuf.data(), message_length[MULTI_HEARTBEAT], MULTI_PRIO_LATER);
}

} // namespace

// Shared scratch space in which messages are built from byte 0. The next message overwrites the
// last, so one must be handed to _multi_send_data before another is begun.
std::array<uint8_t, MULTI_BUF_SIZE> multibuf;
// multi_quit_game asks for the end of the game: multi_do_frame_step clears it and closes the game
// window. imulti_new_game is 1 from multi_new_game until multi_prep_level_player is done with the
// first level.
int multi_quit_game, imulti_new_game;

// Outside a network game this returns quietly, so callers need no test of their own. The length is
// taken as given; the callers in this file look it up in message_length.
void _multi_send_data(const uint8_t *buf, unsigned len, int priority)
{
	if (!(Game_mode & GM_NETWORK))
		return;
	if (multi_protocol != MULTI_PROTO_UDP)
		Error(src, __LINE__, __func__, "Protocol handling missing in multi_send_data\n");
	net_udp_send_data(buf, len, priority);
}

// Sends to one player and, unlike _multi_send_data, checks the message first: the slot must exist
// and the length must be the one message_length holds for the type. The last argument has no name
// and no effect; 2 is passed on in its place.
void _multi_send_data_direct(const uint8_t *buf, unsigned len, unsigned pnum, int)
{
	if (pnum >= MAX_PLAYERS)
		Error(src, __LINE__, __func__, "multi_send_data_direct: Illegal player num: %u\n", pnum);
	// The empty case is tested first because buf[0] may not be read then; the report shows type -1
	// for it.
	if (len == 0 || buf[0] >= MULTI_MAX_TYPE || len != message_length[buf[0]])
		Error(src, __LINE__, __func__, "multi_send_data_direct: Packet type %i length: %i, expected: %i\n", len ? buf[0] : -1, static_cast<int>(len), len && buf[0] < MULTI_MAX_TYPE ? message_length[buf[0]] : 0);
	if (multi_protocol != MULTI_PROTO_UDP)
		Error(src, __LINE__, __func__, "Protocol handling missing in multi_send_data_direct\n");
	net_udp_send_mdata_direct(buf, len, pnum, 2);
}

// Splits a run of messages laid end to end. The run holds no lengths: the type byte gives the
// length through message_length, so after an unknown type the next start can't be found and the
// walk stops. Returns the bytes used up: messages of 5 and 2 bytes followed by a cut one give 7,
// and a run read to its end gives its size.
std::size_t multi_walk_messages(std::span<const uint8_t> run, multi_message_fn fn, void *ctx)
{
	std::size_t start = 0;
	while (start < run.size())
	{
		const unsigned t = run[start];
		if (t >= MULTI_MAX_TYPE)
		{
			con_printf(CON_DEBUG, "multi_process_bigdata: Invalid packet type %u!", t);
			break;
		}
		const std::size_t end = start + message_length[t];
		if (end > run.size())
		{
			con_printf(CON_DEBUG, "multi_process_bigdata: packet type %u too short (%u > %u)!", t, static_cast<unsigned>(end), static_cast<unsigned>(run.size()));
			break;
		}
		fn(ctx, run.subspan(start, end - start));
		start = end;
	}
	return start;
}

// The walk's result is dropped: the messages ahead of a malformed one have been applied by then,
// and the rest of the run is ignored.
void multi_process_bigdata(unsigned pnum, const uint8_t *buf, unsigned len)
{
	if (len == 0)
		return;
	multi_walk_messages({buf, len}, dispatch_message, &pnum);
}

// Applies one message from player pnum, choosing the receiver by the type byte. The length isn't
// tested again here; multi_walk_messages passes spans of exactly the length in message_length.
void multi_process_data(unsigned pnum, std::span<const uint8_t> message)
{
	// The receivers of the game's rules come with them; what the transport
	// needs is applied here: a quitting player leaves.
	if (pnum >= MAX_PLAYERS || message.empty())
		return;
	switch (message[0])
	{
	// The leaving player is read from byte 1, where multi_leave_game puts it, and not from pnum.
	// This player's own number and numbers from N_players up are ignored.
	case MULTI_QUIT:
		if (message[1] < N_players && message[1] != Player_num)
			multi_disconnect_player(message[1]);
		break;
	case MULTI_POSITION:
		multi_do_position(pnum, message);
		break;
	case MULTI_REAPPEAR:
		multi_do_reappear(pnum, message);
		break;
	case MULTI_FIRE:
	case MULTI_FIRE_TRACK:
	case MULTI_FIRE_BOMB:
		multi_do_fire(pnum, message);
		break;
	case MULTI_REMOVE_OBJECT:
		multi_do_remobj(pnum, message);
		break;
	case MULTI_PLAY_SOUND:
		multi_do_play_sound(pnum, message);
		break;
	case MULTI_CONTROLCEN:
		multi_do_controlcen_destroy(pnum, message);
		break;
	case MULTI_ROBOT_CLAIM:
		multi_do_claim_robot(pnum, message);
		break;
	case MULTI_CLOAK:
		multi_do_cloak(pnum, message);
		break;
	case MULTI_ENDLEVEL_START:
		multi_do_escape(pnum, message);
		break;
	case MULTI_CREATE_EXPLOSION:
		multi_do_create_explosion(pnum, message);
		break;
	case MULTI_CONTROLCEN_FIRE:
		multi_do_controlcen_fire(pnum, message);
		break;
	case MULTI_CREATE_POWERUP:
		multi_do_create_powerup(pnum, message);
		break;
	case MULTI_DECLOAK:
		multi_do_decloak(pnum, message);
		break;
	case MULTI_ROBOT_POSITION:
		multi_do_robot_position(pnum, message);
		break;
	case MULTI_PLAYER_DERES:
		multi_do_player_deres(pnum, message);
		break;
	case MULTI_DOOR_OPEN:
		multi_do_door_open(pnum, message);
		break;
	case MULTI_ROBOT_EXPLODE:
		multi_do_robot_explode(pnum, message);
		break;
	case MULTI_ROBOT_RELEASE:
		multi_do_release_robot(pnum, message);
		break;
	case MULTI_ROBOT_FIRE:
		multi_do_robot_fire(pnum, message);
		break;
	case MULTI_CREATE_ROBOT:
		multi_do_create_robot(pnum, message);
		break;
	case MULTI_TRIGGER:
		multi_do_trigger(pnum, message);
		break;
	case MULTI_BOSS_TELEPORT:
		multi_do_boss_teleport(pnum, message);
		break;
	case MULTI_BOSS_CLOAK:
		multi_do_boss_cloak(pnum, message);
		break;
	case MULTI_BOSS_START_GATE:
		multi_do_boss_start_gate(pnum, message);
		break;
	case MULTI_BOSS_STOP_GATE:
		multi_do_boss_stop_gate(pnum, message);
		break;
	case MULTI_BOSS_CREATE_ROBOT:
		multi_do_boss_create_robot(pnum, message);
		break;
	case MULTI_CREATE_ROBOT_POWERUPS:
		multi_do_create_robot_powerups(pnum, message);
		break;
	case MULTI_HOSTAGE_DOOR:
		multi_do_hostage_door_status(pnum, message);
		break;
	case MULTI_SAVE_GAME:
		multi_do_save_game(pnum, message);
		break;
	case MULTI_RESTORE_GAME:
		multi_do_restore_game(pnum, message);
		break;
	case MULTI_HEARTBEAT:
		multi_do_heartbeat(pnum, message);
		break;
	case MULTI_DROP_WEAPON:
		multi_do_drop_weapon(pnum, message);
		break;
#if VK_GAME == 2
	case MULTI_MARKER:
		multi_do_drop_marker(pnum, message);
		break;
	case MULTI_GUIDED:
		multi_do_guided(pnum, message);
		break;
	case MULTI_STOLEN_ITEMS:
		multi_do_stolen_items(pnum, message);
		break;
	case MULTI_WALL_STATUS:
		multi_do_wall_status(pnum, message);
		break;
	case MULTI_SEISMIC:
		multi_do_seismic(pnum, message);
		break;
	case MULTI_LIGHT:
		multi_do_light(pnum, message);
		break;
	case MULTI_START_TRIGGER:
		multi_do_start_trigger(pnum, message);
		break;
	case MULTI_DROP_BLOB:
		multi_do_drop_blob(pnum, message);
		break;
	case MULTI_SOUND_FUNCTION:
		multi_do_sound_function(pnum, message);
		break;
	case MULTI_FINISH_GAME:
		multi_do_finish_game(pnum, message);
		break;
	case MULTI_EFFECT_BLOWUP:
		multi_do_effect_blowup(pnum, message);
		break;
#endif // VK_GAME == 2
	case MULTI_KILL:
	case MULTI_KILL_HOST:
	case MULTI_KILL_CLIENT:
		multi_do_kill(pnum, message);
		break;
	case MULTI_SCORE:
		multi_do_score(pnum, message);
		break;
	case MULTI_RANK:
		multi_do_ranking(pnum, message);
		break;
	case MULTI_KILLGOALS:
		multi_do_kill_goal_counts(message);
		break;
	case MULTI_DO_BOUNTY:
		multi_do_bounty(pnum, message);
		break;
	case MULTI_GMODE_UPDATE:
		multi_do_gmode_update(pnum, message);
		break;
	case MULTI_MESSAGE:
		multi_do_message(message);
		break;
	case MULTI_TYPING_STATE:
		multi_do_msgsend_state(message);
		break;
	case MULTI_PLAYER_INV:
		multi_do_player_inventory(pnum, message);
		break;
#if VK_GAME == 2
	case MULTI_FLAGS:
		multi_do_flags(pnum, message);
		break;
#endif // VK_GAME == 2
#if VK_GAME == 2
	case MULTI_GOT_FLAG:
		multi_do_got_flag(message);
		break;
	case MULTI_GOT_ORB:
		multi_do_got_orb(message);
		break;
	case MULTI_CAPTURE_BONUS:
		multi_do_capture_bonus(pnum);
		break;
	case MULTI_ORB_BONUS:
		multi_do_orb_bonus(pnum, message);
		break;
	case MULTI_DROP_FLAG:
		multi_do_drop_flag(pnum, message);
		break;
#endif // VK_GAME == 2
	// A type without a case is passed over. The walk still steps by its length, so the messages
	// behind it are read.
	default:
		break;
	}
}

// Clears the scores, slots and flags that outlast a level. Slots start disconnected, and
// sorted_kills starts as 0, 1, 2 and so on, so it holds each player number once before the first
// sort.
void multi_new_game()
{
	for (unsigned i = 0; i < MAX_PLAYERS; ++i)
		init_player_stats_game(i);
	for (auto &row : kill_matrix)
		row.fill(0);
	for (unsigned i = 0; i < MAX_PLAYERS; ++i)
	{
		sorted_kills[i] = static_cast<uint8_t>(i);
		Players[i].connected = CONN_STATE_DISCONNECTED;
		Players[i].net_killed_total = 0;
		Players[i].net_kills_total = 0;
		Players[i].KillGoalCount = 0;
	}
	multi_sending_message.fill(msgsend_none);
	multi_reset_robot_slots();
	team_kills.fill(0);
	multi_quit_game = 0;
	// Tells multi_prep_level_player that the coming level is the first, which gives the players
	// new ship stats.
	imulti_new_game = 1;
	Show_kill_list = 1;
	game_disable_cheats();
}

void multi_consistency_error(int reset)
{
	if (reset)
	{
		consistency_count = 1;
		return;
	}
	if (++consistency_count <= 9)
		return;
	consistency_count = 0;
	if (const char *const text = Text_string[TXT_CONSISTENCY_ERROR])
		con_printf(CON_URGENT, "%s", text);
	multi_quit_game = 1;
	multi_reset_stuff();
}

void multi_reset_stuff()
{
	dead_player_end();
	const objnum_t ship = Players[Player_num].objnum;
	// The number is checked against the object count before vmobjptr gets it, and the type before
	// the player's part of ctype is touched, because that part belongs to a player's object.
	if (ship < Objects.get_count() && vmobjptr(ship)->type == OBJ_PLAYER)
		vmobjptr(ship)->ctype.player_info.homing_object_dist = -1;
	reset_rear_view();
}

// Takes a player out of the game. The message, the ghost and the new bounty target are for a
// player who was in play; one still joining or already gone skips them, but
// net_udp_disconnect_player runs for both.
void multi_disconnect_player(unsigned pnum)
{
	if (!(Game_mode & GM_NETWORK) || pnum >= MAX_PLAYERS)
		return;
	if (Players[pnum].connected != CONN_STATE_DISCONNECTED)
	{
		con_printf(CON_NORMAL, "%s has left the game", Players[pnum].callsign.data());
		if (Newdemo_state == ND_STATE_RECORDING)
			newdemo_record_multi_disconnect(pnum);
	}
	// Both states are read before the next lines overwrite them: was_playing decides what is shown
	// and ghosted, was_connected whether the host's leaving still has to be handled.
	const bool was_connected = Players[pnum].connected != CONN_STATE_DISCONNECTED;
	const bool was_playing = Players[pnum].connected == CONN_STATE_PLAYING;
	Players[pnum].connected = CONN_STATE_DISCONNECTED;
	Netgame.players[pnum].connected = CONN_STATE_DISCONNECTED;
	if (was_playing)
	{
		constexpr int sound_player_left = 117; // the HUD message's sound
		digi_play_sample(sound_player_left, F1_0);
		const char *const left = Text_string[TXT_HAS_LEFT_THE_GAME];
		HUD_init_message(HUD_MSG_MULTI, "%s %s", Players[pnum].callsign.data(), left ? left : "has left the game");
		multi_sending_message[pnum] = msgsend_none;
		// What is left of the ship neither flies on nor is hit: it waits
		// as a ghost for a player who may join in its place.
		if (Network_status == NET_STATUS_PLAYING && pnum != Player_num)
			multi_make_player_ghost(pnum);
		// The target is drawn among those who stay.
		if (static_cast<int>(pnum) == Bounty_target && Player_num == 0 && (Game_mode & GM_BOUNTY))
		{
			// Only player 0 gets here, so one machine draws the target and the others learn it
			// from multi_send_bounty.
			multi_pick_new_bounty_target(pnum);
			multi_send_bounty();
		}
	}
	if (multi_protocol != MULTI_PROTO_UDP)
		Error(src, __LINE__, __func__, "Protocol handling missing in multi_disconnect_player\n");
	net_udp_disconnect_player(pnum);
	// Slot 0 is the host: its leaving ends the game for a client through multi_host_left, while
	// another player's leaves the game running.
	if (pnum != 0)
	{
		unsigned remaining = 0;
		for (unsigned i = 0; i < N_players && i < MAX_PLAYERS; ++i)
			remaining += Players[i].connected != CONN_STATE_DISCONNECTED;
		if (remaining == 1)
			HUD_init_message_literal(HUD_MSG_MULTI, "You are the only person remaining in this netgame");
	}
	else if (was_connected && Player_num != 0)
		multi_host_left();
}

void multi_host_left()
{
	// Without the host there is no game: a client leaves it and goes back
	// to the menus. The host is already marked gone, so what the leaving
	// still hears from it cannot bring this here again.
	if (Network_status == NET_STATUS_PLAYING)
		multi_leave_game();
	if (Game_wind)
		window_set_visible(*Game_wind, 0);
	net_udp_show_message("Host left the game!");
	if (Game_wind)
		window_set_visible(*Game_wind, 1);
	multi_quit_game = 1;
	multi_reset_stuff();
}

int multi_objnum_is_past(objnum_t objnum)
{
	if (multi_protocol != MULTI_PROTO_UDP)
		Error(src, __LINE__, __func__, "Protocol handling missing in multi_objnum_is_past\n");
	return net_udp_objnum_is_past(objnum);
}

int multi_level_sync()
{
	if (multi_protocol != MULTI_PROTO_UDP)
		Error(src, __LINE__, __func__, "Protocol handling missing in multi_level_sync\n");
	return net_udp_level_sync();
}

void multi_send_endlevel_packet()
{
	if (multi_protocol != MULTI_PROTO_UDP)
		Error(src, __LINE__, __func__, "Protocol handling missing in multi_send_endlevel_packet\n");
	net_udp_send_endlevel_packet();
}

int multi_endlevel(int *secret)
{
	if (multi_protocol != MULTI_PROTO_UDP)
		Error(src, __LINE__, __func__, "Protocol handling missing in multi_endlevel\n");
	return net_udp_endlevel(secret);
}

multi_endlevel_poll get_multi_endlevel_poll1()
{
	if (multi_protocol != MULTI_PROTO_UDP)
		throw std::logic_error("Protocol handling missing in multi_endlevel_poll1");
	return net_udp_kmatrix_poll1;
}

multi_endlevel_poll get_multi_endlevel_poll2()
{
	if (multi_protocol != MULTI_PROTO_UDP)
		throw std::logic_error("Protocol handling missing in multi_endlevel_poll2");
	return net_udp_kmatrix_poll2;
}

// One frame of network upkeep: timed messages go first, then the robots, then the protocol frame.
// A request to quit is looked at last, so one raised while the protocol frame runs is met in the
// same frame. Demo playback returns at once and sends nothing.
void multi_do_frame_step()
{
	if (!(Game_mode & GM_NETWORK) || Newdemo_state == ND_STATE_PLAYBACK)
		return;
	// Shifting by 16 leaves whole seconds, so the heartbeat goes out at most once a second, and
	// only in a game with a time limit.
	if (Netgame.PlayTimeAllowed && lasttime != ThisLevelTime >> 16)
	{
		// The first connected slot ends the search. With player 0 gone and 1 and 2 here, 1 sends
		// the heartbeat and 2 stops at slot 1 without sending; lasttime moves on just at the
		// sender.
		for (unsigned i = 0; i < N_players && i < MAX_PLAYERS; ++i)
			if (Players[i].connected)
			{
				if (i == Player_num)
				{
					multi_send_heartbeat();
					lasttime = ThisLevelTime >> 16;
				}
				break;
			}
	}
	const vkc::fix64 now = vkc::timer_query();
	// 131072 is two seconds in fixed point, so the test passes from exactly two seconds on. Player
	// 0 alone sends the game mode.
	if (Player_num == 0 && now > last_gmode_time + 131071)
	{
		multi_send_gmode_update();
		last_gmode_time = now;
	}
	// About a third of a second: 65536 / 3 is 21845.
	if (now >= last_inventory_time + 21845)
	{
		multi_send_player_inventory(0);
		last_inventory_time = now;
	}
	if (now >= last_repo_time + 32768)
	{
		MultiLevelInv_Repopulate(32768);
		last_repo_time = now;
	}
	if (Network_message_reciever != -1)
		multi_send_message();
	if (Game_mode & GM_MULTI_ROBOTS)
	{
		multi_check_robot_timeout();
		multi_log_robot_positions();
	}
	multi_do_protocol_frame(0, 1);
	if (multi_quit_game)
	{
		multi_quit_game = 0;
		if (Game_wind)
			vkc::window_close(Game_wind);
	}
}

netgame_info Netgame;
std::array<std::array<bitmap_index, N_PLAYER_SHIP_TEXTURES>, MAX_PLAYERS> multi_player_textures;
// UDP is the only protocol there is, so it is also the one in use from the start.
int multi_protocol = MULTI_PROTO_UDP;
std::array<char, MAX_MESSAGE_LEN> Network_message;
std::array<std::array<int16_t, MAX_PLAYERS>, MAX_PLAYERS> kill_matrix;
std::array<int16_t, 2> team_kills;
#if VK_GAME == 2
int PhallicLimit, PhallicMan = -1;
#endif // VK_GAME == 2
// In the order of the gamemode numbers 0 to 7 that the setup menu sets.
const std::array<const char *, 8> GMNames{{"Anarchy", "Team Anarchy", "Robo Anarchy", "Cooperative", "Capture the Flag", "Hoard", "Team Hoard", "Bounty"}};
const std::array<std::array<int, 3>, MAX_PLAYERS> player_rgb_normal{{{15, 15, 23}, {27, 0, 0}, {0, 23, 0}, {30, 11, 31}, {31, 16, 0}, {24, 17, 6}, {14, 21, 12}, {29, 29, 0}}};
// Indexed by rank. GetMyNetRanking gives 1 to 9, so it doesn't yield entry 0.
const std::array<const char *, 10> RankStrings{{"(unpatched)", "Cadet", "Ensign", "Lieutenant", "Lt.Commander", "Commander", "Captain", "Vice Admiral", "Admiral", "Demigod"}};

// Kills give 0 to 8 points, one for 375 kills, and a poor share of kills takes some away; the rank
// is one more. With 1500 kills and 4500 deaths the points are 4, the share is 25, (59 - 25) / 10
// takes 3, and the rank is 2, Ensign.
int GetMyNetRanking()
{
	const int k = PlayerCfg.NetlifeKills, d = PlayerCfg.NetlifeKilled;
	// No record yet, or a sum that can't serve as a divisor: the lowest rank.
	if (k + d <= 0)
		return 1;
	int rank = std::min(8, static_cast<int>(static_cast<double>(k) / 3000.0 * 8.0));
	const int eff = static_cast<int>(static_cast<float>(k) / static_cast<float>(k + d) * 100.0f);
	if (eff < 0)
		rank -= 5;
	else if (eff <= 59)
		rank -= (59 - eff) / 10;
	return std::max(rank, 0) + 1;
}

void multi_do_protocol_frame(int force, int listen)
{
	if (multi_protocol != MULTI_PROTO_UDP)
		Error(src, __LINE__, __func__, "Protocol handling missing in multi_do_protocol_frame\n");
	net_udp_do_frame(force, listen);
}

// Tells the others step by step: the ship's position, what it drops, its deres, then MULTI_QUIT.
// net_udp_leave_game comes last, after the messages have been handed over.
void multi_leave_game()
{
	if (!(Game_mode & GM_NETWORK))
		return;
	Net_create_loc = 0;
	multi_send_position(Players[Player_num].objnum);
	// What the ship carries stays in the mine for the others.
	if (!Player_eggs_dropped && Players[Player_num].objnum < Objects.get_count())
	{
		drop_player_eggs(Objects.data()[Players[Player_num].objnum]);
		Player_eggs_dropped = 1;
	}
	multi_send_player_deres(deres_type_t::drop);
	multibuf[0] = MULTI_QUIT;
	multibuf[1] = static_cast<uint8_t>(Player_num);
	_multi_send_data(multibuf.data(), message_length[MULTI_QUIT], MULTI_PRIO_ACKED);
	if (Game_mode & GM_NETWORK)
	{
		if (multi_protocol != MULTI_PROTO_UDP)
			Error(src, __LINE__, __func__, "Protocol handling missing in multi_leave_game\n");
		net_udp_leave_game();
	}
#if VK_GAME == 1
	// The pilot's lifetime counts live in their own file in game 1.
	plyr_save_stats();
#endif // VK_GAME == 1
}

std::array<uint16_t, MAX_NET_CREATE_OBJECTS> Net_create_objnums;
unsigned Net_create_loc;

#if VK_GAME == 2

void multi_send_vulcan_weapon_ammo_adjust(uint16_t)
{
}
#endif // VK_GAME == 2

std::array<msgsend_state_t, MAX_PLAYERS> multi_sending_message;
int multi_defining_message;

void multi_prep_level_player()
{
#if VK_GAME == 2
	Drop_afterburner_blob_flag = 0;
	PhallicMan = -1;
	PhallicLimit = 0;
#endif // VK_GAME == 2
	Bounty_target = 0;
	multi_consistency_error(1);
	multi_sending_message.fill(msgsend_none);
	// Later levels skip this, because imulti_new_game is cleared at the end of this function.
	if (imulti_new_game)
		for (unsigned i = 0; i < MAX_PLAYER_RECORDS; ++i)
			init_player_stats_new_ship(i);
	for (unsigned i = 0; i < NumNetPlayerPositions && i < MAX_PLAYERS; ++i)
	{
		if (Players[i].objnum >= Objects.get_count())
			continue;
		object &ship = Objects.data()[Players[i].objnum];
		// The other ships become remote; this player's own gets CT_FLYING further down.
		if (i != Player_num)
			ship.control_type = CT_REMOTE;
		ship.movement_type = MT_PHYSICS;
		Netgame.players[i].LastPacketTime = 0;
	}
	if (Players[Player_num].objnum < Objects.get_count())
		Viewer = ConsoleObject = &Objects.data()[Players[Player_num].objnum];
#if VK_GAME == 2
	if (Game_mode & GM_HOARD)
		init_hoard_data();
	if (Game_mode & (GM_CAPTURE | GM_HOARD))
		multi_apply_goal_textures();
#endif // VK_GAME == 2
	multi_sort_kill_list();
	multi_show_player_list();
	if (ConsoleObject)
		ConsoleObject->control_type = CT_FLYING;
	reset_player_object();
	imulti_new_game = 0;
}

} // namespace vks

void multi_do_frame()
{
	vks::multi_do_frame_step();
}
