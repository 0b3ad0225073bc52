/*
 * Animation clips: sequences of bitmaps played over a time (explosions,
 * powerups, weapon blobs, muzzle bursts), read from the game tables.
 */
#pragma once

#include "vkconfig.h"
#include "maths.h"
#include "piggy.h"
#include "serial.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace vks {

constexpr std::size_t VCLIP_MAX_FRAMES = 30;
#if VK_GAME == 1
constexpr std::size_t VCLIP_MAXNUM = 70;
#else
constexpr std::size_t VCLIP_MAXNUM = 110;
#endif // VK_GAME == 1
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

} // namespace vks
