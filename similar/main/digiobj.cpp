/*
 * Sound objects and the sound queue: the records, their reset and the two
 * calls through which a back end reports that it took a channel over.
 */
#include "digi.h"

namespace vks
{

std::array<sound_object, MAX_SOUND_OBJECTS> SoundObjects;
int N_active_sound_objects;
std::array<sound_q, MAX_SOUND_QUEUE> SoundQ;
int SoundQ_head, SoundQ_tail, SoundQ_num;
int SoundQ_channel = -1;
int digi_looping_sound = -1;
int digi_looping_channel = -1;

void digi_stop_looping_sound()
{
	if (digi_looping_channel > -1)
		digi_stop_sound(digi_looping_channel);
	digi_looping_channel = -1;
	digi_looping_sound = -1;
}

void digi_init_sounds()
{
	SoundQ_head = SoundQ_tail = SoundQ_num = 0;
	SoundQ_channel = -1;
	digi_stop_all_channels();
	digi_stop_looping_sound();
	for (auto &s : SoundObjects)
	{
		s.channel = -1;
		s.flags = 0;
	}
	N_active_sound_objects = 0;
}

void digi_end_soundobj(sound_object &s)
{
	s.channel = -1;
	--N_active_sound_objects;
}

void SoundQ_end()
{
	SoundQ_head = (SoundQ_head + 1) % static_cast<int>(MAX_SOUND_QUEUE);
	--SoundQ_num;
	SoundQ_channel = -1;
}

void digi_sync_sounds()
{
	// Sound objects are not located yet: nothing to update.
}

void digi_play_sample(int, vkc::fix)
{
	// Sound numbers are translated to loaded sounds with the sound objects;
	// until then nothing plays.
}

void digi_link_sound_to_pos(int, uint16_t, unsigned, const vkc::vms_vector &, int, vkc::fix)
{
	// Placed sounds come with the sound objects.
}

void digi_kill_sound_linked_to_segment(uint16_t, int, int)
{
	// Nothing links a sound to a side yet.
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
		s.channel = -1;
		s.flags = 0;
	}
	digi_stop_all_channels();
	SoundQ_head = SoundQ_tail = SoundQ_num = 0;
	SoundQ_channel = -1;
}

void digi_link_sound_to_object3(int, vcobjptridx_t, int, vkc::fix, vkc::vm_distance, int, int)
{
	// Sounds do not follow objects yet: nothing plays.
}

void digi_kill_sound_linked_to_object(vcobjptridx_t)
{
}

} // namespace vks
