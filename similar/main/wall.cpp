/*
 * Walls and doors.
 */
#include "wall.h"

#include "physfs-serial.h"

#include <source_location>

namespace vks {

// Keeps the mine's walls: what a wall lets through, how it takes damage, how doors move and, in
// game 2, how walls fade in and out. A wall belongs to one side of one segment, and most changes
// are repeated on the wall of the facing side. Opening, closing or fading only sets states and
// claims a record; wall_frame_process then steps the records each frame until the movement ends
// and the record is removed. Door and fade records fill the front of their arrays, so a removal
// renumbers the later ones. Objects stuck in a wall are listed apart and let go when it opens or
// breaks.
std::array<wclip, MAX_WALL_ANIMS> WallAnims;
unsigned Num_wall_anims;

// Ties the serialized fields to the record size at compile time, so a field added or widened stops
// the build instead of shifting later reads.
static_assert(serial::message_type<wclip>::maximum_size == WCLIP_RECORD_SIZE);

void wclip_read(PHYSFS_File *fp, wclip &wc)
{
	PHYSFSX_serialize_read(fp, wc);
}

} // namespace vks

#include "bm.h"
#include "levelbytes.h"
#include "piggy.h"

namespace vks {

wall_array Walls;
// How many entries at the front of ActiveDoors are in use; entries past it hold leftovers.
unsigned Num_open_doors;

wall_array &get_array(const wall *)
{
	return Walls;
}

namespace {

// A texture number or bitmap index out of range counts as lacking the flag, so the side is treated
// as opaque.
bool texture_bitmap_has_flag(unsigned tmap, int8_t flag)
{
	if (tmap >= MAX_TEXTURES)
		return false;
	const unsigned bm = Textures[tmap].index;
	return bm < GameBitmaps.size() && (GameBitmaps[bm].bm_flags & flag);
}

// An overlay decides by its super-transparent colour, a base texture by
// its transparent colour.
bool side_is_transparent(const side &s)
{
	// The mask strips the other bits kept in tmap_num2. Once an overlay is present the base
	// texture is not consulted, even if it is transparent.
	if (const unsigned overlay = s.tmap_num2 & TMAP_NUM2_TEXTURE_MASK)
		return texture_bitmap_has_flag(overlay, BM_FLAG_SUPER_TRANSPARENT);
	return texture_bitmap_has_flag(static_cast<uint16_t>(s.tmap_num), BM_FLAG_TRANSPARENT);
}

} // namespace

WALL_IS_DOORWAY_result_t wall_is_doorway(const side &s)
{
	if (s.wall_num >= MAX_WALLS)
	{
		const auto loc = std::source_location::current();
		valptridx<wall>::index_range_exception::report(loc.file_name(), loc.line(), &Walls, s.wall_num);
	}
	// The raw array is indexed here, which is why the number is tested by hand above.
	const wall &w = Walls.data()[s.wall_num];
	switch (w.type)
	{
	case WALL_OPEN:
		return WID_NO_WALL;
#if VK_GAME == 2
	case WALL_CLOAKED:
		return WID_CLOAKED_WALL;
#endif // VK_GAME == 2
	case WALL_ILLUSION:
		if (w.flags & WALL_ILLUSION_OFF)
			return WID_NO_WALL;
		return side_is_transparent(s) ? WID_TRANSILLUSORY_WALL : WID_ILLUSORY_WALL;
	case WALL_BLASTABLE:
		if (w.flags & WALL_BLASTED)
			return WID_TRANSILLUSORY_WALL;
		return side_is_transparent(s) ? WID_TRANSPARENT_WALL : WID_WALL;
	// Doors and all types without a case land here. The opened flag is tested before the state: an
	// opening door gives WID_TRANSPARENT_WALL at first and WID_TRANSILLUSORY_WALL once
	// do_door_open has passed the middle of the animation.
	default:
		if (w.flags & WALL_DOOR_OPENED)
			return WID_TRANSILLUSORY_WALL;
		if (w.type == WALL_DOOR && w.state == WALL_DOOR_OPENING)
			return WID_TRANSPARENT_WALL;
		return side_is_transparent(s) ? WID_TRANSPARENT_WALL : WID_WALL;
	}
}

// The neighbour decides first: a side that leads nowhere is solid and an exit side external,
// whatever wall it carries. Only a side with a real neighbour has its wall looked up.
WALL_IS_DOORWAY_result_t WALL_IS_DOORWAY(const segment &seg, unsigned sidenum)
{
	const segnum_t child = seg.children[sidenum];
	if (child == segment_none)
		return WID_WALL;
	if (child == segment_exit)
		return WID_EXTERNAL;
	const side &s = seg.sides[sidenum];
	if (s.wall_num == wall_none)
		return WID_NO_WALL;
	return wall_is_doorway(s);
}

// Each skip steps over alignment filler, so that the fields sit at the offsets wall_record uses:
// hps at 8, linked_wall at 12, type at 16.
void wall_read(serial::byte_reader &b, wall &w)
{
	w.segnum = b.le_u16();
	b.skip(2);
	w.sidenum = b.s8();
	b.skip(3);
	w.hps = b.le_s32();
	w.linked_wall = b.le_u16();
	b.skip(2);
	w.type = b.u8();
	w.flags = b.u8();
	w.state = b.u8();
	w.trigger = b.u8();
	w.clip_num = b.s8();
	w.keys = b.u8();
#if VK_GAME == 2
	w.controlling_trigger = b.s8();
	w.cloak_value = b.s8();
#else
	// Game 1 has no use for the last two bytes but must pass them to reach the next record.
	b.skip(2);
#endif // VK_GAME == 2
}

namespace
{

// The newest wall record.
std::array<uint8_t, WALL_RECORD_SIZE> wall_record(const wall &w)
{
	std::array<uint8_t, WALL_RECORD_SIZE> buf;
	// The filler is laid down first, so the gaps at 2-3, 5-7 and 14-15, and in game 1 also 22-23,
	// keep a fixed value.
	buf.fill(0xcc);
	const auto put16 = [&](unsigned at, uint16_t v)
	{
		buf[at] = static_cast<uint8_t>(v);
		buf[at + 1] = static_cast<uint8_t>(v >> 8);
	};
	put16(0, w.segnum);
	buf[4] = static_cast<uint8_t>(w.sidenum);
	// Going through an unsigned value splits a negative count cleanly: -1 becomes two halves of
	// 0xffff.
	const auto hps = static_cast<uint32_t>(w.hps);
	put16(8, static_cast<uint16_t>(hps));
	put16(10, static_cast<uint16_t>(hps >> 16));
	put16(12, w.linked_wall);
	buf[16] = w.type;
	buf[17] = w.flags;
	buf[18] = w.state;
	buf[19] = w.trigger;
	buf[20] = static_cast<uint8_t>(w.clip_num);
	buf[21] = w.keys;
#if VK_GAME == 2
	buf[22] = static_cast<uint8_t>(w.controlling_trigger);
	buf[23] = static_cast<uint8_t>(w.cloak_value);
#endif // VK_GAME == 2
	return buf;
}

} // namespace

void wall_write(std::vector<uint8_t> &out, const wall &w)
{
	const auto buf = wall_record(w);
	out.insert(out.end(), buf.begin(), buf.end());
}

// The version picks the layout: 20 and up the newest, 17 to 19 v19_wall, older ones v16_wall. The
// v16 form has no segment, side or link, and neither old form has the state, so those are lost
// when writing it.
void wall_write(PHYSFS_File *fp, const wall &w, int16_t version)
{
	if (version >= 20)
	{
		const auto buf = wall_record(w);
		if (PHYSFS_writeBytes(fp, buf.data(), buf.size()) != static_cast<PHYSFS_sint64>(buf.size()))
			throw PHYSFSX_short_write(fp);
	}
	else if (version >= 17)
		PHYSFSX_serialize_write(fp, v19_wall{w.segnum, w.sidenum, w.type, w.flags, w.hps, w.trigger, w.clip_num, w.keys, w.linked_wall});
	else
		PHYSFSX_serialize_write(fp, v16_wall{w.type, w.flags, w.hps, w.trigger, w.clip_num, w.keys});
}

void v16_wall_read(PHYSFS_File *fp, v16_wall &w)
{
	PHYSFSX_serialize_read(fp, w);
}

void v19_wall_read(PHYSFS_File *fp, v19_wall &w)
{
	PHYSFSX_serialize_read(fp, w);
}

void reset_walls()
{
#if VK_GAME == 2
	// Fades of the last level name walls of that level.
	Num_cloaking_walls = 0;
#endif // VK_GAME == 2
	// Only slots from the current count up are blanked. The count in force at the call therefore
	// decides which walls survive.
	for (unsigned i = Walls.get_count(); i < MAX_WALLS; ++i)
		Walls.data()[i] = wall{segment_none, 0, WALL_NORMAL, 0, wall_none, 0, 0, trigger_none, -1, KEY_NONE
#if VK_GAME == 2
		                       , -1, 0
#endif // VK_GAME == 2
		};
}

} // namespace vks

