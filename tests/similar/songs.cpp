// The song layer: the song list's lines, the built-in list, which song each
// level and request plays under each music type, and what the command line
// switches off. Which file a request tried is read from the mixer's log line
// for files that do not exist or do not load, so no synthesiser is needed.
#include "songs.h"

#include "cargs.h"
#include "cgamecfg.h"
#include "config.h"
#include "console.h"
#include "digi_mixer_music.h"
#include "gen-hmp.h"
#include "gen-wav.h"
#include "jukebox.h"
#include "physfs-fixture.h"
#include "text-list-case.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

using namespace vks;

namespace
{

std::vector<std::string> names(const std::vector<bim_song_info> &songs)
{
	std::vector<std::string> out;
	for (const auto &s : songs)
		out.emplace_back(s.filename.data());
	return out;
}

class SongList : public testing::TestWithParam<vktest::text_list_case>
{
};

TEST_P(SongList, Reads)
{
	const auto &c = GetParam();
	EXPECT_EQ(names(songs_read_song_list(c.bytes(), "test.sng")), c.names) << c.what;
}

const std::string long_line = "long.hmp" + std::string(80, ' ') + "x.hmp";

const vktest::text_list_case song_list_cases[] = {
    {"one name a line", "vornask.hmp\nbriefing.mid\nendlevel.ogg\nendgame.flac\ncredits.mp3\n", {"vornask.hmp", "briefing.mid", "endlevel.ogg", "endgame.flac", "credits.mp3"}},
    {"a wav line is ignored and the next moves up", "a.hmp\nb.wav\nc.hmp", {"a.hmp", "c.hmp"}},
    {"only the first word, blanks before it", "  \tx.HMP some comment\n", {"x.HMP"}},
    {"line ends of every kind, empty lines", "a.hmp\r\n\r\nb.hmp\rc.hmp\n\nd.hmp", {"a.hmp", "b.hmp", "c.hmp", "d.hmp"}},
    {"no dot or another extension", "hmp\nsong.hmpx\nsong.\nsong.txt\n.mid\n", {".mid"}},
    {"the text after the last dot counts", "a.wav.hmp\nb.hmp.wav\n", {"a.wav.hmp"}},
    {"15 characters fit, 16 do not", "abcdefghijk.hmp\nabcdefghijkl.hmp\nabcdefghijk.hmpx\n", {"abcdefghijk.hmp"}},
    {"an over-long line is skipped whole", long_line + "\nnext.hmp\n", {"next.hmp"}},
    {"80 characters are one line", "l.hmp" + std::string(75, ' ') + "\n", {"l.hmp"}},
    {"a zero byte ends a line", std::string("a.hmp\0b.hmp", 11), {"a.hmp", "b.hmp"}},
    {"empty", "", {}},
};
INSTANTIATE_TEST_SUITE_P(Table, SongList, testing::ValuesIn(song_list_cases));

TEST(SongListLog, NamesTheFileAndLine)
{
	const std::string text = "a.hmp\n" + long_line + "\n";
	songs_read_song_list(std::vector<uint8_t>(text.begin(), text.end()), "bad.sng");
	EXPECT_STREQ(con_buffer.back().line.data(), "bad.sng: line 2 is longer than 80 characters; skipped");
	const std::string name = "abcdefghijkl.hmp\n";
	songs_read_song_list(std::vector<uint8_t>(name.begin(), name.end()), "bad.sng");
	EXPECT_STREQ(con_buffer.back().line.data(), "bad.sng: line 1 names a file of more than 15 characters; skipped");
}

// The mixer opened on the dummy driver over a fresh file-system directory,
// the configuration and options at their defaults.
class Songs : public vktest::physfs_test
{
      protected:
	void SetUp() override
	{
		vktest::physfs_test::SetUp();
		setenv("SDL_AUDIODRIVER", "dummy", 1);
		ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
		ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 2048), 0) << Mix_GetError();
		GameCfg = {};
		CGameCfg = {};
		CGameArg.SndNoMusic = false;
		CGameArg.SndDisableSdlMixer = false;
	}
	void TearDown() override
	{
		songs_uninit();
		Mix_CloseAudio();
		SDL_QuitSubSystem(SDL_INIT_AUDIO);
		GameCfg = {};
		CGameCfg = {};
		CGameArg.SndNoMusic = false;
		CGameArg.SndDisableSdlMixer = false;
		vktest::physfs_test::TearDown();
	}
	void song_list(const std::vector<std::string> &songs)
	{
		std::string text;
		for (const auto &s : songs)
			text += s + "\n";
		put(SONGS_FILENAME, text);
	}
	// The file the last request tried, from the mixer's log line.
	static std::string tried()
	{
		const std::string line = con_buffer.back().line.data();
		const std::string head = "Music ";
		const auto end = line.find(" could not be loaded");
		if (line.compare(0, head.size(), head) || end == std::string::npos)
			return "(no load failure logged: " + line + ")";
		return line.substr(head.size(), end - head.size());
	}
};

