/*
 * Sound objects and the sound queue: game sound numbers translated to
 * loaded sounds, one-shot and looping samples, sounds that follow an object
 * or sit on a side of a segment with their volume and pan recomputed every
 * frame from the distance along the mine's passages, and a queue of sounds
 * that play one after another.
 */
#include "digi.h"

#include "args.h"
#include "bm.h"
#include "cargs.h"
#include "config.h"
#include "console.h"
#include "gameseg.h"
#include "newdemo.h"
#include "piggy.h"
#include "timer.h"
#include "wall.h"

#include <algorithm>

namespace vks
{

// Turns requests by game sound number into playing channels and keeps the lasting ones in step
// with the viewer. A one-shot request is translated, located once and started, while a looping one
// linked to an object or a place takes a slot in SoundObjects. digi_sync_sounds has to run
// regularly: it relocates the used slots, starts, adjusts or stops their channels, and moves the
// queue on. Slots, queue and the single unlinked loop share one rule: a channel of -1 means
// nothing is playing there. Pausing drops channels but keeps the settings of looping sounds,
// whereas stopping forgets them.
std::array<sound_object, MAX_SOUND_OBJECTS> SoundObjects;
// Counts the slots that hold a channel, so code that takes a channel from a slot has to lower it
// as well.
int N_active_sound_objects;
std::array<sound_q, MAX_SOUND_QUEUE> SoundQ;
// Head equal to tail means empty, so the ring holds at most MAX_SOUND_QUEUE - 1 entries. The entry
// being played stays at the head until it ends.
int SoundQ_head, SoundQ_tail, SoundQ_num;
int SoundQ_channel = -1;
int digi_looping_sound = -1;
int digi_looping_channel = -1;
fix digi_looping_volume;
int digi_looping_start = -1, digi_looping_end = -1;
#if VK_GAME == 2
int Dont_start_sound_objects;
#endif // VK_GAME == 2

namespace
{

int16_t next_signature;
int was_recording;

constexpr int queue_ring = static_cast<int>(MAX_SOUND_QUEUE);
// A queued sound waits at most this long (run time) for its turn.
constexpr fix64 queue_max_wait = 0x1DFFFF;
// Sides a sound passes: fly-through or see-through.
constexpr WALL_IS_DOORWAY_mask_t sound_passes = WID_FLY_FLAG | WID_RENDPAST_FLAG;

bool dont_start()
{
#if VK_GAME == 2
	return Dont_start_sound_objects != 0;
#else
	return false;
#endif // VK_GAME == 2
}

// Neither stops the channel nor lowers N_active_sound_objects; callers do both first, while the
// channel number and flags are still there.
void free_object(sound_object &s)
{
	s.flags = 0;
	s.channel = -1;
}

// Silence a sound object's channel: a looping one is stopped, a one-shot
// is left to end.
void stop_channel(sound_object &s)
{
	if (s.flags & SOF_PLAY_FOREVER)
		digi_stop_sound(s.channel);
	else
		digi_end_sound(s.channel);
}

void digi_start_sound_object(sound_object &s)
{
	// Callers pass only slots without a channel, since an old number would be lost here while
	// still being counted.
	s.channel = -1;
	if (s.volume <= 0 || dont_start())
		return;
	// A sound marked SOF_PERMANENT starts only while at most three slots hold a channel.
	if ((s.flags & SOF_PERMANENT) && N_active_sound_objects > 3)
		return;
	s.channel = digi_start_sound(s.soundnum, s.volume, s.pan, (s.flags & SOF_PLAY_FOREVER) != 0, s.loop_start, s.loop_end, &s);
	if (s.channel >= 0)
		++N_active_sound_objects;
}

void digi_link_sound_common(sound_object &s, const vms_vector &pos, segnum_t segnum, int forever, int soundnum, fix max_volume, fix max_distance)
{
	s.signature = next_signature++;
	if (forever)
		s.flags |= SOF_PLAY_FOREVER;
	s.soundnum = static_cast<int16_t>(soundnum);
	s.max_volume = max_volume;
	s.max_distance = max_distance;
	s.volume = 0;
	s.pan = 0;
	s.channel = -1;
	// While starting is barred, the slot is kept with volume 0 and no channel, and
	// digi_sync_sounds works out its real volume later.
	if (dont_start())
	{
		s.flags |= SOF_PERMANENT;
		return;
	}
	const sound_location loc = digi_get_sound_loc(pos, segnum, max_volume, max_distance);
	s.volume = loc.volume;
	s.pan = loc.pan;
	digi_start_sound_object(s);
	// A looping sound that is out of earshot keeps its silent slot, so that it can start once the
	// viewer comes closer.
	if (s.channel < 0 && !(s.flags & SOF_PLAY_FOREVER))
		free_object(s);
}

sound_object *free_slot()
{
	for (auto &s : SoundObjects)
		if (!s.flags)
			return &s;
	return nullptr;
}

// The translated sound, or -1 when it is not loaded or has no samples.
int playable(int soundno)
{
	const int n = digi_xlat_sound(soundno);
	if (n < 0 || !GameSounds[static_cast<std::size_t>(n)].data)
		return -1;
	return n;
}

// Needs an entry at the head: on an empty queue the head would step past the tail and the count
// would fall below zero.
void queue_advance()
{
	SoundQ_head = (SoundQ_head + 1) % queue_ring;
	--SoundQ_num;
	SoundQ_channel = -1;
}

void SoundQ_process()
{
	if (SoundQ_channel > -1)
	{
		if (digi_is_channel_playing(SoundQ_channel))
			return;
		queue_advance();
	}
	const fix64 now = vkc::timer_query();
	while (SoundQ_head != SoundQ_tail)
	{
		const sound_q &q = SoundQ[static_cast<std::size_t>(SoundQ_head)];
		if (q.time_added + queue_max_wait < now)
		{
			queue_advance();
			continue;
		}
		// The head is not advanced here. If no channel is given, SoundQ_channel stays negative and
		// the next call tries the same entry again, until it has waited too long.
		SoundQ_channel = digi_start_sound(static_cast<short>(q.soundnum), F1_0 + 1, 0x7FFF, 0, -1, -1, nullptr);
		return;
	}
}

// The game sound number whose translation is the loaded sound, -1 for none.
int game_sound_of(int loaded)
{
	// Several game numbers may share one loaded sound; the lowest of them is returned.
	for (int i = 0; i < static_cast<int>(MAX_SOUNDS); ++i)
		if (digi_xlat_sound(i) == loaded)
			return i;
	return -1;
}

void empty_queue()
{
	SoundQ_head = SoundQ_tail = SoundQ_num = 0;
	SoundQ_channel = -1;
}

} // namespace

int digi_xlat_sound(int soundno)
{
	if (soundno < 0 || soundno >= static_cast<int>(MAX_SOUNDS))
		return -1;
	if (CGameArg.SysLowMem)
	{
		// The replacement number is itself a game sound number, with 255 for none, so it is
		// range-checked again before it indexes Sounds.
		soundno = AltSounds[static_cast<std::size_t>(soundno)];
		if (soundno == 255)
			return -1;
	}
	if (soundno >= static_cast<int>(MAX_SOUNDS))
		return -1;
	const int n = Sounds[static_cast<std::size_t>(soundno)];
	if (n == 255 || n >= static_cast<int>(MAX_SOUND_FILES))
		return -1;
	return n;
}

// Returns zero volume and pan whenever the sound cannot be heard: no viewer, too far away, no open
// path, or a volume that has faded to nothing.
sound_location digi_get_sound_loc(const vms_vector &sound_pos, segnum_t sound_seg, fix max_volume, fix max_distance)
{
	sound_location loc{};
	if (!Viewer)
		return loc;
	const vms_matrix &listener = Viewer->orient;
	vms_vector to_sound;
	const fix distance = vm_vec_normalized_dir_quick(to_sound, sound_pos, Viewer->pos);
	// The reach is a quarter more than max_distance, multiplied in 64 bits so that a large
	// distance cannot overflow. For 256 units it is 320, and the search depth below becomes 320 /
	// 20 = 16.
	const fix range = static_cast<fix>(static_cast<int64_t>(max_distance) * 5 / 4);
	if (distance >= range)
		return loc;
	const int depth = std::max(1, (range / 20) >> 16);
	const fix path = find_connected_distance(Viewer->pos, Viewer->segnum, sound_pos, sound_seg, depth, sound_passes);
	if (path < 0 || path == 0x7fffffff)
		return loc;
	// The loss depends on the path alone and is not scaled by max_volume. With a range of 320, a
	// path of 160 takes away F1_0 / 2: a sound of F1_0 drops to half, and one of F1_0 / 2 is
	// already silent.
	const fix volume = max_volume - fixdiv(path, range);
	if (volume <= 0)
		return loc;
	loc.volume = volume;
	// The angle is taken from the viewer's rvec. A sound straight along it has cosine F1_0 and pan
	// F1_0, one opposite has pan 0, and one at a right angle lands in the middle at F1_0 / 2.
	// ReverseStereo mirrors this.
	const fixang a = vm_vec_delta_ang_norm(listener.rvec, to_sound, listener.uvec);
	const fix c = fix_cos(a);
	loc.pan = GameCfg.ReverseStereo ? (F1_0 - c) / 2 : (c + F1_0) / 2;
	return loc;
}

void digi_play_sample(int soundno, fix max_volume)
{
	con_printf(CON_DEBUG, "Sound %d", soundno);
	// Recorded by game number before translation, so the demo gets the sound even if it cannot be
	// played here.
	if (Newdemo_state == ND_STATE_RECORDING)
		newdemo_record_sound(soundno);
	const int n = digi_xlat_sound(soundno);
	if (n < 0)
		return;
	digi_start_sound(static_cast<short>(n), max_volume, 0x7FFF, 0, -1, -1, nullptr);
}

void digi_play_sample_once(int soundno, fix max_volume)
{
	digi_play_sample(soundno, max_volume);
}

void digi_play_sample_3d(int soundno, int pan, int volume)
{
	con_printf(CON_DEBUG, "Sound %d", soundno);
	if (Newdemo_state == ND_STATE_RECORDING)
		newdemo_record_sound_3d_once(soundno, pan, volume);
	const int n = digi_xlat_sound(soundno);
	if (n < 0 || volume <= 9)
		return;
	digi_start_sound(static_cast<short>(n), volume, pan, 0, -1, -1, nullptr);
}

void digi_play_sample_looping(int soundno, fix max_volume, int loop_start, int loop_end)
{
	// Checked before the old loop is stopped, so an unplayable request leaves the current loop
	// running.
	const int n = playable(soundno);
	if (n < 0)
		return;
	if (digi_looping_channel > -1)
		digi_stop_sound(digi_looping_channel);
	digi_looping_sound = n;
	digi_looping_volume = max_volume;
	digi_looping_start = loop_start;
	digi_looping_end = loop_end;
	digi_looping_channel = digi_start_sound(static_cast<short>(n), max_volume, 0x7FFF, 1, loop_start, loop_end, nullptr);
}

void digi_change_looping_volume(fix volume)
{
	// Stored even when no channel is playing, because digi_resume_digi_sounds restarts the loop at
	// this volume.
	digi_looping_volume = volume;
	if (digi_looping_channel > -1)
		digi_set_channel_volume(digi_looping_channel, volume);
}

void digi_stop_looping_sound()
{
	if (digi_looping_channel > -1)
		digi_stop_sound(digi_looping_channel);
	digi_looping_channel = -1;
	digi_looping_sound = -1;
}

void digi_link_sound_to_object3(int soundnum, vcobjptridx_t obj, int forever, fix max_volume, vm_distance max_distance, int loop_start, int loop_end)
{
	const int n = playable(soundnum);
	if (n < 0 || max_volume < 0)
		return;
	const object &o = *obj;
	// A one-shot takes no slot and does not follow the object. It is passed on by game number,
	// since digi_play_sample_3d translates and records it itself.
	if (!forever)
	{
		const sound_location loc = digi_get_sound_loc(o.pos, o.segnum, max_volume, max_distance);
		digi_play_sample_3d(soundnum, loc.pan, loc.volume);
		return;
	}
	if (Newdemo_state == ND_STATE_RECORDING)
		newdemo_record_link_sound_to_object3(soundnum, obj.get_unchecked_index(), max_volume, max_distance, loop_start, loop_end);
	sound_object *const s = free_slot();
	if (!s)
		return;
	s->flags = SOF_USED | SOF_LINK_TO_OBJ;
	s->link_type.obj.objnum = obj.get_unchecked_index();
	// Object numbers are reused; the signature lets digi_sync_sounds notice that another object
	// now has this number.
	s->link_type.obj.objsignature = o.signature;
	s->loop_start = loop_start;
	s->loop_end = loop_end;
	digi_link_sound_common(*s, o.pos, o.segnum, forever, n, max_volume, max_distance);
}

void digi_link_sound_to_object2(int soundnum, vcobjptridx_t obj, int forever, fix max_volume, vm_distance max_distance)
{
	digi_link_sound_to_object3(soundnum, obj, forever, max_volume, max_distance, -1, -1);
}

void digi_link_sound_to_object(int soundnum, vcobjptridx_t obj, int forever, fix max_volume)
{
	digi_link_sound_to_object2(soundnum, obj, forever, max_volume, vm_distance{256 * F1_0});
}

void digi_link_sound_to_pos(int soundnum, uint16_t segnum, unsigned sidenum, const vms_vector &pos, int forever, fix max_volume)
{
	constexpr fix max_distance = 256 * F1_0;
	const int n = playable(soundnum);
	if (n < 0 || max_volume < 0)
		return;
	if (!forever)
	{
		const sound_location loc = digi_get_sound_loc(pos, segnum, max_volume, max_distance);
		digi_play_sample_3d(soundnum, loc.pan, loc.volume);
		return;
	}
	sound_object *const s = free_slot();
	if (!s)
		return;
	s->flags = SOF_USED | SOF_LINK_TO_POS;
	s->link_type.pos.segnum = segnum;
	s->link_type.pos.sidenum = static_cast<int16_t>(sidenum);
	s->link_type.pos.position = pos;
	s->loop_start = s->loop_end = -1;
	digi_link_sound_common(*s, pos, segnum, forever, n, max_volume, max_distance);
}

void digi_kill_sound_linked_to_segment(uint16_t segnum, int sidenum, int soundnum)
{
	// A negative soundnum matches any sound on that side.
	const int n = soundnum < 0 ? -1 : digi_xlat_sound(soundnum);
	for (auto &s : SoundObjects)
	{
		if ((s.flags & (SOF_USED | SOF_LINK_TO_POS)) != (SOF_USED | SOF_LINK_TO_POS))
			continue;
		if (s.link_type.pos.segnum != segnum || s.link_type.pos.sidenum != sidenum)
			continue;
		if (n != -1 && s.soundnum != n)
			continue;
		if (s.channel > -1)
		{
			digi_stop_sound(s.channel);
			--N_active_sound_objects;
		}
		free_object(s);
	}
}

void digi_kill_sound_linked_to_object(vcobjptridx_t obj)
{
	const objnum_t objnum = obj.get_unchecked_index();
	if (Newdemo_state == ND_STATE_RECORDING)
		newdemo_record_kill_sound_linked_to_object(objnum);
	for (auto &s : SoundObjects)
	{
		if ((s.flags & (SOF_USED | SOF_LINK_TO_OBJ)) != (SOF_USED | SOF_LINK_TO_OBJ))
			continue;
		if (s.link_type.obj.objnum != objnum)
			continue;
		if (s.channel > -1)
		{
			digi_stop_sound(s.channel);
			--N_active_sound_objects;
		}
		free_object(s);
	}
}

void digi_sync_sounds()
{
	if (Newdemo_state == ND_STATE_RECORDING)
	{
		// On the first call of a recording, loops linked to objects beforehand are written to the
		// demo, which would otherwise lack them. Slots hold translated numbers, so these are
		// turned back into game numbers.
		if (!was_recording)
			for (const auto &s : SoundObjects)
				if ((s.flags & (SOF_USED | SOF_LINK_TO_OBJ | SOF_PLAY_FOREVER)) == (SOF_USED | SOF_LINK_TO_OBJ | SOF_PLAY_FOREVER))
					newdemo_record_link_sound_to_object3(game_sound_of(s.soundnum), s.link_type.obj.objnum, s.max_volume, s.max_distance, s.loop_start, s.loop_end);
		was_recording = 1;
	}
	else
		was_recording = 0;
	// Runs before the viewer check, so queued sounds go on playing without a viewer.
	SoundQ_process();
	if (!Viewer)
		return;
	for (auto &s : SoundObjects)
	{
		if (!(s.flags & SOF_USED))
			continue;
		// Kept so that the channel is touched only when volume or pan has really changed.
		const int oldvolume = s.volume, oldpan = s.pan;
		if (!(s.flags & SOF_PLAY_FOREVER) && s.channel > -1 && !digi_is_channel_playing(s.channel))
		{
			digi_end_sound(s.channel);
			free_object(s);
			--N_active_sound_objects;
			continue;
		}
		if (s.flags & SOF_LINK_TO_POS)
		{
			const sound_location loc = digi_get_sound_loc(s.link_type.pos.position, s.link_type.pos.segnum, s.max_volume, s.max_distance);
			s.volume = loc.volume;
			s.pan = loc.pan;
		}
		else if (s.flags & SOF_LINK_TO_OBJ)
		{
			const object *o = nullptr;
			if (Newdemo_state == ND_STATE_PLAYBACK)
			{
				// In playback the object is looked up by signature, not by the stored object
				// number.
				const imobjptridx_t found = newdemo_find_object(s.link_type.obj.objsignature);
				if (found != object_none)
					o = static_cast<const object *>(found);
			}
			else if (s.link_type.obj.objnum < MAX_OBJECTS)
				o = &Objects.data()[s.link_type.obj.objnum];
			if (!o || o->type == OBJ_NONE || o->signature != s.link_type.obj.objsignature)
			{
				if (s.channel > -1)
				{
					stop_channel(s);
					--N_active_sound_objects;
				}
				free_object(s);
				continue;
			}
			const sound_location loc = digi_get_sound_loc(o->pos, o->segnum, s.max_volume, s.max_distance);
			s.volume = loc.volume;
			s.pan = loc.pan;
		}
		if (oldvolume != s.volume)
		{
			// Out of earshot the channel is given up. A looping sound keeps its slot with volume
			// 0, so the next positive volume counts as a change and starts it again.
			if (s.volume <= 0)
			{
				if (s.channel > -1)
				{
					const int channel = s.channel;
					s.channel = -1;
					if (s.flags & SOF_PLAY_FOREVER)
						digi_stop_sound(channel);
					else
						digi_end_sound(channel);
					--N_active_sound_objects;
				}
				if (!(s.flags & SOF_PLAY_FOREVER))
				{
					free_object(s);
					continue;
				}
			}
			else if (s.channel < 0)
				digi_start_sound_object(s);
			else
				digi_set_channel_volume(s.channel, s.volume);
		}
		if (oldpan != s.pan && s.channel > -1)
			digi_set_channel_pan(s.channel, s.pan);
	}
}

void digi_init_sounds()
{
	empty_queue();
	digi_stop_all_channels();
	digi_stop_looping_sound();
	for (auto &s : SoundObjects)
		free_object(s);
	// Set outright, as all channels were stopped above and free_object leaves the count alone.
	N_active_sound_objects = 0;
}

void digi_pause_digi_sounds()
{
	if (digi_looping_channel > -1)
		digi_stop_sound(digi_looping_channel);
	// digi_looping_sound is left set, which is how digi_resume_digi_sounds knows there is a loop
	// to restart.
	digi_looping_channel = -1;
	for (auto &s : SoundObjects)
	{
		if (!(s.flags & SOF_USED) || s.channel < 0)
			continue;
		const int channel = s.channel;
		// One-shots are dropped for good; looping sounds keep their slot and link.
		if (!(s.flags & SOF_PLAY_FOREVER))
			s.flags = 0;
		s.channel = -1;
		--N_active_sound_objects;
		digi_stop_sound(channel);
	}
	digi_stop_all_channels();
	// The entries stay queued, so the interrupted one at the head starts again from its beginning
	// unless it has waited too long.
	SoundQ_channel = -1;
}

void digi_resume_digi_sounds()
{
	digi_sync_sounds();
	if (digi_looping_sound > -1)
		digi_looping_channel = digi_start_sound(static_cast<short>(digi_looping_sound), digi_looping_volume, 0x7FFF, 1, digi_looping_start, digi_looping_end, nullptr);
}

void digi_stop_digi_sounds()
{
	digi_stop_looping_sound();
	for (auto &s : SoundObjects)
	{
		if (!(s.flags & SOF_USED))
			continue;
		if (s.channel > -1)
		{
			digi_stop_sound(s.channel);
			--N_active_sound_objects;
		}
		free_object(s);
	}
	digi_stop_all_channels();
	empty_queue();
}

void digi_start_sound_queued(short soundno, int)
{
	const int n = digi_xlat_sound(soundno);
	if (n < 0)
		return;
	const int next = (SoundQ_tail + 1) % queue_ring;
	// When the ring is full the new sound is dropped without notice.
	if (next != SoundQ_head)
	{
		SoundQ[static_cast<std::size_t>(SoundQ_tail)] = {vkc::timer_query(), n};
		SoundQ_tail = next;
		++SoundQ_num;
	}
	SoundQ_process();
}

// Expects a slot that still holds a channel, or the count goes wrong. The slot itself stays in
// use.
void digi_end_soundobj(sound_object &s)
{
	s.channel = -1;
	--N_active_sound_objects;
}

// Ends the head entry's turn; the next one starts at the following SoundQ_process call.
void SoundQ_end()
{
	queue_advance();
}

} // namespace vks
