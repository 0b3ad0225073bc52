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

// The console's lines, a ring: index 0 is the oldest, CON_LINES_MAX - 1 the
// newest. Adding a line reuses the oldest slot, so it costs the line only.
class console_lines
{
	std::array<console_buffer, CON_LINES_MAX> m_lines{};
	unsigned m_oldest = 0;

	template <typename Lines, typename Line>
	class iter
	{
		Lines *m_l;
		unsigned m_i;

	public:
		iter(Lines *l, unsigned i) : m_l(l), m_i(i) {}
		Line &operator*() const { return (*m_l)[m_i]; }
		iter &operator++()
		{
			++m_i;
			return *this;
		}
		bool operator==(const iter &o) const { return m_i == o.m_i; }
	};

public:
	using iterator = iter<console_lines, console_buffer>;
	using const_iterator = iter<const console_lines, const console_buffer>;
	static constexpr unsigned size() { return CON_LINES_MAX; }
	console_buffer &operator[](unsigned i) { return m_lines[(m_oldest + i) % CON_LINES_MAX]; }
	const console_buffer &operator[](unsigned i) const { return m_lines[(m_oldest + i) % CON_LINES_MAX]; }
	console_buffer &back() { return (*this)[CON_LINES_MAX - 1]; }
	const console_buffer &back() const { return (*this)[CON_LINES_MAX - 1]; }
	iterator begin() { return {this, 0}; }
	iterator end() { return {this, CON_LINES_MAX}; }
	const_iterator begin() const { return {this, 0}; }
	const_iterator end() const { return {this, CON_LINES_MAX}; }
	// The oldest line's slot becomes the newest line (its old text stays
	// until the caller overwrites it).
	console_buffer &push()
	{
		console_buffer &l = m_lines[m_oldest];
		m_oldest = (m_oldest + 1) % CON_LINES_MAX;
		return l;
	}
};
extern console_lines con_buffer;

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
