/*
 * The mixer-library sound back end.
 */
#include "digi_mixer.h"

#include "cargs.h"
#include "config.h"
#include "console.h"
#include "errors.h"
#include "piggy.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace vks
{

// Plays sounds through SDL_mixer, one mixer channel per sound. A start converts the sound into a
// cached chunk, claims the lowest channel whose busy flag is clear, and plays it with panning for
// direction and distance for volume. The flag goes down again when the sound is stopped or when
// SDL_mixer reports the channel finished through digi_mixer_free_channel. digi_mixer_init has to
// open the device before a sound can start.
int digi_mixer_max_channels = MAX_MIXER_CHANNELS;

namespace
{

int digi_initialised;
// One busy flag per channel; the mixer's callback clears them.
std::array<volatile uint8_t, MAX_MIXER_CHANNELS> channels;

// A chunk whose converted samples are freed with it.
struct RAIIMix_Chunk : Mix_Chunk
{
	RAIIMix_Chunk()
	    : Mix_Chunk{} {}
	// A copy would share abuf and free it twice.
	RAIIMix_Chunk(const RAIIMix_Chunk &) = delete;
	RAIIMix_Chunk &operator=(const RAIIMix_Chunk &) = delete;
	~RAIIMix_Chunk() { std::free(abuf); }
};

// Indexed by sound number; a chunk once built is kept, even over a close and a new init.
std::array<RAIIMix_Chunk, MAX_SOUND_FILES> SoundChunks;

bool valid_channel(int channel)
{
	return channel >= 0 && channel < MAX_MIXER_CHANNELS;
}

// Convert a sound to the device's format on its first use.
void mixer_build_chunk(int soundnum)
{
	auto &chunk = SoundChunks[soundnum];
	const digi_sound &snd = GameSounds[soundnum];
	if (chunk.abuf || !snd.data || snd.length <= 0)
		return;
	SDL_AudioCVT cvt{};
#if VK_GAME == 1
	const int src_rate = snd.freq ? snd.freq : digi_sample_rate();
	const int built = SDL_BuildAudioCVT(&cvt, AUDIO_U8, 1, src_rate, AUDIO_S16LSB, 2, 44100);
#else
	int freq = 0, channel_count = 0;
	Uint16 format = 0;
	Mix_QuerySpec(&freq, &format, &channel_count);
	const int built = SDL_BuildAudioCVT(&cvt, AUDIO_U8, 1, digi_sample_rate(), format, static_cast<Uint8>(channel_count), freq);
#endif // VK_GAME == 1
	const int mult = built < 0 || cvt.len_mult < 1 ? 1 : cvt.len_mult;
	const std::size_t len = static_cast<std::size_t>(snd.length);
	// SDL converts in place, so the buffer needs room for the grown data: 8-bit mono at 11025 to
	// 16-bit stereo at 44100 takes 4 * 2 * 2 = 16 times the bytes. It comes from calloc because
	// the chunk's destructor calls free.
	auto *buf = static_cast<Uint8 *>(std::calloc(len * mult, 1));
	// abuf stays null, so this start returns -1 and the next one tries again.
	if (!buf)
		return;
	std::memcpy(buf, snd.data, len);
	if (built < 0)
		con_printf(CON_DEBUG, "conversion of %d failed", soundnum);
	else if (built > 0)
	{
		cvt.buf = buf;
		cvt.len = static_cast<int>(len);
		if (SDL_ConvertAudio(&cvt) < 0)
			con_printf(CON_DEBUG, "conversion of %d failed", soundnum);
	}
	chunk.abuf = buf;
	// Only the converted part holds sound: the rest of the buffer is the
	// room the conversion needed.
	chunk.alen = static_cast<Uint32>(built > 0 ? cvt.len_cvt : static_cast<int>(len));
	chunk.allocated = 1;
	chunk.volume = 128;
}

} // namespace

int digi_mixer_init()
{
	if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0)
		Error("similar/arch/sdl/digi_mixer", __LINE__, __func__, "SDL audio initialisation failed: %s.", SDL_GetError());
	if (Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 2048))
	{
		con_printf(CON_URGENT, "\nError: Couldn't open audio: %s", SDL_GetError());
		// With this set, arch_close leaves out digi_close.
		CGameArg.SndNoSound = true;
		return 1;
	}
	// SDL_mixer may grant fewer channels than asked for; the cap keeps channel numbers inside the
	// flag array.
	digi_mixer_max_channels = std::min(Mix_AllocateChannels(digi_mixer_max_channels), MAX_MIXER_CHANNELS);
	for (auto &c : channels)
		c = 0;
	Mix_ChannelFinished(digi_mixer_free_channel);
	digi_initialised = 1;
	digi_volume = GameCfg.DigiVolume << 12;
	Mix_Volume(-1, digi_mixer_byte(digi_volume));
	return 0;
}

