/*
 * Demo recording and playback: the state of the recorder and the events
 * other modules record while a demo is being recorded.
 */
#pragma once

#include "vkconfig.h"
#include "maths.h"
#include "object.h"
#include "player.h"
#include "vecmat.h"
#include "segment.h"

#include "serial.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <ctime>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace vks
{

// The demo file: a header, metadata records, then frames of events, the
// end event and a tail block. Integers are in the recording machine's
// byte order (little-endian here); a file of the other order reads with
// the swapping reader and is converted before it plays.
enum demo_event_code : uint8_t
{
	DEMO_EV_EOF = 0,
	DEMO_EV_START_DEMO = 1,
	DEMO_EV_START_FRAME = 2,
	DEMO_EV_VIEWER_OBJECT = 3,
	DEMO_EV_RENDER_OBJECT = 4,
	DEMO_EV_SOUND = 5,
	DEMO_EV_SOUND_ONCE = 6,
	DEMO_EV_SOUND_3D = 7,
	DEMO_EV_WALL_HIT_PROCESS = 8,
	DEMO_EV_TRIGGER = 9,
	DEMO_EV_HOSTAGE_RESCUED = 10,
	DEMO_EV_SOUND_3D_ONCE = 11,
	DEMO_EV_MORPH_FRAME = 12,
	DEMO_EV_WALL_TOGGLE = 13,
	DEMO_EV_HUD_MESSAGE = 14,
	DEMO_EV_REACTOR_DESTROYED = 15,
	DEMO_EV_PALETTE_EFFECT = 16,
	DEMO_EV_PLAYER_ENERGY = 17,
	DEMO_EV_PLAYER_SHIELDS = 18,
	DEMO_EV_PLAYER_FLAGS = 19,
	DEMO_EV_PLAYER_WEAPON = 20,
	DEMO_EV_EFFECT_BLOWUP = 21,
	DEMO_EV_HOMING_DISTANCE = 22,
	DEMO_EV_LETTERBOX = 23,
	DEMO_EV_RESTORE_COCKPIT = 24,
	DEMO_EV_REAR_VIEW = 25,
	DEMO_EV_WALL_SET_TMAP_NUM1 = 26,
	DEMO_EV_WALL_SET_TMAP_NUM2 = 27,
	DEMO_EV_NEW_LEVEL = 28,
	DEMO_EV_MULTI_CLOAK = 29,
	DEMO_EV_MULTI_DECLOAK = 30,
	DEMO_EV_RESTORE_REAR_VIEW = 31,
	DEMO_EV_MULTI_DEATH = 32,
	DEMO_EV_MULTI_KILL = 33,
	DEMO_EV_MULTI_CONNECT = 34,
	DEMO_EV_MULTI_RECONNECT = 35,
	DEMO_EV_MULTI_DISCONNECT = 36,
	DEMO_EV_MULTI_SCORE = 37,
	DEMO_EV_PLAYER_SCORE = 38,
	DEMO_EV_PRIMARY_AMMO = 39,
	DEMO_EV_SECONDARY_AMMO = 40,
	DEMO_EV_DOOR_OPENING = 41,
	DEMO_EV_LASER_LEVEL = 42,
	DEMO_EV_PLAYER_AFTERBURNER = 43,
	DEMO_EV_CLOAKING_WALL = 44,
	DEMO_EV_UNUSED_45 = 45,
	DEMO_EV_GUIDED_START = 46,
	DEMO_EV_GUIDED_END = 47,
	DEMO_EV_SECRET_EXIT = 48,
	DEMO_EV_LINK_SOUND_TO_OBJECT = 49,
	DEMO_EV_KILL_SOUND_TO_OBJECT = 50,
};

// A demo that cannot be read: too short, or naming something outside the
// tables it is read against.
class demo_bad_read : public std::runtime_error
{
      public:
	using std::runtime_error::runtime_error;
};

// The cursor playback reads a demo with. Short reads throw
// serial::end_of_data; `swap` reads every wider integer byte-swapped.
class demo_reader
{
      public:
	demo_reader(std::span<const uint8_t> bytes, bool swap = false)
	    : m_r(bytes), m_swap(swap) {}
	uint8_t u8() { return m_r.u8(); }
	int8_t s8() { return m_r.s8(); }
	int16_t s16() { return m_swap ? m_r.be_s16() : m_r.le_s16(); }
	int32_t s32() { return m_swap ? m_r.be_s32() : m_r.le_s32(); }
	vms_vector vector();
	vms_angvec angvec();
	// A length byte and that many bytes; the text (cut before its first
	// zero) goes to dest, of which it fills at most dest.size() - 1 bytes
	// and always a terminating zero. The whole string is consumed.
	void string(std::span<char> dest);
	std::string string();
	std::size_t tell() const { return m_r.tell(); }
	std::size_t size() const { return m_r.size(); }
	void seek(std::size_t offset) { m_r.seek(offset); }
	bool swapped() const { return m_swap; }

      private:
	serial::byte_reader m_r;
	bool m_swap;
};

// The bytes a recorder or the converter puts together, in this machine's
// byte order. A frame of a few hundred object records is written field by
// field, so a value costs a bounds test and its stores: the buffer runs
// ahead of the bytes written and keeps its room when cleared.
class demo_writer
{
      public:
	void u8(uint8_t v) { *grow(1) = v; }
	void s8(int8_t v) { *grow(1) = static_cast<uint8_t>(v); }
	void s16(int16_t v)
	{
		const auto u = static_cast<uint16_t>(v);
		uint8_t *const p = grow(2);
		p[0] = static_cast<uint8_t>(u);
		p[1] = static_cast<uint8_t>(u >> 8);
	}
	void s32(int32_t v) { put32(grow(4), v); }
	void vector(const vms_vector &v);
	void angvec(const vms_angvec &a);
	// Longer texts are cut to 254 characters.
	void string(const char *text);
	void fill_zero(std::size_t n) { std::fill_n(grow(n), n, 0); }
	// Room for n more bytes at the returned pointer, for a record of at
	// most n bytes stored in place; commit(k) then counts the k bytes
	// stored (k at most n).
	uint8_t *reserve(std::size_t n)
	{
		uint8_t *const p = grow(n);
		m_n -= n;
		return p;
	}
	void commit(std::size_t k) { m_n += k; }
	const std::vector<uint8_t> &bytes() const
	{
		m_b.resize(m_n);
		return m_b;
	}
	std::size_t size() const { return m_n; }
	// Empty, keeping the room the bytes took.
	void clear() { m_n = 0; }

      private:
	uint8_t *grow(std::size_t n)
	{
		if (m_b.size() - m_n < n)
			m_b.resize(std::max(m_b.capacity(), m_n + n));
		uint8_t *const p = m_b.data() + m_n;
		m_n += n;
		return p;
	}
	static void put32(uint8_t *p, int32_t v)
	{
		const auto u = static_cast<uint32_t>(v);
		p[0] = static_cast<uint8_t>(u);
		p[1] = static_cast<uint8_t>(u >> 8);
		p[2] = static_cast<uint8_t>(u >> 16);
		p[3] = static_cast<uint8_t>(u >> 24);
	}
	mutable std::vector<uint8_t> m_b; // its size runs ahead of m_n
	std::size_t m_n = 0;
};

// One player of a network game's header or tail.
struct demo_player
{
	callsign_t callsign{};
	uint8_t connected = 0;
	int32_t score = 0;
	int16_t net_killed_total = 0, net_kills_total = 0;
};

// The header after its code byte. game_mode carries the recording
// player's number in bits 16 to 18.
struct demo_header
{
	int8_t version = DEMO_VERSION;
	int8_t game_type = DEMO_GAME_TYPE;
	int32_t game_time = 0;
	int32_t game_mode = 0;
	uint8_t team_vector = 0;
	std::array<callsign_t, 2> team_names{};
	std::vector<demo_player> players; // network games only
	int32_t score = 0;                // outside network games
	std::array<int16_t, DEMO_AMMO_ENTRIES> primary_ammo{}, secondary_ammo{};
	uint8_t laser_level = 0;
	std::array<char, 9> mission{};
	uint8_t energy = 0, shields = 0;
	int32_t flags = 0;
	uint8_t primary = 0, secondary = 0;
	bool operator==(const demo_header &) const = default;
};
bool operator==(const demo_player &a, const demo_player &b);

// Game 1 also plays demos of its shareware data: version 5 of game type
// 1, with a shorter header and no cloak byte in boss robots' records.
constexpr int8_t DEMO_VERSION_SHAREWARE = 5;
constexpr int8_t DEMO_GAME_TYPE_SHAREWARE = 1;
// Whether a header is of such a demo (never in game 2).
bool demo_is_shareware(const demo_header &h);

// The game-mode bits the layout depends on.
constexpr int32_t DEMO_GM_NETWORK = 0x4;
constexpr int32_t DEMO_GM_MULTI_COOP = 0x10;
constexpr int32_t DEMO_GM_TEAM = 0x100;

// Reads the header after its code byte; throws demo_bad_read when a
// network game names more players than there are records. A shareware
// demo's header has neither team names nor players, and may end in one
// more byte, the secondary weapon, when the weapons and the ship's state
// before it stand one field late.
void demo_read_header(demo_reader &r, demo_header &h);
void demo_write_header(demo_writer &w, const demo_header &h);

// The lookups an object record's layout depends on. Each answers -1 for a
// number outside its table.
struct demo_tables
{
	int (*robot_is_boss)(unsigned robot_id);
	int (*robot_model)(unsigned robot_id);
	int (*robot_cloaks)(unsigned robot_id);
	int (*model_submodels)(unsigned model);
	fix (*model_radius)(unsigned model);
	fix (*powerup_size)(unsigned powerup_id);
	int player_model;
	// Whether boss robots' records carry the cloak byte (not in a
	// shareware demo).
	bool boss_cloak_byte = true;
};
// The live game tables.
demo_tables demo_live_tables();

// An object as the record carries it: the packed place and what its kind
// keeps. A record of render type 0 that is no camera holds only those two
// bytes.
struct demo_object
{
	uint8_t render_type = 0, type = 0, id = 0, flags = 0;
	int16_t signature = 0;
	std::array<int8_t, 9> bytemat{};
	int16_t xo = 0, yo = 0, zo = 0;
	int16_t segment = 0;
	int16_t velx = 0, vely = 0, velz = 0;
	uint8_t control_type = 0, movement_type = 0;
	fix size = 0;
	vms_vector last_pos{};
	fix lifeleft = 0; // as read back: 0x3FFFFFFF for never
	uint8_t boss_cloaked = 0;
	vms_vector velocity{}, thrust{}, spin_rate{};
	fix light_intensity = 0;
	fix spawn_time = 0, delete_time = 0;
	int16_t delete_objnum = 0;
	int32_t vclip_num = 0;
	fix frametime = 0;
	uint8_t framenum = 0;
	int32_t model_num = 0, subobj_flags = 0;
	std::array<vms_angvec, MAX_SUBMODELS> anim_angles{};
	int32_t tmap_override = 0;
	// Filled from the tables when read: whether the robot cloaks.
	uint8_t cloak_flag = 0;
	bool operator==(const demo_object &) const = default;
};
// The record's remaining life of an object with `lifeleft`, as it reads
// back.
fix demo_stored_life(const demo_object &o, fix lifeleft);
void demo_write_object(demo_writer &w, const demo_object &o, const demo_tables &t);
// Throws demo_bad_read for a robot type or model outside the tables.
void demo_read_object(demo_reader &r, demo_object &o, const demo_tables &t);

// The record of a live object, and a record given to an object (the local
// ship keeps its shields and ship state); the latter throws demo_bad_read
// for a segment, model, animation or kind outside the live tables.
demo_object demo_object_of(const object &obj);
void demo_set_object(object &obj, const demo_object &d);

// One wall of the wall block.
struct demo_wall
{
	uint8_t type = 0, flags = 0, state = 0;
	int16_t tmap_num = 0, tmap_num2 = 0;
	bool operator==(const demo_wall &) const = default;
};

// Any event but the header and the frame start (which frames read), with
// its payload: the integer fields in their order, the vector of code 21,
// the strings of codes 14 and 34, the object of codes 3, 4 and 12, the
// nested secret-exit record of code 9 and the wall block of code 28.
struct demo_event
{
	uint8_t code = 0;
	std::array<int32_t, 9> v{};
	vms_vector point{};
	std::string text, old_text;
	demo_object obj;
	bool secret = false;
	std::vector<demo_wall> walls;
	bool has_walls = false;
	bool operator==(const demo_event &) const = default;
};

// What reading an event depends on besides the tables: whether the side
// holds a secret-exit trigger (code 9), and whether a new-level event
// carries the wall block.
struct demo_event_context
{
	demo_tables tables;
	bool (*secret_exit_trigger)(int segment, int side);
	bool wall_block;
};
// Writes the event's code and payload.
void demo_write_event(demo_writer &w, const demo_event &e, const demo_tables &t);
// The same for an event of an object (codes 3, 4 and 12; `rendering` is
// the viewer's rendering type), without an event record.
void demo_write_object_event(demo_writer &w, uint8_t code, int rendering, const demo_object &o, const demo_tables &t);
// Reads the payload after the code byte e.code.
void demo_read_event(demo_reader &r, demo_event &e, const demo_event_context &c);

// The frame-start record after its code byte.
struct demo_frame_start
{
	int16_t previous_length = 0;
	int32_t frame_number = 0;
	fix frame_time = 0;
};

// The tail block after the end event: what lets playback jump to the end.
struct demo_tail
{
	int16_t last_frame_length = 0;
	uint8_t cloak_bits = 0; // network games
	uint8_t energy = 0, shields = 0;
	int32_t flags = 0;
	uint8_t primary = 0, secondary = 0;
	std::array<int16_t, DEMO_AMMO_ENTRIES> primary_ammo{}, secondary_ammo{};
	uint8_t laser_level = 0;
	std::vector<demo_player> players; // network games
	int32_t score = 0;
	uint8_t level = 0;
	bool operator==(const demo_tail &) const = default;
};
// The tail after its code byte, ending in the byte count, the level and 0.
void demo_write_tail(demo_writer &w, const demo_tail &t, int32_t game_mode);
// Reads the tail fields from the last frame length up to the byte count.
void demo_read_tail(demo_reader &r, demo_tail &t, int32_t game_mode);

// Values of Newdemo_state.
constexpr int ND_STATE_NORMAL = 0;
constexpr int ND_STATE_RECORDING = 1;
constexpr int ND_STATE_PLAYBACK = 2;
constexpr int ND_STATE_PAUSED = 3; // recording suspended

extern int Newdemo_state;

// What a played-back demo does (Newdemo_vcr_state).
constexpr int DEMO_VCR_PLAY = 2;
constexpr int DEMO_VCR_PAUSE = 3;
constexpr int DEMO_VCR_REWIND = 4;
constexpr int DEMO_VCR_FAST_FORWARD = 5;
constexpr int DEMO_VCR_STEP_FORWARD = 6;
constexpr int DEMO_VCR_STEP_BACK = 7;
extern int Newdemo_vcr_state;
// The game mode of the recorded game.
extern int Newdemo_game_mode;
// The game time of the last single-step key of playback.
extern fix64 newdemo_single_frame_time;
// Playback jumps to the first frame, or to the last, and pauses there.
void newdemo_goto_beginning();
void newdemo_goto_end(int to_rewrite);
// Bytes written since the recording started.
extern int Newdemo_num_written;
// While recording, the bytes written; while playing back, the part of the
// demo played, in percent; otherwise 0.
int newdemo_get_percent_done();

void newdemo_start_recording();
// Where the recorder's and the player's one-button messages go instead of
// a message box (null: the box).
using newdemo_messagebox_fn = void (*)(const char *text);
void newdemo_set_messagebox(newdemo_messagebox_fn fn);
// The name a -record-demo-format template gives: "%" conversions of the
// UTC time (none: the character after "%" is copied), "$p" the callsign,
// "$m" the mission's file name, "." the default template; false when the
// expansion stops before the template's end (another "$" conversion, a
// "%" or "$" at the end, 4094 characters).
bool newdemo_expand_name_template(const std::string &tmpl, const std::tm *utc, const char *callsign, const char *mission, std::string &name);
// Play "demos/" + filename, or with no name a random demo.
void newdemo_start_playback(const char *filename);
// The number of ".dem" files in "demos/".
int newdemo_count_demos();
void newdemo_stop_recording();
// What other players did in a network game: cloaking and decloaking, a
// death, a change of a kill count, joining (a new player, or one coming
// back whose old callsign and totals are kept), rejoining, leaving, and a
// new score.
void newdemo_record_multi_cloak(unsigned pnum);
void newdemo_record_multi_decloak(unsigned pnum);
void newdemo_record_multi_death(unsigned pnum);
void newdemo_record_multi_kill(unsigned pnum, int8_t change);
void newdemo_record_multi_connect(unsigned pnum, int new_player, const char *new_callsign);
void newdemo_record_multi_reconnect(unsigned pnum);
void newdemo_record_multi_disconnect(unsigned pnum);
void newdemo_record_multi_score(unsigned pnum, int score);
// Playback's blend of an object toward its place in the next recorded
// frame by factor (0 to 1.0): the position always, the orientation unless
// it is a powerup, a laser or a fireball.
void newdemo_blend_object(object &copy, const object &next, fix factor);
// One frame of the demo being played back; at its end the playback stops
// (Newdemo_state is no longer ND_STATE_PLAYBACK).
void newdemo_playback_one_frame();
void newdemo_stop_playback();
void newdemo_record_control_center_destroyed();

void newdemo_record_wall_hit_process(segnum_t segnum, int side, int damage, int playernum);
void newdemo_record_wall_toggle(segnum_t segnum, int side);
void newdemo_record_door_opening(segnum_t segnum, int side);
void newdemo_record_trigger(segnum_t segnum, int side, objnum_t objnum, int shot);
// Whether the secret level the secret exit leads to was destroyed.
void newdemo_record_secret_exit_blown(int truth);
// A base (1) or overlay (2) texture change of a wall and its facing side.
void newdemo_record_wall_set_tmap_num1(short seg, uint8_t side, short cseg, uint8_t cside, short tmap);
void newdemo_record_wall_set_tmap_num2(short seg, uint8_t side, short cseg, uint8_t cside, short tmap);
// A cloaking wall's state with the front side's four corner lights.
void newdemo_record_cloaking_wall(int front_wall_num, int back_wall_num, uint8_t type, uint8_t state, fix cloak_value, fix l0, fix l1, fix l2, fix l3);
// The one-byte events of a guided-missile view ending, and of the
// cockpit switching to the letterbox of a death and back.
void newdemo_record_guided_end();
// Record an object as it was drawn this frame.
void newdemo_record_render_object(const object &obj);
void newdemo_record_letterbox();
void newdemo_record_restore_cockpit();
// What the HUD showed: a HUD message, the score, the homing distance, the
// ammunition of the selected weapons, energy, afterburner charge, shields
// and the player flags.
void newdemo_record_hud_message(const char *message);
void newdemo_record_player_score(int score);
void newdemo_record_homing_distance(fix distance);
void newdemo_record_primary_ammo(int ammo);
void newdemo_record_secondary_ammo(int ammo);
void newdemo_record_player_energy(int energy);
void newdemo_record_player_afterburner(fix afterburner);
void newdemo_record_player_shields(int shields);
void newdemo_record_player_flags(unsigned flags);
// The laser level changed from old_level to new_level.
void newdemo_record_laser_level(int8_t old_level, int8_t new_level);
// The start of a rendered frame and the object it is seen from.
void newdemo_record_start_frame(fix frame_time);
void newdemo_record_viewer_object(const object &obj);
// A new level (at a level start while recording, and after the header).
void newdemo_set_new_level(int level);
// A morphing object as drawn this frame.
void newdemo_record_morph_frame(const object &obj);
// The frame's palette adds.
void newdemo_record_palette_effect(short r, short g, short b);
// A blown-up side effect (a monitor or light shot out).
void newdemo_record_effect_blowup(segnum_t segnum, int side, const vms_vector &pnt);
// The rear view switched on, and off.
void newdemo_record_rearview();
void newdemo_record_restore_rearview();
// Convert "demos/" + filename, recorded in the other byte order, to this
// machine's; the unconverted file stays beside it with the extension
// "ppc". Says what happened in a message box.
bool newdemo_swap_endian(const char *filename);
// The ".dem" files of "demos/" in the order the file layer lists them.
std::vector<std::string> newdemo_list_demos();

// Sounds: one played once (centred, or with its pan and volume), one
// linked to an object and the end of an object's linked sounds.
void newdemo_record_sound(int soundno);
void newdemo_record_sound_3d_once(int soundno, int angle, int volume);
void newdemo_record_link_sound_to_object3(int soundno, objnum_t objnum, fix max_volume, fix max_distance, int loop_start, int loop_end);
void newdemo_record_kill_sound_linked_to_object(objnum_t objnum);
// The local player began steering a guided missile.
void newdemo_record_guided_start();
// The local player selected a weapon (kind 0 primary, 1 secondary).
void newdemo_record_player_weapon(int weapon_type, int weapon_num);
// The played-back object that carries the recorded signature; none when
// no object does.
imobjptridx_t newdemo_find_object(object_signature_t signature);

} // namespace vks
