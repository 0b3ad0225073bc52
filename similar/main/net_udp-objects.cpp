/*
 * A player joining a UDP game in progress: the host's restricted-game
 * prompt, the transfer of the level's objects in two passes and the extras
 * that follow, the blown-monitor bits of the level-start record, and the
 * joining machine's rebuilding of the objects from the host's records.
 */
#include "net_udp.h"

#include "bm.h"
#include "cntrlcen.h"
#include "console.h"
#include "digi.h"
#include "effects.h"
#include "game.h"
#include "gameseq.h"
#include "hudmsg.h"
#include "multi.h"
#include "multi-world.h"
#include "player.h"
#include "polyobj.h"
#include "powerup.h"
#include "robot.h"
#include "segment.h"
#include "text.h"
#include "timer.h"
#include "trigger.h"
#include "vclip.h"
#include "wall.h"
#include "weapon.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace vks
{

// Hosts a player who joins a running game, and rebuilds the level's objects on the joining
// machine. On the host, net_udp_restricted_request handles the prompt, while net_udp_joining_frame
// moves the join along a step at a time: object packets first, then the level-start record, then
// the extras once VerifyPlayerJoined is back at -1. On the joiner, net_udp_read_object_data feeds
// the records in order to read_object, which needs the opening record before any other. Progress
// lives in the variables below, so one transfer can run at a time and each phase must leave them
// ready for the next.
upk_sequence UDP_sync_player;
// VerifyPlayerJoined holds the slot that was sent the level-start record, or -1. While it is
// positive the record is repeated and the extras wait.
int Network_player_added, VerifyPlayerJoined = -1;
// Network_send_objnum is the index where the next packet starts, and -1 means that the opening
// record is still to be sent. The mode is the pass: 0 for objects that nobody or the joiner owns,
// 1 for those of other players.
int Network_send_objects, Network_send_objnum = -1, Network_send_object_mode, Network_send_objects_count;
// Network_sending_extras counts down to 0, and Player_joining_extras is the slot being served, or
// -1.
int Network_sending_extras, Player_joining_extras = -1;
std::array<char, CALLSIGN_LEN + 1> RefusePlayerName;
// Holds the time the prompt was shown, not its end; the waiting times are added where it is
// compared.
vkc::fix64 RefuseTimeLimit;

namespace
{

// Each step of the transfer and of the extras runs at most once in this
// time (1/50 s).
constexpr vkc::fix64 JOIN_STEP_TIME = 1310;
// The longest object packet, and what one record takes in it.
constexpr std::size_t OBJECT_PACKET_MAX = 1023, OBJECT_PACKET_HEADER = 5, OBJECT_RECORD_HEAD = 9;
// Objects a joiner may miss and still play.
constexpr int MAX_MISSING_OBJECTS = 10;
// The blown-bitmap list of the monitor vector.
constexpr std::size_t MAX_BLOWN_BITMAPS = 20;
#if VK_GAME == 2
// The extras count down from this number, so it has to match the highest case in
// net_udp_send_extras.
constexpr int EXTRAS_FIRST_STEP = 9;
constexpr int GM_BOUNTY_BIT = 0x800;
#else
constexpr int EXTRAS_FIRST_STEP = 3;
constexpr int GM_BOUNTY_BIT = 0x200;
#endif // VK_GAME == 2

vkc::fix64 last_objects_time, last_extras_time, last_sync_time;

// The joining machine's side: a transfer was opened for slot my_pnum,
// objects are still placed at their own numbers (mode 1), and the count of
// records received; records came of a transfer whose opening was lost.
bool receiving, missed_opening;
unsigned my_pnum;
// While receive_mode is 1 the free list does not match the objects placed, so leave_direct_mode
// has to run before obj_allocate is used.
int receive_mode, received_count;

void send_to(const std::vector<uint8_t> &bytes, const _sockaddr &to)
{
	vkz_sendto_t(UDP_Socket[0].get(), bytes, to);
}

// A destroyed reactor counts as the end of the level even before the network status changes, so
// nobody is brought in during that time.
bool level_ending()
{
	return Network_status == NET_STATUS_ENDLEVEL || Control_center_destroyed;
}

// Ends both the object phase and the extras. The pass and the record count keep their old values,
// since the opening step of net_udp_send_objects sets them anew.
void stop_transfer()
{
	Network_send_objects = 0;
	Network_sending_extras = 0;
	Player_joining_extras = -1;
	Network_send_objnum = -1;
}

const char *text_or(unsigned n, const char *fallback)
{
	return n < Text_string.size() && Text_string[n] ? Text_string[n] : fallback;
}

// The rank before a callsign in the host's messages.
const char *rank_prefix(uint8_t rank)
{
	// The size test keeps a rank beyond the table from being used as an index.
	return PlayerCfg.NoRankings || rank >= RankStrings.size() ? "" : RankStrings[rank];
}

bool is_player_slot(int owner)
{
	return owner >= 0 && static_cast<unsigned>(owner) < MAX_PLAYERS;
}

// Decides the pass an object belongs to. For joiner 3, owners -1 and 3 give false (first pass) and
// owner 2 gives true (second pass).
bool owned_by_other(int owner, unsigned joiner)
{
	return owner != -1 && static_cast<unsigned>(owner) != joiner;
}

void send_sync_to(unsigned slot)
{
	send_to(udp_write_full_info(UPK_SYNC, Netgame, static_cast<uint8_t>(slot), net_udp_game_status()), Netgame.players[slot].addr);
}

// The object transfer is over: the joiner plays, the others learn of a new
// player, and the joiner gets the level-start record.
void finish_transfer(unsigned joiner, vkc::fix64 now)
{
	// The closing record has no object. Its remote_objnum carries the number of object records
	// sent, which the joiner compares with its own count.
	const upk_object_record closing{-2, static_cast<int8_t>(joiner), Network_send_objects_count, {}};
	send_to(udp_write_object_data({&closing, 1}), Netgame.players[joiner].addr);
	Players[joiner].connected = CONN_STATE_PLAYING;
	Netgame.players[joiner].LastPacketTime = now;
	if (level_ending())
	{
		send_to(udp_write_dump(DUMP_REASON_ENDLEVEL), Netgame.players[joiner].addr);
		stop_transfer();
		return;
	}
	if (Network_player_added)
	{
		UDP_sync_player.type = UPK_ADD_PLAYER;
		net_udp_new_player(UDP_sync_player);
		const auto added = udp_write_sequence(UDP_sync_player);
		// Slot 0 is the host itself, so the announcement starts at slot 1; the joiner is left out
		// as it gets the level-start record instead.
		for (unsigned i = 1; i < N_players && i < MAX_PLAYERS; ++i)
			if (i != joiner && Players[i].connected != CONN_STATE_DISCONNECTED)
				send_to(added, Netgame.players[i].addr);
	}
	else if (Players[joiner].objnum < Objects.get_count() && Objects.data()[Players[joiner].objnum].type == OBJ_GHOST)
		// A player back in its old slot flies its old ship again.
		multi_make_ghost_player(joiner);
	// The level time and monitor bits are put into Netgame before send_sync_to packs it, so the
	// joiner gets the state of this moment.
	net_udp_update_netgame();
	Netgame.level_time = ThisLevelTime;
	Netgame.monitor_vector = static_cast<int>(net_udp_create_monitor_vector());
	send_sync_to(joiner);
	// Starting the clock here keeps net_udp_joining_frame from repeating the record until a second
	// has passed.
	last_sync_time = now;
#if VK_GAME == 1
	// The doors and walls as they stand go to everyone with the level
	// start; the extras carry the rest.
	for (unsigned i = 0; i < Walls.get_count(); ++i)
	{
		const wall &w = Walls.data()[i];
		if (w.type == WALL_DOOR && (w.state == WALL_DOOR_OPENING || w.state == WALL_DOOR_WAITING))
			multi_send_door_open(w.segnum, w.sidenum, w.flags);
		else if (w.type == WALL_BLASTABLE && (w.flags & WALL_BLASTED))
			multi_send_door_open(w.segnum, w.sidenum, w.flags);
		else if (w.type == WALL_BLASTABLE && w.hps != vkc::F1_0 * 100)
			multi_send_hostage_door_status(i);
	}
#endif // VK_GAME == 1
	Network_send_objects = 0;
	Network_sending_extras = EXTRAS_FIRST_STEP;
	// Naming the joiner in both variables queues the extras but holds them back until
	// VerifyPlayerJoined returns to -1.
	Player_joining_extras = VerifyPlayerJoined = static_cast<int>(joiner);
	Network_send_objnum = -1;
}

// Why a record from the host makes no object this machine can hold, or
// null when it does: its segment is one of the level's and what it names
// exists here. A record that only names things badly is mended where that
// is harmless.
const char *unsound_object(object &obj)
{
	// The same filter picks the objects on the sending side, so a kind it rejects was not sent by
	// net_udp_send_objects.
	if (!multi_object_is_transferred(obj))
		return "not a kind that is transferred";
	// read_object links the object into this segment, so the index has to be in range first.
	if (obj.segnum >= Segments.get_count())
		return "segment past the level";
	switch (obj.type)
	{
	case OBJ_ROBOT:
		if (obj.id >= N_robot_types)
			return "robot kind past the table";
		break;
	case OBJ_POWERUP:
		if (obj.id >= N_powerup_types)
			return "powerup kind past the table";
		break;
	case OBJ_PLAYER:
	case OBJ_GHOST:
		if (obj.id >= MAX_PLAYERS)
			return "player past the slots";
		break;
	case OBJ_WEAPON:
		if (obj.id >= N_weapon_types)
			return "weapon kind past the table";
		break;
	default:
		break;
	}
	switch (obj.render_type)
	{
	// A ghost is not drawn, yet its model number is checked too. Other objects without a render
	// type pass here.
	case RT_NONE:
		if (obj.type == OBJ_GHOST && static_cast<unsigned>(obj.rtype.pobj_info.model_num) >= N_polygon_models)
			return "model past the table";
		break;
	case RT_POLYOBJ:
	case RT_MORPH:
		// The cast makes negative numbers fail as well: -1 turns into the largest unsigned value
		// and is past any table.
		if (static_cast<unsigned>(obj.rtype.pobj_info.model_num) >= N_polygon_models)
			return "model past the table";
		break;
	case RT_FIREBALL:
	case RT_HOSTAGE:
	case RT_POWERUP:
	case RT_WEAPON_VCLIP:
		if (static_cast<unsigned>(obj.rtype.vclip_info.vclip_num) >= Num_vclips)
			return "clip past the table";
		break;
	case RT_LASER:
		break;
	default:
		return "unknown render type";
	}
	if (obj.movement_type != MT_NONE && obj.movement_type != MT_PHYSICS && obj.movement_type != MT_SPINNING)
		obj.movement_type = MT_NONE;
	// The object's own segment was checked above, which makes it a valid replacement for a bad
	// hiding place.
	if (obj.control_type == CT_AI && obj.ctype.ai_info.hide_segment >= Segments.get_count() && obj.ctype.ai_info.hide_segment != segment_none)
		obj.ctype.ai_info.hide_segment = obj.segnum;
	const bool contents = (obj.contains_type == OBJ_POWERUP && static_cast<unsigned>(obj.contains_id) < N_powerup_types) || (obj.contains_type == OBJ_ROBOT && static_cast<unsigned>(obj.contains_id) < N_robot_types);
	// With a count of 0 the contents are void, so the type and id may stay as they came.
	if (!contents)
		obj.contains_count = 0;
	// An attachment is an object number of the sending machine, so the object starts unattached
	// here.
	obj.attached_obj = object_none;
	obj.flags &= ~OF_ATTACHED;
	return nullptr;
}

// Leave mode 1: the free list is rebuilt from the objects placed so far.
void leave_direct_mode()
{
	// Once the mode is 0 this rebuilds nothing, so every record of another player's object can
	// call it.
	if (receive_mode == 1)
		special_reset_objects();
	receive_mode = 0;
}

// Ghosts count as ships because a slot without an active player is still held by one. The callers
// want at least as many ships as Netgame.max_numplayers.
unsigned count_ships()
{
	unsigned n = 0;
	for (unsigned i = 0; i < Objects.get_count(); ++i)
	{
		const uint8_t t = Objects.data()[i].type;
		n += t == OBJ_PLAYER || t == OBJ_GHOST;
	}
	return n;
}

// The object at local, of another player, moves to a free slot of its
// own: false when there is none.
bool move_aside(unsigned local)
{
	// Objects without an owner and this player's own objects must stay at their numbers, so they
	// are not moved.
	const int owner = object_owner[local];
	if (!is_player_slot(owner) || static_cast<unsigned>(owner) == my_pnum)
		return false;
	// The new slot is taken before anything is changed, so a full list leaves the old object as it
	// was.
	const imobjptridx_t got = obj_allocate();
	if (got == object_none)
		return false;
	const unsigned to = got.get_unchecked_index();
	object &from = Objects.data()[local];
	const segnum_t segnum = from.segnum;
	// The object leaves its segment's list while its links are intact, and only then is it copied.
	// Its segment number was saved above for linking the copy.
	obj_unlink(static_cast<objnum_t>(local));
	object &moved = Objects.data()[to];
	moved = from;
	moved.next = moved.prev = object_none;
	moved.segnum = segment_none;
	obj_link(static_cast<objnum_t>(to), segnum);
	// The copy inherits the owner's number for the object, which has to be read before the old
	// slot's entry is wiped below.
	map_objnum_local_to_remote(to, local_to_remote[local], owner);
	from = {};
	from.type = OBJ_NONE;
	from.segnum = segment_none;
	from.next = from.prev = from.attached_obj = object_none;
	object_owner[local] = -1;
	local_to_remote[local] = OBJNUM_NONE_REMOTE;
	return true;
}

// Puts the machine back to the menu state and returns false, so that callers can pass the result
// straight on. Counts of -1 mean that the totals are not known.
bool transfer_failed(int missing, int sent)
{
	con_printf(CON_NORMAL, "UDP: the object transfer failed: %i of %i objects missing", missing, sent);
	Network_status = NET_STATUS_MENU;
	Network_rejoined = 0;
	net_udp_show_message(text_or(533, "Failed to receive the level's objects."));
	return false;
}

// One object record: false when the rest of the packet is to be dropped.
bool read_object(const upk_object_record &rec)
{
	// Slot 0 is the host's, so a joiner's slot starts at 1.
	if (rec.objnum == -1)
	{
		if (rec.owner <= 0 || static_cast<unsigned>(rec.owner) >= MAX_PLAYERS)
		{
			con_printf(CON_VERBOSE, "UDP: an object transfer for slot %i, not one a joiner can have", rec.owner);
			return false;
		}
		// The lists are emptied before the first object is placed, so a second opening record
		// starts the transfer over from nothing.
		init_objects();
		reset_network_objects();
		missed_opening = false;
		Network_rejoined = 1;
		my_pnum = static_cast<unsigned>(rec.owner);
		change_playernum_to(my_pnum);
		receiving = true;
		receive_mode = 1;
		received_count = 0;
		return true;
	}
	if (!receiving)
	{
		// Without its opening record the whole transfer is lost.
		if (rec.objnum != -2)
			missed_opening = true;
		else if (missed_opening)
		{
			missed_opening = false;
			return transfer_failed(rec.remote_objnum, rec.remote_objnum);
		}
		return true;
	}
	if (rec.objnum == -2)
	{
		leave_direct_mode();
		receiving = false;
		// With 120 records sent and 112 counted here, 8 are missing and the transfer stands; 11
		// missing would end it. A lack of ships ends it whatever the count.
		const int missing = rec.remote_objnum - received_count;
		if (missing > MAX_MISSING_OBJECTS || count_ships() < Netgame.max_numplayers)
			return transfer_failed(missing, rec.remote_objnum);
		return true;
	}
	// Counted before the checks, so a record that is ignored further down does not pass for a lost
	// one.
	++received_count;
	object incoming{};
	object_rw rw;
	// The record is copied out because its bytes can lie at any alignment in the datagram.
	std::memcpy(&rw, rec.object.data(), sizeof(rw));
	multi_object_rw_to_object(rw, incoming);
	if (const char *const why = unsound_object(incoming))
	{
		con_printf(CON_VERBOSE, "UDP: object record %i (type %u id %u in segment %u) ignored: %s", rec.objnum, incoming.type, incoming.id, incoming.segnum, why);
		return true;
	}
	unsigned local;
	// Objects that nobody or this player owns keep the number from the record as their index here.
	// Objects of other players get a free slot and a mapping from owner and number to that slot.
	const bool direct = rec.owner == -1 || static_cast<unsigned>(rec.owner) == my_pnum;
	if (direct)
	{
		if (rec.remote_objnum < 0 || static_cast<unsigned>(rec.remote_objnum) >= MAX_OBJECTS)
		{
			con_printf(CON_VERBOSE, "UDP: object record at number %i ignored", rec.remote_objnum);
			return true;
		}
		local = static_cast<unsigned>(rec.remote_objnum);
		object &slot = Objects.data()[local];
		if (slot.type != OBJ_NONE)
		{
			// A record seen again replaces its first copy; an object of
			// another player that came early and took this number moves.
			if (receive_mode != 1 && object_owner[local] != rec.owner && !move_aside(local))
				return true;
			// move_aside leaves the slot as OBJ_NONE, so this unlinks only an occupant that is
			// about to be overwritten.
			if (slot.type != OBJ_NONE && slot.segnum < Segments.get_count())
				obj_unlink(static_cast<objnum_t>(local));
		}
		// Placing by number bypasses obj_allocate, so the count has to be raised by hand: number
		// 57 in a shorter list makes it 58.
		if (local >= Objects.get_count())
			Objects.set_count(local + 1);
	}
	else
	{
		if (!is_player_slot(rec.owner) || rec.remote_objnum < 0 || rec.remote_objnum >= static_cast<int>(MAX_OBJECTS))
		{
			con_printf(CON_VERBOSE, "UDP: object record of owner %i number %i ignored", rec.owner, rec.remote_objnum);
			return true;
		}
		// The first object of another player ends the direct placing, because obj_allocate below
		// needs a free list that knows which slots are taken.
		leave_direct_mode();
		// A mapping alone is not enough to call the record a repeat: the slot must be in use and
		// still belong to the same owner.
		const unsigned known = objnum_remote_to_local(static_cast<unsigned>(rec.remote_objnum), rec.owner);
		if (known < Objects.get_count() && Objects.data()[known].type != OBJ_NONE && object_owner[known] == rec.owner)
		{
			// The same record again: it replaces the first copy.
			local = known;
			obj_unlink(static_cast<objnum_t>(local));
		}
		else
		{
			const imobjptridx_t got = obj_allocate();
			if (got == object_none)
			{
				con_printf(CON_VERBOSE, "UDP: no free object for the record of owner %i number %i", rec.owner, rec.remote_objnum);
				return true;
			}
			local = got.get_unchecked_index();
		}
	}
	object &obj = Objects.data()[local];
	obj = incoming;
	const segnum_t segnum = obj.segnum;
	// The links and segment in the record describe the host's lists. They are cleared so that
	// obj_link starts with an unlinked object.
	obj.next = obj.prev = object_none;
	obj.segnum = segment_none;
	obj_link(static_cast<objnum_t>(local), segnum);
	// The number mapping follows the owner. An object that owner 2 calls 140 and that landed in
	// slot 201 is entered as (201, 140, 2), while this player's own object maps to itself.
	if (direct && rec.owner != -1)
		map_objnum_local_to_local(static_cast<objnum_t>(local));
	else if (direct)
		object_owner[local] = -1;
	else
		map_objnum_local_to_remote(local, static_cast<unsigned>(rec.remote_objnum), rec.owner);
	// A late direct record may have filled a slot the free list still offers, so the list is
	// rebuilt before the next allocation.
	if (receive_mode == 0 && direct)
		special_reset_objects();
	return true;
}

// A monitor on the side: its effect clip and that clip's destroyed
// bitmap, or -1.
int live_monitor_bitmap(const side &s)
{
	// The low 14 bits are the texture number; the top two are no part of it and would push the
	// index past the table.
	const unsigned tm = static_cast<unsigned>(s.tmap_num2) & 0x3fff;
	if (tm >= TmapInfo.size())
		return -1;
	const int ec = TmapInfo[tm].eclip_num;
	if (ec < 0 || static_cast<unsigned>(ec) >= Num_effects || static_cast<unsigned>(ec) >= Effects.size())
		return -1;
	return Effects[static_cast<unsigned>(ec)].dest_bm_num > 0 ? Effects[static_cast<unsigned>(ec)].dest_bm_num : -1;
}

} // namespace

// Clears the host's and the joiner's state alike. my_pnum may stay, as the opening record sets it
// before it is used.
void net_udp_reset_object_transfer()
{
	stop_transfer();
	VerifyPlayerJoined = -1;
	Network_player_added = 0;
	WaitForRefuseAnswer = 0;
	receiving = missed_opening = false;
	receive_mode = received_count = 0;
}

// Tells whether the transfer has already gone past an object. In pass 1 with next number 40, every
// first-pass object is past, another player's object 30 is past and his object 50 is not. The
// result is 0 when no transfer runs.
int net_udp_objnum_is_past(objnum_t objnum)
{
	if (!Network_send_objects || objnum >= MAX_OBJECTS)
		return 0;
	const int b = owned_by_other(object_owner[objnum], UDP_sync_player.connected) ? 1 : 0;
	return Network_send_object_mode > b || (Network_send_object_mode == b && static_cast<int>(objnum) < Network_send_objnum);
}

// Sends at most one object packet for each call and keeps its place in Network_send_objnum. The
// connected field of UDP_sync_player holds the joiner's slot here, not a connection state.
void net_udp_send_objects()
{
	const unsigned joiner = UDP_sync_player.connected;
	if (joiner == 0 || joiner >= MAX_PLAYERS)
	{
		stop_transfer();
		return;
	}
	const vkc::fix64 now = vkc::timer_query();
	// The opening packet goes out without delay. A clock that has gone back below the last time
	// also lets the step run, so the transfer cannot hang on it.
	if (Network_send_objnum != -1 && now >= last_objects_time && now < last_objects_time + JOIN_STEP_TIME)
		return;
	last_objects_time = now;
	const _sockaddr &to = Netgame.players[joiner].addr;
	if (level_ending())
	{
		send_to(udp_write_dump(DUMP_REASON_ENDLEVEL), to);
		stop_transfer();
		return;
	}
	std::vector<upk_object_record> records;
	// The records hold views into this array, so it must neither move nor go out of scope before
	// the packet is written; a fixed array guarantees that.
	std::array<object_rw, 3> rws;
	if (Network_send_objnum == -1)
	{
		records.push_back({-1, static_cast<int8_t>(joiner), 0, {}});
		Network_send_object_mode = 0;
		Network_send_objects_count = 0;
		Network_send_objnum = 0;
	}
	// Five bytes of packet header and nine for each record head: a packet that begins with the
	// opening record starts at 14.
	std::size_t size = OBJECT_PACKET_HEADER + OBJECT_RECORD_HEAD * records.size();
	unsigned i = static_cast<unsigned>(Network_send_objnum);
	unsigned used = 0;
	for (; i < Objects.get_count(); ++i)
	{
		const object &obj = Objects.data()[i];
		if (!multi_object_is_transferred(obj))
			continue;
		if (owned_by_other(object_owner[i], joiner) != (Network_send_object_mode == 1))
			continue;
		// Leaving the loop here keeps i on the object that did not fit, so the next call begins
		// with it.
		if (size + OBJECT_RECORD_HEAD + UPKT_OBJECT_RW_SIZE > OBJECT_PACKET_MAX || used == rws.size())
			break;
		object_rw &rw = rws[used++];
		// Bytes the conversion does not set would otherwise carry whatever was on the stack.
		std::memset(&rw, 0, sizeof(rw));
		multi_object_to_object_rw(obj, rw);
		const remote_objnum r = objnum_local_to_remote(i);
		records.push_back({static_cast<int32_t>(i), r.owner, r.objnum, {reinterpret_cast<const uint8_t *>(&rw), sizeof(rw)}});
		size += OBJECT_RECORD_HEAD + UPKT_OBJECT_RW_SIZE;
		++Network_send_objects_count;
	}
	// The rest of the list may hold nothing for this pass, in which case no packet is sent.
	if (!records.empty())
		send_to(udp_write_object_data(records), to);
	Network_send_objnum = static_cast<int>(i);
	if (i < Objects.get_count())
		return;
	// The passes cannot be swapped: the joiner first fills the slots whose numbers are fixed, then
	// gives the other players' objects what is left.
	if (Network_send_object_mode == 0)
	{
		Network_send_object_mode = 1;
		Network_send_objnum = 0;
		return;
	}
	finish_transfer(joiner, now);
}

// Sends one group of extras for each call, from the highest step down, so that the joiner is not
// flooded in one frame.
void net_udp_send_extras()
{
	const vkc::fix64 now = vkc::timer_query();
	if (now >= last_extras_time && now < last_extras_time + JOIN_STEP_TIME)
		return;
	last_extras_time = now;
	const int pnum = Player_joining_extras;
	if (pnum <= 0 || pnum >= static_cast<int>(MAX_PLAYERS) || Network_sending_extras <= 0)
	{
		Network_sending_extras = 0;
		Player_joining_extras = -1;
		return;
	}
	[[maybe_unused]] const unsigned p = static_cast<unsigned>(pnum);
	switch (Network_sending_extras)
	{
#if VK_GAME == 2
	case 9:
		for (unsigned i = 0; i < Triggers.get_count(); ++i)
			if (Triggers.data()[i].flags & 4)
				multi_send_trigger_specific(p, static_cast<uint8_t>(i));
		break;
	case 8:
		// Each wall takes exactly one of three messages: passable doors and blasted walls as an
		// open door, damaged blastable walls by their hit points, the rest by plain status.
		for (unsigned i = 0; i < Walls.get_count(); ++i)
		{
			const wall &w = Walls.data()[i];
			if ((w.type == WALL_DOOR && (w.state == WALL_DOOR_OPENING || w.state == WALL_DOOR_WAITING || w.state == WALL_DOOR_OPEN)) || (w.type == WALL_BLASTABLE && (w.flags & WALL_BLASTED)))
				multi_send_door_open_specific(p, w.segnum, w.sidenum, w.flags);
			else if (w.type == WALL_BLASTABLE && w.hps != vkc::F1_0 * 100)
				multi_send_hostage_door_status(i);
			else
				multi_send_wall_status_specific(p, i, w.type, w.flags, w.state);
		}
		break;
	case 7:
		multi_send_markers();
		break;
	case 6:
		if (Game_mode & GM_MULTI_ROBOTS)
			multi_send_stolen_items();
		break;
	case 5:
		if (Netgame.PlayTimeAllowed || Netgame.KillGoal)
			multi_send_kill_goal_counts();
		break;
	case 4:
		for (unsigned i = 0; i < Segments.get_count(); ++i)
			if (Segments.data()[i].light_subtracted)
				multi_send_light_specific(p, static_cast<segnum_t>(i), Segments.data()[i].light_subtracted);
		break;
#endif // VK_GAME == 2
	case 3:
#if VK_GAME == 2
		for (unsigned i = 0; i < N_players && i < MAX_PLAYERS; ++i)
			multi_send_flags(static_cast<uint8_t>(i));
#else
		if (Netgame.PlayTimeAllowed || Netgame.KillGoal)
			multi_send_kill_goal_counts();
#endif // VK_GAME == 2
		break;
	case 2:
		multi_send_player_inventory(1);
		break;
	case 1:
		if (Game_mode & GM_BOUNTY_BIT)
			multi_send_bounty();
		break;
	default:
		break;
	}
	--Network_sending_extras;
	// Step 1 sends nothing but the bounty, so without that mode step 2 is the last: the counter
	// drops from 2 to 1 and then straight to 0.
	if (Network_sending_extras == 1 && !(Game_mode & GM_BOUNTY_BIT))
		Network_sending_extras = 0;
	if (Network_sending_extras == 0)
		Player_joining_extras = -1;
}

// Runs on the host, player 0. Objects come before extras, and the two do not run in the same
// frame.
void net_udp_joining_frame(vkc::fix64 now)
{
	if (Player_num != 0)
		return;
	if (Network_send_objects)
		net_udp_send_objects();
	else if (Player_joining_extras >= 0 && VerifyPlayerJoined == -1)
		net_udp_send_extras();
	// 0x10000 is one second in 16.16 fixed point. The level-start record is sent again at that
	// pace while the slot still waits for confirmation.
	if (VerifyPlayerJoined > 0 && VerifyPlayerJoined < static_cast<int>(MAX_PLAYERS) && now > last_sync_time + 0x10000)
	{
		last_sync_time = now;
		send_sync_to(static_cast<unsigned>(VerifyPlayerJoined));
	}
	// Twelve seconds after it was shown the prompt lapses, which frees it for others when the
	// applicant has stopped asking.
	if (WaitForRefuseAnswer && now > RefuseTimeLimit + 0xc0000)
		WaitForRefuseAnswer = 0;
}

// Called for each request of an applicant: the first shows the prompt, and later ones from the
// same callsign pick up the answer. Requests under another name are ignored meanwhile.
void net_udp_restricted_request(const upk_sequence &their, const _sockaddr &from)
{
	const uint8_t rank = their.rank > 9 ? 0 : their.rank;
	// A player already in the table under this callsign and address is let in without a prompt.
	for (unsigned i = 0; i < MAX_PLAYERS; ++i)
		if (strcasecmp(Netgame.players[i].callsign.data(), their.callsign.data()) == 0 && Netgame.players[i].addr == from)
			return net_udp_welcome_player(their, from);
	const vkc::fix64 now = vkc::timer_query();
	if (!WaitForRefuseAnswer)
	{
		digi_play_sample(123, vkc::F1_0 * 2);
		const char *const prefix = rank_prefix(rank);
		const char *const space = *prefix ? " " : "";
		if (Game_mode & GM_TEAM)
		{
			HUD_init_message(HUD_MSG_MULTI, "%s%s'%s' wants to join", prefix, space, their.callsign.data());
			HUD_init_message(HUD_MSG_MULTI, "Alt-1 assigns to team %s. Alt-2 to team %s", Netgame.team_name[0].data(), Netgame.team_name[1].data());
		}
		else
			HUD_init_message(HUD_MSG_MULTI, "%s%s'%s' wants to join (accept: F6)", prefix, space, their.callsign.data());
		RefusePlayerName = their.callsign;
		RefusePlayerName[CALLSIGN_LEN] = 0;
		RefuseThisPlayer = 0;
		WaitForRefuseAnswer = 1;
		RefuseTimeLimit = now;
		return;
	}
	if (std::strncmp(RefusePlayerName.data(), their.callsign.data(), CALLSIGN_LEN + 1) != 0)
		return;
	// Despite its name, a nonzero RefuseThisPlayer means that the host accepted. Without an answer
	// the applicant is turned away at his first request after eight seconds (0x80000).
	if (!RefuseThisPlayer)
	{
		if (now > RefuseTimeLimit + 0x80000)
		{
			WaitForRefuseAnswer = 0;
			net_udp_dump_player(from, DUMP_REASON_REFUSED);
		}
		return;
	}
	WaitForRefuseAnswer = 0;
	if (Game_mode & GM_TEAM)
	{
		// The slot is worked out before the player is welcomed, because the team bit is set and
		// sent first. It is the next unused slot, or in a full game the disconnected one that has
		// been silent longest.
		int slot = -1;
		if (N_players < Netgame.max_numplayers && N_players < MAX_PLAYERS)
			slot = static_cast<int>(N_players);
		else
			for (unsigned i = 0; i < N_players && i < MAX_PLAYERS; ++i)
				if (Players[i].connected == CONN_STATE_DISCONNECTED && (slot < 0 || Netgame.players[i].LastPacketTime < Netgame.players[static_cast<unsigned>(slot)].LastPacketTime))
					slot = static_cast<int>(i);
		if (slot >= 0)
		{
			// Slot 3 has bit 8 in the team vector: cleared it means the first team, set it means
			// the second.
			const uint8_t bit = static_cast<uint8_t>(1u << slot);
			if (RefuseTeam == 1)
				Netgame.team_vector &= static_cast<uint8_t>(~bit);
			else
				Netgame.team_vector |= bit;
			net_udp_send_netgame_update();
		}
	}
	net_udp_welcome_player(their, from);
}

void net_udp_stop_transfer_to(const _sockaddr &from, const callsign_t &callsign)
{
	if (!Network_send_objects && Player_joining_extras < 0)
		return;
	// Both address and callsign must match the current joiner, so a quit from someone else leaves
	// the running transfer alone.
	const unsigned joiner = UDP_sync_player.connected;
	if (joiner >= MAX_PLAYERS || !(Netgame.players[joiner].addr == from) || strcasecmp(UDP_sync_player.callsign.data(), callsign.data()) != 0)
		return;
	stop_transfer();
	Network_rejoined = 0;
}

// Collects the distinct destroyed bitmaps, then walks the sides in order and gives each monitor
// one bit, set when it is blown. A live, a blown and a live monitor give the value 2.
// net_udp_apply_monitor_vector depends on the same order.
uint32_t net_udp_create_monitor_vector()
{
	std::array<int, MAX_BLOWN_BITMAPS> blown;
	std::size_t n_blown = 0;
	bool reported = false;
	for (unsigned i = 0; i < Num_effects && i < Effects.size(); ++i)
	{
		const int bm = Effects[i].dest_bm_num;
		if (bm <= 0 || std::find(blown.begin(), blown.begin() + n_blown, bm) != blown.begin() + n_blown)
			continue;
		if (n_blown == blown.size())
		{
			// Monitors that show a bitmap past the list count as live.
			if (!reported)
				con_printf(CON_URGENT, "too many blown bitmaps");
			reported = true;
			continue;
		}
		blown[n_blown++] = bm;
	}
	uint32_t vector = 0;
	unsigned bit = 0;
	for (unsigned s = 0; s < Segments.get_count(); ++s)
		for (const side &sd : Segments.data()[s].sides)
		{
			if (!sd.tmap_num2)
				continue;
			if (live_monitor_bitmap(sd) >= 0)
			{
				++bit;
				continue;
			}
			const int tm = static_cast<int>(static_cast<unsigned>(sd.tmap_num2) & 0x3fff);
			if (std::find(blown.begin(), blown.begin() + n_blown, tm) != blown.begin() + n_blown)
			{
				// The vector has 32 bits, and a shift by 32 or more is undefined; later monitors
				// are counted but not marked.
				if (bit < 32)
					vector |= 1u << bit;
				++bit;
			}
		}
	return vector;
}

// Expects a level whose monitors are all still live. A side already blown would take no bit here,
// and the later bits would land on the wrong monitors.
void net_udp_apply_monitor_vector(uint32_t vector)
{
	for (unsigned s = 0; s < Segments.get_count() && vector; ++s)
		for (side &sd : Segments.data()[s].sides)
		{
			if (!vector)
				break;
			if (!sd.tmap_num2)
				continue;
			const int bm = live_monitor_bitmap(sd);
			if (bm < 0)
				continue;
			// The bitmap number changes but the top two bits of the side stay: 0x4005 with
			// destroyed bitmap 300 (0x12c) becomes 0x412c.
			if (vector & 1)
				sd.tmap_num2 = static_cast<int16_t>((static_cast<unsigned>(bm) & 0x3fff) | (static_cast<unsigned>(sd.tmap_num2) & 0xc000));
			vector >>= 1;
		}
}

// Also true when no transfer is open, as after a regular closing record. When the closing was lost
// the number sent is unknown, so the ships are the one thing tested.
bool net_udp_objects_received()
{
	if (receiving)
	{
		// The closing record was lost: what came is what there is.
		leave_direct_mode();
		receiving = false;
		if (count_ships() < Netgame.max_numplayers)
			return transfer_failed(-1, -1);
	}
	return true;
}

void net_udp_read_object_data(std::span<const upk_object_record> records)
{
	for (const auto &rec : records)
		if (!read_object(rec))
			return;
}

} // namespace vks
