/*
 * Songs and music types.
 *
 * Music-finished hooks of the mixer run on its audio thread and start the
 * next song from there, while the main thread may be changing the music
 * itself. Every entry point therefore holds songs_lock; a hook only tries to
 * take it, since the main thread may hold it while it waits for the audio
 * thread to let go of the mixer (a halt), and a song the main thread is
 * starting makes the hook's song moot anyway.
 */
#include "songs.h"

#include "args.h"
#include "cgamecfg.h"
#include "config.h"
#include "console.h"
#include "digi_mixer_music.h"
#include "gametime.h"
#include "jukebox.h"
#include "physfsx.h"
#include "rbaudio.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace vks
{

const std::array<file_extension_t, SONGS_EXTS_COUNT> songs_exts{{{"hmp"}, {"mid"}, {"ogg"}, {"flac"}, {"mp3"}}};

std::vector<bim_song_info> BIMSongs;
int Num_bim_songs;
int Songs_initialized;
int Song_playing = -1;
int Redbook_playing;

namespace
{

using vkc::RBAEnabled;
using vkc::RBAGetNumberOfTracks;
using vkc::RBAPlayTracks;

// Jukebox play orders.
constexpr int PLAY_ORDER_CONTINUOUS = 0;
constexpr int PLAY_ORDER_RANDOM = 2;

std::recursive_mutex songs_lock;
using songs_guard = std::lock_guard<std::recursive_mutex>;

// The level index whose song the jukebox last chose in continuous order.
int last_songnum = -1;
// The music type in effect since the last songs_init.
int Music_type;
// The hook the caller of songs_play_file asked for.
std::atomic<void (*)()> music_finished_hook;

// What differs between the games in the song layer.
struct songs_game_rules
{
	// The CD tracks of the songs outside levels: song number, track (0 for
	// the disc's last track), and the number of tracks the disc must have
	// more than.
	struct cd_song
	{
		int songnum, track, more_than;
	};
	std::span<const cd_song> cd_songs;
	// The first level track on the game's own CD.
	int own_cd_first_level_track;
	// Whether the own CD repeats a level's one track, and a repeated song
	// starts again at its own track.
	bool cd_repeats_track;
	// A level song that cannot start, music type none, or a song list of
	// level songs stops the music playing.
	bool level_song_failure_stops_music;
	// A song list of 12 entries read from a file of 422 bytes gets the
	// level songs 8 to 22 added.
	bool extend_short_song_list;
	// Disc identifiers of the game's own music CDs: none exist for these
	// games, so only OrigTrackOrder marks a CD as the game's own.
	std::span<const uint32_t> own_cd_ids;
};

#if VK_GAME == 1
constexpr songs_game_rules::cd_song game_cd_songs[] = {{SONG_TITLE, 2, 1}, {SONG_BRIEFING, 3, 2}, {SONG_ENDLEVEL, 4, 3}, {SONG_ENDGAME, 0, 0}, {SONG_CREDITS, 5, 4}};
constexpr songs_game_rules game_rules{game_cd_songs, 6, true, true, true, {}};
#else
constexpr songs_game_rules::cd_song game_cd_songs[] = {{SONG_TITLE, 2, 1}, {SONG_CREDITS, 3, 2}};
constexpr songs_game_rules game_rules{game_cd_songs, 4, false, false, false, {}};
#endif // VK_GAME == 1

// The short song list of game 1 that gets level songs added, and those songs.
constexpr std::size_t SHORT_LIST_FILE_SIZE = 422;
constexpr int SHORT_LIST_COUNT = 12;
constexpr int SHORT_LIST_ADDED_FIRST = 8, SHORT_LIST_ADDED_LAST = 22;

constexpr const char *builtin_song_names[SONG_FIRST_LEVEL_SONG] = {"vornask.hmp", "briefing.hmp", "endlevel.hmp", "endgame.hmp", "credits.hmp"};

bool has_extension(const char *name, std::span<const file_extension_t> exts)
{
	return std::strchr(name, '.') && PHYSFSX_checkMatchingExtension(name, exts);
}

template <typename... Args>
bim_song_info song_named(const char *format, Args... args)
{
	bim_song_info s{};
	std::snprintf(s.filename.data(), s.filename.size(), format, args...);
	return s;
}

std::vector<bim_song_info> builtin_song_list()
{
	std::vector<bim_song_info> songs;
	for (const char *name : builtin_song_names)
		songs.push_back(song_named("%s", name));
	for (int i = SONG_FIRST_LEVEL_SONG; i < static_cast<int>(SONGS_BUILTIN_COUNT); ++i)
	{
		auto s = song_named("game%02d.hmp", i - 4);
		if (!PHYSFSX_exists_ignorecase(s.filename.data()))
		{
			s = song_named("game%d.hmp", i - 5);
			if (!PHYSFSX_exists_ignorecase(s.filename.data()))
				break;
		}
		songs.push_back(s);
	}
	return songs;
}

// The song list of the first song-list file found, or none.
bool file_song_list(std::vector<bim_song_info> &songs)
{
	const char *name = SONGS_ALT_FILENAME;
	RAIIPHYSFS_File f = PHYSFSX_openReadBuffered(name);
	if (!f)
	{
		name = SONGS_FILENAME;
		f = PHYSFSX_openReadBuffered(name);
	}
	if (!f)
		return false;
	const PHYSFS_sint64 length = PHYSFS_fileLength(f);
	if (length < 0 || static_cast<uint64_t>(length) > SONGS_FILE_MAX)
	{
		con_printf(CON_URGENT, "%s is over %zu bytes long; no songs are read from it", name, SONGS_FILE_MAX);
		songs.clear();
		return true;
	}
	std::vector<uint8_t> text(static_cast<std::size_t>(length));
	if (PHYSFS_readBytes(f, text.data(), text.size()) != length)
	{
		con_printf(CON_URGENT, "%s could not be read; no songs are read from it", name);
		songs.clear();
		return true;
	}
	songs = songs_read_song_list(text, name);
	if (game_rules.extend_short_song_list && !std::strcmp(name, SONGS_FILENAME) && text.size() == SHORT_LIST_FILE_SIZE && songs.size() == SHORT_LIST_COUNT)
		for (int i = SHORT_LIST_ADDED_FIRST; i <= SHORT_LIST_ADDED_LAST; ++i)
			songs.push_back(song_named("game%02d.hmp", i));
	return true;
}

int cd_track_of_song(int songnum, int tracks)
{
	for (const auto &s : game_rules.cd_songs)
		if (s.songnum == songnum && tracks > s.more_than)
			return s.track ? s.track : tracks;
	return 0;
}

void redbook_repeat_func()
{
	const pause_game_world_time p;
	RBAPlayTracks(Redbook_playing, Redbook_playing, redbook_repeat_func);
}

// The one hook the mixer calls: the one last asked for, unless the main
// thread is changing the music.
void songs_music_finished()
{
	std::unique_lock<std::recursive_mutex> lock(songs_lock, std::try_to_lock);
	if (!lock.owns_lock())
		return;
	if (const auto hook = music_finished_hook.load())
		hook();
	else
		vkc::mix_free_music();
}

// The level index of a level number: levels 1, 2, ... are 0, 1, ...; the
// secret levels -1, -2, ... are 1, 2, ...
int64_t level_index(int levelnum)
{
	return levelnum > 0 ? int64_t{levelnum} - 1 : -int64_t{levelnum};
}

int level_song_number(int64_t index)
{
	return static_cast<int>(std::min<int64_t>(index + SONG_FIRST_LEVEL_SONG, INT32_MAX));
}

int play_cd_level_song(int64_t index, int offset)
{
	const int tracks = RBAGetNumberOfTracks();
	const int first = songs_have_cd() ? game_rules.own_cd_first_level_track : 1;
	int track;
	if (!offset)
	{
		if (Song_playing >= SONG_FIRST_LEVEL_SONG && Song_playing == level_song_number(index))
			return Song_playing;
		track = tracks + 1 > first ? first + static_cast<int>(index % (tracks + 1 - first)) : first;
	}
	else
	{
		track = Redbook_playing + offset;
		if (track < first)
			track = tracks + (track - first) + 1;
		else if (track > tracks)
			track = track - tracks + first - 1;
	}
	Song_playing = -1;
	if (!RBAEnabled() || track > tracks)
		return Song_playing;
	const bool one_track = game_rules.cd_repeats_track && songs_have_cd();
	if (one_track ? RBAPlayTracks(track, track, redbook_repeat_func) : RBAPlayTracks(track, tracks, redbook_first_song_func))
	{
		Song_playing = level_song_number(index);
		Redbook_playing = track;
	}
	return Song_playing;
}

int play_jukebox_level_song(int64_t index, int offset)
{
	auto &track = CGameCfg.CMLevelMusicTrack;
	const int count = track[1];
	if (count > 0)
	{
		if (GameCfg.CMLevelMusicPlayOrder == PLAY_ORDER_RANDOM)
			track[0] = vkc::d_rand() % count;
		else if (offset)
		{
			track[0] += offset;
			if (track[0] < 0)
				track[0] += count;
			else if (track[0] >= count)
				track[0] -= count;
		}
		else if (GameCfg.CMLevelMusicPlayOrder == PLAY_ORDER_CONTINUOUS)
		{
			if (Song_playing >= SONG_FIRST_LEVEL_SONG)
				return Song_playing;
			if (index != last_songnum && last_songnum != -1 && ++track[0] >= count)
				track[0] = 0;
			last_songnum = static_cast<int>(std::min<int64_t>(index, INT32_MAX));
		}
		else
			track[0] = static_cast<int>(index % count);
	}
	Song_playing = -1;
	if (jukebox_play())
		Song_playing = level_song_number(index);
	return Song_playing;
}

int play_builtin_level_song(int64_t index, int offset)
{
	if (offset)
		return Song_playing;
	Song_playing = -1;
	if (Num_bim_songs <= SONG_FIRST_LEVEL_SONG)
		return -1;
	const int e = SONG_FIRST_LEVEL_SONG + static_cast<int>(index % (Num_bim_songs - SONG_FIRST_LEVEL_SONG));
	if (songs_play_file(BIMSongs[static_cast<std::size_t>(e)].filename.data(), 1, nullptr))
		Song_playing = e;
	return Song_playing;
}

} // namespace

std::vector<bim_song_info> songs_read_song_list(std::span<const uint8_t> text, const char *filename)
{
	std::vector<bim_song_info> songs;
	constexpr std::size_t line_max = SONGS_LINE_SIZE - 1;
	constexpr std::size_t name_max = sizeof(bim_song_info::filename) - 1;
	unsigned lineno = 0;
	for (std::size_t i = 0; i < text.size();)
	{
		// A line ends at a line feed, a carriage return (with a line feed
		// behind it) or a zero byte.
		std::size_t end = i;
		while (end < text.size() && text[end] && text[end] != '\n' && text[end] != '\r')
			++end;
		const std::size_t len = end - i;
		const std::size_t start = i;
		i = end;
		if (i < text.size() && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
			++i;
		++i;
		++lineno;
		if (len > line_max)
		{
			con_printf(CON_URGENT, "%s: line %u is longer than %zu characters; skipped", filename, lineno, line_max);
			continue;
		}
		std::size_t w = start;
		const std::size_t line_end = start + len;
		while (w < line_end && std::strchr(" \t\v\f", text[w]))
			++w;
		std::size_t w_end = w;
		while (w_end < line_end && !std::strchr(" \t\v\f", text[w_end]))
			++w_end;
		if (w == w_end)
			continue;
		if (w_end - w > name_max)
		{
			con_printf(CON_URGENT, "%s: line %u names a file of more than %zu characters; skipped", filename, lineno, name_max);
			continue;
		}
		bim_song_info s{};
		std::memcpy(s.filename.data(), text.data() + w, w_end - w);
		if (has_extension(s.filename.data(), songs_exts))
			songs.push_back(s);
	}
	return songs;
}

int songs_music_type()
{
	return Music_type;
}

void songs_init()
{
	const songs_guard lock(songs_lock);
	Songs_initialized = 0;
	BIMSongs.clear();
	Num_bim_songs = 0;
	std::vector<bim_song_info> songs;
	if (!file_song_list(songs))
		songs = builtin_song_list();
	BIMSongs = std::move(songs);
	Num_bim_songs = static_cast<int>(BIMSongs.size());
	Songs_initialized = 1;

	Music_type = GameCfg.MusicType;
	if (CGameArg.SndNoMusic)
		Music_type = MUSIC_TYPE_NONE;
	else if (CGameArg.SndDisableSdlMixer)
	{
		if (Music_type == MUSIC_TYPE_BUILTIN || Music_type == MUSIC_TYPE_CUSTOM)
			Music_type = MUSIC_TYPE_NONE;
		else if (Music_type == MUSIC_TYPE_REDBOOK)
			vkc::RBAInit();
	}
	else if (Music_type == MUSIC_TYPE_REDBOOK)
		vkc::RBAInit();
	else if (Music_type == MUSIC_TYPE_CUSTOM)
		jukebox_load();
	songs_set_volume(GameCfg.MusicVolume);
}

void songs_uninit()
{
	const songs_guard lock(songs_lock);
	songs_stop_all();
	jukebox_unload();
	last_songnum = -1;
	BIMSongs.clear();
	Num_bim_songs = 0;
	Songs_initialized = 0;
}

void songs_stop_all()
{
	const songs_guard lock(songs_lock);
	vkc::RBAStop();
	vkc::mix_stop_music();
	Song_playing = -1;
}

void songs_pause()
{
	const songs_guard lock(songs_lock);
	if (Music_type == MUSIC_TYPE_REDBOOK)
		vkc::RBAPause();
	vkc::mix_pause_music();
}

void songs_resume()
{
	const songs_guard lock(songs_lock);
	if (Music_type == MUSIC_TYPE_REDBOOK)
		vkc::RBAResume();
	vkc::mix_resume_music();
}

void songs_pause_resume()
{
	const songs_guard lock(songs_lock);
	if (Music_type == MUSIC_TYPE_REDBOOK)
		vkc::RBAPauseResume();
	vkc::mix_pause_resume_music();
}

void songs_set_volume(int volume)
{
	const songs_guard lock(songs_lock);
	if (Music_type == MUSIC_TYPE_REDBOOK)
		vkc::RBASetVolume(volume);
	vkc::mix_set_music_volume(volume);
}

int songs_have_cd()
{
	if (GameCfg.OrigTrackOrder)
		return 1;
	if (Music_type != MUSIC_TYPE_REDBOOK)
		return 0;
	const uint32_t id = vkc::RBAGetDiscID();
	for (const uint32_t own : game_rules.own_cd_ids)
		if (own == id)
			return 1;
	return 0;
}

int songs_play_file(const char *filename, int repeat, void (*hook)())
{
	const songs_guard lock(songs_lock);
	songs_stop_all();
	if (!has_extension(filename, jukebox_exts))
		return 0;
	music_finished_hook = hook;
	return vkc::mix_play_file(filename, repeat, songs_music_finished);
}

int songs_play_song(int songnum, int repeat)
{
	const songs_guard lock(songs_lock);
	songs_init();
	if (!Songs_initialized)
		return 0;
	switch (Music_type)
	{
	case MUSIC_TYPE_REDBOOK:
	{
		const int track = cd_track_of_song(songnum, RBAGetNumberOfTracks());
		if (!track)
			return Song_playing;
		void (*hook)() = nullptr;
		if (repeat)
			hook = game_rules.cd_repeats_track ? redbook_repeat_func : play_credits_track;
		if (RBAPlayTracks(track, track, hook))
		{
			Redbook_playing = track;
			Song_playing = songnum;
		}
		return Song_playing;
	}
	case MUSIC_TYPE_CUSTOM:
	{
		if (Song_playing >= SONG_FIRST_LEVEL_SONG && songnum == SONG_ENDLEVEL && !CGameCfg.CMMiscMusic[SONG_ENDLEVEL][0])
			return Song_playing;
		Song_playing = -1;
		if (songnum < 0 || static_cast<std::size_t>(songnum) >= CFG_MISC_MUSIC_COUNT)
			return Song_playing;
		const char *const name = CGameCfg.CMMiscMusic[static_cast<std::size_t>(songnum)].data();
		const int played = songnum == SONG_TITLE && GameCfg.OrigTrackOrder ? songs_play_file(name, 0, play_credits_track) : songs_play_file(name, repeat, nullptr);
		if (played)
			Song_playing = songnum;
		return Song_playing;
	}
	case MUSIC_TYPE_BUILTIN:
	{
		if (Song_playing >= SONG_FIRST_LEVEL_SONG && songnum == SONG_ENDLEVEL && (Num_bim_songs <= SONG_ENDLEVEL || !PHYSFSX_exists_ignorecase(BIMSongs[SONG_ENDLEVEL].filename.data())))
			return Song_playing;
		Song_playing = -1;
		if (songnum < 0 || songnum >= Num_bim_songs)
			return Song_playing;
		if (songs_play_file(BIMSongs[static_cast<std::size_t>(songnum)].filename.data(), repeat, nullptr))
			Song_playing = songnum;
		return Song_playing;
	}
	default:
		Song_playing = -1;
		return -1;
	}
}

int songs_play_level_song(int levelnum, int offset)
{
	const songs_guard lock(songs_lock);
	songs_init();
	if (!Songs_initialized)
		return 0;
	const int64_t index = level_index(levelnum);
	int result;
	switch (Music_type)
	{
	case MUSIC_TYPE_REDBOOK:
		result = play_cd_level_song(index, offset);
		break;
	case MUSIC_TYPE_CUSTOM:
		result = play_jukebox_level_song(index, offset);
		break;
	case MUSIC_TYPE_BUILTIN:
		result = play_builtin_level_song(index, offset);
		break;
	default:
		Song_playing = -1;
		result = -1;
		break;
	}
	if (game_rules.level_song_failure_stops_music && result < 0)
		songs_stop_all();
	return result;
}

int songs_is_playing()
{
	return Song_playing;
}

void play_credits_track()
{
	const pause_game_world_time p;
	songs_play_song(SONG_CREDITS, 1);
}

void redbook_first_song_func()
{
	const pause_game_world_time p;
	Song_playing = -1;
	songs_play_level_song(1, 0);
}

} // namespace vks
