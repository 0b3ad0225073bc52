/*
 * Animation clips.
 */
#include "vclip.h"

#include "object.h"
#include "physfs-serial.h"
#include "weapon.h"

namespace vks {

std::array<vclip, VCLIP_MAXNUM> Vclip;
unsigned Num_vclips;

static_assert(serial::message_type<vclip>::maximum_size == VCLIP_RECORD_SIZE);

void vclip_read(PHYSFS_File *fp, vclip &vc)
{
	PHYSFSX_serialize_read(fp, vc);
}

int vclip_frame(const vclip &vc, fix timeleft)
{
	const int n = static_cast<int>(vc.num_frames);
	// Clips from the game tables: no frames, more frames than a clip holds
	// or no play time show nothing.
	if (n <= 0 || n > static_cast<int>(VCLIP_MAX_FRAMES) || vc.play_time <= 0)
		return -1;
	// timeleft * (n - 1) / play_time as a fix, taken in 64 bits so that a
	// long life left does not wrap; the whole part is rounded down.
	const fix64 ratio = (static_cast<fix64>(timeleft) * (n - 1) * 65536) / vc.play_time;
	const fix64 frame = n - 1 - (ratio >> 16);
	if (frame < 0)
		return -1;
	return frame > n - 1 ? n - 1 : static_cast<int>(frame);
}

void draw_vclip_object(const object &obj, fix timeleft, int lighted, int vclip_num)
{
	if (vclip_num < 0 || static_cast<std::size_t>(vclip_num) >= VCLIP_MAXNUM)
		return;
	const vclip &vc = Vclip[vclip_num];
	const int frame = vclip_frame(vc, timeleft);
	if (frame < 0)
		return;
	if (vc.flags & VF_ROD)
		draw_object_tmap_rod(obj, vc.frames[frame], lighted);
	else
		draw_object_blob(obj, vc.frames[frame]);
}

void draw_weapon_vclip(const object &obj)
{
	const std::ptrdiff_t slot = &obj - Objects.data();
	const objnum_t objnum = slot >= 0 && static_cast<std::size_t>(slot) < MAX_OBJECTS ? static_cast<objnum_t>(slot) : 0;
	if (obj.id >= MAX_WEAPON_TYPES)
		return;
	const int v = Weapon_info[obj.id].weapon_vclip;
	if (v < 0 || static_cast<std::size_t>(v) >= VCLIP_MAXNUM)
		return;
	draw_vclip_object(obj, weapon_vclip_time(obj, objnum, Vclip[v].play_time), 0, v);
}

} // namespace vks
