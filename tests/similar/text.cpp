// The game text table: reading plain and encoded files, escapes, the count
// checks and the texts the program adjusts.
#include "text.h"
#include "cargs.h"
#include "errors.h"
#include "gen-text.h"
#include "process.h"

#include <gtest/gtest.h>
#include <physfs.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

#if VK_GAME == 1
constexpr vkgen::game this_game = vkgen::game::vk1;
// The number of the text that gets conversion_help added while loading; it differs between the two
// games.
constexpr unsigned conversion_help_text = 330;
#else
constexpr vkgen::game this_game = vkgen::game::vk2;
constexpr unsigned conversion_help_text = 350;
#endif // VK_GAME == 1

constexpr const char conversion_help[] = "\n<Ctrl-C> converts format\nIntel <-> PowerPC";

// Exit messages also go to standard error, where death tests look for them.
void error_to_stderr(const char *text)
{
	std::fputs(text, stderr);
}

// The name serves the error messages, which quote it as the file being read.
void load(const vkgen::bytes &file, bool encoded, const char *name = "test.tex")
{
	load_text_bytes(file, encoded, name);
}

// n lines "text 0", "text 1", ...
std::vector<std::string> numbered_lines(unsigned n)
{
	std::vector<std::string> lines;
	for (unsigned i = 0; i < n; ++i)
		lines.push_back("text " + std::to_string(i));
	return lines;
}

// A null entry is turned into "<null>", because building a std::string from a null pointer is
// undefined. The comparison then fails with readable output instead of a crash.
std::vector<std::string> loaded_table()
{
	std::vector<std::string> got;
	for (const char *t : Text_string)
		got.emplace_back(t ? t : "<null>");
	return got;
}

TEST(TextTable, SampleTableReadsBackPlainEncodedAndWithCarriageReturns)
{
	// The expected table is the sample plus the changes made while loading, so it differs from the
	// lines written to the file below.
	std::vector<std::string> want = vkgen::sample_texts(this_game);
	ASSERT_EQ(want.size(), N_TEXT_STRINGS);
	want[conversion_help_text] += conversion_help;
#if VK_GAME == 1
	// The program shortens this weapon name to fit the HUD.
	ASSERT_EQ(want[116], "SPREADFIRE");
	want[116] = "SPREAD";
#endif // VK_GAME == 1

	// Escaping turns characters such as a real newline into two-character sequences, which keeps
	// each text on a single line of the file.
	std::vector<std::string> lines;
	for (const std::string &t : vkgen::sample_texts(this_game))
		lines.push_back(vkgen::text_escape(t));
	struct form
	{
		const char *what;
		vkgen::bytes file;
		bool encoded;
	} forms[] = {
	    {"plain", vkgen::text_file(lines, false), false},
	    {"plain, CR LF", vkgen::text_file(lines, false, true), false},
	    {"encoded", vkgen::text_file(lines, true), true},
	};
	for (const form &f : forms)
	{
		// Each load fills the same global Text_string, so the three forms are loaded and compared
		// one after another against one expected table.
		load(f.file, f.encoded);
		EXPECT_EQ(loaded_table(), want) << f.what;
	}
}

TEST(TextTable, EncodedFileKeepsNewlinesPlain)
{
	const vkgen::bytes file = vkgen::text_file({"ab", "", "\\n"}, true);
	// "ab" takes three bytes with its newline, the empty line one, and the backslash and n three,
	// which makes 7. The newlines fall at offsets 2, 3 and 6.
	ASSERT_EQ(file.size(), 7u);
	EXPECT_EQ(file[2], '\n');
	EXPECT_EQ(file[3], '\n');
	EXPECT_EQ(file[6], '\n');
	// If an encoded character came out as a newline, the file would be split into too many lines
	// before decoding.
	for (const size_t i : {0, 1, 4, 5})
		EXPECT_NE(file[i], '\n') << i;

	std::string buf(file.begin(), file.end());
	decode_text(buf.data(), static_cast<int>(buf.size()));
	// Decoding leaves the escape as a backslash and an n; turning it into a newline is a separate
	// step of loading.
	EXPECT_EQ(buf, "ab\n\n\\n\n");

	// Two encoded bytes without their newline. decode_text_line gets no length, so the terminating
	// zero of the string marks the end.
	std::string line(file.begin(), file.begin() + 2);
	decode_text_line(line.data());
	EXPECT_EQ(line, "ab");
}