void digi_mixer_close()
{
	if (!digi_initialised)
		return;
	digi_initialised = 0;
	Mix_CloseAudio();
}

int digi_mixer_start_sound(short soundnum, int volume, int pan, int looping, int, int, sound_object *)
{
	const vkc::fix v = static_cast<vkc::fix>(vkc::fixmul64(digi_volume, volume));
	if (!digi_initialised || soundnum < 0 || static_cast<std::size_t>(soundnum) >= SoundChunks.size())
		return -1;
	mixer_build_chunk(soundnum);
	auto &chunk = SoundChunks[soundnum];
	if (!chunk.abuf)
		return -1;
	int channel = -1;
	// No channel is taken from a sound still marked busy: when all flags are up, the start fails
	// with -1.
	for (int i = 0; i < digi_mixer_max_channels; ++i)
		if (!channels[i])
		{
			channel = i;
			break;
		}
	if (channel < 0)
		return -1;
	channels[channel] = 1;
	// The mixer's thread must not mix the channel's first buffer before
	// its panning and distance are set: it would play unpanned at full
	// volume. The audio lock holds it off until the channel is whole.
	SDL_LockAudio();
	// A loop count of -1 repeats without end and 0 plays once; the last -1 sets no time limit.
	if (Mix_PlayChannelTimed(channel, &chunk, looping ? -1 : 0, -1) < 0)
	{
		SDL_UnlockAudio();
		// No finish callback comes for a play that never began, so without this the channel would
		// be lost to later starts.
		channels[channel] = 0;
		return -1;
	}
	// The two sides add up to 255: p = 64 gives 191 left and 64 right.
	const int p = digi_mixer_byte(pan);
	Mix_SetPanning(channel, static_cast<Uint8>(255 - p), static_cast<Uint8>(p));
	// Distance runs against volume, 0 being nearest and loudest: a volume byte of 200 gives
	// distance 55. Volumes above F1_0 are held at 0.
	if (volume > vkc::F1_0)
		Mix_SetDistance(channel, 0);
	else
		Mix_SetDistance(channel, static_cast<Uint8>(255 - digi_mixer_byte(v)));
	SDL_UnlockAudio();
	return channel;
}

void digi_mixer_set_channel_volume(int channel, int volume)
{
	if (!digi_initialised || !valid_channel(channel))
		return;
	Mix_SetDistance(channel, static_cast<Uint8>(255 - digi_mixer_byte(volume)));
}

void digi_mixer_set_channel_pan(int channel, int pan)
{
	if (!digi_initialised || !valid_channel(channel))
		return;
	const int p = digi_mixer_byte(pan);
	Mix_SetPanning(channel, static_cast<Uint8>(255 - p), static_cast<Uint8>(p));
}

void digi_mixer_stop_sound(int channel)
{
	if (!valid_channel(channel))
		return;
	if (digi_initialised)
		Mix_HaltChannel(channel);
	// The finish callback lowers the flag too; this line also covers a device that is not open.
	channels[channel] = 0;
}

// Unlike the plain back end, which lets the sound play on, ending silences it at once.
void digi_mixer_end_sound(int channel)
{
	digi_mixer_stop_sound(channel);
}

int digi_mixer_is_channel_playing(int)
{
	return 0;
}

void digi_mixer_stop_all_channels()
{
	for (auto &c : channels)
		c = 0;
	if (digi_initialised)
		Mix_HaltChannel(-1);
}

void digi_mixer_set_digi_volume(int volume)
{
	digi_volume = volume;
	// Channel -1 means all channels; a byte of 200 is capped at MIX_MAX_VOLUME, 128.
	if (digi_initialised)
		Mix_Volume(-1, std::min(digi_mixer_byte(volume), MIX_MAX_VOLUME));
}

// SDL_mixer calls this, possibly on its audio thread, where its own functions must not be called,
// so it just lowers the flag.
void digi_mixer_free_channel(int channel)
{
	if (valid_channel(channel))
		channels[channel] = 0;
}

} // namespace vks
