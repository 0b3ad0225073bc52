/*
 * Walls and doors: the door animations read from the game tables.
 */
#pragma once

#include "vkconfig.h"
#include "maths.h"
#include "serial.h"

#include <physfs.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace vks {

constexpr std::size_t MAX_WALL_ANIMS = 60;
#if VK_GAME == 1
constexpr std::size_t MAX_CLIP_FRAMES = 20;
#else
constexpr std::size_t MAX_CLIP_FRAMES = 50;
#endif // VK_GAME == 1
// Bytes of one door animation in the game tables.
constexpr std::size_t WCLIP_RECORD_SIZE = 4 + 2 + 2 * MAX_CLIP_FRAMES + 3 * 2 + 13 + 1;

// Bits of wclip::flags.
constexpr int16_t WCF_EXPLODES = 1; // the wall explodes when blasted
constexpr int16_t WCF_BLASTABLE = 2;
constexpr int16_t WCF_TMAP1 = 4; // the frames replace the base texture, not the overlay
constexpr int16_t WCF_HIDDEN = 8;

// A door animation.
struct wclip
{
	fix play_time; // duration of the whole animation
	int16_t num_frames;
	std::array<int16_t, MAX_CLIP_FRAMES> frames; // texture numbers
	int16_t open_sound, close_sound;             // sound numbers, -1 none
	int16_t flags;
	std::array<char, 13> filename;
};
DEFINE_SERIAL_UDT_TO_MESSAGE(wclip, wc, (wc.play_time, wc.num_frames, wc.frames, wc.open_sound, wc.close_sound, wc.flags, wc.filename, serial::pad<1>()));

extern std::array<wclip, MAX_WALL_ANIMS> WallAnims;
extern unsigned Num_wall_anims;

// Read one door animation; a short read throws PHYSFSX_short_read.
void wclip_read(PHYSFS_File *fp, wclip &wc);

} // namespace vks
