/*
 * Walls and doors.
 */
#include "wall.h"

#include "physfs-serial.h"

#include <source_location>

namespace vks {

std::array<wclip, MAX_WALL_ANIMS> WallAnims;
unsigned Num_wall_anims;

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
unsigned Num_open_doors;

wall_array &get_array(const wall *)
{
	return Walls;
}

namespace {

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
	default:
		if (w.flags & WALL_DOOR_OPENED)
			return WID_TRANSILLUSORY_WALL;
		if (w.type == WALL_DOOR && w.state == WALL_DOOR_OPENING)
			return WID_TRANSPARENT_WALL;
		return side_is_transparent(s) ? WID_TRANSPARENT_WALL : WID_WALL;
	}
}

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
	b.skip(2);
#endif // VK_GAME == 2
}

void reset_walls()
{
	// The door, cloak and stuck-object tables come with the walls; until
	// then only the walls beyond the count are cleared.
	for (unsigned i = Walls.get_count(); i < MAX_WALLS; ++i)
		Walls.data()[i] = wall{segment_none, 0, WALL_NORMAL, 0, wall_none, 0, 0, trigger_none, -1, KEY_NONE
#if VK_GAME == 2
		                       , -1, 0
#endif // VK_GAME == 2
		};
}

} // namespace vks

namespace vks
{

std::array<active_door, MAX_DOORS> ActiveDoors;
std::array<stuckobj, MAX_STUCK_OBJECTS> Stuck_objects;
unsigned Num_stuck_objects;
#if VK_GAME == 2
std::array<cloaking_wall, MAX_CLOAKING_WALLS> CloakingWalls;
unsigned Num_cloaking_walls;
#endif // VK_GAME == 2

// Being filled in: the door, cloak and stuck-weapon steps.
wall_hit_process_t wall_hit_process(segnum_t, unsigned, fix, unsigned, const object &)
{
	return WHP_NOT_SPECIAL;
}
void wall_open_door(segnum_t, unsigned) {}
#if VK_GAME == 2
void wall_close_door(segnum_t, unsigned)
{
}
void start_wall_cloak(segnum_t, unsigned) {}
void start_wall_decloak(segnum_t, unsigned) {}
void blast_nearby_glass(const object &, fix) {}
void cloaking_wall_read(PHYSFS_File *, cloaking_wall &) {}
void cloaking_wall_write(PHYSFS_File *, const cloaking_wall &) {}
#endif // VK_GAME == 2
void wall_damage(segnum_t, unsigned, fix)
{
}
void wall_destroy(segnum_t, unsigned) {}
void blast_blastable_wall(segnum_t, unsigned) {}
void wall_toggle(segnum_t, unsigned) {}
void wall_illusion_on(segnum_t, unsigned) {}
void wall_illusion_off(segnum_t, unsigned) {}
void wall_set_tmap_num(segnum_t, unsigned, segnum_t, unsigned, int, int) {}
bool is_door_side_free(segnum_t, unsigned)
{
	return true;
}
bool is_door_free(segnum_t, unsigned)
{
	return true;
}
void do_door_open(int) {}
void do_door_close(int) {}
void wall_close_door_num(int) {}
void wall_frame_process() {}
void wall_write(PHYSFS_File *, const wall &, int16_t) {}
void v16_wall_read(PHYSFS_File *, v16_wall &) {}
void v19_wall_read(PHYSFS_File *, v19_wall &) {}
void active_door_read(PHYSFS_File *, active_door &) {}
void active_door_write(PHYSFS_File *, const active_door &) {}
void add_stuck_object(object &, segnum_t, unsigned) {}
void remove_obsolete_stuck_objects() {}
void kill_stuck_objects(wallnum_t) {}
void init_stuck_objects() {}
void clear_stuck_objects() {}

} // namespace vks
