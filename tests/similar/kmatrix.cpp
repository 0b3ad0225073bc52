// The kill matrix: the texts of its table in each kind of game, the
// efficiency, when the screen closes, and under a private X server the
// screen itself on the test's clock.
#include "kmatrix.h"
#include "cargs.h"
#include "display.h"
#include "cntrlcen.h"
#include "event.h"
#include "fake-clock.h"
#include "game.h"
#include "gamefont.h"
#include "gamepal.h"
#include "gen-credits.h"
#include "gen-font.h"
#include "gen-pcx.h"
#include "gen-text.h"
#include "gl-screen.h"
#include "gr.h"
#include "input-at-wait.h"
#include "multi.h"
#include "ogl_init.h"
#include "palette.h"
#include "physfs-fixture.h"
#include "process.h"
#include "player.h"
#include "text.h"
#include "window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <initializer_list>
#include <numeric>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace vkc;
using namespace vks;

namespace vks
{

// Stands in the namespace of kmatrix_text, where googletest finds it by argument lookup; a table
// that differs is then printed as readable lines.
std::ostream &operator<<(std::ostream &o, const kmatrix_text &t)
{
	return o << "\"" << t.text << "\" at (" << t.x << ", " << t.y << ") colour (" << t.r << ", " << t.g << ", " << t.b << ") font " << t.font;
}

} // namespace vks

