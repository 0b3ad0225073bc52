/*
 * Animation clips: sequences of bitmaps played over a time (explosions,
 * powerups, weapon blobs, muzzle bursts), read from the game tables.
 */
#pragma once

#include "vkconfig.h"
#include "maths.h"
#include "bitmap_index.h"
#include "serial.h"

#include <physfs.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace vks {

struct object;
using objnum_t = uint16_t;

constexpr std::size_t VCLIP_MAX_FRAMES = 30;
// The capacity VCLIP_MAXNUM differs by game (vkconfig.h).
// Bytes of one clip in the game tables.
constexpr std::size_t VCLIP_RECORD_SIZE = 82;

// Bit of vclip::flags: drawn as a rod standing along the object.
constexpr int32_t VF_ROD = 1;

struct vclip
{
	fix play_time;       // total duration
	uint32_t num_frames; // at most VCLIP_MAX_FRAMES
	fix frame_time;      // duration of one frame
	int32_t flags;
	int16_t sound_num; // -1 none
	std::array<bitmap_index, VCLIP_MAX_FRAMES> frames;
	fix light_value; // light cast by objects showing the clip
};
DEFINE_SERIAL_UDT_TO_MESSAGE(vclip, vc, (vc.play_time, vc.num_frames, vc.frame_time, vc.flags, vc.sound_num, vc.frames, vc.light_value));

extern std::array<vclip, VCLIP_MAXNUM> Vclip;
extern unsigned Num_vclips;

// Read one 82-byte clip; a short read throws PHYSFSX_short_read.
void vclip_read(PHYSFS_File *fp, vclip &vc);

// Draw an object showing clip vclip_num with timeleft of the clip's
// play_time to go: the first frame when all of it is left, the last when
// none is; nothing when more than the play time is left. Rod clips stand
// along the object (lit like it when lighted is set), others face the
// viewer.
void draw_vclip_object(const object &obj, fix timeleft, int lighted, int vclip_num);
// Draw a weapon whose Weapon_info gives a clip, looping the clip over the
// weapon's life. Proximity bombs in neighbouring slots spin out of step
// and in opposite directions.
void draw_weapon_vclip(const object &obj);

// The frame of clip vc that draw_vclip_object shows with timeleft to go,
// -1 for none.
int vclip_frame(const vclip &vc, fix timeleft);
// The time to go that draw_weapon_vclip draws the weapon's clip of
// play_time with.
fix weapon_vclip_time(const object &obj, objnum_t objnum, fix play_time);

} // namespace vks
