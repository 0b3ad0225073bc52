/*
 * The multiplayer message layer.
 */
#include "multi.h"

#include "digi.h"

#include <algorithm>

void multi_do_frame()
{
	// No network game can run yet: there is nothing to service.
}

namespace vks
{

netgame_info Netgame;
std::array<std::array<bitmap_index, N_PLAYER_SHIP_TEXTURES>, MAX_PLAYERS> multi_player_textures;
int multi_protocol;
std::array<char, MAX_MESSAGE_LEN> Network_message;
std::array<std::array<int16_t, MAX_PLAYERS>, MAX_PLAYERS> kill_matrix;
std::array<int16_t, 2> team_kills;
#if VK_GAME == 2
int PhallicLimit, PhallicMan = -1;
#endif // VK_GAME == 2
const std::array<const char *, 8> GMNames{{"Anarchy", "Team Anarchy", "Robo Anarchy", "Cooperative", "Capture the Flag", "Hoard", "Team Hoard", "Bounty"}};
const std::array<std::array<int, 3>, MAX_PLAYERS> player_rgb_normal{{{15, 15, 23}, {27, 0, 0}, {0, 23, 0}, {30, 11, 31}, {31, 16, 0}, {24, 17, 6}, {14, 21, 12}, {29, 29, 0}}};
const std::array<const char *, 10> RankStrings{{"(unpatched)", "Cadet", "Ensign", "Lieutenant", "Lt.Commander", "Commander", "Captain", "Vice Admiral", "Admiral", "Demigod"}};

int GetMyNetRanking()
{
	const int k = PlayerCfg.NetlifeKills, d = PlayerCfg.NetlifeKilled;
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

void multi_send_score()
{
	// No network game can run yet: there is nobody to tell.
}

void multi_send_door_open(segnum_t, int, uint8_t)
{
	// No network game can run yet: there is nobody to tell.
}

void multi_send_flags(uint8_t)
{
}

#if VK_GAME == 2
void multi_send_guided_info(const object &, char)
{
}
#endif // VK_GAME == 2

// No network game can run yet, so nothing is sent.
void multi_do_protocol_frame(int, int)
{
}

void multi_send_trigger(int)
{
}

void multi_send_controlcen_fire(const vkc::vms_vector &, int, uint16_t)
{
}

void multi_send_create_robot(int, uint16_t, int)
{
}

void multi_digi_play_sample(int sound, vkc::fix volume)
{
	digi_play_sample(sound, volume);
}

void multi_digi_play_sample_once(int sound, vkc::fix volume)
{
	digi_play_sample_once(sound, volume);
}

void multi_send_fire(int, int, int, int, uint16_t, uint16_t)
{
}

void multi_send_drop_weapon(uint16_t, int)
{
}

#if VK_GAME == 2
void multi_send_seismic(vkc::fix)
{
}
#endif // VK_GAME == 2

void multi_send_endlevel_start(bool)
{
}

#if VK_GAME == 2
unsigned get_team(unsigned)
{
	// No network game can run yet, so there are no teams: everyone is on
	// team 0.
	return 0;
}

void multi_send_capture_bonus(unsigned)
{
}

void multi_send_orb_bonus(unsigned)
{
}
#endif // VK_GAME == 1

void multi_leave_game()
{
	// No network game can run yet: there is none to leave.
}

void multi_check_for_killgoal_winner()
{
	// No network game can run yet: there are no kills to count.
}

void multi_send_drop_blobs(unsigned)
{
	// No network game can run yet: there is nobody to tell.
}

std::array<uint16_t, MAX_NET_CREATE_OBJECTS> Net_create_objnums;
unsigned Net_create_loc;

// No network game can run yet: the sound plays for the local player only,
// every message below is dropped and every player is alive.
void multi_digi_link_sound_to_pos(int soundnum, segnum_t segnum, unsigned sidenum, const vkc::vms_vector &pos, int forever, vkc::fix max_volume)
{
	digi_link_sound_to_pos(soundnum, segnum, sidenum, pos, forever, max_volume);
}

void multi_send_remobj(uint16_t)
{
}

void multi_robot_request_change(uint16_t, unsigned)
{
}

int multi_explode_robot_sub(uint16_t)
{
	return 0;
}

void multi_send_robot_explode(uint16_t, uint16_t)
{
}

void multi_send_destroy_controlcen(uint16_t, unsigned)
{
}

int multi_all_players_alive()
{
	return 1;
}

void multi_send_finish_game()
{
}

int multi_maybe_disable_friendly_fire(const object *)
{
	return 0;
}

void multi_send_cloak()
{
}

#if VK_GAME == 2

void multi_send_got_orb(unsigned)
{
}

void multi_send_got_flag(unsigned)
{
}

void multi_send_flags(unsigned)
{
}

void multi_send_vulcan_weapon_ammo_adjust(uint16_t)
{
}
#endif // VK_GAME == 2

bool multi_can_move_robot(vcobjptridx_t, int)
{
	// Robots are shared between players with co-operative robot control;
	// until then every machine moves its robots.
	return true;
}

void multi_send_robot_position(vcobjptridx_t, int)
{
}

void multi_send_robot_fire(vcobjptridx_t, int, const vkc::vms_vector &)
{
}

// The boss messages and the object numbering of network games come with
// co-operative robot control: nothing is sent yet.
void multi_send_boss_teleport(vcobjptridx_t, segnum_t)
{
}

void multi_send_boss_cloak(vcobjptridx_t)
{
}

void multi_send_boss_start_gate(vcobjptridx_t)
{
}

void multi_send_boss_stop_gate(vcobjptridx_t)
{
}

void multi_send_boss_create_robot(vcobjptridx_t, int, vcobjptridx_t)
{
}

void map_objnum_local_to_local(objnum_t)
{
}

#if VK_GAME == 2
void multi_send_stolen_items()
{
}
#endif // VK_GAME == 2

void multi_send_kill(const object &)
{
	// No network game can run yet: there is nobody to tell.
}

void multi_send_create_explosion(unsigned)
{
	// No network game can run yet: there is nobody to tell.
}

void multi_send_player_deres(deres_type_t)
{
	// No network game can run yet: there is nobody to tell.
}

void multi_send_decloak()
{
	// No network game can run yet: there is nobody to tell.
}

#if VK_GAME == 2
void multi_send_sound_function(int, int)
{
	// No network game can run yet: there is nobody to tell.
}
#endif // VK_GAME == 2

std::array<msgsend_state_t, MAX_PLAYERS> multi_sending_message;
int multi_defining_message;

int multi_message_input_sub(int)
{
	// Nobody types while no network game runs.
	return 0;
}

void multi_send_message_start()
{
	// Chat comes with network games.
}

void multi_send_macro(int)
{
}

void multi_define_macro(int)
{
}

void multi_sort_kill_list()
{
	// There is no kill list without network games.
}

void show_netgame_info(const netgame_info &)
{
	// The network game's screen comes with network games.
}

#if VK_GAME == 2
void DropFlag()
{
	// There are no flags without network games.
}
#endif // VK_GAME == 2

} // namespace vks
