/*
 * Songs and music types: which music plays. Callers ask for a song by number
 * or for the song of a level; the configuration's music type routes the
 * request to the song list played through the mixer, to an audio CD or to
 * the user's jukebox. The song list is rebuilt on every request.
 */
#pragma once

#include "physfsx.h"
#include "vkconfig.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vks
{

// Song numbers of the song list; level songs follow from SONG_FIRST_LEVEL_SONG.
constexpr int SONG_TITLE = 0;
constexpr int SONG_BRIEFING = 1;
constexpr int SONG_ENDLEVEL = 2;
constexpr int SONG_ENDGAME = 3;
constexpr int SONG_CREDITS = 4;
constexpr int SONG_FIRST_LEVEL_SONG = 5;

// Music types (the configuration's MusicType).
constexpr int MUSIC_TYPE_NONE = 0;
constexpr int MUSIC_TYPE_BUILTIN = 1;
constexpr int MUSIC_TYPE_REDBOOK = 2;
constexpr int MUSIC_TYPE_CUSTOM = 3;

// The song-list files, the first found is read.
#define SONGS_ALT_FILENAME "vkz-s.sng"
#define SONGS_FILENAME "vornask.sng"
// Song-list lines are read with room for this many characters and the zero.
constexpr std::size_t SONGS_LINE_SIZE = 81;
// A song-list file larger than this is not read.
constexpr std::size_t SONGS_FILE_MAX = 0x100000;
// The built-in list has at most this many entries.
constexpr std::size_t SONGS_BUILTIN_COUNT = 30;

// The extensions a song-list entry may have.
constexpr std::size_t SONGS_EXTS_COUNT = 5;
extern const std::array<file_extension_t, SONGS_EXTS_COUNT> songs_exts;

// One song-list entry: a file name of up to 15 characters.
struct bim_song_info
{
	std::array<char, 16> filename;
};

// The song list, in file order; Num_bim_songs is its length.
extern std::vector<bim_song_info> BIMSongs;
extern int Num_bim_songs;
// 1 after songs_init built the list.
extern int Songs_initialized;
// The number of the song playing, -1 for none.
extern int Song_playing;
// The first CD track of the range playing.
extern int Redbook_playing;

// Read a song list's text: of each line only its first word is taken, and
// only when it names a file of one of the music extensions. A line longer
// than SONGS_LINE_SIZE - 1 characters or a name of more than 15 characters
// is skipped and logged with filename. Returns the entries in file order.
std::vector<bim_song_info> songs_read_song_list(std::span<const uint8_t> text, const char *filename);

// Rebuild the song list and prepare the music type.
void songs_init();
// Stop all music, unload the jukebox and forget the list.
void songs_uninit();
// Stop the CD and the mixer music.
void songs_stop_all();
void songs_pause();
void songs_resume();
void songs_pause_resume();
// Music volume, 0 to 8.
void songs_set_volume(int volume);
// The music type in effect: the configuration's, unless the command line
// switched music off (-nomusic, or -nosdlmixer for mixer music). The
// configured value stays as it was, so the configuration file keeps it.
int songs_music_type();
// Whether the inserted CD is the game's own music CD.
int songs_have_cd();
// Play a music file through the mixer when its extension is one of the
// jukebox's; 1 when it plays.
int songs_play_file(const char *filename, int repeat, void (*hook)());
// Play song songnum, looping when repeat is set. Returns the number of the
// song playing afterwards, -1 for none, 0 when no song list could be built.
int songs_play_song(int songnum, int repeat);
// Play the song of level levelnum (negative: secret levels); offset +1 or -1
// moves to the next or previous track instead (the in-game track keys).
// Returns the song playing afterwards.
int songs_play_level_song(int levelnum, int offset);
// The number of the song playing, -1 for none.
int songs_is_playing();
// Music-finished hook: play the credits song, repeating.
void play_credits_track();
// CD-finished hook: start over at the first level's song.
void redbook_first_song_func();

} // namespace vks