namespace
{

#if VK_GAME == 1
// The sample texts and pictures differ between the games, so the choice is made when the tests are
// compiled.
constexpr vkgen::game this_game = vkgen::game::vk1;
#else
constexpr vkgen::game this_game = vkgen::game::vk2;
#endif // VK_GAME == 1

// Leaves the players' records, the kills and the game mode as a fresh
// program has them.
void reset_game()
{
	for (player &p : Players)
		p = player{};
	kill_matrix = {};
	team_kills = {};
	// Player i at place i. Left at zeros, the list would name player 0 in every row of the table.
	std::iota(sorted_kills.begin(), sorted_kills.end(), uint8_t{0});
	N_players = 1;
	Player_num = 0;
	Game_mode = GM_GAME_OVER;
	Netgame.team_vector = 0;
	Netgame.max_numplayers = 0;
	Countdown_seconds_left = 0;
}

// The sample's game texts, which name the table and the question.
void load_sample_texts()
{
	load_text_bytes(vkgen::text_table(vkgen::sample_texts(this_game), false), false, "vornask.tex");
}

// Fills the first n records, n being at most MAX_PLAYERS. The names start with different letters,
// so a test can find a column by its initial. All of them wait in the end menu, so nobody keeps
// the screen open unless a test changes that.
void add_players(unsigned n)
{
	constexpr std::array<const char *, MAX_PLAYERS> names{"alice", "bobby", "carol", "dave", "erin", "frank", "gina", "hank"};
	N_players = n;
	for (unsigned p = 0; p < n; ++p)
	{
		std::snprintf(Players[p].callsign.data(), Players[p].callsign.size(), "%s", names[p]);
		Players[p].connected = CONN_STATE_END_MENU;
	}
}

// The expected text colour is the player's table colour with each component doubled.
std::array<int, 3> rgb_of(unsigned pnum)
{
	const auto &c = player_rgb_normal[pnum];
	return {c[0] * 2, c[1] * 2, c[2] * 2};
}

kmatrix_text text(int x, int y, std::array<int, 3> rgb, int font, const char *s)
{
	return {x, y, rgb[0], rgb[1], rgb[2], font, s};
}

// C stands in the place of an x position and asks for a centred line.
constexpr int S = KMATRIX_FONT_SMALL, T = KMATRIX_FONT_TITLE, C = KMATRIX_CENTRED;
// DIM is for a count of 0 and SHOWN for other counts. The kills and efficiency column uses SHOWN
// even when it reads 0/0%.
constexpr std::array<int, 3> WHITE{255, 255, 255}, DIM{20, 20, 20}, SHOWN{50, 50, 50};

// A 640-pixel screen with units of 2 (x) and 2.5 (y) pixels.
const kmatrix_metrics metrics{2.0f, 2.5f, 640, 470};

class KmatrixLayout : public testing::Test
{
      protected:
	void SetUp() override
	{
		reset_game();
		load_sample_texts();
	}
	void TearDown() override { reset_game(); }
	// Nobody is playing any more and the screen is due to close at ten seconds.
	kmatrix_state finished{false, 10 * F1_0, false, false};
};

TEST_F(KmatrixLayout, AnarchyTableOfKillsSuicidesAndEfficiency)
{
	Game_mode = GM_NETWORK;
	add_players(2);
	// alice shot bobby three times and herself once; bobby never scored.
	kill_matrix[0][1] = 3;
	// A kill of oneself, which the table shows on the diagonal as -1.
	kill_matrix[0][0] = 1;
	// Net kills: three of bobby less one of herself. With one death this gives 2 / (2 + 1),
	// truncated to 66%.
	Players[0].net_kills_total = 2;
	Players[0].net_killed_total = 1;
	Players[1].net_killed_total = 3;
	// Columns from (230 - 50) / 2 + 70 = 160 units, 25 units apart.
	const std::vector<kmatrix_text> want{
	    text(C, 25, WHITE, T, "GAME SUMMARY"),
	    text(320, 100, rgb_of(0), S, "a"),
	    text(370, 100, rgb_of(1), S, "b"),
	    text(424, 100, {62, 62, 62}, S, "K/E"),
	    text(180, 125, rgb_of(0), S, "alice"),
	    text(320, 125, SHOWN, S, "-1"),
	    text(370, 125, SHOWN, S, "3"),
	    text(400, 125, SHOWN, S, "   2/66%"),
	    text(180, 147, rgb_of(1), S, "bobby"),
	    text(320, 147, DIM, S, "0"),
	    text(370, 147, DIM, S, "0"),
	    text(400, 147, SHOWN, S, "   0/0%"),
	    text(C, 470, WHITE, S, "Level finished. Wait (8) to proceed or ESC to Quit."),
	};
	// One unit before two seconds, just over eight seconds remain. The footer shows 8, so the rest
	// is rounded down.
	EXPECT_EQ(kmatrix_layout(metrics, finished, 2 * F1_0 - 1), want);
}

TEST_F(KmatrixLayout, RowsAndColumnsFollowTheKillList)
{
	Game_mode = GM_NETWORK;
	add_players(3);
	kill_matrix[2][0] = 4;
	// Puts carol first, then alice and bobby, an order that differs from the player numbers and so
	// shows which one the layout uses.
	sorted_kills = {2, 0, 1, 3, 4, 5, 6, 7};
	const std::vector<kmatrix_text> got = kmatrix_layout(metrics, finished, 0);
	// Rows and columns: carol, alice, bobby; carol's 4 kills of alice are
	// in the first row's second column.
	const int left = (230 - 75) / 2;
	// Finds the first text that equals s. If there is none it gives (-1, -1), so the comparison
	// fails instead of reading past the end of the list.
	const auto at = [&](const char *s)
	{
		const auto it = std::find_if(got.begin(), got.end(), [&](const kmatrix_text &t)
		                             { return t.text == s; });
		return it == got.end() ? std::pair{-1, -1} : std::pair{it->x, it->y};
	};
	EXPECT_EQ(at("carol"), (std::pair{left * 2, 125}));
	// The second row is 9 units below the first, at 59; times 2.5 that is 147.5, truncated to 147.
	EXPECT_EQ(at("alice"), (std::pair{left * 2, static_cast<int>(59 * 2.5f)}));
	EXPECT_EQ(at("c"), (std::pair{(left + 70) * 2, 100}));
	// The columns follow the kill list as the rows do. left is (230 - 75) / 2 = 77 after
	// truncation, and alice's column is the second, 70 + 25 units to the right of it.
	EXPECT_EQ(at("4"), (std::pair{(left + 95) * 2, 125}));
}

struct width_case
{
	unsigned players;
	// name_x is (230 - 25 * players) / 2, truncated: 102 for one player and 15 for eight. kills_x
	// lies past the columns, at name_x + 60 + 25 * players.
	int name_x, kills_x; // in units
};

std::ostream &operator<<(std::ostream &o, const width_case &c)
{
	return o << c.players << " players";
}

class KmatrixWidth : public KmatrixLayout, public testing::WithParamInterface<width_case>
{
};

TEST_P(KmatrixWidth, TheTableIsCentredOnItsPlayers)
{
	const width_case &c = GetParam();
	Game_mode = GM_NETWORK;
	add_players(c.players);
	// Units of one pixel, so positions can be compared with the table's units directly.
	const std::vector<kmatrix_text> got = kmatrix_layout({1.0f, 1.0f, 320, 190}, finished, 0);
	const auto find = [&](const char *s)
	{ return std::find_if(got.begin(), got.end(), [&](const kmatrix_text &t)
		              { return t.text == s; }); };
	// The iterator is checked before it is used; on failure the test stops here instead of
	// dereferencing the end.
	ASSERT_NE(find("alice"), got.end()) << c;
	EXPECT_EQ(find("alice")->x, c.name_x) << c;
	ASSERT_NE(find("K/E"), got.end()) << c;
	// The heading stands 12 units right of the column's left edge.
	EXPECT_EQ(find("K/E")->x, c.kills_x + 12) << c;
	ASSERT_NE(find("   0/0%"), got.end()) << c;
	EXPECT_EQ(find("   0/0%")->x, c.kills_x) << c;
	// One initial per column, one count per pair.
	const auto counts = std::count_if(got.begin(), got.end(), [](const kmatrix_text &t)
	                                  { return t.text == "0"; });
	// With no kills at all, every cell reads "0", the diagonal included: 4 for two players, 64 for
	// eight. The efficiency texts are longer strings and are not counted.
	EXPECT_EQ(counts, static_cast<long>(c.players * c.players)) << c;
}

INSTANTIATE_TEST_SUITE_P(Players, KmatrixWidth, testing::ValuesIn(std::vector<width_case>{
                                                    {1, 102, 25 + 102 + 60},
                                                    {2, 90, 50 + 90 + 60},
                                                    {3, 77, 75 + 77 + 60},
                                                    {8, 15, 200 + 15 + 60},
                                                }));

TEST_F(KmatrixLayout, TeamColoursAndGreyForAPlayerWhoLeft)
{
	Game_mode = GM_NETWORK | GM_TEAM;
	add_players(4);
	// One bit for each player, set for the second team: 0x02 is bit 1, which is bobby.
	Netgame.team_vector = 0x02; // bobby on the second team
	Players[3].connected = CONN_STATE_DISCONNECTED;
	const std::vector<kmatrix_text> got = kmatrix_layout(metrics, finished, 0);
	// The colour of the first text equal to s, or -1 in every component if there is none, which no
	// expected colour matches.
	const auto colour = [&](const char *s)
	{
		const auto it = std::find_if(got.begin(), got.end(), [&](const kmatrix_text &t)
		                             { return t.text == s; });
		return it == got.end() ? std::array<int, 3>{-1, -1, -1} : std::array<int, 3>{it->r, it->g, it->b};
	};
	EXPECT_EQ(colour("alice"), rgb_of(0));
	EXPECT_EQ(colour("bobby"), rgb_of(1));
	EXPECT_EQ(colour("carol"), rgb_of(0)) << "carol plays for the first team";
	// Grey takes precedence over the team colour. It applies to the name in the row as well as to
	// the initial above the column.
	EXPECT_EQ(colour("dave"), (std::array<int, 3>{62, 62, 62}));
	EXPECT_EQ(colour("d"), (std::array<int, 3>{62, 62, 62}));
}

TEST_F(KmatrixLayout, CooperativeScoresAndDeaths)
{
	Game_mode = GM_NETWORK | GM_MULTI_COOP;
	add_players(2);
	Players[0].score = 1500;
	Players[1].score = 4200;
	Players[1].net_killed_total = 2;
	// Lists bobby first, so the rows follow the kill list here too.
	sorted_kills = {1, 0, 2, 3, 4, 5, 6, 7};
	// Names from (230 - 50) / 2 = 90 units; the columns at half the
	// screen's width and 50 units past it.
	const std::array<int, 3> red{126, 62, 62}, gold{120, 80, 20};
	const std::vector<kmatrix_text> want{
	    text(C, 25, WHITE, T, "COOPERATIVE SUMMARY"),
	    text(320, 100, red, S, "SCORE"),
	    text(420, 100, red, S, "DEATHS"),
	    text(180, 125, rgb_of(1), S, "bobby"),
	    text(320, 125, gold, S, "4200"),
	    text(420, 125, gold, S, "2"),
	    text(180, 147, rgb_of(0), S, "alice"),
	    text(320, 147, gold, S, "1500"),
	    text(420, 147, gold, S, "0"),
	    text(C, 470, WHITE, S, "Waiting for players to finish level. Reactor time: T-12"),
	};
	Countdown_seconds_left = 12;
	// Someone is still playing and no end time is set, so the footer says it waits and adds the
	// reactor's remaining seconds in place of a closing time.
	EXPECT_EQ(kmatrix_layout(metrics, {false, -1, true, false}, 0), want);
}

#if VK_GAME == 2
TEST_F(KmatrixLayout, FlagAndHoardGamesHaveTheirTitles)
{
	add_players(2);
	for (const auto &[mode, title] : {std::pair{GM_CAPTURE, "CAPTURE THE FLAG SUMMARY"}, std::pair{GM_HOARD, "HOARD SUMMARY"}})
	{
		// GM_TEAM is set along with the special mode, so the special title must win over the
		// ordinary one. The title is the first text of the layout.
		Game_mode = GM_NETWORK | GM_TEAM | mode;
		EXPECT_EQ(kmatrix_layout(metrics, finished, 0).front().text, title);
	}
}
#endif // VK_GAME == 2

struct efficiency_case
{
	// kills can be negative, since suicides are taken off.
	int kills, killed, want;
};

std::ostream &operator<<(std::ostream &o, const efficiency_case &c)
{
	return o << c.kills << " kills, " << c.killed << " deaths";
}

class KmatrixEfficiency : public testing::TestWithParam<efficiency_case>
{
};

TEST_P(KmatrixEfficiency, KillsOverKillsAndDeathsTruncated)
{
	const efficiency_case &c = GetParam();
	EXPECT_EQ(kmatrix_efficiency(c.kills, c.killed), c.want) << c;
}

// No kills and no deaths must not divide by zero. For -2 and 1 a bare quotient would be -200 / -1
// = 200, so negative kills have to give 0 before the division. The last row has a sum of 65534 and
// a product of 3276700, both too large for 16 bits.
INSTANTIATE_TEST_SUITE_P(Counts, KmatrixEfficiency, testing::ValuesIn(std::vector<efficiency_case>{
                                                        {0, 0, 0},
                                                        {1, 0, 100},
                                                        {2, 1, 66},
                                                        {1, 2, 33},
                                                        {0, 5, 0},
                                                        {-2, 1, 0},
                                                        {-1, 3, 0},
                                                        {32767, 32767, 50},
                                                    }));

struct playing_case
{
	std::vector<int8_t> states;
	bool playing;
};

std::ostream &operator<<(std::ostream &o, const playing_case &c)
{
	o << "states";
	// int8_t prints as a character, so the cast is needed to show the number.
	for (const int8_t s : c.states)
		o << ' ' << static_cast<int>(s);
	return o;
}

class KmatrixPlaying : public testing::TestWithParam<playing_case>
{
      protected:
	void SetUp() override { reset_game(); }
	void TearDown() override { reset_game(); }
};

// add_players is not called and N_players stays 1, yet the second record's state decides some of
// the cases: the check goes over the records, not just the players counted.
TEST_P(KmatrixPlaying, OnlyPlayersStillInTheLevelHoldTheScreen)
{
	const playing_case &c = GetParam();
	// Game 1 keeps no records past the eight players: states beyond the
	// table are not written.
	for (std::size_t i = 0; i < c.states.size() && i < Players.size(); ++i)
		Players[i].connected = c.states[i];
	EXPECT_EQ(kmatrix_anyone_playing(), c.playing) << c;
}

INSTANTIATE_TEST_SUITE_P(States, KmatrixPlaying, testing::ValuesIn(std::vector<playing_case>{
                                                     {{}, false},
                                                     {{CONN_STATE_END_MENU, CONN_STATE_DISCONNECTED, CONN_STATE_DIED_IN_MINE}, false},
                                                     {{CONN_STATE_END_MENU, CONN_STATE_PLAYING}, true},
                                                     {{CONN_STATE_END_MENU, CONN_STATE_ESCAPED}, true},
                                                     {{CONN_STATE_END_MENU, CONN_STATE_FOUND_SECRET}, true},
                                                     {{CONN_STATE_END_MENU, CONN_STATE_WAITING}, true},
                                                     // The records past the eight players count too.
                                                     {{0, 0, 0, 0, 0, 0, 0, 0, CONN_STATE_PLAYING}, MAX_PLAYER_RECORDS > 8},
                                                 }));

TEST_F(KmatrixLayout, TheScreenClosesSevenSecondsAfterTheLastPlayerFinished)
{
	add_players(2);
	// Having escaped is not yet having finished: this player still holds the screen open.
	Players[1].connected = CONN_STATE_ESCAPED;
	Countdown_seconds_left = 20;
	kmatrix_state k;
	// While someone plays, no end time is set and the reactor's countdown is left alone.
	EXPECT_FALSE(kmatrix_tick(k, 100 * F1_0));
	EXPECT_TRUE(k.playing);
	EXPECT_EQ(k.end_time, -1);
	EXPECT_EQ(Countdown_seconds_left, 20);
	Players[1].connected = CONN_STATE_END_MENU;
	// The first tick that finds everybody finished sets the end time to 101 + 7 = 108 seconds.
	EXPECT_FALSE(kmatrix_tick(k, 101 * F1_0));
	EXPECT_FALSE(k.playing);
	EXPECT_EQ(k.end_time, 108 * F1_0);
	EXPECT_EQ(Countdown_seconds_left, -1) << "the reactor's countdown is over";
	// One unit early the screen stays, and the end time has not moved; starting the seven seconds
	// again on every tick would keep it open for good. At exactly 108 seconds it closes.
	EXPECT_FALSE(kmatrix_tick(k, 108 * F1_0 - 1));
	EXPECT_EQ(k.end_time, 108 * F1_0) << "set once";
	EXPECT_TRUE(kmatrix_tick(k, 108 * F1_0));
}

// The screen at 640 x 480 with the sample's fonts, texts and star pictures.
class KmatrixScreen : public testing::Test
{
      protected:
	// Runs once for all tests of the class. The sample files are put in place before the fonts
	// that come from them are loaded, and s_ready is set last, so it stands for the whole chain.
	// If the screen cannot start, the function returns early and SetUp reports the reason.
	static void SetUpTestSuite()
	{
		if (!s_screen.start())
			return;
		s_files.open(true);
		s_files.put_all(vkgen::sample_font_files());
		s_files.put_all(vkgen::sample_credits_files(this_game));
		s_files.put_all(vkgen::sample_picture_files(this_game));
		CGameArg.DbgGlReadPixelsOk = true;
		gr_init();
		gr_set_mode({640, 480});
		gr_use_palette_table(DEFAULT_PALETTE);
		gr_palette_load(gr_palette);
		gamefont_init();
		s_ready = true;
	}
	static void TearDownTestSuite()
	{
		// The fonts were loaded only if the whole setup succeeded. They are released while the
		// screen is still open.
		if (s_ready)
			gamefont_close();
		s_screen.close();
		s_files.close();
		s_ready = false;
	}
	void SetUp() override
	{
		if (!s_ready)
			VKTEST_MISSING() << "no X server or SDL video: " << s_screen.error;
		reset_game();
		load_sample_texts();
		add_players(2);
		// Matches the mode given to gr_set_mode.
		Game_screen_mode = {640, 480};
		gr_set_default_canvas();
	}
	void TearDown() override { reset_game(); }

