/*
 * Saved games: the file of the running level (its player, objects, the
 * level's changeable state, the robot AI and the automap), written whole
 * through the atomic writer, and its reader.
 *
 * A saved game is outside input. The reader takes the whole file into
 * memory, reads it through the checked byte reader into a staging record
 * and checks every count and number against the tables and the loaded
 * level before it takes anything. A file refused before its level is
 * loaded changes nothing; one refused after (it does not fit the level it
 * names) brings back the game that was running, from a copy written just
 * before, or leaves the menu with no game.
 */
#include "state.h"
#include "state-local.h"

#include "ai.h"
#include "automap.h"
#include "bm.h"
#include "console.h"
#include "laser.h"
#include "text.h"
#include "cheats.h"
#include "cntrlcen.h"
#include "controls.h"
#include "digi.h"
#include "fireball.h"
#include "frametime.h"
#include "fuelcen.h"
#include "game.h"
#include "gamepal.h"
#include "gamesave.h"
#include "gameseg.h"
#include "gameseq.h"
#include "gametime.h"
#include "hudmsg.h"
#include "mission.h"
#include "morph.h"
#include "multi.h"
#include "newdemo.h"
#include "newmenu.h"
#include "object.h"
#include "physfsx-atomic.h"
#include "player.h"
#include "polyobj.h"
#include "powerup.h"
#include "robot.h"
#include "trigger.h"
#include "vclip.h"
#include "wall.h"
#include "weapon.h"
#include "window.h"
#if VK_GAME == 1
#include "vn1level.h"
#else
#include "thief.h"
#endif // VK_GAME == 1

