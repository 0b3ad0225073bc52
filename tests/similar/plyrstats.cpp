// Game 1's pilot statistics file and scrambled briefing picture (game-1
// build only): the encoding of one count, the file's round trip and its
// refusals, and the scrambled picture decoding to the pixels of its plain
// picture.
#include "vkconfig.h"

#if VK_GAME == 1
#include "baldguy.h"
#include "cargs.h"
#include "gen-credits.h"
#include "pcx.h"
#include "physfs-fixture.h"
#include "player.h"
#include "playsave.h"
#include "plyrstats.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

using namespace vkc;
using namespace vks;

namespace
{

// The table below fits one rule: the lead counts the bytes of the magnitude from 'A' for none, in
// lower case for a negative value, and each byte takes two characters. So 300 needs two bytes and
// gives 'C' with a body of 4, and -300 gives 'c' with 4.
struct stat_case
{
	int value;
	char lead;
	std::size_t body; // characters after the lead
};

std::ostream &operator<<(std::ostream &o, const stat_case &c)
{
	return o << c.value;
}

class StatEncoding : public testing::TestWithParam<stat_case>
{
};

TEST_P(StatEncoding, HasItsLeadAndLengthAndDecodesBack)
{
	const stat_case &c = GetParam();
	for (const char *key : {effcode1, effcode2, effcode3, effcode4})
	{
		const std::string e = encode_stat(c.value, key);
		ASSERT_FALSE(e.empty()) << c;
		EXPECT_EQ(e[0], c.lead) << c;
		EXPECT_EQ(e.size() - 1, c.body) << c;
		// 33 to 48 are sixteen printable characters, enough for four bits each, which agrees with
		// two characters per byte. A space is 32, so it can't be mistaken for part of the body.
		for (std::size_t i = 1; i < e.size(); ++i)
			EXPECT_TRUE(e[i] >= 33 && e[i] <= 48) << c << " character " << i;
		// No case uses 12345, so a decode that left the value alone would fail the comparison.
		int v = 12345;
		// The decoder hands back a position only when text follows the count, so a tail is added
		// here. The position must be the space itself, or the next count on a line would be read
		// from the wrong place.
		const std::string followed = e + " next";
		const char *const stop = decode_stat(followed.c_str(), v, key);
		EXPECT_EQ(v, c.value) << c;
		ASSERT_NE(stop, nullptr) << c;
		EXPECT_EQ(*stop, ' ') << c;
		// At the end of the text the value is set and no position comes back.
		v = 12345;
		EXPECT_EQ(decode_stat(e.c_str(), v, key), nullptr) << c;
		EXPECT_EQ(v, c.value) << c;
	}
}

// The cases cover each byte length from none to four. INT_MIN is listed because its magnitude,
// 2147483648, doesn't fit an int, so a plain negation in the encoder would overflow.
INSTANTIATE_TEST_SUITE_P(Counts, StatEncoding, testing::ValuesIn(std::vector<stat_case>{
                                                   {0, 'A', 0},
                                                   {1, 'B', 2},
                                                   {255, 'B', 2},
                                                   {300, 'C', 4},
                                                   {70000, 'D', 6},
                                                   {INT_MAX, 'E', 8},
                                                   {-5, 'b', 2},
                                                   {-300, 'c', 4},
                                                   {INT_MIN, 'e', 8},
                                               }));

// The parameterised runs are registered as Counts/StatEncoding, so a test filter on StatEncoding
// alone selects this test and not those.
TEST(StatEncoding, NegativeValuesUseTheKeyFromItsSecondCharacter)
{
	// The same magnitude with a key whose first character differs encodes
	// a negative value alike, a positive one not.
	const char a[18] = "Xbcdefghijklmnopq", b[18] = "Ybcdefghijklmnopq";
	// Each key is 17 letters and its terminator, differing in the first letter alone. For -5 that
	// letter must have no effect, while for 5 it must show in the result.
	EXPECT_EQ(encode_stat(-5, a), encode_stat(-5, b));
	EXPECT_NE(encode_stat(5, a), encode_stat(5, b));
	int v = 0;
	EXPECT_EQ(decode_stat("", v, a), nullptr);
	EXPECT_EQ(v, 0) << "an empty text leaves the value";
}

struct parse_case
{
	const char *what;
	std::string text;
	int kills, deaths;
};

std::ostream &operator<<(std::ostream &o, const parse_case &c)
{
	return o << c.what;
}

class StatsFile : public testing::TestWithParam<parse_case>
{
};

// The counts start at -1, so the 0, 0 expected of a refused text proves that the parser wrote both
// and did not simply return.
TEST_P(StatsFile, ReadsCountsOnlyWhenTheKeyLineAgrees)
{
	const parse_case &c = GetParam();
	int kills = -1, deaths = -1;
	plyr_stats_parse(c.text.data(), c.text.size(), kills, deaths);
	EXPECT_EQ(kills, c.kills) << c;
	EXPECT_EQ(deaths, c.deaths) << c;
}

// Changes the kills in a well-formed text and keeps the key line of the old count. With 3, 4 and
// 999, the leading "kills:3" is cut off by its length of 7 and "kills:999" put in its place. This
// relies on the text starting with the kills line.
std::string edited_kills(int kills, int deaths, int shown)
{
	std::string t = plyr_stats_text(kills, deaths);
	const std::string from = "kills:" + std::to_string(kills);
	return "kills:" + std::to_string(shown) + t.substr(from.size());
}

// The row with carriage returns borrows the key line that goes with 3 and 4, so it shows that line
// endings don't enter into the key. The edited row has a key line that is well formed but belongs
// to 3 kills, hence its zeros.
INSTANTIATE_TEST_SUITE_P(Files, StatsFile, testing::ValuesIn(std::vector<parse_case>{
                                               {"as written", plyr_stats_text(300, 7), 300, 7},
                                               {"zero counts", plyr_stats_text(0, 0), 0, 0},
                                               {"a negative count", plyr_stats_text(-5, 2), -5, 2},
                                               {"with carriage returns", "kills:3\r\ndeaths:4\r\n" + plyr_stats_text(3, 4).substr(plyr_stats_text(3, 4).find("key")), 3, 4},
                                               {"kills edited upwards", edited_kills(3, 4, 999), 0, 0},
                                               {"without the key line", "kills:3\ndeaths:4\n", 0, 0},
                                               {"zeros without the key line", "kills:0\ndeaths:0\n", 0, 0},
                                               {"a short key line", "kills:0\ndeaths:0\nkey:01 A A\n", 0, 0},
                                               {"another key version", "kills:0\ndeaths:0\nkey:02 A A A A\n", 0, 0},
                                               {"empty", "", 0, 0},
                                               {"no colons", "kills 3\ndeaths 4\nkey\n", 0, 0},
                                           }));

// The callsign and the directory switch are globals shared with other tests, so they are set
// before each test and put back after it. The callsign "pilot" is what makes the file name
// pilot.eff.
class StatsFiles : public vktest::physfs_test
{
      protected:
	callsign_t m_saved{};
	void SetUp() override
	{
		physfs_test::SetUp();
		m_saved = Players[Player_num].callsign;
		std::strcpy(Players[Player_num].callsign.data(), "pilot");
		CGameArg.SysUsePlayersDir = 0;
	}
	void TearDown() override
	{
		Players[Player_num].callsign = m_saved;
		CGameArg.SysUsePlayersDir = 0;
		physfs_test::TearDown();
	}
};

TEST_F(StatsFiles, WrittenCountsReadBackBesideThePilotOrInPlayers)
{
	for (const bool players_dir : {false, true})
	{
		// Any nonzero value has to count as on, so -8 is used: code comparing the switch with 1
		// would look in the wrong place.
		CGameArg.SysUsePlayersDir = players_dir ? static_cast<int8_t>(-8) : 0;
		if (players_dir)
			PHYSFS_mkdir("Players");
		// 12 takes one byte and 300 takes two, so swapped or shortened counts would show.
		PlayerCfg.NetlifeKills = 12;
		PlayerCfg.NetlifeKilled = 300;
		plyr_save_stats();
		EXPECT_TRUE(PHYSFS_exists(players_dir ? "Players/pilot.eff" : "pilot.eff")) << players_dir;
		// Overwriting both counts makes sure that the values checked next came from the file and
		// not from memory.
		PlayerCfg.NetlifeKills = PlayerCfg.NetlifeKilled = -1;
		plyr_read_stats();
		EXPECT_EQ(PlayerCfg.NetlifeKills, 12) << players_dir;
		EXPECT_EQ(PlayerCfg.NetlifeKilled, 300) << players_dir;
	}
}

TEST_F(StatsFiles, AMissingFileGivesZeroCounts)
{
	// Starting from 5 shows that a missing file sets the counts to zero instead of leaving them.
	int kills = 5, deaths = 5;
	plyr_read_stats_v(kills, deaths);
	EXPECT_EQ(kills, 0);
	EXPECT_EQ(deaths, 0);
}

TEST(ScrambledPicture, DecodesToThePixelsAndPaletteOfItsPlainPicture)
{
	const vkgen::bytes plain = vkgen::sample_scrambled_plain_picture();
	grs_main_bitmap want, got;
	palette_array_t want_palette{}, got_palette{};
	// The plain picture goes through the ordinary reader once, and its pixels and palette are the
	// reference for all three keys.
	ASSERT_EQ(pcx_read_bitmap(std::span<const uint8_t>(plain), "plain.pcx", want, want_palette), PCX_ERROR_NONE);
	// A key of 0 starts the stream at 255.
	for (const uint8_t key : {uint8_t{0x5a}, uint8_t{0}, uint8_t{1}})
	{
		const vkgen::bytes file = vkgen::scrambled_picture_file(plain, key);
		// The bytes are compared before the picture is loaded, so a failure here points to the
		// unscrambling and a later one to the loading.
		EXPECT_EQ(bald_guy_unscramble(file), std::vector<uint8_t>(plain.begin(), plain.end())) << int{key};
		grs_main_bitmap bm;
		ASSERT_EQ(bald_guy_load(std::span<const uint8_t>(file), BALDGUY_FILENAME, bm, got_palette), PCX_ERROR_NONE) << int{key};
		// The sizes must agree before the memcmp below, which takes its length from the reference
		// picture and would otherwise read past a smaller one.
		ASSERT_EQ(bm.bm_w, want.bm_w);
		ASSERT_EQ(bm.bm_h, want.bm_h);
		EXPECT_EQ(std::memcmp(bm.bm_data, want.bm_data, static_cast<std::size_t>(want.bm_w) * want.bm_h), 0) << int{key};
		EXPECT_EQ(got_palette, want_palette) << int{key};
	}
}

TEST(ScrambledPicture, DamagedFilesAreRefusedWithTheReadersCodes)
{
	const vkgen::bytes plain = vkgen::sample_scrambled_plain_picture();
	palette_array_t palette{};
	{
		// An unscrambled file: its bytes read as noise, no PCX header.
		grs_main_bitmap bm;
		EXPECT_NE(bald_guy_load(std::span<const uint8_t>(plain), BALDGUY_FILENAME, bm, palette), PCX_ERROR_NONE);
	}
	{
		// Cut in its pixels (the cut is at the file's start, where the
		// scrambled form keeps the plain picture's end).
		vkgen::bytes file = vkgen::scrambled_picture_file(plain, 7);
		// Removing the first half takes away the end of the plain picture and leaves its
		// beginning, where the header is. The refusal then comes from pixels that run out.
		file.erase(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() / 2));
		grs_main_bitmap bm;
		EXPECT_NE(bald_guy_load(std::span<const uint8_t>(file), BALDGUY_FILENAME, bm, palette), PCX_ERROR_NONE);
	}
	// A PCX header is 128 bytes, so none of these lengths can hold one. Length 0 also covers a
	// file without even a first byte to look at.
	for (const std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{50}})
	{
		const vkgen::bytes file(n, 0);
		grs_main_bitmap bm;
		EXPECT_NE(bald_guy_load(std::span<const uint8_t>(file), BALDGUY_FILENAME, bm, palette), PCX_ERROR_NONE) << n;
	}
}

} // namespace
#endif // VK_GAME == 1
