// The configuration file: keys, defaults, ranges and clamps, the last
// pilot, the order of the written file and a failed write.
#include "config.h"
#include "console.h"
#include "gr.h"
#include "palette.h"
#include "physfsx.h"
#include "player.h"
#include "process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <csignal>
#include <sys/resource.h>

namespace
{

using vkc::Game_screen_mode;

// PhysicsFS with a fresh user directory as write directory and search path,
// and the state the configuration file reads and writes at its start values.
class ConfigFile : public testing::Test
{
      protected:
	void SetUp() override
	{
		// PhysicsFS is global to the process and another suite may have started it. The flag
		// records whether this fixture did, and TearDown shuts it down only in that case.
		if (!PHYSFS_isInit())
		{
			ASSERT_NE(PHYSFS_init("vktest"), 0);
			m_own_physfs = true;
		}
		// The same directory is both written to and searched, so a file written by a test is the
		// one ReadConfigFile finds.
		ASSERT_NE(PHYSFS_setWriteDir(m_dir.path().c_str()), 0) << PHYSFS_getLastError();
		ASSERT_NE(PHYSFS_mount(m_dir.path().c_str(), nullptr, 1), 0) << PHYSFS_getLastError();
		// Everything is saved before the first reset below, or TearDown would restore the cleared
		// values.
		m_saved_c = CGameCfg;
		m_saved = GameCfg;
		m_saved_callsign = vks::Players[vks::Player_num].callsign;
		m_saved_mode = Game_screen_mode;
		m_saved_gamma = vkc::gr_palette_get_gamma();
		CGameCfg = {};
		GameCfg = {};
		// With no current pilot, the written LastPlayer comes from GameCfg instead of from a
		// callsign left by another suite.
		vks::Players[vks::Player_num].callsign = {};
		// The writer takes the resolution and the gamma from the display, so these two lines are
		// what default_file() shows as 640, 480 and 0.
		Game_screen_mode = {640, 480};
		vkc::gr_palette_set_gamma(0);
	}
	void TearDown() override
	{
		// The settings go back for the suites after this one (the display
		// suites draw with the gamma and the texture filter).
		CGameCfg = m_saved_c;
		GameCfg = m_saved;
		vks::Players[vks::Player_num].callsign = m_saved_callsign;
		Game_screen_mode = m_saved_mode;
		vkc::gr_palette_set_gamma(m_saved_gamma);
		// The directory leaves the search path before PhysicsFS may be shut down, and before m_dir
		// goes with the fixture object.
		PHYSFS_unmount(m_dir.path().c_str());
		PHYSFS_setWriteDir(nullptr);
		if (m_own_physfs)
			PHYSFS_deinit();
	}
	void write(const std::string &text) const { write_text(m_dir / CONFIG_FILENAME, text); }
	static void write_text(const std::string &path, const std::string &text)
	{
		// Binary mode keeps the line ends as given, which the cases with \r and \r\n depend on.
		FILE *f = std::fopen(path.c_str(), "wb");
		// A fatal assertion in a helper leaves just the helper: the test is marked failed but
		// carries on.
		ASSERT_NE(f, nullptr) << path;
		std::fwrite(text.data(), 1, text.size(), f);
		std::fclose(f);
	}
	std::string written() const { return vktest::read_file(m_dir / CONFIG_FILENAME); }
	decltype(CGameCfg) m_saved_c;
	decltype(GameCfg) m_saved;
	decltype(vks::Players[0].callsign) m_saved_callsign;
	decltype(Game_screen_mode) m_saved_mode;
	int m_saved_gamma = 0;
	// Read a file with the given text.
	int read(const std::string &text)
	{
		// The result is passed on from ReadConfigFile: 0 when a file was read, 1 when there was
		// none.
		write(text);
		return ReadConfigFile();
	}

