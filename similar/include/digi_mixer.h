/*
 * The mixer-library sound back end (the default): effects play on up to 64
 * mixer channels, 44,100 Hz signed 16-bit stereo; each sound is converted to
 * the device's format on its first use and kept.
 */
#pragma once

#include "digi.h"

#include <cstddef>

namespace vks
{

constexpr int MAX_MIXER_CHANNELS = 64;

// The number of channels the mixer allocated (64 before initialisation).
extern int digi_mixer_max_channels;

int digi_mixer_init();
void digi_mixer_close();
void digi_mixer_set_channel_volume(int channel, int volume);
void digi_mixer_set_channel_pan(int channel, int pan);
int digi_mixer_start_sound(short soundnum, int volume, int pan, int looping, int loop_start, int loop_end, sound_object *owner);
void digi_mixer_stop_sound(int channel);
void digi_mixer_end_sound(int channel);
int digi_mixer_is_channel_playing(int channel);
void digi_mixer_stop_all_channels();
void digi_mixer_set_digi_volume(int volume);
// The mixer's channel-finished callback (audio thread): frees the channel.
void digi_mixer_free_channel(int channel);

// The mixer's 0..255 level of a fix volume or pan: its high byte, with
// values from 1.0 up taken as the loudest (and negative ones as silence),
// so that full volume does not wrap round to silence.
constexpr int digi_mixer_byte(vkc::fix v)
{
	return v < 0 ? 0 : v > 0xffff ? 0xff
	                              : v >> 8;
}

inline constexpr sound_function_table_t digi_mixer_table{
    &digi_mixer_init,
    &digi_mixer_close,
    &digi_mixer_set_channel_volume,
    &digi_mixer_set_channel_pan,
    &digi_mixer_start_sound,
    &digi_mixer_stop_sound,
    &digi_mixer_end_sound,
    &digi_mixer_is_channel_playing,
    &digi_mixer_stop_all_channels,
    &digi_mixer_set_digi_volume,
};

} // namespace vks
