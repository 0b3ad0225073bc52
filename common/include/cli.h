/*
 * The console window's command-line editor: one line with a cursor, insert
 * and overwrite modes, completion and a history of executed lines.
 */
#pragma once

#include <cstdint>
#include <deque>
#include <string>

enum class CLI_insert_type : uint8_t
{
	insert = 0,
	overwrite = 1,
};

// The prompt drawn before the line, how much lower the underline cursor of
// insert mode is drawn, and the most lines the history keeps.
constexpr char CLI_PROMPT = ']';
constexpr int CLI_CURSOR_DROP = 3;
constexpr unsigned CLI_HISTORY_MAX = 100;
// Most pieces of a long line that cli_draw shows.
constexpr unsigned CLI_DRAW_PIECES_MAX = 8;

struct CLIState
{
	unsigned m_history_position; // 0 = the line being edited
	unsigned m_line_position;    // cursor position in m_line
	std::string m_line;
	std::deque<std::string> m_lines; // newest first; slot 0 is the edit slot
	CLI_insert_type m_insert_type;
};

extern CLIState g_cli;

// Put one empty edit slot in the history (the history then holds only it).
void cli_init();
// Draw the line in the current canvas's font, its last piece at y -
// line_spacing and earlier pieces of a long line above it. Returns the y of
// the topmost piece drawn.
int cli_draw(unsigned y, unsigned line_spacing);
// Log the line, queue it as console commands and put it in the history.
void cli_execute();
// Complete the line to a command, alias or variable name and a blank.
void cli_autocomplete();
void cli_add_character(char c);
void cli_cursor_left();
void cli_cursor_right();
void cli_cursor_home();
void cli_cursor_end();
void cli_cursor_del();
void cli_cursor_backspace();
void cli_clear();
void cli_history_prev();
void cli_history_next();
void cli_toggle_overwrite_mode();
