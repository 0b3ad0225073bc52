/*
 * The plain SDL audio back end. Samples are unsigned 8-bit mono, 128 the
 * silence, one consumed per output frame. The callback mixes in place with
 * a clipping table; no allocation happens on the audio thread.
 */
#include "digi_audio.h"

#include "cargs.h"
#include "config.h"
#include "errors.h"
#include "piggy.h"

#include <SDL.h>

#include <algorithm>

namespace vks
{

// Plays sounds by adding slots of samples into SDL's stereo stream. Game calls fill or change the
// slots, and audio_mixcallback, run by SDL on its own thread, reads them, moves their positions on
// and frees those that have ended. A start fills its slot under SDL's audio lock, so the callback
// meets it whole. Until digi_audio_init has succeeded, starts are refused and the callback mixes
// nothing.
std::array<sound_slot, MAX_SOUND_SLOTS> SoundSlots;

namespace
{

int digi_initialised;
// Where the next search for a slot begins: one past the slot last given out, so reuse goes round
// in turn.
int next_channel;
SDL_AudioSpec WaveSpec;

// mix8[128 + a + b] is a + b clamped to 0..255.
constexpr std::array<uint8_t, 512> mix8 = []
{
	std::array<uint8_t, 512> t{};
	for (int i = 0; i < 512; ++i)
		t[i] = static_cast<uint8_t>(std::clamp(i - 128, 0, 255));
	return t;
}();

// With out 200 and add 100 the index is 428 and the result 255; with out 20 and add -50 it is 98
// and the result 0.
uint8_t mix_byte(uint8_t out, int add)
{
	// Gains above full volume could step outside the table: clamp.
	return mix8[std::clamp(128 + out + add, 0, 511)];
}

bool valid_channel(int channel)
{
	return channel >= 0 && static_cast<std::size_t>(channel) < MAX_SOUND_SLOTS;
}

} // namespace

int digi_audio_init()
{
	if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0)
		Error("similar/arch/sdl/digi_audio", __LINE__, __func__, "SDL audio initialisation failed: %s.", SDL_GetError());
	WaveSpec = {};
	// The callback does not resample, so the device has to run at the samples' own rate.
	WaveSpec.freq = digi_sample_rate();
	WaveSpec.format = AUDIO_U8;
	WaveSpec.channels = 2;
	WaveSpec.samples = 1024;
	WaveSpec.callback = audio_mixcallback;
	if (SDL_OpenAudio(&WaveSpec, nullptr) < 0)
	{
		Warning("\nError: Couldn't open audio: %s\n", SDL_GetError());
		return 1;
	}
	next_channel = 0;
	SDL_PauseAudio(0);
	// Must be set before the volume is, or digi_sync_sounds would be skipped.
	digi_initialised = 1;
	digi_audio_set_digi_volume(GameCfg.DigiVolume << 12);
	return 0;
}

void digi_audio_close()
{
	if (!digi_initialised)
		return;
	// Lowered before the device closes, so a callback that starts in between returns at once.
	digi_initialised = 0;
	SDL_CloseAudio();
}

void digi_audio_set_digi_volume(int volume)
{
	// A setting of 8 arrives as 8 << 12 = 0x8000; the scaling lifts it just past that and the
	// clamp brings it back to 0x8000.
	digi_volume = std::clamp(vkc::fixmuldiv(volume, 0x8000, 0x7fff), 0, 0x8000);
	if (digi_initialised)
		digi_sync_sounds();
}

void digi_audio_set_channel_volume(int channel, int volume)
{
	if (!digi_initialised || !valid_channel(channel) || !SoundSlots[channel].playing)
		return;
	SoundSlots[channel].volume = vkc::fixmuldiv(volume, digi_volume, vkc::F1_0);
}

void digi_audio_set_channel_pan(int channel, int pan)
{
	if (!digi_initialised || !valid_channel(channel) || !SoundSlots[channel].playing)
		return;
	SoundSlots[channel].pan = pan;
}

