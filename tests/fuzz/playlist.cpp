// Jukebox playlists (".m3u"): read from their text (first input byte
// even), or loaded from a file through the configured path (odd). Every
// song is one non-empty line that is not a comment, and there are no more
// songs than the text has room for.
#include "fuzz.h"

#include "cgamecfg.h"
#include "jukebox.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

using namespace vks;

namespace
{

void check_songs(const std::vector<std::string> &songs, std::size_t size)
{
	vkfuzz::check(songs.size() <= std::min(size / 2 + 1, JUKEBOX_PLAYLIST_SONGS_MAX), "no more songs than slots");
	for (const auto &s : songs)
	{
		vkfuzz::check(!s.empty(), "a song is not empty");
		vkfuzz::check(s[0] != '#', "a comment is no song", s);
		vkfuzz::check(s.find_first_of(std::string("\r\n\0", 3)) == std::string::npos, "a song is one line", s);
	}
}

} // namespace

std::vector<vkgen::bytes> vkfuzz::seeds()
{
	const std::string m3u = "#EXTM3U\r\n#EXTINF:10,A\r\n/music/a.ogg\r\n\r\nb.wav\n#c\nd.mp3";
	const vkgen::bytes b(m3u.begin(), m3u.end());
	return {vkfuzz::with_selector(0, b), vkfuzz::with_selector(1, b)};
}

void vkfuzz::run(std::span<const uint8_t> in)
{
	const auto [sel, rest] = vkfuzz::select(in);
	if (!(sel & 1))
	{
		check_songs(jukebox_read_playlist(rest), rest.size());
		return;
	}
	const std::string path = vkfuzz::write_dir() + "/fuzz.m3u";
	if (std::FILE *f = std::fopen(path.c_str(), "wb"))
	{
		std::fwrite(rest.data(), 1, rest.size(), f);
		std::fclose(f);
	}
	CGameCfg = {};
	std::strcpy(CGameCfg.CMLevelMusicPath.data(), path.c_str());
	jukebox_load();
	check_songs(JukeboxSongs.list, rest.size());
	const int count = static_cast<int>(JukeboxSongs.num_songs());
	vkfuzz::check(CGameCfg.CMLevelMusicTrack[1] == (count ? count : -1), "the configuration holds the count");
	jukebox_unload();
}
