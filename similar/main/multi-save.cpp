/*
 * Saving and restoring a co-operative network game: only the host may ask,
 * and every machine then writes or reads its own file of the same slot,
 * named by its own callsign, under the game id the host made. A machine
 * whose file is missing, of another game or of another mission refuses and
 * stays in the level as it was; its player has to leave and rejoin.
 */
#include "multi.h"

#include "multi-local.h"
#include "multi-robots.h"
#include "state-local.h"

#include "cargs.h"
#include "cntrlcen.h"
#include "hudmsg.h"
#include "mission.h"
#include "net_udp.h"
#include "player.h"
#include "timer.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace vks
{

namespace
{

using namespace multi_wire;

bool level_ending()
{
	return Network_status == NET_STATUS_ENDLEVEL || Control_center_destroyed;
}

// Two players of the game share a callsign: their files would be one.
bool callsigns_repeat()
{
	for (unsigned i = 0; i < N_players && i < MAX_PLAYERS; ++i)
		for (unsigned j = i + 1; j < N_players && j < MAX_PLAYERS; ++j)
			if (std::memcmp(Players[i].callsign.data(), Players[j].callsign.data(), Players[i].callsign.size()) == 0)
				return true;
	return false;
}

// What keeps the game from being saved or restored now (the refusal's
// text), or null.
const char *refusal(bool save)
{
	if (!multi_all_players_alive())
		return save ? "Can't save! All players must be alive and playing!" : "Can't load! All players must be alive and playing!";
	if (callsigns_repeat())
		return save ? "Can't save! Multiple players with same callsign!" : "Can't load! Multiple players with same callsign!";
	return nullptr;
}

} // namespace

std::string multi_save_file_name(unsigned slot)
{
	char name[64];
	std::snprintf(name, sizeof(name), "%s%s.mg%u", CGameArg.SysUsePlayersDir ? "Players/" : "", Players[Player_num].callsign.data(), slot);
	return name;
}

uint32_t multi_new_save_game_id(uint64_t now)
{
	uint32_t id = static_cast<uint32_t>(now) ^ (static_cast<uint32_t>(N_players) << 4);
	for (unsigned i = 0; i < N_players && i < MAX_PLAYERS; ++i)
		id ^= get32(reinterpret_cast<const uint8_t *>(Players[i].callsign.data()));
	return id ? id : 1;
}

void multi_send_save_game(unsigned slot, uint32_t id, const char *desc)
{
	auto &b = fresh_multibuf();
	b[0] = MULTI_SAVE_GAME;
	put8(&b[1], slot);
	put32(&b[2], id);
	std::strncpy(reinterpret_cast<char *>(&b[6]), desc ? desc : "", STATE_DESCRIPTION_LEN);
	b[6 + STATE_DESCRIPTION_LEN - 1] = 0;
	_multi_send_data(b.data(), message_length[MULTI_SAVE_GAME], MULTI_PRIO_ACKED);
}

void multi_send_restore_game(unsigned slot, uint32_t id)
{
	auto &b = fresh_multibuf();
	b[0] = MULTI_RESTORE_GAME;
	put8(&b[1], slot);
	put32(&b[2], id);
	_multi_send_data(b.data(), message_length[MULTI_RESTORE_GAME], MULTI_PRIO_ACKED);
}

void multi_initiate_save_game()
{
	if (level_ending())
		return;
	if (Player_num != 0)
	{
		HUD_init_message_literal(HUD_MSG_MULTI, "Only host is allowed to save a game!");
		return;
	}
	if (const char *why = refusal(true))
	{
		HUD_init_message_literal(HUD_MSG_MULTI, why);
		return;
	}
	std::string filename;
	char desc[STATE_DESCRIPTION_LEN] = {};
	const int choice = state_get_savegame_filename(filename, desc, "Save Game", blind_save::no);
	if (choice <= 0)
		return;
	const uint32_t id = multi_new_save_game_id(static_cast<uint64_t>(vkc::timer_query()));
	// The question took time: somebody may have died or joined meanwhile.
	if (const char *why = refusal(true))
	{
		HUD_init_message_literal(HUD_MSG_MULTI, why);
		return;
	}
	const unsigned slot = static_cast<unsigned>(choice - 1);
	multi_send_save_game(slot, id, desc);
	multi_do_frame_step();
	multi_save_game(slot, id, desc);
}

void multi_initiate_restore_game()
{
	if (level_ending())
		return;
	if (Player_num != 0)
	{
		HUD_init_message_literal(HUD_MSG_MULTI, "Only host is allowed to load a game!");
		return;
	}
	if (const char *why = refusal(false))
	{
		HUD_init_message_literal(HUD_MSG_MULTI, why);
		return;
	}
	std::string filename;
	const int choice = state_get_savegame_filename(filename, nullptr, "Select Game to Restore", blind_save::no);
	if (choice <= 0)
		return;
	const int id = state_get_game_id(filename.c_str());
	if (!id)
		return;
	state_game_id = id;
	const unsigned slot = static_cast<unsigned>(choice - 1);
	multi_send_restore_game(slot, static_cast<uint32_t>(id));
	multi_do_frame_step();
	// The restore starts the level again, which forgets what is still
	// to be resent: a player that lost the message would stay behind.
	net_udp_noloss_deliver_all();
	multi_restore_game(slot, static_cast<uint32_t>(id));
}

void multi_save_game(unsigned slot, uint32_t id, const char *desc)
{
	if (level_ending() || slot >= STATE_SLOT_COUNT)
		return;
	const std::string filename = multi_save_file_name(slot);
	HUD_init_message(HUD_MSG_MULTI, "Saving game #%u, '%s'", slot, desc);
	state_game_id = static_cast<int>(id);
	state_save_all_sub(filename.c_str(), desc);
}

bool multi_restore_game(unsigned slot, uint32_t id)
{
	if (level_ending() || slot >= STATE_SLOT_COUNT)
		return false;
	const std::string filename = multi_save_file_name(slot);
	for (unsigned i = 0; i < N_players && i < MAX_PLAYERS; ++i)
		multi_strip_robots(i);
	if (Player_num == 0)
		for (unsigned i = 1; i < MAX_PLAYER_RECORDS; ++i)
			if (Players[i].connected == CONN_STATE_PLAYING)
				Players[i].connected = CONN_STATE_WAITING;
	// The file must be this machine's part of the same save, of the game's
	// own mission: anything else would put this machine in another world
	// than the others.
	const int file_id = state_get_game_id(filename.c_str());
	std::string mission;
	int level = 0;
	const bool fits = file_id != 0 && static_cast<uint32_t>(file_id) == id && state_get_level(filename.c_str(), mission, level) && Current_mission && strcasecmp(mission.c_str(), Current_mission->file_name()) == 0;
	if (!fits || !state_restore_all_sub(filename.c_str(), secret_restore::none))
	{
		net_udp_show_message("A multi-save game was restored\nthat you are missing or does not\nmatch that of the others.\nYou must rejoin if you wish to\ncontinue.");
		return false;
	}
	if (Game_mode & GM_MULTI_COOP)
		multi_send_score();
	return true;
}

void multi_do_save_game(unsigned pnum, std::span<const uint8_t> message)
{
	// Only the host asks for a save; a slot past the last names no file.
	if (pnum != 0 || Player_num == 0 || message.size() < message_length[MULTI_SAVE_GAME])
		return;
	const unsigned slot = message[1];
	const uint32_t id = get32(&message[2]);
	if (slot >= STATE_SLOT_COUNT || !id)
		return;
	char desc[STATE_DESCRIPTION_LEN];
	std::memcpy(desc, &message[6], STATE_DESCRIPTION_LEN);
	desc[STATE_DESCRIPTION_LEN - 1] = 0;
	multi_save_game(slot, id, desc);
}

void multi_do_restore_game(unsigned pnum, std::span<const uint8_t> message)
{
	if (pnum != 0 || Player_num == 0 || message.size() < message_length[MULTI_RESTORE_GAME])
		return;
	const unsigned slot = message[1];
	const uint32_t id = get32(&message[2]);
	if (slot >= STATE_SLOT_COUNT || !id)
		return;
	multi_restore_game(slot, id);
}

} // namespace vks
