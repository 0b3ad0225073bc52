/*
 * Chat of network games: typing a line, the macros on F9 to F12, the slash
 * commands and the lines other players send.
 *
 * A line lives in a 35-character buffer; whatever arrives or is typed past
 * its end is cut, never written beyond it.
 */
#include "multi.h"

#include "cntrlcen.h"
#include "collide.h"
#include "digi.h"
#include "game.h"
#include "gamecntl.h"
#include "gameseq.h"
#include "gr-font.h"
#include "hudmsg.h"
#include "key.h"
#include "net_udp.h"
#include "palette.h"
#include "player.h"
#include "playsave.h"
#include "text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <strings.h>

namespace vks
{

namespace
{

constexpr int SOUND_HUD_MESSAGE = 117;
// The last index at which a typed character is still appended.
constexpr int MESSAGE_TYPING_LIMIT = MAX_MESSAGE_LEN - 2;
constexpr uint8_t KICKED = 7;

const char *text(unsigned n)
{
	// An index past the table and a null entry both give an empty string, so callers can hand the
	// result straight to %s or std::string.
	const char *const t = n < Text_string.size() ? Text_string[n] : nullptr;
	return t ? t : "";
}

bool network_game()
{
	return Game_mode & GM_NETWORK;
}

// Network_message becomes line, cut to fit.
void set_message(std::string_view line)
{
	// At most MAX_MESSAGE_LEN - 1 characters are taken, so the zero-filled copy keeps its
	// terminator. Building the copy first also lets line be a view into Network_message itself.
	const std::size_t n = std::min(line.size(), MAX_MESSAGE_LEN - 1);
	std::array<char, MAX_MESSAGE_LEN> copy{};
	std::copy_n(line.begin(), n, copy.begin());
	Network_message = copy;
}

// The length of the "name: " prefix of a line (1 to 8), or 0.
std::size_t address_length(const char *line)
{
	const char *const colon = std::strstr(line, ": ");
	if (!colon)
		return 0;
	// "bob: hi" has its colon at index 3 and gives 3. A line that starts with ": ", or whose first
	// ": " comes after more than CALLSIGN_LEN characters, counts as unaddressed.
	const std::size_t n = static_cast<std::size_t>(colon - line);
	return n >= 1 && n <= CALLSIGN_LEN ? n : 0;
}

// Whether the first n characters of prefix start name, in any letter case.
bool starts_name(const char *name, const char *prefix, std::size_t n)
{
	// prefix need not end after n characters, so callers can pass a whole chat line with the
	// length of its address.
	return std::strlen(name) >= n && strncasecmp(name, prefix, n) == 0;
}

// Whether the local player gets a line addressed to prefix.
bool addressed_here(const char *prefix, std::size_t n)
{
	// The callsign is tried first, in team games too. A short prefix reaches everyone it fits: "a:
	// hi" is shown to each player whose callsign starts with a.
	if (starts_name(Players[Player_num].callsign.data(), prefix, n))
		return true;
	if (!(Game_mode & GM_TEAM))
		return false;
	// Team numbers are typed from 1 but counted from 0, so "2" matches team 1. A prefix without
	// leading digits parses as 0, becomes -1 and matches no team, which leaves the team name to
	// decide.
	const std::string number(prefix, n);
	const unsigned team = get_team(Player_num);
	if (std::atoi(number.c_str()) - 1 == static_cast<int>(team))
		return true;
	return starts_name(Netgame.team_name[team].data(), prefix, n);
}

// Tells the other players that typing is over, clears the local state to match and rewinds the
// cursor. The text stays in Network_message, since a line may still be waiting there to be sent.
void typing_done()
{
	multi_send_msgsend_state(msgsend_none);
	multi_sending_message[Player_num] = msgsend_none;
	multi_message_index = 0;
}

// Also turns key repeat back off, which multi_send_message_start turned on, and drops input
// gathered while typing.
void end_typing()
{
	typing_done();
	key_toggle_repeat0();
	game_flush_inputs();
}

// Expects a valid player slot. kick_named checks the range, the connection and that the sender is
// the host before it gets here.
void kick_player(unsigned pnum)
{
	net_udp_dump_player(Netgame.players[pnum].addr, KICKED);
	HUD_init_message(HUD_MSG_MULTI, "Dumping %s...", Players[pnum].callsign.data());
	typing_done();
}

// The connected player from first to N_players - 1 whose callsign starts
// with name, or -1.
int player_named(const char *name, unsigned first)
{
	// An empty name has length 0 and matches the first connected player, so callers must turn
	// empty names away beforehand.
	const std::size_t n = std::strlen(name);
	for (unsigned i = first; i < N_players && i < MAX_PLAYERS; ++i)
		if (Players[i].connected != CONN_STATE_DISCONNECTED && starts_name(Players[i].callsign.data(), name, n))
			return static_cast<int>(i);
	return -1;
}

// "/move: NAME": the host moves a player to the other team. Returns false
// when the line is to be sent as chat instead, and sets done when the
// command ended with a refusal.
bool move_player(const char *name, bool &done)
{
	if (!(Game_mode & GM_NETWORK) || !(Game_mode & GM_TEAM))
		return false;
	if (Player_num != 0)
	{
		HUD_init_message(HUD_MSG_MULTI, "Only %s can move players!", Players[0].callsign.data());
		done = true;
		return true;
	}
	// Without this test player_named would accept the empty name and move the first connected
	// player.
	if (!*name)
	{
		HUD_init_message_literal(HUD_MSG_MULTI, "You must specify a name to move");
		done = true;
		return true;
	}
	const int p = player_named(name, 0);
	if (p < 0)
		return false;
#if VK_GAME == 2
	// The object number is checked against the object count before it is used as an index.
	if ((Game_mode & GM_CAPTURE) && Players[p].objnum < Objects.get_count() && (Objects.data()[Players[p].objnum].ctype.player_info.powerup_flags & PLAYER_FLAGS_HAS_TEAM_FLAG))
	{
		HUD_init_message_literal(HUD_MSG_MULTI, "Can't move player because s/he has a flag!");
		done = true;
		return true;
	}
#endif // VK_GAME == 2
	// Each player's team is one bit, so the exclusive or moves a player either way: for p = 2 it
	// flips the bit of value 4, and a second move flips it back. Textures and cockpit are
	// refreshed after the change, and the new teams then go to the other players.
	Netgame.team_vector ^= static_cast<uint8_t>(1u << p);
	multi_reset_player_textures();
	reset_cockpit();
	multi_send_gmode_update();
	char line[MAX_MESSAGE_LEN];
	std::snprintf(line, sizeof(line), "%s has changed teams!", Players[p].callsign.data());
	// The typed command is replaced by the announcement. As done stays false, the caller leaves
	// this line pending, so the others read about the change and not the command.
	set_message(line);
	if (static_cast<unsigned>(p) == Player_num)
	{
		HUD_init_message_literal(HUD_MSG_MULTI, "You have changed teams!");
		reset_cockpit();
	}
	else
		HUD_init_message(HUD_MSG_MULTI, "Moving %s to other team.", Players[p].callsign.data());
	return true;
}

// "/kick: NAME" or "/kick: #D". Returns false when the line is to be sent
// as chat; sets kicked when a kick or a refusal ended the typing.
bool kick_named(const char *name, bool &kicked)
{
	if (!network_game())
		return false;
	// Holds for every way out below except an unknown name, which hands the line back to be sent
	// as chat.
	kicked = true;
	if (Player_num != 0)
	{
		HUD_init_message(HUD_MSG_MULTI, "Only %s can kick others out!", Players[0].callsign.data());
		typing_done();
		return true;
	}
	// "/kick: " alone is 7 characters, so fewer than 8 means that no name follows. This keeps an
	// empty name from player_named, which would match somebody.
	if (std::strlen(Network_message.data()) < 8)
	{
		HUD_init_message_literal(HUD_MSG_MULTI, "You must specify a name to kick");
		typing_done();
		return true;
	}
	if (name[0] == '#' && name[1] >= '0' && name[1] <= '9')
	{
		if (Show_kill_list != 1 && Show_kill_list != 2)
		{
			HUD_init_message_literal(HUD_MSG_MULTI, "You cannot use # kicking with in team display.");
			typing_done();
			return true;
		}
		// The digit is a place in sorted_kills, not a player number: "#2" kicks the player in
		// sorted_kills[2]. Place 0 and places from N_players up are refused.
		const unsigned d = static_cast<unsigned>(name[1] - '0');
		if (d == 0 || d >= N_players)
		{
			HUD_init_message_literal(HUD_MSG_MULTI, "Invalid player number for kick.");
			typing_done();
			return true;
		}
		const unsigned p = sorted_kills[d];
		// The place may belong to the host or to someone who has left. Then nobody is kicked and
		// typing just ends.
		if (p != Player_num && p < MAX_PLAYERS && Players[p].connected != CONN_STATE_DISCONNECTED)
			kick_player(p);
		else
			typing_done();
		return true;
	}
	// The search starts at 1 so that the host, player 0, cannot kick himself by name.
	const int p = player_named(name, 1);
	if (p < 0)
	{
		kicked = false;
		return false;
	}
	kick_player(static_cast<unsigned>(p));
	return true;
}

} // namespace

// The receiver is 100 while Network_message waits to go out and -1 when nothing does. The index is
// where the next typed character goes.
int Network_message_reciever = -1, multi_message_index;

// Only informs the other players. The local entry in multi_sending_message is left alone, so
// callers set it themselves.
void multi_send_msgsend_state(msgsend_state_t state)
{
	multibuf[0] = MULTI_TYPING_STATE;
	multibuf[1] = static_cast<uint8_t>(Player_num);
	multibuf[2] = state;
	_multi_send_data(multibuf.data(), message_length[MULTI_TYPING_STATE], MULTI_PRIO_ACKED);
}

// Needs at least three bytes. The player number is checked before it serves as an index and the
// state before the cast, so a bad message changes nothing.
void multi_do_msgsend_state(std::span<const uint8_t> message)
{
	const unsigned p = message[1];
	const uint8_t state = message[2];
	if (p >= MAX_PLAYERS || state > msgsend_automap)
		return;
	multi_sending_message[p] = static_cast<msgsend_state_t>(state);
}

void multi_send_message()
{
	multibuf[0] = MULTI_MESSAGE;
	multibuf[1] = static_cast<uint8_t>(Player_num);
	const std::size_t n = strnlen(Network_message.data(), MAX_MESSAGE_LEN - 1);
	// The message has a fixed length, so the whole text field is cleared first. Otherwise bytes of
	// an earlier message in multibuf would go out behind a short line.
	std::fill_n(&multibuf[2], MAX_MESSAGE_LEN, 0);
	std::copy_n(Network_message.begin(), n, &multibuf[2]);
	_multi_send_data(multibuf.data(), message_length[MULTI_MESSAGE], MULTI_PRIO_LATER);
	Network_message_reciever = -1;
}

// Needs the two header bytes and MAX_MESSAGE_LEN - 1 bytes of text. A line addressed to somebody
// else is dropped before any sound or display.
void multi_do_message(std::span<const uint8_t> message)
{
	const unsigned p = message[1];
	if (p >= MAX_PLAYERS)
		return;
	// The text is cut at the end of the message, whatever its last byte.
	char line[MAX_MESSAGE_LEN];
	std::copy_n(&message[2], MAX_MESSAGE_LEN - 1, line);
	line[MAX_MESSAGE_LEN - 1] = 0;
	const char *shown = line;
	if (const std::size_t n = address_length(line))
	{
		if (!addressed_here(line, n))
			return;
		// Skips the address and its ": ". For "bob: hi" n is 3, and the text shown starts at index
		// 5 with "hi".
		shown = line + n + 2;
	}
	// The sender's name takes the team's colour in team games and the player's own otherwise. The
	// second colour code turns the text after it green.
	const auto &rgb = player_rgb_normal[Game_mode & GM_TEAM ? get_team(p) : p];
	const int colour = gr_find_closest_color(rgb[0] * 2, rgb[1] * 2, rgb[2] * 2);
	digi_play_sample(SOUND_HUD_MESSAGE, F1_0);
	HUD_init_message(HUD_MSG_MULTI, "%c%c%s:%c%c %s", CC_COLOR, static_cast<char>(colour), Players[p].callsign.data(), CC_COLOR, static_cast<char>(gr_find_closest_color(0, 62, 0)), shown);
	multi_sending_message[p] = msgsend_none;
}

// Lists who an addressed line reaches, by the same prefix match that the receivers make in
// addressed_here. Lines without an address give no feedback.
void multi_message_feedback()
{
	const char *const line = Network_message.data();
	const std::size_t n = address_length(line);
	if (!n)
		return;
	std::string out = std::string(text(TXT_MESSAGE_SENT_TO)) + " ";
	unsigned found = 0;
	const auto add = [&out, &found](const std::string &entry)
	{
		// A new row starts after every third entry: the fourth is added with found at 3 and so
		// gets ",\n" before it.
		if (found)
			out += found % 3 == 0 ? ",\n" : ", ";
		out += entry;
		++found;
	};
	if ((Game_mode & GM_TEAM) && (line[0] == '1' || line[0] == '2'))
		add(std::string(text(TXT_TEAM)) + " '" + Netgame.team_name[line[0] - '1'].data() + "'");
	if (Game_mode & GM_TEAM)
		for (unsigned t = 0; t < 2; ++t)
			if (starts_name(Netgame.team_name[t].data(), line, n))
				add(std::string(text(TXT_TEAM)) + " '" + Netgame.team_name[t].data() + "'");
	for (unsigned i = 0; i < N_players && i < MAX_PLAYERS; ++i)
		if (i != Player_num && Players[i].connected != CONN_STATE_DISCONNECTED && starts_name(Players[i].callsign.data(), line, n))
			add(Players[i].callsign.data());
	out += found ? "." : text(TXT_NOBODY);
	digi_play_sample(SOUND_HUD_MESSAGE, F1_0);
	HUD_init_message_literal(HUD_MSG_MULTI, out.c_str());
}

void multi_send_message_end()
{
	// Marks the line as pending from the start. Commands that must not go out as chat set this
	// back to -1 before they return.
	Network_message_reciever = 100;
	const char *const line = Network_message.data();
	constexpr char handicap[] = "/Handicap: ", move[] = "/move: ", kick[] = "/kick: ";
	if (strncasecmp(line, handicap, sizeof(handicap) - 1) == 0)
	{
		int n = std::atoi(line + sizeof(handicap) - 1);
		// Judged before the clamp, which would hide it: 150 is announced as cheating and becomes
		// 100, while 5 is raised to 10 without remark. Text that is no number reads as 0 and also
		// gives 10.
		const bool cheat = n > 100;
		n = std::clamp(n, 10, 100);
		StartingShields = n * F1_0;
		char out[MAX_MESSAGE_LEN];
		if (cheat)
			std::snprintf(out, sizeof(out), "%s has tried to cheat!", Players[Player_num].callsign.data());
		else
			std::snprintf(out, sizeof(out), "%s handicap is now %d", Players[Player_num].callsign.data(), n);
		HUD_init_message(HUD_MSG_MULTI, "Telling others of your handicap of %d!", n);
		set_message(out);
	}
	else if (strncasecmp(line, move, sizeof(move) - 1) == 0)
	{
		bool refused = false;
		char name[MAX_MESSAGE_LEN];
		std::snprintf(name, sizeof(name), "%s", line + sizeof(move) - 1);
		// False means that the line goes out as typed. True without a refusal means that
		// move_player has already put its announcement in Network_message.
		if (!move_player(name, refused))
			HUD_init_message(HUD_MSG_MULTI, "%s '%s'", text(TXT_SENDING), Network_message.data());
		else if (refused)
		{
			Network_message_reciever = -1;
			return;
		}
	}
	else if (strncasecmp(line, kick, sizeof(kick) - 1) == 0 && network_game())
	{
		bool ended = false;
		char name[MAX_MESSAGE_LEN];
		std::snprintf(name, sizeof(name), "%s", line + sizeof(kick) - 1);
		if (kick_named(name, ended))
		{
			Network_message_reciever = -1;
			return;
		}
		HUD_init_message(HUD_MSG_MULTI, "%s '%s'", text(TXT_SENDING), line);
	}
	else if (strcasecmp(line, "/killreactor") == 0 && network_game() && !Control_center_destroyed)
	{
		Network_message_reciever = -1;
		if (Player_num != 0)
			HUD_init_message(HUD_MSG_MULTI, "Only %s can kill the reactor this way!", Players[0].callsign.data());
		else
		{
			net_destroy_controlcen(nullptr);
			multi_send_destroy_controlcen(0xffff, Player_num);
		}
		typing_done();
		return;
	}
	else
		HUD_init_message(HUD_MSG_MULTI, "%s '%s'", text(TXT_SENDING), line);
	multi_message_feedback();
	end_typing();
}

// Returns 1 for the editing and closing keys and 0 for anything else, typed characters included.
// Shift is masked out, so these keys work with or without it.
int multi_message_input_sub(int key)
{
	switch (key & ~KEY_SHIFTED)
	{
	case KEY_ESC:
	case KEY_F8:
		multi_send_msgsend_state(msgsend_none);
		multi_sending_message[Player_num] = msgsend_none;
		multi_defining_message = 0;
		key_toggle_repeat0();
		game_flush_inputs();
		return 1;
	case KEY_BACKSP:
	case KEY_PAD4:
	case KEY_LEFT:
		if (multi_message_index > 0)
			--multi_message_index;
		Network_message[multi_message_index] = 0;
		return 1;
	case KEY_ENTER:
		// Sending goes before macro definition. Macros are numbered from 1 here because 0 means
		// that none is being defined, hence the - 1 for the array.
		if (multi_sending_message[Player_num] != msgsend_none)
			multi_send_message_end();
		else if (multi_defining_message >= 1 && multi_defining_message <= 4)
		{
			auto &macro = PlayerCfg.NetworkMessageMacro[multi_defining_message - 1];
			std::copy(Network_message.begin(), Network_message.end(), macro.begin());
			macro.back() = 0;
			write_player_file();
			multi_message_index = 0;
			multi_defining_message = 0;
			key_toggle_repeat0();
		}
		game_flush_inputs();
		return 1;
	default:
		break;
	}
	const int ascii = key_ascii();
	if (ascii == 255)
		return 0;
	const char c = static_cast<char>(ascii);
	// An index outside the buffer is set back to the end of the text before it is used to write.
	if (multi_message_index < 0 || multi_message_index >= static_cast<int>(MAX_MESSAGE_LEN) - 1)
		multi_message_index = static_cast<int>(strnlen(Network_message.data(), MAX_MESSAGE_LEN - 1));
	if (multi_message_index < MESSAGE_TYPING_LIMIT)
	{
		Network_message[multi_message_index++] = c;
		Network_message[multi_message_index] = 0;
		return 0;
	}
	// Only a line being sent is wrapped. While a macro is defined, characters past the limit are
	// dropped.
	if (multi_sending_message[Player_num] == msgsend_none)
		return 0;
	// A full line leaves up to its last space; the rest goes on typing.
	Network_message[multi_message_index] = c;
	Network_message[multi_message_index + 1] = 0;
	Network_message.back() = 0;
	char *const line = Network_message.data();
	char *const space = std::strrchr(line, ' ');
	if (!space)
	{
		multi_send_message_end();
		return 0;
	}
	char rest[MAX_MESSAGE_LEN];
	// The rest is saved before set_message overwrites the buffer it lies in. With 34 characters
	// and the last space at index 29, the first 29 are sent and the last 4 start the next line. If
	// the new character is itself the space, the next line starts empty.
	std::snprintf(rest, sizeof(rest), "%s", space + 1);
	*space = 0;
	const std::size_t prefix = address_length(line);
	Network_message_reciever = 100;
	multi_send_message();
	// Receivers clear the sender's typing state when a line arrives, so it is announced again for
	// the part still being typed.
	multi_send_msgsend_state(msgsend_typing);
	set_message(prefix ? std::string(line, prefix) + ":" + rest : std::string(rest));
	multi_message_index = static_cast<int>(std::strlen(Network_message.data()));
	return 0;
}

void multi_send_message_start()
{
	if (!network_game())
		return;
	multi_send_msgsend_state(msgsend_typing);
	multi_sending_message[Player_num] = msgsend_typing;
	Network_message.fill(0);
	multi_message_index = 0;
	key_toggle_repeat1();
}

void multi_define_macro(int key)
{
	if (!network_game())
		return;
	switch (key & ~KEY_SHIFTED)
	{
	case KEY_F9:
		multi_defining_message = 1;
		break;
	case KEY_F10:
		multi_defining_message = 2;
		break;
	case KEY_F11:
		multi_defining_message = 3;
		break;
	case KEY_F12:
		multi_defining_message = 4;
		break;
	default:
		// Any other key restarts the text, but only while a definition is already under way.
		if (!multi_defining_message)
			return;
		break;
	}
	Network_message.fill(0);
	multi_message_index = 0;
	key_toggle_repeat1();
}

void multi_send_macro(int key)
{
	if (!network_game())
		return;
	unsigned which;
	switch (key & ~KEY_SHIFTED)
	{
	case KEY_F9:
		which = 0;
		break;
	case KEY_F10:
		which = 1;
		break;
	case KEY_F11:
		which = 2;
		break;
	case KEY_F12:
		which = 3;
		break;
	default:
		return;
	}
	const auto &macro = PlayerCfg.NetworkMessageMacro[which];
	if (!macro[0])
	{
		HUD_init_message_literal(HUD_MSG_MULTI, text(TXT_NO_MACRO));
		return;
	}
	// The macro replaces whatever Network_message held. It does not pass through
	// multi_send_message_end, so a slash command stored in a macro goes out as plain text.
	Network_message.fill(0);
	std::copy_n(macro.begin(), strnlen(macro.data(), MAX_MESSAGE_LEN - 1), Network_message.begin());
	Network_message_reciever = 100;
	HUD_init_message(HUD_MSG_MULTI, "%s '%s'", text(TXT_SENDING), Network_message.data());
	multi_message_feedback();
}

} // namespace vks
