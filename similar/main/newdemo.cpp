/*
 * Demo recording and playback. The recorder puts each event together in
 * memory and writes the bytes to "demos/tmpdemo.dem" at every frame start
 * through the atomic writer; stopping names the file. Playback reads the
 * whole demo into memory and replays it in the game window, forward,
 * backward and blended between recorded frames.
 */
#include "newdemo.h"

#include "ai.h"
#include "bm.h"
#include "cargs.h"
#include "cntrlcen.h"
#include "collide.h"
#include "console.h"
#include "controls.h"
#include "digi.h"
#include "frametime.h"
#include "game-seams.h"
#include "game.h"
#include "gamecntl.h"
#include "gamepal.h"
#include "gamerend.h"
#include "gameseg.h"
#include "gameseq.h"
#include "gametime.h"
#include "gauges.h"
#include "hostage.h"
#include "hudmsg.h"
#include "laser.h"
#include "menu.h"
#include "mission.h"
#include "multi.h"
#include "newmenu.h"
#include "palette.h"
#include "physfsx-atomic.h"
#include "physfsx.h"
#include "playsave.h"
#include "polyobj.h"
#include "powerup.h"
#include "strutil.h"
#include "text.h"
#include "trigger.h"
#include "vclip.h"
#include "wall.h"
#include "weapon.h"
#include "window.h"

