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

void digi_link_sound_to_pos(int, uint16_t, unsigned, const vkc::vms_vector &, int, vkc::fix)
{
	// Sounds are not located in the mine yet: a side's sound is not played.
}

void digi_kill_sound_linked_to_segment(uint16_t, int, int)
{
	// No sound is linked to a side yet.
}

} // namespace vks