#include <physfs.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vks
{

// Turns the running level into bytes and back. state_write_game lays the fields down in the order
// in which read_head and then read_level_part take them up, so a field added on one side needs its
// match, and a version test, on the other. state_restore_all_sub drives a restore: it tests the
// head, keeps the running game as bytes, and lets restore_bytes load the level, fill a saved_level
// and hand it to apply_level_part. Refusals travel as exceptions up to restore_bytes, which turns
// them into the text shown to the player. Times are stored relative to the clock, which a restore
// sets back to zero.
int state_game_id;

namespace
{

// The top bit is set, so as a fix this is a negative number: the furthest back a stored time can
// lie.
constexpr fix REL_TIME_FLOOR = static_cast<fix>(0xb9b00000u);

// Stores a time as its distance from now. At 800, a cloak begun at 500 is written as -300; the
// restore sets the clock to 0, so 300 units have still passed. Clamping keeps a 64-bit distance
// within the 32-bit field.
fix relative_time(fix64 t)
{
	const fix64 d = t - GameTime64;
	return static_cast<fix>(std::clamp<fix64>(d, REL_TIME_FLOOR, 0x7fffffff));
}

bool coop_game()
{
	return (Game_mode & GM_MULTI_COOP) != 0;
}

// The bytes of a file being put together, in the machine's byte order.
struct file_bytes
{
	std::vector<uint8_t> b;
	void u8(uint8_t v) { b.push_back(v); }
	// The low byte goes first on every machine: 0x0102 is written as 02 01, which file_reader
	// reads back with swap false.
	void i16(int16_t v)
	{
		u8(static_cast<uint8_t>(v));
		u8(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
	}
	void i32(int32_t v)
	{
		const auto u = static_cast<uint32_t>(v);
		for (unsigned i = 0; i < 4; ++i)
			u8(static_cast<uint8_t>(u >> (8 * i)));
	}
	void bytes(const void *p, std::size_t n)
	{
		const auto *c = static_cast<const uint8_t *>(p);
		b.insert(b.end(), c, c + n);
	}
	void zeros(std::size_t n) { b.insert(b.end(), n, 0); }
	// A text in a field of n bytes, cut to n - 1 characters, zero-filled.
	void text(const char *s, std::size_t n)
	{
		// A null text gives a field of zeros. Since at most n - 1 characters are copied, at least
		// one zero follows: 7 characters in a field of 9 are followed by 2 zeros.
		const std::size_t len = s ? strnlen(s, n - 1) : 0;
		bytes(s, len);
		zeros(n - len);
	}
	template <typename T>
	void record(const T &t)
	{
		// Writes the type's maximum size, so each record of one type takes the same room in the
		// file.
		constexpr std::size_t size = serial::message_type<T>::maximum_size;
		std::array<uint8_t, size> buf;
		serial::writer::bytebuffer_t w(buf.data(), size);
		serial::process_buffer(w, t);
		bytes(buf.data(), size);
	}
};

// A file's values, swapped when it was written in the other byte order.
struct file_reader
{
	// A reference, not a copy: reads through r and reads through the helpers move the same
	// position, so the two can be mixed.
	serial::byte_reader &r;
	// Set by read_head from the version number; values read before that are taken low byte first.
	bool swap;
	uint8_t u8() { return r.u8(); }
	int16_t i16() { return swap ? r.be_s16() : r.le_s16(); }
	int32_t i32() { return swap ? r.be_s32() : r.le_s32(); }
};

// A refused file: what is wrong with it.
struct bad_file
{
	// Thrown by check and caught within this module, where it becomes a refusal text or a false
	// result.
	std::string why;
};

void write_player(file_bytes &out, const player &p, const player_info &ship, fix shields)
{
	// Starts zeroed, so that a field not set below reaches the file as zero.
	player_rw rw{};
	rw.callsign = p.callsign;
	rw.connected = p.connected;
	rw.objnum = p.objnum;
	rw.flags = ship.powerup_flags;
	rw.energy = ship.energy;
	rw.shields = shields;
	rw.lives = p.lives;
	rw.level = p.level;
	rw.laser_level = ship.laser_level;
	rw.starting_level = p.starting_level;
	rw.killer_objnum = static_cast<int16_t>(ship.killer_objnum);
	rw.primary_weapon_flags = static_cast<decltype(rw.primary_weapon_flags)>(ship.primary_weapon_flags);
	rw.vulcan_ammo = ship.vulcan_ammo;
	for (std::size_t i = 0; i < PLAYER_RW_SECONDARY; ++i)
		rw.secondary_ammo[i] = ship.secondary_ammo[i];
	rw.last_score = p.last_score;
	rw.score = p.score;
	rw.time_level = p.time_level;
	rw.time_total = p.time_total;
	// Stored relative to the clock, unlike the live value; take_player copies it back unchanged
	// because the clock is then zero.
	rw.cloak_time = relative_time(ship.cloak_time);
	rw.invulnerable_time = relative_time(ship.invulnerable_time);
#if VK_GAME == 2
	rw.KillGoalCount = p.KillGoalCount;
#endif // VK_GAME == 2
	rw.net_killed_total = p.net_killed_total;
	rw.net_kills_total = p.net_kills_total;
	rw.num_kills_level = static_cast<int16_t>(p.num_kills_level);
	rw.num_kills_total = static_cast<int16_t>(p.num_kills_total);
	rw.num_robots_level = static_cast<int16_t>(p.num_robots_level);
	rw.num_robots_total = static_cast<int16_t>(p.num_robots_total);
	rw.hostages_rescued_total = static_cast<uint16_t>(p.hostages_rescued_total);
	rw.hostages_total = static_cast<uint16_t>(p.hostages_total);
	rw.hostages_on_board = p.hostages_on_board;
	rw.hostages_level = p.hostages_level;
	rw.homing_object_dist = ship.homing_object_dist;
	rw.hours_level = static_cast<int8_t>(p.hours_level);
	rw.hours_total = static_cast<int8_t>(p.hours_total);
	out.record(rw);
}

// A stored player record into a player and its ship state.
void take_player(const player_rw &rw, player &p, player_info &ship, fix &shields)
{
	p.callsign = rw.callsign;
	// The stored name may fill its field without a zero byte.
	p.callsign.back() = 0;
	p.connected = rw.connected;
	p.objnum = static_cast<uint16_t>(rw.objnum);
	// The record holds just part of the ship's state; the rest starts from its defaults instead of
	// keeping what the caller had.
	ship = {};
	ship.powerup_flags = rw.flags;
	ship.energy = rw.energy;
	shields = rw.shields;
	p.lives = rw.lives;
	p.level = rw.level;
	ship.laser_level = rw.laser_level;
	p.starting_level = rw.starting_level;
	ship.killer_objnum = static_cast<uint16_t>(rw.killer_objnum);
	ship.primary_weapon_flags = rw.primary_weapon_flags;
	ship.vulcan_ammo = rw.vulcan_ammo;
	// The file has 16 bits for each count and the ship 8, so a count of 300 becomes 255 instead of
	// wrapping to 44.
	for (std::size_t i = 0; i < PLAYER_RW_SECONDARY; ++i)
		ship.secondary_ammo[i] = static_cast<uint8_t>(std::min<uint16_t>(rw.secondary_ammo[i], 255));
	p.last_score = rw.last_score;
	p.score = rw.score;
	p.time_level = rw.time_level;
	p.time_total = rw.time_total;
	ship.cloak_time = rw.cloak_time;
	ship.invulnerable_time = rw.invulnerable_time;
#if VK_GAME == 2
	p.KillGoalCount = rw.KillGoalCount;
#endif // VK_GAME == 2
	p.net_killed_total = rw.net_killed_total;
	p.net_kills_total = rw.net_kills_total;
	p.num_kills_level = rw.num_kills_level;
	p.num_kills_total = rw.num_kills_total;
	p.num_robots_level = rw.num_robots_level;
	p.num_robots_total = rw.num_robots_total;
	p.hostages_rescued_total = rw.hostages_rescued_total;
	p.hostages_total = rw.hostages_total;
	p.hostages_on_board = rw.hostages_on_board;
	p.hostages_level = rw.hostages_level;
	ship.homing_object_dist = rw.homing_object_dist;
	p.hours_level = rw.hours_level;
	p.hours_total = rw.hours_total;
}

player_rw read_player(file_reader &f)
{
	player_rw rw;
	// The record is read as stored and its fields are then put in order in one step, which does
	// nothing harmful when swap is false.
	f.r.read(rw);
	player_rw_swap(rw, f.swap);
	return rw;
}

// Morphing robots are saved fully formed.
void finish_morphs()
{
	// This changes the live objects, not a copy: saving ends the morphs of the running game as
	// well.
	for (unsigned i = 0; i < Objects.get_count(); ++i)
	{
		object &o = Objects.data()[i];
		if (o.type == OBJ_NONE || o.render_type != RT_MORPH)
			continue;
		if (morph_data *const md = find_morph_data(o))
		{
			// While it morphs, a robot's real control, movement and physics are kept in the morph
			// record; they go back into the object and the record is released.
			o.control_type = md->morph_save_control_type;
			o.movement_type = md->morph_save_movement_type;
			o.mtype.phys_info = md->morph_save_phys_info;
			o.render_type = RT_POLYOBJ;
			md->obj = nullptr;
		}
		else
		{
			// Without a morph record the robot's real control is lost, so the object is made inert
			// and marked for removal.
			o.render_type = RT_POLYOBJ;
			o.control_type = CT_NONE;
			o.movement_type = MT_NONE;
			o.flags |= OF_DESTROYED;
		}
	}
}

// The length of the fields with one byte per segment (the automap and, in game 2, the light). It
// depends on the loaded level, so the right level must be in place before such a field is read.
std::size_t level_field_size()
{
	return std::max<std::size_t>(STATE_AUTOMAP_MIN, Segments.get_count());
}

// The staging record of a file's level part.
struct saved_level
{
	player_rw player;
	uint8_t primary = 0, secondary = 0;
	int32_t difficulty = 0, cheats_enabled = 0;
#if VK_GAME == 1
	int32_t turbo = 0, ghostphysics = 0;
#endif // VK_GAME == 1
	std::vector<object_rw> objects;
	std::vector<wall> walls;
#if VK_GAME == 2
	std::array<expl_wall, MAX_EXPLODING_WALLS> expl{};
	std::vector<cloaking_wall> cloaks;
#endif // VK_GAME == 2
	std::vector<active_door> doors;
	std::vector<trigger> triggers;
	struct side_data
	{
		uint16_t wall_num;
		int16_t tmap_num, tmap_num2;
	};
	// One flat list in segment order: side k of segment n is entry n * MAX_SIDES_PER_SEGMENT + k.
	std::vector<side_data> sides;
	int32_t reactor_destroyed = 0, countdown = 0;
	std::vector<matcen_info> makers;
	control_center_triggers cc_triggers{};
	std::vector<FuelCenter> stations;
	// In file order: whether the reactor was hit, whether it has seen the player, its next firing
	// time, whether it is present, and the object number of the dead reactor.
	std::array<int32_t, 5> reactor{};
	// A view into the file's bytes, so the buffer given to restore_bytes must live until the AI
	// state has been read.
	std::span<const uint8_t> ai_block;
	std::vector<uint8_t> automap;
	int32_t game_id = 0, rapidfire = 0;
	// Co-operative games: every player's record and the game's settings.
	std::vector<player_rw> coop_players;
	std::array<char, 26> mission_title{};
	std::array<char, 9> mission_name{};
	int32_t netgame_level = 0, level_time = 0;
	uint8_t difficulty_setting = 0, game_status = 0, numplayers = 0, max_numplayers = 0, numconnected = 0;
#if VK_GAME == 2
	std::array<uint16_t, NUM_MARKERS> markers{};
	std::array<marker_message_text_t, NUM_MARKERS> marker_texts{};
	int32_t afterburner = 0;
	std::array<uint8_t, 5> primary_super{}, secondary_super{};
	int32_t flash = 0, flash_played = 0;
	std::array<int32_t, 3> palette_add{};
	std::vector<uint8_t> light;
	int32_t first_secret_visit = 0, omega = 0;
#endif // VK_GAME == 2
};

// Object records are copied byte for byte, so the layout of object_rw in memory is the file
// format.
constexpr std::size_t OBJECT_RW_SIZE = sizeof(object_rw);

// The text is copied into the exception, so a caller may pass the characters of a temporary
// string.
void check(bool ok, const char *what)
{
	if (!ok)
		throw bad_file{what};
}

template <typename T>
T read_record(serial::byte_reader &r)
{
	T t;
	r.read(t);
	return t;
}

// What an object record names beyond the tables or the level; null when
// it fits.
__attribute__((no_sanitize("alignment"))) const char *object_misfit(const object_rw &o, unsigned nobjects)
{
	// An empty slot is accepted whatever its other fields hold; it is kept so that the numbers of
	// the objects after it do not shift.
	if (o.type == OBJ_NONE)
		return nullptr;
	if (o.type >= MAX_OBJECT_TYPES)
		return "a type";
	// Seen as unsigned, a negative number becomes a large one, so one comparison covers both ends:
	// -1 is tested as 65535.
	if (static_cast<uint16_t>(o.segnum) >= Segments.get_count())
		return "a segment";
	// -1 stands for no object; other numbers must lie below the count in this file, not the count
	// of the running level.
	const auto obj_ok = [nobjects](int16_t n)
	{ return n == -1 || static_cast<uint16_t>(n) < nobjects; };
	if (!obj_ok(o.attached_obj))
		return "an attached object";
	// What id indexes depends on the type, so each type has its own limit.
	switch (o.type)
	{
	case OBJ_ROBOT:
		if (o.id >= MAX_ROBOT_TYPES)
			return "a robot type";
		break;
	case OBJ_POWERUP:
		if (o.id >= MAX_POWERUP_TYPES)
			return "a powerup type";
		break;
	case OBJ_WEAPON:
		if (o.id >= MAX_WEAPON_TYPES)
			return "a weapon type";
		break;
	case OBJ_PLAYER:
	case OBJ_GHOST:
		if (o.id >= MAX_PLAYERS)
			return "a player";
		break;
	}
	// control_type decides which member of ctype is in use, and just that member is checked.
	switch (o.control_type)
	{
	case CT_EXPLOSION:
		if (!obj_ok(o.ctype.expl_info.delete_objnum) || !obj_ok(o.ctype.expl_info.attach_parent) || !obj_ok(o.ctype.expl_info.prev_attach) || !obj_ok(o.ctype.expl_info.next_attach))
			return "an object of its explosion";
		break;
	case CT_WEAPON:
		if (!obj_ok(o.ctype.laser_info.parent_num) || !obj_ok(o.ctype.laser_info.track_goal) || !obj_ok(o.ctype.laser_info.last_hitobj))
			return "an object of its shot";
		break;
	case CT_AI:
	{
		const ai_static_rw &a = o.ctype.ai_info;
		if (static_cast<uint16_t>(a.hide_segment) != segment_none && static_cast<uint16_t>(a.hide_segment) >= Segments.get_count())
			return "a hiding segment";
		if (!obj_ok(a.danger_laser_num))
			return "a dangerous shot";
		// The robot's path is a run of the shared point table: starting at 10 with length 5 it
		// ends before entry 15, and that end may not pass the table. A start of -1 is allowed.
		if (a.path_length < 0 || a.hide_index < -1 || a.hide_index + a.path_length > static_cast<int>(MAX_POINT_SEGS))
			return "a path";
		break;
	}
	}
	switch (o.render_type)
	{
	// A ghost that is not drawn still goes on to the model check; other undrawn objects need no
	// model.
	case RT_NONE:
		if (o.type != OBJ_GHOST)
			break;
		[[fallthrough]];
	case RT_POLYOBJ:
	case RT_MORPH:
		if (o.rtype.pobj_info.model_num < 0 || static_cast<unsigned>(o.rtype.pobj_info.model_num) >= MAX_POLYGON_MODELS)
			return "a model";
		break;
	case RT_FIREBALL:
	case RT_HOSTAGE:
	case RT_POWERUP:
	case RT_WEAPON_VCLIP:
		if (o.rtype.vclip_info.vclip_num < 0 || static_cast<unsigned>(o.rtype.vclip_info.vclip_num) >= VCLIP_MAXNUM)
			return "an animation";
		break;
	}
	return nullptr;
}

bool links_fit(unsigned num_links, std::span<const segnum_t> seg, std::span<const int16_t> side)
{
	// The count is compared with the arrays first, since the loop below indexes both of them with
	// it.
	if (num_links > seg.size())
		return false;
	for (unsigned i = 0; i < num_links; ++i)
		if (seg[i] >= Segments.get_count() || side[i] < 0 || side[i] >= static_cast<int16_t>(MAX_SIDES_PER_SEGMENT))
			return false;
	return true;
}

// The level part of a file (from the player record on), read and checked
// against the loaded level.
saved_level read_level_part(file_reader &f, int version)
{
	serial::byte_reader &r = f.r;
	saved_level s;
	s.player = read_player(f);
	s.primary = f.u8();
	s.secondary = f.u8();
	s.difficulty = f.i32();
	s.cheats_enabled = f.i32();
#if VK_GAME == 1
	s.turbo = f.i32();
#endif // VK_GAME == 1
	// At least one object is required because the player's ship must be among them. The count also
	// bounds the object numbers checked further on.
	const int32_t nobjects = f.i32();
	check(nobjects >= 1 && static_cast<std::size_t>(nobjects) <= MAX_OBJECTS, "its object count is outside 1 to 350");
	s.objects.resize(static_cast<std::size_t>(nobjects));
	for (object_rw &o : s.objects)
	{
		// The bytes are taken as they lie and swapped afterwards; object_misfit must see the
		// swapped values.
		r.copy({reinterpret_cast<uint8_t *>(&o), OBJECT_RW_SIZE});
		object_rw_swap(o, f.swap);
		if (const char *what = object_misfit(o, static_cast<unsigned>(nobjects)))
			throw bad_file{"object " + std::to_string(&o - s.objects.data()) + " names " + what + " the game does not have"};
	}
	const int32_t nwalls = f.i32();
	check(nwalls >= 0 && static_cast<std::size_t>(nwalls) <= MAX_WALLS, "its wall count exceeds the wall table");
	s.walls.resize(static_cast<std::size_t>(nwalls));
	for (wall &w : s.walls)
	{
		wall_read(r, w);
		check(w.segnum < Segments.get_count() && w.sidenum >= 0 && static_cast<unsigned>(w.sidenum) < MAX_SIDES_PER_SEGMENT, "a wall lies on a side the level does not have");
		check(w.clip_num == -1 || (w.clip_num >= 0 && static_cast<unsigned>(w.clip_num) < MAX_WALL_ANIMS), "a wall names a door animation the tables do not have");
		// The whole wall count is known here, so a link may point forward to a wall that has not
		// been read yet.
		check(w.linked_wall == wall_none || w.linked_wall < static_cast<unsigned>(nwalls), "a wall is linked to a wall that is not there");
	}
#if VK_GAME == 2
	const int32_t nexpl = f.i32();
	check(nexpl >= 0 && static_cast<std::size_t>(nexpl) <= MAX_EXPLODING_WALLS, "its exploding-wall count exceeds the table");
	for (int32_t i = 0; i < nexpl; ++i)
	{
		expl_wall &e = s.expl[static_cast<std::size_t>(i)];
		// Declarators of one declaration are evaluated from left to right, so the segment is read
		// before the side, as it was written.
		const int32_t seg = f.i32(), side = f.i32();
		e.time = f.i32();
		// A segment of -1 marks an unused entry, whose side is then of no interest.
		check(seg == -1 || (seg >= 0 && static_cast<unsigned>(seg) < Segments.get_count() && side >= 0 && side < static_cast<int32_t>(MAX_SIDES_PER_SEGMENT)), "an exploding wall lies outside the level");
		e.segnum = seg == -1 ? segment_none : static_cast<segnum_t>(seg);
		e.sidenum = static_cast<uint8_t>(side);
	}
	// Entries the file does not fill are marked unused; a zeroed entry would mean segment 0.
	for (std::size_t i = static_cast<std::size_t>(nexpl); i < MAX_EXPLODING_WALLS; ++i)
		s.expl[i].segnum = segment_none;
#endif // VK_GAME == 2
	const auto wall_ok = [nwalls](wallnum_t w)
	{ return w == wall_none || w < static_cast<unsigned>(nwalls); };
	const int32_t ndoors = f.i32();
	check(ndoors >= 0 && static_cast<std::size_t>(ndoors) <= MAX_DOORS, "its open-door count exceeds the door table");
	for (int32_t i = 0; i < ndoors; ++i)
	{
		const active_door d = read_record<active_door>(r);
		check(d.n_parts >= 1 && d.n_parts <= 2, "an open door has neither one nor two parts");
		for (int k = 0; k < 2; ++k)
			check(wall_ok(d.front_wallnum[static_cast<std::size_t>(k)]) && wall_ok(d.back_wallnum[static_cast<std::size_t>(k)]), "an open door names a wall that is not there");
		// The first front wall must exist, and the second one when the door has two parts. Back
		// walls may be missing.
		check(d.front_wallnum[0] != wall_none && (d.n_parts < 2 || d.front_wallnum[1] != wall_none), "an open door names a wall that is not there");
		s.doors.push_back(d);
	}
#if VK_GAME == 2
	const int32_t ncloaks = f.i32();
	check(ncloaks >= 0 && static_cast<std::size_t>(ncloaks) <= MAX_CLOAKING_WALLS, "its cloaking-wall count exceeds the table");
	for (int32_t i = 0; i < ncloaks; ++i)
	{
		const cloaking_wall c = read_record<cloaking_wall>(r);
		check(c.front_wallnum != wall_none && wall_ok(c.front_wallnum) && wall_ok(c.back_wallnum), "a cloaking wall names a wall that is not there");
		s.cloaks.push_back(c);
	}
#endif // VK_GAME == 2
	const int32_t ntriggers = f.i32();
	check(ntriggers >= 0 && static_cast<std::size_t>(ntriggers) <= MAX_TRIGGERS, "its trigger count exceeds the trigger table");
	s.triggers.resize(static_cast<std::size_t>(ntriggers));
	for (trigger &t : s.triggers)
	{
#if VK_GAME == 1
		v25_trigger_read(r, t);
#else
		trigger_read(r, t);
#endif // VK_GAME == 1
		check(links_fit(t.num_links, t.seg, t.side), "a trigger names a side the level does not have");
	}
	// Triggers follow the walls in the file, so the walls' trigger numbers can be checked only
	// now.
	for (const wall &w : s.walls)
		check(w.trigger == trigger_none || w.trigger < static_cast<unsigned>(ntriggers), "a wall names a trigger that is not there");
	// The file stores no side count: it follows from the loaded level. With another level's shape,
	// the fields after the sides would be read from the wrong places.
	const std::size_t nsides = Segments.get_count() * MAX_SIDES_PER_SEGMENT;
	s.sides.resize(nsides);
	for (saved_level::side_data &d : s.sides)
	{
		d.wall_num = static_cast<uint16_t>(f.i16());
		d.tmap_num = f.i16();
		d.tmap_num2 = f.i16();
		check(wall_ok(d.wall_num), "a side names a wall that is not there");
		// Just the low 14 bits of the second texture are compared with the table, so 0x4005 is
		// tested as texture 5; the upper two bits are kept as they came.
		check(d.tmap_num >= 0 && static_cast<std::size_t>(d.tmap_num) < MAX_TEXTURES && (d.tmap_num2 & 0x3fff) < static_cast<int>(MAX_TEXTURES), "a side names a texture the tables do not have");
	}
	s.reactor_destroyed = f.i32();
	s.countdown = f.i32();
	const int32_t nmakers = f.i32();
	check(nmakers >= 0 && static_cast<std::size_t>(nmakers) <= MAX_ROBOT_CENTERS, "its robot-maker count exceeds the table");
	s.makers.resize(static_cast<std::size_t>(nmakers));
	for (matcen_info &m : s.makers)
	{
		matcen_info_read(r, m, STATE_MATCEN_VERSION);
		check(m.segnum < Segments.get_count(), "a robot maker lies outside the level");
	}
	s.cc_triggers = read_record<control_center_triggers>(r);
	check(s.cc_triggers.num_links >= 0 && links_fit(static_cast<unsigned>(s.cc_triggers.num_links), s.cc_triggers.seg, s.cc_triggers.side), "the reactor's triggers name a side the level does not have");
	const int32_t nstations = f.i32();
	check(nstations >= 0 && static_cast<std::size_t>(nstations) <= MAX_NUM_FUELCENS, "its fuel-centre count exceeds the table");
	for (int32_t i = 0; i < nstations; ++i)
	{
		const FuelCenter c = read_record<FuelCenter>(r);
		check(c.segnum < Segments.get_count(), "a fuel centre lies outside the level");
		s.stations.push_back(c);
	}
	// The same for the robot makers: the fuel centres they name come later in the file.
	for (const matcen_info &m : s.makers)
		check(m.fuelcen_num >= 0 && m.fuelcen_num < nstations, "a robot maker names a fuel centre that is not there");
	for (int32_t &v : s.reactor)
		v = f.i32();
	// The number was written through int16_t, so it is narrowed to 16 bits before the comparison:
	// -1 and 0xffff then mean the same. In the second test a negative number becomes too large.
	check(static_cast<uint16_t>(s.reactor[4]) == object_none || static_cast<uint32_t>(s.reactor[4]) < static_cast<uint32_t>(nobjects), "the reactor names an object that is not there");
	// The AI block is read in its place once the objects are taken; its
	// size follows from its version and its boss lists.
	{
		const std::size_t start = r.tell();
		std::size_t n = 8 + MAX_OBJECTS * AI_LOCAL_RECORD_SIZE + MAX_POINT_SEGS * 16;
#if VK_GAME == 2
		n += 8 * 20 + 12 * 4;
		if (version >= 8)
			n += 5 * 4 + MAX_STOLEN_ITEMS;
		if (version >= 15)
			n += 4;
		if (version >= 21)
		{
			// The two list lengths lie behind the fixed part, so the reader looks ahead for them.
			// With 3 and 5 segments the block grows by 8 + 2 * 8 = 24 bytes.
			r.seek(start + n);
			const int32_t a = f.i32(), b = f.i32();
			// Checked before the sum is used as a size, so that negative or huge lengths cannot
			// enter it.
			check(a >= 0 && b >= 0 && static_cast<std::size_t>(a) <= MAX_BOSS_TELEPORT_SEGS && static_cast<std::size_t>(b) <= MAX_BOSS_TELEPORT_SEGS, "its boss segment lists exceed their tables");
			n += 8 + 2 * static_cast<std::size_t>(a + b);
		}
#else
		(void)version;
		n += 8 * 16 + 13 * 4;
#endif // VK_GAME == 2
		// Back to the start, because ai_restore_state is given the whole block, with the lengths
		// just read.
		r.seek(start);
		s.ai_block = r.bytes(n);
	}
	s.automap.resize(level_field_size());
	r.copy(s.automap);
	s.game_id = f.i32();
	s.rapidfire = f.i32();
#if VK_GAME == 2
	r.skip(8);
	for (uint16_t &m : s.markers)
	{
		// The writer stores "no object" as 0xffff in 32 bits; narrowing gives back a 16-bit object
		// number.
		m = static_cast<uint16_t>(f.i32());
		check(m == object_none || m < static_cast<unsigned>(nobjects), "a marker names an object that is not there");
	}
	r.skip(144);
	for (marker_message_text_t &t : s.marker_texts)
	{
		const auto in = r.bytes(MARKER_MESSAGE_LEN);
		// The text up to its zero byte; one that fills the field is cut
		// before its last byte, which stays zero.
		t = {};
		const auto end = std::find(in.begin(), in.begin() + (MARKER_MESSAGE_LEN - 1), 0);
		std::copy(in.begin(), end, t.begin());
	}
	s.afterburner = f.i32();
	r.copy(s.primary_super);
	// Each list of five is followed by five filler bytes, which the writer sets to zero.
	r.skip(5);
	r.copy(s.secondary_super);
	r.skip(5);
	s.flash = f.i32();
	s.flash_played = f.i32();
	for (int32_t &v : s.palette_add)
		v = f.i32();
	s.light.resize(level_field_size());
	r.copy(s.light);
	s.first_secret_visit = f.i32();
	// Versions before 22 do not have this field. Reading it there would run past the end of the
	// file.
	s.omega = version >= 22 ? f.i32() : 0;
#else
	if (version >= 7)
	{
		// These four values exist from version 7 on; the third is used and the others are passed
		// over.
		r.skip(8);
		s.ghostphysics = f.i32();
		r.skip(4);
	}
#endif // VK_GAME == 2
	if (coop_game())
	{
		for (unsigned i = 0; i < MAX_PLAYERS; ++i)
		{
			// One record for each possible player, connected or not, so the position in the list
			// is the player's number in the saved game.
			const player_rw p = read_player(f);
			check(p.connected != CONN_STATE_PLAYING || (p.objnum >= 0 && p.objnum < nobjects), "a player of its game has no object");
			s.coop_players.push_back(p);
		}
		const auto title = r.bytes(s.mission_title.size());
		// The last byte is left out, so the text ends in the zero the array started with.
		std::copy(title.begin(), title.end() - 1, s.mission_title.begin());
		const auto name = r.bytes(s.mission_name.size());
		std::copy(name.begin(), name.end() - 1, s.mission_name.begin());
		s.netgame_level = f.i32();
		s.difficulty_setting = f.u8();
		s.game_status = f.u8();
		s.numplayers = f.u8();
		s.max_numplayers = f.u8();
		s.numconnected = f.u8();
		s.level_time = f.i32();
		check(s.difficulty_setting < NDL, "its game settings name a skill past the last");
		check(s.numplayers <= MAX_PLAYERS && s.max_numplayers <= MAX_PLAYERS && s.numconnected <= MAX_PLAYERS, "its game settings count more players than a game has");
	}
	// Leftover bytes mean that the fields did not line up with the loaded level, even if each
	// value looked plausible.
	check(r.remaining() == 0, "it goes on after its last field");
	// apply_level_part makes this object the console and viewer, so it must exist and be a ship.
	check(s.player.objnum >= 0 && s.player.objnum < nobjects && s.objects[static_cast<std::size_t>(s.player.objnum)].type == OBJ_PLAYER, "its player's ship is not among its objects");
	return s;
}

// The players of a co-operative file, once its objects are in place: each
// player of the game now who was in the saved game (by callsign) takes its
// stored record and its stored ship, in the slot and object it has now;
// the ships of saved players who are not here stay ghosts, and players who
// were not in the saved game leave it.
void apply_coop_players(const saved_level &s)
{
	// A player of the saved game with a full copy of its ship, taken before the object itself is
	// turned into a ghost.
	struct stored_player
	{
		player p;
		bool has_ship = false;
		object ship;
	};
	// The local ship keeps the state its own record gave it (its weapons
	// chosen, its charges), which the players' records do not carry.
	const player_info local_ship = ConsoleObject ? ConsoleObject->ctype.player_info : player_info{};
	const fix local_shields = ConsoleObject ? ConsoleObject->shields : 0;
	std::array<stored_player, MAX_PLAYERS> stored{};
	// The first pass lifts every stored ship out of the object list before any is handed out,
	// since the object of one saved player may belong to a different player now.
	for (unsigned j = 0; j < MAX_PLAYERS && j < s.coop_players.size(); ++j)
	{
		stored_player &sp = stored[j];
		player_info ship;
		fix shields;
		take_player(s.coop_players[j], sp.p, ship, shields);
		if (sp.p.connected != CONN_STATE_PLAYING || sp.p.objnum >= Objects.get_count())
			continue;
		object &obj = Objects.data()[sp.p.objnum];
		if (obj.type != OBJ_PLAYER)
			continue;
		// The ship's state goes into the object first, so that the copy made next carries it.
		obj.ctype.player_info = ship;
		obj.shields = shields;
		sp.ship = obj;
		sp.has_ship = true;
		obj.type = OBJ_GHOST;
		multi_reset_player_object(obj);
	}
	std::array<bool, MAX_PLAYERS> restored{};
	// The second pass matches by callsign: a pilot saved as player 2 who is player 0 now takes
	// stored record 2 and stored ship 2, but stays slot 0 with the object of slot 0.
	for (unsigned i = 0; i < MAX_PLAYERS; ++i)
	{
		if (Players[i].connected != CONN_STATE_PLAYING || Players[i].objnum >= Objects.get_count())
			continue;
		object &obj = Objects.data()[Players[i].objnum];
		if (obj.type != OBJ_PLAYER && obj.type != OBJ_GHOST)
			continue;
		for (const stored_player &sp : stored)
		{
			if (!sp.has_ship || strncmp(sp.p.callsign.data(), Players[i].callsign.data(), CALLSIGN_LEN) != 0)
				continue;
			// The record is replaced as a whole, so the current object number is put aside and set
			// again.
			const uint16_t objnum = Players[i].objnum;
			Players[i] = sp.p;
			Players[i].objnum = objnum;
			restored[i] = true;
			const object &from = sp.ship;
			// The id of a ship is its player's slot now, not the slot in the saved game.
			obj.id = static_cast<uint8_t>(i);
			obj.control_type = from.control_type;
			obj.movement_type = from.movement_type;
			obj.render_type = from.render_type;
			obj.flags = from.flags;
			obj.pos = from.pos;
			obj.orient = from.orient;
			obj.size = from.size;
			obj.shields = from.shields;
			obj.lifeleft = from.lifeleft;
			obj.ctype.player_info = from.ctype.player_info;
			obj.mtype = from.mtype;
			obj.rtype = from.rtype;
			obj.type = OBJ_PLAYER;
			multi_reset_player_object(obj);
			// The position was copied but the segment was not, so the segment is found again from
			// the position.
			update_object_seg(vmobjptridx(static_cast<objnum_t>(objnum)));
			break;
		}
	}
	// The local ship is the console whatever the file held.
	if (Players[Player_num].objnum < Objects.get_count())
	{
		ConsoleObject = Viewer = &Objects.data()[Players[Player_num].objnum];
		// The record matched above may have overwritten the local ship, so the state set aside at
		// the start goes back in.
		ConsoleObject->ctype.player_info = local_ship;
		ConsoleObject->shields = local_shields;
	}
	Netgame.mission_title = s.mission_title;
	Netgame.mission_name = s.mission_name;
	Netgame.levelnum = s.netgame_level;
	Netgame.difficulty = s.difficulty_setting;
	Netgame.game_status = s.game_status;
	Netgame.numplayers = s.numplayers;
	Netgame.max_numplayers = s.max_numplayers;
	Netgame.numconnected = s.numconnected;
	Netgame.level_time = s.level_time;
	for (unsigned i = 0; i < MAX_PLAYERS; ++i)
	{
		// Filled after the players have been matched, so these tables show the restored scores,
		// kills and flags.
		Netgame.killed[i] = Players[i].net_killed_total;
		Netgame.player_score[i] = Players[i].score;
		Netgame.net_player_flags[i] = Players[i].objnum < Objects.get_count() ? Objects.data()[Players[i].objnum].ctype.player_info.powerup_flags : 0;
	}
	for (unsigned i = 0; i < MAX_PLAYERS; ++i)
		if (Players[i].connected == CONN_STATE_PLAYING && !restored[i] && i != Player_num)
			multi_disconnect_player(i);
}

// Take a checked level part into the loaded level.
bool apply_level_part(saved_level &s, int version, bool swap, secret_restore kind)
{
	player &plr = Players[Player_num];
	const callsign_t callsign = plr.callsign;
	const uint16_t objnum_before = plr.objnum;
	const fix64 old_gametime = GameTime64;
	player_info ship;
	fix shields;
	{
		// Starts as a copy of the current player, so that what the record does not hold keeps its
		// value.
		player stored = plr;
		take_player(s.player, stored, ship, shields);
		// A player who survived the trip keeps lives, score and ship; the file gives just the
		// level number, the last score, and the robot, hostage and time figures.
		if (kind == secret_restore::survived)
		{
			plr.level = stored.level;
			plr.last_score = stored.last_score;
			plr.time_level = stored.time_level;
			plr.num_robots_level = stored.num_robots_level;
			plr.num_robots_total = stored.num_robots_total;
			plr.hostages_rescued_total = stored.hostages_rescued_total;
			plr.hostages_total = stored.hostages_total;
			plr.hostages_on_board = stored.hostages_on_board;
			plr.hostages_level = stored.hostages_level;
			plr.hours_level = stored.hours_level;
			plr.hours_total = stored.hours_total;
			if (ConsoleObject)
			{
				ship = ConsoleObject->ctype.player_info;
				shields = ConsoleObject->shields;
			}
			ship.homing_object_dist = -F1_0;
		}
		else
			plr = stored;
	}
	// The pilot keeps the current name even when the file was saved under another one.
	plr.callsign = callsign;
	// In a co-operative game the ship stays the object this player already has; otherwise the file
	// says which object it is.
	plr.objnum = coop_game() ? objnum_before : static_cast<uint16_t>(s.player.objnum);
	Difficulty_level = s.difficulty;
	// Cheats of the running game are switched off before the file's own settings are put in, so
	// the two do not mix.
	game_disable_cheats();
	cheats.enabled = s.cheats_enabled;
#if VK_GAME == 1
	cheats.turbo = s.turbo;
#endif // VK_GAME == 1
	Do_appearance_effect = 0;
	// Objects.
	for (segment &seg : Segments)
		seg.objects = object_none;
	// The segments' object lists were emptied just above; the objects are linked into them again
	// one by one below.
	reset_objects(1);
	Objects.set_count(static_cast<uint32_t>(s.objects.size()));
	for (std::size_t i = 0; i < s.objects.size(); ++i)
	{
		object &o = Objects.data()[i];
		o = {};
		multi_object_rw_to_object(s.objects[i], o);
		if (o.render_type == RT_POLYOBJ || o.render_type == RT_MORPH)
			o.rtype.pobj_info.alt_textures = -1;
		// Stored list links are dropped, since obj_link rebuilds the lists.
		o.next = o.prev = object_none;
	}
	for (std::size_t i = 0; i < s.objects.size(); ++i)
	{
		object &o = Objects.data()[i];
		if (o.type == OBJ_NONE)
			continue;
		const segnum_t seg = o.segnum;
		// The segment is put aside and cleared, so the object counts as unlinked when obj_link
		// adds it to that segment.
		o.segnum = segment_none;
		obj_link(static_cast<objnum_t>(i), seg);
#if VK_GAME == 2
		if (o.type == OBJ_ROBOT && Robot_info[o.id].boss_flag)
		{
			const fix def = Robot_info[o.id].strength;
			// A boss whose shields are not above zero and within its full strength gets half of
			// it: with strength 1000, stored shields of 1500 become 500.
			if (o.shields <= 0 || o.shields > def)
				o.shields = def / 2;
		}
#endif // VK_GAME == 2
	}
	special_reset_objects();
	object &console = Objects.data()[plr.objnum];
	ConsoleObject = Viewer = &console;
	console.ctype.player_info = ship;
	console.shields = shields;
	select_primary_weapon(nullptr, s.primary, 0);
	select_secondary_weapon(nullptr, s.secondary, 0);
	// Written after the select calls, so the weapons end up as the file has them whatever those
	// calls chose.
	console.ctype.player_info.Primary_weapon = console.ctype.player_info.Delayed_primary = s.primary;
	console.ctype.player_info.Secondary_weapon = static_cast<int8_t>(s.secondary);
#if VK_GAME == 2
	// Back from a secret level to a base level: the ship goes to the return segment rather than to
	// its stored place, and a player who died there gets a new ship's equipment.
	if (kind != secret_restore::none && Current_level_num >= 0)
	{
		set_pos_from_return_segment();
		if (kind == secret_restore::died)
			init_player_stats_new_ship(Player_num);
	}
#endif // VK_GAME == 2
       // The level's changeable state.
	Walls.set_count(static_cast<uint32_t>(s.walls.size()));
	std::copy(s.walls.begin(), s.walls.end(), Walls.data());
#if VK_GAME == 2
	for (const wall &w : s.walls)
		if (w.type == WALL_OPEN)
			digi_kill_sound_linked_to_segment(w.segnum, w.sidenum, -1);
	expl_wall_list = s.expl;
	Num_cloaking_walls = static_cast<unsigned>(s.cloaks.size());
	std::copy(s.cloaks.begin(), s.cloaks.end(), CloakingWalls.begin());
#endif // VK_GAME == 2
	Num_open_doors = static_cast<unsigned>(s.doors.size());
	std::copy(s.doors.begin(), s.doors.end(), ActiveDoors.begin());
	Triggers.set_count(static_cast<uint32_t>(s.triggers.size()));
	std::copy(s.triggers.begin(), s.triggers.end(), Triggers.data());
	// With six sides to a segment, entry 13 is side 1 of segment 2. The textures of the same
	// entries are set near the end.
	for (std::size_t i = 0; i < s.sides.size(); ++i)
		Segments.data()[i / MAX_SIDES_PER_SEGMENT].sides[i % MAX_SIDES_PER_SEGMENT].wall_num = s.sides[i].wall_num;
	Control_center_destroyed = s.reactor_destroyed;
#if VK_GAME == 2
	Countdown_timer = s.countdown;
#else
	Countdown_seconds_left = s.countdown;
#endif // VK_GAME == 2
	Num_robot_centers = static_cast<unsigned>(s.makers.size());
	std::copy(s.makers.begin(), s.makers.end(), RobotCenters.begin());
	ControlCenterTriggers = s.cc_triggers;
	Num_fuelcenters = static_cast<unsigned>(s.stations.size());
	std::copy(s.stations.begin(), s.stations.end(), Station.begin());
#if VK_GAME == 1
	// The countdown travels in the reactor segment's station.
	Countdown_timer = 0;
	for (const FuelCenter &c : s.stations)
		if (c.Type == SEGMENT_IS_CONTROLCEN)
			Countdown_timer = c.Timer;
#endif // VK_GAME == 1
	Control_center_been_hit = s.reactor[0];
	Control_center_player_been_seen = s.reactor[1];
	Control_center_next_fire_time = s.reactor[2];
	Control_center_present = s.reactor[3];
	Dead_controlcen_object_num = static_cast<uint16_t>(s.reactor[4]);
	// The total is not in the file and is worked out from the time left: a timer of 983040 gives
	// 30.
	if (Control_center_destroyed)
		Total_countdown_time = Countdown_timer / 32768;
	serial::byte_reader ai(s.ai_block);
	// Comes after the objects are in place. A false result leaves the level half changed, which is
	// why state_restore_all_sub keeps the running game to go back to.
	if (!ai_restore_state(ai, version, swap))
		return false;
	std::copy(s.automap.begin(), s.automap.end(), Automap_visited.begin());
	// The saved field may be shorter than the live table, so the rest is cleared of marks from the
	// level before.
	std::fill(Automap_visited.begin() + static_cast<std::ptrdiff_t>(s.automap.size()), Automap_visited.end(), 0);
	Auto_fire_fusion_cannon_time = 0;
	// Firing times from the old clock would lie far ahead of one that starts at zero; this lets
	// both weapons fire at once.
	console.ctype.player_info.Next_laser_fire_time = console.ctype.player_info.Next_missile_fire_time = GameTime64;
	state_game_id = s.game_id;
	cheats.rapidfire = s.rapidfire;
#if VK_GAME == 2
	MarkerObject = s.markers;
	MarkerMessage = s.marker_texts;
	// A survivor keeps the charge of the moment, like the rest of the ship.
	if (kind != secret_restore::survived)
		Afterburner_charge = s.afterburner;
	console.ctype.player_info.Primary_last_was_super = s.primary_super;
	console.ctype.player_info.Secondary_last_was_super = s.secondary_super;
	Flash_effect = s.flash;
	Time_flash_last_played = s.flash_played;
	PaletteRedAdd = s.palette_add[0];
	PaletteGreenAdd = s.palette_add[1];
	PaletteBlueAdd = s.palette_add[2];
	// The loop runs over the segments of the level, since the stored field can be longer. The
	// values must be in place before apply_all_changed_light is called.
	for (std::size_t i = 0; i < Segments.get_count(); ++i)
		Segments.data()[i].light_subtracted = s.light[i];
	apply_all_changed_light();
	First_secret_visit = kind == secret_restore::none ? s.first_secret_visit : 0;
	// An older file has no charge to give, so the value set with the ship stays.
	if (kind != secret_restore::survived && version >= 22)
		console.ctype.player_info.Omega_charge = s.omega;
	if (kind == secret_restore::survived)
		do_cloak_invul_secret_stuff(old_gametime);
#else
	(void)old_gametime;
	cheats.ghostphysics = s.ghostphysics;
#endif // VK_GAME == 2
	for (std::size_t i = 0; i < s.sides.size(); ++i)
	{
		side &sd = Segments.data()[i / MAX_SIDES_PER_SEGMENT].sides[i % MAX_SIDES_PER_SEGMENT];
		sd.tmap_num = s.sides[i].tmap_num;
		sd.tmap_num2 = s.sides[i].tmap_num2;
	}
	// Needs the objects and the local ship already in place, because it copies ships between
	// objects.
	if (coop_game())
		apply_coop_players(s);
	return true;
}

// The head of a file: what the reader needs before the level is loaded.
struct saved_head
{
	int version = 0;
	bool swap = false;
	std::string mission;
	int level = 0;
};

// Leaves the reader at the player record, where read_level_part goes on, and sets f.swap for the
// fields after it. In a co-operative game it also sets state_game_id, even if the callsign then
// refuses the file.
saved_head read_head(file_reader &f)
{
	serial::byte_reader &r = f.r;
	saved_head h;
	check(r.has(8), "it is too short to be a saved game");
	const auto sig = r.bytes(4);
	check(std::equal(sig.begin(), sig.end(), STATE_SIGNATURE), "it is not a saved game");
	uint32_t v = r.le_u32();
	if (v & 0xffff0000u)
	{
		v = __builtin_bswap32(v);
		f.swap = true;
	}
	h.swap = f.swap;
	// Tested after the swap, so the limits hold for files of both byte orders.
	check(v >= STATE_OLDEST_VERSION && v <= STATE_VERSION, "it is of a version this program does not read");
	h.version = static_cast<int>(v);
	if (coop_game())
	{
		state_game_id = f.i32();
		const auto cs = r.bytes(CALLSIGN_LEN + 1);
		check(strncmp(reinterpret_cast<const char *>(cs.data()), Players[Player_num].callsign.data(), CALLSIGN_LEN) == 0, "it belongs to another player");
	}
	r.skip(STATE_DESCRIPTION_LEN + STATE_THUMBNAIL_W * STATE_THUMBNAIL_H);
#if VK_GAME == 2
	r.skip(768);
#endif // VK_GAME == 2
	f.i32();
	const auto m = r.bytes(9);
	// At most 8 of the 9 bytes are used, so a field without a zero byte still gives a bounded
	// name.
	h.mission.assign(reinterpret_cast<const char *>(m.data()), strnlen(reinterpret_cast<const char *>(m.data()), 8));
	h.level = f.i32();
	// The next level's number and the game time are read just to reach the field behind them.
	f.i32();
	const int32_t game_time = f.i32();
	(void)game_time;
	return h;
}

// With a file of 500 bytes and a field of 20 at byte 490: "it ends at byte 500, inside a field of
// 20 bytes at byte 490".
std::string describe(const serial::end_of_data &e, std::size_t size)
{
	return "it ends at byte " + std::to_string(size) + ", inside a field of " + std::to_string(e.wanted) + " bytes at byte " + std::to_string(e.offset);
}

void refuse_message(const char *filename, const std::string &why)
{
	const std::string text = std::string("Cannot restore the saved game\n") + filename + ":\n" + why;
	con_printf(CON_URGENT, "%s", text.c_str());
	// Without a screen the console line is the whole report.
	if (grd_curscreen)
		nm_messagebox_str(nullptr, {"Ok"}, text.c_str());
}

void hide_game_window()
{
	if (Game_wind)
		vkc::window_set_visible(*Game_wind, 0);
}

void show_game_window()
{
	if (Game_wind)
		vkc::window_set_visible(*Game_wind, 1);
}

bool level_in_mission(int level)
{
	if (!Current_mission)
		return false;
	// Normal levels count from 1 and secret ones down from -1: with 2 secret levels, -1 and -2
	// fit. Level 0 belongs to neither and is refused.
	if (level > 0)
		return level <= Current_mission->last_level;
	return level < 0 && -level <= Current_mission->n_secret_levels;
}

// Read a whole file of the search path; false when it cannot be read.
bool read_file(const char *filename, std::vector<uint8_t> &out)
{
	PHYSFS_File *const fp = PHYSFS_openRead(filename);
	if (!fp)
		return false;
	const PHYSFS_sint64 len = PHYSFS_fileLength(fp);
	// The size limit is tested before memory is taken for the file.
	bool ok = len >= 0 && len <= STATE_MAX_FILE_SIZE;
	if (ok)
	{
		out.resize(static_cast<std::size_t>(len));
		ok = PHYSFS_readBytes(fp, out.data(), out.size()) == len;
	}
	PHYSFS_close(fp);
	return ok;
}

// Restore from bytes; the empty text on success, else what is wrong.
std::string restore_bytes(std::span<const uint8_t> file, secret_restore kind, bool load_level)
{
	serial::byte_reader r(file);
	file_reader f{r, false};
	try
	{
		const saved_head h = read_head(f);
		if (load_level)
		{
			// The mission is loaded only when it is not the current one; names are compared
			// without regard to case.
			if (!Current_mission || strcasecmp(Current_mission->file_name(), h.mission.c_str()) != 0)
				check(load_mission_by_name(h.mission.c_str()), ("it names the mission '" + h.mission + "', which cannot be loaded").c_str());
			check(level_in_mission(h.level), "it names a level its mission does not have");
			const int old_level = Current_level_num;
			(void)old_level;
			if (!coop_game())
			{
				// A single-player restore leaves whatever mode was running and puts the player in
				// slot 0, as the file's one player.
				Game_mode = 0;
				Player_num = 0;
				N_players = 1;
				// Just a restore the player asked for begins with fresh statistics; trips to and
				// from secret levels still need the running player's.
				if (kind == secret_restore::none)
				{
					InitPlayerObject();
					init_player_stats_game(0);
				}
			}
			else if (kind == secret_restore::none)
				init_player_stats_game(Player_num);
			hide_game_window();
			// The level has to be loaded before the rest of the file is read: the counts, sizes
			// and checks in read_level_part come from its segments.
			StartNewLevelSub(h.level, 1, kind);
		}
		saved_level s = read_level_part(f, h.version);
		// Stored times are distances from the moment of saving, so the clock must stand at zero
		// before they are taken over.
		GameTime64 = 0;
		if (!apply_level_part(s, h.version, h.swap, kind))
			return "its robot AI block does not fit its level";
		return {};
	}
	catch (const bad_file &e)
	{
		return e.why;
	}
	catch (const serial::end_of_data &e)
	{
		return describe(e, file.size());
	}
	catch (const std::exception &e)
	{
		// For record readers that throw a standard exception of their own.
		return std::string("it holds a bad record (") + e.what() + ")";
	}
}

// Hashes of what a saved game carries, logged when a game is saved and
// restored so that a run can be checked for the same state: the level (its
// objects but the local ship, walls, triggers, the reactor and the robots'
// AI modes) and the local player with its ship.
class state_hash
{
	uint64_t h = 1469598103934665603ull;

      public:
	template <typename T>
	void add(const T &v)
	{
		// Hashes the raw bytes of the value and depends on the order of the calls. A type with
		// padding would bring in undefined bytes, so callers add single plain members.
		const auto *p = reinterpret_cast<const uint8_t *>(&v);
		for (std::size_t i = 0; i < sizeof(v); ++i)
			h = (h ^ p[i]) * 1099511628211ull;
	}
	unsigned long long value() const { return h; }
};

unsigned long long level_hash()
{
	state_hash h;
	for (unsigned i = 0; i < Objects.get_count(); ++i)
	{
		const object &o = Objects.data()[i];
		// The local ship is left to ship_hash, so a difference in the log shows which side it is
		// on.
		if (&o == ConsoleObject)
			continue;
		h.add(o.type);
		// An empty slot adds its type and nothing else, because its other fields may hold
		// leftovers.
		if (o.type == OBJ_NONE)
			continue;
		h.add(o.id);
		h.add(o.segnum);
		h.add(o.pos);
		h.add(o.orient);
		h.add(o.shields);
		if (o.control_type == CT_AI)
			h.add(o.ctype.ai_info.ail.mode);
	}
	for (unsigned i = 0; i < Walls.get_count(); ++i)
	{
		h.add(Walls.data()[i].type);
		h.add(Walls.data()[i].flags);
		h.add(Walls.data()[i].state);
	}
	for (unsigned i = 0; i < Triggers.get_count(); ++i)
		h.add(Triggers.data()[i].flags);
	h.add(Control_center_destroyed);
	h.add(Overall_agitation);
	return h.value();
}

unsigned long long ship_hash()
{
	state_hash h;
	const player &p = Players[Player_num];
	h.add(p.score);
	h.add(p.lives);
	h.add(p.num_kills_level);
	if (ConsoleObject)
	{
		h.add(ConsoleObject->segnum);
		h.add(ConsoleObject->pos);
		h.add(ConsoleObject->orient);
		h.add(ConsoleObject->shields);
		h.add(ConsoleObject->ctype.player_info.energy);
		h.add(ConsoleObject->ctype.player_info.powerup_flags);
	}
	return h.value();
}

void log_state(const char *what, const char *filename)
{
	con_printf(CON_DEBUG, "%s %s, level state %016llx, ship %016llx", what, filename, level_hash(), ship_hash());
}

} // namespace

// Also changes the running game: morphing robots are completed before they are written. The
// description may be null and the thumbnail empty.
std::vector<uint8_t> state_write_game(const char *description, std::span<const uint8_t> thumbnail)
{
	file_bytes out;
	// The AI block alone is some 110 kB.
	out.b.reserve(128 * 1024 + 64 * Segments.get_count() + 264 * Objects.get_count());
	out.bytes(STATE_SIGNATURE, 4);
	out.i32(STATE_VERSION);
	if (coop_game())
	{
		out.i32(state_game_id);
		out.text(Players[Player_num].callsign.data(), CALLSIGN_LEN + 1);
	}
	out.text(description, STATE_DESCRIPTION_LEN);
	// A missing or wrongly sized picture becomes zeros of the same length, so the fields behind it
	// stay at their places; the copy made before a restore relies on this.
	if (thumbnail.size() == STATE_THUMBNAIL_W * STATE_THUMBNAIL_H)
		out.bytes(thumbnail.data(), thumbnail.size());
	else
		out.zeros(STATE_THUMBNAIL_W * STATE_THUMBNAIL_H);
#if VK_GAME == 2
	// Stored with the picture so that read_slot can remap its colours under a different palette.
	for (const rgb_t &c : gr_palette)
	{
		out.u8(c.r);
		out.u8(c.g);
		out.u8(c.b);
	}
#endif // VK_GAME == 2
	out.i32(0);
	out.text(Current_mission ? Current_mission->file_name() : "", 9);
	out.i32(Current_level_num);
	out.i32(Next_level_num);
	out.i32(0);
	finish_morphs();
	const player &plr = Players[Player_num];
	// A player without an object is written with an empty ship and no shields.
	const object *const ship = plr.objnum < Objects.get_count() ? &Objects.data()[plr.objnum] : nullptr;
	const player_info no_ship{};
	const player_info &pi = ship ? ship->ctype.player_info : no_ship;
	write_player(out, plr, pi, ship ? ship->shields : 0);
	out.u8(pi.Primary_weapon);
	out.u8(static_cast<uint8_t>(pi.Secondary_weapon));
	out.i32(Difficulty_level);
	out.i32(cheats.enabled);
#if VK_GAME == 1
	out.i32(cheats.turbo);
#endif // VK_GAME == 1
	out.i32(static_cast<int32_t>(Objects.get_count()));
	// Empty slots are written too, since walls, robots and players refer to objects by number.
	for (unsigned i = 0; i < Objects.get_count(); ++i)
	{
		// Zeroed first, because the record goes out as raw bytes with whatever the conversion did
		// not set.
		object_rw rw{};
		multi_object_to_object_rw(Objects.data()[i], rw);
		out.bytes(&rw, sizeof(rw));
	}
	out.i32(static_cast<int32_t>(Walls.get_count()));
	for (unsigned i = 0; i < Walls.get_count(); ++i)
		wall_write(out.b, Walls.data()[i]);
#if VK_GAME == 2
	// The whole table is written, unused entries included; those carry -1 as their segment.
	out.i32(static_cast<int32_t>(MAX_EXPLODING_WALLS));
	for (const expl_wall &e : expl_wall_list)
	{
		out.i32(e.segnum == segment_none ? -1 : e.segnum);
		out.i32(e.sidenum);
		out.i32(e.time);
	}
#endif // VK_GAME == 2
	out.i32(static_cast<int32_t>(Num_open_doors));
	for (unsigned i = 0; i < Num_open_doors; ++i)
		out.record(ActiveDoors[i]);
#if VK_GAME == 2
	out.i32(static_cast<int32_t>(Num_cloaking_walls));
	for (unsigned i = 0; i < Num_cloaking_walls; ++i)
		out.record(CloakingWalls[i]);
#endif // VK_GAME == 2
	out.i32(static_cast<int32_t>(Triggers.get_count()));
	for (unsigned i = 0; i < Triggers.get_count(); ++i)
		trigger_write(out.b, Triggers.data()[i]);
	// No count is written here: the reader takes it from the level named in the head.
	for (unsigned i = 0; i < Segments.get_count(); ++i)
		for (const side &sd : Segments.data()[i].sides)
		{
			out.i16(static_cast<int16_t>(sd.wall_num));
			out.i16(sd.tmap_num);
			out.i16(sd.tmap_num2);
		}
	out.i32(Control_center_destroyed);
#if VK_GAME == 2
	out.i32(Countdown_timer);
#else
	out.i32(Countdown_seconds_left);
#endif // VK_GAME == 2
	out.i32(static_cast<int32_t>(Num_robot_centers));
	for (unsigned i = 0; i < Num_robot_centers; ++i)
		matcen_info_write(out.b, RobotCenters[i], STATE_MATCEN_VERSION);
	out.record(ControlCenterTriggers);
	out.i32(static_cast<int32_t>(Num_fuelcenters));
	for (unsigned i = 0; i < Num_fuelcenters; ++i)
	{
		// The timer is changed in a copy, so the live station stays as it is; the reader takes its
		// countdown from this record.
		FuelCenter c = Station[i];
#if VK_GAME == 1
		if (c.Type == SEGMENT_IS_CONTROLCEN)
			c.Timer = Countdown_timer;
#endif // VK_GAME == 1
		out.record(c);
	}
	out.i32(Control_center_been_hit);
	out.i32(Control_center_player_been_seen);
	out.i32(Control_center_next_fire_time);
	out.i32(Control_center_present);
	out.i32(static_cast<int16_t>(Dead_controlcen_object_num));
	ai_save_state(out.b);
	out.bytes(Automap_visited.data(), level_field_size());
	out.i32(state_game_id);
	out.i32(cheats.rapidfire);
#if VK_GAME == 2
	out.i32(0);
	out.i32(0);
	for (const uint16_t m : MarkerObject)
		out.i32(m == object_none ? static_cast<int32_t>(0xffff) : m);
	out.zeros(144);
	// Each text up to its zero byte and zeros after it, so that what an
	// edit left past the end never reaches the file.
	for (const marker_message_text_t &t : MarkerMessage)
	{
		const auto end = std::find(t.begin(), t.begin() + (t.size() - 1), 0);
		const std::size_t n = static_cast<std::size_t>(end - t.begin());
		out.bytes(t.data(), n);
		out.zeros(t.size() - n);
	}
	out.i32(Afterburner_charge);
	out.bytes(pi.Primary_last_was_super.data(), 5);
	out.zeros(5);
	out.bytes(pi.Secondary_last_was_super.data(), 5);
	out.zeros(5);
	out.i32(Flash_effect);
	out.i32(relative_time(Time_flash_last_played));
	out.i32(PaletteRedAdd);
	out.i32(PaletteGreenAdd);
	out.i32(PaletteBlueAdd);
	// The field can be longer than the level has segments; the rest is filled with zeros.
	for (std::size_t i = 0; i < level_field_size(); ++i)
		out.u8(i < Segments.get_count() ? Segments.data()[i].light_subtracted : 0);
	out.i32(First_secret_visit);
	out.i32(pi.Omega_charge);
#else
	out.i32(0);
	out.i32(0);
	out.i32(cheats.ghostphysics);
	out.i32(0);
#endif // VK_GAME == 2
	if (coop_game())
	{
		// Each player with its own ship's state, so that every ship comes
		// back as it was.
		for (unsigned i = 0; i < MAX_PLAYERS; ++i)
		{
			// The object is used only if it is a ship or a ghost; a player whose number points at
			// something else is written with an empty ship.
			const object *const s = Players[i].objnum < Objects.get_count() && (Objects.data()[Players[i].objnum].type == OBJ_PLAYER || Objects.data()[Players[i].objnum].type == OBJ_GHOST) ? &Objects.data()[Players[i].objnum] : nullptr;
			write_player(out, Players[i], s ? s->ctype.player_info : no_ship, s ? s->shields : 0);
		}
		out.text(Netgame.mission_title.data(), 26);
		out.text(Netgame.mission_name.data(), 9);
		out.i32(Netgame.levelnum);
		out.u8(Netgame.difficulty);
		out.u8(Netgame.game_status);
		out.u8(Netgame.numplayers);
		out.u8(Netgame.max_numplayers);
		out.u8(Netgame.numconnected);
		out.i32(Netgame.level_time);
	}
	// The vector is a member of a local object, which return alone would copy; the move hands its
	// memory over.
	return std::move(out.b);
}

std::string state_restore_level(std::span<const uint8_t> file, secret_restore kind)
{
	// The caller must have loaded the file's level already; the mission and level in the head are
	// not compared with it here.
	return restore_bytes(file, kind, false);
}

bool state_save_all_sub(const char *filename, const char *desc)
{
	// The clock stands still while the view is drawn and the file written, so saving costs no game
	// time.
	const pause_game_world_time pause;
	std::vector<uint8_t> thumb(STATE_THUMBNAIL_W * STATE_THUMBNAIL_H, 0);
	state_read_thumbnail(thumb);
	// The whole game is in memory before the file is opened, so a failure to write cannot leave it
	// half put together.
	const std::vector<uint8_t> bytes = state_write_game(desc, thumb);
	PHYSFSX_atomic_file f(filename);
	f.write(bytes.data(), bytes.size());
	if (f.commit() != PHYSFSX_write_result::ok)
	{
		con_printf(CON_URGENT, "Saving %s failed: %s", filename, f.error());
		if (grd_curscreen)
			nm_messagebox_str(nullptr, cstring_tie<5>(Text_string[TXT_OK]), "Error writing savegame.\nPossibly out of disk\nspace.");
		return false;
	}
	log_state("Saved", filename);
	return true;
}

// Reads the head alone and loads nothing. On false, mission and level keep their values; in a
// co-operative game another pilot's file gives false too.
bool state_get_level(const char *filename, std::string &mission, int &level)
{
	std::vector<uint8_t> file;
	if (!read_file(filename, file))
		return false;
	serial::byte_reader r(file);
	file_reader f{r, false};
	try
	{
		const saved_head h = read_head(f);
		mission = h.mission;
		level = h.level;
		return true;
	}
	catch (const bad_file &)
	{
		return false;
	}
	catch (const serial::end_of_data &)
	{
		return false;
	}
}

int state_restore_all_sub(const char *filename, secret_restore kind)
{
	std::vector<uint8_t> file;
	if (!read_file(filename, file))
		return 0;
	// What the running game goes back to when the file does not fit its
	// level.
	const bool in_game = Game_wind != nullptr;
	// Filled only when a game is running; it must be written now, because loading the new level
	// replaces the state.
	std::vector<uint8_t> before;
	if (in_game)
		before = state_write_game("", {});
	{
		serial::byte_reader r(file);
		file_reader f{r, false};
		try
		{
			// A trial reading of the head, whose result is dropped: a file refused here has not
			// yet touched the level. restore_bytes reads it again from the start.
			read_head(f);
		}
		catch (const bad_file &e)
		{
			refuse_message(filename, e.why);
			return 0;
		}
		catch (const serial::end_of_data &e)
		{
			refuse_message(filename, describe(e, file.size()));
			return 0;
		}
	}
	const std::string why = restore_bytes(file, kind, true);
	if (!why.empty())
	{
		// The old game is brought back as an ordinary restore, with its level loaded anew. With no
		// game before, a window opened by the failed load is closed, which leaves the menu.
		if (in_game)
			restore_bytes(before, secret_restore::none, true);
		else if (Game_wind)
			vkc::window_close(Game_wind);
		refuse_message(filename, why);
		show_game_window();
		reset_time();
		return 0;
	}
	log_state("Restored", filename);
	show_game_window();
	// Loading took real time, which must not count as one long frame of the restored game.
	reset_time();
	return 1;
}

} // namespace vks
