/*
 * The configuration file "vornask.cfg": one key=value line per setting, keys
 * case-sensitive, values decimal integers or text to the end of the line.
 * Lines without "=" and unknown keys are ignored; a value that does not
 * parse, is out of range or is too long leaves its field as it was.
 */
#include "config.h"
#include "console.h"
#include "palette.h"
#include "physfsx.h"
#include "physfsx-atomic.h"
#include "gr.h"
#include "player.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>
#include <memory>
#include <string>
#include <string_view>

Cfg GameCfg;

namespace
{

// The keys, as the file spells them.
constexpr char DigiVolumeStr[] = "DigiVolume";
constexpr char MusicVolumeStr[] = "MusicVolume";
constexpr char ReverseStereoStr[] = "ReverseStereo";
constexpr char OrigTrackOrderStr[] = "OrigTrackOrder";
constexpr char MusicTypeStr[] = "MusicType";
constexpr char CMLevelMusicPlayOrderStr[] = "CMLevelMusicPlayOrder";
constexpr char CMLevelMusicTrack0Str[] = "CMLevelMusicTrack0";
constexpr char CMLevelMusicTrack1Str[] = "CMLevelMusicTrack1";
constexpr char CMLevelMusicPathStr[] = "CMLevelMusicPath";
constexpr const char *CMMiscMusicStr[CFG_MISC_MUSIC_COUNT] = {"CMMiscMusic0", "CMMiscMusic1", "CMMiscMusic2", "CMMiscMusic3", "CMMiscMusic4"};
constexpr char GammaLevelStr[] = "GammaLevel";
constexpr char LastPlayerStr[] = "LastPlayer";
constexpr char LastMissionStr[] = "LastMission";
constexpr char ResolutionXStr[] = "ResolutionX";
constexpr char ResolutionYStr[] = "ResolutionY";
constexpr char AspectXStr[] = "AspectX";
constexpr char AspectYStr[] = "AspectY";
constexpr char WindowModeStr[] = "WindowMode";
constexpr char TexFiltStr[] = "TexFilt";
constexpr char TexAnisotropyStr[] = "TexAnisotropy";
#if VK_GAME == 2
constexpr char MovieTexFiltStr[] = "MovieTexFilt";
constexpr char MovieSubtitlesStr[] = "MovieSubtitles";
#endif // VK_GAME == 2
constexpr char VSyncStr[] = "VSync";
constexpr char MultisampleStr[] = "Multisample";
constexpr char FPSIndicatorStr[] = "FPSIndicator";
constexpr char GrabInputStr[] = "GrabInput";

// The largest volume the sound and music layers take.
constexpr uint8_t MAX_VOLUME = 8;
// The smallest display that a configured resolution may ask for.
constexpr int MIN_RESOLUTION_X = 320;
constexpr int MIN_RESOLUTION_Y = 200;

// The file is written under its name with this ending and renamed over the
// old one only when every write succeeded.
constexpr char CONFIG_TEMP_SUFFIX[] = ".new";

// A value is read only when it holds digits and nothing after them.
bool parse_unsigned(const char *value, unsigned long &out)
{
	char *end;
	errno = 0;
	out = std::strtoul(value, &end, 10);
	return end != value && !*end && errno != ERANGE;
}

bool parse_long(const char *value, long &out)
{
	char *end;
	errno = 0;
	out = std::strtol(value, &end, 10);
	return end != value && !*end && errno != ERANGE;
}

// Store 0 or 1; anything else is refused.
bool convert_bool(bool &b, const char *value)
{
	unsigned long v;
	if (!parse_unsigned(value, v) || v > 1)
		return false;
	b = v;
	return true;
}

bool convert_uint8(uint8_t &b, const char *value)
{
	unsigned long v;
	if (!parse_unsigned(value, v) || v > UINT8_MAX)
		return false;
	b = static_cast<uint8_t>(v);
	return true;
}

} // namespace

bool convert_integer(int &i, const char *value)
{
	long v;
	if (!parse_long(value, v) || v < INT_MIN || v > INT_MAX)
		return false;
	i = static_cast<int>(v);
	return true;
}

bool convert_integer(bool &b, const char *value)
{
	return convert_bool(b, value);
}

