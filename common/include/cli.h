/*
 * The console window's command-line editor.
 */
#pragma once

// Put one empty edit slot in the history.
void cli_init();
