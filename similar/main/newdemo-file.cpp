/*
 * The demo file's records read from and written to bytes: the header, the
 * object record, every event's payload, the wall block and the tail block.
 * The recorder, playback and the byte-order converter all go through
 * these, so the three agree on the layout.
 */
#include "newdemo.h"

#include "playership.h"
#include "polyobj.h"
#include "powerup.h"
#include "robot.h"
#include "wall.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

namespace vks
{

namespace
{

// A remaining life of 255 stored seconds or more: the object never expires.
constexpr fix DEMO_IMMORTAL = 0x3FFFFFFF;

bool network(int32_t game_mode)
{
	return (game_mode & DEMO_GM_NETWORK) != 0;
}

// The count byte comes first, since the reader sizes its vector from it. Whether a player carries
// a score or the two kill counts depends on game_mode alone and nothing in the entry marks it, so
// read_players must be given the same mode or each entry after the first is read from the wrong
// offset.
void write_players(demo_writer &w, const std::vector<demo_player> &players, int32_t game_mode)
{
	w.u8(static_cast<uint8_t>(players.size()));
	for (const demo_player &p : players)
	{
		w.string(p.callsign.data());
		w.u8(p.connected);
		if (game_mode & DEMO_GM_MULTI_COOP)
			w.s32(p.score);
		else
		{
			w.s16(p.net_killed_total);
			w.s16(p.net_kills_total);
		}
	}
}

void read_players(demo_reader &r, std::vector<demo_player> &players, int32_t game_mode)
{
	const unsigned n = r.u8();
	// A single byte can claim up to 255 players, so the limit is checked before the vector is
	// sized and before an entry is read.
	if (n > MAX_PLAYER_RECORDS)
		throw demo_bad_read("too many players");
	// Replaces whatever the vector held. The fields that this game mode does not store stay at
	// their defaults: the kill counts in a cooperative game, the score otherwise.
	players.assign(n, {});
	for (demo_player &p : players)
	{
		r.string(p.callsign);
		p.connected = r.u8();
		if (game_mode & DEMO_GM_MULTI_COOP)
			p.score = r.s32();
		else
		{
			p.net_killed_total = r.s16();
			p.net_kills_total = r.s16();
		}
	}
}

// Whether an object record of this kind carries field 10 and 11.
bool stores_control(uint8_t type)
{
	// The five kinds named here have their control type and size worked out by the reader from the
	// kind and the tables. All others store control type, movement type and size. A powerup is in
	// between: it still stores its movement type as a single byte.
	return type != OBJ_HOSTAGE && type != OBJ_ROBOT && type != OBJ_PLAYER && type != OBJ_POWERUP && type != OBJ_CLUTTER;
}

bool polygon_render(uint8_t render_type)
{
	return render_type == RT_POLYOBJ || render_type == RT_MORPH;
}

// The robot's boss flag, or a bad read for a robot type outside the table.
bool robot_is_boss(const demo_tables &t, uint8_t id)
{
	// The table answers -1 for an id it does not have. That must not pass for "not a boss",
	// because the answer decides whether the record holds a cloak byte.
	const int b = t.robot_is_boss(id);
	if (b < 0)
		throw demo_bad_read("robot type outside the table");
	return b != 0;
}

int submodels(const demo_tables &t, int32_t model)
{
	// A negative model is turned into -1 before the cast, which would otherwise make it a huge
	// index. The upper limit keeps the joint loops within MAX_SUBMODELS, the number of angles for
	// which MAX_OBJECT_RECORD has room.
	const int n = model < 0 ? -1 : t.model_submodels(static_cast<unsigned>(model));
	if (n < 0 || n > static_cast<int>(MAX_SUBMODELS))
		throw demo_bad_read("model outside the table");
	return n;
}

bool stores_joints(const demo_object &o)
{
	return polygon_render(o.render_type) && o.type != OBJ_PLAYER && o.type != OBJ_DEBRIS;
}

bool stores_model(const demo_object &o)
{
	// Robots, players and clutter leave the model number out because demo_read_object derives it:
	// a robot's from the robot table, a player's from player_model, a clutter object's from its
	// id.
	return polygon_render(o.render_type) && o.type != OBJ_ROBOT && o.type != OBJ_PLAYER && o.type != OBJ_CLUTTER;
}

bool stores_animation(uint8_t render_type)
{
	return render_type == RT_FIREBALL || render_type == RT_HOSTAGE || render_type == RT_POWERUP || render_type == RT_WEAPON_VCLIP;
}

} // namespace

bool operator==(const demo_player &a, const demo_player &b)
{
	// Callsigns are compared up to their terminating zero, so leftover bytes behind it do not make
	// two players differ. Both callsigns must be terminated.
	return std::strcmp(a.callsign.data(), b.callsign.data()) == 0 && a.connected == b.connected && a.score == b.score && a.net_killed_total == b.net_killed_total && a.net_kills_total == b.net_kills_total;
}

vms_vector demo_reader::vector()
{
	vms_vector v;
	v.x = s32();
	v.y = s32();
	v.z = s32();
	return v;
}

vms_angvec demo_reader::angvec()
{
	vms_angvec a;
	a.p = s16();
	a.b = s16();
	a.h = s16();
	return a;
}

// Takes the whole stored string from the input even when dest is too small or empty, so the next
// field is still read from the right place. Text that does not fit is cut, and the rest of a
// non-empty dest is filled with zeros, which also terminates it.
void demo_reader::string(std::span<char> dest)
{
	const std::size_t n = u8();
	const auto text = m_r.bytes(n);
	// The last byte is the terminating zero.
	std::size_t len = 0;
	// Stops at an early zero or before the last byte, whichever comes first. "abc" is stored with
	// length 4, so len ends at 3; a length of 0 or 1 gives an empty string without looking at the
	// text.
	while (len + 1 < n && text[len])
		++len;
	if (dest.empty())
		return;
	len = std::min(len, dest.size() - 1);
	std::copy_n(text.begin(), len, dest.begin());
	std::fill(dest.begin() + static_cast<std::ptrdiff_t>(len), dest.end(), 0);
}

std::string demo_reader::string()
{
	const std::size_t n = u8();
	const auto text = m_r.bytes(n);
	// The last byte is the terminating zero.
	std::size_t len = 0;
	while (len + 1 < n && text[len])
		++len;
	return std::string(reinterpret_cast<const char *>(text.data()), len);
}

void demo_writer::vector(const vms_vector &v)
{
	// The three components are stored in one block of 12 bytes, at offsets 0, 4 and 8, in the
	// order in which demo_reader::vector takes them back.
	uint8_t *const p = grow(12);
	put32(p, v.x);
	put32(p + 4, v.y);
	put32(p + 8, v.z);
}

void demo_writer::angvec(const vms_angvec &a)
{
	s16(a.p);
	s16(a.b);
	s16(a.h);
}

void demo_writer::string(const char *text)
{
	// The length byte counts the terminating zero too, so the text is cut at 254 characters to
	// keep the sum within 255. An empty text is written as the two bytes 1 and 0.
	const std::size_t len = std::min<std::size_t>(std::strlen(text), 254);
	u8(static_cast<uint8_t>(len + 1));
	std::copy_n(reinterpret_cast<const uint8_t *>(text), len, grow(len));
	u8(0);
}

void demo_write_header(demo_writer &w, const demo_header &h)
{
	w.s8(h.version);
	w.s8(h.game_type);
	w.s32(h.game_time);
	// The mode has to come before the fields that depend on it: its bits decide whether team names
	// follow, and whether a player list or a single score does.
	w.s32(h.game_mode);
	if (h.game_mode & DEMO_GM_TEAM)
	{
		w.u8(h.team_vector);
		w.string(h.team_names[0].data());
		w.string(h.team_names[1].data());
	}
	if (network(h.game_mode))
		write_players(w, h.players, h.game_mode);
	else
		w.s32(h.score);
	for (int16_t a : h.primary_ammo)
		w.s16(a);
	for (int16_t a : h.secondary_ammo)
		w.s16(a);
	w.u8(h.laser_level);
	w.string(h.mission.data());
	w.u8(h.energy);
	w.u8(h.shields);
	w.s32(h.flags);
	w.u8(h.primary);
	w.u8(h.secondary);
}

bool demo_is_shareware(const demo_header &h)
{
#if VK_GAME == 1
	return h.version == DEMO_VERSION_SHAREWARE && h.game_type == DEMO_GAME_TYPE_SHAREWARE;
#else
	(void)h;
	return false;
#endif // VK_GAME == 1
}

void demo_read_header(demo_reader &r, demo_header &h)
{
	h.version = r.s8();
	h.game_type = r.s8();
	h.game_time = r.s32();
	h.game_mode = r.s32();
	// Not every path below fills the list: a game without the network bit stores only a score, and
	// a shareware network game has no list at all. Clearing it here keeps players of an earlier
	// read from surviving.
	h.players.clear();
	// Can only be asked once version and game_type have been read, and must be known before the
	// team names and the player list, both of which a shareware header lacks.
	const bool shareware = demo_is_shareware(h);
	if (h.game_mode & DEMO_GM_TEAM)
	{
		h.team_vector = r.u8();
		if (!shareware)
		{
			r.string(h.team_names[0]);
			r.string(h.team_names[1]);
		}
	}
	if (network(h.game_mode))
	{
		if (!shareware)
			read_players(r, h.players, h.game_mode);
	}
	else
		h.score = r.s32();
	for (int16_t &a : h.primary_ammo)
		a = r.s16();
	for (int16_t &a : h.secondary_ammo)
		a = r.s16();
	h.laser_level = r.u8();
	r.string(h.mission);
	h.energy = r.u8();
	h.shields = r.u8();
	h.flags = r.s32();
	h.primary = r.u8();
	h.secondary = r.u8();
	if (shareware)
	{
		// The first frame's new-level event, or the true secondary weapon.
		const std::size_t at = r.tell();
		// One byte is read ahead to tell two layouts apart. If it is the new-level code it belongs
		// to the first frame, and the reader goes back to before it.
		const uint8_t extra = r.u8();
		if (extra == DEMO_EV_NEW_LEVEL)
			r.seek(at);
		else
		{
			// Here the header held one byte more than was assumed, so these values were each read
			// one byte early and move along by one. The order matters: energy takes the old
			// shields before shields is overwritten, and primary takes the old secondary before
			// that is replaced.
			h.energy = h.shields;
			h.shields = static_cast<uint8_t>(h.flags);
			h.primary = h.secondary;
			h.secondary = extra;
		}
	}
}

// The lambdas look at the game's global tables each time they are called, so they follow later
// changes to them, while player_model is copied once, here. A robot or model lookup outside its
// table gives -1, which the object code turns into a bad read; a radius or size lookup gives 0 and
// is accepted.
demo_tables demo_live_tables()
{
	demo_tables t;
	t.robot_is_boss = [](unsigned id) -> int
	{
		return id < N_robot_types ? Robot_info[id].boss_flag != 0 : -1;
	};
	t.robot_model = [](unsigned id) -> int
	{
		return id < N_robot_types ? Robot_info[id].model_num : -1;
	};
	t.robot_cloaks = [](unsigned id) -> int
	{
		return id < N_robot_types ? Robot_info[id].cloak_type != 0 : -1;
	};
	t.model_submodels = [](unsigned model) -> int
	{
		return model < N_polygon_models ? static_cast<int>(Polygon_models[model].n_models) : -1;
	};
	t.model_radius = [](unsigned model) -> fix
	{
		return model < N_polygon_models ? Polygon_models[model].rad : 0;
	};
	t.powerup_size = [](unsigned id) -> fix
	{
		return id < N_powerup_types ? Powerup_info[id].size : 0;
	};
	t.player_model = only_player_ship.model_num;
	return t;
}

// Gives the life an object would have after being written and read back, without going through
// bytes. The low 12 bits are lost: 0x5800 is stored as 5 and comes back as 0x5000. Negative values
// become 0, and 0xFF000 or more is stored as 255 and comes back as DEMO_IMMORTAL. Weapons drawn as
// RT_WEAPON_VCLIP store all 32 bits and are unchanged.
fix demo_stored_life(const demo_object &o, fix lifeleft)
{
	if (o.type == OBJ_WEAPON && o.render_type == RT_WEAPON_VCLIP)
		return lifeleft;
	const int stored = std::clamp(lifeleft >> 12, 0, 255);
	return stored == 255 ? DEMO_IMMORTAL : stored << 12;
}

namespace
{

// The control and movement types the reader gives the kinds whose record
// leaves them out; the writer follows the same layout.
void reader_defaults(uint8_t type, uint8_t id, uint8_t &control_type, uint8_t &movement_type)
{
	switch (type)
	{
	case OBJ_ROBOT:
		control_type = CT_AI;
		movement_type = DEMO_VERSION == 15 && id == 65 ? MT_NONE : MT_PHYSICS;
		break;
	case OBJ_HOSTAGE:
		control_type = CT_POWERUP;
		movement_type = MT_NONE;
		break;
	case OBJ_PLAYER:
		control_type = CT_NONE;
		movement_type = MT_PHYSICS;
		break;
	case OBJ_POWERUP:
		control_type = CT_POWERUP;
		break;
	case OBJ_CLUTTER:
		control_type = CT_NONE;
		movement_type = MT_NONE;
		break;
	}
}

} // namespace

namespace
{

// The longest object record: a polygon model with every field and the
// joint angles of MAX_SUBMODELS submodels.
constexpr std::size_t MAX_OBJECT_RECORD = 4 + 2 + 9 + 3 * 2 + 2 + 3 * 2 + 2 + 4 + 1 + 12 + 4 + 1 + 2 * 12 + (4 + 4 + 2) + (4 + 4) + MAX_SUBMODELS * 6 + 4;

// Stores an object record's fields one after another into room the
// writer reserved for the longest record.
struct record_cursor
{
	// The next byte to fill. Nothing here checks for the end of the room, so a field added to
	// write_object_fields must also be counted in MAX_OBJECT_RECORD.
	uint8_t *p;
	void u8(uint8_t v) { *p++ = v; }
	void s8(int8_t v) { *p++ = static_cast<uint8_t>(v); }
	// Little-endian: on such a machine a value's own bytes.
	template <typename T>
	void put(T v)
	{
		using U = std::make_unsigned_t<T>;
		// Unsigned, so that the shift on a big-endian machine brings in zeros instead of copies of
		// the sign bit. Both branches give the same bytes: 0x1234 becomes 34 12.
		auto u = static_cast<U>(v);
		if constexpr (std::endian::native == std::endian::little)
			std::memcpy(p, &u, sizeof u);
		else
			for (std::size_t i = 0; i < sizeof u; ++i, u = static_cast<U>(u >> 8))
				p[i] = static_cast<uint8_t>(u);
		p += sizeof u;
	}
	void s16(int16_t v) { put(v); }
	void s32(int32_t v) { put(v); }
	void vector(const vms_vector &v)
	{
		s32(v.x);
		s32(v.y);
		s32(v.z);
	}
	void angvec(const vms_angvec &a)
	{
		s16(a.p);
		s16(a.b);
		s16(a.h);
	}
};

void write_object_fields(record_cursor &w, const demo_object &o, const demo_tables &t)
{
	// The control and movement the reader gives the kinds that store none;
	// the record itself is not copied.
	uint8_t control_type = o.control_type, movement_type = o.movement_type;
	// The branches below test these local values and not the object's own. A robot whose live
	// movement type is MT_SPINNING is therefore still written with velocity and thrust, if the
	// reader will assume MT_PHYSICS for it.
	reader_defaults(o.type, o.id, control_type, movement_type);
	w.u8(o.render_type);
	w.u8(o.type);
	// An object that is not drawn takes just these two bytes. A camera is the exception and gets a
	// full record.
	if (o.render_type == RT_NONE && o.type != OBJ_CAMERA)
		return;
	w.u8(o.id);
	w.u8(o.flags);
	w.s16(o.signature);
	if (o.render_type == RT_POLYOBJ || o.render_type == RT_HOSTAGE || o.render_type == RT_MORPH || o.type == OBJ_CAMERA)
		for (int8_t b : o.bytemat)
			w.s8(b);
	w.s16(o.xo);
	w.s16(o.yo);
	w.s16(o.zo);
	w.s16(o.segment);
	w.s16(o.velx);
	w.s16(o.vely);
	w.s16(o.velz);
	if (stores_control(o.type))
	{
		w.u8(control_type);
		w.u8(movement_type);
		w.s32(o.size);
	}
	if (o.type == OBJ_POWERUP)
		w.u8(movement_type);
	w.vector(o.last_pos);
	if (o.type == OBJ_WEAPON && o.render_type == RT_WEAPON_VCLIP)
		w.s32(o.lifeleft);
	else
		w.u8(static_cast<uint8_t>(std::clamp(o.lifeleft >> 12, 0, 255)));
	// The cloak byte exists only when the tables say this demo has it and the robot type is a
	// boss. The reader makes the same test, so both sides need tables that agree on boss types.
	if (o.type == OBJ_ROBOT && t.boss_cloak_byte && robot_is_boss(t, o.id))
		w.u8(o.boss_cloaked);
	if (movement_type == MT_PHYSICS)
	{
		w.vector(o.velocity);
		w.vector(o.thrust);
	}
	else if (movement_type == MT_SPINNING)
		w.vector(o.spin_rate);
	if (control_type == CT_LIGHT)
		w.s32(o.light_intensity);
	else if (control_type == CT_EXPLOSION)
	{
		w.s32(o.spawn_time);
		w.s32(o.delete_time);
		w.s16(o.delete_objnum);
	}
	if (stores_animation(o.render_type))
	{
		w.s32(o.vclip_num);
		w.s32(o.frametime);
		w.u8(o.framenum);
	}
	else if (polygon_render(o.render_type))
	{
		if (stores_model(o))
		{
			w.s32(o.model_num);
			w.s32(o.subobj_flags);
		}
		if (stores_joints(o))
		{
			// The count of the model the reader takes: a robot's is its
			// type's, a clutter object's its id.
			const int32_t model = o.type == OBJ_ROBOT ? t.robot_model(o.id) : o.type == OBJ_CLUTTER ? o.id
			                                                                                        : o.model_num;
			// Throws for a model outside the tables. By then part of the record is in the reserved
			// room, but demo_write_object has not yet committed it.
			const int n = submodels(t, model);
			for (int i = 0; i < n; ++i)
				w.angvec(o.anim_angles[static_cast<std::size_t>(i)]);
		}
		w.s32(o.tmap_override);
	}
}

} // namespace

// A record that cannot be written (a model outside the tables) leaves
// nothing of itself behind.
void demo_write_object(demo_writer &w, const demo_object &o, const demo_tables &t)
{
	record_cursor c{w.reserve(MAX_OBJECT_RECORD)};
	const uint8_t *const start = c.p;
	write_object_fields(c, o, t);
	// Only the bytes really filled are committed, not the full reserved length. An exception from
	// write_object_fields skips this line.
	w.commit(static_cast<std::size_t>(c.p - start));
}

void demo_read_object(demo_reader &r, demo_object &o, const demo_tables &t)
{
	// Resets everything first, because many fields are present only for some kinds. Those the
	// record leaves out and the tables do not supply keep their defaults, also after the early
	// return for an object that is not drawn.
	o = {};
	o.render_type = r.u8();
	o.type = r.u8();
	if (o.render_type == RT_NONE && o.type != OBJ_CAMERA)
		return;
	o.id = r.u8();
	o.flags = r.u8();
	o.signature = r.s16();
	if (o.render_type == RT_POLYOBJ || o.render_type == RT_HOSTAGE || o.render_type == RT_MORPH || o.type == OBJ_CAMERA)
		for (int8_t &b : o.bytemat)
			b = r.s8();
	o.xo = r.s16();
	o.yo = r.s16();
	o.zo = r.s16();
	o.segment = r.s16();
	o.velx = r.s16();
	o.vely = r.s16();
	o.velz = r.s16();
	if (stores_control(o.type))
	{
		o.control_type = r.u8();
		o.movement_type = r.u8();
		o.size = r.s32();
	}
	else
		switch (o.type)
		{
		case OBJ_ROBOT:
		{
			o.control_type = CT_AI;
			o.movement_type = DEMO_VERSION == 15 && o.id == 65 ? MT_NONE : MT_PHYSICS;
			const int model = t.robot_model(o.id);
			if (model < 0)
				throw demo_bad_read("robot type outside the table");
			// Has to be set before the joint angles are reached: a robot's record holds no model
			// number, and the count of angles is looked up from this one.
			o.model_num = model;
			o.size = t.model_radius(static_cast<unsigned>(model));
			o.cloak_flag = t.robot_cloaks(o.id) > 0;
			break;
		}
		case OBJ_HOSTAGE:
			o.control_type = CT_POWERUP;
			o.movement_type = MT_NONE;
			o.size = 0x50000;
			break;
		case OBJ_PLAYER:
			o.control_type = CT_NONE;
			o.movement_type = MT_PHYSICS;
			o.model_num = t.player_model;
			o.size = t.player_model < 0 ? 0 : t.model_radius(static_cast<unsigned>(t.player_model));
			break;
		case OBJ_POWERUP:
			o.control_type = CT_POWERUP;
			o.movement_type = r.u8();
			o.size = t.powerup_size(o.id);
			break;
		case OBJ_CLUTTER:
			// A clutter object's id doubles as its model number, which the joint count below
			// relies on just as the writer does.
			o.model_num = o.id;
			o.size = t.model_radius(o.id);
			break;
		}
	o.last_pos = r.vector();
	if (o.type == OBJ_WEAPON && o.render_type == RT_WEAPON_VCLIP)
		o.lifeleft = r.s32();
	else
	{
		// The inverse of the writer's shift: 5 becomes 0x5000, while 255 stands for an object that
		// does not expire and not for 0xFF000.
		const uint8_t life = r.u8();
		o.lifeleft = life == 255 ? DEMO_IMMORTAL : fix{life} << 12;
	}
	if (o.type == OBJ_ROBOT && t.boss_cloak_byte && robot_is_boss(t, o.id))
		o.boss_cloaked = r.u8();
	if (o.movement_type == MT_PHYSICS)
	{
		o.velocity = r.vector();
		o.thrust = r.vector();
	}
	else if (o.movement_type == MT_SPINNING)
		o.spin_rate = r.vector();
	if (o.control_type == CT_LIGHT)
		o.light_intensity = r.s32();
	else if (o.control_type == CT_EXPLOSION)
	{
		o.spawn_time = r.s32();
		o.delete_time = r.s32();
		o.delete_objnum = r.s16();
	}
	if (stores_animation(o.render_type))
	{
		o.vclip_num = r.s32();
		o.frametime = r.s32();
		o.framenum = r.u8();
	}
	else if (polygon_render(o.render_type))
	{
		if (stores_model(o))
		{
			o.model_num = r.s32();
			o.subobj_flags = r.s32();
		}
		if (stores_joints(o))
		{
			// The number of angles is not stored; it comes from the model tables. The demo must be
			// read with tables giving the same submodel counts as those it was written with, or
			// the fields that follow are misread.
			const int n = submodels(t, o.model_num);
			for (int i = 0; i < n; ++i)
				o.anim_angles[static_cast<std::size_t>(i)] = r.angvec();
		}
		o.tmap_override = r.s32();
	}
}

namespace
{

// The widths of the events made of integers only, in order: 1, -1 (signed
// byte), 2 or 4 bytes; 0 ends the list.
constexpr std::array<std::array<int8_t, 10>, 51> plain_layout = []
{
	// Codes not listed keep a row of zeros and so have no payload here; some of them are handled
	// by their own cases in the event functions. The longest row uses nine of the ten places, so
	// each row still ends in a 0.
	std::array<std::array<int8_t, 10>, 51> l{};
	l[DEMO_EV_SOUND] = {4};
	l[DEMO_EV_SOUND_3D] = {4, 4, 4};
	l[DEMO_EV_WALL_HIT_PROCESS] = {4, 4, 4, 4};
	l[DEMO_EV_HOSTAGE_RESCUED] = {4};
	l[DEMO_EV_SOUND_3D_ONCE] = {4, 4, 4};
	l[DEMO_EV_WALL_TOGGLE] = {4, 4};
	l[DEMO_EV_REACTOR_DESTROYED] = {4};
	l[DEMO_EV_PALETTE_EFFECT] = {2, 2, 2};
	l[DEMO_EV_PLAYER_ENERGY] = {1, 1};
	l[DEMO_EV_PLAYER_SHIELDS] = {1, 1};
	l[DEMO_EV_PLAYER_FLAGS] = {4};
	l[DEMO_EV_PLAYER_WEAPON] = {1, 1, 1};
	l[DEMO_EV_HOMING_DISTANCE] = {2};
	l[DEMO_EV_WALL_SET_TMAP_NUM1] = {2, 1, 2, 1, 2};
	l[DEMO_EV_WALL_SET_TMAP_NUM2] = {2, 1, 2, 1, 2};
	l[DEMO_EV_MULTI_CLOAK] = {1};
	l[DEMO_EV_MULTI_DECLOAK] = {1};
	l[DEMO_EV_MULTI_DEATH] = {1};
	// The second value is signed: -1 is stored as 0xFF and read back as -1, where a width of 1
	// would give 255.
	l[DEMO_EV_MULTI_KILL] = {1, -1};
	l[DEMO_EV_MULTI_RECONNECT] = {1};
	l[DEMO_EV_MULTI_DISCONNECT] = {1};
	l[DEMO_EV_MULTI_SCORE] = {1, 4};
	l[DEMO_EV_PLAYER_SCORE] = {4};
	l[DEMO_EV_PRIMARY_AMMO] = {2, 2};
	l[DEMO_EV_SECONDARY_AMMO] = {2, 2};
	l[DEMO_EV_DOOR_OPENING] = {2, 1};
	l[DEMO_EV_LASER_LEVEL] = {-1, -1};
	l[DEMO_EV_PLAYER_AFTERBURNER] = {1, 1};
	l[DEMO_EV_CLOAKING_WALL] = {1, 1, 1, 1, 1, 2, 2, 2, 2};
	l[DEMO_EV_UNUSED_45] = {4};
	l[DEMO_EV_SECRET_EXIT] = {4};
	l[DEMO_EV_LINK_SOUND_TO_OBJECT] = {4, 4, 4, 4, 4, 4};
	l[DEMO_EV_KILL_SOUND_TO_OBJECT] = {4};
	return l;
}();

// Keeps only the low bytes that fit the width, so a value outside the field's range does not come
// back as it was. Widths other than 1, -1 and 2 are written as 4 bytes, and the caller stops at 0
// before getting here.
void write_field(demo_writer &w, int8_t width, int32_t v)
{
	switch (width)
	{
	case 1:
		w.u8(static_cast<uint8_t>(v));
		break;
	case -1:
		w.s8(static_cast<int8_t>(v));
		break;
	case 2:
		w.s16(static_cast<int16_t>(v));
		break;
	default:
		w.s32(v);
		break;
	}
}

int32_t read_field(demo_reader &r, int8_t width)
{
	switch (width)
	{
	case 1:
		return r.u8();
	case -1:
		return r.s8();
	case 2:
		return r.s16();
	default:
		return r.s32();
	}
}

} // namespace

void demo_write_object_event(demo_writer &w, uint8_t code, int rendering, const demo_object &o, const demo_tables &t)
{
	w.u8(code);
	// The extra byte belongs to the viewer object alone, and only when DEMO_VERSION is 15.
	// demo_read_event makes the same test.
	if (code == DEMO_EV_VIEWER_OBJECT && DEMO_VERSION == 15)
		w.u8(static_cast<uint8_t>(rendering));
	demo_write_object(w, o, t);
}

void demo_write_event(demo_writer &w, const demo_event &e, const demo_tables &t)
{
	switch (e.code)
	{
	case DEMO_EV_VIEWER_OBJECT:
	case DEMO_EV_RENDER_OBJECT:
	case DEMO_EV_MORPH_FRAME:
		// Object events write their own code byte, so they must leave before the one below is
		// written. The value in v[0] reaches the file only for a viewer object.
		demo_write_object_event(w, e.code, e.v[0], e.obj, t);
		return;
	default:
		break;
	}
	w.u8(e.code);
	switch (e.code)
	{
	case DEMO_EV_TRIGGER:
		for (int i = 0; i < 4; ++i)
			w.s32(e.v[static_cast<std::size_t>(i)]);
		if (e.secret)
		{
			// The secret exit is written as an event code with a 4-byte value, the same form that
			// plain_layout gives DEMO_EV_SECRET_EXIT as an event of its own.
			w.u8(DEMO_EV_SECRET_EXIT);
			w.s32(e.v[4]);
		}
		return;
	case DEMO_EV_HUD_MESSAGE:
		w.string(e.text.c_str());
		return;
	case DEMO_EV_EFFECT_BLOWUP:
		w.s16(static_cast<int16_t>(e.v[0]));
		w.u8(static_cast<uint8_t>(e.v[1]));
		w.vector(e.point);
		return;
	case DEMO_EV_NEW_LEVEL:
		w.u8(static_cast<uint8_t>(e.v[0]));
		w.u8(static_cast<uint8_t>(e.v[1]));
		// No mark in the event says whether the wall block is there. The reader is told through
		// wall_block in its context, which has to match has_walls here.
		if (e.has_walls)
		{
			w.s32(static_cast<int32_t>(e.walls.size()));
			for (const demo_wall &d : e.walls)
			{
				w.u8(d.type);
				w.u8(d.flags);
				w.u8(d.state);
				w.s16(d.tmap_num);
				w.s16(d.tmap_num2);
			}
		}
		return;
	case DEMO_EV_MULTI_CONNECT:
		w.u8(static_cast<uint8_t>(e.v[0]));
		w.u8(static_cast<uint8_t>(e.v[1]));
		if (e.v[1] == 0)
		{
			w.string(e.old_text.c_str());
			w.s32(e.v[2]);
			w.s32(e.v[3]);
		}
		w.string(e.text.c_str());
		return;
	default:
		if (e.code < plain_layout.size())
		{
			const auto &l = plain_layout[e.code];
			for (std::size_t i = 0; i < l.size() && l[i]; ++i)
				write_field(w, l[i], e.v[i]);
		}
		return;
	}
}

void demo_read_event(demo_reader &r, demo_event &e, const demo_event_context &c)
{
	// The caller has already read the code byte and put it into e.code. It is saved because the
	// next line clears the whole event, so that nothing from the previous one remains.
	const uint8_t code = e.code;
	e = {};
	e.code = code;
	switch (code)
	{
	case DEMO_EV_VIEWER_OBJECT:
		if (DEMO_VERSION == 15)
			e.v[0] = r.u8();
		demo_read_object(r, e.obj, c.tables);
		return;
	case DEMO_EV_RENDER_OBJECT:
	case DEMO_EV_MORPH_FRAME:
		demo_read_object(r, e.obj, c.tables);
		return;
	case DEMO_EV_TRIGGER:
		for (int i = 0; i < 4; ++i)
			e.v[static_cast<std::size_t>(i)] = r.s32();
		// The four values do not show whether a secret exit follows, so the context's callback
		// decides from the first two. Without a callback the answer is no, and the bytes after the
		// trigger are left unread.
		if (c.secret_exit_trigger && c.secret_exit_trigger(e.v[0], e.v[1]))
		{
			e.secret = true;
			// Skips the DEMO_EV_SECRET_EXIT code that the writer puts before the value.
			r.u8();
			e.v[4] = r.s32();
		}
		return;
	case DEMO_EV_HUD_MESSAGE:
		e.text = r.string();
		return;
	case DEMO_EV_EFFECT_BLOWUP:
		e.v[0] = r.s16();
		e.v[1] = r.u8();
		e.point = r.vector();
		return;
	case DEMO_EV_NEW_LEVEL:
		e.v[0] = r.u8();
		e.v[1] = r.u8();
		if (c.wall_block)
		{
			// Set even when the count turns out to be 0, so that writing the event again still
			// produces the count.
			e.has_walls = true;
			const int32_t n = r.s32();
			// Checked before the resize, since a negative count would turn into an enormous size
			// when cast.
			if (n < 0 || n > static_cast<int32_t>(MAX_WALLS))
				throw demo_bad_read("wall count outside the table");
			e.walls.resize(static_cast<std::size_t>(n));
			for (demo_wall &d : e.walls)
			{
				d.type = r.u8();
				d.flags = r.u8();
				d.state = r.u8();
				d.tmap_num = r.s16();
				d.tmap_num2 = r.s16();
			}
		}
		return;
	case DEMO_EV_MULTI_CONNECT:
		e.v[0] = r.u8();
		e.v[1] = r.u8();
		// Only a zero in v[1] brings the old name and two more values. The new name comes last in
		// both forms.
		if (e.v[1] == 0)
		{
			e.old_text = r.string();
			e.v[2] = r.s32();
			e.v[3] = r.s32();
		}
		e.text = r.string();
		return;
	default:
		if (code < plain_layout.size())
		{
			// Walks the same row of widths as the writer. A code past the end of the table reads
			// nothing and leaves the values at their defaults.
			const auto &l = plain_layout[code];
			for (std::size_t i = 0; i < l.size() && l[i]; ++i)
				e.v[i] = read_field(r, l[i]);
		}
		return;
	}
}

void demo_write_tail(demo_writer &w, const demo_tail &t, int32_t game_mode)
{
	const std::size_t start = w.size();
	w.s16(t.last_frame_length);
	// Both branches take two bytes, so the fields that follow sit at the same offsets in either
	// kind of game.
	if (network(game_mode))
	{
		w.u8(t.cloak_bits);
		w.u8(0);
	}
	else
		w.s16(0);
	w.s16(0);
	w.s32(0);
	w.u8(t.energy);
	w.u8(t.shields);
	w.s32(t.flags);
	w.u8(t.primary);
	w.u8(t.secondary);
	for (int16_t a : t.primary_ammo)
		w.s16(a);
	for (int16_t a : t.secondary_ammo)
		w.s16(a);
	w.u8(t.laser_level);
	if (network(game_mode))
		write_players(w, t.players, game_mode);
	else
		w.s32(t.score);
	// Counts the bytes from last_frame_length through the player list or score, and not itself or
	// the two bytes after it. It has to be taken here, once the part of varying length is written.
	w.s16(static_cast<int16_t>(w.size() - start));
	w.u8(t.level);
	w.u8(0);
}

void demo_read_tail(demo_reader &r, demo_tail &t, int32_t game_mode)
{
	// The level stays at its default, because reading ends with the players or the score. The
	// stored length, the level and the final zero byte are left in the input for the caller.
	t = {};
	t.last_frame_length = r.s16();
	if (network(game_mode))
	{
		t.cloak_bits = r.u8();
		r.u8();
	}
	else
		r.s16();
	r.s16();
	r.s32();
	t.energy = r.u8();
	t.shields = r.u8();
	t.flags = r.s32();
	t.primary = r.u8();
	t.secondary = r.u8();
	for (int16_t &a : t.primary_ammo)
		a = r.s16();
	for (int16_t &a : t.secondary_ammo)
		a = r.s16();
	t.laser_level = r.u8();
	if (network(game_mode))
		read_players(r, t.players, game_mode);
	else
		t.score = r.s32();
}

} // namespace vks
