// Mixer music: which names are played and where each load attempt looks.
#include "digi_mixer_music.h"

#include "console.h"
#include "gen-hmp.h"
#include "gen-wav.h"
#include "physfs-fixture.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

// A short silent WAV file: a format every mixer build can load as music.
vkgen::bytes wav_file()
{
	return vkgen::wav_file(4410);
}

bool newest_console_line_is(const std::string &text)
{
	return std::string(con_buffer.back().line.data()) == text;
}

class MixerMusic : public vktest::physfs_test
{
      protected:
	void SetUp() override
	{
		vktest::physfs_test::SetUp();
		setenv("SDL_AUDIODRIVER", "dummy", 1);
		ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
		ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 2048), 0) << Mix_GetError();
	}
	void TearDown() override
	{
		vkc::mix_free_music();
		Mix_CloseAudio();
		SDL_QuitSubSystem(SDL_INIT_AUDIO);
		vktest::physfs_test::TearDown();
	}
};

TEST_F(MixerMusic, LoadsFromTheSearchPathAndFromArchives)
{
	put("tune.wav", wav_file());
	EXPECT_EQ(vkc::mix_play_file("tune.wav", 0, nullptr), 1);
	EXPECT_TRUE(Mix_PlayingMusic());
	vkc::mix_pause_resume_music();
	EXPECT_TRUE(Mix_PausedMusic());
	vkc::mix_pause_resume_music();
	EXPECT_FALSE(Mix_PausedMusic());
	vkc::mix_stop_music();
	EXPECT_FALSE(Mix_PlayingMusic());

	// Inside an archive there is no real path: the bytes are read
	// through the file system.
	put("music.hog", vkgen::hog_build({{"inner.wav", wav_file()}}));
	ASSERT_NE(PHYSFS_mount((dir() + "/music.hog").c_str(), nullptr, 1), 0);
	EXPECT_EQ(vkc::mix_play_file("inner.wav", 1, nullptr), 1);
}

TEST_F(MixerMusic, RefusesWhatCannotPlay)
{
	put("tune", wav_file());
	EXPECT_EQ(vkc::mix_play_file("tune", 0, nullptr), 0) << "a name without an extension";
	EXPECT_EQ(vkc::mix_play_file("missing.ogg", 0, nullptr), 0);
	EXPECT_EQ(std::strncmp(con_buffer.back().line.data(), "Music missing.ogg could not be loaded: ", 39), 0) << con_buffer.back().line.data();
	// An HMP file whose events are malformed, in either case of the
	// extension, is not played in any other form.
	const auto bad = vkgen::hmp_file(120, {{0x80, 0xff, 0x2f, 0x00}, {0x80, 0x10, 0x00, 0x00}});
	for (const char *name : {"bad.hmp", "BAD2.HMP"})
	{
		put(name, bad);
		EXPECT_EQ(vkc::mix_play_file(name, 0, nullptr), 0) << name;
		EXPECT_TRUE(newest_console_line_is(std::string("Music ") + name + " could not be loaded: bad HMP")) << con_buffer.back().line.data();
	}
	EXPECT_FALSE(Mix_PlayingMusic());
}

TEST_F(MixerMusic, TildeMeansTheHomeDirectory)
{
	// PhysicsFS reads the home directory when it starts: restart it with
	// HOME pointing at a fresh directory.
	vktest::temp_dir home;
	const char *old = std::getenv("HOME");
	const std::string saved = old ? old : "";
	vkgen::write_file(home / "tune.wav", wav_file());
	PHYSFS_deinit();
	setenv("HOME", home.path().c_str(), 1);
	ASSERT_NE(PHYSFS_init("vktest"), 0);
	EXPECT_EQ(vkc::mix_play_file("~/tune.wav", 0, nullptr), 1);
	EXPECT_EQ(vkc::mix_play_file("~tune.wav", 0, nullptr), 1);
	if (old)
		setenv("HOME", saved.c_str(), 1);
	else
		unsetenv("HOME");
}

} // namespace
