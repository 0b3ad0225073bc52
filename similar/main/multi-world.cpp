/*
 * The messages that carry the world between the players of a network game,
 * with their senders and receivers.
 */
#include "multi-world.h"

#include "automap.h"
#include "cntrlcen.h"
#include "collide.h"
#include "console.h"
#include "digi.h"
#include "fireball.h"
#include "game.h"
#include "gameseg.h"
#include "gameseq.h"
#include "frametime.h"
#include "ai.h"
#include "errors.h"
#include "hudmsg.h"
#include "laser.h"
#include "mission.h"
#include "multi-local.h"
#include "multi-robots.h"
#include "multi.h"
#include "net_udp.h"
#include "newdemo.h"
#include "physics.h"
#include "player.h"
#include "powerup.h"
#include "segment.h"
#include "text.h"
#include "timer.h"
#include "trigger.h"
#include "vclip.h"
#include "wall.h"
#include "weapon.h"

#if VK_GAME == 2
#include "thief.h"
#endif // VK_GAME == 2

#include <algorithm>
#include <cstring>

namespace vks
{

using namespace multi_wire;
using vkc::F1_0;

namespace
{

// Each world event here has a sending half and a receiving half that must agree byte for byte. The
// sender takes the buffer from fresh_multibuf(), puts the message type in byte 0 and the fields at
// fixed offsets, and passes it to send() or send_direct(), which look up the length by that type.
// The receiver reads the same offsets, checks the numbers that index its own tables, and then
// replays the event through the ordinary game functions. Machines may number the same object
// differently, so a sender registers the objects it creates under its own numbers and receivers
// map their copies to them; later messages about those objects depend on that.
constexpr char src[] = "similar/main/multi-world";

// Game texts of the announcements.
constexpr unsigned TXT_HAS_DEST_CONTROL = 77, TXT_CONTROL_DESTROYED = 78, TXT_HAS_ESCAPED = 79, TXT_HAS_FOUND_SECRET = 80, TXT_YOU_DEST_CONTROL = 84;
// The sound of a player arriving or leaving.
constexpr int SOUND_HUD_MESSAGE = 117;
// The hum of a force field, the rumble of an earthquake.
constexpr int SOUND_FORCEFIELD_HUM = 42, SOUND_SEISMIC = 251;
// The clip of a powerup's disappearance.
constexpr int VCLIP_POWERUP_DISAPPEARANCE = 62;

// The highest laser level a shot may name.
constexpr unsigned max_laser_level = VK_GAME == 2 ? 5 : 3;

// The time of the last flush before a shot.
vkc::fix64 last_fire_flush;

// A number past the loaded texts, or an entry that is null, gives an empty string, so callers can
// pass the result straight to a %s.
const char *text(unsigned n)
{
	return n < Text_string.size() && Text_string[n] ? Text_string[n] : "";
}

// Player p's ship, when p is in the game and its ship is a ship.
object *ship_of(unsigned p)
{
	// The player number is checked before it indexes Players, and the object number before it
	// indexes Objects, so callers can pass a number straight from a message and test only for
	// null.
	if (p >= N_players || p >= MAX_PLAYERS || Players[p].objnum >= Objects.get_count())
		return nullptr;
	object &o = Objects.data()[Players[p].objnum];
	// A ghost counts as a ship as well: multi_do_fire has to find a ghost in order to turn it back
	// into a flying ship.
	return o.type == OBJ_PLAYER || o.type == OBJ_GHOST ? &o : nullptr;
}

objnum_t index_of(const object &o)
{
	// Pointer subtraction gives the index, so the reference must be to an element of Objects
	// itself and not to a copy.
	return static_cast<objnum_t>(&o - Objects.data());
}

bool is_local(unsigned p)
{
	return p == Player_num;
}

void send(std::array<uint8_t, MULTI_BUF_SIZE> &buf, int priority)
{
	// The length comes from the table by the type in byte 0, not from how much was written. Byte 0
	// must therefore hold the final type before this is called, and the table entry must cover the
	// last field.
	_multi_send_data(buf.data(), message_length[buf[0]], priority);
}

void send_direct(std::array<uint8_t, MULTI_BUF_SIZE> &buf, unsigned pnum)
{
	_multi_send_data_direct(buf.data(), message_length[buf[0]], pnum, 2);
}

// The wall on a side a message names, or none.
wall *wall_on(segnum_t segnum, unsigned side)
{
	if (segnum >= Segments.get_count() || side >= MAX_SIDES_PER_SEGMENT)
		return nullptr;
	// A wall number at or past the count of walls in use gives null, which callers treat as a side
	// without a wall.
	const uint16_t w = Segments.data()[segnum].sides[side].wall_num;
	return w < Walls.get_count() ? &Walls.data()[w] : nullptr;
}

} // namespace

// Positions and appearances.

void multi_send_position(objnum_t objnum)
{
	if (objnum >= Objects.get_count())
		return;
	auto &buf = fresh_multibuf();
	buf[0] = MULTI_POSITION;
	quaternionpos q;
	create_quaternionpos(&q, Objects.data()[objnum], 0);
	put_quaternionpos(&buf[1], q);
	// The same bytes go out twice, first with the NOW priority and then with LATER, so the second
	// call relies on the buffer still holding the message.
	send(buf, MULTI_PRIO_NOW);
	send(buf, MULTI_PRIO_LATER);
}

void multi_do_position(unsigned pnum, std::span<const uint8_t> m)
{
	object *ship = ship_of(pnum);
	const quaternionpos q = get_quaternionpos(&m[1]);
	// The segment number is signed on the wire, so both ends of its range are tested before
	// extract_quaternionpos uses it. A position for this machine's own ship is dropped, since that
	// ship is flown here.
	if (!ship || is_local(pnum) || q.segment < 0 || static_cast<unsigned>(q.segment) >= Segments.get_count())
		return;
	extract_quaternionpos(*ship, &q, 0);
	// The thrust is worked out from the velocity that has just been unpacked, so this has to
	// follow the extraction.
	if (ship->movement_type == MT_PHYSICS)
		set_thrust_from_velocity(*ship);
}

void multi_send_reappear()
{
	// The position goes first, so that the others have the new place before they are told to show
	// the ship. It also fills a buffer of its own, so it must come before this message's buffer is
	// taken.
	multi_send_position(Players[Player_num].objnum);
	auto &buf = fresh_multibuf();
	buf[0] = MULTI_REAPPEAR;
	put8(&buf[1], Player_num);
	put16(&buf[2], Players[Player_num].objnum);
	send(buf, MULTI_PRIO_ACKED);
}

void multi_do_reappear(unsigned pnum, std::span<const uint8_t> m)
{
	const objnum_t objnum = get16(&m[2]);
	if (objnum >= Objects.get_count() || pnum >= N_players)
		return;
	object &ship = Objects.data()[objnum];
	// The object number comes from the message, so the object it names here is checked for being a
	// ship at all before its id is compared with a player number.
	if (ship.type != OBJ_PLAYER && ship.type != OBJ_GHOST)
	{
		con_printf(CON_URGENT, "multi_do_reappear: object %hu is no ship", objnum);
		return;
	}
	// A ship's id is its player's number; a message that names another player's ship changes
	// nothing.
	if (ship.id != pnum)
		return;
	// A ship that stayed behind as a ghost flies again.
	multi_make_ghost_player(pnum);
	create_player_appearance_effect(ship);
}

// Shots.

void multi_send_fire(int laser_gun, int laser_level, int laser_flags, int laser_fired, uint16_t laser_track, uint16_t is_bomb_objnum)
{
	if (!(Game_mode & GM_NETWORK))
		return;
	const vkc::fix64 now = vkc::timer_query();
	// The flush is done at most once in 3276 ticks: after one at 10000, the next can come at
	// 13276. The second test covers a clock that now reads less than the stored time; without it
	// there would be no flush until the clock had caught up.
	if (now >= last_fire_flush + 3276 || now < last_fire_flush)
	{
		multi_do_protocol_frame(1, 0);
		last_fire_flush = now;
	}
	auto &buf = fresh_multibuf();
	// This type is provisional. A bomb or a tracked target changes it below, and with it the
	// length that send() looks up.
	buf[0] = MULTI_FIRE;
	put8(&buf[1], Player_num);
	put8(&buf[2], static_cast<unsigned>(laser_gun));
	put8(&buf[3], static_cast<unsigned>(laser_level));
	put8(&buf[4], static_cast<unsigned>(laser_flags));
	put8(&buf[5], static_cast<unsigned>(laser_fired));
	// The direction takes three 32-bit values, bytes 6 to 17, which is why the extra fields of the
	// bomb and tracking forms start at byte 18.
	if (const object *ship = ship_of(Player_num))
		put_vec(&buf[6], ship->orient.fvec);
	// The bomb is tested before the target, so a shot that has both goes out as a bomb and its
	// target is not sent.
	if (is_bomb_objnum < Objects.get_count() && Objects.data()[is_bomb_objnum].type == OBJ_WEAPON && (Objects.data()[is_bomb_objnum].id == PROXIMITY_ID || Objects.data()[is_bomb_objnum].id == SUPERPROX_ID))
	{
		buf[0] = MULTI_FIRE_BOMB;
		// The bomb is registered under this machine's own number. Receivers tie their copy to the
		// same number, so a later message about this bomb can be resolved on both sides.
		map_objnum_local_to_local(is_bomb_objnum);
		put16(&buf[18], is_bomb_objnum);
	}
	else if (laser_track != object_none && laser_track < Objects.get_count())
	{
		buf[0] = MULTI_FIRE_TRACK;
		// A target may have been created by any machine, so it is sent as a number in bytes 18 and
		// 19 with its owner in byte 20, not as a bare local index.
		put_object(&buf[18], &buf[20], laser_track);
	}
	send(buf, MULTI_PRIO_NOW);
}

void multi_do_fire(unsigned pnum, std::span<const uint8_t> m)
{
	// Shots of the local player have already been fired here, and a player without a ship has
	// nothing to fire from.
	if (is_local(pnum) || !ship_of(pnum))
		return;
	const objnum_t shipnum = Players[pnum].objnum;
	object &ship = Objects.data()[shipnum];
	// Network_laser_track is shared state that holds the target while this shot is being made. It
	// is set before the firing calls and cleared at the end of the function.
	if (m[0] == MULTI_FIRE_TRACK)
		Network_laser_track = get_object(get16(&m[18]), static_cast<int8_t>(m[20]));
	// A ghost that fires is a ship again.
	if (ship.type == OBJ_GHOST)
		multi_make_ghost_player(pnum);
	// The code chooses the weapon: 127 is a flare, other values from 100 up are secondary weapons,
	// and lower ones are primary weapons. For example, 103 is secondary slot 3. The flare has to
	// be tested first, because 127 would also pass the test for 100 and above.
	const unsigned code = m[2], level = m[3], nshots = m[5];
	const int8_t flags = static_cast<int8_t>(m[4]);
	const vkc::vms_vector direction = get_vec(&m[6]);
	if (code == 127)
		Laser_player_fire(vmobjptridx(shipnum), FLARE_ID, 6, 1, direction);
	else if (code >= 100)
	{
		const unsigned s = code - 100;
		// A slot past the last secondary weapon fires nothing, since it would index beyond the two
		// weapon tables.
		if (s < N_SECONDARY_SLOTS)
		{
#if VK_GAME == 2
			if (s == 6)
				Multi_is_guided = 1;
#endif // VK_GAME == 2
			// The lowest bit of the flags is added to the gun number, so the missile leaves from
			// the same one of two neighbouring guns as on the sender's machine.
			const imobjptridx_t shot = Laser_player_fire(vmobjptridx(shipnum), Secondary_weapon_to_weapon_info[s], Secondary_weapon_to_gun_num[s] + (flags & 1), 1, direction);
			// The bomb goes by the sender's number for it.
			if (m[0] == MULTI_FIRE_BOMB && shot != object_none)
				map_objnum_local_to_remote(shot.get_unchecked_index(), get16(&m[18]), static_cast<int>(pnum));
		}
	}
	else if (code < MAX_PRIMARY_WEAPONS && level <= max_laser_level)
	{
		// Fusion_charge also serves the local player's own weapon. It is borrowed for this shot
		// and put back afterwards; otherwise another player's shot would change the charge being
		// built up here.
		const vkc::fix saved_charge = Fusion_charge;
		// For this weapon the flags byte carries the charge in steps of 4096: a value of 5 becomes
		// 20480.
		if (code == 4)
			Fusion_charge = flags * 4096;
		// The quad laser bit is copied in both directions, set or cleared, so the sender's ship
		// matches the shot even if this machine held an outdated flag. It is done before
		// do_laser_firing runs.
		if (code == 0)
		{
			if (flags & 1)
				ship.ctype.player_info.powerup_flags |= PLAYER_FLAGS_QUAD_LASERS;
			else
				ship.ctype.player_info.powerup_flags &= ~PLAYER_FLAGS_QUAD_LASERS;
		}
		do_laser_firing(vmobjptridx(shipnum), code, level, flags, static_cast<int>(nshots), direction);
		Fusion_charge = saved_charge;
	}
	// The target is cleared on every path that reached the firing code, so that a following shot
	// without a target does not inherit this one's.
	Network_laser_track = object_none;
}

// Objects made and taken.

void multi_send_remobj(uint16_t objnum)
{
	auto &buf = fresh_multibuf();
	buf[0] = MULTI_REMOVE_OBJECT;
	put_object(&buf[1], &buf[3], objnum);
	send(buf, MULTI_PRIO_ACKED);
}

void multi_do_remobj(unsigned, std::span<const uint8_t> m)
{
	// The number is read as signed, so 0 and anything from 0x8000 up, such as 0xffff, which reads
	// as -1, is ignored before any lookup.
	const int16_t remote = gets16(&m[1]);
	if (remote <= 0)
		return;
	// The pair of number and owner is turned into this machine's own index. If no local object is
	// known for it, the message has no effect.
	const objnum_t local = get_object(static_cast<uint16_t>(remote), static_cast<int8_t>(m[3]));
	if (local == object_none)
		return;
	object &o = Objects.data()[local];
	// Only powerups and hostages can be removed this way; a number that now leads to a ship, robot
	// or anything else is left alone.
	if (o.type != OBJ_POWERUP && o.type != OBJ_HOSTAGE)
		return;
	// The object is only marked here, not deleted on the spot.
	o.flags |= OF_SHOULD_BE_DEAD;
}

void multi_send_create_powerup(unsigned powerup_type, segnum_t segnum, objnum_t objnum, const vkc::vms_vector &pos)
{
	// Receivers make the powerup from their copy of the sender's ship, so the ship's position is
	// sent ahead of it. This call uses a buffer itself and must stay before fresh_multibuf().
	multi_send_position(Players[Player_num].objnum);
	auto &buf = fresh_multibuf();
	buf[0] = MULTI_CREATE_POWERUP;
	put8(&buf[1], Player_num);
	put8(&buf[2], powerup_type);
	put16(&buf[3], segnum);
	put16(&buf[5], objnum);
	put_vec(&buf[7], pos);
	send(buf, MULTI_PRIO_ACKED);
	// Registering the powerup under its own number is the counterpart of the mapping in
	// multi_do_create_powerup; a later removal depends on both.
	map_objnum_local_to_local(objnum);
}

void multi_do_create_powerup(unsigned pnum, std::span<const uint8_t> m)
{
	const unsigned type = m[2];
	const segnum_t segnum = get16(&m[3]);
	object *ship = ship_of(pnum);
	// Nothing new is created once the level is ending or the reactor is gone. The type has to be
	// below both the number of powerups loaded and the size of their table.
	if (Network_status == NET_STATUS_ENDLEVEL || Control_center_destroyed || !ship || segnum >= Segments.get_count() || type >= std::min<std::size_t>(N_powerup_types, MAX_POWERUP_TYPES))
		return;
	Net_create_loc = 0;
	const imobjptridx_t made = call_object_create_egg(*ship, 1, OBJ_POWERUP, static_cast<uint8_t>(type));
	if (made == object_none)
		return;
	object &o = *made.get_unchecked_pointer();
	// The powerup was created at the sender's ship, with a motion of its own. It is now put at the
	// sent position and stopped, and then relinked, because that position may lie in another
	// segment.
	o.pos = get_vec(&m[7]);
	o.mtype.phys_info.velocity = {};
	obj_relink(made.get_unchecked_index(), segnum);
	// The sender's number is tied to the local copy, whose index may differ. Without this,
	// multi_do_remobj could not find the powerup when somebody takes it.
	map_objnum_local_to_remote(made.get_unchecked_index(), get16(&m[5]), static_cast<int>(pnum));
	object_create_explosion(segnum, o.pos, 5 * F1_0, VCLIP_POWERUP_DISAPPEARANCE);
	Net_create_loc = 0;
}

void multi_send_drop_weapon(uint16_t objnum, int seed)
{
	if (objnum >= Objects.get_count())
		return;
	const object &o = Objects.data()[objnum];
	multi_send_position(Players[Player_num].objnum);
	map_objnum_local_to_local(objnum);
	auto &buf = fresh_multibuf();
	buf[0] = MULTI_DROP_WEAPON;
	put8(&buf[1], o.id);
	put16(&buf[2], objnum);
	// The ammunition travels in 16 bits, so only the low half of the count arrives.
	unsigned ammo = static_cast<unsigned>(o.ctype.powerup_info.count);
#if VK_GAME == 2
	// A full omega holds F1_0, which is 65536 and one more than 16 bits can carry; it would arrive
	// as 0. It is sent as 65535 instead.
	if (o.id == POW_OMEGA_WEAPON && o.ctype.powerup_info.count == F1_0)
		ammo = 65535;
#endif // VK_GAME == 2
	put16(&buf[4], ammo);
	// The seed travels with the message so that spit_powerup on the other machines starts from the
	// same value as the sender's throw.
	put32(&buf[6], static_cast<uint32_t>(seed));
	send(buf, MULTI_PRIO_ACKED);
}

void multi_do_drop_weapon(unsigned pnum, std::span<const uint8_t> m)
{
	const unsigned id = m[1];
	object *ship = ship_of(pnum);
	if (!ship || is_local(pnum) || id >= std::min<std::size_t>(N_powerup_types, MAX_POWERUP_TYPES))
		return;
	const imobjptridx_t made = spit_powerup(*ship, id, get32(&m[6]));
	if (made == object_none)
		return;
	map_objnum_local_to_remote(made.get_unchecked_index(), get16(&m[2]), static_cast<int>(pnum));
	// The powerup made here starts with a count of its own, which is replaced by the ammunition
	// the sender's weapon really had.
	made.get_unchecked_pointer()->ctype.powerup_info.count = get16(&m[4]);
}

// Sounds.

void multi_send_play_sound(int sound, vkc::fix volume)
{
	auto &buf = fresh_multibuf();
	buf[0] = MULTI_PLAY_SOUND;
	put8(&buf[1], Player_num);
	put8(&buf[2], static_cast<unsigned>(sound));
	// The volume is cut to steps of 4096 to fit a byte, and multi_do_play_sound multiplies it
	// back: 65536 is sent as 16 and returns as 65536, while 10000 is sent as 2 and returns as
	// 8192.
	put8(&buf[3], static_cast<unsigned>(volume >> 12));
	send(buf, MULTI_PRIO_LATER);
}

void multi_digi_play_sample(int sound, vkc::fix volume)
{
	if (Game_mode & GM_NETWORK)
		multi_send_play_sound(sound, volume);
	digi_play_sample(sound, volume);
}

void multi_digi_play_sample_once(int sound, vkc::fix volume)
{
	// The message is the same as for multi_digi_play_sample; the "once" applies only to the sound
	// played on this machine.
	if (Game_mode & GM_NETWORK)
		multi_send_play_sound(sound, volume);
	digi_play_sample_once(sound, volume);
}

void multi_digi_link_sound_to_pos(int soundnum, segnum_t segnum, unsigned sidenum, const vkc::vms_vector &pos, int forever, vkc::fix max_volume)
{
	// Only the sound and its volume are sent. The other machines hear it from this player's ship,
	// not from the position given here.
	if (Game_mode & GM_NETWORK)
		multi_send_play_sound(soundnum, max_volume);
	digi_link_sound_to_pos(soundnum, segnum, sidenum, pos, forever, max_volume);
}

void multi_do_play_sound(unsigned pnum, std::span<const uint8_t> m)
{
	if (pnum >= N_players || !Players[pnum].connected || !ship_of(pnum))
		return;
	digi_link_sound_to_object(m[2], vcobjptridx(Players[pnum].objnum), 0, m[3] * 4096);
}

// The reactor.

void multi_send_destroy_controlcen(uint16_t reactor_objnum, unsigned pnum)
{
	if (pnum == Player_num)
		HUD_init_message_literal(HUD_MSG_DEFAULT, text(TXT_YOU_DEST_CONTROL));
	else if (pnum >= 1 && pnum < N_players)
		HUD_init_message(HUD_MSG_DEFAULT, "%s %s", Players[pnum].callsign.data(), text(TXT_HAS_DEST_CONTROL));
	else
		HUD_init_message_literal(HUD_MSG_DEFAULT, text(TXT_CONTROL_DESTROYED));
	auto &buf = fresh_multibuf();
	buf[0] = MULTI_CONTROLCEN;
	// The reactor goes by its bare object number with no owner, so this relies on it having the
	// same number on every machine.
	put16(&buf[1], reactor_objnum);
	// A destroyer who is no player is sent as 0xff. The receiver reads that as -1 and shows the
	// general text without a name.
	put8(&buf[3], pnum < MAX_PLAYERS ? pnum : 0xff);
	send(buf, MULTI_PRIO_ACKED);
}

void multi_do_controlcen_destroy(unsigned, std::span<const uint8_t> m)
{
	// Only the first news of the destruction counts; a repeated message or one from a second
	// player must not start the countdown again.
	if (Control_center_destroyed)
		return;
	const objnum_t objnum = get16(&m[1]);
	object *reactor = nullptr;
	// object_none is a valid value and means destruction without a reactor object, so null is
	// passed on. Any other number has to name a reactor, or the message is dropped.
	if (objnum != object_none)
	{
		if (objnum >= Objects.get_count() || Objects.data()[objnum].type != OBJ_CNTRLCEN)
			return;
		reactor = &Objects.data()[objnum];
	}
	const int8_t who = static_cast<int8_t>(m[3]);
	if (who >= 0 && static_cast<unsigned>(who) == Player_num)
		HUD_init_message_literal(HUD_MSG_DEFAULT, text(TXT_YOU_DEST_CONTROL));
	else if (who >= 0 && static_cast<unsigned>(who) < N_players)
		HUD_init_message(HUD_MSG_DEFAULT, "%s %s", Players[who].callsign.data(), text(TXT_HAS_DEST_CONTROL));
	else
		HUD_init_message_literal(HUD_MSG_DEFAULT, text(TXT_CONTROL_DESTROYED));
	net_destroy_controlcen(reactor);
}

void multi_send_controlcen_fire(const vkc::vms_vector &direction, int gun, uint16_t objnum)
{
	auto &buf = fresh_multibuf();
	buf[0] = MULTI_CONTROLCEN_FIRE;
	put_vec(&buf[1], direction);
	put8(&buf[13], static_cast<unsigned>(gun));
	put16(&buf[14], objnum);
	send(buf, MULTI_PRIO_LATER);
}

void multi_do_controlcen_fire(unsigned, std::span<const uint8_t> m)
{
	const unsigned gun = m[13];
	const objnum_t objnum = get16(&m[14]);
	// The gun number indexes the reactor's gun positions, so it is checked along with the object.
	if (objnum >= Objects.get_count() || Objects.data()[objnum].type != OBJ_CNTRLCEN || gun >= MAX_CONTROLCEN_GUNS)
		return;
	const object &reactor = Objects.data()[objnum];
	// Only the direction comes from the sender; the starting point is this machine's own position
	// of that gun.
	Laser_create_new_easy(get_vec(&m[1]), reactor.ctype.reactor_info.gun_pos[gun], vmobjptridx(objnum), static_cast<weapon_id_type>(CONTROLCEN_WEAPON_NUM), 1);
}

// The ships' states.

void multi_send_cloak()
{
	auto &buf = fresh_multibuf();
	buf[0] = MULTI_CLOAK;
	put8(&buf[1], Player_num);
	send(buf, MULTI_PRIO_ACKED);
	// The player's robots are stripped here as well as in multi_do_cloak, so that the sender and
	// the receivers do the same.
	multi_strip_robots(Player_num);
}

void multi_do_cloak(unsigned pnum, std::span<const uint8_t>)
{
	object *ship = ship_of(pnum);
	if (!ship || is_local(pnum))
		return;
	ship->ctype.player_info.powerup_flags |= PLAYER_FLAGS_CLOAKED;
	// The cloak is timed from its arrival by this machine's own clock, since the message carries
	// no time.
	ship->ctype.player_info.cloak_time = GameTime64;
	ai_do_cloak_stuff();
	multi_strip_robots(pnum);
	if (Newdemo_state == ND_STATE_RECORDING)
		newdemo_record_multi_cloak(pnum);
}

void multi_send_decloak()
{
	auto &buf = fresh_multibuf();
	buf[0] = MULTI_DECLOAK;
	put8(&buf[1], Player_num);
	send(buf, MULTI_PRIO_ACKED);
}

void multi_do_decloak(unsigned pnum, std::span<const uint8_t>)
{
	// The cloak's end itself arrives with the ship's inventory and flags.
	if (Newdemo_state == ND_STATE_RECORDING)
		newdemo_record_multi_decloak(pnum);
}

void multi_send_endlevel_start(bool secret)
{
	auto &buf = fresh_multibuf();
	buf[0] = MULTI_ENDLEVEL_START;
	put8(&buf[1], Player_num);
	put8(&buf[2], secret ? 1 : 0);
	send(buf, MULTI_PRIO_ACKED);
	if (Game_mode & GM_NETWORK)
	{
		// The new state is set before the end-level packet goes out, so that anything reading it
		// from there on already sees this player as gone from the level.
		Players[Player_num].connected = secret ? CONN_STATE_FOUND_SECRET : CONN_STATE_ESCAPED;
		if (multi_protocol != MULTI_PROTO_UDP)
			Error(src, __LINE__, __func__, "Protocol handling missing in multi_send_endlevel_start\n");
		net_udp_send_endlevel_packet();
	}
}

void multi_do_escape(unsigned, std::span<const uint8_t> m)
{
	const unsigned player = m[1];
	object *ship = ship_of(player);
	if (!ship || is_local(player))
		return;
	digi_play_sample(SOUND_HUD_MESSAGE, F1_0);
	// Sounds attached to the ship would otherwise play on after its player has left the level.
	digi_kill_sound_linked_to_object(vcobjptridx(index_of(*ship)));
	// The values match the sender's byte, 0 for the normal exit and 1 for the secret one. Any
	// other value still gets the sound and the effect, but no text and no change of state.
	switch (m[2])
	{
	case 0:
		HUD_init_message(HUD_MSG_MULTI, "%s %s", Players[player].callsign.data(), text(TXT_HAS_ESCAPED));
		if (Game_mode & GM_NETWORK)
			Players[player].connected = CONN_STATE_ESCAPED;
		break;
	case 1:
		HUD_init_message(HUD_MSG_MULTI, "%s %s", Players[player].callsign.data(), text(TXT_HAS_FOUND_SECRET));
		if (Game_mode & GM_NETWORK)
			Players[player].connected = CONN_STATE_FOUND_SECRET;
		break;
	default:
		break;
	}
	create_player_appearance_effect(*ship);
}

void multi_send_create_explosion(unsigned pnum)
{
	auto &buf = fresh_multibuf();
	buf[0] = MULTI_CREATE_EXPLOSION;
	put8(&buf[1], pnum);
	send(buf, MULTI_PRIO_LATER);
}

void multi_do_create_explosion(unsigned pnum, std::span<const uint8_t>)
{
	if (object *ship = ship_of(pnum))
		create_small_fireball_on_object(vmobjptridx(index_of(*ship)), F1_0, 1);
}

// Doors, walls and triggers.

void multi_send_door_open(segnum_t segnum, int side, uint8_t flags)
{
	auto &buf = fresh_multibuf();
	buf[0] = MULTI_DOOR_OPEN;
	put16(&buf[1], segnum);
	put8(&buf[3], static_cast<unsigned>(side));
#if VK_GAME == 2
	// Only the second game sends the wall's flags; the receiver reads byte 4 under the same
	// condition, so the two must change together.
	put8(&buf[4], flags);
#else
	(void)flags;
#endif // VK_GAME == 2
	send(buf, MULTI_PRIO_ACKED);
}

void multi_send_door_open_specific(unsigned pnum, segnum_t segnum, unsigned side, uint8_t flags)
{
	auto &buf = fresh_multibuf();
	buf[0] = MULTI_DOOR_OPEN;
	put16(&buf[1], segnum);
	put8(&buf[3], side);
#if VK_GAME == 2
	put8(&buf[4], flags);
#else
	(void)flags;
#endif // VK_GAME == 2
	send_direct(buf, pnum);
}

void multi_do_door_open(unsigned, std::span<const uint8_t> m)
{
	const segnum_t segnum = get16(&m[1]);
	const unsigned side = m[3];
	wall *w = wall_on(segnum, side);
	if (!w)
		return;
	// A blastable wall does not open, it is destroyed. One that is already blasted is left as it
	// is, so a repeated message does nothing.
	if (w->type == WALL_BLASTABLE)
	{
		if (!(w->flags & WALL_BLASTED))
			wall_destroy(segnum, side);
		return;
	}
	// A door already on its way open is not started again. Where the flags are sent, they are
	// written after wall_open_door, so that the sender's flags have the last word.
	if (w->state != WALL_DOOR_OPENING)
	{
		wall_open_door(segnum, side);
#if VK_GAME == 2
		w->flags = m[4];
#endif // VK_GAME == 2
	}
}

void multi_send_trigger(int trgnum)
{
	auto &buf = fresh_multibuf();
	buf[0] = MULTI_TRIGGER;
	put8(&buf[1], Player_num);
	put8(&buf[2], static_cast<unsigned>(trgnum));
	send(buf, MULTI_PRIO_ACKED);
}

void multi_do_trigger(unsigned pnum, std::span<const uint8_t> m)
{
	const unsigned trigger = m[2];
	// The local player's triggers are not run from a message, and the number is checked because it
	// indexes Triggers.
	if (pnum >= N_players || is_local(pnum) || trigger >= Triggers.get_count())
		return;
	check_trigger_sub(trigger, pnum, 0);
}

void multi_send_hostage_door_status(unsigned wallnum)
{
	if (wallnum >= Walls.get_count())
		return;
	auto &buf = fresh_multibuf();
	buf[0] = MULTI_HOSTAGE_DOOR;
	put16(&buf[1], wallnum);
	// The wall's remaining strength is sent, not the damage done, so a lost message is made good
	// by the next one.
	put32(&buf[3], static_cast<uint32_t>(Walls.data()[wallnum].hps));
	send(buf, MULTI_PRIO_LATER);
}

void multi_do_hostage_door_status(unsigned, std::span<const uint8_t> m)
{
	const unsigned wallnum = get16(&m[1]);
	const vkc::fix hps = gets32(&m[3]);
	if (wallnum >= Walls.get_count() || hps < 0)
		return;
	wall &w = Walls.data()[wallnum];
	// The side is signed, so a negative one is refused before the cast to unsigned below.
	if (w.type != WALL_BLASTABLE || w.segnum >= Segments.get_count() || w.sidenum < 0)
		return;
	// Strength only ever goes down here. With 100 left on this machine and 60 in the message, 40
	// is dealt as damage; a repeated 60 or a late 80 then does nothing.
	if (hps < w.hps)
		wall_damage(w.segnum, static_cast<unsigned>(w.sidenum), w.hps - hps);
}

void multi_do_heartbeat(unsigned, std::span<const uint8_t> m)
{
	// The level time is overwritten, not adjusted, so this machine follows the sender's clock.
	ThisLevelTime = gets32(&m[1]);
}

#if VK_GAME == 2

void multi_send_wall_status_specific(unsigned pnum, unsigned wallnum, uint8_t type, uint8_t flags, uint8_t state)
{
	auto &buf = fresh_multibuf();
	buf[0] = MULTI_WALL_STATUS;
	put16(&buf[1], wallnum);
	put8(&buf[3], type);
	put8(&buf[4], flags);
	put8(&buf[5], state);
	send_direct(buf, pnum);
}

void multi_do_wall_status(unsigned, std::span<const uint8_t> m)
{
	const unsigned wallnum = get16(&m[1]);
	if (wallnum >= Walls.get_count())
		return;
	wall &w = Walls.data()[wallnum];
	// The state is set directly, without playing any opening or destruction.
	w.type = m[3];
	w.flags = m[4];
	w.state = m[5];
	// A wall that has become open no longer hums, so the force field's sound on that side is
	// stopped.
	if (w.type == WALL_OPEN && w.segnum < Segments.get_count())
		digi_kill_sound_linked_to_segment(w.segnum, w.sidenum, SOUND_FORCEFIELD_HUM);
}

void multi_send_trigger_specific(unsigned pnum, uint8_t trigger)
{
	auto &buf = fresh_multibuf();
	buf[0] = MULTI_START_TRIGGER;
	put8(&buf[1], trigger);
	send_direct(buf, pnum);
}

void multi_do_start_trigger(unsigned, std::span<const uint8_t> m)
{
	// The message carries nothing but the trigger's number; its arrival alone means that the
	// trigger is disabled.
	if (m[1] < Triggers.get_count())
		Triggers.data()[m[1]].flags |= TRGF_DISABLED;
}

void multi_send_light_specific(unsigned pnum, segnum_t segnum, uint8_t sidemask)
{
	if (segnum >= Segments.get_count())
		return;
	auto &buf = fresh_multibuf();
	buf[0] = MULTI_LIGHT;
	put32(&buf[1], segnum);
	put8(&buf[5], sidemask);
	// The segment and the mask end at byte 5. Six sides of two bytes each follow, which makes 18
	// bytes in all.
	std::size_t len = 6;
	for (unsigned i = 0; i < MAX_SIDES_PER_SEGMENT; ++i, len += 2)
		put16(&buf[len], static_cast<uint16_t>(Segments.data()[segnum].sides[i].tmap_num2));
	// send_direct takes the length from the table, so a table that disagreed with this layout
	// would cut the textures short or send stray bytes. Such a mismatch is reported as an error.
	if (len != message_length[MULTI_LIGHT])
		Error(src, __LINE__, __func__, "multi_send_data_direct: Packet type %i length: %i, expected: %i\n", MULTI_LIGHT, static_cast<int>(len), message_length[MULTI_LIGHT]);
	send_direct(buf, pnum);
}

void multi_do_light(unsigned, std::span<const uint8_t> m)
{
	const uint32_t segnum = get32(&m[1]);
	if (segnum >= Segments.get_count())
		return;
	const unsigned mask = m[5];
	// All six textures are in the message, but only sides with their bit set are changed. A mask
	// of 5 means sides 0 and 2, whose textures are at bytes 6 and 10.
	for (unsigned i = 0; i < MAX_SIDES_PER_SEGMENT; ++i)
		if (mask & (1u << i))
		{
			// The light is taken away while the side still has its old texture; only then is the
			// new one written.
			subtract_light(static_cast<segnum_t>(segnum), i);
			Segments.data()[segnum].sides[i].tmap_num2 = gets16(&m[6 + 2 * i]);
		}
}

void multi_send_seismic(vkc::fix duration)
{
	auto &buf = fresh_multibuf();
	buf[0] = MULTI_SEISMIC;
	put32(&buf[1], static_cast<uint32_t>(duration));
	send(buf, MULTI_PRIO_ACKED);
}

void multi_do_seismic(unsigned, std::span<const uint8_t> m)
{
	const vkc::fix duration = gets32(&m[1]);
	if (duration < 0)
		return;
	// The duration is sent instead of an end time, so the machines' game clocks need not agree.
	Seismic_disturbance_end_time = GameTime64 + duration;
	digi_play_sample(SOUND_SEISMIC, F1_0);
}

void multi_send_drop_marker(unsigned pnum, const vkc::vms_vector &position, unsigned number, const char *marker_text)
{
	if (pnum >= N_players || number > 1)
		return;
	auto &buf = fresh_multibuf();
	buf[0] = MULTI_MARKER;
	put8(&buf[1], pnum);
	put8(&buf[2], number);
	put_vec(&buf[3], position);
	// At most 39 characters are copied and shorter texts are filled up with zeros. A longer text
	// gets no terminator from strncpy; the receiver adds one.
	if (marker_text)
		std::strncpy(reinterpret_cast<char *>(&buf[15]), marker_text, 39);
	send(buf, MULTI_PRIO_ACKED);
}

void multi_send_markers()
{
	for (unsigned p = 0; p < N_players && p < MAX_PLAYERS; ++p)
		for (unsigned n = 0; n < 2; ++n)
		{
			// Each player has two neighbouring slots: the second marker of player 1 is at index 3.
			// multi_do_drop_marker works out the index in the same way.
			const unsigned index = p * 2 + n;
			const objnum_t marker = MarkerObject[index];
			// A slot whose object is gone, or whose number now belongs to something else, has no
			// marker to send.
			if (marker < Objects.get_count() && Objects.data()[marker].type == OBJ_MARKER)
				multi_send_drop_marker(p, Objects.data()[marker].pos, n, MarkerMessage[index].data());
		}
}

void multi_do_drop_marker(unsigned pnum, std::span<const uint8_t> m)
{
	const unsigned number = m[2];
	object *ship = ship_of(pnum);
	if (!ship || is_local(pnum) || number > 1)
		return;
	const unsigned index = pnum * 2 + number;
	if (index >= NUM_MARKERS)
		return;
	auto &message = MarkerMessage[index];
	// The text is limited both by the message field and by the local array, with one place kept
	// for the terminator written below.
	const std::size_t n = std::min<std::size_t>(message.size() - 1, 40);
	std::memcpy(message.data(), &m[15], n);
	message[n] = 0;
	message.back() = 0;
	const objnum_t old = MarkerObject[index];
	// The old marker is deleted before the new one is made, so a slot never has two objects on the
	// map. The type test keeps a reused object number from deleting something else.
	if (old < Objects.get_count() && Objects.data()[old].type == OBJ_MARKER)
		obj_delete(vmobjptridx(old));
	const imobjptridx_t made = drop_marker_object(get_vec(&m[3]), ship->segnum, ship->orient, static_cast<uint8_t>(index));
	// If no object could be made, the slot is emptied; otherwise it would keep the number of the
	// marker just deleted.
	MarkerObject[index] = made == object_none ? object_none : made.get_unchecked_index();
}

void multi_send_guided_info(const object &miss, char done)
{
	auto &buf = fresh_multibuf();
	buf[0] = MULTI_GUIDED;
	put8(&buf[1], Player_num);
	put8(&buf[2], static_cast<uint8_t>(done));
	shortpos sp;
	create_shortpos_little(&sp, miss);
	// Nine orientation bytes are followed by seven 16-bit values, so the position fills bytes 3 to
	// 25. multi_do_guided reads the same offsets from the same starting point.
	uint8_t *p = &buf[3];
	for (unsigned i = 0; i < 9; ++i)
		p[i] = static_cast<uint8_t>(sp.bytemat[i]);
	put16(p + 9, static_cast<uint16_t>(sp.xo));
	put16(p + 11, static_cast<uint16_t>(sp.yo));
	put16(p + 13, static_cast<uint16_t>(sp.zo));
	put16(p + 15, sp.segment);
	put16(p + 17, static_cast<uint16_t>(sp.velx));
	put16(p + 19, static_cast<uint16_t>(sp.vely));
	put16(p + 21, static_cast<uint16_t>(sp.velz));
	send(buf, MULTI_PRIO_LATER);
}

void multi_do_guided(unsigned pnum, std::span<const uint8_t> m)
{
	if (pnum >= N_players || is_local(pnum) || pnum >= Guided_missile.size())
		return;
	object *missile = Guided_missile[pnum];
	// The stored pointer may outlive the missile, and its slot may since have been given to
	// another object. The signature shows whether it is still the same missile.
	if (!missile || missile < Objects.data() || missile >= Objects.data() + Objects.get_count() || missile->type != OBJ_WEAPON || missile->signature != Guided_missile_sig[pnum])
		return;
	// A nonzero byte means that guiding has ended; the missile is released and the position in
	// this message is not used.
	if (m[2])
	{
		release_guided_missile(pnum);
		return;
	}
	const uint8_t *p = &m[3];
	shortpos sp;
	for (unsigned i = 0; i < 9; ++i)
		sp.bytemat[i] = static_cast<int8_t>(p[i]);
	sp.xo = gets16(p + 9);
	sp.yo = gets16(p + 11);
	sp.zo = gets16(p + 13);
	sp.segment = get16(p + 15);
	sp.velx = gets16(p + 17);
	sp.vely = gets16(p + 19);
	sp.velz = gets16(p + 21);
	if (sp.segment >= Segments.get_count())
		return;
	extract_shortpos_little(*missile, &sp);
	// The new position may lie in a different segment from the one sent, so the segment is brought
	// up to date after the unpacking.
	update_object_seg(vmobjptridx(index_of(*missile)));
}

void multi_send_stolen_items()
{
	auto &buf = fresh_multibuf();
	buf[0] = MULTI_STOLEN_ITEMS;
	// The whole list follows the type byte, and the receiver copies just as many bytes back. The
	// length in the table has to be one more than the size of the list.
	std::copy(Stolen_items.begin(), Stolen_items.end(), &buf[1]);
	send(buf, MULTI_PRIO_ACKED);
}

void multi_do_stolen_items(unsigned, std::span<const uint8_t> m)
{
	std::copy_n(&m[1], Stolen_items.size(), Stolen_items.begin());
}

void multi_send_drop_blobs(unsigned pnum)
{
	auto &buf = fresh_multibuf();
	buf[0] = MULTI_DROP_BLOB;
	put8(&buf[1], pnum);
	send(buf, MULTI_PRIO_LATER);
}

void multi_do_drop_blob(unsigned pnum, std::span<const uint8_t>)
{
	if (object *ship = ship_of(pnum); ship && !is_local(pnum))
		drop_afterburner_blobs(*ship, 2, F1_0 * 5 / 2, -1);
}

void multi_send_sound_function(int whichfunc, int sound)
{
	auto &buf = fresh_multibuf();
	buf[0] = MULTI_SOUND_FUNCTION;
	put8(&buf[1], Player_num);
	put8(&buf[2], static_cast<unsigned>(whichfunc));
	put8(&buf[3], static_cast<unsigned>(sound));
	send(buf, MULTI_PRIO_ACKED);
}

void multi_do_sound_function(unsigned pnum, std::span<const uint8_t> m)
{
	object *ship = ship_of(pnum);
	// Sounds attached to ships matter only while this machine's player is in the level.
	if (Players[Player_num].connected != CONN_STATE_PLAYING || !ship || is_local(pnum))
		return;
	const vcobjptridx_t s = vcobjptridx(index_of(*ship));
	// Function 0 stops the sounds attached to the ship and 3 starts the given one on it; other
	// values are ignored.
	if (m[2] == 0)
		digi_kill_sound_linked_to_object(s);
	else if (m[2] == 3)
		digi_link_sound_to_object3(m[3], s, 1, F1_0, vkc::vm_distance{F1_0 * 256}, 20098, 25776);
}

void multi_send_finish_game()
{
	auto &buf = fresh_multibuf();
	buf[0] = MULTI_FINISH_GAME;
	put8(&buf[1], Player_num);
	send(buf, MULTI_PRIO_ACKED);
}

void multi_do_finish_game(unsigned, std::span<const uint8_t>)
{
	// The ending is run only if this machine is itself on the mission's last level.
	if (Current_mission && Current_level_num == Current_mission->last_level)
		do_final_boss_hacks();
}

void multi_send_effect_blowup(segnum_t segnum, unsigned side, const vkc::vms_vector &point)
{
	// The protocol frame is run before the buffer is taken, so that what is already waiting goes
	// ahead of this message.
	multi_do_protocol_frame(1, 0);
	auto &buf = fresh_multibuf();
	buf[0] = MULTI_EFFECT_BLOWUP;
	put8(&buf[1], Player_num);
	put16(&buf[2], segnum);
	put8(&buf[4], side);
	put_vec(&buf[5], point);
	send(buf, MULTI_PRIO_LATER);
}

void multi_do_effect_blowup(unsigned pnum, std::span<const uint8_t> m)
{
	const segnum_t segnum = get16(&m[2]);
	const unsigned side = m[4];
	if (pnum >= N_players || is_local(pnum) || segnum >= Segments.get_count() || side >= MAX_SIDES_PER_SEGMENT)
		return;
	multi_do_protocol_frame(1, 0);
	// The damage is credited to the sender's ship, so check_effect_blowup treats it as a player's
	// shot.
	const laser_parent blower{OBJ_PLAYER, static_cast<objnum_t>(Players[pnum].objnum), 0};
	check_effect_blowup(segnum, side, get_vec(&m[5]), blower, 0, 1);
}

#else

void multi_send_drop_blobs(unsigned)
{
	// No ship of this game drops afterburner blobs.
}

void multi_send_finish_game()
{
	// The final boss's ending needs no message in this game.
}

#endif // VK_GAME == 2

} // namespace vks
