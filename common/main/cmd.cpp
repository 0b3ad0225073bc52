/*
 * Console commands and variables.
 */
#include "cmd.h"

void cmd_init()
{
	// The built-in commands are registered once the command table exists.
}

void cvar_init()
{
	// The variable command is registered once the command table exists.
}
