/*
 * The console window's command-line editor.
 */
#include "cli.h"

void cli_init()
{
	// The line editor and its history come with the console window.
}