struct escape_case
{
	const char *in;
	const char *out;
};

void PrintTo(const escape_case &c, std::ostream *os)
{
	*os << '"' << c.in << '"';
}

class TextEscape : public testing::TestWithParam<escape_case>
{
};

TEST_P(TextEscape, BecomesTheCharacter)
{
	for (const bool encoded : {false, true})
	{
		std::vector<std::string> lines = numbered_lines(N_TEXT_STRINGS);
		lines[3] = GetParam().in;
		load(vkgen::text_file(lines, encoded), encoded);
		EXPECT_STREQ(Text_string[3], GetParam().out) << (encoded ? "encoded" : "plain");
		EXPECT_STREQ(Text_string[4], "text 4");
	}
}

// In the fourth case the file holds two backslashes and an n. The pair becomes one backslash and
// the n stays a letter, so a character produced by an escape must not be read again as the start
// of another.
const escape_case escape_cases[] = {
    {"one\\ntwo", "one\ntwo"},
    {"a\\tb", "a\tb"},
    {"back\\\\slash", "back\\slash"},
    {"\\\\n", "\\n"},
    {"\\n\\n", "\n\n"},
    {"end\\t", "end\t"},
    {"no escapes", "no escapes"},
};
INSTANTIATE_TEST_SUITE_P(Cases, TextEscape, testing::ValuesIn(escape_cases));

struct bad_file_case
{
	const char *what;
	std::vector<std::string> lines;
	const char *message;
};

void PrintTo(const bad_file_case &c, std::ostream *os)
{
	*os << c.what;
}

class TextBadFile : public testing::TestWithParam<bad_file_case>
{
};

TEST_P(TextBadFile, EndsTheProgramWithTheMessage)
{
	// In this style the child process starts the test program afresh and runs this test up to the
	// death statement, instead of going on from a fork.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	const vkgen::bytes file = vkgen::text_file(GetParam().lines, false);
	EXPECT_DEATH(
	    {
		    error_init(error_to_stderr);
		    load(file, false, "bad.tex");
	    },
	    GetParam().message);
}

std::vector<std::string> with_line(unsigned n, const char *line)
{
	std::vector<std::string> lines = numbered_lines(N_TEXT_STRINGS);
	lines[n] = line;
	return lines;
}

#if VK_GAME == 1
// The count as a string literal, so that it can be joined to the expected messages at compile
// time. It has to match N_TEXT_STRINGS.
#define N_TEXTS_STR "621"
#else
#define N_TEXTS_STR "649"
#endif // VK_GAME == 1

// The messages are regular expressions: four backslashes in the source match a single one in the
// output. "(620|648)" covers one line less than 621 or 649, so the same row serves both games.
const bad_file_case bad_file_cases[] = {
    {"600 lines", numbered_lines(600), "similar/main/text:[0-9]+: load_text_bytes: error: Not enough strings in text file - expecting " N_TEXTS_STR ", found 600"},
    {"empty file", {}, "Not enough strings in text file - expecting " N_TEXTS_STR ", found 0"},
    {"one line short", numbered_lines(N_TEXT_STRINGS - 1), "Not enough strings in text file - expecting " N_TEXTS_STR ", found (620|648)"},
    {"backslash q", with_line(4, "bad \\q here"), "Unsupported key sequence <\\\\q> on line 5 of file <bad.tex>"},
    {"backslash at the end", with_line(0, "trailing \\"), "Unsupported key sequence <\\\\> on line 1 of file <bad.tex>"},
    {"bad escape after a good one", with_line(9, "\\n\\x"), "Unsupported key sequence <\\\\x> on line 10 of file <bad.tex>"},
};
INSTANTIATE_TEST_SUITE_P(Cases, TextBadFile, testing::ValuesIn(bad_file_cases));

