// The jukebox: playlists read as text, directories inside and outside the
// virtual file system, the play orders, the messages, and the music heard
// through SDL's disk audio driver.
#include "jukebox.h"

#include "cargs.h"
#include "cgamecfg.h"
#include "config.h"
#include "console.h"
#include "gen-ogg.h"
#include "gen-wav.h"
#include "physfs-fixture.h"
#include "songs.h"
#include "text-list-case.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace vks;

namespace
{

class Playlist : public testing::TestWithParam<vktest::text_list_case>
{
};

TEST_P(Playlist, Reads)
{
	const auto &c = GetParam();
	EXPECT_EQ(jukebox_read_playlist(c.bytes()), c.names) << c.what;
}

std::string many_lines(int n)
{
	std::string s;
	for (int i = 0; i < n; ++i)
		s.append("s").append(std::to_string(i)).append(".ogg\n");
	return s;
}

std::vector<std::string> many_songs(int n)
{
	std::vector<std::string> v;
	for (int i = 0; i < n; ++i)
		v.push_back(std::string("s").append(std::to_string(i)).append(".ogg"));
	return v;
}

const vktest::text_list_case playlist_cases[] = {
    {"comments, Windows line ends and blank lines", "#EXTM3U\r\n#EXTINF:12,A title\r\n/music/a.ogg\r\n\r\n\r\nb c.wav\r\n# last\r\n", {"/music/a.ogg", "b c.wav"}},
    {"no line end at the end", "a.ogg\nb.ogg", {"a.ogg", "b.ogg"}},
    {"a zero byte ends a line", std::string("a.ogg\0b.ogg\n", 12), {"a.ogg", "b.ogg"}},
    {"blanks belong to the name", "  a.ogg \n", {"  a.ogg "}},
    {"only comments", "#a\n#b", {}},
    {"empty", "", {}},
    {"at most 1024 songs", many_lines(1100), many_songs(1024)},
};
INSTANTIATE_TEST_SUITE_P(Table, Playlist, testing::ValuesIn(playlist_cases));

// The mixer on the dummy driver (or, for the tests that listen, the disk
// driver) over a fresh file-system directory; the jukebox is the music type.
class Jukebox : public vktest::physfs_test
{
      protected:
	vktest::temp_dir m_music; // a directory of the operating system
	std::optional<vktest::scoped_env> m_driver, m_file, m_delay;
	std::string m_out;
	void open_audio(bool disk)
	{
		m_out = dir() + "/out.raw";
		m_driver.emplace("SDL_AUDIODRIVER", disk ? "disk" : "dummy");
		m_file.emplace("SDL_DISKAUDIOFILE", m_out.c_str());
		m_delay.emplace("SDL_DISKAUDIODELAY", "5");
		ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
		ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 2048), 0) << Mix_GetError();
	}
	void SetUp() override
	{
		vktest::physfs_test::SetUp();
		GameCfg = {};
		CGameCfg = {};
		GameCfg.MusicType = MUSIC_TYPE_CUSTOM;
		CGameArg.SndNoMusic = false;
		CGameArg.SndDisableSdlMixer = false;
		// The jukebox reports what it found at the debugging level.
		CGameArg.DbgVerbose = CON_DEBUG;
	}
	void TearDown() override
	{
		songs_uninit();
		Mix_CloseAudio();
		SDL_QuitSubSystem(SDL_INIT_AUDIO);
		GameCfg = {};
		CGameCfg = {};
		CGameArg.DbgVerbose = 0;
		vktest::physfs_test::TearDown();
	}
	void set_path(const std::string &path)
	{
		ASSERT_LT(path.size(), CGameCfg.CMLevelMusicPath.size());
		std::strcpy(CGameCfg.CMLevelMusicPath.data(), path.c_str());
	}
	// Songs of a tenth of a second, in the format their extension names
	// (Ogg Vorbis or WAV; other extensions get WAV bytes).
	void music_files(const std::vector<std::string> &names)
	{
		for (const auto &n : names)
			vkgen::write_file(m_music / n, n.ends_with(".ogg") ? vkgen::ogg_file(4410) : vkgen::wav_file(4410, 200));
	}
	std::vector<std::string> sorted_list() const
	{
		auto v = JukeboxSongs.list;
		std::sort(v.begin(), v.end());
		return v;
	}
	static std::string newest_line() { return con_buffer.back().line.data(); }
};

TEST_F(Jukebox, DirectoryOfTheSystemWithOrWithoutTheSeparator)
{
	music_files({"a.wav", "b.ogg", "c.mp3"});
	vkgen::write_file(m_music / "notes.txt", std::string("not music"));
	for (const std::string &path : {m_music.path(), m_music.path() + "/"})
	{
		set_path(path);
		jukebox_load();
		EXPECT_EQ(sorted_list(), (std::vector<std::string>{"a.wav", "b.ogg", "c.mp3"})) << path;
		EXPECT_STREQ(CGameCfg.CMLevelMusicPath.data(), (m_music.path() + "/").c_str()) << path;
		EXPECT_EQ(newest_line(), "Jukebox: 3 music file(s) found in " + m_music.path() + "/");
		EXPECT_EQ(CGameCfg.CMLevelMusicTrack[1], 3);
		EXPECT_EQ(CGameCfg.CMLevelMusicTrack[0], 0);
	}
	EXPECT_TRUE(PHYSFSX_isNewPath((m_music.path() + "/").c_str())) << "the directory is taken off the search path again";
}