#include "collide.h"
#include "console.h"
#include "digi.h"
#include "effects.h"
#include "errors.h"
#include "fireball.h"
#include "frametime.h"
#include "gameseg.h"
#include "gameseq.h"
#include "hudmsg.h"
#include "multi.h"
#include "newdemo.h"
#include "player.h"
#include "text.h"
#include "weapon.h"

#include <algorithm>
#include <utility>

namespace vks
{

std::array<active_door, MAX_DOORS> ActiveDoors;
// Every slot starts free, before any level has set them up.
std::array<stuckobj, MAX_STUCK_OBJECTS> Stuck_objects = []
{
	// Zeroed slots would name wall 0, which is a real wall; hence the loop that puts wall_none in
	// each.
	std::array<stuckobj, MAX_STUCK_OBJECTS> a{};
	for (stuckobj &s : a)
		s.wallnum = wall_none;
	return a;
}();
// Slots in use, which may lie anywhere in Stuck_objects. Zero lets the helpers skip their scan.
unsigned Num_stuck_objects;
#if VK_GAME == 2
std::array<cloaking_wall, MAX_CLOAKING_WALLS> CloakingWalls;
unsigned Num_cloaking_walls;
#endif // VK_GAME == 2

namespace
{

constexpr const char wall_src[] = "similar/main/wall";

wall &wall_at(wallnum_t n)
{
	if (n >= MAX_WALLS)
	{
		const auto loc = std::source_location::current();
		valptridx<wall>::index_range_exception::report(loc.file_name(), loc.line(), &Walls, n);
	}
	return Walls.data()[n];
}

// The number comes from the address, so w must be an element of Walls and not a copy.
wallnum_t wall_number(const wall &w)
{
	return static_cast<wallnum_t>(&w - Walls.data());
}

// The side's wall, null when it has none.
wall *side_wall(segnum_t segnum, unsigned sidenum)
{
	if (sidenum >= MAX_SIDES_PER_SEGMENT)
		return nullptr;
	const wallnum_t n = segment_at(segnum).sides[sidenum].wall_num;
	return n == wall_none ? nullptr : &wall_at(n);
}

// The side of the neighbour that faces a side: false when the side has no
// real neighbour or the neighbour does not join back.
bool connected_side(segnum_t segnum, unsigned sidenum, segnum_t &csegnum, unsigned &csidenum)
{
	// The outputs are written only on success. facing_side relies on that to keep its defaults.
	const segnum_t child = segment_at(segnum).children[sidenum];
	if (!IS_CHILD(child))
		return false;
	const unsigned cs = find_connect_side(segnum, segment_at(child));
	if (cs >= MAX_SIDES_PER_SEGMENT)
		return false;
	csegnum = child;
	csidenum = cs;
	return true;
}

struct facing
{
	segnum_t segnum = segment_none; // segment_none: no facing side
	unsigned sidenum = 0;
	wall *w = nullptr; // its wall, null when none
	// Turns a missing wall into wall_none, the form in which door and fade records store it.
	wallnum_t wallnum() const { return w ? wall_number(*w) : wall_none; }
};

// There are three outcomes: no neighbour (segment_none, null wall), a neighbour whose side has no
// wall (segment set, null wall), or both set.
facing facing_side(segnum_t segnum, unsigned sidenum)
{
	facing f;
	if (connected_side(segnum, sidenum, f.segnum, f.sidenum))
		f.w = side_wall(f.segnum, f.sidenum);
	return f;
}

// The wall's door animation, null when it names none that is loaded.
const wclip *wall_anim(const wall &w)
{
	if (w.clip_num < 0 || static_cast<unsigned>(w.clip_num) >= Num_wall_anims)
		return nullptr;
	const wclip &a = WallAnims[static_cast<unsigned>(w.clip_num)];
	// Callers divide by the frame count and index frames with it, so a clip with an unusable count
	// is treated as no clip.
	if (a.num_frames <= 0 || static_cast<std::size_t>(a.num_frames) > MAX_CLIP_FRAMES)
		return nullptr;
	return &a;
}

// A wall without an animation counts as one frame, which keeps divisions by this result valid.
int anim_frames(const wall &w)
{
	const wclip *a = wall_anim(w);
	return a ? a->num_frames : 1;
}

fix anim_play_time(const wall &w)
{
	const wclip *a = wall_anim(w);
	return a ? a->play_time : 0;
}

// The length of one frame; at least one unit, so that an animation
// shorter than its frame count still steps.
fix anim_frame_time(const wall &w)
{
	const wclip *a = wall_anim(w);
	if (!a)
		return 1;
	// A play time of 10000 over 10 frames gives 1000. A play time of 3 over 5 frames would give 0
	// and a division by zero in the steppers, so it becomes 1.
	return std::max<fix>(1, a->play_time / a->num_frames);
}

void show_frame(segnum_t segnum, unsigned sidenum, const facing &f, const wall &w, int frame)
{
	if (wall_anim(w))
		wall_set_tmap_num(segnum, sidenum, f.segnum, f.sidenum, w.clip_num, frame);
}

void play_side_sound(int soundnum, segnum_t segnum, unsigned sidenum)
{
	if (soundnum < 0)
		return;
	vms_vector centre;
	compute_center_point_on_side(centre, segment_at(segnum), sidenum);
	digi_link_sound_to_pos(soundnum, segnum, sidenum, centre, 0, F1_0);
}

// The record of a door moving, Num_open_doors when none.
unsigned find_active_door(wallnum_t w)
{
	for (unsigned i = 0; i < Num_open_doors; ++i)
	{
		const active_door &d = ActiveDoors[i];
		// The second pair is compared only for a two-part door, since a one-part record may still
		// hold numbers there from earlier use.
		if (d.front_wallnum[0] == w || d.back_wallnum[0] == w || (d.n_parts == 2 && (d.front_wallnum[1] == w || d.back_wallnum[1] == w)))
			return i;
	}
	return Num_open_doors;
}

void remove_active_door(unsigned i)
{
	if (i >= Num_open_doors)
		return;
	// Later records move down one place in order, so any door number above i that is held
	// elsewhere is stale after this.
	std::copy(ActiveDoors.begin() + i + 1, ActiveDoors.begin() + Num_open_doors, ActiveDoors.begin() + i);
	--Num_open_doors;
}

// Accepts null so that callers can pass the facing wall without testing it, as does set_flag.
void set_state(wall *w, uint8_t state)
{
	if (w)
		w->state = state;
}

void set_flag(wall *w, uint8_t flag, bool on)
{
	if (!w)
		return;
	if (on)
		w->flags |= flag;
	else
		w->flags &= static_cast<uint8_t>(~flag);
}

wall *wall_or_null(wallnum_t n)
{
	return n == wall_none ? nullptr : &wall_at(n);
}

// A part's wall in its own segment and side; null when that side no longer
// carries it.
bool part_side(const wall &w, segnum_t &segnum, unsigned &sidenum)
{
	// A door record holds only wall numbers, so the place is taken from the wall itself. When the
	// last test fails, segnum and sidenum have already been set.
	if (w.sidenum < 0 || static_cast<unsigned>(w.sidenum) >= MAX_SIDES_PER_SEGMENT)
		return false;
	segnum = w.segnum;
	sidenum = static_cast<unsigned>(w.sidenum);
	return segment_at(segnum).sides[sidenum].wall_num != wall_none;
}

// The second part of a door: the linked wall and the wall facing it.
void fill_linked_part(active_door &d, const wall &w, uint8_t state)
{
	if (w.linked_wall == wall_none)
	{
		d.n_parts = 1;
		return;
	}
	wall &w2 = wall_at(w.linked_wall);
	w2.state = state;
	d.front_wallnum[1] = w.linked_wall;
	// Cleared first, so that no number from the record's earlier use remains if the linked wall's
	// side proves unusable.
	d.back_wallnum[1] = wall_none;
	segnum_t s2;
	unsigned side2;
	if (part_side(w2, s2, side2))
	{
		const facing f2 = facing_side(s2, side2);
		set_state(f2.w, state);
		d.back_wallnum[1] = f2.wallnum();
	}
	d.n_parts = 2;
}

// The record of a door about to move: a door moving the other way
// (reversing) keeps its record, its time mirrored so that it turns back
// from the frame it reached; any other door takes a new record. Null when
// the table is full.
active_door *door_record(const wall &w, uint8_t reversing)
{
	if (w.state == reversing)
	{
		const unsigned slot = find_active_door(wall_number(w));
		if (slot < Num_open_doors)
		{
			active_door &d = ActiveDoors[slot];
			// With a play time of 10000 and 10 frames, a door stopped at time 2500 shows frame 2.
			// Its mirrored time is 7500, where the closing formula 10 - 7 - 1 gives frame 2 again,
			// so the picture does not jump.
			d.time = std::max<fix>(0, anim_play_time(w) - d.time);
			return &d;
		}
	}
	// Callers ask for the record before they change any state, so a full table leaves the door as
	// it was.
	if (Num_open_doors >= MAX_DOORS)
		return nullptr;
	// Only the time is reset. The wall numbers and part count still hold old values until the
	// caller fills them in.
	active_door &d = ActiveDoors[Num_open_doors++];
	d.time = 0;
	return &d;
}

uint32_t local_player_flags()
{
	const objnum_t o = Players[Player_num].objnum;
	// Without a valid ship object the player holds no flags, and therefore no keys.
	if (o >= MAX_OBJECTS)
		return 0;
	const object &ship = Objects.data()[o];
	return ship.type == OBJ_PLAYER ? ship.ctype.player_info.powerup_flags : 0;
}

const char *text(unsigned n)
{
	// A missing string becomes an empty one, so the result can always be handed to a %s format.
	return n < Text_string.size() && Text_string[n] ? Text_string[n] : "";
}

bool network_game()
{
	return Game_mode & GM_NETWORK;
}

} // namespace

void wall_set_tmap_num(segnum_t segnum, unsigned sidenum, segnum_t csegnum, unsigned csidenum, int anim_num, int frame_num)
{
	if (Newdemo_state == ND_STATE_PLAYBACK)
		return;
	if (anim_num < 0 || static_cast<unsigned>(anim_num) >= Num_wall_anims)
		return;
	const wclip &a = WallAnims[static_cast<unsigned>(anim_num)];
	if (frame_num < 0 || frame_num >= a.num_frames || static_cast<std::size_t>(frame_num) >= MAX_CLIP_FRAMES)
		return;
	const int16_t tmap = a.frames[static_cast<unsigned>(frame_num)];
	side &s = segment_at(segnum).sides[sidenum];
	side *cs = csegnum == segment_none ? nullptr : &segment_at(csegnum).sides[csidenum];
	const bool base = a.flags & WCF_TMAP1;
	// The clip says which layer it animates: the base texture or the overlay. The member pointer
	// lets the rest of the function treat both alike.
	int16_t side::*field = base ? &side::tmap_num : &side::tmap_num2;
	// Door steps call this every frame while a picture lasts several, so unchanged sides leave
	// early and the demo does not fill with repeats.
	if (s.*field == tmap && (!cs || cs->*field == tmap))
		return;
	s.*field = tmap;
	if (cs)
		cs->*field = tmap;
	if (Newdemo_state == ND_STATE_RECORDING)
	{
		// The demo marks a missing facing side with -1.
		const short cseg = cs ? static_cast<short>(csegnum) : -1;
		if (base)
			newdemo_record_wall_set_tmap_num1(static_cast<short>(segnum), static_cast<uint8_t>(sidenum), cseg, static_cast<uint8_t>(csidenum), tmap);
		else
			newdemo_record_wall_set_tmap_num2(static_cast<short>(segnum), static_cast<uint8_t>(sidenum), cseg, static_cast<uint8_t>(csidenum), tmap);
	}
}

void blast_blastable_wall(segnum_t segnum, unsigned sidenum)
{
	wall *w = side_wall(segnum, sidenum);
	if (!w)
		return;
	// A negative count makes wall_damage ignore further hits, also while an exploding wall does
	// not yet carry WALL_BLASTED.
	w->hps = -1;
	const facing f = facing_side(segnum, sidenum);
	if (Num_stuck_objects)
	{
		kill_stuck_objects(wall_number(*w));
		if (f.w)
			kill_stuck_objects(f.wallnum());
	}
#if VK_GAME == 2
	// The wall is giving way, so results cached while it stood can no longer be used.
	flush_fcd_cache();
#endif // VK_GAME == 2
	const wclip *a = wall_anim(*w);
	// For an exploding clip explode_wall takes over: the blasted flag and the last frame are not
	// set here.
	if (a && (a->flags & WCF_EXPLODES))
	{
		explode_wall(segnum, sidenum);
		return;
	}
	w->flags |= WALL_BLASTED;
	set_flag(f.w, WALL_BLASTED, true);
	show_frame(segnum, sidenum, f, *w, anim_frames(*w) - 1);
}

void wall_destroy(segnum_t segnum, unsigned sidenum)
{
	const wall *w = side_wall(segnum, sidenum);
	if (w && w->type == WALL_BLASTABLE)
		blast_blastable_wall(segnum, sidenum);
	else
		Error_puts(wall_src, __LINE__, __func__, "Hey bub, you are trying to destroy an indestructable wall.");
}

void wall_damage(segnum_t segnum, unsigned sidenum, fix damage)
{
	wall *w = side_wall(segnum, sidenum);
	if (!w || w->type != WALL_BLASTABLE || (w->flags & WALL_BLASTED) || w->hps < 0)
		return;
	// Both faces lose the same amount, so it does not matter from which side the wall is shot.
	const facing f = facing_side(segnum, sidenum);
	if (f.w)
		f.w->hps -= damage;
	w->hps -= damage;
	const int n = anim_frames(*w);
	// The wall breaks once less than one frame's share is left: a fifth of WALL_HPS with 5 frames.
	// With one frame, any loss from full strength is enough.
	if (w->hps < WALL_HPS / n)
	{
		blast_blastable_wall(segnum, sidenum);
		// Sent after the blast so that the flags include what it set.
		if (network_game())
			multi_send_door_open(segnum, static_cast<int>(sidenum), w->flags);
		return;
	}
	// The limits fall with i. With 4 frames and 60% left, the limits 100% and 75% are passed but
	// 50% is not, so frame 1 is the last one set. The product is taken in 64 bits to keep it from
	// overflowing.
	for (int i = 0; i < n; ++i)
		if (w->hps < static_cast<fix>(static_cast<fix64>(WALL_HPS) * (n - i) / n))
			show_frame(segnum, sidenum, f, *w, i);
}

void wall_open_door(segnum_t segnum, unsigned sidenum)
{
	wall *w = side_wall(segnum, sidenum);
	if (!w)
		return;
	// A door must lead somewhere: a side without a real neighbour stays.
	if (!IS_CHILD(segment_at(segnum).children[sidenum]))
		return;
	// A waiting door is already open; asking again does not restart its wait.
	if (w->state == WALL_DOOR_OPENING || w->state == WALL_DOOR_WAITING)
		return;
#if VK_GAME == 2
	if (w->state == WALL_DOOR_OPEN)
		return;
#endif // VK_GAME == 2
	const wallnum_t wn = wall_number(*w);
	// A door caught closing keeps its record and turns back; any other takes a new one.
	active_door *const dp = door_record(*w, WALL_DOOR_CLOSING);
	if (!dp)
		return;
	active_door &d = *dp;
	w->state = WALL_DOOR_OPENING;
	d.front_wallnum[0] = wn;
	const facing f = facing_side(segnum, sidenum);
	// Without a facing side the door still opens, one-sided, and the level's error is logged.
	if (f.segnum == segment_none)
	{
		con_printf(CON_URGENT, "Illegal Connectside %i in wall_open_door. Trying to hop over. Please check your level!", sidenum);
		d.back_wallnum[0] = wall_none;
	}
	else
	{
		d.back_wallnum[0] = f.wallnum();
		set_state(f.w, WALL_DOOR_OPENING);
	}
	con_printf(CON_DEBUG, "Door opens on side %u of segment %hu", sidenum, static_cast<unsigned short>(segnum));
	if (Newdemo_state == ND_STATE_RECORDING)
		newdemo_record_door_opening(segnum, static_cast<int>(sidenum));
	// Comes after the record's first pair is filled, and starts the linked half so that both
	// halves run on one timer.
	fill_linked_part(d, *w, WALL_DOOR_OPENING);
	if (Newdemo_state != ND_STATE_PLAYBACK)
		if (const wclip *a = wall_anim(*w))
			play_side_sound(a->open_sound, segnum, sidenum);
}

#if VK_GAME == 2
void wall_close_door(segnum_t segnum, unsigned sidenum)
{
	wall *w = side_wall(segnum, sidenum);
	if (!w)
		return;
	if (!IS_CHILD(segment_at(segnum).children[sidenum]))
		return;
	if (w->state == WALL_DOOR_CLOSED || w->state == WALL_DOOR_WAITING || w->state == WALL_DOOR_CLOSING)
		return;
	// Closing is refused while something stands in the doorway, before any record is claimed or
	// mirrored.
	if (!is_door_free(segnum, sidenum))
		return;
	const wallnum_t wn = wall_number(*w);
	active_door *const dp = door_record(*w, WALL_DOOR_OPENING);
	if (!dp)
		return;
	active_door &d = *dp;
	const facing f = facing_side(segnum, sidenum);
	w->state = WALL_DOOR_CLOSING;
	set_state(f.w, WALL_DOOR_CLOSING);
	d.back_wallnum[0] = f.wallnum();
	d.front_wallnum[0] = wn;
	if (Newdemo_state == ND_STATE_RECORDING)
		newdemo_record_door_opening(segnum, static_cast<int>(sidenum));
	// A linked half closes with its door.
	fill_linked_part(d, *w, WALL_DOOR_CLOSING);
	if (Newdemo_state != ND_STATE_PLAYBACK)
		if (const wclip *a = wall_anim(*w))
			play_side_sound(a->open_sound, segnum, sidenum);
}
#endif // VK_GAME == 2

bool is_door_side_free(segnum_t segnum, unsigned sidenum)
{
	const segment &seg = segment_at(segnum);
	// Bounds the walk by the number of objects, so that a list linked into a loop still ends.
	unsigned guard = 0;
	for (objnum_t o = seg.objects; o != object_none && guard < MAX_OBJECTS; ++guard)
	{
		if (o >= MAX_OBJECTS)
			break;
		const object &obj = Objects.data()[o];
		// Shots, explosions and objects without size never hold a door. For the rest, the side's
		// bit in the mask, 1 << 3 for side 3, tells that the object's sphere reaches through that
		// side.
		if (obj.type != OBJ_FIREBALL && obj.type != OBJ_WEAPON && obj.size != 0 && (get_seg_masks(obj.pos, seg, obj.size).sidemask & (1 << sidenum)))
			return false;
		o = obj.next;
	}
	return true;
}

// An object can stick into the doorway from either segment, so both are searched when the sides
// join.
bool is_door_free(segnum_t segnum, unsigned sidenum)
{
	segnum_t csegnum;
	unsigned csidenum;
	if (!connected_side(segnum, sidenum, csegnum, csidenum))
		return is_door_side_free(segnum, sidenum);
	return is_door_side_free(segnum, sidenum) && is_door_side_free(csegnum, csidenum);
}

void do_door_open(int door_num)
{
	if (door_num < 0 || static_cast<unsigned>(door_num) >= Num_open_doors)
		return;
	active_door &d = ActiveDoors[static_cast<unsigned>(door_num)];
	// The count can come from a file through active_door_read; clamping keeps the part index at 0
	// or 1.
	const unsigned parts = std::clamp(d.n_parts, 1, 2);
	// The door's time runs once per frame, for both parts alike; the
	// parts finish together.
	d.time += FrameTime;
	bool finished = false;
	for (unsigned p = 0; p < parts; ++p)
	{
		// Done on every step, so an object that sticks to the door while it moves is let go too.
		if (Num_stuck_objects)
		{
			kill_stuck_objects(d.front_wallnum[p]);
			kill_stuck_objects(d.back_wallnum[p]);
		}
		wall &w = wall_at(d.front_wallnum[p]);
		segnum_t segnum;
		unsigned sidenum;
		if (!part_side(w, segnum, sidenum))
		{
			con_printf(CON_URGENT, "Trying to do_door_open on illegal wall %i. Please check your level!", w.sidenum);
			continue;
		}
		const facing f = facing_side(segnum, sidenum);
		const int n = anim_frames(w);
		const fix64 i = d.time / anim_frame_time(w);
		if (i < n)
			show_frame(segnum, sidenum, f, w, static_cast<int>(i));
		// With 10 frames the door counts as opened from frame 6 on, well before it has fully
		// moved.
		if (i > n / 2)
		{
			w.flags |= WALL_DOOR_OPENED;
			set_flag(f.w, WALL_DOOR_OPENED, true);
		}
		// The opening ends when the last frame comes up, not when its time has run out. A wall
		// without animation has n = 1 and ends on its first step.
		if (i >= n - 1)
		{
			show_frame(segnum, sidenum, f, w, n - 1);
			finished = true;
		}
	}
	if (finished)
	{
		// The first part's flag settles for both halves whether the door will close by itself.
		const bool autoclose = wall_at(d.front_wallnum[0]).flags & WALL_DOOR_AUTO;
		const uint8_t state = autoclose ? WALL_DOOR_WAITING : WALL_DOOR_OPEN;
		for (unsigned p = 0; p < parts; ++p)
		{
			wall &w = wall_at(d.front_wallnum[p]);
			w.state = state;
			// Needed for short clips: with 2 frames the opening ends at frame 1, which is not
			// above n / 2, so the loop has not set the flag.
			w.flags |= WALL_DOOR_OPENED;
			if (wall *b = wall_or_null(d.back_wallnum[p]))
			{
				b->state = state;
				b->flags |= WALL_DOOR_OPENED;
			}
		}
		// An automatic door keeps its record, whose time goes on counting
		// from the start of the opening.
		if (!autoclose)
			remove_active_door(static_cast<unsigned>(door_num));
	}
#if VK_GAME == 2
	flush_fcd_cache();
#endif // VK_GAME == 2
}

// Ends a door's movement at once, in the closed state with frame 0, and gives up its record. Every
// later door number shifts down by one.
void wall_close_door_num(int door_num)
{
	if (door_num < 0 || static_cast<unsigned>(door_num) >= Num_open_doors)
		return;
	const active_door &d = ActiveDoors[static_cast<unsigned>(door_num)];
	// Unlike the steppers, which clamp, this refuses a count that would index past the second
	// part.
	if (d.n_parts > 2)
		throw std::out_of_range("door " + std::to_string(door_num) + " has " + std::to_string(d.n_parts) + " parts");
	for (int p = 0; p < d.n_parts; ++p)
	{
		wall &w = wall_at(d.front_wallnum[static_cast<unsigned>(p)]);
		// Set before the side is checked, so a part whose side is unusable still ends closed.
		w.state = WALL_DOOR_CLOSED;
		segnum_t segnum;
		unsigned sidenum;
		if (!part_side(w, segnum, sidenum))
			continue;
		const facing f = facing_side(segnum, sidenum);
		set_state(f.w, WALL_DOOR_CLOSED);
		show_frame(segnum, sidenum, f, w, 0);
	}
	remove_active_door(static_cast<unsigned>(door_num));
}

void do_door_close(int door_num)
{
	if (door_num < 0 || static_cast<unsigned>(door_num) >= Num_open_doors)
		return;
	active_door &d = ActiveDoors[static_cast<unsigned>(door_num)];
	{
		wall &w = wall_at(d.front_wallnum[0]);
		segnum_t segnum;
		unsigned sidenum;
		if (!part_side(w, segnum, sidenum))
			return;
		if ((w.flags & WALL_DOOR_AUTO) && !is_door_free(segnum, sidenum))
		{
			// Something is in the way: in game 2 the door opens again, in
			// game 1 it waits until the doorway is clear.
#if VK_GAME == 2
			digi_kill_sound_linked_to_segment(segnum, static_cast<int>(sidenum), -1);
			// The door's state is still closing, so wall_open_door mirrors its time and it reopens
			// from the frame it had reached.
			wall_open_door(segnum, sidenum);
#endif // VK_GAME == 2
			return;
		}
	}
	const unsigned parts = std::clamp(d.n_parts, 1, 2);
	// Time 0 marks the first step of a fresh closing. A door that turned back midway carries a
	// mirrored time and so makes no closing sound.
	if (Newdemo_state != ND_STATE_PLAYBACK && d.time == 0)
	{
		const wall &w0 = wall_at(d.front_wallnum[0]);
		if (const wclip *a = wall_anim(w0))
			play_side_sound(a->close_sound, w0.segnum, static_cast<unsigned>(w0.sidenum));
	}
	d.time += FrameTime;
	for (unsigned p = 0; p < parts; ++p)
	{
		wall &w = wall_at(d.front_wallnum[p]);
		segnum_t segnum;
		unsigned sidenum;
		if (!part_side(w, segnum, sidenum))
			return;
		const facing f = facing_side(segnum, sidenum);
		const int n = anim_frames(w);
		// The opening frames run backwards: with 10 frames of 1000 each, time 2500 gives 10 - 2 -
		// 1 = 7, and from time 9000 on the result is 0 or less and the door shuts.
		const fix64 i = n - d.time / anim_frame_time(w) - 1;
		// With 10 frames the doorway stops counting as opened from frame 4 down.
		if (i < n / 2)
		{
			w.flags &= static_cast<uint8_t>(~WALL_DOOR_OPENED);
			set_flag(f.w, WALL_DOOR_OPENED, false);
		}
		if (i > 0)
		{
			show_frame(segnum, sidenum, f, w, static_cast<int>(i));
			w.state = WALL_DOOR_CLOSING;
			set_state(f.w, WALL_DOOR_CLOSING);
		}
		else
		{
			// This closes both parts and removes the record, after which d refers to another door
			// or to none. The loop must therefore end here.
			wall_close_door_num(door_num);
			return;
		}
	}
}

wall_hit_process_t wall_hit_process(segnum_t segnum, unsigned sidenum, fix damage, unsigned playernum, const object &obj)
{
	wall *w = side_wall(segnum, sidenum);
	// The checks run in a fixed order: breakable walls first, for any player's hit, then keys and
	// doors for the local player alone.
	if (!w)
		return WHP_NOT_SPECIAL;
	if (Newdemo_state == ND_STATE_RECORDING)
		newdemo_record_wall_hit_process(segnum, static_cast<int>(sidenum), damage, static_cast<int>(playernum));
	if (w->type == WALL_BLASTABLE)
	{
#if VK_GAME == 2
		// Only the player's shots break walls; a ship's control data
		// holds no parent.
		if (obj.type == OBJ_WEAPON && obj.ctype.laser_info.parent_type == OBJ_PLAYER)
#endif // VK_GAME == 2
			wall_damage(segnum, sidenum, damage);
		// Returned whether or not the hit did damage.
		return WHP_BLASTABLE;
	}
	if (playernum != Player_num)
		return WHP_NOT_SPECIAL;
	bool show_message;
	// A ship gets the message only when it moves forward into the wall, not when it backs or
	// drifts against it.
	if (obj.type == OBJ_PLAYER)
		show_message = vm_vec_dot(obj.orient.fvec, obj.mtype.phys_info.velocity) > 0;
#if VK_GAME == 2
	else if (obj.type == OBJ_ROBOT)
		show_message = false;
	else if (obj.type == OBJ_WEAPON)
		show_message = obj.ctype.laser_info.parent_type != OBJ_ROBOT;
#endif // VK_GAME == 2
	else
		show_message = true;
	// Only an exact match with a single key colour demands a key; any other value in keys asks for
	// nothing.
	if (w->keys == KEY_BLUE || w->keys == KEY_RED || w->keys == KEY_GOLD)
	{
		if (!(local_player_flags() & w->keys))
		{
			const unsigned name = w->keys == KEY_BLUE ? 12 : w->keys == KEY_RED ? 13
			                                                                    : 14;
			if (show_message)
				HUD_init_message(1, "%s %s", text(name), text(15));
			return WHP_NO_KEY;
		}
	}
	if (w->type == WALL_DOOR)
	{
		// This one door is treated as unlocked in network games, even when its flag says locked.
		const bool unlocked_here = network_game() && Current_level_num == 7 && sidenum == 5 && segnum == 595;
		if (!(w->flags & WALL_DOOR_LOCKED) || unlocked_here)
		{
			// A door already opening is neither opened nor announced again, though the hit still
			// counts as a door hit.
			if (w->state != WALL_DOOR_OPENING)
			{
				wall_open_door(segnum, sidenum);
				if (network_game())
#if VK_GAME == 2
					multi_send_door_open(segnum, static_cast<int>(sidenum), w->flags);
#else
					multi_send_door_open(segnum, static_cast<int>(sidenum), 0);
#endif // VK_GAME == 2
			}
			return WHP_DOOR;
		}
		// A locked door gives the same result as a missing key, so callers cannot tell the two
		// apart.
		if (show_message)
			HUD_init_message_literal(1, text(TXT_DOOR_LOCKED));
		return WHP_NO_KEY;
	}
	return WHP_NOT_SPECIAL;
}

// Nothing changes unless the side joins a neighbour. The facing side may have no wall, in which
// case only this one is marked.
void wall_illusion_off(segnum_t segnum, unsigned sidenum)
{
	wall *w = side_wall(segnum, sidenum);
	segnum_t cseg;
	unsigned cside;
	if (!w || !connected_side(segnum, sidenum, cseg, cside))
		return;
	w->flags |= WALL_ILLUSION_OFF;
	set_flag(side_wall(cseg, cside), WALL_ILLUSION_OFF, true);
}

void wall_illusion_on(segnum_t segnum, unsigned sidenum)
{
	wall *w = side_wall(segnum, sidenum);
	segnum_t cseg;
	unsigned cside;
	if (!w || !connected_side(segnum, sidenum, cseg, cside))
		return;
	w->flags &= static_cast<uint8_t>(~WALL_ILLUSION_OFF);
	set_flag(side_wall(cseg, cside), WALL_ILLUSION_OFF, false);
}

void wall_toggle(segnum_t segnum, unsigned sidenum)
{
	if (sidenum >= MAX_SIDES_PER_SEGMENT)
		return;
	wall *w = side_wall(segnum, sidenum);
	if (!w)
		return;
	// Recorded before the wall acts, and also for walls that the toggle then leaves alone.
	if (Newdemo_state == ND_STATE_RECORDING)
		newdemo_record_wall_toggle(segnum, static_cast<int>(sidenum));
	// A breakable wall is destroyed and a fully closed door opens. A door in any other state is
	// untouched, so this never closes one.
	if (w->type == WALL_BLASTABLE)
		wall_destroy(segnum, sidenum);
	else if (w->type == WALL_DOOR && w->state == WALL_DOOR_CLOSED)
		wall_open_door(segnum, sidenum);
}

#if VK_GAME == 2
namespace
{

// The four corner lights of a side.
void save_lights(std::array<fix, 4> &ls, const wall *w)
{
	if (!w)
		return;
	const side &s = segment_at(w->segnum).sides[static_cast<unsigned>(w->sidenum)];
	for (unsigned i = 0; i < 4; ++i)
		ls[i] = s.uvls[i].l;
}

// Set a side's corner lights to the saved ones scaled by scale (1.0: as
// saved).
void scale_lights(const std::array<fix, 4> &ls, wall *w, fix scale)
{
	if (!w)
		return;
	side &s = segment_at(w->segnum).sides[static_cast<unsigned>(w->sidenum)];
	// Scaling starts from the saved lights and not from the current ones, so repeated steps do not
	// compound.
	for (unsigned i = 0; i < 4; ++i)
		s.uvls[i].l = scale == F1_0 ? ls[i] : fixmul(ls[i], scale);
}

// Matching either face lets a fade be turned back from the side opposite to where it began.
unsigned find_cloaking_wall(wallnum_t w)
{
	for (unsigned i = 0; i < Num_cloaking_walls; ++i)
		if (CloakingWalls[i].front_wallnum == w || CloakingWalls[i].back_wallnum == w)
			return i;
	return Num_cloaking_walls;
}

void remove_cloaking_wall(unsigned i)
{
	if (i >= Num_cloaking_walls)
		return;
	std::copy(CloakingWalls.begin() + i + 1, CloakingWalls.begin() + Num_cloaking_walls, CloakingWalls.begin() + i);
	--Num_cloaking_walls;
}

void set_cloak(wall *front, wall *back, int8_t value, uint8_t type)
{
	for (wall *w : {front, back})
		if (w)
		{
			w->cloak_value = value;
			w->type = type;
		}
}

// One step of a fade; false when its record was removed.
void do_cloaking_wall_frame(unsigned l, bool cloaking)
{
	cloaking_wall &cw = CloakingWalls[l];
	wall *front = &wall_at(cw.front_wallnum);
	wall *back = wall_or_null(cw.back_wallnum);
	const int8_t old = front->cloak_value;
	cw.time += FrameTime;
	constexpr fix half = CLOAKING_WALL_TIME / 2;
	bool removed = false;
	// Cloaking has two halves: first the wall's lights go down to zero, then the wall turns
	// cloaked at full light while cloak_value climbs. After that it is simply open.
	if (cloaking)
	{
		if (cw.time > CLOAKING_WALL_TIME)
		{
			for (wall *w : {front, back})
				if (w)
				{
					w->type = WALL_OPEN;
					w->state = WALL_DOOR_CLOSED;
				}
			removed = true;
		}
		else if (cw.time > half)
		{
			// Dividing by 1024 fits the elapsed time into a signed byte: 20480 units past the
			// middle give 20.
			const auto value = static_cast<int8_t>((cw.time - half) >> 10);
			for (wall *w : {front, back})
				if (w)
					w->cloak_value = value;
			// True on the first step past the middle only. From there cloak_value does the fading,
			// so the dimmed lights are put back.
			if (front->type != WALL_CLOAKED)
			{
				set_cloak(front, back, value, WALL_CLOAKED);
				scale_lights(cw.front_ls, front, F1_0);
				scale_lights(cw.back_ls, back, F1_0);
			}
		}
		else
		{
			// Falls from 1.0 to 0: a quarter of the way through the whole fade the lights stand at
			// half.
			const fix s = fixdiv(half - cw.time, half);
			scale_lights(cw.front_ls, front, s);
			scale_lights(cw.back_ls, back, s);
		}
	}
	else
	{
		// The same path in reverse: cloak_value falls during the first half, then the wall is
		// solid and its lights climb back to the saved ones.
		if (cw.time > CLOAKING_WALL_TIME)
		{
			// Solid even when a long frame skipped the brightening half.
			for (wall *w : {front, back})
				if (w)
				{
					w->type = WALL_CLOSED;
					w->state = WALL_DOOR_CLOSED;
				}
			scale_lights(cw.front_ls, front, F1_0);
			scale_lights(cw.back_ls, back, F1_0);
			removed = true;
		}
		else if (cw.time > half)
		{
			for (wall *w : {front, back})
				if (w)
					w->type = WALL_CLOSED;
			const fix s = fixdiv(cw.time - half, half);
			scale_lights(cw.front_ls, front, s);
			scale_lights(cw.back_ls, back, s);
		}
		else
			set_cloak(front, back, static_cast<int8_t>((half - cw.time) >> 10), WALL_CLOAKED);
	}
	// A fade starts at time 0, so a time equal to FrameTime marks its first step, which is
	// recorded even if the cloak value has not changed.
	if (Newdemo_state == ND_STATE_RECORDING && (front->cloak_value != old || cw.time == FrameTime))
	{
		const side &s = segment_at(front->segnum).sides[static_cast<unsigned>(front->sidenum)];
		newdemo_record_cloaking_wall(cw.front_wallnum, cw.back_wallnum, front->type, front->state, front->cloak_value, s.uvls[0].l, s.uvls[1].l, s.uvls[2].l, s.uvls[3].l);
	}
	// Left until last because cw and the recording above read the slot, which the removal
	// overwrites.
	if (removed)
		remove_cloaking_wall(l);
}

// Start a fade in either direction.
void start_fade(segnum_t segnum, unsigned sidenum, bool cloak)
{
	if (Newdemo_state == ND_STATE_PLAYBACK)
		return;
	wall *w = side_wall(segnum, sidenum);
	if (!w)
		return;
	const uint8_t done_type = cloak ? WALL_OPEN : WALL_CLOSED;
	const uint8_t this_state = cloak ? WALL_DOOR_CLOAKING : WALL_DOOR_DECLOAKING;
	const uint8_t other_state = cloak ? WALL_DOOR_DECLOAKING : WALL_DOOR_CLOAKING;
	// A wall already in the end state, or already fading this way, is left alone, so repeated
	// triggers do no harm.
	if (w->type == done_type || w->state == this_state)
		return;
	const facing f = facing_side(segnum, sidenum);
	const wallnum_t wn = wall_number(*w);
	unsigned slot;
	bool reversed = false;
	if (w->state == other_state)
	{
		slot = find_cloaking_wall(wn);
		if (slot >= Num_cloaking_walls)
		{
			// A fade without its record: start afresh.
			if (Num_cloaking_walls >= MAX_CLOAKING_WALLS)
				return;
			slot = Num_cloaking_walls++;
			CloakingWalls[slot].time = 0;
		}
		else
		{
			// Mirroring keeps the brightness: a quarter into a cloak the lights stand at half, and
			// three quarters into a decloak they do as well.
			CloakingWalls[slot].time = CLOAKING_WALL_TIME - CloakingWalls[slot].time;
			reversed = true;
		}
	}
	else if (w->state == WALL_DOOR_CLOSED)
	{
		// Without a free record a decloak is dropped altogether and the wall keeps its type.
		if (Num_cloaking_walls >= MAX_CLOAKING_WALLS)
		{
			// No room to fade: a cloak takes effect at once.
			if (cloak)
			{
				w->type = WALL_OPEN;
				if (f.w)
					f.w->type = WALL_OPEN;
			}
			return;
		}
		slot = Num_cloaking_walls++;
		CloakingWalls[slot].time = 0;
	}
	else
		return;
	cloaking_wall &cw = CloakingWalls[slot];
	w->state = this_state;
	set_state(f.w, this_state);
	if (reversed)
	{
		// The sides may stand darkened part way: the lights saved when the
		// fade began stay the ones to go back to, on the side they belong
		// to.
		if (cw.front_wallnum != wn)
			std::swap(cw.front_ls, cw.back_ls);
	}
	else
	{
		// The lights have to be saved before the first step dims them. A missing facing wall
		// leaves its set at zero.
		cw.front_ls.fill(0);
		cw.back_ls.fill(0);
		save_lights(cw.front_ls, w);
		save_lights(cw.back_ls, f.w);
	}
	// The side named in this call becomes the front, which is why a turned fade may have to swap
	// its saved lights.
	cw.front_wallnum = wn;
	cw.back_wallnum = f.wallnum();
	vms_vector centre;
	compute_center_point_on_side(centre, segment_at(segnum), sidenum);
	digi_link_sound_to_pos(cloak ? 160 : 161, segnum, sidenum, centre, 0, F1_0);
}

} // namespace

void start_wall_cloak(segnum_t segnum, unsigned sidenum)
{
	start_fade(segnum, sidenum, true);
}

void start_wall_decloak(segnum_t segnum, unsigned sidenum)
{
	start_fade(segnum, sidenum, false);
}
#endif // VK_GAME == 2

void wall_frame_process()
{
	// A step can remove its own record, and the next one then moves into slot i. The loop goes on
	// to i + 1, so that door waits for the next frame.
	for (unsigned i = 0; i < Num_open_doors; ++i)
	{
		active_door &d = ActiveDoors[i];
		// The first front wall's state drives the whole record, including a linked half.
		wall &w = wall_at(d.front_wallnum[0]);
		switch (w.state)
		{
		case WALL_DOOR_OPENING:
			do_door_open(static_cast<int>(i));
			break;
		case WALL_DOOR_CLOSING:
			do_door_close(static_cast<int>(i));
			break;
		case WALL_DOOR_WAITING:
		{
			w.flags |= WALL_DOOR_OPENED;
			set_flag(wall_or_null(d.back_wallnum[0]), WALL_DOOR_OPENED, true);
			d.time += FrameTime;
			// The time has run since the opening began, so the limit covers the movement as well
			// as the wait.
			if (d.time > DOOR_WAIT_TIME)
			{
#if VK_GAME == 2
				segnum_t segnum;
				unsigned sidenum;
				// Leaving the state and time alone means that the doorway is tested again each
				// frame until it is clear.
				if (part_side(w, segnum, sidenum) && !is_door_free(segnum, sidenum))
					break;
#endif // VK_GAME == 2
				// Only this wall is set; do_door_close passes the state on to the facing wall and
				// the other half. The zero time also tells it to play the closing sound.
				w.state = WALL_DOOR_CLOSING;
				d.time = 0;
			}
			break;
		}
#if VK_GAME == 2
		case WALL_DOOR_CLOSED:
		case WALL_DOOR_OPEN:
			// A record left behind: the next record moves into this slot
			// and is stepped in the next frame.
			remove_active_door(i);
			break;
#endif // VK_GAME == 2
		default:
			break;
		}
	}
#if VK_GAME == 2
	// As with doors, a fade that ends moves the next record into its slot, and that one is stepped
	// in the next frame.
	for (unsigned l = 0; l < Num_cloaking_walls; ++l)
	{
		switch (wall_at(CloakingWalls[l].front_wallnum).state)
		{
		case WALL_DOOR_CLOAKING:
			if (Newdemo_state != ND_STATE_PLAYBACK)
				do_cloaking_wall_frame(l, true);
			break;
		case WALL_DOOR_DECLOAKING:
			if (Newdemo_state != ND_STATE_PLAYBACK)
				do_cloaking_wall_frame(l, false);
			break;
		default:
			break;
		}
	}
#endif // VK_GAME == 2
}

// The sizes are part of the file formats. A change to a field list fails here and not in the
// middle of reading a level or a save.
static_assert(serial::message_type<active_door>::maximum_size == ACTIVE_DOOR_RECORD_SIZE);
static_assert(serial::message_type<v16_wall>::maximum_size == 9);
static_assert(serial::message_type<v19_wall>::maximum_size == 21);
#if VK_GAME == 2
static_assert(serial::message_type<cloaking_wall>::maximum_size == CLOAKING_WALL_RECORD_SIZE);
#endif // VK_GAME == 2

void active_door_read(PHYSFS_File *fp, active_door &d)
{
	PHYSFSX_serialize_read(fp, d);
}

void active_door_write(PHYSFS_File *fp, const active_door &d)
{
	PHYSFSX_serialize_write(fp, d);
}

#if VK_GAME == 2
void cloaking_wall_read(PHYSFS_File *fp, cloaking_wall &cw)
{
	PHYSFSX_serialize_read(fp, cw);
}

void cloaking_wall_write(PHYSFS_File *fp, const cloaking_wall &cw)
{
	PHYSFSX_serialize_write(fp, cw);
}
#endif // VK_GAME == 2

void add_stuck_object(object &obj, segnum_t segnum, unsigned sidenum)
{
	const wall *w = side_wall(segnum, sidenum);
	if (!w)
		return;
	// A wall that is already broken cannot hold anything, so the object is marked to die.
	if (w->flags & WALL_BLASTED)
		obj.flags |= OF_SHOULD_BE_DEAD;
	// Takes the first free slot. When all are taken the object simply goes untracked and outlives
	// its wall.
	for (stuckobj &s : Stuck_objects)
		if (s.wallnum == wall_none)
		{
			s.wallnum = wall_number(*w);
			s.objnum = static_cast<objnum_t>(&obj - Objects.data());
			// Object slots are reused; the signature later tells whether the slot still holds this
			// object.
			s.signature = obj.signature;
			++Num_stuck_objects;
			return;
		}
}

void remove_obsolete_stuck_objects()
{
	if (!Num_stuck_objects)
		return;
	// Looks at one slot per tick instead of scanning them all. The mask visits every slot only
	// when MAX_STUCK_OBJECTS is a power of two: with 32 slots, tick 33 looks at slot 1.
	stuckobj &s = Stuck_objects[static_cast<unsigned>(d_tick_count) & (MAX_STUCK_OBJECTS - 1)];
	if (s.wallnum == wall_none)
		return;
	const bool still = wall_at(s.wallnum).state == WALL_DOOR_CLOSED && s.objnum < MAX_OBJECTS && Objects.data()[s.objnum].signature == s.signature;
	if (still)
		return;
	// Only the entry is dropped; the object itself is not touched.
	s.wallnum = wall_none;
	--Num_stuck_objects;
}

namespace
{

// The slot's object, when it is still the one that stuck.
object *stuck_object(const stuckobj &s)
{
	if (s.objnum >= MAX_OBJECTS)
		return nullptr;
	object &o = Objects.data()[s.objnum];
	return o.type != OBJ_NONE && o.signature == s.signature ? &o : nullptr;
}

// An eighth of a second.
constexpr fix STUCK_OBJECT_LIFE = F1_0 / 8;

} // namespace

void kill_stuck_objects(wallnum_t wallnum)
{
	if (!Num_stuck_objects || wallnum == wall_none)
		return;
	// The entries that remain are counted anew, so the total is right after the pass whatever it
	// was before.
	unsigned left = 0;
	for (stuckobj &s : Stuck_objects)
	{
		if (s.wallnum == wall_none)
			continue;
		if (s.wallnum != wallnum)
		{
			++left;
			continue;
		}
		// The weapon is given a short life and expires by itself. Its entry is freed even when the
		// object has already gone.
		if (object *o = stuck_object(s); o && o->type == OBJ_WEAPON)
			o->lifeleft = STUCK_OBJECT_LIFE;
		s.wallnum = wall_none;
	}
	Num_stuck_objects = left;
}

// Forgets every entry without touching the objects. clear_stuck_objects is the variant that also
// ends the flares.
void init_stuck_objects()
{
	for (stuckobj &s : Stuck_objects)
		s.wallnum = wall_none;
	Num_stuck_objects = 0;
}

void clear_stuck_objects()
{
	for (stuckobj &s : Stuck_objects)
	{
		if (s.wallnum == wall_none)
			continue;
		if (object *o = stuck_object(s); o && o->type == OBJ_WEAPON && o->id == FLARE_ID)
			o->lifeleft = STUCK_OBJECT_LIFE;
		s.wallnum = wall_none;
		// The count is unsigned, so it must not be lowered past zero.
		if (Num_stuck_objects)
			--Num_stuck_objects;
	}
}

#if VK_GAME == 2
namespace
{

constexpr int BNG_MAX_DEPTH = 5;

// An overlay that a blast breaks: a texture with a destroyed form, or an
// effect that has an end texture and is not running once.
bool overlay_is_breakable(unsigned tmap)
{
	if (tmap >= MAX_TEXTURES)
		return false;
	const int ec = TmapInfo[tmap].eclip_num;
	if (ec == -1)
		return TmapInfo[tmap].destroyed != -1;
	if (ec < 0 || static_cast<unsigned>(ec) >= Num_effects)
		return false;
	const eclip &e = Effects[static_cast<unsigned>(ec)];
	return e.dest_bm_num != -1 && !(e.flags & EF_ONE_SHOT);
}

void bng_process_segment(const object &obj, fix damage, segnum_t segnum, int depth, visited_segment_bitarray_t &visited)
{
	// Marked before the depth test, so a segment is handled at most once, by whichever path
	// reaches it first.
	visited.set(segnum);
	if (depth > BNG_MAX_DEPTH)
		return;
	const segment &seg = segment_at(segnum);
	// A blast of damage 40 breaks overlays less than 20 away.
	const fix reach = damage / 2;
	for (unsigned sidenum = 0; sidenum < MAX_SIDES_PER_SEGMENT; ++sidenum)
	{
		const side &s = seg.sides[sidenum];
		if (!s.tmap_num2 || !overlay_is_breakable(s.tmap_num2 & TMAP_NUM2_TEXTURE_MASK))
			continue;
		vms_vector pnt;
		compute_center_point_on_side(pnt, seg, sidenum);
		// The cheap straight-line estimate weeds out far sides before the costlier search through
		// the segments.
		if (vm_vec_dist_quick(pnt, obj.pos) >= reach)
			continue;
		// The distance is measured along a path through the mine, so glass that is near but behind
		// solid walls is spared. A result of 0 or below is refused.
		const fix d = find_connected_distance(pnt, segnum, obj.pos, obj.segnum, BNG_MAX_DEPTH, WID_RENDPAST_FLAG);
		if (d > 0 && d < reach)
			check_effect_blowup(segnum, sidenum, pnt, obj.ctype.laser_info, 1, 0);
	}
	for (unsigned sidenum = 0; sidenum < MAX_SIDES_PER_SEGMENT; ++sidenum)
	{
		const segnum_t child = seg.children[sidenum];
		if (!IS_CHILD(child) || child >= MAX_SEGMENTS || visited.test(child))
			continue;
		// The blast spreads only through open sides and walls that can be flown through.
		if (seg.sides[sidenum].wall_num == wall_none || (wall_is_doorway(seg.sides[sidenum]) & WID_FLY_FLAG))
			bng_process_segment(obj, damage, child, depth + 1, visited);
	}
}

} // namespace

// obj must be a weapon, since its laser_info is handed on to check_effect_blowup.
void blast_nearby_glass(const object &obj, fix damage)
{
	if (obj.segnum >= MAX_SEGMENTS)
		return;
	visited_segment_bitarray_t visited;
	bng_process_segment(obj, damage, obj.segnum, 0, visited);
}
#endif // VK_GAME == 2

} // namespace vks
