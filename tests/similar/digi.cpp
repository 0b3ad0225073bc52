// The sound front end and both back ends: the choice of back end, the plain
// back end's mixing, slots and protection, and what each back end writes to
// SDL's disk audio driver.
#include "digi.h"
#include "digi_audio.h"
#include "digi_mixer.h"
#include "digi_mixer_music.h"

#include "args.h"
#include "cargs.h"
#include "config.h"
#include "gen-hmp.h"
#include "midi-data.h"
#include "physfs-fixture.h"
#include "piggy.h"
#include "process.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace vks;

namespace
{

// The sound the tests play: loaded-sound index 1.
constexpr short test_sound = 1;
const std::vector<uint8_t> test_samples{228, 28, 129, 127, 128, 255, 0};

void set_test_sound(const std::vector<uint8_t> &samples)
{
	GameSounds[test_sound] = {8, 22050, static_cast<int>(samples.size()), samples.data()};
}

void set_sample_rate()
{
#if VK_GAME == 2
	GameArg.SndDigiSampleRate = 22050;
#endif // VK_GAME == 2
}

// The plain back end opened on the dummy driver with its own callbacks
// paused, so that the test alone calls audio_mixcallback.
class PlainAudio : public testing::Test
{
      protected:
	void SetUp() override
	{
		setenv("SDL_AUDIODRIVER", "dummy", 1);
		set_sample_rate();
		GameCfg.DigiVolume = 8;
		CGameArg.SndDisableSdlMixer = true;
		digi_select_system();
		ASSERT_EQ(digi_init(), 0) << SDL_GetError();
		SDL_PauseAudio(1);
		SDL_Delay(20);
		// Wait for a callback that may be running to finish.
		SDL_LockAudio();
		SDL_UnlockAudio();
		set_test_sound(test_samples);
	}
	void TearDown() override
	{
		digi_stop_all_channels();
		digi_close();
		SDL_QuitSubSystem(SDL_INIT_AUDIO);
		CGameArg.SndDisableSdlMixer = false;
		GameSounds[test_sound] = {};
	}
	// n stereo frames mixed from silence.
	static std::vector<uint8_t> mix(int frames)
	{
		std::vector<uint8_t> buf(2 * frames, 0x55);
		audio_mixcallback(nullptr, buf.data(), static_cast<int>(buf.size()));
		return buf;
	}
	static std::vector<uint8_t> side(const std::vector<uint8_t> &buf, int which)
	{
		std::vector<uint8_t> r;
		for (std::size_t i = which; i < buf.size(); i += 2)
			r.push_back(buf[i]);
		return r;
	}
};

TEST_F(PlainAudio, SelectedTableAndVolume)
{
	EXPECT_EQ(fptr.init, &digi_audio_init);
	EXPECT_EQ(fptr.start_sound, &digi_audio_start_sound);
	// The top configuration step gives exactly half volume after the clamp.
	EXPECT_EQ(digi_volume, 0x8000);
	digi_set_digi_volume(4 << 12);
	EXPECT_EQ(digi_volume, vkc::fixmuldiv(0x4000, 0x8000, 0x7fff));
	CGameArg.SndDisableSdlMixer = false;
	digi_select_system();
	EXPECT_EQ(fptr.init, &digi_mixer_init);
	CGameArg.SndDisableSdlMixer = true;
	digi_select_system();
}

struct pan_case
{
	int pan;
	fix volume;                // requested at the start
	std::vector<uint8_t> left; // 8 frames: the 7 samples, then silence
	std::vector<uint8_t> right;
};

void PrintTo(const pan_case &c, std::ostream *os)
{
	*os << "pan " << std::hex << c.pan << " volume " << c.volume;
}

class PlainAudioPan : public PlainAudio, public testing::WithParamInterface<pan_case>
{
};

// Samples 228, 28, 129, 127, 128, 255, 0 are s = 100, -100, 1, -1, 0, 127,
// -128; at full volume the slot's gain is digi_volume (0.5), and the product
// is rounded toward zero.
TEST_P(PlainAudioPan, MixesByTheRules)
{
	const auto &c = GetParam();
	ASSERT_EQ(digi_start_sound(test_sound, c.volume, c.pan, 0, -1, -1, nullptr), 0);
	const auto buf = mix(8);
	EXPECT_EQ(side(buf, 0), c.left) << "pan " << std::hex << c.pan << " volume " << c.volume;
	EXPECT_EQ(side(buf, 1), c.right) << "pan " << std::hex << c.pan << " volume " << c.volume;
	EXPECT_FALSE(digi_is_channel_playing(0)) << "the sample ended inside the buffer";
}

const std::vector<uint8_t> half{178, 78, 128, 128, 128, 191, 64, 128};
const std::vector<uint8_t> quarter{153, 103, 128, 128, 128, 159, 96, 128};
const std::vector<uint8_t> silent(8, 128);

const pan_case pan_cases[] = {
    {0x8000, 0x10000, half, half},
    {0x7fff, 0x10000, half, {177, 79, 128, 128, 128, 191, 65, 128}},
    {0, 0x10000, half, silent},
    {0x4000, 0x10000, half, quarter},
    {0xc000, 0x10000, quarter, half},
    // 2/65536 of the volume: nothing survives the rounding.
    {0xffff, 0x10000, silent, half},
    // Past the right end: fully right, not doubled on the left.
    {0x10000, 0x10000, silent, half},
    {0x8000, 0x8000, quarter, quarter},
};
INSTANTIATE_TEST_SUITE_P(Table, PlainAudioPan, testing::ValuesIn(pan_cases));

TEST_F(PlainAudio, ClipsAndLoops)
{
	// Two slots of which one is raised to a gain of 2: the sum clips.
	ASSERT_EQ(digi_start_sound(test_sound, 0x10000, 0x8000, 0, -1, -1, nullptr), 0);
	ASSERT_EQ(digi_start_sound(test_sound, 0x10000, 0x8000, 0, -1, -1, nullptr), 1);
	digi_set_channel_volume(1, 0x40000);
	EXPECT_EQ(side(mix(8), 0), (std::vector<uint8_t>{255, 0, 130, 126, 128, 255, 0, 128}));

	// A looped sample starts again from its first sample.
	const std::vector<uint8_t> three{138, 118, 148};
	set_test_sound(three);
	const int ch = digi_start_sound(test_sound, 0x10000, 0x8000, 1, 10, 20, nullptr);
	ASSERT_GE(ch, 0);
	EXPECT_EQ(side(mix(7), 1), (std::vector<uint8_t>{133, 123, 138, 133, 123, 138, 133}));
	EXPECT_TRUE(digi_is_channel_playing(ch));
	// A sample of length 0 stops at once, looped or not.
	digi_stop_all_channels();
	set_test_sound({});
	for (int looping : {0, 1})
	{
		const int e = digi_start_sound(test_sound, 0x10000, 0x8000, looping, -1, -1, nullptr);
		ASSERT_GE(e, 0);
		EXPECT_EQ(mix(2), std::vector<uint8_t>(4, 128));
		EXPECT_FALSE(digi_is_channel_playing(e)) << "looping " << looping;
	}
}

TEST_F(PlainAudio, RoundRobinAndProtection)
{
	// Sixteen protected sounds (queued, owned or looping) fill slots 0 to
	// 15; a seventeenth is refused.
	sound_object owner{};
	for (int i = 0; i < SOUND_SLOTS_USED; ++i)
	{
		const bool own = i % 3 == 1, loop = i % 3 == 2;
		EXPECT_EQ(digi_start_sound(test_sound, own || loop ? 0x10000 : 0x10001, 0x8000, loop, -1, -1, own ? &owner : nullptr), i);
	}
	EXPECT_EQ(digi_start_sound(test_sound, 0x10000, 0x8000, 0, -1, -1, nullptr), -1);
	for (std::size_t i = SOUND_SLOTS_USED; i < MAX_SOUND_SLOTS; ++i)
		EXPECT_FALSE(SoundSlots[i].playing) << "slot " << i;

	// Ending slot 5 drops its protection but leaves it playing: the next
	// start takes it over, and the search goes on after it.
	digi_end_sound(5);
	EXPECT_TRUE(digi_is_channel_playing(5));
	EXPECT_EQ(digi_start_sound(test_sound, 0x10000, 0x8000, 0, -1, -1, nullptr), 5);
	EXPECT_EQ(digi_start_sound(test_sound, 0x10000, 0x8000, 0, -1, -1, nullptr), 5) << "unprotected: taken over again";
	digi_stop_sound(9);
	EXPECT_FALSE(digi_is_channel_playing(9));
	EXPECT_EQ(digi_start_sound(test_sound, 0x10000, 0x8000, 0, -1, -1, nullptr), 9);
}

TEST_F(PlainAudio, TakingOverTellsTheOwnerAndTheQueue)
{
	sound_object a{};
	a.channel = digi_start_sound(test_sound, 0x10000, 0x8000, 0, -1, -1, &a);
	N_active_sound_objects = 1;
	ASSERT_EQ(a.channel, 0);
	SoundQ_num = 1;
	SoundQ_tail = 1;
	SoundQ_channel = digi_start_sound(test_sound, 0x10001, 0x8000, 0, -1, -1, nullptr);
	ASSERT_EQ(SoundQ_channel, 1);
	for (int i = 2; i < SOUND_SLOTS_USED; ++i)
		ASSERT_EQ(digi_start_sound(test_sound, 0x10001, 0x8000, 0, -1, -1, nullptr), i);
	// Their protection gone, the next two starts take slots 0 and 1 over.
	digi_end_sound(0);
	SoundSlots[0].soundobj = &a; // an owner whose slot lost protection
	SoundSlots[1].persistent = false;
	EXPECT_EQ(digi_start_sound(test_sound, 0x10000, 0x8000, 0, -1, -1, nullptr), 0);
	EXPECT_EQ(a.channel, -1);
	EXPECT_EQ(N_active_sound_objects, 0);
	EXPECT_EQ(digi_start_sound(test_sound, 0x10000, 0x8000, 0, -1, -1, nullptr), 1);
	EXPECT_EQ(SoundQ_channel, -1);
	EXPECT_EQ(SoundQ_head, 1);
	EXPECT_EQ(SoundQ_num, 0);
	digi_init_sounds();
}

TEST(SoundClosed, StartsNothing)
{
	for (bool plain : {true, false})
	{
		CGameArg.SndDisableSdlMixer = plain;
		digi_select_system();
		set_test_sound(test_samples);
		EXPECT_EQ(digi_start_sound(test_sound, 0x10000, 0x8000, 0, -1, -1, nullptr), -1) << "plain " << plain;
		EXPECT_EQ(digi_is_channel_playing(0), 0);
		digi_set_channel_volume(0, 0x10000);
		digi_set_channel_pan(0, 0);
		digi_close();
	}
	CGameArg.SndDisableSdlMixer = false;
	GameSounds[test_sound] = {};
}

TEST(MixerLevels, ByteForm)
{
	struct
	{
		fix v;
		int byte;
	} cases[] = {{0, 0}, {0xff, 0}, {0x8000, 128}, {0xffff, 255}, {0x10000, 255}, {0x7fffffff, 255}, {-1, 0}};
	for (auto c : cases)
		EXPECT_EQ(digi_mixer_byte(c.v), c.byte) << std::hex << c.v;
}

TEST(MixerChannels, SixtyFourAtOnceAndFreedByStop)
{
	setenv("SDL_AUDIODRIVER", "dummy", 1);
	set_sample_rate();
	GameCfg.DigiVolume = 8;
	CGameArg.SndDisableSdlMixer = false;
	digi_select_system();
	ASSERT_EQ(digi_init(), 0) << SDL_GetError();
	EXPECT_EQ(digi_volume, 0x8000);
	EXPECT_EQ(digi_mixer_max_channels, MAX_MIXER_CHANNELS);
	set_test_sound(test_samples);
	for (int i = 0; i < MAX_MIXER_CHANNELS; ++i)
		ASSERT_EQ(digi_start_sound(test_sound, 0x10000, 0x8000, 1, -1, -1, nullptr), i);
	EXPECT_EQ(digi_start_sound(test_sound, 0x10001, 0x8000, 1, -1, -1, nullptr), -1) << "the 65th is refused";
	EXPECT_EQ(digi_is_channel_playing(3), 0) << "the mixer back end never reports a channel playing";
	digi_end_sound(3);
	digi_stop_sound(40);
	EXPECT_EQ(digi_start_sound(test_sound, 0x10000, 0x8000, 1, -1, -1, nullptr), 3);
	EXPECT_EQ(digi_start_sound(test_sound, 0x10000, 0x8000, 1, -1, -1, nullptr), 40);
	digi_stop_all_channels();
	EXPECT_EQ(digi_start_sound(test_sound, 0x10000, 0x8000, 0, -1, -1, nullptr), 0);
	digi_close();
	SDL_QuitSubSystem(SDL_INIT_AUDIO);
	GameSounds[test_sound] = {};
}

// What a back end wrote to the disk driver's file while a sound played.
std::vector<uint8_t> play_to_disk(bool plain, int pan, int frames_wanted, int frame_bytes)
{
	vktest::temp_dir dir;
	const std::string file = dir / "out.raw";
	const vktest::scoped_env driver("SDL_AUDIODRIVER", "disk"), out_file("SDL_DISKAUDIOFILE", file.c_str()), delay("SDL_DISKAUDIODELAY", "5");
	set_sample_rate();
	GameCfg.DigiVolume = 8;
	CGameArg.SndDisableSdlMixer = plain;
	digi_select_system();
	std::vector<uint8_t> tone(4000);
	for (std::size_t i = 0; i < tone.size(); ++i)
		tone[i] = (i / 10) % 2 ? 228 : 28;
	set_test_sound(tone);
	std::vector<uint8_t> out;
	if (digi_init() != 0)
	{
		ADD_FAILURE() << "the disk driver did not open: " << SDL_GetError();
		return out;
	}
	EXPECT_GE(digi_start_sound(test_sound, 0x10000, pan, 1, -1, -1, nullptr), 0);
	// The driver's thread may have written silence before the sound started
	// (a loaded machine can hold this thread back for many of its buffers):
	// wait for the wanted frames after the start, not from the file's start.
	const std::size_t written_before = vktest::file_exists(file) ? vktest::read_file(file).size() : 0;
	for (int tries = 0; tries < 400; ++tries)
	{
		SDL_Delay(10);
		if (vktest::file_exists(file) && vktest::read_file(file).size() >= written_before + static_cast<std::size_t>(frames_wanted * frame_bytes))
			break;
	}
	digi_stop_all_channels();
	digi_close();
	SDL_QuitSubSystem(SDL_INIT_AUDIO);
	CGameArg.SndDisableSdlMixer = false;
	GameSounds[test_sound] = {};
	const std::string data = vktest::read_file(file);
	out.assign(data.begin(), data.end());
	return out;
}

TEST(DiskAudio, PlainBackEndPansToTheLeft)
{
	const auto out = play_to_disk(true, 0, 4096, 2);
	ASSERT_GE(out.size(), 4096u);
	int loud_left = 0;
	for (std::size_t i = 0; i + 1 < out.size(); i += 2)
	{
		ASSERT_EQ(out[i + 1], 128) << "right channel at frame " << i / 2;
		ASSERT_TRUE(out[i] == 128 || out[i] == 178 || out[i] == 78) << "left " << int(out[i]) << " at frame " << i / 2;
		loud_left += out[i] != 128;
	}
	EXPECT_GT(loud_left, 1000);
}

TEST(DiskAudio, MixerBackEndPansToTheLeft)
{
	const auto out = play_to_disk(false, 0, 8192, 4);
	ASSERT_GE(out.size(), 8192u);
	int loud_left = 0;
	for (std::size_t i = 0; i + 3 < out.size(); i += 4)
	{
		const int16_t l = static_cast<int16_t>(out[i] | out[i + 1] << 8);
		const int16_t r = static_cast<int16_t>(out[i + 2] | out[i + 3] << 8);
		ASSERT_EQ(r, 0) << "right channel at frame " << i / 4;
		loud_left += l > 1000 || l < -1000;
	}
	EXPECT_GT(loud_left, 1000);
}

class DiskMusic : public vktest::physfs_test
{
};

// The sample song, converted from HMP and synthesised by the mixer, reaches
// the disk driver's file as sound in both channels.
TEST_F(DiskMusic, SampleSongIsHeard)
{
	const std::string synth = vktest::midi_synthesiser_file(true);
	if (synth.empty())
		VKTEST_MISSING() << "no MIDI synthesiser data: neither a SoundFont in /usr/share/sounds/sf2 or sf3 nor a timidity patch configuration";
	std::optional<vktest::scoped_env> fonts;
	if (synth.ends_with(".sf2") || synth.ends_with(".sf3"))
		fonts.emplace("SDL_SOUNDFONTS", synth.c_str());
	put("song01.hmp", vkgen::hmp_sample_song());
	const std::string file = dir() + "/out.raw";
	const vktest::scoped_env driver("SDL_AUDIODRIVER", "disk"), out_file("SDL_DISKAUDIOFILE", file.c_str()), delay("SDL_DISKAUDIODELAY", "5");
	set_sample_rate();
	GameCfg.DigiVolume = 8;
	CGameArg.SndDisableSdlMixer = false;
	digi_select_system();
	ASSERT_EQ(digi_init(), 0) << SDL_GetError();
	Mix_VolumeMusic(MIX_MAX_VOLUME);
	const int played = vkc::mix_play_file("song01.hmp", 0, nullptr);
	EXPECT_EQ(played, 1) << "synthesiser " << synth << ": " << Mix_GetError();
	EXPECT_TRUE(Mix_PlayingMusic());
	// Seven quarter notes at 120 beats a minute: three and a half seconds
	// of sound. A loaded machine may start the synthesiser late, and the
	// disk driver writes silence until it does, so the three seconds that
	// are counted start at the first audible sample.
	const std::size_t wanted = 44100 * 4 * 3;
	const auto sample = [](const std::string &out, std::size_t i) {
		return static_cast<int16_t>(static_cast<uint8_t>(out[i]) | static_cast<uint8_t>(out[i + 1]) << 8);
	};
	const auto first_audible = [&](const std::string &out) {
		for (std::size_t i = 0; i + 1 < out.size(); i += 2)
			if (const int16_t v = sample(out, i); v > 300 || v < -300)
				return i & ~std::size_t{3};
		return std::string::npos;
	};
	std::string out;
	std::size_t start = std::string::npos;
	for (int tries = 0; played && tries < 1500; ++tries)
	{
		SDL_Delay(10);
		if (!vktest::file_exists(file))
			continue;
		out = vktest::read_file(file);
		start = first_audible(out);
		if (start != std::string::npos && out.size() - start >= wanted)
			break;
	}
	vkc::mix_free_music();
	digi_close();
	SDL_QuitSubSystem(SDL_INIT_AUDIO);
	if (!played)
		return;
	ASSERT_NE(start, std::string::npos) << "nothing audible in " << out.size() << " bytes, synthesiser " << synth;
	ASSERT_GE(out.size() - start, wanted) << "audible from byte " << start;
	int loud[2] = {0, 0};
	for (std::size_t i = start; i + 3 < start + wanted; i += 4)
		for (int c = 0; c < 2; ++c)
		{
			const int16_t v = sample(out, i + 2 * c);
			loud[c] += v > 300 || v < -300;
		}
	EXPECT_GT(loud[0], 4410) << "left channel, synthesiser " << synth;
	EXPECT_GT(loud[1], 4410) << "right channel, synthesiser " << synth;
}

} // namespace