TEST_F(Jukebox, DirectoryInsideTheFileSystem)
{
	std::filesystem::create_directories(dir() + "/music");
	vkgen::write_file(dir() + "/music/x.ogg", vkgen::wav_file(10));
	vkgen::write_file(dir() + "/music/y.txt", vkgen::wav_file(10));
	set_path("music");
	jukebox_load();
	EXPECT_EQ(sorted_list(), std::vector<std::string>{"x.ogg"});
}

TEST_F(Jukebox, TheSongIndexStaysWhileTheCountDoes)
{
	music_files({"a.wav", "b.wav"});
	set_path(m_music.path());
	CGameCfg.CMLevelMusicTrack = {{1, 2}};
	jukebox_load();
	EXPECT_EQ(CGameCfg.CMLevelMusicTrack[0], 1);
	CGameCfg.CMLevelMusicTrack = {{1, 5}};
	jukebox_load();
	EXPECT_EQ(CGameCfg.CMLevelMusicTrack, (std::array<int, 2>{{0, 2}}));
}

TEST_F(Jukebox, MissingMusicIsReported)
{
	// A playlist that is not there: an empty list.
	set_path(dir() + "/none.m3u");
	CGameCfg.CMLevelMusicTrack = {{3, 4}};
	jukebox_load();
	EXPECT_EQ(newest_line(), "Jukebox music could not be found!");
	EXPECT_EQ(CGameCfg.CMLevelMusicTrack, (std::array<int, 2>{{-1, -1}}));
	EXPECT_EQ(jukebox_play(), 0);
	// A directory that is not there: no list, the configuration stays.
	CGameCfg.CMLevelMusicTrack = {{3, 4}};
	set_path(dir() + "/nowhere");
	jukebox_load();
	EXPECT_EQ(CGameCfg.CMLevelMusicTrack, (std::array<int, 2>{{3, 4}}));
	EXPECT_EQ(jukebox_play(), 0);
}

TEST_F(Jukebox, PlaylistOfFourMebibytesIsNotRead)
{
	std::string text = "a.wav\n";
	text.resize(JUKEBOX_PLAYLIST_MAX, '#');
	const std::string path = dir() + "/big.m3u";
	vkgen::write_file(path, text);
	set_path(path);
	jukebox_load();
	EXPECT_TRUE(JukeboxSongs.list.empty());
	EXPECT_EQ(newest_line(), "Jukebox music could not be found!");
	EXPECT_EQ(std::string(con_buffer[CON_LINES_MAX - 2].line.data()), "Jukebox: playlist " + path + " is 4194304 bytes or longer; not read");
}

TEST_F(Jukebox, PlaylistInTheFileSystemIsReadFromItsRealPath)
{
	put("list.m3u", std::string("#songs\n/abs/a.ogg\r\nrel.ogg\n"));
	set_path("list.m3u");
	jukebox_load();
	EXPECT_EQ(JukeboxSongs.list, (std::vector<std::string>{"/abs/a.ogg", "rel.ogg"}));
}

struct play_order_case
{
	const char *what;
	int order;
	std::vector<std::string> heard; // the songs heard one after another
};

void PrintTo(const play_order_case &c, std::ostream *os)
{
	*os << c.what;
}

class JukeboxOrder : public Jukebox, public testing::WithParamInterface<play_order_case>
{
};

// The songs' ends are played by hand: the hook is what the mixer calls.
TEST_P(JukeboxOrder, NextSongs)
{
	const auto &c = GetParam();
	open_audio(false);
	GameCfg.CMLevelMusicPlayOrder = c.order;
	music_files({"1.wav", "2.ogg", "3.wav"});
	const std::string list = m_music / "list.m3u";
	vkgen::write_file(list, m_music / "1.wav" + "\n" + m_music / "2.ogg" + "\n" + m_music / "3.wav" + "\n");
	set_path(list);
	ASSERT_EQ(songs_play_level_song(1, 0), SONG_FIRST_LEVEL_SONG);
	std::vector<std::string> heard{JukeboxSongs.list[static_cast<std::size_t>(CGameCfg.CMLevelMusicTrack[0])]};
	for (std::size_t i = 1; i < c.heard.size(); ++i)
	{
		jukebox_hook_next();
		heard.push_back(JukeboxSongs.list[static_cast<std::size_t>(CGameCfg.CMLevelMusicTrack[0])]);
	}
	for (auto &h : heard)
		h = std::filesystem::path(h).filename().string();
	EXPECT_EQ(heard, c.heard);
	EXPECT_TRUE(Mix_PlayingMusic());
}

