/*
 * The robot AI's block of a saved game: the agitation, one record per
 * object slot, the path pool, the cloaked-player sightings, the boss
 * timers, the guide robot's and thief's state and the boss segment lists.
 * Times are stored relative to the game time of saving. The reader takes
 * the whole block before it changes anything, and refuses a block that is
 * short or names segments, objects, goals or items the game does not have.
 */
#include "ai.h"

#include "frametime.h"
#include "gametime.h"
#include "physfs-serial.h"
#include "powerup.h"
#include "segment.h"
#if VK_GAME == 2
#include "escort.h"
#include "thief.h"
#endif // VK_GAME == 2

#include <algorithm>
#include <cassert>
#include <limits>
#include <memory>
#include <vector>

namespace vks
{

namespace
{

// In fix units the floor is -65536 * 18000 = -1179648000, which fits in 32 bits, so relative_time
// can return it as it stands.
constexpr fix REL_TIME_FLOOR = -F1_0 * 18000;

// An absolute time as a time relative to now, no further back than the
// floor.
int32_t relative_time(fix64 t)
{
	// The difference is taken in 64 bits, so a time far from now is cut to the range below and
	// does not wrap. A time 3 * F1_0 ago gives -196608; one 20000 * F1_0 ago gives the floor.
	const fix64 d = t - GameTime64;
	if (d < REL_TIME_FLOOR)
		return REL_TIME_FLOOR;
	if (d > std::numeric_limits<int32_t>::max())
		return std::numeric_limits<int32_t>::max();
	return static_cast<int32_t>(d);
}

// Like relative_time, but held only to the 32-bit range, so a time further back than
// REL_TIME_FLOOR keeps its distance. write_record uses it for next_misc_sound_time.
int32_t relative_time_unfloored(fix64 t)
{
	const fix64 d = t - GameTime64;
	return static_cast<int32_t>(std::clamp<fix64>(d, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The block put together before it is written at once, little-endian.
struct block_writer : serial::byte_writer
{
	// Six bytes in the order p, b, h, which block_reader::angles takes back the same way.
	void angles(const vms_angvec &a)
	{
		le_s16(a.p);
		le_s16(a.b);
		le_s16(a.h);
	}
};

// Reads the block part by part: each part's bytes come from the file at
// once, and its values through a serial::byte_reader in the block's byte
// order. A part the file cuts short clears ok, and its values and every
// later one read as 0. Each part is read to its end before the next.
class block_reader
{
      public:
	// With swap set the block's values are read as big-endian, without it as little-endian.
	block_reader(PHYSFS_File *fp, bool swap)
	    : m_fp(fp), m_swap(swap)
	{
	}
	// The block from the bytes a cursor holds, which it steps over.
	block_reader(serial::byte_reader &src, bool swap)
	    : m_fp(nullptr), m_src(&src), m_swap(swap)
	{
	}
	// Once false it is not set again, so restore_block can read every part and look at it once at
	// the end.
	bool ok = true;
	// The next n bytes of the block, as the part the values come from.
	serial::byte_reader &part(std::size_t n)
	{
		// A part left half read means that the size passed here and the values taken from it
		// disagree.
		assert(done());
		m_bytes.resize(n);
		// A cursor, when there is one, is the source: m_fp is null then and must not be reached.
		// With n 0 neither source is touched and ok stays as it is.
		if (ok && n && m_src)
		{
			if (m_src->has(n))
				m_src->copy(m_bytes);
			else
				ok = false;
		}
		else if (ok && n && PHYSFS_readBytes(m_fp, m_bytes.data(), n) != static_cast<PHYSFS_sint64>(n))
			ok = false;
		// The bytes are zeroed over the full length asked for, so callers can go on reading n
		// bytes, and a count read after a failure comes out as 0.
		if (!ok)
			std::fill(m_bytes.begin(), m_bytes.end(), 0);
		// Made anew for each part, since resize changes the number of bytes and may move them.
		m_part = serial::byte_reader(m_bytes);
		return m_part;
	}
	// Whether the part has been read to its end.
	bool done() const { return m_part.remaining() == 0; }
	uint8_t u8() { return m_part.u8(); }
	uint16_t u16() { return m_swap ? m_part.be_u16() : m_part.le_u16(); }
	int16_t i16() { return static_cast<int16_t>(u16()); }
	int32_t i32() { return m_swap ? m_part.be_s32() : m_part.le_s32(); }
	void angles(vms_angvec &a)
	{
		a.p = i16();
		a.b = i16();
		a.h = i16();
	}

      private:
	PHYSFS_File *m_fp;
	serial::byte_reader *m_src = nullptr;
	bool m_swap;
	// Must stay declared before m_part, whose initializer uses it: members are initialized in the
	// order of their declaration.
	std::vector<uint8_t> m_bytes;
	serial::byte_reader m_part{m_bytes};
};

void write_angles(block_writer &w, const std::array<vms_angvec, MAX_SUBMODELS> &a)
{
	for (const vms_angvec &v : a)
		w.angles(v);
}

void write_states(block_writer &w, const std::array<int8_t, MAX_SUBMODELS> &a)
{
	for (const int8_t v : a)
		w.u8(static_cast<uint8_t>(v));
}

// Writes AI_LOCAL_RECORD_SIZE bytes, field for field what read_record takes. A change here has to
// be made there and in that size too, or every later value of the block is read from the wrong
// place.
void write_record(block_writer &w, const ai_local &ail)
{
#if VK_GAME == 2
	w.le_s32(static_cast<int32_t>(ail.player_awareness_type));
	w.le_s32(ail.retry_count);
	w.le_s32(ail.consecutive_retries);
	w.le_s32(static_cast<int32_t>(ail.mode));
	w.le_s32(ail.previous_visibility);
	w.le_s32(ail.rapidfire_count);
	w.le_s32(ail.goal_segment);
	w.le_s32(ail.next_action_time);
	w.le_s32(ail.next_fire);
	w.le_s32(ail.next_fire2);
	w.le_s32(ail.player_awareness_time);
	w.le_s32(relative_time(ail.time_player_seen));
	w.le_s32(relative_time(ail.time_player_sound_attacked));
	w.le_s32(relative_time_unfloored(ail.next_misc_sound_time));
	w.le_s32(ail.time_since_processed);
#else
	w.u8(static_cast<uint8_t>(ail.player_awareness_type));
	w.u8(ail.retry_count);
	w.u8(ail.consecutive_retries);
	w.u8(static_cast<uint8_t>(ail.mode));
	w.u8(ail.previous_visibility);
	w.u8(ail.rapidfire_count);
	w.le_s16(static_cast<int16_t>(ail.goal_segment));
	// Two words of zero that read_record steps over; they keep the fields after them in place.
	w.le_s32(0);
	w.le_s32(0);
	w.le_s32(ail.next_action_time);
	w.le_s32(ail.next_fire);
	w.le_s32(ail.player_awareness_time);
	w.le_s32(relative_time(ail.time_player_seen));
	w.le_s32(relative_time(ail.time_player_sound_attacked));
	w.le_s32(relative_time_unfloored(ail.next_misc_sound_time));
	w.le_s32(ail.time_since_processed);
#endif // VK_GAME == 2
	write_angles(w, ail.goal_angles);
	write_angles(w, ail.delta_angles);
	write_states(w, ail.goal_state);
	write_states(w, ail.achieved_state);
}

// A record as read; whether its values fit is checked when it is applied.
struct record
{
	ai_local ail{};
	// Kept as plain numbers because a damaged block may hold values outside the enums. record_ok
	// checks them before restore_block turns them into enum values.
	uint32_t awareness = 0, mode = 0;
};

// Takes the values in the order write_record puts them. The times stay relative: no game time is
// added here or when the record is applied.
record read_record(block_reader &r)
{
	record rec;
	ai_local &a = rec.ail;
#if VK_GAME == 2
	// The block gives these small fields 32 bits each, but only the low eight are kept.
	rec.awareness = static_cast<uint8_t>(r.i32());
	a.retry_count = static_cast<uint8_t>(r.i32());
	a.consecutive_retries = static_cast<uint8_t>(r.i32());
	rec.mode = static_cast<uint8_t>(r.i32());
	a.previous_visibility = static_cast<uint8_t>(r.i32());
	a.rapidfire_count = static_cast<uint8_t>(r.i32());
	a.goal_segment = static_cast<segnum_t>(r.i32());
	a.next_action_time = r.i32();
	a.next_fire = r.i32();
	a.next_fire2 = r.i32();
	a.player_awareness_time = r.i32();
#else
	rec.awareness = r.u8();
	a.retry_count = r.u8();
	a.consecutive_retries = r.u8();
	rec.mode = r.u8();
	a.previous_visibility = r.u8();
	a.rapidfire_count = r.u8();
	// Signed 16 bits in the block; the cast to segnum_t undoes the one in write_record.
	a.goal_segment = static_cast<segnum_t>(r.i16());
	r.i32();
	r.i32();
	a.next_action_time = r.i32();
	a.next_fire = r.i32();
	a.player_awareness_time = r.i32();
#endif // VK_GAME == 2
	a.time_player_seen = r.i32();
	a.time_player_sound_attacked = r.i32();
	a.next_misc_sound_time = r.i32();
	a.time_since_processed = r.i32();
	for (vms_angvec &v : a.goal_angles)
		r.angles(v);
	for (vms_angvec &v : a.delta_angles)
		r.angles(v);
	for (int8_t &v : a.goal_state)
		v = static_cast<int8_t>(r.u8());
	for (int8_t &v : a.achieved_state)
		v = static_cast<int8_t>(r.u8());
	return rec;
}

// Callers that accept segment_none test for it before they ask here.
bool segment_ok(segnum_t s)
{
	return s < Segments.get_count();
}

#if VK_GAME == 2
constexpr uint32_t LAST_MODE = static_cast<uint32_t>(ai_mode::AIM_THIEF_WAIT);
#else
constexpr uint32_t LAST_MODE = static_cast<uint32_t>(ai_mode::AIM_OPEN_DOOR);
#endif // VK_GAME == 2

// Decides whether a record may be applied to a robot. It is not asked about slots without one,
// whose records are zeros when saved.
bool record_ok(const record &rec)
{
	if (rec.awareness > static_cast<uint32_t>(player_awareness_type_t::PA_WEAPON_ROBOT_COLLISION) || rec.mode > LAST_MODE)
		return false;
	if (rec.ail.goal_segment != segment_none && !segment_ok(rec.ail.goal_segment))
		return false;
	for (const auto *states : {&rec.ail.goal_state, &rec.ail.achieved_state})
		for (const int8_t v : *states)
			if (v < AI_STATE_NONE || v > AI_STATE_ERROR)
				return false;
	return true;
}

// Holds the boss's fields from reading until all checks have passed, so that a refused block
// leaves the globals as they were.
struct boss_state
{
	fix64 cloak_start = 0, last_teleport = 0, last_gate = 0, dying_start = 0, hit_time = 0;
	fix teleport_interval = 0, cloak_interval = 0, gate_interval = 0;
	int32_t dying = 0, dying_sound = 0;
#if VK_GAME == 1
	int32_t hit_this_frame = 0;
#endif // VK_GAME == 1
};

// A 2-byte segment number, 2 bytes of filler and three 4-byte coordinates.
constexpr std::size_t POOL_ENTRY_SIZE = 16;
#if VK_GAME == 2
// The time, the segment and three coordinates, 5 * 4 bytes.
constexpr std::size_t CLOAK_RECORD_SIZE = 20;
// The boss's eleven fields and the time it was last hit.
constexpr std::size_t BOSS_FIELDS_SIZE = 12 * 4;
#else
// The time and three coordinates, 4 * 4 bytes; this game stores no segment here.
constexpr std::size_t CLOAK_RECORD_SIZE = 16;
// The boss's eleven fields, whether it was hit this frame and a zero.
constexpr std::size_t BOSS_FIELDS_SIZE = 13 * 4;
#endif // VK_GAME == 2

} // namespace

namespace
{

block_writer save_block()
{
	block_writer w;
	w.reserve(8 + MAX_OBJECTS * AI_LOCAL_RECORD_SIZE + MAX_POINT_SEGS * POOL_ENTRY_SIZE + 1024);
	// A leading word of zero, which the reader passes over.
	w.le_s32(0);
	w.le_s32(Overall_agitation);
	// All MAX_OBJECTS slots are written, so a record is found by its object number and the table
	// has a fixed size whatever the object count. Slots without a robot are zeros.
	for (unsigned i = 0; i < MAX_OBJECTS; ++i)
	{
		const object &o = Objects.data()[i];
		if (i < Objects.get_count() && o.type == OBJ_ROBOT)
			write_record(w, o.ctype.ai_info.ail);
		else
			w.fill(AI_LOCAL_RECORD_SIZE, 0);
	}
	for (const point_seg &p : Point_segs)
	{
		// The pool is little-endian on every machine.
		w.le_u16(p.segnum);
		w.u8(0xcc);
		w.u8(0xcc);
		w.le_s32(p.point.x);
		w.le_s32(p.point.y);
		w.le_s32(p.point.z);
	}
	for (const ai_cloak_info &c : Ai_cloak_info)
	{
		w.le_s32(relative_time(c.last_time));
#if VK_GAME == 2
		w.le_s32(c.last_segment);
#endif // VK_GAME == 2
		w.le_s32(c.last_position.x);
		w.le_s32(c.last_position.y);
		w.le_s32(c.last_position.z);
	}
	w.le_s32(relative_time(Boss_cloak_start_time));
	// The end of the cloak follows from its start and the duration, so the reader drops this
	// value, as it does the duration written below.
	w.le_s32(relative_time(Boss_cloak_start_time + BOSS_CLOAK_DURATION));
	w.le_s32(relative_time(Last_teleport_time));
	w.le_s32(Boss_teleport_interval);
	w.le_s32(Boss_cloak_interval);
	w.le_s32(BOSS_CLOAK_DURATION);
	w.le_s32(relative_time(Last_gate_time));
	w.le_s32(Gate_interval);
	// 0 stands for a boss that is not dying. A death that began at this very moment would also
	// come out as 0, so it is stored as -1.
	if (Boss_dying_start_time == 0)
		w.le_s32(0);
	else
	{
		const int32_t t = relative_time(Boss_dying_start_time);
		w.le_s32(t == 0 ? -1 : t);
	}
	w.le_s32(Boss_dying);
	w.le_s32(Boss_dying_sound_playing);
#if VK_GAME == 2
	w.le_s32(relative_time(Boss_hit_time));
	w.le_s32(static_cast<int16_t>(Escort_kill_object));
	w.le_s32(relative_time(Escort_last_path_created));
	w.le_s32(Escort_goal_object);
	w.le_s32(Escort_special_goal);
	w.le_s32(Escort_goal_index);
	for (const uint8_t id : Stolen_items)
		w.u8(id);
	// How many pool entries are in use. restore_block expects it from version 15 on, and the two
	// list lengths after it from version 21 on.
	w.le_s32(static_cast<int32_t>(Point_segs_free_ptr));
	w.le_s32(static_cast<int32_t>(Boss_teleport_segs.size()));
	w.le_s32(static_cast<int32_t>(Boss_gate_segs.size()));
	// The lengths go teleport first but the lists go gate first, and the reader relies on both
	// orders.
	for (const segnum_t s : Boss_gate_segs)
		w.le_u16(s);
	for (const segnum_t s : Boss_teleport_segs)
		w.le_u16(s);
#else
	w.le_s32(Boss_hit_this_frame);
	w.le_s32(0);
#endif // VK_GAME == 2
	return w;
}

int restore_block(block_reader &r, int version);

} // namespace

// A write that falls short throws, so a return of 1 means that the whole block is in the file.
int ai_save_state(PHYSFS_File *fp)
{
	const block_writer w = save_block();
	if (PHYSFS_writeBytes(fp, w.bytes().data(), w.bytes().size()) != static_cast<PHYSFS_sint64>(w.bytes().size()))
		throw PHYSFSX_short_write(fp);
	return 1;
}

// Appends the block to out and leaves what out already holds in place.
int ai_save_state(std::vector<uint8_t> &out)
{
	const block_writer w = save_block();
	out.insert(out.end(), w.bytes().begin(), w.bytes().end());
	return 1;
}

int ai_restore_state(PHYSFS_File *fp, int version, int swap)
{
	block_reader r{fp, swap != 0};
	return restore_block(r, version);
}

int ai_restore_state(serial::byte_reader &in, int version, int swap)
{
	block_reader r{in, swap != 0};
	return restore_block(r, version);
}

namespace
{

// Returns 1 when the block is applied and 0 when it is refused. The level's segments and the saved
// game's objects must be loaded first: the checks use the segment count, and each robot's type,
// hide_index and path_length come from the object table.
int restore_block(block_reader &r, int version)
{
	r.part(8);
	r.i32();
	const int32_t agitation = r.i32();
	auto records = std::make_unique<std::array<record, MAX_OBJECTS>>();
	r.part(MAX_OBJECTS * AI_LOCAL_RECORD_SIZE);
	for (record &rec : *records)
		rec = read_record(r);
	auto pool = std::make_unique<std::array<point_seg, MAX_POINT_SEGS>>();
	{
		// Little-endian on every machine.
		serial::byte_reader &le = r.part(MAX_POINT_SEGS * POOL_ENTRY_SIZE);
		for (point_seg &p : *pool)
		{
			p.segnum = static_cast<segnum_t>(le.le_u16());
			le.skip(2);
			p.point.x = le.le_fix();
			p.point.y = le.le_fix();
			p.point.z = le.le_fix();
		}
	}
	std::array<ai_cloak_info, MAX_AI_CLOAK_INFO> cloak{};
	r.part(MAX_AI_CLOAK_INFO * CLOAK_RECORD_SIZE);
	for (ai_cloak_info &c : cloak)
	{
		c.last_time = r.i32();
#if VK_GAME == 2
		c.last_segment = static_cast<segnum_t>(r.i32());
#endif // VK_GAME == 2
		c.last_position.x = r.i32();
		c.last_position.y = r.i32();
		c.last_position.z = r.i32();
	}
	boss_state boss;
	r.part(BOSS_FIELDS_SIZE);
	boss.cloak_start = r.i32();
	r.i32();
	boss.last_teleport = r.i32();
	boss.teleport_interval = r.i32();
	boss.cloak_interval = r.i32();
	r.i32();
	boss.last_gate = r.i32();
	boss.gate_interval = r.i32();
	boss.dying_start = r.i32();
	boss.dying = static_cast<int8_t>(r.i32());
	boss.dying_sound = static_cast<int8_t>(r.i32());
#if VK_GAME == 2
	boss.hit_time = r.i32();
	// What versions before 8 lack: no guide-robot goal and no loot.
	int32_t kill_object = -1, goal_object = -1, special_goal = -1;
	uint16_t goal_index = 0xffff;
	fix64 last_path_created = 0;
	std::array<uint8_t, MAX_STOLEN_ITEMS> stolen;
	stolen.fill(255);
	bool keep_paths = false;
	uint32_t fill = 0;
	bool have_lists = false;
	boss_special_segment_array_t gate_segs, teleport_segs;
	// Blocks of older versions end sooner, so each further part is asked for only from the version
	// that has it.
	if (version >= 8)
	{
		r.part(5 * 4 + MAX_STOLEN_ITEMS);
		kill_object = r.i32();
		last_path_created = r.i32();
		goal_object = r.i32();
		special_goal = r.i32();
		goal_index = static_cast<uint16_t>(r.i32());
		for (uint8_t &id : stolen)
			id = r.u8();
		if (version >= 15)
		{
			r.part(4);
			const int32_t f = r.i32();
			// f may equal MAX_POINT_SEGS, which is a full pool. It bounds the loop over the pool
			// below and so must be in range first.
			if (f < 0 || static_cast<uint32_t>(f) > MAX_POINT_SEGS)
				return 0;
			fill = static_cast<uint32_t>(f);
			keep_paths = true;
			if (version >= 21)
			{
				r.part(8);
				const int32_t n_teleport = r.i32();
				const int32_t n_gate = r.i32();
				// Each length is checked before it sizes the next part and fills a list. After a
				// short read both are 0 and the next part is empty.
				if (n_teleport < 0 || n_gate < 0 || static_cast<uint32_t>(n_teleport) > MAX_BOSS_TELEPORT_SEGS || static_cast<uint32_t>(n_gate) > MAX_BOSS_TELEPORT_SEGS)
					return 0;
				r.part(2 * static_cast<std::size_t>(n_gate + n_teleport));
				for (int32_t i = 0; i < n_gate; ++i)
					gate_segs.push_back(r.u16());
				for (int32_t i = 0; i < n_teleport; ++i)
					teleport_segs.push_back(r.u16());
				have_lists = true;
			}
		}
	}
#else
	(void)version;
	boss.hit_this_frame = r.i32();
	r.i32();
	// The block does not say how full the pool is: as far as the robots'
	// paths reach.
	const bool keep_paths = true;
	uint32_t fill = 0;
	// A robot with hide_index 40 and path_length 12 uses entries 40 to 51 and raises fill to at
	// least 52. The cap at MAX_POINT_SEGS means that a path running past the pool ends beyond
	// fill, and the check below refuses it.
	for (unsigned i = 0; i < MAX_OBJECTS && i < Objects.get_count(); ++i)
	{
		const object &o = Objects.data()[i];
		const ai_static &aip = o.ctype.ai_info;
		if (o.type == OBJ_ROBOT && aip.path_length > 0 && aip.hide_index >= 0)
			fill = std::max<uint32_t>(fill, std::min<uint32_t>(MAX_POINT_SEGS, static_cast<uint32_t>(aip.hide_index) + static_cast<uint32_t>(aip.path_length)));
	}
#endif // VK_GAME == 2
	assert(r.done());
	// One test covers all parts: the zeros that stand in for missing bytes must not be taken for
	// saved values.
	if (!r.ok)
		return 0;
	// Everything is read: check it against the level before taking any.
	for (unsigned i = 0; i < MAX_OBJECTS; ++i)
	{
		const object &o = Objects.data()[i];
		if (i >= Objects.get_count() || o.type != OBJ_ROBOT)
			continue;
		if (!record_ok((*records)[i]))
			return 0;
		const ai_static &aip = o.ctype.ai_info;
		// The last entry used is hide_index + path_length - 1, so the sum may equal fill but not
		// pass it.
		if (keep_paths && aip.path_length > 0 && (aip.hide_index < 0 || static_cast<uint32_t>(aip.hide_index) + static_cast<uint32_t>(aip.path_length) > fill))
			return 0;
	}
	// Entries from fill on are left unchecked, as no path that passed the test above reaches them.
	if (keep_paths)
		for (uint32_t i = 0; i < fill; ++i)
			if (!segment_ok((*pool)[i].segnum))
				return 0;
#if VK_GAME == 2
	for (const ai_cloak_info &c : cloak)
		if (c.last_segment != segment_none && !segment_ok(c.last_segment))
			return 0;
	// -1 stands for no object.
	const auto object_ok = [](int32_t n)
	{ return n == -1 || (n >= 0 && static_cast<uint32_t>(n) < MAX_OBJECTS); };
	const auto goal_ok = [](int32_t g)
	{ return g >= -1 && g <= 24; };
	if (!object_ok(kill_object) || !goal_ok(goal_object) || !goal_ok(special_goal))
		return 0;
	// Values from 0xfffd up pass as marks; a lower one is held to the larger of the object and
	// segment limits.
	if (goal_index < 0xfffd && goal_index >= std::max<std::size_t>(MAX_OBJECTS, Segments.get_count()))
		return 0;
	for (const uint8_t id : stolen)
		if (id != 255 && id >= N_powerup_types)
			return 0;
	for (const auto *list : {&gate_segs, &teleport_segs})
		for (const segnum_t s : *list)
			if (!segment_ok(s))
				return 0;
#endif // VK_GAME == 2
	if ((boss.dying != 0 && boss.dying != 1) || (boss.dying_sound != 0 && boss.dying_sound != 1))
		return 0;
	// Apply.
	Overall_agitation = agitation;
	for (unsigned i = 0; i < MAX_OBJECTS && i < Objects.get_count(); ++i)
	{
		object &o = Objects.data()[i];
		if (o.type != OBJ_ROBOT)
			continue;
		const record &rec = (*records)[i];
		ai_local &ail = o.ctype.ai_info.ail;
		// This overwrites the whole record, including the awareness and mode that read_record left
		// at their defaults, so those two must be set after it.
		ail = rec.ail;
		ail.player_awareness_type = static_cast<player_awareness_type_t>(rec.awareness);
		ail.mode = static_cast<ai_mode>(rec.mode);
	}
	Point_segs = *pool;
	Ai_cloak_info = cloak;
	Boss_cloak_start_time = boss.cloak_start;
	Last_teleport_time = boss.last_teleport;
	Boss_teleport_interval = boss.teleport_interval;
	Boss_cloak_interval = boss.cloak_interval;
	Last_gate_time = boss.last_gate;
	Gate_interval = boss.gate_interval;
	Boss_dying_start_time = boss.dying_start;
	Boss_dying = static_cast<int8_t>(boss.dying);
	Boss_dying_sound_playing = static_cast<int8_t>(boss.dying_sound);
#if VK_GAME == 2
	Boss_hit_time = boss.hit_time;
	Escort_kill_object = kill_object == -1 ? object_none : static_cast<objnum_t>(kill_object);
	Escort_last_path_created = last_path_created;
	Escort_goal_object = static_cast<escort_goal_t>(goal_object);
	Escort_special_goal = static_cast<escort_goal_t>(special_goal);
	Escort_goal_index = goal_index;
	Stolen_items = stolen;
	// Up to version 14 the block does not tell how much of the pool is in use and its segments
	// were not checked, so the paths are reset. The early return skips no lists, since those come
	// only with version 21.
	if (!keep_paths)
	{
		ai_reset_all_paths();
		return 1;
	}
	Point_segs_free_ptr = fill;
	// Versions 15 to 20 carry no lists, and the current ones are left as they are.
	if (have_lists)
	{
		Boss_gate_segs = gate_segs;
		Boss_teleport_segs = teleport_segs;
	}
#else
	Boss_hit_this_frame = static_cast<int8_t>(boss.hit_this_frame);
	Point_segs_free_ptr = fill;
#endif // VK_GAME == 2
	return 1;
}

} // namespace

} // namespace vks