	static inline vktest::gl_screen s_screen;
	static inline vktest::physfs_suite_dir s_files;
	static inline bool s_ready;
};

// A presented frame: rows of blue, green, red bytes, bottom row first.
struct frame_copy
{
	std::vector<uint8_t> bgr;
	unsigned w = 0, h = 0;
};

// The text OCR reads in a frame, 3 times as large, black where the frame
// is bright and white elsewhere. The stars behind are single bright
// pixels: a bright pixel is ink only beside another.
std::string read_frame(const frame_copy &f)
{
	// Points outside the frame count as dark, so the neighbours of an edge pixel can be asked for
	// without further checks.
	const auto bright = [&f](int x, int y)
	{
		if (x < 0 || y < 0 || x >= static_cast<int>(f.w) || y >= static_cast<int>(f.h))
			return false;
		// y counts from the top but the bottom row is stored first, so y = 0 is read from row h -
		// 1. Three bytes go to a pixel.
		const std::size_t i = ((f.h - 1 - static_cast<unsigned>(y)) * std::size_t{f.w} + static_cast<unsigned>(x)) * 3;
		// The strongest of the three components decides, so coloured text counts as well as white.
		return std::max({f.bgr[i], f.bgr[i + 1], f.bgr[i + 2]}) > 100;
	};
	std::vector<bool> ink(std::size_t{f.w} * f.h);
	for (int y = 0; y < static_cast<int>(f.h); ++y)
		for (int x = 0; x < static_cast<int>(f.w); ++x)
			ink[static_cast<std::size_t>(y) * f.w + static_cast<std::size_t>(x)] = bright(x, y) && (bright(x - 1, y) || bright(x + 1, y) || bright(x, y - 1) || bright(x, y + 1) || bright(x - 1, y - 1) || bright(x + 1, y + 1) || bright(x - 1, y + 1) || bright(x + 1, y - 1));
	// At 640 x 480 the page becomes 640 * 3 + 60 = 1980 by 480 * 3 + 60 = 1500 pixels.
	constexpr unsigned scale = 3, margin = 30;
	vktest::temp_dir dir;
	const std::string page = dir / "kmatrix.pgm";
	std::ofstream out(page, std::ios::binary);
	// A binary PGM: the size and the maximum value as text, then one byte for each pixel.
	out << "P5\n"
	    << f.w * scale + 2 * margin << " " << f.h * scale + 2 * margin << "\n255\n";
	for (unsigned y = 0; y < f.h * scale + 2 * margin; ++y)
		for (unsigned x = 0; x < f.w * scale + 2 * margin; ++x)
		{
			const bool inside = x >= margin && y >= margin && x < f.w * scale + margin && y < f.h * scale + margin;
			// inside is tested first because the subtraction of the margin is unsigned and would
			// wrap around in the border. The division comes before the multiplication by f.w, so a
			// 3 x 3 block of the page maps to one pixel of the frame.
			out.put(static_cast<char>(inside && ink[(y - margin) / scale * f.w + (x - margin) / scale] ? 0 : 255));
		}
	// Closed before the reader starts, so that the whole page has reached the file.
	out.close();
	vktest::run_options o;
	// Mode 11 looks for scattered text in no particular order, which suits a table.
	o.argv = {"/usr/bin/tesseract", page, "stdout", "--psm", "11", "-l", "eng"};
	o.env = {{"OMP_THREAD_LIMIT", "1"}};
	o.timeout = std::chrono::minutes(3);
	const vktest::run_result r = vktest::run_program(o);
	// A failed run returns its error text. The words are then not found, and the test's message
	// shows why.
	return r.exit_status == 0 ? r.out : "tesseract failed: " + r.err;
}

// Lower-case letters and digits only: what a reader keeps of a text.
std::string letters(const std::string &s)
{
	std::string out;
	for (const char c : s)
		if (std::isalnum(static_cast<unsigned char>(c)))
			out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	return out;
}

TEST_F(KmatrixScreen, ReadsAsTheTableOfThePlayers)
{
	Game_mode = GM_NETWORK;
	kill_matrix[0][1] = 3;
	Players[0].net_kills_total = 3;
	Players[1].net_killed_total = 3;
	if (!vktest::file_exists("/usr/bin/tesseract"))
		VKTEST_MISSING() << "no OCR reader";
	vktest::fake_clock clock(50000);
	// The first frame shows the whole table.
	frame_copy frame;
	// Registered before the view opens, as the frame is presented while kmatrix_view runs. The
	// pixels are copied into a local variable that outlives the view, so they can be read
	// afterwards.
	ogl_read_next_frame([&frame](const uint8_t *bgr, unsigned w, unsigned h)
	                    {
		frame.bgr.assign(bgr, bgr + std::size_t{w} * h * 3);
		frame.w = w;
		frame.h = h; });
	ASSERT_EQ(kmatrix_view(0), kmatrix_result::proceed);
	ASSERT_NE(frame.w, 0u) << "no frame was presented";
	const std::string text = read_frame(frame);
	const std::string read = letters(text);
	// Compared without spaces, case or punctuation, where a reader errs most easily. The 100 is
	// alice's efficiency: 3 kills and no deaths.
	for (const char *want : {"gamesummary", "alice", "bobby", "100", "levelfinished"})
		EXPECT_NE(read.find(want), std::string::npos) << want << " in:\n"
		                                              << text;
}

TEST_F(KmatrixScreen, ClosesBySelfSevenSecondsAfterEveryoneFinished)
{
	vktest::fake_clock clock(50000);
	EXPECT_EQ(kmatrix_view(0), kmatrix_result::proceed);
	EXPECT_EQ(window_get_front(), nullptr);
	// Milliseconds on the test's own clock, which began at 50000.
	const uint32_t took = vktest::fake_clock::ticks() - 50000;
	EXPECT_GE(took, 7000u);
	EXPECT_LE(took, 7000u + 3 * 20) << "closes within a frame or two of its time";
}

// ESC, then the keys for the question: they go in after the screen's
// frame wait (a batch a millisecond) has passed, once the question shows.
void escape_then(vktest::input_at_wait &input, std::initializer_list<SDLKey> keys)
{
	input.key(SDLK_ESCAPE);
	// 25 empty batches, about 25 milliseconds, keep the answer from arriving before the question
	// is there to take it.
	for (int i = 0; i < 25; ++i)
		input.then();
	for (const SDLKey k : keys)
		input.key(k);
}

TEST_F(KmatrixScreen, EscapeThenYesLeavesTheGame)
{
	vktest::input_at_wait input;
	// Return takes the answer already selected, which is yes. Leaving also marks the local player
	// as disconnected.
	escape_then(input, {SDLK_RETURN});
	EXPECT_EQ(kmatrix_view(0), kmatrix_result::abort);
	EXPECT_EQ(Players[Player_num].connected, CONN_STATE_DISCONNECTED);
	EXPECT_EQ(window_get_front(), nullptr);
}

TEST_F(KmatrixScreen, EscapeThenNoKeepsTheScreen)
{
	vktest::input_at_wait input;
	// Down moves from yes to no before Return. The player's state then stays as it was.
	escape_then(input, {SDLK_DOWN, SDLK_RETURN});
	EXPECT_EQ(kmatrix_view(0), kmatrix_result::proceed) << "the screen went on to close by itself";
	EXPECT_EQ(Players[Player_num].connected, CONN_STATE_END_MENU);
}

} // namespace
