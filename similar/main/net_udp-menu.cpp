/*
 * The network game's menus: the host's game setup with its advanced
 * options, the objects allowed and those granted at spawn, the choice of
 * players and teams, the join by address and port, and the list of games
 * found on the LAN and at the tracker.
 */
#include "net_udp.h"

#include "args.h"
#include "console.h"
#include "game.h"
#include "gamefont.h"
#include "gr-font.h"
#include "key.h"
#include "gameseq.h"
#include "menu.h"
#include "mission.h"
#include "multi.h"
#include "newmenu.h"
#include "player.h"
#include "playsave.h"
#include "text.h"
#include "timer.h"
#include "window.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdarg>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <sys/socket.h>

namespace vks
{

namespace
{

// Formatted into size characters, cut where it does not fit.
__attribute__((format(printf, 3, 4))) void format_cut(char *out, std::size_t size, const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	std::vsnprintf(out, size, fmt, ap);
	va_end(ap);
}

const char *text_of(int n)
{
	return menu_text(n);
}

void message_box(const char *title, const char *text)
{
	nm_messagebox_str(title, cstring_tie<5>(text_of(TXT_OK)), text);
}

template <typename... Args>
void message_boxf(const char *title, const char *fmt, Args... args)
{
	char text[256];
	std::snprintf(text, sizeof(text), fmt, args...);
	message_box(title, text);
}

// A whole decimal number of at most 10 digits, nothing after.
bool whole_number(const char *text, int &value)
{
	// The sign counts towards the 10 characters too. from_chars takes no leading blank or plus
	// sign, and value is left as it was on failure.
	const std::string_view t = text;
	if (t.empty() || t.size() > 10)
		return false;
	long v = 0;
	const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
	// The parse must reach the end of the text, so 12a fails; 9999999999 has an allowed length but
	// fails as larger than an int.
	if (r.ec != std::errc() || r.ptr != t.data() + t.size() || v < INT32_MIN || v > INT32_MAX)
		return false;
	value = static_cast<int>(v);
	return true;
}

// The rank prefix of a player line: the rank's name and a blank unless
// the pilot hides ranks.
void rank_prefix(uint8_t rank, const char *&name, const char *&blank)
{
	name = PlayerCfg.NoRankings || rank >= RankStrings.size() ? "" : RankStrings[rank];
	blank = PlayerCfg.NoRankings ? "" : " ";
}

bool team_mode(int gamemode)
{
#if VK_GAME == 2
	// The team modes by their numbers: 1 team anarchy, 4 capture the flag, 6 team hoard, as
	// net_udp_game_param_handler assigns them.
	return gamemode == 1 || gamemode == 4 || gamemode == 6;
#else
	return gamemode == 1;
#endif // VK_GAME == 2
}

int last_level()
{
	return Current_mission ? Current_mission->last_level : 1;
}

#if VK_GAME == 1
int last_secret_level()
{
	// Secret levels are numbered downwards from -1, so with three of them the lowest level is -3.
	// Without a mission it is 0, and no negative level is in range.
	return Current_mission ? -static_cast<int>(Current_mission->n_secret_levels) : 0;
}
#endif // VK_GAME == 1

// The level text of the setup menu: a number, in game 1 also S and a
// secret level's number; false for anything else.
bool parse_level(const char *text, int &level)
{
#if VK_GAME == 1
	// S2 becomes -2. S0 and S-1 are refused, since the number after the letter must be positive.
	if (*text == 's' || *text == 'S')
	{
		int n;
		if (!whole_number(text + 1, n) || n <= 0)
			return false;
		level = -n;
		return true;
	}
#endif // VK_GAME == 1
	return whole_number(text, level);
}

bool level_in_range(int level)
{
#if VK_GAME == 1
	// With 27 levels and 3 secret ones, -3 to -1 and 1 to 27 pass; 0 lies between them and has to
	// be excluded by itself.
	return level != 0 && level >= last_secret_level() && level <= last_level();
#else
	return level >= 1 && level <= last_level();
#endif // VK_GAME == 1
}

// Whether a modal menu's poll runs: the menus poll the network on their
// draw events.
bool is_draw(const d_event &event)
{
	return event.type == EVENT_WINDOW_DRAW;
}

void send_dump_to(const _sockaddr &to, uint8_t reason)
{
	vkz_sendto_t(UDP_Socket[0].get(), udp_write_dump(reason), to);
}

// The objects a game may allow, in the order of the bits of AllowedItems.
constexpr std::array<const char *, 26> multi_allow_powerup_text{{"Laser upgrade", "Quad Lasers", "Vulcan cannon", "Spreadfire cannon", "Plasma cannon", "Fusion cannon", "Homing Missiles", "Proximity Bombs", "Smart Missiles", "Mega Missiles", "Cloaking", "Invulnerability", "Super lasers", "Gauss cannon", "Helix cannon", "Phoenix cannon", "Omega cannon", "Flash Missiles", "Guided Missiles", "Smart Mines", "Mercury Missiles", "Earthshaker Missiles", "Afterburners", "Ammo rack", "Energy Converter", "Headlight"}};

void listen_all()
{
	for (auto &sock : UDP_Socket)
		net_udp_listen(sock);
}

// The host's own join record.
void prepare_own_sequence()
{
	UDP_Seq.type = UPK_REQUEST;
	UDP_Seq.callsign = Players[Player_num].callsign;
	UDP_Seq.connected = 0;
	UDP_Seq.rank = static_cast<uint8_t>(GetMyNetRanking());
}

// Open the game socket on port and, when that is not the LAN port, the
// LAN socket on 42424: 0, or -1 when the game socket did not open.
int open_game_sockets(uint16_t port, bool lan_must_open)
{
	if (udp_open_socket(UDP_Socket[0], port) < 0)
		return -1;
	// No second socket is needed when the game socket already has the LAN port. A failed LAN
	// socket counts as an error just for callers that set lan_must_open.
	if (port != UDP_PORT_DEFAULT && udp_open_lan_socket() < 0 && lan_must_open)
		return -1;
	udp_init_broadcast_addresses();
	return 0;
}

// The players' choice of the host (select players).

struct start_poll_menu_items
{
	// N_players as of the last poll; the difference tells net_udp_start_poll whether someone came
	// or left. The menu items point into text, so the struct has to live as long as the menu.
	unsigned playercount = 0;
	std::array<std::array<char, 45>, 12> text{};
	std::array<newmenu_item, 12> m{};
};

void caption_player(start_poll_menu_items &s, unsigned i)
{
	if (i < N_players && i < MAX_PLAYERS)
	{
		const char *rank, *blank;
		rank_prefix(Netgame.players[i].rank, rank, blank);
		std::snprintf(s.text[i].data(), s.text[i].size(), "%d. %s%s%-20s", i + 1, rank, blank, Netgame.players[i].callsign.data());
	}
	else
		std::snprintf(s.text[i].data(), s.text[i].size(), "%d. ", i + 1);
}

// Runs on draw events while the host ticks players: it corrects the ticks, reads the sockets,
// which can change N_players, and then brings the rows up to date. It returns 0, so the menu
// handles the event as usual.
int net_udp_start_poll(newmenu *menu, const d_event &event, void *userdata)
{
	if (!is_draw(event))
		return 0;
	auto &s = *static_cast<start_poll_menu_items *>(userdata);
	newmenu_item *const items = newmenu_get_items(menu);
	const unsigned nitems = static_cast<unsigned>(newmenu_get_nitems(menu));
	// The host plays in its own game, so a removed tick comes back on the next draw; rows without
	// a player can't hold one.
	items[0].value = 1;
	for (unsigned i = N_players; i < nitems; ++i)
		items[i].value = 0;
	unsigned ticked = 0;
	for (unsigned i = 0; i < nitems; ++i)
		ticked += items[i].value != 0;
	if (ticked > Netgame.max_numplayers)
	{
		message_boxf(text_of(199), "%s %d %s", text_of(218), Netgame.max_numplayers, text_of(219));
		// Takes away the ticked row with the highest number. One goes per draw; if too many
		// remain, the next draw repeats the message.
		for (unsigned i = nitems; i-- > 0;)
			if (items[i].value)
			{
				items[i].value = 0;
				break;
			}
	}
	listen_all();
	for (unsigned i = 0; i < N_players && i < nitems; ++i)
		caption_player(s, i);
	// A newcomer in the last slot is ticked at once as long as the list still fits the maximum;
	// after that the host has to choose.
	if (N_players > s.playercount)
	{
		con_printf(CON_NORMAL, "UDP: %u players listed for the game", N_players);
		if (N_players <= Netgame.max_numplayers && N_players > 0)
			items[N_players - 1].value = 1;
	}
	else if (N_players < s.playercount)
	{
		// Ticks belong to rows and not to players, so after someone has left they may stand beside
		// the wrong names. They are set anew from the top, up to the maximum.
		for (unsigned i = 0; i < N_players && i < nitems; ++i)
			items[i].value = i < Netgame.max_numplayers;
		for (unsigned i = N_players; i < nitems; ++i)
			caption_player(s, i);
	}
	s.playercount = N_players;
	return 0;
}

// Send every other connected slot away and tell the LAN the game is gone.
void abort_players()
{
	// The infos below go out with a player count of 0. The real count is kept here and put back at
	// the end.
	const uint8_t kept = Netgame.numplayers;
	Netgame.numplayers = 0;
	for (unsigned i = 1; i < N_players && i < MAX_PLAYERS; ++i)
		if (Players[i].connected != CONN_STATE_DISCONNECTED)
		{
			send_dump_to(Netgame.players[i].addr, DUMP_REASON_ABORTED);
			net_udp_send_game_info_t(Netgame.players[i].addr, &Netgame.players[i].addr, UPK_FULL_INFO);
		}
	net_udp_send_game_info_t(GBcast, nullptr, UPK_LITE_INFO);
	Network_status = NET_STATUS_MENU;
	Netgame.numplayers = kept;
}

// The team menu of team games: 1 when accepted, 0 on cancel.
int select_teams()
{
	std::array<int, MAX_PLAYERS> team{};
	// The upper half starts in team 1: of five players, slots 0 and 1 are in team 0 and slots 2 to
	// 4 in team 1.
	for (unsigned i = N_players / 2; i < N_players && i < MAX_PLAYERS; ++i)
		team[i] = 1;
	std::array<std::array<char, 9>, 2> names{};
	std::snprintf(names[0].data(), names[0].size(), "%s", text_of(12));
	std::snprintf(names[1].data(), names[1].size(), "%s", text_of(13));
	for (;;)
	{
		std::array<newmenu_item, MAX_PLAYERS + 4> m{};
		// Rows depend on who is in which team, so the slot behind a row is noted while the menu is
		// built; -1 marks the team names, the gap and the accept line.
		std::array<int, MAX_PLAYERS + 4> slot_of_item;
		slot_of_item.fill(-1);
		unsigned n = 0;
		for (int t = 0; t < 2; ++t)
		{
			nm_set_item_input(m[n++], 8, names[t].data());
			for (unsigned i = 0; i < N_players && i < MAX_PLAYERS; ++i)
				if (team[i] == t)
				{
					slot_of_item[n] = static_cast<int>(i);
					nm_set_item_menu(m[n++], Netgame.players[i].callsign.data());
				}
		}
		nm_set_item_text(m[n++], "");
		const unsigned accept = n;
		nm_set_item_menu(m[n++], text_of(291));
		const int choice = newmenu_do2(nullptr, text_of(240), n, m.data());
		if (choice < 0)
			return 0;
		if (static_cast<unsigned>(choice) == accept)
		{
			Netgame.team_vector = 0;
			// Bit i set means that slot i plays in team 1; five players split as at the start give
			// 11100 in binary, 28.
			for (unsigned i = 0; i < MAX_PLAYERS; ++i)
				if (team[i])
					Netgame.team_vector |= static_cast<uint8_t>(1u << i);
			for (int t = 0; t < 2; ++t)
				std::copy(names[t].begin(), names[t].end(), Netgame.team_name[t].begin());
			return 1;
		}
		// Choosing a player moves that player to the other team, and the menu is built again;
		// choosing a team name changes nothing.
		if (slot_of_item[choice] >= 0)
			team[slot_of_item[choice]] ^= 1;
	}
}

void register_if_tracking()
{
	if (Netgame.Tracker)
		udp_tracker_register();
}

} // namespace

// Fills the player list before the game starts. The host is added first, others arrive through the
// poll while the menu stands, and the accepted ones are then moved together. Returns 1 when the
// game can begin and 0 when it was called off, after the waiting players have been sent away.
int net_udp_select_players()
{
	prepare_own_sequence();
	_sockaddr self{};
	net_udp_add_player(UDP_Seq, self);
	auto s = std::make_unique<start_poll_menu_items>();
	for (unsigned i = 0; i < s->m.size(); ++i)
	{
		caption_player(*s, i);
		nm_set_item_checkbox(s->m[i], s->text[i].data(), 0);
	}
	s->m[0].value = 1;
	s->playercount = N_players;
	register_if_tracking();
	con_printf(CON_NORMAL, "UDP: choosing the players of '%s' on port %hu", Netgame.game_name.data(), UDP_MyPort);
	char subtitle[80];
	std::snprintf(subtitle, sizeof(subtitle), "%s %d %s", text_of(242), Netgame.max_numplayers, text_of(243));
	for (;;)
	{
		const int choice = newmenu_do2(nullptr, subtitle, static_cast<unsigned>(s->m.size()), s->m.data(), net_udp_start_poll, s.get(), 1);
		if (choice < 0)
		{
			if (Netgame.Tracker)
				udp_tracker_unregister();
			abort_players();
			return 0;
		}
		// Counted again because the poll looks at the ticks on draw events, and one may have been
		// set since the last draw.
		unsigned ticked = 0;
		for (unsigned i = 0; i < N_players && i < s->m.size(); ++i)
			ticked += s->m[i].value != 0;
		if (ticked > Netgame.max_numplayers)
		{
			message_boxf(text_of(199), "%s %d %s", text_of(218), Netgame.max_numplayers, text_of(219));
			register_if_tracking();
			continue;
		}
		break;
	}
	// The ticked players keep their order in the first slots.
	unsigned kept = 0;
	const unsigned listed = N_players;
	// kept is never larger than i, so a slot is overwritten only after it was read. With 0, 2 and
	// 3 of four players ticked, 1 is refused, 2 goes to slot 1, 3 to slot 2, and slot 3 is cleared
	// below.
	for (unsigned i = 0; i < listed && i < MAX_PLAYERS; ++i)
	{
		if (!s->m[i].value)
		{
			send_dump_to(Netgame.players[i].addr, DUMP_REASON_REFUSED);
			continue;
		}
		if (kept != i)
		{
			Netgame.players[kept].addr = Netgame.players[i].addr;
			Netgame.players[kept].callsign = Netgame.players[i].callsign;
			Netgame.players[kept].rank = Netgame.players[i].rank > 9 ? 0 : Netgame.players[i].rank;
			Players[kept].callsign = Netgame.players[kept].callsign;
		}
		Players[kept].connected = CONN_STATE_PLAYING;
		Netgame.players[kept].connected = CONN_STATE_PLAYING;
		++kept;
	}
	for (unsigned i = kept; i < MAX_PLAYERS; ++i)
	{
		Netgame.players[i].callsign = {};
		Netgame.players[i].rank = 0;
		Netgame.players[i].connected = CONN_STATE_DISCONNECTED;
		Players[i].callsign = {};
		Players[i].connected = CONN_STATE_DISCONNECTED;
	}
	N_players = kept;
	Netgame.numplayers = static_cast<uint8_t>(kept);
	// Asked once the slots are final, because team_vector has its bits by slot.
	if (team_mode(Netgame.gamemode) && !select_teams())
	{
		abort_players();
		return 0;
	}
	return 1;
}

namespace
{

// The advanced options.

struct more_game_options_menu_items
{
	// The order is both the order on the screen and the index into m; count comes last and gives
	// the size of m. The game 2 entries shift the numbers behind them, so items have to be reached
	// by name.
	enum
	{
		game_label,
		opt_difficulty,
		opt_cinvul,
		opt_playtime,
		opt_killgoal,
		blank_1,
		duplicate_label,
		opt_extra_primary,
		opt_extra_secondary,
#if VK_GAME == 2
		opt_extra_accessory,
#endif // VK_GAME == 2
		blank_5,
		spawn_label,
		opt_secluded_spawns,
		opt_start_invul,
		blank_2,
		powerup_label,
		opt_setpower,
		opt_setgrant,
		blank_3,
		misc_label,
		opt_show_on_map,
#if VK_GAME == 2
		opt_marker_view,
		opt_light,
#endif // VK_GAME == 2
		opt_bright,
		opt_show_names,
		opt_ffire,
		blank_4,
		network_label,
		opt_label_pps,
		opt_packets,
		opt_label_port,
		opt_port,
		opt_tracker,
		opt_tracker_addr,
		count
	};
	// The items point to these texts and the input fields write into them: two digits for the
	// rate, five for the port, and a null after each.
	std::array<char, 3> packstring{};
	std::array<char, 6> portstring{};
	std::array<char, 21> srinvul{}, SpawnInvulnerableText{}, SecludedSpawnText{}, KillText{};
	std::array<char, 17> PlayText{};
	std::array<char, 13> extraPrimary{};
	std::array<char, 15> extraSecondary{}, extraAccessory{};
	std::array<char, 34> tracker_addr_txt{};
	std::array<char, 24> difficulty_text{};
	std::array<newmenu_item, count> m{};