	// Each test gets a new fixture object and with it a new directory, so it starts without a
	// configuration file.
	vktest::temp_dir m_dir;
	bool m_own_physfs = false;
};

// The file WriteConfigFile gives for the start values, in the order the
// program writes it.
std::string default_file()
{
	// Compared byte for byte, so a new key has to be added at the place where the program writes
	// it. The values are also those of a freshly cleared CGameCfg and GameCfg: the failed-write
	// test expects this text without reading a file first.
	return "DigiVolume=8\n"
	       "MusicVolume=8\n"
	       "ReverseStereo=0\n"
	       "OrigTrackOrder=0\n"
	       "MusicType=1\n"
	       "CMLevelMusicPlayOrder=0\n"
	       "CMLevelMusicTrack0=-1\n"
	       "CMLevelMusicTrack1=-1\n"
	       "CMLevelMusicPath=\n"
	       "CMMiscMusic0=\n"
	       "CMMiscMusic1=\n"
	       "CMMiscMusic2=\n"
	       "CMMiscMusic3=\n"
	       "CMMiscMusic4=\n"
	       "GammaLevel=0\n"
	       "LastPlayer=\n"
	       "LastMission=\n"
	       "ResolutionX=640\n"
	       "ResolutionY=480\n"
	       "AspectX=3\n"
	       "AspectY=4\n"
	       "WindowMode=0\n"
	       "TexFilt=0\n"
	       "TexAnisotropy=0\n"
#if VK_GAME == 2
	       "MovieTexFilt=0\n"
	       "MovieSubtitles=0\n"
#endif // VK_GAME == 2
	       "VSync=0\n"
	       "Multisample=0\n"
	       "FPSIndicator=0\n"
	       "GrabInput=1\n";
}

TEST_F(ConfigFile, MissingFileGivesTheDefaults)
{
	// Values other than the defaults go in first, so the checks show that a missing file resets
	// the settings and does not just leave them alone.
	GameCfg.DigiVolume = 3;
	CGameCfg.VSync = true;
	CGameCfg.LastMission[0] = 'x';
	Game_screen_mode = {800, 600};
	EXPECT_EQ(ReadConfigFile(), 1);
	EXPECT_EQ(GameCfg.DigiVolume, 8);
	EXPECT_FALSE(CGameCfg.VSync);
	EXPECT_EQ(CGameCfg.LastMission[0], 0);
	// The display mode is the exception: without a file it stays as it was.
	EXPECT_EQ(Game_screen_mode, (vkc::screen_mode{800, 600}));
	// The defaults written out are the file above.
	Game_screen_mode = {640, 480};
	ASSERT_EQ(WriteConfigFile(), 0);
	EXPECT_EQ(written(), default_file());
}

struct value_case
{
	const char *file;
	// A function, not a value, because the setting must be looked up after the file has been read.
	// Giving text lets numbers, flags and strings share one table.
	std::string (*field)();
	const char *value;
};

// Printing through std::string shows the text of the file with its \r and \n escaped, so a failing
// case can be told from its neighbours.
void PrintTo(const value_case &c, std::ostream *os)
{
	*os << testing::PrintToString(std::string(c.file));
}

class ConfigValue : public ConfigFile, public testing::WithParamInterface<value_case>
{
};

TEST_P(ConfigValue, IsStoredOrIgnored)
{
	// A refused value is no error: the read returns 0 for each row, and what was refused shows
	// only in the field.
	ASSERT_EQ(read(GetParam().file), 0);
	EXPECT_EQ(GetParam().field(), GetParam().value);
}

std::string digi_volume()
{
	return std::to_string(GameCfg.DigiVolume);
}
std::string music_volume()
{
	return std::to_string(GameCfg.MusicVolume);
}
std::string vsync()
{
	return std::to_string(CGameCfg.VSync);
}
std::string grab_input()
{
	return std::to_string(CGameCfg.Grabinput);
}
std::string reverse_stereo()
{
	return std::to_string(GameCfg.ReverseStereo);
}
std::string music_type()
{
	return std::to_string(GameCfg.MusicType);
}
std::string track1()
{
	return std::to_string(CGameCfg.CMLevelMusicTrack[1]);
}
std::string aspect()
{
	return std::to_string(GameCfg.AspectX) + ":" + std::to_string(GameCfg.AspectY);
}
std::string last_player()
{
	return GameCfg.LastPlayer.data();
}
std::string last_mission()
{
	return CGameCfg.LastMission.data();
}
std::string misc_music3()
{
	return CGameCfg.CMMiscMusic[3].data();
}
std::string level_music_path_length()
{
	// The length stands in for the path, which would fill the output with thousands of characters.
	return std::to_string(std::strlen(CGameCfg.CMLevelMusicPath.data()));
}
std::string display()
{
	// Reads the mode the display uses, not the resolution stored in GameCfg, so it shows whether
	// the file's values were taken over.
	return std::to_string(Game_screen_mode.width) + "x" + std::to_string(Game_screen_mode.height);
}
std::string gamma()
{
	// Both the stored level and the one the palette uses, so a gamma that was stored but not
	// applied would show.
	return std::to_string(GameCfg.GammaLevel) + "/" + std::to_string(vkc::gr_palette_get_gamma());
}

// 4095 characters is the longest path that is kept; one more and the value is ignored. These
// strings must stay above the table, which keeps pointers into them and is filled in order of
// definition.
const std::string long_path(4095, 'p');
const std::string too_long_path = "CMLevelMusicPath=" + std::string(4096, 'q') + "\n";
const std::string fitting_path = "CMLevelMusicPath=" + long_path + "\nDigiVolume=2\n";

// Each row starts from the defaults, so an ignored line leaves 8 for a volume or 1 for MusicType.
// DigiVolume=300 keeps its low 8 bits, 44, and is then cut to 8. An overlong pilot name is
// shortened to 8 characters, but a mission name of 26 letters is dropped whole where 25 fit. If
// either side of the resolution is too small, both are refused.
const value_case value_cases[] = {
    // Volumes: 8 bits, then at most 8.
    {"DigiVolume=5\n", digi_volume, "5"},
    {"DigiVolume=12\n", digi_volume, "8"},
    {"DigiVolume=300\n", digi_volume, "8"},
    {"DigiVolume=255\n", digi_volume, "8"},
    {"DigiVolume=-1\n", digi_volume, "8"},
    {"MusicVolume=0\n", music_volume, "0"},
    {"MusicVolume=3x\n", music_volume, "8"},
    {"MusicVolume=\n", music_volume, "8"},
    // Flags take 0 or 1 only.
    {"VSync=1\n", vsync, "1"},
    {"VSync=2\n", vsync, "0"},
    {"GrabInput=0\n", grab_input, "0"},
    {"GrabInput=yes\n", grab_input, "1"},
    {"ReverseStereo=1\n", reverse_stereo, "1"},
    {"ReverseStereo=-1\n", reverse_stereo, "0"},
    // Integers.
    {"MusicType=-2\n", music_type, "-2"},
    {"MusicType=99999999999\n", music_type, "1"},
    {"CMLevelMusicTrack1=7\n", track1, "7"},
    {"AspectX=16\nAspectY=9\n", aspect, "16:9"},
    // Keys are exact.
    {"digivolume=3\n", digi_volume, "8"},
    {" DigiVolume=3\n", digi_volume, "8"},
    {"DigiVolume =3\n", digi_volume, "8"},
    {"DigiVolumes=3\n", digi_volume, "8"},
    {"DigiVolume\n3\n", digi_volume, "8"},
    // Line ends of every kind; the last value wins.
    {"DigiVolume=1\r\nMusicVolume=2\r\n", music_volume, "2"},
    {"DigiVolume=1\rDigiVolume=4", digi_volume, "4"},
    // The last pilot: lower case, at most 8 characters, only a pilot
    // name's characters.
    {"LastPlayer=PILOT1\n", last_player, "pilot1"},
    {"LastPlayer=abcdefghijkl\n", last_player, "abcdefgh"},
    {"LastPlayer=Ace_-9\n", last_player, "ace_-9"},
    {"LastPlayer=pilot\nLastPlayer=\n", last_player, ""},
    {"LastPlayer=pilot\nLastPlayer=../x\n", last_player, "pilot"},
    {"LastPlayer=a b\n", last_player, ""},
    {"LastPlayer=/etc\n", last_player, ""},
    {"LastPlayer=p.plr\n", last_player, ""},
    // Texts that do not fit are ignored.
    {"LastMission=abcdefghijklmnopqrstuvwxy\n", last_mission, "abcdefghijklmnopqrstuvwxy"},
    {"LastMission=abcdefghijklmnopqrstuvwxyz\n", last_mission, ""},
    {"LastMission=a=b\n", last_mission, "a=b"},
    {"CMMiscMusic3=/music/menu.ogg\n", misc_music3, "/music/menu.ogg"},
    {fitting_path.c_str(), level_music_path_length, "4095"},
    {too_long_path.c_str(), level_music_path_length, "0"},
    // The display takes the resolution only from 320 x 200 up.
    {"ResolutionX=1024\nResolutionY=768\n", display, "1024x768"},
    {"ResolutionX=200\nResolutionY=480\n", display, "640x480"},
    {"ResolutionX=800\nResolutionY=199\n", display, "640x480"},
    {"ResolutionX=320\nResolutionY=200\n", display, "320x200"},
    // Gamma is applied at once; a bad value applies the previous one.
    {"GammaLevel=5\n", gamma, "5/5"},
    {"GammaLevel=5\nGammaLevel=x\n", gamma, "5/5"},
};
INSTANTIATE_TEST_SUITE_P(Cases, ConfigValue, testing::ValuesIn(value_cases));

TEST_F(ConfigFile, RoundTripKeepsEveryValue)
{
	// Nearly every setting gets a value other than its default, so a key that is not written or
	// not read back shows up as the default.
	GameCfg.DigiVolume = 3;
	GameCfg.MusicVolume = 7;
	GameCfg.ReverseStereo = true;
	GameCfg.OrigTrackOrder = true;
	GameCfg.MusicType = 2;
	GameCfg.CMLevelMusicPlayOrder = 1;
	CGameCfg.CMLevelMusicTrack = {{4, 9}};
	const std::string level_path = "/music/levels/" + std::string(3000, 'L');
	std::snprintf(CGameCfg.CMLevelMusicPath.data(), CGameCfg.CMLevelMusicPath.size(), "%s", level_path.c_str());
	for (unsigned i = 0; i < CFG_MISC_MUSIC_COUNT; ++i)
		std::snprintf(CGameCfg.CMMiscMusic[i].data(), CGameCfg.CMMiscMusic[i].size(), "/music/misc%u.ogg", i);
	// Set in the palette and not in GameCfg, because that is where the writer takes GammaLevel
	// from.
	vkc::gr_palette_set_gamma(6);
	// The callsign and the stored LastPlayer differ on purpose: the file must name the pilot now
	// playing, ace7, and not old.
	vks::Players[vks::Player_num].callsign = {'a', 'c', 'e', '7'};
	GameCfg.LastPlayer = {'o', 'l', 'd'};
	std::snprintf(CGameCfg.LastMission.data(), CGameCfg.LastMission.size(), "Deep Mines");
	Game_screen_mode = {1280, 1024};
	// A stale width that the writer must replace with the display's 1280.
	GameCfg.ResolutionX = 1;
	GameCfg.AspectX = 16;
	GameCfg.AspectY = 10;
	CGameCfg.WindowMode = true;
	CGameCfg.TexFilt = 2;
	CGameCfg.TexAnisotropy = true;
#if VK_GAME == 2
	GameCfg.MovieTexFilt = 1;
	GameCfg.MovieSubtitles = true;
#endif // VK_GAME == 2
	CGameCfg.VSync = true;
	GameCfg.Multisample = true;
	GameCfg.FPSIndicator = true;
	CGameCfg.Grabinput = false;
	ASSERT_EQ(WriteConfigFile(), 0);

	// The copy is taken before the clearing below and serves as the expected side for the CGameCfg
	// fields.
	const CCfg c_written = CGameCfg;
	// Settings, mode and gamma go back to start values, so what is checked afterwards can come
	// only from the file.
	CGameCfg = {};
	GameCfg = {};
	Game_screen_mode = {640, 480};
	vkc::gr_palette_set_gamma(0);
	ASSERT_EQ(ReadConfigFile(), 0);

	EXPECT_EQ(GameCfg.DigiVolume, 3);
	EXPECT_EQ(GameCfg.MusicVolume, 7);
	EXPECT_TRUE(GameCfg.ReverseStereo);
	EXPECT_TRUE(GameCfg.OrigTrackOrder);
	EXPECT_EQ(GameCfg.MusicType, 2);
	EXPECT_EQ(GameCfg.CMLevelMusicPlayOrder, 1);
	EXPECT_EQ(GameCfg.GammaLevel, 6);
	EXPECT_EQ(vkc::gr_palette_get_gamma(), 6);
	// The last pilot is the current one, not the one read at start-up.
	EXPECT_STREQ(GameCfg.LastPlayer.data(), "ace7");
	// The resolution is the display's.
	EXPECT_EQ(GameCfg.ResolutionX, 1280);
	EXPECT_EQ(GameCfg.ResolutionY, 1024);
	EXPECT_EQ(Game_screen_mode, (vkc::screen_mode{1280, 1024}));
	EXPECT_EQ(GameCfg.AspectX, 16);
	EXPECT_EQ(GameCfg.AspectY, 10);
#if VK_GAME == 2
	EXPECT_EQ(GameCfg.MovieTexFilt, 1);
	EXPECT_TRUE(GameCfg.MovieSubtitles);
#endif // VK_GAME == 2
	EXPECT_TRUE(GameCfg.Multisample);
	EXPECT_TRUE(GameCfg.FPSIndicator);
	EXPECT_EQ(CGameCfg.VSync, c_written.VSync);
	EXPECT_EQ(CGameCfg.Grabinput, c_written.Grabinput);
	EXPECT_EQ(CGameCfg.WindowMode, c_written.WindowMode);
	EXPECT_EQ(CGameCfg.TexFilt, c_written.TexFilt);
	EXPECT_EQ(CGameCfg.TexAnisotropy, c_written.TexAnisotropy);
	EXPECT_EQ(CGameCfg.CMLevelMusicTrack, c_written.CMLevelMusicTrack);
	EXPECT_EQ(CGameCfg.LastMission, c_written.LastMission);
	// A path longer than one formatted write is written whole.
	EXPECT_EQ(CGameCfg.CMLevelMusicPath.data(), level_path);
	EXPECT_EQ(CGameCfg.CMMiscMusic, c_written.CMMiscMusic);
}

TEST_F(ConfigFile, LastPilotStaysUntilAPilotIsChosen)
{
	// 12 is cut to 8, the default volume, so LastPlayer is the one line that differs from
	// default_file().
	ASSERT_EQ(read("LastPlayer=Pilot1\nDigiVolume=12\n"), 0);
	ASSERT_EQ(WriteConfigFile(), 0);
	std::string want = default_file();
	// 12 is the length of the replaced text, the line end included.
	want.replace(want.find("LastPlayer=\n"), 12, "LastPlayer=pilot1\n");
	EXPECT_EQ(written(), want);
}

TEST_F(ConfigFile, FailedWriteKeepsThePreviousFile)
{
	// A volume of 4 differs from the 8 the program would write, so the old file can be told from a
	// new one. It is not read here, which is why the last check expects the defaults.
	write("DigiVolume=4\n");
	{
		// Files may not grow past 64 bytes: the first lines are written,
		// then a write fails.
		rlimit old_limit;
		ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
		rlimit small = old_limit;
		// Just the soft limit is lowered, so the process may raise it again. The first four lines
		// take 60 bytes, and the fifth crosses the limit.
		small.rlim_cur = 64;
		// By default this signal ends the process. Ignored, it lets the write return an error that
		// WriteConfigFile can report.
		const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
		ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
		// The result is kept and checked after the limit is lifted, so that the test's own output
		// is not subject to it.
		const int result = WriteConfigFile();
		setrlimit(RLIMIT_FSIZE, &old_limit);
		std::signal(SIGXFSZ, old_handler);
		EXPECT_EQ(result, 1);
	}
	// The text is first written to a .new file that replaces the old one on success, so a failure
	// leaves the old file whole and the partial one is removed.
	EXPECT_EQ(written(), "DigiVolume=4\n");
	EXPECT_FALSE(std::filesystem::exists(m_dir / CONFIG_FILENAME ".new"));
	// The new file cannot be created.
	std::filesystem::create_directories(m_dir / CONFIG_FILENAME ".new/x");
	// The .new name is now a directory with an entry in it, so it can neither be opened as a file
	// nor removed like one.
	EXPECT_EQ(WriteConfigFile(), 1);
	EXPECT_EQ(written(), "DigiVolume=4\n");
	std::filesystem::remove_all(m_dir / CONFIG_FILENAME ".new");
	// Once it can be written, it replaces the old one.
	EXPECT_EQ(WriteConfigFile(), 0);
	EXPECT_EQ(written(), default_file());
}

} // namespace