#include <physfs.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace vks
{

int Newdemo_state = ND_STATE_NORMAL;
int Newdemo_vcr_state;
// While recording, this counts the bytes in the file plus those pending, and
// newdemo_get_percent_done() returns it as it stands, not as a percentage.
int Newdemo_num_written;
// The mode of the recorded game, taken from the header. Game_mode itself is 0 during playback, so
// code that needs the recorded mode swaps this one in for a moment and puts the old one back.
int Newdemo_game_mode;
// A global of the demo code that no function here reads or sets.
fix64 newdemo_single_frame_time;

namespace
{

constexpr char src[] = "similar/main/newdemo";
constexpr char DEMO_DIR[] = "demos/";
constexpr char DEMO_FILENAME[] = "demos/tmpdemo.dem";
// A twentieth of F1_0 is 3276.8, cut to a whole number.
constexpr fix MIN_FRAME_TIME = 3276; // 1/20 s
const std::array<file_extension_t, 1> demo_exts{{{"dem"}}};

// The recorder.
struct recorder
{
	// Null means that no recording is running. The event writers test this before they add
	// anything to `pending`.
	std::unique_ptr<PHYSFSX_atomic_file> file;
	demo_writer pending;      // bytes not yet written to the file
	std::size_t flushed = 0;  // bytes written to the file
	// Zero means that no frame has started yet. A real frame cannot start there, because the start
	// code and the header take the first bytes of the file.
	std::size_t frame_at = 0; // offset of the last frame-start code byte
	// What a recording cut short by a failed write keeps: the file up to
	// the frame start at kept_end (its whole frames), the last of which
	// starts at kept_frame_at; kept_frames of them.
	std::size_t kept_end = 0, kept_frame_at = 0;
	int kept_frames = 0;
	// While this is not zero, events are dropped, and stopping tries to save the frames that
	// reached the file instead of closing it in the normal way.
	int no_space = 0;         // 2 after a write failed
	int frame_number = 0;
	int start_frame = 0;
	// Whether the frame in progress is being recorded. Object, palette and reactor events depend
	// on it; sounds, wall changes and player changes are recorded even between recorded frames,
	// since they happen once and would be lost.
	bool record_frame = false;
	// The recorder's own clock in game time. It moves on by MIN_FRAME_TIME for each recorded frame
	// and so sets the pace of about 20 frames a second.
	fix64 last_time = 0;
	// Marks per object slot for the current frame, cleared at its start. `viewer` holds the view
	// number plus one, so that 0 can mean "not a viewer".
	std::array<uint8_t, MAX_OBJECTS> rendered{}, viewer{};
	std::array<uint8_t, 32> rendering{};
	// The values last recorded, kept so that an unchanged value adds no event. -1 stands for
	// "nothing recorded yet"; record_start_demo() sets the ones that the header carries from the
	// header.
	int energy = -1, shields = -1, afterburner = -1, flags = -1, weapon_kind = -1, weapon_num = -1, homing = -1, primary_ammo = -1, secondary_ammo = -1;
	// Set at the start of a recording, so that the first new-level event also carries the state of
	// the walls.
	bool just_started = false;
	// Numbers the recordings kept without a typed name: "tmp0", then "tmp1". It is not reset
	// between recordings.
	int temp_names = 0;
};
recorder R;

newdemo_messagebox_fn messagebox_hook;

// A message box with the one button "OK".
void show_message(const char *text)
{
	// A hook takes the place of the menu box entirely, so no box opens while one is set. Setting
	// it to null brings the box back.
	if (messagebox_hook)
		return messagebox_hook(text);
	nm_messagebox_str(nullptr, {menu_text(TXT_OK)}, text);
}

std::size_t written()
{
	// The offset in the finished file at which the next byte will land. Frame lengths are
	// differences between two such offsets.
	return R.flushed + R.pending.size();
}

// The local ship's record.
player_info &ship()
{
	return ConsoleObject->ctype.player_info;
}

uint8_t whole_units(fix v)
{
	// Adding half a unit first rounds to the nearest: 99.5 is 0x638000, plus 0x8000 is 0x640000,
	// which gives 100. The byte keeps the low eight bits, so the value must lie between 0 and 255
	// to survive.
	return static_cast<uint8_t>((v + 0x8000) >> 16);
}

// Write what is pending; a failure stops the recording.
bool flush_pending()
{
	if (!R.file)
		return false;
	// World time stands still until this object goes out of scope, which includes the time spent
	// in newdemo_stop_recording() below.
	const pause_game_world_time p;
	const auto &b = R.pending.bytes();
	if (R.no_space || (!b.empty() && !R.file->write(b.data(), b.size())))
	{
		// Set before the recording stops, so that newdemo_stop_recording() skips the closing
		// events and turns to keep_written_frames(). The error text is read first because R.file
		// is null after that call. A caller that gets false must not use R.file again.
		R.no_space = 2;
		con_printf(CON_URGENT, "Demo recording stopped: %s", R.file->error());
		newdemo_stop_recording();
		return false;
	}
	// Counted after a successful write and before the buffer is emptied, so that written() gives
	// the same offset before and after a flush.
	R.flushed += b.size();
	R.pending.clear();
	Newdemo_num_written = static_cast<int>(R.flushed);
	return true;
}

// The pending bytes end with the start of a new frame: once they are in
// the file, every frame before it is whole there.
void flush_frame_start(std::size_t frame_at, std::size_t previous_frame_at)
{
	if (!flush_pending())
		return;
	// The first frame start has no whole frame before it, so nothing is kept yet. With frames
	// starting at 500 and 900, the second flush sets kept_end to 900, kept_frame_at to 500 and
	// kept_frames to 1; the start record at 900 itself lies outside the kept part.
	if (previous_frame_at)
	{
		R.kept_end = frame_at;
		R.kept_frame_at = previous_frame_at;
		++R.kept_frames;
	}
}

// Events gather in memory and reach the file at the next frame start (or
// when the recording ends); world time stops while the file is written,
// so that the time file output takes does not count as game time.
void write_event(const demo_event &e)
{
	// After a failed write, events are dropped silently; the user has been or will be told by
	// newdemo_stop_recording().
	if (!R.file || R.no_space)
		return;
	demo_write_event(R.pending, e, demo_live_tables());
	Newdemo_num_written = static_cast<int>(written());
}

// Fills e.v from the front in the order given, and playback reads the values back by the same
// positions. The longest list in use, for a cloaking wall, has nine values.
demo_event event_of(uint8_t code, std::initializer_list<int32_t> v = {})
{
	demo_event e;
	e.code = code;
	std::size_t i = 0;
	for (int32_t x : v)
		e.v[i++] = x;
	return e;
}

void record(uint8_t code, std::initializer_list<int32_t> v = {})
{
	write_event(event_of(code, v));
}

} // namespace

void newdemo_set_messagebox(newdemo_messagebox_fn fn)
{
	messagebox_hook = fn;
}

// Turns a live object into the packed form that goes into the demo. demo_set_object() is its
// counterpart, so a change of scale or of the conditions here must be matched there.
demo_object demo_object_of(const object &obj)
{
	demo_object d;
	d.render_type = obj.render_type;
	d.type = obj.type;
	d.id = obj.id;
	d.flags = obj.flags;
	d.signature = static_cast<int16_t>(obj.signature);
	// These kinds are drawn with an orientation, so they take the packed form that includes the
	// matrix. A camera is included whatever its render type, because its view direction matters.
	if (obj.render_type == RT_POLYOBJ || obj.render_type == RT_HOSTAGE || obj.render_type == RT_MORPH || obj.type == OBJ_CAMERA)
	{
		shortpos sp;
		create_shortpos_native(&sp, obj);
		d.bytemat = sp.bytemat;
		d.xo = sp.xo;
		d.yo = sp.yo;
		d.zo = sp.zo;
		d.velx = sp.velx;
		d.vely = sp.vely;
		d.velz = sp.velz;
	}
	else if (obj.render_type != RT_NONE)
	{
		// The same place without the orientation, which the record of
		// these kinds leaves out.
		const vms_vector &v0 = Vertices.at(static_cast<std::size_t>(segment_at(obj.segnum).verts[0]));
		// The offset from the segment's first vertex, in steps of 1/64 unit. An offset of 3.5
		// units is 229376, shifted right by 10 gives 224, and playback shifts 224 left by 10 to
		// get 229376 again. Subtracting as unsigned numbers keeps a wrap well defined. The 16 bits
		// reach about 512 units either way.
		const auto off = [](fix p, fix base)
		{
			return static_cast<int16_t>(static_cast<uint32_t>(static_cast<fix>(static_cast<uint32_t>(p) - static_cast<uint32_t>(base)) >> 10) & 0xffff);
		};
		d.xo = off(obj.pos.x, v0.x);
		d.yo = off(obj.pos.y, v0.y);
		d.zo = off(obj.pos.z, v0.z);
		const vms_vector &vel = obj.mtype.phys_info.velocity;
		// The low 12 bits are dropped; playback multiplies by 4096 to restore the scale.
		d.velx = static_cast<int16_t>(vel.x >> 12);
		d.vely = static_cast<int16_t>(vel.y >> 12);
		d.velz = static_cast<int16_t>(vel.z >> 12);
	}
	d.segment = static_cast<int16_t>(obj.segnum);
	d.control_type = obj.control_type;
	d.movement_type = obj.movement_type;
	d.size = obj.size;
	d.last_pos = obj.last_pos;
	d.lifeleft = obj.lifeleft;
	// A robot counts as cloaked during the 0x70000 ticks, seven seconds, after the boss cloak
	// began. The flag is worked out here because playback does not run that timer.
	if (obj.type == OBJ_ROBOT)
		d.boss_cloaked = GameTime64 > Boss_cloak_start_time && GameTime64 < Boss_cloak_start_time + 0x70000;
	if (obj.movement_type == MT_PHYSICS)
	{
		d.velocity = obj.mtype.phys_info.velocity;
		d.thrust = obj.mtype.phys_info.thrust;
	}
	else if (obj.movement_type == MT_SPINNING)
		d.spin_rate = obj.mtype.spin_rate;
	if (obj.control_type == CT_LIGHT)
		d.light_intensity = obj.ctype.light_info.intensity;
	else if (obj.control_type == CT_EXPLOSION)
	{
		d.spawn_time = obj.ctype.expl_info.spawn_time;
		d.delete_time = obj.ctype.expl_info.delete_time;
		d.delete_objnum = static_cast<int16_t>(obj.ctype.expl_info.delete_objnum);
	}
	// The render type selects which member of the render information is valid, so exactly one of
	// these groups is read. Other render types leave the fields at their defaults.
	if (obj.render_type == RT_FIREBALL || obj.render_type == RT_HOSTAGE || obj.render_type == RT_POWERUP || obj.render_type == RT_WEAPON_VCLIP)
	{
		d.vclip_num = obj.rtype.vclip_info.vclip_num;
		d.frametime = obj.rtype.vclip_info.frametime;
		d.framenum = static_cast<uint8_t>(obj.rtype.vclip_info.framenum);
	}
	else if (obj.render_type == RT_POLYOBJ || obj.render_type == RT_MORPH)
	{
		d.model_num = obj.rtype.pobj_info.model_num;
		d.subobj_flags = obj.rtype.pobj_info.subobj_flags;
		for (std::size_t i = 0; i < MAX_SUBMODELS; ++i)
			d.anim_angles[i] = obj.rtype.pobj_info.anim_angles[i];
		d.tmap_override = obj.rtype.pobj_info.tmap_override;
	}
	return d;
}

namespace
{

// The object counterpart of write_event(), with the same conditions. `rendering` tells playback
// which view a viewer object belongs to; 0 is the main view.
void write_object_event(uint8_t code, const object &obj, int rendering = 0)
{
	if (!R.file || R.no_space)
		return;
	demo_write_object_event(R.pending, code, rendering, demo_object_of(obj), demo_live_tables());
	Newdemo_num_written = static_cast<int>(written());
}

// Events 23/24, 25/31 and 46/47: the views in force.
void record_view_states()
{
	// One event of each pair is written whatever the state is, so that playback need not assume a
	// state to start from.
	record(Player_dead_state ? DEMO_EV_LETTERBOX : DEMO_EV_RESTORE_COCKPIT);
	record(Rear_view ? DEMO_EV_REAR_VIEW : DEMO_EV_RESTORE_REAR_VIEW);
#if VK_GAME == 2
	record(Viewer && Viewer == Guided_missile[Player_num] ? DEMO_EV_GUIDED_START : DEMO_EV_GUIDED_END);
#endif // VK_GAME == 2
}

// One metadata record per four bytes of the text and its zero.
void write_metadata_text(uint8_t section, const char *text)
{
	// The count includes the closing zero. "CXX=c++" has 7 characters, so 8 bytes go out in two
	// records; a last record that is not full is padded with zeros.
	const std::size_t n = std::strlen(text) + 1;
	for (std::size_t at = 0; at < n; at += 4)
	{
		R.pending.u8(DEMO_EV_PALETTE_EFFECT);
		R.pending.u8(0x80);
		R.pending.u8(section);
		for (std::size_t i = 0; i < 4; ++i)
			R.pending.u8(at + i < n ? static_cast<uint8_t>(text[at + i]) : 0);
	}
}

// Writes text under the palette effect's event code, marked by 0x80 in the second byte. A record
// takes seven bytes in every case: the code and six more. Readers that step over palette effects
// by that size step over this text as well.
void write_metadata()
{
	R.pending.u8(DEMO_EV_PALETTE_EFFECT);
	R.pending.u8(0x80);
	R.pending.fill_zero(5);
	const std::time_t now = std::time(nullptr);
	// The date is left out when the clock cannot be read or converted, since std::asctime() needs
	// a valid time.
	if (const std::tm *t = now == static_cast<std::time_t>(-1) ? nullptr : std::gmtime(&now))
		write_metadata_text(1, std::asctime(t));
	write_metadata_text(2, "CPPFLAGS=");
	write_metadata_text(2, "CXX=c++");
	write_metadata_text(2, "CXXFLAGS=");
	write_metadata_text(2, "CXX_version=" __VERSION__);
	write_metadata_text(2, "LINKFLAGS=");
	write_metadata_text(3, "git_diffstat=");
	write_metadata_text(3, "git_status=");
#if VK_GAME == 1
	write_metadata_text(3, "VK1-Sorvale v0.58.1");
#else
	write_metadata_text(3, "VK2-Sorvale v0.58.1");
#endif // VK_GAME == 1
	// The last record under this code is all zeros after the code, so the series ends with a
	// palette effect that adds no colour.
	R.pending.u8(DEMO_EV_PALETTE_EFFECT);
	R.pending.fill_zero(6);
}

const char *mission_file_name()
{
	return Current_mission ? Current_mission->file_name() : "";
}

// The players of a network game as the header and the tail record them.
std::vector<demo_player> network_players()
{
	std::vector<demo_player> players;
	// Both limits are needed: N_players says how many are in the game, and MAX_PLAYER_RECORDS how
	// many records the table holds.
	for (unsigned i = 0; i < N_players && i < MAX_PLAYER_RECORDS; ++i)
	{
		demo_player d;
		d.callsign = Players[i].callsign;
		d.connected = static_cast<uint8_t>(Players[i].connected);
		d.score = Players[i].score;
		d.net_killed_total = Players[i].net_killed_total;
		d.net_kills_total = Players[i].net_kills_total;
		players.push_back(d);
	}
	return players;
}

void record_start_demo()
{
	const pause_game_world_time p;
	// One frame time in the past, so that the first call of newdemo_record_start_frame() finds a
	// frame due at once.
	R.last_time = GameTime64 - MIN_FRAME_TIME;
	demo_header h;
	// In a network game the upper half holds the number of the local player: player 2 adds
	// 0x20000. read_demo_start() takes it back out with a shift by 16.
	h.game_mode = Game_mode & GM_NETWORK ? Game_mode | static_cast<int32_t>(Player_num << 16) : Game_mode;
	if (Game_mode & DEMO_GM_TEAM)
	{
		h.team_vector = Netgame.team_vector;
		for (std::size_t t = 0; t < h.team_names.size(); ++t)
			std::snprintf(h.team_names[t].data(), h.team_names[t].size(), "%s", Netgame.team_name[t].data());
	}
	if (Game_mode & GM_NETWORK)
		h.players = network_players();
	else
		h.score = Players[Player_num].score;
	const player_info &pi = ship();
	// Of the primary ammunition, only entry 1 is filled here, and only that entry is read back.
	h.primary_ammo[1] = static_cast<int16_t>(pi.vulcan_ammo);
	for (std::size_t i = 0; i < DEMO_AMMO_ENTRIES && i < pi.secondary_ammo.size(); ++i)
		h.secondary_ammo[i] = pi.secondary_ammo[i];
	h.laser_level = pi.laser_level;
	std::snprintf(h.mission.data(), h.mission.size(), "%s", mission_file_name());
	h.energy = whole_units(pi.energy);
	h.shields = whole_units(ConsoleObject->shields);
	h.flags = static_cast<int32_t>(pi.powerup_flags);
	h.primary = pi.Primary_weapon;
	h.secondary = static_cast<uint8_t>(pi.Secondary_weapon);
	// This must be the first byte of the file; read_demo_start() refuses a demo that begins with
	// another code.
	R.pending.u8(DEMO_EV_START_DEMO);
	demo_write_header(R.pending, h);
	// The header's string holds the whole file name, not only 8 characters.
	R.weapon_kind = R.weapon_num = R.homing = R.primary_ammo = R.secondary_ammo = -1;
	// Remembers what the header already states, so that the first player events are compared with
	// it and an unchanged value is not written again.
	R.energy = static_cast<int8_t>(h.energy);
	R.shields = static_cast<int8_t>(h.shields);
	R.flags = h.flags;
	R.frame_number = R.start_frame = R.afterburner = 0;
	// Must be set before newdemo_set_new_level() below, which writes the walls only while it is
	// set.
	R.just_started = true;
	write_metadata();
	// The level event comes before the first frame start, so playback loads the level while it
	// reads up to that first frame.
	newdemo_set_new_level(Current_level_num);
	record_view_states();
}

// The end-of-recording event at offset `end` of the file and the tail
// after it, whose last frame starts at `last_frame_at`.
void write_end(demo_writer &w, std::size_t end, std::size_t last_frame_at)
{
	w.u8(DEMO_EV_EOF);
	demo_tail t;
	// The distance from the last frame's start code to the end code. With a frame at 1000 and the
	// end at 1200 it is 200. back_frames() and newdemo_goto_end() use it to find the last frame,
	// so `end` must be the offset at which the end code really lands.
	t.last_frame_length = static_cast<int16_t>(end - last_frame_at);
	// One bit per player, set when that player's ship is cloaked. The objects are looked up
	// through Players, so their object numbers must be valid here.
	if (Game_mode & GM_NETWORK)
		for (unsigned i = 0; i < N_players && i < 8; ++i)
			if (vcobjptr(Players[i].objnum)->ctype.player_info.powerup_flags & PLAYER_FLAGS_CLOAKED)
				t.cloak_bits |= static_cast<uint8_t>(1 << i);
	const player_info &pi = ship();
	t.energy = whole_units(pi.energy);
	t.shields = whole_units(ConsoleObject->shields);
	t.flags = static_cast<int32_t>(pi.powerup_flags);
	t.primary = pi.Primary_weapon;
	t.secondary = static_cast<uint8_t>(pi.Secondary_weapon);
	t.primary_ammo[1] = static_cast<int16_t>(pi.vulcan_ammo);
	for (std::size_t i = 0; i < DEMO_AMMO_ENTRIES && i < pi.secondary_ammo.size(); ++i)
		t.secondary_ammo[i] = pi.secondary_ammo[i];
	t.laser_level = pi.laser_level;
	if (Game_mode & GM_NETWORK)
		t.players = network_players();
	else
		t.score = Players[Player_num].score;
	// A secret level has a negative number. Level -1 is stored as 255 and read back through int8_t
	// as -1.
	t.level = static_cast<uint8_t>(Current_level_num);
	// The mode decides the layout of the tail, and 0 is passed outside network games. The calls of
	// demo_read_tail() make the same choice from the recorded mode; both sides must agree.
	demo_write_tail(w, t, Game_mode & GM_NETWORK ? Game_mode : 0);
}

// After a failed write: "demos/tmpdemo.dem" made again of the whole
// frames that reached the file, with the end event and the tail, so that
// the recording plays as a shorter demo. The bytes are read back before
// the failed file goes (which frees its room for the copy). False when
// no whole frame was written or the copy cannot be written either.
bool keep_written_frames()
{
	// At least one whole frame is needed, because the tail must point at the start of a last
	// frame.
	if (R.kept_frames < 1)
		return false;
	std::vector<uint8_t> kept(R.kept_end);
	{
		RAIIPHYSFS_File f{PHYSFS_openRead(R.file->temp_name().c_str())};
		if (!f || PHYSFS_readBytes(f, kept.data(), kept.size()) != static_cast<PHYSFS_sint64>(kept.size()))
			return false;
	}
	R.file.reset();
	demo_writer end;
	// The end code takes the place of the unfinished frame's start code at kept_end. With kept_end
	// 900 and kept_frame_at 500 the tail gets a last frame length of 400.
	write_end(end, R.kept_end, R.kept_frame_at);
	PHYSFSX_atomic_file out(DEMO_FILENAME);
	const auto &b = end.bytes();
	// The old frames go first, then the end event and the tail. The commit comes last, so a
	// failure in any of these steps leaves without reporting success.
	if (!out.write(kept.data(), kept.size()) || !out.write(b.data(), b.size()) || out.commit() != PHYSFSX_write_result::ok)
		return false;
	con_printf(CON_URGENT, "Demo recording keeps %d frames", R.kept_frames);
	return true;
}

// Whether every character of a demo name is allowed.
bool good_demo_name(const std::string &name)
{
	// Letters, digits, underscore, dot and hyphen pass. A slash does not, so the name stays within
	// "demos/". An empty name is refused as well.
	return !name.empty() && std::all_of(name.begin(), name.end(), [](char c)
	                                    { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-'; });
}

// The name the template gives, and whether the expansion reached its end.
bool expand_template(const std::string &tmpl, std::string &name)
{
	// std::gmtime() and a failed clock can both give null; newdemo_expand_name_template() copes
	// with that by keeping the conversion letters.
	const std::time_t now = std::time(nullptr);
	const std::tm *const utc = now == static_cast<std::time_t>(-1) ? nullptr : std::gmtime(&now);
	return newdemo_expand_name_template(tmpl, utc, Players[Player_num].callsign.data(), mission_file_name(), name);
}

// Move the recording to "demos/NAME.dem", replacing a file of that name.
void name_recording(const std::string &name)
{
	const std::string to = std::string(DEMO_DIR) + name + ".dem";
	PHYSFS_delete(to.c_str());
	PHYSFSX_rename(DEMO_FILENAME, to.c_str());
}

// The name prompt; -1 escape, -2 keep under a temporary name, else 0 with
// the name typed.
int prompt_name(std::string &name)
{
	std::array<char, 4096> buf{};
	// The prompt opens with the name as it stands, which may be a refused one or one that a
	// template expanded in part, so that the user can correct it.
	std::snprintf(buf.data(), buf.size(), "%s", name.c_str());
	std::array<newmenu_item, 2> m{};
	unsigned n = 0;
	// After a failed write, a line of text stands above the input field. That is why the count `n`
	// is not fixed.
	if (R.no_space == 2)
		nm_set_item_text(m[n++], menu_text(573));
	nm_set_item_input(m[n++], 4095, buf.data());
	// The set of allowed characters is shared by the menus, so it is put back as soon as this
	// prompt closes.
	const char *const saved = Newmenu_allowed_chars;
	Newmenu_allowed_chars = "azAZ09__--";
	const int r = newmenu_do2(nullptr, menu_text(392), n, m.data(), nullptr, nullptr);
	Newmenu_allowed_chars = saved;
	name = buf.data();
	// Negative results pass through for newdemo_stop_recording() to tell apart; any chosen item
	// counts as 0.
	return r < 0 ? r : 0;
}

} // namespace

// Moves `c` towards `n` in place: factor 0 leaves its position alone and F1_0 gives the position
// of `n`. Fields other than position and orientation stay those of `c`.
void newdemo_blend_object(object &c, const object &n, fix factor)
{
	// For these three kinds just the position is blended and the orientation is left as it was.
	if (c.render_type != RT_POWERUP && c.render_type != RT_LASER && c.render_type != RT_FIREBALL)
	{
		// A weighted mean whose weights add up to F1_0, worked in 64 bits because the products
		// exceed 32. With a = 1000, b = 2000 and a factor of 0x4000, a quarter, the result is
		// 1250.
		const auto blend = [factor](fix a, fix b)
		{
			return static_cast<fix>((static_cast<int64_t>(a) * (F1_0 - factor) + static_cast<int64_t>(b) * factor) >> 16);
		};
		const vms_vector fv = {blend(c.orient.fvec.x, n.orient.fvec.x), blend(c.orient.fvec.y, n.orient.fvec.y), blend(c.orient.fvec.z, n.orient.fvec.z)};
		vms_vector rv = {blend(c.orient.rvec.x, n.orient.rvec.x), blend(c.orient.rvec.y, n.orient.rvec.y), blend(c.orient.rvec.z, n.orient.rvec.z)};
		// Two nearly opposite forward vectors blend to almost nothing, which gives no direction to
		// build a matrix from. Below 1/256 of a unit the old orientation is kept.
		if (vm_vec_mag_quick(fv) > 256)
		{
			vm_vec_normalize_quick(rv);
			// The mean of two matrices is not a rotation in general, so a proper one is built
			// again from the blended forward and right vectors.
			vm_vector_2_matrix(c.orient, fv, nullptr, &rv);
		}
	}
	// Adds the scaled difference to the start. The difference is taken in 64 bits, so two far
	// apart positions do not overflow: from 0 to 4 units at factor 0x8000 gives 2 units.
	const auto mix = [factor](fix a, fix b)
	{
		return static_cast<fix>(a + ((static_cast<int64_t>(b) - a) * factor >> 16));
	};
	c.pos = {mix(c.pos.x, n.pos.x), mix(c.pos.y, n.pos.y), mix(c.pos.z, n.pos.z)};
}

// Expands `tmpl` into `name` from left to right. "%" starts a date or time conversion, "$p" gives
// the callsign, "$m" the mission, and other characters are copied. "$p-$m" with "ace" and "lvl"
// gives "ace-lvl". On false, `name` holds what was expanded so far, which the caller offers in the
// prompt.
bool newdemo_expand_name_template(const std::string &tmpl, const std::tm *utc, const char *callsign, const char *mission, std::string &name)
{
	const std::string t = tmpl == "." ? "%Y%m%d.%H%M%S-$p-$m" : tmpl;
	name.clear();
	for (std::size_t i = 0; i < t.size(); ++i)
	{
		// The limit is tested before each character of the template, and one expansion may still
		// carry the name past it; the cut after the loop deals with that. The prompt's buffer
		// holds 4096 bytes with the closing zero.
		if (name.size() >= 4094)
			return false;
		const char c = t[i];
		if (c == '%')
		{
			if (i + 1 >= t.size())
				return false;
			// Without a time the letter itself stays, so "%Y" becomes "Y" and the rest of the
			// template still expands.
			if (!utc)
			{
				name += t[++i];
				continue;
			}
			std::string conv = "%";
			conv += t[++i];
			// "O" and "E" are modifiers in the conversions of strftime(), so the letter after them
			// belongs to the same conversion.
			if ((t[i] == 'O' || t[i] == 'E') && i + 1 < t.size())
				conv += t[++i];
			char buf[128];
			// A result of 0 means empty or too long for the buffer. Either way nothing is
			// appended, and the buffer's contents are not used.
			const std::size_t n = std::strftime(buf, sizeof(buf), conv.c_str(), utc);
			name.append(buf, n);
		}
		else if (c == '$')
		{
			if (i + 1 >= t.size())
				return false;
			const char k = t[++i];
			if (k == 'p')
				name += callsign;
			else if (k == 'm')
				name += mission;
			else
				return false;
		}
		else
			name += c;
	}
	if (name.size() > 4094)
		name.resize(4094);
	return true;
}

// Opens the temporary file, writes the header, the metadata, the level and the view states, and
// leaves the recorder ready for newdemo_record_start_frame(). The counters are cleared first,
// since the offsets of an earlier recording would spoil the frame lengths.
void newdemo_start_recording()
{
	Newdemo_state = ND_STATE_RECORDING;
	Newdemo_num_written = 0;
	R.no_space = 0;
	R.flushed = 0;
	R.frame_at = 0;
	R.kept_end = R.kept_frame_at = 0;
	R.kept_frames = 0;
	R.pending = {};
	PHYSFS_mkdir("demos");
	R.file = std::make_unique<PHYSFSX_atomic_file>(DEMO_FILENAME);
	// Nothing is recorded without the file. R.file goes back to null so that the record functions
	// do nothing.
	if (!R.file->is_open())
	{
		R.file.reset();
		Newdemo_state = ND_STATE_NORMAL;
		show_message("Cannot open demo temp file");
		return;
	}
	record_start_demo();
	// The opening records go to the file at once. If that fails, flush_pending() stops the
	// recording here, and with no whole frame written there is nothing to keep.
	flush_pending();
	con_printf(CON_DEBUG, "Demo recording starts");
}

void newdemo_set_new_level(int level)
{
	const pause_game_world_time p;
	// The new level comes first and the current one second. Playing forward loads the first,
	// playing backward the second, so this must be called while Current_level_num still names the
	// old level.
	demo_event e = event_of(DEMO_EV_NEW_LEVEL, {level, Current_level_num});
#if VK_GAME == 2
	if (R.just_started)
	{
		e.has_walls = true;
		// A demo can start in the middle of a level, where doors are already open or destroyed.
		// Loading the level during playback gives the starting state, and this list then sets the
		// walls as they are now.
		for (unsigned i = 0; i < Walls.get_count(); ++i)
		{
			const wall &w = Walls.data()[i];
			const side &s = segment_at(w.segnum).sides[static_cast<std::size_t>(w.sidenum)];
			e.walls.push_back({w.type, w.flags, w.state, s.tmap_num, s.tmap_num2});
		}
		if (!e.walls.empty())
			R.just_started = false;
	}
#else
	if (R.just_started)
	{
		// The header is followed by each wall's textures instead of a block.
		write_event(e);
		R.just_started = false;
		// The wall event has room for a side and the one opposite. Both places name the same side
		// here, as each wall is recorded on its own. Textures numbered 0 are left out.
		for (unsigned i = 0; i < Walls.get_count(); ++i)
		{
			const wall &w = Walls.data()[i];
			const side &s = segment_at(w.segnum).sides[static_cast<std::size_t>(w.sidenum)];
			if (s.tmap_num)
				record(DEMO_EV_WALL_SET_TMAP_NUM1, {static_cast<int32_t>(w.segnum), w.sidenum, static_cast<int32_t>(w.segnum), w.sidenum, s.tmap_num});
			if (s.tmap_num2)
				record(DEMO_EV_WALL_SET_TMAP_NUM2, {static_cast<int32_t>(w.segnum), w.sidenum, static_cast<int32_t>(w.segnum), w.sidenum, s.tmap_num2});
		}
		return;
	}
#endif // VK_GAME == 2
	write_event(e);
}

// Decides whether this game frame is recorded and, if so, closes the previous frame by writing the
// start record of the new one. With game frames of 1/100 s about one in five is recorded, and each
// of those is given at least 1/20 s. It must run before the object events of the frame.
void newdemo_record_start_frame(fix frame_time)
{
	if (!R.file)
		return;
	// Game time has gone back, for example through a change of game. Without a new starting point
	// no frame would be due until the time had caught up.
	if (R.last_time > GameTime64)
		R.last_time = GameTime64 - MIN_FRAME_TIME;
	// A frame is due: it lasts at least MIN_FRAME_TIME in the demo, even if the game frame was
	// shorter. If none is due, a game frame that is itself long enough is still recorded, and a
	// shorter one is skipped.
	if (R.last_time + MIN_FRAME_TIME <= GameTime64)
		frame_time = std::max(frame_time, MIN_FRAME_TIME);
	else if (frame_time < MIN_FRAME_TIME)
	{
		R.record_frame = false;
		return;
	}
	const pause_game_world_time p;
	// Moves on by a fixed step and not to the present time, so that a late frame does not slow the
	// average pace.
	R.last_time += MIN_FRAME_TIME;
	R.record_frame = true;
	R.rendered = {};
	R.viewer = {};
	R.rendering = {};
	R.frame_number -= R.start_frame;
	// The offset of the code byte about to be written. The record stores the distance back to the
	// previous one: a start at 900 after one at 500 stores 400. The first frame stores its
	// distance from the start of the file.
	const std::size_t at = written();
	const std::size_t previous = R.frame_at;
	// Eleven bytes in this order: code, length, frame number, duration. back_frames() and
	// newdemo_goto_end() count on these positions.
	R.pending.u8(DEMO_EV_START_FRAME);
	R.pending.s16(static_cast<int16_t>(at - previous));
	R.pending.s32(R.frame_number);
	R.pending.s32(frame_time);
	R.frame_at = at;
	++R.frame_number;
	// Called after the start record is complete, so that the file ends with a whole record when
	// the flush succeeds. Both offsets are passed because R.frame_at has already moved on.
	flush_frame_start(at, previous);
}

void newdemo_record_viewer_object(const object &obj)
{
	if (!R.record_frame)
		return;
#if VK_GAME == 2
	// The low five bits pick one of 32 entries. A view records its viewer once per frame, however
	// often it is drawn.
	const unsigned rt = RenderingType & 31;
	const std::size_t n = static_cast<std::size_t>(&obj - Objects.data());
	if (R.rendering[rt] || (n < MAX_OBJECTS && R.viewer[n] == rt + 1))
		return;
	R.rendering[rt] = 1;
	// The mark keeps newdemo_record_render_object() from recording the same object a second time,
	// provided the viewer is recorded first. An object outside the Objects table gives an index
	// too large for the marks and is just not marked.
	if (n < MAX_OBJECTS)
		R.viewer[n] = static_cast<uint8_t>(rt + 1);
	write_object_event(DEMO_EV_VIEWER_OBJECT, obj, RenderingType);
#else
	write_object_event(DEMO_EV_VIEWER_OBJECT, obj);
#endif // VK_GAME == 2
}

void newdemo_record_render_object(const object &obj)
{
	if (!R.record_frame)
		return;
#if VK_GAME == 2
	const std::size_t n = static_cast<std::size_t>(&obj - Objects.data());
	// An object seen in several views, or one already recorded as a viewer, goes into the frame
	// once. Without this it would appear twice during playback.
	if (n < MAX_OBJECTS)
	{
		if (R.rendered[n] || R.viewer[n])
			return;
		R.rendered[n] = 1;
	}
#endif // VK_GAME == 2
	write_object_event(DEMO_EV_RENDER_OBJECT, obj);
}

void newdemo_record_morph_frame(const object &obj)
{
	if (R.record_frame)
		write_object_event(DEMO_EV_MORPH_FRAME, obj);
}

void newdemo_record_sound(int soundno)
{
	record(DEMO_EV_SOUND, {soundno});
}

void newdemo_record_sound_3d_once(int soundno, int angle, int volume)
{
	record(DEMO_EV_SOUND_3D_ONCE, {soundno, angle, volume});
}

void newdemo_record_link_sound_to_object3(int soundno, objnum_t objnum, fix max_volume, fix max_distance, int loop_start, int loop_end)
{
	// Object numbers change between recording and playback, where slots are handed out anew in
	// each frame. The signature stays the same, and newdemo_find_object() finds the object by it.
	const int32_t sig = objnum < MAX_OBJECTS ? Objects.data()[objnum].signature : 0;
	record(DEMO_EV_LINK_SOUND_TO_OBJECT, {soundno, sig, max_volume, max_distance, loop_start, loop_end});
}

void newdemo_record_kill_sound_linked_to_object(objnum_t objnum)
{
	const int32_t sig = objnum < MAX_OBJECTS ? Objects.data()[objnum].signature : 0;
	record(DEMO_EV_KILL_SOUND_TO_OBJECT, {sig});
}

void newdemo_record_wall_hit_process(segnum_t segnum, int side, int damage, int playernum)
{
	record(DEMO_EV_WALL_HIT_PROCESS, {static_cast<int32_t>(segnum), side, damage, playernum});
}

void newdemo_record_trigger(segnum_t segnum, int side, objnum_t objnum, int shot)
{
	record(DEMO_EV_TRIGGER, {static_cast<int32_t>(segnum), side, objnum, shot});
}

void newdemo_record_secret_exit_blown(int truth)
{
	record(DEMO_EV_SECRET_EXIT, {truth});
}

void newdemo_record_wall_toggle(segnum_t segnum, int side)
{
	record(DEMO_EV_WALL_TOGGLE, {static_cast<int32_t>(segnum), side});
}

void newdemo_record_hud_message(const char *message)
{
	demo_event e;
	e.code = DEMO_EV_HUD_MESSAGE;
	e.text = message;
	write_event(e);
}

void newdemo_record_control_center_destroyed()
{
	// Playback clears the countdown and the destroyed state before each frame it reads in the
	// normal way, so this has to be repeated in the recorded frames for as long as it holds.
	if (R.record_frame)
		record(DEMO_EV_REACTOR_DESTROYED, {Countdown_seconds_left});
}

void newdemo_record_palette_effect(short r, short g, short b)
{
	// As with the reactor, playback sets the palette back before reading, so an effect lasts just
	// as long as frames that carry it.
	if (R.record_frame)
		record(DEMO_EV_PALETTE_EFFECT, {r, g, b});
}

// Records a change as the old value and the new one, so that playback can use the new value
// forward and the old one backward. The last value is remembered so that a repeated call adds
// nothing.
void newdemo_record_player_energy(int energy)
{
	if (energy == R.energy)
		return;
	record(DEMO_EV_PLAYER_ENERGY, {static_cast<uint8_t>(R.energy), static_cast<uint8_t>(energy)});
	R.energy = energy;
}

void newdemo_record_player_shields(int shields)
{
	if (shields == R.shields)
		return;
	record(DEMO_EV_PLAYER_SHIELDS, {static_cast<uint8_t>(R.shields), static_cast<uint8_t>(shields)});
	R.shields = shields;
}

void newdemo_record_player_afterburner(fix afterburner)
{
	// The charge is recorded in steps of 512, so that a full F1_0 becomes 128 and fits a byte.
	// Small changes do not move the remembered value, so they add up until a step is crossed.
	if ((afterburner >> 9) == (R.afterburner >> 9))
		return;
	record(DEMO_EV_PLAYER_AFTERBURNER, {static_cast<uint8_t>(R.afterburner >> 9), static_cast<uint8_t>(afterburner >> 9)});
	R.afterburner = afterburner;
}

void newdemo_record_player_flags(unsigned flags)
{
	if (static_cast<int>(flags) == R.flags)
		return;
	// Both states share one value: the old flags in the upper 16 bits, the new ones in the lower.
	// Going from 0x0001 to 0x0003 gives 0x00010003. Flags above bit 15 are not carried.
	record(DEMO_EV_PLAYER_FLAGS, {static_cast<int32_t>((static_cast<uint32_t>(R.flags) << 16) | (flags & 0xffff))});
	R.flags = static_cast<int>(flags);
}

void newdemo_record_primary_ammo(int ammo)
{
	if (ammo == R.primary_ammo)
		return;
	// The first call after the start has no earlier value, so the new one stands in for it and
	// playing backward leaves the count unchanged.
	record(DEMO_EV_PRIMARY_AMMO, {R.primary_ammo < 0 ? ammo : R.primary_ammo, ammo});
	R.primary_ammo = ammo;
}

void newdemo_record_secondary_ammo(int ammo)
{
	if (ammo == R.secondary_ammo)
		return;
	record(DEMO_EV_SECONDARY_AMMO, {R.secondary_ammo < 0 ? ammo : R.secondary_ammo, ammo});
	R.secondary_ammo = ammo;
}

void newdemo_record_homing_distance(fix distance)
{
	// Compared and recorded in whole units, which keeps a distance that changes a little in each
	// frame from filling the demo.
	if ((distance >> 16) == (R.homing >> 16))
		return;
	record(DEMO_EV_HOMING_DISTANCE, {distance >> 16});
	R.homing = distance;
}

void newdemo_record_player_weapon(int weapon_type, int weapon_num)
{
	if (weapon_type == R.weapon_kind && weapon_num == R.weapon_num)
		return;
	// The weapon held before is read from the ship, so this must be called before the ship's
	// weapon is changed; otherwise playing backward would select the new weapon again.
	const int before = weapon_type ? ship().Secondary_weapon : ship().Primary_weapon;
	record(DEMO_EV_PLAYER_WEAPON, {weapon_type, weapon_num, before});
	R.weapon_kind = weapon_type;
	R.weapon_num = weapon_num;
}

void newdemo_record_effect_blowup(segnum_t segnum, int side, const vms_vector &pnt)
{
	demo_event e = event_of(DEMO_EV_EFFECT_BLOWUP, {static_cast<int32_t>(segnum), side});
	e.point = pnt;
	write_event(e);
}

void newdemo_record_letterbox()
{
	record(DEMO_EV_LETTERBOX);
}

void newdemo_record_restore_cockpit()
{
	record(DEMO_EV_RESTORE_COCKPIT);
}

void newdemo_record_rearview()
{
	record(DEMO_EV_REAR_VIEW);
}

void newdemo_record_restore_rearview()
{
	record(DEMO_EV_RESTORE_REAR_VIEW);
}

void newdemo_record_guided_start()
{
	// Adds the event under the same conditions as write_event() but leaves Newdemo_num_written
	// alone; the next counted event or flush brings it up to date.
	if (R.file && !R.no_space)
		demo_write_event(R.pending, event_of(DEMO_EV_GUIDED_START), demo_live_tables());
}

void newdemo_record_guided_end()
{
	if (R.file && !R.no_space)
		demo_write_event(R.pending, event_of(DEMO_EV_GUIDED_END), demo_live_tables());
}

void newdemo_record_wall_set_tmap_num1(short seg, uint8_t side, short cseg, uint8_t cside, short tmap)
{
	record(DEMO_EV_WALL_SET_TMAP_NUM1, {seg, side, cseg, cside, tmap});
}

void newdemo_record_wall_set_tmap_num2(short seg, uint8_t side, short cseg, uint8_t cside, short tmap)
{
	record(DEMO_EV_WALL_SET_TMAP_NUM2, {seg, side, cseg, cside, tmap});
}

void newdemo_record_door_opening(segnum_t segnum, int side)
{
	record(DEMO_EV_DOOR_OPENING, {static_cast<int32_t>(segnum), side});
}

void newdemo_record_cloaking_wall(int front_wall_num, int back_wall_num, uint8_t type, uint8_t state, fix cloak_value, fix l0, fix l1, fix l2, fix l3)
{
	// The four corner lights lose their low eight bits here, and playback shifts them back up by
	// 8.
	record(DEMO_EV_CLOAKING_WALL, {front_wall_num, back_wall_num, type, state, cloak_value, l0 >> 8, l1 >> 8, l2 >> 8, l3 >> 8});
}

void newdemo_record_laser_level(int8_t old_level, int8_t new_level)
{
	record(DEMO_EV_LASER_LEVEL, {old_level, new_level});
}

void newdemo_record_player_score(int score)
{
	record(DEMO_EV_PLAYER_SCORE, {score});
}

void newdemo_record_multi_cloak(unsigned pnum)
{
	record(DEMO_EV_MULTI_CLOAK, {static_cast<int32_t>(pnum)});
}

void newdemo_record_multi_decloak(unsigned pnum)
{
	record(DEMO_EV_MULTI_DECLOAK, {static_cast<int32_t>(pnum)});
}

void newdemo_record_multi_death(unsigned pnum)
{
	record(DEMO_EV_MULTI_DEATH, {static_cast<int32_t>(pnum)});
}

void newdemo_record_multi_kill(unsigned pnum, int8_t change)
{
	record(DEMO_EV_MULTI_KILL, {static_cast<int32_t>(pnum), change});
}

// Must be called before Players[pnum] takes the new player's data. When somebody replaces an
// earlier player, the old callsign and kill totals go into the event, and playing backward puts
// them back. For an additional player there is nothing to restore.
void newdemo_record_multi_connect(unsigned pnum, int new_player, const char *new_callsign)
{
	if (pnum >= MAX_PLAYER_RECORDS)
		return;
	demo_event e = event_of(DEMO_EV_MULTI_CONNECT, {static_cast<int32_t>(pnum), new_player ? 1 : 0});
	if (!new_player)
	{
		const player &p = Players[pnum];
		e.old_text = p.callsign.data();
		e.v[2] = p.net_killed_total;
		e.v[3] = p.net_kills_total;
	}
	e.text = new_callsign ? new_callsign : "";
	write_event(e);
}

void newdemo_record_multi_reconnect(unsigned pnum)
{
	record(DEMO_EV_MULTI_RECONNECT, {static_cast<int32_t>(pnum)});
}

void newdemo_record_multi_disconnect(unsigned pnum)
{
	record(DEMO_EV_MULTI_DISCONNECT, {static_cast<int32_t>(pnum)});
}

void newdemo_record_multi_score(unsigned pnum, int score)
{
	// Stores the difference from the present score, so it must be called before the score is
	// changed. Going from 500 to 700 stores 200, which playback adds forward and subtracts
	// backward.
	if (pnum < MAX_PLAYER_RECORDS)
		record(DEMO_EV_MULTI_SCORE, {static_cast<int32_t>(pnum), score - Players[pnum].score});
}

// Ends a recording on request or after a failed write, then settles the name. The file is
// completed, the recorder cleared and the state set to normal before any box or prompt opens, so
// nothing that happens in a menu is recorded.
void newdemo_stop_recording()
{
	if (!R.file)
	{
		Newdemo_state = ND_STATE_NORMAL;
		return;
	}
	if (!R.no_space)
	{
		const pause_game_world_time p;
		record_view_states();
		// written() is evaluated before the end code is added, so it is the offset of that code,
		// as write_end() requires.
		write_end(R.pending, written(), R.frame_at);
		const auto &b = R.pending.bytes();
		// Written directly and not through flush_pending(), which would call this function again
		// on a failure.
		if (!b.empty() && !R.file->write(b.data(), b.size()))
			R.no_space = 2;
	}
	// A recording cut short by a failed write keeps its whole frames.
	PHYSFSX_write_result result = PHYSFSX_write_result::writing;
	// keep_written_frames() may already have dropped R.file when it returns false. Then there is
	// nothing to commit, and `result` keeps its first value, which leads to the error message.
	if (R.no_space && keep_written_frames())
		result = PHYSFSX_write_result::ok;
	else if (R.file)
		result = R.file->commit();
	R.file.reset();
	R.pending = {};
	R.record_frame = false;
	Newdemo_state = ND_STATE_NORMAL;
	con_printf(CON_DEBUG, "Demo recording stops");
	gr_palette_load(gr_palette);
	if (result != PHYSFSX_write_result::ok)
	{
		show_message("Cannot write the demo file");
		return;
	}
	std::string name;
	bool keep_temporary = false;
	// Runs until a name is accepted, the user escapes or the recording is kept as it is. The
	// template is used while no name has been refused; after a refusal the prompt takes over,
	// since the same template would give the same name again.
	for (int refusals = 0;;)
	{
		bool prompt = true;
		if (!CGameArg.SysRecordDemoNameTemplate.empty() && refusals == 0)
		{
			// A template that fails or gives nothing leads to the prompt, which opens with what
			// was expanded.
			if (expand_template(CGameArg.SysRecordDemoNameTemplate, name) && !name.empty())
				prompt = false;
		}
		if (prompt)
		{
			const int r = prompt_name(name);
			if (r == -1)
			{
				// Escape throws the recording away.
				PHYSFS_delete(DEMO_FILENAME);
				return;
			}
			if (r == -2)
			{
				// With nothing typed, the recording gets a numbered name after the loop; otherwise
				// the typed name is used as it is.
				keep_temporary = name.empty();
				break;
			}
		}
		// An empty name is not counted as a refusal; the question is simply put again.
		if (name.empty())
			continue;
		if (good_demo_name(name))
			break;
		// A refused name from the template goes to the prompt next time.
		++refusals;
		nm_messagebox_str(nullptr, {menu_text(381)}, menu_text(393));
	}
	if (keep_temporary)
		name = "tmp" + std::to_string(R.temp_names++);
	name_recording(name);
}

// Playback.
namespace
{

// Why a header is being read. read_demo_start() shows fewer messages for a demo picked at random
// than for one the user chose.
enum class purpose
{
	chose_play,
	random_play,
	rewrite,
};

struct player_state
{
	// The whole demo, with `in` as the reader over it. Moving through the file is therefore just a
	// change of position, which backward play and blending do in almost every frame.
	std::vector<uint8_t> bytes;
	std::unique_ptr<demo_reader> in;
	bool bad_read = false;
	// Set when the end code has been met. The reader then stands on that code, not after it.
	bool at_eof = false;
	bool swap = false;
	// A network demo overwrites the callsigns, so the user's own is kept here and put back when
	// playback stops.
	callsign_t saved_callsign{};
	// The views the events ask for. fix_cockpit() turns them into a cockpit mode once a frame has
	// been read.
	bool rear = false, dead = false, guided = false;
	// The number of the frame last read, or -1 while only the records before the first frame have
	// been read.
	int frame_count = 0;
	fix recorded_time = 0;
	// Two clocks: the recorded durations read so far in normal play, and the time playback has
	// taken. Their difference decides when the next recorded frame is needed.
	fix recorded_total = 0, playback_total = 0;
	int style = 0; // 0 undecided, 1 catch-up, 2 interpolating
	// Keeps the doors linked to the control center from being set open again by each reactor
	// event. Loading a level clears it.
	bool ctrlcen_opened = false;
	bool just_started = false;
	// The object read last, as a possible parent for an attached explosion that follows.
	objnum_t prev_obj = object_none;
	int8_t do_interpolate = 1;
	// Time left until objects are blended again; 655 is about 1/100 s.
	fix interpol_step = 655;
	fix base_interpol_time = 0, d_recorded = 0;
	bool shareware = false; // game 1's version-5 demo
};
player_state P;

void message(const char *text)
{
	show_message(text);
}

void bad_read_message()
{
	char text[512];
	std::snprintf(text, sizeof(text), "%s %s", menu_text(391), menu_text(390));
	message(text);
}

#if VK_GAME == 2
// Tells the event reader whether the trigger on a side is a secret exit. It looks at the loaded
// level, so the level event must have been applied before. Numbers outside the level or a side
// without a trigger give false.
bool secret_exit_trigger(int segnum, int sidenum)
{
	if (segnum < 0 || static_cast<unsigned>(segnum) >= Segments.get_count() || sidenum < 0 || sidenum >= static_cast<int>(MAX_SIDES_PER_SEGMENT))
		return false;
	const side &s = segment_at(static_cast<segnum_t>(segnum)).sides[static_cast<std::size_t>(sidenum)];
	if (s.wall_num >= Walls.get_count())
		return false;
	const wall &w = Walls.data()[s.wall_num];
	return w.trigger < Triggers.get_count() && Triggers.data()[w.trigger].type == TRG_SECRET_EXIT;
}
#endif // VK_GAME == 2

void check_segside(int32_t seg, int32_t sidenum)
{
	// Numbers from the file are tested before they index the level. The exception is caught in
	// read_frame_information(), which reports the demo as bad.
	if (seg < 0 || static_cast<unsigned>(seg) >= Segments.get_count() || sidenum < 0 || sidenum >= static_cast<int>(MAX_SIDES_PER_SEGMENT))
		throw demo_bad_read("segment or side outside the level");
}

void check_player(int32_t pnum)
{
	if (pnum < 0 || static_cast<unsigned>(pnum) >= MAX_PLAYER_RECORDS)
		throw demo_bad_read("player outside the table");
}

bool forward()
{
	// A pause counts as forward. Events read during a pause therefore take their new values, and
	// those that must not act then test paused() themselves.
	return Newdemo_vcr_state != DEMO_VCR_REWIND && Newdemo_vcr_state != DEMO_VCR_STEP_BACK;
}

bool paused()
{
	// interpolate_frame() also sets this state to look at a frame without adding to scores,
	// hitting walls or loading levels.
	return Newdemo_vcr_state == DEMO_VCR_PAUSE;
}

// The kill list in the order of the recorded game's mode.
void sort_kill_list()
{
	// Game_mode is 0 during playback, but the order of the list depends on the mode of the
	// recorded game, so that mode is in force just for this call.
	const int mode = Game_mode;
	Game_mode = Newdemo_game_mode;
	multi_sort_kill_list();
	Game_mode = mode;
}

// A player ship of a network demo takes the colour of its team or of its
// player, as it had in the recorded game.
void set_ship_colour(object &obj)
{
	if (obj.type != OBJ_PLAYER || !(Newdemo_game_mode & DEMO_GM_NETWORK) || (obj.render_type != RT_POLYOBJ && obj.render_type != RT_MORPH))
		return;
	const int mode = Game_mode;
	Game_mode = Newdemo_game_mode;
	multi_reset_object_texture(obj);
	Game_mode = mode;
}

} // namespace

// Fills a live object from a recorded one, checking numbers that will index a table. It throws
// demo_bad_read on a bad one, possibly after part of the object has been set, so a caller with a
// fresh slot must give it back. Linking the object into its segment is left to the caller.
void demo_set_object(object &obj, const demo_object &d)
{
	// Tested before the object is touched. The cast makes a negative segment large, so -1 becomes
	// 65535 and is refused. An invisible object that is no camera may have any segment, because
	// its place is not used.
	if (static_cast<uint16_t>(d.segment) >= Segments.get_count() && !(d.render_type == RT_NONE && d.type != OBJ_CAMERA))
		throw demo_bad_read("segment outside the level");
	const bool local = &obj == ConsoleObject;
	// The demo object does not hold the shields, weapons and energy of the local ship; those come
	// from events. They are saved over the clearing below and put back, or each frame would reset
	// them.
	const fix shields = obj.shields;
	const player_info pi = obj.ctype.player_info;
	// The links of the segment's object list and the segment number survive the clearing, because
	// the object may still be in a list.
	const objnum_t next = obj.next, prev = obj.prev;
	const uint16_t segnum = obj.segnum;
	obj = {};
	obj.next = next;
	obj.prev = prev;
	obj.segnum = segnum;
	obj.attached_obj = object_none;
	obj.render_type = d.render_type;
	obj.type = d.type;
	obj.id = d.id;
	obj.flags = d.flags;
	obj.signature = static_cast<object_signature_t>(d.signature);
	if (local)
	{
		obj.shields = shields;
		obj.ctype.player_info = pi;
	}
	if (d.render_type == RT_NONE && d.type != OBJ_CAMERA)
		return;
	// For these types the id is an index into a table.
	switch (d.type)
	{
	case OBJ_WEAPON:
		if (d.id >= MAX_WEAPON_TYPES)
			throw demo_bad_read("weapon type outside the table");
		break;
	case OBJ_POWERUP:
		if (d.id >= MAX_POWERUP_TYPES)
			throw demo_bad_read("powerup type outside the table");
		break;
	case OBJ_PLAYER:
		if (d.id >= MAX_PLAYER_RECORDS)
			throw demo_bad_read("player outside the table");
		break;
	}
	const auto &b = d.bytemat;
	// Nine signed bytes, scaled by 512: 127 becomes 65024, just under F1_0. They are ordered by
	// coordinate first, so the right vector takes bytes 0, 3 and 6.
	obj.orient.rvec = {b[0] * 512, b[3] * 512, b[6] * 512};
	obj.orient.uvec = {b[1] * 512, b[4] * 512, b[7] * 512};
	obj.orient.fvec = {b[2] * 512, b[5] * 512, b[8] * 512};
	const segment &seg = segment_at(static_cast<segnum_t>(d.segment));
	const vms_vector &v0 = Vertices.at(static_cast<std::size_t>(seg.verts[0]));
	// Undoes the packing in demo_object_of(): the offset goes up by 10 bits and is added to the
	// same vertex. Unsigned arithmetic keeps a negative offset well defined.
	const auto pos = [](int16_t o, fix base)
	{
		return static_cast<fix>(static_cast<uint32_t>(base) + (static_cast<uint32_t>(static_cast<int32_t>(o)) << 10));
	};
	obj.pos = {pos(d.xo, v0.x), pos(d.yo, v0.y), pos(d.zo, v0.z)};
	obj.segnum = static_cast<uint16_t>(d.segment);
	obj.control_type = d.control_type;
	obj.movement_type = d.movement_type;
	obj.size = d.size;
	obj.last_pos = d.last_pos;
	obj.lifeleft = d.lifeleft;
	if (d.type == OBJ_ROBOT)
	{
		obj.ctype.ai_info.flags[AI_FLAG_CLOAKED] = static_cast<int8_t>(d.boss_cloaked || d.cloak_flag);
		// Zero would be a valid segment and a valid object, so the cleared fields must be set to
		// "none" explicitly.
		obj.ctype.ai_info.hide_segment = segment_none;
		obj.ctype.ai_info.danger_laser_num = object_none;
	}
	if (d.movement_type == MT_PHYSICS)
	{
		obj.mtype.phys_info.velocity = d.velocity;
		obj.mtype.phys_info.thrust = d.thrust;
	}
	else if (d.movement_type == MT_SPINNING)
		obj.mtype.spin_rate = d.spin_rate;
	else
		obj.mtype.phys_info.velocity = {d.velx * 4096, d.vely * 4096, d.velz * 4096};
	if (d.control_type == CT_LIGHT)
		obj.ctype.light_info.intensity = d.light_intensity;
	else if (d.control_type == CT_EXPLOSION)
	{
		obj.ctype.expl_info.spawn_time = d.spawn_time;
		obj.ctype.expl_info.delete_time = d.delete_time;
		obj.ctype.expl_info.delete_objnum = static_cast<objnum_t>(d.delete_objnum);
		// A new explosion hangs on nothing yet; attach_explosion() makes the connection
		// afterwards.
		obj.ctype.expl_info.attach_parent = obj.ctype.expl_info.prev_attach = obj.ctype.expl_info.next_attach = object_none;
	}
	if (d.render_type == RT_FIREBALL || d.render_type == RT_HOSTAGE || d.render_type == RT_POWERUP || d.render_type == RT_WEAPON_VCLIP)
	{
		if (d.vclip_num < 0 || static_cast<unsigned>(d.vclip_num) >= Num_vclips)
			throw demo_bad_read("animation outside the table");
		obj.rtype.vclip_info.vclip_num = d.vclip_num;
		obj.rtype.vclip_info.frametime = d.frametime;
		obj.rtype.vclip_info.framenum = static_cast<int8_t>(d.framenum);
	}
	else if (d.render_type == RT_POLYOBJ || d.render_type == RT_MORPH)
	{
		if (d.model_num < 0 || static_cast<unsigned>(d.model_num) >= N_polygon_models)
			throw demo_bad_read("model outside the table");
		// -1 stands for no override and is allowed; lower values and those beyond the loaded
		// textures are not.
		if (d.tmap_override < -1 || d.tmap_override >= static_cast<int32_t>(NumTextures))
			throw demo_bad_read("texture outside the table");
		obj.rtype.pobj_info.model_num = d.model_num;
		obj.rtype.pobj_info.subobj_flags = d.subobj_flags;
		for (std::size_t i = 0; i < MAX_SUBMODELS; ++i)
			obj.rtype.pobj_info.anim_angles[i] = d.anim_angles[i];
		obj.rtype.pobj_info.tmap_override = d.tmap_override;
		obj.rtype.pobj_info.alt_textures = 0;
	}
	else if (d.render_type != RT_NONE && d.render_type != RT_LASER)
		throw demo_bad_read("render type outside the table");
}

namespace
{

void set_object(object &obj, const demo_object &d)
{
	demo_set_object(obj, d);
}

void link_to(objnum_t n, int16_t segnum)
{
	// An invisible object may carry a segment outside the level. It stays unlinked.
	if (static_cast<uint16_t>(segnum) < Segments.get_count())
		obj_link(n, static_cast<segnum_t>(segnum));
}

// An attached explosion hangs on the object read before it.
void attach_explosion(vmobjptridx_t obj)
{
	// An object that is not an attached explosion just becomes the possible parent for those that
	// follow.
	if (!(obj->control_type == CT_EXPLOSION && (obj->flags & OF_ATTACHED)))
	{
		P.prev_obj = obj;
		return;
	}
	objnum_t parent = P.prev_obj;
	if (parent != object_none)
	{
		const object &p = Objects.data()[parent];
		// When several explosions hang on one object, they follow each other in the file. For the
		// second, the object before it is the first explosion, so its parent is taken and not the
		// explosion itself.
		if (p.control_type == CT_EXPLOSION && (p.flags & OF_ATTACHED))
			parent = p.ctype.expl_info.attach_parent;
	}
	if (parent != object_none && parent < Objects.get_count() && Objects.data()[parent].type != OBJ_NONE)
	{
		// The recorded flag is cleared before obj_attach() is called. If no living parent is found
		// it is cleared too, and the explosion stands on its own.
		obj->flags &= static_cast<uint8_t>(~OF_ATTACHED);
		obj_attach(vmobjptridx(parent), obj);
	}
	else
		obj->flags &= static_cast<uint8_t>(~OF_ATTACHED);
	P.prev_obj = obj;
}

// Shows the walls linked to the control center as fully open, at once and without an animation, on
// both faces. Links with a bad segment, side, wall or animation are passed over.
void pop_ctrlcen_triggers()
{
	const auto &t = ControlCenterTriggers;
	for (int i = 0; i < t.num_links && i < static_cast<int>(t.seg.size()); ++i)
	{
		const segnum_t segnum = t.seg[static_cast<std::size_t>(i)];
		const int sidenum = t.side[static_cast<std::size_t>(i)];
		if (segnum >= Segments.get_count() || sidenum < 0 || sidenum >= static_cast<int>(MAX_SIDES_PER_SEGMENT))
			continue;
		segment &seg = segment_at(segnum);
		const segnum_t csegnum = seg.children[static_cast<std::size_t>(sidenum)];
		if (csegnum >= Segments.get_count())
			continue;
		segment &cseg = segment_at(csegnum);
		// Finds the side of the neighbour that leads back here; -1 means there is none.
		int cside = -1;
		for (std::size_t s = 0; s < MAX_SIDES_PER_SEGMENT; ++s)
			if (cseg.children[s] == segnum)
				cside = static_cast<int>(s);
		if (cside < 0)
			continue;
		side &a = seg.sides[static_cast<std::size_t>(sidenum)];
		side &b = cseg.sides[static_cast<std::size_t>(cside)];
		if (a.wall_num >= Walls.get_count())
			continue;
		const wall &w = Walls.data()[a.wall_num];
		if (w.clip_num < 0 || static_cast<unsigned>(w.clip_num) >= Num_wall_anims)
			continue;
		const wclip &anim = WallAnims[static_cast<std::size_t>(w.clip_num)];
		if (anim.num_frames <= 0)
			continue;
		// The last picture of the animation: with 5 frames it is entry 4. The count is held to the
		// size of the table. WCF_TMAP1 decides whether it goes into the base texture or the
		// overlay.
		const int16_t last = anim.frames[static_cast<std::size_t>(std::min<int>(anim.num_frames, MAX_CLIP_FRAMES) - 1)];
		if (anim.flags & WCF_TMAP1)
			a.tmap_num = b.tmap_num = last;
		else
			a.tmap_num2 = b.tmap_num2 = last;
	}
}

void set_cloak(object &o, bool on)
{
	player_info &pi = o.ctype.player_info;
	if (on)
	{
		pi.powerup_flags |= PLAYER_FLAGS_CLOAKED;
		// The cloak is given an age of 0xF0000 ticks, 15 seconds. newdemo_playback_one_frame()
		// renews that age on each call, so the effect depends on the recorded flags and not on the
		// playback clock.
		pi.cloak_time = GameTime64 - 0xF0000;
	}
	else
		pi.powerup_flags &= ~PLAYER_FLAGS_CLOAKED;
}

// The event carries no weapon number, so the value goes to the weapon now selected. The weapon
// events must therefore have been applied in their recorded order.
void set_ammo_value(int32_t value, bool secondary)
{
	player_info &pi = ship();
	if (secondary)
	{
		if (pi.Secondary_weapon >= 0 && static_cast<std::size_t>(pi.Secondary_weapon) < pi.secondary_ammo.size())
			pi.secondary_ammo[static_cast<std::size_t>(pi.Secondary_weapon)] = static_cast<uint8_t>(value);
		return;
	}
#if VK_GAME == 2
	if (pi.Primary_weapon == 9)
	{
		const uint16_t v = static_cast<uint16_t>(value);
		// The charge travels in 16 bits, in which a full 65536 becomes 0. So 0 is read as full.
		pi.Omega_charge = v ? v : 65536;
		return;
	}
	// Weapon 6 draws on the same ammunition as weapon 1.
	if (pi.Primary_weapon == 6)
		pi.vulcan_ammo = static_cast<uint16_t>(value);
#endif // VK_GAME == 2
	if (pi.Primary_weapon == 1)
		pi.vulcan_ammo = static_cast<uint16_t>(value);
}

// A new level met while playing back: load it. Returns false on a level
// outside the mission.
bool new_level(const demo_event &e)
{
	// Forward takes the level entered, backward the level left. The cast to int8_t turns the byte
	// into a signed number, as secret levels are negative.
	const int level = static_cast<int8_t>(forward() ? e.v[0] : e.v[1]);
	// Level 0 does not exist; it lies between the secret levels below and the normal ones above.
	if (!Current_mission || level < Current_mission->last_secret_level || level > Current_mission->last_level || level == 0)
	{
		char text[512];
		std::snprintf(text, sizeof(text), "%s\n%s\n%s", menu_text(382), menu_text(389), menu_text(390));
		message(text);
		return false;
	}
	{
		const pause_game_world_time p;
		if (forward())
			for (unsigned i = 0; i < MAX_PLAYER_RECORDS; ++i)
				if (Players[i].objnum < MAX_OBJECTS)
					Objects.data()[Players[i].objnum].ctype.player_info.powerup_flags &= ~PLAYER_FLAGS_CLOAKED;
		// The first level event of a playback loads the level even when the number matches,
		// because the level in memory may have been changed by play.
		if (level != Current_level_num || P.just_started)
			LoadLevel(level, 1);
		P.ctrlcen_opened = false;
	}
	// The recorded walls replace the state that LoadLevel() has just set up. Segment and side of
	// each wall still come from the level, so the walls must be in the same order as when they
	// were recorded.
	if (e.has_walls)
	{
		if (e.walls.size() > MAX_WALLS)
			throw demo_bad_read("wall count outside the table");
		Walls.set_count(static_cast<uint32_t>(e.walls.size()));
		for (std::size_t i = 0; i < e.walls.size(); ++i)
		{
			wall &w = Walls.data()[i];
			w.type = e.walls[i].type;
			w.flags = e.walls[i].flags;
			w.state = e.walls[i].state;
			if (w.segnum < Segments.get_count() && w.sidenum >= 0 && static_cast<std::size_t>(w.sidenum) < MAX_SIDES_PER_SEGMENT)
			{
				side &s = segment_at(w.segnum).sides[static_cast<std::size_t>(w.sidenum)];
				s.tmap_num = e.walls[i].tmap_num;
				s.tmap_num2 = e.walls[i].tmap_num2;
			}
		}
		P.just_started = false;
	}
	reset_palette_add();
	full_palette_save();
	return true;
}

// Apply one event; false ends the frame with -1.
bool apply_event(demo_event &e)
{
	const bool fwd = forward();
	switch (e.code)
	{
	case DEMO_EV_VIEWER_OBJECT:
	{
		const int rt = e.v[0];
		if (rt == 255)
			break;
#if VK_GAME == 2
		// A value in the low four bits means one of the extra views; the bits above choose right
		// or left. The viewer goes into a separate object and not into the Objects table.
		if (rt & 15)
		{
			object &extra = rt >> 4 ? DemoRightExtra : DemoLeftExtra;
			set_object(extra, e.obj);
			vm_vec_scale_add2(extra.pos, extra.orient.fvec, 5 << 16);
			(rt >> 4 ? DemoDoRight : DemoDoLeft) = rt & 15;
			break;
		}
#endif // VK_GAME == 2
		object &v = *Viewer;
		const objnum_t n = static_cast<objnum_t>(&v - Objects.data());
		// The object is taken out of its segment's list before its segment changes and linked
		// again afterwards. While paused the lists are left as they are.
		if (!paused())
			obj_unlink(n);
		set_object(v, e.obj);
		if (!paused())
			obj_link(n, static_cast<uint16_t>(e.obj.segment) < Segments.get_count() ? static_cast<segnum_t>(e.obj.segment) : 0);
		break;
	}
	case DEMO_EV_RENDER_OBJECT:
	case DEMO_EV_MORPH_FRAME:
	{
		const imobjptridx_t slot = obj_allocate();
		if (slot == object_none)
		{
			// The table is full, so the object is dropped. It is still unpacked into a temporary
			// one, so that bad data is reported in the same way.
			object scratch{};
			set_object(scratch, e.obj);
			break;
		}
		const vmobjptridx_t obj(slot);
		try
		{
			set_object(*obj, e.obj);
		}
		catch (...)
		{
			// The slot must go back before the exception continues, or a half-filled object would
			// stay in the table.
			obj->type = OBJ_NONE;
			obj_delete(obj);
			throw;
		}
		if (e.code == DEMO_EV_MORPH_FRAME)
			obj->render_type = RT_POLYOBJ;
		else
			set_ship_colour(*obj);
		if (!paused())
			link_to(obj, e.obj.segment);
		attach_explosion(obj);
		break;
	}
	case DEMO_EV_SOUND:
		// Sound belongs to normal play. Winding, stepping and the extra reads for blending stay
		// silent.
		if (Newdemo_vcr_state == DEMO_VCR_PLAY)
			digi_play_sample(e.v[0], F1_0);
		break;
	case DEMO_EV_SOUND_3D:
	case DEMO_EV_SOUND_3D_ONCE:
		if (Newdemo_vcr_state == DEMO_VCR_PLAY)
			digi_play_sample_3d(e.v[0], e.v[1], e.v[2]);
		break;
	case DEMO_EV_WALL_HIT_PROCESS:
		check_segside(e.v[0], e.v[1]);
		// A robot's shot carries no player (-1).
		if (e.v[3] != -1)
			check_player(e.v[3]);
		// Skipped while paused; a frame read again for blending would otherwise damage the wall
		// again.
		if (!paused())
			wall_hit_process(static_cast<segnum_t>(e.v[0]), static_cast<unsigned>(e.v[1]), e.v[2], static_cast<unsigned>(e.v[3]), *ConsoleObject);
		break;
	case DEMO_EV_TRIGGER:
	{
		check_segside(e.v[0], e.v[1]);
		const side &s = segment_at(static_cast<segnum_t>(e.v[0])).sides[static_cast<std::size_t>(e.v[1])];
		if (s.wall_num >= Walls.get_count() || paused())
			break;
		if (e.secret && e.v[4] != 0)
			break;
		check_trigger(static_cast<segnum_t>(e.v[0]), static_cast<unsigned>(e.v[1]), vcobjptridx(static_cast<objnum_t>(ConsoleObject - Objects.data())), e.v[3]);
		break;
	}
	case DEMO_EV_HOSTAGE_RESCUED:
		if (!paused())
			hostage_rescue();
		break;
	case DEMO_EV_WALL_TOGGLE:
		check_segside(e.v[0], e.v[1]);
		if (!paused())
			wall_toggle(static_cast<segnum_t>(e.v[0]), static_cast<unsigned>(e.v[1]));
		break;
	case DEMO_EV_HUD_MESSAGE:
		if (!paused())
		{
			// Longer messages are cut to 59 characters before they reach the display.
			if (e.text.size() > 59)
				e.text.resize(59);
			HUD_init_message_literal(HUD_MSG_DEFAULT, e.text.c_str());
		}
		break;
	case DEMO_EV_REACTOR_DESTROYED:
		Countdown_seconds_left = e.v[0];
		Control_center_destroyed = 1;
		// The event comes in many frames, but the doors need opening once per loaded level.
		if (!P.ctrlcen_opened)
		{
			pop_ctrlcen_triggers();
			P.ctrlcen_opened = true;
		}
		break;
	case DEMO_EV_PALETTE_EFFECT:
		PaletteRedAdd = static_cast<int16_t>(e.v[0]);
		PaletteGreenAdd = static_cast<int16_t>(e.v[1]);
		PaletteBlueAdd = static_cast<int16_t>(e.v[2]);
		break;
	case DEMO_EV_PLAYER_ENERGY:
		if (fwd)
			ship().energy = e.v[1] * F1_0;
		else if (e.v[0] != 255)
			ship().energy = e.v[0] * F1_0;
		break;
	case DEMO_EV_PLAYER_SHIELDS:
		if (fwd)
			ConsoleObject->shields = e.v[1] * F1_0;
		else if (e.v[0] != 255)
			ConsoleObject->shields = e.v[0] * F1_0;
		break;
#if VK_GAME == 2
	case DEMO_EV_PLAYER_AFTERBURNER:
		if (fwd)
			Afterburner_charge = e.v[1] << 9;
		else if (e.v[0] != 255)
			Afterburner_charge = e.v[0] << 9;
		break;
#endif // VK_GAME == 2
	case DEMO_EV_PLAYER_FLAGS:
	{
		player_info &pi = ship();
		const uint32_t oldf = static_cast<uint32_t>(e.v[0]) >> 16, newf = static_cast<uint32_t>(e.v[0]) & 0xffff;
		// Stepping back over a record whose old half is 0xffff is not taken as a move back, and
		// since it is not forward either, the flags stay as they are.
		const bool back = Newdemo_vcr_state == DEMO_VCR_REWIND || (Newdemo_vcr_state == DEMO_VCR_STEP_BACK && oldf != 0xffff);
		const uint32_t from = back ? newf : oldf, to = back ? oldf : newf;
		if (back || fwd)
		{
			// A timer starts when its flag comes on in the direction of play. A flag that was
			// already set keeps its time.
			if ((to & PLAYER_FLAGS_CLOAKED) && !(from & PLAYER_FLAGS_CLOAKED))
				pi.cloak_time = GameTime64 - 0xF0000;
			if ((to & PLAYER_FLAGS_INVULNERABLE) && !(from & PLAYER_FLAGS_INVULNERABLE))
				pi.invulnerable_time = GameTime64 - 0xF0000;
			pi.powerup_flags = to;
		}
		update_laser_weapon_info();
		break;
	}
	case DEMO_EV_PLAYER_WEAPON:
	{
		const int w = fwd ? e.v[1] : e.v[2];
		if (e.v[0])
		{
			if (w < static_cast<int>(MAX_SECONDARY_WEAPONS))
				ship().Secondary_weapon = static_cast<int8_t>(w);
		}
		else if (w < static_cast<int>(MAX_PRIMARY_WEAPONS))
			ship().Primary_weapon = ship().Delayed_primary = static_cast<uint8_t>(w);
		break;
	}
	case DEMO_EV_EFFECT_BLOWUP:
		check_segside(e.v[0], e.v[1]);
		if (!paused())
		{
#if VK_GAME == 1
			check_effect_blowup(static_cast<segnum_t>(e.v[0]), static_cast<unsigned>(e.v[1]), e.point);
#else
			laser_parent dummy{};
			dummy.parent_type = OBJ_PLAYER;
			dummy.parent_num = static_cast<objnum_t>(Player_num);
			dummy.parent_signature = 0;
			check_effect_blowup(static_cast<segnum_t>(e.v[0]), static_cast<unsigned>(e.v[1]), e.point, dummy, 0, 0);
#endif // VK_GAME == 1
		}
		break;
	case DEMO_EV_HOMING_DISTANCE:
		ship().homing_object_dist = e.v[0] * F1_0;
		break;
	case DEMO_EV_LETTERBOX:
		// Going backward, the state before a "letterbox" event is "no letterbox", so the view
		// events simply take the opposite value. The same holds for the three pairs of views.
		P.dead = fwd;
		break;
	case DEMO_EV_RESTORE_COCKPIT:
		P.dead = !fwd;
		break;
	case DEMO_EV_REAR_VIEW:
		P.rear = fwd;
		break;
	case DEMO_EV_RESTORE_REAR_VIEW:
		P.rear = !fwd;
		break;
	case DEMO_EV_GUIDED_START:
		P.guided = fwd;
		break;
	case DEMO_EV_GUIDED_END:
		P.guided = !fwd;
		break;
	case DEMO_EV_WALL_SET_TMAP_NUM1:
	case DEMO_EV_WALL_SET_TMAP_NUM2:
		check_segside(e.v[0], e.v[1]);
		check_segside(e.v[2], e.v[3]);
		if (e.v[4] < 0 || e.v[4] >= static_cast<int32_t>(MAX_TEXTURES) << (e.code == DEMO_EV_WALL_SET_TMAP_NUM2 ? 2 : 0))
			throw demo_bad_read("texture outside the table");
		// The event holds the new texture but not the old one, so it can act forward and not
		// backward. Doors are closed again by DEMO_EV_DOOR_OPENING.
		if (Newdemo_vcr_state == DEMO_VCR_PLAY || Newdemo_vcr_state == DEMO_VCR_FAST_FORWARD || Newdemo_vcr_state == DEMO_VCR_STEP_FORWARD)
		{
			side &a = segment_at(static_cast<segnum_t>(e.v[0])).sides[static_cast<std::size_t>(e.v[1])];
			side &b = segment_at(static_cast<segnum_t>(e.v[2])).sides[static_cast<std::size_t>(e.v[3])];
			if (e.code == DEMO_EV_WALL_SET_TMAP_NUM1)
				a.tmap_num = b.tmap_num = static_cast<int16_t>(e.v[4]);
			else
				a.tmap_num2 = b.tmap_num2 = static_cast<int16_t>(e.v[4]);
		}
		break;
	case DEMO_EV_NEW_LEVEL:
		// A level that cannot be loaded ends the frame, and with it the playback in the callers
		// that treat -1 as an end. While paused the level is not changed.
		if (!paused() && !new_level(e))
			return false;
		break;
	case DEMO_EV_MULTI_CLOAK:
	case DEMO_EV_MULTI_DECLOAK:
		check_player(e.v[0]);
		set_cloak(*ConsoleObject, (e.code == DEMO_EV_MULTI_CLOAK) == fwd);
		break;
	case DEMO_EV_MULTI_DEATH:
		check_player(e.v[0]);
		if (!paused())
			Players[static_cast<std::size_t>(e.v[0])].net_killed_total += fwd ? 1 : -1;
		break;
	case DEMO_EV_MULTI_KILL:
		check_player(e.v[0]);
		if (!paused())
		{
			const auto pnum = static_cast<unsigned>(e.v[0]);
			// The event stores a difference, so that backward play undoes it exactly; the team's
			// total follows the player's.
			const int change = fwd ? e.v[1] : -e.v[1];
			Players[pnum].net_kills_total = static_cast<int16_t>(Players[pnum].net_kills_total + change);
			if (Newdemo_game_mode & DEMO_GM_TEAM)
			{
				const unsigned team = get_team(pnum);
				team_kills[team] = static_cast<int16_t>(team_kills[team] + change);
			}
			sort_kill_list();
		}
		break;
	case DEMO_EV_MULTI_CONNECT:
	{
		check_player(e.v[0]);
		player &p = Players[static_cast<std::size_t>(e.v[0])];
		if (fwd)
		{
			std::snprintf(p.callsign.data(), p.callsign.size(), "%s", e.text.c_str());
			p.net_killed_total = p.net_kills_total = 0;
			p.connected = 1;
			// The count of players grows only for an additional player, not for one who takes over
			// a place.
			if (e.v[1] && N_players < MAX_PLAYER_RECORDS)
				++N_players;
		}
		else
		{
			p.connected = 0;
			if (e.v[1])
			{
				// The count does not fall below one, so the list of players is not empty.
				if (N_players > 1)
					--N_players;
			}
			else
			{
				// Backward over a replacement, the earlier player returns with the name and totals
				// saved in the event.
				std::snprintf(p.callsign.data(), p.callsign.size(), "%s", e.old_text.c_str());
				p.net_killed_total = static_cast<int16_t>(e.v[2]);
				p.net_kills_total = static_cast<int16_t>(e.v[3]);
			}
		}
		break;
	}
	case DEMO_EV_MULTI_RECONNECT:
		check_player(e.v[0]);
		Players[static_cast<std::size_t>(e.v[0])].connected = fwd;
		break;
	case DEMO_EV_MULTI_DISCONNECT:
		check_player(e.v[0]);
		Players[static_cast<std::size_t>(e.v[0])].connected = !fwd;
		break;
	case DEMO_EV_MULTI_SCORE:
		check_player(e.v[0]);
		if (!paused())
		{
			Players[static_cast<std::size_t>(e.v[0])].score += fwd ? e.v[1] : -e.v[1];
			sort_kill_list();
		}
		break;
	case DEMO_EV_PLAYER_SCORE:
		if (paused())
			break;
		Players[Player_num].score += fwd ? e.v[0] : -e.v[0];
		con_printf(CON_DEBUG, "Score %d", Players[Player_num].score);
		break;
	case DEMO_EV_PRIMARY_AMMO:
		set_ammo_value(fwd ? e.v[1] : e.v[0], false);
		break;
	case DEMO_EV_SECONDARY_AMMO:
		set_ammo_value(fwd ? e.v[1] : e.v[0], true);
		break;
	case DEMO_EV_DOOR_OPENING:
	{
		check_segside(e.v[0], e.v[1]);
		// Forward the door is left to the texture events. Those do not act backward, so here the
		// door gets the first picture of its animation, on both faces.
		if (fwd)
			break;
		segment &seg = segment_at(static_cast<segnum_t>(e.v[0]));
		side &a = seg.sides[static_cast<std::size_t>(e.v[1])];
		if (a.wall_num >= Walls.get_count())
			break;
		const wall &w = Walls.data()[a.wall_num];
		if (w.clip_num < 0 || static_cast<unsigned>(w.clip_num) >= Num_wall_anims)
			break;
		const wclip &anim = WallAnims[static_cast<std::size_t>(w.clip_num)];
		const int16_t first = anim.frames[0];
		const segnum_t csegnum = seg.children[static_cast<std::size_t>(e.v[1])];
		// Stays null when there is no neighbour or none of its sides leads back; then just the
		// near face changes.
		side *b = nullptr;
		if (csegnum < Segments.get_count())
			for (side &s : segment_at(csegnum).sides)
				if (&s - segment_at(csegnum).sides.data() < static_cast<std::ptrdiff_t>(MAX_SIDES_PER_SEGMENT) && segment_at(csegnum).children[static_cast<std::size_t>(&s - segment_at(csegnum).sides.data())] == static_cast<segnum_t>(e.v[0]))
					b = &s;
		if (anim.flags & WCF_TMAP1)
		{
			a.tmap_num = first;
			if (b)
				b->tmap_num = first;
		}
		else
		{
			a.tmap_num2 = first;
			if (b)
				b->tmap_num2 = first;
		}
		break;
	}
	case DEMO_EV_LASER_LEVEL:
	{
		const int level = fwd ? e.v[1] : e.v[0];
		if (level >= 0 && level <= 5)
			ship().laser_level = static_cast<uint8_t>(level);
		update_laser_weapon_info();
		break;
	}
	case DEMO_EV_CLOAKING_WALL:
	{
		// Sets one of the two faces. An index outside the wall table throws, while a wall with no
		// usable side just keeps its lights.
		const auto set = [&](int32_t n)
		{
			if (n < 0 || static_cast<unsigned>(n) >= Walls.get_count())
				throw demo_bad_read("wall outside the level");
			wall &w = Walls.data()[n];
			w.type = static_cast<uint8_t>(e.v[2]);
			w.state = static_cast<uint8_t>(e.v[3]);
#if VK_GAME == 2
			w.cloak_value = static_cast<int8_t>(e.v[4]);
#endif // VK_GAME == 2
			if (w.segnum < Segments.get_count() && w.sidenum >= 0 && static_cast<std::size_t>(w.sidenum) < MAX_SIDES_PER_SEGMENT)
			{
				side &s = segment_at(w.segnum).sides[static_cast<std::size_t>(w.sidenum)];
				for (std::size_t i = 0; i < 4; ++i)
					s.uvls[i].l = e.v[5 + i] << 8;
			}
		};
		set(e.v[0]);
		set(e.v[1]);
		break;
	}
	case DEMO_EV_LINK_SOUND_TO_OBJECT:
		if (Newdemo_vcr_state == DEMO_VCR_PLAY)
		{
			const imobjptridx_t found = newdemo_find_object(static_cast<object_signature_t>(e.v[1]));
			// The object may not be in the frame; the sound is then left out.
			if (found != object_none)
				digi_link_sound_to_object3(e.v[0], vcobjptridx(static_cast<objnum_t>(found)), 1, e.v[2], vkc::vm_distance{e.v[3]}, e.v[4], e.v[5]);
		}
		break;
	case DEMO_EV_KILL_SOUND_TO_OBJECT:
		if (Newdemo_vcr_state == DEMO_VCR_PLAY)
		{
			const imobjptridx_t found = newdemo_find_object(static_cast<object_signature_t>(e.v[0]));
			if (found != object_none)
				digi_kill_sound_linked_to_object(vcobjptridx(static_cast<objnum_t>(found)));
		}
		break;
	// Codes without a case, such as DEMO_EV_SECRET_EXIT, change nothing in playback.
	default:
		break;
	}
	return true;
}

// Chooses the cockpit in a fixed order: death first, then the guided missile, then the rear view,
// then the user's choice. CockpitMode[0] is the choice and CockpitMode[1] the mode in force;
// select_cockpit() is called when they must differ from now on, not in each frame.
void fix_cockpit()
{
	const int chosen = PlayerCfg.CockpitMode[0];
	if (P.dead)
	{
		Rear_view = 0;
		if (PlayerCfg.CockpitMode[1] != CM_LETTERBOX)
			select_cockpit(CM_LETTERBOX);
	}
	else if (P.guided)
	{
		Rear_view = 0;
		const cockpit_mode_t m = chosen == CM_FULL_SCREEN ? CM_FULL_SCREEN : CM_STATUS_BAR;
		if (PlayerCfg.CockpitMode[1] != m)
			select_cockpit(m);
	}
	else if (P.rear)
	{
		Rear_view = 1;
		// Only the full cockpit has a separate picture for the rear view; the other modes keep
		// their frame.
		if (chosen == CM_FULL_COCKPIT && PlayerCfg.CockpitMode[1] != CM_REAR_VIEW)
			select_cockpit(CM_REAR_VIEW);
	}
	else
	{
		Rear_view = 0;
		if (PlayerCfg.CockpitMode[1] != chosen)
			select_cockpit(static_cast<cockpit_mode_t>(chosen));
	}
}

// Built anew for each event, because P.just_started changes when the first level event is applied
// and decides whether a block of walls follows. The boss cloak byte is expected in all but
// shareware demos.
demo_event_context read_context()
{
	demo_tables t = demo_live_tables();
	t.boss_cloak_byte = !P.shareware;
#if VK_GAME == 2
	return {t, secret_exit_trigger, P.just_started};
#else
	return {t, nullptr, false};
#endif // VK_GAME == 2
}

// One frame of the file: its events up to the next frame start. 1 after
// a frame, -1 at the end or on a bad read.
int read_frame_information()
{
	// A frame contains its full set of objects, so the old lists and objects go first. While
	// paused the lists stay, since objects read then are not linked.
	if (!paused())
		for (unsigned i = 0; i < Segments.get_count(); ++i)
			Segments.data()[i].objects = object_none;
	reset_objects(1);
	ship().homing_object_dist = -1;
	P.prev_obj = object_none;
	demo_reader &r = *P.in;
	try
	{
		for (;;)
		{
			const uint8_t code = r.u8();
			if (code == DEMO_EV_START_FRAME)
			{
				// The length is not needed when reading forward; back_frames() uses it.
				r.s16();
				P.frame_count = r.s32();
				P.recorded_time = r.s32();
				// Reads in other states, such as the extra ones for blending, must not count, or
				// the recorded clock would run ahead.
				if (Newdemo_vcr_state == DEMO_VCR_PLAY)
					P.recorded_total += P.recorded_time;
				// The start record belongs to the frame that comes next, so the frame just
				// finished has the number before it: meeting number 5 means that frame 4 is
				// complete.
				--P.frame_count;
				break;
			}
			if (code == DEMO_EV_EOF)
			{
				// Steps back onto the end code, so that another read finds the end again. The
				// caller tells the end from an error by P.at_eof together with P.bad_read.
				r.seek(r.tell() - 1);
				con_printf(CON_DEBUG, "Demo ends at byte %u", static_cast<unsigned>(r.tell()));
				++P.frame_count;
				P.at_eof = true;
				fix_cockpit();
				return -1;
			}
			demo_event e;
			e.code = code;
			demo_read_event(r, e, read_context());
			if (!apply_event(e))
			{
				con_printf(CON_DEBUG, "Demo event %d ends the frame", e.code);
				return -1;
			}
		}
	}
	catch (const std::exception &ex)
	{
		con_printf(CON_URGENT, "Bad demo: %s", ex.what());
		P.bad_read = true;
	}
	if (P.bad_read)
	{
		// Shown after the exception has been handled. The mission is dropped too, so nothing goes
		// on with a level that a broken demo may have changed.
		bad_read_message();
		Current_mission.reset();
		return -1;
	}
	fix_cockpit();
	return 1;
}

// The header after the file's first byte, with its messages.
bool read_demo_start(purpose why, demo_header &h)
{
	demo_reader &r = *P.in;
	Rear_view = 0;
	char text[512];
	try
	{
		// The position must be at the start of the file. The function takes the header, checks
		// game and version, loads the mission, and then sets the players, the ship and the clocks
		// to the recorded start.
		if (r.u8() != DEMO_EV_START_DEMO)
		{
			std::snprintf(text, sizeof(text), "%s %s", menu_text(382), menu_text(383));
			message(text);
			return false;
		}
		demo_read_header(r, h);
	}
	catch (const std::exception &)
	{
		std::snprintf(text, sizeof(text), "%s %s", menu_text(382), menu_text(383));
		if (why != purpose::random_play)
			message(text);
		return false;
	}
	P.shareware = demo_is_shareware(h);
	if (!P.shareware && h.game_type < DEMO_GAME_TYPE)
	{
		std::snprintf(text, sizeof(text), "%s %s\n%s", menu_text(382), menu_text(385), "    In Vornask: Opalrun");
		message(text);
		return false;
	}
	if (!P.shareware && h.game_type > DEMO_GAME_TYPE)
	{
		std::snprintf(text, sizeof(text), "%s %s\n%s", menu_text(382), menu_text(385), "   In Unknown Vornask version");
		message(text);
		return false;
	}
	if (!P.shareware && h.version < DEMO_VERSION)
	{
		if (why == purpose::chose_play)
		{
			std::snprintf(text, sizeof(text), "%s %s", menu_text(382), menu_text(384));
			message(text);
		}
		return false;
	}
	// A version-5 demo plays on the mission loaded; from the menus, where
	// none is, it loads the one it names.
	if ((!P.shareware || !Current_mission) && !load_mission_by_name(h.mission.data()))
	{
		if (why != purpose::random_play)
		{
			std::snprintf(text, sizeof(text), menu_text(546), h.mission.data());
			message(text);
		}
		return false;
	}
	// Returns before any of the game's state below is touched.
	if (why == purpose::rewrite)
		return true;
	GameTime64 = h.game_time;
	Newdemo_game_mode = h.game_mode;
	Boss_cloak_start_time = GameTime64;
	// Takes back the player number that the recorder put into the upper half: 0x20000 gives 2.
	Player_num = static_cast<unsigned>((h.game_mode >> 16) & 7) % MAX_PLAYER_RECORDS;
	if (h.game_mode & DEMO_GM_TEAM)
	{
		Netgame.team_vector = h.team_vector;
		for (std::size_t t = 0; t < Netgame.team_name.size(); ++t)
			std::snprintf(Netgame.team_name[t].data(), Netgame.team_name[t].size(), "%s", h.team_names[t].data());
	}
	if (h.game_mode & DEMO_GM_NETWORK)
	{
		multi_new_game();
		// At least one player, even when the list in the header is empty.
		N_players = static_cast<unsigned>(std::max<std::size_t>(h.players.size(), 1));
		for (std::size_t i = 0; i < h.players.size(); ++i)
		{
			player &p = Players[i];
			// Flags left on the ships by an earlier game would otherwise show in the demo.
			if (p.objnum < Objects.get_count())
				Objects.data()[p.objnum].ctype.player_info.powerup_flags &= ~(PLAYER_FLAGS_INVULNERABLE | PLAYER_FLAGS_CLOAKED);
			p.callsign = h.players[i].callsign;
			p.connected = static_cast<int8_t>(h.players[i].connected);
			p.score = h.players[i].score;
			p.net_killed_total = h.players[i].net_killed_total;
			p.net_kills_total = h.players[i].net_kills_total;
		}
		sort_kill_list();
	}
	else
		Players[Player_num].score = h.score;
	player_info &pi = ship();
	pi.vulcan_ammo = static_cast<uint16_t>(h.primary_ammo[1]);
	for (std::size_t i = 0; i < DEMO_AMMO_ENTRIES && i < pi.secondary_ammo.size(); ++i)
		pi.secondary_ammo[i] = static_cast<uint8_t>(h.secondary_ammo[i]);
	if (h.laser_level != pi.laser_level && h.laser_level <= 5)
	{
		pi.laser_level = h.laser_level;
		update_laser_weapon_info();
	}
	P.recorded_total = P.playback_total = 0;
	pi.energy = h.energy * F1_0;
	ConsoleObject->shields = h.shields * F1_0;
	pi.powerup_flags = static_cast<uint32_t>(h.flags);
	if (pi.powerup_flags & PLAYER_FLAGS_CLOAKED)
		pi.cloak_time = GameTime64 - 0xF0000;
	if (pi.powerup_flags & PLAYER_FLAGS_INVULNERABLE)
		pi.invulnerable_time = GameTime64 - 0xF0000;
	// Weapon numbers beyond the tables are ignored and the ship keeps the weapon it has.
	if (h.primary < MAX_PRIMARY_WEAPONS)
		pi.Primary_weapon = pi.Delayed_primary = h.primary;
	if (h.secondary < MAX_SECONDARY_WEAPONS)
		pi.Secondary_weapon = static_cast<int8_t>(h.secondary);
	// Makes the coming level event load its level and, in game 2, expect the list of walls.
	P.just_started = true;
	return true;
}

// Move back n frames, reading each (so its events apply backward).
void back_frames(int frames)
{
	demo_reader &r = *P.in;
	// Moves from just after one start record to just after the one before. With records at 500 and
	// 900 the reader stands at 911; it reads the length 400 at 901, is then at 903, and 903 + 8 -
	// 400 is 511, which is 500 + 11.
	const auto step = [&r]
	{
		const std::size_t at = r.tell();
		if (at < 10)
			throw demo_bad_read("no frame before the first");
		r.seek(at - 10);
		const int16_t len = r.s16();
		const std::ptrdiff_t to = static_cast<std::ptrdiff_t>(r.tell()) + 8 - len;
		// A damaged length could point outside the file; it is refused before the seek.
		if (to < 0 || static_cast<std::size_t>(to) > r.size())
			throw demo_bad_read("frame length outside the file");
		r.seek(static_cast<std::size_t>(to));
	};
	try
	{
		for (int i = 0; i < frames; ++i)
		{
			// Steps before the frame just shown, reads it so that its events are undone, and steps
			// before it again, because the read has moved the reader forward.
			step();
			// Coming from the end, the first step has merely reached the last frame, and there is
			// no read to do for it.
			if (P.at_eof)
				P.at_eof = false;
			else if (read_frame_information() == -1)
			{
				// Playback may end in here. Callers must look at Newdemo_state before they go on.
				newdemo_stop_playback();
				return;
			}
			step();
		}
	}
	catch (const std::exception &)
	{
		bad_read_message();
		newdemo_stop_playback();
	}
}

void interpolate_frame(fix d_play, fix d_recorded)
{
	// The share of the way to the next recorded frame, held to F1_0 so that objects do not
	// overshoot it.
	const fix factor = std::min(fixdiv(d_play, d_recorded), F1_0);
	const unsigned count = Objects.get_count();
	// A copy of the objects as now shown, because the read below fills the table with the next
	// frame.
	std::vector<object> cur(Objects.data(), Objects.data() + count);
	// In this state the next frame delivers its objects without moving the world, the scores or
	// the recorded clock.
	Newdemo_vcr_state = DEMO_VCR_PAUSE;
	if (read_frame_information() == -1)
	{
		newdemo_stop_playback();
		return;
	}
	P.interpol_step -= FrameTime;
	// Blending is done when 1/100 s has passed. In between, the objects as last shown are put back
	// unchanged.
	if (P.interpol_step <= 0)
	{
		for (object &c : cur)
		{
			if (c.type == OBJ_NONE)
				continue;
			// The same object can have another slot in the next frame, so it is matched by
			// signature. One that does not appear there stays where it is.
			const imobjptridx_t next = newdemo_find_object(c.signature);
			if (next == object_none)
				continue;
			newdemo_blend_object(c, Objects.data()[next.get_unchecked_index()], factor);
		}
		P.interpol_step = 655;
	}
	// Two frames back and one forward leave the reader where it was on entry, after the frame now
	// shown.
	back_frames(2);
	if (Newdemo_state != ND_STATE_PLAYBACK)
		return;
	Newdemo_vcr_state = DEMO_VCR_PAUSE;
	if (read_frame_information() == -1)
	{
		newdemo_stop_playback();
		return;
	}
	Newdemo_vcr_state = DEMO_VCR_PLAY;
	// The blended objects go over the ones just read again, together with their count, so that the
	// table matches what was copied.
	std::copy(cur.begin(), cur.end(), Objects.data());
	Objects.set_count(count);
}

bool open_demo(const char *name)
{
	const std::string path = std::string(DEMO_DIR) + name;
	RAIIPHYSFS_File f{PHYSFS_openRead(path.c_str())};
	if (!f)
		return false;
	const PHYSFS_sint64 len = PHYSFS_fileLength(f);
	// Refuses demos above 1 GiB, since the whole file goes into memory.
	if (len < 0 || len > (1 << 30))
		return false;
	P.bytes.resize(static_cast<std::size_t>(len));
	if (len && PHYSFS_readBytes(f, P.bytes.data(), static_cast<PHYSFS_uint64>(len)) != len)
		return false;
	P.in = std::make_unique<demo_reader>(P.bytes, P.swap);
	return true;
}

void close_demo()
{
	// The reader goes before the bytes it was built on. Shrinking afterwards gives the memory
	// back.
	P.in.reset();
	P.bytes.clear();
	P.bytes.shrink_to_fit();
}

// The ".dem" files of "demos/".
std::vector<std::string> list_demos()
{
	std::vector<std::string> names;
	if (const auto list = PHYSFSX_findFiles(DEMO_DIR, demo_exts))
		for (char **p = list.get(); *p; ++p)
			names.emplace_back(*p);
	return names;
}

} // namespace

int newdemo_get_percent_done()
{
	if (Newdemo_state == ND_STATE_RECORDING)
		return Newdemo_num_written;
	// The product is formed in 64 bits; a position above about 21 million times 100 would not fit
	// an int.
	if (Newdemo_state == ND_STATE_PLAYBACK && P.in && !P.bytes.empty())
		return static_cast<int>(static_cast<int64_t>(P.in->tell()) * 100 / static_cast<int64_t>(P.bytes.size()));
	return 0;
}

int newdemo_count_demos()
{
	return static_cast<int>(list_demos().size());
}

std::vector<std::string> newdemo_list_demos()
{
	return list_demos();
}

// Plays the named demo, or a random one when `filename` is null. The header and the first two
// reads happen before the game window opens, so a demo that fails at once returns to the menus.
void newdemo_start_playback(const char *filename)
{
	std::string name;
	const bool random = !filename;
	if (random)
	{
		const auto demos = list_demos();
		if (demos.empty())
		{
			// With no demos to choose from, automatic playing is turned off.
			CGameArg.SysAutoDemo = false;
			return;
		}
		name = demos[static_cast<std::size_t>(d_rand()) % demos.size()];
	}
	else
		name = filename;
	P.swap = false;
	if (!open_demo(name.c_str()))
		return;
	P.bad_read = false;
	Player_num = 0;
	Players[0].objnum = 0;
	// The ship is always object 0 in playback. This must be set before read_demo_start(), which
	// writes to the ship.
	ConsoleObject = Viewer = &Objects.data()[0];
	Players[0].lives = 0;
	P.saved_callsign = Players[0].callsign;
	demo_header h;
	if (!read_demo_start(random ? purpose::random_play : purpose::chose_play, h))
	{
		con_printf(CON_URGENT, "Cannot play demo %s", name.c_str());
		close_demo();
		Player_num = 0;
		return;
	}
	// The recorded mode stays in Newdemo_game_mode; playback itself runs without a mode, so that
	// no network code acts.
	Game_mode = 0;
	con_printf(CON_DEBUG, "Playing demo %s", name.c_str());
	Newdemo_state = ND_STATE_PLAYBACK;
	Newdemo_vcr_state = DEMO_VCR_PLAY;
	P.bad_read = P.at_eof = false;
	P.frame_count = 0;
	P.style = 0;
	// Nothing of an earlier playback or game carries over: the blending
	// starts afresh, and the opening frames take no time, as a game
	// window's first frame does.
	P.interpol_step = 655;
	P.base_interpol_time = P.d_recorded = 0;
	P.prev_obj = object_none;
	FrameTime = 0;
#if VK_GAME == 2
	init_seismic_disturbances();
	DemoDoLeft = DemoDoRight = 0;
#endif // VK_GAME == 2
	PlayerCfg.Cockpit3DView = {};
	P.rear = P.dead = P.guided = false;
	HUD_clear_messages();
	if (!Game_wind)
		hide_menus();
	// The first call reads the records before the first frame, which load the level; the second
	// reads the first frame itself. Each may stop the playback, hence the tests of the state.
	newdemo_playback_one_frame();
	if (Newdemo_state == ND_STATE_PLAYBACK)
		newdemo_playback_one_frame();
	if (Newdemo_state == ND_STATE_PLAYBACK && !Game_wind)
		Game_wind = game_setup();
	else if (Newdemo_state != ND_STATE_PLAYBACK && !Game_wind)
		show_menus();
}

void newdemo_stop_playback()
{
	con_printf(CON_DEBUG, "Demo playback stops at frame %d", P.frame_count);
	close_demo();
	// Remembered before the state changes, because the window is closed only when a playback was
	// really running. By then the state is normal again.
	const bool was = Newdemo_state == ND_STATE_PLAYBACK;
	Newdemo_state = ND_STATE_NORMAL;
	Player_num = 0;
	Players[0].callsign = P.saved_callsign;
	Rear_view = 0;
	P.rear = P.dead = P.guided = false;
	Game_mode = Newdemo_game_mode = GM_GAME_OVER;
	obj_relink_all();
	if (was && Game_wind)
		vkc::window_close(Game_wind);
}

void newdemo_playback_one_frame()
{
	// Keeps cloak and invulnerability at a constant age while their flags are set, also during a
	// pause, so that they do not run out on the playback clock.
	for (unsigned i = 0; i < MAX_PLAYER_RECORDS; ++i)
	{
		if (Players[i].objnum >= MAX_OBJECTS)
			continue;
		player_info &pi = Objects.data()[Players[i].objnum].ctype.player_info;
		if (pi.powerup_flags & PLAYER_FLAGS_CLOAKED)
			pi.cloak_time = GameTime64 - 0xF0000;
		if (pi.powerup_flags & PLAYER_FLAGS_INVULNERABLE)
			pi.invulnerable_time = GameTime64 - 0xF0000;
	}
	if (Newdemo_vcr_state == DEMO_VCR_PAUSE || !P.in)
		return;
	// The effects of the last frame are cleared. Frames in which they still hold carry the events
	// that set them again.
	Control_center_destroyed = 0;
	PaletteRedAdd = PaletteGreenAdd = PaletteBlueAdd = 0;
	Countdown_seconds_left = -1;
	switch (Newdemo_vcr_state)
	{
	case DEMO_VCR_REWIND:
	case DEMO_VCR_STEP_BACK:
	{
		if (P.frame_count <= 0)
			return;
		// Winding goes ten frames at a time. With fewer left it jumps to the beginning, where the
		// header gives a clean start.
		if (Newdemo_vcr_state == DEMO_VCR_REWIND && P.frame_count <= 9)
		{
			newdemo_goto_beginning();
			return;
		}
		const int frames = Newdemo_vcr_state == DEMO_VCR_REWIND ? 10 : 1;
		// At the end the reader stands on the end code, which is followed by the last frame's
		// length just as in a start record. Moving on by the eleven bytes of such a record lets
		// back_frames() work unchanged: end code 1200, position 1211, length 200 read at 1201,
		// target 1011.
		if (P.at_eof)
			P.in->seek(std::min(P.in->tell() + 11, P.in->size()));
		const int level = Current_level_num;
		back_frames(frames);
		if (Newdemo_state != ND_STATE_PLAYBACK)
			return;
		// Going back has loaded the earlier level in its starting state, so its linked doors are
		// set open. A single step then goes one frame further back.
		if (level != Current_level_num)
		{
			pop_ctrlcen_triggers();
			if (Newdemo_vcr_state == DEMO_VCR_STEP_BACK)
				back_frames(1);
		}
		if (Newdemo_vcr_state == DEMO_VCR_STEP_BACK)
			Newdemo_vcr_state = DEMO_VCR_PAUSE;
		return;
	}
	case DEMO_VCR_FAST_FORWARD:
		// At the end, fast forward turns into a pause, so the user can still wind back.
		if (P.at_eof)
		{
			Newdemo_vcr_state = DEMO_VCR_PAUSE;
			return;
		}
		for (int i = 0; i < 10; ++i)
			if (read_frame_information() == -1)
			{
				// The end of the file pauses; a bad read or a level that cannot be loaded stops
				// the playback.
				if (P.at_eof && !P.bad_read)
					Newdemo_vcr_state = DEMO_VCR_PAUSE;
				else
					newdemo_stop_playback();
				return;
			}
		return;
	case DEMO_VCR_STEP_FORWARD:
		if (!P.at_eof)
		{
			const int level = Current_level_num;
			if (read_frame_information() == -1 && !(P.at_eof && !P.bad_read))
			{
				newdemo_stop_playback();
				return;
			}
			// A step into a new level reads one frame more, so that the step ends on a frame of
			// that level.
			if (level != Current_level_num && !P.at_eof && read_frame_information() == -1 && !(P.at_eof && !P.bad_read))
			{
				newdemo_stop_playback();
				return;
			}
		}
		Newdemo_vcr_state = DEMO_VCR_PAUSE;
		return;
	default:
		break;
	}
	// Play.
	if (P.frame_count < 1)
		P.playback_total = P.recorded_total;
	else
		P.playback_total += FrameTime;
	// Settled once the first recorded times are known. When a frame has a duration, blending is
	// chosen even if the catch-up style was set just before.
	if (P.style == 0)
	{
		if (P.playback_total > P.recorded_total)
			P.style = 1;
		if (P.recorded_total > 0 && P.recorded_time > 0)
		{
			P.style = 2;
			P.base_interpol_time = P.recorded_total;
			P.d_recorded = P.recorded_time;
			// Puts the playback clock one frame ahead of the recorded one, so that the test below
			// reads the next frame straight away.
			P.playback_total = P.recorded_total + FrameTime;
		}
	}
	if (P.style == 2 && P.do_interpolate)
	{
		// Less than one game frame of recorded time is left, so more frames are read. With
		// FrameTime 1000, 500 left and a next frame of 3276, d_recorded becomes 3776 and the blend
		// runs from 1000/3776 upward until less than 1000 is left again.
		if (P.recorded_total - P.playback_total < FrameTime)
		{
			P.d_recorded = P.recorded_total - P.playback_total;
			while (P.recorded_total - P.playback_total < FrameTime)
			{
				const unsigned count = Objects.get_count();
				// The places now shown, to be put onto the new objects below. The blend then
				// starts from what the user sees, without a jump.
				std::vector<object> cur(Objects.data(), Objects.data() + count);
				const int level = Current_level_num;
				if (read_frame_information() == -1)
				{
					newdemo_stop_playback();
					return;
				}
				// Places from the old level mean nothing in the new one, so nothing is carried
				// over and one more frame is read.
				if (level != Current_level_num)
				{
					if (read_frame_information() == -1)
						newdemo_stop_playback();
					break;
				}
				for (const object &c : cur)
				{
					if (c.type == OBJ_NONE)
						continue;
					const imobjptridx_t live = newdemo_find_object(c.signature);
					if (live != object_none)
					{
						object &o = Objects.data()[live.get_unchecked_index()];
						o.pos = c.pos;
						o.orient = c.orient;
					}
				}
				P.d_recorded += P.recorded_time;
				// The blend is measured from one game frame before now, so its first step already
				// moves.
				P.base_interpol_time = P.playback_total - FrameTime;
			}
		}
		// The loop may have stopped the playback. During the opening frames there is nothing to
		// blend yet.
		if (Newdemo_state != ND_STATE_PLAYBACK || P.frame_count < 1)
			return;
		interpolate_frame(P.playback_total - P.base_interpol_time, P.d_recorded);
		return;
	}
	if (read_frame_information() == -1)
	{
		newdemo_stop_playback();
		return;
	}
	// Catch-up style: frames are read without being shown until the recorded clock reaches the
	// playback clock. This ends because each read in normal play adds the frame's duration.
	if (P.style == 1)
		while (P.recorded_total < P.playback_total)
			if (read_frame_information() == -1)
			{
				newdemo_stop_playback();
				return;
			}
}

void newdemo_goto_beginning()
{
	if (!P.in)
		return;
	P.in->seek(0);
	// Must be normal play here, because a level event is ignored during a pause.
	Newdemo_vcr_state = DEMO_VCR_PLAY;
	demo_header h;
	// The header and the same two reads as in newdemo_start_playback(), after which the playback
	// rests on the first frame.
	if (!read_demo_start(purpose::chose_play, h) || read_frame_information() == -1 || read_frame_information() == -1)
	{
		newdemo_stop_playback();
		return;
	}
	Newdemo_vcr_state = DEMO_VCR_PAUSE;
	P.at_eof = false;
}

// Jumps to the last frame by means of the tail, without reading the frames between. The ship and
// the players take their final values from the tail, the level is loaded, and the last frame is
// read. With `to_rewrite` set it returns after the tail and loads nothing.
void newdemo_goto_end(int to_rewrite)
{
	if (!P.in)
		return;
	demo_reader &r = *P.in;
	try
	{
		const std::size_t size = r.size();
		if (size < 4)
			throw demo_bad_read("no tail");
		// The file ends with the length of the tail in two bytes, the level in one byte and one
		// byte more. The level is thus at size - 2 and the length at size - 4.
		r.seek(size - 2);
		const int level = static_cast<int8_t>(r.u8());
		if (!to_rewrite)
		{
			if (!Current_mission || level < Current_mission->last_secret_level || level > Current_mission->last_level || level == 0)
			{
				char text[512];
				std::snprintf(text, sizeof(text), "%s\n%s\n%s", menu_text(382), menu_text(389), menu_text(390));
				message(text);
				Current_mission.reset();
				newdemo_stop_playback();
				return;
			}
			if (level != Current_level_num)
				LoadLevel(level, 1);
		}
		r.seek(size - 4);
		const int16_t count = r.s16();
		if (count < 2 || static_cast<std::size_t>(count) + 4 > size)
			throw demo_bad_read("tail outside the file");
		// The length counts the bytes before it: with a size of 1300 and a length of 80 the tail
		// starts at 1216.
		r.seek(size - 4 - static_cast<std::size_t>(count));
		const std::size_t tail_at = r.tell();
		demo_tail t;
		demo_read_tail(r, t, Newdemo_game_mode & DEMO_GM_NETWORK ? Newdemo_game_mode : 0);
		player_info &pi = ship();
		pi.energy = t.energy * F1_0;
		ConsoleObject->shields = t.shields * F1_0;
		pi.powerup_flags = static_cast<uint32_t>(t.flags);
		// As with the header, weapon numbers and laser levels outside the known range leave the
		// ship as it is.
		if (t.primary < MAX_PRIMARY_WEAPONS)
			pi.Primary_weapon = pi.Delayed_primary = t.primary;
		if (t.secondary < MAX_SECONDARY_WEAPONS)
			pi.Secondary_weapon = static_cast<int8_t>(t.secondary);
		pi.vulcan_ammo = static_cast<uint16_t>(t.primary_ammo[1]);
		for (std::size_t i = 0; i < DEMO_AMMO_ENTRIES && i < pi.secondary_ammo.size(); ++i)
			pi.secondary_ammo[i] = static_cast<uint8_t>(t.secondary_ammo[i]);
		if (t.laser_level <= 5 && t.laser_level != pi.laser_level)
		{
			pi.laser_level = t.laser_level;
			update_laser_weapon_info();
		}
		if (!(Newdemo_game_mode & DEMO_GM_NETWORK))
			Players[Player_num].score = t.score;
		else
		{
			for (unsigned i = 0; i < MAX_PLAYERS; ++i)
				if (t.cloak_bits >> i & 1 && Players[i].objnum < Objects.get_count())
					Objects.data()[Players[i].objnum].ctype.player_info.powerup_flags |= PLAYER_FLAGS_CLOAKED;
			for (std::size_t i = 0; i < t.players.size() && i < MAX_PLAYER_RECORDS; ++i)
			{
				player &p = Players[i];
				p.callsign = t.players[i].callsign;
				p.connected = static_cast<int8_t>(t.players[i].connected);
				p.score = t.players[i].score;
				p.net_killed_total = t.players[i].net_killed_total;
				p.net_kills_total = t.players[i].net_kills_total;
			}
			if (!to_rewrite)
				sort_kill_list();
		}
		if (to_rewrite)
			return;
		// The frame number of the last frame-start record.
		const std::size_t after_len = tail_at + 2;
		const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(after_len) - t.last_frame_length;
		// P is the position after the last frame length; the frame's
		// start code lies last_frame_length bytes before the end code.
		const std::ptrdiff_t frame_code = static_cast<std::ptrdiff_t>(tail_at) - 1 - t.last_frame_length;
		(void)at;
		if (frame_code < 0)
			throw demo_bad_read("frame length outside the file");
		// Skips the code and the length of the start record to reach the frame number. With the
		// tail at 1201 and a last frame of 200 the start code is at 1000 and the number at 1003.
		r.seek(static_cast<std::size_t>(frame_code) + 3);
		// One less than recorded, because read_frame_information() adds one when it meets the end
		// code.
		P.frame_count = r.s32() - 1;
		r.s32();
		// Normal play lets the events of the last frame act in the forward sense. The read ends on
		// the end code, so a result of -1 is expected here and not tested.
		Newdemo_vcr_state = DEMO_VCR_PLAY;
		read_frame_information();
		if (Newdemo_state == ND_STATE_PLAYBACK)
			Newdemo_vcr_state = DEMO_VCR_PAUSE;
	}
	catch (const std::exception &)
	{
		bad_read_message();
		newdemo_stop_playback();
	}
}

imobjptridx_t newdemo_find_object(object_signature_t signature)
{
	// A plain search that returns the first living object with this signature, or an empty result
	// that compares equal to object_none.
	for (unsigned i = 0; i < Objects.get_count(); ++i)
	{
		const object &o = Objects.data()[i];
		if (o.type != OBJ_NONE && o.signature == signature)
			return vmobjptridx(static_cast<objnum_t>(i));
	}
	return imobjptridx_t{};
}

bool newdemo_swap_endian(const char *filename)
{
	// Read the whole demo in the other byte order and write it in this
	// machine's, through the same records.
	P.swap = true;
	// The reader takes over the byte order when it is made, so the flag can be cleared again at
	// once and does not affect a later playback.
	const bool opened = open_demo(filename);
	P.swap = false;
	char text[512];
	if (!opened)
	{
		std::snprintf(text, sizeof(text), "Error converting demo\n%s\n%s", filename, PHYSFS_getLastError() ? PHYSFS_getLastError() : "");
		message(text);
		return false;
	}
	const std::size_t size = P.bytes.size();
	demo_writer out;
	const int state = Newdemo_state;
	// The state is put aside during the conversion and set back after it, whatever the result.
	Newdemo_state = ND_STATE_NORMAL;
	bool ok = true;
	try
	{
		demo_reader &r = *P.in;
		if (r.u8() != DEMO_EV_START_DEMO)
			throw demo_bad_read("no header");
		demo_header h;
		demo_read_header(r, h);
		// A shareware demo's header is not rewritten in its own layout.
		if (demo_is_shareware(h) || !load_mission_by_name(h.mission.data()))
			throw demo_bad_read("mission");
		out.u8(DEMO_EV_START_DEMO);
		demo_write_header(out, h);
		// In game 2 the first level event carries the list of walls, and the reader has to be told
		// so.
		bool first_level = VK_GAME == 2;
		for (;;)
		{
			const uint8_t code = r.u8();
			if (code == DEMO_EV_EOF)
				break;
			if (code == DEMO_EV_START_FRAME)
			{
				out.u8(code);
				// The length of the previous frame is copied as it is. That is right only if every
				// record keeps its size, which the comparison of the total sizes below makes sure
				// of.
				out.s16(r.s16());
				out.s32(r.s32());
				out.s32(r.s32());
				continue;
			}
			demo_event e;
			e.code = code;
			demo_read_event(r, e, {demo_live_tables(), nullptr, first_level && code == DEMO_EV_NEW_LEVEL});
			if (code == DEMO_EV_NEW_LEVEL)
			{
				first_level = false;
				// The tables used for reading and writing are fetched for each event, so the
				// level's robots must be loaded before the records that follow.
				load_level_robots(static_cast<int8_t>(e.v[0]));
			}
			demo_write_event(out, e, demo_live_tables());
		}
		out.u8(DEMO_EV_EOF);
		demo_tail t;
		demo_read_tail(r, t, h.game_mode & DEMO_GM_NETWORK ? h.game_mode : 0);
		// After the tail come its length, which demo_write_tail() writes itself, and then the
		// level.
		r.s16();
		t.level = r.u8();
		demo_write_tail(out, t, h.game_mode & DEMO_GM_NETWORK ? h.game_mode : 0);
	}
	catch (const std::exception &)
	{
		ok = false;
	}
	close_demo();
	Newdemo_state = state;
	// A different size means that some record was not carried over exactly, and the result is
	// thrown away.
	if (ok && out.size() == size)
	{
		const std::string in_path = std::string(DEMO_DIR) + filename;
		std::array<char, 4096> ppc{};
		change_filename_extension(ppc, in_path.c_str(), "ppc");
		{
			// The converted demo is written in full to the temporary file first. Only then is the
			// original renamed with the ending "ppc" and the new file given its name, so a failed
			// write leaves the original in place.
			PHYSFSX_atomic_file f(DEMO_FILENAME);
			if (!f.write(out.bytes().data(), out.size()) || f.commit() != PHYSFSX_write_result::ok)
				ok = false;
		}
		if (ok)
		{
			PHYSFSX_rename(in_path.c_str(), ppc.data());
			PHYSFSX_rename(DEMO_FILENAME, in_path.c_str());
			std::snprintf(text, sizeof(text), "Demo %s converted%s", filename, "");
			message(text);
			return true;
		}
	}
	std::snprintf(text, sizeof(text), "Error converting demo\n%s\n%s", filename, menu_text(383));
	message(text);
	return false;
}

} // namespace vks
