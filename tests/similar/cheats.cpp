// Cheats: each code typed key by key toggles its flag, zeroes the score,
// applies its effect and shows its message; capitals and longer runs of
// letters work, a code typed twice switches back, network games take
// none, and game 1's first code unlocks the others.
#include "cheats.h"
#include "frametime.h"
#include "gameseq.h"
#include "hudmsg.h"
#include "key.h"
#include "mine-fixture.h"
#include "multi.h"
#include "object.h"
#include "player.h"
#include "playsave.h"
#include "text.h"
#include "weapon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

using namespace vks;
using vkc::F1_0;

namespace
{

// One row of the code table: the text to type and what must hold after its last key. A null flag
// marks a row that must complete no code, and the test then ignores the other fields and expects
// an untouched game.
struct cheat_case
{
	const char *typed;
	// A pointer to member, so one test body can read whichever flag the row names out of the
	// global cheats.
	int game_cheats::*flag; // null: no code is completed
	int want;               // the flag afterwards
	const char *message;    // one of the queued HUD messages ("": none)
	// Compared through a mask, so a ship with further flags still passes and 0 accepts any flags.
	uint32_t flags_set;     // ship powerup flags that must be set
	int shields;            // the ship's shields in whole units afterwards
};

// Lets gtest name a failing row by its typed text instead of dumping the bytes of the struct.
std::ostream &operator<<(std::ostream &o, const cheat_case &c)
{
	return o << '"' << c.typed << '"';
}

// Everything the cheats touch is global, so SetUp gives each test the same single-player start.
// The TEST_F tests below share this fixture but must not call GetParam, since they run without a
// row.
class cheat_codes_test : public testing::TestWithParam<cheat_case>
{
      protected:
	// Index and former pointer of each replaced text, in the order of replacement.
	std::vector<std::pair<std::size_t, const char *>> saved_texts;
	decltype(PlayerCfg.GuidebotName) saved_name, saved_real_name;
	// Keeps the old pointer before overwriting it, so TearDown can put it back. The new text is
	// not copied and must outlive the test, which string literals do.
	void set_text(std::size_t n, const char *s)
	{
		saved_texts.emplace_back(n, Text_string[n]);
		Text_string[n] = s;
	}
	void SetUp() override
	{
		// The mine and the object table come first, before anything is written through
		// ConsoleObject.
		mine_fixture::install(mine_fixture::cube_row(3));
		init_objects();
		ConsoleObject->shields = 100 * F1_0;
		ConsoleObject->ctype.player_info = {};
		ConsoleObject->ctype.player_info.energy = 100 * F1_0;
		Player_num = 0;
		Players[0] = {};
		// Any value but zero would do: a completed code must clear it, and the tests without one
		// look for 1234 again.
		Players[0].score = 1234;
		Players[0].lives = 3;
		Game_mode = 0;
		// A base level: the reactor cheat on a secret level would delete
		// the saved base level through the file system.
		Current_level_num = 1;
		GameTime64 = 10 * F1_0;
		cheats = {};
		// Codes are matched over several calls, one key each, so letters left by an earlier test
		// could otherwise begin or spoil a code here.
		cheat_buffer.fill(0);
		HUD_clear_messages();
		PlayerCfg.NoRedundancy = 0;
		PlayerCfg.MultiMessages = 0;
		// Both names are saved before the next lines overwrite them, because the expected messages
		// contain GUIDE-BOT.
		saved_name = PlayerCfg.GuidebotName;
		saved_real_name = PlayerCfg.GuidebotNameReal;
		PlayerCfg.GuidebotName = {};
		std::strcpy(PlayerCfg.GuidebotName.data(), "GUIDE-BOT");
		PlayerCfg.GuidebotNameReal = PlayerCfg.GuidebotName;
		vkc::key_flush();
#if VK_GAME == 2
		const std::size_t shift = 0;
#else
		// The shared texts sit 20 places lower in this build: the weapons text is 433 in the other
		// one and 433 - 20 = 413 here.
		const std::size_t shift = 20;
		set_text(185, "Cheats are on!");
		set_text(28, "Cloaking device");
#endif // VK_GAME == 2
		set_text(30, "Invulnerability");
		set_text(433 - shift, "All weapons!");
		set_text(434 - shift, "All keys!");
		set_text(436 - shift, "Full shields!");
		// ON and OFF are texts of their own, joined to the name of the effect, as in
		// "Invulnerability" and "ON" giving "Invulnerability ON!".
		set_text(437 - shift, "ON");
		set_text(438 - shift, "OFF");
	}
	void TearDown() override
	{
		// Restored newest first, so an index replaced twice would end with its oldest text.
		for (auto it = saved_texts.rbegin(); it != saved_texts.rend(); ++it)
			Text_string[it->first] = it->second;
		PlayerCfg.GuidebotName = saved_name;
		PlayerCfg.GuidebotNameReal = saved_real_name;
		cheats = {};
		HUD_clear_messages();
		Game_mode = GM_GAME_OVER;
		vkc::key_flush();
	}
	// Type the text one key command at a time; what FinalCheats answered
	// for each key.
	static std::vector<int> type(const char *text)
	{
		std::vector<int> answers;
		for (const char *p = text; *p; ++p)
		{
			// Each call sees a frame holding exactly one character, with zeros behind it. The cast
			// keeps a character above 127 from turning negative.
			vkc::unicode_frame_buffer.fill(0);
			vkc::unicode_frame_buffer[0] = static_cast<unsigned char>(*p);
			// One answer per key in typing order, so the last element belongs to the key that
			// should complete the code.
			answers.push_back(FinalCheats());
		}
		return answers;
	}
	// True when some queued message equals the text exactly; a part of a message is not enough,
	// and an empty queue gives false.
	static bool queued(const std::string &text)
	{
		return std::any_of(HUD_messages.begin(), HUD_messages.end(), [&](const hudmsg &m)
		                   { return text == m.message.data(); });
	}
};

TEST_P(cheat_codes_test, TypedCodeTogglesItsFlag)
{
	const cheat_case &c = GetParam();
	const std::vector<int> answers = type(c.typed);
	const player_info &pl = ConsoleObject->ctype.player_info;
	// Must return before the checks below, because reading a flag through a null member pointer is
	// undefined.
	if (!c.flag)
	{
		EXPECT_EQ(std::count(answers.begin(), answers.end(), 1), 0);
		EXPECT_FALSE(cheats.enabled);
		EXPECT_EQ(Players[0].score, 1234);
		EXPECT_EQ(HUD_messages.size(), 0u);
		return;
	}
	// The last key completes a code and is consumed.
	EXPECT_EQ(answers.back(), 1);
	EXPECT_EQ(cheats.*c.flag, c.want);
	EXPECT_TRUE(cheats.enabled);
	// The score is cleared by switching a cheat off as well, so rows with a code typed twice
	// expect zero too.
	EXPECT_EQ(Players[0].score, 0);
	// An empty message means the row makes no claim about the queue, as for the exit path code.
	if (*c.message)
	{
		// The failure text shows the newest message, and the size is tested first because back()
		// on an empty queue is undefined.
		EXPECT_TRUE(queued(c.message)) << (HUD_messages.size() ? HUD_messages.back().message.data() : "no message");
	}
	EXPECT_EQ(pl.powerup_flags & c.flags_set, c.flags_set);
	// The division drops fractions of a unit. Shields start at 100, so 200 shows the full shields
	// code at work and 1 the one that punishes the player.
	EXPECT_EQ(ConsoleObject->shields / F1_0, c.shields);
}

// Every row starts from a fresh SetUp, so a game 1 row has to type the unlocking code before its
// own. Typing a code twice must end with its flag at 0: the first "gronpecu" sets rapidfire to 1
// and the second sets it back. Rows with flags_set 0 do not check that a powerup flag was taken
// away again.
const cheat_case cheat_cases[] = {
#if VK_GAME == 2
    {"gronpecu", &game_cheats::rapidfire, 1, "Rapid fire ON!", 0, 100},
    {"GronPecu", &game_cheats::rapidfire, 1, "Rapid fire ON!", 0, 100},
    {"xqgronpecu", &game_cheats::rapidfire, 1, "Rapid fire ON!", 0, 100},
    {"gronpecugronpecu", &game_cheats::rapidfire, 0, "Rapid fire OFF!", 0, 100},
    {"gronpec", nullptr, 0, "", 0, 100},
    {"pewtanos", &game_cheats::invul, 1, "Invulnerability ON!", PLAYER_FLAGS_INVULNERABLE, 100},
    {"pewtanospewtanos", &game_cheats::invul, 0, "Invulnerability OFF!", 0, 100},
    {"kravimule", &game_cheats::wowie, 1, "All weapons!", PLAYER_FLAGS_QUAD_LASERS, 100},
    {"snupteki", &game_cheats::allkeys, 1, "All keys!", PLAYER_FLAGS_BLUE_KEY | PLAYER_FLAGS_RED_KEY | PLAYER_FLAGS_GOLD_KEY, 100},
    {"morgustive", &game_cheats::accessory, 1, "Accessories!!", 0x3180, 100},
    {"fradnik", &game_cheats::shields, 1, "Full shields!", 0, 200},
    {"quasibrenx", &game_cheats::lamer, 1, "Take that...cheater!", 0, 1},
    {"tibwaszu", &game_cheats::fullautomap, 1, "FULL MAP!", 0, 100},
    {"skimvelt", &game_cheats::bouncyfire, 1, "Bouncing weapons ON!", 0, 100},
    {"corbylunet", &game_cheats::robotfiringsuspended, 1, "Robot firing OFF!", 0, 100},
    {"quemblit", &game_cheats::killallrobots, 1, "0 robots toasted!", 0, 100},
    {"dravopun", &game_cheats::robotskillrobots, 1, "Rabid robots!", 0, 100},
    {"hextrumb", &game_cheats::monsterdamage, 1, "Oh no, there goes Tokyo!", 0, 100},
    {"hextrumbhextrumb", &game_cheats::monsterdamage, 0, "What have you done, I'm shrinking!!", 0, 100},
    {"plaskevor", &game_cheats::buddyangry, 1, "GUIDE-BOT gets angry!", 0, 100},
    {"plaskevorplaskevor", &game_cheats::buddyangry, 0, "GUIDE-BOT calms down", 0, 100},
    {"strombalic", &game_cheats::buddyclone, 1, "What's this? Another buddy bot!", 0, 100},
    {"gumpik", &game_cheats::ghostphysics, 1, "Ghosty mode ON!", 0, 100},
    {"zolvet", &game_cheats::turbo, 1, "Turbo mode ON!", 0, 100},
    {"cranvolopex", &game_cheats::acid, 1, "Going up!", 0, 100},
    {"cranvolopexcranvolopex", &game_cheats::acid, 0, "Coming down!", 0, 100},
    {"yorbquinz", &game_cheats::killreactor, 1, "Killing, awarding, etc.!", 0, 100},
    {"trebo", &game_cheats::exitpath, 1, "", 0, 100},
#else
    // Nothing but the first code works until it was typed.
    {"kwedul", nullptr, 0, "", 0, 100},
    {"plinkorattuvm", &game_cheats::enabled, 1, "Cheats are on!", 0, 100},
    {"PLINKORATTUVMkwedul", &game_cheats::rapidfire, 1, "Rapid fire ON!", PLAYER_FLAGS_QUAD_LASERS, 200},
    {"plinkorattuvmdimplux", &game_cheats::wowie, 1, "All weapons!", PLAYER_FLAGS_QUAD_LASERS, 100},
    {"plinkorattuvmsokmav", &game_cheats::wowie2, 1, "SUPER All weapons!", PLAYER_FLAGS_QUAD_LASERS, 100},
    {"plinkorattuvmpravu", &game_cheats::allkeys, 1, "All keys!", PLAYER_FLAGS_BLUE_KEY | PLAYER_FLAGS_RED_KEY | PLAYER_FLAGS_GOLD_KEY, 100},
    {"plinkorattuvmlumbig", &game_cheats::invul, 1, "Invulnerability ON!", PLAYER_FLAGS_INVULNERABLE, 100},
    {"plinkorattuvmtekno", &game_cheats::cloak, 1, "Cloaking device ON!", PLAYER_FLAGS_CLOAKED, 100},
    {"plinkorattuvmteknotekno", &game_cheats::cloak, 0, "Cloaking device OFF!", 0, 100},
    {"plinkorattuvmmosbarge", &game_cheats::shields, 1, "Full shields!", 0, 200},
    {"plinkorattuvmhepzo", &game_cheats::extralife, 1, "Extra life!", 0, 100},
    {"plinkorattuvmtropen", &game_cheats::robotfiringsuspended, 1, "Robot firing OFF!", 0, 100},
    {"plinkorattuvmgumpik", &game_cheats::ghostphysics, 1, "Ghosty mode ON!", 0, 100},
    {"plinkorattuvmzolvet", &game_cheats::turbo, 1, "Turbo mode ON!", 0, 100},
    {"plinkorattuvmcranvolopex", &game_cheats::acid, 1, "Going up!", 0, 100},
    {"plinkorattuvmtrebo", &game_cheats::exitpath, 1, "", 0, 100},
#endif // VK_GAME == 2
};

INSTANTIATE_TEST_SUITE_P(cheats, cheat_codes_test, testing::ValuesIn(cheat_cases));

TEST_F(cheat_codes_test, NetworkGamesTakeNoCode)
{
	// Set after SetUp, which put the mode at 0. The code typed comes from the program's own table,
	// so it follows the build.
	Game_mode = GM_NETWORK;
	const std::vector<int> answers = type(cheat_codes[1].string);
	EXPECT_EQ(std::count(answers.begin(), answers.end(), 1), 0);
	EXPECT_FALSE(cheats.enabled);
	EXPECT_EQ(Players[0].score, 1234);
}

TEST_F(cheat_codes_test, WeaponsCodeFillsTheShip)
{
#if VK_GAME == 2
	type("kravimule");
#else
	type("plinkorattuvmdimplux");
#endif // VK_GAME == 2
	const player_info &pl = ConsoleObject->ctype.player_info;
#if VK_GAME == 2
	// 0x3df has bits 0 to 4 and 6 to 9 set and leaves bit 5 clear. SetUp emptied the ship, so the
	// weapons and ammunition found here come from the code.
	EXPECT_EQ(pl.primary_weapon_flags, 0x3df);
	EXPECT_EQ(pl.vulcan_ammo, 1568);
	EXPECT_EQ(pl.laser_level, 5);
	// Energy started at 100, so 200 proves that the code raised it.
	EXPECT_EQ(pl.energy, 200 * F1_0);
	for (std::size_t i = 0; i < N_SECONDARY_SLOTS; ++i)
		EXPECT_EQ(pl.secondary_ammo[i], Secondary_ammo_max[i]) << i;
#else
	// The lowest three bits only, and slot 3 of the secondary ammunition stays empty below: this
	// code gives part of the arsenal.
	EXPECT_EQ(pl.primary_weapon_flags, 0x7);
	EXPECT_EQ(pl.vulcan_ammo, 784);
	EXPECT_EQ(pl.secondary_ammo[0], 20);
	EXPECT_EQ(pl.secondary_ammo[1], 10);
	EXPECT_EQ(pl.secondary_ammo[2], 10);
	EXPECT_EQ(pl.secondary_ammo[3], 0);
#endif // VK_GAME == 2
}

TEST_F(cheat_codes_test, DisablingZeroesEveryFlag)
{
	cheats.enabled = cheats.turbo = cheats.acid = 1;
	game_disable_cheats();
	const game_cheats none{};
	// Comparing the whole struct with a zeroed one also covers flags added later, without naming
	// them here.
	EXPECT_EQ(std::memcmp(&cheats, &none, sizeof cheats), 0);
	EXPECT_FALSE(cheats_enabled());
}

} // namespace
