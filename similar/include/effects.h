/*
 * Wall effects: clips that animate a texture in place by overwriting an
 * entry of Textures or ObjBitmaps with their current frame.
 */
#pragma once

#include "vkconfig.h"
#include "vclip.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace vks {

// The capacity MAX_EFFECTS differs by game (vkconfig.h).
// Bytes of one effect in the game tables.
constexpr std::size_t ECLIP_RECORD_SIZE = 130;

// Bits of eclip::flags.
constexpr int32_t EF_CRITICAL = 1;
constexpr int32_t EF_ONE_SHOT = 2;
constexpr int32_t EF_STOPPED = 4;

struct eclip
{
	vclip vc;
	fix time_left;                   // time to the next frame
	uint32_t frame_count;            // current frame
	int16_t changing_wall_texture;   // entry of Textures it overwrites, -1 none
	int16_t changing_object_texture; // entry of ObjBitmaps it overwrites, -1 none
	int32_t flags;
	int32_t crit_clip;   // effect shown while the reactor is destroyed, -1 none
	int32_t dest_bm_num; // texture after a one-shot or when destroyed, -1 none
	int32_t dest_vclip;  // explosion clip when destroyed
	int32_t dest_eclip;  // effect that replaces it when destroyed
	fix dest_size;       // explosion size
	int32_t sound_num;
	uint16_t segnum; // segment of a running one-shot, 0xffff none
	int32_t sidenum;
};
DEFINE_SERIAL_UDT_TO_MESSAGE(eclip, ec, (ec.vc, ec.time_left, ec.frame_count, ec.changing_wall_texture, ec.changing_object_texture, ec.flags, ec.crit_clip, ec.dest_bm_num, ec.dest_vclip, ec.dest_eclip, ec.dest_size, ec.sound_num, ec.segnum, serial::pad<2>(), ec.sidenum));

extern std::array<eclip, MAX_EFFECTS> Effects;
extern unsigned Num_effects;

// Read one 130-byte effect; a short read throws PHYSFSX_short_read.
void eclip_read(PHYSFS_File *fp, eclip &ec);

// Segment number of an effect that runs no one-shot.
constexpr uint16_t EFFECT_NO_SEGMENT = 0xffff;

// At game start: every effect waits one frame time of its clip.
void init_special_effects();
// Per level: one-shots and stops cleared, texture entries set to the
// current frames.
void reset_special_effects();
// Per game frame: advance every running effect by FrameTime and put its
// current frame (the critical clip's while the reactor is destroyed) into
// its texture entries.
void do_special_effects();
// At game close: frame 0 back into the entries of every non-critical
// effect.
void restore_effect_bitmap_icons();
// Stop an effect on frame 0, and let it run again.
void stop_effect(int effect_num);
void restart_effect(int effect_num);

} // namespace vks