TEST_F(Songs, BuiltInListEndsAtTheFirstMissingLevelSong)
{
	// The level songs are found in either spelling and in any case.
	put("game01.hmp", vkgen::hmp_sample_song());
	put("GAME02.HMP", vkgen::hmp_sample_song());
	put("game03.hmp", vkgen::hmp_sample_song());
	songs_init();
	ASSERT_EQ(Songs_initialized, 1);
	EXPECT_EQ(names(BIMSongs), (std::vector<std::string>{"vornask.hmp", "briefing.hmp", "endlevel.hmp", "endgame.hmp", "credits.hmp", "game01.hmp", "game02.hmp", "game03.hmp"}));
	EXPECT_EQ(Num_bim_songs, 8);
	// Level song 2 may also be named with the numbers counted from 0.
	PHYSFS_delete("GAME02.HMP");
	put("game1.hmp", vkgen::hmp_sample_song());
	songs_init();
	EXPECT_EQ(names(BIMSongs), (std::vector<std::string>{"vornask.hmp", "briefing.hmp", "endlevel.hmp", "endgame.hmp", "credits.hmp", "game01.hmp", "game1.hmp", "game03.hmp"}));
	PHYSFS_delete("game1.hmp");
	songs_init();
	EXPECT_EQ(Num_bim_songs, 6) << "the list ends where level song 2 is missing";
}

TEST_F(Songs, TheFirstListFileFoundIsRead)
{
	song_list({"from-main.hmp"});
	songs_init();
	EXPECT_EQ(names(BIMSongs), std::vector<std::string>{"from-main.hmp"});
	put(SONGS_ALT_FILENAME, std::string("from-alt.hmp\n"));
	songs_init();
	EXPECT_EQ(names(BIMSongs), std::vector<std::string>{"from-alt.hmp"});
}

struct level_song_case
{
	int levelnum;
	const char *file;
	int song_number; // the list index the level plays
};

void PrintTo(const level_song_case &c, std::ostream *os)
{
	*os << "level " << c.levelnum;
}

class LevelSongs : public Songs, public testing::WithParamInterface<level_song_case>
{
};

// Without a song-list file and with three level songs, whose files are
// malformed so that the attempt is logged.
TEST_P(LevelSongs, FollowTheLevelNumber)
{
	const auto &c = GetParam();
	for (const char *name : {"game01.hmp", "game02.hmp", "game03.hmp"})
		put(name, std::string("not an HMP file"));
	EXPECT_EQ(songs_play_level_song(c.levelnum, 0), -1);
	EXPECT_EQ(tried(), c.file);
	EXPECT_EQ(songs_is_playing(), -1);
}

const level_song_case level_song_cases[] = {
    {1, "game01.hmp", 5},
    {2, "game02.hmp", 6},
    {3, "game03.hmp", 7},
    {4, "game01.hmp", 5}, // 5 + (3 mod 3)
    {-1, "game02.hmp", 6},
    {-2, "game03.hmp", 7}, // secret level -2 plays level 3's song
    {27, "game03.hmp", 7},
};
INSTANTIATE_TEST_SUITE_P(Table, LevelSongs, testing::ValuesIn(level_song_cases));

