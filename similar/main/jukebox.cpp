/*
 * The jukebox. A playlist is read whole (it need not lie inside the virtual
 * file system) and its entries are used as they are; a directory is listed
 * through the virtual file system, mounted for the listing when it is a
 * directory of the operating system outside it.
 */
#include "jukebox.h"

#include "cgamecfg.h"
#include "config.h"
#include "console.h"
#include "hudmsg.h"
#include "maths.h"
#include "songs.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace vks
{

// Builds a song list from the configured music path, which names either a playlist or a directory,
// and plays entries from it. jukebox_load must run first: it fills JukeboxSongs and fits the
// stored track pair (current index, count) to the list. jukebox_play starts the current entry and,
// unless songs follow the levels, hands over jukebox_hook_next, which moves the index on and calls
// jukebox_play again.
const std::array<file_extension_t, JUKEBOX_EXTS_COUNT> jukebox_exts{{{"hmp"}, {"mid"}, {"ogg"}, {"flac"}, {"mp3"}, {"wav"}}};

jukebox_songs JukeboxSongs;

namespace
{

constexpr int PLAY_ORDER_BY_LEVEL = 1;
constexpr int PLAY_ORDER_RANDOM = 2;

struct FILE_closer
{
	void operator()(std::FILE *f) const { std::fclose(f); }
};

// The bytes of a file of the operating system, when it opens and is shorter
// than limit; logs why not otherwise.
bool read_system_file(const char *path, std::size_t limit, std::vector<uint8_t> &out)
{
	const std::unique_ptr<std::FILE, FILE_closer> f{std::fopen(path, "rb")};
	if (!f)
	{
		con_printf(CON_URGENT, "Jukebox: playlist %s could not be opened", path);
		return false;
	}
	std::array<uint8_t, 0x10000> chunk;
	std::size_t n;
	while ((n = std::fread(chunk.data(), 1, chunk.size(), f.get())) > 0)
	{
		// The total must stay below the limit. Reaching it drops what was read so far, so a
		// playlist is never taken in part.
		if (out.size() + n >= limit)
		{
			con_printf(CON_URGENT, "Jukebox: playlist %s is %zu bytes or longer; not read", path, limit);
			out.clear();
			return false;
		}
		out.insert(out.end(), chunk.begin(), chunk.begin() + n);
	}
	if (std::ferror(f.get()))
	{
		con_printf(CON_URGENT, "Jukebox: playlist %s could not be read", path);
		out.clear();
		return false;
	}
	return true;
}

void load_playlist(const char *path)
{
	std::array<char, PHYSFSX_PATH_MAX> real;
	// A playlist found in the virtual file system is turned into its real path, because it is read
	// with fopen.
	if (PHYSFS_exists(path) && PHYSFSX_getRealPath(path, real))
		path = real.data();
	std::vector<uint8_t> text;
	if (read_system_file(path, JUKEBOX_PLAYLIST_MAX, text))
		JukeboxSongs.list = jukebox_read_playlist(text);
	// Set even when reading failed: the list is then empty, and jukebox_load marks the track as
	// -1.
	JukeboxSongs.loaded = true;
}

void take_listing(PHYSFSX_uncounted_list list)
{
	// Without a listing, loaded stays false and jukebox_load leaves the track settings alone.
	if (!list)
		return;
	for (char **i = list.get(); *i; ++i)
		JukeboxSongs.list.emplace_back(*i);
	JukeboxSongs.loaded = true;
}

void load_directory(std::array<char, CFG_MUSIC_PATH_SIZE> &field)
{
	const char *const sep = PHYSFS_getDirSeparator();
	const std::size_t len = std::strlen(field.data()), seplen = std::strlen(sep);
	// jukebox_play joins path and entry directly, so the path must end in a separator. It is added
	// only if it and the closing zero fit.
	if ((len < seplen || std::strcmp(field.data() + len - seplen, sep)) && len + seplen < field.size())
		std::memcpy(field.data() + len, sep, seplen + 1);
	const char *const path = field.data();
	if (PHYSFS_isDirectory(path))
	{
		take_listing(PHYSFSX_findFiles(path, jukebox_exts));
		return;
	}
	// Asked before mounting, so that only a path added here is unmounted again.
	const bool new_path = PHYSFSX_isNewPath(path);
	if (!PHYSFS_mount(path, nullptr, 0))
		return;
	take_listing(PHYSFSX_findabsoluteFiles("", path, jukebox_exts));
	if (new_path)
		PHYSFS_unmount(path);
}

} // namespace

bool jukebox_is_playlist(const char *path)
{
	const std::size_t len = std::strlen(path);
	return len > 4 && !strcasecmp(path + len - 4, ".m3u");
}

std::vector<std::string> jukebox_read_playlist(std::span<const uint8_t> text)
{
	// A song needs at least one byte and a line end between songs: the 3 bytes "a\nb" give 3 / 2 +
	// 1 = 2 slots.
	const std::size_t slots = std::min(text.size() / 2 + 1, JUKEBOX_PLAYLIST_SONGS_MAX);
	std::vector<std::string> songs;
	std::size_t i = 0;
	while (i < text.size())
	{
		const uint8_t c = text[i];
		if (!c || c == '\n' || c == '\r')
		{
			++i;
			continue;
		}
		std::size_t end = i;
		while (end < text.size() && text[end] && text[end] != '\n' && text[end] != '\r')
			++end;
		// Lines starting with '#' are skipped and use no slot.
		if (c != '#')
		{
			if (songs.size() == slots)
				break;
			songs.emplace_back(reinterpret_cast<const char *>(text.data()) + i, end - i);
		}
		i = end;
	}
	return songs;
}

void jukebox_unload()
{
	JukeboxSongs = {};
}

void jukebox_load()
{
	jukebox_unload();
	auto &path = CGameCfg.CMLevelMusicPath;
	if (jukebox_is_playlist(path.data()))
		load_playlist(path.data());
	else
		load_directory(path);
	if (!JukeboxSongs.loaded)
		return;
	const int count = static_cast<int>(JukeboxSongs.num_songs());
	if (!count)
	{
		CGameCfg.CMLevelMusicTrack = {{-1, -1}};
		con_printf(CON_DEBUG, "Jukebox music could not be found!");
		return;
	}
	con_printf(CON_DEBUG, "Jukebox: %d music file(s) found in %s", count, path.data());
	// A changed count is taken as a different list and restarts at the first song; an equal count
	// keeps the position.
	if (count != CGameCfg.CMLevelMusicTrack[1])
	{
		CGameCfg.CMLevelMusicTrack[1] = count;
		CGameCfg.CMLevelMusicTrack[0] = 0;
	}
}

int jukebox_play()
{
	if (!JukeboxSongs.loaded)
		return 0;
	const int index = CGameCfg.CMLevelMusicTrack[0];
	if (index < 0 || index >= CGameCfg.CMLevelMusicTrack[1] || static_cast<uint32_t>(index) >= JukeboxSongs.num_songs())
		return 0;
	const std::string &entry = JukeboxSongs.list[static_cast<std::size_t>(index)];
	const char *const path = CGameCfg.CMLevelMusicPath.data();
	const std::string name = jukebox_is_playlist(path) ? entry : path + entry;
	const bool by_level = GameCfg.CMLevelMusicPlayOrder == PLAY_ORDER_BY_LEVEL;
	if (!songs_play_file(name.c_str(), by_level, by_level ? nullptr : jukebox_hook_next))
		return 0;
	// Long names keep their end, so the file name stays visible rather than the leading
	// directories.
	const bool shorten = entry.size() >= JUKEBOX_HUD_NAME_MAX;
	HUD_init_message(HUD_MSG_DEFAULT, "%s %s%s", "Now playing:", shorten ? "..." : "", entry.c_str() + (shorten ? entry.size() - JUKEBOX_HUD_NAME_MAX : 0));
	return 1;
}

void jukebox_hook_next()
{
	if (!JukeboxSongs.loaded || CGameCfg.CMLevelMusicTrack[0] == -1)
		return;
	auto &track = CGameCfg.CMLevelMusicTrack;
	// The draw may pick the same song again.
	if (GameCfg.CMLevelMusicPlayOrder == PLAY_ORDER_RANDOM && track[1] > 0)
		track[0] = vkc::d_rand() % track[1];
	else
		++track[0];
	if (track[0] >= track[1])
		track[0] = 0;
	jukebox_play();
}

} // namespace vks
