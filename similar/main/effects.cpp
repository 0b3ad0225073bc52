/*
 * Wall effects.
 */
#include "effects.h"

#include "bm.h"
#include "cntrlcen.h"
#include "frametime.h"
#include "physfs-serial.h"
#include "segment.h"

#include <algorithm>

namespace vks
{

// Every pass here walks the entries below effect_count(). An entry keeps its own clock, frame and
// flags, and is shown by overwriting slots of Textures or ObjBitmaps.
std::array<eclip, MAX_EFFECTS> Effects;
unsigned Num_effects;

// A change to eclip that alters its serialized size stops the build here.
static_assert(serial::message_type<eclip>::maximum_size == ECLIP_RECORD_SIZE);

void eclip_read(PHYSFS_File *fp, eclip &ec)
{
	PHYSFSX_serialize_read(fp, ec);
}

namespace
{

// The effects come from the game-table files: their frame numbers and table
// indices are checked before any entry is written.
unsigned effect_count()
{
	return std::min<unsigned>(Num_effects, MAX_EFFECTS);
}

bool clip_is_usable(const vclip &vc)
{
	return vc.num_frames > 0 && vc.num_frames <= VCLIP_MAX_FRAMES;
}

bitmap_index clip_frame(const vclip &vc, uint32_t frame)
{
	// A frame outside the clip falls back to the first: frame 7 of a 5-frame clip gives frames[0].
	return vc.frames[frame < vc.num_frames && frame < VCLIP_MAX_FRAMES ? frame : 0];
}

void set_texture_entries(const eclip &ec, bitmap_index bm)
{
	// A negative index means there is no such texture. One effect may drive both tables.
	if (ec.changing_wall_texture >= 0 && static_cast<std::size_t>(ec.changing_wall_texture) < Textures.size())
		Textures[ec.changing_wall_texture] = bm;
	if (ec.changing_object_texture >= 0 && static_cast<std::size_t>(ec.changing_object_texture) < ObjBitmaps.size())
		ObjBitmaps[ec.changing_object_texture] = bm;
}

// A one-shot ends by showing dest_bm_num as the overlay of its side, in
// the overlay's rotation.
void end_one_shot(const eclip &ec)
{
	if (ec.segnum == EFFECT_NO_SEGMENT || ec.dest_bm_num < 0)
		return;
	side &s = vsegptr(ec.segnum)->sides.at(static_cast<std::size_t>(ec.sidenum));
	// Only the texture bits are replaced, the rotation bits are carried over.
	const auto rotation = static_cast<uint16_t>(s.tmap_num2) & TMAP_NUM2_ROTATION_MASK;
	s.tmap_num2 = static_cast<int16_t>(rotation | (static_cast<uint16_t>(ec.dest_bm_num) & TMAP_NUM2_TEXTURE_MASK));
}

eclip *effect(int effect_num)
{
	return effect_num >= 0 && static_cast<unsigned>(effect_num) < effect_count() ? &Effects[effect_num] : nullptr;
}

} // namespace

void init_special_effects()
{
	for (unsigned i = 0; i < effect_count(); ++i)
		Effects[i].time_left = Effects[i].vc.frame_time;
}

void reset_special_effects()
{
	for (unsigned i = 0; i < effect_count(); ++i)
	{
		eclip &ec = Effects[i];
		ec.segnum = EFFECT_NO_SEGMENT;
		// frame_count is kept, so the clip goes on from the frame it had reached.
		ec.flags &= ~(EF_STOPPED | EF_ONE_SHOT);
		if (clip_is_usable(ec.vc))
			set_texture_entries(ec, clip_frame(ec.vc, ec.frame_count));
	}
}

void do_special_effects()
{
	for (unsigned i = 0; i < effect_count(); ++i)
	{
		eclip &ec = Effects[i];
		if ((ec.changing_wall_texture == -1 && ec.changing_object_texture == -1) || (ec.flags & EF_STOPPED))
			continue;
		// A clip without frames or time would never leave the loop below.
		if (!clip_is_usable(ec.vc) || ec.vc.frame_time <= 0)
			continue;
		ec.time_left -= FrameTime;
		// One long frame may pass several clip frames: with frame_time 100, time_left 30 and
		// FrameTime 250 it goes -220, -120, -20, 80, so three frames on.
		while (ec.time_left < 0)
		{
			ec.time_left += ec.vc.frame_time;
			if (++ec.frame_count >= ec.vc.num_frames)
			{
				if (ec.flags & EF_ONE_SHOT)
				{
					// Must run before segnum is cleared, as it finds the side through it.
					end_one_shot(ec);
					ec.flags &= ~EF_ONE_SHOT;
					ec.segnum = EFFECT_NO_SEGMENT;
				}
				ec.frame_count = 0;
			}
		}
		// A critical clip is only advanced. Its frame reaches the textures through the crit_clip
		// of another effect.
		if (ec.flags & EF_CRITICAL)
			continue;
		const eclip *const crit = ec.crit_clip != -1 && Control_center_destroyed ? effect(ec.crit_clip) : nullptr;
		if (crit && clip_is_usable(crit->vc))
			set_texture_entries(ec, clip_frame(crit->vc, crit->frame_count));
		else
			set_texture_entries(ec, clip_frame(ec.vc, ec.frame_count));
	}
}

void restore_effect_bitmap_icons()
{
	for (unsigned i = 0; i < effect_count(); ++i)
	{
		const eclip &ec = Effects[i];
		if (!(ec.flags & EF_CRITICAL) && clip_is_usable(ec.vc))
			set_texture_entries(ec, ec.vc.frames[0]);
	}
}

void stop_effect(int effect_num)
{
	eclip *const ec = effect(effect_num);
	if (!ec)
		return;
	// time_left stays as it is, so restart_effect goes on from frame 0 with the time that was
	// left.
	ec->flags |= EF_STOPPED;
	ec->frame_count = 0;
	if (clip_is_usable(ec->vc))
		set_texture_entries(*ec, ec->vc.frames[0]);
}

void restart_effect(int effect_num)
{
	if (eclip *const ec = effect(effect_num))
		ec->flags &= ~EF_STOPPED;
}

} // namespace vks
