// Pilot files: the bytes of a new pilot, files of either byte order and of
// older versions read back, every refused file reported (never fatal), the
// clamps on what a file gives, the options file, the netgame profile and
// the files written through the file layer.
#include "args.h"
#include "gen-pilot.h"
#include "kconfig.h"
#include "physfs-fixture.h"
#include "pilot-bytes.h"
#include "player.h"
#include "playsave.h"
#include "text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

using namespace vks;
using vktest::default_pilot;
using vktest::plr_bytes;

// A pilot with every field the ".plr" keeps away from its default.
vkgen::pilot_file changed_pilot(bool swapped)
{
	vkgen::pilot_file p = default_pilot();
	p.swapped = swapped;
	p.difficulty = 3;
	p.auto_leveling = 0;
	p.cockpit = 2;
	p.missile_view = 2;
	p.headlight = 0;
	p.guided_big = 1;
	// The middle name has nine characters, which is why the reading test compares exactly nine and
	// does not count on a terminator.
	p.levels = {{"", 4}, {"mymission", 7}, {"other", 2}};
	p.macros = {"one", "two", "three", "four"};
	p.keys[0][0] = 0x11;
	p.keys[1][0] = 5;
	p.keys[2][0] = 2;
	p.control_type = 3;
	p.primary_order = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 255};
	p.secondary_order = {255, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
	p.cockpit_views = {2, 3};
	p.kills = 12;
	p.killed = 34;
	// The check value must be computed from the same two numbers as kills and killed above. If one
	// of them changes alone, game 2 reads the file as cheated and zeroes both counts.
	p.integrity = plr_integrity(12, 34);
	p.guidebot_name = "BUDDY";
	return p;
}

player_config defaults()
{
	// This resets the global PlayerCfg and hands back a copy, so each call also discards whatever
	// a test had put into the global.
	new_player_config();
	return PlayerCfg;
}

// What a ".plr" reads into, from the defaults.
struct read_back
{
	plr_read_result r;
	player_config cfg;
};
read_back read(const vkgen::bytes &file)
{
	// The settings start as the defaults and plr_read works on top of them, so a field that the
	// file's version does not supply keeps its default. The guide robot name of a version 17 file
	// is checked this way.
	read_back b{{}, defaults()};
	b.r = plr_read(file, b.cfg);
	return b;
}

TEST(PilotFile, ANewPilotIsWrittenAsLaidOut)
{
	const vkgen::bytes expected = plr_bytes(default_pilot());
	const std::vector<uint8_t> written = plr_write(defaults());
	// The sizes must agree before the loop, since it indexes both arrays by the length of one. The
	// assertion inside the loop stops at the first offset that differs, which points to the field
	// that moved.
	ASSERT_EQ(written.size(), expected.size());
	for (std::size_t i = 0; i < written.size(); ++i)
		ASSERT_EQ(written[i], expected[i]) << "at offset " << i;
}

TEST(PilotFile, ANewPilotReadsBackAsTheDefaults)
{
	const read_back b = read(plr_write(defaults()));
	ASSERT_EQ(b.r.result, 0) << b.r.message;
	// The two configurations are compared by writing both out again, so a field that neither the
	// ".plr" nor the ".plx" carries is not compared here.
	EXPECT_EQ(plr_write(b.cfg), plr_write(defaults()));
	EXPECT_EQ(plx_write(b.cfg), plx_write(defaults()));
}

class PilotByteOrder : public testing::TestWithParam<bool>
{
};

