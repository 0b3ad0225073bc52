/*
 * The sound front end: the back end is chosen once and every operation is
 * forwarded to its table.
 */
#include "digi.h"

#include "args.h"
#include "cargs.h"
#include "console.h"
#include "digi_audio.h"
#include "digi_mixer.h"

namespace vks
{

// Sends sound operations through one table of back-end functions, so callers need not know which
// back end runs. digi_select_system must come before digi_init, because it swaps the table without
// closing a back end that is already open.
sound_function_pointers_t fptr = digi_mixer_table;
// Master volume shared by both back ends, which multiply it with a new sound's own volume.
vkc::fix digi_volume;

void digi_select_system()
{
	if (CGameArg.SndDisableSdlMixer)
	{
		con_printf(CON_NORMAL, "Using plain old SDL audio");
		fptr = digi_audio_table;
	}
	else
	{
		con_printf(CON_NORMAL, "Using SDL_mixer library");
		fptr = digi_mixer_table;
	}
}

int digi_init()
{
	digi_init_sounds();
	return fptr.init();
}

void digi_close()
{
	fptr.close();
}

// The plain back end opens its device at this rate; the mixer one converts from it, in game 1 just
// for sounds without a rate of their own.
int digi_sample_rate()
{
#if VK_GAME == 1
	return 11025;
#else
	return GameArg.SndDigiSampleRate;
#endif // VK_GAME == 1
}

void digi_set_channel_volume(int channel, int volume)
{
	fptr.set_channel_volume(channel, volume);
}

void digi_set_channel_pan(int channel, int pan)
{
	fptr.set_channel_pan(channel, pan);
}

int digi_start_sound(short soundnum, int volume, int pan, int looping, int loop_start, int loop_end, sound_object *owner)
{
	return fptr.start_sound(soundnum, volume, pan, looping, loop_start, loop_end, owner);
}

void digi_stop_sound(int channel)
{
	fptr.stop_sound(channel);
}

void digi_end_sound(int channel)
{
	fptr.end_sound(channel);
}

int digi_is_channel_playing(int channel)
{
	return fptr.is_channel_playing(channel);
}

void digi_stop_all_channels()
{
	fptr.stop_all_channels();
}

void digi_set_digi_volume(int volume)
{
	fptr.set_digi_volume(volume);
}

} // namespace vks
