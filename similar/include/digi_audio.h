/*
 * The plain SDL audio back end (-nosdlmixer): it opens the device itself,
 * unsigned 8-bit stereo at the sound files' rate, and mixes up to 16 sounds
 * in its own callback, without resampling.
 */
#pragma once

#include "digi.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace vks
{

constexpr std::size_t MAX_SOUND_SLOTS = 32;
// Slots handed out by digi_audio_start_sound (round robin); the rest stay
// idle.
constexpr int SOUND_SLOTS_USED = 16;

struct sound_slot
{
	int soundno;
	bool playing;
	bool looped;
	bool persistent; // another start may not take the slot over
	vkc::fix pan;
	vkc::fix volume; // already multiplied by digi_volume
	const uint8_t *samples;
	sound_object *soundobj;
	uint32_t length;
	uint32_t position;
};

// Shared with the audio thread: starts and the callback hold the SDL audio
// lock.
extern std::array<sound_slot, MAX_SOUND_SLOTS> SoundSlots;

int digi_audio_init();
void digi_audio_close();
void digi_audio_set_channel_volume(int channel, int volume);
void digi_audio_set_channel_pan(int channel, int pan);
int digi_audio_start_sound(short soundnum, int volume, int pan, int looping, int loop_start, int loop_end, sound_object *owner);
void digi_audio_stop_sound(int channel);
void digi_audio_end_sound(int channel);
int digi_audio_is_channel_playing(int channel);
void digi_audio_stop_all_channels();
void digi_audio_set_digi_volume(int volume);

// The device callback: mixes every playing slot into len bytes of unsigned
// 8-bit stereo.
void audio_mixcallback(void *userdata, unsigned char *stream, int len);

inline constexpr sound_function_table_t digi_audio_table{
    &digi_audio_init,
    &digi_audio_close,
    &digi_audio_set_channel_volume,
    &digi_audio_set_channel_pan,
    &digi_audio_start_sound,
    &digi_audio_stop_sound,
    &digi_audio_end_sound,
    &digi_audio_is_channel_playing,
    &digi_audio_stop_all_channels,
    &digi_audio_set_digi_volume,
};

} // namespace vks
