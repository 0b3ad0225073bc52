// The console's line editor: editing, history, execution, completion and
// how a long line is broken into pieces when drawn.
#include "cli.h"
#include "cargs.h"
#include "cmd.h"
#include "console.h"
#include "gen-font.h"
#include "gr-draw.h"
#include "gr-font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vkc;

namespace
{

class Cli : public testing::Test
{
      protected:
	void SetUp() override
	{
		CGameArg.DbgVerbose = 0;
		cmd_init();
		cvar_init();
		cli_init();
	}
	void TearDown() override
	{
		cmd_queue_flush();
		cli_init();
	}
	// Lower-case letters, digits and blanks are typed; capitals edit:
	// L left, R right, H home, E end, D delete, B backspace, O insert or
	// overwrite, C clear, U history up, N history down, X execute.
	static void play(const char *script)
	{
		for (const char *p = script; *p; ++p)
			switch (*p)
			{
			case 'L':
				cli_cursor_left();
				break;
			case 'R':
				cli_cursor_right();
				break;
			case 'H':
				cli_cursor_home();
				break;
			case 'E':
				cli_cursor_end();
				break;
			case 'D':
				cli_cursor_del();
				break;
			case 'B':
				cli_cursor_backspace();
				break;
			case 'O':
				cli_toggle_overwrite_mode();
				break;
			case 'C':
				cli_clear();
				break;
			case 'U':
				cli_history_prev();
				break;
			case 'N':
				cli_history_next();
				break;
			case 'X':
				cli_execute();
				break;
			default:
				cli_add_character(*p);
				break;
			}
	}
};

struct edit_case
{
	const char *script;
	const char *line;
	unsigned cursor;
};

class CliEdit : public Cli, public testing::WithParamInterface<edit_case>
{
};

TEST_P(CliEdit, LineAndCursor)
{
	const edit_case &c = GetParam();
	play(c.script);
	EXPECT_EQ(g_cli.m_line, c.line) << c.script;
	EXPECT_EQ(g_cli.m_line_position, c.cursor) << c.script;
}

const edit_case edit_cases[] = {
    {"abcd", "abcd", 4},
    {"abcdLLxy", "abxycd", 4},
    // Overwrite replaces inside the line and appends at its end.
    {"abcdLLOxy", "abxy", 4},
    {"abcdLOxyz", "abcxyz", 6},
    {"abHxD", "xb", 1},
    {"abBBB", "", 0},
    {"abLLLRRRR", "ab", 2},
    {"abLLLR", "ab", 1},
    {"abcCd", "d", 1},
    {"abcHDDDD", "", 0},
    {"abcHE", "abc", 3},
    {"abcLLB", "bc", 0},
};

INSTANTIATE_TEST_SUITE_P(Console, CliEdit, testing::ValuesIn(edit_cases));

TEST_F(Cli, HistoryKeepsEditsOfRecalledLines)
{
	play("echo 1Xecho 2Xecho 3Xpartial");
	play("U");
	EXPECT_EQ(g_cli.m_line, "echo 3");
	EXPECT_EQ(g_cli.m_line_position, 6u);
	play("Ux");
	EXPECT_EQ(g_cli.m_line, "echo 2x");
	play("NU");
	EXPECT_EQ(g_cli.m_line, "echo 2x");
	// Past the oldest line nothing moves; back down to the line being
	// edited.
	play("UUUU");
	EXPECT_EQ(g_cli.m_line, "echo 1");
	play("NNNN");
	EXPECT_EQ(g_cli.m_line, "partial");
	play("N");
	EXPECT_EQ(g_cli.m_line, "partial");
}

TEST_F(Cli, HistoryDropsTheOldestAfterAHundred)
{
	for (int i = 1; i <= 105; ++i)
	{
		play(("echo " + std::to_string(i)).c_str());
		play("X");
	}
	EXPECT_EQ(g_cli.m_lines.size(), CLI_HISTORY_MAX);
	for (int i = 0; i < 120; ++i)
		play("U");
	EXPECT_EQ(g_cli.m_line, "echo 7");
}

TEST_F(Cli, ExecuteLogsAndQueuesTheLine)
{
	play("X");
	EXPECT_EQ(g_cli.m_lines.size(), 1u);
	play("echo %s hi");
	const std::string before = con_buffer[CON_LINES_MAX - 1].line.data();
	play("X");
	EXPECT_EQ(std::string(con_buffer[CON_LINES_MAX - 1].line.data()), "con]echo %s hi");
	EXPECT_EQ(g_cli.m_line, "");
	EXPECT_EQ(g_cli.m_line_position, 0u);
	cmd_queue_process();
	EXPECT_EQ(std::string(con_buffer[CON_LINES_MAX - 1].line.data()), "%s hi");
	EXPECT_NE(before, "%s hi");
}

TEST_F(Cli, TabCompletesToANameAndABlank)
{
	play("he");
	cli_autocomplete();
	EXPECT_EQ(g_cli.m_line, "help ");
	EXPECT_EQ(g_cli.m_line_position, 5u);
	play("Czz");
	cli_autocomplete();
	EXPECT_EQ(g_cli.m_line, "zz");
}

// cli_draw on a memory canvas with a fixed-width font whose glyphs are
// full 7 x 5 blocks: the prompt is 7 wide at x 1, the text starts at 9.
struct draw_case
{
	unsigned length, cursor;
	uint16_t canvas_w;
	int top;
};

std::ostream &operator<<(std::ostream &o, const draw_case &c)
{
	return o << c.length << " characters, cursor " << c.cursor << ", canvas " << c.canvas_w;
}

class CliDraw : public Cli, public testing::WithParamInterface<draw_case>
{
      protected:
	void SetUp() override
	{
		Cli::SetUp();
		vkgen::font_spec s;
		s.w = 7;
		s.h = 5;
		s.minchar = 32;
		s.maxchar = 126;
		s.glyph_data.assign(95 * 5, 0xfe);
		const vkgen::bytes f = vkgen::font_file(s);
		m_font = gr_internal_init_font("block.fnt", f);
		ASSERT_TRUE(m_font);
	}
	void draw_on(uint16_t w)
	{
		m_canvas = gr_create_canvas(w, 210);
		if (!m_saved)
			m_saved = grd_curcanv;
		gr_set_current_canvas(*m_canvas);
		gr_clear_canvas(0);
		gr_set_curfont(m_font.get());
		gr_set_fontcolor(1, -1);
	}
	void TearDown() override
	{
		if (m_saved)
			grd_curcanv = m_saved;
		Cli::TearDown();
	}
	uint8_t at(int x, int y) const
	{
		return m_canvas->cv_bitmap.bm_data[y * m_canvas->cv_bitmap.bm_rowsize + x];
	}
	grs_font_ptr m_font;
	grs_canvas_ptr m_canvas;
	grs_canvas *m_saved = nullptr;
};

// From y 200 with a line spacing of 6: the last piece at 194, each earlier
// one 5 higher. A 100-wide canvas fits 12 characters per piece (the 13th
// would reach the 91 pixels of room); so does a 98-wide one (89 pixels),
// where a cursor behind 12 characters no longer fits.
TEST_P(CliDraw, PiecesAboveTheBottom)
{
	const draw_case &c = GetParam();
	draw_on(c.canvas_w);
	play(std::string(c.length, 'a').c_str());
	g_cli.m_line_position = c.cursor;
	const int top = cli_draw(200, 6);
	EXPECT_EQ(top, c.top) << c;
	// The prompt stands beside the topmost piece.
	EXPECT_EQ(at(1, top), 1) << c;
	EXPECT_EQ(at(1, top - 1), 0) << c;
}

const draw_case draw_cases[] = {
    {0, 0, 100, 194},
    {12, 12, 100, 194},
    {30, 30, 100, 184},
    {30, 0, 100, 184},
    {23, 23, 98, 189},
    {24, 24, 98, 184},
    // More than 8 pieces: the 8 around the cursor.
    {200, 200, 100, 159},
    {200, 0, 100, 159},
    {200, 100, 100, 159},
};

INSTANTIATE_TEST_SUITE_P(Console, CliDraw, testing::ValuesIn(draw_cases));

TEST_F(CliDraw, CursorStandsBehindTheCharacterBeforeIt)
{
	draw_on(98);
	// 23 characters: 12 on the first piece, 11 on the last (x 9 to 85).
	play(std::string(23, 'a').c_str());
	cli_draw(200, 6);
	// Insert mode: "_" 3 pixels lower, right behind the text.
	EXPECT_EQ(at(85, 194), 1);
	EXPECT_EQ(at(86, 196), 0);
	EXPECT_EQ(at(86, 197), 1);
	gr_clear_canvas(0);
	play("O");
	cli_draw(200, 6);
	EXPECT_EQ(at(86, 194), 1);
}

} // namespace
