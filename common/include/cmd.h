/*
 * Console commands and variables.
 */
#pragma once

// Register the console's built-in commands.
void cmd_init();
// Register the variable command.
void cvar_init();
