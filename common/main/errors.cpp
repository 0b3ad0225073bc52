/*
 * Fatal errors, user errors and warnings.
 */
#include "errors.h"
#include "console.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Formats fatal errors and warnings and hands them to outputs that can be swapped at run time
// through three static pointers. A fatal message passes through print_exit_message, then the
// error_exit hook if one is set, and then the process ends: by abort in Error and Error_puts, by
// exit status 1 in UserError and UserError_puts. Warnings go to warn_func alone and return to the
// caller.
static void (*warn_func)(const char *) = warn_printf;
static void (*ErrorPrintFunc)(const char *);
static error_exit_hook error_exit;

// An exit message goes to the extra output, if any, and to the log at exit
// priority; a writable text loses its format codes on the way.
template <typename T>
static void print_exit_message(T *text, unsigned len)
{
	if (ErrorPrintFunc)
		ErrorPrintFunc(text);
	con_puts(CON_CRITICAL, text, len);
}

void Error(const char *file, unsigned line, const char *func, const char *fmt, ...)
{
	char buf[CON_LINE_LENGTH];
	int n = std::snprintf(buf, sizeof(buf), "%s:%u: %s: error: ", file, line, func);
	// snprintf returns the length the whole prefix would need, so a cut prefix gives n past the
	// buffer. Without the clamp, buf + n would point outside and sizeof(buf) - n would wrap to a
	// huge size.
	if (n < 0)
		n = 0;
	else if (static_cast<unsigned>(n) >= sizeof(buf))
		n = sizeof(buf) - 1;
	va_list ap;
	va_start(ap, fmt);
	std::vsnprintf(buf + n, sizeof(buf) - n, fmt, ap);
	va_end(ap);
	print_exit_message(buf, std::strlen(buf));
	if (error_exit)
		error_exit(buf);
	std::abort();
}

void Error_puts(const char *file, unsigned line, const char *func, const char *text)
{
	char buf[CON_LINE_LENGTH];
	std::snprintf(buf, sizeof(buf), "%s:%u: %s: error: %s", file, line, func, text);
	print_exit_message(buf, std::strlen(buf));
	if (error_exit)
		error_exit(buf);
	std::abort();
}

void UserError(const char *fmt, ...)
{
	char buf[CON_LINE_LENGTH];
	va_list ap;
	va_start(ap, fmt);
	std::vsnprintf(buf, sizeof(buf), fmt, ap);
	va_end(ap);
	print_exit_message(buf, std::strlen(buf));
	if (error_exit)
		error_exit(buf);
	std::exit(1);
}

void UserError_puts(const char *text, unsigned len)
{
	// The text is const here, so the const overload of con_puts is chosen and the text is logged
	// with its format codes.
	print_exit_message(text, len);
	if (error_exit)
		error_exit(text);
	std::exit(1);
}

void Warning(const char *fmt, ...)
{
	if (!warn_func)
		return;
	char buf[CON_LINE_LENGTH];
	std::strcpy(buf, "Warning: ");
	const unsigned n = std::strlen(buf);
	va_list ap;
	va_start(ap, fmt);
	std::vsnprintf(buf + n, sizeof(buf) - n, fmt, ap);
	va_end(ap);
	warn_func(buf);
}

void Warning_puts(const char *text)
{
	// A null warn_func silences warnings before any formatting is done.
	if (!warn_func)
		return;
	char buf[CON_LINE_LENGTH];
	std::snprintf(buf, sizeof(buf), "Warning: %s", text);
	warn_func(buf);
}

void warn_printf(const char *text)
{
	con_puts(CON_URGENT, text, std::strlen(text));
}

void set_warn_func(void (*f)(const char *))
{
	warn_func = f;
}

// Goes back to logging through warn_printf, not to silence.
void clear_warn_func()
{
	warn_func = warn_printf;
}

void error_init(void (*f)(const char *))
{
	ErrorPrintFunc = f;
}

void set_error_exit(error_exit_hook f)
{
	error_exit = f;
}