TEST_F(Songs, SongsPlayByNumber)
{
	song_list({"title.wav", "title.hmp", "brief.hmp", "end.hmp"});
	put("title.hmp", vkgen::hmp_sample_song());
	EXPECT_EQ(songs_play_song(SONG_BRIEFING, 0), -1);
	EXPECT_EQ(tried(), "brief.hmp");
	// Beyond the list nothing is tried.
	con_printf(CON_NORMAL, "marker");
	EXPECT_EQ(songs_play_song(SONG_CREDITS, 0), -1);
	EXPECT_EQ(songs_play_song(-1, 0), -1);
	EXPECT_STREQ(con_buffer.back().line.data(), "marker");
	// A list of five songs or fewer has no level songs.
	EXPECT_EQ(songs_play_level_song(1, 0), -1);
	EXPECT_STREQ(con_buffer.back().line.data(), "marker");
}

TEST_F(Songs, EndLevelSongKeepsTheLevelSongWhenItsFileIsMissing)
{
	song_list({"t.hmp", "b.hmp", "endlevel.hmp", "e.hmp", "c.hmp", "level.hmp"});
	// The level song stands as playing; its file needs no synthesiser.
	Song_playing = 5;
	EXPECT_EQ(songs_play_song(SONG_ENDLEVEL, 0), 5);
	put("endlevel.hmp", std::string("not an HMP file"));
	EXPECT_EQ(songs_play_song(SONG_ENDLEVEL, 0), -1);
	EXPECT_EQ(tried(), "endlevel.hmp");
}

TEST_F(Songs, TrackKeysDoNothingForTheSongList)
{
	song_list({"t.hmp", "b.hmp", "e.hmp", "g.hmp", "c.hmp", "l1.hmp", "l2.hmp"});
	Song_playing = 6;
	EXPECT_EQ(songs_play_level_song(1, 1), 6);
	EXPECT_EQ(songs_play_level_song(1, -1), 6);
}

struct music_off_case
{
	const char *what;
	int music_type;
	bool no_music, no_mixer;
	int in_effect;
};

void PrintTo(const music_off_case &c, std::ostream *os)
{
	*os << c.what;
}

class MusicOff : public Songs, public testing::WithParamInterface<music_off_case>
{
};

TEST_P(MusicOff, SwitchesTheTypeButNotTheConfiguration)
{
	const auto &c = GetParam();
	GameCfg.MusicType = c.music_type;
	CGameArg.SndNoMusic = c.no_music;
	CGameArg.SndDisableSdlMixer = c.no_mixer;
	song_list({"t.hmp"});
	con_printf(CON_NORMAL, "marker");
	const int r = songs_play_song(SONG_TITLE, 1);
	EXPECT_EQ(songs_music_type(), c.in_effect);
	EXPECT_EQ(GameCfg.MusicType, c.music_type) << "the configuration file keeps the user's choice";
	if (c.in_effect == MUSIC_TYPE_NONE)
	{
		EXPECT_EQ(r, -1);
		EXPECT_STREQ(con_buffer.back().line.data(), "marker") << "nothing was tried";
	}
}

const music_off_case music_off_cases[] = {
    {"song list", MUSIC_TYPE_BUILTIN, false, false, MUSIC_TYPE_BUILTIN},
    {"-nomusic", MUSIC_TYPE_BUILTIN, true, false, MUSIC_TYPE_NONE},
    {"-nosdlmixer, song list", MUSIC_TYPE_BUILTIN, false, true, MUSIC_TYPE_NONE},
    {"-nosdlmixer, jukebox", MUSIC_TYPE_CUSTOM, false, true, MUSIC_TYPE_NONE},
    {"-nosdlmixer, CD", MUSIC_TYPE_REDBOOK, false, true, MUSIC_TYPE_REDBOOK},
    {"none", MUSIC_TYPE_NONE, false, false, MUSIC_TYPE_NONE},
};
INSTANTIATE_TEST_SUITE_P(Table, MusicOff, testing::ValuesIn(music_off_cases));