int digi_audio_start_sound(short soundnum, int volume, int pan, int looping, int, int, sound_object *owner)
{
	if (!digi_initialised || soundnum < 0 || static_cast<std::size_t>(soundnum) >= GameSounds.size())
		return -1;
	SDL_LockAudio();
	const int start = next_channel;
	int chosen = -1;
	// Takes the first slot that is free or not persistent, wrapping at SOUND_SLOTS_USED. Back at
	// the start, with a persistent sound in each slot, the call gives up with -1.
	for (int i = start;;)
	{
		auto &slot = SoundSlots[i];
		if (!slot.playing)
		{
			chosen = i;
			break;
		}
		if (!slot.persistent)
		{
			// The old sound is cut off, so its sound object and the sound queue must let go of a
			// channel that is about to play something else.
			slot.playing = false;
			if (slot.soundobj)
				digi_end_soundobj(*slot.soundobj);
			slot.soundobj = nullptr;
			if (SoundQ_channel == i)
				SoundQ_end();
			chosen = i;
			break;
		}
		i = (i + 1) % SOUND_SLOTS_USED;
		if (i == start)
			break;
	}
	if (chosen < 0)
	{
		next_channel = start;
		SDL_UnlockAudio();
		return -1;
	}
	const digi_sound &snd = GameSounds[soundnum];
	auto &slot = SoundSlots[chosen];
	slot.soundno = soundnum;
	slot.samples = snd.data;
	// A sound without data gets length 0, so the callback ends it before reading through a null
	// pointer.
	slot.length = snd.data && snd.length > 0 ? static_cast<uint32_t>(snd.length) : 0;
	slot.volume = static_cast<vkc::fix>(vkc::fixmul64(digi_volume, volume));
	// Loud, owned and looping sounds cannot be displaced by a later start until an end or stop
	// call clears this.
	slot.persistent = volume > vkc::F1_0 || owner || looping;
	slot.pan = pan;
	slot.looped = looping != 0;
	slot.soundobj = owner;
	slot.playing = true;
	slot.position = 0;
	next_channel = (chosen + 1) % SOUND_SLOTS_USED;
	SDL_UnlockAudio();
	return chosen;
}

void digi_audio_stop_sound(int channel)
{
	if (!valid_channel(channel))
		return;
	auto &slot = SoundSlots[channel];
	slot.playing = false;
	slot.soundobj = nullptr;
	slot.persistent = false;
}

// Lets go of the sound without silencing it: it plays on, but a later start may take its slot.
void digi_audio_end_sound(int channel)
{
	if (!digi_initialised || !valid_channel(channel) || !SoundSlots[channel].playing)
		return;
	auto &slot = SoundSlots[channel];
	slot.soundobj = nullptr;
	slot.persistent = false;
}

int digi_audio_is_channel_playing(int channel)
{
	if (!digi_initialised || !valid_channel(channel))
		return 0;
	return SoundSlots[channel].playing;
}

void digi_audio_stop_all_channels()
{
	for (std::size_t i = 0; i < MAX_SOUND_SLOTS; ++i)
		digi_audio_stop_sound(static_cast<int>(i));
}

void audio_mixcallback(void *, unsigned char *stream, int len)
{
	if (!digi_initialised || len <= 0)
		return;
	// Slots are added onto what the buffer holds, so it must begin as silence.
	std::fill_n(stream, len, 128);
	SDL_LockAudio();
	const int frames = len / 2;
	for (auto &slot : SoundSlots)
	{
		if (!slot.playing)
			continue;
		// A pan past 0xFFFF (or below 0) would take the doubled gain
		// outside 0..volume: keep it in range.
		const vkc::fix pan = std::clamp(slot.pan, 0, 0xffff);
		// One side keeps the slot's volume while the other falls. Pan 0x8000 gives both sides all
		// of it; 0xC000 gives the left 2 * 0x4000 = 0x8000, which is half, and 0x4000 does the
		// same to the right.
		const vkc::fix64 vl = (pan & 0x8000) ? vkc::fixmul64(2 * (0x10000 - pan), slot.volume) : slot.volume;
		const vkc::fix64 vr = (pan & 0x8000) ? slot.volume : vkc::fixmul64(2 * pan, slot.volume);
		unsigned char *p = stream;
		for (int f = 0; f < frames; ++f, p += 2)
		{
			if (slot.position >= slot.length)
			{
				// An empty looped sample would loop without end.
				if (slot.looped && slot.length)
					slot.position = 0;
				else
				{
					slot.playing = false;
					break;
				}
			}
			// Centred on 0 before scaling: a sample of 228 becomes 100 and adds 50 at a gain of
			// 0x8000.
			const int s = slot.samples[slot.position++] - 128;
			p[0] = mix_byte(p[0], static_cast<int>(std::clamp<vkc::fix64>(vkc::fixmul64(s, static_cast<vkc::fix>(vl)), -512, 512)));
			p[1] = mix_byte(p[1], static_cast<int>(std::clamp<vkc::fix64>(vkc::fixmul64(s, static_cast<vkc::fix>(vr)), -512, 512)));
		}
	}
	SDL_UnlockAudio();
}

} // namespace vks