	void caption();
	void store();
	static int handler(newmenu *menu, const d_event &event, void *userdata);
	static void net_udp_more_game_options();
};

constexpr std::array<const char *, 5> difficulty_names{{"Trainee", "Rookie", "Hotshot", "Ace", "Insane"}};

// Rewrites the labels from the slider values, which are steps: 3 on opt_cinvul reads 15, 4 on
// opt_killgoal reads 20, 4 on opt_start_invul reads 2.0 sec, and 7 on opt_secluded_spawns reads 8
// sites.
void more_game_options_menu_items::caption()
{
	std::snprintf(difficulty_text.data(), difficulty_text.size(), "Difficulty: %s", difficulty_names[static_cast<unsigned>(std::clamp(m[opt_difficulty].value, 0, 4))]);
	std::snprintf(srinvul.data(), srinvul.size(), "%s: %u %s", text_of(576), static_cast<unsigned>(m[opt_cinvul].value * 5), text_of(577));
	std::snprintf(PlayText.data(), PlayText.size(), "Max time: %d %s", m[opt_playtime].value * 5, text_of(577));
	std::snprintf(KillText.data(), KillText.size(), "Kill Goal: %3d", m[opt_killgoal].value * 5);
	std::snprintf(extraPrimary.data(), extraPrimary.size(), "Primaries: %u", static_cast<unsigned>(m[opt_extra_primary].value));
	std::snprintf(extraSecondary.data(), extraSecondary.size(), "Secondaries: %u", static_cast<unsigned>(m[opt_extra_secondary].value));
#if VK_GAME == 2
	std::snprintf(extraAccessory.data(), extraAccessory.size(), "Accessories: %u", static_cast<unsigned>(m[opt_extra_accessory].value));
#endif // VK_GAME == 2
	std::snprintf(SecludedSpawnText.data(), SecludedSpawnText.size(), "Use %u Furthest Sites", static_cast<unsigned>(m[opt_secluded_spawns].value + 1));
	std::snprintf(SpawnInvulnerableText.data(), SpawnInvulnerableText.size(), "Invul. Time: %1.1f sec", m[opt_start_invul].value * 0.5);
}

int more_game_options_menu_items::handler(newmenu *menu, const d_event &event, void *userdata)
{
	auto &o = *static_cast<more_game_options_menu_items *>(userdata);
	if (event.type == EVENT_NEWMENU_SELECTED)
	{
		const int citem = static_cast<const d_select_event &>(event).citem;
		// These two end the menu with -2 - citem, which stays below the -1 of a cancelled menu;
		// net_udp_more_game_options compares the number to find the submenu. Selecting something
		// else leaves the menu open.
		if (citem == opt_setpower || citem == opt_setgrant)
			return -2 - citem;
		return 1;
	}
	if (event.type != EVENT_NEWMENU_CHANGED)
		return 0;
	const int citem = static_cast<const d_change_event &>(event).citem;
	(void)menu;
	// Coop takes no time limit or kill goal. Game_mode shows coop here because
	// net_udp_game_param_handler sets it for as long as this menu is open. The value goes back to
	// 0 before the lines below copy it into Netgame.
	if ((citem == opt_playtime || citem == opt_killgoal) && (Game_mode & GM_MULTI_COOP) && o.m[citem].value)
	{
		message_box("Sorry", "You can't change those for coop!");
		o.m[citem].value = 0;
	}
	if (citem == opt_difficulty)
		Netgame.difficulty = static_cast<uint8_t>(o.m[opt_difficulty].value);
	if (citem == opt_playtime)
		Netgame.PlayTimeAllowed = o.m[opt_playtime].value;
	if (citem == opt_killgoal)
		Netgame.KillGoal = o.m[opt_killgoal].value;
	if (citem == opt_secluded_spawns)
		Netgame.SecludedSpawns = static_cast<uint8_t>(o.m[opt_secluded_spawns].value);
	if (citem == opt_start_invul)
		Netgame.InvulAppear = static_cast<int16_t>(o.m[opt_start_invul].value);
	o.caption();
	return 0;
}

// Copies the menu into Netgame. It runs each time the menu ends, also on cancel and before a
// submenu, so leaving with Esc keeps the changes.
void more_game_options_menu_items::store()
{
	// Three bits a slider: primaries in bits 0-2, secondaries in 3-5 and, in game 2, accessories
	// in 6-8. Values 2, 3 and 1 give 2 + 24 + 64 = 90.
	Netgame.DuplicatePowerups = static_cast<uint16_t>((m[opt_extra_primary].value & 7) | (m[opt_extra_secondary].value & 7) << 3);
#if VK_GAME == 2
	Netgame.DuplicatePowerups |= static_cast<uint16_t>((m[opt_extra_accessory].value & 7) << 6);
	Netgame.Allow_marker_view = static_cast<int16_t>(m[opt_marker_view].value);
	Netgame.AlwaysLighting = static_cast<int16_t>(m[opt_light].value);
#endif // VK_GAME == 2
	// Steps of five minutes, in fixed-point seconds. The top step of 10 is 3000 seconds,
	// 196608000, which still fits an int.
	Netgame.control_invul_time = m[opt_cinvul].value * 5 * 60 * 65536;
	Netgame.game_flag = static_cast<uint8_t>((Netgame.game_flag & ~0x04) | (m[opt_show_on_map].value ? 0x04 : 0));
	Netgame.PlayTimeAllowed = m[opt_playtime].value;
	Netgame.KillGoal = m[opt_killgoal].value;
	Netgame.InvulAppear = static_cast<int16_t>(m[opt_start_invul].value);
	Netgame.BrightPlayers = static_cast<int16_t>(m[opt_bright].value);
	Netgame.ShowEnemyNames = static_cast<int16_t>(m[opt_show_names].value);
	Netgame.difficulty = static_cast<uint8_t>(m[opt_difficulty].value);
	Netgame.SecludedSpawns = static_cast<uint8_t>(m[opt_secluded_spawns].value);
	Netgame.NoFriendlyFire = static_cast<uint8_t>(m[opt_ffire].value);
	// Without a tracker address this item is plain text, so its value isn't a choice and
	// Netgame.Tracker stays as it is.
	if (!CGameArg.MplTrackerAddr.empty())
		Netgame.Tracker = static_cast<uint8_t>(m[opt_tracker].value);
	int pps;
	// A text that isn't a number leaves the rate unchanged. A number outside 5 to 40 is moved to
	// the nearer end and reported: 99 becomes 40.
	if (whole_number(packstring.data(), pps))
	{
		if (pps > 40)
		{
			pps = 40;
			message_boxf(text_of(199), "Packet value out of range\nSetting value to %i", pps);
		}
		else if (pps < 5)
		{
			pps = 5;
			message_boxf(text_of(199), "Packet value out of range\nSetting value to %i", pps);
		}
		Netgame.PacketsPerSec = static_cast<int16_t>(pps);
	}
	uint16_t port;
	if (convert_text_portstring(portstring.data(), port, false))
		UDP_MyPort = port;
	Difficulty_level = Netgame.difficulty;
}

// The objects allowed: 26 checks over bits 0-25 of AllowedItems.
void set_allowed_objects()
{
	std::array<newmenu_item, multi_allow_powerup_text.size()> m{};
	for (unsigned i = 0; i < m.size(); ++i)
		nm_set_item_checkbox(m[i], multi_allow_powerup_text[i], (Netgame.AllowedItems >> i) & 1);
	newmenu_do2(nullptr, "Objects to allow", static_cast<unsigned>(m.size()), m.data());
	uint32_t bits = 0;
	for (unsigned i = 0; i < m.size(); ++i)
		if (m[i].value)
			bits |= 1u << i;
	// Replaces bits 0-25, mask 0x3ffffff, and keeps the six above them. The ticks count whichever
	// way the menu was left, since its result isn't looked at.
	Netgame.AllowedItems = (Netgame.AllowedItems & ~((1u << m.size()) - 1)) | bits;
}

#if VK_GAME == 2
// Name i stands for bit i + 3 of SpawnGrantedItems, so the order is tied to the bits. The 13 names
// reach bit 15, the last of the 16-bit mask.
constexpr std::array<const char *, 13> granted_names{{"Quad Lasers", "Vulcan cannon", "Spreadfire cannon", "Plasma cannon", "Fusion cannon", "Gauss cannon", "Helix cannon", "Phoenix cannon", "Omega cannon", "Afterburners", "Ammo rack", "Energy Converter", "Headlight"}};
#else
constexpr std::array<const char *, 5> granted_names{{"Quad Lasers", "Vulcan cannon", "Spreadfire cannon", "Plasma cannon", "Fusion cannon"}};
#endif // VK_GAME == 2

// The objects granted at spawn: the laser level (bits 0-2, one less) and
// a check for each of bits 3 on.
void set_granted_objects()
{
	std::array<newmenu_item, granted_names.size() + 1> m{};
	nm_set_item_number(m[0], "Laser level", (Netgame.SpawnGrantedItems & 7) + 1, 1, 6);
	for (unsigned i = 0; i < granted_names.size(); ++i)
		nm_set_item_checkbox(m[i + 1], granted_names[i], (Netgame.SpawnGrantedItems >> (i + 3)) & 1);
	newmenu_do2(nullptr, "Powerups granted at player spawn", static_cast<unsigned>(m.size()), m.data());
	// The level bits come first: level 3 with Quad Lasers ticked gives 2 + 8 = 10. The clamp keeps
	// the level from spilling into the bits above it.
	uint16_t mask = static_cast<uint16_t>(std::clamp(m[0].value, 1, 6) - 1);
	for (unsigned i = 0; i < granted_names.size(); ++i)
		if (m[i + 1].value)
			mask |= static_cast<uint16_t>(1u << (i + 3));
	Netgame.SpawnGrantedItems = mask;
}

// Builds the advanced menu from Netgame and runs it until it ends without asking for a submenu.
// Slider values go through a min, a clamp or a mask first, so a slider starts inside its range
// whatever Netgame held.
void more_game_options_menu_items::net_udp_more_game_options()
{
	auto o = std::make_unique<more_game_options_menu_items>();
	auto &m = o->m;
	nm_set_item_text(m[game_label], "Game Options");
	nm_set_item_slider(m[opt_difficulty], o->difficulty_text.data(), std::min<int>(Netgame.difficulty, 4), 0, 4);
	nm_set_item_slider(m[opt_cinvul], o->srinvul.data(), std::clamp(Netgame.control_invul_time / (5 * 60 * 65536), 0, 10), 0, 10);
	nm_set_item_slider(m[opt_playtime], o->PlayText.data(), std::clamp(Netgame.PlayTimeAllowed, 0, 10), 0, 10);
	nm_set_item_slider(m[opt_killgoal], o->KillText.data(), std::clamp(Netgame.KillGoal, 0, 20), 0, 20);
	nm_set_item_text(m[blank_1], "");
	nm_set_item_text(m[duplicate_label], "Duplicate Powerups");
	nm_set_item_slider(m[opt_extra_primary], o->extraPrimary.data(), Netgame.DuplicatePowerups & 7, 0, 7);
	nm_set_item_slider(m[opt_extra_secondary], o->extraSecondary.data(), (Netgame.DuplicatePowerups >> 3) & 7, 0, 7);
#if VK_GAME == 2
	nm_set_item_slider(m[opt_extra_accessory], o->extraAccessory.data(), (Netgame.DuplicatePowerups >> 6) & 7, 0, 7);
#endif // VK_GAME == 2
	nm_set_item_text(m[blank_5], "");
	nm_set_item_text(m[spawn_label], "Spawn Options");
	nm_set_item_slider(m[opt_secluded_spawns], o->SecludedSpawnText.data(), std::min<int>(Netgame.SecludedSpawns, 7), 0, 7);
	nm_set_item_slider(m[opt_start_invul], o->SpawnInvulnerableText.data(), std::clamp<int>(Netgame.InvulAppear, 0, 8), 0, 8);
	nm_set_item_text(m[blank_2], "");
	nm_set_item_text(m[powerup_label], "Object Options");
	nm_set_item_menu(m[opt_setpower], "Set Objects allowed...");
	nm_set_item_menu(m[opt_setgrant], "Set Objects granted at spawn...");
	nm_set_item_text(m[blank_3], "");
	nm_set_item_text(m[misc_label], "Misc. Options");
	nm_set_item_checkbox(m[opt_show_on_map], text_of(568), (Netgame.game_flag & 0x04) != 0);
#if VK_GAME == 2
	nm_set_item_checkbox(m[opt_marker_view], "Allow Marker camera views", Netgame.Allow_marker_view);
	nm_set_item_checkbox(m[opt_light], "Indestructible lights", Netgame.AlwaysLighting);
#endif // VK_GAME == 2
	nm_set_item_checkbox(m[opt_bright], "Bright player ships", Netgame.BrightPlayers);
	nm_set_item_checkbox(m[opt_show_names], "Show enemy names on HUD", Netgame.ShowEnemyNames);
	nm_set_item_checkbox(m[opt_ffire], "No friendly fire (Team, Coop)", Netgame.NoFriendlyFire);
	nm_set_item_text(m[blank_4], "");
	nm_set_item_text(m[network_label], "Network Options");
	nm_set_item_text(m[opt_label_pps], "Packets per second (5 - 40)");
	std::snprintf(o->packstring.data(), o->packstring.size(), "%u", static_cast<unsigned>(Netgame.PacketsPerSec));
	nm_set_item_input(m[opt_packets], 2, o->packstring.data());
	nm_set_item_text(m[opt_label_port], "Network port");
	std::snprintf(o->portstring.data(), o->portstring.size(), "%hu", UDP_MyPort);
	nm_set_item_input(m[opt_port], 5, o->portstring.data());
	if (CGameArg.MplTrackerAddr.empty())
	{
		nm_set_item_text(m[opt_tracker], "Tracker use disabled");
		nm_set_item_text(m[opt_tracker_addr], "<Tracker address not set>");
	}
	else
	{
		nm_set_item_checkbox(m[opt_tracker], "Track this game on", Netgame.Tracker);
		std::snprintf(o->tracker_addr_txt.data(), o->tracker_addr_txt.size(), "%s:%u", CGameArg.MplTrackerAddr.c_str(), static_cast<unsigned>(CGameArg.MplTrackerPort));
		nm_set_item_text(m[opt_tracker_addr], o->tracker_addr_txt.data());
	}
	// The sliders were given empty texts; this fills them before the menu is first drawn.
	o->caption();
	for (;;)
	{
		const int r = newmenu_do2(nullptr, "Advanced netgame options", count, m.data(), handler, o.get());
		o->store();
		if (r == -2 - opt_setpower)
			set_allowed_objects();
		else if (r == -2 - opt_setgrant)
			set_granted_objects();
		else
			break;
	}
}

// The host's game setup.

struct param_opt
{
	// Item indices, noted by net_udp_setup_game as it builds the menu. Item 0 is Start Game, so a
	// mode whose index is 0 isn't offered, and the handler tests for that.
	int start_game = 0, name = 0, level = 0, mode = 0, mode_end = 0, moreopts = 0;
	int open = 0, closed = 0, refuse = 0, maxnet = 0;
	int anarchy = 0, team_anarchy = 0, robot_anarchy = 0, coop = 0, bounty = 0, capture = 0, hoard = 0, team_hoard = 0;
	std::array<char, 5> slevel{'1'};
	std::array<char, 24> srmaxnet{};
	std::array<char, 40> level_label{};
	std::array<newmenu_item, 22> m{};
	unsigned count = 0;
	int started = 0;
};

void caption_maxnet(param_opt &p)
{
	std::snprintf(p.srmaxnet.data(), p.srmaxnet.size(), "Maximum players: %u", static_cast<unsigned>(Netgame.max_numplayers));
}

void choose_mode_radio(param_opt &p, int item)
{
	// Works on the whole range from mode to mode_end, so the mode items must stand next to one
	// another.
	for (int i = p.mode; i <= p.mode_end; ++i)
		p.m[static_cast<unsigned>(i)].value = i == item;
}

// Opens the sockets and lets the host choose players. Returning 1 keeps the setup menu open for
// another try; 0 closes it with started set, and net_udp_setup_game then begins the level.
int start_game(param_opt &p)
{
	if (open_game_sockets(UDP_MyPort, true) < 0)
		return 1;
	d_srand(static_cast<unsigned>(vkc::timer_query()));
	Netgame.protocol.GameID = static_cast<uint32_t>(d_rand());
	// Must be 0 before net_udp_select_players adds the host, so that the host is the first player.
	N_players = 0;
	Network_status = NET_STATUS_STARTING;
	Netgame.game_status = NET_STATUS_STARTING;
	Netgame.numplayers = 0;
	net_udp_set_game_mode(Netgame.gamemode);
	Netgame.protocol.your_index = 0;
	if (net_udp_select_players() != 1)
	{
		Game_mode = GM_GAME_OVER;
		return 1;
	}
	p.started = 1;
	return 0;
}

int net_udp_game_param_handler(newmenu *, const d_event &event, void *userdata)
{
	auto &p = *static_cast<param_opt *>(userdata);
	auto &m = p.m;
	if (event.type == EVENT_NEWMENU_CHANGED)
	{
		const int c = static_cast<const d_change_event &>(event).citem;
		// Choosing a team mode in an open game turns it into a restricted one. A mode that isn't
		// offered has index 0, the same as the Start Game item; the test of c keeps the two apart.
		if ((c == p.team_anarchy || c == p.capture || (p.team_hoard && c == p.team_hoard)) && c && !m[static_cast<unsigned>(p.closed)].value && !m[static_cast<unsigned>(p.refuse)].value)
		{
			m[static_cast<unsigned>(p.refuse)].value = 1;
			m[static_cast<unsigned>(p.open)].value = 0;
			m[static_cast<unsigned>(p.closed)].value = 0;
		}
		newmenu_item &slider = m[static_cast<unsigned>(p.maxnet)];
		if (slider.type != NM_TYPE_SLIDER)
			throw std::runtime_error("invalid type access");
		// The slider counts from 0 for two players, so its limit of 2 is the coop maximum of four.
		// Coop also sets the bit that opt_show_on_map controls and drops the time limit and the
		// kill goal.
		if (p.coop && m[static_cast<unsigned>(p.coop)].value)
		{
			slider.slider().max_value = std::min(slider.slider().max_value, 2);
			slider.value = std::min(slider.value, 2);
			Netgame.max_numplayers = static_cast<uint8_t>(slider.value + 2);
			caption_maxnet(p);
			Netgame.game_flag |= 0x04;
			if (Netgame.PlayTimeAllowed || Netgame.KillGoal)
				Netgame.PlayTimeAllowed = Netgame.KillGoal = 0;
		}
		else if (slider.slider().max_value < 6)
		{
			// Out of coop the full range returns and the slider goes to 6, eight players; the
			// earlier choice isn't kept.
			slider.slider().max_value = 6;
			slider.value = 6;
			Netgame.max_numplayers = 8;
			caption_maxnet(p);
		}
		if (c == p.level)
		{
			int level;
			if (parse_level(p.slevel.data(), level))
				Netgame.levelnum = level;
		}
		if (c == p.maxnet)
		{
			Netgame.max_numplayers = static_cast<uint8_t>(slider.value + 2);
			caption_maxnet(p);
		}
		if (c >= p.mode && c <= p.mode_end)
		{
			// The chain looks for the item that is set. The test for an anarchy-only mission
			// stands after bounty and before robot anarchy, so it turns away just robot anarchy
			// and coop.
			if (m[static_cast<unsigned>(p.anarchy)].value)
				Netgame.gamemode = 0;
			else if (m[static_cast<unsigned>(p.team_anarchy)].value)
				Netgame.gamemode = 1;
			else if (p.capture && m[static_cast<unsigned>(p.capture)].value)
				Netgame.gamemode = 4;
			else if (p.hoard && m[static_cast<unsigned>(p.hoard)].value)
				Netgame.gamemode = 5;
			else if (p.team_hoard && m[static_cast<unsigned>(p.team_hoard)].value)
				Netgame.gamemode = 6;
			else if (m[static_cast<unsigned>(p.bounty)].value)
				Netgame.gamemode = 7;
			else if (Current_mission && Current_mission->anarchy_only_flag)
			{
				message_box(nullptr, text_of(549));
				choose_mode_radio(p, p.anarchy);
				Netgame.gamemode = 0;
				return 0;
			}
			else if (m[static_cast<unsigned>(p.robot_anarchy)].value)
				Netgame.gamemode = 2;
			else if (m[static_cast<unsigned>(p.coop)].value)
				Netgame.gamemode = 3;
		}
		Netgame.RefusePlayers = static_cast<uint8_t>(m[static_cast<unsigned>(p.refuse)].value);
		Netgame.game_flag = static_cast<uint8_t>((Netgame.game_flag & ~0x01) | (m[static_cast<unsigned>(p.closed)].value ? 0x01 : 0));
		return 0;
	}
	if (event.type != EVENT_NEWMENU_SELECTED)
		return 0;
	const int c = static_cast<const d_select_event &>(event).citem;
	int level;
	// The level is checked on each selection, so before Advanced Options too. A bad one is
	// replaced by 1 in both the text and Netgame.
	if (!parse_level(p.slevel.data(), level) || !level_in_range(level))
	{
		message_box(text_of(199), text_of(231));
		p.slevel = {'1'};
		Netgame.levelnum = 1;
		return 1;
	}
	Netgame.levelnum = level;
	if (c == p.moreopts)
	{
		// Game_mode is lent to the options menu, whose handler looks for coop, and put back to 0
		// afterwards.
		const bool coop = Netgame.gamemode == 3;
		if (coop)
			Game_mode = GM_MULTI_COOP;
		more_game_options_menu_items::net_udp_more_game_options();
		if (coop)
			Game_mode = 0;
		return 1;
	}
	if (c == p.start_game)
		return start_game(p);
	return 1;
}

// The hoard modes are offered only with the hoard data; game 1 has none.
bool hoard_installed()
{
#if VK_GAME == 2
	return HoardEquipped();
#else
	return false;
#endif // VK_GAME == 2
}

} // namespace

// Prepares Netgame in three passes: defaults, the pilot's saved profile over them, then checks
// that bring saved values into range. After that it builds the setup menu and runs it; the handler
// opens the sockets and has the players chosen. Returns 1 when a game was started.
int net_udp_setup_game()
{
	net_udp_init();
	multi_new_game();
	Player_num = 0;
	for (unsigned i = 1; i < MAX_PLAYERS; ++i)
		Players[i].callsign = {};
	Netgame.max_numplayers = MAX_PLAYERS;
	Netgame.difficulty = static_cast<uint8_t>(std::clamp(PlayerCfg.DefaultDifficulty, 0, 4));
	Netgame.PacketsPerSec = 30;
	Netgame.KillGoal = 0;
	Netgame.PlayTimeAllowed = 0;
	Netgame.Allow_marker_view = 1;
	std::snprintf(Netgame.game_name.data(), Netgame.game_name.size(), "%s%s", Players[Player_num].callsign.data(), text_of(220));
	UDP_MyPort = udp_port_from_arg(CGameArg.MplUdpMyPort);
	Netgame.SecludedSpawns = 7;
	Netgame.AllowedItems = 0x3ffffff;
	Netgame.BrightPlayers = 1;
	Netgame.PacketLossPrevention = 1;
	Netgame.NoFriendlyFire = 0;
	Netgame.Tracker = 1;
	Netgame.InvulAppear = 4;
	read_netgame_profile(Netgame);
	// The profile may hold more players than coop allows, or a hoard mode on a machine without the
	// hoard data.
	if (Netgame.gamemode == 3)
		Netgame.max_numplayers = std::min<uint8_t>(Netgame.max_numplayers, 4);
	if ((Netgame.gamemode == 5 || Netgame.gamemode == 6) && !hoard_installed())
		Netgame.gamemode = 0;
	if (Netgame.gamemode > 7)
		Netgame.gamemode = 0;
	// At least 2, because the slider below starts at max_numplayers - 2, which must not fall below
	// 0.
	Netgame.max_numplayers = std::clamp<uint8_t>(Netgame.max_numplayers, 2, MAX_PLAYERS);
	Netgame.mission_name = {};
	Netgame.mission_title = {};
	if (Current_mission)
	{
		// The file name is what start_joined_level loads the mission by when a player joins; the
		// title is for display.
		std::snprintf(Netgame.mission_name.data(), Netgame.mission_name.size(), "%s", Current_mission->file_name());
		std::snprintf(Netgame.mission_title.data(), Netgame.mission_title.size(), "%s", Current_mission->mission_name.data());
	}
	Netgame.levelnum = 1;
	Netgame.game_status = NET_STATUS_MENU;
	con_printf(CON_NORMAL, "UDP: setting up a game of the mission '%s'", Netgame.mission_title.data());

	auto p = std::make_unique<param_opt>();
	auto &m = p->m;
	unsigned n = 0;
	p->start_game = static_cast<int>(n);
	nm_set_item_menu(m[n++], "Start Game");
	nm_set_item_text(m[n++], text_of(221));
	p->name = static_cast<int>(n);
	nm_set_item_input(m[n++], 15, Netgame.game_name.data());
#if VK_GAME == 1
	if (Current_mission && Current_mission->n_secret_levels > 1)
		std::snprintf(p->level_label.data(), p->level_label.size(), "%s (1-%d, S1-S%d)", text_of(222), last_level(), -last_secret_level());
	else if (Current_mission && Current_mission->n_secret_levels == 1)
		std::snprintf(p->level_label.data(), p->level_label.size(), "%s (1-%d, S1)", text_of(222), last_level());
	else
#endif // VK_GAME == 1
		std::snprintf(p->level_label.data(), p->level_label.size(), "%s (1-%d)", text_of(222), last_level());
	nm_set_item_text(m[n++], p->level_label.data());
	p->level = static_cast<int>(n);
	nm_set_item_input(m[n++], 4, p->slevel.data());
	nm_set_item_text(m[n++], text_of(228));
	p->mode = static_cast<int>(n);
	// Adds a mode and notes where it stands. The last argument puts the modes in radio group 0;
	// the open, closed and restricted items are in group 1, so the two choices don't clear each
	// other.
	const auto radio = [&](int &index, const char *text, int gamemode)
	{
		index = static_cast<int>(n);
		nm_set_item_radio(m[n++], text, Netgame.gamemode == gamemode, 0);
	};
	radio(p->anarchy, text_of(224), 0);
	radio(p->team_anarchy, text_of(225), 1);
	radio(p->robot_anarchy, text_of(226), 2);
	radio(p->coop, text_of(227), 3);
#if VK_GAME == 2
	radio(p->capture, "Capture the flag", 4);
	if (hoard_installed())
	{
		radio(p->hoard, "Hoard", 5);
		radio(p->team_hoard, "Team Hoard", 6);
	}
#endif // VK_GAME == 2
	radio(p->bounty, "Bounty", 7);
	p->mode_end = static_cast<int>(n) - 1;
	nm_set_item_text(m[n++], "");
	p->open = static_cast<int>(n);
	nm_set_item_radio(m[n++], "Open game", !Netgame.RefusePlayers && !(Netgame.game_flag & 0x01), 1);
	p->closed = static_cast<int>(n);
	nm_set_item_radio(m[n++], text_of(229), !Netgame.RefusePlayers && (Netgame.game_flag & 0x01), 1);
	p->refuse = static_cast<int>(n);
	nm_set_item_radio(m[n++], "Restricted Game              ", Netgame.RefusePlayers, 1);
	p->maxnet = static_cast<int>(n);
	caption_maxnet(*p);
	nm_set_item_slider(m[n++], p->srmaxnet.data(), Netgame.max_numplayers - 2, 0, Netgame.max_numplayers - 2);
	p->moreopts = static_cast<int>(n);
	nm_set_item_menu(m[n++], "Advanced Options");
	p->count = n;

	newmenu_do2(nullptr, text_of(230), p->count, m.data(), net_udp_game_param_handler, p.get(), 0);
	// Covers leaving the menu before a start as well as a start that was called off; a started
	// game keeps its sockets.
	if (!p->started)
		net_udp_close();
	// Written before Tracker is cleared below, so the pilot's choice is kept for a time when an
	// address is set.
	write_netgame_profile(Netgame);
	if (CGameArg.MplTrackerAddr.empty())
		Netgame.Tracker = 0;
	if (p->started)
	{
		// The level starts once the setup menu is gone.
		con_printf(CON_NORMAL, "UDP: hosting '%s' on port %hu, level %d", Netgame.game_name.data(), UDP_MyPort, Netgame.levelnum);
		StartNewLevel(Netgame.levelnum);
		net_udp_send_game_info_t(GBcast, nullptr, UPK_LITE_INFO);
	}
	return p->started;
}

namespace
{

// The join by address and port.

struct manual_join
{
	direct_join dj{};
	std::array<char, 128> addrbuf{};
	std::array<char, 6> hostportbuf{}, myportbuf{};
	std::array<char, 32> status{};
	std::array<newmenu_item, 7> m{};
	int joined = 0;
};

// The join of an attempt that came through: the mission the game plays,
// then its level.
void start_joined_level()
{
	// The mission has to be loaded before its level can start. Without it the join is undone: the
	// mode and the status are put back, the sockets are closed, and no level begins.
	if (!load_mission_by_name(Netgame.mission_name.data()))
	{
		message_box(text_of(232), text_of(552));
		Game_mode = GM_GAME_OVER;
		Network_status = NET_STATUS_MENU;
		net_udp_close();
		return;
	}
	con_printf(CON_NORMAL, "UDP: joining '%s' as player %u, level %d", Netgame.game_name.data(), Player_num, Netgame.levelnum);
	StartNewLevel(Netgame.levelnum);
}

// Drives a join from the menu's events: a selection opens the socket and starts the attempt, idle
// events carry it on, Esc breaks it off, and closing cleans up. The level is started by
// net_udp_manual_join_game once the menu is gone.
int manual_join_game_handler(newmenu *menu, const d_event &event, void *userdata)
{
	auto &j = *static_cast<manual_join *>(userdata);
	switch (event.type)
	{
	case EVENT_KEY_COMMAND:
		// During an attempt Esc ends just the attempt, and 1 keeps the key from the menu;
		// otherwise the menu gets the key.
		if (j.dj.connecting && event_key_get(event) == KEY_ESC)
		{
			j.dj.connecting = 0;
			j.status[0] = 0;
			return 1;
		}
		return 0;
	case EVENT_IDLE:
		if (j.dj.connecting)
		{
			// Called on idle events until it reports success; -2 then closes the menu. If
			// connecting has become 0 without success, the attempt ended by itself and the status
			// line is emptied.
			if (net_udp_game_connect(j.dj))
			{
				j.joined = 1;
				return -2;
			}
			if (!j.dj.connecting)
				j.status[0] = 0;
		}
		return 0;
	case EVENT_NEWMENU_SELECTED:
	{
		net_udp_init();
		uint16_t myport, hostport;
		// Both ports are read before UDP_MyPort is set and the socket opened, so a bad text
		// changes neither. A failed step returns 1, and the menu stays for a correction.
		if (!convert_text_portstring(j.myportbuf.data(), myport, false))
			return 1;
		if (!convert_text_portstring(j.hostportbuf.data(), hostport, true))
			return 1;
		UDP_MyPort = myport;
		if (udp_open_socket(UDP_Socket[0], myport) < 0)
			return 1;
		_sockaddr host{};
		if (udp_dns_filladdr(host, sizeof(host), AF_INET, j.addrbuf.data(), hostport) < 0)
			return 1;
		net_udp_start_connect(j.dj, host);
		std::snprintf(j.status.data(), j.status.size(), "Connecting...");
		con_printf(CON_NORMAL, "UDP: connecting to %s port %hu from port %hu", j.addrbuf.data(), hostport, myport);
		return 1;
	}
	case EVENT_WINDOW_CLOSE:
		// A join that didn't come through closes the sockets; a joined game still needs them, and
		// so does one whose window exists.
		if (!j.joined && !Game_wind)
			net_udp_close();
		return 0;
	default:
		(void)menu;
		return 0;
	}
}

} // namespace

void net_udp_manual_join_game()
{
	auto j = std::make_unique<manual_join>();
	net_udp_init();
	std::snprintf(j->addrbuf.data(), j->addrbuf.size(), "%s", CGameArg.MplUdpHostAddr.empty() ? "localhost" : CGameArg.MplUdpHostAddr.c_str());
	std::snprintf(j->hostportbuf.data(), j->hostportbuf.size(), "%hu", CGameArg.MplUdpHostPort ? CGameArg.MplUdpHostPort : UDP_PORT_DEFAULT);
	UDP_MyPort = udp_port_from_arg(CGameArg.MplUdpMyPort);
	std::snprintf(j->myportbuf.data(), j->myportbuf.size(), "%hu", UDP_MyPort);
	auto &m = j->m;
	nm_set_item_text(m[0], "GAME ADDRESS OR HOSTNAME:");
	nm_set_item_input(m[1], 127, j->addrbuf.data());
	nm_set_item_text(m[2], "GAME PORT:");
	nm_set_item_input(m[3], 5, j->hostportbuf.data());
	nm_set_item_text(m[4], "MY PORT:");
	nm_set_item_input(m[5], 5, j->myportbuf.data());
	nm_set_item_text(m[6], j->status.data());
	newmenu_do2("ENTER GAME ADDRESS", nullptr, static_cast<unsigned>(m.size()), m.data(), manual_join_game_handler, j.get(), 1);
	if (j->joined)
		start_joined_level();
}

namespace
{

// The list of games.

constexpr unsigned list_lines = 12, list_pages = 75, list_line_size = 74;
// Indexed by the gamemode of a listed game, so it follows the numbers of the setup menu.
constexpr std::array<const char *, 8> GMNamesShrt{{"ANRCHY", "TEAM", "ROBO", "COOP", "FLAG", "HOARD", "TMHOARD", "BOUNTY"}};

struct list_join
{
	direct_join dj{};
	// shown_page starts at a number that no page has, so the first poll to reach the comparison
	// fills the list.
	unsigned NLPage = 0, shown_page = ~0u;
	std::array<std::array<char, list_line_size>, list_lines> ljtext{};
	std::array<newmenu_item, list_lines + 4> m{};
	int joined = 0;
};

void fill_list(list_join &l)
{
	for (unsigned k = 0; k < list_lines; ++k)
	{
		// Row 3 of page 2 is entry 2 * 12 + 3 = 27, shown as 28.
		const unsigned entry = l.NLPage * list_lines + k;
		char *const line = l.ljtext[k].data();
		if (entry >= num_active_udp_games)
		{
			std::snprintf(line, list_line_size, "%d.                                                                      ", entry + 1);
			continue;
		}
		const upk_lite_info &g = Active_udp_games[entry].info;
		// The names fit their columns of the list's small font.
		const float column = FSPACX(55);
		const std::string name = net_udp_list_name(g.game_name.data(), vkc::Gamefonts[4].get(), column);
		const std::string mission = net_udp_list_name(g.mission_title.data(), vkc::Gamefonts[4].get(), column);
		char level[16];
		if (g.levelnum < 0)
			std::snprintf(level, sizeof(level), "S%d", -g.levelnum);
		else
			std::snprintf(level, sizeof(level), "%d", g.levelnum);
		// Stands for a status that is neither starting nor playing. In a game being played
		// RefusePlayers wins over the closed bit, as in the setup menu.
		const char *status = "BETWEEN ";
		if (g.game_status == NET_STATUS_STARTING)
			status = "FORMING ";
		else if (g.game_status == NET_STATUS_PLAYING)
			status = g.RefusePlayers ? "RESTRICT" : (g.game_flag & 0x01) ? "CLOSED  "
			                                                             : "OPEN    ";
		// The tabs divide the columns. The mode number is checked before it indexes the table, and
		// a long line is cut to the 74 bytes of the buffer.
		format_cut(line, list_line_size, "%d.\t%s \t%s \t  %d/%d \t%s \t %s \t%s", entry + 1, name.c_str(), g.gamemode < GMNamesShrt.size() ? GMNamesShrt[g.gamemode] : "INVALID", g.numconnected, g.max_numplayers, mission.c_str(), level, status);
	}
}

void ask_lan()
{
	vkz_sendto_t(UDP_Socket[0].get(), udp_write_info_request(UPK_LITE_INFO_REQUEST), GBcast);
}

// Cases that return have dealt with the event; those that break go on to read the sockets and
// refresh the list. A join that comes through closes the menu with -2.
int net_udp_list_join_poll(newmenu *menu, const d_event &event, void *userdata)
{
	auto &l = *static_cast<list_join *>(userdata);
	switch (event.type)
	{
	case EVENT_IDLE:
		if (l.dj.connecting && net_udp_game_connect(l.dj))
		{
			l.joined = 1;
			return -2;
		}
		break;
	case EVENT_WINDOW_ACTIVATED:
		Netgame.protocol.valid = 0;
		num_active_udp_games = 0;
		num_active_udp_changed = 1;
		ask_lan();
		udp_tracker_reqgames();
		break;
	case EVENT_KEY_COMMAND:
		switch (event_key_get(event))
		{
		case KEY_ESC:
			if (l.dj.connecting)
			{
				l.dj.connecting = 0;
				return 1;
			}
			break;
		case KEY_F4:
			// F4 empties the list first; F5 and F6 ask one source each and leave the entries that
			// are there.
			num_active_udp_games = 0;
			num_active_udp_changed = 1;
			ask_lan();
			udp_tracker_reqgames();
			return 1;
		case KEY_F5:
			ask_lan();
			return 1;
		case KEY_F6:
			udp_tracker_reqgames();
			return 1;
		case KEY_PAGEUP:
			// list_pages is added first because the page is unsigned: from 0 this gives 74, the
			// last page, where subtracting first would wrap around.
			l.NLPage = (l.NLPage + list_pages - 1) % list_pages;
			return 1;
		case KEY_PAGEDOWN:
			l.NLPage = (l.NLPage + 1) % list_pages;
			return 1;
		default:
			break;
		}
		break;
	case EVENT_NEWMENU_SELECTED:
	{
		const int c = static_cast<const d_select_event &>(event).citem;
		// Takes off the four heading lines: item 6 on page 1 is entry 12 + 6 - 4 = 14, shown as
		// 15. Headings and empty lines get a message instead of a join.
		const int entry = static_cast<int>(l.NLPage * list_lines) + c - 4;
		if (c < 4 || entry < 0 || static_cast<unsigned>(entry) >= num_active_udp_games)
		{
			message_box(text_of(232), text_of(255));
			return 1;
		}
		net_udp_start_connect(l.dj, Active_udp_games[static_cast<unsigned>(entry)].game_addr);
		con_printf(CON_NORMAL, "UDP: joining game %d of the list, '%s'", entry + 1, Active_udp_games[static_cast<unsigned>(entry)].info.game_name.data());
		return 1;
	}
	case EVENT_WINDOW_CLOSE:
		if (!l.joined && !Game_wind)
		{
			net_udp_close();
			Network_status = NET_STATUS_MENU;
		}
		return 0;
	default:
		break;
	}
	(void)menu;
	listen_all();
	// Filled again just when the page or the list has changed, since filling measures the names
	// character by character.
	if (l.shown_page != l.NLPage || num_active_udp_changed)
	{
		num_active_udp_changed = 0;
		l.shown_page = l.NLPage;
		fill_list(l);
	}
	return 0;
}

} // namespace

// Cuts a name to its column. Widths are summed until a character would reach limit, and that one
// is replaced by three dots: with characters 10 wide and a limit of 55, five are kept. The dots
// themselves aren't measured. A name cut at 15 characters gets no dots, and without a font that
// count is the one bound.
std::string net_udp_list_name(const char *name, const vkc::grs_font *font, float limit)
{
	constexpr unsigned max_chars = 15;
	std::string out;
	float width = 0;
	for (unsigned i = 0; name[i] && i < max_chars; ++i)
	{
		// A tab would move the rest of the line into the next column. It still counts towards the
		// 15.
		if (name[i] == '\t')
			continue;
		if (font)
		{
			float w = 0, spacing = 0;
			vkc::get_char_width(*font, static_cast<uint8_t>(name[i]), 0, w, spacing);
			width += w;
			if (width >= limit)
			{
				out += "...";
				break;
			}
		}
		out += name[i];
	}
	return out;
}

void net_udp_list_join_game()
{
	auto l = std::make_unique<list_join>();
	net_udp_init();
	// A port given to the program is used from 1024 up; otherwise the game socket takes the LAN
	// port and no second one is opened.
	if (CGameArg.MplUdpMyPort >= 1024)
	{
		UDP_MyPort = CGameArg.MplUdpMyPort;
		if (udp_open_socket(UDP_Socket[0], UDP_MyPort) < 0)
			return;
		// Unlike in start_game, a failed LAN socket is just reported here, and the list goes on.
		if (UDP_MyPort != UDP_PORT_DEFAULT && udp_open_lan_socket() < 0)
			message_box(text_of(44), "Cannot open default port!\nYou can only scan for games\nmanually.");
	}
	else
	{
		UDP_MyPort = UDP_PORT_DEFAULT;
		if (udp_open_socket(UDP_Socket[0], UDP_MyPort) < 0)
			return;
	}
	udp_init_broadcast_addresses();
	// This player moves to slot 1, because slot 0 is the host's. The name is copied out before
	// Player_num changes, or it would be read from the wrong slot.
	const callsign_t mine = Players[Player_num].callsign;
	Player_num = 1;
	Players[Player_num].callsign = mine;
	N_players = 0;
	Network_status = NET_STATUS_BROWSING;
	net_udp_flush(UDP_Socket[0]);
	net_udp_flush(UDP_Socket[1]);
	listen_all();
	num_active_udp_games = 0;
	num_active_udp_changed = 1;
	auto &m = l->m;
	nm_set_item_text(m[0], "\tF4/F5/F6: (Re)Scan for all/LAN/Tracker Games.");
	nm_set_item_text(m[1], "\tPgUp/PgDn: Flip Pages.");
	nm_set_item_text(m[2], " ");
	nm_set_item_text(m[3], "\tGAME \tMODE \t#PLYRS \tMISSION \tLEV \tSTATUS");
	fill_list(*l);
	for (unsigned i = 0; i < list_lines; ++i)
		nm_set_item_menu(m[4 + i], l->ljtext[i].data());
	list_join *const p = l.get();
	// The menu runs modal here: its window owns nothing, the list stays
	// this function's.
	newmenu *const menu = newmenu_do4("NETGAMES", nullptr, static_cast<unsigned>(m.size()), m.data(), net_udp_list_join_poll, p, 0, nullptr, 1, 1);
	if (!menu)
		return;
	int rval = -1;
	// The menu's result goes into this local, so the function must not return while the window is
	// there.
	menu->rval = &rval;
	// Runs events until the window is gone; window_exists is asked each round because the pointer
	// alone doesn't show that it was closed.
	for (window *const wind = menu->wind; wind && window_exists(wind);)
		event_process();
	if (p->joined)
		start_joined_level();
}

} // namespace vks
