/*
 * Fatal errors, user errors and warnings.
 *
 * Error ends the program at once after logging its message behind the
 * prefix "file:line: function: error: " and calling the error exit hook, if
 * any, with abort() as its last step; callers pass their
 * source path without extension (such as "similar/main/gameseq"), line and
 * function. UserError logs, calls the same hook and exits with status 1, so
 * exit handlers run.
 * Warning passes "Warning: " and its message to the warning hook, which by
 * default logs at warning priority.
 */
#pragma once

[[noreturn]] void Error(const char *file, unsigned line, const char *func, const char *fmt, ...) __attribute__((format(printf, 4, 5)));
[[noreturn]] void Error_puts(const char *file, unsigned line, const char *func, const char *text);
[[noreturn]] void UserError(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void UserError_puts(const char *text, unsigned len);

void Warning(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void Warning_puts(const char *text);

// The default warning hook: log at warning priority.
void warn_printf(const char *text);

// Hooks (the program itself sets none): the warning output, and an extra
// output for exit messages.
void set_warn_func(void (*f)(const char *));
void clear_warn_func();
void error_init(void (*f)(const char *));

// Called by Error and UserError (and their _puts forms) with the logged
// message, before they abort or exit. The program sets none; a test or fuzz
// harness sets one that leaves by an exception, so that a reported bad file
// is told apart from a crash. Should the hook return, the program ends as
// without it. Null removes the hook.
using error_exit_hook = void (*)(const char *message);
void set_error_exit(error_exit_hook f);