TEST(TextTable, LinesAfterTheLastTextAreIgnored)
{
	std::vector<std::string> lines = numbered_lines(N_TEXT_STRINGS + 3);
	lines[N_TEXT_STRINGS + 1] = "bad escape \\q, never looked at";
	// An unknown escape ends the program, so getting past this call already shows that the extra
	// lines are not parsed.
	load(vkgen::text_file(lines, false), false);
	EXPECT_STREQ(Text_string[N_TEXT_STRINGS - 1], ("text " + std::to_string(N_TEXT_STRINGS - 1)).c_str());
}

TEST(TextTable, ConversionHelpIsAppended)
{
	load(vkgen::text_file(numbered_lines(N_TEXT_STRINGS), false), false);
	EXPECT_EQ(std::string(Text_string[conversion_help_text]), "text " + std::to_string(conversion_help_text) + conversion_help);
	EXPECT_STREQ(Text_string[conversion_help_text - 1], ("text " + std::to_string(conversion_help_text - 1)).c_str());
}

#if VK_GAME == 1
// The comparison ignores letter case, and the cut keeps the first six letters as written:
// "spreadFire" becomes "spread". A longer text that merely starts with the word is left whole.
TEST(TextTable, SpreadfireNameIsCutOnlyWhenItIsExactlyThatWord)
{
	const struct
	{
		const char *in, *out;
	} cases[] = {{"SPREADFIRE", "SPREAD"}, {"spreadFire", "spread"}, {"SPREADFIRE GUN", "SPREADFIRE GUN"}, {"SPREAD", "SPREAD"}};
	for (const auto &c : cases)
	{
		load(vkgen::text_file(with_line(116, c.in), false), false);
		EXPECT_STREQ(Text_string[116], c.out) << c.in;
	}
	// Other texts are left alone.
	load(vkgen::text_file(with_line(115, "SPREADFIRE"), false), false);
	EXPECT_STREQ(Text_string[115], "SPREADFIRE");
}

TEST(TextTable, Game1HasNoShortTable)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	std::vector<std::string> lines = numbered_lines(600);
	vkgen::bytes file = vkgen::text_file(lines, false);
	EXPECT_DEATH(
	    {
		    error_init(error_to_stderr);
		    load(file, false);
	    },
	    "expecting 621, found 600");
}
#else
// An older game-2 table: 644 complete lines, then an unfinished one.
vkgen::bytes short_table(size_t total_length)
{
	vkgen::bytes file = vkgen::text_file(numbered_lines(644), false);
	// Without this check resize would cut off complete lines. The 644 lines take 70 + 720 + 4896 =
	// 5686 bytes, so a total of 8000 adds 2314 bytes of x. These hold no newline and form the
	// single unfinished line.
	if (file.size() > total_length)
		throw std::logic_error("short table too long");
	file.resize(total_length, 'x');
	return file;
}

TEST(TextTable, ShortTableGetsTheFixedTail)
{
	load(short_table(8000), false);
	const char *const tail[] = {"Z1", "UN", "P1", "R1", "Y1"};
	// The unfinished line does not show up in the table: texts 644 to 648 all come from the fixed
	// tail.
	for (unsigned i = 0; i < 5; ++i)
		EXPECT_STREQ(Text_string[644 + i], tail[i]) << 644 + i;
	EXPECT_STREQ(Text_string[643], "text 643");
	// A length of 8000 is not the one that moves the joystick texts, so 169 and 173 keep their own
	// lines.
	EXPECT_STREQ(Text_string[169], "text 169");
	EXPECT_STREQ(Text_string[173], "text 173");
}

TEST(TextTable, ShortTableOfTheOldLengthMovesTheJoystickTexts)
{
	load(short_table(14677), false);
	EXPECT_STREQ(Text_string[169], "Windows Joystick");
	for (unsigned i = 170; i <= 173; ++i)
		EXPECT_STREQ(Text_string[i], ("text " + std::to_string(i - 1)).c_str()) << i;
	EXPECT_STREQ(Text_string[174], "text 174");
	EXPECT_STREQ(Text_string[648], "Y1");
}

