/*
 * The console's line buffer and the log outputs: standard output and the
 * log file "gamelog.txt" in the user's directory.
 */
#include "console.h"
#include "cargs.h"
#include "cli.h"
#include "cmd.h"
#include "physfsx.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

console_lines con_buffer;

RAIIPHYSFS_File gamelog_fp;

namespace
{

void con_add_buffer_line(int priority, const char *text, unsigned len)
{
	console_buffer &l = con_buffer.push();
	// len is the caller's length, cut to the line; the copy never reads
	// past the text's terminating zero.
	const unsigned n = strnlen(text, len < CON_LINE_LENGTH - 1 ? len : CON_LINE_LENGTH - 1);
	std::memcpy(l.line.data(), text, n);
	l.line[n] = 0;
	l.priority = priority;
}

void con_print_file(const char *text)
{
	std::puts(text);
	if (!gamelog_fp)
		return;
	// The whole line, stamp and text, goes to the file in one unbuffered
	// write, so that a program killed at any moment leaves its log whole up
	// to its last line.
	std::string line;
	const std::time_t t = std::time(nullptr);
	struct tm lt;
	if (localtime_r(&t, &lt))
	{
		char stamp[16];
		std::snprintf(stamp, sizeof(stamp), "%02i:%02i:%02i ", lt.tm_hour, lt.tm_min, lt.tm_sec);
		line = stamp;
	}
	line.append(text).push_back('\n');
	PHYSFS_writeBytes(gamelog_fp, line.data(), line.size());
}

} // namespace

void con_scrub_markup(char *text)
{
	char *out = text;
	for (const char *in = text; *in; ++in)
	{
		if (*in == 1 || *in == 2)
		{
			// The code and the byte that follows it; a code at the very end
			// ends the text.
			if (!*++in)
				break;
		}
		else if (*in != 3)
			*out++ = *in;
	}
	*out = 0;
}

void con_printf(int priority, const char *fmt, ...)
{
	if (priority > CGameArg.DbgVerbose)
		return;
	char buf[CON_LINE_LENGTH];
	va_list ap;
	va_start(ap, fmt);
	const int len = std::vsnprintf(buf, sizeof(buf), fmt, ap);
	va_end(ap);
	con_add_buffer_line(priority, buf, len < 0 ? 0 : static_cast<unsigned>(len));
	con_scrub_markup(buf);
	con_print_file(buf);
}

void con_puts(int priority, const char *text, unsigned len)
{
	if (priority > CGameArg.DbgVerbose)
		return;
	con_add_buffer_line(priority, text, len);
	con_print_file(text);
}

void con_puts(int priority, char *text, unsigned len)
{
	if (priority > CGameArg.DbgVerbose)
		return;
	con_add_buffer_line(priority, text, len);
	con_scrub_markup(text);
	con_print_file(text);
}

void con_init()
{
	con_buffer = {};
	// A log opened earlier is closed before the file is truncated again.
	gamelog_fp.reset();
	// Unbuffered, with or without -safelog: each line reaches the file as it
	// is logged.
	gamelog_fp.reset(PHYSFS_openWrite("gamelog.txt"));
	cli_init();
	cmd_init();
	cvar_init();
}
