/*
 * Kills, scores, ranks and the kill goal of network games.
 *
 * The host (player 0) decides every kill between players: a client sends
 * the host its own death, the host counts it and tells everybody, so that
 * each machine counts each kill once and the same way.
 */
#include "multi.h"

#include "multi-robots.h"

#include "cntrlcen.h"
#include "collide.h"
#include "digi.h"
#include "game.h"
#include "gamecntl.h"
#include "gauges.h"
#include "gr-font.h"
#include "hudmsg.h"
#include "kmatrix.h"
#include "net_udp.h"
#include "newdemo.h"
#include "object.h"
#include "palette.h"
#include "player.h"
#include "playsave.h"
#include "text.h"

#include <algorithm>
#include <cstdio>

namespace vks
{

namespace
{

// The little-endian fields of a message.
void put_u16(uint8_t *p, uint16_t v)
{
	// Low byte first whatever the machine's own order: 0x1234 is stored as 0x34, 0x12.
	p[0] = static_cast<uint8_t>(v);
	p[1] = static_cast<uint8_t>(v >> 8);
}

void put_i32(uint8_t *p, int32_t v)
{
	// Shifting the unsigned copy keeps the bit pattern of a negative score, which get_i32 turns
	// back into the same number.
	const uint32_t u = static_cast<uint32_t>(v);
	for (unsigned i = 0; i < 4; ++i)
		p[i] = static_cast<uint8_t>(u >> (8 * i));
}

// Does not check the length: the caller must hand over a message that reaches at least to at + 1.
uint16_t get_u16(std::span<const uint8_t> m, std::size_t at)
{
	return static_cast<uint16_t>(m[at] | m[at + 1] << 8);
}

int32_t get_i32(std::span<const uint8_t> m, std::size_t at)
{
	// The bytes are widened to unsigned before the shift, since a top byte of 128 or more shifted
	// by 24 would not fit a signed int.
	return static_cast<int32_t>(static_cast<uint32_t>(m[at]) | static_cast<uint32_t>(m[at + 1]) << 8 | static_cast<uint32_t>(m[at + 2]) << 16 | static_cast<uint32_t>(m[at + 3]) << 24);
}

constexpr int SOUND_PLAYER_KILLED = 118, SOUND_RANK_CHANGED = 51;
// The highest object number taken from or put into a kill message. The 0xffff that stands for "no
// killer" lies above it.
constexpr objnum_t highest_message_objnum = MAX_OBJECTS - 1;

bool network_game()
{
	return Game_mode & GM_NETWORK;
}

bool hoard_game()
{
#if VK_GAME == 2
	return Game_mode & GM_HOARD;
#else
	return false;
#endif // VK_GAME == 2
}

const char *text(unsigned n)
{
	const char *const t = n < Text_string.size() ? Text_string[n] : nullptr;
	return t ? t : "";
}

const char *callsign(unsigned pnum)
{
	return Players[pnum].callsign.data();
}

// The first reactor of the level, or null.
object *first_reactor()
{
	for (objnum_t i = 0; i < Objects.get_count(); ++i)
		if (Objects.data()[i].type == OBJ_CNTRLCEN)
			return &Objects.data()[i];
	return nullptr;
}

// Reaching the kill goal ends the level by way of the reactor. In a level without one,
// first_reactor gives null and that is what is passed on.
void destroy_reactor_for_goal()
{
	HUD_init_message_literal(HUD_MSG_MULTI, "The control center has been destroyed!");
	net_destroy_controlcen(first_reactor());
}

// The local object a kill message names as the killer, or null: number 0
// is object 0 itself; an owner of -1 names the same number everywhere; an
// object another machine created is known by the number its owner gave,
// which only the owner's own numbering can resolve here.
const object *kill_message_killer(uint16_t remote, int8_t owner)
{
	objnum_t local = remote;
	if (remote != 0 && owner != -1)
	{
		if (owner < 0 || static_cast<unsigned>(owner) >= N_players || remote > highest_message_objnum || static_cast<unsigned>(owner) != Player_num)
			return nullptr;
	}
	// This test also catches the 0xffff of a death without a killer: its owner byte is -1, so the
	// block above does not look at it.
	if (local >= Objects.get_count() || local > highest_message_objnum)
		return nullptr;
	return &Objects.data()[local];
}

// The number by which the kill list is sorted, higher first: the score in a cooperative game,
// otherwise the kills, or the efficiency when that list is shown.
int kill_list_key(unsigned p)
{
	const player &pl = Players[p];
	if (Game_mode & GM_MULTI_COOP)
		return pl.score;
#if VK_GAME == 2
	if (Show_kill_list == 2)
	{
		// Efficiency in percent: 3 kills and 1 death give 75. A sum of zero would divide by zero,
		// so such a player gets -1 and ranks below one who has 0 percent.
		const int sum = pl.net_kills_total + pl.net_killed_total;
		if (sum <= 0)
			return sum - 1;
		return static_cast<int>(static_cast<float>(pl.net_kills_total) / static_cast<float>(sum) * 100.0f);
	}
#endif // VK_GAME == 2
	return pl.net_kills_total;
}

} // namespace

int Bounty_target;
// Player numbers in the order of the kill list. It starts in plain order, and multi_sort_kill_list
// rearranges it in place, so ties keep their order from one sort to the next.
std::array<uint8_t, MAX_PLAYERS> sorted_kills{{0, 1, 2, 3, 4, 5, 6, 7}};
vkc::fix Show_kill_list_timer;

// The bounty target killed himself or left: the host draws a connected
// player in his place.
void multi_pick_new_bounty_target(unsigned killed)
{
	if (!(Game_mode & GM_BOUNTY) || static_cast<int>(killed) != Bounty_target || Player_num != 0)
		return;
	// Without this check the draw below would never end if no player were connected.
	bool anyone = false;
	for (unsigned i = 0; i < N_players && i < MAX_PLAYERS; ++i)
		anyone = anyone || Players[i].connected != CONN_STATE_DISCONNECTED;
	if (!anyone)
		return;
	unsigned p;
	// Draws again until the number belongs to a connected player. The old target can be drawn too,
	// and then stays the target without a new announcement.
	do
		p = static_cast<unsigned>(d_rand() % MAX_PLAYERS);
	while (p >= N_players || Players[p].connected == CONN_STATE_DISCONNECTED);
	if (static_cast<int>(p) != Bounty_target)
		multi_new_bounty_target(p);
}

// The team vector has one bit for each player: with the value 4, player 2 is in team 1 and the
// rest are in team 0. A number out of range counts as team 0.
unsigned get_team(unsigned pnum)
{
	return pnum < MAX_PLAYERS && (Netgame.team_vector >> pnum & 1) ? 1 : 0;
}

// Gives the name for the kill messages, with the team in brackets in a team game. What does not
// fit in 20 bytes is cut, the terminating zero included in that size.
std::array<char, 20> prepare_kill_name(unsigned pnum)
{
	std::array<char, 20> name{};
	if (Game_mode & GM_TEAM)
		std::snprintf(name.data(), name.size(), "%s (%s)", callsign(pnum), Netgame.team_name[get_team(pnum)].data());
	else
		std::snprintf(name.data(), name.size(), "%s", callsign(pnum));
	return name;
}

// Reports the death of the local ship. A client sends it to the host and counts nothing yet; it
// does so in multi_do_kill when the host's message comes back. The host counts at once and then
// tells the others.
void multi_send_kill(const object &ship)
{
	if (!network_game())
		return;
	const objnum_t killer = ship.ctype.player_info.killer_objnum;
	multibuf[0] = Player_num == 0 ? MULTI_KILL_HOST : MULTI_KILL_CLIENT;
	multibuf[1] = static_cast<uint8_t>(Player_num);
	if (killer != object_none && killer <= highest_message_objnum)
	{
		put_u16(&multibuf[2], killer);
		multibuf[4] = 0xff; // the same number on every machine
	}
	else
	{
		put_u16(&multibuf[2], 0xffff);
		multibuf[4] = 0xff;
	}
	if (Player_num != 0)
		_multi_send_data_direct(multibuf.data(), message_length[MULTI_KILL_CLIENT], 0, 1);
	else
	{
		// The teams and the target as they are before this kill, because every machine must judge
		// the kill by the same state the host used.
		multibuf[5] = Netgame.team_vector;
		multibuf[6] = static_cast<uint8_t>(Bounty_target);
		const object *const k = killer < Objects.get_count() ? &Objects.data()[killer] : nullptr;
		// Counting the kill can change the local player's rank, and multi_adjust_lifetime_ranking
		// builds its own message in multibuf. The kill message is therefore saved before the count
		// and put back after it.
		std::array<uint8_t, 7> sent;
		std::copy_n(multibuf.begin(), sent.size(), sent.begin());
		multi_compute_kill(k, ship);
		std::copy(sent.begin(), sent.end(), multibuf.begin());
		_multi_send_data(multibuf.data(), message_length[MULTI_KILL_HOST], MULTI_PRIO_ACKED);
	}
	// A dead ship drives no robots.
	multi_strip_robots(Player_num);
	// The kill may have moved the target, and a target drawn at random after a suicide is known to
	// the host alone. This goes out after the kill message, which still carries the old target.
	if (Player_num == 0 && (Game_mode & GM_BOUNTY))
		multi_send_bounty();
}

void multi_do_kill(unsigned pnum, std::span<const uint8_t> message)
{
	const uint8_t type = message[0];
	const bool host = Player_num == 0;
	// A client takes the host's account; the host takes a client's report
	// of its own death, and nothing else.
	if (host ? type != MULTI_KILL_CLIENT : type != MULTI_KILL_HOST || pnum != 0)
		return;
	const unsigned killed = message[1];
	// A client may report no death but its own, so on the host the player in the message must be
	// the sender.
	if (killed >= N_players || killed >= MAX_PLAYERS || (host && killed != pnum))
		return;
	const uint16_t remote = get_u16(message, 2);
	const int8_t owner = static_cast<int8_t>(message[4]);
	if (host)
	{
		// The relay is sent before the host counts the kill, so it too carries the teams and the
		// target from before. It goes to the reporting client as well, which has not counted its
		// death yet.
		std::array<uint8_t, 7> relay;
		std::copy_n(message.begin(), 5, relay.begin());
		relay[0] = MULTI_KILL_HOST;
		relay[5] = Netgame.team_vector;
		relay[6] = static_cast<uint8_t>(Bounty_target);
		_multi_send_data(relay.data(), message_length[MULTI_KILL_HOST], MULTI_PRIO_ACKED);
	}
	else
	{
		// Taken over before the count below, which reads both to decide whether the kill scores
		// and for whom. A target out of range leaves the present one.
		Netgame.team_vector = message[5];
		Bounty_target = message[6] < MAX_PLAYERS ? message[6] : Bounty_target;
	}
	const objnum_t ship = Players[killed].objnum;
	if (ship >= Objects.get_count())
		return;
	multi_compute_kill(kill_message_killer(remote, owner), Objects.data()[ship]);
	if (host && (Game_mode & GM_BOUNTY))
		multi_send_bounty();
}

// Counts one death on this machine. The killer decides the branch: none changes no tally, a
// reactor costs the victim a kill, another object such as a robot adds a death alone, and a player
// goes on to the scoring by game mode and the kill goal. Machines agree on the tallies because
// they run this with the same killer, teams and target.
void multi_compute_kill(const object *killer, const object &killed_obj)
{
	if (killed_obj.type != OBJ_PLAYER && killed_obj.type != OBJ_GHOST)
		return;
	const unsigned killed = killed_obj.id;
	if (killed >= MAX_PLAYERS)
		return;
	auto killed_name = prepare_kill_name(killed);
	if (Newdemo_state == ND_STATE_RECORDING)
		newdemo_record_multi_death(killed);
	digi_play_sample(SOUND_PLAYER_KILLED, F1_0 * 3);
#if VK_GAME == 2
	// multi_endlevel_score leaves this state alone, so the player still shows as lost in the mine
	// on the score screen.
	if (Control_center_destroyed)
		Players[killed].connected = CONN_STATE_DIED_IN_MINE;
#endif // VK_GAME == 2
	if (!killer)
		return;
	player &kp = Players[killed];
	const bool local_died = killed == Player_num;
	// Counts like a suicide: one kill less for the player, and for the team in a team game, and
	// one death more. The demo stores it as -1.
	if (killer->type == OBJ_CNTRLCEN)
	{
		if (Game_mode & GM_TEAM)
			--team_kills[get_team(killed)];
		--kp.KillGoalCount;
		--kp.net_kills_total;
		++kp.net_killed_total;
		if (Newdemo_state == ND_STATE_RECORDING)
			newdemo_record_multi_kill(killed, -1);
		if (local_died)
		{
			HUD_init_message(HUD_MSG_MULTI, "%s %s.", text(TXT_YOU_WERE), text(TXT_KILLED_BY_NONPLAYER));
			multi_add_lifetime_killed();
		}
		else
			HUD_init_message(HUD_MSG_MULTI, "%s %s %s.", killed_name.data(), text(TXT_WAS), text(TXT_KILLED_BY_NONPLAYER));
		return;
	}
	if (killer->type != OBJ_PLAYER && killer->type != OBJ_GHOST)
	{
		bool by_mine = false;
#if VK_GAME == 2
		constexpr uint8_t PROXIMITY_MINE_ID = 51;
		by_mine = killer->type == OBJ_WEAPON && killer->id == PROXIMITY_MINE_ID;
#endif // VK_GAME == 2
		if (by_mine && local_died)
			HUD_init_message_literal(HUD_MSG_MULTI, "You were killed by a mine!");
		else if (by_mine)
			HUD_init_message(HUD_MSG_MULTI, "%s was killed by a mine!", killed_name.data());
		else if (local_died)
		{
			HUD_init_message(HUD_MSG_MULTI, "%s %s.", text(TXT_YOU_WERE), text(TXT_KILLED_BY_ROBOT));
			multi_add_lifetime_killed();
		}
		else
			HUD_init_message(HUD_MSG_MULTI, "%s %s %s.", killed_name.data(), text(TXT_WAS), text(TXT_KILLED_BY_ROBOT));
		++kp.net_killed_total;
		return;
	}
	const unsigned killer_pnum = killer->id;
	if (killer_pnum >= MAX_PLAYERS)
		return;
	auto killer_name = prepare_kill_name(killer_pnum);
	player &kr = Players[killer_pnum];
	// The row is the killer and the column the victim, so suicides land on the diagonal. This is
	// counted in all modes, even where the kill does not score.
	++kill_matrix[killer_pnum][killed];
	if (killer_pnum == killed)
	{
		// A suicide in a hoard game leaves the kills and deaths as they are; the message and the
		// lifetime count still follow.
		if (!hoard_game())
		{
			if (Game_mode & GM_TEAM)
				--team_kills[get_team(killed)];
			--kp.KillGoalCount;
			--kp.net_kills_total;
			++kp.net_killed_total;
			if (Newdemo_state == ND_STATE_RECORDING)
				newdemo_record_multi_kill(killed, -1);
		}
		if (local_died)
		{
			HUD_init_message(HUD_MSG_MULTI, "%s %s %s!", text(TXT_YOU), text(TXT_KILLED), text(TXT_SELF));
			multi_add_lifetime_killed();
		}
		else
			HUD_init_message(HUD_MSG_MULTI, "%s %s", killed_name.data(), text(TXT_SUICIDE));
		multi_pick_new_bounty_target(killed);
	}
	else
	{
		// The value of the kill: -1 for shooting a teammate, otherwise 1. It also goes to the demo
		// and the lifetime ranking.
		int a = 1;
		bool counted = true;
		if (hoard_game())
			counted = false;
		else if (Game_mode & GM_TEAM)
		{
			// The same amount goes to the killer's team, his goal count and his total, so killing
			// a teammate lowers all three by one.
			a = get_team(killed) == get_team(killer_pnum) ? -1 : 1;
			team_kills[get_team(killer_pnum)] = static_cast<int16_t>(team_kills[get_team(killer_pnum)] + a);
			kr.KillGoalCount = static_cast<int16_t>(kr.KillGoalCount + a);
			kr.net_kills_total = static_cast<int16_t>(kr.net_kills_total + a);
		}
		else if (Game_mode & GM_BOUNTY)
		{
			// A kill scores if the target is on either side of it. This is worked out before the
			// target changes: whoever kills the target scores first and then becomes the target
			// himself.
			counted = static_cast<int>(killed) == Bounty_target || static_cast<int>(killer_pnum) == Bounty_target;
			if (counted)
			{
				++kr.KillGoalCount;
				++kr.net_kills_total;
				if (static_cast<int>(killed) == Bounty_target)
					multi_new_bounty_target(killer_pnum);
			}
		}
		else
		{
			++kr.KillGoalCount;
			++kr.net_kills_total;
		}
		if (counted && Newdemo_state == ND_STATE_RECORDING)
			newdemo_record_multi_kill(killer_pnum, static_cast<int8_t>(a));
		// The victim's death counts even if the kill did not score, as between two players who are
		// not the bounty target.
		++kp.net_killed_total;
		if (killer_pnum == Player_num)
		{
			// In a cooperative game, killing a partner costs up to 1000 points but no more than
			// the player has: a score of 300 drops to 0.
			if (Game_mode & GM_MULTI_COOP)
				add_points_to_score(-std::min(Players[Player_num].score, 1000));
			else
				multi_adjust_lifetime_ranking(PlayerCfg.NetlifeKills, a);
			// Replaces the name for the message below. The goal message further down has to
			// prepare the killer's name afresh.
			std::snprintf(killer_name.data(), killer_name.size(), "%s", text(TXT_YOU));
		}
		else if (local_died)
		{
			multi_add_lifetime_killed();
			std::snprintf(killed_name.data(), killed_name.size(), "%s", text(TXT_YOU));
		}
		HUD_init_message(HUD_MSG_MULTI, "%s %s %s!", killer_name.data(), text(TXT_KILLED), killed_name.data());
	}
	if (Netgame.KillGoal > 0)
	{
		const int count = Game_mode & GM_TEAM ? team_kills[get_team(killer_pnum)] : kr.KillGoalCount;
		// The goal is stored in steps of five, so a KillGoal of 4 is met at 20 kills. The test is
		// for equality: 19 does nothing, 20 ends the level, and 21 no longer matches. A team game
		// compares the team's kills but names the player who made the last one.
		if (count == Netgame.KillGoal * 5)
		{
			if (killer_pnum == Player_num)
			{
				HUD_init_message_literal(HUD_MSG_MULTI, "You reached the kill goal!");
				if (Players[Player_num].objnum < Objects.get_count())
					Objects.data()[Players[Player_num].objnum].shields = F1_0 * 200;
			}
			else
				HUD_init_message(HUD_MSG_MULTI, "%s has reached the kill goal!", prepare_kill_name(killer_pnum).data());
			destroy_reactor_for_goal();
		}
	}
	multi_sort_kill_list();
	if (network_game() && !(Game_mode & GM_MULTI_COOP))
		multi_show_player_list();
	if (Players[killed].objnum < Objects.get_count())
		Objects.data()[Players[killed].objnum].ctype.player_info.powerup_flags &= ~PLAYER_FLAGS_HEADLIGHT_ON;
}

void multi_sort_kill_list()
{
	std::array<int, MAX_PLAYERS> key;
	// The keys are worked out once before sorting, so the comparison sees fixed values.
	for (unsigned p = 0; p < MAX_PLAYERS; ++p)
		key[p] = kill_list_key(p);
	const unsigned n = std::min<unsigned>(N_players, MAX_PLAYERS);
	// An entry out of range would read past the end of key in the comparison.
	for (auto &s : sorted_kills)
		if (s >= MAX_PLAYERS)
			s = 0;
	std::stable_sort(sorted_kills.begin(), sorted_kills.begin() + n, [&key](uint8_t a, uint8_t b)
	                 { return key[a] > key[b]; });
}

// Fills the first entries of the list and returns how many; those after them are left untouched.
unsigned multi_get_kill_list(std::array<uint8_t, MAX_PLAYERS> &list)
{
	const unsigned n = std::min<unsigned>(N_players, MAX_PLAYERS);
	std::copy_n(sorted_kills.begin(), n, list.begin());
	return n;
}

void multi_show_player_list()
{
	if (!(Game_mode & GM_NETWORK) || (Game_mode & GM_MULTI_COOP))
		return;
	// A list already on the screen keeps its kind and its timer; only a hidden one is opened, for
	// five seconds.
	if (Show_kill_list)
		return;
	Show_kill_list = 1;
	Show_kill_list_timer = F1_0 * 5;
}

void multi_send_score()
{
	if (!network_game() || !(Game_mode & GM_MULTI_COOP))
		return;
	multi_sort_kill_list();
	multibuf[0] = MULTI_SCORE;
	multibuf[1] = static_cast<uint8_t>(Player_num);
	put_i32(&multibuf[2], Players[Player_num].score);
	_multi_send_data(multibuf.data(), message_length[MULTI_SCORE], MULTI_PRIO_LATER);
}

// The message carries the whole score, not a change, so a later message makes up for one that was
// lost. The player is the sender as the caller gives it; byte 1 is not read.
void multi_do_score(unsigned pnum, std::span<const uint8_t> message)
{
	if (pnum >= N_players || pnum >= MAX_PLAYERS)
		return;
	const int32_t score = get_i32(message, 2);
	if (Newdemo_state == ND_STATE_RECORDING)
		newdemo_record_multi_score(pnum, score);
	Players[pnum].score = score;
	multi_sort_kill_list();
}

// Keeps a rank of 10 or more from indexing past the names, by falling back to entry 0.
int ClipRank(int rank)
{
	return rank > 9 ? 0 : rank;
}

// The count is a reference into PlayerCfg, so the rank can be computed before and after the change
// and compared. Others hear of it only when the rank moves. The message is built in multibuf, so a
// caller with its own message there must save it first, as multi_send_kill does.
void multi_adjust_lifetime_ranking(int &count, int delta)
{
	const int before = GetMyNetRanking();
	count += delta;
	const int now = GetMyNetRanking();
	if (now == before)
		return;
	Netgame.players[Player_num].rank = static_cast<uint8_t>(now);
	multibuf[0] = MULTI_RANK;
	multibuf[1] = static_cast<uint8_t>(Player_num);
	multibuf[2] = static_cast<uint8_t>(now);
	_multi_send_data(multibuf.data(), message_length[MULTI_RANK], MULTI_PRIO_ACKED);
	// The option silences the message and the sound here; the new rank has still been stored and
	// sent.
	if (!PlayerCfg.NoRankings)
	{
		HUD_init_message(HUD_MSG_MULTI, "You have been %smoted to %s!", now > before ? "pro" : "de", RankStrings[ClipRank(now)]);
		digi_play_sample(SOUND_RANK_CHANGED, F1_0 * 2);
	}
}

void multi_add_lifetime_killed()
{
	if (network_game() && !(Game_mode & GM_MULTI_COOP))
		multi_adjust_lifetime_ranking(PlayerCfg.NetlifeKilled, 1);
}

void multi_do_ranking(unsigned pnum, std::span<const uint8_t> message)
{
	if (pnum >= N_players || pnum >= MAX_PLAYERS)
		return;
	const uint8_t rank = message[2];
	auto &np = Netgame.players[pnum];
	// The limits keep the index into RankStrings valid, and a repeated rank is dropped so that it
	// is not announced twice.
	if (rank < 1 || rank > 9 || rank == np.rank)
		return;
	// Compared before the old rank is overwritten, since the message needs the direction.
	const bool higher = rank > np.rank;
	np.rank = rank;
	if (!PlayerCfg.NoRankings)
		HUD_init_message(HUD_MSG_MULTI, "%s has been %smoted to %s!", callsign(pnum), higher ? "pro" : "de", RankStrings[rank]);
}

void multi_send_kill_goal_counts()
{
	multibuf[0] = MULTI_KILLGOALS;
	// Sends a slot for each possible player, not just those in the game, so the message has a
	// fixed layout: player i is in byte 1 + i.
	for (unsigned i = 0; i < MAX_PLAYERS; ++i)
		multibuf[1 + i] = static_cast<uint8_t>(Players[i].KillGoalCount);
	_multi_send_data(multibuf.data(), message_length[MULTI_KILLGOALS], MULTI_PRIO_ACKED);
}

void multi_do_kill_goal_counts(std::span<const uint8_t> message)
{
	for (unsigned i = 0; i < MAX_PLAYERS; ++i)
		Players[i].KillGoalCount = message[1 + i];
}

void multi_check_for_killgoal_winner()
{
	// With the reactor already gone the level is ending, and a second announcement and destruction
	// must not follow.
	if (Control_center_destroyed)
		return;
	unsigned best = 0;
	int best_count = 0;
	// The comparison is strict, so in a tie the player with the lowest number is named.
	for (unsigned i = 0; i < N_players && i < MAX_PLAYERS; ++i)
		if (Players[i].KillGoalCount > best_count)
		{
			best_count = Players[i].KillGoalCount;
			best = i;
		}
	if (best == Player_num)
		HUD_init_message(HUD_MSG_MULTI, "You have the best score at %d kills!", best_count);
	else
		HUD_init_message(HUD_MSG_MULTI, "%s has the best score with %d kills!", callsign(best), best_count);
	destroy_reactor_for_goal();
}

// Gives 1 when the rules forbid friendly fire and the killer is a player on the local player's
// side. In a cooperative game that is any player, in a team game one of the same team, and in
// other modes nobody.
int multi_maybe_disable_friendly_fire(const object *killer)
{
	if (!network_game() || !Netgame.NoFriendlyFire || !killer || killer->type != OBJ_PLAYER)
		return 0;
	if (Game_mode & GM_MULTI_COOP)
		return 1;
	return (Game_mode & GM_TEAM) && get_team(killer->id) == get_team(Player_num);
}

int multi_all_players_alive()
{
	for (unsigned p = 0; p < N_players && p < MAX_PLAYERS; ++p)
	{
		// A playing player whose ship is a ghost is dead and waiting to return. A state above
		// CONN_STATE_PLAYING also counts as not alive.
		const player &pl = Players[p];
		if (pl.connected == CONN_STATE_PLAYING && pl.objnum < Objects.get_count() && Objects.data()[pl.objnum].type == OBJ_GHOST)
			return 0;
		if (pl.connected > CONN_STATE_PLAYING)
			return 0;
	}
	return 1;
}

void multi_do_death()
{
	if (Game_mode & GM_MULTI_COOP)
		return;
	const objnum_t ship = Players[Player_num].objnum;
	// Outside cooperative games a player holds all three keys after dying; in a cooperative game
	// the keys are left as they were.
	if (ship < Objects.get_count())
		Objects.data()[ship].ctype.player_info.powerup_flags |= PLAYER_FLAGS_BLUE_KEY | PLAYER_FLAGS_RED_KEY | PLAYER_FLAGS_GOLD_KEY;
}

// Changes and announces the target on this machine alone. The host has to follow up with
// multi_send_bounty, as both kill paths do.
void multi_new_bounty_target(unsigned pnum)
{
	if (pnum >= MAX_PLAYERS)
		return;
	Bounty_target = static_cast<int>(pnum);
	const auto &rgb = player_rgb_normal[pnum];
	// The message starts with CC_COLOR and a palette index, which print the name in a colour close
	// to the player's own.
	HUD_init_message(HUD_MSG_MULTI, "%c%c%s is the new target!", CC_COLOR, static_cast<char>(gr_find_closest_color(rgb[0] * 2, rgb[1] * 2, rgb[2] * 2)), callsign(pnum));
	digi_play_sample(SOUND_RANK_CHANGED, F1_0 * 2);
}

void multi_send_bounty()
{
	if (Player_num != 0 || !(Game_mode & GM_BOUNTY))
		return;
	multibuf[0] = MULTI_DO_BOUNTY;
	multibuf[1] = static_cast<uint8_t>(Bounty_target);
	_multi_send_data(multibuf.data(), message_length[MULTI_DO_BOUNTY], MULTI_PRIO_ACKED);
}

void multi_do_bounty(unsigned pnum, std::span<const uint8_t> message)
{
	// Only the host names the target.
	if (Player_num == 0 || pnum != 0)
		return;
	const unsigned target = message[1];
	// A client has often found the new target itself while counting the kill. Dropping the same
	// target here avoids a second announcement.
	if (target >= N_players || target >= MAX_PLAYERS || static_cast<int>(target) == Bounty_target)
		return;
	multi_new_bounty_target(target);
}

void multi_send_gmode_update()
{
	if (Player_num != 0 || !(Game_mode & (GM_TEAM | GM_BOUNTY)))
		return;
	multibuf[0] = MULTI_GMODE_UPDATE;
	multibuf[1] = Netgame.team_vector;
	multibuf[2] = static_cast<uint8_t>(Bounty_target);
	_multi_send_data(multibuf.data(), message_length[MULTI_GMODE_UPDATE], MULTI_PRIO_LATER);
}

void multi_do_gmode_update(unsigned pnum, std::span<const uint8_t> message)
{
	if (Player_num == 0 || pnum != 0)
		return;
	// Textures and cockpit depend on the teams, so they are rebuilt only when the teams have
	// really changed.
	if ((Game_mode & GM_TEAM) && message[1] != Netgame.team_vector)
	{
		Netgame.team_vector = message[1];
		multi_reset_player_textures();
		reset_cockpit();
	}
	// Sets the target silently, without the message and sound of multi_new_bounty_target.
	if ((Game_mode & GM_BOUNTY) && message[2] < MAX_PLAYERS)
		Bounty_target = message[2];
}

int multi_endlevel_score()
{
	// Remembers whether the game window was hidden, so that it is hidden again afterwards only if
	// this function showed it.
	const bool show_game = Game_wind && !window_is_visible(*Game_wind);
	if (show_game)
		window_set_visible(*Game_wind, 1);
	const bool network = Game_mode & GM_NETWORK;
	// Saved because the state is set to the end menu while the screen is up; it is put back when
	// the game goes on.
	const int8_t old_connected = Players[Player_num].connected;
	if (network)
	{
		if (old_connected != CONN_STATE_DIED_IN_MINE)
			Players[Player_num].connected = CONN_STATE_END_MENU;
		Network_status = NET_STATUS_ENDLEVEL;
	}
	const kmatrix_result result = kmatrix_view(network);
	// Leaving the game from the screen disconnected this machine for good.
	if (network && result == kmatrix_result::proceed)
		Players[Player_num].connected = old_connected;
	const unsigned ships = std::min<unsigned>(Netgame.max_numplayers, MAX_PLAYERS);
	for (unsigned i = 0; i < ships; ++i)
	{
		if (Players[i].objnum >= Objects.get_count())
			continue;
		// Flags that must not reach the next level: the keys in a cooperative game and, in the
		// second game, a carried team flag.
		auto &flags = Objects.data()[Players[i].objnum].ctype.player_info.powerup_flags;
		if (Game_mode & GM_MULTI_COOP)
			flags &= ~(PLAYER_FLAGS_BLUE_KEY | PLAYER_FLAGS_RED_KEY | PLAYER_FLAGS_GOLD_KEY);
#if VK_GAME == 2
		flags &= ~PLAYER_FLAGS_HAS_TEAM_FLAG;
#endif // VK_GAME == 2
	}
	// The count towards the kill goal starts again with each level, while net_kills_total is kept.
	for (player &p : Players)
		p.KillGoalCount = 0;
	// The window is looked up again, since it may have been closed while the score screen was
	// open.
	if (show_game && Game_wind)
		window_set_visible(*Game_wind, 0);
	return result == kmatrix_result::proceed;
}

} // namespace vks
