/*
 * The program's one logging channel: every message goes to the in-game
 * console's line buffer, to standard output and to "gamelog.txt".
 *
 * A message is kept only if its priority is at most the verbosity given by
 * -verbose (1) or -debug (2); priorities up to 0 always appear.
 */
#pragma once

#include <array>

// Message priorities (con_printf's first argument).
constexpr int CON_CRITICAL = -3; // exit messages
constexpr int CON_URGENT = -2;   // warnings
constexpr int CON_HUD = -1;      // echo of a HUD message
constexpr int CON_NORMAL = 0;
constexpr int CON_VERBOSE = 1;
constexpr int CON_DEBUG = 2;

// Capacity of the console's line buffer and of one line (with its zero).
constexpr unsigned CON_LINES_MAX = 128;
constexpr unsigned CON_LINE_LENGTH = 2048;

// Text of one console line; it keeps the format-code bytes so that the
// console window can draw colours.
struct console_buffer
{
	std::array<char, CON_LINE_LENGTH> line;
	int priority;
};

// The console's lines: index CON_LINES_MAX - 1 is the newest.
extern std::array<console_buffer, CON_LINES_MAX> con_buffer;

// The open log file "gamelog.txt" (physfsx.h), or empty before con_init and
// when it could not be opened.
class RAIIPHYSFS_File;
extern RAIIPHYSFS_File gamelog_fp;

// Format and log one message.
void con_printf(int priority, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// Log a fixed text of length len as it is (its format codes stay in the
// standard output and log copies).
void con_puts(int priority, const char *text, unsigned len);
// Log a writable text of length len; its format codes are removed in place
// before it is printed.
void con_puts(int priority, char *text, unsigned len);

// Remove the format codes from a zero-terminated text, in place: bytes 1
// and 2 with the byte that follows them, and byte 3.
void con_scrub_markup(char *text);

// Set up the console buffer and the log file, then the console window,
// the commands and the variables.
void con_init();