namespace
{

template <typename T>
bool convert_fitting(T &target, const char *value)
{
	if constexpr (std::is_signed_v<T>)
	{
		long v;
		if (!parse_long(value, v) || v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
			return false;
		target = static_cast<T>(v);
	}
	else
	{
		unsigned long v;
		if (!parse_unsigned(value, v) || value[0] == '-' || v > std::numeric_limits<T>::max())
			return false;
		target = static_cast<T>(v);
	}
	return true;
}

} // namespace

bool convert_integer(uint8_t &target, const char *value)
{
	return convert_fitting(target, value);
}

bool convert_integer(int16_t &target, const char *value)
{
	return convert_fitting(target, value);
}

bool convert_integer(uint16_t &target, const char *value)
{
	return convert_fitting(target, value);
}

bool convert_integer(uint32_t &target, const char *value)
{
	return convert_fitting(target, value);
}

namespace
{

template <std::size_t N>
void copy_if_fits(std::array<char, N> &dst, const char *value)
{
	const std::size_t len = std::strlen(value);
	if (len >= N)
		return;
	std::memcpy(dst.data(), value, len + 1);
}

// Whether c may appear in a pilot's name (the characters the new-pilot
// prompt accepts, once lower-cased).
bool pilot_name_char(char c)
{
	return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The last pilot becomes part of a file name: it is taken only when every
// character it keeps may appear in a pilot's name.
void set_last_player(const char *value)
{
	std::array<char, 9> name{};
	for (std::size_t i = 0; i < name.size() - 1 && value[i]; ++i)
	{
		char c = value[i];
		if (c >= 'A' && c <= 'Z')
			c = static_cast<char>(c - 'A' + 'a');
		if (!pilot_name_char(c))
		{
			con_printf(CON_URGENT, "%s: ignoring %s \"%s\": a pilot name holds only letters, digits, '_' and '-'", CONFIG_FILENAME, LastPlayerStr, value);
			return;
		}
		name[i] = c;
	}
	GameCfg.LastPlayer = name;
}

void store_value(const std::string_view key, const char *value)
{
	if (key == DigiVolumeStr)
		convert_uint8(GameCfg.DigiVolume, value);
	else if (key == MusicVolumeStr)
		convert_uint8(GameCfg.MusicVolume, value);
	else if (key == ReverseStereoStr)
		convert_bool(GameCfg.ReverseStereo, value);
	else if (key == OrigTrackOrderStr)
		convert_bool(GameCfg.OrigTrackOrder, value);
	else if (key == MusicTypeStr)
		convert_integer(GameCfg.MusicType, value);
	else if (key == CMLevelMusicPlayOrderStr)
		convert_integer(GameCfg.CMLevelMusicPlayOrder, value);
	else if (key == CMLevelMusicTrack0Str)
		convert_integer(CGameCfg.CMLevelMusicTrack[0], value);
	else if (key == CMLevelMusicTrack1Str)
		convert_integer(CGameCfg.CMLevelMusicTrack[1], value);
	else if (key == CMLevelMusicPathStr)
		copy_if_fits(CGameCfg.CMLevelMusicPath, value);
	else if (key == GammaLevelStr)
	{
		convert_integer(GameCfg.GammaLevel, value);
		vkc::gr_palette_set_gamma(GameCfg.GammaLevel);
	}
	else if (key == LastPlayerStr)
		set_last_player(value);
	else if (key == LastMissionStr)
		copy_if_fits(CGameCfg.LastMission, value);
	else if (key == ResolutionXStr)
		convert_integer(GameCfg.ResolutionX, value);
	else if (key == ResolutionYStr)
		convert_integer(GameCfg.ResolutionY, value);
	else if (key == AspectXStr)
		convert_integer(GameCfg.AspectX, value);
	else if (key == AspectYStr)
		convert_integer(GameCfg.AspectY, value);
	else if (key == WindowModeStr)
		convert_integer(CGameCfg.WindowMode, value);
	else if (key == TexFiltStr)
		convert_integer(CGameCfg.TexFilt, value);
	else if (key == TexAnisotropyStr)
		convert_integer(CGameCfg.TexAnisotropy, value);
#if VK_GAME == 2
	else if (key == MovieTexFiltStr)
		convert_integer(GameCfg.MovieTexFilt, value);
	else if (key == MovieSubtitlesStr)
		convert_integer(GameCfg.MovieSubtitles, value);
#endif // VK_GAME == 2
	else if (key == VSyncStr)
		convert_integer(CGameCfg.VSync, value);
	else if (key == MultisampleStr)
		convert_integer(GameCfg.Multisample, value);
	else if (key == FPSIndicatorStr)
		convert_integer(GameCfg.FPSIndicator, value);
	else if (key == GrabInputStr)
		convert_integer(CGameCfg.Grabinput, value);
	else
	{
		for (std::size_t i = 0; i < CFG_MISC_MUSIC_COUNT; ++i)
			if (key == CMMiscMusicStr[i])
			{
				copy_if_fits(CGameCfg.CMMiscMusic[i], value);
				break;
			}
	}
}

// Writes the lines of the file; the file remembers whether any write
// failed.
class config_writer
{
      public:
	explicit config_writer(PHYSFSX_atomic_file &f)
	    : m_file(f) {}
	void integer(const char *key, int value)
	{
		m_file.printf("%s=%d\n", key, value);
	}
	// Text values are written whole: a music path may be longer than one
	// formatted write takes.
	void text(const char *key, const char *value)
	{
		m_file.write(key, std::strlen(key));
		m_file.write("=", 1);
		m_file.write(value, std::strlen(value));
		m_file.write("\n", 1);
	}

      private:
	PHYSFSX_atomic_file &m_file;
};

} // namespace

int ReadConfigFile()
{
	CGameCfg = {};
	GameCfg = {};

	const RAIIPHYSFS_File f = PHYSFSX_openReadBuffered(CONFIG_FILENAME);
	if (!f)
		return 1;

	// The whole file at once, then line by line in memory: each line costs
	// its own length. A line ends at a line feed, a carriage return (with an
	// optional line feed behind it) or a zero byte.
	std::string text;
	{
		char chunk[4096];
		PHYSFS_sint64 got;
		while ((got = PHYSFS_readBytes(f, chunk, sizeof(chunk))) > 0)
			text.append(chunk, static_cast<std::size_t>(got));
	}
	for (std::size_t at = 0; at < text.size();)
	{
		const std::size_t end = std::min(text.find_first_of(std::string_view("\n\r\0", 3), at), text.size());
		std::size_t next = end + 1;
		if (end < text.size() && text[end] == '\r' && next < text.size() && text[next] == '\n')
			++next;
		const std::string_view line(text.data() + at, end - at);
		const std::size_t eq = line.find('=');
		if (eq != std::string_view::npos)
		{
			// The value is a zero-terminated text: it ends at the line end.
			const std::string value(line.substr(eq + 1));
			store_value(line.substr(0, eq), value.c_str());
		}
		at = next;
	}

	if (GameCfg.DigiVolume > MAX_VOLUME)
		GameCfg.DigiVolume = MAX_VOLUME;
	if (GameCfg.MusicVolume > MAX_VOLUME)
		GameCfg.MusicVolume = MAX_VOLUME;
	if (GameCfg.ResolutionX >= MIN_RESOLUTION_X && GameCfg.ResolutionY >= MIN_RESOLUTION_Y)
	{
		vkc::Game_screen_mode.width = static_cast<uint16_t>(GameCfg.ResolutionX);
		vkc::Game_screen_mode.height = static_cast<uint16_t>(GameCfg.ResolutionY);
	}
	return 0;
}

int WriteConfigFile()
{
	GameCfg.GammaLevel = vkc::gr_palette_get_gamma();

	if (!PHYSFS_getWriteDir())
		return 1;
	PHYSFSX_atomic_file f(CONFIG_FILENAME, CONFIG_TEMP_SUFFIX);
	if (!f.is_open())
	{
		con_printf(CON_URGENT, "Cannot write %s: %s", CONFIG_FILENAME, f.error());
		return 1;
	}
	{
		config_writer w(f);
		w.integer(DigiVolumeStr, GameCfg.DigiVolume);
		w.integer(MusicVolumeStr, GameCfg.MusicVolume);
		w.integer(ReverseStereoStr, GameCfg.ReverseStereo);
		w.integer(OrigTrackOrderStr, GameCfg.OrigTrackOrder);
		w.integer(MusicTypeStr, GameCfg.MusicType);
		w.integer(CMLevelMusicPlayOrderStr, GameCfg.CMLevelMusicPlayOrder);
		w.integer(CMLevelMusicTrack0Str, CGameCfg.CMLevelMusicTrack[0]);
		w.integer(CMLevelMusicTrack1Str, CGameCfg.CMLevelMusicTrack[1]);
		w.text(CMLevelMusicPathStr, CGameCfg.CMLevelMusicPath.data());
		for (std::size_t i = 0; i < CFG_MISC_MUSIC_COUNT; ++i)
			w.text(CMMiscMusicStr[i], CGameCfg.CMMiscMusic[i].data());
		w.integer(GammaLevelStr, GameCfg.GammaLevel);
		// The current pilot; before any pilot is chosen, the one remembered
		// from the last run stays.
		const char *const callsign = vks::Players[vks::Player_num].callsign.data();
		w.text(LastPlayerStr, *callsign ? callsign : GameCfg.LastPlayer.data());
		w.text(LastMissionStr, CGameCfg.LastMission.data());
		w.integer(ResolutionXStr, vkc::Game_screen_mode.width);
		w.integer(ResolutionYStr, vkc::Game_screen_mode.height);
		w.integer(AspectXStr, GameCfg.AspectX);
		w.integer(AspectYStr, GameCfg.AspectY);
		w.integer(WindowModeStr, CGameCfg.WindowMode);
		w.integer(TexFiltStr, CGameCfg.TexFilt);
		w.integer(TexAnisotropyStr, CGameCfg.TexAnisotropy);
#if VK_GAME == 2
		w.integer(MovieTexFiltStr, GameCfg.MovieTexFilt);
		w.integer(MovieSubtitlesStr, GameCfg.MovieSubtitles);
#endif // VK_GAME == 2
		w.integer(VSyncStr, CGameCfg.VSync);
		w.integer(MultisampleStr, GameCfg.Multisample);
		w.integer(FPSIndicatorStr, GameCfg.FPSIndicator);
		w.integer(GrabInputStr, CGameCfg.Grabinput);
	}
	switch (f.commit())
	{
	case PHYSFSX_write_result::ok:
		return 0;
	case PHYSFSX_write_result::replacing:
		con_printf(CON_URGENT, "Cannot replace %s: %s", CONFIG_FILENAME, f.error());
		return 1;
	default:
		con_printf(CON_URGENT, "Cannot write %s: %s", CONFIG_FILENAME, f.error());
		return 1;
	}
}
