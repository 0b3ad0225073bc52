/*
 * Music through the mixer library. The music plays from
 * current_music_hndlbuf when it came from an HMP file or from the virtual
 * file system, so the buffer stays untouched while current_music holds it.
 */
#include "digi_mixer_music.h"

#include "console.h"
#include "hmp.h"
#include "physfsx.h"
#include <strings.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vkc
{

namespace
{

struct RWops_deleter
{
	void operator()(SDL_RWops *ops) const { SDL_RWclose(ops); }
};

struct Mix_Music_deleter
{
	void operator()(Mix_Music *m) const { Mix_FreeMusic(m); }
};

struct current_music_t
{
	std::unique_ptr<SDL_RWops, RWops_deleter> m_ops;
	std::unique_ptr<Mix_Music, Mix_Music_deleter> m_music;
	void reset()
	{
		// The music reads from the stream: free it first.
		m_music.reset();
		m_ops.reset();
	}
	// Load from the bytes of buf; an earlier attempt is released first.
	void load_rw(const std::vector<uint8_t> &buf)
	{
		reset();
		if (buf.empty())
			return;
		m_ops.reset(SDL_RWFromConstMem(buf.data(), static_cast<int>(buf.size())));
		if (m_ops)
			m_music.reset(Mix_LoadMUS_RW(m_ops.get()));
	}
	void load_file(const char *path)
	{
		reset();
		m_music.reset(Mix_LoadMUS(path));
	}
};

current_music_t current_music;
std::vector<uint8_t> current_music_hndlbuf;

bool ends_with_hmp(const char *name)
{
	const std::size_t n = std::strlen(name);
	return n >= 4 && !strcasecmp(name + n - 4, ".hmp");
}

} // namespace

int mix_play_file(const char *filename, int loop, void (*hook)())
{
	mix_free_music();
	if (!std::strchr(filename, '.'))
		return 0;
	const char *error = nullptr;
	if (ends_with_hmp(filename))
	{
		if (hmp2mid(filename, current_music_hndlbuf))
			current_music.load_rw(current_music_hndlbuf);
		else if (!current_music_hndlbuf.empty() || PHYSFS_exists(filename))
			// The file is there but its events are malformed: do not
			// hand it to the mixer in another form.
			error = "bad HMP";
	}
	if (!error && !current_music.m_music)
		current_music.load_file(filename);
	if (!error && !current_music.m_music && filename[0] == '~')
	{
		const char *rest = filename + 1;
		if (*rest == '/')
			++rest;
		std::string full = PHYSFS_getUserDir();
		full += rest;
		if (full.size() < 4096)
			current_music.load_file(full.c_str());
	}
	if (!error && !current_music.m_music)
	{
		std::array<char, PATH_MAX> real;
		if (PHYSFSX_getRealPath(filename, real))
			current_music.load_file(real.data());
	}
	if (!error && !current_music.m_music)
	{
		if (auto f = PHYSFSX_openReadBuffered(filename))
		{
			const PHYSFS_sint64 size = PHYSFS_fileLength(f);
			if (size > 0)
			{
				current_music_hndlbuf.resize(static_cast<std::size_t>(size));
				if (PHYSFS_readBytes(f, current_music_hndlbuf.data(), static_cast<PHYSFS_uint64>(size)) == size)
					current_music.load_rw(current_music_hndlbuf);
			}
		}
	}
	if (!current_music.m_music)
	{
		con_printf(CON_CRITICAL, "Music %s could not be loaded: %s", filename, error ? error : Mix_GetError());
		Mix_HaltMusic();
		current_music.reset();
		current_music_hndlbuf.clear();
		return 0;
	}
	Mix_PlayMusic(current_music.m_music.get(), loop ? -1 : 1);
	Mix_HookMusicFinished(hook ? hook : mix_free_music);
	return 1;
}

void mix_free_music()
{
	Mix_HaltMusic();
	current_music.reset();
	current_music_hndlbuf.clear();
}

void mix_stop_music()
{
	Mix_HaltMusic();
	current_music_hndlbuf.clear();
}

void mix_set_music_volume(int vol)
{
	Mix_VolumeMusic(vol * 16);
}

void mix_pause_music()
{
	Mix_PauseMusic();
}

void mix_resume_music()
{
	Mix_ResumeMusic();
}

void mix_pause_resume_music()
{
	if (Mix_PausedMusic())
		Mix_ResumeMusic();
	else if (Mix_PlayingMusic())
		Mix_PauseMusic();
}

} // namespace vkc
