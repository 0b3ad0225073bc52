/*
 * The jukebox: the user's own music files as level music, either every
 * music file of a directory or the entries of an .m3u playlist, whose path
 * the configuration holds (CMLevelMusicPath). The song index and count live
 * in the configuration (CMLevelMusicTrack), so the place in the list
 * survives restarts while the number of songs stays the same.
 */
#pragma once

#include "physfsx.h"
#include "vkconfig.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vks
{

// The music file extensions: those of the song list and WAV, which the
// mixer plays as well.
constexpr std::size_t JUKEBOX_EXTS_COUNT = 6;
extern const std::array<file_extension_t, JUKEBOX_EXTS_COUNT> jukebox_exts;

// A playlist of this many bytes or more is not read.
constexpr std::size_t JUKEBOX_PLAYLIST_MAX = 0x400000;
// A playlist gives at most this many songs.
constexpr std::size_t JUKEBOX_PLAYLIST_SONGS_MAX = 1024;
// Names of this many characters or more are shown shortened.
constexpr std::size_t JUKEBOX_HUD_NAME_MAX = 40;

struct jukebox_songs
{
	// The file names: a directory's music files or a playlist's songs.
	std::vector<std::string> list;
	// Whether a list was made at all (an empty one counts).
	bool loaded = false;
	uint32_t num_songs() const { return static_cast<uint32_t>(list.size()); }
};

extern jukebox_songs JukeboxSongs;

// The songs of a playlist's text: every line that does not begin with '#',
// without its line end; empty lines are skipped. At most
// min(size / 2 + 1, JUKEBOX_PLAYLIST_SONGS_MAX) songs are taken.
std::vector<std::string> jukebox_read_playlist(std::span<const uint8_t> text);
// Whether path names a playlist (ends in ".m3u", any case).
bool jukebox_is_playlist(const char *path);

// Rebuild the list from the configured path.
void jukebox_load();
// Forget the list.
void jukebox_unload();
// Play the list entry of the configured index: 1 playing, 0 not.
int jukebox_play();
// Music-finished hook: advance to the next song (a random one with the
// random play order) and play it.
void jukebox_hook_next();

} // namespace vks