TEST_F(Songs, CdWithoutADriveIsSilentAndHarmless)
{
	GameCfg.MusicType = MUSIC_TYPE_REDBOOK;
	EXPECT_EQ(songs_play_song(SONG_TITLE, 1), -1);
	EXPECT_EQ(songs_play_level_song(1, 0), -1);
	EXPECT_EQ(songs_play_level_song(2, 1), -1);
	EXPECT_EQ(songs_play_level_song(2, -1), -1);
	EXPECT_EQ(songs_is_playing(), -1);
	EXPECT_EQ(songs_have_cd(), 0);
	songs_pause_resume();
	songs_set_volume(4);
	GameCfg.OrigTrackOrder = true;
	EXPECT_EQ(songs_have_cd(), 1) << "the original track order marks any CD as the game's own";
}

TEST_F(Songs, JukeboxPlaysTheMiscSongs)
{
	GameCfg.MusicType = MUSIC_TYPE_CUSTOM;
	put("title.wav", vkgen::wav_file(44100));
	const std::string title = dir() + "/title.wav";
	std::strcpy(CGameCfg.CMMiscMusic[SONG_TITLE].data(), title.c_str());
	EXPECT_EQ(songs_play_song(SONG_TITLE, 1), SONG_TITLE);
	EXPECT_TRUE(Mix_PlayingMusic());
	// An empty end-of-level entry keeps a level song going.
	Song_playing = 7;
	EXPECT_EQ(songs_play_song(SONG_ENDLEVEL, 0), 7);
	EXPECT_TRUE(Mix_PlayingMusic());
	EXPECT_EQ(songs_play_song(SONG_BRIEFING, 0), -1);
	EXPECT_FALSE(Mix_PlayingMusic());
	songs_stop_all();
	EXPECT_EQ(songs_is_playing(), -1);
}

} // namespace

namespace
{

// A song list of 12 entries in a file of exactly 422 bytes: game 1 adds the
// level songs 8 to 22 behind them.
TEST_F(Songs, ShortListOfTheFirstGameGetsItsLevelSongs)
{
	std::string text;
	for (int i = 0; i < 12; ++i)
		text += "song" + std::to_string(i) + ".hmp\n";
	// Lines without a song name pad it.
	for (int i = 0; i < 60; ++i)
		text += "#pad\n";
	ASSERT_EQ(text.size(), 422u);
	put(SONGS_FILENAME, text);
	songs_init();
#if VK_GAME == 1
	ASSERT_EQ(Num_bim_songs, 27);
	EXPECT_STREQ(BIMSongs[12].filename.data(), "game08.hmp");
	EXPECT_STREQ(BIMSongs[26].filename.data(), "game22.hmp");
#else
	EXPECT_EQ(Num_bim_songs, 12);
#endif // VK_GAME == 1
	// Under the other name the list stays as it is.
	PHYSFS_delete(SONGS_FILENAME);
	put(SONGS_ALT_FILENAME, text);
	songs_init();
	EXPECT_EQ(Num_bim_songs, 12);
}

// A level song request that plays nothing (music switched off here) stops
// the music playing in game 1 and leaves it in game 2.
TEST_F(Songs, LevelSongThatCannotPlay)
{
	GameCfg.MusicType = MUSIC_TYPE_CUSTOM;
	put("title.wav", vkgen::wav_file(44100));
	std::strcpy(CGameCfg.CMMiscMusic[SONG_TITLE].data(), (dir() + "/title.wav").c_str());
	ASSERT_EQ(songs_play_song(SONG_TITLE, 1), SONG_TITLE);
	GameCfg.MusicType = MUSIC_TYPE_NONE;
	EXPECT_EQ(songs_play_level_song(1, 0), -1);
	EXPECT_EQ(Mix_PlayingMusic() != 0, VK_GAME == 2);
}

} // namespace