const play_order_case play_order_cases[] = {
    {"continuous: straight through and round", 0, {"1.wav", "2.ogg", "3.wav", "1.wav"}},
    {"by level: the hook still moves on", 1, {"1.wav", "2.ogg"}},
};
INSTANTIATE_TEST_SUITE_P(Table, JukeboxOrder, testing::ValuesIn(play_order_cases));

TEST_F(Jukebox, LevelSongsByOrder)
{
	open_audio(false);
	music_files({"a.wav", "b.wav", "c.wav"});
	set_path(m_music.path());
	jukebox_load();
	const auto list = JukeboxSongs.list;
	auto playing = [&]
	{ return list[static_cast<std::size_t>(CGameCfg.CMLevelMusicTrack[0])]; };
	// By level: level 5 plays entry 4 mod 3; the song repeats.
	GameCfg.CMLevelMusicPlayOrder = 1;
	EXPECT_EQ(songs_play_level_song(5, 0), 9);
	EXPECT_EQ(playing(), list[1]);
	EXPECT_EQ(songs_play_level_song(-3, 0), 8) << "secret level 3 plays entry 3 mod 3";
	EXPECT_EQ(playing(), list[0]);
	// The track keys step and wrap.
	EXPECT_EQ(songs_play_level_song(-3, -1), 8);
	EXPECT_EQ(playing(), list[2]);
	EXPECT_EQ(songs_play_level_song(-3, 1), 8);
	EXPECT_EQ(playing(), list[0]);
	// Continuous: a level song playing goes on across levels.
	GameCfg.CMLevelMusicPlayOrder = 0;
	EXPECT_EQ(songs_play_level_song(7, 0), 8);
	EXPECT_EQ(playing(), list[0]);
	songs_stop_all();
	EXPECT_EQ(songs_play_level_song(7, 0), 11);
	songs_stop_all();
	EXPECT_EQ(songs_play_level_song(8, 0), 12);
	EXPECT_EQ(playing(), list[1]) << "a new level moves on by one";
	// Random: any entry, still a level song.
	GameCfg.CMLevelMusicPlayOrder = 2;
	EXPECT_EQ(songs_play_level_song(9, 0), 13);
}

TEST_F(Jukebox, NowPlayingShowsTheEndOfLongNames)
{
	open_audio(false);
	const std::string long_name = std::string(41, 'n') + ".wav"; // 45 characters
	music_files({long_name});
	set_path(m_music.path());
	ASSERT_EQ(songs_play_level_song(1, 0), SONG_FIRST_LEVEL_SONG);
	EXPECT_EQ(newest_line(), "Now playing: ..." + long_name.substr(5));
	music_files({"short.wav"});
	std::filesystem::remove(m_music / long_name);
	songs_stop_all();
	ASSERT_EQ(songs_play_level_song(1, 0), SONG_FIRST_LEVEL_SONG);
	EXPECT_EQ(newest_line(), "Now playing: short.wav");
}

TEST_F(Jukebox, UnplayableFileGivesSilence)
{
	open_audio(false);
	vkgen::write_file(m_music / "bad.ogg", std::string("not a sound"));
	set_path(m_music.path());
	EXPECT_EQ(songs_play_level_song(1, 0), -1);
	EXPECT_FALSE(Mix_PlayingMusic());
	EXPECT_EQ(newest_line().rfind("Music " + m_music.path() + "/bad.ogg could not be loaded: ", 0), 0u) << newest_line();
}

// Loud 16-bit stereo frames of what the disk driver wrote.
int loud_frames(const std::string &out)
{
	int loud = 0;
	for (std::size_t i = 0; i + 3 < out.size(); i += 4)
	{
		const int16_t v = static_cast<int16_t>(static_cast<uint8_t>(out[i]) | static_cast<uint8_t>(out[i + 1]) << 8);
		loud += v > 1000 || v < -1000;
	}
	return loud;
}

// A directory of two songs of a tenth of a second each, Ogg Vorbis and WAV:
// the first ends, its hook starts the second, and both reach the disk
// driver's file.
TEST_F(Jukebox, DirectoryIsHeardSongAfterSong)
{
	open_audio(true);
	music_files({"1.ogg", "2.wav"});
	set_path(m_music.path());
	ASSERT_EQ(songs_play_level_song(1, 0), SONG_FIRST_LEVEL_SONG) << newest_line();
	const int first = CGameCfg.CMLevelMusicTrack[0];
	ASSERT_TRUE(vktest::wait_until([&]
	                               { return CGameCfg.CMLevelMusicTrack[0] != first; },
	                               std::chrono::seconds(20)))
	    << "the second song did not start";
	EXPECT_TRUE(vktest::wait_until([&]
	                               { return vktest::file_exists(m_out) && loud_frames(vktest::read_file(m_out)) > 2 * 4000; },
	                               std::chrono::seconds(20)))
	    << "loud frames: " << loud_frames(vktest::read_file(m_out));
}

} // namespace
