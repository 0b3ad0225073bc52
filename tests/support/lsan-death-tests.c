/*
 * Linked into the unit-test programs of the sanitizer build: the leak
 * checker runs at the exit of the test program itself, not of the children
 * that its death tests fork. Such a child dies on purpose, in the middle of
 * a test, with the threads of earlier tests gone (a fork copies only the
 * calling thread); its leak report would tell nothing and would reach the
 * messages that the death test matches.
 */
#include <sys/types.h>
#include <unistd.h>

static pid_t test_program;

__attribute__((constructor)) static void remember_test_program(void)
{
	test_program = getpid();
}

/* Asked by the leak checker before it looks for leaks at exit. */
int __lsan_is_turned_off(void);
int __lsan_is_turned_off(void)
{
	return getpid() != test_program;
}