TEST(TextTable, TooFewLinesForTheShortTable)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// The short form has 644 complete lines. With 645 the file is neither short nor full, so the
	// usual count error applies.
	const vkgen::bytes file = vkgen::text_file(numbered_lines(645), false);
	EXPECT_DEATH(
	    {
		    error_init(error_to_stderr);
		    load(file, false);
	    },
	    "expecting 649, found 645");
}
#endif // VK_GAME == 1

// The files as the program finds them: the sample archive, loose files
// beside it and the -text option.
class TextFiles : public testing::Test
{
      protected:
	void SetUp() override
	{
		// PhysicsFS is global to the process. It is started only if nobody has done so, and
		// m_own_physfs makes TearDown stop only what this fixture started.
		if (!PHYSFS_isInit())
		{
			ASSERT_NE(PHYSFS_init("vktest"), 0);
			m_own_physfs = true;
		}
		ASSERT_NE(PHYSFS_mount(m_dir.path().c_str(), nullptr, 1), 0) << PHYSFS_getLastError();
		// The option is global too; a name left by an earlier test would redirect load_text.
		CGameArg.DbgAltTex.clear();
	}
	void TearDown() override
	{
		CGameArg.DbgAltTex.clear();
		// Unmounted while the directory still exists, since m_dir is a member and is destroyed
		// only after TearDown.
		PHYSFS_unmount(m_dir.path().c_str());
		if (!m_hog.empty())
			PHYSFS_unmount(m_hog.c_str());
		if (m_own_physfs)
			PHYSFS_deinit();
	}
	// Writes the sample files below the temporary directory and mounts the main archive. Its path
	// is kept in m_hog, and a path that is not empty tells TearDown to unmount it.
	void mount_sample()
	{
		vkgen::sample_write(m_dir / "data", this_game);
		m_hog = m_dir / ("data/" + std::string(vkgen::main_hog_name(this_game)));
		ASSERT_NE(PHYSFS_mount(m_hog.c_str(), nullptr, 1), 0) << PHYSFS_getLastError();
	}
	void write(const std::string &name, const std::vector<std::string> &lines) const
	{
		vkgen::write_file(m_dir / name, vkgen::text_file(lines, false));
	}

	vktest::temp_dir m_dir;
	std::string m_hog;
	bool m_own_physfs = false;
};

TEST_F(TextFiles, PlainFileBeatsTheEncodedOneAndTheOptionBeatsBoth)
{
	mount_sample();
	// Only the archive can supply the texts at this point, so this is the encoded table. The files
	// written below are then added one at a time, each expected to win over those before it.
	load_text();
	EXPECT_EQ(Text_string[34], vkgen::sample_texts(this_game)[34]);

	// Found whatever the letter case of its name.
	write("VORNASK.TEX", with_line(34, "plain"));
	load_text();
	EXPECT_STREQ(Text_string[34], "plain");

	write("mine.tex", with_line(34, "mine"));
	CGameArg.DbgAltTex = "mine.tex";
	load_text();
	EXPECT_STREQ(Text_string[34], "mine");

	// A -text file that is missing leaves the encoded table.
	CGameArg.DbgAltTex = "missing.tex";
	// VORNASK.TEX is still in the directory, yet its "plain" is not used: once the option is set,
	// a missing file leads straight to the encoded table.
	load_text();
	EXPECT_EQ(Text_string[34], vkgen::sample_texts(this_game)[34]);
}

TEST_F(TextFiles, MessagesNameTheFileRead)
{
	write("mine.tex", with_line(2, "\\\\\\z"));
	CGameArg.DbgAltTex = "mine.tex";
	EXPECT_DEATH(
	    {
		    error_init(error_to_stderr);
		    load_text();
	    },
	    "Unsupported key sequence <\\\\z> on line 3 of file <mine.tex>");
}

TEST_F(TextFiles, NoTextFileEndsTheProgram)
{
	EXPECT_DEATH(
	    {
		    error_init(error_to_stderr);
		    load_text();
	    },
	    "^similar/main/text:[0-9]+: load_text: error: Cannot open file VORNASK.TEX or VORNASK.TXB$");
}