TEST_P(PilotByteOrder, ReadsTheSameSettings)
{
	// The same settings are laid out once in native and once in reversed byte order. Everything
	// below must hold for both; only the swapped flag in the result may tell them apart.
	const read_back b = read(plr_bytes(changed_pilot(GetParam())));
	ASSERT_EQ(b.r.result, 0) << b.r.message;
	EXPECT_EQ(b.r.swapped, GetParam());
	EXPECT_FALSE(b.r.cheated);
	const player_config &c = b.cfg;
	EXPECT_EQ(c.DefaultDifficulty, 3);
	EXPECT_EQ(c.AutoLeveling, 0);
	ASSERT_EQ(c.NHighestLevels, 3);
	EXPECT_STREQ(std::string(c.HighestLevels[1].Shortname.data(), 9).c_str(), "mymission");
	EXPECT_EQ(c.HighestLevels[1].LevelNum, 7);
	EXPECT_EQ(c.HighestLevels[2].LevelNum, 2);
	EXPECT_STREQ(c.NetworkMessageMacro[2].data(), "three");
	EXPECT_EQ(c.KeySettings[0][0], 0x11);
	EXPECT_EQ(c.KeySettings[1][0], 5);
	EXPECT_EQ(c.KeySettings[2][0], 2);
	EXPECT_EQ(c.ControlType, 3);
#if VK_GAME == 2
	// The file gives one cockpit value, 2, and both entries of CockpitMode must receive it. The
	// guide robot name further down likewise lands in two fields.
	EXPECT_EQ(c.CockpitMode[0], 2);
	EXPECT_EQ(c.CockpitMode[1], 2);
	EXPECT_EQ(c.MissileViewEnabled, MissileViewMode::EnabledSelfAndAllies);
	EXPECT_EQ(c.HeadlightActiveDefault, 0);
	EXPECT_EQ(c.GuidedInBigWindow, 1);
	EXPECT_EQ(c.PrimaryOrder, (weapon_order{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 255}));
	EXPECT_EQ(c.SecondaryOrder, (weapon_order{255, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
	EXPECT_EQ(c.Cockpit3DView[1], 3);
	EXPECT_EQ(c.NetlifeKills, 12);
	EXPECT_EQ(c.NetlifeKilled, 34);
	EXPECT_STREQ(c.GuidebotName.data(), "BUDDY");
	EXPECT_STREQ(c.GuidebotNameReal.data(), "BUDDY");
#endif // VK_GAME == 2
}

INSTANTIATE_TEST_SUITE_P(BothOrders, PilotByteOrder, testing::Bool(), [](const auto &info)
                         { return info.param ? "swapped" : "native"; });

TEST(PilotFile, WrittenSettingsReadBack)
{
	player_config cfg = defaults();
	// Exchanging two entries keeps each weapon and the marker present once, so the order stays
	// valid and is not replaced by the fallback when read.
	std::swap(cfg.PrimaryOrder[0], cfg.PrimaryOrder[2]);
	// The text has exactly 34 characters, the longest macro that is kept whole; one of 35 loses
	// its last character.
	std::snprintf(cfg.NetworkMessageMacro[0].data(), MAX_MESSAGE_LEN, "%s", "a macro of thirty-four characters!");
	cfg.KeySettings[0][4] = 0x20;
	cfg.NHighestLevels = 2;
	// Only the three letters are copied, without a terminator, so the rest of the name field keeps
	// the bytes the defaults put there.
	std::memcpy(cfg.HighestLevels[1].Shortname.data(), "abc", 3);
	cfg.HighestLevels[1].LevelNum = 9;
	const read_back b = read(plr_write(cfg));
	ASSERT_EQ(b.r.result, 0) << b.r.message;
	EXPECT_EQ(plr_write(b.cfg), plr_write(cfg));
	// Comparing the written bytes alone would miss a macro cut by the writer, as both sides would
	// be cut alike. The text itself is therefore checked too.
	EXPECT_STREQ(b.cfg.NetworkMessageMacro[0].data(), "a macro of thirty-four characters!");
}

// A refused file: how to break a good one, and the start of the message.
struct bad_file_case
{
	const char *name;
	// A plain function pointer, so only lambdas without captures fit. The bytes are built when the
	// test runs, not when the table is initialised.
	vkgen::bytes (*make)();
	const char *message; // empty: a game text
};

std::ostream &operator<<(std::ostream &os, const bad_file_case &c)
{
	return os << c.name;
}

vkgen::bytes cut(vkgen::bytes b, std::size_t n)
{
	// The minimum keeps resize from lengthening a file that is already shorter than n, which would
	// pad it with zeros instead of cutting it.
	b.resize(std::min(n, b.size()));
	return b;
}

class PilotBadFile : public testing::TestWithParam<bad_file_case>
{
};

TEST_P(PilotBadFile, IsRefusedWithItsMessage)
{
	const read_back b = read(GetParam().make());
	EXPECT_EQ(b.r.result, -1);
	// A search with rfind limited to position 0 succeeds only if the message begins with the given
	// text, so details after it may vary. Refusals that use a game text are recognised by a text
	// number of 0 or more instead.
	if (*GetParam().message)
		EXPECT_EQ(b.r.message.rfind(GetParam().message, 0), 0u) << b.r.message;
	else
		EXPECT_GE(b.r.text, 0) << b.r.message;
}

// A file cut short: game 1 tells by the size before reading on.
constexpr const char *cut_message = VK_GAME == 1 ? "Error invalid or unknown" : "Error reading PLR file";

// In game 1 a file of 5 bytes still fails as a read error while one of 30 fails on its size, so
// the size is judged only after the first fields are read; one extra byte is refused as well. In
// game 2 versions 16 and 25 lie just outside the range the other tests read, 17 to 24.
const bad_file_case bad_files[] = {
    {"empty", []
     { return vkgen::bytes{}; },
     "Error reading PLR file"},
    {"no_version", []
     { return cut(plr_bytes(default_pilot()), 5); },
     "Error reading PLR file"},
    {"signature", []
     { auto p = default_pilot(); p.signature = 0x12345678; return plr_bytes(p); },
     "Invalid player file"},
    {"cut_in_levels", []
     { return cut(plr_bytes(changed_pilot(false)), 30); },
     cut_message},
    {"cut_in_bindings", []
     { return cut(plr_bytes(default_pilot()), 300); },
     cut_message},
    {"cut_before_end", []
     { auto b = plr_bytes(default_pilot()); b.pop_back(); return b; },
     cut_message},
#if VK_GAME == 2
    {"version_16", []
     { auto p = default_pilot(); p.version = 16; return plr_bytes(p); },
     ""},
    {"version_25", []
     { auto p = default_pilot(); p.version = 25; return plr_bytes(p); },
     "Invalid player file"},
    {"cut_in_counts", []
     { return cut(plr_bytes(default_pilot()), 690); },
     "Error reading PLR file"},
    {"cut_in_name", []
     { return cut(plr_bytes(default_pilot()), 700); },
     "Error reading PLR file"},
#else
    {"first_version_3", []
     { auto p = default_pilot(); p.version = 3; return plr_bytes(p); },
     "Error invalid or unknown"},
    {"first_version_9", []
     { auto p = default_pilot(); p.version = 9; return plr_bytes(p); },
     "Error invalid or unknown"},
    {"second_version_15", []
     { auto p = default_pilot(); p.second_version = 15; return plr_bytes(p); },
     ""},
    {"size_unknown", []
     { auto b = plr_bytes(default_pilot()); b.push_back(0); return b; },
     "Error invalid or unknown"},
    {"old_saved_game", []
     { auto p = default_pilot(); p.saved_game_name = "my game"; return plr_bytes(p); },
     "old save game not supported"},
#endif // VK_GAME == 2
};

INSTANTIATE_TEST_SUITE_P(Cases, PilotBadFile, testing::ValuesIn(bad_files), [](const auto &info)
                         { return std::string(info.param.name); });

struct order_case
{
	weapon_order order;
	bool kept;
};

std::ostream &operator<<(std::ostream &os, const order_case &c)
{
	for (const int w : c.order)
		os << w << ' ';
	return os;
}

class WeaponOrder : public testing::TestWithParam<order_case>
{
};

TEST_P(WeaponOrder, InvalidOrdersFallBack)
{
	// The check repairs its argument in place, so it works on a copy and the parameter stays
	// available for the comparison.
	weapon_order o = GetParam().order;
	check_weapon_reorder(o);
	weapon_order fallback{};
	// The fallback is the marker 255 followed by the weapons in rising order: 255, 0, 1 up to 9
	// with eleven entries, or up to 4 with six. The size of weapon_order decides which.
	fallback[0] = 255;
	for (std::size_t i = 1; i < fallback.size(); ++i)
		fallback[i] = static_cast<uint8_t>(i - 1);
	EXPECT_EQ(o, GetParam().kept ? GetParam().order : fallback);
}

#if VK_GAME == 2
// A valid order holds each weapon from 0 to 9 once and the marker 255 once, in any position. In
// the last row the second marker takes the place of weapon 0, so a weapon is missing as well.
const order_case orders[] = {
    {{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 255}, true},
    {{255, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, true},
    {{9, 9, 7, 6, 5, 4, 3, 2, 1, 0, 255}, false}, // a weapon twice
    {{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 10}, false},  // no marker
    {{9, 8, 7, 6, 5, 4, 3, 2, 1, 255, 255}, false},
};
#else
// With five weapons the numbers run from 0 to 4, so the 5 in the last row is out of range even
// though nothing is repeated.
const order_case orders[] = {
    {{4, 3, 2, 1, 0, 255}, true},
    {{4, 4, 2, 1, 0, 255}, false},
    {{4, 3, 2, 1, 5, 255}, false},
};
#endif // VK_GAME == 2

INSTANTIATE_TEST_SUITE_P(Orders, WeaponOrder, testing::ValuesIn(orders));

#if VK_GAME == 2
TEST(PilotFile, ADuplicateOrderInTheFileFallsBack)
{
	auto p = default_pilot();
	// Weapon 6 appears twice and weapon 2 is missing. The file is still accepted, only this order
	// is replaced, and the primary order is left alone.
	p.secondary_order = {9, 8, 4, 3, 1, 5, 0, 255, 7, 6, 6};
	const read_back b = read(plr_bytes(p));
	ASSERT_EQ(b.r.result, 0) << b.r.message;
	EXPECT_EQ(b.cfg.SecondaryOrder, (weapon_order{255, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
	EXPECT_EQ(b.cfg.PrimaryOrder, defaults().PrimaryOrder);
}

// The lifetime counts by version: kept without a check value before 23,
// zeroed when the check value does not match.
struct counts_case
{
	uint16_t version;
	uint32_t integrity_delta;
	int kills, killed;
	bool cheated;
};

std::ostream &operator<<(std::ostream &os, const counts_case &c)
{
	return os << "version " << c.version << " integrity+" << c.integrity_delta;
}

class PilotCounts : public testing::TestWithParam<counts_case>
{
};

TEST_P(PilotCounts, AreCheckedFromVersion23)
{
	auto p = changed_pilot(false);
	p.version = GetParam().version;
	// The delta is added to a check value that matches 12 and 34, so 0 keeps it right and any
	// other delta in the table breaks it.
	p.integrity += GetParam().integrity_delta;
	const read_back b = read(plr_bytes(p));
	ASSERT_EQ(b.r.result, 0) << b.r.message;
	EXPECT_EQ(b.cfg.NetlifeKills, GetParam().kills);
	EXPECT_EQ(b.cfg.NetlifeKilled, GetParam().killed);
	EXPECT_EQ(b.r.cheated, GetParam().cheated);
}

// Zero counts have two causes here. In versions 23 and 24 a wrong check value clears them and sets
// cheated; in versions 21 and 17 they stay zero with cheated false, although the pilot was given
// 12 and 34.
const counts_case counts[] = {
    {24, 0, 12, 34, false},
    {24, 1, 0, 0, true},
    {23, 0, 12, 34, false},
    {23, 5, 0, 0, true},
    {22, 0, 12, 34, false},
    {21, 0, 0, 0, false},
    {17, 0, 0, 0, false},
};

INSTANTIATE_TEST_SUITE_P(Versions, PilotCounts, testing::ValuesIn(counts));

TEST(PilotFile, Version17KeepsTheDefaultGuideRobotName)
{
	auto p = changed_pilot(true);
	p.version = 17;
	const read_back b = read(plr_bytes(p));
	ASSERT_EQ(b.r.result, 0) << b.r.message;
	// The pilot was given the name BUDDY, so the default showing up means the name was not taken
	// from a file of this version. The binding checked next still comes from the file.
	EXPECT_STREQ(b.cfg.GuidebotName.data(), "GUIDE-BOT");
	EXPECT_EQ(b.cfg.KeySettings[2][0], 2);
}
#endif // VK_GAME == 2

TEST(PilotFile, MoreHighestLevelsThanTheTableHoldsAreCut)
{
	auto p = default_pilot();
	// Three entries more than the table holds must be passed over without being stored. The read
	// still succeeds, and the count stops at the table size so that later loops over it stay
	// inside.
	p.levels.assign(MAX_MISSIONS + 3, {"m", 2});
	p.levels.back() = {"last", 9};
	const read_back b = read(plr_bytes(p));
	ASSERT_EQ(b.r.result, 0) << b.r.message;
	EXPECT_EQ(b.cfg.NHighestLevels, MAX_MISSIONS);
}

TEST(PilotFile, AMacroFillingItsFieldIsCut)
{
	auto p = default_pilot();
	// With 35 characters the field has no room for a terminator. The reader gives up the last
	// character for one, leaving 34.
	p.macros[1] = std::string(35, 'x');
	const read_back b = read(plr_bytes(p));
	ASSERT_EQ(b.r.result, 0) << b.r.message;
	EXPECT_EQ(std::string(b.cfg.NetworkMessageMacro[1].data()), std::string(34, 'x'));
}

// Options files: a value and where it lands.
struct plx_case
{
	const char *name;
	std::string text;
	int player_config::*field; // or null: check by the lambda
	int expected;
};

std::ostream &operator<<(std::ostream &os, const plx_case &c)
{
	return os << c.name;
}

class PilotOptions : public testing::TestWithParam<plx_case>
{
};

TEST_P(PilotOptions, ReadsWithClamps)
{
	player_config cfg = defaults();
	plx_read(GetParam().text, cfg);
	// Reading and clamping are separate calls, and the expected values in the table are those
	// after both.
	clamp_player_config(cfg);
	// The member pointer is followed without a test, so a row in the table has to name an int
	// member.
	EXPECT_EQ(cfg.*GetParam().field, GetParam().expected) << GetParam().text;
}

// An "[end]" inside a section closes just that section, so the "[cockpit]" after "[colours]" is
// still read. An "[end]" outside a section ends the whole file, so the retsize=2 after it is
// ignored. A number is taken up to the first character that does not belong to it: "0 and more"
// gives 0.
const plx_case plx_cases[] = {
    {"retsize", "[cockpit]\nretsize=3\n[end]\n", &player_config::ReticleSize, 3},
    {"retsize_clamped", "[cockpit]\nretsize=1000\n[end]\n", &player_config::ReticleSize, RETICLE_SIZE_MAX},
    {"fsdead_clamped", "[mouse]\nfsdead=64\n[end]\n", &player_config::MouseFSDead, MOUSE_FS_DEAD_MAX},
    {"fsdead_negative", "[mouse]\nfsdead=-3\n[end]\n", &player_config::MouseFSDead, 0},
    {"trailing_characters", "[mouse]\nfsindi=0 and more\n[end]\n", &player_config::MouseFSIndicator, 0},
    {"unknown_section_skipped", "[colours]\nretsize=2\n[end]\n[cockpit]\nretsize=1\n[end]\n", &player_config::ReticleSize, 1},
    {"after_the_end", "[end]\n[cockpit]\nretsize=2\n[end]\n", &player_config::ReticleSize, 0},
    {"crlf", "[graphics]\r\nalphaeffects=1\r\n[end]\r\n", &player_config::AlphaEffects, 1},
    {"header_passed_over", VK_GAME == 1 ? "[VK1 Options]\n[graphics]\ndynlightcolor=1\n[end]\n" : "[VK2 OPTIONS]\n[graphics]\ndynlightcolor=1\n[end]\n", &player_config::DynLightColor, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, PilotOptions, testing::ValuesIn(plx_cases), [](const auto &info)
                         { return std::string(info.param.name); });

TEST(PilotOptions, DeadZonesAndSensitivitiesAreClamped)
{
	player_config cfg = defaults();
	plx_read("[joystick]\ndeadzone0=16\ndeadzone5=200\nsensitivity2=99\n[end]\n[keyboard]\nsensitivity4=-1\n[end]\n", cfg);
	clamp_player_config(cfg);
	// Both 16 and 200 come out as the maximum, so the limit holds at values near it as well as far
	// past it. The negative sensitivity below goes to 0.
	EXPECT_EQ(cfg.JoystickDead[0], JOYSTICK_DEAD_MAX);
	EXPECT_EQ(cfg.JoystickDead[5], JOYSTICK_DEAD_MAX);
	EXPECT_EQ(cfg.JoystickSens[2], SENSITIVITY_MAX);
	EXPECT_EQ(cfg.KeyboardSens[4], 0);
}

TEST(PilotOptions, TheReticleColourIsTakenAsGiven)
{
	player_config cfg = defaults();
	plx_read("[cockpit]\nretrgba=255,0,0,128\n[end]\n", cfg);
	clamp_player_config(cfg);
	EXPECT_EQ(cfg.ReticleRGBA, (std::array<int, 4>{255, 0, 0, 128}));
}

TEST(PilotOptions, AReticleColourPastAByteIsClamped)
{
	player_config cfg = defaults();
	// The third value is the largest 32-bit int, so it must survive the parsing before the clamp
	// brings it to 255. The others show both ends: 40000 and 300 become 255, and -5 becomes 0.
	plx_read("[cockpit]\nretrgba=40000,-5,2147483647,300\n[end]\n", cfg);
	clamp_player_config(cfg);
	EXPECT_EQ(cfg.ReticleRGBA, (std::array<int, 4>{255, 0, 255, 255}));
}

TEST(PilotOptions, WeaponKeysNeedAllThreeValues)
{
	player_config cfg = defaults();
	// Each weapon owns three neighbouring slots: key 1 fills 0 to 2, and key 0 counts as the
	// tenth, starting at (10 - 1) * 3 = 27. Its line has two values, so slot 27 keeps its default
	// rather than being half filled.
	plx_read("[weapon keys v2]\n1=0x10,0x2,0x3\n0=0x11,0x4\n12=0x1,0x1,0x1\n[end]\n", cfg);
	EXPECT_EQ(cfg.KeySettingsSorvale[0], 0x10);
	EXPECT_EQ(cfg.KeySettingsSorvale[1], 2);
	EXPECT_EQ(cfg.KeySettingsSorvale[2], 3);
	EXPECT_EQ(cfg.KeySettingsSorvale[27], DefaultKeySettingsSorvale[27]);
}

TEST(PilotOptions, AMouseAxisBindingPastTheMouseIsDropped)
{
	auto p = default_pilot();
	// Reading the pilot file is followed by clamp_player_config, after which 7 is unbound because
	// no mouse axis has that number, while 2 is a real axis and stays.
	p.keys[2][13] = 7; // pitch axis
	p.keys[2][15] = 2; // turn axis: the wheel
	read_back b = read(plr_bytes(p));
	ASSERT_EQ(b.r.result, 0) << b.r.message;
	clamp_player_config(b.cfg);
	EXPECT_EQ(b.cfg.KeySettings[2][13], KC_UNBOUND);
	EXPECT_EQ(b.cfg.KeySettings[2][15], 2);
}

TEST(PilotOptions, Version0560ClearsTheOldMouseSlots)
{
	player_config cfg = defaults();
	// The slot is given a binding first, so that finding it unbound afterwards can only come from
	// the version line, the sole setting in the text.
	cfg.KeySettings[2][28] = 1;
	plx_read("[plx version]\nplx version=0.56.0\n[end]\n", cfg);
	EXPECT_EQ(cfg.KeySettings[2][28], KC_UNBOUND);
}

TEST(PilotOptions, WrittenOptionsReadBack)
{
	player_config cfg = defaults();
	cfg.JoystickDead[3] = 5;
	cfg.MouseOverrun[2] = 4;
	cfg.ReticleRGBA = {1, 2, 3, 4};
	cfg.HudMode = HudType::Alternate2;
	cfg.KeySettingsSorvale[29] = 0x44;
	cfg.NoFireAutoselect = FiringAutoselectMode::Delayed;
	// The target starts from the defaults, so the changed values can reach it only through the
	// written text.
	player_config back = defaults();
	plx_read(plx_write(cfg), back);
	EXPECT_EQ(plx_write(back), plx_write(cfg));
}

TEST(NetgameProfile, WrittenSettingsReadBack)
{
	netgame_info ng{};
	std::strcpy(ng.game_name.data(), "my game");
	ng.gamemode = 3;
	ng.difficulty = 2;
	ng.game_flag = 0x7f;
	ng.AllowedItems = 0xfffffffe;
	// The mask keeps the bits each game uses: 0x1a5 becomes 0x25 in game 1 and stays 0x1a5 in game
	// 2. AllowedItems above needs all 32 bits unsigned, while KillGoal below needs a sign.
	ng.DuplicatePowerups = 0x1a5 & (VK_GAME == 1 ? 0x3f : 0x1ff);
	ng.KillGoal = -3;
	ng.PacketsPerSec = 20;
	ng.Tracker = 1;
	netgame_info back{};
	back.game_flag = 0x02;
	ngp_read(ngp_write(ng), back);
	EXPECT_STREQ(back.game_name.data(), "my game");
	EXPECT_EQ(back.gamemode, 3);
	EXPECT_EQ(back.game_flag, 0x7f);
	EXPECT_EQ(back.AllowedItems, 0xfffffffeu);
	EXPECT_EQ(back.DuplicatePowerups, ng.DuplicatePowerups);
	EXPECT_EQ(back.KillGoal, -3);
	EXPECT_EQ(back.PacketsPerSec, 20);
	EXPECT_EQ(back.Tracker, 1);
}

TEST(NetgameProfile, ValuesThatDoNotFitAreIgnored)
{
	netgame_info ng{};
	ng.difficulty = 4;
	ng.PacketsPerSec = 10;
	// A bad value drops its whole line and leaves the field as it was: 256 is not wrapped to 0,
	// "12x" is not read as 12 as an options file would do, and the long name is not shortened.
	// Keys are case-sensitive, so "Difficulty" does not set difficulty.
	ngp_read("difficulty=256\nPacketsPerSec=12x\ngame_name=a name of sixteen ch\nDifficulty=1\n", ng);
	EXPECT_EQ(ng.difficulty, 4);
	EXPECT_EQ(ng.PacketsPerSec, 10);
	EXPECT_STREQ(ng.game_name.data(), "");
}

// Reading and writing the files of the local pilot through the file layer.
class PilotFiles : public vktest::physfs_test
{
      protected:
	// The message box hook is a bare function pointer with no user data, so the text has to go
	// into static storage. It outlives a single test, which is why SetUp clears it.
	static inline std::string last_box;
	static int capture(const char *, const char *, const char *text)
	{
		last_box = text;
		return 0;
	}
	callsign_t m_saved{};
	void SetUp() override
	{
		physfs_test::SetUp();
		// The callsign is global state shared with other tests, so it is saved before being
		// overwritten and put back in TearDown.
		m_saved = Players[Player_num].callsign;
		std::strcpy(Players[Player_num].callsign.data(), "pilot");
		CGameArg.SysUsePlayersDir = 0;
		last_box.clear();
		playsave_set_messagebox(capture);
	}
	void TearDown() override
	{
		// The hook is removed first, so no later message reaches this fixture's function.
		playsave_set_messagebox(nullptr);
		Players[Player_num].callsign = m_saved;
		physfs_test::TearDown();
	}
};

TEST_F(PilotFiles, AMissingPilotIsNoError)
{
	// A missing file has its own result, 2, apart from 0 for success and -1 for a refused file,
	// and shows no message.
	EXPECT_EQ(read_player_file(), 2);
	EXPECT_TRUE(last_box.empty());
}

TEST_F(PilotFiles, ABadFileIsReportedNotFatal)
{
	put("pilot.plr", cut(plr_bytes(default_pilot()), 40));
	EXPECT_EQ(read_player_file(), -1);
	EXPECT_EQ(last_box.rfind(cut_message, 0), 0u) << last_box;
}

TEST_F(PilotFiles, ACallsignThatIsNoPilotNameOpensNothing)
{
	std::strcpy(Players[Player_num].callsign.data(), "../x");
	put("../x.plr", plr_bytes(default_pilot()));
	// A file that is merely absent would give 2, so -1 shows that the name itself was refused.
	// Writing under such a name must fail too.
	EXPECT_EQ(read_player_file(), -1);
	EXPECT_EQ(write_player_file(), -1);
}

TEST_F(PilotFiles, WrittenFilesReadBack)
{
	new_player_config();
	PlayerCfg.KeySettings[0][20] = 0x30;
	PlayerCfg.JoystickDead[1] = 3;
	PlayerCfg.NetlifeKills = 5;
	ASSERT_EQ(write_player_file(), 0) << last_box;
	const std::vector<uint8_t> plr = plr_write(PlayerCfg);
	const std::string plx = plx_write(PlayerCfg);
	// The global is reset between writing and reading; without this the comparisons would pass
	// even if nothing were read.
	new_player_config();
	ASSERT_EQ(read_player_file(), 0) << last_box;
	EXPECT_EQ(plr_write(PlayerCfg), plr);
	EXPECT_EQ(plx_write(PlayerCfg), plx);
	// Reading a pilot also copies the key bindings into the table the controls use, so
	// KeySettings[0][20] must turn up at kcm_keyboard[20].
	EXPECT_EQ(kcm_keyboard[20].value, 0x30);
	// No temporary file may be left behind once the write has succeeded.
	EXPECT_FALSE(PHYSFS_exists("pilot.plr.tmp"));
}

#if VK_GAME == 2
TEST_F(PilotFiles, EditedCountsAreZeroedAndTheFileWrittenAgain)
{
	auto p = changed_pilot(false);
	// Flipping one bit makes the check value wrong whatever it was. The read still returns 0, as
	// the rest of the pilot is usable.
	p.integrity ^= 1;
	put("pilot.plr", plr_bytes(p));
	EXPECT_EQ(read_player_file(), 0);
	EXPECT_EQ(last_box, "Trying to cheat eh?");
	EXPECT_EQ(PlayerCfg.NetlifeKills, 0);
	new_player_config();
	last_box.clear();
	// The second read passes without a message only because the first one saved the zeroed counts
	// with a matching check value.
	EXPECT_EQ(read_player_file(), 0);
	EXPECT_TRUE(last_box.empty()) << last_box;
}
#endif // VK_GAME == 2

} // namespace
