/*
 * The data the mixer library synthesises MIDI with: SoundFonts (named by
 * SDL_SOUNDFONTS, else found in the usual places) or its own patch set,
 * read through a timidity configuration.
 */
#pragma once

#include "process.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace vktest
{

// The first file found, or "" when there is none: the first SoundFont of
// SDL_SOUNDFONTS, a General MIDI SoundFont and, with patch_sets, a
// timidity configuration.
inline std::string midi_synthesiser_file(bool patch_sets)
{
	if (const char *fonts = std::getenv("SDL_SOUNDFONTS"); fonts && *fonts)
	{
		const std::string first(fonts, std::strcspn(fonts, ":;"));
		if (file_exists(first))
			return first;
	}
	for (const char *f : {"/usr/share/sounds/sf3/default-GM.sf3", "/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2"})
		if (file_exists(f))
			return f;
	if (patch_sets)
		for (const char *f : {"/etc/timidity.cfg", "/etc/timidity/freepats.cfg"})
			if (file_exists(f))
				return f;
	return {};
}

} // namespace vktest