// Game 2's texts as its program reads them, by game-2 number.
std::vector<std::string> game2_texts_read()
{
	// Built from game 2's sample in either build, which is why the number 350 is written out
	// instead of using conversion_help_text.
	std::vector<std::string> two = vkgen::sample_texts(vkgen::game::vk2);
	two[350] += conversion_help;
	return two;
}

// This game's sample table, loaded.
void load_sample_table()
{
	load(vkgen::text_table(vkgen::sample_texts(this_game), false), false);
}

TEST(TextNumbers, EveryTextOfGame2SitsUnderItsNumberInThisTable)
{
	load_sample_table();
	const std::vector<std::string> two = game2_texts_read();
	// Counts how many game-2 numbers lead to each text here, so that both gaps and duplicates show
	// up below.
	std::vector<unsigned> found(N_TEXT_STRINGS);
	for (int n = 0; n < static_cast<int>(two.size()); ++n)
	{
		const int m = vks::text_number(n);
		// A negative result means that this table has no such text. With 649 texts in game 2 and
		// 621 in game 1, each matched once, 28 numbers must end here in the game-1 build.
		if (m < 0)
			continue;
		ASSERT_LT(m, static_cast<int>(N_TEXT_STRINGS)) << n;
		++found[static_cast<std::size_t>(m)];
#if VK_GAME == 1
		// Game 1's HUD name of the proximity bomb is a word of its own.
		if (n == 136)
			continue;
#endif // VK_GAME == 1
		EXPECT_EQ(Text_string[static_cast<std::size_t>(m)], two[static_cast<std::size_t>(n)]) << "game-2 text " << n;
	}
	// Every text of this table stands for exactly one of game 2.
	for (std::size_t m = 0; m < found.size(); ++m)
		EXPECT_EQ(found[m], 1u) << "text " << m;
	// Valid numbers run from 0 to 648, so these two lie just outside either end.
	EXPECT_EQ(vks::text_number(-1), -1);
	EXPECT_EQ(vks::text_number(649), -1);
}

// Each text the program names, with the game-2 text of that meaning.
struct named_text
{
	// The number in the table of the game being built, while game2 is always the game-2 number, so
	// one list checks both builds.
	unsigned number;
	std::size_t game2;
	const char *name;
};

#define NAMED(t, game2)           \
	{                         \
		vks::t, game2, #t \
	}
// Rows with an offset check the far end of a run of texts that the program reaches by adding to
// the first number. The primary names, for instance, run from 104 to 108, so the fifth must still
// match.
const named_text named_texts[] = {
    NAMED(TXT_DUMPING_SCREEN, 204),
    NAMED(TXT_MISSION_ERROR, 554),
    NAMED(TXT_ALL_WEAPONS, 433),
    NAMED(TXT_ALL_KEYS, 434),
    NAMED(TXT_FULL_SHIELDS, 436),
    NAMED(TXT_ON, 437),
    NAMED(TXT_OFF, 438),
    NAMED(TXT_WARP_TO_LEVEL, 531),
    NAMED(TXT_PRIMARY_NAMES, 104),
    {vks::TXT_PRIMARY_NAMES + 4, 108, "TXT_PRIMARY_NAMES + 4"},
    NAMED(TXT_SECONDARY_NAMES, 114),
    {vks::TXT_SECONDARY_NAMES + 4, 118, "TXT_SECONDARY_NAMES + 4"},
    NAMED(TXT_SELECTED, 144),
    NAMED(TXT_DONT_HAVE, 145),
    NAMED(TXT_SX, 149),
    NAMED(TXT_NO_PRIMARY, 150),
    NAMED(TXT_ALREADY_HAVE, 151),
    NAMED(TXT_DEMO_PLAYBACK, 201),
    NAMED(TXT_DEMO_RECORDING, 202),
    NAMED(TXT_DONE, 534),
    NAMED(TXT_MESSAGE, 633),
    NAMED(TXT_DEF_MACRO, 634),
    NAMED(TXT_DIFFICULTY_1, 332),
    {vks::TXT_DIFFICULTY_1 + 4, 336, "TXT_DIFFICULTY_1 + 4"},
    NAMED(TXT_HOSTAGE_RESCUED, 465),
    NAMED(TXT_HOSTAGES_LOST_NONE, 522),
    {vks::TXT_HOSTAGES_LOST_NONE + 2, 524, "TXT_HOSTAGES_LOST_NONE + 2"},
    NAMED(TXT_PRIMARY_SHORT, 124),
    {vks::TXT_PRIMARY_SHORT + 4, 128, "TXT_PRIMARY_SHORT + 4"},
    NAMED(TXT_SECONDARY_SHORT, 134),
    {vks::TXT_SECONDARY_SHORT + 4, 138, "TXT_SECONDARY_SHORT + 4"},
    NAMED(TXT_SECONDARY_HUD, 541),
    {vks::TXT_SECONDARY_HUD + 4, 545, "TXT_SECONDARY_HUD + 4"},
    NAMED(TXT_LASER_LEVEL, 329),
    NAMED(TXT_QUAD, 330),
    NAMED(TXT_DEATHS, 327),
    NAMED(TXT_LIVES, 328),
    NAMED(TXT_KILLS, 213),
    NAMED(TXT_CHEATER, 536),
    NAMED(TXT_CRUISE, 203),
    NAMED(TXT_LOCK, 326),
    NAMED(TXT_REAR_VIEW, 331),
    NAMED(TXT_GAME_OVER, 440),
    NAMED(TXT_PRESS_ANY_KEY, 464),
    NAMED(TXT_ERROR, 199),
    NAMED(TXT_OLD_VERSION, 200),
    NAMED(TXT_WRITE_ERROR, 521),
    NAMED(TXT_AUTOMAP, 394),
    NAMED(TXT_AUTOMAP_KEYS, 395),
    NAMED(TXT_LEVEL, 397),
    NAMED(TXT_DOOR_LOCKED, 152),
    NAMED(TXT_JOYSTICK_BUTTONS, 480),
    NAMED(TXT_JOYSTICK_AXES, 481),
    NAMED(TXT_MOUSE_BUTTONS, 482),
    NAMED(TXT_MOUSE_AXES, 483),
    NAMED(TXT_PRESS_KEY, 471),
    NAMED(TXT_PRESS_JOYSTICK_BUTTON, 472),
    NAMED(TXT_PRESS_MOUSE_BUTTON, 473),
    NAMED(TXT_MOVE_JOYSTICK_AXIS, 474),
    NAMED(TXT_MOVE_MOUSE_AXIS, 475),
    NAMED(TXT_EXTRA_LIFE, 10),
    NAMED(TXT_ENERGY, 18),
    NAMED(TXT_SHIELD, 19),
    NAMED(TXT_QUAD_LASERS, 22),
    NAMED(TXT_ALREADY_ARE, 23),
    NAMED(TXT_CLOAKED, 27),
    NAMED(TXT_CLOAKING_DEVICE, 28),
    NAMED(TXT_INVULNERABLE, 29),
    NAMED(TXT_INVULNERABILITY, 30),
    NAMED(TXT_OK, 34),
    NAMED(TXT_SCORE, 52),
#if VK_GAME == 1
    NAMED(TXT_CHEATS_ENABLED, 205),
    NAMED(TXT_NO_AMMO, 146),
    NAMED(TXT_AUTOMAP_KEYS2, 396),
#else
    NAMED(TXT_HAVE_NO, 147),
    NAMED(TXT_AUTOMAP_SLIDE, 566),
#endif // VK_GAME == 1
};
#undef NAMED

TEST(TextNumbers, EachNamedTextReadsAsItsGame2Text)
{
	load_sample_table();
	const std::vector<std::string> two = game2_texts_read();
	for (const named_text &t : named_texts)
	{
		// Stops the test before a number outside the table is used as an index; at() guards the
		// game-2 side by throwing.
		ASSERT_LT(t.number, N_TEXT_STRINGS) << t.name;
		EXPECT_EQ(Text_string[t.number], two.at(t.game2)) << t.name;
	}
}

} // namespace
